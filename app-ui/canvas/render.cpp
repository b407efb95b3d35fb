#include "app-ui/canvas/render.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "app-ui/canvas/core.h"
#include "app-ui/canvas/render_worker.h"
#include "app-ui/kit/widgets/textures.h"
#include "base/log.h"
#include "base/numeric.h"
#include "compose/cache.h"
#include "compose/entry.h"
#include "engine/compose_seams.h"
#include "render/color_tables.h"
#include "render/damage.h"
#include "render/raster.h"
#include "render/renderer.h"
#include "tools/layout.h"

namespace vt::app_ui::canvas::render {

namespace {

using render_worker::Job;
using render_worker::Role;
using vt::render::Placed;
using vt::render::Rendered;
using vt::render::RenderOptions;

constexpr std::string_view k_target = render_worker::k_log_target;

/// A region of the canvas in screen points, at a zoom.
struct Region {
  std::array<double, 2> origin{};
  std::array<float, 2> size{};
};

/// 4. Up to a quarter of the canvas's extent beyond it on each side, as far as the largest texture
/// side allows; none once the canvas alone reaches it. Both edges then go out to whole device pixels
/// (in, when out would pass the largest side), so that the texture's pixels fall on the screen's
/// one to one: a region ending between two pixels is drawn resampled, and blurred.
Region region_for(const ui::Rect& canvas, const Xf& xf, double max_points, double ppp) {
  Region r;
  const float start[2] = {canvas.min.x, canvas.min.y};
  const float extent[2] = {canvas.width(), canvas.height()};
  for (int i = 0; i < 2; ++i) {
    const double size = extent[i];
    const double margin =
        base::max_num(base::min_num(size * k_margin_share, (max_points - size) * 0.5), 0.0);
    const double lo = (double(start[i]) - margin) * ppp, hi = (double(start[i]) + size + margin) * ppp;
    double lo_px = std::floor(lo), hi_px = std::ceil(hi);
    if ((hi_px - lo_px) / ppp > max_points) {
      lo_px = std::ceil(lo);
      hi_px = std::floor(hi);
    }
    if (!(hi_px > lo_px) || !std::isfinite(lo_px) || !std::isfinite(hi_px)) {
      // Nothing whole to snap to: the region as it is.
      r.size[i] = static_cast<float>(size + 2.0 * margin);
      r.origin[i] = xf.origin[i] - margin / xf.zoom;
      continue;
    }
    const double before = double(start[i]) - lo_px / ppp;  // points left of (above) the canvas
    r.size[i] = static_cast<float>((hi_px - lo_px) / ppp);
    r.origin[i] = xf.origin[i] - before / xf.zoom;
  }
  return r;
}

/// max(round(size × ppp), 1), saturated.
std::uint32_t pixel_side(double size, double ppp) {
  return std::max<std::uint32_t>(base::sat_round<std::uint32_t>(size * ppp), 1);
}

/// Same document state, preview and parents flag.
bool same_key(const TextureState& a, const TextureState& b) {
  return a.document_uid == b.document_uid && a.document == b.document && a.revision == b.revision &&
         a.preview == b.preview && a.parents == b.parents;
}

bool same_scale(const TextureState& a, const TextureState& b) {
  return std::abs(a.zoom - b.zoom) < k_zoom_tolerance && a.ppp == b.ppp;
}

/// The canvas rectangle lies inside the state's region, each edge allowed `tolerance` points out.
bool covers(const TextureState& s, const Xf& xf, const ui::Rect& canvas, double tolerance) {
  const float extent[2] = {canvas.width(), canvas.height()};
  for (int i = 0; i < 2; ++i) {
    const double offset = (xf.origin[i] - s.origin[i]) * s.zoom;
    if (!(offset >= -tolerance && offset + extent[i] <= s.size[i] + tolerance)) return false;
  }
  return true;
}

render_worker::Renderer& renderer_for(CanvasCache& c, std::unique_ptr<render_worker::Renderer>& slot, Role role) {
  if (!slot) slot = (c.make_renderer ? c.make_renderer : render_worker::page_renderers())(role);
  return *slot;
}

std::vector<Placed> placements(const engine::CanvasLayout& layout) {
  std::vector<Placed> out;
  out.reserve(layout.slots.size());
  for (const tools::SpreadSlot& slot : layout.slots) out.push_back(Placed{slot.spread, slot.xf});
  return out;
}

/// The job for a region; none without an active document.
std::optional<Job> job_for(CanvasCore& app, const engine::CanvasLayout& layout, bool preview, float ppp,
                           const TextureState& region) {
  const engine::DocState* active = app.session.active();
  if (!active) return std::nullopt;
  Job job;
  job.placements = placements(layout);
  job.document = active->doc;
  job.cache = composition_cache(app);
  job.width = pixel_side(region.size[0], ppp);
  job.height = pixel_side(region.size[1], ppp);
  const double s = double(ppp) * region.zoom;
  job.xf = geom::Affine{s, 0.0, 0.0, s, -region.origin[0] * s, -region.origin[1] * s};
  job.options = screen_options(app, layout, preview, ppp);
  job.revision = active->revision;
  return job;
}

render_worker::Request request_of(const Job& job) {
  return {*job.document, *job.cache, job.placements, job.width, job.height, job.xf, job.options, job.revision, job.id};
}

/// A refused region leaves the texture invalid; the refusal is logged once until a render succeeds.
void refuse(CanvasCache& c, const TextureState& region, std::string_view why) {
  c.shown.reset();
  c.shown_document.reset();
  c.refused = region;
  if (c.refusal_logged) return;
  c.refusal_logged = true;
  base::log(base::LogLevel::warn, k_target, fmt::format("the canvas picture was not rendered: {}", why));
}

void shown_now(CanvasCache& c, const TextureState& state, base::Shared<doc::Document> document) {
  c.shown = state;
  c.shown_document = std::move(document);
  c.refused.reset();
  c.refusal_logged = false;
}

/// 5. Collects the worker's newest result: the one in flight is uploaded, any other is stale.
void collect(CanvasCore& app, ui::TextureStore& store) {
  CanvasCache& c = app.pictures();
  std::optional<render_worker::Done> done = c.worker->poll();
  if (!done || done->id != c.pending_id) return;
  const TextureState state = *c.pending;
  base::Shared<doc::Document> document = std::move(*c.pending_document);
  c.pending.reset();
  c.pending_document.reset();
  if (!done->image) {
    refuse(c, state, done->image.error());
  } else if (upload(app, store, std::move(*done->image), true)) {
    shown_now(c, state, std::move(document));
  } else {
    c.shown.reset();
  }
  app.render_ms = done->ms;
}

/// 10.
void full_render(CanvasCore& app, ui::TextureStore& store, const engine::CanvasLayout& layout, bool preview,
                 float ppp, const TextureState& region) {
  CanvasCache& c = app.pictures();
  const double t0 = app.now_ms();
  std::optional<Job> job = job_for(app, layout, preview, ppp, region);
  if (!job) return;
  auto image = renderer_for(c, c.renderer, Role::full).render(request_of(*job));
  c.pending.reset();
  c.pending_document.reset();
  if (!image) {
    refuse(c, region, image.error());
  } else if (upload(app, store, std::move(*image))) {
    shown_now(c, region, std::move(job->document));
  } else {
    c.shown.reset();
  }
  app.render_ms = app.now_ms() - t0;
}

/// 11.
void submit(CanvasCore& app, const engine::CanvasLayout& layout, bool preview, float ppp,
            const Xf& xf, const ui::Rect& canvas, const TextureState& region) {
  CanvasCache& c = app.pictures();
  if (c.pending && same_key(*c.pending, region) && same_scale(*c.pending, region) && covers(*c.pending, xf, canvas, 0.0))
    return;
  std::optional<Job> job = job_for(app, layout, preview, ppp, region);
  if (!job) return;
  job->id = ++c.job_counter;
  if (app.state.proof_colors) job->proof = app.state.proof_setup;
  c.pending_document = job->document;
  c.pending_id = job->id;
  c.pending = region;
  c.worker->submit(std::move(*job));
}

/// Adopting the new state: the texture keeps its region and shows this frame's document.
void adopt(CanvasCache& c, const TextureState& now, const base::Shared<doc::Document>& document) {
  c.shown->document_uid = now.document_uid;
  c.shown->document = now.document;
  c.shown->revision = now.revision;
  c.shown->preview = now.preview;
  c.shown->parents = now.parents;
  c.shown_document = document;
  c.pending.reset();
  c.pending_document.reset();
}

/// The partial update after an edit; false sends the caller to a full render.
bool patch(CanvasCore& app, const engine::CanvasLayout& layout, bool preview, float ppp,
           const TextureState& now) {
  CanvasCache& c = app.pictures();
  const engine::DocState& active = *app.session.active();
  const TextureState& s = *c.shown;
  if (s.document_uid != now.document_uid || s.preview != now.preview || s.parents != now.parents || s.ppp != ppp ||
      !c.texture || !c.shown_document)
    return false;
  // A texture shrunk to the largest side no longer maps canvas points at ppp × zoom.
  const auto side = [&](float size) { return base::sat_round<std::uint64_t>(base::max_num(double(size) * ppp, 0.0)); };
  const std::uint64_t tw = c.texture->width(), th = c.texture->height();
  if (tw != side(s.size[0]) || th != side(s.size[1])) return false;
  // 1.
  std::shared_ptr<compose::cache::Cache> cache = composition_cache(app);
  const std::optional<std::vector<vt::render::damage::Area>> areas =
      vt::render::damage::damage_with(**c.shown_document, *active.doc, cache.get());
  if (!areas) return false;
  // 2.
  const double t0 = app.now_ms();
  const double scale = double(ppp) * s.zoom;
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const auto& [spread, rect] : *areas) {
    const tools::SpreadSlot* slot = layout.slot(spread);
    if (!slot) continue;  // not on the canvas
    const geom::Rect box = slot->xf.transform_rect_bbox(rect);
    if (!box.is_finite()) return false;
    x0 = std::min(x0, std::floor((box.x0 - s.origin[0]) * scale) - 1.0);
    y0 = std::min(y0, std::floor((box.y0 - s.origin[1]) * scale) - 1.0);
    x1 = std::max(x1, std::ceil((box.x1 - s.origin[0]) * scale) + 1.0);
    y1 = std::max(y1, std::ceil((box.y1 - s.origin[1]) * scale) + 1.0);
  }
  x0 = std::max(x0, 0.0), y0 = std::max(y0, 0.0);
  x1 = std::min(x1, double(tw)), y1 = std::min(y1, double(th));
  // 3.
  if (!(x1 > x0) || !(y1 > y0)) {
    adopt(c, now, active.doc);
    return true;
  }
  // The patch's columns widen to the renderer's whole runs, on which it draws a part of the texture
  // exactly as the full render drew it: cut elsewhere, an edge's pixels may come out a level apart.
  const auto px = static_cast<std::uint32_t>(x0), py = static_cast<std::uint32_t>(y0);
  const vt::render::Columns cols =
      vt::render::whole_columns(px, static_cast<std::uint32_t>(x1), static_cast<std::uint32_t>(tw));
  const std::uint32_t cx = cols.x0, cw = cols.x1 - cols.x0, ph = static_cast<std::uint32_t>(y1) - py;
  // 4. What is rendered counts.
  if (double(cw) * double(ph) > k_max_patch_share * double(tw) * double(th)) return false;
  // 5.
  const std::vector<Placed> placed = placements(layout);
  const geom::Affine xf{scale, 0.0, 0.0, scale, -s.origin[0] * scale - cx, -s.origin[1] * scale - py};
  const RenderOptions options = screen_options(app, layout, preview, ppp);
  const render_worker::Request request{*active.doc, *cache, placed, cw, ph, xf, options, active.revision, 0};
  auto image = renderer_for(c, c.patch_renderer, Role::patch).render(request);
  if (!image || image->width != cw || image->height != ph) return false;
  if (app.state.proof_colors) vt::render::proof_view(image->pixels, app.state.proof_setup);
  ui::Image pixels{cw, ph, std::move(image->pixels)};
  if (auto written = c.texture->store().update_rect(c.texture->id(), cx, py, pixels); !written) {
    base::log(base::LogLevel::warn, k_target, fmt::format("canvas: {}", written.error()));
    c.cover.clear();
    return false;
  }
  c.cover.patch(pixels, cx, py);
  adopt(c, now, active.doc);
  ++c.patch_count;
  app.render_ms = app.now_ms() - t0;
  return true;
}

vt::render::DisplayQuality quality_of(std::uint8_t q) {
  return q == 0 ? vt::render::DisplayQuality::fast
                : q == 1 ? vt::render::DisplayQuality::typical : vt::render::DisplayQuality::high;
}

}  // namespace

// [SECTION] The texture holder and the cache

std::shared_ptr<compose::cache::Cache> composition_cache(CanvasCore& app) {
  if (app.session.cache)
    if (compose::cache::Cache* shared = engine::composer_cache(*app.session.cache))
      return std::shared_ptr<compose::cache::Cache>(app.session.cache, shared);
  std::shared_ptr<compose::cache::Cache>& own = app.pictures().own_cache;
  if (!own) own = std::make_shared<compose::cache::Cache>(compose::cache_seams());
  return own;
}


Texture::~Texture() {
  if (store_ && id_) store_->destroy(id_);
}

Texture::Texture(Texture&& other) noexcept
    : store_(std::exchange(other.store_, nullptr)),
      id_(std::exchange(other.id_, 0)),
      width_(other.width_),
      height_(other.height_) {}

Texture& Texture::operator=(Texture&& other) noexcept {
  if (this != &other) {
    if (store_ && id_) store_->destroy(id_);
    store_ = std::exchange(other.store_, nullptr);
    id_ = std::exchange(other.id_, 0);
    width_ = other.width_;
    height_ = other.height_;
  }
  return *this;
}

CanvasCache::CanvasCache() : sync_render(std::getenv(k_sync_variable) != nullptr) {}
CanvasCache::~CanvasCache() = default;
CanvasCache::CanvasCache(CanvasCache&&) noexcept = default;
CanvasCache& CanvasCache::operator=(CanvasCache&&) noexcept = default;

// [SECTION] Settings and options

DisplaySettings display_settings(const AppCore& app) {
  const state::UiState& ui = app.state;
  const engine::Prefs& p = app.session.prefs;
  return {ui.rich_black,
          ui.overprint_preview,
          ui.proof_colors,
          ui.tag_markers,
          ui.document_grid,
          p.highlight_substituted_fonts,
          p.highlight_hj,
          p.show_note_anchors,
          p.show_added_text,
          p.highlight_keeps,
          p.highlight_custom_tracking,
          static_cast<std::uint8_t>(ui.display_quality)};
}

RenderOptions screen_options(const AppCore& app, const engine::CanvasLayout& layout, bool preview, float ppp) {
  const DisplaySettings s = display_settings(app);
  RenderOptions o;
  o.hidden_items.clear();
  if (!preview && s.document_grid) {
    // Each slot's band reaches halfway to its neighbours (the layout's edges at the ends), across
    // the whole width of the layout, so the grid runs on through the gaps between spreads.
    const std::vector<tools::SpreadSlot>& slots = layout.slots;
    for (std::size_t i = 0; i < slots.size(); ++i) {
      const double top = i == 0 ? layout.bounds.y0 : 0.5 * (slots[i - 1].bounds.y1 + slots[i].bounds.y0);
      const double bottom =
          i + 1 == slots.size() ? layout.bounds.y1 : 0.5 * (slots[i].bounds.y1 + slots[i + 1].bounds.y0);
      const geom::Rect band{layout.bounds.x0, top, layout.bounds.x1, bottom};
      o.grid_areas.emplace_back(slots[i].spread, slots[i].xf.inverse().transform_rect_bbox(band));
    }
  }
  o.greek_below = 3.0 * ppp;
  o.preview = preview;
  // The screen aids.
  o.page_shadows = !preview;
  o.condition_indicators = !preview;
  o.highlight_substituted_fonts = s.highlight_substituted_fonts && !preview;
  o.highlight_hj = s.highlight_hj && !preview;
  o.highlight_keeps = s.highlight_keeps && !preview;
  o.highlight_custom_tracking = s.highlight_custom_tracking && !preview;
  o.show_note_anchors = s.show_note_anchors && !preview;
  o.show_added_text = s.show_added_text && !preview;
  o.tag_markers = s.tag_markers && !preview;
  o.rich_black = s.rich_black;
  o.overprint_preview = s.overprint_preview;
  o.quality = quality_of(s.display_quality);
  o.blend_space_view = !s.proof_colors;
  return o;
}

// [SECTION] Upload

bool upload(CanvasCore& app, ui::TextureStore& store, Rendered image, bool proofed) {
  CanvasCache& c = app.pictures();
  if (app.state.proof_colors && !proofed) vt::render::proof_view(image.pixels, app.state.proof_setup);
  ui::Image fitted = widgets::fit_texture(ui::Image{image.width, image.height, std::move(image.pixels)}, store.max_side());
  const std::uint32_t w = fitted.width, h = fitted.height;
  // A texture of another store (the pane moved to another window) cannot be replaced in this one.
  if (c.texture && &c.texture->store() != &store) c.texture.reset();
  c.cover.scan(fitted);
  if (!c.texture) {
    auto made = widgets::load_texture(store, "canvas", std::move(fitted), ui::Alpha::premultiplied);
    if (!made) {
      base::log(base::LogLevel::warn, k_target, made.error());
      return false;
    }
    c.texture.emplace(store, *made, w, h);
    return true;
  }
  if (auto replaced = store.replace(c.texture->id(), fitted); !replaced) {
    base::log(base::LogLevel::warn, k_target, fmt::format("canvas: {}", replaced.error()));
    c.cover.clear();
    return false;
  }
  c.texture->resized(w, h);
  return true;
}

// [SECTION] The frame's step

void render_texture(CanvasCore& app, ui::Context& ctx, ui::TextureStore& store, const ui::Rect& canvas,
                    const Xf& xf, const engine::CanvasLayout& layout, bool preview) {
  CanvasCache& c = app.pictures();
  // 1.
  const DisplaySettings settings = display_settings(app);
  if (!c.settings || *c.settings != settings) {
    c.settings = settings;
    c.shown.reset();
    c.pending.reset();
    c.pending_document.reset();
    c.refused.reset();
  }
  // 2.
  const engine::DocState* active = app.session.active();
  if (!active) return;
  // 3. A density that is not a positive number is taken as 1.
  float ppp = ctx.viewport().pixels_per_point;
  if (!(ppp > 0.0f) || !std::isfinite(ppp)) ppp = 1.0f;
  const double max_points = double(store.max_side()) / ppp;
  // 4.
  const Region region = region_for(canvas, xf, max_points, ppp);
  TextureState here;
  here.origin = region.origin;
  here.zoom = xf.zoom;
  here.size = region.size;
  here.document_uid = active->view_id;
  here.document = &*active->doc;
  here.revision = active->revision;
  here.preview = preview;
  here.parents = active->show_parents;
  here.ppp = ppp;
  // 5. A worker that ended on a fault is dropped for good: rendering goes on here.
  if (c.worker && c.worker->ended()) {
    c.worker.reset();
    c.pending.reset();
    c.pending_document.reset();
  }
  if (c.worker && c.pending) collect(app, store);
  // 6.
  if (c.shown && same_key(*c.shown, here) && same_scale(*c.shown, here) && covers(*c.shown, xf, canvas, k_fit_tolerance))
    return;
  if (c.refused && same_key(*c.refused, here) && same_scale(*c.refused, here) &&
      covers(*c.refused, xf, canvas, k_fit_tolerance))
    return;
  // 7.
  if (!c.worker_started) {
    c.worker_started = true;
    if (!c.sync_render) c.worker = render_worker::Worker::spawn(ctx.repainter(), c.make_renderer ? c.make_renderer : render_worker::page_renderers());
  }
  // 8.
  if (c.shown && same_scale(*c.shown, here) && !same_key(*c.shown, here)) {
    if (!patch(app, layout, preview, ppp, here)) full_render(app, store, layout, preview, ppp, here);
    return;
  }
  // 9. Only a texture of the same document and preview state may stand in while the worker renders.
  if (c.worker && c.shown && c.shown->parents == here.parents && c.shown->document_uid == here.document_uid &&
      c.shown->preview == here.preview) {
    submit(app, layout, preview, ppp, xf, canvas, here);
    return;
  }
  full_render(app, store, layout, preview, ppp, here);
}

}  // namespace vt::app_ui::canvas::render
