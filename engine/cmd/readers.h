#pragma once
// What every command body reads its parameters with, and the availability tests most declarations
// use. Reading is tolerant: a missing key, a value of another JSON type and parameters that are not
// an object all count as absent and give the fallback. Ids and indexes are non-negative JSON
// integers only (5.0 and -1 are not ids). Only `spread_param`, `targets`, `finite_rect` and the
// readers of storable values below fail, and no reader throws.
//
// Values built in code (tools, dialogs, scripts made in code) may hold numbers that are not finite
// and text that is not UTF-8, which no stored form can carry: `storable_params` refuses both for
// every command before it runs, and `finite_number` and `utf8_param` refuse them for one key.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/ids.h"
#include "doc/item_lookup.h"
#include "engine/engine_error.h"
#include "geom/point.h"

namespace vt::engine {
class Session;
struct CommandSpec;
}  // namespace vt::engine

namespace vt::engine::cmd {

/// The two availability reasons that explicitly named targets override.
inline constexpr std::string_view k_nothing_selected = "nothing selected";
inline constexpr std::string_view k_select_two_or_more =
    "select two or more objects on one spread, all top-level or all in the same group";

/// A non-negative JSON integer. A value built in code from a signed number, and "-0" as read, are
/// signed integers; they count when not negative.
[[nodiscard]] bool is_index(const base::json::Value& v) noexcept;

/// The member `key` of an object; none when absent or when the parameters are no object.
[[nodiscard]] const base::json::Value* member(const base::json::Value& params, std::string_view key) noexcept;
[[nodiscard]] double f64_or(const base::json::Value& params, std::string_view key, double fallback) noexcept;
[[nodiscard]] bool bool_or(const base::json::Value& params, std::string_view key, bool fallback) noexcept;
[[nodiscard]] std::optional<std::string> str_param(const base::json::Value& params, std::string_view key);
[[nodiscard]] std::optional<std::uint64_t> id_param(const base::json::Value& params, std::string_view key) noexcept;
/// The array's non-negative integers in order, others skipped; none when the value is no array.
[[nodiscard]] std::optional<std::vector<doc::ItemId>> ids_param(const base::json::Value& params, std::string_view key);
/// The first two elements of an array of at least two whose first two are numbers.
[[nodiscard]] std::optional<geom::Point> point_param(const base::json::Value& params, std::string_view key) noexcept;
/// The first four elements, in order, of an array of at least four whose first four are numbers.
[[nodiscard]] std::optional<std::array<double, 4>> rect_param(const base::json::Value& params,
                                                              std::string_view key) noexcept;
/// A string with CR LF and lone CR made LF and vertical tab made the forced line break U+2028;
/// the empty text for anything else.
[[nodiscard]] std::string text_param(const base::json::Value& params, std::string_view key);
/// The normalisation of `text_param` on a text.
[[nodiscard]] std::string normalize_text(std::string_view text);

// [SECTION] Storable values: refusals name the key as "`a.b[2]`" and show invalid bytes as U+FFFD

/// The first number that is not finite or text (a value or a key) that is not UTF-8, walking the
/// parameters once in their order: "`{path}` must be a finite number" or "`{path}` must be UTF-8
/// text". Nesting deeper than `k_max_param_depth` is refused too.
[[nodiscard]] std::expected<void, EngineError> storable_params(std::string_view id, const base::json::Value& params);
inline constexpr std::size_t k_max_param_depth = 128;
/// None when `key` is absent; "`{key}` must be a finite number" for anything but a finite number.
[[nodiscard]] std::expected<std::optional<double>, EngineError> finite_number(const base::json::Value& params,
                                                                              std::string_view key, std::string_view id);
/// None when `key` is absent or not a string; "`{key}` must be UTF-8 text" for a string that is not.
[[nodiscard]] std::expected<std::optional<std::string>, EngineError> utf8_param(const base::json::Value& params,
                                                                                std::string_view key,
                                                                                std::string_view id);
/// The value as compact JSON for a refusal text, never throwing: invalid bytes show as U+FFFD and
/// numbers that are not finite as null.
[[nodiscard]] std::string shown(const base::json::Value& v);

// [SECTION] File names: parameters are UTF-8 text, so a name that is not comes as the Base64 of its
// bytes under the key with "Bytes" added ("pathBytes" for "path"; a command taking "path" takes both)

/// The file name given as `key` or as `{key}Bytes`; none when neither is given. Both at once,
/// Base64 that does not decode, and bytes that are empty or hold a NUL (no file has such a name) are
/// refused.
[[nodiscard]] std::expected<std::optional<std::string>, EngineError> path_param(const base::json::Value& params,
                                                                                std::string_view id,
                                                                                std::string_view key = "path");
/// `path_param` with neither given refused as "missing `{key}`".
[[nodiscard]] std::expected<std::string, EngineError> need_path(const base::json::Value& params, std::string_view id,
                                                                std::string_view key = "path");
/// Sets `key` of an answer to the name as people read it, and `{key}Bytes` to its bytes as well when
/// they are not UTF-8.
void put_path(base::json::Value& out, std::string_view key, std::string_view path);
/// The parameters with a `path` or `dir` text that is not UTF-8 (a value built in code) moved to its
/// bytes; anything else is returned as it is.
[[nodiscard]] base::json::Value with_path_bytes(base::json::Value params);

/// A copy of the parameters (an empty object when they are not one) with `key` set to `value`.
[[nodiscard]] base::json::Value with_param(const base::json::Value& params, std::string_view key,
                                           const base::json::Value& value);

/// "spread": absent or null is document spread 0, a non-negative integer a document spread, an
/// object {kind: "doc"|"parent", index}. Whether the spread exists is the command's to check.
[[nodiscard]] std::expected<doc::SpreadRef, EngineError> spread_param(const base::json::Value& params,
                                                                      std::string_view id);

/// The objects a command works on: "ids" when it is an array (possibly empty), else the one "id",
/// else the active document's selected items.
[[nodiscard]] std::expected<std::vector<doc::ItemId>, EngineError> targets(const Session& session,
                                                                           const base::json::Value& params);

/// The objects the parameters name, for a command whose parameter text offers "ids" as a word of
/// its own; none otherwise, and for an "ids" array without ids.
[[nodiscard]] std::optional<std::vector<doc::ItemId>> named_targets(const CommandSpec& spec,
                                                                    const base::json::Value& params);

/// The four numbers when all are finite.
[[nodiscard]] std::expected<std::array<double, 4>, EngineError> finite_rect(std::string_view id,
                                                                           const std::array<double, 4>& rect);
/// Refuses a rectangle whose corners or extent leave the finite numbers: the outline built from it
/// would not be finite.
[[nodiscard]] std::expected<void, EngineError> finite_extent(std::string_view id, const std::array<double, 4>& rect);

/// The parameter error of command `id`.
[[nodiscard]] EngineError bad(std::string_view id, std::string_view reason);
/// The document's "no such item" error for `id`.
[[nodiscard]] EngineError no_such_item(doc::ItemId id);
/// Success with nothing to report (JSON null).
[[nodiscard]] CmdResult ok();

/// One of the two reasons named targets override.
[[nodiscard]] bool selection_reason(std::string_view reason) noexcept;

// [SECTION] Availability tests: none when the command can run, else the reason.
[[nodiscard]] std::optional<std::string> always(const Session& session);
[[nodiscard]] std::optional<std::string> has_doc(const Session& session);
[[nodiscard]] std::optional<std::string> has_selection(const Session& session);
[[nodiscard]] std::optional<std::string> has_text(const Session& session);
[[nodiscard]] std::optional<std::string> has_text_or_frames(const Session& session);

}  // namespace vt::engine::cmd
