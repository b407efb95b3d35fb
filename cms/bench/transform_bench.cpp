// Our transforms side by side with LittleCMS on 16-megapixel images: 8-bit conversions of noise and
// of smooth gradients, on one thread and on the pool, float conversion, and transform build time.

#include <benchmark/benchmark.h>
#include <lcms2.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include "cms/transform.h"

namespace {

using namespace vt::cms;

constexpr std::size_t k_pixels = 16u << 20;

std::vector<std::byte> read(const char* path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<char> c((std::istreambuf_iterator<char>(f)), {});
  std::vector<std::byte> out(c.size());
  std::memcpy(out.data(), c.data(), c.size());
  return out;
}

struct Space {
  const char* path;
  cmsUInt32Number lcms8, lcms_float;
};
const Space k_srgb{"/usr/share/color/icc/colord/sRGB.icc", TYPE_RGB_8, TYPE_RGB_FLT};
const Space k_cmyk{"/usr/share/color/icc/ghostscript/default_cmyk.icc", TYPE_CMYK_8, TYPE_CMYK_FLT};
const Space k_adobe{"/usr/share/color/icc/colord/AdobeRGB1998.icc", TYPE_RGB_8, TYPE_RGB_FLT};
const Space k_lab{"/usr/share/color/icc/ghostscript/lab.icc", TYPE_Lab_8, TYPE_Lab_FLT};

const std::vector<std::uint8_t>& image(std::size_t channels, bool smooth) {
  static std::map<std::pair<std::size_t, bool>, std::vector<std::uint8_t>> images;
  auto& img = images[{channels, smooth}];
  if (img.empty()) {
    img.resize(k_pixels * channels);
    std::mt19937 rng(1);
    for (std::size_t p = 0; p < k_pixels; ++p)
      for (std::size_t c = 0; c < channels; ++c)
        img[p * channels + c] = smooth ? static_cast<std::uint8_t>(((p % 4096) / 16 + (p / 4096) / 16 * (c + 1)) & 0xFF)
                                       : static_cast<std::uint8_t>(rng());
  }
  return img;
}

struct Engines {
  std::shared_ptr<const Transform> ours;
  cmsHTRANSFORM lcms8 = nullptr;
  cmsHTRANSFORM lcms_float = nullptr;
  std::size_t in = 0, out = 0;
};

const Engines& engines(const Space& src, const Space& dst) {
  static std::map<std::pair<const Space*, const Space*>, Engines> all;
  auto& e = all[{&src, &dst}];
  if (!e.ours) {
    const auto sb = read(src.path), db = read(dst.path);
    auto s = Profile::parse(sb), d = Profile::parse(db);
    auto t = Transform::with_options(*s, *d, {false, false, Intent::relative_colorimetric});
    e.ours = std::make_shared<const Transform>(std::move(*t));
    cmsHPROFILE hs = cmsOpenProfileFromMem(sb.data(), static_cast<cmsUInt32Number>(sb.size()));
    cmsHPROFILE hd = cmsOpenProfileFromMem(db.data(), static_cast<cmsUInt32Number>(db.size()));
    e.lcms8 = cmsCreateTransform(hs, src.lcms8, hd, dst.lcms8, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    e.lcms_float =
        cmsCreateTransform(hs, src.lcms_float, hd, dst.lcms_float, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    e.in = e.ours->inputs(), e.out = e.ours->outputs();
  }
  return e;
}

enum class Engine { ours, lcms };

void convert_u8(benchmark::State& state, const Space* src, const Space* dst, Engine engine, bool smooth, bool parallel) {
  const Engines& e = engines(*src, *dst);
  const auto& in = image(e.in, smooth);
  std::vector<std::uint8_t> out(k_pixels * e.out);
  tbb::task_arena arena(parallel ? tbb::task_arena::automatic : 1);
  for (auto _ : state) {
    arena.execute([&] {
      if (engine == Engine::ours) {
        (void)e.ours->convert_u8(in, e.in, out, e.out, false);
      } else if (!parallel) {
        cmsDoTransform(e.lcms8, in.data(), out.data(), static_cast<cmsUInt32Number>(k_pixels));
      } else {
        constexpr std::size_t chunk = 8192;
        tbb::parallel_for(std::size_t{0}, k_pixels / chunk, [&](std::size_t c) {
          cmsDoTransform(e.lcms8, in.data() + c * chunk * e.in, out.data() + c * chunk * e.out, chunk);
        });
      }
    });
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * k_pixels));
}

void convert_float(benchmark::State& state, Engine engine) {
  const Engines& e = engines(k_srgb, k_cmyk);
  constexpr std::size_t pixels = 1u << 20;
  std::vector<float> in(pixels * 3), out(pixels * 4);
  std::mt19937 rng(3);
  for (auto& v : in) v = static_cast<float>(rng() & 0xFFFF) / 65535.0f;
  tbb::task_arena arena(1);
  for (auto _ : state) {
    arena.execute([&] {
      if (engine == Engine::ours) (void)e.ours->convert_f32(in, 3, out, 4, false);
      else cmsDoTransform(e.lcms_float, in.data(), out.data(), static_cast<cmsUInt32Number>(pixels));
    });
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pixels));
}

void build(benchmark::State& state, Engine engine) {
  const auto sb = read(k_srgb.path), db = read(k_cmyk.path);
  auto s = Profile::parse(sb), d = Profile::parse(db);
  cmsHPROFILE hs = cmsOpenProfileFromMem(sb.data(), static_cast<cmsUInt32Number>(sb.size()));
  cmsHPROFILE hd = cmsOpenProfileFromMem(db.data(), static_cast<cmsUInt32Number>(db.size()));
  for (auto _ : state) {
    if (engine == Engine::ours) {
      auto t = Transform::with_options(*s, *d, {false, false, Intent::relative_colorimetric});
      benchmark::DoNotOptimize(t);
    } else {
      cmsHTRANSFORM t = cmsCreateTransform(hs, TYPE_RGB_8, hd, TYPE_CMYK_8, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
      benchmark::DoNotOptimize(t);
      cmsDeleteTransform(t);
    }
  }
  cmsCloseProfile(hs);
  cmsCloseProfile(hd);
}

void register_all() {
  struct Case {
    const char* name;
    const Space* src;
    const Space* dst;
  };
  const Case cases[] = {{"sRGB_to_CMYK", &k_srgb, &k_cmyk},
                        {"CMYK_to_sRGB", &k_cmyk, &k_srgb},
                        {"AdobeRGB_to_sRGB", &k_adobe, &k_srgb},
                        {"Lab_to_sRGB", &k_lab, &k_srgb}};
  for (const auto& c : cases)
    for (bool smooth : {false, true})
      for (bool parallel : {false, true})
        for (Engine engine : {Engine::ours, Engine::lcms}) {
          const std::string name = std::string("u8/") + c.name + (smooth ? "/smooth" : "/noise") +
                                   (parallel ? "/parallel" : "/single") + (engine == Engine::ours ? "/ours" : "/lcms");
          benchmark::RegisterBenchmark(name.c_str(), convert_u8, c.src, c.dst, engine, smooth, parallel)
              ->Unit(benchmark::kMillisecond)
              ->UseRealTime();
        }
  for (Engine engine : {Engine::ours, Engine::lcms}) {
    const char* who = engine == Engine::ours ? "ours" : "lcms";
    benchmark::RegisterBenchmark((std::string("float/sRGB_to_CMYK/1Mpx/") + who).c_str(), convert_float, engine)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((std::string("build/sRGB_to_CMYK/") + who).c_str(), build, engine)
        ->Unit(benchmark::kMillisecond);
  }
}

const bool registered = (register_all(), true);

}  // namespace
