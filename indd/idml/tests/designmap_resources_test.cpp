// The document resources of the designmap: languages, kinsoku and mojikumi tables, numbering lists,
// named grids, motion presets, cross-reference formats, the index and its sort options, colour
// groups, bullets, assignments, articles, hyperlinks and bookmarks, as text; and a package holding all of them, through the package checker and the program's own import.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "idml/import/entry.h"
#include "indd/document.h"
#include "indd/idml/designmap.h"
#include "indd/idml/designmap/resources.h"
#include "indd/idml/state.h"
#include "indd/idml/tests/package_files.h"

namespace vt::indd::idml {
namespace {

using model::document::Document;

/// Version 16 with one spread of one page: the import refuses a document without spreads.
Document one_page() {
  // The uids matter to the tests below: page 0x201 is the page that hyperlink and bookmark
  // destinations point at, and it is written as u201 because uids appear in hexadecimal. The minor
  // version keeps its default unless a test sets it.
  Document d;
  d.major = 16;
  auto& s = d.spreads.emplace_back();
  s.uid = 0x200;
  auto& p = s.pages.emplace_back();
  p.uid = 0x201;
  p.bounds = {0, 0, 612, 792};
  return d;
}

// The Writer is a temporary, so its warnings are lost with it. A test that checks warnings builds
// its own Writer and passes it to designmap.
std::string text_of(const Document& d) { return designmap(Writer(d, "R.indd"), "R.indd"); }

void expect_has(const std::string& text, std::string_view piece) { EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text; }

model::settings::Language language(std::uint32_t uid, std::string name, std::string primary, std::string sub) {
  model::settings::Language l;
  l.uid = uid;
  l.name = std::move(name);
  l.primary_name = std::move(primary);
  l.sublanguage_name = std::move(sub);
  // The id is the uid cut to 16 bits, which is why the expected Id values below equal the uids
  // given here.
  l.id = static_cast<std::uint16_t>(uid);
  // A vendor code that names no vendor, so that the cases without vendors write none.
  l.spelling_vendor = l.hyphenation_vendor = {2, ""};
  return l;
}

TEST(DesignmapResources, Languages) {
  Document d = one_page();
  d.languages.push_back(language(9, "Romanian", "Romanian", ""));
  // This language comes out as [No Language] in every name, with straight quotes; its primary name
  // x and sublanguage y must not appear.
  d.languages.push_back(language(3, "Neutral", "x", "y"));
  d.languages.push_back(language(5, "English: USA", "English", "USA"));
  // Klingon has no row in the defaults table, so its element has no quote attributes at all, where
  // the table's languages get theirs filled in.
  d.languages.push_back(language(4, "Klingon", "Klingon", ""));
  // A second language with the same name as uid 5. Its stored quotes win over the table's curly
  // ones, and both languages are written, told apart here by sublanguage and Id.
  auto stored = language(7, "English: USA", "English", "UK");
  stored.single_quotes = "<>";
  stored.double_quotes = "[]";
  d.languages.push_back(stored);
  auto arabic = language(8, "Arabic", "Arabic", "");
  // Kind 0 with an empty name, for both vendors. Arabic gets an empty HyphenationVendor from it
  // but no spelling vendor; the reason is in VendorRule below.
  arabic.spelling_vendor = arabic.hyphenation_vendor = {0, ""};
  d.languages.push_back(arabic);
  const std::string text = text_of(d);
  // In this order the uids run 3, 4, 5, 7, 8, 9, while the model lists them as 9, 3, 5, 4, 7, 8. A
  // colon is escaped as %3a in Self and left as it is in Name.
  const std::string_view expected[] = {
      "<Language Self=\"Language/$ID/[No Language]\" Name=\"$ID/[No Language]\" SingleQuotes=\"''\" DoubleQuotes=\"&quot;&quot;\" "
      "PrimaryLanguageName=\"$ID/[No Language]\" SublanguageName=\"$ID/[No Language]\" Id=\"3\" />",
      "<Language Self=\"Language/$ID/Klingon\" Name=\"$ID/Klingon\" PrimaryLanguageName=\"$ID/Klingon\" SublanguageName=\"$ID/\" "
      "Id=\"4\" />",
      "<Language Self=\"Language/$ID/English%3a USA\" Name=\"$ID/English: USA\" SingleQuotes=\"\u2018\u2019\" "
      "DoubleQuotes=\"\u201c\u201d\" PrimaryLanguageName=\"$ID/English\" SublanguageName=\"$ID/USA\" Id=\"5\" />",
      "Name=\"$ID/English: USA\" SingleQuotes=\"&lt;&gt;\" DoubleQuotes=\"[]\" PrimaryLanguageName=\"$ID/English\" "
      "SublanguageName=\"$ID/UK\" Id=\"7\" />",
      "<Language Self=\"Language/$ID/Arabic\" Name=\"$ID/Arabic\" SingleQuotes=\"\u2039\u203a\" DoubleQuotes=\"\u00ab\u00bb\" "
      "PrimaryLanguageName=\"$ID/Arabic\" SublanguageName=\"$ID/\" Id=\"8\" HyphenationVendor=\"$ID/\" />",
      "<Language Self=\"Language/$ID/Romanian\" Name=\"$ID/Romanian\" SingleQuotes=\"\u201a\u2019\" DoubleQuotes=\"\u201e\u201d\" ",
  };
  std::size_t at = 0;
  for (const std::string_view e : expected) {
    const std::size_t found = text.find(e);
    ASSERT_NE(found, std::string::npos) << e << "\n" << text;
    // The search starts from the beginning each time, and the strict comparison with the previous
    // hit is what proves the order. An entry added to the list above must go to its place by uid.
    EXPECT_GT(found, at) << "written by ascending uid: " << e;
    at = found;
  }
  EXPECT_LT(text.find("<Language "), text.find("<idPkg:Graphic")) << "languages come before the resource parts";
}

TEST(DesignmapResources, VendorRule) {
  const auto arabic = language(1, "Arabic", "Arabic", "");
  const auto english = language(2, "English: USA", "English", "USA");
  // Kind 0 without a name writes an empty vendor, and only for a language in the list passed in:
  // Arabic is in the hyphenation list but not in the spelling list, and English: USA is not in the
  // hyphenation list. Kind 1 writes the name bare, 3 writes the empty vendor even when a name is
  // given, and 10 puts $ID/ before the name. Kinds 2 and 11 write nothing.
  const struct {
    // A reference, so the two languages above must outlive the table of cases.
    const model::settings::Language& l;
    std::uint8_t kind;
    std::string_view name;
    bool spelling;
    std::optional<std::string> out;
  } cases[] = {
      {arabic, 0, "", false, "$ID/"},
      {arabic, 0, "", true, std::nullopt},
      {arabic, 0, "Hunspell", false, std::nullopt},
      {english, 0, "", false, std::nullopt},
      {english, 1, "Hunspell", true, "Hunspell"},
      {english, 2, "Hunspell", true, std::nullopt},
      {english, 3, "Hunspell", true, "$ID/"},
      {english, 10, "Proximity", false, "$ID/Proximity"},
      {english, 11, "Proximity", false, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(families::vendor(c.l, c.kind, c.name, c.spelling ? families::spelling_languages() : families::hyphenation_languages()),
              c.out)
        << c.l.name << " " << int(c.kind) << " " << c.name;
  // The sizes pin both lists, so adding or dropping a language has to be done here as well.
  EXPECT_EQ(families::hyphenation_languages().size(), 33u);
  EXPECT_EQ(families::spelling_languages().size(), 29u);
}

model::cjk::CjkTable cjk(std::uint32_t uid, std::string name, bool mojikumi) {
  model::cjk::CjkTable t;
  t.uid = uid;
  // The flag beside the name is false, and the names come out without the $ID/ prefix.
  t.name = {std::move(name), false};
  // This flag picks the element that is written. The settings stay unset here; the tests fill them
  // in on the table they have just pushed.
  t.is_mojikumi = mojikumi;
  return t;
}

TEST(DesignmapResources, KinsokuAndMojikumiTables) {
  Document d = one_page();
  d.cjk_tables.push_back(cjk(1, "Based1", true));
  // The assignment goes to the table pushed last, so each push and its settings have to stay
  // together. Side class 32767 is the largest value accepted, and based_on 1 is written as
  // LineEndAllOneHalfEmEnum.
  d.cjk_tables.back().mojikumi = model::cjk::MojikumiSettings{
      .entries = {{.minimum = -25, .desired = 0, .maximum = 50, .target_class = 3, .side_class = 32767, .priority = 2,
                   .does_not_float = true, .side_after_target = false}},
      .based_on = 1};
  d.cjk_tables.push_back(cjk(2, "My:Rules", false));
  // Of the five lists the third is not written: the attributes take the first, second, fourth and
  // fifth. The ampersand checks that the characters are escaped.
  d.cjk_tables.back().kinsoku = model::cjk::KinsokuLists{"a&", "b", "unused", "c", "d"};
  // A table without lists is still written, with its name alone and no empty attributes.
  d.cjk_tables.push_back(cjk(3, "Bare", false));
  d.cjk_tables.push_back(cjk(4, "Based3", true));
  // A set of 3 leaves BasedOnMojikumiSet out, whereas 0 in the next table is written as Nothing.
  // With no entries the override list is still there, as an empty element.
  d.cjk_tables.back().mojikumi = model::cjk::MojikumiSettings{.entries = {}, .based_on = 3};
  d.cjk_tables.push_back(cjk(5, "None", true));
  d.cjk_tables.back().mojikumi = model::cjk::MojikumiSettings{.entries = {}, .based_on = 0};
  d.cjk_tables.push_back(cjk(6, "Wide", true));
  // One past the limit: 32768 no longer fits a signed 16-bit number. The next table breaks the
  // same rule through its priority, so each field is tested by itself.
  d.cjk_tables.back().mojikumi = model::cjk::MojikumiSettings{.entries = {{.side_class = 32768}}, .based_on = 0};
  d.cjk_tables.push_back(cjk(7, "High", true));
  d.cjk_tables.back().mojikumi = model::cjk::MojikumiSettings{.entries = {{.priority = 40000}}, .based_on = 0};
  // The Writer is kept in a variable because the warnings collected during designmap are read from
  // it at the end.
  const Writer w(d, "R.indd");
  const std::string text = designmap(w, "R.indd");
  const std::string_view expected[] = {
      "<KinsokuTable Self=\"KinsokuTable/My%3aRules\" Name=\"My:Rules\" CantBeginLineChars=\"a&amp;\" CantEndLineChars=\"b\" "
      "HangingPunctuationChars=\"c\" CantBeSeparatedChars=\"d\" />",
      "<KinsokuTable Self=\"KinsokuTable/Bare\" Name=\"Bare\" />",
      "<MojikumiTable Self=\"MojikumiTable/Based1\" Name=\"Based1\" BasedOnMojikumiSet=\"LineEndAllOneHalfEmEnum\">\n"
      "\t\t<Properties>\n\t\t\t<OverrideMojikumiAkiList>\n"
      "\t\t\t\t<OverrideMojikumiAkiType TargetMojikumiClass=\"3\" SideMojikumiClass=\"32767\" SideIsAfterTarget=\"false\" "
      "Minimum=\"-25\" Desired=\"0\" Maximum=\"50\" CompressionPriority=\"2\" AkiDoesNotFloat=\"true\" />\n"
      "\t\t\t</OverrideMojikumiAkiList>\n\t\t</Properties>\n\t</MojikumiTable>",
      "<MojikumiTable Self=\"MojikumiTable/Based3\" Name=\"Based3\">\n\t\t<Properties>\n"
      "\t\t\t<OverrideMojikumiAkiList />\n\t\t</Properties>\n\t</MojikumiTable>",
      "<MojikumiTable Self=\"MojikumiTable/None\" Name=\"None\" BasedOnMojikumiSet=\"Nothing\">",
  };
  std::size_t at = 0;
  for (const std::string_view e : expected) {
    const std::size_t found = text.find(e);
    ASSERT_NE(found, std::string::npos) << e << "\n" << text;
    // The mojikumi table Based1 is first in the model, yet it must come after both kinsoku tables,
    // so the check would fail if the two kinds were written in one pass.
    EXPECT_GT(found, at) << "kinsoku first, then mojikumi, each in model order: " << e;
    at = found;
  }
  // Together the two checks fix the place of the tables: after the fonts part and before the
  // styles part.
  EXPECT_GT(text.find("<KinsokuTable"), text.find("<idPkg:Fonts"));
  EXPECT_LT(text.find("<MojikumiTable"), text.find("<idPkg:Styles"));
  // A class or priority the import cannot read back as a signed 16-bit number costs the table.
  EXPECT_EQ(text.find("MojikumiTable/Wide"), std::string::npos);
  EXPECT_EQ(text.find("MojikumiTable/High"), std::string::npos);
  EXPECT_EQ(w.warnings, (std::vector<std::string>{"mojikumi table Wide: left out, a class or priority is past 32767",
                                                  "mojikumi table High: left out, a class or priority is past 32767"}));
}

TEST(DesignmapResources, NumberingListsGridsAndMotionPresets) {
  Document d = one_page();
  // Without lists in the model a default one is written, directly before
  // ConditionalTextPreference.
  expect_has(text_of(d),
             "<NumberingList Self=\"NumberingList/$ID/[Default]\" Name=\"$ID/[Default]\" ContinueNumbersAcrossStories=\"false\" "
             "ContinueNumbersAcrossDocuments=\"false\" />\n\t<ConditionalTextPreference");
  d.numbering_lists = {{.uid = 1, .name = "A:B", .continue_across_stories = true, .continue_across_documents = false}};
  // The builtin flag adds $ID/ to both Self and Name. With no grid data here and no layout grid in
  // the document yet, the element has no child.
  d.named_grids.push_back({.uid = 2, .name = "Grid", .builtin = true, .grid = std::nullopt});
  d.named_grids.push_back({.uid = 3, .name = "Own", .builtin = false, .grid = model::spread::GridData{.font_style = "R", .point_size = 12}});
  // The contents hold the end mark of a CDATA section, which no section may contain, so the text
  // is split around it into three sections: a with the two brackets, the angle bracket, and b. The
  // control character 01 is not allowed in XML 1.0 and is dropped.
  d.motion_presets.push_back({.uid = 0x3f, .name = {"Fly", true}, .contents = "a]]>b\x01"});
  const std::string text = text_of(d);
  EXPECT_EQ(text.find("[Default]"), std::string::npos) << "a document with lists gets no default one";
  expect_has(text, "<NumberingList Self=\"NumberingList/A%3aB\" Name=\"A:B\" ContinueNumbersAcrossStories=\"true\" "
                   "ContinueNumbersAcrossDocuments=\"false\" />\n"
                   "\t<NamedGrid Self=\"NamedGrid/$ID/Grid\" Name=\"$ID/Grid\" />\n"
                   "\t<NamedGrid Self=\"NamedGrid/Own\" Name=\"Own\">\n\t\t<GridDataInformation FontStyle=\"R\" PointSize=\"12\"");
  expect_has(text, "<MotionPreset Self=\"u3f\" Name=\"$ID/Fly\" EditLocked=\"false\" DeleteLocked=\"false\" NameLocked=\"false\">\n"
                   "\t\t<Properties>\n\t\t\t<Contents><![CDATA[a]]]]><![CDATA[>]]><![CDATA[b]]></Contents>\n\t\t</Properties>\n\t</MotionPreset>");
  // Without data of its own a grid takes the document's layout grid.
  d.prefs.grids.push_back({.element = "StoryGridDataInformation", .grid = {.font_style = "S"}, .number = 1});
  // The layout grid is second in the list and has another font style than the story grid before
  // it. L in the result therefore shows that the grid is chosen by its element name and not by its
  // position.
  d.prefs.grids.push_back({.element = "LayoutGridDataInformation", .grid = {.font_style = "L", .point_size = 9}, .number = {}});
  expect_has(text_of(d), "<NamedGrid Self=\"NamedGrid/$ID/Grid\" Name=\"$ID/Grid\">\n\t\t<GridDataInformation FontStyle=\"L\" "
                         "PointSize=\"9\"");
}

/// The element `name` of the designmap, from its start tag to its end; empty when it is not there.
std::string element_of(const std::string& text, std::string_view name) {
  // The name must be followed by a space or a closing bracket, so a longer name with the same
  // beginning does not match. The form with a space also finds an element without attributes,
  // because the writer puts a space before the closing slash.
  const std::size_t at = text.find(fmt::format("<{} ", name)) == std::string::npos ? text.find(fmt::format("<{}>", name))
                                                                                   : text.find(fmt::format("<{} ", name));
  if (at == std::string::npos) return {};
  // A line break, one tab and an opening bracket mark the next tag at the top level; children are
  // indented deeper and do not match. An element with children is therefore cut before its own end
  // tag. If no such tag follows, the rest of the text is returned.
  const std::size_t end = text.find("\n\t<", at);
  return text.substr(at, end - at);
}

TEST(DesignmapResources, DocumentPreferenceElements) {
  // Each group sits on both sides of a version step. TaggedPDFPreference starts at 7.5 and
  // Html5ExportPreference at 21.1. PublishExportPreference is absent at 10.1, has Ppi72 at 11.0,
  // Ppi96 at 11.1, and gains PublishPdf at 11.2. AdjustLayoutPreference is enabled for patch
  // 14.0.1 alone among the four rows: patch 2, no patch and 14.1.0 give false.
  const struct {
    std::uint32_t major, minor;
    std::optional<std::uint32_t> patch;
    std::string_view element;
    std::string expected;  ///< empty: not written
  } cases[] = {
      {7, 4, {}, "TaggedPDFPreference", ""},
      {7, 5, {}, "TaggedPDFPreference", "<TaggedPDFPreference />"},
      {21, 0, {}, "Html5ExportPreference", ""},
      {21, 1, {}, "Html5ExportPreference", "<Html5ExportPreference TextExportFormat=\"HtmlTag\" CopyFonts=\"false\" />"},
      {10, 0, {}, "HTMLFXLExportPreference", ""},
      {14, 0, 1, "AdjustLayoutPreference",
       "<AdjustLayoutPreference EnableAdjustLayout=\"true\" AllowFontSizeAndLeadingAdjustment=\"false\" EnableAutoAdjustMargins=\"false\" />"},
      {14, 0, 2, "AdjustLayoutPreference", "<AdjustLayoutPreference EnableAdjustLayout=\"false\""},
      {14, 0, {}, "AdjustLayoutPreference", "<AdjustLayoutPreference EnableAdjustLayout=\"false\""},
      {14, 1, 0, "AdjustLayoutPreference", "<AdjustLayoutPreference EnableAdjustLayout=\"false\""},
      {11, 0, {}, "PublishExportPreference", "<PublishExportPreference ImageExportResolution=\"Ppi72\" />"},
      {11, 1, {}, "PublishExportPreference", "<PublishExportPreference ImageExportResolution=\"Ppi96\" />"},
      {11, 2, {}, "PublishExportPreference", "<PublishExportPreference ImageExportResolution=\"Ppi96\" PublishPdf=\"false\" />"},
      {10, 1, {}, "PublishExportPreference", ""},
  };
  for (const auto& c : cases) {
    Document d = one_page();
    d.major = c.major;
    d.minor = c.minor;
    d.writer_patch = c.patch;
    const std::string text = text_of(d);
    const std::string at = fmt::format("{}.{} {}", c.major, c.minor, c.element);
    // An empty expectation needs its own branch, since starts_with accepts an empty prefix for any
    // text and would pass even if the element were written. The other rows may stop in the middle
    // of an element.
    if (c.expected.empty()) EXPECT_EQ(element_of(text, c.element), "") << at;
    else EXPECT_TRUE(element_of(text, c.element).starts_with(c.expected)) << at << "\n" << element_of(text, c.element);
  }
  // The model's values win over the tables' and come first; derived values fill only what is missing.
  Document d = one_page();
  d.assignment_string = "Unassigned InCopy Content";
  // Noir is the one French value in this model. The end of this test depends on it: once the
  // preference values are cleared, the endnote title falls back to the French one, although the
  // assignment string is English.
  d.black_name = "Noir";
  // Each entry is element, attribute and value. The one for Document lands on the root element,
  // where ZeroPoint is expected before the table's AccurateLABSpots.
  d.prefs.values = {{"LinkedStoryOption", "UpdateWhileSaving", "true"},
                    {"WatermarkPreference", "WatermarkFontFamily", "Arial"},
                    {"WatermarkPreference", "WatermarkVisibility", "true"},
                    {"EndnoteOption", "EndnoteTitle", "Notes"},
                    {"Document", "ZeroPoint", "1 2"}};
  const std::string text = text_of(d);
  EXPECT_EQ(element_of(text, "LinkedStoryOption"), "<LinkedStoryOption UpdateWhileSaving=\"true\" />");
  EXPECT_TRUE(element_of(text, "WatermarkPreference")
                  .starts_with("<WatermarkPreference WatermarkFontFamily=\"Arial\" WatermarkVisibility=\"true\" "
                               "WatermarkFontStyle=\"Regular\" WatermarkDoPrint=\"false\""))
      << element_of(text, "WatermarkPreference");
  EXPECT_EQ(element_of(text, "EndnoteOption"), "<EndnoteOption EndnoteTitle=\"Notes\" EndnoteMarkerStyle=\"CharacterStyle/$ID/[No "
                                               "character style]\" EndnoteTextStyle=\"ParagraphStyle/$ID/NormalParagraphStyle\" />")
      << "the model's title replaces the French edition's in its place";
  expect_has(text, "ZeroPoint=\"1 2\" AccurateLABSpots=\"false\"");
  // With the values gone, the title is the derived one. The package checked below is built in this
  // state, so it covers the defaults and not the values set above.
  d.prefs.values.clear();
  EXPECT_TRUE(element_of(text_of(d), "EndnoteOption").starts_with("<EndnoteOption EndnoteTitle=\"Notes de fin\" EndnoteMarkerStyle="));
  files::expect_checker_clean(files::written(d, "prefs.indd"), "prefs.idml");
  EXPECT_TRUE(vt::idml::import::import_idml(files::written(d, "prefs.indd")));
}

model::index::Topic topic(std::string name, std::vector<std::uint32_t> uids, std::vector<model::index::Topic> children = {}) {
  model::index::Topic t;
  t.name = std::move(name);
  // Built from the stored name, so it has to follow the assignment before it. Name and sort order
  // then differ in the output, and a mix-up of the two would show.
  t.sort_order = "s" + t.name;
  t.page_references = std::move(uids);
  t.subtopics = std::move(children);
  return t;
}

/// A chain of `depth` topics, each the only child of the one before.
model::index::Topic chain(std::size_t depth) {
  model::index::Topic t = topic(fmt::format("t{}", depth - 1), {});
  // Builds from the inside out: chain(3) starts with t2, wraps it in t1, then in t0. The depth
  // must be at least 1, because depth - 1 is computed on an unsigned type.
  for (std::size_t i = depth - 1; i-- > 0;) t = topic(fmt::format("t{}", i), {}, {std::move(t)});
  return t;
}

TEST(DesignmapResources, CrossReferenceFormatsIndexAndSortOptions) {
  Document d = one_page();
  // A document without an index has no topic references and no Index element.
  EXPECT_TRUE(families::topic_refs(d).empty());
  EXPECT_EQ(text_of(d).find("<Index"), std::string::npos);
  using model::xref::BuildingBlock;
  // The formats are stored under keys 2 and 1 and written by ascending key, so Styled comes first.
  // Block 1 is not written, yet the next one is still BuildingBlock2: the number is the position
  // in the model and not a count of written blocks.
  d.xref_formats[2] = {.name = "Page", .blocks = {BuildingBlock{{"See ", false}, 0, true}, BuildingBlock{{"", false}, 1, false},
                                                  BuildingBlock{{"", false}, 3, false}},
                       .uid = 0x90, .style = 0};
  // Style 5 is not defined in this document, so AppliedCharacterStyle is left out, while style 0
  // in the other format is written as n.
  d.xref_formats[1] = {.name = "Styled", .blocks = {}, .uid = 0x91, .style = 5};
  // Uid 8 is listed by both A and x:y to test which topic gets it. A topic's Self is its parent's
  // Self, then Topicn and its name, so B under A in index 1f becomes u1fTopicnATopicnB. The colon
  // in x:y is not escaped there.
  d.index = model::index::Index{{topic("A", {7, 8}, {topic("B", {9})}), topic("x:y", {8})}, 0x1f};
  // The four groups cover the header types: Symbols gives Nothing, IDX_Basic gives BasicLatin, and
  // an unknown or a missing header leaves HeaderType out. Priority is the position in this list.
  d.index_groups = {{"Symbols", true, "Symbols"}, {"Latin", false, "IDX_Basic"}, {"Other", true, "Else"}, {"Bare", false, {}}};
  const Writer w(d, "R.indd");
  const std::string text = designmap(w, "R.indd");
  expect_has(text, "<CrossReferenceFormat Self=\"u91\" Name=\"Styled\" />\n"
                   "\t<CrossReferenceFormat Self=\"u90\" Name=\"Page\" AppliedCharacterStyle=\"n\">\n"
                   "\t\t<BuildingBlock Self=\"u90BuildingBlock0\" BlockType=\"CustomStringBuildingBlock\" AppliedCharacterStyle=\"n\" "
                   "CustomText=\"See \" AppliedDelimiter=\"$ID/\" IncludeDelimiter=\"false\" />\n"
                   "\t\t<BuildingBlock Self=\"u90BuildingBlock2\" BlockType=\"PageNumberBuildingBlock\" CustomText=\"\" />\n"
                   "\t</CrossReferenceFormat>\n"
                   "\t<Index Self=\"u1f\">\n"
                   "\t\t<Topic Self=\"u1fTopicnA\" SortOrder=\"sA\" Name=\"A\">\n"
                   "\t\t\t<Topic Self=\"u1fTopicnATopicnB\" SortOrder=\"sB\" Name=\"B\" />\n"
                   "\t\t</Topic>\n"
                   "\t\t<Topic Self=\"u1fTopicnx:y\" SortOrder=\"sx:y\" Name=\"x:y\" />\n"
                   "\t</Index>\n"
                   "\t<idPkg:BackingStory");
  expect_has(text, "<IndexingSortOption Self=\"dIndexingSortOptionnSymbols\" Name=\"$ID/Symbols\" Include=\"true\" Priority=\"0\" "
                   "HeaderType=\"Nothing\" />\n"
                   "\t<IndexingSortOption Self=\"dIndexingSortOptionnLatin\" Name=\"$ID/Latin\" Include=\"false\" Priority=\"1\" "
                   "HeaderType=\"BasicLatin\" />\n"
                   "\t<IndexingSortOption Self=\"dIndexingSortOptionnOther\" Name=\"$ID/Other\" Include=\"true\" Priority=\"2\" />\n"
                   "\t<IndexingSortOption Self=\"dIndexingSortOptionnBare\" Name=\"$ID/Bare\" Include=\"false\" Priority=\"3\" />\n");
  // The later topic of a uid wins it.
  EXPECT_EQ(families::topic_refs(d), (std::map<std::uint32_t, std::string>{
                                          {7, "u1fTopicnA"}, {8, "u1fTopicnx:y"}, {9, "u1fTopicnATopicnB"}}));
  EXPECT_TRUE(w.warnings.empty());
  // The name Kana is no header type of its own, so HiraganaAll comes from the second argument.
  EXPECT_EQ(families::index_header_type("Kana", "IDX_AllHira"), "HiraganaAll");
  EXPECT_EQ(families::index_header_type("IDX_Czech", "IDX_Czech"), "Czech") << "the table is tried before the name";
}

// The deepest chain the reader gives is written whole; one level more is left out with a warning,
// and neither walk recurses.
TEST(DesignmapResources, TopicDepthIsBounded) {
  // Two rounds, at the limit of 100 and one past it. The text must end at the same topic in both;
  // the second round differs by its warning.
  for (const std::size_t depth : {families::k_max_topic_depth, families::k_max_topic_depth + 1}) {
    Document d = one_page();
    d.index = model::index::Index{{chain(depth)}, 2};
    // The reference sits on the outermost topic, which is written in both rounds, so its entry
    // u2Topicnt0 must survive the cut further down.
    d.index->topics[0].page_references = {1};
    const Writer w(d, "R.indd");
    const std::string text = designmap(w, "R.indd");
    // Names count from 0, so the deepest topic written is t99, and t100 must be absent in both
    // rounds. The closing quote in the pattern keeps a shorter number from matching the start of a
    // longer one.
    const std::string last = fmt::format("Name=\"t{}\"", families::k_max_topic_depth - 1);
    expect_has(text, last);
    EXPECT_EQ(text.find(fmt::format("Name=\"t{}\"", families::k_max_topic_depth)), std::string::npos) << depth;
    if (depth > families::k_max_topic_depth)
      EXPECT_EQ(w.warnings, std::vector<std::string>{"index: 1 topics deeper than 100 levels left out with their subtopics"});
    else EXPECT_TRUE(w.warnings.empty()) << w.warnings.front();
    EXPECT_EQ(families::topic_refs(d).at(1), "u2Topicnt0");
    // Both documents go on to a package and the import, so a chain cut at the limit must still
    // open.
    const auto bytes = files::written(d, "deep.indd");
    auto imported = vt::idml::import::import_idml(bytes);
    EXPECT_TRUE(imported) << depth << " " << (imported ? "" : imported.error().reason);
  }
}

TEST(DesignmapResources, ColourGroupsBulletsAssignmentsAndArticles) {
  Document d = one_page();
  // 11.2 is the last version here whose colour groups are named by uid; the second half of the
  // test moves to 11.3.
  d.major = 11;
  d.minor = 2;
  d.swatch_refs = {{1, "Color/Black"}, {2, "Color/u2"}};
  // Member 9 has no entry in swatch_refs and is skipped. The two that remain keep their positions
  // in the list, so they are ColorGroupSwatch1 and ColorGroupSwatch2, with no 0.
  d.color_groups = {{.uid = 0x20, .name = "Root", .members = {9, 1, 2}}, {.uid = 0x21, .name = "Ink: 100%", .members = {}}};
  d.fonts[7] = {.uid = 7, .name = "Minion", .native_name = {}, .writing_script = 0, .builtin = false, .fonts = {}};
  // Font 0 is written as a bare $ID/ and font 7 as Minion. Bullet 1 names font 99, which the
  // document lacks, and bullet 3 has an unknown type; both are dropped, and the others keep the
  // numbers 0 and 2.
  d.bullets = {{.character_type = 0, .character_value = 8226, .font = 0, .font_style = {"Regular", true}},
               {.character_type = 1, .character_value = 42, .font = 99, .font_style = {}},
               {.character_type = 2, .character_value = 7, .font = 7, .font_style = {"Bold", false}},
               {.character_type = 3, .character_value = 7, .font = 0, .font_style = {}}};
  d.assignments = {0x70, 0x71};
  d.spreads[0].items.emplace_back().uid = 11;
  // Item 11 exists on the spread and item 10 does not. Unlike the swatches and bullets, members
  // are numbered as they are written, so item 11 becomes ArticleMember0. Self and ItemRef are
  // hexadecimal, u10 and ub, while the warning gives 16 and 10 in decimal.
  d.articles = {{.name = "Lead", .members = {10, 11}, .uid = 16}};
  const Writer w(d, "R.indd");
  const std::string old = designmap(w, "R.indd");
  expect_has(old, "<ColorGroup Self=\"u20\" Name=\"Root\" IsRootColorGroup=\"true\">\n"
                  "\t\t<ColorGroupSwatch Self=\"u20ColorGroupSwatch1\" SwatchItemRef=\"Color/Black\" />\n"
                  "\t\t<ColorGroupSwatch Self=\"u20ColorGroupSwatch2\" SwatchItemRef=\"Color/u2\" />\n"
                  "\t</ColorGroup>\n"
                  "\t<ColorGroup Self=\"u21\" Name=\"Ink: 100%\" IsRootColorGroup=\"false\" />\n"
                  "\t<ABullet Self=\"dABullet0\" CharacterType=\"UnicodeOnly\" CharacterValue=\"8226\">\n"
                  "\t\t<Properties>\n\t\t\t<BulletsFont type=\"string\">$ID/</BulletsFont>\n"
                  "\t\t\t<BulletsFontStyle type=\"string\">$ID/Regular</BulletsFontStyle>\n\t\t</Properties>\n\t</ABullet>\n"
                  "\t<ABullet Self=\"dABullet2\" CharacterType=\"GlyphWithFont\" CharacterValue=\"7\">\n"
                  "\t\t<Properties>\n\t\t\t<BulletsFont type=\"string\">Minion</BulletsFont>\n"
                  "\t\t\t<BulletsFontStyle type=\"string\">Bold</BulletsFontStyle>\n\t\t</Properties>\n\t</ABullet>\n"
                  "\t<Assignment Self=\"u70\" />\n\t<Assignment Self=\"u71\" />\n"
                  "\t<Article Self=\"u10\" Name=\"Lead\" ArticleExportStatus=\"true\">\n"
                  "\t\t<ArticleMember Self=\"u10ArticleMember0\" ItemRef=\"ub\" />\n\t</Article>\n</Document>");
  EXPECT_EQ(old.find("dABullet1"), std::string::npos) << "a bullet of an unknown font is not written";
  EXPECT_EQ(old.find("dABullet3"), std::string::npos) << "nor one of an unknown character type";
  EXPECT_EQ(w.warnings, std::vector<std::string>{"article 16: member 10 left out: not written"});
  // From 11.3 the group's Self is built from its name, with the colon and the percent sign escaped
  // as %3a and %25. The swatches inside still take their Self from the group's uid.
  d.minor = 3;
  const std::string named = text_of(d);
  expect_has(named, "<ColorGroup Self=\"ColorGroup/Root\" Name=\"Root\" IsRootColorGroup=\"true\">\n"
                    "\t\t<ColorGroupSwatch Self=\"u20ColorGroupSwatch1\"");
  expect_has(named, "<ColorGroup Self=\"ColorGroup/Ink%3a 100%25\" Name=\"Ink: 100%\" IsRootColorGroup=\"false\" />");
}

model::hyperlink::Destination dest(std::uint32_t uid, std::string name, model::hyperlink::DestinationKind kind,
                                   std::optional<std::uint32_t> key = {}) {
  // Without a key the destination is written without DestinationUniqueKey, so a test passes one
  // just where the attribute or a lookup by key matters.
  return {.uid = uid, .name = std::move(name), .unique_key = key, .hidden = false, .kind = std::move(kind)};
}

model::hyperlink::Hyperlink link(std::uint32_t uid, std::uint32_t source, std::optional<std::uint32_t> to, std::int32_t code = 0) {
  model::hyperlink::Hyperlink h;
  h.uid = uid;
  // The name holds the uid in decimal and Self holds it in hexadecimal: link 0x54 is named L84 and
  // written as u54.
  h.name = fmt::format("L{}", uid);
  h.source = source;
  h.destination_uid = to;
  h.link_code = code;
  return h;
}

TEST(DesignmapResources, DestinationsSourcesAndHyperlinks) {
  using namespace model::hyperlink;
  Document d = one_page();
  // The page item behind source 0x40. Without it that source would be dropped like 0x41, and its
  // hyperlinks with it.
  d.spreads[0].items.emplace_back().uid = 0x30;
  // The bounds of P:1 are left, top, right, bottom, and are written as Top 10, Left 0, Bottom 20.
  // A zoom of 1.5 becomes 150 percent, and is written because zoom_valid is set. The page index of
  // an external destination counts from 0, so 4 is written as 5. Page 0x999 does not exist, which
  // removes Gone.
  d.destinations = {
      dest(1, "Ext", ExternalPageDestination{.zoom_valid = false, .zoom = 1, .bounds = {}, .document_name = "Book.indd",
                                            .page_index = 4, .view = 0, .linked = false, .link = 0}),
      dest(2, "Web", UrlDestination{"https://example.org/?a&b"}, 5),
      dest(3, "P:1", PageDestination{.page = 0x201, .view = 1, .zoom = 1.5, .zoom_valid = true, .bounds = Bounds{0, 10, 1e256, 20}}, 9),
      dest(4, "Gone", PageDestination{.page = 0x999, .view = 0, .zoom = 1, .zoom_valid = false, .bounds = {}}),
      dest(5, "Anchor", TextDestination{}),
      dest(6, "Ext2", ExternalPageDestination{.zoom_valid = false, .zoom = 1, .bounds = {}, .document_name = "Book.indd",
                                             .page_index = 0, .view = 1, .linked = false, .link = 0}),
      dest(7, "P2", PageDestination{.page = 0x201, .view = 2, .zoom = 1, .zoom_valid = false, .bounds = {}}),
  };
  // Item 0x31 is on no spread, so the source Lost is left out, and hyperlink 0x58, which starts
  // from it, goes as well.
  d.page_item_sources = {{.uid = 0x40, .name = "Src", .item = 0x30, .hidden = false},
                         {.uid = 0x41, .name = "Lost", .item = 0x31, .hidden = true}};
  // No story writes this text source, so hyperlink 0x59 has nothing to start from and is not
  // written.
  d.text_sources[0x42] = {.uid = 0x42, .name = "T", .hidden = false, .character_style = {}, .alternative = {}, .xref_format = {}};
  auto plain = link(0x55, 0x40, 3);
  plain.invisible = true;
  plain.highlight = 1;
  plain.destination_key = 9;
  // With the uid removed, the destination can be found through key 9 alone, which belongs to P:1.
  // If the uid stayed, the test would not prove that the key is used.
  plain.destination_uid.reset();
  // Links 0x56 and 0x57 both lead to the unwritten text destination. 0x56 is dropped, but link
  // code 2000 keeps 0x57, with n as its destination. Link 0x5a goes with the missing page of Gone.
  // The list starts with 0x55, while the output starts with 0x54.
  d.hyperlinks = {plain, link(0x54, 0x40, 2), link(0x56, 0x40, 5), link(0x57, 0x40, 5, 2000), link(0x58, 0x41, 2),
                  link(0x59, 0x42, 2), link(0x5a, 0x40, 4)};
  const Writer w(d, "R.indd");
  const std::string text = designmap(w, "R.indd");
  // P2 comes before P:1 although the model lists it later, so page destinations do not keep the
  // model's order. The page destinations are followed by the URL one, the external ones, the
  // sources and then the hyperlinks, so that what a link refers to stands before it.
  expect_has(text, "<HyperlinkPageDestination Self=\"HyperlinkPageDestination/P2\" Name=\"P2\" NameManually=\"true\" "
                   "DestinationPage=\"u201\" Hidden=\"false\" />\n"
                   "\t<HyperlinkPageDestination Self=\"HyperlinkPageDestination/P%3a1\" Name=\"P:1\" NameManually=\"true\" "
                   "DestinationPage=\"u201\" ViewSetting=\"FitWindow\" ViewPercentage=\"150\" Hidden=\"false\" "
                   "DestinationUniqueKey=\"9\">\n"
                   "\t\t<Properties>\n\t\t\t<ViewBounds Top=\"10\" Left=\"0\" Bottom=\"20\" Right=\"1e+256\" />\n"
                   "\t\t</Properties>\n\t</HyperlinkPageDestination>\n"
                   "\t<HyperlinkURLDestination Self=\"HyperlinkURLDestination/Web\" Name=\"Web\" "
                   "DestinationURL=\"https://example.org/?a&amp;b\" Hidden=\"false\" DestinationUniqueKey=\"5\" />\n"
                   "\t<HyperlinkExternalPageDestination Self=\"u1\" Name=\"Book.indd - Page 5 [Fixed]\" "
                   "DestinationPageIndex=\"5\" ViewSetting=\"Fixed\" Hidden=\"false\" />\n"
                   "\t<HyperlinkExternalPageDestination Self=\"u6\" DestinationPageIndex=\"1\" ViewSetting=\"FitWindow\" "
                   "Hidden=\"false\" />\n"
                   "\t<HyperlinkPageItemSource Self=\"u40\" Name=\"Src\" SourcePageItem=\"u30\" Hidden=\"false\" />\n"
                   "\t<Hyperlink Self=\"u54\" Name=\"L84\" Source=\"u40\" Hidden=\"false\">\n"
                   "\t\t<Properties>\n\t\t\t<Destination type=\"object\">HyperlinkURLDestination/Web</Destination>\n"
                   "\t\t</Properties>\n\t</Hyperlink>\n"
                   "\t<Hyperlink Self=\"u55\" Name=\"L85\" Source=\"u40\" Visible=\"false\" Highlight=\"Invert\" Width=\"Thin\" "
                   "BorderStyle=\"Solid\" Hidden=\"false\" DestinationUniqueKey=\"9\">\n"
                   "\t\t<Properties>\n\t\t\t<BorderColor type=\"enumeration\">Black</BorderColor>\n"
                   "\t\t\t<Destination type=\"object\">HyperlinkPageDestination/P%3a1</Destination>\n"
                   "\t\t</Properties>\n\t</Hyperlink>\n"
                   "\t<Hyperlink Self=\"u57\" Name=\"L87\" Source=\"u40\" Hidden=\"false\">\n"
                   "\t\t<Properties>\n\t\t\t<Destination type=\"object\">n</Destination>\n\t\t</Properties>\n\t</Hyperlink>\n");
  // A text destination no story writes, a page the package lacks, a source not written.
  for (const std::string_view absent : {"Gone", "Anchor", "u56", "u58", "u59", "u5a", "u41"})
    EXPECT_EQ(text.find(fmt::format("\"{}\"", absent)), std::string::npos) << absent;
  // Dropped destinations, sources and links leave no warning, unlike an article member that is
  // left out.
  EXPECT_TRUE(w.warnings.empty()) << w.warnings.front();
}

model::hyperlink::Bookmark mark(std::uint32_t uid, std::vector<std::uint32_t> children, std::int32_t to = 3, std::int32_t parent = 0) {
  // The parent's uid is stored in the field named value, where 0 stands for a top-level bookmark.
  // Destination 3 is the default, so a test using it has to define a destination with that uid.
  return {.uid = uid, .name = fmt::format("B{}", uid), .value = parent, .children = std::move(children), .destination = to};
}

std::size_t count(const std::string& text, std::string_view piece) {
  std::size_t n = 0;
  // The search resumes one character after each hit. Callers include the closing quote in the
  // piece, so that u1 does not also count u10.
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// Each bookmark is written once: one listing itself, two sharing a child, a cycle of two; a tree
// deeper than the cap is cut below its 64th level; one on an unwritten destination goes with its
// children.
TEST(DesignmapResources, BookmarksAreWrittenOnceAndCut) {
  using namespace model::hyperlink;
  Document d = one_page();
  d.destinations = {dest(3, "P", PageDestination{.page = 0x201, .view = 0, .zoom = 1, .zoom_valid = false, .bounds = {}}),
                    dest(4, "T", TextDestination{})};
  // Bookmark 1 lists itself and lists 2 twice; 2 lists 5 twice, and 5 and 6 list each other. A
  // walk that did not remember what it has written would repeat elements or never end.
  d.bookmarks[1] = mark(1, {1, 2, 2});
  d.bookmarks[2] = mark(2, {5, 5}, 3, 1);
  d.bookmarks[5] = mark(5, {6}, 3, 2);
  d.bookmarks[6] = mark(6, {5}, 3, 5);
  // Bookmark 7 leads to text destination 4, which is not written. Its child 8 has a valid
  // destination and still has to go, because it has no written parent.
  d.bookmarks[7] = mark(7, {8}, 4);
  d.bookmarks[8] = mark(8, {}, 3, 7);
  d.bookmarks[9] = mark(9, {}, 3, 1);
  // The order repeats 1, names 404, which does not exist, and names 9, whose parent is 1. Bookmark
  // 1 does not list 9 among its children, so 9 appears nowhere.
  d.bookmark_order = {1, 7, 9, 1, 404};
  const std::string text = text_of(d);
  for (const std::uint32_t uid : {1u, 2u, 5u, 6u})
    EXPECT_EQ(count(text, fmt::format("<Bookmark Self=\"u{:x}\"", uid)), 1u) << uid << "\n" << text;
  expect_has(text, "<Bookmark Self=\"u1\" Name=\"B1\" Destination=\"HyperlinkPageDestination/P\">\n"
                   "\t\t<Bookmark Self=\"u2\" Name=\"B2\" Destination=\"HyperlinkPageDestination/P\">\n"
                   "\t\t\t<Bookmark Self=\"u5\" Name=\"B5\" Destination=\"HyperlinkPageDestination/P\">\n"
                   "\t\t\t\t<Bookmark Self=\"u6\" Name=\"B6\" Destination=\"HyperlinkPageDestination/P\" />\n"
                   "\t\t\t</Bookmark>\n\t\t</Bookmark>\n\t</Bookmark>\n</Document>");
  EXPECT_EQ(text.find("\"u7\""), std::string::npos) << "on a text destination no story writes";
  EXPECT_EQ(text.find("\"u8\""), std::string::npos) << "a child goes with its parent";
  EXPECT_EQ(text.find("\"u9\""), std::string::npos) << "a bookmark whose parent exists is no top-level one";

  Document deep = one_page();
  deep.destinations = d.destinations;
  // A single chain, each bookmark the child of the one before. The last, 70, lists a child 71 that
  // is not defined, which must do no harm.
  for (std::uint32_t i = 1; i <= 70; ++i) deep.bookmarks[i] = mark(i, {i + 1}, 3, static_cast<std::int32_t>(i - 1));
  deep.bookmark_order = {1};
  const std::string cut = text_of(deep);
  // The top bookmark is not counted in the depth: with a cap of 64 the chain is written through
  // bookmark 65, u41, and 66, u42, is the first one missing.
  EXPECT_NE(cut.find(fmt::format("Self=\"u{:x}\"", families::k_max_bookmark_depth + 1)), std::string::npos);
  EXPECT_EQ(cut.find(fmt::format("Self=\"u{:x}\"", families::k_max_bookmark_depth + 2)), std::string::npos) << cut;
  files::expect_checker_clean(files::written(deep, "deep.indd"), "bookmarks.idml");
}

// Every family in one package: the checker finds nothing (hyperlink sources and destinations,
// bookmark destinations and article members resolve), and the import reads back the lists, the
// mojikumi tables and the cross-reference formats.
TEST(DesignmapResources, PackageOpensInTheImport) {
  Document d = one_page();
  d.languages.push_back(language(3, "English: USA", "English", "USA"));
  d.cjk_tables.push_back(cjk(1, "Rules", false));
  d.cjk_tables.back().kinsoku = model::cjk::KinsokuLists{"\u3001", "\u300c", "", "\u3002", "\u2014"};
  d.cjk_tables.push_back(cjk(2, "Spacing", true));
  // Uses 1 as its base set, which is written by name and has to come back as that name in the
  // import below.
  d.cjk_tables.back().mojikumi = model::cjk::MojikumiSettings{
      .entries = {{.minimum = -25, .desired = 0, .maximum = 50, .target_class = 3, .side_class = 5, .priority = 2,
                   .does_not_float = true, .side_after_target = true}},
      .based_on = 1};
  d.numbering_lists = {{.uid = 1, .name = "Steps", .continue_across_stories = true, .continue_across_documents = false}};
  d.named_grids.push_back({.uid = 2, .name = "Grid", .builtin = false, .grid = model::spread::GridData{.font_style = "R", .point_size = 12}});
  d.motion_presets.push_back({.uid = 0x3f, .name = {"Fly", false}, .contents = "<motion/>"});
  using model::xref::BuildingBlock;
  d.xref_formats[1] = {.name = "Page", .blocks = {BuildingBlock{{"page ", false}, 0, true}, BuildingBlock{{"", false}, 3, false}},
                       .uid = 0x90, .style = 0};
  d.index = model::index::Index{{topic("A", {7}, {topic("B", {9})})}, 0x1f};
  d.index_groups = {{"Symbols", true, "Symbols"}};
  d.color_groups = {{.uid = 0x20, .name = "Root", .members = {}}};
  d.bullets = {{.character_type = 0, .character_value = 8226, .font = 0, .font_style = {"Regular", true}}};
  d.assignments = {0x70};
  // Item 11 serves two families: the article lists it as a member, and the hyperlink source 0x40
  // sits on it. Without it, neither reference would resolve.
  d.spreads[0].items.emplace_back().uid = 11;
  d.articles = {{.name = "Lead", .members = {11}, .uid = 16}};
  // Uid 3 is what the bookmark below points at by default, and uid 4 is the hyperlink's target.
  d.destinations = {dest(3, "Top", model::hyperlink::PageDestination{.page = 0x201, .view = 0, .zoom = 1, .zoom_valid = false,
                                                                   .bounds = {}}),
                    dest(4, "Web", model::hyperlink::UrlDestination{"https://example.org/"})};
  d.page_item_sources = {{.uid = 0x40, .name = "Src", .item = 11, .hidden = false}};
  d.hyperlinks = {link(0x54, 0x40, 4)};
  d.bookmarks[1] = mark(1, {});
  d.bookmark_order = {1};
  // The checker and the import get the same bytes, so a package that passes the one is exactly
  // what the other opens.
  const auto bytes = files::written(d, "R.indd");
  files::expect_checker_clean(bytes, "resources.idml");
  auto imported = vt::idml::import::import_idml(bytes);
  ASSERT_TRUE(imported) << imported.error().reason;
  // Exactly one list: the default numbering list must not be added when the document has its own.
  ASSERT_EQ(imported->settings.lists.size(), 1u);
  EXPECT_EQ(imported->settings.lists[0].name, "Steps");
  ASSERT_EQ(imported->styles->mojikumi_tables.size(), 1u);
  const auto& table = imported->styles->mojikumi_tables[0];
  EXPECT_EQ(table.name, "Spacing");
  EXPECT_EQ(table.based_on, "LineEndAllOneHalfEmEnum");
  ASSERT_EQ(table.overrides.size(), 1u);
  EXPECT_EQ(table.overrides[0].minimum, -25);
  EXPECT_EQ(table.overrides[0].maximum, 50);
  EXPECT_EQ(table.overrides[0].side_class, 5);
  EXPECT_TRUE(table.overrides[0].after);
  const auto& formats = *imported->xref_formats;
  // Looked up by name, so the test does not depend on the order of the formats or on how many the
  // import holds.
  const auto page = std::ranges::find(formats, std::string("Page"), &doc::XrefFormat::name);
  ASSERT_NE(page, formats.end());
  // The two building blocks come back as one definition: the custom string as plain text, and the
  // page number block as a pageNum element.
  EXPECT_EQ(page->definition, "page <pageNum />");
}

}  // namespace
}  // namespace vt::indd::idml
