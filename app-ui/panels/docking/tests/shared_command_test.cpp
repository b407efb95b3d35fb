// Docking commands given as JSON on a real main-window object: the parameters' preparation, the
// fixed refusals, the name check of actions, all-or-nothing failures, showing a panel first, the
// return of a floated panel or group to its dock place, and the workspace commands handed on.

#include "app-ui/panels/docking/tests/docking_kit.h"

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app-ui/panels/docking/content.h"
#include "app-ui/panels/docking/transaction.h"
#include "ui/docking/command.h"

namespace vt::app_ui::panel_docking {
namespace {

using namespace testing;

// Each row goes through prepared() with window.panel.move. Panel names are trimmed and matched
// without regard to case, so " layers " gives "layers" and "TEXT WRAP" gives "textWrap". A null
// name is kept, onto becomes anchor unless an anchor is given too, a command key in the input
// gives way to the id passed in, and null params count as an empty object. The canvas is refused
// as an anchor here, although names_known accepts it in an action.
TEST(DockingParams, PreparationTable) {
  struct Case {
    const char* params;
    const char* prepared;  // null: fails with `error`
    // Compared with the whole message. The row with an unknown onto expects "anchor must name a
    // registered panel", since the error speaks of the key's new name.
    const char* error;
  };
  const Case cases[] = {
      {R"({"panel": " layers "})", R"({"panel": "layers", "command": "window.panel.move"})", nullptr},
      {R"({"panel": "Layers"})", R"({"panel": "layers", "command": "window.panel.move"})", nullptr},
      {R"({"onto": "pages", "panel": "layers"})", R"({"anchor": "pages", "panel": "layers", "command": "window.panel.move"})",
       nullptr},
      {R"({"onto": "pages", "anchor": "Swatches", "panel": "layers"})",
       R"({"anchor": "swatches", "panel": "layers", "command": "window.panel.move"})", nullptr},
      {R"({"before": null, "target": "TEXT WRAP"})", R"({"before": null, "target": "textWrap", "command": "window.panel.move"})",
       nullptr},
      {R"({"command": "window.panel.close", "zone": "left"})", R"({"zone": "left", "command": "window.panel.move"})", nullptr},
      {"null", R"({"command": "window.panel.move"})", nullptr},
      {R"({"before": 3})", nullptr, "before must name a registered panel"},
      {R"({"panel": "layers", "anchor": "canvas"})", nullptr, "anchor must name a registered panel"},
      {R"({"panel": "tabs"})", nullptr, "panel must name a registered panel"},
      {R"({"panel": "layers", "target": ["pages"]})", nullptr, "target must name a registered panel"},
      {R"({"onto": "nowhere", "panel": "layers"})", nullptr, "anchor must name a registered panel"},
      {R"("layers")", nullptr, "params must be an object"},
      {R"(["layers"])", nullptr, "params must be an object"},
      {"7", nullptr, "params must be an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    const auto p = prepared("window.panel.move", Json::parse(c.params));
    if (c.prepared) {
      // ASSERT returns from the test, so p is dereferenced only when it holds a value; a failure
      // here also leaves the later rows unrun.
      ASSERT_TRUE(p) << p.error();
      EXPECT_EQ(*p, Json::parse(c.prepared));
    } else {
      ASSERT_FALSE(p);
      EXPECT_EQ(p.error(), c.error);
    }
  }
  // The caller's value stays as it was.
  const Json given = Json::parse(R"({"onto": "pages", "panel": " layers "})");
  const Json copy = given;
  (void)prepared("window.panel.move", given);
  // prepared() has to work on a copy: this input would show both the rename of onto and the
  // trimming of " layers ".
  EXPECT_EQ(given, copy);
}

TEST(DockingCommand, OntoDocksAsAnchor) {
  for (const char* key : {"onto", "anchor"}) {
    SCOPED_TRACE(key);
    Docking d;
    // Doubled braces are literal ones in a fmt format string, so the first pass sends {"panel":
    // "swatches", "onto": "Pages"}. The capital P also shows that the name is normalised on the
    // way to the docking code.
    d.ok("window.panel.dock", fmt::format(R"({{"panel": "swatches", "{}": "Pages"}})", key));
    EXPECT_TRUE(grouped(d.layout(), "swatches", "pages"));
  }
}

// A zone alone cannot say where to dock: it needs an anchor or a side.
TEST(DockingCommand, ZoneNeedsAnchorOrSide) {
  Docking d;
  const auto r = d.run("window.panel.dock", R"({"panel": "swatches", "zone": "left"})");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), k_zone_needs_anchor);
  // The side is written "Start" here, with a capital, while the zone is lower case.
  for (const char* extra : {R"("anchor": "pages")", R"("side": "Start")"}) {
    SCOPED_TRACE(extra);
    const auto with = d.run("window.panel.dock", fmt::format(R"({{"panel": "swatches", "zone": "left", {}}})", extra));
    // Just the zone refusal is ruled out; the command may still fail for another reason. Both
    // passes share one Docking, so the second starts from the layout the first one left.
    EXPECT_TRUE(!with || with.error() != k_zone_needs_anchor);
  }
}

// One command that must be refused. params and error own their text because some rows build them
// at run time.
struct Failing {
  const char* id;
  std::string params;
  // Empty means that the refusal's wording is not checked, as for the unknown id
  // window.panel.somewhere.
  std::string error;
};

std::vector<Failing> failing_commands() {
  // A JSON array of 65 false values, one step over the limit of 64 for a split path.
  const std::string path65 = Json(std::vector<bool>(65, false)).dump();
  // Two rows close a panel through an action and fail at different stages. "Layers" is stopped by
  // the name check, as its spelling differs from the registry's; "canvas" passes that check and is
  // then refused by the layout as not permitted.
  return {
      {"window.panel.window", R"({"panel": "pages"})", std::string(k_no_new_window)},
      {"window.workspace.lock", R"({"locked": true})", std::string(k_no_lock)},
      {"window.panel.dock", R"({"panel": "swatches", "zone": "top"})", std::string(k_zone_needs_anchor)},
      {"window.panel.move", R"("pages")", std::string(k_params_not_object)},
      {"window.panel.move", R"({"panel": "pages", "before": 3})", "before must name a registered panel"},
      {"window.panel.close", "null", "missing field `panel`"},
      {"window.panel.somewhere", R"({"panel": "pages"})", ""},
      // Shown first, then refused: the shown panel goes with the dropped transaction.
      {"window.panel.float", R"({"panel": "swatches", "width": -5})", std::string(dk::message(dk::DockError::invalid_geometry))},
      {"window.panel.layout", R"({"action": {"Close": {"panel": "Layers"}}})", std::string(k_bad_action_names)},
      {"ui.dock", fmt::format(R"({{"operation": "resizeSplit", "path": {}, "size": {{"Ratio": 0.5}}}})", path65),
       std::string(k_bad_action_names)},
      {"window.panel.layout", R"({"action": {"Close": {"panel": "canvas"}}})",
       std::string(dk::message(dk::DockError::not_permitted))},
  };
}

// A refused command leaves ui.json exactly as it was, whatever it changed on its copies.
TEST(DockingCommand, FailuresLeaveUiJsonUntouched) {
  Docking d;
  // Something in each part of the saved state: a closed panel, a floating one with a docked place.
  d.ok("window.panel.close", R"({"panel": "swatches"})");
  d.ok("window.panel.float", R"({"panel": "layers"})");
  // Set after the two commands, since running a command can itself change these references. With
  // them filled in, a refused command that clears or moves the focus is noticed.
  d.st().focused_panel = d.st().current_panel = "pages";
  const std::string before = d.ui_json();
  // The state is compared as well as the JSON text, so a change that the text does not show is
  // caught too.
  const state::UiState state_before = d.st();
  for (const Failing& c : failing_commands()) {
    SCOPED_TRACE(fmt::format("{} {}", c.id, c.params));
    const auto r = d.run(c.id, c.params);
    ASSERT_FALSE(r);
    if (!c.error.empty()) {
      EXPECT_EQ(r.error(), c.error);
    }
    // All rows run on the same Docking and are compared with the one snapshot, so nothing may
    // build up from one refusal to the next.
    EXPECT_EQ(d.ui_json(), before);
    EXPECT_TRUE(d.st() == state_before);
  }
  // The check sees a commit of what the float above changed before it failed.
  auto t = Transaction::begin(d.app());
  ASSERT_TRUE(t);
  // Swatches was closed above, so showing it is a real change, and the same one the float with
  // width -5 makes before it fails.
  ASSERT_TRUE(t->workspace.set_visible("swatches", true, std::nullopt, model_permissions));
  (void)std::move(*t).commit(d.app(), {}, std::nullopt);
  // Without this, the equality checks in the loop would also pass if ui_json() never reflected a
  // commit.
  EXPECT_NE(d.ui_json(), before);
}

// The stored tree holds pages alone, with no canvas. The command is refused although the panel it
// names is there, and it leaves the stored text as it is: replacing a damaged layout with the
// default dock is done by the frame in show(), not by commands.
TEST(DockingCommand, InvalidStoredLayoutStopsTheTransaction) {
  Docking d;
  d.store(R"({"root": {"Tabs": {"panels": ["pages"], "active": 0}}, "floating": []})");
  const std::string before = d.ui_json();
  const auto r = d.run("window.panel.activate", R"({"panel": "pages"})");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), k_invalid_saved_layout);
  EXPECT_EQ(d.ui_json(), before);
}

// Every panel an action names must be spelled as the registry spells it, or be the canvas; split
// paths have at most 64 steps.
TEST(DockingCommand, ActionNameCheck) {
  // Builds a path of n steps as JSON: path(2) gives [false,false].
  const auto path = [](std::size_t n) { return Json(std::vector<bool>(n, false)).dump(); };
  struct Case {
    std::string action;
    bool passes;
  };
  const Case cases[] = {
      {R"({"Activate": {"panel": "pages"}})", true},
      {R"({"Activate": {"panel": "Pages"}})", false},
      {R"({"Activate": {"panel": " pages"}})", false},
      {R"({"Open": {"panel": "pages", "anchor": "canvas"}})", true},
      {R"({"Open": {"panel": "pages", "anchor": "Layers"}})", false},
      {R"({"Move": {"panel": "swatches", "anchor": "pages", "placement": {"Tab": {"before": "layers"}}}})", true},
      {R"({"Move": {"panel": "swatches", "anchor": "pages", "placement": {"Tab": {"before": "LAYERS"}}}})", false},
      {R"({"MoveGroup": {"panel": "swatches", "to": {"At": {"anchor": "Pages", "placement": {"Tab": {}}}}}})", false},
      {R"({"Close": {"panel": "canvas"}})", true},
      {R"({"Close": {"panel": "tabs"}})", false},
      {fmt::format(R"({{"ResizeSplit": {{"path": {}, "size": {{"Ratio": 0.5}}}}}})", path(64)), true},
      {fmt::format(R"({{"ResizeSplit": {{"path": {}, "size": {{"Ratio": 0.5}}}}}})", path(65)), false},
      {fmt::format(R"({{"ResizeWindowSplit": {{"panel": "pages", "path": {}, "size": {{"Ratio": 0.5}}}}}})", path(64)),
       true},
      {fmt::format(R"({{"ResizeWindowSplit": {{"panel": "pages", "path": {}, "size": {{"Ratio": 0.5}}}}}})", path(65)),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    auto a = dk::read_action(c.action);
    ASSERT_TRUE(a) << a.error().message;
    // The check is tried directly first, then below through the command, which must apply the same
    // rule.
    EXPECT_EQ(names_known(*a), c.passes);
    Docking d;
    const auto r = d.run("window.panel.layout", fmt::format(R"({{"action": {}}})", c.action));
    // A passing name check does not promise success: closing the canvas passes it and is refused
    // later with another error. So the test asks whether this one message appears exactly when the
    // names are bad. A fresh Docking per case keeps earlier actions out of the result.
    EXPECT_EQ(!r && r.error() == k_bad_action_names, !c.passes) << (r ? std::string("ok") : r.error());
  }
}

TEST(DockingCommand, ActivateShowsAPanelWithoutAPlaceBesideTheFirstExpandedColumn) {
  Docking d;
  // The first column collapsed, the second expanded; "layers" nowhere and remembered nowhere.
  d.store(R"({"root": {"Split": {"axis": "Horizontal", "size": {"FixedSecond": 300},
      "first": {"Tabs": {"panels": ["canvas"], "active": 0}},
      "second": {"Dock": {"side": "End", "columns": [
        {"groups": [{"panels": ["stroke", "color"], "active": 0}], "width": 260, "iconic": true},
        {"groups": [{"panels": ["pages", "properties"], "active": 0}], "width": 260}]}}}}, "floating": []})");
  // The column with stroke and color comes first but is iconic, so it is skipped and the first
  // panel of the expanded column is taken.
  EXPECT_EQ(first_dock_panel(d.layout(), "layers"), "pages");
  // The panel being placed cannot be its own anchor, so for pages the search moves on to
  // properties.
  EXPECT_EQ(first_dock_panel(d.layout(), "pages"), "properties");
  const auto r = d.run("window.panel.activate", R"({"panel": "layers"})");
  ASSERT_TRUE(r) << r.error();
  const dk::Layout l = d.layout();
  EXPECT_TRUE(grouped(l, "layers", "pages"));
  EXPECT_FALSE(grouped(l, "layers", "canvas"));
  EXPECT_EQ(l.panel_state("layers"), dk::PanelState::showing);
  EXPECT_EQ(d.st().current_panel, "layers");
  // Activation also asks for the panel to be raised, apart from making it current.
  EXPECT_EQ(d.st().raise_request, "layers");
  // No flyout opens, because the panel landed in an expanded column; compare the collapsed one in
  // the next test.
  EXPECT_EQ(d.st().flyout_panel, std::nullopt);
  EXPECT_EQ((*r)["closed"], Json::array());

  // Only the canvas in the main tree and no dock: no anchor at all, never the canvas.
  dk::Layout bare;
  bare.root = dk::tabs({"canvas"});
  EXPECT_EQ(first_dock_panel(bare, "layers"), std::nullopt);
}

TEST(DockingCommand, ActivateReturnsAClosedPanelToItsPlace) {
  Docking d;
  const dk::Layout original = d.layout();
  d.ok("window.panel.close", R"({"panel": "color"})");
  EXPECT_FALSE(d.layout().contains("color"));
  // Closing stores an entry under the panel's id, and the activation below uses it up.
  EXPECT_TRUE(d.st().docking_hidden.contains_key("color"));
  d.ok("window.panel.activate", R"({"panel": "Color"})");
  EXPECT_TRUE(grouped(d.layout(), "color", "stroke"));
  // Being grouped with stroke is not enough: the place must equal the one from before the close.
  EXPECT_EQ(d.layout().place("color"), original.place("color"));
  EXPECT_FALSE(d.st().docking_hidden.contains_key("color"));
  // It sits in the collapsed icon column: raised, it becomes the open flyout.
  EXPECT_EQ(d.st().flyout_panel, "color");
}

TEST(DockingCommand, DockReturnsAFloatedPanelToItsGroup) {
  Docking d;
  const dk::Layout original = d.layout();
  const auto floated = d.run("window.panel.float", R"({"panel": "pages"})");
  ASSERT_TRUE(floated) << floated.error();
  EXPECT_EQ((*floated)["floating"], Json::parse(R"(["pages"])"));
  ASSERT_TRUE(floating(d.layout(), "pages"));
  // Floating remembers the dock place just as closing does, which is why the dock command below
  // needs no anchor, zone or side.
  EXPECT_TRUE(d.st().docking_hidden.contains_key("pages"));

  d.ok("window.panel.dock", R"({"panel": "pages"})");
  const dk::Layout back = d.layout();
  // The floating window must go together with its last panel, not stay behind empty.
  EXPECT_TRUE(back.floating.empty());
  EXPECT_EQ(back.place("pages"), original.place("pages"));
  EXPECT_TRUE(grouped(back, "pages", "properties"));
  EXPECT_FALSE(d.st().docking_hidden.contains_key("pages"));
}

// With "column" the remembered place is passed over: the command's own actions dock the panel.
TEST(DockingCommand, DockWithColumnGoesThroughTheCommandsActions) {
  Docking d;
  const dk::Layout original = d.layout();
  d.ok("window.panel.float", R"({"panel": "pages"})");
  // Taken after the float, because the actions have to be worked out against the layout the
  // command will meet.
  dk::Layout expected = d.layout();
  const auto c = ui::docking::command::read_command_value(
      Json::parse(R"({"command": "window.panel.dock", "panel": "pages", "column": true})"));
  ASSERT_TRUE(c);
  auto actions = c->to_actions(expected, false, float_space(d.app()));
  ASSERT_TRUE(actions);
  // With no actions, expected would stay the floated layout and the comparison would prove nothing
  // about docking.
  ASSERT_FALSE(actions->empty());
  // apply changes expected in place, so the order of the actions counts and each one sees the
  // result of those before it.
  for (dk::Action& a : *actions) ASSERT_TRUE(apply(expected, std::move(a)));

  d.ok("window.panel.dock", R"({"panel": "pages", "column": true})");
  const dk::Layout docked = d.layout();
  EXPECT_EQ(docked, expected);
  // Beside the first dock panel at the group's end, not back between its old neighbours.
  const dk::Group* group = docked.group(*docked.place("pages"));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->panels, (std::vector<dk::PanelId>{"properties", "layers", "pages"}));
  EXPECT_NE(docked, original);
}

TEST(DockingCommand, DockReturnsAFloatedGroupAsOne) {
  Docking d;
  const dk::Layout original = d.layout();
  d.ok("window.panel.float", R"({"panel": "pages", "group": true})");
  const dk::Layout out = d.layout();
  // The three panels share one floating window, yet each gets its own remembered place.
  ASSERT_EQ(out.floating.size(), 1u);
  for (const char* p : {"properties", "pages", "layers"}) EXPECT_TRUE(d.st().docking_hidden.contains_key(p)) << p;

  // The group was floated through pages and is docked through layers: naming one member brings
  // back the whole group.
  d.ok("window.panel.dock", R"({"panel": "layers"})");
  const dk::Layout back = d.layout();
  EXPECT_TRUE(back.floating.empty());
  EXPECT_TRUE(grouped(back, "properties", "pages"));
  EXPECT_TRUE(grouped(back, "pages", "layers"));
  EXPECT_EQ(back.place("pages"), original.place("pages"));
  // No remembered place may be left over once the group is docked again.
  EXPECT_TRUE(d.st().docking_hidden.is_empty());
}

TEST(DockingCommand, WorkspaceCommandsAreHandedOn) {
  Docking d;
  for (const char* id : {"ui.dock.reset", "window.workspace.reset"}) {
    SCOPED_TRACE(id);
    // Read again for each id, so each reset must add exactly one switch of its own.
    const auto switches = d.app().workspace_switches;
    // The name matches no saved workspace, and the reset succeeds all the same.
    d.ok(id, R"({"name": "ignored"})");
    EXPECT_EQ(d.app().workspace_switches, switches + 1);
  }
  d.ok("window.workspace", R"({"name": "Book", "panel": "pages"})");
  EXPECT_EQ(d.st().workspace, "Book");
  const auto r = d.run("window.workspace.delete", R"({"name": "Nobody's"})");
  ASSERT_FALSE(r);
  // The name is quoted in the message as it was given, apostrophe included.
  EXPECT_EQ(r.error(), "no saved workspace `Nobody's`");
}

}  // namespace
}  // namespace vt::app_ui::panel_docking
