// Text frames and placed graphics over kit documents. Frames: 1,250, 2,500 and 5,000 frames in
// threads of 100, every column asking for its neighbours (each thread is walked once, so the time
// should about double with the frames). Graphics: 200 images sharing 20 raw objects of 1 or 20 MB;
// the counter `peak_per_file` is the heap peak of reading them over the file's size (one buffer
// per raw object, held by the reader's cache, and the embedded cap bound it).
#include <benchmark/benchmark.h>

#include <map>

#include "base/tests/alloc_counts.h"
#include "indd/reader.h"
#include "indd/tests/kit/document.h"

namespace vt::indd {
namespace {

constexpr kit::Order k_o = kit::Order::little;
constexpr std::uint32_t k_thread_length = 100;

struct Doc {
  kit::Bytes bytes;
  std::optional<container::Container> container;
  std::optional<database::Database> db;
  std::vector<std::uint32_t> uids;
};

kit::Bytes words(std::initializer_list<std::uint32_t> vs) {
  kit::Bytes b;
  for (const std::uint32_t v : vs) kit::append32(b, v, k_o);
  return b;
}

void open(Doc& d, const kit::Description& desc) {
  d.bytes = kit::document(desc).bytes;
  d.container = *container::Container::parse(d.bytes);
  d.db.emplace(*d.container->database());
}

// Frame f is object 1,000,000 + f, its text object 2,000,000 + f, its column 3,000,000 + f;
// thread t is object 10 + t.
Doc& frames(std::uint32_t n) {
  static std::map<std::uint32_t, Doc> docs;
  Doc& d = docs[n];
  if (d.db) return d;
  kit::Description desc;
  for (std::uint32_t t = 0; t * k_thread_length < n; ++t) {
    std::vector<std::uint32_t> columns;
    for (std::uint32_t i = 0; i < k_thread_length && t * k_thread_length + i < n; ++i) {
      const std::uint32_t f = t * k_thread_length + i;
      desc.objects.push_back({1'000'000 + f, 0x6201, {}, {}});
      desc.objects.push_back({2'000'000 + f, 0x263, {{0x15B, words({1'000'000 + f})}}, {}});
      desc.objects.push_back({3'000'000 + f, 0x227, {{0x15B, words({2'000'000 + f})}, {0x220, words({10 + t})}}, {}});
      columns.push_back(3'000'000 + f);
      d.uids.push_back(3'000'000 + f);
    }
    kit::Bytes thread = words({500});
    const kit::Bytes l = kit::u32_list(columns, k_o);
    thread.insert(thread.end(), l.begin(), l.end());
    desc.objects.push_back({10 + t, 0x900, {{0x205, thread}}, {}});
  }
  open(d, desc);
  return d;
}

void BM_TextFrameLinks(benchmark::State& state) {
  Doc& d = frames(static_cast<std::uint32_t>(state.range(0)));
  std::size_t linked = 0;
  for (auto _ : state) {
    model::reader::Reader r(*d.db);
    for (const std::uint32_t column : d.uids)
      if (auto t = r.text_frame_links(column); t && t->next) ++linked;
  }
  benchmark::DoNotOptimize(linked);
  state.counters["frames"] = static_cast<double>(d.uids.size());
}
BENCHMARK(BM_TextFrameLinks)->Arg(1250)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);

// Graphics 100,000 + g link through link 1,000 + r and resource 2,000 + r to raw object 3,000 + r.
Doc& graphics(std::uint32_t megabytes) {
  static std::map<std::uint32_t, Doc> docs;
  Doc& d = docs[megabytes];
  if (d.db) return d;
  constexpr std::uint32_t k_raw = 20, k_graphics = 200;
  kit::Description desc;
  for (std::uint32_t r = 0; r < k_raw; ++r) {
    kit::Bytes link = words({0, 0, 2000 + r, 0, 0});
    link.resize(32, 0);
    link.insert(link.end(), 20, 0);
    kit::Bytes resource{0};
    const std::string uri = "file:placed.tif";
    kit::append32(resource, static_cast<std::uint32_t>(uri.size()), k_o);
    resource.insert(resource.end(), uri.begin(), uri.end());
    resource.resize(resource.size() + 8, 0);
    const kit::Bytes tail = words({0, 3000 + r});
    resource.insert(resource.end(), tail.begin(), tail.end());
    desc.objects.push_back({1000 + r, 0x8C01, {{0x8C9B, link}}, {}});
    desc.objects.push_back({2000 + r, 0x8C02, {{0x8C92, resource}}, {}});
    desc.objects.push_back({3000 + r, 0x129, {{1, kit::Bytes(std::size_t{megabytes} << 20, static_cast<std::uint8_t>(r))}}, {}});
  }
  for (std::uint32_t g = 0; g < k_graphics; ++g) {
    desc.objects.push_back({100'000 + g, 0x1702, {{0x8CBC, words({0, 0, 1000 + g % k_raw})}}, {}});
    d.uids.push_back(100'000 + g);
  }
  open(d, desc);
  return d;
}

void BM_SharedEmbeddedData(benchmark::State& state) {
  Doc& d = graphics(static_cast<std::uint32_t>(state.range(0)));
  std::size_t peak = 0, embedded = 0, with_contents = 0;
  for (auto _ : state) {
    test_tools::AllocPeak p;
    {
      model::reader::Reader r(*d.db);
      std::vector<model::item::Graphic> kept;
      for (const std::uint32_t uid : d.uids)
        if (auto g = r.graphic(uid); g && *g) kept.push_back(std::move(**g));
      embedded = r.embedded_bytes();
      with_contents = 0;
      for (const auto& g : kept) with_contents += g.contents.has_value();
      benchmark::DoNotOptimize(kept.data());
    }
    peak = p.peak();
  }
  state.counters["file_mb"] = static_cast<double>(d.db->file_size()) / (1 << 20);
  state.counters["peak_per_file"] = static_cast<double>(peak) / static_cast<double>(d.db->file_size());
  state.counters["embedded_per_file"] = static_cast<double>(embedded) / static_cast<double>(d.db->file_size());
  state.counters["with_contents"] = static_cast<double>(with_contents);
}
BENCHMARK(BM_SharedEmbeddedData)->Arg(1)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::indd
