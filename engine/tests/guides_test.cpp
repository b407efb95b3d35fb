/*
 * Exercises the guide commands and the helpers beneath them: reading parameters, adding, moving,
 * deleting and selecting guides, and keeping the selection valid afterwards. A guide is addressed
 * by spread, page and index, so deleting one shifts those behind it on the page, and the selection
 * has to follow. Most tests start from the document built by fixture(), where only guides 0 and 4
 * of spread 1, page 0 can be edited. Scripts run on a Stage with the expected results written in
 * them, helpers are called directly on document values, and a random walk closes by checking the
 * selection after each step.
 */
#include "base/json.h"

#include <string>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "engine/cmd/guides/guides.h"
#include "engine/session.h"
#include "engine/tests/layout_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using layout_kit::Stage;
namespace guides = cmd::guides;

// The script holds one command per line, run in order on one document; the name labels failures.
struct Case {
  const char* name;
  const char* script;
};

// Without a layer the guide belongs to no named layer, which the fixture counts as being on the
// default one.
doc::Guide guide(doc::Orientation o, double at, std::optional<doc::LayerId> layer = {}, bool locked = false) {
  return doc::Guide{.orientation = o, .position = at, .locked = locked, .layer = layer};
}
constexpr auto H = doc::Orientation::horizontal;
constexpr auto V = doc::Orientation::vertical;

/// Three facing pages (spread 0: page 1; spread 1: pages 2 and 3, x 0 to 200) and, below the first
/// layer (the default), a hidden layer and a locked one. Page 0 of
/// spread 1 holds guides 0-4: plain, locked, on the hidden layer, on the locked layer, plain.
doc::Document fixture() {
  doc::Document d = layout_kit::pages(3, true);
  doc::Layer hidden{.id = doc::LayerId{d.alloc()}, .name = "Hidden"};
  hidden.visible = false;
  doc::Layer locked{.id = doc::LayerId{d.alloc()}, .name = "Locked"};
  locked.locked = true;
  // Appended at the end so that the first layer stays first and remains the default.
  d.layers.insert(d.layers.end(), {hidden, locked});
  auto& list = d.spread_mut(1).pages[0].guides;
  // The insert above copied both layers, so their ids can still be read here. Guide 1 is barred by
  // its own lock, guide 2 by a hidden layer and guide 3 by a locked layer, which gives one guide
  // for each reason an edit is refused.
  list = {guide(H, 10), guide(H, 20, {}, true), guide(V, 30, hidden.id), guide(V, 40, locked.id), guide(H, 50)};
  return d;
}

void run_cases(std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from a new fixture, so indexes in a script count only the changes made by
    // its own earlier lines.
    Stage stage(fixture());
    auto again = layout_kit::run_and_reopen(stage, c.script);
    ASSERT_TRUE(again) << again.error();
    // The reopened document must hold the same spreads as the one in memory, guides included.
    EXPECT_EQ(*again->spreads, *stage.doc().spreads);
  }
}

// Keeps the given order and any repeats. Selections are compared as vectors, so the order of the
// indexes in an expectation matters.
std::vector<doc::GuideSel> on_page(std::size_t spread, std::size_t page, std::initializer_list<std::size_t> indexes) {
  std::vector<doc::GuideSel> out;
  for (std::size_t k : indexes) out.push_back({doc::SpreadRef::doc_spread(spread), page, k});
  return out;
}

// [SECTION] Reading parameters

TEST(GuideParams, ReadersAndTheirRefusals) {
  // Folds success and refusal into one string, spread:page:index or the error text, so both can be
  // checked with the same comparison.
  const auto ref = [](const char* text) -> std::string {
    auto r = guides::guide_ref(Value::parse(text), "guide.x");
    return r ? fmt::format("{}:{}:{}", r->spread.index, r->page, r->index) : r.error().text();
  };
  // A missing spread means spread 0, while page and index are required.
  EXPECT_EQ(ref(R"({"page": 1, "index": 2})"), "0:1:2");
  EXPECT_EQ(ref(R"({"page": 1, "index": 2, "spread": 3})"), "3:1:2");
  EXPECT_EQ(ref(R"({"index": 2})"), "invalid parameters for `guide.x`: missing page");
  EXPECT_EQ(ref(R"({"page": 0})"), "invalid parameters for `guide.x`: missing index");
  EXPECT_EQ(ref(R"({"page": 1.5, "index": 0})"), "invalid parameters for `guide.x`: `page` must be a non-negative integer");
  EXPECT_EQ(ref(R"({"page": 0, "index": -1})"), "invalid parameters for `guide.x`: `index` must be a non-negative integer");
  // A value that is not an object is reported as lacking its first required field, not as being of
  // the wrong type.
  EXPECT_EQ(ref(R"([1])"), "invalid parameters for `guide.x`: missing page");

  // Tells an absent list ("none") from an empty one ("0"). The commands depend on the difference:
  // guide.delete without parameters works on the selection, while guide.select with an empty list
  // clears it.
  const auto list = [](Value v) -> std::string {
    auto r = guides::guides_param(v, "guide.x");
    if (!r) return r.error().text();
    return *r ? std::to_string((*r)->size()) : "none";
  };
  EXPECT_EQ(list(Value::object()), "none");
  EXPECT_EQ(list(Value{{"guides", Value::array()}}), "0");
  EXPECT_EQ(list(Value{{"guides", 3}}), "invalid parameters for `guide.x`: `guides` must be a list of {spread?, page, index}");
  EXPECT_EQ(list(Value{{"guides", Value::array({5})}}), "invalid parameters for `guide.x`: missing page");
  Value many = Value::array();
  for (int k = 0; k < 10'000; ++k) many.push_back(Value{{"page", 0}, {"index", k}});
  // Exactly 10000 entries are still accepted; the next one tips it over.
  EXPECT_EQ(list(Value{{"guides", many}}), "10000");
  many.push_back(7);  // the size is refused before any entry is read
  EXPECT_EQ(list(Value{{"guides", many}}), "invalid parameters for `guide.x`: `guides` may name at most 10000 guides");

  // The outer result carries a refusal and the inner optional carries the number. 4.0 is refused
  // although it is whole, because a JSON float does not count as an integer here.
  EXPECT_EQ(guides::optional_usize(Value{{"page", 4}}, "page", "g")->value(), 4u);
  EXPECT_EQ(guides::optional_usize(Value{{"page", 4.0}}, "page", "g").error().text(),
            "invalid parameters for `g`: `page` must be a non-negative integer");

  // Both bounds are inclusive.
  for (double ok : {1e6, -1e6, 0.0}) EXPECT_EQ(guides::guide_position("g", ok).value(), ok);
  // NaN compares false with everything, so the range check has to be written in a way that refuses
  // it as well as values that are too large.
  for (double no : {1e6 + 0.5, -1e6 - 0.5, std::nan(""), HUGE_VAL})
    EXPECT_EQ(guides::guide_position("g", no).error().text(),
              "invalid parameters for `g`: a guide position must be between -1000000 and 1000000");
}

// [SECTION] Commands

TEST(Guides, AddScenarios) {
  // On spread 1, page 0 covers x 0 to 100 and page 1 covers 100 to 200. A vertical guide finds its
  // page by its own position, so 150 lands on page 1; a horizontal one uses "at", falls on page 0
  // without it, and an explicit page wins over both. For "both", the point [150, 200] gives a
  // horizontal guide at y 200 first, then a vertical one at x 150. The indexes returned count the
  // guides that earlier lines added.
  const Case cases[] = {
      {"both bounds accepted, past them refused", R"~(
guide.add {"orientation": "horizontal", "position": 1000000, "$expect": {"result": {"page": 0, "index": 0}}}
guide.add {"orientation": "horizontal", "position": -1000000, "$expect": {"result": {"page": 0, "index": 1}}}
guide.add {"orientation": "horizontal", "position": 1000000.5, "$expect": {"error": "invalid parameters for `guide.add`: a guide position must be between -1000000 and 1000000"}}
guide.add {"orientation": "both", "point": [0, -1000000.5], "$expect": {"error": "invalid parameters for `guide.add`: a guide position must be between -1000000 and 1000000"}})~"},
      {"pages found by x, at ignored for vertical guides", R"~(
guide.add {"spread": 1, "orientation": "vertical", "position": 150, "at": 5, "$expect": {"result": {"page": 1, "index": 0}}}
guide.add {"spread": 1, "orientation": "horizontal", "position": 50, "$expect": {"result": {"page": 0, "index": 5}}}
guide.add {"spread": 1, "orientation": "horizontal", "position": 50, "at": 170, "$expect": {"result": {"page": 1, "index": 1}}}
guide.add {"spread": 1, "orientation": "horizontal", "position": 50, "at": 170, "page": 0, "$expect": {"result": {"page": 0, "index": 6}}})~"},
      {"both: one step, both selected", R"~(
guide.add {"spread": 1, "orientation": "both", "point": [150, 200], "$expect": {"result": {"guides": [{"page": 1, "index": 0}, {"page": 1, "index": 1}]}}}
guide.list {"spread": 1, "$expect": {"result": [{"page": 0, "index": 0, "orientation": "horizontal", "position": 10.0, "spread": false, "selected": false}, {"page": 0, "index": 1, "orientation": "horizontal", "position": 20.0, "spread": false, "selected": false}, {"page": 0, "index": 2, "orientation": "vertical", "position": 30.0, "spread": false, "selected": false}, {"page": 0, "index": 3, "orientation": "vertical", "position": 40.0, "spread": false, "selected": false}, {"page": 0, "index": 4, "orientation": "horizontal", "position": 50.0, "spread": false, "selected": false}, {"page": 1, "index": 0, "orientation": "horizontal", "position": 200.0, "spread": false, "selected": true}, {"page": 1, "index": 1, "orientation": "vertical", "position": 150.0, "spread": false, "selected": true}]}})~"},
      {"refusals add nothing", R"~(
guide.add {"orientation": "both", "point": [100], "$expect": {"error": "invalid parameters for `guide.add`: `point` must be two finite numbers [x, y]"}}
guide.add {"orientation": "both", "point": [1, 2, 3], "$expect": {"error": "invalid parameters for `guide.add`: `point` must be two finite numbers [x, y]"}}
guide.add {"orientation": "both", "point": ["1", 2], "$expect": {"error": "invalid parameters for `guide.add`: `point` must be two finite numbers [x, y]"}}
guide.add {"orientation": "both", "$expect": {"error": "invalid parameters for `guide.add`: orientation `both` needs point: [x, y]"}}
guide.add {"orientation": "Vertical", "position": 1, "$expect": {"error": "invalid parameters for `guide.add`: orientation: horizontal|vertical"}}
guide.add {"position": 1, "$expect": {"error": "invalid parameters for `guide.add`: orientation: horizontal|vertical"}}
guide.add {"orientation": "vertical", "$expect": {"error": "invalid parameters for `guide.add`: missing position"}}
guide.add {"orientation": "vertical", "position": "1", "$expect": {"error": "invalid parameters for `guide.add`: `position` must be a finite number"}}
guide.add {"orientation": "vertical", "position": 1, "page": -1, "$expect": {"error": "invalid parameters for `guide.add`: `page` must be a non-negative integer"}}
guide.add {"spread": 1, "orientation": "both", "point": [1, 2], "page": 5, "$expect": {"error": "invalid parameters for `guide.add`: no such page"}}
guide.add {"spread": 9, "orientation": "vertical", "position": 1, "$expect": {"error": "invalid parameters for `guide.add`: no such spread"}}
guide.list {"spread": 9, "$expect": {"error": "invalid parameters for `guide.list`: no such spread"}})~"},
  };
  run_cases(cases);

  // A spread guide is never liquid, goes on the first page, and takes the active layer; on a
  // locked layer the new guides cannot stay selected.
  Stage stage(fixture());
  // The fixture puts the locked layer last.
  const doc::LayerId locked_layer = stage.doc().layers.back().id;
  stage.state().active_layer = locked_layer;
  // x 150 lies over page 1, yet the spread guide goes to page 0, where it follows the five fixture
  // guides as index 5.
  ASSERT_TRUE(stage(R"(guide.add {"spread": 1, "orientation": "vertical", "position": 150, "spreadGuide": true, "liquid": true, "$expect": {"result": {"page": 0, "index": 5}}})"));
  // The same position without spreadGuide goes to page 1 and keeps its liquid flag, which gives
  // the contrast for the checks below.
  ASSERT_TRUE(stage(R"(guide.add {"spread": 1, "orientation": "vertical", "position": 150, "liquid": true, "$expect": {"result": {"page": 1, "index": 0}}})"));
  const doc::Guide& spread_guide = stage.doc().spreads->at(1)->pages[0].guides[5];
  EXPECT_TRUE(spread_guide.spread);
  EXPECT_FALSE(spread_guide.liquid);
  EXPECT_EQ(spread_guide.layer, std::optional(locked_layer));
  EXPECT_TRUE(stage.doc().spreads->at(1)->pages[1].guides[0].liquid);
  EXPECT_TRUE(stage.state().selection.guides.empty());
  // A spread guide and a guide on a locked layer must also survive reopening.
  EXPECT_TRUE(layout_kit::reopen(stage.doc()));
}

TEST(Guides, MoveDeleteAndSelectScenarios) {
  // In the moveBy case guide 0 is horizontal, so dx leaves it in place although it counts as
  // moved. The dy of 5 then takes guides 0 and 4 to 15 and 55, with the repeated address applied
  // once. Adding 999950 would put guide 0 at 999965 but guide 4 at 1000005, so the whole move is
  // refused. In the delete case a spread without a page is an error and does not fall back to the
  // selection. deleteAll without a spread works on spread 0, which has no guides.
  const Case cases[] = {
      {"move: only editable guides", R"~(
guide.move {"spread": 1, "page": 0, "index": 0, "position": -1000000}
guide.move {"spread": 1, "page": 0, "index": 1, "position": 5, "$expect": {"error": "invalid parameters for `guide.move`: the guide or its layer is locked or hidden"}}
guide.move {"spread": 1, "page": 0, "index": 2, "position": 5, "$expect": {"error": "invalid parameters for `guide.move`: the guide or its layer is locked or hidden"}}
guide.move {"spread": 1, "page": 0, "index": 3, "position": 5, "$expect": {"error": "invalid parameters for `guide.move`: the guide or its layer is locked or hidden"}}
guide.move {"spread": 1, "page": 0, "index": 5, "position": 5, "$expect": {"error": "invalid parameters for `guide.move`: no such guide"}}
guide.move {"spread": 1, "page": 0, "index": 0, "position": 1000001, "$expect": {"error": "invalid parameters for `guide.move`: a guide position must be between -1000000 and 1000000"}}
guide.move {"spread": 1, "page": 0, "index": 0, "$expect": {"error": "invalid parameters for `guide.move`: missing position"}})~"},
      {"moveBy: by orientation, all or nothing", R"~(
guide.moveBy {"dx": 1, "$expect": {"error": "invalid parameters for `guide.moveBy`: no guide selected"}}
guide.select {"spread": 1, "page": 0, "index": 0}
guide.moveBy {"dx": 10, "$expect": {"result": {"moved": 1}}}
guide.moveBy {"dy": 5, "guides": [{"spread": 1, "page": 0, "index": 4}, {"spread": 1, "page": 0, "index": 4}, {"spread": 1, "page": 0, "index": 0}], "$expect": {"result": {"moved": 2}}}
guide.moveBy {"dy": 999950, "guides": [{"spread": 1, "page": 0, "index": 0}, {"spread": 1, "page": 0, "index": 4}], "$expect": {"error": "invalid parameters for `guide.moveBy`: the guide would move out of range"}}
guide.moveBy {"dy": 1, "guides": [{"spread": 1, "page": 0, "index": 0}, {"spread": 1, "page": 0, "index": 1}], "$expect": {"error": "invalid parameters for `guide.moveBy`: the guide or its layer is locked or hidden"}}
guide.moveBy {"dy": 1, "guides": 5, "$expect": {"error": "invalid parameters for `guide.moveBy`: `guides` must be a list of {spread?, page, index}"}})~"},
      {"delete renumbers the selection", R"~(
guide.add {"spread": 1, "orientation": "horizontal", "position": 60, "page": 0}
guide.select {"guides": [{"spread": 1, "page": 0, "index": 4}, {"spread": 1, "page": 0, "index": 5}]}
guide.delete {"spread": 1, "page": 0, "index": 0, "$expect": {"result": {"deleted": 1}}}
guide.delete {"spread": 1, "page": 0, "index": 0, "$expect": {"error": "invalid parameters for `guide.delete`: the guide or its layer is locked or hidden"}}
guide.delete {"spread": 1, "$expect": {"error": "invalid parameters for `guide.delete`: missing page"}}
guide.delete {"$expect": {"result": {"deleted": 2}}}
guide.delete {"$expect": {"error": "invalid parameters for `guide.delete`: no guide selected"}}
guide.delete {"spread": 1, "page": 0, "index": 9, "$expect": {"error": "invalid parameters for `guide.delete`: no such guide"}})~"},
      {"deleteAll takes locked guides too", R"~(
guide.deleteAll {"$expect": {"result": {"deleted": 0}}}
guide.selectAll {"spread": 1, "$expect": {"result": {"selected": 2}}}
guide.deleteAll {"spread": 1, "$expect": {"result": {"deleted": 5}}}
guide.list {"spread": 1, "$expect": {"result": []}}
guide.deleteAll {"spread": 7, "$expect": {"error": "invalid parameters for `guide.deleteAll`: no such spread"}})~"},
      {"select, add, toggle, deselect", R"~(
guide.select {"spread": 1, "page": 0, "index": 0, "$expect": {"result": {"selected": 1}}}
guide.select {"add": true, "guides": [{"spread": 1, "page": 0, "index": 0}, {"spread": 1, "page": 0, "index": 4}, {"spread": 1, "page": 0, "index": 4}], "$expect": {"result": {"selected": 2}}}
guide.select {"toggle": true, "spread": 1, "page": 0, "index": 0, "$expect": {"result": {"selected": 1}}}
guide.select {"add": true, "spread": 1, "page": 0, "index": 2, "$expect": {"error": "invalid parameters for `guide.select`: the guide or its layer is locked or hidden"}}
guide.select {"spread": 1, "page": 3, "index": 0, "$expect": {"error": "invalid parameters for `guide.select`: no such guide"}}
guide.select {"guides": [], "$expect": {"result": {"selected": 0}}}
guide.selectAll {"spread": 1, "$expect": {"result": {"selected": 2}}}
guide.deselect {}
guide.selectAll {"spread": 5, "$expect": {"error": "invalid parameters for `guide.selectAll`: no such spread"}})~"},
  };
  run_cases(cases);

  // The scripts above check only what the commands return; from here on the positions and the
  // selection themselves are read.
  Stage stage(fixture());
  ASSERT_TRUE(stage(R"~(
guide.select {"guides": [{"spread": 1, "page": 0, "index": 0}, {"spread": 1, "page": 0, "index": 4}]}
guide.moveBy {"dy": 999960, "$expect": {"error": "invalid parameters for `guide.moveBy`: the guide would move out of range"}}
guide.moveBy {"dx": 3, "dy": -4})~"));
  // The refused move came first: 10 + 999960 is within range but 50 + 999960 is not. Had it
  // shifted guide 0 before failing, the 6 below would be wrong. Then dy -4 takes 10 to 6 and 50 to
  // 46, while dx 3 has no effect on horizontal guides.
  const auto& list = stage.doc().spreads->at(1)->pages[0].guides;
  EXPECT_EQ(list[0].position, 6.0);
  EXPECT_EQ(list[4].position, 46.0);
  // Guides 4 and 5 selected, guide 0 deleted: the same guides, renumbered.
  Stage renumber(fixture());
  ASSERT_TRUE(renumber(R"~(
guide.add {"spread": 1, "orientation": "horizontal", "position": 60, "page": 0}
guide.select {"guides": [{"spread": 1, "page": 0, "index": 5}, {"spread": 1, "page": 0, "index": 4}]}
guide.delete {"spread": 1, "page": 0, "index": 0})~"));
  // Each index drops by one, and the order in which the guides were selected is kept: 5, 4 becomes
  // 4, 3.
  EXPECT_EQ(renumber.state().selection.guides, on_page(1, 0, {4, 3}));
}

TEST(Guides, LockColumnGuidesMakesAStepOnlyWhenItChanges) {
  doc::Document d = fixture();
  // Starts locked, so that the first command asks for the state that already holds and must leave
  // the undo history empty.
  d.settings.column_guides_locked = true;
  Stage stage(std::move(d));
  ASSERT_TRUE(stage(R"(view.lockColumnGuides {"on": true, "$expect": {"result": {"locked": true}}})"));
  EXPECT_TRUE(stage.state().history.undo.empty());
  // Only a boolean sets the state. The number 1, like a missing value, flips it: here from locked
  // to unlocked, and the next command flips it back.
  ASSERT_TRUE(stage(R"(view.lockColumnGuides {"on": 1, "$expect": {"result": {"locked": false}}})"));
  ASSERT_TRUE(stage(R"(view.lockColumnGuides {"$expect": {"result": {"locked": true}}})"));
  // Two real changes make two steps, and the first command made none.
  EXPECT_EQ(stage.state().history.undo.size(), 2u);
  EXPECT_TRUE(stage.doc().settings.column_guides_locked);
}

// [SECTION] Removing by address and comparing addresses

TEST(GuideAddresses, RemoveGuidesAndSameAddresses) {
  doc::Document d = fixture();
  doc::Selection s;
  s.guides = on_page(1, 0, {4, 0, 2});
  // A selected guide on another spread, which the removal must leave as it is.
  s.guides.push_back({doc::SpreadRef::doc_spread(0), 0, 0});
  d.spread_mut(0).pages[0].guides = {guide(V, 1)};
  // Unsorted and with 3 named twice: three different guides go, so the count returned is 3. Guides
  // 2 and 4 remain and become 0 and 1. Guides 1 and 3 are locked or on a locked layer, and they
  // are removed all the same: this helper does not ask whether a guide may be edited.
  const std::vector<doc::GuideSel> doomed = on_page(1, 0, {3, 0, 3, 1});
  EXPECT_EQ(guides::remove_guides(d, s, doomed, "g").value(), 3u);
  EXPECT_EQ(d.spreads->at(1)->pages[0].guides.size(), 2u);
  // The selection was 4, 0, 2: 4 becomes 1, 0 is dropped with its guide, and 2 becomes 0.
  std::vector<doc::GuideSel> want = on_page(1, 0, {1, 0});
  want.push_back({doc::SpreadRef::doc_spread(0), 0, 0});
  EXPECT_EQ(s.guides, want);

  // From here the page holds two guides, with indexes 0 and 1.
  const doc::Document before = d;
  // A bad index, page and spread in turn. In the first list address 0 is valid and stands before
  // the bad one, so a helper that removed while still checking would be caught.
  for (auto bad : {on_page(1, 0, {0, 2}), on_page(1, 2, {0}), on_page(4, 0, {0})}) {
    doc::Document copy = before;
    doc::Selection sel = s;
    auto r = guides::remove_guides(copy, sel, bad, "g");
    ASSERT_FALSE(r);
    EXPECT_EQ(*copy.spreads, *before.spreads) << "a refusal removes nothing";
  }

  struct Row {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything and work only
    // on the document they are given.
    void (*change)(doc::Document&);
    bool same;
  };
  // Addresses stay the same as long as each old address still leads to a guide of the same
  // orientation on the same page. Appending or moving a guide keeps that true; a shorter guide
  // list, a turned guide, another page id or a different number of pages or spreads does not.
  const Row rows[] = {
      {"unchanged", [](doc::Document&) {}, true},
      {"guide appended", [](doc::Document& x) { x.spread_mut(1).pages[0].guides.push_back(guide(H, 1)); }, true},
      {"guide moved", [](doc::Document& x) { x.spread_mut(1).pages[0].guides[0].position = 99; }, true},
      {"guide removed", [](doc::Document& x) { x.spread_mut(1).pages[0].guides.pop_back(); }, false},
      {"orientation turned",
       [](doc::Document& x) {
         // Turned relative to its present orientation, so the row changes something whichever
         // guide is at index 0.
         auto& g = x.spread_mut(1).pages[0].guides[0];
         g.orientation = g.orientation == V ? H : V;
       },
       false},
      {"page replaced", [](doc::Document& x) { x.spread_mut(1).pages[0].id = doc::PageId{x.alloc()}; }, false},
      {"page added", [](doc::Document& x) { x.spread_mut(1).pages.push_back(x.spread_mut(1).pages[0]); }, false},
      {"spread added", [](doc::Document& x) { x.spreads.make_mut().push_back(x.spreads->at(0)); }, false},
      {"parent spread guide removed",
       [](doc::Document& x) {
         // Adds a copy of spread 1, guides included, to the parent spreads: a change in that list
         // alone makes the addresses differ.
         auto& p = x.parents.make_mut();
         p.push_back(x.spreads->at(1));
       },
       false},
  };
  for (const Row& row : rows) {
    // Each row works on its own copy, so the changes do not add up.
    doc::Document after = before;
    row.change(after);
    EXPECT_EQ(guides::same_guide_addresses(before, after), row.same) << row.name;
  }
}

// [SECTION] Keeping the selection valid

TEST(GuideSelection, KeptValidByWhatTheCommandDid) {
  struct Row {
    const char* name;
    const char* command;
    /// Changes the document value the command left (none: the same value).
    void (*change)(doc::Document&);
    /// Changes the selection the command left.
    void (*select)(doc::Selection&);
    // False passes no earlier document to the check, as when another document was active before
    // the command.
    bool same_document;
    // The guides left selected, in order. An empty list means the whole guide selection is dropped
    // and not merely trimmed.
    std::vector<doc::GuideSel> want;
  };
  const auto nothing = [](doc::Document&) {};
  const auto keep = [](doc::Selection&) {};
  // Trimming removes addresses that are repeated, missing or not editable. The selection is
  // dropped entirely when objects or a page were selected, or when a command outside guide.* and
  // edit.undo changed the addresses, since an old index might then lead to another guide. Hence
  // the same resize(1) leaves guide 0 selected under edit.undo and guide.delete.
  const Row rows[] = {
      {"an unrelated edit that keeps addresses trims", "layer.set",
       [](doc::Document& d) {
         // Guide 0 moves to a layer whose guides are then switched off, so it can no longer be
         // selected. Guide 4 names no layer and stays.
         d.spread_mut(1).pages[0].guides[0].layer = doc::LayerId{1};
         d.layer_mut(doc::LayerId{1})->show_guides = false;
       },
       keep, true, on_page(1, 0, {4})},
      {"objects selected", "object.select", nothing, [](doc::Selection& s) { s.items = {doc::ItemId{9}}; }, true, {}},
      {"a page selected", "layout.selectPage", nothing, [](doc::Selection& s) { s.page = 0; }, true, {}},
      {"a page deleted before the guide's", "layout.pages.delete",
       [](doc::Document& d) { d.spreads.make_mut().erase(d.spreads.make_mut().begin()); }, keep, true, {}},
      {"the same deletion seen after undo only trims", "edit.undo",
       [](doc::Document& d) { d.spread_mut(1).pages[0].guides.resize(1); }, keep, true, on_page(1, 0, {0})},
      {"a guide command only trims", "guide.delete",
       [](doc::Document& d) { d.spread_mut(1).pages[0].guides.resize(1); }, keep, true, on_page(1, 0, {0})},
      {"another document was active before", "file.open",
       [](doc::Document& d) { d.spread_mut(1).pages[0].guides.resize(1); }, keep, false, on_page(1, 0, {0})},
      {"a refusal leaves the value: trimmed", "layer.set", nothing, keep, true, on_page(1, 0, {0, 4})},
      {"a command that changed the guide list: trimmed", "object.create", nothing,
       [](doc::Selection& s) { s.guides.pop_back(); }, true, on_page(1, 0, {0, 4})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const doc::Document before = fixture();
    DocState state(before);
    // Guides 0 and 4 are editable, 1-3 are not, 7 does not exist; repeats included.
    state.selection.guides = on_page(1, 0, {0, 1, 4, 2, 0, 3, 7, 4});
    // Copied before the row changes the selection, because the check compares the two to see what
    // the command itself selected.
    const doc::Selection selection_before = state.selection;
    // The unary plus turns the lambda into a function pointer, which can be compared with the one
    // in the row. Rows without a change skip this block, so the state keeps the very same document
    // value.
    if (row.change != +nothing) {
      doc::Document after = *state.doc;
      row.change(after);
      state.doc = base::Shared<doc::Document>(std::move(after));
    }
    row.select(state.selection);
    // before is equal to the state's document but is a different object, which matters for the
    // next step.
    const doc::Document* base = row.same_document ? &before : nullptr;
    // The unchanged value is the one the state holds: compare it by identity.
    if (row.same_document && row.change == +nothing) base = &*state.doc;
    guides::keep_selection_valid(state, base, selection_before, row.command);
    EXPECT_EQ(state.selection.guides, row.want);
  }
}

TEST(GuideSelection, TheSessionRunsTheCheckAfterEveryCommand) {
  Stage stage(fixture());
  // A refused command still trims: the guide's layer was locked behind the selection's back.
  ASSERT_TRUE(stage(R"(guide.select {"guides": [{"spread": 1, "page": 0, "index": 0}, {"spread": 1, "page": 0, "index": 4}]})"));
  // Written straight into the state, past guide.select, which would refuse this locked guide.
  stage.state().selection.guides.push_back({doc::SpreadRef::doc_spread(1), 0, 1});
  ASSERT_TRUE(stage(R"(layer.activate {"id": 99, "$expect": {"error": "invalid parameters for `layer.activate`: no such layer"}})"));
  // Only the added address goes; the two editable guides keep their order.
  EXPECT_EQ(stage.state().selection.guides, on_page(1, 0, {0, 4}));
  // Deleting a page ahead of the guides drops them.
  ASSERT_TRUE(stage(R"(layout.pages.delete {"pages": [0]})"));
  EXPECT_TRUE(stage.state().selection.guides.empty());
  // Selecting objects drops guides.
  ASSERT_TRUE(stage(R"(guide.selectAll {"spread": 0, "$expect": {"result": {"selected": 2}}})"));
  // The spread that held the guides is now spread 0, so the selection dropped here was a real one
  // of two guides.
  ASSERT_TRUE(stage(R"(layer.selectItems {"id": 1})"));
  EXPECT_TRUE(stage.state().selection.guides.empty());
}

// The check after every command inserts the whole guide selection into one table: spread, page and
// index are small integers, so their folded hash must still spread every page's guides apart.
TEST(GuideSelection, TheCheckTableProbesAboutOnceAnInsertOnManyPages) {
  // Few and many pages and spreads are combined because each mix puts the small numbers into
  // different fields of the address.
  for (const std::size_t pages : {1u, 2u, 10u}) {
    for (const std::size_t spreads : {1u, 3u}) {
      constexpr std::size_t k_guides = 8'000;
      // The table is told the number of guides in advance, as the load assumed below depends on
      // it.
      guides::GuideSet set(k_guides);
      // Splits k into spread, page and index like digits, so no address repeats. With 2 pages and
      // 3 spreads, k = 17 gives spread 2, page 1, index 2, and 2 + 3 * (1 + 2 * 2) = 17.
      for (std::size_t k = 0; k < k_guides; ++k)
        ASSERT_TRUE(set.insert({doc::SpreadRef::doc_spread(k % spreads), (k / spreads) % pages, k / (pages * spreads)}));
      // Linear probing at half load looks at 2.5 slots an insert on average for a random hash.
      EXPECT_LT(static_cast<double>(set.probes()) / k_guides, 3.0) << pages << " pages, " << spreads << " spreads";
      // This is the address of k = 0, already in the table, so a second insert must report false.
      EXPECT_FALSE(set.insert({doc::SpreadRef::doc_spread(0), 0, 0}));
    }
  }
}

RC_GTEST_PROP(GuideSelection, SelectedAddressesStayEditableAndDistinct, ()) {
  Stage stage(fixture());
  // The upper end of inRange is excluded: 1 to 59 steps.
  const int steps = *rc::gen::inRange(1, 60);
  for (int k = 0; k < steps; ++k) {
    // The ranges go beyond what the fixture holds, which has spreads 0 and 1 and a single page on
    // spread 0, so that commands meet missing addresses as well as real ones.
    const int spread = *rc::gen::inRange(0, 3);
    const int page = *rc::gen::inRange(0, 2);
    const int index = *rc::gen::inRange(0, 8);
    // A piece of JSON without braces, spliced into the commands below. In those format strings a
    // doubled brace stands for a literal one.
    const std::string at = fmt::format(R"("spread": {}, "page": {}, "index": {})", spread, page, index);
    std::string step;
    switch (*rc::gen::inRange(0, 10)) {
      // Positions from -50 to 249 also fall to the left and right of the pages.
      case 0: step = fmt::format(R"(guide.add {{"spread": {}, "orientation": "vertical", "position": {}}})", spread, *rc::gen::inRange(-50, 250)); break;
      case 1: step = fmt::format(R"(guide.move {{{}, "position": 7}})", at); break;
      case 2: step = fmt::format(R"(guide.moveBy {{"dx": {}, "dy": 1}})", *rc::gen::inRange(-5, 5)); break;
      case 3: step = fmt::format(R"(guide.delete {{{}}})", at); break;
      case 4: step = "guide.delete {}"; break;
      case 5: step = fmt::format(R"(guide.select {{{}, "add": true}})", at); break;
      case 6: step = fmt::format(R"(guide.selectAll {{"spread": {}}})", spread); break;
      // Locks or unlocks one of the three layers, so guides that are already selected may stop
      // being editable without any guide command.
      case 7: step = fmt::format(R"(layer.set {{"id": {}, "locked": {}}})", stage.doc().layers[*rc::gen::inRange<std::size_t>(0, 3)].id.value, *rc::gen::arbitrary<bool>() ? "true" : "false"); break;
      // A new page near the front can shift the spreads behind it, which leaves old addresses
      // pointing elsewhere.
      case 8: step = R"(layout.pages.insert {"after": 0})"; break;
      // Takes the one remaining draw, 9.
      default: step = fmt::format(R"(guide.select {{"toggle": true, {}}})", at); break;
    }
    // Refusals are part of the walk.
    (void)stage.session.execute(step.substr(0, step.find(' ')), Value::parse(step.substr(step.find(' ') + 1)));
    const DocState& state = stage.state();
    // An insert that reports false means the same address was selected twice.
    std::unordered_set<doc::GuideSel> seen;
    for (const doc::GuideSel& g : state.selection.guides) {
      // Checked after every step, refused ones included, because the session runs its check then
      // too.
      RC_ASSERT(guides::selectable(*state.doc, g));
      RC_ASSERT(seen.insert(g).second);
    }
  }
  // Whatever the walk did, the resulting document must still reopen.
  RC_ASSERT(layout_kit::reopen(stage.doc()).has_value());
}

}  // namespace
}  // namespace vt::engine
