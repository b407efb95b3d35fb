// The internal clipboard by size: "edit.copy" and "edit.paste" of 1,000 to 10,000 items between two
// documents (5 % of them text frames threaded in pairs, every tenth pair's text holding an anchored
// box, one image placed in 1 %), where each doubling may cost at most 2.2 times and the paste of
// 10,000 must stay under a second; and "edit.copy" of one item out of 5,000 and 50,000, at most
// 1.5 times apart.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <memory>

#include "doc/anchored.h"
#include "doc/story.h"
#include "doc/threading.h"
#include "engine/bench/documents.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;

/// `items` items on the first spread, every one selected.
DocState board(std::size_t items) {
  doc::Document d = kit::document("Board");
  doc::Asset image;
  image.id = doc::AssetId{d.alloc()};
  image.name = "photo.png";
  image.mime = "image/png";
  image.bytes = base::Shared<doc::Bytes>(doc::Bytes(4096, 7));
  const doc::AssetId asset = d.add_asset(image);
  std::vector<doc::ItemId> ids;
  std::optional<doc::ItemId> pending;
  for (std::size_t k = 0; k < items; ++k) {
    const double x = static_cast<double>(k % 500);
    doc::Item it = doc::page_kit::box(d, x, x + 5.0);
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
      if (k % 200 == 3) {
        doc::Item held = doc::page_kit::box(d, 0, 4);
        s.insert_object(0, base::Shared<doc::AnchoredObject>(doc::AnchoredObject::make(std::move(held), {})));
      }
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

void BM_Copy(benchmark::State& state) {
  Session session;
  session.add_document(board(static_cast<std::size_t>(state.range(0))));
  (void)session.execute("edit.copy", Value::object());
  for (auto _ : state) benchmark::DoNotOptimize(session.execute("edit.copy", Value::object()));
  state.counters["items"] = static_cast<double>(state.range(0));
}

void BM_Paste(benchmark::State& state) {
  Session session;
  session.add_document(board(static_cast<std::size_t>(state.range(0))));
  if (!session.execute("edit.copy", Value::object())) state.SkipWithError("copy failed");
  for (auto _ : state) {
    // A fresh target each time, so every paste lands in a document of the same size.
    state.PauseTiming();
    while (session.document_count() > 1) session.close_document(1);
    session.add_document(DocState(kit::document("Target")));
    state.ResumeTiming();
    const CmdResult pasted = session.execute("edit.paste", Value::object());
    if (!pasted) state.SkipWithError(pasted.error().text().c_str());
    benchmark::DoNotOptimize(pasted);
  }
  state.counters["items"] = static_cast<double>(state.range(0));
}

void BM_CopyOne(benchmark::State& state) {
  Session session;
  DocState docstate = board(static_cast<std::size_t>(state.range(0)));
  docstate.selection = doc::Selection::of_items({docstate.selection.items[state.range(0) / 2]});
  session.add_document(std::move(docstate));
  (void)session.execute("edit.copy", Value::object());
  for (auto _ : state) benchmark::DoNotOptimize(session.execute("edit.copy", Value::object()));
  state.counters["items"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_Copy)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paste)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyOne)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt::engine
