/*
 * Rasterises a shading into ink values and a mask of painted pixels. rasterize_shading fixes the
 * scale and size, then lets function_based or Triangles::draw write colour components into an
 * uncleared buffer and mark the mask. The painted pixels' components are packed together,
 * converted to inks in one call and spread back to their places. A pixel's components count just
 * when its mask byte is set, so a drawing step must write both.
 */
#include "prepress/flatten/shade/mesh.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <stdexcept>

namespace vt::prepress::flatten::shade {

std::size_t shading_pixel_cap(std::size_t channels) {
  if (channels <= 4) return k_max_shading_pixels;
  return k_max_shading_pixels * 4 / channels;
}

// An area of 8192 × 8192 units at scale 1 with 4 channels has 2^26 pixels against a cap of 2^24,
// so the scale becomes sqrt(1/4) = 0.5. An empty area or a scale of 0 comes back unchanged, for
// rasterize_shading to refuse by its size check.
double capped_scale(const ::vt::geom::Rect& area, double scale, std::size_t channels) {
  const double units = (area.x1 - area.x0) * (area.y1 - area.y0);
  const double cap = double(shading_pixel_cap(channels));
  if (!(units > 0) || !std::isfinite(units) || !(scale > 0)) return scale;
  if (units * scale * scale <= cap) return scale;
  return std::sqrt(cap / units);
}

std::optional<std::vector<float>> eval(const ShadingFunction& function, std::span<const float> inputs) {
  if (!function) return std::nullopt;
  return function(inputs);
}

void Triangles::draw(const MeshTriangle& t, const ::vt::geom::Affine& to_pixels) {
  const ::vt::geom::Point p0 = to_pixels.apply(t.v[0].p), p1 = to_pixels.apply(t.v[1].p),
                          p2 = to_pixels.apply(t.v[2].p);
  // Twice the signed area; dividing by it makes the weights positive inside the triangle for
  // either winding.
  const double area2 = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
  if (!std::isfinite(area2) || std::abs(area2) < 1e-12) return;
  // Columns are chosen by their centres: x from 1.2 to 4.7 gives ceil(0.7) = 1 and floor(4.2) + 1
  // = 5, so columns 1 to 4 with centres 1.5 to 4.5.
  const auto first = [](double lo, std::size_t) { return std::max(std::ceil(lo - 0.5), 0.0); };
  const auto last = [](double hi, std::size_t size) { return std::min(std::floor(hi - 0.5) + 1, double(size)); };
  const double cx0 = first(std::min({p0.x, p1.x, p2.x}), width), cx1 = last(std::max({p0.x, p1.x, p2.x}), width);
  const double ry0 = first(std::min({p0.y, p1.y, p2.y}), height), ry1 = last(std::max({p0.y, p1.y, p2.y}), height);
  if (!(cx0 < cx1) || !(ry0 < ry1)) return;
  const std::size_t nv = t.v[0].values.size();
  // The vertices' values, a vertex with fewer values contributing 0.
  std::vector<double> vc(3 * nv, 0.0);
  for (std::size_t k = 0; k < 3; ++k)
    for (std::size_t i = 0; i < std::min(nv, t.v[k].values.size()); ++i) vc[k * nv + i] = t.v[k].values[i];
  std::vector<float> mixed(nv);
  // Each weight is linear along a row: the columns where all three can pass are found per row, and
  // only those (with a column to spare each side) are tested with the exact weights.
  const double a0 = -(p2.y - p1.y) / area2, a1 = (p2.y - p0.y) / area2;  // d l / d x
  for (auto row = std::size_t(ry0); row < std::size_t(ry1); ++row) {
    const double y = double(row) + 0.5;
    double lo = cx0, hi = cx1;
    const double x_ref = cx0 + 0.5;
    const double w0 = ((p1.x - x_ref) * (p2.y - y) - (p1.y - y) * (p2.x - x_ref)) / area2;
    const double w1 = ((p0.y - y) * (p2.x - x_ref) - (p0.x - x_ref) * (p2.y - y)) / area2;
    // A weight of −0.5 rising by 0.1 a column reaches 0 five columns on, so lo moves to cx0 + 4. A
    // weight constant along the row empties it if clearly negative; a borderline one is left to
    // the exact test.
    for (const auto& [w, a] : {std::pair{w0, a0}, std::pair{w1, a1}, std::pair{1 - w0 - w1, -a0 - a1}}) {
      // w + a·(col − cx0) ≥ 0 on the columns kept.
      if (a > 0) lo = std::max(lo, cx0 + std::floor(-w / a) - 1);
      else if (a < 0) hi = std::min(hi, cx0 + std::ceil(-w / a) + 2);
      else if (w < -1e-6) hi = lo;
    }
    if (!(lo < hi)) continue;
    for (auto col = std::size_t(lo); col < std::size_t(hi); ++col) {
      const double x = double(col) + 0.5;
      const double l0 = ((p1.x - x) * (p2.y - y) - (p1.y - y) * (p2.x - x)) / area2;
      const double l1 = ((p0.y - y) * (p2.x - x) - (p0.x - x) * (p2.y - y)) / area2;
      const double l2 = 1 - l0 - l1;
      // The tolerance keeps a centre on a shared edge from being lost to rounding by both
      // neighbours, which would leave a gap.
      if (l0 < -1e-9 || l1 < -1e-9 || l2 < -1e-9) continue;
      for (std::size_t i = 0; i < nv; ++i) mixed[i] = float(l0 * vc[i] + l1 * vc[nv + i] + l2 * vc[2 * nv + i]);
      const std::size_t pixel = row * width + col;
      float* dst = components.data() + pixel * u;
      if (function) {
        // The function runs on the interpolated parameter, not at the vertices. Where it fails,
        // the pixel keeps what an earlier triangle painted.
        const auto out = eval(*function, std::span<const float>(mixed).first(std::min<std::size_t>(nv, 1)));
        if (!out) continue;
        for (std::size_t i = 0; i < u; ++i) dst[i] = i < out->size() ? (*out)[i] : 0.0f;
      } else {
        for (std::size_t i = 0; i < u; ++i) dst[i] = i < nv ? mixed[i] : 0.0f;
      }
      painted[pixel] = 1;
    }
  }
}

::vt::geom::Affine area_transform(const ::vt::geom::Rect& area, std::uint32_t width, std::uint32_t height,
                                  double scale) {
  // width and height were rounded up, so the mapped area can exceed the asked one: 10.3 units at
  // scale 2 make 21 pixels, or 10.5 units. scale must be the one stored in ShadedArea, which the
  // cap may have lowered.
  return {double(width) / scale, 0, 0, double(height) / scale, area.x0, area.y0};
}

namespace mesh_detail {

void function_based(const ShadingPaint& sh, const ::vt::geom::Affine& m, Triangles& tri) {
  const ::vt::geom::Affine f = m * sh.function_matrix;
  if (!f.is_invertible() || !sh.function) return;
  const ::vt::geom::Affine inv = f.inverse();
  const auto& d = sh.domain;
  for (std::size_t row = 0; row < tri.height; ++row)
    for (std::size_t col = 0; col < tri.width; ++col) {
      const auto q = inv.apply({double(col) + 0.5, double(row) + 0.5});
      const std::array<float, 2> xy{float(q.x), float(q.y)};
      // The test is negated so that a NaN coordinate is skipped too.
      if (!(d[0] <= xy[0] && xy[0] <= d[1] && d[2] <= xy[1] && xy[1] <= d[3])) continue;
      const auto out = eval(*sh.function, xy);
      if (!out) continue;
      const std::size_t pixel = row * tri.width + col;
      for (std::size_t i = 0; i < tri.u; ++i) tri.components[pixel * tri.u + i] = i < out->size() ? (*out)[i] : 0.0f;
      tri.painted[pixel] = 1;
    }
}

}  // namespace mesh_detail

std::optional<ShadedArea> rasterize_shading(const ShadingPaint& shading, const ::vt::geom::Rect& area,
                                            const CmykConversion* conversion, double scale) {
  switch (shading.type) {
    case ShadingType::function_based:
    case ShadingType::free_form:
    case ShadingType::lattice_form:
    case ShadingType::coons:
    case ShadingType::tensor:
      break;
    default:
      return std::nullopt;
  }
  const std::size_t u = std::max<std::size_t>(1, shading.components);
  const std::size_t n = shading.ink_channels;
  const double s = capped_scale(area, scale, std::max(u, n));
  // A sliver slips past the scale cap: 0.001 × 10^9 units at scale 1 is 10^6 square units, yet
  // rounding the width up to 1 makes 10^9 pixels.
  const double w = std::ceil((area.x1 - area.x0) * s), h = std::ceil((area.y1 - area.y0) * s);
  if (!std::isfinite(w) || !std::isfinite(h) || w < 1 || h < 1) return std::nullopt;
  // The cap keeps the sides far below 2^32 unless the area is a sliver; those are refused.
  if (w > 4294967295.0 || h > 4294967295.0 || w * h > 2.0 * double(shading_pixel_cap(std::max(u, n)))) return std::nullopt;
  ShadedArea out;
  out.width = std::uint32_t(w);
  out.height = std::uint32_t(h);
  out.scale = s;
  const std::size_t pixels = std::size_t(out.width) * out.height;
  try {
    // Only painted pixels' components are ever read, so the buffer is not cleared.
    std::unique_ptr<float[]> components(new float[u * pixels]);
    out.mask.assign(pixels, 0);
    // tri holds views into components and out.mask, so neither may be reallocated while drawing
    // lasts.
    Triangles tri{{components.get(), u * pixels}, out.mask, out.width, out.height, u,
                  shading.function ? &*shading.function : nullptr};
    const ::vt::geom::Affine device{s, 0, 0, s, -area.x0 * s, -area.y0 * s};
    const ::vt::geom::Affine m = device * shading.matrix;
    if (shading.type == ShadingType::function_based) {
      mesh_detail::function_based(shading, m, tri);
    } else if (shading.triangles) {
      shading.triangles([&](const MeshTriangle& t) { tri.draw(t, m); });
    }
    // The painted pixels' components, gathered in pixel order in place, converted in one call.
    std::size_t painted = 0;
    // painted never passes p, so packing forwards does not overwrite a tuple still to be read.
    for (std::size_t p = 0; p < pixels; ++p)
      if (out.mask[p]) {
        if (painted != p) std::copy_n(components.get() + p * u, u, components.get() + painted * u);
        ++painted;
      }
    std::vector<float> inks;
    if (painted > 0 && shading.to_inks)
      inks = shading.to_inks(std::span<const float>(components.get(), painted * u), painted, conversion);
    components.reset();
    // The converted tuples spread back to their pixels in place, from the last one down.
    const std::size_t converted = n > 0 ? std::min(painted, inks.size() / n) : 0;
    inks.resize(n * pixels);
    std::size_t i = painted;
    // Going down keeps i at or below p, so no unread tuple is overwritten. With mask 1, 0, 1, 1,
    // tuple 2 goes to pixel 3, tuple 1 to pixel 2, pixel 1 is cleared and tuple 0 is already in
    // place. A painted pixel without a converted tuple gets 0.
    for (std::size_t p = pixels; p-- > 0;) {
      float* dst = inks.data() + p * n;
      if (!out.mask[p]) {
        std::fill_n(dst, n, 0.0f);
        continue;
      }
      --i;
      if (i == p && i < converted) break;  // every pixel below is painted and in place
      if (i < converted) std::copy_n(inks.data() + i * n, n, dst);
      else std::fill_n(dst, n, 0.0f);
    }
    out.values = std::move(inks);
    for (auto& b : out.mask) b = b ? 255 : 0;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }
  return out;
}

}  // namespace vt::prepress::flatten::shade
