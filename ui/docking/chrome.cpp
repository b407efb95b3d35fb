#include "ui/docking/chrome.h"

#include <cmath>
#include <vector>

namespace vt::ui::docking::chrome {

Truncated truncated(std::string_view text, float max_width, const std::function<float(std::string_view)>& width) {
  if (!(max_width >= 0.0f)) max_width = 0.0f;
  if (width(text) <= max_width) return {std::string(text), false};
  // Character starts: a byte that is not a UTF-8 continuation byte.
  std::vector<std::size_t> cuts;
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
  // The longest prefix that fits with the mark: the widths grow with the prefix.
  std::size_t lo = 0, hi = cuts.size();
  std::string candidate;
  auto fits = [&](std::size_t n) {
    candidate.assign(text.substr(0, cuts[n]));
    candidate += k_ellipsis;
    return width(candidate) <= max_width;
  };
  if (cuts.empty() || !fits(0)) return {std::string(), true};
  while (hi - lo > 1) {
    const std::size_t mid = (lo + hi) / 2;
    if (fits(mid)) lo = mid;
    else hi = mid;
  }
  std::string out(text.substr(0, cuts[lo]));
  out += k_ellipsis;
  return {std::move(out), true};
}

}  // namespace vt::ui::docking::chrome
