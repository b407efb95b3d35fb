// Crash recovery beside typing. A scripted typing loop, 60 keystrokes a second into the 300-page
// threaded book (compose/bench/book.h) through "text.insert", while the recovery timer saves five
// unsaved documents (one holding a 200 MB asset) every 5 s of a clock the loop advances by 5.1 s per
// 30 keystrokes, beside the same loop without the timer in the same run. A keystroke's time is the
// timer's tick plus the command, as the interface thread spends them in a frame. Counters: the
// longest keystroke and the 99th percentile (ms), the longest tick alone (the interface thread's
// share of a save: its checks and the values taken), the saves the timer started.
//
// Then one recovery save of the same five documents ("file.recovery.save" into a run folder)
// beside writing the same native bytes with `format::atomic_write`, each document and a sidecar.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "compose/bench/book.h"
#include "doc/item.h"
#include "doc/new_document.h"
#include "engine/bench/documents.h"
#include "engine/cmd/file/bytes.h"
#include "engine/families.h"
#include "engine/recovery/hooks.h"
#include "engine/session.h"
#include "format/atomic.h"

namespace vt::engine {
namespace {

namespace fs = std::filesystem;
namespace rec = recovery;
using base::json::Value;
using Clock = std::chrono::steady_clock;

constexpr std::size_t k_asset_bytes = 200'000'000;
constexpr std::size_t k_keystrokes = 180;
constexpr std::size_t k_per_save = 30;

fs::path temp_root() {
  std::string pattern = "/tmp/vt-recovery-bench-XXXXXX";
  return fs::path(::mkdtemp(pattern.data()));
}

doc::Document with_asset() {
  doc::NewDocument spec;
  spec.pages = 1;
  doc::Document d = doc::make_document(spec);
  doc::Asset a;
  a.id = doc::AssetId{d.alloc()};
  a.name = "large.bin";
  a.mime = "application/octet-stream";
  doc::Bytes bytes(k_asset_bytes);
  std::uint64_t x = 0x9E3779B97F4A7C15ULL;
  for (std::uint8_t& b : bytes) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    b = static_cast<std::uint8_t>(x);
  }
  a.bytes = base::Shared<doc::Bytes>(std::move(bytes));
  bench::place_asset(d, doc::SpreadRef::doc_spread(0), std::move(a), {36, 36, 576, 756}, {540, 720});
  return d;
}

void make_unsaved(DocState& state) { state.doc = base::Shared<doc::Document>(doc::Document(*state.doc)); }

/// Four unsaved documents, then the book (unsaved once typed into), active, with the caret on its middle page.
void fill(Session& session) {
  static const doc::Document large = with_asset();
  for (int k = 0; k < 3; ++k) {
    doc::NewDocument spec;
    spec.pages = 8;
    const std::size_t i = session.add_document(DocState(doc::make_document(spec)));
    make_unsaved(*session.state(i));
  }
  make_unsaved(*session.state(session.add_document(DocState(large))));
  session.add_document(DocState(compose::bench::book()));
  Value select = Value::object();
  select["story"] = compose::bench::k_book_story.value;
  select["anchor"] = session.active()->doc->stories->at(compose::bench::k_book_story)->len() / 2;
  (void)session.execute("text.select", select);
}

void BM_TypingWithRecoveryTimer(benchmark::State& state) {
  const bool saving = state.range(0) != 0;
  const fs::path root = temp_root();
  Session session(command_registry(), program_seams());
  session.prefs.recovery_minutes = 0;
  auto folder = rec::run_dir(root);
  if (!folder) {
    state.SkipWithError(folder.error().text().c_str());
    return;
  }
  session.recovery_dir = *folder;
  fill(session);
  Value typed = Value::object();
  typed["text"] = "e";
  std::vector<double> times;
  std::size_t saves = 0;
  double tick_max = 0;
  for (auto _ : state) {
    Clock::time_point fake{};
    rec::Timer timer(fake);
    const Clock::time_point start = Clock::now();
    for (std::size_t k = 0; k < k_keystrokes; ++k) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(16'667 * k));
      if (k % k_per_save == k_per_save - 1) fake += std::chrono::milliseconds(5100);
      const Clock::time_point t0 = Clock::now();
      if (saving) {
        const bool was = rec::background_running();
        (void)timer.tick(session, fake);
        saves += !was && rec::background_running();
        tick_max = std::max(tick_max, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      }
      if (!session.execute("text.insert", typed)) state.SkipWithError("typing failed");
      times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    (void)rec::finish_background(session);
  }
  std::sort(times.begin(), times.end());
  state.counters["max_ms"] = times.back();
  state.counters["p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
  state.counters["saves"] = static_cast<double>(saves);
  state.counters["tick_max_ms"] = tick_max;
  state.counters["keystrokes"] = static_cast<double>(times.size());
  fs::remove_all(root);
}
BENCHMARK(BM_TypingWithRecoveryTimer)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecoverySave(benchmark::State& state) {
  const bool recovery = state.range(0) != 0;
  const fs::path root = temp_root();
  Session session(command_registry(), program_seams());
  auto folder = rec::run_dir(root);
  if (!folder) {
    state.SkipWithError(folder.error().text().c_str());
    return;
  }
  fill(session);
  for (auto _ : state) {
    if (recovery) {
      if (!session.execute("file.recovery.save", Value{{"dir", folder->string()}})) state.SkipWithError("save failed");
    } else {
      for (const auto& doc : session.documents()) {
        if (!doc->is_dirty()) continue;
        auto data = cmd::file::bytes::save_bytes(*doc->doc, std::nullopt);
        if (!data) state.SkipWithError("serialising failed");
        const fs::path at = *folder / fmt::format("{}.vellumtrove", doc->uid);
        if (!format::atomic_write(at, std::as_bytes(std::span(*data)))) state.SkipWithError("writing failed");
        if (!format::atomic_write(*folder / fmt::format("{}.json", doc->uid),
                                  R"({"path":null,"saved":0,"title":"Untitled"})"))
          state.SkipWithError("writing failed");
      }
    }
  }
  fs::remove_all(root);
}
BENCHMARK(BM_RecoverySave)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vt::engine
