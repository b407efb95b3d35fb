// The type tool's pointer: presses that place the caret, extend or select units, empty-frame clicks,
// new text frames drawn on the canvas, table border drags and dragged rows or columns.

#include "tools/text/text.h"

#include "base/json.h"

#include <cmath>

#include "doc/document.h"
#include "doc/item.h"
#include "doc/story.h"
#include "doc/table_grid.h"
#include "engine/compose_seams.h"
#include "compose/composed.h"
#include "compose/table.h"
#include "tools/context.h"
#include "tools/create.h"
#include "tools/frame/frame.h"
#include "tools/layout.h"
#include "tools/snap/snap.h"

namespace vt::tools::text {
namespace {

using base::json::Value;
namespace act = engine::action;

Value point_json(geom::Point p) { return Value::array({p.x, p.y}); }

// Filters out NaN and infinity, which a nearly degenerate transform can produce.
bool finite(geom::Point p) noexcept { return std::isfinite(p.x) && std::isfinite(p.y); }

/// The press has travelled the threshold; a distance equal to it counts as moved.
bool moved(const engine::ToolContext& ctx, geom::Point from, geom::Point to) {
  return (to - from).hypot() >= tol(ctx, k_drag_threshold_px);
}

/// The point in the nearest spread's coordinates, or the canvas point without a laid-out spread.
geom::Point spread_point(const engine::ToolContext& ctx, geom::Point canvas) {
  if (const std::optional<SpreadPoint> under = layout_of(ctx).spread_at(canvas)) return under->at;
  return canvas;
}

/// The unit a series of clicks selects, from 2 clicks on.
std::string_view unit_of(std::uint8_t clicks) noexcept {
  if (clicks == 2) return "word";
  if (clicks == 3) return "line";
  if (clicks == 4) return "paragraph";
  return "story";
}

// The parameters shared by the caret, selection and release commands. Callers pass a point that
// spread_point has already converted, not a raw canvas point.
Value frame_point(doc::ItemId frame, geom::Point at) {
  Value params = Value::object();
  params["frame"] = frame.value;
  params["point"] = point_json(at);
  return params;
}

engine::Action execute(std::string_view command, Value params) {
  return act::Execute{std::string(command), std::move(params)};
}

/// Whole rows or whole columns of a table of the document are selected.
bool whole_lines_selected(const engine::ToolContext& ctx) {
  const std::optional<doc::TableSel>& cells = ctx.selection.cells;
  // A selection that names a story or table the document does not have counts as no whole lines.
  if (!cells) return false;
  const doc::Story* story = ctx.document->story(cells->story);
  if (!story) return false;
  const auto it = story->tables.find(cells->table);
  if (it == story->tables.end()) return false;
  const doc::Table& table = *it->second;
  const doc::CellRange& r = cells->range;
  // Both ends of the range are inclusive: in a table of 4 columns, c0 = 0 and c1 = 3 span the full
  // width, so whole rows are selected. The second half tests whole columns the same way.
  return (r.c0 == 0 && r.c1 + 1 == table.ncols()) || (r.r0 == 0 && r.r1 + 1 == table.nrows());
}

}  // namespace

// The flag changes nothing in how presses and drags are handled; it only travels as a parameter of
// the frame that draw_frame creates.
TypeTool TypeTool::vertical() {
  TypeTool tool;
  tool.vertical_ = true;
  return tool;
}

// [SECTION] Border hit

std::optional<TableBorderHit> border_at(const engine::ToolContext& ctx, geom::Point canvas) {
  // 1.
  const std::optional<ItemHit> h = hit(ctx, canvas);
  if (!h) return std::nullopt;
  const doc::Document& d = *ctx.document;
  const doc::Item* item = d.item(h->item);
  // A locked frame offers no border to drag, so a press on one falls through to the caret handling
  // in press.
  if (!item || item->locked) return std::nullopt;
  const doc::TextFrame* frame = item->text_frame();
  if (!frame) return std::nullopt;
  // 2.
  const doc::Story* story = d.story(frame->story);
  // Stories without tables leave here, before the composition is asked for.
  if (!story || story->tables.empty()) return std::nullopt;
  // 3.
  const std::optional<geom::Affine> m = text_canvas_xf(ctx, h->item);
  if (!m) return std::nullopt;
  const double det = m->determinant();
  // A frame squeezed to almost no area has no usable inverse, so the canvas point could not be
  // carried into text coordinates.
  if (!std::isfinite(det) || !(std::fabs(det) > 1e-12)) return std::nullopt;
  // 4.
  const geom::Affine to_text = m->inverse();
  const geom::Point at = to_text.apply(canvas);
  if (!finite(at)) return std::nullopt;
  // 5.
  if (!ctx.cache) return std::nullopt;
  const compose::SharedComposition c = engine::story_composition(*ctx.cache, ctx.document, frame->story);
  if (!c) return std::nullopt;
  // hit_border takes the frame's position in the composed story's list, not its item id, so the id
  // is looked up first.
  std::optional<std::size_t> index;
  for (std::size_t k = 0; k < c->frames.size() && !index; ++k)
    if (c->frames[k].frame == h->item) index = k;
  if (!index) return std::nullopt;
  // 6.
  std::vector<const doc::Table*> tables;
  tables.reserve(story->tables.size());
  // These are borrowed pointers into the story's tables, used only for the call below.
  for (const auto& [key, table] : story->tables) tables.push_back(&*table);
  // The square root of the determinant's size is the mean scale from text to canvas. With a scale
  // of 2 both ways the determinant is 4, so a canvas tolerance of 6 becomes 3 in text units and
  // the grab zone keeps its size on the canvas.
  const double tolerance = tol(ctx, k_border_px) / std::sqrt(std::fabs(det));
  const std::optional<compose::table::BorderHit> b = compose::table::hit_border(*c, *index, tables, at, tolerance);
  if (!b) return std::nullopt;
  // 7. The border moves along the text's x axis (a column) or its y axis (a row).
  const geom::Vec2 axis = m->apply_vec(b->column ? geom::Vec2{1.0, 0.0} : geom::Vec2{0.0, 1.0});
  TableBorderHit out;
  // The inverse and the pressed point are kept, so drag_border measures the whole drag in the
  // coordinates of the press, even while previews change the table.
  out.to_text = to_text;
  out.at = at;
  out.frame = h->item;
  out.story = frame->story;
  out.table = b->table;
  out.index = b->index;
  out.column = b->column;
  // Only columns of a right-to-left table are reversed; rows never are.
  out.reversed = b->column && b->rtl;
  // In a frame turned by 90 degrees a column's axis (1, 0) lands on the canvas's vertical, so the
  // cursor becomes the vertical one. An exact tie counts as horizontal.
  out.horizontal = std::fabs(axis.x) >= std::fabs(axis.y);
  return out;
}

// [SECTION] Cursor

engine::Cursor TypeTool::cursor(const engine::ToolContext& ctx, geom::Point at, engine::Mods) {
  const auto resize = [](bool horizontal) { return horizontal ? engine::Cursor::resize_h : engine::Cursor::resize_v; };
  // The border comes before the plain press because press_ is set during a border drag too. The
  // stored hit is used, so the cursor stays the same when the pointer leaves the border.
  if (border_) return resize(border_->hit.horizontal);
  if (press_) return engine::Cursor::text;
  if (const std::optional<TableBorderHit> b = border_at(ctx, at)) return resize(b->horizontal);
  return engine::Cursor::text;
}

// [SECTION] Events

engine::Actions TypeTool::pointer(const engine::ToolContext& ctx, const engine::PointerEvent& event) {
  switch (event.phase) {
    case engine::PointerPhase::down:
    case engine::PointerPhase::double_click: return press(ctx, event);
    case engine::PointerPhase::drag: return drag(ctx, event);
    case engine::PointerPhase::up: return release(ctx, event);
    case engine::PointerPhase::hover: return {};
  }
  return {};
}

// Decides what the gesture is and records it in one of border_, cell_drag_, pending_click_ or
// text_press_; drag and release then act on whichever is set. When none is set, press_ alone
// remains, and a drag draws a new frame.
engine::Actions TypeTool::press(const engine::ToolContext& ctx, const engine::PointerEvent& event) {
  // 1. Whatever an earlier press left behind is dropped.
  press_ = event.pos;
  creating_ = false;
  text_press_.reset();
  pending_click_.reset();
  cell_drag_.reset();
  unit_.reset();
  border_.reset();
  // 2. A double-click event is the second press of a series, never the start of a border drag.
  if (event.phase == engine::PointerPhase::down) {
    if (std::optional<TableBorderHit> b = border_at(ctx, event.pos)) {
      // Nothing is begun yet: a press on a border without movement must leave no interaction open.
      border_ = Border{std::move(*b), false};
      return {};
    }
  }
  // 3. A locked text frame still takes the caret; an empty frame only when it is unlocked.
  const std::optional<ItemHit> h = hit(ctx, event.pos);
  // The early returns here and below keep press_, so a drag from empty canvas or from an item that
  // takes no text still draws a frame.
  if (!h) return {};
  const doc::Item* item = ctx.document->item(h->item);
  if (!item) return {};
  const bool empty = std::holds_alternative<doc::Content::Unassigned>(item->content.kind);
  if (!item->is_text_frame() && !(empty && !item->locked)) return {};
  // 4.
  const geom::Point p = spread_point(ctx, event.pos);
  const std::uint8_t clicks = event.click_count();
  // 5.
  if (clicks == 1 && event.mods.shift) {
    // Remembering the frame lets the following drag go on extending the selection. Shift matters
    // for a single click only; with more clicks the unit selection below wins.
    text_press_ = h->item;
    return {execute("text.extendTo", frame_point(h->item, p))};
  }
  // 6.
  if (clicks == 1) {
    // With whole rows or columns selected, the press may start moving them or may be a plain
    // click. Only the distance at release tells which, so no command is sent yet.
    if (whole_lines_selected(ctx)) {
      cell_drag_ = FramePoint{h->item, p};
      return {};
    }
    if (!item->is_text_frame()) {
      // An empty frame waits as well, since the same press may grow into drawing a new frame over
      // it.
      pending_click_ = FramePoint{h->item, p};
      return {};
    }
    text_press_ = h->item;
    return {execute("text.placeCaret", frame_point(h->item, p))};
  }
  // 7.
  text_press_ = h->item;
  // The unit is kept so that the drag extends by it too: after a double click, each text.extendTo
  // carries "word".
  unit_ = unit_of(clicks);
  Value params = frame_point(h->item, p);
  params["unit"] = std::string(*unit_);
  return {execute("text.selectAt", std::move(params))};
}

engine::Actions TypeTool::drag(const engine::ToolContext& ctx, const engine::PointerEvent& event) {
  // A drag without a press is ignored; the helpers below dereference press_ and rely on this
  // check.
  if (!press_) return {};
  // 1.
  if (border_) return drag_border(ctx, event);
  // 2. Dropping rows or placing the caret is decided at the release.
  if (cell_drag_) return {};
  // 3. No threshold: the selection follows from the first step.
  if (text_press_) {
    Value params = frame_point(*text_press_, spread_point(ctx, event.pos));
    if (unit_) params["unit"] = std::string(*unit_);
    return {execute("text.extendTo", std::move(params))};
  }
  // 4.
  return draw_frame(ctx, event);
}

engine::Actions TypeTool::drag_border(const engine::ToolContext& ctx, const engine::PointerEvent& event) {
  Border& b = *border_;
  // a.
  if (!b.begun && !moved(ctx, *press_, event.pos)) return {};
  // b.
  const geom::Point now = b.hit.to_text.apply(event.pos);
  // The delta is the total since the press, not since the last event. A column border pressed at x
  // = 100 and now at 112 gives 12, or -12 when reversed.
  double delta = b.hit.column ? now.x - b.hit.at.x : now.y - b.hit.at.y;
  if (b.hit.reversed) delta = -delta;
  // This return stands before the Begin, so an unusable delta opens no interaction.
  if (!std::isfinite(delta)) return {};
  // c.
  engine::Actions out;
  // Begin goes out once, ahead of the first preview. The begun flag is what tells release to
  // commit and Escape to cancel.
  if (!b.begun) {
    b.begun = true;
    out.push_back(act::Begin{b.hit.column ? "Resize Column" : "Resize Row"});
  }
  // d.
  Value params = Value::object();
  params["frame"] = b.hit.frame.value;
  params["story"] = b.hit.story.value;
  params["table"] = b.hit.table;
  params["axis"] = b.hit.column ? "column" : "row";
  params["index"] = b.hit.index;
  params["delta"] = delta;
  // Shift is read at each event, so it can be pressed or let go during the drag.
  params["keepTableSize"] = event.mods.shift;
  out.push_back(act::Preview{"table.resizeBorder", std::move(params)});
  return out;
}

// Once creating_ is set the threshold no longer applies, so going back near the start keeps
// updating the frame instead of freezing it.
engine::Actions TypeTool::draw_frame(const engine::ToolContext& ctx, const engine::PointerEvent& event) {
  // a.
  if (!creating_ && !moved(ctx, *press_, event.pos)) return {};
  // b. The frame belongs to the spread of the press, wherever the pointer has gone since.
  const CanvasLayout& layout = layout_of(ctx);
  const std::optional<SpreadPoint> under = layout.spread_at(*press_);
  // Without a spread under the press nothing is begun, and the release has nothing to commit.
  if (!under) return {};
  geom::Point start = under->at;
  if (ctx.snap.any()) start = snap::snap_point(ctx, under->spread, start).point;
  const geom::Point current = layout.to_spread(under->spread, event.pos);
  // c.
  frame::DragRect r = frame::snapped_drag_rect(ctx, under->spread, event.mods, start, current);
  // Only the overlays are moved out; r.rect is still read below. They stay as feedback until the
  // next drag event replaces them or release clears them.
  feedback_ = std::move(r.overlays);
  // d.
  engine::Actions out;
  if (!creating_) {
    creating_ = true;
    // The gesture is now a drawing, so the click noted on an empty frame must not place a caret
    // later.
    pending_click_.reset();
    out.push_back(act::Begin{"Create Text Frame"});
  }
  // e.
  Value params = Value::object();
  params["spread"] = spread_json(under->spread);
  params["shape"] = "rectangle";
  params["content"] = "text";
  params["rect"] = rect_json(r.rect);
  params["caret"] = true;
  params["vertical"] = vertical_;
  out.push_back(act::Preview{"frame.create", std::move(params)});
  return out;
}

// Ends whichever gesture press recorded, in a fixed order. Each state is emptied as it is read, so
// a second release finds nothing to do.
engine::Actions TypeTool::release(const engine::ToolContext& ctx, const engine::PointerEvent& event) {
  feedback_.clear();
  const std::optional<geom::Point> pressed = std::exchange(press_, std::nullopt);
  // The distance is from press to release, not the path: a drag that goes out and comes back
  // counts as not moved. Without a press it is false.
  const bool m = pressed && moved(ctx, *pressed, event.pos);
  // 1.
  if (const std::optional<Border> b = std::exchange(border_, std::nullopt)) {
    // Commit is sent only if a Begin was; a mere click on a border does nothing.
    if (b->begun) return {act::Commit{}};
    return {};
  }
  // 2.
  if (const std::optional<FramePoint> cells = std::exchange(cell_drag_, std::nullopt)) {
    // A click on selected rows or columns turns into the caret held back by press, at the pressed
    // point rather than the released one.
    if (!m) return {execute("text.placeCaret", frame_point(cells->frame, cells->at))};
    Value params = Value::object();
    params["frame"] = cells->frame.value;
    params["from"] = point_json(cells->at);
    params["to"] = point_json(spread_point(ctx, event.pos));
    return {execute("table.dropCells", std::move(params))};
  }
  // 3.
  if (creating_) {
    // Tested before the pending click and the text press, because a drawn frame ends with its
    // commit alone.
    creating_ = false;
    text_press_.reset();
    return {act::Commit{}};
  }
  // 4.
  if (const std::optional<FramePoint> click = std::exchange(pending_click_, std::nullopt)) {
    // The pointer travelled but no frame was begun, so this is neither a click nor a drawing.
    if (m) return {};
    return {execute("text.placeCaret", frame_point(click->frame, click->at))};
  }
  // 5.
  if (const std::optional<doc::ItemId> frame = std::exchange(text_press_, std::nullopt)) {
    // Sent after clicks and drags alike; the command learns which from "moved". Alt is read at the
    // release, not at the press.
    Value params = frame_point(*frame, spread_point(ctx, event.pos));
    params["moved"] = m;
    params["copy"] = event.mods.alt;
    return {execute("text.release", std::move(params))};
  }
  // 6.
  return {};
}

}  // namespace vt::tools::text
