/*
 * Turns document geometry and pointer input into the rulers around the canvas, the gesture that
 * starts in their corner box, and their menus. For drawing, ruler pieces go from spread to canvas
 * coordinates, are shifted so that the zero point becomes the count origin, and reach the screen
 * through the view transform. What has to last between frames sits in the context's temporary
 * memory: the gesture's pointer and click record per pane, and an anchor per open menu. Painting
 * reads the gesture's entry to preview the lines a release would set. Edits to the document go out
 * as named commands, not as direct writes.
 */
#include "app-ui/canvas/rulers.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "app-ui/canvas/guides.h"
#include "app-ui/canvas/page_decor.h"
#include "app-ui/canvas/view.h"
#include "app-ui/kit/app_core.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/json.h"
#include "doc/document.h"
#include "tools/layout.h"
#include "ui/scopes.h"

namespace vt::app_ui::canvas::rulers {
namespace {

using Json = base::json::Value;

// Edges count as inside, so a point on the line between the corner box and a band belongs to both.
// A NaN coordinate fails the comparisons and counts as outside.
bool inside(const ui::Rect& r, ui::Vec2 p) noexcept {
  return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

ui::MemoryId drag_id(std::uint8_t pane) noexcept {
  return ui::MemoryId::of("canvas_zero_point_drag").with(pane);
}
ui::MemoryId clicks_id(std::uint8_t pane) noexcept {
  // Kept apart from the drag entry because it must outlive the gesture: the drag entry is removed
  // on release, while the next press needs this record to tell a double click.
  return ui::MemoryId::of("canvas_zero_point_clicks").with(pane);
}
ui::MemoryId menu_id(std::uint8_t axis) noexcept {
  return ui::MemoryId::of("ruler_units").with(axis);
}

/// The corner-box gesture: the pointer, and whether its press was the second of a double click.
struct ZeroDrag {
  ui::Vec2 at;
  bool double_click = false;
};

/// A spread x on the canvas, along the canvas x axis; an unbounded end stays unbounded (its sign
/// follows the slot's x factor, and a spread turned a quarter leaves it open both ways).
double canvas_x(const tools::SpreadSlot& slot, double x, double y, bool low) {
  // Only finite values go through the transform. An infinite one multiplied by a zero factor would
  // become NaN, so the open ends are settled by the sign below: with a = -1, positive infinity
  // becomes negative infinity.
  if (std::isfinite(x)) return slot.to_canvas({x, y}).x;
  constexpr double inf = std::numeric_limits<double>::infinity();
  const double a = slot.xf.a;
  if (a == 0.0 || !std::isfinite(a)) return low ? -inf : inf;
  return (x > 0.0) == (a > 0.0) ? inf : -inf;
}

ui::Rect corner_of(const ui::Rect& widget, const ui::Rect& canvas) noexcept {
  return {widget.min, canvas.min};
}

// Gives a unit only when both axes agree. With mixed units the corner menu gets no current unit
// and so ticks none of its unit entries.
std::optional<geom::Unit> common_unit(const doc::Document& d) {
  const doc::DocSettings& s = d.settings;
  if (s.horizontal_units == s.vertical_units) return s.horizontal_units;
  return std::nullopt;
}

// The command's result is dropped on purpose: the callers here go on in the same way whether the
// command succeeded or failed.
void run_quietly(AppCore& app, std::string_view id, Json params) {
  (void)app.run(id, std::move(params));
}

/// One ruler's ticks and numbers along its axis. `along` turns a canvas coordinate into the screen
/// coordinate along the ruler; `mark` draws one tick of a length with an optional label.
template <class Along, class Mark>
void ruler_ticks(double lo, double hi, double start, double end, double origin, geom::Unit unit, double zoom,
                 Along&& along, Mark&& mark) {
  // The coordinates lo, hi, start and end are points measured from the origin, so tick zero falls
  // on the zero point. The pair lo and hi limits the work to what is visible, while start and end
  // are the piece's real bounds.
  const geom::RulerTicks ticks = geom::ruler_ticks(unit, zoom);
  const double step = ticks.step;
  const std::uint32_t sub = ticks.subdivisions;
  // An empty range is normal here: a piece scrolled out of view arrives with lo greater than hi.
  // The step test is written as a negated comparison so that NaN is rejected too, before it
  // becomes a divisor.
  if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi || sub == 0 || !(step > 0.0) ||
      !std::isfinite(step))
    return;
  // The loop's length is known before anything is drawn: a range it cannot cover within the bound
  // draws nothing rather than a partial ruler.
  const double first = std::floor(lo / step);
  // Counting starts at the major at or before lo, so that the minors between it and lo's right are
  // not lost. For lo 100, hi 250 and step 72, first is 1 and majors is 3 - 1 + 1 = 3, giving
  // majors at 72, 144 and 216.
  const double majors = std::floor(hi / step) - first + 1.0;
  // Each major brings sub - 1 minors, so majors times sub is the total: 3 majors with 8
  // subdivisions cost 24 ticks. The test must come before the cast, since converting an
  // out-of-range double to an integer is undefined.
  if (!std::isfinite(majors) || majors < 0.0 || majors * sub > static_cast<double>(k_max_ticks)) return;
  const auto count = static_cast<std::size_t>(majors);
  const bool even = sub % 2 == 0;
  for (std::size_t n = 0; n < count; ++n) {
    // Computed from the index instead of by adding the step repeatedly, so rounding errors do not
    // build up along the ruler.
    const double m = step * (first + static_cast<double>(n));
    // The start is included and the end is not, so where one piece ends and the next begins, a
    // tick on the shared edge is drawn once. The label is the distance from the origin, converted
    // from points to the ruler's unit.
    if (m >= start && m < end) mark(along(origin + m), k_major_tick, fmt_tick(geom::from_pt(unit, m)));
    for (std::uint32_t i = 1; i < sub; ++i) {
      const double v = m + step * i / sub;
      if (v < start || v >= end) continue;
      // The half-way length exists only for an even subdivision: with 8 parts it goes to i = 4,
      // with 5 parts no minor gets it. Minors pass an empty label, which the mark callbacks take
      // as no text.
      mark(along(origin + v), even && i * 2 == sub ? k_half_tick : k_minor_tick, std::string());
    }
  }
}

}  // namespace

// Converting points to another unit leaves tiny errors, so 2.9999999 must print as "3" and not
// "3.0". A value such as 12.7 is beyond the tolerance and keeps one decimal.
std::string fmt_tick(double value) {
  const double whole = std::round(value);
  if (std::fabs(value - whole) <= k_whole_epsilon)
    return fmt::format("{}", static_cast<long long>(whole == 0.0 ? 0.0 : whole));
  return fmt::format("{:.1f}", value);
}

float hair(const ui::Painter& painter) noexcept {
  return page_decor::hairline(painter);
}

std::vector<Piece> ruler_pieces_of(const doc::Document& document, const tools::SpreadSlot& slot,
                                   geom::Point zero) {
  std::vector<Piece> out;
  for (const doc::RulerPiece& p : document.ruler_pieces(slot.spread)) {
    // The zero point is added in spread coordinates, before the transform, so a turned or mirrored
    // slot carries the offset along with it.
    const geom::Point origin = slot.to_canvas({p.origin.x + zero.x, p.origin.y + zero.y});
    // A piece has an extent in x only, so its origin's y completes the point. In a turned slot
    // that y affects the resulting canvas x.
    double start = canvas_x(slot, p.start, p.origin.y, true);
    double end = canvas_x(slot, p.end, p.origin.y, false);
    // A mirrored slot runs its pieces right to left on the canvas.
    if (start > end) std::swap(start, end);
    out.push_back({start, end, origin});
  }
  return out;
}

std::vector<Piece> ruler_pieces(const AppCore& app, const doc::Document& document,
                                const engine::CanvasLayout& layout, geom::Point zero) {
  const std::optional<std::size_t> slot = view::current_slot(app, layout);
  // No slot, or an index beyond this layout, yields an empty list, which draw_rulers takes as
  // nothing to tick.
  if (!slot || *slot >= layout.slots.size()) return {};
  return ruler_pieces_of(document, layout.slots[*slot], zero);
}

// Works backwards from the screen: to the canvas, to the spread, then minus the ruler base that
// applies at that x. With a base of (100, 50) and a pointer at (172, 86) the offset is (72, 36)
// before clamping. Any failing stage gives no candidate, and then nothing is previewed or
// committed.
std::optional<ZeroCandidate> zero_point_at(const AppCore& app, const Xf& xf, float x, float y) {
  const engine::DocState* active = app.session.active();
  if (!active) return std::nullopt;
  const doc::Document& d = *active->doc;
  const engine::CanvasLayout layout = engine::CanvasLayout::make(d, active->show_parents);
  const std::optional<std::size_t> index = view::current_slot(app, layout);
  if (!index || *index >= layout.slots.size()) return std::nullopt;
  const tools::SpreadSlot& slot = layout.slots[*index];
  const geom::Point at = slot.to_spread(xf.to_canvas(x, y));
  const std::optional<geom::Point> base = d.ruler_base(slot.spread, at.x);
  if (!base) return std::nullopt;
  const std::optional<geom::Point> zero = d.clamp_zero_point({at.x - base->x, at.y - base->y});
  if (!zero) return std::nullopt;
  // The canvas point is rebuilt from the clamped offset, not taken from the pointer, so the
  // preview lines show where the zero point will land even when the pointer is past the limit.
  return ZeroCandidate{*zero, slot.to_canvas({base->x + zero->x, base->y + zero->y})};
}

// The entry's presence is what marks the gesture as running. The position is returned by value, so
// the caller holds no pointer into the memory store.
std::optional<ui::Vec2> zero_point_dragging(ui::Context& ctx, std::uint8_t pane) {
  const ZeroDrag* d = ctx.memory().temporary<ZeroDrag>(drag_id(pane));
  if (!d) return std::nullopt;
  return d->at;
}

// Runs one frame of the gesture: pick up the stored drag or start one, follow the pointer, then
// finish, abandon or store it again. A new drag falls through to the release test, so a press and
// release within one frame still complete.
bool zero_point_drag(AppCore& app, ui::Context& ctx, const input::Response& response,
                     const ui::Rect& canvas, const Xf& xf) {
  const std::uint8_t pane = app.active_pane;
  ui::Memory& m = ctx.memory();
  const input::Pointer& p = input::pointer(ctx);
  const ui::Rect widget = response.rect;
  const ui::Rect corner = corner_of(widget, canvas);
  std::optional<ZeroDrag> drag;
  if (const ZeroDrag* stored = m.temporary<ZeroDrag>(drag_id(pane))) drag = *stored;
  // 1.
  if (!drag) {
    const std::optional<ui::Vec2> origin = p.press_origin[input::primary];
    if (!p.pressed[input::primary] || !response.hovered || !app.session.active() || !origin) return false;
    // A corner box exists only when the canvas is inset from the widget on both axes. The press
    // origin is tested, not the current position, because the pointer may already have moved on.
    if (!(canvas.min.x > widget.min.x && canvas.min.y > widget.min.y) || !inside(corner, *origin))
      return false;
    const input::Clicks* last = m.temporary<input::Clicks>(clicks_id(pane));
    const std::uint8_t count =
        input::press_count(last ? std::optional(*last) : std::nullopt, *origin, p.press_time);
    // The count is stored at the press so the following press can build on it. The drag keeps its
    // own flag, since later frames no longer see this press.
    m.set_temporary(clicks_id(pane), input::Clicks{p.press_time, *origin, count});
    drag = ZeroDrag{*origin, count >= 2};
  }
  // 2.
  if (p.pos && std::isfinite(p.pos->x) && std::isfinite(p.pos->y)) drag->at = *p.pos;
  // 3.
  if (p.released[input::primary]) {
    // The entry goes before any command runs, so the gesture is over whichever branch follows.
    m.remove(drag_id(pane));
    if (input::Clicks* clicks = m.temporary<input::Clicks>(clicks_id(pane)))
      *clicks = input::release_clicks(*clicks, drag->at, p.time, input::k_click_distance);
    const engine::DocState* active = app.session.active();
    // The modifier is read at the release, not at the press, which matches the preview in
    // draw_rulers. It can therefore be pressed or let go mid-drag to switch between moving the
    // zero point and placing guides.
    if (!p.modifiers.command) {
      if (active && !active->doc->settings.zero_point_locked) {
        // A double click resets the zero point wherever the pointer ends up. A single click
        // released inside the corner box changes nothing.
        if (drag->double_click) {
          run_quietly(app, "view.zeroPoint", Json{{"reset", true}});
        } else if (!inside(corner, drag->at)) {
          if (const auto c = zero_point_at(app, xf, drag->at.x, drag->at.y))
            run_quietly(app, "view.zeroPoint", Json{{"at", Json::array({c->zero.x, c->zero.y})}});
        }
      }
    } else if (!inside(corner, drag->at) && inside(canvas, drag->at)) {
      // Guides need a release over the canvas itself, whereas the zero point may also be dropped
      // over a ruler band. The zero point lock does not apply on this path.
      corner_guides(app, xf, drag->at.x, drag->at.y);
    }
    return true;
  }
  // 4.
  if (!p.down[input::primary]) {
    // The button is up although no release was seen in this frame, so the gesture is dropped
    // without running a command.
    m.remove(drag_id(pane));
    return false;
  }
  m.set_temporary(drag_id(pane), *drag);
  return true;
}

// Uses the spread under the given point, while zero_point_at uses the view's current one. Outside
// any spread nothing is added.
void corner_guides(AppCore& app, const Xf& xf, float x, float y) {
  const engine::DocState* active = app.session.active();
  if (!active) return;
  const engine::CanvasLayout layout = engine::CanvasLayout::make(*active->doc, active->show_parents);
  const std::optional<tools::SpreadPoint> spot = layout.spread_at(xf.to_canvas(x, y));
  // Non-finite coordinates are stopped here, since JSON has no way to write them as numbers.
  if (!spot || !std::isfinite(spot->at.x) || !std::isfinite(spot->at.y)) return;
  run_quietly(app, "guide.add",
              Json{{"spread", guides::spread_json(spot->spread)},
                   {"orientation", "both"},
                   {"point", Json::array({spot->at.x, spot->at.y})},
                   {"spreadGuide", true}});
}

// Later steps paint over earlier ones, so the bands must be filled before the lines, ticks and
// labels. The preview is worked out before the ticks because it can replace the zero point they
// count from.
void draw_rulers(AppCore& app, ui::Context& ctx, ui::Painter& painter, const ui::Rect& widget,
                 const ui::Rect& canvas, const Xf& xf, const doc::Document& document,
                 const engine::CanvasLayout& layout, const theme::Tokens& tokens) {
  const ui::ClipScope clip(painter, widget);
  const ui::Vec2 P = canvas.min;
  const ui::Rect top{{P.x, widget.min.y}, {widget.max.x, P.y}};
  const ui::Rect left{{widget.min.x, P.y}, {P.x, widget.max.y}};
  const ui::Rect corner = corner_of(widget, canvas);
  // 1.
  painter.fill_rect(top, tokens.ruler_bg);
  painter.fill_rect(left, tokens.ruler_bg);
  painter.fill_rect(corner, tokens.ruler_bg);
  // 2.
  painter.line({P.x, P.y - 0.25f}, {widget.max.x, P.y - 0.25f}, 0.5f, tokens.ruler_tick);
  // At half a point wide and centred a quarter point outside the canvas, the line covers exactly
  // the last half point of the band and none of the canvas.
  painter.line({P.x - 0.25f, P.y}, {P.x - 0.25f, widget.max.y}, 0.5f, tokens.ruler_tick);
  // 3.
  const ui::Vec2 c{(corner.min.x + corner.max.x) * 0.5f, (corner.min.y + corner.max.y) * 0.5f};
  painter.line({c.x - k_cross * 0.5f, c.y}, {c.x + k_cross * 0.5f, c.y}, 1.0f, tokens.ruler_tick);
  painter.line({c.x, c.y - k_cross * 0.5f}, {c.x, c.y + k_cross * 0.5f}, 1.0f, tokens.ruler_tick);
  // 4.
  const page_decor::Stroke muted{1.0f, tokens.text_muted};
  std::optional<ZeroCandidate> candidate;
  // Inside the corner box a release sets no new position, so no preview is shown there.
  if (const std::optional<ui::Vec2> at = zero_point_dragging(ctx, app.active_pane);
      at && !inside(corner, *at)) {
    std::optional<ui::Vec2> line_at;
    if (input::pointer(ctx).modifiers.command) {
      // With the modifier held the lines follow the pointer itself, as the guides do. The
      // candidate stays empty, so the ruler numbers keep counting from the document's zero point.
      line_at = *at;
    } else if (!document.settings.zero_point_locked) {
      candidate = zero_point_at(app, xf, at->x, at->y);
      if (candidate) line_at = xf.to_screen(candidate->canvas);
    }
    if (line_at) {
      page_decor::dashed(painter, muted, {line_at->x, P.y}, {line_at->x, widget.max.y}, 3.0f, 3.0f);
      page_decor::dashed(painter, muted, {P.x, line_at->y}, {widget.max.x, line_at->y}, 3.0f, 3.0f);
    }
  }
  // 5.
  const geom::Point zero = candidate ? candidate->zero : document.zero_point();
  // While a candidate exists the pieces are built from it, so the numbers already move during the
  // drag although the document is unchanged.
  const std::vector<Piece> pieces = ruler_pieces(app, document, layout, zero);
  if (pieces.empty()) return;
  const double zoom = xf.zoom;
  // 6.
  const double range_lo = xf.to_canvas(P.x, P.y).x;
  const double range_hi = xf.to_canvas(widget.max.x, P.y).x;
  const geom::Unit h_unit = document.settings.horizontal_units;
  for (const Piece& piece : pieces) {
    const double ox = piece.origin.x;
    // Shifts the piece so that its origin is 0: a piece from 0 to 612 with its origin at 72
    // becomes -72 to 540, and the ticks left of the origin get negative labels.
    const double start = piece.start - ox, end = piece.end - ox;
    // Cutting to the visible range makes the ends finite even for an unbounded piece, which
    // ruler_ticks requires. It also ties the tick count to the view and not to the length of the
    // piece.
    const double lo = std::max(range_lo - ox, start), hi = std::min(range_hi - ox, end);
    ruler_ticks(
        lo, hi, start, end, ox, h_unit, zoom, [&](double x) { return xf.to_screen(x, 0.0).x; },
        [&](float X, float length, const std::string& label) {
          painter.line({X, P.y - length}, {X, P.y}, 1.0f, tokens.ruler_tick);
          if (!label.empty())
            painter.text({X + 2.0f, widget.min.y + 1.0f}, k_label_size, tokens.ruler_line, label);
        });
  }
  // 7.
  constexpr double inf = std::numeric_limits<double>::infinity();
  // The left ruler is a single run with no bounds of its own, so it takes its vertical origin from
  // the first piece and passes infinite limits.
  const double oy = pieces.front().origin.y;
  const double v_lo = xf.to_canvas(P.x, P.y).y - oy, v_hi = xf.to_canvas(P.x, widget.max.y).y - oy;
  ruler_ticks(
      v_lo, v_hi, -inf, inf, oy, document.settings.vertical_units, zoom,
      [&](double y) { return xf.to_screen(0.0, y).y; },
      [&](float Y, float length, const std::string& label) {
        painter.line({P.x - length, Y}, {P.x, Y}, 1.0f, tokens.ruler_tick);
        // The label is stacked one byte per row, which works because fmt_tick produces plain
        // digits, a sign and a point. For "144" the rows start 2, 10.5 and 19 below the tick.
        for (std::size_t n = 0; n < label.size(); ++n)
          painter.text({widget.min.x + 3.0f, Y + 2.0f + k_vertical_pitch * static_cast<float>(n)},
                       k_label_size, tokens.ruler_line, std::string_view(label).substr(n, 1));
      });
  // 8.
  const input::Pointer& p = input::pointer(ctx);
  // The markers are skipped when the pointer is over a band or is claimed elsewhere.
  if (p.pos && inside(canvas, *p.pos) && !input::pointer_elsewhere(app, ctx)) {
    const page_decor::Stroke marker{1.0f, tokens.text_muted};
    page_decor::dashed(painter, marker, {p.pos->x, widget.min.y}, {p.pos->x, P.y}, 1.5f, 1.5f);
    page_decor::dashed(painter, marker, {widget.min.x, p.pos->y}, {P.x, p.pos->y}, 1.5f, 1.5f);
  }
}

// [SECTION] The ruler menus

bool menu_open(ui::Context& ctx, std::uint8_t axis) {
  // A menu is open exactly while its anchor is stored, so there is no separate flag to keep in
  // step.
  return ctx.memory().temporary<ui::Vec2>(menu_id(axis)) != nullptr;
}

std::optional<ui::Vec2> menu_anchor(ui::Context& ctx, std::uint8_t axis) {
  const ui::Vec2* at = ctx.memory().temporary<ui::Vec2>(menu_id(axis));
  if (!at) return std::nullopt;
  return *at;
}

void close_menu(ui::Context& ctx, std::uint8_t axis) {
  ctx.memory().remove(menu_id(axis));
}

void ruler_units_menus(AppCore& app, ui::Context& ctx, const input::Response& response,
                       const ui::Rect& widget, const ui::Rect& canvas, const doc::Document& document) {
  const ui::Vec2 P = canvas.min;
  const ui::Rect regions[3] = {{{P.x, widget.min.y}, {widget.max.x, P.y}},
                               {{widget.min.x, P.y}, {P.x, widget.max.y}},
                               corner_of(widget, canvas)};
  const input::Pointer& p = input::pointer(ctx);
  // When the frame has no pointer position, the origin of the secondary press decides which region
  // was hit.
  const std::optional<ui::Vec2> at = p.pos ? p.pos : p.press_origin[input::secondary];
  const doc::DocSettings& s = document.settings;
  const std::optional<geom::Unit> units[3] = {s.horizontal_units, s.vertical_units, common_unit(document)};
  for (std::uint8_t axis = 0; axis < 3; ++axis) {
    // Each axis judges the click for itself, so a secondary click on one ruler opens its menu
    // there and closes the menus of regions it missed.
    if (response.long_touched || response.clicked[input::secondary]) {
      if (at && inside(regions[axis], *at))
        ctx.memory().set_temporary(menu_id(axis), *at);
      else
        close_menu(ctx, axis);
    } else if (response.clicked[input::primary]) {
      close_menu(ctx, axis);
    }
    // Checked after the click handling, so a menu opened in this frame is also shown in it.
    if (menu_open(ctx, axis)) ruler_units_menu(app, ctx, axis, units[axis], s.zero_point_locked);
  }
}

std::vector<MenuEntry> menu_entries(const AppCore& app, std::uint8_t axis,
                                    std::optional<geom::Unit> current, bool zero_locked) {
  using K = MenuEntry::Kind;
  std::vector<MenuEntry> out;
  if (axis == 2) {
    // The entry carries the state to set, the opposite of the present one, so choose needs no
    // second look at the document.
    out.push_back({.kind = K::lock,
                   .label = zero_locked ? app.tr("Unlock Zero Point") : app.tr("Lock Zero Point"),
                   .lock = !zero_locked});
    out.push_back({.kind = K::separator});
  }
  // The units' labels as the catalogue knows them, in the order of the menu.
  static constexpr std::string_view k_labels[] = {
      TR_NOOP("Points"),         TR_NOOP("Picas"),       TR_NOOP("Inches"),
      TR_NOOP("Inches Decimal"), TR_NOOP("Millimeters"), TR_NOOP("Centimeters"),
      TR_NOOP("Ciceros"),        TR_NOOP("Agates"),      TR_NOOP("Pixels")};
  // Labels and units are paired by index. This catches a differing count but not a differing
  // order, so both lists must be changed together.
  static_assert(std::size(k_labels) == std::size(k_menu_units));
  for (std::size_t i = 0; i < std::size(k_menu_units); ++i) {
    const geom::Unit u = k_menu_units[i];
    const std::string name = app.tr(k_labels[i]);
    // Without a common unit the comparison is false for each entry, and none gets the tick.
    out.push_back({.kind = K::unit, .label = (current == u ? "✓ " : "   ") + name, .unit = u});
  }
  out.push_back({.kind = K::separator});
  out.push_back({.kind = K::hide,
                 .label = "   " + app.tr("Hide Rulers"),
                 .shortcut = std::string(app.default_ui_shortcut("view.rulers").value_or(""))});
  out.push_back({.kind = K::delete_guides, .label = "   " + app.tr("Delete All Guides on Spread")});
  return out;
}

void choose(AppCore& app, std::uint8_t axis, const MenuEntry& entry) {
  using K = MenuEntry::Kind;
  switch (entry.kind) {
    case K::lock:
      run_quietly(app, "view.lockZeroPoint", Json{{"on", entry.lock}});
      break;
    case K::unit: {
      const std::string name(geom::stored_name(entry.unit));
      Json params = Json::object();
      // Axis 0 sends the horizontal unit, axis 1 the vertical one, and axis 2 passes both tests
      // and sets the two in one command.
      if (axis != 1) params["horizontalUnits"] = name;
      if (axis != 0) params["verticalUnits"] = name;
      run_quietly(app, "document.preferences", std::move(params));
      break;
    }
    case K::hide:
      run_quietly(app, "view.rulers", Json::object());
      break;
    case K::delete_guides:
      // The menu layer's activation: the command runs as a menu choice would.
      run_quietly(app, "app.deleteAllGuides", Json::object());
      break;
    case K::separator:
      break;
  }
}

void ruler_units_menu(AppCore& app, ui::Context& ctx, std::uint8_t axis,
                      std::optional<geom::Unit> current, bool zero_locked) {
  const std::optional<ui::Vec2> at = menu_anchor(ctx, axis);
  // Needs a stored anchor and an ImGui context; without either there is nothing to show.
  if (!at || ctx.imgui_context() == nullptr) return;
  const std::vector<MenuEntry> entries = menu_entries(app, axis, current, zero_locked);
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  rtl::TextFormat format;
  format.size = k_menu_text;
  format.color = tokens.text;
  rtl::TextFormat faint = format;
  faint.color = tokens.text_muted;
  // Labels and shortcuts laid out as the interface's labels are (reordered for right-to-left
  // script); the widest entry sets the width of every button.
  std::vector<std::pair<rtl::GalleyRef, rtl::GalleyRef>> laid;
  float width = 0.0f, height = k_menu_text;
  for (const MenuEntry& e : entries) {
    rtl::GalleyRef label = rtl::plain(ctx, e.label, format);
    rtl::GalleyRef shortcut = e.shortcut.empty() ? nullptr : rtl::plain(ctx, e.shortcut, faint);
    width = std::max(width, label->size.x + (shortcut ? k_menu_gap + shortcut->size.x : 0.0f));
    height = std::max(height, label->size.y);
    // Separators are laid out as well, though never drawn, so that this list and the entries share
    // one index.
    laid.emplace_back(std::move(label), std::move(shortcut));
  }
  const bool right_to_left = i18n::is_rtl(app.state.language);
  ImGui::SetNextWindowPos({at->x, at->y});
  constexpr ImGuiWindowFlags k_flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                       ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
  // The leading ## keeps the name out of sight, and the axis gives each menu its own window
  // identity.
  const std::string name = fmt::format("##ruler_units{}", axis);
  // The click is only noted inside the window and acted on after End, so a command cannot run in
  // the middle of building the window.
  std::optional<MenuEntry> chosen;
  if (ImGui::Begin(name.c_str(), nullptr, k_flags)) {
    ui::DrawListTarget target(*ImGui::GetWindowDrawList(), *ImGui::GetFont());
    const ImVec2 wp = ImGui::GetWindowPos();
    const ImVec2 ws = ImGui::GetWindowSize();
    // The window sizes itself to its content a frame late: the clip reaches past it meanwhile.
    const ui::Rect clip{{wp.x, wp.y}, {wp.x + std::max(ws.x, width + 64.0f), wp.y + std::max(ws.y, 2048.0f)}};
    ui::Painter painter(target, ctx.viewport().pixels_per_point, clip);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const MenuEntry& e = entries[i];
      if (e.kind == MenuEntry::Kind::separator) {
        ImGui::Separator();
        continue;
      }
      // Taken before the button is added, because that moves the cursor on. The button itself
      // shows no text, and the label is painted over it from here.
      const ImVec2 p = ImGui::GetCursorScreenPos();
      // The buttons share one label, so the index is what keeps their ImGui identities distinct.
      ImGui::PushID(static_cast<int>(i));
      if (ImGui::Selectable("##entry", false, 0, ImVec2(width, height))) chosen = e;
      ImGui::PopID();
      const auto& [label, shortcut] = laid[i];
      const float right = p.x + width;
      // Right-to-left swaps the sides: in a width of 200, a label 80 wide starts at 120 and the
      // shortcut moves to the left edge.
      rtl::draw(painter, *label, {right_to_left ? right - label->size.x : p.x, p.y});
      if (shortcut) rtl::draw(painter, *shortcut, {right_to_left ? p.x : right - shortcut->size.x, p.y});
    }
  }
  // ImGui requires End after Begin even when Begin returned false, so this stays outside the
  // condition.
  ImGui::End();
  if (chosen) {
    close_menu(ctx, axis);
    choose(app, axis, *chosen);
  }
}

}  // namespace vt::app_ui::canvas::rulers
