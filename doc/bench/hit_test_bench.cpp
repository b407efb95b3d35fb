// Hit-testing in documents of 100,000 items: spreads of 100 items each, where a click touches one
// spread, and all of them on one spread, both on items and on empty pasteboard; and building the
// index through which the hit tests of a spread that large go.

#include <benchmark/benchmark.h>

#include <random>

#include "doc/bench/item_bench_document.h"
#include "doc/document.h"
#include "doc/hit_index.h"

namespace vt::doc {
namespace {

using bench_items::large_item_document;

const Document& many_spreads() {
  static const Document d = large_item_document(1000);
  return d;
}

const Document& one_spread() {
  static const Document d = large_item_document(1);
  return d;
}

// Points over the grid of frames (20 columns, 13 rows, 60 points apart), where most land on one.
std::vector<geom::Point> points_on_items() {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> x(0.0, 1200.0);
  std::uniform_real_distribution<double> y(0.0, 780.0);
  std::vector<geom::Point> ps(1024);
  for (auto& p : ps) p = {x(rng), y(rng)};
  return ps;
}

void BM_HitManySpreads(benchmark::State& state) {
  const Document& d = many_spreads();
  const auto ps = points_on_items();
  std::size_t i = 0;
  std::size_t hits = 0;
  for (auto _ : state) {
    const auto hit = d.hit_item(i * 7919 % d.spreads->size(), ps[i % ps.size()], 2.0);
    hits += hit ? 1 : 0;
    benchmark::DoNotOptimize(hit);
    ++i;
  }
  state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(i);
}
BENCHMARK(BM_HitManySpreads)->Unit(benchmark::kMicrosecond);

void BM_HitOneSpread(benchmark::State& state) {
  const Document& d = one_spread();
  const auto ps = points_on_items();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(d.hit_item(0, ps[i++ % ps.size()], 2.0));
}
BENCHMARK(BM_HitOneSpread)->Unit(benchmark::kMillisecond);

void BM_MissOneSpread(benchmark::State& state) {
  const Document& d = one_spread();
  for (auto _ : state) benchmark::DoNotOptimize(d.hit_item(0, {-500.0, -500.0}, 2.0));
}
BENCHMARK(BM_MissOneSpread)->Unit(benchmark::kMillisecond);

// What the first hit test on a spread after a change pays before its answer: the spread's index.
void BM_IndexOneSpread(benchmark::State& state) {
  const Document& d = one_spread();
  for (auto _ : state) benchmark::DoNotOptimize(SpreadHitIndex((*d.spreads)[0], 2.0));
}
BENCHMARK(BM_IndexOneSpread)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::doc
