// "file.serialize" of a large document (VT_BENCH_DOC_MB, default 300 MB of incompressible image
// assets on one page) beside the two steps it takes, the package writer and Base64 alone; and saving
// and opening documents of many text frames by their number.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include "base/base64.h"
#include "doc/new_document.h"
#include "doc/pagination.h"
#include "engine/bench/documents.h"
#include "engine/cmd/file/registry.h"
#include "engine/session.h"
#include "format/package.h"
#include "geom/shapes.h"

namespace vt::engine {
namespace {

std::uint64_t env_mb(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  return v ? std::strtoull(v, nullptr, 10) : fallback;
}

doc::Bytes random_bytes(std::size_t size, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  doc::Bytes bytes(size);
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    const std::uint64_t r = rng();
    std::memcpy(bytes.data() + i, &r, 8);
  }
  return bytes;
}

doc::Document large_document() {
  doc::Document d = doc::make_document(doc::NewDocument{});
  const std::uint64_t total = env_mb("VT_BENCH_DOC_MB", 300) * 1'000'000;
  constexpr std::uint64_t k_chunk = 10'000'000;
  for (std::uint64_t made = 0; made < total; made += k_chunk) {
    doc::Asset a;
    a.id = doc::AssetId{d.alloc()};
    a.name = "image";
    a.mime = "image/jpeg";
    a.bytes = base::Shared<doc::Bytes>(random_bytes(static_cast<std::size_t>(std::min(k_chunk, total - made)), made));
    bench::place_asset(d, doc::SpreadRef::doc_spread(0), std::move(a), {}, {100, 100});
  }
  return d;
}

Session& serializing_session() {
  static const Family family{"file", cmd::file::registry::specs};
  static const Registry registry = Registry::from_families(std::span(&family, 1));
  static const std::unique_ptr<Session> session = [] {
    auto s = std::make_unique<Session>(registry);
    s->add_document(DocState(large_document()));
    return s;
  }();
  return *session;
}

void BM_Serialize(benchmark::State& state) {
  Session& session = serializing_session();
  const base::json::Value params = base::json::Value::object();
  std::size_t size = 0;
  for (auto _ : state) {
    auto r = session.execute("file.serialize", params);
    if (!r) state.SkipWithError("file.serialize failed");
    size = (*r)["bytes"].get<std::size_t>();
    benchmark::DoNotOptimize(r);
  }
  state.counters["package_MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_Serialize)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveThenEncode(benchmark::State& state) {
  const doc::Document& d = *serializing_session().active()->doc;
  for (auto _ : state) {
    auto bytes = format::save_with_preview(d, std::nullopt);
    if (!bytes) state.SkipWithError("save failed");
    std::string text = base::base64::encode(std::span<const std::uint8_t>(*bytes));
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_SaveThenEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

// `frames` text frames of a line each, eight to a page on spreads of two pages (or all on the first
// page), each on its own story.
doc::Document text_frames(std::size_t frames, bool one_page = false) {
  doc::Document d = doc::make_document(doc::NewDocument{});
  if (!one_page) (void)doc::insert_pages(d, 0, (frames + 7) / 8, std::nullopt);
  for (std::size_t k = 0; k < frames; ++k) {
    const auto loc = *d.page_loc(one_page ? 0 : k / 8 + 1);
    const double x = d.spreads->at(loc.spread)->pages[loc.page].x;
    const double y = 36.0 + 90.0 * static_cast<double>(k % 8);
    (void)d.add_text_frame(doc::SpreadRef::doc_spread(loc.spread), {x + 36, y}, {x + 300, y + 80}, d.default_layer(),
                           std::string(bench::k_line) + " " + std::to_string(k), {});
  }
  return d;
}

// `items` rectangles, 5,000 to a page.
doc::Document rectangles(std::size_t items) {
  doc::Document d = doc::make_document(doc::NewDocument{});
  (void)doc::insert_pages(d, 0, items / 5000, std::nullopt);
  for (std::size_t k = 0; k < items; ++k) {
    const auto loc = *d.page_loc(k / 5000);
    const double x = d.spreads->at(loc.spread)->pages[loc.page].x + static_cast<double>(k % 500);
    doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                     geom::shapes::rectangle({x, 10, x + 5, 15}));
    (void)d.insert_item(doc::SpreadRef::doc_spread(loc.spread), std::move(item));
  }
  return d;
}

// The document the save and open rows take: text frames (first argument 0) or rectangles (1).
doc::Document saved_document(const benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  return state.range(1) == 0 ? text_frames(n) : rectangles(n);
}

// Saving (no preview) and opening a document of 500 to 4,000 text frames (each a frame and a
// story) and of 50,000 and 100,000 rectangles: doubling the frames should cost at most 2.2 times
// the time.
void BM_SaveTextFrames(benchmark::State& state) {
  const doc::Document d = saved_document(state);
  std::size_t size = 0;
  for (auto _ : state) {
    auto bytes = format::save(d);
    if (!bytes) {
      state.SkipWithError(bytes.error().detail.c_str());
      break;
    }
    size = bytes->size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["package_kB"] = static_cast<double>(size) / 1e3;
}
void BM_OpenTextFrames(benchmark::State& state) {
  const auto bytes = format::save(saved_document(state));
  for (auto _ : state) {
    if (!bytes) {
      state.SkipWithError(bytes.error().detail.c_str());
      break;
    }
    auto loaded = format::load(*bytes);
    if (!loaded) {
      state.SkipWithError(loaded.error().detail.c_str());
      break;
    }
    benchmark::DoNotOptimize(loaded);
  }
}
// "file.serialize", what "file.save" writes (the package with its preview), of the same documents.
void BM_SerializeTextFrames(benchmark::State& state) {
  static const Family family{"file", cmd::file::registry::specs};
  static const Registry registry = Registry::from_families(std::span(&family, 1));
  Session session(registry);
  session.add_document(DocState(text_frames(static_cast<std::size_t>(state.range(0)), state.range(1) != 0)));
  const base::json::Value params = base::json::Value::object();
  for (auto _ : state) {
    auto r = session.execute("file.serialize", params);
    if (!r) {
      state.SkipWithError("file.serialize failed");
      break;
    }
    benchmark::DoNotOptimize(r);
  }
}
// Second argument: 1 for every frame on the first page.
BENCHMARK(BM_SerializeTextFrames)->ArgsProduct({{500, 1000, 2000, 4000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveTextFrames)->Args({500, 0})->Args({1000, 0})->Args({2000, 0})->Args({4000, 0})->Args({50000, 1})
    ->Args({100000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenTextFrames)->Args({500, 0})->Args({1000, 0})->Args({2000, 0})->Args({4000, 0})->Args({50000, 1})
    ->Args({100000, 1})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::engine
