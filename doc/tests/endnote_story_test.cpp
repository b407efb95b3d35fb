#include <gtest/gtest.h>

#include <string>

#include "base/json.h"
#include "doc/document.h"
#include "doc/document_json.h"
#include "doc/mark_records.h"
#include "doc/tests/page_kit.h"

namespace vt::doc {
namespace {

CharFormat styled(std::string name) { return CharFormat{.style = std::move(name), .over = {}}; }

// Stories on chosen pages whose endnotes hold given texts, and an endnote story flowing through a
// frame of its own on the last page.
class EndnoteStory : public ::testing::Test {
 protected:
  Document d_ = page_kit::pages(6);

  StoryId story_on(std::size_t page) {
    const PageLoc loc = *d_.page_loc(page);
    const double x = d_.page(page)->x;
    return d_.add_text_frame(SpreadRef::doc_spread(loc.spread), {x + 10, 10}, {x + 30, 30}, d_.default_layer(),
                             "body", ParaFormat{})
        ->second;
  }

  void endnote(StoryId id, std::string_view text, const CharFormat& format = no_format()) {
    Story& s = *d_.story_mut(id);
    const auto en = s.insert_endnote(s.len(), "", ParaFormat{});
    ASSERT_TRUE(en.has_value());
    s.endnote_mut(*en)->insert_with(0, text, format);
  }

  StoryId make_endnote_story() {
    const StoryId id = story_on(5);
    d_.endnote_story = id;
    return id;
  }

  // A, first frame on page 3, with "y" LF "z" and "w"; B on page 1 with "x" in style X.
  void two_stories() {
    const StoryId a = story_on(3);
    const StoryId b = story_on(1);
    endnote(a, "y\nz");
    endnote(a, "w");
    endnote(b, "x", styled("X"));
  }
};

TEST_F(EndnoteStory, ListsEveryEndnoteInOrderUnderTheHeading) {
  two_stories();
  const Story s = d_.endnote_text(StoryId{77});
  EXPECT_EQ(s.id, StoryId{77});
  EXPECT_EQ(s.text(), "Endnotes\n1\tx\n2\ty z\n3\tw");
  ParaFormat heading, para;
  heading.style = "Heading";
  para.style = "Endnote";
  EndnoteOptions& o = d_.endnote_options.make_mut();
  o.heading_style = "Heading";
  o.para_style = "Endnote";
  const Story styled_story = d_.endnote_text(StoryId{77});
  EXPECT_EQ(styled_story.para_formats(), (std::vector<ParaFormat>{heading, para, para, para}));
  // The labels and separators in the plain format, each note's characters in their own; a line
  // feed takes the format before it.
  EXPECT_EQ(styled_story.runs(),
            (std::vector<CharRun>{{11, no_format()}, {2, styled("X")}, {9, no_format()}}));

  o.heading.clear();
  o.prefix = "[";
  o.suffix = "]";
  o.separator = ". ";
  o.start_at = 9;
  const Story bare = d_.endnote_text(StoryId{77});
  EXPECT_EQ(bare.text(), "[9]. x\n[10]. y z\n[11]. w");
  EXPECT_EQ(bare.para_format(0), para);
}

TEST_F(EndnoteStory, WithoutEndnotesItIsTheHeadingAlone) {
  story_on(0);
  EXPECT_EQ(d_.endnote_text(StoryId{5}).text(), "Endnotes");
  d_.endnote_options.make_mut().heading.clear();
  EXPECT_TRUE(d_.endnote_text(StoryId{5}).is_empty());
}

TEST_F(EndnoteStory, SyncRewritesTheStoryOnlyWhenItDiffers) {
  two_stories();
  const StoryId e = make_endnote_story();
  const std::vector<ItemId> frames = d_.story(e)->frames;
  const std::uint64_t rev = d_.story(e)->rev;
  d_.sync_endnote_story();
  EXPECT_EQ(d_.story(e)->text(), "Endnotes\n1\tx\n2\ty z\n3\tw");
  EXPECT_EQ(d_.story(e)->frames, frames);
  EXPECT_EQ(d_.story(e)->rev, rev + 1);

  // Unchanged content: the document keeps the very same story.
  const Document before = d_;
  d_.sync_endnote_story();
  EXPECT_TRUE(d_.stories.same_object(before.stories));
  EXPECT_EQ(d_.story(e)->rev, rev + 1);

  // Typing into the endnote story is undone by the next synchronisation; the frames stay.
  d_.story_mut(e)->insert(0, "typed ");
  const std::uint64_t typed = d_.story(e)->rev;
  d_.sync_endnote_story();
  EXPECT_EQ(d_.story(e)->text(), "Endnotes\n1\tx\n2\ty z\n3\tw");
  EXPECT_EQ(d_.story(e)->rev, typed + 1);
  EXPECT_EQ(d_.story(e)->frames, frames);

  // A changed format alone is a difference too.
  ParaFormat other;
  other.style = "Other";
  d_.story_mut(e)->set_para_format(0, other);
  d_.sync_endnote_story();
  EXPECT_EQ(d_.story(e)->para_format(0).style, "[Basic Paragraph]");
}

TEST_F(EndnoteStory, ADeletedEndnoteStoryIsForgotten) {
  const StoryId e = make_endnote_story();
  d_.stories.make_mut().erase(e);
  d_.sync_endnote_story();
  EXPECT_EQ(d_.endnote_story, std::nullopt);
  Document none = d_;
  none.sync_endnote_story();
  EXPECT_TRUE(none.stories.same_object(d_.stories));
}

TEST_F(EndnoteStory, MarksInsideNotesDoNotBecomeNotesOfTheEndnoteStory) {
  const StoryId a = story_on(1);
  const StoryId later = story_on(4);
  endnote(a, "see");
  Story& s = *d_.story_mut(a);
  // The note's own text holds a footnote, an endnote and an anchor, and a page-number character.
  Story& note = *s.endnote_mut(s.endnotes[0]->id);
  note.insert(note.len(), MarkedText{std::string(mark_bytes(MarkKind::footnote)) +
                                     std::string(mark_bytes(MarkKind::endnote)) +
                                     std::string(mark_bytes(MarkKind::anchor)) + "\xEE\x80\x80"});
  endnote(later, "after");
  const StoryId e = story_on(2);
  d_.endnote_story = e;
  d_.sync_endnote_story();
  const Story& gen = *d_.story(e);
  EXPECT_EQ(gen.text(), "Endnotes\n1\tsee\xEE\x80\x80\n2\tafter");
  EXPECT_TRUE(gen.notes.empty());
  EXPECT_TRUE(gen.endnotes.empty());
  EXPECT_TRUE(gen.anchors.empty());
  EXPECT_EQ(gen.check(), std::nullopt);
  // So the endnote story, ordered between the two stories, shifts no number.
  EXPECT_EQ(d_.endnote_start(later), 2u);
  EXPECT_EQ(d_.footnote_start(later), 1u);
}

TEST_F(EndnoteStory, ACraftedEndnoteTextIsRefusedBeforeAnythingIsRebuiltFromIt) {
  endnote(story_on(1), "ab");
  auto v = document_value(d_);
  ASSERT_TRUE(v.has_value());
  ASSERT_TRUE(read_document(*v).has_value());
  // Runs naming more bytes than the note's text holds.
  bool patched = false;
  for (auto& s : (*v)["stories"]) {
    if (!s.contains("endnotes")) continue;
    s["endnotes"][0]["text"]["chars"][0]["len"] = 5;
    patched = true;
  }
  ASSERT_TRUE(patched);
  const auto read = read_document(*v);
  ASSERT_FALSE(read.has_value());
  EXPECT_NE(read.error().message().find("runs cover 5 bytes, text has 2"), std::string::npos) << read.error().message();
}

}  // namespace
}  // namespace vt::doc
