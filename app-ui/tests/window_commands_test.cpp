/*
 * Runs the help and window commands by name against an app with a fake canvas and checks three
 * things: the returned value or error text, the app state left behind, and the calls the canvas
 * counted. Commands are issued either directly through run or as JSON steps whose $expect part
 * names the result, error, dialog and state paths. Opening an address or applying a theme isn't
 * done by the command itself, which leaves a request in the app; the last test draws frames to see
 * the requests carried out. Most tables build a new app per row, so rows can't affect one another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app-ui/app/ui_commands/run.h"
#include "app-ui/kit/state/read.h"
#include "app-ui/tests/app_kit.h"
#include "base/json.h"
#include "engine/links.h"

namespace vt::app_ui {
namespace {

using Json = base::json::Value;


TEST(HelpCommands, LinksQueueTheirAddress) {
  kit::AppFixture w(kit::registry(), kit::WithFakeCanvas{});
  // Grows along with the app's queue, so each pass checks that one address was added at the end
  // and the earlier ones were kept.
  std::vector<std::string> queued;
  for (const char* name : {"discord", "appPage", "github", "issues", "website"}) {
    SCOPED_TRACE(name);
    const auto url = engine::links::get(name);
    ASSERT_TRUE(url);
    const auto out = w.app->run(std::string("help.") + name, Json::object());
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(*out, (Json{{"url", *url}}));
    queued.emplace_back(*url);
    EXPECT_EQ(w.app->state.pending_urls, queued);
  }
  // A remainder that names no link is not handled here: the engine does not know it either.
  EXPECT_EQ(w.app->run("help.nothing", Json::object()).error(), "unknown command `help.nothing`");
  EXPECT_EQ(w.app->run("help.", Json::object()).error(), "unknown command `help.`");
  // The failed commands must leave the queue as it was.
  EXPECT_EQ(w.app->state.pending_urls, queued);
}

TEST(HelpCommands, AppPage) {
  // Trailing slashes are removed here as the command must do it, so that joining with "/apps/"
  // can't give a double slash.
  std::string site(*engine::links::get("website"));
  while (site.ends_with('/')) site.pop_back();
  // Letters, digits and hyphens are accepted. Empty text, spaces, slashes, underscores, letters
  // beyond ASCII and values that aren't text get the same error. The null row stands for a call
  // without the parameter.
  const std::vector<std::pair<Json, bool>> cases = {
      {"lumenwicks", true}, {"Ab-9", true},   {"", false},  {"a b", false}, {"x/y", false},
      {"a_b", false},       {"é", false},     {5, false},   {nullptr, false},
  };
  for (const auto& [name, ok] : cases) {
    SCOPED_TRACE(name.dump());
    kit::AppFixture w(kit::registry(), kit::WithFakeCanvas{});
    const auto out = w.app->run("help.app", name.is_null() ? Json::object() : Json{{"app", name}});
    if (!ok) {
      ASSERT_FALSE(out);
      EXPECT_EQ(out.error(), "help.app: give `app` (e.g. \"lumenwicks\")");
      // The name is checked before anything is queued.
      EXPECT_TRUE(w.app->state.pending_urls.empty());
      continue;
    }
    ASSERT_TRUE(out) << out.error();
    const std::string url = site + "/apps/" + name.get<std::string>();
    EXPECT_EQ(*out, (Json{{"url", url}}));
    EXPECT_EQ(w.app->state.pending_urls, std::vector<std::string>{url});
    EXPECT_EQ(url.find("//apps"), std::string::npos);
  }
}

TEST(HelpCommands, AboutAndUpdates) {
  kit::AppFixture w(kit::registry(), kit::WithFakeCanvas{});
  w.steps(R"([
    {"cmd": "help.about", "params": {"tab": "CONTRIBUTORS"}, "$expect": {"result": true, "state": {"/about": true}}}
  ])");
  // Tab names match whatever their case, and the number stored is the place in the list about,
  // contributors, models, counted from 0.
  EXPECT_EQ(w.app->state.about_tab, 1);
  // The longer raw string delimiter is needed because the expected error contains a closing
  // bracket followed by a quote, which would end a plain one. The first step also shows that an
  // unknown tab fails before `open` is looked at: the dialog stays open although false was given.
  w.steps(R"~([
    {"cmd": "help.about", "params": {"tab": "credits", "open": false},
     "$expect": {"error": "help.about: unknown tab `credits` (about, contributors, models)", "state": {"/about": true}}},
    {"cmd": "help.about", "params": {"tab": "models", "open": false}, "$expect": {"result": false, "state": {"/about": false}}},
    {"cmd": "help.about", "params": {"tab": 3, "open": 0}, "$expect": {"result": true}}
  ])~");
  // The last step gives a number as the tab and 0 as the flag. It still opens the dialog, and the
  // tab is the one for models.
  EXPECT_EQ(w.app->state.about_tab, 2);
  // Checked before and after, since the command returns null and merely leaves this request
  // behind.
  EXPECT_FALSE(w.app->updates.check_requested);
  w.steps(R"([{"cmd": "help.checkForUpdates", "$expect": {"result": null}}])");
  EXPECT_TRUE(w.app->updates.check_requested);
}

// The state a workspace switch may touch, as ui.json holds it.
Json panel_keys(const VellumtroveApp& app) {
  const Json t = kit::state_tree(app);
  Json out = Json::object();
  for (const char* k : {"controlBar", "taskBar", "taskBarPin", "toolsDoubleColumn", "dockTab", "dockExpanded",
                        "openPanel", "floating", "docking", "dockingHidden", "iconGroups", "hiddenMenuItems"})
    out[k] = t.contains(k) ? t[k] : Json("absent");
  return out;
}

// Gives a value to every field that panel_keys reads, so a switch that clears, keeps or restores
// one of them can be seen. A key added there needs a value here as well.
void customise(state::UiState& st) {
  st.control_bar = false;
  st.task_bar = false;
  st.task_bar_pin = std::array<float, 2>{4.0f, 5.0f};
  st.tools_double_column = true;
  st.dock_tab = "layers";
  st.dock_expanded = false;
  st.open_panel = "glyphs";
  st.floating = {{"pages", {1.0f, 2.0f}}};
  // Held as a file's values are once read: a layout and a location the docking model reads.
  (void)read_json(base::json::parse(R"({"root": {"Tabs": {"panels": ["canvas"], "active": 0}}, "floating": []})").value(),
                  st.docking.emplace());
  state::Location links;
  (void)read_json(base::json::parse(R"({"placement": {"Split": "Left"}})").value(), links);
  st.docking_hidden.insert("links", std::move(links));
  // One made-up group, which no built-in has, so a workspace without icon groups must visibly
  // clear it.
  st.icon_groups = state::IconGroups{{"a"}};
  st.hidden_menu_items = {"File/Package…"};
}

TEST(Workspaces, BuiltIns) {
  struct Case {
    const char* name;
    bool control_bar;
    std::size_t groups;  // 0: none
    bool expanded;
    const char* dock_tab;
    Json open_panel;
  };
  // The last row is a name that is neither built in nor saved: it gets the panels of "Essentials",
  // yet the name itself is stored as the current workspace.
  const std::vector<Case> cases = {
      {"Essentials", false, 0, true, "layers", nullptr},
      {"Advanced", true, 0, true, "layers", nullptr},
      {"Book", true, 0, true, "layers", nullptr},
      {"Printing and Proofing", true, 0, true, "layers", "swatches"},
      {"Typography", true, 6, false, "layers", nullptr},
      {"Essentials Classic", true, 8, false, "layers", nullptr},
      {"Interactive for PDF", false, 0, true, "pages", "buttons"},
      {"Digital Publishing", false, 0, true, "pages", "liquid"},
      {"Somebody's", false, 0, true, "layers", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::AppFixture w(kit::registry(), kit::WithFakeCanvas{});
    VellumtroveApp& app = *w.app;
    customise(app.state);
    const Json before = panel_keys(app);
    ASSERT_TRUE(app.run("window.workspace", Json{{"name", c.name}}));
    const Json after = panel_keys(app);
    EXPECT_EQ(kit::state_tree(app)["workspace"], c.name);
    EXPECT_EQ(after["controlBar"], c.control_bar);
    // Null or a missing key counts as 0 groups, so both ways of having none fit the table.
    EXPECT_EQ(after["iconGroups"].is_array() ? after["iconGroups"].size() : 0u, c.groups);
    EXPECT_EQ(after["dockExpanded"], c.expanded);
    EXPECT_EQ(after["dockTab"], c.dock_tab);
    EXPECT_EQ(after["openPanel"], c.open_panel);
    // A stored layout goes with the floating panels; the hidden panels are forgotten.
    EXPECT_EQ(after["docking"], "absent");
    EXPECT_EQ(after["floating"], Json::array());
    EXPECT_EQ(after["dockingHidden"], "absent");
    // These four belong to the user and not to a built-in workspace, so the customised values must
    // survive the switch.
    for (const char* kept : {"taskBar", "taskBarPin", "toolsDoubleColumn", "hiddenMenuItems"})
      EXPECT_EQ(after[kept], before[kept]) << kept;
    EXPECT_EQ(app.workspace_switches, 1u);
    // The canvas is told once per switch to forget its panels.
    EXPECT_EQ(w.canvas->forgotten_panels, 1);
  }
  {  // Without a stored layout the floating panels stay; no name is "Essentials".
    kit::AppFixture w(kit::registry(), kit::WithFakeCanvas{});
    w.app->state.floating = {{"pages", {1.0f, 2.0f}}};
    // "Essentials" turns the control bar off, so starting with it on shows that its panels were
    // applied for a name that isn't text.
    w.app->state.control_bar = true;
    w.steps(R"([{"cmd": "window.workspace", "params": {"name": 7},
                 "$expect": {"result": null, "state": {"/workspace": "Essentials", "/controlBar": false,
                                                       "/floating/0/0": "pages"}}}])");
  }
  // The table above checks just the number of groups; this compares their contents and order for
  // one workspace.
  const auto typography = state::IconGroups{{"pages", "layers", "swatches"}, {"glyphs", "textWrap"},
                                            {"stroke", "gradient"},          {"hyperlinks", "effects"},
                                            {"paragraph", "paragraphStyles"}, {"character", "characterStyles"}};
  kit::AppFixture w(kit::registry(), kit::WithFakeCanvas{});
  ASSERT_TRUE(w.app->run("window.workspace", Json{{"name", "Typography"}}));
  EXPECT_EQ(w.app->state.icon_groups, typography);
}

TEST(Workspaces, SavedRoundTripsAndWinsOverBuiltIns) {
  kit::AppFixture w(kit::registry(), kit::WithFakeCanvas{});
  VellumtroveApp& app = *w.app;
  customise(app.state);
  // Taken before saving, as the value that switching back must reproduce in full.
  const Json saved_state = panel_keys(app);
  // Saved under a built-in's name, trimmed; saving twice keeps one record.
  w.steps(R"([
    {"cmd": "window.newWorkspace", "params": {"name": "  Typography "}, "$expect": {"result": null, "dialog": null}},
    {"cmd": "window.newWorkspace", "params": {"name": "Typography"},
     "$expect": {"state": {"/workspace": "Typography", "/customWorkspaces/0/name": "Typography",
                           "/customWorkspaces/1": "absent", "/customWorkspaces/0/keepPanels": "absent",
                           "/customWorkspaces/0/hiddenMenuItems/0": "File/Package…"}}}
  ])");
  {
    state::UiState fresh;
    // The records are copied out before the state is replaced. Everything else falls back to its
    // default, so whatever the switch brings back must come from the saved record.
    fresh.custom_workspaces = app.state.custom_workspaces;
    app.state = std::move(fresh);
  }
  ASSERT_TRUE(app.run("window.workspace", Json{{"name", "Typography"}}));
  // The built-in of the same name would set six icon groups and drop the docking layout, so
  // equality shows that the saved record was used.
  EXPECT_EQ(panel_keys(app), saved_state);

  // Without panel locations and menu customisation: switching changes only the name.
  w.steps(R"([
    {"cmd": "window.newWorkspace", "params": {"name": "Lean", "panelLocations": false, "menuCustomization": false},
     "$expect": {"state": {"/customWorkspaces/1/name": "Lean", "/customWorkspaces/1/keepPanels": true,
                           "/customWorkspaces/1/hiddenMenuItems": "absent"}}}
  ])");
  // Changed after "Lean" was saved, so a switch that wrongly restored panels or menus would show
  // up in the comparison.
  app.state.control_bar = true;
  app.state.hidden_menu_items = {"Type/Glyphs"};
  const Json before = panel_keys(app);
  w.steps(R"([{"cmd": "window.workspace", "params": {"name": "Lean"}, "$expect": {"state": {"/workspace": "Lean"}}}])");
  EXPECT_EQ(panel_keys(app), before);

  // A blank name asks for one instead.
  w.steps(R"([
    {"cmd": "window.newWorkspace", "params": {"name": " \t "},
     "$expect": {"result": null, "dialog": "newWorkspace",
                 "fields": {"/name": "", "/panelLocations": true, "/menuCustomization": true},
                 "state": {"/customWorkspaces/2": "absent"}}}
  ])");
}

TEST(Workspaces, DeleteAndReset) {
  kit::AppFixture w(kit::registry(), kit::WithFakeCanvas{});
  VellumtroveApp& app = *w.app;
  // Saving makes a workspace current, so "Other" is current when "Mine" is deleted and must remain
  // so, while its record moves up to index 0. Names are matched with their case, and a missing
  // name is treated as an empty one.
  w.steps(R"([
    {"cmd": "window.newWorkspace", "params": {"name": "Mine"}},
    {"cmd": "window.newWorkspace", "params": {"name": "Other"}},
    {"cmd": "window.deleteWorkspace", "params": {"name": "mine"}, "$expect": {"error": "no saved workspace `mine`"}},
    {"cmd": "window.deleteWorkspace", "$expect": {"error": "no saved workspace ``"}},
    {"cmd": "window.deleteWorkspace", "params": {"name": "Mine"},
     "$expect": {"result": null, "state": {"/workspace": "Other", "/customWorkspaces/0/name": "Other",
                                           "/customWorkspaces/1": "absent"}}}
  ])");
  // Deleting the current workspace makes "Essentials" current without switching panels.
  app.state.control_bar = true;
  w.steps(R"([{"cmd": "window.deleteWorkspace", "params": {"name": "Other"},
               "$expect": {"state": {"/workspace": "Essentials", "/controlBar": true}}}])");
  // Saving and deleting don't count as switches.
  EXPECT_EQ(app.workspace_switches, 0u);
  // Reset applies the current workspace again, through the dispatcher.
  w.steps(R"([{"cmd": "window.workspace", "params": {"name": "Typography"}}])");
  // Undoes two things that "Typography" sets, so the reset has something to restore.
  app.state.control_bar = false;
  app.state.icon_groups.reset();
  w.steps(R"([{"cmd": "window.resetWorkspace", "$expect": {"result": null,
               "state": {"/controlBar": true, "/iconGroups/5/0": "character", "/workspace": "Typography"}}}])");
  // One switch from the command above and one from the reset, which runs that same command.
  EXPECT_EQ(app.workspace_switches, 2u);
}

// Runs one app through a chain of steps, so each row starts from the modes the row before it left.
TEST(WindowCommands, SplitViewAndSecondWindowAreNeverBothOn) {
  kit::AppFixture w(kit::registry(), kit::WithFakeCanvas{});
  VellumtroveApp& app = *w.app;
  struct Step {
    const char* id;
    Json params;
    bool result;
    int ime_ends;        // after the step
    // The canvas's whole list of pane changes so far, not just this step's.
    std::vector<int> panes;
  };
  // Turning the second window off sends pane 0 even if it was off already, while the text input
  // end is counted just when a window was really open. A value that isn't a flag toggles the split
  // view, as the last row does, but opens the second window.
  const std::vector<Step> steps = {
      {"window.split", Json::object(), true, 0, {}},
      {"window.newWindow", Json::object(), true, 0, {}},  // split goes off
      {"window.split", {{"on", true}}, true, 1, {}},       // ends the second window
      {"window.split", {{"on", true}}, true, 1, {}},
      {"window.newWindow", {{"on", "yes"}}, true, 1, {}},  // a non-flag value opens, never toggles
      {"window.newWindow", {{"on", "yes"}}, true, 1, {}},
      {"window.newWindow", {{"on", false}}, false, 2, {0}},
      {"window.newWindow", {{"on", false}}, false, 2, {0, 0}},
      {"window.split", Json::object(), true, 2, {0, 0}},
      {"window.split", {{"on", 1}}, false, 2, {0, 0, 0}},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE(fmt::format("step {} {} {}", i, s.id, s.params.dump()));
    // Set anew before every step, so a step that goes back to the first pane has something to
    // change.
    app.active_pane = 1;
    const auto out = app.run(s.id, s.params);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(*out, s.result);
    EXPECT_FALSE(app.split_view && app.second_window);
    // The result is the new state of the mode the step names. The ids are compared as string views
    // because comparing the pointers wouldn't compare the text.
    EXPECT_EQ(std::string_view(s.id) == "window.split" ? app.split_view : app.second_window, s.result);
    EXPECT_EQ(w.canvas->second_ime_ends, s.ime_ends);
    EXPECT_EQ(w.canvas->panes, s.panes);
  }
}

TEST(WindowCommands, UiScaleClamps) {
  // The scale is held between 0.5 and 3, so 3.01 becomes 3 and 0.49 becomes 0.5. Text or a missing
  // value gives 1.
  const std::vector<std::pair<Json, float>> cases = {
      {10, 3.0f},   {3.0, 3.0f}, {3.01, 3.0f}, {0.5, 0.5f}, {0.49, 0.5f}, {-2, 0.5f},
      {1.25, 1.25f}, {"2", 1.0f}, {nullptr, 1.0f},
  };
  for (const auto& [scale, stored] : cases) {
    SCOPED_TRACE(scale.dump());
    kit::AppFixture w(kit::registry(), kit::WithFakeCanvas{});
    // Starts away from 1, so the rows that expect 1 show a default being stored and not the old
    // value being kept.
    w.app->state.ui_scale = 2.0f;
    const auto out = w.app->run("window.uiScale", scale.is_null() ? Json::object() : Json{{"scale", scale}});
    ASSERT_TRUE(out);
    EXPECT_EQ(w.app->state.ui_scale, stored);
    EXPECT_EQ(*out, (Json{{"scale", stored}}));
  }
}

TEST(WindowCommands, TaskBarPin) {
  const Json bad = "window.taskBarPin: `at` is [x, y] in points";
  const Json hidden = "window.taskBarPin: the Contextual Task Bar isn't showing; give `at`";
  const Json inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    // The pin before the command, followed by the place where the task bar is drawn, empty when it
    // isn't showing.
    std::optional<std::array<float, 2>> pinned;
    std::optional<std::array<float, 2>> on_screen;
    Json params;
    Json result;  // a text is the expected error
  };
  using P = std::array<float, 2>;
  // Coordinates are limited to a million either way, while a malformed or infinite `at` is an
  // error. Without `at` the place on screen is used, and a bar already pinned is released instead.
  // `on` as true keeps an existing pin, as false releases it even if `at` is given, and as another
  // kind of value counts as not given.
  const std::vector<Case> cases = {
      {"three numbers", std::nullopt, P{1, 1}, {{"at", {1, 2, 3}}}, bad},
      {"a text member", std::nullopt, P{1, 1}, {{"at", {1, "2"}}}, bad},
      {"an object", std::nullopt, P{1, 1}, {{"at", {{"x", 1}}}}, bad},
      {"not finite", P{7, 7}, P{1, 1}, {{"at", Json::array({inf, 0})}}, bad},
      {"clamped on both sides", std::nullopt, std::nullopt, {{"at", {2000000, -5}}}, {1000000, -5}},
      {"the limits themselves", std::nullopt, std::nullopt, {{"at", {-1000000, 1000000}}}, {-1000000, 1000000}},
      {"just past the lower limit", std::nullopt, std::nullopt, {{"at", {-1000000.5, 0}}}, {-1000000, 0}},
      {"not showing, no at", std::nullopt, std::nullopt, Json::object(), hidden},
      {"at null is no position", std::nullopt, std::nullopt, {{"at", nullptr}, {"on", true}}, hidden},
      {"pinned where it shows", std::nullopt, P{30, 40}, Json::object(), {30, 40}},
      {"pinned again releases", P{3, 4}, P{30, 40}, Json::object(), nullptr},
      {"pinned, new at moves it", P{3, 4}, std::nullopt, {{"at", {8, 9}}}, {8, 9}},
      {"on true keeps the pin", P{3, 4}, P{30, 40}, {{"on", true}}, {3, 4}},
      {"on false releases", P{3, 4}, std::nullopt, {{"on", false}, {"at", {8, 9}}}, nullptr},
      {"on not a flag is absent", P{3, 4}, std::nullopt, {{"on", "yes"}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::AppFixture w(kit::registry(), kit::WithFakeCanvas{});
    VellumtroveApp& app = *w.app;
    app.state.task_bar_pin = c.pinned;
    app.task_bar_on_screen = c.on_screen;
    const auto out = app.run("window.taskBarPin", c.params);
    if (c.result.is_string()) {
      ASSERT_FALSE(out);
      EXPECT_EQ(out.error(), c.result.get<std::string>());
      // A refused command must not disturb an existing pin, which the row with infinity checks by
      // starting from {7, 7}.
      EXPECT_EQ(app.state.task_bar_pin, c.pinned);
      continue;
    }
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(*out, c.result);
    // A released pin is written as null, so the same expected value serves for the result and the
    // state.
    EXPECT_EQ(kit::state_tree(app)["taskBarPin"], c.result);
  }
  kit::AppFixture w(kit::registry(), kit::WithFakeCanvas{});
  w.app->state.task_bar_pin = std::array<float, 2>{1, 2};
  w.steps(R"([{"cmd": "window.taskBarReset", "$expect": {"result": null, "state": {"/taskBarPin": null}}}])");
}

TEST(WindowCommands, Brightness) {
  // Case is ignored, and two-word names work with a space or joined. Other spellings, such as a
  // hyphen or a trailing space, give "Dark", as do values that aren't text.
  const std::vector<std::pair<Json, const char*>> cases = {
      {"Medium Dark", "MediumDark"}, {"MEDIUM DARK", "MediumDark"},  {"medium dark", "MediumDark"},
      {"mediumLight", "MediumLight"}, {"light", "Light"},            {"HIGHCONTRAST", "HighContrast"},
      {"High Contrast", "HighContrast"}, {"medium-dark", "Dark"},    {"light ", "Dark"},
      {3, "Dark"},                    {nullptr, "Dark"},
  };
  for (const auto& [name, stored] : cases) {
    SCOPED_TRACE(name.dump());
    kit::AppFixture w(kit::registry(), kit::WithFakeCanvas{});
    // Starts from light, so the rows that fall back to "Dark" show a real change.
    w.app->state.brightness = state::Brightness::light;
    w.app->theme_to_apply = false;
    const auto out = w.app->run("window.brightness", name.is_null() ? Json::object() : Json{{"brightness", name}});
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, Json(nullptr));
    EXPECT_EQ(kit::state_tree(*w.app)["brightness"], stored);
    // The request is left even when the brightness was already the one asked for, as in the
    // "light" row.
    EXPECT_TRUE(w.app->theme_to_apply);
  }
}

// The next frame carries out what the commands left: the addresses once, the theme once.
TEST(WindowCommands, TheNextFrameOpensTheAddressesAndAppliesTheTheme) {
  // Declared before the fixture, because the replaced seam writes to it by reference for as long
  // as the app lives.
  std::vector<state::Brightness> applied;
  kit::AppFixture f(kit::registry(), [&](AppSeams& s) {
    s.apply_theme = [&](ui::Context&, state::Brightness b) { applied.push_back(b); };
  });
  f.start();
  // Drops whatever starting the app applied, so that the list holds just what the commands cause.
  applied.clear();
  f.steps(R"([{"cmd": "help.github"}, {"cmd": "help.app", "params": {"app": "lumenwicks"}},
              {"cmd": "window.brightness", "params": {"brightness": "High Contrast"}}])");
  const std::size_t before = f.tk.launches().size();
  f.frame();
  // The second frame has nothing left to do. If the requests weren't cleared, it would open the
  // two addresses and apply the theme again.
  f.frame();
  EXPECT_EQ(f.tk.launches().size(), before + 2);
  EXPECT_TRUE(f.app->state.pending_urls.empty());
  EXPECT_EQ(applied, std::vector<state::Brightness>{state::Brightness::high_contrast});
}

}  // namespace
}  // namespace vt::app_ui
