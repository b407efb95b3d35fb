/*
 * Sorts a frame's key presses into Presentation steps, shortcut hits and a leftover Escape, then
 * carries them out. Work is split in two: take_keys removes what it claims from the event list and
 * records it in a Keys value, and run_keys later applies that value to the app. Taking runs in
 * stages, each seeing only what the one before left: Presentation keys, then the dispatcher with
 * keeps_hit as its filter, then the search for Escape. The remembered search focus lives in the UI
 * context's temporary memory, where quiet reads it.
 */
#include "app-ui/commands/menus/keys.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/canvas/input.h"
#include "app-ui/commands/menus/invoke.h"
#include "app-ui/commands/menus/key_events.h"
#include "base/json.h"
#include "base/log.h"
#include "keymap/binding.h"
#include "keymap/keymap.h"
#include "ui/memory.h"

namespace vt::app_ui::menus::keys {
namespace {

using Json = base::json::Value;

constexpr std::string_view k_log = "vellumtrove_ui::menus::keys";
constexpr std::string_view k_paste_in_place = "edit.pasteInPlace";

ui::MemoryId search_focus_id() noexcept { return ui::MemoryId::of("app_bar_search_focus"); }

/// The platform's command modifier held: Command on a Mac; elsewhere Control, which the keymap
/// folds into it.
bool cmd_held(const ui::Modifiers& m) noexcept {
  if constexpr (keymap::k_build_platform == keymap::Platform::Mac) return m.command;
  return m.command || m.ctrl;
}

/// A paste event's modifiers as a binding's, folded as the keymap folds them.
keymap::Mods paste_mods(const ui::Modifiers& m) noexcept {
  if constexpr (keymap::k_build_platform == keymap::Platform::Mac) return {m.command, m.ctrl, m.alt, m.shift};
  // Off a Mac, Ctrl+Shift+V becomes {true, false, false, true}: Control counts as the command flag
  // and its own field stays false. paste_chord compares the whole value, so one extra modifier is
  // enough to miss.
  return {m.command || m.ctrl, false, m.alt, m.shift};
}

bool paste_chord(keymap::Trigger t, keymap::Mods mods) noexcept {
  const keymap::Trigger folded = t.folded(keymap::k_build_platform);
  return !folded.twice() && folded.key() == keymap::Key::V && folded.mods() == mods;
}

void select_logged(AppCore& app, const std::string& tool) {
  base::log(base::LogLevel::debug, k_log, fmt::format("tool shortcut -> {}", tool));
  app.select_tool(tool);
}

// The result points into the command's parameters and is no copy, so it must not outlive them.
// Parameters that are no object, or whose tool is no string, give null.
const std::string* tool_of(const keymap::CommandRef& ref) {
  const Json& p = ref.params();
  if (!p.is_object()) return nullptr;
  const auto it = p.find("tool");
  return it != p.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

/// The tool after the current one among the family's, the first when the current one is the last
/// or not among them; none for an empty family.
std::optional<std::string> next_tool(const AppCore& app, const std::vector<keymap::CommandRef>& choices) {
  std::vector<const std::string*> tools;
  for (const keymap::CommandRef& c : choices)
    if (const std::string* t = tool_of(c)) tools.push_back(t);
  if (tools.empty()) return std::nullopt;
  const std::string_view current = app.session.tool_id();
  const auto at = std::find_if(tools.begin(), tools.end(), [&](const std::string* t) { return *t == current; });
  // For a family of A, B, C: with B current the result is C; with C current, or a tool outside the
  // family, it is A. Choices without a tool name were dropped above and take no turn.
  if (at == tools.end() || at + 1 == tools.end()) return *tools.front();
  return **(at + 1);
}

}  // namespace

// [SECTION] Quiet

std::optional<Quiet> quiet(AppCore& app, ui::Context& ctx, bool text_field, bool check_text_field) {
  if (check_text_field && text_field) return Quiet::text_field;
  if (canvas::input::modal_open(app)) return Quiet::modal;
  if (app.session.tool_composing()) return Quiet::composing;
  if (canvas::input::context_menu_open(ctx)) return Quiet::context_menu;
  if (search_had_focus(ctx)) return Quiet::search_field;
  return std::nullopt;
}

bool search_had_focus(ui::Context& ctx) {
  const bool* had = ctx.memory().temporary<bool>(search_focus_id());
  return had && *had;
}

void remember_search_focus(ui::Context& ctx, bool focused) { ctx.memory().set_temporary(search_focus_id(), focused); }

// [SECTION] Taking and running

std::optional<std::optional<std::int64_t>> presentation_step(const ui::event::Key& key) {
  // Releases and repeats are not claimed, so holding an arrow down gives one step and its repeats
  // stay in the frame's list.
  if (!key.pressed || key.repeat) return std::nullopt;
  // This is a set outer value around an empty inner one, which means "leave Presentation"; nullopt
  // would mean the key is not claimed. It comes before the modifier test, so Escape counts with
  // any modifier held.
  if (key.key == "Escape") return std::optional<std::int64_t>{};
  if (key.modifiers.alt || cmd_held(key.modifiers)) return std::nullopt;
  struct Step {
    std::string_view key;
    std::int64_t step;
  };
  // Home and End carry the type's extremes, not a distance, so adding a step to a spread index
  // without a range check could overflow.
  static constexpr std::array<Step, 8> k_steps{{
      {"ArrowDown", 1},
      {"ArrowRight", 1},
      {"PageDown", 1},
      {"ArrowUp", -1},
      {"ArrowLeft", -1},
      {"PageUp", -1},
      {"Home", std::numeric_limits<std::int64_t>::min()},
      {"End", std::numeric_limits<std::int64_t>::max()},
  }};
  for (const Step& s : k_steps)
    if (s.key == key.key) return std::optional<std::int64_t>{s.step};
  return std::nullopt;
}

Keys take_keys(AppCore& app, std::vector<ui::InputEvent>& events, ui::Modifiers held, double time_s, bool wants_text) {
  Keys out;
  // 1.
  if (app.state.screen_mode == state::ScreenMode::presentation) {
    // The predicate also records the step while it decides the removal. Erasing here, ahead of the
    // dispatcher, keeps an arrow that is also bound to a command from doing both.
    std::erase_if(events, [&](const ui::InputEvent& e) {
      const auto* key = std::get_if<ui::event::Key>(&e);
      const auto step = key ? presentation_step(*key) : std::nullopt;
      if (step) out.presentation_steps.push_back(*step);
      return step.has_value();
    });
  }
  // 2.
  static constexpr std::array<std::string_view, 1> k_text{"Text"};
  const keymap::ActiveScopes active =
      wants_text ? keymap::ActiveScopes{k_text, std::nullopt, true} : keymap::ActiveScopes{};
  out.hits = app_ui::keys::dispatch(app.shortcut_dispatcher(), events, time_s, held, app.shortcut_keys(), active,
                                    [&app](const keymap::Hit& hit) { return keeps_hit(app, hit); });
  // 3.
  out.escape = std::any_of(events.begin(), events.end(), [](const ui::InputEvent& e) {
    // The list is only read here: an Escape that sets the flag also stays in the events for
    // whoever reads them next.
    const auto* key = std::get_if<ui::event::Key>(&e);
    return key && key->key == "Escape" && key->pressed && !key->repeat && !key->modifiers.alt &&
           !cmd_held(key->modifiers);
  });
  return out;
}

// The order matters for Escape: it is weighed against the tool left active by the steps and hits
// before it. It does nothing while text is wanted, the tool is busy, a tool flyout is open or the
// selection tool is already active.
void run_keys(AppCore& app, const Keys& keys, bool wants_text) {
  // 1.
  for (const std::optional<std::int64_t>& step : keys.presentation_steps) {
    if (step)
      app.step_through_spreads(*step);
    else
      (void)app.run("view.togglePresentation", Json::object());
  }
  // 2.
  for (const keymap::Hit& hit : keys.hits) {
    if (!hit.choices.empty()) {
      if (std::optional<std::string> tool = next_tool(app, hit.choices)) select_logged(app, *tool);
    } else if (const std::string* tool = hit.command.id() == "tool.select" ? tool_of(hit.command) : nullptr) {
      select_logged(app, *tool);
    } else {
      // A "tool.select" whose parameters name no tool also ends up here.
      invoke::activate(app, hit.command.id(), hit.command.params());
    }
  }
  // 3.
  if (keys.escape && !wants_text && app.session.tool_id() != "selection" && !app.session.tool_busy() &&
      !app.tool_flyout)
    app.select_tool("selection");
}

bool keeps_hit(const AppCore& app, const keymap::Hit& hit) {
  // 1. A later candidate's match (another layout's reading of the key) is no native equivalent.
  if (!hit.primary || !hit.choices.empty()) return true;
  // 2.
  if (hit.command.id() == "edit.clear") return false;
  // 3.
  const std::map<std::string, std::string>& native = app.native_menu_shortcuts();
  // The native table is keyed by command id alone, so it cannot tell a command with parameters
  // from the plain one; such a hit runs here.
  if (!hit.command.params().is_null() || native.empty()) return true;
  // 4.
  const auto shown = native.find(hit.command.id());
  if (shown == native.end()) return true;
  const auto binding = keymap::Binding::parse(shown->second);
  // A shown shortcut that does not parse, or that differs from the pressed trigger, keeps the hit.
  // A second binding of the same command therefore still works beside the one in the menu.
  return !(binding && binding->trigger == hit.trigger);
}

// With a native menu active, the command is considered only if the user has overridden its
// shortcut, and a chord the menu itself shows is left to the menu. After that, any current binding
// on V with exactly these modifiers will do.
std::optional<std::string_view> paste_chord_command(const AppCore& app, const ui::Modifiers& modifiers) {
  // 1.
  if (app.native_menu_active && !app.shortcut_keys().overrides().get(k_paste_in_place)) return std::nullopt;
  const keymap::Mods mods = paste_mods(modifiers);
  // 2.
  if (app.native_menu_active) {
    const std::map<std::string, std::string>& native = app.native_menu_shortcuts();
    if (const auto shown = native.find(std::string(k_paste_in_place)); shown != native.end()) {
      const auto binding = keymap::Binding::parse(shown->second);
      if (binding && paste_chord(binding->trigger, mods)) return std::nullopt;
    }
  }
  // 3.
  for (const keymap::Binding& b : app.shortcut_keys().bindings(keymap::CommandRef(std::string(k_paste_in_place))))
    if (paste_chord(b.trigger, mods)) return k_paste_in_place;
  return std::nullopt;
}

}  // namespace vt::app_ui::menus::keys
