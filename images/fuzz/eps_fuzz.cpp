// The EPS readers on arbitrary bytes: sections, the box scans, the sizes and the proxy. The proxy's
// picture must have the pixel size reported for it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "images/codec.h"
#include "images/eps.h"
#include "images/fuzz/limits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vt::images;
  using vt::images::fuzz::check;
  const eps::Bytes bytes(data, size);
  const auto s = eps::sections(bytes);
  check(s.postscript.size() <= size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)eps::trailer_box(text, "%%BoundingBox:");
  (void)eps::parse_box(text.substr(0, 256));
  const auto box = eps::bounding_box(bytes);
  if (box) check(box->x0 < box->x1 && box->y0 < box->y1);
  const auto pixels = eps::eps_pixel_size(bytes);
  // The proxy drawing costs a canvas of up to 4,000 × 4,000: kept for inputs with a preview or a
  // small box, as the lowered limit of the other targets would not hold it.
  if (pixels && !s.preview && std::uint64_t{pixels->width} * pixels->height <= (std::uint64_t{1} << 20)) {
    const auto proxy = eps::eps_proxy(bytes);
    check(proxy.has_value());
    if (const auto image = codec::decode(proxy->bytes, codec::Target::rgba8, fuzz::k_limits))
      check(image->width == pixels->width && image->height == pixels->height);
  }
  // The interpreter alone, on a small canvas.
  std::vector<std::uint8_t> canvas(64 * 32 * 4);
  (void)eps::render_rectangles(text, eps::Box{0, 0, 16, 8}, 4, 64, 32, &canvas);
  return 0;
}
