/*
 * Draws one row of fixed-height control groups for the selection and turns clicks and entered
 * values into commands. In a frame, show has gather build one Inputs snapshot, walks the row's
 * slots and hands the snapshot to the drawing function matching the slot's name. Those functions
 * lay out widgets, while the command builders below them do no drawing and only compute an id and
 * parameters for run to send. The snapshot is not refreshed within the frame, so a change shows no
 * earlier than the next gather. State that outlives the frame sits elsewhere: the reference point
 * in app.state, the constrain toggles under their keys. The row relies on group restoring the
 * layout cursor, because show places the next group with SameLine.
 */
#include "app-ui/chrome/object_control/object_control.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/chrome/draw_kit.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/chrome/controls/pickers.h"
#include "app-ui/chrome/controls/place.h"
#include "app-ui/chrome/controls/paint.h"
#include "app-ui/chrome/controls/ref_point.h"
#include "app-ui/kit/panel_query.h"
#include "app-ui/chrome/controls/swatch_list.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/num_field.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/scopes.h"

namespace vt::app_ui::object_control {
namespace {

using Json = base::json::Value;
using chrome::draw::im;
using panels::properties::place;
using panels::properties::sub;

// The names must match those tested in show's drawer; a slot with an unknown name is skipped.
// Widths follow from the offsets used by the drawing functions: transform is 126 + 20 + 68 = 214,
// fitting is 4 × 24 + 20 = 116. Change both together, or cells run into the next group.
constexpr Slot k_slots[] = {
    {"reference", 26.0f, false}, {"dimensions", 236.0f, false}, {"transform", 214.0f, true},
    {"rotate_flip", 44.0f, true}, {"appearance", 224.0f, true}, {"wrap", 68.0f, true},
    {"corners", 102.0f, true},   {"fitting", 116.0f, true},     {"align", 68.0f, true},
};

// The order fixes the place on screen: rotate_flip_group fills a column of two before starting the
// next. For the rotations the value is text that button_command turns into a number; for the flips
// it is the axis.
constexpr Button k_buttons[] = {
    {"tool-rotate", TR_NOOP("Rotate 90° Counterclockwise"), false, "90"},
    {"rotate-clockwise", TR_NOOP("Rotate 90° Clockwise"), false, "-90"},
    {"flip-horizontal", TR_NOOP("Flip Horizontal"), true, "horizontal"},
    {"flip-vertical", TR_NOOP("Flip Vertical"), true, "vertical"},
};

// The second member is both the mode sent by wrap_command and the text compared with the summary's
// wrap_mode to light the current button, so the two spellings must agree.
constexpr GridButton k_wrap[] = {
    {"wrap-none", "none", TR_NOOP("No Text Wrap")},
    {"wrap-bbox", "boundingBox", TR_NOOP("Wrap Around Bounding Box")},
    {"wrap-contour", "contour", TR_NOOP("Wrap Around Object Shape")},
    {"wrap-jump", "jumpObject", TR_NOOP("Jump Object")},
    {"wrap-next", "jumpToNextColumn", TR_NOOP("Jump to Next Column")},
};
constexpr GridButton k_align[] = {
    {"objalign-left", "left", TR_NOOP("Align left edges")},
    {"objalign-hcenter", "hcenter", TR_NOOP("Align horizontal centers")},
    {"objalign-right", "right", TR_NOOP("Align right edges")},
    {"objalign-top", "top", TR_NOOP("Align top edges")},
    {"objalign-vcenter", "vcenter", TR_NOOP("Align vertical centers")},
    {"objalign-bottom", "bottom", TR_NOOP("Align bottom edges")},
};
constexpr GridButton k_fit[] = {
    {"fit-fill", "fillProportionally", TR_NOOP("Fill Frame Proportionally")},
    {"fit-prop", "fitProportionally", TR_NOOP("Fit Content Proportionally")},
    {"fit-content", "fitContentToFrame", TR_NOOP("Fit Content to Frame")},
    {"fit-frame", "fitFrameToContent", TR_NOOP("Fit Frame to Content")},
    {"fit-center", "centerContent", TR_NOOP("Center Content")},
};
// Used twice, as the field's upper range and as the clamp in columns_command, so a count that
// reaches the command by another route is held to the same limit.
constexpr double k_max_columns = 100.0;
constexpr double k_max_weight = 1000.0;
constexpr double k_max_corner = 1000.0;

/// A stored shape byte past the last shape reads as none.
geom::CornerShape shape_of(std::uint8_t stored) noexcept {
  // The byte is compared before it is cast, so no value above fancy ever becomes a CornerShape.
  return stored <= std::uint8_t(geom::CornerShape::fancy) ? geom::CornerShape(stored) : geom::CornerShape::none;
}

/// A finite number or none: outside values must not carry NaN or infinity into a command.
std::optional<double> finite(double v) { return std::isfinite(v) ? std::optional(v) : std::nullopt; }

void separator(ui::Context& ui) {
  const theme::Tokens t = theme::Tokens::get(ui);
  // The dummy item claims 4 × 46 units in the layout, and the line is then painted through its
  // middle, 2 units from the left edge.
  ImGui::Dummy({k_separator_width, k_group_height});
  const ImVec2 lo = ImGui::GetItemRectMin();
  const float x = lo.x + k_separator_width * 0.5f;
  ImGui::GetWindowDrawList()->AddLine({x, lo.y}, {x, lo.y + k_group_height}, im(t.divider), 1.0f);
}

/// An icon button whose place scripts and tests can find and click.
ui::Response icon_button(ui::Context& ui, std::string_view name, bool selected, const std::string& tooltip) {
  const ui::Response r = icons::button(ui, name, selected, tooltip, 20.0f);
  // An id of 0 names no item, so nothing is recorded for it.
  if (r.id != 0) ui::rects::record(ui, r.id, r.rect);
  return r;
}

// The result of the command is dropped; callers learn of its effect only through a later gather.
void run(AppCore& app, const Command& c) { (void)app.run(c.id, c.params); }

void reference_group(AppCore& app, ui::Context& ui, const Inputs& in, ui::Rect r) {
  // A 26 × 26 square about the group's centre, which takes up the full 26 units of the "reference"
  // slot's width.
  const ui::Vec2 c{(r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f};
  // The new point goes to app.state and not into the snapshot, so groups drawn later in this frame
  // still measure from the old point.
  if (const auto point = panels::properties::object::ref_point_proxy(ui, {{c.x - 13, c.y - 13}, {c.x + 13, c.y + 13}}, in.ref))
    app.state.ref_point = *point;
}

void dimensions_group(AppCore& app, ui::Context& ui, const Inputs& in, ui::Rect r) {
  // Drawn ahead of the fields because its returned state, which already includes a click in this
  // frame, decides what their commands contain.
  const bool constrain = toggle(ui, r.min, "constrain_wh", app.tr("Constrain proportions"), 216.0f);
  static constexpr std::string_view k_labels[] = {"X:", "W:", "Y:", "H:"};
  for (std::size_t k = 0; k < k_dimension_keys.size(); ++k) {
    const std::string_view key = k_dimension_keys[k];
    // Index to grid: 0 is X at the top left, 1 is W at the top right, 2 is Y below X, 3 is H below
    // W. The labels must keep the order of k_dimension_keys.
    const float col = float(k % 2), row = float(k / 2);
    const float y = row * k_row_step;
    place(ui, sub(r.min, col * 108.0f, y, 14, 21), [&](ui::Context& c) { return widgets::caption_w(c, k_labels[k], 14.0f); });
    // A field showing a guide uses the guide's own unit and stays enabled even with nothing
    // selected.
    const bool guide = shows_guide(in, key);
    const geom::Unit unit = guide ? in.guide->unit : in.unit;
    const std::string id = key == "x" ? "cx" : key == "width" ? "cw" : key == "y" ? "cy" : "ch";
    // Lasts to the end of this pass of the loop, so the caption placed above is not greyed with
    // its field.
    const ui::scope::Disabled off(!(in.selected() || guide));
    const std::optional<double> v = panels::properties::place_field(
        ui, sub(r.min, col * 108.0f + 15.0f, y, 86, 21), "bar:" + id,
        widgets::NumField::measure(id, dimension_value(in, key), unit).width(86.0f).spinner());
    if (v) run(app, dimension_command(in, key, *v, constrain));
  }
}

void transform_group(AppCore& app, ui::Context& ui, const Inputs& in, ui::Rect r) {
  // Has its own key, so constraining the scale is independent of constraining width and height.
  const bool constrain = toggle(ui, r.min, "ctl_constrain_scale", app.tr("Constrain proportions"), 102.0f);
  const struct {
    std::string_view key, icon, tip, suffix;
    float icon_x, width;
    int row;
  } fields[] = {
      {"scaleX", "tool-scale", TR_NOOP("Scale X Percentage"), "%", 0, 78, 0},
      {"rotation", "tool-rotate", TR_NOOP("Rotation Angle"), "°", 126, 68, 0},
      {"scaleY", "tool-scale", TR_NOOP("Scale Y Percentage"), "%", 0, 78, 1},
      {"shear", "tool-shear", TR_NOOP("Shear X Angle"), "°", 126, 68, 1},
  };
  for (const auto& f : fields) {
    icon(ui, r.min, f.row, f.icon, app.tr(f.tip), f.icon_x);
    // Opened after the icon, which therefore keeps its normal look when nothing is selected.
    const ui::scope::Disabled off(!in.selected());
    const std::optional<double> v = panels::properties::place_field(
        ui, sub(r.min, f.icon_x + 20.0f, float(f.row) * k_row_step, f.width, 21), "bar:" + std::string(f.key),
        widgets::NumField::number(std::string(f.key), report_number(in, f.key), std::string(f.suffix), 1)
            .width(f.width)
            .spinner());
    if (v) run(app, transform_command(in, f.key, *v, constrain));
  }
}

void rotate_flip_group(AppCore& app, ui::Context& ui, const Inputs& in, ui::Rect r) {
  const auto buttons = rotate_flip_buttons();
  for (std::size_t k = 0; k < buttons.size(); ++k) {
    const Button& b = buttons[k];
    // Column first: buttons 0 and 1 land at (0, 0) and (0, 25), buttons 2 and 3 at (24, 0) and
    // (24, 25).
    const bool clicked = cell(ui, sub(r.min, float(k / 2) * 24.0f, float(k % 2) * k_row_step, 20, 21), in.selected(),
                              [&](ui::Context& c) { return icon_button(c, b.icon, false, app.tr(b.tooltip)).clicked; });
    if (clicked) run(app, button_command(b, in.ref));
  }
}

/// Three columns of 20 × 21 buttons, 24 apart; the one clicked in this frame.
std::optional<std::size_t> button_grid(AppCore& app, ui::Context& ui, const Inputs& in, ui::Rect r,
                                       std::span<const GridButton> buttons, std::string_view selected) {
  std::optional<std::size_t> clicked;
  const ui::scope::Disabled off(!in.selected());
  for (std::size_t k = 0; k < buttons.size(); ++k) {
    const GridButton& b = buttons[k];
    // Without a selection no button is lit, whatever value was passed in.
    const bool on = in.selected() && b.value == selected;
    // Row first, unlike the rotate and flip buttons: index 4 lands at column 1, row 1, that is
    // (24, 25).
    if (place(ui, sub(r.min, float(k % 3) * 24.0f, float(k / 3) * k_row_step, 20, 21),
              [&](ui::Context& c) { return icon_button(c, b.icon, on, app.tr(b.tooltip)).clicked; }))
      clicked = k;
  }
  return clicked;
}

void wrap_group(AppCore& app, ui::Context& ui, const Inputs& in, ui::Rect r) {
  const auto buttons = wrap_buttons();
  // The returned index refers to the same span that was drawn, so it can be used on it directly.
  if (const auto k = button_grid(app, ui, in, r, buttons, in.info ? in.info->wrap_mode : std::string_view{}))
    run(app, wrap_command(buttons[*k]));
}

void align_group(AppCore& app, ui::Context& ui, const Inputs& in, ui::Rect r) {
  const auto buttons = align_buttons();
  if (const auto k = button_grid(app, ui, in, r, buttons, {})) run(app, align_command(buttons[*k]));
}

void fitting_group(AppCore& app, ui::Context& ui, const Inputs& in, ui::Rect r) {
  const bool graphic = in.info && in.info->is_graphic;
  // Stricter than the other groups: a selection whose summary does not have is_graphic set greys
  // the buttons and the checkbox alike.
  const ui::scope::Disabled off(!graphic);
  const auto buttons = fit_buttons();
  for (std::size_t k = 0; k < buttons.size(); ++k) {
    const GridButton& b = buttons[k];
    if (place(ui, sub(r.min, float(k) * 24.0f, 0, 20, 21),
              [&](ui::Context& c) { return icon_button(c, b.icon, false, app.tr(b.tooltip)).clicked; }))
      run(app, fit_command(b));
  }
  // A local copy, since the snapshot is const. The checkbox flips it on a click, so the command
  // below carries the new state and not the old one.
  bool on = in.auto_fit;
  if (place(ui, sub(r.min, 0, k_row_step, r.width(), 21),
            [&](ui::Context& c) { return widgets::checkbox(c, app.tr("Auto-Fit"), on).clicked; }))
    run(app, auto_fit_command(on));
}

void columns_group(AppCore& app, ui::Context& ui, const Inputs& in, ui::Rect r) {
  place(ui, sub(r.min, 0, 0, r.width(), 21), [&](ui::Context& c) { return widgets::caption(c, app.tr("Columns")); });
  // The count is widened to double for the number field; without a count the field is empty.
  const std::optional<double> count = in.info && in.info->columns ? std::optional(double(*in.info->columns)) : std::nullopt;
  const std::optional<double> v = panels::properties::place_field(
      ui, sub(r.min, 0, k_row_step, 48, 21), "bar:ccols",
      widgets::NumField::number("ccols", count, "", 0).width(48.0f).range(1.0, k_max_columns).spinner());
  // The field's value still passes through columns_command, which gives nothing for a value that
  // is not finite.
  if (v)
    if (const auto c = columns_command(*v)) run(app, *c);
}


/// A number field in its cell, recorded under "bar:" and its id for scripts.
std::optional<double> field_cell(ui::Context& ui, ui::Rect r, bool enabled, widgets::NumField field) {
  const ui::scope::Disabled off(!enabled);
  return panels::properties::place_field(ui, r, "bar:" + field.id(), field.enabled(enabled));
}

/// A swatch chooser chip at (0, `row`) of the group; its tooltip once a document is open.
void swatch_cell(AppCore& app, ui::Context& ui, const Inputs& in, ui::Rect r, int row, std::string_view id,
                 std::string_view tip, const panels::SwatchAction& action) {
  // The row picks the swatch as well as the position: row 0 reads the fill, any other row the
  // stroke.
  const std::optional<std::string_view> current =
      in.info ? std::optional<std::string_view>(row == 0 ? in.info->fill_swatch : in.info->stroke_swatch) : std::nullopt;
  // Enabled even without a selection; the chooser then gets no current swatch.
  const std::optional<ui::Response> chip =
      cell(ui, sub(r.min, 0, float(row) * k_row_step, 30, 21), true,
           [&](ui::Context& c) { return panels::swatch_picker(app, c, id, current, action); });
  if (chip && chip->hovered) rtl::tooltip(ui, app.tr(tip));
}

void appearance_group(AppCore& app, ui::Context& ui, const Inputs& in, ui::Rect r) {
  swatch_cell(app, ui, in, r, 0, "ctlfill", "Fill", panels::fill_action());
  swatch_cell(app, ui, in, r, 1, "ctlstroke", "Stroke", panels::stroke_action());
  // The chooser shows a fill chip; the stroke reads as a ring over the chrome's ground.
  if (const engine::DocState* state = std::as_const(app.session).active()) {
    const StrokeChip look = stroke_chip(*state->doc, in);
    // Matches the stroke chip in row 1: the extra 1.5 centres 18 units in the row's 21.
    const ui::Rect square = sub(r.min, 0, k_row_step + 1.5f, 18, 18);
    const theme::Tokens t = theme::Tokens::get(ui);
    // Must follow the swatch cells, because this paint covers the chip the chooser has just drawn.
    panels::properties::paint_here(ui, [&](ui::Painter& p) {
      if (look.look == StrokeChip::Look::ring) {
        // The ring is a full square with its middle painted over in the panel colour: 18 − 2 × 5.4
        // leaves a hole of 7.2 units and a band of 5.4.
        widgets::paint_chip(p, square, look.paint);
        p.fill_rect({{square.min.x + k_ring_inset, square.min.y + k_ring_inset},
                     {square.max.x - k_ring_inset, square.max.y - k_ring_inset}},
                    t.panel_bg);
      } else {
        widgets::paint_stroke_chip(p, square, look.paint, t.panel_bg);
      }
    });
  }
  const bool on = in.selected();
  icon(ui, r.min, 0, "panel-stroke", app.tr("Stroke Weight"), 36.0f);
  const std::optional<double> weight = field_cell(
      ui, sub(r.min, 56, 0, 74, 21), on,
      widgets::NumField::number("csw", in.info ? std::optional(in.info->stroke_weight) : std::nullopt, " pt", 3)
          .width(74.0f)
          .range(0.0, k_max_weight)
          .spinner());
  if (weight) run(app, weight_command(*weight));
  cell(ui, sub(r.min, 36, k_row_step, 94, 21), on, [&](ui::Context& c) {
    return panels::properties::object::stroke_type_dropdown(app, c, in.info ? std::string_view(in.info->stroke_type) : "solid", 94.0f);
  });
  icon(ui, r.min, 0, "opacity", app.tr("Opacity"), 138.0f);
  // The field works in percent while the snapshot holds a fraction; opacity_percent and
  // opacity_command convert in opposite directions and must stay a pair.
  const std::optional<double> opacity = field_cell(
      ui, sub(r.min, 158, 0, 66, 21), on,
      widgets::NumField::number("cop", opacity_percent(in), "%", 0).width(66.0f).range(0.0, 100.0).spinner());
  if (opacity) run(app, opacity_command(*opacity));
  const bool shadow = in.info && in.info->shadow;
  const ui::Response fx = cell(ui, sub(r.min, 138, k_row_step, 20, 21), on,
                               [&](ui::Context& c) { return icon_button(c, "fx", shadow, app.tr("Effects")); });
  // Computed once, inside the group's id scope, and shared by the open and begin calls; the popup
  // appears only if both get the same id.
  const ImGuiID menu = ImGui::GetID("effects_menu");
  if (fx.clicked) ImGui::OpenPopupEx(menu);
  // Set on frames without the popup too. ImGui discards the position when BeginPopupEx finds the
  // popup closed, so it does not move another window.
  ImGui::SetNextWindowPos({fx.rect.min.x, fx.rect.max.y});
  if (ImGui::BeginPopupEx(menu, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove)) {
    const std::string label = app.tr("Drop Shadow");
    const bool chosen = ImGui::Selectable(rtl::Shown(ui, label).c_str(), shadow);
    // GetItemID and the rectangle calls refer to the last submitted item, so no other widget may
    // come between them and the Selectable. The plain label is published, not the form prepared
    // for display.
    ui::access::publish(ui, {.id = ImGui::GetItemID(), .role = ui::access::Role::button, .label = label});
    const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
    ui::rects::record(ui, ImGui::GetItemID(), {{lo.x, lo.y}, {hi.x, hi.y}});
    if (chosen) {
      // Sends no on or off value: the same command goes out whether the shadow is present or not.
      run(app, {"object.dropShadow", Json::object()});
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
}

void corners_group(AppCore& app, ui::Context& ui, const Inputs& in, ui::Rect r) {
  const bool on = in.selected();
  icon(ui, r.min, 0, "corner", app.tr("Corner Size"), 0.0f);
  const std::optional<double> size = field_cell(
      ui, sub(r.min, 22, 0, 80, 21), on,
      widgets::NumField::measure("corner", in.info ? std::optional(in.info->corner_size) : std::nullopt, in.unit)
          .width(80.0f)
          .range(0.0, k_max_corner)
          .spinner());
  if (size) run(app, corner_size_command(in, *size));
  // Read for the dropdown only; the size command above works out its own shape through size_shape.
  const geom::CornerShape shape = in.info ? shape_of(in.info->corner_shape) : geom::CornerShape::none;
  cell(ui, sub(r.min, 0, k_row_step, 102, 21), on, [&](ui::Context& c) {
    return panels::properties::object::corner_type_dropdown(app, c, shape, in.info ? in.info->corner_size : 0.0, 102.0f);
  });
}

}  // namespace

// These spans view constants with static lifetime, so callers may keep them past the frame.
std::span<const GridButton> wrap_buttons() noexcept { return k_wrap; }
std::span<const GridButton> align_buttons() noexcept { return k_align; }
std::span<const GridButton> fit_buttons() noexcept { return k_fit; }
Command fit_command(const GridButton& b) { return {"object.fit", Json{{"mode", b.value}}}; }
Command auto_fit_command(bool on) { return {"object.fittingOptions", Json{{"autoFit", on}}}; }
Command wrap_command(const GridButton& b) { return {"object.textWrap", Json{{"mode", b.value}}}; }
Command align_command(const GridButton& b) { return {"object.align", Json{{"edge", b.value}}}; }

Command weight_command(double points) { return {"object.stroke", Json{{"weight", points}}}; }
// An entry of 45 goes out as 0.45. Nothing is clamped here; the limit of 0 to 100 is set on the
// field.
Command opacity_command(double percent) { return {"object.opacity", Json{{"opacity", percent / 100.0}}}; }

std::optional<double> opacity_percent(const Inputs& in) {
  return in.info ? finite(in.info->opacity * 100.0) : std::nullopt;
}

geom::CornerShape size_shape(const Inputs& in) noexcept {
  // A stored byte out of range ends up as rounded too, since shape_of first turns it into none.
  const geom::CornerShape s = in.info ? shape_of(in.info->corner_shape) : geom::CornerShape::none;
  return s == geom::CornerShape::none ? geom::CornerShape::rounded : s;
}

Command corner_size_command(const Inputs& in, double points) {
  return {"object.cornerOptions", Json{{"shape", base::json::to_value(size_shape(in))}, {"size", points}}};
}

StrokeChip stroke_chip(const doc::Document& doc, const Inputs& in) {
  if (!in.info) return {StrokeChip::Look::stroke, {.solid = k_unselected_stroke, .gradient = std::nullopt}};
  widgets::Paint paint = widgets::swatch_colors(doc, in.info->stroke_swatch, 1.0f);
  // Worked out before the paint is moved into the result on the next line. A solid colour wins
  // over a gradient when both are present.
  const bool ring = !paint.solid && paint.gradient;
  return {ring ? StrokeChip::Look::ring : StrokeChip::Look::stroke, std::move(paint)};
}

std::optional<Command> columns_command(double entered) {
  if (!std::isfinite(entered)) return std::nullopt;
  // Finiteness is checked first and the clamp comes before the cast, because converting NaN or an
  // out-of-range double to an integer is undefined. So 3.7 gives 3, 0.4 gives 0 and then 1, and
  // 250 gives 100.
  const auto n = static_cast<std::uint32_t>(std::clamp(std::trunc(entered), 1.0, k_max_columns));
  return Command{"object.textFrameOptions", Json{{"columns", n}}};
}

std::vector<Slot> slots(bool columns, float width) {
  std::vector<Slot> out(std::begin(k_slots), std::end(k_slots));
  // Goes last in the row, and its width is passed in because it depends on the translated title.
  if (columns) out.push_back({"columns", width, true});
  return out;
}

float columns_width(float title_width) noexcept {
  // Never narrower than the 48-unit number field below the title. A title of 52.3 gives 54.3,
  // rounded up to 55; a width that is not finite falls back to 48.
  return std::max(48.0f, std::ceil(std::isfinite(title_width) ? title_width + 2.0f : 0.0f));
}

bool shows_guide(const Inputs& in, std::string_view key) noexcept {
  if (!in.guide) return false;
  // Row 0 of a guide belongs to X and row 1 to Y; the width and height fields never show one.
  return (key == "x" && in.guide->row() == 0) || (key == "y" && in.guide->row() == 1);
}

std::optional<double> dimension_value(const Inputs& in, std::string_view key) {
  // A guide takes precedence over a selection, so the three fields that do not show it are empty
  // even when objects are selected.
  if (in.guide) return shows_guide(in, key) ? std::optional(in.guide->value) : std::nullopt;
  if (!in.info) return std::nullopt;
  const auto& b = in.info->bounds;
  // The reference point counts along a 3 × 3 grid row by row: the remainder gives the column, the
  // quotient the row, in steps of half the size. For bounds 10, 20, 110, 70 and point 5 (column 2,
  // row 1), x is 10 + 100 = 110 and y is 20 + 25 = 45.
  const std::uint8_t ref = chrome::ref_point(in.ref);
  const double w = b[2] - b[0], h = b[3] - b[1];
  if (key == "x") return finite(b[0] + (ref % 3) * 0.5 * w);
  if (key == "y") return finite(b[1] + (ref / 3) * 0.5 * h);
  if (key == "width") return finite(w);
  if (key == "height") return finite(h);
  return std::nullopt;
}

Command dimension_command(const Inputs& in, std::string_view key, double v, bool constrain) {
  // Tested first, so a value typed into a guide's field moves the guide and leaves the selected
  // objects alone.
  if (shows_guide(in, key)) return {"guide.move", in.guide->move_to(v)};
  Json p{{std::string(key), v}};
  // Constraining adds the other side at the current ratio: with 100 × 50, entering a width of 80
  // adds a height of 50 × 80 / 100 = 40. A side of zero has no ratio, so then only the entered
  // value is sent.
  if (constrain && in.info && (key == "width" || key == "height")) {
    const auto& b = in.info->bounds;
    const double w = b[2] - b[0], h = b[3] - b[1];
    if (key == "width" && w > 0.0) {
      if (const auto other = finite(h * v / w)) p["height"] = *other;
    } else if (key == "height" && h > 0.0) {
      if (const auto other = finite(w * v / h)) p["width"] = *other;
    }
  }
  // The same point dimension_value measured from, so the command names the point that the shown
  // position belonged to.
  p["ref"] = chrome::ref_point(in.ref);
  return {"transform.set", std::move(p)};
}

std::optional<double> report_number(const Inputs& in, std::string_view key) {
  // The report may be absent or not an object; both give an empty field, as do a missing key and a
  // value that is not a finite number.
  if (!in.report || !in.report->is_object()) return std::nullopt;
  const auto it = in.report->find(key);
  return it != in.report->end() && it->is_number() ? finite(it->get<double>()) : std::nullopt;
}

Command transform_command(const Inputs& in, std::string_view key, double v, bool constrain_scale) {
  Json p{{std::string(key), v}};
  if (constrain_scale && (key == "scaleX" || key == "scaleY")) {
    const std::string_view other_key = key == "scaleX" ? "scaleY" : "scaleX";
    const std::optional<double> c = report_number(in, key), o = report_number(in, other_key);
    // Keeps the ratio between the two scales and does not make them equal: with 50 and 80,
    // entering 75 for the first gives 75 × 80 / 50 = 120 for the second. The absolute value lets
    // negative scales through, while a current scale within 0.01 of zero is not divided by, and
    // only the entered one changes.
    if (c && o && std::abs(*c) > 0.01)
      if (const auto other = finite(v * *o / *c)) p[std::string(other_key)] = *other;
  }
  p["ref"] = chrome::ref_point(in.ref);
  return {"transform.set", std::move(p)};
}

std::span<const Button> rotate_flip_buttons() noexcept { return k_buttons; }

Command button_command(const Button& b, std::uint8_t ref) {
  const std::uint8_t a = chrome::ref_point(ref);
  if (b.flip) return {"transform.flip", Json{{"axis", b.value}, {"ref", a}}};
  // The angle goes out as a number, not as the table's text; any value other than "90" gives −90.
  return {"transform.rotate", Json{{"angle", b.value == "90" ? 90 : -90}, {"ref", a}}};
}

void group(ui::Context& ui, std::string_view name, float width, const std::function<void(ui::Rect)>& body) {
  if (!ui::in_pass(ui)) return;
  // Reserves the whole rectangle as a single item, so the row advances by the group's width
  // whatever the body draws.
  ImGui::Dummy({width, k_group_height});
  const ImVec2 lo = ImGui::GetItemRectMin();
  const ui::Rect r{{lo.x, lo.y}, {lo.x + width, lo.y + k_group_height}};
  // The cells inside place themselves; the next group still follows on this line.
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  // Saved after the dummy item and before the body. SameLine continues from the previous line's
  // position, which the cells overwrite; without the restore the next group would start after the
  // last cell.
  const ImVec2 prev_line = w->DC.CursorPosPrevLine, cursor = w->DC.CursorPos;
  {
    // Scopes ids by group name, so widgets with equal ids in two groups do not clash. The inner
    // block ends the scope before the cursor is restored.
    const ui::scope::Id scoped{std::string("object_control/").append(name).c_str()};
    body(r);
  }
  w->DC.CursorPosPrevLine = prev_line;
  w->DC.CursorPos = cursor;
  // Makes the group's full rectangle the last item, so queries after this call do not see the last
  // cell of the body.
  ImGui::SetLastItemData(ImGui::GetID("group"), ImGuiItemFlags_None, ImGuiItemStatusFlags_None, {{r.min.x, r.min.y}, {r.max.x, r.max.y}});
}

bool toggle(ui::Context& ui, ui::Vec2 origin, std::string_view key, std::string_view tooltip, float x) {
  const bool on = panels::properties::temp_bool(ui, key, false);
  // The offset of 12.5 centres the 21-unit button in the group's height: (46 − 21) / 2.
  const bool clicked = place(ui, sub(origin, x, 12.5f, 20, 21), [&](ui::Context& c) {
    return widgets::icon_toggle_sized(c, on ? "link" : "link-broken", on, tooltip, 20.0f, 21.0f).clicked;
  });
  if (!clicked) return on;
  panels::properties::set_temp_bool(ui, key, !on);
  // The flipped state is returned at once, so fields drawn afterwards obey it in this frame,
  // although the icon just drawn still shows the old one.
  return !on;
}

void icon(ui::Context& ui, ui::Vec2 origin, int row, std::string_view name, std::string_view tooltip, float x) {
  const theme::Tokens t = theme::Tokens::get(ui);
  // The extra 2.5 centres 16 units in the 21-unit row.
  const ui::Rect r = sub(origin, x, float(row) * k_row_step + 2.5f, 16, 16);
  panels::properties::paint_here(ui, [&](ui::Painter& p) { icons::paint(p, r, name, t.icon); });
  // The icon is only painted and has no id of its own, so one is made for accessibility. The row
  // is part of it because transform_group uses "tool-scale" in both rows.
  const ImGuiID id = ImGui::GetID(fmt::format("caption/{}/{}", name, row).c_str());
  ui::access::publish(ui, {.id = id, .role = ui::access::Role::label, .label = std::string(tooltip)});
  if (ImGui::IsMouseHoveringRect({r.min.x, r.min.y}, {r.max.x, r.max.y}))
    rtl::tooltip(ui, tooltip);
}

Inputs gather(AppCore& app, ui::Context& ui) {
  Inputs in;
  in.unit = panels::properties::units(app);
  in.info = panels::sel_info(app);
  in.guide = panels::guide_field(app);
  in.ref = chrome::ref_point(app.state.ref_point);
  // The query is skipped without a selection, which leaves the report empty and the transform
  // fields blank.
  if (in.info) in.report = panels::query(app, ui, "transform.info", Json::object());
  // Only the first selected item decides; an item that is not found or has no graphic leaves
  // auto_fit false.
  if (const engine::DocState* state = std::as_const(app.session).active(); state && !state->selection.items.empty())
    if (const doc::Item* first = state->doc->item(state->selection.items.front()))
      if (const doc::Graphic* g = first->graphic()) in.auto_fit = g->auto_fit != doc::Fitting::none;
  return in;
}

void show(AppCore& app, ui::Context& ui) {
  if (!ui::in_pass(ui)) return;
  const Inputs in = gather(app, ui);
  using Draw = void (*)(AppCore&, ui::Context&, const Inputs&, ui::Rect);
  const auto drawer = [](std::string_view g) -> Draw {
    if (g == "reference") return reference_group;
    if (g == "dimensions") return dimensions_group;
    if (g == "transform") return transform_group;
    if (g == "rotate_flip") return rotate_flip_group;
    if (g == "appearance") return appearance_group;
    if (g == "corners") return corners_group;
    if (g == "wrap") return wrap_group;
    if (g == "align") return align_group;
    if (g == "fitting") return fitting_group;
    if (g == "columns") return columns_group;
    return nullptr;
  };
  const bool columns = in.info && in.info->is_text_frame && in.info->columns.has_value();
  // Measured from the translated title in the current font, so the group grows with a longer
  // translation.
  const float title = ImGui::CalcTextSize(app.tr("Columns").c_str()).x;
  bool first = true;
  for (const Slot& s : slots(columns, columns_width(title))) {
    const Draw draw = drawer(s.group);
    // Skips before the first flag or SameLine is touched, so an unknown name leaves no gap in the
    // row.
    if (draw == nullptr) continue;
    if (!first) ImGui::SameLine(0.0f, 0.0f);
    first = false;
    if (s.separator_before) {
      // The separator is an item of its own, hence a second SameLine to keep the group on the same
      // line.
      separator(ui);
      ImGui::SameLine(0.0f, 0.0f);
    }
    group(ui, s.group, s.width, [&](ui::Rect r) { draw(app, ui, in, r); });
  }
}

}  // namespace vt::app_ui::object_control
