// The rasters the effect and flattening passes place as images are drawn into the exported file:
// "file.exportPdf" read back with pdfimages, pdftoppm and mutool.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sstream>

#include "base/tests/tool_run.h"
#include "engine/cmd/export/pdf.h"
#include "engine/tests/export/export_kit.h"
#include "pdf/export/exporter.h"

namespace vt::engine::export_kit {
namespace {

namespace pdf = cmd::export_::pdf;

/// pdfimages' rows: type and size of each image drawn.
std::vector<std::string> images_of(const std::string& pdf) {
  const TempFile file("out.pdf", pdf);
  const auto out = test_tools::command_output(fmt::format("pdfimages -list '{}' 2>&1", file.path().string()));
  std::vector<std::string> rows;
  std::istringstream in(out);
  std::string line;
  for (int skip = 0; skip < 2 && std::getline(in, line); ++skip) {}
  while (std::getline(in, line)) {
    std::istringstream cells(line);
    std::string page, num, type, w, h;
    if (cells >> page >> num >> type >> w >> h) rows.push_back(fmt::format("{} {}x{}", type, w, h));
  }
  return rows;
}

/// The red level pdftoppm renders at a point of page 1 (72 dpi).
int red_at(const std::string& pdf, int x, int y) {
  const TempFile file("out.pdf", pdf);
  const auto out = test_tools::command_output(
      fmt::format("pdftoppm -r 72 -x {} -y {} -W 1 -H 1 -singlefile '{}' 2>/dev/null", x, y, file.path().string()));
  // A binary PPM of one pixel: the header, then three bytes.
  if (out.size() < 3) return -1;
  return static_cast<unsigned char>(out[out.size() - 3]);
}

TEST(PlacedRasters, FlattenedRegionsAreDrawnAsImages) {
  Stage s(1);
  s.rect(0, {50, 60, 150, 170}, [](doc::Item& i) {
    i.opacity = 0.5f;
    i.fill.make_mut().swatch = "[Registration]";
  });
  const std::string pdf = s.export_pdf(Value{{"flatten", "medium"}, {"created", 0}});
  EXPECT_EQ(field_check(pdf), "");
  const auto rows = images_of(pdf);
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_TRUE(rows[0].starts_with("image ")) << rows[0];
  // Half of full ink over white: neither white nor black.
  const int red = red_at(pdf, 100, 115);
  EXPECT_GT(red, 40);
  EXPECT_LT(red, 215);
  EXPECT_EQ(red_at(pdf, 20, 20), 255);
}

TEST(PlacedRasters, SoftEffectsAreDrawnAsImages) {
  Stage s(1);
  s.rect(0, {100, 100, 150, 150}, [](doc::Item& i) { i.effects.make_mut().drop_shadow.on = true; });
  const std::string pdf = s.export_pdf(Value{{"created", 0}});
  EXPECT_EQ(field_check(pdf), "");
  const auto rows = images_of(pdf);
  ASSERT_FALSE(rows.empty());
  // The item and its shadow, one picture with its transparency apart.
  EXPECT_TRUE(rows[0].starts_with("image ")) << rows[0];
  EXPECT_LT(red_at(pdf, 125, 125), 60);  // [Black] as the renderer shows it
}

/// The pipeline's modules with a flattener that keeps the file it is handed, and fails.
struct HandedOver : vt::pdf::Drawing {
  mutable std::string pdf;
  std::expected<prepress::flatten::Flattened, prepress::flatten::FlattenDocumentError> flatten_document(
      std::span<const std::uint8_t> input, const prepress::flatten::FlattenDocumentOptions&) const override {
    pdf.assign(input.begin(), input.end());
    return std::unexpected(prepress::flatten::FlattenDocumentError("kept"));
  }
};

TEST(PlacedRasters, ShadowMasksUnderX1aAreCoverageInTheShadowsInk) {
  Stage s(1);
  s.rect(0, {100, 100, 150, 150}, [](doc::Item& i) { i.effects.make_mut().drop_shadow.on = true; });
  // What the flattener is handed: the command's prepared copy through the pipeline.
  const auto options = pdf::options(Value{{"standard", "x1a"}, {"created", 0}}, 1).value();
  const auto p = pdf::prepare(s.doc(), s.cache(), options, std::nullopt).value();
  HandedOver modules;
  ASSERT_FALSE(vt::pdf::export_pdf_with_report(p.doc, s.cache(), p.options, modules));
  const std::string& pdf = modules.pdf;
  const TempFile file("out.pdf", pdf);
  const auto trace = test_tools::command_output(fmt::format("mutool trace '{}' 1 2>&1", file.path().string()));
  const auto mask = trace.find("<clip_mask");
  ASSERT_NE(mask, std::string::npos) << trace;
  EXPECT_NE(trace.find("<fill_image", mask), std::string::npos);
  EXPECT_NE(trace.find("colorspace=\"DeviceCMYK\" color=\"0 0 0 1\"", mask), std::string::npos);
}

}  // namespace
}  // namespace vt::engine::export_kit
