/*
 * Draws the Cell Options dialog for one frame, straight from the dialog's fields: first the edge
 * proxy and stroke rows, then the fill's colour and tint. Widgets write what the user changes back
 * into those fields, so nothing is kept here between frames and no command that sets the cells is
 * run. A change of edges goes through `reseed_cell_stroke` before the stroke rows are built,
 * because they must show the values of the edges now chosen. The body reaches the dialog only once
 * `connect_cell_options` has registered it.
 */
#include "app-ui/dialogs/cell_options_body.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/object_dialogs.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/panels/cell_stroke.h"
#include "app-ui/panels/named_field.h"
#include "app-ui/chrome/controls/swatch_list.h"
#include "app-ui/kit/rtl/rtl.h"
#include "base/translatable.h"
#include "ui/scopes.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;
namespace cs = panels::cell_stroke;

constexpr std::string_view k_salt = "cell_options";
constexpr float k_tint_width = 60.0f;

/// The fill tint as the field shows it: whole percent, none unless a number.
std::optional<double> tint_shown(const Dialog& d) {
  const Json* v = d.field("fillTint");
  // The field stores a fraction and shows a percentage: 0.256 appears as 26. A null, such as a
  // mixed tint, gives no number.
  if (!v || !v->is_number() || !std::isfinite(v->get<double>())) return std::nullopt;
  return std::round(v->get<double>() * 100.0);
}

void caption(AppCore& app, ui::Context& ctx, std::string_view english) {
  ImGui::AlignTextToFramePadding();
  rtl::label(rtl::WidgetArea{.context = ctx, .language = app.state.language}, app.tr(english));
}

void fill_grid(AppCore& app, ui::Context& ctx, Dialog& d) {
  const ui::scope::StyleVar padding(ImGuiStyleVar_CellPadding, ImVec2(4.0f, 3.0f));
  const ui::scope::Table table("cell_fill", 2, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoHostExtendX);
  if (!table) return;
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  caption(app, ctx, TR_NOOP("Color:"));
  ImGui::TableNextColumn();
  const Json* fill = d.field("fill");
  std::string picked;
  const std::optional<std::string_view> current =
      fill && fill->is_string() ? std::optional<std::string_view>(fill->get_ref<const std::string&>()) : std::nullopt;
  (void)panels::swatch_picker(app, ctx, "cell_fill_color", current, panels::store_action(&picked));
  // `picked` stays empty unless a swatch was chosen this frame, so a mixed or untouched fill is
  // not overwritten.
  if (!picked.empty()) d.fields["fill"] = picked;
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  caption(app, ctx, TR_NOOP("Tint:"));
  ImGui::TableNextColumn();
  const std::string name = app.tr(TR_NOOP("Fill Tint"));
  if (const auto v = panels::named_field(
          ctx, app_ui::widgets::NumField::number("cell_fill_tint", tint_shown(d), "%", 0).width(k_tint_width).range(0.0, 100.0).name(name),
          name, k_tint_width))
    d.fields["fillTint"] = *v / 100.0;
}

}  // namespace

void cell_options(AppCore& app, ui::Context& ctx, Dialog& d) {
  const std::string& language = app.state.language;
  // 1.
  widgets::heading(ctx, language, app.tr("Cell Stroke"));
  // 2.
  cs::Edges edges = cs::edges_from(d.field_or("edges", Json(nullptr)));
  const ImVec2 at = ImGui::GetCursorScreenPos();
  control::add_shown_field(ctx, "cell_options:edges", {{at.x, at.y}, {at.x + cs::k_proxy_side, at.y + cs::k_proxy_side}});
  const bool changed = cs::edge_proxy(ctx, k_salt, edges, language);
  // This must come before `stroke` is gathered below, or the rows would show the former edges'
  // values for a frame. Values the user has already changed survive the reseeding.
  if (changed) reseed_cell_stroke(d, cs::edges_param(edges), cs::current(app, edges));
  // 3.
  ImGui::Dummy({0.0f, 6.0f});
  Json stroke = Json::object();
  for (std::size_t i = 0; i < k_cell_stroke_keys; ++i)
    stroke[std::string(k_cell_value_keys[i])] = d.field_or(k_cell_value_keys[i], Json(nullptr));
  std::optional<cs::StrokeChange> change;
  {
    // The scope ends with this block, so having no edge chosen disables the stroke rows but leaves
    // the fill usable.
    const ui::scope::Disabled off(std::ranges::none_of(edges, [](bool on) { return on; }));
    change = cs::stroke_fields(app, ctx, k_salt, stroke);
  }
  if (change) d.fields[change->key] = std::move(change->value);
  // 4.
  ImGui::Dummy({0.0f, 10.0f});
  widgets::heading(ctx, language, app.tr("Cell Fill"));
  fill_grid(app, ctx, d);
}

// Until this is called, `draw_cell_options` shows only its message that the controls are not
// available.
void connect_cell_options() { set_cell_options_body(&cell_options); }

}  // namespace vt::app_ui::dialogs
