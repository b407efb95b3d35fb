// Opening a dialog and drawing its first frame with its body, on a headless toolkit, for the
// largest bodies built; and what one frame pays to take the open dialog out and put it back, by a
// copy against a move, for a dialog holding a 2,000-entry list (the shape of Find Font's "_fonts");
// and a steady frame of Menu Customization over the whole menu tree, with no query and with one,
// beside a frame of a dialog with an empty body.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/dialogs/frame.h"
#include "app-ui/dialogs/open.h"
#include "engine/families.h"
#include "ui/access.h"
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

/// Frames of the open dialog `id` with `fields`, after the first few have laid it out.
void steady_frame(benchmark::State& st, const char* id, const char* query) {
  app_ui::VellumtroveApp app(engine::command_registry(), engine::program_seams(), app_ui::Services{});
  (void)app.run("file.new", Json{{"preset", "Letter"}});
  ui::testing::Harness h;
  app_ui::dialogs::open_dialog(app, id, query ? Json{{"query", query}} : Json::object());
  const auto frame = [&] { h.frame({}, [&] { app_ui::dialogs::show(app, h.tk); }); };
  for (int i = 0; i < 5; ++i) frame();
  for (auto _ : st) frame();
  benchmark::DoNotOptimize(app.dialog);
  // The boxes the last frame laid out: the rows in view, not the whole tree.
  const auto nodes = ui::access::nodes(h.tk);
  st.counters["boxes"] = double(std::ranges::count_if(
      nodes, [](const ui::access::Node& n) { return n.role == ui::access::Role::check_box; }));
}
BENCHMARK_CAPTURE(steady_frame, empty_body, "noBody", nullptr)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(steady_frame, menus_all, "menus", "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(steady_frame, menus_filtered, "menus", "sav")->Unit(benchmark::kMillisecond);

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
