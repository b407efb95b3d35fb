// The Paragraph Styles panel with 2,000 styles in 200 groups, every group open, in the program's
// window at 1920×1080, scrolled 40 points further every frame: each frame is the interface pass
// with the panel in a 300-point column at the window's right edge, the GL draw, the swap and a wait
// for the GPU. The panel as built (rows out of view skipped) beside the same panel with every row
// drawn (the toolkit's log capture turns its list clipper off), and the empty column for the
// window's own cost, in the same run. Run under xvfb-run with LP_NUM_THREADS=2 and again with 8.
//
// Counters: the median and 99th percentile of a frame in milliseconds and the buttons drawn (rows, group headers and the footer's).

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "app-ui/panels/styles.h"
#include "doc/new_document.h"
#include "engine/session.h"
#include "shell/bench/app_window.h"
#include "shell/bench/stats.h"
#include "ui/access.h"

namespace {

using Json = vt::base::json::Value;
using namespace vt;

constexpr int k_width = 1920;
constexpr int k_height = 1080;
constexpr float k_column = 300.0f;
constexpr float k_scroll_step = 40.0f;

struct Window : shell::bench::AppWindow {
  float scroll = 0.0f;
  enum class Content { panel, every_row, none } content = Content::panel;

  bool open() {
    if (!AppWindow::open(k_width, k_height)) return false;
    app->session.add_document(engine::DocState{doc::make_document(doc::NewDocument{})});
    for (int g = 0; g < 200; ++g)
      for (int s = 0; s < 10; ++s)
        (void)app->session.execute("style.paragraph.create",
                                   Json{{"name", "Group " + std::to_string(g) + "/Style " + std::to_string(s)}});
    return true;
  }

  void column() {
    ui::Area area = begin_column("styles_column", float(k_width) - k_column, k_column, float(k_height));
    if (scroll > ImGui::GetScrollMaxY() + k_scroll_step) scroll = 0.0f;
    ImGui::SetScrollY(scroll);
    if (content == Content::every_row) ImGui::LogToBuffer();
    if (content != Content::none) app_ui::panels::styles::paragraph(*app, area);
    if (content == Content::every_row) ImGui::LogFinish();
    ImGui::End();
  }
};

void BM_StylesPanelScrolling(benchmark::State& state) {
  Window w;
  // The first frames install the fonts and lay the list out.
  if (!shell::bench::column_frames(state, w, k_scroll_step)) return;
  std::size_t drawn = 0;
  for (const ui::access::Node& n : ui::access::nodes(*w.tk)) drawn += n.role == ui::access::Role::button ? 1 : 0;
  state.counters["buttons_drawn"] = double(drawn);
}
BENCHMARK(BM_StylesPanelScrolling)
    ->ArgName("panel_everyrow_empty")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

}  // namespace
