#include "app-ui/canvas/cover.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#include "ui/under_modal.h"

namespace vt::app_ui::canvas::cover {
namespace {

// The cuts as bits (holes, unblended, bands): an atomic of three bools would not be lock-free.
std::atomic<unsigned> g_cuts{7u};

/// Folds the texels of `image` into the tiles, placed at texel (x, y) of the cover. A run of a row
/// within one tile is taken whole: every alpha 255 when the texels' AND keeps the alpha byte full,
/// some ink when their OR is not zero.
void fold(const ui::Image& image, std::uint32_t x, std::uint32_t y, std::uint32_t columns,
          std::vector<std::uint8_t>& opaque, std::vector<std::uint8_t>& inked) {
  static_assert(std::endian::native == std::endian::little);
  constexpr std::uint32_t k_alpha = 0xFF000000u;  // the fourth byte
  std::vector<std::uint32_t> row(image.width);
  for (std::uint32_t r = 0; r < image.height; ++r) {
    std::memcpy(row.data(), image.rgba.data() + std::size_t(r) * image.width * 4, std::size_t(image.width) * 4);
    const std::size_t tile_row = std::size_t((y + r) / k_tile) * columns;
    for (std::uint32_t c = 0; c < image.width;) {
      const std::uint32_t end = std::min(image.width, ((x + c) / k_tile + 1) * k_tile - x);
      std::uint32_t all = ~0u, any = 0;
      for (std::uint32_t k = c; k < end; ++k) all &= row[k], any |= row[k];
      const std::size_t t = tile_row + (x + c) / k_tile;
      if ((all & k_alpha) != k_alpha) opaque[t] = 0;
      if (any) inked[t] = 1;
      c = end;
    }
  }
}

bool whole(float v) noexcept { return std::floor(v) == v; }

/// The screen rectangle of texels [u0, u1] × [v0, v1].
ui::Rect to_screen(const Placement& at, float u0, float v0, float u1, float v1) {
  const ui::Vec2 a{at.origin.x + at.across.x * u0 + at.down.x * v0, at.origin.y + at.across.y * u0 + at.down.y * v0};
  const ui::Vec2 b{at.origin.x + at.across.x * u1 + at.down.x * v1, at.origin.y + at.across.y * u1 + at.down.y * v1};
  return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

/// The texel rectangle [u0, u1] × [v0, v1] of screen rectangle `r`.
std::array<float, 4> to_texels(const Placement& at, ui::Rect r) {
  const auto texel = [&](ui::Vec2 p) {
    const float dx = p.x - at.origin.x, dy = p.y - at.origin.y;
    // Laid along the axes: one of the two steps moves along x, the other along y.
    return at.across.y == 0.0f ? ui::Vec2{dx / at.across.x, dy / at.down.y} : ui::Vec2{dy / at.across.y, dx / at.down.x};
  };
  const ui::Vec2 a = texel(r.min), b = texel(r.max);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace

void Cover::scan(const ui::Image& image) {
  width_ = image.width;
  height_ = image.height;
  columns_ = (width_ + k_tile - 1) / k_tile;
  rows_ = (height_ + k_tile - 1) / k_tile;
  opaque_.assign(std::size_t(columns_) * rows_, 1);
  inked_.assign(std::size_t(columns_) * rows_, 0);
  if (image.rgba.size() != std::size_t(width_) * height_ * 4) {
    // A texture the store refuses holds nothing that can be trusted.
    clear();
    return;
  }
  fold(image, 0, 0, columns_, opaque_, inked_);
}

void Cover::patch(const ui::Image& patch, std::uint32_t x, std::uint32_t y) {
  if (patch.rgba.size() != std::size_t(patch.width) * patch.height * 4 || x > width_ || y > height_ ||
      patch.width > width_ - x || patch.height > height_ - y) {
    clear();
    return;
  }
  fold(patch, x, y, columns_, opaque_, inked_);
}

bool Cover::opaque(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) const {
  if (!(x0 < x1 && y0 < y1) || x1 > columns_ || y1 > rows_) return false;
  for (std::uint32_t ty = y0; ty < y1; ++ty)
    for (std::uint32_t tx = x0; tx < x1; ++tx)
      if (!opaque_[std::size_t(ty) * columns_ + tx]) return false;
  return true;
}

std::optional<std::array<std::uint32_t, 4>> Cover::inked() const {
  std::uint32_t x0 = columns_, y0 = rows_, x1 = 0, y1 = 0;
  for (std::uint32_t ty = 0; ty < rows_; ++ty)
    for (std::uint32_t tx = 0; tx < columns_; ++tx)
      if (inked_[std::size_t(ty) * columns_ + tx]) {
        x0 = std::min(x0, tx), y0 = std::min(y0, ty);
        x1 = std::max(x1, tx + 1), y1 = std::max(y1, ty + 1);
      }
  if (!(x0 < x1)) return std::nullopt;
  return std::array<std::uint32_t, 4>{x0 * k_tile, y0 * k_tile, std::min(x1 * k_tile, width_),
                                      std::min(y1 * k_tile, height_)};
}

std::vector<std::optional<std::array<std::uint32_t, 2>>> Cover::inked_rows() const {
  std::vector<std::optional<std::array<std::uint32_t, 2>>> rows(rows_);
  for (std::uint32_t ty = 0; ty < rows_; ++ty) {
    const std::uint8_t* row = &inked_[std::size_t(ty) * columns_];
    std::uint32_t x0 = 0, x1 = columns_;
    while (x0 < columns_ && !row[x0]) ++x0;
    while (x1 > x0 && !row[x1 - 1]) --x1;
    if (x0 < x1) rows[ty] = {x0 * k_tile, std::min(x1 * k_tile, width_)};
  }
  return rows;
}

std::optional<Placement> Placement::of(const std::array<ui::Vec2, 4>& c, std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return std::nullopt;
  const Placement p{c[0], {(c[1].x - c[0].x) / float(width), (c[1].y - c[0].y) / float(width)},
                    {(c[3].x - c[0].x) / float(height), (c[3].y - c[0].y) / float(height)}};
  const bool upright = p.across.y == 0.0f && p.down.x == 0.0f && p.across.x != 0.0f && p.down.y != 0.0f;
  const bool turned = p.across.x == 0.0f && p.down.y == 0.0f && p.across.y != 0.0f && p.down.x != 0.0f;
  // The fourth corner closes the rectangle.
  const bool closed = c[2].x == c[1].x + c[3].x - c[0].x && c[2].y == c[1].y + c[3].y - c[0].y;
  if (!(upright || turned) || !closed) return std::nullopt;
  if (!std::isfinite(p.origin.x) || !std::isfinite(p.origin.y)) return std::nullopt;
  return p;
}

std::optional<ui::Rect> hidden_under(const Cover& cover, const Placement& at, ui::Rect area, float ppp) {
  if (!(ppp > 0.0f) || !whole(ppp) || cover.width() == 0) return std::nullopt;
  const std::array<float, 4> t = to_texels(at, area);
  const float tile = float(k_tile);
  const float tx0 = std::max(std::ceil(t[0] / tile), 0.0f), ty0 = std::max(std::ceil(t[1] / tile), 0.0f);
  const float tx1 = std::min(std::floor(t[2] / tile), std::floor(float(cover.width()) / tile));
  const float ty1 = std::min(std::floor(t[3] / tile), std::floor(float(cover.height()) / tile));
  if (!(tx0 < tx1 && ty0 < ty1) || !std::isfinite(tx0 + ty0 + tx1 + ty1)) return std::nullopt;
  if (!cover.opaque(std::uint32_t(tx0), std::uint32_t(ty0), std::uint32_t(tx1), std::uint32_t(ty1))) return std::nullopt;
  // A texel in from the opaque edge: a bilinear sample there reads only opaque texels.
  const ui::Rect r = to_screen(at, tx0 * tile + 1.0f, ty0 * tile + 1.0f, tx1 * tile - 1.0f, ty1 * tile - 1.0f);
  const ui::Rect in{{std::ceil(std::max(r.min.x, area.min.x) * ppp) / ppp, std::ceil(std::max(r.min.y, area.min.y) * ppp) / ppp},
                    {std::floor(std::min(r.max.x, area.max.x) * ppp) / ppp, std::floor(std::min(r.max.y, area.max.y) * ppp) / ppp}};
  if (!(in.min.x < in.max.x && in.min.y < in.max.y)) return std::nullopt;
  return in;
}

std::optional<ui::Rect> drawn_within(const Cover& cover, const Placement& at, float ppp) {
  if (!(ppp > 0.0f) || !whole(ppp)) return std::nullopt;
  const auto inked = cover.inked();
  if (!inked) return std::nullopt;
  // A texel out from the inked edge: a bilinear sample further out reads only empty texels.
  const ui::Rect r = to_screen(at, float((*inked)[0]) - 1.0f, float((*inked)[1]) - 1.0f, float((*inked)[2]) + 1.0f,
                               float((*inked)[3]) + 1.0f);
  return ui::Rect{{std::floor(r.min.x * ppp) / ppp, std::floor(r.min.y * ppp) / ppp},
                  {std::ceil(r.max.x * ppp) / ppp, std::ceil(r.max.y * ppp) / ppp}};
}

std::vector<ui::Rect> drawn_bands(const Cover& cover, const Placement& at, float ppp) {
  const std::optional<ui::Rect> box = drawn_within(cover, at, ppp);
  if (!box) return {};
  // Rows of tiles stay apart on the screen only while a texel is not far below a pixel (a tile
  // row's height then outlasts the half pixel a shared edge is rounded by, and the gap of an empty
  // row of tiles outlasts the outward rounding of the rows on each side).
  const float texel = std::min(std::abs(at.across.x + at.across.y), std::abs(at.down.x + at.down.y)) * ppp;
  if (!(texel >= k_band_texel) || !std::isfinite(texel)) return {*box};
  const auto rows = cover.inked_rows();
  const std::size_t n = rows.size();
  // Each row as wide as the rows beside it too: a bilinear sample near its edge reads a texel of
  // the next row.
  std::vector<std::optional<std::array<std::uint32_t, 2>>> span(n);
  for (std::size_t r = 0; r < n; ++r) {
    if (!rows[r]) continue;
    std::array<std::uint32_t, 2> s = *rows[r];
    for (const std::size_t k : {r - 1, r + 1})
      if (k < n && rows[k]) s = {std::min(s[0], (*rows[k])[0]), std::max(s[1], (*rows[k])[1])};
    span[r] = s;
  }
  const auto snap = [ppp](float v) { return std::round(v * ppp) / ppp; };
  std::vector<ui::Rect> out;
  for (std::size_t r = 0; r < n;) {
    if (!span[r]) {
      ++r;
      continue;
    }
    // Rows of one width in a run become one band.
    std::size_t end = r + 1;
    while (end < n && span[end] == span[r]) ++end;
    const bool first = r == 0 || !span[r - 1], last = end == n || !span[end];
    const float v0 = float(r * k_tile) - (first ? 1.0f : 0.0f);
    const float v1 = float(std::min<std::size_t>(end * k_tile, cover.height())) + (last ? 1.0f : 0.0f);
    const ui::Rect b = to_screen(at, float((*span[r])[0]) - 1.0f, v0, float((*span[r])[1]) + 1.0f, v1);
    // The edges a band shares with the next are rounded alike (to the nearest pixel), so that
    // bands never overlap; the outer ones outward.
    const bool rows_down_y = at.across.y == 0.0f;
    const auto outer_min = [&](float v) { return std::floor(v * ppp) / ppp; };
    const auto outer_max = [&](float v) { return std::ceil(v * ppp) / ppp; };
    ui::Rect e{{outer_min(b.min.x), outer_min(b.min.y)}, {outer_max(b.max.x), outer_max(b.max.y)}};
    // Along the axis the rows follow on the screen, which end of the band is its first row.
    const bool flipped = rows_down_y ? at.down.y < 0.0f : at.down.x < 0.0f;
    const bool low_shared = flipped ? !last : !first, high_shared = flipped ? !first : !last;
    float& lo = rows_down_y ? e.min.y : e.min.x;
    float& hi = rows_down_y ? e.max.y : e.max.x;
    if (low_shared) lo = snap(rows_down_y ? b.min.y : b.min.x);
    if (high_shared) hi = snap(rows_down_y ? b.max.y : b.max.x);
    if (lo < hi) out.push_back(e);
    r = end;
  }
  return out;
}

std::vector<ui::Rect> without(ui::Rect area, const std::vector<ui::Rect>& holes, std::size_t max_pieces) {
  std::vector<ui::Rect> pieces{area}, next;
  for (const ui::Rect& hole : holes) {
    next.clear();
    for (const ui::Rect& piece : pieces)
      for (const ui::Rect& part : ui::under_modal::outside(piece, hole)) next.push_back(part);
    if (next.size() > max_pieces) return {area};
    pieces.swap(next);
  }
  return pieces;
}

void set_cuts(Cuts cuts) noexcept { g_cuts = (cuts.holes ? 1u : 0u) | (cuts.unblended ? 2u : 0u) | (cuts.bands ? 4u : 0u); }
Cuts cuts() noexcept {
  const unsigned bits = g_cuts;
  return {(bits & 1u) != 0, (bits & 2u) != 0, (bits & 4u) != 0};
}
void set_enabled(bool on) noexcept { g_cuts = on ? 7u : 0u; }
bool enabled() noexcept { return cuts().holes; }

}  // namespace vt::app_ui::canvas::cover
