/*
 * Edits the rows, columns, merged areas and row kinds of a table that already exists. Each command
 * resolves its target cells from the parameters and session first, then changes the table inside
 * `edit_table`, where a refusal from the table model comes back under the command's id. What
 * depends on the table's direction or on covering the whole table is read from the live document
 * before that edit starts. Insertions also move the selection by the number of lines really added,
 * and a merge places the caret once its edit has succeeded.
 */
#include "engine/cmd/table/structure.h"

#include "base/json.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "doc/table_grid.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/table/target.h"
#include "engine/session.h"

namespace vt::engine::cmd::table {
namespace json = base::json;

namespace {

constexpr std::string_view k_insert_row = "table.insertRow";
constexpr std::string_view k_insert_col = "table.insertColumn";
constexpr std::string_view k_delete_row = "table.deleteRow";
constexpr std::string_view k_delete_col = "table.deleteColumn";
constexpr std::string_view k_merge = "table.merge";
constexpr std::string_view k_unmerge = "table.unmerge";
constexpr std::string_view k_split = "table.split";
constexpr std::string_view k_convert = "table.convertRows";
/// An insertion into a table at its size limits adds nothing, and says so rather than succeed.
constexpr std::string_view k_full = "the table can't grow any further";

/// Only the exact word turns the default side around.
bool side_is_before(const json::Value& params, Side side, std::string_view word) {
  // A side fixed by the caller wins, and `where` is then not read. Otherwise text other than
  // `word` means after.
  if (side != Side::from_params) return side == Side::before;
  return str_param(params, "where") == word;
}

/// After `count` lines were inserted before `at`, the selection moved along with the cells it was
/// on, on the axis `row_axis` names. Before the selection is clamped, so that a caret keeps its
/// offset in its own cell rather than being held to the new blank one now at its address.
void shift_selection(doc::Selection& sel, std::uint64_t table, std::size_t at, std::size_t count, bool row_axis) {
  if (sel.text && sel.text->cell && sel.text->cell->table == table) {
    std::uint64_t& line = row_axis ? sel.text->cell->row : sel.text->cell->col;
    // Lines before `at` stay put: with 2 rows inserted at 1, a caret in row 1 goes to row 3 and
    // one in row 0 stays.
    if (line >= at) line += count;
  }
  if (sel.cells && sel.cells->table == table) {
    doc::CellRange& r = sel.cells->range;
    // Both ends are inclusive and move independently, so a range the insertion falls inside grows
    // over the new lines: rows 0 to 2 with 2 inserted at 1 become 0 to 4.
    for (std::size_t* end : row_axis ? std::array{&r.r0, &r.r1} : std::array{&r.c0, &r.c1})
      if (*end >= at) *end += count;
  }
}

/// The live table's direction, read before the edit: it decides which way left and right go.
bool right_to_left(const Session& session, const TableTarget& at) {
  const DocState* state = session.active();
  const doc::Table* t = state ? find_table(*state->doc, at.story, at.table) : nullptr;
  // Without an active document or the table, the answer is left-to-right.
  return t && t->options.direction == doc::TextDirection::right_to_left;
}

/// The target's rows (`row_axis`) or columns cover the whole table in the live document.
bool covers_all(const Session& session, const TableTarget& at, bool row_axis) {
  const DocState* state = session.active();
  const doc::Table* t = state ? find_table(*state->doc, at.story, at.table) : nullptr;
  // A table that isn't found counts as not covered, so `delete_lines` goes on to `edit_table`
  // instead of deleting the table.
  if (!t) return false;
  // The range's ends are inclusive: in a table of 5 rows, 0 to 4 covers it and 1 to 4 doesn't. An
  // end past the last line still counts as covering.
  return row_axis ? at.range.r0 == 0 && at.range.r1 + 1 >= t->nrows()
                  : at.range.c0 == 0 && at.range.c1 + 1 >= t->ncols();
}

}  // namespace

CmdResult insert_row(Session& session, const json::Value& params, Side side) {
  auto at = target(session, params, k_insert_row);
  if (!at) return std::unexpected(std::move(at.error()));
  const bool above = side_is_before(params, side, "above");
  const std::size_t wanted = count(params);
  // New rows go in before this index: for target rows 2 to 4 it is 2 above and 5 below, which may
  // equal the row count.
  const std::size_t index = above ? at->range.r0 : at->range.r1 + 1;
  return edit_table(session, *at, k_insert_row, [&](doc::Table& t, doc::Selection& sel) -> CmdResult {
    const std::size_t added = t.insert_rows(index, wanted);
    if (added == 0) return std::unexpected(bad(k_insert_row, k_full));
    // Shifts by `added`, not `wanted`: if 10 rows were asked for and 3 fit, moving by 10 would
    // take the selection off its cells.
    shift_selection(sel, at->table, index, added, true);
    return json::Value{{"rows", t.nrows()}, {"inserted", added}};
  });
}

CmdResult insert_col(Session& session, const json::Value& params, Side side) {
  auto at = target(session, params, k_insert_col);
  if (!at) return std::unexpected(std::move(at.error()));
  const bool left = side_is_before(params, side, "left");
  // Columns are stored in logical order, so a right-to-left table flips the side: "left" of
  // columns 1 to 2 inserts at 1 in a left-to-right table and at 3 in a right-to-left one.
  const bool before = left != right_to_left(session, *at);
  const std::size_t wanted = count(params);
  const std::size_t index = before ? at->range.c0 : at->range.c1 + 1;
  std::optional<double> given;
  if (params.is_object())
    if (const auto it = params.find("width"); it != params.end() && it->is_number()) given = it->get<double>();
  return edit_table(session, *at, k_insert_col, [&](doc::Table& t, doc::Selection& sel) -> CmdResult {
    // Without a given width, new columns copy the target's first column, even when they go in
    // after its last. The fallback is evaluated even when a width is given, so its index must stay
    // within the columns.
    const double width = given.value_or(t.columns[std::min(at->range.c0, t.ncols() - 1)].width);
    // The range "table.setColumnWidth" keeps: a negative column or an infinite table lays out nothing.
    const std::size_t added =
        t.insert_cols(index, wanted, std::clamp(width, doc::k_min_column_width, k_max_column_width));
    if (added == 0) return std::unexpected(bad(k_insert_col, k_full));
    shift_selection(sel, at->table, index, added, false);
    return json::Value{{"columns", t.ncols()}, {"inserted", added}};
  });
}

namespace {

/// The target's rows (`rows`) or columns deleted, or the table when they are all of them.
CmdResult delete_lines(Session& session, const json::Value& params, bool rows) {
  const std::string_view id = rows ? k_delete_row : k_delete_col;
  auto at = target(session, params, id);
  if (!at) return std::unexpected(std::move(at.error()));
  // `delete_table` resolves the target again from the same parameters, and its refusals carry its
  // own id.
  if (covers_all(session, *at, rows)) return delete_table(session, params);
  const doc::CellRange& r = at->range;
  return edit_table(session, *at, id, [&](doc::Table& t) -> CmdResult {
    if (rows) {
      t.delete_rows(r.r0, r.r1 - r.r0 + 1);
      return json::Value{{"rows", t.nrows()}};
    }
    t.delete_cols(r.c0, r.c1 - r.c0 + 1);
    return json::Value{{"columns", t.ncols()}};
  });
}

}  // namespace

CmdResult delete_rows(Session& session, const json::Value& params) { return delete_lines(session, params, true); }
CmdResult delete_cols(Session& session, const json::Value& params) { return delete_lines(session, params, false); }

CmdResult merge(Session& session, const json::Value& params) {
  auto at = target(session, params, k_merge);
  if (!at) return std::unexpected(std::move(at.error()));
  doc::CellRange grown;
  auto done = edit_table(session, *at, k_merge, [&](doc::Table& t) -> CmdResult {
    // Taken before the merge, while the areas the range touches are still as they were, and kept
    // outside the edit because the caret needs it afterwards.
    grown = t.expand_range(at->range);
    if (auto merged = t.merge(at->range); !merged) return std::unexpected(bad(k_merge, merged.error()));
    return ok();
  });
  if (!done) return done;
  if (DocState* state = session.active()) {
    doc::Selection& sel = state->selection;
    // Read before the selection is replaced, so a caret that was in a frame keeps that frame.
    const std::optional<doc::ItemId> frame = sel.text ? sel.text->frame : std::nullopt;
    sel = doc::Selection::of_text(doc::TextSel{at->story, 0, 0, frame, doc::CellAddr{at->table, grown.r0, grown.c0}});
  }
  return ok();
}

CmdResult unmerge(Session& session, const json::Value& params) {
  auto at = target(session, params, k_unmerge);
  if (!at) return std::unexpected(std::move(at.error()));
  return edit_table(session, *at, k_unmerge, [&](doc::Table& t) -> CmdResult {
    // Every area touching the range at once: one area list, not one per position.
    std::vector<doc::Region> regions = t.regions();
    const doc::CellRange& r = at->range;
    // The range is inclusive while an area's end is exclusive: an area at row 1 spanning 2 covers
    // rows 1 and 2, so a range from row 2 touches it and one from row 3 doesn't. Rows and columns
    // must both overlap.
    std::erase_if(regions, [&](const doc::Region& g) {
      return g.row <= r.r1 && r.r0 < g.row + g.row_span && g.col <= r.c1 && r.c0 < g.col + g.col_span;
    });
    t.set_regions(regions);
    return ok();
  });
}

CmdResult split(Session& session, const json::Value& params, bool into_rows) {
  auto at = target(session, params, k_split);
  if (!at) return std::unexpected(std::move(at.error()));
  return edit_table(session, *at, k_split, [&](doc::Table& t) -> CmdResult {
    if (auto done = t.split_cells(at->range, into_rows); !done) return std::unexpected(bad(k_split, done.error()));
    // The column count is named "cols" here, but "columns" by the insert and delete commands.
    return json::Value{{"rows", t.nrows()}, {"cols", t.ncols()}};
  });
}

CmdResult convert_rows(Session& session, const json::Value& params, doc::RowKind kind) {
  auto at = target(session, params, k_convert);
  if (!at) return std::unexpected(std::move(at.error()));
  return edit_table(session, *at, k_convert, [&](doc::Table& t) -> CmdResult {
    // Both counts are worked out before either is set, so a refusal leaves the table's row kinds
    // alone.
    auto counts = t.convert_rows_counts(at->range.r0, at->range.r1, kind);
    if (!counts) return std::unexpected(bad(k_convert, counts.error()));
    t.set_header_footer(counts->first, counts->second);
    return json::Value{{"headerRows", t.header_rows()}, {"footerRows", t.footer_rows()}};
  });
}

std::optional<std::string> can_convert_rows(const Session& session, doc::RowKind kind) {
  const DocState* state = session.active();
  if (!state) return "no document open";
  // A cell selection already names its rows; only without one must the caret be in a cell.
  if (!state->selection.cells)
    if (auto reason = in_cell(session)) return reason;
  // Empty parameters leave the selection to decide the target.
  auto at = target(session, json::Value::object(), k_convert);
  if (!at) return at.error().text();
  const doc::Table* t = find_table(*state->doc, at->story, at->table);
  if (!t) return "no table";
  // The same check `convert_rows` makes, run on the live table without opening an edit, so both
  // give the same reason.
  if (auto counts = t->convert_rows_counts(at->range.r0, at->range.r1, kind); !counts) return counts.error();
  return std::nullopt;
}

}  // namespace vt::engine::cmd::table
