// Undo and redo through the engine at every depth of a history of 1,000 keystrokes typed into the
// threaded book (compose/bench/book.h: one story through 300 pages), and a live preview of a move
// of 1,000 selected items beside the plain move.
//
// BM_Undo/k and BM_Redo/k time the k-th undo from the newest (1 to 1,000; the redo of the same
// step) in this thread's processor time, undoing and redoing around it untimed, so the history
// stays 1,000 steps long. Counters: the memory the typing's history holds (VmRSS, and the heap's
// bytes in use, after the typing less before it, in MB) and the steps.
// BM_TypeAtTheLimit types one letter per iteration on the middle page of the book cut to 30 or 300
// pages (the text and paragraphs scaled with it), the history already 1,000 steps long, so that
// each keystroke drops the oldest step as a long session does. "b.type" stands in for
// "text.insert": the same copy of the document, story insertion, undo step and work after the
// edit, without the typing rules (quotes, autocorrect), which read only the text at the caret.
// With `cold`, 64 MB are read between keystrokes, untimed, as composing the spread between two
// keystrokes leaves the caches. Counters: pages, and the story's pieces.
// BM_PlainMove moves the 1,000 items by one command each iteration (an undo step each, trimmed to
// the limit); BM_PreviewMove runs "edit.preview" of the same move, as a panel control does at 60
// previews a second (16.7 ms apart): each preview starts again from the document the preview found.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>
#include <fstream>
#include <memory>
#include <string>

#include "compose/bench/book.h"
#include "doc/item.h"
#include "doc/tests/page_kit.h"
#include "engine/session.h"

namespace vt::engine {
namespace {

using base::json::Value;
using compose::bench::k_book_story;

constexpr int k_keystrokes = 1000;
std::size_t g_typing_at = 0;

const Registry& registry() {
  static const Registry r = [] {
    std::vector<CommandSpec> specs(core_registry().specs().begin(), core_registry().specs().end());
    specs.push_back({.id = "b.type", .label = "Typing", .params = "{}",
                     .run =
                         [](Session& s, const Value&) -> CmdResult {
                           return s.edit([](doc::Document& d, doc::Selection&) -> CmdResult {
                             d.stories.make_mut().at(k_book_story).make_mut().insert(g_typing_at++, "e");
                             return Value();
                           });
                         },
                     .acts = true,
                     .edits = true});
    return Registry(std::move(specs));
  }();
  return r;
}

double rss_mb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0.0;
}

/// The heap's bytes in use, in MB: resident memory misses what reuses pages the book's making freed.
double heap_mb() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

/// This thread's processor time: the machine is shared, so wall time would time the neighbours.
double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/// What the history of the keystrokes holds: resident and heap memory, in MB.
struct HistoryMemory {
  double rss = 0;
  double heap = 0;
};

/// The book with 1,000 keystrokes typed in the middle of its story, each an undo step.
std::unique_ptr<Session> typed_book(HistoryMemory& memory) {
  auto session = std::make_unique<Session>(registry());
  doc::Document book = compose::bench::book();
  g_typing_at = book.story(k_book_story)->len() / 2;
  session->add_document(DocState(std::move(book)));
  const double rss = rss_mb(), heap = heap_mb();
  for (int k = 0; k < k_keystrokes; ++k) (void)session->execute("b.type", Value::object());
  memory = {rss_mb() - rss, heap_mb() - heap};
  return session;
}

/// Times `timed` after `undone` undos, running `back` after it untimed.
void time_step(benchmark::State& state, std::int64_t undone, std::string_view timed, std::string_view back) {
  HistoryMemory memory;
  const auto session = typed_book(memory);
  const Value none = Value::object();
  for (std::int64_t k = 0; k < undone; ++k) (void)session->execute("edit.undo", none);
  for (auto _ : state) {
    const double t0 = thread_seconds();
    auto result = session->execute(timed, none);
    const double t1 = thread_seconds();
    if (!result) state.SkipWithError("the step was refused");
    benchmark::DoNotOptimize(result);
    (void)session->execute(back, none);
    state.SetIterationTime(t1 - t0);
  }
  const DocState& s = *session->active();
  state.counters["history_rss_MB"] = memory.rss;
  state.counters["history_heap_MB"] = memory.heap;
  state.counters["undo_steps"] = static_cast<double>(s.history.undo.size());
  state.counters["redo_steps"] = static_cast<double>(s.history.redo.size());
}

void BM_Undo(benchmark::State& state) { time_step(state, state.range(0) - 1, "edit.undo", "edit.redo"); }
void BM_Redo(benchmark::State& state) { time_step(state, state.range(0), "edit.redo", "edit.undo"); }
BENCHMARK(BM_Undo)->Arg(1)->Arg(10)->Arg(100)->Arg(500)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Redo)->Arg(1)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TypeAtTheLimit(benchmark::State& state) {
  const auto pages = static_cast<std::size_t>(state.range(0));
  const bool cold = state.range(1) != 0;
  Session session(registry());
  doc::Document book = compose::bench::book(
      {.pages = pages, .bytes = (std::size_t(1) << 20) * pages / 300, .paragraphs = 3000 * pages / 300});
  g_typing_at = book.story(k_book_story)->len() / 2;
  session.add_document(DocState(std::move(book)));
  const Value none = Value::object();
  for (int k = 0; k < k_keystrokes; ++k) (void)session.execute("b.type", none);
  std::vector<char> other(std::size_t(64) << 20, 1);
  std::size_t sum = 0;
  for (auto _ : state) {
    if (cold)
      for (std::size_t k = 0; k < other.size(); k += 64) sum += std::size_t(other[k]);
    const double t0 = thread_seconds();
    auto result = session.execute("b.type", none);
    const double t1 = thread_seconds();
    if (!result) state.SkipWithError("typing was refused");
    benchmark::DoNotOptimize(result);
    state.SetIterationTime(t1 - t0);
  }
  benchmark::DoNotOptimize(sum);
  state.counters["pages"] = static_cast<double>(session.active()->doc->page_count());
  state.counters["pieces"] = static_cast<double>(session.active()->doc->story(k_book_story)->pieces().size());
  state.counters["undo_steps"] = static_cast<double>(session.active()->history.undo.size());
}
BENCHMARK(BM_TypeAtTheLimit)
    ->ArgsProduct({{30, 300}, {0, 1}})
    ->ArgNames({"pages", "cold"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

/// 1,000 boxes on one page, all selected.
std::unique_ptr<Session> selected_boxes() {
  auto session = std::make_unique<Session>();
  doc::Document d = doc::page_kit::pages(1, doc::page_kit::k_single);
  std::vector<doc::ItemId> ids;
  for (int k = 0; k < 1000; ++k) ids.push_back(doc::page_kit::put(d, 0, k % 50, k % 50 + 1));
  DocState state(std::move(d));
  state.selection.items = std::move(ids);
  session->add_document(std::move(state));
  return session;
}

void BM_PlainMove(benchmark::State& state) {
  const auto session = selected_boxes();
  const Value move{{"dx", 1.0}, {"dy", 0.5}};
  for (auto _ : state) benchmark::DoNotOptimize(session->execute("transform.move", move));
  state.counters["undo_steps"] = static_cast<double>(session->active()->history.undo.size());
}

void BM_PreviewMove(benchmark::State& state) {
  const auto session = selected_boxes();
  double dx = 0;
  for (auto _ : state) {
    dx += 1.0;
    const Value preview{{"label", "Move"}, {"command", "transform.move"}, {"params", {{"dx", dx}, {"dy", 0.5}}}};
    benchmark::DoNotOptimize(session->execute("edit.preview", preview));
  }
  state.counters["undo_steps"] = static_cast<double>(session->active()->history.undo.size());
}
BENCHMARK(BM_PlainMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreviewMove)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt::engine
