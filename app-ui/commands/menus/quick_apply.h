#pragma once
// The quick-apply palette, a modal search over the active document's styles and the commands, and
// the app bar's command search over the commands alone. Matching is a substring of lower-cased
// texts without scoring: results keep the order they were collected in, at most 14.
//
// Lower-cased forms are kept rather than made each frame: the commands' English labels and ids once
// per run, their translated labels once per language, a document's style names once per document
// value.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace vt::ui {
class Context;
}

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::menus::quick_apply {

/// The most rows the palette and the search give.
inline constexpr std::size_t k_max_items = 14;
/// The palette's body, its rows and the most its list is high, in points.
inline constexpr float k_body_width = 480.0f;
inline constexpr float k_row_width = 460.0f;
inline constexpr float k_row_height = 22.0f;
inline constexpr float k_list_max_height = 340.0f;

struct QuickItem {
  std::string label;
  std::string command;
  base::json::Value params;
  std::optional<std::string> shortcut;
  /// "Paragraph Style", "Character Style", "Object Style", or empty for a command.
  std::string_view group;
  friend bool operator==(const QuickItem&, const QuickItem&) = default;
};

/// A searchable command: the engine commands with a menu path or a default shortcut in registry
/// order, then the interface commands that are not hidden, in table order.
struct QuickCommand {
  std::string_view id;
  std::string_view label;
  std::optional<std::string_view> shortcut;
};

/// Unicode lower case in the root locale; ill-formed UTF-8 comes back unchanged.
[[nodiscard]] std::string lower(std::string_view text);
/// True for an empty query; else whether some candidate, lower-cased, contains the query (which
/// the caller lower-cased).
[[nodiscard]] bool quick_match(std::string_view query, std::span<const std::string_view> candidates);
/// The 37 interface commands never offered, and whether an id is one of them.
[[nodiscard]] std::span<const std::string_view> hidden_commands() noexcept;
/// The four commands offered only while the CJK features are on.
[[nodiscard]] bool cjk_only(std::string_view id) noexcept;
/// The searchable commands, built once per run.
[[nodiscard]] std::span<const QuickCommand> quick_commands();

/// The palette's rows for a query: the active document's styles that match (not the built-in ones,
/// and none for an empty query), then the matching commands, cut to 14.
[[nodiscard]] std::vector<QuickItem> quick_apply_items(const AppCore& app, std::string_view query,
                                                       bool cjk_on);
/// The command search's rows: commands shown in the menus matching the trimmed query by their
/// translated label, English label or id, each id once, at most 14; none for a blank query.
[[nodiscard]] std::vector<QuickItem> command_search(const AppCore& app, std::string_view query);

/// Whether the palette is open.
[[nodiscard]] bool palette_open(const AppCore& app) noexcept;
/// Opens the palette with an empty query (also when it is open).
void open_palette(AppCore& app);
/// Draws the open palette for one frame and runs its choice: typing filters, Enter or a click
/// chooses, Escape closes, a click outside does nothing.
void palette(AppCore& app, ui::Context& ctx);

}  // namespace vt::app_ui::menus::quick_apply
