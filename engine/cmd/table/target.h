#pragma once
// Which table and which cells a table command works on, and the one frame every table edit runs
// in: the story and table found again in the session's copy of the document, the change run once,
// and the copied selection clamped to what the table still has.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/json_fwd.h"
#include "doc/attr_enums.h"
#include "doc/document.h"
#include "doc/selection.h"
#include "doc/table_grid.h"
#include "engine/cmd/readers.h"
#include "engine/engine_error.h"
#include "engine/session.h"

namespace vt::engine::cmd::table {

/// The story holding the table, the table's key in it and an inclusive cell range inside it.
struct TableTarget {
  doc::StoryId story;
  std::uint64_t table = 0;
  doc::CellRange range;
  friend bool operator==(const TableTarget&, const TableTarget&) = default;
};

// [SECTION] Availability
/// Cells selected, a text selection in a table cell, or a caret in a table's own paragraph.
[[nodiscard]] std::optional<std::string> in_table(const Session& session);
/// A text selection in a table cell (not a footnote).
[[nodiscard]] std::optional<std::string> in_cell(const Session& session);
/// Any open document: these commands name their table themselves or refuse in their run.
[[nodiscard]] std::optional<std::string> in_table_or_ids(const Session& session);

/// The table with the key in the story with the id; none when either is missing.
[[nodiscard]] const doc::Table* find_table(const doc::Document& document, doc::StoryId story, std::uint64_t key);

// [SECTION] Targeting
/// {story?, table?, rows?: [a, b] | row?, cols?: [a, b] | col?} or the selection; failures name `id`.
[[nodiscard]] std::expected<TableTarget, EngineError> target(const Session& session, const base::json::Value& params,
                                                             std::string_view id);

/// Selected cells and a caret in a cell brought back inside the tables they name; a cell text
/// selection whose table is gone becomes a caret in the story.
void clamp_selection(const doc::Document& document, doc::Selection& selection);

/// Runs `change(doc::Table&)` once on the target's table in the session's copy of the active
/// document, then clamps the copied selection; the change's failure, "no story" or "no table"
/// installs nothing. The change answers `std::expected<T, EngineError>`, and so does this. A
/// change that also takes the copied selection moves it along before it is clamped.
template <class Change>
auto edit_table(Session& session, const TableTarget& at, std::string_view id, Change&& change) {
  constexpr bool moves = std::is_invocable_v<Change&, doc::Table&, doc::Selection&>;
  using Result = typename std::conditional_t<moves, std::invoke_result<Change&, doc::Table&, doc::Selection&>,
                                             std::invoke_result<Change&, doc::Table&>>::type;
  const std::string name(id);
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> Result {
    doc::Story* story = d.story_mut(at.story);
    if (!story) return std::unexpected(bad(name, "no story"));
    doc::Table* t = story->table_mut(at.table);
    if (!t) return std::unexpected(bad(name, "no table"));
    Result result = [&] {
      if constexpr (moves) {
        return change(*t, selection);
      } else {
        return change(*t);
      }
    }();
    if (result) clamp_selection(d, selection);
    return result;
  });
}

// [SECTION] Shared readers
/// "count" from 1 to 1000: 0 gives 1, more than 1000 gives 1000, anything but a non-negative
/// integer gives 1.
[[nodiscard]] std::size_t count(const base::json::Value& params);
[[nodiscard]] std::optional<std::string> color_param(const base::json::Value& params, std::string_view key);
/// The default width of a new table: the first column of the frame the text selection was made
/// in (else the story's first frame); 300 pt without one.
[[nodiscard]] double column_width(const Session& session, const doc::TextSel& text);
/// The resolved direction of the paragraph holding the offset; left to right for a missing story.
[[nodiscard]] doc::TextDirection para_direction(const doc::Document& document, doc::StoryId story,
                                                std::size_t offset);

/// The width of a table without columns to go by.
inline constexpr double k_default_table_width = 300.0;
/// The widest column a command makes.
inline constexpr double k_max_column_width = 10000.0;

}  // namespace vt::engine::cmd::table
