// Page transitions and multi-state objects set by their commands, then "file.exportPdf": pypdf
// (Debian's python3-pypdf) reads each page's /Trans back, and mutool draws the page the object is
// on.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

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

/// The grey level mutool draws at each point of page 1 (72 dpi); -1 where it cannot be read.
std::vector<int> grey_at(const std::string& pdf, std::initializer_list<std::pair<int, int>> points) {
  const TempFile file("draw.pdf", pdf);
  const TempFile out("page.pgm");
  (void)test_tools::command_output(fmt::format("mutool draw -q -r 72 -c gray -o '{}' '{}' 1 2>&1",
                                               out.path().string(), file.path().string()));
  std::ifstream in(out.path(), std::ios::binary);
  std::string magic;
  int width = 0, height = 0, most = 0;
  in >> magic >> width >> height >> most;
  in.get();
  const std::string pixels{std::istreambuf_iterator<char>(in), {}};
  std::vector<int> grey;
  for (const auto& [x, y] : points) {
    const std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(x);
    grey.push_back(magic == "P5" && at < pixels.size() ? static_cast<unsigned char>(pixels[at]) : -1);
  }
  return grey;
}

// Two black squares become states; with the second shown only its square is drawn.
TEST(StatesExport, OnlyTheActiveStateIsDrawn) {
  Stage s(1);
  const doc::ItemId left = s.rect(0, {20, 20, 120, 120});
  const doc::ItemId right = s.rect(0, {160, 20, 260, 120});
  const CmdResult made =
      s.session.execute("states.create", Value{{"ids", Value::array({left.value, right.value})}});
  ASSERT_TRUE(made) << made.error().text();
  const Value group{{"id", (*made)["id"]}};
  EXPECT_EQ(grey_at(s.export_pdf(Value::object()), {{70, 70}, {210, 70}}), (std::vector<int>{0, 255}));
  Value second = group;
  second["index"] = 1;
  ASSERT_TRUE(s.session.execute("states.show", second));
  EXPECT_EQ(grey_at(s.export_pdf(Value::object()), {{70, 70}, {210, 70}}), (std::vector<int>{255, 0}));
}

}  // namespace
}  // namespace vt::engine
