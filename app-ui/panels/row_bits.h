#pragma once
// Pieces the Story, Notes, Conditional Text and Track Changes panels share: the muted hint label,
// a wrapping row of small buttons, and text fields published under a name so scripts and tests
// find them.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json.h"
#include "ui/painter.h"
#include "ui/response.h"
#include "ui/toolkit.h"

namespace vt::app_ui::panels::rows {

/// The member `key` of a listed record as it came (null when missing), and as a text (empty when
/// missing or not a text).
[[nodiscard]] base::json::Value member_or_null(const base::json::Value& record, std::string_view key);
[[nodiscard]] std::string text_of(const base::json::Value& record, std::string_view key);

/// One label in colour `c` at `size` points (wrapped at the row's end when `wrapped`), published
/// under its text with its rectangle; the response tells a hover or a click on it.
ui::Response coloured_label(ui::Context& ctx, std::string_view text, ui::Premul c, float size, bool wrapped = false);

/// One wrapped label in the theme's secondary text colour at `size` points.
void hint(ui::Context& ctx, std::string_view text, float size = 11.0f);

struct RowButton {
  std::string label;
  bool enabled = true;
};
/// Small buttons along a wrapping row (mirrored when `mirrored`): the index of the one clicked.
/// With `shown`, each is listed for scripts as "{shown}:{index}".
std::optional<std::size_t> buttons(ui::Context& ctx, std::span<const RowButton> row, bool mirrored,
                                   std::string_view shown = {});

/// A one-line field over `text`, `width` wide (negative: to the right edge), with `hint` while
/// empty, published as `name`: true in the frame the user changed it.
bool named_text(ui::Context& ctx, const char* id, std::string& text, const std::string& hint, float width);
/// A read-only one-line field showing `text` as wide as the panel, published as `name`; its caret
/// is remembered (ui/caret_memory.h). Its toolkit id.
unsigned read_only_text(ui::Context& ctx, const char* id, const std::string& text, const std::string& name);

}  // namespace vt::app_ui::panels::rows
