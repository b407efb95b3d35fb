/*
 * Turns small story trees into packages, imports them, and compares the text, formats and side
 * records of the resulting stories with expected values. The element builders nest into one
 * another, and `open` or `open_one` imports the result; limits, damaged stories and frame links
 * are also tested by driving StoryBuilder, Importer, checked_story or thread_order directly. A
 * mark in the text stands for a record in a separate list, such as a note, an anchor or a table,
 * so many tests check both sides. Ids are compared as well, since they show the order in which the
 * package is read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/utf8.h"
#include "doc/limits.h"
#include "doc/mark_records.h"
#include "idml/import/entry.h"
#include "idml/import/importer.h"
#include "idml/import/stories.h"
#include "idml/import/story_builder.h"
#include "idml/import/threads.h"
#include "idml/tests/kit/package_kit.h"

namespace vt::idml::import {
namespace {

using xml::El;

// The break characters as UTF-8, ready to be joined into expected texts, which are compared byte
// by byte.
const std::string k_column = base::utf8::encode(doc::k_column_break);
const std::string k_frame = base::utf8::encode(doc::k_frame_break);
const std::string k_page = base::utf8::encode(doc::k_page_break);
const std::string k_odd = base::utf8::encode(doc::k_odd_page_break);
const std::string k_even = base::utf8::encode(doc::k_even_page_break);
const std::string k_line = base::utf8::encode(doc::k_forced_line_break);
// Marks for the records a story holds beside its text. They count towards run lengths in bytes:
// the table mark and the note mark take three each, as the runs in the checked_story test show.
const std::string k_table(doc::mark_bytes(doc::MarkKind::table));
const std::string k_note(doc::mark_bytes(doc::MarkKind::footnote));
const std::string k_anchor(doc::mark_bytes(doc::MarkKind::anchor));
const std::string k_xref(doc::mark_bytes(doc::MarkKind::xref));
const std::string k_index(doc::mark_bytes(doc::MarkKind::index_ref));
const std::string k_object(doc::mark_bytes(doc::MarkKind::object));

El content(std::string text) { return El::make("Content").text(std::move(text)); }
// An empty style leaves the attribute out, so the text comes out with the style "[None]" and not
// with an empty name.
El range(std::vector<El> children, std::string_view style = "") {
  El r = El::make("CharacterStyleRange");
  if (!style.empty()) r.set("AppliedCharacterStyle", style);
  for (El& c : children) r.push(std::move(c));
  return r;
}
// Without a style the paragraph comes out as "[Basic Paragraph]", which many expectations below
// count on.
El para(std::vector<El> children, std::string_view style = "") {
  El p = El::make("ParagraphStyleRange");
  if (!style.empty()) p.set("AppliedParagraphStyle", style);
  for (El& c : children) p.push(std::move(c));
  return p;
}
El story_el(std::string_view self, std::vector<El> children) {
  El s = El::make("Story").attr("Self", self);
  for (El& c : children) s.push(std::move(c));
  return s;
}
// "n" says that there is no neighbour. PreviousTextFrame stays "n" even when another frame links
// here, so the thread order has to come from the next links alone. Name repeats Self so that a
// test can recognise the imported item.
El frame(std::string_view self, std::string_view story, std::string_view next = "n", double x = 0) {
  return El::make("TextFrame")
      .attr("Self", self)
      .attr("ParentStory", story)
      .attr("PreviousTextFrame", "n")
      .attr("NextTextFrame", next)
      .attr("Name", self)
      .attr("ItemTransform", fmt::format("1 0 0 1 {} 0", x));
}

/// A package of the designmap elements `more`, the stories and one page holding the frames.
std::expected<Imported, IdmlError> open(std::vector<El> stories, std::vector<El> frames, std::vector<El> more = {}) {
  El root = El::make("Document").attr("Name", "Stories.indd");
  // The layer comes first and takes id 1, before the stories; the ids expected for anchored
  // objects count on this.
  root.push(El::make("Layer").attr("Self", "ly").attr("Name", "Art"));
  for (El& e : more) root.push(std::move(e));
  for (El& e : stories) root.push(std::move(e));
  // The frames become children of the spread, beside the page and not inside it.
  El spread = El::make("Spread").attr("Self", "sp").child(
      El::make("Page").attr("Self", "pg").attr("GeometricBounds", "0 0 792 612").attr("ItemTransform", "1 0 0 1 -306 -396"));
  for (El& e : frames) spread.push(std::move(e));
  root.push(std::move(spread));
  return import_idml_report_with_previews(kit::package(root, {}), {}, {});
}

/// The one story of a package whose frame "tf" shows story "st".
struct One {
  Imported imported;
  // Needs a successful import with at least one story in the map, and takes the first.
  const doc::Story& story() const { return *imported.document.stories->begin()->second; }
};
// Wraps the children in story "st" and shows it in frame "tf". When the empty One is returned, the
// failed import has already been recorded as a test failure.
One open_one(std::vector<El> children, std::vector<El> more = {}) {
  std::vector<El> stories;
  stories.push_back(story_el("st", std::move(children)));
  std::vector<El> frames;
  frames.push_back(frame("tf", "st"));
  auto got = open(std::move(stories), std::move(frames), std::move(more));
  EXPECT_TRUE(got) << (got ? "" : got.error().text());
  if (!got) return {};
  return {std::move(*got)};
}

// Gives one entry for each paragraph, so comparing the list also checks how many paragraphs the
// text was split into.
std::vector<std::string> para_styles(const doc::Story& s) {
  std::vector<std::string> out;
  for (const doc::ParaFormat& f : s.para_formats()) out.push_back(f.style);
  return out;
}

TEST(IdmlStoryBuilder, PushesJoinRunsAndTablesStandAlone) {
  const doc::CharFormat plain;
  doc::CharFormat bold;
  bold.style = "Bold";
  {
    StoryBuilder b(doc::ParaFormat{});
    // Equal formats join into one run, whose length is in bytes: 3 + 3 = 6. The empty push must
    // not open a run, or bold would appear with length 0.
    b.push("abc", plain);
    b.push("def", plain);
    b.push("", bold);
    EXPECT_EQ(b.runs, (std::vector<doc::CharRun>{{6, plain}}));
    // "é" is one character but two bytes in UTF-8, hence a run of 2.
    b.push("é", bold);
    EXPECT_EQ(b.runs.back(), (doc::CharRun{2, bold}));
  }
  {
    // Only line feeds keep the paragraph provisional; any other text, one mark too, ends that.
    StoryBuilder b(doc::ParaFormat{});
    b.push("\n", plain);
    EXPECT_TRUE(b.para_closed);
    b.push(k_page, plain);
    EXPECT_FALSE(b.para_closed);
  }
  doc::ParaFormat p;
  p.style = "Table Para";
  {
    // Text, a table, text: the table stands in a paragraph of its own, and so does the text after.
    StoryBuilder b(doc::ParaFormat{});
    b.push("ab", plain);
    // Ends the open paragraph with a line feed before the mark. The feed after the table is held
    // back until more text arrives, so a table at the very end is not followed by an empty
    // paragraph.
    b.push_table(doc::Table::make(7, 1, 1, 0, 0, 100), p, plain);
    b.push("cd", plain);
    EXPECT_EQ(b.text, "ab\n" + k_table + "\ncd");
    EXPECT_EQ(para_styles(doc::Story::from_parts({}, b.text, b.paras, b.runs).value()),
              (std::vector<std::string>{"[Basic Paragraph]", "Table Para", "Table Para"}));
    ASSERT_EQ(b.tables.size(), 1u);
    // The number beside the table is the index of its paragraph, not a byte offset: "ab" is
    // paragraph 0, the table paragraph 1.
    EXPECT_EQ(b.tables[0].first, 1u);
    // An empty push keeps the pending format.
    b.push_table(doc::Table::make(8, 1, 1, 0, 0, 100), p, plain);
    b.push("", plain);
    EXPECT_TRUE(b.pending_para);
    // A line feed of the walk's own ends the table's paragraph: the pending format is dropped.
    b.push("\n", plain);
    EXPECT_FALSE(b.pending_para);
    // The walk's line feed takes the place of the one held back: a single feed follows the second
    // table, not two.
    EXPECT_EQ(b.text, "ab\n" + k_table + "\ncd\n" + k_table + "\n");
    // Four line feeds make five paragraphs, but four formats are recorded: the paragraph opened by
    // the last feed has no entry yet.
    EXPECT_EQ(b.paras.size(), 4u);
  }
  {
    // Two tables in a row and a table at the start: each mark alone in its paragraph.
    StoryBuilder b(doc::ParaFormat{});
    b.push_table(doc::Table::make(1, 1, 1, 0, 0, 100), p, plain);
    b.push_table(doc::Table::make(2, 1, 1, 0, 0, 100), p, plain);
    // No feed stands before a table that opens the story, so its paragraph has index 0 and no
    // empty one precedes it.
    EXPECT_EQ(b.text, k_table + "\n" + k_table);
    EXPECT_EQ(b.tables[0].first, 0u);
    EXPECT_EQ(b.paras[0].style, "[Basic Paragraph]") << "a table first keeps the story's first format";
    EXPECT_EQ(b.tables[1].first, 1u);
  }
}

TEST(IdmlStoryBuilder, FrameStoriesAndContainment) {
  doc::Item text = doc::Item::make(doc::ItemId{3}, doc::LayerId{1}, doc::Shape::rectangle, {});
  text.content.kind = doc::Block<doc::TextFrame>(doc::TextFrame{doc::StoryId{9}, {}});
  doc::Item group = doc::Item::make(doc::ItemId{2}, doc::LayerId{1}, doc::Shape::group, {});
  doc::Content::Group members;
  // The Shared is built from a copy, so an item has to be complete before it goes into its group,
  // and the group before it goes into the list.
  members.items.push_back(base::Shared<doc::Item>(text));
  group.content.kind = doc::Block<doc::Content::Group>(std::move(members));
  doc::ItemList items;
  items.push_back(base::Shared<doc::Item>(doc::Item::make(doc::ItemId{1}, doc::LayerId{1}, doc::Shape::rectangle, {})));
  items.push_back(base::Shared<doc::Item>(group));
  // Item 3 is found although it lies inside group 2, so the search goes into groups. The group
  // itself, a rectangle without text and an unknown id give no story.
  EXPECT_EQ(frame_story::find(items, doc::ItemId{3}), doc::StoryId{9});
  EXPECT_EQ(frame_story::find(items, doc::ItemId{2}), std::nullopt);
  EXPECT_EQ(frame_story::find(items, doc::ItemId{1}), std::nullopt);
  EXPECT_EQ(frame_story::find(items, doc::ItemId{4}), std::nullopt);
  EXPECT_TRUE(contains_item(group, doc::ItemId{3}));
  // An item counts as containing itself, so asking a group for its own id succeeds.
  EXPECT_TRUE(contains_item(group, doc::ItemId{2}));
  EXPECT_FALSE(contains_item(group, doc::ItemId{1}));
}

TEST(IdmlStories, RangesParagraphsAndBreaks) {
  // `styles` has one name for each paragraph of `text`, so a text with n line feeds needs n + 1
  // names.
  struct Case {
    std::string name;
    std::vector<El> children;
    std::string text;
    std::vector<std::string> styles;
  };
  std::vector<Case> cases;
  {
    std::vector<El> c;
    c.push_back(para({range({content("Hello")})}, "ParagraphStyle/Body"));
    cases.push_back({"one range names the first paragraph's style", std::move(c), "Hello", {"Body"}});
  }
  {
    std::vector<El> c;
    // The break after "a" opens a paragraph that is still empty, so the second range gives it the
    // style Two. The two breaks after "b" open two more, and the paragraphs are "a", "b" and two
    // empty ones.
    c.push_back(para({range({content("a"), El::make("Br")})}, "ParagraphStyle/One"));
    c.push_back(para({range({content("b"), El::make("Br"), El::make("Br")})}, "ParagraphStyle/Two"));
    cases.push_back({"a break opens a paragraph the next range formats; two make an empty one", std::move(c), "a\nb\n\n",
                     {"One", "Two", "Two", "Two"}});
  }
  {
    std::vector<El> c;
    c.push_back(para({range({content("a")})}, "ParagraphStyle/One"));
    // The first paragraph already holds "a" when this range starts, so "b" joins it and its style
    // stays One. Two takes effect at the break, with "c".
    c.push_back(para({range({content("b"), El::make("Br"), content("c")})}, "ParagraphStyle/Two"));
    cases.push_back({"text of a second range joins the first paragraph", std::move(c), "ab\nc", {"One", "Two"}});
  }
  {
    std::vector<El> c;
    // The break character goes before the line feed, at the end of its paragraph. "Anywhere" adds
    // none, and the unknown kind "Other" counts as a page break. Seven ranges end in a feed, which
    // makes eight paragraphs.
    for (const std::string_view kind : {"NextColumn", "NextFrame", "NextPage", "NextOddPage", "NextEvenPage", "Anywhere", "Other"})
      c.push_back(para({range({content("x"), El::make("Br")}).attr("ParagraphBreakType", kind)}));
    cases.push_back({"every break kind", std::move(c),
                     "x" + k_column + "\nx" + k_frame + "\nx" + k_page + "\nx" + k_odd + "\nx" + k_even + "\nx\nx" + k_page + "\n",
                     std::vector<std::string>(8, "[Basic Paragraph]")});
  }
  {
    std::vector<El> c;
    // \r and \n become one forced break each, so \r\n gives two; the byte order mark vanishes, and
    // U+2029 gives one break. The note mark would claim a note that does not exist, so it becomes
    // U+FFFD, as does the stray \xFF. The literal is split before "c", a hex digit that would
    // lengthen the escape.
    c.push_back(para({range({content("a\r\nb\xEF\xBB\xBF\xE2\x80\xA9" "c" + k_note + "\xFF")})}));
    cases.push_back({"line ends are forced breaks; the package's own marks and bad bytes stand replaced", std::move(c),
                     "a" + k_line + k_line + "b" + k_line + "c\xEF\xBF\xBD\xEF\xBF\xBD", {"[Basic Paragraph]"}});
  }
  {
    std::vector<El> c;
    El p = para({range({content("a")})});
    // The break inside the note has to vanish with its text, or the story would gain a paragraph.
    // The Content under Properties is skipped too, so "no" does not appear.
    p.push(El::make("Note").child(para({range({content("hidden"), El::make("Br")})})));
    p.push(El::make("XMLElement").child(El::make("HyperlinkTextSource").child(range({content("b")}))));
    p.push(El::make("Properties").child(content("no")));
    c.push_back(std::move(p));
    cases.push_back({"notes leave no trace; wrappers are walked through", std::move(c), "ab", {"[Basic Paragraph]"}});
  }
  {
    std::vector<El> c;
    c.push_back(para({range({content("<"), El::make("Content").child(El::make("x")).text("?")})}));
    cases.push_back({"element children of Content are ignored", std::move(c), "<?", {"[Basic Paragraph]"}});
  }
  // Even with no children the story has one paragraph and so one format.
  cases.push_back({"a story without text", {}, "", {"[Basic Paragraph]"}});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const One one = open_one(std::move(c.children));
    EXPECT_EQ(one.story().text(), c.text);
    EXPECT_EQ(para_styles(one.story()), c.styles);
    // check() gives a message when text, records and formats do not agree; nullopt means that the
    // story is consistent.
    EXPECT_EQ(one.story().check(), std::nullopt);
  }
}

TEST(IdmlStories, SpecialCharactersRunsAndTrackedChanges) {
  std::vector<El> c;
  El chars = range({content("a")});
  // Code 18 gives the page-number character, with the blanks around it ignored. Code 99 and the
  // instruction with another name leave nothing in the text.
  chars.children.push_back({xml::Pi{"ACE", " 18 "}});
  chars.children.push_back({xml::Pi{"ACE", "99"}});
  chars.children.push_back({xml::Pi{"other", "7"}});
  c.push_back(para({std::move(chars), range({content("b")}, "CharacterStyle/Bold"),
                    El::make("Change").attr("ChangeType", "DeletedText").child(range({content("gone")})),
                    El::make("Change").attr("ChangeType", "InsertedText").child(content("new"))}));
  const One one = open_one(std::move(c));
  const doc::Story& s = one.story();
  EXPECT_EQ(s.text(), "a" + base::utf8::encode(doc::k_page_number) + "bgonenew");
  const auto runs = s.runs();
  ASSERT_EQ(runs.size(), 4u);
  // "a" and the three-byte page-number character share a format and so form one run of 1 + 3 = 4
  // bytes.
  EXPECT_EQ(runs[0].len, 4u);
  EXPECT_EQ(runs[0].format.style, "[None]");
  EXPECT_EQ(runs[1].format.style, "Bold");
  ASSERT_NE(runs[2].format.over.change(), nullptr);
  EXPECT_EQ(*runs[2].format.over.change(), doc::ChangeMark::deleted) << "a range inside a change keeps its mark";
  ASSERT_NE(runs[3].format.over.change(), nullptr);
  EXPECT_EQ(*runs[3].format.over.change(), doc::ChangeMark::inserted);
  // This Content stands in the Change without a range around it, and it still gets the inserted
  // mark.
  EXPECT_EQ(runs[3].len, 3u);
}

// Instructions the document has no character for are counted in one report entry naming the
// first eight distinct codes; the footnote number and the characters it has are no loss.
TEST(IdmlStories, SpecialCharactersWithoutACharacterAreReported) {
  struct Case {
    std::vector<std::string> codes;
    std::vector<std::string> want;
  };
  // The number counts instructions, the list names codes: in the second case five instructions
  // give four names, since 1 comes twice, and " 2 " is listed without its blanks. In the last case
  // there are ten instructions and nine distinct codes, so c is counted but not named.
  const std::vector<Case> cases = {
      {{"18", "7", " 4 ", "19", "8"}, {}},
      {{"1", " 2 ", "1b", "1", "3"}, {"5 special character(s) were left out: the document has no character for the "
                                      "instruction(s) ACE 1, 2, 1b, 3"}},
      {{"1", "2", "3", "5", "6", "9", "a", "b"},
       {"8 special character(s) were left out: the document has no character for the instruction(s) ACE 1, 2, 3, 5, "
        "6, 9, a, b"}},
      {{"1", "2", "3", "5", "6", "9", "a", "b", "c", "1"},
       {"10 special character(s) were left out: the document has no character for the instruction(s) ACE 1, 2, 3, "
        "5, 6, 9, a, b"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::PrintToString(k.codes));
    // In turn inside a Content and directly in the range: both places are read.
    El chars = range({content("x")});
    for (std::size_t i = 0; i < k.codes.size(); ++i) {
      if (i % 2 == 0) {
        El text = El::make("Content");
        text.children.push_back({xml::Pi{"ACE", k.codes[i]}});
        chars.push(std::move(text));
      } else {
        chars.children.push_back({xml::Pi{"ACE", k.codes[i]}});
      }
    }
    std::vector<El> c;
    c.push_back(para({std::move(chars)}));
    const One one = open_one(std::move(c));
    EXPECT_EQ(one.imported.report, k.want);
  }
}

// The children go in as they are: some tests pass paragraphs, others bare Content and further
// notes.
El note(std::vector<El> children) {
  El n = El::make("Footnote");
  for (El& c : children) n.push(std::move(c));
  return n;
}

TEST(IdmlStories, NotesAnchorsAndCrossReferencesInsideThemAreTargeted) {
  // Two stories, each with a note holding an anchor and a source; the hyperlinks cross over.
  const auto body = [](std::string_view tag) {
    // `tag` keeps the ids of the two stories apart: A yields dA and sA in the body, and ndA and
    // nsA in its note.
    std::vector<El> c;
    c.push_back(para({range({content(fmt::format("{} text", tag)),
                             El::make("HyperlinkTextDestination").attr("Self", fmt::format("d{}", tag)).attr("Name", tag),
                             note({para({range({content("\tnote "),
                                                El::make("HyperlinkTextDestination").attr("Self", fmt::format("nd{}", tag)),
                                                El::make("CrossReferenceSource")
                                                    .attr("Self", fmt::format("ns{}", tag))
                                                    .attr("AppliedFormat", "xf")
                                                    .child(range({content("shown text")}, "CharacterStyle/Ref"))})})}),
                             El::make("CrossReferenceSource").attr("Self", fmt::format("s{}", tag))})}));
    return c;
  };
  std::vector<El> stories;
  stories.push_back(story_el("a", body("A")));
  stories.push_back(story_el("b", body("B")));
  std::vector<El> frames;
  frames.push_back(frame("fa", "a"));
  frames.push_back(frame("fb", "b", "n", 200));
  std::vector<El> more;
  // The note's own text starts with this separator. The importer takes it off there, so "\tnote "
  // arrives as "note ".
  more.push_back(El::make("FootnoteOption").attr("SeparatorText", "\t"));
  more.push_back(El::make("CrossReferenceFormat").attr("Self", "xf").attr("Name", "Page").child(
      El::make("BuildingBlock").attr("BlockType", "PageNumberBuildingBlock")));
  // The source is named in an attribute, the destination as the text of an element under
  // Properties.
  const auto hyperlink = [](std::string_view source, std::string_view destination) {
    return El::make("Hyperlink").attr("Source", source).child(
        El::make("Properties").child(El::make("Destination").text(std::string(destination))));
  };
  // Each source targets the other story's note anchor; each note's source the other story's body.
  more.push_back(hyperlink("sA", "ndB"));
  more.push_back(hyperlink("sB", "ndA"));
  more.push_back(hyperlink("nsA", "dB"));
  more.push_back(hyperlink("nsB", "dA"));
  const auto got = open(std::move(stories), std::move(frames), std::move(more));
  ASSERT_TRUE(got) << got.error().text();
  const auto& map = *got->document.stories;
  ASSERT_EQ(map.size(), 2u);
  std::vector<const doc::Story*> s;
  for (const auto& [id, story] : map) s.push_back(&*story);
  std::vector<std::uint64_t> anchors;
  for (const doc::Story* story : s) {
    // Relies on the map giving story A before story B. The marks follow the order of the elements
    // in the range.
    EXPECT_EQ(story->text(), fmt::format("{} text", story == s[0] ? "A" : "B") + k_anchor + k_note + k_xref);
    ASSERT_EQ(story->notes.size(), 1u);
    const doc::Story& n = story->notes[0]->text;
    // Both notes have id 1: note ids start again in each story, unlike the anchor ids, which run
    // on from one story to the next.
    EXPECT_EQ(story->notes[0]->id, 1u);
    EXPECT_EQ(n.text(), "note " + k_anchor + k_xref) << "the separator's tab is gone, the source's own text too";
    EXPECT_EQ(n.runs().back().format.style, "Ref") << "the mark takes the source's first range's format";
    ASSERT_EQ(n.xrefs.size(), 1u);
    EXPECT_EQ(n.xrefs[0]->format, "Page");
    // The body's source names no format and gets this default, while the note's source names xf,
    // whose Name is "Page".
    EXPECT_EQ(story->xrefs[0]->format, "Full Paragraph & Page Number");
    EXPECT_EQ(story->anchors[0]->name, story == s[0] ? "A" : "B");
    EXPECT_EQ(n.anchors[0]->name, "Anchor");
    anchors.push_back(story->anchors[0]->id);
    anchors.push_back(n.anchors[0]->id);
  }
  EXPECT_EQ(anchors, (std::vector<std::uint64_t>{1, 2, 3, 4})) << "one counter for stories and notes, in text order";
  // The anchors are numbered dA 1, ndA 2, dB 3, ndB 4. So sA, which points to ndB, gets 4, and sB,
  // which points to ndA, gets 2; nsA gets 3 for dB and nsB gets 1 for dA. The targets of sA and
  // nsA lie in the story read later, so they cannot be settled while story A is being read.
  EXPECT_EQ(s[0]->xrefs[0]->target, 4u);
  EXPECT_EQ(s[1]->xrefs[0]->target, 2u);
  EXPECT_EQ(s[0]->notes[0]->text.xrefs[0]->target, 3u) << "a source inside a note is targeted";
  EXPECT_EQ(s[1]->notes[0]->text.xrefs[0]->target, 1u);
}

TEST(IdmlStories, AnchorIdsStopBelowTheFirstIdAStoryIssues) {
  std::vector<El> list;
  list.push_back(El::make("Story").attr("Self", "st").child(para({range({
      El::make("HyperlinkTextDestination").attr("Self", "last"), El::make("HyperlinkTextDestination").attr("Self", "over")})})));
  // Driving the Importer directly allows the counter to be preset, where a package would need more
  // than sixteen million anchors to reach the limit. One below it leaves room for "last" and none
  // for "over".
  Importer im({}, {});
  im.anchor_counter = k_anchor_ids - 1;
  ASSERT_TRUE(im.run(list));
  const doc::Story& s = im.stories.begin()->second;
  ASSERT_EQ(s.anchors.size(), 1u);
  EXPECT_EQ(s.anchors[0]->id, k_anchor_ids);
  // 16777215 is 2^24 - 1, the largest number with nothing above its low 24 bits; the next one
  // would give 1 here.
  EXPECT_EQ(s.anchors[0]->id >> 24, 0u) << "no imported anchor takes an id of story 1";
  EXPECT_EQ(s.text(), k_anchor) << "the anchor past the last id leaves no mark";
  EXPECT_EQ(s.check(), std::nullopt);
  // The refused anchor is not entered as a destination either, so there is no id that a
  // cross-reference could take from it.
  EXPECT_EQ(im.text_destinations.count("over"), 0u);
  ASSERT_EQ(im.warnings.entries().size(), 1u);
  EXPECT_EQ(im.warnings.entries()[0],
            "story st: the text anchor over was left out: the package holds more than 16777215 anchors");
}

using PositionKind = decltype(doc::AnchorPosition{}.kind);

// Without `setting` the rectangle has no AnchoredObjectSetting, which is read as an inline
// position.
El anchored_rect(std::string_view self, std::optional<El> setting = std::nullopt) {
  El r = El::make("Rectangle").attr("Self", self).attr("ItemTransform", "1 0 0 1 0 0");
  if (setting) r.push(std::move(*setting));
  return r;
}

TEST(IdmlStories, AnchoredObjectsAndTheirPositions) {
  std::vector<El> c;
  El p = para({range({content("x")})});
  p.push(range({anchored_rect("inline")}));
  // Names the position and nothing else, so the Custom value expected below spells out what the
  // importer fills in by itself.
  p.push(range({anchored_rect("custom", El::make("AnchoredObjectSetting").attr("AnchoredPosition", "Anchored"))}));
  p.push(range({anchored_rect("shifted", El::make("AnchoredObjectSetting")
                                            .attr("AnchoredPosition", "Anchored")
                                            .attr("HorizontalAlignment", "RightAlign")
                                            .attr("AnchorXoffset", " 12 ")
                                            .attr("PinPosition", "false"))}));
  p.push(range({anchored_rect("left", El::make("AnchoredObjectSetting")
                                         .attr("AnchoredPosition", "Anchored")
                                         .attr("AnchorXoffset", "12")
                                         .attr("AnchorYoffset", "inf"))}));
  p.push(range({anchored_rect("above", El::make("AnchoredObjectSetting")
                                          .attr("AnchoredPosition", "AboveLine")
                                          .attr("HorizontalAlignment", "CenterAlign")
                                          .attr("AnchorSpaceAbove", "4")
                                          .attr("AnchorYoffset", "2"))}));
  // A text frame anchored in the text shows a story of its own.
  p.push(range({frame("inner", "other")}));
  c.push_back(std::move(p));
  std::vector<El> stories;
  stories.push_back(story_el("st", std::move(c)));
  stories.push_back(story_el("other", {para({range({content("inside")})})}));
  std::vector<El> frames;
  frames.push_back(frame("tf", "st"));
  const auto got = open(std::move(stories), std::move(frames));
  ASSERT_TRUE(got) << got.error().text();
  const doc::Story& s = *got->document.stories->begin()->second;
  EXPECT_EQ(s.text(), "x" + k_object + k_object + k_object + k_object + k_object + k_object);
  ASSERT_EQ(s.objects.size(), 6u);
  EXPECT_EQ(s.objects[0]->position.kind, (PositionKind{doc::AnchorPosition::Inline{0}}));
  doc::AnchorPosition::Custom custom;
  custom.object_point = 8;
  custom.ref_point = 6;
  custom.x_relative = doc::AnchorRelative::text_frame;
  custom.y_relative = doc::AnchorRelative::anchor;
  custom.keep_within_column = true;
  EXPECT_EQ(s.objects[1]->position.kind, (PositionKind{custom}));
  const auto& shifted = std::get<doc::AnchorPosition::Custom>(s.objects[2]->position.kind);
  EXPECT_EQ(shifted.x_offset, 12);
  // RightAlign moves the reference point from 6, the value without an alignment, to 8.
  EXPECT_EQ(shifted.ref_point, 8);
  EXPECT_FALSE(shifted.keep_within_column);
  const auto& left = std::get<doc::AnchorPosition::Custom>(s.objects[3]->position.kind);
  // The same 12 as in "shifted", but without RightAlign: here the sign is reversed, there it is
  // kept.
  EXPECT_EQ(left.x_offset, -12);
  EXPECT_EQ(left.y_offset, 0) << "an infinite offset reads as 0";
  // For AboveLine the alignment is followed by AnchorSpaceAbove and AnchorYoffset, in that order.
  EXPECT_EQ(s.objects[4]->position.kind,
            (PositionKind{doc::AnchorPosition::AboveLine{doc::AnchorAlign::center, 4, 2}}));
  // Ids follow the reading order: the layer, the two stories, then the anchored items in order.
  std::vector<std::uint64_t> ids;
  // The layer has 1 and the stories have 2 and 3, so the first object gets 4. Both story ids are
  // thus given out before the content of the first story is read, which lets "inner" refer to the
  // story that comes after its own.
  for (const auto& o : s.objects) ids.push_back(o->item.id.value);
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{4, 5, 6, 7, 8, 9}));
  const doc::TextFrame* inner = s.objects[5]->item.text_frame();
  ASSERT_NE(inner, nullptr);
  const doc::Story* other = got->document.story(inner->story);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->text(), "inside");
  EXPECT_EQ(other->frames.size(), 1u) << "the anchored frame is in its story's thread";
}

TEST(IdmlStories, VariablesIndexReferencesAndPreferences) {
  std::vector<El> more;
  // The document has a kind of its own for v0. The type of v1 is unknown to it, so that variable
  // is kept as an Imported one with a stored result.
  more.push_back(El::make("TextVariable").attr("Self", "v0").attr("Name", "Chapter").attr("VariableType", "ChapterNumberType"));
  more.push_back(El::make("TextVariable").attr("Self", "v1").attr("Name", "Odd").attr("VariableType", "SomeOtherType"));
  more.push_back(El::make("Index").child(
      El::make("Topic").attr("Self", "t1").attr("Name", "Animals").child(
          El::make("Topic").attr("Self", "t2").attr("Name", "Cats").attr("SortOrder", "cats"))));
  std::vector<El> c;
  c.push_back(El::make("StoryPreference").attr("OpticalMarginAlignment", "true").attr("OpticalMarginSize", "5000")
                  .attr("StoryDirection", "RightToLeftDirection").attr("StoryOrientation", "Vertical"));
  c.push_back(para({range({
      El::make("TextVariableInstance").attr("AssociatedTextVariable", "v0").attr("ResultText", "3"),
      El::make("TextVariableInstance").attr("AssociatedTextVariable", "v1").attr("ResultText", "first"),
      El::make("TextVariableInstance").attr("AssociatedTextVariable", "v1").attr("ResultText", "second"),
      El::make("TextVariableInstance").attr("AssociatedTextVariable", "gone").attr("ResultText", "shown"),
      El::make("PageReference").attr("ReferencedTopic", "t2"),
      El::make("PageReference").attr("ReferencedTopic", "t9").attr("PageReferenceType", "ForNextNParagraphs")
          .attr("PageReferenceLimit", "1e12"),
      El::make("PageReference").attr("PageReferenceType", "SuppressPageNumbers"),
  })}));
  const One one = open_one(std::move(c), std::move(more));
  const doc::Story& s = one.story();
  // A variable's character is 0xE100 plus its index in the list: E100 for Chapter, E101 for both
  // instances of Odd. "gone" matches no variable, so its result text goes in as plain text instead
  // of being lost.
  EXPECT_EQ(s.text(), base::utf8::encode(0xE100) + base::utf8::encode(0xE101) + base::utf8::encode(0xE101) + "shown" +
                          k_index + k_index + k_index);
  ASSERT_EQ(s.index_refs.size(), 3u);
  // t2 lies inside t1, so the entry is the path Animals, Cats. The second list runs parallel to
  // it, with an empty string where the topic has no SortOrder.
  EXPECT_EQ(*s.index_refs[0], (doc::IndexRef{{"Animals", "Cats"}, {"", "cats"}, {doc::IndexRange::CurrentPage{}}}));
  // t9 names no topic, so the path is empty, but the reference and its mark stay. The limit of
  // 1e12 does not fit into 32 bits and is held at 4294967295.
  EXPECT_EQ(*s.index_refs[1], (doc::IndexRef{{}, {}, {doc::IndexRange::NextParagraphs{4294967295u}}}));
  EXPECT_EQ(s.index_refs[2]->range, (doc::IndexRange{doc::IndexRange::SuppressPageRange{}}));
  const auto& vars = *one.imported.document.text_variables;
  ASSERT_EQ(vars.size(), 2u);
  EXPECT_EQ(std::get<doc::var_kind::Imported>(vars[1].kind).result, "first") << "the first instance fills the result";
  EXPECT_TRUE(s.optical_margin.on);
  // The size of 5000 is held at 1296 instead of being refused.
  EXPECT_EQ(s.optical_margin.size, 1296);
  EXPECT_EQ(s.direction, doc::TextDirection::right_to_left);
  EXPECT_TRUE(s.vertical);
}

TEST(IdmlStories, AStoryFailingItsCheckLosesItsTablesThenItsMarks) {
  Report report;
  // A paragraph naming a table the story lacks: without its tables the story passes.
  doc::Story tables = doc::Story::from_parts(doc::StoryId{3}, k_table, {doc::ParaFormat{}}, {{3, {}}}).value();
  doc::ParaFormat held;
  held.table = 5;
  tables.set_para_format(0, held);
  ASSERT_NE(tables.check(), std::nullopt);
  const doc::Story fixed = checked_story(tables, "story t", report);
  EXPECT_EQ(fixed.check(), std::nullopt);
  // The mark stays in the text: leaving out the tables does not rewrite it.
  EXPECT_EQ(fixed.text(), k_table);
  // A note mark without its note stays wrong without tables: the story keeps its plain text.
  doc::ParaFormat body;
  body.style = "Body";
  doc::CharFormat bold;
  bold.style = "Bold";
  // The run of 6 counts bytes: "a", the three-byte mark, the line feed and "b".
  doc::Story marks = doc::Story::from_parts(doc::StoryId{4}, "a" + k_note + "\nb", {body, body}, {{6, bold}}).value();
  marks.fix_notes();
  // Now the mark after "a" has no record, a mismatch that leaving out tables cannot cure.
  marks.notes.clear();
  marks.optical_margin.on = true;
  ASSERT_NE(marks.check(), std::nullopt);
  const doc::Story plain = checked_story(marks, "story m", report);
  EXPECT_EQ(plain.check(), std::nullopt);
  EXPECT_EQ(plain.text(), "a\nb");
  EXPECT_EQ(plain.id, doc::StoryId{4});
  // Paragraph styles and the bold run are lost in this last step, while the id and the story-wide
  // optical margin are carried over.
  EXPECT_EQ(para_styles(plain), (std::vector<std::string>{"[Basic Paragraph]", "[Basic Paragraph]"}));
  EXPECT_EQ(plain.runs().size(), 1u);
  EXPECT_TRUE(plain.optical_margin.on);
  const auto entries = report.entries();
  // One entry for the first story and two for the second, because the steps are tried in turn and
  // reported as they are taken. The expected texts call check() on the originals again, which
  // works because checked_story leaves its argument as it was.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0], "story t: " + *tables.check() + "; its tables were left out");
  EXPECT_EQ(entries[1], "story m: " + *marks.check() + "; its tables were left out");
  EXPECT_EQ(entries[2], "story m: " + *marks.check() + "; it was kept as plain text");
}

TEST(IdmlStories, TablesStandInParagraphsOfTheirOwnWithCellStories) {
  El table = El::make("Table").attr("Self", "tb");
  table.push(El::make("Row").attr("Name", "0"));
  table.push(El::make("Column").attr("Name", "0"));
  El inner = El::make("Table").attr("Self", "in");
  inner.push(El::make("Row").attr("Name", "0"));
  inner.push(El::make("Column").attr("Name", "0"));
  inner.push(El::make("Cell").attr("Name", "0:0").child(para({range({content("nested")})})));
  table.push(El::make("Cell").attr("Name", "0:0").child(para({range({content("cell"), std::move(inner)})})));
  std::vector<El> c;
  // The table stands between two texts of one range, with no break in the package, so the line
  // feeds on both sides of its mark come from the importer.
  c.push_back(para({range({content("before"), std::move(table), content("after")})}));
  const One one = open_one(std::move(c));
  const doc::Story& s = one.story();
  EXPECT_EQ(s.text(), "before\n" + k_table + "\nafter");
  ASSERT_EQ(s.tables.size(), 1u);
  const doc::Table& t = *s.tables.begin()->second;
  // The two sides have to agree on the id: paragraph 1 names the key under which the story keeps
  // the table.
  EXPECT_EQ(s.para_format(1).table, s.tables.begin()->first);
  const doc::Story& cell = t.cell(0, 0)->text;
  // A cell's text follows the same rule as the body: a feed before the inner table, and none after
  // it, since nothing follows.
  EXPECT_EQ(cell.text(), "cell\n" + k_table);
  ASSERT_EQ(cell.tables.size(), 1u);
  EXPECT_EQ(cell.tables.begin()->second->cell(0, 0)->text.text(), "nested");
  EXPECT_TRUE(one.imported.report.empty()) << fmt::format("{}", fmt::join(one.imported.report, "\n"));
}

TEST(IdmlStories, AnchorsNotesAndCrossReferencesInCellsShareTheCounterAndAreTargeted) {
  // The body's source targets an anchor in a cell; the cell's source the body's anchor; a note in
  // the cell holds an anchor and a source of its own; a table in the second cell a source too.
  El inner = El::make("Table").attr("Self", "in");
  inner.push(El::make("Row").attr("Name", "0"));
  inner.push(El::make("Column").attr("Name", "0"));
  inner.push(El::make("Cell").attr("Name", "0:0").child(para({range({El::make("CrossReferenceSource").attr("Self", "si")})})));
  El table = El::make("Table").attr("Self", "tb");
  table.push(El::make("Row").attr("Name", "0"));
  table.push(El::make("Column").attr("Name", "0"));
  table.push(El::make("Column").attr("Name", "1"));
  table.push(El::make("Cell").attr("Name", "0:0").child(para({range({
      content("in cell"), El::make("HyperlinkTextDestination").attr("Self", "dc").attr("Name", "InCell"),
      note({para({range({content("cell note"), El::make("HyperlinkTextDestination").attr("Self", "dn"),
                         El::make("CrossReferenceSource").attr("Self", "sn")})})}),
      El::make("CrossReferenceSource").attr("Self", "sc")})})));
  // A cell's Name gives the column first: "1:0" is column 1 in row 0, read back below as cell(0,
  // 1).
  table.push(El::make("Cell").attr("Name", "1:0").child(para({range({content("holds a table"), std::move(inner)})})));
  std::vector<El> c;
  c.push_back(para({range({content("body"), El::make("HyperlinkTextDestination").attr("Self", "db").attr("Name", "Body"),
                           std::move(table), El::make("CrossReferenceSource").attr("Self", "sb")})}));
  const auto hyperlink = [](std::string_view source, std::string_view destination) {
    return El::make("Hyperlink").attr("Source", source).child(
        El::make("Properties").child(El::make("Destination").text(std::string(destination))));
  };
  std::vector<El> more;
  // The sources sit at four depths: the body, a cell, a note in that cell and a table nested in
  // another cell. A step that set targets in story bodies and their notes alone would miss three
  // of them.
  more.push_back(hyperlink("sb", "dc"));
  more.push_back(hyperlink("sc", "db"));
  more.push_back(hyperlink("sn", "dc"));
  more.push_back(hyperlink("si", "dn"));
  const One one = open_one(std::move(c), std::move(more));
  const doc::Story& s = one.story();
  ASSERT_EQ(s.tables.size(), 1u);
  const doc::Story& cell = s.tables.begin()->second->cell(0, 0)->text;
  ASSERT_EQ(s.anchors.size(), 1u);
  ASSERT_EQ(cell.anchors.size(), 1u);
  ASSERT_EQ(cell.notes.size(), 1u);
  ASSERT_EQ(cell.notes[0]->text.anchors.size(), 1u);
  // The table is read where it stands in the text: the body's anchor before it gets 1, the cell's
  // gets 2, and the one in the cell's note gets 3.
  const std::vector<std::uint64_t> ids = {s.anchors[0]->id, cell.anchors[0]->id, cell.notes[0]->text.anchors[0]->id};
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 2, 3})) << "one counter for the story, its cells and their notes";
  ASSERT_EQ(s.xrefs.size(), 1u);
  ASSERT_EQ(cell.xrefs.size(), 1u);
  EXPECT_EQ(s.xrefs[0]->target, cell.anchors[0]->id) << "the body's source reaches into the cell";
  EXPECT_EQ(cell.xrefs[0]->target, s.anchors[0]->id) << "a source inside a cell is targeted";
  const doc::Story& note = cell.notes[0]->text;
  ASSERT_EQ(note.xrefs.size(), 1u);
  EXPECT_EQ(note.xrefs[0]->target, cell.anchors[0]->id) << "a source in a cell's note";
  const doc::Story& second = s.tables.begin()->second->cell(0, 1)->text;
  ASSERT_EQ(second.tables.size(), 1u);
  const doc::Story& nested = second.tables.begin()->second->cell(0, 0)->text;
  ASSERT_EQ(nested.xrefs.size(), 1u);
  EXPECT_EQ(nested.xrefs[0]->target, note.anchors[0]->id) << "a source in a table in a cell";
  EXPECT_TRUE(one.imported.report.empty()) << fmt::format("{}", fmt::join(one.imported.report, "\n"));
}

TEST(IdmlStories, NotesNestAsDeepAsTheDocumentHoldsThem) {
  for (const std::size_t depth : {doc::limits::k_max_note_depth, doc::limits::k_max_note_depth + 1}) {
    SCOPED_TRACE(depth);
    El inner = content("deepest");
    // Builds from the inside out: with a depth of 32 the first pass makes "level 32" around
    // "deepest", and the last pass makes "level 1", which goes into the body.
    for (std::size_t i = 0; i < depth; ++i) inner = note({content(fmt::format("level {}", depth - i)), std::move(inner)});
    const One one = open_one({para({range({content("top"), std::move(inner)})})});
    const doc::Story* s = &one.story();
    std::size_t levels = 0;
    while (!s->notes.empty()) {
      s = &s->notes[0]->text;
      ++levels;
    }
    // With one note too many the walk still ends at the limit: the note inside "level 32" is left
    // out, "deepest" goes with it, and the report gains one entry.
    EXPECT_EQ(levels, doc::limits::k_max_note_depth);
    EXPECT_EQ(s->text(), depth == doc::limits::k_max_note_depth ? "level 32deepest" : "level 32");
    EXPECT_EQ(one.imported.report.size(), depth == doc::limits::k_max_note_depth ? 0u : 1u);
  }
}

TEST(IdmlStories, ElementsNestedAsDeepAsTheParserAllowsAreWalked) {
  // The parser holds 256 open elements: the designmap's root, the story, 252 wrappers, a range and
  // its content.
  El inner = range({content("deep")});
  for (int i = 0; i < 252; ++i) inner = El::make("XMLElement").child(std::move(inner));
  std::vector<El> stories;
  // The wrappers hang directly under the story, with no ParagraphStyleRange on the way, and the
  // range at the bottom still gives its text.
  stories.push_back(story_el("st", {}));
  stories.back().push(std::move(inner));
  std::vector<El> frames;
  frames.push_back(frame("tf", "st"));
  const auto got = open(std::move(stories), std::move(frames));
  ASSERT_TRUE(got) << got.error().text();
  EXPECT_EQ(got->document.stories->begin()->second->text(), "deep");
}

TEST(IdmlThreads, ChainsCyclesForeignLinksAndMissingFrames) {
  const doc::StoryId a{1}, b{2};
  // Leads from the Self that a link names to the item's id. "gone" and "n" are not in it, so a
  // link to either leads nowhere.
  const std::unordered_map<std::string, doc::ItemId> items{
      {"f1", doc::ItemId{11}}, {"f2", doc::ItemId{12}}, {"f3", doc::ItemId{13}}, {"f4", doc::ItemId{14}},
      {"f5", doc::ItemId{15}}, {"f6", doc::ItemId{16}}, {"f7", doc::ItemId{17}}};
  const auto ids = [](std::initializer_list<std::uint64_t> v) {
    std::vector<doc::ItemId> out;
    for (const auto n : v) out.push_back(doc::ItemId{n});
    return out;
  };
  // A record holds a frame's item, its story if it has one, and the Self of the next frame.
  struct Case {
    std::string name;
    std::vector<ThreadRecord> records;
    std::unordered_map<doc::StoryId, std::vector<doc::ItemId>> want;
  };
  // A chain starts at a frame that no frame of its story links to, and follows the links until one
  // leaves the story, names no item or reaches a frame already placed. In the cycle no frame
  // qualifies, so the first record starts: 12, then 11, whose link back to 12 ends it. In the last
  // case 11 leads to 12 and 13, and 13's link to 12 ends the walk. Several chains are joined in
  // the record order of their heads, which puts 15, 16 before 11, 12. The record without a story
  // is left out.
  const std::vector<Case> cases = {
      {"a chain in any record order",
       {{doc::ItemId{13}, a, "n"}, {doc::ItemId{11}, a, "f2"}, {doc::ItemId{12}, a, "f3"}},
       {{a, ids({11, 12, 13})}}},
      {"a cycle without a head, in record order", {{doc::ItemId{12}, a, "f1"}, {doc::ItemId{11}, a, "f2"}}, {{a, ids({12, 11})}}},
      {"a link into another story ends the chain",
       {{doc::ItemId{11}, a, "f4"}, {doc::ItemId{14}, b, "n"}, {doc::ItemId{12}, a, "n"}},
       {{a, ids({11, 12})}, {b, ids({14})}}},
      {"two chains, the first head first",
       {{doc::ItemId{15}, a, "f6"}, {doc::ItemId{11}, a, "f2"}, {doc::ItemId{16}, a, "n"}, {doc::ItemId{12}, a, "n"}},
       {{a, ids({15, 16, 11, 12})}}},
      {"a missing frame and a record without a story",
       {{doc::ItemId{11}, a, "gone"}, {doc::ItemId{17}, std::nullopt, "f1"}},
       {{a, ids({11})}}},
      {"a chain entering a cycle", {{doc::ItemId{11}, a, "f2"}, {doc::ItemId{12}, a, "f3"}, {doc::ItemId{13}, a, "f2"}},
       {{a, ids({11, 12, 13})}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(thread_order(c.records, items), c.want);
  }
}

TEST(IdmlThreads, OnlyFramesTheDocumentHoldsAreThreaded) {
  std::vector<El> list;
  list.push_back(El::make("Layer").attr("Self", "ly"));
  list.push_back(story_el("st", {content("x")}));
  list.push_back(El::make("Spread").attr("Self", "sp").child(frame("tf", "st")));
  Importer im({}, {});
  // A frame read and then left out, as the anchored frames of a story kept as plain text are.
  im.frame_threads.push_back({doc::ItemId{99}, "st", "n", "n"});
  ASSERT_TRUE(im.run(list));
  const doc::Story& s = im.stories.at(im.story_refs.at("st"));
  // Item 99 names this story too. With it the thread would have two frames, one of them an item
  // that the document does not hold.
  ASSERT_EQ(s.frames.size(), 1u);
  EXPECT_EQ(s.frames[0], im.item_refs.at("tf"));
}

TEST(IdmlThreads, StoriesFlowThroughTheirFramesInLinkOrder) {
  std::vector<El> stories;
  stories.push_back(story_el("a", {para({range({content("A")})})}));
  stories.push_back(story_el("b", {para({range({content("B")})})}));
  std::vector<El> frames;
  // Listed back to front; "a3" links into story b's frame, "lost" names no story.
  frames.push_back(frame("a3", "a", "b1", 300));
  frames.push_back(frame("b1", "b", "n", 400));
  frames.push_back(frame("a2", "a", "a3", 200));
  frames.push_back(frame("a1", "a", "a2", 100));
  // The link to a1 comes from a frame of another story, so it does not make a1 a follower: story a
  // still starts there.
  frames.push_back(frame("lost", "nowhere", "a1", 500));
  const auto got = open(std::move(stories), std::move(frames));
  ASSERT_TRUE(got) << got.error().text();
  const auto& d = got->document;
  ASSERT_EQ(d.stories->size(), 3u) << "the frame naming no story has one of its own";
  std::vector<std::vector<std::string>> names;
  for (const auto& [id, story] : *d.stories) {
    std::vector<std::string> order;
    // The outer loop runs over the story's frames, so the names come out in thread order and not
    // in the order of the items on the spread.
    for (const doc::ItemId frame_id : story->frames)
      for (const auto& item : d.spreads->front()->items)
        if (item->id == frame_id) order.push_back(item->name);
    names.push_back(order);
  }
  // The story made for "lost" comes last, after the two that the package lists.
  EXPECT_EQ(names, (std::vector<std::vector<std::string>>{{"a1", "a2", "a3"}, {"b1"}, {"lost"}}));
}


}  // namespace
}  // namespace vt::idml::import
