// Table and cell styles of Styles.xml: the model's styles under the generated roots, in their
// groups, with their chains, edge strokes and paragraph styles; repeated group members and looping
// chains written once with a warning; the package through the checker, whose style references must
// resolve, and through the program's own IDML import.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "base/tests/tool_run.h"
#include "doc/document.h"
#include "idml/import/entry.h"
#include "indd/document.h"
#include "indd/idml/state.h"
#include "indd/idml/styles/styles_part.h"
#include "indd/idml/tests/package_files.h"
#include "indd/idml/tests/styles_text.h"

namespace vt::indd::idml {
namespace {

using model::document::Document;
using model::attrs::Value;
using model::table::StyleValues;
using model::table::TableStyle;
namespace v = model::attrs::v;
using styles_text::count;
using styles_text::styles_of;

/// The start tag of the element whose Self is `self`.
std::string tag_of(std::string_view text, std::string_view self) {
  const std::size_t at = text.find(fmt::format(" Self=\"{}\"", self));
  if (at == std::string_view::npos) return {};
  const std::size_t from = text.rfind('<', at);
  return std::string(text.substr(from, text.find('>', at) - from + 1));
}

/// The element whose Self is `self`, up to its end tag or the next style's start.
std::string element_of(std::string_view text, std::string_view self) {
  const std::size_t at = text.find(fmt::format(" Self=\"{}\"", self));
  if (at == std::string_view::npos) return {};
  const std::size_t from = text.rfind('<', at);
  const std::size_t next = std::min(text.find("Style Self=", at + 1), text.find("StyleGroup>", at + 1));
  return std::string(text.substr(from, next == std::string_view::npos ? std::string_view::npos : next - from));
}

void add(std::map<std::uint32_t, TableStyle>& styles, std::map<std::uint32_t, StyleValues>& values, std::uint32_t uid,
         std::string name, std::optional<std::uint32_t> based_on, std::vector<std::pair<std::uint32_t, Value>> attrs = {},
         bool builtin = false) {
  styles[uid] = TableStyle{.uid = uid, .name = std::move(name), .builtin = builtin};
  StyleValues& sv = values[uid];
  sv.based_on = based_on;
  for (auto& [code, value] : attrs) sv.attrs.records.emplace_back(code, std::move(value));
}

/// Version 16 with a paragraph style Body; cell styles "[None]" (the model's root), Base (edge
/// strokes, Body as paragraph style) and Boxes:Inner based on Base; table styles "[No table style]"
/// (space, a graphic inset the table and cell rows share, a text inset), Grid (header cells Inner)
/// and Reports:Striped based on Grid.
Document styled() {
  Document d;
  d.major = 16;
  files::letter_spread(d);
  d.styles[0x50] = {.uid = 0x50, .name = "[No paragraph style]", .builtin = true, .paragraph = true};
  d.styles[0x51] = {.uid = 0x51, .name = "Body", .paragraph = true, .based_on = 0x50};
  d.styles[0x60] = {.uid = 0x60, .name = "Emphasis", .paragraph = false};
  auto& cs = d.cell_styles;
  auto& cv = d.cell_style_values;
  add(cs, cv, 0x200, "[None]", std::nullopt, {}, true);
  // Left weight 2, top weight 3, left tint as stored, left overprint 0, right overprint 1.
  add(cs, cv, 0x201, "Base", 0x200,
      {{46661, Value{v::F64{2}}}, {46663, Value{v::F64{3}}}, {46760, Value{v::F64{-1}}}, {46778, Value{v::U16{0}}}, {46779, Value{v::U16{1}}},
       {0x10463, Value{v::U32{0x51}}}});
  add(cs, cv, 0x202, "Inner", 0x201, {{46636, Value{v::F64{4}}}});
  add(d.table_styles, d.table_style_values, 0x210, "[No table style]", std::nullopt,
      {{46690, Value{v::F64{4}}}, {66672, Value{v::F64{1}}}, {0xB62C, Value{v::F64{2}}}}, true);
  add(d.table_styles, d.table_style_values, 0x211, "Grid", 0x210, {{66640, Value{v::U32{0x202}}}});
  add(d.table_styles, d.table_style_values, 0x212, "Striped", 0x211);
  d.style_groups[0x300] = {.uid = 0x300, .name = "", .children = {0x301, 0x201}, .root = model::style::k_root_cell};
  d.style_groups[0x301] = {.uid = 0x301, .name = "Boxes", .children = {0x202}};
  d.style_groups[0x310] = {.uid = 0x310, .name = "", .children = {0x311}, .root = model::style::k_root_table};
  d.style_groups[0x311] = {.uid = 0x311, .name = "Reports", .children = {0x212}};
  return d;
}

TEST(TableStyles, GroupsChainsAndEdgeStrokes) {
  std::vector<std::string> warnings;
  const std::string s = styles_of(styled(), &warnings);
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  // The generated roots stand for the model's own, which are not written again.
  EXPECT_EQ(count(s, "Self=\"CellStyle/$ID/[None]\""), 1u);
  EXPECT_EQ(count(s, "Self=\"TableStyle/$ID/[No table style]\""), 1u);
  // The tree first: the group and its style, then the root's own member; then the uid order.
  const std::size_t group = s.find("<CellStyleGroup Self=\"CellStyleGroup/$ID/Boxes\" Name=\"$ID/Boxes\"");
  ASSERT_NE(group, std::string::npos) << s;
  EXPECT_LT(group, s.find("<CellStyle Self=\"CellStyle/Boxes%3aInner\" Name=\"Boxes:Inner\""));
  EXPECT_LT(s.find("Self=\"CellStyle/Boxes%3aInner\""), s.find("Self=\"CellStyle/Base\""));
  EXPECT_NE(s.find("<TableStyleGroup Self=\"TableStyleGroup/$ID/Reports\" Name=\"$ID/Reports\""), std::string::npos);
  // Chains: a root base by its bare name, any other by reference.
  EXPECT_NE(element_of(s, "CellStyle/Base").find("<BasedOn type=\"string\">$ID/[None]</BasedOn>"), std::string::npos) << s;
  EXPECT_NE(element_of(s, "CellStyle/Boxes%3aInner").find("<BasedOn type=\"object\">CellStyle/Base</BasedOn>"), std::string::npos);
  EXPECT_NE(element_of(s, "TableStyle/Grid").find("<BasedOn type=\"string\">$ID/[No table style]</BasedOn>"), std::string::npos);
  EXPECT_NE(element_of(s, "TableStyle/Reports%3aStriped").find("<BasedOn type=\"object\">TableStyle/Grid</BasedOn>"),
            std::string::npos);
  // Edge strokes in the edge order, a stored tint kept, an overprint of 1 left out.
  const std::string base = tag_of(s, "CellStyle/Base");
  EXPECT_NE(base.find("LeftEdgeStrokeWeight=\"2\" LeftEdgeStrokeTint=\"-1\" LeftEdgeStrokeOverprint=\"false\" "
                      "TopEdgeStrokeWeight=\"3\""),
            std::string::npos)
      << base;
  EXPECT_EQ(base.find("RightEdgeStrokeOverprint"), std::string::npos) << base;
  EXPECT_NE(base.find("AppliedParagraphStyle=\"ParagraphStyle/Body\""), std::string::npos) << base;
  const std::string inner = tag_of(s, "CellStyle/Boxes%3aInner");
  EXPECT_NE(inner.find("TextTopInset=\"4\" TopInset=\"4\""), std::string::npos) << inner;
  EXPECT_NE(inner.find("AppliedParagraphStyle=\"ParagraphStyle/$ID/[No paragraph style]\""), std::string::npos) << inner;
  EXPECT_EQ(inner.find("EdgeStroke"), std::string::npos) << inner;
  // Table styles name their region cell styles and carry no cell attributes.
  const std::string grid = tag_of(s, "TableStyle/Grid");
  EXPECT_NE(grid.find("HeaderRegionCellStyle=\"CellStyle/Boxes%3aInner\""), std::string::npos) << grid;
  EXPECT_EQ(grid.find("AppliedParagraphStyle"), std::string::npos) << grid;
  EXPECT_EQ(grid.find("EdgeStroke"), std::string::npos) << grid;
  // The model's root values go to the generated root, a name both row tables give once.
  const std::string root = tag_of(s, "TableStyle/$ID/[No table style]");
  EXPECT_NE(root.find("SpaceBefore=\"4\""), std::string::npos) << root;
  EXPECT_NE(root.find("TextTopInset=\"2\""), std::string::npos) << root;
  EXPECT_EQ(count(root, " GraphicLeftInset="), 1u) << root;
  EXPECT_EQ(count(root, " SpaceBefore="), 1u) << root;
}

// A cell style's paragraph style: absent or not a number, the root; a uid of no paragraph style
// (none, or a character style), no attribute.
TEST(TableStyles, CellParagraphStyle) {
  const struct {
    std::optional<Value> value;
    std::optional<std::string_view> want;
  } cases[] = {
      {std::nullopt, "ParagraphStyle/$ID/[No paragraph style]"},
      {Value{v::F64{81}}, "ParagraphStyle/$ID/[No paragraph style]"},
      {Value{v::U16{0x51}}, "ParagraphStyle/Body"},
      {Value{v::U32{0x999}}, std::nullopt},
      {Value{v::U32{0x60}}, std::nullopt},
  };
  for (const auto& c : cases) {
    Document d = styled();
    auto& records = d.cell_style_values[0x202].attrs.records;
    if (c.value) records.emplace_back(0x10463, *c.value);
    const std::string inner = tag_of(styles_of(d), "CellStyle/Boxes%3aInner");
    const std::size_t at = inner.find("AppliedParagraphStyle=\"");
    if (!c.want) {
      EXPECT_EQ(at, std::string::npos) << inner;
      continue;
    }
    EXPECT_NE(inner.find(fmt::format("AppliedParagraphStyle=\"{}\"", *c.want)), std::string::npos) << inner;
  }
}

TEST(TableStyles, CaptionPositionFromDomVersion21_5) {
  const struct {
    std::string_view dom;
    std::optional<Value> stored;
    std::optional<std::string_view> want;
  } cases[] = {
      {"20.4", std::nullopt, std::nullopt},
      {"21.5", std::nullopt, "AfterTable"},
      {"21.5", Value{v::U16{1}}, "BeforeTable"},
      {"21.5", Value{v::U16{2}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dom);
    Document d = styled();
    d.major = 21;
    if (c.stored) d.table_style_values[0x211].attrs.records.emplace_back(0x1047D, *c.stored);
    Writer w(d, "a.indd");
    w.group_paths = styles::group_paths(d);
    w.dom_version = std::string(c.dom);
    const std::string s = styles::styles(w);
    const std::string grid = tag_of(s, "TableStyle/Grid");
    EXPECT_EQ(count(grid, "CaptionPosition="), c.want ? 1u : 0u) << grid;
    if (c.want) {
      EXPECT_NE(grid.find(fmt::format("CaptionPosition=\"{}\"", *c.want)), std::string::npos) << grid;
    }
    EXPECT_EQ(count(tag_of(s, "TableStyle/$ID/[No table style]"), "CaptionPosition="), c.dom == "21.5" ? 1u : 0u);
  }
}

// Trees reaching the writer unpruned, and chains that come back to themselves: each style and
// group is written once, every Self once, with one warning.
TEST(TableStyles, RepeatsAndLoopsAreWrittenOnce) {
  struct Case {
    std::string_view what;
    std::vector<std::uint32_t> root, a, b;
    std::string_view warning;
  };
  const Case cases[] = {
      {"a group listing itself", {0x11}, {0x11, 0x201}, {}, "RootCellStyleGroup: 1 repeated"},
      {"a group under two parents", {0x11, 0x12}, {0x13}, {0x13}, "RootCellStyleGroup: 1 repeated"},
      {"a style listed twice", {0x11, 0x201}, {0x201}, {}, "RootCellStyleGroup: 1 repeated"},
      {"two groups listing each other", {0x11}, {0x12, 0x201}, {0x11}, "RootCellStyleGroup: 1 repeated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Document d = styled();
    d.style_groups.erase(0x301);
    d.style_groups[0x300].children = c.root;
    d.style_groups[0x11] = {.uid = 0x11, .name = "A", .children = c.a};
    d.style_groups[0x12] = {.uid = 0x12, .name = "B", .children = c.b};
    d.style_groups[0x13] = {.uid = 0x13, .name = "C", .children = {0x201}};
    std::vector<std::string> warnings;
    const std::string s = styles_of(d, &warnings);
    EXPECT_EQ(count(s, "Base\" Name=\""), 1u) << s;
    EXPECT_EQ(count(s, "Self=\"CellStyleGroup/$ID/A\""), 1u) << s;
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
    files::expect_checker_clean(files::written(d, "repeats.indd"), "repeats.idml");
  }
  // Chains: a style based on itself, and a loop of three, walked from its lowest uid; the link
  // reaching the repeat is cut.
  Document d = styled();
  d.cell_style_values[0x202].based_on = 0x202;
  d.table_style_values[0x210].based_on = 0x212;  // [No table style] -> Striped -> Grid -> [No table style]
  std::vector<std::string> warnings;
  const std::string s = styles_of(d, &warnings);
  EXPECT_EQ(warnings, (std::vector<std::string>{"cell style 514: based on 514, which leads back to it; the link is left out",
                                                "table style 529: based on 528, which leads back to it; the link is left out"}));
  EXPECT_EQ(element_of(s, "CellStyle/Boxes%3aInner").find("BasedOn"), std::string::npos) << s;
  EXPECT_EQ(element_of(s, "TableStyle/Grid").find("BasedOn"), std::string::npos) << s;
  EXPECT_NE(element_of(s, "TableStyle/Reports%3aStriped").find("<BasedOn type=\"object\">TableStyle/Grid</BasedOn>"),
            std::string::npos)
      << s;
  // The stored "[No table style]" now has a parent, so it is no root: a style of its own under the
  // generated root's name, which it must not take a second time.
  EXPECT_EQ(count(s, "Self=\"TableStyle/$ID/[No table style]\""), 1u) << s;
  files::expect_checker_clean(files::written(d, "loops.indd"), "loops.idml");
}

// The package's style references resolve, as the checker sees them and as the import reads them;
// with a referenced style taken away the checker names each dangling reference.
TEST(TableStyles, ThroughTheCheckerAndTheImport) {
  const Document d = styled();
  const std::vector<std::uint8_t> package = files::written(d, "styled.indd");
  files::expect_checker_clean(package, "table-styles.idml");
  auto imported = vt::idml::import::import_idml(package);
  ASSERT_TRUE(imported) << imported.error().reason;
  const doc::Styles& st = *imported->styles;
  const auto cell = [&](std::string_view name) -> const doc::CellStyle* {
    const auto it = std::ranges::find(st.cell, name, &doc::CellStyle::name);
    return it == st.cell.end() ? nullptr : &*it;
  };
  const auto table = [&](std::string_view name) -> const doc::TableStyle* {
    const auto it = std::ranges::find(st.table, name, &doc::TableStyle::name);
    return it == st.table.end() ? nullptr : &*it;
  };
  ASSERT_TRUE(cell("Base") && cell("Boxes/Inner"));
  EXPECT_EQ(cell("Base")->based_on, "[None]");
  EXPECT_EQ(cell("Boxes/Inner")->based_on, "Base");
  EXPECT_EQ(cell("Base")->paragraph_style, "Body");
  EXPECT_EQ(cell("Base")->strokes[1].weight, 2.0) << "left";
  EXPECT_EQ(cell("Base")->strokes[0].weight, 3.0) << "top";
  ASSERT_TRUE(table("Grid") && table("Reports/Striped"));
  EXPECT_EQ(table("Reports/Striped")->based_on, "Grid");
  EXPECT_EQ(table("Grid")->header, "Boxes/Inner");
  EXPECT_EQ(std::ranges::count(st.cell, std::string("[None]"), &doc::CellStyle::name), 1);

  const std::filesystem::path at = files::save(package, "tamper.idml");
  const std::filesystem::path bad = at.string() + ".bad";
  constexpr std::string_view k_tamper = R"(
import sys, zipfile
src, dst = sys.argv[1], sys.argv[2]
z = zipfile.ZipFile(src)
with zipfile.ZipFile(dst, 'w') as out:
    for i in z.infolist():
        data = z.read(i.filename)
        if i.filename == 'Resources/Styles.xml':
            for gone in (b'CellStyle/Base', b'CellStyle/Boxes%3aInner', b'TableStyle/Grid'):
                data = data.replace(b'Self="' + gone + b'"', b'Self="' + gone + b'-gone"')
        out.writestr(i, data)
)";
  ASSERT_EQ(test_tools::run_command("/usr/bin/python3 -c " + test_tools::shell_quote(std::string(k_tamper)) + " " +
                                    test_tools::shell_quote(at.string()) + " " + test_tools::shell_quote(bad.string()))
                .status,
            0);
  const std::vector<std::string> problems = files::unexpected_problems(files::checked(bad));
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "BasedOn of CellStyle in Resources/Styles.xml names no element: CellStyle/Base",
                          "BasedOn of TableStyle in Resources/Styles.xml names no element: TableStyle/Grid",
                          "HeaderRegionCellStyle of TableStyle in Resources/Styles.xml names no element: CellStyle/Boxes%3aInner",
                      }));
  std::filesystem::remove(at);
  std::filesystem::remove(bad);
}

}  // namespace
}  // namespace vt::indd::idml
