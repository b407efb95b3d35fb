#pragma once
// Figures of the shell's benchmarks.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace vt::shell::bench {

/// The value at fraction `p` of the sorted samples (nearest rank below).
inline double percentile(std::vector<double> v, double p) {
  const auto at = static_cast<std::size_t>(static_cast<double>(v.size() - 1) * p);
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(at), v.end());
  return v[at];
}

/// The median and 99th percentile of a window benchmark's frame times as its counters, and the
/// slowest frame when `with_max`.
inline void frame_counters(benchmark::State& state, std::vector<double> ms, bool with_max = false) {
  if (ms.empty()) return;
  std::ranges::sort(ms);
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  if (with_max) state.counters["max_ms"] = ms.back();
}

/// What a frame's draw data asks of the GPU: draw calls, vertices and the pixels its triangles
/// cover inside their clip rectangles (each vertex clamped to its rectangle, which is exact for
/// the rectangles most of a frame is made of), counting a pixel once per triangle over it.
struct DrawCounts {
  std::size_t lists = 0, commands = 0, vertices = 0;
  double covered = 0.0;
};

inline DrawCounts counted(const ImDrawData* data) {
  DrawCounts c;
  if (!data) return c;
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    ++c.lists;
    c.vertices += std::size_t(list->VtxBuffer.Size);
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback || cmd.ElemCount == 0) continue;
      ++c.commands;
      const ImVec4 r = cmd.ClipRect;
      const auto at = [&](unsigned i) {
        const ImVec2 p = list->VtxBuffer[int(cmd.VtxOffset + list->IdxBuffer[int(cmd.IdxOffset + i)])].pos;
        return ImVec2{std::clamp(p.x, r.x, r.z), std::clamp(p.y, r.y, r.w)};
      };
      for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
        const ImVec2 a = at(i), b = at(i + 1), d = at(i + 2);
        c.covered += std::abs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) / 2.0;
      }
    }
  }
  return c;
}

/// `frame()` (its milliseconds) run `warm_up` times untimed, then once an iteration into the
/// frame counters.
template <class Frame>
void timed_frames(benchmark::State& state, Frame&& frame, int warm_up = 30) {
  for (int i = 0; i < warm_up; ++i) (void)frame();
  std::vector<double> ms;
  for (auto _ : state) ms.push_back(frame());
  frame_counters(state, std::move(ms));
}

/// A benchmark of a panel in a window's column: `w.open()`, the content `state.range(0)` picks, then
/// frames of `w.column()` timed, scrolling `step` points further each; false (the state marked)
/// when no window opens.
template <class W>
bool column_frames(benchmark::State& state, W& w, float step) {
  if (!w.open()) {
    state.SkipWithError("no window");
    return false;
  }
  w.content = decltype(w.content)(state.range(0));
  timed_frames(state, [&] {
    const double ms = w.timed_column_frame([&] { w.column(); });
    w.scroll += step;
    return ms;
  });
  return true;
}

}  // namespace vt::shell::bench
