// The drawn chrome: where a title bar's parts go, the frame's handle rectangles and resize limits,
// resizing a frame by its handles with the pointer and the keyboard, and the drop preview's fill.

#include "ui/docking/window_chrome.h"

#include <gtest/gtest.h>

#include "ui/ids.h"
#include "ui/tests/harness.h"

namespace vt::ui::docking::chrome {
namespace {

using namespace vt::ui::testing;

// Checks the drawn chrome in two ways. The title bar's layout, the frame's grips and limits and
// the preview colour are plain calculations on given values. Resizing goes through a toolkit:
// Framed draws one floating frame in each step and keeps what show() returned, so a test sends
// events and then reads the proposed rectangle.
TEST(TitleBarLayout, TheCloseButtonMenuAndDragAreaShareTheBar) {
  const Rect bar{{0, 0}, {200, 14}};
  struct Case {
    const char* name;
    bool menu, close, rtl;
    Rect drag;
    std::optional<Rect> menu_rect, close_rect;
    float cross;
  };
  // The drag area ends where the nearest button begins: at 183 with one button, at 167 with two,
  // which stand 2 points apart. Alone, the menu takes the close button's place. The cross is 0
  // when there is no close button.
  const Case cases[] = {
      {"nothing but the drag area", false, false, false, bar, {}, {}, 0},
      {"a close button 14 square, 10 from the end", false, true, false, {{0, 0}, {183, 14}}, {}, Rect{{183, 0}, {197, 14}}, 3.5f},
      {"a menu before the close button", true, true, false, {{0, 0}, {167, 14}}, Rect{{167, 0}, {181, 14}}, Rect{{183, 0}, {197, 14}}, 3.5f},
      {"a menu alone", true, false, false, {{0, 0}, {183, 14}}, Rect{{183, 0}, {197, 14}}, {}, 0},
      {"right to left: the close button at the left end", false, true, true, {{17, 0}, {200, 14}}, {}, Rect{{3, 0}, {17, 14}}, 3.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TitleBar t;
    // A part exists only when its name is set, so an unset one gets no rectangle and no room.
    if (c.menu) t.menu = "menu";
    if (c.close) t.close = "close";
    const TitleLayout l = t.layout(bar, c.rtl);
    EXPECT_EQ(l.drag, c.drag);
    EXPECT_EQ(l.menu, c.menu_rect);
    EXPECT_EQ(l.close, c.close_rect);
    EXPECT_FLOAT_EQ(l.cross_half, c.cross);
  }
  TitleBar low;
  low.close = "close";
  // At a height of 14 the cross reaches 3.5 from its middle; a quarter of 6 would be only 1.5, so
  // it is held at 2.
  EXPECT_FLOAT_EQ(low.layout({{0, 0}, {100, 6}}, false).cross_half, 2.0f) << "a low bar still has a cross";
  // Given geometry is the caller's, mirrored already.
  low.close_geometry = std::pair{Rect{{5, 2}, {15, 12}}, Rect{{7, 4}, {13, 10}}};
  EXPECT_EQ(low.layout(bar, true).close, (Rect{{5, 2}, {15, 12}}));
  // The drag area follows the given button: right to left, it starts at that button's right edge,
  // 15.
  EXPECT_EQ(low.layout(bar, true).drag, (Rect{{15, 0}, {200, 14}}));
}

TEST(FrameHandles, EightGripsAndTheirLimits) {
  const auto h = FloatingFrame::handles_of({{0, 0}, {100, 100}});
  ASSERT_EQ(h.size(), 8u);
  // The last two numbers tell which edges move: 1 for right or bottom, -1 for left or top, 0 for
  // neither. Side grips are 4 thick and leave 12 points at each end to the corners.
  EXPECT_EQ(h[0], (FloatingFrame::Handle{"resize", {{88, 88}, {100, 100}}, 1, 1}));
  EXPECT_EQ(h[1], (FloatingFrame::Handle{"resize-left", {{0, 12}, {4, 88}}, -1, 0}));
  EXPECT_EQ(h[5], (FloatingFrame::Handle{"resize-top", {{12, 0}, {88, 4}}, 0, -1}));
  EXPECT_EQ(h[6], (FloatingFrame::Handle{"resize-top-left", {{0, 0}, {12, 4}}, -1, -1}));
  // On sides shorter than 24 points the side grips are left out, the corners stay.
  std::vector<std::string_view> small;
  for (const auto& x : FloatingFrame::handles_of({{0, 0}, {20, 20}})) small.push_back(x.name);
  EXPECT_EQ(small, (std::vector<std::string_view>{"resize", "resize-bottom-left", "resize-top-left", "resize-top-right"}));

  FloatingFrame f;
  f.min_size = {20, 20};
  // The frame's own minimum of 20 by 20 is raised to 40 by 38. A maximum of 30 then lowers the
  // width, while 500 leaves the height alone.
  EXPECT_EQ(f.resize_limits().first, (Extent{40, 38}));
  f.max_size = {30, 500};
  EXPECT_EQ(f.resize_limits().first, (Extent{30, 38})) << "capped by a maximum below 40";
}

TEST(DropPreview, TheFillIsAFaintCopyOfTheColour) {
  // All four channels are multiplied by 0.15 and rounded: 255 gives 38.25 and so 38, 10 gives 1.5
  // and so 2.
  EXPECT_EQ(preview_fill({255, 255, 255, 255}), (Premul{38, 38, 38, 38}));
  EXPECT_EQ(preview_fill({10, 0, 100, 200}), (Premul{2, 0, 15, 30}));
}

struct Framed {
  Harness h;
  FloatingFrame frame;
  DockStyle style;
  FloatingFrame::Shown last;
  Framed() {
    frame.rect = {{100, 100}, {200, 200}};
    frame.min_size = {20, 20};
    frame.id = 0xF4A;
    frame.bounds = Rect{{50, 50}, {750, 550}};
    h.tk.hold_moved_presses(true);
    // Draws once without input, so that the grips exist before the first pointer event.
    step();
  }
  void step(std::vector<InputEvent> events = {}) {
    // The result is only kept in last and not written back to frame.rect, so each step starts
    // again from 100 to 200.
    h.frame(std::move(events), [&] { last = frame.show(h.tk, ChromeStyle::of(style), [](Area&, Rect) {}); });
  }
};

TEST(FrameResize, TheLeftEdgeStopsAtTheMinimumAndTheBounds) {
  struct Case {
    float by;
    float left;
  };
  // Moved 80 right the edge would be at 180, but a width of 40 stops it at 160. Moved 200 left it
  // would be at -100, and the bounds stop it at 50.
  for (const Case c : {Case{80, 160}, Case{-200, 50}}) {
    Framed f;
    // Inside the left grip, 4 points wide from x 100, and well away from the corners.
    const Vec2 at{102, 150};
    f.step({move_to(at)});
    f.step({press(at)});
    f.step({move_to({at.x + c.by, at.y})});
    ASSERT_TRUE(f.last.resized) << c.by;
    EXPECT_EQ(f.last.resized->min.x, c.left) << c.by;
    EXPECT_EQ(f.last.resized->max, (Vec2{200, 200})) << "the opposite edges stay";
    // Escape forgets the resize.
    f.step({InputEvent{event::Key{"Escape", true}}, move_to({at.x + c.by + 5, at.y})});
    EXPECT_FALSE(f.last.resized);
  }
}

TEST(FrameResize, TheArrowKeysMoveAFocusedEdgeByEightPoints) {
  Framed f;
  const Vec2 at{198, 150};
  // A click gives the right edge the keyboard focus.
  f.step({move_to(at)});
  f.step({press(at)});
  f.step({release(at)});
  f.step({InputEvent{event::Key{"ArrowRight", true}}});
  ASSERT_TRUE(f.last.resized);
  EXPECT_EQ(*f.last.resized, (Rect{{100, 100}, {208, 200}}));
  f.step({InputEvent{event::Key{"ArrowLeft", true}}});
  ASSERT_TRUE(f.last.resized);
  // 192 is 8 less than the frame's own 200 and not 8 less than 208, because the fixture did not
  // take over the previous result.
  EXPECT_EQ(f.last.resized->max.x, 192.0f);
  f.step({InputEvent{event::Key{"ArrowUp", true}}});
  EXPECT_FALSE(f.last.resized) << "a side edge takes only its own axis";
}

}  // namespace
}  // namespace vt::ui::docking::chrome
