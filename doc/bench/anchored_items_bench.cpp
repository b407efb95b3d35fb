// The consistency check, the repair's survey and the anchored listing on documents whose items
// are anchored in stories: near-linear growth in the number of anchored items is what to look for.

#include <benchmark/benchmark.h>

#include "doc/anchored_items.h"
#include "doc/document.h"
#include "doc/mark_records.h"
#include "doc/table_grid.h"
#include "geom/shapes.h"

namespace vt::doc {
namespace {

// Stories of 100 anchored items each: 65 rectangles and 5 groups of 2 as objects, 10 rectangles
// in a footnote and 10 in a table cell. Each story flows through one frame on its own spread.
Document anchored_document(std::size_t items) {
  Document d;
  d.layers = {Layer{LayerId{d.alloc()}, "Layer 1", {0, 0, 255}}};
  const auto box = [&d] {
    return Item::make(ItemId{d.alloc()}, d.layers[0].id, Shape::rectangle, geom::shapes::rectangle({0, 0, 20, 10}));
  };
  const auto anchor = [](Story& s, Item item) {
    s.insert_object(s.len(), base::Shared<AnchoredObject>(AnchoredObject{std::move(item), {}}));
  };
  auto& spreads = d.spreads.make_mut();
  auto& stories = d.stories.make_mut();
  for (std::size_t done = 0; done < items; done += 100) {
    const StoryId sid{d.alloc()};
    Story s = Story::with_text(sid, "text", ParaFormat{});
    for (int k = 0; k < 65; ++k) anchor(s, box());
    for (int k = 0; k < 5; ++k) {
      Item g = Item::make(ItemId{d.alloc()}, d.layers[0].id, Shape::group, {});
      Content::Group c;
      for (int m = 0; m < 2; ++m) c.items.emplace_back(box());
      g.content.kind = std::move(c);
      anchor(s, std::move(g));
    }
    Story note = Story::with_text(StoryId{0}, "note", ParaFormat{});
    for (int k = 0; k < 10; ++k) anchor(note, box());
    if (const auto id = s.insert_note(s.len(), "", ParaFormat{})) *s.note_mut(*id) = std::move(note);
    Table t = Table::make(1, 1, 1, 0, 0, 100.0);
    for (int k = 0; k < 10; ++k) anchor(t.cell_mut(0, 0)->text, box());
    s.insert_table(s.len(), std::move(t));

    Item frame = box();
    frame.content.kind = TextFrame{sid, {}};
    s.frames = {frame.id};
    Spread spread;
    spread.id = SpreadId{d.alloc()};
    spread.items.emplace_back(std::move(frame));
    spreads.emplace_back(std::move(spread));
    stories.emplace(sid, std::move(s));
  }
  return d;
}

void BM_CheckAnchored(benchmark::State& state) {
  const Document d = anchored_document(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto r = d.check();
    if (!r) state.SkipWithError(r.error().message().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CheckAnchored)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor the check builds on: one listing of every anchored item.
void BM_ListAnchored(benchmark::State& state) {
  const Document d = anchored_document(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(anchored_items(d));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListAnchored)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The repair's survey of a sound document, which every read pays.
void BM_RepairSurveyAnchored(benchmark::State& state) {
  const Document source = anchored_document(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    Document d = source;
    d.renumber_duplicate_items();
    benchmark::DoNotOptimize(d);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RepairSurveyAnchored)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::doc
