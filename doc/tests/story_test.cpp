/*
 * Checks the story text model through its public calls: building from parts or plain text, the
 * JSON form, the consistency check, paragraph and format lookups, the normal form of runs, and
 * long text held in pieces. Many cases go through `story_of`, which hands `Story::from_parts` a
 * text, default paragraph formats and runs that cover the text, and then query the result. Offsets
 * and lengths count UTF-8 bytes, so a mark such as \xEE\x80\x8B takes three. Marks without records
 * do not stop a story from being built; `check` reports them afterwards.
 */
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "base/json.h"
#include "doc/mark_records.h"
#include "doc/story.h"
#include "doc/tests/json_helpers.h"

namespace vt::doc {
namespace {

namespace json = base::json;

CharFormat fmt_named(std::string style) { return CharFormat{std::move(style), {}}; }
const CharFormat A = fmt_named("A");
const CharFormat B = fmt_named("B");
const CharFormat C = fmt_named("C");

// The formats are sized from the text, one more than its line feeds, so callers only have to make
// the run lengths add up to its byte count. The count is taken before `text` is moved away. A
// refusal is recorded as a test failure and an empty story returned, so the caller does not
// dereference an error.
Story story_of(std::string text, std::vector<CharRun> runs, std::uint64_t id = 1) {
  const auto lfs = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  auto s = Story::from_parts(StoryId{id}, std::move(text), std::vector<ParaFormat>(lfs + 1), std::move(runs));
  EXPECT_TRUE(s.has_value()) << s.error();
  return s ? *s : Story{};
}

TEST(StoryModel, NewStoryPassesTheCheckAndWritesItsRequiredKeysInOrder) {
  const Story s = Story::empty(StoryId{7});
  EXPECT_EQ(s.check(), std::nullopt);
  // Comparing the whole string pins the key order too, and shows that `direction` and `rev` are
  // written even at their starting values.
  EXPECT_EQ(test_json::compact(s),
            R"({"id":7,"text":"","paras":[{"style":"[Basic Paragraph]"}],"chars":[{"len":0,"style":"[None]"}],)"
            R"("frames":[],"direction":"leftToRight","rev":0})");
}

TEST(StoryModel, ReadingTakesDefaultsRefusesMissingKeysAndIgnoresUnknownOnes) {
  // `frames` is left out here so that each case below can add it or not; `direction` and `rev` are
  // absent as well and must read as their defaults.
  const std::string base = R"("id":7,"text":"","paras":[{"style":"[Basic Paragraph]"}],)"
                           R"("chars":[{"len":0,"style":"[None]"}])";
  auto read = test_json::read<Story>("{" + base + R"(,"frames":[],"comment":"x"})");
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(*read, Story::empty(StoryId{7}));
  EXPECT_EQ(test_json::read<Story>("{" + base + "}").error().message, "missing field `frames`");
  EXPECT_EQ(test_json::read<Story>("[1]").error().message.find("struct Story") != std::string::npos, true);
  // "link" and "fileLink" given as null read as absent.
  auto nulls = test_json::read<Story>("{" + base + R"(,"frames":[],"link":null,"fileLink":null})");
  ASSERT_TRUE(nulls);
  EXPECT_FALSE(nulls->link);
  EXPECT_FALSE(nulls->file_link);
}

TEST(StoryModel, StoredFormRoundTripsWithRecordsAndLeavesDefaultsOut) {
  CharFormat strong = fmt_named("Strong");
  strong.over.set_size(14.0);
  ParaFormat heading{"Heading", {}, std::nullopt, {}};
  heading.para.set_space_before(6.0);
  // The runs cover 2 + 9 = 11 bytes: "Hi" is 2, the mark 3, the line feed 1 and "there" 5.
  Story s = *Story::from_parts(StoryId{3}, "Hi\xEE\x80\x8B\nthere", {heading, ParaFormat{}},
                               {CharRun{2, strong}, CharRun{9, {}}});
  // The record pairs with the single anchor mark in the text; without it the final `check` would
  // report a mismatch.
  s.anchors.push_back(TextAnchor{50331649, "Anchor 1"});
  s.vertical = false;
  const std::string text = test_json::compact(s);
  EXPECT_EQ(text.find("\"vertical\""), std::string::npos);
  EXPECT_EQ(text.find("\"opticalMargin\""), std::string::npos);
  EXPECT_NE(text.find(R"("anchors":[{"id":50331649,"name":"Anchor 1"}])"), std::string::npos);
  EXPECT_NE(text.find(R"("paras":[{"style":"Heading","para":{)"), std::string::npos);
  auto back = test_json::read<Story>(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, s);
  EXPECT_EQ(back->check(), std::nullopt);
}

TEST(StoryModel, ReadingRefusesPartsThatDisagreeWithTheCheckText) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Each case breaks one rule. The first text has one line feed, hence two paragraphs against one
  // format. The last holds a two-byte character with runs of 1 and 1, so the boundary at byte 1
  // falls inside it; it is an ordinary literal because a raw string would not turn \xC3\xA9 into
  // bytes.
  const Case cases[] = {
      {R"({"id":5,"text":"a\nb","paras":[{"style":"p"}],"chars":[{"len":3,"style":"c"}],"frames":[]})",
       "story 5: 1 paragraph formats for 2 paragraphs"},
      {R"({"id":5,"text":"ab","paras":[{"style":"p"}],"chars":[],"frames":[]})",
       "story 5: runs cover 0 bytes, text has 2"},
      {R"({"id":5,"text":"","paras":[{"style":"p"}],"chars":[],"frames":[]})", "no char runs"},
      {R"({"id":5,"text":"ab","paras":[{"style":"p"}],"chars":[{"len":2,"style":"c"},{"len":0,"style":"c"}],)"
       R"("frames":[]})",
       "empty run in non-empty story"},
      {"{\"id\":5,\"text\":\"\xC3\xA9\",\"paras\":[{\"style\":\"p\"}],\"chars\":[{\"len\":1,\"style\":\"c\"},"
       "{\"len\":1,\"style\":\"d\"}],\"frames\":[]}",
       "run boundary 1 splits a character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto r = test_json::read<Story>(c.json);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.message);
  }
}

TEST(StoryModel, CheckReportsMarksWithoutRecordsAndTablesWithoutAMap) {
  struct Case {
    std::string text;
    const char* message;
  };
  // Every text is made only of three-byte marks, and no records are added, so the counts on the
  // right of each message are zero.
  const Case cases[] = {
      {"\xEE\x80\x8A", "story 12: 1 footnote references, 0 footnotes"},
      {"\xEE\x80\x8F", "story 12: 1 endnote references, 0 endnotes"},
      {"\xEE\x80\x8B\xEE\x80\x8B", "story 12: 2 anchor / 0 xref marks for 0 anchors / 0 xrefs"},
      {"\xEE\x80\x8E", "story 12: 1 object marks for 0 anchored objects"},
      {"\xEE\x80\x90", "story 12: 1 note marks for 0 notes"},
      {"\xEE\x80\x8D", "story 12: 1 index marks for 0 references"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Story s = story_of(c.text, {CharRun{c.text.size(), {}}}, 12);
    EXPECT_EQ(s.check(), c.message);
  }
  std::vector<ParaFormat> paras(1);
  // The paragraph names table 4 while the story's tables stay empty. `from_parts` accepts this, so
  // it is `check` that has to find it.
  paras[0].table = 4;
  const Story t = *Story::from_parts(StoryId{12}, "\xEE\x80\x89", paras, {CharRun{3, {}}});
  EXPECT_EQ(t.check(), "story 12: paragraph 0 points at missing table 4");
}

TEST(StoryModel, AStoryMadeWithTextEqualsTheTextInsertedIntoAnEmptyOne) {
  ParaFormat para;
  para.style = "Cell";
  para.table = 4;
  CharFormat bold = fmt_named("Strong");
  bold.over.set_size(9.0);
  // Line feeds, a mark character, ill-formed UTF-8, a carriage return, long text over pieces.
  const std::string texts[] = {"", "a", "a\nb", "\n", "\n\n", std::string("x\xEE\x80\x89y"), "\xFF\xC3", "a\r\nb",
                               std::string(20'000, 'w') + "\n" + std::string(9'000, 'v')};
  for (const std::string& text : texts) {
    // The cast gives both list elements the type `const CharFormat*`; a braced list in a range-for
    // needs one common type.
    for (const CharFormat* chars : {&no_format(), static_cast<const CharFormat*>(&bold)}) {
      // The table key goes: the new story holds no table.
      ParaFormat keyless = para;
      keyless.table.reset();
      // The reference result: an empty story with the same formats, then one insert. `with_text`
      // must arrive at an equal story for every text, including those too long for one piece.
      Story inserted = *Story::from_parts(StoryId{3}, "", {keyless}, {CharRun{0, *chars}});
      inserted.insert(0, text);
      const Story made = Story::with_text(StoryId{3}, text, para, *chars);
      EXPECT_EQ(made, inserted) << text.size();
      // Putting in no text is not a change, so the revision stays 0; otherwise the whole text
      // counts as one step.
      EXPECT_EQ(made.rev, text.empty() ? 0U : 1U);
      EXPECT_EQ(made.check(), std::nullopt);
      EXPECT_EQ(made.para_format(made.para_count() - 1).table, std::nullopt);
    }
  }
}

TEST(StoryModel, ParagraphRangesAndLookups) {
  const Story s = story_of("a\nb", {CharRun{3, {}}});
  // A range stops before its line feed: byte 1 belongs to neither range. A trailing line feed
  // opens an empty last paragraph, {2, 2} in the next case.
  EXPECT_EQ(s.para_ranges(), (std::vector<ByteRange>{{0, 1}, {2, 3}}));
  EXPECT_EQ(story_of("a\n", {CharRun{2, {}}}).para_ranges(), (std::vector<ByteRange>{{0, 1}, {2, 2}}));
  EXPECT_EQ(Story{}.para_ranges(), (std::vector<ByteRange>{{0, 0}}));
  // The line feed at offset 1 still counts as paragraph 0, and an offset past the end gives the
  // last paragraph.
  for (auto [offset, para] : {std::pair{0, 0}, {1, 0}, {2, 1}, {3, 1}, {50, 1}}) {
    EXPECT_EQ(s.para_at(static_cast<std::size_t>(offset)), static_cast<std::size_t>(para)) << offset;
  }
  // A span holds the paragraph's index, start and end. The end of the asked range is exclusive: 0
  // to 2 stops where paragraph 1 starts and leaves it out, while 0 to 3 takes it in. An empty
  // range still gives the paragraph it lies in.
  EXPECT_EQ(s.paras_touching(0, 2), (std::vector<ParaSpan>{{0, 0, 1}}));
  EXPECT_EQ(s.paras_touching(0, 3), (std::vector<ParaSpan>{{0, 0, 1}, {1, 2, 3}}));
  EXPECT_EQ(s.paras_touching(1, 1), (std::vector<ParaSpan>{{0, 0, 1}}));
  EXPECT_EQ(s.para_text(1), "b");
  EXPECT_EQ(s.slice(1, 3), "\nb");
  // A reversed range reads as empty text.
  EXPECT_EQ(s.slice(3, 1), "");
}

TEST(StoryModel, FormatLookupsAtRunBoundariesAndEmptyParagraphs) {
  const Story s = story_of("abcd", {CharRun{2, A}, CharRun{2, B}});
  // At the boundary between runs `char_format_at` answers with the run before the offset and
  // `format_after` with the one behind it. At 0 there is no run before, so the first is used; past
  // the end the last is.
  EXPECT_EQ(s.char_format_at(2), A);
  EXPECT_EQ(s.format_after(2), B);
  EXPECT_EQ(s.char_format_at(0), A);
  EXPECT_EQ(s.char_format_at(4), B);
  EXPECT_EQ(s.format_after(9), B);
  const Story e = story_of("x\n\ny", {CharRun{2, A}, CharRun{1, C}, CharRun{1, B}});
  // Offset 2 is an empty paragraph whose own line feed is in format C. Text inserted there takes
  // C, although the character before it, the previous paragraph's line feed, is in A.
  EXPECT_EQ(e.insert_format_at(2), C);
  EXPECT_EQ(e.char_format_at(2), A);
  EXPECT_EQ(Story{}.format_after(0), no_format());
}

TEST(StoryModel, NormalFormMergesEqualRunsAndKeepsOneEmptyRun) {
  // Empty runs go and equal neighbours join: 3 + 2 bytes of A become 5. If only empty runs are
  // there, the first survives with its format, and an empty list gains one default run.
  std::vector<CharRun> runs{{0, {}}, {3, A}, {2, A}, {0, B}, {1, C}};
  normalize_runs(runs);
  EXPECT_EQ(runs, (std::vector<CharRun>{{5, A}, {1, C}}));
  runs = {{0, B}, {0, A}};
  normalize_runs(runs);
  EXPECT_EQ(runs, (std::vector<CharRun>{{0, B}}));
  runs.clear();
  normalize_runs(runs);
  EXPECT_EQ(runs, (std::vector<CharRun>{{0, CharFormat{}}}));
  // A story split by hand comes back to one run.
  Story s = story_of("abcdef", {CharRun{6, A}});
  // The cut leaves two runs of 3 bytes in the same format, which is not normal form until
  // `normalize` joins them.
  s.split_at(3);
  ASSERT_EQ(s.pieces()[0]->runs.size(), 2u);
  s.normalize();
  EXPECT_EQ(s.runs(), (std::vector<CharRun>{{6, A}}));
}

// Runs already in normal form are left as they are without being rebuilt: every list of runs, in
// normal form or not, comes out as the merge spelled out here gives it.
RC_GTEST_PROP(StoryModel, NormalFormReadsAsTheMergeSpelledOut, ()) {
  // Three formats and lengths of 0 to 2 (the upper bound is exclusive) make empty runs and equal
  // neighbours frequent.
  const std::vector<CharFormat> formats{A, B, C};
  const std::size_t count = *rc::gen::inRange<std::size_t>(0, 12);
  std::vector<CharRun> runs;
  for (std::size_t k = 0; k < count; ++k)
    runs.push_back({*rc::gen::inRange<std::uint64_t>(0, 3), *rc::gen::elementOf(formats)});
  std::vector<CharRun> want;
  for (const CharRun& r : runs) {
    if (r.len == 0) continue;
    if (!want.empty() && want.back().format == r.format)
      want.back().len += r.len;
    else
      want.push_back(r);
  }
  if (want.empty()) want.push_back(runs.empty() ? CharRun{} : runs.front());
  std::vector<CharRun> got = runs;
  normalize_runs(got);
  RC_ASSERT(got == want);
  // Once normal, it stays as it is.
  normalize_runs(got);
  RC_ASSERT(got == want);
}

TEST(StoryModel, SnappingClampsAndMovesBackToTheCharacterStart) {
  const std::string t = "a\xC3\xA9\xE2\x82\xAC";  // a é €
  // Characters start at bytes 0, 1 and 3 and the text ends at 6, so 2 moves back to 1, 4 and 5
  // move back to 3, and 99 is clamped to 6.
  for (auto [in, out] : {std::pair{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 3}, {6, 6}, {99, 6}}) {
    EXPECT_EQ(floor_char_boundary(t, static_cast<std::size_t>(in)), static_cast<std::size_t>(out)) << in;
  }
}

TEST(StoryModel, OpticalMarginSizes) {
  // Finite sizes are held between 0.1 and 1296, but infinity and NaN give no size instead of a
  // limit. A margin that is off has no hang size, and one that is on with an unusable size falls
  // back to 12.
  EXPECT_EQ(OpticalMargin::clamp_size(0), 0.1);
  EXPECT_EQ(OpticalMargin::clamp_size(5000), 1296.0);
  EXPECT_EQ(OpticalMargin::clamp_size(12), 12.0);
  EXPECT_EQ(OpticalMargin::clamp_size(std::numeric_limits<double>::infinity()), std::nullopt);
  EXPECT_EQ(OpticalMargin::clamp_size(std::nan("")), std::nullopt);
  EXPECT_EQ((OpticalMargin{false, 20}).hang_size(), std::nullopt);
  EXPECT_EQ((OpticalMargin{true, std::nan("")}).hang_size(), 12.0);
}

TEST(StoryModel, LongTextSpreadsOverPiecesWithEveryParagraphWhole) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "paragraph " + std::to_string(i) + "\n";
  text += std::string(20000, 'x');  // one paragraph longer than any piece
  const Story s = story_of(text, {CharRun{text.size(), A}});
  EXPECT_GT(s.pieces().size(), 4u);
  EXPECT_EQ(s.text(), text);
  EXPECT_EQ(s.para_count(), 3001u);
  EXPECT_EQ(s.para_text(1234), "paragraph 1234");
  EXPECT_EQ(s.para_text(3000).size(), 20000u);
  // Each piece keeps its own runs, yet the story reports a single run because equal runs meeting
  // at piece borders are joined.
  EXPECT_EQ(s.runs(), (std::vector<CharRun>{{text.size(), A}}));
  EXPECT_EQ(s.para_at(text.size() - 1), 3000u);
  EXPECT_EQ(s.check(), std::nullopt);
}

}  // namespace
}  // namespace vt::doc
