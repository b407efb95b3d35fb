#pragma once
// Family "tabs": the seven tab-stop commands of the Tabs panel, and the plain tab-list operations
// the paragraph-style dialog's tab editor calls on the list it edits. Every editing command reads
// the list in effect (a paragraph's or a style's), changes a copy with one list operation, checks
// and normalises it, and writes the whole list back.

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/ids.h"
#include "doc/tab_stops.h"
#include "engine/command.h"
#include "engine/engine_error.h"
#include "geom/rect.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::tabs {

using TabList = std::vector<doc::TabStop>;

/// The most stops a paragraph holds.
inline constexpr std::size_t k_max_stops = 100;
/// Positions closer than this are one position.
inline constexpr double k_same_position = 0.01;
/// The column width used when no column of at least `k_min_column_width` is found.
inline constexpr double k_default_width = 468.0;
inline constexpr double k_min_column_width = 1.0;
/// The shortest distance a stop can be repeated at.
inline constexpr double k_min_repeat_step = 1.0;

/// What a list operation gives: the index of the stop it leaves the caller at (none for a removal),
/// or the reason it refused.
using ListResult = std::expected<std::optional<std::size_t>, std::string>;

/// A stop at the same position (within `k_same_position`) is replaced whole; else the stop joins
/// the sorted list, unless it holds `k_max_stops` already.
ListResult add(TabList& list, doc::TabStop stop);
/// The stop moves to the position; other stops there go.
ListResult move_to(TabList& list, std::size_t index, double position);
/// Sets what is given; a stop turned to "char" without an align-on text aligns on ".".
ListResult change(TabList& list, std::size_t index, std::optional<doc::TabAlign> align,
                  std::optional<std::string> leader, std::optional<std::string> align_on);
ListResult remove(TabList& list, std::size_t index);
/// Stable by position.
void sort(TabList& list);
/// Copies of the stop at its distance from the one before it (or from the left indent) up to
/// `limit`, until the list holds `k_max_stops`.
ListResult repeat(TabList& list, std::size_t index, double left_indent, double limit);

/// The leader text, or the refusal naming the command `id`.
[[nodiscard]] std::expected<std::string, EngineError> leader_value(std::string_view text, std::string_view id);
[[nodiscard]] std::expected<std::string, EngineError> align_on_value(std::string_view text, std::string_view id);
/// "left", "center", "right" or "char".
[[nodiscard]] std::expected<doc::TabAlign, EngineError> align_value(const base::json::Value& value, std::string_view id);
/// The clamped "position" of the parameters.
[[nodiscard]] std::expected<double, EngineError> position_param(const base::json::Value& params, std::string_view id);

/// The tabs in effect for a paragraph style or for the selection's first paragraph.
struct CurrentTabs {
  TabList tabs;
  double left_indent = 0.0;
  double first_line_indent = 0.0;
  double right_indent = 0.0;
  double width = k_default_width;
};
[[nodiscard]] std::expected<CurrentTabs, EngineError> current(Session& session, const std::optional<std::string>& style,
                                                              std::string_view id);

/// The text frame and column (in the frame's inner space) that hold the selection's first paragraph.
struct Column {
  doc::ItemId frame;
  geom::Rect rect;
};
[[nodiscard]] std::optional<Column> column_of(Session& session);

/// "type.tabs.get".
CmdResult get(Session& session, const base::json::Value& params);
/// One editing command's list operation, given the list and what `current` found.
using ListOp = std::function<ListResult(TabList&, const CurrentTabs&)>;
/// Every editing command around its list operation: {"index", "tabs"}.
CmdResult edit(Session& session, const base::json::Value& params, std::string_view id, const ListOp& op);

/// The family's seven declarations in registry order.
[[nodiscard]] std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::tabs
