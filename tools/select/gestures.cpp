/*
 * Turns presses, double clicks and releases of the selection tools into actions and keeps the
 * state between them. A press picks one alternative for drag_, the drag steps work from it, and
 * release takes it out and either commits, selects or does nothing. Gestures that change the
 * document open with a Begin, at the press or, for a move, once the drag starts, and the release
 * ends them with a Commit. Text loaded from a frame's port takes over the pointer until it is
 * placed or dropped. The direct tool shares all this but skips ports, handles and rotation.
 */
#include "base/json.h"

#include <cmath>

#include "tools/context.h"
#include "tools/create.h"
#include "tools/layout.h"
#include "tools/select/select.h"
#include "tools/select/select_internal.h"
#include "tools/snap/snap.h"

namespace vt::tools::select {
namespace {

using base::json::Value;
using engine::Actions;
using engine::PointerEvent;
using engine::PointerPhase;
namespace act = engine::action;

}  // namespace

// Starts from an explicit array, so no ids give an empty list, which is what clears a selection.
Value ids_json(std::span<const doc::ItemId> ids) {
  Value out = Value::array();
  for (const doc::ItemId id : ids) out.push_back(id.value);
  return out;
}

engine::Action execute(std::string_view command, Value params) {
  return act::Execute{std::string(command), std::move(params)};
}

// Leaves "content" out; callers that mean a frame's content add it to the result.
Value select_ids(std::span<const doc::ItemId> ids) { return Value{{"ids", ids_json(ids)}}; }

// The order matters: double clicks are tried first so that they can act on a port even while text
// is loaded, then loaded text takes the event, and only then does the ordinary gesture see it.
Actions SelectionTool::pointer(const engine::ToolContext& ctx, const PointerEvent& e) {
  // Corner mode belongs to one item and ends as soon as the selection is anything but that item
  // alone.
  if (corners_item_ && !(ctx.selection.items.size() == 1 && ctx.selection.items.front() == *corners_item_))
    corners_item_.reset();
  const bool pressing = e.phase == PointerPhase::down || e.phase == PointerPhase::double_click;
  // The second click may arrive as a plain press or as a double click event; both are tried the
  // same way.
  if (pressing && e.click_count() == 2) {
    bool done = false;
    Actions out = double_click(ctx, e, done);
    if (done) return out;
  }
  if (!direct_ && loaded_) {
    // The document may have changed since the text was picked up. If it no longer resolves, the
    // event is treated as an ordinary one.
    loaded_ = loaded_->resolve(*ctx.document);
    if (loaded_) return with_loaded(ctx, e);
  }
  switch (e.phase) {
    case PointerPhase::down: return press(ctx, e);
    case PointerPhase::drag: return pointer_drag(ctx, e);
    case PointerPhase::up: return release(ctx, e);
    case PointerPhase::hover:
    case PointerPhase::double_click: return {};
  }
  return {};
}

// Tries its targets in order, and the first that fits ends the event, even when it has no command
// to send. If none fits, done stays true for a double click event but turns false for a press,
// which then goes on as a normal press.
Actions SelectionTool::double_click(const engine::ToolContext& ctx, const PointerEvent& e, bool& done) {
  done = true;
  const doc::Document& d = *ctx.document;
  if (!direct_) {
    // 1. A port: break the thread there.
    if (const std::optional<thread::Port> port = thread::port_at(ctx, e.pos)) {
      // The first click of the pair has already loaded the text at this port, so it must be let go
      // before the thread is broken.
      loaded_.reset();
      drag_ = drag::Idle{};
      if (const std::optional<thread::Command> c = thread::unthread_at_port(d, port->frame, port->side))
        return {execute(c->id, *c->params)};
      return {};
    }
    // 2.
    if (loaded_) {
      loaded_ = loaded_->resolve(d);
      if (loaded_) return with_loaded(ctx, e);
    }
    // 3. A handle fits the frame to its content, along the axis the handle pulls.
    if (const std::optional<std::uint8_t> h = handle_at(ctx, e.pos)) {
      drag_ = drag::Idle{};
      std::string_view axis = "both";
      // Odd handles are the sides and pull one axis; corners fit both.
      if (*h % 2 == 1) {
        bool across = false;
        if (!ctx.selection.items.empty())
          if (const doc::Item* first = d.item(ctx.selection.items.front()))
            if (const std::optional<geom::Affine> xf = item_canvas_xf(ctx, first->id)) {
              const geom::Affine m = *xf * first->xf;
              // True when the first selected item is shown nearer to a quarter turn than upright,
              // so that its own width runs up the screen.
              across = std::fabs(m.b) > std::fabs(m.a);
            }
        const bool vertical_handle = *h == 1 || *h == 5;
        // The command wants the frame's own axis. Handle 1 means height on an upright frame and
        // width on one turned by 90 degrees, as across then cancels vertical_handle.
        axis = (vertical_handle != across) ? "height" : "width";
      }
      return {execute("object.fit", Value{{"mode", "fitFrameToContent"}, {"axis", axis}})};
    }
  }
  // 4. A text frame, even inside a group: the caret goes there.
  if (const std::optional<ItemHit> text = hit_text_frame(ctx, e.pos)) {
    drag_ = drag::Idle{};
    const std::optional<SpreadPoint> under = layout_of(ctx).spread_at(e.pos);
    // The caret's point is in the coordinates of the spread under the pointer, and stays in canvas
    // ones if there is none.
    const geom::Point at = under ? under->at : e.pos;
    return {act::SetTool{"type"},
            execute("text.placeCaret", Value{{"frame", text->item.value}, {"point", Value::array({at.x, at.y})}})};
  }
  // 5. A frame with content: between the frame and its content.
  if (!direct_)
    if (const std::optional<ItemHit> under = hit(ctx, e.pos))
      if (const std::optional<doc::ItemId> top = d.top_level_of(under->item); top && holds_content(d.item(*top))) {
        drag_ = drag::Idle{};
        // Goes back to the frame only when this very item's content is selected; otherwise the
        // content is taken.
        const bool content = !(ctx.selection.content && ctx.selection.contains(*top));
        Value params = select_ids(std::span(&*top, 1));
        params["content"] = content;
        return {execute("selection.set", std::move(params))};
      }
  // 6.
  done = e.phase == PointerPhase::double_click;
  return {};
}

// Handles the pointer while text is loaded. Callers must have resolved loaded_ first, since the
// release uses it unchecked. A press on a port loads from there instead; any other press is only
// remembered, and the release decides what is done with the text.
Actions SelectionTool::with_loaded(const engine::ToolContext& ctx, const PointerEvent& e) {
  switch (e.phase) {
    case PointerPhase::down:
    case PointerPhase::double_click:
      if (const std::optional<thread::Port> port = thread::port_at(ctx, e.pos)) {
        loaded_ = thread::Loaded(port->frame, port->side);
        drag_ = drag::Idle{};
      } else {
        drag_ = drag::LoadedPress{e.pos, e.pos};
      }
      return {};
    case PointerPhase::drag:
      if (auto* p = std::get_if<drag::LoadedPress>(&drag_)) p->current = e.pos;
      return {};
    case PointerPhase::hover: return {};
    case PointerPhase::up: {
      const SelectDrag was = std::exchange(drag_, drag::Idle{});
      const auto* p = std::get_if<drag::LoadedPress>(&was);
      // A press on a port leaves drag_ idle, so its release ends here and the text stays loaded.
      if (!p) return {};
      const std::optional<thread::Click> click = loaded_->click(ctx, e.mods, p->start, e.pos);
      // Text stays loaded only if the click gave a command and the modifiers ask for it. A click
      // that gave none drops the text as well.
      if (click && thread::stays_loaded(e.mods)) loaded_->keep(*click);
      else loaded_.reset();
      if (!click) return {};
      return {execute(click->command.id, *click->command.params)};
    }
  }
  return {};
}

// The tests run from the most specific target to the least, and the first hit wins, so moving one
// changes what a press on overlapping targets does. Each hit leaves drag_ in the state that
// pointer_drag and release go on from.
Actions SelectionTool::press(const engine::ToolContext& ctx, const PointerEvent& e) {
  // A press may follow another without a release between them, and must not inherit its pending
  // click.
  pending_toggle_.reset();
  pending_key_.reset();
  const doc::Document& d = *ctx.document;
  const geom::Point p = e.pos;
  // A press on a selected text frame's port picks up its text.
  if (!direct_)
    if (const std::optional<thread::Port> port = thread::port_at(ctx, p)) {
      loaded_ = thread::Loaded(port->frame, port->side);
      // Idle, so that the release after picking up the text does nothing.
      drag_ = drag::Idle{};
      return {};
    }
  // 1. A bracket of text on a path.
  if (!e.mods.shift)
    if (const std::optional<BracketHit> b = bracket_at(ctx, direct_, p)) {
      drag_ = drag::BracketDrag{b->item, b->end};
      // The gesture opens at the press itself, so a click without a drag sends a Begin and then a
      // Commit.
      return {act::Begin{"Move Bracket"}};
    }
  // 2. The direct tool takes anchors and direction handles of the selection, or an anchor point of
  // an unselected item, which it selects on the way.
  if (direct_) {
    // Anchors of the selection go first, so one lying over another item's anchor is the one taken.
    std::optional<AnchorHit> anchor = anchor_at_in(ctx, ctx.selection.items, p);
    Actions out;
    if (!anchor && !e.mods.shift)
      if (const std::optional<ItemHit> under = hit_member(ctx, p); under && !ctx.selection.contains(under->item))
        if (const std::optional<AnchorHit> own = anchor_at_in(ctx, std::span(&under->item, 1), p);
            own && own->handle.empty()) {
          anchor = own;
          // The selection has to change before the Begin below is added, so that the item is
          // selected when its anchor starts to move.
          out.push_back(execute("selection.set", select_ids(std::span(&under->item, 1))));
        }
    if (anchor) {
      drag::AnchorDrag state{.spread = std::nullopt, .at = {}, .item = anchor->item, .subpath = anchor->subpath, .anchor = anchor->anchor,
                             .handle = anchor->handle, .start = p};
      // If no place on a spread is found, spread stays empty and anchor_step moves by the canvas
      // distance without snapping.
      if (const auto at = anchor_spread_point(d, anchor->item, anchor->subpath, anchor->anchor)) {
        state.spread = at->first;
        state.at = at->second;
      }
      drag_ = state;
      out.push_back(act::Begin{anchor->handle.empty() ? "Move Anchor" : "Move Direction Handle"});
      return out;
    }
  }
  // 3. A content handle.
  if (const std::optional<ContentHandle> ch = content_handle_at(ctx, p)) {
    const std::optional<doc::ItemLoc> loc = d.find(ch->item);
    const std::optional<geom::Rect> cb = content_bounds(ctx);
    // If either is missing, the press falls through to the tests below.
    if (loc && cb) {
      // Handles are hit as they appear on screen, while the drag works in the spread's
      // coordinates; on a turned spread the number has to be changed to match, just as the box is.
      drag_ = drag::ResizingContent{loc->spread, ch->item, spread_handle(ch->handle, quarter_turns(ctx, loc->spread)),
                                    to_spread_box(ctx, loc->spread, *cb)};
      return {act::Begin{"Resize Content"}};
    }
  }
  // 4. Live corners: a diamond in corner mode, else the switch that turns corner mode on.
  if (std::optional<DiamondHit> diamond = diamond_at(ctx, p)) {
    // An Alt click changes the corner at once, and the idle state keeps a following drag from
    // doing more.
    if (e.mods.alt) {
      drag_ = drag::Idle{};
      return {execute("object.cornerOptions",
                      corners::params(diamond->frame.id, diamond->frame.cycled(diamond->diamond, e.mods.shift)))};
    }
    drag_ = drag::CornerDrag{std::move(diamond->frame), diamond->diamond, p};
    return {act::Begin{"Corner Options"}};
  }
  if (const std::optional<corners::LiveFrame> frame = widget_at(ctx, p)) {
    // Remembering the item is what turns corner mode on; no command is needed, only word that the
    // press was used.
    corners_item_ = frame->id;
    drag_ = drag::Idle{};
    return {act::Handled{}};
  }
  const std::optional<std::uint8_t> handle = direct_ ? std::nullopt : handle_at(ctx, p);
  // 5. Just outside a corner: rotate about the centre.
  if (!direct_ && !handle)
    if (const std::optional<geom::Point> pivot = rotate_zone(ctx, p)) {
      // The direction at the press is stored, so the turn starts from zero wherever the zone is
      // grabbed.
      drag_ = drag::Rotating{snap::reference_rotation(ctx), *pivot, std::atan2(p.y - pivot->y, p.x - pivot->x)};
      return {act::Begin{"Rotate"}};
    }
  // 6. A selection handle.
  if (handle && !ctx.selection.items.empty())
    if (const std::optional<geom::Rect> bounds = selection_bounds(ctx))
      if (const std::optional<doc::ItemLoc> loc = d.find(ctx.selection.items.front())) {
        drag_ = drag::Resizing{loc->spread, spread_handle(*handle, quarter_turns(ctx, loc->spread)),
                               to_spread_box(ctx, loc->spread, *bounds)};
        return {act::Begin{"Resize"}};
      }
  // 7. A content grabber selects the frame's content.
  if (!direct_ && !e.mods.shift)
    if (const std::optional<GrabberPoint> g = grabber_at(ctx, p)) {
      // Counts as a press on the selection and its content, so a drag from here moves the content
      // right away.
      drag_ = drag::Press{p, true, true};
      const bool already = ctx.selection.content && ctx.selection.items.size() == 1 &&
                           ctx.selection.items.front() == g->item;
      if (already) return {};
      Value params = select_ids(std::span(&g->item, 1));
      params["content"] = true;
      return {execute("selection.set", std::move(params))};
    }
  // The direct tool works on the group member under the pointer, the other on whole groups.
  const std::optional<ItemHit> under = direct_ ? hit_member(ctx, p) : hit(ctx, p);
  // 8. A parent-page item shown on the page becomes the page's own.
  if (e.mods.cmd && e.mods.shift && !under)
    if (const std::optional<ParentItemHit> parent = hit_parent_on_page(ctx, p)) {
      // Marked as on the selection, so a drag can carry on and move what is selected by then; with
      // nothing selected it becomes a marquee.
      drag_ = drag::Press{p, true, false};
      return {execute("layout.overrideParentItems", Value{{"page", parent->page}, {"ids", ids_json(std::span(&parent->item, 1))}})};
    }
  // 9. Empty canvas.
  if (!under) {
    corners_item_.reset();
    drag_ = drag::Press{p, false, false};
    // With Shift the selection is kept, for a marquee that adds to it.
    if (e.mods.shift) return {};
    return {execute("selection.set", select_ids({}))};
  }
  // 10. An item.
  const doc::ItemId target = direct_ ? under->item : d.top_level_of(under->item).value_or(under->item);
  const bool selected = ctx.selection.contains(target);
  Actions out;
  if (e.mods.shift) {
    // Taking a selected item out waits for the release, because the same press may start a drag of
    // the whole selection. An unselected item is added at once, ready to be dragged along.
    if (selected) pending_toggle_ = target;
    else out.push_back(execute("selection.toggle", Value{{"id", target.value}}));
  } else if (!selected) {
    Value params = select_ids(std::span(&target, 1));
    params["content"] = direct_;
    out.push_back(execute("selection.set", std::move(params)));
  } else if (!direct_) {
    // With several items selected, a plain click on one makes it the key item, but only at the
    // release, so that a drag still moves them all.
    if (ctx.selection.items.size() >= 2) pending_key_ = target;
  } else if (!ctx.selection.content && (ctx.selection.items.size() >= 2 || holds_content(d.item(target)))) {
    // The direct tool narrows the selection to this item and goes to its content.
    Value params = select_ids(std::span(&target, 1));
    params["content"] = true;
    out.push_back(execute("selection.set", std::move(params)));
  }
  drag_ = drag::Press{p, true, direct_ ? true : on_selected_content(ctx, p)};
  return out;
}

// Everything is taken out of the members first, so the tool is idle again whichever way this
// returns. Pending clicks count only if the gesture is still a press.
Actions SelectionTool::release(const engine::ToolContext& ctx, const PointerEvent& e) {
  const std::optional<doc::ItemId> toggle = std::exchange(pending_toggle_, std::nullopt);
  const std::optional<doc::ItemId> key = std::exchange(pending_key_, std::nullopt);
  const SelectDrag was = std::exchange(drag_, drag::Idle{});
  feedback_.clear();
  if (std::holds_alternative<drag::Moving>(was) || std::holds_alternative<drag::Resizing>(was) ||
      std::holds_alternative<drag::ResizingContent>(was) || std::holds_alternative<drag::Rotating>(was) ||
      std::holds_alternative<drag::AnchorDrag>(was) || std::holds_alternative<drag::BracketDrag>(was) ||
      std::holds_alternative<drag::CornerDrag>(was))
    return {act::Commit{}};
  // Uses the corner of the last drag event and the Shift key as it is now, not as it was at the
  // press.
  if (const auto* m = std::get_if<drag::Marquee>(&was)) return marquee(ctx, geom::Rect::from_points(m->start, m->current), e.mods.shift);
  if (std::holds_alternative<drag::Press>(was)) {
    // press sets the toggle with Shift and the key item without it, so both never wait at once.
    if (toggle) return {execute("selection.toggle", Value{{"id", toggle->value}})};
    if (key) return {execute("selection.key", Value{{"id", key->value}})};
  }
  return {};
}

// Items come first, and guides are looked for only when no item was hit, so a marquee never
// selects both.
Actions SelectionTool::marquee(const engine::ToolContext& ctx, const geom::Rect& r, bool add) {
  const std::vector<doc::ItemId> hits = marquee_hits(ctx, r);
  if (!hits.empty()) {
    Value params = select_ids(hits);
    params["add"] = add;
    return {execute("selection.set", std::move(params))};
  }
  const std::vector<doc::GuideSel> guides = guides_crossing(ctx, r);
  if (!guides.empty()) {
    Value list = Value::array();
    for (const doc::GuideSel& g : guides)
      list.push_back(Value{{"spread", spread_json(g.spread)}, {"page", g.page}, {"index", g.index}});
    return {execute("guide.select", Value{{"guides", std::move(list)}, {"add", add}})};
  }
  // Nothing was hit: an empty list clears the selection, unless add asks to keep it.
  Value params = select_ids({});
  params["add"] = add;
  return {execute("selection.set", std::move(params))};
}

}  // namespace vt::tools::select
