// Random sequences of row, column and merged-area edits, run through the scenario runner on a
// table and applied to a naive model: a grid of owner ids, one id per cell, merged areas sharing
// one. After every step the table's owners must partition the grid as the model's ids do.

#include "base/json.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "doc/table_grid.h"
#include "engine/session.h"
#include "engine/tests/families/table_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using Ids = std::vector<std::vector<int>>;

// Only equality between ids matters, never their values. The grid has to stay rectangular, as the
// helpers index every row by the width of the first.
struct Model {
  Ids g;
  int next = 0;
  // Ids are never handed out twice, so a new cell can't be taken for part of an older area.
  int fresh() { return next++; }
  [[nodiscard]] std::size_t rows() const { return g.size(); }
  [[nodiscard]] std::size_t cols() const { return g.empty() ? 0 : g[0].size(); }
};

// Position (r, c) becomes (c, r), so 2 rows of 3 become 3 rows of 2. An empty grid stays empty,
// which is what deleting every column relies on.
Ids transposed(const Ids& g) {
  Ids t(g.empty() ? 0 : g[0].size(), std::vector<int>(g.size()));
  for (std::size_t r = 0; r < g.size(); ++r)
    for (std::size_t c = 0; c < g[r].size(); ++c) t[c][r] = g[r][c];
  return t;
}

/// Runs `op` on the model's rows; for columns on its transpose.
template <class Op>
void on_axis(Model& m, bool rows, Op op) {
  // The operation changes the grid in place and may change its size; any index it uses must
  // already count along the chosen axis.
  if (!rows) m.g = transposed(m.g);
  op();
  if (!rows) m.g = transposed(m.g);
}

// Starts inside out, so the first position merged into it sets all four bounds.
struct Box {
  std::size_t r0 = SIZE_MAX, c0 = SIZE_MAX, r1 = 0, c1 = 0;
};

// Areas are rectangles, so the smallest box around an id is exactly its area.
std::map<int, Box> boxes(const Ids& g) {
  std::map<int, Box> out;
  for (std::size_t r = 0; r < g.size(); ++r) {
    for (std::size_t c = 0; c < g[r].size(); ++c) {
      Box& b = out[g[r][c]];
      b = {std::min(b.r0, r), std::min(b.c0, c), std::max(b.r1, r), std::max(b.c1, c)};
    }
  }
  return out;
}

/// New lines before `at` belong to an area that runs across `at`, else each to a cell of its own.
void insert_lines(Model& m, std::size_t at, std::size_t count) {
  const std::size_t n = m.rows();
  std::vector<std::vector<int>> added;
  for (std::size_t k = 0; k < count; ++k) {
    // Every new line is worked out from the grid before any insertion. With a count of 2, an area
    // running across gets both lines, while elsewhere each line has fresh ids, so the new rows
    // aren't merged with each other.
    std::vector<int> line(m.cols());
    for (std::size_t x = 0; x < line.size(); ++x)
      line[x] = at > 0 && at < n && m.g[at - 1][x] == m.g[at][x] ? m.g[at][x] : m.fresh();
    added.push_back(line);
  }
  m.g.insert(m.g.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
}

/// Grows the range until every area it touches lies inside it.
doc::CellRange expanded(const Ids& g, doc::CellRange r) {
  // Computed once, as the grid itself doesn't change while the range grows.
  const auto all = boxes(g);
  for (bool grew = true; grew;) {
    grew = false;
    for (std::size_t y = r.r0; y <= r.r1; ++y) {
      for (std::size_t x = r.c0; x <= r.c1; ++x) {
        const Box& b = all.at(g[y][x]);
        const doc::CellRange next{std::min(r.r0, b.r0), std::min(r.c0, b.c0), std::max(r.r1, b.r1), std::max(r.c1, b.c1)};
        // Growth down or right is picked up by the running loops, but growth up or left needs
        // another pass. The range only ever grows and stays within the grid, so this ends.
        if (next != r) {
          r = next;
          grew = true;
        }
      }
    }
  }
  return r;
}

std::set<int> touched(const Ids& g, const doc::CellRange& r) {
  std::set<int> out;
  for (std::size_t y = r.r0; y <= r.r1; ++y)
    for (std::size_t x = r.c0; x <= r.c1; ++x) out.insert(g[y][x]);
  return out;
}

/// Each area touching the range in two along the rows: an area of several rows at the line
/// that was half way down it when the split began (the upper part keeping the larger half), a
/// one-row area by a new row under it that the other cells of its row reach over. The areas are
/// split in reading order of the table (`transposed`: the model holds the table's columns as rows).
void split_rows(Model& m, const doc::CellRange& range, bool transposed) {
  // One label per row that moves with the row. A split can insert rows above a cut that is planned
  // but not yet made, which would make a stored index wrong.
  std::vector<int> tags(m.rows());
  for (std::size_t i = 0; i < tags.size(); ++i) tags[i] = static_cast<int>(i);
  int next_tag = static_cast<int>(tags.size());
  struct Plan {
    int id;
    // The label of the first row of the lower part, or nothing for an area that had one row at the
    // start.
    std::optional<int> boundary;
  };
  std::vector<Plan> plan;
  // All cuts are planned on the boxes as they are before the first split.
  const auto start = boxes(m.g);
  std::vector<std::pair<std::pair<std::size_t, std::size_t>, int>> order;
  for (int id : touched(m.g, range)) {
    const Box& b = start.at(id);
    // On the transposed grid a column is a row of the table, so the box's column comes first to
    // give the table's reading order.
    order.push_back({transposed ? std::pair{b.c0, b.r0} : std::pair{b.r0, b.c0}, id});
  }
  std::ranges::sort(order);
  for (const auto& [pos, id] : order) {
    const Box& b = start.at(id);
    const std::size_t span = b.r1 - b.r0 + 1;
    // The upper part keeps span - span / 2 rows: of rows 1 to 3 it keeps two, and the lower part
    // starts at row 3.
    plan.push_back({id, span >= 2 ? std::optional<int>(tags[b.r0 + span - span / 2]) : std::nullopt});
  }
  for (const Plan& p : plan) {
    // Taken again for each area, because earlier splits may have moved it down or made it taller.
    const Box b = boxes(m.g).at(p.id);
    const std::size_t span = b.r1 - b.r0 + 1;
    std::size_t cut = 0;
    if (p.boundary) {
      // Turns the label back into the row's present index.
      cut = static_cast<std::size_t>(std::ranges::find(tags, *p.boundary) - tags.begin());
    } else if (span >= 2) {
      // This area had one row at the start and was stretched by a split beside it. Two plain cells
      // side by side thus share one new row: the first inserts it, the second is only cut there.
      cut = b.r0 + span - span / 2;
    } else {
      std::vector<int> line(m.cols());
      const int lower = m.fresh();
      // Outside the split area the new row repeats the ids above it, which makes those cells one
      // row taller.
      for (std::size_t x = 0; x < line.size(); ++x) line[x] = x >= b.c0 && x <= b.c1 ? lower : m.g[b.r0][x];
      m.g.insert(m.g.begin() + static_cast<std::ptrdiff_t>(b.r0 + 1), line);
      // The label list must get an entry at the same place, or all later lookups would be off by a
      // row.
      tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(b.r0 + 1), next_tag++);
      continue;
    }
    // The upper part keeps the old id, the lower part becomes a new area.
    const int lower = m.fresh();
    for (std::size_t y = cut; y <= b.r1; ++y)
      for (std::size_t x = b.c0; x <= b.c1; ++x) m.g[y][x] = lower;
  }
}

/// Refused while any area spans more than one row.
bool move_line(Model& m, std::size_t from, std::size_t to) {
  // Looks at the whole grid, not just the row to move, so one tall area anywhere refuses the move,
  // even one from a row to itself.
  for (std::size_t r = 0; r + 1 < m.rows(); ++r)
    for (std::size_t c = 0; c < m.cols(); ++c)
      if (m.g[r][c] == m.g[r + 1][c]) return false;
  const auto row = m.g[from];
  m.g.erase(m.g.begin() + static_cast<std::ptrdiff_t>(from));
  // The target index counts after the removal: moving row 1 to 3 puts it behind old rows 2 and 3.
  m.g.insert(m.g.begin() + static_cast<std::ptrdiff_t>(to), row);
  return true;
}

/// Whether the table's owners split the grid exactly as the model's ids do.
std::optional<std::string> same_partition(const doc::Table& t, const Model& m) {
  // The sizes must agree before the loops below may use one index for both grids.
  if (t.nrows() != m.rows() || t.ncols() != m.cols())
    return fmt::format("{}×{} table, {}×{} model", t.nrows(), t.ncols(), m.rows(), m.cols());
  const auto own = t.owners();
  // Both directions are needed: the first map finds an area of the model split between two owners,
  // the second an owner that covers two areas of the model.
  std::map<int, doc::GridPos> by_id;
  std::map<doc::GridPos, int> by_owner;
  for (std::size_t r = 0; r < m.rows(); ++r) {
    for (std::size_t c = 0; c < m.cols(); ++c) {
      const int id = m.g[r][c];
      const doc::GridPos o = own[r * t.ncols() + c];
      // emplace leaves an existing entry alone, so each position is compared with the first
      // pairing seen for its id and for its owner.
      if (by_id.emplace(id, o).first->second != o || by_owner.emplace(o, id).first->second != id)
        return fmt::format("position {},{}: owner {},{} against model id {}", r, c, o.first, o.second, id);
    }
  }
  return std::nullopt;
}

const char* const k_ops[] = {"table.insertRow",   "table.insertColumn",    "table.deleteRow",      "table.deleteColumn",
                             "table.merge",       "table.unmerge",         "table.splitHorizontally",
                             "table.splitVertically", "table.moveRow",     "table.moveColumn"};

RC_GTEST_PROP(TableGridModel, EditsAgreeWithAGridOfOwnerIds, ()) {
  const auto rows = *rc::gen::inRange<std::size_t>(1, 6);
  const auto cols = *rc::gen::inRange<std::size_t>(1, 6);
  table_kit::Desk desk("ab\ncd");
  desk.caret(3);
  const auto made = desk.session.execute("table.insert", Value{{"rows", rows}, {"cols", cols}});
  RC_ASSERT(made.has_value());
  const std::uint64_t key = (*made)["table"].get<std::uint64_t>();
  Model m;
  // The inserted table has no merged areas yet, so each position gets an id of its own.
  m.g.assign(rows, std::vector<int>(cols));
  for (auto& line : m.g)
    for (int& id : line) id = m.fresh();

  const auto steps = *rc::gen::inRange(1, 12);
  for (int step = 0; step < steps; ++step) {
    const std::string op = k_ops[*rc::gen::inRange<std::size_t>(0, std::size(k_ops))];
    // The upper bound is exclusive and n must be at least 1; that holds because the test returns
    // as soon as the table is gone.
    const auto pick = [](std::size_t n) { return *rc::gen::inRange<std::size_t>(0, n); };
    const std::size_t ra = pick(m.rows()), rb = pick(m.rows()), ca = pick(m.cols()), cb = pick(m.cols());
    const doc::CellRange range = doc::CellRange::make(ra, ca, rb, cb);
    // The command gets the positions as picked, perhaps the higher one first, while the model
    // works on the ordered range.
    Value params{{"table", key}, {"rows", Value::array({ra, rb})}, {"cols", Value::array({ca, cb})}};
    std::optional<std::string> refusal;
    bool gone = false;
    if (op == "table.insertRow" || op == "table.insertColumn") {
      const bool on_rows = op == "table.insertRow";
      const bool before = *rc::gen::arbitrary<bool>();
      const auto n = *rc::gen::inRange<std::size_t>(1, 3);
      params["where"] = on_rows ? (before ? "above" : "below") : (before ? "left" : "right");
      params["count"] = n;
      on_axis(m, on_rows, [&] { insert_lines(m, before ? (on_rows ? range.r0 : range.c0) : (on_rows ? range.r1 : range.c1) + 1, n); });
    } else if (op == "table.deleteRow" || op == "table.deleteColumn") {
      const bool on_rows = op == "table.deleteRow";
      const std::size_t f = on_rows ? range.r0 : range.c0, l = on_rows ? range.r1 : range.c1;
      // Deleting every line along one axis must remove the table itself.
      gone = f == 0 && l + 1 == (on_rows ? m.rows() : m.cols());
      on_axis(m, on_rows, [&] { m.g.erase(m.g.begin() + static_cast<std::ptrdiff_t>(f), m.g.begin() + static_cast<std::ptrdiff_t>(l + 1)); });
    } else if (op == "table.merge") {
      const doc::CellRange g = expanded(m.g, range);
      const int id = m.fresh();
      for (std::size_t y = g.r0; y <= g.r1; ++y)
        for (std::size_t x = g.c0; x <= g.c1; ++x) m.g[y][x] = id;
    } else if (op == "table.unmerge") {
      // The ids are collected before any is replaced, and then the whole grid is searched, so an
      // area that is only partly in the range is fully taken apart.
      const std::set<int> ids = touched(m.g, range);
      for (auto& line : m.g)
        for (int& id : line)
          if (ids.contains(id)) id = m.fresh();
    } else if (op == "table.splitHorizontally" || op == "table.splitVertically") {
      const bool on_rows = op == "table.splitHorizontally";
      on_axis(m, on_rows, [&] {
        // On the transposed grid the range's rows and columns have to change places too.
        split_rows(m, on_rows ? range : doc::CellRange{range.c0, range.r0, range.c1, range.r1}, !on_rows);
      });
    } else {
      const bool on_rows = op == "table.moveRow";
      const std::size_t n = on_rows ? m.rows() : m.cols();
      const std::size_t from = pick(n), to = pick(n);
      params["from"] = from;
      params["to"] = to;
      bool moved = false;
      on_axis(m, on_rows, [&] { moved = move_line(m, from, to); });
      if (!moved) refusal = on_rows ? "unmerge cells that span rows first" : "unmerge cells that span columns first";
    }
    // Both move commands report their refusal under the same id, table.move. The expected error
    // makes the scenario line succeed when the refusal comes.
    if (refusal) params["$expect"] = Value{{"error", fmt::format("invalid parameters for `table.move`: {}", *refusal)}};
    const std::string line = fmt::format("{} {}", op, params.dump());
    // A failing run thus prints the whole sequence of commands that led to it.
    RC_LOG() << line << '\n';
    const auto ran = desk(line);
    if (!ran) RC_LOG() << ran.error() << '\n';
    RC_ASSERT(ran.has_value());
    const auto it = desk.text().tables.find(key);
    if (gone) {
      RC_ASSERT(it == desk.text().tables.end());
      return;
    }
    RC_ASSERT(it != desk.text().tables.end());
    RC_ASSERT(it->second->check() == std::nullopt);
    // After a refused move the model is unchanged, so this also shows that the refusal left the
    // table's areas alone.
    const auto differs = same_partition(*it->second, m);
    if (differs) RC_LOG() << *differs << '\n';
    RC_ASSERT(!differs);
  }
}

}  // namespace
}  // namespace vt::engine
