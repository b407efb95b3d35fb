// A converted table's cells take what the table style's regions and the cell styles give them:
// the INDD file through the reader and the writer, the cells' attributes in the story part, and
// the table as our own IDML import opens it.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "doc/document.h"
#include "idml/import/entry.h"
#include "indd/convert.h"
#include "indd/idml/tests/package_files.h"
#include "indd/tests/kit/document.h"
#include "indd/tests/kit/styles.h"
#include "indd/tests/kit/table.h"
#include "indd/tests/kit/text_story.h"

namespace vt::indd::idml {
namespace {

kit::AttrRecord number(std::uint32_t code, double v, kit::Order o) {
  kit::Bytes b;
  kit::append_f64(b, v, o);
  return {.code = code, .parts = {{.id = 1, .data = b}}};
}
kit::AttrRecord uid(std::uint32_t code, std::uint32_t v, kit::Order o) {
  kit::Bytes b;
  kit::append32(b, v, o);
  return {.code = code, .parts = {{.id = 1, .data = b}}};
}

kit::DocObject style(std::uint32_t id, std::uint32_t cls, std::uint32_t based_on, std::u16string name, bool builtin,
                     const std::vector<kit::AttrRecord>& records, kit::Order o) {
  const kit::TableWriter tw{o};
  kit::Bytes attrs = tw.w.u16(static_cast<std::uint16_t>(records.size()));
  const kit::Bytes body = tw.records(records);
  attrs.insert(attrs.end(), body.begin(), body.end());
  return {.uid = id,
          .class_id = cls,
          .chunks = {{0x230, kit::style_record({.based_on = based_on, .name = std::move(name), .builtin = builtin}, o)},
                     {cls == 0xB63F ? 0xB667u : 0x20253u, attrs}},
          .placement = {}};
}

// The 2 × 3 table of the framed kit story applies "Grid": header rows take "Head" (whose parent
// gives the left and top insets), and the root style sends the first column to the body's "Body"
// (a right inset). The last cell, in the right column, takes nothing.
TEST(ConvertedTables, CellsTakeWhatTheirRegionsCellStylesGive) {
  constexpr std::uint32_t k_table = 0x30B;
  for (const kit::Order o : {kit::Order::little, kit::Order::big}) {
    SCOPED_TRACE(o == kit::Order::big ? "big" : "little");
    kit::Description d = kit::framed_description(kit::table_story(o, 0x1a0, 0x300), o);
    d.major = 11;
    for (kit::DocObject& ob : d.objects)
      if (ob.uid == k_table) ob.chunks.push_back({0xB6FC, kit::TableWriter{o}.w.u32s({0x400})});
    d.objects.push_back(style(0x400, 0xB63F, 0, u"Grid", false, {uid(0x10450, 0x410, o), uid(0x10452, 0x411, o)}, o));
    d.objects.push_back(style(0x401, 0xB63F, 0, u"[No table style]", true, {uid(0x10459, 1, o)}, o));
    d.objects.push_back(style(0x410, 0x2021A, 0x412, u"Head", false, {}, o));
    d.objects.push_back(style(0x411, 0x2021A, 0, u"Body", false, {number(46637, 5, o)}, o));
    d.objects.push_back(style(0x412, 0x2021A, 0, u"Parent", false, {number(46635, 9, o), number(46636, 7, o)}, o));
    auto c = indd::convert(kit::document(d).bytes, "Table.indd");
    ASSERT_TRUE(c) << c.error().text();
    for (const auto& w : c->warnings) EXPECT_EQ(w.text.find("table"), std::string::npos) << w.text;
    files::expect_checker_clean(c->idml, "styled-table.idml");
    // Each cell's start tag, in the story's order.
    const std::string story_part = files::entry(c->idml, "Stories/Story_u1a0.xml");
    std::vector<std::string> cells;
    const std::regex cell_tag("<Cell [^>]*>");
    for (auto it = std::sregex_iterator(story_part.begin(), story_part.end(), cell_tag); it != std::sregex_iterator(); ++it)
      cells.push_back(it->str());
    ASSERT_EQ(cells.size(), 5u) << story_part;
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NE(cells[i].find(R"(TextTopInset="7" TextLeftInset="9")"), std::string::npos) << cells[i];
      EXPECT_EQ(cells[i].find("TextRightInset"), std::string::npos) << cells[i];
    }
    EXPECT_NE(cells[3].find(R"(ColumnSpan="2")"), std::string::npos) << cells[3];
    EXPECT_NE(cells[3].find(R"(TextRightInset="5")"), std::string::npos) << cells[3];
    EXPECT_EQ(cells[3].find("TextLeftInset"), std::string::npos) << cells[3];
    EXPECT_EQ(cells[4].find("Inset"), std::string::npos) << cells[4];
    auto imported = vt::idml::import::import_idml(c->idml);
    ASSERT_TRUE(imported) << imported.error().reason;
    const doc::TextFrame* tf = (*imported->spreads)[0]->items.at(0)->content.text_frame();
    ASSERT_TRUE(tf);
    const doc::Story& story = *imported->stories->at(tf->story);
    ASSERT_EQ(story.tables.size(), 1u);
    const doc::Table& t = *story.tables.begin()->second;
    EXPECT_EQ(t.nrows(), 2u);
    EXPECT_EQ(t.ncols(), 3u);
    EXPECT_EQ(t.header_rows(), 1u);
    ASSERT_TRUE(t.cell(1, 0));
    EXPECT_EQ(t.cell(1, 0)->col_span, 2u);
  }
}

}  // namespace
}  // namespace vt::indd::idml
