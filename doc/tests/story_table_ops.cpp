/*
 * Turns random ops into table edits, slices and text edits on a Story, and gives the table
 * property tests ways to compare and mark the result. `gen_table_ops` draws the list and
 * `apply_table_op` plays one op on whatever the story holds by then: picks are reduced modulo the
 * tables, rows and columns found, so one op fits stories of many shapes. `stored` and
 * `repeated_ids` then read the outcome, and `stamp_records` makes records of one kind
 * distinguishable.
 */
#include "doc/tests/story_table_ops.h"

#include <algorithm>
#include <iterator>

#include <rapidcheck.h>

#include "base/json.h"
#include "doc/table_grid.h"
#include "doc/tests/story_model.h"

namespace vt::doc::story_test {
namespace {

// A small table under a key that may already be in use, one cell holding the op's marked text.
Table small_table(const TableOp& op) {
  const std::vector<std::vector<std::string>> texts(1 + op.pick[2] % 3, std::vector<std::string>(1 + op.pick[3] % 3, "c"));
  Table t = Table::from_strings(1 + op.pick[0] % 4, texts, para_palette()[op.pick[1] % para_palette().size()],
                                format_palette()[op.edit.format], 60.0);
  // Offset 0 puts the op's text before the cell's own "c".
  t.cells.mut(op.pick[1] % t.cells.size()).text.insert(0, MarkedText{encode(op.edit.text)});
  return t;
}

// One grid edit, chosen and placed by the picks; refusals are part of what is exercised.
void edit_grid(const TableOp& op, Table& t) {
  // One past the last row is possible: with 3 rows a pick of 7 gives 7 % 4 = 3, the end for an
  // insertion and outside the grid for the other edits.
  const std::size_t r = op.pick[1] % (t.nrows() + 1);
  const std::size_t c = op.pick[2] % (t.ncols() + 1);
  // The modulo needs at least one row and one column. The second corner may lie above or left of
  // the first.
  const CellRange range = CellRange::make(r, c, op.to % t.nrows(), op.to % t.ncols());
  // Picks run from 0 to 11, so cases 0 to 3 answer to two picks each (0 and 8 both insert rows)
  // and cases 4 to 7 to one.
  switch (op.pick[3] % 8) {
    case 0: t.insert_rows(r, 1 + op.to % 2); break;
    case 1: t.insert_cols(c, 1, 30.0); break;
    case 2: t.delete_rows(r, 1); break;
    case 3: t.delete_cols(c, 1); break;
    case 4: (void)t.merge(range); break;
    case 5: t.unmerge(r, c); break;
    case 6: t.split_cell(r, c, op.to % 2 == 0); break;
    case 7: (void)t.split_cells(range, op.to % 2 == 0); break;
  }
}

// The plain insertion leaves the reconciliation to its caller.
void edit_text(const Op& op, Story& s) {
  apply_story(op, s);
  if (op.kind == OpKind::insert_raw) s.fix_tables_with({});
}

}  // namespace

void showValue(const TableOp& op, std::ostream& os) {
  os << "{kind " << static_cast<int>(op.kind) << ", edit " << static_cast<int>(op.edit.kind) << " " << op.edit.a << ".."
     << op.edit.b << " \"" << encode(op.edit.text).substr(0, 40) << "\" (" << op.edit.text.size() << "), to " << op.to
     << ", picks " << op.pick[0] << " " << op.pick[1] << " " << op.pick[2] << " " << op.pick[3] << "}";
}

rc::Gen<TableOp> gen_table_op() {
  return rc::gen::exec([] {
    TableOp op;
    // The weights add up to 19: about 6 ops in 19 are plain text edits. The two kinds that edit a
    // table do nothing while the story has none.
    op.kind = *rc::gen::weightedElement<TableOpKind>({{6, TableOpKind::text},
                                                      {2, TableOpKind::insert_table},
                                                      {4, TableOpKind::edit_table},
                                                      {2, TableOpKind::edit_cell},
                                                      {2, TableOpKind::paste},
                                                      {2, TableOpKind::move},
                                                      {1, TableOpKind::append}});
    // Drawn whatever the kind, since slices use its range and new tables its text.
    op.edit = *gen_op();
    op.to = *rc::gen::inRange<std::size_t>(0, 400);
    for (std::size_t& p : op.pick) p = *rc::gen::inRange<std::size_t>(0, 12);
    return op;
  });
}

rc::Gen<std::vector<TableOp>> gen_table_ops() {
  return rc::gen::mapcat(rc::gen::inRange<std::size_t>(0, 24),
                         [](std::size_t n) { return rc::gen::container<std::vector<TableOp>>(n, gen_table_op()); });
}

void apply_table_op(const TableOp& op, Story& s) {
  const auto some_table = [&]() -> Table* {
    if (s.tables.empty()) return nullptr;
    // Taking the table for change already counts as a revision of the story, even if the edit is
    // then refused.
    return s.table_mut(std::next(s.tables.begin(), static_cast<std::ptrdiff_t>(op.pick[0] % s.tables.size()))->first);
  };
  switch (op.kind) {
    case TableOpKind::text: edit_text(op.edit, s); break;
    case TableOpKind::insert_table: s.insert_table(op.edit.a, small_table(op)); break;
    case TableOpKind::edit_table:
      if (Table* t = some_table()) edit_grid(op, *t);
      break;
    case TableOpKind::edit_cell:
      // A text edit inside a cell, now and then a table nested there.
      if (Table* t = some_table()) {
        Cell* cell = t->cell_mut(op.pick[1] % t->nrows(), op.pick[2] % t->ncols());
        if (cell == nullptr) break;
        // Picks 0, 3, 6 and 9 nest a table, the other eight edit the cell's text.
        if (op.pick[3] % 3 == 0) {
          cell->text.insert_table(op.edit.a, small_table(op));
        } else {
          edit_text(op.edit, cell->text);
        }
      }
      break;
    // The slice is complete before the insertion starts, so `to` may lie inside the copied range.
    case TableOpKind::paste: s.insert_story(op.to, s.extract(op.edit.a, op.edit.b)); break;
    case TableOpKind::move: {
      // The cut must be taken before the deletion. `to` then counts in the shortened text: after
      // moving 2..5 out of ten bytes, it is an offset into seven.
      const Story cut = s.extract(op.edit.a, op.edit.b);
      s.delete_range(op.edit.a, op.edit.b);
      s.insert_story(op.to, cut);
      break;
    }
    case TableOpKind::append: s.append_story(s.extract(op.edit.a, op.edit.b)); break;
  }
}

std::string stored(const Story& s) { return base::json::to_text(s, base::json::Style::compact); }

std::string repeated_ids(const Story& s) {
  for (MarkKind kind : k_all_mark_kinds) {
    // Tables sit in a map under their keys, so a key cannot repeat there.
    if (kind == MarkKind::table) continue;
    const bool repeats = s.with_records(kind, [&]<class R>(const RecordList<R>& list) {
      if constexpr (MarkRecordTraits<R>::ids == MarkIds::none) {
        return false;
      } else {
        auto ids = record_ids(list);
        std::ranges::sort(ids);
        return std::ranges::adjacent_find(ids) != ids.end();
      }
    });
    if (repeats) return "ids of mark kind " + std::to_string(static_cast<int>(kind)) + " repeat";
  }
  // Each text is searched on its own: a cell may use an id that the story around it uses too.
  for (const auto& [key, table] : s.tables) {
    for (const Cell& c : table->cells) {
      if (auto bad = repeated_ids(c.text); !bad.empty()) return bad;
    }
  }
  for (const auto& note : s.notes) {
    if (auto bad = repeated_ids(note->text); !bad.empty()) return bad;
  }
  return {};
}

Story built(const std::vector<TableOp>& ops) {
  Story story = Story::empty(StoryId{5});
  for (const TableOp& op : ops) apply_table_op(op, story);
  return story;
}

void stamp_records(Story& s) {
  // Note texts keep their content behind the stamp, while the other records have a field
  // overwritten.
  for (std::size_t i = 0; i < s.notes.size(); ++i) s.notes[i].make_mut().text.insert(0, "n" + std::to_string(i));
  for (std::size_t i = 0; i < s.endnotes.size(); ++i) s.endnotes[i].make_mut().text.insert(0, "e" + std::to_string(i));
  for (std::size_t i = 0; i < s.anchors.size(); ++i) s.anchors[i].make_mut().name = "a" + std::to_string(i);
  for (std::size_t i = 0; i < s.xrefs.size(); ++i) s.xrefs[i].make_mut().format = "x" + std::to_string(i);
  for (std::size_t i = 0; i < s.index_refs.size(); ++i) s.index_refs[i].make_mut().topics = {"t" + std::to_string(i)};
  for (std::size_t i = 0; i < s.objects.size(); ++i) {
    s.objects[i].make_mut().position.kind = AnchorPosition::Inline{static_cast<double>(i)};
  }
  for (std::size_t i = 0; i < s.editorial.size(); ++i) s.editorial[i].make_mut().text = "r" + std::to_string(i);
}

}  // namespace vt::doc::story_test
