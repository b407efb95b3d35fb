#include <gtest/gtest.h>

#include <fmt/format.h>

#include "doc/mark_records.h"
#include "doc/story.h"
#include "doc/tests/json_helpers.h"

namespace vt::doc {
namespace {

// Footnotes and endnotes pass one check: count, unique ids, and each note's own story.
TEST(StoryNotes, NoteListsAreCheckedDownToTheirTexts) {
  for (MarkKind kind : {MarkKind::footnote, MarkKind::endnote}) {
    const std::string name = kind == MarkKind::footnote ? "footnote" : "endnote";
    const std::string mark(mark_bytes(kind));
    Story s = Story::with_text(StoryId{3}, MarkedText{mark + "x" + mark}, ParaFormat{});
    ASSERT_EQ(s.check(), std::nullopt) << name;
    RecordList<Footnote>& list = kind == MarkKind::footnote ? s.notes : s.endnotes;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->id, 1u);
    EXPECT_EQ(list[1]->id, 2u);

    list[1].make_mut().id = 1;
    EXPECT_EQ(s.check(), fmt::format("story 3: {} id 1 used twice", name));

    // A note text whose runs cover more than its text: what a crafted file can hold.
    auto crafted = test_json::read<Footnote>(
        R"({"id":2,"text":{"id":0,"text":"ab","paras":[{"style":"P"}],"chars":[{"len":5,"style":"[None]"}],"frames":[]}})");
    ASSERT_FALSE(crafted);
    EXPECT_EQ(crafted.error().message, "story 0: runs cover 5 bytes, text has 2");
    Footnote bad{2, Story::with_text(StoryId{0}, "ab", ParaFormat{})};
    bad.text.set_para_format(0, ParaFormat{"P", {}, std::uint64_t{4}, {}});
    list[1] = bad;
    EXPECT_EQ(s.check(), "story 0: paragraph 0 points at missing table 4");

    list.pop_back();
    EXPECT_EQ(s.check(), fmt::format("story 3: 2 {} references, 1 {}s", name, name));
  }
}

}  // namespace
}  // namespace vt::doc
