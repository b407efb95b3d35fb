// The story editor's per-frame work on a story of 0.5, 1 and 2 MB (about 20,000 lines a MB): the
// wrap layout from scratch (a miss) and from its cache (a hit), one keystroke's byte diff, the word
// count, and `cover` over three columns of lines that never merge (the worst case of the ruler).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app-ui/dialogs/story_editor/story_editor.h"
#include "ui/text_edit.h"

namespace vt::app_ui::story_editor {
namespace {

std::string story_text(std::size_t bytes) {
  std::string out;
  out.reserve(bytes + 64);
  const char* words[] = {"the ", "story ", "caf\xC3\xA9 ", "editor ", "wraps ", "\xE2\x80\x94 ", "lines "};
  for (std::size_t i = 0; out.size() < bytes; ++i) {
    out += words[i % 7];
    if (i % 9 == 8) out += '\n';
  }
  return out;
}

ui::TextEdit::Advance advance() {
  return [](char32_t c) { return c == U' ' ? 4.0f : 7.0f; };
}

void BM_LayoutMiss(benchmark::State& state) {
  const std::string text = story_text(std::size_t(state.range(0)));
  ui::TextEdit edit;
  edit.sync(1, text);
  float width = 360;
  for (auto _ : state) {
    width = width == 360 ? 361 : 360;
    edit.set_layout(width, 14, 1, advance());
    benchmark::DoNotOptimize(edit.rows().size());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}

void BM_FrameHit(benchmark::State& state) {
  // A frame on an unchanged story: the cached rows, the widget in step with the store.
  const std::string text = story_text(std::size_t(state.range(0)));
  ui::TextEdit edit;
  edit.set_layout(360, 14, 1, advance());
  edit.sync(1, text);
  (void)edit.rows();
  for (auto _ : state) {
    benchmark::DoNotOptimize(edit.sync(1, text));
    benchmark::DoNotOptimize(edit.rows().size());
  }
}

void BM_KeystrokeDiff(benchmark::State& state) {
  const std::string text = story_text(std::size_t(state.range(0)));
  ui::TextEdit edit;
  edit.set_layout(360, 14, 1, advance());
  edit.sync(1, text);
  edit.select(edit.chars().size() / 2, edit.chars().size() / 2);
  edit.type("x");
  const std::string now = edit.text();
  for (auto _ : state) benchmark::DoNotOptimize(ui::byte_diff(text, now));
}

void BM_WordCount(benchmark::State& state) {
  ui::TextEdit edit;
  edit.sync(1, story_text(std::size_t(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(word_count(edit.chars()));
}

void BM_CoverApart(benchmark::State& state) {
  // 20,000 lines a MB in three columns, each line apart from the one before it.
  const std::size_t lines = std::size_t(state.range(0)) / 50;
  for (auto _ : state) {
    std::vector<Intervals> columns(3);
    double depth = 0;
    for (std::size_t i = 0; i < lines; ++i) {
      const double top = double(i / 3) * 20.0;
      depth += cover(columns[i % 3], top, top + 12.0);
    }
    benchmark::DoNotOptimize(depth);
  }
}

constexpr std::int64_t k_mb = 1 << 20;
BENCHMARK(BM_LayoutMiss)->Arg(k_mb / 2)->Arg(k_mb)->Arg(2 * k_mb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameHit)->Arg(k_mb / 2)->Arg(k_mb)->Arg(2 * k_mb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeDiff)->Arg(k_mb / 2)->Arg(k_mb)->Arg(2 * k_mb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordCount)->Arg(k_mb / 2)->Arg(k_mb)->Arg(2 * k_mb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoverApart)->Arg(k_mb / 2)->Arg(k_mb)->Arg(2 * k_mb)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::app_ui::story_editor
