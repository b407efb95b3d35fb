// The Help menu, the workspaces and the window and display settings of the interface state. None of
// these touches a document.

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/app/ui_commands/run.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/ascii.h"
#include "doc/white_space.h"
#include "engine/links.h"

namespace vt::app_ui::menus::run {
namespace {

using Json = base::json::Value;
using state::UiState;

Outcome done(Json value = nullptr) { return Outcome(std::move(value)); }
Outcome fail(std::string message) { return std::unexpected(std::move(message)); }

// True only for an explicit false. A missing key, null or 0 is not false, which makes the options
// read through this default to on.
bool is_false(const Json& params, const char* key) {
  const Json* v = member(params, key);
  return v && v->is_boolean() && !v->get<bool>();
}

// Nothing is opened here: the address is queued in the interface state and also answered to the
// caller. The queue takes its copy first, because the second use moves the text away.
Outcome open_address(AppCore& app, std::string url) {
  app.state.pending_urls.push_back(url);
  return done(Json{{"url", std::move(url)}});
}

// [SECTION] Help

constexpr std::string_view k_bad_app = "help.app: give `app` (e.g. \"lumenwicks\")";

Outcome help_app(VellumtroveApp& app, const Json& params) {
  const std::string* name = text_member(params, "app");
  const auto allowed = [](char c) { return base::ascii_alnum(c) || c == '-'; };
  // The name becomes one part of the address path, so only ASCII letters, digits and hyphens pass.
  // An empty name or one like "a/b" is refused.
  if (!name || name->empty() || !std::ranges::all_of(*name, allowed)) return fail(std::string(k_bad_app));
  // The configured site address may end in a slash; the page path brings its own.
  std::string_view site = engine::links::get("website").value_or("");
  while (site.ends_with('/')) site.remove_suffix(1);
  return open_address(app, fmt::format("{}/apps/{}", site, *name));
}

// The position in this list is what about_tab stores, so reordering the names changes which tab a
// stored number selects.
constexpr auto k_about_tabs = std::to_array<std::string_view>({"About", "Contributors", "Models"});

// Chooses the tab first and then shows or hides About. An unknown tab fails before either setting
// is touched; without "tab" the last chosen one stays.
Outcome help_about(VellumtroveApp& app, const Json& params) {
  if (const std::string* tab = text_member(params, "tab")) {
    // Letter case is ignored, so "models" finds the third entry and stores 2.
    const auto it = std::ranges::find_if(k_about_tabs, [&](std::string_view t) { return base::ascii_iequal(t, *tab); });
    if (it == k_about_tabs.end())
      return fail(fmt::format("help.about: unknown tab `{}` (about, contributors, models)", *tab));
    app.state.about_tab = static_cast<std::uint8_t>(it - k_about_tabs.begin());
  }
  app.state.about = !is_false(params, "open");
  return done(app.state.about);
}

// [SECTION] Workspaces

struct BuiltIn {
  bool control_bar;
  // None for the workspaces that bring no icon groups of their own; applying one of them clears
  // the groups set before.
  std::optional<state::IconGroups> icon_groups;
  bool dock_expanded;
};

BuiltIn built_in(std::string_view name) {
  if (name == "Book" || name == "Advanced" || name == "Printing and Proofing") return {true, std::nullopt, true};
  if (name == "Typography")
    return {true,
            state::IconGroups{{"pages", "layers", "swatches"},
                              {"glyphs", "textWrap"},
                              {"stroke", "gradient"},
                              {"hyperlinks", "effects"},
                              {"paragraph", "paragraphStyles"},
                              {"character", "characterStyles"}},
            false};
  if (name == "Essentials Classic")
    return {true,
            state::IconGroups{{"pages", "layers", "links"},
                              {"stroke", "color"},
                              {"swatches"},
                              {"effects"},
                              {"paragraph"},
                              {"textWrap"},
                              {"characterStyles", "paragraphStyles"},
                              {"gradient"}},
            false};
  // Every name not matched above gets this arrangement, including "Essentials" and names that are
  // not known at all.
  return {false, std::nullopt, true};
}

// The bar, dock and panel settings a saved workspace holds, under the same names in both records.
template <class To, class From>
void copy_panel_settings(To& to, const From& from) {
  // Runs in both directions: saving copies the state into a workspace, applying copies it back. A
  // panel setting that workspaces should remember needs a line here, or it is neither saved nor
  // restored.
  to.task_bar_pin = from.task_bar_pin;
  to.control_bar = from.control_bar;
  to.task_bar = from.task_bar;
  to.tools_double_column = from.tools_double_column;
  to.dock_tab = from.dock_tab;
  to.dock_expanded = from.dock_expanded;
  to.open_panel = from.open_panel;
  to.floating = from.floating;
  to.docking = from.docking;
  to.docking_hidden = from.docking_hidden;
  to.icon_groups = from.icon_groups;
}

// Applies just the parts that were saved. Without saved menu items the current ones stay, and with
// keep_panels the present panel arrangement stays; the workspace becomes the current one either
// way.
void apply_saved(UiState& st, const state::SavedWorkspace& w) {
  if (w.hidden_menu_items) st.hidden_menu_items = *w.hidden_menu_items;
  if (!w.keep_panels) copy_panel_settings(st, w);
  st.workspace = w.name;
}

void apply_built_in(VellumtroveApp& app, const std::string& name) {
  UiState& st = app.state;
  // Without a stored layout the docking builds its default one.
  if (st.docking) {
    // Floating panels are cleared only together with a stored docking layout. When there is none,
    // they stay where they are.
    st.floating.clear();
    st.docking.reset();
  }
  st.docking_hidden.clear();
  BuiltIn b = built_in(name);
  st.control_bar = b.control_bar;
  st.icon_groups = std::move(b.icon_groups);
  st.dock_expanded = b.dock_expanded;
  // Has to follow the general settings, since it adjusts them. For other names dock_tab keeps its
  // present value.
  if (name == "Interactive for PDF" || name == "Digital Publishing") {
    st.dock_tab = "pages";
    st.dock_expanded = true;
  }
  st.open_panel = app.seams.workspace_open_panel(name);
  st.workspace = name;
}

// Switches to a saved or built-in workspace and never fails: an unknown name gets the default
// built-in arrangement and is still recorded as the current workspace.
Outcome workspace(VellumtroveApp& app, const Json& params) {
  const std::string* given = text_member(params, "name");
  const std::string name = given ? *given : std::string(k_default_workspace);
  // Counted, and the panels forgotten, before the new arrangement is applied. Both also happen
  // when the name is already current, which is what a reset relies on.
  ++app.workspace_switches;
  app.seams.forget_panels(app);
  const auto& saved = app.state.custom_workspaces;
  // Saved workspaces are looked up first, so one saved as "Book" takes the place of the built-in
  // Book.
  if (const auto it = std::ranges::find(saved, name, &state::SavedWorkspace::name); it != saved.end()) {
    const state::SavedWorkspace w = *it;
    apply_saved(app.state, w);
  } else {
    apply_built_in(app, name);
  }
  return done();
}

Outcome new_workspace(VellumtroveApp& app, const Json& params) {
  const std::string* given = text_member(params, "name");
  const std::string name(given ? doc::trim_white_space(*given) : std::string_view{});
  // A missing name, or one of white space only, opens the dialog instead of saving. No workspace
  // is therefore stored under an empty name.
  if (name.empty()) {
    app.open_dialog("newWorkspace",
                         Json{{"name", ""}, {"panelLocations", true}, {"menuCustomization", true}});
    return done();
  }
  const UiState& st = app.state;
  state::SavedWorkspace w;
  w.name = name;
  copy_panel_settings(w, st);
  // With panelLocations false the settings copied above are still stored, but apply_saved leaves
  // them unused.
  w.keep_panels = is_false(params, "panelLocations");
  if (!is_false(params, "menuCustomization")) w.hidden_menu_items = st.hidden_menu_items;
  // Saving under an existing name replaces that workspace, so names stay unique. The new one goes
  // to the end of the list, not to the old position.
  std::erase_if(app.state.custom_workspaces, [&](const state::SavedWorkspace& s) { return s.name == name; });
  app.state.custom_workspaces.push_back(std::move(w));
  app.state.workspace = name;
  return done();
}

Outcome delete_workspace(VellumtroveApp& app, const Json& params) {
  const std::string* given = text_member(params, "name");
  const std::string name = given ? *given : std::string();
  // The removal count doubles as the existence check. A missing name is searched as empty text and
  // ends in the same error.
  if (std::erase_if(app.state.custom_workspaces, [&](const state::SavedWorkspace& s) { return s.name == name; }) == 0)
    return fail(fmt::format("no saved workspace `{}`", name));
  // Only the recorded name falls back; the panels stay as they are until a workspace is applied or
  // reset.
  if (app.state.workspace == name) app.state.workspace = k_default_workspace;
  return done();
}

// Applies the current workspace again through the dispatcher, so it takes the same path as
// choosing it by name. After the current one was deleted, this applies the default workspace.
Outcome reset_workspace(VellumtroveApp& app) {
  Json params{{"name", app.state.workspace}};
  Handled out = run_ui(app, "window.workspace", params);
  return out ? std::move(*out) : done();
}

// [SECTION] Window layout

void end_second_window(VellumtroveApp& app) {
  // The input method of the second window is ended only if that window is open, and before the
  // flag that says so is cleared.
  if (app.second_window) app.seams.end_second_window_ime(app);
  app.second_window = false;
}

// Split view and the second window exclude each other: turning the split on closes the window, and
// turning it off goes back to pane 0.
Outcome split(VellumtroveApp& app, const Json& params) {
  app.split_view = switched(app.split_view, params);
  if (app.split_view)
    end_second_window(app);
  else
    app.seams.switch_pane(app, 0);
  return done(app.split_view);
}

Outcome new_window(VellumtroveApp& app, const Json& params) {
  // Only the flag false closes it: any other "on" opens it, never toggles.
  if (is_false(params, "on")) {
    end_second_window(app);
    app.seams.switch_pane(app, 0);
  } else {
    app.second_window = true;
  }
  // Cleared in both cases, so closing the second window leaves a single unsplit view.
  app.split_view = false;
  return done(app.second_window);
}

Outcome ui_scale(VellumtroveApp& app, const Json& params) {
  const Json* v = member(params, "scale");
  double scale = v && v->is_number() ? v->get<double>() : 1.0;
  // Clamping would let a NaN through, because its comparisons are all false, so it is replaced
  // first. An infinite scale needs no such step and ends at the nearer limit.
  if (std::isnan(scale)) scale = 1.0;
  app.state.ui_scale = static_cast<float>(std::clamp(scale, double{k_min_ui_scale}, double{k_max_ui_scale}));
  // Answers the stored value after limiting, which can differ from the one asked for.
  return done(Json{{"scale", app.state.ui_scale}});
}

constexpr std::string_view k_bad_pin = "window.taskBarPin: `at` is [x, y] in points";
constexpr std::string_view k_pin_not_showing =
    "window.taskBarPin: the Contextual Task Bar isn't showing; give `at`";

// Pins, moves or unpins the task bar and answers the resulting position, or null when unpinned.
// "at" is checked completely before the state changes, so a bad coordinate leaves the existing pin
// alone.
Outcome task_bar_pin(VellumtroveApp& app, const Json& params) {
  std::optional<std::array<float, 2>> at;
  // A null "at" counts as not given rather than as an error.
  if (const Json* v = member(params, "at"); v && !v->is_null()) {
    if (!v->is_array() || v->size() != 2) return fail(std::string(k_bad_pin));
    std::array<float, 2> p{};
    for (std::size_t i = 0; i < 2; ++i) {
      const Json& c = (*v)[i];
      if (!c.is_number() || !std::isfinite(c.get<double>())) return fail(std::string(k_bad_pin));
      // Values beyond the limit are pulled in, not refused: 2,000,000 is stored as 1,000,000.
      p[i] = static_cast<float>(std::clamp(c.get<double>(), -k_pin_limit, k_pin_limit));
    }
    at = p;
  }
  auto& pin = app.state.task_bar_pin;
  // The position to pin at, in order of preference: the one given, the existing pin, then where
  // the bar is showing now.
  const std::optional<std::array<float, 2>> candidate = at ? at : pin ? pin : app.task_bar_on_screen;
  const Json* on = member(params, "on");
  const bool given = on && on->is_boolean();
  // A boolean "on" decides alone, so false unpins even when "at" is given. Without it, a pinned
  // bar is unpinned by a bare call but moved by a call with "at", and an unpinned bar is pinned.
  const bool pin_it = given ? on->get<bool>() : (!pin || at);
  if (pin_it) {
    // Reached without a position only when none was given, there is no pin and the bar is not on
    // screen.
    if (!candidate) return fail(std::string(k_pin_not_showing));
    pin = candidate;
  } else {
    pin.reset();
  }
  return done(pin ? Json::array({(*pin)[0], (*pin)[1]}) : Json(nullptr));
}

// [SECTION] Dispatch

Outcome toggle_rich_black(VellumtroveApp& app, const Json& params) {
  // The canvas picture is dropped on every call, even when "on" repeats the current value. The
  // answer is an object holding "on", not the bare boolean that flag gives.
  app.state.rich_black = switched(app.state.rich_black, params);
  app.drop_canvas_picture();
  return done(Json{{"on", app.state.rich_black}});
}

// Rows are matched by their exact id, so the order of the rows does not matter as long as each id
// appears once.
const auto k_commands = std::to_array<Command>({
    {"help.app", help_app},
    {"help.about", help_about},
    {"help.checkForUpdates",
     [](VellumtroveApp& app, const Json&) -> Outcome {
       if (auto r = updates_ui::check(app.updates); !r) return fail(std::move(r.error()));
       return done();
     }},
    {"window.workspace", workspace},
    {"window.newWorkspace", new_workspace},
    {"window.deleteWorkspace", delete_workspace},
    {"window.resetWorkspace", [](VellumtroveApp& app, const Json&) { return reset_workspace(app); }},
    {"window.split", split},
    {"window.newWindow", new_window},
    {"window.uiScale", ui_scale},
    {"window.toolsDoubleColumn",
     [](VellumtroveApp& app, const Json& params) -> Outcome {
       app.state.tools_double_column = switched(app.state.tools_double_column, params);
       return done(app.state.tools_double_column);
     }},
    {"window.controlBar", [](VellumtroveApp& app, const Json&) { return flag(app.state.control_bar); }},
    {"window.taskBar", [](VellumtroveApp& app, const Json&) { return flag(app.state.task_bar); }},
    {"window.taskBarPin", task_bar_pin},
    {"window.taskBarReset",
     [](VellumtroveApp& app, const Json&) {
       app.state.task_bar_pin.reset();
       return done();
     }},
    {"window.brightness",
     [](VellumtroveApp& app, const Json& params) {
       const std::string* name = text_member(params, "brightness");
       // A missing or unknown brightness name selects dark instead of failing.
       app.state.brightness = (name ? theme::parse_brightness(*name) : std::nullopt).value_or(state::Brightness::dark);
       // The theme is not rebuilt here; this only marks that the new brightness still has to be
       // applied.
       app.theme_to_apply = true;
       return done();
     }},
    {"window.richBlack", toggle_rich_black},
    {"app.formattingAffectsText",
     [](VellumtroveApp& app, const Json& params) {
       app.state.formatting_affects_text = switched(app.state.formatting_affects_text, params);
       return done(Json{{"on", app.state.formatting_affects_text}});
     }},
    {"view.tagMarkers",
     [](VellumtroveApp& app, const Json&) {
       app.drop_canvas_picture();
       return flag(app.state.tag_markers);
     }},
    {"view.flattenerPreview", [](VellumtroveApp& app, const Json&) { return flag(app.flattener_preview); }},
    {"edit.dynamicSpelling", [](VellumtroveApp& app, const Json&) { return flag(app.state.dynamic_spelling); }},
});

}  // namespace

Handled run_ui_part5(VellumtroveApp& app, std::string_view id, Json& params) {
  // The table goes first, so "help.app" and "help.about" reach their own commands even if a link
  // had the same name.
  if (Handled out = dispatch(k_commands, app, id, params)) return out;
  // Any other "help." id naming a known link opens it.
  if (id.starts_with("help."))
    if (const auto url = engine::links::get(id.substr(5))) return open_address(app, std::string(*url));
  return std::nullopt;
}

}  // namespace vt::app_ui::menus::run
