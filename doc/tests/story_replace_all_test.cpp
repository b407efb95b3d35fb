// `Story::replace_all` against the same changes made one by one with `replace`, from the last to
// the first: random stories of many runs and several pieces, changes stacked at one offset, side by
// side and apart, over multi-byte text. Seeds come from RC_PARAMS, which the test run fixes.

#include <algorithm>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "base/fault.h"
#include "doc/mark_records.h"
#include "doc/story.h"
#include "doc/tests/story_model.h"

namespace vt::doc::story_test {
namespace {

// Letters of one to four bytes and a combining accent; line feeds and marks come separately.
const std::vector<char32_t> k_letters = {U'a', U'b', U' ', 0x00DF, 0x00E9, 0x0301, 0x0436, 0x20AC, 0x4E2D, 0x1F600};

std::string gen_plain(std::size_t max_chars) {
  std::string s;
  const std::size_t n = *rc::gen::inRange<std::size_t>(0, max_chars + 1);
  for (std::size_t i = 0; i < n; ++i) base::utf8::encode(*rc::gen::elementOf(k_letters), s);
  return s;
}

/// Paragraphs of random length, runs of random formats cut at character boundaries, and a few
/// marks (with their records) put in afterwards.
Story gen_story() {
  std::string text;
  const std::size_t paras = *rc::gen::weightedElement<std::size_t>({{1, 1}, {2, 8}, {2, 400}});
  std::vector<ParaFormat> formats;
  for (std::size_t p = 0; p < paras; ++p) {
    if (p > 0) text += '\n';
    text += gen_plain(*rc::gen::elementOf(std::vector<std::size_t>{0, 0, 3, 60}));
    formats.push_back(para_palette()[*rc::gen::inRange<std::size_t>(0, para_palette().size())]);
  }
  std::vector<CharRun> runs;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t to = std::min(text.size(), at + *rc::gen::inRange<std::size_t>(1, 24));
    while (to < text.size() && !base::utf8::is_boundary(text, to)) ++to;
    runs.push_back(CharRun{to - at, format_palette()[*rc::gen::inRange<std::size_t>(0, format_palette().size())]});
    at = to;
  }
  if (runs.empty()) runs.push_back(CharRun{0, format_palette()[*rc::gen::inRange<std::size_t>(0, 4)]});
  auto story = Story::from_parts(StoryId{7}, std::move(text), std::move(formats), std::move(runs));
  RC_ASSERT(story.has_value());
  const std::size_t marks = *rc::gen::inRange<std::size_t>(0, 4);
  for (std::size_t m = 0; m < marks; ++m) {
    const MarkKind kind = *rc::gen::elementOf(std::vector<MarkKind>{MarkKind::footnote, MarkKind::anchor, MarkKind::xref});
    story->insert(*rc::gen::inRange<std::size_t>(0, story->len() + 1), MarkedText{mark_bytes(kind)});
  }
  return std::move(*story);
}

/// Changes in order, each at or after the end of the one before: apart, side by side (a gap of
/// 0) or stacked (empty ranges at one offset). Offsets may fall inside characters. In a plain
/// batch no range crosses a line feed or a mark, so the one-pass path takes it.
std::vector<TextChange> gen_changes(const Story& story, bool plain) {
  std::vector<TextChange> out;
  const std::size_t n = *rc::gen::inRange<std::size_t>(0, 40);
  const std::string whole = story.text();
  std::size_t at = *rc::gen::inRange<std::size_t>(0, 30);
  for (std::size_t i = 0; i < n && at <= story.len() + 2; ++i) {
    TextChange c;
    c.start = at;
    c.end = at + *rc::gen::weightedElement<std::size_t>({{2, 0}, {3, 1}, {3, 4}, {2, 12}});
    c.text = gen_plain(*rc::gen::elementOf(std::vector<std::size_t>{0, 1, 3}));
    if (!plain && *rc::gen::inRange(0, 4) == 0) c.text += *rc::gen::elementOf(std::vector<std::string>{"\n", "\xEE\x80\x8A"});
    const std::size_t s = std::min(c.start, whole.size()), e = std::min(std::max(c.end, c.start), whole.size());
    const std::string_view removed = std::string_view(whole).substr(s, e - s);
    if (plain && (removed.find('\n') != std::string_view::npos || removed.find('\xEE') != std::string_view::npos)) {
      c.end = c.start;
    }
    out.push_back(c);
    at = std::max(c.start, c.end) + *rc::gen::weightedElement<std::size_t>({{3, 0}, {3, 5}, {2, 200}, {1, 5000}});
  }
  return out;
}

/// What `replace_all` promises: the changes, snapped, made by `replace` from the last to the first.
void one_by_one(Story& story, const std::vector<TextChange>& changes) {
  std::vector<TextChange> snapped;
  for (const TextChange& c : changes) {
    const std::size_t s = story.floor_char_boundary(c.start);
    snapped.push_back(TextChange{s, std::max(s, story.floor_char_boundary(c.end)), c.text});
  }
  for (auto it = snapped.rbegin(); it != snapped.rend(); ++it) story.replace(it->start, it->end, it->text);
}

RC_GTEST_PROP(StoryReplaceAll, MakesWhatReplacingOneByOneFromTheLastMakes, ()) {
  const Story start = gen_story();
  const bool plain = *rc::gen::inRange(0, 4) != 0;
  const std::vector<TextChange> changes = gen_changes(start, plain);
  const std::vector<const void*> records = all_records(start);
  Story expected = start;
  one_by_one(expected, changes);
  Story batched = start;
  batched.replace_all(changes);
  RC_ASSERT(batched.check() == std::nullopt);
  RC_ASSERT(batched.text() == expected.text());
  RC_ASSERT(batched.runs() == expected.runs());
  RC_ASSERT(batched.para_formats() == expected.para_formats());
  RC_ASSERT(batched.rev == expected.rev);
  RC_ASSERT(batched == expected);
  // The copy an undo step keeps is untouched, records included.
  RC_ASSERT(start.check() == std::nullopt);
  const bool same_records = all_records(start) == records;
  RC_ASSERT(same_records);
}

Story long_story() {
  std::string text;
  for (int p = 0; p < 600; ++p) text += "paragraph of plain words and more words to fill a piece " + std::to_string(p) + "\n";
  text += "end";
  return Story::with_text(StoryId{3}, MarkedText{text}, ParaFormat{});
}

TEST(StoryReplaceAll, CopiesOnlyThePiecesItsChangesTouch) {
  const Story before = long_story();
  ASSERT_GT(before.pieces().size(), 2u);
  Story after = before;
  // Two changes in the first piece, one of another length.
  after.replace_all(std::vector<TextChange>{{0, 9, "PARAGRAPH"}, {13, 18, "ß"}});
  EXPECT_EQ(after.slice(0, 16), "PARAGRAPH of ß ");
  ASSERT_EQ(after.pieces().size(), before.pieces().size());
  EXPECT_FALSE(after.pieces()[0].same_object(before.pieces()[0]));
  for (std::size_t i = 1; i < before.pieces().size(); ++i)
    EXPECT_TRUE(after.pieces()[i].same_object(before.pieces()[i])) << "piece " << i;
}

TEST(StoryReplaceAll, RefusesChangesOutOfOrderOrOverlapping) {
  const Story before = long_story();
  for (const std::vector<TextChange>& bad : {std::vector<TextChange>{{10, 12, "x"}, {4, 6, "y"}},
                                             std::vector<TextChange>{{4, 12, "x"}, {11, 14, "y"}}}) {
    Story s = before;
    EXPECT_THROW(s.replace_all(bad), base::Fault);
    EXPECT_EQ(s, before);
  }
  // Side by side and stacked are in order; an end before its start is the start.
  Story s = before;
  s.replace_all(std::vector<TextChange>{{0, 4, "P"}, {4, 4, "1"}, {4, 4, "2"}, {4, 9, "G"}, {12, 3, "!"}});
  EXPECT_EQ(s.slice(0, 12), "P12G of! pla");
}

}  // namespace
}  // namespace vt::doc::story_test
