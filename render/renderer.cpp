/*
 * Draws placed spreads into premultiplied RGBA pixels and encodes such pixels as PNG. A page
 * request is sized, placed at the pixmap's origin and passed on as a render of one spread. A
 * render first tries the cached view; failing that, it records the background and the spreads in
 * sight into a raster context, then replays them into a zeroed buffer. That context is moved out
 * of the renderer while drawing and put back at the end, so a render that fails midway leaves none
 * to reuse.
 */
#include "render/renderer.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>

#include "base/log.h"
#include "base/numeric.h"
#include "images/codec.h"
#include "render/raster_png.h"
#include "render/blendspace.h"
#include "render/cached_view.h"
#include "render/color.h"
#include "render/color_tables.h"
#include "render/grid.h"
#include "render/fx.h"
#include "render/images.h"
#include "render/stroke.h"
#include "render/text.h"

namespace vt::render {
namespace {

constexpr std::string_view kDriver = "vellumtrove_render::driver";

constexpr base::EnumName<DisplayQuality> kQualityNames[] = {
    {DisplayQuality::fast, "fast"}, {DisplayQuality::typical, "typical"}, {DisplayQuality::high, "high"}};

// Counts the processors in this process's affinity mask, not those of the machine, so a process
// pinned to two gets 2. A failed call or an empty mask gives none.
std::optional<unsigned> processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return std::nullopt;
  int n = CPU_COUNT(&set);
  if (n <= 0) return std::nullopt;
  return static_cast<unsigned>(n);
}

// These settings live outside the renderer, so each render must overwrite what an earlier one
// left.
void set_cells(const RenderOptions& options) {
  cells::plate() = options.plate;
  cells::rich_black() = options.rich_black;
}

}  // namespace

std::span<const base::EnumName<DisplayQuality>> enum_names(DisplayQuality) { return kQualityNames; }

// "+8" gives 8 and "0" gives 0, which replays on the calling thread. Empty or unreadable text
// falls through to the processor count.
std::uint16_t threads_from(std::optional<std::string_view> env, std::optional<unsigned> procs) {
  if (env) {
    std::string_view digits = *env;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::uint32_t n = 0;
    const bool all_digits =
        !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    // from_chars stops quietly at the first non-digit, so "8x" has to be turned away beforehand.
    if (all_digits) {
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
      // Numbers past 65535 count as unreadable rather than being cut: 100 becomes 64, but 70000
      // falls through to the processor count.
      if (ec == std::errc{} && end == digits.data() + digits.size() && n <= 65535) {
        // Thread creation fails long before 65,535: more than 64 bands gain nothing anyway.
        if (n > kMaxThreads) {
          base::log(base::LogLevel::warn, kDriver,
                    fmt::format("VELLUMTROVE_RENDER_THREADS asks for {} threads: using {}", n, kMaxThreads));
          return kMaxThreads;
        }
        return static_cast<std::uint16_t>(n);
      }
    }
  }
  // The zero test keeps the unsigned subtraction below from wrapping. One processor gives 0
  // workers, 4 give 3, and 9 or more give 8.
  if (!procs || *procs == 0) return 0;
  return static_cast<std::uint16_t>(std::min(*procs - 1, 8u));
}

std::uint16_t default_threads() {
  const char* env = std::getenv("VELLUMTROVE_RENDER_THREADS");
  return threads_from(env ? std::optional<std::string_view>(env) : std::nullopt, processors());
}

std::uint64_t now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(since).count();
  return us < 0 ? 0 : static_cast<std::uint64_t>(us);
}

std::optional<std::string> too_large(std::uint64_t width, std::uint64_t height) {
  // Both at most 65,024 here, so the product cannot overflow.
  if (width * height <= kMaxRenderPixels) return std::nullopt;
  return fmt::format("a render of {}×{} pixels is too large: at most {} pixels", width, height, kMaxRenderPixels);
}

// The qualified name is needed because the member hides the free function.
std::vector<std::uint8_t> Rendered::to_png() const { return render::to_png(*this, images::codec::PngEffort::small); }

std::vector<std::uint8_t> to_png(const Rendered& raster, images::codec::PngEffort effort) {
  const std::uint32_t width = raster.width, height = raster.height;
  const std::uint64_t want = std::uint64_t{width} * height * 4;
  // A width that passes is below 2^29, so `want` stays below 2^63; the product can wrap only for a
  // width refused here.
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu / 4 || want > std::uint64_t{1} << 40) {
    base::log(base::LogLevel::error, "vellumtrove_render", fmt::format("PNG encode: {}×{} image is too large", width, height));
    return {};
  }
  // The alpha is undone in a copy, so the caller's raster stays premultiplied.
  images::RgbaImage image{width, height, raster.pixels};
  // A short buffer is filled up with transparent black and a long one is cut.
  image.pixels.resize(want, 0);
  auto& px = image.pixels;
  for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
    const unsigned a = px[i + 3];
    // Zero alpha would divide by zero, and full alpha leaves the channels as they are.
    if (a == 0 || a == 255) continue;
    // Adding a / 2 rounds to nearest: 64 at alpha 128 is (16320 + 64) / 128 = 128. A channel above
    // its alpha would pass 255, hence the cut.
    for (int c = 0; c < 3; ++c) px[i + c] = static_cast<std::uint8_t>(std::min(255u, (px[i + c] * 255u + a / 2) / a));
  }
  auto png = images::codec::encode_png(image, effort);
  if (!png) {
    base::log(base::LogLevel::error, "vellumtrove_render", "PNG encode: the PNG encoder refused the image");
    return {};
  }
  return std::move(*png);
}

Renderer::Renderer() : threads_(default_threads()), glyphs_(std::make_shared<GlyphCache>()) {
  install_text(handoffs);
  install_cmyk_path(handoffs);
  install_grid(handoffs);
  install_stroke(handoffs);
  install_effects(handoffs);
  install_images(handoffs);
}

std::expected<Rendered, std::string> Renderer::render(const doc::Document& doc, compose::cache::Cache& cache,
                                                      std::span<const Placed> placed, std::uint32_t width,
                                                      std::uint32_t height, const geom::Affine& view,
                                                      const RenderOptions& options) {
  const std::uint64_t start = now();
  set_cells(options);
  if (cached_ && cached_->matches(doc, placed, width, height, view, options, threads_)) {
    // A cached view reports the counts of the render that made it, with the time of this call.
    stats_ = cached_->stats();
    stats_.micros = now() - start;
    return cached_->image();
  }
  cached_.reset();
  glyphs_->tick();
  blend_path_ = false;
  width = std::clamp<std::uint32_t>(width, 1, kMaxSide);
  height = std::clamp<std::uint32_t>(height, 1, kMaxSide);
  // Clamping each side still leaves 65,024² (16 GiB): refuse before anything is allocated.
  if (auto refused = too_large(width, height)) {
    base::log(base::LogLevel::warn, kDriver, *refused);
    return std::unexpected(std::move(*refused));
  }

  // Taken out only after the size check, so a refused size leaves the kept context in place.
  std::optional<Kept> kept = std::exchange(kept_, std::nullopt);
  if (kept && kept->width == width && kept->height == height && kept->threads == threads_) {
    kept->raster.reset();
  } else {
    // The old context is freed before the new one is made, so the two never take up memory
    // together.
    kept.reset();
    auto made = RasterContext::make(width, height, threads_);
    if (!made) return std::unexpected(made.error());
    kept.emplace(Kept{std::move(*made), width, height, threads_});
  }
  RasterContext& rc = kept->raster;

  set_cells(options);
  stats_ = {};
  // The keys name a story but no document, so entries must not outlive the render.
  compositions_.clear();
  stack_.clear();

  if (options.background) {
    const auto& b = *options.background;
    rc.set_transform({});
    rc.set_paint(SolidPaint{{b[0] / 255.0, b[1] / 255.0, b[2] / 255.0, b[3] / 255.0}});
    rc.fill_rect({0, 0, double(width), double(height)});
  }

  const geom::Affine inv = view.inverse();
  const geom::Rect visible = inv.transform_rect_bbox({0, 0, double(width), double(height)});
  // The root of the determinant is the view's mean scale: at scale 2 it is 4, giving 0.5. The
  // floor keeps a collapsed view from dividing by zero.
  const double pixel = 1.0 / base::max_num(std::sqrt(std::abs(view.determinant())), 1e-12);

  for (const auto& p : placed) {
    const doc::Spread* spread = doc.spread(p.spread);
    if (!spread) continue;
    const geom::Rect mapped = p.xf.inverse().transform_rect_bbox(visible);
    // The margin of 2000 units keeps spreads whose items lie outside their bounds but still in
    // sight.
    if (!rect_overlaps(mapped, spread->bounds().inflate(2000, 2000))) continue;
    DrawCx cx;
    cx.doc = &doc;
    cx.cache = &cache;
    cx.options = &options;
    cx.xf = view * p.xf;
    cx.visible = mapped;
    cx.pixel = pixel;
    cx.threaded = rc.splits_work();
    draw_spread(rc, cx, p.spread);
  }

  rc.flush();
  Rendered out;
  out.width = width;
  out.height = height;
  // Without a background argument the replay draws over the pixels already there, so they must
  // start transparent.
  out.pixels.assign(std::size_t{width} * height * 4, 0);
  rc.render_into(out.pixels);
  // Spreads whose blends cannot be separated into plates are shown as an RGB proof.
  for (const auto& p : placed) {
    const doc::Spread* spread = doc.spread(p.spread);
    // This works on finished pixels, so it has to follow the replay.
    if (spread && uses_rgb_proof(doc, p.spread, options))
      blend_space_view(out.pixels, width, height, (view * p.xf).transform_rect_bbox(spread->bounds()));
  }

  kept_ = std::move(kept);
  compositions_.clear();
  stats_.micros = now() - start;
  // The limit is inclusive: 4096×4096 pixels fill it exactly.
  if (blend_path_ && out.pixels.size() <= kMaxCachedBytes)
    cached_ = std::make_shared<const CachedView>(CachedView::make(doc, placed, view, options, out, stats_, threads_));
  return out;
}

std::optional<geom::Rect> page_area(const doc::Document& doc, std::size_t page, bool bleed) {
  const auto loc = doc.page_loc(page);
  if (!loc) return std::nullopt;
  const doc::Page& pg = (*doc.spreads)[loc->spread]->pages[loc->page];
  geom::Rect r = pg.bounds();
  if (bleed) {
    const auto& b = doc.settings.bleed;  // top, bottom, inside, outside
    // Inside is the spine edge, on the right of a left page; a page of any other side takes it on
    // the left.
    const bool left = pg.side == doc::PageSide::left;
    r.y0 -= b[0];
    r.y1 += b[1];
    r.x0 -= left ? b[3] : b[2];
    r.x1 += left ? b[2] : b[3];
  }
  return r;
}

// 612 points at scale 2 give 1224; an extent that rounds to 0 still gives 1.
std::uint64_t pixel_side(double extent, double scale) {
  return std::max<std::uint64_t>(base::sat_round<std::uint64_t>(extent * scale), 1);
}

std::optional<Rendered> Renderer::render_page(const doc::Document& doc, compose::cache::Cache& cache,
                                              std::size_t page, bool bleed, const RenderOptions& options,
                                              double scale) {
  const auto loc = doc.page_loc(page);
  const std::optional<geom::Rect> area = page_area(doc, page, bleed);
  if (!loc || !area) return std::nullopt;
  const geom::Rect& r = *area;
  const std::uint64_t w = pixel_side(r.width(), scale), h = pixel_side(r.height(), scale);
  // The sides are tested first so that saturated values never reach the product. `render` would
  // clamp an oversized side and crop the page instead of refusing it.
  if (w > kMaxSide || h > kMaxSide || w * h > kMaxRenderPixels) {
    base::log(base::LogLevel::warn, kDriver,
              fmt::format("page {} at {} px/pt would be {}×{} pixels: too large to render", page, scale, w, h));
    return std::nullopt;
  }
  RenderOptions opts = options;
  // Pages are drawn on opaque white, whatever background the caller's options hold.
  opts.background = std::array<std::uint8_t, 4>{255, 255, 255, 255};
  const Placed one{doc::SpreadRef::doc_spread(loc->spread), {}};
  // Scaling comes first, so the shift is in pixels: with x0 = 100 at scale 2, the left edge goes
  // to 200 and then to 0.
  const geom::Affine view = geom::Affine::translate({-r.x0 * scale, -r.y0 * scale}) * geom::Affine::scale(scale);
  auto out = render(doc, cache, std::span(&one, 1), static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                    view, opts);
  if (!out) return std::nullopt;
  return std::move(*out);
}

// Looks a composition up once per render and shares it between the frames that show it. The index
// counts as 0 when the kind is none, so a leftover index cannot split one story over several
// entries.
compose::SharedComposition Renderer::composition(const DrawCx& cx, doc::StoryId story, ShownOn shown) {
  const auto key = std::make_pair(story.value, std::make_pair(static_cast<int>(shown.kind),
                                                               shown.kind == ShownOn::Kind::none ? 0 : shown.index));
  if (auto it = compositions_.find(key); it != compositions_.end()) return it->second;
  auto c = cx.cache->get_on(*cx.doc, story, shown);
  compositions_.emplace(key, c);
  return c;
}

}  // namespace vt::render
