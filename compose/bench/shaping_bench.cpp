// Run shaping beside plain HarfBuzz on the same paragraphs: 1 MB of English (Debian's licence
// texts in DejaVu Sans), 200 KB of Arabic (Noto Naskh Arabic) and 200 KB of vertical Japanese
// (Noto Sans CJK); optical kerning of the shaped English, warm, and profiles made cold.

#include <benchmark/benchmark.h>

#include <hb.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "compose/optical.h"
#include "compose/shaping.h"
#include "compose/bench/texts.h"
#include "compose/tests/test_fonts.h"
#include "fonts/features.h"
#include "fonts/vertical.h"

namespace vt::compose {
namespace {

const std::vector<std::string>& english() {
  static const auto p = bench::paragraphs(bench::english_source(), 1 << 20);
  return p;
}
const std::vector<std::string>& arabic() {
  static const auto p = bench::paragraphs(bench::arabic_source(), 200 << 10);
  return p;
}
const std::vector<std::string>& japanese() {
  static const auto p = bench::paragraphs(
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE7\xB8\xA6\xE6\x9B\xB8\xE3\x81\x8D\xE3\x81\xAF\xE3\x80\x81"
      "\xE3\x80\x8C\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\xE3\x80\x8D\xE3\x81\xA7\xE3\x81\x99\xE3\x80\x82 ",
      200 << 10);
  return p;
}

fonts::FaceRef naskh() {
  static const fonts::FaceRef f = testing::load_face("/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf");
  return f;
}

[[gnu::noinline]] void plain_hb(hb_font_t* font, const std::vector<std::string>& paras, hb_direction_t dir) {
  hb_buffer_t* buf = hb_buffer_create();
  for (const std::string& p : paras) {
    hb_buffer_clear_contents(buf);
    hb_buffer_add_utf8(buf, p.data(), int(p.size()), 0, int(p.size()));
    hb_buffer_guess_segment_properties(buf);
    if (dir != HB_DIRECTION_INVALID) hb_buffer_set_direction(buf, dir);
    hb_shape(font, buf, nullptr, 0);
    benchmark::DoNotOptimize(hb_buffer_get_glyph_infos(buf, nullptr));
  }
  hb_buffer_destroy(buf);
}

// The runs `shape_with_context` shapes, found before timing, so that plain HarfBuzz shapes
// exactly what ours does: each run in its own call, with the paragraph around it as context.
struct RunsOf {
  const std::string* text;
  std::vector<fonts::DirectionRun> runs;
};
std::vector<RunsOf> runs_of(const std::vector<std::string>& paras) {
  std::vector<RunsOf> out;
  for (const std::string& p : paras) out.push_back({&p, fonts::direction_runs(p)});
  return out;
}

[[gnu::noinline]] void plain_hb_runs(hb_font_t* font, const std::vector<RunsOf>& paras) {
  hb_buffer_t* buf = hb_buffer_create();
  for (const RunsOf& p : paras) {
    for (const fonts::DirectionRun& r : p.runs) {
      hb_buffer_clear_contents(buf);
      hb_buffer_add_utf8(buf, p.text->data(), int(p.text->size()), unsigned(r.start), int(r.end - r.start));
      hb_buffer_set_script(buf, r.script);
      hb_buffer_guess_segment_properties(buf);
      hb_buffer_set_direction(buf, r.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
      hb_shape(font, buf, nullptr, 0);
      benchmark::DoNotOptimize(hb_buffer_get_glyph_infos(buf, nullptr));
    }
  }
  hb_buffer_destroy(buf);
}

[[gnu::noinline]] void ours(const fonts::FontFace& face, const std::vector<std::string>& paras, bool vertical) {
  for (const std::string& p : paras) {
    auto g = vertical ? shape::shape_vertical(face, p, {}, false, {"", "", "ja"})
                      : shape::shape_with_context(face, p, {}, false, {"", "", "en"});
    benchmark::DoNotOptimize(g.data());
  }
}

void set_bytes(benchmark::State& state, const std::vector<std::string>& paras) {
  std::size_t n = 0;
  for (const auto& p : paras) n += p.size();
  state.SetBytesProcessed(std::int64_t(state.iterations() * n));
}

void BM_HbEnglish(benchmark::State& state) {
  for (auto _ : state) plain_hb(testing::dejavu_sans()->shaper(), english(), HB_DIRECTION_INVALID);
  set_bytes(state, english());
}
void BM_ShapeEnglish(benchmark::State& state) {
  for (auto _ : state) ours(*testing::dejavu_sans(), english(), false);
  set_bytes(state, english());
}
void BM_HbArabic(benchmark::State& state) {
  for (auto _ : state) plain_hb(naskh()->shaper(), arabic(), HB_DIRECTION_INVALID);
  set_bytes(state, arabic());
}
void BM_HbArabicSameRuns(benchmark::State& state) {
  const auto runs = runs_of(arabic());
  for (auto _ : state) plain_hb_runs(naskh()->shaper(), runs);
  set_bytes(state, arabic());
}
void BM_ShapeArabic(benchmark::State& state) {
  for (auto _ : state) ours(*naskh(), arabic(), false);
  set_bytes(state, arabic());
}
void BM_HbVerticalJapanese(benchmark::State& state) {
  const fonts::vertical::HbFont v = fonts::vertical::vertical_font(*testing::noto_sans_cjk_jp());
  for (auto _ : state) plain_hb(v.get(), japanese(), HB_DIRECTION_TTB);
  set_bytes(state, japanese());
}
void BM_ShapeVerticalJapanese(benchmark::State& state) {
  for (auto _ : state) ours(*testing::noto_sans_cjk_jp(), japanese(), true);
  set_bytes(state, japanese());
}

// The English paragraphs shaped into glyph records at 10 pt.
std::vector<std::vector<shape::Glyph>> english_glyphs() {
  const fonts::FaceRef face = testing::dejavu_sans();
  std::vector<std::vector<shape::Glyph>> out;
  for (const std::string& p : english()) {
    std::vector<shape::Glyph> run;
    for (const shape::ShapedGlyph& s : shape::shape_with_context(*face, p, {}, false, {})) {
      shape::Glyph g;
      g.face = face;
      g.glyph = s.glyph;
      g.ch = g.source_ch = base::utf8::decode(p, s.cluster).code_point;
      g.font_scale = 10.0 / face->units_per_em();
      g.advance = s.x_advance * g.font_scale;
      g.text_start = s.cluster;
      g.text_len = 1;
      run.push_back(g);
    }
    out.push_back(std::move(run));
  }
  return out;
}

// Out of line so that an instruction counter can be told to count only the timed passes.
[[gnu::noinline]] void kern_all(const fonts::ScopedFonts& fonts, std::vector<std::vector<shape::Glyph>>& runs) {
  for (auto& r : runs) optical::kern_run(fonts, r, 0);
}

void BM_KernRunWarm(benchmark::State& state) {
  const fonts::ScopedFonts fonts(fonts::FontDb::global(), nullptr);
  const auto runs = english_glyphs();
  auto work = runs;
  for (auto& r : work) optical::kern_run(fonts, r, 0);  // warms the caches
  for (auto _ : state) {
    state.PauseTiming();
    work = runs;
    state.ResumeTiming();
    kern_all(fonts, work);
  }
  std::size_t bytes = 0;
  for (const auto& p : english()) bytes += p.size();
  state.SetBytesProcessed(std::int64_t(state.iterations() * bytes));
}

[[gnu::noinline]] void kern_one(const fonts::ScopedFonts& fonts, std::vector<shape::Glyph>& run) {
  optical::kern_run(fonts, run, 0);
}

// As the composer kerns: each paragraph's records just made, so in the processor's caches. The
// pass above copies all 1 MB's records first and so kerns from main memory.
void BM_KernRunWarmInCache(benchmark::State& state) {
  const fonts::ScopedFonts fonts(fonts::FontDb::global(), nullptr);
  const auto runs = english_glyphs();
  auto work = runs;
  for (auto& r : work) optical::kern_run(fonts, r, 0);
  for (auto _ : state) {
    for (std::size_t p = 0; p < runs.size(); ++p) {
      state.PauseTiming();
      work[p] = runs[p];
      state.ResumeTiming();
      kern_one(fonts, work[p]);
    }
  }
  std::size_t bytes = 0;
  for (const auto& p : english()) bytes += p.size();
  state.SetBytesProcessed(std::int64_t(state.iterations() * bytes));
}

// The pass above without the kerning: what its pause and resume around every paragraph's copy
// cost the clock, to be taken off its time.
void BM_KernRunWarmInCacheTimerOnly(benchmark::State& state) {
  const auto runs = english_glyphs();
  auto work = runs;
  for (auto _ : state) {
    for (std::size_t p = 0; p < runs.size(); ++p) {
      state.PauseTiming();
      work[p] = runs[p];
      state.ResumeTiming();
      benchmark::DoNotOptimize(work[p].data());
    }
  }
}

// Profiles of 200 glyphs of a face loaded afresh each time, so that none is cached.
void BM_ProfileOfCold(benchmark::State& state) {
  const fonts::ScopedFonts fonts(fonts::FontDb::global(), nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    const fonts::FaceRef face = testing::load_face("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    state.ResumeTiming();
    for (std::uint32_t g = 1; g <= 200; ++g) benchmark::DoNotOptimize(optical::profile_of(fonts, *face, g));
  }
  state.SetItemsProcessed(std::int64_t(state.iterations() * 200));
}

BENCHMARK(BM_HbEnglish)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeEnglish)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HbArabic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HbArabicSameRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeArabic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HbVerticalJapanese)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeVerticalJapanese)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernRunWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernRunWarmInCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernRunWarmInCacheTimerOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileOfCold)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt::compose

