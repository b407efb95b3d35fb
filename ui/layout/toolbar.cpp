/*
 * Decides which leading items of a row stay visible and which indices overflow. It validates every
 * size, tries the whole row without a button, and only then sets the button's width aside and
 * fills the rest from the left.
 */
#include "ui/layout/toolbar.h"

#include <cmath>

namespace vt::ui::layout {

namespace {

bool within(double v, bool zero_allowed) noexcept {
  return std::isfinite(v) && (zero_allowed ? v >= 0.0 : v > 0.0) && v <= k_max_toolbar_extent;
}

}  // namespace

std::optional<ToolbarFit> fit_toolbar(std::span<const float> widths, float available, float gap, float button) {
  // 1.
  if (widths.size() > k_max_toolbar_items) return std::nullopt;
  if (!within(available, true) || !within(gap, true) || !within(button, false)) return std::nullopt;
  for (const float w : widths)
    if (!within(w, false)) return std::nullopt;
  const double room_all = available;
  // 2.
  double total = 0.0;
  for (const float w : widths) total += w;
  // The empty check keeps the unsigned size() - 1 from wrapping.
  if (!widths.empty()) total += double(gap) * double(widths.size() - 1);
  ToolbarFit fit;
  if (total <= room_all) {
    fit.shown.reserve(widths.size());
    for (std::size_t i = 0; i < widths.size(); ++i) fit.shown.emplace_back(i, widths[i]);
    return fit;
  }
  // 3.
  if (available < button) return std::nullopt;
  // 4. Each item taken costs its width and one gap, the last gap standing before the button.
  const double room = room_all - double(button);
  double sum = 0.0;
  std::size_t taken = 0;
  // With widths 100, 100, 100, available 260, gap 10 and button 30, total is 320 and room 230:
  // sums of 110 and 220 fit, 330 does not, so item 2 overflows.
  while (taken < widths.size() && sum + double(widths[taken]) + double(gap) <= room) {
    sum += double(widths[taken]) + double(gap);
    ++taken;
  }
  fit.shown.reserve(taken);
  for (std::size_t i = 0; i < taken; ++i) fit.shown.emplace_back(i, widths[i]);
  fit.overflow.reserve(widths.size() - taken);
  for (std::size_t i = taken; i < widths.size(); ++i) fit.overflow.push_back(i);
  fit.overflow_button = button;
  return fit;
}

}  // namespace vt::ui::layout
