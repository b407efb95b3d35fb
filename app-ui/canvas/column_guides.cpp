/*
 * Turns a press near a gutter edge into a live move of that gutter. Each frame the drag function
 * either looks for a new press, asking the hit test which gutter lies under it, or carries on the
 * drag stored for the active pane: pointer to spread coordinates, minus the grab offset, through
 * snapping, into an engine preview. Snapping and the drag's layout read the document as it was
 * when the interaction began, while the hit test reads the active one. A started interaction ends
 * in a commit or a cancel, and the stored drag is removed with it.
 */
#include "app-ui/canvas/column_guides.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>
#include <vector>

#include "app-ui/kit/app_core.h"
#include "app-ui/canvas/guides.h"
#include "app-ui/canvas/rulers.h"
#include "base/json.h"
#include "doc/document.h"
#include "geom/units.h"
#include "tools/layout.h"
#include "tools/snap/snap.h"

namespace vt::app_ui::canvas::column_guides {
namespace {

using Json = base::json::Value;

ui::MemoryId drag_id(std::uint8_t pane) noexcept {
  return ui::MemoryId::of("canvas_column_drag").with(pane);
}

bool inside(const ui::Rect& r, ui::Vec2 p) noexcept {
  return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

bool escape_pressed(ui::Context& ctx) {
  for (const ui::InputEvent& e : ctx.input_events())
    if (const auto* k = std::get_if<ui::event::Key>(&e); k && k->pressed && k->key == "Escape") return true;
  return false;
}

/// The document snapping reads: the one the running interaction began from, so that previews do
/// not move the targets under the drag.
base::Shared<doc::Document> base_document(const engine::DocState& state) {
  return state.interaction ? state.interaction->doc : state.doc;
}

}  // namespace

const ColumnDrag* drag_of(ui::Context& ctx, std::uint8_t pane) {
  return ctx.memory().temporary<ColumnDrag>(drag_id(pane));
}

bool spread_x_across(const AppCore& app, doc::SpreadRef spread) {
  const engine::DocState* active = app.session.active();
  if (!active) return true;
  const engine::CanvasLayout layout = engine::CanvasLayout::make(*active->doc, active->show_parents);
  const geom::Affine xf = layout.xf(spread);
  // Unturned, a is 1 and c is 0, so x runs across; after a quarter turn a is 0 and c is 1 or -1,
  // so it does not. A tie counts as across.
  return std::fabs(xf.a) >= std::fabs(xf.c);
}

std::optional<ColumnHit> column_guide_at(const AppCore& app, const Xf& xf, float x, float y) {
  const state::ScreenMode mode = app.state.screen_mode;
  if (mode == state::ScreenMode::preview || mode == state::ScreenMode::presentation || !app.state.guides)
    return std::nullopt;
  const std::string_view tool = app.session.tool_id();
  if (tool != "selection" && tool != "directSelection") return std::nullopt;
  const engine::DocState* active = app.session.active();
  if (!active || active->doc->settings.column_guides_locked) return std::nullopt;
  const doc::Document& d = *active->doc;
  // 1.
  const engine::CanvasLayout layout = engine::CanvasLayout::make(d, active->show_parents);
  const std::optional<tools::SpreadPoint> at = layout.spread_at(xf.to_canvas(x, y));
  if (!at) return std::nullopt;
  const doc::Spread* spread = d.spread(at->spread);
  if (!spread) return std::nullopt;
  // The tolerance is fixed on the screen, so it shrinks in spread units as the zoom grows: 3
  // points are 1.5 units at zoom 2 and 6 at zoom 0.5. The floor keeps a zero zoom from dividing by
  // zero.
  const double tol = k_hit_points / std::fmax(xf.zoom, 0.000000001);
  const geom::Point p = at->at;
  // 2.
  std::optional<ColumnHit> hit;
  for (std::size_t pi = 0; pi < spread->pages.size() && !hit; ++pi) {
    const doc::Page& page = spread->pages[pi];
    const geom::Rect margin = page.margin_rect();
    if (p.y < margin.y0 - tol || p.y > margin.y1 + tol) continue;
    const std::vector<geom::Rect> cols = page.column_rects();
    // A single column has no gutter to drag.
    if (cols.size() < 2) continue;
    for (std::size_t g = 0; g + 1 < cols.size(); ++g) {
      const double left = cols[g].x1;
      // Either edge of the gutter counts, but the hit reports the left one in both cases. For a
      // gutter from 200 to 212 pressed at 212, left is 200 and the grab offset becomes 12, so the
      // gutter does not jump.
      if (std::fabs(p.x - left) > tol && std::fabs(p.x - cols[g + 1].x0) > tol) continue;
      // Asks for a move to where the gutter already is, measured from the margin's left edge; a
      // gutter whose columns refuse even that is passed over.
      if (!page.columns.with_gutter_moved(g, margin.x1 - margin.x0, left - margin.x0)) continue;
      hit = ColumnHit{at->spread, pi, g, left};
      break;
    }
  }
  if (!hit) return std::nullopt;
  // 3.
  if (app.state.guides_locked) {
    // With guides locked, ruler guides do not compete for the pointer, but page items still do.
    if (guides::over_item(app, xf, x, y)) return std::nullopt;
  } else if (guides::guide_at(app, xf, x, y) || guides::over_item(app, xf, x, y)) {
    return std::nullopt;
  }
  return hit;
}

double snap_gutter(const AppCore& app, const ColumnDrag& drag, bool shift, double x, double zoom) {
  const engine::DocState* active = app.session.active();
  if (!active) return x;
  const base::Shared<doc::Document> held = base_document(*active);
  const doc::Document& d = *held;
  const engine::CanvasLayout layout = engine::CanvasLayout::make(d, active->show_parents);
  const tools::SpreadSlot* slot = layout.slot(drag.spread);
  const doc::Spread* spread = d.spread(drag.spread);
  if (!slot || !spread || drag.page >= spread->pages.size()) return x;
  const doc::Page& page = spread->pages[drag.page];
  const geom::Rect margin = page.margin_rect();
  const double cy = (margin.y0 + margin.y1) * 0.5;
  if (shift) {
    // Where the spread's x does not run across the screen, Shift leaves the position unsnapped.
    if (!spread_x_across(app, drag.spread)) return x;
    const std::optional<geom::Point> tick = guides::ruler_tick_of(d, *slot, true, zoom, x, cy);
    return tick && std::isfinite(tick->x) ? tick->x : x;
  }
  const std::vector<geom::Rect> cols = page.column_rects();
  // The width comes from the document before the drag, and is zero when there is no column after
  // the gutter.
  const double width =
      drag.gutter + 1 < cols.size() ? std::max(0.0, cols[drag.gutter + 1].x0 - cols[drag.gutter].x1) : 0.0;
  std::optional<engine::ToolContext> ctx = app.session.tool_context(app.view_info());
  if (!ctx) return x;
  // The tool context is pointed at the same held document, so the previewed gutter cannot become
  // its own snapping target.
  ctx->document = held;
  ctx->zoom = std::fmax(zoom, engine::k_min_tool_zoom);
  tools::snap::SnapQuery q;
  q.spread = drag.spread;
  q.rect = {x, margin.y0, x + width, margin.y1};
  q.anchor = {x, cy};
  q.x_edges = {true, false, true};
  q.mode = tools::snap::Mode::move;
  const tools::snap::Snap hit = tools::snap::snap(*ctx, q);
  // Only the sideways correction is used: x 250 with dx -1.5 gives 248.5.
  const double snapped = x + hit.dx;
  return std::isfinite(snapped) ? snapped : x;
}

bool column_guide_drag(AppCore& app, ui::Context& ctx, const input::Response& response,
                       const ui::Rect& canvas, const Xf& xf) {
  const std::uint8_t pane = app.active_pane;
  ui::Memory& m = ctx.memory();
  const input::Pointer& p = input::pointer(ctx);
  std::optional<ColumnDrag> drag;
  // Works on a copy, which stays usable after the stored drag is removed below.
  if (const ColumnDrag* stored = drag_of(ctx, pane)) drag = *stored;
  // Starting.
  if (!drag) {
    const std::optional<ui::Vec2> origin = p.press_origin[input::primary];
    if (!p.pressed[input::primary] || !response.hovered || !origin || !inside(canvas, *origin)) return false;
    const std::optional<ColumnHit> hit = column_guide_at(app, xf, origin->x, origin->y);
    const engine::DocState* active = app.session.active();
    // An interaction already running is left alone, and the press is not taken.
    if (!hit || !active || active->interaction) return false;
    const std::uint64_t uid = active->uid;
    const engine::CanvasLayout layout = engine::CanvasLayout::make(*active->doc, active->show_parents);
    const geom::Point at = layout.to_spread(hit->spread, xf.to_canvas(*origin));
    if (!app.session.begin_interaction("Move Column Guide")) return false;
    drag = ColumnDrag{hit->spread, std::nullopt, uid, hit->page, hit->gutter, at.x - hit->left, *origin};
  }
  // 1.
  const engine::DocState* active = app.session.active();
  if (!active || active->uid != drag->document) {
    // The interaction is cancelled by the drag's own document id, because the active document is
    // now another one or none.
    app.session.cancel_interaction_of(drag->document);
    m.remove(drag_id(pane));
    return false;
  }
  // 2.
  if (escape_pressed(ctx)) {
    app.session.cancel_interaction();
    m.remove(drag_id(pane));
    return true;
  }
  // 3.
  if (p.pos) {
    const engine::CanvasLayout layout =
        engine::CanvasLayout::make(*base_document(*active), active->show_parents);
    const geom::Point at = layout.to_spread(drag->spread, xf.to_canvas(*p.pos));
    if (std::isfinite(at.x) && std::isfinite(at.y)) {
      // Pressed at 202 on a gutter whose left edge is 200, the grab is 2; a pointer at 252 then
      // asks for 250 before snapping.
      const double x = snap_gutter(app, *drag, p.modifiers.shift, at.x - drag->grab, xf.zoom);
      // Before the first preview the pointer must leave the press point, so a plain click moves
      // nothing even if snapping would. Afterwards a new preview needs a changed x, and returning
      // to the press point still previews.
      const bool changed =
          drag->last ? *drag->last != x : (p.pos->x != drag->press.x || p.pos->y != drag->press.y);
      if (changed) {
        const engine::Outcome r =
            app.session.preview("layout.moveColumnGuide", Json{{"spread", guides::spread_json(drag->spread)},
                                                               {"page", drag->page},
                                                               {"gutter", drag->gutter},
                                                               {"position", x}});
        if (!r) app.status(r.error().text());
        // Recorded even when the preview failed, so a pointer at rest does not repeat the same
        // error every frame.
        drag->last = x;
      }
    }
  }
  // 4.
  if (p.released[input::primary] || !p.down[input::primary]) {
    // Reached after the preview above, so the release frame's position is part of the commit. A
    // button found up without a release event ends the drag too.
    m.remove(drag_id(pane));
    if (const engine::Outcome r = app.session.commit_interaction(); !r) app.status(r.error().text());
    app.after_engine();
    return true;
  }
  // 5.
  m.set_temporary(drag_id(pane), *drag);
  // The copy has been written back by now, which carries the last previewed x into the next frame.
  return true;
}

}  // namespace vt::app_ui::canvas::column_guides
