#include <gtest/gtest.h>

#include "doc/story.h"

namespace vt::doc {
namespace {

CharFormat sized(double size) {
  CharFormat f;
  f.over.set_size(size);
  return f;
}

TEST(StoryFormat, CharsSplitAtFlooredEndsAndMerge) {
  // "é" is two bytes: an end inside it floors to its first byte.
  Story story = Story::with_text(StoryId{1}, "aé b\ncd", ParaFormat{});
  const std::uint64_t rev = story.rev;
  story.format_chars(2, 2, [](CharFormat& f) { f = sized(9); });
  EXPECT_EQ(story.rev, rev);
  story.format_chars(2, 4, [](CharFormat& f) { f = sized(9); });  // the start floors: [1, 4), "é "
  EXPECT_EQ(story.rev, rev + 1);
  std::vector<CharRun> runs = story.runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].len, 1u);
  EXPECT_EQ(runs[1].len, 3u);
  EXPECT_EQ(runs[1].format, sized(9));
  // Formatting the rest the same merges everything into one run again.
  story.format_chars(0, 2, [](CharFormat& f) { f = sized(9); });  // the end floors: [0, 1), "a"
  EXPECT_EQ(story.runs().size(), 2u);
  story.format_chars(4, story.len(), [](CharFormat& f) { f = sized(9); });
  runs = story.runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].len, story.len());
  EXPECT_FALSE(story.check());
}

TEST(StoryFormat, AcrossPiecesAndParagraphs) {
  std::string text;
  for (int k = 0; k < 3000; ++k) text += "line " + std::to_string(k) + "\n";
  Story story = Story::with_text(StoryId{1}, text, ParaFormat{});
  ASSERT_GT(story.pieces().size(), 2u);
  const std::size_t start = 7000, end = text.size() - 7000;
  story.format_chars(start, end, [](CharFormat& f) { f = sized(20); });
  EXPECT_FALSE(story.check());
  EXPECT_EQ(story.format_after(start - 1), CharFormat{});
  EXPECT_EQ(story.format_after(start), sized(20));
  EXPECT_EQ(story.format_after(end - 1), sized(20));
  EXPECT_EQ(story.format_after(end), CharFormat{});
  // The paragraphs holding both ends and those between, no others.
  story.format_paras(start, end, [](ParaFormat& f) { f.para.set_left_indent(4.0); });
  const std::size_t first = story.para_at(start), last = story.para_at(end);
  for (std::size_t p = 0; p < story.para_count(); ++p)
    EXPECT_EQ(story.para_format(p).para.left_indent() != nullptr, p >= first && p <= last) << p;
  EXPECT_FALSE(story.check());
}

}  // namespace
}  // namespace vt::doc
