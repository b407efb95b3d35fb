// Repaint areas of a new revision in documents of 50 and 500 facing-page spreads, each with 20
// rectangles and a text frame of its own 200-byte story: after one item moved, and after one
// character typed. The compositions of both revisions are in the cache before the timing, so the
// figures are without composing.
// A condition hidden or shown in a book of 300 pages, a frame and a story of 2,400 bytes on each,
// the condition on 2,000 words spread over 2, 20 or all 300 stories, beside one no text carries
// (0): the new revision's damage, composing the stories that carry the condition again (with the
// tests' line composer, a stand-in for the story composer). Before each toggle, untimed, a new
// cache holds the book as it is, so that no earlier composition is found.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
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

doc::Document condition_book(std::size_t carrying) {
  constexpr std::size_t k_pages = 300, k_places = 2'000, k_bytes = 2'400;
  std::vector<doc::Spread> list;
  for (std::size_t p = 0; p < k_pages; ++p) {
    doc::Item frame = test::rect_item(1000 + p, {36, 36, 576, 756}, "[None]");
    doc::TextFrame tf;
    tf.story = doc::StoryId{5000 + p};
    frame.content.kind = std::move(tf);
    list.push_back(test::spread(p + 1, {test::page(0, 612, 792)}, {std::move(frame)}));
  }
  doc::Document d = test::document(std::move(list));
  auto& stories = d.stories.make_mut();
  for (std::size_t p = 0; p < k_pages; ++p) {
    doc::Story story = doc::Story::with_text(doc::StoryId{5000 + p}, std::string(k_bytes, 'a'), doc::ParaFormat{});
    story.frames = {doc::ItemId{1000 + p}};
    if (p < carrying) {
      const std::size_t here = k_places / carrying + (p < k_places % carrying ? 1 : 0);
      const std::size_t step = k_bytes / here;
      for (std::size_t i = 0; i < here; ++i)
        story.format_chars(i * step, i * step + std::min<std::size_t>(step, 5),
                           [](doc::CharFormat& f) { f.over.set_conditions({"Draft"}); });
    }
    stories.insert_or_assign(story.id, base::Shared<doc::Story>(std::move(story)));
  }
  d.conditions = {{"Draft", {255, 0, 0}, true}, {"Spare", {0, 0, 255}, true}};
  d.next_id = 100000;
  return d;
}

void BM_DamageConditionToggle(benchmark::State& state) {
  const auto carrying = static_cast<std::size_t>(state.range(0));
  doc::Document d = condition_book(carrying);
  const std::size_t which = carrying == 0 ? 1 : 0;
  bool ok = true;
  double composed = 0, areas = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto cache = std::make_unique<compose::cache::Cache>(test::line_seams());
    for (const auto& [id, s] : *d.stories) (void)cache->get(d, id, ShownOn::none());
    const auto was = cache->counts();
    state.ResumeTiming();
    doc::Document next = d;
    next.conditions[which].visible = !next.conditions[which].visible;
    auto got = damage::damage_with(d, next, cache.get());
    state.PauseTiming();
    ok = ok && got.has_value();
    areas += got ? static_cast<double>(got->size()) : 0;
    const auto now = cache->counts();
    composed += static_cast<double>(now.fresh + now.resumed - was.fresh - was.resumed);
    d = std::move(next);
    cache.reset();
    state.ResumeTiming();
  }
  if (!ok) state.SkipWithError("repainted everything");
  const auto n = static_cast<double>(state.iterations());
  state.counters["stories_composed"] = composed / n;
  state.counters["areas"] = areas / n;
}

BENCHMARK(BM_DamageOneItemMoved)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DamageOneCharacterTyped)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DamageConditionToggle)->Arg(0)->Arg(2)->Arg(20)->Arg(300)->Iterations(20)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt::render
