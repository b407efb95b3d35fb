/*
 * Checks that flattening a page gives opaque pieces that look like the transparent stack they
 * replace. The hand-made cases build small display lists with the helpers below, run plans, bounds
 * or flatten on them, and compare the items, regions and report counts with values worked out by
 * hand. The property tests at the end feed seeded random lists through flatten and compare the
 * result, point by point, with an oracle that composes the input list directly. A further run with
 * one blend mode swapped in the oracle shows that this comparison can fail.
 */
#include "prepress/flatten/composition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "base/fault.h"
#include "prepress/flatten/geom/tests/glyphs.h"
#include "prepress/flatten/geom/tests/shapes.h"
#include "prepress/flatten/tests/point_oracle.h"

namespace vt::prepress::flatten::compose {
namespace {

using ::vt::geom::BezPath;
using ::vt::geom::Point;
namespace shapes = ::vt::prepress::flatten::geom::testing;

// In a default list ids 0 to 3 are the process inks. Id 4 is valid only after a spot has been
// added to the list's inks.
Paint tints(std::vector<std::pair<InkId, float>> pairs) { return Solid{Tints{std::move(pairs)}}; }

// Overprint stays at its default. Tests that need it set it afterwards through std::get<FillItem>.
Item fill(BezPath path, Paint paint, FillRule rule = FillRule::non_zero) {
  return Item{FillItem{std::move(path), std::move(paint), rule, {}}};
}
Item square(double x0, double y0, double x1, double y1, Paint paint) {
  return fill(shapes::square(x0, y0, x1, y1), std::move(paint));
}
// With opacity 1, blend 0 and no mask the result does not count as transparent, whatever the
// isolated and knockout flags say. Clip, mask and text are left for the caller to set.
Item group(std::vector<Item> items, float opacity, std::uint8_t blend = 0, bool isolated = false, bool knockout = false) {
  GroupItem g;
  g.items = std::move(items);
  g.opacity = opacity;
  g.blend = blend;
  g.isolated = isolated;
  g.knockout = knockout;
  return Item{std::move(g)};
}

// The ink set is left at its default, so a test that uses a spot must replace or extend it before
// calling flatten.
DisplayList page(std::vector<Item> items) {
  DisplayList list;
  list.items = std::move(items);
  list.page = {0, 0, 100, 100};
  return list;
}

/// The tints the output shows at `p`, composed by the oracle over the paper.
std::vector<float> shown(const Flattened& out, std::size_t inks, Point p) {
  // The oracle is built for this one point and walks the output items only. Areas handed over as
  // complex regions therefore add nothing to the result.
  testing::PointOracle oracle(inks, p);
  return oracle.over_paper(out.items).v;
}

TEST(Plans, KeepWhatHoldsNoTransparencyAndGroupAroundTheTopmostTransparentItem) {
  auto list = page({
      square(0, 0, 10, 10, tints({{0, 1}})),                         // 0 alone, opaque
      group({square(20, 0, 30, 10, tints({{1, 1}}))}, 1.0f),         // 1 a group without transparency
      square(25, 5, 35, 15, tints({{2, 1}})),                        // 2 over 1
      group({square(80, 80, 90, 90, tints({{0, 0.8f}}))}, 0.5f),     // 3 transparent, touching nothing
      square(40, 40, 60, 60, tints({{3, 1}})),                       // 4 under 5
      group({square(50, 50, 70, 70, tints({{1, 0.5f}}))}, 1.0f, 1),  // 5 Multiply over 4
      square(55, 55, 75, 75, tints({{2, 1}})),                       // 6 over 5
  });
  // One plan comes back per item, at the item's own index. Item 4 is Skip because the group
  // planned at item 5 draws it, while item 6 touches that group but lies above it and is opaque,
  // so it stays.
  auto p = plans(list);
  ASSERT_EQ(p.size(), 7u);
  EXPECT_EQ(p[0], Plan{Keep{}});
  EXPECT_EQ(p[1], Plan{Keep{}});
  EXPECT_EQ(p[2], Plan{Keep{}});
  ASSERT_TRUE(std::holds_alternative<Group>(p[3]));
  EXPECT_EQ(p[4], Plan{Skip{}});
  ASSERT_TRUE(std::holds_alternative<Group>(p[5]));
  EXPECT_EQ(p[6], Plan{Keep{}});

  auto out = flatten(list);
  ASSERT_TRUE(out) << out.error().message();
  // The lone transparent group flattens to itself: one piece of half its tint.
  EXPECT_NEAR(shown(*out, 4, {85, 85})[0], 0.4f, 1e-6);
  // Item 6 keeps its own place after the group it lies over.
  EXPECT_EQ(out->items.back(), list.items[6]);
  // 0, 1, 2 and 6; 4 lies under 5 and is flattened with it.
  EXPECT_EQ(out->report.kept, 4u);
  // Solid colours alone, without images, gradients or masks, need no raster region here.
  EXPECT_TRUE(out->regions.empty());
}

TEST(Bounds, BoxesOfPathsImagesAndClippedGroups) {
  ImageItem image;
  // The unit square maps through x = 50 − 20v and y = 5 + 10u, so the box runs from 30 to 50
  // across and from 5 to 15 up.
  image.transform = {0, 10, -20, 0, 50, 5};  // turned a quarter
  GroupItem clipped;
  // The members span 0,0 to 30,40, with the empty path adding nothing. Cutting that by the clip
  // 5,−10 to 25,20 leaves 5,0 to 25,20.
  clipped.items = {square(0, 0, 10, 10, tints({{0, 1}})), fill(BezPath{}, tints({{0, 1}})),
                   square(20, 5, 30, 40, tints({{0, 1}}))};
  clipped.clip = shapes::square(5, -10, 25, 20);
  // A clip that is present but empty hides all members and gives no box, unlike a group with no
  // clip at all.
  GroupItem empty_clip = clipped;
  empty_clip.clip = BezPath{};
  const std::vector<std::pair<Item, std::optional<geom::Rect4>>> cases{
      {square(1, 2, 3, 4, tints({{0, 1}})), geom::Rect4{1, 2, 3, 4}},
      {fill(BezPath{}, tints({{0, 1}})), std::nullopt},
      {Item{image}, geom::Rect4{30, 5, 50, 15}},
      {Item{clipped}, geom::Rect4{5, 0, 25, 20}},
      {Item{empty_clip}, std::nullopt},
      {Item{GroupItem{}}, std::nullopt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(bounds(cases[i].first), cases[i].second) << i;
}

// Opacity 0.5 makes the memberless group transparent, but without a box it can touch nothing. It
// is kept as it stands instead of starting a flattening group.
TEST(Plans, TransparentItemWithoutBoundsPassesThrough) {
  GroupItem empty;
  empty.opacity = 0.5f;
  auto list = page({square(0, 0, 10, 10, tints({{0, 1}})), Item{empty}});
  ASSERT_TRUE(is_transparent(list.items[1]));
  EXPECT_EQ(plans(list), (std::vector<Plan>{Keep{}, Keep{}}));
  auto out = flatten(list);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->items.size(), 2u);
  EXPECT_EQ(out->report.kept, 2u);
}

TEST(Plans, PageWithoutTransparencyPassesThroughWithGroupFlagsCleared) {
  auto list = page({square(0, 0, 10, 10, tints({{0, 1}})),
                    group({square(5, 5, 15, 15, tints({{1, 1}}))}, 1.0f, 0, true, true)});
  // An isolated knockout group of opaque members is no transparency.
  auto out = flatten(list);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->items.size(), 2u);
  EXPECT_EQ(out->items[0], list.items[0]);
  // The kept group differs from its input in these two flags, so it is checked field by field
  // rather than by comparing whole items as for the square.
  const auto& g = std::get<GroupItem>(out->items[1]);
  EXPECT_FALSE(g.isolated);
  EXPECT_FALSE(g.knockout);
  EXPECT_EQ(out->report.kept, 2u);
  EXPECT_EQ(out->report.regions, 0u);
}

TEST(Flatten, HalfOpaqueGroupGivesHalfTintsAndAnUnchangedColourKeepsItsObject) {
  OverprintFlags op{true, true, false};
  auto list = page({square(0, 0, 50, 50, tints({{0, 1}})),
                    group({fill(shapes::square(25, 25, 75, 75), tints({{1, 0.6f}, {0, 0.0f}}))}, 0.5f)});
  // The flags must be set before flatten runs, since the piece outside the group is expected to
  // carry them over.
  std::get<FillItem>(list.items[0]).overprint = op;
  auto out = flatten(list);
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_EQ(out->report.flattened, 2u);
  // The three pieces are the first square alone, the overlap from 25 to 50, and the rest of the
  // group's square.
  EXPECT_EQ(out->report.flat_pieces, 3u);
  // Outside the group the piece is the first square's own colour object and overprint settings.
  bool found = false;
  for (const Item& it : out->items) {
    // std::get throws for any other item kind, so the loop also requires that the output holds
    // nothing but fills.
    const auto& f = std::get<FillItem>(it);
    // (10, 10) lies in the first square only, and (60, 60) further down in the group's square
    // only.
    if (f.path.winding({10, 10}) != 0) {
      EXPECT_EQ(f.paint, std::get<FillItem>(list.items[0]).paint);
      EXPECT_EQ(f.overprint, op);
      found = true;
    }
    if (f.path.winding({60, 60}) != 0) {
      // Composed: magenta half of 0.6, the zero cyan left out.
      EXPECT_EQ(f.paint, tints({{1, 0.3f}}));
      EXPECT_EQ(f.overprint, OverprintFlags{});
    }
  }
  // Without this flag the loop would also pass if no piece covered (10, 10).
  EXPECT_TRUE(found);
}

// A default list ends at ink 3, so 4 is the first id out of range. The failure comes back as an
// error value, unlike too deep nesting, which throws.
TEST(Flatten, InkErrorNamesTheInk) {
  auto list = page({group({square(0, 0, 10, 10, tints({{4, 1}}))}, 0.5f)});
  auto out = flatten(list);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().message(), "a color names ink InkId(4), which is not in the list's ink set");
}

TEST(Flatten, NothingComposedBelowHalfAByteAndNothingLeftGivesZeroProcessInks) {
  // Opacity 0.001: below half of 1/255, no piece; 0.002: a piece.
  for (auto [opacity, pieces] : {std::pair{0.0019f, 0u}, std::pair{0.002f, 1u}}) {
    // Half a byte step is 0.5 / 255, about 0.00196. Full cyan at 0.0019 stays under it and gives
    // no piece, and at 0.002 it passes.
    auto out = flatten(page({group({square(0, 0, 10, 10, tints({{0, 1}}))}, opacity)}));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->items.size(), pieces) << opacity;
  }
  // Half cyan multiplied onto paper at half opacity.
  auto out = flatten(page({group({square(0, 0, 10, 10, tints({{0, 0.5f}}))}, 0.5f, blend_code::multiply)}));
  ASSERT_TRUE(out);
  ASSERT_EQ(out->items.size(), 1u);
  // Multiply works on additive values: paper 1 times source 0.5 gives 0.5, a tint of 0.5, and half
  // opacity over paper brings it to 0.25. Inks that end at zero are dropped as long as another ink
  // remains.
  const auto& diff = std::get<Tints>(std::get<Solid>(std::get<FillItem>(out->items[0]).paint).color).tints;
  ASSERT_EQ(diff.size(), 1u);
  EXPECT_EQ(diff[0].first, 0);
  EXPECT_NEAR(diff[0].second, 0.25f, 1e-6);
  // Full cyan screened onto paper leaves no ink: the four process inks at 0, still knocking out.
  out = flatten(page({group({square(0, 0, 10, 10, tints({{0, 1.0f}}))}, 1.0f, blend_code::screen)}));
  ASSERT_TRUE(out);
  ASSERT_EQ(out->items.size(), 1u);
  // Screen of paper 1 with source 0 gives 1 + 0 − 0 = 1, which is tint 0. An empty tint list would
  // paint no ink at all, so the zeros are written out.
  EXPECT_EQ(std::get<FillItem>(out->items[0]).paint, tints({{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
}

// The upper square names cyan at 0 over a backdrop of cyan 0.6. With the nonzero mode on, a pure
// process colour leaves the 0.6 alone. With the mode off, or with a spot in the colour, the zero
// is painted and cyan drops to 0.
TEST(Flatten, NonzeroOverprintModeLeavesTheBackdropOnlyForProcessColours) {
  struct Case {
    Paint paint;
    bool nonzero_mode;
    float cyan;
    std::size_t painted_ink;
  };
  // Used only for its ink set, in which the added spot takes id 4.
  DisplayList probe;
  probe.inks.add(Spot{"Orange", CmykSpot{{0, 0.5f, 1, 0}}});
  const std::vector<Case> cases{
      {tints({{0, 0.0f}, {1, 0.7f}}), true, 0.6f, 1},
      {tints({{0, 0.0f}, {1, 0.7f}}), false, 0.0f, 1},
      {tints({{0, 0.0f}, {4, 0.7f}}), true, 0.0f, 4},
  };
  for (const auto& c : cases) {
    auto over = fill(shapes::square(20, 0, 60, 40), c.paint);
    std::get<FillItem>(over).overprint = {true, true, c.nonzero_mode};
    // The half-opaque group overlaps both squares and so draws them into the flattening. Without
    // it the page would hold no transparency and the overprint would not be resolved into pieces.
    auto list = page({square(0, 0, 40, 40, tints({{0, 0.6f}})), over,
                      group({square(30, 30, 70, 70, tints({{2, 1}}))}, 0.5f)});
    // This has to come before flatten, because the third case names ink 4 and would otherwise fail
    // with an ink error.
    list.inks = probe.inks;
    auto out = flatten(list);
    ASSERT_TRUE(out) << out.error().message();
    // (25, 10) lies in both squares but outside the transparent group, so the value comes from the
    // overprint alone.
    auto at = shown(*out, 5, {25, 10});
    EXPECT_NEAR(at[0], c.cyan, 1e-6);
    EXPECT_NEAR(at[c.painted_ink], 0.7f, 1e-6);
  }
}

TEST(Flatten, OpaqueMemberOverEverythingTransparentStaysVector) {
  auto top = square(0, 0, 100, 100, tints({{3, 1}}));
  auto list = page({square(10, 10, 30, 30, tints({{0, 1}})), group({square(20, 20, 40, 40, tints({{1, 1}}))}, 0.5f),
                    top});
  // The opaque top square is above the topmost transparent item: kept in its place.
  auto out = flatten(list);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->items.back(), top);
  // Inside a flattening group an opaque member that nothing transparent lies over stays vector.
  list = page({group({square(0, 0, 50, 50, tints({{1, 1}}))}, 0.5f), square(10, 10, 90, 90, tints({{3, 1}})),
               group({square(0, 0, 8, 8, tints({{0, 1}}))}, 0.5f)});
  out = flatten(list);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->report.kept, 1u);
  ASSERT_FALSE(out->items.empty());
  // The kept square comes out last although the small group follows it in the list. That does not
  // change the picture, as the group ends at 8 and the square starts at 10.
  EXPECT_EQ(out->items.back(), list.items[1]);
  // Where the kept square covers, nothing of the groups below is composed.
  EXPECT_NEAR(shown(*out, 4, {30, 30})[1], 0.0f, 1e-6);
  // Elsewhere the groups: the upper one knocks out half the lower one's magenta.
  EXPECT_NEAR(shown(*out, 4, {5, 5})[1], 0.25f, 1e-6);
  // The lower group leaves magenta 0.5. Cyan at half opacity then gives magenta 0.5 × 0.5 = 0.25
  // and cyan 0.5.
  EXPECT_NEAR(shown(*out, 4, {5, 5})[0], 0.5f, 1e-6);
}

TEST(Flatten, TaggedTextPiecesGoIntoOneGroupPerRun) {
  TextItem text;
  text.outline = shapes::square(0, 0, 20, 20);
  text.text = "Hi";
  text.paint = tints({{3, 1}});
  // A second run of the same text stays a span of its own.
  TextItem again = text;
  // This outline shares no area with the first run's, so the two can be told apart by point: (5,
  // 5) is only in the first and (26, 26) only in the second.
  again.outline = shapes::square(22, 22, 28, 28);
  auto list = page({square(10, 10, 30, 30, tints({{0, 1}})), Item{text}, Item{again},
                    group({square(15, 15, 25, 25, tints({{1, 1}}))}, 0.5f)});
  auto out = flatten(list);
  ASSERT_TRUE(out) << out.error().message();
  std::vector<const GroupItem*> tagged;
  // Pieces of the untagged square and group come out as bare fills. Only pieces belonging to a
  // tagged run are wrapped in a group.
  for (const Item& it : out->items)
    if (const auto* g = std::get_if<GroupItem>(&it)) tagged.push_back(g);
  ASSERT_EQ(tagged.size(), 2u);
  // The first run's pieces: alone, on the square and under the group (the topmost tagged shape).
  EXPECT_EQ(tagged[0]->text, std::optional<std::string>("Hi"));
  // The text is opaque black, so it looks the same alone and over the cyan square, and both parts
  // form one piece. The second is the corner from 15 to 20 under the half-opaque group.
  EXPECT_EQ(tagged[0]->items.size(), 2u);
  for (const Item& piece : tagged[0]->items) {
    const auto& path = std::get<FillItem>(piece).path;
    EXPECT_TRUE(path.winding({5, 5}) != 0 || path.winding({17, 17}) != 0);
    EXPECT_EQ(path.winding({26, 26}), 0);
  }
  EXPECT_EQ(tagged[1]->text, std::optional<std::string>("Hi"));
  for (const Item& piece : tagged[1]->items) EXPECT_EQ(std::get<FillItem>(piece).path.winding({5, 5}), 0);
}

TEST(Flatten, ImagesGradientsAndMaskedShapesMakeComplexRegionsMergedWhenTheyTouch) {
  ImageItem image;
  image.samples = Bytes(std::vector<std::uint8_t>(4, 0));
  image.width = image.height = 1;
  image.space = CmykSpace{};
  // Places the single CMYK pixel over 0 to 20 in both directions, where it overlaps the gradient
  // from 10 on.
  image.transform = {20, 0, 0, 20, 0, 0};
  Gradient gradient{{{0, Tints{{{0, 1}}}}, {1, NoInk{}}}, LinearShape{0, 0, 1, 0, {}}, {true, true}};
  GroupItem masked;
  masked.items.push_back(square(70, 70, 90, 90, tints({{0, 1}})));
  // Opacity and blend mode are left at their defaults, so the mask alone makes this group need
  // flattening.
  masked.mask = Boxed<Mask>(Mask{});
  auto list = page({Item{image}, fill(shapes::square(10, 10, 40, 30), gradient),
                    group({square(5, 5, 35, 35, tints({{1, 1}}))}, 0.5f), Item{masked}});
  auto out = flatten(list);
  ASSERT_TRUE(out) << out.error().message();
  // The image and the gradient touch: one region of both; the masked group is its own.
  ASSERT_EQ(out->regions.size(), 2u);
  EXPECT_EQ(out->report.complex_regions, out->regions.size());
  std::vector<std::vector<std::size_t>> items;
  for (const auto& r : out->regions) {
    items.push_back(r.items);
    EXPECT_EQ(r.reason.kind, RasterReason::Kind::complex);
    EXPECT_GE(r.path.area(), 0.0);
    // The position may equal the item count, which means after the last item.
    EXPECT_LE(r.at, out->items.size());
  }
  // The plain group is listed too, because it lies over both the image and the gradient. The
  // masked square from 70 to 90 touches none of them.
  EXPECT_EQ(items[0], (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(items[1], (std::vector<std::size_t>{3}));
}

/// A grid of `n` × `n` squares under a half-opaque square over all of them.
DisplayList grid(std::size_t n) {
  // Squares of side 6 stand 10 apart, and the cover runs from 3 to 10n − 7. For n = 4 it ends at
  // 33, so it cuts through the outer squares (0 to 6 and 30 to 36) and covers the inner ones
  // whole. Below n = 2 the cover has no area.
  std::vector<Item> items;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) items.push_back(square(i * 10.0, j * 10.0, i * 10.0 + 6, j * 10.0 + 6, tints({{0, 1}})));
  items.push_back(group({square(3, 3, n * 10.0 - 7, n * 10.0 - 7, tints({{1, 1}}))}, 0.5f));
  return page(std::move(items));
}

TEST(Flatten, TooManyRegionsPastTheLimitRasterisesTheGroupWhole) {
  auto list = grid(4);
  auto free = flatten(list, 0.01, std::numeric_limits<std::size_t>::max());
  ASSERT_TRUE(free);
  // The count is measured without a limit and then reused, so the test pins the limit's edge and
  // not an exact number of regions.
  const std::size_t regions = free->report.regions;
  ASSERT_GT(regions, 16u);
  // The limit is inclusive: exactly this many regions still flatten to pieces, and a limit one
  // lower turns the whole group into a raster.
  auto at_limit = flatten(list, 0.01, regions);
  ASSERT_TRUE(at_limit);
  EXPECT_TRUE(at_limit->report.groups.empty());
  EXPECT_GT(at_limit->report.flat_pieces, 0u);
  auto past = flatten(list, 0.01, regions - 1);
  ASSERT_TRUE(past);
  ASSERT_EQ(past->report.groups.size(), 1u);
  EXPECT_EQ(past->report.groups[0].reason, (RasterReason{RasterReason::Kind::too_many_regions, regions}));
  EXPECT_EQ(past->report.groups[0].items.size(), 17u);
  // The full count is reported even though none of the regions became a piece.
  EXPECT_EQ(past->report.regions, regions);
  EXPECT_EQ(past->report.flattened, 17u);
  EXPECT_EQ(past->report.flat_pieces, 0u);
  ASSERT_EQ(past->regions.size(), 1u);
  EXPECT_EQ(past->regions[0].items.size(), 17u);
  EXPECT_TRUE(past->items.empty());
}

TEST(Flatten, SweepBudgetRefusesBeforeAnyRegionAndRasterisesOverBoxes) {
  // 10,000 segments, past the sweep's 8,192, under a shadow.
  BezPath zigzag;
  zigzag.move_to({0, 0});
  // The points advance by 0.01 while y switches between 6 and 1, so the segments pile up without
  // the outline crossing itself.
  for (int i = 1; i < 10'000; ++i) zigzag.line_to({i * 0.01, (i % 2) * 5.0 + 1});
  zigzag.line_to({100, 0});
  zigzag.close_path();
  auto list = page({fill(zigzag, tints({{0, 1}})), group({square(10, 0, 20, 10, tints({{1, 1}}))}, 0.5f)});
  auto out = flatten(list);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->report.groups.size(), 1u);
  EXPECT_EQ(out->report.groups[0].reason.kind, RasterReason::Kind::too_many_regions);
  // The count is 0 because the sweep never ran. This differs from going past the region limit,
  // where the regions are counted first.
  EXPECT_EQ(out->report.regions, 0u);
  ASSERT_EQ(out->regions.size(), 1u);
  auto box = out->regions[0].path.bounding_box();
  ASSERT_TRUE(box);
  // The raster area reaches the zigzag's right end, not just the shadow's edge at 20.
  EXPECT_EQ(box->x1, 100);
}

TEST(Flatten, RingHoleShowsWhatLiesBelowInTheFlatPieces) {
  // Outer and inner squares drawn the same way round, filled even-odd: a ring with a hole.
  BezPath ring = shapes::square(10, 10, 90, 90);
  // The centre gets winding 2, which even-odd reads as outside and non-zero would read as inside.
  // If the rule were lost, the hole would show cyan 0.5.
  ring.extend(shapes::square(30, 30, 70, 70));
  auto list = page({fill(ring, tints({{0, 1}}), FillRule::even_odd),
                    group({square(0, 0, 100, 100, tints({{1, 1}}))}, 0.5f)});
  auto out = flatten(list);
  ASSERT_TRUE(out);
  auto hole = shown(*out, 4, {50, 50});
  EXPECT_NEAR(hole[0], 0.0f, 1e-6);
  EXPECT_NEAR(hole[1], 0.5f, 1e-6);
  auto band = shown(*out, 4, {20, 50});
  EXPECT_NEAR(band[0], 0.5f, 1e-6);
  EXPECT_NEAR(band[1], 0.5f, 1e-6);
}

TEST(Flatten, GroupsNestAsDeepAsTheReaderAllows) {
  auto nested = [](std::size_t depth) {
    Item it = square(0, 0, 10, 10, tints({{0, 1}}));
    // The first wrap is the innermost group and the only one with opacity below 1, so the
    // transparency has to be found through all the outer levels.
    for (std::size_t d = 0; d < depth; ++d) it = group({std::move(it)}, d == 0 ? 0.5f : 1.0f);
    return page({std::move(it)});
  };
  EXPECT_TRUE(flatten(nested(k_max_group_depth)));
  EXPECT_THROW((void)flatten(nested(k_max_group_depth + 1)), base::Fault);
}

// [SECTION] The flattened output against the oracle at random points.

struct Generator {
  // Seeded by the caller. All choices draw from this one sequence, so adding or removing a draw
  // changes every list that follows.
  std::mt19937 rng;
  std::optional<std::uint8_t> blend;  ///< every group's mode, when set

  float pick(std::initializer_list<float> v) { return *(v.begin() + rng() % v.size()); }

  Paint colour() {
    std::vector<std::pair<InkId, float>> pairs;
    // Each ink is named with a chance of one in three, sometimes at tint 0, which matters for
    // knockout and nonzero overprint. If none is drawn, the line below adds one so that the paint
    // is never empty.
    for (InkId ink = 0; ink < 5; ++ink)
      if (rng() % 3 == 0) pairs.emplace_back(ink, pick({0.0f, 0.1f, 0.3f, 0.5f, 0.8f, 1.0f}));
    if (pairs.empty()) pairs.emplace_back(InkId(rng() % 5), 0.6f);
    return tints(std::move(pairs));
  }

  BezPath shape() {
    switch (rng() % 5) {
      case 0: {
        std::uniform_real_distribution<double> pos(0, 70);
        auto g = shapes::glyph(U"gA&e"[rng() % 4], 40, {pos(rng), pos(rng) + 30});
        // If the glyph gives no outline, control falls through to a random shape.
        if (g) return *g;
        [[fallthrough]];
      }
      default: return shapes::random_shape(rng);
    }
  }

  Item leaf() {
    FillRule rule = rng() % 2 ? FillRule::even_odd : FillRule::non_zero;
    if (rng() % 6 == 0) {
      TextItem t;
      t.outline = shape();
      t.paint = colour();
      return Item{t};
    }
    Item f = fill(shape(), colour(), rule);
    if (rng() % 5 == 0) std::get<FillItem>(f).overprint = {true, true, rng() % 2 == 0};
    return f;
  }

  Item transparent(int depth) {
    std::vector<Item> children;
    const std::size_t n = 1 + rng() % 3;
    // Nesting stops at depth 2, so at most three groups lie inside one another.
    for (std::size_t i = 0; i < n; ++i) children.push_back(depth < 2 && rng() % 4 == 0 ? transparent(depth + 1) : leaf());
    std::uint8_t mode = blend ? *blend : std::uint8_t(rng() % 3 == 0 ? rng() % 16 : 0);
    auto g = group(std::move(children), pick({0.3f, 0.5f, 0.8f, 1.0f}), mode, rng() % 3 == 0, rng() % 4 == 0);
    auto& gi = std::get<GroupItem>(g);
    if (rng() % 5 == 0) gi.clip = shapes::circle({50, 50}, 35);
    // Masks are left out when a fixed mode is set, so that masked areas do not take points away
    // from the comparison of that mode.
    if (!blend && rng() % 12 == 0) gi.mask = Boxed<Mask>(Mask{});
    // Comes after the mask is drawn, since a mask alone is enough. A Normal group at full opacity
    // without one would not be transparent, so it gets 0.6.
    if (gi.opacity >= 1 && gi.blend == 0 && !gi.mask) gi.opacity = 0.6f;
    return g;
  }

  DisplayList list() {
    DisplayList l = page({});
    // colour() picks from five inks, and the fifth exists only through this spot.
    l.inks.add(Spot{"Orange", CmykSpot{{0, 0.5f, 1, 0}}});
    const std::size_t n = 4 + rng() % 5;
    for (std::size_t i = 0; i < n; ++i) l.items.push_back(rng() % 2 ? transparent(0) : leaf());
    return l;
  }
};

// The pointers refer into the items themselves, so the list must outlive them and stay unchanged.
// Clips count as well, because their edges also bound what is visible.
void collect(const Item& it, std::vector<const BezPath*>& out) {
  if (const auto* f = std::get_if<FillItem>(&it)) out.push_back(&f->path);
  if (const auto* t = std::get_if<TextItem>(&it)) out.push_back(&t->outline);
  if (const auto* g = std::get_if<GroupItem>(&it)) {
    if (g->clip) out.push_back(&*g->clip);
    for (const Item& c : g->items) collect(c, out);
  }
}

/// Whether every path encloses the same near `p` (windings equal in a ring of `r` around it).
bool away_from_edges(const std::vector<const BezPath*>& paths, Point p, double r) {
  // Comparing windings is stricter than comparing inside with outside: a step from 1 to 2 also
  // rejects the point, although non-zero fill covers both sides. The eight ring points are 45
  // degrees apart.
  for (const auto* path : paths) {
    int w = path->winding(p);
    for (int k = 0; k < 8; ++k) {
      double a = k * 0.785398163;
      if (path->winding({p.x + r * std::cos(a), p.y + r * std::sin(a)}) != w) return false;
    }
  }
  return true;
}

// Besides mismatches, the counts show how much a run really exercised. Callers set lower limits on
// them so that a run that skips nearly everything cannot pass.
struct Tally {
  std::size_t compared = 0, coloured = 0, overprinted = 0, rough = 0, mismatches = 0;
};

// The generator is taken by value and the draws do not depend on the swap, so two calls with the
// same seed see the same lists and points.
Tally compare(Generator gen, std::size_t lists, std::size_t points, std::optional<std::pair<std::uint8_t, std::uint8_t>> swap) {
  Tally t;
  std::uniform_real_distribution<double> pos(0, 100);
  for (std::size_t l = 0; l < lists; ++l) {
    DisplayList list = gen.list();
    auto out = flatten(list);
    EXPECT_TRUE(out) << out.error().message();
    // EXPECT_TRUE does not stop the function, so a failed list has to be skipped before its result
    // is read.
    if (!out) continue;
    std::vector<const BezPath*> paths;
    for (const Item& it : list.items) collect(it, paths);
    const std::size_t inks = list.inks.inks().size();
    for (std::size_t k = 0; k < points; ++k) {
      Point p{pos(gen.rng), pos(gen.rng)};
      if (!away_from_edges(paths, p, 0.1)) continue;
      testing::PointOracle oracle(inks, p);
      if (swap) oracle.swap_mode(swap->first, swap->second);
      // This walk must come before rough and overprinted are read below, as they describe what it
      // met at this point.
      auto want = oracle.over_paper(list.items);
      bool in_complex = std::any_of(out->regions.begin(), out->regions.end(),
                                    [&](const ComplexRegion& r) { return r.path.winding(p) != 0; });
      if (oracle.rough) {
        ++t.rough;
        continue;
      }
      // A point the oracle can compose exactly must not have been given up to a raster region.
      EXPECT_FALSE(in_complex) << "list " << l << " at " << p.x << ", " << p.y;
      auto got = shown(*out, inks, p);
      bool same = true;
      // One byte step per ink is allowed, which leaves room for the faint pieces that flatten
      // drops below half a step.
      for (std::size_t i = 0; i < inks; ++i) same = same && std::fabs(got[i] - want.v[i]) <= 1.0f / 255;
      if (!same) {
        ++t.mismatches;
        // With a swapped mode, differences are expected and only counted. Without one, each is a
        // test failure.
        if (!swap) {
          ADD_FAILURE() << "list " << l << " at " << p.x << ", " << p.y << " ink 0: " << got[0] << " vs " << want.v[0];
        }
      }
      ++t.compared;
      if (std::any_of(want.v.begin(), want.v.end(), [](float v) { return v > 0; })) ++t.coloured;
      if (oracle.overprinted) ++t.overprinted;
    }
  }
  return t;
}

TEST(FlattenProperty, FlatPiecesShowTheComposedStackAtRandomPoints) {
  Tally t = compare(Generator{std::mt19937(20270102), std::nullopt}, 40, 120, std::nullopt);
  EXPECT_EQ(t.mismatches, 0u);
  // Up to 40 × 120 = 4,800 points are drawn. Those near an edge or marked rough are not compared,
  // hence the lower limit.
  EXPECT_GT(t.compared, 2000u);
  EXPECT_GT(t.coloured, 1000u);
  EXPECT_GT(t.overprinted, 300u);
  EXPECT_GT(t.rough, 0u);
}

TEST(FlattenProperty, OracleWithOneBlendModeSwappedDisagrees) {
  // Every group Multiply; the oracle reads Multiply as Screen.
  Tally t = compare(Generator{std::mt19937(7), blend_code::multiply}, 10, 120, std::pair{blend_code::multiply, blend_code::screen});
  EXPECT_GT(t.compared, 200u);
  EXPECT_GT(t.mismatches, 20u);
  // Unswapped, the same lists agree.
  Tally same = compare(Generator{std::mt19937(7), blend_code::multiply}, 10, 120, std::nullopt);
  EXPECT_EQ(same.mismatches, 0u);
}

}  // namespace
}  // namespace vt::prepress::flatten::compose
