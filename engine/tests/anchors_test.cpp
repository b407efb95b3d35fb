/*
 * Drives the path-editing commands through small scripts and compares the resulting anchors,
 * handles and selection with values worked out by hand. Each test builds a sheet of named items,
 * and a script line gives a command, its parameters and an expected result, error or inspected
 * document value, with $name standing for an item's id. The commands of a test act on the same
 * sheet in turn, so later lines rely on what earlier ones changed. Automatic smoothing is also
 * called directly on anchor lists, without a document.
 */
#include "base/json.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/cmd/anchors/anchors.h"
#include "engine/tests/path_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using namespace path_kit;
namespace anchors = cmd::anchors;

TEST(AnchorAdd, ToleranceScalesWithTheItem) {
  // A path drawn at 200 %: 3 pt off is 1.5 in its coordinates against 4 / 2 = 2.
  Sheet s([](Build& b) {
    b.put("p", path_item(b.d, {poly({{0, 0}, {50, 0}}, false)}, doc::Shape::path, geom::Affine::scale(2)));
    b.put("rect", path_item(b.d, {poly({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, true)}, doc::Shape::rectangle));
    b.put("line", path_item(b.d, {poly({{0, 50}, {40, 50}}, false)}, doc::Shape::graphic_line));
    // A single anchor makes no segment, so there is nothing to add to even when the click is
    // exactly on it.
    b.put("dot", path_item(b.d, {poly({{5, 5}}, false)}));
  });
  // The order matters on $p. The first click splits 0–50 at 20, so the third, at 40 in the path's
  // coordinates, falls in the second segment and becomes anchor 2. There 9 pt is 4.5, beyond the
  // default 2 but within 10 / 2 = 5. An extra anchor turns the rectangle into a plain path, while
  // the line stays a line.
  s.runs(R"~(path.addAnchor {"id": $p, "at": [40, 3], "$expect": {"result": {"subpath": 0, "anchor": 1}}}
path.addAnchor {"id": $p, "at": [40, 9], "$expect": {"error": "invalid parameters for `path.addAnchor`: not on the path"}}
path.addAnchor {"id": $p, "at": [80, 9], "tolerance": 10, "$expect": {"result": {"subpath": 0, "anchor": 2}}}
path.addAnchor {"id": $rect, "at": [0, 0], "$expect": {"result": {"subpath": 0, "anchor": 1}, "inspect": {"/spreads/0/items/1/kind": "<path>"}}}
path.addAnchor {"id": $line, "at": [20, 50], "$expect": {"inspect": {"/spreads/0/items/2/kind": "<line>"}}}
path.addAnchor {"id": $dot, "at": [5, 5], "$expect": {"error": "invalid parameters for `path.addAnchor`: the object has no path"}}
path.addAnchor {"id": $p, "$expect": {"error": "invalid parameters for `path.addAnchor`: missing at"}})~");
  expect_point(s.sub("p").anchors[1].point, {20, 0});
  // At an existing anchor the new one lands just beside it (t is at least 0.0001), never on it.
  const geom::SubPath& rect = s.sub("rect");
  // The corner also ends the closing edge from (0, 20). Index 1 shows that the new anchor went
  // onto the first edge instead.
  EXPECT_GT(rect.anchors[1].point.distance(rect.anchors[0].point), 0.0);
  EXPECT_LT(rect.anchors[1].point.distance(rect.anchors[0].point), 0.01);
}

TEST(AnchorDelete, OpensRemovesAndDeselects) {
  Sheet s([](Build& b) {
    b.put("tri", path_item(b.d, {poly({{0, 0}, {10, 0}, {5, 8}}, true)}));
    b.put("pair", path_item(b.d, {poly({{0, 0}, {10, 0}}, false)}));
  });
  // The first deletion leaves the triangle with anchors 0 and 1, which is why anchor 2 is refused
  // afterwards. "deleted" tells whether the whole object went, not the anchor.
  s.runs(R"~(path.deleteAnchor {"id": $tri, "anchor": 1, "$expect": {"result": {"deleted": false}}}
path.deleteAnchor {"id": $tri, "subpath": 1, "anchor": 0, "$expect": {"error": "invalid parameters for `path.deleteAnchor`: no such subpath"}}
path.deleteAnchor {"id": $tri, "anchor": 2, "$expect": {"error": "invalid parameters for `path.deleteAnchor`: no such anchor"}}
path.deleteAnchor {"id": $tri, "$expect": {"error": "invalid parameters for `path.deleteAnchor`: missing anchor"}})~");
  EXPECT_FALSE(s.sub("tri").closed);
  EXPECT_EQ(points_of(s.sub("tri")), (std::vector<geom::Point>{{0, 0}, {5, 8}}));
  // Both items are selected so that the next deletion has an entry to drop and one to keep.
  s.session.active()->selection = doc::Selection::of_items({s.id("pair"), s.id("tri")});
  // One anchor of two would leave no segment, so the object itself is removed, and its id leaves
  // the selection with it.
  s.runs(R"~(path.deleteAnchor {"id": $pair, "anchor": 0, "$expect": {"result": {"deleted": true}, "inspect": {"/selection/items": [$tri]}}})~");
  EXPECT_EQ(s.doc().item(s.id("pair")), nullptr);
}

TEST(AnchorConvert, CornersSmoothHandlesAndDrags) {
  Sheet s([](Build& b) {
    geom::SubPath sub = poly({{0, 0}, {30, 0}, {30, 30}}, false);
    // One handle is enough for the anchor to count as smooth, so a conversion without "corner"
    // turns it into a corner.
    sub.anchors[0].out_handle = {5, 5};
    b.put("p", path_item(b.d, {sub}));
    b.put("line", path_item(b.d, {poly({{0, 0}, {30, 0}}, false)}, doc::Shape::graphic_line));
  });
  // Without "corner" or "to" the command toggles by the handles present: anchor 0 loses its
  // handle, anchor 1 gains two. "to" drags out a handle, and "corner" fixes the outcome whatever
  // the anchor was.
  s.runs(R"~(path.convertAnchor {"id": $p, "anchor": 0, "$expect": {"result": {"kind": "corner"}}}
path.convertAnchor {"id": $p, "anchor": 1, "$expect": {"result": {"kind": "smooth"}}}
path.convertAnchor {"id": $p, "anchor": 2, "to": [40, 30], "$expect": {"result": {"kind": "smooth"}}}
path.convertAnchor {"id": $line, "anchor": 0, "corner": false, "$expect": {"result": {"kind": "smooth"}}}
path.convertAnchor {"id": $line, "anchor": 1, "corner": true, "$expect": {"result": {"kind": "corner"}}})~");
  const geom::SubPath& p = s.sub("p");
  EXPECT_FALSE(p.anchors[0].has_out());
  // Along the line from (0, 0) to (30, 30), a third of each neighbour's distance.
  const double leg = 10.0 / std::sqrt(2.0);
  // Both neighbours are 30 away, so each handle is 10 long, about 7.07 on each axis: in at (22.93,
  // -7.07) and out at (37.07, 7.07).
  expect_point(p.anchors[1].in_handle, {30 - leg, -leg});
  expect_point(p.anchors[1].out_handle, {30 + leg, leg});
  expect_point(p.anchors[2].out_handle, {40, 30});
  // The in handle mirrors the dragged one about the anchor at (30, 30).
  expect_point(p.anchors[2].in_handle, {20, 30});
  // The first anchor of an open line: both handles along the line, a third of its length.
  const geom::Anchor& first = s.sub("line").anchors[0];
  expect_point(first.out_handle, {10, 0});
  expect_point(first.in_handle, {-10, 0});
}

TEST(AnchorSmoothAuto, NeighboursOpenAndClosed) {
  const std::vector<geom::Anchor> square = poly({{0, 0}, {30, 0}, {30, 30}, {0, 30}}, true).anchors;
  // Closed: anchor 0's neighbours are the last anchor and anchor 1.
  const geom::Anchor a = anchors::smooth_auto(square, 0, true);
  // The neighbours (0, 30) and (30, 0) give the direction (1, -1) / √2, and a third of 30 gives
  // the length 10.
  expect_point(a.out_handle, {10 / std::sqrt(2.0), -10 / std::sqrt(2.0)});
  // Open: anchor 0 has no previous point, so both lengths come from the next.
  const geom::Anchor b = anchors::smooth_auto(square, 0, false);
  expect_point(b.in_handle, {-10, 0});
  // Coinciding neighbours leave the anchor as it is.
  const std::vector<geom::Anchor> folded = poly({{0, 0}, {5, 5}, {0, 0}}, false).anchors;
  // Both neighbours are at (0, 0), so the line between them has no direction to lay handles along.
  EXPECT_EQ(anchors::smooth_auto(folded, 1, false), folded[1]);
}

TEST(AnchorConvertPoints, KindsSelectionAndLocks) {
  Sheet s([](Build& b) {
    geom::SubPath sub = poly({{0, 0}, {20, 0}, {40, 0}}, false);
    // Handles of unequal length, 10 in and 30 out, let the symmetrical conversion show that it
    // takes their mean, 20.
    sub.anchors[1] = {{20, 0}, {10, 0}, {50, 0}, geom::AnchorKind::smooth};
    b.put("p", path_item(b.d, {sub}));
    b.put("q", path_item(b.d, {poly({{0, 9}, {9, 9}}, false)}));
    doc::Item locked = path_item(b.d, {poly({{0, 0}, {1, 1}}, false)});
    locked.locked = true;
    b.put("locked", std::move(locked));
  });
  // Kind names are case-sensitive. The count covers the end anchors as well as the middle one.
  s.runs(R"~(path.convertPoints {"kind": "Smooth", "ids": [$p], "$expect": {"error": "invalid parameters for `path.convertPoints`: unknown kind `Smooth`"}}
path.convertPoints {"kind": "symmetrical", "ids": [$p], "$expect": {"result": {"converted": 3}}})~");
  const geom::Anchor& mid = s.sub("p").anchors[1];
  EXPECT_NEAR(mid.in_handle.distance(mid.point), 20.0, 1e-9);
  EXPECT_NEAR(mid.out_handle.distance(mid.point), 20.0, 1e-9);
  // Symmetrical is a way of setting the handles; the anchor's stored kind is still smooth.
  EXPECT_EQ(mid.kind, geom::AnchorKind::smooth);
  // Selected points first; with none, every point of the selected paths, the locked one left out.
  s.session.active()->selection = doc::Selection::of_items({s.id("q"), s.id("locked")});
  // The same point is listed twice and counts twice in the result. The selected items q and locked
  // add nothing while points are selected.
  s.session.active()->selection.anchors = {{s.id("p"), 0, 1}, {s.id("p"), 0, 1}};
  s.runs(R"~(path.convertPoints {"kind": "corner", "$expect": {"result": {"converted": 2}}})~");
  EXPECT_EQ(s.sub("p").anchors[1].kind, geom::AnchorKind::corner);
  s.session.active()->selection.anchors.clear();
  // The count is now q's two anchors, and "kind" may be left out. A locked path is passed over
  // when it comes from the selection, but naming it in "ids" is an error.
  s.runs(R"~(path.convertPoints {"$expect": {"result": {"converted": 2}}}
path.convertPoints {"ids": [$locked], "$expect": {"error": "invalid parameters for `path.convertPoints`: the path is locked"}})~");
}

TEST(AnchorErase, PiecesTiesAndRemovalLeavesTheSelection) {
  Sheet s([](Build& b) {
    b.put("long", path_item(b.d, {poly({{0, 0}, {30, 0}, {60, 0}, {90, 0}}, false)}));
    // The drag over this item covers x from 10 to 20 on both subpaths alike, which makes the tie.
    // Cutting one of them gives two pieces, three subpaths with the other.
    b.put("two", path_item(b.d, {poly({{0, 40}, {30, 40}}, false), poly({{0, 60}, {30, 60}}, false)}));
    b.put("short", path_item(b.d, {poly({{0, 80}, {10, 80}}, false)}));
  });
  // The short path is selected too, so that its removal can be seen in the selection.
  s.session.active()->selection = doc::Selection::of_items({s.id("short"), s.id("long")});
  // The middle third: two pieces.
  s.runs(R"~(path.erase {"id": $long, "points": [[30, 1], [45, 0], [60, -1], "x"], "$expect": {"result": {"subpaths": 2}}}
path.erase {"id": $long, "points": [[30, 9]], "$expect": {"error": "invalid parameters for `path.erase`: the drag didn't touch the path"}}
path.erase {"id": $two, "points": [[10, 40], [20, 40], [10, 60], [20, 60]], "$expect": {"result": {"subpaths": 3}}}
path.erase {"id": $short, "points": [[-1, 80], [11, 80]], "$expect": {"result": {"deleted": true}, "inspect": {"/selection/items": [$long]}}})~");
  // The cuts fall at the ends of the dragged stretch, 30 and 60, leaving 0–30 and 60–90. The entry
  // "x" is not a point and is passed over.
  EXPECT_EQ(s.sub("long", 0).anchors.back().point.x, 30.0);
  EXPECT_EQ(s.sub("long", 1).anchors.front().point.x, 60.0);
  // On a tie the later subpath is cut: the first stays whole.
  EXPECT_EQ(points_of(s.sub("two", 0)), (std::vector<geom::Point>{{0, 40}, {30, 40}}));
}

TEST(AnchorSmooth, RefitsOrKeepsTheSubpath) {
  std::vector<geom::Point> wave;
  // A zigzag of 41 anchors, 2.5 apart in x and swinging by 0.4 in y, gives the refit small bumps
  // to flatten.
  for (int k = 0; k <= 40; ++k) wave.push_back({k * 2.5, (k % 2) * 0.4});
  Sheet s([&](Build& b) { b.put("wave", path_item(b.d, {poly(wave, false)})); });
  s.runs(R"~(path.smooth {"id": $wave, "points": [[0, 0], [50, 0], [100, 0]], "$expect": {"result": {"subpaths": 1}}}
path.smooth {"id": $wave, "points": [[500, 0]], "$expect": {"error": "invalid parameters for `path.smooth`: the drag didn't touch the path"}})~");
  // The exact number depends on the curve fit, so only a reduction is asked for.
  EXPECT_LT(s.sub("wave").anchors.size(), wave.size());
  // A stretch too short to fit two anchors leaves the subpath as it was, and still answers.
  const geom::SubPath refit = s.sub("wave");
  // The copy in refit was taken before this command, so the comparison shows any change the
  // command makes.
  s.runs(R"~(path.smooth {"id": $wave, "points": [[0, 0]], "$expect": {"result": {"subpaths": 1}}})~");
  EXPECT_EQ(s.sub("wave"), refit);
}

TEST(AnchorJoin, PairsEndsAndRepeatedIds) {
  Sheet s([](Build& b) {
    b.put("a", path_item(b.d, {poly({{0, 0}, {10, 0}}, false)}));
    // Its nearest end to a's last is its last: reversed, then merged at (10, 0).
    b.put("b", path_item(b.d, {poly({{20, 5}, {10.005, 0}}, false), poly({{0, 90}, {5, 90}}, false)}));
    // The item's own transform puts its ends at (0, 30) and (10, 30) on the spread. The join has
    // to carry them into the coordinates of a, not copy the raw points at y = 20.
    b.put("c", path_item(b.d, {poly({{0, 20}, {10, 20}}, false)}, doc::Shape::path, geom::Affine::translate({0, 10})));
    b.put("d", path_item(b.d, {poly({{0, 40}, {10, 40}}, false), poly({{0, 50}, {10, 50}}, false)}));
    b.put("closed", path_item(b.d, {poly({{0, 0}, {1, 0}, {1, 1}}, true)}));
  });
  // The first id survives and takes in the other path, so $a can be used again. $d given twice
  // counts as one path and closes both of its subpaths; by the last line d is therefore closed
  // too, and no open path is left to join.
  s.runs(R"~(path.join {"ids": [$a, $b], "$expect": {"result": {"id": $a}, "inspect": {"/selection/items": [$a]}}}
path.join {"ids": [$a, $c]}
path.join {"ids": [$a, $d, $closed], "$expect": {"error": "invalid parameters for `path.join`: select one or two open paths"}}
path.join {"ids": [$d, $d], "$expect": {"result": {"id": $d, "closed": 2}}}
path.join {"ids": [$closed], "$expect": {"error": "invalid parameters for `path.join`: the path is already closed"}}
path.join {"ids": [$closed, $d], "$expect": {"error": "invalid parameters for `path.join`: select two open paths"}})~");
  // The joined paths are gone as objects, since their points now belong to a.
  EXPECT_EQ(s.doc().item(s.id("b")), nullptr);
  EXPECT_EQ(s.doc().item(s.id("c")), nullptr);
  // b's near end merged into (10, 0); then c, whose end (10, 30) is nearest a's last (20, 5),
  // follows reversed after a new segment.
  EXPECT_EQ(points_of(s.sub("a")),
            (std::vector<geom::Point>{{0, 0}, {10, 0}, {20, 5}, {10, 30}, {0, 30}}));
  EXPECT_TRUE(s.sub("d", 0).closed && s.sub("d", 1).closed);
  // A text frame is no candidate: with one path beside it, that path closes.
  s.runs(R"(frame.create {"rect": [0, 0, 50, 50], "content": "text"})");
  // The new frame is the last item of the spread. Its id is registered here so that $frame works
  // in the next script.
  s.names["frame"] = s.doc().spreads->at(0)->items.back()->id;
  s.runs(R"~(path.join {"ids": [$frame, $a], "$expect": {"result": {"id": $a, "closed": 1}}})~");
}

}  // namespace
}  // namespace vt::engine
