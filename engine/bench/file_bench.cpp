// "file.serialize" of a large document (VT_BENCH_DOC_MB, default 300 MB of incompressible image
// assets on one page) beside the two steps it takes, the package writer and Base64 alone.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include "base/base64.h"
#include "doc/new_document.h"
#include "engine/bench/documents.h"
#include "engine/cmd/file/registry.h"
#include "engine/session.h"
#include "format/package.h"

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

}  // namespace
}  // namespace vt::engine
