/*
 * Tests live corners in two ways: a board with real items and layers shows which selections yield
 * a live frame, and frames built by hand, without a document, check the measuring and editing. The
 * usual hand-built frame is 100 by 50 with its default transform, so canvas and own coordinates
 * agree and radii are capped at 25. Cases that need a degenerate, narrow, low or scaled frame
 * alter a copy of it.
 */
#include "base/json.h"

#include <vector>

#include <gtest/gtest.h>

#include "doc/layer.h"
#include "geom/shapes.h"
#include "tools/corners/corners.h"
#include "tools/layout.h"
#include "tools/snap/tests/snap_kit.h"

namespace vt::tools::corners {
namespace {

using geom::CornerShape;
using snap::kit::Board;

// Zoom is a parameter because the minimum side is measured on screen.
engine::ToolContext context(const Board& b, std::vector<doc::ItemId> selected, double zoom = 1.0) {
  return b.context(snap::kit::nothing_on(), zoom, doc::Selection::of_items(std::move(selected)));
}

/// The frame 100–200 × 100–150 drawn 1:1, with the corners given.
LiveFrame frame(const geom::CornerOptions& c = {}) {
  LiveFrame f;
  f.corners = c;
  f.id = doc::ItemId{7};
  // The order runs from the top-left corner to the right and round, so corners 0 and 1 share the
  // top edge, 2 and 3 the bottom one.
  f.pts = {geom::Point{100, 100}, {200, 100}, {200, 150}, {100, 150}};
  return f;
}

void expect_near(geom::Point a, geom::Point b) {
  // The points come out of square roots and divisions, so they are compared with a small margin.
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
}

TEST(LiveCorners, OnlyForOneLargeEnoughPlainUnlockedRectangle) {
  Board b;
  // 100 by 40: exactly the minimum side at zoom 1, so the smallest step below that zoom must fail.
  const doc::ItemId wide = b.put_rect({100, 100, 200, 140});
  const doc::ItemId narrow = b.put_rect({300, 100, 330, 200});
  doc::Item oval = b.rect({100, 300, 200, 400});
  // Only the shape field changes, so the shape test has to turn this item away.
  oval.shape = doc::Shape::oval;
  const doc::ItemId ellipse = b.put(std::move(oval));
  doc::Item curved = b.rect({300, 300, 400, 400});
  // Handles on a single anchor are enough to disqualify a path.
  curved.path.subpaths[0].anchors[1] = geom::Anchor::with_handles({400, 300}, {390, 300}, {410, 300});
  const doc::ItemId handle = b.put(std::move(curved));
  doc::Item locked_item = b.rect({100, 500, 200, 600});
  locked_item.locked = true;
  const doc::ItemId locked = b.put(std::move(locked_item));
  // The group is judged itself, not through its member, which would qualify as a 100 by 100
  // rectangle.
  const doc::ItemId group = b.put(b.group({b.rect({300, 500, 400, 600})}));
  doc::Layer layer = b.d.layers.front();
  // The copied layer needs an id of its own: layers are matched by id, so sharing one would make
  // items on the front layer count as locked.
  layer.id = doc::LayerId{b.d.alloc()};
  layer.locked = true;
  b.d.layers.push_back(layer);
  doc::Item on_locked = b.rect({500, 100, 600, 200});
  on_locked.layer = layer.id;
  const doc::ItemId on_locked_layer = b.put(std::move(on_locked));

  const auto live = [&](std::vector<doc::ItemId> ids, double zoom = 1.0) { return live_frame(context(b, std::move(ids), zoom)); };
  ASSERT_TRUE(live({wide}));
  EXPECT_EQ(live({wide})->id, wide);
  // Point 2 is the bottom-right corner, which pins the path order the edge pairs depend on.
  EXPECT_EQ(live({wide})->pts[2], (geom::Point{200, 140}));
  // The shorter side on screen against 40 px, on both sides of it.
  EXPECT_FALSE(live({wide}, 0.999));
  EXPECT_FALSE(live({narrow}, 1.0)) << "30 points at zoom 1";
  EXPECT_TRUE(live({narrow}, 2.0)) << "60 px at zoom 2";
  for (const doc::ItemId id : {ellipse, handle, locked, group, on_locked_layer}) EXPECT_FALSE(live({id})) << id.value;
  EXPECT_FALSE(live({wide, narrow})) << "two items";
  EXPECT_FALSE(live({})) << "nothing";
  engine::ToolContext text = context(b, {wide});
  // An empty text selection will do, since live_frame asks only whether one is present.
  text.selection.text = doc::TextSel{};
  EXPECT_FALSE(live_frame(text)) << "text selected";
}

TEST(LiveCorners, DiamondsSitAtTheRadiusAtLeast12PxOutAndAtMostHalfWay) {
  struct Case {
    const char* what;
    double zoom;
    geom::CornerOptions corners;
    std::vector<geom::Point> want;
  };
  const Case cases[] = {
      {"no radius: 12 px from each corner", 1.0, {}, {{112, 100}, {188, 100}, {188, 150}, {112, 150}}},
      {"no radius at zoom 4: 3 points", 4.0, {}, {{103, 100}, {197, 100}, {197, 150}, {103, 150}}},
      // 12 px are 60 points at zoom 0.2, past the 100-long edges' middle.
      {"a short edge on screen: its middle", 0.2, {}, {{150, 100}, {150, 100}, {150, 150}, {150, 150}}},
      {"the radius when farther than 12 px", 1.0, geom::CornerOptions::uniform(CornerShape::rounded, 20),
       {{120, 100}, {180, 100}, {180, 150}, {120, 150}}},
      // A radius is never more than half the shortest side (25 here).
      {"a radius past half the shortest side", 1.0, geom::CornerOptions::uniform(CornerShape::bevel, 40),
       {{125, 100}, {175, 100}, {175, 150}, {125, 150}}},
      {"a shape of none has no radius", 1.0, geom::CornerOptions::uniform(CornerShape::none, 20),
       {{112, 100}, {188, 100}, {188, 150}, {112, 150}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The points come in corner order, so each is compared with the expected point of the same
    // index.
    const std::vector<geom::Point> got = frame(c.corners).diamonds(c.zoom);
    ASSERT_EQ(got.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) expect_near(got[k], c.want[k]);
  }
  // Through a transform the 12 px are measured on the canvas.
  LiveFrame scaled = frame();
  scaled.xf = geom::Affine::scale(2.0);
  // At scale 2, 12 canvas units are 6 own units: own x 106 lands at 212.
  expect_near(scaled.diamonds(1.0)[0], {212, 200});
  // A degenerate edge drops its diamonds, and then none can be hit.
  LiveFrame flat = frame();
  // Corners 0 and 1 lose their edge, while 2 and 3 keep theirs of length 100.
  flat.pts[1] = flat.pts[0];
  EXPECT_EQ(flat.diamonds(1.0).size(), 2u);
  // The point is exactly where corner 3's diamond stands, so the miss comes from the missing
  // diamonds and not from distance.
  EXPECT_EQ(flat.diamond_at({112, 150}, 1.0, 5.0), std::nullopt);
}

TEST(LiveCorners, TheNearestDiamondTheSwitchAndDragDistances) {
  const LiveFrame f = frame();
  // The diamond is at (112, 100): 4 away is within the tolerance of 5, and 5.1 in the next check
  // is not.
  EXPECT_EQ(f.diamond_at({112, 104}, 1.0, 5.0), 0u);
  EXPECT_EQ(f.diamond_at({112, 105.1}, 1.0, 5.0), std::nullopt);
  EXPECT_EQ(f.diamond_at({187, 101}, 1.0, 5.0), 1u);
  // Two diamonds 4 apart on a narrow frame: the nearer wins, the lower index on a tie.
  LiveFrame narrow = frame();
  // On an edge 24 long, 12 px is also the middle, so both diamonds of that edge share the point at
  // x 112.
  narrow.pts = {geom::Point{100, 100}, {124, 100}, {124, 150}, {100, 150}};
  EXPECT_EQ(narrow.diamond_at({112, 100}, 1.0, 5.0), 0u) << "both at the middle";
  EXPECT_EQ(narrow.diamond_at({112, 150}, 1.0, 5.0), 2u);
  // One unit off, the two are still equally far, so the tie goes to corner 2 again.
  EXPECT_EQ(narrow.diamond_at({113, 150}, 1.0, 5.0), 2u);
  // 11.5 px below the top-right corner.
  expect_near(f.widget(1.0), {200, 111.5});
  // At zoom 2 the 11.5 px cover 5.75 canvas units.
  expect_near(f.widget(2.0), {200, 105.75});
  // A drag counts along the corner's edge only: corner 1 runs leftwards.
  EXPECT_EQ(f.drag_delta(0, {112, 100}, {130, 140}), 18.0);
  // The direction is (-1, 0), so moving x by -18 counts as +18, and the y change of -10 adds
  // nothing.
  EXPECT_EQ(f.drag_delta(1, {188, 100}, {170, 90}), 18.0);
  EXPECT_EQ(f.drag_delta(4, {0, 0}, {1, 1}), std::nullopt);
  LiveFrame squashed = frame();
  // The determinant is 1e-13, below the 1e-12 limit, though the edge itself is sound.
  squashed.xf = geom::Affine::scale_non_uniform(1.0, 1e-13);
  EXPECT_EQ(squashed.drag_delta(0, {0, 0}, {1, 1}), std::nullopt);
}

TEST(LiveCorners, DraggingAndCyclingShapes) {
  using geom::Corner;
  // The corners cover no shape, a shape with a size, and a shape without a size.
  const geom::CornerOptions mixed{{Corner{CornerShape::none, 0}, Corner{CornerShape::fancy, 6},
                                   Corner{CornerShape::bevel, 0}, Corner{CornerShape::rounded, 3}}};
  const LiveFrame f = frame(mixed);
  // All four take the radius; a corner without a shape becomes rounded.
  EXPECT_EQ(f.dragged(2, false, 10).corners,
            (std::array{Corner{CornerShape::rounded, 10}, Corner{CornerShape::fancy, 10}, Corner{CornerShape::bevel, 10},
                        Corner{CornerShape::rounded, 10}}));
  EXPECT_EQ(f.dragged(0, true, 10).corners,
            (std::array{Corner{CornerShape::rounded, 10}, mixed.corners[1], mixed.corners[2], mixed.corners[3]}));
  EXPECT_EQ(f.dragged(1, true, 99).corners[1], (Corner{CornerShape::fancy, 25})) << "at most half the shortest side";
  // A negative radius stops at 0 and the shape survives.
  EXPECT_EQ(f.dragged(1, true, -4).corners[1], (Corner{CornerShape::fancy, 0}));
  // Cycling: fancy goes back to rounded, none to rounded with min(12, 25).
  EXPECT_EQ(f.cycled(1, false).corners[1], (Corner{CornerShape::rounded, 6}));
  EXPECT_EQ(f.cycled(0, false).corners, (std::array{Corner{CornerShape::rounded, 12}, mixed.corners[1], mixed.corners[2],
                                                    mixed.corners[3]}));
  EXPECT_EQ(f.cycled(3, false).corners[3], (Corner{CornerShape::inverse_rounded, 3}));
  // Corner 2's bevel turns into fancy for all four. Sizes 6 and 3 stay, and the two corners at 0
  // take 12.
  EXPECT_EQ(f.cycled(2, true).corners,
            (std::array{Corner{CornerShape::fancy, 12}, Corner{CornerShape::fancy, 6}, Corner{CornerShape::fancy, 12},
                        Corner{CornerShape::fancy, 3}}));
  // On a frame 16 high the default size is half of it.
  LiveFrame low = frame();
  low.pts = {geom::Point{0, 0}, {100, 0}, {100, 16}, {0, 16}};
  EXPECT_EQ(low.cycled(0, false).corners[0], (Corner{CornerShape::rounded, 8}));
}

TEST(LiveCorners, ParamsForTheCommand) {
  EXPECT_EQ(params(doc::ItemId{7}, geom::CornerOptions::uniform(CornerShape::rounded, 6)),
            base::json::Value::parse(R"({"ids":[7],"corners":[{"shape":"rounded","size":6.0},{"shape":"rounded","size":6.0},
                                        {"shape":"rounded","size":6.0},{"shape":"rounded","size":6.0}]})"));
  const char* names[] = {"none", "rounded", "inverseRounded", "inset", "bevel", "fancy"};
  // The cast from 0 to 5 pins the order of the enumeration along with the names.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(shape_id(static_cast<CornerShape>(k)), names[k]);
}

}  // namespace
}  // namespace vt::tools::corners
