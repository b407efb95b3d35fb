#pragma once
// What the paragraph sections of the style dialogs share, for this folder only: the layout helpers
// every section draws with, and the rule-type helpers the Paragraph Rules and Border sections
// both read.

#include <imgui.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "app-ui/dialogs/style/fields.h"
#include "app-ui/dialogs/style/para_sections.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/widgets/num_field.h"
#include "base/json.h"
#include "doc/document.h"
#include "engine/cmd/text/tabs.h"
#include "ui/access.h"

namespace vt::app_ui::dialogs::style::para_ui {

using Json = base::json::Value;
namespace tabs = engine::cmd::tabs;
using app_ui::widgets::NumField;
using app_ui::widgets::NumOutcome;

constexpr float k_column_gap = 8.0f;
constexpr float k_row_gap = 6.0f;
constexpr float k_item_gap = 4.0f;
constexpr std::string_view k_underline = "underline";

inline std::string tr(std::string_view language, std::string_view english) {
  return std::string(i18n::tr(language, english));
}

/// The last item's rectangle under `id`, for scripts and tests that click it.
inline void shown(ui::Context& ctx, std::string_view id) {
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  control::add_shown_field(ctx, id, {{a.x, a.y}, {b.x, b.y}});
}

/// The box of a check box about to be drawn at the cursor, shown as `id`.
inline void box_at_cursor(ui::Context& ctx, std::string_view id) {
  const ImVec2 a = ImGui::GetCursorScreenPos();
  const float side = ImGui::GetFrameHeight();
  control::add_shown_field(ctx, id, {{a.x, a.y}, {a.x + side, a.y + side}});
}

/// A number field of one field's height placed at the cursor, shown as `id`: the new value, if any.
inline std::optional<double> number_at(ui::Context& ctx, const NumField& field, std::string_view id, float width) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const NumOutcome out = field.show_or_clear(ctx);
  control::add_shown_field(ctx, id, {{at.x, at.y}, {at.x + width, at.y + app_ui::widgets::k_field_height}});
  if (out.kind != NumOutcome::Kind::new_value) return std::nullopt;
  return out.value;
}

/// A table with the sections' spacing; `rows` is drawn inside it.
template <class Rows>
void grid(const char* id, int columns, Rows&& rows) {
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {k_column_gap / 2.0f, k_row_gap / 2.0f});
  if (ImGui::BeginTable(id, columns, ImGuiTableFlags_SizingFixedFit)) {
    rows();
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

/// The next cell with a translated caption, then the next cell for its control.
inline void caption_cell(ui::Context& ctx, std::string_view language, std::string_view english) {
  ImGui::TableNextColumn();
  text_label(ctx, language, tr(language, english));
  ImGui::TableNextColumn();
}

inline void heading(ui::Context& ctx, std::string_view language, std::string_view english) {
  ImGui::Dummy({0.0f, k_item_gap});
  widgets::heading(ctx, std::string(language), english);
}

inline geom::Unit horizontal(const doc::Document* doc) {
  return doc ? doc->settings.horizontal_units : geom::Unit::points;
}
inline geom::Unit vertical(const doc::Document* doc) { return doc ? doc->settings.vertical_units : geom::Unit::points; }

inline std::string text_of(const Json& v) { return v.is_string() ? v.get<std::string>() : std::string(); }

inline double number_or_zero(const std::optional<Json>& v) {
  const std::optional<double> n = v ? number_of(&*v) : std::nullopt;
  return n && std::isfinite(*n) ? *n : 0.0;
}

/// The "kind" of a type object; none for anything unreadable.
[[nodiscard]] std::optional<std::string> kind_of(const std::optional<Json>& type);
/// A type entry matches the current type: same kind, a dashed one also by its pattern, a style by name.
[[nodiscard]] bool same_type(const Json& entry, const Json& current);
/// The shown label of a type: a built-in's translated label, a style's name, else "Solid".
[[nodiscard]] std::string type_label(std::string_view language, const Json& type);

}  // namespace vt::app_ui::dialogs::style::para_ui
