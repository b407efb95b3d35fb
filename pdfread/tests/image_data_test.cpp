// The header readers of passed-through JPEG and PNG files.

#include <gtest/gtest.h>

#include "images/tests/fixture.h"
#include "pdfread/image_data.h"

namespace vt::pdf::image_data {
namespace {

namespace fx = ::vt::images::test;
using Buffer = std::vector<std::uint8_t>;

TEST(ImageData, JpegFrameAndAdobeSegment) {
  Buffer cmyk(8 * 4 * 4, 40);
  const auto adobe = jpeg_info(fx::write_cmyk_jpeg(cmyk, 8, 4, false, true));
  ASSERT_TRUE(adobe);
  EXPECT_EQ(adobe->width, 8U);
  EXPECT_EQ(adobe->height, 4U);
  EXPECT_EQ(adobe->components, 4);
  EXPECT_TRUE(adobe->adobe);
  const auto plain = jpeg_info(fx::write_cmyk_jpeg(cmyk, 8, 4, false, false));
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->adobe);
  const auto rgb = jpeg_info(fx::write_rgb_jpeg(Buffer(8 * 4 * 3, 9), 8, 4, 90));
  ASSERT_TRUE(rgb);
  EXPECT_EQ(rgb->components, 3);
}

TEST(ImageData, JpegRefusals) {
  Buffer good = fx::write_rgb_jpeg(Buffer(8 * 4 * 3, 9), 8, 4, 90);
  EXPECT_FALSE(jpeg_info(Buffer(good.begin(), good.begin() + 20)));  // cut before the frame
  EXPECT_FALSE(jpeg_info(Buffer{0xFF, 0xD8, 0xFF, 0xDA, 0, 2}));      // a scan before any frame
  EXPECT_FALSE(jpeg_info(Buffer{0xFF, 0xD8, 0xFF, 0xC0, 0xFF, 0xFF}));  // a length past the end
  // A frame of 12 bits: DCTDecode in PDF carries 8.
  Buffer twelve{0xFF, 0xD8, 0xFF, 0xC1, 0, 11, 12, 0, 4, 0, 8, 1, 1, 0x11, 0};
  EXPECT_FALSE(jpeg_info(twelve));
  twelve[6] = 8;
  EXPECT_TRUE(jpeg_info(twelve));
}

TEST(ImageData, PngChunks) {
  const auto& dir = fx::scratch();
  (void)dir;
  const Buffer plain = fx::magick(fx::pattern_rgba(6, 5, 1, true), "PNG24:plain.png");
  auto info = png_info(plain);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->width, 6U);
  EXPECT_EQ(info->height, 5U);
  EXPECT_EQ(info->colour_type, 2);
  EXPECT_FALSE(info->interlaced);
  EXPECT_FALSE(info->has_alpha());
  EXPECT_FALSE(info->data.empty());
  const Buffer interlaced = fx::magick(fx::pattern_rgba(6, 5, 1, true) + " -interlace PNG", "PNG24:i.png");
  ASSERT_TRUE(png_info(interlaced));
  EXPECT_TRUE(png_info(interlaced)->interlaced);
  const Buffer palette = fx::magick(fx::pattern_rgba(6, 5, 1, true) + " -colors 4", "PNG8:pal.png");
  ASSERT_TRUE(png_info(palette));
  EXPECT_EQ(png_info(palette)->colour_type, 3);
  EXPECT_EQ(png_info(palette)->palette.size() % 3, 0U);
  // Cut anywhere inside, the file is refused (IEND is never reached).
  for (std::size_t n : {std::size_t{8}, std::size_t{20}, plain.size() - 13, plain.size() - 1})
    EXPECT_FALSE(png_info(Buffer(plain.begin(), plain.begin() + std::ptrdiff_t(n)))) << n;
  // A depth the colour type does not allow.
  Buffer bad = plain;
  bad[8 + 8 + 8] = 4;  // IHDR bit depth 4 for RGB
  EXPECT_FALSE(png_info(bad));
}

}  // namespace
}  // namespace vt::pdf::image_data
