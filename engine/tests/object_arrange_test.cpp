/*
 * Runs the stacking, grouping, layer and reorder commands, mostly as script text, on a small fixed
 * stack and then on random ones. Order rows each get a fresh Board: the stack is built, a
 * selection is opened, the script runs, and the top level is read back to front as a string. The
 * random tests send commands to the session and compare ids and layers taken before and after, in
 * the last one with a result the test computes for itself. Scripts write items and layers as
 * @name, which the board turns into ids before a command runs.
 */
#include "base/json.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "engine/cmd/object/arrange.h"
#include "engine/tests/board_kit.h"

namespace vt::engine {
namespace {

using board_kit::Board;
using board_kit::Case;

/// Spread 0, back to front: A, B, C on L1, X on L2, D on L1, then group G of members M and N
/// (N a group of P and Q) rotated 90° about (50, 50); layers L2 and L3 (empty).
void stack(Board& b) {
  // X is the one item off L1 and stands between C and D, so a step within L1 has an item of
  // another layer to pass over. The order of the box calls is the stacking order, spelled ABCXDG
  // in the tables.
  b.layer("L2");
  b.layer("L3");
  b.box("A", {0, 0, 10, 10});
  b.box("B", {10, 0, 20, 10});
  b.box("C", {20, 0, 30, 10});
  b.box("X", {30, 0, 40, 10}, "L2");
  b.box("D", {40, 0, 50, 10});
  // The groups are built from the inside out: P and Q are moved into N, M and N into G, and only G
  // is put on the spread. The top level therefore has six entries although ten items exist.
  std::vector<doc::Item> inner;
  inner.push_back(b.make("P", {0, 20, 10, 30}));
  inner.push_back(b.make("Q", {10, 20, 20, 30}));
  std::vector<doc::Item> members;
  members.push_back(b.make("M", {0, 40, 10, 50}));
  members.push_back(b.group("N", std::move(inner)));
  // The matrix sends (x, y) to (100 - y, x). The point (50, 50) stays put, and P's box (0, 20, 10,
  // 30) lands on (70, 0, 80, 10).
  b.put(b.group("G", std::move(members), geom::Affine{0, 1, -1, 0, 100, 0}));
}

// Joins without a separator, so the result can be compared with a literal such as "bcde" only
// because the names used with it are single letters.
std::string names(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& n : list) out += n;
  return out;
}

struct OrderCase {
  const char* name;
  // Names selected before the script runs. Rows that pass ids in every command can leave this
  // empty.
  std::vector<std::string> selected;
  // Holds one command per line, each a command id followed by JSON. An "$expect" key states the
  // outcome the command must have, such as an exact error text, a result or values to inspect;
  // with it, a refusal counts as a successful run.
  const char* script;
  const char* order;  // the spread's top level afterwards, one letter per item ("i" for new ids)
};

// Each row gets its own Board, so rows can be added, removed or moved without affecting one
// another.
void run_orders(std::span<const OrderCase> cases) {
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    Board b;
    stack(b);
    b.open(c.selected);
    auto ran = b(c.script);
    // ASSERT_TRUE returns from this function, so a script that fails ends the rows after it as
    // well. The trace above tells which row it was.
    ASSERT_TRUE(ran) << ran.error();
    std::string got;
    // The id of a newly made item can't be known in advance, so any name that begins with "i" is
    // cut to that letter. A fixture item whose name began with "i" would be mistaken for a new
    // one.
    for (const std::string& n : b.order()) got += n.starts_with("i") ? "i" : n;
    EXPECT_EQ(got, c.order);
  }
}

TEST(ObjectArrange, StackingOrder) {
  // Forward handles the frontmost target first, so that neighbouring targets don't trade places
  // with each other. With A and B selected in ABCXDG, B passes C to give ACBXDG, then A passes C
  // to give CABXDG. The word "up" ignores layers: D named twice steps past X and then past C,
  // giving ABDCXG, while A is already at the bottom.
  const OrderCase cases[] = {
      {"forward: the frontmost target first", {"A", "B"}, R"(object.arrange {"to": "forward"})", "CABXDG"},
      {"forward: C swaps with D past X, then B with D", {"C", "B"}, R"(object.arrange {"to": "forward"})", "ADBXCG"},
      {"forward: a run at the top of its layer stays", {"D", "G"}, R"(object.arrange {"to": "forward"})", "ABCXDG"},
      {"forward past another layer's item, which keeps its place", {"C"}, R"(object.arrange {"to": "forward"})", "ABDXCG"},
      {"backward", {"D", "B"}, R"(object.arrange {"to": "backward"})", "BADXCG"},
      {"backward at the bottom", {"A"}, R"(object.arrange {"to": "backward"})", "ABCXDG"},
      {"front keeps the order given", {}, R"(object.arrange {"ids": [@B, @A], "to": "front"})", "CXDGBA"},
      {"back: the last given ends backmost", {}, R"(object.arrange {"ids": [@D, @C], "to": "back"})", "CDABXG"},
      {"no to is front", {"A"}, R"(object.arrange {"to": 3})", "BCXDGA"},
      {"another word steps back whatever the layers, repeats included", {}, R"(object.arrange {"ids": [@D, @D, @A], "to": "up"})",
       "ABDCXG"},
      {"group members and unknown ids are passed over", {"A"}, R"(object.arrange {"ids": [@M, 999], "to": "back"})", "ABCXDG"},
      {"menu forms work on the selection", {"A"},
       "object.bringToFront {}\nobject.sendBackward {}\nobject.sendToBack {}\nobject.bringForward {}", "BACXDG"},
  };
  // The menu row is one script on one board, so each line starts from the order the line before it
  // left: BCXDGA, BCXDAG, ABCXDG and finally BACXDG.
  run_orders(cases);
}

TEST(ObjectArrange, MenuFormsMakeOneStepUnderTheirOwnLabel) {
  Board b;
  stack(b);
  b.open({"A"});
  ASSERT_TRUE(b("object.bringToFront {}"));
  const StepList& undo = b.session.active()->history.undo;
  // Exactly one step, so a single undo takes back the whole menu action, even though it does the
  // work of object.arrange.
  ASSERT_EQ(undo.size(), 1u);
  EXPECT_EQ(undo[0].label, "Bring to Front");
  // Their own arguments are not passed on: the selection moves, not the ids.
  ASSERT_TRUE(cmd::object::send_to_back(b.session, kit::json_of(b.with_ids(R"({"ids": [@D]})"))));
  // The order runs from back to front, so front() is the backmost item. A stood in front of
  // everything after the first command, and it is A that goes to the back although the ids name D.
  EXPECT_EQ(b.order().front(), "A");
}

TEST(ObjectArrange, GroupAndUngroup) {
  // In the first row D stands at position 4 and the other member, A, is taken out from below it,
  // so the group goes to position 3 of the remaining BCXG and the order reads BCXiG. The refused
  // rows also check that the order is left as it was.
  const OrderCase orders[] = {
      {"repeated ids group two; the group stands where the frontmost member stood", {"A"},
       R"(object.group {"ids": [@D, @A, @D]})", "BCXiG"},
      {"a group of a top-level item and a member", {"A"},
       R"~(object.group {"ids": [@A, @M], "$expect": {"error": "invalid parameters for `object.group`: objects to group must be on the same spread and at the same level (all top-level, or all in the same group)"}})~",
       "ABCXDG"},
      {"one item", {"A"}, R"(object.group {"ids": [@A, @A], "$expect": {"error": "invalid parameters for `object.group`: select at least two objects"}})",
       "ABCXDG"},
      {"an unknown id", {"A", "B"}, R"(object.group {"ids": [@A, 999], "$expect": {"error": "invalid parameters for `object.group`: no object with id 999"}})",
       "ABCXDG"},
      {"members group inside their group", {"A"}, R"(object.group {"ids": [@M, @N]})", "ABCXDG"},
      {"ungroup: children where the group stood, rotated as it was; a plain frame stays selected", {"A"},
       R"(object.ungroup {"ids": [@G, @A, 999], "$expect": {"inspect": {"/selection/items": [@M, @N, @A]}}})", "ABCXDMN"},
      {"ungroup of a nested group selected directly", {"N"},
       R"(object.ungroup {"$expect": {"inspect": {"/selection/items": [@N]}}})", "ABCXDG"},
  };
  run_orders(orders);
  // The selection rejects; ids override; the group's layer is the backmost member's.
  Board b;
  stack(b);
  b.open({"A", "M"});
  ASSERT_TRUE(b(R"(object.group {"$expect": {"error": "command `object.group` is not available right now: select two or more objects on one spread, all top-level or all in the same group"}})"));
  // D is named first although X lies behind it. The checks below show that stacking order, not the
  // order of the ids, decides both the group's layer and the order of its children.
  auto made = b.session.execute("object.group", kit::json_of(b.with_ids(R"({"ids": [@D, @X]})")));
  ASSERT_TRUE(made) << made.error().text();
  // The result carries the new group's id, which is the only way to find the group here, since the
  // board has no name for it.
  const doc::ItemId gid{(*made)["id"].get<std::uint64_t>()};
  EXPECT_EQ(b.session.active()->selection, doc::Selection::of_items({gid}));
  const doc::Item& g = *b.doc().item(gid);
  EXPECT_EQ(g.layer.value, b.ids.at("L2"));
  // A new group starts with the identity matrix, so its children keep their coordinates and
  // nothing moves on the spread.
  EXPECT_EQ(g.xf, geom::Affine{});
  ASSERT_EQ(g.children().size(), 2u);
  EXPECT_EQ(g.children()[0]->id, b.id("X"));
  // D keeps its own layer L1 inside a group that stands on L2; grouping doesn't rewrite the layers
  // of members.
  EXPECT_EQ(g.children()[1]->layer.value, b.ids.at("L1"));
  // Items at positions 0 and 5 of eight: the group goes to position 4 of the six left.
  Board eight;
  // The names stop at "h" so that the "i" of a new id can't be confused with a box.
  for (const char* n : {"a", "b", "c", "d", "e", "f", "g", "h"}) eight.box(n, {0, 0, 10, 10});
  eight.open({"a"});
  ASSERT_TRUE(eight(R"(object.group {"ids": [@f, @a]})"));
  const std::vector<std::string> after_group = eight.order();
  ASSERT_EQ(after_group.size(), 7u);
  // The group's place is 5, where f stood, less the one member taken from below it: b, c, d and e
  // come before it, g and h after it. Using f's old position unchanged would put the group behind
  // g in this list's reading order, one place too far forward.
  EXPECT_EQ(names({after_group.begin(), after_group.begin() + 4}), "bcde");
  EXPECT_TRUE(after_group[4].starts_with("i"));
  EXPECT_EQ(names({after_group.begin() + 5, after_group.end()}), "gh");
  // Ungrouping a rotated group leaves every child where it was on the spread.
  Board u;
  stack(u);
  u.open({"G"});
  // P lies two groups deep, so its place on the spread depends on the matrices of both G and N.
  // Taking the bounds under the parent's matrix makes the values before and after comparable.
  const geom::Rect before = *u.doc().item(u.id("P"))->bounds_under(u.doc().parent_xf(*u.doc().find(u.id("P"))));
  ASSERT_TRUE(u("object.ungroup {}"));
  // The child takes over the group's matrix, which is how it stays in place once the group is
  // gone.
  EXPECT_EQ(u.item("M").xf, (geom::Affine{0, 1, -1, 0, 100, 0}));
  const geom::Rect after = *u.doc().item(u.id("P"))->bounds_under(u.doc().parent_xf(*u.doc().find(u.id("P"))));
  EXPECT_NEAR(after.x0, before.x0, 1e-9);
  EXPECT_NEAR(after.y1, before.y1, 1e-9);
}

TEST(ObjectArrange, MoveToLayer) {
  // P and M both lead up to G, so the change counts one object. The layer must reach each
  // descendant as well, while A, selected but not named in the ids, stays on L1.
  const Case cases[] = {
      {"a nested member moves its whole top-level group; two members count once", {"A"},
       R"(object.setLayer {"ids": [@P, @M], "layer": @L3, "$expect": {"result": {"changed": 1}}})",
       {{"G", "/layer", "@L3"}, {"M", "/layer", "@L3"}, {"N", "/layer", "@L3"}, {"Q", "/layer", "@L3"}, {"A", "/layer", "@L1"}}},
      {"refusals", {"A"},
       "object.setLayer {\"layer\": \"2\", \"$expect\": {\"error\": \"invalid parameters for `object.setLayer`: missing layer\"}}\n"
       "object.setLayer {\"layer\": 3.5, \"$expect\": {\"error\": \"invalid parameters for `object.setLayer`: missing layer\"}}\n"
       "object.setLayer {\"layer\": 999, \"$expect\": {\"error\": \"invalid parameters for `object.setLayer`: no such layer\"}}"},
  };
  board_kit::run_cases(cases, stack);
  // set_layer_deep stops 64 levels below where it starts.
  doc::Item root;
  doc::Item* at = &root;
  // Each pass turns the current leaf into a group around one new item and steps into it. After 70
  // passes the root is at depth 0 and the last item, which has no children, at depth 70.
  for (int k = 0; k < 70; ++k) {
    at->content.kind = doc::Content::Group{{base::Shared<doc::Item>(doc::Item{})}};
    at = &(*at->children_mut())[0].make_mut();
  }
  cmd::object::set_layer_deep(root, doc::LayerId{7}, 0);
  const doc::Item* walk = &root;
  // Depths 0 to 64 get layer 7, the limit itself included, and depths 65 to 70 keep the initial 0.
  for (int depth = 0; depth <= 70; ++depth) {
    EXPECT_EQ(walk->layer.value, depth <= 64 ? 7u : 0u) << depth;
    // The item at depth 70 is a leaf, so stepping on from there would read a child that doesn't
    // exist.
    if (depth < 70) walk = &walk->children()[0].get();
  }
}

TEST(ObjectArrange, Reorder) {
  // An index counts from the front, among the items of the target layer that are not being moved.
  // For G with index 2 these are D, C, B, A, so G lands directly in front of B: ABGCXD. Moved
  // items keep their stacking order whatever the order of the ids: [D, C] ends as CD.
  const OrderCase orders[] = {
      {"index 0 puts X in front of the frontmost other item of its layer", {}, R"(object.reorder {"ids": [@A], "index": 0})",
       "BCXDGA"},
      {"index 2 leaves two of the layer in front", {}, R"(object.reorder {"ids": [@G], "index": 2})", "ABGCXD"},
      {"index = the count of the layer's others puts them behind all", {}, R"(object.reorder {"ids": [@D, @C], "index": 3})",
       "CDABXG"},
      {"a layer of its own: onto it, at the end", {}, R"(object.reorder {"ids": [@A], "layer": @L3})", "BCXDGA"},
      {"above an item of another layer, taking its layer", {}, R"(object.reorder {"ids": [@A, @B], "above": @X})", "CXABDG"},
      {"below", {}, R"(object.reorder {"ids": [@D], "below": @A})", "DABCXG"},
      {"group members: the index counts every other child", {}, R"(object.reorder {"ids": [@M], "index": 0})", "ABCXDG"},
  };
  run_orders(orders);
  // Moving M in front of its only sibling makes the children N, M, so M is found at items/1. In
  // the last refusal the layer has four other items, B, C, D and G, so 4 is still a valid index
  // and 5 is not.
  const Case cases[] = {
      {"above takes the reference's layer", {}, R"(object.reorder {"ids": [@A], "above": @X})", {{"A", "/layer", "@L2"}}},
      {"members keep their layer and order within the group", {}, R"(object.reorder {"ids": [@M], "index": 0})",
       {{"G", "/content/items/1/id", "@M"}, {"M", "/layer", "@L1"}}},
      {"refusals", {},
       "object.reorder {\"ids\": [], \"$expect\": {\"error\": \"invalid parameters for `object.reorder`: no objects\"}}\n"
       "object.reorder {\"ids\": [@A], \"index\": -1, \"$expect\": {\"error\": \"invalid parameters for `object.reorder`: index must be a non-negative integer\"}}\n"
       "object.reorder {\"ids\": [@A], \"above\": @X, \"index\": 0, \"$expect\": {\"error\": \"invalid parameters for `object.reorder`: give only one of above, below and index\"}}\n"
       "object.reorder {\"ids\": [999], \"$expect\": {\"error\": \"invalid parameters for `object.reorder`: no object 999\"}}\n"
       "object.reorder {\"ids\": [@A, @M], \"$expect\": {\"error\": \"invalid parameters for `object.reorder`: the objects must be on one spread and in one group\"}}\n"
       "object.reorder {\"ids\": [@A, @B], \"above\": @B, \"$expect\": {\"error\": \"invalid parameters for `object.reorder`: an object can't move next to itself\"}}\n"
       "object.reorder {\"ids\": [@A], \"above\": @M, \"$expect\": {\"error\": \"invalid parameters for `object.reorder`: the target must be on the same spread and in the same group\"}}\n"
       "object.reorder {\"ids\": [@A], \"above\": @X, \"layer\": @L1, \"$expect\": {\"error\": \"invalid parameters for `object.reorder`: layer differs from the target's layer\"}}\n"
       "object.reorder {\"ids\": [@A], \"layer\": 999, \"$expect\": {\"error\": \"invalid parameters for `object.reorder`: no such layer\"}}\n"
       "object.reorder {\"ids\": [@M], \"layer\": @L2, \"$expect\": {\"error\": \"invalid parameters for `object.reorder`: group members stay on their group's layer\"}}\n"
       "object.reorder {\"ids\": [@A], \"index\": 5, \"$expect\": {\"error\": \"invalid parameters for `object.reorder`: index 5 out of range (0..=4)\"}}"},
  };
  board_kit::run_cases(cases, stack);
}

TEST(ObjectArrange, ReorderWithNothingToMoveMakesNoEdit) {
  Board b;
  stack(b);
  b.open({});
  const std::uint64_t revision = b.session.active()->revision;
  // G is already the frontmost item of its layer, so index 0 asks for the place it has: the
  // command succeeds with a null result, without a new revision or an undo step.
  ASSERT_TRUE(b(R"(object.reorder {"ids": [@G], "index": 0, "$expect": {"result": null}})"));
  EXPECT_EQ(b.session.active()->revision, revision);
  EXPECT_TRUE(b.session.active()->history.undo.empty());
  // The contrasting move: D really passes G, so the same kind of call now changes the revision and
  // adds one step.
  ASSERT_TRUE(b(R"(object.reorder {"ids": [@D], "index": 0})"));
  EXPECT_NE(b.session.active()->revision, revision);
  EXPECT_EQ(b.session.active()->history.undo.size(), 1u);
}

// [SECTION] Properties over random stacks of several layers

struct RandomStack {
  Board b;
  // Filled in the order the boxes are added, which is also their order from back to front.
  std::vector<std::string> names;
};

/// 2 to 12 top-level boxes on spread 0, each on one of three layers, drawn at random.
void random_stack(RandomStack& s) {
  s.b.layer("L2");
  s.b.layer("L3");
  // The upper bound of inRange is exclusive, so 13 gives at most 12 boxes and the 4 below gives
  // layers 1 to 3.
  const auto count = *rc::gen::inRange<std::size_t>(2, 13);
  for (std::size_t k = 0; k < count; ++k) {
    const std::string name = "s" + std::to_string(k);
    const int layer = *rc::gen::inRange(1, 4);
    s.b.box(name, {0, 0, 10, 10}, "L" + std::to_string(layer));
    s.names.push_back(name);
  }
}

// Top-level items of spread 0, back to front, as pairs of id and layer. Comparing two such lists
// catches a change of order and a change of layer alike; group members are not included.
std::vector<std::pair<std::uint64_t, std::uint64_t>> ids_and_layers(const Board& b) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
  for (const auto& it : b.doc().spreads->at(0)->items) out.emplace_back(it->id.value, it->layer.value);
  return out;
}

// Restacking, grouping and ungrouping take items out and put them back through the document, so the
// id index follows each move: after every step, undo and redo included, it answers as one built
// afresh for every item, members too.
RC_GTEST_PROP(ObjectArrangeProperty, TheIndexFollowsRestacksGroupsAndUndoAsAFreshOne, ()) {
  RandomStack s;
  random_stack(s);
  s.b.open();
  // Draws anew on each call, so two picks in one command may name the same item. Items stay
  // eligible after they have gone into a group.
  const auto pick = [&] { return "@" + *rc::gen::elementOf(s.names); };
  const int steps = *rc::gen::inRange(1, 12);
  for (int k = 0; k < steps; ++k) {
    std::string id;
    std::string params = "{}";
    // Ungroup gets no ids and so works on the selection, which a successful group command sets to
    // the new group. That lets a random run reach ungrouping without knowing the group's id.
    switch (*rc::gen::inRange(0, 6)) {
      case 0:
        id = "object.arrange";
        params = R"({"ids": [)" + pick() + R"(], "to": ")" +
                 *rc::gen::elementOf(std::vector<std::string>{"front", "back", "forward", "backward"}) + R"("})";
        break;
      case 1: id = "object.group"; params = R"({"ids": [)" + pick() + ", " + pick() + "]}"; break;
      case 2: id = "object.ungroup"; break;
      case 3: id = "object.reorder"; params = R"({"ids": [)" + pick() + R"(], "above": )" + pick() + "}"; break;
      case 4: id = "edit.undo"; break;
      default: id = "edit.redo"; break;
    }
    // Commands may be refused, for instance a group of one item picked twice, and the result is
    // dropped on purpose: the index has to be right after a refusal too.
    RC_TAG(id);
    (void)s.b.session.execute(id, kit::json_of(s.b.with_ids(params)));
    const doc::Document& now = s.b.doc();
    // Only the copy forgets its index. Clearing it on the live document would replace the very
    // index this test is meant to compare.
    doc::Document fresh = now;
    fresh.forget_item_index();
    for (const doc::ItemId item : fresh.all_items()) RC_ASSERT(now.find(item) == fresh.find(item));
    RC_ASSERT(now.check().has_value());
  }
}

RC_GTEST_PROP(ObjectArrangeProperty, BackwardUndoesAForwardThatMovedItsOneTarget, ()) {
  RandomStack s;
  random_stack(s);
  s.b.open();
  const std::string target = *rc::gen::elementOf(s.names);
  const auto before = ids_and_layers(s.b);
  const std::string ids = R"(object.arrange {"ids": [@)" + target + "], ";
  if (auto ran = s.b(ids + R"("to": "forward"})"); !ran) RC_FAIL(ran.error());
  const auto moved = ids_and_layers(s.b);
  RC_TAG(moved == before ? "stayed" : "moved");
  // A target that is already the frontmost of its layer doesn't move forward, and a backward step
  // would then push it down, so there is no move to reverse.
  if (moved == before) return;
  if (auto ran = s.b(ids + R"("to": "backward"})"); !ran) RC_FAIL(ran.error());
  // In the fixed stack, for example, C forward gives ABDXCG and C backward swaps it with D again,
  // giving ABCXDG.
  RC_ASSERT(ids_and_layers(s.b) == before);
}

RC_GTEST_PROP(ObjectArrangeProperty, ReorderKeepsTheOthersInOrderAndTheRevisionWhenNothingMoves, ()) {
  RandomStack s;
  random_stack(s);
  s.b.open();
  // One flag per box makes any subset possible, and picks are collected from back to front. An
  // empty subset is skipped below, since the command refuses an empty list of ids.
  const auto mask = *rc::gen::container<std::vector<bool>>(s.names.size(), rc::gen::arbitrary<bool>());
  std::vector<std::string> picked;
  for (std::size_t k = 0; k < mask.size(); ++k)
    if (mask[k]) picked.push_back(s.names[k]);
  if (picked.empty()) return;
  std::string ids;
  for (const std::string& n : picked) ids += (ids.empty() ? "@" : ", @") + n;
  std::string mode;
  const int kind = *rc::gen::inRange(0, 4);
  const int k = *rc::gen::inRange(0, 6);
  // May be one of the picked items, in which case above and below are refused. An index beyond the
  // count is another refusal, handled by the same branch further down.
  const std::string other = *rc::gen::elementOf(s.names);
  const std::string layer = "L" + std::to_string(*rc::gen::inRange(1, 4));
  switch (kind) {
    case 0: mode = R"("index": )" + std::to_string(k); break;
    case 1: mode = R"("above": @)" + other; break;
    case 2: mode = R"("below": @)" + other; break;
    default: mode = R"("layer": @)" + layer; break;
  }
  const auto before = ids_and_layers(s.b);
  const std::uint64_t revision = s.b.session.active()->revision;
  const std::size_t steps = s.b.session.active()->history.undo.size();
  const CmdResult r =
      s.b.session.execute("object.reorder", kit::json_of(s.b.with_ids("{\"ids\": [" + ids + "], " + mode + "}")));
  RC_TAG(r ? "ran" : "refused");
  const auto after = ids_and_layers(s.b);
  if (!r) {
    RC_ASSERT(after == before);
    return;
  }
  // The items not moved keep their relative order, and so do the moved ones.
  std::unordered_set<std::uint64_t> moving;
  for (const std::string& n : picked) moving.insert(s.b.ids.at(n));
  // Filters the ids to the moved or the unmoved ones without changing their order, so comparing
  // the two results checks relative order only.
  const auto split = [&](const auto& list, bool moved) {
    std::vector<std::uint64_t> out;
    for (const auto& [id, layer] : list)
      if (moving.contains(id) == moved) out.push_back(id);
    return out;
  };
  RC_ASSERT(split(after, false) == split(before, false));
  RC_ASSERT(split(after, true) == split(before, true));
  RC_ASSERT(after.size() == before.size());
  // Where they go, as the list rebuilt without them and with them put back says: after the
  // reference, before it, or in front of the k-th item of the target layer counted from the front.
  const auto layer_of = [&](std::uint64_t id) {
    // The id must come from this stack, because the end of the search isn't checked.
    return std::find_if(before.begin(), before.end(), [&](const auto& e) { return e.first == id; })->second;
  };
  // An index has no reference item, so the first picked item decides the layer, and picks from
  // other layers change to it.
  const std::uint64_t target = kind == 3   ? s.b.ids.at(layer)
                               : kind == 0 ? layer_of(s.b.ids.at(picked.front()))
                                           : layer_of(s.b.ids.at(other));
  std::vector<std::pair<std::uint64_t, std::uint64_t>> rest;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> moved;
  for (const auto& e : before) (moving.contains(e.first) ? moved : rest).push_back(e);
  std::size_t pos = 0;
  // The command succeeded, so the reference is not among the moved items and the search must find
  // it in rest. Lists run from back to front, so "above" is one position further on.
  if (kind == 1 || kind == 2) {
    while (rest[pos].first != s.b.ids.at(other)) ++pos;
    if (kind == 1) ++pos;
  } else {
    // Positions in rest of the target layer's items, frontmost first. With layers 1, 2, 1 in rest
    // and target 1 this holds 2 and 0.
    std::vector<std::size_t> counted;
    for (std::size_t i = rest.size(); i-- > 0;)
      if (rest[i].second == target) counted.push_back(i);
    // For that example index 0 gives position 3, index 1 gives position 1, and index 2, equal to
    // the count, gives position 0, behind both. A layer without other items puts the moved ones at
    // the end.
    const std::size_t wanted = kind == 0 ? static_cast<std::size_t>(k) : 0;
    pos = counted.empty() ? rest.size() : wanted < counted.size() ? counted[wanted] + 1 : counted.back();
  }
  for (auto& e : moved) e.second = target;
  rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(pos), moved.begin(), moved.end());
  RC_ASSERT(after == rest);
  // A request that leaves everything in place must leave no trace in the history, while a real
  // move adds exactly one step however many items went along.
  if (after == before) {
    RC_ASSERT(s.b.session.active()->revision == revision);
    RC_ASSERT(s.b.session.active()->history.undo.size() == steps);
  } else {
    RC_ASSERT(s.b.session.active()->revision != revision);
    RC_ASSERT(s.b.session.active()->history.undo.size() == steps + 1);
  }
}

}  // namespace
}  // namespace vt::engine
