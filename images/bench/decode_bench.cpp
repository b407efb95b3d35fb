// 50-megapixel decodes beside the plain libraries on the same samples: JPEG and TIFF to RGBA against
// libjpeg-turbo and libtiff reading into one RGBA buffer, CMYK TIFF to sRGB against LittleCMS's
// cmsDoTransform on the working CMYK profile. Peak memory is read from the kernel (VmHWM after
// resetting it) and reported beside the output's size.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <jpeglib.h>
#include <lcms2.h>
#include <oneapi/tbb/global_control.h>
#include <tiffio.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/peak_rss.h"
#include "color/settings.h"
#include "images/colour.h"
#include "images/images.h"
#include "images/tests/fixture.h"

namespace {

using Buffer = std::vector<std::uint8_t>;
using namespace vt::images;

// 8660 × 5774 is 50,002,840 pixels, so one RGBA copy takes 200,011,360 bytes, which report() shows
// as about 190.7 MB.
constexpr std::uint32_t k_w = 8660, k_h = 5774;  // 50.0 MP

// Smooth gradients with a little noise: compresses like a photograph, not like flat colour.
Buffer sample(int channels) {
  // Widening k_w to size_t first makes the whole product 64-bit. The fixed seed below gives every
  // run the same pixels, so the encoded files and their timings stay comparable.
  Buffer px(std::size_t{k_w} * k_h * channels);
  std::mt19937 rng(1);
  for (std::uint32_t y = 0; y < k_h; ++y)
    for (std::uint32_t x = 0; x < k_w; ++x) {
      std::uint8_t* p = &px[(std::size_t{y} * k_w + x) * channels];
      const unsigned n = rng() & 7;
      // The mask makes the sum wrap, not clamp: at x = 8659 the gradient is 254, and noise of 7
      // gives 261, stored as 5. All three colours of a pixel share the same n.
      p[0] = static_cast<std::uint8_t>((x * 255 / k_w + n) & 255);
      p[1] = static_cast<std::uint8_t>((y * 255 / k_h + n) & 255);
      p[2] = static_cast<std::uint8_t>(((x + y) / 64 + n) & 255);
      if (channels == 4) p[3] = static_cast<std::uint8_t>((x / 97 + y / 31) & 255);
    }
  return px;
}

// Encoded on the first call and kept, because the benchmark library may enter a benchmark function
// several times. Callers fetch it before their timed loop, so the encoding is not measured.
const Buffer& jpeg_file() {
  static const Buffer bytes = vt::images::test::write_rgb_jpeg(sample(3), k_w, k_h, 90);
  return bytes;
}

// Writes the samples through libtiff to a file named after the process id, reads the bytes back
// and removes the file, so that the decoders can be given a buffer in memory. `channels` has to
// match `photometric`: 3 for RGB, 4 for separated.
Buffer tiff_file(int channels, std::uint16_t photometric) {
  const Buffer px = sample(channels);
  const std::string path = "/tmp/vt-images-bench-" + std::to_string(getpid()) + ".tif";
  // The "8" asks libtiff for BigTIFF, whose signature carries 43 where classic TIFF has 42.
  TIFF* t = TIFFOpen(path.c_str(), "w8");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, k_w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, k_h);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, channels);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // Strips of 16 rows give 361 strips, the last holding the 14 rows left after 5760. A decoder
  // that works strip by strip therefore has many small pieces to handle.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16u);
  for (std::uint32_t y = 0; y < k_h; ++y)
    TIFFWriteScanline(t, const_cast<std::uint8_t*>(px.data() + std::size_t{y} * k_w * channels), y, 0);
  // Closing writes out the last strip and the directory, so it has to come before the file is read
  // back.
  TIFFClose(t);
  std::ifstream in(path, std::ios::binary);
  Buffer b((std::istreambuf_iterator<char>(in)), {});
  std::remove(path.c_str());
  return b;
}

const Buffer& rgb_tiff() {
  static const Buffer b = tiff_file(3, PHOTOMETRIC_RGB);
  return b;
}
const Buffer& cmyk_tiff() {
  static const Buffer b = tiff_file(4, PHOTOMETRIC_SEPARATED);
  return b;
}

// `base_kb` is the level that reset_peak_rss() returned in the last iteration, so the peak is that
// of one decode and not of the whole run. The rate counter multiplies the megapixels of one image
// by the iteration count and divides by the elapsed time.
void report(benchmark::State& state, long base_kb, std::size_t output) {
  state.counters["peak_MB"] = vt::test_tools::peak_rss_mb_above(base_kb);
  state.counters["output_MB"] = static_cast<double>(output) / (1024.0 * 1024.0);
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(k_w) * k_h / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void decode_ours(benchmark::State& state, const Buffer& data) {
  long base = 0;
  for (auto _ : state) {
    // Reset in every iteration, before the decoder allocates anything; otherwise memory from setup
    // or from an earlier iteration would count towards the peak.
    base = vt::test_tools::reset_peak_rss();
    auto image = decode_rgba(data);
    benchmark::DoNotOptimize(image->pixels.data());
  }
  report(state, base, std::size_t{k_w} * k_h * 4);
}

void BM_Jpeg_Ours(benchmark::State& state) { decode_ours(state, jpeg_file()); }

void BM_Jpeg_PlainLibjpegTurbo(benchmark::State& state) {
  const Buffer& data = jpeg_file();
  long base = 0;
  for (auto _ : state) {
    base = vt::test_tools::reset_peak_rss();
    jpeg_decompress_struct c{};
    // The error manager is declared beside the decompressor because `c.err` points to it until
    // jpeg_destroy_decompress has run.
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, data.data(), data.size());
    jpeg_read_header(&c, TRUE);
    // A libjpeg-turbo extension: the library itself writes four bytes per pixel with an opaque
    // alpha, so no second widening pass is timed.
    c.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&c);
    Buffer out(std::size_t{c.output_width} * c.output_height * 4);
    // jpeg_read_scanlines advances `output_scanline`, which both ends the loop and places the next
    // row in `out`.
    while (c.output_scanline < c.output_height) {
      JSAMPROW row = out.data() + std::size_t{c.output_scanline} * c.output_width * 4;
      jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    benchmark::DoNotOptimize(out.data());
  }
  report(state, base, std::size_t{k_w} * k_h * 4);
}

void BM_Tiff_Ours(benchmark::State& state) { decode_ours(state, rgb_tiff()); }

void BM_Tiff_PlainLibtiff(benchmark::State& state) {
  const Buffer& data = rgb_tiff();
  const std::string path = "/tmp/vt-images-bench-read-" + std::to_string(getpid()) + ".tif";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before TIFFOpen reads it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  long base = 0;
  for (auto _ : state) {
    base = vt::test_tools::reset_peak_rss();
    // "m" turns memory mapping off, so the file is read through ordinary reads and mapped pages do
    // not add to the resident peak.
    TIFF* t = TIFFOpen(path.c_str(), "rm");
    Buffer out(std::size_t{k_w} * k_h * 4);
    // The top-left orientation puts the first row first; the plain TIFFReadRGBAImage would deliver
    // the image bottom-up.
    TIFFReadRGBAImageOriented(t, k_w, k_h, reinterpret_cast<std::uint32_t*>(out.data()), ORIENTATION_TOPLEFT, 0);
    TIFFClose(t);
    benchmark::DoNotOptimize(out.data());
  }
  std::remove(path.c_str());
  report(state, base, std::size_t{k_w} * k_h * 4);
}

void BM_CmykTiff_Ours(benchmark::State& state) {
  const Buffer& data = cmyk_tiff();
  // The cap lasts as long as this object, so it is declared out here to cover both the warming
  // decode and the timed ones. Only the argument 1 sets it; with 8, TBB keeps its default limit.
  std::optional<tbb::global_control> one;
  if (state.range(0) == 1) one.emplace(tbb::global_control::max_allowed_parallelism, 1);
  (void)decode_rgba(data);  // the working space and its transform, built once before timing
  decode_ours(state, data);
}

void BM_CmykTiff_Lcms(benchmark::State& state) {
  const Buffer& data = cmyk_tiff();
  // The raster is decoded and the transform built before the loop, so the timing covers the colour
  // conversion and the starting and joining of threads, but no TIFF reading.
  const auto raster = decode_cmyk_tiff(data);
  const auto profile = vt::color::active()->cmyk_icc_profile();
  const auto bytes = profile->to_bytes();
  cmsHPROFILE src = cmsOpenProfileFromMem(bytes->data(), static_cast<cmsUInt32Number>(bytes->size()));
  cmsHPROFILE dst = cmsCreate_sRGBProfile();
  cmsHTRANSFORM t = cmsCreateTransform(src, TYPE_CMYK_8, dst, TYPE_RGBA_8, INTENT_RELATIVE_COLORIMETRIC,
                                       cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_COPY_ALPHA);
  const auto threads = static_cast<std::size_t>(state.range(0));
  // Filled with 255 because the CMYK input has no alpha channel to supply.
  Buffer out(std::size_t{k_w} * k_h * 4, 255);
  for (auto _ : state) {
    // Rounded up so that the bands cover all rows: with 8 threads each takes 722 rows, and the
    // last has the 720 from 5054 to 5774.
    const std::size_t rows = (k_h + threads - 1) / threads;
    std::vector<std::thread> pool;
    for (std::size_t i = 0; i < threads; ++i)
      pool.emplace_back([&, i] {
        const std::size_t y0 = i * rows, y1 = std::min<std::size_t>(k_h, y0 + rows);
        // Rounding up can leave a late band starting at or beyond the last row; without this test
        // y1 - y0 would wrap to a huge count.
        if (y0 < y1)
          cmsDoTransform(t, raster->cmyk.data() + y0 * k_w * 4, out.data() + y0 * k_w * 4,
                         static_cast<cmsUInt32Number>((y1 - y0) * k_w));
      });
    for (auto& th : pool) th.join();
    benchmark::DoNotOptimize(out.data());
  }
  cmsDeleteTransform(t);
  cmsCloseProfile(src);
  cmsCloseProfile(dst);
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(k_w) * k_h / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_Jpeg_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Jpeg_PlainLibjpegTurbo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tiff_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tiff_PlainLibtiff)->Unit(benchmark::kMillisecond)->UseRealTime();
// Real time is used because work done on other threads would not show in the CPU time of the
// benchmark's own thread.
BENCHMARK(BM_CmykTiff_Ours)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CmykTiff_Lcms)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
