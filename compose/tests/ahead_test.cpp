// Paragraphs shaped and hyphenated ahead of the composer on other threads: the composition is the
// one a single thread makes, and the work ahead comes in batches bounded by what is composed.

#include "compose/tests/driver_fixture.h"

#include "compose/bench/book.h"
#include "compose/cache.h"
#include "compose/frame_thread.h"
#include "compose/hyphen_points.h"
#include "compose/tests/threaded_kit.h"
#include "compose/word_cache.h"

namespace vt::compose {
namespace {

struct Composed {
  ComposedStory story;
  AheadCounts ahead;
};

Composed compose_on(const doc::Document& d, const doc::Story& s, std::span<const FrameSpec> frames,
                    std::size_t threads) {
  cache::ComposeOptions o;
  o.prepare_threads = threads;
  Composed out;
  out.story = compose_with_db(d, s, frames, o, font_db(), nullptr, &out.ahead);
  return out;
}

Composed compose_on(const doc::Document& d, doc::StoryId id, std::span<const FrameSpec> frames, std::size_t threads) {
  return compose_on(d, *d.story(id), frames, threads);
}

std::size_t lines_in(const ComposedStory& c) {
  std::size_t n = 0;
  for (const FrameText& f : c.frames) n += f.lines.size();
  return n;
}

// Books of a tenth of the benchmark's: Source Serif 4, whose kerning reaches across spaces so that
// its runs are shaped whole, DejaVu Serif, whose words go through the word cache, and one with
// spanning paragraphs and balanced frames, whose trials compose paragraphs again.
TEST(Ahead, EightThreadsComposeTheBooksAsOneDoes) {
  struct Case {
    const char* name;
    bench::BookShape shape;
    bool shaped_whole;
    // Trials compose paragraphs again, so preparing ahead may start before paragraph 16.
    bool trials;
  };
  bench::BookShape serif;
  serif.pages = 40;
  serif.bytes = 100'000;
  serif.paragraphs = 300;
  bench::BookShape dejavu = serif;
  dejavu.family = bench::k_dejavu_family;
  bench::BookShape spans = serif;
  spans.span_every = 10;
  spans.balance = true;
  const Case cases[] = {{"Source Serif 4", serif, true, false},
                         {"DejaVu Serif", dejavu, false, false},
                         {"spans", spans, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const doc::Document d = bench::book(c.shape);
    const std::vector<FrameSpec> frames = frame_specs(d, bench::k_book_story);
    shape::word_cache::clear();
    const Composed one = compose_on(d, bench::k_book_story, frames, 1);
    shape::word_cache::clear();
    detail::clear_point_cache();
    const Composed eight = compose_on(d, bench::k_book_story, frames, 8);
    ASSERT_GT(lines_in(one.story), 1000u);
    EXPECT_TRUE(same(one.story, eight.story));
    EXPECT_EQ(one.ahead.batches, 0u);
    EXPECT_EQ(one.ahead.served + one.ahead.missed, 0u);
    EXPECT_GE(eight.ahead.batches, 2u);
    const std::size_t paras = d.story(bench::k_book_story)->para_count();
    if (c.trials) {
      EXPECT_GE(eight.ahead.paragraphs, paras - k_ahead_after);
    } else {
      EXPECT_EQ(eight.ahead.paragraphs, paras - k_ahead_after);
    }
    if (c.shaped_whole) {
      // Only the paragraphs composed before the first batch, and those a rewind composes again
      // after a later batch replaced theirs, shape their runs themselves.
      EXPECT_GT(eight.ahead.served, 10 * eight.ahead.missed);
    } else {
      EXPECT_LT(eight.ahead.served + eight.ahead.missed, c.shape.paragraphs / 10);
    }
  }
}

Frame tall(double height) { return Frame{.width = 200, .height = height}; }

std::vector<Para> one_word_paras(std::size_t n) { return std::vector<Para>(n, Para{"word"}); }

// Batches start after the first paragraphs, from the paragraph the composer reaches, and double up
// to their limit: 16 + 64 + 128 + 256 + 512 + 1,024 + 1,024 + 76 paragraphs.
TEST(Ahead, BatchesBeginLateAndDoubleToTheirLimit) {
  struct Case {
    std::size_t paras;
    std::uint64_t batches;
    std::uint64_t ahead;
  };
  const Case cases[] = {{16, 0, 0}, {17, 1, 1}, {80, 1, 64}, {81, 2, 65}, {2000, 5, 1984}, {3100, 7, 3084}};
  const doc::Document d = document();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paras);
    const doc::Story s = story_of(one_word_paras(c.paras));
    const Composed eight = compose_on(d, s, specs({tall(100'000)}), 8);
    ASSERT_FALSE(eight.story.is_overset());
    EXPECT_EQ(eight.ahead.batches, c.batches);
    EXPECT_EQ(eight.ahead.paragraphs, c.ahead);
    EXPECT_TRUE(same(eight.story, compose_on(d, s, specs({tall(100'000)}), 1).story));
  }
}

// A story that runs over its frame early prepares ahead no more than one batch past where it
// stopped; tables and deleted paragraphs are not prepared.
TEST(Ahead, WorkAheadStopsNearTheOverset) {
  const doc::Document d = document();
  const doc::Story s = story_of(one_word_paras(5000));
  const Composed short_frame = compose_on(d, s, specs({tall(600)}), 8);
  ASSERT_TRUE(short_frame.story.is_overset());
  ASSERT_LT(lines_in(short_frame.story), 16 + k_ahead_first);
  EXPECT_EQ(short_frame.ahead.batches, 1u);
  EXPECT_EQ(short_frame.ahead.paragraphs, k_ahead_first);

  std::vector<Para> ps = one_word_paras(100);
  for (std::size_t i = 20; i < 100; i += 2) ps[i].deleted = true;
  const Composed skipped = compose_on(d, story_of(ps), specs({tall(100'000)}), 8);
  EXPECT_EQ(skipped.ahead.paragraphs, 100u - 16 - 40);
}

// A composition given an earlier one to start inside prepares nothing ahead: it mostly places a
// few paragraphs and takes the rest over.
TEST(Ahead, NoneWhenGivenAnEarlierComposition) {
  const doc::Document d = document();
  const doc::Story s = story_of(one_word_paras(200));
  const std::vector<FrameSpec> frames = specs({tall(100'000)});
  const Composed fresh = compose_on(d, s, frames, 8);
  ASSERT_EQ(fresh.ahead.batches, 2u);
  cache::ComposeOptions o;
  o.resume = std::make_shared<const cache::Resume>(
      cache::Resume{.from = std::make_shared<const ComposedStory>(fresh.story), .first = 0, .old_end = 1, .new_end = 1,
                    .text_delta = 0, .frames_from = {}});
  AheadCounts ahead;
  const ComposedStory again = compose_with_db(d, s, frames, o, font_db(), nullptr, &ahead);
  EXPECT_EQ(ahead.batches, 0u);
  EXPECT_TRUE(same(again, fresh.story));
}

// A composition prepared ahead equals the one a single thread makes, over random threaded stories
// long enough to prepare ahead: spans, splits, keeps, breaks, lists, notes, tables, deleted text
// and balanced frames.
RC_GTEST_PROP(AheadProperty, EightThreadsComposeAsOneDoes, ()) {
  const Threaded t = *random_threaded(k_ahead_after + 1, 60, 40);
  RC_LOG() << t.shown;
  const std::vector<FrameSpec> frames = frame_specs(t.document, k_story);
  const Composed one = compose_on(t.document, k_story, frames, 1);
  const Composed eight = compose_on(t.document, k_story, frames, 8);
  RC_ASSERT(same(one.story, eight.story));
  RC_ASSERT(one.ahead.batches == 0u);
  RC_CLASSIFY(eight.ahead.batches > 0, "prepared ahead");
}

}  // namespace
}  // namespace vt::compose
