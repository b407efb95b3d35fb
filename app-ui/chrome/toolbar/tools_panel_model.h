#pragma once
// The tools panel's decisions without the toolkit: the catalogue's groups as entries, the entries
// placed in rows, the column count with its remembered one-column height, the press-and-hold that
// opens a flyout, the double-click dialogs, the tooltip and the debug line. The drawing part
// (tools_panel.h) measures, paints and forwards what these give.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tool_catalog.h"
#include "ui/toolkit.h"

namespace vt::app_ui::toolbar {

inline constexpr float k_button = 24.0f;
inline constexpr float k_button_gap = 4.0f;
inline constexpr float k_side_margin = 8.0f;
/// A press held this long on a group's button opens its flyout.
inline constexpr double k_hold_ms = 350.0;
inline constexpr float k_flyout_row_width = 210.0f;
inline constexpr float k_flyout_row_height = 24.0f;

// [SECTION] Entries and rows

enum class EntryKind { separator, group, member };
/// One button, or a separator: a whole group (a flyout when it has two tools or more) or one member.
struct Entry {
  EntryKind kind = EntryKind::separator;
  std::size_t group = 0;
  std::size_t member = 0;
  friend bool operator==(const Entry&, const Entry&) = default;
};
/// The catalogue's 22 groups in order; in two columns the Content Collector group gives a button
/// per tool.
[[nodiscard]] std::vector<Entry> entries(int columns);
/// The tools an entry stands for.
[[nodiscard]] std::span<const engine::ToolInfo> tools_of(const Entry& entry);
/// Entries placed in rows: a separator is a row alone; buttons fill a row up to `columns`, ending
/// at a separator or the end. Each row holds indices into `list`.
[[nodiscard]] std::vector<std::vector<std::size_t>> rows(std::span<const Entry> list, int columns);
/// The tool a button shows: the current one when it is among `tools`, else the first.
[[nodiscard]] const engine::ToolInfo& shown_tool(std::span<const engine::ToolInfo> tools, std::string_view current);
[[nodiscard]] bool holds_current(std::span<const engine::ToolInfo> tools, std::string_view current);
/// The group's first tool id, as the interface state names the open flyout.
[[nodiscard]] std::string_view flyout_key(std::size_t group);

// [SECTION] Columns

/// 8 + 24 per column + 4 between columns + 8.
[[nodiscard]] constexpr float panel_width(int columns) noexcept {
  return 2.0f * k_side_margin + k_button * float(columns) + k_button_gap * float(columns - 1);
}
struct Columns {
  int count = 1;
  /// The one column did not fit the last time: two are shown and the toggle is off.
  bool forced = false;
  friend bool operator==(const Columns&, const Columns&) = default;
};
/// `available` is the panel's height less 2. Forced into two columns while the remembered
/// one-column height exceeds it and the user has not chosen two.
[[nodiscard]] Columns columns_for(bool double_column, std::optional<float> single_height, float available) noexcept;
/// After a one-column layout whose content measured `height`: whether the pass is to be laid out
/// again (in two columns).
[[nodiscard]] bool overflows(int columns, float height, float available) noexcept;

// [SECTION] Press and hold

/// What one group's button remembers between frames.
struct Hold {
  /// A long press opened the flyout: the release that ends it chooses nothing.
  bool flag = false;
  /// When the current press began (the interface clock).
  std::optional<double> since;
  friend bool operator==(const Hold&, const Hold&) = default;
};
struct HoldStep {
  bool choose = false;
  bool open_flyout = false;
};
/// One frame of a button: `held` while the primary button is down on it, `clicked` on the primary
/// release over it. The flyout opens while a press is 0.35 seconds old or older (grouped buttons).
[[nodiscard]] HoldStep step_hold(Hold& hold, bool held, bool clicked, bool grouped, double now_ms) noexcept;

// [SECTION] Texts and dialogs

/// The translated tool name with " (label)" when the tool has a shortcut.
[[nodiscard]] std::string tool_tooltip(std::string_view name, const std::optional<std::string>& shortcut);
/// The transform command whose dialog a double click opens: Selection, Rotate, Scale and Shear.
[[nodiscard]] std::optional<std::string_view> transform_dialog_of(std::string_view tool) noexcept;
/// The Polygon and Polygon Frame tools open the polygon settings on a double click.
[[nodiscard]] bool opens_polygon_settings(std::string_view tool) noexcept;
/// "[x y]" corners with one decimal: "[[0.0 52.0] - [40.0 812.0]]".
[[nodiscard]] std::string rect_text(const ui::Rect& r);
/// "tools panel rect {rect} (wanted width {w}); remaining {rect}\n", the width in its shortest form.
[[nodiscard]] std::string debug_line(const ui::Rect& panel, float width, const ui::Rect& remaining);

}  // namespace vt::app_ui::toolbar
