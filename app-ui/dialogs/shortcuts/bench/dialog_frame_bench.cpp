// One frame of the Keyboard Shortcuts dialog in a headless toolkit over a catalogue of 2,000
// commands (rows clipped to the view, table beside the detail pane, keyboard map on, and off): CPU
// time per frame and its 99th percentile, a frame whose bars change height (measured, then run again),
// and, beside them, a plain clipped table of the same 2,000 rows drawn with the toolkit's text.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "keymap/bench/catalogue.h"
#include "app-ui/dialogs/shortcuts/bench/english.h"
#include "app-ui/dialogs/shortcuts/dialog.h"
#include "ui/tests/harness.h"

namespace {

using namespace vt::keymap;
using namespace vt::keymap::ui;
namespace t = vt::ui::testing;

using bench::English;

double cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

/// The 99th percentile of the frames, in milliseconds of CPU time.
double p99(std::vector<double> ms) {
  if (ms.empty()) return 0.0;
  std::ranges::sort(ms);
  return ms[std::min(ms.size() - 1, std::size_t(double(ms.size()) * 0.99))];
}

struct Dialog {
  t::Harness h;
  Keymap keymap = bench::build(bench::catalogue(2000), bench::full_overrides(2000));
  Options options = Options::with([](Options& o) { o.keyboard_map = true; });
  English text;
  DialogState state;
  int passes = 0;

  void frame() {
    h.frame({}, [&] {
      ++passes;
      Env env{keymap, options, text};
      const ImVec2 at = ImGui::GetCursorScreenPos();
      vt::ui::Area area{h.tk, vt::ui::Rect{{at.x, at.y}, {at.x + 780.0f, at.y + 580.0f}}};
      benchmark::DoNotOptimize(ui::frame(area, env, state));
    });
  }
};

/// The frames of the run, `before` each, with their 99th percentile and passes per frame.
template <class Before>
void frames(benchmark::State& state, Before before) {
  Dialog d;
  d.frame();
  d.frame();
  std::vector<double> ms;
  d.passes = 0;
  for (auto _ : state) {
    before(d);
    const double start = cpu_ms();
    d.frame();
    ms.push_back(cpu_ms() - start);
  }
  state.counters["p99_ms"] = p99(ms);
  state.counters["passes_per_frame"] = double(d.passes) / double(state.iterations());
}

void BM_DialogFrame(benchmark::State& state) {
  frames(state, [](Dialog&) {});
}
BENCHMARK(BM_DialogFrame)->Unit(benchmark::kMillisecond);

/// The same frame with the keyboard map hidden: what its 83 caps and cached index cost.
void BM_DialogFrameKeyboardHidden(benchmark::State& state) {
  frames(state, [](Dialog& d) { d.state.keyboard_hidden = true; });
}
BENCHMARK(BM_DialogFrameKeyboardHidden)->Unit(benchmark::kMillisecond);

/// Every frame a message comes or goes, so the bars change height and the frame runs twice.
void BM_DialogFrameWithRerun(benchmark::State& state) {
  bool shown = false;
  frames(state, [&](Dialog& d) {
    shown = !shown;
    if (shown) d.state.show_error("The set was not found");
    else d.state.message.reset();
  });
}
BENCHMARK(BM_DialogFrameWithRerun)->Unit(benchmark::kMillisecond);

/// The same lines as plain text in a clipped list: what the toolkit itself costs.
void BM_PlainClippedTable(benchmark::State& state) {
  Dialog d;
  Env env{d.keymap, d.options, d.text};
  const Built built = d.state.lines(env);
  const auto draw = [&] {
    ImGui::BeginChild("rows", {780.0f, 580.0f});
    ImGuiListClipper clipper;
    clipper.Begin(int(built.lines.size()), ImGui::GetTextLineHeight() + 6.0f);
    while (clipper.Step())
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        const Line& l = built.lines[std::size_t(i)];
        if (const auto* r = std::get_if<Row>(&l)) {
          ImGui::TextUnformatted(r->label.c_str());
          for (const Chip& c : r->chips) {
            ImGui::SameLine();
            ImGui::TextUnformatted(c.text.c_str());
          }
        } else if (const auto* g = std::get_if<line::Group>(&l)) {
          ImGui::TextUnformatted(g->label.c_str());
        }
      }
    ImGui::EndChild();
  };
  d.h.frame({}, draw);
  std::vector<double> frames;
  for (auto _ : state) {
    const double start = cpu_ms();
    d.h.frame({}, draw);
    frames.push_back(cpu_ms() - start);
  }
  state.counters["p99_ms"] = p99(frames);
}
BENCHMARK(BM_PlainClippedTable)->Unit(benchmark::kMillisecond);

}  // namespace
