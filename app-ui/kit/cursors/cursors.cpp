/*
 * Builds cursor glyphs as lists of simple shapes, paints them, and tracks whether the pointer has
 * gone to another window. A cursor kind goes to `glyph` first: if that yields shapes, they are
 * scaled, moved and painted and the answer is a hidden system pointer, otherwise `system_cursor`
 * names the replacement. `Ink` keeps halo and ink in two lists until `finish` joins them, so the
 * builders may add parts in any order without a halo covering earlier ink. `pointer_elsewhere`
 * stands apart and carries one flag per window from frame to frame in the toolkit's memory.
 */
#include "app-ui/kit/cursors/cursors.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "ui/memory.h"
#include "ui/response.h"

namespace vt::app_ui::cursors {
namespace {

using engine::Cursor;

// The fill stays transparent here; a caller that wants a solid body sets `fill` on the result.
Shape outline(std::span<const ui::Vec2> p, float width, ui::Premul colour) {
  return Shape{{p.begin(), p.end()}, true, std::nullopt, {}, width, colour};
}
Shape segment(ui::Vec2 a, ui::Vec2 b, float width, ui::Premul colour) {
  return Shape{{a, b}, false, std::nullopt, {}, width, colour};
}
Shape disc(ui::Vec2 c, float r, ui::Premul colour) { return Shape{{c}, false, r, colour, 0.0f, {}}; }

void add_mark(Ink& ink, Cursor variant) {
  switch (variant) {
    case Cursor::pen_add:
      ink.line(16, 17, 22, 17);
      ink.line(19, 14, 19, 20);
      break;
    case Cursor::pen_delete:
      ink.line(16, 17, 22, 17);
      break;
    case Cursor::pen_close:
      // The discs go into both lists by hand, as `line` and `poly` do for their shapes. Radii 3.0
      // and 1.2 leave a white ring 1.8 wide around the dot.
      ink.halo.push_back(disc({19, 17}, 3.0f, k_halo));
      ink.ink.push_back(disc({19, 17}, 1.2f, k_ink));
      break;
    case Cursor::pen_continue:
      ink.line(17, 20, 21, 14);
      break;
    case Cursor::pen_convert:
      ink.line(16, 20, 19, 14);
      ink.line(19, 14, 22, 20);
      break;
    default:
      break;
  }
}

std::vector<Shape> rotate_glyph() {
  std::vector<ui::Vec2> arc(13);
  for (std::size_t k = 0; k < arc.size(); ++k) {
    // Thirteen points make twelve equal steps from about 21.6° to 158.4°. The sine is negated
    // because y grows downwards, so k = 6, at 90°, lands at the top, near (0, -8).
    const double a = 0.37698 + static_cast<double>(k) * (2.7646 - 0.37698) / 12.0;
    arc[k] = {static_cast<float>(8.0 * std::cos(a)), static_cast<float>(-8.0 * std::sin(a))};
  }
  constexpr std::array<ui::Vec2, 3> right{{{9.0948f, 1.239f}, {5.2124f, -3.677f}, {8.5596f, -5.0023f}}};
  constexpr std::array<ui::Vec2, 3> left{{{-9.0948f, 1.239f}, {-8.5596f, -5.0023f}, {-5.2124f, -3.677f}}};
  Ink ink;
  // The arc and both heads are centred on the origin, so the hot spot is the middle of the
  // rotation and not a tip. All three halos go in before `finish`, which keeps the white of one
  // part off the black of another.
  ink.halo.push_back(Shape{arc, false, std::nullopt, {}, 3.2f, k_halo});
  ink.halo.push_back(outline(right, k_halo_width, k_halo));
  ink.halo.push_back(outline(left, k_halo_width, k_halo));
  ink.ink.push_back(Shape{arc, false, std::nullopt, {}, 1.3f, k_ink});
  for (const auto& head : {right, left}) {
    Shape s = outline(head, k_outline_width, k_ink);
    s.fill = k_ink;
    ink.ink.push_back(std::move(s));
  }
  return std::move(ink).finish();
}

// A radius decides how the shape is read: with one, only the first point counts, as the centre.
// Fill is painted before stroke so that the outline stays visible on top.
void paint_shape(ui::Painter& painter, const Shape& s) {
  if (s.points.empty()) return;
  if (s.radius) {
    const ui::Vec2 c = s.points.front();
    if (s.fill.a > 0 && *s.radius > 0.0f) painter.fill_circle(c, *s.radius, s.fill);
    if (s.stroke.a > 0 && s.stroke_width > 0.0f) {
      // A circle of radius 0 has no outline to stroke, so the dot is filled at half the stroke
      // width: 1.4 wide gives radius 0.7.
      if (*s.radius > 0.0f) painter.stroke_circle(c, *s.radius, s.stroke_width, s.stroke);
      else painter.fill_circle(c, s.stroke_width / 2.0f, s.stroke);
    }
    return;
  }
  if (s.fill.a > 0 && s.points.size() >= 3) painter.fill_polygon(s.points, s.fill);
  if (s.stroke.a > 0 && s.stroke_width > 0.0f && s.points.size() >= 2)
    painter.polyline(s.points, s.stroke_width, s.stroke, s.closed);
}

}  // namespace

// [SECTION] Glyphs

void Ink::line(float x0, float y0, float x1, float y1) {
  // Both segments share their ends, so the white shows (3.0 - 1.2) / 2 = 0.9 on either side of the
  // black.
  halo.push_back(segment({x0, y0}, {x1, y1}, k_halo_width, k_halo));
  ink.push_back(segment({x0, y0}, {x1, y1}, k_line_width, k_ink));
}

void Ink::poly(std::span<const ui::Vec2> points) {
  halo.push_back(outline(points, k_halo_width, k_halo));
  Shape body = outline(points, k_outline_width, k_ink);
  body.fill = k_ink;
  ink.push_back(std::move(body));
}

// Callable on an rvalue only, because it moves the shapes out and leaves the `Ink` spent.
std::vector<Shape> Ink::finish() && {
  std::vector<Shape> all = std::move(halo);
  all.insert(all.end(), std::make_move_iterator(ink.begin()), std::make_move_iterator(ink.end()));
  return all;
}

void arrow(Ink& ink, bool hollow) {
  constexpr std::array<ui::Vec2, 7> shape{
      {{0, 0}, {0, 15}, {3.8f, 11.4f}, {6.4f, 17}, {8.6f, 16}, {6.1f, 10.6f}, {11, 10.6f}}};
  // The outline is concave: its body goes in as two convex pieces.
  constexpr std::array<ui::Vec2, 5> upper{{{0, 0}, {0, 15}, {3.8f, 11.4f}, {6.1f, 10.6f}, {11, 10.6f}}};
  constexpr std::array<ui::Vec2, 4> tail{{{3.8f, 11.4f}, {6.4f, 17}, {8.6f, 16}, {6.1f, 10.6f}}};
  const ui::Premul body = hollow ? k_halo : k_ink;
  ink.halo.push_back(outline(shape, k_halo_width, k_halo));
  // The two pieces carry no stroke, otherwise their shared edge from (3.8, 11.4) to (6.1, 10.6)
  // would show as a line across the arrow. The outline of the whole shape follows last and covers
  // the seam's ends.
  ink.ink.push_back(Shape{{upper.begin(), upper.end()}, true, std::nullopt, body, 0.0f, {}});
  ink.ink.push_back(Shape{{tail.begin(), tail.end()}, true, std::nullopt, body, 0.0f, {}});
  ink.ink.push_back(outline(shape, k_outline_width, k_ink));
}

void pen(Ink& ink, Cursor variant) {
  constexpr std::array<ui::Vec2, 5> nib{{{0, 0}, {4, 12}, {8, 16}, {16, 8}, {12, 4}}};
  ink.poly(nib);
  // These white details go into the ink list, after the nib's black body. In the halo list they
  // would be painted first and vanish under it.
  ink.ink.push_back(segment({1, 1}, {5.5f, 5.5f}, 1.0f, k_halo));
  ink.ink.push_back(Shape{{{6.5f, 6.5f}}, false, 0.0f, {}, 1.4f, k_halo});
  ink.line(10, 14, 14, 18);
  add_mark(ink, variant);
}

// An empty result is the signal to use a system cursor. This switch and `system_cursor` must cover
// the kinds between them: a kind in neither would hide the pointer and draw nothing.
std::optional<std::vector<Shape>> glyph(Cursor kind) {
  Ink ink;
  switch (kind) {
    case Cursor::arrow:
    case Cursor::arrow_hollow:
      arrow(ink, kind == Cursor::arrow_hollow);
      return std::move(ink).finish();
    case Cursor::pen:
    case Cursor::pen_add:
    case Cursor::pen_delete:
    case Cursor::pen_close:
    case Cursor::pen_continue:
    case Cursor::pen_convert:
      pen(ink, kind);
      return std::move(ink).finish();
    case Cursor::rotate:
      return rotate_glyph();
    default:
      return std::nullopt;
  }
}

ui::CursorIcon system_cursor(Cursor kind) noexcept {
  using I = ui::CursorIcon;
  switch (kind) {
    case Cursor::move: return I::move;
    case Cursor::crosshair: return I::crosshair;
    case Cursor::resize_h: return I::resize_h;
    case Cursor::resize_v: return I::resize_v;
    case Cursor::resize_nw_se: return I::resize_nw_se;
    case Cursor::resize_ne_sw: return I::resize_ne_sw;
    case Cursor::path_bracket: return I::column_resize;
    case Cursor::text: return I::text;
    case Cursor::hand: return I::grab;
    case Cursor::hand_grab: return I::grabbing;
    case Cursor::zoom_in: return I::zoom_in;
    case Cursor::zoom_out: return I::zoom_out;
    case Cursor::eyedropper: return I::crosshair;
    case Cursor::loaded_text: return I::copy;
    case Cursor::thread_link: return I::alias;
    case Cursor::unthread: return I::no_drop;
    case Cursor::loaded_graphic: return I::copy;
    case Cursor::not_allowed: return I::not_allowed;
    default: return I::hidden;
  }
}

// [SECTION] Showing

ui::CursorIcon show_into(ui::Painter& painter, float zoom, Cursor kind, ui::Vec2 position) {
  std::optional<std::vector<Shape>> shapes = glyph(kind);
  if (!shapes) return system_cursor(kind);
  // 3. Not a number fails the comparison and takes the floor too.
  const float f = 1.0f / (zoom > k_min_zoom ? zoom : k_min_zoom);
  // Points, radius and stroke width all take the same factor, so proportions hold. At zoom 2 the
  // factor is 0.5, and the arrow's corner (11, 10.6) shown at (100, 50) lands on (105.5, 55.3).
  for (Shape& s : *shapes) {
    for (ui::Vec2& p : s.points) p = {position.x + p.x * f, position.y + p.y * f};
    if (s.radius) *s.radius *= f;
    s.stroke_width *= f;
    paint_shape(painter, s);
  }
  return ui::CursorIcon::hidden;
}

ui::CursorIcon show(ui::Context& ctx, Images& /*images*/, Cursor kind, ui::Vec2 position) {
  if (!glyph(kind)) return system_cursor(kind);
  // The foreground list is only asked for during a pass. Outside one the answer is still `hidden`,
  // the same as if the glyph had been drawn.
  if (ui::in_pass(ctx)) {
    // The toolkit's foreground layer lies above every window: the glyph stays on top of the canvas,
    // its overlays and any panel over them.
    ImDrawList& list = *ImGui::GetForegroundDrawList();
    ui::DrawListTarget target(list, *ImGui::GetFont());
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ui::Painter painter(target, ctx.viewport().pixels_per_point,
                        {{vp->Pos.x, vp->Pos.y}, {vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y}});
    return show_into(painter, ctx.zoom_factor(), kind, position);
  }
  return ui::CursorIcon::hidden;
}

// [SECTION] Other windows

bool covers(const std::optional<ui::Rect>& rect, const std::optional<ui::Vec2>& point) noexcept {
  // A missing rectangle or point counts as covered, so `pointer_elsewhere` does not rule out a
  // window merely because its place is unknown.
  if (!rect || !point) return true;
  return rect->min.x <= point->x && point->x <= rect->max.x && rect->min.y <= point->y && point->y <= rect->max.y;
}

// The result points into `windows` and holds only until that vector changes.
const WindowInput* WindowInputs::find(std::string_view id) const noexcept {
  const auto it = std::find_if(windows.begin(), windows.end(), [id](const WindowInput& w) { return w.id == id; });
  return it == windows.end() ? nullptr : &*it;
}

// Events of this frame decide first; the remembered flag only fills in when neither window gives
// an answer. The key includes the current window's id, so each window remembers for itself.
bool pointer_elsewhere(ui::Context& ctx, const WindowInputs& input, std::span<const std::string_view> ids) {
  const ui::MemoryId key = ui::MemoryId::of("pointer-elsewhere").with(ui::MemoryId::of(input.current).value);
  // 1.
  const bool* stored = ctx.memory().temporary<bool>(key);
  const bool remembered = stored && *stored;
  // 2.
  const WindowInput* current = input.find(input.current);
  const bool current_events = current && current->pointer_events;
  bool result = false;
  // 3.
  const bool others = std::any_of(ids.begin(), ids.end(), [&](std::string_view id) { return id != input.current; });
  // When all windows are embedded, or no other is open, the result stays false and step 7
  // overwrites a remembered true.
  if (!input.embedded && others) {
    // 4.
    std::optional<ui::Vec2> screen;
    // The pointer is relative to its window, so the window's origin is added to compare it with
    // other windows' screen rectangles. Origin (200, 100) and pointer (50, 30) give (250, 130).
    if (current && current->inner && current->pointer)
      screen = ui::Vec2{current->inner->min.x + current->pointer->x, current->inner->min.y + current->pointer->y};
    // 5.
    for (const std::string_view id : ids) {
      if (id == input.current) continue;
      const WindowInput* w = input.find(id);
      // An old pointer position is not enough: the other window must have received events in this
      // frame.
      if (!w || !w->pointer || !w->pointer_events) continue;
      // If both windows heard events, position settles it, and the other one counts only while it
      // covers the pointer. If the current window heard nothing, the other's events suffice.
      if (current_events && !covers(w->inner, screen)) continue;
      result = true;
      break;
    }
    // 6.
    if (!result) result = remembered && !current_events;
  }
  // 7.
  if (result != remembered) ctx.memory().set_temporary(key, result);
  return result;
}

Mode mode_for() noexcept {
  static const Mode mode = Mode::painted;
  return mode;
}

}  // namespace vt::app_ui::cursors
