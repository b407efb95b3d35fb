// Http::download of a 1 GiB file of random bytes from nginx on loopback over HTTPS (the test CA
// through the test hook), the SHA-256 check before the file is put in place included, beside
// `curl -o /dev/null` of the same URL, and beside curl writing the file and `openssl dgst` hashing
// it, in the same run; wall-clock time, curl's start included. The
// file is written once per run into nginx's folder in the temporary folder ($TMPDIR), with the
// downloaded copy beside it (2 GiB free needed), and removed at the end.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/fault.h"
#include "update/http.h"
#include "update/process.h"
#include "update/release.h"
#include "update/tests/https_server.h"

namespace {

namespace fs = std::filesystem;
namespace http = vt::update::http;
using namespace std::chrono_literals;

constexpr std::int64_t k_file_bytes = std::int64_t{1} << 30;

struct Served {
  Served() {
    const fs::path file = nginx.root() / "one-gib.bin";
    std::ofstream out(file, std::ios::binary);
    std::mt19937_64 rng(2);
    std::vector<std::uint64_t> block(1 << 17);
    for (std::int64_t written = 0; written < k_file_bytes; written += std::int64_t(block.size() * 8)) {
      for (auto& w : block) w = rng();
      out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * 8));
    }
    out.close();
    VT_CHECK(out.good(), "the benchmark's file was written");
    digest = vt::update::sha256_file(file).value();
    url = nginx.url("one-gib.bin");
    dest = nginx.root().parent_path() / "downloads" / "one-gib.bin";
  }
  vt::update::test_https::Nginx nginx;
  std::string digest, url;
  fs::path dest;
};

const Served& served() {
  static const Served s;
  return s;
}

void BM_Download(benchmark::State& state) {
  const Served& s = served();
  const http::TestHook hook{.ca_file = vt::update::test_https::pki().ca().string()};
  auto client = http::Http::create("Vellumtrove/Update", &hook);
  VT_CHECK(client.has_value(), "the client was made");
  const http::Stop stop;
  for (auto _ : state) {
    std::error_code ec;
    fs::remove(s.dest, ec);
    const auto done = client->download(s.url, s.dest, k_file_bytes, s.digest, stop, [](const http::Transfer&) {});
    VT_CHECK(done.has_value(), "the download was verified and put in place");
  }
  state.SetBytesProcessed(state.iterations() * k_file_bytes);
}

void BM_CurlToDevNull(benchmark::State& state) {
  const Served& s = served();
  for (auto _ : state) {
    const auto out = vt::update::process::run(
        "curl", {"-sS", "--cacert", vt::update::test_https::pki().ca().string(), "-o", "/dev/null", s.url}, 300s);
    VT_CHECK(out.has_value(), "curl fetched the file");
  }
  state.SetBytesProcessed(state.iterations() * k_file_bytes);
}

// The same work as the download but its flush to disk: curl writes the file, then OpenSSL hashes it.
void BM_CurlToFileThenDigest(benchmark::State& state) {
  const Served& s = served();
  const std::string file = (s.dest.parent_path() / "by-curl.bin").string();
  for (auto _ : state) {
    const auto out = vt::update::process::run(
        "curl", {"-sS", "--create-dirs", "--cacert", vt::update::test_https::pki().ca().string(), "-o", file, s.url},
        300s);
    VT_CHECK(out.has_value(), "curl fetched the file");
    const auto digest = vt::update::process::run("openssl", {"dgst", "-sha256", "-r", file}, 300s);
    VT_CHECK(digest.has_value() && digest->substr(0, 64) == s.digest, "curl's copy has the published digest");
  }
  std::error_code ec;
  fs::remove(file, ec);
  state.SetBytesProcessed(state.iterations() * k_file_bytes);
}

// Interleaved, so that the page cache and the machine's load treat both alike.
BENCHMARK(BM_Download)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(3);
BENCHMARK(BM_CurlToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(3);
BENCHMARK(BM_CurlToFileThenDigest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(3);

}  // namespace
