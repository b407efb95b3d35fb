/*
 * Runs guide dragging on the canvas: pulling a new guide out of a ruler strip, moving or deleting
 * existing ones, and drawing the preview with its readout. `guide_drag` is called each frame and
 * keeps a `GuideDrag`, and for a pressed guide a `GuidePress`, in the context's memory under the
 * active pane. Both the drawing and the drop take their position from `guide_spot`, so the preview
 * and the result agree. The document is changed only through named commands, a selection at the
 * press and the rest in `release`. While a drag is under way the guide itself is untouched and
 * only its offset is drawn.
 */
#include "app-ui/canvas/guides.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "app-ui/canvas/core.h"
#include "app-ui/canvas/page_decor.h"
#include "app-ui/canvas/rulers.h"
#include "app-ui/canvas/tool_overlays.h"
#include "app-ui/canvas/view.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/json.h"
#include "doc/document.h"
#include "geom/units.h"
#include "tools/context.h"
#include "tools/layout.h"
#include "tools/snap/snap.h"

namespace vt::app_ui::canvas::guides {
namespace {

using Json = base::json::Value;

// All four edges count as inside. The ruler strips are tested with a strict less-than against the
// canvas minimum, so a point on that edge belongs to the canvas and not to a strip.
bool inside(const ui::Rect& r, ui::Vec2 p) noexcept {
  return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

float distance(ui::Vec2 a, ui::Vec2 b) noexcept {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// The pane number is part of the key, so each pane has a drag of its own.
ui::MemoryId drag_id(std::uint8_t pane) noexcept {
  return ui::MemoryId::of("canvas_guide_drag").with(pane);
}
// Kept apart from the drag because only a press on an existing guide has one; a guide pulled from
// a ruler leaves it absent, which `release` and `draw_guides_layer` read as no click and no moving
// guides.
ui::MemoryId press_id(std::uint8_t pane) noexcept {
  return ui::MemoryId::of("canvas_guide_press").with(pane);
}

Json guide_json(const doc::GuideSel& g) {
  return Json{{"spread", spread_json(g.spread)}, {"page", g.page}, {"index", g.index}};
}

// The command's result is dropped: nothing here reacts to a failure.
void run_quietly(AppCore& app, std::string_view id, Json params) {
  (void)app.run(id, std::move(params));
}

/// Min ≤ coordinate < max on both axes.
bool on_page(const doc::Page& page, geom::Point p) {
  // The half-open test gives an edge shared by two pages to just one of them: with pages spanning
  // 0 to 600 and 600 to 1200, x = 600 is on the second.
  const geom::Rect b = page.bounds();
  return p.x >= b.x0 && p.x < b.x1 && p.y >= b.y0 && p.y < b.y1;
}

// Where pages overlap, the lowest index wins.
std::optional<std::size_t> page_under(const doc::Spread& spread, geom::Point p) {
  for (std::size_t i = 0; i < spread.pages.size(); ++i)
    if (on_page(spread.pages[i], p)) return i;
  return std::nullopt;
}

// Null when the spread, page or guide index no longer holds, since a selection is only indices and
// the document may change while a drag is kept between frames.
const doc::Guide* guide_of(const doc::Document& d, const doc::GuideSel& g) {
  const doc::Spread* s = d.spread(g.spread);
  if (!s || g.page >= s->pages.size() || g.index >= s->pages[g.page].guides.size()) return nullptr;
  return &s->pages[g.page].guides[g.index];
}

/// The piece whose [start, end) holds x, else the first.
const rulers::Piece& piece_at(const std::vector<rulers::Piece>& pieces, double x) {
  // `pieces` must not be empty, as the fallback takes the front; callers return early on an empty
  // list. An x in a gap or past the last piece is measured from the first piece's origin.
  for (const rulers::Piece& p : pieces)
    if (x >= p.start && x < p.end) return p;
  return pieces.front();
}

/// What the guide's line spans for snapping: its page, or the spread for a spread-wide guide, an
/// index that no longer holds, or a new guide over no page.
geom::Rect snap_extent(const doc::Spread& spread, const GuideDrag& drag, geom::Point raw) {
  if (drag.is_new()) {
    // The page is looked up from the raw point, as `release` does, so the extent snapped along is
    // that of the page the guide would be added to.
    if (const auto page = page_under(spread, raw)) return spread.pages[*page].bounds();
    return spread.bounds();
  }
  if (drag.page < spread.pages.size() && drag.index < spread.pages[drag.page].guides.size() &&
      !spread.pages[drag.page].guides[drag.index].spread)
    return spread.pages[drag.page].bounds();
  return spread.bounds();
}

// Turns the end of a drag into at most one command. The tests run in order: a click first, then a
// new guide, a drop outside the canvas, a drop on another spread, and last a real move.
// `drag.spread` is dereferenced only once `is_new` has been ruled out.
void release(AppCore& app, const Xf& xf, const ui::Rect& canvas, const GuideDrag& drag,
             const std::optional<GuidePress>& press) {
  if (!drag.pointer_known) return;
  const ui::Vec2 at = drag.pointer;
  // 1.
  if (!drag.is_new() && press && distance(at, press->at) <= k_click_points) {
    // A plain click needs nothing more, because `guide_drag` already selected the guide at the
    // press. A shift press left the selection alone then, so the toggle happens here, and only if
    // the pointer ended within the click distance.
    if (press->toggle) {
      Json params = guide_json(drag.sel());
      params["toggle"] = true;
      run_quietly(app, "guide.select", std::move(params));
    }
    return;
  }
  // 2.
  const bool group = !drag.is_new() && drags_group(app, drag.sel());
  // The ruler strips lie outside `canvas`, so a new guide let go there is dropped and an existing
  // one put back there is deleted.
  const bool outside = !inside(canvas, at);
  const std::optional<GuideSpot> spot = guide_spot(app, xf, drag);
  // 3.
  if (drag.is_new()) {
    if (!spot || outside) return;
    const engine::DocState* active = app.session.active();
    const doc::Spread* spread = active ? active->doc->spread(spot->spread) : nullptr;
    // The page comes from the raw point while the position comes from the snapped one. With pages
    // at 0 to 600 and 600 to 1200, a pointer at 598 snapped to 600 still adds the guide to the
    // first page. Over no page the guide is spread-wide and no `page` is sent.
    const std::optional<std::size_t> page = spread ? page_under(*spread, spot->raw) : std::nullopt;
    Json params{{"spread", spread_json(spot->spread)},
                {"orientation", drag.vertical ? "vertical" : "horizontal"},
                {"position", drag.vertical ? spot->point.x : spot->point.y},
                {"at", spot->point.x},
                {"spreadGuide", !page.has_value()},
                {"liquid", app.session.tool_id() == "page" && page.has_value()}};
    if (page) params["page"] = *page;
    run_quietly(app, "guide.add", std::move(params));
    return;
  }
  // 4.
  if (outside) {
    // A group is sent without naming a guide; a single one is named by its spread, page and index.
    run_quietly(app, "guide.delete", group ? Json::object() : guide_json(drag.sel()));
    return;
  }
  // 5. A guide let go over another spread stays where it was.
  if (!spot || spot->spread != *drag.spread) return;
  // A group moves by an offset, which keeps the spacing between its guides, whereas a single guide
  // below is given its new position outright.
  if (group) {
    const auto delta = guide_drag_delta(app, xf, drag, at.x, at.y);
    if (delta) run_quietly(app, "guide.moveBy", Json{{"dx", delta->first}, {"dy", delta->second}});
    return;
  }
  Json params = guide_json(drag.sel());
  params["position"] = drag.vertical ? spot->point.x : spot->point.y;
  run_quietly(app, "guide.move", std::move(params));
}

}  // namespace

// The index counts within its kind, so both fields are needed to tell a parent spread from a
// document spread.
Json spread_json(doc::SpreadRef s) {
  return Json{{"kind", s.is_parent() ? "parent" : "doc"}, {"index", s.index}};
}

// Null when the pane has no drag. The pointer leads into the context's memory, so `guide_drag`
// works on a copy before it replaces or removes the entry.
const GuideDrag* drag_of(ui::Context& ctx, std::uint8_t pane) {
  return ctx.memory().temporary<GuideDrag>(drag_id(pane));
}
const GuidePress* press_of(ui::Context& ctx, std::uint8_t pane) {
  return ctx.memory().temporary<GuidePress>(press_id(pane));
}

// Answers whether a guide drag holds the pointer this frame, the frame of the release included.
// The visible and locked settings are tested only when a drag starts, so changing them midway does
// not stop one.
bool guide_drag(AppCore& app, ui::Context& ctx, const input::Response& response,
                const ui::Rect& canvas, const Xf& xf) {
  const std::uint8_t pane = app.active_pane;
  ui::Memory& m = ctx.memory();
  const input::Pointer& p = input::pointer(ctx);
  std::optional<GuideDrag> drag;
  if (const GuideDrag* stored = drag_of(ctx, pane)) drag = *stored;
  // Starting.
  if (!drag) {
    const std::optional<ui::Vec2> origin = p.press_origin[input::primary];
    if (!p.pressed[input::primary] || !response.hovered || !app.state.guides || app.state.guides_locked ||
        !origin)
      return false;
    const ui::Rect& widget = response.rect;
    const ui::Vec2 o = *origin;
    GuideDrag d;
    // Above the canvas is the horizontal ruler, which yields horizontal guides, and left of it the
    // vertical one. The corner where both strips meet satisfies neither test nor the canvas test,
    // so a press there starts nothing.
    if (inside(widget, o) && o.x >= canvas.min.x && o.y < canvas.min.y) {
      d.vertical = false;
    } else if (inside(widget, o) && o.x < canvas.min.x && o.y >= canvas.min.y) {
      d.vertical = true;
    } else if (inside(canvas, o)) {
      const std::string_view tool = app.session.tool_id();
      if (tool != "selection" && tool != "directSelection") return false;
      const std::optional<GuideHit> hit = guide_at(app, xf, o.x, o.y);
      if (!hit) return false;
      d.spread = hit->spread;
      d.page = hit->page;
      d.index = hit->index;
      d.vertical = hit->vertical;
      const engine::DocState* active = app.session.active();
      const bool selected =
          active && std::ranges::find(active->selection.guides, d.sel()) != active->selection.guides.end();
      // Pressing a guide that is already selected keeps the selection, otherwise a group could not
      // be dragged by one of its members. With shift an unselected guide stays unselected, so
      // dragging it moves it alone.
      if (!p.modifiers.shift && !selected) run_quietly(app, "guide.select", guide_json(d.sel()));
      m.set_temporary(press_id(pane), GuidePress{o, p.modifiers.shift});
    } else {
      return false;
    }
    // Seeding the pointer with the press origin gives the drag a position even in a frame that
    // reports none; after that the last known position is kept.
    d.pointer_known = true;
    d.pointer = o;
    drag = d;
  }
  // Each frame.
  if (p.pos) {
    drag->pointer_known = true;
    drag->pointer = *p.pos;
  }
  // Refreshed even when the pointer rests, so pressing or letting go of shift or command during
  // the drag changes the snapping at once.
  drag->mods = p.modifiers;
  // Must come before the test for a button that is not down: the button is already up in the frame
  // of its release, and the drop would be lost as a press that vanished.
  if (p.released[input::primary]) {
    std::optional<GuidePress> press;
    if (const GuidePress* stored = press_of(ctx, pane)) press = *stored;
    // Both entries go before the command runs, so the drag is over whatever the command does.
    m.remove(drag_id(pane));
    m.remove(press_id(pane));
    release(app, xf, canvas, *drag, press);
    return true;
  }
  // A press that ended where the window never saw it changes nothing.
  if (!p.down[input::primary]) {
    m.remove(drag_id(pane));
    m.remove(press_id(pane));
    return false;
  }
  m.set_temporary(drag_id(pane), *drag);
  return true;
}

// Finds the first editable guide near a screen point, in the order of slots, pages and guides;
// where several lie within reach the earliest wins, not the nearest.
std::optional<GuideHit> guide_at(const AppCore& app, const Xf& xf, float x, float y) {
  const engine::DocState* active = app.session.active();
  if (!active) return std::nullopt;
  const doc::Document& d = *active->doc;
  const engine::CanvasLayout layout = engine::CanvasLayout::make(d, active->show_parents);
  const geom::Point c = xf.to_canvas(x, y);
  // Dividing by the zoom keeps the reach constant on screen: at zoom 2 it is half as many canvas
  // units. The floor keeps the division finite at zoom zero.
  const double tol = k_hit_points / std::fmax(xf.zoom, 1e-9);
  for (const tools::SpreadSlot& slot : layout.slots) {
    const doc::Spread* spread = d.spread(slot.spread);
    if (!spread) continue;
    const geom::Point p = slot.to_spread(c);
    // The bounds of the whole layout in this spread's coordinates. A spread-wide guide can be hit
    // along all of that length, a page guide only along its page.
    const geom::Rect whole = slot.xf.inverse().transform_rect_bbox(layout.bounds);
    for (std::size_t pi = 0; pi < spread->pages.size(); ++pi) {
      const doc::Page& page = spread->pages[pi];
      for (std::size_t gi = 0; gi < page.guides.size(); ++gi) {
        const doc::Guide& g = page.guides[gi];
        if (!g.editable_in(d.layers)) continue;
        const geom::Rect e = g.spread ? whole : page.bounds();
        const bool vertical = g.orientation == doc::Orientation::vertical;
        const bool hit = vertical ? std::fabs(p.x - g.position) <= tol && p.y >= e.y0 && p.y <= e.y1
                                  : std::fabs(p.y - g.position) <= tol && p.x >= e.x0 && p.x <= e.x1;
        if (hit) return GuideHit{slot.spread, pi, gi, vertical};
      }
    }
  }
  return std::nullopt;
}

// Rounds a spread point to the nearest minor ruler tick along the guide's axis. The rounding is
// done in canvas coordinates, where the rulers are read, and the result is turned back into spread
// coordinates. Callers should use only the guide's own coordinate, the one checked to be finite.
std::optional<geom::Point> ruler_tick_of(const doc::Document& document, const tools::SpreadSlot& slot,
                                         bool vertical, double zoom, double x, double y) {
  geom::Point c = slot.to_canvas({x, y});
  const std::vector<rulers::Piece> pieces = rulers::ruler_pieces_of(document, slot, document.zero_point());
  if (pieces.empty()) return std::nullopt;
  const bool odd = slot.rotation % 2 == 1;
  // After an odd number of quarter turns a guide that is vertical in its spread runs across the
  // canvas, so its position is read on the other ruler, with that ruler's units.
  const bool horizontal_ruler = vertical != odd;
  const geom::RulerTicks ticks = geom::ruler_ticks(
      horizontal_ruler ? document.settings.horizontal_units : document.settings.vertical_units, zoom);
  // The `max` guards against zero subdivisions. With a step of 72 and 8 subdivisions a minor tick
  // is 9; from an origin of 5, the value 30 lies 2.78 ticks along, rounds to 3 and gives 32.
  const double minor = ticks.step / std::max<std::uint32_t>(ticks.subdivisions, 1);
  if (minor == 0.0 || !std::isfinite(minor)) return std::nullopt;
  const auto round_to = [minor](double v, double origin) {
    return origin + minor * std::round((v - origin) / minor);
  };
  if (horizontal_ruler)
    c.x = round_to(c.x, piece_at(pieces, c.x).origin.x);
  else
    c.y = round_to(c.y, pieces.front().origin.y);
  const geom::Point s = slot.to_spread(c);
  if (!std::isfinite(vertical ? s.x : s.y)) return std::nullopt;
  return s;
}

// Works out where the guide would land for the drag's pointer and modifiers. `raw` stays the
// unsnapped spread point, `point` differs from it at most along the guide's own axis, and `screen`
// follows from the final `point`. None when the pointer is over no spread.
std::optional<GuideSpot> guide_spot(const AppCore& app, const Xf& xf, const GuideDrag& drag) {
  // 1.
  const engine::DocState* active = app.session.active();
  if (!drag.pointer_known || !active) return std::nullopt;
  const doc::Document& d = *active->doc;
  const engine::CanvasLayout layout = engine::CanvasLayout::make(d, active->show_parents);
  const std::optional<tools::SpreadPoint> under = layout.spread_at(xf.to_canvas(drag.pointer));
  if (!under) return std::nullopt;
  const tools::SpreadSlot* slot = layout.slot(under->spread);
  const doc::Spread* spread = d.spread(under->spread);
  if (!slot || !spread) return std::nullopt;
  GuideSpot spot{under->spread, {}, under->at, under->at, {}};
  const auto finish = [&]() {
    spot.screen = xf.to_screen(slot->to_canvas(spot.point));
    return spot;
  };
  // 2, 3.
  if (drag.mods.command || (!drag.is_new() && *drag.spread != under->spread)) return finish();
  // 4.
  if (drag.mods.shift) {
    // Shift rounds to ruler ticks in place of snapping to objects; when no tick can be found the
    // raw point stands.
    if (const auto tick = ruler_tick_of(d, *slot, drag.vertical, xf.zoom, spot.raw.x, spot.raw.y)) {
      if (drag.vertical)
        spot.point.x = tick->x;
      else
        spot.point.y = tick->y;
    }
    return finish();
  }
  // 5.
  const std::optional<engine::ToolContext> ctx = app.session.tool_context(app.view_info());
  if (!ctx) return finish();
  const geom::Rect e = snap_extent(*spread, drag, spot.raw);
  tools::snap::SnapQuery q;
  q.spread = under->spread;
  q.mode = tools::snap::Mode::ruler_guide;
  q.anchor = spot.raw;
  if (drag.vertical) {
    // The guide is passed as a rectangle without width, so its left, middle and right edges are
    // one and the same x. Only the edges across the guide are enabled, and `moved` below takes
    // only that axis.
    q.rect = {spot.raw.x, e.y0, spot.raw.x, e.y1};
    q.x_edges = {true, true, true};
  } else {
    q.rect = {e.x0, spot.raw.y, e.x1, spot.raw.y};
    q.y_edges = {true, true, true};
  }
  if (!drag.is_new()) {
    // The query names every guide that travels with the pointer: the whole selection for a group,
    // otherwise just the dragged one.
    if (drags_group(app, drag.sel()))
      q.dragged_guides = active->selection.guides;
    else
      q.dragged_guides = {drag.sel()};
  }
  const tools::snap::Snap hit = tools::snap::snap(*ctx, q);
  const double moved = (drag.vertical ? spot.raw.x : spot.raw.y) + (drag.vertical ? hit.dx : hit.dy);
  // On a non-finite result the spot stays raw and carries no marks.
  if (!std::isfinite(moved)) return finish();
  (drag.vertical ? spot.point.x : spot.point.y) = moved;
  spot.marks = hit.overlays;
  return finish();
}

// Needs two or more selected guides with the dragged one among them; dragging an unselected guide
// leaves the selected ones in place.
bool drags_group(const AppCore& app, const doc::GuideSel& guide) {
  const engine::DocState* active = app.session.active();
  if (!active || active->selection.guides.size() < 2) return false;
  return std::ranges::find(active->selection.guides, guide) != active->selection.guides.end();
}

// The offset from the guide's stored position to its spot at (`x`, `y`), with the drag's own
// modifiers. It is measured from the guide and not from the press, so the grab offset vanishes: a
// vertical guide at 100, grabbed at 101 and brought to 112, gives (12, 0). The other component is
// zero, as snapping leaves that coordinate raw.
std::optional<std::pair<double, double>> guide_drag_delta(const AppCore& app, const Xf& xf,
                                                          const GuideDrag& drag, float x, float y) {
  const engine::DocState* active = app.session.active();
  if (drag.is_new() || !active) return std::nullopt;
  GuideDrag at = drag;
  at.pointer_known = true;
  at.pointer = {x, y};
  const std::optional<GuideSpot> spot = guide_spot(app, xf, at);
  if (!spot || spot->spread != *drag.spread) return std::nullopt;
  const doc::Guide* g = guide_of(*active->doc, drag.sel());
  if (!g) return std::nullopt;
  const double dx = spot->point.x - (drag.vertical ? g->position : spot->raw.x);
  const double dy = spot->point.y - (drag.vertical ? spot->raw.y : g->position);
  if (!std::isfinite(dx) || !std::isfinite(dy)) return std::nullopt;
  return std::pair{dx, dy};
}

// The guides to draw shifted, under the same conditions in which `release` would move them: past
// the click distance, inside the canvas and over their own spread.
std::optional<MovingGuides> moving_guides(const AppCore& app, const Xf& xf, const ui::Rect& canvas,
                                          const GuideDrag& drag, const GuidePress& press) {
  if (drag.is_new() || !drag.pointer_known || !inside(canvas, drag.pointer)) return std::nullopt;
  if (!(distance(drag.pointer, press.at) > k_click_points)) return std::nullopt;
  const auto delta = guide_drag_delta(app, xf, drag, drag.pointer.x, drag.pointer.y);
  if (!delta) return std::nullopt;
  MovingGuides out{{}, delta->first, delta->second};
  if (drags_group(app, drag.sel()))
    out.guides = app.session.active()->selection.guides;
  else
    out.guides = {drag.sel()};
  return out;
}

std::optional<std::string> guide_readout(const AppCore& app, const Xf& xf, const GuideDrag& drag) {
  const engine::DocState* active = app.session.active();
  if (!drag.pointer_known || !active) return std::nullopt;
  const doc::Document& d = *active->doc;
  const engine::CanvasLayout layout = engine::CanvasLayout::make(d, active->show_parents);
  const tools::SpreadSlot* slot = nullptr;
  geom::Point c;
  if (const std::optional<GuideSpot> spot = guide_spot(app, xf, drag)) {
    slot = layout.slot(spot->spread);
    if (slot) c = slot->to_canvas(spot->point);
  } else {
    // Over no spread the value is taken straight from the pointer, unsnapped, and measured against
    // the pane's current spread.
    c = xf.to_canvas(drag.pointer);
    const std::optional<std::size_t> index = view::current_slot(app, layout);
    if (index && *index < layout.slots.size()) slot = &layout.slots[*index];
  }
  // An existing guide has no readout over another spread, since letting it go there would not move
  // it.
  if (!slot || (!drag.is_new() && slot->spread != *drag.spread)) return std::nullopt;
  if (!drag.is_new() && !guide_of(d, drag.sel())) return std::nullopt;
  const std::vector<rulers::Piece> pieces = rulers::ruler_pieces_of(d, *slot, d.zero_point());
  if (pieces.empty()) return std::nullopt;
  // The value counts from the ruler's zero and not from the spread: a vertical guide at canvas x
  // 150 over a piece whose origin is 100 reads 50, in the horizontal ruler's units.
  const double value = drag.vertical ? c.x - piece_at(pieces, c.x).origin.x : c.y - pieces.front().origin.y;
  if (!std::isfinite(value)) return std::nullopt;
  const geom::Unit unit = drag.vertical ? d.settings.horizontal_units : d.settings.vertical_units;
  return fmt::format("{}: {}", drag.vertical ? "X" : "Y", geom::format_measure(value, unit));
}

// Places the label beyond the pointer on each axis separately, and on its other side where it
// would run past the far margin.
ui::Vec2 readout_at(const ui::Rect& canvas, float x, float y, float width, float height) noexcept {
  const auto place = [](float at, float lo, float hi, float size) {
    float v = at + k_readout_gap;
    if (v + size + k_readout_margin > hi) v = at - k_readout_gap - size;
    const float min = lo + k_readout_margin, max = hi - k_readout_margin - size;
    // In a canvas too small for the label and its margins the limits cross, and `std::clamp` is
    // undefined for crossed limits, so the label is pinned to the near margin.
    if (max < min) return min;
    return std::clamp(v, min, max);
  };
  return {place(x, canvas.min.x, canvas.max.x, width), place(y, canvas.min.y, canvas.max.y, height)};
}

bool over_item(const AppCore& app, const Xf& xf, float x, float y) {
  const std::optional<engine::ToolContext> ctx = app.session.tool_context(app.view_info());
  return ctx && tools::hit(*ctx, xf.to_canvas(x, y)).has_value();
}

// The guides are drawn first, with the moving ones shifted, then the line of a new guide, the snap
// marks and the readout over them. The later parts are clipped to the canvas and left out once the
// pointer is outside it.
void draw_guides_layer(CanvasCore& app, ui::Context& ctx, ui::Painter& painter, const Xf& xf,
                       const doc::Document& document, const engine::CanvasLayout& layout,
                       const ui::Rect& canvas, const theme::Tokens& tokens) {
  const std::uint8_t pane = app.active_pane;
  const GuideDrag* drag = drag_of(ctx, pane);
  const GuidePress* press = press_of(ctx, pane);
  std::optional<page_decor::GuideDrag> moving;
  if (drag && press)
    if (const auto m = moving_guides(app, xf, canvas, *drag, *press))
      moving = page_decor::GuideDrag{m->guides, m->dx, m->dy};
  page_decor::draw_guides(app, painter, xf, document, layout, tokens, moving);
  if (!drag || !drag->pointer_known || !inside(canvas, drag->pointer)) return;
  // Until an existing guide leaves the click distance, nothing moves and nothing is read out.
  if (!drag->is_new() && !moving) return;
  const std::optional<GuideSpot> spot = guide_spot(app, xf, *drag);
  if (!spot) return;
  const ui::ClipScope clip(painter, canvas);
  if (drag->is_new()) {
    // A new guide is not in the document yet, so its line is drawn here, across the whole canvas
    // at the snapped position.
    const float w = rulers::hair(painter) * 2.0f;
    if (drag->vertical)
      painter.line({spot->screen.x, canvas.min.y}, {spot->screen.x, canvas.max.y}, w, tokens.accent);
    else
      painter.line({canvas.min.x, spot->screen.y}, {canvas.max.x, spot->screen.y}, w, tokens.accent);
  }
  const tool_overlays::OverlayContext oc{app, ctx, nullptr, tokens, &document, &layout};
  tool_overlays::draw_overlays(oc, painter, xf, spot->marks);
  const std::optional<std::string> text = guide_readout(app, xf, *drag);
  if (!text) return;
  constexpr float k_pad = 4.0f, k_size = 11.0f;
  const ui::Vec2 size = painter.measure_text(k_size, *text);
  const float w = size.x + 2 * k_pad, h = size.y + 2 * k_pad;
  const ui::Vec2 at = readout_at(canvas, drag->pointer.x, drag->pointer.y, w, h);
  painter.fill_rect({at, {at.x + w, at.y + h}}, tokens.overlay_label_bg);
  painter.text({at.x + k_pad, at.y + k_pad}, k_size, tokens.overlay_label_text, *text);
}

}  // namespace vt::app_ui::canvas::guides
