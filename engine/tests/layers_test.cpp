/*
 * Runs the layer commands against a small document whose ids are fixed in advance, so that scripts
 * and checks can name layers and items by number. One test feeds tables of command lines to fresh
 * copies of that document and then compares the layers with those of a reopened copy. The other
 * sends commands one at a time and reads what they leave in the document, the selection, the
 * active layer and the undo history. Within a script or a block the commands share one document,
 * so each line starts from what the earlier ones left.
 */
#include "base/json.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc/parents.h"
#include "doc/tests/item_fixtures.h"
#include "engine/cmd/layout/layers.h"
#include "engine/session.h"
#include "engine/tests/layout_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using layout_kit::Stage;

// A script holds one command per line: the command's id, then its parameters as JSON. "$expect"
// states the error, the result or, under "inspect", the values at JSON paths in the document. The
// name labels failures.
struct Case {
  const char* name;
  const char* script;
};

/// Two single pages and layers "A" (id 1), "B" (id 101), "C" (id 102), top first; on spread 0 a
/// rectangle on each layer (ids 110, 111, 112), on spread 1 a locked rectangle on B (113), and on a
/// parent spread a rectangle on C (114).
doc::Document fixture() {
  doc::Document d = layout_kit::pages(2);
  d.layers.front().name = "A";
  // The counter holds the last id given out, so setting it to 100 makes the next ids 101 and 102.
  // That is only sound while the ids already in use lie below 100.
  EXPECT_LT(d.next_id, 100u);
  d.next_id = 100;
  for (const char* name : {"B", "C"}) d.layers.push_back(doc::Layer{.id = doc::LayerId{d.alloc()}, .name = name});
  d.next_id = 109;
  const auto rect = [&](doc::SpreadRef spread, std::uint64_t layer, bool locked) {
    doc::Item item = doc::test_items::frame(d.alloc(), {10, 10, 20, 20}, doc::LayerId{layer});
    item.locked = locked;
    EXPECT_TRUE(d.insert_item(spread, std::move(item)));
  };
  rect(doc::SpreadRef::doc_spread(0), 1, false);
  rect(doc::SpreadRef::doc_spread(0), 101, false);
  rect(doc::SpreadRef::doc_spread(0), 102, false);
  rect(doc::SpreadRef::doc_spread(1), 101, true);
  (void)doc::add_parent(d, "A", "Parent", 1, doc::Margins::uniform(10.0), 12.0);
  // Taking the maximum never lowers the counter, so ids drawn while the parent was added are not
  // given out twice.
  d.next_id = std::max<std::uint64_t>(d.next_id, 113);
  rect(doc::SpreadRef::parent_spread(0), 102, false);
  // Leaves a gap above the fixture's ids: the first id a command draws is 201, which the test of
  // new layers relies on.
  d.next_id = std::max<std::uint64_t>(d.next_id, 200);
  return d;
}

std::vector<std::string> names(const doc::Document& d) {
  std::vector<std::string> out;
  for (const doc::Layer& l : d.layers) out.push_back(l.name);
  return out;
}

// Each case gets a fixture of its own, so the cases do not depend on each other. A script that
// fails ends this function and the cases after it do not run, while a mere difference in the
// layers is recorded and the loop goes on.
void run_cases(std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage stage(fixture());
    auto again = layout_kit::run_and_reopen(stage, c.script);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->layers, stage.doc().layers);
  }
}

// In "set: names", the clash is found before the id is looked up: id 9 with the name "A" reports
// the clash, and with "Z" the unknown layer. Names are trimmed and compared with case, so "a" may
// stand beside "A", and a layer may be given its own name again. Colour names work the other way
// round: "GOLD" matches whatever its case, but "Light Blue " with its trailing space does not.
TEST(Layers, Scenarios) {
  // In "move", the target is the layer's final index, so three layers allow 0 to 2. Moving C to 2
  // leaves it in place, and moving it to 0 gives C, A, B. A negative index counts as missing.
  const Case cases[] = {
      {"move", R"~(
layer.move {"id": 102, "to": 3, "$expect": {"error": "invalid parameters for `layer.move`: to out of range"}}
layer.move {"id": 102, "to": 2}
layer.move {"id": 102, "to": 0, "$expect": {"inspect": {"/layers/0/name": "C", "/layers/1/name": "A", "/layers/2/name": "B"}}}
layer.move {"to": 0, "$expect": {"error": "invalid parameters for `layer.move`: missing id"}}
layer.move {"id": 1, "to": -1, "$expect": {"error": "invalid parameters for `layer.move`: missing to"}}
layer.move {"id": 9, "to": 0, "$expect": {"error": "invalid parameters for `layer.move`: no such layer"}})~"},
      {"set: names", R"~(
layer.set {"id": 101, "name": "  Body  ", "$expect": {"inspect": {"/layers/1/name": "Body"}}}
layer.set {"id": 101, "name": " \t ", "$expect": {"error": "invalid parameters for `layer.set`: a layer needs a name"}}
layer.set {"id": 101, "name": 5, "$expect": {"error": "invalid parameters for `layer.set`: a layer needs a name"}}
layer.set {"id": 101, "name": "A", "$expect": {"error": "invalid parameters for `layer.set`: a layer named `A` exists"}}
layer.set {"id": 9, "name": "A", "$expect": {"error": "invalid parameters for `layer.set`: a layer named `A` exists"}}
layer.set {"id": 9, "name": "Z", "$expect": {"error": "invalid parameters for `layer.set`: no such layer"}}
layer.set {"id": 1, "name": "A"}
layer.set {"id": 101, "name": "a", "$expect": {"inspect": {"/layers/1/name": "a"}}}
layer.set {"name": "Q", "$expect": {"error": "invalid parameters for `layer.set`: missing id"}})~"},
      {"set: colours and flags", R"~(
layer.set {"id": 101, "color": "light blue", "$expect": {"inspect": {"/layers/1/color": [43, 155, 255]}}}
layer.set {"id": 101, "color": "GOLD", "$expect": {"inspect": {"/layers/1/color": [255, 153, 0]}}}
layer.set {"id": 101, "color": [1, 2, 255], "$expect": {"inspect": {"/layers/1/color": [1, 2, 255]}}}
layer.set {"id": 101, "color": "Light", "$expect": {"error": "invalid parameters for `layer.set`: unknown layer colour `Light`"}}
layer.set {"id": 101, "color": "Light Blue ", "$expect": {"error": "invalid parameters for `layer.set`: unknown layer colour `Light Blue `"}}
layer.set {"id": 101, "color": [0, 0, 256], "$expect": {"error": "invalid parameters for `layer.set`: color is [r,g,b] (0\u2013255) or a layer colour name"}}
layer.set {"id": 101, "visible": false, "locked": true, "showGuides": false, "$expect": {"inspect": {"/layers/1/visible": false, "/layers/1/locked": true, "/layers/1/printable": true}}}
layer.set {"id": 101, "printable": null, "$expect": {"error": "invalid parameters for `layer.set`: `printable` is true or false"}})~"},
      {"delete", R"~(
layer.delete {"id": 9}
layer.delete {"id": 102, "$expect": {"inspect": {"/layers/1/name": "B"}}}
layer.delete {"id": 101}
layer.delete {"id": 1, "$expect": {"error": "invalid parameters for `layer.delete`: a document needs at least one layer"}})~"},
      {"merge", R"~(
layer.merge {"ids": [5, "x"], "$expect": {"error": "invalid parameters for `layer.merge`: no such layer"}}
layer.merge {"ids": ["x"], "$expect": {"error": "invalid parameters for `layer.merge`: no layers"}}
layer.merge {"ids": [], "into": 102, "$expect": {"result": {"merged": 102}}}
layer.merge {"ids": [1, 101, 9], "into": 102, "$expect": {"error": "invalid parameters for `layer.merge`: no such layer"}}
layer.merge {"ids": [101, "x", 102, 101, 1], "into": 1, "$expect": {"result": {"merged": 1}}})~"},
      {"deleteUnused and others", R"~(
layer.new {"name": "Empty"}
layer.deleteUnused {"$expect": {"result": {"deleted": 1}}}
layer.others {"id": 101, "hide": true, "lock": true}
layer.others {"show": true, "unlock": true, "hide": true})~"},
  };
  // In "merge", ids that are not numbers are passed over: ["x"] leaves no layers, while [5, "x"]
  // fails on the unknown 5. Repeated ids and the target itself may be in the list. In the last
  // case only "Empty" has no items, so one layer is deleted.
  run_cases(cases);
}

TEST(Layers, WhatTheCommandsLeave) {
  {
    Stage stage(fixture());
    // Colours of new layers follow the table from the count before the insertion.
    ASSERT_TRUE(stage(R"(layer.new {"$expect": {"result": {"id": 201}}})"));
    // The fixture's three layers make this the fourth, and the new layer goes on top.
    EXPECT_EQ(stage.doc().layers.front().name, "Layer 4");
    EXPECT_EQ(stage.doc().layers.front().color, (std::array<std::uint8_t, 3>{0, 0, 255}));
    EXPECT_EQ(stage.state().active_layer, doc::LayerId{201});
    for (int k = 0; k < 12; ++k) ASSERT_TRUE(stage(R"(layer.new {"name": ""})"));
    ASSERT_EQ(stage.doc().layers.size(), 16u);
    // An empty name is kept here, although layer.set refuses a blank one. The numbered name is for
    // a call that gives none.
    EXPECT_EQ(stage.doc().layers.front().name, "");
    ASSERT_TRUE(stage(R"(layer.new {"name": "A"})"));
    // Three layers, one unnamed and twelve with empty names make 16 before this insertion, and
    // that count picks the colour.
    EXPECT_EQ(stage.doc().layers.front().color, (std::array<std::uint8_t, 3>{43, 155, 255}));
    EXPECT_EQ(stage.doc().layers.front().name, "A") << "taken as given, repeated or not";
  }
  {
    // Merging keeps stacking order and moves parent items too; the merged layers go.
    Stage stage(fixture());
    // The ids are listed bottom layer first to show that their order does not rearrange the items.
    ASSERT_TRUE(stage(R"(layer.merge {"ids": [102, 101], "into": 1})"));
    EXPECT_EQ(names(stage.doc()), std::vector<std::string>{"A"});
    std::vector<std::uint64_t> order;
    for (const auto& item : stage.doc().spreads->at(0)->items) {
      EXPECT_EQ(item->layer, doc::LayerId{1});
      order.push_back(item->id.value);
    }
    EXPECT_EQ(order, (std::vector<std::uint64_t>{110, 111, 112}));
    EXPECT_EQ(stage.doc().parents->at(0)->items.front()->layer, doc::LayerId{1});
  }
  {
    // Deleting removes the layer's items on spreads and parents, clears the selection, and the
    // active layer falls back to the top layer.
    Stage stage(fixture());
    // Makes C active so that deleting it below has to choose another active layer.
    ASSERT_TRUE(stage(R"(layer.activate {"id": 102})"));
    EXPECT_TRUE(stage.state().history.undo.empty()) << "a session change";
    ASSERT_TRUE(stage(R"(layer.selectItems {"id": 101})"));
    EXPECT_EQ(stage.state().selection.items, (std::vector<doc::ItemId>{doc::ItemId{111}}))
        << "the locked item and parent items are skipped";
    ASSERT_TRUE(stage(R"(layer.delete {"id": 102})"));
    // The selected item 111 is on B and survives the deletion, so the whole selection is cleared,
    // not just the deleted items.
    EXPECT_TRUE(stage.state().selection.items.empty());
    EXPECT_EQ(stage.doc().item(doc::ItemId{112}), nullptr);
    EXPECT_TRUE(stage.doc().parents->at(0)->items.empty());
    EXPECT_EQ(stage.state().active_layer, doc::LayerId{1});
  }
  {
    // A hidden, locked layer's items are still selected; a document of guides only keeps one layer.
    doc::Document d = fixture();
    d.layers[1].visible = false;
    d.layers[1].locked = true;
    Stage stage(std::move(d));
    ASSERT_TRUE(stage(R"(layer.selectItems {"id": 101})"));
    // Item 111 is selected although its layer is hidden and locked. Item 113 is left out for its
    // own lock.
    EXPECT_EQ(stage.state().selection.items.size(), 1u);
    doc::Document guides_only = layout_kit::pages(1);
    guides_only.layers.push_back(doc::Layer{.id = doc::LayerId{guides_only.alloc()}, .name = "G"});
    // The counter still holds the id just drawn for "G", so this guide lies on that layer.
    guides_only.spread_mut(0).pages[0].guides.push_back(doc::Guide{.layer = doc::LayerId{guides_only.next_id}});
    Stage only(std::move(guides_only));
    // Neither layer has items, yet one has to stay. The check fixes how many go, not which.
    ASSERT_TRUE(only(R"(layer.deleteUnused {"$expect": {"result": {"deleted": 1}}})"));
    EXPECT_EQ(only.doc().layers.size(), 1u);
    EXPECT_TRUE(layout_kit::reopen(only.doc()));
  }
  {
    Stage stage(fixture());
    ASSERT_TRUE(stage(R"(layer.others {"id": 102, "hide": true})"));
    std::vector<bool> visible;
    for (const doc::Layer& l : stage.doc().layers) visible.push_back(l.visible);
    EXPECT_EQ(visible, (std::vector<bool>{false, false, true}));
    // Showing comes before hiding: all three layers become visible, then B and C are hidden. A was
    // hidden by the command before, so its return proves that the show step ran.
    ASSERT_TRUE(stage(R"(layer.others {"show": true, "hide": true, "id": 1})"));
    visible.clear();
    for (const doc::Layer& l : stage.doc().layers) visible.push_back(l.visible);
    EXPECT_EQ(visible, (std::vector<bool>{true, false, false}));
  }
}

}  // namespace
}  // namespace vt::engine
