#pragma once
// The docking values as JSON: layouts, floating windows (written in the current or the older
// form, read also from the "groups" form), placements, targets, locations and the 25 actions.
// Keys are written in their listed order; readers take any order, ignore unknown keys and fail
// with the kit's serde-style texts (base/json.h).
//
// A layout is read "without judgement": the reader builds what the JSON describes and repairs only
// repeated window ids; `Layout::validate` decides whether it can be used. It is never unbounded
// though: a tree deeper than `k_max_read_depth` fails the read, whatever depth the caller parsed
// with, and every number is checked for its type and range before it is narrowed.
//
// The text writers refuse what the readers refuse (naming the field), so a written text always
// reads back. The `write_json` members cannot refuse: they fault on a tree deeper than the reader
// takes, and write a non-finite number as null (which then fails to read).

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "ui/docking/model.h"
#include "ui/docking/places.h"
#include "ui/docking/vocabulary.h"

namespace vt::ui::docking {

/// Node levels below a tree's root that the reader builds: one past the deepest valid node, so
/// that such a layout still reads and is then refused by `validate` with its own error.
inline constexpr std::size_t k_max_read_depth = k_max_depth + 1;

/// JSON nesting that a text reader of a layout allows: every node takes two levels (its kind and
/// its fields), with room for a floating window's wrapping and the deepest leaf's own lists.
inline constexpr std::size_t k_max_layout_nesting = 2 * (k_max_read_depth + 1) + 12;

// Stored forms, found by argument lookup (base::json::to_text, to_value, from_value).
void write_json(base::json::Out& out, const Bounds& v);
[[nodiscard]] base::json::Status read_json(const base::json::Value& v, Bounds& out);
void write_json(base::json::Out& out, const Extent& v);
[[nodiscard]] base::json::Status read_json(const base::json::Value& v, Extent& out);
void write_json(base::json::Out& out, const Monitor& v);
[[nodiscard]] base::json::Status read_json(const base::json::Value& v, Monitor& out);
void write_json(base::json::Out& out, const StackEntry& v);
[[nodiscard]] base::json::Status read_json(const base::json::Value& v, StackEntry& out);
void write_json(base::json::Out& out, const Group& v);
[[nodiscard]] base::json::Status read_json(const base::json::Value& v, Group& out);
void write_json(base::json::Out& out, const Column& v);
[[nodiscard]] base::json::Status read_json(const base::json::Value& v, Column& out);
void write_json(base::json::Out& out, const Node& v);
[[nodiscard]] base::json::Status read_json(const base::json::Value& v, Node& out);
/// The older form for a `Tabs` root neither native nor minimised (its monitor is not written),
/// else the current form. Read from any of the three forms; an absent id gets a fresh one.
void write_json(base::json::Out& out, const Floating& v);
[[nodiscard]] base::json::Status read_json(const base::json::Value& v, Floating& out);
/// Repeated window ids are repaired (`unique_ids`).
void write_json(base::json::Out& out, const Layout& v);
[[nodiscard]] base::json::Status read_json(const base::json::Value& v, Layout& out);
void write_json(base::json::Out& out, const Placement& v);
[[nodiscard]] base::json::Status read_json(const base::json::Value& v, Placement& out);
void write_json(base::json::Out& out, const Target& v);
[[nodiscard]] base::json::Status read_json(const base::json::Value& v, Target& out);
/// [open, height or null].
void write_json(base::json::Out& out, const StackLocation& v);
[[nodiscard]] base::json::Status read_json(const base::json::Value& v, StackLocation& out);
void write_json(base::json::Out& out, const ColumnLocation& v);
[[nodiscard]] base::json::Status read_json(const base::json::Value& v, ColumnLocation& out);
void write_json(base::json::Out& out, const GroupLocation& v);
[[nodiscard]] base::json::Status read_json(const base::json::Value& v, GroupLocation& out);
void write_json(base::json::Out& out, const Location& v);
[[nodiscard]] base::json::Status read_json(const base::json::Value& v, Location& out);
void write_json(base::json::Out& out, const Action& v);
[[nodiscard]] base::json::Status read_json(const base::json::Value& v, Action& out);

/// Gives every window of `windows` a distinct id, the first holder of an id keeping it; the others
/// get fresh ids, drawn again while one is taken.
void unique_ids(std::vector<Floating>& windows);

// [SECTION] Text

/// Why a text written from `layout` would not read back, naming the field: a tree deeper than the
/// reader takes, a number that is not finite, a text that is not UTF-8; none when it would.
[[nodiscard]] std::optional<std::string> unwritable(const Layout& layout);
[[nodiscard]] std::optional<std::string> unwritable(const Location& location);
[[nodiscard]] std::optional<std::string> unwritable(const Action& action);

/// The stored text (two-space indent when pretty), or what `unwritable` says.
[[nodiscard]] std::expected<std::string, std::string> layout_text(const Layout& layout, bool pretty = true);
[[nodiscard]] std::expected<std::string, std::string> location_text(const Location& location, bool pretty = true);
[[nodiscard]] std::expected<std::string, std::string> action_text(const Action& action, bool pretty = true);

/// From outside text: a key given twice in any object fails ("duplicate field `{}`"), nesting is
/// limited to `k_max_layout_nesting`.
[[nodiscard]] base::json::Result<Layout> read_layout(std::string_view text);
[[nodiscard]] base::json::Result<Location> read_location(std::string_view text);
[[nodiscard]] base::json::Result<Action> read_action(std::string_view text);

}  // namespace vt::ui::docking
