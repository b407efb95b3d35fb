// What auto-layout synchronisation adds to every edit: "object.setFlags" on one item of a document
// of 500 spreads × 200 items (a tenth of them groups three deep), without containers and with 20,
// beside a bare edit of the same item through `Session::edit` and the synchronisation alone; and "transform.scale" of a text
// frame whose story has 10,000 and 20,000 character runs (the cost must grow linearly).

#include "base/json.h"

#include <benchmark/benchmark.h>

#include "doc/flex_arrange.h"
#include "doc/story.h"
#include "engine/cmd/flex/flex.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "geom/shapes.h"

namespace vt::engine {
namespace {

using base::json::Value;

doc::Item box(doc::Document& d, double x) {
  return doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                         geom::shapes::rectangle({x, 0, x + 5, 5}));
}

doc::Item nest(doc::Document& d, double x, int depth) {
  doc::Item inner = depth == 0 ? box(d, x) : nest(d, x, depth - 1);
  doc::Item group = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::group, {});
  group.content.kind = doc::Content::Group{{base::Shared<doc::Item>(std::move(inner)), base::Shared<doc::Item>(box(d, x + 1))}};
  return group;
}

/// 500 spreads of 200 items, every tenth a group three deep; `containers` of the spreads hold a
/// container of two boxes. The id of an item on the middle spread.
doc::ItemId crowd(Session& session, int containers) {
  doc::Document d = kit::document("Crowd", 500);
  for (std::size_t s = 0; s < 500; ++s) {
    doc::Spread& spread = d.spread_mut(s);
    for (int k = 0; k < 200; ++k) {
      const double x = static_cast<double>(k);
      spread.items.emplace_back(k % 10 == 0 ? nest(d, x, 2) : box(d, x));
    }
    if (static_cast<int>(s) < containers) {
      doc::Item c = box(d, 0);
      c.content.kind = doc::Content::Group{{base::Shared<doc::Item>(box(d, 0)), base::Shared<doc::Item>(box(d, 10))}};
      c.flex = doc::FlexLayout{};
      spread.items.back() = base::Shared<doc::Item>(std::move(c));
    }
  }
  const doc::ItemId id = d.spread(doc::SpreadRef::doc_spread(250))->items[7]->id;
  d.forget_item_index();
  session.add_document(DocState(std::move(d)));
  return id;
}

void BM_SetFlags(benchmark::State& state) {
  Session session;
  const doc::ItemId id = crowd(session, static_cast<int>(state.range(0)));
  bool hidden = false;
  for (auto _ : state) {
    hidden = !hidden;
    benchmark::DoNotOptimize(session.execute("object.setFlags", Value{{"ids", {id.value}}, {"hidden", hidden}}));
  }
}

void BM_BareEdit(benchmark::State& state) {
  Session session;
  const doc::ItemId id = crowd(session, static_cast<int>(state.range(0)));
  bool hidden = false;
  for (auto _ : state) {
    hidden = !hidden;
    benchmark::DoNotOptimize(session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
      d.item_mut(id)->hidden = hidden;
      return Value();
    }));
  }
}

/// The synchronisation alone, on the same documents, after a sync of nothing changed: each spread
/// is found where the last sync left it.
void BM_Sync(benchmark::State& state) {
  Session session;
  crowd(session, static_cast<int>(state.range(0)));
  doc::Document d = *session.active()->doc;
  for (auto _ : state) {
    doc::flex::sync(d);
    benchmark::DoNotOptimize(d);
  }
}

/// The synchronisation with no record of the last one: a scan of every spread for a container, and
/// the layout of the spreads that hold one.
void BM_SyncFromNothing(benchmark::State& state) {
  Session session;
  crowd(session, static_cast<int>(state.range(0)));
  doc::Document d = *session.active()->doc;
  for (auto _ : state) {
    d.flex_laid_out.reset();
    doc::flex::sync(d);
    benchmark::DoNotOptimize(d);
  }
}

void BM_ScaleTextRuns(benchmark::State& state) {
  const auto runs = static_cast<std::size_t>(state.range(0));
  Session session;
  doc::Document d = kit::document("Text");
  std::string text;
  for (std::size_t k = 0; k < runs; ++k) text += (k % 8 == 7) ? "word\n" : "word ";
  auto made = d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 0}, {400, 600}, d.default_layer(), text, doc::ParaFormat{});
  doc::Story& story = *d.story_mut(made->second);
  for (std::size_t k = 0; k < runs; k += 2)
    story.format_chars(k * 5, k * 5 + 5, [](doc::CharFormat& f) { f.over.set_size(13.0); });
  session.add_document(DocState(std::move(d)));
  const Value params{{"ids", {made->first.value}}, {"sx", 1.0001}};
  for (auto _ : state) benchmark::DoNotOptimize(session.execute("transform.scale", params));
  state.counters["runs"] = static_cast<double>(runs);
}

BENCHMARK(BM_SetFlags)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareEdit)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sync)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SyncFromNothing)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScaleTextRuns)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::engine
