// Cataloguing Debian's Noto fonts (fonts-noto-core, fonts-noto-cjk): our scan, which reads a few
// small tables per face, beside fontconfig's fc-scan, which opens every face whole.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "fonts/db.h"
#include "fonts/system.h"

namespace vt::fonts {
namespace {

const std::vector<std::filesystem::path> k_noto = {"/usr/share/fonts/truetype/noto", "/usr/share/fonts/opentype/noto"};

void BM_CatalogNoto(benchmark::State& state) {
  auto db = FontDb::with_font_dirs(k_noto);
  std::size_t entries = 0;
  for (auto _ : state) benchmark::DoNotOptimize(entries = db->scan_font_dirs());
  state.counters["faces"] = double(entries);
}
BENCHMARK(BM_CatalogNoto)->Unit(benchmark::kMillisecond);

void BM_FcScanNoto(benchmark::State& state) {
  std::string command = "fc-scan --format '%{file}\\n'";
  for (const auto& dir : k_noto) {
    command += ' ';
    command += dir.string();
  }
  command += " > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("fc-scan failed");
  }
}
BENCHMARK(BM_FcScanNoto)->Unit(benchmark::kMillisecond);

void BM_FileFaceNamesCjkCollection(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(file_face_names("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"));
  }
}
BENCHMARK(BM_FileFaceNamesCjkCollection)->Unit(benchmark::kMicrosecond);

// A character no installed font has, searched afresh each time: with fontconfig's character sets
// telling which files can't have it (argument 1) and without (argument 0, every file is opened).
void BM_SystemFallbackMiss(benchmark::State& state) {
  FontDb::Coverage coverage;
  if (state.range(0) != 0) coverage = [](char32_t c) { return font_files_covering(c); };
  auto db = FontDb::with_font_dirs(k_noto, {}, coverage);
  db->ensure_catalog();
  for (auto _ : state) {
    db->lock_sys_fallback()->tried_chars.clear();
    benchmark::DoNotOptimize(db->system_fallback(U'\U0010FFFD'));
  }
}
BENCHMARK(BM_SystemFallbackMiss)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace vt::fonts
