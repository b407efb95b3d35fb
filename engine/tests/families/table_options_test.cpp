/*
 * Exercises the table option command and the helpers that read strokes, swatches, numbers and edge
 * choices from JSON. The scenario cases run scripts through a session and compare the resulting
 * table with the one found after reopening the document. The stroke tests mostly call the parsers,
 * the side picker and the priority counter directly, on hand-built values. The last test reads
 * strokes back through a command and checks them against the sides computed for drawing. Each test
 * builds its own desk or table, so none depends on another's edits.
 */
#include "base/json.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "engine/cmd/table/cell.h"
#include "engine/cmd/table/options.h"
#include "engine/session.h"
#include "engine/tests/families/table_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
namespace table = cmd::table;
using table_kit::Desk;

/// A 3 × 2 table in the story's second paragraph, the caret in its first cell.
struct TableDesk : Desk {
  // Finds the table in the story's table map, and is the value commands take as "table".
  std::uint64_t key = 0;
  TableDesk() : Desk("ab\ncd") {
    // Offset 3 is just past "ab" and the paragraph break, the start of "cd". It must be set before
    // the insert, which takes its place from the selection.
    caret(3);
    key = (*session.execute("table.insert", Value{{"rows", 3}, {"cols", 2}}))["table"].get<std::uint64_t>();
  }
};

// Steps within a script build on one another, while each case starts from a new 3 × 2 table. The
// scripts name no table, so they rely on the caret standing in its first cell.
TEST(TableOptions, Scenarios) {
  struct Case {
    const char* name;
    const char* script;
  };
  // Bad input meets one of three fates. Border values and directions are refused with an error;
  // some numbers are clamped, as 200 header rows to 100 or a tint of 5 to 1; others leave the
  // value as it was, as -1 header rows or a spaceAfter of "x". A fill colour may name a missing
  // swatch, a border colour may not. Row indices run header, body, footer: with 2 and 2 the kinds
  // are headers 0–1, body 2, footers 3–4, and with 100 headers and 1 footer the footer sits at
  // 101.
  const Case cases[] = {
      {"nothing given changes nothing", R"~(
table.options {"$expect": {"at": {"/options/spaceBefore": 4.0, "/options/direction": "leftToRight"}}}
)~"},
      {"header and footer counts", R"~(
table.options {"headerRows": 2, "footerRows": 2}
table.get {"$expect": {"at": {"/headerRows": 2, "/footerRows": 2, "/rows/2/kind": "body", "/rows/3/kind": "footer", "/rows/4/kind": "footer"}}}
table.options {"headerRows": -1, "footerRows": 1.5}
table.get {"$expect": {"at": {"/headerRows": 2, "/footerRows": 2}}}
table.options {"footerRows": 1}
table.get {"$expect": {"at": {"/headerRows": 2, "/footerRows": 1}}}
table.options {"headerRows": 200}
table.get {"$expect": {"at": {"/headerRows": 100, "/rows/101/kind": "footer"}}}
)~"},
      {"border", R"~(
table.options {"border": {}, "$expect": {"at": {"/options/border/weight": 1.0}}}
table.options {"border": {"weight": 2, "color": "[None]", "type": "dashed"}, "$expect": {"at": {"/options/border/weight": 2.0, "/options/border/kind": {"kind": "dashed", "pattern": [6.0, 4.0]}, "/options/border/color": "[None]"}}}
table.options {"border": {"weight": 2000}, "$expect": {"error": "invalid parameters for `table.options`: weight must be a number from 0 to 1000"}}
table.options {"border": "red", "$expect": {"error": "invalid parameters for `table.options`: stroke must be an object"}}
table.options {"border": {"color": "Nowhere"}, "$expect": {"error": "invalid parameters for `table.options`: no swatch `Nowhere`"}}
)~"},
      {"alternating fills", R"~(
table.options {"altRows": {}, "$expect": {"at": {"/options/altRows": {"first": 1, "firstColor": "[Black]", "firstTint": 0.2, "next": 1, "nextColor": "[None]", "nextTint": 1.0, "skipFirst": 0, "skipLast": 0}}}}
table.options {"altRows": {"first": 5000000000, "next": -1, "firstColor": "Nowhere"}, "$expect": {"at": {"/options/altRows/first": 4294967295, "/options/altRows/next": 1, "/options/altRows/firstColor": "Nowhere"}}}
table.options {"altCols": {"firstTint": 5, "nextTint": -1}, "$expect": {"at": {"/options/altCols/firstTint": 1.0, "/options/altCols/nextTint": 0.0}}}
table.options {"altCols": {"firstTint": 1e300, "nextTint": 0.5}, "$expect": {"at": {"/options/altCols/firstTint": 1.0, "/options/altCols/nextTint": 0.5}}}
table.options {"spaceBefore": 3, "$expect": {"at": {"/options/altRows/first": 4294967295}}}
table.options {"altRows": null}
)~"},
      {"direction, spaces and repeats", R"~(
table.options {"direction": "rtl", "$expect": {"error": "invalid parameters for `table.options`: unknown variant `rtl`, expected `leftToRight` or `rightToLeft`"}}
table.options {"direction": null, "$expect": {"error": "invalid parameters for `table.options`: invalid type: null, expected string or map"}}
table.options {"direction": "rightToLeft", "spaceBefore": -6, "spaceAfter": "x", "repeatHeader": "true", "repeatFooter": false, "$expect": {"at": {"/options/direction": "rightToLeft", "/options/spaceBefore": -6.0, "/options/spaceAfter": -4.0, "/options/repeatHeader": true, "/options/repeatFooter": false}}}
)~"},
  };
  for (const Case& c : cases) {
    // Names the case in failure output. The ASSERT lines below leave the whole test, so cases
    // after a broken one do not run.
    SCOPED_TRACE(c.name);
    TableDesk desk;
    auto ran = desk(c.script);
    ASSERT_TRUE(ran) << ran.error();
    auto again = layout_kit::reopen(desk.doc());
    ASSERT_TRUE(again) << again.error();
    // Looks the table up by the same story id and key, so both must survive reopening, and
    // compares the tables themselves rather than their pointers.
    EXPECT_EQ(*again->stories->at(desk.story)->tables.at(desk.key), *desk.text().tables.at(desk.key));
    // Only the fills case ends by removing the row fills; it kept the column fills.
    if (std::string_view(c.name) == "alternating fills") {
      // An explicit null clears the option, whereas a call that leaves it out, such as the one
      // setting only spaceBefore, keeps it.
      EXPECT_FALSE(desk.text().tables.at(desk.key)->options.alt_rows.has_value());
      EXPECT_TRUE(desk.text().tables.at(desk.key)->options.alt_cols.has_value());
    }
  }
}

TEST(TableStrokes, StrokeEditReading) {
  Desk desk("x");
  doc::Document& d = desk.state().doc.make_mut();
  // Swatch and style names are checked against the document, so "Rope" must exist before the
  // parser runs; "Nope" is never added.
  d.stroke_styles.push_back(doc::StrokeStyleDef{.name = "Rope", .kind = {doc::StrokeType::Wavy{}}});
  // Reduces a parse to "ok" or its bare detail, without the "invalid parameters for" prefix that
  // the scenarios see.
  const auto reason = [&](const Value& v) -> std::string {
    auto r = table::StrokeEdit::parse(d, v, "table.setCell");
    return r ? "ok" : r.error().detail;
  };
  // Limits are inclusive, so 1000 passes and 1001 does not, and a number given as a string is
  // refused. When both gap names are present gapColor wins and gapSwatch is not even checked,
  // which is why "Nowhere" passes beside it.
  const std::pair<Value, std::string> cases[] = {
      {Value{{"weight", 1000}}, "ok"},
      {Value{{"weight", 1001}}, "weight must be a number from 0 to 1000"},
      {Value{{"weight", -0.5}}, "weight must be a number from 0 to 1000"},
      {Value{{"weight", "2"}}, "weight must be a number from 0 to 1000"},
      {Value{{"tint", 1.5}}, "tint must be a number from 0 to 1"},
      {Value{{"gapTint", 1}}, "ok"},
      {Value{{"color", 5}}, "color must be a swatch name"},
      {Value{{"color", "[None]"}, {"gapSwatch", "[Black]"}}, "ok"},
      {Value{{"gapSwatch", "Nowhere"}}, "no swatch `Nowhere`"},
      {Value{{"gapColor", "[Black]"}, {"gapSwatch", "Nowhere"}}, "ok"},
      {Value{{"type", {{"kind", "dashed"}, {"pattern", Value::array()}}}},
       "a dash pattern needs 1 to 64 lengths, each 0 or 0.1 to 10000 pt, not all 0"},
      {Value{{"type", {{"kind", "style"}, {"name", "Nope"}}}}, "no stroke style `Nope`"},
      {Value{{"type", {{"kind", "style"}, {"name", "Rope"}}}}, "ok"},
      {Value{{"type", "stripes"}}, "unknown stroke type \"stripes\""},
      {Value{{"type", 3}}, "unknown stroke type 3"},
      {Value{{"type", "thinThin"}}, "ok"},
      {Value{{"type", {{"kind", "stripes"}, {"bands", Value::array({Value::array({0, -1})})}}}},
       "stripes need up to 64 bands of non-negative numbers"},
      {Value::array(), "stroke must be an object"},
  };
  for (const auto& [v, want] : cases) EXPECT_EQ(reason(v), want) << v.dump();

  // Plain "dashed" follows the weight, at least 1 pt.
  const auto dashed = [&](const Value& v, double weight) {
    // Stands for the stroke already on the cell; the edit is laid over it, so its weight counts
    // only when the edit gives none.
    doc::CellStroke s;
    s.weight = weight;
    return table::StrokeEdit::parse(d, v, "x")->apply(s).kind;
  };
  // The pattern is 3 and 2 times the weight: the edit's 2 beats the stroke's 1 and gives 6 and 4.
  EXPECT_EQ(dashed(Value{{"type", "dashed"}, {"weight", 2}}, 1), (doc::StrokeType{doc::StrokeType::Dashed{{6, 4}}}));
  EXPECT_EQ(dashed(Value{{"type", "dashed"}, {"weight", 0.5}}, 1), (doc::StrokeType{doc::StrokeType::Dashed{{3, 2}}}));
  // With no weight in the edit the stroke's own 0.5 is used, raised to 1, hence 3 and 2.
  EXPECT_EQ(dashed(Value{{"type", "dashed"}}, 0.5), (doc::StrokeType{doc::StrokeType::Dashed{{3, 2}}}));
  // A null gapColor counts as not given, so the second name supplies the colour.
  const auto gap = table::StrokeEdit::parse(d, Value{{"gapColor", nullptr}, {"gapSwatch", "[Black]"}}, "x");
  EXPECT_EQ(gap->attrs.gap_color, "[Black]");
}

TEST(TableStrokes, EdgeSelection) {
  const auto parse = [](const Value& v) -> std::string {
    auto r = table::EdgeSel::parse(&v, "table.setCell");
    return r ? "ok" : r.error().detail;
  };
  // An empty list is an error, unlike a missing value, which selects all six kinds of edge below.
  EXPECT_EQ(parse(Value::array()), "no edges chosen");
  EXPECT_EQ(parse(Value("middle")),
            "unknown edge \"middle\"; use all|outer|inner|top|left|bottom|right|innerHorizontal|innerVertical");
  // The message quotes the offending item, not the whole list.
  EXPECT_EQ(parse(Value::array({"top", 3})),
            "unknown edge 3; use all|outer|inner|top|left|bottom|right|innerHorizontal|innerVertical");
  EXPECT_EQ(parse(Value("Top")),
            "unknown edge \"Top\"; use all|outer|inner|top|left|bottom|right|innerHorizontal|innerVertical");
  EXPECT_EQ(*table::EdgeSel::parse(nullptr, "x"), (table::EdgeSel{true, true, true, true, true, true}));
  const Value top_inner = Value::array({"top", "innerVertical"});
  // The flags begin with top and end with innerVertical.
  EXPECT_EQ(*table::EdgeSel::parse(&top_inner, "x"), (table::EdgeSel{true, false, false, false, false, true}));

  // On a 3 × 3 range: "outer" takes the rim only; in a right-to-left table the drawn left side of
  // a cell is at its range's last column.
  const Value outer("outer");
  const table::EdgeSel rim = *table::EdgeSel::parse(&outer, "x");
  // Rows and columns 1 to 3, both ends included. The results below are ordered top, left, bottom,
  // right.
  const doc::CellRange range{1, 1, 3, 3};
  using Sides = std::array<bool, 4>;
  EXPECT_EQ(rim.sides(range, 1, 1, 1, 1, false), (Sides{true, true, false, false}));
  EXPECT_EQ(rim.sides(range, 2, 2, 1, 1, false), (Sides{false, false, false, false}));
  EXPECT_EQ(rim.sides(range, 3, 3, 1, 1, false), (Sides{false, false, true, true}));
  EXPECT_EQ(rim.sides(range, 1, 1, 1, 1, true), (Sides{true, false, false, true}));
  EXPECT_EQ(rim.sides(range, 1, 3, 1, 1, true), (Sides{true, true, false, false}));
  // A merged cell reaching the range's last row and column takes the bottom and right too; a span
  // of 0 counts as 1.
  EXPECT_EQ(rim.sides(range, 2, 2, 2, 2, false), (Sides{false, false, true, true}));
  // Taken as 1, the span ends at 3 + 1 - 1 = 3, on the rim; a plain 0 would end at 2 and miss it.
  EXPECT_EQ(rim.sides(range, 3, 3, 0, 0, false), (Sides{false, false, true, true}));
  const Value inner("inner");
  // The middle cell touches no rim, so all its sides are inner lines, the exact opposite of
  // "outer" above.
  EXPECT_EQ(table::EdgeSel::parse(&inner, "x")->sides(range, 2, 2, 1, 1, false), (Sides{true, true, true, true}));
}

TEST(TableStrokes, SwatchAndNumberReaders) {
  Desk desk("x");
  const doc::Document& d = desk.doc();
  // Keys are tried in the order listed, and a null one is passed over.
  EXPECT_EQ(*table::swatch_in(d, Value{{"fill", nullptr}, {"swatch", "[Black]"}}, {"fill", "swatch"}, "x"), "[Black]");
  // Nothing given is a success holding no value, which callers must tell apart from an error.
  EXPECT_EQ(*table::swatch_in(d, Value::object(), {"fill"}, "x"), std::nullopt);
  EXPECT_EQ(*table::num_in(Value{{"w", 0}}, "w", "x", 10), 0.0);
  EXPECT_EQ(*table::num_in(Value{{"w", 10}}, "w", "x", 10), 10.0);
  EXPECT_EQ(table::num_in(Value{{"w", 10.5}}, "w", "x", 10).error().detail, "w must be a number from 0 to 10");
  EXPECT_EQ(table::num_in(Value{{"w", 1}}, "w", "x", 0.5).error().detail, "w must be a number from 0 to 0.5");
  EXPECT_EQ(*table::num_in(Value{{"w", nullptr}}, "w", "x", 1), std::nullopt);
}

// The next priority is one above the highest positive one, so a new stroke outranks those before
// it.
TEST(TableStrokes, PrioritiesRenumberAtTheTop) {
  constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
  doc::Table t = doc::Table::make(1, 2, 2, 0, 0, 100);
  EXPECT_EQ(table::next_cell_stroke_priority(t), 1);
  // Every cell gets negative priorities so that no zero remains: the highest is then -1, yet the
  // answer must be 1, not 0.
  t.cells.mut(0).stroke_priorities = {-7, -2, -3, -9};
  t.cells.mut(1).stroke_priorities = {-1, -1, -1, -1};
  t.cells.mut(2).stroke_priorities = {-1, -1, -1, -1};
  t.cells.mut(3).stroke_priorities = {-1, -1, -1, -1};
  EXPECT_EQ(table::next_cell_stroke_priority(t), 1);
  // One step below the limit there is still room, so the top value is handed out and nothing is
  // renumbered.
  t.cells.mut(1).stroke_priorities[2] = top - 1;
  EXPECT_EQ(table::next_cell_stroke_priority(t), top);
  EXPECT_EQ(t.cells[1].stroke_priorities[2], top - 1);
  // At the top: positive priorities become 1, 2, 3 in their order; zero and negative ones stay.
  t.cells.mut(1).stroke_priorities = {top, 0, 40, 40};
  t.cells.mut(2).stroke_priorities[0] = 7;
  // One more than the top would overflow, so this call rewrites the cells first. The distinct
  // positives 7, 40 and top become 1, 2 and 3, both 40s sharing 2, and the next free number is 4.
  EXPECT_EQ(table::next_cell_stroke_priority(t), 4);
  EXPECT_EQ(t.cells[1].stroke_priorities, (std::array<std::int32_t, 4>{3, 0, 2, 2}));
  EXPECT_EQ(t.cells[2].stroke_priorities, (std::array<std::int32_t, 4>{1, -1, -1, -1}));
  EXPECT_EQ(t.cells[0].stroke_priorities, (std::array<std::int32_t, 4>{-7, -2, -3, -9}));
  doc::Table none = doc::Table::make(2, 1, 1, 0, 0, 100);
  none.cells.clear();
  EXPECT_EQ(table::next_cell_stroke_priority(none), 1);
}

TEST(TableStrokes, GetCellStroke) {
  TableDesk desk;  // 3 × 2, default strokes and border
  const auto get = [&](Value params) {
    params["table"] = desk.key;
    auto r = desk.session.execute("table.getCellStroke", params);
    EXPECT_TRUE(r.has_value()) << r.error().text();
    return r ? *r : Value();
  };
  // Without rows or columns the whole table is read, not just the caret's cell.
  const Value all = get(Value::object());
  // The rim has 2 × 3 + 2 × 2 segments, the two lines between rows 2 × 2, and the one between
  // columns 3.
  EXPECT_EQ(all["edges"], 17);  // 10 outer segments, 4 between rows, 3 between columns
  EXPECT_EQ(all["weight"], 1.0);
  EXPECT_EQ(all["tint"], 1.0);
  EXPECT_EQ(all["type"], (Value{{"kind", "solid"}}));
  EXPECT_EQ(all["fill"], "[None]");
  // The line between two cells counts once.
  EXPECT_EQ(get(Value{{"rows", {0, 0}}, {"edges", "innerVertical"}})["edges"], 1);
  // A single cell has no inner lines, so the stroke values have nothing to report and are null;
  // the fill comes from the cell and does not depend on the edges.
  const Value inner = get(Value{{"row", 1}, {"col", 1}, {"edges", "inner"}});
  EXPECT_EQ(inner["edges"], 0);
  for (const char* key : {"weight", "color", "tint", "type", "gapColor", "gapTint"}) EXPECT_TRUE(inner[key].is_null()) << key;
  EXPECT_EQ(inner["fill"], "[None]");
  EXPECT_EQ(inner["fillTint"], 1.0);

  doc::Table& t = *desk.story_mut().table_mut(desk.key);
  t.cell_mut(0, 0)->fill = "[Black]";
  t.cell_mut(0, 0)->fill_tint = 0.2f;
  // The top of cell (0, 0) drawn heavier: its own stroke replaces the border there.
  t.cell_mut(0, 0)->strokes[0].weight = 3;
  t.cell_mut(0, 0)->border_overrides[0] = true;
  const Value first = get(Value{{"row", 0}, {"col", 0}});
  EXPECT_EQ(first["fill"], "[Black]");
  // 0.2f widened to double is about 0.200000003, so this equality needs the reply to carry the
  // short decimal.
  EXPECT_EQ(first["fillTint"], 0.2);
  // The top weighs 3 and the other sides 1; values that differ across the chosen edges are
  // reported as null.
  EXPECT_TRUE(first["weight"].is_null());
  EXPECT_EQ(get(Value{{"row", 0}, {"col", 0}, {"edges", "top"}})["weight"], 3.0);
  // Rows 0 and 1 are both included, and their fills, "[Black]" and "[None]", differ.
  EXPECT_TRUE(get(Value{{"rows", {0, 1}}, {"col", 0}, {"edges", "left"}})["fill"].is_null());
  EXPECT_EQ(desk.session.execute("table.getCellStroke", Value{{"table", desk.key}, {"edges", "middle"}}).error().detail,
            "unknown edge \"middle\"; use all|outer|inner|top|left|bottom|right|innerHorizontal|innerVertical");
  // What is reported is what composition draws, side by side.
  const std::vector<doc::GridPos> owners = t.owners();
  for (std::size_t side = 0; side < 4; ++side) {
    const auto drawn = table::drawn_side(t, owners, 0, 0, side);
    ASSERT_TRUE(drawn.has_value());
    EXPECT_EQ(drawn->weight, side == 0 ? 3.0 : 1.0) << side;
  }
  // Row 9 lies outside the three rows, which yields no stroke rather than a default one.
  EXPECT_FALSE(table::drawn_side(t, owners, 9, 0, 0).has_value());
}

}  // namespace
}  // namespace vt::engine
