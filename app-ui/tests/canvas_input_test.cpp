// The canvas's input dispatch as frame scripts on the Null toolkit with a real session: the wheel
// zooming about the pointer and scrolling, the pans (middle button, space bar, the text tools'
// Alt hand), click counting within the delay and the distance, the hand tool's press-and-hold,
// keys reaching the tool only where the keyboard belongs to the canvas, typing with the type tool,
// a selection drag moving a frame, and the context menu's target.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "app-ui/tests/canvas_frame_kit.h"
#include "tools/layout.h"

namespace vt::app_ui::canvas::frame_testing {
namespace {

/// A document in view at a known zoom and origin (its first page, centred on canvas x 0, in the
/// left half of the canvas), the pointer over the canvas.
struct Placed : CanvasFrame {
  explicit Placed(double zoom = 1.0, std::uint64_t pages = 2) {
    open(pages);
    frame();
    place_view(zoom, {-400.0, -100.0});
    frame({move(400, 300)});
    seen->clear();
  }
  /// The screen point of a point of spread 0.
  ui::Vec2 on_spread(double x, double y) {
    const engine::CanvasLayout layout = engine::CanvasLayout::make(*app().session.active()->doc, false);
    return screen_of(layout.to_canvas(doc::SpreadRef::doc_spread(0), {x, y}));
  }
};

struct ZoomCase {
  float lines;
  double factor;
};

// A line is 50 points: 1 + 50 × 0.003 = 1.15 a notch, held to 0.5 … 2.
const ZoomCase k_zooms[] = {{1, 1.15}, {-1, 0.85}, {6, 1.9}, {20, 2.0}, {7, 2.0}, {-3, 0.55}, {-4, 0.5}, {-20, 0.5}};

TEST(CanvasInput, CmdWheelZoomsAboutThePointerByTheWheelFactorWithinItsLimits) {
  for (const ZoomCase& c : k_zooms) {
    SCOPED_TRACE(c.lines);
    Placed t;
    const geom::Point under = t.xf().to_canvas(400, 300);
    t.frame({wheel(c.lines, k_ctrl)});
    EXPECT_NEAR(t.app().view()->zoom, c.factor, 1e-12);
    const geom::Point after = t.xf().to_canvas(400, 300);
    EXPECT_NEAR(after.x, under.x, 1e-3);
    EXPECT_NEAR(after.y, under.y, 1e-3);
  }
}

TEST(CanvasInput, AnAltWheelGestureZoomsByTheToolkitsZoomSpeed) {
  Placed t;
  t.frame({wheel(1.0f, k_alt)});
  // One line, 50 points: e^(50 ÷ 200).
  EXPECT_NEAR(t.app().view()->zoom, std::exp(0.25), 1e-12);
}

TEST(CanvasInput, APlainWheelScrollsByItsDistanceOverTheZoomAndOnlyOverTheCanvas) {
  Placed t(2.0);
  t.frame({wheel(2.0f, {}, -1.0f)});
  // 100 points up and 50 left on screen: the origin moves back by them ÷ 2.
  EXPECT_DOUBLE_EQ(t.app().view()->origin[0], -400.0 + 25.0);
  EXPECT_DOUBLE_EQ(t.app().view()->origin[1], -100.0 - 50.0);
  // Over the scroll bar band the canvas is not hovered: nothing moves.
  t.frame({move(995, 300), wheel(2.0f)});
  EXPECT_DOUBLE_EQ(t.app().view()->origin[1], -150.0);
}

TEST(CanvasInput, MiddleDragPansEvenWithTheTypeToolAndTheToolSeesNothing) {
  Placed t(2.0);
  t.app().session.set_tool("type");
  t.frame({press(400, 300, input::middle)});
  t.frame({move(430, 320)});
  t.frame({release(430, 320, input::middle)});
  EXPECT_DOUBLE_EQ(t.app().view()->origin[0], -400.0 - 15.0);
  EXPECT_DOUBLE_EQ(t.app().view()->origin[1], -100.0 - 10.0);
  EXPECT_EQ(t.presses(), "");
}

TEST(CanvasInput, SpaceBarHandAndTheTextToolsAltHandPanWithoutTheTool) {
  {
    Placed t;
    t.frame({key("Space")});
    t.frame({press(400, 300)});
    t.frame({move(430, 300)});
    t.frame({release(430, 300)});
    t.frame({key("Space", false)});
    EXPECT_DOUBLE_EQ(t.app().view()->origin[0], -430.0);
    EXPECT_EQ(t.presses(), "");
  }
  {
    Placed t;
    t.app().session.set_tool("type");
    t.frame({press(400, 300, 0, k_alt)});
    t.frame({move(420, 310)});
    t.frame({release(420, 310)});
    // Let go: the next drag is the tool's again.
    t.frame({move(440, 310)});
    EXPECT_DOUBLE_EQ(t.app().view()->origin[0], -420.0);
    EXPECT_DOUBLE_EQ(t.app().view()->origin[1], -110.0);
    EXPECT_EQ(t.presses(), "");
  }
}

TEST(CanvasInput, PressesCountWithinTheDoubleClickDelayAndTheClickDistance) {
  Placed t;
  const auto click = [&](float x, double at_ms) {
    t.frame({press(x, 300)}, at_ms);
    t.frame({release(x, 300)}, at_ms + 20);
  };
  click(400, 1000);
  click(400, 1100);
  click(400, 1200);
  EXPECT_EQ(t.presses(), "down1 up down2 up down3 up");
  // A press after a drag starts afresh: the release lay past the click distance.
  t.frame({press(400, 300)}, 1300);
  t.frame({move(420, 300)}, 1320);
  t.frame({release(420, 300)}, 1340);
  click(420, 1400);
  EXPECT_EQ(t.presses(), "down4 drag up down1 up");
  // The delay: 0.299 s after the release counts, 0.302 s does not.
  click(420, 1719);
  EXPECT_EQ(t.presses(), "down2 up");
  click(420, 2041);
  EXPECT_EQ(t.presses(), "down1 up");
  // The distance: 6 points from the last press counts, 6.5 does not.
  click(426, 2100);
  EXPECT_EQ(t.presses(), "down2 up");
  click(432.5f, 2200);
  EXPECT_EQ(t.presses(), "down1 up");
}

TEST(CanvasInput, ALayoutPassRunAgainDoesNotSendTheFramesEventsTwice) {
  Placed t;
  const auto pass = [&] {
    ui::Painter painter(t.painted, 1.0f, k_available);
    show_into(t.app(), t.f.tk, k_available, painter, &t.store);
  };
  t.f.tk.begin_frame(ui::RawInput::of({press(400, 300)}));
  input::begin_frame(t.app(), t.f.tk);
  // A pass the toolkit will throw away sends nothing; the next one sends the press, and a third
  // pass of the same frame nothing more.
  t.f.tk.set_discarding(true);
  pass();
  EXPECT_EQ(t.presses(), "");
  t.f.tk.set_discarding(false);
  pass();
  pass();
  t.f.tk.end_frame();
  EXPECT_EQ(t.presses(), "down1");
  // The scroll bars move the view once as well.
  const double y = t.app().view()->origin[1];
  t.f.tk.begin_frame(ui::RawInput::of({release(400, 300), press(995, 680), release(995, 680)}));
  input::begin_frame(t.app(), t.f.tk);
  pass();
  pass();
  t.f.tk.end_frame();
  EXPECT_DOUBLE_EQ(t.app().view()->origin[1], y + 675.0);
}

TEST(CanvasInput, TheHandToolsHoldFiresOnceAfterHalfASecondOfStandingStill) {
  Placed t;
  t.app().session.set_tool("hand");
  t.f.tk.scheduler().reset_counts();
  t.frame({press(400, 300)}, 10000);
  EXPECT_EQ(t.f.tk.scheduler().shortest_delay(), std::chrono::milliseconds(100));
  t.frame({}, 10499);
  EXPECT_EQ(t.presses(), "down1");
  t.frame({}, 10500);
  EXPECT_EQ(t.presses(), "up down1+alt");
  t.frame({}, 11500);
  t.frame({release(400, 300)}, 11600);
  EXPECT_EQ(t.presses(), "up");

  // Within 3 points it still fires; at 3 points it does not.
  t.frame({press(400, 300)}, 20000);
  t.frame({move(402.9f, 300)}, 20100);
  t.frame({}, 20600);
  EXPECT_EQ(t.presses(), "down1 drag up down1+alt");
  t.frame({release(402.9f, 300)}, 20700);
  t.frame({press(400, 300)}, 30000);
  t.frame({move(403, 300)}, 30100);
  t.frame({}, 30600);
  t.frame({release(403, 300)}, 30700);
  EXPECT_EQ(t.presses(), "up down1 drag up");

  // With Alt held nothing extra is sent.
  t.frame({press(400, 300, 0, k_alt)}, 40000);
  t.frame({}, 41000);
  t.frame({release(400, 300, 0, k_alt)}, 41100);
  EXPECT_EQ(t.presses(), "down1+alt up+alt");
}

TEST(CanvasInput, KeysReachTheToolOnlyWhileNoTextFieldHoldsTheKeyboard) {
  Placed t;
  // A tool that leaves Escape alone: the canvas deselects everything for it.
  t.app().session.set_tool("hand");
  const std::uint64_t id = t.rectangle({100, 100, 200, 200});
  t.run("selection.set", {{"ids", {id}}});
  t.f.tk.set_text_field_focused(true);
  t.frame({key("Escape")});
  EXPECT_TRUE(t.keys->empty());
  EXPECT_EQ(t.selected(), std::vector<std::uint64_t>{id});
  // A click on the canvas gives it the keyboard again once the field let go.
  t.f.tk.set_text_field_focused(false);
  t.frame({press(400, 300)});
  t.frame({release(400, 300)});
  t.run("selection.set", {{"ids", {id}}});
  // An open dialog, or the other pane owning the keyboard, keeps them from the tool too.
  t.app().dialog = Dialog{"find", Json::object()};
  t.frame({key("Escape")});
  t.app().dialog.reset();
  t.app().requested_pane = 1;
  t.frame({key("Escape")});
  t.app().requested_pane = 0;
  EXPECT_TRUE(t.keys->empty());
  t.frame({key("A"), key("Space"), key("Space", false), key("Escape")});
  EXPECT_EQ(*t.keys, std::vector<engine::ToolKey>{engine::ToolKey::escape});
  EXPECT_TRUE(t.selected().empty());
}

struct KeyCase {
  std::string_view key;
  std::optional<engine::ToolKey> code;
};

TEST(CanvasInput, ToolKeyCodesCoverTheElevenKeysAndNoOthers) {
  using K = engine::ToolKey;
  const KeyCase cases[] = {{"Enter", K::enter},    {"Escape", K::escape}, {"Backspace", K::backspace},
                           {"Delete", K::delete_key}, {"ArrowUp", K::up},   {"ArrowDown", K::down},
                           {"ArrowLeft", K::left}, {"ArrowRight", K::right}, {"Home", K::home},
                           {"End", K::end},        {"Tab", K::tab},       {"Space", std::nullopt},
                           {"Insert", std::nullopt}, {"A", std::nullopt},  {"PageUp", std::nullopt}};
  for (const KeyCase& c : cases) EXPECT_EQ(input::tool_key_code(c.key), c.code) << c.key;
}

TEST(CanvasInput, TextGoesToAToolThatTakesTextAndNowhereElse) {
  Placed t;
  const std::uint64_t frame =
      t.run("frame.create", {{"spread", 0}, {"rect", {100, 100, 300, 200}}, {"content", "text"}, {"text", "Hello"}})["id"];
  const auto story_text = [&] {
    const doc::Document& d = *t.app().session.active()->doc;
    const auto* text = d.item(doc::ItemId{frame})->content.text_frame();
    return d.story(text->story)->text();
  };
  t.run("text.placeCaret", {{"frame", frame}, {"point", {100, 110}}});
  t.frame({ui::event::Text{"!"}});
  EXPECT_EQ(story_text(), "Hello");
  t.app().session.set_tool("type");
  t.run("text.placeCaret", {{"frame", frame}, {"point", {100, 110}}});
  t.frame({ui::event::Text{"!"}});
  EXPECT_EQ(story_text(), "!Hello");
}

TEST(CanvasInput, APressAndDragReachTheToolAtTheirCanvasPoints) {
  Placed t(2.0);
  const ui::Vec2 at = t.on_spread(150, 150);
  t.frame({press(at.x, at.y)});
  for (int i = 1; i <= 4; ++i) t.frame({move(at.x + 10.0f * i, at.y + 5.0f * i)});
  t.frame({release(at.x + 40.0f, at.y + 20.0f)});
  std::erase_if(*t.seen, [](const Seen& s) { return s.phase == engine::PointerPhase::hover; });
  ASSERT_EQ(t.seen->size(), 6u);
  const geom::Point first = t.seen->front().pos;
  const geom::Point last = t.seen->back().pos;
  // 40 × 20 screen points at zoom 2: 20 × 10 canvas points.
  EXPECT_NEAR(last.x - first.x, 20.0, 1e-4);
  EXPECT_NEAR(last.y - first.y, 10.0, 1e-4);
  EXPECT_EQ(t.presses(), "down1 drag drag drag drag up");
}

TEST(CanvasInput, ASecondaryClickChoosesTheContextTargetAndSelectsWhatItHit) {
  Placed t;
  const std::uint64_t id = t.rectangle({100, 100, 200, 200});
  t.run("edit.deselectAll", Json::object());
  const auto request = [&] { return t.f.tk.memory().temporary<input::MenuRequest>(input::context_menu_id(0)); };
  const ui::Vec2 on = t.on_spread(150, 150);
  t.frame({press(on.x, on.y, input::secondary)});
  t.frame({release(on.x, on.y, input::secondary)});
  ASSERT_NE(request(), nullptr);
  // No menu is built yet: the request keeps its target and nothing stays open.
  EXPECT_EQ(*request(), (input::MenuRequest{false, 0}));
  EXPECT_EQ(t.selected(), std::vector<std::uint64_t>{id});
  EXPECT_FALSE(input::context_menu_open(t.f.tk));

  const ui::Vec2 off = t.on_spread(500, 400);
  t.frame({press(off.x, off.y, input::secondary)});
  t.frame({release(off.x, off.y, input::secondary)});
  EXPECT_EQ(request()->target, 2);

  // Presentation: no menu is asked for.
  t.f.tk.memory().remove(input::context_menu_id(0));
  t.app().state.screen_mode = state::ScreenMode::presentation;
  t.frame({press(on.x, on.y, input::secondary)});
  t.frame({release(on.x, on.y, input::secondary)});
  EXPECT_EQ(request(), nullptr);
}

}  // namespace
}  // namespace vt::app_ui::canvas::frame_testing
