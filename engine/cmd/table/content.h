#pragma once
// What cells hold and where whole rows stand: a placed graphic shown in a cell instead of its text
// (the text stays in the cell, unchanged, and shows again once the graphic goes), selected whole
// rows or columns dragged to another place, and the body rows sorted by one column.
//
// The sort orders by a total order, so that any mixture of keys sorts to a permutation: empty keys
// first, then keys that read as numbers (by `std::strong_order`: −0 before 0, NaN after infinity),
// then the other texts by their root-locale full lower-casing, byte by byte. A column of numbers
// (with or without empty cells) or of other texts alone sorts as the pairwise rule of numbers by
// value and texts by lower case would.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::table {

/// "table.placeGraphic": the image read from `path` (through the checked file reader, so the
/// automation policy holds) or `base64`, fitted or filled into the content box of the cell at the
/// target's first position. {"asset", "row", "col"}.
[[nodiscard]] CmdResult place_graphic(Session& session, const base::json::Value& params);
/// "table.textCell": the target cells' graphics dropped. Null.
[[nodiscard]] CmdResult text_cell(Session& session, const base::json::Value& params);
/// "table.dropCells": selected whole rows or columns move to the drop cell's row or column
/// ({"moved", "to"}, {"moved": 0} inside the block); anything else selects text from `from` to `to`.
[[nodiscard]] CmdResult drop_cells(Session& session, const base::json::Value& params);
/// "table.sortRows": {"sorted": the number of body rows}.
[[nodiscard]] CmdResult sort_rows(Session& session, const base::json::Value& params);

/// A cell's sort key: empty, a number, or a lower-cased text.
struct SortKey {
  enum class Kind : std::uint8_t { empty, number, text };
  Kind kind = Kind::empty;
  double number = 0;
  std::string text;
};

/// The number a key reads as: commas removed, one leading "+" allowed, the whole rest a decimal
/// number, "inf", "infinity" or "nan" (any case); none otherwise, "nan(…)" and hexadecimal included.
[[nodiscard]] std::optional<double> sort_number(std::string_view key);
/// The key of a cell text, white space at both ends removed.
[[nodiscard]] SortKey sort_key(std::string_view text);
/// The total order of the keys (see above): true when `a` sorts before `b`.
[[nodiscard]] bool sort_before(const SortKey& a, const SortKey& b);

}  // namespace vt::engine::cmd::table
