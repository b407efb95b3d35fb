// "ui.render" of the sample document's pages at scales 1, 2 and 4, whole and split into its
// stages (render, PNG, Base64, the JSON answer line), and the peak memory of one render at the
// size limit against the pixmap's bytes (VmHWM, reset through /proc/self/clear_refs).

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <string>

#include "app-ui/app/app.h"
#include "app-ui/app/control/handle.h"
#include "base/base64.h"
#include "engine/compose_seams.h"
#include "engine/families.h"
#include "render/renderer.h"
#include "ui/null_toolkit.h"

namespace {

using namespace vt;
using Json = base::json::Value;

// One application holding the sample document, behind the page count, the composer cache and the
// "ui.render" requests that the benchmarks here use.
struct Sample {
  Sample() : app(engine::command_registry(), engine::program_seams(), app_ui::Services{}) {
    (void)app.run("file.newSample", Json::object());
  }
  const doc::Document& doc() const { return *app.session.active()->doc; }
  std::size_t pages() const { return doc().page_count(); }
  // The cache belongs to the session, so stories composed through it stay composed for later
  // renders that take it from here.
  compose::cache::Cache& cache() { return *engine::composer_cache(*app.session.cache); }
  // Goes through the control handler in-process, without a connection. `std::get` throws if the
  // handler's answer holds something other than a Json value.
  Json ask(Json params) {
    app_ui::control::ControlRequest request{"ui.render", std::move(params), {}, 1};
    return std::get<Json>(app_ui::control::handle(app, tk, request));
  }
  ui::NullToolkit tk;
  app_ui::VellumtroveApp app;
};

// Built on the first call and kept until the program ends. Callers fetch it before their timed
// loops, so making the document is not measured.
Sample& sample() {
  static Sample s;
  return s;
}

// Shared by `warm`, `stage_render` and `staged`, so that they all draw with the same options.
render::RenderOptions printing() {
  render::RenderOptions o;
  o.preview = true;
  return o;
}

double scale_of(const benchmark::State& st) { return double(st.range(0)); }

/// The pages of one iteration and their megapixels.
void pages_counter(benchmark::State& st, std::uint64_t pixels) {
  st.counters["pages"] = double(sample().pages());
  // `pixels` is the sum over all iterations, and kAvgIterations divides it by their number: two
  // iterations of 3,000,000 pixels each show 3 Mpx.
  st.counters["Mpx"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kAvgIterations);
}

/// Every page once at this scale, so that the stories are composed before the timing.
void warm(double scale) {
  // The renderer and its pictures are dropped on return; what lasts is the composition in the
  // session's cache.
  Sample& s = sample();
  render::Renderer r;
  for (std::size_t p = 0; p < s.pages(); ++p) (void)r.render_page(s.doc(), s.cache(), p, false, printing(), scale);
}

/// The whole method, answer line included, for every page.
void whole(benchmark::State& st) {
  Sample& s = sample();
  warm(scale_of(st));
  std::uint64_t px = 0;
  for (auto _ : st) {
    for (std::size_t p = 0; p < s.pages(); ++p) {
      Json answer = s.ask({{"page", p}, {"scale", scale_of(st)}});
      // `stage_line` adds the id in the same way, so both time a line of the same form.
      answer["id"] = 1;
      std::string line = base::json::dump(answer, base::json::Style::compact);
      benchmark::DoNotOptimize(line.data());
      px += answer["result"]["width"].get<std::uint64_t>() * answer["result"]["height"].get<std::uint64_t>();
    }
  }
  pages_counter(st, px);
}

void stage_render(benchmark::State& st) {
  Sample& s = sample();
  warm(scale_of(st));
  render::Renderer r;
  std::uint64_t px = 0;
  for (auto _ : st)
    for (std::size_t p = 0; p < s.pages(); ++p) {
      auto out = r.render_page(s.doc(), s.cache(), p, false, printing(), scale_of(st));
      // Widening the first factor makes the product 64-bit.
      px += std::uint64_t(out->width) * out->height;
      benchmark::DoNotOptimize(out->pixels.data());
    }
  pages_counter(st, px);
}

/// Each stage below starts from the one before, made once outside the timing.
struct Staged {
  std::vector<render::Rendered> pixmaps;
  std::vector<std::vector<std::uint8_t>> pngs;
  std::vector<std::string> texts;
};
// Needs no `warm` call, since the composing done by these renders is already outside the timing.
Staged staged(double scale) {
  Sample& s = sample();
  render::Renderer r;
  Staged out;
  for (std::size_t p = 0; p < s.pages(); ++p) {
    out.pixmaps.push_back(*r.render_page(s.doc(), s.cache(), p, false, printing(), scale));
    out.pngs.push_back(out.pixmaps.back().to_png());
    out.texts.push_back(base::base64::encode(out.pngs.back()));
  }
  return out;
}

void stage_png(benchmark::State& st) {
  const Staged in = staged(scale_of(st));
  for (auto _ : st)
    for (const render::Rendered& r : in.pixmaps) {
      auto png = r.to_png();
      benchmark::DoNotOptimize(png.data());
    }
  // Summed once over the prepared PNGs, so the figure is for one pass over the pages whatever the
  // iteration count.
  std::uint64_t bytes = 0;
  for (const auto& p : in.pngs) bytes += p.size();
  st.counters["png_kB"] = double(bytes) / 1e3;
}

void stage_base64(benchmark::State& st) {
  const Staged in = staged(scale_of(st));
  for (auto _ : st)
    for (const auto& png : in.pngs) {
      std::string t = base::base64::encode(png);
      benchmark::DoNotOptimize(t.data());
    }
}

void stage_line(benchmark::State& st) {
  const Staged in = staged(scale_of(st));
  for (auto _ : st)
    for (std::size_t i = 0; i < in.texts.size(); ++i) {
      Json answer = app_ui::control::ok(Json{{"height", in.pixmaps[i].height},
                                             {"pngBase64", in.texts[i]},
                                             {"width", in.pixmaps[i].width}});
      answer["id"] = 1;
      std::string line = base::json::dump(answer, base::json::Style::compact);
      benchmark::DoNotOptimize(line.data());
    }
}

BENCHMARK(whole)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(stage_render)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(stage_png)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(stage_base64)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(stage_line)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// Gives the number after `field`, which must include the colon: "VmHWM:" on a line "VmHWM: 5120
// kB" gives 5120. The answer is 0 when the file cannot be read or has no such field.
std::uint64_t status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == field) {
      std::uint64_t kib = 0;
      in >> kib;
      return kib;
    }
    // Skips the rest of the line, so that the next word read is again a field name.
    in.ignore(1 << 12, '\n');
  }
  return 0;
}

/// One "ui.render" of the first page at the largest scale the size limit allows; the peak resident
/// memory it adds, against the pixmap's bytes.
void peak_at_limit(benchmark::State& st) {
  Sample& s = sample();
  const std::optional<geom::Rect> area = render::page_area(s.doc(), 0, false);
  // Pixels grow with the square of the scale, hence the root: for a page of 600 by 800 and a limit
  // of 48,000,000, the scale is sqrt(100) = 10.
  double scale = std::sqrt(double(app_ui::control::k_max_render_pixels) / (area->width() * area->height()));
  // The root works on exact sides, while `pixel_side` may give a product just above the limit; the
  // scale then shrinks by 0.01% at a time until it fits.
  while (render::pixel_side(area->width(), scale) * render::pixel_side(area->height(), scale) >
         app_ui::control::k_max_render_pixels)
    scale *= 0.9999;
  const std::uint64_t w = render::pixel_side(area->width(), scale), h = render::pixel_side(area->height(), scale);
  double ratio = 0;
  std::uint64_t line_bytes = 0;
  for (auto _ : st) {
    // Writing 5 to clear_refs sets the peak back to the present resident size, so that earlier
    // benchmarks' peaks do not count. The inner braces close the stream, which writes it out,
    // before VmRSS is read.
    st.PauseTiming();
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const std::uint64_t before = status_kib("VmRSS:");
    st.ResumeTiming();
    Json answer = s.ask({{"page", 0}, {"scale", scale}});
    answer["id"] = 1;
    const std::string line = base::json::dump(answer, base::json::Style::compact);
    line_bytes = line.size();
    st.PauseTiming();
    const std::uint64_t peak = status_kib("VmHWM:");
    // The fields are in KiB and a pixel takes 4 bytes: a growth of 15,625 KiB is 16,000,000 bytes,
    // which over a pixmap of 1000 by 1000 gives 4.0. Each iteration overwrites the ratio, so the
    // last one is reported.
    ratio = double(peak - before) * 1024.0 / double(w * h * 4);
    st.ResumeTiming();
  }
  st.counters["pixmap_MiB"] = double(w * h * 4) / 1048576.0;
  st.counters["peak_over_pixmap"] = ratio;
  st.counters["line_kB"] = double(line_bytes) / 1e3;
  st.counters["width"] = double(w);
  st.counters["height"] = double(h);
}
BENCHMARK(peak_at_limit)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
