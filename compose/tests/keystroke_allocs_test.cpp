// What composing a keystroke allocates does not grow with the book: one letter typed in the middle
// of a threaded story four times as long makes about as many allocations in the composer (and the
// searches the composition cache calls out to) as in the short one. The global
// allocation operators are replaced to count (base/tests/alloc_counts.h), which is why this is an
// executable of its own.

#include "compose/tests/threaded_kit.h"

#include "base/tests/alloc_counts.h"
#include "compose/cache.h"
#include "compose/entry.h"
#include "compose/resume.h"

namespace vt::compose {
namespace {

struct Keystroke {
  std::size_t allocations = 0;
  std::size_t frames = 0;
  bool taken_over = false;
};

// A story of `paras` paragraphs cut to the frames it fills; the first paragraphs of every such
// story are the same.
doc::Document book(std::size_t paras) {
  std::vector<Para> ps;
  for (std::size_t i = 0; i < paras; ++i) ps.push_back(Para{words(14 + (i * 5) % 9)});
  doc::Document d = threaded(story_of(ps), paras, false);
  cut_to_text(d);
  return d;
}

// A paragraph in the middle frame whose last line has room for a letter.
std::size_t with_room(const doc::Document& d) {
  const ComposedStory c = compose_story(d, k_story, {});
  for (const Line& l : c.frames[c.frames.size() / 2].lines) {
    if (l.para_last && l.end_x < l.x1 - 40) return l.para;
  }
  return 0;
}

// A letter typed twice at the end of paragraph `para`, the second keystroke's composition through
// the cache counted.
Keystroke second_keystroke(doc::Document d, std::size_t para) {
  // The composer and the searches the cache calls out to are counted; the cache's own signature
  // is not.
  cache::Seams seams = cache_seams();
  const auto counting = [](auto call) {
    return [call](auto&&... args) {
      test_tools::arm_alloc_counts(true);
      auto out = call(std::forward<decltype(args)>(args)...);
      test_tools::arm_alloc_counts(false);
      return out;
    };
  };
  seams.compose_among = counting(seams.compose_among);
  seams.neighbours = counting(seams.neighbours);
  seams.placements = counting(seams.placements);
  cache::Cache cache(std::move(seams));
  const auto type = [&] {
    d = edited(d, [&](doc::Story& s) { s.insert_raw(s.para_ranges().at(para).end, "e"); });
  };
  (void)cache.get(d, k_story, cache::ShownOn::none());
  type();
  (void)cache.get(d, k_story, cache::ShownOn::none());
  type();
  const std::uint64_t before = test_tools::alloc_counts().allocations;
  const SharedComposition c = cache.get(d, k_story, cache::ShownOn::none());
  return {test_tools::alloc_counts().allocations - before, c->frames.size(), c->resume && c->resume->taken_from};
}

TEST(KeystrokeAllocations, DoNotGrowWithTheBook) {
  // The same paragraphs composed in both, so that only the story around them differs.
  const doc::Document short_book = book(40);
  const std::size_t para = with_room(short_book);
  ASSERT_GT(para, 0u);
  const Keystroke small = second_keystroke(short_book, para);
  const Keystroke large = second_keystroke(book(160), para);
  ASSERT_TRUE(small.taken_over && large.taken_over);
  ASSERT_GE(large.frames, 3 * small.frames);
  // Vectors that grow as the composition goes take a few more steps in a longer story; before
  // the frames and their records were taken over, each frame more cost about eight.
  EXPECT_LE(large.allocations, small.allocations + 16)
      << small.allocations << " allocations in " << small.frames << " frames, " << large.allocations << " in "
      << large.frames;
}

}  // namespace
}  // namespace vt::compose
