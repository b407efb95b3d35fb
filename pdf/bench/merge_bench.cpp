// Merging 50 exported files of 20 pages each (100 black-filled shapes a page) beside
// `qpdf --empty --pages … -- out.pdf` on the same files. The qpdf run includes starting the process
// and reading and writing the files on disk; ours works in memory. Counters: the inputs' and the
// output's bytes; the merge's peak resident set above the set it started with (the kernel's peak is
// reset before each merge), and qpdf's peak resident set from one extra run under /usr/bin/time
// (a child's own rusage would report the forking benchmark's peak).

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "compose/entry.h"
#include "doc/document.h"
#include "doc/item.h"
#include "doc/new_document.h"
#include "geom/shapes.h"
#include "pdf/bench/resident.h"
#include "pdf/export/booklet.h"
#include "pdf/export/exporter.h"

namespace {

using namespace vt;

constexpr int kFiles = 50, kPages = 20, kShapes = 100;

std::vector<std::uint8_t> exported_file(int seed) {
  doc::NewDocument nd;
  nd.pages = kPages;
  nd.facing_pages = false;
  auto d = doc::make_document(nd);
  std::uint64_t id = 1'000'000;
  for (auto& spread : d.spreads.make_mut()) {
    auto& s = spread.make_mut();
    for (int i = 0; i < kShapes; ++i) {
      const double x = 10 + (i % 20) * 29 + seed % 7, y = 10 + (i / 20) * 150;
      auto it = doc::Item::make(doc::ItemId{id++}, d.layers.front().id, doc::Shape::rectangle,
                                geom::shapes::rectangle({x, y, x + 20, y + 120}));
      it.fill = doc::Fill::of_swatch("[Black]");
      s.items.emplace_back(std::move(it));
    }
  }
  compose::cache::Cache cache(compose::cache_seams());
  auto pdf = pdf::export_pdf(d, cache, pdf::PdfOptions{});
  return pdf ? std::move(*pdf) : std::vector<std::uint8_t>{};
}

struct Inputs {
  std::vector<pdf::booklet::MergeInput> merge;
  std::vector<std::string> paths;
  std::size_t bytes = 0;
  std::string dir;
  Inputs() = default;
  Inputs(Inputs&&) = default;
  ~Inputs() {
    for (const auto& p : paths) std::remove(p.c_str());
    if (!dir.empty()) ::rmdir(dir.c_str());
  }
};

const Inputs& inputs() {
  static const Inputs made = [] {
    Inputs in;
    in.dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/vt_merge_bench_" +
                            std::to_string(::getpid());
    const std::string& dir = in.dir;
    const std::string mk = "mkdir -p " + dir;
    if (std::system(mk.c_str()) != 0) return in;
    for (int f = 0; f < kFiles; ++f) {
      auto bytes = exported_file(f);
      in.bytes += bytes.size();
      in.paths.push_back(dir + "/in" + std::to_string(f) + ".pdf");
      std::ofstream(in.paths.back(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             std::streamsize(bytes.size()));
      // Letter pages.
      in.merge.push_back({base::Shared<doc::Bytes>(std::move(bytes)),
                          std::vector<std::pair<float, float>>(kPages, {612, 792})});
    }
    return in;
  }();
  return made;
}

using pdf::bench::reset_peak;
using pdf::bench::status_bytes;

void BM_Merge(benchmark::State& state) {
  const auto& in = inputs();
  std::size_t out = 0;
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Freed heap handed back first, so that reused pages do not hide the merge's own growth.
    ::malloc_trim(0);
    if (!reset_peak()) {
      state.SkipWithError("cannot reset the peak resident set");
      return;
    }
    const double start = status_bytes("VmRSS");
    state.ResumeTiming();
    auto merged = pdf::booklet::merge_pdfs(in.merge, std::nullopt);
    if (!merged) {
      state.SkipWithError(merged.error().text().c_str());
      return;
    }
    out = merged->size();
    benchmark::DoNotOptimize(merged->data());
    state.PauseTiming();
    peak = std::max(peak, status_bytes("VmHWM") - start);
    merged = {};
    state.ResumeTiming();
  }
  state.counters["input_bytes"] = double(in.bytes);
  state.counters["output_bytes"] = double(out);
  state.counters["merge_peak_rss"] = peak;
}
BENCHMARK(BM_Merge)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QpdfPages(benchmark::State& state) {
  const auto& in = inputs();
  std::string command = "qpdf --empty --pages";
  for (const auto& p : in.paths) command += " " + p;
  const std::string out = in.paths.front() + ".out.pdf";
  command += " -- " + out;
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("qpdf failed");
      return;
    }
  }
  const std::string kib = out + ".rss";
  const std::string timed = "/usr/bin/time -f %M -o " + kib + " " + command;
  double peak = 0;
  if (std::system(timed.c_str()) == 0) std::ifstream(kib) >> peak;
  std::ifstream file(out, std::ios::binary | std::ios::ate);
  state.counters["input_bytes"] = double(in.bytes);
  state.counters["output_bytes"] = double(file.tellg());
  state.counters["qpdf_peak_rss"] = peak * 1024;
  std::remove(out.c_str());
  std::remove(kib.c_str());
}
BENCHMARK(BM_QpdfPages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
