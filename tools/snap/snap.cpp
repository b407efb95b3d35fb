/*
 * Takes a moving box, point or angle and finds how far it has to shift, or which angle it has to
 * take, to meet something near it, along with the marks that show why. `snap` vets the query,
 * builds a `Scene`, asks for the first hit on each axis and turns the hits into offsets and
 * overlays; rotation branches off to its own matching. A `Scene` computes its target lists on
 * first use and keeps them in a `Targets` object, which later calls over the same spread, parents
 * and exclusion reuse. One mutex guards the short list of kept targets, another the lists inside
 * each; neither is recursive, so a getter fetches the lists it builds on before it locks.
 */
#include "tools/snap/snap.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <mutex>
#include <unordered_set>

#include "doc/parents.h"
#include "geom/decompose.h"
#include "tools/context.h"
#include "tools/layout.h"

namespace vt::tools::snap {
namespace {

std::vector<doc::ItemId> sorted(std::vector<doc::ItemId> ids) {
  // A drag lists thousands of ids, mostly in order already, on every event.
  if (!std::is_sorted(ids.begin(), ids.end())) std::sort(ids.begin(), ids.end());
  return ids;
}

// The ids must be in ascending order, which `sorted` provides; the binary search would miss ids
// otherwise.
bool holds(const std::vector<doc::ItemId>& sorted_ids, doc::ItemId id) noexcept {
  return std::binary_search(sorted_ids.begin(), sorted_ids.end(), id);
}

std::optional<geom::Rect> finite_visible_bounds(const doc::Item& item) {
  const geom::Rect b = item.visible_bounds();
  if (!b.is_finite()) return std::nullopt;
  return b;
}

// An empty group has no children to measure, so callers treat it as a leaf with bounds of its own.
bool is_group_with_children(const doc::Item& item) { return item.is_group() && !item.children().empty(); }

}  // namespace

// The flags are in the order low, centre, high, the same as in `axis_triple`.
std::uint32_t mask_of(const EdgeFlags& flags) noexcept {
  return (flags[0] ? k_low : 0u) | (flags[1] ? k_center : 0u) | (flags[2] ? k_high : 0u);
}

Exclusion::Exclusion(const doc::Selection& selection, const SnapQuery& query)
    : exclude_selection_(query.exclude_selection), active_(true), listed_(sorted(query.listed)) {
  // The selection is copied only if it plays a part; otherwise `selected_` stays empty.
  if (exclude_selection_) selected_ = sorted(selection.items);
}

bool Exclusion::excludes(doc::ItemId id) const noexcept {
  if (!active_) return false;
  // 2. Listed items never attract themselves; 3. selected items stay targets only when listed.
  if (!exclude_selection_) return holds(listed_, id);
  return holds(selected_, id) && !holds(listed_, id);
}

bool Visited::insert(doc::ItemId id) {
  // Inserting at the lower bound keeps `ids_` sorted, which the next search relies on.
  const auto at = std::lower_bound(ids_.begin(), ids_.end(), id);
  if (at != ids_.end() && *at == id) return false;
  ids_.insert(at, id);
  return true;
}

// [SECTION] Targets

std::optional<geom::Rect> group_box(const doc::Item& group, Visited& visited, int depth, const Exclusion* exclusion) {
  // 1. The depth limit and the visited set keep damaged nesting from looping or running deep.
  if (depth >= k_max_group_depth) return std::nullopt;
  // The group is marked before its children are walked, so a group that contains itself ends here
  // on the second visit.
  if (!visited.insert(group.id)) return std::nullopt;
  std::optional<geom::Rect> out;
  for (const auto& shared : group.children()) {
    const doc::Item& child = *shared;
    // 2.
    if (child.hidden) continue;
    // Only children are tested; whether the outermost group is itself excluded or hidden is for
    // the caller to ask, as `item_target_rect` does.
    if (exclusion && exclusion->excludes(child.id)) continue;
    const std::optional<geom::Rect> own =
        is_group_with_children(child) ? group_box(child, visited, depth + 1, exclusion) : finite_visible_bounds(child);
    if (!own) continue;
    // 3.
    const geom::Rect mapped = group.xf.transform_rect_bbox(*own);
    // One child with an unusable box is left out and the rest still count.
    if (!mapped.is_finite()) continue;
    out = out ? out->union_with(mapped) : mapped;
  }
  // 4.
  if (out && !out->is_finite()) return std::nullopt;
  return out;
}

// Measures what is being moved, so neither the exclusion nor the item's own hidden flag is
// consulted, though hidden children of a group are left out.
std::optional<geom::Rect> moving_bounds(const doc::Item& item) {
  if (is_group_with_children(item)) {
    Visited visited;
    return group_box(item, visited, 0, nullptr);
  }
  return finite_visible_bounds(item);
}

std::optional<geom::Rect> item_target_rect(const doc::Item& item, const Exclusion* exclusion) {
  // 1.-3.
  if (item.hidden) return std::nullopt;
  if (exclusion && exclusion->excludes(item.id)) return std::nullopt;
  // 4.
  if (is_group_with_children(item)) {
    // A fresh visited set for each item makes its box independent of the items measured before it.
    Visited visited;
    return group_box(item, visited, 0, exclusion);
  }
  return finite_visible_bounds(item);
}

// Lists the parent items that show on a spread's pages, in the order of pages, then of their
// parent pages, then of items. The results hold plain pointers into the document's parent spreads,
// so they must not outlive them; `Targets` holds `parents` for this reason.
std::vector<ShownParentItem> shown_parent_items(const doc::Document& document, doc::SpreadRef spread_ref) {
  std::vector<ShownParentItem> out;
  const doc::Spread* spread = document.spread(spread_ref);
  if (!spread) return out;
  for (std::size_t p = 0; p < spread->pages.size(); ++p) {
    const doc::Page& page = spread->pages[p];
    if (!page.show_parent_items) continue;
    for (const doc::ParentPage& pp : doc::shown_parent_pages(document, spread_ref, p)) {
      const doc::Spread* parent = document.spread(doc::SpreadRef::parent_spread(pp.parent));
      if (!parent || pp.page >= parent->pages.size()) continue;
      // Parent items keep their own coordinates and carry the shift to the page: a page at x 700
      // with its parent page at 600 gives 100. Only x is shifted.
      const double offset = page.x - parent->pages[pp.page].x;
      const bool by_page = parent->pages.size() >= 2;
      for (const auto& shared : parent->items) {
        const doc::Item& item = *shared;
        if (std::find(page.overridden.begin(), page.overridden.end(), item.id) != page.overridden.end()) continue;
        if (by_page) {
          const geom::Rect b = item.bounds();
          // With two or more parent pages, an item belongs to the page under its horizontal
          // centre. A centre beside every page gives no page, which equals no index, so such an
          // item is left out; a single parent page takes all items.
          if (parent->page_at_x(b.center().x) != pp.page) continue;
        }
        out.push_back({&item, offset});
      }
    }
  }
  return out;
}

// On a parent spread the answer is yes at once; on any other it is yes only if the layout shows no
// parent spread in any slot.
bool parent_items_apply(const engine::ToolContext& ctx, doc::SpreadRef spread) {
  if (spread.is_parent()) return true;
  const CanvasLayout& layout = layout_of(ctx);
  return std::none_of(layout.slots.begin(), layout.slots.end(),
                      [](const SpreadSlot& s) { return s.spread.is_parent(); });
}

// [SECTION] One call's shared inputs

struct Scene::Targets {
  // What the targets are computed from. Holding the values keeps them from changing (a held value
  // is copied before a change) and their addresses from going to other values.
  doc::SpreadRef ref;
  base::Shared<doc::Spread> spread;
  // Held besides the spread because `parent_items` points into these spreads.
  base::Shared<doc::SpreadList> parents;
  Exclusion exclusion;
  bool parents_apply = false;

  // Identity is compared, not content, so the test stays cheap for large spreads; an edited spread
  // is another object and gets new targets.
  [[nodiscard]] bool serves(const Targets& other) const {
    return ref == other.ref && spread.same_object(other.spread) && parents.same_object(other.parents) &&
           parents_apply == other.parents_apply && exclusion == other.exclusion;
  }

  // Guards the lists below. Each is filled once and not changed afterwards, so the references the
  // `Scene` getters return can be read after the lock is released. The fields above are set before
  // the object is shared.
  std::mutex lock;
  std::optional<std::vector<std::optional<geom::Rect>>> item_boxes, parent_boxes;
  std::optional<std::vector<ShownParentItem>> parent_items;
  std::optional<std::vector<double>> lengths, rotations;
  // Index 0 is the x axis and 1 the y axis, here and for the intervals.
  std::optional<AlignTargets> align[2];
  std::optional<std::vector<Interval>> intervals[2];
};

namespace {

/// Targets of the last few spread values snapped over, the latest last: a drag snaps again and
/// again over one document value.
constexpr std::size_t k_kept_targets = 4;
// Held only while the list is searched and reordered, never while targets are computed.
std::mutex kept_lock;
std::vector<std::shared_ptr<Scene::Targets>>& kept_targets() {
  static std::vector<std::shared_ptr<Scene::Targets>> kept;
  return kept;
}

// Returns the shared handle, not the spread, as `Targets` needs to hold it; null when the index is
// past the end of its list.
const base::Shared<doc::Spread>* shared_spread(const doc::Document& d, doc::SpreadRef ref) {
  const doc::SpreadList& list = ref.is_parent() ? *d.parents : *d.spreads;
  return ref.index < list.size() ? &list[ref.index] : nullptr;
}

std::shared_ptr<Scene::Targets> targets_for(const engine::ToolContext& ctx, const SnapQuery& q,
                                            const Exclusion& exclusion) {
  auto made = std::make_shared<Scene::Targets>();
  const base::Shared<doc::Spread>* spread = shared_spread(*ctx.document, q.spread);
  // An unknown spread gets empty targets that are not kept.
  if (!spread) return made;
  made->ref = q.spread;
  made->spread = *spread;
  made->parents = ctx.document->parents;
  made->exclusion = exclusion;
  made->parents_apply = parent_items_apply(ctx, q.spread);
  const std::lock_guard guard(kept_lock);
  auto& kept = kept_targets();
  // Targets holding the last reference to their spread can serve no later call: no document has
  // that spread. Kept, a drag's every preview stayed alive, items and all, a few events longer.
  std::erase_if(kept, [](const std::shared_ptr<Scene::Targets>& t) { return t->spread.is_unique(); });
  const auto found = std::find_if(kept.begin(), kept.end(), [&](const auto& t) { return t->serves(*made); });
  // A reused entry moves to the back and a full list drops its front, the one unused for longest:
  // with A, B, C, D kept, asking for B leaves A, C, D, B, while a new E leaves B, C, D, E. A
  // `Scene` still using a dropped entry keeps it alive through its shared pointer.
  if (found != kept.end()) {
    made = *found;
    kept.erase(found);
  } else if (kept.size() >= k_kept_targets) {
    kept.erase(kept.begin());
  }
  kept.push_back(made);
  return made;
}

/// Keeps the first of each value (bit for bit): matching picks the first of equally near values.
void first_of_each(std::vector<double>& values) {
  std::unordered_set<std::uint64_t> seen;
  // The set only answers whether a value was seen, so the survivors stay in collection order.
  // Being compared by bits, 0.0 and -0.0 both remain.
  std::erase_if(values, [&](double v) { return !seen.insert(std::bit_cast<std::uint64_t>(v)).second; });
}

}  // namespace

// The targets are looked up by the exclusion, so `exclusion` has to be declared before `targets_`
// in the class: members are initialized in declaration order, whatever the order here.
Scene::Scene(const engine::ToolContext& c, const SnapQuery& q)
    : ctx(c), query(q), spread(c.document->spread(q.spread)), exclusion(c.selection, q),
      targets_(targets_for(c, q, exclusion)) {}

const std::vector<std::optional<geom::Rect>>& Scene::item_boxes() const {
  const std::lock_guard guard(targets_->lock);
  auto& boxes = targets_->item_boxes;
  if (!boxes) {
    boxes.emplace();
    if (spread) {
      boxes->reserve(spread->items.size());
      // Items without a box still get an entry, so positions follow the spread's item order.
      for (const auto& item : spread->items) boxes->push_back(item_target_rect(*item, &exclusion));
    }
  }
  return *boxes;
}

const std::vector<ShownParentItem>& Scene::parent_items() const {
  const std::lock_guard guard(targets_->lock);
  auto& items = targets_->parent_items;
  if (!items) {
    items.emplace();
    // The condition is the one stored as `parents_apply`, which `serves` compares, so a list built
    // under another layout state is not reused.
    if (spread && parent_items_apply(ctx, query.spread)) *items = shown_parent_items(*ctx.document, query.spread);
  }
  return *items;
}

const std::vector<std::optional<geom::Rect>>& Scene::parent_boxes() const {
  // Called before the guard: `parent_items` takes the same mutex, and locking it twice in one
  // thread would hang. The getters below follow the same order.
  const std::vector<ShownParentItem>& shown_items = parent_items();
  const std::lock_guard guard(targets_->lock);
  auto& boxes = targets_->parent_boxes;
  if (!boxes) {
    boxes.emplace();
    for (const ShownParentItem& shown : shown_items) {
      std::optional<geom::Rect> box = item_target_rect(*shown.item, &exclusion);
      // The shift comes after measuring, because the item's box is in the parent spread's
      // coordinates.
      if (box) box->x0 += shown.offset, box->x1 += shown.offset;
      boxes->push_back(box);
    }
  }
  return *boxes;
}

namespace {

/// Lengths or rotations of the spread's items, then of the shown parent items, with one visited
/// set for the whole collection, each value once.
template <class Push>
std::vector<double> collected(const doc::Spread* spread, const std::vector<ShownParentItem>& shown, Push push) {
  std::vector<double> out;
  Visited visited;
  if (spread)
    for (const auto& item : spread->items) push(out, *item, visited);
  // Sharing `visited` with the loop above means that an id already met on the spread is not
  // collected again from a parent.
  for (const ShownParentItem& s : shown) push(out, *s.item, visited);
  first_of_each(out);
  return out;
}

}  // namespace

const std::vector<double>& Scene::lengths() const {
  const std::vector<ShownParentItem>& shown = parent_items();
  const std::lock_guard guard(targets_->lock);
  if (!targets_->lengths)
    targets_->lengths = collected(spread, shown, [&](std::vector<double>& out, const doc::Item& item, Visited& v) {
      // The walk starts from the identity, and the page offset of parent items is ignored, as a
      // sideways shift changes neither a length nor an angle.
      push_own_lengths(out, exclusion, item, geom::Affine::identity(), 0, false, v);
    });
  return *targets_->lengths;
}

const std::vector<double>& Scene::rotations() const {
  const std::vector<ShownParentItem>& shown = parent_items();
  const std::lock_guard guard(targets_->lock);
  if (!targets_->rotations)
    targets_->rotations = collected(spread, shown, [&](std::vector<double>& out, const doc::Item& item, Visited& v) {
      push_rotations(out, exclusion, item, geom::Affine::identity(), 0, false, v);
    });
  return *targets_->rotations;
}

const std::vector<Interval>& Scene::intervals(Axis axis) const {
  const std::vector<std::optional<geom::Rect>>& boxes = item_boxes();
  const std::lock_guard guard(targets_->lock);
  std::optional<std::vector<Interval>>& intervals = targets_->intervals[axis == Axis::x ? 0 : 1];
  if (!intervals) {
    intervals.emplace();
    for (const std::optional<geom::Rect>& box : boxes)
      if (box && box->is_finite()) intervals->push_back(interval_of(*box, axis));
  }
  return *intervals;
}

const AlignTargets& Scene::align_targets(Axis axis) const {
  const std::vector<std::optional<geom::Rect>>& items = item_boxes();
  const std::vector<std::optional<geom::Rect>>& parents = parent_boxes();
  const std::lock_guard guard(targets_->lock);
  std::optional<AlignTargets>& targets = targets_->align[axis == Axis::x ? 0 : 1];
  // The spread's items go in before the parent items; among equally near targets the earlier box
  // wins.
  if (!targets) targets.emplace(items, parents, axis);
  return *targets;
}

// [SECTION] Candidate rules

std::array<double, 3> axis_triple(const geom::Rect& box, Axis axis) noexcept {
  // The values are taken as they stand, so an inverted box gives a low above its high.
  const double low = axis == Axis::x ? box.x0 : box.y0;
  const double high = axis == Axis::x ? box.x1 : box.y1;
  return {low, (low + high) / 2.0, high};
}

std::pair<double, double> cross_extent(const geom::Rect& box, Axis axis) noexcept {
  return axis == Axis::x ? std::pair{box.y0, box.y1} : std::pair{box.x0, box.x1};
}

// Keeps the nearest candidate so far in `best`. A target at 100 for a moving 98 gives a delta of
// 2, which counts if the tolerance is at least 2.
void offer(Best& best, double moving, double target, double tol, HitKind kind, const geom::Rect& target_box) {
  if (!std::isfinite(moving) || !std::isfinite(target)) return;
  const double delta = target - moving;
  const double distance = std::fabs(delta);
  // Written as a negated `<=` so that a NaN tolerance rejects the candidate.
  if (!(distance <= tol)) return;
  // An equal distance does not replace the holder, so the order in which callers offer decides
  // ties.
  if (best.found() && !(distance < best.distance)) return;
  // Starts from an empty value so that no label, gap mark or size change of the previous holder
  // remains.
  best = Best{};
  best.kind = kind;
  best.target_box = target_box;
  best.delta = delta;
  best.target = target;
  best.distance = distance;
}

void offer_line(Best& best, const std::array<double, 3>& moving, std::uint32_t mask, double target, double tol) {
  if (mask & k_low) offer(best, moving[0], target, tol, HitKind::line, {});
  if (mask & k_center) offer(best, moving[1], target, tol, HitKind::line, {});
  if (mask & k_high) offer(best, moving[2], target, tol, HitKind::line, {});
}

// `AlignTargets::offer_all` reproduces this order by number, five places to a box: low against low
// 0, low against high 1, high against low 2, high against high 3, centres 4. A change of order
// here has to be made there too, or ties resolve differently.
void offer_box(Best& best, const std::array<double, 3>& moving, std::uint32_t mask, const geom::Rect& target,
               Axis axis, double tol, bool align_edges, bool align_centers) {
  const std::array<double, 3> t = axis_triple(target, axis);
  if (align_edges) {
    if (mask & k_low) {
      offer(best, moving[0], t[0], tol, HitKind::box, target);
      offer(best, moving[0], t[2], tol, HitKind::box, target);
    }
    if (mask & k_high) {
      offer(best, moving[2], t[0], tol, HitKind::box, target);
      offer(best, moving[2], t[2], tol, HitKind::box, target);
    }
  }
  if (align_centers && (mask & k_center)) offer(best, moving[1], t[1], tol, HitKind::box, target);
}

// Applies a snap's offsets to the flagged edges only. With both edges flagged, a positive offset
// grows the box on both sides: 10..50 with 3 becomes 7..53. With the low edge alone, -6 gives
// 4..50. A non-finite offset or a mask without either edge leaves that axis as it is.
geom::Rect nudge_edges(const geom::Rect& box, std::uint32_t x_mask, std::uint32_t y_mask, double dx,
                       double dy) noexcept {
  geom::Rect out = box;
  const auto nudge = [](double& low, double& high, std::uint32_t mask, double d) {
    if (!std::isfinite(d)) return;
    const bool lo = (mask & k_low) != 0, hi = (mask & k_high) != 0;
    if (lo && hi) {
      low -= d;
      high += d;
    } else if (lo) {
      low += d;
    } else if (hi) {
      high += d;
    }
  };
  nudge(out.x0, out.x1, x_mask, dx);
  nudge(out.y0, out.y1, y_mask, dy);
  return out;
}

// [SECTION] The entry points

Snap snap(const engine::ToolContext& ctx, const SnapQuery& query) {
  // 1.-3.
  if (!query.rect.is_finite()) return {};
  if (!ctx.snap.any()) return {};
  const double zone = ctx.snap.snap_zone;
  if (!(zone > 0.0) || !std::isfinite(zone)) return {};
  // All passes compare against this one tolerance, so an unusable value ends the call before any
  // target is collected.
  const double t = tol(ctx, zone);
  if (!(t > 0.0) || !std::isfinite(t)) return {};
  // 4.
  if (query.mode == Mode::rotate) return match_rotation(ctx, query, t);
  // 5.
  const Scene scene(ctx, query);
  AxisHit hx, hy;
  // Each axis is matched against the original box, so a hit on x does not influence y; an axis
  // without flags is not searched.
  if (mask_of(query.x_edges) != 0) hx = first_on_axis(scene, Axis::x, t);
  if (mask_of(query.y_edges) != 0) hy = first_on_axis(scene, Axis::y, t);
  // 6.
  Snap out;
  out.dx = hx.found() ? hx.delta : 0.0;
  out.dy = hy.found() ? hy.delta : 0.0;
  if (hx.found()) out.size_change_x = hx.size_change;
  if (hy.found()) out.size_change_y = hy.size_change;
  // 7.
  const geom::Rect snapped{query.rect.x0 + out.dx, query.rect.y0 + out.dy, query.rect.x1 + out.dx,
                           query.rect.y1 + out.dy};
  const CanvasLayout& layout = layout_of(ctx);
  if (hx.found()) push_hit_guides(out.overlays, layout, query, Axis::x, hx, snapped);
  if (hy.found()) push_hit_guides(out.overlays, layout, query, Axis::y, hy, snapped);
  return out;
}

// Treats the point as a box without size whose low, centre and high coincide, so any enabled
// target on either axis can catch it.
SnappedPoint snap_point(const engine::ToolContext& ctx, doc::SpreadRef spread, geom::Point p) {
  SnapQuery q;
  q.spread = spread;
  q.rect = geom::Rect::from_point(p);
  q.anchor = p;
  q.x_edges = {true, true, true};
  q.y_edges = {true, true, true};
  q.mode = Mode::point;
  Snap s = snap(ctx, q);
  return {{p.x + s.dx, p.y + s.dy}, std::move(s.overlays)};
}

// [SECTION] Angles for tools

std::optional<double> folded_rotation(double angle) noexcept {
  if (!std::isfinite(angle)) return std::nullopt;
  double m = std::fmod(angle, 360.0);
  if (m < 0.0) m += 360.0;
  // A tiny negative remainder rounds up to 360 itself when moved up.
  if (m >= 360.0) m -= 360.0;
  if (m > 180.0) m -= 360.0;
  // A half turn that rounding left just above -180 is taken as 180, so the sign does not flip
  // between two names for the same angle.
  if (m <= -179.999999999) m = 180.0;
  return m;
}

std::optional<double> reference_rotation(const engine::ToolContext& ctx) {
  if (ctx.selection.items.empty()) return std::nullopt;
  // The first selected item stands for the whole selection, with its own transform only; the
  // groups around it are not counted in.
  const doc::Item* item = ctx.document->item(ctx.selection.items.front());
  if (!item || !item->xf.is_finite()) return std::nullopt;
  return geom::decompose::decompose(item->xf).rotation;
}

// Finds the change from `start` to `snapped` that lies closest to the raw one, by adding whole
// turns. From 170 to -170 with a raw change of 25, the plain difference is -340; one turn more
// gives 20, so the drag goes on the same way round.
std::optional<double> rotation_command_delta(double start, double snapped, double raw_delta) noexcept {
  if (!std::isfinite(start) || !std::isfinite(snapped) || !std::isfinite(raw_delta)) return std::nullopt;
  const double change = snapped - start;
  const double k = std::round((raw_delta - change) / 360.0);
  const double out = change + 360.0 * k;
  if (!std::isfinite(out)) return std::nullopt;
  return out;
}

// Returns the turn to use, with `turn` itself wherever nothing matches or an input is missing, and
// appends the snap's marks to `overlays`.
double snapped_turn(const engine::ToolContext& ctx, double reference, double turn, geom::Point pointer,
                    geom::Point pivot, std::vector<engine::Overlay>& overlays) {
  const std::optional<double> folded = folded_rotation(reference - turn);
  const std::optional<doc::ItemLoc> loc =
      ctx.selection.items.empty() ? std::nullopt : ctx.document->find(ctx.selection.items.front());
  if (!folded || !loc) return turn;
  const geom::Point at = layout_of(ctx).to_spread(loc->spread, pointer);
  SnapQuery q;
  q.spread = loc->spread;
  q.rect = geom::Rect::from_point(at);
  q.anchor = at;
  q.listed = ctx.selection.items;
  q.angle = *folded;
  // The radius is measured between the points as passed in, before the pointer is mapped to the
  // spread.
  q.radius = pointer.distance(pivot);
  q.mode = Mode::rotate;
  Snap hit = snap(ctx, q);
  for (engine::Overlay& o : hit.overlays) overlays.push_back(std::move(o));
  if (!hit.angle) return turn;
  // The command turns counter-clockwise: the change it needs is the negated turn.
  const std::optional<double> change = rotation_command_delta(reference, *hit.angle, -turn);
  // With a reference of 0 and a turn of 28, the folded angle is -28; a match at -30 gives a change
  // of -30, and negating it returns a turn of 30.
  return change ? -*change : turn;
}

}  // namespace vt::tools::snap
