#include "base/json.h"

#include <algorithm>
#include <optional>

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "engine/cmd/select/select.h"
#include "engine/tests/board_kit.h"

namespace vt::engine {
namespace {

using board_kit::Board;

/// Layers from the top: L1, L2, Hid (hidden), Lck (locked). Spread 0, back to front: A (L1), B (L2),
/// C (L1), H (Hid), K (Lck), Z (L1, hidden), Y (L2, locked), group G (L1) of M, N, O, frame F (L2)
/// holding a graphic. So the stacking list is B, F, then A, C, G. Spread 1 holds S and T (L1).
void board(Board& b) {
  b.layer("L2");
  b.layer("Hid", false, false);
  b.layer("Lck", true);
  b.box("A", {0, 0, 10, 10});
  b.box("B", {10, 0, 20, 10}, "L2");
  b.box("C", {20, 0, 30, 10});
  b.box("H", {30, 0, 40, 10}, "Hid");
  b.box("K", {40, 0, 50, 10}, "Lck");
  doc::Item z = b.make("Z", {50, 0, 60, 10});
  z.hidden = true;
  b.put(std::move(z));
  doc::Item y = b.make("Y", {60, 0, 70, 10}, "L2");
  y.locked = true;
  b.put(std::move(y));
  std::vector<doc::Item> members;
  members.push_back(b.make("M", {0, 20, 10, 30}));
  members.push_back(b.make("N", {10, 20, 20, 30}));
  members.push_back(b.make("O", {20, 20, 30, 30}));
  b.put(b.group("G", std::move(members)));
  doc::Item f = b.make("F", {0, 40, 50, 90}, "L2");
  doc::Graphic graphic;
  graphic.size = {50, 50};
  f.content.kind = graphic;
  b.put(std::move(f));
  b.box("S", {0, 0, 10, 10}, "L1", 1);
  b.box("T", {10, 0, 20, 10}, "L1", 1);
}

struct PickCase {
  std::vector<std::string> selected;
  const char* command;
  /// The one item selected afterwards, or "" when the command answers null and changes nothing.
  const char* picked;
  bool content = false;
};

void run_picks(std::span<const PickCase> cases) {
  for (const PickCase& c : cases) {
    std::string selected;
    for (const std::string& n : c.selected) selected += n + " ";
    SCOPED_TRACE(selected + c.command);
    Board b;
    board(b);
    b.open(c.selected);
    const std::uint64_t revision = b.session.active()->revision;
    const doc::Selection before = b.session.active()->selection;
    const std::string expect = *c.picked ? R"({"id": @)" + std::string(c.picked) + "}" : "null";
    auto ran = b(std::string(c.command) + R"( {"$expect": {"result": )" + expect + "}}");
    ASSERT_TRUE(ran) << ran.error();
    const DocState& state = *b.session.active();
    if (*c.picked) {
      EXPECT_EQ(state.selection.items, std::vector<doc::ItemId>{b.id(c.picked)});
      EXPECT_EQ(state.selection.content, c.content);
      EXPECT_NE(state.revision, revision);
    } else {
      EXPECT_EQ(state.selection, before);
      EXPECT_EQ(state.revision, revision);
    }
    EXPECT_EQ(state.history.undo.size(), 0u);
  }
}

TEST(SelectStacked, MovesThroughOpenLayersFromTheBottomUp) {
  const PickCase cases[] = {
      // Nothing selected: the first spread, from either end.
      {{}, "select.nextAbove", "B"},
      {{}, "select.nextBelow", "G"},
      {{}, "select.firstAbove", "G"},
      {{}, "select.lastBelow", "B"},
      // Within a layer and across the boundary between two.
      {{"A"}, "select.nextAbove", "C"},
      {{"A"}, "select.nextBelow", "F"},
      {{"F"}, "select.nextAbove", "A"},
      {{"B"}, "select.firstAbove", "G"},
      {{"C"}, "select.lastBelow", "B"},
      // No wrap-around at either end.
      {{"G"}, "select.nextAbove", "G"},
      {{"B"}, "select.nextBelow", "B"},
      // A member moves from its group's place and selects top-level objects only.
      {{"N"}, "select.nextBelow", "C"},
      {{"O"}, "select.nextAbove", "G"},
      // Items on hidden or locked layers, hidden and locked items: their spread, nothing found.
      {{"H"}, "select.nextAbove", "B"},
      {{"K"}, "select.nextBelow", "G"},
      {{"Z"}, "select.nextAbove", "B"},
      {{"Y"}, "select.nextBelow", "G"},
      // The first selected item names the spread; an unknown one falls back to the first spread.
      {{"S"}, "select.nextAbove", "T"},
      {{"T", "A"}, "select.lastBelow", "S"},
  };
  run_picks(cases);
}

// The commands walk the stacking order from the selected item instead of building it: on random
// boards their pick is the one the whole list gives.
RC_GTEST_PROP(SelectStacked, PicksWhatTheWholeListGives, ()) {
  Board b;
  const int layers = *rc::gen::inRange(0, 4);
  std::vector<std::string> names{"L1"};
  for (int k = 0; k < layers; ++k) {
    names.push_back("X" + std::to_string(k));
    b.layer(names.back(), *rc::gen::arbitrary<bool>(), *rc::gen::arbitrary<bool>());
  }
  const int count = *rc::gen::inRange(0, 25);
  for (int k = 0; k < count; ++k) {
    doc::Item it = b.make("I" + std::to_string(k), {0, 0, 1, 1},
                          names[static_cast<std::size_t>(*rc::gen::inRange(0, layers + 1))]);
    it.hidden = *rc::gen::weightedElement<bool>({{1, true}, {4, false}});
    it.locked = *rc::gen::weightedElement<bool>({{1, true}, {4, false}});
    b.put(std::move(it));
  }
  std::vector<std::string> selected;
  if (count > 0 && *rc::gen::arbitrary<bool>())
    selected.push_back("I" + std::to_string(*rc::gen::inRange(0, count)));
  b.open(selected);
  const std::vector<doc::ItemId> list = cmd::select::stacking(b.d, doc::SpreadRef::doc_spread(0));
  std::optional<std::size_t> e;
  if (!selected.empty())
    if (const auto at = std::ranges::find(list, b.id(selected[0])); at != list.end())
      e = std::size_t(at - list.begin());
  const char* commands[] = {"select.firstAbove", "select.nextAbove", "select.nextBelow", "select.lastBelow"};
  const int mode = *rc::gen::inRange(0, 4);
  std::optional<doc::ItemId> want;
  if (!list.empty()) {
    const std::size_t last = list.size() - 1;
    const std::size_t index = mode == 0   ? last
                              : mode == 1 ? (e ? std::min(*e + 1, last) : 0)
                              : mode == 2 ? (e ? (*e == 0 ? 0 : *e - 1) : last)
                                          : 0;
    want = list[index];
  }
  const auto got = b.session.execute(commands[mode], base::json::Value::object());
  RC_ASSERT(got.has_value());
  if (want) {
    RC_ASSERT((*got)["id"].get<std::uint64_t>() == want->value);
  } else {
    RC_ASSERT(got->is_null());
  }
}

TEST(SelectStacked, ReadsTheFirstSelectedIdAndIgnoresParameters) {
  Board b;
  board(b);
  b.open();
  auto ran = b(R"(selection.set {"ids": [999999]}
select.nextAbove {"$expect": {"result": {"id": @B}}})");
  ASSERT_TRUE(ran) << ran.error();
  // Called directly (the control channel would refuse the key), parameters change nothing.
  auto next = b.session.execute("select.nextAbove", base::json::Value{{"ids", {b.id("G").value}}});
  ASSERT_TRUE(next) << next.error().text();
  EXPECT_EQ(*next, (base::json::Value{{"id", b.id("F").value}}));
}

TEST(SelectStacked, EmptyListAndNoSpread) {
  {
    // Every item on spread 1 hidden: nothing to select there.
    Board b;
    board(b);
    for (doc::ItemId id : {b.id("S"), b.id("T")}) b.d.update_item(id, [](doc::Item& it) { it.hidden = true; });
    b.open({"S"});
    auto ran = b(R"(select.firstAbove {"$expect": {"result": null}})");
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(b.session.active()->selection.items, std::vector<doc::ItemId>{b.id("S")});
  }
  {
    // Without document spreads the first parent spread is used; without either, "no spread".
    Board b;
    b.d.spreads = base::Shared<doc::SpreadList>(doc::SpreadList{});
    b.d.forget_item_index();
    b.open();
    auto ran = b.session.execute("select.nextAbove", base::json::Value::object());
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error().text(), "invalid parameters for `select`: no spread");
  }
}

TEST(SelectStacked, StackingListSkipsClosedLayersAndItems) {
  Board b;
  board(b);
  std::vector<doc::ItemId> want;
  for (const char* n : {"B", "F", "A", "C", "G"}) want.push_back(b.id(n));
  EXPECT_EQ(cmd::select::stacking(b.d, doc::SpreadRef::doc_spread(0)), want);
  EXPECT_TRUE(cmd::select::stacking(b.d, doc::SpreadRef::doc_spread(7)).empty());
}

TEST(SelectGroup, SiblingsWrapAndContainersNest) {
  const PickCase cases[] = {
      {{"M"}, "select.nextInGroup", "O"},
      {{"O"}, "select.previousInGroup", "M"},
      {{"N"}, "select.nextInGroup", "M"},
      {{"N"}, "select.previousInGroup", "O"},
      {{"A"}, "select.nextInGroup", ""},
      {{"G"}, "select.previousInGroup", ""},
      {{"N"}, "select.container", "G"},
      {{"F"}, "select.container", ""},
      {{"G"}, "select.content", "M"},
      {{"F"}, "select.content", "F", true},
      {{"A"}, "select.content", ""},
  };
  run_picks(cases);
}

TEST(SelectGroup, ContentThenContainerReturnsToTheFrame) {
  Board b;
  board(b);
  b.open({"F"});
  auto ran = b(R"(select.content {"$expect": {"result": {"id": @F}, "inspect": {"/selection/content": true}}}
select.container {"$expect": {"result": {"id": @F}, "inspect": {"/selection/content": false}}}
select.container {"$expect": {"result": null}}
edit.deselectAll {}
select.container {"$expect": {"error": "command `select.container` is not available right now: nothing selected"}})");
  ASSERT_TRUE(ran) << ran.error();
}

}  // namespace
}  // namespace vt::engine
