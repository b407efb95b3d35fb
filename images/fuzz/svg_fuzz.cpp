// The SVG bounds on arbitrary bytes: SVGZ inflation and the preflight (the parser itself is
// librsvg's, behind them), and the rewrite that leaves embedded images out.
#include <cstddef>
#include <cstdint>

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
  for (const std::size_t i : report.left_out) check(i < report.data_images);
  if (report.ok && !report.left_out.empty()) (void)svg_without(doc->bytes(), report.left_out);
  return 0;
}
