/*
 * Runs scripted transform commands on a small document and checks the geometry, ids and error
 * texts that result. A default Desk holds a 30 by 10 box on the spread and a group with a 40 by 20
 * member; the first constructor argument is the group's transform. Scripts refer to these as $top,
 * $member and $group. The lines of one script run in order on the same document, so a later
 * expectation includes the effect of earlier lines, while cases that need an untouched start build
 * another Desk. Some checks call the run functions directly, to reach input such as empty or
 * unknown ids.
 */
#include "base/json.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "engine/cmd/object/transform.h"
#include "engine/tests/transform_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using namespace transform_kit;
namespace object = cmd::object;

// The span points at the by-value parameter, which lives until the call returns, so one id is
// measured without building a vector. The result is in spread coordinates even for an item inside
// a group, unlike the item's own bounds().
geom::Rect spread_bounds(const Desk& desk, doc::ItemId id) { return object::union_bounds(desk.doc(), std::span(&id, 1)); }

void expect_rect(const geom::Rect& got, const geom::Rect& want, double tol = 1e-9) {
  EXPECT_NEAR(got.x0, want.x0, tol);
  EXPECT_NEAR(got.y0, want.y0, tol);
  EXPECT_NEAR(got.x1, want.x1, tol);
  EXPECT_NEAR(got.y1, want.y1, tol);
}

// [SECTION] Shared operations

TEST(TransformShared, LinearInverseAndUnionBounds) {
  // The inverse of the linear part, the translation ignored.
  const geom::Vec2 v = object::linear_inverse({2, 0, 0, 4, 100, 100}, {10, 8});
  // 10 / 2 = 5 and 8 / 4 = 2; the translation of 100 does not enter.
  EXPECT_DOUBLE_EQ(v.x, 5.0);
  EXPECT_DOUBLE_EQ(v.y, 2.0);
  // Singular, nearly singular on both sides of 1e-12, and overflowing: unchanged.
  const geom::Vec2 same = object::linear_inverse({1, 1, 1, 1, 0, 0}, {3, 4});
  EXPECT_EQ(same.x, 3.0);
  // The determinant is 0.99e-12, under the limit, so the vector comes back as given. On the next
  // line it is 1.01e-12, so the division is made: 3 / 1e-6 = 3e6.
  EXPECT_EQ(object::linear_inverse({1e-6, 0, 0, 0.99e-6, 0, 0}, {3, 4}).x, 3.0);
  EXPECT_NEAR(object::linear_inverse({1e-6, 0, 0, 1.01e-6, 0, 0}, {3, 4}).x, 3e6, 1e-3);
  // Dividing 1e308 by 1e-6 would give 1e314, more than a double holds, so the input is returned
  // instead of infinity.
  EXPECT_EQ(object::linear_inverse({1e-6, 0, 0, 1e-6, 0, 0}, {1e308, 0}).x, 1e308);
  // Nested members are measured on the spread; ids naming nothing are skipped.
  Desk desk(geom::Affine{2, 0, 0, 2, 100, 50});
  const std::vector<doc::ItemId> ids{desk.top, desk.member, doc::ItemId{999999}};
  // The 40 by 20 member, doubled and shifted by (100, 50), covers 100 to 180 and 50 to 90; joined
  // with the top box at the origin this gives 0 to 180 and 0 to 90.
  expect_rect(object::union_bounds(desk.doc(), ids), {0, 0, 180, 90});
  // With no id left to measure, the result is the default rectangle.
  expect_rect(object::union_bounds(desk.doc(), std::vector<doc::ItemId>{doc::ItemId{999999}}), {});
}

// [SECTION] Move

TEST(TransformMove, PlainNestedLockedRepeatedAndFinite) {
  Desk desk(geom::Affine::scale(2.0));
  // With no targets the run function moves nothing (the engine asks for a selection first).
  EXPECT_EQ(object::transform_move(desk.session, Value{{"ids", Value::array()}, {"dx", 5}}),
            (Value{{"moved", 0}, {"ids", Value::array()}}));
  // An id listed twice moves twice and counts twice: dx 1 takes the box from 0 to 2. The text
  // given as dy acts as no vertical movement. A locked target is still counted and listed in the
  // result, but its bounds stay. The first move by 1e308 is accepted; the second would pass the
  // largest double and is refused.
  expect_runs(desk, R"(transform.move {"ids": [$member], "dx": 10, "dy": 4, "$expect": {"result": {"moved": 1, "ids": [$member]}}}
transform.move {"ids": [$top, $top], "dx": 1, "dy": "x", "$expect": {"result": {"moved": 2, "ids": [$top, $top]}, "inspect": {"/spreads/0/items/0/bounds": [2, 0, 32, 10]}}}
object.lock {"ids": [$top]}
transform.move {"ids": [$top], "dx": 50, "$expect": {"result": {"moved": 1, "ids": [$top]}, "inspect": {"/spreads/0/items/0/bounds": [2, 0, 32, 10]}}}
object.unlockAll {}
transform.move {"ids": [$top], "dx": 1e308}
transform.move {"ids": [$top], "dx": 1e308, "$expect": {"error": "invalid parameters for `transform.move`: the position and size must stay finite numbers"}})");
  // In a group scaled by 2 the member's own offset is half the spread's.
  expect_xf(desk.item(desk.member).xf, geom::Affine::translate({5, 2}));
}

TEST(TransformMove, CopiesAndSpreads) {
  Desk desk;
  // Read before the script runs, because the expected id of the copy is built from it: the first
  // copy made gets this value plus one.
  const std::uint64_t next = desk.doc().next_id;
  // The copy lands behind the box and the group, at index 2, and becomes the selection. A bare
  // number as toSpread is ignored and the box moves on its own spread; an object naming a spread
  // that does not exist is an error. Once the box leaves for spread 1, the group becomes the first
  // item of spread 0. The second raw string uses the ~ delimiter because the error text contains a
  // closing parenthesis followed by a quote, which would end a plain raw string.
  expect_runs(desk, R"(transform.move {"ids": [$top], "dx": 50, "copy": true, "$expect": {"result": {"moved": 1, "ids": [)" +
                        std::to_string(next + 1) + R"(]}, "inspect": {"/selection/items": [)" + std::to_string(next + 1) +
                        R"~(], "/spreads/0/items/0/bounds": [0, 0, 30, 10], "/spreads/0/items/2/bounds": [50, 0, 80, 10]}}}
transform.move {"ids": [$top], "toSpread": 1, "dx": 1, "$expect": {"inspect": {"/spreads/0/items/0/bounds": [1, 0, 31, 10]}}}
transform.move {"ids": [$top], "toSpread": {"kind": "doc", "index": 9}, "$expect": {"error": "no spread Doc(9)"}}
transform.move {"ids": [$top], "toSpread": {"kind": "doc", "index": 1}, "$expect": {"inspect": {"/spreads/1/items/0/id": $top, "/spreads/0/items/0/id": $group}}}
transform.move {"ids": [$group], "copy": true, "toSpread": {"kind": "doc", "index": 1}, "dy": 5, "$expect": {"inspect": {"/spreads/1/items/1/bounds": [0, 5, 40, 25]}}})~");
}

TEST(TransformMove, ContentMovesWhatFramesHold) {
  Desk desk(geom::Affine::scale(2.0));
  // A frame holding a graphic: the graphic moves inside, the frame stays.
  doc::Document d = desk.doc();
  doc::Item frame = transform_kit::rect_item(d, {0, 0, 100, 100}, geom::Affine::translate({0, 200}));
  doc::Graphic graphic;
  graphic.size = {50, 50};
  frame.content.kind = graphic;
  // Taken before the frame is moved into the item list, as the local frame must not be read after
  // that.
  const doc::ItemId framed = frame.id;
  d.spread_mut(0).items.emplace_back(std::move(frame));
  // The frame was added straight to the item list, so the item index is dropped before anything
  // looks the new id up.
  d.forget_item_index();
  desk.session.active()->doc = std::move(d);
  const std::string ids = std::to_string(framed.value);
  // With content set, copy has no effect: the result names the ids that were passed, not new ones.
  // The frame's bounds are the same as before, so the shift went into its graphic. For the locked
  // box this mode reports nothing moved, where a plain move counts it.
  expect_runs(desk, R"(transform.move {"ids": [)" + ids + R"(, $group], "dx": 6, "content": true, "copy": true, "$expect": {"result": {"moved": 2, "ids": [)" + ids +
                        R"(, $group]}, "inspect": {"/spreads/0/items/2/bounds": [0, 200, 100, 300]}}}
object.lock {"ids": [$top]}
transform.move {"ids": [$top], "dx": 6, "content": true, "$expect": {"result": {"moved": 0, "ids": []}}})");
  expect_xf(desk.item(framed).content.graphic()->xf, geom::Affine::translate({6, 0}));
  // A true group moves as a whole.
  expect_xf(desk.item(desk.group).xf, geom::Affine{2, 0, 0, 2, 6, 0});
}

// [SECTION] Resize

TEST(TransformResize, FactorsFloorsAndSigns) {
  struct Case {
    const char* from;
    const char* to;
    geom::Rect bounds;
  };
  // The factor on an axis is to's extent over from's, taken with its sign. For the reversed case
  // it is (0 - 60) / 30 = -2, so x becomes 60 - 2x: the edge at 0 goes to 60 and the one at 30
  // goes to 0. The floor of 0.001 turns a width of 30 into 0.03.
  const Case cases[] = {
      {"[0, 0, 0, 10]", "[0, 0, 50, 20]", {0, 0, 30, 20}},         // no from-width: widths kept
      {"[0, 0, 30, 10]", "[0, 0, 0, 10]", {0, 0, 0.03, 10}},       // to no width: 0.001, not 0
      {"[0, 0, 30, 10]", "[0, 0, -0.0, 10]", {-0.03, 0, 0, 10}},   // −0 keeps its sign
      {"[0, 0, 30, 10]", "[60, 0, 0, 10]", {0, 0, 60, 10}},        // reversed: mirrored
      {"[0, 0, 30, 10]", "[10, 20, 40, 40]", {10, 20, 40, 40}},    // from's corner onto to's
  };
  for (const Case& c : cases) {
    Desk desk;
    expect_runs(desk, std::string(R"(transform.resize {"ids": [$top], "from": )") + c.from + R"(, "to": )" + c.to +
                          R"(, "$expect": {"result": {"resized": 1}}})");
    expect_rect(desk.item(desk.top).bounds(), c.bounds);
    // The size goes into the path's points; the item's own transform stays the identity.
    expect_xf(desk.item(desk.top).xf, {});
  }
  Desk mirrored;
  expect_runs(mirrored, R"(transform.resize {"ids": [$top], "from": [0, 0, 30, 10], "to": [30, 0, 0, 10]})");
  // Mirroring a box onto itself leaves the bounds as they were, so an anchor has to show it: the
  // one at x = 0 must now be at 30.
  EXPECT_EQ(mirrored.item(mirrored.top).path.subpaths[0].anchors[0].point.x, 30.0);
}

TEST(TransformResize, DistributeNestedErrorsAndFinite) {
  Desk desk(geom::Affine{2, 0, 0, 2, 100, 0});
  // A rectangle with three numbers counts as missing, and from is reported before to. In the
  // fourth line the factor would be 1e308 / 2e-9, which overflows, so the resize is refused and
  // the last line still starts from the untouched boxes.
  expect_runs(desk, R"(transform.resize {"ids": [$top], "to": [0, 0, 1, 1], "$expect": {"error": "invalid parameters for `transform.resize`: missing from"}}
transform.resize {"ids": [$top], "from": [0, 0, 1], "$expect": {"error": "invalid parameters for `transform.resize`: missing from"}}
transform.resize {"ids": [$top], "from": [0, 0, 1, 1], "$expect": {"error": "invalid parameters for `transform.resize`: missing to"}}
transform.resize {"ids": [$top], "from": [0, 0, 2e-9, 10], "to": [0, 0, 1e308, 10], "$expect": {"error": "invalid parameters for `transform.resize`: the position and size must stay finite numbers"}}
transform.resize {"ids": [$top, $member], "from": [0, 0, 180, 40], "to": [0, 0, 360, 80], "distribute": true, "$expect": {"result": {"resized": 2}}})");
  // Centres spread with the box, sizes stay: the top box's centre (15, 5) goes to (30, 10), the
  // member's (140, 20) on the spread to (280, 40).
  expect_rect(spread_bounds(desk, desk.top), {15, 5, 45, 15});
  expect_rect(spread_bounds(desk, desk.member), {240, 20, 320, 60});
  // A nested member is resized on the spread, not in its group's coordinates.
  expect_runs(desk, R"(transform.resize {"ids": [$member], "from": [240, 20, 320, 60], "to": [0, 0, 40, 80]})");
  expect_rect(spread_bounds(desk, desk.member), {0, 0, 40, 80});
}

// [SECTION] Rotate, shear, flip, scale, clear

TEST(TransformTurn, RotateShearFlipAboutReferencePoints) {
  Desk desk;
  expect_runs(desk, R"(transform.rotate {"ids": [$top], "angle": 90})");
  // The command's angle is in degrees and enters the matrix negated, so 90 is checked against the
  // sine and cosine of minus a quarter turn.
  const double c = std::cos(-std::numbers::pi / 2), s = std::sin(-std::numbers::pi / 2);
  EXPECT_EQ(desk.item(desk.top).xf.a, c);  // about 6.1e-17: neither rounded nor snapped
  EXPECT_EQ(desk.item(desk.top).xf.b, s);
  // The reference point stays where it was; above 8 reads 8, anything else the centre.
  struct Case {
    const char* ref;
    geom::Point fixed;
  };
  // The whole numbers 0 to 8 name points on the 30 by 10 box, here (0, 0) for 0 and (30, 10) for
  // 8. The values 2.0 and "2" are not read as the whole number 2 and so give the centre, (15, 5).
  const Case cases[] = {{"9", {30, 10}}, {"0", {0, 0}}, {"-1", {15, 5}}, {"2.0", {15, 5}}, {"\"2\"", {15, 5}}};
  // These are unfinished JSON objects; the loop body adds the ids, the reference and the closing
  // brace.
  for (const char* command : {"transform.rotate {\"angle\": 33", "transform.shear {\"angle\": 20",
                              "transform.flip {\"axis\": \"vertical\""}) {
    for (const Case& k : cases) {
      Desk fresh;
      expect_runs(fresh, std::string(command) + R"(, "ids": [$top], "ref": )" + k.ref + "}");
      // A fresh box has the identity as its transform, so a point that the command holds still
      // must map to itself.
      const geom::Point p = fresh.item(fresh.top).xf * k.fixed;
      EXPECT_NEAR(p.x, k.fixed.x, 1e-9) << command << " ref " << k.ref;
      EXPECT_NEAR(p.y, k.fixed.y, 1e-9) << command << " ref " << k.ref;
    }
  }
  Desk sheared;
  expect_runs(sheared, R"(transform.shear {"ids": [$top], "angle": 89})");
  // The angle is limited to 85 degrees, since the tangent grows without bound towards 90.
  EXPECT_DOUBLE_EQ(sheared.item(sheared.top).xf.c, std::tan(85.0 * std::numbers::pi / 180.0));
  // Just the exact text "vertical" flips vertically. A different case or a number falls back to
  // the horizontal flip, which maps x to 30 - x about the centre.
  for (const char* axis : {R"("Vertical")", R"(3)", R"("horizontal")"}) {
    Desk flipped;
    expect_runs(flipped, std::string(R"(transform.flip {"ids": [$top], "axis": )") + axis + "}");
    expect_xf(flipped.item(flipped.top).xf, {-1, 0, 0, 1, 30, 0});
  }
}

TEST(TransformTurn, MixedSelectionsAndMirroredParents) {
  // One box on the spread, one member of a group scaled by 2 at (100, 0): the pair turns about the
  // centre of its box on the spread, (90, 20).
  Desk desk(geom::Affine{2, 0, 0, 2, 100, 0});
  expect_runs(desk, R"(transform.rotate {"ids": [$top, $member], "angle": 180})");
  // Half a turn about (90, 20) maps x to 180 - x and y to 40 - y, so 0 to 30 becomes 150 to 180,
  // and the member's 100 to 180 becomes 0 to 80.
  expect_rect(spread_bounds(desk, desk.top), {150, 30, 180, 40}, 1e-9);
  expect_rect(spread_bounds(desk, desk.member), {0, 0, 80, 40}, 1e-9);
  // A mirrored parent does not reverse the turn: the member turns counter-clockwise on the spread.
  Desk mirrored(geom::Affine{-1, 0, 0, 1, 200, 0});
  const geom::Affine before = mirrored.full(mirrored.member);
  expect_runs(mirrored, R"(transform.rotate {"ids": [$member], "angle": 30})");
  const double t = -30 * std::numbers::pi / 180;
  const geom::Affine turn{std::cos(t), std::sin(t), -std::sin(t), std::cos(t), 0, 0};
  const geom::Affine after = mirrored.full(mirrored.member);
  // The turn stands on the left, so it applies after the member's full transform, on the spread.
  // Translations are zeroed because they depend on the centre of the turn, which is not under test
  // here.
  const geom::Affine linear = turn * geom::Affine{before.a, before.b, before.c, before.d, 0, 0};
  expect_xf({after.a, after.b, after.c, after.d, 0, 0}, linear);
}

TEST(TransformScale, UniformNestedErrorsAndFinite) {
  Desk desk(geom::Affine{2, 0, 0, 2, 100, 0});
  expect_runs(desk, R"(transform.scale {"ids": [$top], "sx": 2, "$expect": {"result": null}}
transform.scale {"ids": [$top], "sx": 0, "$expect": {"error": "invalid parameters for `transform.scale`: scale too small"}}
transform.scale {"ids": [$top], "sx": 1, "sy": -0.00009, "$expect": {"error": "invalid parameters for `transform.scale`: scale too small"}})");
  // Ids naming nothing are skipped by the run function.
  EXPECT_TRUE(object::transform_scale(desk.session, Value{{"ids", {99999}}, {"sx", 3}}));
  // The scale of 2 without sy applies to both axes about (15, 5), giving 60 by 20. The refused
  // lines and the unknown id have left no trace.
  expect_rect(desk.item(desk.top).bounds(), {-15, -5, 45, 15});
  // A nested member scales about the centre of the box on the spread.
  expect_runs(desk, R"(transform.scale {"ids": [$member], "sx": 0.5})");
  expect_rect(spread_bounds(desk, desk.member), {120, 10, 160, 30});
  Desk huge;
  // The first scale still gives finite sizes, about 3e301; the second would need a factor of
  // 1e600.
  expect_runs(huge, R"(transform.scale {"ids": [$top], "sx": 1e300}
transform.scale {"ids": [$top], "sx": 1e300, "$expect": {"error": "invalid parameters for `transform.scale`: the position and size must stay finite numbers"}})");
}

TEST(TransformClear, KeepsTheCentreOnTheSpreadAndSparesGroups) {
  const geom::Affine turned = geom::Affine::rotate_about(0.7, {20, 10}) * geom::Affine{1.5, 0, 0.3, -2, 40, 5};
  Desk desk(geom::Affine{0.5, 0.8, -1.2, 0.4, 300, 20}, turned, turned);
  const geom::Point top_centre = spread_bounds(desk, desk.top).center();
  const geom::Point member_centre = spread_bounds(desk, desk.member).center();
  const geom::Affine group = desk.item(desk.group).xf;
  // The group is listed as well, yet must keep its transform exactly, as the zero tolerance below
  // demands. If it were cleared, the member's centre on the spread would shift too.
  expect_runs(desk, R"(transform.clear {"ids": [$top, $member, $group]})");
  EXPECT_TRUE(object::clear_transformations(desk.session, Value{{"ids", {424242}}}));
  for (const auto& [id, centre] : {std::pair{desk.top, top_centre}, std::pair{desk.member, member_centre}}) {
    const geom::Affine xf = desk.item(id).xf;
    EXPECT_EQ((std::array{xf.a, xf.b, xf.c, xf.d}), (std::array{1.0, 0.0, 0.0, 1.0}));
    EXPECT_NEAR(spread_bounds(desk, id).center().x, centre.x, 1e-9);
    EXPECT_NEAR(spread_bounds(desk, id).center().y, centre.y, 1e-9);
  }
  expect_xf(desk.item(desk.group).xf, group, 0);
}

// [SECTION] Again and the record

TEST(TransformAgain, RecordSequencesIndividuallyAndCopies) {
  Desk desk;
  expect_runs(desk, R"(transform.again {"ids": [$top], "$expect": {"error": "invalid parameters for `transform.again`: no transform to repeat"}}
transform.rotate {"ids": [$top], "angle": 90}
transform.rotate {"ids": [$top], "angle": 90})");
  ASSERT_EQ(desk.session.transform_again.commands.size(), 2u);
  // The targets are left out of the record, so a repeat acts on the ids it is given or on the
  // selection.
  EXPECT_FALSE(desk.session.transform_again.commands[0].params->contains("ids"));
  // Both boxes turn about their own centres, the last step only.
  expect_runs(desk, R"(transform.again {"ids": [$top, $group], "individually": true, "$expect": {"result": {"repeated": 1}}})");
  expect_rect(desk.item(desk.top).bounds(), {10, -10, 20, 20}, 1e-9);  // three quarter turns
  expect_rect(desk.item(desk.group).bounds(), {10, -10, 30, 30}, 1e-9);
  expect_runs(desk, R"(transform.again {"ids": [$top], "sequence": true, "$expect": {"result": {"repeated": 2}}})");
  // Replaying one step instead of two would make four quarter turns and bring back the 30 by 10
  // box, so the upright box shows that both ran.
  expect_rect(desk.item(desk.top).bounds(), {10, -10, 20, 20}, 1e-9);  // five quarter turns
  ASSERT_EQ(desk.session.transform_again.commands.size(), 2u);  // "transform.again" leaves the record alone

  // A recorded move with copy copies the current selection again and moves the copies.
  const std::uint64_t next = desk.doc().next_id;
  // The first copy moves from 10 to 50 and becomes the selection. The repeat has no ids, so it
  // copies that copy and puts the new one at 90, with the id next + 2.
  expect_runs(desk, R"(transform.move {"ids": [$top], "dx": 40, "copy": true}
transform.again {"$expect": {"result": {"repeated": 1}}})");
  // The move has replaced the two recorded rotations rather than joining them.
  ASSERT_EQ(desk.session.transform_again.commands.size(), 1u);
  const doc::Item* second = desk.doc().item(doc::ItemId{next + 2});
  ASSERT_NE(second, nullptr);
  expect_rect(second->bounds(), {90, -10, 100, 20}, 1e-9);
  EXPECT_EQ(desk.session.active()->selection.items, std::vector<doc::ItemId>{second->id});
  // A recorded step the registry does not know.
  desk.session.transform_again.commands = {CommandCall{"transform.nope", Value::object()}};
  expect_runs(desk, R"(transform.again {"ids": [$top], "$expect": {"error": "invalid parameters for `transform.again`: unknown transform"}})");
}

// [SECTION] Random mode

TEST(TransformRandom, NeverFailInternallyAndAlwaysReopen) {
  // The flex commands run in the same sequence, so the transforms also meet documents that those
  // commands have changed.
  const std::string_view ids[] = {"transform.move",  "transform.resize", "transform.rotate", "transform.scale",
                                  "transform.again", "transform.clear",  "transform.shear",  "transform.flip",
                                  "transform.set",   "transform.info",   "flex.add",         "flex.convert",
                                  "flex.remove",     "flex.set",         "flex.reorder"};
  for (std::uint64_t seed : {1u, 2u, 3u, 20261219u}) {
    // The group is mirrored and skewed and the top box is turned, so the random calls do not start
    // from plain axis-aligned transforms.
    Desk desk(geom::Affine{-2, 0.5, 0, 1.5, 100, 40}, geom::Affine::rotate(0.3));
    desk.session.active()->selection = doc::Selection::of_items({desk.top, desk.member});
    auto ran = scenario::random(desk.session, ids, seed, 150);
    ASSERT_TRUE(ran) << ran.error();
    // Of 150 steps, more than 20 must succeed and more than 20 be refused; otherwise the run would
    // say little about one of the two paths.
    EXPECT_GT(ran->succeeded, 20u);
    EXPECT_GT(ran->refused, 20u);
    EXPECT_TRUE(reopens(desk.doc()));
  }
}

}  // namespace
}  // namespace vt::engine
