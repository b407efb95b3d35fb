/*
 * Text fitting and window geometry that keep no state between calls. Text that is too wide is cut
 * by a binary search over its character starts, measured through the caller's callbacks. A resize
 * has two steps: `make` records the start rectangle and the pointer's offset at the grab, then
 * `rect` works from that unchanged start for each pointer position, so rounding does not build up
 * over a drag. The hit test returns the first match in stacking order. Unusable numbers give no
 * value, `Nowhere` or the unchanged rectangle.
 */
#include "ui/docking/chrome.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/interact.h"

namespace vt::ui::docking::chrome {

Truncated truncated(std::string_view text, float max_width, const std::function<float(std::string_view)>& width) {
  return truncated(text, max_width, width, [](std::string_view s) { return std::string(s); });
}

Truncated truncated(std::string_view text, float max_width, const std::function<float(std::string_view)>& width,
                    const std::function<std::string(std::string_view)>& shape) {
  // Written as a negation so that NaN as well as a negative width becomes 0.
  if (!(max_width >= 0.0f)) max_width = 0.0f;
  std::string whole = shape(text);
  if (width(whole) <= max_width) return {std::move(whole), false};
  // Character starts: a byte that is not a UTF-8 continuation byte.
  std::vector<std::size_t> cuts;
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
  // The longest prefix that fits with the mark: the widths grow with the prefix.
  std::size_t lo = 0, hi = cuts.size();
  std::string candidate;
  // `fits(n)` measures the first n characters plus the mark, and n must be below `cuts.size()`.
  // With cuts {0, 1, 3}, `fits(2)` tries the first three bytes, which are two characters. Shaping
  // comes after the mark is added, since it may change the width.
  auto fits = [&](std::size_t n) {
    candidate.assign(text.substr(0, cuts[n]));
    candidate += k_ellipsis;
    return width(shape(candidate)) <= max_width;
  };
  if (cuts.empty() || !fits(0)) return {std::string(), true};
  // `lo` is known to fit, while `hi` is either known not to fit or the untested end. At least the
  // last character is therefore dropped.
  while (hi - lo > 1) {
    const std::size_t mid = (lo + hi) / 2;
    if (fits(mid)) lo = mid;
    else hi = mid;
  }
  std::string out(text.substr(0, cuts[lo]));
  out += k_ellipsis;
  return {shape(out), true};
}

}  // namespace vt::ui::docking::chrome

namespace vt::ui::docking::chrome {

Rect clamp(Rect r, Rect b) {
  if (!usable_rect(b)) return r;
  const float w = std::min(std::max(r.width(), 1.0f), b.width());
  const float h = std::min(std::max(r.height(), 1.0f), b.height());
  // The size is already limited to the bounds, so the upper limit cannot fall below `b.min.x`.
  // With bounds 0 to 100, a rectangle from 80 to 120 keeps its width of 40 and moves to 60.
  const float x = std::min(std::max(r.min.x, b.min.x), b.max.x - w);
  const float y = std::min(std::max(r.min.y, b.min.y), b.max.y - h);
  return {{x, y}, {x + w, y + h}};
}

}  // namespace vt::ui::docking::chrome

namespace vt::ui::docking::resize {

namespace {
bool finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool finite(Rect r) { return finite(r.min) && finite(r.max); }
bool finite(Extent e) { return std::isfinite(e.width) && std::isfinite(e.height); }

/// The moving edge along one axis: `lo`/`hi` the start's edges, `b0`/`b1` the bounds'.
std::optional<std::pair<float, float>> axis(int d, float lo, float hi, float b0, float b1, float wanted, float min,
                                            float max) {
  if (d == 0) return std::pair{lo, hi};
  if (d > 0) {
    // The fixed edge `lo` sets the range: with lo 100, min 50, max 400 and b1 300, the edge may
    // lie from 150 to 300. An empty range must return first because `std::clamp` is undefined when
    // its limits are reversed.
    const float a = lo + min, z = std::min(lo + max, b1);
    if (a > z) return std::nullopt;
    return std::pair{lo, std::clamp(wanted, a, z)};
  }
  const float a = std::max(hi - max, b0), z = hi - min;
  if (a > z) return std::nullopt;
  return std::pair{std::clamp(wanted, a, z), hi};
}
}  // namespace

std::optional<AnchoredResize> AnchoredResize::make(Rect s, Vec2 p, int dx, int dy) {
  if (!finite(s) || !(s.width() > 0.0f) || !(s.height() > 0.0f) || !finite(p)) return std::nullopt;
  if (dx < -1 || dx > 1 || dy < -1 || dy > 1 || (dx == 0 && dy == 0)) return std::nullopt;
  // The offset keeps the edge from jumping to the pointer: an edge at 300 grabbed at 304 goes to
  // 346 when the pointer reaches 350. For a direction of 0 the offset is stored too, but `axis`
  // ignores it.
  const Vec2 grabbed{dx >= 0 ? s.max.x : s.min.x, dy >= 0 ? s.max.y : s.min.y};
  return AnchoredResize{s, dx, dy, {p.x - grabbed.x, p.y - grabbed.y}};
}

std::optional<Rect> AnchoredResize::rect(Vec2 p, Rect b, Extent min, Extent max) const {
  if (!finite(p) || !finite(b) || !(b.width() > 0.0f) || !(b.height() > 0.0f)) return std::nullopt;
  if (!finite(min) || !(min.width > 0.0f) || !(min.height > 0.0f)) return std::nullopt;
  if (!finite(max) || max.width < min.width || max.height < min.height) return std::nullopt;
  const Rect& s = start;
  if (s.min.x < b.min.x || s.min.y < b.min.y || s.max.x > b.max.x || s.max.y > b.max.y) return std::nullopt;
  if (s.width() < min.width || s.height() < min.height) return std::nullopt;
  const Vec2 wanted{p.x - offset.x, p.y - offset.y};
  // Subtracting two finite floats can still overflow to infinity.
  if (!finite(wanted)) return std::nullopt;
  const auto x = axis(dx, s.min.x, s.max.x, b.min.x, b.max.x, wanted.x, min.width, max.width);
  const auto y = axis(dy, s.min.y, s.max.y, b.min.y, b.max.y, wanted.y, min.height, max.height);
  if (!x || !y) return std::nullopt;
  return Rect{{x->first, y->first}, {x->second, y->second}};
}

}  // namespace vt::ui::docking::resize

namespace vt::ui::docking::desktop {

WindowHit window_at(std::span<const std::pair<PanelId, Rect>> windows, std::size_t above, std::optional<Rect> main,
                    const std::optional<PanelId>& skip, Vec2 p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return Nowhere{};
  // `above` may exceed the number of windows; the limit keeps both searches inside the span.
  const std::size_t split = std::min(above, windows.size());
  auto search = [&](std::size_t from, std::size_t to) -> std::optional<WindowHit> {
    for (std::size_t i = from; i < to; ++i) {
      const auto& [panel, r] = windows[i];
      // A skipped window does not block the point, so whatever lies below it can still be found.
      if (vt::ui::contains(r, p) && (!skip || *skip != panel)) return OnPanel{panel, {p.x - r.min.x, p.y - r.min.y}};
    }
    return std::nullopt;
  };
  if (auto hit = search(0, split)) return *hit;
  if (main && vt::ui::contains(*main, p)) return OnMain{{p.x - main->min.x, p.y - main->min.y}};
  if (auto hit = search(split, windows.size())) return *hit;
  return Nowhere{};
}

}  // namespace vt::ui::docking::desktop
