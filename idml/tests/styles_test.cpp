/*
 * Builds small IDML style elements in memory, runs them through Importer and compares the
 * resulting doc::Styles, reference maps and warnings with exact expectations. The helpers styled,
 * based and root assemble the input: a style, its reference to a base, and the root group handed
 * to run(). One test goes further and imports a whole package, then saves and reloads the document
 * to see that its styles survive. The IdmlTableAttrs tests call the attribute readers directly;
 * where a value may come from a paragraph style, run() has to come first so that the importer
 * knows that style.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "doc/document.h"
#include "format/package.h"
#include "idml/import/entry.h"
#include "idml/import/importer.h"
#include "idml/import/table_attrs.h"
#include "idml/tests/kit/package_kit.h"
#include "idml/values/format.h"

namespace vt::idml::import {
namespace {

using xml::El;

// A colour needs exactly three numbers; with two, four or none the result is the fallback 79, 153,
// 255, which is also what the name "LightBlue" gives here. Numbers are cut to whole values and
// held to 0..255, so "300 -4 12.9" becomes 255, 0, 12. Words that aren't numbers are passed over
// before counting, which is why "1 x 2 3" still yields 1, 2, 3.
TEST(IdmlStyles, IndicatorColours) {
  struct Case {
    std::string text;
    std::array<std::uint8_t, 3> want;
  };
  const std::vector<Case> cases = {
      {"255 0 128", {255, 0, 128}},      {"300 -4 12.9", {255, 0, 12}}, {"LightBlue", {79, 153, 255}},
      {"1 2", {79, 153, 255}},           {"1 2 3 4", {79, 153, 255}},   {"1 x 2 3", {1, 2, 3}},
      {"", {79, 153, 255}},
  };
  for (const Case& c : cases) EXPECT_EQ(indicator_color(c.text), c.want) << c.text;
}

// Four conditions go in and three come out: the one without a Name is neither listed nor mapped.
// Names need not be unique, so the second "Draft" gets its own entry with its own colour and
// visibility rather than replacing the first.
TEST(IdmlStyles, ConditionsAreListedAndMapped) {
  std::vector<El> in;
  in.push_back(El::make("Condition").attr("Self", "Condition/a").attr("Name", "Draft").attr("IndicatorColor", "10 20 30").attr("Visible", "false"));
  // The capital letter matters: only "b" spells the value "False", and it stays visible, while the
  // exact "false" of "a" hides its condition.
  in.push_back(El::make("Condition").attr("Self", "Condition/b").attr("Name", "Print").attr("Visible", "False"));
  in.push_back(El::make("Condition").attr("Self", "Condition/c"));
  in.push_back(El::make("Condition").attr("Self", "Condition/d").attr("Name", "Draft"));
  Importer im({}, {});
  ASSERT_TRUE(im.run(in));
  EXPECT_EQ(im.conditions, (std::vector<doc::Condition>{
                               {"Draft", {10, 20, 30}, false}, {"Print", {79, 153, 255}, true}, {"Draft", {79, 153, 255}, true}}));
  // The map leads from an element's Self to the condition's name, which is how a reference
  // elsewhere in the input can be turned into a name the document knows.
  EXPECT_EQ(im.condition_refs.at("Condition/b"), "Print");
  EXPECT_FALSE(im.condition_refs.contains("Condition/c"));
}

// Adds the base as a BasedOn child inside Properties, not as an attribute. The reference is passed
// on unchanged, so callers can give a full Self such as "ParagraphStyle/B" or a bare name such as
// "A" to exercise both forms. The style is taken by value, so callers either pass a temporary or
// move theirs in.
El based(El style, std::string_view reference) {
  return std::move(style).child(El::make("Properties").child(El::make("BasedOn").attr("type", "object").text(std::string(reference))));
}

// Self and Name are given separately because the importer uses them for different things:
// references point at Self, while the imported style is called by Name. Several tests below make
// the two disagree on purpose.
El styled(std::string_view kind, std::string_view self, std::string_view name) {
  return El::make(kind).attr("Self", self).attr("Name", name);
}

// Wraps the styles in the group element that run() expects at the top level. The order of the
// vector becomes the order of the children, and the tests rely on it when they compare lists of
// names.
El root(std::string_view kind, std::vector<El> styles) {
  El r = El::make(kind).attr("Self", "root");
  for (El& s : styles) r.push(std::move(s));
  return r;
}

// Keeps the order and any duplicates of the list, so comparing the result checks position as well
// as presence. It works for every style list whose entries have a name member.
template <class T>
std::vector<std::string> names_of(const T& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s.name);
  return out;
}

// Follows one package through the whole path: import, resolving of chains, the story's use of the
// styles, then a save and a load. ASSERT guards each step whose result is dereferenced next, since
// going on after a failure there would read an empty result.
TEST(IdmlStyles, AnImportedDocumentCarriesItsStylesWithGroupsChainsAndNextStyles) {
  auto imported = import_idml_report_with_previews(kit::style_sheet_package(), {}, {});
  ASSERT_TRUE(imported) << imported.error().text();
  // An empty report is part of the expectation: nothing in this package may be dropped or adjusted
  // with a warning.
  EXPECT_EQ(imported->report, std::vector<std::string>{});
  const doc::Document& d = imported->document;
  const doc::Styles& st = *d.styles;
  // The built-in styles are replaced where they stand; the group path comes from `Name`.
  EXPECT_EQ(names_of(st.paragraph),
            (std::vector<std::string>{"[No Paragraph Style]", "[Basic Paragraph]", "Body", "Heads/Display/Big/Title"}));
  EXPECT_EQ(names_of(st.character), (std::vector<std::string>{"[None]", "Marks/Em"}));
  const doc::ParagraphStyle* title = st.para("Heads/Display/Big/Title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->based_on, "Body");
  EXPECT_EQ(title->next_style, "Body");
  // Title and Body differ here: Title names another style as next and keeps it, while a style that
  // names itself is stored with no next style at all.
  EXPECT_EQ(st.para("Body")->next_style, std::nullopt) << "a next style naming the style itself";
  EXPECT_EQ(st.para("Body")->based_on, "[Basic Paragraph]");
  EXPECT_EQ(st.para("[Basic Paragraph]")->based_on, "[No Paragraph Style]");
  // The root paragraph style is where the chain Title, Body, [Basic Paragraph], [No Paragraph
  // Style] ends, so it has no base. For a character style that end is already reached at
  // "Marks/Em", whose base is unset rather than "[None]".
  EXPECT_EQ(st.para("[No Paragraph Style]")->based_on, std::nullopt);
  EXPECT_EQ(st.char_style("Marks/Em")->based_on, std::nullopt);
  // The chain resolves from the root: the title's own size over the body's leading and indents.
  const auto [para, chars] = st.resolve_para_style("Heads/Display/Big/Title");
  EXPECT_EQ(chars.size, 20.0);
  EXPECT_EQ(chars.leading, doc::Leading::points(16));
  EXPECT_EQ(para.left_indent, 10.0);
  EXPECT_EQ(para.space_before, 6.0);
  EXPECT_EQ(para.align, doc::Align::center);
  EXPECT_EQ(st.resolve_para_style("[Basic Paragraph]").second.size, 11.0);
  // The attributes are kept in a local because tracking() hands out a pointer, null when the style
  // sets no tracking.
  const doc::CharAttrs em = st.char_style_attrs("Marks/Em");
  ASSERT_NE(em.tracking(), nullptr);
  EXPECT_EQ(*em.tracking(), 50.0);
  // The story names the styles by their imported names.
  const doc::Story& story = *d.stories->begin()->second;
  // Paragraph formats are asked for by paragraph index; the name must be the full group path,
  // since that is the key under which the style is stored.
  EXPECT_EQ(story.para_format(0).style, "Heads/Display/Big/Title");
  EXPECT_EQ(story.para_format(1).style, "Body");
  std::vector<std::string> runs;
  for (const doc::CharRun& run : story.runs()) runs.push_back(run.format.style);
  EXPECT_NE(std::ranges::find(runs, "Marks/Em"), runs.end());
  // What the import builds is what the native file keeps.
  ASSERT_TRUE(d.check()) << d.check().error().message();
  auto saved = format::save(d);
  ASSERT_TRUE(saved) << saved.error().message();
  auto loaded = format::load(*saved);
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(*loaded->document.styles, st);
}

// Exercises how base references and names are resolved when they are circular, absent,
// self-directed, bare or duplicated. All of it goes through one run(), and the warnings are
// compared as a whole, so only the duplicate name may be reported; the cycle and the missing base
// stay silent.
TEST(IdmlStyles, BasedOnChainsCyclesMissingBasesAndTheUpsertReport) {
  std::vector<El> paras;
  // A and B point at each other, and each sets a different attribute. A resolve that stopped too
  // early would lose one of them, and one that didn't notice the loop would never finish.
  paras.push_back(based(styled("ParagraphStyle", "ParagraphStyle/A", "A").attr("PointSize", "9"), "ParagraphStyle/B"));
  paras.push_back(based(styled("ParagraphStyle", "ParagraphStyle/B", "B").attr("LeftIndent", "4"), "ParagraphStyle/A"));
  paras.push_back(based(styled("ParagraphStyle", "ParagraphStyle/C", "C"), "ParagraphStyle/Missing"));
  paras.push_back(based(styled("ParagraphStyle", "ParagraphStyle/D", "D"), "ParagraphStyle/D"));
  paras.push_back(based(styled("ParagraphStyle", "ParagraphStyle/E", "E"), "A"));
  paras.push_back(based(styled("ParagraphStyle", "ParagraphStyle/F", "F"), "ParagraphStyle/$ID/[No paragraph style]"));
  // Only the leaf in `Name`, the group in `Self`: the name rule holds and the two collide.
  paras.push_back(styled("ParagraphStyle", "ParagraphStyle/Dup", "Dup").attr("PointSize", "10"));
  // "%3a" is the escaped form of a colon, so Self reads as group G, style Dup. The name is still
  // taken from Name alone, giving "Dup" a second time instead of "G:Dup".
  paras.push_back(El::make("ParagraphStyleGroup").child(styled("ParagraphStyle", "ParagraphStyle/G%3aDup", "Dup").attr("PointSize", "30")));
  paras.push_back(styled("ParagraphStyle", "ParagraphStyle/Esc", "Money\\:Cash\\\\"));
  std::vector<El> chars;
  chars.push_back(based(styled("CharacterStyle", "CharacterStyle/X", "X"), "CharacterStyle/$ID/[No character style]"));
  chars.push_back(based(styled("CharacterStyle", "CharacterStyle/Y", "Y"), "CharacterStyle/X"));
  chars.push_back(based(styled("CharacterStyle", "CharacterStyle/Z", "Z"), "CharacterStyle/Z"));
  std::vector<El> in;
  in.push_back(root("RootParagraphStyleGroup", std::move(paras)));
  in.push_back(root("RootCharacterStyleGroup", std::move(chars)));
  Importer im({}, {});
  ASSERT_TRUE(im.run(in));
  const doc::Styles& st = im.styles;
  // Returns "?" for a style that was not imported at all, so that a lost style can't pass for one
  // that has no base.
  const auto base_of = [&](std::string_view name) { return st.para(name) ? st.para(name)->based_on : std::optional<std::string>("?"); };
  EXPECT_EQ(base_of("A"), "B");
  EXPECT_EQ(base_of("B"), "A");
  // A base that doesn't exist keeps its name in based_on. It is only when the chain is walked that
  // it counts for nothing, which is why para_chain("C") holds C alone.
  EXPECT_EQ(base_of("C"), "Missing");
  EXPECT_EQ(base_of("D"), std::nullopt) << "based on itself";
  EXPECT_EQ(base_of("E"), "A") << "a bare name";
  // The reference spells the built-in style with lower-case words and a "$ID/" prefix, and must
  // arrive as the document's own spelling. The matching character reference on X yields no base
  // instead.
  EXPECT_EQ(base_of("F"), "[No Paragraph Style]");
  EXPECT_EQ(st.char_style("X")->based_on, std::nullopt);
  EXPECT_EQ(st.char_style("Y")->based_on, "X");
  EXPECT_EQ(st.char_style("Z")->based_on, std::nullopt);
  EXPECT_NE(st.para("Money:Cash\\"), nullptr);
  // A cycle resolves, each style once; a missing base ends the chain.
  EXPECT_EQ(st.para_chain("A").size(), 2u);
  // Size 9 comes from A itself and indent 4 from its base B, so both members of the cycle
  // contribute.
  const auto [a_para, a_chars] = st.resolve_para_style("A");
  EXPECT_EQ(a_chars.size, 9.0);
  EXPECT_EQ(a_para.left_indent, 4.0);
  EXPECT_EQ(st.para_chain("C").size(), 1u);
  // The later of two same-named styles wins, in the earlier one's place, and is reported.
  EXPECT_EQ(std::ranges::count(names_of(st.paragraph), "Dup"), 1);
  EXPECT_EQ(st.resolve_para_style("Dup").second.size, 30.0);
  // Both Self values must lead to the surviving name; otherwise text that refers to the replaced
  // element would lose its style.
  EXPECT_EQ(im.para_style_refs.at("ParagraphStyle/Dup"), "Dup");
  EXPECT_EQ(im.para_style_refs.at("ParagraphStyle/G%3aDup"), "Dup");
  EXPECT_TRUE(im.para_style_elements.contains("ParagraphStyle/G%3aDup"));
  EXPECT_EQ(im.warnings.entries(),
            std::vector<std::string>{"paragraph style \"Dup\": \"ParagraphStyle/G%3aDup\" replaces \"ParagraphStyle/Dup\", "
                                     "which has the same name"});
}

// A style splits the document if its own SplitDocument is true or if its export map for EPUB says
// so. "Epub" has false on the style and true in the map and still splits; "Html" has true in a map
// of another type and doesn't.
TEST(IdmlStyles, ExportTagsSplitOnlyForEpub) {
  struct Case {
    std::string name;
    El style;
    bool split;
  };
  const auto map = [](std::string_view type, std::string_view split) {
    return El::make("StyleExportTagMap").attr("ExportType", type).attr("SplitDocument", split);
  };
  std::vector<Case> cases;
  cases.push_back({"Own", styled("ParagraphStyle", "ParagraphStyle/Own", "Own").attr("SplitDocument", "true"), true});
  cases.push_back({"Epub", styled("ParagraphStyle", "ParagraphStyle/Epub", "Epub").attr("SplitDocument", "false").child(map("EPUB", "true")), true});
  cases.push_back({"Html", styled("ParagraphStyle", "ParagraphStyle/Html", "Html").child(map("HTML", "true")), false});
  cases.push_back({"Plain", styled("ParagraphStyle", "ParagraphStyle/Plain", "Plain"), false});
  std::vector<El> styles;
  for (const Case& c : cases) styles.push_back(c.style);
  std::vector<El> in;
  in.push_back(root("RootParagraphStyleGroup", std::move(styles)));
  Importer im({}, {});
  ASSERT_TRUE(im.run(in));
  for (const Case& c : cases) {
    const doc::ExportTag* tag = im.styles.export_tag(c.name, false);
    // A style may have no export tag at all, so a null tag counts as not splitting.
    EXPECT_EQ(tag && tag->split, c.split) << c.name;
  }
}

// Covers cell and table styles together, because table styles name cell styles. The input is built
// so that each rule has a counterpart: four equal edges against three, four insets against three,
// values in range against values outside it.
TEST(IdmlStyles, CellAndTableStyles) {
  // Sets weight, colour, tint and type of one side, which makes the edge complete. That matters
  // for the "Even" style, whose four edges may be folded into one stroke only if none of these is
  // absent.
  const auto edge = [](El e, std::string_view side, std::string_view weight) {
    return std::move(e).attr(std::string(side) + "EdgeStrokeWeight", weight).attr(std::string(side) + "EdgeStrokeColor", "Color/Black")
        .attr(std::string(side) + "EdgeStrokeTint", "100").attr(std::string(side) + "EdgeStrokeType", "StrokeStyle/$ID/Solid");
  };
  El even = styled("CellStyle", "CellStyle/Even", "Even");
  for (const char* side : {"Top", "Left", "Bottom", "Right"}) even = edge(std::move(even), side, "2");
  El odd = styled("CellStyle", "CellStyle/Odd", "Odd");
  for (const char* side : {"Top", "Left", "Bottom"}) odd = edge(std::move(odd), side, "2");
  // The differing weight on the right edge is what keeps "Odd" from being folded: its stroke stays
  // unset and the edges are stored one by one.
  odd = edge(std::move(odd), "Right", "3");
  std::vector<El> cells;
  cells.push_back(styled("CellStyle", "CellStyle/$ID/[None]", "$ID/[None]"));
  cells.push_back(std::move(even).attr("TopInset", "1").attr("LeftInset", "2").attr("BottomInset", "3").attr("RightInset", "4")
                      .attr("MinimumFirstBaselineOffset", "9000").attr("FillColor", "Color/Black").attr("FillTint", "40")
                      .attr("VerticalJustification", "CenterAlign").attr("AppliedParagraphStyle", "ParagraphStyle/$ID/[No paragraph style]"));
  cells.push_back(based(std::move(odd).attr("TopInset", "1").attr("LeftInset", "2").attr("BottomInset", "3")
                            .attr("MinimumFirstBaselineOffset", "-3").attr("AppliedParagraphStyle", "ParagraphStyle/Body"),
                        "CellStyle/Even"));
  std::vector<El> tables;
  tables.push_back(styled("TableStyle", "TableStyle/$ID/[Basic Table]", "$ID/[Basic Table]"));
  // The attributes are chosen for their edge cases: "n" stands for no cell style and becomes
  // "[None]", the count 2.9 is cut to 2, and -4 is raised to 0. The footer names a cell style that
  // only appears in a later root group, so cell styles must all be known before table styles are
  // resolved.
  tables.push_back(based(styled("TableStyle", "TableStyle/Grid", "Grid")
                             .attr("HeaderRegionCellStyle", "n").attr("BodyRegionCellStyle", "CellStyle/Odd")
                             .attr("FooterRegionCellStyle", "CellStyle/Later").attr("HeaderRegionSameAsBodyRegion", "false")
                             .attr("StartRowFillCount", "2.9").attr("EndRowFillCount", "-4").attr("StartRowFillColor", "Color/Black")
                             .attr("StartColumnStrokeCount", "3").attr("EndColumnStrokeType", "StrokeStyle/$ID/Dotted")
                             .attr("EndColumnLineStyle", "StrokeStyle/$ID/Dashed").attr("EndRowStrokeType", "StrokeStyle/$ID/Dotted")
                             .attr("SpaceBefore", "5"),
                         "TableStyle/$ID/[Basic Table]"));
  tables.push_back(styled("TableStyle", "TableStyle/Plain", "Plain"));
  std::vector<El> in;
  in.push_back(root("RootCellStyleGroup", std::move(cells)));
  in.push_back(root("RootTableStyleGroup", std::move(tables)));
  // Values the table commands would refuse are kept within their ranges, with one entry per style.
  in.push_back(root("RootCellStyleGroup", {styled("CellStyle", "CellStyle/Later", "Later").attr("TopInset", "-2")
                                               .attr("TopEdgeStrokeWeight", "1e6").attr("LeftEdgeStrokeWeight", "1000")}));
  Importer im({}, {});
  ASSERT_TRUE(im.run(in));
  const doc::Styles& st = im.styles;
  // The "$ID/" prefix is gone from the built-in names, and a second root group adds to the same
  // list. The indexes used below follow this order.
  EXPECT_EQ(names_of(st.cell), (std::vector<std::string>{"[None]", "Even", "Odd", "Later"}));
  EXPECT_EQ(names_of(st.table), (std::vector<std::string>{"[Basic Table]", "Grid", "Plain"}));
  const doc::CellStyle& none = st.cell[0];
  EXPECT_EQ(none.based_on, std::nullopt);
  const doc::CellStyle& e = st.cell[1];
  // A cell style that states no base gets "[None]", while "[None]" itself has none.
  EXPECT_EQ(e.based_on, "[None]");
  // With all four insets given they are stored as one array in the order top, left, bottom, right,
  // and the per-side overrides stay empty. "Odd" gives only three, so it takes the other form,
  // with the right inset left for its base to supply.
  EXPECT_EQ(e.insets, (std::array<double, 4>{1, 2, 3, 4}));
  EXPECT_TRUE(doc::no_inset_attrs(e.inset_overrides));
  // The offset of 9000 is held to 8640, and the -3 of "Odd" is raised to 0. Neither shows up in
  // the warnings checked further down.
  EXPECT_EQ(e.first_baseline_min, 8640.0);
  EXPECT_EQ(e.fill, "[Black]");
  EXPECT_EQ(e.fill_tint, 0.4f);
  EXPECT_EQ(e.vj, doc::VerticalJustification::center);
  EXPECT_EQ(e.paragraph_style, std::nullopt);
  ASSERT_TRUE(e.stroke);
  EXPECT_EQ(e.stroke->weight, 2.0);
  EXPECT_TRUE(doc::no_edge_attrs(e.strokes));
  const doc::CellStyle& o = st.cell[2];
  EXPECT_EQ(o.based_on, "Even");
  EXPECT_EQ(o.insets, std::nullopt);
  EXPECT_EQ(o.inset_overrides, (doc::InsetAttrs{1.0, 2.0, 3.0, std::nullopt}));
  EXPECT_EQ(o.first_baseline_min, 0.0);
  EXPECT_EQ(o.paragraph_style, "Body");
  EXPECT_EQ(o.stroke, std::nullopt);
  // Edges are indexed top, left, bottom, right, so 3 is the right edge with its weight of 3 and 0
  // is the top one with 2.
  EXPECT_EQ(o.strokes[3].weight, 3.0);
  EXPECT_EQ(o.strokes[0].weight, 2.0);
  const doc::CellStyle& later = st.cell[3];
  EXPECT_EQ(later.inset_overrides[0], 0.0);
  EXPECT_EQ(later.strokes[0].weight, doc::k_max_cell_stroke_weight);
  // A weight of exactly 1000 is allowed, passes unchanged and isn't listed in the warning, unlike
  // the 1e6 on the top edge.
  EXPECT_EQ(later.strokes[1].weight, 1000.0);
  EXPECT_EQ(im.warnings.entries(),
            std::vector<std::string>{"cell style \"Later\": TopInset, TopEdgeStrokeWeight kept within what the table commands take"});
  const doc::TableStyle& grid = st.table[1];
  // Table styles without a stated base fall back to "[No table style]", and unlike the cell style
  // "[None]" this holds for the built-in "[Basic Table]" too.
  EXPECT_EQ(st.table[0].based_on, "[No table style]");
  EXPECT_EQ(grid.based_on, "[Basic Table]");
  EXPECT_EQ(st.table[2].based_on, "[No table style]");
  EXPECT_EQ(grid.header, "[None]");
  EXPECT_EQ(grid.body, "Odd");
  EXPECT_EQ(grid.footer, "Later") << "table styles name cell styles of any root group";
  EXPECT_EQ(grid.left_column, std::nullopt);
  // An explicit false has to be kept apart from a missing attribute: the header stores false, the
  // footer, which says nothing, stays unset.
  EXPECT_EQ(grid.header_same_as_body, false);
  EXPECT_EQ(grid.footer_same_as_body, std::nullopt);
  EXPECT_EQ(grid.row_fills.first, 2u);
  EXPECT_EQ(grid.row_fills.next, 0u);
  EXPECT_EQ(grid.row_fills.first_color, "[Black]");
  EXPECT_EQ(grid.column_strokes.first, 3u);
  // The column gives both a StrokeType (dotted) and a LineStyle (dashed), and the LineStyle wins.
  // The row gives only the StrokeType, which is then used.
  EXPECT_EQ(grid.column_strokes.next_stroke.kind, values::stroke_type_in("StrokeStyle/$ID/Dashed"));
  EXPECT_EQ(grid.row_strokes.next_stroke.kind, values::stroke_type_in("StrokeStyle/$ID/Dotted"));
  EXPECT_EQ(grid.space_before, 5.0);
  EXPECT_EQ(grid.space_after, std::nullopt);
}

// Feeds single attributes to the stroke and fill readers on an importer that has not run, since
// none of these values depends on an imported style.
TEST(IdmlTableAttrs, StrokeValuesAndCounts) {
  Importer im({}, {});
  struct Case {
    std::string_view attribute, value;
    std::function<bool(const doc::CellStrokeAttrs&, const doc::AltFillsAttrs&)> holds;
  };
  // Numbers outside their range are treated in two ways. Weights and counts move to the nearest
  // limit, so 1000.5 becomes 1000 and 1e12 becomes the largest 32-bit count, 4294967295. A tint
  // outside 0..100 becomes full strength instead, so -1 gives 1.0 and not 0. Text that isn't a
  // number leaves the attribute unset.
  const std::vector<Case> cases = {
      {"TopEdgeStrokeWeight", "-1", [](const auto& s, const auto&) { return s.weight == 0.0; }},
      {"TopEdgeStrokeWeight", "2.5", [](const auto& s, const auto&) { return s.weight == 2.5; }},
      {"TopEdgeStrokeWeight", "1000", [](const auto& s, const auto&) { return s.weight == 1000.0; }},
      {"TopEdgeStrokeWeight", "1000.5", [](const auto& s, const auto&) { return s.weight == 1000.0; }},
      {"TopEdgeStrokeTint", "-1", [](const auto& s, const auto&) { return s.tint == 1.0f; }},
      {"TopEdgeStrokeTint", "150", [](const auto& s, const auto&) { return s.tint == 1.0f; }},
      {"TopEdgeStrokeTint", "40", [](const auto& s, const auto&) { return s.tint == 0.4f; }},
      {"TopEdgeStrokeGapColor", "Color/Paper", [](const auto& s, const auto&) { return s.gap_color == "[Paper]"; }},
      {"TopEdgeStrokeWeight", "wide", [](const auto& s, const auto&) { return s.is_empty(); }},
      {"StartRowFillCount", "2.9", [](const auto&, const auto& f) { return f.first == 2u; }},
      {"StartRowFillCount", "-4", [](const auto&, const auto& f) { return f.first == 0u; }},
      {"StartRowFillCount", "1e12", [](const auto&, const auto& f) { return f.first == 4294967295u; }},
      {"SkipLastAlternatingFillRows", "1", [](const auto&, const auto& f) { return f.skip_last == 1u; }},
  };
  for (const Case& c : cases) {
    // Both readers look at the same element and pick attributes by the stem they are given, so
    // each case checks just the side it is about.
    const El e = El::make("Cell").attr(c.attribute, c.value);
    EXPECT_TRUE(c.holds(im.cell_stroke_attrs(e, "TopEdge"), im.alt_fill_attrs(e, "Row"))) << c.attribute << " " << c.value;
  }
  // One stroke for four edges only when all four are alike and complete.
  doc::CellStrokeAttrs full{2.0, "[Black]", 1.0f, doc::StrokeType{}, std::nullopt, std::nullopt};
  // The last two fields are unset in all four edges, and that does not count as incomplete.
  EXPECT_TRUE(uniform_cell_stroke({full, full, full, full}));
  doc::CellStrokeAttrs thin = full;
  thin.weight = 1.0;
  EXPECT_FALSE(uniform_cell_stroke({full, full, full, thin}));
  // These four edges are equal to each other, but without a tint, so equality alone is not enough.
  doc::CellStrokeAttrs partial = full;
  partial.tint.reset();
  EXPECT_FALSE(uniform_cell_stroke({partial, partial, partial, partial}));
}

// An Enable flag decides whether a part of the style applies. False drops values that are present,
// true brings the part in even with few values, and without a flag the presence of values is
// enough.
TEST(IdmlStyles, ObjectStylesByTheirEnableFlags) {
  // Offsets of 3 and 4 are picked so that the distance is a whole number: the square root of 9 +
  // 16 is 5.
  const auto shadow = [](std::string_view mode) {
    return El::make("TransparencySetting").child(El::make("DropShadowSetting").attr("Mode", mode).attr("XOffset", "3").attr("YOffset", "4"));
  };
  std::vector<El> objects;
  objects.push_back(styled("ObjectStyle", "ObjectStyle/$ID/[None]", "$ID/[None]"));
  objects.push_back(styled("ObjectStyle", "ObjectStyle/Off", "Off").attr("EnableFill", "false").attr("FillColor", "Color/Black")
                        .attr("EnableStroke", "false").attr("StrokeColor", "Color/Black").attr("EnableParagraphStyle", "false")
                        .attr("AppliedParagraphStyle", "ParagraphStyle/Body").child(shadow("None")));
  objects.push_back(based(styled("ObjectStyle", "ObjectStyle/Implied", "Implied").attr("FillColor", "Color/Black")
                              .attr("StrokeColor", "Color/Black").attr("StrokeWeight", "3").attr("AppliedParagraphStyle", "ParagraphStyle/Body")
                              .child(shadow("Drop")),
                          "ObjectStyle/$ID/[None]"));
  // States a fill tint without a colour and a shadow switch without a shadow, to see where the
  // rest comes from. The colour becomes "[None]" although the base has black, whereas the shadow
  // is taken from the base.
  objects.push_back(based(styled("ObjectStyle", "ObjectStyle/On", "On").attr("EnableFill", "true").attr("FillTint", "30")
                              .attr("EnableTextFrameGeneralOptions", "true")
                              .child(El::make("TextFramePreference").attr("TextColumnCount", "3").attr("ColumnRuleStrokeColor", "Color/Paper"))
                              .child(El::make("ObjectStyleObjectEffectsCategorySettings").attr("EnableDropShadow", "true")),
                          "ObjectStyle/Implied"));
  objects.push_back(based(styled("ObjectStyle", "ObjectStyle/Switched", "Switched")
                              .child(El::make("ObjectStyleObjectEffectsCategorySettings").attr("EnableDropShadow", "false")),
                          "Implied"));
  std::vector<El> in;
  in.push_back(root("RootObjectStyleGroup", std::move(objects)));
  Importer im({}, {});
  ASSERT_TRUE(im.run(in));
  const doc::Styles& st = im.styles;
  // Only "[None]" is in the input; the two basic frames are already in the importer's styles and
  // keep their places ahead of the new ones.
  EXPECT_EQ(names_of(st.object), (std::vector<std::string>{"[None]", "[Basic Graphics Frame]", "[Basic Text Frame]", "Off",
                                                           "Implied", "On", "Switched"}));
  const doc::ObjectStyle& off = *st.object_style("Off");
  EXPECT_EQ(off.fill, std::nullopt);
  EXPECT_EQ(off.stroke, std::nullopt);
  EXPECT_EQ(off.paragraph_style, std::nullopt);
  EXPECT_EQ(off.effects, std::nullopt) << "a shadow of mode None";
  EXPECT_EQ(off.based_on, std::nullopt);
  const doc::ObjectStyle& implied = *st.object_style("Implied");
  EXPECT_EQ(implied.based_on, std::nullopt) << "based on [None]";
  ASSERT_TRUE(implied.fill);
  EXPECT_EQ(implied.fill->swatch, "[Black]");
  EXPECT_EQ(implied.fill->tint, 1.0f);
  ASSERT_TRUE(implied.stroke);
  EXPECT_EQ(implied.stroke->weight, 3.0);
  EXPECT_EQ(implied.paragraph_style, "Body");
  ASSERT_TRUE(implied.effects);
  EXPECT_TRUE(implied.effects->drop_shadow.on);
  EXPECT_EQ(implied.effects->drop_shadow.distance, 5.0);
  EXPECT_EQ(implied.text_frame, std::nullopt);
  const doc::ObjectStyle& on = *st.object_style("On");
  EXPECT_EQ(on.based_on, "Implied");
  ASSERT_TRUE(on.fill);
  EXPECT_EQ(on.fill->swatch, "[None]");
  EXPECT_EQ(on.fill->tint, 0.3f);
  ASSERT_TRUE(on.text_frame);
  EXPECT_EQ(on.text_frame->columns, 3u);
  EXPECT_EQ(on.text_frame->column_rule_color, "[Paper]");
  ASSERT_TRUE(on.effects) << "the shadow of its base, switched on by its category";
  EXPECT_TRUE(on.effects->drop_shadow.on);
  EXPECT_EQ(st.object_style("Switched")->effects, std::nullopt);
  EXPECT_EQ(st.object_style("Switched")->based_on, "Implied");
  EXPECT_EQ(im.object_style_refs.at("ObjectStyle/On"), "On");
  // The three entries are On, Implied and [None]: this list follows the elements, so [None] counts
  // here even though Implied is stored with no base.
  EXPECT_EQ(im.object_style_bases("ObjectStyle/On").size(), 3u);
}

// para_setting looks on the element first and then along its styles, and returns the raw attribute
// text, such as "Color/Paper", not a swatch name.
TEST(IdmlTableAttrs, ParagraphSettingsAlongTheStyleChain) {
  // A ← B ← C, C holding the setting; a chain of seventeen; a loop; a name holding a colon.
  std::vector<El> paras;
  paras.push_back(based(styled("ParagraphStyle", "ParagraphStyle/A", "A"), "ParagraphStyle/B"));
  paras.push_back(based(styled("ParagraphStyle", "ParagraphStyle/B", "B"), "C"));
  paras.push_back(styled("ParagraphStyle", "ParagraphStyle/C", "C").attr("RuleAboveColor", "Color/Paper"));
  // L0 to L15 each point to the next, and L16 alone holds the setting. From L0 it is the
  // seventeenth style and is not found; from L1 it is the sixteenth and is. That places the depth
  // limit at exactly sixteen styles.
  for (int i = 0; i < 17; ++i) {
    El s = styled("ParagraphStyle", fmt::format("ParagraphStyle/L{}", i), fmt::format("L{}", i));
    if (i < 16) s = based(std::move(s), fmt::format("ParagraphStyle/L{}", i + 1));
    else s.set("RuleAboveColor", "Color/Paper");
    paras.push_back(std::move(s));
  }
  paras.push_back(based(styled("ParagraphStyle", "ParagraphStyle/X", "X"), "ParagraphStyle/Y"));
  paras.push_back(based(styled("ParagraphStyle", "ParagraphStyle/Y", "Y"), "ParagraphStyle/X"));
  paras.push_back(styled("ParagraphStyle", "ParagraphStyle/Head%3aOne", "Head:One").attr("RuleAboveColor", "Color/Black"));
  std::vector<El> in;
  in.push_back(root("RootParagraphStyleGroup", std::move(paras)));
  Importer im({}, {});
  ASSERT_TRUE(im.run(in));
  struct Case {
    El element;
    std::optional<std::string> want;
  };
  std::vector<Case> cases;
  cases.push_back({El::make("ParagraphStyleRange").attr("AppliedParagraphStyle", "ParagraphStyle/A"), "Color/Paper"});
  cases.push_back({El::make("ParagraphStyleRange").attr("AppliedParagraphStyle", "A").attr("RuleAboveColor", "Own"), "Own"});
  // A style element has no AppliedParagraphStyle, so its search starts from its BasedOn reference
  // instead.
  cases.push_back({based(El::make("ParagraphStyle"), "ParagraphStyle/B"), "Color/Paper"});
  cases.push_back({El::make("ParagraphStyleRange").attr("AppliedParagraphStyle", "ParagraphStyle/L0"), std::nullopt});
  cases.push_back({El::make("ParagraphStyleRange").attr("AppliedParagraphStyle", "ParagraphStyle/L1"), "Color/Paper"});
  cases.push_back({El::make("ParagraphStyleRange").attr("AppliedParagraphStyle", "ParagraphStyle/X"), std::nullopt});
  // A bare name with a colon has to find the style whose Self writes that colon as "%3a".
  cases.push_back({El::make("ParagraphStyleRange").attr("AppliedParagraphStyle", "Head:One"), "Color/Black"});
  cases.push_back({El::make("ParagraphStyleRange"), std::nullopt});
  for (const Case& c : cases) EXPECT_EQ(im.para_setting(c.element, "RuleAboveColor"), c.want) << c.element.get("AppliedParagraphStyle").value_or("-");
}

// Checks when a paragraph has a rule at all, and then where each of its values comes from: the
// paragraph, its style, or the defaults of doc::Rule.
TEST(IdmlTableAttrs, ParagraphRules) {
  std::vector<El> paras;
  paras.push_back(styled("ParagraphStyle", "ParagraphStyle/Ruled", "Ruled").attr("RuleAboveColor", "Color/Paper")
                      .attr("RuleAboveLineWeight", "3").attr("RuleBelowOffset", "7"));
  std::vector<El> in;
  in.push_back(root("RootParagraphStyleGroup", std::move(paras)));
  Importer im({}, {});
  ASSERT_TRUE(im.run(in));
  // Makes a fresh element on each call, so an attribute added for one case can't leak into the
  // next.
  const auto range = [] { return El::make("ParagraphStyleRange").attr("AppliedParagraphStyle", "ParagraphStyle/Ruled"); };
  // Settings only on the style: no rule.
  EXPECT_EQ(im.rule(range(), "RuleAbove"), std::nullopt);
  // On the paragraph, the rest from its style.
  auto above = im.rule(range().attr("RuleAbove", " true "), "RuleAbove");
  ASSERT_TRUE(above);
  EXPECT_TRUE(above->on);
  EXPECT_EQ(above->color, "[Paper]");
  EXPECT_EQ(above->weight, 3.0);
  EXPECT_TRUE(above->column_width);
  EXPECT_FALSE(above->keep_in_frame);
  struct Case {
    std::string_view stem, attribute, value;
    std::function<bool(const doc::Rule&)> holds;
  };
  // A value on the paragraph that can't be read does not fall back to the style: the offset "far"
  // gives 0 although the style says 7. Likewise a colour without its "Color/" prefix gives the
  // default, except for "Text Color", which is kept as it stands. Offset 7 does show through when
  // the paragraph states only the width. KeepRuleAboveInFrame counts as stating the rule although
  // its name doesn't start with the stem.
  const std::vector<Case> cases = {
      {"RuleBelow", "RuleBelowOffset", "far", [](const doc::Rule& r) { return r.offset == 0.0 && !r.on; }},
      {"RuleBelow", "RuleBelowWidth", "TextWidth", [](const doc::Rule& r) { return !r.column_width && r.offset == 7.0; }},
      {"RuleBelow", "RuleBelowWidth", "ColumnWidth", [](const doc::Rule& r) { return r.column_width; }},
      {"RuleBelow", "RuleBelowColor", "Text Color", [](const doc::Rule& r) { return r.color == "Text Color"; }},
      {"RuleBelow", "RuleBelowColor", "Paper", [](const doc::Rule& r) { return r.color == doc::Rule{}.color; }},
      {"RuleBelow", "RuleBelowTint", "40", [](const doc::Rule& r) { return r.tint == 0.4f; }},
      {"RuleBelow", "RuleBelowLineWeight", "heavy", [](const doc::Rule& r) { return r.weight == doc::Rule{}.weight; }},
      {"RuleBelow", "RuleBelowGapColor", "Color/Black", [](const doc::Rule& r) { return r.gap_color == "[Black]"; }},
      {"RuleAbove", "KeepRuleAboveInFrame", "true", [](const doc::Rule& r) { return r.keep_in_frame && r.weight == 3.0; }},
  };
  for (const Case& c : cases) {
    const auto r = im.rule(range().attr(c.attribute, c.value), c.stem);
    ASSERT_TRUE(r) << c.attribute;
    EXPECT_TRUE(c.holds(*r)) << c.attribute << " " << c.value;
  }
  // Through the paragraph reader: a range stating its rule gets it, one stating none keeps it unset.
  const doc::ParaAttrs ruled = im.para_attrs(range().attr("RuleAbove", "true"), "test");
  ASSERT_NE(ruled.rule_above(), nullptr);
  EXPECT_EQ(ruled.rule_above()->color, "[Paper]");
  EXPECT_EQ(ruled.rule_below(), nullptr);
  // Overprint alone is not enough to state a rule, so the style's colour and weight are not pulled
  // in either.
  EXPECT_EQ(im.para_attrs(range().attr("RuleAboveOverprint", "true"), "test").rule_above(), nullptr);
}

}  // namespace
}  // namespace vt::idml::import
