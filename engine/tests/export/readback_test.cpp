// The view options, page durations, transitions and blend spaces of "file.exportPdf" as other
// programs read the finished file: pypdf (Debian's python3-pypdf) for the catalog and page
// entries, `qpdf --json` for the open action, and `qpdf --check` and Ghostscript for the whole.

#include <gtest/gtest.h>

#include "doc/page.h"
#include "engine/tests/export/export_kit.h"

namespace vt::engine::export_kit {
namespace {

/// What pypdf reads of the catalog and of each page.
Value read_back(std::string_view pdf) {
  const TempFile file("read.pdf", pdf);
  constexpr std::string_view script = R"(
import json, sys, pypdf
r = pypdf.PdfReader(sys.argv[1], strict=True)
root = r.trailer["/Root"]
def name(v):
    return None if v is None else str(v)
pages = []
for p in r.pages:
    t = p.get("/Trans")
    g = p.get("/Group")
    pages.append({"dur": None if p.get("/Dur") is None else float(p["/Dur"]),
                  "trans": None if t is None else {k: str(v) for k, v in t.get_object().items()},
                  "group": None if g is None else {k: str(v) for k, v in g.get_object().items()}})
print(json.dumps({"pageMode": name(root.get("/PageMode")), "pageLayout": name(root.get("/PageLayout")),
                  "pages": pages}))
)";
  const auto run = test_tools::run_command(
      fmt::format("/usr/bin/python3 -c {} {}", test_tools::shell_quote(script), file.path().string()));
  EXPECT_EQ(run.status, 0) << run.out;
  auto parsed = base::json::parse(run.out);
  EXPECT_TRUE(parsed) << run.out;
  return parsed ? *parsed : Value();
}

/// The catalog's open action as `qpdf --json` gives it, and the first page's object reference.
std::pair<Value, std::string> open_action(std::string_view pdf) {
  const TempFile file("read.pdf", pdf);
  const auto run = test_tools::run_command(
      fmt::format("qpdf --json=2 --json-key=qpdf --json-key=pages '{}'", file.path().string()));
  auto parsed = base::json::parse(run.out);
  if (!parsed) return {Value(), run.out};
  const Value& objects = (*parsed)["qpdf"][1];
  const std::string root = objects["trailer"]["value"]["/Root"].get<std::string>();
  const Value& catalog = objects["obj:" + root]["value"];
  return {catalog.value("/OpenAction", Value()), (*parsed)["pages"][0]["object"].get<std::string>()};
}

TEST(ExportPdfReadBack, ViewOptionsDurationsAndTransitions) {
  Stage s(3);
  s.change([](doc::Document& d) {
    d.spread_mut(1).pages.front().transition =
        doc::PageTransition{.kind = doc::TransitionKind::split, .duration = 1.5, .horizontal = true};
  });
  const std::string pdf = s.export_pdf(Value{{"fullScreen", true},
                                             {"bookmarksPanel", true},
                                             {"pageLayout", "twoUpCover"},
                                             {"view", "fitWidth"},
                                             {"advanceSeconds", 2.5},
                                             {"created", 0}});
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ(field_check(pdf), "");
  const Value back = read_back(pdf);
  EXPECT_EQ(back["pageMode"], "/FullScreen");
  EXPECT_EQ(back["pageLayout"], "/TwoPageRight");
  ASSERT_EQ(back["pages"].size(), 3u);
  for (const Value& page : back["pages"]) EXPECT_EQ(page["dur"], 2.5);
  EXPECT_EQ(back["pages"][0]["trans"], nullptr);
  EXPECT_EQ(back["pages"][1]["trans"],
            (Value{{"/Type", "/Trans"}, {"/S", "/Split"}, {"/Dm", "/H"}, {"/M", "/I"}, {"/D", "1.5"}}));
  EXPECT_EQ(back["pages"][2]["trans"], nullptr);
  // Written with two decimals, as the entry's text says.
  EXPECT_NE(pdf.find("/Dur 2.50"), std::string::npos);

  const auto [action, first_page] = open_action(pdf);
  EXPECT_EQ(action, Value::array({first_page, "/FitH", nullptr})) << action.dump();
}

TEST(ExportPdfReadBack, PdfA2bBlendsTransparentPagesInRgb) {
  Stage s(2);
  s.rect(1, {10, 10, 100, 100}, [](doc::Item& i) { i.opacity = 0.5f; });
  ASSERT_EQ(s.doc().settings.blend_space, doc::BlendSpace::cmyk);
  const std::string pdf = s.export_pdf(Value{{"standard", "a2b"}, {"created", 0}});
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ(field_check(pdf), "");
  const Value back = read_back(pdf);
  ASSERT_EQ(back["pages"].size(), 2u);
  EXPECT_EQ(back["pages"][0]["group"], nullptr);
  EXPECT_EQ(back["pages"][1]["group"]["/CS"], "/DeviceRGB");
  EXPECT_EQ(back["pages"][1]["group"]["/S"], "/Transparency");
  EXPECT_EQ(pdf.find("/DeviceCMYK>>"), std::string::npos);

  // A document blending in RGB without a standard gets the same group.
  s.change([](doc::Document& d) { d.settings.blend_space = doc::BlendSpace::rgb; });
  const Value rgb = read_back(s.export_pdf(Value{{"created", 0}}));
  EXPECT_EQ(rgb["pages"][1]["group"]["/CS"], "/DeviceRGB");
}

}  // namespace
}  // namespace vt::engine::export_kit
