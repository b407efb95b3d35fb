/*
 * Turns document geometry into marks in screen points. Each of the three slot-based functions
 * looks a slot's spread up in the document, gives up on that slot when the spread is gone, and
 * maps geometry through the slot's transform and then the canvas transform. `draw_guides` builds a
 * `SpreadPass` per slot for its helpers to share, and the order of its calls is the paint order,
 * so later marks lie over earlier ones. The drawing code tests boxes against the painter's clip
 * first, which keeps spreads out of view cheap.
 */
#include "app-ui/canvas/page_decor.h"

#include <algorithm>
#include <cmath>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/theme/tokens.h"
#include "doc/document.h"
#include "doc/parents.h"
#include "render/renderer.h"
#include "tools/layout.h"

namespace vt::app_ui::canvas::page_decor {
namespace {

// Colours here are premultiplied, so a translucent one carries channels already scaled by its
// alpha. This fill is the edge colour below at alpha 28: 110 × 28 / 255 gives 12 and 230 × 28 /
// 255 gives 25.
constexpr ui::Premul k_overlay_fill{12, 12, 25, 28};
constexpr ui::Premul k_overlay_edge{110, 110, 230, 255};
constexpr ui::Premul k_guide{74, 227, 255, 255};
constexpr ui::Premul k_default_layer{79, 153, 255, 255};
constexpr ui::Premul k_flattener{99, 13, 13, 110};
constexpr float k_selected_guide_width = 2.0f;
constexpr float k_liquid_dash = 6.0f, k_liquid_gap = 3.0f;

ui::Premul opaque(const doc::Rgb& c) noexcept { return {c[0], c[1], c[2], 255}; }

// The result is an upright box: under a rotating slot transform it encloses the rectangle rather
// than following its sides.
ui::Rect to_screen_box(const Xf& xf, const geom::Affine& m, const geom::Rect& r) {
  return xf.rect(m.transform_rect_bbox(r));
}

/// Off the painter's clip by more than a line's width: what lies there is not drawn at all, so a
/// long document costs a box test a page.
bool misses(const ui::Painter& painter, const ui::Rect& r) {
  const ui::Rect clip = painter.clip();
  // Strokes centred on an edge reach past the box, so the test is loosened. With the clip starting
  // at x = 100, a box ending at 98 is still drawn and one ending at 96 is not.
  constexpr float k_slack = 3.0f;
  return r.max.x + k_slack < clip.min.x || r.min.x - k_slack > clip.max.x || r.max.y + k_slack < clip.min.y ||
         r.min.y - k_slack > clip.max.y;
}

// Orders the corners whichever way the segment runs. An upright guide gives a box of no width,
// which `misses` still tests correctly.
ui::Rect span(ui::Vec2 a, ui::Vec2 b) noexcept {
  return {{std::fmin(a.x, b.x), std::fmin(a.y, b.y)}, {std::fmax(a.x, b.x), std::fmax(a.y, b.y)}};
}

// Copies by position, so the array and `doc::Margins` must list the sides in the same order.
doc::Margins outsets(const std::array<double, 4>& v) noexcept { return {v[0], v[1], v[2], v[3]}; }

/// One spread's guides with what they are drawn against.
struct SpreadPass {
  // Held by reference: a pass is made afresh for one slot and must not outlive that turn of the
  // loop.
  ui::Painter& painter;
  const Xf& xf;
  const doc::Document& document;
  const tools::SpreadSlot& slot;
  const doc::Spread& spread;
  float hair;

  // Takes spread coordinates. The slot's transform must come first, since the canvas transform
  // expects positions already laid out on the canvas.
  ui::Vec2 screen(double x, double y) const { return xf.to_screen(slot.xf.apply({x, y})); }
  void hair_line(double x0, double y0, double x1, double y1, ui::Premul c) const {
    painter.hairline(screen(x0, y0), screen(x1, y1), c);
  }
};

/// Step 4: the grid's lines from the origin brought into [0, step), at most `k_max_grid_lines`.
void baseline_grid(const SpreadPass& s, const doc::Page& page, const geom::Rect& b) {
  const doc::BaselineGrid& grid = s.document.settings.baseline_grid;
  // An increment below 1, or one that is not a number, becomes 1, so the division below never
  // meets a zero step.
  const double step = std::fmax(grid.increment, 1.0);
  double origin = grid.origin(page);
  if (!std::isfinite(origin) || !std::isfinite(step)) return;
  if (origin < 0.0) {
    // `fmod` keeps the sign of the origin, hence the extra step. An origin of -30 with a step of
    // 12 leaves -6, then 6, which is on the same grid as -30 + 3 × 12.
    origin = std::fmod(origin, step);
    if (origin < 0.0) origin += step;
  }
  // All four channels shrink together because the colour is premultiplied; alpha goes from 255 to
  // 204.
  const ui::Premul c = scaled(opaque(grid.color), 0.8);
  for (std::size_t k = 0; k < k_max_grid_lines; ++k) {
    // Multiplied out rather than added up, so rounding errors do not gather down a long page.
    const double y = origin + static_cast<double>(k) * step;
    // Measured from the page's top, and a line exactly at the bottom edge is left out. The negated
    // test also stops on a height that is not a number.
    if (!(y < page.height)) break;
    s.hair_line(b.x0, b.y0 + y, b.x1, b.y0 + y, c);
  }
}

/// Step 5.
void margins_and_columns(const SpreadPass& s, const doc::Page& page) {
  const doc::DocSettings& set = s.document.settings;
  s.painter.stroke_rect(to_screen_box(s.xf, s.slot.xf, page.margin_rect()), s.hair, opaque(set.margin_color),
                        ui::StrokeAlign::center);
  const std::vector<geom::Rect> columns = page.column_rects();
  // A single column has no inner edges to mark. The return also protects `front()` below from an
  // empty list.
  if (columns.size() < 2) return;
  const ui::Premul c = opaque(set.column_color);
  const auto vertical = [&](const geom::Rect& col, double x) { s.hair_line(x, col.y0, x, col.y1, c); };
  // Only edges facing another column are drawn. Three columns give four lines: the right of the
  // first, both sides of the second and the left of the third.
  vertical(columns.front(), columns.front().x1);
  for (std::size_t i = 1; i < columns.size(); ++i) {
    vertical(columns[i], columns[i].x0);
    if (i + 1 < columns.size()) vertical(columns[i], columns[i].x1);
  }
}

// A guide without a layer, or whose layer id is not in the document, takes the default colour.
ui::Premul guide_layer_color(const doc::Document& document, const doc::Guide& g) {
  if (!g.layer) return k_default_layer;
  for (const doc::Layer& l : document.layers)
    if (l.id == *g.layer) return opaque(l.color);
  return k_default_layer;
}

/// Step 6 for one page: own guides numbered first, then the parent pages' guides.
void ruler_guides(const SpreadPass& s, const doc::Page& page, std::size_t page_index, const geom::Rect& b,
                  const geom::Rect& extent, std::span<const doc::GuideSel> selected,
                  const std::optional<GuideDrag>& drag) {
  const auto in = [&](std::span<const doc::GuideSel> list, std::size_t index) {
    // A selection names a guide by its position in the page's own list, so spread, page and index
    // must all agree.
    return std::ranges::any_of(list, [&](const doc::GuideSel& g) {
      return g.spread == s.slot.spread && g.page == page_index && g.index == index;
    });
  };
  const geom::Rect sb = s.spread.bounds();
  const auto draw = [&](const doc::Guide& g, double position, bool chosen) {
    if (!g.visible_in(s.document.layers)) return;
    const Stroke stroke = chosen ? Stroke{k_selected_guide_width, guide_layer_color(s.document, g)}
                                 : Stroke{s.hair, k_guide};
    ui::Vec2 a, e;
    if (g.orientation == doc::Orientation::vertical) {
      // A page guide stops at the page's edges. A vertical spread guide goes past the spread's
      // bounds by a fixed reach, while a horizontal one below runs across the whole layout.
      const double y0 = g.spread ? sb.y0 - k_spread_guide_reach : b.y0;
      const double y1 = g.spread ? sb.y1 + k_spread_guide_reach : b.y1;
      a = s.screen(position, y0);
      e = s.screen(position, y1);
    } else {
      const double x0 = g.spread ? extent.x0 : b.x0;
      const double x1 = g.spread ? extent.x1 : b.x1;
      a = s.screen(x0, position);
      e = s.screen(x1, position);
    }
    if (misses(s.painter, span(a, e))) return;
    // Tested before `chosen`, so a selected liquid guide stays dashed and shows its selection by
    // the stroke's width and colour.
    if (g.liquid)
      dashed(s.painter, stroke, a, e, k_liquid_dash, k_liquid_gap);
    else if (chosen)
      s.painter.line(a, e, stroke.width, stroke.color);
    else
      s.painter.hairline(a, e, stroke.color);
  };
  for (std::size_t i = 0; i < page.guides.size(); ++i) {
    const doc::Guide& g = page.guides[i];
    // The drag shifts a local copy, so the document's guide keeps its position while the preview
    // moves. A vertical guide follows only `dx`, a horizontal one only `dy`.
    double position = g.position;
    if (drag && in(drag->moving, i))
      position += g.orientation == doc::Orientation::vertical ? drag->dx : drag->dy;
    draw(g, position, in(selected, i));
  }
  // Parent guides pass `false` for chosen because selection indices refer to the page's own list.
  // The offset is horizontal, so it moves vertical guides alone.
  const doc::ParentGuides parents = doc::parent_guides(s.document, page);
  for (const doc::Guide& g : parents.guides)
    draw(g, g.orientation == doc::Orientation::vertical ? g.position + parents.offset : g.position, false);
}

/// Step 3a.
void parent_overlay(const SpreadPass& s, const doc::Page& page, std::size_t page_index) {
  if (!page.show_parent_overlay || s.slot.spread.is_parent()) return;
  // The parent lookup wants the page's index in the whole document: page 1 of a spread whose first
  // page is 3 becomes 4.
  const std::size_t index = s.document.first_page_of_spread(s.slot.spread.index) + page_index;
  const std::optional<doc::ParentPage> pp = doc::parent_page_for(s.document, index);
  // Both the parent index here and the page index below are checked against the lists before use,
  // so an assignment that no longer fits draws nothing.
  if (!pp || pp->parent >= s.document.parents->size()) return;
  const doc::Spread& parent = *(*s.document.parents)[pp->parent];
  if (pp->page >= parent.pages.size()) return;
  const doc::Page& pg = parent.pages[pp->page];
  const geom::Rect b = page.bounds();
  // Placed at this page's corner but with the parent page's size, so a difference in size between
  // the two is visible.
  const ui::Rect r = to_screen_box(s.xf, s.slot.xf, geom::Rect::from_origin_size({b.x0, b.y0}, pg.width, pg.height));
  if (misses(s.painter, r)) return;
  s.painter.fill_rect(r, k_overlay_fill);
  s.painter.stroke_rect(r, 1.0f, k_overlay_edge, ui::StrokeAlign::center);
}

}  // namespace

// Channels are clamped after rounding, so a factor above 1 stops at 255 instead of wrapping round.
ui::Premul scaled(ui::Premul c, double factor) noexcept {
  const auto f = [factor](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::clamp(std::round(v * factor), 0.0, 255.0));
  };
  return {f(c.r), f(c.g), f(c.b), f(c.a)};
}

// An empty rectangle gets no special treatment: its corners still stretch the result.
ui::Rect united(const ui::Rect& a, const ui::Rect& b) noexcept {
  return {{std::fmin(a.min.x, b.min.x), std::fmin(a.min.y, b.min.y)},
          {std::fmax(a.max.x, b.max.x), std::fmax(a.max.y, b.max.y)}};
}

// At 2 pixels per point this is 0.5 points.
float hairline(const ui::Painter& painter) noexcept { return 1.0f / painter.pixels_per_point(); }

void dashed(ui::Painter& painter, const Stroke& stroke, ui::Vec2 a, ui::Vec2 b, float dash, float gap) {
  const ui::Vec2 points[2] = {a, b};
  painter.dashed(points, stroke.width, stroke.color, dash, gap);
}

void dashed_path(ui::Painter& painter, const Stroke& stroke, std::span<const ui::Vec2> points, float dash, float gap) {
  painter.dashed(points, stroke.width, stroke.color, dash, gap);
}

void draw_guides(AppCore& app, ui::Painter& painter, const Xf& xf, const doc::Document& document,
                 const engine::CanvasLayout& layout, const theme::Tokens&, const std::optional<GuideDrag>& drag) {
  const engine::DocState* active = app.session.active();
  // Views the session's own selection without copying it, so the selection must stay unchanged
  // while drawing. Without an active document nothing is selected.
  const std::span<const doc::GuideSel> selected =
      active ? std::span<const doc::GuideSel>(active->selection.guides) : std::span<const doc::GuideSel>{};
  const bool guides = app.state.guides;
  const float hair = hairline(painter);
  const doc::DocSettings& set = document.settings;
  for (const tools::SpreadSlot& slot : layout.slots) {
    const doc::Spread* spread = document.spread(slot.spread);
    if (!spread) continue;
    const SpreadPass s{painter, xf, document, slot, *spread, hair};
    // 1.
    if (guides) {
      const auto outline = [&](const std::optional<geom::Rect>& r, const doc::Rgb& c) {
        // Bleed or slug may yield no rectangle, and then no outline is drawn.
        if (!r) return;
        const ui::Rect box = to_screen_box(xf, slot.xf, *r);
        if (!misses(painter, box)) painter.stroke_rect(box, hair, opaque(c), ui::StrokeAlign::center);
      };
      outline(spread->outset_rect(outsets(set.bleed)), set.bleed_color);
      outline(spread->slug_rect(outsets(set.slug)), set.slug_color);
    }
    // 2.
    const geom::Rect extent = slot.xf.inverse().transform_rect_bbox(layout.bounds);
    // 3.
    for (std::size_t i = 0; i < spread->pages.size(); ++i) {
      const doc::Page& page = spread->pages[i];
      // Comes before the `guides` test, so parent overlays show even when guides are hidden.
      parent_overlay(s, page, i);
      if (!guides) continue;
      const geom::Rect b = page.bounds();
      // Margins, columns and the grid lie within the page; ruler guides are tested one by one.
      const bool shown = !misses(painter, to_screen_box(xf, slot.xf, b));
      // 4.
      if (shown && app.state.baseline_grid && app.view() && app.view()->zoom >= set.baseline_grid.view_threshold)
        baseline_grid(s, page, b);
      // 5, 6.
      if (shown) margins_and_columns(s, page);
      // Not held back by `shown`: a spread guide reaches beyond its page and can be in view when
      // the page is not.
      ruler_guides(s, page, i, b, extent, selected, drag);
    }
  }
}

void draw_flattener_preview(ui::Painter& painter, const Xf& xf, const doc::Document& document,
                            const engine::CanvasLayout& layout) {
  for (const tools::SpreadSlot& slot : layout.slots) {
    const doc::Spread* spread = document.spread(slot.spread);
    if (!spread) continue;
    for (const base::Shared<doc::Item>& held : spread->items) {
      const doc::Item& item = *held;
      if (item.hidden || !item.involves_transparency()) continue;
      geom::Rect b = item.bounds();
      const double grow = vt::render::effect_outset(item);
      // A reach that is not finite or not positive leaves the item's plain bounds, so the
      // highlight never shrinks or becomes unbounded.
      if (std::isfinite(grow) && grow > 0.0) b = {b.x0 - grow, b.y0 - grow, b.x1 + grow, b.y1 + grow};
      const ui::Rect box = to_screen_box(xf, slot.xf, b);
      if (!misses(painter, box)) painter.fill_rect(box, k_flattener);
    }
  }
}

std::optional<ui::Rect> shown_area(const AppCore& app, const doc::Document& document, const Xf& xf,
                                   const tools::SpreadSlot& slot) {
  const doc::Spread* spread = document.spread(slot.spread);
  if (!spread || spread->pages.empty()) return std::nullopt;
  // Starts from the pages and is only ever enlarged below, so a missing bleed or slug rectangle
  // leaves at least the pages.
  ui::Rect area = to_screen_box(xf, slot.xf, spread->bounds());
  const state::ScreenMode mode = app.state.screen_mode;
  const doc::DocSettings& set = document.settings;
  if (mode == state::ScreenMode::bleed || mode == state::ScreenMode::slug)
    if (const auto bleed = spread->outset_rect(outsets(set.bleed))) area = united(area, to_screen_box(xf, slot.xf, *bleed));
  if (mode == state::ScreenMode::slug)
    if (const auto slug = spread->slug_rect(outsets(set.slug))) area = united(area, to_screen_box(xf, slot.xf, *slug));
  return area;
}

}  // namespace vt::app_ui::canvas::page_decor
