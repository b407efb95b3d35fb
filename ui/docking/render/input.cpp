// The input side of separate desktop panel windows (input.h).
#include "ui/docking/render/input.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace vt::ui::docking::render::native {
namespace {

// Events pass between the main window and the panel windows through maps keyed by viewport, whose
// entries carry the count of main passes as a stamp. input_hook runs under the shared mutex: the
// main window's call advances the count, drops old entries and parks editing shortcuts for the
// panel window with a focused text field; that window's own call takes them out and puts them
// before its events. Keys go the other way through forward_events, which appends them to the dock
// output. block_input and at_os_edge use only their arguments.
bool is_key_with(const InputEvent& e, std::span<const std::string_view> keys) {
  const auto* k = std::get_if<event::Key>(&e);
  return k && std::find(keys.begin(), keys.end(), k->key) != keys.end();
}

// An entry stamped 7 survives main pass 8 and goes in pass 9, as 7 + 1 < 9, so events for a
// viewport that no longer runs do not pile up.
template <typename Event>
void drop_stale(std::map<std::string, Stamped<Event>, std::less<>>& m, std::uint64_t passes) {
  std::erase_if(m, [&](const auto& entry) { return entry.second.stamp + 1 < passes; });
}

template <typename Event>
std::optional<Stamped<Event>> take(std::map<std::string, Stamped<Event>, std::less<>>& m, std::string_view viewport) {
  const auto at = m.find(viewport);
  if (at == m.end()) return std::nullopt;
  Stamped<Event> out = std::move(at->second);
  m.erase(at);
  return out;
}

}  // namespace

std::optional<std::string> typing_window_of(const std::set<std::string, std::less<>>& typing,
                                            const std::function<bool(std::string_view)>& focused) {
  for (const std::string& v : typing)
    if (focused(v)) return v;
  return std::nullopt;
}

bool text_key(const InputEvent& e) {
  if (std::holds_alternative<event::Copy>(e) || std::holds_alternative<event::Cut>(e) ||
      std::holds_alternative<event::Paste>(e))
    return true;
  const auto* k = std::get_if<event::Key>(&e);
  // Pressed is not tested, so the release of a shortcut moves along with its press while command
  // is still held.
  if (!k || !k->modifiers.command || k->modifiers.alt) return false;
  static constexpr std::array<std::string_view, 5> always{"ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "Z"};
  static constexpr std::array<std::string_view, 6> unshifted{"Backspace", "Delete", "A", "C", "V", "X"};
  if (is_key_with(e, always)) return true;
  return !k->modifiers.shift && is_key_with(e, unshifted);
}

std::vector<InputEvent> text_clipboard_keys(std::vector<InputEvent> events, std::string_view viewport,
                                            HookRequests& requests) {
  std::vector<InputEvent> out;
  out.reserve(events.size());
  for (InputEvent& e : events) {
    const auto* k = std::get_if<event::Key>(&e);
    // Only presses are turned into clipboard events; the release of C, X or V goes through as an
    // ordinary key.
    if (k && k->pressed && k->modifiers.command && !k->modifiers.alt && !k->modifiers.shift) {
      if (k->key == "C") {
        out.emplace_back(event::Copy{});
        continue;
      }
      if (k->key == "X") {
        out.emplace_back(event::Cut{});
        continue;
      }
      if (k->key == "V") {
        requests.paste.emplace_back(viewport);
        continue;
      }
    }
    out.push_back(std::move(e));
  }
  return out;
}

void input_hook(NativeBodyInput& shared, std::string_view viewport, bool main_window,
                const std::function<bool(std::string_view)>& focused, RawInput& input, HookRequests& requests,
                const body_drag::ViewportPlace& place) {
  // Held to the end of the function, so the focused callback and the routes run under it and must
  // not lock this mutex themselves: std::mutex is not recursive.
  const std::lock_guard lock(shared.mutex);
  if (main_window) {
    const std::uint64_t passes = ++shared.main_passes;
    drop_stale(shared.queued, passes);
    drop_stale(shared.held, passes);
    drop_stale(shared.typing_events, passes);
    // The exchange leaves typing_next empty for this pass to fill, so a window that does not enter
    // itself again drops out at the next main pass.
    shared.typing = std::exchange(shared.typing_next, {});
    if (const std::optional<std::string> typing = typing_window_of(shared.typing, focused)) {
      std::vector<InputEvent> moved;
      std::vector<InputEvent> kept;
      for (InputEvent& e : input.events) (text_key(e) ? moved : kept).push_back(std::move(e));
      input.events = std::move(kept);
      if (!moved.empty()) {
        Stamped<InputEvent>& entry = shared.typing_events[*typing];
        entry.stamp = passes;
        std::move(moved.begin(), moved.end(), std::back_inserter(entry.events));
        requests.repaint.push_back(*typing);
      }
    }
  }

  std::vector<InputEvent> front;
  // Events held in main pass 5 come out once the count reaches 6; the strict comparison keeps them
  // back from viewports run within pass 5.
  if (const auto at = shared.held.find(viewport); at != shared.held.end() && at->second.stamp < shared.main_passes) {
    front = std::move(at->second.events);
    shared.held.erase(at);
  }
  // Taken before the routes run, so whatever a route queues for this same viewport now waits for
  // its next call.
  std::optional<Stamped<std::pair<WidgetId, InputEvent>>> queued = take(shared.queued, viewport);
  bool sent = false;
  // The call stands left of the ||, so each route runs even after an earlier one has sent
  // something.
  for (auto& [area, route] : shared.routes)
    sent = route.route(input, viewport, place, shared.queued, shared.held, shared.main_passes) || sent;
  if (sent) requests.repaint.emplace_back(body_drag::k_main_viewport);
  if (queued)
    for (auto& [area, e] : queued->events) front.push_back(std::move(e));
  if (std::optional<Stamped<InputEvent>> typed = take(shared.typing_events, viewport)) {
    std::vector<InputEvent> keys = text_clipboard_keys(std::move(typed->events), viewport, requests);
    std::move(keys.begin(), keys.end(), std::back_inserter(front));
  }
  // Held events come first, then queued ones, then typed keys, and this viewport's own events
  // last.
  if (!front.empty()) input.events.insert(input.events.begin(), std::make_move_iterator(front.begin()),
                                          std::make_move_iterator(front.end()));
}

std::vector<InputEvent> block_input(RawInput& input) {
  std::vector<InputEvent> releases;
  for (const InputEvent& e : input.events)
    if (const auto* k = std::get_if<event::Key>(&e); k && !k->pressed) releases.push_back(e);
  std::erase_if(input.events, [](const InputEvent& e) {
    if (std::holds_alternative<event::Focus>(e)) return false;
    const auto* ime = std::get_if<event::Ime>(&e);
    return !(ime && ime->phase == event::Ime::Phase::disabled);
  });
  input.dropped_files.clear();
  return releases;
}

std::vector<InputEvent> forwardable(const std::vector<InputEvent>& events, bool widget_focused) {
  std::vector<InputEvent> out;
  if (widget_focused) return out;
  for (const InputEvent& e : events)
    if (std::holds_alternative<event::Copy>(e) || std::holds_alternative<event::Cut>(e) ||
        std::holds_alternative<event::Paste>(e) || std::holds_alternative<event::Text>(e) ||
        std::holds_alternative<event::Key>(e))
      out.push_back(e);
  return out;
}

MemoryId desktop_keys_key() noexcept { return MemoryId::of("dock-desktop-window-keys"); }

void forward_events(DockOutput& output, const std::vector<InputEvent>& events, bool widget_focused) {
  std::vector<InputEvent> keys = forwardable(events, widget_focused);
  if (keys.empty()) return;
  // With no key event among them, such as text alone, the modifiers already in the output stay, or
  // the default if none were set.
  Modifiers held = output.modifiers.value_or(Modifiers{});
  for (const InputEvent& e : keys)
    if (const auto* k = std::get_if<event::Key>(&e)) held = k->modifiers;
  output.modifiers = held;
  std::move(keys.begin(), keys.end(), std::back_inserter(output.forwarded));
}

void forward_desktop_keys(Context& ctx, DockOutput& output) {
  if (std::optional<std::vector<InputEvent>> events = ctx.memory().take<std::vector<InputEvent>>(desktop_keys_key()))
    forward_events(output, *events, false);
}

bool at_os_edge(Rect w, Vec2 p) {
  const bool inside = p.x >= w.min.x && p.x <= w.max.x && p.y >= w.min.y && p.y <= w.max.y;
  if (!inside) return false;
  // In a 400 by 300 window at the origin, (10, 290) is within 15 of both sides and counts as a
  // corner, while (10, 150) is near one side only and lies outside the 4 point band.
  const bool near_x = p.x < w.min.x + k_os_corner || p.x > w.max.x - k_os_corner;
  const bool near_y = p.y < w.min.y + k_os_corner || p.y > w.max.y - k_os_corner;
  if (near_x && near_y) return true;
  return p.x < w.min.x + k_os_band || p.x > w.max.x - k_os_band || p.y < w.min.y + k_os_band ||
         p.y > w.max.y - k_os_band;
}

}  // namespace vt::ui::docking::render::native
