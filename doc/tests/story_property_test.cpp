// Random edit sequences over a story and the naive model of story_model.h, checked after every
// step; then tables and slices mixed with those edits, where the story's own check (every table's
// and cell's included) stands in for the model. Seeds come from RC_PARAMS, which the test run
// fixes.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "base/json.h"
#include "doc/story.h"
#include "doc/table_grid.h"
#include "doc/tests/story_model.h"

namespace vt::doc::story_test {
namespace {

enum class OpKind : std::uint8_t {
  insert_outside,
  insert_marked,
  insert_with,
  insert_raw,
  delete_range,
  replace_outside,
  replace_marked,
  end_paragraphs,
  set_para,
  long_block,
};

struct Op {
  OpKind kind = OpKind::insert_outside;
  std::size_t a = 0;
  std::size_t b = 0;
  std::vector<char32_t> text;
  std::size_t format = 0;
};

rc::Gen<std::vector<char32_t>> gen_text() {
  return rc::gen::container<std::vector<char32_t>>(rc::gen::elementOf(k_alphabet));
}

// Sequences stay short: the model is slow by design, and a long block makes the story large.
rc::Gen<std::vector<Op>> gen_ops();

rc::Gen<Op> gen_op() {
  return rc::gen::exec([] {
    Op op;
    op.kind = *rc::gen::weightedElement<OpKind>({{4, OpKind::insert_outside},
                                                 {4, OpKind::insert_marked},
                                                 {2, OpKind::insert_with},
                                                 {1, OpKind::insert_raw},
                                                 {4, OpKind::delete_range},
                                                 {1, OpKind::replace_outside},
                                                 {2, OpKind::replace_marked},
                                                 {1, OpKind::end_paragraphs},
                                                 {1, OpKind::set_para},
                                                 {1, OpKind::long_block}});
    // Offsets reach past the end and into characters; the story snaps them.
    op.a = *rc::gen::inRange<std::size_t>(0, 400);
    op.b = op.a + *rc::gen::inRange<std::size_t>(0, 60);
    op.text = *gen_text();
    op.format = *rc::gen::inRange<std::size_t>(0, format_palette().size());
    if (op.kind == OpKind::long_block) {
      // Past a piece's largest size, so edits cut and join pieces.
      std::vector<char32_t> unit = op.text;
      unit.push_back(U'\n');
      while (op.text.size() < 9000) op.text.insert(op.text.end(), unit.begin(), unit.end());
    }
    return op;
  });
}

// Applies `op` to the model and gives the revision steps the story must take.
std::uint64_t apply_model(const Op& op, StoryModel& m) {
  const std::vector<char32_t> outside = cleaned(op.text);
  const std::size_t before = m.chars.size();
  switch (op.kind) {
    case OpKind::insert_outside: {
      m.insert(op.a, outside, m.insert_format_at(op.a));
      return outside.empty() ? 0 : 1;
    }
    case OpKind::insert_marked: {
      m.insert(op.a, op.text, m.insert_format_at(op.a));
      return op.text.empty() ? 0 : 1;
    }
    case OpKind::insert_with:
    case OpKind::long_block: {
      m.insert(op.a, op.text, op.format);
      return op.text.empty() ? 0 : 1;
    }
    case OpKind::insert_raw: {
      m.insert(op.a, op.text, m.char_format_at(op.a));
      return op.text.empty() ? 0 : 1;
    }
    case OpKind::delete_range: {
      m.erase(op.a, op.b);
      return m.chars.size() == before ? 0 : 1;
    }
    case OpKind::replace_outside:
    case OpKind::replace_marked: {
      const auto& text = op.kind == OpKind::replace_outside ? outside : op.text;
      const std::size_t f = op.a < op.b ? m.format_after(op.a) : m.insert_format_at(op.a);
      m.erase(op.a, op.b);
      const std::uint64_t deleted = m.chars.size() == before ? 0 : 1;
      m.insert(op.a, text, f);
      return deleted + (text.empty() ? 0 : 1);
    }
    case OpKind::end_paragraphs: {
      std::uint64_t added = 0;
      for (std::size_t i = m.chars.size(); i-- > 0;) {
        if (!is_break_char(m.chars[i].cp)) continue;
        if (i + 1 < m.chars.size() && m.chars[i + 1].cp == U'\n') continue;
        m.insert(m.byte_offset(i + 1), {U'\n'}, m.chars[i].format);
        ++added;
      }
      return added;
    }
    case OpKind::set_para: {
      m.paras[op.a % m.paras.size()] = para_palette()[op.format % para_palette().size()];
      return 0;
    }
  }
  return 0;
}

void apply_story(const Op& op, Story& s) {
  const std::string bytes = encode(op.text);
  switch (op.kind) {
    case OpKind::insert_outside: s.insert(op.a, bytes); break;
    case OpKind::insert_marked: s.insert(op.a, MarkedText{bytes}); break;
    case OpKind::insert_with:
    case OpKind::long_block: s.insert_with(op.a, MarkedText{bytes}, format_palette()[op.format]); break;
    case OpKind::insert_raw: s.insert_raw(op.a, MarkedText{bytes}); break;
    case OpKind::delete_range: s.delete_range(op.a, op.b); break;
    case OpKind::replace_outside: s.replace(op.a, op.b, bytes); break;
    case OpKind::replace_marked: s.replace(op.a, op.b, MarkedText{bytes}); break;
    case OpKind::end_paragraphs: s.end_paragraphs_at_breaks(); break;
    case OpKind::set_para: {
      // A paragraph style change leaves the table the paragraph holds where it is.
      const std::size_t i = op.a % s.para_count();
      ParaFormat f = para_palette()[op.format % para_palette().size()];
      f.table = s.para_format(i).table;
      s.set_para_format(i, std::move(f));
      break;
    }
  }
}

std::uint64_t apply(const Op& op, Story& s, StoryModel& m) {
  const std::uint64_t steps = apply_model(op, m);
  apply_story(op, s);
  return steps;
}

rc::Gen<std::vector<Op>> gen_ops() {
  return rc::gen::mapcat(rc::gen::inRange<std::size_t>(0, 24),
                         [](std::size_t n) { return rc::gen::container<std::vector<Op>>(n, gen_op()); });
}

struct Snapshot {
  std::string text;
  std::vector<CharRun> runs;
  std::vector<ParaFormat> paras;
  std::vector<const void*> records;
  std::uint64_t rev = 0;
  explicit Snapshot(const Story& s)
      : text(s.text()), runs(s.runs()), paras(s.para_formats()), records(all_records(s)), rev(s.rev) {}
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

RC_GTEST_PROP(StoryProperty, EditsAgreeWithTheNaiveModelAndLeaveSnapshotsAlone, ()) {
  const auto ops = *gen_ops();
  Story story = Story::empty(StoryId{5});
  StoryModel model;
  for (const Op& op : ops) {
    const Story earlier = story;  // what an undo step keeps
    const Snapshot seen(earlier);
    const std::uint64_t steps = apply(op, story, model);
    const std::string differs = verify(story, model, seen.records);
    RC_ASSERT(differs == std::string());
    RC_ASSERT(story.rev == seen.rev + steps);
    RC_ASSERT(Snapshot(earlier) == seen);
  }
}

RC_GTEST_PROP(StoryProperty, InsertingThenDeletingTheSameTextRestoresTheStory, ()) {
  const auto ops = *gen_ops();
  Story story = Story::empty(StoryId{5});
  StoryModel model;
  for (const Op& op : ops) apply(op, story, model);
  RC_PRE(!story.is_empty());
  const std::size_t at = story.floor_char_boundary(*rc::gen::inRange<std::size_t>(0, story.len() + 8));
  const std::string text = encode(*gen_text());
  const Snapshot before(story);
  const auto notes = story.notes;
  story.insert(at, MarkedText{text});
  story.delete_range(at, at + text.size());
  Snapshot after(story);
  RC_ASSERT(after.rev == before.rev + (text.empty() ? 0 : 2));
  after.rev = before.rev;
  RC_ASSERT(after == before);
  RC_ASSERT(story.notes == notes);
  RC_ASSERT(story.check() == std::nullopt);
}


// [SECTION] Tables and slices

enum class TableOpKind : std::uint8_t { text, insert_table, edit_table, edit_cell, paste, move, append };

struct TableOp {
  TableOpKind kind = TableOpKind::text;
  /// The text edit, and the range and text of the other kinds.
  Op edit;
  /// Where a slice goes.
  std::size_t to = 0;
  /// Small choices: which table, which edit, rows, columns.
  std::array<std::size_t, 4> pick{};
};

void showValue(const TableOp& op, std::ostream& os) {
  os << "{kind " << static_cast<int>(op.kind) << ", edit " << static_cast<int>(op.edit.kind) << " " << op.edit.a << ".."
     << op.edit.b << " \"" << encode(op.edit.text).substr(0, 40) << "\" (" << op.edit.text.size() << "), to " << op.to
     << ", picks " << op.pick[0] << " " << op.pick[1] << " " << op.pick[2] << " " << op.pick[3] << "}";
}

rc::Gen<TableOp> gen_table_op() {
  return rc::gen::exec([] {
    TableOp op;
    op.kind = *rc::gen::weightedElement<TableOpKind>({{6, TableOpKind::text},
                                                      {2, TableOpKind::insert_table},
                                                      {4, TableOpKind::edit_table},
                                                      {2, TableOpKind::edit_cell},
                                                      {2, TableOpKind::paste},
                                                      {2, TableOpKind::move},
                                                      {1, TableOpKind::append}});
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

// A small table under a key that may already be in use, one cell holding the op's marked text.
Table small_table(const TableOp& op) {
  const std::vector<std::vector<std::string>> texts(1 + op.pick[2] % 3, std::vector<std::string>(1 + op.pick[3] % 3, "c"));
  Table t = Table::from_strings(1 + op.pick[0] % 4, texts, para_palette()[op.pick[1] % para_palette().size()],
                                format_palette()[op.edit.format], 60.0);
  t.cells[op.pick[1] % t.cells.size()].text.insert(0, MarkedText{encode(op.edit.text)});
  return t;
}

// One grid edit, chosen and placed by the picks; refusals are part of what is exercised.
void edit_grid(const TableOp& op, Table& t) {
  const std::size_t r = op.pick[1] % (t.nrows() + 1);
  const std::size_t c = op.pick[2] % (t.ncols() + 1);
  const CellRange range = CellRange::make(r, c, op.to % t.nrows(), op.to % t.ncols());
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

void apply_table_op(const TableOp& op, Story& s) {
  const auto some_table = [&]() -> Table* {
    if (s.tables.empty()) return nullptr;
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
        if (op.pick[3] % 3 == 0) {
          cell->text.insert_table(op.edit.a, small_table(op));
        } else {
          edit_text(op.edit, cell->text);
        }
      }
      break;
    case TableOpKind::paste: s.insert_story(op.to, s.extract(op.edit.a, op.edit.b)); break;
    case TableOpKind::move: {
      const Story cut = s.extract(op.edit.a, op.edit.b);
      s.delete_range(op.edit.a, op.edit.b);
      s.insert_story(op.to, cut);
      break;
    }
    case TableOpKind::append: s.append_story(s.extract(op.edit.a, op.edit.b)); break;
  }
}

std::string stored(const Story& s) { return base::json::to_text(s, base::json::Style::compact); }

// The first kind of record whose ids repeat, at any depth of cell and note texts.
std::string repeated_ids(const Story& s) {
  for (MarkKind kind : k_all_mark_kinds) {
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

RC_GTEST_PROP(StoryProperty, TableEditsAndSlicesKeepEveryCheckAndLeaveSnapshotsAlone, ()) {
  const auto ops = *gen_table_ops();
  Story story = Story::empty(StoryId{5});
  for (const TableOp& op : ops) {
    const Story earlier = story;
    const std::string seen = stored(earlier);
    apply_table_op(op, story);
    RC_ASSERT(story.check().value_or("") == std::string());
    RC_ASSERT(repeated_ids(story) == std::string());
    RC_ASSERT(stored(earlier) == seen);
  }
}

// Gives every record content of its own, so a record carried to the wrong mark shows.
void stamp_records(Story& s) {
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

// Everything a reader sees, with the ids and keys a receiving story draws left out.
struct Seen {
  std::string text;
  std::vector<CharRun> runs;
  std::vector<ParaFormat> paras;
  std::vector<std::optional<Table>> tables;  // by paragraph
  std::vector<std::string> notes, endnotes, anchors, editorial;
  RecordList<CrossRef> xrefs;
  RecordList<IndexRef> index_refs;
  RecordList<AnchoredObject> objects;
  friend bool operator==(const Seen&, const Seen&) = default;

  explicit Seen(const Story& s)
      : text(s.text()), runs(s.runs()), xrefs(s.xrefs), index_refs(s.index_refs), objects(s.objects) {
    for (std::size_t i = 0; i < s.para_count(); ++i) {
      ParaFormat f = s.para_format(i);
      f.table.reset();
      paras.push_back(std::move(f));
      std::optional<Table> t;
      if (const Table* held = s.para_table(i)) {
        t = *held;
        t->id = 0;
      }
      tables.push_back(std::move(t));
    }
    for (const auto& r : s.notes) notes.push_back(stored(r->text));
    for (const auto& r : s.endnotes) endnotes.push_back(stored(r->text));
    for (const auto& r : s.anchors) anchors.push_back(r->name);
    for (const auto& r : s.editorial) editorial.push_back(r->author + ":" + r->text);
  }
};

RC_GTEST_PROP(StoryProperty, ExtractingDeletingAndReinsertingARangeRestoresTheStory, ()) {
  // Tables are rare among random ops, so a few insertions go in among them.
  auto ops = *gen_table_ops();
  for (TableOp table : *rc::gen::container<std::vector<TableOp>>(3, gen_table_op())) {
    table.kind = TableOpKind::insert_table;
    ops.insert(ops.begin() + static_cast<std::ptrdiff_t>(table.to % (ops.size() + 1)), table);
  }
  Story story = built(ops);
  stamp_records(story);
  const std::size_t a = story.floor_char_boundary(*rc::gen::inRange<std::size_t>(0, story.len() + 4));
  const std::size_t b = story.floor_char_boundary(a + *rc::gen::inRange<std::size_t>(0, story.len() - a + 4));
  const Story source = story;
  const Seen before(story);
  const Story slice = story.extract(a, b);
  RC_ASSERT(slice.check() == std::nullopt);
  RC_ASSERT(slice.text() == source.slice(a, b));
  RC_CLASSIFY(!slice.tables.empty(), "slice holds a table");
  RC_CLASSIFY(!all_records(slice).empty(), "slice holds records");
  story.delete_range(a, b);
  // A join that would put two table marks in one paragraph is split again, so the deletion did
  // not take the whole range out: then there is nothing to restore.
  RC_TAG(story.len() + (b - a) == source.len() ? "restorable" : "join kept apart");
  if (story.len() + (b - a) != source.len()) return;
  const auto inserted = story.insert_story(a, slice);
  RC_ASSERT(inserted.has_value());
  RC_ASSERT(*inserted == b);
  RC_ASSERT(story.check() == std::nullopt);
  RC_ASSERT(Seen(story) == before);
  RC_ASSERT(Seen(source) == before);
}

}  // namespace
}  // namespace vt::doc::story_test
