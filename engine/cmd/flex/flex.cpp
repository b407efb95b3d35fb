/*
 * Fits flex settings to rectangles already placed and moves a child to a new place among its
 * container's children; two checks tell whether the selection or an item qualifies. `detect` asks
 * `in_line_gap` about the horizontal axis, then the vertical, and takes the first that gives a
 * gap; `align_of` then compares edges across that axis. `drop_in_container` edits the document's
 * child order only and sets no coordinates.
 */
#include "engine/cmd/flex/flex.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::flex {
namespace {

/// Each of `values` lies within 0.5 pt of the next.
template <class F>
bool all_close(std::span<const geom::Rect> rects, F value) {
  // Neighbours are compared in span order, so small steps may add up: 0, 0.4 and 0.8 pass. The
  // negated test makes a NaN fail.
  for (std::size_t i = 1; i < rects.size(); ++i)
    if (!(std::abs(value(rects[i]) - value(rects[i - 1])) <= 0.5)) return false;
  return true;
}

// Compares across the line, on y for a row. Aligned rectangles of equal size pass every test, so
// the order lets `start` win. In a row with y spans 0 to 30 and 10 to 20 the low edges differ by
// 10 but both middles are 15, which gives `center`.
doc::FlexAlign align_of(std::span<const geom::Rect> rects, bool row) {
  const auto lo = [&](const geom::Rect& r) { return row ? r.y0 : r.x0; };
  const auto mid = [&](const geom::Rect& r) { return row ? 0.5 * (r.y0 + r.y1) : 0.5 * (r.x0 + r.x1); };
  const auto hi = [&](const geom::Rect& r) { return row ? r.y1 : r.x1; };
  if (all_close(rects, lo)) return doc::FlexAlign::start;
  if (all_close(rects, mid)) return doc::FlexAlign::center;
  if (all_close(rects, hi)) return doc::FlexAlign::end;
  return doc::FlexAlign::start;
}

}  // namespace

std::optional<std::string> is_container(const Session& session) {
  if (auto refused = has_selection(session)) return refused;
  const DocState* state = session.active();
  if (!state) return "no document";
  for (const doc::ItemId id : state->selection.items)
    if (const doc::Item* item = state->doc->item(id); item && item->flex) return std::nullopt;
  return "select a Zoze Vuzeda container";
}

bool convertible(const doc::Item& item) {
  if (item.flex) return false;
  if (item.is_group()) return true;
  if (item.shape != doc::Shape::rectangle) return false;
  return std::holds_alternative<doc::Content::Unassigned>(item.content.kind) || item.has_nested_items();
}

std::optional<double> in_line_gap(std::span<const geom::Rect> rects, Axis axis) {
  // 1.
  if (rects.size() < 2) return std::nullopt;
  // 2.
  const bool h = axis == Axis::horizontal;
  std::vector<const geom::Rect*> order;
  for (const geom::Rect& r : rects) order.push_back(&r);
  // `std::strong_order` ranks NaN too, so the comparison stays a valid sort order for any input.
  std::ranges::stable_sort(order, [&](const geom::Rect* a, const geom::Rect* b) {
    return std::strong_order(h ? a->x0 : a->y0, h ? b->x0 : b->y0) < 0;
  });
  // 3., 4.
  double sum = 0.0;
  for (std::size_t i = 1; i < order.size(); ++i) {
    const double start = h ? order[i]->x0 : order[i]->y0;
    const double prev_end = h ? order[i - 1]->x1 : order[i - 1]->y1;
    // A NaN edge fails this test as well. Spans 0 to 10, 20 to 30 and 34 to 44 give gaps of 10 and
    // 4, so the mean is 7.
    if (!(start >= prev_end - 0.5)) return std::nullopt;
    sum += start - prev_end;
  }
  return sum / static_cast<double>(order.size() - 1);
}

doc::FlexLayout detect(std::span<const geom::Rect> rects) {
  doc::FlexLayout out;
  // Horizontal goes first, so a staircase of rectangles that are apart on both axes becomes a row.
  for (const Axis axis : {Axis::horizontal, Axis::vertical}) {
    const std::optional<double> gap = in_line_gap(rects, axis);
    if (!gap) continue;
    const bool row = axis == Axis::horizontal;
    out.direction = row ? doc::FlexDirection::row : doc::FlexDirection::column;
    out.justify = doc::FlexJustify::space_between;
    out.width = out.height = doc::FlexSize::automatic;
    // The tolerated overlap can make the mean negative, which becomes 0. Infinite edges can make
    // it NaN, which `std::max` alone would not reliably remove.
    const double g = std::isnan(*gap) ? 0.0 : std::max(*gap, 0.0);
    (row ? out.gap_h : out.gap_v) = g;
    out.align = align_of(rects, row);
    return out;
  }
  out.wrap = true;
  out.height = doc::FlexSize::automatic;
  return out;
}

void drop_in_container(doc::Document& document, doc::ItemId id) {
  // 1.
  const std::optional<doc::ItemLoc> loc = document.find(id);
  if (!loc || loc->path.size() < 2) return;
  doc::ItemLoc holder_loc{loc->spread, {loc->path.begin(), loc->path.end() - 1}};
  const doc::Item* holder = document.item_at(holder_loc);
  if (!holder || !holder->flex || !holder->content.group()) return;
  const std::size_t index = loc->path.back();
  if (index >= holder->children().size()) return;
  const doc::FlexLayout settings = *holder->flex;
  auto container = document.item_mut(holder->id);
  if (!container) return;
  doc::ItemList& children = *container->children_mut();
  // 2.
  base::Shared<doc::Item> moved = children[index];
  // Taken out before the search, so the item cannot be its own nearest neighbour and `at` counts
  // in the shortened list.
  children.erase(children.begin() + static_cast<std::ptrdiff_t>(index));
  const geom::Point c = moved->bounds().center();
  // 3.
  std::size_t at = 0;
  if (!children.empty()) {
    std::size_t nearest = 0;
    double best = INFINITY;
    for (std::size_t i = 0; i < children.size(); ++i) {
      const geom::Point o = children[i]->bounds().center();
      const double dist = std::hypot(o.x - c.x, o.y - c.y);
      if (dist < best) best = dist, nearest = i;
    }
    // 4.
    const geom::Point n = children[nearest]->bounds().center();
    const bool row = doc::is_row(settings.direction);
    const bool after = row ? c.x >= n.x : c.y >= n.y;
    // A reversed direction flips the side: in a reversed row, a centre at 50 beside a nearest one
    // at 20 is `after`, yet goes in at `nearest`, ahead of it in the list.
    at = (after != doc::is_reverse(settings.direction)) ? nearest + 1 : nearest;
  }
  // 5.
  children.insert(children.begin() + static_cast<std::ptrdiff_t>(std::min(at, children.size())), std::move(moved));
  // Paths from `find` end in a child index, and the move has shifted those.
  document.forget_item_index();
}

}  // namespace vt::engine::cmd::flex
