/*
 * Checks which "place.drop" the gun builds for clicks and drags over different kinds of frame, and
 * what it does on keys, lone releases and overlays. Gestures are fed to a gun directly and its
 * actions compared as JSON, so nothing is placed and one board can serve many gestures. Points are
 * in the coordinates of the spread the gesture was made for.
 */
#include "base/json.h"

#include <variant>

#include <gtest/gtest.h>

#include "doc/threading.h"
#include "tools/create.h"
#include "tools/nav/place_gun.h"
#include "tools/snap/tests/snap_kit.h"
#include "tools/tests/gesture_kit.h"

namespace vt::tools::nav {
namespace {

using base::json::Value;
using snap::kit::Board;
using snap::kit::nothing_on;

/// Frames of every kind side by side: an empty frame, a graphic frame, a text frame, a group.
struct Frames {
  Board b;
  doc::ItemId empty, graphic, text, group;

  Frames() {
    doc::Item e = b.rect({100.0, 100.0, 200.0, 200.0});
    e.fill.make_mut().swatch = "[Paper]";
    empty = b.put(std::move(e));
    doc::Item g = b.rect({250.0, 100.0, 350.0, 200.0});
    g.content.kind = doc::Graphic{};
    graphic = b.put(std::move(g));
    text = b.put_rect({100.0, 300.0, 200.0, 400.0});
    // An exception rather than an ASSERT, because GoogleTest's fatal assertions return from the
    // function and cannot be used in a constructor.
    if (!doc::give_empty_story(b.d, text)) throw std::logic_error("no story");
    doc::Item member = b.rect({250.0, 300.0, 350.0, 400.0});
    member.fill.make_mut().swatch = "[Paper]";
    group = b.put(b.group({std::move(member)}));
  }
};

// Despite the single name it also makes drags: the distance between the two points decides. A new
// gun each time keeps gestures apart.
Value click_at(const Board& b, double x, double y, double x2, double y2) {
  const engine::ToolContext ctx = b.context(nothing_on());
  PlaceGun gun;
  kit::Gesture g(layout_of(ctx));
  g.down(x, y).drag(x2, y2).up(x2, y2);
  return kit::actions_json(g.feed(gun, ctx));
}

// The point is where the press was, which need not be a corner listed first in the rectangle; the
// rectangle is left, top, right, bottom.
Value drop_new(double x, double y, Value rect, std::uint64_t spread = 0) {
  return Value::array({Value::array(
      {"execute", "place.drop",
       Value{{"rect", std::move(rect)}, {"spread", {{"index", spread}, {"kind", "doc"}}}, {"x", x}, {"y", y}}})});
}

TEST(PlaceGun, ClicksFillEmptyAndGraphicFramesAndDropNewFramesElsewhere) {
  const Frames f;
  const auto into = [](doc::ItemId id) {
    return Value::array({Value::array({"execute", "place.drop", Value{{"frame", id.value}}})});
  };
  EXPECT_EQ(click_at(f.b, 150.0, 150.0, 150.0, 150.0), into(f.empty));
  // The move of one pixel each way is about 1.41 pixels long, so it stays below the limit of 3.
  EXPECT_EQ(click_at(f.b, 300.0, 150.0, 301.0, 151.0), into(f.graphic)) << "jitter under 3 pixels is a click";
  // The click falls through to a new frame, and its rectangle has no size because press and
  // release coincide.
  EXPECT_EQ(click_at(f.b, 150.0, 350.0, 150.0, 350.0), drop_new(150.0, 350.0, Value::array({150.0, 350.0, 150.0, 350.0})))
      << "a text frame gets a new frame, not the graphic";
  EXPECT_EQ(click_at(f.b, 300.0, 350.0, 300.0, 350.0), drop_new(300.0, 350.0, Value::array({300.0, 350.0, 300.0, 350.0})))
      << "a group gets a new frame";
  EXPECT_EQ(click_at(f.b, 500.0, 600.0, 500.0, 600.0), drop_new(500.0, 600.0, Value::array({500.0, 600.0, 500.0, 600.0})));
}

TEST(PlaceGun, ADragDropsIntoTheNormalisedRectangleFromThePressPoint) {
  const Frames f;
  // Right to left and bottom to top, starting over the empty frame: a drag never fills a frame.
  EXPECT_EQ(click_at(f.b, 150.0, 150.0, 60.0, 40.0), drop_new(150.0, 150.0, Value::array({60.0, 40.0, 150.0, 150.0})));
}

TEST(PlaceGun, ThreePixelsMakeADragThatNeverFillsAFrame) {
  const Frames f;
  // The comparison is strict: 2.9 pixels still fill the frame, and exactly 3.0 already make a new
  // one.
  EXPECT_EQ(click_at(f.b, 150.0, 150.0, 152.9, 150.0)[0][2], (Value{{"frame", f.empty.value}}));
  EXPECT_EQ(click_at(f.b, 150.0, 150.0, 153.0, 150.0), drop_new(150.0, 150.0, Value::array({150.0, 150.0, 153.0, 150.0})));
}

TEST(PlaceGun, APressOnThePasteboardDropsOnTheNearestSpread) {
  Board b;
  b.d = kit::single_pages(2);
  // Far below the second spread (which starts at canvas y 864).
  const engine::ToolContext ctx = b.context(nothing_on());
  PlaceGun gun;
  kit::Gesture g(layout_of(ctx), doc::SpreadRef::doc_spread(1));
  // The point is in the second spread's coordinates. It must come back unclamped, with spread
  // index 1, although it is far below the page.
  g.down(100.0, 2000.0).up(100.0, 2000.0);
  EXPECT_EQ(kit::actions_json(g.feed(gun, ctx)), drop_new(100.0, 2000.0, Value::array({100.0, 2000.0, 100.0, 2000.0}), 1));
}

TEST(PlaceGun, EscapeHandsOverToTheSelectionToolAndAReleaseAloneDoesNothing) {
  Board b;
  const engine::ToolContext ctx = b.context(nothing_on());
  PlaceGun gun;
  EXPECT_EQ(kit::actions_json(gun.key(ctx, engine::ToolKey::escape, {})), Value::parse(R"([["setTool","selection"]])"));
  EXPECT_TRUE(gun.key(ctx, engine::ToolKey::enter, {}).empty());
  kit::Gesture g(layout_of(ctx));
  // The gun has seen no press, so the release must not drop anything at a leftover or default
  // point.
  g.up(10.0, 10.0).hover(20.0, 20.0).double_click(20.0, 20.0);
  EXPECT_TRUE(g.feed(gun, ctx).empty());
  EXPECT_EQ(gun.cursor(ctx, {}, {}), engine::Cursor::loaded_graphic);
  EXPECT_EQ(create("placeGun")->id(), "placeGun");
}

TEST(PlaceGun, APressShowsItsMarquee) {
  Board b;
  const engine::ToolContext ctx = b.context(nothing_on());
  PlaceGun gun;
  EXPECT_TRUE(gun.overlays(ctx).empty());
  kit::Gesture g(layout_of(ctx));
  // Without a release the gun stays pressed, which is what keeps the marquee visible.
  g.down(50.0, 60.0).drag(10.0, 20.0);
  (void)g.feed(gun, ctx);
  const auto overlays = gun.overlays(ctx);
  ASSERT_EQ(overlays.size(), 1u);
  const CanvasLayout& layout = layout_of(ctx);
  // The marquee is in canvas coordinates, so both spread points are converted first. The drag runs
  // up and to the left, and the rectangle must still come out normalised.
  const geom::Rect want = geom::Rect::from_points(layout.to_canvas(doc::SpreadRef::doc_spread(0), {50.0, 60.0}),
                                                  layout.to_canvas(doc::SpreadRef::doc_spread(0), {10.0, 20.0}));
  EXPECT_EQ(std::get<engine::overlay::Marquee>(overlays[0]).rect, want);
}

}  // namespace
}  // namespace vt::tools::nav
