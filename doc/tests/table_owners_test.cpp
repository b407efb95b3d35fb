// The owner map, one position's owner and the merged areas, against the plain claim-by-claim map
// over every position, on tables whose spans are random: overlapping, zero, past the grid's edge,
// and short cell lists, as a table that fails its check may hold. Seeds come from RC_PARAMS.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <vector>

#include "doc/table_grid.h"

namespace vt::doc {
namespace {

/// Every position claimed by the first owner in row-major order whose own position is unclaimed.
std::vector<GridPos> plain_owners(const Table& t) {
  const std::size_t nr = t.nrows();
  const std::size_t nc = t.ncols();
  std::vector<GridPos> out(nr * nc);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = {i / nc, i % nc};
  for (std::size_t i = 0; i < std::min(out.size(), t.cells.size()); ++i) {
    const GridPos self{i / nc, i % nc};
    if (out[i] != self) continue;
    const Cell& cell = t.cells[i];
    const std::size_t r_end = std::min<std::size_t>(self.first + std::max<std::uint32_t>(cell.row_span, 1), nr);
    const std::size_t c_end = std::min<std::size_t>(self.second + std::max<std::uint32_t>(cell.col_span, 1), nc);
    for (std::size_t r = self.first; r < r_end; ++r)
      for (std::size_t c = self.second; c < c_end; ++c)
        if (out[r * nc + c] == GridPos{r, c}) out[r * nc + c] = self;
  }
  return out;
}

RC_GTEST_PROP(TableOwners, MatchThePlainClaimMap, ()) {
  const auto nr = *rc::gen::inRange<std::size_t>(1, 7);
  const auto nc = *rc::gen::inRange<std::size_t>(1, 7);
  Table t = Table::make(1, nr, nc, 0, 0, 60.0);
  const auto spans = *rc::gen::container<std::vector<std::pair<std::size_t, std::pair<std::uint32_t, std::uint32_t>>>>(
      rc::gen::pair(rc::gen::inRange<std::size_t>(0, nr * nc),
                    rc::gen::pair(rc::gen::inRange<std::uint32_t>(0, 5), rc::gen::inRange<std::uint32_t>(0, 5))));
  for (const auto& [i, s] : spans) {
    Cell& c = t.cells.mut(i);
    c.row_span = s.first;
    c.col_span = s.second;
  }
  if (*rc::gen::inRange(0, 4) == 0) t.cells.resize(*rc::gen::inRange<std::size_t>(0, nr * nc));

  const std::vector<GridPos> plain = plain_owners(t);
  RC_ASSERT(t.owners() == plain);
  std::vector<Region> regions;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    RC_ASSERT(t.owner(i / nc, i % nc) == plain[i]);
    const GridPos self{i / nc, i % nc};
    if (i < t.cells.size() && plain[i] == self && (t.cells[i].row_span > 1 || t.cells[i].col_span > 1))
      regions.push_back({self.first, self.second, t.cells[i].row_span, t.cells[i].col_span});
  }
  RC_ASSERT(t.regions() == regions);
  RC_ASSERT(t.owner(nr, 0) == (GridPos{nr, 0}));
}

TEST(TableOwners, AnAreaCutByAnEarlierOneKeepsWhatItClaimedFirst) {
  // (0, 1) reaches down a row; (1, 0) reaches right over it: the position both cover stays with
  // the first, the rest of the row goes to the second.
  Table t = Table::make(1, 2, 3, 0, 0, 60.0);
  t.cells.mut(1).row_span = 2;
  t.cells.mut(3).col_span = 3;
  EXPECT_EQ(t.owner(1, 1), (GridPos{0, 1}));
  EXPECT_EQ(t.owner(1, 2), (GridPos{1, 0}));
  EXPECT_EQ(t.regions(), (std::vector<Region>{{0, 1, 2, 1}, {1, 0, 1, 3}}));
  EXPECT_NE(t.check(), std::nullopt);
}

}  // namespace
}  // namespace vt::doc
