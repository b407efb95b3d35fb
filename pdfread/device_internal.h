#pragma once
// Frame-internal helpers shared by the devices' trampolines.

#include <cstddef>

#include "geom/bezpath.h"
#include "pdfread/shim.h"

namespace vt::pdf::read {

class Cancel;

/// Elements of the reader's path (vt_path_el) into `path`.
void build_path(geom::BezPath& path, const vt_path_el* els, std::size_t n);

/// A cookie for one run, attached to `cancel` while it lives.
struct CookieHold {
  vt_cookie* cookie;
  const Cancel* cancel;
  explicit CookieHold(const Cancel* c);
  ~CookieHold();
  CookieHold(const CookieHold&) = delete;
  CookieHold& operator=(const CookieHold&) = delete;
};

}  // namespace vt::pdf::read
