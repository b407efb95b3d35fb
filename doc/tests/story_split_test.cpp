// A run boundary made by `split_at` lies on a character's first byte, and the runs a story shows
// and stores stay in normal form, so a save read back and saved again gives the same text.

#include <gtest/gtest.h>

#include <string>

#include "base/json.h"
#include "doc/story.h"

namespace vt::doc {
namespace {

const std::string k_text = "a\xC3\xA9" "b\xE2\x82\xAC" "c";  // a é b € c: bytes 0, 1-2, 3, 4-6, 7

std::vector<std::uint64_t> piece_run_lengths(const Story& s) {
  std::vector<std::uint64_t> out;
  for (const auto& p : s.pieces())
    for (const CharRun& r : p->runs) out.push_back(r.len);
  return out;
}

TEST(StorySplit, OffsetsInsideACharacterSnapToItsFirstByte) {
  const struct {
    std::size_t offset;
    std::vector<std::uint64_t> pieces;
  } cases[] = {
      {0, {8}}, {1, {1, 7}}, {2, {1, 7}}, {3, {3, 5}}, {5, {4, 4}}, {6, {4, 4}}, {7, {7, 1}}, {8, {8}}, {99, {8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    Story s = Story::with_text(StoryId{1}, k_text, ParaFormat{});
    s.split_at(c.offset);
    EXPECT_EQ(piece_run_lengths(s), c.pieces);
    EXPECT_EQ(s.check(), std::nullopt);
    EXPECT_EQ(s.runs(), (std::vector<CharRun>{{8, {}}}));  // the halves are still one run
  }
}

TEST(StorySplit, SavedSplitRunsReadBackAsTheSameStory) {
  Story s = Story::with_text(StoryId{1}, "abcdef", ParaFormat{});
  s.split_at(3);
  const std::string saved = base::json::to_text(s, base::json::Style::compact);
  auto back = base::json::read_text<Story>(saved);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, s);
  EXPECT_EQ(base::json::to_text(*back, base::json::Style::compact), saved);
  EXPECT_EQ(back->runs(), (std::vector<CharRun>{{6, {}}}));

  // Once one half's format changes the boundary shows.
  CharFormat bold;
  bold.style = "Bold";
  Story two = Story::with_text(StoryId{1}, "abc", ParaFormat{});
  two.insert_with(3, "def", bold);
  EXPECT_EQ(two.runs(), (std::vector<CharRun>{{3, {}}, {3, bold}}));
}

}  // namespace
}  // namespace vt::doc
