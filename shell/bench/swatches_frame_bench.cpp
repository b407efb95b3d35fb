// The Swatches panel with 5,000 swatches in 50 colour groups, half of them open, in the program's
// window at 1920×1080, scrolled 40 points further every frame: each frame is the interface pass
// with the panel in a 300-point column at the window's right edge, the GL draw, the swap and a wait
// for the GPU (glFinish). The panel as built (rows outside the column skipped) beside the same
// list with every row drawn, and the empty column for the window's own cost, in the same run. Run
// under xvfb-run with LP_NUM_THREADS=2 and again with 8 (see README).
//
// Counters: the median and 99th percentile of a frame in milliseconds (per-iteration times of our
// own) and the rows of the list.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "app-ui/panels/swatches/panel.h"
#include "app-ui/panels/swatches/swatch_rows.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "doc/new_document.h"
#include "engine/session.h"
#include "shell/bench/app_window.h"
#include "shell/bench/stats.h"

namespace {

using namespace vt;
namespace swatches = app_ui::panels::swatches;

constexpr int k_width = 1920;
constexpr int k_height = 1080;
constexpr float k_column = 300.0f;
constexpr std::size_t k_swatches = 5000;
constexpr std::size_t k_groups = 50;
constexpr float k_scroll_step = 40.0f;

std::string group_name(std::size_t g) { return fmt::format("Group {}", g); }

struct Window : shell::bench::AppWindow {
  float scroll = 0.0f;
  enum class Content { panel, every_row, none } content = Content::panel;
  bool folders_set = false;

  bool open() {
    if (!AppWindow::open(k_width, k_height)) return false;
    doc::NewDocument spec;
    spec.facing_pages = false;
    doc::Document d = doc::make_document(spec);
    auto& list = d.swatches.make_mut();
    d.color_groups.resize(k_groups);
    for (std::size_t g = 0; g < k_groups; ++g) d.color_groups[g].name = group_name(g);
    for (std::size_t k = 0; k < k_swatches; ++k) {
      const float t = float(k % 97) / 97.0f;
      list.push_back(color::Swatch::color(fmt::format("Colour {}", k), color::Color::rgb(t, 1.0f - t, 0.5f)));
      // Nine in ten go into a group.
      if (k % 10 != 0) d.color_groups[k % k_groups].swatches.push_back(list.back().name);
    }
    app->session.add_document(engine::DocState{std::move(d)});
    return true;
  }

  void column() {
    const base::Shared<doc::Document> d = std::as_const(app->session).active()->doc;
    if (!folders_set) {
      for (std::size_t g = 0; g < k_groups; ++g) swatches::set_group_open(*tk, group_name(g), g % 2 == 0);
      folders_set = true;
    }
    ui::Area area = begin_column("swatches_column", float(k_width) - k_column, k_column, float(k_height));
    // From the top again once the end is reached.
    if (scroll > ImGui::GetScrollMaxY() + k_scroll_step) scroll = 0.0f;
    ImGui::SetScrollY(scroll);
    if (content == Content::every_row) {
      for (const swatches::ListEntry& e : swatches::list_order(*d, [&](std::string_view g) {
             return swatches::group_open(*tk, g);
           })) {
        ImGui::PushID(int(e.index) * 2 + int(e.kind));
        if (e.kind == swatches::ListEntry::Kind::folder)
          swatches::folder_row(*app, area.context, d->color_groups[e.index]);
        else
          swatches::swatch_row(*app, area.context, *d, (*d->swatches)[e.index], "[None]", e.indent);
        ImGui::PopID();
      }
    } else if (content == Content::panel) {
      swatches::show(*app, area);
    }
    ImGui::End();
  }
};

void BM_SwatchesPanelScrolling(benchmark::State& state) {
  Window w;
  // The first frames install the fonts and lay the list out.
  if (!shell::bench::column_frames(state, w, k_scroll_step)) return;
  const base::Shared<doc::Document> d = std::as_const(w.app->session).active()->doc;
  state.counters["rows"] =
      double(swatches::list_order(*d, [&](std::string_view g) { return swatches::group_open(*w.tk, g); }).size());
}
BENCHMARK(BM_SwatchesPanelScrolling)
    ->ArgName("panel_everyrow_empty")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

}  // namespace
