// Exported files as the field's tools read them: every variant passes `qpdf --check` and
// Ghostscript's strict parse.

#include <gtest/gtest.h>

#include <sstream>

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

TEST(ExportPdfFiles, X1aOfTextOverATransparentShadowPassesTheFieldsChecks) {
  Stage s(1);
  s.rect(0, {30, 30, 200, 120}, [](doc::Item& i) {
    i.opacity = 0.6f;
    i.effects.make_mut().drop_shadow.on = true;
  });
  s.text(0, {20, 20, 280, 200}, "Flattened words stay words.");
  s.change([](doc::Document& d) {
    d.file_info.document_title = "Plates \u2014 \ufb01nal";
    d.file_info.description = "A subject";
    d.file_info.keywords = {"ink", "paper"};
  });
  const std::string pdf = s.export_pdf(Value{{"standard", "x1a"}, {"created", 1700000000}});
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ(field_check(pdf), "");
  EXPECT_NE(pdf.find("/GTS_PDFXVersion"), std::string::npos);
  const TempFile file("x1a.pdf", pdf);
  const auto words = test_tools::run_command(fmt::format("pdftotext -q '{}' -", file.path().string()));
  EXPECT_NE(words.out.find("Flattened words stay words."), std::string::npos) << words.out;
  // Every font the text uses is embedded.
  const auto fonts = test_tools::run_command(fmt::format("pdffonts '{}'", file.path().string()));
  ASSERT_EQ(fonts.status, 0);
  std::istringstream rows(fonts.out);
  std::string row;
  std::size_t listed = 0;
  for (int n = 0; std::getline(rows, row); ++n) {
    if (n < 2) continue;
    ++listed;
    EXPECT_NE(row.find(" yes "), std::string::npos) << row;
  }
  EXPECT_GT(listed, 0u) << fonts.out;
  const auto info = test_tools::run_command(fmt::format("pdfinfo '{}'", file.path().string()));
  EXPECT_NE(info.out.find("Plates \u2014 \ufb01nal"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("A subject"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("ink, paper"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Creator:         Pellam Layout"), std::string::npos) << info.out;
}

}  // namespace
}  // namespace vt::engine::export_kit
