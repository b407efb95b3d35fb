/*
 * Writes cell selections straight into the session's document state, while a row or column move
 * goes through edit_table. A cell selection has two halves, a caret in the first cell and the
 * range of cells, and toggle_selection tells its two states apart by whether the range is there.
 * The selecting commands return their errors before they touch the selection, and bump the
 * revision after setting it. cell_at changes nothing and only maps a point to a cell.
 */
#include "engine/cmd/table/selection.h"

#include "base/json.h"

#include "compose/caret.h"
#include "doc/table_grid.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/table/target.h"
#include "engine/cmd/text/caret.h"
#include "engine/session.h"

namespace vt::engine::cmd::table {
namespace json = base::json;

namespace {

constexpr std::string_view k_select = "table.select";
constexpr std::string_view k_toggle = "table.toggleSelection";
constexpr std::string_view k_move = "table.move";

/// The range selected, with a caret at the start of the cell covering its first corner (a covered
/// position's own blank cell is never shown, so text typed there would be lost); the frame kept.
doc::Selection cell_selection(const doc::Table& t, const doc::Selection& now, doc::StoryId story,
                              const doc::CellRange& range) {
  // With a merged cell at (1, 1) covering two rows and two columns, a range starting at (2, 2)
  // puts the caret in (1, 1); the stored range still starts at (2, 2).
  const auto [r, c] = t.owner(range.r0, range.c0);
  const std::optional<doc::ItemId> frame = now.text ? now.text->frame : std::nullopt;
  doc::Selection out = doc::Selection::of_text(doc::TextSel{story, 0, 0, frame, doc::CellAddr{t.id, r, c}});
  // Added to the text half, not put in its place: toggle_selection refuses a selection with no
  // text, so cells alone could not be toggled back.
  out.cells = doc::TableSel{story, t.id, range};
  return out;
}

/// The whole text of the cell covering the position, the frame kept.
doc::Selection cell_text(const doc::Table* t, const doc::Selection& now, doc::StoryId story, std::uint64_t key,
                         std::size_t row, std::size_t col) {
  // Without a table the position is used as given and the length is 0, which leaves a caret at the
  // start of the cell.
  const auto [r, c] = t ? t->owner(row, col) : doc::GridPos{row, col};
  const doc::Cell* cell = t ? t->cell(r, c) : nullptr;
  const std::optional<doc::ItemId> frame = now.text ? now.text->frame : std::nullopt;
  return doc::Selection::of_text(doc::TextSel{story, 0, cell ? cell->text.len() : 0, frame, doc::CellAddr{key, r, c}});
}

json::Value range_json(const doc::CellRange& r) {
  return json::Value{{"r0", r.r0}, {"c0", r.c0}, {"r1", r.r1}, {"c1", r.c1}};
}

}  // namespace

CmdResult select(Session& session, const json::Value& params, std::optional<std::string_view> what) {
  auto at = target(session, params, k_select);
  if (!at) return std::unexpected(std::move(at.error()));
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Table* t = find_table(*(*state)->doc, at->story, at->table);
  if (!t) return std::unexpected(bad(k_select, "no table"));
  const std::string widen = what ? std::string(*what) : str_param(params, "what").value_or("cell");
  doc::CellRange range = at->range;
  // `table` passes both tests, and a word not tested here, such as `cell`, leaves the range as it
  // is. Selecting `row` from row 2, column 1 of a four-column table gives columns 0 to 3 of row 2.
  if (widen == "row" || widen == "table") {
    range.c0 = 0;
    range.c1 = t->ncols() - 1;
  }
  if (widen == "column" || widen == "table") {
    range.r0 = 0;
    range.r1 = t->nrows() - 1;
  }
  (*state)->selection = cell_selection(*t, (*state)->selection, at->story, range);
  (*state)->bump_revision();
  return json::Value{{"story", at->story.value}, {"table", at->table}, {"range", range_json(range)}};
}

CmdResult toggle_selection(Session& session, const json::Value&) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  doc::Selection& sel = (*state)->selection;
  if (!sel.text) return std::unexpected(bad(k_toggle, "no caret"));
  if (!sel.text->cell || sel.text->cell->footnote_id()) return std::unexpected(bad(k_toggle, "not in a cell"));
  const doc::Document& d = *(*state)->doc;
  json::Value out = json::Value::object();
  if (sel.cells) {
    const doc::TableSel cells = *sel.cells;
    sel = cell_text(find_table(d, cells.story, cells.table), sel, cells.story, cells.table, cells.range.r0,
                    cells.range.c0);
    out["cell"] = false;
  } else {
    // Copied out first because `sel` is a reference into the state: the next assignment replaces
    // it, and the range is built from these values after that.
    const doc::TextSel text = *sel.text;
    const doc::CellAddr addr = *text.cell;
    sel = doc::Selection::of_text(doc::TextSel{text.story, 0, 0, text.frame, addr});
    sel.cells = doc::TableSel{text.story, addr.table, doc::CellRange::cell(addr.row, addr.col)};
    out["cell"] = true;
  }
  (*state)->bump_revision();
  return out;
}

CmdResult move_rc(Session& session, const json::Value& params, bool rows) {
  auto at = target(session, params, k_move);
  if (!at) return std::unexpected(std::move(at.error()));
  // When the target covers several rows or columns, only the first one is the default source.
  const std::size_t from = id_param(params, "from").value_or(rows ? at->range.r0 : at->range.c0);
  const std::optional<std::uint64_t> to = id_param(params, "to");
  if (!to) return std::unexpected(bad(k_move, "`to` required"));
  return edit_table(session, *at, k_move, [&](doc::Table& t) -> CmdResult {
    auto moved = rows ? t.move_row(from, *to) : t.move_col(from, *to);
    if (!moved) return std::unexpected(bad(k_move, moved.error()));
    return json::Value{{"from", from}, {"to", *to}};
  });
}

std::optional<CellAt> cell_at(Session& session, doc::ItemId frame, geom::Point point) {
  const std::optional<text::TextHit> hit = text::hit_byte_with(session, frame, compose::hit, point);
  // A hit in text outside a cell, or in a footnote, has no table position to return.
  if (!hit || !hit->cell || hit->cell->footnote_id()) return std::nullopt;
  return CellAt{hit->story, hit->cell->table, hit->cell->row, hit->cell->col};
}

}  // namespace vt::engine::cmd::table
