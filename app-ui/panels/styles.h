#pragma once
// The docked Paragraph Styles and Character Styles panels: the document's styles of one kind as
// rows, grouped by the path before the last "/" in their names, the selection's style marked, a
// click applying it, and the style commands in a context menu and a footer. The list is worked out
// afresh each frame from the document, so a style made or removed shows on the next one; only the
// rows in view are drawn. Group headers keep their open state in the toolkit's memory.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui::dock {
class BodyTable;
}

namespace vt::app_ui::panels::styles {

enum class Kind : std::uint8_t { paragraph, character };

inline constexpr float k_row_height = 22.0f;
inline constexpr float k_group_indent = 12.0f;

/// "paragraph" or "character".
[[nodiscard]] std::string_view kind_word(Kind kind) noexcept;
/// "[No Paragraph Style]" or "[None]".
[[nodiscard]] std::string_view none_style(Kind kind) noexcept;
/// The part of `name` before its last "/"; empty for a name without one.
[[nodiscard]] std::string_view group_of(std::string_view name) noexcept;
/// The part after the last "/" (the whole name without one).
[[nodiscard]] std::string_view leaf_of(std::string_view name) noexcept;

/// One line of the list: a style (its index in the names) or a group header (its index in
/// `Listing::groups`).
struct Line {
  enum class What : std::uint8_t { style, header };
  What what = What::style;
  std::size_t index = 0;
  friend bool operator==(const Line&, const Line&) = default;
};
struct Listing {
  /// Every group of a grouped name, byte order, once each.
  std::vector<std::string_view> groups;
  std::vector<Line> lines;
};
/// The styles without a group in document order (the paragraph kind leaves out its none-style),
/// then each group's header followed, while `open` says so, by the styles whose group is exactly
/// that group. Views into `names`.
[[nodiscard]] Listing listing(std::span<const std::string_view> names, Kind kind,
                              const std::function<bool(std::string_view group)>& open);

/// The selection's style of a kind and whether it has local overrides, from a "type.selectionAttrs"
/// answer; no style when there is no answer or the key is not a text.
struct Current {
  std::optional<std::string> style;
  bool overrides = false;
  friend bool operator==(const Current&, const Current&) = default;
};
[[nodiscard]] Current current_of(const std::optional<base::json::Value>& attrs, Kind kind);

/// The command and parameters a row click sends. The character command takes only a name, so the
/// Alt key clears overrides on the paragraph panel alone.
struct Apply {
  std::string_view command;
  base::json::Value params;
};
[[nodiscard]] Apply apply_of(Kind kind, std::string_view name, bool alt);

/// Opens the options dialog of an existing style; nothing for the none-style.
void open_options(AppCore& app, Kind kind, const std::string& name);

/// The panel bodies "paragraphStyles" and "characterStyles"; nothing without a document.
void paragraph(AppCore& app, ui::Area& area);
void character(AppCore& app, ui::Area& area);
void list(AppCore& app, ui::Area& area, Kind kind);
void add_body(dock::BodyTable& bodies);

}  // namespace vt::app_ui::panels::styles
