/*
 * Builds the element for one spread or parent spread: its attributes first, then its pages, then
 * its top-level items. spread_common takes a single origin from spread_origin and subtracts it
 * from page positions and item transforms alike, so pages and items stay aligned only while both
 * use that value. Vertical guides follow another rule: push_page_guides measures them from the
 * ruler origin that guide_origin picks from the document settings. A page's index in the document
 * is first_page plus its place in the spread, so the caller's count has to be right.
 */
#include "idml/export/spreads.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "idml/export/items.h"
#include "idml/names/enums.h"
#include "idml/values/format.h"

namespace vt::idml::exporter {

namespace {

// A page whose x lies within this distance of the leftmost page counts as starting at the same
// place, so rounding noise is not taken for a spine.
constexpr double k_min_spine_gap = 1e-6;

// A count of 0 or above 3 gives the identity; no modulo is taken. One turn sends the point (1, 0)
// to (0, 1).
std::string_view rotation_transform(std::uint8_t quarter_turns) {
  switch (quarter_turns) {
    case 1: return "0 1 -1 0 0 0";
    case 2: return "-1 0 0 -1 0 0";
    case 3: return "0 -1 1 0 0 0";
    default: return "1 0 0 1 0 0";
  }
}

double least_page_x(const doc::Spread& spread) {
  double least = std::numeric_limits<double>::infinity();
  for (const doc::Page& page : spread.pages) least = std::min(least, page.x);
  // With no pages the infinity survives the loop, and this test turns it into 0.
  return std::isfinite(least) ? least : 0.0;
}

/// Where vertical guides of `page` are measured from.
double guide_origin(const doc::Document& d, const doc::Spread& spread, const doc::Page& page) {
  switch (d.settings.ruler_origin) {
    case doc::RulerOrigin::page: return page.x;
    case doc::RulerOrigin::spread: return least_page_x(spread);
    case doc::RulerOrigin::spine: {
      const double least = least_page_x(spread);
      if (!d.settings.facing_pages) return least;
      // The spine is the smallest page start that differs from the leftmost: pages at 0, 612 and
      // 1224 give 612. A lone page leaves the gap unset and falls back to its own left edge.
      std::optional<double> gap;
      for (const doc::Page& other : spread.pages)
        if (const double distance = other.x - least; distance > k_min_spine_gap) gap = std::min(gap.value_or(distance), distance);
      return least + gap.value_or(0.0);
    }
  }
  return 0.0;
}

std::string joined(const std::vector<double>& numbers) {
  std::string out;
  for (const double n : numbers) {
    if (!out.empty()) out += ' ';
    out += values::num(n);
  }
  return out;
}

}  // namespace

geom::Point spread_origin(const doc::Spread& spread, bool facing_pages) {
  double tallest = 0.0;
  for (const doc::Page& page : spread.pages) tallest = std::max(tallest, page.height);
  const double oy = tallest / 2.0;
  if (spread.pages.empty()) return {0.0, oy};
  // The first right-hand page's left edge is the spine. With left-hand pages alone it is the right
  // edge of the last one, so a single left page at 0 that is 612 wide gives 612. If neither side
  // occurs, the middle of the bounds is used, as without facing pages.
  if (facing_pages) {
    const auto right = std::ranges::find(spread.pages, doc::PageSide::right, &doc::Page::side);
    if (right != spread.pages.end()) return {right->x, oy};
    for (auto page = spread.pages.rbegin(); page != spread.pages.rend(); ++page)
      if (page->side == doc::PageSide::left) return {page->x + page->width, oy};
  }
  const geom::Rect bounds = spread.bounds();
  return {(bounds.x0 + bounds.x1) / 2.0, oy};
}

// A column count of 0 is written as 1. The inside margin goes to Left and the outside margin to
// Right whatever side the page is on, and the column edges are computed for the width between the
// margins.
xml::El margin_el(const doc::Page& page) {
  const geom::Rect box = page.margin_rect();
  return xml::El::make("MarginPreference")
      .attr("ColumnCount", std::to_string(std::max<std::uint32_t>(page.columns.count, 1)))
      .attr("ColumnGutter", values::num(page.columns.gutter))
      .attr("Top", values::num(page.margins.top))
      .attr("Bottom", values::num(page.margins.bottom))
      .attr("Left", values::num(page.margins.inside))
      .attr("Right", values::num(page.margins.outside))
      .attr("ColumnDirection", "Horizontal")
      .attr("ColumnsPositions", joined(page.columns.edges(box.x1 - box.x0)));
}

void push_page_guides(const doc::Document& d, const doc::Spread& spread, const doc::Page& page, xml::El& page_el,
                      std::size_t index) {
  const double g = guide_origin(d, spread, page);
  for (const doc::Guide& guide : page.guides) {
    const bool vertical = guide.orientation == doc::Orientation::vertical;
    // Child elements already in the page number the guide. spread_common adds the margin element
    // first, so the first guide's Self ends in g1 and the next in g2; pushing each guide before
    // the next count keeps them distinct.
    const std::size_t before = static_cast<std::size_t>(std::ranges::distance(page_el.elements()));
    xml::El e = xml::El::make("Guide")
                    .attr("Self", fmt::format("{}g{}", uid(page.id.value), before))
                    .attr("Orientation", vertical ? "Vertical" : "Horizontal")
                    .attr("Location", values::num(vertical ? guide.position - g : guide.position))
                    .attr("FitToPage", bool_s(!guide.spread))
                    .attr("ViewThreshold", "5")
                    .attr("Locked", bool_s(guide.locked))
                    .attr("PageIndex", std::to_string(index))
                    .attr("GuideType", guide.liquid ? "Liquid" : "Ruler");
    if (guide.layer) e.set("ItemLayer", uid(guide.layer->value));
    page_el.push(std::move(e));
  }
}

xml::El spread_common(Ex& ex, const doc::Spread& spread, bool parent, std::size_t first_page) {
  const doc::Document& d = ex.document;
  const geom::Point o = spread_origin(spread, d.settings.facing_pages);
  // 1. The spread's own attributes.
  xml::El e = xml::El::make("Spread").attr("Self", uid(spread.id.value));
  if (parent && spread.parent) {
    e.set("Name", spread.parent->label());
    e.set("NamePrefix", spread.parent->prefix);
    e.set("BaseName", spread.parent->name);
  }
  // One page that hides its parent items makes this false for the whole spread; a spread without
  // pages gives true.
  e.set("ShowMasterItems", bool_s(std::ranges::all_of(spread.pages, &doc::Page::show_parent_items)));
  e.set("PageCount", std::to_string(spread.pages.size()));
  if (!parent) {
    e.set("BindingLocation", std::to_string(std::ranges::count(spread.pages, doc::PageSide::left, &doc::Page::side)));
    e.set("AllowPageShuffle", bool_s(spread.allow_shuffle));
  }
  // The first page's view rotation stands for the whole spread, and a parent spread is written
  // unrotated.
  e.set("ItemTransform",
        rotation_transform(!parent && !spread.pages.empty() ? spread.pages.front().view_rotation : std::uint8_t{0}));
  // 2. Pages.
  for (std::size_t k = 0; k < spread.pages.size(); ++k) {
    const doc::Page& page = spread.pages[k];
    const std::size_t i = first_page + k;
    // Pages of a parent spread all apply the parent it is based on, while an ordinary page names
    // its own. Without one the attribute is "n".
    const std::optional<doc::SpreadId> applied =
        parent ? (spread.parent ? spread.parent->based_on : std::nullopt) : page.parent;
    std::string overrides;
    for (const doc::ItemId id : page.overridden) {
      if (!overrides.empty()) overrides += ' ';
      overrides += uid(id.value);
    }
    // The bounds are in the page's own coordinates, height before width, and ItemTransform places
    // them. Pages of 612 by 792 at x 0 and 612, with the origin at (612, 396), move by -612 -396
    // and 0 -396. The vertical shift ignores the page's own height, so shorter pages share the
    // tallest page's top edge.
    xml::El page_el =
        xml::El::make("Page")
            .attr("Self", uid(page.id.value))
            .attr("Name", parent ? (spread.parent ? spread.parent->prefix : std::string()) : d.page_name(i))
            .attr("AppliedMaster", applied ? uid(applied->value) : std::string("n"))
            .attr("LayoutRule", names::liquid_rule_out(page.liquid))
            .attr("OverrideList", overrides)
            .attr("GeometricBounds", fmt::format("0 0 {} {}", values::num(page.height), values::num(page.width)))
            .attr("ItemTransform", fmt::format("1 0 0 1 {} {}", values::num(page.x - o.x), values::num(-o.y)))
            .child(margin_el(page));
    push_page_guides(d, spread, page, page_el, i);
    e.push(std::move(page_el));
  }
  // 3. Top-level items, moved onto the origin.
  for (const auto& item : spread.items) {
    const geom::Affine& m = item->xf;
    // Only the translation changes: an item at 700 with the origin at 612 goes to 88, its rotation
    // and scale untouched.
    e.push(item_el(ex, *item, geom::Affine{m.a, m.b, m.c, m.d, m.e - o.x, m.f - o.y}));
  }
  return e;
}

}  // namespace vt::idml::exporter
