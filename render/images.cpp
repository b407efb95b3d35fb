/*
 * Draws the picture placed in a frame and keeps decoded pixels in one cache for the process.
 * `draw_graphic_unclipped` gets pixels of a fitting resolution from `mip`, recolours them where
 * asked, and passes them to `paint_pixmap`. `mip` starts from `level0`, which decodes on a miss,
 * and halves step by step, storing each step it makes. The cache is reached through
 * `image_cache::with`, which holds the mutex and ties the contents to one colour-settings
 * generation, while decoding and halving run outside the lock. That mutex is not recursive, so a
 * callback must not call `with` again, directly or through `store_if`.
 */
#include "render/images.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/numeric.h"
#include "color/settings.h"
#include "images/images.h"
#include "render/color.h"
#include "render/color_tables.h"
#include "render/colorize.h"
#include "render/decode.h"
#include "render/renderer.h"

namespace vt::render {

using geom::Affine;
using geom::Rect;

std::uint64_t size_of(const Pixmap& p) { return std::uint64_t{p.width} * p.height * 4; }

Pixmap halve(const Pixmap& src) {
  Pixmap out;
  out.bgra = src.bgra;
  // An odd last column or row is left out: width 5 gives 2, made from columns 0 to 3. Width 3
  // gives 1, made from columns 0 and 1.
  out.width = src.width > 3 ? src.width / 2 : 1;
  out.height = src.height > 3 ? src.height / 2 : 1;
  if (src.width == 0 || src.height == 0) return out;
  out.rgba.resize(size_of(out));
  const std::size_t stride = std::size_t{src.width} * 4;
  for (std::uint32_t j = 0; j < out.height; ++j) {
    // The clamp matters for a side of 1, where both samples fall on the same row or column.
    const std::uint8_t* r0 = src.rgba.data() + std::min(2 * j, src.height - 1) * stride;
    const std::uint8_t* r1 = src.rgba.data() + std::min(2 * j + 1, src.height - 1) * stride;
    std::uint8_t* o = out.rgba.data() + std::size_t{j} * out.width * 4;
    for (std::uint32_t i = 0; i < out.width; ++i) {
      const std::size_t c0 = std::size_t{std::min(2 * i, src.width - 1)} * 4;
      const std::size_t c1 = std::size_t{std::min(2 * i + 1, src.width - 1)} * 4;
      // Four bytes sum to at most 1020, and 1020 >> 2 is 255, so the result fits. Because the
      // pixels are premultiplied, transparent neighbours add no colour of their own to the mean.
      for (int k = 0; k < 4; ++k)
        o[i * 4 + k] = static_cast<std::uint8_t>((unsigned{r0[c0 + k]} + r0[c1 + k] + r1[c0 + k] + r1[c1 + k]) >> 2);
    }
  }
  return out;
}

void paint_pixmap(RasterContext& rc, SharedPixmap image, const Affine& to_device, const Rect& rect) {
  if (!image || image->width == 0 || image->height == 0) return;
  const Rect whole{0, 0, double(image->width), double(image->height)};
  const Rect shown = rect.intersect(whole);
  // Written as a negated comparison so that a NaN size is refused along with an empty one.
  if (!(shown.width() > 0) || !(shown.height() > 0)) return;
  rc.set_transform(to_device);
  if (image->width <= kCairoMaxSide && image->height <= kCairoMaxSide) {
    rc.set_paint_transform(to_device);
    rc.set_paint(ImagePaint{std::move(image)});
    rc.fill_rect(shown);
    rc.set_paint_transform({});
    return;
  }
  // Past what one image paint takes: tiles, each copied with one pixel more on every side so that
  // filtering at its edges sees the neighbouring pixels.
  const auto first = [](double v) { return static_cast<std::uint32_t>(std::floor(v / kTileSide)); };
  const std::uint32_t tx0 = first(shown.x0), ty0 = first(shown.y0);
  // Taking the last pixel touched, not the end itself, keeps a rectangle that stops exactly on a
  // tile boundary from opening the next tile.
  const std::uint32_t tx1 = first(std::ceil(shown.x1) - 1), ty1 = first(std::ceil(shown.y1) - 1);
  for (std::uint32_t ty = ty0; ty <= ty1; ++ty) {
    for (std::uint32_t tx = tx0; tx <= tx1; ++tx) {
      const std::uint32_t x0 = tx * kTileSide, y0 = ty * kTileSide;
      const std::uint32_t x1 = std::min(x0 + kTileSide, image->width), y1 = std::min(y0 + kTileSide, image->height);
      const std::uint32_t px0 = x0 > 0 ? x0 - 1 : 0, py0 = y0 > 0 ? y0 - 1 : 0;
      const std::uint32_t px1 = std::min(x1 + 1, image->width), py1 = std::min(y1 + 1, image->height);
      auto tile = std::make_shared<PremulImage>();
      tile->width = px1 - px0;
      tile->height = py1 - py0;
      tile->bgra = image->bgra;
      tile->rgba.resize(std::size_t{tile->width} * tile->height * 4);
      for (std::uint32_t y = py0; y < py1; ++y)
        std::copy_n(image->rgba.data() + (std::size_t{y} * image->width + px0) * 4, std::size_t{tile->width} * 4,
                    tile->rgba.data() + std::size_t{y - py0} * tile->width * 4);
      // The copy begins at (px0, py0), border pixel included, so the paint is shifted by that
      // much; the fill below covers just the tile's own part, leaving the border to filtering.
      rc.set_paint_transform(to_device * Affine::translate({double(px0), double(py0)}));
      rc.set_paint(ImagePaint{std::move(tile)});
      rc.fill_rect(shown.intersect({double(x0), double(y0), double(x1), double(y1)}));
    }
  }
  rc.set_paint_transform({});
}

namespace image_cache {
namespace {

struct Global {
  std::mutex mutex;
  std::optional<Cache> cache;
  std::function<std::uint64_t(const Pixmap&)> size_hook;
};

Global& global() {
  static Global g;
  return g;
}

// Reads the hook without locking, so the caller must already hold the mutex, as `store` does when
// run inside `with`.
std::uint64_t counted(const Pixmap& p) {
  const auto& hook = global().size_hook;
  return hook ? hook(p) : size_of(p);
}

}  // namespace

SharedPixmap Cache::lookup(const Key& key) {
  ++tick;
  const auto it = entries.find(key);
  if (it == entries.end()) return nullptr;
  it->second.tick = tick;
  return it->second.pixmap;
}

bool Cache::is_bad(const void* buffer, std::uint32_t page) const { return bad.contains({buffer, page}); }

// An entry already under the key is taken out of the byte count first, so a repeated store, as
// when two threads decode the same page, is not counted twice.
void Cache::store(const Key& key, const Buffer& data, SharedPixmap pixmap) {
  ++tick;
  if (const auto it = entries.find(key); it != entries.end()) {
    bytes -= counted(*it->second.pixmap);
    entries.erase(it);
  }
  bytes += counted(*pixmap);
  // The key holds a bare address, so the entry also keeps the buffer handle, which stops the
  // address from passing to another file while the entry lives.
  entries.insert_or_assign(key, Entry{data, std::move(pixmap), tick});
  if (bytes <= kHighBytes) return;
  std::vector<std::pair<std::uint64_t, Key>> by_age;
  by_age.reserve(entries.size());
  for (const auto& [k, e] : entries) by_age.emplace_back(e.tick, k);
  std::sort(by_age.begin(), by_age.end());
  for (const auto& [t, k] : by_age) {
    if (bytes <= kLowBytes) break;
    // The image just stored is spared even if it alone exceeds the low mark. Pixmaps evicted here
    // stay valid for callers still holding them.
    if (k == key) continue;
    const auto it = entries.find(k);
    bytes -= counted(*it->second.pixmap);
    entries.erase(it);
  }
}

// `is_bad` does not renew the tick, so the 65th failure pushes out the one marked longest ago, not
// the one least recently asked about.
void Cache::mark_bad(const Buffer& data, std::uint32_t page) {
  ++tick;
  bad.insert_or_assign({&*data, page}, Bad{data, tick});
  while (bad.size() > kMaxBad) {
    const auto oldest = std::min_element(bad.begin(), bad.end(),
                                         [](const auto& a, const auto& b) { return a.second.tick < b.second.tick; });
    bad.erase(oldest);
  }
}

void with(const std::function<void(Cache&)>& f) {
  auto& g = global();
  const std::lock_guard lock(g.mutex);
  const std::uint64_t generation = color::generation();
  if (!g.cache || g.cache->generation != generation) {
    const std::uint64_t tick = g.cache ? g.cache->tick : 0;
    g.cache.emplace();
    g.cache->tick = tick;
    g.cache->generation = generation;
  }
  f(*g.cache);
}

void set_size_hook(std::function<std::uint64_t(const Pixmap&)> hook) {
  auto& g = global();
  const std::lock_guard lock(g.mutex);
  // Existing entries were counted with the old hook; subtracting them by the new one would upset
  // `bytes`, so the cache goes first.
  g.cache.reset();
  g.size_hook = std::move(hook);
}

void clear() {
  auto& g = global();
  const std::lock_guard lock(g.mutex);
  g.cache.reset();
}

}  // namespace image_cache

namespace {

// Stores what was made from pixels of `generation` only while the cache is of that generation, so
// an image decoded under earlier colour settings is never served under later ones.
void store_if(std::uint64_t generation, const image_cache::Key& key, const Buffer& data, const SharedPixmap& p) {
  image_cache::with([&](image_cache::Cache& c) {
    if (c.generation == generation) c.store(key, data, p);
  });
}

// Returns the pixels with the generation seen at lookup, which later stores must match. If the
// settings change during decoding, the result still goes to this caller but is not cached, and a
// failure is not remembered.
std::pair<SharedPixmap, std::uint64_t> level0(const Buffer& data, std::uint32_t page) {
  const image_cache::Key key{&*data, page, 0};
  SharedPixmap hit;
  bool bad = false;
  std::uint64_t generation = 0;
  image_cache::with([&](image_cache::Cache& c) {
    generation = c.generation;
    hit = c.lookup(key);
    if (!hit) bad = c.is_bad(key.buffer, page);
  });
  if (hit || bad) return {hit, generation};
  auto made = decode_pixmap_page(*data, page);
  if (!made) {
    image_cache::with([&](image_cache::Cache& c) {
      if (c.generation == generation) c.mark_bad(data, page);
    });
    return {nullptr, generation};
  }
  auto shared = std::make_shared<const Pixmap>(std::move(*made));
  store_if(generation, key, data, shared);
  return {shared, generation};
}

}  // namespace

SharedPixmap decoded(const Buffer& data, std::uint32_t page) { return level0(data, page).first; }

SharedPixmap mip(const Buffer& data, std::uint32_t page, double width, double scale) {
  auto [current, generation] = level0(data, page);
  if (!current) return nullptr;
  // Density is level 0's pixels per point. An image 4000 pixels wide over 400 points has 10; at
  // scale 1 the need is 1.2, so it is halved to 5, 2.5 and 1.25, and level 3, 500 pixels wide, is
  // returned because 0.625 would be too few.
  const double density = current->width / base::max_num(width, 0.000001);
  const double need = 1.2 * scale;
  if (need > density / 2) return current;
  // A level with either side under 65 pixels is not halved further.
  for (std::uint8_t level = 1; level <= image_cache::kMaxLevel && current->width >= 65 && current->height >= 65;
       ++level) {
    const image_cache::Key key{&*data, page, level};
    SharedPixmap next;
    image_cache::with([&](image_cache::Cache& c) { next = c.lookup(key); });
    if (!next) {
      next = std::make_shared<const Pixmap>(halve(*current));
      store_if(generation, key, data, next);
    }
    current = std::move(next);
    if (density / std::ldexp(1.0, level + 1) < need) break;
  }
  return current;
}

namespace {

/// The pixmap as paper on a plate: white, premultiplied by its own coverage.
std::shared_ptr<const PremulImage> no_ink(const PremulImage& source) {
  // Works on a copy, since the source may be shared with the cache. Setting colour to coverage
  // gives premultiplied white: alpha 128 becomes 128, 128, 128, 128, in either byte order.
  auto out = std::make_shared<PremulImage>(source);
  for (std::size_t i = 0; i + 3 < out->rgba.size(); i += 4) {
    const std::uint8_t a = out->rgba[i + 3];
    out->rgba[i] = out->rgba[i + 1] = out->rgba[i + 2] = a;
  }
  return out;
}

void fill_screen_rect(RasterContext& rc, const Affine& to_device, const Rect& r, std::uint32_t rgb) {
  rc.set_transform(to_device);
  rc.set_paint(SolidPaint{screen_color(rgb, 255)});
  rc.fill_rect(r);
}

}  // namespace

void draw_graphic_unclipped(Renderer&, RasterContext& rc, const DrawCx& cx, const doc::Item&,
                            const doc::Graphic& graphic, const Affine& xf) {
  const auto found = cx.doc->assets->find(graphic.asset);
  if (found == cx.doc->assets->end()) return;
  const doc::Asset& asset = *found->second;
  const Affine to_device = cx.xf * xf * graphic.xf;
  const double width = graphic.size[0], height = graphic.size[1];
  const Rect box{0, 0, width, height};
  if (doc::media_kind(asset.mime)) {
    // Media files get a dark box with a play triangle, without decoding anything. The triangle
    // relies on the transform this call leaves set. In a 200 × 100 box s is 18, so its tip is at
    // (118, 50).
    fill_screen_rect(rc, to_device, box, 0x343030);
    const double s = 0.18 * std::min(width, height), x = width / 2, y = height / 2;
    geom::BezPath play;
    play.move_to({x - 0.6 * s, y - s});
    play.line_to({x + s, y});
    play.line_to({x - 0.6 * s, y + s});
    play.close_path();
    rc.set_paint(SolidPaint{screen_color(0xEBEBEB, 255)});
    rc.fill_path(play, geom::FillRule::non_zero);
    return;
  }
  if (cx.options->quality == DisplayQuality::fast) {
    fill_screen_rect(rc, to_device, box, 0xB2B2B2);
    return;
  }
  // The root of the determinant's magnitude is the mean scale, unaffected by rotation or
  // mirroring. Typical quality caps it at one pixel a point, which makes `mip` choose smaller
  // copies.
  double scale = std::sqrt(std::abs(to_device.determinant()));
  if (cx.options->quality == DisplayQuality::typical) scale = std::min(scale, 1.0);
  Buffer source = asset.bytes;
  double ox = 0, oy = 0, sx = 1, sy = 1;
  if (images::is_pdf(*asset.bytes)) {
    // A file without layers, or one that cannot be patched, draws as it is rather than vanish.
    if (const auto& hidden = cells::hidden_layers()) source = placed_pdf_source(asset, *hidden);
    if (const auto shown = placed_pdf_shown(asset)) {
      ox = (*shown)[0], oy = (*shown)[1];
      sx = (*shown)[2] - (*shown)[0], sy = (*shown)[3] - (*shown)[1];
    }
  }
  // The size the whole page would have if its shown part filled the box: showing 0.25 to 0.75
  // across a width of 100 gives sx = 0.5 and a full width of 200.
  const double w_all = width / sx, h_all = height / sy;
  SharedPixmap pixmap = mip(source, asset.page, w_all, scale);
  if (!pixmap) return;

  // Points at the file's bytes while owning a copy of their handle, so they stay alive as long as
  // this pointer does.
  const SharedBytes bytes(std::make_shared<Buffer>(asset.bytes), &*asset.bytes);
  const ColorOf display = [](const color::Color& c) {
    const Rgba v = color_of(c, 1.0f);
    auto byte = [](double x) { return static_cast<std::uint8_t>(std::lround(std::clamp(x, 0.0, 1.0) * 255)); };
    return std::array<std::uint8_t, 4>{byte(v.r), byte(v.g), byte(v.b), 255};
  };
  // A colourised result takes precedence; the plate cases apply only when there is none.
  if (auto coloured = colorized(*cx.doc, graphic.fill, bytes, pixmap, display)) {
    pixmap = std::move(coloured);
  } else if (const auto plate = cells::plate(); plate && cx.options->blank_pictures) {
    pixmap = no_ink(*pixmap);
  } else if (plate) {
    pixmap = plate_pixmap(pixmap, *plate);
  }
  if (!pixmap) return;

  const double pw = base::max_num(double(pixmap->width), 1.0), ph = base::max_num(double(pixmap->height), 1.0);
  const double kx = w_all / pw, ky = h_all / ph;
  const Affine pixels = Affine::translate({-ox * w_all, -oy * h_all}) * Affine::scale_non_uniform(kx, ky);
  const double x0 = base::max_num(-ox * w_all, 0.0), y0 = base::max_num(-oy * h_all, 0.0);
  const double x1 = base::max_num(std::min(width, (1 - ox) * w_all), x0);
  const double y1 = base::max_num(std::min(height, (1 - oy) * h_all), y0);
  // Back from box units to pixels. With the page 200 wide, ox = 0.25 and 400 pixels across, kx is
  // 0.5 and the box 0 to 100 becomes pixels 100 to 300, the middle half.
  const Rect in_pixels{(x0 + ox * w_all) / kx, (y0 + oy * h_all) / ky, (x1 + ox * w_all) / kx, (y1 + oy * h_all) / ky};
  paint_pixmap(rc, std::move(pixmap), to_device * pixels, in_pixels);
}

void install_images(Handoffs& handoffs) { handoffs.graphic = draw_graphic_unclipped; }

}  // namespace vt::render
