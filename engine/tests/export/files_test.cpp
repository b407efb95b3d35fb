// Exported files as the field's tools read them: every variant passes `qpdf --check` and
// Ghostscript's strict parse.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "engine/cmd/export/pdf.h"
#include "engine/tests/export/export_kit.h"
#include "pdf/export/exporter.h"
#include "prepress/flatten/document.h"
#include "prepress/tests/tiffsep.h"

namespace vt::engine::export_kit {
namespace {

namespace pdf = cmd::export_::pdf;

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

/// Text over a half-opaque frame with a drop shadow.
void shadowed_text(Stage& s) {
  s.rect(0, {30, 30, 200, 120}, [](doc::Item& i) {
    i.opacity = 0.6f;
    i.effects.make_mut().drop_shadow.on = true;
  });
  s.text(0, {20, 20, 280, 200}, "Flattened words stay words.");
}

/// The export's drawing, keeping the transparent file it hands to the flattener.
struct KeepsFlattenerInput final : vt::pdf::Drawing {
  mutable std::string input;
  [[nodiscard]] std::expected<prepress::flatten::Flattened, prepress::flatten::FlattenDocumentError> flatten_document(
      std::span<const std::uint8_t> pdf, const prepress::flatten::FlattenDocumentOptions& options) const override {
    input.assign(pdf.begin(), pdf.end());
    return prepress::flatten::flatten_document(pdf, options);
  }
};

/// Ghostscript's plates of both files at 150 dpi: per ink, the mean difference over pixels whose
/// neighbours in `want` are alike, and the coverage in percent of each.
void expect_same_plates(const std::string& want_pdf, const std::string& got_pdf) {
  std::map<std::string, prepress::testing::Tiff> want, got;
  {
    const prepress::testing::Dir dir;
    want = prepress::testing::tiffsep(want_pdf, dir, 150);
  }
  {
    const prepress::testing::Dir dir;
    got = prepress::testing::tiffsep(got_pdf, dir, 150);
  }
  for (const char* ink : {"Cyan", "Magenta", "Yellow", "Black"}) {
    SCOPED_TRACE(ink);
    ASSERT_TRUE(want.contains(ink) && got.contains(ink));
    const auto& a = want.at(ink);
    const auto& b = got.at(ink);
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    const auto at = [](const prepress::testing::Tiff& t, std::uint32_t x, std::uint32_t y) {
      return int(t.ink[std::size_t(y) * t.width + x]);
    };
    double diff = 0, cover_a = 0, cover_b = 0;
    std::size_t flat = 0;
    for (std::uint32_t y = 1; y + 1 < a.height; ++y)
      for (std::uint32_t x = 1; x + 1 < a.width; ++x) {
        cover_a += at(a, x, y), cover_b += at(b, x, y);
        bool same = true;
        for (int dy = -1; dy <= 1 && same; ++dy)
          for (int dx = -1; dx <= 1 && same; ++dx) same = at(a, x + dx, y + dy) == at(a, x, y);
        if (!same) continue;
        ++flat;
        diff += std::abs(at(a, x, y) - at(b, x, y));
      }
    ASSERT_GT(flat, 0u);
    EXPECT_LE(diff / double(flat), 2.0);
    const double n = double(a.width - 2) * double(a.height - 2) * 255 / 100;
    EXPECT_NEAR(cover_b / n, cover_a / n, 0.5);
  }
}

TEST(ExportPdfFiles, X1aPlatesAreThoseOfTheTransparentFileItFlattens) {
  Stage s(1);
  shadowed_text(s);
  const auto options = pdf::options(Value{{"standard", "x1a"}, {"created", 1700000000}}, 1);
  ASSERT_TRUE(options);
  const auto prepared = pdf::prepare(s.doc(), s.cache(), *options, std::nullopt);
  ASSERT_TRUE(prepared);
  const KeepsFlattenerInput drawing;
  const auto report = vt::pdf::export_pdf_with_report(prepared->doc, s.cache(), prepared->options, drawing);
  ASSERT_TRUE(report) << report.error().text();
  ASSERT_FALSE(drawing.input.empty());
  // The shadow and the frame over it are drawn with transparency, which the flattener rasterises.
  EXPECT_NE(drawing.input.find("/SMask"), std::string::npos);
  const std::string x1a(report->pdf.begin(), report->pdf.end());
  EXPECT_EQ(x1a.find("/SMask"), std::string::npos);
  expect_same_plates(drawing.input, x1a);
}

TEST(ExportPdfFiles, X1aOfTextOverATransparentShadowPassesTheFieldsChecks) {
  Stage s(1);
  shadowed_text(s);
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
