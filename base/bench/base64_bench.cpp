// Base64 of VT_BENCH_BASE64_MB (default 256 MB) of random bytes beside OpenSSL's block coder, each
// with its output allocated up front and filled in one pass.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/base64.h"

namespace vt::base {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An unset variable gives `fallback`; a value that does not start with a number gives 0, as
// strtoull does.
std::uint64_t env_mb(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  return v ? std::strtoull(v, nullptr, 10) : fallback;
}

// Built on the first call and kept for the life of the process. The benchmarks reach it before
// their timed loops, so making the bytes is not measured.
const Bytes& base64_input() {
  static const Bytes bytes = [] {
    // The fixed seed gives the same bytes on each run, which keeps results comparable.
    std::mt19937_64 rng(7);
    Bytes out(static_cast<std::size_t>(env_mb("VT_BENCH_BASE64_MB", 256) * (1 << 20)));
    // The size is a multiple of 1 MiB, so steps of eight bytes leave no tail unfilled.
    for (std::size_t i = 0; i + 8 <= out.size(); i += 8) {
      const std::uint64_t r = rng();
      std::memcpy(out.data() + i, &r, 8);
    }
    return out;
  }();
  return bytes;
}
// At the default size the input is one byte over a multiple of three, so this text ends in "=="
// and the decoders meet padding once, in the last group.
const std::string& base64_text() {
  static const std::string text = base64::encode(std::span<const std::uint8_t>(base64_input()));
  return text;
}

void BM_Base64Encode(benchmark::State& state) {
  const Bytes& in = base64_input();
  for (auto _ : state) {
    std::string text = base64::encode(std::span<const std::uint8_t>(in));
    benchmark::DoNotOptimize(text);
  }
  // Counts the binary bytes, not the longer text; the decoders do likewise, so all the rates
  // compare directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_Base64Encode)->Unit(benchmark::kMillisecond);

void BM_OpenSslEncodeBlock(benchmark::State& state) {
  const Bytes& in = base64_input();
  for (auto _ : state) {
    // The same contract as ours: the output allocated up front, then one pass.
    std::string text(4 * ((in.size() + 2) / 3) + 1, '\0');
    // EVP_EncodeBlock also writes a terminating NUL, which the extra byte above makes room for.
    // `n` leaves it out, so the resize drops it.
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), in.data(), static_cast<int>(in.size()));
    text.resize(static_cast<std::size_t>(n));
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_OpenSslEncodeBlock)->Unit(benchmark::kMillisecond);

void BM_Base64DecodeLenient(benchmark::State& state) {
  const std::string& text = base64_text();
  for (auto _ : state) {
    std::vector<std::uint8_t> bytes = base64_decode(text);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * base64_input().size()));
}
BENCHMARK(BM_Base64DecodeLenient)->Unit(benchmark::kMillisecond);

void BM_Base64DecodeStrict(benchmark::State& state) {
  const std::string& text = base64_text();
  for (auto _ : state) {
    auto bytes = base64::decode(text);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * base64_input().size()));
}
BENCHMARK(BM_Base64DecodeStrict)->Unit(benchmark::kMillisecond);

void BM_OpenSslDecodeBlock(benchmark::State& state) {
  const std::string& text = base64_text();
  for (auto _ : state) {
    // EVP_DecodeBlock writes three bytes for each group and counts padding as zero bytes, so the
    // result is not trimmed: at the default size it is two bytes longer than the input.
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3);
    const int n = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) state.SkipWithError("EVP_DecodeBlock failed");
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * base64_input().size()));
}
BENCHMARK(BM_OpenSslDecodeBlock)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::base
