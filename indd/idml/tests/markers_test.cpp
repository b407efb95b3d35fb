// Hyperlink and cross-reference sources around story text; destinations, page references and
// text-variable instances at their marks; the destinations the designmap may then point at; and a
// story holding them read back by the program's own IDML import.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/utf8.h"
#include "doc/document.h"
#include "doc/text_variable.h"
#include "idml/import/entry.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/designmap/resources.h"
#include "indd/idml/state.h"
#include "indd/idml/story/markers.h"
#include "indd/idml/story/part.h"
#include "indd/idml/story/ranges.h"
#include "indd/idml/tests/package_files.h"
#include "indd/idml/write.h"

namespace vt::indd::idml {
namespace {

using model::document::Document;
using model::hyperlink::Destination;
using model::story::Story;
using model::story::TextRun;

// Marks and sources are keyed by character position in the story, so a run starting at 0 makes the
// positions in its text the same as those keys.
TextRun run(std::string text, std::size_t start) { return files::plain_run(std::move(text), start); }

std::string body(const Writer& w, const std::string& text, const Story& s) {
  vt::idml::xml::Xml x;
  x.start("R");
  story::ranges(w, x, std::vector<TextRun>{run(text, 0)}, s, "u1", true);
  // R is never ended explicitly; finish() closes it, which is why the expected text ends with its
  // closing tag.
  std::string xml = x.finish();
  xml.erase(0, vt::idml::xml::k_declaration.size());
  // Removing line breaks and tabs lets the expected strings ignore indentation. A raw tab inside a
  // value would vanish too, so the cases with tabs in names rely on the tab being written in
  // escaped form.
  std::erase_if(xml, [](char c) { return c == '\n' || c == '\t'; });
  return xml;
}

// Without a key the element gets no DestinationUniqueKey attribute at all, while Hidden is written
// either way.
Destination destination(std::uint32_t uid, std::string name, model::hyperlink::DestinationKind kind,
                        std::optional<std::uint32_t> key = std::nullopt, bool hidden = false) {
  Destination d;
  d.uid = uid;
  d.name = std::move(name);
  d.kind = kind;
  d.unique_key = key;
  d.hidden = hidden;
  return d;
}

// The brackets make it visible that a result is wrapped in the variable's own settings: a chapter
// number 7 becomes [7]. The class id decides what kind of result there is.
model::variable::TextVariable variable(std::string name, std::uint32_t class_id) {
  model::variable::TextVariable v;
  v.name = std::move(name);
  v.class_id = class_id;
  v.settings = model::variable::Settings{.text_before = "[", .text_after = "]"};
  return v;
}

// A story counts as being on a master through a text frame that names it, so tests place this item
// in a master spread.
model::item::PageItem frame_of(std::uint32_t story) {
  model::item::TextFrame f;
  f.story = story;
  model::item::PageItem item;
  item.kind = f;
  return item;
}

// What sits at each mark, written in the character range around its neighbours' text.
TEST(StoryMarkers, EachMarkWritesItsElementInTheCharacterRange) {
  struct Case {
    const char* name;
    std::string text;
    // The setup receives a Writer so that a case can register topic references, which live there
    // and not in the document.
    std::function<void(Document&, Story&, Writer&)> setup;
    std::string inner;  // between the character range's tags
  };
  // In the texts, the three bytes EF BB BF are a single character, U+FEFF, marking destinations
  // and page references; 0x18 marks a variable. A literal is split before a following b because b
  // is a hex digit and would be read as part of the escape.
  const std::vector<Case> cases = {
      {"text and paragraph destinations, with key and hidden; a page destination in text is dropped",
       "a\xEF\xBB\xBF" "b",
       [](Document&, Story& s, Writer&) {
         // All three destinations sit at character 1 and come out in list order. The colon is
         // escaped as %3a in Self but stays as it is in Name.
         s.destinations[1] = {destination(1, "Here", model::hyperlink::TextDestination{}, 7),
                              destination(2, "Para:1", model::hyperlink::ParagraphDestination{}, std::nullopt, true),
                              destination(3, "Page", model::hyperlink::PageDestination{})};
       },
       "<Content>a</Content>"
       "<HyperlinkTextDestination Self=\"HyperlinkTextDestination/Here\" Name=\"Here\" Hidden=\"false\" "
       "DestinationUniqueKey=\"7\" />"
       "<ParagraphDestination Self=\"ParagraphDestination/Para%3a1\" Name=\"Para:1\" Hidden=\"true\" />"
       "<Content>b</Content>"},
      {"a page reference on the current page with its topic and id",
       "\xEF\xBB\xBFx",
       [](Document&, Story& s, Writer& w) {
         s.index_markers[0] = {.topic = 12, .uid = 0x40, .current_page = true};
         // The reference is looked up by the marker's uid, 0x40, which also gives Self as u40. The
         // marker's topic number, 12, goes into Id instead.
         w.topic_refs[0x40] = "Topicnapple";
       },
       "<PageReference Self=\"u40\" PageReferenceType=\"CurrentPage\" ReferencedTopic=\"Topicnapple\" Id=\"12\" />"
       "<Content>x</Content>"},
      {"a page reference whose marker no topic holds",
       "x\xEF\xBB\xBF",
       [](Document&, Story& s, Writer&) { s.index_markers[1] = {.topic = std::nullopt, .uid = 0x41, .current_page = false}; },
       "<Content>x</Content><PageReference Self=\"u41\" />"},
      {"a match-paragraph-style variable on a master shows its pattern",
       "\x18",
       [](Document& d, Story& s, Writer&) {
         // The tab is written in two ways: as an AID instruction in Name and in the variable
         // reference, and as a character reference in ResultText.
         s.variables[0] = {.name = "Running\tHead", .uid = 0x50};
         d.text_variables.push_back(variable("Running\tHead", 0xCAAA));
         // This frame is what gives the variable a result. The story's uid has to be set before
         // the setup runs.
         d.master_spreads.emplace_back().items.push_back(frame_of(s.uid));
       },
       "<TextVariableInstance Self=\"u50\" Name=\"Running&lt;?AID 0009?&gt;Head\" "
       "ResultText=\"[&lt;Running&#x9;Head&gt;]\" AssociatedTextVariable=\"dTextVariablenRunning&lt;?AID 0009?&gt;Head\" />"},
      {"the same variable off the masters has no result; one the document lacks names no variable",
       "\x18\x18",
       [](Document& d, Story& s, Writer&) {
         s.variables[0] = {.name = "Running", .uid = 0x50};
         // No definition is added for Other, so its instance is still written but has no
         // AssociatedTextVariable.
         s.variables[1] = {.name = "Other", .uid = 0x51};
         d.text_variables.push_back(variable("Running", 0xCAAA));
       },
       "<TextVariableInstance Self=\"u50\" Name=\"Running\" AssociatedTextVariable=\"dTextVariablenRunning\" />"
       "<TextVariableInstance Self=\"u51\" Name=\"Other\" />"},
      {"a chapter-number variable of the current style shows the document's chapter number; of another style none",
       "\x18\x18",
       [](Document& d, Story& s, Writer&) {
         d.prefs.values.push_back({"ChapterNumberPreference", "ChapterNumber", "7"});
         s.variables[0] = {.name = "Chapter", .uid = 0x50};
         s.variables[1] = {.name = "Roman", .uid = 0x51};
         d.text_variables.push_back(variable("Chapter", 0xCAA9));
         d.text_variables.push_back(variable("Roman", 0xCAA9));
         // back() is the Roman variable just added; Chapter keeps its default options and so still
         // shows the number.
         d.text_variables.back().settings->options = {0x4C15, 0x4C15, 0x4C15};
       },
       "<TextVariableInstance Self=\"u50\" Name=\"Chapter\" ResultText=\"[7]\" AssociatedTextVariable=\"dTextVariablenChapter\" />"
       "<TextVariableInstance Self=\"u51\" Name=\"Roman\" AssociatedTextVariable=\"dTextVariablenRoman\" />"},
      {"without a chapter number in the preferences, or for a file name, no result",
       "\x18\x18",
       [](Document& d, Story& s, Writer&) {
         s.variables[0] = {.name = "Chapter", .uid = 0x50};
         // File has a definition and is linked to it; only its result is left out.
         s.variables[1] = {.name = "File", .uid = 0x51};
         d.text_variables.push_back(variable("Chapter", 0xCAA9));
         d.text_variables.push_back(variable("File", 0xCAA6));
       },
       "<TextVariableInstance Self=\"u50\" Name=\"Chapter\" AssociatedTextVariable=\"dTextVariablenChapter\" />"
       "<TextVariableInstance Self=\"u51\" Name=\"File\" AssociatedTextVariable=\"dTextVariablenFile\" />"},
      {"a character-level source around its text, a second starting inside it not nested, an empty one ignored",
       "abcde",
       [](Document& d, Story& s, Writer&) {
         d.text_sources[0x70] = files::text_source(0x70, "Link");
         d.text_sources[0x71] = files::text_source(0x71, "Inner");
         // The ranges are deliberately out of order and are taken by position. Source 0x70 covers
         // bc; the range starting at 2 falls inside it and is dropped, so d is enclosed by the one
         // that starts at 3, and e stays outside.
         s.source_ranges = {{.start = 3, .length = 1, .source = 0x71, .flag = false},
                            {.start = 1, .length = 2, .source = 0x70, .flag = false},
                            {.start = 2, .length = 2, .source = 0x71, .flag = false},
                            {.start = 0, .length = 0, .source = 0x71, .flag = false}};
       },
       "<Content>a</Content><HyperlinkTextSource Self=\"u70\" Name=\"Link\" Hidden=\"false\" AppliedCharacterStyle=\"n\">"
       "<Content>bc</Content></HyperlinkTextSource>"
       "<HyperlinkTextSource Self=\"u71\" Name=\"Inner\" Hidden=\"false\" AppliedCharacterStyle=\"n\">"
       "<Content>d</Content></HyperlinkTextSource><Content>e</Content>"},
      {"a source still open at the end of the run is closed there",
       "ab",
       [](Document& d, Story& s, Writer&) {
         d.text_sources[0x70] = files::text_source(0x70, "Link");
         // Length 5 from position 1 runs past the two characters. The source has to close with the
         // run, since its element lies inside the character range.
         s.source_ranges = {{.start = 1, .length = 5, .source = 0x70, .flag = false}};
       },
       "<Content>a</Content><HyperlinkTextSource Self=\"u70\" Name=\"Link\" Hidden=\"false\" AppliedCharacterStyle=\"n\">"
       "<Content>b</Content></HyperlinkTextSource>"},
      {"sources the package cannot hold: no text source, a format not written, a run-level one without its source",
       "abc",
       [](Document& d, Story& s, Writer&) {
         d.text_sources[0x72] = files::text_source(0x72, "Xref");
         d.text_sources[0x72].xref_format = 0x90;
         // Source 0x99 is not in the document and 0x72 names a format the document lacks, so ab
         // stays plain text. The flagged range marks a run-level source; even though 0x98 is
         // missing, the character range is still split before c.
         s.source_ranges = {{.start = 0, .length = 1, .source = 0x99, .flag = false},
                            {.start = 1, .length = 1, .source = 0x72, .flag = false},
                            {.start = 2, .length = 1, .source = 0x98, .flag = true}};
       },
       "<Content>ab</Content></CharacterStyleRange><CharacterStyleRange AppliedCharacterStyle=\"CharacterStyle/$ID/[No "
       "character style]\"><Content>c</Content>"},
      {"a cross-reference source with its format and a TOC alternative destination",
       "ab",
       [](Document& d, Story& s, Writer&) {
         auto& t = d.text_sources[0x72] = files::text_source(0x72, "Xref");
         t.xref_format = 0x90;
         t.hidden = true;
         t.alternative = model::hyperlink::Alternative{.type = 2, .name = "Toc", .index_marker = 5, .page_number = "3\t4", .level = 1};
         // With a format of this uid present the source is written, as a CrossReferenceSource with
         // AppliedFormat u90; the case before has the same source without the format and writes
         // none.
         d.xref_formats[0].uid = 0x90;
         s.source_ranges = {{.start = 0, .length = 1, .source = 0x72, .flag = false}};
       },
       "<CrossReferenceSource Self=\"u72\" AppliedFormat=\"u90\" Name=\"Xref\" Hidden=\"true\" AppliedCharacterStyle=\"n\">"
       "<Properties><AlternativeDestination Type=\"TocTextAnchor\" IndexMarkerId=\"5\" TextAnchorName=\"Toc\" "
       "TocEntryPageNumberString=\"3&lt;?AID 0009?&gt;4\" TocEntryLevel=\"1\" /></Properties>"
       "<Content>a</Content></CrossReferenceSource><Content>b</Content>"},
      {"a source at a paragraph destination opens after it",
       "\xEF\xBB\xBFxy",
       [](Document& d, Story& s, Writer&) {
         d.text_sources[0x70] = files::text_source(0x70, "Link");
         s.destinations[0] = {destination(2, "P", model::hyperlink::ParagraphDestination{})};
         // The length counts the mark itself, so positions 0 and 1 take in the mark and x, and y
         // falls outside.
         s.source_ranges = {{.start = 0, .length = 2, .source = 0x70, .flag = false}};
       },
       "<ParagraphDestination Self=\"ParagraphDestination/P\" Name=\"P\" Hidden=\"false\" />"
       "<HyperlinkTextSource Self=\"u70\" Name=\"Link\" Hidden=\"false\" AppliedCharacterStyle=\"n\">"
       "<Content>x</Content></HyperlinkTextSource><Content>y</Content>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document d;
    d.major = 16;
    Story s;
    // The uid comes first because setups read it to place the story in a master frame.
    s.uid = 0x30;
    // The probe exists only to collect topic references during the setup. The writer under test is
    // made afterwards, from the finished document, and takes over just those references.
    Writer probe(d, "a.indd");
    c.setup(d, s, probe);
    Writer w(d, "a.indd");
    w.topic_refs = probe.topic_refs;
    // Without this registration the mark table has no writer for these characters and none of the
    // elements would appear.
    story::add_marker_writers(w.marks);
    // The flag of style_ref picks the kind, true for paragraph and false for character; nullopt
    // stands for no style.
    const std::string p = "<ParagraphStyleRange AppliedParagraphStyle=\"" + w.style_ref(std::nullopt, true) + "\">";
    const std::string csr = "<CharacterStyleRange AppliedCharacterStyle=\"" + w.style_ref(std::nullopt, false) + "\">";
    EXPECT_EQ(body(w, c.text, s), "<R>" + p + csr + c.inner + "</CharacterStyleRange></ParagraphStyleRange></R>");
    story::warn_marks_left_out(w, s.uid);
    // The message after the check is evaluated only on failure, so front() is never called on an
    // empty list. Sources and destinations that are dropped by rule must not warn either.
    EXPECT_TRUE(w.warnings.empty()) << w.warnings.front();
  }
}

// The designmap keeps a text destination only when a story writes it: one the story's map holds
// where its text has no mark character is not written, and without the writer in the table none is.
TEST(StoryMarkers, TheStoriesDestinationsAreTheWrittenOnes) {
  Document d;
  d.major = 16;
  Story& s = d.stories.emplace_back();
  // The mark is character 4. Destination 9 is keyed there and gets written; destination 10 is
  // keyed at 1, which is the letter b, and does not.
  s.runs = {run("abcd\xEF\xBB\xBF", 0)};
  s.destinations[4] = {destination(9, "A", model::hyperlink::TextDestination{})};
  s.destinations[1] = {destination(10, "B", model::hyperlink::TextDestination{})};
  // The document is the same for both writers, so the differing results come from the mark table
  // alone.
  const Writer without(d, "a.indd");
  EXPECT_TRUE(families::written_text_destinations(without).empty());
  Writer w(d, "a.indd");
  story::add_marker_writers(w.marks);
  EXPECT_EQ(families::written_text_destinations(w), (std::unordered_set<std::uint32_t>{9}));
}

// A converted story keeps the text of its hyperlink source, its destinations as anchors, its page reference under its topic and its
// variable's result, and the package names nothing it does not hold.
TEST(StoryMarkers, MarkersComeBackThroughTheImport) {
  Document d;
  d.major = 16;
  d.spreads.emplace_back().uid = 0x20;
  model::index::Topic topic;
  topic.name = "Apples";
  // The topic lists the marker's uid, 0x40. That is the only link between them, since the marker
  // itself carries no topic number.
  topic.page_references = {0x40};
  d.index.emplace();
  d.index->uid = 0x60;
  d.index->topics.push_back(topic);
  // Head is added before Chapter, yet the import returns Chapter first, so the checks below must
  // not assume the order used here.
  d.text_variables.push_back(variable("Head", 0xCAAA));
  d.text_variables.push_back(variable("Chapter", 0xCAA9));
  d.prefs.values.push_back({"ChapterNumberPreference", "ChapterNumber", "7"});
  Story& s = d.stories.emplace_back();
  s.uid = 0x100;
  // By character the marks are at 2 (destination), 7 (page reference), 8 (Head) and 9 (Chapter),
  // after the two letters of Go and the four of here. The keys below have to follow any change to
  // this text.
  s.runs = {run("Go\xEF\xBB\xBFhere\xEF\xBB\xBF\x18\x18\r", 0)};
  s.variables[9] = {.name = "Chapter", .uid = 0x51};
  s.destinations[2] = {destination(1, "Here", model::hyperlink::TextDestination{})};
  s.index_markers[7] = {.topic = std::nullopt, .uid = 0x40, .current_page = false};
  s.variables[8] = {.name = "Head", .uid = 0x50};
  d.text_sources[0x70] = files::text_source(0x70, "Link");
  d.text_sources[0x71] = files::text_source(0x71, "Whole");
  // The first range is character-level over Go. The second is run-level over positions 2 to 5, so
  // it begins on the destination's mark. The third names a source the document does not hold, and
  // writing must still succeed without a warning.
  s.source_ranges = {{.start = 0, .length = 2, .source = 0x70, .flag = false},
                     {.start = 2, .length = 4, .source = 0x71, .flag = true},
                     {.start = 3, .length = 1, .source = 0x99, .flag = true}};
  auto& master = d.master_spreads.emplace_back();
  master.uid = 0x30;
  // The frame puts the story on a master, which is the condition for Head to have a result.
  master.items.push_back(frame_of(s.uid));
  master.items.back().uid = 0x31;

  std::vector<std::uint8_t> out;
  auto written = write(d, "a.indd", out);
  ASSERT_TRUE(written) << written.error();
  // A successful write returns its warnings, and none are expected here.
  EXPECT_TRUE(written->empty()) << written->front();
  auto imported = vt::idml::import::import_idml(out);
  ASSERT_TRUE(imported) << imported.error().reason;
  // The count is asserted because the story is then taken from begin(); the same holds for the
  // anchors and index references before they are indexed.
  ASSERT_EQ(imported->stories->size(), 1u);
  const auto& story = *imported->stories->begin()->second;
  ASSERT_EQ(story.anchors.size(), 1u);
  EXPECT_EQ(story.anchors[0]->name, "Here");
  ASSERT_EQ(story.index_refs.size(), 1u);
  // The topic's name comes back although the marker held no topic, so it was found through the
  // topic's own list of page references.
  EXPECT_EQ(story.index_refs[0]->topics, std::vector<std::string>{"Apples"});
  EXPECT_TRUE(story.text().starts_with("Go")) << story.text();
  // The instances are the variables' now, which the designmap holds.
  ASSERT_EQ(imported->text_variables->size(), 2u);
  EXPECT_EQ((*imported->text_variables)[0].name, "Chapter");
  EXPECT_EQ((*imported->text_variables)[1].name, "Head");
  // Each variable is one character chosen by its index in the imported list. Head is index 1 and
  // Chapter index 0, so 1 followed by 0 is the order of the two marks in the text.
  EXPECT_NE(story.text().find(base::utf8::encode(*doc::vars::var_char(1)) + base::utf8::encode(*doc::vars::var_char(0))),
            std::string::npos)
      << story.text();
  // The result text is checked on the story part itself, written again here, because the import is
  // only examined for the variables and their characters. This writer also needs the mark writers
  // added.
  Writer w(d, "a.indd");
  story::add_marker_writers(w.marks);
  EXPECT_NE(story::story(w, s).find("Name=\"Chapter\" ResultText=\"[7]\""), std::string::npos);
  files::expect_checker_clean(out, "markers-round-trip.idml");
}

}  // namespace
}  // namespace vt::indd::idml
