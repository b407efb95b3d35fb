#include "engine/cmd/text/cells.h"

#include "base/json.h"

#include <vector>

#include "doc/table_grid.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::text {
namespace json = base::json;

namespace {

constexpr std::string_view k_next_cell = "table.nextCell";
constexpr std::string_view k_insert_row = "table.insertRow";

const doc::Table* table_of(const doc::Document& d, doc::StoryId story, std::uint64_t key) {
  const doc::Story* s = d.story(story);
  if (!s) return nullptr;
  const auto it = s->tables.find(key);
  return it == s->tables.end() ? nullptr : &*it->second;
}

/// The selection as the whole text of the cell, its frame kept.
doc::Selection cell_text(const doc::Table& table, const doc::Selection& now, doc::StoryId story, std::uint64_t key,
                         std::size_t row, std::size_t col) {
  const doc::Cell* cell = table.cell(row, col);
  const std::optional<doc::ItemId> frame = now.text ? now.text->frame : std::nullopt;
  return doc::Selection::of_text(
      doc::TextSel{story, 0, cell ? cell->text.len() : 0, frame, doc::CellAddr{key, row, col}});
}

}  // namespace

void one_selected_cell_to_text(const doc::Document& document, doc::Selection& selection) {
  if (!selection.text || !selection.cells) return;
  const doc::TableSel& cells = *selection.cells;
  const doc::Table* table = table_of(document, cells.story, cells.table);
  if (!table) return;
  const doc::GridPos first = table->owner(cells.range.r0, cells.range.c0);
  if (first != table->owner(cells.range.r1, cells.range.c1)) return;
  selection = cell_text(*table, selection, cells.story, cells.table, first.first, first.second);
}

std::expected<void, EngineError> one_selected_cell_to_text(Session& session) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  one_selected_cell_to_text(*(*state)->doc, (*state)->selection);
  return {};
}

CmdResult step_cell(Session& session, bool forward) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // 1.
  const std::optional<doc::TextSel> sel = (*state)->selection.text;
  if (!sel) return std::unexpected(bad(k_next_cell, "no caret"));
  if (!sel->cell || sel->cell->footnote_id()) return std::unexpected(bad(k_next_cell, "not in a cell"));
  const std::uint64_t key = sel->cell->table;
  const doc::Table* table = table_of(*(*state)->doc, sel->story, key);
  if (!table) return std::unexpected(bad(k_next_cell, "no table"));
  // 2., 3. Positions a merged area covers belong to its owner and are passed over. The owner map
  // is built once for the step, not once per position looked at, and not at all when no area is
  // merged: every position is then its own owner.
  const std::size_t cols = table->ncols();
  const bool merged = !table->regions().empty();
  const std::vector<doc::GridPos> owners = merged ? table->owners() : std::vector<doc::GridPos>{};
  const std::size_t count = table->nrows() * cols;
  const std::size_t here = sel->cell->row * cols + sel->cell->col;
  const auto own = [&](std::size_t p) { return !merged || owners[p] == doc::GridPos{p / cols, p % cols}; };
  std::optional<std::size_t> found;
  if (forward) {
    for (std::size_t p = here + 1; p < count && !found; ++p)
      if (own(p)) found = p;
  } else {
    for (std::size_t p = std::min(here, count); p-- > 0 && !found;)
      if (own(p)) found = p;
  }
  std::size_t row = 0, col = 0;
  if (found) {
    // 4.
    row = *found / cols;
    col = *found % cols;
  } else if (!forward) {
    // 6.
    return ok();
  } else {
    // 5. From the last cell a new last row, and its first cell. The row is an edit of its own,
    // with its own undo step and the work after an edit; the move into it stays selection only.
    // Run inside another edit (a typed tab) it joins that edit's step; `guarded` rather than
    // `execute`, so that a tab committed by an input method does not end its own composition.
    row = table->nrows();
    const json::Value args{{"story", sel->story.value}, {"table", key}, {"row", row - 1}, {"where", "below"}};
    if (CmdResult added = session.guarded(k_insert_row, args); !added)
      return std::unexpected(bad(k_next_cell, added.error().detail));
    state = session.doc();
    if (!state) return std::unexpected(std::move(state.error()));
    table = table_of(*(*state)->doc, sel->story, key);
    if (!table || row >= table->nrows()) return std::unexpected(bad(k_next_cell, "no table"));
  }
  // 7.
  (*state)->selection = cell_text(*table, (*state)->selection, sel->story, key, row, col);
  (*state)->bump_revision();
  json::Value out = json::Value::object();
  out["col"] = col;
  out["row"] = row;
  return out;
}

}  // namespace vt::engine::cmd::text
