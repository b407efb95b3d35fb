#include "ui/tabs.h"

#include <algorithm>
#include <cmath>

namespace vt::ui::tabs {

namespace {

using Shown = std::vector<std::pair<std::size_t, float>>;

// 2. An index past the list is a tab of width 0; every width is made safe where it is read, so the
// functions allocate nothing beyond their results.
double width_of(std::span<const float> widths, std::size_t i) noexcept {
  return i < widths.size() ? extent(widths[i]) : 0.0;
}

// 3. The width of a tab of natural width `w` under cap `c`.
double capped(double w, double c, double min) noexcept { return std::min(w, std::max(c, std::min(w, min))); }

/// Sets the widths of the tabs already listed in `out` (their indices in place).
void squeeze_in_place(std::span<const float> widths, Shown& out, double available, double min) {
  if (out.empty()) return;
  const auto total_at = [&](double cap) {
    double sum = 0.0;
    for (const auto& [i, w] : out) sum += capped(width_of(widths, i), cap, min);
    return sum;
  };
  // 4.
  double high = min;
  for (const auto& [i, w] : out) high = std::max(high, width_of(widths, i));
  double cap = high;
  if (total_at(high) > available) {
    // 5.
    double low = min;
    for (int step = 0; step < k_squeeze_steps; ++step) {
      const double mid = low + (high - low) * 0.5;
      if (total_at(mid) > available)
        high = mid;
      else
        low = mid;
    }
    cap = low;
  }
  // 6.
  double remaining = available;
  for (auto& [i, w] : out) {
    // Rounded down to a float, so that the tabs given never sum past the room even where a float's
    // step is coarser than the strip's rounding.
    const double given = std::min(capped(width_of(widths, i), cap, min), remaining);
    w = float(given);
    if (double(w) > given) w = std::nextafter(w, 0.0f);
    remaining = std::max(0.0, remaining - double(w));
  }
}

}  // namespace

float extent(float v) noexcept {
  if (!std::isfinite(v)) return 0.0f;
  return std::clamp(v, 0.0f, k_max_extent);
}

Shown squeeze(std::span<const float> widths, std::span<const std::size_t> indices, float available, float min_width) {
  Shown out;
  out.reserve(indices.size());
  for (const std::size_t i : indices) out.emplace_back(i, 0.0f);
  squeeze_in_place(widths, out, extent(available), extent(min_width));
  return out;
}

TabFit fit(std::span<const float> widths, std::size_t active, float available, float min_width, float button) {
  // 1.
  const std::size_t n = widths.size();
  const double avail = extent(available);
  const double min = extent(min_width);
  TabFit out;
  // 2.
  double total = 0.0;
  for (std::size_t i = 0; i < n; ++i) total += width_of(widths, i);
  if (total <= avail) {
    out.shown.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.shown.emplace_back(i, float(width_of(widths, i)));
    return out;
  }
  // 3.
  if (n == 1) {
    out.shown.emplace_back(0, float(avail));
    return out;
  }
  // 4.
  double min_total = 0.0;
  for (std::size_t i = 0; i < n; ++i) min_total += std::min(width_of(widths, i), min);
  if (min_total <= avail) {
    out.shown.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.shown.emplace_back(i, 0.0f);
    squeeze_in_place(widths, out.shown, avail, min);
    return out;
  }
  // 5.1, 5.2
  const std::size_t kept = std::min(active, n - 1);
  const double bar = std::min<double>(extent(button), avail);
  const double room = avail - bar;
  // 5.3 The active tab first, then the others in index order; a tab left out does not end the walk.
  double sum = std::min(width_of(widths, kept), min);
  out.shown.emplace_back(kept, 0.0f);
  for (std::size_t i = 0; i < n; ++i) {
    if (i == kept) continue;
    const double candidate = sum + std::min(width_of(widths, i), min);
    if (candidate <= room) {
      sum = candidate;
      out.shown.emplace_back(i, 0.0f);
    } else {
      out.overflow.push_back(i);
    }
  }
  // 5.4 The active tab moves to its place among the ascending others.
  const auto place = std::find_if(out.shown.begin() + 1, out.shown.end(), [&](const auto& s) { return s.first > kept; });
  std::rotate(out.shown.begin(), out.shown.begin() + 1, place);
  // 5.5
  squeeze_in_place(widths, out.shown, room, min);
  out.overflow_button = float(bar);
  return out;
}

}  // namespace vt::ui::tabs
