// What composition draws on every edge of a table after random stroke edits, against a model of
// the newest edit on each grid line, and what "table.getCellStroke" reports of it; its walk over
// the grid lines against reading every chosen side of every target cell.

#include "base/json.h"

#include <map>

#include <fmt/format.h>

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

// [SECTION] The whole-range walk against the sides read one by one

/// A value met on every counted edge, or null once two differ.
struct Same {
  std::optional<Value> value;
  bool mixed = false;
  void merge(const Value& v) {
    if (!value) value = v;
    else if (*value != v) mixed = true;
  }
  [[nodiscard]] Value get() const { return value && !mixed ? *value : Value(); }
};

Value float_value(float v) { return *base::json::parse(fmt::format("{}", v)); }

/// "table.getCellStroke" as reading every chosen side of every target cell gives it: each edge
/// between two cells (or a cell and the table's edge) counted once, at its first segment.
Value by_sides(const doc::Table& t, const doc::CellRange& asked, const table::EdgeSel& sel) {
  const bool rtl = t.options.direction == doc::TextDirection::right_to_left;
  const doc::CellRange grown = t.expand_range(asked);
  const std::vector<doc::GridPos> owners = t.owners();
  const auto targeted = [&](const doc::GridPos& p) {
    const doc::Cell& c = *t.cell(p.first, p.second);
    return p.first <= asked.r1 && p.first + std::max<std::uint32_t>(c.row_span, 1) - 1 >= asked.r0 &&
           p.second <= asked.c1 && p.second + std::max<std::uint32_t>(c.col_span, 1) - 1 >= asked.c0;
  };
  const auto chosen = [&](const doc::GridPos& p) {
    const doc::Cell& c = *t.cell(p.first, p.second);
    return sel.sides(grown, p.first, p.second, c.row_span, c.col_span, rtl);
  };
  Same weight, color, tint, type, gap_color, gap_tint, fill, fill_tint;
  std::size_t counted = 0;
  for (const doc::GridPos& pos : t.selected_owners(asked)) {
    const doc::Cell& cell = *t.cell(pos.first, pos.second);
    fill.merge(Value(cell.fill));
    fill_tint.merge(float_value(cell.fill_tint));
    for (std::size_t side = 0; side < 4; ++side) {
      if (!chosen(pos)[side]) continue;
      std::optional<std::optional<doc::GridPos>> previous;
      for (const compose::table::SideStroke& seg : compose::table::cell_side_strokes(t, owners, pos.first, pos.second, side)) {
        if (previous && *previous == seg.neighbour) continue;
        previous = seg.neighbour;
        if (seg.neighbour && *seg.neighbour < pos && targeted(*seg.neighbour) && chosen(*seg.neighbour)[(side + 2) % 4])
          continue;
        ++counted;
        weight.merge(Value(seg.stroke.weight));
        color.merge(Value(seg.stroke.color));
        tint.merge(float_value(seg.stroke.tint));
        type.merge(*base::json::parse(base::json::to_text(seg.stroke.kind, base::json::Style::compact)));
        gap_color.merge(Value(seg.stroke.gap_color));
        gap_tint.merge(float_value(seg.stroke.gap_tint));
      }
    }
  }
  return Value{{"weight", weight.get()},       {"color", color.get()},  {"tint", tint.get()},
               {"type", type.get()},           {"gapColor", gap_color.get()}, {"gapTint", gap_tint.get()},
               {"fill", fill.get()},           {"fillTint", fill_tint.get()}, {"edges", counted}};
}

RC_GTEST_PROP(TableStrokesDrawn, TheWholeRangeWalkReadsWhatEachSideReads, ()) {
  const auto rows = *rc::gen::inRange<std::size_t>(1, 8), cols = *rc::gen::inRange<std::size_t>(1, 8);
  TableDesk desk(rows, cols);
  {
    doc::Table& t = desk.t_mut();
    if (*rc::gen::arbitrary<bool>()) t.options.direction = doc::TextDirection::right_to_left;
    // Merged areas of every size, some overlapping earlier ones (the merge grows to whole areas).
    const int merges = *rc::gen::inRange(0, 4);
    for (int i = 0; i < merges; ++i) {
      const auto r0 = *rc::gen::inRange<std::size_t>(0, rows), c0 = *rc::gen::inRange<std::size_t>(0, cols);
      const auto r1 = *rc::gen::inRange<std::size_t>(r0, rows), c1 = *rc::gen::inRange<std::size_t>(c0, cols);
      (void)t.merge({r0, c0, r1, c1});
    }
    // Header and footer rows, and alternating strokes that stand in where no cell defines a side.
    if (rows > 2 && *rc::gen::arbitrary<bool>()) t.set_header_footer(*rc::gen::inRange<std::size_t>(0, 2), *rc::gen::inRange<std::size_t>(0, 2));
    for (auto* alt : {&t.options.row_strokes, &t.options.column_strokes}) {
      if (!*rc::gen::arbitrary<bool>()) continue;
      doc::AltStrokes a;
      a.first = 1;
      a.next = 1;
      a.first_stroke.weight = 3;
      a.next_stroke = a.first_stroke;
      if (*rc::gen::arbitrary<bool>()) a.next_stroke.weight = 4;
      *alt = a;
    }
  }
  const char* names[] = {"all", "outer", "inner", "top", "left", "bottom", "right", "innerHorizontal", "innerVertical"};
  const char* colors[] = {"[Black]", "[Paper]", "[None]"};
  const char* kinds[] = {"solid", "dotted", "thickThin"};
  const auto random_range = [&] {
    const auto ra = *rc::gen::inRange<std::size_t>(0, rows), rb = *rc::gen::inRange<std::size_t>(0, rows);
    const auto ca = *rc::gen::inRange<std::size_t>(0, cols), cb = *rc::gen::inRange<std::size_t>(0, cols);
    return doc::CellRange::make(ra, ca, rb, cb);
  };
  const auto edits = *rc::gen::inRange(0, 8);
  for (int i = 0; i < edits; ++i) {
    const doc::CellRange range = random_range();
    Value stroke{{"edges", names[*rc::gen::inRange(0, 9)]}, {"weight", *rc::gen::inRange(0, 3)},
                 {"color", colors[*rc::gen::inRange(0, 3)]}, {"type", kinds[*rc::gen::inRange(0, 3)]}};
    if (*rc::gen::arbitrary<bool>()) stroke["tint"] = 0.5;
    Value params{{"rows", {range.r0, range.r1}}, {"cols", {range.c0, range.c1}}, {"stroke", stroke}};
    if (*rc::gen::arbitrary<bool>()) params["fill"] = colors[*rc::gen::inRange(0, 2)];
    RC_ASSERT(desk.run("table.setCell", params).has_value());
  }
  for (int query = 0; query < 4; ++query) {
    const doc::CellRange range = random_range();
    const Value edges(names[*rc::gen::inRange(0, 9)]);
    const table::EdgeSel sel = *table::EdgeSel::parse(&edges, "x");
    const auto got = desk.run("table.getCellStroke",
                              Value{{"rows", {range.r0, range.r1}}, {"cols", {range.c0, range.c1}}, {"edges", edges}});
    RC_ASSERT(got.has_value());
    RC_ASSERT(*got == by_sides(desk.t(), range, sel));
  }
}

}  // namespace
}  // namespace vt::engine
