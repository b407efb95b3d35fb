// Finding items by id in a document of 100,000 items: through the index when it is current, after
// copies and edits, after insertions and removals, and by the plain walk the index replaces.

#include <benchmark/benchmark.h>

#include <random>

#include "doc/bench/item_bench_document.h"
#include "doc/document.h"

namespace vt::doc {
namespace {

using bench_items::k_items;
using bench_items::large_item_document;

const Document& shared_document() {
  static const Document d = large_item_document(1000);
  return d;
}

std::vector<ItemId> random_ids(const Document& d, std::size_t n) {
  const std::vector<ItemId> all = d.all_items();
  std::mt19937_64 rng(7);
  std::vector<ItemId> ids(n);
  for (auto& id : ids) id = all[rng() % all.size()];
  return ids;
}

// Over 4,096 random ids, and over eight ids again and again: the index's own work, its memory in
// the caches.
void BM_FindById(benchmark::State& state) {
  const Document& d = shared_document();
  const auto ids = random_ids(d, static_cast<std::size_t>(state.range(0)));
  (void)d.find(ids[0]);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(d.find(ids[i++ % ids.size()]));
}
BENCHMARK(BM_FindById)->Arg(4096)->Arg(8);

void BM_FindByWalk(benchmark::State& state) {
  const Document& d = shared_document();
  const auto ids = random_ids(d, 4096);
  std::size_t i = 0;
  for (auto _ : state) {
    const ItemId id = ids[i++ % ids.size()];
    for (const SpreadRef& ref : d.spread_refs()) {
      std::vector<std::size_t> path;
      if (find_in(d.spread(ref)->items, id, path)) {
        benchmark::DoNotOptimize(path);
        break;
      }
    }
  }
}
BENCHMARK(BM_FindByWalk);

// A command's pattern: copy, change one item, then look up others; the shared index still serves.
void BM_CopyEditThenFind(benchmark::State& state) {
  const Document& d = shared_document();
  const auto ids = random_ids(d, 4096);
  (void)d.find(ids[0]);
  std::size_t i = 0;
  for (auto _ : state) {
    Document copy = d;
    copy.item_mut(ids[i++ % ids.size()])->name = "x";
    for (int k = 0; k < 8; ++k) benchmark::DoNotOptimize(copy.find(ids[i++ % ids.size()]));
  }
}
BENCHMARK(BM_CopyEditThenFind)->Unit(benchmark::kMicrosecond);

// An item appended to a spread list directly, then looked up.
void BM_InsertThenFindNew(benchmark::State& state) {
  const Document& d = shared_document();
  (void)d.find(ItemId{1});
  for (auto _ : state) {
    Document copy = d;
    const ItemId id{copy.alloc()};
    copy.spread_mut(0).items.emplace_back(Item::make(id, LayerId{1}, Shape::rectangle, {}));
    benchmark::DoNotOptimize(copy.find(id));
  }
  state.counters["items"] = static_cast<double>(k_items);
}
BENCHMARK(BM_InsertThenFindNew)->Unit(benchmark::kMicrosecond);

// A command's pattern for new items: copy, change one item, insert a frame at the back of a
// spread (shifting the others), look the new item and some old ones up, then remove it again.
void BM_CopyEditInsertRemove(benchmark::State& state) {
  const Document& d = shared_document();
  const auto ids = random_ids(d, 4096);
  (void)d.find(ids[0]);
  std::size_t i = 0;
  for (auto _ : state) {
    Document copy = d;
    copy.item_mut(ids[i++ % ids.size()])->name = "x";
    const ItemId id{copy.alloc()};
    (void)copy.insert_item(SpreadRef::doc_spread(i * 7919 % 1000), Item::make(id, LayerId{1}, Shape::rectangle, {}), 0);
    benchmark::DoNotOptimize(copy.find(id));
    for (int k = 0; k < 8; ++k) benchmark::DoNotOptimize(copy.find(ids[i++ % ids.size()]));
    benchmark::DoNotOptimize(copy.remove_item(id));
    benchmark::DoNotOptimize(copy.find(id));
  }
}
BENCHMARK(BM_CopyEditInsertRemove)->Unit(benchmark::kMicrosecond);

// Many insertions into one copy, each looked up, as a paste of many items does.
void BM_InsertManyThenFind(benchmark::State& state) {
  const Document& d = shared_document();
  (void)d.find(ItemId{1});
  for (auto _ : state) {
    Document copy = d;
    for (int k = 0; k < 100; ++k) {
      const ItemId id{copy.alloc()};
      (void)copy.insert_item(SpreadRef::doc_spread(static_cast<std::size_t>(k) * 13 % 1000),
                             Item::make(id, LayerId{1}, Shape::rectangle, {}), static_cast<std::size_t>(k % 7));
      benchmark::DoNotOptimize(copy.find(id));
    }
  }
}
BENCHMARK(BM_InsertManyThenFind)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::doc
