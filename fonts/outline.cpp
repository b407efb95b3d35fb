/*
 * Draws glyphs into y-down paths, builds the substitute box for an empty glyph 0, measures serifs
 * and caches finished outlines. Both the cache and the serif test start from font_outline, which
 * runs the font's drawing through FlipPen. The serif test then flattens the path and compares its
 * width at two heights. Only the cache holds shared state, and its mutex guards each access to the
 * map.
 */
#include "fonts/outline.h"

#include <algorithm>
#include <cmath>

#include "fonts/limits.h"

namespace vt::fonts {

void FlipPen::move_to(float x, float y) { path_->move_to({double(x), -double(y)}); }
void FlipPen::line_to(float x, float y) { path_->line_to({double(x), -double(y)}); }
void FlipPen::quad_to(float cx, float cy, float x, float y) {
  // Control points are negated like end points; otherwise the curve would bend the wrong way.
  path_->quad_to({double(cx), -double(cy)}, {double(x), -double(y)});
}
void FlipPen::cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  path_->curve_to({double(c1x), -double(c1y)}, {double(c2x), -double(c2y)}, {double(x), -double(y)});
}
void FlipPen::close() { path_->close_path(); }

geom::BezPath font_outline(const FontFace& face, std::uint32_t glyph) {
  geom::BezPath path;
  FlipPen pen(path);
  face.font_tables().draw_glyph(glyph, pen);
  return path;
}

std::optional<geom::BezPath> missing_box(const FontFace& face) {
  if (!font_outline(face, 0).is_empty()) return std::nullopt;
  const double u = face.units_per_em();
  const double adv = face.advance(0);
  // A zero, negative or non-finite advance falls back to half an em, so the box keeps a visible
  // width.
  const double w = std::isfinite(adv) && adv > 0 ? adv : 0.5 * u;
  const double c = std::isfinite(face.cap_height()) && face.cap_height() > 0 ? face.cap_height() : 0.7 * u;
  const double x0 = 0.1 * w, x1 = 0.9 * w;
  // The quarter limits keep the hole open in narrow or low boxes. With 1000 units per em, advance
  // 600 and cap height 700, x runs from 60 to 540 and t = min(50, 120, 175) = 50.
  const double t = std::min({0.05 * u, (x1 - x0) * 0.25, c * 0.25});
  geom::BezPath p;
  p.move_to({x0, -c});
  p.line_to({x1, -c});
  p.line_to({x1, 0});
  p.line_to({x0, 0});
  p.close_path();
  // The inner box runs the other way, so that it cuts a hole under the non-zero rule.
  p.move_to({x0 + t, -c + t});
  p.line_to({x0 + t, -t});
  p.line_to({x1 - t, -t});
  p.line_to({x1 - t, -c + t});
  p.close_path();
  return p;
}

namespace {

struct Line {
  geom::Point p, q;
};

// The outline as straight lines within one font unit, each contour closed back to its start.
std::vector<Line> flattened_lines(const geom::BezPath& path) {
  std::vector<Line> lines;
  geom::Point start, cur;
  bool open = false;
  auto close = [&] {
    // Adds the closing line only when the contour ends away from its start. As cur then returns to
    // start, a move_to after close_path adds nothing twice.
    if (open && (cur.x != start.x || cur.y != start.y)) lines.push_back({cur, start});
    cur = start;
  };
  geom::flatten(path, 1.0, [&](const geom::PathEl& el) {
    switch (el.kind) {
      case geom::PathElKind::move_to:
        close();
        start = cur = el.p[0];
        open = true;
        break;
      case geom::PathElKind::line_to:
        lines.push_back({cur, el.p[0]});
        cur = el.p[0];
        break;
      case geom::PathElKind::close_path:
        close();
        break;
      default:
        break;
    }
  });
  // The last contour may end without close_path or a following move_to.
  close();
  return lines;
}

// The width between the outermost crossings of a horizontal line; none without crossings.
std::optional<double> extent_at(const std::vector<Line>& lines, double y) {
  std::optional<double> lo, hi;
  for (const auto& [p, q] : lines) {
    // One end is included and the other is not, so a crossing at a vertex where two lines continue
    // in the same direction counts once. Horizontal lines never pass, which keeps the division
    // below from dividing by zero.
    if (!((p.y <= y && y < q.y) || (q.y <= y && y < p.y))) continue;
    const double x = p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y);
    lo = lo ? std::min(*lo, x) : x;
    hi = hi ? std::max(*hi, x) : x;
  }
  if (!lo) return std::nullopt;
  return *hi - *lo;
}

}  // namespace

SerifVerdict has_serifs(const FontFace& face) {
  std::uint32_t glyph = 0;
  for (char32_t c : {U'l', U'I'})
    if ((glyph = face.glyph_for(c)) != 0) break;
  // Glyph 0 stands for a missing character, so neither letter is mapped.
  if (glyph == 0) return SerifVerdict::undecided;
  const geom::BezPath path = font_outline(face, glyph);
  const auto box = path.bounding_box();
  if (!box) return SerifVerdict::undecided;
  const double h = box->y1 - box->y0;
  // Written as a negation so that a NaN height is undecided too.
  if (!(h > 1)) return SerifVerdict::undecided;
  const auto lines = flattened_lines(path);
  // y points down: the foot is 2 % of the height above the glyph's lowest point.
  const auto foot = extent_at(lines, box->y1 - 0.02 * h);
  const auto middle = extent_at(lines, box->y0 + 0.5 * h);
  if (!foot || !middle || *foot == 0 || *middle == 0) return SerifVerdict::undecided;
  // For an "l" 700 units high standing on the baseline, the widths are taken at y = -14 and y =
  // -350. A foot of 300 over a stem of 90 exceeds 144 and is a serif.
  return *foot > 1.6 * *middle ? SerifVerdict::serif : SerifVerdict::no_serif;
}

namespace {
// The face id fills the upper 32 bits, which forget_faces shifts back down to find a face's
// entries.
std::uint64_t key_of(std::uint32_t face_id, std::uint32_t glyph) { return (std::uint64_t(face_id) << 32) | glyph; }
}  // namespace

SharedPath OutlineCache::outline(const FontFace& face, std::uint32_t glyph) {
  const std::uint64_t key = key_of(face.id(), glyph);
  {
    std::lock_guard hold(lock_);
    if (auto it = paths_.find(key); it != paths_.end()) return it->second;
  }
  geom::BezPath path = font_outline(face, glyph);
  if (glyph == 0 && path.is_empty())
    if (auto box = missing_box(face)) path = std::move(*box);
  auto shared = std::make_shared<const geom::BezPath>(std::move(path));
  std::lock_guard hold(lock_);
  // Paths already handed out survive the clearing, because their holders share ownership.
  if (paths_.size() >= k_max_cached_outlines) paths_.clear();
  paths_.insert_or_assign(key, shared);
  return shared;
}

void OutlineCache::forget_faces(std::span<const std::uint32_t> face_ids) {
  std::lock_guard hold(lock_);
  std::erase_if(paths_, [&](const auto& entry) {
    const auto id = std::uint32_t(entry.first >> 32);
    return std::find(face_ids.begin(), face_ids.end(), id) != face_ids.end();
  });
}

std::size_t OutlineCache::size() const {
  std::lock_guard hold(lock_);
  return paths_.size();
}

}  // namespace vt::fonts
