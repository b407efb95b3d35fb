// The page-item reader over kit documents of 50, 100 and 200 groups × 200 items, each item with a
// transform, a path of 20 anchors, an attribute list, a wrap and its settings. The groups stand in
// for spreads until the spread reader calls the item reader. Beside it, `Database::object` alone
// and the reader's own fetch over the same objects, for the share of the time the decoders take.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>

#include "indd/reader.h"
#include "indd/tests/kit/document.h"

namespace vt::indd {
namespace {

constexpr std::uint32_t k_items_per_group = 200;

struct Doc {
  kit::Bytes bytes;
  std::optional<container::Container> container;
  std::optional<database::Database> db;
  std::vector<std::uint32_t> groups, all;
};

Doc& doc(std::uint32_t groups) {
  static std::map<std::uint32_t, Doc> docs;
  Doc& d = docs[groups];
  if (d.db) return d;
  const kit::Order o = kit::Order::little;
  auto f64s = [&](std::initializer_list<double> vs) {
    kit::Bytes b;
    for (double v : vs) kit::append_f64(b, v, o);
    return b;
  };
  kit::Bytes path;
  kit::append32(path, 1, o);
  kit::append32(path, 20, o);
  for (int i = 0; i < 20; ++i) {
    kit::append32(path, 0, o);
    const double x = 10 * std::cos(i * 0.314), y = 10 * std::sin(i * 0.314);
    for (double v : {x - 1, y, x, y, x + 1, y}) kit::append_f64(path, v, o);
  }
  kit::append16(path, 0, o);
  kit::Bytes wrap;
  kit::append32(wrap, 3, o);
  kit::append32(wrap, 0, o);
  for (double v : {1.0, 2.0, 3.0, 4.0}) kit::append_f64(wrap, v, o);
  kit::append32(wrap, 0, o);
  const kit::Bytes attrs = kit::attr_list({{0x100, {{28264, f64s({1.5})}}}, {0x101, {{1, {1, 0, 0, 0}}}}}, o);
  kit::Description desc;
  std::uint32_t uid = 100;
  for (std::uint32_t g = 0; g < groups; ++g) {
    const std::uint32_t group = uid++;
    std::vector<std::uint32_t> members;
    for (std::uint32_t i = 0; i < k_items_per_group; ++i) {
      const std::uint32_t item = uid++;
      members.push_back(item);
      desc.objects.push_back({item, 0x6201, {{0x151, f64s({1, 0, 0, 1, 5, 5})}, {0x162B, path}, {0x6E03, attrs}, {0x3703, wrap}}, {}});
      d.all.push_back(item);
    }
    kit::Bytes kids(8, 0);
    const kit::Bytes list = kit::u32_list(members, o);
    kids.insert(kids.end(), list.begin(), list.end());
    desc.objects.push_back({group, 0x401, {{0x15B, kids}}, {}});
    d.groups.push_back(group);
    d.all.push_back(group);
  }
  d.bytes = kit::document(desc).bytes;
  d.container = *container::Container::parse(d.bytes);
  d.db.emplace(*d.container->database());
  return d;
}

void BM_PageItems(benchmark::State& state) {
  Doc& d = doc(static_cast<std::uint32_t>(state.range(0)));
  std::size_t items = 0;
  for (auto _ : state) {
    model::reader::Reader r(*d.db);
    for (const std::uint32_t g : d.groups)
      if (auto it = r.page_item(g, std::nullopt)) items += it->children.size();
  }
  benchmark::DoNotOptimize(items);
  state.counters["items"] = static_cast<double>(d.all.size());
}
BENCHMARK(BM_PageItems)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_ObjectsAlone(benchmark::State& state) {
  Doc& d = doc(static_cast<std::uint32_t>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state)
    for (const std::uint32_t uid : d.all)
      if (auto ob = d.db->object(uid); ob && *ob) bytes += (*ob)->size();
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_ObjectsAlone)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// The reader's own fetch (copy, chunk split, cache) of the same objects, without decoding.
void BM_ReaderObjects(benchmark::State& state) {
  Doc& d = doc(static_cast<std::uint32_t>(state.range(0)));
  std::size_t n = 0;
  for (auto _ : state) {
    model::reader::Reader r(*d.db);
    for (const std::uint32_t uid : d.all)
      if (auto ob = r.object(uid)) n += (*ob)->chunks().size();
  }
  benchmark::DoNotOptimize(n);
}
BENCHMARK(BM_ReaderObjects)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::indd
