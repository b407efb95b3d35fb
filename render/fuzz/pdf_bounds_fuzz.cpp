// Measuring page 0 and its boxes: finite fractions, boxes of positive size.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "render/fuzz/check.h"
#include "render/pdf_bounds.h"
#include "render/pdf_raster.h"

// An empty result passes, since arbitrary bytes need not hold a page; the promises apply to
// answers that are given.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vt::render;
  using fuzz::check;
  const std::span<const std::uint8_t> bytes(data, size);
  if (const auto b = page_content_bounds(bytes, 0)) {
    for (const double v : *b) check(std::isfinite(v), "a bound that is not finite");
    // The order is x0, y0, x1, y1, and equal edges fail as well.
    check((*b)[2] > (*b)[0] && (*b)[3] > (*b)[1], "bounds without area");
  }
  // Each crop kind is asked separately, so one without a box does not end the run.
  for (const auto crop : {vt::doc::PdfCrop::trim, vt::doc::PdfCrop::media, vt::doc::PdfCrop::content_all}) {
    if (const auto box = pdf_crop_box(bytes, 0, crop)) {
      for (const double v : box->rect) check(std::isfinite(v), "a box fraction that is not finite");
      check(box->width > 0 && box->height > 0, "a box without size");
    }
  }
  return 0;
}
