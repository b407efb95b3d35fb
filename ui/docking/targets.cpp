/*
 * Turns a pointer position into a drop by rectangle arithmetic over the targets and dock regions
 * recorded for a frame. `resolve_drop_on` picks one target, tries its tab strip first and then its
 * body, where the mode selects the zone function and the kind of preview. Strip and body both use
 * the clipped strip, so the body zones begin where the strip's hit area ends. Recording order
 * matters: of overlapping targets the last recorded wins, of dock regions of equal kind the first.
 */
#include "ui/docking/targets.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/interact.h"

namespace vt::ui::docking::targets {

namespace {

bool finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool extent_ok(float v) { return std::isfinite(v) && v > 0.0f && v <= k_max_coordinate; }

/// The body below the header, when the pointer is in the rectangle and the body usable: its top.
std::optional<float> body_top(Rect rect, float header, Vec2 p) {
  if (!usable_rect(rect) || !finite(p) || !contains(rect, p) || !std::isfinite(header) || header < 0.0f)
    return std::nullopt;
  // A header taller than the rectangle is cut to its height, which leaves a body of height 0 that
  // the next check refuses. Callers divide by the body's height, so it must be positive here.
  const float top = rect.min.y + std::min(header, rect.height());
  if (p.y < top || !extent_ok(rect.max.y - top)) return std::nullopt;
  return top;
}

/// The index of the smallest value among the candidates; ties go to the earlier one.
std::optional<std::size_t> smallest(const std::array<float, 4>& v, Sides candidates) {
  // Stays empty only when no side is a candidate, so a caller that passes `k_all_sides` may
  // dereference the result.
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < 4; ++i)
    if (candidates[i] && (!best || v[i] < v[*best])) best = i;
  return best;
}

// Same order as `Sides` and the distance arrays below; an index into one is an index into all.
constexpr Zone k_sides[4] = {Zone::left, Zone::right, Zone::top, Zone::bottom};

bool holds(std::span<const std::pair<PanelId, Rect>> tabs, std::string_view panel) {
  return std::any_of(tabs.begin(), tabs.end(), [&](const auto& t) { return t.first == panel; });
}

std::optional<DropProposal> strip_drop(std::string_view dragged, const DropTarget& t, const PanelId& anchor, Rect strip,
                                       Vec2 p) {
  if (!t.joinable) return std::nullopt;
  const std::pair<PanelId, Rect>* before = nullptr;
  // The first tab whose centre the pointer has not passed, in reading direction. With tabs at
  // 0-100 and 100-200, x = 120 is past 50 but not 150, so the drop goes before the second tab and
  // the marker sits at 100.
  for (const auto& tab : t.tabs) {
    // Tabs in the overflow cannot be pointed at, but they still count in the order compared below.
    if (!usable_rect(tab.second)) continue;
    const float centre = (tab.second.min.x + tab.second.max.x) / 2;
    if (t.reversed ? p.x > centre : p.x < centre) {
      before = &tab;
      break;
    }
  }
  float x = 0.0f;
  if (before) {
    x = t.reversed ? before->second.max.x : before->second.min.x;
  } else if (!t.reversed) {
    // No tab follows: the mark goes after the furthest visible tab, or at the strip's start when
    // none is visible, and never outside the strip.
    x = strip.min.x;
    for (const auto& tab : t.tabs)
      if (usable_rect(tab.second)) x = std::max(x, tab.second.max.x);
    x = std::min(x, strip.max.x);
  } else {
    x = strip.max.x;
    for (const auto& tab : t.tabs)
      if (usable_rect(tab.second)) x = std::min(x, tab.second.min.x);
    x = std::max(x, strip.min.x);
  }
  bool unchanged = false;
  // A tab dropped before itself is handled apart, because `moved` leaves it out and the search for
  // it there would end up at the back.
  if (before && before->first == dragged) {
    unchanged = holds(t.tabs, dragged);
  } else if (holds(t.tabs, dragged)) {
    // Plays the move through on the names. In A B C, dragging A before B gives A B C again, so
    // nothing changes; before C it gives B A C.
    std::vector<std::string_view> order, moved;
    for (const auto& tab : t.tabs) {
      order.push_back(tab.first);
      if (tab.first != dragged) moved.push_back(tab.first);
    }
    auto at = before ? std::find(moved.begin(), moved.end(), std::string_view(before->first)) : moved.end();
    moved.insert(at, dragged);
    unchanged = moved == order;
  }
  const float m = std::min(2.0f, strip.width());
  // Centred on x, then pushed inside the strip: on a strip from 0 to 300, x = 300 gives a marker
  // from 298 to 300.
  const float left = std::min(std::max(x - m / 2, strip.min.x), std::max(strip.max.x - m, strip.min.x));
  const Rect marker{{left, strip.min.y}, {std::min(left + m, strip.max.x), strip.max.y}};
  Placement::Tab tab;
  if (before) tab.before = before->first;
  return DropProposal{anchor, tab, t.rect, marker, unchanged};
}

}  // namespace

Target DockTarget::to() const {
  return std::visit(
      [](const auto& k) -> Target {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, NewColumn>) return Target::At{k.anchor, Placement::Column{k.after}};
        else if constexpr (std::is_same_v<K, Seam>) return Target::At{k.anchor, Placement::Group{true, std::nullopt}};
        else if constexpr (std::is_same_v<K, GroupEdge>)
          return Target::At{k.anchor, Placement::Group{k.below, std::nullopt}};
        else return Target::NewDock{k.side};
      },
      kind);
}

bool record(std::vector<DropTarget>& list, DropTarget t) {
  if (list.size() >= k_max_targets) return false;
  list.push_back(std::move(t));
  return true;
}

bool record(std::vector<DockDrop>& list, DockDrop d) {
  if (list.size() >= k_max_dock_drops) return false;
  list.push_back(std::move(d));
  return true;
}

std::optional<Rect> clipped_strip(const DropTarget& t) {
  if (!t.strip) return std::nullopt;
  // Without any overlap the maximum falls below the minimum, hence the check before this is
  // returned.
  const Rect s{{std::max(t.strip->min.x, t.rect.min.x), std::max(t.strip->min.y, t.rect.min.y)},
               {std::min(t.strip->max.x, t.rect.max.x), std::min(t.strip->max.y, t.rect.max.y)}};
  if (!usable_rect(s)) return std::nullopt;
  return s;
}

float header_height(const DropTarget& t) {
  const auto s = clipped_strip(t);
  // Measured from the group's top, so a gap above the strip counts as header: a group at y = 100
  // with a strip from 110 to 130 has a header of 30.
  return s ? s->max.y - t.rect.min.y : 0.0f;
}

std::optional<Zone> body_zone_on(Rect rect, bool centre, Sides allowed, float header, float fraction, Vec2 p) {
  // Written as a negation so that NaN is refused too.
  if (!(fraction > 0.0f)) return std::nullopt;
  const auto top = body_top(rect, header, p);
  if (!top) return std::nullopt;
  const float w = rect.width(), bh = rect.max.y - *top;
  // Distance to each edge as a share of the body. In a 400 by 300 body, a pointer 40 right and 150
  // down gives 0.1, 0.9, 0.5, 0.5, so left is nearest.
  const std::array<float, 4> f{(p.x - rect.min.x) / w, (rect.max.x - p.x) / w, (p.y - *top) / bh,
                               (rect.max.y - p.y) / bh};
  const auto best = smallest(f, centre ? k_all_sides : allowed);
  if (!best) return std::nullopt;
  // Opposite shares add up to 1, so the smallest cannot pass one half; a fraction of 0.5 or more
  // leaves no centre.
  if (centre && f[*best] > std::min(fraction, 0.5f)) return Zone::center;
  return k_sides[*best];
}

std::optional<Zone> body_zone(Rect rect, bool centre, float header, float fraction, Vec2 p) {
  return body_zone_on(rect, centre, k_all_sides, header, fraction, p);
}

std::optional<Zone> drop_zone(Rect rect, float header, float band, Vec2 p) {
  const auto top = body_top(rect, header, p);
  if (!top) return std::nullopt;
  const float bh = rect.max.y - *top;
  // In a 120 by 300 body a band of 40 shrinks to 30, so a centre always remains between the bands.
  band = std::min(std::max(band, 0.0f), 0.25f * std::min(rect.width(), bh));
  if (!(band > 0.0f)) return Zone::center;
  // Distances in units of the band, so 1 is its inner edge. Where two bands meet in a corner the
  // nearer edge wins.
  const std::array<float, 4> d{(p.x - rect.min.x) / band, (rect.max.x - p.x) / band, (p.y - *top) / band,
                               (rect.max.y - p.y) / band};
  const std::size_t best = *smallest(d, k_all_sides);
  return d[best] <= 1.0f ? k_sides[best] : Zone::center;
}

std::optional<Rect> zone_rect(Rect r, Zone zone) {
  if (!usable_rect(r)) return std::nullopt;
  const float cx = (r.min.x + r.max.x) / 2, cy = (r.min.y + r.max.y) / 2;
  switch (zone) {
    case Zone::center: return r;
    case Zone::left: return Rect{r.min, {cx, r.max.y}};
    case Zone::right: return Rect{{cx, r.min.y}, r.max};
    case Zone::top: return Rect{r.min, {r.max.x, cy}};
    case Zone::bottom: return Rect{{r.min.x, cy}, r.max};
  }
  return std::nullopt;
}

std::optional<Rect> edge_line(Rect r, Zone zone, float width) {
  if (!usable_rect(r) || zone == Zone::center) return std::nullopt;
  const float t = std::max(width, 1.0f);
  const float across = std::min(t, zone == Zone::left || zone == Zone::right ? r.width() : r.height());
  switch (zone) {
    case Zone::left: return Rect{r.min, {r.min.x + across, r.max.y}};
    case Zone::right: return Rect{{r.max.x - across, r.min.y}, r.max};
    case Zone::top: return Rect{r.min, {r.max.x, r.min.y + across}};
    case Zone::bottom: return Rect{{r.min.x, r.max.y - across}, r.max};
    case Zone::center: break;
  }
  return std::nullopt;
}

std::optional<std::array<Vec2, 4>> zone_shape(Rect r, Zone zone, float header, float inset) {
  const bool finite_rect = finite(r.min) && finite(r.max);
  if (!finite_rect || !extent_ok(r.width()) || !extent_ok(r.height()) || !std::isfinite(header) || header < 0.0f)
    return std::nullopt;
  // The same body as the zone functions use, so the highlight matches the area the pointer is
  // tested against.
  const float t = r.min.y + std::min(header, r.height());
  const float bh = r.max.y - t;
  if (!extent_ok(bh)) return std::nullopt;
  // A NaN inset counts as none.
  const float i = std::min(std::isnan(inset) ? 0.0f : std::max(inset, 0.0f), 0.25f * std::min(r.width(), bh));
  const float l = r.min.x, rt = r.max.x, b = r.max.y;
  using P = std::array<Vec2, 4>;
  if (zone == Zone::center) return P{{{l + i, t + i}, {rt - i, t + i}, {rt - i, b - i}, {l + i, b - i}}};
  // Without an inset the side trapezoids would have no area, while the centre is still the whole
  // body.
  if (!(i > 0.0f)) return std::nullopt;
  // Corners run clockwise with y pointing down. Neighbouring trapezoids share their slanted edges,
  // so the four sides and the centre cover the body without overlap.
  switch (zone) {
    case Zone::left: return P{{{l, t}, {l + i, t + i}, {l + i, b - i}, {l, b}}};
    case Zone::right: return P{{{rt - i, t + i}, {rt, t}, {rt, b}, {rt - i, b - i}}};
    case Zone::top: return P{{{l, t}, {rt, t}, {rt - i, t + i}, {l + i, t + i}}};
    case Zone::bottom: return P{{{l + i, b - i}, {rt - i, b - i}, {rt, b}, {l, b}}};
    case Zone::center: break;
  }
  return std::nullopt;
}

Rect vertical_line(float x, float top, float bottom, float width) {
  return {{x - width / 2, top}, {x + width / 2, bottom}};
}

Rect horizontal_line(float y, float left, float right, float width) {
  return {{left, y - width / 2}, {right, y + width / 2}};
}

std::pair<Rect, Rect> column_edge(float x, float top, float bottom, float hit_width, float line_width) {
  // A negative hit width becomes 0. At x = 200, a hit width of 8 and a line width of 2 give
  // 196-204 and 199-201.
  const float h = std::max(hit_width, 0.0f) / 2;
  return {Rect{{x - h, top}, {x + h, bottom}}, vertical_line(x, top, bottom, line_width)};
}

std::optional<DropProposal> resolve_drop_on(std::string_view dragged, std::span<const DropTarget> targets,
                                            const ZoneMode& mode, Sides allowed, Vec2 p) {
  if (!finite(p) || targets.size() > k_max_targets) return std::nullopt;
  const DropTarget* t = nullptr;
  // Searched from the back, as later targets lie on top.
  for (auto it = targets.rbegin(); it != targets.rend(); ++it)
    if (usable_rect(it->rect) && contains(it->rect, p)) {
      t = &*it;
      break;
    }
  // Too many tabs on the topmost target ends the search; the target beneath it is not tried.
  if (!t || t->tabs.size() > k_max_targets) return std::nullopt;

  // A panel cannot be placed relative to itself, so when the dragged one is the anchor, the first
  // other tab stands in. If it is alone, the anchor remains the dragged panel, which the split
  // check below relies on.
  PanelId anchor = t->anchor;
  if (anchor == dragged) {
    anchor = PanelId(dragged);
    for (const auto& tab : t->tabs)
      if (tab.first != dragged) {
        anchor = tab.first;
        break;
      }
  }
  const auto strip = clipped_strip(*t);
  // The strip decides alone: over a target that is not joinable it proposes nothing instead of
  // falling through to the body's zones.
  if (strip && contains(*strip, p)) return strip_drop(dragged, *t, anchor, *strip, p);
  const float header = strip ? strip->max.y - t->rect.min.y : 0.0f;

  Zone zone = Zone::center;
  const auto* relative = std::get_if<ZoneMode::Relative>(&mode.kind);
  if (t->splittable) {
    const auto z = relative ? body_zone_on(t->rect, t->joinable, allowed, header, relative->fraction, p)
                            : drop_zone(t->rect, header, std::get<ZoneMode::Band>(mode.kind).width, p);
    if (!z) return std::nullopt;
    zone = *z;
  }
  // Must come before the next check, so that a panel alone in its group gets an unchanged proposal
  // over its own centre rather than none.
  if (zone == Zone::center && t->joinable && holds(t->tabs, dragged))
    return DropProposal{anchor, Placement::Tab{PanelId(dragged)}, t->rect, std::nullopt, true};
  if (anchor == dragged || (zone == Zone::center && !t->joinable)) return std::nullopt;
  // The zone was found in the body, but the preview is cut from the whole group, strip included.
  const auto preview =
      zone != Zone::center && relative ? edge_line(t->rect, zone, relative->line_width) : zone_rect(t->rect, zone);
  if (!preview) return std::nullopt;
  return DropProposal{anchor, Placement::Split{zone}, *preview, std::nullopt, false};
}

const DockDrop* resolve_dock(std::span<const DockDrop> drops, Vec2 p) {
  if (!finite(p)) return nullptr;
  const DockDrop* best = nullptr;
  // Kinds are ranked by their position in the variant, so reordering its alternatives changes
  // which region wins. The result points into `drops` and lives no longer than that list.
  for (const DockDrop& d : drops)
    if (usable_rect(d.rect) && contains(d.rect, p) && (!best || d.target.kind.index() < best->target.kind.index()))
      best = &d;
  return best;
}

}  // namespace vt::ui::docking::targets
