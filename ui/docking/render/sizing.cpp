/*
 * Turns wanted sizes, limits and a drag distance into final sizes. The free functions work on flat
 * lists of columns, groups or rows, while Sizer works on the split tree. For a divider drag, chain
 * lays out the nodes from the root to the dragged split, travel finds how far a subtree can shrink
 * or grow, range adds what ancestors of the same axis can give, and drag writes the new split
 * sizes with the help of follow. Sizer caches limits and travel by node address, so the tree must
 * stay alive and unchanged while one is in use.
 */
#include "ui/docking/render/sizing.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vt::ui::docking::render {

namespace {

// An empty value counts as not finite, so a NaN or infinite stored height is treated exactly like
// a missing one.
bool finite(std::optional<float> v) { return v && std::isfinite(*v); }

// Null for a node of another kind; callers use that to recognise where the tree of splits ends.
const Split* as_split(const Node& n) { return std::get_if<Split>(&n.kind); }
bool is_dock(const Node* n) { return n && std::holds_alternative<Dock>(n->kind); }

}  // namespace

// [SECTION] Dock columns and groups

std::vector<float> fit_widths(std::span<const ColumnWant> wants, float available) {
  // Narrows in proportion and pins columns at their minimum. With widths 300 (min 100) and 200
  // (min 180) in 400, the first factor is 0.8 and gives 240 and 180; the second round scales only
  // the 240 by 220/240, which gives 220 and 180.
  std::vector<float> w;
  w.reserve(wants.size());
  for (const ColumnWant& c : wants) w.push_back(c.width);
  // A round that does not reach the target has pinned at least one more column, so as many rounds
  // as columns are enough and the loop cannot run on over rounding.
  for (std::size_t round = 0; round < wants.size(); ++round) {
    float total = 0.0f;
    for (const float x : w) total += x;
    if (total <= available) break;
    float shrinkable = 0.0f;
    for (std::size_t i = 0; i < w.size(); ++i)
      if (wants[i].min && w[i] > *wants[i].min) shrinkable += w[i];
    // Everything left is at its minimum or has none, so the result stays wider than `available`;
    // the caller must cope with that overflow.
    if (shrinkable <= 0.0f) break;
    // The shrinkable columns get what the others leave. If the others alone exceed the space the
    // quotient is negative, and the floor of 0 sends the columns to their minimums instead.
    const float factor = std::max((available - (total - shrinkable)) / shrinkable, 0.0f);
    for (std::size_t i = 0; i < w.size(); ++i)
      if (wants[i].min && w[i] > *wants[i].min) w[i] = std::max(factor * w[i], *wants[i].min);
  }
  return w;
}

// Gives one height per group, in input order. Minimized groups take the header height, fixed
// groups start from a stored, asked or minimum height and give way when space is short, and flex
// groups divide what remains. If the floors together exceed `available`, the sum of the heights
// exceeds it too.
std::vector<float> group_heights(std::span<const GroupSize> sizes, float header, float available) {
  const std::size_t n = sizes.size();
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < n; ++i)
    if (!sizes[i].minimized) open.push_back(i);
  // 2. The flex groups, by the first rule that yields any.
  std::vector<bool> flex(n, false);
  // Marks every open group the rule accepts and reports whether there was one, so the && chain
  // below tries the next rule only after a rule that matched nothing.
  auto pick = [&](auto rule) {
    bool any = false;
    for (const std::size_t i : open)
      if (rule(sizes[i])) flex[i] = any = true;
    return any;
  };
  // Groups asking for a positive fill come first, then groups that asked for nothing; a finite
  // stored height excludes a group from both. Failing those, the last open group flexes even if it
  // has a stored height, so there is a flex group whenever any group is open.
  if (!pick([](const GroupSize& g) { return !finite(g.stored_height) && g.asked_heights && (*g.asked_heights)[2] > 0; }) &&
      !pick([](const GroupSize& g) { return !finite(g.stored_height) && !g.asked_heights; }) && !open.empty())
    flex[open.back()] = true;
  auto fixed = [&](std::size_t i) { return !sizes[i].minimized && !flex[i]; };

  // 4.
  std::vector<float> want(n), floor(n), shrink_floor(n);
  for (std::size_t i = 0; i < n; ++i) {
    const GroupSize& g = sizes[i];
    floor[i] = g.minimized ? header : g.min_height;
    // There are two floors: the asked minimum, where step 5 stops, and the lower or equal hard
    // floor, which step 6 may go down to.
    shrink_floor[i] = g.asked_heights ? std::max((*g.asked_heights)[1], floor[i]) : floor[i];
    if (g.minimized) want[i] = header;
    else if (flex[i]) want[i] = 0.0f;
    else if (finite(g.stored_height)) want[i] = std::max(*g.stored_height, g.min_height);
    else if (g.asked_heights) want[i] = std::max((*g.asked_heights)[0], g.min_height);
    else want[i] = g.min_height;
  }
  auto sum_want = [&] { return std::accumulate(want.begin(), want.end(), 0.0f); };

  // 5. Fixed groups without a stored height give way first, nearest a flex group first.
  float claim = sum_want();
  // Flex groups claim their asked fill here, not merely their floor. For example, a fixed group
  // preferring 300 (asked minimum 150) beside one asking to fill 300 in a space of 500 claims 600,
  // so the fixed one gives up 100 and ends at 200.
  for (std::size_t i = 0; i < n; ++i)
    if (flex[i]) claim += sizes[i].asked_heights ? std::max((*sizes[i].asked_heights)[2], sizes[i].min_height)
                                                 : sizes[i].min_height;
  float excess = claim - available;
  std::vector<std::pair<std::size_t, std::size_t>> order;  // (distance, index)
  for (std::size_t i = 0; i < n; ++i) {
    if (!fixed(i) || finite(sizes[i].stored_height)) continue;
    std::size_t d = n;
    // The indices are unsigned, so the smaller is subtracted from the larger to keep the
    // difference from wrapping.
    for (std::size_t j = 0; j < n; ++j)
      if (flex[j]) d = std::min(d, i > j ? i - j : j - i);
    order.emplace_back(d, i);
  }
  // The stable sort keeps index order among equal distances, so of two groups equally near a flex
  // group the upper one gives way first.
  std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first < b.first; });
  for (const auto& [d, i] : order) {
    if (excess <= 0.0f) break;
    const float take = std::min(std::max(want[i] - shrink_floor[i], 0.0f), excess);
    want[i] -= take;
    excess -= take;
  }

  // 6. Every fixed group shrinks in proportion, never below its floor.
  excess = sum_want() - available;
  float room = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    if (flex[i]) excess += floor[i];
    if (fixed(i)) room += std::max(want[i] - floor[i], 0.0f);
  }
  if (excess > 0.0f && room > 0.0f) {
    // Capping the excess at the room keeps the ratio at 1 or less, which is what stops a group
    // from falling below its floor.
    const float ratio = std::min(excess, room) / room;
    for (std::size_t i = 0; i < n; ++i)
      if (fixed(i)) want[i] -= ratio * std::max(want[i] - floor[i], 0.0f);
  }

  // 7. The flex groups share the rest; floors too large for an equal share leave the pool.
  float remaining = std::max(available - sum_want(), 0.0f);
  std::vector<float> floors;
  for (std::size_t i = 0; i < n; ++i)
    if (flex[i]) floors.push_back(floor[i]);
  // The largest floor must be tested first, since removing it lowers the share for the others.
  // With 300 left and floors 200, 40 and 40, 200 exceeds the share of 100 and leaves the pool; the
  // other two then share 100 and get 50 each.
  std::sort(floors.begin(), floors.end(), std::greater<>());
  std::size_t pool = floors.size();
  for (std::size_t k = 0; pool > 1 && floors[k] > remaining / float(pool); ++k) {
    remaining -= floors[k];
    --pool;
  }
  // The pool is zero when every group is minimized; the divisor of at least 1 covers that case.
  const float share = remaining / float(std::max<std::size_t>(pool, 1));
  for (std::size_t i = 0; i < n; ++i)
    if (flex[i]) want[i] = std::max(share, floor[i]);
  return want;
}

// Places the heights one below the other without gaps. Nothing is clipped, so heights that sum to
// more than the rectangle run past its bottom.
std::vector<Rect> stacked(Rect rect, std::span<const float> heights) {
  std::vector<Rect> out;
  out.reserve(heights.size());
  float y = rect.min.y;
  for (const float h : heights) {
    out.push_back({{rect.min.x, y}, {rect.max.x, y + h}});
    y += h;
  }
  return out;
}

// [SECTION] Rows

std::pair<float, float> row_range(std::span<const RowItem> rows, std::size_t b) {
  // The last row has no boundary after it, and neither has an index beyond the rows; both get a
  // range that allows no movement.
  if (b + 1 >= rows.size()) return {0.0f, 0.0f};
  auto room = [](const RowItem& r) { return std::max(r.size - r.min, 0.0f); };
  auto grow = [](const RowItem& r) { return std::max(r.max - r.size, 0.0f); };
  float above = 0.0f, below = 0.0f;
  for (std::size_t i = 0; i <= b; ++i) above += room(rows[i]);
  for (std::size_t i = b + 1; i < rows.size(); ++i) below += room(rows[i]);
  // Any row on the shrinking side can give space, but only the row next to the boundary grows. For
  // rows (size, min, max) of (100, 40, 150), (80, 50, 120) and (60, 30, 60) with boundary 0, the
  // range is -min(60, 40) = -40 to min(60, 50) = 50.
  return {-std::min(above, grow(rows[b + 1])), std::min(below, grow(rows[b]))};
}

std::vector<float> row_drag(std::span<const RowItem> rows, std::size_t b, float x) {
  std::vector<float> out;
  for (const RowItem& r : rows) out.push_back(r.size);
  if (b + 1 >= rows.size()) return out;
  const auto [lo, hi] = row_range(rows, b);
  // A movement that is not finite becomes no movement, because clamping a NaN would let it through
  // into the sizes.
  const float d = std::isfinite(x) ? std::clamp(x, lo, hi) : 0.0f;
  float left = std::abs(d), taken = 0.0f;
  // Takes as much as row i can spare above its minimum and leaves the rest of the distance to the
  // next row asked.
  auto give = [&](std::size_t i) {
    const float t = std::min(left, std::max(rows[i].size - rows[i].min, 0.0f));
    out[i] -= t;
    left -= t;
    taken += t;
  };
  if (d > 0.0f) {
    // Starts next to the boundary and goes outwards. With the rows (100, 40, 150), (80, 50, 120),
    // (60, 30, 60) and a movement of 50 at boundary 0, the second row gives 30 and the third 20,
    // for 150, 50 and 40. Adding `taken` keeps the total unchanged.
    for (std::size_t i = b + 1; i < rows.size() && left > 0.0f; ++i) give(i);
    out[b] += taken;
  } else {
    // The decrement sits in the condition so that the unsigned index visits row 0 and then stops
    // without wrapping.
    for (std::size_t i = b + 1; i-- > 0 && left > 0.0f;) give(i);
    out[b + 1] += taken;
  }
  return out;
}

// [SECTION] Splits

std::optional<SplitSize> resized(SplitSize::Kind kind, float f, float t) {
  if (!std::isfinite(t) || t <= 0.0f || !std::isfinite(f)) return std::nullopt;
  // A first size outside the total is pulled to the nearer end. 150 of 600 then becomes a ratio of
  // 0.25, a fixed first of 150 or a fixed second of 450, so a split keeps the kind of size it had.
  f = std::clamp(f, 0.0f, t);
  switch (kind) {
    case SplitSize::Kind::ratio: return SplitSize::ratio(std::clamp(f / t, 0.0f, 1.0f));
    case SplitSize::Kind::fixed_first: return SplitSize::fixed_first(f);
    case SplitSize::Kind::fixed_second: return SplitSize::fixed_second(t - f);
  }
  return std::nullopt;
}

// A size that cannot be expressed is dropped silently, so a Resize may hold fewer entries than
// there were calls.
void push_size(const SplitPath& path, SplitSize::Kind kind, float f, float t, Resize& out) {
  if (auto s = resized(kind, f, t)) out.emplace_back(path, *s);
}

float column_width(const Column& c, const DockStyle& style) {
  if (!c.iconic) return c.width;
  // A missing iconic width falls back to the style's minimum. std::clamp requires that minimum not
  // to exceed the maximum.
  return std::clamp(c.iconic_width.value_or(style.iconic_min_width), style.iconic_min_width, style.iconic_max_width);
}

DockRects dock_rects_on(bool left, std::span<const Column> columns, float main_min_width, Rect rect,
                        const DockStyle& style) {
  const float w = rect.width();
  // The main node's minimum and the gap are reserved before the dock gets anything: in a width of
  // 1000 with gap 8 and minimum 300 the dock may take 692. In a rectangle narrower than the
  // reserve the room is 0 and the dock collapses.
  const float room = std::clamp(w - style.gap - main_min_width, 0.0f, std::max(w, 0.0f));
  float want = 0.0f;
  for (const Column& c : columns) want += column_width(c, style);
  const float dw = std::clamp(want, 0.0f, room);
  DockRects out;
  out.largest = room;
  if (left) {
    out.dock = {rect.min, {rect.min.x + dw, rect.max.y}};
    // The edge is limited to the rectangle, so a gap that does not fit yields an empty main node
    // and not an inverted one.
    out.main = {{std::min(rect.min.x + dw + style.gap, rect.max.x), rect.min.y}, rect.max};
  } else {
    out.dock = {{rect.max.x - dw, rect.min.y}, rect.max};
    out.main = {rect.min, {std::max(rect.max.x - dw - style.gap, rect.min.x), rect.max.y}};
  }
  return out;
}

// Computes on first request and recurses through the callback, so the children are cached on the
// way. References into an unordered_map survive later insertions, which lets split hold the limits
// of both children at once.
const Limits& Sizer::limits(const Node& node) {
  const auto it = limits_.find(&node);
  if (it != limits_.end()) return it->second;
  ++computed_;
  Limits l = node_limits(node, style_, content_, [this](const Node& child) { return limits(child); });
  return limits_.emplace(&node, l).first->second;
}

std::optional<layout::SplitLayout> Sizer::split(SplitAxis axis, SplitSize size, const Node& first, const Node& second,
                                                Rect rect) {
  // This first layout serves to learn the available length and the size the split asks for; the
  // result is laid out again once that size is clamped.
  auto s = layout::split_rect(rect, axis, size, style_.gap, 0.0f);
  if (!s) return std::nullopt;
  const float L = s->available;
  const Limits& a = limits(first);
  const Limits& b = limits(second);
  const float min1 = along(a.min, axis), max1 = along(a.max, axis);
  const float min2 = along(b.min, axis), max2 = along(b.max, axis);
  // When both minimums do not fit, they shrink by the same factor. Minimums of 300 and 200 in 400
  // give a scale of 0.8, so the first pane gets exactly 240 and the second 160.
  const float scale = min1 + min2 > L ? L / std::max(min1 + min2, 1.0f) : 1.0f;
  const float lo = std::min(min1 * scale, L);
  const float hi = std::min(std::max(L - min2 * scale, lo), L);
  float lo2 = std::max(lo, L - max2), hi2 = std::min(hi, max1);
  // The maximums give way when they conflict. With 1000 available and maximums of 300 and 400 the
  // bounds would be 600 to 300, so only the minimums apply and the panes still fill the space.
  if (lo2 > hi2) lo2 = lo, hi2 = hi;
  const float f = std::clamp(s->first_size, lo2, hi2);
  return layout::split_rect(rect, axis, SplitSize::fixed_first(f), style_.gap, 0.0f);
}

// The layout step that chain, travel, line, range, drag, follow and frees share. It returns
// nothing for a node that is no split, for a split lacking a child and when split_rect fails, and
// the callers treat that as the end of the tree.
std::optional<Sizer::Children> Sizer::children(const Node& node, Rect rect) {
  const Split* s = as_split(node);
  if (!s || !s->first || !s->second) return std::nullopt;
  if (s->axis == SplitAxis::horizontal && (is_dock(s->first.get()) || is_dock(s->second.get()))) {
    // The dock keeps its columns' widths; the other side takes the rest.
    const bool dock_first = is_dock(s->first.get());
    const Dock& dock = std::get<Dock>((dock_first ? s->first : s->second)->kind);
    const Node& main = dock_first ? *s->second : *s->first;
    // The dock's side decides which end it occupies, whatever its position among the children. The
    // rectangles are then put back in child order, so a path step still means the same child. The
    // split's own size is not consulted here.
    const DockRects r = dock_rects_on(dock.side == Side::start, dock.columns, limits(main).min.width, rect, style_);
    Children c{s->first.get(), dock_first ? r.dock : r.main, s->second.get(), dock_first ? r.main : r.dock, {},
               rect.width()};
    return c;
  }
  auto l = split(s->axis, s->size, *s->first, *s->second, rect);
  if (!l) return std::nullopt;
  return Children{s->first.get(), l->first, s->second.get(), l->second, l->handle, l->available};
}

// On success the result has one entry more than the path, root first and the addressed node last;
// line, range and drag index it on that basis. A path leading through a node without children
// gives nothing.
std::optional<std::vector<std::pair<const Node*, Rect>>> Sizer::chain(const Node& root, Rect rect,
                                                                      const SplitPath& path) {
  std::vector<std::pair<const Node*, Rect>> out{{&root, rect}};
  for (const bool step : path) {
    auto c = children(*out.back().first, out.back().second);
    if (!c) return std::nullopt;
    out.emplace_back(step ? c->second : c->first, step ? c->second_rect : c->first_rect);
  }
  return out;
}

std::pair<float, float> Sizer::travel(const Node& node, Rect rect, SplitAxis axis, bool end) {
  // Axis and edge make four slots: horizontal start 0 and end 1, vertical start 2 and end 3.
  const std::size_t slot = (axis == SplitAxis::vertical ? 2 : 0) + (end ? 1 : 0);
  Travel& memo = travel_[&node];
  // A new rectangle discards all four results, since travel depends on the extent as well as on
  // the limits.
  if (memo.rect != rect) memo = Travel{rect, {}};
  if (memo.by_axis_and_edge[slot]) return *memo.by_axis_and_edge[slot];
  std::pair<float, float> out;
  const Split* s = as_split(node);
  auto c = s ? children(node, rect) : std::nullopt;
  if (!c) {
    const Limits& l = limits(node);
    const float e = extent(rect, axis);
    // A node that cannot be divided moves within its own limits. One already outside them gets 0
    // in that direction and not a negative distance.
    out = {std::max(e - along(l.min, axis), 0.0f), std::max(along(l.max, axis) - e, 0.0f)};
  } else if (is_dock(c->first) || is_dock(c->second)) {
    // A dock keeps its columns' widths, so it adds no travel and the other child answers alone.
    out = is_dock(c->first) ? travel(*c->second, c->second_rect, axis, end)
                            : travel(*c->first, c->first_rect, axis, end);
  } else {
    const auto a = travel(*c->first, c->first_rect, axis, end);
    const auto b = travel(*c->second, c->second_rect, axis, end);
    // Along the axis, shrinking can pass from one child to the other and adds up, but growth goes
    // to the child at the moving edge alone. Across the axis both children change together, so the
    // more restricted one decides: shrinks of 50 and 80 give 130 along and 50 across.
    if (s->axis == axis) out = {a.first + b.first, end ? b.second : a.second};
    else out = {std::min(a.first, b.first), std::min(a.second, b.second)};
  }
  // The map may have grown meanwhile: look the entry up again.
  Travel& again = travel_[&node];
  // Stored only if the entry still belongs to this rectangle, so a result is never filed under a
  // different one.
  if (again.rect == rect) again.by_axis_and_edge[slot] = out;
  return out;
}

std::vector<Sizer::LineEntry> Sizer::line(const std::vector<std::pair<const Node*, Rect>>& ch, const SplitPath& path,
                                          SplitAxis axis) {
  std::vector<LineEntry> out;
  // ch[k] is the node at depth k; the dragged split is ch[path.size()], its parent ch[path.size() - 1].
  for (std::size_t depth = path.size(); depth-- > 0;) {
    const Node& n = *ch[depth].first;
    const Split* s = as_split(n);
    // The walk goes from the nearest ancestor upwards and stops at the first split of the other
    // axis or beside a dock, so a push passes only through an unbroken run of parallel splits. The
    // children can be dereferenced because chain already went through these nodes.
    if (!s || s->axis != axis || is_dock(s->first.get()) || is_dock(s->second.get())) break;
    auto c = children(n, ch[depth].second);
    if (!c) break;
    // path[depth] tells which child of this ancestor holds the dragged split; the other child is
    // the one that can be pushed.
    out.push_back({c->first, c->first_rect, c->second, c->second_rect, depth, path[depth], s->size.kind});
  }
  return out;
}

std::pair<float, float> Sizer::range(const Node& root, Rect rect, const SplitPath& path) {
  auto ch = chain(root, rect, path);
  if (!ch) return {0.0f, 0.0f};
  return range(*ch, path);
}

std::pair<float, float> Sizer::range(const std::vector<std::pair<const Node*, Rect>>& ch, const SplitPath& path) {
  // The last entry has to be the dragged split itself; a chain of another length does not match
  // the path.
  if (ch.size() != path.size() + 1) return {0.0f, 0.0f};
  const Split* s = as_split(*ch.back().first);
  auto c = s ? children(*ch.back().first, ch.back().second) : std::nullopt;
  if (!c) return {0.0f, 0.0f};
  const SplitAxis axis = s->axis;
  // The divider touches the end edge of the first child and the start edge of the second, hence
  // the opposite flags.
  auto [s1, g1] = travel(*c->first, c->first_rect, axis, true);
  auto [s2, g2] = travel(*c->second, c->second_rect, axis, false);
  for (const LineEntry& e : line(ch, path, axis)) {
    // An ancestor's other child lies before the divider when the dragged split is in the second
    // child, and after it otherwise, so it adds shrink to that side. Growth is not added: it stays
    // with the two children at the divider.
    if (e.in_second) s1 += travel(*e.first, e.first_rect, axis, true).first;
    else s2 += travel(*e.second, e.second_rect, axis, false).first;
  }
  return {-std::min(s1, g2), std::min(g1, s2)};
}

// Resizes the dragged split first, then hands the distance its own child could not give to the
// ancestors from line. A bad path, a non-finite movement or one clamped to zero gives an empty
// result.
Resize Sizer::drag(const Node& root, Rect rect, const SplitPath& path, float x) {
  Resize out;
  auto ch = chain(root, rect, path);
  if (!ch) return out;
  const Split* s = as_split(*ch->back().first);
  auto c = s ? children(*ch->back().first, ch->back().second) : std::nullopt;
  if (!c || c->available <= 0.0f) return out;
  const SplitAxis axis = s->axis;
  const auto [lo, hi] = range(*ch, path);
  if (!std::isfinite(x)) return out;
  const float d = std::clamp(x, lo, hi);
  if (d == 0.0f) return out;
  const float e1 = extent(c->first_rect, axis), e2 = extent(c->second_rect, axis);
  const float moved = std::abs(d);
  // H is the part the shrinking child covers itself. Moving by 100 when the second child can give
  // 60 makes H 60: the first grows by 100, the split as a whole by 40, and those 40 are left for
  // the ancestors.
  const float H = d > 0.0f ? std::min(moved, travel(*c->second, c->second_rect, axis, false).first)
                           : std::min(moved, travel(*c->first, c->first_rect, axis, true).first);
  const float n1 = d > 0.0f ? e1 + d : e1 - H;
  const float n2 = d > 0.0f ? e2 - H : e2 + moved;
  // The new total is passed, not the old one, because a pushed split changes its own length and a
  // ratio must hold in the new length.
  push_size(path, s->size.kind, n1, n1 + n2, out);
  SplitPath p = path;
  p.push_back(false);
  follow(*c->first, c->first_rect, axis, true, d > 0.0f ? d : -H, p, out);
  p.back() = true;
  follow(*c->second, c->second_rect, axis, false, d > 0.0f ? -H : moved, p, out);

  // Y is the distance still owed. While it is positive, the side of each ancestor that holds the
  // dragged split grows by Y.
  float Y = moved - H;
  for (const LineEntry& e : line(*ch, path, axis)) {
    if (Y <= 0.0f) break;
    float b = extent(e.first_rect, axis), cc = extent(e.second_rect, axis);
    // The first `depth` steps lead from the root to this ancestor. A step is added while following
    // its other child and removed again before the ancestor's own size is pushed.
    SplitPath ap(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(e.depth));
    if (d > 0.0f) {
      if (e.in_second) {
        // The other child lies behind the movement and keeps its size. Nothing is paid here, so Y
        // goes on unchanged to the next ancestor.
        cc += Y;
      } else {
        const float a = std::min(Y, travel(*e.second, e.second_rect, axis, false).first);
        ap.push_back(true);
        follow(*e.second, e.second_rect, axis, false, -a, ap, out);
        ap.pop_back();
        cc -= a;
        // The growing side takes the whole Y before it is reduced by `a`; what this ancestor's
        // other child could not give is found further up.
        b += Y;
        Y -= a;
      }
    } else {
      if (e.in_second) {
        const float a = std::min(Y, travel(*e.first, e.first_rect, axis, true).first);
        ap.push_back(false);
        follow(*e.first, e.first_rect, axis, true, -a, ap, out);
        ap.pop_back();
        b -= a;
        cc += Y;
        Y -= a;
      } else {
        b += Y;
      }
    }
    push_size(ap, e.kind, b, b + cc, out);
  }
  return out;
}

// Carries a length change of `delta` at one edge down into a subtree and emits a new size for each
// split along the axis that it reaches. `path` is shared by the recursion, so every step pushed
// must be popped before returning.
void Sizer::follow(const Node& node, Rect rect, SplitAxis axis, bool end, float delta, SplitPath& path, Resize& out) {
  const Split* s = as_split(node);
  if (!s || delta == 0.0f) return;
  auto c = children(node, rect);
  if (!c) return;
  if (is_dock(c->first) || is_dock(c->second)) {
    const bool into_second = is_dock(c->first);
    path.push_back(into_second);
    follow(into_second ? *c->second : *c->first, into_second ? c->second_rect : c->first_rect, axis, end, delta, path,
           out);
    path.pop_back();
    return;
  }
  // Children lying across the axis both span the changed length, so each takes the full change and
  // this split keeps its size.
  if (s->axis != axis) {
    path.push_back(false);
    follow(*c->first, c->first_rect, axis, end, delta, path, out);
    path.back() = true;
    follow(*c->second, c->second_rect, axis, end, delta, path, out);
    path.pop_back();
    return;
  }
  // The pane at the moving edge takes growth; shrinking takes from it first, then the other.
  const bool edge_second = end;
  const Node& en = edge_second ? *c->second : *c->first;
  const Rect er = edge_second ? c->second_rect : c->first_rect;
  const Node& on = edge_second ? *c->first : *c->second;
  const Rect orr = edge_second ? c->first_rect : c->second_rect;
  // A delta of -100 where the edge pane can give 70 makes p -70 and leaves a rest of -30 for the
  // other pane. Growth leaves no rest.
  const float p = delta >= 0.0f ? delta : std::max(delta, -travel(en, er, axis, end).first);
  const float rest = delta - p;
  const float e1 = extent(c->first_rect, axis), e2 = extent(c->second_rect, axis);
  // The size is stated for the first child, which takes p if it is at the moving edge and the rest
  // otherwise.
  const float n1 = e1 + (edge_second ? rest : p);
  push_size(path, s->size.kind, n1, e1 + e2 + delta, out);
  path.push_back(edge_second);
  follow(en, er, axis, end, p, path, out);
  path.back() = !edge_second;
  if (rest != 0.0f) follow(on, orr, axis, end, rest, path, out);
  path.pop_back();
}

// Walks the whole tree with an explicit stack and stops at the first matching divider that is too
// tight. With no matching divider the answer is true.
bool Sizer::frees(const Node& root, Rect rect, Rect target, SplitAxis axis) {
  const Vec2 centre{(target.min.x + target.max.x) / 2, (target.min.y + target.max.y) / 2};
  auto near = [&](const Rect& r) { return axis == SplitAxis::horizontal ? r.min.x : r.min.y; };
  auto far = [&](const Rect& r) { return axis == SplitAxis::horizontal ? r.max.x : r.max.y; };
  auto inside = [](const Rect& r, Vec2 p) { return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y; };
  struct Item {
    const Node* node;
    Rect rect;
    SplitPath path;
  };
  std::vector<Item> todo{{&root, rect, {}}};
  while (!todo.empty()) {
    Item it = std::move(todo.back());
    todo.pop_back();
    const Split* s = as_split(*it.node);
    auto c = s ? children(*it.node, it.rect) : std::nullopt;
    if (!c) continue;
    if (s->axis == axis && !is_dock(c->first) && !is_dock(c->second)) {
      // The centre picks the child that holds the target, and half a point of tolerance absorbs
      // rounding when its inner edge is compared with the target's.
      const bool checked = (inside(c->first_rect, centre) && std::abs(far(c->first_rect) - far(target)) <= 0.5f) ||
                           (inside(c->second_rect, centre) && std::abs(near(c->second_rect) - near(target)) <= 0.5f);
      if (checked) {
        // Starts from the root because the range includes what the ancestors can give, which the
        // split's own rectangle does not tell.
        const auto [lo, hi] = range(root, rect, it.path);
        if (lo > -1.0f || hi < 1.0f) return false;
      }
    }
    SplitPath p2 = it.path;
    p2.push_back(true);
    todo.push_back({c->second, c->second_rect, p2});
    p2.back() = false;
    todo.push_back({c->first, c->first_rect, std::move(p2)});
  }
  return true;
}

}  // namespace vt::ui::docking::render
