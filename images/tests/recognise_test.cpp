/*
 * Checks how image bytes are recognised and measured: the MIME type found from content alone, the
 * pixel and natural sizes, and the CMYK test for TIFF. Inputs are either literal bytes turned into
 * a Buffer or small files that ImageMagick writes through the fixture. Each goes straight to the
 * function under test, and the tests share no state. Size checks also hold the readers to the
 * header, by cutting it short or by counting the bytes read.
 */
#include <gtest/gtest.h>

#include <string>

#include "images/images.h"
#include "images/tests/fixture.h"

namespace vt::images {
namespace {

using test::Buffer;
using test::magick;

// The length of a literal is taken up to its first NUL, so a header that must hold zero bytes is
// given as a Buffer list instead, as the DOS EPS case is.
Buffer text(std::string_view s) { return Buffer(s.begin(), s.end()); }

TEST(Mime, ByContentInTheOrderOfTheTests) {
  // These two lengths put the svg tag on either side of 4096 bytes. The short comment is 4007
  // bytes, and with the mark, spaces, declaration and newline before it the tag starts at 4034.
  // The long one is 4107 bytes, and after the 21-byte declaration the tag starts at 4128.
  const std::string comment = "<!--" + std::string(4000, 'x') + "-->";
  const std::string long_comment = "<!--" + std::string(4100, 'x') + "-->";
  const Buffer png = magick(test::pattern_rgba(3, 2), "mime.png");
  struct Case {
    const char* name;
    Buffer data;
    std::string_view want;
  };
  // In the EPSF case the first line takes 15 bytes, the percent sign one and the spaces 60, so the
  // word starts at offset 76, beyond the first 64.
  const Case cases[] = {
      {"pdf", text("%PDF-1.7\n"), "application/pdf"},
      {"pdf after a newline", text("\n%PDF-1.7\n"), "application/octet-stream"},
      {"dos eps", Buffer{0xC5, 0xD0, 0xD3, 0xC6, 30, 0, 0, 0, 0, 0, 0, 0, 'I', 'I', 42, 0}, "application/postscript"},
      {"eps header", text("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 1 1\n"), "application/postscript"},
      {"postscript, EPSF past 64 bytes", text("%!PS-Adobe-3.0\n%" + std::string(60, ' ') + "EPSF\n"),
       "application/octet-stream"},
      {"photoshop", text("8BPS\0\1"), "image/vnd.adobe.photoshop"},
      {"svg with mark, declaration and comment",
       text("\xEF\xBB\xBF  <?xml version=\"1.0\"?>\n" + comment + "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"),
       "image/svg+xml"},
      {"svg starting past 4096 bytes", text("<?xml version=\"1.0\"?>" + long_comment + "<svg/>"),
       "application/octet-stream"},
      {"html holding svg", text("<html><body><svg width=\"1\"/></body></html>"), "image/svg+xml"},
      {"svg after text", text("hello <svg/>"), "application/octet-stream"},
      {"png", png, "image/png"},
      {"jpeg", magick(test::pattern_rgba(3, 2) + " -quality 90", "mime.jpg"), "image/jpeg"},
      {"gif", magick(test::pattern_rgba(3, 2), "mime.gif"), "image/gif"},
      {"webp", magick(test::pattern_rgba(3, 2), "mime.webp"), "image/webp"},
      {"tiff", magick(test::pattern_rgba(3, 2), "mime.tif"), "image/tiff"},
      {"bigtiff", magick(test::pattern_rgba(3, 2), "TIFF64:mime64.tif"), "image/tiff"},
      {"bmp", magick(test::pattern_rgba(3, 2), "mime.bmp"), "image/bmp"},
      {"portable pixmap", magick(test::pattern_rgba(3, 2), "mime.ppm"), "application/octet-stream"},
      {"empty", {}, "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(mime(c.data), c.want) << c.name;
  // Four bytes of signature are enough and three are not, so a short buffer must be answered with
  // false.
  EXPECT_TRUE(is_pdf(text("%PDF")));
  EXPECT_FALSE(is_pdf(text("%PD")));
  EXPECT_TRUE(is_psd(text("8BPS")));
}

TEST(PixelSize, HeadersOfEachFormatAgreeWithImageMagick) {
  for (const char* ext : {"png", "jpg", "gif", "webp", "tif", "bmp"}) {
    SCOPED_TRACE(ext);
    const Buffer data = magick(test::pattern_rgba(37, 11), std::string("size.") + ext);
    const auto s = pixel_size(data);
    ASSERT_TRUE(s);
    EXPECT_EQ(*s, (PixelSize{37, 11}));
    const auto n = natural_size(data);
    ASSERT_TRUE(n);
    EXPECT_EQ(*n, (NaturalSize{37.0, 11.0}));
  }
  const Buffer png = magick("-size 300x200 xc:red", "natural.png");
  EXPECT_EQ(natural_size(png), (NaturalSize{300.0, 200.0}));
  EXPECT_FALSE(pixel_size(text("%PDF-1.4\n")));
  // An SVG length in pixels becomes points at 72 to 96, so 96 × 48 gives 72 × 36, while the raster
  // files above count one unit a pixel.
  EXPECT_EQ(natural_size(text("<svg width=\"96\" height=\"48\"/>")), (NaturalSize{72.0, 36.0}));
}

TEST(PixelSize, PhotoshopHeaderNeedsTwentySixBytes) {
  Buffer header(26, 0);
  std::copy_n("8BPS", 4, header.begin());
  header[14] = 0x00, header[15] = 0x01, header[16] = 0x02, header[17] = 0x03;  // height
  header[18] = 0x00, header[19] = 0x00, header[20] = 0x01, header[21] = 0x00;  // width
  // Both numbers are big-endian, and the file stores height before width while PixelSize takes
  // width first.
  EXPECT_EQ(pixel_size(header), (PixelSize{256, 0x010203}));
  // Both sides lie within the first 22 bytes, yet a header of 25 bytes still gives no size.
  header.pop_back();
  EXPECT_FALSE(pixel_size(header));
}

TEST(PixelSize, ReadsOnlyHeaders) {
  // An uncompressed 12 MB TIFF: its size costs the header, the directory and its strip tables.
  const Buffer data = magick("-size 2000x2000 gradient:red-blue -compress none", "big.tif");
  // 2000 × 2000 pixels of three bytes make 12,000,000, so this shows the file really is
  // uncompressed and the read count below means something.
  ASSERT_GT(data.size(), 11'000'000u);
  const auto t = tiff_decoder(data);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->dimensions(), (PixelSize{2000, 2000}));
  EXPECT_LT(t->bytes_read(), 64u * 1024) << "of " << data.size();
  EXPECT_EQ(pixel_size(data), (PixelSize{2000, 2000}));
}

TEST(Tiff, CmykIsRecognisedAndSizedAtEveryDepth) {
  for (const char* depth : {"8", "16"}) {
    for (const bool alpha : {false, true}) {
      SCOPED_TRACE(std::string(depth) + (alpha ? " with alpha" : ""));
      // Depth and alpha are part of the file name, so the four variants do not overwrite each
      // other: cmyk8, cmyk8a, cmyk16 and cmyk16a.
      const Buffer data = magick(test::pattern_rgba(5, 4) + " -colorspace CMYK " + (alpha ? "" : "-alpha off ") +
                                     "-depth " + depth,
                                 std::string("cmyk") + depth + (alpha ? "a" : "") + ".tif");
      EXPECT_TRUE(is_cmyk_tiff(data));
      EXPECT_EQ(pixel_size(data), (PixelSize{5, 4}));
    }
  }
  EXPECT_FALSE(is_cmyk_tiff(magick(test::pattern_rgba(5, 4), "rgb.tif")));
  // A file that is no TIFF at all must answer false as well.
  EXPECT_FALSE(is_cmyk_tiff(magick(test::pattern_rgba(5, 4), "rgb-not-tiff.png")));
}

}  // namespace
}  // namespace vt::images
