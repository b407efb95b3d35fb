// "type.fillWithPlaceholder" on the first frame of a thread of 50 small frames, beside one
// composition of the story once filled. The fill measures by composing a scratch copy up to 133
// times; the ratio of the two is what this reports. The measuring alone runs both ways: each
// composition from the start, and each resumed from the one before (what the command does).

#include "base/json.h"

#include <benchmark/benchmark.h>

#include "compose/entry.h"
#include "doc/document.h"
#include "doc/new_document.h"
#include "engine/cmd/text/placeholder.h"
#include "engine/families.h"
#include "engine/session.h"

namespace vt::engine {
namespace {

constexpr std::size_t k_frames = 50;

struct Thread {
  Session session{command_registry(), program_seams()};
  doc::ItemId first;
  doc::StoryId story;
  base::Shared<doc::Document> original;
  Thread() {
    doc::Document d = doc::make_document(doc::NewDocument{});
    // Five columns of ten frames on the first page.
    for (std::size_t k = 0; k < k_frames; ++k) {
      const double x = 20 + 115 * double(k % 5), y = 20 + 76 * double(k / 5);
      auto frame = *d.add_text_frame(doc::SpreadRef::doc_spread(0), {x, y}, {x + 110, y + 72}, d.default_layer(), "", {});
      if (k == 0) {
        std::tie(first, story) = frame;
        continue;
      }
      d.item_mut(frame.first)->text_frame_mut()->story = story;
      d.story_mut(story)->frames.push_back(frame.first);
      d.stories.make_mut().erase(frame.second);
    }
    session.add_document(DocState(std::move(d)));
    session.active()->history.limit = 1;
    original = session.active()->doc;
  }
  void reset() {
    session.active()->doc = original;
    session.active()->selection = doc::Selection::of_items({first});
  }
};

void BM_FillWithPlaceholder(benchmark::State& state) {
  Thread t;
  const base::json::Value params = base::json::Value::object();
  for (auto _ : state) {
    state.PauseTiming();
    t.reset();
    state.ResumeTiming();
    CmdResult r = t.session.execute("type.fillWithPlaceholder", params);
    if (!r) state.SkipWithError("type.fillWithPlaceholder failed");
    benchmark::DoNotOptimize(r);
  }
  state.counters["bytes"] = double(t.session.active()->doc->story(t.story)->len());
}
BENCHMARK(BM_FillWithPlaceholder)->Unit(benchmark::kMillisecond);

// Argument: 0 composes every measurement afresh, 1 resumes each from the one before.
void BM_PlaceholderMeasure(benchmark::State& state) {
  Thread t;
  const auto measure = state.range(0) != 0 ? cmd::text::Measure::resumed : cmd::text::Measure::afresh;
  std::size_t bytes = 0;
  for (auto _ : state) {
    doc::Document scratch = *t.original;
    auto text = cmd::text::placeholder_text(scratch, t.story, measure);
    if (!text) state.SkipWithError("placeholder_text failed");
    bytes = text ? text->size() : 0;
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_PlaceholderMeasure)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ComposeFilledStory(benchmark::State& state) {
  Thread t;
  t.reset();
  if (!t.session.execute("type.fillWithPlaceholder", base::json::Value::object())) state.SkipWithError("fill failed");
  const base::Shared<doc::Document> filled = t.session.active()->doc;
  for (auto _ : state) {
    compose::ComposedStory c = compose::compose_story(*filled, t.story, {});
    if (c.is_overset()) state.SkipWithError("the filled story is overset");
    benchmark::DoNotOptimize(c);
  }
  state.counters["bytes"] = double(filled->story(t.story)->len());
}
BENCHMARK(BM_ComposeFilledStory)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::engine
