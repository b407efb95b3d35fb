/*
 * Finds the spread and page at the middle of the canvas and moves the view by rewriting its origin
 * and zoom. Most operations build a layout of the spreads being edited, pick the slot nearest the
 * view's centre and place a point or a fitted rectangle there. Moves that belong in the page
 * history save the spot being left before the view changes, and stepping or going to a page
 * records the arrival afterwards. View requests arrive as JSON, have their numbers checked and
 * then run through the same helpers.
 */
#include "app-ui/canvas/view.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app-ui/canvas/core.h"
#include "app-ui/canvas/transform.h"
#include "base/log.h"

namespace vt::app_ui::canvas::view {
namespace {

using Json = base::json::Value;
using Layout = engine::CanvasLayout;

constexpr std::string_view k_log = "vellumtrove::canvas";

// A NaN passes through std::clamp unchanged, so it has to be kept out beforehand, as `zoom_at`
// does with its factor; infinities end at a limit.
double clamp_zoom(double z) { return std::clamp(z, k_min_zoom, k_max_zoom); }

/// The layout of the spreads being edited: the document's, or its parents' while they are edited.
std::optional<Layout> editing_layout(const AppCore& app) {
  const engine::DocState* active = app.session.active();
  if (!active) return std::nullopt;
  // The layout is built anew on each call and returned by value, so references to its slots last
  // only as long as the caller's own copy.
  return Layout::make(*active->doc, active->show_parents);
}

std::array<double, 2> size_of(const ui::Rect& r) { return {double(r.width()), double(r.height())}; }

std::array<double, 2> centre_of_view(const state::View& v, const ui::Rect& r) {
  const auto [w, h] = size_of(r);
  // Half the screen width is divided by the zoom to get canvas points: origin 100, width 800 and
  // zoom 2 give 100 + 200 = 300. `centre_on` is the exact reverse.
  return {v.origin[0] + w * 0.5 / v.zoom, v.origin[1] + h * 0.5 / v.zoom};
}

/// Keeps the zoom and puts `centre` at the centre of the canvas rectangle.
void centre_on(state::View& v, const ui::Rect& r, geom::Point centre) {
  const auto [w, h] = size_of(r);
  v.origin = {centre.x - w * 0.5 / v.zoom, centre.y - h * 0.5 / v.zoom};
}

void fit_with_margin(state::View& v, const ui::Rect& area, const geom::Rect& r) {
  const auto [w, h] = size_of(area);
  // The tighter direction decides: an area of 1080 × 880 leaves 1000 × 800 inside the margins, so
  // a 500 × 800 rectangle gets min(2, 1) = 1. The tiny floor avoids dividing by zero for an empty
  // rectangle, which then gets the largest zoom; an area smaller than its margins gives a negative
  // value and ends at the smallest.
  const double zoom = clamp_zoom(std::min((w - 2 * k_fit_margin) / std::max(r.width(), 0.000001),
                                          (h - 2 * k_fit_margin) / std::max(r.height(), 0.000001)));
  v.zoom = zoom;
  centre_on(v, area, r.center());
  // Until this is set, `page_in_view` answers none and the page history neither records nor moves.
  v.fitted = true;
}

/// The spread's page under the x of `centre` at the slot's vertical middle; 0 when none.
std::size_t page_under(const doc::Spread* spread, const tools::SpreadSlot& slot, std::optional<double> centre_x) {
  if (!spread) return 0;
  // The x has to be taken from canvas into spread coordinates before pages can be compared with
  // it. Without a centre, the spread's own x = 0 is tried.
  const double x = centre_x ? slot.to_spread({*centre_x, slot.bounds.center().y}).x : 0.0;
  return spread->page_at_x(x).value_or(0);
}

// Needs an active document, which the caller's layout already proves. Selected ids that no longer
// resolve to an item, or whose spread is not in this layout, are skipped; when nothing remains the
// answer is none.
std::optional<geom::Rect> selection_area(const AppCore& app, const Layout& layout) {
  const engine::DocState* active = app.session.active();
  const doc::Document& d = *active->doc;
  std::optional<geom::Rect> all;
  for (const doc::ItemId id : active->selection.items) {
    const std::optional<doc::ItemLoc> loc = d.find(id);
    if (!loc) continue;
    const tools::SpreadSlot* slot = layout.slot(loc->spread);
    const doc::Item* item = d.item_at(*loc);
    if (!slot || !item) continue;
    // The item's bounds are carried through its parents into the spread and from there onto the
    // canvas, so items from different frames and spreads can be united in one space.
    const geom::Rect box = (slot->xf * d.parent_xf(*loc)).transform_rect_bbox(item->bounds());
    all = all ? all->union_with(box) : box;
  }
  if (!all) return std::nullopt;
  // A selection of 200 × 100 grows by 200 × 0.05 + 1 = 11 on every side. The extra point keeps a
  // selection without any size from giving an empty rectangle.
  const double grow = std::max(all->width(), all->height()) * k_selection_margin_share + 1.0;
  return all->inflate(grow, grow);
}

canvas::PageHistory* history_mut(CanvasCore& app) {
  const std::optional<std::uint64_t> key = app.view_key();
  if (!key) return nullptr;
  return &app.history_of(*key);
}

// Has to run before the view moves, because the spot is read from the present view. It records
// nothing when `page_in_view` has no answer, for example while parent spreads are edited.
void leave_page(CanvasCore& app) {
  if (const std::optional<PageSpot> at = page_in_view(app))
    if (canvas::PageHistory* h = history_mut(app)) h->leave(at->page, at->offset[0], at->offset[1]);
}

// The counterpart of `leave_page`, run after the move so that the new page and offset are the ones
// recorded.
void visit_page(CanvasCore& app) {
  if (const std::optional<PageSpot> at = page_in_view(app))
    if (canvas::PageHistory* h = history_mut(app)) h->visit(at->page, at->offset[0], at->offset[1]);
}

std::vector<std::uint64_t> page_ids(const doc::Document& d) {
  std::vector<std::uint64_t> ids;
  ids.reserve(d.page_count());
  for (std::size_t i = 0; i < d.page_count(); ++i)
    if (const doc::Page* p = d.page(i)) ids.push_back(p->id.value);
  return ids;
}

// [SECTION] Reading view requests

bool usable(double v) { return std::isfinite(v) && std::fabs(v) <= k_max_request_coordinate; }

double number_or_zero(const Json& v) { return v.is_number() ? v.get<double>() : 0.0; }

/// A two-element point of a request; none (with a warning) when it is absent, short or out of range.
std::optional<geom::Point> request_point(const Json& request, std::string_view key) {
  // A missing member is ordinary and gives none silently; only a malformed or out-of-range one is
  // logged.
  if (!request.contains(key)) return std::nullopt;
  const Json& v = request[std::string(key)];
  if (!v.is_array() || v.size() < 2) {
    base::log(base::LogLevel::warn, k_log, fmt::format("view request: \"{}\" is not two numbers; ignored", key));
    return std::nullopt;
  }
  const geom::Point p{number_or_zero(v[0]), number_or_zero(v[1])};
  if (!usable(p.x) || !usable(p.y)) {
    base::log(base::LogLevel::warn, k_log, fmt::format("view request: \"{}\" is out of range; ignored", key));
    return std::nullopt;
  }
  return p;
}

void power_zoom(CanvasCore& app, const Json& request) {
  const Json& mode = request["powerZoom"];
  if (!mode.is_string()) return;
  const std::string& what = mode.get_ref<const std::string&>();
  const std::optional<geom::Point> at = request_point(request, "at");
  PowerZoom& pz = app.spring_zoom();
  if (what == "start") {
    const state::View* v = app.view();
    if (!v || !app.canvas_rect) return;
    const auto c = centre_of_view(*v, *app.canvas_rect);
    // The zoom and the return point must be stored before the fit below overwrites the view.
    // Without an "at" the view returns to where it was centred.
    pz = PowerZoom{true, v->zoom, at ? std::array{at->x, at->y} : c};
    fit(app, *app.canvas_rect, "spread");
  } else if (what == "move") {
    if (at && pz.active) pz.anchor = {at->x, at->y};
  } else {
    // Any mode other than "start" and "move" ends the power zoom. The flag is cleared first, so an
    // end without a start, or a second end, changes nothing.
    const bool was = std::exchange(pz.active, false);
    if (!was || !app.canvas_rect) return;
    state::View* v = app.view_mut();
    if (!v) return;
    v->zoom = pz.zoom;
    // A point sent with the end wins over the one remembered from the start or the last move.
    const geom::Point anchor = at ? *at : geom::Point{pz.anchor[0], pz.anchor[1]};
    centre_on(*v, *app.canvas_rect, anchor);
  }
}

void pan(AppCore& app, const Json& request) {
  const Json& by = request["pan"];
  if (!by.is_array()) return;
  const double dx = by.size() > 0 ? number_or_zero(by[0]) : 0.0;
  const double dy = by.size() > 1 ? number_or_zero(by[1]) : 0.0;
  if (!usable(dx) || !usable(dy)) {
    base::log(base::LogLevel::warn, k_log, "view request: \"pan\" is out of range; ignored");
    return;
  }
  state::View* v = app.view_mut();
  if (!v) return;
  // Screen distances become canvas distances through the zoom, and the origin moves the opposite
  // way so that the content follows the drag: a pan of 100 at zoom 2 lowers the origin by 50.
  v->origin = {v->origin[0] - dx / v->zoom, v->origin[1] - dy / v->zoom};
}

void zoom_at_point(AppCore& app, const Json& request) {
  const std::optional<geom::Point> at = request_point(request, "zoomAt");
  if (!at) return;
  double factor = 2.0;
  if (request.contains("factor") && request["factor"].is_number()) {
    factor = request["factor"].get<double>();
    if (!usable(factor)) {
      base::log(base::LogLevel::warn, k_log, "view request: \"factor\" is out of range; ignored");
      return;
    }
  }
  const state::View* v = app.view();
  if (!v || !app.canvas_rect) return;
  // The request names a canvas point while `zoom_at` works about a screen point, so it is
  // converted with the present view first; the clamping of the zoom happens there.
  const ui::Vec2 s = Xf::make(*app.canvas_rect, *v).to_screen(*at);
  zoom_at(app, s.x, s.y, factor);
}

}  // namespace

std::optional<std::string> PageBox::current_name() const {
  if (current >= names.size()) return std::nullopt;
  return names[current];
}

// [SECTION] Where the view is

std::optional<std::size_t> current_slot(const AppCore& app, const Layout& layout) {
  const state::View* v = app.view();
  if (!v || !app.canvas_rect || layout.slots.empty()) return std::nullopt;
  // Only the vertical distance counts, so moving the view sideways never changes the current
  // spread.
  const double cy = centre_of_view(*v, *app.canvas_rect)[1];
  std::size_t best = 0;
  double best_distance = std::fabs(layout.slots[0].bounds.center().y - cy);
  for (std::size_t i = 1; i < layout.slots.size(); ++i) {
    const double d = std::fabs(layout.slots[i].bounds.center().y - cy);
    // The strict comparison keeps the earlier slot on a tie: with centres at 100 and 300 and the
    // view at 200, both are 100 away and slot 0 stays.
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

std::optional<doc::SpreadRef> current_spread(const AppCore& app) {
  const std::optional<Layout> layout = editing_layout(app);
  if (!layout) return std::nullopt;
  const std::optional<std::size_t> slot = current_slot(app, *layout);
  if (!slot) return std::nullopt;
  return layout->slots[*slot].spread;
}

std::optional<std::pair<doc::SpreadRef, std::size_t>> current_spread_page(const AppCore& app) {
  const std::optional<Layout> layout = editing_layout(app);
  if (!layout) return std::nullopt;
  const std::optional<std::size_t> slot = current_slot(app, *layout);
  if (!slot) return std::nullopt;
  const tools::SpreadSlot& s = layout->slots[*slot];
  // The view and the canvas rectangle can be dereferenced here because `current_slot` gives a slot
  // only when both exist.
  const double cx = centre_of_view(*app.view(), *app.canvas_rect)[0];
  return std::pair(s.spread, page_under(app.session.active()->doc->spread(s.spread), s, cx));
}

std::optional<std::size_t> current_page(const AppCore& app) {
  const auto at = current_spread_page(app);
  if (!at) return std::nullopt;
  if (at->first.is_parent()) return 0;
  // The page within the spread is added to the spread's first page: if the spread starts at page
  // index 3 and its second page is under the centre, the result is 3 + 1 = 4.
  return app.session.active()->doc->first_page_of_spread(at->first.index) + at->second;
}

std::optional<std::pair<std::size_t, std::size_t>> current_parent_page(const AppCore& app) {
  const engine::DocState* active = app.session.active();
  if (!active || !active->show_parents) return std::nullopt;
  const auto at = current_spread_page(app);
  if (!at || !at->first.is_parent()) return std::nullopt;
  return std::pair(static_cast<std::size_t>(at->first.index), at->second);
}

std::optional<tools::SpreadPoint> view_centre(const AppCore& app) {
  const state::View* v = app.view();
  if (!v || !app.canvas_rect) return std::nullopt;
  const std::optional<Layout> layout = editing_layout(app);
  if (!layout) return std::nullopt;
  const auto c = centre_of_view(*v, *app.canvas_rect);
  return layout->spread_at({c[0], c[1]});
}

std::optional<PageSpot> page_in_view(const AppCore& app) {
  const engine::DocState* active = app.session.active();
  const state::View* v = app.view();
  if (!active || active->show_parents || !v || !v->fitted || !app.canvas_rect) return std::nullopt;
  const std::optional<std::size_t> index = current_page(app);
  if (!index) return std::nullopt;
  const doc::Document& d = *active->doc;
  const doc::Page* page = d.page(*index);
  if (!page) return std::nullopt;
  const std::optional<geom::Rect> r = Layout::make(d, false).page_rect(d, page->id);
  if (!r) return std::nullopt;
  const auto c = centre_of_view(*v, *app.canvas_rect);
  // The offset is in canvas points from the page's centre, so it stays meaningful when the page
  // later sits elsewhere in the layout; `go_through_history` adds it back.
  return PageSpot{page->id.value, {c[0] - r->center().x, c[1] - r->center().y}};
}

std::optional<tools::SpreadPoint> drop_point(const AppCore& app, std::optional<ui::Vec2> at) {
  if (!app.canvas_rect) return std::nullopt;
  const ui::Rect& r = *app.canvas_rect;
  const state::View* v = app.view();
  // The right and bottom edges count as outside, so a drop exactly on them goes to the centre of
  // the view.
  if (at && v && at->x >= r.min.x && at->x < r.max.x && at->y >= r.min.y && at->y < r.max.y) {
    const std::optional<Layout> layout = editing_layout(app);
    if (!layout) return std::nullopt;
    return layout->spread_at(Xf::make(r, *v).to_canvas(*at));
  }
  return view_centre(app);
}

// [SECTION] Moving the view

void fit(CanvasCore& app, const ui::Rect& area, std::string_view what) {
  const std::optional<Layout> layout = editing_layout(app);
  if (!layout || layout->slots.empty()) return;
  // Before there is a canvas rectangle no slot is current, so the first fit takes the first
  // spread.
  const std::size_t slot_index = current_slot(app, *layout).value_or(0);
  const tools::SpreadSlot& slot = layout->slots[slot_index];
  geom::Rect r = slot.bounds;
  if (what == "all") {
    for (const tools::SpreadSlot& s : layout->slots) r = r.union_with(s.bounds);
  } else if (what == "page") {
    const doc::Spread* spread = app.session.active()->doc->spread(slot.spread);
    const state::View* v = app.view();
    const std::optional<double> cx =
        v && app.canvas_rect ? std::optional(centre_of_view(*v, *app.canvas_rect)[0]) : std::nullopt;
    const std::size_t page = page_under(spread, slot, cx);
    // `page_under` answers 0 even for a spread without pages, so the index is checked; the whole
    // spread is then fitted instead.
    if (spread && page < spread->pages.size()) r = slot.xf.transform_rect_bbox(spread->pages[page].bounds());
  } else if (what == "selection") {
    const std::optional<geom::Rect> selected = selection_area(app, *layout);
    // With nothing to fit the view stays as it is, rather than falling back to the spread.
    if (!selected) return;
    r = *selected;
  }
  state::View* v = app.view_mut();
  if (!v) return;
  fit_with_margin(*v, area, r);
}

void present_fit(AppCore& app, const ui::Rect& area) {
  const std::optional<Layout> layout = editing_layout(app);
  if (!layout) return;
  const std::optional<std::size_t> slot = current_slot(app, *layout);
  if (!slot) return;
  const geom::Rect& b = layout->slots[*slot].bounds;
  // Written as negated comparisons so that a NaN size is refused along with zero and negative ones
  // before the divisions below.
  if (!(b.width() > 0.0) || !(b.height() > 0.0)) return;
  state::View* v = app.view_mut();
  const auto [w, h] = size_of(area);
  v->zoom = clamp_zoom(std::min(w / b.width(), h / b.height()));
  centre_on(*v, area, b.center());
}

void show_spread(AppCore& app, doc::SpreadRef spread) {
  const std::optional<Layout> layout = editing_layout(app);
  if (!layout) return;
  // A spread outside the layout being edited is ignored, which is why `page_box_go` leaves
  // parent-spread editing before it calls this.
  const tools::SpreadSlot* slot = layout->slot(spread);
  if (!slot) return;
  state::View* v = app.view_mut();
  if (!v) return;
  if (!app.canvas_rect) {
    // The next frame fits the spread at the centre of the view.
    v->fitted = false;
    return;
  }
  fit_with_margin(*v, *app.canvas_rect, slot->bounds);
}

std::optional<std::pair<std::size_t, std::size_t>> spread_step(const AppCore& app, std::int64_t delta) {
  const std::optional<Layout> layout = editing_layout(app);
  if (!layout) return std::nullopt;
  const std::optional<std::size_t> current = current_slot(app, *layout);
  if (!current) return std::nullopt;
  const auto last = static_cast<std::int64_t>(layout->slots.size()) - 1;
  // Saturating, so that no delta overflows.
  const std::int64_t here = static_cast<std::int64_t>(*current);
  // With 5 slots and the current one at 3, a delta of 4 exceeds the 1 slot left and gives 4, a
  // delta of −9 is below −3 and gives 0, and −1 gives 2. The sum is formed only when it is known
  // to fit.
  const std::int64_t target = delta > last - here ? last : delta < -here ? 0 : here + delta;
  return std::pair(*current, static_cast<std::size_t>(target));
}

void centre_spread(AppCore& app, std::int64_t delta) {
  const auto step = spread_step(app, delta);
  if (!step) return;
  // A step exists only if there was a layout, a view and a canvas rectangle, so none of them is
  // tested again.
  const Layout layout = *editing_layout(app);
  state::View* v = app.view_mut();
  centre_on(*v, *app.canvas_rect, layout.slots[step->second].bounds.center());
}

void step_spread(CanvasCore& app, std::int64_t delta) {
  const auto step = spread_step(app, delta);
  // At the first or last spread the target is the current one: the view is still centred on it
  // again, but the history gets no entry for a move that did not happen.
  if (!step || step->first == step->second) {
    centre_spread(app, delta);
    return;
  }
  leave_page(app);
  centre_spread(app, delta);
  visit_page(app);
}

// An index without a page leaves the view where it is, and the visit at the end then records the
// page already in view.
void go_to_page(CanvasCore& app, std::size_t index) {
  leave_page(app);
  if (const engine::DocState* active = app.session.active()) {
    const doc::Document& d = *active->doc;
    const doc::Page* page = d.page(index);
    const std::optional<geom::Rect> r =
        page ? Layout::make(d, false).page_rect(d, page->id) : std::optional<geom::Rect>();
    state::View* v = app.view_mut();
    if (r && app.canvas_rect && v) centre_on(*v, *app.canvas_rect, r->center());
  }
  visit_page(app);
}

void go_through_history(CanvasCore& app, int direction) {
  const state::View* seen = app.view();
  if (!seen || !seen->fitted) return;
  // Saves the present offset first, so that coming back to this page later restores the exact spot
  // and not just the page.
  leave_page(app);
  const engine::DocState* active = app.session.active();
  if (!active || active->show_parents) return;
  const doc::Document& d = *active->doc;
  const std::vector<std::uint64_t> valid = page_ids(d);
  canvas::PageHistory* h = history_mut(app);
  if (!h) return;
  const std::optional<HistoryEntry> entry = h->go(direction, valid);
  if (!entry) return;
  const auto at = std::find(valid.begin(), valid.end(), entry->page);
  if (at == valid.end() || !app.canvas_rect) return;
  const std::optional<geom::Rect> r = Layout::make(d, false).page_rect(d, doc::PageId{entry->page});
  if (!r) return;
  state::View* v = app.view_mut();
  // The stored offset is applied to the page's present centre: an offset of 50 with the page now
  // centred at 700 puts the view at 750. The zoom is kept.
  centre_on(*v, *app.canvas_rect, {entry->dx + r->center().x, entry->dy + r->center().y});
}

bool can_go_through_history(const CanvasCore& app, int direction) {
  const engine::DocState* active = app.session.active();
  const state::View* v = app.view();
  const std::optional<std::uint64_t> key = app.view_key();
  if (!active || active->show_parents || !v || !v->fitted || !key) return false;
  const canvas::PageHistory* kept = app.find_history(*key);
  if (!kept) return false;
  // Works on a copy because `go_through_history` records the page being left before it moves; the
  // same step is tried here without touching the kept history.
  canvas::PageHistory copy = *kept;
  if (const std::optional<PageSpot> at = page_in_view(app)) copy.leave(at->page, at->offset[0], at->offset[1]);
  return copy.can_go(direction, page_ids(*active->doc));
}

void zoom_at(AppCore& app, float sx, float sy, double factor) {
  if (!app.canvas_rect || std::isnan(factor)) return;
  state::View* v = app.view_mut();
  if (!v) return;
  const Xf xf = Xf::make(*app.canvas_rect, *v);
  const geom::Point c = xf.to_canvas(sx, sy);
  // The origin is measured from the corner of the unturned rectangle, so the turn has to come out
  // of the screen point before its distance is used.
  const ui::Vec2 u = xf.unrotate(sx, sy);
  const double z = clamp_zoom(factor * v->zoom);
  const float ux = u.x - app.canvas_rect->min.x;
  const float uy = u.y - app.canvas_rect->min.y;
  // The clamped zoom is used, since the raw product would let the point drift at the limits. With
  // the rectangle at 0, origin 100 and zoom 1, screen x 200 is canvas 300; at zoom 2 the origin
  // becomes 300 − 200 ÷ 2 = 200, and (300 − 200) × 2 is 200 again.
  v->origin = {c.x - static_cast<double>(ux) / z, c.y - static_cast<double>(uy) / z};
  v->zoom = z;
}

void set_zoom(AppCore& app, double zoom) {
  if (!app.canvas_rect) return;
  const ui::Rect& r = *app.canvas_rect;
  const state::View* v = app.view();
  const double current = v ? v->zoom : 1.0;
  // The wanted zoom is passed as a ratio, which `zoom_at` multiplies back: from 2 to 3 the factor
  // is 1.5.
  zoom_at(app, (r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f, zoom / current);
}

// [SECTION] The page box

std::optional<PageBox> page_box(const AppCore& app) {
  const engine::DocState* active = app.session.active();
  if (!active) return std::nullopt;
  const doc::Document& d = *active->doc;
  PageBox box;
  box.page_count = d.page_count();
  for (std::size_t i = 0; i < box.page_count; ++i) box.names.push_back(app.session.page_label(i));
  for (std::size_t j = 0; const doc::Spread* parent = d.spread(doc::SpreadRef::parent_spread(j)); ++j) {
    // A name is added even when there is no label, so that names[page_count + j] and parent_ids[j]
    // keep describing the same parent spread.
    box.names.push_back(parent->parent ? parent->parent->label() : std::string());
    box.parent_ids.push_back(parent->id);
  }
  if (active->show_parents) {
    if (const auto parent = current_parent_page(app)) {
      // Parents follow the pages in the list: with 10 pages, parent spread 2 is entry 12.
      box.current = box.page_count + parent->first;
      return box;
    }
  }
  const std::optional<std::size_t> page = current_page(app);
  // The index is held within the document pages so that it cannot run into the parent entries; a
  // document without pages gives 0.
  box.current = page && box.page_count > 0 ? std::min(*page, box.page_count - 1) : 0;
  return box;
}

void page_box_go(AppCore& app, const PageBox& box, std::size_t index) {
  if (index < box.page_count) {
    const engine::DocState* active = app.session.active();
    if (active && active->show_parents) (void)app.run("layout.parents.edit", Json{{"on", false}});
    // The active document is fetched again because the command just run may have changed the
    // session, leaving the earlier pointer out of date.
    if ((active = app.session.active()) != nullptr) {
      if (const auto loc = active->doc->page_loc(index)) show_spread(app, doc::SpreadRef::doc_spread(loc->spread));
    }
    app.show_page(index);
    return;
  }
  const std::size_t j = index - box.page_count;
  // The reverse of the numbering in `page_box`: entry 12 with 10 pages is parent 2. An index past
  // the last parent does nothing.
  if (j < box.parent_ids.size()) (void)app.run("layout.parents.edit", Json{{"parent", box.parent_ids[j].value}});
}

// [SECTION] The engine's view requests

void apply_view_request(CanvasCore& app, const Json& request) {
  if (!request.is_object()) return;
  if (request.contains("showSpread")) {
    doc::SpreadRef ref;
    // A spread reference that cannot be read is skipped, and the other members of the request are
    // still carried out.
    if (doc::read_json(request["showSpread"], ref)) show_spread(app, ref);
  }
  if (request.contains("powerZoom")) power_zoom(app, request);
  if (request.contains("pan")) pan(app, request);
  if (request.contains("zoomAt")) zoom_at_point(app, request);
}


}  // namespace vt::app_ui::canvas::view
