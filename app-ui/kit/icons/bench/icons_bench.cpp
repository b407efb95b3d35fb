// A tools panel and a control bar: 150 icons at 24 points (the icon button's inner square) per
// frame, drawn as vectors the way the program draws them, beside the same icons taken from an
// atlas texture baked once (one textured quad each). Counters: vertices and indices per frame.
// The ImGui context is headless (no renderer): the figures are the interface thread's cost of
// building the frame's draw lists, which is all the vector path adds.

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <string_view>
#include <vector>

#include "app-ui/kit/icons/icons.h"
#include "ui/headless.h"

namespace {

using namespace vt;

constexpr std::size_t k_icons = 150;
constexpr float k_side = 24.0f;

/// The tools, then the control bar's paragraph, character, alignment and object icons.
std::vector<std::string_view> bar_icons() {
  std::vector<std::string_view> out;
  for (const std::string_view n : app_ui::icons::names())
    if (n.starts_with("tool-")) out.push_back(n);
  for (const std::string_view n : app_ui::icons::names()) {
    if (out.size() == k_icons) break;
    if (!n.starts_with("tool-") && !n.starts_with("panel-")) out.push_back(n);
  }
  return out;
}

struct Frame {
  ui::HeadlessContext context{{1600, 900}};
  std::vector<std::string_view> names = bar_icons();
  std::size_t vertices = 0, indices = 0;

  template <class Draw>
  void run(Draw draw) {
    context.make_current();
    context.new_frame();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({1600, 900});
    ImGui::Begin("bar", nullptr, ImGuiWindowFlags_NoDecoration);
    ImDrawList& list = *ImGui::GetWindowDrawList();
    const int v0 = list.VtxBuffer.Size, i0 = list.IdxBuffer.Size;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const float x = 10.0f + float(i % 50) * (k_side + 4.0f), y = 10.0f + float(i / 50) * (k_side + 4.0f);
      const float inset = app_ui::icons::k_button_inset * k_side;
      draw(list, ui::Rect{{x + inset, y + inset}, {x + k_side - inset, y + k_side - inset}}, i);
    }
    vertices = std::size_t(list.VtxBuffer.Size - v0);
    indices = std::size_t(list.IdxBuffer.Size - i0);
    ImGui::End();
    benchmark::DoNotOptimize(context.render());
  }
};

void vector_icons(benchmark::State& st) {
  Frame f;
  const auto draw = [&](ImDrawList& list, ui::Rect r, std::size_t i) {
    ui::DrawListTarget target(list, f.context.font());
    ui::Painter painter(target, 1.0f, {{0, 0}, {1600, 900}});
    app_ui::icons::paint(painter, r, f.names[i], {200, 200, 200, 255});
  };
  for (auto _ : st) f.run(draw);
  st.counters["icons"] = double(f.names.size());
  st.counters["vertices"] = double(f.vertices);
  st.counters["indices"] = double(f.indices);
}
BENCHMARK(vector_icons)->Unit(benchmark::kMicrosecond);

void atlas_icons(benchmark::State& st) {
  Frame f;
  // Cells of 17 × 17 pixels (16.32 rounded up) in a 16-column atlas.
  const auto draw = [&](ImDrawList& list, ui::Rect r, std::size_t i) {
    const float u = float(i % 16) / 16.0f, v = float(i / 16) / 16.0f;
    list.AddImage(ImTextureID(1), {r.min.x, r.min.y}, {r.max.x, r.max.y}, {u, v}, {u + 1.0f / 16, v + 1.0f / 16},
                  IM_COL32(200, 200, 200, 255));
  };
  for (auto _ : st) f.run(draw);
  st.counters["icons"] = double(f.names.size());
  st.counters["vertices"] = double(f.vertices);
  st.counters["indices"] = double(f.indices);
}
BENCHMARK(atlas_icons)->Unit(benchmark::kMicrosecond);

}  // namespace
