#pragma once
// Documents for the snapping tests and benchmark, built item by item, and contexts over them with
// chosen switches.

#include <memory>
#include <utility>
#include <vector>

#include "doc/document.h"
#include "doc/pagination.h"
#include "doc/tests/page_kit.h"
#include "geom/shapes.h"
#include "tools/layout.h"
#include "tools/snap/snap.h"

namespace vt::tools::snap::kit {

/// Every switch off: a test turns on what it looks at.
inline engine::SnapView nothing_on(double zone = 4.0) {
  engine::SnapView v;
  v.snap_zone = zone;
  v.snap_to_guides = v.snap_to_document_grid = v.guides = v.smart_guides = false;
  v.align_edges = v.align_centers = v.smart_dimensions = v.smart_spacing = false;
  return v;
}

struct Board {
  doc::Document d;

  /// `pages` single pages of 612 × 792 side by side on one spread, margins 10, no baseline grid.
  explicit Board(std::size_t pages = 1) {
    doc::PageRules rules = doc::page_kit::k_single;
    rules.page_width = 612.0;
    rules.page_height = 792.0;
    d = doc::page_kit::pages(pages, rules);
    d.settings.baseline_grid.increment = 0.0;
  }

  /// A copy of the first page appended to spread 0, laid out beside the others.
  void add_page() {
    doc::Spread& s = d.spread_mut(0);
    doc::Page page = s.pages.front();
    page.id = doc::PageId{d.alloc()};
    page.guides.clear();
    s.pages.push_back(std::move(page));
    s.relayout();
  }

  doc::Item rect(const geom::Rect& r) {
    return doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                           geom::shapes::rectangle(r));
  }
  doc::Item group(std::vector<doc::Item> members, const geom::Affine& xf = {}) {
    doc::Item g = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::group, {});
    doc::ItemList list;
    for (doc::Item& m : members) list.emplace_back(std::move(m));
    g.content.kind = doc::Content::Group{std::move(list)};
    g.xf = xf;
    return g;
  }
  doc::ItemId put(doc::Item item, doc::SpreadRef spread = doc::SpreadRef::doc_spread(0)) {
    const doc::ItemId id = item.id;
    d.spread_mut(spread)->items.emplace_back(std::move(item));
    d.forget_item_index();
    return id;
  }
  doc::ItemId put_rect(const geom::Rect& r) { return put(rect(r)); }
  void guide(doc::Orientation o, double position, std::size_t page = 0, bool spread_wide = false) {
    doc::Guide g;
    g.orientation = o;
    g.position = position;
    g.spread = spread_wide;
    d.spread_mut(0).pages[page].guides.push_back(g);
  }

  [[nodiscard]] engine::ToolContext context(const engine::SnapView& view, double zoom = 1.0,
                                            doc::Selection selection = {}) const {
    engine::ToolContext ctx;
    ctx.zoom = zoom;
    ctx.document = d;
    ctx.selection = std::move(selection);
    ctx.layout = std::make_shared<const CanvasLayout>(CanvasLayout::make(d, false));
    ctx.snap = view;
    return ctx;
  }
};

/// A query for the box on document spread 0 with the edge flags given as masks.
inline SnapQuery query(const geom::Rect& rect, std::uint32_t x_mask, std::uint32_t y_mask, Mode mode) {
  SnapQuery q;
  q.spread = doc::SpreadRef::doc_spread(0);
  q.rect = rect;
  q.anchor = rect.center();
  q.x_edges = {(x_mask & k_low) != 0, (x_mask & k_center) != 0, (x_mask & k_high) != 0};
  q.y_edges = {(y_mask & k_low) != 0, (y_mask & k_center) != 0, (y_mask & k_high) != 0};
  q.mode = mode;
  return q;
}

}  // namespace vt::tools::snap::kit
