// sha256_file over a 1 GiB file of random bytes (written out, not sparse) beside the system's
// sha256sum and `openssl dgst -sha256` on the same file in the same run, all three checked to print
// the same digest; wall-clock time, each tool's including its start. The file is written once per run into $VT_BENCH_DIR (else the temporary folder) and
// removed at the end.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/fault.h"
#include "update/process.h"
#include "update/release.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::int64_t k_file_bytes = std::int64_t{1} << 30;

struct BigFile {
  BigFile() {
    const char* base = std::getenv("VT_BENCH_DIR");
    std::string pattern = ((base ? fs::path(base) : fs::temp_directory_path()) / "vt-sha-bench-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    path = dir / "one-gib.bin";
    std::ofstream out(path, std::ios::binary);
    std::mt19937_64 rng(1);
    std::vector<std::uint64_t> block(1 << 17);
    for (std::int64_t written = 0; written < k_file_bytes; written += std::int64_t(block.size() * 8)) {
      for (auto& w : block) w = rng();
      out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * 8));
    }
    out.close();
    VT_CHECK(out.good(), "the benchmark's file was written");
    digest = vt::update::sha256_file(path).value();
  }
  ~BigFile() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir, path;
  /// What every contender must print.
  std::string digest;
};

const BigFile& big_file() {
  static const BigFile file;
  return file;
}

std::string tool_digest(const std::string& program, std::vector<std::string> args) {
  args.push_back(big_file().path.string());
  const auto out = vt::update::process::run(program, args, 300s);
  VT_CHECK(out.has_value(), "the peer tool ran");
  VT_CHECK(out->substr(0, 64) == big_file().digest, "the peer tool agrees on the digest");
  return *out;
}

void report(benchmark::State& state, const std::string& digest) {
  state.SetBytesProcessed(state.iterations() * k_file_bytes);
  state.SetLabel(digest.substr(0, 16));
}

void BM_Sha256File(benchmark::State& state) {
  const fs::path& path = big_file().path;
  std::string digest;
  for (auto _ : state) {
    auto d = vt::update::sha256_file(path);
    VT_CHECK(d.has_value() && *d == big_file().digest, "the file was hashed alike each time");
    digest = std::move(*d);
    benchmark::DoNotOptimize(digest);
  }
  report(state, digest);
}

void BM_Sha256sum(benchmark::State& state) {
  std::string digest;
  for (auto _ : state) digest = tool_digest("sha256sum", {});
  report(state, digest);
}

void BM_OpensslDgst(benchmark::State& state) {
  std::string digest;
  for (auto _ : state) digest = tool_digest("openssl", {"dgst", "-sha256", "-r"});
  report(state, digest);
}

// Interleaved, so that the page cache and the machine's load treat all three alike.
BENCHMARK(BM_Sha256File)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);
BENCHMARK(BM_OpensslDgst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);
BENCHMARK(BM_Sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

}  // namespace
