#pragma once
// A docked list panel's frames in a 300 × 560 scrolling body: the frame times (see
// frame_times.h) and the rows drawn in the last frame ("rows_drawn", the link rows in view).

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <functional>

#include "app-ui/app/app.h"
#include "app-ui/bench/frame_times.h"
#include "ui/access.h"
#include "ui/tests/harness.h"

namespace vt::bench {

inline void panel_frames(benchmark::State& state, app_ui::VellumtroveApp& app,
                         const std::function<void(app_ui::VellumtroveApp&, ui::Area&)>& show) {
  ui::testing::Harness h;
  const auto one = [&] {
    h.frame({}, [&] {
      ImGui::BeginChild("panel", {300, 560});
      ui::Area area{h.tk, {{0, 0}, {300, 560}}};
      show(app, area);
      ImGui::EndChild();
    });
  };
  one();
  frame_times(state, one);
  std::size_t drawn = 0;
  for (const ui::access::Node& n : ui::access::nodes(h.tk)) drawn += n.role == ui::access::Role::link ? 1 : 0;
  state.counters["rows_drawn"] = double(drawn);
}

}  // namespace vt::bench
