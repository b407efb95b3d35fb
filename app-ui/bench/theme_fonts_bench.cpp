// The interface font atlas: a build for German, Japanese and Chinese with the characters in use
// beside one with whole CJK blocks, in the same run, and a language switch de → ja → de (the
// definitions again and the atlas rebuilt), at interface scale 1 and 2. Fonts are the pinned
// Debian packages of the tests (fonts-noto-core, fonts-noto-cjk, fonts-dejavu-core).

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app-ui/tests/pinned_fonts.h"
#include "app-ui/i18n/i18n.h"
#include "app-ui/theme/fonts.h"
#include "ui/font_atlas.h"
#include "ui/imgui_toolkit.h"

namespace {

using namespace vt;

const std::vector<app_ui::theme::SystemFont>& system_fonts() {
  static const auto fonts = app_ui::theme::installed_ui_fonts(app_ui::theme::pinned::db(), vt::fonts::k_plait_fonts);
  return fonts;
}

const app_ui::theme::ToolkitFaces& toolkit() {
  static const auto faces = app_ui::theme::pinned::toolkit();
  return faces;
}

std::vector<ui::FontSize> sizes() {
  std::vector<ui::FontSize> out;
  for (const auto& [family, points] : app_ui::theme::k_baked_sizes) out.push_back({std::string(family), points});
  return out;
}

// What the program asks for at an install: printable ASCII, the interface's own marks and every
// text of the language's translation catalogue.
ui::GlyphSet glyphs_for(std::string_view language, bool whole_cjk) {
  ui::GlyphSet g;
  for (char32_t c = 0x20; c < 0x7f; ++c) g.add(c);
  g.add(app_ui::theme::interface_characters());
  g.add(app_ui::i18n::catalogue_text(language));
  if (whole_cjk) {
    for (char32_t c = 0x3000; c <= 0x30ff; ++c) g.add(c);  // CJK punctuation, kana
    for (char32_t c = 0x4e00; c <= 0x9fff; ++c) g.add(c);  // the unified ideographs
  }
  return g;
}

constexpr std::string_view k_languages[] = {"de", "ja", "zh"};

// range(0): language; range(1): 1 whole CJK blocks, 0 the characters in use; range(2): scale.
void atlas_build(benchmark::State& st) {
  const std::string_view language = k_languages[st.range(0)];
  const bool whole = st.range(1) != 0;
  const float scale = float(st.range(2));
  const ui::FontDefinitions defs = app_ui::theme::font_definitions(toolkit(), system_fonts(), language);
  const ui::GlyphSet glyphs = glyphs_for(language, whole);
  const std::vector<ui::FontSize> baked = sizes();
  ui::AtlasFigures figures;
  for (auto _ : st) {
    ImFontAtlas atlas;
    ui::FontAtlas fonts;
    figures = fonts.build(atlas, defs, baked, glyphs, scale);
    benchmark::DoNotOptimize(figures);
  }
  st.SetLabel(std::string(language) + (whole ? " whole CJK blocks" : " characters in use"));
  st.counters["atlas_bytes"] = double(figures.bytes);
  st.counters["atlas_w"] = figures.width;
  st.counters["atlas_h"] = figures.height;
  st.counters["glyphs"] = double(figures.glyphs);
  st.counters["characters"] = double(glyphs.size());
}
BENCHMARK(atlas_build)
    ->ArgsProduct({{0, 1, 2}, {0}, {1, 2}})
    ->Args({1, 1, 1})
    ->Args({2, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// One switch: the new language's definitions and the atlas rebuilt with its characters.
void language_switch(benchmark::State& st) {
  const float scale = float(st.range(0));
  const std::vector<ui::FontSize> baked = sizes();
  ImFontAtlas atlas;
  ui::FontAtlas fonts;
  int step = 0;
  for (auto _ : st) {
    // de → ja → de ...
    const std::string_view language = k_languages[(step++ % 2) == 0 ? 1 : 0];
    const ui::FontDefinitions defs = app_ui::theme::font_definitions(toolkit(), system_fonts(), language);
    const ui::GlyphSet glyphs = glyphs_for(language, false);
    benchmark::DoNotOptimize(fonts.build(atlas, defs, baked, glyphs, scale));
  }
}
BENCHMARK(language_switch)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(6);

struct NoPort final : ui::WindowPort {
  void window_command(const ui::WindowCommand&) override {}
  void output(const ui::OutputCommand&) override {}
};

// The switch as the program makes it: the installer's definitions and characters handed to the
// toolkit, which bakes them at the start of the next frame. The toolkit keeps every character
// asked for, so after the first switch the atlas holds both languages' characters.
void language_switch_in_toolkit(benchmark::State& st) {
  const float scale = float(st.range(0));
  NoPort port;
  ui::ImGuiToolkit tk(nullptr, port);
  app_ui::theme::FontInstaller installer(app_ui::theme::pinned::db(), vt::fonts::k_plait_fonts, toolkit());
  const auto frame = [&] {
    tk.begin_frame({}, ui::ViewportInfo{{800, 600}, scale, true, false, false, false, false});
    tk.begin_pass(1.0f / 60.0f);
    while (tk.end_pass()) tk.begin_pass(1.0f / 60.0f);
    tk.end_frame();
  };
  (void)installer.install(tk, "de");
  frame();
  int step = 0;
  for (auto _ : st) {
    (void)installer.install(tk, k_languages[(step++ % 2) == 0 ? 1 : 0]);
    frame();
  }
  st.counters["atlas_bytes"] = double(tk.atlas_figures().bytes);
  st.counters["characters"] = double(tk.glyphs().size());
}
BENCHMARK(language_switch_in_toolkit)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace
