// Application drags carried from a panel body into another window (body.h).
#include "ui/docking/render/body.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/docking/chrome.h"
#include "ui/docking/render/input.h"

namespace vt::ui::docking::render::body_drag {
namespace {

// Carries pointer input from the window where a press began to the window under the pointer.
// `BodyRoute::route` splits one batch of raw input three ways: events left in the source, events
// queued for the target viewport, and pointer events held back once the release has been handed
// over. It finds the target through `viewport_under`, which builds on the stacking search in
// `window_under`. `step` merely names what a frame does to the route; `end_route` does the closing
// under the shared mutex and queues the leave notices.
bool finite(std::optional<Vec2> p) { return p && std::isfinite(p->x) && std::isfinite(p->y); }

Rect rect_of(const Bounds& b) { return Rect{{b.x, b.y}, {b.x + b.width, b.y + b.height}}; }

/// The viewport that draws the window under the desktop point `p`, with the point in it; none when
/// that is bare desktop, a window without a viewport of its own or `self`.
std::optional<std::pair<std::string, Vec2>> viewport_under(const Desktop& d, Vec2 p, std::string_view self) {
  const std::optional<Under> under = window_under(d, std::nullopt, p);
  if (!under) return std::nullopt;
  std::string viewport;
  if (!under->window) {
    viewport = k_main_viewport;
  } else {
    const auto at = std::find_if(d.viewports.begin(), d.viewports.end(),
                                 [&](const auto& v) { return v.first == *under->window; });
    if (at == d.viewports.end()) return std::nullopt;
    viewport = at->second;
  }
  // The pointer over the source window itself counts as no target, so `route` leaves those events
  // in place.
  if (viewport == self) return std::nullopt;
  return std::pair{std::move(viewport), under->at};
}

bool pointer_event(const InputEvent& e) {
  return std::holds_alternative<event::PointerMoved>(e) || std::holds_alternative<event::PointerButton>(e) ||
         std::holds_alternative<event::PointerGone>(e);
}

}  // namespace

std::optional<Under> window_under(const Desktop& d, const std::optional<WindowId>& skip, Vec2 p) {
  if (!d.main_rect || !std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  // The stacking search is keyed by panel ids; the windows go in by their index.
  std::vector<std::pair<PanelId, Rect>> windows;
  windows.reserve(d.windows.size());
  std::optional<PanelId> skipped;
  for (std::size_t i = 0; i < d.windows.size(); ++i) {
    // The key is the window's index in decimal, "3" for the fourth, so that a hit can be parsed
    // back into an index of `d.windows` below.
    windows.emplace_back(std::to_string(i), rect_of(d.windows[i].second));
    if (skip && d.windows[i].first == *skip) skipped = windows.back().first;
  }
  const desktop::WindowHit hit = desktop::window_at(windows, d.covering, rect_of(*d.main_rect), skipped, p);
  if (const auto* m = std::get_if<desktop::OnMain>(&hit)) return Under{std::nullopt, m->at};
  if (const auto* w = std::get_if<desktop::OnPanel>(&hit)) return Under{d.windows[std::stoul(w->panel)].first, w->at};
  return std::nullopt;
}

void queue(Queued& queued, std::uint64_t stamp, WidgetId area, std::string_view viewport, InputEvent e) {
  auto at = queued.find(viewport);
  if (at == queued.end()) at = queued.emplace(std::string(viewport), Queued::mapped_type{}).first;
  // The stamp covers the viewport's whole queue: appending one event also renews those already
  // waiting.
  at->second.stamp = stamp;
  at->second.events.emplace_back(area, std::move(e));
}

bool BodyRoute::route(RawInput& input, std::string_view viewport, const ViewportPlace& place, Queued& queued,
                      Held& held, std::uint64_t stamp) {
  // Both corners must be known and finite although just the inner one enters the sums; otherwise
  // the input stays as it is.
  if (viewport != source || ended || !place.outer_min || !finite(place.inner_min) || !finite(place.outer_min))
    return false;
  const Vec2 o = *place.inner_min;
  bool sent = false, finished = false, any = false;
  auto send = [&](std::string_view to, InputEvent e) {
    queue(queued, stamp, area, to, std::move(e));
    any = true;
  };
  auto hold = [&](InputEvent e) {
    auto at = held.find(viewport);
    if (at == held.end()) at = held.emplace(std::string(viewport), Held::mapped_type{}).first;
    at->second.stamp = stamp;
    at->second.events.push_back(std::move(e));
  };
  std::vector<InputEvent> kept;
  kept.reserve(input.events.size());
  for (InputEvent& e : input.events) {
    // Once the release has gone to another window, later pointer events of the batch line up
    // behind it in `held`, while other events stay.
    if (sent) {
      if (pointer_event(e)) hold(std::move(e));
      else kept.push_back(std::move(e));
      continue;
    }
    const auto* moved = std::get_if<event::PointerMoved>(&e);
    const auto* button = std::get_if<event::PointerButton>(&e);
    const bool release = button && button->button == 0 && !button->pressed;
    // `finished` without `sent` means a release over the source or bare desktop; what follows it
    // passes through unchanged.
    if (finished || (!moved && !release)) {
      kept.push_back(std::move(e));
      continue;
    }
    const Vec2 p = moved ? moved->pos : button->pos;
    // With the inner corner at (100, 50) and the pointer at (30, 20), the desktop point is (130,
    // 70).
    const std::optional<std::pair<std::string, Vec2>> to = viewport_under(desktop, {o.x + p.x, o.y + p.y}, viewport);
    // The old target is told that the pointer left before the new one gets its first move.
    if (target && (!to || to->first != *target)) send(*target, event::PointerGone{});
    target = to ? std::optional<std::string>(to->first) : std::nullopt;
    if (!to) {
      if (release) {
        ended = true;
        target.reset();
        finished = true;
      }
      kept.push_back(std::move(e));
      continue;
    }
    // The move goes ahead of the release so the target has the pointer in place when the button
    // comes up, even if the batch held no motion.
    send(to->first, event::PointerMoved{to->second});
    if (release) {
      send(to->first, event::PointerButton{to->second, 0, false, button->modifiers});
      // The source's own release is set aside with a leave after it; in this batch the source sees
      // just the pointer going.
      hold(std::move(e));
      hold(event::PointerGone{});
      ended = true;
      target.reset();
      sent = finished = true;
    }
    // The source window sees the pointer leave while it is over another window.
    kept.emplace_back(event::PointerGone{});
  }
  input.events = std::move(kept);
  return any;
}

bool end_route(native::NativeBodyInput& shared, WidgetId area, bool commit) {
  const std::lock_guard lock(shared.mutex);
  const auto at = shared.routes.find(area);
  if (at == shared.routes.end()) return false;
  std::vector<std::string> affected;
  if (at->second.target) affected.push_back(*std::exchange(at->second.target, std::nullopt));
  // An abandoned route stays in the map, and this flag makes `route` refuse it from now on.
  at->second.ended = true;
  // A commit leaves the queue alone, since the release meant for the target may still be waiting
  // there.
  if (commit) {
    shared.routes.erase(at);
  } else {
    for (auto& [viewport, entry] : shared.queued) {
      const auto lost = std::erase_if(entry.events, [&](const auto& q) { return q.first == area; });
      if (lost > 0 && std::find(affected.begin(), affected.end(), viewport) == affected.end())
        affected.push_back(viewport);
    }
  }
  // This has to follow the purge above, which would remove these notices too, as they carry the
  // same area.
  for (const std::string& v : affected) queue(shared.queued, shared.main_passes, area, v, event::PointerGone{});
  return !affected.empty();
}

bool cancel_body_route(native::NativeBodyInput& shared, WidgetId area) { return end_route(shared, area, false); }

MemoryId app_drag_key(WidgetId area) noexcept { return dock_key(area, "route-app-drag"); }
MemoryId body_press_key(WidgetId area, std::string_view viewport) noexcept {
  return dock_key(area, "body-press", viewport);
}

Step step(const BodyRoute* route, const Frame& f) {
  if (route) {
    // A frame of another viewport can abandon the route but not commit it. In the source, a drag
    // that is gone or changed commits even when input is blocked.
    if (route->source == f.viewport && (!f.dragged || *f.dragged != route->dragged)) return Step::commit;
    return f.blocked ? Step::abandon : Step::none;
  }
  if (!f.dragged || f.blocked || !f.payload) return Step::none;
  // Exact equality ties the drag to the press recorded in the body; a drag pressed elsewhere has a
  // different origin.
  if (!f.primary_down || !f.press_origin || !f.body_press || !(*f.press_origin == *f.body_press)) return Step::none;
  return f.docking ? Step::none : Step::open;
}

}  // namespace vt::ui::docking::render::body_drag
