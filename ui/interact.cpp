/*
 * Turns an id and a rectangle into a widget that answers to hover, click, drag and focus, using
 * ImGui's own active-item state. Each accepted call to interact first records the rectangle in a
 * registry in temporary memory, then lets ImGui settle hover and press, and last reads the mouse
 * details and the focus. The registry turns over on its first use in a new pass, so a lookup sees
 * what has been recorded so far in this one. Keys are consumed by erasing them from the frame's
 * events: whoever asks first gets them.
 */
#include "ui/interact.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "ui/focus.h"
#include "ui/memory.h"
#include "ui/pass_number.h"

namespace vt::ui {

namespace {

constexpr float k_max_extent = 1'000'000.0f;

Vec2 vec(ImVec2 v) noexcept { return {v.x, v.y}; }

/// Enter and Space presses without modifiers, taken out of the frame's input for the focused widget.
bool take_activation(Context& ctx) {
  bool activated = false;
  std::erase_if(ctx.input_events(), [&](const InputEvent& e) {
    const auto* key = std::get_if<event::Key>(&e);
    if (!key || (key->key != "Enter" && key->key != "Space")) return false;
    const Modifiers& m = key->modifiers;
    if (m.shift || m.ctrl || m.alt || m.command) return false;
    // Releases are taken out too but do not activate, and several presses in one frame count as
    // one activation.
    if (key->pressed) activated = true;
    return true;
  });
  return activated;
}

// The index and the order hold the same widgets of the current pass; the order keeps the sequence
// in which they were first recorded.
struct Registry {
  std::uint64_t pass = 0;
  std::vector<std::pair<WidgetId, Rect>> order;
  std::unordered_map<WidgetId, Rect> index;
  std::unordered_map<WidgetId, Rect> before;
};

/// The registry, turned over to a new pass when the pass number moved on.
Registry& registry(Context& ctx) {
  const std::uint64_t pass = pass_number(ctx, k_main_viewport);
  static const MemoryId key = MemoryId::of("widget-rects");
  Registry& r = ctx.memory().temporary_or(key, Registry{pass, {}, {}, {}});
  if (r.pass != pass) {
    // Turnover happens on access, by a reader or a writer, not at the pass boundary. If the
    // registry was last touched in pass 7 and next in pass 9, this keeps the rectangles of pass 7.
    r.before = std::move(r.index);
    // A moved-from map has no specified content, so it is emptied explicitly.
    r.index.clear();
    r.order.clear();
    r.pass = pass;
  }
  return r;
}

}  // namespace

std::size_t take_key(Context& ctx, std::string_view key, Modifiers mods) {
  std::size_t taken = 0;
  std::erase_if(ctx.input_events(), [&](const InputEvent& e) {
    const auto* k = std::get_if<event::Key>(&e);
    // The modifiers must match exactly, and releases stay in the list. Two matching presses in a
    // frame return 2.
    if (!k || !k->pressed || k->key != key || k->modifiers != mods) return false;
    ++taken;
    return true;
  });
  return taken;
}

// A width or height of exactly 1'000'000 still passes; zero, negative and non-finite ones fail.
bool usable_rect(const Rect& r) noexcept {
  const float w = r.width(), h = r.height();
  return std::isfinite(r.min.x) && std::isfinite(r.min.y) && std::isfinite(r.max.x) && std::isfinite(r.max.y) &&
         std::isfinite(w) && std::isfinite(h) && w > 0.0f && h > 0.0f && w <= k_max_extent && h <= k_max_extent;
}

Response interact(Context& ctx, WidgetId id, Rect rect, Sense sense) {
  Response r;
  r.id = id;
  r.rect = rect;
  if (id == 0 || !usable_rect(rect) || !in_pass(ctx)) return r;
  // Recorded ahead of the clip test below, so a widget scrolled out of view can still be found by
  // its id.
  rects::record(ctx, id, rect);

  ImGuiContext& g = *ImGui::GetCurrentContext();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // Widgets in a child window share the layer of its root window, so a child area does not form a
  // layer of its own.
  r.layer = window->RootWindow ? window->RootWindow->ID : window->ID;
  const ImRect bb({rect.min.x, rect.min.y}, {rect.max.x, rect.max.y});
  // An active item the toolkit does not see kept alive is dropped in its next frame.
  if (g.ActiveId == id) ImGui::KeepAliveID(id);
  if (!ImGui::ItemAdd(bb, id)) return r;

  bool hovered = false, held = false, pressed = false;
  if (sense.click || sense.drag) {
    ImGuiButtonFlags flags = int(ImGuiButtonFlags_AllowItemOverlap) | int(ImGuiButtonFlags_MouseButtonLeft);
    if (sense.click) flags |= int(ImGuiButtonFlags_MouseButtonRight) | int(ImGuiButtonFlags_MouseButtonMiddle);
    pressed = ImGui::ButtonBehavior(bb, id, &hovered, &held, flags);
  } else {
    hovered = ImGui::ItemHoverable(bb, id);
    // The hover-only widget follows the same rule as the others: a later one over it wins.
    if (hovered && g.HoveredIdPreviousFrame != id && g.HoveredIdPreviousFrame != 0) hovered = false;
  }
  ImGui::SetItemAllowOverlap();

  r.hovered = hovered;
  if (sense.click && pressed) {
    // The press is reported on release, so the buttons released this frame tell which one clicked.
    // Letting go of the right button sets clicked_by[1] and leaves clicked false.
    for (std::size_t b = 0; b < r.clicked_by.size(); ++b) r.clicked_by[b] = g.IO.MouseReleased[b];
    r.clicked = r.clicked_by[0];
  }
  if (sense.click && hovered && g.IO.MouseDoubleClicked[0]) r.double_clicked = true;
  if (sense.drag) {
    r.dragged = held && g.ActiveIdMouseButton == ImGuiMouseButton_Left;
    // There is no distance threshold: the left press itself starts the drag, so a plain click on a
    // widget with both senses also starts one.
    r.drag_started = r.dragged && g.ActiveId == id && g.ActiveIdIsJustActivated;
    r.drag_stopped = !held && g.ActiveIdPreviousFrame == id && g.ActiveId != id;
    // The first frame's mouse movement includes the way to the press, so it is left out of the
    // delta.
    if (r.dragged && !r.drag_started) r.delta = vec(g.IO.MouseDelta);
  }
  if (held || r.drag_stopped) {
    // The clamp keeps the index valid when ImGui has no button on record (-1). After a stop the
    // active item is no longer this widget, so the left button's press point is used.
    const int b = std::clamp(g.ActiveIdMouseButton, 0, 2);
    r.press_origin = vec(g.IO.MouseClickedPos[held ? b : 0]);
  }
  if (sense.focusable) {
    if (r.clicked || r.drag_started) focus::request(ctx, id, r.layer);
    r.has_focus = focus::has(ctx, id);
    // Only the focus holder consumes Enter and Space; other widgets leave them in the events.
    if (r.has_focus) r.activated = take_activation(ctx);
  }
  return r;
}

namespace rects {

namespace {

void add(Registry& r, WidgetId id, Rect rect) {
  // The first rectangle recorded for an id in a pass wins. Past the cap new widgets are not
  // recorded, though interact still answers for them.
  if (r.order.size() >= k_max_widgets || r.index.contains(id)) return;
  r.index.emplace(id, rect);
  r.order.emplace_back(id, rect);
}

}  // namespace

void record(Context& ctx, WidgetId id, Rect rect) { add(registry(ctx), id, rect); }

void record(Context& ctx, std::span<const std::pair<WidgetId, Rect>> widgets) {
  Registry& r = registry(ctx);
  for (const auto& [id, rect] : widgets) add(r, id, rect);
}

std::optional<Rect> find(Context& ctx, WidgetId id) {
  const Registry& r = registry(ctx);
  const auto it = r.index.find(id);
  if (it == r.index.end()) return std::nullopt;
  return it->second;
}

// Ids not recorded in this pass are skipped, so the result can be shorter than the request; match
// by id, not by position.
std::vector<std::pair<WidgetId, Rect>> find(Context& ctx, std::span<const WidgetId> ids) {
  const Registry& r = registry(ctx);
  std::vector<std::pair<WidgetId, Rect>> out;
  out.reserve(ids.size());
  for (const WidgetId id : ids)
    if (const auto it = r.index.find(id); it != r.index.end()) out.emplace_back(id, it->second);
  return out;
}

std::optional<Rect> previous(Context& ctx, WidgetId id) {
  const Registry& r = registry(ctx);
  const auto it = r.before.find(id);
  if (it == r.before.end()) return std::nullopt;
  return it->second;
}

// The span points into the registry: recording another widget may reallocate it, and the next
// turnover clears it.
std::span<const std::pair<WidgetId, Rect>> shown(Context& ctx) { return registry(ctx).order; }

}  // namespace rects

std::optional<WidgetId> dragged_widget(Context& ctx) {
  const ImGuiContext* g = ctx.imgui_context();
  if (!g || g->ActiveId == 0 || g->ActiveIdSource != ImGuiInputSource_Mouse) return std::nullopt;
  const bool down = std::any_of(std::begin(g->IO.MouseDown), std::end(g->IO.MouseDown), [](bool d) { return d; });
  if (!down) return std::nullopt;
  return g->ActiveId;
}

void stop_dragging(Context& ctx) {
  ImGuiContext* g = ctx.imgui_context();
  // ClearActiveID works on the current context, so a context that is not current must be left
  // alone.
  if (!g || g != ImGui::GetCurrentContext()) return;
  if (g->ActiveIdSource == ImGuiInputSource_Mouse) ImGui::ClearActiveID();
}

std::optional<Rect> child_area(Context& ctx, WidgetId id, Rect rect, const std::function<void(Area&)>& body) {
  if (id == 0 || !usable_rect(rect) || !in_pass(ctx)) return std::nullopt;
  // Like the widgets, the area takes no room in the parent's layout: areas laid out at absolute
  // rectangles would otherwise grow its content and give it a scroll bar.
  ImGuiWindow* parent = ImGui::GetCurrentWindow();
  const ImVec2 cursor = parent->DC.CursorPos, cursor_max = parent->DC.CursorMaxPos, ideal = parent->DC.IdealMaxPos;
  ImGui::SetCursorScreenPos({rect.min.x, rect.min.y});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0.0f, 0.0f});
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                 ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings;
  const bool open = ImGui::BeginChildEx(nullptr, id, {rect.width(), rect.height()}, false, flags);
  // Popped before the body runs, so that windows opened inside the area keep their normal padding.
  ImGui::PopStyleVar();
  // A child that is clipped away skips the body and returns this empty rectangle, whereas none
  // means the area was refused.
  Rect used{rect.min, rect.min};
  if (open) {
    Area area{ctx, rect};
    body(area);
    const ImGuiWindow* w = ImGui::GetCurrentWindow();
    // What the toolkit's layout reached, and what bars took from the area's rectangle.
    used.max.x = std::max({rect.min.x, w->DC.CursorMaxPos.x, area.remaining.min.x});
    used.max.y = std::max({rect.min.y, w->DC.CursorMaxPos.y, area.remaining.min.y});
    // A bar at the bottom makes the area used down to its lower edge. With a rectangle from 0 to
    // 100 and a bar of 20, remaining ends at 80 and the used height is 100.
    if (area.remaining.max.y < rect.max.y) used.max.y = std::max(used.max.y, rect.max.y);
  }
  // Due even when the child did not open. It submits the child as an item of the parent, so the
  // parent's layout state can be restored only after it.
  ImGui::EndChild();
  parent->DC.CursorPos = cursor;
  parent->DC.CursorMaxPos = cursor_max;
  parent->DC.IdealMaxPos = ideal;
  return used;
}

}  // namespace vt::ui
