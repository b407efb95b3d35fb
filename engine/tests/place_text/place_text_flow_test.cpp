// Autoflow on the real composer: where the frames go, the clean-up, the limits, and the seam the
// smart text reflow calls.

#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/item.h"
#include "doc/threading.h"
#include "engine/cmd/text/place_text.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/place_text/place_text_kit.h"

namespace vt::engine::cmd::place_text {
namespace {

namespace json = base::json;

void expect_rect(const geom::Rect& got, const geom::Rect& want) {
  EXPECT_NEAR(got.x0, want.x0, 1e-6);
  EXPECT_NEAR(got.y0, want.y0, 1e-6);
  EXPECT_NEAR(got.x1, want.x1, 1e-6);
  EXPECT_NEAR(got.y1, want.y1, 1e-6);
}

/// Every frame of the story holds text, and the story fits.
void expect_flowed(const doc::Document& d, doc::StoryId s) {
  const FitEstimate e = fit(d, s);
  EXPECT_FALSE(e.overset);
  EXPECT_TRUE(d.check().has_value());
}

/// Where each frame of the story stands: its page and its bounds.
struct Placed {
  std::size_t page;
  geom::Rect bounds;
};
std::vector<Placed> placed(const doc::Document& d, doc::StoryId s) {
  std::vector<Placed> out;
  for (const doc::ItemId f : d.story(s)->frames)
    out.push_back({static_cast<std::size_t>(d.page_of_item(f).value_or(999)), d.item(f)->bounds()});
  return out;
}

TEST(PlaceTextAutoflow, StoryThatFitsIsLeftAlone) {
  doc::Document d = kit::pages(2);
  const auto [frame, story] = kit::frame_in(d, 0, {20, 20, 280, 380}, "Short.");
  (void)frame;
  const base::Shared<doc::SpreadList> spreads = d.spreads;
  AutoflowCounts counts;
  auto got = autoflow(d, story, 10, "text.thread", false, &counts);
  ASSERT_TRUE(got) << got.error().text();
  EXPECT_EQ(*got, 0u);
  EXPECT_TRUE(d.spreads.same_object(spreads));
  EXPECT_EQ(counts.frames_added, 0u);
}

TEST(PlaceTextAutoflow, FreeColumnsOfTheLastFrameComeFirst) {
  // Three columns; the frame stands in the first. Its page's other columns fill before any page is
  // touched, then inserted pages take one frame per column.
  doc::Document d = kit::pages(1, 3);
  const std::vector<geom::Rect> columns = d.page(0)->column_rects();
  const auto [frame, story] = kit::frame_in(d, 0, columns[0], kit::paragraphs(60));
  (void)frame;
  auto got = autoflow(d, story, 10, "text.thread", false);
  ASSERT_TRUE(got) << got.error().text();
  const std::vector<Placed> at = placed(d, story);
  ASSERT_GE(at.size(), 4u) << "the text needs more than one page of columns";
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(at[k].page, 0u);
    expect_rect(at[k].bounds, columns[k]);
  }
  for (std::size_t k = 3; k < at.size(); ++k) {
    EXPECT_EQ(at[k].page, 1 + (k - 3) / 3);
    const std::vector<geom::Rect> there = d.page(at[k].page)->column_rects();
    expect_rect(at[k].bounds, there[(k - 3) % 3]);
  }
  EXPECT_EQ(*got + 1, d.page_count());
  expect_flowed(d, story);
}

TEST(PlaceTextAutoflow, ExistingPagesFillBeforeInsertingAndFrameColumnsSkipsThem) {
  struct Case {
    bool frame_columns;
    bool drawn_freely;
  };
  for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(testing::Message() << "frame columns " << c.frame_columns << ", drawn freely " << c.drawn_freely);
    doc::Document d = kit::pages(4, 2);
    const geom::Rect margins = d.page(0)->margin_rect();
    const std::vector<geom::Rect> columns = d.page(0)->column_rects();
    // A frame drawn freely matches no column: its page gets no frame.
    const geom::Rect first = c.drawn_freely ? geom::Rect{30, 30, 200, 300} : columns[0];
    const auto [frame, story] = kit::frame_in(d, 0, first, kit::paragraphs(25));
    (void)frame;
    const doc::PageId last_page = d.page(3)->id;
    auto got = autoflow(d, story, 10, c.frame_columns ? "Smart Text Reflow" : "text.thread", c.frame_columns);
    ASSERT_TRUE(got) << got.error().text();
    const std::vector<Placed> at = placed(d, story);
    ASSERT_GE(at.size(), 2u);
    expect_flowed(d, story);
    if (!c.frame_columns) {
      EXPECT_EQ(*got, 0u) << "the empty pages after the frame hold the text";
      EXPECT_EQ(d.page_count(), 4u);
      const std::size_t skipped = c.drawn_freely ? 0 : 1;  // the second column of page 0
      if (!c.drawn_freely) expect_rect(at[1].bounds, columns[1]);
      for (std::size_t k = 1 + skipped; k < at.size(); ++k) {
        EXPECT_EQ(at[k].page, 1 + (k - 1 - skipped) / 2);
        expect_rect(at[k].bounds, columns[(k - 1 - skipped) % 2]);
      }
    } else {
      EXPECT_GE(*got, 1u);
      EXPECT_EQ(d.page_count(), 4u + *got);
      EXPECT_EQ(d.page(d.page_count() - 1)->id, last_page) << "pages go in right after the frame's page";
      for (std::size_t k = 1; k < at.size(); ++k) {
        EXPECT_EQ(at[k].page, k);
        expect_rect(at[k].bounds, margins);
        const doc::TextFrame* t = d.item(d.story(story)->frames[k])->text_frame();
        EXPECT_EQ(t->options.columns, 2u) << "the page's columns";
        EXPECT_EQ(t->options.gutter, 12.0);
      }
    }
  }
}

TEST(PlaceTextAutoflow, VerticalAndRightToLeftStories) {
  struct Case {
    bool vertical;
    bool rtl;
  };
  for (const Case c : {Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(c.vertical ? "vertical" : "right to left");
    doc::Document d = kit::pages(1, 3);
    const std::vector<geom::Rect> columns = d.page(0)->column_rects();
    const geom::Rect start = c.vertical ? d.page(0)->margin_rect() : columns[2];
    const auto [frame, story] = kit::frame_in(d, 0, start, kit::paragraphs(c.vertical ? 60 : 40));
    (void)frame;
    doc::Story& s = *d.story_mut(story);
    s.vertical = c.vertical;
    if (c.rtl) s.direction = doc::TextDirection::right_to_left;
    auto got = autoflow(d, story, 20, "text.thread", false);
    ASSERT_TRUE(got) << got.error().text();
    const std::vector<Placed> at = placed(d, story);
    ASSERT_GE(at.size(), 3u);
    if (c.vertical) {
      for (std::size_t k = 0; k < at.size(); ++k) {
        EXPECT_EQ(at[k].page, k) << "one frame per page";
        expect_rect(at[k].bounds, d.page(k)->margin_rect());
      }
    } else {
      expect_rect(at[1].bounds, columns[1]);
      expect_rect(at[2].bounds, columns[0]);
    }
  }
}

TEST(PlaceTextAutoflow, TrailingEmptyFramesAndTheirInsertedPagesGo) {
  // The first frame holds a few bytes of very large text, so the estimate of frames still needed
  // (bytes left over the bytes a frame held) overshoots by several pages.
  doc::Document d = kit::pages(1);
  const auto [frame, story] = kit::frame_in(d, 0, d.page(0)->margin_rect(), "W W W W W W W W W W\n" + kit::paragraphs(2));
  (void)frame;
  d.story_mut(story)->format_chars(0, 19, [](doc::CharFormat& f) { (void)f.over.set_json("size", json::Value(100.0)); });
  AutoflowCounts counts;
  auto got = autoflow(d, story, 50, "text.thread", false, &counts);
  ASSERT_TRUE(got) << got.error().text();
  EXPECT_GT(counts.frames_added, d.story(story)->frames.size() - 1) << "the estimate overshot";
  EXPECT_EQ(d.page_count(), 1u + *got) << "only the pages that remain are counted";
  const std::vector<Placed> at = placed(d, story);
  EXPECT_EQ(at.back().page, d.page_count() - 1) << "no page is left without the story";
  expect_flowed(d, story);
  auto again = fit(d, story);
  EXPECT_FALSE(again.overset);
}

TEST(PlaceTextAutoflow, LimitAndNeverFittingLeaveTheDocumentAsItWas) {
  struct Case {
    std::string name;
    std::uint32_t limit;
    bool huge;
  };
  for (const Case& c : {Case{"limit", 1, false}, Case{"never fits", 2000, true}}) {
    SCOPED_TRACE(c.name);
    doc::Document d = kit::pages(1);
    const auto [frame, story] = kit::frame_in(d, 0, d.page(0)->margin_rect(), c.huge ? "Tall\nrest" : kit::paragraphs(80));
    (void)frame;
    // A line taller than any frame never fits.
    if (c.huge)
      d.story_mut(story)->format_chars(0, 4, [](doc::CharFormat& f) { (void)f.over.set_json("size", json::Value(1296.0)); });
    const doc::Document before = d;
    AutoflowCounts counts;
    auto got = autoflow(d, story, c.limit, "file.place", false, &counts);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text(),
              "invalid parameters for `file.place`: autoflow stopped after " + std::to_string(c.limit) + " pages");
    EXPECT_TRUE(d.spreads.same_object(before.spreads));
    EXPECT_TRUE(d.stories.same_object(before.stories));
    if (c.huge) {
      EXPECT_LE(counts.compositions, 4u) << "two passes that insert pages and do not move the text end it";
    }
  }
}

TEST(PlaceTextAutoflow, Refusals) {
  doc::Document d = kit::pages(1);
  const doc::StoryId orphan{d.alloc()};
  d.stories.make_mut().emplace(orphan, doc::Story::empty(orphan));
  auto got = autoflow(d, orphan, 5, "text.thread", false);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().text(), "invalid parameters for `text.thread`: the story has no frame");
  got = autoflow(d, doc::StoryId{424242}, 5, "text.thread", false);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().text(), "invalid parameters for `text.thread`: the story has no frame");
}

TEST(PlaceTextAutoflow, FramesEndingInColumnBreaksGiveNoSample) {
  doc::Document d = kit::pages(1);
  const auto [frame, story] = kit::frame_in(d, 0, d.page(0)->margin_rect(), "");
  (void)frame;
  // Plain text is cleaned of marks; marked text keeps its breaks.
  d.story_mut(story)->insert_with_raw(0, doc::MarkedText{"one\xEE\x80\x82\ntwo\xEE\x80\x82\nthree"}, doc::CharFormat{});
  const FitEstimate e = fit(d, story);
  ASSERT_TRUE(e.overset);
  EXPECT_EQ(e.filled_frames, 0u);
  EXPECT_EQ(e.filled_bytes, 0u);
  EXPECT_EQ(e.forced_breaks, 2u) << "two paragraphs follow a visible break";
  auto got = autoflow(d, story, 10, "text.thread", false);
  ASSERT_TRUE(got) << got.error().text();
  EXPECT_EQ(*got, 2u);
  EXPECT_EQ(d.story(story)->frames.size(), 3u);
  expect_flowed(d, story);
}

TEST(PlaceTextAutoflow, FilledSeamFlowsThePrimaryStoryAndInstallsNothingWhenItCannotFit) {
  for (const bool fits : {true, false}) {
    SCOPED_TRACE(fits ? "fits" : "never fits");
    doc::Document d = kit::pages(1);
    const auto [frame, story] = kit::frame_in(d, 0, d.page(0)->margin_rect(), "start");
    (void)frame;
    d.settings.primary_story = story;
    if (!fits)
      d.story_mut(story)->format_chars(0, 5, [](doc::CharFormat& f) { (void)f.over.set_json("size", json::Value(1296.0)); });
    Session session{command_registry(), program_seams()};
    session.prefs.smart_text_reflow = true;
    session.add_document(DocState(std::move(d)));
    json::Value args = json::Value::object();
    args["story"] = story.value;
    args["text"] = kit::paragraphs(60);
    auto done = session.execute("story.setText", args);
    ASSERT_TRUE(done) << done.error().text();
    const doc::Document& now = *session.active()->doc;
    if (fits) {
      EXPECT_GT(now.page_count(), 1u);
      EXPECT_FALSE(fit(now, story).overset);
    } else {
      EXPECT_EQ(now.page_count(), 1u) << "a story that never fits adds no page";
      EXPECT_EQ(now.story(story)->frames.size(), 1u);
    }
  }
}

}  // namespace
}  // namespace vt::engine::cmd::place_text
