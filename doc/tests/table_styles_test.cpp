/*
 * Checks how table cells, options, strokes, fills and style overrides are stored as JSON, and how
 * the small functions on them compute their results. The storage checks go through `compact`,
 * which writes a record to text, and `read`, which returns either the record or an error whose
 * message is compared word for word. The other checks build a record, call one function and
 * compare the result field by field or as a whole. Records start from their defaults, so a test
 * sets just the fields it is about. No state is shared between tests.
 */
#include "doc/table_styles.h"

#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/table_cells.h"
#include "doc/tests/json_helpers.h"

namespace vt::doc {
namespace {

namespace json = base::json;
using test_json::compact;
using test_json::read;

// The order is the one `items()` yields from the value tree. The expected lists below are
// alphabetical, unlike the written text of a record, so a new key must go into its sorted place.
std::vector<std::string> keys_of(const json::Value& v) {
  std::vector<std::string> r;
  for (const auto& [k, _] : v.items()) r.push_back(k);
  return r;
}

TEST(TableCells, DefaultRecordsWriteTheirKeysAndReadBack) {
  // Optional fields such as the style and the graphic have no key here, because a default cell
  // leaves them out. A new field that is written even when unset would break this list.
  EXPECT_EQ(keys_of(json::to_value(Cell{})),
            (std::vector<std::string>{"borderOverrides", "colSpan", "fill", "fillTint", "insets", "rotation",
                                      "rowSpan", "strokes", "text", "vj"}));
  EXPECT_EQ(keys_of(json::to_value(TableOptions{})),
            (std::vector<std::string>{"border", "direction", "repeatFooter", "repeatHeader", "spaceAfter",
                                      "spaceBefore"}));
  EXPECT_EQ(json::to_value(TableOptions{})["spaceAfter"], -4.0);
  // Comparing the text also fixes the written key order and shows that an unset gap tint adds no
  // key.
  EXPECT_EQ(compact(CellStroke{}), R"({"weight":1.0,"color":"[Black]","tint":1.0,"kind":{"kind":"solid"}})");
  CellStroke half_gap;
  half_gap.gap_tint = 0.5f;
  EXPECT_NE(compact(half_gap).find(R"("gapTint":0.5)"), std::string::npos);

  auto cell = read<Cell>(compact(Cell{}));
  ASSERT_TRUE(cell) << cell.error().message;
  EXPECT_EQ(*cell, Cell{});
  // The text is the one field a cell cannot do without. A cell read from it alone must equal a
  // default cell, so the other fields fall back to their defaults.
  auto only_text = read<Cell>(R"({"text":)" + compact(Cell{}.text) + "}");
  ASSERT_TRUE(only_text) << only_text.error().message;
  EXPECT_EQ(*only_text, Cell{});

  // Every other record round-trips with all its fields away from the defaults.
  Cell c;
  c.row_span = 2;
  c.first_baseline = FirstBaseline::x_height;
  c.first_baseline_min = 2.0;
  c.stroke_defined = {true, false, false, false};
  c.stroke_priorities = {0, -1, 0, 0};
  c.style = "Head";
  c.graphic.emplace();
  TableOptions o;
  // Just one of the four sides is set, so the round trip has to keep both its position and the
  // gaps around it.
  o.borders[2] = CellStroke::none();
  o.alt_rows.emplace();
  o.alt_cols.emplace();
  o.row_strokes.emplace();
  o.column_strokes.emplace();
  o.direction = TextDirection::right_to_left;
  EXPECT_EQ(read<Cell>(compact(c)), c);
  EXPECT_EQ(read<TableOptions>(compact(o)), o);
  EXPECT_EQ(read<Row>(R"({"mode":"exactly"})")->mode, RowHeightMode::exactly);
  EXPECT_EQ(read<AltStrokes>("{}"), AltStrokes{});
}

TEST(TableCells, ReadingErrors) {
  EXPECT_EQ(read<Cell>(R"({"rowSpan":1})").error().message, "missing field `text`");
  EXPECT_EQ(read<Column>("{}").error().message, "missing field `width`");
  // A number in quotes is not converted, and the error quotes the string it found.
  EXPECT_EQ(read<Column>(R"({"width":"3"})").error().message, "invalid type: string \"3\", expected f64");
  EXPECT_EQ(read<CellStroke>("1").error().message, "invalid type: integer `1`, expected struct CellStroke");
  EXPECT_EQ(read<Row>(R"({"kind":"middle"})").error().message,
            "unknown variant `middle`, expected one of `header`, `body`, `footer`");
  // A four-sided value with three entries is refused rather than padded. The text is given as an
  // empty object so that the missing-field error does not come first.
  EXPECT_EQ(read<Cell>(R"({"text":{},"insets":[1,2,3]})").error().message,
            "invalid length 3, expected an array of length 4");
}

TEST(TableCells, BorderForFallsBackToTheCommonBorder) {
  TableOptions o;
  auto parsed = read<TableOptions>(R"({"borders":[null,null,{"weight":3.0},null]})");
  ASSERT_TRUE(parsed) << parsed.error().message;
  o = *parsed;
  EXPECT_EQ(o.border_for(2).weight, 3.0);
  // Sides 0, 1 and 3 are null and side 7 lies past the four entries, so all of them give the
  // common border. Comparing addresses shows that `border_for` returns a reference into the
  // options, which is valid only as long as they are.
  for (std::size_t side : {0u, 1u, 3u, 7u}) EXPECT_EQ(&o.border_for(side), &o.border);
}

TEST(TableCells, AlternatingFillPositions) {
  struct Case {
    AltFills fills;
    std::uint64_t count;
    std::string pattern;  // per position: f first colour, n next colour, - none
  };
  // Positions 0 and 6 of 7 are skipped. The rest repeat with a period of 3, two first and one
  // next, counted from the first unskipped position: 1 and 2 are f, 3 is n, 4 and 5 are f.
  AltFills skipping;
  skipping.first = 2;
  skipping.skip_first = 1;
  skipping.skip_last = 1;
  skipping.next_color = "Blue";
  // With both counts at 0 there is no period to divide by, and the expected result is the next
  // colour at each position.
  AltFills zero = skipping;
  zero.first = 0;
  zero.next = 0;
  zero.skip_first = 0;
  zero.skip_last = 0;
  AltFills over = skipping;
  over.skip_last = 9;
  AltFills big = skipping;
  big.first = 1;
  big.next = 0xffffffffu;
  big.skip_first = 0;
  big.skip_last = 0;
  const Case cases[] = {
      {AltFills{}, 5, "f-f-f"},
      {skipping, 7, "-ffnff-"},
      {zero, 3, "nnn"},
      {over, 3, "---"},  // skipping more than there are
      {big, 4, "fnnn"},  // first + next past 32 bits does not wrap to a period of 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::string got;
    for (std::uint64_t i = 0; i < c.count; ++i) {
      // The total is passed along with the position because `skip_last` counts back from the end.
      const auto f = c.fills.fill_for(i, c.count);
      // Any colour other than the first one is recorded as n, so a case can tell the two apart
      // only if its colours differ.
      got += !f ? '-' : f->color == c.fills.first_color ? 'f' : 'n';
    }
    EXPECT_EQ(got, c.pattern);
  }
  EXPECT_EQ(AltFills{}.fill_for(0, 1), (AltFill{"[Black]", 0.2f}));
}

TEST(TableCells, UniformStrokeOfAlternatingStrokes) {
  CellStroke hidden;
  hidden.color = "[None]";
  const auto make = [](std::uint32_t first, std::uint32_t next, CellStroke a, CellStroke b) {
    AltStrokes s;
    s.first = first;
    s.next = next;
    s.first_stroke = std::move(a);
    s.next_stroke = std::move(b);
    return s;
  };
  // The default next stroke has a weight of 0.25 against 1.0 for a plain stroke, so the default
  // pattern is not uniform.
  const CellStroke thin = AltStrokes{}.next_stroke;
  EXPECT_EQ(AltStrokes{}.uniform_stroke(), std::nullopt);
  EXPECT_EQ(make(1, 1, CellStroke{}, thin).uniform_stroke(), std::nullopt);
  EXPECT_EQ(make(1, 1, hidden, hidden).uniform_stroke(), hidden);
  // A count of 0 takes its stroke out of the pattern, which leaves the other one everywhere.
  EXPECT_EQ(make(0, 2, CellStroke{}, thin).uniform_stroke(), thin);
  EXPECT_EQ(make(2, 0, CellStroke{}, thin).uniform_stroke(), CellStroke{});
  EXPECT_EQ(make(1, 1, CellStroke::none(), thin).uniform_stroke(), std::nullopt);
  // These two strokes differ as values, but neither is visible, so they count as uniform and the
  // first is returned. In the case before, one stroke is visible and the result is empty.
  EXPECT_EQ(make(1, 1, hidden, CellStroke::none()).uniform_stroke(), hidden);
  AltStrokes skips = make(1, 1, hidden, hidden);
  // A skipped line at the end falls outside the pattern, so even two equal strokes no longer cover
  // all lines.
  skips.skip_last = 1;
  EXPECT_EQ(skips.uniform_stroke(), std::nullopt);

  CellStroke faint;
  faint.weight = 0.5;
  // The colour alone hides this stroke, although its weight is above zero.
  faint.color = "[None]";
  EXPECT_FALSE(faint.is_visible());
  EXPECT_FALSE(CellStroke::none().is_visible());
  EXPECT_TRUE(CellStroke{}.is_visible());
}

TEST(TableCells, BlankLikeKeepsLookAndFirstFormats) {
  Cell c;
  c.row_span = 3;
  c.col_span = 2;
  c.fill = "[Black]";
  // The run lengths must add up to the nine characters of the text: 5 for "Total" and 4 for the
  // line break and "sum". The first paragraph also refers to a table, which the blank cell must
  // not take over.
  c.text = *Story::from_parts(StoryId{0}, "Total\nsum", {ParaFormat{"Head", {}, 4, {}}, ParaFormat{}},
                              {CharRun{5, {"Strong", {}}}, CharRun{4, {}}});
  const Cell b = c.blank_like();
  EXPECT_EQ(b.row_span, 1u);
  EXPECT_EQ(b.col_span, 1u);
  EXPECT_EQ(b.fill, "[Black]");
  EXPECT_EQ(b.text.text(), "");
  ASSERT_EQ(b.text.para_count(), 1u);
  EXPECT_EQ(b.text.para_format(0).style, "Head");
  EXPECT_FALSE(b.text.para_format(0).table);
  // An empty text still holds one run, of length 0, which keeps the first run's character style.
  EXPECT_EQ(b.text.runs(), std::vector<CharRun>{(CharRun{0, {"Strong", {}}})});

  const Cell bb = Cell{}.blank_like();
  EXPECT_EQ(bb.text.para_formats(), std::vector<ParaFormat>{ParaFormat{}});
  EXPECT_EQ(bb.text.runs(), std::vector<CharRun>{CharRun{}});
}

TEST(TableCells, WithTextIsADefaultCellHoldingTheTextInTheFormat) {
  const ParaFormat keyed{"Head", {}, 4, {}};
  const Cell c = Cell::with_text("a\nb", keyed);
  EXPECT_EQ(c.text.id, StoryId{0});
  EXPECT_EQ(c.text.text(), "a\nb");
  // Both paragraphs get the given format, but without its table reference.
  const ParaFormat head{"Head", {}, std::nullopt, {}};
  EXPECT_EQ(c.text.para_formats(), (std::vector<ParaFormat>{head, head}));
  EXPECT_EQ(c.text.check(), std::nullopt);
  // Putting the default text back lets one comparison cover all the other fields.
  Cell plain = c;
  plain.text = Cell{}.text;
  EXPECT_EQ(plain, Cell{});
}

TEST(TableStyleRecords, OverridesMergeAndApplyFieldByField) {
  CellStrokeAttrs a;
  a.weight = 2.0;
  a.color = "Red";
  CellStrokeAttrs b;
  b.color = "Blue";
  b.gap_tint = 0.5f;
  // Fields set in the argument win and unset ones leave the target alone: the weight stays 2.0
  // while Red becomes Blue.
  a.merge(b);
  EXPECT_EQ(a.weight, 2.0);
  EXPECT_EQ(a.color, "Blue");
  EXPECT_EQ(a.gap_tint, 0.5f);
  CellStroke s;
  a.apply_to(s);
  EXPECT_EQ(s.weight, 2.0);
  EXPECT_EQ(s.color, "Blue");
  EXPECT_EQ(s.tint, 1.0f);
  CellStroke dashed;
  dashed.kind.kind = StrokeType::Dashed{{3.0, 1.0}};
  CellStroke target;
  // An override made from a whole stroke carries its dash pattern too, so applying it to a default
  // stroke reproduces the source.
  CellStrokeAttrs::from_stroke(dashed).apply_to(target);
  EXPECT_EQ(target, dashed);
  EXPECT_TRUE(CellStrokeAttrs{}.is_empty());
  EXPECT_FALSE(a.is_empty());

  // Fills: the default pattern with the one colour set; a first count of 0 switches them off.
  std::optional<AltFills> fills;
  AltFillsAttrs colour;
  colour.first_color = "Green";
  colour.apply_to(fills);
  AltFills expected;
  expected.first_color = "Green";
  EXPECT_EQ(fills, expected);
  AltFillsAttrs off;
  off.first = 0;
  off.apply_to(fills);
  EXPECT_EQ(fills, std::nullopt);
  // An empty override must not create a pattern where there is none.
  AltFillsAttrs{}.apply_to(fills);
  EXPECT_EQ(fills, std::nullopt);

  // Strokes: zero counts keep the pattern; the stroke overrides go to their own strokes.
  std::optional<AltStrokes> strokes;
  AltStrokesAttrs st;
  st.first = 0;
  st.next_stroke.color = "Red";
  st.apply_to(strokes);
  ASSERT_TRUE(strokes);
  EXPECT_EQ(strokes->next_stroke.color, "Red");
  EXPECT_EQ(strokes->next_stroke.weight, 0.25);
  EXPECT_EQ(strokes->first_stroke, CellStroke{});
  AltStrokesAttrs more;
  more.next_stroke.weight = 2.0;
  more.skip_last = 1;
  // The merge goes down into the nested stroke, so a later weight does not discard the earlier
  // colour.
  st.merge(more);
  EXPECT_EQ(st.next_stroke.color, "Red");
  EXPECT_EQ(st.next_stroke.weight, 2.0);
  EXPECT_EQ(st.skip_last, 1u);
}

TEST(TableStyleRecords, StoredFormsLeaveOutWhatIsUnset) {
  EXPECT_EQ(compact(CellStrokeAttrs{}), "{}");
  EXPECT_EQ(compact(AltStrokesAttrs{}), "{}");

  auto cell = read<CellStyle>(R"({"name":"Head"})");
  ASSERT_TRUE(cell);
  CellStyle head;
  head.name = "Head";
  EXPECT_EQ(*cell, head);
  EXPECT_EQ(compact(*cell), R"({"name":"Head"})");
  // The name is written even when empty, and nulls hold the places of unset insets so that 3.0
  // stays at index 1.
  const std::string insets = R"({"name":"","insetOverrides":[null,3.0,null,null]})";
  cell = read<CellStyle>(insets);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->inset_overrides, (InsetAttrs{std::nullopt, 3.0, std::nullopt, std::nullopt}));
  EXPECT_EQ(compact(*cell), insets);

  TableStyle t;
  t.name = "Grid";
  EXPECT_EQ(compact(t), R"({"name":"Grid"})");
  // One override is enough to write all four borders, with empty objects for the untouched sides.
  // Before this the key was absent.
  t.borders[2].weight = 2.0;
  EXPECT_NE(compact(t).find(R"("borders":[{},{},{"weight":2.0},{}])"), std::string::npos);

  // A style with every setting away from its default round-trips.
  t.based_on = "Base";
  t.header_same_as_body = false;
  t.body = "Body cell";
  t.border = CellStroke::none();
  t.alt_rows.emplace();
  t.row_fills.first_tint = 0.3f;
  t.column_strokes.first_stroke.kind = StrokeType{};
  t.space_after = 2.0;
  EXPECT_EQ(read<TableStyle>(compact(t)), t);
  CellStyle full;
  full.fill = "Blue";
  full.insets = {1.0, 2.0, 3.0, 4.0};
  full.vj = VerticalJustification::justify;
  full.first_baseline = FirstBaseline::cap_height;
  full.stroke = CellStroke{};
  full.strokes[0].tint = 0.5f;
  full.paragraph_style = "Cell text";
  EXPECT_EQ(read<CellStyle>(compact(full)), full);

  // The error is about the element, not the array: a style can be read by position, and the name
  // comes first.
  EXPECT_EQ(read<TableStyle>("[1]").error().message, "invalid type: integer `1`, expected a string");
  EXPECT_EQ(read<TableStyle>("true").error().message, "invalid type: boolean `true`, expected struct TableStyle");
  EXPECT_EQ(read<AltFillsAttrs>(R"({"first":2.0})").error().message,
            "invalid type: floating point `2.0`, expected u32");
}

}  // namespace
}  // namespace vt::doc
