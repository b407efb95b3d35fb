// Typing into a large story the way the engine does it: every keystroke edits a copy of the story
// while the undo history keeps the previous versions alive.

#include <malloc.h>

#include <deque>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "base/shared.h"
#include "doc/story.h"

namespace vt::doc {
namespace {

constexpr std::size_t k_story_bytes = 5'000'000;
constexpr std::size_t k_undo_steps = 1000;

// Paragraphs of about 90 bytes with a differently formatted word in each, so the story has runs
// as well as paragraphs.
const Story& large_story() {
  static const Story s = [] {
    Story story = Story::empty(StoryId{1});
    CharFormat bold{"Bold", {}};
    std::string para = "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incidunt.\n";
    std::string text;
    text.reserve(k_story_bytes + para.size());
    while (text.size() < k_story_bytes) text += para;
    story.insert(0, text);
    for (std::size_t at = 6; at < story.len(); at += para.size() * 3) {
      story.delete_range(at, at + 5);
      story.insert_with(at, "ipsum", bold);
    }
    return story;
  }();
  return s;
}

std::size_t heap_in_use() { return mallinfo2().uordblks; }

// range(0): 0 types at one advancing place, 1 at a random place each time.
void BM_TypingWithUndoSnapshots(benchmark::State& state) {
  base::Shared<Story> current = large_story();
  std::deque<base::Shared<Story>> undo;
  std::mt19937_64 rng(42);
  std::size_t at = current->len() / 2;
  const std::size_t before = heap_in_use();
  for (auto _ : state) {
    undo.push_back(current);
    if (undo.size() > k_undo_steps) undo.pop_front();
    if (state.range(0) == 1) at = rng() % current->len();
    current.make_mut().insert(at, "x");
    ++at;
  }
  const std::size_t after = heap_in_use();
  state.counters["snapshots"] = static_cast<double>(undo.size());
  state.counters["held_MB"] = static_cast<double>(after > before ? after - before : 0) / 1e6;
  state.counters["text_MB"] = static_cast<double>(current->len()) / 1e6;
  state.counters["pieces"] = static_cast<double>(current->pieces().size());
}
BENCHMARK(BM_TypingWithUndoSnapshots)->Arg(0)->Arg(1)->Iterations(10000)->Unit(benchmark::kMicrosecond);

// Deleting 100 bytes at a random place, across a paragraph end most of the time.
void BM_DeleteAcrossParagraphs(benchmark::State& state) {
  base::Shared<Story> current = large_story();
  std::mt19937_64 rng(7);
  for (auto _ : state) {
    base::Shared<Story> snapshot = current;
    const std::size_t at = rng() % (current->len() - 100);
    current.make_mut().delete_range(at, at + 100);
    benchmark::DoNotOptimize(snapshot);
  }
}
BENCHMARK(BM_DeleteAcrossParagraphs)->Iterations(10000)->Unit(benchmark::kMicrosecond);

void BM_CopyLargeStory(benchmark::State& state) {
  const Story& s = large_story();
  for (auto _ : state) {
    Story copy = s;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyLargeStory)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt::doc
