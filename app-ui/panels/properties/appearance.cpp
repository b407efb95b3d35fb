/*
 * Draws the fill, stroke, corner and opacity rows and two icon buttons, and sends commands for the
 * edits. Opacity takes a longer path: the typed field and the popup slider fill an
 * OpacityExchange, opacity_step reduces it to one step, and opacity_commands carries that step
 * out. A preview leaves its document and selection in the context's temporary memory.
 * settle_opacity_preview has to run before the section reads the session, because it may commit
 * that preview on the earlier document; the opacity step of that frame is then skipped.
 */
#include "app-ui/panels/properties/appearance.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/kit/dialog/picker_fields.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/commands/menus/invoke.h"
#include "app-ui/chrome/controls/pickers.h"
#include "app-ui/chrome/controls/place.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/panels/properties/swatch_menu.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/num_field.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "doc/item.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/combo.h"
#include "ui/interact.h"
#include "ui/memory.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::properties::object {
namespace {

using Json = base::json::Value;
using geom::CornerShape;

constexpr double k_weight_presets[] = {0, 0.25, 0.5, 0.75, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 40, 50, 100};
constexpr ui::Premul k_stroke_chip_centre{20, 20, 20, 255};
constexpr float k_label_size = 11.5f;
constexpr float k_slider_knob = 5.0f;
// The slider strip takes the track plus a knob radius at each end, 10 in all, which leaves 14 of
// the 24 as margin.
constexpr float k_popup_width = k_slider_length + 24.0f;

/// The document and selection an opacity preview began on.
struct PreviewTarget {
  // Kept instead of an index, which may name a different document by the time the preview is
  // settled.
  std::uint64_t uid = 0;
  doc::Selection selection;
};
// One key shared by opacity_commands, which stores the target, and settle_opacity_preview, which
// checks and removes it.
ui::MemoryId preview_target_key() noexcept { return ui::MemoryId::of("appearance_opacity_preview"); }

/// Every selected item is a text frame (the first checked by the summary).
bool only_text_frames(const engine::DocState& state, const SelInfo& info) {
  // Needed ahead of the scan, since all_of is true for an empty selection. An id that resolves to
  // no item counts as not a text frame.
  if (!info.is_text_frame) return false;
  return std::ranges::all_of(state.selection.items, [&](doc::ItemId id) {
    const doc::Item* item = state.doc->item(id);
    return item && item->is_text_frame();
  });
}

/// A 17 × 17 chip at `r` under `id`: a click opens its swatch menu, a double click the colour
/// picker on its swatch for objects.
void chip(AppCore& app, ui::Context& ui, const doc::Document& doc, ui::Rect r, bool stroke,
          std::string_view swatch, bool text_capable) {
  const std::string_view id = stroke ? "strokechip" : "fillchip";
  const ui::Response resp = ui::interact(ui, ImGui::GetID(id.data(), id.data() + id.size()), r, ui::Sense::clicks());
  ui::access::publish(ui, {.id = resp.id, .role = ui::access::Role::button, .label = std::string(id)});
  if (resp.hovered) {
    const std::string tip = fmt::format("{}: {}", app.tr(stroke ? "Stroke" : "Fill"), swatch);
    rtl::tooltip(ui, tip);
  }
  swatch_menu(app, ui, resp, doc, swatch, stroke, text_capable, false);
  // The first click's menu lies over the chip by the second click: the chip counts it all the same.
  const bool double_clicked =
      resp.double_clicked ||
      (ImGui::IsMouseDoubleClicked(0) && ImGui::IsMouseHoveringRect({r.min.x, r.min.y}, {r.max.x, r.max.y}) &&
       ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByPopup));
  if (double_clicked) {
    ImGui::ClosePopupsExceptModals();
    dialogs::open_color_picker(app, doc, swatch, stroke, false);
  }
  const theme::Tokens t = theme::Tokens::get(ui);
  const widgets::Paint paint = widgets::swatch_colors(doc, swatch, 1.0f);
  paint_here(ui, [&](ui::Painter& p) {
    if (stroke) widgets::paint_stroke_chip(p, r, paint, k_stroke_chip_centre);
    else widgets::paint_chip(p, r, paint);
    p.stroke_rect(r, 1.0f, t.control_border, ui::StrokeAlign::inside);
  });
}

bool link(AppCore& app, ui::Context& ui, ui::Vec2 o, std::string_view text) {
  return place(ui, sub(o, 34, 0, 56, 21), [&](ui::Context& c) {
    const ui::Response r = widgets::link_label(c, app.tr(text), 56.0f);
    ui::rects::record(c, r.id, r.rect);
    return r.clicked;
  });
}

void icon(ui::Context& ui, ui::Rect r, std::string_view name, ui::Premul colour) {
  paint_here(ui, [&](ui::Painter& p) { icons::paint(p, r, name, colour); });
}

/// The popup button "op": true when clicked; its response in `out`.
ui::Response popup_button(ui::Context& ui, ui::Rect r) {
  const ui::Response resp = ui::interact(ui, ImGui::GetID("op"), r, ui::Sense::clicks());
  ui::access::publish(ui, {.id = resp.id, .role = ui::access::Role::button, .label = "op"});
  const theme::Tokens t = theme::Tokens::get(ui);
  paint_here(ui, [&](ui::Painter& p) {
    p.fill_rect(r, resp.hovered ? t.hover_bg : t.field_bg);
    p.stroke_rect(r, 1.0f, t.control_border, ui::StrokeAlign::inside);
    icons::paint(p, {{r.min.x + 4.0f, r.min.y + 4.0f}, {r.max.x - 4.0f, r.max.y - 4.0f}}, "chevron-right", t.icon);
  });
  return resp;
}

/// Commits the running preview on the document `uid` names, making it active for the commit only.
void commit_on(AppCore& app, std::uint64_t uid) {
  // Looked up afresh, since the document may have moved or closed since the preview began.
  const std::optional<std::size_t> index = app.session.index_of_uid(uid);
  if (!index) {
    // The document closed with its interaction; there is nothing left to commit.
    app.live_preview_active = false;
    app.live_preview_held = false;
    return;
  }
  // Noted before set_active changes it. With the preview on document 0 and the user on 2, the
  // order is activate 0, end the preview, activate 2.
  const std::optional<std::size_t> active = app.session.active_index();
  if (active == index) {
    app.end_live_preview();
    return;
  }
  app.session.set_active(*index);
  app.end_live_preview();
  if (active) app.session.set_active(*active);
}

/// Runs this frame's opacity step (numbered as in the section's rules).
void opacity_commands(AppCore& app, ui::Context& ui, const OpacityExchange& x) {
  // Percent to fraction, 45 to 0.45. It dereferences `pending`, so only the preview and commit
  // steps may call it; opacity_step yields those two only with a value present.
  const auto param = [&] { return Json{{"opacity", *x.pending / 100.0}}; };
  switch (opacity_step(x)) {
    case OpacityStep::preview: {
      // 5.1
      const engine::DocState* state = std::as_const(app.session).active();
      // The target is stored only when live_preview reports success, and again with each further
      // step, so it names what the preview last acted on.
      if (state && app.live_preview("Opacity", "object.opacity", param()))
        ui.memory().set_temporary(preview_target_key(), PreviewTarget{state->uid, state->selection});
      break;
    }
    // Reached by a typed value or an arrow key. A running preview is ended first, so the command
    // does not land inside it.
    case OpacityStep::commit:
      // 5.2
      app.end_live_preview();
      send(app, "object.opacity", param());
      break;
    // 5.3
    case OpacityStep::hold: app.hold_live_preview(); break;
    // 5.4
    case OpacityStep::end: app.end_live_preview(); break;
    case OpacityStep::none: break;
  }
}

}  // namespace

std::span<const double> weight_presets() noexcept { return k_weight_presets; }

// The row works in whole percents: 0.456 shows as 46, and the slider compares with that rounded
// figure, so the difference alone is no edit.
double opacity_percent(double opacity) noexcept { return std::round(opacity * 100.0); }

// Picks the shape to send with a typed corner size. An existing shape is kept; none becomes
// rounded, so that the size has a shape to apply to. A number outside the enum ends as rounded
// too, since it matches no case.
CornerShape shape_for_size(CornerShape current) noexcept {
  switch (current) {
    case CornerShape::inverse_rounded:
    case CornerShape::inset:
    case CornerShape::bevel:
    case CornerShape::fancy: return current;
    case CornerShape::none:
    case CornerShape::rounded: break;
  }
  return CornerShape::rounded;
}

// The order of the tests matters: a value outranks the gesture, and the gesture outranks the
// popup. Dragging from 40 to 55 previews; once the selection reads 55, keeping the knob still
// leaves no pending value and holds; with the popup drawn and no gesture the preview ends; with
// the popup closed nothing is done. Arrow keys and typed values have no gesture behind them and
// commit.
OpacityStep opacity_step(const OpacityExchange& x) noexcept {
  if (x.pending) return x.pending_in_gesture ? OpacityStep::preview : OpacityStep::commit;
  if (x.gesture) return OpacityStep::hold;
  return x.popup_drawn ? OpacityStep::end : OpacityStep::none;
}

// Maps the pointer to a whole percent of the track that starts at `x0`: halfway gives 50, and a
// quarter of the length to the left of the start gives -25, held to 0.
double slider_value(float x0, float x) noexcept {
  const double t = (double(x) - double(x0)) / double(k_slider_length);
  return std::clamp(std::round(t * 100.0), 0.0, 100.0);
}

void opacity_slider(AppCore& app, ui::Context& ctx, double percent, OpacityExchange& out) {
  if (!ui::in_pass(ctx)) return;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float h = 21.0f;
  // Wider than the track by a knob radius on each side, so the knob at 0 or 100 stays inside the
  // widget.
  ImGui::Dummy({k_slider_length + 2.0f * k_slider_knob, h});
  const float x0 = at.x + k_slider_knob;
  const ui::Rect r{{at.x, at.y}, {at.x + k_slider_length + 2.0f * k_slider_knob, at.y + h}};
  const ui::Response resp = ui::interact(ctx, ImGui::GetID("opacity_slider"), r, {true, true, true});
  control::add_shown_field(ctx, "opacity_slider", r);
  const std::string name = app.tr("Opacity");
  ui::access::Node node{resp.id, ui::access::Role::splitter, name};
  node.orientation = ui::access::Orientation::horizontal;
  node.value = percent;
  node.min = 0.0;
  node.max = 100.0;
  node.step = 1.0;
  ui::access::publish(ctx, std::move(node));
  double value = percent;
  // Pressed, dragged, or let go in this frame.
  out.gesture = out.gesture || resp.dragged || resp.drag_stopped;
  if (resp.dragged || resp.drag_stopped) {
    // Taken from the pointer's position and not its movement, so a press on the track brings the
    // knob there.
    value = slider_value(x0, ImGui::GetMousePos().x);
  } else if (resp.has_focus) {
    // Up counts as right and down as left. Opposite keys in one frame cancel out, and 99 with both
    // right and up stops at 100.
    const int right = int(ui::take_key(ctx, "ArrowRight")) + int(ui::take_key(ctx, "ArrowUp"));
    const int left = int(ui::take_key(ctx, "ArrowLeft")) + int(ui::take_key(ctx, "ArrowDown"));
    value = std::clamp(percent + double(right - left), 0.0, 100.0);
  }
  // Only a changed value is pending, so a knob kept still leads to a hold and not to another
  // preview.
  if (value != percent) {
    out.pending = value;
    out.pending_in_gesture = resp.dragged || resp.drag_stopped;
  }
  const theme::Tokens t = theme::Tokens::get(ctx);
  paint_here(ctx, [&](ui::Painter& p) {
    const float cy = (r.min.y + r.max.y) / 2.0f;
    const float knob = x0 + k_slider_length * float(value / 100.0);
    p.fill_rect({{x0, cy - k_slider_rail / 2.0f}, {x0 + k_slider_length, cy + k_slider_rail / 2.0f}}, t.control_border);
    p.fill_rect({{x0, cy - k_slider_rail / 2.0f}, {knob, cy + k_slider_rail / 2.0f}}, t.accent);
    p.fill_circle({knob, cy}, k_slider_knob, resp.hovered || resp.dragged ? t.text_strong : t.icon);
  });
}

// Returns true only when a preview was committed because the document or selection changed under
// it; the caller must then drop this frame's opacity input.
bool settle_opacity_preview(AppCore& app, ui::Context& ctx) {
  const PreviewTarget* target = ctx.memory().temporary<PreviewTarget>(preview_target_key());
  if (!target) return false;
  // The preview has already ended some other way, so the remembered target is stale.
  if (!app.live_preview_active) {
    ctx.memory().remove(preview_target_key());
    return false;
  }
  const engine::DocState* state = std::as_const(app.session).active();
  if (state && state->uid == target->uid && state->selection == target->selection) return false;
  // Copied out first: `target` points into the memory that the next line removes.
  const std::uint64_t uid = target->uid;
  ctx.memory().remove(preview_target_key());
  commit_on(app, uid);
  // The slider still held would go on previewing on the new target; it lets go instead.
  ui::stop_dragging(ctx);
  return true;
}

void appearance_section(AppCore& app, ui::Context& ui, const SelInfo& info) {
  if (!ui::in_pass(ui)) return;
  // The slider let go in this frame reports the end of its drag: that is no edit of the new target.
  const bool interrupted = settle_opacity_preview(app, ui);
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state) return;
  // One handle for the whole section, so both chips read the same document even if a command sent
  // from an earlier row replaces the one in `state`.
  const base::Shared<doc::Document> held = state->doc;
  const bool text_capable = only_text_frames(*state, info);
  const theme::Tokens t = theme::Tokens::get(ui);
  // 1.
  {
    const ui::Vec2 o = block(ui, 21).min;
    chip(app, ui, *held, sub(o, 4, 2, 17, 17), false, info.fill_swatch, text_capable);
    const std::string text = app.tr("Fill");
    paint_here(ui, [&](ui::Painter& p) {
      p.text({o.x + 34.0f, o.y + 10.5f - 7.0f}, k_label_size, t.text, rtl::Shown(ui, text).view());
    });
  }
  space(4);
  // 2.
  {
    const ui::Vec2 o = block(ui, 21).min;
    chip(app, ui, *held, sub(o, 4, 2, 17, 17), true, info.stroke_swatch, text_capable);
    if (link(app, ui, o, TR_NOOP("Stroke"))) show_panel(app, ui, "stroke");
    const auto weight = place_field(ui, sub(o, 96, 0, 69, 21), "sw",
                                    widgets::NumField::number("sw", info.stroke_weight, " pt", 3)
                                        .width(69.0f)
                                        .spinner()
                                        .range(0.0, k_max_weight)
                                        .presets({std::begin(k_weight_presets), std::end(k_weight_presets)}));
    place(ui, sub(o, 171, 0, 54, 21), [&](ui::Context& c) { return stroke_type_dropdown(app, c, info.stroke_type, 54.0f); });
    if (weight) send(app, "object.stroke", Json{{"weight", *weight}});
  }
  space(4);
  // 3.
  {
    const ui::Vec2 o = block(ui, 21).min;
    icon(ui, sub(o, 3, 1, 19, 19), "corner", t.accent);
    if (link(app, ui, o, TR_NOOP("Corner"))) menus::invoke::activate(app, "object.cornerOptions", Json());
    const auto shape = static_cast<CornerShape>(info.corner_shape);
    const auto size = place_field(
        ui, sub(o, 96, 0, 69, 21), "corner",
        widgets::NumField::measure("corner", info.corner_size, geom::Unit::points).width(69.0f).spinner().range(0.0, k_max_corner));
    place(ui, sub(o, 171, 0, 54, 21),
          [&](ui::Context& c) { return corner_type_dropdown(app, c, shape, info.corner_size, 54.0f); });
    // Shape and size go together: 5 typed on a corner of shape none sends rounded with 5, and on a
    // bevel sends bevel with 5.
    if (size)
      send(app, "object.cornerOptions", Json{{"shape", base::json::to_value(shape_for_size(shape))}, {"size", *size}});
  }
  space(4);
  // 4.
  OpacityExchange exchange;
  const double percent = opacity_percent(info.opacity);
  {
    const ui::Vec2 o = block(ui, 21).min;
    icon(ui, sub(o, 3, 1, 19, 19), "opacity", t.icon);
    if (link(app, ui, o, TR_NOOP("Opacity"))) show_panel(app, ui, "effects");
    const auto typed = place_field(ui, sub(o, 96, 0, 51, 21), "opacity",
                                   widgets::NumField::number("opacity", percent, "%", 0).width(51.0f).range(0.0, 100.0));
    if (typed) {
      exchange.pending = *typed;
      exchange.pending_in_gesture = false;
    }
    const ui::Response op = popup_button(ui, sub(o, 147, 0, 18, 21));
    // The popup hangs below the button with its right edge on the button's, so that in a panel at
    // the window's right edge it stays inside the window.
    ui::Response anchor = op;
    anchor.rect.min.x = op.rect.max.x - k_popup_width;
    ui::combo::Menu menu = ui::combo::Menu::with_popup(ui, ui::combo::popup_id(op.id), anchor);
    menu.width(k_popup_width).close_behavior(ui::combo::CloseBehavior::close_on_click_outside);
    // Only opens: a click on the button while the popup is open does not open it a second time.
    if (op.clicked && !menu.is_open(ui)) menu.open(ui);
    // Collected apart from `exchange`, so a slider change cannot overwrite a typed value; the
    // gesture is copied over either way.
    OpacityExchange slid;
    exchange.popup_drawn = menu.show(ui, [] {}, [&] { opacity_slider(app, ui, percent, slid); }, nullptr).shown;
    exchange.gesture = slid.gesture;
    // The field typed in this frame goes before a slider change of the same frame.
    if (!exchange.pending && slid.pending) {
      exchange.pending = slid.pending;
      exchange.pending_in_gesture = slid.pending_in_gesture;
    }
  }
  // 5.
  if (!interrupted) opacity_commands(app, ui, exchange);
  // 6.
  space(6);
  // Noted inside the block and acted on below, once the spacing override has gone out of scope.
  bool fitting = false, shadow = false;
  {
    const ui::scope::StyleVar spacing(ImGuiStyleVar_ItemSpacing, ImVec2{10.0f, 5.0f});
    // Recorded where scripts find widgets by name.
    const ui::Response fit = widgets::icon_toggle(ui, "frame-dashed", false, app.tr("Frame Fitting"));
    ui::rects::record(ui, fit.id, fit.rect);
    ImGui::SameLine();
    const ui::Response fx = widgets::icon_toggle(ui, "fx", info.shadow, app.tr("Effects: Drop Shadow"));
    ui::rects::record(ui, fx.id, fx.rect);
    fitting = fit.clicked;
    shadow = fx.clicked;
  }
  if (fitting) show_panel(app, ui, "textWrap");
  if (shadow) send(app, "object.dropShadow", Json{{"on", !info.shadow}});
}

}  // namespace vt::app_ui::panels::properties::object
