// Right-to-left layout of arbitrary names (document titles and style names come from files): the
// first bytes choose the wrapping and the sections, the rest is the text, valid UTF-8 or not.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app-ui/kit/rtl/rtl.h"

namespace {
class FixedMetrics final : public vt::app_ui::rtl::Metrics {
 public:
  float advance(const vt::app_ui::rtl::TextFormat&, char32_t c) override { return c % 7 == 0 ? 0.0f : 3.0f + c % 5; }
  float row_height(const vt::app_ui::rtl::TextFormat& f) override { return f.size; }
  bool has_glyph(const vt::app_ui::rtl::TextFormat&, char32_t) override { return true; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vt::app_ui::rtl;
  if (size < 4) return 0;
  LayoutJob job;
  job.text.assign(reinterpret_cast<const char*>(data + 4), size - 4);
  job.wrap.max_width = data[0] == 255 ? std::nanf("") : data[0] * 2.0f;
  job.wrap.max_rows = data[1] % 5;
  job.wrap.break_anywhere = data[2] & 1;
  job.halign = static_cast<Align>(data[2] % 3);
  // Up to eight sections over the text, in any order and overlapping.
  const std::uint32_t n = static_cast<std::uint32_t>(job.text.size());
  for (std::uint32_t i = 0; i < (data[3] & 7u); ++i) {
    Section s;
    s.begin = n ? (i * 37u + data[3]) % (n + 1) : 0;
    s.end = s.begin + (n ? (i * 11u) % (n + 1) : 0);
    job.sections.push_back(s);
  }
  FixedMetrics m;
  const Galley g = lay_out(job, m, 1.0f);
  if (!std::isfinite(g.size.y)) __builtin_trap();
  for (const Row& r : g.rows)
    for (const Run& run : r.runs)
      if (run.section >= job.sections.size()) __builtin_trap();
  (void)may_have_rtl(job.text);
  (void)isolate(job.text);
  return 0;
}
