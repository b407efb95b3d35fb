#include "app-ui/app/frame_keys.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app-ui/app/app.h"
#include "app-ui/canvas/input.h"
#include "app-ui/commands/menus/key_events.h"
#include "app-ui/commands/menus/keys.h"
#include "ui/memory.h"
#include "ui/pass_number.h"

namespace vt::app_ui::menus::keys {
namespace {

constexpr std::string_view k_phase = "shortcuts";

/// What the input phase took for the layout of the same frame; `keys` none while quiet.
struct Taken {
  std::uint64_t pass = 0;
  std::optional<Keys> keys;
  bool wants_text = false;
};

ui::MemoryId taken_id() noexcept { return ui::MemoryId::of("menus-keys-taken"); }
ui::MemoryId held_id() noexcept { return ui::MemoryId::of("menus-keys-held"); }
ui::MemoryId phase_owner_id() noexcept { return ui::MemoryId::of("menus-keys-phase-owner"); }

std::uint64_t pass_now(ui::Context& ctx) { return ui::pass_number(ctx, ui::k_main_viewport); }

double now_s(const AppCore& app) { return app.now_ms() / 1000.0; }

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
    if (VellumtroveApp* a = *self) menus::keys::take_frame_keys(*a, c, lock);
  });
  m.set_temporary(phase_owner_id(), &app);
}

/// An Escape press while a menu or list is open closes that (the toolkit takes it) and switches no
/// tool.
void leave_escape_to_popup(ui::Context& ctx, Keys& keys) {
  if (ui::last_pass_facts(ctx).plain_popup_on_top) keys.escape = false;
}

}  // namespace

void take_frame_keys(VellumtroveApp& app, ui::Context& ctx, ui::InputLock& lock) {
  // The frame lays nothing out before the object is ready: what it took would never run.
  if (!app.ready()) return;
  std::vector<ui::InputEvent>& events = lock.events();
  const ui::Modifiers held = held_now(ctx, events);
  Taken taken{pass_now(ctx), std::nullopt, false};
  app.sync_keymap();
  if (!menus::keys::quiet(app, ctx, ui::last_pass_facts(ctx).text_field_focused)) {
    taken.wants_text = app.session.wants_text();
    taken.keys = menus::keys::take_keys(app, events, held, now_s(app), taken.wants_text);
    leave_escape_to_popup(ctx, *taken.keys);
  }
  ctx.memory().set_temporary(taken_id(), std::move(taken));
}

void shortcuts(VellumtroveApp& app, ui::Context& ctx) {
  own_phase(app, ctx);
  if (std::optional<Taken> taken = ctx.memory().take<Taken>(taken_id()); taken && taken->pass == pass_now(ctx)) {
    if (taken->keys) menus::keys::run_keys(app, *taken->keys, taken->wants_text);
    return;
  }
  // No input phase ran this frame: the toolkit has not read the events yet, or reads none.
  app.sync_keymap();
  Keys keys;
  bool wants_text = false;
  {
    ui::InputLock lock(ctx);
    const ui::Modifiers held = held_now(ctx, lock.events());
    if (menus::keys::quiet(app, ctx, ctx.text_field_focused())) return;
    wants_text = app.session.wants_text();
    keys = menus::keys::take_keys(app, lock.events(), held, now_s(app), wants_text);
    leave_escape_to_popup(ctx, keys);
  }
  menus::keys::run_keys(app, keys, wants_text);
}

void forwarded_shortcuts(VellumtroveApp& app, ui::Context& ctx, std::vector<ui::InputEvent> events,
                         ui::Modifiers modifiers) {
  if (events.empty() || menus::keys::quiet(app, ctx, false, false)) return;
  app.sync_keymap();
  const bool wants_text = app.session.wants_text();
  Keys keys = menus::keys::take_keys(app, events, modifiers, now_s(app), wants_text);
  leave_escape_to_popup(ctx, keys);
  menus::keys::run_keys(app, keys, wants_text);
  canvas::input::forwarded_keys(app, events, modifiers);
}

void connect(AppSeams& seams) {
  seams.shortcuts = [](VellumtroveApp& app, ui::Context& ctx) { menus::keys::shortcuts(app, ctx); };
}

}  // namespace vt::app_ui::menus::keys
