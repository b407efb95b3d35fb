// "edit.pasteSvg" of 10,000 paths in groups 20 deep, beside rsvg-convert parsing and drawing the same
// file to a 1,000 px PNG in the same run; and "select.nextAbove" on a spread of 50,000 items.
#include "base/json.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "doc/tests/page_kit.h"
#include "engine/families.h"
#include "engine/session.h"
#include "geom/shapes.h"

namespace vt::engine {
namespace {

/// `paths` paths split evenly among chains of groups `depth` deep.
std::string art(std::size_t paths, std::size_t depth) {
  std::string s = "<svg xmlns='http://www.w3.org/2000/svg' width='1000' height='1000'>";
  // Each group holds five paths, so a chain has depth * 5. For 10,000 paths 20 deep that is 100
  // chains of 100. The division rounds down: 250 paths at that depth would give 2 chains and 200
  // paths.
  const std::size_t chains = paths / (depth * 5);
  std::size_t made = 0;
  for (std::size_t c = 0; c < chains; ++c) {
    for (std::size_t d = 0; d < depth; ++d) {
      // The group stays open while the next is written inside it; the closing tags follow together
      // once the chain is complete.
      s += "<g opacity='0.9'>";
      for (int k = 0; k < 5; ++k, ++made) {
        // Places on a grid of 97 by 97, 10 units apart, which keeps the art inside the 1,000 unit
        // canvas. Path 100 lands at (30, 10); path 9,409 is back at (0, 0), over the first.
        const double x = double(made % 97) * 10, y = double(made / 97 % 97) * 10;
        s += "<path d='M" + std::to_string(x) + " " + std::to_string(y) + " l8 0 q2 4 0 8 l-8 0 c-2 -2 -2 -6 0 -8z' fill='#" +
             (k % 2 ? std::string("3366cc") : std::string("cc6633")) + "' stroke='#000' stroke-width='0.5'/>";
      }
    }
    for (std::size_t d = 0; d < depth; ++d) s += "</g>";
  }
  return s + "</svg>";
}

void BM_PasteSvg(benchmark::State& state) {
  const std::string markup = art(10'000, 20);
  Session session{command_registry()};
  session.add_document(DocState(doc::page_kit::pages(1, doc::page_kit::k_single)));
  const base::json::Value params{{"svg", markup}, {"at", {0, 0}}};
  for (auto _ : state) {
    auto r = session.execute("edit.pasteSvg", params);
    if (!r) state.SkipWithError(r.error().text().c_str());
    benchmark::DoNotOptimize(r);
    // The paste is undone outside the timing, so the next one does not start from a document
    // already holding 10,000 more paths.
    state.PauseTiming();
    (void)session.execute("edit.undo", base::json::Value::object());
    state.ResumeTiming();
  }
}
// Wall-clock time, to match the rsvg-convert figure below.
BENCHMARK(BM_PasteSvg)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RsvgConvert(benchmark::State& state) {
  // The process id keeps two benchmark runs at the same time from sharing files.
  const std::string stem = "/tmp/vt_paste_svg_bench_" + std::to_string(::getpid());
  {
    // The inner block closes the stream, so the whole file is on disk before the tool reads it.
    std::ofstream out(stem + ".svg");
    out << art(10'000, 20);
  }
  // The figure holds starting the shell and the tool, and writing the PNG, as well as parsing and
  // drawing.
  const std::string command = "rsvg-convert -w 1000 -o " + stem + ".png " + stem + ".svg";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("rsvg-convert failed (librsvg2-bin)");
  std::remove((stem + ".svg").c_str());
  std::remove((stem + ".png").c_str());
}
// The work is done in a child process, which this process's CPU time leaves out, so only real time
// can measure it.
BENCHMARK(BM_RsvgConvert)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SelectNextAbove(benchmark::State& state) {
  doc::Document d = doc::page_kit::pages(1, doc::page_kit::k_single);
  const auto n = static_cast<std::size_t>(state.range(0));
  doc::ItemId middle;
  for (std::size_t i = 0; i < n; ++i) {
    doc::Item it = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                   geom::shapes::rectangle({0, 0, 1, 1}));
    // Item 25,000 of 50,000, for instance. The id is noted before the item is moved into the list.
    if (i == n / 2) middle = it.id;
    d.spread_mut(0).items.emplace_back(std::move(it));
  }
  d.forget_item_index();
  Session session{command_registry()};
  DocState doc_state(std::move(d));
  doc_state.selection.items = {middle};
  session.add_document(std::move(doc_state));
  const base::json::Value none = base::json::Value::object();
  for (auto _ : state) {
    // From the middle of the spread each time, so every run walks as far.
    session.active()->selection.items = {middle};
    benchmark::DoNotOptimize(session.execute("select.nextAbove", none));
  }
}
// Ten times the items between the two sizes, so a cost that follows the length of the walk shows
// as about ten times the time.
BENCHMARK(BM_SelectNextAbove)->Arg(5'000)->Arg(50'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt::engine
