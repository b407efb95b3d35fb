/*
 * Pins down what edits do to a single story: which format new text takes, how paragraph formats
 * split and join, which mark records appear or go, and when the revision number moves. Tests start
 * from a story put together from text, runs and paragraph formats, or from an empty one, apply an
 * edit and compare the visible parts. Many end with the story's own consistency check. Offsets and
 * run lengths are in bytes, so multi-byte characters matter in the arithmetic.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/mark_records.h"
#include "doc/story.h"

namespace vt::doc {
namespace {

namespace json = base::json;

CharFormat fmt_named(std::string style) { return CharFormat{std::move(style), {}}; }
ParaFormat para_named(std::string style) { return ParaFormat{std::move(style), {}, std::nullopt, {}}; }
const CharFormat A = fmt_named("A");
const CharFormat B = fmt_named("B");
const CharFormat C = fmt_named("C");
const ParaFormat P = para_named("P");
const ParaFormat Q = para_named("Q");

// The marks and breaks here take three bytes apiece and é takes two; the offsets and run lengths
// in the tests below count them so.
const std::string k_footnote = "\xEE\x80\x8A";
const std::string k_anchor = "\xEE\x80\x8B";
const std::string k_editorial = "\xEE\x80\x90";
const std::string k_page_break_text = "\xEE\x80\x84";
const std::string k_frame_break_text = "\xEE\x80\x83";
const std::string k_column_break_text = "\xEE\x80\x82";
const std::string k_e_acute = "\xC3\xA9";

Story story_of(std::string text, std::vector<CharRun> runs, std::vector<ParaFormat> paras = {},
               std::uint64_t id = 1) {
  const auto lfs = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  // A story has one paragraph format more than it has line feeds: "a\n\nb" needs three.
  if (paras.empty()) paras.resize(lfs + 1);
  auto s = Story::from_parts(StoryId{id}, std::move(text), std::move(paras), std::move(runs));
  // The error is read only if the check fails, since the macro skips its message otherwise. A
  // failed build then yields an empty story, so the test goes on to report its own mismatches.
  EXPECT_TRUE(s.has_value()) << s.error();
  return s ? *s : Story{};
}

std::vector<std::string> styles(const std::vector<ParaFormat>& paras) {
  std::vector<std::string> out;
  for (const auto& p : paras) out.push_back(p.style);
  return out;
}

TEST(StoryEdit, InsertionTakesOrJoinsRunFormats) {
  Story same = story_of("a", {CharRun{1, A}});
  same.insert_with(1, "b", A);
  EXPECT_EQ(same.runs(), (std::vector<CharRun>{{2, A}}));
  Story other = story_of("a", {CharRun{1, A}});
  other.insert_with(1, "b", B);
  EXPECT_EQ(other.runs(), (std::vector<CharRun>{{1, A}, {1, B}}));
  Story empty;
  empty.insert_with(0, "xyz", B);
  EXPECT_EQ(empty.runs(), (std::vector<CharRun>{{3, B}}));
  EXPECT_EQ(empty.rev, 1u);
  // Inserting nothing isn't an edit: the revision stays at 1.
  empty.insert_with(2, "", A);
  EXPECT_EQ(empty.rev, 1u);
}

TEST(StoryEdit, TypingTakesThePrecedingFormatOrTheEmptyParagraphsLineFeed) {
  // The runs give A to "a" and the first line feed, C to the second line feed, and B to "b".
  // Offset 2 is the empty paragraph between the line feeds, so typing there takes C although the
  // byte before it has A; at offset 1 the preceding "a" decides.
  Story s = story_of("a\n\nb", {CharRun{2, A}, CharRun{1, C}, CharRun{1, B}});
  s.insert(2, "x");
  EXPECT_EQ(s.format_after(2), C);
  Story t = story_of("a\n\nb", {CharRun{2, A}, CharRun{1, C}, CharRun{1, B}});
  t.insert(1, "x");
  EXPECT_EQ(t.format_after(1), A);
  // Inside é the format is looked up before snapping, the text lands before é.
  Story u = story_of("a" + k_e_acute, {CharRun{1, A}, CharRun{2, B}});
  u.insert(1, "x");
  EXPECT_EQ(u.format_after(1), A);
  Story v = story_of("a" + k_e_acute, {CharRun{1, A}, CharRun{2, B}});
  v.insert(2, "x");
  EXPECT_EQ(v.text(), "ax" + k_e_acute);
  EXPECT_EQ(v.format_after(1), B);
}

TEST(StoryEdit, NewParagraphsCopyTheFormatTheyAreSplitFrom) {
  Story s = story_of("ab\nc", {CharRun{4, A}}, {P, Q});
  // The text becomes "ax\nyb\nc". The new paragraph copies P from the one that was split, and Q
  // stays with "c".
  s.insert(1, "x\ny");
  EXPECT_EQ(styles(s.para_formats()), (std::vector<std::string>{"P", "P", "Q"}));
  EXPECT_EQ(s.check(), std::nullopt);
}

TEST(StoryEdit, DeletionJoinsParagraphsIntoTheFirstFormat) {
  Story s = story_of("a\nb", {CharRun{3, A}}, {P, Q});
  s.delete_range(1, 2);
  EXPECT_EQ(s.text(), "ab");
  EXPECT_EQ(styles(s.para_formats()), (std::vector<std::string>{"P"}));
  Story t = story_of("a\nb", {CharRun{3, A}}, {P, Q});
  // Even with all of the first paragraph's text gone, its format P wins over Q for the text that
  // moves up.
  t.delete_range(0, 2);
  EXPECT_EQ(t.text(), "b");
  EXPECT_EQ(styles(t.para_formats()), (std::vector<std::string>{"P"}));
}

TEST(StoryEdit, DeletingInsideACharacterDeletesNothing) {
  Story s = story_of(k_e_acute, {CharRun{2, B}});
  // The end floors from 1 to 0, which leaves an empty range and so no new revision.
  s.delete_range(0, 1);
  EXPECT_EQ(s.text(), k_e_acute);
  EXPECT_EQ(s.rev, 0u);
  s.delete_range(0, 2);
  EXPECT_TRUE(s.is_empty());
  // The emptied story keeps a run of length 0 with the last format, so that text typed next still
  // takes B.
  EXPECT_EQ(s.runs(), (std::vector<CharRun>{{0, B}}));
  EXPECT_EQ(s.rev, 1u);
}

TEST(StoryEdit, DeletionDropsExactlyTheRecordsOfTheDeletedMarks) {
  Story s;
  // The letters sit at 0, 4 and 8 and the marks at 1 to 3, 5 to 7 and 9 to 11.
  s.insert(0, MarkedText{"a" + k_footnote + "b" + k_footnote + "c" + k_footnote});
  ASSERT_EQ(s.notes.size(), 3u);
  // These handles let the test show that the surviving records are the same objects and not
  // rebuilt ones.
  const auto first = s.notes[0];
  const auto third = s.notes[2];
  s.delete_range(4, 8);  // b and the second mark
  ASSERT_EQ(s.notes.size(), 2u);
  EXPECT_TRUE(s.notes[0].same_object(first));
  EXPECT_TRUE(s.notes[1].same_object(third));

  Story m;
  m.insert(0, MarkedText{"x" + k_anchor + k_editorial + "y"});
  ASSERT_EQ(m.anchors.size(), 1u);
  ASSERT_EQ(m.editorial.size(), 1u);
  // The range from 1 to 7 covers exactly the two marks, 1 to 3 and 4 to 6, and leaves "xy".
  m.delete_range(1, 7);
  EXPECT_TRUE(m.anchors.empty());
  EXPECT_TRUE(m.editorial.empty());
  EXPECT_EQ(m.check(), std::nullopt);
}

TEST(StoryEdit, NewAnchorsTakeConsecutiveLocalNumbersAtTheirMarksPlaces) {
  Story s = Story::empty(StoryId{5});
  s.insert(0, MarkedText{"z" + k_anchor});
  ASSERT_EQ(s.anchors.size(), 1u);
  const auto old = s.anchors[0];
  EXPECT_EQ(*old, (TextAnchor{83886081, "Anchor 1"}));
  // Records are ordered by where their marks stand, not by number: the two new anchors go in
  // front, with the numbers after the existing one's, and the old record moves to index 2
  // untouched.
  s.insert(0, MarkedText{k_anchor + k_anchor});
  ASSERT_EQ(s.anchors.size(), 3u);
  EXPECT_EQ(*s.anchors[0], (TextAnchor{83886082, "Anchor 2"}));
  EXPECT_EQ(*s.anchors[1], (TextAnchor{83886083, "Anchor 3"}));
  EXPECT_TRUE(s.anchors[2].same_object(old));
}

TEST(StoryEdit, NewMarksGetTheirKindsPlaceholdersAndReadBack) {
  Story s;
  // Numbering restarts for each kind: the endnote gets 1 although two footnotes come before it,
  // and the second editorial note gets 2.
  s.insert(0, MarkedText{k_footnote + k_footnote + "\xEE\x80\x8C\xEE\x80\x8D\xEE\x80\x8E\xEE\x80\x8F" + k_editorial +
                         k_editorial});
  EXPECT_EQ(s.check(), std::nullopt);
  EXPECT_EQ(*s.notes[0], (Footnote{1, Story::empty(StoryId{0})}));
  EXPECT_EQ(*s.notes[1], (Footnote{2, Story::empty(StoryId{0})}));
  EXPECT_EQ(*s.endnotes[0], (Footnote{1, Story::empty(StoryId{0})}));
  EXPECT_EQ(*s.editorial[1], (EditorialNote{2, "", ""}));
  EXPECT_EQ(*s.xrefs[0], (CrossRef{0, ""}));
  EXPECT_EQ(*s.index_refs[0], IndexRef{});
  EXPECT_TRUE(std::holds_alternative<IndexRange::CurrentPage>(s.index_refs[0]->range.kind));
  EXPECT_EQ(*s.objects[0], AnchoredObject{});
  auto back = json::read_text<Story>(json::to_text(s));
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, s);
}

TEST(StoryEdit, ReplaceTakesTheFormatOfTheFirstReplacedCharacter) {
  Story s = story_of("ab", {CharRun{1, A}, CharRun{1, B}});
  // After the deletion the byte at offset 0 is "b" with format B, so the format has to be taken
  // before deleting for "x" to get A. The deletion and the insertion count as a revision each,
  // hence 2.
  s.replace(0, 1, "x");
  EXPECT_EQ(s.text(), "xb");
  EXPECT_EQ(s.runs(), (std::vector<CharRun>{{1, A}, {1, B}}));
  EXPECT_EQ(s.rev, 2u);
  Story t = story_of("ab", {CharRun{1, A}, CharRun{1, B}});
  // An empty range replaces nothing, so this is a plain insertion: it takes A from the character
  // before, not B from the one after, and makes one revision.
  t.replace(1, 1, "x");
  EXPECT_EQ(t.runs(), (std::vector<CharRun>{{2, A}, {1, B}}));
  EXPECT_EQ(t.rev, 1u);
}

TEST(StoryEdit, BreaksEndParagraphs) {
  Story s = story_of("a" + k_page_break_text + "b", {CharRun{5, A}}, {P});
  s.end_paragraphs_at_breaks();
  EXPECT_EQ(s.text(), "a" + k_page_break_text + "\nb");
  EXPECT_EQ(styles(s.para_formats()), (std::vector<std::string>{"P", "P"}));
  // The break already has its line feed, so nothing is inserted and the revision stays at 0;
  // running the step again is harmless to the text.
  Story t = story_of("a" + k_page_break_text + "\nb", {CharRun{6, A}});
  t.end_paragraphs_at_breaks();
  EXPECT_EQ(t.rev, 0u);
  // A break at the very end gets a line feed as well, leaving an empty last paragraph.
  Story u = story_of("a" + k_frame_break_text, {CharRun{4, A}});
  u.end_paragraphs_at_breaks();
  EXPECT_EQ(u.text(), "a" + k_frame_break_text + "\n");
  EXPECT_EQ(u.check(), std::nullopt);

  const std::string tail = "x" + k_column_break_text;
  // The second argument is the character that will follow the text, or nothing at its end. Only a
  // line feed there makes adding one needless.
  EXPECT_EQ(end_paragraphs_at_breaks(tail, std::nullopt), tail + "\n");
  EXPECT_EQ(end_paragraphs_at_breaks(tail, U'q'), tail + "\n");
  EXPECT_EQ(end_paragraphs_at_breaks(tail, U'\n'), tail);
}

TEST(StoryEdit, WithTextGivesEveryParagraphTheFormat) {
  const Story s = Story::with_text(StoryId{4}, "a\nb", P);
  EXPECT_EQ(styles(s.para_formats()), (std::vector<std::string>{"P", "P"}));
  EXPECT_EQ(s.runs(), (std::vector<CharRun>{{3, CharFormat{}}}));
  EXPECT_EQ(s.rev, 1u);
  EXPECT_EQ(Story::with_text(StoryId{4}, "", P).rev, 0u);
}

TEST(StoryEdit, AppendJoinsAfterALineFeedAndBringsTheRecords) {
  Story into = story_of("ab", {CharRun{2, A}}, {P});
  Story other;
  other.insert_with(0, MarkedText{"x" + k_footnote + "\ny"}, B);
  other.set_para_format(1, Q);
  // "ab" doesn't end in a line feed, so one is added in its own format, and A grows from 2 to 3
  // bytes. The appended text brings 1 + 3 + 1 + 1 = 6 bytes of B.
  into.append_story(other);
  EXPECT_EQ(into.text(), "ab\nx" + k_footnote + "\ny");
  EXPECT_EQ(into.runs(), (std::vector<CharRun>{{3, A}, {6, B}}));
  EXPECT_EQ(styles(into.para_formats()), (std::vector<std::string>{"P", "[Basic Paragraph]", "Q"}));
  ASSERT_EQ(into.notes.size(), 1u);
  EXPECT_EQ(*into.notes[0], *other.notes[0]);
  EXPECT_EQ(into.check(), std::nullopt);
  Story empty;
  // Appending to an empty story adds no line feed, which would otherwise put an empty paragraph in
  // front.
  empty.append_story(other);
  EXPECT_EQ(empty.text(), other.text());
  EXPECT_EQ(empty.check(), std::nullopt);
}

TEST(StoryEdit, SplitAtChangesNothingAtRunEdgesOrOutside) {
  Story s = story_of("abcd", {CharRun{2, A}, CharRun{2, B}});
  // Both ends, the existing run edge at 2 and an offset past the end.
  for (std::size_t at : {0u, 2u, 4u, 9u}) s.split_at(at);
  EXPECT_EQ(s.runs(), (std::vector<CharRun>{{2, A}, {2, B}}));
  s.split_at(1);
  // The boundary is made; the runs shown stay in normal form.
  EXPECT_EQ(s.pieces()[0]->runs.size(), 3u);
  EXPECT_EQ(s.runs(), (std::vector<CharRun>{{2, A}, {2, B}}));
}

TEST(StoryEdit, OutsideTextCannotSmuggleInMarksBreaksOrVariables) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"a" + k_footnote + "b", "a" + fffd + "b"},
      {k_page_break_text, fffd},
      {"\xEE\x80\x80", fffd},              // page number
      {"\xEE\x84\x80\xEE\x87\xBF", fffd + fffd},  // variables 0 and 255
      {"\xEE\x80\x93", "\xEE\x80\x93"},    // U+E013 is not the story's
      {"\xEE\x88\x80", "\xEE\x88\x80"},    // nor U+E200
      {"x\xFFy", "x" + fffd + "y"},        // ill-formed
      {"\xE2\x80\xA8 line", "\xE2\x80\xA8 line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    // Typing, replacing and building a story from text must clean the input alike, so each case
    // goes through all three.
    Story typed;
    typed.insert(0, c.in);
    EXPECT_EQ(typed.text(), c.out);
    EXPECT_EQ(typed.check(), std::nullopt);
    Story replaced = Story::with_text(StoryId{2}, "q", ParaFormat{});
    replaced.replace(0, 1, c.in);
    EXPECT_EQ(replaced.text(), c.out);
    EXPECT_EQ(Story::with_text(StoryId{2}, c.in, ParaFormat{}).text(), c.out);
  }
  Story raw;
  raw.insert_with_raw(0, k_footnote, A);
  raw.insert_raw(0, k_anchor);
  // The raw variants replace marks too. Since no mark got in, there is no record to make.
  EXPECT_EQ(raw.text(), fffd + fffd);
  EXPECT_TRUE(raw.notes.empty());
  // Meant marks are kept, ill-formed bytes still are not.
  Story marked;
  marked.insert(0, MarkedText{k_footnote + "\xFF"});
  EXPECT_EQ(marked.text(), k_footnote + fffd);
  EXPECT_EQ(marked.notes.size(), 1u);
}

TEST(StoryEdit, GraphemeBoundariesSeparateMarksFromCombiningAccents) {
  // e + acute is one cluster; a mark + acute is two.
  const std::string accent = "\xCC\x81";
  EXPECT_EQ(grapheme_boundaries("e" + accent), (std::vector<std::size_t>{0, 3}));
  EXPECT_EQ(grapheme_boundaries(k_anchor + accent), (std::vector<std::size_t>{0, 3, 5}));
  // The ends add up as 1 for "a", 4 after the mark, 6 after the accent and 7 after "b"; the accent
  // may not join the mark before it.
  EXPECT_EQ(grapheme_boundaries("a" + k_footnote + accent + "b"), (std::vector<std::size_t>{0, 1, 4, 6, 7}));
  EXPECT_EQ(grapheme_boundaries(""), (std::vector<std::size_t>{0}));
}

}  // namespace
}  // namespace vt::doc
