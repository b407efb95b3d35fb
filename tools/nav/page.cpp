/*
 * Selects pages, resizes the selected page by its handles, switches the liquid settings of a
 * single selected object and opens the page size dialog. A press tries the handles first, then the
 * liquid controls, then the page under the pointer; only a handle starts an interaction, and
 * state_ stays off k_idle until the release commits or cancels it. Hit tests and overlays work
 * from the same page rectangle and liquid target, recomputed from the context at each call.
 */
#include "tools/nav/page.h"

#include "base/json.h"
#include "base/translatable.h"

#include <array>
#include <cmath>

#include "doc/parents.h"
#include "geom/units.h"
#include "tools/context.h"
#include "tools/layout.h"

namespace vt::tools::nav {
namespace {

using base::json::Value;
using engine::Actions;
namespace act = engine::action;

/// The page's canvas rectangle; none for a page the document or the layout lacks.
std::optional<geom::Rect> page_canvas_rect(const engine::ToolContext& ctx, std::size_t index) {
  const doc::Document& d = *ctx.document;
  const std::optional<doc::PageLoc> loc = d.page_loc(index);
  const doc::Page* page = d.page(index);
  if (!loc || !page) return std::nullopt;
  const SpreadSlot* slot = layout_of(ctx).slot(doc::SpreadRef::doc_spread(loc->spread));
  if (!slot) return std::nullopt;
  return slot->xf.transform_rect_bbox(page->bounds());
}

/// The first page in document order whose canvas rectangle holds the point, its right and bottom
/// edges excluded.
std::optional<std::size_t> page_at(const engine::ToolContext& ctx, geom::Point p) {
  const doc::Document& d = *ctx.document;
  const CanvasLayout& layout = layout_of(ctx);
  std::size_t index = 0;
  for (std::size_t s = 0; s < d.spreads->size(); ++s) {
    const SpreadSlot* slot = layout.slot(doc::SpreadRef::doc_spread(s));
    for (const doc::Page& page : (*d.spreads)[s]->pages) {
      if (slot) {
        const geom::Rect r = slot->xf.transform_rect_bbox(page.bounds());
        // Leaving out the right and bottom edges gives a shared edge to one page only: with pages
        // at x 0 to 612 and 612 to 1224, x 612 belongs to the second.
        if (r.x0 <= p.x && p.x < r.x1 && r.y0 <= p.y && p.y < r.y1) return index;
      }
      // Pages of a spread without a slot are counted too, so index stays the page's number within
      // the whole document.
      ++index;
    }
  }
  return std::nullopt;
}

geom::Point handle_position(const geom::Rect& r, std::uint8_t n) noexcept {
  // Handles are numbered row by row from the top left, 0 to 8. For n 5 the column is 2 and the row
  // 1, the middle of the right edge. The division by 3 is an integer one and has to stay so.
  const double column = n % 3, row = n / 3;
  return {r.x0 + r.width() * column / 2.0, r.y0 + r.height() * row / 2.0};
}

// The reach is a square around each handle. On a page drawn so small that the squares overlap, the
// lowest number wins.
std::optional<std::uint8_t> handle_at(const engine::ToolContext& ctx, const geom::Rect& r, geom::Point p) {
  const double reach = tol(ctx, PageTool::k_handle_px);
  for (std::uint8_t n = 0; n < 9; ++n) {
    // Number 4 is the centre of the grid, which has no handle.
    if (n == 4) continue;
    const geom::Point h = handle_position(r, n);
    if (std::fabs(h.x - p.x) <= reach && std::fabs(h.y - p.y) <= reach) return n;
  }
  return std::nullopt;
}

// Opposite handles add up to 8 and share a cursor; the default serves 3 and 5, the left and right
// edges.
engine::Cursor handle_cursor(std::uint8_t n) noexcept {
  switch (n) {
    case 0: case 8: return engine::Cursor::resize_nw_se;
    case 2: case 6: return engine::Cursor::resize_ne_sw;
    case 1: case 7: return engine::Cursor::resize_v;
    default: return engine::Cursor::resize_h;
  }
}

std::string_view rule_name(doc::LiquidRule rule) noexcept {
  switch (rule) {
    case doc::LiquidRule::off: return TR_NOOP("Off");
    case doc::LiquidRule::scale: return TR_NOOP("Scale");
    case doc::LiquidRule::re_center: return TR_NOOP("Re-center");
    case doc::LiquidRule::guide_based: return TR_NOOP("Guide-Based");
    case doc::LiquidRule::object_based: return TR_NOOP("Object-Based");
    case doc::LiquidRule::controlled_by_parent: return TR_NOOP("Controlled by Parent");
  }
  return "";
}

/// The parameter a control sets and the setting it shows now.
std::pair<std::string_view, bool> setting(const doc::ObjectLiquid& l, LiquidControl c) noexcept {
  switch (c) {
    case LiquidControl::pin_top: return {"pinTop", l.pin_top};
    case LiquidControl::pin_right: return {"pinRight", l.pin_right};
    case LiquidControl::pin_bottom: return {"pinBottom", l.pin_bottom};
    case LiquidControl::pin_left: return {"pinLeft", l.pin_left};
    case LiquidControl::resize_width: return {"resizeWidth", l.resize_width};
    case LiquidControl::resize_height: return {"resizeHeight", l.resize_height};
  }
  return {"", false};
}

std::string_view tip(LiquidControl c, bool on) noexcept {
  switch (c) {
    case LiquidControl::resize_width:
      return on ? TR_NOOP("The object changes width as the page changes width. Click to lock the object width.")
                : TR_NOOP("The object's width is locked. Click to let the object change width as the page changes width.");
    case LiquidControl::resize_height:
      return on ? TR_NOOP("The object changes height as the page changes height. Click to lock the object height.")
                : TR_NOOP("The object's height is locked. Click to let the object change height as the page changes height.");
    default:
      return on ? TR_NOOP("Object is pinned relative to the page edge. Click to release.")
                : TR_NOOP("Click to pin the object relative to the page edge.");
  }
}

// Commands take a list of page numbers counted from 1, so index 0 becomes [1].
Value one_based(std::size_t page) { return Value::array({page + 1}); }

}  // namespace

// True when the page's own rule is object based, or when the page defers to its parent and the
// parent page's rule is. The lookup goes one step only: a parent page that defers in turn counts
// as not object based.
bool object_based(const doc::Document& document, std::size_t page) {
  const doc::Page* p = document.page(page);
  if (!p) return false;
  if (p->liquid == doc::LiquidRule::object_based) return true;
  if (p->liquid != doc::LiquidRule::controlled_by_parent) return false;
  const std::optional<doc::ParentPage> parent = doc::parent_page_for(document, page);
  // The parent and page numbers are checked against the lists before use, so a reference past
  // their end gives false.
  if (!parent || parent->parent >= document.parents->size()) return false;
  const doc::Spread& spread = *(*document.parents)[parent->parent];
  return parent->page < spread.pages.size() && spread.pages[parent->page].liquid == doc::LiquidRule::object_based;
}

// Finds the object whose liquid controls are shown and can be clicked. It takes a selected page
// that is object based and exactly one selected item lying on that page; otherwise there is no
// target, and so no controls.
std::optional<LiquidTarget> PageTool::liquid_target(const engine::ToolContext& ctx) {
  const doc::Selection& sel = ctx.selection;
  if (!sel.page || sel.items.size() != 1) return std::nullopt;
  const doc::Document& d = *ctx.document;
  const doc::ItemId id = sel.items.front();
  if (!object_based(d, *sel.page) || d.page_of_item(id) != *sel.page) return std::nullopt;
  const doc::Item* item = d.item(id);
  const std::optional<doc::PageLoc> loc = d.page_loc(*sel.page);
  const std::optional<geom::Rect> page = page_canvas_rect(ctx, *sel.page);
  if (!item || !loc || !page) return std::nullopt;
  const geom::Rect box =
      layout_of(ctx).xf(doc::SpreadRef::doc_spread(loc->spread)).transform_rect_bbox(item->bounds());
  // An object without settings of its own counts as resizing in both directions, so the first
  // click on one of its switches sends false.
  return LiquidTarget{id, box, *page, item->extras->liquid.value_or(doc::ObjectLiquid{.resize_width = true, .resize_height = true})};
}

// The pins sit outside the middles of the box's sides, the two switches right of and above its
// centre. With a box from (100, 100) to (200, 200) and p at 10, the top pin is at (150, 90).
std::optional<ControlHit> PageTool::control_at(const engine::ToolContext& ctx, geom::Point canvas) {
  const std::optional<LiquidTarget> t = liquid_target(ctx);
  if (!t) return std::nullopt;
  const geom::Rect& b = t->box;
  const geom::Point c = b.center();
  // Converted from screen pixels, so the controls keep their size and spacing on screen at any
  // zoom.
  const double p = tol(ctx, k_pin_offset_px), r = tol(ctx, k_switch_offset_px), reach = tol(ctx, k_control_px);
  const std::array<std::pair<LiquidControl, geom::Point>, 6> controls = {{
      {LiquidControl::pin_top, {c.x, b.y0 - p}},
      {LiquidControl::pin_right, {b.x1 + p, c.y}},
      {LiquidControl::pin_bottom, {c.x, b.y1 + p}},
      {LiquidControl::pin_left, {b.x0 - p, c.y}},
      {LiquidControl::resize_width, {c.x + r, c.y}},
      {LiquidControl::resize_height, {c.x, c.y - r}},
  }};
  // On a small box the circles can overlap; the first in list order is then taken, which puts pins
  // before switches.
  for (const auto& [control, at] : controls)
    if (at.distance(canvas) <= reach) return ControlHit{t->item, t->liquid, control};
  return std::nullopt;
}

engine::Cursor PageTool::cursor(const engine::ToolContext& ctx, geom::Point at, engine::Mods) {
  // During a resize the cursor stays that of the grabbed handle, whatever the pointer passes over.
  if (state_ != k_idle) return handle_cursor(handle_);
  if (control_at(ctx, at)) return engine::Cursor::hand;
  if (ctx.selection.page)
    if (const std::optional<geom::Rect> r = page_canvas_rect(ctx, *ctx.selection.page))
      if (const std::optional<std::uint8_t> h = handle_at(ctx, *r, at)) return handle_cursor(*h);
  return engine::Cursor::arrow;
}

Actions PageTool::pointer(const engine::ToolContext& ctx, const engine::PointerEvent& e) {
  switch (e.phase) {
    case engine::PointerPhase::hover:
      // 1.
      hovered_.reset();
      // The reset above clears the last control, so the tip goes away once the pointer leaves it.
      if (const std::optional<ControlHit> c = control_at(ctx, e.pos)) hovered_ = {c->item, c->control};
      hover_point_ = e.pos;
      return {};
    case engine::PointerPhase::down: return press(ctx, e);
    case engine::PointerPhase::drag:
      // A press that selected a page or switched a setting left the state idle, so drags after it
      // do nothing.
      if (state_ == k_idle) return {};
      return resize_step(ctx, e);
    case engine::PointerPhase::up: {
      // 6. Only a gesture that held Alt somewhere keeps the new size: a plain drag only shows it.
      if (state_ == k_idle) return {};
      // Read before the state goes back to idle. Alt held only at the release counts as well.
      const bool keep = state_ == 1 || e.mods.alt;
      state_ = k_idle;
      if (keep) return {act::Commit{}};
      return {act::Cancel{}};
    }
    case engine::PointerPhase::double_click: {
      // 7.
      const std::optional<std::size_t> page = page_at(ctx, e.pos);
      const doc::Page* p = page ? ctx.document->page(*page) : nullptr;
      // Covers a double click off every page, where there is no size to offer.
      if (!p) return {};
      return {act::Dialog{"cmd:layout.pageSize",
                          Value{{"pages", one_based(*page)}, {"width", p->width}, {"height", p->height}}}};
    }
  }
  return {};
}

Actions PageTool::press(const engine::ToolContext& ctx, const engine::PointerEvent& e) {
  const doc::Document& d = *ctx.document;
  const doc::Selection& sel = ctx.selection;
  // 2.
  if (sel.page)
    if (const std::optional<geom::Rect> r = page_canvas_rect(ctx, *sel.page))
      if (const std::optional<std::uint8_t> h = handle_at(ctx, *r, e.pos)) {
        // Not null here: page_canvas_rect has already returned none for a page the document lacks.
        const doc::Page* page = d.page(*sel.page);
        page_ = *sel.page;
        handle_ = *h;
        // current_ is set too, since the size label is drawn there before the first drag arrives.
        press_ = current_ = e.pos;
        // The starting size is kept because the previews change the page in the document;
        // measuring from the previewed size would add the displacement again at each step.
        start_width_ = page->width;
        start_height_ = page->height;
        // 1 means Alt has been held during this gesture, 0 that it has not yet.
        state_ = e.mods.alt ? 1 : 0;
        return {act::Begin{"Resize Page"}};
      }
  // 3.
  if (const std::optional<ControlHit> c = control_at(ctx, e.pos)) {
    const auto [key, on] = setting(c->liquid, c->control);
    Value params{{"ids", Value::array({c->item.value})}};
    // Sends the opposite of the setting now in force, so each click switches it.
    params[std::string(key)] = !on;
    return {act::Execute{"liquid.object", std::move(params)}};
  }
  // 4.
  const std::optional<std::size_t> page = page_at(ctx, e.pos);
  std::vector<doc::ItemId> ids;
  // Objects are picked only on an object based page, and only if they belong to the pressed page.
  // An object that reaches over from a neighbouring page is ignored and the page alone is
  // selected.
  if (page && object_based(d, *page))
    if (const std::optional<ItemHit> under = hit(ctx, e.pos); under && d.page_of_item(under->item) == *page)
      ids.push_back(under->item);
  // Pressing what is already selected sends no command.
  if (page == sel.page && sel.items == ids) return {};
  Value ids_json = Value::array();
  for (const doc::ItemId id : ids) ids_json.push_back(id.value);
  return {act::Execute{"layout.selectPage",
                       Value{{"page", page ? Value(*page + 1) : Value(nullptr)}, {"ids", std::move(ids_json)}}}};
}

Actions PageTool::resize_step(const engine::ToolContext& ctx, const engine::PointerEvent& e) {
  // 5.
  current_ = e.pos;
  // Set but never cleared during the drag, so letting go of Alt later still keeps the new size.
  if (e.mods.alt) state_ = 1;
  const std::optional<doc::PageLoc> loc = ctx.document->page_loc(page_);
  if (!loc) return {};
  // The displacement since the press, in the units of the page's spread, as the page's width and
  // height are.
  const geom::Vec2 d = layout_of(ctx).delta_to_spread(doc::SpreadRef::doc_spread(loc->spread), current_.x - press_.x,
                                                      current_.y - press_.y);
  const int column = handle_ % 3, row = handle_ / 3;
  // On the left and top edges moving outwards is negative, hence the sign: handle 3 dragged by -20
  // turns a width of 612 into 632. A handle in the middle column leaves the width alone, one in
  // the middle row the height.
  const double dw = column == 0 ? -d.x : column == 2 ? d.x : 0.0;
  const double dh = row == 0 ? -d.y : row == 2 ? d.y : 0.0;
  // fmax, unlike std::max, turns a size that is not a number into the floor.
  double w = std::fmax(start_width_ + dw, k_min_side), h = std::fmax(start_height_ + dh, k_min_side);
  if (e.mods.shift) {
    const double kw = w / start_width_, kh = h / start_height_;
    // An edge handle scales by its own axis, a corner by the axis that changed more. A 600 by 800
    // page dragged by (60, 40) at handle 8 has factors 1.1 and 1.05, so it becomes 660 by 880.
    const double k = column == 1 ? kh : row == 1 ? kw : std::fabs(kh - 1.0) > std::fabs(kw - 1.0) ? kh : kw;
    // The floor is applied again because scaling can push the other side below it; at the floor
    // the proportions are no longer kept.
    w = std::fmax(start_width_ * k, k_min_side);
    h = std::fmax(start_height_ * k, k_min_side);
  }
  // The anchor is the number of the opposite handle: 0 for handle 8, 7 for handle 1.
  return {act::Preview{"layout.pageSize",
                       Value{{"pages", one_based(page_)}, {"width", w}, {"height", h}, {"anchor", 8 - handle_}}}};
}

std::vector<engine::Overlay> PageTool::overlays(const engine::ToolContext& ctx) {
  const doc::Document& d = *ctx.document;
  const doc::Selection& sel = ctx.selection;
  // Without a selected page nothing is drawn: the handles, the rule's name and the controls all
  // belong to that page.
  if (!sel.page) return {};
  const std::optional<geom::Rect> r = page_canvas_rect(ctx, *sel.page);
  const doc::Page* page = d.page(*sel.page);
  if (!r || !page) return {};
  std::vector<engine::Overlay> out;
  // 1., 2.
  out.emplace_back(engine::overlay::HandleBox{*r});
  out.emplace_back(engine::overlay::Hint{{r->x0, r->y0 - tol(ctx, k_hint_px)}, std::string(rule_name(page->liquid))});
  // 3.
  if (const std::optional<LiquidTarget> t = liquid_target(ctx)) {
    const doc::ObjectLiquid& l = t->liquid;
    out.emplace_back(engine::overlay::LiquidPins{
        t->page, t->box, l.resize_width, l.resize_height, {l.pin_top, l.pin_right, l.pin_bottom, l.pin_left}});
    // The selection may have changed since the last hover, so the tip needs the same object. Its
    // text follows the setting as it is now and changes after a click without another hover.
    if (hovered_ && hovered_->first == t->item)
      out.emplace_back(engine::overlay::Tip{hover_point_,
                                            std::string(tip(hovered_->second, setting(l, hovered_->second).second))});
  }
  // 4. During the preview the document holds the previewed size.
  if (state_ != k_idle)
    if (const doc::Page* resized = d.page(page_))
      out.emplace_back(engine::overlay::Label{
          current_, "W: " + geom::format_measure(resized->width, d.settings.horizontal_units) +
                        "\nH: " + geom::format_measure(resized->height, d.settings.vertical_units)});
  return out;
}

}  // namespace vt::tools::nav
