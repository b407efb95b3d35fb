// The three line breakers on paragraphs of Debian's licence texts set in DejaVu Sans at 10 pt
// (advances from the font, no shaping), justified and ragged; and cache hits on a story of 1,000
// frames holding 10 KB and 5 MB of text.

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "compose/breaker.h"
#include "compose/cache.h"
#include "compose/tests/test_fonts.h"
#include "geom/shapes.h"

namespace vt::compose {
namespace {

// A text that cannot be opened adds nothing but the blank after it, which the folding below
// absorbs.
std::string licence_words() {
  std::string all;
  for (const char* name : {"GPL-3", "Apache-2.0", "LGPL-2.1", "MPL-2.0", "Artistic"}) {
    std::ifstream in(std::string("/usr/share/common-licenses/") + name);
    std::stringstream s;
    s << in.rdbuf();
    all += s.str();
    // Keeps the last word of one text apart from the first word of the next.
    all += ' ';
  }
  // One long run of words: line ends and runs of blanks become single spaces.
  std::string words;
  for (char c : all) {
    const char d = (c == '\n' || c == '\t' || c == '\r') ? ' ' : c;
    // The empty test drops leading blanks, so the result starts at a word.
    if (d == ' ' && (words.empty() || words.back() == ' ')) continue;
    words += d;
  }
  return words;
}

// The first `count` glyphs of the licence texts, from a word start.
std::vector<shape::Glyph> paragraph(std::size_t count) {
  // Static, so the texts and the face are loaded once and shared by the runs.
  static const std::string words = licence_words();
  static const fonts::FaceRef face = testing::dejavu_sans();
  // Turns font units into points at 10 pt: with 2,048 units to the em, an advance of 1,024 becomes
  // 5 pt.
  const double scale = 10.0 / face->units_per_em();
  const double space = face->advance(face->glyph_for(U' ')) * scale;
  std::vector<shape::Glyph> glyphs;
  // Makes one glyph per code point while stepping by its byte length. Ends early if the texts hold
  // fewer than `count` characters.
  for (std::size_t at = 0; at < words.size() && glyphs.size() < count;) {
    const base::utf8::Decoded d = base::utf8::decode(words, at);
    shape::Glyph g;
    g.ch = g.source_ch = g.class_ch = d.code_point;
    g.face = face;
    g.glyph = face->glyph_for(d.code_point);
    g.size = 10;
    g.font_scale = g.font_scale_v = scale;
    g.advance = face->advance(g.glyph) * scale;
    g.spacing_unit = space;
    g.text_start = at;
    g.text_len = d.length;
    g.break_class = g.is_space() ? 1 : 2;
    glyphs.push_back(g);
    at += d.length;
  }
  return glyphs;
}

// The arguments are the breaker (0 to 2), the number of glyphs and whether the lines are
// justified.
void BM_Breaker(benchmark::State& state) {
  const auto strategy = state.range(0);
  const auto glyphs = paragraph(static_cast<std::size_t>(state.range(1)));
  // One entry per glyph, all false, so hyphenation offers no breaks.
  const std::vector<bool> hyph(glyphs.size(), false);
  breaker::Spacing sp;
  sp.justified = state.range(2) != 0;
  auto width = [](std::size_t) { return 250.0; };
  std::size_t lines = 0;
  for (auto _ : state) {
    // Made inside the loop, so building the result is part of the measured time.
    std::vector<breaker::Break> out;
    if (strategy == 0) out = breaker::knuth_plass(glyphs, hyph, sp, width);
    if (strategy == 1) out = breaker::greedy(glyphs, hyph, sp, width, [](double, std::size_t, std::size_t) { return 0.0; });
    if (strategy == 2) out = breaker::balanced(glyphs, hyph, sp, width);
    lines = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetLabel(std::string(strategy == 0 ? "knuth_plass" : strategy == 1 ? "greedy" : "balanced") +
                 (sp.justified ? " justified" : " ragged"));
}
// Three breakers, two lengths and two settings make 12 runs.
BENCHMARK(BM_Breaker)
    ->ArgsProduct({{0, 1, 2}, {600, 4000}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

// A document of 100 spreads with 10 frames each, threading one story of `bytes` of text.
doc::Document threaded_document(std::size_t bytes) {
  doc::Document d;
  doc::Layer layer;
  layer.id = doc::LayerId{1};
  d.layers.push_back(layer);
  doc::Story story = doc::Story::with_text(doc::StoryId{1}, std::string(), doc::ParaFormat{});
  // Incremented before use, so the frames take ids 101 to 1100 and next_id ends at 1101.
  std::uint64_t id = 100;
  for (int s = 0; s < 100; ++s) {
    doc::Spread spread;
    doc::Page page;
    page.width = 600;
    page.height = 800;
    spread.pages.push_back(page);
    for (int f = 0; f < 10; ++f) {
      // Frames are 70 high at a step of 80, so the tenth spans 720 to 790 and fits the 800 page.
      doc::Item it = doc::Item::make(doc::ItemId{++id}, layer.id, doc::Shape::rectangle,
                                     geom::shapes::rectangle(geom::Rect{0, 80.0 * f, 600, 80.0 * f + 70}));
      it.content.kind = doc::TextFrame{doc::StoryId{1}, {}};
      // Must come before the item is moved on the next line. The order of these ids is the order
      // of the thread.
      story.frames.push_back(it.id);
      spread.items.emplace_back(std::move(it));
    }
    d.spreads.make_mut().emplace_back(std::move(spread));
  }
  std::string text;
  const std::string words = licence_words();
  while (text.size() < bytes) text += words.substr(0, std::min(words.size(), bytes - text.size())) + "\n";
  // The line feed after the last piece can take the text one byte past `bytes`; the cut brings it
  // back to the exact size.
  story.insert(0, text.substr(0, bytes));
  d.stories.make_mut().emplace(doc::StoryId{1}, std::move(story));
  d.next_id = id + 1;
  return d;
}

void BM_CacheHit(benchmark::State& state) {
  const doc::Document d = threaded_document(static_cast<std::size_t>(state.range(0)));
  cache::Seams seams;
  // Composing is replaced by a stub that returns an empty composition, so the benchmark measures
  // the cache and no typesetting.
  seams.compose_among = [](const doc::Document&, doc::StoryId id, const cache::ComposeOptions&,
                           std::span<const SharedComposition>) { return ComposedStory::empty(id); };
  cache::Cache c(std::move(seams));
  // Fills the cache before timing starts; the lookups in the loop should then return this same
  // object.
  SharedComposition first = c.get(d, doc::StoryId{1}, cache::ShownOn::none());
  for (auto _ : state) {
    SharedComposition hit = c.get(d, doc::StoryId{1}, cache::ShownOn::none());
    // Compares pointers, not contents: a second empty composition would look the same but would
    // mean the cache had missed.
    if (hit.get() != first.get()) state.SkipWithError("the lookup composed again");
    benchmark::DoNotOptimize(hit);
  }
  state.SetLabel(std::to_string(d.story(doc::StoryId{1})->len()) + " bytes, 1000 frames");
}
// Both sizes keep the same 1,000 frames, so a difference in time comes from the length of the
// text.
BENCHMARK(BM_CacheHit)->Arg(10'000)->Arg(5'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt::compose
