// "text.thread" with autoflow: a 1 MB story (Debian's licence texts, /usr/share/common-licenses,
// repeated) in one frame of a one-page Letter document, threaded to a new frame on the page and
// flowed onto new pages by the program's autoflow; beside it, that autoflow alone on the same
// document, which is what the command adds its threading, its undo step and its overset answer to.
//
// "layout.overrideParentItems" on every page of documents of 250 and 500 single pages showing one
// parent of 200 boxes: the time per page (counter "page", seconds per page) should stay the same,
// at most 1.2× between the two, since each command works on its page and its parent alone.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include "doc/item.h"
#include "doc/pagination.h"
#include "doc/parents.h"
#include "doc/styles.h"
#include "doc/threading.h"
#include "engine/bench/flow_kit.h"
#include "engine/cmd/text/place_text.h"
#include "engine/cmd/thread/thread.h"
#include "engine/families.h"
#include "engine/session.h"
#include "geom/shapes.h"

namespace vt::engine::cmd::thread {
namespace {

/// One page with the text in a frame over the top half of its margin area; the frame's id.
std::pair<doc::Document, doc::ItemId> story_page(std::size_t bytes) {
  doc::Document d = bench::pages(1);
  const geom::Rect r = d.page(0)->margin_rect();
  const auto [frame, story] =
      *d.add_text_frame(doc::SpreadRef::doc_spread(0), {r.x0, r.y0}, {r.x1, (r.y0 + r.y1) / 2},
                        d.default_layer(), bench::licences(bytes), doc::ParaFormat{});
  (void)story;
  return {std::move(d), frame};
}

void BM_ThreadAutoflow(benchmark::State& state) {
  auto [d, frame] = story_page(static_cast<std::size_t>(state.range(0)) << 10);
  const base::Shared<doc::Document> start(std::move(d));
  const geom::Rect r = start->page(0)->margin_rect();
  const base::json::Value params{
      {"from", frame.value},
      {"rect", base::json::Value::array({r.x0, (r.y0 + r.y1) / 2 + 12, r.x1, r.y1})},
      {"autoflow", true}};
  Session session(command_registry(), program_seams());
  session.add_document(DocState(*start));
  std::size_t added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    session.active()->doc = start;
    session.active()->selection = {};
    state.ResumeTiming();
    auto done = session.execute("text.thread", params);
    if (!done || done->at("overset").get<bool>()) {
      state.SkipWithError(done ? "still overset" : done.error().text().c_str());
      return;
    }
    added = done->at("pagesAdded").get<std::size_t>();
  }
  state.counters["pagesAdded"] = static_cast<double>(added);
}
BENCHMARK(BM_ThreadAutoflow)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

/// The program's autoflow alone, from the same two threaded frames.
void BM_AutoflowAlone(benchmark::State& state) {
  auto [d, frame] = story_page(static_cast<std::size_t>(state.range(0)) << 10);
  const geom::Rect r = d.page(0)->margin_rect();
  const auto [next, own] = *d.add_text_frame(doc::SpreadRef::doc_spread(0), {r.x0, (r.y0 + r.y1) / 2 + 12},
                                             {r.x1, r.y1}, d.default_layer(), "", doc::ParaFormat{});
  (void)own;
  if (!doc::thread(d, frame, next)) std::abort();
  const doc::StoryId story = d.item(frame)->text_frame()->story;
  std::uint32_t added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    doc::Document work = d;
    state.ResumeTiming();
    auto flowed = place_text::autoflow(work, story, k_autoflow_page_limit, "text.thread", false);
    if (!flowed) {
      state.SkipWithError(flowed.error().text().c_str());
      return;
    }
    added = *flowed;
    benchmark::DoNotOptimize(work);
  }
  state.counters["pagesAdded"] = added;
}
BENCHMARK(BM_AutoflowAlone)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

/// `count` pages, every one showing a one-page parent of 200 boxes in a 20 × 10 grid.
doc::Document parent_pages(std::size_t count) {
  doc::Document d = bench::pages(count);
  const doc::SpreadId parent = doc::add_parent(d, "A", "Parent", 1, doc::Margins::uniform(36.0), 12.0);
  const doc::SpreadRef ref = doc::SpreadRef::parent_spread(*doc::parent_index(d, parent));
  for (int k = 0; k < 200; ++k) {
    const double x = 40 + (k % 10) * 50;
    const double y = 40 + (k / 10) * 30;
    (void)*d.insert_item(ref,
                         doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                         geom::shapes::rectangle({x, y, x + 40, y + 20})));
  }
  std::vector<std::size_t> all(count);
  for (std::size_t k = 0; k < count; ++k) all[k] = k;
  (void)*doc::apply_parent(d, all, parent);
  return d;
}

void BM_OverrideEveryPage(benchmark::State& state) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  const base::Shared<doc::Document> start(parent_pages(count));
  Session session(command_registry(), program_seams());
  session.add_document(DocState(*start));
  for (auto _ : state) {
    state.PauseTiming();
    session.active()->doc = start;
    session.active()->selection = {};
    state.ResumeTiming();
    for (std::size_t page = 0; page < count; ++page) {
      auto done = session.execute("layout.overrideParentItems", base::json::Value{{"page", page}});
      if (!done || done->at("ids").size() != 200) {
        state.SkipWithError(done ? "not every item was copied" : done.error().text().c_str());
        return;
      }
    }
  }
  state.counters["page"] =
      benchmark::Counter(static_cast<double>(count),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OverrideEveryPage)
    ->Arg(250)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

}  // namespace
}  // namespace vt::engine::cmd::thread
