// Exported files as the field's tools read them: every variant passes `qpdf --check` and
// Ghostscript's strict parse.

#include <gtest/gtest.h>

#include "engine/tests/export/export_kit.h"

namespace vt::engine::export_kit {
namespace {

/// A document with something for every pass: a half-opaque item, a drop shadow, a wrapped glow
/// beside text, and a spread with a page transition.
void busy(Stage& s) {
  s.text(0, {20, 20, 280, 380}, "Text beside the pictures, set in the default paragraph style.");
  s.rect(0, {40, 40, 120, 120}, [](doc::Item& i) { i.opacity = 0.5f; });
  s.rect(1, {40, 40, 120, 120}, [](doc::Item& i) { i.effects.make_mut().drop_shadow.on = true; });
  s.rect(1, {150, 150, 250, 250}, [](doc::Item& i) {
    i.effects.make_mut().outer_glow.on = true;
    i.wrap.make_mut().mode = doc::WrapMode::bounding_box;
  });
  s.change([](doc::Document& d) {
    d.spread_mut(2).pages.front().transition =
        doc::PageTransition{.kind = doc::TransitionKind::split, .duration = 2, .horizontal = true};
  });
}

TEST(ExportPdfFiles, EveryVariantPassesTheFieldsChecks) {
  Stage s(3);
  busy(s);
  const Value variants[] = {
      Value::object(),
      Value{{"flatten", "low"}},
      Value{{"standard", "x4"}, {"marks", true}, {"bleed", true}},
      Value{{"standard", "a2b"}, {"tagged", true}, {"title", "A title"}},
      Value{{"spreads", true}, {"pages", Value::array({3, 1})}, {"compressImages", true}},
      Value{{"fullScreen", true}, {"pageLayout", "twoUpCover"}, {"view", "fitWidth"}, {"advanceSeconds", 2.5}},
  };
  for (const Value& v : variants) {
    SCOPED_TRACE(v.dump());
    Value params = v;
    params["created"] = 1700000000;
    const std::string pdf = s.export_pdf(params);
    ASSERT_FALSE(pdf.empty());
    EXPECT_EQ(field_check(pdf), "");
  }
}

TEST(ExportPdfFiles, X1aFailsUntilTheFlattenerIsBuiltAndWritesNothing) {
  Stage s(1);
  s.rect(0, {100, 100, 150, 150});
  const TempFile file("out.pdf");
  const auto r = s.session.execute("file.exportPdf", Value{{"standard", "x1a"}, {"path", file.path().string()}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "PDF writer error: PDF/X-1a: the transparency flattener failed: not built yet");
  EXPECT_FALSE(std::filesystem::exists(file.path()));
}

}  // namespace
}  // namespace vt::engine::export_kit
