// Plain text, RTF and tagged text of one long story: a 300-page story of about 1 MB and 30,000
// runs, and its doubling and quadrupling, so that a doubling costing more than twice shows work
// that grows faster than the story (paragraphs against runs).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "doc/document.h"
#include "doc/story.h"
#include "textimport/export/export.h"
#include "textimport/tagged/tagged.h"

namespace {

/// `pages` pages of 10 paragraphs of about 330 bytes, each with 10 runs (bold, a size, a
/// character style, plain text, a non-ASCII word).
vt::doc::Story long_story(std::int64_t pages) {
  const std::string para =
      "Plain words of a paragraph, with caf\u00e9 and \u00fcber and a dash \u2014 and more plain words that "
      "fill the line, then <angle> brackets and a back\\slash, numbers 12345 and words again to make "
      "up a paragraph of a normal length for a book, running on for a while longer with more words";
  std::string text;
  const std::int64_t paras = pages * 10;
  for (std::int64_t i = 0; i < paras; ++i) {
    if (i > 0) text += '\n';
    text += para;
  }
  vt::doc::Story story =
      vt::doc::Story::with_text(vt::doc::StoryId{1}, vt::doc::MarkedText{text}, vt::doc::ParaFormat{});
  const std::size_t stride = para.size() + 1;
  for (std::int64_t i = 0; i < paras; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * stride;
    for (std::size_t r = 0; r < 5; ++r) {
      const std::size_t lo = at + r * 60, hi = lo + 30;
      story.format_chars(lo, hi, [r](vt::doc::CharFormat& f) {
        if (r % 3 == 0) f.over.set_font_style("Bold");
        if (r % 3 == 1) f.over.set_size(9.5);
        if (r % 3 == 2) f.style = "Emph";
      });
    }
  }
  return story;
}

template <std::string (*write)(const vt::doc::Document&, const vt::doc::Story&)>
void BM_Export(benchmark::State& state) {
  const vt::doc::Document document;
  const vt::doc::Story story = long_story(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = write(document, story);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["runs"] = static_cast<double>(story.runs().size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * story.len()));
  state.counters["out_bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_Export<vt::textimport::export_::plain_text>)->Name("PlainText")->Arg(300)->Arg(600)->Arg(1200)->Arg(2400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export<vt::textimport::export_::rtf>)->Name("Rtf")->Arg(300)->Arg(600)->Arg(1200)->Arg(2400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export<vt::textimport::tagged::tagged_text>)->Name("Tagged")->Arg(300)->Arg(600)->Arg(1200)->Arg(2400)->Unit(benchmark::kMillisecond);

}  // namespace

