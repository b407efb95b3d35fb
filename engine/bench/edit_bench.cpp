// Undo and redo through the engine at every depth of a history of 1,000 keystrokes typed into the
// threaded book (compose/bench/book.h: one story through 300 pages), and a live preview of a move
// of 1,000 selected items beside the plain move.
//
// BM_Undo/k and BM_Redo/k time the k-th undo from the newest (1 to 1,000; the redo of the same
// step), undoing and redoing around it untimed, so the history stays 1,000 steps long. Counters:
// the history's resident memory (VmRSS after the typing less VmRSS before it, in MB) and its steps.
// BM_PlainMove moves the 1,000 items by one command each iteration (an undo step each, trimmed to
// the limit); BM_PreviewMove runs "edit.preview" of the same move, as a panel control does at 60
// previews a second (16.7 ms apart): each preview starts again from the document the preview found.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <chrono>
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
    std::vector<CommandSpec> specs(command_specs().begin(), command_specs().end());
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

/// The book with 1,000 keystrokes typed in the middle of its story, each an undo step; the
/// history's resident memory in `history_mb`.
std::unique_ptr<Session> typed_book(double& history_mb) {
  auto session = std::make_unique<Session>(registry());
  doc::Document book = compose::bench::book();
  g_typing_at = book.story(k_book_story)->len() / 2;
  session->add_document(DocState(std::move(book)));
  const double before = rss_mb();
  for (int k = 0; k < k_keystrokes; ++k) (void)session->execute("b.type", Value::object());
  history_mb = rss_mb() - before;
  return session;
}

/// Times `timed` after `undone` undos, running `back` after it untimed.
void time_step(benchmark::State& state, std::int64_t undone, std::string_view timed, std::string_view back) {
  double history_mb = 0;
  const auto session = typed_book(history_mb);
  const Value none = Value::object();
  for (std::int64_t k = 0; k < undone; ++k) (void)session->execute("edit.undo", none);
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    auto result = session->execute(timed, none);
    const auto t1 = std::chrono::steady_clock::now();
    if (!result) state.SkipWithError("the step was refused");
    benchmark::DoNotOptimize(result);
    (void)session->execute(back, none);
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  const DocState& s = *session->active();
  state.counters["history_MB"] = history_mb;
  state.counters["undo_steps"] = static_cast<double>(s.history.undo.size());
  state.counters["redo_steps"] = static_cast<double>(s.history.redo.size());
}

void BM_Undo(benchmark::State& state) { time_step(state, state.range(0) - 1, "edit.undo", "edit.redo"); }
void BM_Redo(benchmark::State& state) { time_step(state, state.range(0), "edit.redo", "edit.undo"); }
BENCHMARK(BM_Undo)->Arg(1)->Arg(10)->Arg(100)->Arg(500)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Redo)->Arg(1)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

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
