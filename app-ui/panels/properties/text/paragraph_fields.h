#pragma once
// What the Paragraph panel and the Properties panel's paragraph sections share: readers of the
// "para" object and the rows both draw. Each edit is one "type.para" with one attribute.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panels::properties::text {

/// The member `key` of `o`, null when `o` is no object or lacks it.
[[nodiscard]] const base::json::Value& para_member(const base::json::Value& o, std::string_view key);
[[nodiscard]] std::optional<double> para_number(const base::json::Value& o, std::string_view key);
/// Whether the member is the boolean `value`.
[[nodiscard]] bool para_is(const base::json::Value& o, std::string_view key, bool value);
/// The member's text, empty when it is not one.
[[nodiscard]] std::string para_text(const base::json::Value& o, std::string_view key);

/// What both paragraph bodies read first: the shown "para", the alignment's index, the control
/// width W and the half column c.
struct ParaFrame {
  base::json::Value para;
  std::size_t current = 0;
  float W = 0.0f;
  float c = 0.0f;
};
/// None without text attributes.
[[nodiscard]] std::optional<ParaFrame> para_frame(AppCore& app, ui::Context& ui);

/// Runs "type.para" with {"attrs": {key: value}}.
void para_attr(AppCore& app, std::string_view key, base::json::Value value);
/// Alignment button `i` at `r`, recorded as "{prefix}align{i}"; a click sends its alignment.
void align_button(AppCore& app, ui::Context& ui, std::string_view prefix, std::size_t i, bool selected,
                  ui::Rect r);
/// Left | Right Indent, First | Last Line Indent, Space Before | After at y 0, 26 and 52 of a block.
void length_rows(AppCore& app, ui::Context& ui, const base::json::Value& para, std::string_view prefix,
                 ui::Vec2 origin, float c);
/// The two drop-cap counts at `y` of a block.
void drop_cap_row(AppCore& app, ui::Context& ui, const base::json::Value& para, std::string_view prefix,
                  ui::Vec2 origin, float y, float c);
/// The Hyphenate check box, checked unless "hyphenate" is false: true when it sent a change.
bool hyphenate_box(AppCore& app, ui::Context& ui, const base::json::Value& para);

}  // namespace vt::app_ui::panels::properties::text
