/*
 * Runs the object align, distribute, gap move and step-and-repeat commands on small in-memory
 * boards and compares where the items end up. A builder function puts named boxes and groups on
 * spread 0, the board is then opened with a selection, and a script or a direct call runs the
 * command. Results are read as bounds on the spread, so members of moved groups and top-level
 * items are compared in the same coordinates. Expected refusals are written into the command
 * itself as `$expect`, and the checks after it show that nothing moved or was added. Gap detection
 * is also tested directly, without a board, where ties and near-equal edges matter.
 */
#include "base/json.h"

#include <gtest/gtest.h>

#include "engine/cmd/object/align.h"
#include "engine/cmd/object/transform.h"
#include "engine/tests/board_kit.h"

namespace vt::engine {
namespace {

using board_kit::Board;

/// The item's bounds on the spread.
geom::Rect on_spread(const Board& b, const std::string& name) {
  // Held in a local because the span needs an address that lives through the call.
  const doc::ItemId id = b.id(name);
  return cmd::object::union_bounds(b.doc(), std::span(&id, 1));
}

// Expected bounds of one named item in spread coordinates, after the whole script has run.
struct Place {
  const char* item;
  geom::Rect bounds;
};

// One scenario. The script may hold several commands, one per line, and `@name` in it stands for
// the id of a board item. Items left out of `places` are not checked, so an empty list leaves the
// script's own `$expect` as the whole test.
struct PlaceCase {
  const char* name;
  std::vector<std::string> selected;
  const char* script;
  std::vector<Place> places;
};

// Builds a fresh board per case, so cases cannot affect one another. A failed ASSERT returns from
// this helper and skips the remaining cases, but the calling test goes on with whatever follows
// the call.
template <class Make>
void run_places(std::span<const PlaceCase> cases, Make make) {
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    Board b;
    // The items are made before `open`, which is given their names as the selection.
    make(b);
    b.open(c.selected);
    auto ran = b(c.script);
    ASSERT_TRUE(ran) << ran.error();
    for (const Place& p : c.places) {
      SCOPED_TRACE(p.item);
      const geom::Rect got = on_spread(b, p.item);
      // A tolerance is used since positions pass through transforms and divisions; the expected
      // numbers are exact only on paper.
      EXPECT_NEAR(got.x0, p.bounds.x0, 1e-9);
      EXPECT_NEAR(got.y0, p.bounds.y0, 1e-9);
      EXPECT_NEAR(got.x1, p.bounds.x1, 1e-9);
      EXPECT_NEAR(got.y1, p.bounds.y1, 1e-9);
    }
  }
}

/// Spread 0 (one page 100 × 200, margins 10): a [0, 0, 10, 10], b [40, 20, 60, 30], c [70, 40, 100, 50],
/// k locked [20, 60, 30, 70], member m [0, 0, 10, 10] of group g moved by (100, 0) (onto the pasteboard).
void row(Board& b) {
  b.box("a", {0, 0, 10, 10});
  b.box("b", {40, 20, 60, 30});
  b.box("c", {70, 40, 100, 50});
  doc::Item k = b.make("k", {20, 60, 30, 70});
  // Locked before the move into the board; after `put`, `k` is a moved-from object.
  k.locked = true;
  b.put(std::move(k));
  std::vector<doc::Item> members;
  // The box is in the group's own coordinates; with the group's translation `m` lies at [100, 0,
  // 110, 10] on the spread.
  members.push_back(b.make("m", {0, 0, 10, 10}));
  b.put(b.group("g", std::move(members), geom::Affine::translate({100, 0})));
}

// With several targets the reference is their union, with one it is the page, unless `to` names
// another. For a and c the union is x 0 to 100, centre 50, so a (10 wide) lands at 45 and c (30
// wide) at 35. Margins run from y 10 to 190, centre 100, so a lands at 95. Locked k stretches the
// union of b and k down to 70, so b moves to 60 to 70 while k stays. The list [999, @a] is refused
// as a whole, although a exists.
TEST(ObjectAlign, Align) {
  const PlaceCase cases[] = {
      {"left to the union of two", {"a", "b"}, R"(object.align {"edge": "left"})", {{"a", {0, 0, 10, 10}}, {"b", {0, 20, 20, 30}}}},
      {"to selection is the same", {"a", "b"}, R"(object.align {"edge": "right", "to": "selection"})",
       {{"a", {50, 0, 60, 10}}, {"b", {40, 20, 60, 30}}}},
      {"one item aligns to its page", {"b"}, R"(object.align {"edge": "bottom"})", {{"b", {40, 190, 60, 200}}}},
      {"centres", {"a", "c"}, R"(object.align {"edge": "hcenter"})", {{"a", {45, 0, 55, 10}}, {"c", {35, 40, 65, 50}}}},
      {"vertical centre of the margins", {"a"}, R"(object.align {"edge": "vcenter", "to": "margins"})", {{"a", {0, 95, 10, 105}}}},
      {"top of the spread", {"c"}, R"(object.align {"edge": "top", "to": "spread"})", {{"c", {70, 0, 100, 10}}}},
      {"keyObject without a key object is the union", {"a", "b"}, R"(object.align {"edge": "top", "to": "keyObject"})",
       {{"a", {0, 0, 10, 10}}, {"b", {40, 0, 60, 10}}}},
      {"a locked item stays and still counts", {"b", "k"}, R"(object.align {"edge": "bottom"})",
       {{"b", {40, 60, 60, 70}}, {"k", {20, 60, 30, 70}}}},
      {"a member meets the page edge on the spread", {}, R"(object.align {"ids": [@m], "edge": "left", "to": "page"})",
       {{"m", {0, 0, 10, 10}}}},
      {"a member and a top-level item", {}, R"(object.align {"ids": [@a, @m], "edge": "right"})",
       {{"a", {100, 0, 110, 10}}, {"m", {100, 0, 110, 10}}}},
      {"refusals change nothing", {"a", "b"},
       "object.align {\"edge\": \"middle\", \"$expect\": {\"error\": \"invalid parameters for `object.align`: unknown edge `middle`\"}}\n"
       "object.align {\"ids\": [999, @a], \"$expect\": {\"error\": \"invalid parameters for `object.align`: nothing to align\"}}",
       {{"a", {0, 0, 10, 10}}, {"b", {40, 20, 60, 30}}}},
  };
  run_places(cases, row);
}

TEST(ObjectAlign, KeyObjectStaysAndTheOthersMeetIt) {
  Board b;
  row(b);
  b.open({"a", "b", "c"});
  b.session.active()->selection.key = b.id("b");
  // No `to` is given: the key object becomes the reference by itself. Without it the union's left
  // edge, 0, would be used.
  ASSERT_TRUE(b(R"(object.align {"edge": "left"})"));
  EXPECT_EQ(on_spread(b, "b").x0, 40.0);
  EXPECT_EQ(on_spread(b, "a").x0, 40.0);
  EXPECT_EQ(on_spread(b, "c").x0, 40.0);
  // A key object that is not a target does not count: the union of the two is the reference.
  ASSERT_TRUE(b(R"(object.align {"ids": [@a, @c], "edge": "top"})"));
  // Had b still been the reference, c's top would be 20, not 0.
  EXPECT_EQ(on_spread(b, "c").y0, 0.0);
  // A command with explicit `ids` leaves the selection and its key object alone.
  EXPECT_EQ(b.session.active()->selection.key, b.id("b"));
}

/// Spread 0: p [0, 0, 10, 10], q [20, 0, 40, 10], r [70, 0, 100, 10], s locked [45, 0, 55, 10].
void spaced(Board& b) {
  b.box("p", {0, 0, 10, 10});
  b.box("q", {20, 0, 40, 10});
  b.box("r", {70, 0, 100, 10});
  doc::Item s = b.make("s", {45, 0, 55, 10});
  // The lock lets the distribute cases check an item that takes part in the sum but must not move.
  s.locked = true;
  b.put(std::move(s));
}

// Items are ordered by position, not by selection: r, q, p gives the same result. By centres, p at
// 5 and r at 85 put q at 45. By spacing, the span of 100 less widths 10, 20 and 30 leaves 40, so
// two gaps of 20 and q starts at 30. With spacing 0 and s locked, s would take 30 to 40, so r
// starts at 40 even though s stays at 45. A null spacing on two items is accepted and moves
// nothing, while leaving it out is refused.
TEST(ObjectAlign, Distribute) {
  const PlaceCase cases[] = {
      {"centres: the outer two stay", {"r", "q", "p"}, R"(object.distribute {})",
       {{"p", {0, 0, 10, 10}}, {"q", {35, 0, 55, 10}}, {"r", {70, 0, 100, 10}}}},
      {"spacing spread over the span", {"p", "q", "r"}, R"(object.distribute {"by": "spacing"})",
       {{"p", {0, 0, 10, 10}}, {"q", {30, 0, 50, 10}}, {"r", {70, 0, 100, 10}}}},
      {"a given spacing, two items", {"p", "q"}, R"(object.distribute {"spacing": 5})", {{"q", {15, 0, 35, 10}}}},
      {"a null spacing on two items leaves them", {"p", "q"}, R"(object.distribute {"spacing": null})", {{"q", {20, 0, 40, 10}}}},
      {"a negative spacing overlaps", {"p", "q", "r"}, R"(object.distribute {"spacing": -5})",
       {{"q", {5, 0, 25, 10}}, {"r", {20, 0, 50, 10}}}},
      {"a locked item keeps its place while the others take theirs", {"p", "s", "r"}, R"(object.distribute {"by": "spacing"})",
       {{"p", {0, 0, 10, 10}}, {"s", {45, 0, 55, 10}}, {"r", {70, 0, 100, 10}}}},
      {"a locked item between counts as moved", {"p", "q", "s", "r"}, R"(object.distribute {"spacing": 0})",
       {{"q", {10, 0, 30, 10}}, {"s", {45, 0, 55, 10}}, {"r", {40, 0, 70, 10}}}},
      {"Vertical with a capital distributes horizontally", {"p", "q", "r"}, R"(object.distribute {"axis": "Vertical"})",
       {{"q", {35, 0, 55, 10}}}},
      {"vertical", {"p", "q", "r"}, R"(object.distribute {"axis": "vertical", "spacing": 2})",
       {{"p", {0, 0, 10, 10}}, {"q", {20, 12, 40, 22}}, {"r", {70, 24, 100, 34}}}},
      {"two without spacing", {"p", "q"},
       R"(object.distribute {"$expect": {"error": "invalid parameters for `object.distribute`: select at least three objects"}})", {}},
  };
  run_places(cases, spaced);
}

/// Spread 0: left [10, 10, 40, 40] and right [60, 10, 90, 40] with a 20 pt gap between, group gr of
/// one box [10, 100, 40, 120], and below it box low [10, 130, 40, 190].
void gaps(Board& b) {
  // Leaves x 40 to 60 free between the two frames, and x 0 to 10 free between `left` and the page
  // edge.
  b.box("left", {10, 10, 40, 40});
  b.box("right", {60, 10, 90, 40});
  std::vector<doc::Item> members;
  // The group's lower edge at 120 and `low` at 130 bound a y gap of 10.
  members.push_back(b.make("gm", {10, 100, 40, 120}));
  b.put(b.group("gr", std::move(members)));
  b.box("low", {10, 130, 40, 190});
}

// Moving a gap shifts the facing edges: delta 5 takes 40 to 45 and 60 to 65, and the far edges
// stay. With the page edge on one side a single item changes, and for an x gap `dx` counts while
// `dy` is ignored. The 1 pt minimum holds per item: at delta -50 `left` stops at 11, yet `right`
// takes the full step from 60 to 10. A point inside a frame, a point with no item in line with it
// and a spread that does not exist all give the same refusal.
TEST(ObjectAlign, GapMove) {
  const PlaceCase cases[] = {
      {"both sides of an x gap move", {}, R"(gap.move {"at": [50, 20], "delta": 5, "$expect": {"result": {"axis": "x", "changed": 2}}})",
       {{"left", {10, 10, 45, 40}}, {"right", {65, 10, 90, 40}}}},
      {"a frame and the page edge", {}, R"(gap.move {"at": [5, 20], "dx": 3, "dy": 7, "$expect": {"result": {"axis": "x", "changed": 1}}})",
       {{"left", {13, 10, 40, 40}}}},
      {"an object keeps 1 pt, the other grows", {}, R"(gap.move {"at": [50, 20], "delta": -50})",
       {{"left", {10, 10, 11, 40}}, {"right", {10, 10, 90, 40}}}},
      {"a y gap between a group and a frame: the group scales", {}, R"(gap.move {"at": [20, 125], "delta": 2, "$expect": {"result": {"axis": "y", "changed": 2}}})",
       {{"gr", {10, 100, 40, 122}}, {"low", {10, 132, 40, 190}}}},
      {"refusals", {},
       "gap.move {\"at\": [20, 20], \"$expect\": {\"error\": \"invalid parameters for `gap.move`: no gap there\"}}\n"
       "gap.move {\"at\": [95, 60], \"$expect\": {\"error\": \"invalid parameters for `gap.move`: no gap there\"}}\n"
       "gap.move {\"at\": [50], \"$expect\": {\"error\": \"invalid parameters for `gap.move`: missing at\"}}\n"
       "gap.move {\"at\": [50, 20], \"spread\": 7, \"$expect\": {\"error\": \"invalid parameters for `gap.move`: no gap there\"}}",
       {}},
  };
  run_places(cases, gaps);
  // The group's members are not changed: it takes the map in its transform; a frame's path is reshaped.
  Board b;
  gaps(b);
  b.open();
  ASSERT_TRUE(b(R"(gap.move {"at": [20, 125], "delta": 2})"));
  EXPECT_EQ(b.item("gm").xf, geom::Affine{});
  // The group grows from 20 to 22 high with its top held at 100, a scale of 1.1, so its transform
  // can no longer be the identity.
  EXPECT_NE(b.item("gr").xf, geom::Affine{});
  EXPECT_EQ(b.item("low").xf, geom::Affine{});
}

// First an uneditable neighbour is left out of the gap search, for four ways of closing it off;
// then the choice among candidate gaps is checked on plain rectangles.
TEST(ObjectAlign, GapMoveIgnoresWhatCannotBeEdited) {
  // A closed-off frame beside the point: the gap reaches the page edge instead.
  const char* kinds[] = {"locked", "hidden", "hidden layer", "locked layer"};
  for (const char* kind : kinds) {
    SCOPED_TRACE(kind);
    Board b;
    b.layer("Hidden", false, false);
    b.layer("Shut", true);
    gaps(b);
    // The handle is named so that it stays alive as long as the reference taken from it is used.
    auto right_edit = b.d.item_mut(b.id("right"));
    doc::Item& right = *right_edit;
    // `kind` is a C string; comparing it with a std::string compares the text instead of the
    // pointers. Exactly one of the four branches applies per pass.
    if (kind == std::string("locked")) right.locked = true;
    if (kind == std::string("hidden")) right.hidden = true;
    if (kind == std::string("hidden layer")) right.layer = doc::LayerId{b.ids.at("Hidden")};
    if (kind == std::string("locked layer")) right.layer = doc::LayerId{b.ids.at("Shut")};
    b.open();
    // With `right` ignored, the gap runs from 40 to the page edge at 100, so `left` alone changes.
    // Had `right` counted, the result would be 2 and its left edge 65.
    ASSERT_TRUE(b(R"(gap.move {"at": [50, 20], "delta": 5, "$expect": {"result": {"axis": "x", "changed": 1}}})"));
    EXPECT_EQ(on_spread(b, "left").x1, 45.0);
    EXPECT_EQ(on_spread(b, "right").x0, 60.0);
  }
  // Gaps on both axes: the narrower, x on a tie.
  const cmd::object::GapCandidate around[] = {{doc::ItemId{1}, {0, 0, 10, 30}},
                                              {doc::ItemId{2}, {20, 0, 30, 30}},
                                              {doc::ItemId{3}, {12, 25, 18, 40}},
                                              {doc::ItemId{4}, {12, 0, 18, 15}}};
  // Around (15, 20) the x gap is 10 to 20 and the y gap is 15 to 25, both 10 wide, so x wins the
  // tie. The last argument is the page rectangle.
  auto gap = cmd::object::find_gap(around, {15, 20}, {0, 0, 100, 200});
  ASSERT_TRUE(gap);
  EXPECT_EQ(gap->axis, 'x');
  const cmd::object::GapCandidate taller[] = {{doc::ItemId{1}, {0, 0, 10, 30}},
                                              {doc::ItemId{2}, {20, 0, 30, 30}},
                                              {doc::ItemId{3}, {12, 24, 18, 40}},
                                              {doc::ItemId{4}, {12, 0, 18, 15}}};
  // Item 3 now starts at 24, which makes the y gap 9 against 10 in x.
  gap = cmd::object::find_gap(taller, {15, 20}, {0, 0, 100, 200});
  ASSERT_TRUE(gap);
  EXPECT_EQ(gap->axis, 'y');
  // `before` holds the items on the low side of the axis, `after` those on the high side: item 4
  // ends at 15, item 3 starts at 24.
  EXPECT_EQ(gap->before, std::vector<doc::ItemId>({doc::ItemId{4}}));
  EXPECT_EQ(gap->after, std::vector<doc::ItemId>({doc::ItemId{3}}));
  // Edges less than 0.5 pt from the gap's edge bound it too.
  const cmd::object::GapCandidate near[] = {{doc::ItemId{1}, {0, 0, 10, 30}}, {doc::ItemId{2}, {0, 0, 9.6, 20}},
                                            {doc::ItemId{3}, {0, 0, 9.4, 25}}};
  gap = cmd::object::find_gap(near, {50, 10}, {0, 0, 100, 200});
  ASSERT_TRUE(gap);
  // The gap starts at 10. An edge at 9.6 is 0.4 away and joins in; one at 9.4 is 0.6 away and does
  // not.
  EXPECT_EQ(gap->before, std::vector<doc::ItemId>({doc::ItemId{1}, doc::ItemId{2}}));
}

// [SECTION] Step and repeat

/// Spread 0: box a [0, 0, 10, 10]; group g of nine boxes; member m of group h moved by (50, 0).
void repeatable(Board& b) {
  b.box("a", {0, 0, 10, 10});
  std::vector<doc::Item> nine;
  // Nine members plus the group itself make ten items per copy, which gives the limit tests round
  // numbers.
  for (int k = 0; k < 9; ++k) nine.push_back(b.make("g" + std::to_string(k), {0, 20, 10, 30}));
  b.put(b.group("g", std::move(nine)));
  std::vector<doc::Item> one;
  one.push_back(b.make("m", {0, 40, 10, 50}));
  // On the spread `m` is at [50, 40, 60, 50]; its copies must start from there, not from its place
  // inside the group.
  b.put(b.group("h", std::move(one), geom::Affine::translate({50, 0})));
}

/// The spread boxes of the copies the result names, in order.
std::vector<geom::Rect> copies(const Board& b, const base::json::Value& result) {
  std::vector<geom::Rect> out;
  for (const auto& id : result["ids"]) {
    // The id comes back from JSON as a plain number and is wrapped again before the lookup.
    const doc::ItemId copy{id.get<std::uint64_t>()};
    out.push_back(cmd::object::union_bounds(b.doc(), std::span(&copy, 1)));
  }
  return out;
}

// The n-th copy lies n times (dx, dy) from its original, and a missing dx or dy counts as 12. A
// grid of 2 rows by 3 columns has 6 places, the first being the original, so 5 copies. With two
// targets, both are copied for the first offset before the second offset begins. When a group and
// its member are selected together, the member is not copied again on its own.
TEST(ObjectAlign, StepAndRepeatMakesItsCopiesInOrder) {
  struct Row {
    const char* name;
    std::vector<std::string> selected;
    const char* params;
    std::vector<geom::Rect> made;
  };
  const Row rows[] = {
      {"count 3 to the right", {"a"}, R"({"count": 3, "dx": 10, "dy": 0})", {{10, 0, 20, 10}, {20, 0, 30, 10}, {30, 0, 40, 10}}},
      {"one copy 12 right and down by default", {"a"}, "{}", {{12, 12, 22, 22}}},
      {"a grid row by row without the first place", {"a"}, R"({"rows": 2, "columns": 3, "dx": 10, "dy": 20})",
       {{10, 0, 20, 10}, {20, 0, 30, 10}, {0, 20, 10, 30}, {10, 20, 20, 30}, {20, 20, 30, 30}}},
      {"two targets, offset by offset", {"a", "m"}, R"({"count": 2, "dx": 1, "dy": 0})",
       {{1, 0, 11, 10}, {51, 40, 61, 50}, {2, 0, 12, 10}, {52, 40, 62, 50}}},
      {"a group and its member: the group only", {"g", "g3"}, R"({"dy": 0})", {{12, 20, 22, 30}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Board b;
    repeatable(b);
    b.open(row.selected);
    // Called directly instead of through a script because the test needs the returned ids.
    const CmdResult r = b.session.execute("edit.stepAndRepeat", kit::json_of(row.params));
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ((*r)["created"], row.made.size());
    const std::vector<geom::Rect> got = copies(b, *r);
    // Must be an ASSERT: the loop below indexes both lists by the same `k`.
    ASSERT_EQ(got.size(), row.made.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_NEAR(got[k].x0, row.made[k].x0, 1e-9) << k;
      EXPECT_NEAR(got[k].y0, row.made[k].y0, 1e-9) << k;
      EXPECT_NEAR(got[k].x1, row.made[k].x1, 1e-9) << k;
    }
    // The copies are top-level, frontmost, and selected in the order made.
    std::vector<doc::ItemId> ids;
    for (const auto& id : (*r)["ids"]) ids.push_back(doc::ItemId{id.get<std::uint64_t>()});
    // The whole selection is compared, so the originals must no longer be in it.
    EXPECT_EQ(b.session.active()->selection, doc::Selection::of_items(ids));
    const auto& items = b.doc().spreads->at(0)->items;
    // The end of the spread's item list is the front, so its last entries must be the new ids, in
    // the same order.
    for (std::size_t k = 0; k < ids.size(); ++k) EXPECT_EQ(items[items.size() - ids.size() + k]->id, ids[k]);
  }
}

// Checks both sides of the limits. A grid of 40 by 25 fills 1000 places, and 999 are copies. An
// offset of 100 times 10000000 is exactly the bound and passes; 101 times is refused. Copies of g
// cost ten items, so 100 pass and 101 do not. a with g costs 11: 90 copies make 990 items, 91
// would make 1001.
TEST(ObjectAlign, StepAndRepeatLimits) {
  // One text serves both axes, so the `dx` rows expect it too. Twice 1e308 overflows a double and
  // is refused in the same way.
  const char* const dy_refusal =
      "invalid parameters for `edit.stepAndRepeat`: generated offsets must stay between -1000000000 and 1000000000";
  const char* const items_refusal =
      "invalid parameters for `edit.stepAndRepeat`: a single command may create at most 1000 items, including group "
      "contents";
  // selection, parameters, the number made or the refusal.
  struct Row {
    std::vector<std::string> selected;
    const char* params;
    // Counts new top-level items, not group contents: 90 copies of a and g give 180. It is 0 for a
    // refusal.
    std::size_t made;
    // Null means that the command must succeed.
    const char* refusal;
  };
  const Row rows[] = {
      {{"a"}, R"({"count": 1000})", 1000, nullptr},
      {{"a"}, R"({"count": 1001})", 0, "invalid parameters for `edit.stepAndRepeat`: `count` must be between 1 and 1000"},
      {{"a"}, R"({"count": 0})", 0, "invalid parameters for `edit.stepAndRepeat`: `count` must be between 1 and 1000"},
      {{"a"}, R"({"count": 2.5})", 0, "invalid parameters for `edit.stepAndRepeat`: `count` must be an integer"},
      {{"a"}, R"({"count": -1})", 0, "invalid parameters for `edit.stepAndRepeat`: `count` must be an integer"},
      {{"a"}, R"({"dx": null})", 0, "invalid parameters for `edit.stepAndRepeat`: `dx` must be a finite number"},
      {{"a"}, R"({"dy": "1"})", 0, "invalid parameters for `edit.stepAndRepeat`: `dy` must be a finite number"},
      {{"a"}, R"({"rows": 40, "columns": 25})", 999, nullptr},
      {{"a"}, R"({"rows": 40, "columns": 30})", 0, "invalid parameters for `edit.stepAndRepeat`: `rows` × `columns` must not exceed 1000"},
      {{"a"}, R"({"rows": 4})", 0, "invalid parameters for `edit.stepAndRepeat`: `rows` and `columns` must be provided together"},
      {{"a"}, R"({"rows": 1, "columns": 0})", 0, "invalid parameters for `edit.stepAndRepeat`: `columns` must be between 1 and 1000"},
      {{"a"}, R"({"count": 100, "dy": 10000000})", 100, nullptr},
      {{"a"}, R"({"count": 101, "dy": 10000000})", 0, dy_refusal},
      {{"a"}, R"({"count": 1000, "dy": 10000000})", 0, dy_refusal},
      {{"a"}, R"({"count": 1, "dx": -1000000001})", 0, dy_refusal},
      {{"a"}, R"({"count": 2, "dx": 1e308})", 0, dy_refusal},
      {{"g"}, R"({"count": 100})", 100, nullptr},
      {{"g"}, R"({"count": 101})", 0, items_refusal},
      {{"a", "g"}, R"({"count": 90})", 90 * 2, nullptr},
      {{"a", "g"}, R"({"count": 91})", 0, items_refusal},
      {{"a"}, R"({"ids": [999]})", 0, "invalid parameters for `edit.stepAndRepeat`: nothing to repeat"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.params);
    Board b;
    repeatable(b);
    b.open(row.selected);
    const std::size_t before = b.doc().spreads->at(0)->items.size();
    // Through the scenario runner, so every step also keeps the document sound and one undo step.
    base::json::Value params = kit::json_of(row.params);
    // Turns the refusal into the expected outcome of the step, matched by its full text.
    if (row.refusal) params["$expect"] = base::json::Value{{"error", row.refusal}};
    // `dump()` without an indent keeps the parameters on one line, as scripts separate commands by
    // line breaks.
    auto ran = scenario::run(b.session, "edit.stepAndRepeat " + params.dump());
    ASSERT_TRUE(ran) << ran.error();
    // For a refused row this proves that no copies were left behind.
    EXPECT_EQ(b.doc().spreads->at(0)->items.size(), before + row.made);
  }
}

}  // namespace
}  // namespace vt::engine
