#include "doc/flex_arrange.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "base/numeric.h"
#include "doc/document.h"
#include "geom/shapes.h"

namespace vt::doc::flex {

namespace {

// Sizes closer than this count as unchanged, and a member may cross its line's end by this much.
constexpr double k_tolerance = 0.000001;

double usable(double v) { return std::isfinite(v) && v > 0.0 ? v : 0.0; }

// The settings seen along the direction's main and cross axes.
struct Axes {
  bool row;
  double main_gap, cross_gap;
  double main_start, main_end, cross_start, cross_end;
  bool main_auto, cross_auto;

  explicit Axes(const FlexLayout& s) : row(is_row(s.direction)) {
    // Padding is stored top, left, bottom, right.
    const double top = usable(s.padding[0]), left = usable(s.padding[1]);
    const double bottom = usable(s.padding[2]), right = usable(s.padding[3]);
    const double gap_h = usable(s.gap_h), gap_v = usable(s.gap_v);
    main_gap = row ? gap_h : gap_v;
    cross_gap = row ? gap_v : gap_h;
    main_start = row ? left : top;
    main_end = row ? right : bottom;
    cross_start = row ? top : left;
    cross_end = row ? bottom : right;
    main_auto = (row ? s.width : s.height) == FlexSize::automatic;
    cross_auto = (row ? s.height : s.width) == FlexSize::automatic;
  }

  double main_extent(const geom::Rect& r) const { return row ? r.width() : r.height(); }
  double cross_extent(const geom::Rect& r) const { return row ? r.height() : r.width(); }
  double main_origin(const geom::Rect& r) const { return row ? r.x0 : r.y0; }
  double cross_origin(const geom::Rect& r) const { return row ? r.y0 : r.x0; }
  geom::Vec2 vec(double main, double cross) const { return row ? geom::Vec2{main, cross} : geom::Vec2{cross, main}; }
};

struct Line {
  std::size_t first = 0;
  std::size_t count = 0;
  double length = 0.0;
  double cross = 0.0;
};

// Where the first member of a line starts and the step to the next, from the free space.
std::pair<double, double> start_and_step(FlexJustify justify, double free, std::size_t n, double gap) {
  if (!(free > 0.0)) return {0.0, gap};
  const double count = static_cast<double>(n);
  switch (justify) {
    case FlexJustify::flex_start: return {0.0, gap};
    case FlexJustify::center: return {free / 2.0, gap};
    case FlexJustify::flex_end: return {free, gap};
    case FlexJustify::space_between: return {0.0, n > 1 ? gap + free / (count - 1.0) : gap};
    case FlexJustify::space_around: return {free / (2.0 * count), gap + free / count};
    case FlexJustify::space_evenly: return {free / (count + 1.0), gap + free / (count + 1.0)};
  }
  return {0.0, gap};
}

double cross_position(FlexAlign align, double room, double extent) {
  switch (align) {
    case FlexAlign::start: return 0.0;
    case FlexAlign::center: return (room - extent) / 2.0;
    case FlexAlign::end: return room - extent;
  }
  return 0.0;
}

bool finite(geom::Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

Arrangement arrange(const FlexLayout& settings, const geom::Rect& container, std::span<const geom::Rect> members) {
  // 1. Cleaned numbers.
  const Axes ax(settings);
  // 2.
  const double main_size = ax.main_extent(container), cross_size = ax.cross_extent(container);
  double avail = base::max_num(main_size - ax.main_start - ax.main_end, 0.0);

  // 3. Lines; a member longer than the line still gets one of its own.
  const bool wrapping = settings.wrap && !ax.main_auto;
  std::vector<Line> lines;
  for (std::size_t i = 0; i < members.size(); ++i) {
    const double m = ax.main_extent(members[i]);
    const double c = ax.cross_extent(members[i]);
    if (lines.empty() ||
        (wrapping && lines.back().count > 0 && lines.back().length + ax.main_gap + m > avail + k_tolerance)) {
      lines.push_back({i, 0, 0.0, 0.0});
    }
    Line& line = lines.back();
    line.length += line.count == 0 ? m : ax.main_gap + m;
    line.cross = base::max_num(line.cross, c);
    ++line.count;
  }
  // 4.
  if (ax.main_auto) {
    avail = 0.0;
    for (const Line& l : lines) avail = base::max_num(avail, l.length);
  }
  // 5.
  double total_cross = 0.0;
  for (std::size_t i = 0; i < lines.size(); ++i) total_cross += (i == 0 ? 0.0 : ax.cross_gap) + lines[i].cross;

  // 6. The new rectangle keeps its origin.
  const double new_main = ax.main_auto ? ax.main_start + avail + ax.main_end : main_size;
  const double new_cross = ax.cross_auto ? ax.cross_start + total_cross + ax.cross_end : cross_size;
  const geom::Vec2 size = ax.vec(new_main, new_cross);
  Arrangement out;
  out.container = {container.x0, container.y0, container.x0 + size.x, container.y0 + size.y};
  out.spacing = ax.main_gap;
  out.offsets.resize(members.size());

  // 7., 8.
  const double inner_cross =
      ax.cross_auto ? total_cross : base::max_num(cross_size - ax.cross_start - ax.cross_end, 0.0);
  double line_offset = cross_position(settings.align, inner_cross, total_cross);

  // 9., 10. Reversed directions mirror positions within the line, members keep their order.
  const double main_base = ax.main_origin(container) + ax.main_start;
  const double cross_base = ax.cross_origin(container) + ax.cross_start;
  for (std::size_t li = 0; li < lines.size(); ++li) {
    const Line& line = lines[li];
    auto [pos, step] = start_and_step(settings.justify, avail - line.length, line.count, ax.main_gap);
    if (li == 0) out.spacing = step;
    for (std::size_t k = line.first; k < line.first + line.count; ++k) {
      const geom::Rect& r = members[k];
      const double m = ax.main_extent(r);
      const double main_pos = is_reverse(settings.direction) ? avail - pos - m : pos;
      const double cross_pos = cross_position(settings.align, line.cross, ax.cross_extent(r));
      const geom::Vec2 target = ax.vec(main_base + main_pos, cross_base + line_offset + cross_pos);
      out.offsets[k] = {target.x - r.x0, target.y - r.y0};
      pos += step + m;
    }
    line_offset += ax.cross_gap + line.cross;
  }
  return out;
}

bool layout(Item& item) {
  // 1.
  ItemList* members = item.children_mut();
  if (!item.flex || members == nullptr) return false;
  // 2.
  const geom::Rect old_rect = item.inner_bounds();
  std::vector<geom::Rect> rects;
  rects.reserve(members->size());
  for (const auto& m : *members) rects.push_back(m->bounds());
  const Arrangement a = arrange(*item.flex, old_rect, rects);
  bool changed = false;
  // 3. A resized container loses any other outline it had.
  const geom::Rect& r = a.container;
  if (r.is_finite() && (std::fabs(r.width() - old_rect.width()) > k_tolerance ||
                        std::fabs(r.height() - old_rect.height()) > k_tolerance)) {
    item.path = geom::shapes::rectangle(r);
    changed = true;
  }
  // 4.
  for (std::size_t i = 0; i < members->size(); ++i) {
    const geom::Vec2 d = a.offsets[i];
    if (!finite(d) || !(d.hypot() > k_tolerance)) continue;
    geom::Affine& xf = (*members)[i].make_mut().xf;
    xf.e += d.x;
    xf.f += d.y;
    changed = true;
  }
  // 5.
  return changed;
}

bool contains_flex(const Item& item) {
  if (item.flex) return true;
  for (const auto& m : item.children()) {
    if (contains_flex(*m)) return true;
  }
  return false;
}

namespace {

// Inner containers first, so that outer ones see their new sizes.
void layout_tree(base::Shared<Item>& shared) {
  // 3. Untouched, and so not copied.
  if (!contains_flex(*shared)) return;
  // 1., 2. `layout` does nothing for an item without settings.
  Item& item = shared.make_mut();
  if (ItemList* members = item.children_mut()) layout_all(*members);
  layout(item);
}

// An item still at its place in the list the last sync left is laid out: that list holds it, so it
// has not been changed since.
bool laid_out(const ItemList& items, std::size_t k, const Spread* before) {
  return before != nullptr && k < before->items.size() && items[k].same_object(before->items[k]);
}

std::atomic<std::uint64_t> g_looked_into{0};

/// Spread `i` of the list as the last sync left it, when that sync's list had one there.
const Spread* prior_of(const SpreadList* before, std::size_t i) {
  return before != nullptr && i < before->size() ? &*(*before)[i] : nullptr;
}

/// Whether the spread holds a container that the last sync, which left `prior` there, did not lay
/// out.
bool pending(const Spread& spread, const Spread* prior) {
  g_looked_into.fetch_add(1, std::memory_order_relaxed);
  if (prior == &spread) return false;
  return spread.items.any_changed(
      prior != nullptr ? &prior->items : nullptr, [](const auto& a, const auto& b) { return a.same_object(b); },
      [](std::size_t, const auto& item) {
        g_looked_into.fetch_add(1, std::memory_order_relaxed);
        return contains_flex(*item);
      });
}

/// What each spread of a list is compared with: the spread the last sync left at its place, or
/// the spread itself when that sync left it at another (a reordered spread was laid out where it
/// stood, and the last sync's list still holds it).
class Priors {
 public:
  Priors(const SpreadList& list, const SpreadList* before) : before_(before) {
    if (before == nullptr) return;
    std::size_t elsewhere = 0;
    for (std::size_t i = 0; i < list.size() && elsewhere < 2; ++i)
      if (prior_of(before, i) != &*list[i]) ++elsewhere;
    // One spread not at its place is an edit of the one there; more may have moved.
    if (elsewhere < 2) return;
    for (const auto& s : *before) held_.push_back(&*s);
    std::sort(held_.begin(), held_.end(), std::less<>());
  }
  [[nodiscard]] const Spread* of(const SpreadList& list, std::size_t i) const {
    const Spread* at = prior_of(before_, i);
    const Spread* now = &*list[i];
    if (at == now || held_.empty()) return at;
    return std::binary_search(held_.begin(), held_.end(), now, std::less<>()) ? now : at;
  }

 private:
  const SpreadList* before_;
  std::vector<const Spread*> held_;
};

bool list_laid_out(const SpreadList& list, const SpreadList* before) {
  // The very list the last sync left holds only spreads it laid out.
  if (before == &list) return true;
  const Priors priors(list, before);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (pending(*list[i], priors.of(list, i))) return false;
  return true;
}

void sync_list(Document& doc, bool parents, const SpreadList* before) {
  const auto& list = [&]() -> const SpreadList& { return parents ? *doc.parents : *doc.spreads; };
  if (before == &list()) return;
  // Taken before any spread is laid out: those it makes anew are none the last sync left.
  const Priors priors(list(), before);
  for (std::size_t i = 0; i < list().size(); ++i) {
    const Spread* prior = priors.of(list(), i);
    if (!pending(*list()[i], prior)) continue;
    ItemList& changing = (parents ? doc.parent_mut(i) : doc.spread_mut(i)).items;
    // Read first: a write to the list copies the chunk it reaches.
    for (std::size_t k = 0; k < changing.size(); ++k)
      if (!laid_out(changing, k, prior) && contains_flex(*std::as_const(changing)[k])) layout_tree(changing[k]);
  }
}

}  // namespace

void layout_all(ItemList& items) {
  for (auto& shared : items.all_mut()) layout_tree(shared);
}

std::uint64_t looked_into() noexcept { return g_looked_into.load(std::memory_order_relaxed); }

void sync(Document& doc) {
  // Held for the walk: the lists the last sync left may go from the document during it.
  const auto before = doc.flex_laid_out;
  sync_list(doc, false, before ? &*before->first : nullptr);
  sync_list(doc, true, before ? &*before->second : nullptr);
  doc.flex_laid_out.emplace(doc.spreads, doc.parents);
}

bool mark_laid_out(Document& doc) {
  const auto& before = doc.flex_laid_out;
  if (!list_laid_out(*doc.spreads, before ? &*before->first : nullptr) ||
      !list_laid_out(*doc.parents, before ? &*before->second : nullptr))
    return false;
  doc.flex_laid_out.emplace(doc.spreads, doc.parents);
  return true;
}

}  // namespace vt::doc::flex
