// The SVG bounds on arbitrary bytes: SVGZ inflation and the preflight (the parser itself is
// librsvg's, behind them). Offsets of left-out references must lie inside the document.
#include <cstddef>
#include <cstdint>
#include <strings.h>

#include "images/fuzz/limits.h"
#include "images/svg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vt::images;
  using vt::images::fuzz::check;
  const auto doc = svg_data(SvgBytesView(data, size));
  if (!doc) return 0;
  check(doc->bytes().size() <= k_svg_max_bytes);
  const auto report = svg_preflight_report(doc->bytes());
  check(report.events <= k_svg_max_events);
  for (const std::size_t at : report.left_out)
    check(at + 5 <= doc->bytes().size() && strncasecmp(reinterpret_cast<const char*>(doc->bytes().data()) + at, "data:", 5) == 0);
  return 0;
}
