// One placed spread: paper, the document grid, then every visible layer with the parent-page
// items shown on its pages and the spread's own items.

#include <algorithm>

#include "doc/parents.h"
#include "render/color.h"
#include "render/renderer.h"

namespace vt::render {
namespace {

// An index past the end gives null, which the caller skips.
const doc::Spread* parent_spread(const doc::Document& doc, std::size_t index) {
  return index < doc.parents->size() ? &*(*doc.parents)[index] : nullptr;
}

std::optional<geom::Rect> grid_area(const DrawCx& cx, doc::SpreadRef ref) {
  for (const auto& [spread, area] : cx.options->grid_areas)
    if (spread == ref) return area;
  return std::nullopt;
}

}  // namespace

// Works from back to front: paper, a grid set to lie behind, content, then a grid set to lie in
// front. An unknown reference draws nothing.
void Renderer::draw_spread(RasterContext& rc, const DrawCx& cx, doc::SpreadRef ref) {
  const doc::Document& doc = *cx.doc;
  const doc::Spread* spread = doc.spread(ref);
  if (!spread) return;
  const RenderOptions& opt = *cx.options;

  if (opt.paper) {
    const auto paper = doc.resolve_color("[Paper]", 1.0f);
    const Rgba paper_rgba = paper ? color_of(*paper, 1.0f) : Rgba{1, 1, 1, 1};
    if (opt.page_shadows) {
      // Three device pixels right and down, whatever the zoom.
      rc.set_transform(geom::Affine::translate({3, 3}) * cx.xf);
      rc.set_paint(SolidPaint{{0, 0, 0, 90 / 255.0}});
      for (const auto& p : spread->pages) rc.fill_rect(p.bounds());
    }
    rc.set_transform(cx.xf);
    rc.set_paint(SolidPaint{paper_rgba});
    bool uneven = false;
    for (std::size_t i = 1; i < spread->pages.size(); ++i)
      uneven = uneven || spread->pages[i].height != spread->pages[i - 1].height;
    // With pages of unequal height, one fill over the spread's bounds would put paper beyond the
    // shorter pages.
    if (uneven)
      for (const auto& p : spread->pages) rc.fill_rect(p.bounds());
    else
      rc.fill_rect(spread->bounds());
  }

  const auto area = grid_area(cx, ref);
  if (area && doc.settings.grid.in_back && handoffs.grid) handoffs.grid(*this, rc, cx, *spread, *area, true);

  // When the hand-off returns true it has drawn the content, and the layer loop is skipped; the
  // front grid below still follows.
  if (!(handoffs.cmyk_spread && handoffs.cmyk_spread(*this, rc, cx, ref))) {
    const bool blend_layer = opt.paper && spread_blends(doc, *spread);
    // In this layer the items blend with one another first, and the result then goes onto the
    // paper normally.
    if (blend_layer) rc.push_layer(Composite::source_over, Mix::normal, 1);

    // The document lists its layers top first; they are drawn bottom first.
    for (auto layer = doc.layers.rbegin(); layer != doc.layers.rend(); ++layer) {
      if (!layer->visible || (opt.preview && !layer->printable)) continue;
      for (std::size_t pi = 0; pi < spread->pages.size(); ++pi) {
        const doc::Page& page = spread->pages[pi];
        if (!page.show_parent_items) continue;
        // Page numbers run through the document: the second page (`pi` 1) of a spread whose first
        // page is 4 is page 5.
        const ShownOn shown = ref.is_parent() ? ShownOn::parent(ref.index)
                                              : ShownOn::page(doc.first_page_of_spread(ref.index) + pi);
        for (const auto& pp : doc::shown_parent_pages(doc, ref, pi)) {
          const doc::Spread* parent = parent_spread(doc, pp.parent);
          if (!parent || pp.page >= parent->pages.size()) continue;
          // Moves parent items sideways onto the page: a page at x 600 whose parent page is at 0
          // gives 600.
          const double dx = page.x - parent->pages[pp.page].x;
          for (const auto& it : parent->items) {
            if (it->layer != layer->id) continue;
            if (std::find(page.overridden.begin(), page.overridden.end(), it->id) != page.overridden.end()) continue;
            // On a parent with several pages, an item goes with the page under its centre, so one
            // that straddles two pages is not drawn for both.
            if (parent->pages.size() > 1 && parent->page_at_x(it->bounds().center().x) != pp.page) continue;
            draw_through_stack(rc, cx, *it, geom::Affine::translate({dx, 0}), shown);
          }
        }
      }
      // The spread's own items come after the parent items of the same layer, and so lie above
      // them.
      for (const auto& it : spread->items)
        if (it->layer == layer->id) draw_through_stack(rc, cx, *it, {}, ShownOn::none());
    }
    if (blend_layer) rc.pop();
  }

  if (area && !doc.settings.grid.in_back && handoffs.grid) handoffs.grid(*this, rc, cx, *spread, *area, false);
}

// `stack_` holds the ids now being drawn, outermost first. An item that contains itself, or nests
// too deeply, is left out instead of recursing without end. The pop lets the same item be drawn
// again elsewhere, as parent items are on several pages.
void Renderer::draw_through_stack(RasterContext& rc, const DrawCx& cx, const doc::Item& item,
                                  const geom::Affine& parent, ShownOn shown) {
  if (stack_.size() >= kMaxItemDepth || std::find(stack_.begin(), stack_.end(), item.id) != stack_.end()) return;
  stack_.push_back(item.id);
  draw_item_inner(rc, cx, item, parent, shown);
  stack_.pop_back();
}

}  // namespace vt::render
