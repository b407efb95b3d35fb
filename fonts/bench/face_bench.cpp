// Loading faces, coverage tests and outlines: the costs the font database and the renderer pay.

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "fonts/builtin.h"
#include "fonts/db.h"
#include "fonts/outline.h"

namespace vt::fonts {
namespace {

std::shared_ptr<const std::vector<std::byte>> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto bytes = std::make_shared<std::vector<std::byte>>(chars.size());
  std::memcpy(bytes->data(), chars.data(), chars.size());
  return bytes;
}

constexpr const char* k_cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

void BM_MakeBuiltInFace(benchmark::State& state) {
  const auto bytes = built_in_fonts()[std::size_t(state.range(0))];
  for (auto _ : state)
    benchmark::DoNotOptimize(make_face(FontData::borrowed(bytes), {FontSourceKind::built_in, {}}, 0, "F", "R", {}));
}
BENCHMARK(BM_MakeBuiltInFace)->Arg(0)->Arg(9)->Arg(12);

void BM_MakeCjkFace(benchmark::State& state) {
  const FontData data = FontData::shared(read_file(k_cjk));
  for (auto _ : state) benchmark::DoNotOptimize(make_face(data, {}, 0, "F", "R", {}));
}
BENCHMARK(BM_MakeCjkFace);

void BM_EnumerateCjkCollection(benchmark::State& state) {
  const auto bytes = read_file(k_cjk);
  for (auto _ : state) benchmark::DoNotOptimize(enumerate_faces(*bytes));
}
BENCHMARK(BM_EnumerateCjkCollection);

// The first coverage test of a face fills its bitset from the character map.
void BM_FirstCoverageTest(benchmark::State& state) {
  const FontData data = FontData::shared(read_file(k_cjk));
  for (auto _ : state) {
    state.PauseTiming();
    SharedFace face = make_face(data, {}, 0, "F", "R", {});
    state.ResumeTiming();
    benchmark::DoNotOptimize(face->covers(U'\u4E00'));
  }
}
BENCHMARK(BM_FirstCoverageTest);

void BM_CoverageTest(benchmark::State& state) {
  SharedFace face = last_resort_face();
  char32_t c = 0x20;
  for (auto _ : state) {
    benchmark::DoNotOptimize(face->covers(c));
    c = c == 0xFFFF ? 0x20 : c + 1;
  }
}
BENCHMARK(BM_CoverageTest);

void BM_OutlineDrawn(benchmark::State& state) {
  SharedFace face = last_resort_face();
  const std::uint32_t glyph = face->glyph_for(U'g');
  for (auto _ : state) benchmark::DoNotOptimize(font_outline(*face, glyph));
}
BENCHMARK(BM_OutlineDrawn);

void BM_OutlineCached(benchmark::State& state) {
  SharedFace face = last_resort_face();
  OutlineCache cache;
  const std::uint32_t glyph = face->glyph_for(U'g');
  (void)cache.outline(*face, glyph);
  for (auto _ : state) benchmark::DoNotOptimize(cache.outline(*face, glyph));
}
BENCHMARK(BM_OutlineCached);

// Family and style lookups as composition asks them: an installed family (loaded by the first
// call) and a missing one that falls back to a substitute. One view asked again and again, then a
// new view for every call.
constexpr std::pair<const char*, const char*> k_lookups[] = {{"DejaVu Serif", "Regular"}, {"No Such Family", "Bold"}};

// The first lookup scans the catalogue and loads the family; kept out of line so that a profile
// tells it from the calls measured.
[[gnu::noinline]] void first_lookup(const ScopedFonts& view, const char* family, const char* style) {
  benchmark::DoNotOptimize(view.face(family, style));
}

void BM_FaceLookup(benchmark::State& state) {
  const auto [family, style] = k_lookups[std::size_t(state.range(0))];
  const ScopedFonts view = FontDb::global().scoped(0);
  first_lookup(view, family, style);
  for (auto _ : state) benchmark::DoNotOptimize(view.face(family, style));
}
BENCHMARK(BM_FaceLookup)->Arg(0)->Arg(1);

void BM_FaceLookupNewView(benchmark::State& state) {
  const auto [family, style] = k_lookups[std::size_t(state.range(0))];
  FontDb& db = FontDb::global();
  first_lookup(db.scoped(0), family, style);
  for (auto _ : state) benchmark::DoNotOptimize(db.scoped(0).face(family, style));
}
BENCHMARK(BM_FaceLookupNewView)->Arg(0)->Arg(1);

}  // namespace
}  // namespace vt::fonts
