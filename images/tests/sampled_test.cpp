/*
 * Checks decoding an image straight to a small grid of samples without holding the whole of it.
 * The grid arithmetic is tested first, and later tests use sample_grid to work out the size they
 * expect. PNG output must equal the pixels picked from a full decode, while JPEG output is
 * compared with block averages, because it may be decoded at a reduced scale. The last test gives
 * both formats a memory limit that the full image exceeds and measures the heap peak where a
 * counter is available.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/tests/alloc_counts.h"
#include "images/images.h"
#include "images/tests/fixture.h"

namespace vt::images {
namespace {

using test::Buffer;

TEST(SampleGrid, LongerSideAtMostTheLimitAndCellsNeverUnderAPixel) {
  struct Row {
    PixelSize full;
    std::uint32_t max_side;
    double step;
    std::uint32_t cols, rows;
  };
  // The step is the longer side over the limit, but not below 1, and a limit of 0 means no limit.
  // For 401 × 10 the step is 1.0025, and 10 rows over it is 9.98, which still gives 10. For 10 ×
  // 10000 the step is 25, and the 0.4 of a column becomes one, so a thin image never loses a side.
  const Row rows[] = {
      {{1000, 500}, 400, 2.5, 400, 200},   {{300, 200}, 400, 1, 300, 200}, {{400, 10}, 400, 1, 400, 10},
      {{401, 10}, 400, 401 / 400.0, 400, 10}, {{10, 10000}, 400, 25, 1, 400}, {{5000, 3}, 0, 1, 5000, 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.full.width) + "x" + std::to_string(r.full.height));
    const SampleGrid g = sample_grid(r.full, r.max_side);
    EXPECT_DOUBLE_EQ(g.step, r.step);
    EXPECT_EQ(g.cols, r.cols);
    EXPECT_EQ(g.rows, r.rows);
  }
}

/// The whole decode sampled on the grid, pixel (x, y) of the full image per cell.
Buffer sampled_from_whole(const RgbaImage& whole, const SampleGrid& g) {
  Buffer out;
  for (std::uint32_t r = 0; r < g.rows; ++r)
    for (std::uint32_t c = 0; c < g.cols; ++c) {
      // The product is cut to a whole pixel, so a step of 2.5 reads columns 0, 2, 5, 7 and so on.
      // The minimum keeps a product that reaches the width on the last column.
      const auto x = std::min(static_cast<std::uint32_t>(g.step * c), whole.width - 1);
      const auto y = std::min(static_cast<std::uint32_t>(g.step * r), whole.height - 1);
      const std::uint8_t* p = &whole.pixels[(std::size_t{y} * whole.width + x) * 4];
      out.insert(out.end(), p, p + 4);
    }
  return out;
}

// Every channel varies from pixel to pixel, so that a row or column off by one shows.
void busy_row(std::uint32_t w, std::uint32_t y, std::uint8_t* row) {
  for (std::uint32_t x = 0; x < w; ++x, row += 4) {
    row[0] = static_cast<std::uint8_t>(x * 7 + y);
    row[1] = static_cast<std::uint8_t>(y * 13 + x / 3);
    row[2] = static_cast<std::uint8_t>((x ^ y) * 5);
    // Alpha passes through zero, for instance at (0, 0), so the exact comparison also needs both
    // decodes to treat the colours of fully transparent pixels alike.
    row[3] = static_cast<std::uint8_t>(x + 3 * y);
  }
}

TEST(DecodeSampled, PngRowByRowKeepsExactlyTheSampledPixels) {
  const std::string busy = test::pattern_rgba(1003, 601, 3);
  struct Case {
    const char* name;
    Buffer data;
    std::uint32_t max_side;
  };
  // The width is captured because the row callback is handed just the row number and the buffer to
  // fill.
  const auto own = [](int w, int h, bool interlaced) {
    return test::write_rgba_png_rows([w](std::uint32_t y, std::uint8_t* row) { busy_row(w, y, row); }, w, h, interlaced);
  };
  const Case cases[] = {
      {"step 2.5", own(1000, 700, false), 400},
      {"step just over 1", own(401, 57, false), 400},
      {"a grid as large as the image", own(120, 80, false), 400},
      {"interlaced: decoded whole, then sampled", own(1000, 700, true), 400},
      {"16-bit", test::magick(busy + " -depth 16", "sampled16.png"), 400},
      {"grey", test::magick(busy + " -colorspace Gray", "sampledgrey.png"), 300},
      {"palette", test::magick(busy + " -colors 30", "PNG8:sampledpal.png"), 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto whole = decode_rgba(c.data);
    ASSERT_TRUE(whole);
    // The expected grid is built from the size of the full decode, not from what the sampled
    // decode reports, so a wrong size there cannot hide itself.
    const SampleGrid g = sample_grid({whole->width, whole->height}, c.max_side);
    const auto got = decode_rgba_sampled(c.data, c.max_side);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->full, (PixelSize{whole->width, whole->height}));
    EXPECT_DOUBLE_EQ(got->step, g.step);
    ASSERT_EQ(got->image.width, g.cols);
    ASSERT_EQ(got->image.height, g.rows);
    // PNG is lossless and both results come from the same data, so no tolerance is needed; a
    // single differing byte fails.
    EXPECT_TRUE(got->image.pixels == sampled_from_whole(*whole, g));
  }
}

// Smooth enough that libjpeg's scaled decode is close to the average of each block.
void smooth_row(std::uint32_t w, std::uint32_t y, std::uint8_t* row) {
  for (std::uint32_t x = 0; x < w; ++x, row += 3) {
    // The waves stay between 0.5 and 254.5, so the cast does not wrap. The third channel stays
    // under 255 as long as y does not exceed the width, which holds for the landscape sizes used
    // below.
    row[0] = static_cast<std::uint8_t>(127.5 + 127 * std::sin(x / 90.0));
    row[1] = static_cast<std::uint8_t>(127.5 + 127 * std::cos(y / 70.0));
    row[2] = static_cast<std::uint8_t>((x + y) * 255 / (2 * w));
  }
}

TEST(DecodeSampled, JpegAtReducedScaleIsTheBlockAverageOfTheWholeDecode) {
  struct Case {
    std::uint32_t w, h;
    unsigned denom;  // the scale the step allows: 8, 4 or 2 where the step reaches it, else 1
  };
  // With a limit of 400 the steps are 8.25, 4.5, 2.5 and 1.75, and each denominator is the largest
  // of 8, 4, 2 and 1 that does not exceed its step.
  const Case cases[] = {{3300, 2000, 8}, {1800, 1000, 4}, {1000, 500, 2}, {700, 300, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    const Buffer data = test::write_rgb_jpeg_rows(
        [&](std::uint32_t y, std::uint8_t* row) { smooth_row(c.w, y, row); }, int(c.w), int(c.h), 95);
    const auto whole = decode_rgba(data);
    ASSERT_TRUE(whole);
    const SampleGrid g = sample_grid({c.w, c.h}, 400);
    const auto got = decode_rgba_sampled(data, 400);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->image.width, g.cols);
    ASSERT_EQ(got->image.height, g.rows);
    int worst = 0;
    int worst_point = 0;  // against the single sampled pixel, to show that the scale was used
    for (std::uint32_t r = 0; r < g.rows; ++r)
      for (std::uint32_t col = 0; col < g.cols; ++col) {
        // Dividing and multiplying back finds the first column of the block that holds the sampled
        // pixel. At step 8.25, column 5 falls on pixel 41, whose block of eight starts at 40.
        const auto x = std::min(static_cast<std::uint32_t>(g.step * col), c.w - 1) / c.denom * c.denom;
        const auto y = std::min(static_cast<std::uint32_t>(g.step * r), c.h - 1) / c.denom * c.denom;
        for (int ch = 0; ch < 4; ++ch) {
          double sum = 0;
          int n = 0;
          // The block is clipped at the image edge, and n counts the pixels really added, so a
          // partial block would still be averaged correctly.
          for (std::uint32_t by = y; by < std::min(y + c.denom, c.h); ++by)
            for (std::uint32_t bx = x; bx < std::min(x + c.denom, c.w); ++bx, ++n)
              sum += whole->pixels[(std::size_t{by} * c.w + bx) * 4 + ch];
          const int v = got->image.pixels[(std::size_t{r} * g.cols + col) * 4 + ch];
          worst = std::max(worst, std::abs(v - static_cast<int>(std::lround(sum / n))));
          worst_point = std::max(worst_point, std::abs(v - whole->pixels[(std::size_t{y} * c.w + x) * 4 + ch]));
        }
      }
    EXPECT_LE(worst, 4);
    // At full scale the block is one pixel and both decodes must agree exactly. At a reduced scale
    // some difference from the single pixel has to appear, or the block average above would prove
    // nothing about the scale.
    if (c.denom == 1) {
      EXPECT_EQ(worst_point, 0);
    } else {
      EXPECT_GT(worst_point, 0);
    }
  }
}

TEST(DecodeSampled, ALargeImageNeverExistsWhole) {
  constexpr int side = 10000;
  // Rows of flat colour compress to almost nothing, so the fixtures are small to hold.
  const Buffer jpeg = test::write_rgb_jpeg_rows(
      [](std::uint32_t y, std::uint8_t* row) { std::memset(row, static_cast<int>(y / 40 % 256), side * 3); }, side, side, 80);
  const Buffer png = test::write_rgba_png_rows(
      [](std::uint32_t y, std::uint8_t* row) { std::memset(row, static_cast<int>(y / 40 % 256) | 1, side * 4); }, side, side);
  // 16 MiB against 400 MB for the whole image: a reader that held it could not pass either check.
  constexpr std::uint64_t bound = 16ull << 20;
  for (const auto& [name, data] : {std::pair{"jpeg", &jpeg}, std::pair{"png", &png}}) {
    SCOPED_TRACE(name);
    // The same limit must refuse the full decode, which shows that the success below does not come
    // from a limit too generous to matter.
    EXPECT_FALSE(decode_rgba(*data, codec::Limits{bound}));
    std::optional<SampledRgba> got;
    std::size_t peak = 0;
    {
      // The counter covers just the sampled decode. The result is declared outside the block so
      // that it can be checked after the counter is gone.
      const test_tools::HeapPeak heap;
      got = decode_rgba_sampled(*data, 400, codec::Limits{bound});
      peak = heap.peak();
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(got->full, (PixelSize{side, side}));
    EXPECT_EQ(got->image.width, 400u);
    EXPECT_EQ(got->image.height, 400u);
    // Row 1000 of the image is the first of its band of 40 rows: value 25 (with alpha 1 | 25 in the PNG).
    EXPECT_NEAR(got->image.pixels[(40 * 400 + 7) * 4], 25, 2);
    if (test_tools::HeapPeak::available()) {
      EXPECT_LT(peak, bound) << peak;
    }
  }
  // Skipping leaves the test here, so it stands after the loop, and the size and pixel checks
  // above run in every build.
  if (!test_tools::HeapPeak::available()) GTEST_SKIP() << "heap bytes are counted only under AddressSanitizer";
  // The counter sees what C libraries allocate, not only operator new.
  const test_tools::HeapPeak heap;
  // The pointer itself is volatile, so the compiler cannot prove the allocation unused and remove
  // it together with its free.
  auto* volatile block = static_cast<std::uint8_t*>(std::malloc(bound));
  ASSERT_NE(block, nullptr);
  block[bound - 1] = 1;
  std::free(block);
  // The block is already freed, so this also needs the counter to report the highest level reached
  // and not the current one.
  EXPECT_GE(heap.peak(), bound);
}

}  // namespace
}  // namespace vt::images
