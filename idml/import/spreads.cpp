/*
 * Builds a `doc::Spread` from a spread element, for ordinary and parent spreads alike.
 * `Importer::spread` first settles the page rectangles, takes the top left of them all as origin,
 * and places pages, guides and items relative to it. `margins_of` reads margins and columns
 * without knowing the page, and `fit_columns` then tests them against its width. Settings, layers,
 * parents and the spreads before this one are looked up in the importer, so they must be read
 * earlier. Page ids and page indexes are recorded there in turn.
 */
#include "idml/import/spreads.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "idml/import/importer.h"
#include "idml/names/enums.h"
#include "idml/values/format.h"
#include "idml/values/parse.h"

namespace vt::idml::import {

namespace {

// The finer tolerance is for matrix entries and for page edges at the spine, the coarser one for
// column edges.
constexpr double k_side_tolerance = 1e-6;
constexpr double k_even_tolerance = 1e-4;

bool near(double a, double b) { return std::fabs(a - b) <= k_side_tolerance; }

bool page_side_ok(double v) { return v > 0.0 && v <= k_max_page_side; }

/// The page rectangle in IDML spread coordinates, with the element it came from.
struct PageRect {
  geom::Rect rect;
  // Borrowed from the element tree, for reading the page's other attributes once the rectangles
  // are known.
  const xml::El* page;
};

/// Children of a spread that are not page items.
bool is_spread_furniture(std::string_view local) {
  return local == "Page" || local == "Properties" || local == "FlattenerPreference";
}

// `index` counts from 0 and the label from 1.
std::string page_label(const xml::El& page, std::size_t index) {
  if (const auto self = page.get("Self")) return fmt::format("page {}", *self);
  return fmt::format("page {}", index + 1);
}

/// Margins that leave the page room: each side within 0 and the page's extent across it.
bool keep_within(doc::Margins& m, double width, double height) {
  // The top is settled first and the bottom gets what is left: on a page 100 high, 80 and 50
  // become 80 and 20. Inside goes before outside in the same way. Width and height must not be
  // negative, as `std::clamp` needs ordered bounds. The result tells whether anything changed.
  const doc::Margins before = m;
  m.top = std::clamp(m.top, 0.0, height);
  m.bottom = std::clamp(m.bottom, 0.0, height - m.top);
  m.inside = std::clamp(m.inside, 0.0, width);
  m.outside = std::clamp(m.outside, 0.0, width - m.inside);
  return !(m == before);
}

}  // namespace

geom::Affine spread_to_doc(geom::Point origin) { return geom::Affine::translate({-origin.x, -origin.y}); }

// Returns the view rotation as quarter turns, 0 to 3. "0 1 -1 0 50 20" gives 1: the last two
// numbers must be there and finite, but their values do not matter. A scaled or skewed matrix, or
// any unreadable word, gives 0.
std::uint8_t spread_view_rotation(std::string_view transform) {
  std::vector<double> numbers;
  for (const std::string_view word : values::words(transform)) {
    const auto number = xml::read_number(word);
    if (!number || !std::isfinite(*number)) return 0;
    numbers.push_back(*number);
  }
  if (numbers.size() != 6) return 0;
  const auto is = [&](double a, double b, double c, double d) {
    return near(numbers[0], a) && near(numbers[1], b) && near(numbers[2], c) && near(numbers[3], d);
  };
  if (is(0, 1, -1, 0)) return 1;
  if (is(-1, 0, 0, -1)) return 2;
  if (is(0, -1, 1, 0)) return 3;
  return 0;
}

MarginsColumns margins_of(const xml::El& e) {
  MarginsColumns out;
  // 1.
  out.margins = {e.num("Top").value_or(36.0), e.num("Bottom").value_or(36.0), e.num("Left").value_or(36.0),
                 e.num("Right").value_or(36.0)};
  // 2.
  const double count = std::trunc(std::clamp(e.num("ColumnCount").value_or(1.0), 1.0, double(doc::k_max_columns)));
  // Already clamped to 1 or more, so the cast is in range; a count of 2.9 gives 2 columns.
  out.columns.count = static_cast<std::uint32_t>(count);
  // 3.
  out.columns.gutter = e.num("ColumnGutter").value_or(12.0);
  // 4.
  const auto text = e.prop("ColumnsPositions");
  if (!text) return out;
  // One more than two edges per column. With 2 columns reading stops after 5 numbers, so a list
  // that is too long still shows as longer than 4 and is not cut down to a fitting one.
  const std::size_t most = 2 * static_cast<std::size_t>(out.columns.count) + 1;
  std::vector<double> positions;
  for (const std::string_view word : values::words(*text)) {
    if (positions.size() == most) break;
    const auto number = xml::read_number(word);
    // One unreadable word gives up the explicit positions; margins, count and gutter stay as read.
    if (!number) return out;
    positions.push_back(*number);
  }
  if (positions.empty()) return out;
  // The page width is not known here, so the last edge stands in for the width between the
  // margins. `fit_columns` repeats the check with the real one.
  const double width = positions.back();
  if (!doc::page::valid_column_positions(positions, out.columns.count, width)) return out;
  const doc::Columns even{out.columns.count, out.columns.gutter, std::nullopt};
  const std::vector<double> edges = even.edges(width);
  bool all_even = edges.size() == positions.size();
  for (std::size_t i = 0; all_even && i < positions.size(); ++i)
    all_even = std::fabs(positions[i] - edges[i]) <= k_even_tolerance;
  // Positions that match evenly spaced columns are not stored, so such columns stay described by
  // count and gutter alone.
  if (!all_even) out.columns.positions = std::move(positions);
  return out;
}

// Explicit positions that do not suit this page are dropped, which leaves count and gutter to
// describe the columns. Margins wider than the page count as a width of 0.
doc::Columns fit_columns(doc::Columns columns, const doc::Margins& margins, double page_width) {
  const double width = std::max(page_width - margins.inside - margins.outside, 0.0);
  if (columns.positions && !doc::page::valid_column_positions(*columns.positions, columns.count, width))
    columns.positions.reset();
  return columns;
}

bool Importer::is_parent_item(doc::ItemId id) const { return parent_items.contains(id); }

std::optional<doc::Guide> Importer::guide_of(const xml::El& e, const PageOffsets& at) const {
  // 1.
  const auto location = e.num("Location");
  // Written as a negated "less than" so that a NaN is refused along with locations at or past the
  // limit.
  if (!location || !(std::fabs(*location) < k_max_guide_location)) return std::nullopt;
  // 2.
  doc::Guide g;
  // Anything but exactly "Horizontal" is a vertical guide.
  g.orientation = e.get("Orientation") == "Horizontal" ? doc::Orientation::horizontal : doc::Orientation::vertical;
  // 3.
  double offset = 0.0;
  const bool horizontal = g.orientation == doc::Orientation::horizontal;
  // Locations count from the ruler's origin, while the stored position counts from the spread's.
  // With page origin, a vertical guide at 36 on a page at x 612 is stored as 648. The spine shifts
  // vertical guides only, and a spread origin shifts nothing.
  if (settings.ruler_origin == doc::RulerOrigin::page) offset = horizontal ? at.top : at.x;
  else if (settings.ruler_origin == doc::RulerOrigin::spine && !horizontal) offset = at.spine;
  g.position = *location + offset;
  // 4.
  g.spread = e.get("FitToPage") == "false";
  g.locked = e.get("Locked") == "true";
  g.liquid = e.get("GuideType") == "Liquid";
  // 5.
  if (!layer_refs.empty())
    if (const auto layer = e.get("ItemLayer"))
      if (const auto found = layer_refs.find(std::string(*layer)); found != layer_refs.end()) g.layer = found->second;
  return g;
}

doc::Spread Importer::spread(const xml::El& e, doc::SpreadId id, bool is_parent) {
  doc::Spread out;
  out.id = id;
  // 1. Page rectangles; one the document setup would refuse takes the document's page size.
  std::vector<PageRect> rects;
  for (const xml::El& page : e.find_all("Page")) {
    // Four numbers are read as top, left, bottom, right; any other count stands for a page of the
    // document's size.
    const std::vector<double> b = values::nums(page.get("GeometricBounds").value_or(""));
    const auto [top, left, bottom, right] = b.size() == 4 ? std::array{b[0], b[1], b[2], b[3]}
                                                          : std::array{0.0, 0.0, settings.page_height, settings.page_width};
    const geom::Affine m = values::parse_affine(page.get("ItemTransform"));
    const geom::Point p = m.apply({left, top}), q = m.apply({right, bottom});
    // The page transform may turn or mirror the page and so swap the corners, hence the sorting.
    geom::Rect r{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
    const double w = r.x1 - r.x0, h = r.y1 - r.y0;
    if (!page_side_ok(w) || !page_side_ok(h)) {
      warn("page size", fmt::format("{}: the size {} × {} pt is outside 0 < size ≤ 216 in; the document's page size "
                                    "{} × {} pt is used",
                                    page_label(page, rects.size()), values::num(w), values::num(h),
                                    values::num(settings.page_width), values::num(settings.page_height)));
      // Keeps a refused page where it was if its corner is usable, else puts it at 0. A corner
      // that is not finite would otherwise spoil the origin and, through it, the place of
      // everything on the spread.
      const auto usable = [](double v) { return std::isfinite(v) && std::fabs(v) <= k_max_page_side ? v : 0.0; };
      r.x0 = usable(r.x0);
      r.y0 = usable(r.y0);
      r.x1 = r.x0 + settings.page_width;
      r.y1 = r.y0 + settings.page_height;
    }
    rects.push_back({r, &page});
  }
  // 2.
  geom::Point origin{0.0, 0.0};
  // A spread without pages keeps the origin 0, 0; the infinite start values must not reach the
  // transform.
  if (!rects.empty()) {
    origin = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    for (const PageRect& r : rects) origin = {std::min(origin.x, r.rect.x0), std::min(origin.y, r.rect.y0)};
  }
  const geom::Affine to_doc = spread_to_doc(origin);
  // 3.
  double spine = 0.0;
  if (settings.facing_pages) {
    // The spine is the nearest page edge to the right of the spread's left end: pages at 0 and 612
    // put it at 612. The leftmost page sits at 0 and is skipped by the tolerance. With one page
    // the spine is 0.
    std::optional<double> least;
    for (const PageRect& r : rects)
      if (const double x = to_doc.apply({r.rect.x0, 0.0}).x; x > k_side_tolerance) least = std::min(least.value_or(x), x);
    spine = least.value_or(0.0);
  }
  // 4.
  const bool show_parent_items = e.get("ShowMasterItems") != "false";
  // Parent spreads get no view rotation, whatever their transform says.
  const std::uint8_t rotation = is_parent ? 0 : spread_view_rotation(e.get("ItemTransform").value_or(""));
  // 5.
  std::size_t running = 0;
  // Pages of the spreads already stored: after spreads of 1 and 2 pages, the first page here has
  // index 3. This holds only if spreads are read in document order and stored before the next one
  // starts.
  for (const doc::Spread& s : spreads) running += s.pages.size();
  // 6.
  for (std::size_t k = 0; k < rects.size(); ++k) {
    const auto& [rect, element] = rects[k];
    doc::Page page;
    page.id = doc::PageId{next_id()};
    if (!is_parent)
      if (const auto self = element->get("Self")) page_refs.insert_or_assign(std::string(*self), running + k);
    page.width = rect.x1 - rect.x0;
    page.height = rect.y1 - rect.y0;
    const geom::Point top_left = to_doc.apply({rect.x0, rect.y0});
    page.x = top_left.x;
    // Judged in the element's own coordinates, before the shift to the origin, where x = 0 divides
    // left from right: a page from -612 to 0 is a left page, one from 0 to 612 a right page.
    page.side = !settings.facing_pages ? doc::PageSide::single
                : rect.x1 <= k_side_tolerance ? doc::PageSide::left
                                              : doc::PageSide::right;
    if (!parent_refs.empty())
      if (const auto applied = element->get("AppliedMaster"))
        if (const auto found = parent_refs.find(std::string(*applied)); found != parent_refs.end())
          page.parent = found->second;
    const doc::Page* parent_page = nullptr;
    // The parent has to be in `parents` already, or the page cannot take over its margins.
    if (!is_parent && page.parent) {
      const auto parent = std::ranges::find(parents, *page.parent, &doc::Spread::id);
      if (parent != parents.end())
        if (const auto index = parent->parent_page_for_side(page.side)) parent_page = &parent->pages[*index];
    }
    // The page's own margins win, then those of the matching parent page, then the document's
    // defaults.
    if (const xml::El* own = element->find("MarginPreference")) {
      const MarginsColumns read = margins_of(*own);
      page.margins = read.margins;
      page.columns = fit_columns(read.columns, read.margins, page.width);
    } else if (parent_page) {
      page.margins = parent_page->margins;
      page.columns = parent_page->columns;
    } else {
      const MarginsColumns defaults = default_margins.value_or(MarginsColumns{});
      page.margins = defaults.margins;
      page.columns = fit_columns(defaults.columns, defaults.margins, page.width);
    }
    if (keep_within(page.margins, page.width, page.height))
      warn("page margins", fmt::format("{}: the margins are more than the page holds; they are kept within it",
                                       page_label(*element, k)));
    // Compared after the margins were kept within the page, so inherited margins that had to
    // shrink count as local.
    page.local_margins = parent_page && !(page.margins == parent_page->margins && page.columns == parent_page->columns);
    const PageOffsets offsets{.x = page.x, .top = top_left.y, .spine = spine};
    for (const xml::El& guide : element->find_all("Guide"))
      if (auto g = guide_of(guide, offsets)) page.guides.push_back(*g);
    page.liquid = names::liquid_rule_in(element->get("LayoutRule").value_or(""));
    page.show_parent_items = show_parent_items;
    // The rotation belongs to the spread and is carried by its first page alone.
    page.view_rotation = k == 0 ? rotation : 0;
    out.pages.push_back(std::move(page));
  }
  // 7. A child that is neither a page nor an item the reader makes is left out, counted by kind for
  // the report.
  for (const xml::El& child : e.elements()) {
    const std::string_view local = child.local();
    if (is_spread_furniture(local)) continue;
    if (auto it = item(child, to_doc)) out.items.push_back(base::Shared<doc::Item>(std::move(*it)));
    else left_out_children.add(local);
  }
  // 8.
  for (std::size_t k = 0; k < rects.size(); ++k) {
    // Runs after the items are made. Ids that are unknown, or that belong to something other than
    // a parent item, are passed over.
    for (const std::string_view word : values::words(rects[k].page->get("OverrideList").value_or("")))
      if (const auto found = item_refs.find(std::string(word)); found != item_refs.end() && is_parent_item(found->second))
        out.pages[k].overridden.push_back(found->second);
  }
  // 9.
  if (is_parent) {
    doc::ParentInfo info;
    // Without separate attributes, prefix and name come from `Name`, split at its first hyphen:
    // "A-Two-Up" gives "A" and "Two-Up". A name without a hyphen serves as both.
    if (const auto prefix = e.get("NamePrefix")) info.prefix = std::string(*prefix);
    else {
      const std::string_view name = e.get("Name").value_or("A");
      info.prefix = std::string(name.substr(0, name.find('-')));
    }
    if (const auto base = e.get("BaseName")) info.name = std::string(*base);
    else {
      const std::string_view name = e.get("Name").value_or("Parent");
      const std::size_t at = name.find('-');
      info.name = std::string(at == std::string_view::npos ? name : name.substr(at + 1));
    }
    const std::string label = info.label();
    std::vector<std::optional<doc::SpreadId>> bases;
    // On a parent spread the applied parent of a page means the base of this one.
    for (const doc::Page& p : out.pages) bases.push_back(p.parent);
    // A page without a base differs from one that has a base, so that mix is reported too.
    if (bases.size() >= 2 && std::ranges::adjacent_find(bases, std::ranges::not_equal_to{}) != bases.end())
      warn("parent base", fmt::format("parent {}: its pages are based on different parents; only the first page's is kept",
                                      label));
    if (std::ranges::find(bases, std::optional<doc::SpreadId>(id)) != bases.end())
      warn("parent base", fmt::format("parent {}: a page names its own parent as its base, which is ignored", label));
    // Only the first page decides: if it names this very parent, there is no base, even when a
    // later page names another.
    if (!bases.empty() && bases.front() != id) info.based_on = bases.front();
    // Cleared because the base now lives in `info`; pages of a parent spread carry no parent
    // themselves.
    for (doc::Page& p : out.pages) p.parent.reset();
    out.parent = std::move(info);
  }
  // 10.
  out.allow_shuffle = e.get("AllowPageShuffle") != "false";
  return out;
}

}  // namespace vt::idml::import
