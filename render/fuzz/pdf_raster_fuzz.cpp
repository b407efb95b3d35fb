// Rasterising page 0 at 256 px: a raster of its stated size, or one of the listed errors. Under a
// working RGB space other than sRGB, so that every colour kind passes through the colour filter.
#include <cstddef>
#include <cstdint>

#include "color/settings.h"
#include "render/fuzz/check.h"
#include "render/pdf_raster.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vt::color::ColorSettings settings;
  settings.rgb = vt::color::k_adobe_rgb_space;
  vt::render::fuzz::check(vt::color::set_active(settings).has_value(), "the colour settings of the run");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vt::render;
  using fuzz::check;
  const std::span<const std::uint8_t> bytes(data, size);
  const auto r = render_pdf_raster(bytes, 0, 256);
  if (r) {
    check(r->width >= 1 && r->width <= 256 * 8 && r->height >= 1, "a raster side out of range");
    check(r->bytes().size() == std::size_t{r->width} * r->height * 4, "pixels that do not fit the size");
    // Premultiplied: no channel above its alpha.
    const auto b = r->bytes();
    for (std::size_t i = 0; i < b.size(); i += 4)
      check(b[i] <= b[i + 3] && b[i + 1] <= b[i + 3] && b[i + 2] <= b[i + 3], "a pixel that is not premultiplied");
    return 0;
  }
  using K = PdfRasterErrorKind;
  const auto k = r.error().kind;
  check(k == K::unreadable || k == K::page_unavailable || k == K::raster, "an error the raster road cannot give");
  if (k == K::raster) {
    using E = vt::pdf::raster::ErrorKind;
    const auto e = r.error().raster.kind;
    check(e == E::empty_crop_box || e == E::too_large || e == E::bad_scale || e == E::internal, "a raster error out of the list");
  }
  return 0;
}
