// `snap::snap` against the naive reference on random spreads: equal offsets, equal hit kinds and
// equal angles.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "doc/parents.h"
#include "tools/snap/snap.h"
#include "tools/snap/tests/reference_snap.h"
#include "tools/snap/tests/snap_kit.h"

namespace vt::tools::snap {
namespace {

using kit::Board;

/// Coordinates on a half-point lattice, so that exact ties happen often.
double lattice(int lo, int hi) { return *rc::gen::inRange(lo * 2, hi * 2 + 1) / 2.0; }

doc::Item random_leaf(Board& b, double width) {
  const double x = lattice(-20, static_cast<int>(width) + 20), y = lattice(-20, 820);
  const double w = lattice(0, 120), h = lattice(0, 120);
  doc::Item item = b.rect({x, y, x + w, y + h});
  switch (*rc::gen::inRange(0, 12)) {
    case 0: item.hidden = true; break;
    case 1: {
      doc::Stroke& stroke = item.stroke.make_mut();
      stroke.swatch = "[Black]";
      stroke.weight = *rc::gen::element(0.5, 1.0, 4.0);
      stroke.align = *rc::gen::element(doc::StrokeAlign::center, doc::StrokeAlign::inside, doc::StrokeAlign::outside);
      break;
    }
    case 2: item.xf = geom::Affine::rotate(*rc::gen::inRange(-12, 13) * 15.0 * M_PI / 180.0); break;
    case 3: item.xf.e = std::nan(""); break;
    case 4: item.xf = geom::Affine::scale_non_uniform(*rc::gen::element(0.5, 2.0, -1.0), 1.0); break;
    default: break;
  }
  return item;
}

doc::Item random_item(Board& b, double width, int depth) {
  if (depth >= 3 || *rc::gen::inRange(0, 5) != 0) return random_leaf(b, width);
  std::vector<doc::Item> members;
  const int n = *rc::gen::inRange(1, 4);
  for (int k = 0; k < n; ++k) members.push_back(random_item(b, width, depth + 1));
  geom::Affine xf;
  if (*rc::gen::arbitrary<bool>()) xf = geom::Affine::translate({lattice(-50, 50), lattice(-50, 50)});
  if (*rc::gen::inRange(0, 4) == 0) xf = geom::Affine::rotate(*rc::gen::inRange(-4, 5) * 30.0 * M_PI / 180.0) * xf;
  doc::Item g = b.group(std::move(members), xf);
  g.hidden = *rc::gen::inRange(0, 10) == 0;
  return g;
}

/// True three times in four.
bool often() { return *rc::gen::inRange(0, 4) != 0; }

/// Every combination of the three flags; none at all one time in eight.
std::array<bool, 3> random_edges() {
  if (*rc::gen::inRange(0, 8) == 0) return {false, false, false};
  const int bits = *rc::gen::inRange(1, 8);
  return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

/// `snap::snap` and `first_on_axis` answer as the reference does; the reference's answer.
reference::Answer agrees(const engine::ToolContext& ctx, const SnapQuery& q) {
  const Snap got = snap(ctx, q);
  const reference::Answer want = reference::snap(ctx, q);
  RC_ASSERT(got.dx == want.x.delta);
  RC_ASSERT(got.dy == want.y.delta);
  RC_ASSERT(got.angle == want.angle);
  RC_ASSERT(got.size_change_x == want.x.size_change);
  RC_ASSERT(got.size_change_y == want.y.size_change);
  const engine::SnapView& v = ctx.snap;
  const double t = v.snap_zone / ctx.zoom;
  if (q.mode != Mode::rotate && q.rect.is_finite() && v.any() && t > 0.0 && std::isfinite(t)) {
    if (q.x_edges[0] || q.x_edges[1] || q.x_edges[2]) RC_ASSERT(first_on_axis(ctx, q, Axis::x, t).kind == want.x.kind);
    if (q.y_edges[0] || q.y_edges[1] || q.y_edges[2]) RC_ASSERT(first_on_axis(ctx, q, Axis::y, t).kind == want.y.kind);
  }
  return want;
}

RC_GTEST_PROP(SnapReference, SnapAgreesWithTheNaiveReference, ()) {
  Board b;
  const int pages = *rc::gen::inRange(1, 4);
  for (int k = 1; k < pages; ++k) b.add_page();
  doc::Spread& spread = b.d.spread_mut(0);
  for (doc::Page& p : spread.pages) {
    p.margins = doc::Margins::uniform(lattice(0, 40));
    p.columns.count = static_cast<std::uint32_t>(*rc::gen::inRange(1, 4));
  }
  const double width = spread.bounds().x1;
  // Guides, grids, bleed.
  const int guides = *rc::gen::inRange(0, 12);
  for (int k = 0; k < guides; ++k)
    b.guide(*rc::gen::element(doc::Orientation::horizontal, doc::Orientation::vertical), lattice(-20, 1300),
            static_cast<std::size_t>(*rc::gen::inRange(0, pages)), *rc::gen::inRange(0, 4) == 0);
  b.d.settings.grid = {.horizontal = *rc::gen::element(0.0, 36.0, 72.0),
                       .vertical = *rc::gen::element(0.0, 36.0, 72.0, std::nan("")),
                       .subdivisions = static_cast<std::uint32_t>(*rc::gen::inRange(0, 9))};
  b.d.settings.baseline_grid.increment = *rc::gen::element(0.0, 12.0, 7.5);
  b.d.settings.baseline_grid.start = *rc::gen::element(0.0, 36.0, -5.0);
  b.d.settings.baseline_grid.relative_to = *rc::gen::element(doc::GridRelative::top_of_page, doc::GridRelative::top_margin);
  b.d.settings.bleed.fill(*rc::gen::element(0.0, 9.0));
  // Items, groups 3 deep, and sometimes a parent page with items of its own.
  const int items = *rc::gen::inRange(0, 61);
  std::vector<doc::ItemId> ids;
  for (int k = 0; k < items; ++k) ids.push_back(b.put(random_item(b, width, 0)));
  if (*rc::gen::arbitrary<bool>()) {
    const doc::SpreadId parent = doc::add_parent(b.d, "A", "Parent", 1, doc::Margins::uniform(20.0), 12.0);
    const std::size_t first = 0;
    (void)doc::apply_parent(b.d, std::span(&first, 1), parent);
    const int n = *rc::gen::inRange(0, 6);
    for (int k = 0; k < n; ++k) b.put(random_leaf(b, 612.0), doc::SpreadRef::parent_spread(0));
  }
  // The query.
  std::vector<doc::ItemId> selected, listed;
  for (doc::ItemId id : ids) {
    if (*rc::gen::inRange(0, 6) == 0) selected.push_back(id);
    if (*rc::gen::inRange(0, 6) == 0) listed.push_back(id);
  }
  SnapQuery q;
  q.spread = doc::SpreadRef::doc_spread(0);
  double x = lattice(-40, static_cast<int>(width) + 40), y = lattice(-40, 840);
  double w = lattice(0, 150), h = lattice(0, 150);
  // Mostly near an item, so that the smart passes meet candidates, ties included.
  const doc::Spread& on = *b.d.spread(doc::SpreadRef::doc_spread(0));
  if (!on.items.empty() && *rc::gen::inRange(0, 4) != 0) {
    const geom::Rect near = on.items[static_cast<std::size_t>(*rc::gen::inRange(0, static_cast<int>(on.items.size())))]->bounds();
    if (near.is_finite()) {
      x = near.x1 + lattice(-4, 4);
      y = near.y0 + lattice(-6, 6);
      w = *rc::gen::arbitrary<bool>() ? near.width() + lattice(-4, 4) : w;
      h = *rc::gen::arbitrary<bool>() ? near.height() + lattice(-4, 4) : h;
    }
  }
  const bool point = *rc::gen::inRange(0, 3) == 0;
  q.rect = point ? geom::Rect::from_point({x, y}) : geom::Rect{x, y, x + std::fabs(w), y + std::fabs(h)};
  if (*rc::gen::inRange(0, 20) == 0) q.rect.x1 = std::nan("");
  q.anchor = {x, y};
  q.x_edges = random_edges();
  q.y_edges = random_edges();
  q.exclude_selection = *rc::gen::arbitrary<bool>();
  q.listed = listed;
  q.mode = static_cast<Mode>(*rc::gen::inRange(0, 6));
  if (*rc::gen::arbitrary<bool>()) q.width = q.rect.width() + lattice(-3, 3);
  if (*rc::gen::arbitrary<bool>()) q.height = q.rect.height() + lattice(-3, 3);
  q.angle = *rc::gen::inRange(-24, 25) * 15.0 + *rc::gen::inRange(-8, 9) * 0.25;
  q.radius = *rc::gen::element(0.5, 1.0, 10.0, 100.0);
  // The view.
  engine::SnapView v;
  v.snap_zone = *rc::gen::element(0.0, 2.0, 4.0, 6.0, 8.0, 12.0, 12.0, 20.0);
  v.snap_to_guides = often();
  v.snap_to_document_grid = *rc::gen::inRange(0, 3) == 0;
  v.guides = often();
  v.smart_guides = *rc::gen::inRange(0, 4) != 0;
  v.align_edges = often();
  v.align_centers = often();
  v.smart_dimensions = often();
  v.smart_spacing = often();
  const double zoom = *rc::gen::element(0.1, 0.25, 0.5, 1.0, 1.0, 1.0, 1.5, 2.0, 4.0, 16.0);
  const engine::ToolContext ctx = b.context(v, zoom, doc::Selection::of_items(selected));

  const reference::Answer want = agrees(ctx, q);
  RC_TAG(q.mode == Mode::rotate ? (want.angle ? "angle" : "no angle")
         : want.x.kind == HitKind::none ? "x none"
         : want.x.kind == HitKind::box  ? "x box"
         : want.x.size_change           ? "x length"
                                        : "x line");
}

// The gaps between intervals, pair by pair as the rules say, against `stored_gaps`: intervals on a
// coarse lattice, so that shared edges, touching, straddling and equal gaps are common.
RC_GTEST_PROP(SnapReference, StoredGapsFollowThePairRules, ()) {
  std::vector<Interval> intervals;
  for (int k = *rc::gen::inRange(0, 40); k > 0; --k) {
    const double low = *rc::gen::inRange(0, 30), cross = *rc::gen::inRange(0, 6);
    intervals.push_back({low, low + *rc::gen::inRange(0, 8), cross, cross + *rc::gen::inRange(0, 3)});
  }
  std::vector<StoredGap> want;
  for (const Interval& a : intervals) {
    const Interval* next = nullptr;
    bool none = false;
    for (const Interval& b : intervals) {
      if (&b == &a || !(b.cross_low <= a.cross_high && a.cross_low <= b.cross_high)) continue;
      if ((b.low < a.high && b.high > a.high) || b.low == a.high) none = true;
      if (b.low - a.high > 0.0 && (!next || b.low - a.high < next->low - a.high)) next = &b;
    }
    if (none || !next) continue;
    const double band_low = std::max(a.cross_low, next->cross_low), band_high = std::min(a.cross_high, next->cross_high);
    if (band_high > band_low) want.push_back({next->low - a.high, a.high, next->low, band_low, band_high});
  }
  const std::vector<StoredGap> got = stored_gaps(intervals);
  RC_ASSERT(got.size() == want.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    RC_ASSERT(got[k].size == want[k].size);
    RC_ASSERT(got[k].from == want[k].from);
    RC_ASSERT(got[k].to == want[k].to);
    RC_ASSERT(got[k].band_low == want[k].band_low);
    RC_ASSERT(got[k].band_high == want[k].band_high);
  }
}

// What one call computes about its targets is kept for the next calls over the same spread
// value: a drag that edits the document between calls, in place or on copies, changes the
// selection and the listed items, comes back to an earlier value, or snaps over another spread,
// still gets what the reference computes afresh.
RC_GTEST_PROP(SnapReference, KeptTargetsAgreeAfterEdits, ()) {
  Board b;
  b.add_page();
  const doc::SpreadId parent = doc::add_parent(b.d, "A", "Parent", 1, doc::Margins::uniform(20.0), 12.0);
  const std::size_t first = 0;
  (void)doc::apply_parent(b.d, std::span(&first, 1), parent);
  const double width = b.d.spread(doc::SpreadRef::doc_spread(0))->bounds().x1;
  std::vector<doc::ItemId> ids;
  for (int k = *rc::gen::inRange(0, 30); k > 0; --k) ids.push_back(b.put(random_item(b, width, 0)));
  for (int k = *rc::gen::inRange(0, 4); k > 0; --k) b.put(random_leaf(b, 612.0), doc::SpreadRef::parent_spread(0));
  std::vector<doc::Document> earlier;
  std::vector<doc::ItemId> selected, listed;
  bool exclude_selection = false;
  engine::SnapView v;
  v.snap_to_guides = v.guides = false;
  const int steps = *rc::gen::inRange(1, 24);
  for (int step = 0; step < steps; ++step) {
    const doc::SpreadRef ref = *rc::gen::inRange(0, 5) == 0 ? doc::SpreadRef::parent_spread(0) : doc::SpreadRef::doc_spread(0);
    const auto pick = [&] { return ids.empty() ? doc::ItemId{} : ids[std::size_t(*rc::gen::inRange(0, int(ids.size())))]; };
    // The query goes near the item edited last, where a stale target would show.
    doc::ItemId touched = pick();
    switch (*rc::gen::inRange(0, 12)) {
      case 0: touched = b.put(random_item(b, width, 0)), ids.push_back(touched); break;
      case 1: (void)b.d.remove_item(touched); break;
      case 2:
      case 3:
      case 4: {
        const double dx = lattice(-30, 30), dy = lattice(-30, 30);
        b.d.update_item(touched, [&](doc::Item& it) { it.xf = geom::Affine::translate({dx, dy}) * it.xf; });
        break;
      }
      case 5: b.d.update_item(touched, [](doc::Item& it) { it.hidden = !it.hidden; }); break;
      case 6: selected = {pick()}; break;
      case 7: listed = {pick(), pick()}; break;
      case 8: exclude_selection = !exclude_selection; break;
      case 9: earlier.push_back(b.d); break;
      case 10:
        if (!earlier.empty()) b.d = earlier[std::size_t(*rc::gen::inRange(0, int(earlier.size())))];
        break;
      default: b.put(random_leaf(b, 612.0), doc::SpreadRef::parent_spread(0)); break;
    }
    const doc::Spread* on = b.d.spread(ref);
    SnapQuery q;
    q.spread = ref;
    q.mode = *rc::gen::element(Mode::move, Mode::resize, Mode::draw, Mode::point, Mode::move, Mode::rotate);
    double x = lattice(-40, int(width) + 40), y = lattice(-40, 840);
    const doc::Item* near_item = b.d.item(touched);
    if (!near_item && on && !on->items.empty()) near_item = &*on->items[std::size_t(*rc::gen::inRange(0, int(on->items.size())))];
    if (near_item) {
      const geom::Rect near = near_item->bounds();
      if (near.is_finite()) x = near.x0 + lattice(-3, 3), y = near.y0 + lattice(-3, 3);
    }
    q.rect = {x, y, x + lattice(0, 100), y + lattice(0, 100)};
    q.x_edges = q.y_edges = {true, true, true};
    q.listed = listed;
    q.exclude_selection = exclude_selection;
    q.width = q.rect.width() + lattice(-3, 3);
    q.height = q.rect.height() + lattice(-3, 3);
    q.angle = *rc::gen::inRange(-24, 25) * 15.0;
    q.radius = 100.0;
    v.align_centers = often();
    v.smart_spacing = often();
    agrees(b.context(v, 1.0, doc::Selection::of_items(selected)), q);
  }
}

}  // namespace
}  // namespace vt::tools::snap
