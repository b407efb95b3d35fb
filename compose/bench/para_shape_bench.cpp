// Paragraph shaping over 1 MB of English in 3,000 paragraphs (Debian's licence texts, in DejaVu
// Serif and in Noto Serif) and 200 KB of Arabic (Noto Naskh Arabic), with the word cache cold
// (cleared before every pass) and warm, beside HarfBuzz alone on the same paragraphs. The cache's
// hit rate and memory are reported as counters.

#include <benchmark/benchmark.h>

#include <hb.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compose/bench/texts.h"
#include "compose/para_shape.h"
#include "compose/tests/test_fonts.h"
#include "compose/word_cache.h"
#include "doc/story.h"
#include "doc/styles.h"
#include "fonts/db.h"

namespace vt::compose {
namespace {


// Member order matters: `fonts` is built from `*db` and destroyed before it. `fonts` is optional
// because it can only be filled in the constructor body, once the face list exists.
struct Env {
  std::unique_ptr<fonts::FontDb> db = fonts::FontDb::with_font_dirs({});
  std::optional<fonts::ScopedFonts> fonts;
  doc::Styles styles = doc::Styles::builtin();
  Env() {
    auto list = std::make_shared<fonts::FaceList>(
        fonts::FaceList{testing::load_shared_face("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "Bench DejaVu Serif"),
                        testing::load_shared_face("/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf", "Bench Noto Serif"),
                        testing::load_shared_face("/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf", "Bench Naskh")});
    fonts.emplace(*db, list);
  }
};
// The faces are loaded on the first call and then shared by every benchmark until the process
// ends.
Env& env() {
  static Env e;
  return e;
}

// `ranges` holds the byte range of each paragraph within the story, by paragraph index. `bytes`
// leaves out the newlines between paragraphs, so throughput counts only their own text.
struct Text {
  doc::Story story;
  std::vector<doc::ByteRange> ranges;
  std::size_t bytes = 0;
};

// Needs at least one paragraph, since `pop_back` on an empty string is undefined. It drops the
// last newline, which would otherwise end the story with an extra separator. "ab" and "cde" become
// "ab\ncde", six bytes long, while `bytes` is 5.
Text text_of(const std::vector<std::string>& paras) {
  std::string all;
  for (const std::string& p : paras) all += p + "\n";
  all.pop_back();
  Text t{doc::Story::with_text(doc::StoryId{1}, all, doc::ParaFormat{}), {}, 0};
  t.ranges = t.story.para_ranges();
  for (const std::string& p : paras) t.bytes += p.size();
  return t;
}

// The last argument is an integer division, 1048576 / 3000 = 349, close to the 350 passed for the
// Arabic.
const Text& english() {
  // 1 MB in 3,000 paragraphs.
  static const Text t = text_of(bench::paragraphs(bench::english_source(), 1 << 20, (1 << 20) / 3000));
  return t;
}
const Text& arabic() {
  static const Text t = text_of(bench::paragraphs(bench::arabic_source(), 200 << 10, 350));
  return t;
}

// `family` has to be one of the names given to the faces in `Env`. `language` is a language name
// such as "English: USA", whereas `plain_hb` takes a tag such as "en-US".
doc::CharProps props_for(const std::string& family, const std::string& language) {
  doc::CharProps p;
  p.font_family = family;
  p.font_style = "Regular";
  p.size = 10;
  p.language = language;
  return p;
}

// One pass over the text. The style table is made anew in each call, so its cost is in every pass,
// cold or warm; only the word cache carries over from one call to the next. The glyph total gives
// the caller a result to keep alive, so the work cannot be optimized away.
[[gnu::noinline]] std::size_t shape_all(const Text& t, const doc::CharProps& base) {
  static const shape::SubstCtx ctx;
  StyleTable table([](std::string_view f) { return env().fonts->has_family(f); });
  std::size_t glyphs = 0;
  for (std::size_t i = 0; i < t.ranges.size(); ++i) {
    shape::ParaInput in{.story = t.story, .fonts = *env().fonts, .styles = env().styles, .base = base, .ctx = ctx};
    in.para = i;
    in.para_start = t.ranges[i].start;
    glyphs += shape::shape_para(in, table).glyphs.size();
  }
  return glyphs;
}

// Shapes each paragraph whole, in one call, reusing a single buffer. Clearing the buffer also
// resets its segment properties, so the language is set again for each paragraph. That comes
// before the guess, which fills in only what is unset and would otherwise take the language from
// the process locale.
[[gnu::noinline]] void plain_hb(hb_font_t* font, const Text& t, const char* language) {
  hb_buffer_t* buf = hb_buffer_create();
  for (std::size_t i = 0; i < t.ranges.size(); ++i) {
    const std::string_view p = t.story.para_text(i);
    hb_buffer_clear_contents(buf);
    hb_buffer_add_utf8(buf, p.data(), int(p.size()), 0, int(p.size()));
    hb_buffer_set_language(buf, hb_language_from_string(language, -1));
    hb_buffer_guess_segment_properties(buf);
    hb_shape(font, buf, nullptr, 0);
    benchmark::DoNotOptimize(hb_buffer_get_glyph_infos(buf, nullptr));
  }
  hb_buffer_destroy(buf);
}

void report(benchmark::State& state, const Text& t) {
  state.SetBytesProcessed(std::int64_t(state.iterations() * t.bytes));
  const shape::word_cache::Stats s = shape::word_cache::stats();
  const double looked = double(s.hits + s.misses);
  // With 90 hits and 10 misses the rate is 0.9; with no lookups it is 0 rather than a division by
  // zero.
  state.counters["hit_rate"] = looked > 0 ? double(s.hits) / looked : 0;
  state.counters["cache_words"] = double(s.words);
  state.counters["cache_MB"] = double(s.bytes) / (1 << 20);
}

void run_para(benchmark::State& state, const Text& t, const doc::CharProps& base, bool cold) {
  // The word cache is shared by the whole process, so words left by an earlier benchmark are
  // dropped first.
  shape::word_cache::clear();
  // The warm case fills the cache with one full pass before the timed loop.
  if (!cold) benchmark::DoNotOptimize(shape_all(t, base));
  for (auto _ : state) {
    if (cold) {
      // Clearing happens off the clock, so a cold pass is charged for filling the cache but not
      // for emptying it.
      state.PauseTiming();
      shape::word_cache::clear();
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(shape_all(t, base));
  }
  report(state, t);
}

// The font is borrowed from a face that `env()` keeps loaded; callers must not destroy it.
hb_font_t* font_of(const std::string& family) { return env().fonts->face(family, "Regular")->shaper(); }

void BM_ShapeParaEnglishDejaVuCold(benchmark::State& s) {
  run_para(s, english(), props_for("Bench DejaVu Serif", "English: USA"), true);
}
void BM_ShapeParaEnglishDejaVuWarm(benchmark::State& s) {
  run_para(s, english(), props_for("Bench DejaVu Serif", "English: USA"), false);
}
void BM_HarfBuzzEnglishDejaVu(benchmark::State& s) {
  for (auto _ : s) plain_hb(font_of("Bench DejaVu Serif"), english(), "en-US");
  s.SetBytesProcessed(std::int64_t(s.iterations() * english().bytes));
}
void BM_ShapeParaEnglishNotoCold(benchmark::State& s) {
  run_para(s, english(), props_for("Bench Noto Serif", "English: USA"), true);
}
void BM_ShapeParaEnglishNotoWarm(benchmark::State& s) {
  run_para(s, english(), props_for("Bench Noto Serif", "English: USA"), false);
}
void BM_HarfBuzzEnglishNoto(benchmark::State& s) {
  for (auto _ : s) plain_hb(font_of("Bench Noto Serif"), english(), "en-US");
  s.SetBytesProcessed(std::int64_t(s.iterations() * english().bytes));
}
void BM_ShapeParaArabic(benchmark::State& s) { run_para(s, arabic(), props_for("Bench Naskh", "Arabic"), false); }
void BM_HarfBuzzArabic(benchmark::State& s) {
  for (auto _ : s) plain_hb(font_of("Bench Naskh"), arabic(), "ar");
  s.SetBytesProcessed(std::int64_t(s.iterations() * arabic().bytes));
}

// Benchmarks run in the order registered, which puts each HarfBuzz figure right after the
// paragraph shaping it is compared with.
BENCHMARK(BM_ShapeParaEnglishDejaVuCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeParaEnglishDejaVuWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HarfBuzzEnglishDejaVu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeParaEnglishNotoCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeParaEnglishNotoWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HarfBuzzEnglishNoto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeParaArabic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HarfBuzzArabic)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::compose
