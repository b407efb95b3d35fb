/*
 * Draws the geometry, angle and turn controls for the selection and turns what the user commits
 * into commands. The box values come from the bounds in the selection summary, taken at the shared
 * reference point, while rotation, scale and shear come from a separate query. Each block first
 * draws its fields and gathers the commits, then sends at most one command carrying the same
 * reference point the values were shown at. The reference point and the constrain flag are read
 * once near the top, so a click on either takes effect in the next frame.
 */
#include "app-ui/panels/properties/transform.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/chrome/controls/place.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/kit/panel_query.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/num_field.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "ui/interact.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::properties::object {
namespace {

using Json = base::json::Value;

// The key serves twice: it names the member read from the query's answer and the member written
// into the command. x and y are offsets of the icon within the block, with the field 19 further
// right.
struct AngleField {
  std::string_view icon, tip, key, suffix, id;
  float x, y;
};
constexpr AngleField k_angle_fields[] = {
    {"tool-rotate", TR_NOOP("Rotation Angle"), "rotation", "°", "p_rot", 40, 0},
    {"tool-scale", TR_NOOP("Scale X Percentage"), "scaleX", "%", "p_sx", 120, 0},
    {"tool-shear", TR_NOOP("Shear X Angle"), "shear", "°", "p_shear", 40, 25},
    {"tool-scale", TR_NOOP("Scale Y Percentage"), "scaleY", "%", "p_sy", 120, 25},
};

/// A rotation by `angle` degrees, or a flip about `axis` when it is set.
struct TurnButton {
  std::string_view icon, tip, command;
  int angle;
  std::string_view axis;
  // An empty axis selects the angle form, so a flip's angle of 0 is never sent.
  [[nodiscard]] Json argument() const { return axis.empty() ? Json{{"angle", angle}} : Json{{"axis", axis}}; }
};
// Positive angles turn counterclockwise, which is why the clockwise button carries -90.
constexpr TurnButton k_turns[] = {
    {"rotate-clockwise", TR_NOOP("Rotate 90° Clockwise"), "transform.rotate", -90, {}},
    {"tool-rotate", TR_NOOP("Rotate 90° Counterclockwise"), "transform.rotate", 90, {}},
    {"flip-horizontal", TR_NOOP("Flip Horizontal"), "transform.flip", 0, "horizontal"},
    {"flip-vertical", TR_NOOP("Flip Vertical"), "transform.flip", 0, "vertical"},
};

// Gives no value when the query had no answer, the answer is not an object, or the member is
// missing or not a number; the field then receives no value rather than 0.
std::optional<double> number_member(const std::optional<Json>& info, std::string_view key) {
  if (!info || !info->is_object()) return std::nullopt;
  const auto it = info->find(key);
  return it != info->end() && it->is_number() ? std::optional(it->get<double>()) : std::nullopt;
}

/// The icon in the icon colour with its tip while hovered.
void tip_icon(AppCore& app, ui::Context& ui, ui::Rect r, std::string_view icon, std::string_view tip) {
  const theme::Tokens t = theme::Tokens::get(ui);
  paint_here(ui, [&](ui::Painter& p) { icons::paint(p, r, icon, t.icon); });
  // The icon is only painted and is no ImGui item, so hovering is tested by its rectangle. The
  // flag lets the tip show while another item, such as a field being edited, is active.
  if (ImGui::IsMouseHoveringRect({r.min.x, r.min.y}, {r.max.x, r.max.y}) &&
      ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) {
    const std::string text = app.tr(tip);
    rtl::tooltip(ui, text);
  }
}

/// Records the button where scripts find widgets by name: whether it was clicked.
bool found(ui::Context& ui, const ui::Response& r) {
  ui::rects::record(ui, r.id, r.rect);
  return r.clicked;
}

}  // namespace

Geometry geometry_at(const std::array<double, 4>& b, std::uint8_t ref) noexcept {
  ref = std::min<std::uint8_t>(ref, 8);
  const double w = b[2] - b[0], h = b[3] - b[1];
  // ref % 3 is the column and ref / 3, an integer division, the row; halving turns 0, 1, 2 into
  // start, middle and end. Bounds (10, 20, 110, 70) with ref 5 give column 2 and row 1, so x = 10
  // + 100 * 2 / 2 = 110 and y = 20 + 50 * 1 / 2 = 45.
  return {b[0] + w * (ref % 3) / 2.0, b[1] + h * (ref / 3) / 2.0, w, h};
}

std::optional<Json> geometry_command(const GeometryEdit& edit, const Geometry& shown, bool constrain, std::uint8_t ref) {
  Json out = Json::object();
  if (edit.x) out["x"] = *edit.x;
  if (edit.y) out["y"] = *edit.y;
  if (edit.width) out["width"] = *edit.width;
  if (edit.height) out["height"] = *edit.height;
  // 2. The other side follows in proportion, from the values shown before the edit.
  if (constrain) {
    // With 200 by 100 shown, a committed width of 50 brings a height of 50 / 200 * 100 = 25. A
    // shown width of 0 has no proportion and would divide by zero, so then only the width is sent.
    if (edit.width && !edit.height && shown.width > 0.0) out["height"] = *edit.width / shown.width * shown.height;
    if (edit.height && !edit.width && shown.height > 0.0) out["width"] = *edit.height / shown.height * shown.width;
  }
  // 3.
  if (out.empty()) return std::nullopt;
  // Added only after the empty test; earlier, it would make every frame look like an edit.
  out["ref"] = ref;
  return out;
}

void transform_section(AppCore& app, ui::Context& ui, const SelInfo& info) {
  if (!ui::in_pass(ui)) return;
  const std::uint8_t ref = std::min<std::uint8_t>(app.state.ref_point, 8);
  const Geometry shown = geometry_at(info.bounds, ref);
  const geom::Unit unit = units(app);
  // 1, 2.
  const ui::Vec2 o = block(ui, 46).min;
  // Only the stored point changes. The local ref stays as it was, so values committed in this
  // frame are sent with the point they were shown at.
  if (const auto point = ref_point_proxy(ui, sub(o, 5, 10, 26, 26), ref)) app.state.ref_point = *point;
  // 3.
  const bool constrain = temp_bool(ui, k_constrain_key, false);
  // 4.
  struct GeometryField {
    std::string_view caption, key;
    float label_x, label_w, field_x, y;
    double value;
    std::optional<double>* into;
  };
  // The table below holds pointers into this object, so it has to outlive the loop; each field
  // writes its commit, or nothing, through into.
  GeometryEdit edit;
  const GeometryField fields[] = {{"X:", "x", 40, 18, 59, 0, shown.x, &edit.x},
                                  {"W:", "width", 120, 19, 140, 0, shown.width, &edit.width},
                                  {"Y:", "y", 40, 18, 59, 25, shown.y, &edit.y},
                                  {"H:", "height", 120, 19, 140, 25, shown.height, &edit.height}};
  for (const GeometryField& f : fields) {
    place(ui, sub(o, f.label_x, f.y, f.label_w, 21), [&](ui::Context& c) { return widgets::caption_w(c, f.caption, f.label_w); });
    *f.into = place_field(ui, sub(o, f.field_x, f.y, 54, 21), f.key,
                          widgets::NumField::measure(std::string(f.key), f.value, unit).width(54.0f));
  }
  // 5.
  const bool flip = place(ui, sub(o, 200, 12, 22, 21), [&](ui::Context& c) {
    return found(c, widgets::icon_toggle_sized(c, constrain ? "link" : "link-broken", constrain,
                                               app.tr("Constrain proportions for width and height"), 22.0f, 21.0f));
  });
  if (flip) set_temp_bool(ui, k_constrain_key, !constrain);
  if (const std::optional<Json> command = geometry_command(edit, shown, constrain, ref))
    send(app, "transform.set", *command);
  // 6, 7.
  space(4);
  const std::optional<Json> values = query(app, ui, "transform.info", Json::object());
  const ui::Vec2 a = block(ui, 46).min;
  Json angles = Json::object();
  for (const AngleField& f : k_angle_fields) {
    tip_icon(app, ui, sub(a, f.x, f.y + 2, 17, 17), f.icon, f.tip);
    const auto v = place_field(ui, sub(a, f.x + 19, f.y, 54, 21), f.id,
                               widgets::NumField::number(std::string(f.id), number_member(values, f.key),
                                                         std::string(f.suffix), 1)
                                   .width(54.0f));
    if (v) angles[std::string(f.key)] = *v;
  }
  // All angle and scale commits of the frame share one command, separate from the one for the box.
  if (!angles.empty()) {
    angles["ref"] = ref;
    send(app, "transform.set", std::move(angles));
  }
  // 8.
  space(2);
  // Points into the constant table and is used after the loop, so the whole row is laid out before
  // the command goes out.
  const TurnButton* turn = nullptr;
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 36.0f);
  for (std::size_t k = 0; k < std::size(k_turns); ++k) {
    if (k > 0) ImGui::SameLine(0.0f, 10.0f);
    if (found(ui, widgets::icon_toggle(ui, k_turns[k].icon, false, app.tr(k_turns[k].tip)))) turn = &k_turns[k];
  }
  if (turn) send(app, turn->command, turn->argument());
  // 9.
  if (widgets::more_options(ui, app.state.language).clicked) show_panel(app, ui, "info");
}

}  // namespace vt::app_ui::panels::properties::object
