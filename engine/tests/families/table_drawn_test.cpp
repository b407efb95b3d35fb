// What composition draws on every edge of a table after random stroke edits, against a model of
// the newest edit on each grid line, and what "table.getCellStroke" reports of it.

#include "base/json.h"

#include <map>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "compose/table.h"
#include "engine/cmd/table/cell.h"
#include "engine/session.h"
#include "engine/tests/families/table_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
namespace table = cmd::table;
using TableDesk = table_kit::GridDesk;

// [SECTION] What is drawn after random edits

/// A line segment of the grid: horizontal or not, the grid line, the row or column along it.
using Segment = std::tuple<bool, std::size_t, std::size_t>;

/// The segments along a side of the owner at (r, c), as drawn (left and right as on the page).
std::vector<Segment> segments_of(const doc::Table& t, std::size_t r, std::size_t c, std::size_t side, bool rtl) {
  const doc::Cell& cell = *t.cell(r, c);
  const std::size_t rs = std::max<std::uint32_t>(cell.row_span, 1), cs = std::max<std::uint32_t>(cell.col_span, 1);
  std::vector<Segment> out;
  if (side == 0 || side == 2) {
    for (std::size_t k = c; k < c + cs; ++k) out.emplace_back(true, side == 0 ? r : r + rs, k);
  } else {
    // Column lines counted in grid order: line c lies before column c.
    const bool before = (side == 1) != rtl;
    for (std::size_t k = r; k < r + rs; ++k) out.emplace_back(false, before ? c : c + cs, k);
  }
  return out;
}

RC_GTEST_PROP(TableStrokesDrawn, TheNewestEditOfEveryLineIsDrawn, ()) {
  TableDesk desk(6, 6);
  const bool rtl = *rc::gen::arbitrary<bool>();
  {
    doc::Table& t = desk.t_mut();
    if (rtl) t.options.direction = doc::TextDirection::right_to_left;
    const auto r0 = *rc::gen::inRange<std::size_t>(0, 5), c0 = *rc::gen::inRange<std::size_t>(0, 5);
    const auto r1 = *rc::gen::inRange<std::size_t>(r0, 6), c1 = *rc::gen::inRange<std::size_t>(c0, 6);
    (void)t.merge({r0, c0, r1, c1});
  }
  // Each segment's weight as the last edit to touch it left it; 0.5 for all to start.
  ASSERT_TRUE(desk.run("table.setCell", Value{{"rows", {0, 5}}, {"cols", {0, 5}}, {"stroke", {{"weight", 0.5}}}}));
  std::map<Segment, double> model;
  const char* names[] = {"all", "outer", "inner", "top", "left", "bottom", "right", "innerHorizontal", "innerVertical"};
  const auto steps = *rc::gen::inRange(1, 12);
  for (int i = 0; i < steps; ++i) {
    const doc::Table& t = desk.t();
    const auto ra = *rc::gen::inRange<std::size_t>(0, 6), rb = *rc::gen::inRange<std::size_t>(0, 6);
    const auto ca = *rc::gen::inRange<std::size_t>(0, 6), cb = *rc::gen::inRange<std::size_t>(0, 6);
    const doc::CellRange range = doc::CellRange::make(ra, ca, rb, cb);
    const char* name = names[*rc::gen::inRange(0, 9)];
    const double weight = i + 1;
    const Value edges(name);
    const table::EdgeSel sel = *table::EdgeSel::parse(&edges, "x");
    const doc::CellRange grown = t.expand_range(range);
    for (const doc::GridPos& pos : t.selected_owners(range)) {
      const doc::Cell& cell = *t.cell(pos.first, pos.second);
      const auto chosen = sel.sides(grown, pos.first, pos.second, cell.row_span, cell.col_span, rtl);
      for (std::size_t s = 0; s < 4; ++s)
        if (chosen[s])
          for (const Segment& seg : segments_of(t, pos.first, pos.second, s, rtl)) model[seg] = weight;
    }
    auto ran = desk.run("table.setCell", Value{{"rows", {range.r0, range.r1}}, {"cols", {range.c0, range.c1}},
                                               {"stroke", {{"weight", weight}, {"edges", name}}}});
    RC_ASSERT(ran.has_value());
  }
  const doc::Table& t = desk.t();
  const std::vector<doc::GridPos> owners = t.owners();
  for (const doc::GridPos& pos : t.selected_owners({0, 0, 5, 5})) {
    for (std::size_t s = 0; s < 4; ++s) {
      const std::vector<Segment> segs = segments_of(t, pos.first, pos.second, s, rtl);
      const auto drawn = compose::table::cell_side_strokes(t, owners, pos.first, pos.second, s);
      RC_ASSERT(drawn.size() == segs.size());
      std::optional<Value> same;
      for (std::size_t k = 0; k < segs.size(); ++k) {
        const double want = model.contains(segs[k]) ? model[segs[k]] : 0.5;
        RC_ASSERT(drawn[k].stroke.weight == want);
        same = !same || *same == Value(want) ? Value(want) : Value();
      }
      // "table.getCellStroke" reports what is drawn, a value differing along the side as null.
      const Value got = *desk.run("table.getCellStroke", Value{{"row", pos.first}, {"col", pos.second},
                                                              {"edges", Value::array({"top", "left", "bottom", "right"})[s]}});
      RC_ASSERT(got["weight"] == *same);
      // A side on the table's edge has no neighbour to tell its segments apart: it counts once.
      const bool outer = std::get<0>(segs[0]) ? std::get<1>(segs[0]) == 0 || std::get<1>(segs[0]) == t.nrows()
                                              : std::get<1>(segs[0]) == 0 || std::get<1>(segs[0]) == t.ncols();
      RC_ASSERT(got["edges"] == (outer ? 1 : segs.size()));
    }
  }
}

}  // namespace
}  // namespace vt::engine
