// The threaded book built one request at a time, as a program drives it over the control channel:
// "file.new" (A4, single pages, margins 20), "frame.create" of a text frame holding the whole text
// on the first page, then per further page "layout.pages.insert" and "text.thread" of a new frame
// after the last one: 2N requests for N pages. The text is the one the peer script sets: a
// paragraph of 40 sentences (4,961 characters) N / 2 + 1 times. The session is the program's:
// its registry, its seams and the work after an edit deferred to the next command, as the window
// defers it to the next frame.
//
// BM_BookBuild/N times the whole build. BM_NextPage/N times the two requests that add page N + 1
// to a book of N pages, restoring the book untimed between rounds. Counters: "request" (seconds
// per request), and for the build the heap's bytes in use after it less before, in MB.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>

#include "engine/families.h"
#include "engine/session.h"

namespace vt::engine {
namespace {

using base::json::Value;

const Value k_rect = Value::array({40.0, 40.0, 555.0, 800.0});

/// The peer's text for a book of `pages`: its paragraph 40 sentences long, repeated pages / 2 + 1 times.
std::string book_text(std::size_t pages) {
  std::string sentence =
      "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et "
      "dolore magna aliqua. ";
  std::string paragraph;
  for (int k = 0; k < 40; ++k) paragraph += sentence;
  paragraph += '\n';
  std::string text;
  for (std::size_t k = 0; k < pages / 2 + 1; ++k) text += paragraph;
  return text;
}

double heap_mb() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

struct Builder {
  Session session{command_registry(), program_seams()};
  std::uint64_t last = 0;
  std::size_t requests = 0;

  Builder() { session.defer_after_edit = true; }

  bool run(std::string_view id, const Value& params, Value* out = nullptr) {
    auto done = session.execute(id, params);
    ++requests;
    if (!done) {
      error = done.error().text();
      return false;
    }
    if (out) *out = std::move(*done);
    return true;
  }

  /// The first page and its frame holding the text.
  bool start(std::size_t pages) {
    Value made;
    if (!run("file.new", Value{{"preset", "A4"}, {"facingPages", false}, {"margins", 20.0}})) return false;
    if (!run("frame.create",
             Value{{"spread", 0}, {"rect", k_rect}, {"content", "text"}, {"text", book_text(pages)}}, &made))
      return false;
    last = made.at("id").get<std::uint64_t>();
    return true;
  }

  /// Page `index` (0-based) and a frame on it threaded after the last one.
  bool add_page(std::size_t index) {
    Value threaded;
    if (!run("layout.pages.insert", Value::object())) return false;
    if (!run("text.thread", Value{{"from", last}, {"rect", k_rect}, {"spread", index}}, &threaded)) return false;
    last = threaded.at("to").get<std::uint64_t>();
    return true;
  }

  std::string error;
};

void BM_BookBuild(benchmark::State& state) {
  const auto pages = static_cast<std::size_t>(state.range(0));
  double grown = 0;
  std::size_t requests = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const double before = heap_mb();
    auto b = std::make_unique<Builder>();
    state.ResumeTiming();
    bool ok = b->start(pages);
    for (std::size_t k = 1; ok && k < pages; ++k) ok = b->add_page(k);
    // The last edit's deferred work, which the window's next frame would run.
    b->session.finish_pending();
    state.PauseTiming();
    if (!ok) {
      state.SkipWithError(b->error.c_str());
      return;
    }
    if (b->session.active()->doc->page_count() != pages) {
      state.SkipWithError("the book has the wrong number of pages");
      return;
    }
    grown = heap_mb() - before;
    requests = b->requests;
    b.reset();
    state.ResumeTiming();
  }
  state.counters["heapMB"] = grown;
  state.counters["request"] = benchmark::Counter(static_cast<double>(requests),
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_BookBuild)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_NextPage(benchmark::State& state) {
  const auto pages = static_cast<std::size_t>(state.range(0));
  Builder b;
  bool ok = b.start(pages);
  for (std::size_t k = 1; ok && k < pages; ++k) ok = b.add_page(k);
  b.session.finish_pending();
  if (!ok) {
    state.SkipWithError(b.error.c_str());
    return;
  }
  const std::uint64_t last = b.last;
  const auto book = b.session.active()->doc;
  for (auto _ : state) {
    if (!b.add_page(pages)) {
      state.SkipWithError(b.error.c_str());
      return;
    }
    b.session.finish_pending();
    state.PauseTiming();
    b.session.active()->doc = book;
    b.session.active()->bump_revision();
    b.session.active()->selection = {};
    b.last = last;
    state.ResumeTiming();
  }
  state.counters["request"] = benchmark::Counter(2.0, benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_NextPage)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::engine
