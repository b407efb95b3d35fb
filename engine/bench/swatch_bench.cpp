// Renaming ("swatch.options" with "to") and deleting ("swatch.delete") a swatch that paints n
// items and n runs, n from 1,000 to 16,000: each doubling of n should cost at most 2.2 times the
// time. And "swatch.load" of a 3,000-colour file beside what it cannot do without: `color::ase::read`
// of the bytes plus one unique swatch name per colour.
//
// The document renamed and deleted in is built, then written to its stored text and read back
// before any timing, so that it is what a user opens: items painted alike share one fill block.
// Each size also "cold": every cache line pushed out before each command, as a user's command
// finds them after the program has drawn or worked elsewhere (engine/bench/cold.h).

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <fmt/format.h>

#include "base/base64.h"
#include "base/tests/alloc_counts.h"
#include "color/ase.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "doc/document_json.h"
#include "doc/item.h"
#include "doc/new_document.h"
#include "doc/story.h"
#include "engine/bench/cold.h"
#include "engine/cmd/style/swatches.h"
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

constexpr std::size_t k_runs_per_story = 100;

/// The document as it opens from its stored text.
doc::Document stored_and_read(const doc::Document& d) {
  auto text = doc::write_document(d, base::json::Style::compact);
  if (!text) {
    fmt::print(stderr, "stored_and_read: {}\n", text.error().message());
    std::abort();
  }
  auto read = doc::read_document_text(*text);
  if (!read) {
    fmt::print(stderr, "stored_and_read: {}\n", read.error().message());
    std::abort();
  }
  return std::move(*read);
}

/// A document whose swatch "Brand" fills `n` rectangles and `n` runs (every other run of stories
/// of 200 runs).
doc::Document branded(std::size_t n) {
  doc::Document d = doc::make_document(doc::NewDocument{});
  d.swatches_mut().push_back(color::Swatch::color("Brand", color::Color::cmyk(0.1f, 0.2f, 0.3f, 0.4f)));
  for (std::size_t i = 0; i < n; ++i) {
    doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                     geom::shapes::rectangle({0, 0, 10, 10}));
    item.fill.make_mut().swatch = "Brand";
    d.spread_mut(0).items.emplace_back(std::move(item));
  }
  for (std::size_t done = 0; done < n; done += k_runs_per_story) {
    std::string text;
    std::vector<doc::CharRun> runs;
    for (std::size_t r = 0; r < 2 * k_runs_per_story; ++r) {
      text += "word ";
      doc::CharRun run;
      run.len = 5;
      if (r % 2 == 0) run.format.over.set_fill("Brand");
      runs.push_back(std::move(run));
    }
    const auto [frame, id] = *d.add_text_frame(doc::SpreadRef::doc_spread(0), {36, 36}, {300, 60}, d.default_layer(), "", {});
    auto story = doc::Story::from_parts(id, std::move(text), {doc::ParaFormat{}}, std::move(runs));
    if (!story) {
      fmt::print(stderr, "branded: {}\n", story.error());
      std::abort();
    }
    story->frames = d.story(id)->frames;
    d.stories.make_mut().insert_or_assign(id, base::Shared<doc::Story>(std::move(*story)));
  }
  d.forget_item_index();
  return stored_and_read(d);
}

void open(Session& session, doc::Document d) {
  session.add_document(DocState(std::move(d)));
  session.active()->history.limit = 1;
}

/// What the process has done so far that costs memory traffic: minor page faults (pages the
/// allocator took from the system, again after giving them back) and allocations.
struct Tally {
  double faults = 0, allocations = 0, frees = 0, bytes = 0;

  static Tally now() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const test_tools::AllocCounts c = test_tools::alloc_counts();
    return {double(usage.ru_minflt), double(c.allocations), double(c.frees), double(c.bytes)};
  }
  Tally& operator+=(const Tally& o) {
    faults += o.faults;
    allocations += o.allocations;
    frees += o.frees;
    bytes += o.bytes;
    return *this;
  }
  friend Tally operator-(Tally a, const Tally& b) {
    return {a.faults - b.faults, a.allocations - b.allocations, a.frees - b.frees, a.bytes - b.bytes};
  }
};

/// Per item and run of the document, per command, counted only while the clock ran.
void count(benchmark::State& state, const Tally& t) {
  const double per = double(state.iterations()) * double(state.range(0));
  if (per == 0) return;
  state.counters["faults_per_item"] = t.faults / per;
  state.counters["allocs_per_item"] = t.allocations / per;
  state.counters["frees_per_item"] = t.frees / per;
  state.counters["bytes_per_item"] = t.bytes / per;
}

// Renamed back and forth, so that every iteration changes the document.
void BM_SwatchRename(benchmark::State& state) {
  Session session(command_registry(), program_seams());
  open(session, branded(static_cast<std::size_t>(state.range(0))));
  const Value params[] = {Value{{"name", "Brand"}, {"to", "Corporate"}}, Value{{"name", "Corporate"}, {"to", "Brand"}}};
  std::size_t k = 0;
  const bool cold = state.range(1) != 0;
  Tally timed;
  Tally before = Tally::now();
  for (auto _ : state) {
    CmdResult r = session.execute("swatch.options", params[k++ % 2]);
    if (!r) state.SkipWithError(r.error().text().c_str());
    if (!cold) continue;
    state.PauseTiming();
    timed += Tally::now() - before;
    bench::evict_caches();
    before = Tally::now();
    state.ResumeTiming();
  }
  timed += Tally::now() - before;
  count(state, timed);
  state.counters["items_and_runs"] = double(state.range(0));
}
// Warmed first and timed for a second at least, so that the larger sizes run some dozens of times
// each and start with the allocator in the state a repeated command leaves it; the caches too,
// unless cold.
void sizes(benchmark::internal::Benchmark* b) {
  for (const int cold : {0, 1})
    for (const int n : {1000, 2000, 4000, 8000, 16000}) b->Args({n, cold});
  b->ArgNames({"n", "cold"})->MinWarmUpTime(0.3)->MinTime(1.0)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_SwatchRename)->Apply(sizes);

// Each iteration deletes the swatch from the same document: it becomes an unnamed colour and every
// use follows it. The document is put back untimed, and so is everything still holding the result:
// the undo step and the session's after-edit caches (the auto-size frame index, the live-caption
// scan), which an edit leaving the spreads alone moves onto the start's spreads. Otherwise the
// previous result's items would be freed inside the next timed delete, work no delete of a user's
// does twice.
void BM_SwatchDelete(benchmark::State& state) {
  Session session(command_registry(), program_seams());
  open(session, branded(static_cast<std::size_t>(state.range(0))));
  const base::Shared<doc::Document> start = session.active()->doc;
  const Value params{{"name", "Brand"}};
  const Value spare{{"name", "Spare"}, {"color", "#808080"}};
  const auto put_back = [&] {
    DocState& at = *session.active();
    at.doc = start;
    at.history = History{};
    at.history.limit = 1;
    at.bump_revision();
  };
  Tally timed;
  Tally before = Tally::now();
  for (auto _ : state) {
    CmdResult r = session.execute("swatch.delete", params);
    if (!r) state.SkipWithError(r.error().text().c_str());
    state.PauseTiming();
    timed += Tally::now() - before;
    put_back();
    // Past `execute`, so that a profile of `Session::execute` counts the deletes alone.
    if (CmdResult moved = session.guarded("swatch.create", spare); !moved) state.SkipWithError(moved.error().text().c_str());
    put_back();
    if (state.range(1) != 0) bench::evict_caches();
    before = Tally::now();
    state.ResumeTiming();
  }
  count(state, timed);
  state.counters["items_and_runs"] = double(state.range(0));
}
BENCHMARK(BM_SwatchDelete)->Apply(sizes);

// One "script.run" that makes n paragraph styles, swatches or layers in a new document: doubling
// n should cost at most 2.2 times the time.
void BM_ScriptCreates(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(1));
  std::string text;
  for (std::size_t k = 0; k < n; ++k) {
    if (state.range(0) == 0) text += fmt::format("style.paragraph.create {{\"name\": \"Style {}\"}}\n", k);
    if (state.range(0) == 1) text += fmt::format("swatch.create {{\"name\": \"Swatch {}\", \"color\": \"#{:06x}\"}}\n", k, k * 97 % 0xffffff);
    if (state.range(0) == 2) text += fmt::format("layer.new {{\"name\": \"Layer {}\"}}\n", k);
  }
  const Value params{{"text", text}};
  for (auto _ : state) {
    state.PauseTiming();
    auto session = std::make_unique<Session>(command_registry(), program_seams());
    open(*session, doc::make_document(doc::NewDocument{}));
    state.ResumeTiming();
    CmdResult r = session->execute("script.run", params);
    if (!r) {
      state.SkipWithError(r.error().text().c_str());
      break;
    }
    state.PauseTiming();
    session.reset();
    state.ResumeTiming();
  }
  state.counters["made"] = double(n);
}
// First argument: 0 paragraph styles, 1 swatches, 2 layers.
BENCHMARK(BM_ScriptCreates)->ArgsProduct({{0, 1, 2}, {1000, 2000, 4000, 8000}})->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr std::size_t k_file_colors = 3000;

/// A file of 3,000 process colours, every tenth name repeating an earlier one.
std::vector<std::byte> exchange_file() {
  std::vector<color::Swatch> list;
  for (std::size_t i = 0; i < k_file_colors; ++i) {
    const float v = static_cast<float>(i) / k_file_colors;
    list.push_back(color::Swatch::color(fmt::format("Colour {}", i % 10 == 9 ? i - 1 : i), color::Color::rgb(v, 1 - v, 0.5f)));
  }
  return color::ase::write(list);
}

void BM_SwatchLoad(benchmark::State& state) {
  Session session(command_registry(), program_seams());
  open(session, doc::make_document(doc::NewDocument{}));
  const base::Shared<doc::Document> start = session.active()->doc;
  const std::vector<std::byte> bytes = exchange_file();
  const Value params{{"base64", base::base64::encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))}};
  for (auto _ : state) {
    CmdResult r = session.execute("swatch.load", params);
    if (!r) state.SkipWithError(r.error().text().c_str());
    state.PauseTiming();
    session.active()->doc = start;
    state.ResumeTiming();
  }
  state.counters["colors"] = double(k_file_colors);
}
BENCHMARK(BM_SwatchLoad)->Unit(benchmark::kMillisecond);

// The floor "swatch.load" is held to: reading the file and one unique name per colour against a
// document's list.
void BM_AseReadAndUniqueNames(benchmark::State& state) {
  const doc::Document d = doc::make_document(doc::NewDocument{});
  const std::vector<std::byte> bytes = exchange_file();
  for (auto _ : state) {
    auto read = color::ase::read(bytes);
    if (!read) state.SkipWithError("the file does not read");
    for (const color::Swatch& s : *read) benchmark::DoNotOptimize(cmd::style::unique_swatch_name(d, s.name));
  }
  state.counters["colors"] = double(k_file_colors);
}
BENCHMARK(BM_AseReadAndUniqueNames)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::engine


