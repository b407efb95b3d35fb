// A printed shortcut list of up to 20,000 lines and 8 MB: decoding its bytes (UTF-8 and UTF-16),
// reading the set, and its whole import into a new active set against the application's
// catalogue, at a quarter, half and all of the limits, so that the cost per doubling shows.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/commands/shortcut_import/import.h"
#include "engine/families.h"

namespace {

namespace si = vt::app_ui::shortcut_import;

/// `lines` lines filling about 419 bytes each (8 MB at 20,000), a product area every 100 lines,
/// items naming menu commands of the catalogue and others that match nothing.
std::string list(std::size_t lines) {
  static const char* const items[] = {"Rulers", "Guides", "Copy", "Paste", "Undo", "No Such Item", "Zoom In"};
  static const char* const areas[] = {"View Menu", "Edit Menu", "Panel Menus", "Tools", "Text and Tables"};
  std::string out = "Shortcut Set: Bench\n";
  for (std::size_t i = 0; out.size() < lines * 419 && i < lines; ++i) {
    if (i % 100 == 0) out += fmt::format("Product area: {}\n", areas[(i / 100) % 5]);
    std::string line = fmt::format("{} {} --- Default: Ctrl+Shift+F{}", items[i % 7], i % 50, 1 + i % 12);
    for (std::size_t k = 0; line.size() < 400; ++k) line += fmt::format(", Text: Alt+Shift+{}", char('A' + k % 26));
    out += line;
    out += '\n';
  }
  return out;
}

std::vector<std::byte> bytes(const std::string& s, bool utf16) {
  std::vector<std::byte> out;
  if (!utf16) {
    for (const char c : s) out.push_back(std::byte(c));
    return out;
  }
  out = {std::byte{0xFF}, std::byte{0xFE}};
  for (const char c : s) {
    out.push_back(std::byte(c));
    out.push_back(std::byte{0});
  }
  return out;
}

void BM_decode_and_read(benchmark::State& state) {
  const std::string text = list(std::size_t(state.range(0)));
  const std::vector<std::byte> raw = bytes(text, state.range(1) != 0);
  for (auto _ : state) {
    auto decoded = si::decode(raw);
    if (!decoded) {
      state.SkipWithError("the list was refused");
      break;
    }
    benchmark::DoNotOptimize(si::read_set(*decoded));
  }
  state.counters["bytes"] = double(raw.size());
}
// UTF-16 takes two bytes a character: half the lines fill the same 8 MB cap.
BENCHMARK(BM_decode_and_read)
    ->Args({5'000, 0})
    ->Args({10'000, 0})
    ->Args({20'000, 0})
    ->Args({2'500, 1})
    ->Args({5'000, 1})
    ->Args({10'000, 1})
    ->Unit(benchmark::kMillisecond);

void BM_import(benchmark::State& state) {
  vt::app_ui::VellumtroveApp app(vt::engine::command_registry(), vt::engine::program_seams(), vt::app_ui::Services{});
  const std::string text = list(std::size_t(state.range(0)));
  const vt::keymap::Profiles empty = app.state.shortcut_sets;
  for (auto _ : state) {
    state.PauseTiming();
    app.state.shortcut_sets = empty;
    state.ResumeTiming();
    benchmark::DoNotOptimize(si::import(app, text));
  }
  state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_import)->Arg(5'000)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

}  // namespace
