// Story parts: paragraph and character ranges with their breaks and special characters, runs cut
// on UTF-16 units, the story element's attributes and preferences, document users, the backing
// story and tags, the guard against a nested text that holds its own mark, and converted stories
// read back by the program's own IDML import.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/tests/tool_run.h"
#include "doc/document.h"
#include "idml/import/entry.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/format.h"
#include "indd/idml/state.h"
#include "indd/idml/story/backing.h"
#include "indd/idml/tests/package_files.h"
#include "indd/idml/story/part.h"
#include "indd/idml/story/ranges.h"
#include "indd/idml/write.h"
#include "indd/tests/kit/styles.h"
#include "indd/tests/kit/text_story.h"

namespace vt::indd::idml {
namespace {

using model::document::Document;
using model::story::Story;
using model::story::TextRun;
namespace fs = std::filesystem;

// Runs made by run() share this one object, so a test can check by pointer that attributes were
// passed on, or set a separate object to check comparison by value.
const auto k_plain = std::make_shared<const model::attrs::Attrs>();

// The start is a position in UTF-16 units, not bytes, and the caller must keep it in step with the
// text of earlier runs. The paragraph number names the paragraph record; the styles stay unset,
// which means the defaults.
TextRun run(std::string text, std::size_t start, std::size_t paragraph = 0) {
  TextRun r;
  r.text = std::move(text);
  r.start = start;
  r.paragraph = paragraph;
  r.para_attrs = k_plain;
  r.char_attrs = k_plain;
  return r;
}

/// The XML without its declaration, line feeds and indentation.
std::string flat(std::string xml) {
  xml.erase(0, vt::idml::xml::k_declaration.size());
  // Line feeds and tabs inside text content go as well, so an expected string compared with this
  // result must not contain any.
  std::erase_if(xml, [](char c) { return c == '\n' || c == '\t'; });
  return xml;
}

// The runs are written inside a root element R, which finish() closes. With no runs the result is
// therefore "<R />".
std::string body(const Writer& w, const std::vector<TextRun>& runs, const Story& s) {
  vt::idml::xml::Xml x;
  x.start("R");
  story::ranges(w, x, runs, s, "u1", true);
  return flat(x.finish());
}

// Major 16 lies after the versions that brought in UserText and the endnote flag and before those
// with the Ai attributes, so story parts made from it have the first two and not the last.
Document document() {
  Document d;
  d.major = 16;
  return d;
}

// Shorthands for the default paragraph and character ranges.
struct Shapes {
  // The first two strings are opening tags, which the tests close themselves. The third is the
  // self-closing form of a character range that has no content.
  std::string p, c, c_empty;
  explicit Shapes(const Writer& w)
      : p("<ParagraphStyleRange AppliedParagraphStyle=\"" + w.style_ref(std::nullopt, true) + "\">"),
        c("<CharacterStyleRange AppliedCharacterStyle=\"" + w.style_ref(std::nullopt, false) + "\">"),
        c_empty("<CharacterStyleRange AppliedCharacterStyle=\"" + w.style_ref(std::nullopt, false) + "\" />") {}
  // The text goes in as it is, so a caller must pass it already escaped, as the markup case does.
  [[nodiscard]] std::string content(std::string_view text) const { return "<Content>" + std::string(text) + "</Content>"; }
};

TEST(StoryRanges, ParagraphsCharacterRangesBreaksAndSpecialCharacters) {
  const Document d = document();
  Writer w(d, "a.indd");
  const Shapes s(w);
  const std::string end_c = "</CharacterStyleRange>", end_p = "</ParagraphStyleRange>";
  const std::string br = "<Br />";
  struct Case {
    const char* name;
    std::vector<TextRun> runs;
    std::string want;
  };
  // The last return of the runs is dropped, and earlier ones become Br inside the character range
  // they end. So "A\rB\r" has one Br, and in the case with two paragraph records the Br stays in
  // the first range. A story of a single return still gets an empty character range, while a last
  // run of one return after other text adds no range. Attributes are the same throughout, yet
  // separate runs keep separate character ranges.
  const std::vector<Case> cases = {
      {"the final return is not written", {run("Hello\r", 0)}, s.p + s.c + s.content("Hello") + end_c + end_p},
      {"a return between paragraphs is a Br", {run("A\rB\r", 0)}, s.p + s.c + s.content("A") + br + s.content("B") + end_c + end_p},
      {"a story of one return", {run("\r", 0)}, s.p + s.c_empty + end_p},
      {"a last run of one return is dropped", {run("A", 0), run("\r", 1)}, s.p + s.c + s.content("A") + end_c + end_p},
      {"runs are not merged", {run("A", 0), run("B\r", 1)}, s.p + s.c + s.content("A") + end_c + s.c + s.content("B") + end_c + end_p},
      {"another paragraph record starts a paragraph range",
       {run("A\r", 0, 0), run("B\r", 2, 1)},
       s.p + s.c + s.content("A") + br + end_c + end_p + s.p + s.c + s.content("B") + end_c + end_p},
      {"a line feed is a line separator", {run("a\nb", 0)}, s.p + s.c + s.content("a\u2028b") + end_c + end_p},
      {"U+0017 is dropped", {run("a\x17" "b", 0)}, s.p + s.c + s.content("ab") + end_c + end_p},
      {"a mark without its object stays as text",
       {run("a\x16" "b\x04\xEF\xBB\xBF", 0)},
       s.p + s.c + s.content("a<?ACE 16?>b<?ACE 4?>\xEF\xBB\xBF") + end_c + end_p},
      {"markup is escaped", {run("<&>", 0)}, s.p + s.c + s.content("&lt;&amp;&gt;") + end_c + end_p},
  };
  // One writer serves all the cases, so the check after the loop covers the warnings of every
  // case. The story is empty, so no mark character here finds an object.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(body(w, c.runs, Story{}), "<R>" + c.want + "</R>");
  }
  EXPECT_EQ(body(w, {}, Story{}), "<R />") << "no runs, nothing written";
  EXPECT_TRUE(w.warnings.empty());
}

// Attribute lists and styles: a paragraph range takes its first run's, a character range its own;
// equal lists in distinct objects are one paragraph.
TEST(StoryRanges, StylesAndAttributeListsDecideTheRanges) {
  Document d = document();
  d.styles[13] = {.uid = 13, .name = "Body", .builtin = false, .paragraph = true};
  d.styles[14] = {.uid = 14, .name = "Em", .builtin = false, .paragraph = false};
  Writer w(d, "a.indd");
  const Shapes s(w);
  TextRun a = run("A", 0), b = run("B", 1), c = run("C", 2);
  // Run c has no paragraph style but the same paragraph number as a and b. The differing style
  // alone makes it start a new paragraph range, with no Br before it because no return was
  // written.
  a.para_style = b.para_style = 13;
  b.para_attrs = std::make_shared<const model::attrs::Attrs>();  // equal, not the same object
  b.char_style = 14;
  const std::string got = body(w, {a, b, c}, Story{});
  const std::string body_p = "<ParagraphStyleRange AppliedParagraphStyle=\"" + w.style_ref(13, true) + "\">";
  const std::string em_c = "<CharacterStyleRange AppliedCharacterStyle=\"" + w.style_ref(14, false) + "\">";
  EXPECT_EQ(got, "<R>" + body_p + s.c + s.content("A") + "</CharacterStyleRange>" + em_c + s.content("B") +
                     "</CharacterStyleRange></ParagraphStyleRange>" + s.p + s.c + s.content("C") +
                     "</CharacterStyleRange></ParagraphStyleRange></R>");
  // If the reference to style 13 fell back to the default, the expected text above would be built
  // from the same wrong value and prove little.
  EXPECT_NE(w.style_ref(13, true), w.style_ref(std::nullopt, true));
}

// The objects at marks go through the writer's table at their positions in UTF-16 units; a kind
// whose writer is not built is left out and counted once per story.
TEST(StoryRanges, MarksAreFoundByUnitPositionAndUnbuiltOnesAreLeftOut) {
  const Document d = document();
  Writer w(d, "a.indd");
  const Shapes s(w);
  Story story;
  story.uid = 9;
  // The keys count UTF-16 units from the story's start: the pair takes 0 and 1, x is 2, the table
  // mark 3, y 4, the footnote marks 5 and 6, the index marker 7 and z 8. Counted in UTF-8 bytes
  // the table mark would be at 5 and miss its object.
  story.tables[3] = {};  // after a pair (2 units) and "x"
  story.footnotes[5] = {};
  story.footnotes[6] = {};
  story.index_markers[7] = {};
  // Only the table kind gets a writer, so footnotes and index markers take the left-out path. The
  // callback also records whether a character range is open at the mark, since the element has to
  // go inside it.
  w.marks[static_cast<std::size_t>(story::MarkKind::table)] = [](const Writer&, vt::idml::xml::Xml& x, const story::Mark& m) {
    x.start("Table").attr("At", std::to_string(m.at)).attr("Csr", m.text.csr_open() ? "open" : "closed").end();
  };
  // U+1F600, x, table mark, y, two footnote marks, an index marker (U+FEFF), z.
  const std::string got = body(w, {run("\xF0\x9F\x98\x80x\x16y\x04\x04\xEF\xBB\xBFz", 0)}, story);
  // The marks left out write nothing and do not end the text, so y and z share one Content
  // element.
  EXPECT_EQ(got, "<R>" + s.p + s.c + s.content("\xF0\x9F\x98\x80x") + "<Table At=\"3\" Csr=\"open\" />" + s.content("yz") +
                     "</CharacterStyleRange></ParagraphStyleRange></R>");
  // Writing the ranges only counts the marks left out. This call turns the counts into warnings,
  // one per kind, and sets them back to zero, so it belongs after the story's text has been
  // written.
  story::warn_marks_left_out(w, story.uid);
  EXPECT_EQ(w.warnings, (std::vector<std::string>{"story 9: footnotes left out, not built yet: 2",
                                                  "story 9: index markers left out, not built yet: 1"}));
  story::warn_marks_left_out(w, story.uid);
  EXPECT_EQ(w.warnings.size(), 2u) << "the counts start again";
}

/// A footnote writer as the notes' writer will be: its element around its own text.
void footnote_writer(Writer& w) {
  w.marks[static_cast<std::size_t>(story::MarkKind::footnote)] = [](const Writer& w, vt::idml::xml::Xml& x, const story::Mark& m) {
    const model::story::Footnote& f = m.story.footnotes.at(m.at);
    x.start("Footnote");
    // This calls back into the function that invoked the callback, which is how nested notes
    // arise. The same story is passed on, so marks in the note's text are looked up by position in
    // the same maps as those in the main text.
    story::ranges(w, x, f.runs, m.story, m.base_id, false);
    x.end();
  };
}

// A crafted file gives a footnote the character that carries its own mark: without the guard the
// writer recurses until the stack runs out.
TEST(StoryRanges, ANestedTextHoldingItsOwnMarkIsWrittenAsText) {
  const Document d = document();
  Writer w(d, "a.indd");
  footnote_writer(w);
  const Shapes s(w);
  Story story;
  story.uid = 4;
  // The footnote is stored at unit 1 and its own text also starts at unit 1 with a mark, so
  // looking up that mark finds the same footnote again.
  story.footnotes[1].runs = {run("\x04", 1)};
  const std::string got = body(w, {run("a\x04", 0)}, story);
  EXPECT_EQ(got, "<R>" + s.p + s.c + s.content("a") + "<Footnote>" + s.p + s.c + s.content("<?ACE 4?>") +
                     "</CharacterStyleRange></ParagraphStyleRange></Footnote></CharacterStyleRange></ParagraphStyleRange></R>");
  EXPECT_EQ(w.warnings, std::vector<std::string>{"story 4: a note or cell contains its own anchor; written as text"});
  // The stack of open marks must be empty again after the refused mark too, or later marks would
  // be judged against stale entries.
  EXPECT_TRUE(w.mark_stack.empty());
}

// Footnotes each holding the next one's mark: 16 levels are written, the 17th mark is text.
TEST(StoryRanges, NestingStopsAtItsDepthOnBothSides) {
  const Document d = document();
  // The three sizes are the limit of 16, one past it and several past it. At 16 everything is
  // written; beyond that the output stops at the same depth.
  for (const std::size_t levels : {story::k_max_mark_depth, story::k_max_mark_depth + 1, story::k_max_mark_depth + 5}) {
    SCOPED_TRACE(levels);
    Writer w(d, "a.indd");
    footnote_writer(w);
    Story story;
    story.uid = 4;
    // Footnote k sits at unit k and its text starts at unit k + 1, holding the mark of footnote k
    // + 1; the last one holds "x". With 17 levels, footnotes 0 to 15 are written and the mark at
    // unit 16 becomes text.
    for (std::size_t k = 0; k < levels; ++k) story.footnotes[k].runs = {run(k + 1 < levels ? "\x04" : "x", k + 1)};
    const std::string got = body(w, {run("\x04", 0)}, story);
    std::size_t footnotes = 0;
    for (std::size_t at = got.find("<Footnote>"); at != std::string::npos; at = got.find("<Footnote>", at + 1)) ++footnotes;
    EXPECT_EQ(footnotes, story::k_max_mark_depth);
    if (levels <= story::k_max_mark_depth) {
      EXPECT_TRUE(w.warnings.empty());
      EXPECT_NE(got.find("<Content>x</Content>"), std::string::npos);
    } else {
      // There is one warning even with 21 levels, because nothing below the refused mark is
      // visited.
      EXPECT_EQ(w.warnings, std::vector<std::string>{"story 4: texts nested deeper than 16; the mark at 16 written as text"});
      EXPECT_NE(got.find("<Content><?ACE 4?></Content>"), std::string::npos);
    }
  }
}

TEST(StoryRanges, RunsAreCutOnUtf16Units) {
  struct Case {
    const char* name;
    std::vector<std::size_t> points;
    std::vector<std::pair<std::string, std::size_t>> want;  // text, start
  };
  // "a", U+1F600 (units 11-12), "b": the run spans units 10 to 14.
  const std::string text = "a\xF0\x9F\x98\x80" "b";
  // Cut points are positions in the story, not offsets into the run. Points at either end of the
  // run or outside it do nothing, repeated points cut once, and the order does not matter. A cut
  // at 12 splits the pair, and each half becomes U+FFFD, which is one unit long, so the second
  // piece still starts at 12 and b stays at 13.
  const std::vector<Case> cases = {
      {"no point inside", {10, 14, 3, 99}, {{text, 10}}},
      {"before the pair", {11}, {{"a", 10}, {"\xF0\x9F\x98\x80" "b", 11}}},
      {"after the pair, given twice", {13, 13}, {{"a\xF0\x9F\x98\x80", 10}, {"b", 13}}},
      {"between the halves", {12}, {{"a\xEF\xBF\xBD", 10}, {"\xEF\xBF\xBD" "b", 12}}},
      {"two points unsorted", {13, 11}, {{"a", 10}, {"\xF0\x9F\x98\x80", 11}, {"b", 13}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextRun r = run(text, 10, 3);
    r.char_style = 8;
    // The run before it ends at unit 10, where one of the points lies, and must come through
    // uncut.
    const std::vector<TextRun> before = {run("z", 9), r};
    const std::vector<TextRun> got = story::split_runs_at(before, c.points);
    // The checks below index into the result by the expected count, so a wrong size has to stop
    // the test here.
    ASSERT_EQ(got.size(), c.want.size() + 1);
    EXPECT_EQ(got[0].text, "z");
    for (std::size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_EQ(got[i + 1].text, c.want[i].first) << i;
      EXPECT_EQ(got[i + 1].start, c.want[i].second) << i;
      EXPECT_EQ(got[i + 1].paragraph, 3u);
      EXPECT_EQ(got[i + 1].char_style, 8u);
      // The pieces point to the same attribute object as the run they were cut from.
      EXPECT_EQ(got[i + 1].char_attrs, k_plain);
    }
  }
}

std::string part_of(const Writer& w, const Story& s) { return flat(story::story(w, s)); }

TEST(StoryPart, ElementAttributesAndPreferences) {
  Document d = document();
  // The map goes from the story's uid to its link resource id. The uid also gives Self, a "u"
  // followed by the number in hex, so 0x1a becomes "u1a".
  d.link_source_ids = {{0x1a, 77}};
  d.toc_styles.push_back({.uid = 5, .name = "Contents", .builtin = false});
  Story s;
  s.uid = 0x1a;
  s.toc_style = 5;
  s.chunks.title = "Lead";
  s.runs = {run("Hi\r", 0)};
  Writer w(d, "a.indd");
  const std::string text = part_of(w, s);
  EXPECT_NE(text.find("<Story Self=\"u1a\" UserText=\"true\" IsEndnoteStory=\"false\" LinkResourceId=\"77\" StoryTitle=\"Lead\" "
                      "AppliedTOCStyle=\"TOCStyle/Contents\">"),
            std::string::npos)
      << text;
  // The story has no preference chunks, so these are the values written by default.
  EXPECT_NE(text.find("<StoryPreference OpticalMarginAlignment=\"false\" OpticalMarginSize=\"12\" FrameType=\"TextFrameType\" "
                      "StoryOrientation=\"Horizontal\" StoryDirection=\"LeftToRightDirection\" />"
                      "<InCopyExportOption />"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<Content>Hi</Content>"), std::string::npos);
  EXPECT_EQ(text.find("AiGeneratedStory"), std::string::npos);

  struct Case {
    const char* name;
    model::story::StoryChunks chunks;
    std::optional<std::uint32_t> orientation;
    std::string want;
  };
  // A missing chunk and an unknown code differ: without a chunk the default is written, with an
  // unknown code the attribute is left out. So optical margin flag 7 drops the alignment but keeps
  // size 3, and direction 4 writes no direction. If the frame chunk's orientation code is unknown,
  // the story's own orientation is used (1 gives Vertical), and if that is unset too, the
  // attribute is missing.
  const std::vector<Case> cases = {
      {"margin on, frame grid, vertical, right to left",
       {.optical_margin = std::pair{14.5, std::uint16_t{1}}, .title = {}, .grid = {}, .direction = 1, .frame = std::pair{std::uint16_t{1}, std::uint16_t{1}}},
       {},
       "OpticalMarginAlignment=\"true\" OpticalMarginSize=\"14.5\" FrameType=\"FrameGridType\" StoryOrientation=\"Vertical\" "
       "StoryDirection=\"RightToLeftDirection\""},
      {"unknown codes write nothing of their own, the orientation from the frames",
       {.optical_margin = std::pair{3.0, std::uint16_t{7}}, .title = {}, .grid = {}, .direction = 4, .frame = std::pair{std::uint16_t{9}, std::uint16_t{5}}},
       1,
       "OpticalMarginSize=\"3\" StoryOrientation=\"Vertical\""},
      {"frame orientation unknown and the frames' too", {.optical_margin = {}, .title = {}, .grid = {}, .direction = {}, .frame = std::pair{std::uint16_t{2}, std::uint16_t{0}}}, {},
       "OpticalMarginAlignment=\"false\" OpticalMarginSize=\"12\" FrameType=\"TextFrameType\" StoryDirection=\"LeftToRightDirection\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Story t;
    t.uid = 2;
    t.chunks = c.chunks;
    t.orientation = c.orientation;
    // The search string runs from the element's name to its end, so an extra attribute or another
    // order fails the case.
    EXPECT_NE(part_of(w, t).find("<StoryPreference " + c.want + " />"), std::string::npos) << part_of(w, t);
  }
}

TEST(StoryPart, VersionsGateTheStoryAttributes) {
  // The second number is used both as the header's minor and as the last save's. The row 22.0
  // shows that major and minor are compared together: its minor is below 5, yet the attributes are
  // written.
  for (const auto& [header, last_save, ai] : {std::tuple{21u, 5u, true}, std::tuple{21u, 4u, false}, std::tuple{22u, 0u, true}}) {
    SCOPED_TRACE(fmt::format("{}.{}", header, last_save));
    Document d;
    d.major = header;
    d.minor = last_save;
    d.writer_version = std::pair{header, last_save};
    Writer w(d, "a.indd");
    // The attributes depend on the DOM version, which can be lower than the version given. If 21.4
    // or 21.5 were mapped elsewhere, the boundary would not be tested.
    ASSERT_EQ(w.dom_numbers(), (std::pair{header, last_save})) << w.dom_version;
    Story s;
    s.uid = 3;
    const std::string text = part_of(w, s);
    EXPECT_EQ(text.find("AiGeneratedStory=\"false\" AiModelName=\"$ID/\" AiDigitalSourceType=\"$ID/\" AiFirstParty=\"false\" "
                        "AiTextContent=\"$ID/\"") != std::string::npos,
              ai)
        << text;
  }
  // Before 11.2 neither UserText nor IsEndnoteStory; from 13 the endnote flag.
  for (const auto& [major, minor, user_text, endnote] :
       {std::tuple{11u, 1u, false, false}, std::tuple{11u, 2u, true, false}, std::tuple{13u, 0u, true, true}}) {
    SCOPED_TRACE(fmt::format("format {}.{}", major, minor));
    Document d;
    d.major = major;
    d.minor = minor;
    Writer w(d, "a.indd");
    Story s;
    s.uid = 3;
    // The flag is set in every row, so where it is missing from the output the version is the
    // reason and not the story.
    s.endnote_story = true;
    const std::string text = part_of(w, s);
    EXPECT_EQ(text.find("UserText=\"true\"") != std::string::npos, user_text) << text;
    EXPECT_EQ(text.find("IsEndnoteStory=\"true\"") != std::string::npos, endnote) << text;
  }
}

TEST(StoryPart, DocumentUsersAndContentFlush) {
  Document d;
  // Seventeen users are needed to reach index 16, whose suffix is "10" in hex; index 10 gives "a".
  // The suffix comes from the position in the list and not from the name.
  for (int i = 0; i < 17; ++i) d.users.emplace_back(std::uint8_t{0}, fmt::format("user{}", i));
  // With this value the user is still found by name and keeps its index, but the returned name is
  // replaced by the unknown-user text. A name that is not in the list comes back unchanged with
  // "n".
  d.users[3].first = 2;
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(story::document_user(d, "user16"), (P{"user16", "dDocumentUser10"}));
  EXPECT_EQ(story::document_user(d, "user10"), (P{"user10", "dDocumentUsera"}));
  EXPECT_EQ(story::document_user(d, "user3"), (P{"$ID/Unknown User Name", "dDocumentUser3"}));
  EXPECT_EQ(story::document_user(d, "User3"), (P{"User3", "n"})) << "byte for byte";
  vt::idml::xml::Xml x;
  x.start("R");
  std::string pending;
  // Empty pending text writes no element, which is why the result holds a single Content. After
  // text has been written the buffer is cleared, so the same text is not written twice.
  story::run_content(x, pending);
  pending = "a\nb";
  story::run_content(x, pending);
  EXPECT_TRUE(pending.empty());
  EXPECT_EQ(flat(x.finish()), "<R><Content>a\u2028b</Content></R>");
}

TEST(StoryBacking, BackingStoryAndTags) {
  Document d = document();
  // The backing story's uid has a link id here, so the check that LinkResourceId is absent below
  // means something.
  d.link_source_ids = {{0x30, 1}};
  {
    // Without a backing story the part is still written, as an empty package root.
    Writer w(d, "a.indd");
    EXPECT_EQ(flat(story::backing_story(w)),
              "<idPkg:BackingStory xmlns:idPkg=\"" + std::string(k_packaging_namespace) + "\" DOMVersion=\"" + w.dom_version + "\" />");
  }
  d.xml.backing_story.emplace().uid = 0x30;
  d.xml.backing_story->runs = {run("tagged", 0)};
  // The tags are listed out of order to test sorting. The grey of the third matches no named
  // colour, and its tag is expected without Properties.
  d.xml_tags = {{.name = "b", .color = {}}, {.name = "B", .color = {}}, {.name = "a:%", .color = model::reader::Rgb{0.2, 0.2, 0.2}}};
  // The colour and its expected name come from the same table entry, so the test does not depend
  // on which colour is listed first.
  const idml::format::Rgb named = idml::format::k_ui_colors[0].rgb;
  d.xml_tags.push_back({.name = "c", .color = model::reader::Rgb{named.red, named.green, named.blue}});
  Writer w(d, "a.indd");
  const std::string backing = flat(story::backing_story(w));
  EXPECT_NE(backing.find("<XmlStory Self=\"u30\""), std::string::npos) << backing;
  EXPECT_EQ(backing.find("LinkResourceId"), std::string::npos);
  EXPECT_NE(backing.find("<Content>tagged</Content>"), std::string::npos);
  const std::string tags = flat(story::tags(w));
  const std::string b_upper = "<XMLTag Self=\"XMLTag/B\" Name=\"B\" />";
  const std::string a = "<XMLTag Self=\"XMLTag/a%3a%25\" Name=\"a:%\" />";
  const std::string b = "<XMLTag Self=\"XMLTag/b\" Name=\"b\" />";
  const std::string c = "<XMLTag Self=\"XMLTag/c\" Name=\"c\"><Properties><TagColor type=\"enumeration\">" +
                        std::string(idml::format::k_ui_colors[0].name) + "</TagColor></Properties></XMLTag>";
  // Joining the four elements also checks their order, which is by byte: "B" comes before "a". In
  // Self the colon and percent sign are encoded, without the backslash that style names get; Name
  // keeps them as they are.
  EXPECT_NE(tags.find(b_upper + a + b + c), std::string::npos) << tags;
}

using files::expect_checker_clean;
using files::save;

// Models built here go through the writer and the program's own IDML import: each story's text and
// paragraphs come back, and the package checker finds nothing wrong.
TEST(StoryRoundTrip, ModelsOpenInTheImportWithTheirText) {
  struct Case {
    const char* name;
    std::vector<std::vector<TextRun>> stories;
    std::vector<std::string> texts;  // as the import's stories hold them: no break after the last paragraph
  };
  // Starts follow the UTF-16 length of the text before: "A" and the pair take units 0 to 2, so "b"
  // starts at 3 and the next paragraph at 5. The story of a single return comes back as an empty
  // text, not as a missing story.
  const std::vector<Case> cases = {
      {"two paragraphs", {{run("First para\rSecond\r", 0)}}, {"First para\nSecond"}},
      {"paragraph records, runs and a pair",
       {{run("A\xF0\x9F\x98\x80", 0, 0), run("b\r", 3, 0), run("C & <D>\r", 5, 1)}, {run("\r", 0)}},
       {"A\xF0\x9F\x98\x80" "b\nC & <D>", ""}},
      {"a forced line break and a dropped U+0017", {{run("one\ntwo\x17\r", 0)}}, {"one\u2028two"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document d = document();
    d.spreads.emplace_back().uid = 0x20;
    for (std::size_t i = 0; i < c.stories.size(); ++i) {
      Story& s = d.stories.emplace_back();
      s.uid = static_cast<std::uint32_t>(0x100 + i);
      s.runs = c.stories[i];
    }
    std::vector<std::uint8_t> out;
    auto written = write(d, "a.indd", out);
    ASSERT_TRUE(written) << written.error();
    EXPECT_TRUE(written->empty());
    auto imported = vt::idml::import::import_idml(out);
    ASSERT_TRUE(imported) << imported.error().reason;
    std::vector<std::string> texts;
    for (const auto& [id, story] : *imported->stories) texts.push_back(story->text());
    // Both lists are sorted so that the comparison does not depend on the order in which the
    // import holds its stories.
    std::ranges::sort(texts);
    std::vector<std::string> want = c.texts;
    std::ranges::sort(want);
    EXPECT_EQ(texts, want);
    expect_checker_clean(out, "round-trip.idml");
  }
}

// The applied styles come back by name: each paragraph's, and each run's in text order.
TEST(StoryRoundTrip, AppliedStylesComeBackByName) {
  Document d = document();
  d.spreads.emplace_back().uid = 0x20;
  d.styles[13] = {.uid = 13, .name = "Body", .builtin = false, .paragraph = true};
  d.styles[15] = {.uid = 15, .name = "Head", .builtin = false, .paragraph = true};
  d.styles[14] = {.uid = 14, .name = "Em", .builtin = false, .paragraph = false};
  Story& s = d.stories.emplace_back();
  s.uid = 0x100;
  // The starts add up the lengths: "Title" and its return end at 6, "plain " at 12 and "stressed"
  // at 20.
  s.runs = {run("Title\r", 0, 0), run("plain ", 6, 1), run("stressed", 12, 1), run(" end\r", 20, 1)};
  s.runs[0].para_style = 15;
  s.runs[1].para_style = s.runs[2].para_style = s.runs[3].para_style = 13;
  s.runs[2].char_style = 14;
  std::vector<std::uint8_t> out;
  ASSERT_TRUE(write(d, "a.indd", out));
  auto imported = vt::idml::import::import_idml(out);
  ASSERT_TRUE(imported) << imported.error().reason;
  ASSERT_EQ(imported->stories->size(), 1u);
  const doc::Story& back = *imported->stories->begin()->second;
  EXPECT_EQ(back.text(), "Title\nplain stressed end");
  ASSERT_EQ(back.para_count(), 2u);
  EXPECT_EQ(back.para_format(0).style, "Head");
  EXPECT_EQ(back.para_format(1).style, "Body");
  std::vector<std::pair<std::uint64_t, std::string>> runs;
  for (const doc::CharRun& r : back.runs()) runs.emplace_back(r.len, r.format.style);
  // The import joins neighbouring runs of the same style across the paragraph break: 6 units for
  // "Title" and its break plus 6 for "plain " make 12. The last run is 4 long because the final
  // return was not written.
  EXPECT_EQ(runs, (std::vector<std::pair<std::uint64_t, std::string>>{{12, "[None]"}, {8, "Em"}, {4, "[None]"}}));
}

// A kit INDD file with a story of two paragraphs, in either byte order, converts, and the package
// opens with that text.
TEST(StoryRoundTrip, AConvertedFileOpensWithItsText) {
  for (const kit::Order o : {kit::Order::little, kit::Order::big}) {
    SCOPED_TRACE(o == kit::Order::big ? "big" : "little");
    // The second paragraph has a letter outside ASCII and a surrogate pair, so units read in the
    // wrong byte order or a pair split in two would show in the text.
    auto c = indd::convert(kit::text_document({u"Hello, world", u"Zweite Zeile \u00e4\U0001F600"}, o), "Letter.indd");
    ASSERT_TRUE(c) << c.error().text();
    auto imported = vt::idml::import::import_idml(c->idml);
    ASSERT_TRUE(imported) << imported.error().reason;
    // The count has to be right before the first story is read through begin(), which must not be
    // used on an empty map.
    ASSERT_EQ(imported->stories->size(), 1u);
    EXPECT_EQ(imported->stories->begin()->second->text(), "Hello, world\nZweite Zeile \u00e4\U0001F600");
    expect_checker_clean(c->idml, "converted-story.idml");
  }
}

// The paragraph style a converted file's story applies keeps the name read from its style object.
TEST(StoryRoundTrip, AConvertedParagraphKeepsItsStylesName) {
  for (const kit::Order o : {kit::Order::little, kit::Order::big}) {
    SCOPED_TRACE(o == kit::Order::big ? "big" : "little");
    auto c = indd::convert(kit::document(kit::styled_text_description(u"Body Copy", o)).bytes, "Styled.indd");
    ASSERT_TRUE(c) << c.error().text();
    auto imported = vt::idml::import::import_idml(c->idml);
    ASSERT_TRUE(imported) << imported.error().reason;
    ASSERT_EQ(imported->stories->size(), 1u);
    // The name is compared as the import reports it, so the check covers the whole way: reading
    // the style object, writing the reference and resolving it again.
    EXPECT_EQ(imported->stories->begin()->second->para_format(0).style, "Body Copy");
    expect_checker_clean(c->idml, "converted-styled.idml");
  }
}

}  // namespace
}  // namespace vt::indd::idml
