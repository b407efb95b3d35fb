// Opening the object database of a kit file of a million objects (one in a hundred on a data page,
// the rest in chains of three records) and fetching every object with its chunks, beside
// `sha256sum` of the same file in the same run. VT_BENCH_INDD_OBJECTS sets the count.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/tests/alloc_counts.h"
#include "indd/container.h"
#include "indd/database.h"
#include "indd/record.h"
#include "indd/tests/kit/kit.h"

namespace vt::indd {
namespace {

std::uint32_t object_count() {
  const char* v = std::getenv("VT_BENCH_INDD_OBJECTS");
  return v ? static_cast<std::uint32_t>(std::strtoul(v, nullptr, 10)) : 1'000'000;
}

const kit::Bytes& file() {
  static const kit::Bytes bytes = [] {
    kit::FileBuilder b;
    for (std::uint32_t uid = 1; uid <= object_count(); ++uid) {
      kit::Bytes data = kit::chunks({{0x10, kit::Bytes(8, static_cast<std::uint8_t>(uid))}, {0x11, kit::Bytes(4, 1)}}, kit::Order::little);
      if (uid % 100 == 0) {
        data.resize(1000 + uid % 2900, 0xAB);
        b.add({.uid = uid, .class_id = uid % 400, .data = std::move(data), .placement = {}});
      } else {
        const std::size_t n = data.size();
        b.add({.uid = uid, .class_id = uid % 400, .data = std::move(data), .placement = {true, 0, {{8, 8, n - 16}}}});
      }
    }
    return b.build().bytes;
  }();
  return bytes;
}

// Opens the database over the bytes and fetches every object; false when one fails.
bool fetch_all(std::span<const std::uint8_t> bytes, std::size_t& chunks) {
  auto c = container::Container::parse(bytes);
  if (!c) return false;
  auto db = database::Database::open(*c);
  if (!db) return false;
  for (std::uint32_t uid = 1; uid <= object_count(); ++uid) {
    auto ob = db->get(uid);
    if (!ob || !*ob) return false;
    chunks += (*ob)->chunks().size();
  }
  return true;
}

void BM_FetchEveryObject(benchmark::State& state) {
  const kit::Bytes& bytes = file();
  std::size_t chunks = 0;
  for (auto _ : state)
    if (!fetch_all(bytes, chunks)) return state.SkipWithError("an object was not fetched");
  benchmark::DoNotOptimize(chunks);
  // Memory, outside the clock: the heap held at the peak while a copy of the file is read, the
  // copy included. The kit's freed heap stays resident in this process, so the kernel's peak
  // would not see it.
  std::size_t peak = 0;
  {
    test_tools::AllocPeak held;
    {
      const kit::Bytes copy = bytes;
      (void)fetch_all(copy, chunks);
    }
    peak = held.peak();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
  state.counters["peak_heap_MB"] = static_cast<double>(peak) / (1 << 20);
  state.counters["peak_per_file"] = static_cast<double>(peak) / static_cast<double>(bytes.size());
}
BENCHMARK(BM_FetchEveryObject)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Sha256sum(benchmark::State& state) {
  const kit::Bytes& bytes = file();
  const auto path = std::filesystem::temp_directory_path() / ("indd-bench-" + std::to_string(::getpid()) + ".indd");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const std::string command = "sha256sum " + path.string() + " > /dev/null";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("sha256sum failed");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  std::filesystem::remove(path);
}
BENCHMARK(BM_Sha256sum)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace vt::indd
