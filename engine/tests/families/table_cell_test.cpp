/*
 * Runs the table cell commands on a small grid held by a GridDesk and checks both their answers
 * and the document they leave behind. The text of table.get is compared byte for byte with a tree
 * assembled from the document itself, and table.setCell is driven by scripts whose lines build on
 * one another. The stroke tests rest on one model: an edge between two unmerged cells is stored on
 * both, and where the stored sides differ the higher priority is drawn. They therefore look at
 * stored sides, priorities and drawn results separately.
 */
#include "base/json.h"
#include "base/json_compact.h"

#include <limits>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/cmd/table/cell.h"
#include "engine/cmd/table/structure.h"
#include "engine/session.h"
#include "engine/tests/families/table_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
namespace json = base::json;
namespace table = cmd::table;
using table_kit::GridDesk;
using TableDesk = GridDesk;

// [SECTION] The table query as text

/// The answer of "table.get" as it was once built, member by member into a tree.
Value tree_as_built(const TableDesk& desk, const doc::CellRange& range) {
  const doc::Table& t = desk.t();
  // Makes a tree of a value by writing it as text and parsing that again, so the options take the
  // form their own writer gives them.
  const auto stored = [](const auto& v) { return *json::parse(json::to_text(v, json::Style::compact)); };
  Value cells = Value::array();
  // Row by row, the owner of (r, c) sits at r * ncols + c. A cell covered by a merge names the
  // merged area's top left cell; an ordinary cell names itself.
  const std::vector<doc::GridPos> owners = t.owners();
  for (std::size_t r = 0; r < t.nrows(); ++r) {
    for (std::size_t c = 0; c < t.ncols(); ++c) {
      // Lists a merged area once, through its owner. In the 4 by 5 grid below, merging (1, 1) to
      // (2, 3) covers five cells, which leaves 15 entries of 20.
      if (owners[r * t.ncols() + c] != doc::GridPos{r, c}) continue;
      const doc::Cell& cell = *t.cell(r, c);
      Value out = Value::object();
      out["row"] = r;
      out["col"] = c;
      out["rowSpan"] = cell.row_span;
      out["colSpan"] = cell.col_span;
      out["text"] = cell.text.text();
      out["fill"] = cell.fill;
      out["insets"] = Value::array();
      for (double inset : cell.insets) out["insets"].push_back(inset);
      out["vj"] = json::to_value(cell.vj);
      out["firstBaseline"] = json::to_value(cell.first_baseline);
      out["firstBaselineMin"] = cell.first_baseline_min;
      out["rotation"] = cell.rotation;
      out["style"] = cell.style;
      cells.push_back(std::move(out));
    }
  }
  Value rows = Value::array(), columns = Value::array();
  for (const doc::Row& row : t.rows) rows.push_back(json::to_value(row));
  for (const doc::Column& col : t.columns) columns.push_back(json::to_value(col));
  // May find no mark for the table in the text; the anchor is then written as null instead of
  // being left out.
  const auto anchor = table::table_mark(desk.text(), desk.key);
  // The range is only echoed back. The cells above cover the whole table whatever range was asked
  // for.
  return Value{{"story", desk.story.value},
               {"table", desk.key},
               {"anchor", anchor ? Value(*anchor) : Value()},
               {"rows", rows},
               {"columns", columns},
               {"headerRows", t.header_rows()},
               {"footerRows", t.footer_rows()},
               {"cells", cells},
               {"options", stored(t.options)},
               {"range", Value{{"r0", range.r0}, {"c0", range.c0}, {"r1", range.r1}, {"c1", range.c1}}},
               {"style", t.style}};
}

TEST(TableGet, WrittenTextReadsAsTheTreeByteForByte) {
  TableDesk desk(4, 5);
  doc::Table& t = desk.t_mut();
  // The corners are inclusive, so this spans 2 rows and 3 columns; the search for "rowSpan":2
  // further down relies on it.
  ASSERT_TRUE(t.merge({1, 1, 2, 3}).has_value());
  t.cell_mut(0, 0)->fill = "[Black]";
  // Set although the cell entries have no member for it: the answer must stay the same with a tint
  // present.
  t.cell_mut(0, 0)->fill_tint = 0.2f;
  // Mixes characters that JSON must escape (quote, backslash, tab) with others outside ASCII.
  t.cell_mut(0, 2)->text.replace(0, 0, "quote \" back\\slash\ttab é ✓");
  // Fractions with short, tiny, long and endless decimal forms, to put the number writer to work.
  t.cell_mut(3, 4)->insets = {0.1, 1e-7, 12345678.5, 2.0 / 3};
  t.cell_mut(3, 4)->rotation = 270;
  t.cell_mut(3, 4)->vj = doc::VerticalJustification::justify;
  t.cell_mut(3, 4)->first_baseline = doc::FirstBaseline::cap_height;
  t.cell_mut(3, 4)->first_baseline_min = 8640;
  // Whole numbers at the edges of those written without the shortest-digits search.
  t.cell_mut(2, 4)->insets = {-0.0, 9007199254740991.0, 9007199254740992.0, 1e21};
  // Written straight into the document, so it stays -90. Through table.setCell it would be stored
  // as 270.
  t.cell_mut(2, 4)->rotation = -90;
  t.cell_mut(2, 4)->first_baseline_min = 1e16;
  t.cell_mut(3, 0)->style = "Körper";
  t.style = "Grid";
  t.options.direction = doc::TextDirection::right_to_left;
  t.options.alt_rows = doc::AltFills{};
  t.rows[2].height = 33.25;
  const Value strokes[] = {
      Value{{"row", 0}, {"col", 1}, {"stroke", {{"weight", 2.5}, {"type", "dashed"}, {"tint", 0.3}, {"edges", "outer"}}}},
      Value{{"rows", {1, 3}}, {"cols", {0, 2}}, {"stroke", {{"color", "[None]"}, {"type", "thickThin"}, {"edges", "inner"}}}},
      Value{{"row", 3}, {"col", 4}, {"fill", "[Black]"}, {"tint", 0.7}, {"stroke", {{"gapColor", "[Black]"}, {"gapTint", 0.1}}}},
  };
  // The strokes go through the command, unlike the edits above, so neighbouring sides and
  // priorities are filled in as in real use.
  for (const Value& s : strokes) ASSERT_TRUE(desk.run("table.setCell", s).has_value()) << s.dump();

  // The text writer takes the cells item by item, the compact writer whole; the texts agree.
  const auto text_of = [&](Value params) {
    params["table"] = desk.key;
    json::TextOut out(json::Style::compact);
    auto r = desk.session.execute_to("table.get", params, out);
    EXPECT_TRUE(r.has_value()) << r.error().text();
    // The answer went into the writer, so the returned value is null.
    EXPECT_TRUE(r && r->is_null());
    json::CompactOut compact;
    EXPECT_TRUE(desk.session.execute_to("table.get", params, compact).has_value());
    EXPECT_EQ(compact.text(), out.text());
    // Gives up the buffer of out, so this has to come after the comparison that still reads it.
    return std::move(out).text();
  };
  const std::string whole = text_of(Value::object());
  EXPECT_EQ(whole, json::dump(tree_as_built(desk, {0, 0, 3, 4}), json::Style::compact));
  // A third route: the answer returned as a tree and dumped must give the same bytes as the
  // written text.
  EXPECT_EQ(json::dump(desk.get(desk.key), json::Style::compact), whole);
  EXPECT_NE(whole.find("\"fill\":\"[Black]\""), std::string::npos);
  EXPECT_NE(whole.find("\"rowSpan\":2,"), std::string::npos);
  // Negative zero keeps its sign, whole numbers end in ".0", 2^53 - 1 and 2^53 are written out in
  // full, and 1e21 switches to an exponent.
  EXPECT_NE(whole.find("\"insets\":[-0.0,9007199254740991.0,9007199254740992.0,1e+21],\"rotation\":-90.0"), std::string::npos);
  // Column 3 of rows 1 and 2 lies inside the merged area, yet the range comes back as asked, {1,
  // 3, 2, 3}, and is not widened to the merge.
  EXPECT_EQ(text_of(Value{{"rows", {1, 2}}, {"col", 3}}), json::dump(tree_as_built(desk, {1, 3, 2, 3}), json::Style::compact));
  // Pretty text too: the tree's own text in that style.
  json::TextOut pretty;
  ASSERT_TRUE(desk.session.execute_to("table.get", Value{{"table", desk.key}}, pretty).has_value());
  EXPECT_EQ(pretty.text(), json::dump(tree_as_built(desk, {0, 0, 3, 4}), json::Style::pretty));

  // A refusal writes nothing; a command without a writer writes its tree.
  json::CompactOut refused;
  EXPECT_EQ(desk.session.execute_to("table.get", Value{{"table", 999}}, refused).error().detail, "no table 999");
  EXPECT_EQ(refused.text(), "");
  json::TextOut stroke(json::Style::compact);
  ASSERT_TRUE(desk.session.execute_to("table.getCellStroke", Value{{"table", desk.key}}, stroke).has_value());
  EXPECT_EQ(stroke.text(), json::dump(*desk.run("table.getCellStroke", Value::object()), json::Style::compact));
}

// [SECTION] Cell options

TEST(TableSetCell, Scenarios) {
  struct Case {
    const char* name;
    // One command per line, followed by its JSON parameters. "$expect" holds what to check: values
    // at paths in the answer, an error text or the whole result.
    const char* script;
  };
  // The cases fix where bad input is tolerated and where it is refused. Negative insets become 0,
  // as do entries of a list that are not numbers, but a list of three or a string changes nothing.
  // Rotation is brought into 0 to 270, so 450 gives 90, while 45 is an error. A null tint or
  // baseline leaves the old value, and a text of 5 is ignored, but a fill of 3 is refused. In
  // text, "\r\n" becomes "\n" and a vertical tab becomes U+2028.
  const Case cases[] = {
      {"insets", R"~(
table.setCell {"insets": 6}
table.get {"$expect": {"at": {"/cells/0/insets": [6.0, 6.0, 6.0, 6.0], "/cells/1/insets": [4.0, 4.0, 4.0, 4.0]}}}
table.setCell {"insets": -3}
table.get {"$expect": {"at": {"/cells/0/insets": [0.0, 0.0, 0.0, 0.0]}}}
table.setCell {"insets": [1, "a", -2, 4]}
table.get {"$expect": {"at": {"/cells/0/insets": [1.0, 0.0, 0.0, 4.0]}}}
table.setCell {"insets": [1, 2, 3]}
table.setCell {"insets": "6"}
table.get {"$expect": {"at": {"/cells/0/insets": [1.0, 0.0, 0.0, 4.0]}}}
)~"},
      {"vertical justification", R"~(
table.setCell {"vj": 3, "verticalJustification": "bottom"}
table.get {"$expect": {"at": {"/cells/0/vj": "bottom"}}}
table.setCell {"vj": "center", "verticalJustification": "bottom"}
table.get {"$expect": {"at": {"/cells/0/vj": "center"}}}
table.setCell {"vj": "middle", "$expect": {"error": "invalid parameters for `table.setCell`: unknown vj `middle`"}}
)~"},
      {"rotation", R"~(
table.setCell {"rotation": -90}
table.get {"$expect": {"at": {"/cells/0/rotation": 270.0}}}
table.setCell {"rotation": 450}
table.get {"$expect": {"at": {"/cells/0/rotation": 90.0}}}
table.setCell {"rotation": -360}
table.get {"$expect": {"at": {"/cells/0/rotation": 0.0}}}
table.setCell {"rotation": 45, "$expect": {"error": "invalid parameters for `table.setCell`: rotation: 0, 90, 180 or 270 degrees"}}
table.setCell {"rotation": "90", "$expect": {"error": "invalid parameters for `table.setCell`: rotation: 0, 90, 180 or 270 degrees"}}
)~"},
      {"fill and tint", R"~(
table.setCell {"fill": "[Black]", "tint": 1}
table.getCellStroke {"$expect": {"at": {"/fill": "[Black]", "/fillTint": 1.0}}}
table.setCell {"tint": 0.2}
table.setCell {"tint": null}
table.getCellStroke {"$expect": {"at": {"/fillTint": 0.2}}}
table.setCell {"tint": 1.5, "$expect": {"error": "invalid parameters for `table.setCell`: tint must be a number from 0 to 1"}}
table.setCell {"tint": -0.1, "$expect": {"error": "invalid parameters for `table.setCell`: tint must be a number from 0 to 1"}}
table.setCell {"fill": 3, "$expect": {"error": "invalid parameters for `table.setCell`: fill must be a swatch name"}}
table.setCell {"fill": "Nowhere", "$expect": {"error": "invalid parameters for `table.setCell`: no swatch `Nowhere`"}}
table.setCell {"fill": "[None]"}
table.getCellStroke {"$expect": {"at": {"/fill": "[None]"}}}
)~"},
      {"first baseline", R"~(
table.setCell {"firstBaseline": "xHeight", "firstBaselineMin": 8640}
table.get {"$expect": {"at": {"/cells/0/firstBaseline": "xHeight", "/cells/0/firstBaselineMin": 8640.0}}}
table.setCell {"firstBaselineMin": 8640.5, "$expect": {"error": "invalid parameters for `table.setCell`: firstBaselineMin: a number of points from 0 to 8640"}}
table.setCell {"firstBaselineMin": -1, "$expect": {"error": "invalid parameters for `table.setCell`: firstBaselineMin: a number of points from 0 to 8640"}}
table.setCell {"firstBaselineMin": "2", "$expect": {"error": "invalid parameters for `table.setCell`: firstBaselineMin: a number of points from 0 to 8640"}}
table.setCell {"firstBaseline": "top", "$expect": {"error": "invalid parameters for `table.setCell`: firstBaseline: unknown variant `top`, expected one of `ascent`, `capHeight`, `leading`, `xHeight`, `fixed`, `emboxHeight`"}}
table.setCell {"firstBaseline": null, "firstBaselineMin": null}
table.get {"$expect": {"at": {"/cells/0/firstBaseline": "xHeight"}}}
)~"},
      {"text", R"~(
table.setCell {"text": "a\r\nb"}
table.get {"$expect": {"at": {"/cells/0/text": "a\nb"}}}
table.setCell {"text": 5}
table.get {"$expect": {"at": {"/cells/0/text": "a\nb"}}}
table.setCell {"rows": [1, 2], "col": 1, "text": "x\u000by"}
table.get {"$expect": {"at": {"/cells/5/text": "x\u2028y", "/cells/9/text": "x\u2028y", "/cells/13/text": ""}}}
)~"},
      {"only the table named", R"~(
table.setCell {"$expect": {"result": null}}
)~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new desk for each case, since the lines of one script depend on what earlier lines stored.
    TableDesk desk;
    // Puts the selection in cell (0, 0), which is what the script lines without row or column act
    // on; hence the many /cells/0 paths. With four columns, /cells/5 is (1, 1) and /cells/9 is (2,
    // 1).
    desk.select(3, 3, doc::CellAddr{desk.key, 0, 0});
    auto ran = desk(c.script);
    ASSERT_TRUE(ran) << ran.error();
  }
}

TEST(TableSetCell, RangeThroughAMergedCellChangesItOnce) {
  TableDesk desk;
  ASSERT_TRUE(desk.t_mut().merge({1, 1, 2, 2}).has_value());
  // Row 2, columns 2 to 3 meets the merged area at its covered cell (2, 2), so the text goes to
  // the owner (1, 1) and to (2, 3). The covered cell's own text stays empty.
  ASSERT_TRUE(desk.run("table.setCell", Value{{"row", 2}, {"cols", {2, 3}}, {"text", "m"}}).has_value());
  EXPECT_EQ(desk.t().cell(1, 1)->text.text(), "m");
  EXPECT_EQ(desk.t().cell(2, 3)->text.text(), "m");
  EXPECT_EQ(desk.t().cell(2, 2)->text.text(), "");
  // A refusal after a good field changes nothing.
  const auto before = desk.state().doc;
  // The fill is valid and the rotation is not, so the call as a whole must fail without keeping
  // the fill.
  EXPECT_FALSE(desk.run("table.setCell", Value{{"fill", "[Black]"}, {"rotation", 1}}).has_value());
  // Compares addresses, not contents: the state must still hold the same document object, and even
  // an equal copy would fail.
  EXPECT_EQ(&*desk.state().doc, &*before);
}

// [SECTION] Strokes over edges

using Side = std::tuple<std::size_t, std::size_t, std::size_t>;

/// "r,c,TLBR" words: the sides of cell (r, c) named by their letters.
std::set<Side> sides_of(std::string_view words) {
  std::set<Side> out;
  std::size_t at = 0;
  while (at < words.size()) {
    std::size_t end = words.find(' ', at);
    // The last word has no space after it and runs to the end. Then at moves past the size and the
    // loop stops.
    if (end == std::string_view::npos) end = words.size();
    const std::string w(words.substr(at, end - at));
    const std::size_t comma = w.find(','), second = w.find(',', comma + 1);
    const std::size_t r = std::stoul(w.substr(0, comma)), c = std::stoul(w.substr(comma + 1, second - comma - 1));
    // The position in "TLBR" is the side's index in Cell::strokes: top 0, left 1, bottom 2, right
    // 3. The word "1,1,TL" gives (1, 1, 0) and (1, 1, 1).
    for (char s : w.substr(second + 1)) out.emplace(r, c, std::string_view("TLBR").find(s));
    at = end + 1;
  }
  return out;
}

/// Every stored side whose stroke has the weight.
std::set<Side> sides_weighing(const doc::Table& t, double weight) {
  // Reads what is stored at every grid position, covered cells included, so a side written by
  // mistake shows up as well as a missing one.
  std::set<Side> out;
  for (std::size_t r = 0; r < t.nrows(); ++r)
    for (std::size_t c = 0; c < t.ncols(); ++c)
      for (std::size_t s = 0; s < 4; ++s)
        if (t.cell(r, c)->strokes[s].weight == weight) out.emplace(r, c, s);
  return out;
}

TEST(TableStrokes, EdgesOfCellsRangesAndMergedAreasWithTheirNeighbours) {
  struct Case {
    const char* name;
    Value target;
    // Null leaves "edges" out of the command, which then means all four sides.
    Value edges;
    bool merged;  // cells (1, 1) to (2, 2) merged first
    bool rtl;
    // The complete set of sides expected to change, in the notation of sides_of.
    const char* written;
  };
  // The top of (1, 1) is also the bottom of (0, 1), so both are written: "1,1,T 0,1,B". At the
  // table's rim there is no neighbour, and next to a merged area only the target's side is
  // written. A range that touches part of a merged area acts on its owner, so (1, 2) gives
  // "1,1,TLBR". Right to left, column 2 lies to the left of column 1, so the left side of (1, 1)
  // pairs with the right side of (1, 2).
  const Case cases[] = {
      {"one cell's top", {{"row", 1}, {"col", 1}}, "top", false, false, "1,1,T 0,1,B"},
      {"one cell, all", {{"row", 1}, {"col", 1}}, nullptr, false, false, "1,1,TLBR 0,1,B 1,0,R 2,1,T 1,2,L"},
      {"a range's rim", {{"rows", {1, 2}}, {"cols", {1, 2}}}, "outer", false, false,
       "1,1,TL 1,2,TR 2,1,LB 2,2,BR 0,1,B 0,2,B 1,0,R 2,0,R 3,1,T 3,2,T 1,3,L 2,3,L"},
      {"a range's inner lines", {{"rows", {1, 2}}, {"cols", {1, 2}}}, "inner", false, false, "1,1,BR 1,2,BL 2,1,TR 2,2,TL"},
      {"top and inner vertical", {{"rows", {0, 1}}, {"cols", {0, 1}}}, Value::array({"top", "innerVertical"}), false, false,
       "0,0,TR 0,1,TL 1,0,R 1,1,L"},
      {"the table's bottom edge", {{"row", 3}, {"col", 0}}, "bottom", false, false, "3,0,B"},
      {"a merged cell's top", {{"row", 1}, {"col", 1}}, "top", true, false, "1,1,T"},
      {"above a merged cell", {{"row", 0}, {"col", 2}}, "bottom", true, false, "0,2,B"},
      {"a range cutting a merged cell", {{"row", 1}, {"col", 2}}, "outer", true, false, "1,1,TLBR"},
      {"right to left, left side", {{"row", 1}, {"col", 1}}, "left", false, true, "1,1,L 1,2,R"},
      {"right to left, right side", {{"row", 1}, {"col", 1}}, "right", false, true, "1,1,R 1,0,L"},
      {"right to left, a range's rim", {{"row", 1}, {"cols", {1, 2}}}, Value::array({"left", "right"}), false, true,
       "1,2,L 1,1,R 1,3,R 1,0,L"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableDesk desk;
    if (c.merged) {
      ASSERT_TRUE(desk.t_mut().merge({1, 1, 2, 2}).has_value());
    }
    if (c.rtl) desk.t_mut().options.direction = doc::TextDirection::right_to_left;
    Value params = c.target;
    // Weight 7 serves as the marker by which sides_weighing finds the sides this command wrote.
    params["stroke"] = Value{{"weight", 7}};
    if (!c.edges.is_null()) params["stroke"]["edges"] = c.edges;
    auto ran = desk.run("table.setCell", params);
    ASSERT_TRUE(ran) << ran.error().text();
    const doc::Table& t = desk.t();
    EXPECT_EQ(sides_weighing(t, 7), sides_of(c.written));
    // Every written side carries the one new priority and both flags.
    for (const auto& [r, col, s] : sides_weighing(t, 7)) {
      // It is the first stroke edit on a new desk, so its priority is 1, shared by all the sides
      // it writes.
      EXPECT_EQ(t.cell(r, col)->stroke_priorities[s], 1);
      EXPECT_TRUE(t.cell(r, col)->stroke_defined[s] && t.cell(r, col)->border_overrides[s]);
    }
  }
  // Beside a merged cell only the target's side changes, and its priority has it drawn.
  TableDesk desk;
  ASSERT_TRUE(desk.t_mut().merge({1, 1, 2, 2}).has_value());
  ASSERT_TRUE(desk.run("table.setCell", Value{{"row", 0}, {"col", 1}, {"stroke", {{"weight", 7}, {"edges", "bottom"}}}}));
  EXPECT_EQ(desk.t().cell(1, 1)->strokes[0].weight, 1.0);
  // The merged cell's top runs along columns 1 and 2, and only the stretch below (0, 1) is drawn
  // with weight 7. No single weight fits the whole edge, so the answer is null.
  EXPECT_EQ((*desk.run("table.getCellStroke", Value{{"row", 1}, {"col", 1}, {"edges", "top"}}))["weight"], Value());
  EXPECT_EQ((*desk.run("table.getCellStroke", Value{{"row", 0}, {"col", 1}, {"edges", "bottom"}}))["weight"], 7.0);
}

TEST(TableStrokes, EachEditOutranksTheLastAndRenumberingKeepsTheWinners) {
  TableDesk desk;
  // Strokes the same edge each time: side 0 of (1, 1), which is also side 2 of (0, 1).
  const auto edge = [&](int weight) {
    return desk.run("table.setCell", Value{{"row", 1}, {"col", 1}, {"stroke", {{"weight", weight}, {"edges", "top"}}}});
  };
  ASSERT_TRUE(edge(2));
  ASSERT_TRUE(edge(3));
  EXPECT_EQ(desk.t().cell(1, 1)->stroke_priorities[0], 2);
  EXPECT_EQ(desk.t().cell(0, 1)->stroke_priorities[2], 2);
  EXPECT_EQ((*desk.run("table.getCellStroke", Value{{"row", 0}, {"col", 1}, {"edges", "bottom"}}))["weight"], 3.0);

  // Priorities at the top of the range: renumbered from 1 in the same edit, every winner kept.
  doc::Table& t = desk.t_mut();
  constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
  // The left side of (2, 2) and the right side of (2, 1) are one edge with two different strokes.
  // Weight 9 wins because its priority is higher by 5, and it must still win after renumbering.
  t.cell_mut(2, 2)->strokes[1].weight = 9;
  t.cell_mut(2, 2)->stroke_priorities[1] = top;
  t.cell_mut(2, 1)->strokes[3].weight = 8;
  t.cell_mut(2, 1)->stroke_priorities[3] = top - 5;
  // Collects what is drawn on each side of each cell, four entries per cell, row by row. Side s of
  // (r, c) is at (r * 4 + c) * 4 + s in this 4 by 4 grid.
  const auto drawn_all = [&] {
    const doc::Table& now = desk.t();
    const std::vector<doc::GridPos> owners = now.owners();
    std::vector<std::optional<doc::CellStroke>> out;
    for (std::size_t r = 0; r < now.nrows(); ++r)
      for (std::size_t c = 0; c < now.ncols(); ++c)
        for (std::size_t s = 0; s < 4; ++s) out.push_back(table::drawn_side(now, owners, r, c, s));
    return out;
  };
  const auto before = drawn_all();
  // The next priority would be top + 1, which an int32 cannot hold, so this edit forces the
  // renumbering.
  ASSERT_TRUE(desk.run("table.setCell", Value{{"row", 3}, {"col", 3}, {"stroke", {{"weight", 4}, {"edges", "bottom"}}}}));
  // The priorities in use were 2, top - 5 and top. They become 1, 2 and 3 in the same order, and
  // the new stroke takes 4.
  EXPECT_EQ(desk.t().cell(2, 2)->stroke_priorities[1], 3);
  EXPECT_EQ(desk.t().cell(2, 1)->stroke_priorities[3], 2);
  EXPECT_EQ(desk.t().cell(1, 1)->stroke_priorities[0], 1);
  EXPECT_EQ(desk.t().cell(3, 3)->stroke_priorities[2], 4);
  auto after = drawn_all();
  // Entry 62, the bottom of (3, 3), is the one side the edit meant to change. It is put back to
  // its old value so that everything else can be compared at once.
  after[(3 * 4 + 3) * 4 + 2] = before[(3 * 4 + 3) * 4 + 2];
  EXPECT_EQ(after, before);
  ASSERT_TRUE(desk("edit.undo {}"));
  // A single undo brings the old priority back too, so the renumbering belongs to the same step as
  // the stroke edit.
  EXPECT_EQ(desk.t().cell(2, 2)->stroke_priorities[1], top);
}

}  // namespace
}  // namespace vt::engine
