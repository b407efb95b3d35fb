// Resolving a story's paragraphs and runs through based-on chains of depth 8, as composition does
// for every paragraph: through the style sheets' cache, and by the plain walk (fresh defaults, the
// chain looked up and applied per paragraph) that the cache replaces.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "doc/document.h"
#include "doc/story.h"
#include "doc/styles.h"

namespace vt::doc {
namespace {

constexpr std::size_t k_chains = 16;
constexpr std::size_t k_depth = 8;

std::string style_name(std::size_t chain, std::size_t level) {
  return "Chain " + std::to_string(chain) + "/Level " + std::to_string(level);
}

/// `k_chains` chains; level 0 of each is based on level 1 and so on, each level setting a few
/// attributes as real style sheets do.
Styles chained_styles() {
  Styles s = Styles::builtin();
  for (std::size_t c = 0; c < k_chains; ++c)
    for (std::size_t l = 0; l < k_depth; ++l) {
      ParagraphStyle p;
      p.name = style_name(c, l);
      if (l + 1 < k_depth) p.based_on = style_name(c, l + 1);
      p.para.set_space_before(static_cast<double>(l)).set_left_indent(static_cast<double>(c));
      if (l % 2) p.para.set_hyphenate(false);
      p.chars.set_size(9.0 + static_cast<double>(l));
      if (l % 3 == 0) p.chars.set_font_style("Bold");
      s.paragraph.push_back(std::move(p));

      CharacterStyle ch;
      ch.name = style_name(c, l);
      if (l + 1 < k_depth) ch.based_on = style_name(c, l + 1);
      ch.chars.set_tracking(static_cast<double>(l));
      s.character.push_back(std::move(ch));
    }
  return s;
}

std::vector<ParaFormat> paragraphs(std::size_t n) {
  std::vector<ParaFormat> r(n);
  for (std::size_t i = 0; i < n; ++i) {
    r[i].style = style_name(i % k_chains, 0);
    if (i % 4 == 0) r[i].para.set_space_after(3.0);
    if (i % 5 == 0) r[i].chars.set_fill("Accent");
  }
  return r;
}

/// The walk without the cache: what every paragraph would cost if resolution started over.
std::pair<ParaProps, CharProps> resolve_uncached(const Styles& s, const ParaFormat& f) {
  std::pair<ParaProps, CharProps> r{ParaProps{}, CharProps{}};
  for (const ParagraphStyle* p : s.para_chain(f.style)) {
    r.first.apply(p->para);
    r.second.apply(p->chars);
  }
  r.first.apply(f.para);
  r.second.apply(f.chars);
  return r;
}

void BM_ResolveParagraphs(benchmark::State& state) {
  const Styles styles = chained_styles();
  const auto paras = paragraphs(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state)
    for (const auto& p : paras) benchmark::DoNotOptimize(styles.resolve_para(p));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ResolveParagraphs)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ResolveParagraphsUncached(benchmark::State& state) {
  const Styles styles = chained_styles();
  const auto paras = paragraphs(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state)
    for (const auto& p : paras) benchmark::DoNotOptimize(resolve_uncached(styles, p));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ResolveParagraphsUncached)->Arg(100000)->Unit(benchmark::kMillisecond);

/// A style edit drops the cache: the first paragraphs of each style after it pay for the walk.
void BM_ResolveParagraphsAfterEdit(benchmark::State& state) {
  Styles styles = chained_styles();
  const auto paras = paragraphs(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    styles.invalidate_cache();
    for (const auto& p : paras) benchmark::DoNotOptimize(styles.resolve_para(p));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ResolveParagraphsAfterEdit)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ResolveRuns(benchmark::State& state) {
  const Styles styles = chained_styles();
  const CharProps base = styles.resolve_para_style(style_name(0, 0)).second;
  std::vector<CharFormat> runs(static_cast<std::size_t>(state.range(0)));
  for (std::size_t i = 0; i < runs.size(); ++i) {
    runs[i].style = style_name(i % k_chains, 0);
    if (i % 3 == 0) runs[i].over.set_size(8.0);
  }
  for (auto _ : state)
    for (const auto& r : runs) benchmark::DoNotOptimize(styles.resolve_char(base, r));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ResolveRuns)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::doc

namespace vt::doc {
namespace {

/// n paragraph styles made one by one as commands make them: each on a copy of the document, the
/// copy before kept as its undo step, the name looked up first. Doubling n should cost at most 2.2
/// times the time.
void BM_MakeStylesOnCopies(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    Document d;
    d.styles = base::Shared<Styles>(Styles::builtin());
    std::vector<Document> undo;
    undo.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
      undo.push_back(d);
      const std::string name = "Style " + std::to_string(k);
      Styles& s = d.styles_mut();
      if (!s.para(name)) {
        ParagraphStyle p;
        p.name = name;
        p.based_on = "[Basic Paragraph]";
        s.paragraph.push_back(std::move(p));
      }
    }
    benchmark::DoNotOptimize(d);
  }
  state.counters["made"] = double(n);
}
BENCHMARK(BM_MakeStylesOnCopies)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::doc
