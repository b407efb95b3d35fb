// PDF bytes separated at the preview's lowest resolution, and their text read as a PDF text string.
// No fault; a separation has one plane per ink, at most 36, each of its pixel count, within the
// pixel budget; the text is UTF-8 without control characters.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/fault.h"
#include "base/utf8.h"
#include "prepress/plates.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vt::prepress;
  const std::string text = pdf_text(std::string_view(reinterpret_cast<const char*>(data), size));
  VT_CHECK(vt::base::utf8::is_valid(text), "a PDF text is UTF-8");
  for (const char c : text) VT_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "no control characters");

  PlateOptions options;
  options.fallback.kind = FallbackProfile::Kind::none;
  const auto p = plates({data, size}, 0, 9, options);
  if (!p) return 0;
  VT_CHECK(p->planes.size() == p->inks.inks().size(), "one plane per ink");
  VT_CHECK(p->planes.size() <= k_max_plates, "at most 36 plates");
  VT_CHECK(double(p->width) * p->height <= k_pixel_budget + 2 * k_max_plate_side + 1, "within the pixel budget");
  for (const auto& plane : p->planes) VT_CHECK(plane.size() == std::size_t{p->width} * p->height, "whole planes");
  return 0;
}
