// Random tables against the flow's invariants.

#include "compose/tests/table_fixture.h"

namespace vt::compose::table {
namespace {

// [SECTION] Random tables against the flow's invariants.

RC_GTEST_PROP(TablePlace, RowsFlowOnceInOrderInWholeBlocks, ()) {
  const std::size_t nhead = *rc::gen::inRange<std::size_t>(0, 3);
  const std::size_t nbody = *rc::gen::inRange<std::size_t>(0, 9);
  const std::size_t nfoot = *rc::gen::inRange<std::size_t>(0, 3);
  const std::size_t nrows = nhead + nbody + nfoot;
  RC_PRE(nrows > 0);
  doc::Table t = grid(nrows, {40, 40, 40});
  for (std::size_t r = 0; r < nrows; ++r) {
    doc::Row& row = t.rows[r];
    row.kind = r < nhead ? doc::RowKind::header : r < nhead + nbody ? doc::RowKind::body : doc::RowKind::footer;
    row.mode = *rc::gen::arbitrary<bool>() ? doc::RowHeightMode::exactly : doc::RowHeightMode::at_least;
    row.height = *rc::gen::inRange(1, 60);
  }
  // Column 0 stays unmerged so that it names every placed row; spans elsewhere make the blocks.
  for (std::size_t r = 0; r < nrows; ++r) {
    for (std::size_t c = 1; c < 3; ++c) {
      if (t.owner(r, c) != doc::GridPos{r, c} || *rc::gen::inRange(0, 4) != 0) continue;
      t.cell_mut(r, c)->row_span = *rc::gen::inRange<std::uint32_t>(0, 4);
      t.cell_mut(r, c)->col_span = *rc::gen::inRange<std::uint32_t>(0, 3);
    }
  }
  t.options.repeat_header = *rc::gen::arbitrary<bool>();
  t.options.repeat_footer = *rc::gen::arbitrary<bool>();
  FakeComposer fake;
  for (std::size_t r = 0; r < nrows; ++r)
    if (*rc::gen::inRange(0, 3) == 0) fake.set(t, r, 0, {static_cast<double>(*rc::gen::inRange(1, 40))});
  const std::size_t nframes = *rc::gen::inRange<std::size_t>(1, 4);
  std::vector<std::size_t> per_frame;
  for (std::size_t f = 0; f < nframes; ++f) per_frame.push_back(*rc::gen::inRange<std::size_t>(1, 3));
  Thread th(per_frame, 100);
  std::map<std::pair<std::size_t, std::size_t>, double> col_height;
  for (std::size_t f = 0; f < nframes; ++f) {
    for (auto& rect : th.columns[f]) {
      rect.y1 = *rc::gen::inRange(20, 160);
      col_height[{f, &rect - th.columns[f].data()}] = rect.y1;
    }
  }
  if (*rc::gen::arbitrary<bool>()) {
    th.cursor.has_line = true;
    th.cursor.last_baseline = *rc::gen::inRange(0, 60);
  }
  const bool ok = th.place(t, fake);

  const auto [b0, b1] = t.body_rows();
  const auto owners = t.owners();
  // Rows j and j + 1 belong to one block while a cell at or above j spans across them.
  const auto joined_after = [&](std::size_t j) {
    for (std::size_t r = 0; r <= j; ++r)
      for (std::size_t c = 0; c < 3; ++c)
        if (owners[r * 3 + c] == doc::GridPos{r, c} && r + std::max<std::uint32_t>(t.cell(r, c)->row_span, 1) > j + 1)
          return true;
    return false;
  };
  std::vector<std::size_t> seen;
  for (std::size_t f = 0; f < th.composed.size(); ++f) {
    for (const TableFrag& frag : th.composed[f].tables) {
      const auto rows = rows_of(frag);
      RC_ASSERT(!rows.empty());
      std::size_t body_seen = 0;
      std::optional<std::size_t> last_body;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto [r, rep] = rows[i];
        const bool header = r < b0;
        const bool footer = r >= b1;
        if (rep) {
          // Repeats stand only at a continuation's top or a closed column's bottom.
          RC_ASSERT(header || footer);
          if (header) RC_ASSERT(!frag.first && body_seen == 0 && t.options.repeat_header);
          if (footer) {
            RC_ASSERT(!frag.last && t.options.repeat_footer);
            for (std::size_t j = i; j < rows.size(); ++j) RC_ASSERT(rows[j].first >= b1);
          }
          continue;
        }
        if (footer) RC_ASSERT(frag.last);
        if (!header && !footer) {
          // No block is split: a fragment's body starts and ends at block boundaries.
          if (body_seen == 0) RC_ASSERT(r == b0 || !joined_after(r - 1));
          ++body_seen;
          last_body = r;
        }
        seen.push_back(r);
      }
      if (last_body) RC_ASSERT(*last_body + 1 == b1 || !joined_after(*last_body));
      // Nothing of a fragment lies below its column's bottom.
      const double h = col_height.at({f, static_cast<std::size_t>(frag.column)});
      RC_ASSERT(frag.rect.y1 <= h + 0.01 + 1e-9);
      for (const auto& pc : frag.cells) RC_ASSERT(pc.rect.y1 <= h + 0.01 + 1e-9);
    }
  }
  // Every row once and in order: all of them when placed, a leading run of them otherwise.
  for (std::size_t i = 0; i < seen.size(); ++i) RC_ASSERT(seen[i] == i);
  if (ok) {
    RC_ASSERT(seen.size() == nrows);
    RC_ASSERT(th.cursor.frame < nframes);
  } else if (th.cursor.frame < nframes) {
    // Refused in a column the frames still hold: a block with the header rows above it, or the
    // footer rows (with the header rows when there is no body), are taller than that column.
    const double h = col_height.at({th.cursor.frame, th.cursor.column});
    RC_ASSERT(!th.cursor.has_line);
    // Row heights by hand: only column 0 holds text, one line each, without insets; spanning
    // cells are empty and never grow a row.
    std::vector<double> heights(nrows);
    for (std::size_t r = 0; r < nrows; ++r) {
      const auto it = fake.lines.find(&t.cell(r, 0)->text);
      const double content = it == fake.lines.end() ? 0 : it->second.front();
      heights[r] = t.rows[r].mode == doc::RowHeightMode::exactly ? t.rows[r].height
                                                                 : std::max<double>(t.rows[r].height, content);
    }
    double header_h = 0;
    if (th.frags().empty() || t.options.repeat_header)
      for (std::size_t r = 0; r < b0; ++r) header_h += heights[r];
    double footer_h = 0;
    for (std::size_t r = b1; r < nrows; ++r) footer_h += heights[r];
    bool too_tall = footer_h > h + 0.01 || (b0 == b1 && header_h + footer_h > h + 0.01);
    double block = 0;
    for (std::size_t j = b0; j < b1; ++j) {
      block += heights[j];
      if (j + 1 < b1 && joined_after(j)) continue;
      too_tall = too_tall || header_h + block > h + 0.01;
      block = 0;
    }
    RC_ASSERT(too_tall);
  }
}

}  // namespace
}  // namespace vt::compose::table
