// Repaint areas of a new revision in documents of 50 and 500 facing-page spreads, each with 20
// rectangles and a text frame of its own 200-byte story: after one item moved, and after one
// character typed. The compositions of both revisions are in the cache before the timing, so the
// figures are without composing.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/damage.h"
#include "render/tests/line_composer.h"
#include "render/tests/render_fixtures.h"

namespace vt::render {
namespace {

doc::Document big_doc(std::size_t spreads) {
  std::vector<doc::Spread> list;
  std::uint64_t id = 1;
  for (std::size_t s = 0; s < spreads; ++s) {
    std::vector<doc::Item> items;
    for (int k = 0; k < 20; ++k) {
      const double x = 20.0 * k, y = 10.0 * (k % 7);
      items.push_back(test::rect_item(id++, {x, y, x + 30, y + 20}, k % 2 ? "Red" : "Blue"));
    }
    doc::Item frame = test::rect_item(100000 + s, {300, 300, 500, 400}, "[None]");
    doc::TextFrame tf;
    tf.story = doc::StoryId{200000 + s};
    frame.content.kind = std::move(tf);
    items.push_back(std::move(frame));
    list.push_back(test::spread(s + 1, {test::page(0, 612, 792), test::page(612, 612, 792)}, std::move(items)));
  }
  doc::Document d = test::document(std::move(list));
  auto& stories = d.stories.make_mut();
  for (std::size_t s = 0; s < spreads; ++s) {
    doc::Story story = doc::Story::with_text(doc::StoryId{200000 + s}, std::string(200, 'a'), doc::ParaFormat{});
    story.frames = {doc::ItemId{100000 + s}};
    stories.insert_or_assign(story.id, base::Shared<doc::Story>(std::move(story)));
  }
  d.next_id = 300000;
  return d;
}

void run(benchmark::State& state, const doc::Document& before, const doc::Document& after,
         compose::cache::Cache& cache, std::size_t areas) {
  for (const auto& [id, story] : *before.stories) (void)cache.get(before, id, ShownOn::none());
  auto first = damage::damage_with(before, after, &cache);  // composes the new revision once
  if (!first || first->size() != areas) {
    state.SkipWithError("unexpected damage");
    return;
  }
  for (auto _ : state) {
    auto got = damage::damage_with(before, after, &cache);
    benchmark::DoNotOptimize(got);
  }
}

void BM_DamageOneItemMoved(benchmark::State& state) {
  const doc::Document before = big_doc(static_cast<std::size_t>(state.range(0)));
  doc::Document after = before;
  const doc::ItemId target{static_cast<std::uint64_t>(state.range(0) / 2 * 20 + 5)};
  after.update_item(target, [](doc::Item& i) { i.xf = geom::Affine::translate({5, 5}); });
  compose::cache::Cache cache(test::line_seams());
  run(state, before, after, cache, 2);
}

// Each revision types one character into the story of the middle spread or takes it out again,
// as keystrokes do; the new revision is composed before the timing, as the render of the previous
// revision composed the old one.
void BM_DamageOneCharacterTyped(benchmark::State& state) {
  doc::Document prev = big_doc(static_cast<std::size_t>(state.range(0)));
  const doc::StoryId story{200000 + static_cast<std::uint64_t>(state.range(0) / 2)};
  compose::cache::Cache cache(test::line_seams());
  for (const auto& [id, s] : *prev.stories) (void)cache.get(prev, id, ShownOn::none());
  bool typed = false, ok = true;
  for (auto _ : state) {
    state.PauseTiming();
    doc::Document next = prev;
    if (typed) {
      next.story_mut(story)->delete_range(100, 101);
    } else {
      next.story_mut(story)->insert(100, "x");
    }
    typed = !typed;
    (void)cache.get(next, story, ShownOn::none());
    state.ResumeTiming();
    auto got = damage::damage_with(prev, next, &cache);
    state.PauseTiming();
    ok = ok && got && got->size() == 2;
    benchmark::DoNotOptimize(got);
    prev = std::move(next);
    state.ResumeTiming();
  }
  if (!ok) state.SkipWithError("unexpected damage");
}

BENCHMARK(BM_DamageOneItemMoved)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DamageOneCharacterTyped)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt::render
