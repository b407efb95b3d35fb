// A Color panel frame in CMYK mode with the working CMYK an ICC press profile, in a headless
// toolkit, with the display memo on and off: frame p50 and p99 and the conversions each frame
// makes as counters (goal: a frame under 2 ms). Then the Gradient panel's ramp redrawn while a
// stop is dragged across it, a frame a step (goal: p99 under 16 ms).

#include <benchmark/benchmark.h>

#include <imgui.h>

#include "app-ui/app/app.h"
#include "app-ui/bench/frame_times.h"
#include "app-ui/panels/color_panel.h"
#include "app-ui/panels/gradient_panel.h"
#include "color/settings.h"
#include "doc/document.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/tests/harness.h"

namespace vt {
namespace {

using Json = base::json::Value;
namespace sw = app_ui::panels::swatches;

struct Scene {
  app_ui::VellumtroveApp app{engine::command_registry(), engine::program_seams(), app_ui::Services{}};
  ui::testing::Harness h;
  explicit Scene(const Json& fill) {
    app.state.language = "";
    (void)color::set_active(color::ColorSettings{});
    (void)app.run("file.new", Json{{"preset", "Letter"}});
    (void)app.run("frame.create", Json{{"spread", 0}, {"rect", {100, 100, 300, 300}}});
    (void)app.run("object.color", fill);
  }
  template <class Draw>
  void frame(std::vector<ui::InputEvent> events, Draw&& draw) {
    h.frame(std::move(events), [&] {
      ui::Area area{h.tk, {{0, 0}, {260, 400}}};
      ImGui::BeginChild("panel", {260, 400});
      draw(area);
      ImGui::EndChild();
    });
  }
};

void BM_ColorPanelCmyk(benchmark::State& state) {
  Scene s(Json{{"color", {{"model", "cmyk"}, {"c", 0.2}, {"m", 0.6}, {"y", 0.1}, {"k", 0.05}}}});
  sw::set_color_mode(s.h.tk, sw::ColorMode::cmyk);
  sw::set_display_memo(s.h.tk, state.range(0) != 0);
  const auto draw = [&] { s.frame({}, [&](ui::Area& a) { sw::color_panel(s.app, a); }); };
  draw();
  const std::uint64_t before = sw::display_memo_stats(s.h.tk).conversions;
  bench::frame_times(state, draw);
  const double frames = double(std::max<std::int64_t>(1, state.iterations()));
  state.counters["conversions_per_frame"] = double(sw::display_memo_stats(s.h.tk).conversions - before) / frames;
  state.SetLabel(state.range(0) ? "memo on" : "memo off");
}
BENCHMARK(BM_ColorPanelCmyk)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_GradientRampDrag(benchmark::State& state) {
  Scene s(Json{{"color", "#336699"}});
  (void)s.app.run("object.gradient",
                  Json{{"stops", Json::array({Json{{"location", 0}, {"color", {{"model", "cmyk"}, {"c", 0}, {"m", 1}, {"y", 0}, {"k", 0}}}},
                                              Json{{"location", 50}, {"color", "#ffcc00"}},
                                              Json{{"location", 100}, {"color", "#000000"}}})}});
  const auto draw = [&](std::vector<ui::InputEvent> events) {
    s.frame(std::move(events), [&](ui::Area& a) { sw::gradient_panel(s.app, a); });
  };
  draw({});
  draw({});
  // The middle stop: the bar spans 6 to 254 points 10 to 24 below the ramp's top, 42 down the panel.
  const float y = 42.0f + sw::k_bar_top + sw::k_bar_height + 10.0f, x0 = 6.0f + 0.5f * 248.0f;
  draw({ui::event::PointerMoved{{x0, y}}});
  draw({ui::event::PointerButton{{x0, y}, 0, true, {}}});
  int step = 0;
  bench::frame_times(state, [&] {
    const float x = 20.0f + float(step++ % 200);
    draw({ui::event::PointerMoved{{x, y}}});
  });
  draw({ui::event::PointerButton{{x0, y}, 0, false, {}}});
}
BENCHMARK(BM_GradientRampDrag)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt
