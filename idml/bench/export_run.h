#pragma once
// One benchmarked IDML export of a document: the package's size and the process's peak resident
// size so far as counters; or the writing of its parts alone.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include "doc/document.h"
#include "idml/export/entry.h"

namespace vt::idml::exporter {

inline void run_export(benchmark::State& state, const doc::Document& d) {
  std::size_t size = 0;
  for (auto _ : state) {
    auto bytes = export_idml_with(d, {});
    if (!bytes) state.SkipWithError(bytes.error().c_str());
    size = bytes ? bytes->size() : 0;
    benchmark::DoNotOptimize(bytes);
  }
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  state.counters["package_KB"] = static_cast<double>(size) / 1e3;
  state.counters["peak_rss_MB"] = static_cast<double>(u.ru_maxrss) / 1024.0;
}

/// The parts alone, without packing them.
inline void run_build(benchmark::State& state, const doc::Document& d) {
  const ExportOptions options;
  for (auto _ : state) {
    Ex ex(d, options);
    auto parts = build(ex);
    benchmark::DoNotOptimize(parts);
  }
}

}  // namespace vt::idml::exporter
