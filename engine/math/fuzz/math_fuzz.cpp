// Arbitrary notation through the parser, the layout and the SVG writer: every input gives a picture
// of finite size that starts and ends as one svg element and holds no character XML 1.0 forbids.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/math/typeset.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vt::engine::math::Picture p = vt::engine::math::to_svg(text, 12);
  require(std::isfinite(p.width) && std::isfinite(p.height) && p.width >= 0 && p.height >= 0);
  require(p.svg.starts_with("<svg ") && p.svg.ends_with("</svg>"));
  for (const char c : p.svg) {
    const auto u = static_cast<unsigned char>(c);
    require(u >= 0x20 || u == 0x09 || u == 0x0A || u == 0x0D);
  }
  require(p.svg.find("\xef\xbf\xbe") == std::string_view::npos && p.svg.find("\xef\xbf\xbf") == std::string_view::npos);
  return 0;
}
