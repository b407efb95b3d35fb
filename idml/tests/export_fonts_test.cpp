/*
 * Checks what the IDML export writes for fonts, composite fonts, mojikumi tables, kinsoku sets,
 * text variables and cross-reference formats. Some tests call a single writer and parse its XML to
 * compare names, order and attributes. Others export a whole document, import the bytes again and
 * compare the two documents, so a loss on either side shows. The last one saves the package and
 * hands it to a separate Python checker. Names that repeat, or that contain characters the format
 * escapes, run through the test data because references are built from names and must stay
 * distinct.
 */
#include "idml/export/fonts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/tests/tool_run.h"
#include "doc/mark_records.h"
#include "doc/new_document.h"
#include "doc/table_grid.h"
#include "idml/export/designmap.h"
#include "idml/export/entry.h"
#include "idml/tests/export_kit.h"
#include "idml/xml/parse.h"

namespace vt::idml::exporter {
namespace {

// Text that does not parse is recorded as a failure, and an empty element is returned so that the
// caller can go on without touching a missing result.
xml::El parsed(const std::string& text) {
  auto root = xml::parse(text);
  EXPECT_TRUE(root) << root.error();
  return root ? std::move(*root) : xml::El{};
}

doc::CompositeFontEntry entry(std::string name, std::string characters, std::string family, std::string style) {
  doc::CompositeFontEntry e;
  e.name = std::move(name);
  e.characters = std::move(characters);
  e.family = std::move(family);
  e.style = std::move(style);
  return e;
}

/// Composite fonts (two of one name, one spelt like an escaped name), mojikumi tables (likewise)
/// and paragraph styles naming kinsoku sets and mojikumi tables, text variables, and cross-reference
/// formats whose custom texts hold "<", ">" and double quotes.
doc::Document resourced() {
  doc::Document d = doc::make_document({});
  auto& sheets = d.styles.make_mut();
  doc::CompositeFontEntry base = entry("Kanji", "", "Kozuka Mincho Pr6N", "R");
  base.relative_size = 0.8;
  base.horizontal_scale = 1.1;
  // Fractions whose product by 100 is not exact.
  base.vertical_scale = 0.29;
  base.baseline_shift = -0.07;
  base.scale_option = false;
  // A colon is written as `%3a` in references, so the third name is what the first two look like
  // once escaped. It must neither clash with them nor be turned into a colon when read back.
  sheets.composite_fonts = {
      {"Mincho: Mix", {base, entry("Kana", "「」あ", "Source Han Serif", "Semibold Italic")}},
      {"Mincho: Mix", {entry("Roman", "ABC", "Source Serif 4", "Regular")}},
      {"Mincho%3a Mix", {}},
  };
  // Each field is given a value that stands out, so a swapped or dropped one shows. The fractions
  // are exact in binary and so survive the way through text unchanged.
  const doc::MojikumiAki aki{.target_class = -3, .side_class = 12, .after = true, .minimum = -0.25, .desired = 0.125,
                             .maximum = 0.5, .priority = 7, .does_not_float = true};
  // Covers a table with a base and two overrides, the second all defaults, a table of the same
  // name with neither, and a name with a literal `%25` that unescaping once too often would alter.
  sheets.mojikumi_tables = {
      {"Tight: 1", "LineEndAllOneHalfEm", {aki, doc::MojikumiAki{}}},
      {"Tight: 1", "", {}},
      {"50%25 off", "Nothing", {aki}},
  };
  // Paragraph styles naming them: a custom kinsoku set, a nameless one, a table by its reference
  // and a built-in spacing by name.
  const auto style = [&](std::string name, doc::OptKinsoku set, std::string mojikumi) {
    doc::ParagraphStyle out;
    out.name = std::move(name);
    out.para.set_kinsoku(std::move(set));
    out.para.set_mojikumi(std::move(mojikumi));
    sheets.paragraph.push_back(std::move(out));
  };
  doc::Kinsoku soft;
  soft.name = "Soft: mine";
  soft.no_start = "、。」";
  soft.no_end = "「";
  soft.inseparable = "…";
  soft.hanging = "、。";
  style("Tight", soft, "MojikumiTable/Tight: 1");
  // A set with no name and no characters is still a set. The style `Off` below states that there
  // is none, which is a different value in the document.
  doc::Kinsoku nameless;
  style("Loose", nameless, "Nothing");
  style("Off", std::nullopt, "MojikumiTable/50%25 off");
  // The styles the running headers name, in style groups.
  doc::ParagraphStyle title;
  // The running headers further down name this style and `Marks/Em`, so both must be in the
  // document for the references to lead somewhere after the import. The slash puts each one in a
  // group.
  title.name = "Heads/Title";
  sheets.paragraph.push_back(std::move(title));
  doc::CharacterStyle em;
  em.name = "Marks/Em";
  sheets.character.push_back(std::move(em));
  // Variables of every kind but imported, texts holding "<" and quotes, names holding ":".
  auto& variables = d.text_variables.make_mut();
  namespace vk = doc::var_kind;
  const vk::RunningHeader head{"Heads/Title", doc::Use::last_on_page, false};
  const vk::RunningHeader mark{"Marks/Em", doc::Use::first_on_page, true};
  for (doc::VarKind kind : std::vector<doc::VarKind>{vk::Custom{"a < b \"c\""}, vk::LastPageNumber{true}, vk::ChapterNumber{},
                                                     vk::FileName{true}, vk::CreationDate{"yyyy-MM-dd"},
                                                     vk::ModificationDate{"d MMM"}, vk::OutputDate{"HH:mm"}, head, mark}) {
    // The name takes the list's present length, which grows with each turn, so no two of the
    // variables added here share a name.
    doc::TextVariable v = doc::TextVariable::make(fmt::format("Var:{}", variables.size()), std::move(kind));
    v.before = "<";
    v.after = "\"";
    variables.push_back(std::move(v));
  }
  auto& formats = d.xref_formats.make_mut();
  // The texts mix real tags with bare `<`, `>` and quotes, so the writer and the reader have to
  // agree on which of them are markup and which are plain characters.
  formats.push_back({"Quoted", "\"<fullPara />\" a < b"});
  formats.push_back({"Shown tags", "See <cs name=\"x\"> then x > y <pageNum />"});
  formats.push_back({"Partial", R"(<partialPara delim="." includeDelim="true" /> on <pageNum />)"});
  return d;
}

TEST(IdmlExportFonts, FamiliesAndStylesInNameOrderDescribedByTheirNames) {
  doc::Document d = doc::make_document({});
  // `Kozuka Mincho` is named by this composite font alone and not by `ex.fonts`. The entry with an
  // empty family must not produce a font family of its own.
  d.styles.make_mut().composite_fonts = {{"Mix", {entry("Base", "", "Kozuka Mincho", "R"), entry("None", "x", "", "B")}}};
  const ExportOptions options;
  Ex ex(d, options);
  ex.fonts = {{"Source Serif 4", {"Regular", "Bold", "Semibold Italic"}}, {"Arimo", {"Regular"}}};
  // Ids come from a running counter, so the expected ones are reckoned from its value beforehand.
  // The composite font takes none, as its reference is made from its name; the first family
  // therefore gets `before + 1`.
  const std::uint64_t before = ex.counter();
  const xml::El root = parsed(fonts_part(ex));
  EXPECT_EQ(root.name.view(), "idPkg:Fonts");
  EXPECT_EQ(child_names(root), (std::vector<std::string>{"CompositeFont", "FontFamily", "FontFamily", "FontFamily"}));
  // Families in name order take consecutive ids; the one only a composite font names is there,
  // and an entry without a family names none.
  std::vector<std::string> families;
  for (const xml::El& f : root.find_all("FontFamily")) families.push_back(attr(f, "Self") + "=" + attr(f, "Name"));
  EXPECT_EQ(families, (std::vector<std::string>{fmt::format("di{:x}=Arimo", before + 1),
                                                fmt::format("di{:x}=Kozuka Mincho", before + 2),
                                                fmt::format("di{:x}=Source Serif 4", before + 3)}));
  EXPECT_EQ(ex.counter(), before + 3);
  // The third family in name order is the one with several styles, which come out sorted: Bold,
  // Regular, Semibold Italic, though Regular was given first.
  const xml::El& serif = *std::next(root.find_all("FontFamily").begin(), 2);
  std::vector<std::string> fonts;
  for (const xml::El& f : serif.find_all("Font"))
    fonts.push_back(fmt::format("{}|{}|{}|{}|{}", attr(f, "Self"), attr(f, "Name"), attr(f, "PostScriptName"),
                                attr(f, "FontStyleName"), attr(f, "FullName")));
  const std::string s = attr(serif, "Self");
  // A font's `Self` is its family's `Self`, then `Fontn` and the full name. The PostScript name is
  // derived from the names alone: spaces are removed and family and style joined by a hyphen, so
  // `Source Serif 4` and `Semibold Italic` give `SourceSerif4-SemiboldItalic`.
  EXPECT_EQ(fonts, (std::vector<std::string>{
                       s + "Fontn" + "Source Serif 4 Bold|Source Serif 4 Bold|$ID/SourceSerif4-Bold|Bold|Source Serif 4 Bold",
                       s + "Fontn" + "Source Serif 4 Regular|Source Serif 4 Regular|$ID/SourceSerif4-Regular|Regular|Source Serif 4 Regular",
                       s + "Fontn" + "Source Serif 4 Semibold Italic|Source Serif 4 Semibold Italic|$ID/SourceSerif4-SemiboldItalic|"
                                     "Semibold Italic|Source Serif 4 Semibold Italic"}));
  EXPECT_EQ(attr_names(*serif.find("Font")),
            (std::vector<std::string>{"Self", "FontFamily", "Name", "PostScriptName", "Status", "FontStyleName", "FontType",
                                      "WritingScript", "FullName", "FullNameNative", "FontStyleNameNative", "PlatformName",
                                      "Version", "TypekitID"}));

  // Nothing in use writes the bare root.
  const doc::Document empty = doc::make_document({});
  Ex none(empty, options);
  EXPECT_TRUE(child_names(parsed(fonts_part(none))).empty());
}

TEST(IdmlExportFonts, RepeatedNamesGetIdsOfTheirOwnAndTheFirstKeepsTheOneTextNames) {
  // The first "A" keeps the id text names it by, and the font spelt "A 2" keeps its own.
  const std::vector<doc::CompositeFont> fonts{{"A", {}}, {"A", {}}, {"A 2", {}}, {"x:y", {}}};
  EXPECT_EQ(composite_font_selfs(fonts), (std::vector<std::string>{"CompositeFont/A", "CompositeFont/A 3",
                                                                   "CompositeFont/A 2", "CompositeFont/x%3ay"}));
}

TEST(IdmlExportFonts, CompositeFontsCjkTablesAndXrefFormatsReadBackThroughTheImport) {
  const doc::Document d = resourced();
  auto bytes = export_idml_with(d, {});
  ASSERT_TRUE(bytes) << bytes.error();
  const Reimported back = reimported(*bytes);
  // A clean report matters as much as equal contents: a reference that did not resolve could be
  // dropped with a warning while the lists below still match.
  EXPECT_TRUE(back.report.empty()) << fmt::format("{}", fmt::join(back.report, "\n"));
  EXPECT_EQ(back.document.styles->composite_fonts, d.styles->composite_fonts);
  EXPECT_EQ(back.document.styles->mojikumi_tables, d.styles->mojikumi_tables);
  EXPECT_EQ(*back.document.xref_formats, *d.xref_formats);
  EXPECT_EQ(*back.document.text_variables, *d.text_variables);
  for (const char* name : {"Tight", "Loose", "Off"}) {
    SCOPED_TRACE(name);
    // The styles are looked up by name in both documents, so the comparison does not depend on the
    // import keeping their positions.
    const auto a = d.styles->paragraph.find(name);
    const auto b = back.document.styles->paragraph.find(name);
    ASSERT_TRUE(a && b);
    const doc::ParagraphStyle* ours = &d.styles->paragraph[*a];
    const doc::ParagraphStyle* theirs = &back.document.styles->paragraph[*b];
    // No set comes back as a set of no characters, which breaks lines alike.
    ASSERT_TRUE(theirs->para.kinsoku());
    EXPECT_EQ(*theirs->para.kinsoku(), ours->para.kinsoku()->value_or(doc::Kinsoku{}));
    ASSERT_TRUE(theirs->para.mojikumi());
    EXPECT_EQ(*theirs->para.mojikumi(), *ours->para.mojikumi());
  }

  // A second round writes the same bytes.
  auto again = export_idml_with(back.document, {});
  ASSERT_TRUE(again);
  const Reimported third = reimported(*again);
  auto last = export_idml_with(third.document, {});
  ASSERT_TRUE(last);
  // The comparison is between the second and third exports, not with the first: the first import
  // turns a style's missing kinsoku set into an empty one, and only from then on must nothing
  // change.
  EXPECT_EQ(*last, *again);
}

TEST(IdmlExportFonts, MojikumiTablesCarryTheirOverridesInOrder) {
  const doc::Document d = resourced();
  const doc::MojikumiTable& table = d.styles->mojikumi_tables.front();
  const xml::El el = designmap_res::mojikumi_table_el(table, "MojikumiTable/T");
  EXPECT_EQ(attr(el, "Name"), "Tight%3a 1") << "the import unescapes the name";
  EXPECT_EQ(attr(el, "BasedOnMojikumiSet"), "LineEndAllOneHalfEm");
  const xml::El* list = el.prop_el("OverrideMojikumiAkiList");
  ASSERT_NE(list, nullptr);
  std::vector<std::string> rows;
  for (const xml::El& row : list->find_all("OverrideMojikumiAkiType")) {
    std::string text;
    // Attributes are joined in the order written, so a row checks their order and number format as
    // well as their values: 0.125 in full, and zero as a bare `0`.
    for (const auto& [name, value] : row.attrs) text += fmt::format("{}={} ", name.view(), value);
    rows.push_back(text);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "TargetMojikumiClass=-3 SideMojikumiClass=12 SideIsAfterTarget=true Minimum=-0.25 Desired=0.125 "
                      "Maximum=0.5 CompressionPriority=7 AkiDoesNotFloat=true ",
                      "TargetMojikumiClass=0 SideMojikumiClass=0 SideIsAfterTarget=false Minimum=0 Desired=0 Maximum=0 "
                      "CompressionPriority=0 AkiDoesNotFloat=false "}));
  // No overrides, no based-on set: neither is written.
  const xml::El bare = designmap_res::mojikumi_table_el({"Plain", "", {}}, "MojikumiTable/Plain");
  EXPECT_EQ(attr_names(bare), (std::vector<std::string>{"Self", "Name"}));
  EXPECT_TRUE(child_names(bare).empty());
}

TEST(IdmlExportFonts, KinsokuSetsOnlyCellsUseAreWrittenAndReadBack) {
  doc::NewDocument setup;
  setup.primary_text_frame = true;
  doc::Document d = doc::make_document(setup);
  // The primary text frame gives the new document a story to work on. `shared` refers to the
  // document's own map entry, so assigning to it later replaces that story in place.
  auto& [id, shared] = *d.stories.make_mut().begin();
  doc::Story story = doc::Story::with_text(id, "Before\nAfter", {});
  // The story made from text has no frames of its own. The old ones are carried over so that it
  // stays in the page's text frame.
  story.frames = shared->frames;
  doc::Kinsoku set;
  set.name = "Cell: set";
  set.no_start = "」";
  doc::ParaFormat format;
  format.para.set_kinsoku(set);
  doc::Table table = doc::Table::make(1, 1, 2, 0, 0, 200);
  *table.cell_mut(0, 1) = doc::Cell::with_text("cell", format);
  // The text is 12 characters long, so the table goes in at 12 - 5 = 7, the start of `After`, just
  // past the line break.
  ASSERT_TRUE(story.insert_table(story.text().size() - 5, std::move(table)));
  shared = base::Shared<doc::Story>(std::move(story));

  const ExportOptions options;
  Ex ex(d, options);
  std::vector<std::string> tables;
  // The set stands in one cell's paragraph and in no paragraph style, so it is listed here only if
  // the collecting goes down into the cells of tables.
  const xml::El map = parsed(designmap(ex, {}));
  for (const xml::El& t : map.find_all("KinsokuTable")) tables.push_back(attr(t, "Self"));
  EXPECT_EQ(tables, std::vector<std::string>{"KinsokuTable/Cell%3a set"});

  auto bytes = export_idml_with(d, {});
  ASSERT_TRUE(bytes) << bytes.error();
  const Reimported back = reimported(*bytes);
  const doc::Story& text = *back.document.stories->begin()->second;
  ASSERT_EQ(text.tables.size(), 1u);
  const doc::Table& read = *text.tables.begin()->second;
  const doc::OptKinsoku* kinsoku = read.cell(0, 1)->text.para_format(0).para.kinsoku();
  // Two questions in one: whether the paragraph sets the property at all, and whether its value is
  // a set and not an explicit none.
  ASSERT_TRUE(kinsoku && *kinsoku);
  EXPECT_EQ(**kinsoku, set);
}

using IdmlExportFontsChecked = ExportFolder;

// Uses the document with two composite fonts and two mojikumi tables of one name, where references
// made from names alone would repeat.
TEST_F(IdmlExportFontsChecked, RepeatedCompositeFontsAndMojikumiTablesKeepEverySelfUnique) {
  auto bytes = export_idml_with(resourced(), {});
  ASSERT_TRUE(bytes) << bytes.error();
  const std::string path = save(*bytes);
  const test_tools::ToolRun checked =
      test_tools::run_command("/usr/bin/python3 " VT_IDML_CHECKER " " + test_tools::shell_quote(path));
  // The exit status only tells whether the checker ran through; what it found is in the JSON it
  // prints, so both are checked, and the output is shown when either fails.
  ASSERT_EQ(checked.status, 0) << checked.out;
  const auto report = base::json::parse(checked.out);
  ASSERT_TRUE(report) << checked.out;
  EXPECT_TRUE((*report)["problems"].empty()) << checked.out;
}

}  // namespace
}  // namespace vt::idml::exporter
