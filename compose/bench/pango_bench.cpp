// The peer: the book's paragraphs (book.h) each laid out by one Pango layout at the column width,
// in the same face, size and justification, through the FreeType font map at 72 dpi so that a
// Pango point is a layout unit. Pango breaks only at soft hyphens; it does not hyphenate words.
// The built-in faces are handed to fontconfig from the folder the build embeds them from.

#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangoft2.h>

#include <optional>
#include <string>
#include <vector>

#include "compose/bench/book.h"

namespace vt::compose {
namespace {

struct Pango {
  PangoFontMap* map = pango_ft2_font_map_new();
  PangoContext* context = nullptr;
  PangoFontDescription* font = nullptr;
  Pango(double size, const std::string& family) {
    pango_ft2_font_map_set_resolution(PANGO_FT2_FONT_MAP(map), 72, 72);
    context = pango_font_map_create_context(map);
    // Not parsed from a string: the "4" of "Source Serif 4" would be read as a size.
    font = pango_font_description_new();
    pango_font_description_set_family(font, family.c_str());
    pango_font_description_set_size(font, int(size * PANGO_SCALE));
  }
  Pango(const Pango&) = delete;
  Pango& operator=(const Pango&) = delete;
  ~Pango() {
    pango_font_description_free(font);
    g_object_unref(context);
    g_object_unref(map);
  }
};

PangoLayout* layout_of(const Pango& p, const std::string& text) {
  PangoLayout* layout = pango_layout_new(p.context);
  pango_layout_set_font_description(layout, p.font);
  pango_layout_set_width(layout, int(bench::k_column_width * PANGO_SCALE));
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
  pango_layout_set_justify(layout, TRUE);
  pango_layout_set_text(layout, text.data(), int(text.size()));
  return layout;
}

// Lines of all paragraphs, each from its own layout.
std::size_t lay_out(const Pango& p, const std::vector<std::string>& paras) {
  std::size_t lines = 0;
  for (const std::string& text : paras) {
    PangoLayout* layout = layout_of(p, text);
    lines += std::size_t(pango_layout_get_line_count(layout));
    g_object_unref(layout);
  }
  return lines;
}

// The family fontconfig gave the first run, so that a missing face cannot pass for the book's.
std::string family_used(const Pango& p, const std::string& text) {
  PangoLayout* layout = layout_of(p, text);
  std::string family;
  const PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
  if (line && line->runs) {
    const auto* run = static_cast<const PangoGlyphItem*>(line->runs->data);
    PangoFontDescription* d = pango_font_describe(run->item->analysis.font);
    family = pango_font_description_get_family(d);
    pango_font_description_free(d);
  }
  g_object_unref(layout);
  return family;
}

void BM_PangoBookParagraphs(benchmark::State& state, const char* family) {
  static const bool fonts_added =
      FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(VT_BUILT_IN_FONT_DIR)) == FcTrue;
  bench::BookShape shape;
  shape.family = family;
  const std::vector<std::string> paras = bench::book_paragraphs(shape);
  if (!fonts_added || family_used(Pango(shape.size, shape.family), paras.front()) != shape.family) {
    state.SkipWithError("Pango set the text in another face");
    return;
  }
  std::size_t lines = 0;
  std::optional<Pango> p;
  for (auto _ : state) {
    // A new font map each pass, so that its glyph and shaping caches start empty as ours do.
    state.PauseTiming();
    p.reset();
    p.emplace(shape.size, shape.family);
    state.ResumeTiming();
    lines = lay_out(*p, paras);
  }
  std::size_t bytes = 0;
  for (const std::string& t : paras) bytes += t.size();
  state.SetBytesProcessed(std::int64_t(state.iterations() * bytes));
  state.counters["lines"] = double(lines);
}

BENCHMARK_CAPTURE(BM_PangoBookParagraphs, source_serif, bench::k_book_family)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_PangoBookParagraphs, dejavu_serif, bench::k_dejavu_family)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace vt::compose
