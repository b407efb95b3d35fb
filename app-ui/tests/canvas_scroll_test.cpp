// The canvas's scroll bars and keyboard-modified navigation: the bar geometry on both sides of its
// limits, the wheel-Alt rule over gestures and pauses, the bars' clicks and thumb drags (also on a
// turned view), and the spring-loaded zoom leaving the current tool alone.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app-ui/tests/canvas_frame_kit.h"

namespace vt::app_ui::canvas::frame_testing {
namespace {

using scroll::ScrollbarGeometry;
using scroll::scrollbar_rects;

const ui::Rect k_content{{15.0f, 15.0f}, {990.0f, 690.0f}};

struct BarCase {
  const char* name;
  ui::Rect extent;
  bool vertical;
  /// Thumb start and end along the axis, and the ratio.
  float from, to, ratio;
};

// The content is 675 high and 975 wide.
const BarCase k_bars[] = {
    {"an extent inside the view fills the track", {{100, 100}, {500, 500}}, true, 15, 690, 0},
    {"an extent as tall as the view fills the track", {{100, 15}, {500, 690}}, true, 15, 690, 0},
    // D = 1350 (15 .. 1365): T = 675² / 1350 = 337.5, free 337.5, ratio (1350 − 675) / 337.5 = 2.
    {"twice the view: half the track, at the top", {{100, 15}, {500, 1365}}, true, 15, 352.5f, 2},
    // Scrolled to the end: the extent runs from −660, the content top lies D − L below its start.
    {"scrolled to the end: the thumb at the bottom", {{100, -660}, {500, 690}}, true, 352.5f, 690, 2},
    // 675² / 25312.5 = 18: exactly the shortest thumb; free 657, ratio 24637.5 / 657 = 37.5.
    {"a long document: the computed length at 18", {{100, 15}, {500, 25327.5f}}, true, 15, 33, 37.5f},
    // 675² / 50625 = 9 < 18: held at 18, free 657, ratio 49950 / 657.
    {"a longer one: never shorter than 18", {{100, 15}, {500, 50640}}, true, 15, 33, 49950.0f / 657.0f},
    // The horizontal bar over the content width 975: D = 1950, T = 487.5.
    {"horizontal: twice the width", {{15, 100}, {1965, 500}}, false, 15, 502.5f, 2},
    {"a non-finite extent fills the track", {{100, 15}, {500, std::numeric_limits<float>::infinity()}}, true, 15, 690, 0},
};

TEST(CanvasScroll, BarGeometryFollowsTheDocumentExtentWithinItsLimits) {
  for (const BarCase& c : k_bars) {
    SCOPED_TRACE(c.name);
    const ScrollbarGeometry g = scrollbar_rects(k_content, c.extent, c.vertical, 1000.0f, 700.0f);
    if (c.vertical) {
      EXPECT_EQ(g.track, (ui::Rect{{990, 15}, {1000, 690}}));
      EXPECT_FLOAT_EQ(g.thumb.min.x, 990.0f);
      EXPECT_FLOAT_EQ(g.thumb.min.y, c.from);
      EXPECT_FLOAT_EQ(g.thumb.max.y, c.to);
    } else {
      EXPECT_EQ(g.track, (ui::Rect{{15, 690}, {990, 700}}));
      EXPECT_FLOAT_EQ(g.thumb.min.x, c.from);
      EXPECT_FLOAT_EQ(g.thumb.max.x, c.to);
      EXPECT_FLOAT_EQ(g.thumb.min.y, 690.0f);
    }
    EXPECT_FLOAT_EQ(g.ratio, c.ratio);
  }
}

TEST(CanvasScroll, ATrackShorterThanTheShortestThumbIsFilledWhole) {
  const ui::Rect content{{0, 0}, {100, 12}};
  const ScrollbarGeometry g = scrollbar_rects(content, {{0, 0}, {100, 1000}}, true, 110, 22);
  // min(12, 18) = 12: the thumb is the whole track and cannot move.
  EXPECT_FLOAT_EQ(g.thumb.min.y, 0.0f);
  EXPECT_FLOAT_EQ(g.thumb.max.y, 12.0f);
  EXPECT_FLOAT_EQ(g.ratio, 0.0f);
}

struct WheelStep {
  double time;
  ui::WheelPhase phase;
  ui::WheelSource source;
  bool alt;
  bool want;
};

struct WheelCase {
  const char* name;
  std::vector<WheelStep> steps;
};

using P = ui::WheelPhase;
using S = ui::WheelSource;

const WheelCase k_wheel[] = {
    {"outside a gesture every event counts with its own Alt",
     {{0.0, P::move, S::wheel, true, true}, {0.01, P::move, S::wheel, false, false}, {0.02, P::move, S::wheel, true, true}}},
    {"a trackpad gesture started with Alt zooms after Alt is let go",
     {{0.0, P::start, S::precise, true, true}, {0.5, P::move, S::precise, false, true}, {1.4, P::move, S::precise, false, true},
      {1.5, P::end, S::precise, false, false}, {1.51, P::move, S::precise, false, false}}},
    {"Alt pressed during a gesture makes it zoom from then on",
     {{0.0, P::start, S::precise, false, false}, {0.1, P::move, S::precise, true, true}, {0.2, P::move, S::precise, false, true}}},
    {"a trackpad pause just over a second ends the gesture",
     {{0.0, P::start, S::precise, true, true}, {1.001, P::move, S::precise, false, false}}},
    {"a trackpad pause of one second does not",
     {{0.0, P::start, S::precise, true, true}, {1.0, P::move, S::precise, false, true}}},
    {"a mouse-wheel event after 0.15 s inside a gesture is judged alone",
     {{0.0, P::start, S::precise, true, true}, {0.16, P::move, S::wheel, false, false}}},
    {"a mouse-wheel event within 0.15 s keeps the gesture",
     {{0.0, P::start, S::precise, true, true}, {0.15, P::move, S::wheel, false, true}}},
    {"a cancel ends the gesture",
     {{0.0, P::start, S::precise, true, true}, {0.1, P::cancel, S::precise, true, false}, {0.2, P::move, S::precise, false, false}}},
};

TEST(CanvasScroll, WheelAltIsDecidedWhenTheGestureStartsAndEndsWithItOrAPause) {
  for (const WheelCase& c : k_wheel) {
    SCOPED_TRACE(c.name);
    scroll::WheelAlt record;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const WheelStep& s = c.steps[i];
      ui::event::Scroll e;
      e.phase = s.phase;
      e.source = s.source;
      e.modifiers.alt = s.alt;
      scroll::wheel_alt_step(record, e, s.time);
      EXPECT_EQ(record.alt, s.want) << "step " << i;
    }
  }
}

/// The vertical bar's geometry as the frame laid it out.
ScrollbarGeometry vertical_bar(CanvasFrame& t) {
  const engine::CanvasLayout layout = engine::CanvasLayout::make(*t.app().session.active()->doc, false);
  return scrollbar_rects(k_content, t.xf().rect(layout.bounds), true, 1000.0f, 700.0f);
}

TEST(CanvasScroll, ClickingTheTrackPagesByTheContentExtentAndAFittingDocumentDoesNotScroll) {
  CanvasFrame t;
  t.open(8);
  t.frame();
  t.place_view(1.0, {-200.0, 0.0});
  t.frame();
  ASSERT_GT(vertical_bar(t).ratio, 0.0f);
  const auto click = [&](float x, float y) {
    t.frame({press(x, y), release(x, y)});
  };
  // Below the thumb: down by the content height (675 points at zoom 1), twice.
  click(995, vertical_bar(t).thumb.max.y + 5);
  EXPECT_DOUBLE_EQ(t.app().view()->origin[1], 675.0);
  click(995, vertical_bar(t).thumb.max.y + 5);
  EXPECT_DOUBLE_EQ(t.app().view()->origin[1], 1350.0);
  // Above it: back up by the same.
  ASSERT_GT(vertical_bar(t).thumb.min.y, 17.0f);
  click(995, 16);
  EXPECT_DOUBLE_EQ(t.app().view()->origin[1], 675.0);
  // On the thumb: nothing.
  const ScrollbarGeometry g = vertical_bar(t);
  click(995, (g.thumb.min.y + g.thumb.max.y) * 0.5f);
  EXPECT_DOUBLE_EQ(t.app().view()->origin[1], 675.0);
  // The tools never saw the bars' clicks.
  EXPECT_EQ(t.presses(), "");

  // Everything in view: both thumbs fill their tracks and a click changes nothing.
  t.place_view(0.05, {-400.0, -400.0});
  t.frame();
  EXPECT_EQ(vertical_bar(t).ratio, 0.0f);
  click(995, 680);
  click(980, 695);
  EXPECT_EQ(t.app().view()->origin, (std::array<double, 2>{-400.0, -400.0}));
}

TEST(CanvasScroll, DraggingTheThumbScrollsAlongTheScreenAxisAlsoOnATurnedView) {
  for (const std::uint8_t turns : {0, 1}) {
    SCOPED_TRACE(int(turns));
    CanvasFrame t;
    t.open(8);
    t.frame();
    t.place_view(1.0, {-200.0, 0.0});
    t.app().view_mut()->rotation = turns;
    t.frame();
    // A turned view shows no rulers.
    const ui::Rect content = turns == 0 ? k_content : ui::Rect{{0, 0}, {990, 690}};
    const engine::CanvasLayout layout = engine::CanvasLayout::make(*t.app().session.active()->doc, false);
    const ScrollbarGeometry g = scrollbar_rects(content, t.xf().rect(layout.bounds), true, 1000.0f, 700.0f);
    ASSERT_GT(g.ratio, 0.0f);
    const std::array<double, 2> before = t.app().view()->origin;
    const float y = g.thumb.min.y + 5;
    t.frame({press(995, y)});
    t.frame({move(995, y + 10)});
    t.frame({release(995, y + 10)});
    const std::array<double, 2> after = t.app().view()->origin;
    // The document moves by 10 × ratio screen points under the thumb, along the screen's vertical:
    // the document's y unturned, its x under a quarter turn (unrotate_delta(0, d) = (d, 0)).
    const double moved = 10.0 * g.ratio;
    const int axis = turns == 0 ? 1 : 0;
    EXPECT_NEAR(after[axis] - before[axis], moved, 1e-3);
    EXPECT_DOUBLE_EQ(after[1 - axis], before[1 - axis]);
  }
}

TEST(CanvasScroll, SpringZoomZoomsWithItsOwnToolAndLeavesTheCurrentToolActive) {
  CanvasFrame t;
  t.open();
  t.frame();
  t.place_view(1.0, {-100.0, -100.0});
  t.frame();
  const double zoom = t.app().view()->zoom;
  // Ctrl + Space held, then a click on the canvas: a down and an up for the temporary tool.
  t.frame({key("Space", true, k_ctrl)}, 1000);
  t.frame({press(400, 300, 0, k_ctrl)}, 1010);
  t.frame({release(400, 300, 0, k_ctrl)}, 1020);
  t.frame({key("Space", false, k_ctrl)}, 1030);
  EXPECT_DOUBLE_EQ(t.app().view()->zoom, zoom * 2.0);
  EXPECT_EQ(*t.zoom_events, 2);
  EXPECT_EQ(t.app().session.tool_id(), "selection");
  // The current tool saw none of it.
  EXPECT_EQ(t.presses(), "");
}

}  // namespace
}  // namespace vt::app_ui::canvas::frame_testing
