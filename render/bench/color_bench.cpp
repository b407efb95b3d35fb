// The soft proof and the plate pixmaps of a 16 Mpx pixmap beside a LittleCMS 8-bit proofing
// transform of the same pixels (one thread, the same press profile as working CMYK), and a
// 2560 × 1600 spread with transparency through the CMYK path beside its normal render.

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "color/settings.h"
#include "render/color_tables.h"
#include "render/renderer.h"
#include "render/tests/render_fixtures.h"

namespace vt::render {
namespace {

constexpr const char* kPressProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
constexpr std::uint32_t kSide = 4096;  // 16 Mpx

bool use_press() {
  static const bool ok = [] {
    const auto bytes = color::read_profile_file(kPressProfile);
    if (!bytes || !color::register_icc(*bytes, std::string("Press")).has_value()) return false;
    color::ColorSettings s;
    s.cmyk = "Press";
    return color::set_active(s).has_value();
  }();
  return ok;
}

// Opaque pixels covering the colour cube, a few transparent and half-covered ones among them.
const std::vector<std::uint8_t>& pixels() {
  static const std::vector<std::uint8_t> px = [] {
    std::vector<std::uint8_t> p(std::size_t{kSide} * kSide * 4);
    std::uint32_t s = 12345;
    for (std::size_t i = 0; i < p.size(); i += 4) {
      s = s * 1664525u + 1013904223u;
      p[i] = std::uint8_t(s >> 24);
      p[i + 1] = std::uint8_t(s >> 16);
      p[i + 2] = std::uint8_t(s >> 8);
      p[i + 3] = (s & 63) == 0 ? 0 : 255;
      if (p[i + 3] == 0) p[i] = p[i + 1] = p[i + 2] = 0;
    }
    return p;
  }();
  return px;
}

void BM_ProofView16Mpx(benchmark::State& state) {
  if (!use_press()) return state.SkipWithError("the press profile is missing (scripts/deps.d/render.list)");
  const color::ProofSetup setup{{color::ProofTarget::WorkingCmyk{}}, color::Intent::relative_colorimetric, false,
                                std::nullopt};
  std::vector<std::uint8_t> work = pixels();
  proof_view(work, setup);  // the proof table is built once, outside the timing
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(work.data(), pixels().data(), work.size());
    state.ResumeTiming();
    proof_view(work, setup);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t{kSide} * kSide);
}
BENCHMARK(BM_ProofView16Mpx)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlatePixmap16Mpx(benchmark::State& state) {
  if (!use_press()) return state.SkipWithError("the press profile is missing (scripts/deps.d/render.list)");
  // Past the cache's entry limit, so each call separates anew.
  const auto source = std::make_shared<const PremulImage>(PremulImage{kSide, kSide, pixels()});
  const auto plate = static_cast<std::uint8_t>(state.range(0));
  (void)plate_pixmap(source, plate);
  for (auto _ : state) benchmark::DoNotOptimize(plate_pixmap(source, plate));
  state.SetItemsProcessed(state.iterations() * std::int64_t{kSide} * kSide);
}
BENCHMARK(BM_PlatePixmap16Mpx)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LittleCmsProof16Mpx(benchmark::State& state) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE press = cmsOpenProfileFromFile(kPressProfile, "r");
  if (!press) return state.SkipWithError("the press profile is missing (scripts/deps.d/render.list)");
  cmsHTRANSFORM t = cmsCreateProofingTransform(srgb, TYPE_RGBA_8, srgb, TYPE_RGBA_8, press, INTENT_RELATIVE_COLORIMETRIC,
                                               INTENT_RELATIVE_COLORIMETRIC,
                                               cmsFLAGS_SOFTPROOFING | cmsFLAGS_BLACKPOINTCOMPENSATION |
                                                   cmsFLAGS_COPY_ALPHA);
  std::vector<std::uint8_t> out(pixels().size());
  for (auto _ : state) {
    cmsDoTransform(t, pixels().data(), out.data(), kSide * kSide);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t{kSide} * kSide);
  cmsDeleteTransform(t);
  cmsCloseProfile(press);
  cmsCloseProfile(srgb);
}
BENCHMARK(BM_LittleCmsProof16Mpx)->Unit(benchmark::kMillisecond)->UseRealTime();

// A facing-pages spread of 600 rectangles, every fifth multiplied or at 60 % opacity over the rest.
doc::Document transparent_spread() {
  std::vector<doc::Item> items;
  static const std::string swatches[] = {"Red", "Green", "Blue", "Half"};
  std::uint32_t s = 99;
  auto next = [&] {
    s = s * 1664525u + 1013904223u;
    return double(s >> 8) / double(1u << 24);
  };
  for (std::uint64_t id = 1; id <= 600; ++id) {
    const double x = next() * 1150, y = next() * 720, w = 10 + next() * 120, h = 10 + next() * 120;
    doc::Item it = test::rect_item(id, {x, y, x + w, y + h}, swatches[id % 4]);
    if (id % 5 == 0) it.blend = color::BlendMode::multiply;
    if (id % 5 == 2) it.opacity = 0.6f;
    items.push_back(std::move(it));
  }
  return test::document({test::spread(1, {test::page(0, 612, 792, doc::PageSide::left),
                                          test::page(612, 612, 792, doc::PageSide::right)},
                                      std::move(items))});
}

void BM_SpreadWithTransparency(benchmark::State& state) {
  if (!use_press()) return state.SkipWithError("the press profile is missing (scripts/deps.d/render.list)");
  static const doc::Document doc = transparent_spread();
  test::FakeComposer composer;
  compose::cache::Cache cache{composer.seams()};
  const Placed placed{doc::SpreadRef::doc_spread(0), {}};
  constexpr std::uint32_t w = 2560, h = 1600;
  const double scale = std::min(w / 1224.0, h / 792.0);
  RenderOptions options;
  options.blend_space_view = state.range(0) == 1;  // through the CMYK path
  for (auto _ : state) {
    // A new renderer each time, so the cached view of the CMYK path is never served.
    Renderer renderer;
    renderer.set_threads(static_cast<std::uint16_t>(state.range(1)));
    auto out = renderer.render(doc, cache, std::span(&placed, 1), w, h, geom::Affine::scale(scale), options);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_SpreadWithTransparency)
    ->ArgsProduct({{0, 1}, {0, 4}})
    ->ArgNames({"cmyk", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace vt::render
