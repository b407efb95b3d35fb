// "type.feature" and "type.openTypeFeatures" over a whole story of 12,500 to 100,000 character
// runs, eight bytes each, cycling through five installed families (a paragraph every 16 runs,
// every third run with a feature list of its own), and beside them fontTools reading the feature
// lists of the same five faces (the fastest of five reads in one Python process, each face opened
// afresh). The session has no composer, so the commands alone are timed; "type.feature" starts
// each run from the unchanged document, which is not timed.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "doc/document.h"
#include "doc/new_document.h"
#include "engine/families.h"
#include "engine/session.h"
#include "fonts/db.h"

namespace vt::engine {
namespace {

struct Family {
  std::string_view family;
  std::string_view style;
};
constexpr Family k_families[] = {{"EB Garamond", "Regular"},
                                 {"Noto Serif CJK JP", "Regular"},
                                 {"DejaVu Sans", "Book"},
                                 {"DejaVu Serif", "Book"},
                                 {"Noto Sans CJK JP", "Regular"}};

constexpr std::size_t k_run_bytes = 8;

/// The fastest repetition: on a shared machine the least disturbed estimate of the work itself.
double fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

struct Stage {
  Session session{command_registry()};
  doc::StoryId story;
  base::Shared<doc::Document> original;
  std::size_t len = 0;
  explicit Stage(std::size_t runs) {
    doc::Document d = doc::make_document(doc::NewDocument{});
    std::string text;
    for (std::size_t i = 0; i < runs; ++i) text += (i + 1) % 16 == 0 ? "abc def\n" : "abc def ";
    story = d.add_text_frame(doc::SpreadRef::doc_spread(0), {36, 36}, {576, 756}, d.default_layer(), text, {})->second;
    doc::Story& s = *d.story_mut(story);
    for (std::size_t i = 0; i < runs; ++i)
      s.format_chars(i * k_run_bytes, (i + 1) * k_run_bytes, [&](doc::CharFormat& f) {
        const Family& family = k_families[i % std::size(k_families)];
        f.over.set_font_family(std::string(family.family));
        f.over.set_font_style(std::string(family.style));
        if (i % 3 == 0) f.over.set_otf_features({"onum", "ss02"});
      });
    len = s.len();
    session.add_document(DocState(std::move(d)));
    session.active()->history.limit = 1;
    original = session.active()->doc;
    reset();
  }
  void reset() {
    session.active()->doc = original;
    session.active()->selection = doc::Selection::of_text(doc::TextSel{story, 0, len, {}, {}});
  }
};

void BM_Feature(benchmark::State& state) {
  Stage stage(static_cast<std::size_t>(state.range(0)));
  const base::json::Value params = *base::json::parse(R"({"features": {"dlig": true, "liga": false}})");
  for (auto _ : state) {
    state.PauseTiming();
    stage.reset();
    state.ResumeTiming();
    CmdResult r = stage.session.execute("type.feature", params);
    if (!r) state.SkipWithError("type.feature failed");
    benchmark::DoNotOptimize(r);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Feature)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)->ComputeStatistics("min", fastest);

void BM_OpenTypeFeatures(benchmark::State& state) {
  Stage stage(static_cast<std::size_t>(state.range(0)));
  const base::json::Value params = base::json::Value::object();
  // The first query loads the installed faces, once for the process.
  if (!stage.session.execute("type.openTypeFeatures", params)) state.SkipWithError("type.openTypeFeatures failed");
  for (auto _ : state) {
    CmdResult r = stage.session.execute("type.openTypeFeatures", params);
    if (!r) state.SkipWithError("type.openTypeFeatures failed");
    benchmark::DoNotOptimize(r);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OpenTypeFeatures)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN)
    ->ComputeStatistics("min", fastest);

/// fontTools' fastest read of the five faces' feature lists, as its own script reports it.
void BM_FontToolsFeatureRead(benchmark::State& state) {
  std::string faces;
  for (const Family& f : k_families) {
    const fonts::SharedFace face = fonts::FontDb::global().face(f.family, f.style);
    faces += fmt::format(" '{}:{}'", face->source().path.string(), face->index());
  }
  const std::string command = fmt::format("/usr/bin/python3 '{}/feature_oracle.py' --time 5{}", VT_ENGINE_TESTDATA, faces);
  for (auto _ : state) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char buffer[64] = {};
    if (!pipe || !std::fgets(buffer, sizeof buffer, pipe.get())) {
      state.SkipWithError("fontTools did not answer");
      break;
    }
    state.SetIterationTime(std::stod(buffer));
  }
}
BENCHMARK(BM_FontToolsFeatureRead)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

}  // namespace
}  // namespace vt::engine
