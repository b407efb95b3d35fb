/*
 * Checks the commands that join paths into compound shapes, take them apart, combine overlapping
 * shapes and cut paths open. Most tests build a Sheet from a callback that adds named items back
 * to front, then run a script where `$name` stands for an item's id and `$expect` holds the wanted
 * result, error or document values. Steps of one script share a session, so a later step sees what
 * earlier ones changed. Afterwards the test reads the document directly for geometry, direction
 * and order, and uses `on_spread` where a group's transform matters.
 */
#include "base/json.h"

#include <gtest/gtest.h>

#include "engine/cmd/paths/paths.h"
#include "engine/tests/path_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using namespace path_kit;
namespace paths = cmd::paths;

// Corners run from (x0, y0) along x first, which gives a positive area. Tests depend on this order
// as well as on the shape: anchor 2 of square(0, 50, 10) is (10, 60).
geom::SubPath square(double x0, double y0, double size) {
  return poly({{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}}, true);
}

/// The item's bounds on the spread.
geom::Rect on_spread(const Sheet& s, const std::string& name) {
  // The surrounding group's transform has to come in through `parent_xf`, since an item's own path
  // and transform say nothing about the group. Both results are dereferenced unchecked, so the
  // name must belong to an item that is in the document and has bounds.
  const doc::Document& d = s.doc();
  return *s.item(name).bounds_under(d.parent_xf(*d.find(s.id(name))));
}

void expect_rect(const geom::Rect& got, const geom::Rect& want) {
  // The tolerance absorbs rounding from rotated and scaled transforms, which exact comparison
  // would report as a failure.
  EXPECT_NEAR(got.x0, want.x0, 1e-9);
  EXPECT_NEAR(got.y0, want.y0, 1e-9);
  EXPECT_NEAR(got.x1, want.x1, 1e-9);
  EXPECT_NEAR(got.y1, want.y1, 1e-9);
}

TEST(OrientHoles, DepthDecidesTheDirection) {
  // Every square drawn clockwise (positive area); the second sits inside the first, the third
  // inside the second, the fourth apart; and one drawn anticlockwise on its own.
  geom::SubPath ccw = square(200, 0, 10);
  ccw.reverse();
  // The last subpath has no anchors, so it has neither an area nor a point to test for nesting; it
  // must come through still empty and keep its index.
  geom::PathData path{{square(0, 0, 100), square(10, 10, 80), square(20, 20, 60), square(150, 0, 10), ccw, {}}};
  paths::orient_holes(path);
  // Even depth means positive and odd depth negative: the squares at depths 0, 1 and 2 expect +,
  // -, +. The fifth was reversed beforehand but lies inside nothing, so it has to be turned back
  // to positive.
  const double signs[] = {1, -1, 1, 1, 1};
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(path.subpaths[k].area() > 0, signs[k] > 0) << "subpath " << k;
  EXPECT_TRUE(path.subpaths[5].anchors.empty());
  // A hole drawn the right way already stays as drawn.
  geom::PathData again = path;
  paths::orient_holes(again);
  EXPECT_EQ(again, path);
}

TEST(CompoundMake, KeeperLooksGroupsAndRepeats) {
  // "back" goes in first and so lies at the bottom of the stack, which makes it the keeper even
  // though the script names it third.
  Sheet s([](Build& b) {
    doc::Item back = path_item(b.d, {square(0, 0, 100)}, doc::Shape::rectangle);
    back.fill.make_mut().swatch = "Black";
    b.put("back", std::move(back));
    // The translation makes the hole's coordinates differ from the keeper's, so merging the
    // anchors without converting them would put the hole 5 units off in x and y.
    b.put("hole", path_item(b.d, {square(10, 10, 30)}, doc::Shape::path, geom::Affine::translate({5, 5})));
    b.group("group", {{"member", path_item(b.d, {square(50, 50, 10)})}});
    b.put("single", path_item(b.d, {square(0, 0, 10), square(2, 2, 5)}, doc::Shape::oval));
  });
  // The first step names a group and a group member beside two plain paths: both are passed over
  // and the group stays, now at index 1. A repeated id is accepted for "single", which already has
  // two subpaths. One member alone fails the count, while the same member named twice passes it
  // and meets the one-spread refusal. An unknown id refuses the whole command even with a valid
  // path beside it.
  s.runs(R"~(object.makeCompoundPath {"ids": [$hole, $group, $back, $member], "$expect": {"result": {"id": $back}, "inspect": {"/selection/items": [$back], "/spreads/0/items/0/kind": "<path>", "/spreads/0/items/1/id": $group}}}
object.makeCompoundPath {"ids": [$single, $single], "$expect": {"result": {"id": $single}}}
object.makeCompoundPath {"ids": [$member], "$expect": {"error": "invalid parameters for `object.makeCompoundPath`: select two or more paths"}}
object.makeCompoundPath {"ids": [$member, $member], "$expect": {"error": "invalid parameters for `object.makeCompoundPath`: the paths must be on one spread"}}
object.makeCompoundPath {"ids": [777777, $back], "$expect": {"error": "no such item i777777"}})~");
  const doc::Item& keeper = s.item("back");
  EXPECT_EQ(keeper.fill->swatch, "Black");
  ASSERT_EQ(keeper.path.subpaths.size(), 2u);
  // The hole, moved into the keeper's coordinates, runs the other way.
  EXPECT_LT(keeper.path.subpaths[1].area(), 0.0);
  // The hole's corners become 15 to 45 after the move by (5, 5). Its drawn order was (15, 15),
  // (45, 15), (45, 45), (15, 45), so reversing it puts (15, 45) first.
  expect_point(keeper.path.subpaths[1].anchors[0].point, {15, 45});
  EXPECT_EQ(s.doc().item(s.id("hole")), nullptr);
  ASSERT_NE(s.doc().item(s.id("member")), nullptr);
  EXPECT_EQ(s.item("single").shape, doc::Shape::path);
  EXPECT_LT(s.item("single").path.subpaths[1].area(), 0.0);
}

TEST(CompoundMake, ATextFrameKeeperKeepsItsText) {
  Sheet s([](Build& b) {
    // The frame isn't made by `path_item`, so its id is entered in `names` by hand; without that
    // `$frame` could not be expanded in the script.
    b.names["frame"] = b.d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 0}, {100, 50}, b.d.default_layer(), "text", {})
                           ->first;
    b.put("inner", path_item(b.d, {square(10, 10, 20)}));
  });
  // Read before the command runs, so that the later checks compare with the story the frame had at
  // the start, not with whatever it holds afterwards.
  const doc::StoryId story = s.item("frame").text_frame()->story;
  s.runs(R"(object.makeCompoundPath {"ids": [$inner, $frame], "$expect": {"result": {"id": $frame}, "inspect": {"/spreads/0/items/0/story": )" +
         std::to_string(story.value) + "}}}");
  EXPECT_EQ(s.item("frame").path.subpaths.size(), 2u);
  EXPECT_NE(s.doc().story(story), nullptr);
}

TEST(CompoundRelease, PiecesStandInFrontOfTheReleasedItem) {
  Sheet s([](Build& b) {
    b.put("a", path_item(b.d, {square(0, 0, 5)}));
    b.put("b", path_item(b.d, {square(0, 0, 5)}));
    b.put("three", path_item(b.d, {square(0, 0, 10), square(20, 0, 10), square(40, 0, 10)}, doc::Shape::path,
                             geom::Affine::translate({1, 2})));
    b.put("c", path_item(b.d, {square(0, 0, 5)}));
  });
  // Taken before the release because the expected ids are counted from it: the first subpath stays
  // in "three" and the other two become new items next + 1 and next + 2.
  const std::uint64_t next = s.doc().next_id;
  // Through the run function: the engine would refuse the unknown id before it.
  const CmdResult r = paths::release_compound(s.session, Value::parse(s.expand(R"({"ids": [$three, 999999, $a]})")));
  ASSERT_TRUE(r) << r.error().text();
  // Ids come back in argument order, with the new pieces directly after the item they came from.
  // The unknown 999999 is skipped, and "a", having a single subpath, is listed without yielding a
  // piece.
  EXPECT_EQ(*r, (Value{{"ids", {s.id("three").value, next + 1, next + 2, s.id("a").value}}}));
  const std::string p1 = std::to_string(next + 1), p2 = std::to_string(next + 2);
  // Releasing "a" again changes nothing, so this step serves to inspect the stack: the pieces sit
  // at 3 and 4, between "three" and "c". The last piece was drawn at x 40 to 50, y 0 to 10, and
  // the kept translation (1, 2) gives [41, 2, 51, 12].
  s.runs(R"~(object.releaseCompoundPath {"ids": [$a], "$expect": {"result": {"ids": [$a]}, "inspect": {"/spreads/0/items/2/id": $three, "/spreads/0/items/3/id": )~" + p1 +
         R"~(, "/spreads/0/items/4/id": )~" + p2 + R"~(, "/spreads/0/items/5/id": $c, "/spreads/0/items/4/bounds": [41, 2, 51, 12]}}})~");
  EXPECT_TRUE(std::holds_alternative<doc::Content::Unassigned>(s.doc().item(doc::ItemId{next + 1})->content.kind));
  EXPECT_EQ(s.item("three").path.subpaths.size(), 1u);
}

TEST(CompoundRelease, MembersPiecesStayInTheirGroup) {
  // The group turns and moves its member: pieces placed at the spread's top level with the
  // member's own transform would jump.
  Sheet s([](Build& b) {
    // This transform sends (x, y) to (100 - y, 100 + x). The member's second square spans x 23 to
    // 33 and y 0 to 10 inside the group, so on the spread it covers x 90 to 100 and y 123 to 133.
    b.group("group", {{"before", path_item(b.d, {square(0, 0, 1)})},
                      {"member", path_item(b.d, {square(0, 0, 10), square(20, 0, 10)}, doc::Shape::path,
                                           geom::Affine::translate({3, 0}))}},
            geom::Affine{0, 1, -1, 0, 100, 100});
  });
  // Must be worked out before the release, which takes subpath 1 away from the member. The
  // member's own transform applies first and the group's after it.
  const geom::Affine full = s.doc().parent_xf(*s.doc().find(s.id("member"))) * s.item("member").xf;
  const geom::Rect want = geom::PathData::single(s.sub("member", 1)).transformed(full).bounds().value();
  s.runs(R"(object.releaseCompoundPath {"ids": [$member]})");
  const doc::Document& d = s.doc();
  // A piece put at the top level would make this count 2.
  ASSERT_EQ(d.spreads->at(0)->items.size(), 1u);
  const auto members = s.item("group").children();
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[1]->id, s.id("member"));
  // The new item gets a name here because `on_spread` looks items up by name.
  s.names["piece"] = members[2]->id;
  expect_rect(on_spread(s, "piece"), want);
}

TEST(Pathfinder, KeepersErrorsAndOverlap) {
  Sheet s([](Build& b) {
    doc::Item back = path_item(b.d, {square(0, 0, 20)}, doc::Shape::rectangle);
    // Rounded corners on the keeper show two things below: they don't reduce the resulting area,
    // and they are cleared from the item once its path is replaced.
    back.corners = geom::CornerOptions::uniform(geom::CornerShape::rounded, 3);
    b.put("back", std::move(back));
    b.put("front", path_item(b.d, {square(10, 10, 20)}));
    b.put("far", path_item(b.d, {square(500, 500, 5)}));
  });
  // Three refusals come first and must leave the shapes usable for the subtraction at the end. Op
  // names are case-sensitive, so `Add` is unknown. The text frame is created before the
  // subtraction so that it is the last item when its id is looked up below.
  s.runs(R"~(object.pathfinder {"op": "Add", "ids": [$back, $front], "$expect": {"error": "invalid parameters for `object.pathfinder`: unknown op `Add`"}}
object.pathfinder {"op": "intersect", "ids": [$back, $far], "$expect": {"error": "invalid parameters for `object.pathfinder`: the shapes don't overlap: nothing is left"}}
object.pathfinder {"ids": [$back], "$expect": {"error": "invalid parameters for `object.pathfinder`: select two or more shapes"}}
frame.create {"rect": [0, 0, 50, 50], "content": "text"}
object.pathfinder {"op": "subtract", "ids": [$back, $front], "$expect": {"result": {"id": $back}, "inspect": {"/spreads/0/items/0/bounds": [0, 0, 20, 20], "/selection/items": [$back]}}})~");
  // 20 × 20 less the 10 × 10 overlap is 400 - 100 = 300, while the bounds stay [0, 0, 20, 20]
  // because the cut takes just one corner.
  EXPECT_NEAR(s.item("back").path.to_bezpath().area(), 300.0, 1e-6);
  EXPECT_EQ(s.item("back").corners, geom::CornerOptions{});
  EXPECT_EQ(s.doc().item(s.id("front")), nullptr);
  const doc::ItemId frame = s.doc().spreads->at(0)->items.back()->id;
  s.names["frame"] = frame;
  // The text frame doesn't count as a shape, which leaves "far" alone and too few to combine.
  // `minusBack` keeps the front item instead of the back one; the two don't touch, so "far" keeps
  // its whole 5 × 5 = 25.
  s.runs(R"~(object.pathfinder {"ids": [$frame, $far], "$expect": {"error": "invalid parameters for `object.pathfinder`: select two or more shapes on one spread (not text frames or groups)"}}
object.pathfinder {"op": "minusBack", "ids": [$far, $back], "$expect": {"result": {"id": $far}}})~");
  EXPECT_NEAR(s.item("far").path.to_bezpath().area(), 25.0, 1e-6);
}

TEST(Pathfinder, ShapesBeyondTheExtentAreRefusedNotEmpty) {
  // Both sides of the extent limit: small squares far out overlap and unite below it, and are
  // refused (not "nothing is left") above it.
  for (const double far : {0.9e9, 1.1e9}) {
    Sheet s([&](Build& b) {
      b.put("a", path_item(b.d, {square(far, 0, 10)}));
      b.put("b", path_item(b.d, {square(far + 5, 0, 10)}));
    });
    const CmdResult r = s.session.execute("object.pathfinder", Value::parse(s.expand(R"({"ids": [$a, $b]})")));
    if (far < 1e9) {
      ASSERT_TRUE(r) << r.error().text();
      // With no `op` the shapes are united and the front item "b" survives: 100 + 100 - 50 = 150.
      // The tolerance is wider than elsewhere because doubles near 0.9e9 are about 1e-7 apart.
      EXPECT_NEAR(s.item("b").path.to_bezpath().area(), 150.0, 1e-3);
    } else {
      EXPECT_EQ(r.error().text(), "invalid parameters for `object.pathfinder`: " + std::string(paths::k_cannot_combine));
    }
  }
}

TEST(PathFamilies, SpreadPointsRefuseATransformThatCantBeInverted) {
  // Items scaled by 1e-6 × 0.99e-6 (determinant just under 1e-12); "subtract" keeps the flat one.
  Sheet s([](Build& b) {
    // "flat" is added first because `subtract` keeps the item at the back, and the refusal is
    // about the kept item's transform.
    b.put("flat", path_item(b.d, {square(0, 0, 1e6)}, doc::Shape::path, geom::Affine{1e-6, 0, 0, 0.99e-6, 0, 0}));
    b.put("box", path_item(b.d, {square(0, 0, 0.5)}));
    // On the spread these anchors lie at x = 0, 1 and 2, so the points in the steps below fall on
    // the path. That leaves the transform as the reason for refusal, not a missed target.
    b.put("open", path_item(b.d, {poly({{0, 0}, {1e6, 0}, {2e6, 0}}, false)}, doc::Shape::path,
                            geom::Affine{1e-6, 0, 0, 0.99e-6, 0, 0}));
  });
  const std::pair<const char*, const char*> steps[] = {
      {"object.pathfinder", R"({"op": "subtract", "ids": [$box, $flat]})"},
      {"path.split", R"({"id": $open, "at": [1, 0]})"},
      {"path.addAnchor", R"({"id": $open, "at": [1.5, 0]})"},
      {"path.erase", R"({"id": $open, "points": [[0.5, 0], [1.5, 0]]})"},
      {"path.convertAnchor", R"({"id": $open, "anchor": 1, "to": [1, 1]})"},
  };
  // The steps share one sheet. Each is refused, so the next still finds the items as they were
  // built.
  for (const auto& [cmd, args] : steps) {
    const CmdResult r = s.session.execute(cmd, Value::parse(s.expand(args)));
    EXPECT_EQ(r ? std::string("succeeded") : r.error().text(),
              "invalid parameters for `" + std::string(cmd) + "`: the object's transform can't be inverted");
  }
}

TEST(PathSplit, OpenClosedEndsAndKinds) {
  Sheet s([](Build& b) {
    b.put("open", path_item(b.d, {poly({{0, 0}, {10, 0}, {20, 0}, {30, 0}}, false)}, doc::Shape::graphic_line));
    b.put("rect", path_item(b.d, {square(0, 50, 10)}, doc::Shape::rectangle));
    b.put("top", path_item(b.d, {square(90, 90, 1)}));
  });
  const std::string next = std::to_string(s.doc().next_id + 1);
  // The point (10, 3) lies off the line and still cuts at the anchor (10, 0). The new piece goes
  // to the end of the stack, not next to "open", and with three anchors it is a path while the
  // two-anchor rest stays a line. After that cut (10, 0) is an end of "open", so asking for it
  // again is refused.
  s.runs(R"~(path.split {"id": $open, "at": [10, 3], "$expect": {"result": {"ids": [$open, )~" + next +
         R"~(]}, "inspect": {"/spreads/0/items/3/id": )~" + next + R"~(, "/spreads/0/items/3/kind": "<path>", "/spreads/0/items/0/kind": "<line>"}}}
path.split {"id": $rect, "at": [10, 60], "$expect": {"result": {"ids": [$rect]}, "inspect": {"/selection/items": [$rect]}}}
path.split {"id": $open, "at": [0, 0], "$expect": {"error": "invalid parameters for `path.split`: that's an end point"}}
path.split {"id": $open, "at": [10, 0], "$expect": {"error": "invalid parameters for `path.split`: that's an end point"}}
path.split {"id": $open, "$expect": {"error": "invalid parameters for `path.split`: missing at"}}
frame.create {"rect": [0, 0, 50, 50], "content": "text"})~");
  // Cut at the interior anchor (10, 0): no anchor added, both pieces hold it.
  EXPECT_EQ(points_of(s.sub("open")), (std::vector<geom::Point>{{0, 0}, {10, 0}}));
  EXPECT_EQ(points_of(s.doc().spreads->at(0)->items[3]->path.subpaths[0]),
            (std::vector<geom::Point>{{10, 0}, {20, 0}, {30, 0}}));
  // Anchor 2 of the closed square: one open path 2, 3, 0, 1, 2.
  const geom::SubPath& rect = s.sub("rect");
  EXPECT_FALSE(rect.closed);
  // A closed path opens into one piece under its old id. The cut anchor appears at both ends, so
  // four anchors become five.
  EXPECT_EQ(points_of(rect), (std::vector<geom::Point>{{10, 60}, {0, 60}, {0, 50}, {10, 50}, {10, 60}}));
  EXPECT_EQ(s.item("rect").shape, doc::Shape::path);
  s.names["frame"] = s.doc().spreads->at(0)->items.back()->id;
  // The frame is refused because it holds text, although the point lies on its edge.
  s.runs(R"~(path.split {"id": $top, "at": [90.5, 90], "$expect": {"result": {"ids": [$top]}}}
path.split {"id": $frame, "at": [25, 0], "$expect": {"error": "invalid parameters for `path.split`: only empty paths and frames can be cut"}})~");
  // Inside a segment a new anchor is inserted first: the closed square opens at (90.5, 90).
  expect_point(s.sub("top").anchors.front().point, {90.5, 90});
  // Four corners, plus the inserted anchor, plus its copy at the other end.
  EXPECT_EQ(s.sub("top").anchors.size(), 6u);
}

TEST(PathSplit, AMembersPieceStaysInItsGroup) {
  Sheet s([](Build& b) {
    // The cut point is given in spread coordinates, so it has to go back through both the group's
    // turn and the member's scale: (100, 20) becomes (20, 0) in the group and (10, 0) in the path.
    b.group("group", {{"member", path_item(b.d, {poly({{0, 0}, {10, 0}, {20, 0}}, false)}, doc::Shape::path,
                                           geom::Affine::scale(2))}},
            geom::Affine{0, 1, -1, 0, 100, 0});
  });
  // On the spread the member runs from (100, 0) down to (100, 40); cut at its middle anchor.
  s.runs(R"(path.split {"id": $member, "at": [100, 20]})");
  ASSERT_EQ(s.doc().spreads->at(0)->items.size(), 1u);
  const auto members = s.item("group").children();
  ASSERT_EQ(members.size(), 2u);
  s.names["piece"] = members[1]->id;
  // The pieces are vertical lines, so their bounds have zero width.
  expect_rect(on_spread(s, "piece"), {100, 20, 100, 40});
  expect_rect(on_spread(s, "member"), {100, 0, 100, 20});
}

TEST(PathFamilies, RandomStepsKeepTheDocumentSound) {
  const std::string_view ids[] = {"path.create", "path.appendAnchor", "path.setAnchor", "path.reverse", "path.close",
                                  "path.moveAnchors", "path.addAnchor", "path.deleteAnchor", "path.convertAnchor",
                                  "path.erase", "path.smooth", "path.join", "path.convertPoints",
                                  "object.makeCompoundPath", "object.releaseCompoundPath", "object.pathfinder",
                                  "path.split", "transform.scale"};
  // Fixed seeds make a failing run repeatable; each starts from a freshly built sheet.
  for (const std::uint64_t seed : {1u, 2u, 3u, 20261219u}) {
    Sheet s([](Build& b) {
      // The starting items mix closed, open and compound paths, a scale, and a member inside a
      // turned group, so the random steps meet the cases tested one by one above.
      b.put("a", path_item(b.d, {square(0, 0, 100), square(10, 10, 20)}, doc::Shape::rectangle, geom::Affine::scale(1.5)));
      b.put("b", path_item(b.d, {poly({{0, 0}, {50, 20}, {80, 0}}, false)}));
      b.group("g", {{"m", path_item(b.d, {square(5, 5, 40), poly({{0, 0}, {9, 9}}, false)})}},
              geom::Affine{0, 1, -1, 0, 200, 0});
    });
    s.session.active()->selection = doc::Selection::of_items({s.id("a"), s.id("b"), s.id("m")});
    auto ran = scenario::random(s.session, ids, seed, 600);
    ASSERT_TRUE(ran) << ran.error();
    // Most draws miss a required argument; some must still get through.
    EXPECT_GT(ran->succeeded, 5u);
    // Together the two lower limits keep the test from passing on a run where nearly everything
    // was refused or nothing was.
    EXPECT_GT(ran->refused, 20u);
    EXPECT_TRUE(transform_kit::reopens(s.doc()));
  }
}

}  // namespace
}  // namespace vt::engine
