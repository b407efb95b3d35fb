// The RTF reader on generated files of groups, "\u" escapes and "\'hh" bytes, at sizes a doubling
// apart, so the time per byte shows whether work stays linear in what is read.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "textimport/rtf.h"

namespace {

std::vector<std::uint8_t> generated(std::size_t bytes) {
  std::string s = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\f0\\fs24 ";
  const std::string para =
      "Plain words and {\\b bold {\\i bold italic}} then caf\\'e9 \\'80 and \\u8364? \\u-10179?\\u-8704? "
      "{\\*\\generator skipped}{\\ul under\\ulnone} end\\par\n";
  while (s.size() < bytes) s += para;
  s += "}";
  return {s.begin(), s.end()};
}

void BM_RtfImport(benchmark::State& state) {
  const auto bytes = generated(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto got = vt::textimport::rtf::import(bytes);
    benchmark::DoNotOptimize(got);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_RtfImport)->Arg(1 << 20)->Arg(2 << 20)->Arg(50'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
