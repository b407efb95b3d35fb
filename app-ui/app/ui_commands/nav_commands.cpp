// Moving the view between pages and spreads, on-screen proofing, fitting frames and content, the
// panel rows, the smart-guide options and the shortcut commands. The view moves through the
// canvas's seams; without a canvas they record the visit and move nothing.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/app/ui_commands/run.h"
#include "app-ui/commands/menus/export.h"
#include "app-ui/commands/shortcut_import/import.h"
#include "app-ui/dialogs/shortcuts/host.h"
#include "color/cms_types.h"
#include "color/proof.h"
#include "doc/document.h"
#include "engine/tool_catalog.h"
#include "keymap/limits.h"
#include "keymap/text.h"

namespace vt::app_ui::menus::run {
namespace {

using Json = base::json::Value;

// The view commands also answer null when they had nothing to move, so success does not prove that
// the view changed.
Outcome done(Json value = nullptr) { return Outcome(std::move(value)); }
Outcome fail(std::string message) { return std::unexpected(std::move(message)); }

// [SECTION] Pages and spreads

/// The active document's page count; none without a document.
std::optional<std::size_t> page_count(const VellumtroveApp& app) {
  const engine::DocState* active = app.session.active();
  if (!active) return std::nullopt;
  return active->doc->page_count();
}

// Used as a template argument, which gives each of the four page commands its own function with
// the table's signature and no parameter to read.
enum class Step : std::uint8_t { first, previous, next, last };

template <Step S>
Outcome page_step(VellumtroveApp& app, const Json&) {
  // No document and a document without pages are handled alike. Leaving early also protects the
  // subtraction below: pages is unsigned, and 0 - 1 would wrap to a huge index.
  const std::size_t pages = page_count(app).value_or(0);
  if (pages == 0) return done();
  // When there is no current page, the steps count from the first one, so "next" goes to index 1
  // if it exists.
  const std::size_t current = app.current_page().value_or(0);
  // This starting value is the whole answer for Step::first; the other three overwrite it.
  std::size_t to = 0;
  // The test prevents an unsigned wrap on the first page, where "previous" stays at index 0.
  if constexpr (S == Step::previous) to = current > 0 ? current - 1 : 0;
  // Stops at the last page instead of wrapping round. With five pages and the current index 4,
  // min(5, 4) keeps the view at 4.
  if constexpr (S == Step::next) to = std::min(current + 1, pages - 1);
  if constexpr (S == Step::last) to = pages - 1;
  app.go_to_page(to);
  return done();
}

template <int Delta>
Outcome spread_step(VellumtroveApp& app, const Json&) {
  // Without a document the command does nothing and still succeeds. The limits at the first and
  // last spread are not checked here; the seam receives just the direction.
  if (app.session.active()) app.seams.step_spread(app, Delta);
  return done();
}

template <int Direction>
Outcome history_step(VellumtroveApp& app, const Json&) {
  // The direction is -1 for back and 1 for forward, as the command table sets it. The history
  // itself is kept behind the seam.
  if (app.session.active()) app.seams.go_through_history(app, Direction);
  return done();
}

// A number is a position counted from 1, a string is a page name that the session resolves, and
// anything else opens the dialog. The number 7 goes to index 6, while the string "7" goes to
// whichever page carries that name.
Outcome go_to_page(VellumtroveApp& app, const Json& params) {
  const Json* page = member(params, "page");
  if (page && page->is_number()) {
    // 0, negative numbers and fractions all mean the first page.
    const std::uint64_t n = whole_number(*page).value_or(0);
    // Zero is handled apart because n is unsigned and subtracting 1 would wrap. A number past the
    // last page is passed on as it is, without the clamping that page_step does.
    if (app.session.active()) app.go_to_page(n == 0 ? 0 : static_cast<std::size_t>(n - 1));
    return done();
  }
  if (page && page->is_string()) {
    const std::string& name = page->get_ref<const std::string&>();
    const std::optional<std::size_t> index = app.session.resolve_page(name);
    // An unknown name is an error and leaves the view where it is, unlike an odd number, which
    // falls back to the first page.
    if (!index) return fail(fmt::format("no page \"{}\"", name));
    app.go_to_page(*index);
    return done();
  }
  return open_dialog(app, "goToPage");
}

// [SECTION] Proofing

Outcome proof_colors(VellumtroveApp& app, const Json& params) {
  app.state.proof_colors = switched(app.state.proof_colors, params);
  // What the canvas has already drawn depends on the proofing state, so the picture is dropped to
  // be drawn again. This happens even when the parameters ask for the state it already had.
  app.drop_canvas_picture();
  return done(app.state.proof_colors);
}

// Changes the parts of the proof setup that are named and leaves the others alone. Called without
// parameters it changes nothing and reports the current setup.
Outcome proof_setup(VellumtroveApp& app, const Json& params) {
  // Both names are read before anything changes, so that a refused intent leaves the target too.
  std::optional<color::ProofTarget> target;
  if (const std::string* name = text_member(params, "target")) {
    target = color::ProofTarget::parse(*name);
    if (!target) return fail(fmt::format("unknown proof target `{}`", *name));
  }
  std::optional<color::Intent> intent;
  if (const std::string* name = text_member(params, "intent")) {
    intent = color::parse_intent(*name);
    if (!intent) return fail(fmt::format("unknown intent `{}`", *name));
  }
  color::ProofSetup& setup = app.state.proof_setup;
  // A copy, not a reference: setup is edited in place below, and the comparison at the end needs
  // the old values.
  const color::ProofSetup before = setup;
  const bool was_on = app.state.proof_colors;
  if (target) {
    setup.target = std::move(*target);
    // Choosing a target also turns proofing on. Changing only the intent or the paper setting
    // leaves it on or off as it was.
    app.state.proof_colors = true;
  }
  if (intent) setup.intent = *intent;
  if (const Json* paper = member(params, "simulatePaper")) {
    // Accepts a boolean or the string "toggle". Other values are ignored without an error.
    if (paper->is_boolean()) setup.simulate_paper = paper->get<bool>();
    else if (paper->is_string() && *paper == "toggle") setup.simulate_paper = !setup.simulate_paper;
  }
  // The picture is redrawn only for a real change. Choosing the current target while proofing is
  // on drops nothing; choosing it while proofing is off does, because the flag changed even though
  // the setup did not.
  if (setup != before || app.state.proof_colors != was_on) app.drop_canvas_picture();
  return done(Json{{"target", setup.target.id()}, {"simulatePaper", setup.simulate_paper}, {"on", app.state.proof_colors}});
}

// The dialog opens even if the settings cannot be read; it then receives null in place of them,
// and the error is not passed on.
Outcome color_settings(VellumtroveApp& app, const Json&) {
  engine::CmdResult settings = app.session.execute("color.settings", Json::object());
  return open_dialog(app, "colorSettings", settings ? std::move(*settings) : Json(nullptr));
}

// [SECTION] Fitting

template <const char* Mode>
Outcome fit(VellumtroveApp& app, const Json&) {
  // The fitting mode is fixed at compile time, so the command's own parameters are ignored.
  return app.run("object.fit", Json{{"mode", Mode}});
}
// These are named arrays because a string literal cannot be a template argument of pointer type.
// They need static storage, which a constexpr variable at namespace scope has.
constexpr char k_fill_proportionally[] = "fillProportionally";
constexpr char k_fit_proportionally[] = "fitProportionally";
constexpr char k_frame_to_content[] = "fitFrameToContent";
constexpr char k_content_to_frame[] = "fitContentToFrame";
constexpr char k_center_content[] = "centerContent";

// [SECTION] Panels

Outcome panel(VellumtroveApp& app, const Json& params) {
  // Without a panel name the properties panel is meant.
  const std::string* given = text_member(params, "panel");
  const std::string id = given ? *given : std::string("properties");
  // The tabs panel is toggled by its own function, so asking for it twice closes it again. Other
  // names are passed on to be activated.
  if (id == "tabs") {
    toggle_tabs_panel(app);
    return done();
  }
  // This id starts with "window.panel.", so run_ui gives it to the docking handler. It differs
  // from "window.panel", which leads here, so the call does not loop.
  return again(app, "window.panel.activate", Json{{"panel", id}});
}

template <const char* Panel>
Outcome open_panel(VellumtroveApp& app, const Json&) {
  // Goes through "window.panel" with a fixed name and so ends in the function above, which keeps
  // one path for opening a panel.
  return again(app, "window.panel", Json{{"panel", Panel}});
}
constexpr char k_character[] = "character";
constexpr char k_paragraph[] = "paragraph";
constexpr char k_glyphs[] = "glyphs";
constexpr char k_character_styles[] = "characterStyles";
constexpr char k_paragraph_styles[] = "paragraphStyles";

/// The character "text.insert" turns into the current page's number.
constexpr std::string_view k_page_number_marker = "\xEE\x80\x80";  // U+E000

// [SECTION] Smart guides

Outcome snap_preferences(VellumtroveApp& app, const Json& params) {
  // Sets whichever options are given and then reports all of them, so a call without parameters
  // serves to read the current values.
  state::UiState& st = app.state;
  const auto set_flag = [&](const char* key, bool& flag) {
    // A value that is not a boolean leaves the flag unchanged and raises no error; the answer
    // shows the value still in force.
    if (const Json* v = member(params, key); v && v->is_boolean()) flag = v->get<bool>();
  };
  set_flag("alignEdges", st.align_edges);
  set_flag("alignCenters", st.align_centers);
  set_flag("smartDimensions", st.smart_dimensions);
  set_flag("smartSpacing", st.smart_spacing);
  if (const Json* zone = member(params, "zone"); zone && zone->is_number()) {
    const double z = zone->get<double>();
    // Negative distances become 0 and values that are not finite are ignored. A zone of -3 is
    // stored as 0, and 8 is stored as 8.
    if (std::isfinite(z)) st.snap_zone = std::max(z, 0.0);
  }
  return done(Json{{"alignEdges", st.align_edges},
                   {"alignCenters", st.align_centers},
                   {"smartDimensions", st.smart_dimensions},
                   {"smartSpacing", st.smart_spacing},
                   {"zone", st.snap_zone}});
}

// [SECTION] Keyboard shortcuts

constexpr std::string_view k_dialog_open = "close the Keyboard Shortcuts dialog first";

/// The keymap and the sets change only through the Keyboard Shortcuts dialog while it is open.
bool dialog_open(const VellumtroveApp& app) { return app.shortcuts_dialog != nullptr; }

// Finds the command, reads the wanted shortcut, binds it and reports the result. The checks come
// before keys::set, so a refusal up to that point leaves the keymap unchanged.
Outcome set_shortcut(VellumtroveApp& app, const Json& params) {
  if (dialog_open(app)) return fail(std::string(k_dialog_open));
  // 1, 2. The parameters come from the control channel: a key past the keymap's limit names no
  // command, and is not written out whole.
  const std::string* id = text_member(params, "id");
  if (id == nullptr) return fail("missing id");
  const Json* given = member(params, "params");
  keys::CommandRef command = keys::command_ref(*id, given != nullptr ? *given : Json());
  // The id is clipped in the message to the same limit, so an overlong id cannot produce an
  // overlong error.
  if (!command.key_within(keymap::k_binding_key_bytes))
    return fail(fmt::format("unknown command `{}`", keymap::text::clip(*id, keymap::k_binding_key_bytes)));
  // An id that cannot be bound as a command is tried as a tool's name. The bindable command is
  // tested first, so it wins when both share an id.
  if (app.keymap.bindable(command) == nullptr && engine::catalog::tool_info(*id) != nullptr)
    command = keys::tool(*id);
  // 3, 4.
  std::optional<std::string_view> text;
  // An absent shortcut and an explicit null both leave text empty, and keys::set receives no
  // shortcut. Another type is refused instead of being read as null.
  if (const Json* s = member(params, "shortcut"); s != nullptr && !s->is_null()) {
    if (!s->is_string()) return fail("shortcut: a string or null");
    // This is a view into the string held by params, so params must stay unchanged until keys::set
    // has used it.
    text = s->get_ref<const std::string&>();
  }
  // Only the boolean true takes the shortcut away from its present owner. Otherwise both bindings
  // are kept and the clash is reported.
  const Json* steal = member(params, "steal");
  const auto on_clash = steal != nullptr && steal->is_boolean() && steal->get<bool>() ? keymap::OnClash::Take
                                                                                       : keymap::OnClash::KeepBoth;
  // 5, 6.
  auto taken = keys::set(app, command, text, on_clash);
  if (!taken) return fail(std::move(taken.error()));
  // Gathers two groups of commands: those that keys::set returned and those that still conflict in
  // the keymap afterwards. The command being bound is left out of the first group, and note drops
  // a key that both groups contain.
  Json conflicts = Json::array();
  auto note = [&](std::string key) {
    if (std::ranges::find(conflicts, Json(key)) == conflicts.end()) conflicts.push_back(std::move(key));
  };
  for (const keys::CommandRef& c : *taken)
    if (!(c == command)) note(c.key());
  for (std::string& key : keys::conflicts(app.keymap, command)) note(std::move(key));
  // Read back from the keymap after the change, so the answer shows what is now in force, not the
  // text that was given. It is null when the command has no shortcut.
  const auto now = keys::shortcut(app.keymap, command);
  return done(Json{{"shortcut", now ? Json(*now) : Json()}, {"conflicts", std::move(conflicts)}});
}

Outcome reset_shortcuts(VellumtroveApp& app, const Json&) {
  if (dialog_open(app)) return fail(std::string(k_dialog_open));
  // The error is moved out of the result and returned, so a reset that failed is not reported as
  // done.
  if (auto r = keys::reset_all(app); !r) return fail(std::move(r.error()));
  return done();
}

// Without "select" this only lists the sets, which is allowed while the shortcuts dialog is open.
// Selecting one is refused then.
Outcome shortcut_sets(VellumtroveApp& app, const Json& params) {
  const auto builtins = keys::builtins();
  if (const std::string* name = text_member(params, "select")) {
    if (dialog_open(app)) return fail(std::string(k_dialog_open));
    // The error is prefixed with the set's name. Leaving here means the active set is not loaded
    // again.
    if (auto r = app.state.shortcut_sets.select(*name, builtins); !r)
      return fail(fmt::format("{}: {}", *name, r.error()));
    // Must follow the selection, because it loads whichever set is active at that moment.
    keys::load_active_set(app);
  }
  Json built_in = Json::array();
  for (const auto& b : builtins) built_in.push_back(b.name);
  return done(Json{{"active", app.state.shortcut_sets.active_name(builtins)},
                   {"sets", app.state.shortcut_sets.names(builtins)},
                   {"builtIn", std::move(built_in)}});
}

// The command to show is optional: without one the dialog is opened with no command named. The
// reference is built from the id and parameters but not checked here.
Outcome keyboard_shortcuts(VellumtroveApp& app, const Json& params) {
  std::optional<keys::CommandRef> command;
  if (const std::string* id = text_member(params, "command")) {
    const Json* given = member(params, "params");
    command = keys::command_ref(*id, given != nullptr ? *given : Json());
  }
  shortcuts_dialog::open(app, command);
  return done();
}

Outcome import_shortcuts(VellumtroveApp& app, const Json& params) {
  // 1.
  if (dialog_open(app)) return fail(std::string(k_dialog_open));
  // 2.
  if (const std::string* text = text_member(params, "text")) return shortcut_import::import(app, *text);
  // 3.
  if (const std::string* path = text_member(params, "path")) {
    // Reached only when no "text" was given, since text takes precedence over a path. A file that
    // cannot be read ends here with its error, before the import starts.
    auto text = shortcut_import::read_file(*path);
    if (!text) return fail(std::move(text.error()));
    return shortcut_import::import(app, *text);
  }
  // 4.
  return fail("give the set's path or text");
}

// [SECTION] Dispatch

const auto k_commands = std::to_array<Command>({
    {"view.goBack", history_step<-1>},
    {"window.panel", panel},
    {"view.nextPage", page_step<Step::next>},
    {"view.lastPage", page_step<Step::last>},
    {"view.goToPage", go_to_page},
    {"view.firstPage", page_step<Step::first>},
    {"view.goForward", history_step<1>},
    {"view.proofSetup", proof_setup},
    {"view.nextSpread", spread_step<1>},
    {"app.glyphsPanel", open_panel<k_glyphs>},
    {"view.proofColors", proof_colors},
    {"view.separations", [](VellumtroveApp& app, const Json& params) { return export_::separations_view(app, params); }},
    {"app.colorSettings", color_settings},
    {"view.previousPage", page_step<Step::previous>},
    {"fit.centerContent", fit<k_center_content>},
    {"app.characterPanel", open_panel<k_character>},
    {"app.paragraphPanel", open_panel<k_paragraph>},
    {"fit.frameToContent", fit<k_frame_to_content>},
    {"fit.contentToFrame", fit<k_content_to_frame>},
    {"view.previousSpread", spread_step<-1>},
    {"view.snapPreferences", snap_preferences},
    {"app.keyboardShortcuts", keyboard_shortcuts},
    {"window.setShortcut", set_shortcut},
    {"window.shortcutSets", shortcut_sets},
    {"window.resetShortcuts", reset_shortcuts},
    {"window.importShortcuts", import_shortcuts},
    {"app.characterStylesPanel", open_panel<k_character_styles>},
    {"app.paragraphStylesPanel", open_panel<k_paragraph_styles>},
    {"fit.contentProportionally", fit<k_fit_proportionally>},
    {"app.insertCurrentPageNumber",
     [](VellumtroveApp& app, const Json&) {
       return app.run("text.insert", Json{{"text", std::string(k_page_number_marker)}, {"raw", true}});
     }},
    {"fit.fillFrameProportionally", fit<k_fill_proportionally>},
});

}  // namespace

// Ids outside this table give an empty result, which run_ui reads as a sign to continue with the
// next handler.
Handled run_ui_part4(VellumtroveApp& app, std::string_view id, Json& params) {
  return dispatch(k_commands, app, id, params);
}

}  // namespace vt::app_ui::menus::run
