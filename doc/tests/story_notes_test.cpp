#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/json.h"
#include "doc/story.h"

namespace vt::doc {
namespace {

namespace json = base::json;

std::string empty_text() { return json::to_text(Story::empty(StoryId{0}), json::Style::compact); }

// Footnotes and endnotes pass one check: count, unique ids, and each note's own story.
TEST(StoryNotes, NoteListsAreCheckedDownToTheirTexts) {
  for (MarkKind kind : {MarkKind::footnote, MarkKind::endnote}) {
    const std::string name = kind == MarkKind::footnote ? "footnote" : "endnote";
    const std::string mark(mark_bytes(kind));
    Story s = Story::with_text(StoryId{3}, MarkedText{mark + "x" + mark}, ParaFormat{});
    ASSERT_EQ(s.check(), std::nullopt) << name;
    MarkRecords& list = s.records_mut(kind);
    ASSERT_EQ(list.size(), 2u);

    list[1] = MarkRecord{fmt::format(R"({{"id":1,"text":{}}})", empty_text())};
    EXPECT_EQ(s.check(), fmt::format("story 3: {} id 1 used twice", name));

    // A note text whose runs cover more than its text: what a crafted file can hold.
    list[1] = MarkRecord{R"({"id":2,"text":{"id":0,"text":"ab","paras":[{"style":"P"}],"chars":[{"len":5,"style":"[None]"}],"frames":[]}})"};
    EXPECT_EQ(s.check(), "story 0: runs cover 5 bytes, text has 2");

    list[1] = MarkRecord{R"({"id":2})"};
    EXPECT_EQ(s.check(), fmt::format("story 3: {} 2 has no text", name));

    list.pop_back();
    EXPECT_EQ(s.check(), fmt::format("story 3: 2 {} references, 1 {}s", name, name));
  }
}

}  // namespace
}  // namespace vt::doc
