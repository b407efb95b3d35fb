// Our transforms side by side with LittleCMS on 4-megapixel images: every 8-bit path on noise and on
// smooth images (runs of equal pixels), float conversion, and transform build time. LittleCMS runs
// both with its one-pixel cache switched off and with its default flags; "8 threads" gives each
// engine 8 threads, LittleCMS one transform per thread over its own slice of the image. Run with
// --benchmark_enable_random_interleaving so that both engines see the same machine load, and
// compare ratios (bench/ratios.py).

#include <benchmark/benchmark.h>
#include <lcms2.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>

#include "cms/builtin.h"
#include "cms/transform.h"

namespace {

using namespace vt::cms;

// This is 4 × 2^20 = 4194304 pixels, which the smooth pattern in image() treats as 2048 rows of
// 2048.
constexpr std::size_t k_pixels = 4u << 20;
constexpr int k_threads = 8;

// The stream delivers char, so the bytes are gathered as char first and then copied into std::byte
// storage. A path that cannot be opened gives an empty vector, not an error.
std::vector<std::byte> read(const char* path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<char> c((std::istreambuf_iterator<char>(f)), {});
  std::vector<std::byte> out(c.size());
  std::memcpy(out.data(), c.data(), c.size());
  return out;
}

// One side of a conversion, described for both engines. The two format codes must have as many
// channels as the profile, because lcms_run steps through its buffers with the channel counts of
// our transform.
struct Space {
  const char* path;  // nullptr: the built-in Lab D50 identity
  cmsUInt32Number lcms8, lcms_float;
};
// engines() uses the addresses of these constants as cache keys, so hand on the constants
// themselves; a copy of a Space would get its own set of transforms.
const Space k_srgb{"/usr/share/color/icc/colord/sRGB.icc", TYPE_RGB_8, TYPE_RGB_FLT};
const Space k_cmyk{"/usr/share/color/icc/ghostscript/default_cmyk.icc", TYPE_CMYK_8, TYPE_CMYK_FLT};
const Space k_adobe{"/usr/share/color/icc/colord/AdobeRGB1998.icc", TYPE_RGB_8, TYPE_RGB_FLT};
const Space k_lab_table{"/usr/share/color/icc/ghostscript/lab.icc", TYPE_Lab_8, TYPE_Lab_FLT};
const Space k_lab_identity{nullptr, TYPE_Lab_8, TYPE_Lab_FLT};
const Space k_gray{"/usr/share/color/icc/ghostscript/default_gray.icc", TYPE_GRAY_8, TYPE_GRAY_FLT};

std::vector<std::byte> bytes_of(const Space& s) {
  if (s.path) return read(s.path);
  const auto b = builtin::profile(Builtin::lab_d50).to_bytes();
  return {b->begin(), b->end()};
}

// Noise, or gradients that repeat each value for 16 pixels in a row.
const std::vector<std::uint8_t>& image(std::size_t channels, bool smooth) {
  // Kept between calls because the library may enter a benchmark function several times while it
  // settles on an iteration count. Inserting into a std::map leaves existing elements in place, so
  // references returned earlier stay valid.
  static std::map<std::pair<std::size_t, bool>, std::vector<std::uint8_t>> images;
  auto& img = images[{channels, smooth}];
  if (img.empty()) {
    img.resize(k_pixels * channels);
    // The fixed seed gives both engines, and every run, the same noise.
    std::mt19937 rng(1);
    // Smooth example: pixel 32808 lies in column 40 of row 16, so it combines 40 / 16 = 2 with 16
    // / 16 = 1, and channels 0, 1 and 2 get 3, 4 and 5. Larger sums wrap at 256.
    for (std::size_t p = 0; p < k_pixels; ++p)
      for (std::size_t c = 0; c < channels; ++c)
        img[p * channels + c] = smooth ? static_cast<std::uint8_t>(((p % 2048) / 16 + (p / 2048) / 16 * (c + 1)) & 0xFF)
                                       : static_cast<std::uint8_t>(rng());
  }
  return img;
}

// The benchmarks index the flag arrays of Engines with `engine == Engine::lcms_default`, which is
// 0 for the uncached setting and 1 for the default one.
enum class Engine { ours, lcms_nocache, lcms_default };
const char* name_of(Engine e) {
  switch (e) {
    case Engine::ours: return "ours";
    case Engine::lcms_nocache: return "lcms_nocache";
    case Engine::lcms_default: return "lcms_default";
  }
  return "";
}

struct Engines {
  std::shared_ptr<const Transform> ours;
  // One transform per thread, per flag setting: [0] cache off, [1] default flags.
  std::vector<cmsHTRANSFORM> lcms8[2], lcms_float[2];
  std::size_t in = 0, out = 0;
};

// Fills the entry for a pair on its first request, with `ours` as the mark that it is done, and
// hands out the same entry afterwards. Benchmarks call this before their timed loop, so set-up
// costs stay out of the conversion figures. There is no lock: the benchmarks are registered
// without Threads(), so one thread at a time gets here.
const Engines& engines(const Space& src, const Space& dst) {
  static std::map<std::pair<const Space*, const Space*>, Engines> all;
  auto& e = all[{&src, &dst}];
  if (!e.ours) {
    const auto sb = bytes_of(src), db = bytes_of(dst);
    auto s = Profile::parse(sb), d = Profile::parse(db);
    auto t = Transform::with_options(*s, *d, {false, false, Intent::relative_colorimetric});
    e.ours = std::make_shared<const Transform>(std::move(*t));
    // Without a path there are no file bytes to open, so LittleCMS uses its own version 4 Lab
    // profile as the counterpart of the built-in identity that bytes_of serialises for our side.
    auto open = [](const Space& sp, const std::vector<std::byte>& b) {
      return sp.path ? cmsOpenProfileFromMem(b.data(), static_cast<cmsUInt32Number>(b.size()))
                     : cmsCreateLab4Profile(nullptr);
    };
    cmsHPROFILE hs = open(src, sb), hd = open(dst, db);
    for (int flags = 0; flags < 2; ++flags) {
      const cmsUInt32Number f = flags == 0 ? cmsFLAGS_NOCACHE : 0;
      // Position i in the vector belongs to task i of lcms_run, so there must be k_threads entries
      // per flag setting. The single-threaded run uses entry 0.
      for (int i = 0; i < k_threads; ++i) {
        e.lcms8[flags].push_back(cmsCreateTransform(hs, src.lcms8, hd, dst.lcms8, INTENT_RELATIVE_COLORIMETRIC, f));
        e.lcms_float[flags].push_back(
            cmsCreateTransform(hs, src.lcms_float, hd, dst.lcms_float, INTENT_RELATIVE_COLORIMETRIC, f));
      }
    }
    e.in = e.ours->inputs(), e.out = e.ours->outputs();
  }
  return e;
}

// LittleCMS over `pixels` pixels: on one thread, or in one slice per thread with its own transform.
template <class T>
void lcms_run(const std::vector<cmsHTRANSFORM>& xf, const T* in, T* out, std::size_t pixels, std::size_t ci,
              std::size_t co, bool parallel) {
  if (!parallel) {
    cmsDoTransform(xf[0], in, out, static_cast<cmsUInt32Number>(pixels));
    return;
  }
  // The last task also takes the remainder. With 10 pixels a slice is 1, so tasks 0 to 6 convert
  // one pixel each and task 7 starts at pixel 7 and converts three.
  const std::size_t slice = pixels / k_threads;
  tbb::parallel_for(
      0, k_threads,
      [&](int t) {
        // Offsets into the buffers count elements of T, so the pixel index is multiplied by the
        // channel count of that side. The slices do not overlap, and task t is the sole user of
        // xf[t], so the tasks need no locking.
        const std::size_t first = static_cast<std::size_t>(t) * slice;
        const std::size_t n = t == k_threads - 1 ? pixels - first : slice;
        cmsDoTransform(xf[static_cast<std::size_t>(t)], in + first * ci, out + first * co, static_cast<cmsUInt32Number>(n));
      },
      tbb::static_partitioner());
}

// Transforms, input and output buffer are all ready before the timed loop starts, so an iteration
// measures conversion alone.
void convert_u8(benchmark::State& state, const Space* src, const Space* dst, Engine engine, bool smooth, bool parallel) {
  const Engines& e = engines(*src, *dst);
  const auto& in = image(e.in, smooth);
  std::vector<std::uint8_t> out(k_pixels * e.out);
  // The arena caps the TBB threads available to whatever runs inside it, which holds our engine to
  // one thread in the single-threaded cases.
  tbb::task_arena arena(parallel ? k_threads : 1);
  for (auto _ : state) {
    arena.execute([&] {
      if (engine == Engine::ours) (void)e.ours->convert_u8(in, e.in, out, e.out, false);
      else lcms_run(e.lcms8[engine == Engine::lcms_default], in.data(), out.data(), k_pixels, e.in, e.out, parallel);
    });
    benchmark::DoNotOptimize(out.data());
  }
  // Items are pixels, so the reported items per second read directly as pixels per second,
  // whatever the channel counts.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * k_pixels));
}

// Uses 2^20 pixels, a quarter of the 8-bit image. The literal 3 and 4 are the channels of sRGB and
// CMYK and must change together with the pair passed to engines().
void convert_float(benchmark::State& state, Engine engine, bool parallel) {
  const Engines& e = engines(k_srgb, k_cmyk);
  constexpr std::size_t pixels = 1u << 20;
  std::vector<float> in(pixels * 3), out(pixels * 4);
  std::mt19937 rng(3);
  // Keeps 16 random bits and scales them to 0..1 with both ends reachable: 0xFFFF gives exactly
  // 1.0 and 0x8000 about 0.500008.
  for (auto& v : in) v = static_cast<float>(rng() & 0xFFFF) / 65535.0f;
  tbb::task_arena arena(parallel ? k_threads : 1);
  for (auto _ : state) {
    arena.execute([&] {
      if (engine == Engine::ours) (void)e.ours->convert_f32(in, 3, out, 4, false);
      else lcms_run(e.lcms_float[engine == Engine::lcms_default], in.data(), out.data(), pixels, 3, 4, parallel);
    });
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pixels));
}

// Profiles are parsed and opened outside the loop, so the time covers creating a transform from
// ready profiles. It also covers destroying it for both engines: ours goes out of scope inside the
// loop, and the LittleCMS one is deleted there.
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
      cmsHTRANSFORM t = cmsCreateTransform(hs, TYPE_RGB_8, hd, TYPE_CMYK_8, INTENT_RELATIVE_COLORIMETRIC,
                                           engine == Engine::lcms_nocache ? cmsFLAGS_NOCACHE : 0);
      benchmark::DoNotOptimize(t);
      cmsDeleteTransform(t);
    }
  }
  cmsCloseProfile(hs);
  cmsCloseProfile(hd);
}

// Registers 7 pairs × 2 images × 2 thread settings × 3 engines = 84 8-bit benchmarks, then 6 for
// float and 3 for building.
void register_all() {
  struct Case {
    const char* name;
    const Space* src;
    const Space* dst;
  };
  const Case cases[] = {{"sRGB_to_CMYK", &k_srgb, &k_cmyk},
                        {"CMYK_to_sRGB", &k_cmyk, &k_srgb},
                        {"AdobeRGB_to_sRGB", &k_adobe, &k_srgb},
                        {"LabTable_to_sRGB", &k_lab_table, &k_srgb},
                        {"LabIdentity_to_sRGB", &k_lab_identity, &k_srgb},
                        {"sRGB_to_LabIdentity", &k_srgb, &k_lab_identity},
                        {"Gray_to_sRGB", &k_gray, &k_srgb}};
  const Engine all[] = {Engine::ours, Engine::lcms_nocache, Engine::lcms_default};
  for (const auto& c : cases)
    for (bool smooth : {false, true})
      for (bool parallel : {false, true})
        for (Engine engine : all) {
          // The engine comes last, so the names to compare share everything before it, as in
          // u8/sRGB_to_CMYK/smooth/8threads/ours.
          const std::string name = std::string("u8/") + c.name + (smooth ? "/smooth" : "/noise") +
                                   (parallel ? "/8threads/" : "/1thread/") + name_of(engine);
          // Real time is needed for the 8-thread cases: the default CPU time is that of the main
          // thread and would miss work done on the TBB workers.
          benchmark::RegisterBenchmark(name.c_str(), convert_u8, c.src, c.dst, engine, smooth, parallel)
              ->Unit(benchmark::kMillisecond)
              ->UseRealTime();
        }
  for (bool parallel : {false, true})
    for (Engine engine : all)
      benchmark::RegisterBenchmark(
          (std::string("float/sRGB_to_CMYK/") + (parallel ? "8threads/" : "1thread/") + name_of(engine)).c_str(),
          convert_float, engine, parallel)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
  for (Engine engine : all)
    benchmark::RegisterBenchmark((std::string("build/sRGB_to_CMYK/") + name_of(engine)).c_str(), build, engine)
        ->Unit(benchmark::kMillisecond);
}

// Initialising this constant runs the registration before main starts, so the benchmarks are
// already known when the library looks for them.
const bool registered = (register_all(), true);

}  // namespace
