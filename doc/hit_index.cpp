#include "doc/hit_index.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <ranges>
#include <unordered_map>

#include "doc/document.h"

namespace vt::doc {

namespace {

// An item is filed by cell while it covers at most this many; wider ones are tried at every point
// inside the grid.
constexpr std::size_t k_max_cells_per_item = 64;
constexpr std::size_t k_max_side = 1024;
constexpr std::size_t k_cached_indexes = 4;
// The hit test maps the point into each item's own coordinates, the box maps the other way: their
// rounding differs by about the product of the transforms' condition numbers (estimated) times the
// magnitudes. Past this product an item is tried everywhere; below it the boxes are grown by a
// share of their magnitude far larger than that difference.
constexpr double k_max_condition = 1e4;
constexpr double k_pad_share = 1e-5;

std::atomic<std::size_t> g_builds{0};

double magnitude(const geom::Rect& r) {
  return std::fmax(std::fmax(std::fabs(r.x0), std::fabs(r.x1)), std::fmax(std::fabs(r.y0), std::fabs(r.y1)));
}

// Grows `box` by every place `item` can be hit at, `outer` mapping its parent's coordinates to the
// spread's; false when that cannot be bounded safely. Follows `item_hit`: a group through all its
// members, any other item by the box of its anchors and handles grown by its stroke's reach.
bool add_reach(const Item& item, const geom::Affine& outer, double condition, double tolerance, std::size_t depth,
               geom::Rect& box, bool& empty) {
  const geom::Affine& xf = item.xf;
  const double det = xf.determinant();
  if (!xf.is_finite() || !std::isfinite(det) || det == 0.0 || depth > k_max_item_walk_depth) return false;
  const double s = std::fmax(std::fmax(std::fabs(xf.a), std::fabs(xf.b)), std::fmax(std::fabs(xf.c), std::fabs(xf.d)));
  condition *= s * s / std::fabs(det);
  if (!(condition <= k_max_condition)) return false;
  const geom::Affine own = outer * xf;
  if (item.is_group()) {
    for (const auto& m : item.children())
      if (!add_reach(*m, own, condition, tolerance, depth + 1, box, empty)) return false;
    return true;
  }
  constexpr double inf = std::numeric_limits<double>::infinity();
  geom::Rect r{inf, inf, -inf, -inf};
  for (const auto& sub : item.path.subpaths)
    for (const auto& a : sub.anchors)
      for (const geom::Point& c : {a.point, a.in_handle, a.out_handle}) {
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) return false;
        // Comparisons stay inline, unlike fmin and fmax calls; the values are finite.
        if (c.x < r.x0) r.x0 = c.x;
        if (c.y < r.y0) r.y0 = c.y;
        if (c.x > r.x1) r.x1 = c.x;
        if (c.y > r.y1) r.y1 = c.y;
      }
  // No anchors: the hit test goes on to the outline, which is left to decide.
  if (!(r.x0 <= r.x1)) return false;
  const double w = std::isnan(item.stroke->weight) ? 1.0 : std::fmax(item.stroke->weight, 1.0);
  const TextFrame* tf = item.text_frame();
  const double reach = w / 2.0 + (tf != nullptr && tf->options.path ? tolerance + 12.0 : tolerance);
  const geom::Rect grown{r.x0 - reach, r.y0 - reach, r.x1 + reach, r.y1 + reach};
  const geom::Rect mapped = own.transform_rect_bbox(grown);
  const double pad =
      k_pad_share * (1.0 + std::fmax(magnitude(mapped), std::fmax(std::fabs(own.e), std::fabs(own.f))) +
                     magnitude(grown) * s);
  if (!std::isfinite(pad)) return false;
  const geom::Rect padded{mapped.x0 - pad, mapped.y0 - pad, mapped.x1 + pad, mapped.y1 + pad};
  if (empty) {
    box = padded;
    empty = false;
  } else {
    box = {std::min(box.x0, padded.x0), std::min(box.y0, padded.y0), std::max(box.x1, padded.x1),
           std::max(box.y1, padded.y1)};
  }
  return true;
}

// The items `places` lists (ascending, into `items`) front to back as the hit test tries them, the
// first hit answering.
template <class Places>
std::optional<ItemId> front_among(const LayerList& layers, const ItemList& items, const Places& places,
                                  geom::Point p, double tolerance) {
  if (layers.size() <= 1) {
    // One rank for every item: front to back is the list backwards, with nothing to sort.
    const bool shut = !layers.empty() && (!layers[0].visible || layers[0].locked);
    for (std::size_t k = places.size(); k-- > 0;) {
      const Item& item = *items[places[k]];
      if (item.hidden || (shut && item.layer == layers[0].id)) continue;
      if (item_hit(item, p, tolerance)) return item.id;
    }
    return std::nullopt;
  }
  // Layers on top first, and within a layer front to back: a stable counting sort by layer rank
  // keeps this linear in the number of items.
  std::unordered_map<LayerId, std::size_t> position;
  for (std::size_t k = 0; k < layers.size(); ++k) position.try_emplace(layers[k].id, k);
  // Items of unknown layers rank 0 like the last layer.
  const std::size_t n = layers.size();
  std::vector<std::size_t> rank(places.size());
  std::vector<std::size_t> start(n + 1, 0);
  for (std::size_t i = 0; i < places.size(); ++i) {
    const auto it = position.find(items[places[i]]->layer);
    rank[i] = it == position.end() ? 0 : n - 1 - it->second;
    ++start[rank[i] + 1];
  }
  for (std::size_t r = 0; r < n; ++r) start[r + 1] += start[r];
  std::vector<const Item*> order(places.size());
  for (std::size_t i = 0; i < places.size(); ++i) order[start[rank[i]]++] = &items[places[i]].get();

  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const Item& item = **it;
    if (item.hidden) continue;
    if (const auto l = position.find(item.layer); l != position.end()) {
      const Layer& layer = layers[l->second];
      if (!layer.visible || layer.locked) continue;
    }
    if (item_hit(item, p, tolerance)) return item.id;
  }
  return std::nullopt;
}

}  // namespace

SpreadHitIndex::SpreadHitIndex(base::Shared<Spread> spread, double tolerance)
    : spread_(std::move(spread)), tolerance_(tolerance) {
  const ItemList& items = spread_->items;
  std::vector<std::pair<std::uint32_t, geom::Rect>> boxed;
  std::uint32_t i = 0;
  for (const auto& item : items) {
    geom::Rect box;
    bool empty = true;
    if (!add_reach(*item, {}, 1.0, tolerance, 0, box, empty))
      unbounded_.push_back(i);
    else if (!empty)
      boxed.emplace_back(i, box);
    // An empty group is never hit: it is filed nowhere.
    ++i;
  }
  if (boxed.empty()) return;
  x0_ = y0_ = std::numeric_limits<double>::infinity();
  x1_ = y1_ = -x0_;
  std::vector<double> widths, heights;
  widths.reserve(boxed.size());
  heights.reserve(boxed.size());
  for (const auto& [k, b] : boxed) {
    x0_ = std::min(x0_, b.x0);
    y0_ = std::min(y0_, b.y0);
    x1_ = std::max(x1_, b.x1);
    y1_ = std::max(y1_, b.y1);
    widths.push_back(b.x1 - b.x0);
    heights.push_back(b.y1 - b.y0);
  }
  // About one cell per item, as square as the grid's extent allows, but no smaller than the middle
  // item: where items lie stacked, smaller cells would file each of them in many.
  const auto middle = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  const double w = x1_ - x0_;
  const double h = y1_ - y0_;
  const double n = static_cast<double>(boxed.size());
  const double aspect = w > 0.0 && h > 0.0 ? w / h : 1.0;
  const double by_count = std::round(std::sqrt(n * aspect));
  const double max_side = static_cast<double>(k_max_side);
  const double cols = std::clamp(std::min(by_count, std::ceil(w / middle(widths))), 1.0, max_side);
  const double rows = std::clamp(std::min(std::round(n / by_count), std::ceil(h / middle(heights))), 1.0, max_side);
  columns_ = static_cast<std::size_t>(cols);
  rows_ = static_cast<std::size_t>(rows);
  cell_w_ = w / cols;
  cell_h_ = h / rows;

  // Two passes over the boxes: the counts per cell, then the places, so each cell's list is one
  // stretch of a single array and stays ascending.
  cell_start_.assign(columns_ * rows_ + 1, 0);
  const auto cells_of = [&](const geom::Rect& b) {
    return std::array{column_of(b.x0), column_of(b.x1), row_of(b.y0), row_of(b.y1)};
  };
  std::vector<bool> is_wide(boxed.size(), false);
  for (std::size_t k = 0; k < boxed.size(); ++k) {
    const auto [c0, c1, r0, r1] = cells_of(boxed[k].second);
    if ((c1 - c0 + 1) * (r1 - r0 + 1) > k_max_cells_per_item) {
      is_wide[k] = true;
      wide_.push_back(boxed[k].first);
      continue;
    }
    for (std::size_t r = r0; r <= r1; ++r)
      for (std::size_t c = c0; c <= c1; ++c) ++cell_start_[r * columns_ + c + 1];
  }
  for (std::size_t k = 0; k + 1 < cell_start_.size(); ++k) cell_start_[k + 1] += cell_start_[k];
  cell_items_.resize(cell_start_.back());
  std::vector<std::uint32_t> fill(cell_start_.begin(), cell_start_.end() - 1);
  for (std::size_t k = 0; k < boxed.size(); ++k) {
    if (is_wide[k]) continue;
    const auto [c0, c1, r0, r1] = cells_of(boxed[k].second);
    for (std::size_t r = r0; r <= r1; ++r)
      for (std::size_t c = c0; c <= c1; ++c) cell_items_[fill[r * columns_ + c]++] = boxed[k].first;
  }
}

// Both monotone in their argument, so a point inside a box falls in a cell the box was filed in.
std::size_t SpreadHitIndex::column_of(double x) const noexcept {
  if (!(cell_w_ > 0.0)) return 0;
  const double c = std::floor((x - x0_) / cell_w_);
  return static_cast<std::size_t>(std::clamp(c, 0.0, static_cast<double>(columns_ - 1)));
}

std::size_t SpreadHitIndex::row_of(double y) const noexcept {
  if (!(cell_h_ > 0.0)) return 0;
  const double r = std::floor((y - y0_) / cell_h_);
  return static_cast<std::size_t>(std::clamp(r, 0.0, static_cast<double>(rows_ - 1)));
}

void SpreadHitIndex::candidates(geom::Point p, std::vector<std::uint32_t>& out) const {
  out.clear();
  // Outside the grid (or at a point that is not a number) only the unbounded items may be hit.
  if (p.x >= x0_ && p.x <= x1_ && p.y >= y0_ && p.y <= y1_) {
    const std::size_t k = row_of(p.y) * columns_ + column_of(p.x);
    out.assign(cell_items_.begin() + cell_start_[k], cell_items_.begin() + cell_start_[k + 1]);
    const auto mid = static_cast<std::ptrdiff_t>(out.size());
    out.insert(out.end(), wide_.begin(), wide_.end());
    std::inplace_merge(out.begin(), out.begin() + mid, out.end());
  }
  const auto mid = static_cast<std::ptrdiff_t>(out.size());
  out.insert(out.end(), unbounded_.begin(), unbounded_.end());
  std::inplace_merge(out.begin(), out.begin() + mid, out.end());
}

SpreadHitIndex::Shape SpreadHitIndex::shape() const noexcept {
  return {columns_, rows_, wide_.size(), unbounded_.size()};
}

std::shared_ptr<const SpreadHitIndex> spread_hit_index(const base::Shared<Spread>& spread, double tolerance) {
  if (spread->items.size() < k_min_indexed_items || !std::isfinite(tolerance) || tolerance < 0.0) return nullptr;
  // A spread asked about once is only noted: one that changes between every two hit tests (a
  // drag's previews) never pays for an index.
  struct Entry {
    base::Shared<Spread> spread;
    double tolerance = 0.0;
    std::shared_ptr<const SpreadHitIndex> index;
  };
  // Never destroyed: the spreads it holds may outlive static destruction's order.
  struct Cache {
    std::mutex mutex;
    // The most recently used last.
    std::vector<Entry> entries;
  };
  static Cache& cache = *new Cache;
  {
    const std::lock_guard lock(cache.mutex);
    auto& v = cache.entries;
    const auto it =
        std::ranges::find_if(v, [&](const Entry& e) { return e.spread.same_object(spread) && e.tolerance == tolerance; });
    if (it == v.end()) {
      if (v.size() >= k_cached_indexes) v.erase(v.begin());
      v.push_back({spread, tolerance, nullptr});
      return nullptr;
    }
    std::rotate(it, it + 1, v.end());
    if (v.back().index) return v.back().index;
  }
  // Built outside the lock: other threads' hit tests go on meanwhile.
  auto built = std::make_shared<const SpreadHitIndex>(spread, tolerance);
  g_builds.fetch_add(1, std::memory_order_relaxed);
  const std::lock_guard lock(cache.mutex);
  auto& v = cache.entries;
  const auto it =
      std::ranges::find_if(v, [&](const Entry& e) { return e.spread.same_object(spread) && e.tolerance == tolerance; });
  if (it != v.end()) it->index = built;
  return built;
}

std::size_t spread_hit_index_builds() noexcept { return g_builds.load(std::memory_order_relaxed); }

std::optional<ItemId> front_hit(const Document& d, std::size_t spread_index,
                                const std::vector<std::uint32_t>* candidates, geom::Point p, double tolerance) {
  if (spread_index >= d.spreads->size()) return std::nullopt;
  const ItemList& items = (*d.spreads)[spread_index]->items;
  if (candidates != nullptr) return front_among(d.layers, items, *candidates, p, tolerance);
  return front_among(d.layers, items, std::views::iota(std::size_t{0}, items.size()), p, tolerance);
}

}  // namespace vt::doc
