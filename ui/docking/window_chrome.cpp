/*
 * Lays out, draws and takes input for title bars and floating frames, and draws drop previews. A
 * title bar is measured as if left to right, then mirrored whole when the style runs right to
 * left. A frame clamps its rectangle, opens a layer, runs the caller's content and puts border and
 * resize handles on top. A resize is only reported: the wanted rectangle goes back to the caller,
 * and the frame is drawn at its old size in that pass. Between passes a pointer resize lives as an
 * anchor in the context's temporary memory.
 */
#include "ui/docking/window_chrome.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "ui/docking/chrome.h"
#include "ui/docking/render/draw.h"
#include "ui/focus.h"
#include "ui/ids.h"
#include "ui/interact.h"
#include "ui/layers.h"
#include "ui/layout/resize.h"
#include "ui/memory.h"

namespace vt::ui::docking::chrome {

namespace {

/// Points an arrow key moves a focused resize handle.
constexpr float k_key_step = 8.0f;
/// A frame's handles take the pointer only while it is this close to the frame.
constexpr float k_near = 8.0f;

// Reflects about the middle of x0..x1: in 0..100, a rectangle at 80..100 lands at 0..20. The edges
// trade places, so min stays left of max, and a second call undoes the first.
Rect mirror(Rect r, float x0, float x1) { return {{x0 + x1 - r.max.x, r.min.y}, {x0 + x1 - r.min.x, r.max.y}}; }

// Measures zero without a context or font, so a title can be laid out outside a toolkit frame.
float text_width(std::string_view text) {
  if (!ImGui::GetCurrentContext() || !ImGui::GetFont()) return 0.0f;
  return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
}

// Equal signs mean the bottom-right (1, 1) or top-left (-1, -1) corner, which share one diagonal.
CursorIcon cursor_of(int dx, int dy) {
  if (dx == 0) return CursorIcon::resize_v;
  if (dy == 0) return CursorIcon::resize_h;
  return dx == dy ? CursorIcon::resize_nw_se : CursorIcon::resize_ne_sw;
}

}  // namespace

// Values go in by position, so this order must follow the fields of ChromeStyle.
ChromeStyle ChromeStyle::of(const DockStyle& s) {
  return {s.tab_font, s.window_stroke, s.window_fill, s.strip_fill, s.text_color, s.weak_text_color, s.accent,
          s.right_to_left};
}

// Works inwards from the right end: close, then menu, then whatever is left for dragging. A bar
// 200 wide and 20 high with both buttons gets close at 180..200, menu at 158..178 and drag at
// 0..158.
TitleLayout TitleBar::layout(Rect bar, bool rtl) const {
  const float x0 = bar.min.x, x1 = bar.max.x, h = bar.height(), cy = (bar.min.y + bar.max.y) / 2;
  TitleLayout out;
  if (close) {
    if (close_geometry) {
      // Given mirrored already: laid out unmirrored here, mirrored back below.
      out.close = rtl ? mirror(close_geometry->first, x0, x1) : close_geometry->first;
      out.cross = rtl ? mirror(close_geometry->second, x0, x1) : close_geometry->second;
    } else {
      const float cx = x1 - 10.0f;
      out.close = Rect{{cx - h / 2, cy - h / 2}, {cx + h / 2, cy + h / 2}};
      // Half the side of the drawn cross: a bar 20 high gives 5, and bars under 8 high stay at 2.
      out.cross_half = std::max(h / 2, 4.0f) / 2;
    }
  }
  // The menu keeps a gap of 2 from the close button, or 3 from the bar's end when there is none.
  const float start = out.close ? out.close->min.x - 2.0f : x1 - 3.0f;
  float end = out.close ? out.close->min.x : x1;
  if (menu) {
    out.menu = Rect{{start - h, bar.min.y}, {start, bar.max.y}};
    end = out.menu->min.x;
  }
  out.drag = {bar.min, {end, bar.max.y}};
  // All parts are mirrored together, so they keep their gaps and order.
  if (rtl) {
    out.drag = mirror(out.drag, x0, x1);
    if (out.menu) out.menu = mirror(*out.menu, x0, x1);
    if (out.close) out.close = mirror(*out.close, x0, x1);
    if (out.cross) out.cross = mirror(*out.cross, x0, x1);
  }
  return out;
}

TitleResponse TitleBar::show(Area& ui, Rect bar, const ChromeStyle& style) const {
  Context& ctx = ui.context;
  const TitleLayout l = layout(bar, style.right_to_left);
  render::draw::fill(bar, style.bar_fill);
  TitleResponse out;
  out.drag = interact(ctx, id, l.drag, {true, true, true});
  if (movable && (out.drag.hovered || out.drag.dragged)) ctx.set_cursor_icon(out.drag.dragged ? CursorIcon::grabbing : CursorIcon::grab);
  if (text && usable_rect(l.drag)) {
    // The 12 points are a margin of 6 at each end of the drag area.
    const Truncated t = truncated(*text, std::max(l.drag.width() - 12.0f, 0.0f), text_width);
    if (style.right_to_left) {
      // The cut text is measured again so that it ends 6 points before the right edge; the offset
      // is already in the rectangle, hence the zero padding.
      const float w = text_width(t.text);
      render::draw::text_in({{l.drag.max.x - 6.0f - w, l.drag.min.y}, l.drag.max}, t.text, style.text, false, 0.0f);
    } else {
      render::draw::text_in(l.drag, t.text, style.text, false, 6.0f);
    }
  }
  if (out.drag.has_focus)
    render::draw::stroke({{l.drag.min.x + 1, l.drag.min.y + 1}, {l.drag.max.x - 1, l.drag.max.y - 1}}, 1.0f, style.focus);
  // Null without a toolkit context: the buttons still get their responses, and only the arrow and
  // cross go undrawn.
  ImGuiWindow* w = ImGui::GetCurrentContext() ? ImGui::GetCurrentWindow() : nullptr;
  if (l.menu) {
    out.menu = interact(ctx, dock_id(id, "menu"), *l.menu, {true, false, true});
    const Premul c = out.menu->hovered || out.menu->has_focus ? style.text : style.dim_text;
    const float cx = (l.menu->min.x + l.menu->max.x) / 2, cy = (l.menu->min.y + l.menu->max.y) / 2;
    if (w) w->DrawList->AddTriangleFilled({cx - 3.5f, cy - 1.5f}, {cx + 3.5f, cy - 1.5f}, {cx, cy + 2.5f}, render::draw::colour(c));
  }
  if (l.close) {
    out.close = interact(ctx, dock_id(id, "close"), *l.close, {true, false, true});
    const std::uint32_t c = render::draw::colour(out.close->hovered || out.close->has_focus ? style.text : style.dim_text);
    // A cross given by the layout is used as it is; otherwise one is centred in the button from
    // cross_half.
    Rect x = l.cross.value_or(Rect{});
    if (!l.cross) {
      const float cx = (l.close->min.x + l.close->max.x) / 2, cy = (l.close->min.y + l.close->max.y) / 2;
      x = {{cx - l.cross_half, cy - l.cross_half}, {cx + l.cross_half, cy + l.cross_half}};
    }
    if (w) {
      w->DrawList->AddLine({x.min.x, x.min.y}, {x.max.x, x.max.y}, c, 1.2f);
      w->DrawList->AddLine({x.min.x, x.max.y}, {x.max.x, x.min.y}, c, 1.2f);
    }
  }
  return out;
}

// Corners are 12 long and edge strips 4 thick. The strips stop 12 short of each end, so on a frame
// of ordinary size they do not overlap the corners.
std::vector<FloatingFrame::Handle> FloatingFrame::handles_of(Rect r) {
  const float x0 = r.min.x, y0 = r.min.y, x1 = r.max.x, y1 = r.max.y;
  const std::array<Handle, 8> all{{
      {"resize", {{std::max(x1 - 12, x0), std::max(y1 - 12, y0)}, {x1, y1}}, 1, 1},
      {"resize-left", {{x0, y0 + 12}, {std::min(x0 + 4, x1), y1 - 12}}, -1, 0},
      {"resize-right", {{std::max(x1 - 4, x0), y0 + 12}, {x1, y1 - 12}}, 1, 0},
      {"resize-bottom", {{x0 + 12, std::max(y1 - 4, y0)}, {x1 - 12, y1}}, 0, 1},
      {"resize-bottom-left", {{x0, std::max(y1 - 12, y0)}, {std::min(x0 + 12, x1), y1}}, -1, 1},
      {"resize-top", {{std::min(x0 + 12, x1), y0}, {std::max(x1 - 12, x0), std::min(y0 + 4, y1)}}, 0, -1},
      {"resize-top-left", {{x0, y0}, {std::min(x0 + 12, x1), std::min(y0 + 4, y1)}}, -1, -1},
      {"resize-top-right", {{std::max(x1 - 12, x0), y0}, {x1, std::min(y0 + 4, y1)}}, 1, -1},
  }};
  // A small frame turns strips inside out: at height 20 the left one would run from y0 + 12 to y0
  // + 8. Rectangles failing the test are left out, so callers may get fewer than eight handles.
  std::vector<Handle> out;
  for (const Handle& h : all)
    if (usable_rect(h.rect)) out.push_back(h);
  return out;
}

// The maximum is applied last, so it beats the 40 by 38 floor and min never exceeds max: a minimum
// width of 10 becomes 40, but 30 when the maximum is 30.
std::pair<Extent, Extent> FloatingFrame::resize_limits() const {
  const Extent min{std::min(std::max(min_size.width, 40.0f), max_size.width),
                   std::min(std::max(min_size.height, 38.0f), max_size.height)};
  return {min, max_size};
}

// Gives the rectangle a drag or arrow key asks for, empty when nothing changes, and one response
// for each handle in the order of handles_of.
std::pair<std::optional<Rect>, std::vector<Response>> FloatingFrame::handles(Context& ctx, Rect frame, Rect bounds,
                                                                             const ChromeStyle& style) const {
  // Cancelling drops the anchors below, so a button still held resizes nothing more until a new
  // drag starts.
  bool cancel = focus::lost(ctx);
  for (const InputEvent& e : ctx.input_events())
    if (const auto* k = std::get_if<event::Key>(&e); k && k->pressed && k->key == "Escape") cancel = true;
  const auto [min, max] = resize_limits();
  const ImGuiContext* g = ctx.imgui_context();
  const bool held = g && g->IO.MouseDown[0];
  const std::optional<Vec2> pointer =
      g && ImGui::IsMousePosValid(&g->IO.MousePos) ? std::optional(Vec2{g->IO.MousePos.x, g->IO.MousePos.y}) : std::nullopt;
  std::optional<Rect> wanted;
  std::vector<Response> out;
  // Handles away from the pointer, not held and not focused are only placed: nothing can reach
  // them this pass, and each area over the content costs a toolkit window.
  const std::optional<WidgetId> held_id = dragged_widget(ctx);
  const std::optional<focus::Holder> focused = focus::holder(ctx);
  const bool near = pointer && pointer->x >= frame.min.x - k_near && pointer->x <= frame.max.x + k_near &&
                    pointer->y >= frame.min.y - k_near && pointer->y <= frame.max.y + k_near;
  const std::vector<Handle> all = handles_of(frame);
  out.reserve(all.size());
  std::vector<std::pair<WidgetId, Rect>> placed;
  placed.reserve(all.size());
  for (const Handle& h : all) {
    const WidgetId hid = dock_id(id, h.name);
    // A pointer resize keeps its handle held until it ends, when its anchor goes.
    if (!near && held_id != hid && !(focused && focused->id == hid)) {
      // The response carries just id and rectangle, and the rectangle is recorded in one batch
      // after the loop.
      placed.emplace_back(hid, h.rect);
      Response r;
      r.id = hid;
      r.rect = h.rect;
      out.push_back(r);
      continue;
    }
    // In an area of its own made after the content, so it takes the pointer from the content's
    // areas beneath it.
    Response r;
    // If no area can be made, the handle is still registered in the current one, so r is filled in
    // either way.
    if (!child_area(ctx, dock_id(hid, "over"), h.rect, [&](Area&) { r = interact(ctx, hid, h.rect, {false, true, true}); }))
      r = interact(ctx, hid, h.rect, {false, true, true});
    if (r.hovered || r.dragged) ctx.set_cursor_icon(cursor_of(h.dx, h.dy));
    layout::drag_focus(ctx, r);
    const MemoryId anchor = dock_key(hid, "pointer-anchor");
    // The anchor holds the frame and press point from the start of the drag. Later passes compute
    // from that start, so clamped steps do not add up.
    if (r.drag_started && r.press_origin)
      if (auto a = resize::AnchoredResize::make(frame, *r.press_origin, h.dx, h.dy)) ctx.memory().set_temporary(anchor, *a);
    // The arrow keys of the handle's directions, taken out of the input while it has focus.
    Vec2 keys{0, 0};
    if (r.has_focus) {
      auto& events = ctx.input_events();
      // Only unmodified presses along an axis this handle moves are taken: a left-edge handle eats
      // left and right but leaves up and down for others. Several presses in one pass add up, so
      // two to the right make 16.
      std::erase_if(events, [&](const InputEvent& e) {
        const auto* k = std::get_if<event::Key>(&e);
        if (!k || !k->pressed || k->modifiers != Modifiers{}) return false;
        const float dx = k->key == "ArrowLeft" ? -k_key_step : k->key == "ArrowRight" ? k_key_step : 0.0f;
        const float dy = k->key == "ArrowUp" ? -k_key_step : k->key == "ArrowDown" ? k_key_step : 0.0f;
        if ((dx != 0.0f && h.dx != 0) || (dy != 0.0f && h.dy != 0)) {
          keys.x += dx;
          keys.y += dy;
          return true;
        }
        return false;
      });
    }
    std::optional<Rect> next;
    // The pass of the release counts too, so the last pointer position is not lost; the anchor is
    // therefore read before it is removed below.
    if ((r.dragged || r.drag_stopped) && pointer) {
      if (const auto* a = ctx.memory().temporary<resize::AnchoredResize>(anchor)) next = a->rect(*pointer, bounds, min, max);
    } else if (keys.x != 0.0f || keys.y != 0.0f) {
      // Keys reuse the drag arithmetic: a pretended press at the frame's far corner, then a
      // pointer moved by the key step, under the same bounds and limits.
      if (auto a = resize::AnchoredResize::make(frame, frame.max, h.dx, h.dy))
        next = a->rect({frame.max.x + keys.x, frame.max.y + keys.y}, bounds, min, max);
    }
    // An unchanged rectangle is not reported. Should two handles ask in one pass, the later one
    // wins.
    if (!cancel && next && *next != frame) wanted = next;
    if (cancel || !held) ctx.memory().remove(anchor);
    if (h.name == "resize" && (r.hovered || r.dragged || r.has_focus))
      if (ImGuiWindow* w = ImGui::GetCurrentContext() ? ImGui::GetCurrentWindow() : nullptr)
        w->DrawList->AddLine({h.rect.min.x, h.rect.max.y}, {h.rect.max.x, h.rect.min.y}, render::draw::colour(style.focus), 2.0f);
    out.push_back(r);
  }
  rects::record(ctx, placed);
  return {wanted, std::move(out)};
}

// When the layer does not open, the result still holds the clamped rectangle and body, but open
// stays unset and the content is not called.
FloatingFrame::Shown FloatingFrame::show(Context& ctx, const ChromeStyle& style,
                                         const std::function<void(Area&, Rect)>& content) const {
  Shown out;
  Rect b = bounds.value_or(Rect{});
  if (!bounds && in_pass(ctx)) {
    const ImGuiViewport* v = ImGui::GetMainViewport();
    b = {{v->WorkPos.x, v->WorkPos.y}, {v->WorkPos.x + v->WorkSize.x, v->WorkPos.y + v->WorkSize.y}};
  }
  out.rect = clamp(rect, b);
  out.body = out.rect;
  // Keeps the content below the 4-point strip of the top handles; the min stops a very short frame
  // from getting an inverted body.
  if (resizable) out.body.min.y = std::min(out.rect.min.y + 4.0f, out.rect.max.y);
  // Declared out here because the layer must outlive the block that opens it and stay open for all
  // the drawing below.
  std::optional<LayerScope> layer;
  {
    // A window clips to the screen it opens on, which is the main window's: a desktop window's
    // opens on the desktop.
    ImGuiViewportP* v = desktop && in_pass(ctx) ? static_cast<ImGuiViewportP*>(ImGui::GetMainViewport()) : nullptr;
    const ImVec2 pos = v ? v->Pos : ImVec2{}, size = v ? v->Size : ImVec2{};
    if (v) {
      // The main viewport is widened to cover both screen and frame: with a screen of 0..800 and a
      // frame at 700..1000 it spans 0..1000 while the layer opens.
      const ImVec2 lo{std::min(pos.x, out.rect.min.x), std::min(pos.y, out.rect.min.y)};
      const ImVec2 hi{std::max(pos.x + size.x, out.rect.max.x), std::max(pos.y + size.y, out.rect.max.y)};
      v->Pos = lo;
      v->Size = {hi.x - lo.x, hi.y - lo.y};
    }
    layer.emplace(ctx, LayerId{Band::middle, id}, out.rect);
    if (v) {
      // Put back at once, so code after this sees the real screen again.
      v->Pos = pos;
      v->Size = size;
    }
  }
  if (!*layer) return out;
  out.open = true;
  // Pushed only after the early return, so it is matched by the pop at the end.
  ImGui::PushStyleVar(ImGuiStyleVar_Alpha, std::clamp(opacity, 0.0f, 1.0f));
  render::draw::fill(out.rect, style.window_fill);
  Area area{ctx, out.body};
  content(area, out.body);
  // The border lies outside the frame.
  if (ImGuiWindow* w = ImGui::GetCurrentWindow(); w && style.border.width > 0.0f) {
    // A line is centred on its path, so moving the path out by half the width leaves its inner
    // edge on the frame. The full-screen clip lets it show out there.
    const float h = style.border.width / 2;
    w->DrawList->PushClipRectFullScreen();
    w->DrawList->AddRect({out.rect.min.x - h, out.rect.min.y - h}, {out.rect.max.x + h, out.rect.max.y + h},
                         render::draw::colour(style.border.colour), 0.0f, 0, style.border.width);
    w->DrawList->PopClipRect();
  }
  if (resizable) std::tie(out.resized, out.handles) = handles(ctx, out.rect, b, style);
  ImGui::PopStyleVar();
  return out;
}

// The colour is premultiplied, so all four channels shrink alike, alpha included: 200 becomes 30.
Premul preview_fill(Premul c) {
  auto f = [](std::uint8_t v) { return std::uint8_t(std::lround(double(v) * 0.15)); };
  return {f(c.r), f(c.g), f(c.b), f(c.a)};
}

// The outline goes on after the faint fill, which would otherwise tint its inner half.
void drop_preview(Rect r, Premul colour, bool filled) {
  if (filled) render::draw::fill(r, preview_fill(colour));
  render::draw::stroke(r, 2.0f, colour);
}

}  // namespace vt::ui::docking::chrome
