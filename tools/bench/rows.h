#pragma once
// The benchmarks' spread: items in rows, ruler guides, a baseline grid and nested groups.

#include <algorithm>
#include <cstddef>
#include <vector>

#include <benchmark/benchmark.h>

#include "doc/tests/page_kit.h"
#include "engine/tool.h"
#include "geom/shapes.h"
#include "shell/bench/stats.h"

namespace vt::tools::bench {

inline constexpr int k_per_row = 50;
inline constexpr double k_pitch = 25.0;

using shell::bench::percentile;

/// Per-event times in milliseconds as the run's time (their mean) and its median and 95th
/// percentile as counters.
inline void report(benchmark::State& state, const std::vector<double>& ms) {
  double total = 0.0;
  for (const double m : ms) total += m;
  state.SetIterationTime(total / 1000.0 / static_cast<double>(ms.size()));
  state.counters["p50_ms"] = percentile(ms, 0.50);
  state.counters["p95_ms"] = percentile(ms, 0.95);
}

/// A pointer event of one click for a press, of none otherwise.
inline engine::PointerEvent event(engine::PointerPhase phase, geom::Point at) {
  engine::PointerEvent e;
  e.pos = at;
  e.phase = phase;
  e.clicks = phase == engine::PointerPhase::down ? 1 : 0;
  return e;
}

inline doc::Item box(doc::Document& d, double x, double y, double w, double h) {
  return doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                         geom::shapes::rectangle(geom::Rect{x, y, x + w, y + h}));
}

/// Items 20 × 20 every 25 points in rows of 50; every tenth a group three deep holding two boxes.
inline doc::Document spread_of(int items) {
  doc::PageRules rules = doc::page_kit::k_single;
  rules.page_width = k_per_row * k_pitch + 50.0;
  rules.page_height = (items / k_per_row + 1) * k_pitch + 50.0;
  doc::Document d = doc::page_kit::pages(1, rules);
  doc::Spread& s = d.spread_mut(0);
  for (int k = 0; k < 200; ++k) {
    doc::Guide g;
    g.orientation = k % 2 ? doc::Orientation::vertical : doc::Orientation::horizontal;
    g.position = 13.0 + 37.0 * (k / 2);
    s.pages[0].guides.push_back(g);
  }
  d.settings.baseline_grid.start = 36.0;
  d.settings.baseline_grid.increment = 12.0;
  for (int k = 0; k < items; ++k) {
    const double x = 25.0 + (k % k_per_row) * k_pitch, y = 25.0 + (k / k_per_row) * k_pitch;
    if (k % 10 != 9) {
      s.items.emplace_back(box(d, x, y, 20.0, 20.0));
      continue;
    }
    doc::Item inner = box(d, x, y, 10.0, 20.0);
    for (int level = 0; level < 3; ++level) {
      doc::Item g = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::group, {});
      doc::ItemList members;
      members.emplace_back(std::move(inner));
      if (level == 0) members.emplace_back(box(d, x + 10.0, y, 10.0, 20.0));
      g.content.kind = doc::Content::Group{std::move(members)};
      inner = std::move(g);
    }
    s.items.emplace_back(std::move(inner));
  }
  d.forget_item_index();
  return d;
}

}  // namespace vt::tools::bench
