/*
 * Exercises PDF page drawing and page boxes: limits and messages, output size, cropping, the box
 * for each crop choice, and PNG output. Pages are built as text with known geometry, so expected
 * sizes follow from the numbers in them, while mutool, pdftoppm and pdfinfo give independent
 * pictures and boxes. Boxes come back as a size in points plus a rectangle in fractions of the
 * crop box, measured from the top left of the turned page. The last test follows a counter of
 * content measurements to show when a result is reused.
 */
#include <gtest/gtest.h>

#include <cstdio>


#include "render/pdf_layers.h"
#include "render/pdf_raster.h"
#include "render/tests/pdf_oracles.h"

namespace vt::render {
namespace {

using test_pdf::one_page;
using test_pdf::to_bytes;

TEST(PdfRasterTest, InputLimitAndPageMessages) {
  // The limit is inclusive: 536,870,912 bytes, which is 512 MiB, passes, and one byte more is
  // refused.
  EXPECT_TRUE(check_pdf_input_size(536'870'912));
  const auto over = check_pdf_input_size(536'870'913);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().text(), "PDF exceeds the 536870912-byte input limit");

  EXPECT_TRUE(is_pdf(to_bytes("%PDF-1.7")));
  EXPECT_FALSE(is_pdf(to_bytes("%PD")));
  const auto pdf = to_bytes(one_page("0 0 10 10 re f"));
  EXPECT_EQ(pdf_page_count(pdf), 1u);
  // The page index counts from 0 but the message counts from 1, so asking for index 1 of a
  // one-page file reports page 2.
  const auto missing = render_pdf_raster(pdf, 1, 100);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(),
            "PDF page 2 is unavailable; choose an existing page in Image Import Options or place the replacement PDF again");
  const auto garbage = render_pdf_raster(to_bytes("no PDF here"), 0, 100);
  ASSERT_FALSE(garbage);
  EXPECT_EQ(garbage.error().text(), "the PDF page could not be read or rendered");
  const auto zero = render_pdf_raster(pdf, 0, 0);
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().text(), "PDF raster scale or viewport offset is invalid");
}

// The scale is the requested longest side divided by the page's longer side, capped at 8, and both
// sides are multiplied by it. A 20 × 10 pt page asked for at 1000 px would need 50, gets 8, and
// comes out at 160 × 80, so the result can be smaller than requested.
TEST(PdfRasterTest, ScaleFollowsTheLongestSideUpToEightPixelsAPoint) {
  struct Case {
    double w, h;
    std::uint32_t longest, width, height;
  };
  const std::vector<Case> cases = {
      // The reader raises a side under a point to one point: min(100 / 1, 8) = 8.
      {0.5, 0.5, 100, 8, 8},
      {200, 100, 100, 100, 50},   // 0.5
      {100, 200, 400, 200, 400},  // 2
      {20, 10, 1000, 160, 80},    // 50 would exceed 8
  };
  for (const auto& c : cases) {
    const auto r = render_pdf_raster(to_bytes(one_page("0 0 1 1 re f", c.w, c.h)), 0, c.longest);
    ASSERT_TRUE(r) << c.w;
    EXPECT_EQ(r->width, c.width) << c.w;
    EXPECT_EQ(r->height, c.height) << c.w;
  }
}

TEST(PdfRasterTest, CropPixmap) {
  PremulImage src{100, 50, std::vector<std::uint8_t>(100 * 50 * 4, 200)};
  struct Case {
    CropRect crop;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
  };
  // Crops are left, top, right and bottom as fractions of the image. On 100 px, 0.25 to 0.75 keeps
  // 50 columns, 0.5 to 0.504 covers 0.4 of a pixel and gives nothing, and -0.1 to 1 adds ten
  // columns on the left. A crop 1000 times as wide as the image and one with a NaN edge are
  // refused.
  const std::vector<Case> cases = {
      {{0.25, 0, 0.75, 1}, std::pair{50u, 50u}},
      {{0.5, 0, 0.504, 1}, std::nullopt},
      {{-0.1, 0, 1, 1}, std::pair{110u, 50u}},
      {{0, 0, 1000, 1}, std::nullopt},
      {{0, 0, std::nan(""), 1}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto out = crop_pixmap(src, c.crop);
    ASSERT_EQ(out.has_value(), c.size.has_value()) << c.crop[0] << " " << c.crop[2];
    if (!out) continue;
    EXPECT_EQ(out->width, c.size->first);
    EXPECT_EQ(out->height, c.size->second);
  }
  const auto margin = crop_pixmap(src, {-0.1, 0, 1, 1});
  ASSERT_TRUE(margin);
  // Row 5, column 9 is the last added column and must be transparent. Column 10 is the source's
  // column 0, with its alpha of 200 unchanged.
  EXPECT_EQ(margin->rgba[(5 * 110 + 9) * 4 + 3], 0);
  EXPECT_EQ(margin->rgba[(5 * 110 + 10) * 4 + 3], 200);
}

TEST(PdfRasterTest, MatchesTheReferenceRasterisers) {
  // Shapes, a gradient and text, drawn at 150 px on the long side.
  const std::string pdf = one_page(
      "1 0 0 rg 10 10 80 40 re f 0 0 1 RG 4 w 20 80 m 180 20 l S q 100 50 m 190 50 l 190 95 l h W n /Sh sh Q "
      "0 g BT /F 18 Tf 20 60 Td (Raster) Tj ET",
      200, 100, "",
      "<< /Font << /F << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> /Shading << /Sh << /ShadingType 2 "
      "/ColorSpace /DeviceRGB /Coords [100 0 190 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 1 1] "
      "/N 1 >> >> >> >>");
  const auto ours = render_pdf_raster(to_bytes(pdf), 0, 150);
  ASSERT_TRUE(ours);
  const auto mine = test_pdf::over_white({ours->bytes().begin(), ours->bytes().end()}, ours->width, ours->height);
  // The page is 200 pt wide and 150 px are asked for, so 0.75 px a point or 54 dpi makes the
  // reference pictures the same size as ours.
  const double dpi = 72.0 * 150 / 200;
  const auto mutool = test_pdf::mutool_ppm(pdf, dpi);
  const auto poppler = test_pdf::pdftoppm_ppm(pdf, dpi);
  // A tool that fails leaves an empty picture; stopping here tells that apart from a real
  // difference in drawing.
  ASSERT_FALSE(mutool.px.empty());
  ASSERT_FALSE(poppler.px.empty());
  // The limits are mean differences per channel on the 0 to 255 scale, so small differences at
  // edges and in text are tolerated.
  EXPECT_LT(test_pdf::mean_difference(mine, mutool), 1.0);
  EXPECT_LT(test_pdf::mean_difference(mine, poppler), 6.0);
  // The picture is not blank: the red rectangle is there.
  EXPECT_EQ(mine.at(30, 50), (std::array<int, 3>{255, 0, 0}));
}

// pdfinfo's box of a kind, in user space.
std::array<double, 4> pdfinfo_box(const std::string& pdf, const std::string& kind) {
  // The object must stay alive while the command runs, since pdfinfo reads the file by its path.
  // If the box isn't in the output, the result is four zeros.
  const test_pdf::TempFile file(pdf);
  const auto out = test_tools::command_output(fmt::format("pdfinfo -box {} 2>/dev/null", file.path()));
  return test_pdf::four_after(out, kind + ":").value_or(std::array<double, 4>{});
}

TEST(PdfRasterTest, BoxesForEachCropChoice) {
  for (const int rotate : {0, 90}) {
    const std::string page_extra = fmt::format(
        "/CropBox [10 10 290 190] /TrimBox [20 30 280 180] /BleedBox [-10 -10 310 210] /Rotate {}", rotate);
    const std::string pdf = test_pdf::qpdf(one_page("20 30 40 50 re f", 300, 200, page_extra), "");
    ASSERT_TRUE(test_pdf::qpdf_check(pdf));
    const auto bytes = to_bytes(pdf);
    const auto crop = pdfinfo_box(pdf, "CropBox");
    const auto trim = pdfinfo_box(pdf, "TrimBox");
    const double cw = crop[2] - crop[0], ch = crop[3] - crop[1];
    // Guards against the zeros that pdfinfo_box returns for a missing box, which would otherwise
    // end up as divisors below.
    ASSERT_GT(cw, 0);
    // The numbers from pdfinfo are in unturned user space, so a quarter turn swaps them: the 280 ×
    // 180 crop box is expected as 180 × 280.
    const double w = rotate ? ch : cw, h = rotate ? cw : ch;

    const auto whole = pdf_crop_box(bytes, 0, doc::PdfCrop::crop);
    ASSERT_TRUE(whole);
    // The crop box is the frame that the fractions refer to, so its own rectangle is 0 to 1 both
    // ways.
    EXPECT_EQ(whole->rect, (CropRect{0, 0, 1, 1}));
    EXPECT_NEAR(whole->width, w, 1e-3);
    EXPECT_NEAR(whole->height, h, 1e-3);

    const auto t = pdf_crop_box(bytes, 0, doc::PdfCrop::trim);
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->width, rotate ? trim[3] - trim[1] : trim[2] - trim[0], 1e-3) << rotate;
    EXPECT_NEAR(t->height, rotate ? trim[2] - trim[0] : trim[3] - trim[1], 1e-3) << rotate;
    // Unrotated, the trim box sits 10 pt right of the crop box's left and 10 pt below its top.
    if (rotate == 0) {
      // The left edges are 20 and 10, so the offset is 10 / 280, about 0.036. The tops are 180 and
      // 190, and 10 / 180, about 0.056, shows that the fraction runs downwards from the top.
      EXPECT_NEAR(t->rect[0], 10 / cw, 1e-6);
      EXPECT_NEAR(t->rect[1], 10 / ch, 1e-6);
    }
    // The bleed box reaches past the media box and is cut to it; the art box is absent and
    // falls back to the crop box.
    const auto bleed = pdf_crop_box(bytes, 0, doc::PdfCrop::bleed);
    const auto media = pdf_crop_box(bytes, 0, doc::PdfCrop::media);
    ASSERT_TRUE(bleed && media);
    EXPECT_NEAR(bleed->width, rotate ? 200 : 300, 1e-3);
    // Cut to the 300 × 200 media box, the bleed box becomes equal to it. Both reach 10 pt beyond
    // the crop box, so their fractions lie outside 0 to 1.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(bleed->rect[i], media->rect[i], 1e-9);
    const auto art = pdf_crop_box(bytes, 0, doc::PdfCrop::art);
    ASSERT_TRUE(art);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(art->rect[i], whole->rect[i], 1e-9);
    // The content box holds the one rectangle.
    const auto content = pdf_crop_box(bytes, 0, doc::PdfCrop::content_visible);
    ASSERT_TRUE(content);
    // The area is compared because a quarter turn swaps the two sides but keeps their product of
    // 2000.
    EXPECT_NEAR(content->width * content->height, 40 * 50, 0.5);
  }
  const auto blank = pdf_crop_box(to_bytes(one_page("")), 0, doc::PdfCrop::content_visible);
  ASSERT_TRUE(blank);
  // A page with nothing on it has no content to bound, and the whole page is returned instead of
  // an error.
  EXPECT_EQ(blank->rect, (CropRect{0, 0, 1, 1}));
}

TEST(PdfRasterTest, APageUnderAPointWideKeepsItsLongSideAndItsPlace) {
  // A 0.001 × 20,000 pt page at the origin, placed by a crop box, turned, lying down, and with a
  // page group: only its short side is raised to a point, and it draws as pdftoppm draws its crop
  // box.
  struct Case {
    double w, h;
    std::string extra, content;
    std::pair<double, double> media;  ///< the media box's size, turned as the page
    std::size_t painted;              ///< pixels at 0.2 px a point
  };
  const std::string tall = "0 g -1000 10100 2000 20000 re f", wide = "0 g 10100 -1000 20000 2000 re f";
  // At 0.2 px a point, the painted length gives the pixel count. The content starts at 10,100 pt,
  // so a page ending at 20,000 shows 9,900 pt or 1980 px, and the crop box ending at 20,100 shows
  // 10,000 pt or 2000 px.
  const std::vector<Case> cases{
      {0.001, 20'000, "", tall, {0.001, 20'000}, 1980},
      {200, 20'200, "/CropBox [100 100 100.001 20100]", tall, {200, 20'200}, 2000},
      {0.001, 20'000, "/Rotate 90", tall, {20'000, 0.001}, 1980},
      {20'000, 0.001, "", wide, {20'000, 0.001}, 1980},
      {0.001, 20'000, "/Group << /S /Transparency /CS /DeviceRGB >>", tall, {0.001, 20'000}, 1980},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra + " " + std::to_string(c.w));
    const std::string pdf = test_pdf::qpdf(one_page(c.content, c.w, c.h, c.extra), "");
    ASSERT_TRUE(test_pdf::qpdf_check(pdf));
    const auto bytes = to_bytes(pdf);
    // pdfinfo's page size, turned, with the short side raised.
    const test_pdf::TempFile file(pdf);
    const std::string info = test_tools::command_output(fmt::format("pdfinfo {} 2>/dev/null", file.path()));
    double w = 0, h = 0;
    ASSERT_EQ(std::sscanf(info.c_str() + info.find("Page size:"), "Page size: %lf x %lf", &w, &h), 2);
    // The size from pdfinfo is taken before rotation, while the page size checked below is turned.
    if (c.extra.find("Rotate") != std::string::npos) std::swap(w, h);
    // Makes sure that the file really has a side far under a point before the expected value is
    // raised; otherwise the case would prove nothing.
    ASSERT_LT(std::min(w, h), 0.01);
    ASSERT_NEAR(std::max(w, h), 20'000, 1e-3);
    w = std::max(w, 1.0), h = std::max(h, 1.0);
    const auto size = pdf_page_size(bytes, 0);
    ASSERT_TRUE(size);
    EXPECT_NEAR(size->first, w, 1e-3);
    EXPECT_NEAR(size->second, h, 1e-3);
    const auto media = pdf_crop_box(bytes, 0, doc::PdfCrop::media);
    ASSERT_TRUE(media);
    // The media box keeps its true size, 0.001 pt across where the page is that thin. Just the
    // page size above is raised to a point.
    EXPECT_NEAR(media->width, c.media.first, 1e-3);
    EXPECT_NEAR(media->height, c.media.second, 1e-3);
    // The painted half, within the page's own box (0.001 pt across), measured through the same box.
    const auto content = pdf_crop_box(bytes, 0, doc::PdfCrop::content_visible);
    ASSERT_TRUE(content);
    // One pixel stands for 5 pt, so 1980 painted pixels are 9,900 pt, and times 0.001 pt across
    // that makes an area of 9.9.
    EXPECT_NEAR(content->width * content->height, c.painted * 5 * 0.001, 0.01);

    const auto ours = render_pdf_raster(bytes, 0, 4000);  // 0.2 px a point
    ASSERT_TRUE(ours);
    const auto poppler = test_pdf::pdftoppm_ppm(pdf, 72 * 0.2, 1, "-cropbox");
    // The loop below indexes both pictures with one counter, so the sizes must agree first.
    ASSERT_EQ(ours->width, poppler.width);
    ASSERT_EQ(ours->height, poppler.height);
    // Even the raised side of one point comes to 0.2 px at this scale; the picture must still be
    // one pixel wide and not empty.
    EXPECT_EQ(std::min(ours->width, ours->height), 1u);
    EXPECT_EQ(std::max(ours->width, ours->height), 4000u);
    const auto mine = test_pdf::over_white({ours->bytes().begin(), ours->bytes().end()}, ours->width, ours->height);
    std::size_t dark = 0, apart = 0;
    // Steps by whole pixels and reads the first channel alone, which is enough for black on white.
    // The bytes are widened to int before the subtraction, so a negative difference is handled
    // properly by abs.
    for (std::size_t i = 0; i < mine.px.size(); i += 3) {
      dark += mine.px[i] < 128;
      apart += std::abs(mine.px[i] - poppler.px[i]) > 64;
    }
    EXPECT_NEAR(double(dark), double(c.painted), 1);
    EXPECT_LE(apart, 1u);
  }
}

TEST(PdfRasterTest, ContentAllSeesHiddenLayers) {
  // Blue is off by default: the visible content is the red half and the bar, all content the page.
  const auto bytes = to_bytes(test_pdf::layered_pdf());
  // The bar spans the full width and the red half reaches the top, so even without Blue the
  // visible box touches the top and right edges.
  const auto visible = pdf_crop_box(bytes, 0, doc::PdfCrop::content_visible);
  const auto all = pdf_crop_box(bytes, 0, doc::PdfCrop::content_all);
  ASSERT_TRUE(visible && all);
  EXPECT_NEAR(visible->rect[2], 1.0, 1e-9);  // the bar spans the width
  EXPECT_NEAR(visible->rect[1], 0.0, 1e-9);
  const auto red_only = to_bytes(test_pdf::one_page(
      "/OC /PR BDC 1 0 0 rg 0 20 100 80 re f EMC", 200, 100, "", "<< /Properties << /PR 5 0 R >> >>",
      {"<< /Type /OCG /Name (Red) >>"}));
  EXPECT_TRUE(pdf_crop_box(red_only, 0, doc::PdfCrop::content_all));
  EXPECT_NEAR(all->width * all->height, 200 * 100, 1e-6);
}

TEST(PdfRasterTest, PngOutputRefusesIncompletePages) {
  const auto png = pdf_page_png_options_checked(to_bytes(one_page("1 0 0 rg 0 0 10 10 re f")), 0, 100, std::nullopt,
                                                CropRect{0, 0, 0.5, 1});
  // A crop of the left half is drawn and encoded. The size check covers the 8-byte PNG signature,
  // whose second byte is the letter P.
  ASSERT_TRUE(png);
  ASSERT_GT(png->size(), 8u);
  EXPECT_EQ((*png)[1], 'P');
  // The crop takes 0.004 of a picture at most 100 px wide, so less than half a pixel remains and
  // there is no image to encode.
  const auto empty_crop =
      pdf_page_png_options_checked(to_bytes(one_page("")), 0, 100, std::nullopt, CropRect{0.5, 0, 0.504, 1});
  ASSERT_FALSE(empty_crop);
  EXPECT_EQ(empty_crop.error().text(), "the PDF page could not be read or rendered");
  // The image claims to be a JPEG but holds four bytes of junk. PNG output must fail with its own
  // error kind rather than return the page with the image left out.
  const auto broken = pdf_page_png_options_checked(
      to_bytes(one_page("q 10 0 0 10 0 0 cm /Im Do Q", 200, 100, "", "<< /XObject << /Im 5 0 R >> >>",
                        {"<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                         "/Filter /DCTDecode /Length 4 >>\nstream\nJUNK\nendstream"})),
      0, 100, std::nullopt, std::nullopt);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind, PdfRasterErrorKind::image_failed);
  // Hiding nothing on a file without groups fails.
  const auto no_groups = pdf_page_png_options_checked(to_bytes(one_page("")), 0, 100, std::vector<std::string>{}, {});
  ASSERT_FALSE(no_groups);
  EXPECT_EQ(no_groups.error().text(), "the selected PDF layers could not be hidden");
}

TEST(PdfRasterTest, ShownBoxMeasuresOncePerBuffer) {
  doc::Asset asset;
  asset.mime = "application/pdf";
  asset.pdf_crop = doc::PdfCrop::content_visible;
  asset.bytes = doc::Bytes(to_bytes(one_page("0 0 100 50 re f", 200, 100)));
  // The counter isn't reset for this test, so the checks compare against the value it has now.
  const auto before = content_box_measurements();
  const auto first = shown_box(asset);
  const auto second = shown_box(asset);
  ASSERT_TRUE(first);
  EXPECT_EQ(first, second);
  // Two calls on the same buffer add one measurement, so the second answer was reused.
  EXPECT_EQ(content_box_measurements(), before + 1);
  // The rectangle fills the lower left quarter: its right edge is at 100 of 200 pt, and its top is
  // 50 pt below the top of a 100 pt page, which gives 0.5 for both.
  EXPECT_NEAR((*first)[2], 0.5, 1e-9);
  EXPECT_NEAR((*first)[1], 0.5, 1e-9);
  // A new buffer is measured again.
  asset.bytes = doc::Bytes(to_bytes(one_page("0 0 200 100 re f", 200, 100)));
  const auto third = shown_box(asset);
  // The asset is the same object with new bytes, so the reuse must depend on the buffer; keyed on
  // the asset, it would return the old box.
  EXPECT_EQ(content_box_measurements(), before + 2);
  ASSERT_TRUE(third);
  EXPECT_NEAR((*third)[1], 0.0, 1e-9);
  // A stored box needs no measuring.
  asset.pdf_box = doc::AssetBox{0.1, 0.1, 0.9, 0.9};
  // The stored box is returned as it is, although the crop choice still asks for the visible
  // content.
  EXPECT_EQ(shown_box(asset), asset.pdf_box);
  EXPECT_EQ(content_box_measurements(), before + 2);
}

}  // namespace
}  // namespace vt::render
