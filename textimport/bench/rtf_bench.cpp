// The RTF reader on generated files of groups, "\u" escapes and "\'hh" bytes: sizes a doubling
// apart show whether the work stays linear in what is read, and on the 50 MB file the field's own
// readers run beside it (`unrtf --text` and LibreOffice converting to text, when installed), each
// once per iteration through the shell, output discarded.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "textimport/rtf.h"

namespace {

namespace fs = std::filesystem;

std::string generated(std::size_t bytes) {
  std::string s = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\f0\\fs24 ";
  const std::string para =
      "Plain words and {\\b bold {\\i bold italic}} then caf\\'e9 \\'80 and \\u8364? \\u-10179?\\u-8704? "
      "{\\*\\generator skipped}{\\ul under\\ulnone} end\\par\n";
  while (s.size() < bytes) s += para;
  s += "}";
  return s;
}

void BM_RtfImport(benchmark::State& state) {
  const std::string text = generated(static_cast<std::size_t>(state.range(0)));
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  for (auto _ : state) {
    auto got = vt::textimport::rtf::import(bytes);
    benchmark::DoNotOptimize(got);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RtfImport)->Arg(4 << 20)->Arg(8 << 20)->Arg(16 << 20)->Arg(50'000'000)->Unit(benchmark::kMillisecond);

const fs::path& fifty_mb_file() {
  static const fs::path path = [] {
    const fs::path p = fs::temp_directory_path() / "vt-rtf-bench-50mb.rtf";
    std::ofstream(p, std::ios::binary) << generated(50'000'000);
    return p;
  }();
  return path;
}

void run_peer(benchmark::State& state, const std::string& command) {
  if (std::system("command -v unrtf > /dev/null && command -v soffice > /dev/null") != 0) {
    state.SkipWithError("unrtf or soffice is not installed");
    return;
  }
  const fs::path& file = fifty_mb_file();
  // LibreOffice's profile and output go to a folder of their own.
  const fs::path out = fs::temp_directory_path() / "vt-rtf-bench-out";
  const std::string line = "HOME='" + out.string() + "' " + command + " '" + file.string() + "' > /dev/null 2>&1";
  for (auto _ : state)
    if (std::system(line.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(file)));
}

void BM_Unrtf(benchmark::State& state) { run_peer(state, "unrtf --text"); }
void BM_Soffice(benchmark::State& state) {
  const fs::path out = fs::temp_directory_path() / "vt-rtf-bench-out";
  run_peer(state, "soffice --headless --convert-to 'txt:Text (encoded):UTF8' --outdir '" + out.string() + "'");
}
BENCHMARK(BM_Unrtf)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Soffice)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

}  // namespace
