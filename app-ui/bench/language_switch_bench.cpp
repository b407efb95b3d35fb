// The frames after a live language switch in Preferences (German, Japanese, Arabic, Georgian): the
// program's frame on the desktop toolkit over a headless ImGui context at 1920×1080, with the
// default workspace and the Preferences dialog open, and the interface fonts the machine has (the
// program's own installer over the system catalogue). The canvas area stays the default seam: the
// document's picture is not part of what a switch redoes.
//
// Each iteration asks for the language through the dialog's one-shot field and times the next three
// frames one by one (the dialog applies the language, the next frame's logic installs the fonts,
// the toolkit bakes the atlas at the start of a frame) and five later frames; the language goes
// back to English untimed. Frames of the same run without a switch stand beside them. Counters in
// milliseconds: p50 and p99 of the slowest of the three switch frames, of the later frames and of
// the frames without a switch.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app-ui/app/app.h"
#include "app-ui/app/dialog_seams.h"
#include "app-ui/app/theme_seams.h"
#include "app-ui/bench/headless_frame.h"
#include "app-ui/dialogs/frame.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/app/docking_seams.h"
#include "app-ui/panels/docking/show.h"
#include "app-ui/kit/theme/fonts.h"
#include "engine/families.h"
#include "fonts/db.h"
#include "ui/imgui_toolkit.h"

namespace {

using namespace vt;
using Json = base::json::Value;
using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::ranges::sort(v);
  const auto i = std::size_t(p * double(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

constexpr const char* k_languages[] = {"de", "ja", "ar", "ka"};

void preferences_language_switch(benchmark::State& st) {
  const std::string language = k_languages[st.range(0)];
  app_ui::bench::NoPort port;
  ui::ImGuiToolkit tk(std::make_shared<ui::Repaints>(), port);
  app_ui::AppSeams seams = app_ui::default_app_seams();
  app_ui::theme::connect(seams);
  app_ui::dialogs::connect(seams);
  app_ui::panel_docking::connect(seams, std::make_shared<app_ui::dock::BodyTable>());
  app_ui::VellumtroveApp app(engine::command_registry(), engine::program_seams(), app_ui::Services{},
                             std::move(seams));
  app.session.recovery_dir = "/nonexistent-recovery";
  app.state.language = "";
  (void)app.run("file.new", Json{{"preset", "Letter"}});
  const ui::ViewportInfo facts{{1920, 1080}, 1.0f, true, false, false, false, false};
  const auto frame = [&] {
    const Clock::time_point start = Clock::now();
    app_ui::bench::headless_frame(app, tk, facts);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  // The system catalogue is read in the background, as at a start; the fonts go in once it is.
  fonts::FontDb::global().scan_in_background();
  for (int i = 0; i < 2000 && !fonts::FontDb::global().system_fonts_cataloged(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!fonts::FontDb::global().system_fonts_cataloged()) {
    st.SkipWithError("the system font catalogue did not finish");
    return;
  }
  (void)app.run("app.preferences", Json::object());
  for (int i = 0; i < 10; ++i) (void)frame();
  if (!app.dialog || app.dialog->id != "preferences" || !app_ui::dialogs::window_rect(tk, "preferences")) {
    st.SkipWithError("Preferences is not drawn");
    return;
  }
  // The first switch to the language adds its characters to the atlas for good: do it untimed,
  // so each timed switch pays what a person switching back and forth pays.
  const auto ask = [&](const std::string& l) { app.dialog->fields["applyLanguage"] = l; };
  ask(language);
  for (int i = 0; i < 5; ++i) (void)frame();
  ask("");
  for (int i = 0; i < 5; ++i) (void)frame();

  std::vector<double> switched, later, steady;
  for (auto _ : st) {
    ask(language);
    double slowest = 0.0;
    for (int i = 0; i < 3; ++i) slowest = std::max(slowest, frame());
    switched.push_back(slowest);
    for (int i = 0; i < 5; ++i) later.push_back(frame());
    st.PauseTiming();
    if (app.state.language != language) {
      st.SkipWithError("the language did not switch");
      break;
    }
    ask("");
    for (int i = 0; i < 5; ++i) (void)frame();
    for (int i = 0; i < 5; ++i) steady.push_back(frame());
    st.ResumeTiming();
  }
  st.SetLabel(language);
  st.counters["switch_p50_ms"] = percentile(switched, 0.50);
  st.counters["switch_p99_ms"] = percentile(switched, 0.99);
  st.counters["later_p50_ms"] = percentile(later, 0.50);
  st.counters["later_p99_ms"] = percentile(later, 0.99);
  st.counters["no_switch_p50_ms"] = percentile(steady, 0.50);
  st.counters["no_switch_p99_ms"] = percentile(steady, 0.99);
}
BENCHMARK(preferences_language_switch)
    ->DenseRange(0, 3)
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

}  // namespace
