/*
 * Answers, for a command id and its parameters, whether an entry can be chosen, whether it carries
 * a check mark and which shortcut it shows. Availability is settled in layers: the native bar's
 * test falls through to the menu's, and that to the general one, so the order of the tests decides
 * the answer. Check marks come from two tables searched in turn, first plain interface switches,
 * then reader functions. The functions read the application state without changing it; what is
 * kept here between calls is a set of interface ids and a memo of the last list answer.
 */
#include "app-ui/commands/menus/state.h"

#include <unordered_set>

#include "app-ui/commands/keys/catalog.h"
#include "app-ui/commands/keys/keys.h"
#include "app-ui/commands/menus/run.h"
#include "app-ui/commands/menus/ui_commands.h"
#include "app-ui/kit/app_core.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/ascii.h"
#include "base/enum_names.h"
#include "doc/document.h"
#include "doc/rules_lists.h"
#include "keymap/binding.h"

namespace vt::app_ui::menus::entry_state {
namespace {

using Json = base::json::Value;
using app_ui::state::DisplayQuality;
using app_ui::state::ScreenMode;
using app_ui::state::UiState;

}  // namespace

// The set is filled on the first call and holds views into the command table's ids, so the table
// has to be complete by then and outlive the set.
bool is_interface_command(std::string_view id) {
  // Menus ask this for every drawn entry: a hash lookup, not a scan of the table.
  static const std::unordered_set<std::string_view> ids = [] {
    std::unordered_set<std::string_view> out;
    for (const ui_commands::UiCommand& c : ui_commands::all()) out.insert(c.id);
    return out;
  }();
  return ids.contains(id);
}

namespace {

/// The engine command's availability for the session; true when the engine does not know it.
bool engine_available(const AppCore& app, std::string_view id) {
  // A command that declares no test counts as available as well. Since unknown ids also give true,
  // menu_enabled looks an id up in the registry itself before it relies on this answer.
  const engine::CommandSpec* spec = app.session.registry().find(id);
  return spec == nullptr || spec->available == nullptr || !spec->available(app.session);
}

const Json* member(const Json& params, const char* key) {
  return run::member(params, key);
}

/// The text member, or the empty text when it is missing or not a text.
std::string_view text_or_empty(const Json& params, const char* key) {
  // The view points into the parameters and must not outlive them; the readers that call this
  // compare it at once.
  const std::string* text = run::text_member(params, key);
  return text ? std::string_view(*text) : std::string_view();
}

// None and false differ for the caller: a missing or unknown mode name gives no check mark at all,
// a known one that is not the current mode gives an unchecked switch.
std::optional<bool> screen_mode(const UiState& s, const Json& params) {
  const std::string* mode = run::text_member(params, "mode");
  if (!mode) return std::nullopt;
  const std::optional<ScreenMode> named = base::enum_from_name<ScreenMode>(*mode);
  if (!named) return std::nullopt;
  return s.screen_mode == *named;
}

// A target decides alone, even when the parameters hold simulatePaper too. For simulatePaper only
// the presence of the key counts: its value is not read, and the mark shows the current setting.
std::optional<bool> proof_setup(const UiState& s, const Json& params) {
  if (const std::string* target = run::text_member(params, "target")) return s.proof_setup.target.id() == *target;
  if (member(params, "simulatePaper")) return s.proof_setup.simulate_paper;
  return std::nullopt;
}

// A plate key decides alone, and inkLimit is looked at only without one. A plate of null stands
// for separations being off, "all" for on with no single plate chosen, and any other name for that
// plate, compared without regard to ASCII case, so "cyan" matches "Cyan". This is why a key
// holding null must be told apart from a missing key.
bool separations(const AppCore& app, const Json& params) {
  const SeparationsSetting& sep = app.separations;
  if (const Json* plate = member(params, "plate")) {
    if (plate->is_null()) return !sep.on;
    if (!plate->is_string()) return false;
    const std::string& name = plate->get_ref<const std::string&>();
    if (name == "all") return sep.on && !sep.plate;
    return sep.on && sep.plate && base::ascii_iequal(*sep.plate, name);
  }
  // The limit is compared as a double, so 300 and 300.0 in the parameters both match a stored
  // limit of 300.
  if (const Json* limit = member(params, "inkLimit"); limit && limit->is_number())
    return sep.on && sep.ink_limit && static_cast<double>(*sep.ink_limit) == limit->get<double>();
  return false;
}

// Only the entry with the integer angle 0 has a check mark, and it tells that no spread is
// rotated; an angle of 90 gives none. A spread's rotation is read from its first page, and spreads
// without pages are passed over. One spread turned by 90 is enough for false.
std::optional<bool> rotate_spread(const AppCore& app, const Json& params) {
  const Json* angle = member(params, "angle");
  if (!angle || !angle->is_number_integer() || angle->get<std::int64_t>() != 0) return std::nullopt;
  const engine::DocState* active = app.session.active();
  if (!active) return false;
  for (const auto& spread : *active->doc->spreads)
    if (!spread->pages.empty() && spread->pages.front().view_rotation != 0) return false;
  return true;
}

/// The story of the text selection or caret, else of the first selected text frame.
const doc::Story* selected_story(const engine::DocState& active) {
  const doc::Document& d = *active.doc;
  // A text selection decides alone; the selected items are not looked at even if its story is not
  // found.
  if (active.selection.text) return d.story(active.selection.text->story);
  for (const doc::ItemId id : active.selection.items)
    if (const doc::Item* item = d.item(id))
      if (const doc::TextFrame* frame = item->text_frame()) return d.story(frame->story);
  return nullptr;
}

// The two direction entries share this reader. For a vertical story the entry with true is checked
// and the one with false is not; without a story neither gets a mark.
std::optional<bool> story_direction(const AppCore& app, const Json& params) {
  const Json* vertical = member(params, "vertical");
  if (!vertical || !vertical->is_boolean()) return std::nullopt;
  const engine::DocState* active = app.session.active();
  const doc::Story* story = active ? selected_story(*active) : nullptr;
  if (!story) return std::nullopt;
  return story->vertical == vertical->get<bool>();
}

/// What the list entries show, asked of the engine once per document value and selection: the
/// answer walks every paragraph the selection covers, and menus ask it every frame.
struct ListMemo {
  // The first four fields are the key and the last two the answers for it. The session pointer is
  // only compared, never followed.
  const engine::Session* session = nullptr;
  std::uint64_t view = 0;
  std::uint64_t revision = 0;
  doc::Selection selection;
  bool bullets = false;
  bool numbers = false;
};
// There is a single slot, not one per session or view, so a question about another view replaces
// the answer. The null session it starts with makes the first question a miss.
ListMemo& list_memo() {
  static ListMemo memo;
  return memo;
}
// Counts refills of the memo, not questions: an answer served from the slot leaves it unchanged.
std::uint64_t& list_queries() {
  static std::uint64_t n = 0;
  return n;
}

// Without a text selection the answer is false and the memo stays as it was, so returning to the
// same selection at the same revision needs no new query.
bool has_list(const AppCore& app, doc::ListType list) {
  const engine::DocState* active = app.session.active();
  if (!active || !active->selection.text) return false;
  ListMemo& m = list_memo();
  if (m.session != &app.session || m.view != active->view_id || m.revision != active->revision ||
      m.selection != active->selection) {
    // Both answers are fetched in one refill, so asking for bullets and then numbers costs one
    // query. Whatever else the engine's answer comes to depend on must join the key, or the marks
    // go stale.
    m = ListMemo{&app.session,
                 active->view_id,
                 active->revision,
                 active->selection,
                 app.session.selection_has_list(doc::ListType::bullets),
                 app.session.selection_has_list(doc::ListType::numbers)};
    ++list_queries();
  }
  return list == doc::ListType::bullets ? m.bullets : m.numbers;
}

/// The rows whose state is one interface switch.
struct Switch {
  std::string_view id;
  // A pointer to member, applied to the window's state in `checked`, so a new plain switch needs
  // only a row in the table below.
  bool UiState::*field;
};
// Searched before k_rows, so an id listed here never reaches a reader there, and its parameters
// are ignored.
constexpr Switch k_switches[] = {
    {"view.rulers", &UiState::rulers},
    {"view.guides", &UiState::guides},
    {"view.frameEdges", &UiState::frame_edges},
    {"view.lockGuides", &UiState::guides_locked},
    {"view.tagMarkers", &UiState::tag_markers},
    {"view.hiddenCharacters", &UiState::hidden_characters},
    {"view.textThreads", &UiState::text_threads},
    {"view.taggedFrames", &UiState::tagged_frames},
    {"view.baselineGrid", &UiState::baseline_grid},
    {"view.documentGrid", &UiState::document_grid},
    {"view.snapToGuides", &UiState::snap_to_guides},
    {"view.snapToDocumentGrid", &UiState::snap_to_document_grid},
    {"view.smartGuides", &UiState::smart_guides},
    {"view.proofColors", &UiState::proof_colors},
    {"view.overprintPreview", &UiState::overprint_preview},
    {"view.storyEditorDepthRuler", &UiState::story_editor_depth_ruler},
    {"edit.dynamicSpelling", &UiState::dynamic_spelling},
    {"window.controlBar", &UiState::control_bar},
    {"window.toolsDoubleColumn", &UiState::tools_double_column},
    {"window.taskBar", &UiState::task_bar},
};

/// The rows that read something else, each a function of the window and the parameters.
using Reader = std::optional<bool> (*)(const AppCore&, const Json&);
struct Row {
  std::string_view id;
  Reader read;
};
// A reader that returns none makes the entry show no check mark, while false makes it an unchecked
// switch. The lambdas must stay without captures to convert to the plain function pointer.
const Row k_rows[] = {
    {"view.flattenerPreview",
     [](const AppCore& a, const Json&) -> std::optional<bool> { return a.flattener_preview; }},
    {"window.taskBarPin",
     [](const AppCore& a, const Json&) -> std::optional<bool> { return a.state.task_bar_pin.has_value(); }},
    {"view.fastDisplay",
     [](const AppCore& a, const Json&) -> std::optional<bool> {
       // The three display entries compare the same field with different values, so at most one of
       // them is checked.
       return a.state.display_quality == DisplayQuality::fast;
     }},
    {"view.typicalDisplay",
     [](const AppCore& a, const Json&) -> std::optional<bool> {
       return a.state.display_quality == DisplayQuality::typical;
     }},
    {"view.highQualityDisplay",
     [](const AppCore& a, const Json&) -> std::optional<bool> {
       return a.state.display_quality == DisplayQuality::high;
     }},
    {"view.togglePreview",
     [](const AppCore& a, const Json&) -> std::optional<bool> {
       return a.state.screen_mode == ScreenMode::preview;
     }},
    {"view.togglePresentation",
     [](const AppCore& a, const Json&) -> std::optional<bool> {
       return a.state.screen_mode == ScreenMode::presentation;
     }},
    {"view.screenMode", [](const AppCore& a, const Json& p) { return screen_mode(a.state, p); }},
    {"view.proofSetup", [](const AppCore& a, const Json& p) { return proof_setup(a.state, p); }},
    {"view.separations",
     [](const AppCore& a, const Json& p) -> std::optional<bool> { return separations(a, p); }},
    {"view.rotateSpread", rotate_spread},
    {"view.lockColumnGuides",
     [](const AppCore& a, const Json&) -> std::optional<bool> {
       // Without a document the entry shows as unchecked rather than as no switch; the pointer
       // test also guards the read of the settings.
       const engine::DocState* d = a.session.active();
       return d && d->doc->settings.column_guides_locked;
     }},
    {"changes.track",
     [](const AppCore& a, const Json&) -> std::optional<bool> {
       const engine::DocState* d = a.session.active();
       return d && d->doc->settings.track_changes;
     }},
    {"type.storyDirection", story_direction},
    {"list.bullets",
     [](const AppCore& a, const Json&) -> std::optional<bool> { return has_list(a, doc::ListType::bullets); }},
    {"list.numbers",
     [](const AppCore& a, const Json&) -> std::optional<bool> { return has_list(a, doc::ListType::numbers); }},
    {"window.split", [](const AppCore& a, const Json&) -> std::optional<bool> { return a.split_view; }},
    {"window.newWindow", [](const AppCore& a, const Json&) -> std::optional<bool> { return a.second_window; }},
    {"window.workspace",
     [](const AppCore& a, const Json& p) -> std::optional<bool> {
       const std::string* name = run::text_member(p, "name");
       return name && a.state.workspace == *name;
     }},
    {"window.brightness",
     [](const AppCore& a, const Json& p) -> std::optional<bool> {
       const std::string* name = run::text_member(p, "brightness");
       return name && theme::id(a.state.brightness) == *name;
     }},
    {"app.language",
     [](const AppCore& a, const Json& p) -> std::optional<bool> {
       return a.state.language == text_or_empty(p, "lang");
     }},
    {"app.flattener",
     [](const AppCore& a, const Json& p) -> std::optional<bool> {
       return a.state.flattener == text_or_empty(p, "preset");
     }},
};

// Matched whole, so other ids beginning with "edit.paste" are not in this set and follow the
// ordinary menu rules.
constexpr std::string_view k_text_field_edits[] = {"edit.selectAll", "edit.copy", "edit.cut",
                                                   "edit.paste",     "edit.undo", "edit.redo"};

}  // namespace

bool waits_for_ime(const AppCore& app, std::string_view id) {
  if (!app.session.tool_composing()) return false;
  static constexpr std::string_view k_waiting[] = {"edit.cut",       "edit.copy",       "edit.undo",
                                                   "edit.redo",      "edit.clear",      "edit.duplicate",
                                                   "edit.selectAll", "edit.deselectAll"};
  for (const std::string_view w : k_waiting)
    if (w == id) return true;
  // The prefix takes in "edit.paste" itself and its variants, which is why the list above names
  // none of them.
  return id.starts_with("edit.paste");
}

bool is_window_control(std::string_view id) noexcept {
  return run::is_window_control(id);
}

bool window_control_available(const AppCore& app, std::string_view id) noexcept {
  return run::window_control_available(app, id);
}

// The composition test comes first because it overrides whatever the engine would say. An id that
// neither this function nor the engine knows comes out as true.
bool enabled(const AppCore& app, std::string_view id) {
  if (waits_for_ime(app, id)) return false;
  if (is_window_control(id)) return window_control_available(app, id);
  if (id == "window.panel.window" || id == "window.workspace.lock") return false;
  return engine_available(app, id);
}

bool menu_enabled(const AppCore& app, std::string_view id) {
  if (waits_for_ime(app, id)) return false;
  // Settled before the prefix test further down, which would enable an interface command beginning
  // with "window." whether or not the host offers the control.
  if (is_window_control(id)) return window_control_available(app, id);
  // These dialogs borrow the availability of "type.para"; the "app." prefix alone does not decide
  // for them.
  if (id == "app.justificationDialog" || id == "app.hyphenationDialog") return engine_available(app, "type.para");
  if (id.starts_with("fit.")) return engine_available(app, "object.fit");
  if (id == "view.goBack") return app.can_go_through_history(-1);
  if (id == "view.goForward") return app.can_go_through_history(1);
  // This line only refuses. With guides shown and unlocked the id goes on to the tests below, so
  // the remaining conditions still apply.
  if (id == "guide.selectAll" && (!app.state.guides || app.state.guides_locked)) return false;
  if (is_interface_command(id))
    return app.session.active() != nullptr || id.starts_with("app.") || id.starts_with("window.") ||
           id.starts_with("help.");
  // An entry whose command is not built yet is shown, with its label, but cannot be chosen.
  if (app.session.registry().find(id) == nullptr) return false;
  // The id is known to the registry by now and is neither waiting nor a window control, so what
  // this call adds is the two fixed refusals and the engine's own test.
  return enabled(app, id);
}

bool native_menu_enabled(const AppCore& app, const ui::Context& ctx, std::string_view id) {
  // Asked before the menu's rules, so these edits stay available to a focused field with no
  // document open, and even while the canvas tool is composing.
  if (ctx.text_field_focused())
    for (const std::string_view edit : k_text_field_edits)
      if (edit == id) return true;
  return menu_enabled(app, id);
}

std::optional<bool> checked(const AppCore& app, std::string_view id, const Json& params) {
  // The member pointer is applied to app.state, not to app: the expression reads as
  // (app.state).*(s.field).
  for (const Switch& s : k_switches)
    if (s.id == id) return app.state.*s.field;
  for (const Row& r : k_rows)
    if (r.id == id) return r.read(app, params);
  return std::nullopt;
}

std::optional<std::string> shortcut_of(const AppCore& app, std::string_view id) { return app.shortcut_of(id); }

std::optional<std::string> shortcut_label(const AppCore& app, std::string_view id, const Json& params) {
  const keys::CommandRef ref = keys::command_ref(id, params);
  // A reference without parameters always goes on to the lookup. One with parameters, such as an
  // angle of 90, needs a keymap entry of its own.
  if (!ref.params().is_null() && !app.shortcut_keys().find(ref)) return std::nullopt;
  return keys::shortcut_display(app.shortcut_keys(), ref);
}

std::optional<std::string> tool_shortcut_label(const AppCore& app, std::string_view tool) {
  return keys::shortcut_display(app.shortcut_keys(), keys::tool(tool));
}

std::string shortcut_text(std::string_view text) {
  const auto binding = keymap::Binding::parse(text);
  if (!binding) return std::string(text);
  return binding->trigger.display(keys::platform());
}

std::optional<std::string_view> default_shortcut(std::string_view id) { return keys::default_shortcut(id); }

std::uint64_t list_state_queries() noexcept { return list_queries(); }

}  // namespace vt::app_ui::menus::entry_state
