// The colour-resource pass over N colours of 100 repeated names (each with a tint), at 2,500,
// 5,000 and 10,000 colours: the time per colour should stay flat as N doubles, since unique names
// and the group order go through maps and per-name counters.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "idml/import/importer.h"

namespace vt::idml {
namespace {

std::vector<xml::El> colour_elements(std::int64_t n) {
  std::vector<xml::El> out;
  xml::El root = xml::El::make("ColorGroup").attr("Self", "ColorGroup/Root").attr("IsRootColorGroup", "true");
  for (std::int64_t i = 0; i < n; ++i) {
    const std::string self = fmt::format("Color/c{}", i);
    out.push_back(xml::El::make("Color")
                      .attr("Self", self)
                      .attr("Name", fmt::format("Colour {}", i % 100))
                      .attr("Space", "RGB")
                      .attr("ColorValue", fmt::format("{} {} {}", i % 256, (i / 256) % 256, 7)));
    out.push_back(xml::El::make("Tint").attr("Self", fmt::format("Tint/t{}", i)).attr("BaseColor", self).attr("TintValue", "40"));
    // The group lists the colours last first, so that the order moves every one of them.
    root.push(xml::El::make("ColorGroupSwatch").attr("SwatchItemRef", fmt::format("Color/c{}", n - 1 - i)));
  }
  out.push_back(std::move(root));
  return out;
}

void BM_ColourResources(benchmark::State& state) {
  const std::vector<xml::El> elements = colour_elements(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<xml::El> list = elements;
    auto importer = std::make_unique<import::Importer>(import::LinkReader{}, import::Previews{});
    state.ResumeTiming();
    if (!importer->run(list)) state.SkipWithError("the run failed");
    benchmark::DoNotOptimize(importer->swatches);
    // Freeing what the run made is the allocator's work, not the pass's.
    state.PauseTiming();
    importer.reset();
    list.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ColourResources)->Arg(625)->Arg(1'250)->Arg(2'500)->Arg(5'000)->Arg(10'000)->Arg(20'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::idml
