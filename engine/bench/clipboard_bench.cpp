// The internal clipboard by size, through the program's registry and seams: "edit.copy" and
// "edit.paste" of 1,000 to 10,000 items between two new documents of the default setup (5 % of the
// items text frames threaded in pairs, every tenth pair's text holding an anchored box, one image
// placed in 1 %), where each doubling may cost at most 2.2 times and the paste of 10,000 must stay
// under a second; and "edit.copy" of one item out of 5,000 and 50,000, at most 1.5 times apart.
// Beside the times: allocations, bytes allocated and minor page faults per item inside the timed commands, read
// while the timing is paused. Copy and paste also "cold": every cache line pushed out before each
// command (engine/bench/cold.h).

#include "base/json.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "base/tests/alloc_counts.h"
#include "doc/anchored.h"
#include "doc/new_document.h"
#include "doc/story.h"
#include "doc/threading.h"
#include "engine/bench/cold.h"
#include "engine/bench/documents.h"
#include "engine/families.h"
#include "engine/session.h"
#include "geom/shapes.h"

// Every allocation of the run is counted (base/tests/alloc_counts.h); the figures are differences.
namespace {
[[maybe_unused]] const bool g_counted = (vt::test_tools::arm_alloc_counts(true), true);
}  // namespace

namespace vt::engine {
namespace {

using base::json::Value;

/// Allocations, bytes allocated and minor page faults of the process so far.
struct Counts {
  std::uint64_t allocations = 0;
  std::uint64_t bytes = 0;
  std::uint64_t faults = 0;

  static Counts now() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    const test_tools::AllocCounts c = test_tools::alloc_counts();
    return {c.allocations, c.bytes, static_cast<std::uint64_t>(use.ru_minflt)};
  }
};

/// What the timed commands cost between `before` and now, added to `sum`.
void add_since(Counts& sum, const Counts& before) {
  const Counts after = Counts::now();
  sum.allocations += after.allocations - before.allocations;
  sum.bytes += after.bytes - before.bytes;
  sum.faults += after.faults - before.faults;
}

/// The timed command, out of line so that a profiler can count inside it alone
/// (`valgrind --tool=callgrind --toggle-collect='*timed_command*'`).
[[gnu::noinline]] CmdResult timed_command(Session& session, std::string_view id) {
  return session.execute(id, Value::object());
}

void report(benchmark::State& state, const Counts& sum) {
  const auto items = static_cast<double>(state.range(0));
  const double per = items * static_cast<double>(state.iterations());
  state.counters["items"] = items;
  state.counters["allocs_per_item"] = static_cast<double>(sum.allocations) / per;
  state.counters["bytes_per_item"] = static_cast<double>(sum.bytes) / per;
  state.counters["item_size"] = sizeof(doc::Item);
  state.counters["faults_per_item"] = static_cast<double>(sum.faults) / per;
}

doc::Document new_document(std::string title) {
  doc::NewDocument setup;
  setup.title = std::move(title);
  return doc::make_document(setup);
}

/// `items` boxes on the first page of a new document, every one selected.
DocState board(std::size_t items) {
  doc::Document d = new_document("Board");
  doc::Asset image;
  image.id = doc::AssetId{d.alloc()};
  image.name = "photo.png";
  image.mime = "image/png";
  image.bytes = base::Shared<doc::Bytes>(doc::Bytes(4096, 7));
  const doc::AssetId asset = d.add_asset(image);
  const auto box = [&](double x, double y) {
    return doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                           geom::shapes::rectangle(geom::Rect{x, y, x + 5.0, y + 10.0}));
  };
  std::vector<doc::ItemId> ids;
  std::optional<doc::ItemId> pending;
  for (std::size_t k = 0; k < items; ++k) {
    // Rows of 500 on the page, 70 rows deep before they start over.
    doc::Item it = box(36.0 + static_cast<double>(k % 500), 36.0 + 10.0 * static_cast<double>(k / 500 % 70));
    if (k % 100 == 7) {
      doc::Graphic g;
      g.asset = asset;
      g.size = {5, 10};
      it.content.kind = g;
    }
    ids.push_back(it.id);
    d.spread_mut(0).items.emplace_back(std::move(it));
    if (k % 20 != 3) continue;
    // A text frame: the first of a pair takes a story, the second threads on from it.
    d.forget_item_index();
    const doc::ItemId frame = ids.back();
    if (!pending) {
      const doc::StoryId story = *doc::give_empty_story(d, frame);
      doc::Story& s = *d.story_mut(story);
      s.insert(0, bench::k_line);
      if (k % 200 == 3)
        s.insert_object(0, base::Shared<doc::AnchoredObject>(doc::AnchoredObject::make(box(0, 0), {})));
      pending = frame;
    } else {
      (void)doc::give_empty_story(d, frame);
      (void)doc::thread(d, *pending, frame);
      pending.reset();
    }
  }
  d.forget_item_index();
  DocState state(std::move(d));
  state.selection = doc::Selection::of_items(std::move(ids));
  return state;
}

// Each size twice: as a repeated command finds the caches, and with every cache line pushed out
// first, as a user's command finds them after the program has drawn or worked elsewhere.
void sizes(benchmark::internal::Benchmark* b) {
  b->ArgsProduct({{1000, 2000, 5000, 10000}, {0, 1}})->ArgNames({"items", "cold"})->Unit(benchmark::kMillisecond);
}

void BM_Copy(benchmark::State& state) {
  Session session(command_registry(), program_seams());
  session.add_document(board(static_cast<std::size_t>(state.range(0))));
  // A document being worked in has its id index built.
  (void)session.execute("edit.copy", Value::object());
  Counts sum;
  for (auto _ : state) {
    // The previous copy is let go untimed: what is timed is the copy alone.
    state.PauseTiming();
    session.clipboard_document.reset();
    if (state.range(1) != 0) bench::evict_caches();
    const Counts before = Counts::now();
    state.ResumeTiming();
    benchmark::DoNotOptimize(timed_command(session, "edit.copy"));
    state.PauseTiming();
    add_since(sum, before);
    state.ResumeTiming();
  }
  report(state, sum);
}

void BM_Paste(benchmark::State& state) {
  Session session(command_registry(), program_seams());
  session.add_document(board(static_cast<std::size_t>(state.range(0))));
  if (!session.execute("edit.copy", Value::object())) state.SkipWithError("copy failed");
  Counts sum;
  for (auto _ : state) {
    // A fresh target each time, so every paste lands in a document of the same size. An edit on
    // it makes the session's caches (frames to fit, live captions) let go of the previous target
    // here rather than inside the paste, as they hold the document a user pastes into already.
    state.PauseTiming();
    while (session.document_count() > 1) session.close_document(1);
    session.add_document(DocState(new_document("Target")));
    if (!session.execute("view.lockColumnGuides", Value::object())) state.SkipWithError("edit failed");
    if (state.range(1) != 0) bench::evict_caches();
    const Counts before = Counts::now();
    state.ResumeTiming();
    const CmdResult pasted = timed_command(session, "edit.paste");
    state.PauseTiming();
    add_since(sum, before);
    if (!pasted) state.SkipWithError(pasted.error().text().c_str());
    state.ResumeTiming();
  }
  report(state, sum);
}

void BM_CopyOne(benchmark::State& state) {
  Session session(command_registry(), program_seams());
  DocState docstate = board(static_cast<std::size_t>(state.range(0)));
  docstate.selection = doc::Selection::of_items({docstate.selection.items[state.range(0) / 2]});
  session.add_document(std::move(docstate));
  (void)session.execute("edit.copy", Value::object());
  // Unpaused: a pause costs about what the copy does. The copy it replaces holds one item.
  for (auto _ : state) benchmark::DoNotOptimize(timed_command(session, "edit.copy"));
  state.counters["items"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_Copy)->Apply(sizes);
BENCHMARK(BM_Paste)->Apply(sizes);
BENCHMARK(BM_CopyOne)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt::engine
