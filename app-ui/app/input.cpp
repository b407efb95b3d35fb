// Input that does not come through the window's own events: control-injected and menu-forwarded
// input replayed a batch per frame, dropped files, native menu choices, the input method's discard
// request and the keymap's overrides.

#include <algorithm>
#include <iterator>

#include "app-ui/app/app.h"
#include "app-ui/commands/menus/invoke.h"
#include "app-ui/dialogs/shortcuts/host.h"

namespace vt::app_ui {
namespace {

constexpr std::string_view k_settlement = "injected input settlement";

bool is_pointer(const ui::InputEvent& e) {
  return std::holds_alternative<ui::event::PointerMoved>(e) || std::holds_alternative<ui::event::PointerButton>(e);
}

bool is_key_release(const ui::InputEvent& e) {
  const auto* key = std::get_if<ui::event::Key>(&e);
  return key && !key->pressed;
}

/// How many events from the queue's front make one batch: a pointer event alone; otherwise up to
/// and including the first key release, or the whole queue without one.
std::size_t batch_length(const std::deque<ui::InputEvent>& queue) {
  if (queue.empty()) return 0;
  if (is_pointer(queue.front())) return 1;
  const auto release = std::find_if(queue.begin(), queue.end(), is_key_release);
  return release == queue.end() ? queue.size() : std::size_t(release - queue.begin()) + 1;
}

std::optional<ui::Vec2> last_pointer_position(const std::vector<ui::InputEvent>& events) {
  for (auto it = events.rbegin(); it != events.rend(); ++it) {
    if (const auto* moved = std::get_if<ui::event::PointerMoved>(&*it)) return moved->pos;
    if (const auto* button = std::get_if<ui::event::PointerButton>(&*it)) return button->pos;
  }
  return std::nullopt;
}

/// Removes the last run of `events` equal to `run`, searching from the end.
void remove_last_run(std::vector<ui::InputEvent>& events, const std::vector<ui::InputEvent>& run) {
  if (run.empty() || run.size() > events.size()) return;
  for (std::size_t start = events.size() - run.size() + 1; start-- > 0;) {
    if (std::equal(run.begin(), run.end(), events.begin() + std::ptrdiff_t(start))) {
      events.erase(events.begin() + std::ptrdiff_t(start), events.begin() + std::ptrdiff_t(start + run.size()));
      return;
    }
  }
}

}  // namespace

// [SECTION] Raw input

void VellumtroveApp::raw_input_hook(ui::Context& ctx, ui::RawInput& raw) {
  // While the Keyboard Shortcuts dialog records, its recording takes the keys of the whole frame,
  // the injected batch included, before the toolkit or the menus' shortcuts read them.
  struct Recording {
    VellumtroveApp& app;
    ui::Context& ctx;
    ui::RawInput& raw;
    ~Recording() { shortcuts_dialog::record_input(app, ctx, raw); }
  } const recording{*this, ctx, raw};
  // 1. Settlement: the batch counts as seen once a whole pass of the main window kept it.
  if (!settlement_installed) {
    settlement_installed = true;
    ctx.on_end_pass(std::string(k_settlement), [marker = batch_marker, settled = batch_settled](
                                                    ui::Context&, const ui::PassEnd& end) {
      if (end.viewport == ui::k_main_viewport && marker->load() && !end.discarded) settled->store(true);
    });
  }
  // 2.
  if (batch_settled->exchange(false)) {
    batch_in_flight = false;
    injected_batch.clear();
    batch_marker->store(false);
    batch_from_guarded = false;
  }
  // 3. Dropped files wait for the next first pass.
  if (!raw.dropped_files.empty()) {
    const std::optional<ui::Vec2> pos = last_pointer_position(raw.events);
    const InputContext now = input_context(ctx);
    for (ui::DroppedFile& file : raw.dropped_files) {
      if (file.path.empty()) continue;
      pending_drops.push_back(PendingDrop{std::move(file.path), pos, now.document, now.dialog, now.focused_tab});
    }
    raw.dropped_files.clear();
  }
  // 4. A batch whose target went away is dropped, never replayed into the wrong place.
  if (batch_in_flight && input_context(ctx) != batch_context) {
    remove_last_run(raw.events, injected_batch);
    batch_in_flight = false;
    batch_marker->store(false);
    batch_from_guarded = false;
    clipboard_guard_flag->store(false);
    injected_batch.clear();
  }
  // 5.
  if (batch_in_flight && batch_from_guarded) {
    clipboard_guard_flag->store(true);
  } else {
    clipboard_guard_flag->store(!guarded_events.empty());
    if (!batch_in_flight) batch_from_guarded = false;
  }
  // 6. One batch at a time.
  if (batch_in_flight) return;
  // 7.
  const bool from_guarded = !guarded_events.empty();
  std::deque<ui::InputEvent>& queue = from_guarded ? guarded_events : injected_events;
  const std::size_t n = batch_length(queue);
  if (n == 0) return;
  injected_batch.assign(std::make_move_iterator(queue.begin()), std::make_move_iterator(queue.begin() + std::ptrdiff_t(n)));
  queue.erase(queue.begin(), queue.begin() + std::ptrdiff_t(n));
  batch_context = input_context(ctx);
  batch_from_guarded = from_guarded;
  batch_marker->store(true);
  raw.events.insert(raw.events.end(), injected_batch.begin(), injected_batch.end());
  batch_in_flight = true;
}

void VellumtroveApp::put_back_batch() {
  if (!batch_in_flight) return;
  std::deque<ui::InputEvent>& queue = batch_from_guarded ? guarded_events : injected_events;
  queue.insert(queue.begin(), std::make_move_iterator(injected_batch.begin()),
               std::make_move_iterator(injected_batch.end()));
  injected_batch.clear();
  batch_in_flight = false;
  batch_from_guarded = false;
  batch_marker->store(false);
  batch_settled->store(false);
  clipboard_guard_flag->store(false);
}

void VellumtroveApp::settle_batch() {
  batch_in_flight = false;
  injected_batch.clear();
  batch_marker->store(false);
  batch_settled->store(false);
}

// [SECTION] Native menu actions

std::function<void()> VellumtroveApp::native_action_notifier(ui::Context& ctx) {
  return [signal = native_action_signal, repaint = ctx.repainter()] {
    signal->store(true);
    repaint.request_repaint();
  };
}

void VellumtroveApp::poll_native_actions(ui::Context& ctx, const NativeMenuMap& items, const NativeMenuEvents& events) {
  native_action_signal->store(false);
  while (std::optional<std::string> id = events ? events() : std::nullopt) {
    const auto found = items.find(*id);
    if (found != items.end()) native_actions.push_back(found->second);
  }
  apply_native_actions(ctx);
}

void VellumtroveApp::apply_native_actions(ui::Context& ctx) {
  for (;;) {
    // Menu choices wait for injected input, so an edit command never lands between a batch's events.
    if (batch_in_flight || !guarded_events.empty() || !injected_events.empty()) {
      ctx.request_repaint();
      return;
    }
    if (native_actions.empty()) {
      if (!idle()) ctx.request_repaint();
      return;
    }
    auto [id, params] = std::move(native_actions.front());
    native_actions.pop_front();
    menus::invoke::activate_native(*this, ctx, id, std::move(params));
  }
}

// [SECTION] Input method and keymap

bool VellumtroveApp::take_ime_discard() { return std::exchange(discard_ime_text, false); }

void VellumtroveApp::end_second_ime_viewport() { ime_tracker.end(k_second_window_viewport); }

void VellumtroveApp::store_shortcut_set() {
  if (!shortcuts_dialog) keys::store_in_set(state, &keymap_sync);
}

bool VellumtroveApp::deliver_to_shortcuts_dialog(std::span<const std::byte> bytes) {
  return shortcuts_dialog::deliver(*this, bytes);
}

void VellumtroveApp::sync_keymap() {
  if (!shortcuts_dialog) keys::store_in_set(state, &keymap_sync);
  if (keymap.platform() != keys::platform()) {
    keymap = keys::new_keymap(state.shortcuts);
    return;
  }
  // Runs every frame: the memo's handles share the entries last found equal, so an idle frame
  // compares two identities; the entries are compared only once either side has changed.
  keys::SyncMemo& m = keymap_sync;
  if (keymap.overrides().shares(m.keymap_seen) && state.shortcuts.shares(m.state_seen)) return;
  if (keymap.overrides() != state.shortcuts) keymap.set_overrides(state.shortcuts);
  m.keymap_seen = keymap.overrides();
  m.state_seen = state.shortcuts;
}

}  // namespace vt::app_ui
