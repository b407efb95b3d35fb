// Page transitions set by "page.transition", then "file.exportPdf": pypdf (Debian's python3-pypdf)
// reads each page's /Trans back.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/json.h"
#include "engine/tests/export/export_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using export_kit::Stage;
using export_kit::TempFile;

/// Each page's transition style, duration and dimension as pypdf reads them; null for none.
Value transitions_of(const std::string& pdf) {
  const TempFile file("read.pdf", pdf);
  constexpr std::string_view script = R"(
import json, sys, pypdf
out = []
for p in pypdf.PdfReader(sys.argv[1], strict=True).pages:
    t = p.get("/Trans")
    t = None if t is None else t.get_object()
    out.append(None if t is None else [str(t["/S"]), float(t["/D"]), str(t.get("/Dm"))])
print(json.dumps(out))
)";
  const auto run = test_tools::run_command(
      fmt::format("/usr/bin/python3 -c {} {}", test_tools::shell_quote(script), file.path().string()));
  EXPECT_EQ(run.status, 0) << run.out;
  auto parsed = base::json::parse(run.out);
  return parsed ? *parsed : Value();
}

TEST(TransitionsExport, TwoSpreadsCarryTheirTransitions) {
  Stage s(3);
  for (const Value& params : {Value{{"spread", 0}, {"kind", "fade"}, {"duration", 2.5}},
                              Value{{"pages", Value::array({3})}, {"kind", "split"}, {"duration", 90}, {"horizontal", true}}}) {
    const CmdResult r = s.session.execute("page.transition", params);
    ASSERT_TRUE(r) << r.error().text();
  }
  const std::string pdf = s.export_pdf(Value::object());
  EXPECT_EQ(export_kit::field_check(pdf), "");
  EXPECT_EQ(transitions_of(pdf), base::json::parse(R"([["/Fade", 2.5, "None"], null, ["/Split", 60.0, "/H"]])").value());
}

}  // namespace
}  // namespace vt::engine
