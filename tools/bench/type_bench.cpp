// Typing through the type tool into the composer benchmarks' threaded book (compose/bench/book.h:
// one story through 300 Letter pages), in the program's session with its registry and seams.
//
// Three paths, each timed from the call until the last frame of the typed page's spread is composed
// (the composer cache's frame observer), with the command's own time beside it:
// - direct: "text.insert" of one letter through `Session::execute`;
// - tool: the canvas's path for a typed character, `Session::wants_text` (the type tool's answer)
//   and then the same "text.insert";
// - preedit: an input-method update of the marked text to three characters through
//   `Session::tool_preedit`, a composition of two characters already running (the previewed raw
//   insertion replaces the last one).
// The caret stands at the start of a paragraph on the middle page; each iteration puts the book
// back outside the timing. Beside them, `Session::wants_text` alone: what the tool's path adds.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <optional>

#include "compose/bench/book.h"
#include "compose/bench/spread_timer.h"
#include "compose/cache.h"
#include "compose/composed.h"
#include "engine/cmd/text/caret.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tooling.h"

namespace vt::tools {
namespace {

using base::json::Value;
using compose::bench::k_book_story;
using compose::bench::last_frame_of_spread;
using compose::bench::SpreadTimer;
using compose::bench::wall_ms;

/// The first paragraph start on the page's frame.
std::optional<std::size_t> paragraph_start_on(const compose::ComposedStory& c, std::size_t page) {
  const compose::FrameText* frame = c.frame(compose::bench::book_frame_id(page));
  if (!frame) return std::nullopt;
  for (const compose::Line& line : frame->lines)
    if (line.para_first) return line.start;
  return std::nullopt;
}

enum Path : int { direct = 0, tool = 1, preedit = 2 };

void BM_Typing(benchmark::State& state) {
  const Path path = static_cast<Path>(state.range(0));
  engine::Session session(engine::command_registry(), engine::program_seams());
  session.add_document(engine::DocState(compose::bench::book()));
  if (!session.execute("tool.select", Value{{"tool", "type"}})) {
    state.SkipWithError("no type tool");
    return;
  }
  compose::cache::Cache& cache = *engine::cmd::text::composer_cache(session);
  const std::size_t page = session.active()->doc->page_count() / 2;
  const auto before = cache.get(*session.active()->doc, k_book_story, compose::cache::ShownOn::none());
  const std::optional<std::size_t> at = paragraph_start_on(*before, page);
  if (!at) {
    state.SkipWithError("no paragraph starts on the middle page");
    return;
  }
  SpreadTimer timer;
  timer.watch(cache, last_frame_of_spread(*session.active()->doc, page));
  // Compositions made outside the timing are not the timer's.
  timer.told = true;
  Value select = Value::object();
  select["story"] = k_book_story.value;
  select["anchor"] = *at;
  Value typed = Value::object();
  typed["text"] = "e";
  const engine::ViewInfo view;
  // Three characters of one, two and three bytes; the running composition has two.
  const std::string_view three = "k\xc3\xa1\xe3\x81\x8b", two = "k\xc3\xa1";
  const engine::PreeditRange cursor = std::pair<std::size_t, std::size_t>{3, 3};
  double command = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!session.execute("text.select", select)) state.SkipWithError("no caret");
    if (path == preedit && !session.tool_preedit(two, cursor, view)) state.SkipWithError("no composition");
    (void)cache.get(*session.active()->doc, k_book_story, compose::cache::ShownOn::none());
    state.ResumeTiming();
    timer.start();
    if (path == preedit) {
      if (!session.tool_preedit(three, cursor, view)) state.SkipWithError("preedit failed");
    } else {
      if (path == tool && !session.wants_text()) state.SkipWithError("the tool takes no text");
      if (!session.execute("text.insert", typed)) state.SkipWithError("typing failed");
    }
    command += wall_ms() - timer.started;
    (void)cache.get(*session.active()->doc, k_book_story, compose::cache::ShownOn::none());
    state.PauseTiming();
    if (!timer.told) state.SkipWithError("the spread's last frame was never told complete");
    // Back to the book as it was.
    if (path == preedit) {
      if (!session.end_preedit_without_typing()) state.SkipWithError("the composition did not end");
    } else if (!session.execute("edit.undo", Value::object())) {
      state.SkipWithError("undo failed");
    }
    state.ResumeTiming();
  }
  cache.observe_frames(nullptr);
  state.counters["command_ms"] = benchmark::Counter(command, benchmark::Counter::kAvgIterations);
  state.counters["until_spread_ms"] = benchmark::Counter(timer.total, benchmark::Counter::kAvgIterations);
  state.counters["pages"] = double(session.active()->doc->page_count());
}

/// What the tool's path adds to a typed character: the type tool's answer to `wants_text`, through
/// the session, with a caret on the middle page.
void BM_WantsText(benchmark::State& state) {
  engine::Session session(engine::command_registry(), engine::program_seams());
  session.add_document(engine::DocState(compose::bench::book()));
  if (!session.execute("tool.select", Value{{"tool", "type"}})) {
    state.SkipWithError("no type tool");
    return;
  }
  Value select = Value::object();
  select["story"] = k_book_story.value;
  select["anchor"] = 1 << 19;
  if (!session.execute("text.select", select)) state.SkipWithError("no caret");
  for (auto _ : state) benchmark::DoNotOptimize(session.wants_text());
}

BENCHMARK(BM_WantsText);
BENCHMARK(BM_Typing)->ArgName("path")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace vt::tools
