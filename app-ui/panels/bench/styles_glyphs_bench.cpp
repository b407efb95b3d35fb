// The Paragraph Styles panel over 2,000 styles in 200 groups, every group open: a frame, with the
// rows drawn counted (only those in view).
// The Glyphs panel on a CJK face: a steady frame (the list remembered by face and search, the
// texture reused) and a frame after a search keystroke (listed and rendered anew). p50 and p99.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app-ui/app/app.h"
#include "app-ui/bench/frame_times.h"
#include "app-ui/chrome/font_menu/data.h"
#include "app-ui/panels/glyphs.h"
#include "app-ui/panels/styles.h"
#include "doc/new_document.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/tests/harness.h"
#include "ui/textures.h"

namespace vt {
namespace {

using Json = base::json::Value;

void BM_StylesPanelFrame(benchmark::State& state) {
  app_ui::VellumtroveApp app(engine::command_registry(), engine::program_seams(), app_ui::Services{});
  app.state.language = "";
  app.session.add_document(engine::DocState{doc::make_document(doc::NewDocument{})});
  // Makes 200 × 10 = 2,000 styles with names such as "Group 7/Style 3". The results are dropped,
  // so a creation that failed shows only in the "styles" counter, which is read from the document
  // at the end.
  for (int g = 0; g < 200; ++g)
    for (int s = 0; s < 10; ++s)
      (void)app.session.execute("style.paragraph.create",
                                Json{{"name", "Group " + std::to_string(g) + "/Style " + std::to_string(s)}});
  ui::testing::Harness h;
  const float height = 560.0f;
  const auto one = [&] {
    h.frame({}, [&] {
      ImGui::BeginChild("styles", {300, height});
      ui::Area area{h.tk, {{0, 0}, {300, height}}};
      app_ui::panels::styles::paragraph(app, area);
      ImGui::EndChild();
    });
  };
  // One frame outside the measurement, so work done only the first time does not enter the
  // percentiles.
  one();
  bench::frame_times(state, one);
  std::size_t drawn = 0;
  for (const ui::access::Node& n : ui::access::nodes(h.tk)) drawn += n.role == ui::access::Role::button ? 1 : 0;
  state.counters["rows_drawn"] = double(drawn);
  state.counters["styles"] = double(std::as_const(app.session).active()->doc->styles->paragraph.items().size());
}
BENCHMARK(BM_StylesPanelFrame)->Unit(benchmark::kMillisecond);

// Argument 0 measures the steady frame, argument 1 the frame after a keystroke.
void BM_GlyphsPanelFrame(benchmark::State& state) {
  const bool keystroke = state.range(0) != 0;
  app_ui::VellumtroveApp app(engine::command_registry(), engine::program_seams(), app_ui::Services{});
  app.state.language = "";
  app.session.add_document(engine::DocState{doc::make_document(doc::NewDocument{})});
  ui::testing::Harness h;
  // Declared after the harness and so destroyed before it; the toolkit must let go of it before
  // the function ends.
  ui::FakeTextures store;
  h.tk.set_textures(&store);
  const ui::MemoryId id = ui::MemoryId::of("glyphs_panel");
  // Chooses the face before the first frame by planting the panel's state under its own key; the
  // keystroke below edits the same entry.
  h.tk.memory().set_temporary(id, app_ui::panels::glyphs::State{"Noto Sans CJK JP", "Regular", "", {}});
  const auto one = [&] {
    h.frame({}, [&] {
      ImGui::BeginChild("glyphs", {320, 560});
      ui::Area area{h.tk, {{0, 0}, {320, 560}}};
      app_ui::panels::glyphs::show(app, area);
      ImGui::EndChild();
    });
  };
  one();
  std::vector<double> ms;
  unsigned typed = 0;
  for (auto _ : state) {
    if (keystroke) {
      // Keeps the change of the search text out of the library's timing; the hand-taken time
      // starts only after it.
      state.PauseTiming();
      auto& s = h.tk.memory().temporary_or(id, app_ui::panels::glyphs::State{});
      // Gives a new three-digit hex prefix each time, so a list remembered for the previous search
      // cannot serve: 0x4E00 becomes "4E0", the next value 0x4E10 becomes "4E1", and so on to
      // "5DF". After 256 keystrokes the sequence starts again.
      s.search = fmt::format("{:X}", 0x4E00 + (typed++ % 0x100) * 0x10).substr(0, 3);
      state.ResumeTiming();
    }
    const auto start = std::chrono::steady_clock::now();
    one();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  bench::frame_counters(state, ms);
  state.counters["textures"] = double(store.count());
  // Asks for the same face the state was seeded with, so the counter tells how many characters the
  // measured frames had to deal with.
  const auto all = app_ui::panels::glyphs::face_chars(h.tk, app_ui::panels::font_menu::fonts(app), "Noto Sans CJK JP", "Regular");
  state.counters["face_chars"] = double(all->size());
  // Cleared while the texture store is still attached, so remembered values go before the store
  // does.
  h.tk.memory().clear_temporary();
  h.tk.set_textures(nullptr);
}
BENCHMARK(BM_GlyphsPanelFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt
