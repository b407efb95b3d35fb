// Tables of stories written by the export and read back by the import.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/json.h"
#include "base/tests/tool_run.h"
#include "doc/new_document.h"
#include "doc/table_grid.h"
#include "doc/table_styles.h"
#include "doc/anchored.h"
#include "idml/export/context.h"
#include "idml/export/entry.h"
#include "idml/export/parts.h"
#include "idml/export/tables.h"
#include "idml/tests/export_kit.h"
#include "idml/xml/parse.h"

namespace vt::idml::exporter {
namespace {

namespace json = base::json;

// Builds a stroke from the four values the tests vary; what it does not take, such as the gap
// colour, keeps its default. Without a kind the default stroke type is used.
doc::CellStroke stroke(double weight, std::string color, float tint, doc::StrokeType kind = {}) {
  doc::CellStroke s;
  s.weight = weight;
  s.color = std::move(color);
  s.tint = tint;
  s.kind = std::move(kind);
  return s;
}

doc::ParaFormat centred() {
  doc::ParaFormat f;
  f.para.set_align(doc::Align::center).set_space_before(2);
  return f;
}

/// Header and footer rows, both row-height modes, a merged area, alternating row fills and column
/// strokes, a side of the border replaced, and cells with every setting the reader takes,
/// including a table nested in one.
doc::Table rich_table() {
  // The counts are body rows, columns, header rows and footer rows, after the number of the table.
  // 3 + 1 + 1 gives five rows: row 0 is the header, rows 1 to 3 are the body and row 4 is the
  // footer.
  doc::Table t = doc::Table::make(9, 3, 4, 1, 1, 288);
  t.rows[1].mode = doc::RowHeightMode::exactly;
  t.rows[1].height = 30.5;
  t.rows[2].height = 14;
  t.columns[0].width = 100;
  t.columns[3].width = 40.25;
  t.options.space_before = 6;
  t.options.space_after = 2;
  t.options.repeat_header = false;
  // Only one side is replaced, so the other three still come from the common border. That is the
  // mixed case tables_of has to even out before it compares.
  t.options.borders[2] = stroke(2.5, "[Registration]", 0.5f, {doc::StrokeType::Dotted{}});
  t.options.alt_rows = doc::AltFills{2, "[Black]", 0.3f, 1, "[Registration]", 0.75f, 1, 0};
  doc::AltStrokes cols;
  cols.first = 1;
  cols.next = 2;
  cols.first_stroke = stroke(0.5, "[Black]", 1.0f);
  cols.next_stroke = stroke(1.5, "[Registration]", 0.25f, {doc::StrokeType::ThickThin{}});
  cols.skip_last = 1;
  t.options.column_strokes = cols;
  // Each cell gets a text made from its position, so a cell that lands in the wrong row or column
  // on the way back shows up in the comparison.
  for (std::size_t r = 0; r < t.nrows(); ++r)
    for (std::size_t c = 0; c < t.ncols(); ++c) *t.cell_mut(r, c) = doc::Cell::with_text(fmt::format("r{}c{}", r, c), {});
  doc::Cell& a = *t.cell_mut(1, 1);
  a.text = doc::Story::with_text(doc::StoryId{0}, "first\nsecond", centred());
  a.fill = "[Black]";
  a.fill_tint = 0.4f;
  a.insets = {1, 2.5, 3, 0};
  a.vj = doc::VerticalJustification::center;
  a.first_baseline = doc::FirstBaseline::leading;
  a.first_baseline_min = 3.5;
  a.rotation = 90;
  // A side's stroke, its defined flag, its priority and its override are separate fields, and this
  // side sets all four.
  a.strokes[0] = stroke(3, "[Registration]", 0.6f, {doc::StrokeType::Dotted{}});
  a.stroke_defined[0] = true;
  a.stroke_priorities[0] = 4;
  a.border_overrides[0] = true;
  // The defined flag with an empty stroke says that the side has no line, which is different from
  // a side that says nothing and leaves the line to the table.
  a.strokes[3] = doc::CellStroke::none();
  a.stroke_defined[3] = true;
  doc::Cell& b = *t.cell_mut(3, 0);
  // A priority alone, negative and with no stroke defined beside it, must survive without the side
  // becoming a defined one.
  b.stroke_priorities[1] = -2;
  doc::Table inner = doc::Table::make(2, 1, 2, 0, 0, 60);
  inner.cell_mut(0, 1)->fill = "[Registration]";
  // The nested table goes in at the end of the cell's text, after "r3c0". Its content is moved in,
  // so inner must not be used afterwards. Failure is reported with EXPECT because this function
  // returns a value.
  auto nested = b.text.insert_table(b.text.text().size(), std::move(inner));
  EXPECT_TRUE(nested) << nested.error();
  // The range runs from row 2, column 2 to row 3, column 3, both included. It lies wholly in the
  // body rows and touches neither the header nor the footer.
  EXPECT_TRUE(t.merge(doc::CellRange::make(2, 2, 3, 3)));
  return t;
}

/// Right to left, its own border all round, column fills and row strokes, every row exact.
doc::Table plain_table() {
  doc::Table t = doc::Table::make(4, 2, 3, 0, 0, 150);
  t.options.direction = doc::TextDirection::right_to_left;
  t.options.border = stroke(0.75, "[Registration]", 0.9f);
  t.options.repeat_footer = false;
  t.options.alt_cols = doc::AltFills{1, "[Registration]", 0.5f, 2, "[None]", 1.0f, 0, 1};
  // A pattern that is present but holds only defaults. It has to come back as present, which is
  // not the same as a table with no row strokes set.
  t.options.row_strokes = doc::AltStrokes{};
  for (doc::Row& r : t.rows) {
    r.mode = doc::RowHeightMode::exactly;
    r.height = 20;
  }
  return t;
}

doc::Document with_tables(std::vector<doc::Table> tables) {
  doc::NewDocument setup;
  setup.primary_text_frame = true;
  doc::Document d = doc::make_document(setup);
  auto& [id, shared] = *d.stories.make_mut().begin();
  doc::Story story = doc::Story::with_text(id, "Before\nAfter", {});
  // The new story takes over the frames of the one it replaces, so it stays placed where the
  // document's first story was.
  story.frames = shared->frames;
  for (doc::Table& t : tables) {
    // Five is the length of "After", so the place is always just before it: 12 - 5 = 7 in
    // "Before\nAfter". As the size is read anew for each table, the next one lands behind the one
    // before and the order of the argument is kept.
    auto at = story.insert_table(story.text().size() - 5, std::move(t));
    EXPECT_TRUE(at) << at.error();
  }
  shared = base::Shared<doc::Story>(std::move(story));
  return d;
}

/// The story's tables in their paragraphs' order, each as stored without what counts edits or
/// numbers tables, nested ones too (the import numbers them anew), and with the border as drawn on each side: the
/// format knows borders by side only.
std::vector<std::string> tables_of(const doc::Document& d) {
  std::vector<std::string> out;
  // With any other number of stories it would be unclear which to read. The empty result then
  // fails the callers' size checks.
  if (d.stories->size() != 1) return out;
  const doc::Story& story = *d.stories->begin()->second;
  // Removes pairs such as "id":9 and numeric keys such as "12":, which differ after the import's
  // new numbering. What is left is no longer valid JSON and serves only for comparing. The
  // expression is compiled once and kept.
  static const std::regex k_counters(R"re("(rev|id|table)":[0-9]+,?|"[0-9]+":)re");
  for (std::size_t i = 0; i < story.para_count(); ++i)
    if (const doc::Table* t = story.para_table(i)) {
      doc::Table copy = *t;
      // The drawn border is worked out for each side first and the common border reset after. In
      // the other order, sides without a border of their own would be drawn from the default and a
      // real difference would be lost.
      for (std::size_t side = 0; side < 4; ++side) copy.options.borders[side] = copy.options.border_for(side);
      copy.options.border = doc::TableOptions{}.border;
      out.push_back(std::regex_replace(json::to_text(copy, json::Style::compact), k_counters, ""));
    }
  return out;
}

/// Where two texts first differ, with some of what surrounds it.
std::string first_difference(const std::string& a, const std::string& b) {
  // If one text is the start of the other, the position is the length of the shorter, so substr
  // stays within both. For a difference at 1000 the excerpt starts at 700 and runs for 500
  // characters, 300 before the place and 200 from it on.
  const auto [ia, ib] = std::ranges::mismatch(a, b);
  const std::size_t at = static_cast<std::size_t>(ia - a.begin());
  const std::size_t from = at < 300 ? 0 : at - 300;
  return fmt::format("at {}:\n  {}\n  {}", at, a.substr(from, 500), b.substr(from, 500));
}

TEST(IdmlExportTables, EveryTableReadsBackWithItsRowsColumnsCellsAndSettings) {
  const doc::Document d = with_tables({rich_table(), plain_table()});
  const std::vector<std::string> ours = tables_of(d);
  ASSERT_EQ(ours.size(), 2u);
  auto bytes = export_idml_with(d, {});
  ASSERT_TRUE(bytes) << bytes.error();
  const Reimported back = reimported(*bytes);
  // The one entry is the import's note on the rotated cell.
  ASSERT_EQ(back.report.size(), 1u) << fmt::format("{}", fmt::join(back.report, "\n"));
  EXPECT_TRUE(back.report[0].starts_with("1 table cell(s) have rotated text")) << back.report[0];
  const std::vector<std::string> theirs = tables_of(back.document);
  ASSERT_EQ(theirs.size(), ours.size());
  // Compares with == inside EXPECT_TRUE, so a failure prints only the short excerpt around the
  // difference and not both tables in full.
  for (std::size_t i = 0; i < ours.size(); ++i)
    EXPECT_TRUE(theirs[i] == ours[i]) << "table " << i << " " << first_difference(theirs[i], ours[i]);
  // The text around the tables keeps its paragraphs.
  const doc::Story& story = *back.document.stories->begin()->second;
  EXPECT_EQ(story.para_count(), d.stories->begin()->second->para_count());
  EXPECT_EQ(story.text(), d.stories->begin()->second->text());
}

/// Cell styles grouped three deep with a based-on chain and every setting, table styles naming
/// them by region over a base of their own, and two numbered lists.
void add_table_styles(doc::Document& d) {
  auto& sheets = d.styles.make_mut();
  doc::CellStyle body;
  body.name = "Grid/Body";
  body.fill = "[Black]";
  body.fill_tint = 0.2f;
  body.insets = std::array<double, 4>{3, 3, 3, 3};
  body.stroke = stroke(0.5, "[Registration]", 0.8f);
  body.paragraph_style = "[Basic Paragraph]";
  doc::CellStyle strong;
  strong.name = "Grid/Body/Strong";
  strong.based_on = "Grid/Body";
  // Strong sets one inset, and for one side's stroke only a weight and a kind. Such partly set
  // values are what the comparison of resolved styles is after: the rest has to be found through
  // the base.
  strong.inset_overrides[0] = 9;
  strong.strokes[1].weight = 4;
  strong.strokes[1].kind = doc::StrokeType{doc::StrokeType::Dotted{}};
  strong.vj = doc::VerticalJustification::bottom;
  strong.first_baseline = doc::FirstBaseline::leading;
  strong.first_baseline_min = 2;
  doc::CellStyle heads;
  heads.name = "Heads";
  heads.fill = "[Registration]";
  // Each style is added after the one it is based on: Body comes before Strong, and further down
  // Striped comes before Dense.
  for (auto* c : {&body, &strong, &heads}) sheets.cell.push_back(*c);
  doc::TableStyle striped;
  striped.name = "Lists/Striped";
  striped.body = "Grid/Body/Strong";
  striped.header = "Heads";
  striped.header_same_as_body = false;
  striped.border = stroke(2, "[Black]", 1.0f);
  striped.alt_rows = doc::AltFills{1, "[Registration]", 0.1f, 1, "[None]", 1.0f, 0, 0};
  striped.column_strokes.first = 2;
  striped.column_strokes.first_stroke.weight = 0.75;
  striped.space_before = 8;
  doc::TableStyle dense;
  dense.name = "Lists/Striped/Dense";
  dense.based_on = "Lists/Striped";
  // Dense changes single values of what Striped sets: the first count of the row fills, the colour
  // of one border side and the space after. Everything else it shows must reach it through its
  // base.
  dense.row_fills.first = 3;
  dense.borders[2].color = "[Registration]";
  dense.space_after = 1;
  sheets.table.push_back(striped);
  sheets.table.push_back(dense);
  d.settings.lists = {{"Chapters", true}, {"Steps", false}};
}

TEST(IdmlExportTables, CellAndTableStylesResolveAlikeAndATableUnderThemReadsBackTheSame) {
  doc::Table t = doc::Table::make(3, 2, 3, 1, 0, 216);
  doc::Document d = with_tables({});
  add_table_styles(d);
  // The style is resolved through its base and applied while the table is still a local value, as
  // it is moved into the story below. The tint set next comes after it, so one body cell differs
  // from its style.
  doc::resolve_table_style(d.styles->table, "Lists/Striped/Dense").apply_to(t, d.styles->cell);
  t.cell_mut(2, 1)->fill_tint = 0.5f;
  {
    auto& story = d.stories.make_mut().begin()->second.make_mut();
    ASSERT_TRUE(story.insert_table(story.text().size() - 5, std::move(t)));
  }
  auto bytes = export_idml_with(d, {});
  ASSERT_TRUE(bytes) << bytes.error();
  const Reimported back = reimported(*bytes);
  EXPECT_TRUE(back.report.empty()) << fmt::format("{}", fmt::join(back.report, "\n"));
  const doc::Styles& ours = *d.styles;
  const doc::Styles& theirs = *back.document.styles;
  // Styles are compared by what they resolve to, not field by field. A base left unset may come
  // back as the stated empty style, and that counts as equal here as long as the result is the
  // same.
  for (const doc::CellStyle& style : ours.cell)
    EXPECT_EQ(json::to_text(doc::resolve_cell_style(theirs.cell, style.name), json::Style::compact),
              json::to_text(doc::resolve_cell_style(ours.cell, style.name), json::Style::compact))
        << style.name;
  for (const doc::TableStyle& style : ours.table)
    EXPECT_EQ(json::to_text(doc::resolve_table_style(theirs.table, style.name), json::Style::compact),
              json::to_text(doc::resolve_table_style(ours.table, style.name), json::Style::compact))
        << style.name;
  EXPECT_EQ(back.document.settings.lists, d.settings.lists);
  const std::vector<std::string> before = tables_of(d), after = tables_of(back.document);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_TRUE(after[0] == before[0]) << first_difference(after[0], before[0]);
  // The tables could also be equal with their style names lost on both sides, so the text is
  // searched for the names themselves.
  EXPECT_NE(before[0].find("\"style\":\"Lists/Striped/Dense\""), std::string::npos) << "the table names its style";
  EXPECT_NE(before[0].find("\"style\":\"Grid/Body/Strong\""), std::string::npos) << "body cells name theirs";
}

TEST(IdmlExportTables, TheTableElementCarriesWhatTheFormatCannotSayOtherwise) {
  // Two rows of three, the first two cells of row 0 merged; an overriding edge the cell did not
  // define; a growing row of 1 point; alternating column strokes and no fills.
  doc::Table t = doc::Table::make(4, 2, 3, 0, 0, 150);
  ASSERT_TRUE(t.merge(doc::CellRange::make(0, 0, 0, 1)));
  // The two heights are written apart: the expected values below keep the stored 1 as the minimum
  // but give 3 as the height of the row.
  t.rows[1].height = 1;
  // Cell (1, 2) has an override on its bottom side without a defined stroke, and a defined stroke
  // on its right side without an override. The expected values show that the first writes a
  // priority but no gap colour, and the second writes its gap colour.
  t.cell_mut(1, 2)->border_overrides[2] = true;
  t.cell_mut(1, 2)->strokes[3].gap_color = "[Black]";
  t.cell_mut(1, 2)->stroke_defined[3] = true;
  doc::AltStrokes cols;
  cols.next_stroke.kind = doc::StrokeType{doc::StrokeType::Dotted{}};
  t.options.column_strokes = cols;
  // The table is never put into this document. The element is built from it directly, and the
  // document only supplies the context for names such as swatches.
  const doc::Document d = with_tables({});
  const ExportOptions options;
  Ex ex(d, options);
  const xml::El e = table_el(ex, t);
  std::vector<const xml::El*> cells, rows;
  for (const xml::El& c : e.elements()) {
    if (c.local() == "Cell") cells.push_back(&c);
    if (c.local() == "Row") rows.push_back(&c);
  }
  // Two rows of three make six slots, and the merge covers one. In row order cells[0] is the
  // merged cell, cells[1] is (0, 2), named "2:0" with the column first, and cells[4] is (1, 2).
  ASSERT_EQ(cells.size(), 5u) << "the covered slot writes nothing";
  ASSERT_EQ(rows.size(), 2u);
  struct Case {
    const xml::El* element;
    std::string name, value;
  };
  for (const Case& c : std::vector<Case>{
           {cells[0], "ColumnSpan", "2"},
           {cells[1], "Name", "2:0"},
           {&e, "StartRowFillCount", "0"},
           {&e, "EndColumnFillCount", "0"},
           {&e, "EndColumnStrokeType", "<absent>"},
           {&e, "StartRowStrokeCount", "<absent>"},
           {rows[1], "SingleRowHeight", "3"},
           {rows[1], "MinimumHeight", "1"},
           {rows[1], "AutoGrow", "true"},
           {cells[0], "TopEdgeStrokeWeight", "<absent>"},
           {cells[4], "BottomEdgeStrokePriority", "1"},
           {cells[4], "BottomEdgeStrokeGapColor", "<absent>"},
           {cells[4], "RightEdgeStrokeGapColor", ex.sw("[Black]")},
       })
    EXPECT_EQ(attr(*c.element, c.name), c.value) << c.name;
  // The column stroke's kind is carried by the line style attribute while the type attribute stays
  // absent. The expected reference comes from the same context that wrote the element, so the two
  // must agree.
  EXPECT_EQ(attr(e, "EndColumnLineStyle"), ex.stroke_ref(doc::StrokeType{doc::StrokeType::Dotted{}}));
}

TEST(IdmlExportTables, TablesHoldingMoreCellsThanTheImportReadsAreRefused) {
  // 5 × 4 outside and 1 × 2 nested: 22 cells, as the import counts them.
  doc::Table t = doc::Table::make(8, 5, 4, 0, 0, 200);
  ASSERT_TRUE(t.cell_mut(0, 0)->text.insert_table(0, doc::Table::make(9, 1, 2, 0, 0, 40)));
  const doc::Document d = with_tables({std::move(t)});
  // The limit is inclusive: 22 cells pass with a limit of 22 and fail with 21. Counting only the
  // outer table would give 20 and pass both.
  PackSettings at_limit;
  at_limit.table_cells = 22;
  EXPECT_TRUE(export_idml_with(d, {}, at_limit));
  PackSettings below;
  below.table_cells = 21;
  const auto refused = export_idml_with(d, {}, below);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "IDML export: the tables hold 22 cells between them, more than the 21 one package may hold");
}

TEST(IdmlExportLeftOut, NothingIsNamedForTablesTheirGraphicsOrNestedAndGrepStyles) {
  EXPECT_EQ(left_out(with_tables({rich_table()})), std::vector<std::string>{});
  doc::Table t = doc::Table::make(5, 1, 2, 0, 0, 100);
  doc::ParaFormat patterned;
  // Set but empty, which differs from unset. The list of what is left out must stay empty for a
  // setting that is merely present, and likewise for the nested styles below.
  patterned.para.set_grep_styles({});
  t.cell_mut(0, 0)->text = doc::Story::with_text(doc::StoryId{0}, "patterned", patterned);
  t.cell_mut(0, 1)->graphic = doc::Graphic{};
  doc::Document d = with_tables({std::move(t)});
  doc::ParagraphStyle styled;
  styled.name = "Styled";
  styled.para.set_nested_styles({});
  d.styles.make_mut().paragraph.push_back(styled);
  EXPECT_EQ(left_out(d), std::vector<std::string>{});
}

/// The objects anchored in each cell's text, row by row, and the text with them.
std::vector<std::pair<std::string, const doc::AnchoredObject*>> cell_contents(const doc::Document& d) {
  // The pointers lead into the document passed in, so the caller must keep it alive. Only the
  // first object of a cell is given, and null stands for a cell with none.
  std::vector<std::pair<std::string, const doc::AnchoredObject*>> out;
  const doc::Story& story = *d.stories->begin()->second;
  for (std::size_t i = 0; i < story.para_count(); ++i)
    if (const doc::Table* t = story.para_table(i))
      for (std::size_t r = 0; r < t->nrows(); ++r)
        for (std::size_t c = 0; c < t->ncols(); ++c) {
          const doc::Story& text = t->cell(r, c)->text;
          out.emplace_back(text.text(), text.objects.empty() ? nullptr : &*text.objects[0]);
        }
  return out;
}

TEST(IdmlExportTables, ACellsGraphicIsAnInlineRectangleInItsFirstParagraph) {
  doc::Table t = doc::Table::make(5, 1, 3, 0, 0, 240);
  t.rows[0].height = 60;
  t.cell_mut(0, 1)->text = doc::Story::with_text(doc::StoryId{0}, "one\ntwo", {});
  doc::Document d = with_tables({std::move(t)});
  const doc::AssetId png = add_quartered_png(d);
  doc::Graphic g;
  g.asset = png;
  g.size = {24, 16};
  // The scale is applied first and the shift second, so the 24 by 16 picture becomes 48 by 32 and
  // its corner lies at (6, 4).
  g.xf = geom::Affine::translate({6, 4}) * geom::Affine::scale(2);
  doc::Story& story = d.stories.make_mut().begin()->second.make_mut();
  // The graphics are set in the stored table and not before it is inserted, because the asset's
  // number exists only once the picture has been added to the document.
  doc::Table& table = *story.table_mut(story.tables.begin()->first);
  // Alone, over text, and naming an asset the document does not hold.
  table.cell_mut(0, 0)->graphic = g;
  table.cell_mut(0, 1)->graphic = g;
  g.asset = doc::AssetId{png.value + 1000};
  table.cell_mut(0, 2)->graphic = g;

  const ExportOptions options;
  Ex ex(d, options);
  const auto parsed = xml::parse(story_part(ex, *d.stories->begin()->second).text);
  ASSERT_TRUE(parsed);
  // This variable hides the function of the same name for the rest of the test. The loops below
  // keep the first table they meet, searching each range of each paragraph in the story.
  const xml::El* table_el = nullptr;
  for (const xml::El& para : parsed->find("Story")->elements())
    for (const xml::El& range : para.elements())
      if (const xml::El* found = range.find("Table"); found && !table_el) table_el = found;
  ASSERT_NE(table_el, nullptr);
  std::vector<const xml::El*> cells;
  for (const xml::El& c : table_el->elements())
    if (c.local() == "Cell") cells.push_back(&c);
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(attr(*cells[0], "ClipContentToCell"), "true");
  EXPECT_EQ(attr(*cells[1], "ClipContentToCell"), "true");
  // With no asset to show, the third cell writes no picture, and so it has no clipping to state
  // either.
  EXPECT_EQ(attr(*cells[2], "ClipContentToCell"), "<absent>");
  const xml::El* rectangle = nullptr;
  for (const xml::El& range : cells[0]->find("ParagraphStyleRange")->elements())
    if (const xml::El* found = range.find("Rectangle")) rectangle = found;
  ASSERT_NE(rectangle, nullptr);
  const xml::El* setting = rectangle->find("AnchoredObjectSetting");
  ASSERT_NE(setting, nullptr);
  EXPECT_EQ(attr(*setting, "AnchoredPosition"), "InlinePosition");
  EXPECT_EQ(attr(*setting, "AnchorYoffset"), "0");

  const auto bytes = export_idml_with(d, {});
  ASSERT_TRUE(bytes) << bytes.error();
  const doc::Document back = reimported(*bytes).document;
  const auto contents = cell_contents(back);
  ASSERT_EQ(contents.size(), 3u);
  const std::string object = std::string(doc::mark_bytes(doc::MarkKind::object));
  EXPECT_EQ(contents[0].first, object);
  // The object's mark stands at the end of the first paragraph, before the line break, so the cell
  // keeps its two paragraphs and gains none for the picture.
  EXPECT_EQ(contents[1].first, "one" + object + "\ntwo");
  EXPECT_EQ(contents[2].first, "");
  EXPECT_EQ(contents[2].second, nullptr);
  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const doc::AnchoredObject* o = contents[k].second;
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(std::holds_alternative<doc::AnchorPosition::Inline>(o->position.kind));
    // The frame is the picture's box in the cell: 48 × 32 from (6, 4).
    const geom::Rect box = o->item.bounds();
    EXPECT_NEAR(box.width(), 48, 0.01);
    EXPECT_NEAR(box.height(), 32, 0.01);
    const doc::Graphic* shown = o->item.content.graphic();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(*back.assets->at(shown->asset)->bytes, quartered_png());
    // The picture's box goes through its own transform into the frame and then through the frame's
    // into the cell. However the two share out the scaling, the result must be 24 × 2 = 48 wide.
    EXPECT_NEAR(o->item.xf.transform_rect_bbox(shown->xf.transform_rect_bbox({0, 0, 24, 16})).width(), 48, 0.01);
  }
  // What came back writes itself again unchanged.
  const auto again = export_idml_with(back, {});
  ASSERT_TRUE(again) << again.error();
  // Compares the second export with the third, byte for byte, and not with the first, whose
  // document still held graphics and not anchored rectangles. A failed third export becomes an
  // empty vector, which cannot equal a real package.
  EXPECT_EQ(export_idml_with(reimported(*again).document, {}).value_or(std::vector<std::uint8_t>{}), *again);
}

using IdmlExportTablesChecked = ExportFolder;

TEST_F(IdmlExportTablesChecked, APackageWithTablesPassesThePackageChecker) {
  auto bytes = export_idml_with(with_tables({rich_table(), plain_table()}), {});
  ASSERT_TRUE(bytes) << bytes.error();
  const std::string path = save(*bytes);
  const test_tools::ToolRun checked = test_tools::run_command("/usr/bin/python3 " VT_IDML_CHECKER " " + test_tools::shell_quote(path));
  ASSERT_EQ(checked.status, 0) << checked.out;
  const auto report = json::parse(checked.out);
  ASSERT_TRUE(report) << checked.out;
  for (const auto& p : (*report)["problems"]) {
    const std::string text = p.get<std::string>();
    // Problems that the helper recognises as naming a style are tolerated here, and any other
    // fails the test with its own text.
    EXPECT_TRUE(names_a_style(text)) << text;
  }
}

}  // namespace
}  // namespace vt::idml::exporter
