#include "prepress/flatten/shade/mesh.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

namespace vt::prepress::flatten::shade {

std::size_t shading_pixel_cap(std::size_t channels) {
  if (channels <= 4) return k_max_shading_pixels;
  return k_max_shading_pixels * 4 / channels;
}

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
  const double area2 = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
  if (!std::isfinite(area2) || std::abs(area2) < 1e-12) return;
  const auto first = [](double lo, std::size_t) { return std::max(std::ceil(lo - 0.5), 0.0); };
  const auto last = [](double hi, std::size_t size) { return std::min(std::floor(hi - 0.5) + 1, double(size)); };
  const double cx0 = first(std::min({p0.x, p1.x, p2.x}), width), cx1 = last(std::max({p0.x, p1.x, p2.x}), width);
  const double ry0 = first(std::min({p0.y, p1.y, p2.y}), height), ry1 = last(std::max({p0.y, p1.y, p2.y}), height);
  if (!(cx0 < cx1) || !(ry0 < ry1)) return;
  const std::size_t nv = t.v[0].values.size();
  std::vector<float> mixed(nv);
  const auto value = [&](std::size_t vertex, std::size_t i) {
    const auto& vs = t.v[vertex].values;
    return i < vs.size() ? double(vs[i]) : 0.0;
  };
  for (auto row = std::size_t(ry0); row < std::size_t(ry1); ++row)
    for (auto col = std::size_t(cx0); col < std::size_t(cx1); ++col) {
      const double x = double(col) + 0.5, y = double(row) + 0.5;
      const double l0 = ((p1.x - x) * (p2.y - y) - (p1.y - y) * (p2.x - x)) / area2;
      const double l1 = ((p0.y - y) * (p2.x - x) - (p0.x - x) * (p2.y - y)) / area2;
      const double l2 = 1 - l0 - l1;
      if (l0 < -1e-9 || l1 < -1e-9 || l2 < -1e-9) continue;
      for (std::size_t i = 0; i < nv; ++i) mixed[i] = float(l0 * value(0, i) + l1 * value(1, i) + l2 * value(2, i));
      std::span<const float> out = mixed;
      std::optional<std::vector<float>> evaluated;
      if (function) {
        evaluated = eval(*function, std::span<const float>(mixed).first(std::min<std::size_t>(nv, 1)));
        if (!evaluated) continue;
        out = *evaluated;
      }
      const std::size_t pixel = row * width + col;
      float* dst = components.data() + pixel * u;
      for (std::size_t i = 0; i < u; ++i) dst[i] = i < out.size() ? out[i] : 0.0f;
      painted[pixel] = 1;
    }
}

::vt::geom::Affine area_transform(const ::vt::geom::Rect& area, std::uint32_t width, std::uint32_t height,
                                  double scale) {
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
    std::vector<float> components(u * pixels, 0.0f);
    out.mask.assign(pixels, 0);
    Triangles tri{components, out.mask, out.width, out.height, u,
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
    for (std::size_t p = 0; p < pixels; ++p)
      if (out.mask[p]) {
        if (painted != p) std::copy_n(components.begin() + std::ptrdiff_t(p * u), u,
                                      components.begin() + std::ptrdiff_t(painted * u));
        ++painted;
      }
    std::vector<float> inks;
    if (painted > 0 && shading.to_inks)
      inks = shading.to_inks(std::span<const float>(components).first(painted * u), painted, conversion);
    components = {};
    out.values.assign(n * pixels, 0.0f);
    std::size_t next = 0;
    for (std::size_t p = 0; p < pixels && n > 0 && (next + 1) * n <= inks.size(); ++p)
      if (out.mask[p]) {
        std::copy_n(inks.begin() + std::ptrdiff_t(next * n), n, out.values.begin() + std::ptrdiff_t(p * n));
        ++next;
      }
    for (auto& b : out.mask) b = b ? 255 : 0;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }
  return out;
}

}  // namespace vt::prepress::flatten::shade
