// What composing a keystroke allocates does not grow with the book: one letter typed in the middle
// of a threaded story four times as long makes about as many allocations in the composer (and the
// searches the composition cache calls out to) as in the short one. The global
// allocation operators are replaced here to count, which is why this is an executable of its own.

#include "compose/tests/threaded_kit.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "compose/cache.h"
#include "compose/entry.h"
#include "compose/resume.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<std::size_t> g_allocations{0};

void* counted(std::size_t n, std::size_t align = 0) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  const std::size_t size = n == 0 ? 1 : n;
  void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (size + align - 1) / align * align)
                                              : std::malloc(size);
  return p;
}

}  // namespace

void* operator new(std::size_t n) {
  if (void* p = counted(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = counted(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
  if (void* p = counted(n, static_cast<std::size_t>(a))) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
  if (void* p = counted(n, static_cast<std::size_t>(a))) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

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
      g_counting = true;
      auto out = call(std::forward<decltype(args)>(args)...);
      g_counting = false;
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
  g_allocations = 0;
  const SharedComposition c = cache.get(d, k_story, cache::ShownOn::none());
  return {g_allocations.load(), c->frames.size(), c->resume && c->resume->taken_from};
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
