// Tables that run over several frames, their cells edited and the story composed again through the
// cache: a placement takes over the cell layouts and fragments an edit leaves alone, and gives what
// a fresh composition gives.

#include "compose/tests/threaded_kit.h"

#include <array>
#include <functional>

#include "compose/cache.h"
#include "compose/entry.h"
#include "compose/resume.h"
#include "compose/table.h"
#include "compose/wrap_among.h"
#include "doc/mark_records.h"
#include "doc/selection.h"

namespace vt::compose {
namespace {

struct TableShape {
  std::size_t header = 0;
  std::size_t body = 30;
  std::size_t footer = 0;
  std::size_t cols = 2;
  bool repeat_header = true;
  bool repeat_footer = true;
  /// Body rows whose first cell spans two rows.
  std::vector<std::size_t> spans = {};
};

// A story of two paragraphs around a table of cells holding a few words each (row r's cells hold
// one or two words), threaded through `frames` two-column frames.
doc::Document table_story(const TableShape& shape, std::size_t frames, bool balance = false) {
  doc::Story s = story_of({Para{words(12)}, Para{words(20)}, Para{words(30)}});
  doc::Table t = doc::Table::make(7, shape.body, shape.cols, shape.header, shape.footer, 90);
  t.options.repeat_header = shape.repeat_header;
  t.options.repeat_footer = shape.repeat_footer;
  for (std::size_t r = 0; r < t.nrows(); ++r)
    for (std::size_t c = 0; c < t.ncols(); ++c)
      t.cells.mut(r * t.ncols() + c) = doc::Cell::with_text(words(1 + (r + c) % 2), doc::ParaFormat{});
  for (std::size_t r : shape.spans) {
    const std::size_t row = shape.header + r;
    if (row + 1 < shape.header + shape.body) t.cells.mut(row * t.ncols()).row_span = 2;
  }
  VT_CHECK(s.insert_table(s.para_ranges()[1].start, std::move(t)).has_value(), "table refused");
  return threaded(std::move(s), frames, balance);
}

std::uint64_t table_key(const doc::Document& d) { return d.story(k_story)->tables.begin()->first; }

// The document with `text` typed at the start of the cell's story.
doc::Document typed(const doc::Document& d, std::size_t row, std::size_t col, std::string_view text) {
  return edited(d, [&](doc::Story& s) {
    doc::Story* cell = s.nested_text_mut(doc::CellAddr{table_key(d), row, col});
    VT_CHECK(cell != nullptr, "no such cell");
    cell->insert_raw(0, text);
  });
}

std::size_t fragments(const ComposedStory& c) {
  std::size_t n = 0;
  for (const FrameText& f : c.frames) n += f.tables.size();
  return n;
}

ComposedStory fresh(const doc::Document& d) { return wrap::compose_among(among_seams(), d, k_story, {}, {}); }

TEST(TableResume, OneCellTypedIntoLaysOutThatCellAndEmitsItsFragment) {
  const doc::Document d = table_story({.header = 1, .body = 40, .footer = 1}, 12);
  cache::Cache cache(cache_seams());
  const SharedComposition before = cache.get(d, k_story, cache::ShownOn::none());
  ASSERT_FALSE(before->is_overset());
  ASSERT_GE(fragments(*before), 4u) << "the table runs over several columns";
  ASSERT_TRUE(before->resume);
  EXPECT_EQ(before->resume->table_cells_composed, 84u) << "a fresh composition lays out every cell";

  // A letter that keeps the row's height: one cell laid out, one fragment emitted.
  const doc::Document e = typed(d, 20, 1, "m");
  const SharedComposition after = cache.get(e, k_story, cache::ShownOn::none());
  ASSERT_TRUE(after->resume);
  EXPECT_EQ(after->resume->table_cells_composed, 1u);
  EXPECT_EQ(after->resume->table_frags_emitted, 1u);
  EXPECT_TRUE(same(*after, fresh(e)));

  // Words that add lines to the cell move every later row: the fragments from the edited one on
  // are emitted, those before taken over.
  const doc::Document g = typed(e, 20, 1, words(4) + " ");
  const SharedComposition grown = cache.get(g, k_story, cache::ShownOn::none());
  ASSERT_TRUE(grown->resume);
  ASSERT_FALSE(grown->is_overset());
  EXPECT_EQ(grown->resume->table_cells_composed, 1u);
  EXPECT_GT(grown->resume->table_frags_emitted, 1u);
  EXPECT_LT(grown->resume->table_frags_emitted, fragments(*grown));
  EXPECT_TRUE(same(*grown, fresh(g)));
}

TEST(TableResume, HeaderAndFooterEditsEmitEveryFragmentThatRepeatsThem) {
  const doc::Document d = table_story({.header = 1, .body = 40, .footer = 1}, 12);
  cache::Cache cache(cache_seams());
  ASSERT_FALSE(cache.get(d, k_story, cache::ShownOn::none())->is_overset());
  for (const std::size_t row : {std::size_t{0}, std::size_t{41}}) {
    const doc::Document e = typed(d, row, 0, "m");
    const SharedComposition after = cache.get(e, k_story, cache::ShownOn::none());
    ASSERT_TRUE(after->resume);
    EXPECT_EQ(after->resume->table_cells_composed, 1u) << row;
    // The header repeats in every fragment; the footer, also repeated, is in every one but those
    // whose last block left no room for it.
    if (row == 0) {
      EXPECT_EQ(after->resume->table_frags_emitted, fragments(*after)) << row;
    }
    EXPECT_TRUE(same(*after, fresh(e))) << row;
    (void)cache.get(d, k_story, cache::ShownOn::none());
  }
}

TEST(TableResume, AnotherWidthLaysOutEveryCellAgain) {
  const doc::Document d = table_story({.body = 30}, 12);
  cache::Cache cache(cache_seams());
  ASSERT_FALSE(cache.get(d, k_story, cache::ShownOn::none())->is_overset());
  const doc::Document e = edited(d, [&](doc::Story& s) {
    doc::Table& t = s.tables.at(table_key(d)).make_mut();
    t.columns[0].width += 5;
  });
  const SharedComposition after = cache.get(e, k_story, cache::ShownOn::none());
  ASSERT_TRUE(after->resume);
  // The first column's cells change width; the second keeps its width and its layouts, but every
  // fragment is emitted again.
  EXPECT_EQ(after->resume->table_cells_composed, 30u);
  EXPECT_EQ(after->resume->table_frags_emitted, fragments(*after));
  EXPECT_TRUE(same(*after, fresh(e)));
}

// [SECTION] Memo comparisons

// Each input changed alone makes two memos' inputs unequal: a comparison that left one out would
// take over a layout or a fragment made from other inputs. `changes` lists one change per field,
// in field order; the bindings stop the build when a field is added without a case here.
template <class T, std::size_t N>
void each_field_counts(const T& base, const std::array<std::function<void(T&)>, N>& changes) {
  EXPECT_TRUE(T(base) == base);
  for (std::size_t i = 0; i < N; ++i) {
    T other = base;
    changes[i](other);
    EXPECT_FALSE(other == base) << "field " << i;
  }
}

TEST(TableMemo, EveryInputTakesPartInItsComparison) {
  using F = table::FragInputs;
  const F frag{{{1, 2.0, false}}, 1, 2, 3, 4, 5, 6, 7, false, false};
  [[maybe_unused]] const auto& [rows, top, bottom, clip_x0, clip_x1, x, frame, column, first, last] = frag;
  each_field_counts<F, 10>(frag, {[](F& f) { f.rows[0].y += 1; }, [](F& f) { f.top += 1; },
                                  [](F& f) { f.bottom += 1; }, [](F& f) { f.clip_x0 += 1; },
                                  [](F& f) { f.clip_x1 += 1; }, [](F& f) { f.x += 1; },
                                  [](F& f) { ++f.frame; }, [](F& f) { ++f.column; },
                                  [](F& f) { f.first = true; }, [](F& f) { f.last = true; }});

  using L = table::TableMemo::LayoutInputs;
  const L layout{3, 2, false, false};
  [[maybe_unused]] const auto& [nrows, ncols, left_page, cell_flag] = layout;
  each_field_counts<L, 4>(layout, {[](L& l) { ++l.nrows; }, [](L& l) { ++l.ncols; },
                                   [](L& l) { l.left_page = true; }, [](L& l) { l.cell_flag = true; }});

  using T = table::TableMemo::TableInputs;
  const T whole{layout, {}, 1, 2, {0, 10, 20}};
  [[maybe_unused]] const auto& [in_layout, options, header_count, body_count, edges] = whole;
  each_field_counts<T, 5>(whole, {[](T& t) { t.layout.cell_flag = true; },
                                  [](T& t) { t.options.repeat_footer = false; }, [](T& t) { ++t.header_count; },
                                  [](T& t) { ++t.body_count; }, [](T& t) { t.edges[1] += 1; }});
}

// [SECTION] Property

RC_GTEST_PROP(TableResumeProperty, CellEditsComposeAsAFreshComposition, ()) {
  TableShape shape;
  shape.header = *rc::gen::inRange<std::size_t>(0, 3);
  shape.footer = *rc::gen::inRange<std::size_t>(0, 3);
  shape.body = *rc::gen::inRange<std::size_t>(8, 45);
  shape.cols = *rc::gen::inRange<std::size_t>(1, 4);
  shape.repeat_header = *rc::gen::arbitrary<bool>();
  shape.repeat_footer = *rc::gen::arbitrary<bool>();
  if (*rc::gen::inRange(0, 3) == 0) shape.spans = {*rc::gen::inRange<std::size_t>(0, shape.body)};
  const auto frames = *rc::gen::inRange<std::size_t>(2, 8);
  const bool balance = *rc::gen::inRange(0, 4) == 0;
  RC_LOG() << "header " << shape.header << " body " << shape.body << " footer " << shape.footer << " cols "
           << shape.cols << " frames " << frames << (balance ? " balanced" : "") << "\n";
  doc::Document d = table_story(shape, frames, balance);
  cache::Cache cache(cache_seams());
  (void)cache.get(d, k_story, cache::ShownOn::none());
  const std::size_t rows = shape.header + shape.body + shape.footer;
  const auto edits = *rc::gen::inRange(1, 5);
  for (int k = 0; k < edits; ++k) {
    const auto row = *rc::gen::inRange<std::size_t>(0, rows);
    const auto col = *rc::gen::inRange<std::size_t>(0, shape.cols);
    // Now and then the table itself: a column's width, whether header rows repeat, its border.
    if (const int whole = *rc::gen::inRange(0, 9); whole < 3) {
      RC_LOG() << "table setting " << whole << "\n";
      d = edited(d, [&](doc::Story& s) {
        doc::Table& t = s.tables.at(table_key(d)).make_mut();
        if (whole == 0) t.columns[col].width += 6;
        if (whole == 1) t.options.repeat_header = !t.options.repeat_header;
        if (whole == 2) t.options.border.weight += 1;
      });
      RC_ASSERT(same(*cache.get(d, k_story, cache::ShownOn::none()), fresh(d)));
      continue;
    }
    const std::string text = *rc::gen::element<std::string>("m", "word ", words(25) + " ", "\n");
    const bool cut = *rc::gen::inRange(0, 4) == 0;
    RC_LOG() << (cut ? "cut" : "type '" + text + "'") << " in " << row << "," << col << "\n";
    d = edited(d, [&](doc::Story& s) {
      doc::Story* cell = s.nested_text_mut(doc::CellAddr{table_key(d), row, col});
      if (cell == nullptr) return;
      if (cut) {
        cell->delete_range(0, std::min<std::size_t>(cell->len(), 5));
      } else {
        cell->insert_raw(0, text);
      }
    });
    const SharedComposition after = cache.get(d, k_story, cache::ShownOn::none());
    RC_ASSERT(same(*after, fresh(d)));
    RC_CLASSIFY(fragments(*after) >= 3, "table in three fragments or more");
    RC_CLASSIFY(after->resume && after->resume->table_frags_emitted < fragments(*after), "fragments taken over");
  }
}

}  // namespace
}  // namespace vt::compose
