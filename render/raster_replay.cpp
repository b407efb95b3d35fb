// Replaying the recording: the canvas cut into bands and tiles, each drawn over the caller's pixels
// by a worker of its own, every command in order.

#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <exception>
#include <mutex>
#include <vector>

#include <fmt/format.h>

#include "base/fault.h"
#include "render/raster_internal.h"
#include "render/raster_outline.h"

namespace vt::render::detail {

using geom::Affine;
using geom::BezPath;

namespace {

void swap_red_blue(std::uint8_t* row, std::uint32_t pixels) {
  if constexpr (std::endian::native == std::endian::little) {
    // A pixel at a time as a word, which the compiler vectorises (byte swaps a stride apart it does not).
    for (std::uint32_t i = 0; i < pixels; ++i) {
      std::uint32_t p;
      std::memcpy(&p, row + std::size_t{i} * 4, 4);
      p = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
      std::memcpy(row + std::size_t{i} * 4, &p, 4);
    }
  } else {
    for (std::uint32_t i = 0; i < pixels; ++i) std::swap(row[std::size_t{i} * 4], row[std::size_t{i} * 4 + 2]);
  }
}

// A stroke's outline in device pixels, made in each tile that draws it and dropped after: kept
// for every stroke at once, a page of small strokes held a gigabyte of outlines.
BezPath outlined(const RasterContext::Op& op) {
  BezPath out = outline_stroke(op.path, *op.stroke, op.stroke_tolerance);
  out.apply_affine(op.stroke_transform);
  return out;
}

// The tile's pixels in Cairo's order: the caller's swapped, or laid in the clear colour.
void open_tile(std::uint8_t* buffer, std::size_t stride, const RasterContext::Tile& t, const Clear& clear) {
  const std::uint32_t w = t.x1 - t.x0;
  for (std::uint32_t y = t.y0; y < t.y1; ++y) {
    std::uint8_t* row = buffer + y * stride + std::size_t{t.x0} * 4;
    if (!clear) {
      swap_red_blue(row, w);
    } else if ((*clear)[0] == (*clear)[1] && (*clear)[1] == (*clear)[2] && (*clear)[2] == (*clear)[3]) {
      std::memset(row, (*clear)[0], std::size_t{w} * 4);
    } else {
      for (std::uint32_t x = 0; x < w; ++x) std::memcpy(row + std::size_t{x} * 4, clear->data(), 4);
    }
  }
}

// Paints the op's paint through its coverage, read in place as an A8 surface at a whole-pixel
// offset: no resampling, so each pixel's result depends on its own coverage alone, in any band.
void replay_mask(cairo_t* cr, const RasterContext::Op& op, const Paint& paint, const std::vector<ColorStop>& stops,
                 std::vector<std::uint8_t>& scratch) {
  const CoverageMask& m = *op.mask;
  cairo_surface_t* coverage = cairo_image_surface_create_for_data(
      const_cast<std::uint8_t*>(m.alpha.data()), CAIRO_FORMAT_A8, static_cast<int>(m.width),
      static_cast<int>(m.height), static_cast<int>(m.stride));  // Cairo only reads a mask
  cairo_surface_t* image = nullptr;
  cairo_identity_matrix(cr);
  Affine to_pattern;
  cairo_pattern_t* pat = make_pattern(paint, stops, scratch, &image, &to_pattern);
  cairo_matrix_t pm = to_cairo(on_fixed_grid(to_pattern * op.paint_inverse, anchor(op.bounds)));
  cairo_pattern_set_matrix(pat, &pm);
  cairo_set_source(cr, pat);
  cairo_mask_surface(cr, coverage, op.bounds.x0, op.bounds.y0);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_pattern_destroy(pat);
  if (image) cairo_surface_destroy(image);
  cairo_surface_destroy(coverage);
}

}  // namespace

void replay_tile(const std::vector<RasterContext::Op>& ops, const std::vector<Paint>& paints,
                 const std::vector<std::vector<ColorStop>>& stops, std::uint8_t* buffer, std::size_t stride,
                 const RasterContext::Tile& t, const Clear& clear, RasterStats& stats) {
  open_tile(buffer, stride, t, clear);
  auto* surface = cairo_image_surface_create_for_data(buffer + t.y0 * stride + std::size_t{t.x0} * 4,
                                                      CAIRO_FORMAT_ARGB32, static_cast<int>(t.x1 - t.x0),
                                                      static_cast<int>(t.y1 - t.y0), static_cast<int>(stride));
  cairo_surface_set_device_offset(surface, -static_cast<double>(t.x0), -static_cast<double>(t.y0));
  cairo_t* const top = cairo_create(surface);
  // The open clips and layers, innermost last, each with the cairo context drawn into and the
  // pixels its surface holds.
  struct Frame {
    enum class Kind : std::uint8_t { clip, layer } kind;
    cairo_t* cr;
    Area area;
    Clip clip;
    Layer layer;
  };
  std::vector<Frame> frames;
  const Area tile{t.x0, t.y0, t.x1, t.y1};
  auto current = [&] { return frames.empty() ? top : frames.back().cr; };
  auto area = [&] { return frames.empty() ? tile : frames.back().area; };
  using K = RasterContext::Op::Kind;
  // Moves `i` from a clip or layer to the pop that closes it, past all it holds.
  auto skip_content = [&](std::size_t& i) {
    for (std::size_t depth = 1; depth > 0;) {
      const auto k = ops[++i].kind;
      depth += k == K::clip || k == K::layer ? 1 : k == K::pop ? -1 : 0;
    }
  };
  std::vector<std::uint8_t> scratch;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const auto& op = ops[i];
    cairo_t* cr = current();
    switch (op.kind) {
      case K::fill: {
        if (area().meet(op.bounds).empty()) break;  // culled
        // The source is set in device space, so its matrix reaches Cairo exactly as recorded.
        cairo_identity_matrix(cr);
        const bool held = set_source(cr, paints[op.paint], stops[op.paint], op.paint_inverse, anchor(op.bounds), scratch);
        if (op.stroke) fill_in_columns(cr, area(), op.bounds, outlined(op), op.rule);
        else fill_in_columns(cr, area(), op.bounds, op.path, op.rule);
        if (held) cairo_set_source_rgba(cr, 0, 0, 0, 0);
        break;
      }
      case K::mask:
        if (!area().meet(op.bounds).empty()) replay_mask(cr, op, paints[op.paint], stops[op.paint], scratch);
        break;
      case K::clip: {
        // Nothing outside the path's box can change, so a clip that misses the surface is skipped.
        const Area a = area().meet(op.bounds);
        if (a.empty()) {
          ++stats.clips_skipped;
          skip_content(i);
          break;
        }
        ++stats.clips;
        Frame f{Frame::Kind::clip, nullptr, a, open_clip(cr, op, a, stats), {}};
        f.cr = f.clip.cr;
        frames.push_back(f);
        break;
      }
      case K::layer: {
        const Area out = area().meet(op.bounds);
        if (out.empty()) {
          // Nothing of the layer reaches this surface; only destination-in still acts, clearing it.
          // Cairo then knows the surface clear, which it is not where the layer reaches another part
          // of the canvas: it is marked drawn on again, so that what follows rounds alike.
          if (op.composite == Composite::destination_in) {
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            forget_clear(cairo_get_target(cr));
          }
          ++stats.layers_skipped;
          skip_content(i);
          break;
        }
        ++stats.layers;
        const auto reach = box_blur(filter_deviation(op.filter)).reach;  // 0 without a filter
        Frame f{Frame::Kind::layer, nullptr, {}, {}, open_layer(op, out, reach, stats)};
        f.cr = f.layer.cr;
        f.area = f.layer.area;
        frames.push_back(f);
        break;
      }
      case K::pop: {
        Frame f = frames.back();
        frames.pop_back();
        if (f.kind == Frame::Kind::clip) close_clip(f.clip, stats);
        else close_layer(f.layer, current());
        break;
      }
    }
  }
  VT_CHECK(frames.empty(), "the recording ended inside a clip or layer");
  cairo_surface_flush(surface);
  auto status = cairo_status(top);
  cairo_destroy(top);
  cairo_surface_destroy(surface);
  for (std::uint32_t y = t.y0; y < t.y1; ++y) swap_red_blue(buffer + y * stride + std::size_t{t.x0} * 4, t.x1 - t.x0);
  VT_CHECK(status == CAIRO_STATUS_SUCCESS, fmt::format("a raster band failed: {}", cairo_status_to_string(status)));
}

}  // namespace vt::render::detail

namespace vt::render {

bool RasterContext::splits_work() const noexcept {
  return threads_ > 1 || width_ > kTileSide || height_ > kTileSide;
}

std::vector<std::vector<RasterContext::Tile>> RasterContext::plan() const {
  std::uint32_t bands = std::clamp<std::uint32_t>(threads_, 1, height_);
  std::vector<std::vector<Tile>> out;
  for (std::uint32_t b = 0; b < bands; ++b) {
    std::uint32_t y0 = static_cast<std::uint32_t>(std::uint64_t{height_} * b / bands);
    std::uint32_t y1 = static_cast<std::uint32_t>(std::uint64_t{height_} * (b + 1) / bands);
    // A band of many rows is drawn in a few pieces, so that workers slowed by a loaded machine
    // hand their remaining rows to idle ones instead of holding up the render's end.
    const std::uint32_t pieces =
        bands > 1 ? std::clamp<std::uint32_t>((y1 - y0) / kMinPieceRows, 1, kPiecesPerBand) : 1;
    std::vector<Tile> tiles;
    for (std::uint32_t p = 0; p < pieces; ++p) {
      const std::uint32_t py0 = y0 + static_cast<std::uint32_t>(std::uint64_t{y1 - y0} * p / pieces);
      const std::uint32_t py1 = y0 + static_cast<std::uint32_t>(std::uint64_t{y1 - y0} * (p + 1) / pieces);
      for (std::uint32_t ty = py0; ty < py1; ty += kTileSide)
        for (std::uint32_t tx = 0; tx < width_; tx += kTileSide)
          tiles.push_back({tx, ty, std::min(width_, tx + kTileSide), std::min(py1, ty + kTileSide)});
    }
    out.push_back(std::move(tiles));
  }
  return out;
}

void RasterContext::render_into(std::span<std::uint8_t> rgba) { replay(rgba, std::nullopt); }

void RasterContext::render_into(std::span<std::uint8_t> rgba, const Rgba& background) {
  // Channels past 0 to 1 (or not numbers) are cut to it, so the pixel is a valid premultiplied one.
  auto unit = [](double v) { return v > 0 ? std::min(v, 1.0) : 0.0; };
  auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(v * 255)); };
  const double a = unit(background.a);
  replay(rgba, std::array{byte(unit(background.b) * a), byte(unit(background.g) * a), byte(unit(background.r) * a),
                          byte(a)});
}

void RasterContext::replay(std::span<std::uint8_t> rgba, const detail::Clear& clear) {
  VT_CHECK(rgba.size() == std::size_t{width_} * height_ * 4, "the pixel buffer is not width × height × 4 bytes");
  flush();
  auto bands = plan();
  std::size_t stride = std::size_t{width_} * 4;
  std::vector<Tile> tiles;
  for (const auto& band : bands) tiles.insert(tiles.end(), band.begin(), band.end());
  stats_ = {};
  std::mutex stats_lock;
  auto run_tile = [&](std::size_t i) {
    RasterStats s;
    detail::replay_tile(ops_, paints_, stops_, rgba.data(), stride, tiles[i], clear, s);
    std::lock_guard lock(stats_lock);
    stats_.clips += s.clips, stats_.clips_skipped += s.clips_skipped;
    stats_.clip_pixels_copied += s.clip_pixels_copied, stats_.clip_pixels_blended += s.clip_pixels_blended;
    stats_.layers += s.layers, stats_.layers_skipped += s.layers_skipped, stats_.layer_pixels += s.layer_pixels;
  };
  if (threads_ <= 1) {
    for (std::size_t i = 0; i < tiles.size(); ++i) run_tile(i);
  } else {
    std::mutex failed_lock;
    std::exception_ptr failed;
    auto guarded = [&](auto& work, std::size_t i) {
      tbb::this_task_arena::isolate([&] {
        try {
          work(i);
        } catch (...) {
          std::lock_guard lock(failed_lock);
          if (!failed) failed = std::current_exception();
        }
      });
    };
    tbb::task_arena arena(threads_);
    arena.execute([&] {
      tbb::parallel_for(std::size_t{0}, tiles.size(), [&](std::size_t i) { guarded(run_tile, i); });
    });
    if (failed) std::rethrow_exception(failed);
  }
  reset();
}

}  // namespace vt::render
