#pragma once
// Documents of many boxes and one-item commands run on them over and over, for the benchmarks of
// commands by a document's items.

#include <benchmark/benchmark.h>

#include <functional>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "doc/flex_arrange.h"
#include "engine/session.h"
#include "engine/tests/layout_kit.h"

namespace vt::engine::items_kit {

/// `pages` pages (21 unless given), facing or not, holding `items` boxes in all, spread evenly over
/// the pages.
inline doc::Document with_items(std::size_t items, std::size_t pages = 21, bool facing = true) {
  doc::Document d = layout_kit::pages(pages, facing);
  for (std::size_t k = 0; k < items; ++k) {
    const auto loc = *d.page_loc(k % pages);
    const double x = d.spreads->at(loc.spread)->pages[loc.page].x;
    (void)doc::page_kit::put(d, loc.spread, x + 10, x + 20);
  }
  return d;
}

using Execute = std::function<CmdResult(Session&, std::string_view, const base::json::Value&)>;

/// The command again and again on the session's document, the first spread's first `select` items
/// selected, each time on the document as it was unless `from_start` is false; every iteration
/// also looks an item of the first spread up, as the canvas would. The document's containers are
/// laid out first, as every document is after its first edit, so that the next edit looks at the
/// spreads it changed only. With `warm_up` the command runs once before, untimed, so that what
/// the session's after-edit steps see for the first time is walked before the timing starts.
inline void run_by_items(benchmark::State& state, Session& session, doc::Document d, std::string_view id,
                         const base::json::Value& params, std::size_t select, bool from_start, const Execute& execute,
                         bool warm_up = false) {
  doc::flex::sync(d);
  session.add_document(DocState(std::move(d)));
  DocState& doc_state = *session.active();
  doc_state.history.limit = 1;
  const doc::ItemId probe = doc_state.doc->spreads->front()->items.front()->id;
  (void)doc_state.doc->item(probe);
  std::vector<doc::ItemId> selected;
  for (std::size_t k = 0; k < select; ++k) selected.push_back(doc_state.doc->spreads->front()->items[k]->id);
  const base::Shared<doc::Document> start = doc_state.doc;
  if (warm_up) {
    if (!selected.empty()) doc_state.selection = doc::Selection::of_items(selected);
    (void)session.execute(id, params);
    doc_state.doc = start;
    doc_state.bump_revision();
  }
  for (auto _ : state) {
    // Going on from the edit before, the back item is the one brought to the front.
    if (!from_start && !selected.empty()) selected.front() = doc_state.doc->spreads->front()->items.front()->id;
    if (!selected.empty()) doc_state.selection = doc::Selection::of_items(selected);
    auto r = execute(session, id, params);
    if (!r) {
      state.SkipWithError(r.error().text().c_str());
      break;
    }
    benchmark::DoNotOptimize(session.active()->doc->item(probe));
    if (!from_start) continue;
    state.PauseTiming();
    doc_state.doc = start;
    doc_state.bump_revision();
    state.ResumeTiming();
  }
}

}  // namespace vt::engine::items_kit
