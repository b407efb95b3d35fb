#pragma once
// Clipper 6.4 as the oracle of the arrangement tests: the same flattened input, its own sweep.

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <vector>

#include "geom/bezpath.h"

namespace vt::prepress::flatten::geom::testing {

inline constexpr double k_oracle_scale = 1e6;

inline ClipperLib::Paths to_clipper(const ::vt::geom::BezPath& path, double tolerance) {
  ClipperLib::Paths out;
  ::vt::geom::flatten(path, tolerance, [&](const ::vt::geom::PathEl& el) {
    if (el.kind == ::vt::geom::PathElKind::move_to) out.emplace_back();
    if (el.kind == ::vt::geom::PathElKind::close_path) return;
    if (out.empty()) out.emplace_back();
    out.back().emplace_back(static_cast<ClipperLib::cInt>(std::llround(el.p[0].x * k_oracle_scale)),
                            static_cast<ClipperLib::cInt>(std::llround(el.p[0].y * k_oracle_scale)));
  });
  return out;
}

inline ClipperLib::PolyFillType fill_of(bool even_odd) {
  return even_odd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
}

/// One path alone under its fill rule, as Clipper's union of it.
inline ClipperLib::Paths filled(const ClipperLib::Paths& p, bool even_odd) {
  ClipperLib::Clipper c;
  c.AddPaths(p, ClipperLib::ptSubject, true);
  ClipperLib::Paths out;
  c.Execute(ClipperLib::ctUnion, out, fill_of(even_odd), fill_of(even_odd));
  return out;
}

inline ClipperLib::Paths op(ClipperLib::ClipType type, const ClipperLib::Paths& a, const ClipperLib::Paths& b) {
  ClipperLib::Clipper c;
  c.AddPaths(a, ClipperLib::ptSubject, true);
  c.AddPaths(b, ClipperLib::ptClip, true);
  ClipperLib::Paths out;
  c.Execute(type, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  return out;
}

/// The area in page units (signed areas summed: Clipper's results run outer one way, holes the other).
inline double area_of(const ClipperLib::Paths& p) {
  double a = 0.0;
  for (const auto& path : p) a += ClipperLib::Area(path);
  return std::fabs(a) / (k_oracle_scale * k_oracle_scale);
}

}  // namespace vt::prepress::flatten::geom::testing
