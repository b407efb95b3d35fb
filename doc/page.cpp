/*
 * Computes the geometry of pages and spreads: margins by page side, columns, and the places of
 * pages next to each other. Column positions are measured from the left edge of the column area
 * and are used only while they fit the column count and width; otherwise equal columns are derived
 * from count and gutter. Each page carries its own x, which `relayout` assigns and the spread
 * queries read, so the order of `pages` need not be the order from left to right.
 */
#include "doc/page.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/numeric.h"

namespace vt::doc {

namespace {

// How far the outermost stored column edges may miss 0 and the width and still be accepted. Users
// of such positions clamp them with `page::inside`.
constexpr double k_position_tolerance = 0.01;

constexpr std::array<base::EnumName<PageSide>, 3> k_side_names{
    {{PageSide::single, "single"}, {PageSide::left, "left"}, {PageSide::right, "right"}}};
constexpr std::array<base::EnumName<Orientation>, 2> k_orientation_names{
    {{Orientation::horizontal, "horizontal"}, {Orientation::vertical, "vertical"}}};
constexpr std::array<base::EnumName<TransitionKind>, 12> k_transition_names{{
    {TransitionKind::blinds, "blinds"},
    {TransitionKind::box, "box"},
    {TransitionKind::comb, "comb"},
    {TransitionKind::cover, "cover"},
    {TransitionKind::dissolve, "dissolve"},
    {TransitionKind::fade, "fade"},
    {TransitionKind::push, "push"},
    {TransitionKind::split, "split"},
    {TransitionKind::uncover, "uncover"},
    {TransitionKind::wipe, "wipe"},
    {TransitionKind::zoom_in, "zoomIn"},
    {TransitionKind::zoom_out, "zoomOut"},
}};
// Indexed by the enum's value, so the order must be that of `TransitionKind`.
constexpr std::array<std::string_view, 12> k_transition_labels{
    "Blinds", "Box", "Comb", "Cover", "Dissolve", "Fade", "Push", "Split", "Uncover", "Wipe", "Zoom In", "Zoom Out"};
constexpr std::array<base::EnumName<LiquidRule>, 6> k_liquid_names{{
    {LiquidRule::off, "off"},
    {LiquidRule::scale, "scale"},
    {LiquidRule::re_center, "reCenter"},
    {LiquidRule::guide_based, "guideBased"},
    {LiquidRule::object_based, "objectBased"},
    {LiquidRule::controlled_by_parent, "controlledByParent"},
}};

// NaN, infinite and negative widths all become 0.
double finite_width(double width) { return std::isfinite(width) && width > 0.0 ? width : 0.0; }

std::uint32_t limited_count(std::uint32_t count) { return std::clamp<std::uint32_t>(count, 1, k_max_columns); }

// Null stands both for no layer and for an id that no layer has; the guide tests treat the two
// alike.
const Layer* find_layer(const LayerList& layers, const std::optional<LayerId>& id) {
  if (!id) return nullptr;
  for (const Layer& l : layers)
    if (l.id == *id) return &l;
  return nullptr;
}

}  // namespace

std::span<const base::EnumName<PageSide>> enum_names(PageSide) { return k_side_names; }
std::span<const base::EnumName<Orientation>> enum_names(Orientation) { return k_orientation_names; }
std::span<const base::EnumName<TransitionKind>> enum_names(TransitionKind) { return k_transition_names; }
std::span<const base::EnumName<LiquidRule>> enum_names(LiquidRule) { return k_liquid_names; }

std::string_view transition_label(TransitionKind k) { return k_transition_labels.at(static_cast<std::size_t>(k)); }
std::string_view debug_text(Orientation o) { return o == Orientation::horizontal ? "Horizontal" : "Vertical"; }

// [SECTION] Columns

namespace page {

// Width 300 with 3 columns and a gutter of 12 gives (300 - 24) / 3 = 92, with columns starting at
// 0, 104 and 208. If the gutters need more than the width, the columns get width 0.
std::vector<geom::Rect> column_rects(const geom::Rect& rect, std::uint32_t count, double gutter) {
  const std::uint32_t n = limited_count(count);
  const double w = base::max_num(0.0, (rect.width() - gutter * (n - 1)) / n);
  std::vector<geom::Rect> r;
  r.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const double x0 = rect.x0 + i * (w + gutter);
    r.push_back({x0, rect.y0, x0 + w, rect.y1});
  }
  return r;
}

// Positions are the left and right edge of each column in turn: two columns in width 300 may be 0,
// 144, 156, 300. Equal neighbours pass, so a column or gutter may have no width.
bool valid_column_positions(std::span<const double> positions, std::uint32_t count, double width) {
  if (count < 1 || count > k_max_columns) return false;
  if (positions.size() != 2 * static_cast<std::size_t>(count)) return false;
  if (!std::isfinite(width)) return false;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    if (!std::isfinite(positions[i])) return false;
    if (i > 0 && positions[i] < positions[i - 1]) return false;
  }
  return std::fabs(positions.front()) <= k_position_tolerance &&
         std::fabs(positions.back() - width) <= k_position_tolerance;
}

double inside(double value, double max) { return base::clamp_num(value, 0.0, max); }

}  // namespace page

// Hands out a copy, which `edges` can clamp without touching the stored positions. A changed width
// makes stored positions stop fitting, and the answer is then none.
std::optional<std::vector<double>> Columns::valid_positions(double width) const {
  if (positions && page::valid_column_positions(*positions, count, width)) return positions;
  return std::nullopt;
}

std::vector<double> Columns::edges(double width) const {
  const double w = finite_width(width);
  if (auto p = valid_positions(w)) {
    for (double& e : *p) e = page::inside(e, w);
    return *p;
  }
  std::vector<double> r;
  for (const geom::Rect& c : page::column_rects({0.0, 0.0, w, 0.0}, count, gutter)) {
    r.push_back(c.x0);
    r.push_back(c.x1);
  }
  return r;
}

// Reading backwards turns each right edge into a left edge and keeps the list ascending: 0, 100,
// 112, 300 in width 300 becomes 0, 188, 200, 300. Positions that do not fit are dropped, leaving
// count and gutter.
Columns Columns::mirrored(double width) const {
  Columns r{count, gutter, std::nullopt};
  if (auto p = valid_positions(width)) {
    std::vector<double> m;
    m.reserve(p->size());
    for (auto it = p->rbegin(); it != p->rend(); ++it) m.push_back(page::inside(width - *it, width));
    r.positions = std::move(m);
  }
  return r;
}

// `to` is the new left edge of the gutter between columns `gutter_index` and the next. With edges
// 0, 144, 156, 300, moving to 250 gives 0, 250, 262, 300; moving to 295 stops at 288, where the
// right column has no width left.
std::optional<std::vector<double>> Columns::with_gutter_moved(std::size_t gutter_index, double width,
                                                              double to) const {
  if (!std::isfinite(to)) return std::nullopt;
  std::vector<double> e = edges(width);
  // A gutter needs both edges of the columns on either side, so the last column has none after it.
  if (2 * gutter_index + 3 >= e.size()) return std::nullopt;
  const double left = e[2 * gutter_index];
  const double a = e[2 * gutter_index + 1];
  const double b = e[2 * gutter_index + 2];
  const double right = e[2 * gutter_index + 3];
  const double d = b - a;
  // The gutter keeps its width unless the two columns beside it are too narrow to hold it.
  const double new_a = base::max_num(base::min_num(to, right - d), left);
  e[2 * gutter_index + 1] = new_a;
  e[2 * gutter_index + 2] = base::min_num(new_a + d, right);
  // Also turns away a count above the limit or a width that is not finite, for which `edges`
  // worked with a corrected value.
  if (!page::valid_column_positions(e, count, width)) return std::nullopt;
  return e;
}

// [SECTION] Guides and parents

bool Guide::visible_in(const LayerList& layers) const {
  const Layer* l = find_layer(layers, layer);
  return l == nullptr || (l->visible && l->show_guides);
}

// A guide that cannot be seen cannot be edited either; the lock on the guide counts even when it
// has no layer.
bool Guide::editable_in(const LayerList& layers) const {
  if (locked) return false;
  const Layer* l = find_layer(layers, layer);
  return l == nullptr || (l->visible && l->show_guides && !l->locked);
}

std::string ParentInfo::label() const { return fmt::format("{}-{}", prefix, name); }

// [SECTION] Pages

geom::Rect Page::bounds() const { return {x, 0.0, x + width, height}; }

// The inside margin is on the right of a left page and on the left of right and single pages.
// Margins larger than the page shrink the rectangle to zero size at its left or top edge instead
// of turning it inside out.
geom::Rect Page::margin_rect() const {
  const double left = side == PageSide::left ? margins.outside : margins.inside;
  const double right = side == PageSide::left ? margins.inside : margins.outside;
  geom::Rect r{x + left, margins.top, 0.0, 0.0};
  r.x1 = base::max_num(x + width - right, r.x0);
  r.y1 = base::max_num(height - margins.bottom, r.y0);
  return r;
}

std::vector<geom::Rect> Page::column_rects() const {
  const geom::Rect m = margin_rect();
  const double w = m.width();
  if (auto p = columns.valid_positions(w)) {
    std::vector<geom::Rect> r;
    // Stored positions start at the margin rectangle, so its x0 is added after clamping.
    for (std::size_t i = 0; i + 1 < p->size(); i += 2)
      r.push_back({m.x0 + page::inside((*p)[i], w), m.y0, m.x0 + page::inside((*p)[i + 1], w), m.y1});
    return r;
  }
  return page::column_rects(m, columns.count, columns.gutter);
}

// Mirrors only when exactly one of the two is a left page; single pages count with right ones. The
// width is that of the other page's margin rectangle, in which its positions were measured.
Columns Page::columns_from(const Page& other) const {
  const bool mirror = (side == PageSide::left) != (other.side == PageSide::left);
  if (mirror) return other.columns.mirrored(other.margin_rect().width());
  return other.columns;
}

// This page's columns are turned to the other page's side before comparing, so facing pages with
// mirrored columns are equal.
bool Page::same_margins(const Page& other) const {
  return margins == other.margins && other.columns_from(*this) == other.columns;
}

// [SECTION] Spreads

geom::Rect Spread::bounds() const {
  if (pages.empty()) return {};
  geom::Rect r = pages.front().bounds();
  for (const Page& p : pages) r = r.union_with(p.bounds());
  return r;
}

std::optional<geom::Rect> Spread::outset_rect(const Margins& a) const {
  const auto outer = outer_page_indices();
  if (!outer) return std::nullopt;
  // Written as a negation so that amounts of NaN count as no outset.
  if (!(a.top > 0.0 || a.bottom > 0.0 || a.inside > 0.0 || a.outside > 0.0)) return std::nullopt;
  geom::Rect r = bounds();
  r.y0 -= a.top;
  r.y1 += a.bottom;
  // The amount follows the side of the outermost page: a left page followed by a right one gets
  // `outside` at both ends, a lone single page `inside` on the left and `outside` on the right.
  r.x0 -= pages[outer->first].side == PageSide::left ? a.outside : a.inside;
  r.x1 += pages[outer->second].side == PageSide::left ? a.inside : a.outside;
  return r;
}

// Compares x rather than trusting the order of `pages`; where x is equal, the earlier page is
// kept.
std::optional<std::pair<std::size_t, std::size_t>> Spread::outer_page_indices() const {
  if (pages.empty()) return std::nullopt;
  std::size_t left = 0;
  std::size_t right = 0;
  for (std::size_t i = 1; i < pages.size(); ++i) {
    if (pages[i].x < pages[left].x) left = i;
    if (pages[i].x > pages[right].x) right = i;
  }
  return std::pair{left, right};
}

// A parent with one page serves every side.
std::optional<std::size_t> Spread::parent_page_for_side(PageSide s) const {
  const auto outer = outer_page_indices();
  if (!outer) return std::nullopt;
  if (pages.size() == 1 || s == PageSide::single) return 0;
  return s == PageSide::left ? outer->first : outer->second;
}

// The spine is the left edge of the first right page in the list, or the right edge of a spread
// made of left pages only. Other spreads use their middle.
double Spread::spine_x() const {
  if (pages.empty()) return 0.0;
  for (const Page& p : pages)
    if (p.side == PageSide::right) return p.x;
  const geom::Rect b = bounds();
  const bool all_left = std::all_of(pages.begin(), pages.end(), [](const Page& p) { return p.side == PageSide::left; });
  return all_left ? b.x1 : (b.x0 + b.x1) / 2.0;
}

// Page ranges exclude their right edge, so an x shared by two pages belongs to the one starting
// there. Points outside all pages go to the leftmost or rightmost page, so only a spread without
// pages gives none.
std::optional<std::size_t> Spread::page_at_x(double px) const {
  const auto outer = outer_page_indices();
  if (!outer) return std::nullopt;
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (pages[i].x <= px && px < pages[i].x + pages[i].width) return i;
  if (pages.size() == 1) return 0;
  return px < pages[outer->first].x ? outer->first : outer->second;
}

// Run it after page widths, sides or order change, as the x values are stored and not derived on
// reading.
void Spread::relayout() {
  if (pages.empty()) return;
  // A right page followed by a left page is the order of a right-to-left binding.
  if (pages.size() == 2 && pages[0].side == PageSide::right && pages[1].side == PageSide::left) {
    // With widths 200 and 210, page 1 goes to 0 and page 0 to 210.
    pages[1].x = 0.0;
    pages[0].x = pages[1].width;
    return;
  }
  double x = 0.0;
  for (Page& p : pages) {
    p.x = x;
    x += p.width;
  }
}

}  // namespace vt::doc
