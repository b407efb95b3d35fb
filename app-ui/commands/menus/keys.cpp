#include "app-ui/commands/menus/keys.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/canvas/input.h"
#include "app-ui/commands/menus/invoke.h"
#include "app-ui/commands/menus/key_events.h"
#include "base/json.h"
#include "base/log.h"
#include "keymap/binding.h"
#include "keymap/keymap.h"
#include "ui/input_phase.h"
#include "ui/memory.h"
#include "ui/pass_number.h"

namespace vt::app_ui::menus::keys {
namespace {

using Json = base::json::Value;

constexpr std::string_view k_log = "vellumtrove_ui::menus::keys";
constexpr std::string_view k_phase = "shortcuts";
constexpr std::string_view k_paste_in_place = "edit.pasteInPlace";

/// What the input phase took for the layout of the same frame; `keys` none while quiet.
struct Taken {
  std::uint64_t pass = 0;
  std::optional<Keys> keys;
  bool wants_text = false;
};

ui::MemoryId taken_id() noexcept { return ui::MemoryId::of("menus-keys-taken"); }
ui::MemoryId held_id() noexcept { return ui::MemoryId::of("menus-keys-held"); }
ui::MemoryId phase_owner_id() noexcept { return ui::MemoryId::of("menus-keys-phase-owner"); }
ui::MemoryId search_focus_id() noexcept { return ui::MemoryId::of("app_bar_search_focus"); }

std::uint64_t pass_now(ui::Context& ctx) { return ui::pass_number(ctx, ui::k_main_viewport); }

double now_s(const AppCore& app) { return app.now_ms() / 1000.0; }

/// The platform's command modifier held: Command on a Mac; elsewhere Control, which the keymap
/// folds into it.
bool cmd_held(const ui::Modifiers& m) noexcept {
  if constexpr (keymap::k_build_platform == keymap::Platform::Mac) return m.command;
  return m.command || m.ctrl;
}

/// A paste event's modifiers as a binding's, folded as the keymap folds them.
keymap::Mods paste_mods(const ui::Modifiers& m) noexcept {
  if constexpr (keymap::k_build_platform == keymap::Platform::Mac) return {m.command, m.ctrl, m.alt, m.shift};
  return {m.command || m.ctrl, false, m.alt, m.shift};
}

bool paste_chord(keymap::Trigger t, keymap::Mods mods) noexcept {
  const keymap::Trigger folded = t.folded(keymap::k_build_platform);
  return !folded.twice() && folded.key() == keymap::Key::V && folded.mods() == mods;
}

/// The modifiers held after this frame's events, carried from frame to frame.
ui::Modifiers held_now(ui::Context& ctx, const std::vector<ui::InputEvent>& events) {
  ui::Memory& m = ctx.memory();
  const ui::Modifiers* before = m.temporary<ui::Modifiers>(held_id());
  const ui::Modifiers held = app_ui::keys::held_after(events, before ? *before : ui::Modifiers{});
  m.set_temporary(held_id(), held);
  return held;
}

/// The input phase runs this object's `take_frame_keys` from the next frame on.
void own_phase(VellumtroveApp& app, ui::Context& ctx) {
  ui::Memory& m = ctx.memory();
  if (VellumtroveApp** owner = m.temporary<VellumtroveApp*>(phase_owner_id()); owner && *owner == &app) return;
  ctx.on_input_phase(std::string(k_phase), [self = app.self](ui::Context& c, ui::InputLock& lock) {
    if (VellumtroveApp* a = *self) take_frame_keys(*a, c, lock);
  });
  m.set_temporary(phase_owner_id(), &app);
}

void select_logged(VellumtroveApp& app, const std::string& tool) {
  base::log(base::LogLevel::debug, k_log, fmt::format("tool shortcut -> {}", tool));
  app.select_tool(tool);
}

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
  if (at == tools.end() || at + 1 == tools.end()) return *tools.front();
  return **(at + 1);
}

/// An Escape press while a menu or list is open closes that (the toolkit takes it) and switches no
/// tool.
void leave_escape_to_popup(ui::Context& ctx, Keys& keys) {
  if (ui::last_pass_facts(ctx).plain_popup_on_top) keys.escape = false;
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

// [SECTION] The frame

void take_frame_keys(VellumtroveApp& app, ui::Context& ctx, ui::InputLock& lock) {
  // The frame lays nothing out before the object is ready: what it took would never run.
  if (!app.ready()) return;
  std::vector<ui::InputEvent>& events = lock.events();
  const ui::Modifiers held = held_now(ctx, events);
  Taken taken{pass_now(ctx), std::nullopt, false};
  app.sync_keymap();
  if (!quiet(app, ctx, ui::last_pass_facts(ctx).text_field_focused)) {
    taken.wants_text = app.session.wants_text();
    taken.keys = take_keys(app, events, held, now_s(app), taken.wants_text);
    leave_escape_to_popup(ctx, *taken.keys);
  }
  ctx.memory().set_temporary(taken_id(), std::move(taken));
}

void shortcuts(VellumtroveApp& app, ui::Context& ctx) {
  own_phase(app, ctx);
  if (std::optional<Taken> taken = ctx.memory().take<Taken>(taken_id()); taken && taken->pass == pass_now(ctx)) {
    if (taken->keys) run_keys(app, *taken->keys, taken->wants_text);
    return;
  }
  // No input phase ran this frame: the toolkit has not read the events yet, or reads none.
  app.sync_keymap();
  Keys keys;
  bool wants_text = false;
  {
    ui::InputLock lock(ctx);
    const ui::Modifiers held = held_now(ctx, lock.events());
    if (quiet(app, ctx, ctx.text_field_focused())) return;
    wants_text = app.session.wants_text();
    keys = take_keys(app, lock.events(), held, now_s(app), wants_text);
    leave_escape_to_popup(ctx, keys);
  }
  run_keys(app, keys, wants_text);
}

void forwarded_shortcuts(VellumtroveApp& app, ui::Context& ctx, std::vector<ui::InputEvent> events,
                         ui::Modifiers modifiers) {
  if (events.empty() || quiet(app, ctx, false, false)) return;
  app.sync_keymap();
  const bool wants_text = app.session.wants_text();
  Keys keys = take_keys(app, events, modifiers, now_s(app), wants_text);
  leave_escape_to_popup(ctx, keys);
  run_keys(app, keys, wants_text);
  canvas::input::forwarded_keys(app, events, modifiers);
}

// [SECTION] Taking and running

std::optional<std::optional<std::int64_t>> presentation_step(const ui::event::Key& key) {
  if (!key.pressed || key.repeat) return std::nullopt;
  if (key.key == "Escape") return std::optional<std::int64_t>{};
  if (key.modifiers.alt || cmd_held(key.modifiers)) return std::nullopt;
  struct Step {
    std::string_view key;
    std::int64_t step;
  };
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

Keys take_keys(VellumtroveApp& app, std::vector<ui::InputEvent>& events, ui::Modifiers held, double time_s,
               bool wants_text) {
  Keys out;
  // 1.
  if (app.state.screen_mode == state::ScreenMode::presentation) {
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
  out.hits = app_ui::keys::dispatch(app.dispatcher, events, time_s, held, app.keymap, active,
                                    [&app](const keymap::Hit& hit) { return keeps_hit(app, hit); });
  // 3.
  out.escape = std::any_of(events.begin(), events.end(), [](const ui::InputEvent& e) {
    const auto* key = std::get_if<ui::event::Key>(&e);
    return key && key->key == "Escape" && key->pressed && !key->repeat && !key->modifiers.alt &&
           !cmd_held(key->modifiers);
  });
  return out;
}

void run_keys(VellumtroveApp& app, const Keys& keys, bool wants_text) {
  // 1.
  for (const std::optional<std::int64_t>& step : keys.presentation_steps) {
    if (step)
      app.seams.step_spread(app, *step);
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
      invoke::activate(app, hit.command.id(), hit.command.params());
    }
  }
  // 3.
  if (keys.escape && !wants_text && app.session.tool_id() != "selection" && !app.session.tool_busy() &&
      !app.tool_flyout)
    app.select_tool("selection");
}

bool keeps_hit(const VellumtroveApp& app, const keymap::Hit& hit) {
  // 1. A later candidate's match (another layout's reading of the key) is no native equivalent.
  if (!hit.primary || !hit.choices.empty()) return true;
  // 2.
  if (hit.command.id() == "edit.clear") return false;
  // 3.
  if (!hit.command.params().is_null() || app.native_menu_texts.empty()) return true;
  // 4.
  const auto shown = app.native_menu_texts.find(hit.command.id());
  if (shown == app.native_menu_texts.end()) return true;
  const auto binding = keymap::Binding::parse(shown->second);
  return !(binding && binding->trigger == hit.trigger);
}

std::optional<std::string_view> paste_chord_command(const VellumtroveApp& app, const ui::Modifiers& modifiers) {
  // 1.
  if (app.native_menu_active && !app.keymap.overrides().get(k_paste_in_place)) return std::nullopt;
  const keymap::Mods mods = paste_mods(modifiers);
  // 2.
  if (app.native_menu_active) {
    if (const auto shown = app.native_menu_texts.find(std::string(k_paste_in_place));
        shown != app.native_menu_texts.end()) {
      const auto binding = keymap::Binding::parse(shown->second);
      if (binding && paste_chord(binding->trigger, mods)) return std::nullopt;
    }
  }
  // 3.
  for (const keymap::Binding& b : app.keymap.bindings(keymap::CommandRef(std::string(k_paste_in_place))))
    if (paste_chord(b.trigger, mods)) return k_paste_in_place;
  return std::nullopt;
}

void connect(AppSeams& seams) {
  seams.shortcuts = [](VellumtroveApp& app, ui::Context& ctx) { shortcuts(app, ctx); };
}

}  // namespace vt::app_ui::menus::keys
