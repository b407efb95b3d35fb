// A facing-pages spread (two 612 × 792 pt pages) of 4,000 rectangles in four swatches, every tenth
// group of ten nested in a group, drawn through the `Renderer` into 2560 × 1600 pixels on 1, 2, 4
// and 8 bands. Each run also checks that the pixels equal the one-band pixels.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "render/renderer.h"
#include "render/tests/render_fixtures.h"

namespace vt::render {
namespace {

constexpr std::uint32_t kW = 2560, kH = 1600;

// Builds the same document on every call, as the generator starts from a fixed seed. Ids run from
// 1 without gaps, and a group takes its id after its members: rectangles 1 to 10 sit in group 11,
// and the next loose rectangle is 12.
doc::Document spread_doc() {
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift leaves 53 bits, which a double holds exactly, so the result is at least 0 and
    // below 1.
    return double(state >> 11) / double(1ULL << 53);
  };
  static const std::string swatches[] = {"Red", "Green", "Blue", "Half"};
  std::vector<doc::Item> items;
  std::uint64_t id = 1;
  for (int g = 0; g < 400; ++g) {
    std::vector<doc::Item> members;
    for (int k = 0; k < 10; ++k) {
      // Rectangles may run past the pages: x + w can come close to 1262 on a spread 1224 wide.
      double x = next() * 1200, y = next() * 780, w = 2 + next() * 60, h = 2 + next() * 60;
      members.push_back(test::rect_item(id, {x, y, x + w, y + h}, swatches[id % 4]));
      ++id;
    }
    if (g % 10 == 0) {
      items.push_back(test::group_item(id++, std::move(members)));
    } else {
      for (auto& m : members) items.push_back(std::move(m));
    }
  }
  return test::document({test::spread(1, {test::page(0, 612, 792, doc::PageSide::left),
                                          test::page(612, 612, 792, doc::PageSide::right)},
                                      std::move(items))});
}

void BM_RendererSpreadBands(benchmark::State& state) {
  static const doc::Document doc = spread_doc();
  test::FakeComposer composer;
  compose::cache::Cache cache{composer.seams()};
  const Placed placed{doc::SpreadRef::doc_spread(0), {}};
  // The height decides: 2560 / 1224 is about 2.09 and 1600 / 792 about 2.02, so the spread comes
  // out about 2473 pixels wide.
  const double scale = std::min(kW / 1224.0, kH / 792.0);
  auto draw = [&](std::uint16_t bands) {
    Renderer r;
    r.set_threads(bands);
    auto out = r.render(doc, cache, std::span(&placed, 1), kW, kH, geom::Affine::scale(scale), {});
    return out ? out->pixels : std::vector<std::uint8_t>{};
  };
  // Drawn once per process, ahead of the timed loop, and shared by the runs for every band count.
  static const auto one_band = draw(1);
  const auto bands = static_cast<std::uint16_t>(state.range(0));
  Renderer renderer;
  renderer.set_threads(bands);
  bool identical = true;
  for (auto _ : state) {
    auto out = renderer.render(doc, cache, std::span(&placed, 1), kW, kH, geom::Affine::scale(scale), {});
    // Stays false once a render fails or differs; an empty reference, left by a failed first draw,
    // never counts as a match.
    identical = identical && out && out->pixels == one_band && !one_band.empty();
    benchmark::DoNotOptimize(out);
  }
  state.counters["identical"] = identical ? 1 : 0;
  state.counters["items"] = double(renderer.stats().items);
}
BENCHMARK(BM_RendererSpreadBands)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vt::render
