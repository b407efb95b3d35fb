// Live captions and tracked changes.
// - "text.insert" of one letter at a caret in a document of 10,000 boxes holding 0, 1 or 100 live
//   captions of placed graphics: the session keeps the document's caption frames, so typing,
//   which leaves the spreads as they were, reads them without a walk; each caption then costs its
//   refill check. The session has no composer, so the command and its after-edit work are timed.
// - Resolving every change of a story of 2,500 to 20,000 changes (100 bytes of text each, a tenth
//   of it marked, inserted and deleted in turn): `changes::resolve`, one pass over the pieces the
//   cuts touch, beside deleting the ranges one by one from the highest. The story's copy is not
//   timed.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <string>

#include "doc/document.h"
#include "doc/item.h"
#include "engine/cmd/captions/captions.h"
#include "engine/cmd/changes/changes.h"
#include "engine/families.h"
#include "engine/session.h"
#include "doc/new_document.h"
#include "geom/shapes.h"

namespace vt::engine {
namespace {

namespace json = base::json;

constexpr std::size_t k_items = 10'000;

struct Typing {
  Session session{command_registry(), default_seams()};
  explicit Typing(std::size_t captions) {
    doc::Document d = doc::make_document(doc::NewDocument{});
    doc::Asset photo;
    photo.id = doc::AssetId{d.alloc()};
    photo.name = "photo.png";
    photo.mime = "image/png";
    photo.pixels = std::array<std::uint32_t, 2>{3000, 2000};
    const doc::AssetId asset = d.add_asset(std::move(photo));
    std::vector<doc::ItemId> graphics;
    for (std::size_t i = 0; i < k_items; ++i) {
      const double x = static_cast<double>(i % 100) * 5.0;
      doc::Item box = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                      geom::shapes::rectangle({x, 0, x + 4, 4}));
      if (i < captions) {
        doc::Graphic g;
        g.asset = asset;
        g.size = {4, 4};
        box.content.kind = g;
        graphics.push_back(box.id);
      }
      d.spread_mut(0).items.emplace_back(std::move(box));
    }
    d.forget_item_index();
    const auto [frame, story] =
        *d.add_text_frame(doc::SpreadRef::doc_spread(0), {36, 36}, {300, 300}, d.default_layer(), "typed here", {});
    session.add_document(DocState(std::move(d)));
    if (!graphics.empty()) {
      json::Value ids = json::Value::array();
      for (const doc::ItemId id : graphics) ids.push_back(id.value);
      (void)session.execute("object.caption", json::Value::object({{"ids", ids}, {"live", true}}));
    }
    session.active()->selection = doc::Selection::of_text(doc::TextSel{story, 5, 5, frame, {}});
    session.active()->history.limit = 100;
  }
};

void BM_TypeWithLiveCaptions(benchmark::State& state) {
  Typing typing(static_cast<std::size_t>(state.range(0)));
  if (typing.session.live_caption_frames().size() != static_cast<std::size_t>(state.range(0)))
    state.SkipWithError("the captions were not made");
  const json::Value letter = json::Value::object({{"text", "a"}});
  const std::size_t walked = doc::ItemList::branches_walked();
  for (auto _ : state) benchmark::DoNotOptimize(typing.session.execute("text.insert", letter));
  state.SetItemsProcessed(state.iterations());
  // Item-list branches looked into for live captions (and anything else) per keystroke: none.
  state.counters["branches_walked"] = benchmark::Counter(static_cast<double>(doc::ItemList::branches_walked() - walked),
                                                         benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TypeWithLiveCaptions)->Arg(0)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

// The refresh alone on the same document with one caption: over the kept frames, and over every
// item (a walk of all 10,000 items after each edit).
void BM_RefreshKeptFrames(benchmark::State& state) {
  Typing typing(1);
  const std::vector<doc::ItemId> frames(typing.session.live_caption_frames().begin(),
                                        typing.session.live_caption_frames().end());
  doc::Document d = *typing.session.active()->doc;
  for (auto _ : state) benchmark::DoNotOptimize(cmd::captions::refresh_live(d, frames));
}
BENCHMARK(BM_RefreshKeptFrames)->Unit(benchmark::kMicrosecond);

void BM_RefreshEveryItem(benchmark::State& state) {
  Typing typing(1);
  doc::Document d = *typing.session.active()->doc;
  for (auto _ : state) benchmark::DoNotOptimize(cmd::captions::refresh_live(d));
}
BENCHMARK(BM_RefreshEveryItem)->Unit(benchmark::kMicrosecond);

doc::Story changed_story(std::size_t changes) {
  std::string text;
  text.reserve(changes * 100);
  for (std::size_t i = 0; i < changes; ++i) text += "Tracked changes are marks in the runs of a story, kept until someone accepts them or rejects them..\n";
  doc::Story s = doc::Story::with_text(doc::StoryId{1}, text, {});
  for (std::size_t i = 0; i < changes; ++i) {
    const doc::ChangeMark mark = i % 2 == 0 ? doc::ChangeMark::inserted : doc::ChangeMark::deleted;
    s.format_chars(i * 100 + 20, i * 100 + 30, [&](doc::CharFormat& f) { f.over.set_change(mark); });
  }
  return s;
}

void BM_AcceptAllOnePass(benchmark::State& state) {
  const doc::Story original = changed_story(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    doc::Story s = original;
    state.ResumeTiming();
    benchmark::DoNotOptimize(cmd::changes::resolve(s, true));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * original.len()));
}
BENCHMARK(BM_AcceptAllOnePass)->Arg(2'500)->Arg(5'000)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

void BM_AcceptAllRangeByRange(benchmark::State& state) {
  const doc::Story original = changed_story(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    doc::Story s = original;
    state.ResumeTiming();
    for (const auto& [start, end] : cmd::changes::ranges(s, doc::ChangeMark::deleted)) s.delete_range(start, end);
    s.format_chars(0, s.len(), [](doc::CharFormat& f) { f.over.clear(doc::CharAttr::change); });
    benchmark::DoNotOptimize(s.len());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * original.len()));
}
BENCHMARK(BM_AcceptAllRangeByRange)->Arg(2'500)->Arg(5'000)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::engine
