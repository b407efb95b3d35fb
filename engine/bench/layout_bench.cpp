// The page layout family's costs by document size: inserting and deleting a page and
// "layout.section" in documents of 500, 1,000 and 2,000 pages with a section at every page
// (doubling the pages may at most double the time), and the two largest single commands on one
// page: "layout.pages.insert" of 9,999 pages and "layout.documentSetup" to 9,999 pages with the
// layout adjustment (each under a second); and "layout.section" that turns no page and a page
// inserted at the end by the items of a 21-page document (1,000 to 100,000 items, at most 1.5×
// apart), and one-item commands on such a document ("object.bringToFront", "object.group",
// "guide.add", "layout.pages.move", "object.bringForward", "object.ungroup", "object.reorder") by its items.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include "doc/flex_arrange.h"
#include "engine/session.h"
#include "engine/bench/items_kit.h"
#include "engine/tests/layout_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;

doc::Document sectioned(std::size_t pages) {
  doc::Document d = layout_kit::pages(pages, true);
  d.settings.facing_pages = true;
  d.sections.clear();
  for (std::size_t k = 0; k < pages; ++k) {
    doc::Section s;
    s.start = k;
    if (k % 3 == 0) s.start_number = static_cast<std::uint32_t>(k + 1);
    s.style = k % 2 == 0 ? doc::NumberStyle::lower_roman : doc::NumberStyle::arabic;
    d.sections.push_back(s);
  }
  return d;
}

void run_on(benchmark::State& state, std::string_view id, const Value& params, const Value* undo_params = nullptr,
            std::string_view undo_id = {}) {
  Session session;
  session.add_document(DocState(sectioned(static_cast<std::size_t>(state.range(0)))));
  session.active()->history.limit = static_cast<std::size_t>(state.range(1));
  for (auto _ : state) {
    auto r = session.execute(id, params);
    if (!r) state.SkipWithError(r.error().text().c_str());
    benchmark::DoNotOptimize(r);
    if (undo_params) {
      state.PauseTiming();
      (void)session.execute(undo_id, *undo_params);
      state.ResumeTiming();
    }
  }
}

void BM_InsertPage(benchmark::State& state) {
  const Value remove{{"pages", {1}}};
  run_on(state, "layout.pages.insert", Value{{"after", 0}}, &remove, "layout.pages.delete");
}

void BM_DeletePage(benchmark::State& state) {
  Session session;
  session.add_document(DocState(sectioned(static_cast<std::size_t>(state.range(0)))));
  session.active()->history.limit = static_cast<std::size_t>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    (void)session.execute("layout.pages.insert", Value{{"after", 0}});
    state.ResumeTiming();
    auto r = session.execute("layout.pages.delete", Value{{"pages", {1}}});
    if (!r) state.SkipWithError(r.error().text().c_str());
    benchmark::DoNotOptimize(r);
  }
}

void BM_Section(benchmark::State& state) {
  run_on(state, "layout.section", Value{{"page", state.range(0) / 2}, {"startNumber", 7}, {"style", "upperRoman"}});
}

void BM_InsertNineThousand(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Session session;
    session.add_document(DocState(layout_kit::pages(1)));
    state.ResumeTiming();
    auto r = session.execute("layout.pages.insert", Value{{"count", 9999}});
    if (!r || session.active()->doc->page_count() != 10000) state.SkipWithError("the pages were not inserted");
    benchmark::DoNotOptimize(r);
  }
}

void BM_SetupNineThousandAdjusted(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Session session;
    session.add_document(DocState(layout_kit::pages(1)));
    state.ResumeTiming();
    auto r = session.execute("layout.documentSetup", Value{{"pages", 9999}, {"adjustLayout", true}});
    if (!r || session.active()->doc->page_count() != 9999) state.SkipWithError("the pages were not made");
    benchmark::DoNotOptimize(r);
  }
}

using items_kit::with_items;

// Page structure edits that change no spread's pages or sides, or only spreads without items, by
// the items in the document: each should cost the same at 1,000 and 100,000 items.
void page_edit_on(benchmark::State& state, doc::Document d, std::string_view id, const Value& params,
                  std::size_t select = 0, bool from_start = true) {
  Session session;
  items_kit::run_by_items(state, session, std::move(d), id, params, select, from_start,
                          [](Session& s, std::string_view i, const Value& p) { return s.execute(i, p); });
}
void page_edit_by_items(benchmark::State& state, std::string_view id, const Value& params, std::size_t pages = 21,
                        std::size_t select = 0, bool from_start = true) {
  page_edit_on(state, with_items(static_cast<std::size_t>(state.range(0)), pages), id, params, select, from_start);
}

void BM_SectionKeepingSides(benchmark::State& state) {
  page_edit_by_items(state, "layout.section", Value{{"page", 7}, {"startNumber", 3}});
}
void BM_InsertPageAtTheEnd(benchmark::State& state) { page_edit_by_items(state, "layout.pages.insert", Value::object()); }
// Of 20 pages, the last stands alone on its spread: the page inserted after it joins that spread,
// which is rebuilt with its items (a twentieth of them), and no other spread changes.
void BM_InsertPageBesideTheLast(benchmark::State& state) {
  page_edit_by_items(state, "layout.pages.insert", Value::object(), 20);
}

// One-item commands on the first spread's first items (grouping two), a guide on the first page and
// a page moved within the document: each should cost by what it changes, not by the items elsewhere.
void BM_BringToFront(benchmark::State& state) {
  page_edit_by_items(state, "object.bringToFront", Value::object(), 21, 1);
}
// The same item brought to the front again and again on the document as it goes, as a person
// restacking does: the edits the index carries pile up and are folded in now and then.
void BM_BringToFrontRepeated(benchmark::State& state) {
  page_edit_by_items(state, "object.bringToFront", Value::object(), 21, 1, false);
}
void BM_GroupTwo(benchmark::State& state) { page_edit_by_items(state, "object.group", Value::object(), 21, 2); }
void BM_AddGuide(benchmark::State& state) {
  page_edit_by_items(state, "guide.add", Value{{"orientation", "horizontal"}, {"position", 100.0}});
}
void BM_MovePage(benchmark::State& state) {
  page_edit_by_items(state, "layout.pages.move", Value{{"from", 1}, {"to", 2}});
}
// The same move with 100 boxes on each of the two pages that change places, the document's other
// items spread over the other pages: what the move changes stays the same as the document grows.
void BM_MovePageOfAHundred(benchmark::State& state) {
  doc::Document d = layout_kit::pages(21, true);
  const auto items = static_cast<std::size_t>(state.range(0));
  for (std::size_t k = 0; k < items; ++k) {
    const std::size_t page = k < 200 ? 1 + k % 2 : (k % 19 == 0 ? 0 : 2 + k % 19);
    const auto loc = *d.page_loc(page);
    const double x = d.spreads->at(loc.spread)->pages[loc.page].x;
    (void)doc::page_kit::put(d, loc.spread, x + 10, x + 20);
  }
  page_edit_on(state, std::move(d), "layout.pages.move", Value{{"from", 1}, {"to", 2}});
}
// An item one step forward, and one put above another by "object.reorder", on the first spread.
void BM_BringForward(benchmark::State& state) {
  page_edit_by_items(state, "object.bringForward", Value::object(), 21, 1);
}
// A group of the first spread's two back items ungrouped.
void BM_Ungroup(benchmark::State& state) {
  Session session;
  doc::Document d = with_items(static_cast<std::size_t>(state.range(0)));
  doc::flex::sync(d);
  session.add_document(DocState(std::move(d)));
  DocState& doc_state = *session.active();
  doc_state.history.limit = 1;
  const auto& front = doc_state.doc->spreads->front()->items;
  doc_state.selection = doc::Selection::of_items({front[0]->id, front[1]->id});
  if (!session.execute("object.group", Value::object())) {
    state.SkipWithError("the items were not grouped");
    return;
  }
  const doc::ItemId probe = doc_state.doc->spreads->front()->items.front()->id;
  (void)doc_state.doc->item(probe);
  const base::Shared<doc::Document> start = doc_state.doc;
  const doc::Selection group = doc_state.selection;
  for (auto _ : state) {
    doc_state.selection = group;
    auto r = session.execute("object.ungroup", Value::object());
    if (!r) {
      state.SkipWithError(r.error().text().c_str());
      break;
    }
    benchmark::DoNotOptimize(session.active()->doc->item(probe));
    state.PauseTiming();
    doc_state.doc = start;
    doc_state.bump_revision();
    state.ResumeTiming();
  }
}
void BM_ReorderToTheFront(benchmark::State& state) {
  page_edit_by_items(state, "object.reorder", Value{{"index", 0}}, 21, 1);
}

// Second argument: the undo limit. Each step holds a snapshot whose spreads repagination rebuilt, so
// with the default 1,000 steps the memory held grows with the pages; one step shows the command alone.
BENCHMARK(BM_InsertPage)->ArgsProduct({{500, 1000, 2000}, {1000, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeletePage)->ArgsProduct({{500, 1000, 2000}, {1000, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Section)->ArgsProduct({{500, 1000, 2000}, {1000, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SectionKeepingSides)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertPageAtTheEnd)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertPageBesideTheLast)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BringToFront)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BringToFrontRepeated)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GroupTwo)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddGuide)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MovePage)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MovePageOfAHundred)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BringForward)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ungroup)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReorderToTheFront)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertNineThousand)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SetupNineThousandAdjusted)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vt::engine
