// Copying and editing a large document, and loading and saving its stored text, beside
// nlohmann's own parse and dump of the same text.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "doc/document_json.h"

namespace vt::doc {
namespace {

// Two-page spreads with guides, and one story of a few paragraphs per page.
Document large_document(std::size_t pages) {
  Document d;
  d.title = "Benchmark";
  d.layers = {Layer{LayerId{d.alloc()}, "Layer 1", {79, 153, 255}}};
  auto& spreads = d.spreads.make_mut();
  auto& stories = d.stories.make_mut();
  // Pages are made in pairs, so an odd count is rounded up: 101 gives 51 spreads and 102 pages. No
  // spread gets items here and no story is given a frame, so the load is pages, guides and text.
  for (std::size_t i = 0; i < pages; i += 2) {
    Spread s;
    s.id = SpreadId{d.alloc()};
    for (const PageSide side : {PageSide::left, PageSide::right}) {
      Page p;
      p.id = PageId{d.alloc()};
      p.width = 595.276;
      p.height = 841.89;
      p.side = side;
      p.margins = {36.0, 36.0, 54.0, 36.0};
      p.columns = {2, 12.0, std::nullopt};
      p.guides = {Guide{Orientation::horizontal, 100.5, false, false, std::nullopt, false}};
      s.pages.push_back(p);
      Story story = Story::with_text(
          StoryId{d.alloc()}, "Lorem ipsum dolor sit amet, consectetur adipiscing elit.\nSed do eiusmod tempor.\nUt enim.",
          ParaFormat{});
      stories.emplace(story.id, std::move(story));
    }
    s.relayout();
    spreads.emplace_back(std::move(s));
  }
  d.sections = {Section{0, 1, NumberStyle::arabic, "", "", false}};
  return d;
}

// The copy is made and destroyed inside the loop body, so both costs are part of the measured time
// along with the edit.
void BM_CopyAndEditPage(benchmark::State& state) {
  const Document source = large_document(static_cast<std::size_t>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    Document copy = source;
    // The index goes through the spreads in turn and wraps: 100 pages make 50 spreads, so
    // iteration 50 edits spread 0 again.
    copy.spread_mut(i++ % copy.spreads->size()).pages[0].margins.top += 1.0;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyAndEditPage)->Arg(100)->Arg(1000)->Arg(10000);

void BM_CopyAndEditStory(benchmark::State& state) {
  const Document source = large_document(static_cast<std::size_t>(state.range(0)));
  // The first story of the map is edited every time. Its id comes from the source, so the copy
  // holds it too, which the dereference of `story_mut` below relies on.
  const StoryId id = source.stories->begin()->first;
  for (auto _ : state) {
    Document copy = source;
    copy.story_mut(id)->rev += 1;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyAndEditStory)->Arg(100)->Arg(1000)->Arg(10000);

void BM_SaveDocument(benchmark::State& state) {
  const Document d = large_document(1000);
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto text = write_document(d);
    // The length is known only after writing, so the throughput is taken from the sum of the texts
    // produced.
    bytes += text->size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond);

// The loop shared by the load benchmarks, with the reader fixed at compile time. `Read` must take
// the text and an `AfterRootRead`, and return a result that tests false on failure and then offers
// `error()`. The text is written before the loop, outside the measured time.
template <auto Read>
void load_document(benchmark::State& state) {
  const std::string text = *write_document(large_document(1000));
  for (auto _ : state) {
    auto d = Read(text, AfterRootRead{});
    if (!d) state.SkipWithError(d.error().message().c_str());
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
void BM_LoadDocument(benchmark::State& state) { load_document<read_document_text>(state); }
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMillisecond);
// Without the whole value tree: root members, spreads and stories one at a time.
void BM_LoadDocumentInPieces(benchmark::State& state) {
  // The lambda must stay without captures, since only then can it serve as a template argument.
  load_document<[](std::string_view t, const AfterRootRead& a) { return read_document_pieces(t, a); }>(state);
}
BENCHMARK(BM_LoadDocumentInPieces)->Unit(benchmark::kMillisecond);

void BM_NlohmannParse(benchmark::State& state) {
  // The same text as the load benchmarks read, so the byte rates compare directly; the result here
  // is a value tree, with no `Document` built from it.
  const std::string text = *write_document(large_document(1000));
  for (auto _ : state) {
    auto v = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);

void BM_NlohmannDump(benchmark::State& state) {
  const nlohmann::json v = nlohmann::json::parse(*write_document(large_document(1000)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = v.dump(2);
    // Counts this dump's own text, indented by two spaces, not the text that was parsed.
    bytes += text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_NlohmannDump)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::doc
