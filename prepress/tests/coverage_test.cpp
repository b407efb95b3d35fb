/*
 * Measures ink coverage on small hand-made plates and checks the RGB preview composed from them. A
 * plate holds one byte per pixel, with 255 for 100 %, and a Fixture hands its plates to the
 * functions as a Planes view. Readouts, statistics and the over-limit mask come from the plate
 * sums; the mask is then split into regions or painted onto RGB. An empty ink selection means that
 * all plates take part. One test runs /usr/bin/python3 with numpy and scipy as its reference and
 * fails without them.
 */
#include "prepress/coverage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "prepress/composite.h"

namespace vt::prepress {
namespace {

// Plates start at zero and are stored row by row: in a plate 8 wide, index 10 is x 2, y 1. Tests
// change planes directly and call view() again for each measurement.
struct Fixture {
  std::vector<std::vector<std::uint8_t>> planes;
  std::uint32_t width = 0, height = 0;
  Fixture(std::uint32_t w, std::uint32_t h, std::size_t inks) : planes(inks, std::vector<std::uint8_t>(std::size_t(w) * h)), width(w), height(h) {}
  [[nodiscard]] Planes view() const { return {planes, width, height}; }
};

TEST(Coverage, PixelReadoutWithChosenInks) {
  Fixture f(2, 1, 4);
  f.planes[0][0] = 255;
  f.planes[3][0] = 128;
  const std::vector<bool> all;
  // Columns count from 0, so x 2 lies outside a plate of width 2 and has no reading.
  EXPECT_FALSE(coverage_at(f.view(), 2, 0, {}));
  const auto c = coverage_at(f.view(), 0, 0, {});
  ASSERT_TRUE(c);
  EXPECT_FLOAT_EQ(c->inks[0], 100);
  EXPECT_FLOAT_EQ(c->inks[1], 0);
  EXPECT_NEAR(c->inks[3], 50.19608, 1e-4);
  EXPECT_NEAR(c->total, 150.19608, 1e-4);
  // Leaving an ink out changes the total but not that ink's own reading: the total drops from
  // 150.2 to 100 while black still reads 128 × 100 / 255 = 50.2.
  const bool no_black[] = {true, true, true, false};
  const auto without = coverage_at(f.view(), 0, 0, no_black);
  EXPECT_FLOAT_EQ(without->total, 100);
  EXPECT_NEAR(without->inks[3], 50.19608, 1e-4);
  // A plate shorter than the pixel counts 0 there.
  f.planes[0].resize(1);
  f.planes[0][0] = 0;
  f.planes[1][1] = 51;
  // Plate 0 now ends before pixel 1, so the 20 comes from plate 1 alone: 51 × 100 / 255.
  EXPECT_FLOAT_EQ(coverage_at(f.view(), 1, 0, {})->total, 20);
}

TEST(Coverage, TheLimitIsStrictAndNormalised) {
  Fixture f(3, 1, 4);
  for (std::size_t i = 0; i < 4; ++i) f.planes[i][0] = 255;  // 400 %
  for (std::size_t i = 0; i < 3; ++i) f.planes[i][1] = 255;  // 300 %
  // The second pixel has exactly 300 % and is not marked, since a pixel must exceed the limit.
  // Lowering the limit to 299.9 brings it in.
  const Above a = above(f.view(), {}, 300);
  EXPECT_EQ(a.over, (std::vector<std::uint8_t>{1, 0, 0}));
  EXPECT_EQ(a.pixels, 1u);
  EXPECT_EQ(above(f.view(), {}, 299.9f).pixels, 2u);
  EXPECT_EQ(above(f.view(), {}, -5).pixels, 2u);  // any ink at all
  EXPECT_EQ(above(f.view(), {}, std::numeric_limits<float>::infinity()).pixels, 0u);
  // A limit that is not a number marks nothing, as an infinite one does, so a bad value cannot
  // flag the whole page.
  EXPECT_EQ(above(f.view(), {}, std::numeric_limits<float>::quiet_NaN()).pixels, 0u);
}

TEST(Coverage, StatsOfBlankAndOfRepeatedMaxima) {
  Fixture blank(4, 4, 5);
  const Stats s = stats(blank.view(), {});
  for (const InkStats& i : s.inks) EXPECT_EQ(i, InkStats{});
  EXPECT_EQ(s.max_total, 0);
  // A blank page still has a position for its maximum, the first pixel. A page without pixels has
  // none, as the last check of this test shows.
  EXPECT_EQ(s.max_total_at, (std::array<std::uint32_t, 2>{0, 0}));
  EXPECT_EQ(s.mean_total, 0);
  Fixture f(8, 4, 4);
  // Indices 10 and 20 both total 200. The first in scan order is reported: 10 = 1 × 8 + 2, hence x
  // 2, y 1.
  f.planes[1][10] = 200;
  f.planes[2][20] = 200;
  f.planes[0][3] = 51;
  const Stats t = stats(f.view(), {});
  EXPECT_EQ(t.max_total_at, (std::array<std::uint32_t, 2>{2, 1}));
  EXPECT_NEAR(t.inks[0].max, 20, 1e-4);
  // Area is the share of pixels that carry the ink at all, whatever its strength: one of 32 is
  // 3.125 %. The mean spreads the ink over the whole page, so 200 in one pixel gives 78.43 / 32 =
  // 2.45 %.
  EXPECT_NEAR(t.inks[0].area, 100.0 / 32, 1e-4);
  EXPECT_NEAR(t.inks[1].mean, 200 * 100.0 / 255 / 32, 1e-4);
  EXPECT_NEAR(t.mean_total, 451 * 100.0 / 255 / 32, 1e-4);
  Fixture none(0, 0, 4);
  EXPECT_FALSE(stats(none.view(), {}).max_total_at);
}

TEST(Coverage, StatsSumPlatesPastTheirBlocks) {
  // 90,000 pixels: the sums run over a block of 65,536 and a part of the next.
  for (const std::uint32_t side : {256u, 300u}) {
    // A side of 256 fills one block exactly and 300 leaves 24,464 pixels for the next, so both a
    // full block and a remainder are summed.
    Fixture f(side, side, 4);
    std::fill(f.planes[0].begin(), f.planes[0].end(), std::uint8_t{255});
    // The second ink sits in the very last pixel, so a loop that stops early would miss its
    // maximum, its area and the position of the highest total.
    f.planes[1].back() = 255;
    const Stats s = stats(f.view(), {});
    EXPECT_FLOAT_EQ(s.inks[0].mean, 100) << side;
    EXPECT_FLOAT_EQ(s.inks[0].area, 100) << side;
    EXPECT_FLOAT_EQ(s.inks[1].max, 100) << side;
    EXPECT_NEAR(s.inks[1].area, 100.0 / (double(side) * side), 1e-6) << side;
    EXPECT_EQ(s.max_total_at, (std::array<std::uint32_t, 2>{side - 1, side - 1})) << side;
  }
}

TEST(Coverage, RegionsAreFourConnectedLargestFirstAndCapped) {
  Above a;
  a.width = 4, a.height = 3;
  a.over = {1, 0, 0, 0,
            0, 1, 0, 1,
            0, 0, 0, 1};
  const auto r = a.regions();
  ASSERT_EQ(r.size(), 3u);
  // The values are x, y, width, height and pixel count: the column at x 3 covers rows 1 and 2.
  EXPECT_EQ(r[0], (CoverageRegion{3, 1, 1, 2, 2}));
  EXPECT_EQ(r[1], (CoverageRegion{0, 0, 1, 1, 1}));  // corners do not join; equal sizes keep scan order
  EXPECT_EQ(r[2], (CoverageRegion{1, 1, 1, 1, 1}));
  // The mask now has 11 bytes for 4 × 3 pixels. A mask too short for its size gives no regions,
  // which keeps the search from reading past its end.
  a.over.pop_back();
  EXPECT_TRUE(a.regions().empty());
  Above many;
  many.width = 600, many.height = 1;
  many.over.assign(600, 0);
  // Every second pixel is set, which makes 300 separate regions, more than the list may hold.
  for (std::size_t i = 0; i < 600; i += 2) many.over[i] = 1;
  EXPECT_EQ(many.regions().size(), k_max_regions);
}

// Components of random masks against scipy's labelling with the 4-neighbour structure.
TEST(Coverage, RegionsMatchAReferenceLabelling) {
  // The fixed seed gives the same masks on every run, so a mismatch can be repeated.
  std::mt19937 rng(7);
  // The process id keeps test runs that overlap in time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("vt_regions_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (int round = 0; round < 4; ++round) {
    Above a;
    a.width = 40 + round * 7, a.height = 30 + round * 5;
    a.over.resize(std::size_t(a.width) * a.height);
    std::bernoulli_distribution on(0.35 + 0.05 * round);
    for (auto& v : a.over) v = on(rng);
    const auto mask = dir / "mask.txt";
    {
      // The inner block closes the file, which writes out its buffer before Python opens it.
      std::ofstream out(mask);
      for (std::uint32_t y = 0; y < a.height; ++y) {
        for (std::uint32_t x = 0; x < a.width; ++x) out << int(a.over[y * a.width + x]);
        out << '\n';
      }
    }
    // scipy gives each box as row slice, then column slice, so sl[1] is x and sl[0] is y. The
    // script prints pixels, x, y, width and height, the order in which ours is filled below.
    const std::string cmd = "/usr/bin/python3 -c \"import numpy as n,scipy.ndimage as s,sys\n"
                            "m=n.array([[int(c) for c in l.strip()] for l in open(sys.argv[1])])\n"
                            "l,k=s.label(m)\n"
                            "for sl,i in zip(s.find_objects(l),range(1,k+1)):\n"
                            " print((l==i).sum(),sl[1].start,sl[0].start,sl[1].stop-sl[1].start,sl[0].stop-sl[0].start)\" " +
                            mask.string();
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::vector<std::array<std::uint32_t, 5>> theirs;
    std::array<std::uint32_t, 5> row{};
    while (std::fscanf(pipe, "%u %u %u %u %u", &row[0], &row[1], &row[2], &row[3], &row[4]) == 5) theirs.push_back(row);
    // A missing interpreter or module shows up as a non-zero exit status; without this check it
    // would look like a reference with no regions.
    ASSERT_EQ(pclose(pipe), 0);
    std::vector<std::array<std::uint32_t, 5>> ours;
    for (const auto& r : a.regions()) ours.push_back({r.pixels, r.x, r.y, r.width, r.height});
    // Below the cap regions() has dropped nothing, so the two lists can be compared in full.
    ASSERT_LT(theirs.size(), k_max_regions);
    // regions() lists the largest first and scipy goes by label number, so both are sorted before
    // they are compared.
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(ours, theirs);
  }
  std::filesystem::remove_all(dir);
}

TEST(Coverage, PaintStopsAtTheShorterSide) {
  Above a;
  a.width = 3, a.height = 1;
  a.over = {1, 0, 1};
  std::vector<std::uint8_t> rgb(6, 0);
  // The mask has three pixels and the buffer room for two. The third mark has no place and is
  // skipped; the unmarked second pixel keeps its colour.
  a.paint(rgb, {230, 40, 40});
  EXPECT_EQ(rgb, (std::vector<std::uint8_t>{230, 40, 40, 0, 0, 0}));
}

TEST(Coverage, TotalsAddTheChosenPlates) {
  std::vector<std::vector<std::uint8_t>> planes(3, std::vector<std::uint8_t>{255, 1});
  EXPECT_EQ(totals({planes, 2, 1}, {}), (std::vector<std::uint32_t>{765, 3}));
  // The selection is shorter than the list of plates, and a plate past its end counts as chosen:
  // 255 + 0 + 255 = 510.
  const bool middle_off[] = {true, false};
  EXPECT_EQ(totals({planes, 2, 1}, middle_off), (std::vector<std::uint32_t>{510, 2}));
}

TEST(Composite, ProcessThroughTheConversionAndSpotsMultiplied) {
  const CmsConversion conv = CmsConversion::fogra39();
  InkSet inks;
  const auto spot = inks.add_decoded(Spot{"Warm Red", LabSpot{50, 70, 50}});
  // The four process inks take ids 0 to 3, so the first spot gets 4, which is also the index of
  // its plate in the fixture.
  ASSERT_EQ(spot, 4u);
  Fixture f(3, 1, 5);
  f.planes[0][1] = 255;  // cyan
  f.planes[4][2] = 255;  // the spot over paper
  std::vector<std::uint8_t> paper(3), cyan(3);
  ASSERT_TRUE(conv.to_srgb8(std::vector<std::uint8_t>{0, 0, 0, 0}, paper));
  ASSERT_TRUE(conv.to_srgb8(std::vector<std::uint8_t>{255, 0, 0, 0}, cyan));
  const auto out = composite(inks, f.view(), {}, conv);
  ASSERT_EQ(out.size(), 9u);
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 3), paper);
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 3, out.begin() + 6), cyan);
  std::vector<float> lab{50, 70, 50};
  std::vector<std::uint8_t> red(3);
  ASSERT_TRUE(lab_to_srgb8(lab, red));
  // Adding 127 before dividing rounds to the nearest level: 100 × 200 = 20,000 gives 20,127 / 255
  // = 78. The expected value must use the same integer formula, as the comparison is exact.
  for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(out[6 + c], (paper[c] * red[c] + 127) / 255);
  // Nothing chosen: paper everywhere.
  const bool none[] = {false, false, false, false, false};
  const auto blank = composite(inks, f.view(), none, conv);
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(blank[i], paper[i % 3]);
}

TEST(Composite, ChunksOfTheProcessConversionMeet) {
  const CmsConversion conv = CmsConversion::fogra39();
  // One chunk and one pixel past it: the pixels either side of the seam are converted alike.
  const std::uint32_t n = static_cast<std::uint32_t>(k_composite_chunk) + 1;
  Fixture f(n, 1, 4);
  std::fill(f.planes[1].begin(), f.planes[1].end(), std::uint8_t{200});
  const auto out = composite(InkSet{}, f.view(), {}, conv);
  ASSERT_EQ(out.size(), std::size_t{n} * 3);
  std::vector<std::uint8_t> magenta(3);
  ASSERT_TRUE(conv.to_srgb8(std::vector<std::uint8_t>{0, 200, 0, 0}, magenta));
  // The first pixel, the last of the first chunk and the only one of the second must all equal a
  // single direct conversion.
  for (std::size_t at : {std::size_t{0}, k_composite_chunk - 1, k_composite_chunk})
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + std::ptrdiff_t(3 * at), out.begin() + std::ptrdiff_t(3 * at + 3)),
              magenta)
        << at;
}

TEST(Composite, AppearanceRunsFromPaperToTheInk) {
  const CmsConversion conv = CmsConversion::fogra39();
  // The result is a table indexed by the tint byte: entry 0 is bare paper and entry 255 the solid
  // ink.
  const auto cmyk = appearance(CmykSpot{{1, 0, 0, 0}}, conv);
  ASSERT_TRUE(cmyk);
  std::vector<std::uint8_t> paper(3), cyan(3);
  ASSERT_TRUE(conv.to_srgb8(std::vector<std::uint8_t>{0, 0, 0, 0}, paper));
  ASSERT_TRUE(conv.to_srgb8(std::vector<std::uint8_t>{255, 0, 0, 0}, cyan));
  EXPECT_EQ(std::vector<std::uint8_t>((*cmyk)[0].begin(), (*cmyk)[0].end()), paper);
  EXPECT_EQ(std::vector<std::uint8_t>((*cmyk)[255].begin(), (*cmyk)[255].end()), cyan);
  const auto lab = appearance(LabSpot{50, 0, 0}, conv);
  ASSERT_TRUE(lab);
  EXPECT_GE((*lab)[0][0], 254);
  EXPECT_NEAR((*lab)[255][0], 119, 2);  // L* 50 grey
}

}  // namespace
}  // namespace vt::prepress
