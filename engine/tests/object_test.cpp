/*
 * Runs the object commands through short text scripts against one small fixed document and checks
 * the results, the refusals and the document left behind. A fixture builds the document and maps
 * one-letter names to item ids, a stage wraps it in a session with a chosen selection, and the
 * scenario runner executes the script after "@name" tokens become ids. Before the command tests,
 * the runner is shown to fail when it should, since most later checks rely on its verdict. Other
 * tests skip the scripts and examine the command table, the undo list and the shared helpers
 * directly, and the last one drives random commands from fixed seeds.
 */
#include "base/json.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc/item.h"
#include "engine/cmd/object/object.h"
#include "engine/cmd/params.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/paths/paths.h"
#include "engine/command.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "engine/tests/scenario.h"
#include "geom/shapes.h"

namespace vt::engine {
namespace {

using base::json::Value;
namespace object = cmd::object;

// [SECTION] The fixture

/// Two spreads. Spread 0: boxes a and b, then group g of members m (locked) and n, the group moved
/// by (100, 50); spread 1: box c, locked. Layer 2 is locked and holds box l on spread 0.
struct Fixture {
  doc::Document doc;
  // Item ids by short name. The names double as the "@a" tokens in the scripts, and no test
  // hard-codes the numbers behind them.
  std::map<std::string, std::uint64_t> ids;
};

// Append order matters here, because the scripts address items by position. Spread 0 ends up as a
// at 0, b at 1, g at 2 and l at 3, with m and n as children 0 and 1 of g; spread 1 has c at 0.
// Inserting an item earlier shifts the "/spreads/0/items/N" pointers in the cases.
Fixture fixture() {
  Fixture f;
  doc::Document& d = f.doc;
  d = kit::document("Fixture", 2);
  VT_CHECK(d.spreads->size() == 2, "the fixture wants two spreads");
  doc::Layer locked_layer;
  // The layer takes its id from the document's own allocator, as the group does below, so an
  // additional alloc() here changes the ids handed out after it.
  locked_layer.id = doc::LayerId{d.alloc()};
  locked_layer.name = "Locked";
  locked_layer.locked = true;
  d.layers.push_back(locked_layer);

  f.ids["a"] = doc::page_kit::put(d, 0, 0, 10).value;
  f.ids["b"] = doc::page_kit::put(d, 0, 20, 30).value;
  doc::Item m = doc::page_kit::box(d, 40, 50);
  m.locked = true;
  doc::Item n = doc::page_kit::box(d, 60, 70);
  // The ids are recorded before m and n are moved into the group; after the move the locals should
  // not be read.
  f.ids["m"] = m.id.value;
  f.ids["n"] = n.id.value;
  doc::Item g = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::group, {});
  g.content.kind = doc::Content::Group{{base::Shared<doc::Item>(std::move(m)), base::Shared<doc::Item>(std::move(n))}};
  // Only the group carries the offset, and the members keep their own transforms. That lets the
  // spread_xf test tell a composed transform from an item's own.
  g.xf = geom::Affine::translate({100.0, 50.0});
  f.ids["g"] = g.id.value;
  d.spread_mut(0).items.emplace_back(std::move(g));
  doc::Item l = doc::page_kit::box(d, 80, 90);
  // l itself is not flagged as locked, only its layer is. Together with c, which carries the flag
  // itself, it covers both ways an object can be locked.
  l.layer = locked_layer.id;
  f.ids["l"] = l.id.value;
  d.spread_mut(0).items.emplace_back(std::move(l));
  doc::Item c = doc::page_kit::box(d, 0, 10);
  c.locked = true;
  f.ids["c"] = c.id.value;
  d.spread_mut(1).items.emplace_back(std::move(c));
  // The items above were pushed straight into the spreads, so any index from id to item built
  // earlier would not know them. Dropping it comes last, after the final insertion.
  d.forget_item_index();
  return f;
}

/// `text` with each "@name" replaced by the fixture's id of that name.
std::string with_ids(std::string text, const Fixture& f) {
  // Names are replaced in map order by plain text search, so no name may be the beginning of
  // another: with both "a" and "ab", "@ab" would turn into the id of a followed by "b". Single
  // letters avoid this.
  for (const auto& [name, id] : f.ids) {
    const std::string token = "@" + name;
    // The search resumes at the replaced spot. The inserted text is digits only and cannot contain
    // "@", so the loop ends once no token is left.
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at))
      text.replace(at, token.size(), std::to_string(id));
  }
  return text;
}

/// A session over the fixture with `selected` selected; the scenario runs on it.
struct Stage {
  // Declared before the session because the constructor reads f to build the state it hands over,
  // and members are initialised in declaration order.
  Fixture f = fixture();
  Session session;
  explicit Stage(std::vector<std::string> selected = {}) {
    DocState state(f.doc);
    // at() throws for a name the fixture does not have, so a typing error in a case stops the test
    // instead of selecting nothing.
    for (const std::string& name : selected) state.selection.items.push_back(doc::ItemId{f.ids.at(name)});
    session.add_document(std::move(state));
  }
  // Steps of one script, and of repeated calls on the same stage, share the session, so later ones
  // see the selection and flags left by earlier ones. On failure the returned string says which
  // step went wrong.
  std::expected<void, std::string> operator()(std::string_view text) { return scenario::run(session, with_ids(std::string(text), f)); }
  // Reads the session's active document and not f.doc, so it shows what the scripts have done.
  const doc::Document& doc() const { return *session.active()->doc; }
};

// One script with its starting selection, given as fixture names. The name only labels failures.
struct Case {
  const char* name;
  std::vector<std::string> selected;
  const char* script;
};

// Every case gets a fresh stage, so no flag, selection or undo step leaks into the next. EXPECT
// keeps the loop going after a failure, and error() is evaluated only then, since the streamed
// part of the macro runs only on failure.
void run_cases(std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage run(c.selected);
    auto ran = run(c.script);
    EXPECT_TRUE(ran) << ran.error();
  }
}

// [SECTION] The runner itself

TEST(ScenarioRunner, AWrongExpectationFailsTheRun) {
  // Each script is wrong in one way. With a selected, for example, object.lock changes 1 object,
  // so expecting 2 must fail; the spread has items 0 to 3, so a pointer to item 9 finds nothing.
  // In the last case step 0 is fine and step 1 carries the wrong count.
  const Case wrong[] = {
      {"result", {"a"}, R"(object.lock {"$expect": {"result": {"changed": 2}}})"},
      {"error text", {}, R"(object.lock {"ids": [@a], "$expect": {"error": "nothing selected"}})"},
      {"an error where success was expected", {}, R"(object.lock {"$expect": {"result": {"changed": 0}}})"},
      {"inspect value", {"a"}, R"(object.lock {"$expect": {"inspect": {"/spreads/0/items/0/locked": false}}})"},
      {"inspect pointer", {"a"}, R"(object.lock {"$expect": {"inspect": {"/spreads/0/items/9/locked": true}}})"},
      {"a misspelt key", {"a"}, R"(object.hide {"idz": [1]})"},
      {"a later step", {"a"}, "object.lock {}\nobject.hide {\"ids\": [@b], \"$expect\": {\"result\": {\"changed\": 9}}}"},
  };
  for (const Case& c : wrong) {
    SCOPED_TRACE(c.name);
    Stage run(c.selected);
    auto ran = run(c.script);
    ASSERT_FALSE(ran);
    // Steps count from 0. The other cases fail in their first step under different commands, so
    // only "step 0 (" is compared. Wrapping the literal in std::string makes the comparison one of
    // text and not of pointers.
    EXPECT_TRUE(ran.error().starts_with(c.name == std::string("a later step") ? "step 1 (object.hide)" : "step 0 ("))
        << ran.error();
  }
  // The same steps with the right expectations pass.
  Stage run({"a"});
  // The counterpart to the failures above: with the right count and value the run passes, so those
  // errors came from the expectations and not from the command.
  auto ran = run(R"(object.lock {"$expect": {"result": {"changed": 1}, "inspect": {"/spreads/0/items/0/locked": true}}})");
  EXPECT_TRUE(ran) << ran.error();
}

// Commands that break the invariants, beside the real families.
CmdResult refuse_after_touching(Session& s, const Value&) {
  // Writes to the document directly, outside s.edit, and then refuses. The error text matches what
  // the script expects, so only a comparison of the document before and after can fail the step.
  s.active()->doc.make_mut().title = "touched";
  return std::unexpected(EngineError::message("no"));
}
CmdResult infinite_box(Session& s, const Value&) {
  return s.edit([](doc::Document& d, doc::Selection&) -> CmdResult {
    doc::Item it = doc::page_kit::box(d, 0, 10);
    // Two shifts of 1e308 add up to 2e308, beyond the largest double of about 1.8e308, so the x
    // offset becomes infinity. The command still reports success, which leaves the fault to be
    // found by the check that the document saves.
    it.xf = geom::Affine::translate({1e308, 0.0}).then_translate({1e308, 0.0});
    d.spread_mut(0).items.emplace_back(std::move(it));
    d.forget_item_index();
    return cmd::ok();
  });
}
// Throws instead of returning an error. The test expects the exception to come back as an
// "internal error" failure and not to escape from the run.
CmdResult fault(Session&, const Value&) { throw std::runtime_error("bent"); }

TEST(ScenarioRunner, BrokenInvariantsFailTheRun) {
  // The core commands plus three misbehaving ones, in a registry of their own so that
  // core_registry() stays unchanged. Being static, it is built once and outlives the sessions made
  // from it.
  static const Registry registry = [] {
    std::vector<CommandSpec> specs;
    for (const Family& family : core_families())
      for (CommandSpec& spec : family.specs()) specs.push_back(std::move(spec));
    specs.push_back({.id = "x.touch", .label = "Touch", .params = "{}", .run = refuse_after_touching, .acts = true});
    specs.push_back({.id = "x.infinite", .label = "Infinite", .params = "{}", .run = infinite_box, .acts = true,
                     .edits = true});
    specs.push_back({.id = "x.fault", .label = "Fault", .params = "{}", .run = fault, .acts = true, .edits = true});
    return Registry(std::move(specs));
  }();
  // Each script is paired with a part of the error it must cause. The 15 in the second is the id
  // the new box receives after the fixture has taken its own, so allocating more or fewer ids in
  // the fixture changes this text.
  const std::pair<const char*, const char*> broken[] = {
      {"x.touch {\"$expect\": {\"error\": \"no\"}}", "a refusal changed the document"},
      {"x.infinite", "the document does not save: object 15 has a position or size that is not a finite number"},
      {"x.fault", "internal error"},
  };
  for (const auto& [script, why] : broken) {
    SCOPED_TRACE(script);
    Session session(registry);
    session.add_document(DocState(fixture().doc));
    auto ran = scenario::run(session, script);
    ASSERT_FALSE(ran);
    EXPECT_NE(ran.error().find(why), std::string::npos) << ran.error();
  }
}

// [SECTION] The family's table

TEST(ObjectFamily, SeventyOneRowsWhoseTextsNameWhatTheirCommandsRead) {
  const std::vector<CommandSpec> rows = object::specs();
  // The count and the four positions below pin the order of the table. Adding, removing or moving
  // a row means updating them together.
  ASSERT_EQ(rows.size(), 71u);
  EXPECT_EQ(rows.front().id, "frame.create");
  EXPECT_EQ(rows[20].id, "object.lock");
  EXPECT_EQ(rows[59].id, "frame.grid");
  EXPECT_EQ(rows.back().id, "object.reorder");
  std::set<std::string_view> seen;
  // Ids must be unique over the whole core registry, not just this family; insert().second is
  // false for a repeated id.
  for (const CommandSpec& spec : core_registry().specs()) EXPECT_TRUE(seen.insert(spec.id).second) << spec.id;
  // The keys each built command reads.
  const std::map<std::string_view, std::vector<std::string>> reads = {
      {"object.lock", {"ids", "id"}},
      {"object.hide", {"ids", "id"}},
      {"object.setFlags", {"ids", "id", "hidden", "locked"}},
      {"frame.create", {"rect", "shape", "content", "spread", "text", "caret", "vertical", "sides", "starInset"}},
      {"line.create", {"a", "b", "spread"}},
      {"frame.grid",
       {"rect", "cols", "rows", "gutter", "shape", "content", "spread", "sides", "starInset", "text", "vertical"}},
      {"tool.polygonSettings", {"sides", "starInset"}},
      {"transform.move", {"ids", "id", "dx", "dy", "copy", "toSpread", "content"}},
      {"transform.resize", {"ids", "id", "from", "to", "content", "distribute"}},
      {"transform.rotate", {"ids", "id", "angle", "ref"}},
      {"transform.scale", {"ids", "id", "sx", "sy"}},
      {"transform.again", {"ids", "id", "individually", "sequence"}},
      {"transform.clear", {"ids", "id"}},
      {"transform.shear", {"ids", "id", "angle", "ref"}},
      {"transform.flip", {"ids", "id", "axis", "ref"}},
      {"transform.set",
       {"ids", "id", "x", "y", "width", "height", "scaleX", "scaleY", "rotation", "shear", "ref", "content", "bounds"}},
      {"transform.info", {"ids", "id", "content"}},
      // Paint, arrangement, alignment and effects.
      {"object.fill", {"ids", "id", "swatch", "tint"}},
      {"object.swapFillStroke", {"ids", "id"}},
      {"object.defaultFillStroke", {"ids", "id"}},
      {"object.stroke",
       {"ids", "id", "swatch", "tint", "weight", "align", "type", "cap", "join", "miterLimit", "start", "end",
        "gapSwatch", "gapTint", "gapOverprint"}},
      {"object.opacity", {"ids", "id", "opacity", "blend"}},
      {"object.matchAttributes", {"ids", "id", "from"}},
      {"object.arrange", {"ids", "id", "to"}},
      {"object.bringToFront", {}},
      {"object.bringForward", {}},
      {"object.sendBackward", {}},
      {"object.sendToBack", {}},
      {"object.group", {"ids", "id"}},
      {"object.ungroup", {"ids", "id"}},
      {"object.setLayer", {"ids", "id", "layer"}},
      {"object.reorder", {"ids", "id", "above", "below", "index", "layer"}},
      {"object.align", {"ids", "id", "edge", "to"}},
      {"object.distribute", {"ids", "id", "axis", "by", "spacing"}},
      {"gap.move", {"at", "delta", "dx", "dy", "spread"}},
      {"edit.stepAndRepeat", {"ids", "id", "count", "dx", "dy", "rows", "columns"}},
      {"object.dropShadow", {"ids", "id", "on", "distance", "angle", "globalLight", "opacity", "size", "spread", "color"}},
      {"object.innerShadow", {"ids", "id", "on", "distance", "angle", "globalLight", "opacity", "size", "choke", "color"}},
      {"object.outerGlow", {"ids", "id", "on", "opacity", "size", "spread", "color"}},
      {"object.innerGlow", {"ids", "id", "on", "opacity", "size", "choke", "center", "color"}},
      {"object.bevel",
       {"ids", "id", "on", "size", "depth", "angle", "globalLight", "highlight", "highlightOpacity", "shadow",
        "shadowOpacity"}},
      {"object.satin", {"ids", "id", "on", "opacity", "angle", "distance", "size", "invert", "color"}},
      {"object.directionalFeather", {"ids", "id", "on", "widths"}},
      {"object.feather", {"ids", "id", "width"}},
      {"object.effects", {"ids", "id", "effects", "opacity", "blend", "globalLight"}},
      {"object.globalLight", {"angle"}},
      // Content, text-frame options, fitting, wrap, corners and the per-object settings.
      {"object.content", {"ids", "id", "type"}},
      {"object.textFrameOptions",
       {"ids", "id", "columns", "gutter", "inset", "verticalJustification", "columnsKind", "columnWidth",
        "firstBaseline", "firstBaselineMin", "autoSize", "autoSizeReference", "useMinimumHeight", "minimumHeight",
        "useMinimumWidth", "minimumWidth", "noLineBreaks", "ignoreWrap", "balanceColumns", "columnRule",
        "columnRuleWeight", "columnRuleColor", "columnRuleTint", "columnRuleOffset", "columnRuleTopInset",
        "columnRuleBottomInset", "baselineGrid", "vertical"}},
      {"object.primaryTextFrame", {"ids", "id", "on"}},
      {"object.fit", {"ids", "id", "mode", "axis"}},
      {"object.fittingOptions", {"ids", "id", "autoFit", "fitting", "align", "crop"}},
      {"object.clearFittingOptions", {"ids", "id"}},
      {"object.textWrap", {"ids", "id", "mode", "offset", "invert", "side", "contour", "content"}},
      {"object.cornerOptions", {"ids", "id", "shape", "size", "corners"}},
      {"object.rename", {"ids", "id", "name"}},
      {"object.label", {"ids", "id", "label"}},
      {"object.findByLabel", {"label"}},
      {"object.altText", {"ids", "id", "text"}},
      {"object.attributes", {"ids", "id", "overprintFill", "overprintStroke", "overprintGap", "nonprinting"}},
      {"object.transparencyGroup", {"ids", "id", "isolate", "knockout"}},
      {"object.exportOptions", {"ids", "id", "artifact", "rasterize", "align", "pageBreakBefore", "altText"}},
      {"object.clippingPathOptions", {"ids", "id", "type", "invert", "includeInsideEdges"}},
      {"object.clippingPath", {"ids", "id", "type", "threshold", "tolerance"}},
      {"path.create", {"anchors", "closed", "spread"}},
      {"path.appendAnchor", {"id", "anchor", "subpath", "at"}},
      {"path.setAnchor", {"id", "subpath", "anchor", "p", "in", "out"}},
      {"path.reverse", {"ids", "id", "subpath"}},
      {"path.close", {"id", "subpath"}},
      {"path.moveAnchors", {"id", "anchors", "dx", "dy", "handle"}},
  };
  // This session has no document, so built commands may well refuse here. The loop only cares
  // about the reason for a refusal.
  Session session;
  for (const CommandSpec& spec : rows) {
    SCOPED_TRACE(spec.id);
    const auto accepted = cmd::params::accepted(core_registry(), spec.params);
    ASSERT_TRUE(accepted.has_value()) << spec.params;
    // The check runs one way: each listed key must be accepted by the parameter text, but an
    // accepted key that is not listed passes unnoticed.
    if (auto it = reads.find(spec.id); it != reads.end()) {
      for (const std::string& key : it->second)
        EXPECT_NE(std::find(accepted->begin(), accepted->end(), key), accepted->end()) << key;
    }
    // Being listed in the table above marks a command as built, even with an empty key list as for
    // object.bringToFront. The two named here are built but have no entry.
    const bool built = reads.contains(spec.id) || spec.id == "object.unlockAll" || spec.id == "object.showAll";
    const CmdResult r = spec.run(session, Value::object());
    // Holds in both directions. An unbuilt command must refuse with k_not_built, and a built one
    // may succeed or fail for another reason but not with that one. A newly built command
    // therefore fails here until it gets an entry above.
    EXPECT_EQ(!r && r.error().detail == k_not_built, !built);
  }
}

// [SECTION] Locking and visibility

TEST(ObjectFlags, LockHideAndSetFlags) {
  // The selection matters even when ids are given. With a selected, an empty list succeeds with 0
  // changed, and [@a, @a, 999] counts 3, one for each entry. With nothing selected, the empty list
  // and the missing id 999 are refused instead.
  const Case cases[] = {
      {"an empty list locks nothing and clears the selection", {"a"},
       R"(object.lock {"ids": [], "$expect": {"result": {"changed": 0}, "inspect": {"/selection/items": [], "/spreads/0/items/0/locked": false}}})"},
      {"an empty list with nothing selected is refused", {},
       R"(object.lock {"ids": [], "$expect": {"error": "command `object.lock` is not available right now: nothing selected"}})"},
      {"missing and repeated ids count", {"b"},
       R"(object.lock {"ids": [@a, @a, 999], "$expect": {"result": {"changed": 3}, "inspect": {"/spreads/0/items/0/locked": true, "/spreads/0/items/1/locked": false}}})"},
      {"a named missing id with nothing selected", {},
       R"(object.lock {"ids": [@a, 999], "$expect": {"error": "command `object.lock` is not available right now: no object with id 999"}})"},
      {"named ids with nothing selected", {},
       R"(object.hide {"ids": [@b], "$expect": {"result": {"changed": 1}, "inspect": {"/spreads/0/items/1/hidden": true}}})"},
      {"a member locks alone", {"a"},
       R"(object.lock {"id": @n, "$expect": {"inspect": {"/spreads/0/items/2/locked": false, "/spreads/0/items/2/children/1/locked": true}}})"},
      {"a locked item and one on a locked layer hide all the same", {"a"},
       R"(object.hide {"ids": [@m, @l], "$expect": {"result": {"changed": 2}, "inspect": {"/spreads/0/items/2/children/0/hidden": true, "/spreads/0/items/3/hidden": true}}})"},
      {"hidden false keeps the selection", {"a"},
       R"(object.setFlags {"ids": [@a], "hidden": false, "$expect": {"result": {"changed": 1}, "inspect": {"/selection/items": [@a]}}})"},
      {"locked true clears it", {"a"},
       R"(object.setFlags {"ids": [@a], "hidden": true, "locked": true, "$expect": {"inspect": {"/selection/items": [], "/spreads/0/items/0/locked": true, "/spreads/0/items/0/hidden": true}}})"},
      {"a text for hidden changes nothing", {"a"},
       R"(object.setFlags {"ids": [@a, @b], "hidden": "yes", "$expect": {"result": {"changed": 2}, "inspect": {"/spreads/0/items/0/hidden": false, "/selection/items": [@a]}}})"},
      {"ids that are no array fall back to the selection", {"b"},
       R"(object.lock {"ids": "all", "$expect": {"result": {"changed": 1}, "inspect": {"/spreads/0/items/1/locked": true}}})"},
      {"unlock all: every spread's top level, not members", {},
       "object.unlockAll {\"$expect\": {\"result\": null, \"inspect\": {\"/spreads/1/items/0/locked\": false, "
       "\"/spreads/0/items/2/children/0/locked\": true}}}\n"
       "object.setFlags {\"ids\": [@a, @c], \"hidden\": true}\n"
       "object.showAll {\"$expect\": {\"result\": null, \"inspect\": {\"/spreads/0/items/0/hidden\": false, "
       "\"/spreads/1/items/0/hidden\": false}}}"},
  };
  run_cases(cases);
}

TEST(ObjectFlags, UndoRestoresTheFlagsInOneLabelledStep) {
  Stage run({"a"});
  ASSERT_TRUE(run("object.lock {}\nobject.unlockAll {}\nobject.setFlags {\"ids\": [@b], \"hidden\": true}"));
  const StepList& undo = run.session.active()->history.undo;
  // One undo step for each command, oldest first. The assertion stops the test before the indexing
  // below could run past the end.
  ASSERT_EQ(undo.size(), 3u);
  EXPECT_EQ(undo[0].label, "Lock");
  EXPECT_EQ(undo[1].label, "Unlock All on Spread");
  EXPECT_EQ(undo[2].label, "Set Visibility / Lock");
  // A step keeps the document as it was before its command. Step 1 is the unlock, so its copy
  // still shows a locked by step 0.
  EXPECT_TRUE(undo[1].doc->item(doc::ItemId{run.f.ids.at("a")})->locked);
}

TEST(ObjectTargeting, SharedTests) {
  Stage run({"a"});
  // nothing_targeted: any "ids" or "id" key counts, null included.
  EXPECT_EQ(object::nothing_targeted(run.session, base::json::parse(R"({"ids": null})").value()), false);
  EXPECT_EQ(object::nothing_targeted(run.session, Value::object()), false);
  run.session.active()->selection = {};
  EXPECT_EQ(object::nothing_targeted(run.session, Value::object()), true);
  // A text caret alone counts as a target: the same empty parameters gave true just before, with
  // the selection cleared.
  run.session.active()->selection.text = doc::TextSel::caret(doc::StoryId{1}, 0);
  EXPECT_EQ(object::nothing_targeted(run.session, Value::object()), false);

  // has_editable_selection.
  const auto editable = [&](std::vector<std::string> names) {
    run.session.active()->selection = {};
    // A name the fixture lacks becomes id 999, which belongs to no item, so "missing" stands for a
    // selected object that no longer exists.
    for (const std::string& n : names) run.session.active()->selection.items.push_back(doc::ItemId{run.f.ids.count(n) ? run.f.ids.at(n) : 999});
    return object::has_editable_selection(run.session);
  };
  EXPECT_EQ(editable({}), "nothing selected");
  // c is locked by its own flag and l by its layer; both count as not editable.
  EXPECT_EQ(editable({"c", "l"}), "the selected objects are locked");
  // A selection holding just a missing id is not empty, so it gets the locked message and not
  // "nothing selected".
  EXPECT_EQ(editable({"missing"}), "the selected objects are locked");
  // One editable object is enough, whatever else is selected. No value means there is no reason to
  // refuse.
  EXPECT_EQ(editable({"c", "missing", "b"}), std::nullopt);

  // opt_u64.
  const auto read = [](const char* text) { return object::opt_u64(base::json::parse(text).value(), "layer"); };
  // An explicit null reads the same as an absent key: success with an empty optional. A caller
  // cannot tell the two apart.
  EXPECT_EQ(read(R"({"layer": null})").value(), std::optional<std::uint64_t>{});
  EXPECT_EQ(read(R"({})").value(), std::optional<std::uint64_t>{});
  EXPECT_EQ(read(R"({"layer": 4})").value(), std::optional<std::uint64_t>{4});
  // A fraction, a negative number and digits in a string are each refused, with no rounding or
  // conversion.
  for (const char* wrong : {R"({"layer": 1.5})", R"({"layer": -1})", R"({"layer": "2"})"}) {
    auto r = read(wrong);
    ASSERT_FALSE(r) << wrong;
    // The helper is given only the parameters and the key, so the command name in this message is
    // its own and not the caller's.
    EXPECT_EQ(r.error().text(), "invalid parameters for `object.reorder`: layer must be a non-negative integer");
  }
  // spread_xf composes the groups' transforms over the item's own.
  const doc::Document& d = run.doc();
  auto member = cmd::paths::spread_xf(d, doc::ItemId{run.f.ids.at("n")});
  ASSERT_TRUE(member);
  // The result equals the group's shift alone, because n's own transform adds nothing. An item id
  // that does not exist gives no value, as the next check shows.
  EXPECT_EQ(member->second, geom::Affine::translate({100.0, 50.0}));
  EXPECT_EQ(cmd::paths::spread_xf(d, doc::ItemId{999}), std::nullopt);
}

// [SECTION] Random mode

TEST(ScenarioRandom, BuiltObjectCommandsNeverFailInternally) {
  // Only built commands belong in this list.
  const std::string_view ids[] = {"object.lock", "object.hide", "object.setFlags", "object.unlockAll",
                                  "object.showAll", "frame.create", "line.create", "frame.grid",
                                  "tool.polygonSettings", "transform.move"};
  // Fixed seeds make a failure repeatable, and each seed starts from a fresh stage. The two lower
  // bounds below keep a run from passing when nearly everything was refused or nothing was.
  for (std::uint64_t seed : {1u, 2u, 3u, 20261219u}) {
    Stage run({"a", "b"});
    auto ran = scenario::random(run.session, ids, seed, 150);
    ASSERT_TRUE(ran) << ran.error();
    // Both roads were taken.
    EXPECT_GT(ran->succeeded, 20u);
    EXPECT_GT(ran->refused, 20u);
  }
}

}  // namespace
}  // namespace vt::engine
