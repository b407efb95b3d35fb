// The consistency check on large documents: many short threads, and one thread through every
// frame (where a walk of the spreads per thread entry would be quadratic). Near-linear growth
// across the sizes is what to look for.

#include <benchmark/benchmark.h>

#include "doc/document.h"
#include "doc/document_json.h"
#include "geom/shapes.h"

namespace vt::doc {
namespace {

// Spreads of 100 items each: 20 text frames, 60 rectangles and 5 groups of 3 rectangles. With
// `one_thread` every frame belongs to one story; else each spread's frames thread one story.
Document large_document(std::size_t items, bool one_thread) {
  Document d;
  d.layers = {Layer{LayerId{d.alloc()}, "Layer 1", {0, 0, 255}}};
  const auto box = [&d] {
    return Item::make(ItemId{d.alloc()}, d.layers[0].id, Shape::rectangle, geom::shapes::rectangle({0, 0, 20, 10}));
  };
  auto& spreads = d.spreads.make_mut();
  auto& stories = d.stories.make_mut();
  std::optional<StoryId> shared_story;
  for (std::size_t done = 0; done < items; done += 100) {
    Spread s;
    s.id = SpreadId{d.alloc()};
    StoryId sid = shared_story.value_or(StoryId{d.alloc()});
    if (!stories.contains(sid)) stories.emplace(sid, Story::empty(sid));
    if (one_thread) shared_story = sid;
    std::vector<ItemId> frames;
    for (int k = 0; k < 20; ++k) {
      Item f = box();
      f.content.kind = TextFrame{sid, {}};
      frames.push_back(f.id);
      s.items.emplace_back(std::move(f));
    }
    for (int k = 0; k < 60; ++k) s.items.emplace_back(box());
    for (int k = 0; k < 5; ++k) {
      Item g = Item::make(ItemId{d.alloc()}, d.layers[0].id, Shape::group, {});
      Content::Group c;
      for (int m = 0; m < 3; ++m) c.items.emplace_back(box());
      g.content.kind = std::move(c);
      s.items.emplace_back(std::move(g));
    }
    auto& thread = stories.at(sid).make_mut().frames;
    thread.insert(thread.end(), frames.begin(), frames.end());
    spreads.emplace_back(std::move(s));
  }
  return d;
}

void run_check(benchmark::State& state, bool one_thread) {
  const Document d = large_document(static_cast<std::size_t>(state.range(0)), one_thread);
  for (auto _ : state) {
    auto r = d.check();
    if (!r) state.SkipWithError(r.error().message().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CheckManyThreads(benchmark::State& state) { run_check(state, false); }
void BM_CheckOneThread(benchmark::State& state) { run_check(state, true); }
BENCHMARK(BM_CheckManyThreads)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckOneThread)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor: one walk over every item and id of the document, as the id-counter test makes.
void BM_WalkIds(benchmark::State& state) {
  const Document d = large_document(static_cast<std::size_t>(state.range(0)), false);
  for (auto _ : state) benchmark::DoNotOptimize(largest_id(d));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WalkIds)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The repair's survey of a sound document, which every read pays.
void BM_RepairSurvey(benchmark::State& state) {
  const Document source = large_document(static_cast<std::size_t>(state.range(0)), false);
  for (auto _ : state) {
    Document d = source;
    d.renumber_duplicate_items();
    benchmark::DoNotOptimize(d);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RepairSurvey)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::doc
