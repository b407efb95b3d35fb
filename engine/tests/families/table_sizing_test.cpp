// Row heights and column widths: the track rules at their limits, the commands through the
// registry, row heights read from a composition (built by hand for the rules, the real composer for
// one end-to-end run), and what a table not laid out yet answers.

#include "base/json.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compose/composed.h"
#include "engine/cmd/table/sizing.h"
#include "engine/cmd/table/target.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/families/table_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
namespace table = cmd::table;
using table_kit::GridDesk;
using table_kit::error_of;

// [SECTION] The track rules

struct TrackCase {
  // Passed to SCOPED_TRACE, so a failing check names its case instead of only showing the numbers.
  const char* what;
  // Sizes in points before the drag; the whole list goes in, since keeping the table size can
  // change tracks other than the dragged one.
  std::vector<double> tracks;
  // The track whose far border moves. The last index means the outer edge of the table, which
  // follows a different rule from an inner border when `keep` is set.
  std::size_t index;
  // When false, only the track at `index` changes. When true, an inner border trades size with the
  // next track, and the outer edge scales the whole list.
  bool keep;
  // Signed distance the border is asked to move, before any bound is applied.
  double change;
  std::vector<double> want;
};

// Three rules are covered. Without keep, the track alone is clamped to 3..10000: 50 - 60 = -10
// becomes 3. An inner border with keep holds the pair's sum: 40 + 30 would leave the neighbour at
// -10, so the pair of 60 ends as 57 and 3. The edge with keep uses one scale: 10, 20, 30 less 54
// asks for 6 / 60 = 0.1, but the smallest may only go down to 3 / 10 = 0.3, giving 3, 6, 9.
TEST(TableTracks, ResizeKeepsEveryBound) {
  const TrackCase cases[] = {
      {"a 50 pt column dragged by -60 stops at 3", {50}, 0, false, -60, {3}},
      {"just above the floor is kept", {50}, 0, false, -46.5, {3.5}},
      {"at the ceiling", {50}, 0, false, 9950, {10000}},
      {"past the ceiling stops there", {50}, 0, false, 9951, {10000}},
      {"just below the ceiling is kept", {50, 20}, 0, false, 9949.5, {9999.5, 20}},
      {"inner border, pair kept: 40 and 20 by 30", {40, 20}, 0, true, 30, {57, 3}},
      {"inner border, pair kept the other way", {40, 20}, 0, true, -38, {3, 57}},
      {"inner border, 1 pt short of the floor", {40, 20}, 0, true, 16, {56, 4}},
      {"inner border has no ceiling", {9000, 5000}, 0, true, 4000, {13000, 1000}},
      {"edge, scale held so the smallest stays 3", {10, 20, 30}, 2, true, -54, {3, 6, 9}},
      {"edge, scale free inside the bounds", {10, 20, 30}, 2, true, 60, {20, 40, 60}},
      {"edge, scale held so the largest stays 10000", {5000, 1000}, 1, true, 20000, {10000, 2000}},
      {"edge, a track already under 3 stops shrinking", {2, 10}, 1, true, -6, {2, 10}},
      {"edge, a track already over 10000 stops growing", {20000, 10}, 1, true, 100, {20000, 10}},
      {"edge without keep moves the last track alone", {10, 20}, 1, false, 5, {10, 25}},
  };
  // For a track already outside the bounds the scale is held at 1, so it is not pulled back in: 2
  // and 10 less 6 asks for 0.5, while the floor alone would ask for 1.5 and make a shrinking drag
  // grow the table.
  for (const TrackCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = table::resize_track(c.tracks, c.index, c.keep, c.change);
    ASSERT_TRUE(got);
    // Stops the case before the loop below could index past a result of the wrong length.
    ASSERT_EQ(got->size(), c.want.size());
    // Compared with a tolerance because the edge cases go through a division and a multiplication.
    for (std::size_t k = 0; k < c.want.size(); ++k) EXPECT_NEAR((*got)[k], c.want[k], 1e-9) << k;
  }
  // No scale from tracks without a positive total, smallest or largest, and nothing past the list.
  EXPECT_FALSE(table::resize_track(std::vector<double>{0, 10}, 1, true, 5));
  // Index 1 in a list of one track is refused even though the total is positive.
  EXPECT_FALSE(table::resize_track(std::vector<double>{10}, 1, false, 5));
  // A total past the largest number.
  EXPECT_FALSE(table::resize_track(std::vector<double>{1e308, 1e308}, 1, true, 0));
}

// The current size is fixed at 50, so a `size` is answered as its difference from 50, and a usable
// `delta` is answered as it stands.
TEST(TableTracks, BorderDeltaReadsDeltaThenSize) {
  const auto delta = [](const char* params) { return table::border_delta(*base::json::parse(params), 50, "t"); };
  EXPECT_EQ(delta(R"({"delta": -5})").value(), -5);
  EXPECT_EQ(delta(R"({"size": 80})").value(), 30);
  // `delta` wins: the answer is 1, not 80 - 50 = 30.
  EXPECT_EQ(delta(R"({"delta": 1, "size": 80})").value(), 1);
  // A `delta` given as a string is passed over rather than refused, so `size` decides: 60 - 50 =
  // 10.
  EXPECT_EQ(delta(R"({"delta": "1", "size": 60})").value(), 10);
  // With no number under either key there is nothing to fall back on. The message carries the
  // command name handed in, here `t`.
  EXPECT_EQ(delta(R"({"size": "80"})").error().text(), "invalid parameters for `t`: `delta` or `size` required");
  // A null `delta` counts as absent too. At this magnitude subtracting 50 is lost in rounding, but
  // the result stays finite and is accepted.
  EXPECT_EQ(delta(R"({"size": 1e308, "delta": null})").value(), 1e308 - 50);
  EXPECT_EQ(delta(R"({"size": -1.7e308})").value(), -1.7e308 - 50);
}

// [SECTION] Widths and heights through the registry

TEST(TableSizing, ColumnWidthsAndRowHeightsAreClampedToTheirBounds) {
  struct Case {
    const char* id;
    // Both the parameter name sent to the command and the switch that picks which axis is checked
    // below.
    const char* key;
    double given;
    double want;
  };
  // Columns have a floor of 3 and rows a floor of 0; both stop at 10000. Each bound is paired with
  // a value just inside it, which must come back unrounded.
  const Case cases[] = {
      {"table.setColumnWidth", "width", 1, 3},          {"table.setColumnWidth", "width", 3.5, 3.5},
      {"table.setColumnWidth", "width", 20000, 10000},  {"table.setColumnWidth", "width", 9999.5, 9999.5},
      {"table.setRowHeight", "height", -5, 0},          {"table.setRowHeight", "height", 0.5, 0.5},
      {"table.setRowHeight", "height", 20000, 10000},   {"table.setRowHeight", "height", 9999.5, 9999.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.given));
    // A new desk for each case, so no size set by an earlier case can satisfy a later check.
    GridDesk desk(3, 3);
    // Both ranges are sent to both commands. A width command must act on columns 0 and 1 and a
    // height command on rows 1 and 2, with both ends of a range included.
    const CmdResult r = desk.run(c.id, Value{{c.key, c.given}, {"rows", {1, 2}}, {"cols", {0, 1}}});
    ASSERT_TRUE(r) << error_of(r);
    const doc::Table& t = desk.t();
    if (std::string_view(c.key) == "width") {
      EXPECT_EQ(t.columns[0].width, c.want);
      EXPECT_EQ(t.columns[1].width, c.want);
      // The column outside the range must not take the new width. This only tells something while
      // the desk's starting width differs from the wanted value.
      EXPECT_NE(t.columns[2].width, c.want);
    } else {
      EXPECT_NE(t.rows[0].height, c.want);
      EXPECT_EQ(t.rows[1].height, c.want);
      EXPECT_EQ(t.rows[2].height, c.want);
    }
  }
}

// `mode` and `height` can each be given alone; a call with neither is refused, and so is an
// unknown mode even beside a valid height.
TEST(TableSizing, RowHeightModeAndRefusals) {
  GridDesk desk(3, 2);
  const double before = desk.t().rows[0].height;
  ASSERT_TRUE(desk.run("table.setRowHeight", Value{{"mode", "exactly"}, {"row", 0}}));
  EXPECT_EQ(desk.t().rows[0].mode, doc::RowHeightMode::exactly);
  // Setting only the mode must leave the stored height exactly as it was.
  EXPECT_EQ(desk.t().rows[0].height, before);
  EXPECT_EQ(desk.t().rows[1].mode, doc::RowHeightMode::at_least);
  EXPECT_EQ(error_of(desk.run("table.setRowHeight", Value{{"row", 0}})),
            "invalid parameters for `table.setRowHeight`: missing height");
  EXPECT_EQ(error_of(desk.run("table.setRowHeight", Value{{"mode", "roughly"}, {"height", 5}})),
            "invalid parameters for `table.setRowHeight`: unknown mode `roughly`");
  // A mode that is not a string counts as absent.
  EXPECT_EQ(error_of(desk.run("table.setRowHeight", Value{{"mode", 3}})),
            "invalid parameters for `table.setRowHeight`: missing height");
  // A numeric string is not converted; it is reported as if the width were missing.
  EXPECT_EQ(error_of(desk.run("table.setColumnWidth", Value{{"width", "9"}})),
            "invalid parameters for `table.setColumnWidth`: missing width");
}

// Columns 0 to 2 hold 10 + 20 + 60 = 90, so each gets 30, and column 3 keeps its 7 because it is
// outside the range.
TEST(TableSizing, DistributeColumnsSharesTheTargetsTotal) {
  GridDesk desk(2, 4);
  ASSERT_RAN(desk(R"(table.setColumnWidth {"table": @T, "width": 10, "col": 0}
table.setColumnWidth {"table": @T, "width": 20, "col": 1}
table.setColumnWidth {"table": @T, "width": 60, "col": 2}
table.setColumnWidth {"table": @T, "width": 7, "col": 3})"));
  // One column changes nothing.
  ASSERT_TRUE(desk.run("table.distributeColumns", Value{{"col", 1}}));
  EXPECT_EQ(desk.t().columns[1].width, 20);
  ASSERT_TRUE(desk.run("table.distributeColumns", Value{{"cols", {0, 2}}}));
  for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(desk.t().columns[c].width, 30) << c;
  EXPECT_EQ(desk.t().columns[3].width, 7);
}

TEST(TableResizeBorder, ColumnsMoveTheirBorder) {
  GridDesk desk(2, 3);
  // Without `cols` the width goes to the whole table, so the steps below start from three columns
  // of 50.
  ASSERT_TRUE(desk.run("table.setColumnWidth", Value{{"width", 50}}));
  CmdResult r = desk.run("table.resizeBorder", Value{{"axis", "column"}, {"index", 0}, {"size", 80}});
  ASSERT_TRUE(r) << error_of(r);
  // The reply gives the resulting size of the track, not the distance moved.
  EXPECT_EQ(*r, (Value{{"axis", "column"}, {"index", 0}, {"size", 80.0}}));
  // Without `keepTableSize` the neighbour is untouched and the table grows by 30.
  EXPECT_EQ(desk.t().columns[1].width, 50);
  r = desk.run("table.resizeBorder", Value{{"axis", "column"}, {"index", 1}, {"delta", 30}, {"keepTableSize", true}});
  ASSERT_TRUE(r) << error_of(r);
  // Columns 1 and 2 trade 30 points: 50 + 30 = 80 and 50 - 30 = 20, still 100 together.
  EXPECT_EQ(desk.t().columns[1].width, 80);
  EXPECT_EQ(desk.t().columns[2].width, 20);
  // Only JSON true keeps the table size.
  r = desk.run("table.resizeBorder", Value{{"axis", "column"}, {"index", 0}, {"delta", -70}, {"keepTableSize", 1}});
  ASSERT_TRUE(r);
  // 80 - 70 = 10. Had the 1 counted as true, column 1 would have taken the 70 and become 150.
  EXPECT_EQ(desk.t().columns[0].width, 10);
  EXPECT_EQ(desk.t().columns[1].width, 80);
}

TEST(TableResizeBorder, Refusals) {
  GridDesk desk(2, 3);
  const auto refused = [&](Value params) { return error_of(desk.run("table.resizeBorder", std::move(params))); };
  const std::string p = "invalid parameters for `table.resizeBorder`: ";
  EXPECT_EQ(refused(Value{{"axis", "col"}, {"index", 0}, {"delta", 1}}), p + "axis must be `column` or `row`");
  // A negative or fractional index is answered like a missing one; a whole number past the last
  // column gets its own message below.
  EXPECT_EQ(refused(Value{{"axis", "column"}, {"index", -1}, {"delta", 1}}), p + "`index` required");
  EXPECT_EQ(refused(Value{{"axis", "column"}, {"index", 1.5}, {"delta", 1}}), p + "`index` required");
  EXPECT_EQ(refused(Value{{"axis", "column"}, {"index", 3}, {"delta", 1}}), p + "index 3 out of range");
  EXPECT_EQ(refused(Value{{"axis", "column"}, {"index", 2}}), p + "`delta` or `size` required");
  // The frame is optional, but once given it must exist, belong to the table's story and be
  // unlocked.
  EXPECT_EQ(refused(Value{{"axis", "column"}, {"index", 0}, {"delta", 1}, {"frame", 9999}}), p + "no frame 9999");
  // A frame of another story.
  auto other = desk.state().doc.make_mut().add_text_frame(doc::SpreadRef::doc_spread(0), {0, 200}, {100, 50},
                                                          desk.doc().default_layer(), "x", doc::ParaFormat{});
  ASSERT_TRUE(other);
  EXPECT_EQ(refused(Value{{"axis", "column"}, {"index", 0}, {"delta", 1}, {"frame", other->first.value}}),
            p + "the table is not in that frame's story");
  // The table's own frame on a locked layer, then locked itself.
  doc::Document& d = desk.state().doc.make_mut();
  // Only the layer is locked here, so the refusal must come from the layer's flag.
  d.layers.front().locked = true;
  EXPECT_EQ(refused(Value{{"axis", "column"}, {"index", 0}, {"delta", 1}, {"frame", desk.frame.value}}),
            p + "the frame or its layer is locked");
  // The layer is unlocked before the frame is locked, so that the second refusal can only come
  // from the frame's own flag.
  desk.state().doc.make_mut().layers.front().locked = false;
  desk.state().doc.make_mut().item_mut(desk.frame)->locked = true;
  EXPECT_EQ(refused(Value{{"axis", "column"}, {"index", 0}, {"delta", 1}, {"frame", desk.frame.value}}),
            p + "the frame or its layer is locked");
  desk.state().doc.make_mut().item_mut(desk.frame)->locked = false;
  // Read after the refusals. The same request then succeeds with both locks off, which shows that
  // the locks alone caused the last two refusals.
  const double width = desk.t().columns[0].width;
  ASSERT_TRUE(desk.run("table.resizeBorder", Value{{"axis", "column"}, {"index", 0}, {"delta", 1}, {"frame", desk.frame.value}}));
  EXPECT_EQ(desk.t().columns[0].width, width + 1);
}

// [SECTION] Rows as composed: a composition built by hand

/// A composition of the desk's story in three frames: the table's rows 0–1 in the first, a
/// repeated row 0 and row 2 in the second, row 3 in the third; row r is `heights[r]` tall.
compose::ComposedStory three_frames(const GridDesk& desk, const std::vector<double>& heights) {
  compose::ComposedStory c;
  c.story = desk.story;
  // One list per frame, each entry a row index and whether that row is a repeat of one placed
  // earlier.
  const std::vector<std::vector<std::pair<std::uint32_t, bool>>> frames = {{{0, false}, {1, false}},
                                                                         {{0, true}, {2, false}},
                                                                         {{3, false}}};
  for (const auto& rows : frames) {
    compose::FrameText& f = c.frames.emplace_back();
    f.frame = desk.frame;
    compose::TableFrag& frag = f.tables.emplace_back();
    // The fragment is tied to the table by this id, which the tests below change to make a
    // fragment that must be ignored.
    frag.table = desk.t().id;
    // Positions start again at 0 in each frame, so a row's height has to come from its cells' own
    // top and bottom, not from where the next row starts.
    double y = 0;
    for (const auto& [row, repeated] : rows) {
      for (std::uint32_t col = 0; col < desk.t().ncols(); ++col) {
        compose::table::PlacedCell pc;
        pc.row = row;
        pc.col = col;
        pc.repeated = repeated;
        // One column is shorter: the row is as tall as its tallest cell.
        const double h = col == 1 ? heights[row] / 2 : heights[row];
        pc.rect = {0, y, 10, y + h};
        frag.cells.push_back(pc);
      }
      // Advances by the full row height, not by the halved cell in column 1, so rows do not
      // overlap.
      y += heights[row];
    }
  }
  return c;
}

TEST(TableComposedRows, HeightsComeFromEveryFrameAndSkipWhatCannotCount) {
  GridDesk desk(4, 2);
  compose::ComposedStory c = three_frames(desk, {20, 30, 40, 50});
  const std::vector<double> heights = table::composed_row_heights(&c, desk.t());
  EXPECT_EQ(heights, (std::vector<double>{20, 30, 40, 50}));
  // The single-row reader must agree with the one that reads the whole table.
  for (std::size_t r = 0; r < 4; ++r) EXPECT_EQ(table::composed_row_height(&c, desk.t(), r), heights[r]);
  // Another table's fragments and cells of no height do not count; a row without cells left keeps
  // its stored height.
  for (std::size_t k = 0; k < c.frames.size(); ++k)
    for (compose::TableFrag& frag : c.frames.mut(k).tables)
      for (compose::table::PlacedCell& pc : frag.cells)
        if (pc.row == 3) pc.rect.y1 = pc.col == 0 ? pc.rect.y0 : pc.rect.y0 - 5;
  // Copies the first frame's fragment, gives it another table's id and makes its cells 1000
  // taller. If it were counted, row 0 would read 1020 instead of 20.
  c.frames.mut(0).tables.push_back(c.frames[0].tables.front());
  c.frames.mut(0).tables.back().table = desk.t().id + 100;
  for (auto& pc : c.frames.mut(0).tables.back().cells) pc.rect.y1 += 1000;
  EXPECT_EQ(table::composed_row_height(&c, desk.t(), 0), 20);
  // Row 3 now has one cell of height 0 and one of -5, so neither counts and the stored height
  // answers.
  EXPECT_EQ(table::composed_row_height(&c, desk.t(), 3), desk.t().rows[3].height);
  // With no composition at all, the stored height is the answer here, whereas distributing rows
  // refuses in that case.
  EXPECT_EQ(table::composed_row_height(nullptr, desk.t(), 2), desk.t().rows[2].height);
  // A cell spanning rows says nothing of either row's height.
  desk.t_mut().set_regions({{1, 0, 2, 1}});
  // Rebuilt so that the flattened row 3 and the foreign fragment from the steps above are gone.
  c = three_frames(desk, {20, 30, 40, 50});
  for (std::size_t k = 0; k < c.frames.size(); ++k)
    for (compose::TableFrag& frag : c.frames.mut(k).tables)
      for (compose::table::PlacedCell& pc : frag.cells)
        if (pc.row == 1 && pc.col == 0) pc.rect.y1 += 500;
  // The cell in column 0 now spans rows 1 and 2 and is skipped, although it was made 500 taller.
  // What remains is column 1's cell, half of 30.
  EXPECT_EQ(table::composed_row_height(&c, desk.t(), 1), 15);
}

// Rows 0 to 2 are composed at 20 + 30 + 40 = 90, so each becomes 30 whatever heights were stored,
// and is set to exactly that height. Row 3 is outside the range and keeps its mode.
TEST(TableComposedRows, DistributeRowsKeepsTheComposedTotal) {
  GridDesk desk(4, 2);
  const compose::ComposedStory c = three_frames(desk, {20, 30, 40, 50});
  const CmdResult r = table::distribute_rows_on(desk.session, Value{{"table", desk.key}, {"rows", {0, 2}}}, &c);
  ASSERT_TRUE(r) << error_of(r);
  EXPECT_EQ(*r, (Value{{"rows", 3}, {"height", 30.0}}));
  for (std::size_t row = 0; row < 3; ++row) {
    EXPECT_EQ(desk.t().rows[row].height, 30);
    EXPECT_EQ(desk.t().rows[row].mode, doc::RowHeightMode::exactly);
  }
  EXPECT_EQ(desk.t().rows[3].mode, doc::RowHeightMode::at_least);
}

TEST(TableComposedRows, DistributeRowsRefusals) {
  GridDesk desk(4, 2);
  const compose::ComposedStory c = three_frames(desk, {20, 30, 40, 50});
  const std::string p = "invalid parameters for `table.distributeRows`: ";
  // Takes the composition as an argument, so one desk can be tried with a full, a partial, a flat
  // and an absent layout.
  const auto refused = [&](const Value& params, const compose::ComposedStory* with) {
    return error_of(table::distribute_rows_on(desk.session, params, with));
  };
  EXPECT_EQ(refused(Value::array(), &c), p + "parameters must be an object");
  EXPECT_EQ(refused(Value{{"rows", {1}}}, &c), p + "rows must be two non-negative row indices");
  EXPECT_EQ(refused(Value{{"rows", {1, -2}}}, &c), p + "rows must be two non-negative row indices");
  EXPECT_EQ(refused(Value{{"row", 1.5}}, &c), p + "row must be a non-negative integer");
  EXPECT_EQ(refused(Value{{"story", "1"}}, &c), p + "story must be a non-negative integer");
  EXPECT_EQ(refused(Value{{"table", -1}}, &c), p + "table must be a non-negative integer");
  // Not composed yet: the refusal, never a height of zero.
  EXPECT_EQ(refused(Value{{"table", desk.key}}, nullptr),
            p + "all selected rows must be laid out; enlarge or thread the text frame first");
  // A copy in which the frame holding row 3 has no table fragment, as when the text runs out of
  // room before the last row.
  compose::ComposedStory short_of_row_3 = c;
  short_of_row_3.frames.mut(2).tables.clear();
  EXPECT_EQ(refused(Value{{"table", desk.key}}, &short_of_row_3),
            p + "all selected rows must be laid out; enlarge or thread the text frame first");
  // The missing row 3 matters only when it is a target; rows 0 to 2 are laid out, so this call
  // succeeds.
  EXPECT_TRUE(table::distribute_rows_on(desk.session, Value{{"table", desk.key}, {"rows", {0, 2}}}, &short_of_row_3));
  // Row 1 has cells but no height. That is reported as an invalid height, not as a row that is not
  // laid out.
  compose::ComposedStory flat = three_frames(desk, {20, 0, 40, 50});
  EXPECT_EQ(refused(Value{{"table", desk.key}}, &flat), p + "invalid composed row height");
  // A merged cell anywhere in the table, even outside the target rows.
  desk.t_mut().set_regions({{2, 0, 2, 1}});
  // The merge covers rows 2 and 3 while the target is row 0 alone, and the command still refuses.
  EXPECT_EQ(refused(Value{{"table", desk.key}, {"rows", {0, 0}}}, &c), p + "unmerge cells that span rows first");
}

TEST(TableComposedRows, ResizeBorderStartsFromComposedHeights) {
  GridDesk desk(4, 2);
  // Every row starts as `exactly`, so the one row that a drag switches to `at_least` stands out.
  ASSERT_TRUE(desk.run("table.setRowHeight", Value{{"mode", "exactly"}}));
  // This composition stays the same for the whole test, so each resize starts from 20, 30, 40 and
  // 50 and not from heights stored by the step before.
  const compose::ComposedStory c = three_frames(desk, {20, 30, 40, 50});
  const auto resize = [&](Value params) {
    // Written into the by-value copy, so each call below lists only what differs.
    params["table"] = desk.key;
    params["axis"] = "row";
    return table::resize_border_on(desk.session, params, &c);
  };
  CmdResult r = resize(Value{{"index", 1}, {"delta", 5}});
  ASSERT_TRUE(r) << error_of(r);
  EXPECT_EQ(r->at("size"), 35.0);
  EXPECT_EQ(desk.t().rows[1].height, 35);
  EXPECT_EQ(desk.t().rows[1].mode, doc::RowHeightMode::at_least);  // a dragged row grows again
  EXPECT_EQ(desk.t().rows[2].mode, doc::RowHeightMode::exactly);
  // Inner border with keep: the next row takes what this one gives, its mode unchanged.
  r = resize(Value{{"index", 2}, {"delta", -10}, {"keepTableSize", true}});
  ASSERT_TRUE(r) << error_of(r);
  // 40 - 10 = 30, and the next row gets the 10: 50 + 10 = 60.
  EXPECT_EQ(desk.t().rows[2].height, 30);
  EXPECT_EQ(desk.t().rows[3].height, 60);
  EXPECT_EQ(desk.t().rows[3].mode, doc::RowHeightMode::exactly);
  // The bottom edge with keep scales the composed heights and leaves every mode.
  r = resize(Value{{"index", 3}, {"delta", 140}, {"keepTableSize", true}});
  ASSERT_TRUE(r) << error_of(r);
  // The composed total of 140 grows by 140, a scale of 2, so the bottom row goes from 50 to 100.
  EXPECT_EQ(r->at("size"), 100.0);
  EXPECT_EQ(desk.t().rows[0].height, 40);
  // Twice the composed 30. Scaling the 35 stored by the first step would have given 70.
  EXPECT_EQ(desk.t().rows[1].height, 60);
  EXPECT_EQ(desk.t().rows[0].mode, doc::RowHeightMode::exactly);
  // Still `at_least` from the first drag; scaling the table does not reset it.
  EXPECT_EQ(desk.t().rows[1].mode, doc::RowHeightMode::at_least);
  EXPECT_EQ(error_of(resize(Value{{"index", 4}, {"delta", 1}})),
            "invalid parameters for `table.resizeBorder`: index 4 out of range");
}

// [SECTION] The real composer

TEST(TableComposedRows, TheComposerMeasuresWhatTheCommandsKeep) {
  // Supplies only the document and its ids; the commands run in the second session, which is built
  // with the program's own seams.
  table_kit::Desk plain("ab\ncd");
  Session composed{table_kit::registry(), program_seams()};
  composed.add_document(DocState(doc::Document(plain.doc())));
  // A caret at offset 3, just after the line break, so the table goes in at the start of the
  // second paragraph.
  composed.active()->selection = doc::Selection::of_text(doc::TextSel{plain.story, 3, 3, plain.frame, {}});
  const std::uint64_t key = (*composed.execute("table.insert", Value{{"rows", 3}, {"cols", 2}}))["table"].get<std::uint64_t>();
  // Row 1 holds two lines in its 100 pt column, so it is taller than the others.
  const doc::Table* t = cmd::table::find_table(*composed.active()->doc, plain.story, key);
  ASSERT_TRUE(t);
  // Written straight into the document, not through a command, so the heights used next must come
  // from a layout that includes this text.
  composed.active()->doc.make_mut().story_mut(plain.story)->table_mut(key)->cell_mut(1, 0)->text.insert(0, "alpha beta gamma delta epsilon");
  const CmdResult r = composed.execute("table.distributeRows", Value{{"table", key}});
  ASSERT_TRUE(r) << error_of(r);
  // Looked up again because the command edited the document, and the earlier pointer may no longer
  // refer to its current table.
  t = cmd::table::find_table(*composed.active()->doc, plain.story, key);
  const double each = r->at("height").get<double>();
  EXPECT_GT(each, 3.0);
  for (const doc::Row& row : t->rows) {
    // Exact equality is meant: one computed height is stored in each row, with no remainder given
    // to the last.
    EXPECT_EQ(row.height, each);
    EXPECT_EQ(row.mode, doc::RowHeightMode::exactly);
  }
  // Laid out again, every row is that tall; a border drag starts from there.
  const CmdResult grown = composed.execute("table.resizeBorder", Value{{"table", key}, {"axis", "row"}, {"index", 0}, {"delta", 2}});
  ASSERT_TRUE(grown) << error_of(grown);
  // The drag starts from a height measured in the new layout, so a small rounding difference from
  // the stored one is allowed.
  EXPECT_NEAR(grown->at("size").get<double>(), each + 2, 1e-9);
  // The session without a composer has nothing laid out, and says so.
  table_kit::GridDesk bare(3, 2);
  EXPECT_EQ(error_of(bare.run("table.distributeRows", Value::object())),
            "invalid parameters for `table.distributeRows`: all selected rows must be laid out; enlarge or thread the "
            "text frame first");
}

}  // namespace
}  // namespace vt::engine
