// "font.list" on a document of about 5 MB of text: 40 stories of Latin and CJK paragraphs in
// DejaVu Sans, EB Garamond and a composite font (EB Garamond with Noto Sans CJK JP for the
// ideographs), each with a footnote holding a table of four cells, on the program's session.
// - Cold: the list worked out afresh (the story map handed out as a new value each iteration, its
//   stories the same), through the command.
// - Warm: "font.list" again on the same value, and the remembered rows alone.
// - Preflight's `check` on the same document, cold (a new value each iteration) and warm.

#include <benchmark/benchmark.h>

#include <string>

#include "base/json.h"
#include "doc/composite_font.h"
#include "doc/document.h"
#include "doc/mark_records.h"
#include "doc/story.h"
#include "doc/styles.h"
#include "doc/table_grid.h"
#include "engine/cmd/fonts/fonts.h"
#include "engine/cmd/preflight/preflight.h"
#include "engine/families.h"
#include "engine/session.h"

namespace vt::engine {
namespace {

using base::json::Value;

constexpr int k_stories = 40;
constexpr std::size_t k_story_bytes = 128 * 1024;

void set_font(doc::Story& s, std::size_t start, std::size_t end, const char* family, const char* style) {
  s.format_chars(start, end, [&](doc::CharFormat& f) {
    f.over.set_font_family(family);
    f.over.set_font_style(style);
  });
}

/// One story's text: paragraphs of Latin and CJK sentences, and where each paragraph starts.
std::string story_text(std::vector<std::size_t>& starts) {
  static const std::string latin = "The quick brown fox jumps over the lazy dog again and again. ";
  static const std::string cjk = "漢字仮名交じり文の組版を試験する。";
  std::string text;
  while (text.size() < k_story_bytes) {
    starts.push_back(text.size());
    for (int i = 0; i < 6; ++i) text += (i % 3 == 2) ? cjk : latin;
    text += '\n';
  }
  text.pop_back();
  return text;
}

struct Fixture {
  Session session{command_registry(), program_seams()};
  Fixture() {
    (void)session.execute("file.new", Value{{"width", 300}, {"height", 400}, {"pages", 1}, {"facingPages", false}});
    doc::Document d = *session.active()->doc;
    doc::CompositeFont mixed{"Mixed", {}};
    mixed.entries.push_back({.name = "Latin", .characters = "", .family = "EB Garamond", .style = "Regular"});
    mixed.entries.push_back(
        {.name = "Kanji", .characters = "漢字仮名交文組版試験", .family = "Noto Sans CJK JP", .style = "Regular"});
    d.styles_mut().composite_fonts.push_back(mixed);
    doc::ParaFormat format;
    format.style = d.styles->default_paragraph;
    const char* fonts[][2] = {{"DejaVu Sans", "Book"}, {"EB Garamond", "Regular"}, {"Mixed", "Regular"}};
    for (int k = 0; k < k_stories; ++k) {
      std::vector<std::size_t> starts;
      const doc::StoryId id{d.alloc()};
      doc::Story s = doc::Story::with_text(id, story_text(starts), format);
      for (std::size_t p = 0; p < starts.size(); ++p) {
        const std::size_t end = p + 1 < starts.size() ? starts[p + 1] - 1 : s.len();
        set_font(s, starts[p], end, fonts[p % 3][0], fonts[p % 3][1]);
      }
      const auto note = s.insert_note(s.len(), "A note in the default font.", format);
      doc::Story& n = *s.note_mut(*note);
      doc::Table table = doc::Table::make(d.alloc(), 2, 2, 0, 0, 200);
      for (std::size_t r = 0; r < 2; ++r)
        for (std::size_t c = 0; c < 2; ++c) {
          table.cell_mut(r, c)->text = doc::Story::with_text(doc::StoryId{0}, "セルの中の文字", format);
          set_font(table.cell_mut(r, c)->text, 0, table.cell_mut(r, c)->text.len(), "Mixed", "Regular");
        }
      (void)n.insert_table(n.len(), std::move(table));
      d.stories.make_mut().emplace(id, base::Shared<doc::Story>(std::move(s)));
    }
    session.active()->doc = base::Shared<doc::Document>(std::move(d));
  }
  /// The same document as a new value, so that nothing remembered stands for it.
  void renew() {
    doc::Document d = *session.active()->doc;
    d.stories = base::Shared<doc::StoryMap>(doc::StoryMap(*d.stories));
    session.active()->doc = base::Shared<doc::Document>(std::move(d));
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_FontListCold(benchmark::State& state) {
  Fixture& f = fixture();
  (void)f.session.execute("font.list", Value::object());
  for (auto _ : state) {
    state.PauseTiming();
    f.renew();
    state.ResumeTiming();
    benchmark::DoNotOptimize(f.session.execute("font.list", Value::object()));
  }
}
BENCHMARK(BM_FontListCold)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FontListWarm(benchmark::State& state) {
  Fixture& f = fixture();
  (void)f.session.execute("font.list", Value::object());
  for (auto _ : state) benchmark::DoNotOptimize(f.session.execute("font.list", Value::object()));
}
BENCHMARK(BM_FontListWarm)->Unit(benchmark::kMicrosecond);

void BM_UsedFontsWarm(benchmark::State& state) {
  Fixture& f = fixture();
  (void)cmd::fonts::used_fonts(f.session.active()->doc);
  for (auto _ : state) benchmark::DoNotOptimize(cmd::fonts::used_fonts(f.session.active()->doc));
}
BENCHMARK(BM_UsedFontsWarm)->Unit(benchmark::kMicrosecond);

void BM_PreflightCold(benchmark::State& state) {
  Fixture& f = fixture();
  (void)cmd::preflight::check(f.session, 150);
  for (auto _ : state) {
    state.PauseTiming();
    f.renew();
    state.ResumeTiming();
    benchmark::DoNotOptimize(cmd::preflight::check(f.session, 150));
  }
}
BENCHMARK(BM_PreflightCold)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PreflightWarm(benchmark::State& state) {
  Fixture& f = fixture();
  (void)cmd::preflight::check(f.session, 150);
  for (auto _ : state) benchmark::DoNotOptimize(cmd::preflight::check(f.session, 150));
}
BENCHMARK(BM_PreflightWarm)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt::engine
