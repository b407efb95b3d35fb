#include <benchmark/benchmark.h>

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "geom/bezpath.h"
#include "prepress/flatten/geom/regions.h"
#include "prepress/flatten/geom/tests/clipper_oracle.h"
#include "prepress/flatten/geom/tests/shapes.h"

namespace vt::prepress::flatten::geom {
namespace {

// The composition's tolerance and the flattening it leads to in the arrangement.
constexpr double k_tolerance = 0.01;
constexpr double k_flatten = 0.0025;

// n circles of four cubics, scattered at a density where each overlaps a few others.
std::vector<::vt::geom::BezPath> circles(int n) {
  std::mt19937 rng(5);
  double side = 20.0 * std::sqrt(double(n));
  std::uniform_real_distribution<double> pos(0.0, side), radius(8.0, 16.0);
  std::vector<::vt::geom::BezPath> out;
  for (int i = 0; i < n; ++i) {
    double x = pos(rng), y = pos(rng);
    out.push_back(testing::circle({x, y}, radius(rng)));
  }
  return out;
}

ClipperLib::Paths flattened(const ::vt::geom::BezPath& path) { return testing::to_clipper(path, k_flatten); }

void BM_RegionsWith(benchmark::State& state) {
  std::vector<Shape> shapes;
  for (auto& c : circles(int(state.range(0)))) shapes.push_back({std::move(c)});
  SweepBudget budget{.max_segments = 1u << 24, .max_crossings = 1u << 26};
  std::size_t regions = 0;
  for (auto _ : state) {
    auto r = regions_with(shapes, {}, k_tolerance, budget);
    regions = r ? r->size() : 0;
    benchmark::DoNotOptimize(r);
  }
  state.counters["regions"] = double(regions);
  // How much of the outlines came back as curves: every input outline is a curve here, so each
  // line left is a run of flattened pieces that was not recognised.
  auto r = regions_with(shapes, {}, k_tolerance, budget);
  double curve_length = 0.0, line_length = 0.0, curves = 0.0, lines = 0.0;
  if (r) {
    for (const Region& region : *r) {
      region.path.for_each_segment([&](const ::vt::geom::PathSeg& seg) {
        double len = seg.arclen(1e-6);
        if (seg.is_line()) {
          line_length += len;
          lines += 1;
        } else {
          curve_length += len;
          curves += 1;
        }
      });
    }
  }
  state.counters["curve_share"] = curve_length / std::max(curve_length + line_length, 1e-300);
  state.counters["cubics"] = curves;
  state.counters["lines"] = lines;
}
BENCHMARK(BM_RegionsWith)->Arg(10)->Arg(100)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

// A hatching under a shadow: n long thin diagonal strips side by side, each a shape, all boxes
// overlapping, and one square across them all.
void BM_RegionsWithHatching(benchmark::State& state) {
  std::vector<Shape> shapes{{testing::square(100, 100, 400, 400)}};
  for (int i = 0; i < state.range(0); ++i) shapes.push_back({testing::diagonal_strip(i * 0.5, 500, 0.25)});
  std::size_t regions = 0;
  for (auto _ : state) {
    auto r = regions_with(shapes, {}, k_tolerance);
    regions = r ? r->size() : 0;
    benchmark::DoNotOptimize(r);
  }
  state.counters["regions"] = double(regions);
}
BENCHMARK(BM_RegionsWithHatching)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);

// Clipper's union of all the flattened shapes in one sweep: the floor of any n-ary operation.
void BM_ClipperUnion(benchmark::State& state) {
  std::vector<ClipperLib::Paths> input;
  for (const auto& c : circles(int(state.range(0)))) input.push_back(flattened(c));
  for (auto _ : state) {
    ClipperLib::Clipper clipper;
    for (const auto& p : input) clipper.AddPaths(p, ClipperLib::ptSubject, true);
    ClipperLib::Paths out;
    clipper.Execute(ClipperLib::ctUnion, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_ClipperUnion)->Arg(10)->Arg(100)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

// Regions by Clipper alone: each shape splits every region so far into its inside and outside
// parts, and adds what it covers outside all earlier shapes.
void BM_ClipperIterativeSplit(benchmark::State& state) {
  std::vector<ClipperLib::Paths> input;
  for (const auto& c : circles(int(state.range(0)))) input.push_back(flattened(c));
  const auto& run = testing::op;
  auto box = [](const ClipperLib::Paths& p) {
    ClipperLib::IntRect r{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (const auto& path : p)
      for (const auto& q : path) {
        r.left = std::min(r.left, q.X);
        r.top = std::min(r.top, q.Y);
        r.right = std::max(r.right, q.X);
        r.bottom = std::max(r.bottom, q.Y);
      }
    return r;
  };
  std::size_t regions = 0;
  for (auto _ : state) {
    std::vector<ClipperLib::Paths> pieces;
    std::vector<ClipperLib::IntRect> boxes;
    ClipperLib::Paths all;
    for (const auto& s : input) {
      ClipperLib::IntRect sb = box(s);
      std::vector<ClipperLib::Paths> next;
      std::vector<ClipperLib::IntRect> next_boxes;
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto& b = boxes[i];
        if (b.right < sb.left || sb.right < b.left || b.bottom < sb.top || sb.bottom < b.top) {
          next.push_back(std::move(pieces[i]));
          next_boxes.push_back(b);
          continue;
        }
        for (auto type : {ClipperLib::ctIntersection, ClipperLib::ctDifference}) {
          auto part = run(type, pieces[i], s);
          if (!part.empty()) {
            next_boxes.push_back(box(part));
            next.push_back(std::move(part));
          }
        }
      }
      auto fresh = run(ClipperLib::ctDifference, s, all);
      if (!fresh.empty()) {
        next_boxes.push_back(box(fresh));
        next.push_back(std::move(fresh));
      }
      all = run(ClipperLib::ctUnion, all, s);
      pieces = std::move(next);
      boxes = std::move(next_boxes);
    }
    regions = pieces.size();
    benchmark::DoNotOptimize(pieces);
  }
  state.counters["regions"] = double(regions);
}
BENCHMARK(BM_ClipperIterativeSplit)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::prepress::flatten::geom
