// Images into textures: the reduction to the largest side (sizes, the sampled pixels, 64-bit index
// arithmetic on the tallest images) and the texture made from the reduced image.

#include <gtest/gtest.h>

#include <cstdint>

#include "app-ui/kit/widgets/textures.h"
#include "ui/textures.h"

namespace vt::app_ui::widgets {
namespace {

/// Each pixel holds its column and row (low bytes), so a sampled pixel names its source.
ui::Image numbered(std::uint32_t w, std::uint32_t h) {
  ui::Image im{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = &im.rgba[(std::size_t{y} * w + x) * 4];
      p[0] = std::uint8_t(x), p[1] = std::uint8_t(x >> 8), p[2] = std::uint8_t(y), p[3] = std::uint8_t(y >> 8);
    }
  return im;
}

std::array<std::uint32_t, 2> source_of(const ui::Image& im, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &im.rgba[(std::size_t{y} * im.width + x) * 4];
  return {p[0] | std::uint32_t(p[1]) << 8, p[2] | std::uint32_t(p[3]) << 8};
}

struct FitCase {
  std::uint32_t w, h, max, want_w, want_h;
};
constexpr FitCase k_fits[] = {
    {4000, 1000, 2048, 2048, 512}, {100, 1, 10, 10, 1},      {2048, 2048, 2048, 2048, 2048},
    {5, 7, 0, 1, 1},               {2049, 2048, 2048, 2048, 2047}, {3, 3000, 1000, 1, 1000},
    {4096, 4095, 4095, 4095, 4094},
};

TEST(FitTexture, ReducesToTheLargestSide) {
  for (const FitCase& c : k_fits) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " max " << c.max);
    const ui::Image in = numbered(c.w, c.h);
    const ui::Image out = fit_texture(in, c.max);
    ASSERT_EQ(out.width, c.want_w);
    ASSERT_EQ(out.height, c.want_h);
    ASSERT_EQ(out.rgba.size(), std::size_t{c.want_w} * c.want_h * 4);
    if (c.w <= c.max && c.h <= c.max) {
      EXPECT_EQ(out, in);
      continue;
    }
    // Nearest neighbour: row j from source row h × j / new height, column i likewise.
    for (std::uint32_t j : {0u, c.want_h / 2, c.want_h - 1})
      for (std::uint32_t i : {0u, c.want_w / 2, c.want_w - 1}) {
        const std::array<std::uint32_t, 2> want{
            std::min<std::uint32_t>(c.w - 1, std::uint32_t(std::uint64_t{c.w} * i / c.want_w)),
            std::min<std::uint32_t>(c.h - 1, std::uint32_t(std::uint64_t{c.h} * j / c.want_h))};
        EXPECT_EQ(source_of(out, i, j), want) << i << "," << j;
      }
  }
}

TEST(FitTexture, IndexesPastFourBillionWithoutWrapping) {
  // 70,000 rows: 70,000 × the output row passes 2^32 in 32 bits; a wrapped product would pick
  // rows near the top for the bottom of the output.
  const ui::Image tall = numbered(1, 70'000);
  const ui::Image out = fit_texture(tall, 65'535);
  ASSERT_EQ(out.height, 65'535u);
  EXPECT_EQ(source_of(out, 0, 65'534)[1], std::uint32_t(std::uint64_t{70'000} * 65'534 / 65'535) & 0xFFFF);
}

TEST(LoadTexture, MakesTheTextureFromTheReducedImage) {
  ui::FakeTextures store(64);
  const auto id = load_texture(store, "preview", numbered(256, 32), ui::Alpha::straight);
  ASSERT_TRUE(id) << id.error();
  EXPECT_EQ(store.image(*id)->width, 64u);
  EXPECT_EQ(store.image(*id)->height, 8u);
  const auto empty = load_texture(store, "preview", ui::Image{}, ui::Alpha::straight);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), "preview: a texture of 0 × 0 pixels is empty");
  EXPECT_EQ(store.count(), 1u);
}

}  // namespace
}  // namespace vt::app_ui::widgets
