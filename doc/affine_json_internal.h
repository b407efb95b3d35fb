#pragma once
// The stored form of an affine transform inside this folder's records: [a, b, c, d, e, f], exactly
// six numbers. Used through a schema's custom entry, since the transform is the geometry's type.

#include "base/json.h"
#include "geom/affine.h"

namespace vt::doc::stored {

inline void write_affine(base::json::Out& o, const geom::Affine& m) {
  base::json::Codec<std::array<double, 6>>::write(o, m.as_coeffs());
}

inline base::json::Status read_affine(const base::json::Value& v, geom::Affine& out) {
  std::array<double, 6> c{};
  if (auto s = base::json::Codec<std::array<double, 6>>::read(v, c); !s) return s;
  out = {c[0], c[1], c[2], c[3], c[4], c[5]};
  return {};
}

}  // namespace vt::doc::stored
