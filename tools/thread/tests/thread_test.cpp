/*
 * Checks port placement, port hits, the click/drag threshold, click-made rectangles, targets,
 * commands and cursor movement of thread/thread.h against one small page of frames. Points are
 * written in spread coordinates and turned into canvas points just before a call, while expected
 * command rectangles stay in spread coordinates. Most cases only compare the values returned for
 * an unchanged document. The session case at the end runs the commands for real, in the order the
 * loaded cursor needs: click, execute, keep, resolve.
 */
#include "base/json.h"

#include <cmath>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "doc/threading.h"
#include "tools/snap/tests/snap_kit.h"
#include "tools/tests/gesture_kit.h"
#include "tools/thread/thread.h"

namespace vt::tools::thread {
namespace {

using base::json::Value;
using snap::kit::Board;
using snap::kit::nothing_on;

/// Text frames A and B threaded (one story), a free text frame C, an unassigned frame E, on one page
/// whose margin box is split into two columns.
struct Threads {
  Board b;
  doc::ItemId a, bb, c, e;

  Threads() {
    doc::Page& page = b.d.spread_mut(0).pages[0];
    // The two columns span 10–602, so each is (592 − 12) / 2 = 290 wide; the beside-the-page case
    // below adds that width to its click.
    page.columns = {.count = 2, .gutter = 12.0, .positions = {}};  // 10–300 and 312–602
    a = frame({20.0, 20.0, 120.0, 120.0});
    bb = frame({150.0, 20.0, 250.0, 120.0});
    // A throw, because ASSERT_TRUE returns from its function and so cannot be used in a
    // constructor. A and B must be joined before the cases run, as their expectations count on A →
    // B.
    if (!doc::thread(b.d, a, bb)) throw std::logic_error("no thread");
    c = frame({20.0, 200.0, 120.0, 300.0});
    // E gets no story, unlike the frames made by frame(), so it has no ports although it can still
    // be threaded to.
    doc::Item empty = b.rect({150.0, 200.0, 250.0, 300.0});
    empty.fill.make_mut().swatch = "[Paper]";
    e = b.put(std::move(empty));
  }
  // Puts a rectangle on the board and gives it its own empty story, which makes it a text frame.
  // The id stays valid for the whole case, also in a session opened on a copy of the document.
  doc::ItemId frame(const geom::Rect& r) {
    const doc::ItemId id = b.put_rect(r);
    if (!doc::give_empty_story(b.d, id)) throw std::logic_error("no story");
    return id;
  }
  [[nodiscard]] engine::ToolContext ctx(double zoom = 1.0, std::vector<doc::ItemId> selected = {}) const {
    return b.context(nothing_on(), zoom, doc::Selection::of_items(std::move(selected)));
  }
  // Builds the layout afresh from the board's document, so the point matches what the tool sees
  // for spread 0.
  [[nodiscard]] geom::Point canvas(double x, double y) const {
    return CanvasLayout::make(b.d, false).to_canvas(doc::SpreadRef::doc_spread(0), {x, y});
  }
};

// The out port lies 12 px up from the bottom right corner and the in port 14.5 px down from the
// top left, both divided by the zoom and cut at half the edge. At zoom 0.25 that is 48 points for
// the out port, giving y = 52, but 58 for the in port, cut to 50.
TEST(ThreadPorts, CentresSitUpAndDownTheEdgesButNeverPastTheMiddle) {
  struct Case {
    const char* what;
    geom::Affine xf;
    geom::Rect path;
    double zoom;
    geom::Point out, in;  // in the frame's own coordinates
  };
  const geom::Affine turn = geom::Affine::rotate(std::numbers::pi / 2.0);
  const geom::Affine flip = geom::Affine::scale_non_uniform(-1.0, 1.0);
  const Case cases[] = {
      {"upright, zoom 1", {}, {0, 0, 100, 100}, 1.0, {100, 88}, {0, 14.5}},
      {"zoom 0.1: the offset passes the middle", {}, {0, 0, 100, 100}, 0.1, {100, 50}, {0, 50}},
      {"zoom 0.25", {}, {0, 0, 100, 100}, 0.25, {100, 52}, {0, 50}},
      {"zoom 8", {}, {0, 0, 100, 100}, 8.0, {100, 98.5}, {0, 14.5 / 8.0}},
      {"a 10-point frame at zoom 1", {}, {0, 0, 40, 10}, 1.0, {40, 5}, {0, 5}},
      {"a 10-point frame at zoom 8", {}, {0, 0, 40, 10}, 8.0, {40, 8.5}, {0, 14.5 / 8.0}},
      {"turned a quarter", turn, {0, 0, 100, 100}, 1.0, {100, 88}, {0, 14.5}},
      {"flipped", flip, {0, 0, 100, 100}, 1.0, {100, 88}, {0, 14.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board b;
    doc::Item item = b.rect(c.path);
    item.xf = geom::Affine::translate({200.0, 300.0}) * c.xf;
    const doc::ItemId id = b.put(std::move(item));
    const CanvasLayout layout = CanvasLayout::make(b.d, false);
    // Mirrors the order used by port_center: item transform first, then spread to canvas. The
    // expected points are in the frame's own coordinates, so the turned and flipped cases expect
    // the same numbers as the upright one.
    const geom::Affine m = layout.xf(doc::SpreadRef::doc_spread(0)) * geom::Affine::translate({200.0, 300.0}) * c.xf;
    const std::optional<geom::Point> out = port_center(b.d, layout, id, k_out, c.zoom);
    const std::optional<geom::Point> in = port_center(b.d, layout, id, k_in, c.zoom);
    ASSERT_TRUE(out && in);
    EXPECT_NEAR(out->x, m.apply(c.out).x, 1e-9);
    EXPECT_NEAR(out->y, m.apply(c.out).y, 1e-9);
    EXPECT_NEAR(in->x, m.apply(c.in).x, 1e-9);
    EXPECT_NEAR(in->y, m.apply(c.in).y, 1e-9);
  }
  Board b;
  // An id that the document does not hold yields no centre rather than a default point.
  EXPECT_FALSE(port_center(b.d, CanvasLayout::make(b.d, false), doc::ItemId{999}, k_out, 1.0));
}

TEST(ThreadPorts, PortsAreSquareHitsOfSelectedTextFramesOnly) {
  const Threads t;
  // A's out port at (120, 108), in port at (20, 34.5).
  const struct {
    // The reach is 6.25 at zoom 1, edge included. The offset (−6.25, 6.25) is about 8.8 away in a
    // straight line, so a circular test would miss it.
    double dx, dy;
    bool on;
  } offsets[] = {{6.0, 6.0, true}, {-6.25, 6.25, true}, {6.5, 0.0, false}, {0.0, -6.5, false}};
  for (const auto& o : offsets) {
    SCOPED_TRACE(testing::Message() << o.dx << ", " << o.dy);
    const std::optional<Port> p = port_at(t.ctx(1.0, {t.a}), t.canvas(120.0 + o.dx, 108.0 + o.dy));
    EXPECT_EQ(p.has_value(), o.on);
    if (p) {
      EXPECT_EQ(*p, (Port{t.a, k_out}));
    }
  }
  EXPECT_EQ(port_at(t.ctx(1.0, {t.a}), t.canvas(20.0, 34.5)), (Port{t.a, k_in}));
  EXPECT_FALSE(port_at(t.ctx(1.0, {}), t.canvas(120.0, 108.0))) << "not selected";
  // (250, 288) is where E's out port would be, 12 above its bottom at 300, so only the kind of
  // frame can make this fail.
  EXPECT_FALSE(port_at(t.ctx(1.0, {t.e}), t.canvas(250.0, 288.0))) << "not a text frame";
  // At zoom 2 the square is 3.125 points.
  EXPECT_FALSE(port_at(t.ctx(2.0, {t.a}), t.canvas(124.0, 114.0)));
}

TEST(ThreadGestures, TwoPixelsAreAClickThreeADrag) {
  const Threads t;
  EXPECT_FALSE(is_drag(t.ctx(1.0), {0.0, 0.0}, {2.0, 0.0}));
  EXPECT_TRUE(is_drag(t.ctx(1.0), {0.0, 0.0}, {3.0, 0.0}));
  // The threshold is in screen pixels and includes its end: 1.5 points at zoom 2 are exactly 3
  // pixels.
  EXPECT_TRUE(is_drag(t.ctx(2.0), {0.0, 0.0}, {1.5, 0.0}));
}

// The column bottom is 782. A frame runs down to it if at least 12 points are left, else it is 72
// high, even past the bottom: 777 gives 777 + 72 = 849. At x = 308 the columns are 8 and 4 points
// away, so the second one wins.
TEST(ThreadGestures, AClickFrameTakesItsColumn) {
  const Threads t;
  struct Case {
    const char* what;
    geom::Point at;
    std::optional<geom::Rect> rect;
  };
  const Case cases[] = {
      {"inside a column: to its bottom", {100.0, 400.0}, geom::Rect{10.0, 400.0, 300.0, 782.0}},
      {"in the gutter: the nearer column", {308.0, 400.0}, geom::Rect{312.0, 400.0, 602.0, 782.0}},
      {"5 above the bottom: 72 high", {100.0, 777.0}, geom::Rect{10.0, 777.0, 300.0, 849.0}},
      {"12 above the bottom: to the bottom", {100.0, 770.0}, geom::Rect{10.0, 770.0, 300.0, 782.0}},
      {"11.5 above the bottom: 72 high", {100.0, 770.5}, geom::Rect{10.0, 770.5, 300.0, 842.5}},
      {"beside the page: the column's width from the click", {-200.0, 100.0}, geom::Rect{-200.0, 100.0, 90.0, 782.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(click_frame_rect(t.b.d, doc::SpreadRef::doc_spread(0), c.at), c.rect);
  }
  // The document has no spread 5, so there is no rectangle.
  EXPECT_FALSE(click_frame_rect(t.b.d, doc::SpreadRef::doc_spread(5), {0.0, 0.0}));
}

// Threads are A → B, with C and E free. The same point can mean different things to different
// ports: A's frame is the neighbour of B's in port but a refused cycle for B's out port.
TEST(ThreadGestures, TheFourTargetKindsFollowTheDocumentsRules) {
  const Threads t;
  const engine::ToolContext ctx = t.ctx();
  const Loaded out_a(t.a, k_out), in_b(t.bb, k_in), out_b(t.bb, k_out), in_c(t.c, k_in);
  EXPECT_EQ(out_a.target(ctx, t.canvas(400.0, 500.0)), (Target{TargetKind::empty, {}}));
  EXPECT_EQ(out_a.target(ctx, t.canvas(200.0, 50.0)), (Target{TargetKind::already_threaded, t.bb}));
  EXPECT_EQ(in_b.target(ctx, t.canvas(50.0, 50.0)), (Target{TargetKind::already_threaded, t.a}));
  EXPECT_EQ(out_a.target(ctx, t.canvas(50.0, 250.0)), (Target{TargetKind::can_thread, t.c}));
  EXPECT_EQ(out_a.target(ctx, t.canvas(200.0, 250.0)), (Target{TargetKind::can_thread, t.e}));
  // B back into A would close a cycle: the document refuses it.
  EXPECT_EQ(out_b.target(ctx, t.canvas(50.0, 50.0)), (Target{TargetKind::refused, t.a}));
  EXPECT_EQ(in_c.target(ctx, t.canvas(50.0, 250.0)).kind, TargetKind::refused) << "a frame to itself";
  EXPECT_EQ(out_b.cursor(ctx, t.canvas(50.0, 50.0)), engine::Cursor::not_allowed);
  // The target is refused here as well, yet the cursor differs from the line above, because the
  // pointer is over the frame that was loaded.
  EXPECT_EQ(in_c.cursor(ctx, t.canvas(50.0, 250.0)), engine::Cursor::loaded_text) << "over the loaded frame itself";
  EXPECT_EQ(out_a.cursor(ctx, t.canvas(400.0, 500.0)), engine::Cursor::loaded_text);
  EXPECT_EQ(out_a.cursor(ctx, t.canvas(50.0, 250.0)), engine::Cursor::thread_link);
  EXPECT_EQ(out_a.cursor(ctx, t.canvas(200.0, 50.0)), engine::Cursor::unthread);
}

// Packs a click into one comparable value: command id, parameters, pending kind and pending frame.
// No click becomes null, which is what the refused case expects.
Value command_json(const std::optional<Click>& c) {
  if (!c) return nullptr;
  return Value::array({c->command.id, *c->command.params, c->pending_kind, c->pending_frame.value});
}

TEST(ThreadGestures, ClicksAndDragsSendTheirCommands) {
  const Threads t;
  const engine::ToolContext ctx = t.ctx();
  // Press and release are the same point, so the distance is 0 and the drag branch is never taken.
  const auto click = [&](const Loaded& l, double x, double y, engine::Mods mods = {}) {
    return command_json(l.click(ctx, mods, t.canvas(x, y), t.canvas(x, y)));
  };
  const std::uint64_t a = t.a.value, b = t.bb.value, c = t.c.value, e = t.e.value;
  const Value spread = {{"index", 0}, {"kind", "doc"}};
  struct Case {
    const char* what;
    Value got, want;
  };
  const Case cases[] = {
      {"out port on the next frame: unthread after", click(Loaded(t.a, k_out), 200, 50),
       Value::array({"text.unthread", {{"frame", a}, {"side", "after"}}, -1, 0})},
      {"in port on the previous frame: unthread before", click(Loaded(t.bb, k_in), 50, 50),
       Value::array({"text.unthread", {{"frame", b}, {"side", "before"}}, -1, 0})},
      {"out port on a free frame", click(Loaded(t.a, k_out), 50, 250),
       Value::array({"text.thread", {{"from", a}, {"to", c}}, 2, c})},
      {"in port of a first frame on a free frame", click(Loaded(t.a, k_in), 200, 250),
       Value::array({"text.thread", {{"from", e}, {"to", a}}, 2, e})},
      {"in port with a previous frame: between them", click(Loaded(t.bb, k_in), 50, 250),
       Value::array({"text.thread", {{"from", a}, {"to", c}}, 2, c})},
      {"refused", click(Loaded(t.bb, k_out), 50, 50), nullptr},
      {"out port on empty space: a new frame after a neighbour", click(Loaded(t.a, k_out), 400, 500),
       Value::array({"text.thread", {{"from", a}, {"rect", {312.0, 500.0, 602.0, 782.0}}, {"spread", spread}}, 1, b})},
      {"shift: autoflow", click(Loaded(t.c, k_out), 400, 500, {.shift = true}),
       Value::array({"text.thread",
                     {{"autoflow", true}, {"from", c}, {"rect", {312.0, 500.0, 602.0, 782.0}}, {"spread", spread}}, 0, 0})},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(k.got, k.want);
  }
  // A drag makes its own rectangle; into the front of a first frame.
  const Value drag = command_json(Loaded(t.a, k_in).click(ctx, {}, t.canvas(400, 400), t.canvas(500, 450)));
  // A's in port has no previous frame, so the new frame is placed in front with "to" instead of
  // "from". Having no neighbour on that side also gives pending kind 0 and frame 0.
  EXPECT_EQ(drag, Value::array({"text.thread", {{"rect", {400.0, 400.0, 500.0, 450.0}}, {"spread", spread}, {"to", a}}, 0, 0}));
  EXPECT_TRUE(stays_loaded({.alt = true}));
  // Shift cancels the effect of alt; alt alone keeps the cursor loaded.
  EXPECT_FALSE(stays_loaded({.shift = true, .alt = true}));
  EXPECT_FALSE(stays_loaded({}));
  // C has no next frame and A no previous one, so there is no link to cut on those sides.
  EXPECT_FALSE(unthread_at_port(t.b.d, t.c, k_out));
  EXPECT_FALSE(unthread_at_port(t.b.d, t.a, k_in));
}

// [SECTION] Through the session: resolving after commands and undo

TEST(ThreadSession, TheLoadedCursorFollowsTheThreadAndGoesBackOnUndo) {
  const Threads t;
  kit::ToolSession ts;
  ts.snap = nothing_on();
  ts.open(t.b.d);
  Loaded loaded(t.bb, k_out);
  // The order matters: keep() comes after a successful command. A failed ASSERT_TRUE leaves only
  // this lambda, before keep() is reached.
  const auto send = [&](const Click& c) {
    const engine::CmdResult r = ts.session.execute(c.command.id, *c.command.params);
    ASSERT_TRUE(r) << r.error().text();
    loaded.keep(c);
  };
  // Out of B into C: the cursor moves on to C.
  const std::optional<Click> into_c = loaded.click(ts.context(), {}, t.canvas(50, 250), t.canvas(50, 250));
  ASSERT_TRUE(into_c);
  send(*into_c);
  std::optional<Loaded> now = loaded.resolve(*ts.document());
  ASSERT_TRUE(now);
  EXPECT_EQ(now->frame(), t.c);
  EXPECT_EQ(now->previous(), t.bb);
  // "document.inspect" reports the story with the three frames in order.
  const engine::CmdResult inspected = ts.session.execute("document.inspect", Value::object());
  ASSERT_TRUE(inspected);
  const std::uint64_t story = ts.document()->item(t.a)->text_frame()->story.value;
  // Guards the loop below, which would pass without checking anything if no story had the id.
  bool found = false;
  for (const Value& s : (*inspected)["stories"])
    if (s["id"] == story) {
      found = true;
      EXPECT_EQ(s["frames"], Value::array({t.a.value, t.bb.value, t.c.value}));
    }
  EXPECT_TRUE(found);
  // Undone: back to B.
  loaded = *now;
  ASSERT_TRUE(ts.session.execute("edit.undo", Value::object()));
  now = loaded.resolve(*ts.document());
  ASSERT_TRUE(now);
  EXPECT_EQ(now->frame(), t.bb);
  // Stepping back uses up the memory of B, so a further resolve has nowhere else to return to.
  EXPECT_FALSE(now->previous());
  // A refused command leaves the cursor where it was.
  loaded = *now;
  // Stands in for a command that was not carried out: the pending link to C is noted, but B has no
  // next frame in the document, so the cursor stays on B.
  loaded.keep(Click{{"text.thread", Value::object()}, 2, t.c});
  EXPECT_EQ(loaded.resolve(*ts.document())->frame(), t.bb);
  // A deleted loaded frame unloads it.
  ASSERT_TRUE(ts.session.execute("edit.clear", Value{{"ids", Value::array({t.bb.value})}}));
  EXPECT_FALSE(loaded.resolve(*ts.document()));
}

}  // namespace
}  // namespace vt::tools::thread
