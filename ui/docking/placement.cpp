/*
 * Turns a window rectangle into one that can still be grabbed on the monitors given. Both
 * `restore` and `kept_reachable` sanitise the rectangle first, so the later arithmetic starts from
 * finite, bounded values. While a valid monitor exists, a rectangle that `reachable` accepts stays
 * put unless its own monitor moved or went away. Otherwise `clamped_into` moves it onto a monitor
 * found by name, by equal rectangle or through `monitor_of`. No state is kept between calls.
 */
#include "ui/docking/placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vt::ui::docking::placement {

namespace {

float bounded(float v, const Bound& b) noexcept { return std::clamp(v, b.low, b.high); }

Bounds bounded(Bounds r) noexcept {
  return {bounded(r.x, k_x), bounded(r.y, k_y), bounded(r.width, k_width), bounded(r.height, k_height)};
}

bool contains(Bounds m, float x, float y) noexcept {
  return m.x <= x && x <= m.x + m.width && m.y <= y && y <= m.y + m.height;
}

// Squared distance from a point to the rectangle, 0 inside it. It is only compared, so no root is
// taken. For a monitor spanning x 0 to 1920 and a point level with it at x 2000, dx is 80 and the
// result 6400.
double distance2(Bounds m, float x, float y) noexcept {
  const double dx = x < m.x ? double(m.x) - x : x > m.x + m.width ? double(x) - (double(m.x) + m.width) : 0.0;
  const double dy = y < m.y ? double(m.y) - y : y > m.y + m.height ? double(y) - (double(m.y) + m.height) : 0.0;
  return dx * dx + dy * dy;
}

bool same_rect(Bounds a, Bounds b) noexcept { return a == b; }

bool valid_bounds(Bounds b) noexcept { return valid(Monitor{std::nullopt, b, 1.0f}); }

}  // namespace

bool valid(const Monitor& m) noexcept {
  for (const float v : {m.rect.x, m.rect.y, m.rect.width, m.rect.height})
    if (!std::isfinite(v) || std::fabs(v) > k_max_monitor_coordinate) return false;
  return m.rect.width > 0.0f && m.rect.height > 0.0f;
}

Bounds sanitized(Bounds r) noexcept {
  // The finite test has to come before the clamp, because a NaN passes `std::clamp` unchanged. An
  // infinite width becomes the fallback 420, not the upper limit 16384.
  auto one = [](float v, const Bound& b) { return bounded(std::isfinite(v) ? v : b.fallback, b); };
  return {one(r.x, k_x), one(r.y, k_y), one(r.width, k_width), one(r.height, k_height)};
}

std::optional<Monitor> monitor_of(std::span<const Monitor> monitors, Bounds r) {
  const float cx = r.x + r.width / 2, cy = r.y + r.height / 2;
  const Monitor* nearest = nullptr;
  double best = std::numeric_limits<double>::infinity();
  for (const Monitor& m : monitors) {
    if (!valid(m)) continue;
    if (contains(m.rect, cx, cy)) return m;
    // A centre that is not finite is near nothing: the first valid monitor answers.
    const double d = distance2(m.rect, cx, cy);
    if (!nearest || d < best) {
      nearest = &m;
      best = d;
    }
  }
  if (!nearest) return std::nullopt;
  return *nearest;
}

bool reachable(Bounds r, std::span<const Monitor> monitors) noexcept {
  for (const Monitor& m : monitors) {
    if (!valid(m)) continue;
    const Bounds b = m.rect;
    // Negative when the two do not overlap. A window 420 wide at x 1900 on a monitor ending at
    // 1920 has 20 points across, under the 40 required.
    const float across = std::min(r.x + r.width, b.x + b.width) - std::max(r.x, b.x);
    const float band = std::min(r.y + k_reach_band, b.y + b.height) - std::max(r.y, b.y);
    if (across >= std::min(r.width, k_reach_width) && band >= k_reach_band_min) return true;
  }
  return false;
}

Bounds clamped_into(Bounds r, Bounds m) noexcept {
  const float w = std::min(r.width, m.width), h = std::min(r.height, m.height);
  // For a window 420 wide at x 1900 on a monitor from 0 to 1920, min gives 1500. max comes last,
  // so the monitor's left edge has the final word.
  float x = std::max(std::min(r.x, m.x + m.width - w), m.x);
  float y = std::max(std::min(r.y, m.y + m.height - h), m.y);
  // A NaN passes through min and max. `restore` can produce one: a tiny stored width overflows the
  // scale to infinity, and infinity times a zero offset is NaN.
  if (!std::isfinite(x)) x = 0.0f;
  if (!std::isfinite(y)) y = 0.0f;
  return bounded(Bounds{x, y, w, h});
}

Bounds kept_reachable(Bounds r, std::span<const Monitor> monitors) {
  r = sanitized(r);
  if (reachable(r, monitors)) return r;
  const std::optional<Monitor> m = monitor_of(monitors, r);
  return m ? clamped_into(r, m->rect) : r;
}

Bounds restore(Bounds r, const std::optional<Monitor>& stored, std::span<const Monitor> monitors,
               const std::optional<Corners>& main, const std::optional<Extent>& main_monitor_size) {
  r = sanitized(r);
  const bool main_known = main && std::isfinite(main->min_x) && std::isfinite(main->min_y) &&
                          std::isfinite(main->max_x) && std::isfinite(main->max_y);
  // This is what lets the results of `monitor_of` and `find_if` below be dereferenced without a
  // check.
  const bool any = std::any_of(monitors.begin(), monitors.end(), [](const Monitor& m) { return valid(m); });
  if (!any) {
    const std::optional<Extent>& s = main_monitor_size;
    if (!s || !std::isfinite(s->width) || !std::isfinite(s->height) || s->width < 1.0f || s->height < 1.0f ||
        !main_known)
      return r;
    // The desktop as a grid of monitors of the main one's size from the origin: the window goes
    // onto the cell holding the main window's centre.
    const float cx = (main->min_x + main->max_x) / 2, cy = (main->min_y + main->max_y) / 2;
    // floor, not truncation, so negative coordinates land in the right cell: a centre at -100 with
    // width 1920 gives cell -1, spanning -1920 to 0.
    const Bounds cell{s->width * std::floor(cx / s->width), s->height * std::floor(cy / s->height), s->width,
                      s->height};
    return clamped_into(r, cell);
  }
  Monitor target;
  if (main_known) {
    const float w = std::max(main->max_x - main->min_x, 1.0f), h = std::max(main->max_y - main->min_y, 1.0f);
    target = *monitor_of(monitors, Bounds{main->min_x, main->min_y, w, h});
  } else {
    target = *std::find_if(monitors.begin(), monitors.end(), [](const Monitor& m) { return valid(m); });
  }
  if (!stored) return reachable(r, monitors) ? r : clamped_into(r, target.rect);

  const Monitor* counterpart = nullptr;
  if (stored->name)
    for (const Monitor& m : monitors)
      if (valid(m) && m.name && *m.name == *stored->name) {
        counterpart = &m;
        break;
      }
  if (!counterpart)
    for (const Monitor& m : monitors)
      if (valid(m) && same_rect(m.rect, stored->rect)) {
        counterpart = &m;
        break;
      }
  const Bounds s = stored->rect;
  const bool stored_valid = valid_bounds(s);
  if (counterpart && same_rect(counterpart->rect, s))
    return reachable(r, monitors) ? r : clamped_into(r, counterpart->rect);
  if (counterpart) {
    const Bounds c = counterpart->rect;
    // Only the offset is scaled; the window keeps its size. If the monitor went from 1920 wide at
    // 0 to 3840 wide at 1920, a window at 480 goes to 1920 + 480 * 2 = 2880.
    const float sx = stored_valid ? c.width / s.width : 1.0f, sy = stored_valid ? c.height / s.height : 1.0f;
    return clamped_into({c.x + (r.x - s.x) * sx, c.y + (r.y - s.y) * sy, r.width, r.height}, c);
  }
  // The offset moves to the target unscaled: a window at 2020 on a lost monitor at 1920 opens 100
  // from the target's left edge.
  const float ox = stored_valid ? r.x - s.x : 0.0f, oy = stored_valid ? r.y - s.y : 0.0f;
  return clamped_into({target.rect.x + ox, target.rect.y + oy, r.width, r.height}, target.rect);
}

}  // namespace vt::ui::docking::placement
