/*
 * Draws the tab ruler and turns mouse gestures on it into at most one RulerEdit a frame, which the
 * caller carries out. `ruler` builds a Geometry that maps points of the column to the screen,
 * loads the drag kept in UI memory, and passes both with the frame's input to `advance`. That
 * function works out the new drag and the edit without touching ImGui or memory; `paint` then
 * shows the drag as a preview, and `ruler` stores or removes it. The stops and indents passed in
 * are never altered, so a drag takes effect only through the edit sent on release. The align
 * buttons and the text field for the controls row are here as well.
 */
#include "app-ui/panels/tabs/ruler.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "app-ui/canvas/rulers.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/translatable.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/memory.h"
#include "ui/painter.h"
#include "ui/response.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::tabs {
namespace {

// How far from the band's top or bottom edge a press still counts as on a marker.
constexpr float k_marker_reach = 10.0f;
constexpr float k_strip_slack = 2.0f;
// Bounds the tick loop when a tiny step would put a huge number of ticks on the ruler.
constexpr std::size_t k_max_ticks = 2000;

// In the order of doc::TabAlign's values, because the enum is used as the index; `hover` in
// `align_buttons` must keep the same order.
constexpr std::array<std::string_view, 4> k_icons{"tab-left", "tab-center", "tab-right", "tab-char"};

std::string_view icon_of(doc::TabAlign a) noexcept { return k_icons[std::size_t(a) % k_icons.size()]; }

bool inside(ui::Rect r, ui::Vec2 p) noexcept {
  return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

// Where a marker stands, measured from the column's left edge. The first line indent counts from
// the left indent and the right one from the far edge: with left 36, first line -18, right 24 and
// a width of 400 the markers stand at 36, 18 and 376.
double indent_position(const TabRuler& r, double w, Indent i) noexcept {
  switch (i) {
    case Indent::first_line: return r.left_indent + r.first_line_indent;
    case Indent::right: return w - r.right_indent;
    case Indent::left: break;
  }
  return r.left_indent;
}

// Turns a finished drag into its edit, undoing `indent_position` for indents: a first line marker
// dropped at 18 with a left indent of 36 gives -18, and a right marker dropped at 376 of 400 gives
// 24.
RulerEdit released(const TabRuler& r, double w, const Drag& d) {
  switch (d.what) {
    case Drag::What::stop:
      return d.off ? RulerEdit{RulerEdit::Kind::remove, d.index} : RulerEdit{RulerEdit::Kind::move, d.index, d.position};
    case Drag::What::new_stop: return {RulerEdit::Kind::add, 0, d.position};
    case Drag::What::indent: break;
  }
  double v = d.position;
  if (d.indent == Indent::first_line) v = d.position - r.left_indent;
  if (d.indent == Indent::right) v = std::max(w - d.position, 0.0);
  return {RulerEdit::Kind::indent, 0, v, d.indent};
}

}  // namespace

std::string_view key(Indent i) noexcept {
  switch (i) {
    case Indent::first_line: return "firstLineIndent";
    case Indent::right: return "rightIndent";
    case Indent::left: break;
  }
  return "leftIndent";
}

// A width that is not finite or not above 1 gets the fallback, so the scale in `Geometry::of`
// never divides by zero or by a uselessly small number.
double column_width(double width) noexcept {
  return std::isfinite(width) && width > 1.0 ? std::min(width, k_max_width) : k_fallback_width;
}

double Geometry::snap(double px, double limit) const noexcept {
  const double half_points = std::round((px - x0()) / s * 2.0) / 2.0;
  // NaN compares false both ways; it lands on 0 rather than reaching a conversion.
  if (!(half_points >= 0.0)) return 0.0;
  return std::min(half_points, limit);
}

std::optional<Geometry> Geometry::of(ui::Rect rect, const TabRuler& r) noexcept {
  Geometry g;
  g.rect = rect;
  g.w = column_width(r.width);
  // A usable locked scale wins even if the column then runs past the ruler; otherwise the column
  // is fitted between the insets at both ends, at a scale of at least 0.01.
  if (r.scale && std::isfinite(*r.scale) && *r.scale > 0.0f) g.s = *r.scale;
  else g.s = std::max((double(rect.width()) - 2.0 * k_zero_inset) / g.w, 0.01);
  if (!std::isfinite(g.s) || !(g.s > 0.0) || !std::isfinite(g.x0())) return std::nullopt;
  return g;
}

// Finds what lies under a point. The band with the indent markers is tested before the strip with
// the stops, so where the strip's slack reaches into the band, the band wins.
Hit hit(const Geometry& g, const TabRuler& r, ui::Vec2 at) noexcept {
  const ui::Rect band{{g.rect.min.x, g.strip_bottom()}, g.rect.max};
  if (inside(band, at)) {
    const auto near = [&](Indent i) { return std::abs(at.x - g.x(indent_position(r, g.w, i))) <= k_hit_radius; };
    // The first line marker hangs from the band's top and the other two stand on its bottom, so
    // height tells them apart when first line and left indent share a position. Where left and
    // right meet, left is taken.
    if (at.y <= band.min.y + k_marker_reach && near(Indent::first_line)) return {Hit::Kind::marker, 0, Indent::first_line};
    if (at.y >= band.max.y - k_marker_reach) {
      if (near(Indent::left)) return {Hit::Kind::marker, 0, Indent::left};
      if (near(Indent::right)) return {Hit::Kind::marker, 0, Indent::right};
    }
    return {};
  }
  const ui::Rect strip{{g.rect.min.x, g.rect.min.y - k_strip_slack}, {g.rect.max.x, g.strip_bottom() + k_strip_slack}};
  if (!inside(strip, at)) return {};
  std::optional<std::size_t> best;
  double best_d = 0.0;
  // The nearest stop within reach wins; at equal distance the earlier one stays, because only a
  // smaller distance replaces it.
  for (std::size_t i = 0; i < r.stops.size(); ++i) {
    const double d = std::abs(double(at.x) - g.x(r.stops[i].position));
    if (d <= k_hit_radius && (!best || d < best_d)) best = i, best_d = d;
  }
  return best ? Hit{Hit::Kind::stop, *best} : Hit{Hit::Kind::strip};
}

Step advance(const Geometry& g, const TabRuler& r, std::optional<Drag> drag, const Gesture& in) {
  Step out;
  // 1. A drag begins where the press began.
  if (in.drag_started && in.press_origin) {
    // Looks where the button went down, not where the pointer is now: by the time a press counts
    // as a drag, the pointer may have left the marker.
    const Hit h = hit(g, r, *in.press_origin);
    const double at = g.snap(in.press_origin->x, k_max_width);
    drag.reset();
    if (h.kind == Hit::Kind::stop) {
      // Grabbing a stop also selects it. Should the release fall in the same step, its edit
      // replaces the select.
      drag = Drag{Drag::What::stop, h.index, Indent::left, at, false};
      out.edit = {RulerEdit::Kind::select, h.index};
    } else if (h.kind == Hit::Kind::strip) {
      drag = Drag{Drag::What::new_stop, 0, Indent::left, at, false};
    } else if (h.kind == Hit::Kind::marker) {
      drag = Drag{Drag::What::indent, 0, h.indent, at, false};
    }
  }
  // 2.
  if (drag && in.dragging) {
    // The position follows the pointer itself, limited to the column, and stays in the drag so
    // that a release without further movement still has it.
    drag->position = g.snap(in.pointer.x, g.w);
    // Only an existing stop can be pulled off the ruler. This is worked out anew with each
    // movement, so bringing the pointer back cancels the removal.
    if (drag->what == Drag::What::stop)
      drag->off = in.pointer.y < g.rect.min.y - k_drag_off || in.pointer.y > g.rect.max.y + k_drag_off;
  }
  // 3.
  if (drag && in.drag_stopped) {
    // The one place where a drag changes anything, which makes a whole drag a single command.
    out.edit = released(r, g.w, *drag);
    drag.reset();
  } else if (!drag && in.clicked) {
    // 4. A click without a drag.
    const Hit h = hit(g, r, in.pointer);
    // A click on empty strip adds a stop, and one on a stop selects it; a click on an indent
    // marker or the bare band does nothing.
    if (h.kind == Hit::Kind::strip) out.edit = {RulerEdit::Kind::add, 0, g.snap(in.pointer.x, g.w)};
    else if (h.kind == Hit::Kind::stop) out.edit = {RulerEdit::Kind::select, h.index};
  }
  out.drag = drag;
  return out;
}

namespace {

// Draws from back to front: backgrounds, column edges, ticks, indent markers, stops, guide line. A
// drag moves only what is drawn, as `r` still holds the values from before it.
void paint(ui::Painter& p, const theme::Tokens& t, const Geometry& g, const TabRuler& r, const std::optional<Drag>& d) {
  const ui::Rect& rc = g.rect;
  const float x0 = float(g.x0()), xw = float(g.x(g.w));
  const float band_top = g.strip_bottom(), bottom = rc.max.y;
  p.push_clip({{rc.min.x - 1, rc.min.y - 1}, {rc.max.x + 1, rc.max.y + 1}});
  p.fill_rect({rc.min, {rc.max.x, band_top}}, t.faint_bg);
  p.fill_rect({{rc.min.x, band_top}, rc.max}, t.ruler_bg);
  // The part beyond the column's right edge is darkened, as stops can't be dropped there.
  if (xw < rc.max.x) {
    ui::Premul dark = t.field_bg;
    dark.r = std::uint8_t(dark.r * 0.7f), dark.g = std::uint8_t(dark.g * 0.7f), dark.b = std::uint8_t(dark.b * 0.7f);
    p.fill_rect({{xw, rc.min.y}, rc.max}, dark);
  }
  p.line({x0, rc.min.y}, {x0, bottom}, 1.0f, t.ruler_tick);
  p.line({xw, rc.min.y}, {xw, bottom}, 1.0f, t.ruler_tick);
  // Ticks.
  const geom::RulerTicks ticks = geom::ruler_ticks(r.unit, g.s);
  const std::uint32_t n = std::max<std::uint32_t>(ticks.subdivisions, 1);
  // Each tick is multiplied out from its index rather than summed, so rounding errors don't build
  // up along the ruler. A step of 0 draws no ticks.
  for (std::size_t i = 0; i < k_max_ticks && ticks.step > 0.0; ++i) {
    const double major = double(i) * ticks.step;
    const float x = float(g.x(major));
    if (x > rc.max.x) break;
    p.line({x, band_top + 4.0f}, {x, bottom}, 1.0f, t.ruler_tick);
    for (std::uint32_t j = 1; j < n; ++j) {
      const float xs = float(g.x(major + double(j) * ticks.step / double(n)));
      if (xs > rc.max.x) break;
      // With an even number of subdivisions the middle one is taller: of 4, the second is 7 high
      // and the others 4. An odd number has no middle tick.
      const float h = (n % 2 == 0 && j == n / 2) ? 7.0f : 4.0f;
      p.line({xs, bottom - h}, {xs, bottom}, 1.0f, t.ruler_tick);
    }
    p.text({x + 2.0f, band_top + 1.0f}, 9.0f, t.ruler_line, canvas::rulers::fmt_tick(geom::from_pt(r.unit, major)));
  }
  // The indent markers.
  double left = r.left_indent, first = r.left_indent + r.first_line_indent, right = g.w - r.right_indent;
  if (d && d->what == Drag::What::indent) {
    // The first line marker travels with the left one, because its indent is relative and is not
    // changed by the edit: with -18, dragging left to 50 shows the first line at 32.
    if (d->indent == Indent::left) first = d->position + r.first_line_indent, left = d->position;
    if (d->indent == Indent::first_line) first = d->position;
    if (d->indent == Indent::right) right = d->position;
  }
  const auto down = [&](double at) {
    const float x = float(g.x(at));
    const std::array<ui::Vec2, 3> tri{{{x - 5.0f, band_top}, {x + 5.0f, band_top}, {x, band_top + 7.0f}}};
    p.fill_convex(tri, t.text_strong);
  };
  const auto up = [&](double at) {
    const float x = float(g.x(at));
    const std::array<ui::Vec2, 3> tri{{{x - 5.0f, bottom}, {x, bottom - 7.0f}, {x + 5.0f, bottom}}};
    p.fill_convex(tri, t.text_strong);
  };
  down(first);
  up(left);
  up(right);
  // The stops.
  for (std::size_t i = 0; i < r.stops.size(); ++i) {
    double at = r.stops[i].position;
    if (d && d->what == Drag::What::stop && d->index == i) {
      // A stop pulled off the ruler disappears, which previews its removal.
      if (d->off) continue;
      at = d->position;
    }
    const float x = float(g.x(at)), y = rc.min.y + 9.0f;
    const ui::Rect icon{{x - 7.0f, y - 7.0f}, {x + 7.0f, y + 7.0f}};
    if (!d && r.selected == i) p.fill_rect({{icon.min.x - 1, icon.min.y - 1}, {icon.max.x + 1, icon.max.y + 1}}, t.accent);
    icons::paint(p, icon, icon_of(r.stops[i].align), t.text_strong);
  }
  if (d && d->what == Drag::What::new_stop) {
    const float x = float(g.x(d->position)), y = rc.min.y + 9.0f;
    icons::paint(p, {{x - 8.0f, y - 8.0f}, {x + 8.0f, y + 8.0f}}, "tab-left", t.accent_strong);
  }
  if (d && !d->off) {
    const float x = float(g.x(d->position));
    p.line({x, rc.min.y}, {x, bottom}, 1.0f, t.accent);
  }
  p.pop_clip();
}

}  // namespace

RulerEdit ruler(ui::Area& area, std::string_view salt, const TabRuler& r) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return {};
  const std::string name = "tab_ruler/" + std::string(salt);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = std::max(k_min_width, ImGui::GetContentRegionAvail().x);
  ImGui::Dummy({width, k_height});
  const ui::Rect rect{{at.x, at.y}, {at.x + width, at.y + k_height}};
  const ui::WidgetId id = ImGui::GetID(name.c_str());
  // Made from both the salt and ImGui's id, so rulers with different salts or in different windows
  // keep separate drags.
  const ui::MemoryId memory = ui::MemoryId::of(name).with(id);
  const std::optional<Geometry> g = Geometry::of(rect, r);
  if (!g) {
    // Without a geometry a position can't be worked out, so a drag in progress is dropped and
    // sends no edit.
    ctx.memory().remove(memory);
    return {};
  }
  const ui::Response resp = ui::interact(ctx, id, rect, ui::Sense::clicks_and_drags());
  ui::rects::record(ctx, id, rect);
  ui::access::publish(ctx, {.id = id, .role = ui::access::Role::button, .label = "Tab Ruler"});
  std::optional<Drag> drag;
  if (const Drag* kept = ctx.memory().persisted<Drag>(memory)) drag = *kept;
  // The stops may have changed during the drag; `paint` and the release must not go on with an
  // index past the end.
  if (drag && drag->what == Drag::What::stop && drag->index >= r.stops.size()) drag.reset();
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  // A kept drag also counts as stopped when the widget no longer reports it and the button is up,
  // so a missed release can't leave it hanging. Movement needs a valid mouse position, since ImGui
  // marks a missing mouse with a huge negative one, which would snap to 0.
  Gesture in{.drag_started = resp.drag_started,
             .dragging = resp.dragged && ImGui::IsMousePosValid(),
             .drag_stopped = resp.drag_stopped || (drag && !resp.dragged && !ImGui::IsMouseDown(0)),
             .clicked = resp.clicked,
             .press_origin = resp.press_origin,
             .pointer = {mouse.x, mouse.y}};
  const Step step = advance(*g, r, drag, in);
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  // Painted from the drag as it is after this frame's input, so the marker doesn't lag a frame
  // behind the pointer.
  properties::paint_here(ctx, [&](ui::Painter& p) { paint(p, tokens, *g, r, step.drag); });
  if (step.drag) ctx.memory().set_persisted(memory, *step.drag);
  else ctx.memory().remove(memory);
  return step.edit;
}

std::optional<doc::TabAlign> align_buttons(ui::Area& area, const std::function<std::string(std::string_view)>& tr,
                                           doc::TabAlign current) {
  static constexpr std::array<std::string_view, 4> hover{TR_NOOP("Left-aligned tab"), TR_NOOP("Centered tab"),
                                                         TR_NOOP("Right-aligned tab"),
                                                         TR_NOOP("Tab aligned on a character")};
  std::optional<doc::TabAlign> chosen;
  for (std::size_t i = 0; i < k_icons.size(); ++i) {
    if (i > 0 && ui::in_pass(area.context)) ImGui::SameLine();
    const auto a = doc::TabAlign(i);
    const ui::Response b = icons::button(area.context, k_icons[i], a == current, tr(hover[i]), 22.0f);
    ui::rects::record(area.context, b.id, b.rect);
    if (b.clicked) chosen = a;
  }
  return chosen;
}

// Returns the text once, in the frame the field loses focus, so typing a word sends one command
// and not one per key. Leaving it unchanged or disabled returns nothing.
std::optional<std::string> text_commit(ui::Area& area, std::string_view salt, const std::string& current, bool enabled,
                                       std::string_view accessible_name, float width) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return std::nullopt;
  const std::string name = "tabs_text/" + std::string(salt);
  const ui::MemoryId memory = ui::MemoryId::of(name);
  // Set only while the field is being edited. It shields the half-typed text from `current`, which
  // is read from the document again each frame.
  std::string* typing = ctx.memory().temporary<std::string>(memory);
  std::string text = typing ? *typing : current;
  ImGui::SetNextItemWidth(width);
  const ui::scope::Disabled off(!enabled);
  const std::string label = "##" + name;
  rtl::FieldFace face(ctx, label.c_str(), text);
  (void)ImGui::InputText(label.c_str(), &text);
  face.paint();
  const ImGuiID id = ImGui::GetItemID();
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ui::rects::record(ctx, id, {{a.x, a.y}, {b.x, b.y}});
  ui::access::publish(ctx, {.id = id, .role = ui::access::Role::text_field, .label = std::string(accessible_name)});
  if (ImGui::IsItemActive()) {
    ctx.memory().set_temporary(memory, text);
    return std::nullopt;
  }
  // Text was kept but the field is no longer active, so this is the frame in which it was left.
  const bool left_now = typing != nullptr;
  ctx.memory().remove(memory);
  if (left_now && enabled && text != current) return text;
  return std::nullopt;
}

}  // namespace vt::app_ui::panels::tabs
