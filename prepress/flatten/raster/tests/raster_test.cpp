/*
 * Tests that follow a region from its pixel lattice to printed plates, against values worked out
 * by hand or Ghostscript's separations. The rasteriser tests build a display list, hand a
 * Rasterizer a Grid or a region, and look at the inks, planes or counters that come back. Two
 * tests use painted() to write a region's image into a PDF page, which tiffsep then splits into
 * plates again. Ink ids 0 to 3 are cyan, magenta, yellow and black, and spots follow from 4 in the
 * order they are added. A Rasterizer keeps pointers to its list and conversion, so both have to
 * outlive it.
 */
#include "prepress/flatten/raster/raster.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pdf/x1a_checks.h"
#include "prepress/flatten/write/painter.h"
#include "prepress/tests/tiffsep.h"

namespace vt::prepress::flatten::raster {
namespace {

using ::vt::geom::rect_path;

// Gives no CMYK for an XYZ colour, so the expected values come from tints, greys and the spots'
// own CMYK equivalents.
struct NoConversion final : CmykConversion {
  std::optional<std::array<float, 4>> from_pcs_xyz(const std::array<float, 3>&) const override { return std::nullopt; }
};

// Gold becomes id 4 and Teal id 5; the tests use these numbers, so the order of the two calls
// matters.
InkSet two_spots() {
  InkSet inks;
  inks.add(Spot{"Gold", CmykSpot{{0, 0.3f, 0.9f, 0.1f}}});
  inks.add(Spot{"Teal", CmykSpot{{0.9f, 0, 0.4f, 0}}});
  return inks;
}

FillItem fill(const ::vt::geom::Rect& r, InkColor c) { return FillItem{rect_path(r), Solid{std::move(c)}, FillRule::non_zero, {}}; }

/// The list's page as PDF 1.4 with `region` painted in by `regions`; a painting failure is added.
std::vector<std::uint8_t> painted(const DisplayList& list, const compose::ComplexRegion& region,
                                  const write::RegionPainter& regions) {
  pdf::write::Settings v14;
  v14.configuration.version = 0;
  auto writer = pdf::write::Writer::create(v14, {});
  pdf::surface::Output output(writer);
  // The size is taken from the far corner alone, so the list's page has to start at 0, 0. Empty
  // bytes stand for a failure here or in finish(), and callers assert against them.
  if (!writer.add_page({list.page.x1, list.page.y1, {}, {}})) return {};
  {
    // The inner block ends the surface and the painter before the writer is finished.
    auto s = pdf::surface::Surface::page(output, writer.page(0), list.page.y1);
    const NoConversion conv;
    write::Painter painter(output, s, list, conv, write::k_max_colorants_pdf14);
    compose::Flattened page;
    page.regions = {region};
    if (auto done = painter.flattened(page, regions); !done) ADD_FAILURE() << done.error().text();
    std::move(s).finish();
  }
  auto bytes = std::move(writer).finish();
  return bytes ? std::move(*bytes) : std::vector<std::uint8_t>{};
}

// At 300 ppi a point is 4.1667 pixels. The left edge at 100 falls at 416.67, so floor gives 416
// and the margin 415; the right edge at 110 falls at 458.33, which gives 459 and then 460.
TEST(Grid, GrowsTheBoxByAPixelAndStopsAtThePage) {
  const double s = 300.0 / 72;
  const ::vt::geom::Rect page{0, 0, 200, 100};
  const Grid g = Grid::create(s, {100, 50, 110, 60}, page);
  EXPECT_EQ(g.i0, std::int64_t(std::floor(100 * s)) - 1);
  EXPECT_EQ(g.j0, std::int64_t(std::floor(50 * s)) - 1);
  EXPECT_EQ(g.i1, std::int64_t(std::ceil(110 * s)) + 1);
  EXPECT_EQ(g.j1, std::int64_t(std::ceil(60 * s)) + 1);
  // The unit square lands on the pixel box, its first row at the top.
  const auto m = g.image_transform();
  const auto top_left = m * ::vt::geom::Point{0, 0}, bottom_right = m * ::vt::geom::Point{1, 1};
  EXPECT_DOUBLE_EQ(top_left.x, double(g.i0) / s);
  EXPECT_DOUBLE_EQ(top_left.y, double(g.j0) / s);
  EXPECT_DOUBLE_EQ(bottom_right.x, double(g.i1) / s);
  EXPECT_DOUBLE_EQ(bottom_right.y, double(g.j1) / s);
  // At the page's edges: no column below 0, none past the page's last.
  const Grid edge = Grid::create(s, {0, 0, 200, 100}, page);
  // The margin would start at column -1 and is cut back to 0. On the far side 200 points are
  // 833.33 pixels, so the partly covered last column counts and i1 is 834.
  EXPECT_EQ(edge.i0, 0);
  EXPECT_EQ(edge.j0, 0);
  EXPECT_EQ(edge.i1, std::int64_t(std::ceil(200 * s)));
  EXPECT_EQ(edge.j1, std::int64_t(std::ceil(100 * s)));
  // Huge values are held before they become integers.
  const Grid huge = Grid::create(1e300, {-1e300, 0, 1e300, 1}, {-1e300, 0, 1e300, 1});
  // The products overflow to infinity, and converting that to an integer is undefined in C++, so
  // the limit has to apply while the value is still a double. The low side is held at 0.
  EXPECT_EQ(huge.i1, std::int64_t(k_max_index));
  EXPECT_EQ(huge.i0, 0);
}

TEST(Region, OutOfBoundsInputsPaintNothingAndLargeRegionsAreLowered) {
  const NoConversion conv;
  DisplayList list{two_spots(), {}, {0, 0, 2200, 2200}};
  Rasterizer r(list, {}, {}, conv, 300);
  // 9000 × 9000 pixels at 300 ppi: over 2^26, lowered by the exact fit less 0.1 %.
  const double side = 9000 / (300.0 / 72);
  // The region lists no items and gives no image, yet its lowered resolution is recorded.
  auto none = r.region({{}, rect_path({10, 10, 10 + side, 10 + side}), {}, 0});
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  ASSERT_TRUE(r.lowest);
  const Grid first = Grid::create(300.0 / 72, {10, 10, 10 + side, 10 + side}, list.page);
  const double n = double(first.width()) * double(first.height());
  // With the margin the grid is 9003 pixels a side, 81,054,009 in all against a cap of 67,108,864.
  // Both sides shrink with the resolution, hence the square root: 0.9099 × 300 × 0.999 is about
  // 272.7 ppi.
  EXPECT_FLOAT_EQ(*r.lowest, float(300 * std::sqrt(double(k_max_region_pixels) / n) * 0.999));
  // Just under the cap: not lowered.
  Rasterizer under(list, {}, {}, conv, 72);
  // At 72 ppi a point is a pixel. The margin is cut at 0 and added on the far side, and 8191² =
  // 67,092,481 stays just below 2^26.
  ASSERT_TRUE(under.region({{}, rect_path({0, 0, 8190, 8190}), {}, 0}));
  EXPECT_FALSE(under.lowest);
  Rasterizer bad(list, {}, {}, conv, std::numeric_limits<float>::infinity());
  // The expected is dereferenced first, so what is tested is the optional inside: an infinite or
  // zero resolution gives no image, not an error.
  EXPECT_FALSE(*bad.region({{}, rect_path({10, 10, 20, 20}), {}, 0}));
  Rasterizer zero(list, {}, {}, conv, 0);
  EXPECT_FALSE(*zero.region({{}, rect_path({10, 10, 20, 20}), {}, 0}));
  EXPECT_EQ(r.regions + under.regions, 0u);
  EXPECT_EQ(r.renders + under.renders, 0u);
}

TEST(UnseparatedInks, AnInkWithoutAPlateIsNamedUnlessItPrintsOnAnother) {
  const NoConversion conv;
  InkSet inks = two_spots();
  GroupItem g;
  g.items = {fill({0, 0, 1, 1}, Tints{{{5, 1.0f}}})};
  Mask m;
  m.group.items = {fill({0, 0, 1, 1}, Tints{{{4, 1.0f}}})};
  // The group paints Teal while Gold occurs only in its mask, which lets the checks tell painted
  // inks from mask inks.
  g.mask = Boxed<Mask>(m);
  const std::vector<Item> items{fill({0, 0, 1, 1}, Tints{{{0, 1.0f}, {4, 0.5f}}}), g};
  // Entry k of the vector says whether ink k got a plate. Clearing the last one gets Teal reported
  // although it sits inside a group, so nested items are searched too.
  EXPECT_EQ(unseparated_inks(items, inks, conv, {true, true, true, true, true, true}), std::vector<InkId>{});
  EXPECT_EQ(unseparated_inks(items, inks, conv, {true, true, true, true, true, false}), std::vector<InkId>{5});
  // Process inks need no plate of their own here; the mask's ink makes coverage only.
  EXPECT_EQ(unseparated_inks({items[1]}, inks, conv, {false, false, false, false, false, true}), std::vector<InkId>{});
  InkSet aliased = inks;
  // Teal now resolves to Gold's plate, which exists, so nothing is left to report.
  ASSERT_TRUE(aliased.alias(5, 4));
  EXPECT_EQ(unseparated_inks(items, aliased, conv, {true, true, true, true, true, false}), std::vector<InkId>{});
  InkSet process = inks;
  ASSERT_TRUE(process.set_to_process(5, true));
  EXPECT_EQ(unseparated_inks(items, process, conv, {true, true, true, true, true, false}), std::vector<InkId>{});
}

/// 4 process and 2 spot inks over a region three tiles wide at 300 ppi.
struct SixInks {
  NoConversion conv;
  DisplayList list{two_spots(), {}, {0, 0, 800, 60}};
  // The box is 750 points wide, 3128 pixels with the margin: two tiles of 1536 and one of 56. Its
  // 170 rows fit in one tile, so three renders are expected.
  compose::ComplexRegion region{{}, rect_path({20, 10, 770, 50}), {}, 0};
  SixInks() {
    const std::vector<std::pair<InkId, float>> tints{{0, 0.4f}, {1, 0.6f}, {2, 0.8f}, {3, 0.5f}, {4, 0.7f}, {5, 0.3f}};
    for (std::size_t k = 0; k < tints.size(); ++k) {
      // Swatches are 100 points wide with gaps of 20, so no two tints touch and each plate can be
      // measured on its own patch.
      const double x = 30 + 120.0 * double(k);
      list.items.push_back(fill({x, 12, x + 100, 30}, Tints{{tints[k]}}));
    }
    // A gold ramp across the whole region, over every tile seam.
    list.items.push_back(FillItem{rect_path({20, 35, 770, 48}),
                                  Gradient{{{0, Tints{{{4, 0.0f}}}}, {1, Tints{{{4, 1.0f}}}}}, LinearShape{20, 0, 770, 0, {}}, {true, true}},
                                  FillRule::non_zero, {}});
    // A region names its items by their index in the list, so the list has to be complete first.
    for (std::size_t i = 0; i < list.items.size(); ++i) region.items.push_back(i);
  }
};

TEST(Region, SixInksOverThreeTilesMatchGhostscriptsPlates) {
  SixInks f;
  Rasterizer r(f.list, {}, {}, f.conv, 300);
  auto image = r.region(f.region);
  ASSERT_TRUE(image) << image.error().text();
  ASSERT_TRUE(*image);
  const Grid g = Grid::create(300.0 / 72, {20, 10, 770, 50}, f.list.page);
  EXPECT_EQ((*image)->width, std::uint32_t(g.width()));
  EXPECT_EQ((*image)->height, std::uint32_t(g.height()));
  EXPECT_GT(g.width(), 2 * k_tile_side);
  EXPECT_EQ(r.renders, 3u);
  EXPECT_EQ(r.regions, 1u);
  EXPECT_EQ(r.pixels, std::uint64_t(g.width()) * std::uint64_t(g.height()));
  EXPECT_EQ(std::get<InkList>((*image)->space).inks, (std::vector<InkId>{0, 1, 2, 3, 4, 5}));

  // The page with the region painted in, as PDF 1.4, separated by Ghostscript.
  Rasterizer again(f.list, {}, {}, f.conv, 300);
  // The painter fetches the region's image through this callback while it writes the page.
  const auto pdf = painted(f.list, f.region, [&](const compose::ComplexRegion& cr) { return again.region(cr); });
  ASSERT_FALSE(pdf.empty());
  const auto* bytes = &pdf;
  // No transparency, spots over CMYK, six colorants: a page PDF/X-1a takes.
  for (const auto& e : pdf::pdfx1a::checks(*bytes).errors) ADD_FAILURE() << e;
  testing::Dir dir;
  const auto plates = testing::tiffsep(std::string(bytes->begin(), bytes->end()), dir, 300);
  // The numbers are tint × 255, rounded: 0.4 gives 102, and 0.7 gives 178.5, hence 179.
  const std::vector<std::pair<std::string, int>> expected{{"Cyan", 102}, {"Magenta", 153}, {"Yellow", 204},
                                                          {"Black", 128}, {"Gold", 179},   {"Teal", 77}};
  const double s = 300.0 / 72;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    const auto it = plates.find(expected[k].first);
    ASSERT_NE(it, plates.end()) << expected[k].first;
    const auto& p = it->second;
    // Plates cover the whole page, not the region, so their columns count from the page's left
    // edge. The page is 3333.33 pixels wide and the plate holds 3333, where a Grid would round up
    // to 3334.
    ASSERT_EQ(p.width, std::uint32_t(std::floor(800 * s)));
    const double x = 30 + 120.0 * double(k);
    int worst = 0;
    // Three pixels are left out on each side, so partly covered edge pixels do not count as
    // errors.
    for (int y = int(12 * s) + 3; y < int(30 * s) - 3; ++y)
      for (int xi = int(x * s) + 3; xi < int((x + 100) * s) - 3; ++xi)
        worst = std::max(worst, std::abs(int(p.ink[std::size_t(y) * p.width + std::size_t(xi)]) - expected[k].second));
    EXPECT_LE(worst, 2) << expected[k].first;
  }
  // No seam: across each tile boundary the ramp steps as it does between any two columns.
  const auto& gold = plates.at("Gold");
  // Tiles start at the region's i0 of 82, so the seams lie at page columns 1618 and 3154. The ramp
  // rises by only 255 / 3125, about 0.08 levels, per column, so a step above 2 would come from the
  // join and not from the gradient.
  for (std::int64_t b : {g.i0 + k_tile_side, g.i0 + 2 * k_tile_side}) {
    for (int y = int(35 * s) + 3; y < int(48 * s) - 3; ++y) {
      const std::size_t at = std::size_t(y) * gold.width + std::size_t(b);
      EXPECT_LE(std::abs(int(gold.ink[at]) - int(gold.ink[at - 1])), 2) << "row " << y << " column " << b;
    }
    const std::size_t mid = std::size_t(int(41 * s)) * gold.width + std::size_t(b);
    // A smooth ramp could still be shifted, so its value is checked too: column 1618 is 388.32
    // points, (388.32 - 20) / 750 = 0.491 of the way along, or about 125.
    EXPECT_NEAR(gold.ink[mid], 255.0 * (double(b) / s - 20) / 750, 2.5);
  }
}

TEST(RegionImage, MoreInksThanPdf14sDeviceNTakesGiveEachPlateItsOwnChannel) {
  const NoConversion conv;
  DisplayList list{{}, {}, {0, 0, 64, 64}};
  for (int i = 0; i < 9; ++i) list.inks.add(Spot{"Spot " + std::to_string(i), CmykSpot{{0.1f * float(i), 0.5f, 0, 0}}});
  // Eleven inks: cyan, black and nine spots. Without magenta and yellow the channel numbers differ
  // from the ink ids, so confusing the two would show on the plates.
  std::vector<InkId> inks{0, 3};
  for (InkId i = 4; i < 13; ++i) inks.push_back(i);
  const std::size_t n = inks.size();
  std::vector<std::uint8_t> samples(64 * 64 * n);
  // Each channel is the same ramp shifted by 9 levels and wrapped at 256: column 63 of channel 10
  // is 252 + 90 = 342, stored as 86. Swapped channels therefore differ by at least 9, well over
  // the tolerance of 1.
  for (std::size_t px = 0; px < 64 * 64; ++px)
    for (std::size_t c = 0; c < n; ++c) samples[px * n + c] = std::uint8_t((px % 64) * 4 + c * 9);
  // At 72 ppi one sample falls on one plate pixel, so both can be compared at the same index.
  const Grid g{list.page, 1, 0, 0, 64, 64};
  const ImageItem raster{InkList{inks}, Bytes(samples), 64, 64, g.image_transform(), std::nullopt, std::nullopt, {}};
  const auto pdf = painted(list, {{}, rect_path({0, 0, 64, 64}), {}, 0},
                           [&](const compose::ComplexRegion&) -> std::expected<std::optional<ImageItem>, WriteError> {
                             // The hand-made image is returned as it is, so no rasteriser takes
                             // part and the test covers how the painter writes the channels.
                             return raster;
                           });
  ASSERT_FALSE(pdf.empty());
  const auto* bytes = &pdf;
  testing::Dir dir;
  const auto plates = testing::tiffsep(std::string(bytes->begin(), bytes->end()), dir, 72);
  for (std::size_t c = 0; c < n; ++c) {
    const std::string name = c == 0 ? "Cyan" : c == 1 ? "Black" : "Spot " + std::to_string(c - 2);
    const auto it = plates.find(name);
    ASSERT_NE(it, plates.end()) << name;
    ASSERT_EQ(it->second.width, 64u);
    int worst = 0;
    for (std::size_t px = 0; px < 64 * 64; ++px) worst = std::max(worst, std::abs(int(it->second.ink[px]) - int(samples[px * n + c])));
    EXPECT_LE(worst, 1) << name;
  }
}

// A Gold picture faded through an alpha mask, as a feather is: the region's image holds Gold alone,
// however the interpreter rounds the mask's edge on the other plates. Over cyan in Difference the
// empty magenta and yellow tints blend to full ones, and those plates stay.
TEST(Region, PlatesNoColourInksStayOutUnlessABlendMakesInk) {
  const NoConversion conv;
  const ::vt::geom::Rect page{0, 0, 40, 40};
  const Grid g = Grid::create(1, page, page);
  std::vector<std::uint8_t> ramp(40 * 40);
  // Coverage climbs from 0 in column 0 to 255 in column 39; the columns between are partly
  // transparent, which is where rounding could leave traces on other plates.
  for (std::size_t px = 0; px < ramp.size(); ++px) ramp[px] = std::uint8_t((px % 40) * 255 / 39);
  Mask fade;
  fade.group.isolated = true;
  fade.group.items = {ImageItem{GraySpace{}, Bytes(std::vector<std::uint8_t>(40 * 40, 0)), 40, 40,
                                g.image_transform(), Bytes(ramp), std::nullopt, {}}};
  GroupItem feathered;
  feathered.items = {ImageItem{InkList{{4}}, Bytes(std::vector<std::uint8_t>(40 * 40, 255)), 40, 40,
                               g.image_transform(), std::nullopt, std::nullopt, {}}};
  feathered.mask = Boxed<Mask>(fade);
  GroupItem differing = feathered;
  // Difference compares light, not ink: with no magenta in either layer both values are 1, and |1
  // - 1| = 0 means full ink. A plate can thus be needed although no item names its ink.
  differing.blend = compose::blend_code::difference;
  const auto inks_of = [&](std::vector<Item> items) {
    DisplayList list{two_spots(), std::move(items), page};
    Rasterizer r(list, {}, {}, conv, 72);
    std::vector<std::size_t> all(list.items.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    const auto image = r.region({{}, rect_path(page), all, 0});
    EXPECT_TRUE(image && *image);
    return image && *image ? std::get<InkList>((*image)->space).inks : std::vector<InkId>{};
  };
  EXPECT_EQ(inks_of({feathered}), std::vector<InkId>{4});
  const auto blended = inks_of({fill(page, Tints{{{0, 1.0f}}}), differing});
  for (const InkId made : {1, 2}) EXPECT_NE(std::ranges::find(blended, made), blended.end()) << made;
}

TEST(Luminosity, BackdropOutsideTheContentAndInkFreeContentInside) {
  const NoConversion conv;
  DisplayList list{two_spots(), {}, {0, 0, 40, 40}};
  Rasterizer r(list, {}, {}, conv, 72);
  // The grid runs from 9 to 31 on both axes, so (12, 12) is in the plane but outside the content,
  // and (20, 20) is inside it.
  const Grid g = Grid::create(1, {10, 10, 30, 30}, list.page);
  Mask m;
  m.luminosity = true;
  m.group.isolated = true;
  // The fill lays down no ink but is opaque, so it must read as white, 255, where the bare
  // backdrop reads 0. Ink amounts alone could not tell the two apart.
  m.group.items = {fill({15, 15, 25, 25}, Tints{{{0, 0.0f}, {1, 0.0f}, {2, 0.0f}, {3, 0.0f}}})};
  auto plane = r.luminosity(m, g);
  ASSERT_TRUE(plane) << plane.error().text();
  ASSERT_EQ(plane->size(), std::size_t(g.width() * g.height()));
  auto at = [&](const std::vector<std::uint8_t>& p, int x, int y) { return p[std::size_t((y - g.j0) * g.width() + (x - g.i0))]; };
  EXPECT_EQ(at(*plane, 12, 12), 0);
  EXPECT_EQ(at(*plane, 20, 20), 255);
  // A half-tint gold content: its CMYK equivalent's luminance.
  m.group.items = {fill({15, 15, 25, 25}, Tints{{{4, 1.0f}}})};
  std::vector<std::uint8_t> inverted(256);
  for (int i = 0; i < 256; ++i) inverted[std::size_t(i)] = std::uint8_t(255 - i);
  // The table maps v to 255 - v and applies to the backdrop as well, whose 0 becomes the 255
  // expected outside the content.
  m.transfer = Bytes(inverted);
  plane = r.luminosity(m, g);
  ASSERT_TRUE(plane);
  // Gold's equivalent gives 0.1 + 0.59 × 0.3 + 0.11 × 0.9 = 0.376, so its luminance is 0.624, or
  // 159, which the table turns into 96.
  const double y = std::min(0.1 + 0.3 * 0 + 0.59 * 0.3 + 0.11 * 0.9, 1.0);
  EXPECT_NEAR(at(*plane, 20, 20), 255 - std::lround((1 - y) * 255), 2);
  EXPECT_EQ(at(*plane, 12, 12), 255);
  // Replaced in a group by an alpha mask of that plane.
  GroupItem group;
  group.items = {fill({10, 10, 30, 30}, Tints{{{5, 1.0f}}})};
  group.mask = Boxed<Mask>(m);
  auto converted = r.alpha_masks(Item{group}, g);
  ASSERT_TRUE(converted);
  const auto& mask = *std::get<GroupItem>(*converted).mask;
  EXPECT_FALSE(mask.luminosity);
  EXPECT_FALSE(mask.transfer);
  const auto& image = std::get<ImageItem>(mask.group.items.at(0));
  // The alpha holds the values after the transfer table, so a transfer left on the new mask would
  // invert them a second time.
  EXPECT_EQ(**image.alpha, *plane);
  EXPECT_EQ(image.transform, g.image_transform());
}

// The optional mask works by alpha: it passes where its rectangle is painted and blocks elsewhere,
// whatever the fill's colour.
GroupItem group_of(std::vector<Item> items, float opacity, std::optional<::vt::geom::Rect> mask = std::nullopt) {
  GroupItem g;
  g.items = std::move(items);
  g.opacity = opacity;
  if (mask) {
    Mask m;
    m.group.isolated = true;
    m.group.items = {fill(*mask, Tints{{{3, 1.0f}}})};
    g.mask = Boxed<Mask>(std::move(m));
  }
  return g;
}

TEST(Separate, GroupOpacityAndMasksApplyToTheGroupAsAWhole) {
  const NoConversion conv;
  // Cyan on the left, magenta on the right, overlapping from 16 to 24; the mask passes the top half.
  const Item cyan = fill({0, 0, 24, 40}, Tints{{{0, 1.0f}}}), magenta = fill({16, 0, 40, 40}, Tints{{{1, 1.0f}}});
  const Item black = fill({0, 0, 40, 40}, Tints{{{3, 1.0f}}});
  const ::vt::geom::Rect top{0, 0, 40, 20};
  struct Point {
    int x, y;
    std::array<int, 4> cmyk;
  };
  struct Case {
    const char* name;
    Item item;
    std::vector<Point> points;
  };
  // Half of a full tint is 127.5, hence 128. Were the opacity applied to each fill, the overlap at
  // x = 20 would keep cyan at about 64 under the magenta, so the 0 expected there tells the two
  // apart. In the last case 0.6 × 255 = 153.
  const Case cases[] = {
      // The magenta knocks the cyan out before the half opacity, not after.
      {"a group at half opacity, not isolated",
       group_of({cyan, magenta}, 0.5f),
       {{8, 10, {128, 0, 0, 0}}, {20, 10, {0, 128, 0, 0}}, {32, 30, {0, 128, 0, 0}}}},
      {"a masked group at half opacity",
       group_of({cyan, magenta}, 0.5f, top),
       {{8, 10, {128, 0, 0, 0}}, {20, 10, {0, 128, 0, 0}}, {8, 30, {0, 0, 0, 0}}, {32, 30, {0, 0, 0, 0}}}},
      {"a masked group of opacity 1",
       group_of({cyan, magenta}, 1, top),
       {{20, 10, {0, 255, 0, 0}}, {8, 30, {0, 0, 0, 0}}}},
      // A shadow under a frame, both faded as one: the export's drop shadow under PDF/X-1a.
      {"a masked group inside a group at 0.6",
       group_of({group_of({black}, 1, top), cyan}, 0.6f),
       {{32, 10, {0, 0, 0, 153}}, {32, 30, {0, 0, 0, 0}}, {8, 10, {153, 0, 0, 0}}, {8, 30, {153, 0, 0, 0}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayList list{InkSet{}, {c.item}, {0, 0, 40, 40}};
    Rasterizer r(list, {}, {}, conv, 72);
    const Grid g = Grid::create(1, list.page, list.page);
    ASSERT_EQ(g.width(), 40);
    auto planes = r.separate(list.items, g, true);
    ASSERT_TRUE(planes) << planes.error().text();
    for (const auto& p : c.points)
      for (std::size_t k = 0; k < 4; ++k) {
        const auto& plane = (*planes)[k];
        // A missing plane means the ink was not separated, which counts as no ink.
        const int got = plane ? (*plane)[std::size_t(p.y * 40 + p.x)] : 0;
        EXPECT_NEAR(got, p.cmyk[k], 2) << "ink " << k << " at " << p.x << ", " << p.y;
      }
  }
}

TEST(Separate, GroupsHeldToWhatTheyPaintSeparateAsOverTheWholePage) {
  const NoConversion conv;
  // Multiplied groups over a cyan ground, across two tiles: a circle, a turned image and an
  // outlined run; a masked group whose fill reaches the page's edge; groups nested.
  const Item ground = fill({0, 0, 500, 120}, Tints{{{0, 0.4f}}});
  // The tile boundary is at pixel 1536, or 368.64 points. The circle spans 332 to 392 and the run
  // below 330 to 420, so both are cut by it.
  const Item circle = FillItem{::vt::geom::circle({362, 60}, 30, 0.01), Solid{Tints{{{1, 0.8f}}}}, FillRule::non_zero, {}};
  ImageItem image{GraySpace{}, Bytes(std::vector<std::uint8_t>{0, 80, 160, 240}), 2, 2,
                  ::vt::geom::Affine{20, 20, -20, 20, 300, 10}, std::nullopt, std::nullopt, {}};
  TextItem run;
  run.paint = Solid{Tints{{{3, 1.0f}}}};
  run.outline = ::vt::geom::ellipse({330, 95, 420, 108}, 0.01);
  run.size = 10;
  auto multiplied = [](std::vector<Item> items, float opacity) {
    GroupItem g = group_of(std::move(items), opacity);
    g.blend = 1;
    return g;
  };
  GroupItem masked = multiplied({fill({440, 20, 500, 60}, Tints{{{2, 1.0f}}})}, 0.6f);
  // The empty group is built for its mask alone. The mask ends at y = 40 and the fill at 60, so
  // (470, 30) shows yellow and (470, 50) stays empty.
  masked.mask = group_of({}, 1, ::vt::geom::Rect{450, 0, 500, 40}).mask;
  const std::vector<Item> tight{ground, multiplied({circle, image, multiplied({Item{run}}, 1)}, 0.5f), masked};
  // The same with a fill of no area from corner to corner first in each group: it paints nothing,
  // and the groups' boxes are the page.
  ::vt::geom::BezPath diagonal;
  diagonal.move_to({0, 0});
  diagonal.line_to({500, 120});
  diagonal.close_path();
  // The item is taken by value, so the groups in `tight` stay as they are.
  auto page_wide = [&](Item it) {
    auto& g = std::get<GroupItem>(it);
    g.items.insert(g.items.begin(), FillItem{diagonal, Solid{Tints{{{3, 1.0f}}}}, FillRule::non_zero, {}});
    return it;
  };
  const std::vector<Item> wide{ground, page_wide(tight[1]), page_wide(tight[2])};
  DisplayList list{InkSet{}, {}, {0, 0, 500, 120}};
  Rasterizer r(list, {}, {}, conv, 300);
  const Grid g = Grid::create(300.0 / 72, list.page, list.page);
  ASSERT_GT(g.width(), k_tile_side);
  auto a = r.separate(tight, g, true), b = r.separate(wide, g, true);
  ASSERT_TRUE(a) << a.error().text();
  ASSERT_TRUE(b) << b.error().text();
  // Two tiles for each of the two calls; groups and masks add no renders to the count.
  EXPECT_EQ(r.renders, 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    ASSERT_TRUE((*a)[k] && (*b)[k]);
    const auto& x = *(*a)[k];
    const auto& y = *(*b)[k];
    ASSERT_EQ(x.size(), y.size());
    std::size_t off = 0;
    // No tolerance is given: a group box cut too tight would lose soft edge pixels and show up
    // here.
    for (std::size_t i = 0; i < x.size(); ++i) off += x[i] != y[i] ? 1 : 0;
    EXPECT_EQ(off, 0u);
  }
  // Each ink shows: the image's grey on black, the circle on magenta, the run on black, the masked fill on yellow.
  const auto at = [&](std::size_t k, double x, double y) {
    return int((*(*a)[k])[std::size_t(y * 300 / 72) * std::size_t(g.width()) + std::size_t(x * 300 / 72)]);
  };
  // The limits sit below the computed values: 0.8 × 0.5 × 255 = 102 for the circle, 0.5 × 255 =
  // 127.5 for the run and 0.6 × 255 = 153 for the masked fill.
  EXPECT_GT(at(1, 362, 60), 90);
  EXPECT_GT(at(3, 375, 101), 120);
  EXPECT_GT(at(2, 470, 30), 100);
  EXPECT_EQ(at(2, 470, 50), 0);
}

}  // namespace
}  // namespace vt::prepress::flatten::raster
