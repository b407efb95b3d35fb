/*
 * Computes where each spread lies on the canvas and converts points and displacements between the
 * canvas and a spread. One pass over the spreads builds a slot with a transform for each; later
 * lookups search the slots by spread reference and apply or invert that transform. Conversions for
 * a spread without a slot hand their input back unchanged.
 */
#include "tools/layout.h"

#include <array>
#include <cmath>
#include <compare>

namespace vt::tools {
namespace {

/// cos θ and sin θ of each quarter turn, exact: the library's cos(π/2) is 6e-17, not 0.
constexpr std::array<std::array<double, 2>, 4> k_quarter_turns = {{{1.0, 0.0}, {0.0, 1.0}, {-1.0, 0.0}, {0.0, -1.0}}};

/// The inverse of the linear part applied to v, from the six coefficients.
geom::Vec2 inverse_linear(const geom::Affine& m, geom::Vec2 v) noexcept {
  // Slots built by make hold a pure quarter turn, so this is c * c + s * s = 1. A singular matrix
  // would divide by zero here.
  const double det = m.a * m.d - m.b * m.c;
  return {(m.d * v.x - m.c * v.y) / det, (-m.b * v.x + m.a * v.y) / det};
}

}  // namespace

geom::Point SpreadSlot::to_spread(geom::Point p) const noexcept {
  // The translation comes off first, because only the linear part is inverted.
  const geom::Vec2 v = inverse_linear(xf, {p.x - xf.e, p.y - xf.f});
  return {v.x, v.y};
}

geom::Vec2 SpreadSlot::delta_to_spread(geom::Vec2 d) const noexcept { return inverse_linear(xf, d); }

// The slack decides only whether the result is 0; it is not subtracted. For bounds from 0 to 792,
// y 820 gives 0 and y 830 gives 38.
double dist_y(const geom::Rect& bounds, double y) noexcept {
  if (y < bounds.y0 - k_spread_slack) return bounds.y0 - y;
  if (y > bounds.y1 + k_spread_slack) return y - bounds.y1;
  return 0.0;
}

const CanvasLayout& layout_of(const engine::ToolContext& ctx) noexcept {
  // Static because a reference is returned and has to outlive the call.
  static const CanvasLayout empty = CanvasLayout::make(doc::Document{}, false);
  return ctx.layout ? *ctx.layout : empty;
}

}  // namespace vt::tools

namespace vt::engine {

using tools::SpreadSlot;

CanvasLayout CanvasLayout::make(const doc::Document& document, bool parents) {
  CanvasLayout layout;
  const doc::SpreadList& spreads = parents ? *document.parents : *document.spreads;
  const double h = document.settings.pasteboard[0];
  const double half = document.settings.pasteboard[1] / 2.0;
  layout.slots.reserve(spreads.size());
  std::optional<geom::Rect> canvas;
  double top = 0.0;
  for (std::size_t index = 0; index < spreads.size(); ++index) {
    const doc::Spread& spread = *spreads[index];
    const geom::Rect page_bounds = spread.bounds();
    const geom::Point centre = page_bounds.center();
    // A spread without pages is left unturned, as front() needs at least one page.
    const std::uint8_t q = spread.pages.empty() ? 0 : static_cast<std::uint8_t>(spread.pages.front().view_rotation % 4);
    // For q 1 the pair is (0, 1): a point one unit right of the centre lands one unit below it, a
    // clockwise turn with y pointing down.
    const auto [c, s] = tools::k_quarter_turns[q];
    // The turn about the pages' centre.
    geom::Affine xf{c, s, -s, c, centre.x - c * centre.x + s * centre.y, centre.y - s * centre.x - c * centre.y};
    const geom::Rect turned = xf.transform_rect_bbox(page_bounds);
    // The spine onto canvas x 0, the turned spread's top onto the running top.
    xf.e += (centre.x - spread.spine_x()) - turned.center().x;
    // A 612 by 792 page at the origin, turned once about its centre, spans y 90 to 702. As the
    // first spread it moves up by 90, so its top is at 0.
    xf.f += top - turned.y0;
    const geom::Rect bounds = xf.transform_rect_bbox(page_bounds);
    // fmax takes the spread's width when the pasteboard width is not a number.
    const double w = std::fmax(h, bounds.width());
    // The side margins are never narrower than the spread itself, while the vertical margin is
    // half the pasteboard setting.
    const geom::Rect pasteboard{bounds.x0 - w, bounds.y0 - half, bounds.x1 + w, bounds.y1 + half};
    canvas = canvas ? canvas->union_with(pasteboard) : pasteboard;
    layout.slots.push_back(SpreadSlot{parents ? doc::SpreadRef::parent_spread(index) : doc::SpreadRef::doc_spread(index),
                                      xf, bounds, q});
    // The turned height counts: after a 792 high spread the next top is 864, after the same page
    // turned once it is 684.
    top += bounds.height() + tools::k_spread_gap;
  }
  if (canvas) {
    // The union already reaches half beyond the spreads, so this second half leaves the full
    // pasteboard height above and below the strip.
    layout.bounds = {canvas->x0, canvas->y0 - half, canvas->x1, canvas->y1 + half};
  } else {
    const double side = tools::k_empty_canvas_half;
    layout.bounds = {-side, -side - half, side, side + half};
  }
  return layout;
}

// The pointer leads into slots, so it holds only while the layout lives and that vector is
// unchanged.
const SpreadSlot* CanvasLayout::slot(doc::SpreadRef spread) const noexcept {
  for (const SpreadSlot& s : slots)
    if (s.spread == spread) return &s;
  return nullptr;
}

geom::Affine CanvasLayout::xf(doc::SpreadRef spread) const noexcept {
  const SpreadSlot* s = slot(spread);
  return s ? s->xf : geom::Affine::identity();
}

geom::Point CanvasLayout::to_canvas(doc::SpreadRef spread, geom::Point p) const noexcept {
  const SpreadSlot* s = slot(spread);
  return s ? s->to_canvas(p) : p;
}

geom::Point CanvasLayout::to_spread(doc::SpreadRef spread, geom::Point p) const noexcept {
  const SpreadSlot* s = slot(spread);
  return s ? s->to_spread(p) : p;
}

geom::Vec2 CanvasLayout::delta_to_spread(doc::SpreadRef spread, double dx, double dy) const noexcept {
  const SpreadSlot* s = slot(spread);
  return s ? s->delta_to_spread({dx, dy}) : geom::Vec2{dx, dy};
}

std::optional<tools::SpreadPoint> CanvasLayout::spread_at(geom::Point p) const noexcept {
  const SpreadSlot* best = nullptr;
  double best_distance = 0.0;
  for (const SpreadSlot& s : slots) {
    const double d = tools::dist_y(s.bounds, p.y);
    // Strictly less keeps the earlier spread on a tie. With spreads at 0 to 792 and 864 to 1656, y
    // 828 is within the slack of both, and the first wins.
    if (!best || std::strong_order(d, best_distance) == std::strong_ordering::less) {
      best = &s;
      best_distance = d;
    }
  }
  if (!best) return std::nullopt;
  return tools::SpreadPoint{best->spread, best->to_spread(p)};
}

std::optional<geom::Rect> CanvasLayout::page_rect(const doc::Document& document, doc::PageId page) const {
  for (std::size_t index = 0; index < document.spreads->size(); ++index)
    for (const doc::Page& p : (*document.spreads)[index]->pages)
      if (p.id == page) {
        const SpreadSlot* s = slot(doc::SpreadRef::doc_spread(index));
        if (!s) return std::nullopt;
        return s->xf.transform_rect_bbox(p.bounds());
      }
  return std::nullopt;
}

}  // namespace vt::engine
