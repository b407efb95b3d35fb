// Placed PDF pages, SVG, colourised images and shadow masks in exported files, read back as
// pixels (pdftoppm and mutool), traces (mutool) and font lists (pdffonts).

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/tests/tool_run.h"
#include "images/tests/fixture.h"
#include "pdf/tests/export_fixtures.h"
#include "pdf/tests/graphics_fixtures.h"
#include "pdf/tests/pixel_fixtures.h"

namespace vt::pdf {
namespace {

using namespace test_graphics;
using namespace test_pixels;
namespace fx = ::vt::images::test;

// Copies by iterator range, so the string's length sets the size and zero bytes inside a PDF
// survive. The tests build PDF and SVG files as strings, while Placed::add is handed a Buffer.
Buffer bytes(const std::string& s) { return {s.begin(), s.end()}; }

/// A 400 × 400 pt page in four colours: red top left, green top right, blue bottom left, yellow
/// bottom right.
std::string quadrants() {
  // PDF user space counts y upwards from the bottom, so the rectangle at "0 200" is the top left
  // quadrant. The probes below use image coordinates, where y counts down from the top.
  return test_pdf::one_page(
      "1 0 0 rg 0 200 200 200 re f 0 1 0 rg 200 200 200 200 re f 0 0 1 rg 0 0 200 200 re f "
      "1 1 0 rg 200 0 200 200 re f",
      400, 400);
}

/// pdftoppm's and mutool's colours at a point of the first page, each as "r,g,b".
std::vector<std::string> colours_at(const std::string& pdf, std::uint32_t x, std::uint32_t y) {
  // The result keeps the order of tool_renderings, pdftoppm first and mutool second, which the
  // expected pairs below rely on. At 72 dpi one pixel is one point, so x and y can be read as page
  // points from the top left. Each call runs both tools again.
  std::vector<std::string> out;
  for (const auto& [tool, img] : tool_renderings(pdf)) {
    // Image::at does no bounds check, and read_ppm gives a 0 × 0 image for output it can't read.
    // Either case becomes a text that equals no expected colour and names the tool in the failure
    // message.
    if (x >= img.width || y >= img.height) {
      out.push_back(tool + ": outside");
      continue;
    }
    const auto c = img.at(x, y);
    // Rounded to the nearest of 0 and 255, so that the tools' colour handling plays no part.
    out.push_back(fmt::format("{},{},{}", c[0] > 127 ? 255 : 0, c[1] > 127 ? 255 : 0, c[2] > 127 ? 255 : 0));
  }
  return out;
}

// The colours are held by reference, so they must outlive the probe; the constants below last for
// the whole run.
struct Probe {
  std::uint32_t x, y;
  const std::vector<std::string>& colours;
};
/// Each point's colours in both tools.
void expect_colours(const std::string& pdf, std::initializer_list<Probe> probes) {
  // EXPECT rather than ASSERT, so one wrong point doesn't hide the others; the point is printed
  // because the colours alone don't say which probe failed.
  for (const auto& p : probes) EXPECT_EQ(colours_at(pdf, p.x, p.y), p.colours) << p.x << ", " << p.y;
}

// Entry 0 is pdftoppm's colour and entry 1 mutool's, both rounded to 0 or 255 by colours_at.
// Comparing with one of these therefore asks that both tools show the colour.
const std::vector<std::string> kWhite{"255,255,255", "255,255,255"}, kRed{"255,0,0", "255,0,0"},
    kGreen{"0,255,0", "0,255,0"}, kBlue{"0,0,255", "0,0,255"}, kYellow{"255,255,0", "255,255,0"},
    kBlack{"0,0,0", "0,0,0"};

// The box is in fractions of the page: 0.25 to 0.75 of 400 pt is 200 pt, drawn at half size in a
// 100 pt frame. Point (75, 75) is a quarter into the frame, so 0.375 across and down the page, in
// the red quadrant. The whole page at that scale would span 0 to 200, so the points at 45 and 155
// lie on it and are white only through clipping.
TEST(PlacedPdf, ShownBoxScalesShiftsAndClipsThePage) {
  Placed p;
  const auto asset = p.add("quadrants.pdf", bytes(quadrants()), "application/pdf");
  p.edit(asset, [](doc::Asset& a) { a.pdf_box = doc::AssetBox{0.25, 0.25, 0.75, 0.75}; });
  p.place(asset, {50, 50, 150, 150});
  const std::string pdf = exported(p, with(Standard::none));
  ASSERT_TRUE(test_pdf::qpdf_check(pdf));
  // 100 × 100 pt of the page's middle half: the page at 200 × 200, shifted by (−50, −50).
  expect_colours(pdf, {{75, 75, kRed}, {125, 75, kGreen}, {75, 125, kBlue}, {125, 125, kYellow}, {45, 100, kWhite},
                       {155, 100, kWhite}, {100, 155, kWhite}});
}

TEST(PlacedPdf, TheBleedBeyondTheTrimBoxIsKept) {
  // qpdf's form of a page is bounded by its trim box; the crop box holds the bleed.
  Placed p;
  // The 300 pt page goes into a 150 pt frame at half size, so its trim box covers 125 to 225 on
  // the export. The probes at 105 and 245 fall in the bleed outside that, and 175 falls in the
  // middle.
  const auto asset = p.add(
      "bleed.pdf", bytes(test_pdf::one_page("1 0 0 rg 0 0 300 300 re f", 300, 300, "/TrimBox [50 50 250 250]")),
      "application/pdf");
  p.place(asset, {100, 100, 250, 250});
  const std::string pdf = exported(p, with(Standard::none));
  EXPECT_EQ(colours_at(pdf, 105, 105), kRed);
  EXPECT_EQ(colours_at(pdf, 245, 245), kRed);
  EXPECT_EQ(colours_at(pdf, 175, 175), kRed);
}

// A newer minor version is embedded with a warning, while a PDF 2.0 stops the export with an
// error. The limit follows the standard asked for: 1.7 with Standard::none and 1.6 with PDF/X-4.
TEST(PlacedPdf, Versions) {
  const std::string v17 = quadrants();
  std::string v20 = v17;
  // Eight characters replace eight, so the byte offsets in the file's cross-reference table still
  // hold and only the stated version changes.
  v20.replace(0, 8, "%PDF-2.0");
  {
    SCOPED_TRACE("1.7 in a 1.6 export");
    Placed p;
    p.place(p.add("new.pdf", bytes(v17), "application/pdf"), {50, 50, 150, 150});
    std::vector<std::string> warnings;
    const std::string pdf = exported(p, with(Standard::pdf_x4), &warnings);
    // The search compares whole warnings, so the file name, both versions and the wording must
    // match exactly.
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "new.pdf: a PDF 1.7 placed in a PDF 1.6 file, embedded as PDF 1.6"),
              warnings.end());
    EXPECT_TRUE(pdf.starts_with("%PDF-1.6"));
    EXPECT_TRUE(test_pdf::qpdf_check(pdf));
    // The page is drawn, 100 × 100 pt of its 400: blue at the bottom left.
    EXPECT_EQ(colours_at(pdf, 60, 140), kBlue);
  }
  {
    SCOPED_TRACE("2.0 in a 1.7 export");
    Placed p;
    p.place(p.add("name.pdf", bytes(v20), "application/pdf"));
    // This one is as new as the export itself and so within the limit: the expected error names
    // name.pdf alone.
    p.place(p.add("other.pdf", bytes(v17), "application/pdf"), {200, 50, 300, 150});
    auto out = test_export::run(p.d, with(Standard::none), drawing());
    ASSERT_FALSE(out.report);
    EXPECT_EQ(out.report.error().text(),
              "PDF writer error: a placed PDF is newer than the PDF 1.7 this export writes (name.pdf is PDF 2.0): save it "
              "as PDF 1.7 or older and place it again");
  }
  {
    SCOPED_TRACE("2.0 in a 1.6 export");
    Placed p;
    p.place(p.add("name.pdf", bytes(v20), "application/pdf"));
    auto out = test_export::run(p.d, with(Standard::pdf_x4), drawing());
    ASSERT_FALSE(out.report);
    // Only the part that depends on the standard is looked for; the full sentence is compared in
    // the block above.
    EXPECT_NE(out.report.error().text().find("newer than the PDF 1.6 this export writes (name.pdf is PDF 2.0)"),
              std::string::npos);
  }
}

TEST(PlacedPdf, APageBeyondTheFileIsSaidAndNothingDrawn) {
  // The references in the dictionaries count on objects being numbered in the order they are
  // added: catalog 1, page tree 2, pages 3 to 5, content stream 6.
  test_pdf::Builder b;
  b.add("<< /Type /Catalog /Pages 2 0 R >>");
  b.add("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
  for (int i = 0; i < 3; ++i) b.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 6 0 R >>");
  // All three pages share this solid black content, so falling back to an existing page would
  // leave black where white is expected.
  b.add_stream("", "0 0 0 rg 0 0 100 100 re f");
  Placed p;
  const auto asset = p.add("three.pdf", bytes(b.build(1)), "application/pdf");
  // The asset's page index counts from zero while the warning counts from one: 4 is reported as
  // page 5, and this file has 0 to 2.
  p.edit(asset, [](doc::Asset& a) { a.page = 4; });
  p.place(asset);
  std::vector<std::string> warnings;
  const std::string pdf = exported(p, with(Standard::none), &warnings);
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), "three.pdf: the placed PDF has no page 5"), warnings.end());
  EXPECT_EQ(colours_at(pdf, 100, 100), kWhite);
}

TEST(PlacedPdf, AHiddenLayerIsNotDrawn) {
  test_pdf::Builder b;
  b.add("<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R] /D << /Order [5 0 R 6 0 R] >> >> >>");
  b.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
        "/Resources << /Properties << /R 5 0 R /G 6 0 R >> >> >>");
  // Red fills the left half under layer /R and green the right half under /G. Placed at full size
  // from x = 50, the halves meet at x = 150, so the probes at 100 and 200 test one layer each.
  b.add_stream("", "/OC /R BDC 1 0 0 rg 0 0 100 100 re f EMC /OC /G BDC 0 1 0 rg 100 0 100 100 re f EMC");
  b.add("<< /Type /OCG /Name (Red) >>");
  b.add("<< /Type /OCG /Name (Green) >>");
  const std::string layered = b.build(1);
  Placed p;
  const auto asset = p.add("layers.pdf", bytes(layered), "application/pdf");
  doc::Item& hiding = p.place(asset, {50, 50, 250, 150});
  // The layer is named by its /Name text, "Red", not by the resource key /R of the content stream.
  // The setting belongs to the placed item, so the second placement of the same asset is drawn
  // without it.
  hiding.extras.make_mut().pdf_hidden_layers = {"Red"};
  p.place(asset, {50, 200, 250, 300});
  const std::string pdf = exported(p, with(Standard::none));
  ASSERT_TRUE(test_pdf::qpdf_check(pdf));
  EXPECT_EQ(colours_at(pdf, 100, 100), kWhite);
  EXPECT_EQ(colours_at(pdf, 200, 100), kGreen);
  // The other placement keeps the file's own state: both layers on.
  EXPECT_EQ(colours_at(pdf, 100, 250), kRed);
  EXPECT_EQ(colours_at(pdf, 200, 250), kGreen);
}

// [SECTION] SVG

constexpr std::string_view kSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="160" height="80" viewBox="0 0 160 80">)"
    R"(<rect x="0" y="0" width="80" height="80" fill="#0000ff"/>)"
    R"(<circle cx="120" cy="40" r="30" fill="#ff0000"/>)"
    R"(<text x="4" y="70" font-family="Source Sans 3" font-size="14" fill="#ffffff">Vellum</text></svg>)";

TEST(PlacedSvg, DrawnAsVectorsWithOutlineFontsOnly) {
  Placed p;
  const auto asset = p.add("art.svg", bytes(std::string(kSvg)), "image/svg+xml");
  // The first frame has the drawing's own 160 × 80 size and the second doubles it. The circle's
  // centre (120, 40) therefore lands at (160, 80) and at (40 + 240, 200 + 80) = (280, 280), which
  // are the two red probes below.
  p.place(asset, {40, 40, 200, 120});
  p.place(asset, {40, 200, 360, 360});
  const std::string pdf = exported(p, with(Standard::pdf_x4));
  ASSERT_TRUE(test_pdf::qpdf_check(pdf));
  test_pdf::TempFile file(pdf);
  const std::string fonts = test_tools::command_output(fmt::format("pdffonts {} 2>&1", file.path()));
  EXPECT_EQ(fonts.find("Type 3"), std::string::npos) << fonts;
  // pdffonts prints two heading lines before its list, so three lines mean at least one font; text
  // turned into outlines would leave the list empty.
  EXPECT_GE(test_tools::lines_of(fonts).size(), 3U) << fonts;  // the text is text
  // The drawing is one form, scaled to each placement.
  EXPECT_EQ(test_export::count(pdf, "/DefaultRGB"), 1U + test_export::count(pdf, "/Type/Page/"));
  expect_colours(pdf, {{60, 60, kBlue}, {160, 80, kRed}, {100, 250, kBlue}, {280, 280, kRed}, {205, 80, kWhite}});
}

TEST(PlacedSvg, AnUnreadableSvgWarnsAtEachPlacement) {
  Placed p;
  // The markup breaks off inside a tag, so it isn't well-formed XML. Unlike a PDF that is too new,
  // this costs a warning and the export still succeeds.
  const auto asset = p.add("broken.svg", bytes("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect"), "image/svg+xml");
  p.place(asset);
  p.place(asset, {200, 50, 300, 150});
  auto out = test_export::run(p.d, with(Standard::none), drawing());
  ASSERT_TRUE(out.report);
  // Each time; the finished list drops a text directly repeated, so one is left.
  EXPECT_EQ(std::count(out.report->warnings.begin(), out.report->warnings.end(), "broken.svg: can't read the placed SVG"), 1);
}

// [SECTION] Colourised images

TEST(Colourised, OneBitPrintsOnlyItsInkGreyPaintsPaperBehind) {
  for (const bool grey : {false, true}) {
    SCOPED_TRACE(grey ? "greyscale" : "one-bit");
    // Black in the top left quadrant, white elsewhere.
    const std::string args = "-size 20x20 xc:white -fill black -draw 'rectangle 0,0 9,9'";
    // The same picture is made twice, as 8-bit grey and reduced to two levels, so the kind of
    // image is what separates the two runs.
    const Buffer file = grey ? fx::magick(args + " -colorspace Gray -depth 8", "PNG8:grey.png")
                             : fx::magick(args + " -monochrome", "PNG:bits.png");
    Placed p;
    // The green image reaches 10 pt beyond the mark on each side and lies behind it, so green in
    // the mark's white quadrants means nothing was painted there, and white means the paper was.
    p.place(p.add("behind.png", fx::magick("-size 8x8 xc:'#00ff00'", "PNG24:green.png")), {40, 40, 260, 260});
    doc::Item& item = p.place(p.add("mark.png", file), {50, 50, 250, 250});
    // The fill is set on the graphic inside the frame, which colours the image's dark pixels.
    // [Registration] inks all plates, so they read as black in both tools.
    Placed::graphic(item).fill = doc::Fill::of_swatch("[Registration]");
    const std::string pdf = exported(p, with(Standard::none));
    ASSERT_TRUE(test_pdf::qpdf_check(pdf));
    EXPECT_EQ(colours_at(pdf, 100, 100), kBlack);
    EXPECT_EQ(colours_at(pdf, 200, 100), grey ? kWhite : kGreen);
    EXPECT_EQ(colours_at(pdf, 100, 200), grey ? kWhite : kGreen);
  }
}

// [SECTION] Shadow masks

TEST(ShadowMasks, TheCoverageIsDrawnInTheShadowsInk) {
  auto d = test_export::document(1, {});
  auto item = doc::test_items::frame(d.alloc(), {100, 100, 200, 200});
  item.layer = d.layers.front().id;
  // Without a fill the frame paints nothing itself, so the dark pixels checked at the end must
  // come from the shadow.
  item.fill = doc::Fill::of_swatch("[None]");
  item.effects.make_mut().drop_shadow.on = true;
  item.effects.make_mut().drop_shadow.color = "[Black]";
  // Taken before the item is moved into the spread, because the mask is looked up under this id.
  const doc::ItemId id = item.id;
  d.spreads.make_mut()[0].make_mut().items.emplace_back(std::move(item));
  ShadowMask mask;
  // The box is 140 pt wide and high for 14 × 14 mask pixels, 10 pt each. Columns 3 to 10 and rows
  // 3 to 6 are covered, which is x 120 to 200 and y 120 to 160 on the page. Drawn upside down, the
  // cover would move to y 160 to 200 and swap the results at (160, 135) and (160, 190).
  mask.left = 90, mask.top = 90, mask.right = 230, mask.bottom = 230;
  mask.width = mask.height = 14;
  std::vector<std::uint8_t> coverage(14 * 14, 0);
  // Covered in the top half only: the mask is not drawn upside down.
  for (int y = 3; y < 7; ++y)
    for (int x = 3; x < 11; ++x) coverage[std::size_t(y * 14 + x)] = 255;
  mask.pixels = std::make_shared<const std::vector<std::uint8_t>>(coverage);
  PdfOptions o = with(Standard::pdf_x1a);
  o.shadow_masks = std::make_shared<const ShadowMasks>(ShadowMasks{{id, mask}});
  // The export is expected to fail here: the flattening step keeps the PDF it is handed and
  // reports "kept". The checks then read modules.pdf, where the transparency is still live,
  // instead of a finished export.
  test_export::HandedOver modules;
  auto out = test_export::run(d, o, modules);
  ASSERT_FALSE(out.report);
  EXPECT_EQ(out.report.error().text(), "PDF writer error: PDF/X-1a: the transparency flattener failed: kept");
  const std::string& pdf = modules.pdf;
  const std::string trace = test_export::trace(pdf);
  // The coverage image inside a luminosity mask, then the rectangle filled in the shadow's ink.
  const auto mask_at = trace.find("<clip_mask");
  ASSERT_NE(mask_at, std::string::npos) << trace;
  EXPECT_NE(trace.find("s=\"luminosity\"", mask_at), std::string::npos);
  // Each search starts from the previous find, so the checks prove the order as well as the
  // presence: the image must come before the mask's end and the fill after it.
  const auto image_at = trace.find("<fill_image", mask_at);
  const auto end_at = trace.find("</clip_mask", mask_at);
  ASSERT_NE(image_at, std::string::npos);
  EXPECT_LT(image_at, end_at);
  const auto fill_at = trace.find("<fill_path", end_at);
  ASSERT_NE(fill_at, std::string::npos);
  // Cut to the one line of this element, so the ink check can't be met by a colour elsewhere in
  // the trace.
  const std::string fill = trace.substr(fill_at, trace.find('\n', fill_at) - fill_at);
  EXPECT_NE(fill.find("colorspace=\"DeviceCMYK\" color=\"0 0 0 1\""), std::string::npos) << fill;
  EXPECT_NE(trace.find("blendmode=\"Multiply\""), std::string::npos);
  // In the pixels, dark where covered and white where not.
  EXPECT_EQ(colours_at(pdf, 160, 135), kBlack);
  EXPECT_EQ(colours_at(pdf, 160, 190), kWhite);
  EXPECT_EQ(colours_at(pdf, 95, 95), kWhite);
}

}  // namespace
}  // namespace vt::pdf

namespace vt::pdf {
namespace {

TEST(PlacedPixels, SvgColourisedAndPlainImagesMatchOurRenderer) {
  using namespace test_graphics;
  using namespace test_pixels;
  Placed p;
  p.d = test_export::document(1, {});
  // Enlarged six times, the 20 rows are each 6 pixels high and about 13 levels apart (255 / 19). A
  // hard step between rows exceeds the edge limit of 8 used below and is left out, while the
  // inside of a row is compared.
  const std::string photo_args = "-size 30x20 gradient:'#ff0000'-'#0000ff'";
  p.place(p.add("photo.png", fx::magick(photo_args, "PNG24:photo.png")), {20, 20, 200, 140});
  p.place(p.add("art.svg", bytes(std::string(kSvg)), "image/svg+xml"), {220, 20, 380, 100});
  const Buffer mark = fx::magick("-size 20x20 xc:white -fill black -draw 'rectangle 0,0 9,9' -colorspace Gray -depth 8",
                                 "PNG8:mark.png");
  doc::Item& tinted = p.place(p.add("mark.png", mark), {20, 200, 220, 400});
  Placed::graphic(tinted).fill = doc::Fill::of_swatch("[Registration]");

  compose::cache::Cache cache(compose::cache_seams());
  render::Renderer renderer;
  // Page 0 at scale 1 gives one pixel per point, the same size as the tools' pages at 72 dpi.
  auto ours = renderer.render_page(p.d, cache, 0, false, {}, 1);
  ASSERT_TRUE(ours);
  const Image reference = from_renderer(*ours);
  // Under a standard, so without /Interpolate, which pdftoppm honours by smoothing enlarged images.
  const std::string pdf = exported(p, with(Standard::pdf_a2b));
  for (const auto& [tool, img] : tool_renderings(pdf)) {
    SCOPED_TRACE(tool);
    // The sizes must match before the comparison, which walks the reference's dimensions and reads
    // the other image at the same coordinates unchecked.
    ASSERT_EQ(img.width, reference.width);
    ASSERT_EQ(img.height, reference.height);
    EXPECT_EQ(differing_off_edges(reference, img, 8, 8), 0U);
  }
  // Guards against two blank pages agreeing: the first point is in the photo, the second on bare
  // paper to the right of the mark.
  EXPECT_NE(reference.at(100, 80), reference.at(300, 300));
}

}  // namespace
}  // namespace vt::pdf
