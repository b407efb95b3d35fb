/*
 * Runs the gradient editor as one immediate-mode pass per frame. A pass copies the gradient out of
 * the document, loads the selected mark and any live drag from UI memory, and lets the widgets
 * write into one pending parameter object. At the end it stores mark and drag again and runs the
 * pending command. During a drag the new value lives in the stored drag alone, so the document
 * changes on release. The geometry and stop-array functions work purely from their arguments: they
 * turn pointer positions into marks, fractions and complete stop arrays.
 */
#include "app-ui/panels/gradient_panel.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/panels/color_panel.h"
#include "app-ui/chrome/controls/swatch_draw.h"
#include "app-ui/panels/swatches/swatch_rows.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/num_field.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/combo.h"
#include "ui/dnd.h"
#include "ui/interact.h"
#include "ui/memory.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::swatches {
namespace {

using Json = base::json::Value;

constexpr float k_thumb = 34.0f;
constexpr float k_caption = 52.0f;
const ui::MemoryId k_drag_key = ui::MemoryId::of("grad_drag");

/// The paint the panel edits and whether it may be edited.
struct Edited {
  doc::Fill paint;
  // Stays false when nothing is selected or the selected id is no longer in the document; the
  // panel then draws disabled and sends nothing.
  bool enabled = false;
};

// Looks at the first selected item alone; the rest of a multiple selection does not influence what
// is shown.
Edited edited_paint(const engine::DocState& state, bool stroke) {
  if (state.selection.items.empty()) return {};
  const doc::Item* item = state.doc->item(state.selection.items.front());
  if (!item) return {};
  return {stroke ? item->stroke->as_fill() : *item->fill, true};
}

/// The angle field's value: the vector's on screen (page y grows downwards), else the stored one.
double angle_of(const doc::Fill& paint) {
  // The vector runs from (v[0], v[1]) to (v[2], v[3]). The y difference is negated so that angles
  // grow counterclockwise on screen: from (0, 0) to (10, 10), which points down and right, gives
  // atan2(-10, 10), or -45 degrees.
  if (paint.gradient_vector) {
    const doc::GradientVector& v = *paint.gradient_vector;
    return std::atan2(-(v[3] - v[1]), v[2] - v[0]) * 180.0 / std::numbers::pi;
  }
  return paint.gradient_angle.value_or(0.0);
}

/// The stored selection read against this gradient.
RampSel selection_for(ui::Context& ctx, const color::Gradient& g) {
  // Midpoint i lies between stops i and i + 1, so its index must be below the last stop's. With
  // three stops, midpoints 0 and 1 are kept and 2 falls back to the default selection, while a
  // stored stop 5 becomes stop 2. An empty gradient still yields stop 0, so a caller has to check
  // for stops before indexing.
  const std::size_t last = g.stops.empty() ? 0 : g.stops.size() - 1;
  const std::optional<RampSel> s = grad_sel(ctx);
  if (!s) return {};
  if (s->kind == RampSel::Kind::midpoint) return s->index < last ? *s : RampSel{};
  return {RampSel::Kind::stop, std::min(s->index, last)};
}

// Leaves the cursor on the caption's line, so the widget submitted next lands beside it. The
// English text is the translation key.
void caption(AppCore& app, ui::Context& ctx, std::string_view english) {
  const rtl::Shown text(ctx, app.tr(english));
  const ImVec2 at = ImGui::GetCursorPos();
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(text.c_str());
  ImGui::SameLine(at.x + k_caption);
}

// Colours here are premultiplied, so fading one means scaling red, green and blue together with
// alpha; scaling alpha alone would leave the colour too bright for its coverage.
ui::Premul with_alpha(ui::Premul c, std::uint8_t a) {
  return {premultiply(c.r, a), premultiply(c.g, a), premultiply(c.b, a), premultiply(c.a, a)};
}

/// The ramp's marks: midpoint diamonds above the bar, stop triangles and chips below it.
void paint_marks(ui::Painter& p, const color::Gradient& g, const RampGeometry& geo, RampSel sel,
                 const std::optional<LiveDrag>& drag, const theme::Tokens& tokens, bool enabled) {
  // A disabled panel keeps its marks visible but fades them.
  const ui::Premul mark = enabled ? tokens.text : with_alpha(tokens.text, 110);
  const ui::Premul chosen = tokens.accent;
  // The drag is previewed on a copy, since g still holds the document's values until release. The
  // drag's index must lie within the stops.
  color::Gradient shown = g;
  if (drag && drag->mark.kind == RampSel::Kind::stop) shown.stops[drag->mark.index].offset = drag->value;
  if (drag && drag->mark.kind == RampSel::Kind::midpoint) shown.stops[drag->mark.index].midpoint = drag->value;
  // Written as i + 1 < size because size - 1 would wrap around for an empty gradient.
  for (std::size_t i = 0; i + 1 < shown.stops.size(); ++i) {
    // A diamond centred 6 above the bar and reaching 4 each way spans 2 to 10 above it, which just
    // fits the k_bar_top band.
    const float x = geo.midpoint_x(shown, i), y = geo.bar.min.y - 6.0f;
    const std::array<ui::Vec2, 4> d{ui::Vec2{x, y - 4}, ui::Vec2{x + 4, y}, ui::Vec2{x, y + 4}, ui::Vec2{x - 4, y}};
    const bool on = sel == RampSel{RampSel::Kind::midpoint, i};
    if (on) p.fill_convex(d, chosen);
    p.polyline(d, 1.0f, on ? chosen : mark, true);
  }
  for (std::size_t i = 0; i < shown.stops.size(); ++i) {
    // A stop dragged far enough to be taken off disappears at once, showing what a release would
    // do; moving back brings it back.
    if (drag && drag->remove && drag->mark == RampSel{RampSel::Kind::stop, i}) continue;
    const float x = geo.stop_x(shown, i), b = geo.bar.max.y;
    const bool on = sel == RampSel{RampSel::Kind::stop, i};
    const std::array<ui::Vec2, 3> tri{ui::Vec2{x, b + 2}, ui::Vec2{x + 5, b + 7}, ui::Vec2{x - 5, b + 7}};
    p.fill_convex(tri, on ? chosen : mark);
    const ui::Rect chip{{x - 5, b + 7}, {x + 5, b + 16}};
    // The chip is painted at full opacity, so the colour of a transparent stop can still be seen;
    // the ramp itself shows the opacity.
    p.fill_rect(chip, color32(shown.stops[i].color, 1.0f));
    p.stroke_rect(chip, on ? 1.5f : 1.0f, on ? chosen : mark, ui::StrokeAlign::inside);
  }
}

}  // namespace

// [SECTION] Pure parts

RampGeometry RampGeometry::of(ui::Rect area) noexcept {
  // The bar takes 10 to 24 of the area's height of 40. The remaining 16 hold the triangles and
  // chips, which end exactly at the area's lower edge. The side inset leaves room for the marks of
  // stops at 0 and 1, which reach 5 past the bar's ends.
  return {area, {{area.min.x + k_ramp_inset, area.min.y + k_bar_top},
                 {area.max.x - k_ramp_inset, area.min.y + k_bar_top + k_bar_height}}};
}

float RampGeometry::t(double x) const noexcept {
  // The divisor is at least 1, so a bar without width cannot divide by zero. NaN needs its own
  // test because std::clamp would hand it through unchanged.
  const double f = (x - double(bar.min.x)) / std::max(1.0, double(bar.width()));
  return float(std::isnan(f) ? 0.0 : std::clamp(f, 0.0, 1.0));
}

float RampGeometry::stop_x(const color::Gradient& g, std::size_t i) const noexcept {
  return bar.min.x + g.stops[i].offset * bar.width();
}

// Requires a stop after i. The stored midpoint is a fraction of the gap between the two stops, not
// of the bar: offsets 0.2 and 0.6 with midpoint 0.25 put the diamond at 0.2 + 0.4 * 0.25 = 0.3 of
// the bar.
float RampGeometry::midpoint_x(const color::Gradient& g, std::size_t i) const noexcept {
  const float a = g.stops[i].offset, b = g.stops[i + 1].offset;
  return bar.min.x + (a + (b - a) * g.stops[i].midpoint) * bar.width();
}

void paint_ramp(ui::Painter& p, ui::Rect r, const color::Gradient& gradient) {
  for (int j = 1; j <= k_ramp_strips; ++j) {
    // Strip j covers (j - 1)/96 to j/96, so its centre is (j - 0.5)/96; the first strip samples at
    // about 0.0052.
    const color::RampEntry e = gradient.sample((float(j) - 0.5f) / float(k_ramp_strips));
    const ui::Premul c = color32(e.color, e.opacity);
    if (c.a == 0) continue;
    // Each strip reaches half a point into the next, which hides hairline gaps where edges fall
    // between pixels. The last one therefore ends half a point past r.
    p.fill_rect({{r.min.x + r.width() * float(j - 1) / float(k_ramp_strips), r.min.y},
                 {r.min.x + r.width() * float(j) / float(k_ramp_strips) + 0.5f, r.max.y}},
                c);
  }
}

std::optional<RampSel> ramp_hit(const color::Gradient& g, const RampGeometry& geo, ui::Vec2 at) {
  // The best distance starts at the reach and must be beaten strictly. A mark exactly at the reach
  // is missed, and of two equally near marks the lower index wins.
  const auto nearest = [&](RampSel::Kind kind, std::size_t count, float reach) -> std::optional<RampSel> {
    std::optional<RampSel> best;
    float best_d = reach;
    for (std::size_t i = 0; i < count; ++i) {
      const float x = kind == RampSel::Kind::stop ? geo.stop_x(g, i) : geo.midpoint_x(g, i);
      const float d = std::abs(x - at.x);
      if (d < best_d) best_d = d, best = RampSel{kind, i};
    }
    return best;
  };
  // Without a midpoint in reach, a point above the bar still falls through to the stops, so a stop
  // can be grabbed from there too.
  if (at.y < geo.bar.min.y && g.stops.size() > 1)
    if (auto m = nearest(RampSel::Kind::midpoint, g.stops.size() - 1, k_midpoint_reach)) return m;
  return nearest(RampSel::Kind::stop, g.stops.size(), k_stop_reach);
}

LiveDrag drag_to(const color::Gradient& g, const RampGeometry& geo, LiveDrag drag, ui::Vec2 at) {
  // The value is computed afresh from the pointer each time and not accumulated, so a drag does
  // not drift.
  const float t = geo.t(at.x);
  const std::size_t i = drag.mark.index;
  if (drag.mark.kind == RampSel::Kind::midpoint) {
    // Two stops at practically the same offset leave no gap to measure in; the midpoint then rests
    // at the middle instead of dividing by zero.
    drag.value = 0.5f;
    if (i + 1 < g.stops.size()) {
      const float a = g.stops[i].offset, b = g.stops[i + 1].offset;
      // Turns the bar fraction into a fraction of the gap. Between stops at 0.2 and 0.7, a pointer
      // at 0.3 gives 0.2, and one at 0.25 gives 0.1, which is raised to 0.13.
      if (std::abs(b - a) > 0.000001f) drag.value = std::clamp((t - a) / (b - a), k_min_midpoint, k_max_midpoint);
    }
    return drag;
  }
  drag.value = t;
  // Decided anew on each call, so a drag that returns to the ramp keeps its stop. Requiring more
  // than two stops means at least two remain after a removal.
  drag.remove = at.y > geo.area.max.y + k_remove_below && g.stops.size() > 2;
  return drag;
}

RampRelease ramp_release(const color::Gradient& g, RampSel mark, bool remove, float value) {
  // Starts from the full array of current stops and changes one entry. The array uses percentages
  // where the gradient uses fractions, so a value of 0.25 is written as 25.
  RampRelease out{stops_json(g), mark};
  if (mark.kind == RampSel::Kind::midpoint) {
    set_stop(out.stops, mark.index, "midpoint", double(value) * 100.0);
  } else if (remove && mark.index < out.stops.size()) {
    out.stops.erase(out.stops.begin() + std::ptrdiff_t(mark.index));
    // The removed stop's index would now point at its neighbour or past the end, so the selection
    // goes back to the default.
    out.sel = {};
  } else {
    set_stop(out.stops, mark.index, "location", double(value) * 100.0);
  }
  return out;
}

std::size_t added_index(const color::Gradient& g, float t) noexcept {
  // A stop already at t counts as before the new one: with stops at 0, 0.5 and 1, adding at 0.5
  // gives index 2.
  return std::size_t(std::ranges::count_if(g.stops, [&](const color::GradientStop& s) { return s.offset <= t; }));
}

Json with_stop_at(const color::Gradient& g, float t) {
  Json stops = stops_json(g);
  // Sampling the ramp at t gives the new stop the colour already visible there, so adding it
  // disturbs the look as little as possible.
  const color::RampEntry e = g.sample(t);
  stops.push_back(Json{{"location", double(t) * 100.0},
                       {"color", color_json(e.color)},
                       {"opacity", double(e.opacity) * 100.0},
                       {"midpoint", 50.0}});
  return stops;
}

// [SECTION] The panel

void gradient_panel(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state) return;
  const base::Shared<doc::Document> doc = state->doc;
  const bool stroke = app.state.stroke_in_front;
  const Edited edited = edited_paint(*state, stroke);
  // Null means the paint's swatch does not resolve to a gradient, for example because it is a
  // plain colour.
  const color::Gradient* found = color::resolve_gradient(*doc->swatches, edited.paint.swatch);
  const bool is_gradient = found != nullptr;
  // A copy, with the default gradient standing in so that the thumbnail and ramp have something to
  // draw. Whether there is a real gradient to edit is answered by is_gradient, never by g.
  const color::Gradient g = found ? *found : color::Gradient::default_gradient();
  RampSel sel = selection_for(ctx, g);
  std::optional<LiveDrag> drag;
  if (const LiveDrag* d = ctx.memory().persisted<LiveDrag>(k_drag_key)) drag = live_drag(*d, g.stops.size());
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  // Widgets assign to this rather than running commands themselves. A later assignment replaces an
  // earlier one, so a frame sends at most one command.
  std::optional<Json> pending;
  const ui::scope::Disabled off(!edited.enabled);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {4.0f, 4.0f});

  // 1. The thumbnail and the three rows beside it.
  const ui::Rect square = detail::take(k_thumb, k_thumb);
  const ui::Response thumb = ui::interact(ctx, ImGui::GetID("grad_thumb"), square, ui::Sense::clicks_and_drags());
  ui::rects::record(ctx, thumb.id, square);
  ui::access::publish(ctx, {.id = thumb.id, .role = ui::access::Role::button, .label = "Gradient Thumbnail"});
  detail::paint_here(ctx, [&](ui::Painter& p) {
    thumbnail(p, {{square.min.x + 1, square.min.y + 1}, {square.max.x - 1, square.max.y - 1}}, g, tokens.divider_strong);
  });
  // The thumbnail of a real gradient is a drag source. For another paint, a click queues an object
  // that holds nothing but the target added at the end of the pass.
  if (is_gradient && edited.enabled) drag_gradient_thumbnail(ctx, thumb, g, edited.paint.swatch, tokens);
  else if (thumb.clicked && edited.enabled) pending = Json::object();
  ImGui::SameLine();
  ImGui::BeginGroup();
  caption(app, ctx, TR_NOOP("Type:"));
  const std::string kind_label = is_gradient ? app.tr(color::label(g.kind)) : std::string();
  const auto combo =
      rtl::with_face(ui::combo::ComboBox::from_id_salt("grad_type"), area.context, kind_label,
                     i18n::is_rtl(app.state.language))
          .width(110.0f)
          .show_ui(ctx, [&] {
            for (const auto& [kind, english] : {std::pair{color::GradientKind::linear, "linear"},
                                               std::pair{color::GradientKind::radial, "radial"}}) {
              const std::string label = app.tr(color::label(kind));
              if (ImGui::Selectable(rtl::Shown(area.context, label).c_str(), is_gradient && g.kind == kind))
                pending = Json{{"kind", english}};
              detail::publish_last(ctx, label);
            }
          });
  ui::rects::record(ctx, combo.response.id, combo.response.rect);
  widgets::name_combo(ctx, combo.response, app.tr(TR_NOOP("Type")));
  caption(app, ctx, TR_NOOP("Location:"));
  const bool has_mark = is_gradient && !g.stops.empty();
  std::optional<double> location;
  // Shown in percent for either kind of mark: along the bar for a stop, along the gap between its
  // neighbours for a midpoint. Indexing is in range because selection_for fitted sel to g.
  if (has_mark)
    location = sel.kind == RampSel::Kind::stop ? double(g.stops[sel.index].offset) * 100.0
                                               : double(g.stops[sel.index].midpoint) * 100.0;
  {
    const ui::scope::Disabled no_mark(!has_mark);
    if (const auto typed = widgets::NumField::number("grad_loc", location, "", 2).width(50.0f).enabled(has_mark).show(ctx)) {
      // The command takes the whole array, so the typed value is written into a copy of all stops.
      // A midpoint is held to 13 to 87 percent, the same limits a drag has.
      Json stops = stops_json(g);
      if (sel.kind == RampSel::Kind::stop)
        set_stop(stops, sel.index, "location", std::clamp(*typed, 0.0, 100.0));
      else
        set_stop(stops, sel.index, "midpoint", std::clamp(*typed, 13.0, 87.0));
      pending = Json{{"stops", std::move(stops)}};
    }
  }
  ImGui::SameLine();
  ImGui::TextUnformatted("%");
  ImGui::SameLine(0.0f, 8.0f);
  const std::string angle_caption = app.tr(TR_NOOP("Angle:"));
  rtl::text(area.context, angle_caption);
  ImGui::SameLine();
  const bool linear = is_gradient && g.kind == color::GradientKind::linear;
  // A radial gradient still shows the field, but disabled, and linear is tested again before a
  // typed angle is accepted.
  if (const auto typed = widgets::NumField::number("grad_angle", angle_of(edited.paint), "\u00b0", 2)
                             .width(44.0f)
                             .enabled(linear)
                             .show(ctx);
      typed && linear)
    pending = Json{{"angle", *typed}};
  caption(app, ctx, TR_NOOP("Reverse"));
  const ui::Response reverse = widgets::icon_toggle_sized(ctx, "swap", false, app.tr(TR_NOOP("Reverse the gradient")),
                                                          20.0f, 20.0f);
  ui::rects::record(ctx, reverse.id, reverse.rect);
  if (reverse.clicked && is_gradient) pending = Json{{"reverse", true}};
  ImGui::EndGroup();

  // 2. The ramp.
  ImGui::Dummy({0.0f, 2.0f});
  // The minimum keeps the ramp usable in a very narrow dock: 60 less the two insets leaves a bar
  // of 48.
  const float width = std::max(60.0f, ImGui::GetContentRegionAvail().x);
  const RampGeometry geo = RampGeometry::of(detail::take(width, k_ramp_height));
  const ui::Response ramp = ui::interact(ctx, ImGui::GetID("grad_ramp"), geo.area, ui::Sense::clicks_and_drags());
  ui::rects::record(ctx, ramp.id, geo.area);
  control::add_shown_field(ctx, "gradientBar", geo.bar);
  ui::access::publish(ctx, {.id = ramp.id, .role = ui::access::Role::button, .label = "Gradient Ramp"});
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const ui::Vec2 pointer{mouse.x, mouse.y};
  bool released = false;
  if (edited.enabled && is_gradient) {
    // 1-3.
    if (ramp.drag_started && ramp.press_origin)
      if (const auto hit = ramp_hit(g, geo, *ramp.press_origin)) {
        sel = *hit;
        const color::GradientStop& s = g.stops[hit->index];
        drag = LiveDrag{*hit, hit->kind == RampSel::Kind::stop ? s.offset : s.midpoint, false};
      }
    // ImGui reports a far negative position when there is no mouse; without this check it would
    // clamp to 0 and throw the stop to the left end.
    if (drag && ramp.dragged && ImGui::IsMousePosValid()) drag = drag_to(g, geo, *drag, pointer);
    // The button being up also ends the drag, so a stored drag does not go on here if the stop
    // event was not seen.
    if (drag && (ramp.drag_stopped || !ImGui::IsMouseDown(0))) {
      RampRelease r = ramp_release(g, drag->mark, drag->remove, drag->value);
      sel = r.sel;
      pending = Json{{"stops", std::move(r.stops)}};
      drag.reset();
      released = true;
    }
    // 4-5.
    if (!released && ramp.clicked && ramp.press_origin) {
      if (const auto hit = ramp_hit(g, geo, *ramp.press_origin)) {
        sel = *hit;
      } else if (ramp.press_origin->y > geo.bar.max.y) {
        // Reached when no mark is near and the press was below the bar; a press on the bar itself
        // adds nothing. The selection is set at once to the index the new stop will have after
        // ordering.
        const float t = geo.t(ramp.press_origin->x);
        pending = Json{{"stops", with_stop_at(g, t)}};
        sel = {RampSel::Kind::stop, added_index(g, t)};
      }
    }
    if (ramp.clicked_by[1])
      if (const auto hit = ramp_hit(g, geo, pointer); hit && hit->kind == RampSel::Kind::stop) {
        sel = *hit;
        ImGui::OpenPopup("grad_stop_menu");
      }
  }
  // 6. The selected stop's colour.
  if (ImGui::BeginPopup("grad_stop_menu")) {
    // Checked in each frame because the popup stays open across frames, while the selection or the
    // stops can change underneath it.
    if (is_gradient && sel.kind == RampSel::Kind::stop && sel.index < g.stops.size()) {
      const std::string text = app.tr(TR_NOOP("Stop Color:"));
      rtl::text(area.context, text);
      ImGui::SameLine();
      const color::Float3 rgb = g.stops[sel.index].color.to_rgb();
      std::array<float, 3> c{};
      // Rounds each channel to a whole byte first, so the editor works on the same 256 steps that
      // a hex colour can express.
      for (std::size_t i = 0; i < 3; ++i) c[i] = float(unit_byte(rgb[i])) / 255.0f;
      if (ImGui::ColorEdit3("##grad_stop_color", c.data(), ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoAlpha)) {
        Json stops = stops_json(g);
        set_stop_color(stops, sel.index, color::Color::rgb(c[0], c[1], c[2]).to_hex());
        pending = Json{{"stops", std::move(stops)}};
      }
      detail::publish_last(ctx, text);
    }
    ImGui::EndPopup();
  }
  // 7-8. A swatch carried over the ramp, and dropped on it.
  const bool over = ui::contains(geo.area, pointer);
  std::optional<float> landing;
  std::optional<RampSel> on_stop;
  if (edited.enabled && is_gradient && over && ui::dnd::held<SwatchDrag>(ctx)) {
    // The test point is placed below the bar whatever the pointer's height, so that ramp_hit
    // considers stops and no midpoints; a swatch can colour a stop but not a midpoint.
    on_stop = ramp_hit(g, geo, {pointer.x, geo.bar.max.y + 4.0f});
    landing = on_stop ? geo.stop_x(g, on_stop->index) : geo.bar.min.x + geo.t(pointer.x) * geo.bar.width();
    if (const auto dropped = ui::dnd::take_released<SwatchDrag>(ctx)) {
      Json stops = stops_json(g);
      if (on_stop) {
        // The stop now takes its colour from the named swatch, so its own colour entry is removed
        // to leave a single source.
        set_stop(stops, on_stop->index, "swatch", dropped->name);
        if (stops[on_stop->index].is_object()) stops[on_stop->index].erase("color");
        sel = *on_stop;
      } else {
        const float t = geo.t(pointer.x);
        stops.push_back(Json{{"location", double(t) * 100.0}, {"swatch", dropped->name}, {"midpoint", 50.0}});
        sel = {RampSel::Kind::stop, added_index(g, t)};
      }
      pending = Json{{"stops", std::move(stops)}};
      // The swatch has landed, so its marker is not drawn in this frame.
      landing.reset();
    }
  }
  // Painted after all input is handled, so the marks show this frame's selection and drag rather
  // than the previous frame's.
  detail::paint_here(ctx, [&](ui::Painter& p) {
    paint_ramp(p, geo.bar, g);
    p.stroke_rect(geo.bar, 1.0f, tokens.divider_strong, ui::StrokeAlign::outside);
    paint_marks(p, g, geo, sel, drag, tokens, edited.enabled);
    if (landing)
      p.fill_rect({{*landing - 1.0f, geo.bar.min.y - 3.0f}, {*landing + 1.0f, geo.bar.max.y + 14.0f}}, tokens.accent);
  });
  ImGui::PopStyleVar();

  // The end of the frame.
  if (drag) ctx.memory().set_persisted(k_drag_key, *drag);
  else ctx.memory().remove(k_drag_key);
  // Stored before the command runs, so the next pass finds the selection that belongs to the
  // changed stops.
  set_grad_sel(ctx, sel);
  // Runs last because the command may change the document, and nothing after it reads the state
  // taken at the top of the pass.
  if (pending && edited.enabled) {
    (*pending)["target"] = stroke ? "stroke" : "fill";
    (void)app.run("object.gradient", std::move(*pending));
  }
}

void add_gradient_body(dock::BodyTable& bodies) { bodies.set("gradient", gradient_panel); }

}  // namespace vt::app_ui::panels::swatches
