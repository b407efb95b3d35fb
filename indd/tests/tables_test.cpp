// Tables: the grid read from the cell strand in both byte orders, widths and rows from their
// groups, spans from anchors and widths, values through formats, cell styles, regions and the
// table-style chain; the header and repeat counts that would drive allocations, bounded by bytes.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/tests/alloc_counts.h"
#include "indd/convert.h"
#include "indd/reader.h"
#include "indd/tables.h"
#include "indd/tests/dump.h"
#include "indd/tests/kit/styles.h"
#include "indd/tests/kit/table.h"
#include "indd/tests/model_kit.h"

namespace vt::indd {
namespace {

using kit::AttrRecord;
using kit::Bytes;
using kit::Order;
using model::reader::Reader;
namespace table = model::table;
namespace attrs = model::attrs;
using Slot = kit::TableWriter::Slot;
using Format = kit::TableWriter::Format;
using tests::ob;

constexpr std::uint32_t k_story = 10, k_marker = 40, k_table = 50, k_strand = 60, k_block = 61;

AttrRecord f64_record(std::uint32_t code, double v, Order o) {
  Bytes b;
  kit::append_f64(b, v, o);
  return {.code = code, .parts = {{.id = 1, .data = b}}};
}
AttrRecord u32_record(std::uint32_t code, std::uint32_t v, Order o) {
  Bytes b;
  kit::append32(b, v, o);
  return {.code = code, .parts = {{.id = 1, .data = b}}};
}

struct TableSpec {
  Bytes header;
  std::vector<Bytes> grids;
  std::optional<Bytes> columns, rows;
  std::vector<kit::Chunk> extra;
};

// A story "x" + the table's marker + "cell" (the last four characters owned by cell 1000), and the table.
std::vector<kit::DocObject> table_document(Order o, const TableSpec& t) {
  const kit::StoryWriter w{o};
  const kit::TableWriter tw{o};
  std::vector<kit::Chunk> chunks = {{0xB608, t.header}, {0xB6FB, tw.strands({{70, 0x999}, {k_strand, 0xB606}})}};
  if (t.columns) chunks.push_back({0xB617, *t.columns});
  if (t.rows) chunks.push_back({0xB616, *t.rows});
  chunks.insert(chunks.end(), t.extra.begin(), t.extra.end());
  return {
      ob(k_story, 0x201, {{0x223, w.strands(20, {21, 22})}}),
      ob(20, 0x2B0, {{0x261, w.blocks({{6, 100}})}}),
      ob(100, 0x2B1, {{0x262, w.block(0x202, {w.text(u"x\uFFFC" u"cell", 6)})}}),
      ob(21, 0x2B0, {{0x261, w.blocks({{6, 101}})}}),
      ob(101, 0x2B1, {{0x262, w.block(0x209, {w.markers(1, {}), w.markers(1, {{0xB651, k_marker}}), w.markers(4, {})})}}),
      ob(22, 0x2B0, {{0x261, w.blocks({{6, 102}})}}),
      ob(102, 0x2B1, {{0x262, w.block(0x2A4, {w.owner(2, k_story), w.owner(4, k_table, 1000)})}}),
      ob(k_marker, 0xB651, {{0xB67D, w.u32s({k_table})}}),
      ob(k_table, 0xB608, chunks),
      ob(k_strand, 0xB606, {{0x261, w.blocks({{0, k_block}})}}),
      ob(k_block, 0x2B1, {{0x262, tw.block(t.grids)}}),
  };
}

Slot anchor(std::optional<double> width = std::nullopt) { return {.kind = Slot::Kind::text, .width = width, .graphic_item = 0}; }
Slot covered() { return {}; }

// 3 × 3: a merged cell of 2 × 2 at the top left (layout width 96 over columns of 50), one header
// and one footer row, formats 0 and 0 then 1 (applying `cell_style`) across each row, and widths
// from one group of two.
TableSpec three_by_three(Order o, std::uint32_t cell_style = 0) {
  const kit::TableWriter tw{o};
  const std::vector<std::vector<std::uint32_t>> values = {{1000, 0, 1001}, {0, 0, 1002}, {1003, 1004, 1005}};
  const std::vector<std::vector<Slot>> slots = {{anchor(96), covered(), anchor()},
                                                {covered(), covered(), anchor()},
                                                {anchor(), anchor(), anchor()}};
  const std::vector<Format> formats = {{.repeat = 2, .attrs = {u32_record(0xB6AA, 7, o)}, .priority = 3, .style = 0},
                                       {.repeat = 1, .attrs = {}, .priority = 0, .style = cell_style}};
  return {.header = tw.header(3, 3, 1, 1),
          .grids = {tw.grid(formats, values, slots)},
          .columns = tw.groups({{2, {f64_record(0xB60D, 50, o)}}}),
          .rows = tw.groups({{5, {f64_record(0xB60C, 20, o), f64_record(0xB66E, 4, o)}}}),
          .extra = {{0xB6FC, tw.w.u32s({77})}, {0x50F65, tw.w.u16(1)}}};
}

struct Read {
  std::unique_ptr<tests::Opened> file;
  std::unique_ptr<Reader> reader;
  Result<model::story::Story> story = std::unexpected(Error::corrupt("not read"));
};

Read read(Order o, std::vector<kit::DocObject> objects) {
  kit::Description d;
  d.order = o;
  d.objects = std::move(objects);
  Read r;
  r.file = tests::open(d);
  r.reader = std::make_unique<Reader>(*r.file->db);
  r.story = r.reader->story(k_story);
  return r;
}

const table::TableStyles::Styles k_none;
const table::TableStyles::Values k_no_values;
const table::TableStyles k_no_styles(k_none, k_no_values, k_none, k_no_values);

TEST(Tables, AThreeByThreeTableWithAMergedCellInBothByteOrders) {
  for (const Order o : {Order::little, Order::big}) {
    SCOPED_TRACE(o == Order::big ? "big" : "little");
    Read r = read(o, table_document(o, three_by_three(o)));
    ASSERT_TRUE(r.story) << r.story.error().text();
    ASSERT_EQ(r.story->tables.size(), 1u);
    table::Table t = r.story->tables.begin()->second;
    EXPECT_EQ(r.story->tables.begin()->first, 1u);
    EXPECT_EQ(t.uid, k_table);
    EXPECT_EQ(t.column_widths, (std::vector<double>{50, 50, 50})) << "the last group's width fills the rest";
    ASSERT_EQ(t.rows.size(), 3u) << "a group of five rows is cut at the header's three";
    for (const table::Row& row : t.rows) {
      EXPECT_EQ(row.height, 20.0);
      EXPECT_EQ(row.minimum_height, 4.0);
    }
    EXPECT_EQ(t.header_rows, 1u);
    EXPECT_EQ(t.footer_rows, 1u);
    EXPECT_EQ(t.style, 77u);
    EXPECT_TRUE(t.right_to_left);
    ASSERT_EQ(t.cell_formats.size(), 2u);
    EXPECT_EQ(t.cell_formats[0].priority, 3u);
    const std::vector<std::optional<std::size_t>> formats{0, 0, 1};
    for (const auto& row : t.grid) EXPECT_EQ(row, formats);
    ASSERT_EQ(t.cells.size(), 6u);
    EXPECT_EQ(t.cells[0].uid, 1000u);
    EXPECT_EQ(t.cells[0].layout_width, 96.0);
    EXPECT_EQ(t.cells[0].runs.size(), 1u);
    EXPECT_EQ(t.cells[0].runs.at(0).text, "cell");
    EXPECT_EQ(t.cells[0].runs.at(0).start, 2u);

    table::resolve_spans(t, k_no_styles);
    struct Want {
      std::uint32_t uid;
      std::size_t row, column, rows, columns;
    };
    const std::vector<Want> want = {{1000, 0, 0, 2, 2}, {1001, 0, 2, 1, 1}, {1002, 1, 2, 1, 1},
                                    {1003, 2, 0, 1, 1}, {1004, 2, 1, 1, 1}, {1005, 2, 2, 1, 1}};
    for (std::size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(i);
      const table::Cell& c = t.cells[i];
      EXPECT_EQ(c.uid, want[i].uid);
      EXPECT_EQ(std::pair(c.row, c.column), std::pair(want[i].row, want[i].column));
      EXPECT_EQ(std::pair(c.row_span, c.column_span), std::pair(want[i].rows, want[i].columns));
    }
    const table::EdgeFormats e = table::edge_formats(t, t.cells[0]);
    const std::vector<std::optional<std::size_t>> zero_zero{0, 0};
    EXPECT_EQ(e.left, zero_zero);
    EXPECT_EQ(e.right, zero_zero);
    EXPECT_EQ(e.top, zero_zero);
    EXPECT_EQ(e.bottom, zero_zero);
    EXPECT_EQ(table::edge_formats(t, t.cells[1]).top, (std::vector<std::optional<std::size_t>>{1}));
  }
}

TEST(Tables, TheDumpIsDeterministicAndIndependentOfByteOrder) {
  std::vector<std::string> dumps;
  for (const Order o : {Order::little, Order::little, Order::big}) {
    kit::Description d;
    d.order = o;
    d.stories = {k_story};
    d.objects = table_document(o, three_by_three(o));
    auto doc = read_model(kit::document(d).bytes);
    ASSERT_TRUE(doc) << doc.error().text();
    dumps.push_back(tests::dump(*doc));
  }
  EXPECT_EQ(dumps[0], dumps[1]);
  EXPECT_EQ(dumps[0], dumps[2]);
  EXPECT_NE(dumps[0].find(R"({"uid":1000,"at":[0,0],"span":[2,2],"width":96,"format":0)"), std::string::npos) << dumps[0];
}

// Spans where the widths, the next anchor and the row's end disagree.
TEST(Tables, SpansFollowWidthsAnchorsAndTheRowsEnd) {
  auto cell = [](std::size_t row, std::size_t column, std::optional<double> width) {
    table::Cell c;
    c.row = row;
    c.column = column;
    c.layout_width = width;
    c.uid = static_cast<std::uint32_t>(row * 10 + column);
    return c;
  };
  struct Case {
    std::string_view name;
    std::vector<double> widths;
    std::vector<std::size_t> row_lengths;
    std::vector<table::Cell> cells;
    std::vector<std::pair<std::size_t, std::size_t>> spans;  // rows, columns
  };
  const std::vector<Case> cases = {
      {"no width spans to the next anchor", {50, 50, 50}, {3}, {cell(0, 0, {}), cell(0, 2, {})}, {{1, 2}, {1, 1}}},
      {"width 0 spans to the row's end", {50, 50, 50}, {3}, {cell(0, 0, 0.0)}, {{1, 3}}},
      {"a width past the edge stops at the row's end", {50, 50}, {2}, {cell(0, 0, 1000.0)}, {{1, 2}}},
      {"equal distances take the smaller span", {50, 50}, {2}, {cell(0, 0, 75.0)}, {{1, 1}}},
      {"columns past the width list count nothing", {50}, {3}, {cell(0, 0, 50.0)}, {{1, 1}}},
      {"a row span stops at a short row", {50, 50}, {2, 1}, {cell(0, 0, 100.0)}, {{1, 2}}},
      {"a row span stops at a taken slot", {50, 50}, {2, 2, 2},
       {cell(0, 0, 50.0), cell(0, 1, {}), cell(2, 0, 100.0)}, {{2, 1}, {2, 1}, {1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table::Table t;
    t.column_widths = c.widths;
    for (const std::size_t n : c.row_lengths) t.grid.emplace_back(n);
    t.rows.resize(c.row_lengths.size());
    t.cells = c.cells;
    table::resolve_spans(t, k_no_styles);
    for (std::size_t i = 0; i < c.spans.size(); ++i)
      EXPECT_EQ(std::pair(t.cells[i].row_span, t.cells[i].column_span), c.spans[i]) << i;
  }
}

// Two columns of 50 and insets from the cell's format: 46 + 2 + 2 is one column, 96 + 2 + 2 two;
// 70 + 2 + 2 is nearer one column, 70 + 4 + 4 nearer two, so the insets decide.
TEST(Tables, InsetsFromTheCellFormatJoinTheLayoutWidth) {
  for (const auto& [width, inset, span] : std::vector<std::tuple<double, double, std::size_t>>{
           {46, 2, 1}, {96, 2, 2}, {70, 2, 1}, {70, 4, 2}}) {
    SCOPED_TRACE(fmt::format("{} {}", width, inset));
    table::Table t;
    t.column_widths = {50, 50};
    t.grid = {{0, 0}};
    t.rows.resize(1);
    attrs::Attrs a;
    a.records = {{0xB62B, attrs::Value{attrs::v::F64{inset}}}, {0xB62D, attrs::Value{attrs::v::F64{inset}}}};
    t.cell_formats = {{.attrs = a, .priority = 0, .cell_style = 0}};
    table::Cell c;
    c.layout_width = width;
    c.format = 0;
    t.cells = {c};
    table::resolve_spans(t, k_no_styles);
    EXPECT_EQ(t.cells[0].column_span, span);
  }
}

attrs::Attrs with(std::vector<std::pair<std::uint32_t, std::uint32_t>> records) {
  attrs::Attrs a;
  for (const auto& [code, v] : records) a.records.emplace_back(code, attrs::Value{attrs::v::U32{v}});
  return a;
}

// Styles and their values by uid, as the style decoder leaves them.
struct Styles {
  table::TableStyles::Styles styles;
  table::TableStyles::Values values;
  void add(std::uint32_t uid, std::optional<std::uint32_t> based_on, attrs::Attrs a, std::string name = "s",
           bool builtin = false) {
    styles[uid] = {.uid = uid, .name = std::move(name), .builtin = builtin};
    values[uid] = {.attrs = std::move(a), .based_on = based_on};
  }
};

TEST(Tables, ChainsHoldEachStyleOnceThenTheRoot) {
  Styles tables;
  tables.add(1, 2, with({}));
  tables.add(2, 1, with({}));
  tables.add(3, std::nullopt, with({}), "[No table style]", true);
  tables.add(4, 3, with({}));
  tables.styles[5] = {.uid = 5, .name = "no values", .builtin = false};
  const table::TableStyles styles(tables.styles, tables.values, k_none, k_no_values);
  ASSERT_TRUE(styles.root());
  auto uids = [&](std::optional<std::uint32_t> from) {
    std::vector<std::uint32_t> out;
    for (const table::StyleRef& s : styles.table_chain(from)) out.push_back(s.style->uid);
    return out;
  };
  EXPECT_EQ(uids(1), (std::vector<std::uint32_t>{1, 2, 3})) << "a cycle holds each style once";
  EXPECT_EQ(uids(4), (std::vector<std::uint32_t>{4, 3})) << "the root is not added twice";
  EXPECT_EQ(uids(5), (std::vector<std::uint32_t>{5, 3})) << "a style without values has no parent";
  EXPECT_EQ(uids(99), (std::vector<std::uint32_t>{3}));
  EXPECT_EQ(uids(std::nullopt), (std::vector<std::uint32_t>{3}));
  // A root needs the built-in flag and no parent.
  tables.styles[3].builtin = false;
  EXPECT_FALSE(table::TableStyles(tables.styles, tables.values, k_none, k_no_values).root());
  tables.styles[3].builtin = true;
  tables.values[3].based_on = 4;
  EXPECT_FALSE(table::TableStyles(tables.styles, tables.values, k_none, k_no_values).root());
}

// A cell's value: its format, the format's cell style, the region's cell style (or the body's when
// the region says so), then the table and its styles.
TEST(Tables, CellValuesThroughFormatsRegionsAndChains) {
  constexpr std::uint32_t code = 0xB6AA;
  Styles cells;
  cells.add(100, 101, with({}));
  cells.add(101, std::nullopt, with({{code, 1}}));  // through the chain
  cells.add(110, std::nullopt, with({{code, 2}}));  // header
  cells.add(111, std::nullopt, with({{code, 3}}));  // footer
  cells.add(112, std::nullopt, with({{code, 4}}));  // body
  cells.add(113, std::nullopt, with({{code, 5}}));  // left column
  cells.add(114, std::nullopt, with({{code, 6}}));  // right column
  Styles tables;
  tables.add(200, 201, with({{0x10450, 110}, {0x10451, 111}, {0x10452, 112}}));
  tables.add(201, std::nullopt, with({{0x10453, 113}, {0x10454, 114}, {0x1045A, 1}, {0xB6AB, 9}}));
  const table::TableStyles styles(tables.styles, tables.values, cells.styles, cells.values);
  table::Table t;
  t.style = 200;
  t.rows.resize(4);
  t.column_widths = {10, 10, 10};
  t.header_rows = 1;
  t.footer_rows = 1;
  t.cell_formats = {{.attrs = with({{code, 8}}), .priority = 0, .cell_style = 0},
                    {.attrs = with({}), .priority = 0, .cell_style = 100}};
  auto at = [](std::size_t row, std::size_t column, std::optional<std::size_t> format = std::nullopt) {
    table::Cell c;
    c.row = row;
    c.column = column;
    c.format = format;
    return c;
  };
  auto number = [&](const table::Cell& c, std::uint32_t k) -> std::optional<std::uint32_t> {
    const attrs::Value* v = table::cell_value(t, c, k, styles);
    if (!v) return std::nullopt;
    return std::get<attrs::v::U32>(v->v).value;
  };
  struct Case {
    std::string_view name;
    table::Cell cell;
    std::uint32_t code;
    std::optional<std::uint32_t> want;
  };
  const std::vector<Case> cases = {
      {"the format's own value", at(1, 1, 0), code, 8},
      {"the format's cell style chain", at(1, 1, 1), code, 1},
      {"a format index past the formats is ignored", at(1, 1, 7), code, 4},
      {"header", at(0, 0), code, 2},
      {"the footer wins over the left column", at(3, 0), code, 3},
      {"left column", at(1, 0), code, 5},
      {"the right column is the same as the body", at(1, 2), code, 4},
      {"body", at(2, 1), code, 4},
      {"the table's style chain", at(2, 1), 0xB6AB, 9},
      {"nothing anywhere", at(2, 1), 0xB6AC, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(number(c.cell, c.code), c.want);
  }
  // The table's own value comes before its styles.
  t.attrs = with({{0xB6AB, 10}});
  EXPECT_EQ(number(at(2, 1), 0xB6AB), 10u);
  // A span reaching the last column makes a body cell a right-column cell.
  tables.values[201].attrs.records.erase(tables.values[201].attrs.records.begin() + 2);
  const attrs::Value* v = table::cell_value_at(t, at(1, 1), 2, code, styles);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(std::get<attrs::v::U32>(v->v).value, 6u);
}

// A header that names more rows or columns than the grid holds fails with the check's text
// before it fills anything, so counts near 2^32 allocate no more than a small table does.
TEST(Tables, AHeaderLargerThanTheGridFailsBeforeFilling) {
  const Order o = Order::little;
  const kit::TableWriter tw{o};
  const Bytes grid = tw.grid({}, {{1000, 1001}}, {{anchor(), anchor()}});
  struct Case {
    std::uint32_t rows, columns;
    bool ok;
  };
  for (const Case& c : std::vector<Case>{{1, 2, true}, {1, 1, true}, {2, 2, false}, {1, 3, false}, {0xFFFFFFFF, 0xFFFFFFFF, false}}) {
    SCOPED_TRACE(fmt::format("{} × {}", c.rows, c.columns));
    TableSpec spec{.header = tw.header(c.rows, c.columns), .grids = {grid}, .columns = {}, .rows = {}, .extra = {}};
    spec.columns = tw.groups({{0xFFFFFFFF, {f64_record(0xB60D, 5, o)}}});
    spec.rows = tw.groups({{0xFFFFFFFF, {}}});
    kit::Description d;
    d.order = o;
    d.objects = table_document(o, spec);
    auto file = tests::open(d);
    Reader r(*file->db);
    test_tools::arm_alloc_counts(true);
    const auto before = test_tools::alloc_counts();
    auto t = r.table_of_anchor(k_marker);
    const auto used = test_tools::alloc_counts() - before;
    test_tools::arm_alloc_counts(false);
    EXPECT_LE(used.bytes, 64u * 1024) << "bounded by the file, not the header";
    if (c.ok) {
      ASSERT_TRUE(t) << t.error().text();
      ASSERT_TRUE(*t);
      EXPECT_EQ((*t)->rows.size(), c.rows);
      EXPECT_EQ((*t)->column_widths, std::vector<double>(c.columns, 5.0));
    } else {
      ASSERT_FALSE(t);
      EXPECT_EQ(t.error().message, fmt::format("table {} has {} rows and {} columns, but its cells fill 1 rows and 2 columns",
                                              k_table, c.rows, c.columns));
    }
  }
}

// A format repeated 2^32 − 1 times is added as many times as the record holds slots, at once.
TEST(Tables, RepeatCountsAreCappedByTheRecord) {
  const Order o = Order::big;
  const kit::TableWriter tw{o};
  for (const std::uint32_t repeat : {1u, 3u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(repeat);
    const std::vector<Format> formats = {{.repeat = repeat, .attrs = {}, .priority = 0, .style = 0},
                                         {.repeat = 0xFFFFFFFF, .attrs = {}, .priority = 0, .style = 0}};
    const Bytes grid = tw.grid(formats, {{1, 2, 3}}, {{anchor(), anchor(), anchor()}});
    TableSpec spec{.header = tw.header(1, 3), .grids = {grid}, .columns = {}, .rows = {}, .extra = {}};
    kit::Description d;
    d.order = o;
    d.objects = table_document(o, spec);
    auto file = tests::open(d);
    Reader r(*file->db);
    test_tools::arm_alloc_counts(true);
    const auto before = test_tools::alloc_counts();
    auto t = r.table_of_anchor(k_marker);
    const auto used = test_tools::alloc_counts() - before;
    test_tools::arm_alloc_counts(false);
    ASSERT_TRUE(t) << t.error().text();
    ASSERT_TRUE(*t);
    EXPECT_LE(used.bytes, 64u * 1024);
    const std::size_t first = std::min<std::size_t>(repeat, 3);
    std::vector<std::optional<std::size_t>> want(3, 1);
    std::fill_n(want.begin(), first, 0);
    EXPECT_EQ((*t)->grid.at(0), want);
  }
}

TEST(Tables, FailuresLeaveTheTableOut) {
  const Order o = Order::little;
  const kit::TableWriter tw{o};
  const Bytes grid = tw.grid({}, {{1000}}, {{anchor()}});
  // The table's block listed twice in its strand.
  {
    std::vector<kit::DocObject> objects = table_document(o, {.header = tw.header(1, 1), .grids = {grid}, .columns = {}, .rows = {}, .extra = {}});
    for (kit::DocObject& ob : objects)
      if (ob.uid == k_strand) ob.chunks = {{0x261, tw.w.blocks({{0, k_block}, {0, k_block}})}};
    Read r = read(o, objects);
    ASSERT_TRUE(r.story) << r.story.error().text();
    EXPECT_TRUE(r.story->tables.empty());
    ASSERT_FALSE(r.reader->warnings().empty());
    EXPECT_EQ(r.reader->warnings().front(),
              fmt::format("story {}: table left out: corrupt database: table {}: strand block {} is listed more than once", k_story, k_table, k_block));
  }
  // No cell strand list, and a header short of its four counts.
  for (const auto& [chunks, text] : std::vector<std::pair<std::vector<kit::Chunk>, std::string>>{
           {{{0xB608, tw.header(1, 1)}}, "object 50 has no chunk 0xb6fb"},
           {{{0xB608, tw.w.u32s({1, 1})}, {0xB6FB, tw.strands({})}}, "chunk data ends"}}) {
    std::vector<kit::DocObject> objects = table_document(o, {.header = tw.header(1, 1), .grids = {grid}, .columns = {}, .rows = {}, .extra = {}});
    for (kit::DocObject& ob : objects)
      if (ob.uid == k_table) ob.chunks = chunks;
    Read r = read(o, objects);
    ASSERT_TRUE(r.story);
    EXPECT_TRUE(r.story->tables.empty());
    ASSERT_FALSE(r.reader->warnings().empty());
    EXPECT_NE(r.reader->warnings().front().find(text), std::string::npos) << r.reader->warnings().front();
  }
  // A marker naming an object of another class is skipped without a warning.
  {
    std::vector<kit::DocObject> objects = table_document(o, {.header = tw.header(1, 1), .grids = {grid}, .columns = {}, .rows = {}, .extra = {}});
    for (kit::DocObject& ob : objects)
      if (ob.uid == k_marker) ob.chunks = {{0xB67D, tw.w.u32s({k_block})}};
    Read r = read(o, objects);
    ASSERT_TRUE(r.story);
    EXPECT_TRUE(r.story->tables.empty());
    EXPECT_TRUE(r.reader->warnings().empty());
  }
}

// A table read once is not read again for a second marker.
TEST(Tables, ATableNamedByTwoMarkersIsReadOnce) {
  const Order o = Order::little;
  const kit::TableWriter tw{o};
  kit::Description d;
  d.order = o;
  d.objects = table_document(o, {.header = tw.header(1, 1), .grids = {tw.grid({}, {{1000}}, {{anchor()}})}, .columns = {}, .rows = {}, .extra = {}});
  d.objects.push_back(ob(41, 0xB651, {{0xB67D, tw.w.u32s({k_table})}}));
  auto file = tests::open(d);
  Reader r(*file->db);
  auto first = r.table_of_anchor(k_marker);
  ASSERT_TRUE(first && *first);
  auto second = r.table_of_anchor(41);
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second);
  ASSERT_EQ(r.warnings().size(), 1u);
  EXPECT_EQ(r.warnings()[0], fmt::format("table {} is listed more than once; left out", k_table));
}

TEST(Tables, GraphicSlotsAndLayoutWidths) {
  const Order o = Order::big;
  const kit::TableWriter tw{o};
  const Bytes grid = tw.grid({}, {{1000, 1001}}, {{{.kind = Slot::Kind::graphic, .width = {}, .graphic_item = 90}, anchor(12.5)}});
  kit::Description d;
  d.order = o;
  d.objects = table_document(o, {.header = tw.header(1, 2), .grids = {grid}, .columns = {}, .rows = {}, .extra = {}});
  d.objects.push_back(ob(90, 0x999));
  auto file = tests::open(d);
  Reader r(*file->db);
  auto t = r.table_of_anchor(k_marker);
  ASSERT_TRUE(t && *t);
  ASSERT_EQ((*t)->cells.size(), 2u);
  EXPECT_TRUE((*t)->cells[0].graphic);
  EXPECT_TRUE((*t)->cells[0].items.empty()) << "an item of another class holds nothing";
  EXPECT_FALSE((*t)->cells[1].graphic);
  EXPECT_EQ((*t)->cells[1].layout_width, 12.5);
  // Layout widths: the flag word's low bits and a negative word each add a word before the width.
  const object::Encoding e{header::ByteOrder::big, 2};
  struct Case {
    Bytes bytes;
    std::optional<double> want;
  };
  auto f64 = [&](double v) {
    Bytes b;
    kit::append_f64(b, v, o);
    return b;
  };
  const std::vector<Case> cases = {
      {tests::cat({tw.w.u32s({0, 1, 0}), Bytes(16, 0), f64(3)}), 3.0},
      {tests::cat({tw.w.u32s({0xF, 1, 0, 0}), Bytes(16, 0), f64(4)}), 4.0},
      {tests::cat({tw.w.u32s({0, 1, 0xFFFFFFFF, 0}), Bytes(16, 0), f64(5)}), 5.0},
      {tests::cat({tw.w.u32s({0, 0, 0}), Bytes(16, 0), f64(6)}), std::nullopt},
      {tests::cat({tw.w.u32s({0, 1, 0}), Bytes(16, 0)}), std::nullopt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(table::layout_width(e, cases[i].bytes), cases[i].want) << i;
}

// A table or cell style object: its style record (parent at byte 4, the first non-empty name from
// byte 12) and its counted attributes.
kit::DocObject style_object(std::uint32_t uid, std::uint32_t cls, std::uint32_t based_on, std::u16string name, bool builtin,
                            std::vector<AttrRecord> records, Order o) {
  const kit::TableWriter tw{o};
  const std::uint32_t attrs_tag = cls == 0xB63F ? 0xB667 : 0x20253;
  return ob(uid, cls,
            {{0x230, kit::style_record({.based_on = based_on, .name = std::move(name), .builtin = builtin}, o)},
             {attrs_tag, tests::cat({tw.w.u16(static_cast<std::uint16_t>(records.size())), tw.records(records)})}});
}

// The 3 × 3 table applies style 77, based on 78, which sends header rows to cell style 90 (based on
// 92); the root 79 sends the body to 91, and 77 says the footer is the same as the body. Format 1
// applies cell style 93. Styles without a record, without a name or with a cut record are left out.
TEST(Tables, StylesFromTheirObjectsReachTheCellsThroughRegionsAndChains) {
  constexpr std::uint32_t left = 0xB62B;
  for (const Order o : {Order::little, Order::big}) {
    SCOPED_TRACE(o == Order::big ? "big" : "little");
    kit::Description d;
    d.order = o;
    d.stories = {k_story};
    d.objects = table_document(o, three_by_three(o, 93));
    const std::vector<kit::DocObject> styles = {
        style_object(77, 0xB63F, 78, u"Grid", false, {u32_record(0x10458, 1, o)}, o),
        style_object(78, 0xB63F, 0, u"Base", false, {u32_record(0x10450, 90, o)}, o),
        style_object(79, 0xB63F, 0, u"[No table style]", true, {u32_record(0x10452, 91, o)}, o),
        style_object(90, 0x2021A, 92, u"Head", false, {}, o),
        style_object(91, 0x2021A, 0, u"Body", false, {f64_record(left, 4, o)}, o),
        style_object(92, 0x2021A, 0, u"Parent", false, {f64_record(left, 2, o)}, o),
        style_object(93, 0x2021A, 0, u"Own", false, {f64_record(left, 3, o)}, o),
        ob(80, 0xB63F, {{0xB667, kit::TableWriter{o}.w.u16(0)}}),
        ob(81, 0x2021A, {{0x230, Bytes(24, 0)}}),
        ob(82, 0xB63F, {{0x230, Bytes(6, 0)}}),
        ob(83, 0x2021A, {{0x230, tests::cat({Bytes(12, 0x11), kit::scan_name(u"", false, o), kit::scan_name(u"Later", true, o)})}}),
    };
    d.objects.insert(d.objects.end(), styles.begin(), styles.end());
    auto doc = read_model(kit::document(d).bytes);
    ASSERT_TRUE(doc) << doc.error().text();
    auto names = [](const table::TableStyles::Styles& m) {
      std::vector<std::pair<std::uint32_t, std::string>> out;
      for (const auto& [uid, s] : m) out.emplace_back(uid, s.name);
      return out;
    };
    EXPECT_EQ(names(doc->table_styles), (std::vector<std::pair<std::uint32_t, std::string>>{{77, "Grid"}, {78, "Base"}, {79, "[No table style]"}}));
    EXPECT_EQ(names(doc->cell_styles),
              (std::vector<std::pair<std::uint32_t, std::string>>{{83, "Later"}, {90, "Head"}, {91, "Body"}, {92, "Parent"}, {93, "Own"}}));
    EXPECT_TRUE(doc->table_styles.at(79).builtin);
    EXPECT_FALSE(doc->table_styles.at(77).builtin);
    EXPECT_TRUE(doc->cell_styles.at(83).builtin);
    EXPECT_EQ(doc->table_style_values.at(77).based_on, 78u);
    EXPECT_EQ(doc->table_style_values.at(78).based_on, std::nullopt);
    EXPECT_EQ(doc->cell_style_values.at(90).based_on, 92u);
    EXPECT_TRUE(doc->cell_style_values.at(83).attrs.records.empty());
    const auto cut = std::ranges::find_if(doc->warnings, [](const std::string& w) { return w.starts_with("object 82 "); });
    ASSERT_NE(cut, doc->warnings.end());
    EXPECT_TRUE(cut->starts_with("object 82 (class 0xb63f) left out: ")) << *cut;
    for (const std::string& w : doc->warnings)
      for (const std::string_view quiet : {"object 80 ", "object 81 ", "object 83 "}) EXPECT_FALSE(w.starts_with(quiet)) << w;

    const table::TableStyles index(doc->table_styles, doc->table_style_values, doc->cell_styles, doc->cell_style_values);
    ASSERT_EQ(doc->stories.size(), 1u);
    ASSERT_EQ(doc->stories[0].tables.size(), 1u);
    const table::Table& t = doc->stories[0].tables.begin()->second;
    struct Want {
      std::uint32_t uid;
      double left;
      std::string_view why;
    };
    const std::vector<Want> want = {{1000, 2, "header region, through the head style's parent"},
                                    {1001, 3, "the format's cell style before the region"},
                                    {1002, 3, "the format's cell style"},
                                    {1003, 4, "the footer is the body, whose style the root gives"},
                                    {1004, 4, "the footer is the body"}};
    for (const Want& w : want) {
      SCOPED_TRACE(w.why);
      const auto cell = std::ranges::find(t.cells, w.uid, &table::Cell::uid);
      ASSERT_NE(cell, t.cells.end());
      const attrs::Value* v = table::cell_value(t, *cell, left, index);
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(std::get<attrs::v::F64>(v->v).value, w.left);
    }
    // The head style's inset of 2 joins the layout width of 96: still nearer two columns of 50.
    EXPECT_EQ(t.cells[0].row_span, 2u);
    EXPECT_EQ(t.cells[0].column_span, 2u);
  }
}

}  // namespace
}  // namespace vt::indd
