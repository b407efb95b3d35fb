#include "doc/tracked_changes.h"

#include <gtest/gtest.h>

namespace vt::doc {
namespace {

std::optional<ChangeMark> change_at(const Story& s, std::size_t at) {
  const ChangeMark* m = s.format_after(at).over.change();
  return m ? std::optional(*m) : std::nullopt;
}

void mark(Story& s, std::size_t start, std::size_t end, ChangeMark m) {
  s.format_chars(start, end, [m](CharFormat& f) { f.over.set_change(m); });
}

TEST(MarkDeleted, RemovesTrackedInsertionsAndMarksTheRest) {
  Story s = Story::with_text(StoryId{1}, "abcdefgh", {});
  mark(s, 2, 4, ChangeMark::inserted);
  mark(s, 5, 6, ChangeMark::inserted);
  const std::uint64_t rev = s.rev;
  // Two insertions inside the range go, last first; what is left is marked.
  EXPECT_EQ(mark_deleted(s, 1, 7), 4u);
  EXPECT_EQ(s.text(), "abegh");
  EXPECT_FALSE(change_at(s, 0).has_value());
  for (std::size_t at : {1, 2, 3}) EXPECT_EQ(change_at(s, at), ChangeMark::deleted) << at;
  EXPECT_FALSE(change_at(s, 4).has_value());
  EXPECT_GT(s.rev, rev);
  // An empty range changes nothing.
  const Story before = s;
  EXPECT_EQ(mark_deleted(s, 3, 3), 3u);
  EXPECT_EQ(s, before);
  // A range that is all tracked insertion vanishes; its end comes back to its start.
  Story t = Story::with_text(StoryId{1}, "x\xC3\xA9y", {});
  mark(t, 1, 3, ChangeMark::inserted);
  EXPECT_EQ(mark_deleted(t, 1, 3), 1u);
  EXPECT_EQ(t.text(), "xy");
  // Ends inside a character snap back to its start.
  Story u = Story::with_text(StoryId{1}, "\xC3\xA9z", {});
  EXPECT_EQ(mark_deleted(u, 1, 3), 3u);
  EXPECT_EQ(change_at(u, 0), ChangeMark::deleted);
}

TEST(MarkDeleted, WorksAcrossPieces) {
  // Paragraphs enough for several pieces; an insertion in a late one.
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "paragraph of text number " + std::to_string(i) + "\n";
  Story s = Story::with_text(StoryId{1}, text, {});
  ASSERT_GT(s.pieces().size(), 2u);
  const std::size_t at = text.size() - 100;
  mark(s, at, at + 10, ChangeMark::inserted);
  EXPECT_EQ(mark_deleted(s, at - 5, at + 20), at + 10);
  EXPECT_EQ(s.len(), text.size() - 10);
  EXPECT_EQ(s.text(), text.substr(0, at) + text.substr(at + 10));
  EXPECT_EQ(change_at(s, at - 5), ChangeMark::deleted);
  EXPECT_EQ(change_at(s, at + 9), ChangeMark::deleted);
  EXPECT_FALSE(change_at(s, at + 10).has_value());
}

}  // namespace
}  // namespace vt::doc
