/*
 * Builds one-page PDFs as strings, reads them with read_pdf and checks the image items, samples,
 * coverage and counters that come out. The helpers write image objects that the tests hand to
 * page, which numbers its list from 5, so a reference to a mask or colour space relies on the
 * order of that list. images_of and coverage_of then search the item tree, descending into groups,
 * because an image may be wrapped in one. Where looks matter as well as structure,
 * expect_drawn_like_mutool compares the drawing with mutool's.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "prepress/flatten/pdf/tests/reader_kit.h"

namespace vt::prepress::flatten::pdf {
namespace {

using namespace test_kit;

// Binary mode keeps the bytes untranslated. A file that cannot be opened gives an empty string
// rather than an error, so the caller has to check for that before using the data.
std::string fixture(const char* name) {
  std::ifstream in(std::string(VT_TESTDATA_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An image XObject of raw samples: `w` × `h` pixels of `components` bytes from `pixel(x, y, c)`.
std::string raw_image(int w, int h, const std::string& space, int components,
                      const std::function<int(int, int, int)>& pixel, const std::string& more = "") {
  // Samples follow PDF order: rows from the top, pixels from the left, the components of a pixel
  // side by side. The cast keeps the low eight bits of each value.
  std::string data;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < components; ++c) data.push_back(char(pixel(x, y, c)));
  return fmt::format("<< /Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace {} /BitsPerComponent 8 {}"
                     "/Length {} >>\nstream\n{}\nendstream",
                     w, h, space, more, data.size(), data);
}

// The data is written as given, already encoded, so `dict` has to name the filter and colour
// space, and `w` and `h` must agree with the encoded size.
std::string stream_image(const std::string& data, int w, int h, const std::string& dict) {
  return fmt::format("<< /Type /XObject /Subtype /Image /Width {} /Height {} /BitsPerComponent 8 {} /Length {} >>\n"
                     "stream\n{}\nendstream",
                     w, h, dict, data.size(), data);
}

// Appends depth first, in item order, without clearing `out`. The pointers lead into `items`, so
// the read result has to outlive them. A group's mask is not visited, which is why a soft mask's
// own image does not add to the counts the tests expect.
void images_of(const std::vector<Item>& items, std::vector<const ImageItem*>& out) {
  for (const auto& it : items) {
    if (const auto* i = std::get_if<ImageItem>(&it)) out.push_back(i);
    else if (const auto* g = std::get_if<GroupItem>(&it)) images_of(g->items, out);
  }
}

// With the exponent N at 1 the alternate colour grows linearly with the tint: 0.5 gives CMYK 0,
// 0.4, 0.3, 0.
const std::string kSpot = "[/Separation /Brand /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
                          "/C1 [0 0.8 0.6 0] /N 1 >>]";

TEST(Reader, ImagesDrawnOnTheCanvasMatchMutoolDraw) {
  // Grey, CMYK, RGB (converted by the renderer's formulas, as mutool converts it) and a transparent
  // CMYK image over a tint.
  const auto ramp = [](int x, int y, int c) { return (x * 40 + y * 17 + c * 60) % 256; };
  const std::string pdf = page(
      "0 0 0 0.3 k 0 0 200 100 re f\n"
      "q 36 0 0 24 4 4 cm /I0 Do Q q 36 0 0 24 44 4 cm /I1 Do Q q 36 0 0 24 84 4 cm /I2 Do Q\n"
      "q /T gs 60 0 0 40 20 50 cm /I3 Do Q\n",
      "<< /ExtGState << /T << /ca 0.5 >> >> /XObject << /I0 5 0 R /I1 6 0 R /I2 7 0 R /I3 8 0 R >> >>",
      {raw_image(6, 4, "/DeviceGray", 1, ramp), raw_image(6, 4, "/DeviceCMYK", 4, ramp),
       raw_image(6, 4, "/DeviceRGB", 3, ramp), raw_image(6, 4, "/DeviceCMYK", 4, ramp)});
  ReadOptions formulas;
  formulas.fallback.kind = FallbackProfile::Kind::none;
  expect_drawn_like_mutool(pdf, 2, 0, formulas);
  const auto r = read_pdf(pdf, formulas);
  ASSERT_TRUE(r) << r.error().text();
  std::vector<const ImageItem*> found;
  images_of(r->first.items, found);
  ASSERT_EQ(found.size(), 4u);
  // images_of keeps drawing order, so index n is /In. The RGB image at index 2 has to arrive as
  // CMYK, and it alone counts as converted.
  EXPECT_TRUE(std::holds_alternative<GraySpace>(found[0]->space));
  EXPECT_TRUE(std::holds_alternative<CmykSpace>(found[1]->space));
  EXPECT_TRUE(std::holds_alternative<CmykSpace>(found[2]->space));
  EXPECT_EQ(found[1]->samples->size(), 6u * 4 * 4);
  EXPECT_EQ(r->second.images_read, 4u);
  EXPECT_EQ(r->second.converted_images, 1u);
}

TEST(Reader, SpotImagesKeepTheirSamplesInTheirInks) {
  // The largest value is 5 × 40 + 3 = 203, so nothing wraps, and no two pixels are equal, so a
  // swapped pair would show.
  const auto ramp = [](int x, int y, int) { return x * 40 + y; };
  const auto r = read_pdf(page("q 36 0 0 24 4 4 cm /I Do Q", "<< /XObject << /I 6 0 R >> >>",
                               {kSpot, raw_image(6, 4, "5 0 R", 1, ramp)}));
  ASSERT_TRUE(r) << r.error().text();
  std::vector<const ImageItem*> found;
  images_of(r->first.items, found);
  ASSERT_EQ(found.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<InkList>(found[0]->space));
  const auto& ids = std::get<InkList>(found[0]->space).inks;
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(std::get<Spot>(r->first.inks.inks()[ids[0]]).name, "Brand");
  std::vector<std::uint8_t> expected;
  // Rebuilt in the order raw_image wrote them: 0, 40, 80 up to 200, then 1, 41, 81 in the second
  // row. Equality shows that the samples stay tints and did not go through the spot's alternate
  // colour.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) expected.push_back(std::uint8_t(ramp(x, y, 0)));
  EXPECT_EQ(*found[0]->samples, expected);
}

// The coverage an image is drawn with: its own alpha, or the alpha mask of the group around it.
std::optional<Bytes> coverage_of(const std::vector<Item>& items) {
  for (const auto& it : items) {
    if (const auto* i = std::get_if<ImageItem>(&it)) return i->alpha;
    if (const auto* g = std::get_if<GroupItem>(&it)) {
      // The mask is tried before the group's contents, because the search inside would stop at the
      // clipped image and miss the mask's alpha. Only an alpha mask made of a single image
      // qualifies; otherwise the search goes on inside the group.
      if (g->mask && !g->mask->luminosity && g->mask->group.items.size() == 1)
        if (const auto* m = std::get_if<ImageItem>(&g->mask->group.items[0])) return m->alpha;
      if (auto inner = coverage_of(g->items)) return inner;
    }
  }
  return std::nullopt;
}

TEST(Reader, SoftMasksClipTheirImagesAndColourKeysBecomeAlpha) {
  const auto grey = [](int x, int, int) { return x * 30; };
  const auto half = [](int x, int y, int) { return (x + y) % 2 ? 255 : 40; };
  const auto opaque = [](int, int, int) { return 255; };
  struct Case {
    const char* name;
    std::vector<std::string> objects;
    std::size_t coverage;  ///< 0 for none
  };
  // Coverage is one byte a pixel at the size of whatever supplies it: 8 × 4 = 32 for a full-size
  // mask or a colour key, 4 × 2 = 8 for the smaller mask. An opaque mask hides nothing and must
  // leave no buffer at all, not one filled with 255.
  const Case cases[] = {
      {"a soft mask of the image's size", {raw_image(8, 4, "/DeviceGray", 1, grey, "/SMask 6 0 R "),
                                           raw_image(8, 4, "/DeviceGray", 1, half)}, 32},
      // Kept at its own size: the mask's image is placed over the same square.
      {"a soft mask of half the image's size", {raw_image(8, 4, "/DeviceGray", 1, grey, "/SMask 6 0 R "),
                                                raw_image(4, 2, "/DeviceGray", 1, half)}, 8},
      {"an opaque soft mask", {raw_image(8, 4, "/DeviceGray", 1, grey, "/SMask 6 0 R "),
                               raw_image(8, 4, "/DeviceGray", 1, opaque)}, 0},
      {"a colour key", {raw_image(8, 4, "/DeviceGray", 1, grey, "/Mask [0 40] ")}, 32},
      {"no mask", {raw_image(8, 4, "/DeviceGray", 1, grey)}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = read_pdf(page("q 80 0 0 40 10 10 cm /I Do Q", "<< /XObject << /I 5 0 R >> >>", c.objects));
    ASSERT_TRUE(r) << r.error().text();
    std::vector<const ImageItem*> found;
    images_of(r->first.items, found);
    ASSERT_EQ(found.size(), 1u);
    const auto coverage = coverage_of(r->first.items);
    ASSERT_EQ(coverage.has_value(), c.coverage != 0);
    if (coverage) {
      EXPECT_EQ((*coverage)->size(), c.coverage);
    }
    EXPECT_EQ(r->second.images_read, 1u);
  }
  // A colour key masks the pixels of its range: the first two columns (0 and 30).
  const auto keyed = read_pdf(page("q 80 0 0 40 10 10 cm /I Do Q", "<< /XObject << /I 5 0 R >> >>",
                                   {raw_image(8, 4, "/DeviceGray", 1, grey, "/Mask [0 40] ")}));
  ASSERT_TRUE(keyed);
  const auto alpha = *coverage_of(keyed->first.items);
  // The columns hold 0, 30, 60 and so on; 60 is the first value above the key's upper end of 40,
  // so column 2 is the first to stay opaque.
  EXPECT_EQ((*alpha)[0], 0);
  EXPECT_EQ((*alpha)[1], 0);
  EXPECT_EQ((*alpha)[2], 255);
}

TEST(Reader, JpegDataPassesThroughOnlyWhereTheImageNeedsNoChange) {
  const std::string grey = fixture("grey-16x8.jpg"), cmyk = fixture("cmyk-16x8.jpg");
  ASSERT_FALSE(grey.empty());
  ASSERT_FALSE(cmyk.empty());
  const auto half = [](int x, int, int) { return x % 2 ? 255 : 0; };
  const auto opaque = [](int, int, int) { return 255; };
  struct Case {
    const char* name;
    std::vector<std::string> objects;
    const std::string* kept;
  };
  // Grey passes with the default Decode and not with [1 0], while the CMYK file passes with the
  // inverted array and not without it. A soft mask leaves the data alone, opaque or not; a colour
  // key, explicit decode parameters or a colour space of another component count rule passing
  // through out.
  const Case cases[] = {
      {"grey", {stream_image(grey, 16, 8, "/ColorSpace /DeviceGray /Filter /DCTDecode")}, &grey},
      {"grey with Decode [0 1]", {stream_image(grey, 16, 8, "/ColorSpace /DeviceGray /Decode [0 1] /Filter /DCTDecode")},
       &grey},
      {"grey inverted", {stream_image(grey, 16, 8, "/ColorSpace /DeviceGray /Decode [1 0] /Filter /DCTDecode")}, nullptr},
      {"grey with parameters",
       {stream_image(grey, 16, 8, "/ColorSpace /DeviceGray /Filter /DCTDecode /DecodeParms << /ColorTransform 0 >>")},
       nullptr},
      // The interpreter clips by the soft mask: the image itself is unchanged.
      {"grey clipped by its soft mask",
       {stream_image(grey, 16, 8, "/ColorSpace /DeviceGray /Filter /DCTDecode /SMask 6 0 R"),
        raw_image(16, 8, "/DeviceGray", 1, half)},
       &grey},
      {"grey with a colour key",
       {stream_image(grey, 16, 8, "/ColorSpace /DeviceGray /Filter /DCTDecode /Mask [0 100]")}, nullptr},
      {"grey with an opaque soft mask",
       {stream_image(grey, 16, 8, "/ColorSpace /DeviceGray /Filter /DCTDecode /SMask 6 0 R"),
        raw_image(16, 8, "/DeviceGray", 1, opaque)},
       &grey},
      {"CMYK inverted",
       {stream_image(cmyk, 16, 8, "/ColorSpace /DeviceCMYK /Decode [1 0 1 0 1 0 1 0] /Filter /DCTDecode")}, &cmyk},
      {"CMYK without Decode", {stream_image(cmyk, 16, 8, "/ColorSpace /DeviceCMYK /Filter /DCTDecode")}, nullptr},
      {"grey in RGB", {stream_image(grey, 16, 8, "/ColorSpace /DeviceRGB /Filter /DCTDecode")}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = read_pdf(page("q 160 0 0 80 10 10 cm /I Do Q", "<< /XObject << /I 5 0 R >> >>", c.objects));
    ASSERT_TRUE(r) << r.error().text();
    std::vector<const ImageItem*> found;
    images_of(r->first.items, found);
    // A case that is not kept may yield no image item at all and is still accepted. If there is
    // one, it must come without JPEG data.
    if (!c.kept && found.empty()) continue;
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(found[0]->jpeg.has_value(), c.kept != nullptr);
    if (c.kept) {
      EXPECT_EQ(std::string((*found[0]->jpeg)->begin(), (*found[0]->jpeg)->end()), *c.kept);
    }
  }
}

// A one-bit stencil, 128 samples wide, of `rows` rows of alternating samples: 64 rectangles a row,
// none merged with the row above.
std::string checker_stencil(int rows) {
  std::string data;
  // Sixteen bytes make 128 bits, so rows need no padding. 0xAA is 10101010 and 0x55 is 01010101:
  // each row shifts the pattern by one sample, so painted samples meet only at their corners.
  for (int y = 0; y < rows; ++y) data.append(16, char(y % 2 ? 0x55 : 0xAA));
  return fmt::format("<< /Type /XObject /Subtype /Image /Width 128 /Height {} /ImageMask true /BitsPerComponent 1 "
                     "/Length {} >>\nstream\n{}\nendstream",
                     rows, data.size(), data);
}

TEST(Reader, StencilsTraceIntoAtMost4096RectanglesElseBecomeMaskedImages) {
  const std::string spot = "/CS0 cs 0.8 scn";
  // 64 rows give 64 × 64 = 4,096 rectangles, exactly the limit; 65 rows give 4,160 and go past it.
  for (const int rows : {64, 65}) {
    SCOPED_TRACE(rows);
    const auto r = read_pdf(page(spot + " q 128 0 0 " + std::to_string(rows) + " 10 10 cm /S Do Q",
                                 "<< /ColorSpace << /CS0 5 0 R >> /XObject << /S 6 0 R >> >>",
                                 {kSpot, checker_stencil(rows)}));
    ASSERT_TRUE(r) << r.error().text();
    ASSERT_EQ(r->first.items.size(), 1u);
    EXPECT_EQ(r->second.stencils_read, 1u);
    if (rows * 64 <= 4096) {
      const auto* fill = std::get_if<FillItem>(&r->first.items[0]);
      ASSERT_TRUE(fill);
      EXPECT_EQ(subpaths(fill->path), 4096u);
      // One rectangle a painted sample, a point square each.
      EXPECT_NEAR(std::abs(fill->path.area()), 4096, 1e-6);
      continue;
    }
    const auto* image = std::get_if<ImageItem>(&r->first.items[0]);
    ASSERT_TRUE(image);
    ASSERT_TRUE(std::holds_alternative<InkList>(image->space));
    EXPECT_EQ(std::get<InkList>(image->space).inks.size(), 1u);
    // The samples carry the tint, 0.8 × 255 = 204, while the alpha carries the stencil's shape at
    // one byte a sample: 128 × 65 = 8,320.
    EXPECT_EQ((*image->samples)[0], to_byte(0.8f));
    ASSERT_TRUE(image->alpha);
    EXPECT_EQ((*image->alpha)->size(), 128u * 65);
  }
}

TEST(Reader, TracedStencilsDrawnOnTheCanvasMatchMutoolDraw) {
  // 4 × 4 samples, painted where the bit is 0, 20 points a sample; the first row is the top one.
  const std::string stencil = "<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /ImageMask true "
                              "/BitsPerComponent 1 /Length 4 >>\nstream\n\x30\xC0\x30\x00\nendstream";
  expect_drawn_like_mutool(page("0 0 0 0.2 k 0 0 200 100 re f 0 0.7 0.2 0 k q 80 0 0 80 10 10 cm /A Do Q",
                                "<< /XObject << /A 5 0 R >> >>", {stencil}));
}

TEST(Reader, APageKeepsAtMostItsImageBytes) {
  // A 6 × 4 CMYK image (96 bytes) and a stencil of 128 × 65 samples drawn as an image of one ink
  // with its alpha (2 × 8,320 bytes).
  const auto ramp = [](int x, int y, int c) { return x + y + c; };
  // The stencil needs its 65 rows: with 64 it would be traced into a path instead of being held as
  // an image.
  const std::string pdf = page("q 36 0 0 24 4 4 cm /I Do Q /CS0 cs 1 scn q 128 0 0 65 40 10 cm /S Do Q",
                               "<< /ColorSpace << /CS0 5 0 R >> /XObject << /I 6 0 R /S 7 0 R >> >>",
                               {kSpot, raw_image(6, 4, "/DeviceCMYK", 4, ramp), checker_stencil(65)});
  ReadOptions options;
  // The exact total is 96 + 16,640 = 16,736 bytes. The limit is inclusive, so this read succeeds,
  // and the one allowed a byte less fails as a whole instead of leaving an image out.
  options.max_image_bytes = 96 + 2 * 8320;
  ASSERT_TRUE(read_pdf(pdf, options));
  options.max_image_bytes -= 1;
  const auto over = read_pdf(pdf, options);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind, ReadError::Kind::interpreter);
}

}  // namespace
}  // namespace vt::prepress::flatten::pdf
