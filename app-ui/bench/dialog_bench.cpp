// Opening a dialog and drawing its first frame with its body, on a headless toolkit, for the
// largest bodies built; and what one frame pays to take the open dialog out and put it back, by a
// copy against a move, for a dialog holding a 2,000-entry list (the shape of Find Font's "_fonts").

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/dialogs/frame.h"
#include "app-ui/dialogs/open.h"
#include "engine/families.h"
#include "ui/tests/harness.h"

namespace {

using namespace vt;
using Json = base::json::Value;

/// "ui.dialog.open" of `id`, then the frame that first draws it with its body.
void open_to_first_frame(benchmark::State& st, const char* id) {
  app_ui::VellumtroveApp app(engine::command_registry(), engine::program_seams(), app_ui::Services{});
  (void)app.run("file.new", Json{{"preset", "Letter"}});
  ui::testing::Harness h;
  const auto frame = [&] { h.frame({}, [&] { app_ui::dialogs::show(app, h.tk); }); };
  for (int i = 0; i < 3; ++i) frame();
  double frames = 0;
  for (auto _ : st) {
    app_ui::dialogs::open_dialog(app, id, Json::object());
    // A modal window is shown from the frame after it is asked for: until it has been drawn.
    for (int i = 0; i < 10; ++i) {
      frame();
      ++frames;
      if (app_ui::dialogs::window_rect(h.tk, id)) break;
    }
    benchmark::DoNotOptimize(app.dialog);
    st.PauseTiming();
    app_ui::dialogs::cancel(app);
    frame();
    st.ResumeTiming();
  }
  st.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(open_to_first_frame, new_document, "newDocument")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(open_to_first_frame, file_new_form, "cmd:file.new")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(open_to_first_frame, go_to_page, "goToPage")->Unit(benchmark::kMillisecond);

app_ui::Dialog with_fonts(std::int64_t entries) {
  Json fonts = Json::array();
  for (std::int64_t i = 0; i < entries; ++i)
    fonts.push_back(
        Json{{"name", fmt::format("Family {} Regular", i)}, {"style", "Regular"}, {"uses", i % 7}});
  return app_ui::Dialog{.id = "findFont", .fields = Json{{"_fonts", std::move(fonts)}, {"find", ""}}};
}

/// Out of the application for the frame and back, as a copy.
void dialog_copy(benchmark::State& st) {
  std::optional<app_ui::Dialog> open = with_fonts(st.range(0));
  for (auto _ : st) {
    app_ui::Dialog working = *open;
    benchmark::DoNotOptimize(working);
    open = std::move(working);
  }
  st.counters["entries"] = double(st.range(0));
}
BENCHMARK(dialog_copy)->Arg(2000)->Unit(benchmark::kMicrosecond);

/// The same by a move, as the frame does it.
void dialog_move(benchmark::State& st) {
  std::optional<app_ui::Dialog> open = with_fonts(st.range(0));
  for (auto _ : st) {
    std::optional<app_ui::Dialog> taken = std::exchange(open, std::nullopt);
    app_ui::Dialog working = std::move(*taken);
    benchmark::DoNotOptimize(working);
    open = std::move(working);
  }
  st.counters["entries"] = double(st.range(0));
}
BENCHMARK(dialog_move)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
