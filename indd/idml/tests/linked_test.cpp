// A linked story's import options and style mappings as the writer gives them: the Word and
// spreadsheet items in their order, records of both lengths, codes without a name leaving the whole
// options out, mappings by rule with the unknown ones skipped, and a package of them that the
// program's own import opens.
#include <gtest/gtest.h>

#include "idml/import/entry.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/designmap.h"
#include "indd/idml/state.h"
#include "indd/idml/story/linked.h"
#include "indd/idml/story/part.h"
#include "indd/idml/tests/package_files.h"
#include "indd/idml/tests/xml_text.h"

namespace vt::indd::idml {
namespace {

using model::document::Document;
using model::story_link::WordOptions;

// Writes each item as type:value with a space after it, the last one too, so the expected strings
// all end in a space.
std::string items_text(const std::vector<attrs::Item>& items) {
  std::string out;
  for (const attrs::Item& i : items) out += i.type + ":" + i.value + " ";
  return out;
}

/// Values 0 to 18 (and a twentieth when `twenty`) that each item can tell apart.
WordOptions word(bool twenty = false) {
  WordOptions o;
  // Place 4 holds 42, the one value written as a number (long:42). The 7s never show up as 7, so a
  // place read as the wrong type stands out.
  o.values = {1, 0, 7, 7, 42, 2, 7, 7, 0, 3, 7, 2, 0, 7, 1, 0, 5, 0, 7};
  if (twenty) o.values.push_back(9);
  return o;
}

// The version passed in decides the number of items, not the record's length: 13 gives 19 items
// and 14 gives 20, for both records. The extra one is a single boolean between the first fourteen
// items and the last five.
TEST(LinkedStory, WordItemsInTheirOrderForEitherRecordLength) {
  const std::string common =
      "boolean:true boolean:false enumeration:None boolean:true enumeration:UnformattedTable boolean:false boolean:true "
      "boolean:false enumeration:ResolveClashAutoRename enumeration:ResolveClashUseExisting boolean:true boolean:false "
      "boolean:true boolean:false ";
  const std::string tail = "boolean:true boolean:true long:42 boolean:false boolean:false ";
  for (const bool twenty : {false, true}) {
    SCOPED_TRACE(twenty);
    const auto v13 = story_link::word_items(word(twenty), 13);
    ASSERT_TRUE(v13);
    EXPECT_EQ(v13->size(), 19u);
    EXPECT_EQ(items_text(*v13), common + tail);
    const auto v14 = story_link::word_items(word(twenty), 14);
    ASSERT_TRUE(v14);
    EXPECT_EQ(v14->size(), 20u);
    EXPECT_EQ(items_text(*v14), common + "boolean:false " + tail);
  }
  // Codes without a name leave out every item; so does a record shorter than nineteen values.
  const std::pair<std::size_t, std::uint32_t> unnamed[] = {{5, 1}, {11, 1}, {12, 3}};
  // Each round starts from a good record and changes one place, so the refusal can only come from
  // that code.
  for (const auto& [at, code] : unnamed) {
    WordOptions o = word();
    o.values[at] = code;
    EXPECT_FALSE(story_link::word_items(o, 16)) << at;
  }
  // Place 5 becomes the third item: 2 is None and 0 is PageBreak, while 1, between them, has no
  // name and was refused above.
  WordOptions page_break = word();
  page_break.values[5] = 0;
  EXPECT_EQ((*story_link::word_items(page_break, 16))[2].value, "PageBreak");
  WordOptions short_record = word();
  short_record.values.pop_back();
  EXPECT_FALSE(story_link::word_items(short_record, 16));
}

// The three texts don't keep their order: the last, "Main", is written first, then "Sheet1" and
// "A1:C9". The table kind is the fourth item; 1 has a name and 2 refuses all the items.
TEST(LinkedStory, SpreadsheetItemsAndTypedLists) {
  model::story_link::ExcelOptions o;
  o.texts = {"Sheet1", "A1:C9", "Main"};
  EXPECT_EQ(items_text(*story_link::excel_items(o)),
            "enumeration:Spreadsheet long:3 boolean:false enumeration:ExcelFormattedTable boolean:true boolean:true "
            "string:Main string:Sheet1 string:A1:C9 long:1 ");
  o.table_kind = 1;
  EXPECT_EQ((*story_link::excel_items(o))[3].value, "ExcelUnformattedTable");
  o.table_kind = 2;
  EXPECT_FALSE(story_link::excel_items(o));
  // The "<" checks that item text is escaped when the list is written.
  const std::vector<attrs::Item> items = {{"string", "a<b"}, {"long", "3"}};
  EXPECT_EQ(xml_text::inside_p([&](vt::idml::xml::Xml& x) { story_link::typed_list("L", items).write(x); }),
            R"(<P><L type="list"><ListItem type="string">a&lt;b</ListItem><ListItem type="long">3</ListItem></L></P>)");
  EXPECT_EQ(story_link::group("Heads", true), "Heads:*");
  EXPECT_EQ(story_link::group("Heads", false), "Heads");
}

// The rule decides which names get the ":*" of a group: 0 neither, 1 both, 2 only the destination.
// Rule 5 is unknown, so its mapping is skipped with a warning, but it still uses up its index:
// "Strong" is written as CharStyleMapping2, not 1.
TEST(LinkedStory, MappingsByRuleWithUnknownRulesSkippedAndTheirPlacesKept) {
  const Document d;
  const Writer w(d, "L.indd");
  model::story_link::StyleMappings m;
  m.paragraph = {{"Heads", "Titles", 1}, {"Body", "Text", 0}};
  m.character = {{"Em", "Italic", 2}, {"X", "Y", 5}, {"Strong", "Bold", 0}};
  m.other = 2;
  const std::string out = xml_text::inside_p([&](vt::idml::xml::Xml& x) { story_link::style_mappings(w, x, "u1f4", m); });
  EXPECT_EQ(out,
            R"(<P><ParaStyleMapping Self="u1f4ParaStyleMapping0" SourceStyleName="Heads:*" DestinationStyleName="Titles:*" MappingRuleType="GroupMappingRule" />)"
            R"(<ParaStyleMapping Self="u1f4ParaStyleMapping1" SourceStyleName="Body" DestinationStyleName="Text" MappingRuleType="StyleMappingRule" />)"
            R"(<CharStyleMapping Self="u1f4CharStyleMapping0" SourceStyleName="Em" DestinationStyleName="Italic:*" MappingRuleType="StyleToGroupMappingRule" />)"
            R"(<CharStyleMapping Self="u1f4CharStyleMapping2" SourceStyleName="Strong" DestinationStyleName="Bold" MappingRuleType="StyleMappingRule" /></P>)");
  const std::vector<std::string> expected = {"u1f4: CharStyleMapping 1 with rule 5 left out",
                                             "u1f4: 2 table or cell style mappings left out"};
  EXPECT_EQ(w.warnings, expected);
  // Warnings gather on the writer, so a new one is needed to see only those of this call.
  const Writer empty(d, "L.indd");
  model::story_link::StyleMappings none;
  none.other = 2;
  // The other mappings are only counted in the warning; nothing is written for them.
  EXPECT_EQ(xml_text::inside_p([&](vt::idml::xml::Xml& x) { story_link::style_mappings(empty, x, "d", none); }), "<P />");
  EXPECT_EQ(empty.warnings, std::vector<std::string>{"d: 2 table or cell style mappings left out"});
}

/// Version 16 with one spread of one page and a story placed from a Word file.
Document linked_document() {
  Document d;
  d.major = 16;
  auto& s = d.spreads.emplace_back();
  s.uid = 0x200;
  auto& p = s.pages.emplace_back();
  p.uid = 0x201;
  p.bounds = {0, 0, 612, 792};
  auto& story = d.stories.emplace_back();
  // 0x1f4 is 500 in decimal. Self values use the hexadecimal form, u1f4, and the warning text the
  // decimal one, so both appear in the checks below.
  story.uid = 0x1f4;
  model::story::TextRun run;
  run.text = "Linked text\r";
  story.runs = {run};
  auto& link = story.chunks.link;
  link.link = model::item::Link{};
  link.link->uid = 0x300;
  link.link->uri = "file:///tmp/a.docx";
  link.import_options = word(true);
  link.apply_style_mappings = false;
  link.mapping_prefs = std::pair<std::vector<std::string>, std::vector<std::string>>{{"Heading 1"}, {}};
  link.style_mappings.paragraph = {{"Heading 1", "Head", 0}};
  // These belong to the document, not the story: they go into the designmap with the prefix "d",
  // while the story's own carry "u1f4".
  d.style_mappings.character = {{"Emphasis", "Em", 0}};
  return d;
}

// Checks the story part and the designmap as text, then again with a bad code, and last sends a
// whole package through the import.
TEST(LinkedStory, TheStoryAndTheDesignmapCarryThemAndTheImportOpens) {
  Document d = linked_document();
  {
    const Writer w(d, "L.indd");
    const std::string part = story::story(w, d.stories[0]);
    for (const std::string_view piece :
         {"<WordRTFImportPreferences type=\"list\">", "<StyleMappingPreferences type=\"list\">", "<ListItem type=\"string\">Heading 1</ListItem>",
          "<LinkedStoryOption UpdateWhileSaving=\"false\" WarnOnUpdateOfEditedStory=\"true\" RemoveForcedLineBreaks=\"false\" ApplyStyleMappings=\"false\" />",
          "<ParaStyleMapping Self=\"u1f4ParaStyleMapping0\""})
      EXPECT_NE(part.find(piece), std::string::npos) << piece << "\n" << part;
    EXPECT_LT(part.find("<Properties>"), part.find("<StoryPreference"));
    EXPECT_LT(part.find("<InCopyExportOption"), part.find("<ParaStyleMapping"));
    EXPECT_NE(designmap(w, "L.indd").find("<CharStyleMapping Self=\"dCharStyleMapping0\" SourceStyleName=\"Emphasis\""),
              std::string::npos);
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(w.warnings.empty()) << w.warnings.front();
  }
  // Options with an unnamed code leave out the options node alone, with a warning.
  std::get<WordOptions>(*d.stories[0].chunks.link.import_options).values[5] = 1;
  // A new writer, so that the list compared below holds just the warning from this second pass.
  const Writer w(d, "L.indd");
  const std::string part = story::story(w, d.stories[0]);
  EXPECT_EQ(part.find("WordRTFImportPreferences"), std::string::npos);
  EXPECT_NE(part.find("StyleMappingPreferences"), std::string::npos);
  EXPECT_EQ(w.warnings, std::vector<std::string>{"story 500: Word import options with an unknown code left out"});

  // Built afresh, because d now carries the unnamed code.
  const std::vector<std::uint8_t> bytes = files::written(linked_document(), "Linked.indd");
  files::expect_checker_clean(bytes, "linked.idml");
  auto imported = vt::idml::import::import_idml(bytes);
  ASSERT_TRUE(imported) << imported.error().reason;
  // Must stop the test on failure, as the next line dereferences begin().
  ASSERT_EQ(imported->stories->size(), 1u);
  // The run was stored as "Linked text\r"; the closing paragraph mark is not part of the imported
  // text.
  EXPECT_EQ(imported->stories->begin()->second->text(), "Linked text");
}

}  // namespace
}  // namespace vt::indd::idml
