// "type.selectionAttrs" and "type.char" on long stories: the query at a caret costs what the
// caret's paragraph and format cost, not the story (a caret at the start and at the end of stories
// of 100 KB, 1 MB and 10 MB); with "mixed" it walks the selected paragraphs (1,000 to 16,000);
// "type.char" {"size": 11} formats a selection of 2,500 to 20,000 paragraphs. Paragraphs are about
// 100 bytes, each with a word in its own character format, every tenth centred.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <string_view>

#include "doc/document.h"
#include "doc/new_document.h"
#include "engine/bench/documents.h"
#include "engine/families.h"
#include "engine/session.h"

namespace vt::engine {
namespace {

using base::json::Value;

/// One page with a text frame over a story of `paragraphs` paragraphs; the story's id.
doc::StoryId story_of_paragraphs(Session& session, std::size_t paragraphs) {
  doc::Document d = doc::make_document(doc::NewDocument{});
  const doc::StoryId story = bench::add_lines_story(d, paragraphs).second;
  bench::for_each_line(*d.story_mut(story), paragraphs, [](doc::Story& s, std::size_t at, std::size_t k) {
    s.format_chars(at + 4, at + 9, [](doc::CharFormat& f) { f.over.set_tracking(20.0); });
    if (k % 10 == 0) s.format_paras(at, at, [](doc::ParaFormat& f) { f.para.set_align(doc::Align::center); });
  });
  session.add_document(DocState(std::move(d)));
  session.active()->history.limit = 1;
  return story;
}

void select(Session& session, doc::StoryId story, std::size_t anchor, std::size_t focus) {
  session.active()->selection = doc::Selection::of_text(doc::TextSel{story, anchor, focus, {}, {}});
}

/// Runs the command over the whole story of `paragraphs` paragraphs (or, with `caret_at_end`, at a
/// caret at its end or start) for the benchmark's iterations; `holds` tells whether its result is what is timed.
template <class Holds>
void run(benchmark::State& state, std::size_t paragraphs, std::optional<bool> caret_at_end, std::string_view id,
         std::string_view params_text, Holds&& holds) {
  Session session(command_registry(), program_seams());
  const doc::StoryId story = story_of_paragraphs(session, paragraphs);
  const std::size_t len = session.active()->doc->story(story)->len();
  if (caret_at_end)
    select(session, story, *caret_at_end ? len : 0, *caret_at_end ? len : 0);
  else
    select(session, story, 0, len);
  const Value params = *base::json::parse(params_text);
  for (auto _ : state) {
    CmdResult r = session.execute(id, params);
    if (!r || !holds(*r)) state.SkipWithError("unexpected result");
    benchmark::DoNotOptimize(r);
  }
  state.counters["bytes"] = double(len);
  state.counters["paragraphs"] = double(paragraphs);
}

// Arguments: the story's size in KB, and 0 for a caret at its start or 1 at its end.
void BM_SelectionAttrsAtCaret(benchmark::State& state) {
  const std::size_t paragraphs = static_cast<std::size_t>(state.range(0)) * 1000 / (bench::k_line.size() + 6);
  run(state, paragraphs, state.range(1) != 0, "type.selectionAttrs", "{}",
      [](const Value& r) { return r.is_object(); });
}
BENCHMARK(BM_SelectionAttrsAtCaret)
    ->ArgsProduct({{100, 1000, 10000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// Argument: the selected paragraphs, the whole story.
void BM_SelectionAttrsMixed(benchmark::State& state) {
  run(state, static_cast<std::size_t>(state.range(0)), std::nullopt, "type.selectionAttrs", R"({"mixed": true})",
      [](const Value& r) { return r["paraMixed"].size() == 1; });
}
BENCHMARK(BM_SelectionAttrsMixed)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond);

// Argument: the selected paragraphs, the whole story; one undo step kept.
void BM_TypeCharSize(benchmark::State& state) {
  run(state, static_cast<std::size_t>(state.range(0)), std::nullopt, "type.char", R"({"size": 11})",
      [](const Value& r) { return r.is_null(); });
}
BENCHMARK(BM_TypeCharSize)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::engine
