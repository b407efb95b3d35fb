/*
 * Sends hand-made pointer events to the hand and zoom tools and compares the view requests they
 * answer as JSON. Feed fills a context with nothing but a zoom, passes it with the event to the
 * tool's pointer() and gathers the parameters of the answers, so an empty array means the tool
 * asked for nothing. The tools remember the press between calls, so the events within a test
 * depend on their order.
 */
#include "base/json.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/tool_context.h"
#include "tools/create.h"
#include "tools/nav/view_tools.h"

namespace vt::tools::nav {
namespace {

using base::json::Value;
using engine::PointerPhase;

/// Events straight to a tool on canvas points, at one zoom, without a document: neither tool
/// reads one.
struct Feed {
  // The tools multiply canvas distances by this to get screen pixels: at 2, a drag of 10 canvas
  // units counts as 20 pixels.
  double zoom = 1.0;
  Value operator()(engine::Tool& tool, PointerPhase phase, double x, double y, engine::Mods mods = {}) const {
    engine::ToolContext ctx;
    ctx.zoom = zoom;
    engine::PointerEvent e;
    e.pos = {x, y};
    e.phase = phase;
    e.mods = mods;
    Value out = Value::array();
    // std::get throws for an action of another type, so an answer that is not a view request fails
    // the test.
    for (const engine::Action& a : tool.pointer(ctx, e)) out.push_back(*std::get<engine::action::View>(a).params);
    return out;
  }
};

TEST(HandTool, PansByTheDragFromThePressInScreenPixels) {
  HandTool hand;
  const Feed at2{2.0};
  EXPECT_EQ(at2(hand, PointerPhase::down, 100.0, 100.0), Value::array());
  EXPECT_TRUE(hand.busy());
  EXPECT_EQ(hand.cursor({}, {}, {}), engine::Cursor::hand_grab);
  EXPECT_EQ(at2(hand, PointerPhase::drag, 110.0, 100.0), Value::parse(R"([{"pan":[20.0,0.0]}])"));
  // From the press this is (10 * 2, -5 * 2). Measured from the previous drag it would be [0, -10],
  // and the canvas would lose the first 20 pixels.
  EXPECT_EQ(at2(hand, PointerPhase::drag, 110.0, 95.0, {.alt = true}), Value::parse(R"([{"pan":[20.0,-10.0]}])"))
      << "still from the press; Alt during a plain drag changes nothing";
  EXPECT_EQ(at2(hand, PointerPhase::up, 110.0, 95.0), Value::array());
  EXPECT_FALSE(hand.busy());
  EXPECT_EQ(hand.cursor({}, {}, {}), engine::Cursor::hand);
  EXPECT_EQ(at2(hand, PointerPhase::drag, 130.0, 95.0), Value::array()) << "no drag without a press";
}

TEST(HandTool, AltAtThePressRunsAPowerZoomToItsEnd) {
  HandTool hand;
  const Feed f;
  EXPECT_EQ(f(hand, PointerPhase::down, 10.0, 20.0, {.alt = true}),
            Value::parse(R"([{"at":[10.0,20.0],"powerZoom":"start"}])"));
  EXPECT_EQ(f(hand, PointerPhase::drag, 15.0, 25.0), Value::parse(R"([{"at":[15.0,25.0],"powerZoom":"move"}])"))
      << "Alt let go";
  EXPECT_EQ(f(hand, PointerPhase::up, 16.0, 26.0), Value::parse(R"([{"at":[16.0,26.0],"powerZoom":"end"}])"));
  // The release must clear the mode taken at the earlier press, or this press would start another
  // power zoom.
  EXPECT_EQ(f(hand, PointerPhase::down, 0.0, 0.0), Value::array()) << "the next press is plain";
}

TEST(ZoomTool, AClickZoomsInOrWithAltOutAtTheRelease) {
  ZoomTool zoom;
  const Feed f;
  EXPECT_EQ(f(zoom, PointerPhase::down, 50.0, 60.0), Value::array());
  EXPECT_EQ(f(zoom, PointerPhase::drag, 52.0, 60.0), Value::array()) << "2 pixels is still a click";
  // Only a scrub counts as busy; a press that may still turn out to be a click does not.
  EXPECT_FALSE(zoom.busy());
  EXPECT_EQ(f(zoom, PointerPhase::up, 52.0, 60.0), Value::parse(R"([{"factor":2.0,"zoomAt":[52.0,60.0]}])"));
  (void)f(zoom, PointerPhase::down, 50.0, 60.0);
  EXPECT_EQ(f(zoom, PointerPhase::up, 50.0, 60.0, {.alt = true}), Value::parse(R"([{"factor":0.5,"zoomAt":[50.0,60.0]}])"));
  // The canvas's spring-loaded zoom sends a release without a press.
  EXPECT_EQ(f(zoom, PointerPhase::up, 7.0, 8.0), Value::parse(R"([{"factor":2.0,"zoomAt":[7.0,8.0]}])"));
  // The release put the tool back to idle, so even 493 pixels from the old press point start
  // nothing.
  EXPECT_EQ(f(zoom, PointerPhase::drag, 500.0, 8.0), Value::array()) << "no scrub without a press";
  EXPECT_EQ(zoom.cursor({}, {}, {.alt = true}), engine::Cursor::zoom_out);
  EXPECT_EQ(zoom.cursor({}, {}, {}), engine::Cursor::zoom_in);
}

TEST(ZoomTool, ScrubbingZoomsByEPer150PixelsBetweenTheLimits) {
  struct Case {
    double zoom, dx_canvas, want;
  };
  // In the third case 1.5 canvas units at zoom 2 make exactly 3 pixels, which already scrubs
  // because only less than the threshold is a click. The last two run far past the range and stop
  // at 40 and 0.05.
  const Case cases[] = {
      {1.0, 150.0, std::exp(1.0)}, {1.0, -150.0, std::exp(-1.0)}, {2.0, 3.0 / 2.0, 2.0 * std::exp(3.0 / 150.0)},
      {1.0, 10000.0, 40.0},        {1.0, -10000.0, 0.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx_canvas);
    ZoomTool zoom;
    const Feed f{c.zoom};
    (void)f(zoom, PointerPhase::down, 100.0, 100.0);
    // The pointer also moves 30 units down, which must not matter: only sideways movement enters
    // the factor.
    const Value v = f(zoom, PointerPhase::drag, 100.0 + c.dx_canvas, 130.0);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0]["zoomAt"], Value::array({100.0, 100.0})) << "the press point stays put";
    // The factor multiplies the current zoom, so their product is the zoom the view ends at.
    EXPECT_NEAR(v[0]["factor"].get<double>() * c.zoom, c.want, 1e-9);
    EXPECT_TRUE(zoom.busy());
    EXPECT_EQ(f(zoom, PointerPhase::up, 100.0 + c.dx_canvas, 130.0), Value::array()) << "a scrub ends quietly";
  }
  // The factor is against the zoom now: once the view is at 40, going further sends 1.
  ZoomTool zoom;
  (void)Feed{1.0}(zoom, PointerPhase::down, 0.0, 0.0);
  (void)Feed{1.0}(zoom, PointerPhase::drag, 1000.0, 0.0);
  // The press zoom of 1 grows by exp(1001 * 40 / 150), is cut to 40 and divided by the current 40,
  // which gives 1.
  EXPECT_NEAR(Feed{40.0}(zoom, PointerPhase::drag, 1001.0, 0.0)[0]["factor"].get<double>(), 1.0, 1e-12);
  // Once scrubbing, going back under 3 pixels still scrubs.
  EXPECT_NEAR(Feed{40.0}(zoom, PointerPhase::drag, 0.01, 0.0)[0]["factor"].get<double>() * 40.0,
              std::exp(0.4 / 150.0), 1e-9);
}

TEST(ViewTools, AreMadeById) {
  for (const char* id : {"hand", "zoom"}) EXPECT_EQ(create(id)->id(), id);
}

}  // namespace
}  // namespace vt::tools::nav
