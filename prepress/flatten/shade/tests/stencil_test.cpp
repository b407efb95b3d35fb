/*
 * Checks that stencil tracing turns 8-bit samples into rectangles and that resampling scales them
 * bilinearly. Tracing is tested first on small hand-worked grids, then on seeded random ones whose
 * rectangles are painted back and compared with the thresholded input. Resampling is held to exact
 * values on tiny inputs and then, within a tolerance, to pixman run on the same source. The
 * generators have fixed seeds, so a failure recurs with the same data.
 */
#include "prepress/flatten/shade/stencil.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <random>

namespace vt::prepress::flatten::shade {
namespace {

// Counts the rectangles covering each pixel instead of setting a flag, so a gap reads 0 and an
// overlap reads 2. The x1 and y1 edges are exclusive.
std::vector<std::uint8_t> paint(std::size_t w, std::size_t h, const std::vector<StencilRect>& rects) {
  std::vector<std::uint8_t> out(w * h, 0);
  for (const auto& r : rects)
    for (auto y = std::size_t(r.y0); y < std::size_t(r.y1); ++y)
      for (auto x = std::size_t(r.x0); x < std::size_t(r.x1); ++x) ++out[y * w + x];
  return out;
}

TEST(Stencil, RunsMergeIntoRectangles) {
  // An unmarked stencil gives an empty list, which is distinct from the empty optional returned on
  // refusal.
  EXPECT_EQ(trace_stencil(std::vector<std::uint8_t>(64, 0), 8, 8, 10), std::vector<StencilRect>{});
  std::vector<std::uint8_t> square(20 * 20, 0);
  for (std::size_t y = 3; y < 13; ++y)
    for (std::size_t x = 5; x < 15; ++x) square[y * 20 + x] = 200;
  EXPECT_EQ(trace_stencil(square, 20, 20, 10), (std::vector<StencilRect>{{5, 3, 15, 13}}));
  std::vector<std::uint8_t> checker(64);
  for (std::size_t y = 0; y < 8; ++y)
    for (std::size_t x = 0; x < 8; ++x) checker[y * 8 + x] = ((x / 2 + y / 2) % 2 == 0) ? 255 : 0;
  // The 2 × 2 squares form a 4 × 4 board with 8 of its 16 cells set, none sharing an edge. A limit
  // of 7 is therefore refused, while exactly 8 is accepted.
  EXPECT_FALSE(trace_stencil(checker, 8, 8, 7));
  const auto eight = trace_stencil(checker, 8, 8, 8);
  ASSERT_TRUE(eight);
  EXPECT_EQ(eight->size(), 8u);
  std::vector<std::uint8_t> stairs(6 * 6, 0);
  for (std::size_t y = 0; y < 6; ++y)
    for (std::size_t x = 0; x <= y; ++x) stairs[y * 6 + x] = 255;
  // Row y holds a run from 0 to y + 1, so no two rows have equal runs and each stays a rectangle
  // of its own.
  const auto steps = trace_stencil(stairs, 6, 6, 100);
  ASSERT_TRUE(steps);
  EXPECT_EQ(steps->size(), 6u);
  // The threshold lies between these two samples: 127 is clear and 128 is painted.
  EXPECT_EQ(trace_stencil(std::vector<std::uint8_t>{127, 128}, 2, 1, 4), (std::vector<StencilRect>{{1, 0, 2, 1}}));
  // Short samples leave it an image; a zero row length paints nothing whatever the row count.
  EXPECT_FALSE(trace_stencil(std::vector<std::uint8_t>(15, 255), 4, 4, 100));
  EXPECT_EQ(trace_stencil({}, 0, std::size_t(1) << 60, 100), std::vector<StencilRect>{});
}

TEST(Stencil, RectanglesCoverTheStencilExactlyInAFixedOrder) {
  std::mt19937 rng(11);
  for (int round = 0; round < 30; ++round) {
    const std::size_t w = 1 + rng() % 40, h = 1 + rng() % 40;
    std::vector<std::uint8_t> s(w * h);
    // Blocks of runs so that rectangles span rows, with noise between them.
    const unsigned block = 1 + rng() % 6;
    for (std::size_t y = 0; y < h; ++y)
      for (std::size_t x = 0; x < w; ++x)
        s[y * w + x] = std::uint8_t((((x / block) * 7 + (y / block) * 3 + std::size_t(round)) % 5 < 2) || rng() % 19 == 0 ? 128 + rng() % 128 : rng() % 128);
    const auto rects = trace_stencil(s, w, h, k_max_stencil_rects);
    ASSERT_TRUE(rects);
    const auto painted = paint(w, h, *rects);
    // Equality with 1, not merely non-zero, also proves that no two rectangles overlap.
    for (std::size_t i = 0; i < s.size(); ++i) ASSERT_EQ(painted[i], s[i] >= 128 ? 1 : 0) << round << " " << i;
    // Closed on one row: by column; over the list: by the row they close on.
    for (std::size_t i = 1; i < rects->size(); ++i) {
      const auto& a = (*rects)[i - 1];
      const auto& b = (*rects)[i];
      ASSERT_TRUE(a.y1 < b.y1 || (a.y1 == b.y1 && a.x0 < b.x0)) << round << " " << i;
    }
    const auto again = trace_stencil(s, w, h, k_max_stencil_rects);
    ASSERT_EQ(std::memcmp(rects->data(), again->data(), rects->size() * sizeof(StencilRect)), 0);
  }
}

TEST(Stencil, RectPathMapsTheCorners) {
  // The transform gives x' = 2x + 10 and y' = -y, so corner (1, 2) goes to (12, -2) and the
  // opposite corner (3, 5) to (16, -5).
  const auto p = rect_path({1, 2, 3, 5}, ::vt::geom::Affine{2, 0, 0, -1, 10, 0});
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p.elements()[0].p[0], (::vt::geom::Point{12, -2}));
  EXPECT_EQ(p.elements()[2].p[0], (::vt::geom::Point{16, -5}));
  EXPECT_EQ(p.elements()[4].kind, ::vt::geom::PathElKind::close_path);
}

TEST(Resample, KnownValuesAndShortSources) {
  // Target centres map to source positions -0.25, 0.25, 0.75 and 1.25. The outer two clamp to the
  // edge samples; the inner two give 63.75 and 191.25, rounded to 64 and 191.
  EXPECT_EQ(resample(std::vector<std::uint8_t>{0, 255}, 2, 1, 4, 1), (std::vector<std::uint8_t>{0, 64, 191, 255}));
  std::vector<std::uint8_t> src(7 * 5);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = std::uint8_t(i * 37);
  EXPECT_EQ(resample(src, 7, 5, 7, 5), src);
  EXPECT_TRUE(resample(src, 7, 5, 0, 3).empty());
  // Samples missing from a short source read as 0, so the second row comes out blank.
  EXPECT_EQ(resample(std::vector<std::uint8_t>{255, 255}, 2, 2, 2, 2), (std::vector<std::uint8_t>{255, 255, 0, 0}));
  EXPECT_EQ(resample({}, 0, 0, 2, 1), (std::vector<std::uint8_t>{0, 0}));
}

/// pixman's bilinear scaling with the edges padded.
std::vector<std::uint8_t> pixman_resample(std::vector<std::uint8_t> src, int sw, int sh, int tw, int th) {
  // pixman needs row strides that are a multiple of four bytes, so a width of 17 takes 20. The
  // padding is why rows are copied one by one on the way in and out.
  const int sstride = (sw + 3) / 4 * 4, tstride = (tw + 3) / 4 * 4;
  std::vector<std::uint8_t> s(std::size_t(sstride * sh)), t(std::size_t(tstride * th));
  for (int y = 0; y < sh; ++y) std::memcpy(&s[std::size_t(y * sstride)], &src[std::size_t(y * sw)], std::size_t(sw));
  // The image uses the caller's buffer without copying it, so the vectors must outlive both
  // images.
  pixman_image_t* si = pixman_image_create_bits(PIXMAN_a8, sw, sh, reinterpret_cast<std::uint32_t*>(s.data()), sstride);
  pixman_image_t* ti = pixman_image_create_bits(PIXMAN_a8, tw, th, reinterpret_cast<std::uint32_t*>(t.data()), tstride);
  pixman_transform_t m;
  // The transform runs from target to source, hence source over target: 16 to 40 gives 0.4.
  pixman_transform_init_scale(&m, pixman_double_to_fixed(double(sw) / tw), pixman_double_to_fixed(double(sh) / th));
  pixman_image_set_transform(si, &m);
  pixman_image_set_filter(si, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  // Without padding, samples beyond the border would count as transparent and darken the edge
  // pixels.
  pixman_image_set_repeat(si, PIXMAN_REPEAT_PAD);
  pixman_image_composite32(PIXMAN_OP_SRC, si, nullptr, ti, 0, 0, 0, 0, 0, 0, tw, th);
  pixman_image_unref(si);
  pixman_image_unref(ti);
  std::vector<std::uint8_t> out(std::size_t(tw * th));
  for (int y = 0; y < th; ++y) std::memcpy(&out[std::size_t(y * tw)], &t[std::size_t(y * tstride)], std::size_t(tw));
  return out;
}

TEST(Resample, MatchesPixmanBilinear) {
  // pixman weighs its four samples with 7 bits: within 2 levels on a soft mask, 3 on white noise,
  // where neighbours differ by up to 255.
  std::mt19937 rng(5);
  // The sizes cover enlarging, shrinking and one axis of each, with some widths that are not
  // multiples of four.
  for (const bool noise : {false, true})
    for (const auto& [sw, sh, tw, th] : std::vector<std::array<int, 4>>{
             {16, 16, 40, 24}, {30, 20, 12, 9}, {8, 8, 64, 64}, {17, 13, 19, 11}, {64, 4, 16, 16}}) {
      std::vector<std::uint8_t> src(std::size_t(sw * sh));
      for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
          src[std::size_t(y * sw + x)] =
              noise ? std::uint8_t(rng())
                    : std::uint8_t(127.5 + 127.5 * std::sin(x * 0.7 + std::cos(y * 0.5)) * std::cos(y * 0.3));
      const auto ours = resample(src, std::size_t(sw), std::size_t(sh), std::size_t(tw), std::size_t(th));
      const auto ref = pixman_resample(src, sw, sh, tw, th);
      ASSERT_EQ(ours.size(), ref.size());
      double sum = 0;
      for (std::size_t i = 0; i < ours.size(); ++i) {
        const int d = std::abs(int(ours[i]) - int(ref[i]));
        EXPECT_LE(d, noise ? 3 : 2) << sw << "x" << sh << " " << i;
        sum += d;
      }
      // The mean bound catches a steady bias, such as every pixel being off by 2, which the
      // per-pixel limit would let pass.
      EXPECT_LE(sum / double(ours.size()), 1.0) << sw << "x" << sh;
    }
}

}  // namespace
}  // namespace vt::prepress::flatten::shade
