#pragma once
// A naive snapper written from the rules alone, to check `snap::snap` against: every candidate of
// every pass is listed in the order it is offered, then the first pass that has one answers with
// its nearest candidate, the earliest winning ties. Group boxes are recomputed wherever needed and
// baselines are enumerated one by one. Shared by the tests and the benchmark.

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <vector>

#include "doc/document.h"
#include "doc/parents.h"
#include "geom/decompose.h"
#include "geom/snap.h"
#include "tools/context.h"
#include "tools/layout.h"
#include "tools/snap/snap.h"

namespace vt::tools::snap::reference {

struct Candidate {
  double delta = 0.0;
  HitKind kind = HitKind::line;
  std::optional<double> size_change;
};

struct AxisAnswer {
  HitKind kind = HitKind::none;
  double delta = 0.0;
  std::optional<double> size_change;
};

struct Answer {
  AxisAnswer x, y;
  std::optional<double> angle;
};

class Snapper {
 public:
  Snapper(const engine::ToolContext& ctx, const SnapQuery& q) : ctx_(ctx), q_(q), d_(*ctx.document) {}

  Answer run() const {
    Answer a;
    if (!q_.rect.is_finite() || !ctx_.snap.any()) return a;
    const double zone = ctx_.snap.snap_zone;
    if (!(zone > 0.0) || !std::isfinite(zone)) return a;
    tol_ = zone / std::fmax(ctx_.zoom, 1e-9);
    if (!(tol_ > 0.0) || !std::isfinite(tol_)) return a;
    if (q_.mode == Mode::rotate) {
      a.angle = rotation();
      return a;
    }
    if (q_.x_edges[0] || q_.x_edges[1] || q_.x_edges[2]) a.x = axis(Axis::x);
    if (q_.y_edges[0] || q_.y_edges[1] || q_.y_edges[2]) a.y = axis(Axis::y);
    return a;
  }

 private:
  using List = std::vector<Candidate>;

  static std::optional<Candidate> nearest(const List& list) {
    std::optional<Candidate> best;
    for (const Candidate& c : list)
      if (!best || std::fabs(c.delta) < std::fabs(best->delta)) best = c;
    return best;
  }

  AxisAnswer axis(Axis ax) const {
    const engine::SnapView& v = ctx_.snap;
    std::vector<std::optional<Candidate>> passes;
    passes.push_back(v.snap_to_document_grid ? nearest(grid(ax)) : std::nullopt);
    std::optional<Candidate> guide = v.snap_to_guides && v.guides ? nearest(guides(ax)) : std::nullopt;
    if (guide && ax == Axis::y) {
      const std::optional<Candidate> base = nearest(baselines());
      if (base && std::fabs(base->delta) < std::fabs(guide->delta)) guide = base;
    }
    passes.push_back(guide);
    passes.push_back(v.smart_guides && (v.align_edges || v.align_centers) ? nearest(alignment(ax)) : std::nullopt);
    passes.push_back(q_.mode == Mode::move && v.smart_guides && v.smart_spacing ? spacing(ax) : std::nullopt);
    passes.push_back((q_.mode == Mode::resize || q_.mode == Mode::draw) && v.smart_guides && v.smart_dimensions
                         ? dimension(ax)
                         : std::nullopt);
    passes.push_back(v.snap_to_guides && ax == Axis::y ? nearest(baselines()) : std::nullopt);
    for (const auto& p : passes)
      if (p) return {p->kind, p->delta, p->size_change};
    return {};
  }

  // [SECTION] Shared pieces

  const doc::Spread* spread() const { return d_.spread(q_.spread); }
  bool flag(Axis ax, int k) const { return (ax == Axis::x ? q_.x_edges : q_.y_edges)[k]; }
  double moving(Axis ax, int k) const {
    const double lo = ax == Axis::x ? q_.rect.x0 : q_.rect.y0, hi = ax == Axis::x ? q_.rect.x1 : q_.rect.y1;
    return k == 0 ? lo : k == 2 ? hi : (lo + hi) / 2.0;
  }
  static double low(const geom::Rect& r, Axis ax) { return ax == Axis::x ? r.x0 : r.y0; }
  static double high(const geom::Rect& r, Axis ax) { return ax == Axis::x ? r.x1 : r.y1; }
  static double cross_low(const geom::Rect& r, Axis ax) { return ax == Axis::x ? r.y0 : r.x0; }
  static double cross_high(const geom::Rect& r, Axis ax) { return ax == Axis::x ? r.y1 : r.x1; }
  static bool overlap(double a0, double a1, double b0, double b1) { return !(a1 < b0) && !(b1 < a0); }

  void add(List& list, double from, double to, HitKind kind = HitKind::line) const {
    if (!std::isfinite(from) || !std::isfinite(to)) return;
    if (std::fabs(to - from) <= tol_) list.push_back({to - from, kind, std::nullopt});
  }
  void add_line(List& list, Axis ax, double target) const {
    for (int k = 0; k < 3; ++k)
      if (flag(ax, k)) add(list, moving(ax, k), target);
  }

  bool excluded(doc::ItemId id) const {
    const auto in = [&](const std::vector<doc::ItemId>& ids) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    if (!q_.exclude_selection) return in(q_.listed);
    return in(ctx_.selection.items) && !in(q_.listed);
  }

  static bool has_members(const doc::Item& i) { return i.is_group() && !i.children().empty(); }

  static std::optional<geom::Rect> finite_visible(const doc::Item& i) {
    const geom::Rect b = i.visible_bounds();
    if (!std::isfinite(b.x0) || !std::isfinite(b.y0) || !std::isfinite(b.x1) || !std::isfinite(b.y1)) return std::nullopt;
    return b;
  }

  std::optional<geom::Rect> group(const doc::Item& g, std::set<std::uint64_t>& seen, int depth) const {
    if (depth > 31 || !seen.insert(g.id.value).second) return std::nullopt;
    std::optional<geom::Rect> out;
    for (const auto& c : g.children()) {
      if (c->hidden || excluded(c->id)) continue;
      const std::optional<geom::Rect> own = has_members(*c) ? group(*c, seen, depth + 1) : finite_visible(*c);
      if (!own) continue;
      const geom::Rect m = g.xf.transform_rect_bbox(*own);
      if (!m.is_finite()) continue;
      out = out ? out->union_with(m) : m;
    }
    if (out && !out->is_finite()) return std::nullopt;
    return out;
  }

  std::optional<geom::Rect> target(const doc::Item& i) const {
    if (i.hidden || excluded(i.id)) return std::nullopt;
    if (!has_members(i)) return finite_visible(i);
    std::set<std::uint64_t> seen;
    return group(i, seen, 0);
  }

  bool parents_apply() const {
    if (q_.spread.is_parent()) return true;
    for (const SpreadSlot& s : layout_of(ctx_).slots)
      if (s.spread.is_parent()) return false;
    return true;
  }

  /// Parent items shown, with their page offsets.
  std::vector<std::pair<const doc::Item*, double>> parent_items() const {
    std::vector<std::pair<const doc::Item*, double>> out;
    const doc::Spread* s = spread();
    if (!s || !parents_apply()) return out;
    for (std::size_t p = 0; p < s->pages.size(); ++p) {
      const doc::Page& page = s->pages[p];
      if (!page.show_parent_items) continue;
      for (const doc::ParentPage& pp : doc::shown_parent_pages(d_, q_.spread, p)) {
        const doc::Spread* parent = d_.spread(doc::SpreadRef::parent_spread(pp.parent));
        if (!parent || pp.page >= parent->pages.size()) continue;
        for (const auto& item : parent->items) {
          if (std::count(page.overridden.begin(), page.overridden.end(), item->id) != 0) continue;
          if (parent->pages.size() >= 2 && parent->page_at_x(item->bounds().center().x) != pp.page) continue;
          out.emplace_back(&*item, page.x - parent->pages[pp.page].x);
        }
      }
    }
    return out;
  }

  // [SECTION] Passes

  List grid(Axis ax) const {
    List list;
    const doc::DocumentGrid& g = d_.settings.grid;
    const double spacing = ax == Axis::x ? g.vertical : g.horizontal;
    if (!(spacing > 0.0) || !std::isfinite(spacing)) return list;
    const double step = spacing / (g.subdivisions < 1 ? 1.0 : static_cast<double>(g.subdivisions));
    if (step == 0.0 || !std::isfinite(step)) return list;
    const doc::Spread* s = spread();
    if (!s) return list;
    const auto page = s->page_at_x((q_.rect.x0 + q_.rect.x1) / 2.0);
    if (!page) return list;
    const double origin = ax == Axis::x ? s->pages[*page].x : 0.0;
    for (int k = 0; k < 3; ++k)
      if (flag(ax, k)) add(list, moving(ax, k), geom::snap::snap_to_grid(moving(ax, k), step, origin));
    return list;
  }

  List guides(Axis ax) const {
    List list;
    const doc::Spread* s = spread();
    if (!s) return list;
    const auto wanted = ax == Axis::x ? doc::Orientation::vertical : doc::Orientation::horizontal;
    const auto guide = [&](const doc::Guide& g, double pos, const geom::Rect& page_box) {
      if (g.orientation != wanted || !g.visible_in(d_.layers) || !std::isfinite(pos)) return;
      const geom::Rect reach = g.spread ? s->bounds() : page_box;
      if (!overlap(cross_low(reach, ax), cross_high(reach, ax), cross_low(q_.rect, ax), cross_high(q_.rect, ax))) return;
      add_line(list, ax, pos);
    };
    for (std::size_t p = 0; p < s->pages.size(); ++p) {
      const doc::Page& page = s->pages[p];
      for (std::size_t i = 0; i < page.guides.size(); ++i) {
        const bool dragged = std::any_of(q_.dragged_guides.begin(), q_.dragged_guides.end(), [&](const doc::GuideSel& g) {
          return g.spread == q_.spread && g.page == p && g.index == i;
        });
        if (!dragged) guide(page.guides[i], page.guides[i].position, page.bounds());
      }
      const doc::ParentGuides pg = doc::parent_guides(d_, page);
      for (const doc::Guide& g : pg.guides)
        guide(g, g.orientation == doc::Orientation::vertical ? g.position + pg.offset : g.position, page.bounds());
      add_line(list, ax, low(page.margin_rect(), ax));
      add_line(list, ax, high(page.margin_rect(), ax));
      if (ax == Axis::x)
        for (const geom::Rect& c : page.column_rects()) {
          add_line(list, ax, c.x0);
          add_line(list, ax, c.x1);
        }
    }
    const auto& b = d_.settings.bleed;
    if (const auto bleed = s->outset_rect(doc::Margins{b[0], b[1], b[2], b[3]}))
      if (overlap(cross_low(*bleed, ax), cross_high(*bleed, ax), cross_low(q_.rect, ax), cross_high(q_.rect, ax))) {
        add_line(list, ax, low(*bleed, ax));
        add_line(list, ax, high(*bleed, ax));
      }
    return list;
  }

  List baselines() const {
    List list;
    if (q_.mode == Mode::ruler_guide) return list;
    const doc::BaselineGrid& g = d_.settings.baseline_grid;
    if (!(g.increment > 0.0) || !std::isfinite(g.increment) || !std::isfinite(g.start)) return list;
    const doc::Spread* s = spread();
    if (!s) return list;
    for (const doc::Page& page : s->pages) {
      const geom::Rect pb = page.bounds();
      if (!overlap(pb.x0, pb.x1, q_.rect.x0, q_.rect.x1)) continue;
      const double first = pb.y0 + g.origin(page);
      // Every line of the page, one by one.
      std::vector<double> lines;
      for (double k = 0.0; k < 100000.0; k += 1.0) {
        const double line = first + k * g.increment;
        if (!(line < pb.y1)) break;
        if (line >= pb.y0) lines.push_back(line);
      }
      if (lines.empty()) continue;
      for (int k = 0; k < 3; ++k) {
        if (!flag(Axis::y, k)) continue;
        const double v = moving(Axis::y, k);
        double line = geom::snap::snap_to_grid(v, g.increment, first);
        if (line < lines.front()) line = lines.front();
        else if (line > lines.back()) line = lines.back();
        add(list, v, line);
      }
    }
    return list;
  }

  void add_box(List& list, Axis ax, const geom::Rect& t) const {
    if (ctx_.snap.align_edges) {
      if (flag(ax, 0)) {
        add(list, moving(ax, 0), low(t, ax), HitKind::box);
        add(list, moving(ax, 0), high(t, ax), HitKind::box);
      }
      if (flag(ax, 2)) {
        add(list, moving(ax, 2), low(t, ax), HitKind::box);
        add(list, moving(ax, 2), high(t, ax), HitKind::box);
      }
    }
    if (ctx_.snap.align_centers && flag(ax, 1)) add(list, moving(ax, 1), (low(t, ax) + high(t, ax)) / 2.0, HitKind::box);
  }

  List alignment(Axis ax) const {
    List list;
    const doc::Spread* s = spread();
    if (!s) return list;
    for (const doc::Page& page : s->pages) add_box(list, ax, page.bounds());
    for (const auto& item : s->items)
      if (const auto t = target(*item)) add_box(list, ax, *t);
    for (const auto& [item, offset] : parent_items())
      if (auto t = target(*item)) add_box(list, ax, {t->x0 + offset, t->y0, t->x1 + offset, t->y1});
    return list;
  }

  std::optional<Candidate> spacing(Axis ax) const {
    struct Iv { double lo, hi, clo, chi; };
    const doc::Spread* s = spread();
    if (!s) return std::nullopt;
    std::vector<Iv> ivs;
    for (const auto& item : s->items) {
      const auto t = target(*item);
      if (!t || !t->is_finite()) continue;
      const Iv iv{low(*t, ax), high(*t, ax), cross_low(*t, ax), cross_high(*t, ax)};
      if (overlap(iv.clo, iv.chi, cross_low(q_.rect, ax), cross_high(q_.rect, ax))) ivs.push_back(iv);
    }
    if (ivs.empty()) return std::nullopt;
    std::vector<double> gaps;
    for (std::size_t a = 0; a < ivs.size(); ++a) {
      bool none = false;
      std::optional<std::size_t> next;
      for (std::size_t b = 0; b < ivs.size(); ++b) {
        if (b == a || !overlap(ivs[b].clo, ivs[b].chi, ivs[a].clo, ivs[a].chi)) continue;
        if ((ivs[b].lo < ivs[a].hi && ivs[b].hi > ivs[a].hi) || ivs[b].lo == ivs[a].hi) none = true;
        const double g = ivs[b].lo - ivs[a].hi;
        if (g > 0.0 && (!next || g < ivs[*next].lo - ivs[a].hi)) next = b;
      }
      if (none || !next) continue;
      const double band_lo = std::max(ivs[a].clo, ivs[*next].clo), band_hi = std::min(ivs[a].chi, ivs[*next].chi);
      if (std::isfinite(band_lo) && std::isfinite(band_hi) && band_hi > band_lo) gaps.push_back(ivs[*next].lo - ivs[a].hi);
    }
    const double mlo = low(q_.rect, ax), mhi = high(q_.rect, ax);
    std::optional<double> left, right;
    bool left_off = false, right_off = false;
    for (const Iv& i : ivs) {
      if ((i.lo < mlo && i.hi > mlo) || i.hi == mlo) left_off = true;
      else if (mlo - i.hi > 0.0 && (!left || mlo - i.hi < *left)) left = mlo - i.hi;
      if ((i.lo < mhi && i.hi > mhi) || i.lo == mhi) right_off = true;
      else if (i.lo - mhi > 0.0 && (!right || i.lo - mhi < *right)) right = i.lo - mhi;
    }
    if (left_off) left.reset();
    if (right_off) right.reset();
    List list;
    const auto normal = [](double v) { return v > 0.0 && std::isnormal(v); };
    if (left)
      for (double g : gaps)
        if (normal(g)) add(list, 0.0, g - *left);
    if (right)
      for (double g : gaps)
        if (normal(g)) add(list, 0.0, *right - g);
    if (left && right && normal((*left + *right) / 2.0)) add(list, 0.0, (*right - *left) / 2.0);
    std::optional<Candidate> best = nearest(list);
    if (!best) return best;
    geom::Rect moved = q_.rect;
    (ax == Axis::x ? moved.x0 : moved.y0) += best->delta;
    (ax == Axis::x ? moved.x1 : moved.y1) += best->delta;
    if (!moved.is_finite()) return std::nullopt;
    return best;
  }

  void lengths(std::vector<double>& out, const doc::Item& item, const geom::Affine& parent, int depth, bool ex,
               std::set<std::uint64_t>& seen) const {
    if (depth >= 32 || !seen.insert(item.id.value).second || item.hidden) return;
    const geom::Affine m = parent * item.xf;
    if (!m.is_finite()) return;
    const bool out_ex = ex || excluded(item.id);
    if (has_members(item)) {
      for (const auto& c : item.children()) lengths(out, *c, m, depth + 1, out_ex, seen);
      return;
    }
    if (out_ex) return;
    const auto b = item.path.bounds();
    if (!b) return;
    double reach = 0.0;
    if (!item.stroke->is_none()) {
      reach = item.stroke->align == doc::StrokeAlign::center ? item.stroke->weight / 2.0
              : item.stroke->align == doc::StrokeAlign::outside ? item.stroke->weight : 0.0;
      if (!item.path.is_closed()) reach = std::max(reach, item.stroke->extent() - item.stroke->weight);
    }
    const auto dec = geom::decompose::decompose(m);
    out.push_back(std::fabs((b->width() + 2.0 * reach) * dec.scale_x));
    out.push_back(std::fabs((b->height() + 2.0 * reach) * dec.scale_y));
  }

  std::optional<Candidate> dimension(Axis ax) const {
    const std::optional<double> own = ax == Axis::x ? q_.width : q_.height;
    if (!own || !std::isfinite(*own)) return std::nullopt;
    const doc::Spread* s = spread();
    if (!s) return std::nullopt;
    std::vector<double> all;
    std::set<std::uint64_t> seen;
    for (const auto& item : s->items) lengths(all, *item, {}, 0, false, seen);
    for (const auto& [item, offset] : parent_items()) lengths(all, *item, {}, 0, false, seen);
    std::optional<double> match;
    for (double l : all) {
      if (!(l > 0.0 && std::isnormal(l)) || !(std::fabs(l - *own) <= tol_)) continue;
      if (!match || std::fabs(l - *own) < std::fabs(*match - *own)) match = l;
    }
    if (!match) return std::nullopt;
    const double change = *match - *own;
    const bool lo = flag(ax, 0), mid = flag(ax, 1), hi = flag(ax, 2);
    const double delta = !lo ? change : (lo && !hi) ? -change : (lo && hi && !mid) ? change / 2.0 : change;
    return Candidate{delta, HitKind::line, change};
  }

  void angles(std::vector<double>& out, const doc::Item& item, const geom::Affine& parent, int depth, bool ex,
              std::set<std::uint64_t>& seen) const {
    if (depth >= 32 || !seen.insert(item.id.value).second || item.hidden) return;
    const geom::Affine m = parent * item.xf;
    const bool out_ex = ex || excluded(item.id);
    if (!out_ex && std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d))
      out.push_back(geom::decompose::decompose(m).rotation);
    if (!m.is_finite()) return;
    for (const auto& c : item.children()) angles(out, *c, m, depth + 1, out_ex, seen);
  }

  std::optional<double> rotation() const {
    if (!ctx_.snap.smart_guides || !ctx_.snap.smart_dimensions) return std::nullopt;
    if (!q_.angle || !std::isfinite(*q_.angle) || !std::isfinite(q_.radius) || q_.radius < 1.0) return std::nullopt;
    const double tol_deg = std::atan(tol_ / q_.radius) * 57.29577951308232;
    const doc::Spread* s = spread();
    if (!s) return std::nullopt;
    std::vector<double> all;
    std::set<std::uint64_t> seen;
    for (const auto& item : s->items) angles(all, *item, {}, 0, false, seen);
    for (const auto& [item, offset] : parent_items()) angles(all, *item, {}, 0, false, seen);
    std::optional<double> best;
    double best_distance = 0.0;
    for (double r : all) {
      double dd = std::fmod(*q_.angle - r, 360.0);
      if (dd < 0.0) dd += 360.0;
      const double distance = std::min(dd, 360.0 - dd);
      if (std::isfinite(distance) && distance <= tol_deg && (!best || distance < best_distance)) {
        best = r;
        best_distance = distance;
      }
    }
    return best;
  }

  const engine::ToolContext& ctx_;
  const SnapQuery& q_;
  const doc::Document& d_;
  mutable double tol_ = 0.0;
};

[[nodiscard]] inline Answer snap(const engine::ToolContext& ctx, const SnapQuery& q) { return Snapper(ctx, q).run(); }

}  // namespace vt::tools::snap::reference
