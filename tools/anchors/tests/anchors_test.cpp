/*
 * Checks the anchor tools at three depths: the tools alone, the `segment_at` hit test, and whole
 * gestures through a session. The tool tests build a fixed board, feed pointer steps to one tool
 * and compare the JSON of the returned actions, so no command changes the board there. The hit
 * test is checked on fixed points and then, with random paths, against a plain nearest-point
 * search. The session tests let the commands run and look at the resulting document instead.
 * Expected coordinates follow from the layout of the three paths in `Paths`, so moving an anchor
 * there changes the tables below.
 */
#include "base/json.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "tools/anchors/anchors.h"
#include "tools/context.h"
#include "tools/create.h"
#include "tools/snap/tests/snap_kit.h"
#include "tools/tests/gesture_kit.h"
#include "tools/tests/path_kit.h"

namespace vt::tools::anchors {
namespace {

using base::json::Value;
using snap::kit::Board;
using snap::kit::nothing_on;

/// Three paths: `a` along y 100 with a smooth middle anchor whose handles reach 30 either side,
/// `b` along y 200, and `scaled`, drawn at half size and scaled by 2 about the origin, along y 400
/// on the canvas from x 100 to 300.
struct Paths {
  Board board;
  doc::ItemId a, b, scaled;
  // Insertion order is also the order of the ids' creation, but the tests refer to items only
  // through the stored ids. For `scaled`, the anchors (50, 200) and (150, 200) are in the path's
  // own units; its transform doubles them to (100, 400) and (300, 400).
  Paths() {
    a = kit::put_path(board.d, {geom::Anchor::corner({100, 100}),
                                geom::Anchor::with_handles({200, 100}, {170, 100}, {230, 100}),
                                geom::Anchor::corner({300, 100})});
    b = kit::put_path(board.d, kit::corners({{100, 200}, {300, 200}}));
    scaled = kit::put_path(board.d, kit::corners({{50, 200}, {150, 200}}), false, geom::Affine::scale(2.0));
  }
  // An empty `selected` gives a context with no items selected, in which the tools consider
  // unselected paths too. The snapping view comes from `nothing_on()`, so expected positions are
  // the raw pointer positions.
  [[nodiscard]] engine::ToolContext context(std::vector<doc::ItemId> selected = {}, double zoom = 1.0) const {
    return board.context(nothing_on(), zoom, doc::Selection::of_items(std::move(selected)));
  }
};

// One pointer event. A phase character other than 'd' or 'g' is fed as a release.
struct Step {
  char phase;  // 'd'own, 'g' drag, 'u'p
  double x, y;
};

/// Feeds the steps one by one; the actions of all steps and `busy` after each.
std::pair<Value, std::string> run(engine::Tool& tool, const engine::ToolContext& ctx, std::vector<Step> steps) {
  engine::Actions all;
  std::string busy;
  for (const Step& s : steps) {
    // A fresh gesture for each step lets `busy` be sampled between events. What links a press to
    // its drags is therefore the state inside `tool`, which must be the same object for the whole
    // sequence.
    kit::Gesture one(layout_of(ctx));
    if (s.phase == 'd') one.down(s.x, s.y);
    else if (s.phase == 'g') one.drag(s.x, s.y);
    else one.up(s.x, s.y);
    for (engine::Action& a : one.feed(tool, ctx)) all.push_back(std::move(a));
    // One character a step, so the expected string is as long as the list of steps: "--BB-" means
    // busy only after the third and fourth of five.
    busy += tool.busy() ? 'B' : '-';
  }
  return {kit::actions_json(all), busy};
}

// Table test: each row is one whole gesture on a new tool, with the actions of all its steps
// joined in one list.
TEST(AnchorTool, PressesAndDragsGiveTheirCommands) {
  const Paths p;
  // The document hands out the ids, so the expected JSON is put together from them rather than
  // written with fixed numbers.
  const std::string a = std::to_string(p.a.value), b = std::to_string(p.b.value), sc = std::to_string(p.scaled.value);
  struct Case {
    const char* what;
    const char* tool;
    std::vector<doc::ItemId> selected;
    double zoom;
    std::vector<Step> steps;
    std::string json;
    std::string busy;
  };
  // Distances are screen pixels divided by the zoom: 5 pixels are 5 points at zoom 1 and 2.5 at
  // zoom 2. The convert threshold works the same way: at zoom 2 a move of 1.375 points is 2.75
  // pixels, still a click, and 1.625 points is 3.25 pixels, a drag. Anchor indices count from 0,
  // so the end of `a` at (300, 100) is anchor 2. A convert press alone does not make the tool
  // busy; only a drag past the threshold does.
  const Case cases[] = {
      {"add on the segment under the pointer", "addAnchor", {}, 1.0, {{'d', 150, 102}, {'u', 150, 102}},
       R"([["execute","path.addAnchor",{"at":[150.0,102.0],"id":)" + a + R"(,"tolerance":5.0}]])", "--"},
      {"add: the tolerance is in screen pixels", "addAnchor", {}, 2.0, {{'d', 150, 101}},
       R"([["execute","path.addAnchor",{"at":[150.0,101.0],"id":)" + a + R"(,"tolerance":2.5}]])", "-"},
      {"add: with items selected only those count", "addAnchor", {p.b}, 1.0, {{'d', 150, 102}}, "[]", "-"},
      {"add on a selected path", "addAnchor", {p.b}, 1.0, {{'d', 150, 198}},
       R"([["execute","path.addAnchor",{"at":[150.0,198.0],"id":)" + b + R"(,"tolerance":5.0}]])", "-"},
      {"add off every path", "addAnchor", {}, 1.0, {{'d', 150, 150}}, "[]", "-"},
      {"scissors", "scissors", {}, 1.0, {{'d', 250, 99}, {'u', 250, 99}},
       R"([["execute","path.split",{"at":[250.0,99.0],"id":)" + a + "}]]", "--"},
      {"delete an end anchor", "deleteAnchor", {}, 1.0, {{'d', 298, 101}},
       R"([["execute","path.deleteAnchor",{"anchor":2,"id":)" + a + R"(,"subpath":0}]])", "-"},
      {"delete over a direction handle does nothing", "deleteAnchor", {p.a}, 1.0, {{'d', 230, 101}}, "[]", "-"},
      {"delete over a segment does nothing", "deleteAnchor", {}, 1.0, {{'d', 150, 100}}, "[]", "-"},
      {"convert: a click", "convertDirection", {}, 1.0, {{'d', 200, 100}, {'u', 200, 100}},
       R"([["execute","path.convertAnchor",{"anchor":1,"id":)" + a + R"(,"subpath":0}]])", "--"},
      {"convert: a 2-pixel drag is still a click", "convertDirection", {}, 1.0,
       {{'d', 200, 100}, {'g', 202, 100}, {'u', 202, 100}},
       R"([["execute","path.convertAnchor",{"anchor":1,"id":)" + a + R"(,"subpath":0}]])", "---"},
      {"convert: past 3 pixels a drag previews, the release commits", "convertDirection", {}, 1.0,
       {{'d', 200, 100}, {'g', 202, 101}, {'g', 203.5, 100}, {'g', 240, 120}, {'u', 240, 120}},
       R"([["begin","Convert Direction Point"],["preview","path.convertAnchor",{"anchor":1,"id":)" + a +
           R"(,"subpath":0,"to":[203.5,100.0]}],["preview","path.convertAnchor",{"anchor":1,"id":)" + a +
           R"(,"subpath":0,"to":[240.0,120.0]}],["commit"]])",
       "--BB-"},
      {"convert: at zoom 2 three pixels are 1.5 points", "convertDirection", {}, 2.0,
       {{'d', 200, 100}, {'g', 201.375, 100}, {'g', 201.625, 100}},
       R"([["begin","Convert Direction Point"],["preview","path.convertAnchor",{"anchor":1,"id":)" + a +
           R"(,"subpath":0,"to":[201.625,100.0]}]])",
       "--B"},
      {"convert: a press off every anchor", "convertDirection", {}, 1.0, {{'d', 150, 100}, {'g', 190, 100}, {'u', 190, 100}},
       "[]", "---"},
      // The path scaled by 2: 5 screen pixels stay 5 canvas points, not 10 nor 2.5.
      {"scaled: 4 points off the path is on it", "addAnchor", {p.scaled}, 1.0, {{'d', 200, 404}},
       R"([["execute","path.addAnchor",{"at":[200.0,404.0],"id":)" + sc + R"(,"tolerance":5.0}]])", "-"},
      {"scaled: 8 points off the path is not", "addAnchor", {p.scaled}, 1.0, {{'d', 200, 408}}, "[]", "-"},
      {"scaled at zoom 2: 2 points off is on", "scissors", {p.scaled}, 2.0, {{'d', 200, 402}},
       R"([["execute","path.split",{"at":[200.0,402.0],"id":)" + sc + "}]]", "-"},
      {"scaled at zoom 2: 4 points off is not", "scissors", {p.scaled}, 2.0, {{'d', 200, 396}}, "[]", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new tool for each row, so that a row ending in the middle of a drag, without a release,
    // leaves nothing behind for the next.
    const auto tool = create(c.tool);
    const auto [got, busy] = run(*tool, p.context(c.selected, c.zoom), c.steps);
    // Both sides are compared as JSON values, so spacing in the expected text does not matter.
    EXPECT_EQ(got, Value::parse(c.json));
    EXPECT_EQ(busy, c.busy);
  }
}

// Looks at each event's actions separately, where the table above only sees them joined. The press
// is one point off the anchor on both axes, which shows that the threshold is measured from the
// press: (203, 99) is 2 from the press but about 3.16 from the anchor at (200, 100), and still
// gives nothing.
TEST(AnchorTool, TheFirstConvertDragPastTheThresholdIsExactlyBeginThenPreview) {
  const Paths p;
  const engine::ToolContext ctx = p.context();
  AnchorTool tool(Mode::convert);
  // Feeds one event and returns only that event's actions; `tool` is captured by reference and
  // carries the drag from call to call, so the order of the expectations matters.
  const auto step = [&](char phase, double x, double y) {
    kit::Gesture g(layout_of(ctx));
    if (phase == 'd') g.down(x, y);
    else if (phase == 'g') g.drag(x, y);
    else g.up(x, y);
    return kit::actions_json(g.feed(tool, ctx));
  };
  // Deliberately an unclosed object: each expectation appends its own "to" and the closing brace.
  const std::string head = R"({"anchor":1,"id":)" + std::to_string(p.a.value) + R"(,"subpath":0)";
  EXPECT_EQ(step('d', 201, 99), Value::array());
  EXPECT_EQ(step('g', 203, 99), Value::array()) << "2 pixels from the press";
  EXPECT_EQ(step('g', 204.5, 99),
            Value::parse(R"([["begin","Convert Direction Point"],["preview","path.convertAnchor",)" + head +
                         R"(,"to":[204.5,99.0]}]])"));
  // "begin" must not come again: it opens the gesture once, and later drags only replace the
  // preview.
  EXPECT_EQ(step('g', 240, 120), Value::parse(R"([["preview","path.convertAnchor",)" + head + R"(,"to":[240.0,120.0]}]])"));
  EXPECT_EQ(step('u', 240, 120), Value::parse(R"([["commit"]])"));
  EXPECT_EQ(step('u', 240, 120), Value::array()) << "a second release has nothing to end";
  EXPECT_EQ(step('g', 260, 120), Value::array()) << "idle drags do nothing";
}

TEST(AnchorTool, IdsAndCursorsFollowTheMode) {
  const Paths p;
  const engine::ToolContext ctx = p.context();
  const std::pair<const char*, engine::Cursor> rows[] = {{"addAnchor", engine::Cursor::pen_add},
                                                         {"scissors", engine::Cursor::crosshair},
                                                         {"deleteAnchor", engine::Cursor::pen_delete},
                                                         {"convertDirection", engine::Cursor::pen_convert}};
  for (const auto& [id, cursor] : rows) {
    SCOPED_TRACE(id);
    const auto tool = create(id);
    EXPECT_EQ(tool->id(), id);
    // No path is under consideration here: the cursor is asked for with default arguments and
    // depends on the mode alone.
    EXPECT_EQ(tool->cursor(ctx, {}, {}), cursor);
    EXPECT_TRUE(tool->overlays(ctx).empty());
  }
}

TEST(SegmentAt, TakesTheFirstListedItemWithinTolerance) {
  const Paths p;
  const engine::ToolContext ctx = p.context();
  const CanvasLayout& layout = layout_of(ctx);
  // The hit test takes canvas points, while the paths are laid out in the first spread's
  // coordinates.
  const auto canvas = [&](double x, double y) { return layout.to_canvas(doc::SpreadRef::doc_spread(0), {x, y}); };
  // `b` is listed before `a`, so a hit on `a` also shows that the search goes on after a miss: at
  // (150, 105), `b` is 95 away and `a` exactly 5.
  const std::vector<doc::ItemId> both = {p.b, p.a}, missing = {doc::ItemId{999999}, p.a};
  EXPECT_EQ(segment_at(ctx, both, canvas(150, 150)), std::nullopt);
  EXPECT_EQ(segment_at(ctx, both, canvas(150, 105)), p.a) << "5 pixels is still on";
  // Together with the line before, this fixes the limit as inclusive: 5 hits, 5.01 does not.
  EXPECT_EQ(segment_at(ctx, both, canvas(150, 105.01)), std::nullopt);
  EXPECT_EQ(segment_at(ctx, missing, canvas(150, 100)), p.a) << "missing ids are passed over";
  // An item squashed flat can't be inverted and is passed over.
  Paths flat;
  // A vertical scale of 0 puts the whole path on y 0 and makes the determinant 0. The pointer
  // below lies right on that flattened line, so only the passing over of such items explains the
  // empty answer.
  const doc::ItemId squashed =
      kit::put_path(flat.board.d, kit::corners({{100, 100}, {300, 100}}), false, geom::Affine::scale_non_uniform(1.0, 0.0));
  const std::vector<doc::ItemId> only = {squashed};
  EXPECT_EQ(segment_at(flat.context(), only, canvas(150, 0)), std::nullopt);
}

// The box test in front of the measurement must never change the answer: against the nearest point
// of the whole path (`PathData::nearest`) and the tolerance carried into the path's units, with
// pointers placed about the tolerance away from points on the segments, on scaled, squashed and
// turned items at several zooms.
RC_GTEST_PROP(SegmentAt, AgreesWithTheNearestPointOfTheWholePath, ()) {
  Board b;
  // Tenths from -400.0 to 399.9; the upper end of `inRange` is excluded, here and below.
  const auto coord = [] { return rc::gen::map(rc::gen::inRange(-4000, 4000), [](int v) { return v / 10.0; }); };
  std::vector<doc::ItemId> ids;
  const int items = *rc::gen::inRange(1, 4);
  for (int k = 0; k < items; ++k) {
    geom::PathData path;
    const int subpaths = *rc::gen::inRange(1, 3);
    for (int s = 0; s < subpaths; ++s) {
      geom::SubPath sub;
      sub.closed = *rc::gen::arbitrary<bool>();
      // Zero to six anchors, so empty subpaths and ones with a single anchor come up as well.
      const int n = *rc::gen::inRange(0, 7);
      for (int a = 0; a < n; ++a) {
        // Often level or upright with the anchor before: a straight segment's box is then flat,
        // as near the path as the segment itself.
        geom::Point p{*coord(), *coord()};
        if (a > 0 && *rc::gen::arbitrary<bool>()) {
          if (*rc::gen::arbitrary<bool>()) p.x = sub.anchors.back().point.x;
          else p.y = sub.anchors.back().point.y;
        }
        const bool handles = *rc::gen::arbitrary<bool>();
        // Handles lie up to 100 away on each axis; with both on the anchor itself, that end of the
        // segment has no curve.
        const geom::Point in = handles ? geom::Point{p.x + *coord() / 4, p.y + *coord() / 4} : p;
        const geom::Point out = handles ? geom::Point{p.x + *coord() / 4, p.y + *coord() / 4} : p;
        sub.anchors.push_back(geom::Anchor::with_handles(p, in, out));
      }
      path.subpaths.push_back(std::move(sub));
    }
    const double sx = *rc::gen::element(0.25, 0.5, 1.0, 2.0, 3.0), sy = *rc::gen::element(0.25, 1.0, 2.0);
    const double turn = *rc::gen::element(0.0, 0.0, 90.0, 180.0, 33.0, 271.5);
    // The right-hand factor applies first: the path is scaled along its own axes, then turned.
    // `acos(-1)` is pi, for degrees to radians.
    const geom::Affine xf = geom::Affine::rotate(turn * std::acos(-1.0) / 180.0) * geom::Affine::scale_non_uniform(sx, sy);
    // Placed empty first to get an id and a transform, then given the generated path, which can
    // have several subpaths.
    ids.push_back(kit::put_path(b.d, {}, false, xf));
    b.d.item_mut(ids.back())->path = std::move(path);
  }
  const double zoom = *rc::gen::element(0.5, 1.0, 2.0, 4.0);
  const engine::ToolContext ctx = b.context(nothing_on(), zoom);
  // Near a point of some segment, about the tolerance away, or anywhere.
  geom::Point at = layout_of(ctx).to_canvas(doc::SpreadRef::doc_spread(0), {*coord(), *coord()});
  const doc::Item& pick = *ctx.document->item(ids[*rc::gen::inRange<std::size_t>(0, ids.size())]);
  // From the path's units through the item's transform to the canvas, the space `at` is in.
  const geom::Affine m = *item_canvas_xf(ctx, pick.id) * pick.xf;
  for (const geom::SubPath& sub : pick.path.subpaths)
    if (sub.segment_count() > 0 && *rc::gen::arbitrary<bool>()) {
      const geom::CubicBez c = *sub.segment(*rc::gen::inRange<std::size_t>(0, sub.segment_count()));
      // 80 to 119 percent of the tolerance, so pointers fall on both sides of the limit: for 5
      // canvas points, 4 to 5.95 away. The angle runs over nearly the full circle in radians.
      const double r = tol(ctx, k_segment_px) * *rc::gen::inRange(80, 120) / 100.0, angle = *rc::gen::inRange(0, 628) / 100.0;
      // A later subpath may overwrite the point chosen from an earlier one; if none is picked, the
      // random point above stays.
      at = m.apply(c.eval(*rc::gen::inRange(0, 101) / 100.0)) + geom::Vec2{r * std::cos(angle), r * std::sin(angle)};
    }
  std::optional<doc::ItemId> want;
  for (const doc::ItemId id : ids) {
    const doc::Item& item = *ctx.document->item(id);
    // Invertible for every generated item, as no scale factor is 0.
    const geom::Affine inner = (*item_canvas_xf(ctx, id) * item.xf).inverse();
    const std::optional<geom::PathNearest> near = item.path.nearest(inner.apply(at));
    // The root of the determinant carries a length through the inverse: for an item scaled by 2 it
    // is 0.5, so 5 canvas points become 2.5 path units. With unequal scales it is their geometric
    // mean, the same in every direction. `near` is empty for a path with nothing to measure.
    if (near && near->distance <= tol(ctx, k_segment_px) * std::sqrt(std::fabs(inner.determinant()))) {
      want = id;
      // The first listed item within tolerance wins, even when a later one is nearer.
      break;
    }
  }
  // Reports how many runs hit something, to show that the property is not met by misses alone.
  RC_CLASSIFY(want.has_value(), "on a segment");
  RC_ASSERT(segment_at(ctx, ids, at) == want);
}

// [SECTION] Through the session

TEST(AnchorToolSession, ScissorsOnAClosedPathLeaveOneOpenPath) {
  kit::ToolSession ts;
  doc::Document d = kit::single_pages(1);
  const doc::ItemId square = kit::put_path(d, kit::corners({{100, 100}, {200, 100}, {200, 200}, {100, 200}}), true);
  ts.open(std::move(d));
  ts.session.set_tool("scissors");
  const std::vector<std::string> outcomes = ts.run(ts.gesture().down(150, 100).up(150, 100));
  EXPECT_EQ(outcomes, (std::vector<std::string>{"", ""}));
  // Looked up again after the gesture under the same id, since `d` was moved into the session: the
  // cut keeps the item.
  const doc::Item* item = ts.document()->item(square);
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->path.subpaths.size(), 1u);
  EXPECT_FALSE(item->path.subpaths[0].closed);
  // Four corners plus the cut point at (150, 100) at each end make six.
  EXPECT_EQ(item->path.subpaths[0].anchors.size(), 6u) << "the cut point twice, as both new ends";
  EXPECT_EQ(ts.document()->spread(doc::SpreadRef::doc_spread(0))->items.size(), 1u);
  // The press and release together leave a single undo step.
  EXPECT_EQ(ts.undo_labels().size(), 1u);
}

// A selected path on the first spread reaching down over the pasteboard, nearer the second spread:
// the point a press sends must be in the first spread's coordinates, where the command reads it.
TEST(AnchorToolSession, APressOnAPathOverThePasteboardIsReadInThePathsOwnSpread) {
  kit::ToolSession ts;
  doc::Document d = kit::single_pages(2);
  const doc::ItemId line = kit::put_path(d, kit::corners({{100, 700}, {100, 900}}));
  ts.open(std::move(d), doc::Selection::of_items({line}));
  const CanvasLayout& layout = layout_of(ts.context());
  const geom::Point press = layout.to_canvas(doc::SpreadRef::doc_spread(0), {100, 880});
  // Guards the premise: if the layout changed so that the point fell to the first spread, the test
  // would pass without checking anything.
  ASSERT_EQ(layout.spread_at(press)->spread, doc::SpreadRef::doc_spread(1)) << "the fixture's point must be nearer spread 1";
  ts.session.set_tool("addAnchor");
  kit::Gesture g(layout);
  g.down(100, 880).up(100, 880);
  EXPECT_EQ(ts.run(g), (std::vector<std::string>{"", ""}));
  const doc::Item* item = ts.document()->item(line);
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->path.subpaths[0].anchors.size(), 3u);
  // The new anchor sits between the two ends, at index 1. Read in the second spread's coordinates,
  // the press would not land at y 880; the small margin allows for rounding on the way through the
  // canvas.
  EXPECT_NEAR(item->path.subpaths[0].anchors[1].point.y, 880.0, 1e-6);
}

}  // namespace
}  // namespace vt::tools::anchors
