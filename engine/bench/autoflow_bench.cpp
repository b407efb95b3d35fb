// Placing plain text with autoflow into a one-page Letter document: Debian's licence texts
// (base-files, /usr/share/common-licenses) repeated to 250 KB, 500 KB and 1 MB, imported, filled
// into a new frame in the margin area and flowed, as "file.place" with "autoflow" does inside its
// edit. Counters: pages added, passes and compositions. Each doubling of the text should cost at
// most 2.2× the time, which holds only while pages are added in bulk; one composition of the
// flowed story stands beside it, since each pass composes the whole story.
//
// Beside it, a story that can never fit (its first line is 1296 pt tall): the time until autoflow
// gives up, against one composition of the same story.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include "compose/entry.h"
#include "doc/item.h"
#include "doc/pagination.h"
#include "doc/styles.h"
#include "engine/bench/flow_kit.h"
#include "engine/cmd/text/place_text.h"

namespace vt::engine::cmd::place_text {
namespace {

/// `bytes` of the licences, cut at a line end.
std::vector<std::uint8_t> text_of(std::size_t bytes) {
  const std::string out = bench::licences(bytes);
  return {out.begin(), out.end()};
}

/// The document with the file filled into a new frame of the page's margin area, and its story.
std::pair<doc::Document, doc::StoryId> placed(std::span<const std::uint8_t> bytes, bool never_fits) {
  doc::Document d = bench::pages(1);
  const geom::Rect r = d.page(0)->margin_rect();
  const auto [frame, story] = *d.add_text_frame(doc::SpreadRef::doc_spread(0), {r.x0, r.y0}, {r.x1, r.y1},
                                                d.default_layer(), "", doc::ParaFormat{});
  (void)frame;
  auto imported = import("licences.txt", bytes);
  if (!imported || !fill(*d.story_mut(story), *imported)) std::abort();
  if (never_fits)
    d.story_mut(story)->format_chars(0, 40, [](doc::CharFormat& f) {
      (void)f.over.set_json("size", base::json::Value(1296.0));
    });
  return {std::move(d), story};
}

void BM_PlaceAutoflow(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = text_of(static_cast<std::size_t>(state.range(0)) << 10);
  AutoflowCounts counts;
  std::uint32_t pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto [d, story] = placed(bytes, false);
    counts = {};
    state.ResumeTiming();
    auto flowed = autoflow(d, story, k_place_page_limit, "file.place", false, &counts);
    if (!flowed) {
      state.SkipWithError(flowed.error().text().c_str());
      return;
    }
    pages = *flowed;
    benchmark::DoNotOptimize(d);
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
  state.counters["pagesAdded"] = pages;
  state.counters["passes"] = counts.passes;
  state.counters["compositions"] = counts.compositions;
  state.counters["framesAdded"] = counts.frames_added;
}
BENCHMARK(BM_PlaceAutoflow)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

/// One composition of the story as autoflow left it: what each of its passes costs at least.
void BM_FlowedOneComposition(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = text_of(static_cast<std::size_t>(state.range(0)) << 10);
  auto [d, story] = placed(bytes, false);
  if (!autoflow(d, story, k_place_page_limit, "file.place", false)) std::abort();
  for (auto _ : state) {
    auto c = compose::compose_story(d, story, compose::cache::ComposeOptions{});
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_FlowedOneComposition)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_NeverFitsUntilFailure(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = text_of(static_cast<std::size_t>(state.range(0)) << 10);
  AutoflowCounts counts;
  for (auto _ : state) {
    state.PauseTiming();
    auto [d, story] = placed(bytes, true);
    counts = {};
    state.ResumeTiming();
    auto flowed = autoflow(d, story, k_place_page_limit, "file.place", false, &counts);
    if (flowed) {
      state.SkipWithError("the story fitted");
      return;
    }
    benchmark::DoNotOptimize(d);
  }
  state.counters["passes"] = counts.passes;
  state.counters["compositions"] = counts.compositions;
}
BENCHMARK(BM_NeverFitsUntilFailure)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_NeverFitsOneComposition(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = text_of(static_cast<std::size_t>(state.range(0)) << 10);
  auto [d, story] = placed(bytes, true);
  for (auto _ : state) {
    auto c = compose::compose_story(d, story, compose::cache::ComposeOptions{});
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_NeverFitsOneComposition)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
}  // namespace vt::engine::cmd::place_text
