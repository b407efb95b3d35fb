#pragma once
// The tools panel at the window's left edge: the catalogue's tools as 24-point buttons in one or
// two columns, the current tool marked, flyouts of grouped tools, the double-click dialogs, and
// the fill and stroke proxy below. It switches to two columns by discarding the one pass where
// one column stops fitting, and back once the window is again as tall as one column needed.

#include <cstdint>
#include <optional>
#include <string_view>

#include "app-ui/chrome/toolbar/tools_panel_model.h"
#include "ui/painter.h"
#include "ui/response.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::toolbar {

/// Lays the panel out at the left of `area` and takes its width off it.
void show(AppCore& app, ui::Area& area);
/// One 24 × 24 tool button at the current cursor, its id made from `id_text`; its tooltip shows on
/// hover unless `tip_shown` is off.
ui::Response tool_button(ui::Context& ctx, std::string_view id_text, std::string_view icon, bool selected,
                         std::string_view tooltip, bool tip_shown = true);
/// A filled right triangle 2 points in from the rectangle's lower right corner, legs 4 long.
void flyout_triangle(ui::Painter& painter, ui::Rect rect, ui::Premul colour);

/// The one-column height remembered from the last one-column layout.
[[nodiscard]] std::optional<float> single_column_height(ui::Context& ctx);
/// How many passes the panel asked to discard since the run began.
[[nodiscard]] std::uint64_t discards_asked(ui::Context& ctx);
/// The columns the panel was laid out in last, and whether they were forced.
[[nodiscard]] std::optional<Columns> shown_columns(ui::Context& ctx);

}  // namespace vt::app_ui::toolbar
