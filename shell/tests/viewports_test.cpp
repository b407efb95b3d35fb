// Desktop panel windows on SDL without a display: the attributes sent when they change, the
// pointer capture emulated across windows, the X server's pointer state read from a query, and a
// panel window's events handed to the main window.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <X11/X.h>

#include <map>

#include "shell/platform/desktop_panels.h"
#include "shell/platform/viewports.h"
#include "shell/platform/window_system_x11.h"

namespace vt::shell::platform {
namespace {

using ui::docking::render::native::Held;

TEST(PointerState, ButtonAndControlFromTheMask) {
  EXPECT_EQ(pointer_state(std::nullopt, 1.0f), PointerState{});
  struct Case {
    unsigned mask;
    Held primary;
    bool command;
  };
  const Case cases[] = {
      {0, Held::released, false},
      {Button1Mask, Held::held, false},
      {Button3Mask | ShiftMask, Held::released, false},
      {Button1Mask | ControlMask, Held::held, true},
      {Mod4Mask, Held::released, false},
  };
  for (const Case& c : cases) {
    const PointerState s = pointer_state(PointerQuery{300, 150, c.mask}, 2.0f);
    EXPECT_EQ(s.primary, c.primary) << c.mask;
    EXPECT_EQ(s.command, c.command) << c.mask;
    EXPECT_EQ(s.cursor, (ui::Vec2{150, 75}));
  }
  EXPECT_FALSE(pointer_state(PointerQuery{1, 1, 0}, 0.0f).cursor);
}

ViewportAttributes window() {
  return {.title = "Swatches", .position = {10, 20}, .size = {300, 200}, .min_size = {160, 100},
          .max_size = std::nullopt, .resizable = true, .on_top = true};
}

TEST(ViewportAttributes, OnlyChangesAndLimitsInAnOrderThatNeverCrosses) {
  // A minimum that rises on one side and falls on the other: lowered first, whole after the maximum.
  ViewportAttributes narrow = window();
  narrow.max_size = ui::Vec2{200, 1000};
  ViewportAttributes wide = narrow;
  wide.min_size = {300, 50};
  wide.max_size = ui::Vec2{400, 60};
  EXPECT_EQ(attribute_changes(narrow, wide),
            (std::vector<AttributeChange>{attribute::MinSize{{160, 50}}, attribute::MaxSize{ui::Vec2{400, 60}},
                                          attribute::MinSize{{300, 50}}}));

  const ViewportAttributes open = window();
  EXPECT_EQ(attribute_changes(std::nullopt, open).size(), 7u);
  EXPECT_TRUE(attribute_changes(open, open).empty());

  ViewportAttributes moved = open;
  moved.position = {40, 20};
  EXPECT_EQ(attribute_changes(open, moved), (std::vector<AttributeChange>{attribute::Position{{40, 20}}}));

  ViewportAttributes collapsed = open;
  collapsed.min_size = {160, 42};
  collapsed.max_size = ui::Vec2{1'000'000, 42};
  collapsed.size = {300, 42};
  EXPECT_EQ(attribute_changes(open, collapsed),
            (std::vector<AttributeChange>{attribute::MinSize{{160, 42}}, attribute::MaxSize{ui::Vec2{1'000'000, 42}},
                                          attribute::Size{{300, 42}}}));
  EXPECT_EQ(attribute_changes(collapsed, open),
            (std::vector<AttributeChange>{attribute::MaxSize{std::nullopt}, attribute::MinSize{{160, 100}},
                                          attribute::Size{{300, 200}}}));

  ViewportAttributes blocked = open;
  blocked.resizable = false;
  blocked.on_top = false;
  blocked.title = "Colour";
  EXPECT_EQ(attribute_changes(open, blocked),
            (std::vector<AttributeChange>{attribute::Title{"Colour"}, attribute::Resizable{false},
                                          attribute::OnTop{false}}));
}

/// The window as SDL keeps it: a limit that would cross the other is refused and left as it was.
struct SdlModel {
  ViewportAttributes a;
  int refused = 0;
  static ui::Vec2 max_of(const std::optional<ui::Vec2>& m) { return m.value_or(ui::Vec2{16384, 16384}); }
  void apply(const AttributeChange& change) {
    std::visit(
        [&](const auto& c) {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, attribute::Title>) a.title = c.title;
          if constexpr (std::is_same_v<C, attribute::Position>) a.position = c.at;
          if constexpr (std::is_same_v<C, attribute::Size>) a.size = c.size;
          if constexpr (std::is_same_v<C, attribute::Resizable>) a.resizable = c.on;
          if constexpr (std::is_same_v<C, attribute::OnTop>) a.on_top = c.on;
          if constexpr (std::is_same_v<C, attribute::MinSize>) {
            const ui::Vec2 m = max_of(a.max_size);
            if (c.size.x > m.x || c.size.y > m.y) ++refused;
            else a.min_size = c.size;
          }
          if constexpr (std::is_same_v<C, attribute::MaxSize>) {
            const ui::Vec2 m = max_of(c.size);
            if (m.x < a.min_size.x || m.y < a.min_size.y) ++refused;
            else a.max_size = c.size;
          }
        },
        change);
  }
};

ViewportAttributes arbitrary_attributes() {
  const auto side = [] { return float(*rc::gen::inRange(20, 400)); };
  ViewportAttributes a;
  a.title = *rc::gen::element<std::string>("Swatches", "Colour");
  a.position = {side(), side()};
  a.size = {side(), side()};
  a.min_size = {side(), side()};
  if (*rc::gen::arbitrary<bool>()) a.max_size = ui::Vec2{a.min_size.x + side(), a.min_size.y + side()};
  a.resizable = *rc::gen::arbitrary<bool>();
  a.on_top = *rc::gen::arbitrary<bool>();
  return a;
}

RC_GTEST_PROP(ViewportAttributes, ChangesBringAnySdlWindowToTheAskedStateWithoutARefusal, ()) {
  SdlModel sdl;
  std::optional<ViewportAttributes> last;
  const int frames = *rc::gen::inRange(1, 8);
  for (int i = 0; i < frames; ++i) {
    const ViewportAttributes next = arbitrary_attributes();
    for (const AttributeChange& c : attribute_changes(last, next)) sdl.apply(c);
    RC_ASSERT(sdl.refused == 0);
    RC_ASSERT(sdl.a == next);
    last = next;
  }
}

ui::event::PointerButton button(ui::Vec2 p, bool pressed, std::uint8_t b = 0) {
  return {.pos = p, .button = b, .pressed = pressed, .modifiers = {}};
}

TEST(PointerCapture, TheWindowOfThePressKeepsThePointer) {
  const std::map<std::string, ui::Vec2, std::less<>> origins{{"main", {0, 0}}, {"panel", {500, 100}}};
  const Origin origin = [&](std::string_view v) -> std::optional<ui::Vec2> {
    const auto at = origins.find(v);
    if (at == origins.end()) return std::nullopt;
    return at->second;
  };
  PointerCapture c;
  EXPECT_EQ(c.route("main", ui::event::PointerMoved{{10, 10}}, origin),
            (std::vector<Routed>{Routed{"main", ui::event::PointerMoved{{10, 10}}}}));
  EXPECT_EQ(c.route("panel", ui::event::Text{"x"}, origin),
            (std::vector<Routed>{Routed{"panel", ui::event::Text{"x"}}}));

  EXPECT_EQ(c.route("panel", button({20, 5}, true), origin).size(), 1u);
  EXPECT_EQ(c.owner(), "panel");
  // Leaving the pressed window keeps the pointer there.
  EXPECT_TRUE(c.route("panel", ui::event::PointerGone{}, origin).empty());
  // Over the main window: told once that the pointer is gone, the motion goes to the panel.
  EXPECT_EQ(c.route("main", ui::event::PointerMoved{{400, 150}}, origin),
            (std::vector<Routed>{Routed{"main", ui::event::PointerGone{}},
                                 Routed{"panel", ui::event::PointerMoved{{-100, 50}}}}));
  EXPECT_EQ(c.route("main", ui::event::PointerMoved{{410, 150}}, origin),
            (std::vector<Routed>{Routed{"panel", ui::event::PointerMoved{{-90, 50}}}}));
  // A second button held and let go keeps the capture; the last release ends it.
  EXPECT_EQ(c.route("main", button({410, 150}, true, 1), origin).size(), 1u);
  EXPECT_EQ(c.route("main", button({410, 150}, false, 1), origin).size(), 1u);
  EXPECT_EQ(c.owner(), "panel");
  EXPECT_EQ(c.route("main", button({410, 150}, false), origin),
            (std::vector<Routed>{Routed{"panel", button({-90, 50}, false)}}));
  EXPECT_FALSE(c.owner());
  EXPECT_EQ(c.route("main", ui::event::PointerMoved{{1, 1}}, origin),
            (std::vector<Routed>{Routed{"main", ui::event::PointerMoved{{1, 1}}}}));

  // A window whose place is unknown cannot be translated; a closed owner frees the pointer.
  EXPECT_EQ(c.route("main", button({1, 1}, true), origin).size(), 1u);
  EXPECT_EQ(c.route("gone", ui::event::PointerMoved{{1, 1}}, origin),
            (std::vector<Routed>{Routed{"gone", ui::event::PointerGone{}}}));
  c.forget("main");
  EXPECT_FALSE(c.owner());
}

// The server's order of the root's children, bottom first, against the wanted one: the main window
// 1 under panels 2 and 3 in that order.
TEST(ViewportStacking, TheServersOrderStandsOnlyWithTheMainWindowBelowAndThePanelsInOrder) {
  struct Case {
    const char* name;
    std::vector<unsigned long> server;
    bool stands;
  };
  const std::vector<unsigned long> wanted{2, 3};
  const Case cases[] = {
      {"in order", {1, 2, 3}, true},
      {"other windows between", {9, 1, 8, 2, 7, 3, 6}, true},
      {"panels swapped", {1, 3, 2}, false},
      {"main raised over one", {2, 1, 3}, false},
      {"main raised over all", {2, 3, 1}, false},
      {"a panel framed by a window manager", {1, 2}, true},
      {"the main window framed", {2, 3}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(stacked_as(c.server, 1, wanted), c.stands) << c.name;
}

TEST(DesktopPanels, OnlyZeroAsksForDesktopWindows) {
  EXPECT_TRUE(desktop_panels_wanted("0"));
  for (const char* v : {static_cast<const char*>(nullptr), "", "1", "00", "0 ", "false", "no"})
    EXPECT_FALSE(desktop_panels_wanted(v)) << (v ? v : "unset");
}

// A panel window's events reach the main window with the main window's id and the system's pointer
// in its coordinates, its keyboard focus changes too; its own size, exposure and close stay its own,
// and a crossing while a button is held (the server's grab) is not the pointer leaving.
TEST(DesktopPanels, APanelWindowsEventsBecomeTheMainWindowsOrAreDropped) {
  constexpr std::uint32_t k_main = 7, k_panel = 9;
  constexpr SDL_Point k_at{430, 215};
  // An event of `type` in the panel window, through the member of the event that holds its window.
  const auto in_panel = [](std::uint32_t type, auto SDL_Event::*part) {
    SDL_Event e{};
    e.type = type;
    (e.*part).windowID = k_panel;
    return e;
  };
  const auto window_event = [&](std::uint8_t what) {
    SDL_Event e = in_panel(SDL_WINDOWEVENT, &SDL_Event::window);
    e.window.event = what;
    return e;
  };
  struct Case {
    const char* name;
    SDL_Event event;
    bool held;
    bool dropped;
  };
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion = {SDL_MOUSEMOTION, 0, k_panel, 0, 0, 12, 30, 1, 1};
  SDL_Event press = in_panel(SDL_MOUSEBUTTONDOWN, &SDL_Event::button);
  press.button.button = SDL_BUTTON_LEFT;
  press.button.x = 12;
  press.button.y = 30;
  SDL_Event release = press;
  release.type = SDL_MOUSEBUTTONUP;
  const Case cases[] = {
      {"motion", motion, false, false},
      {"motion held", motion, true, false},
      {"press", press, false, false},
      {"release", release, true, false},
      {"key", in_panel(SDL_KEYDOWN, &SDL_Event::key), false, false},
      {"text", in_panel(SDL_TEXTINPUT, &SDL_Event::text), false, false},
      {"wheel", in_panel(SDL_MOUSEWHEEL, &SDL_Event::wheel), false, false},
      {"enter", window_event(SDL_WINDOWEVENT_ENTER), false, false},
      {"leave", window_event(SDL_WINDOWEVENT_LEAVE), false, false},
      {"leave held", window_event(SDL_WINDOWEVENT_LEAVE), true, true},
      {"enter held", window_event(SDL_WINDOWEVENT_ENTER), true, true},
      {"focus", window_event(SDL_WINDOWEVENT_FOCUS_GAINED), false, false},
      {"focus lost", window_event(SDL_WINDOWEVENT_FOCUS_LOST), false, false},
      {"close", window_event(SDL_WINDOWEVENT_CLOSE), false, true},
      {"resized", window_event(SDL_WINDOWEVENT_SIZE_CHANGED), false, true},
      {"exposed", window_event(SDL_WINDOWEVENT_EXPOSED), false, true},
      {"drop", in_panel(SDL_DROPBEGIN, &SDL_Event::drop), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SDL_Event e = c.event;
    EXPECT_EQ(redirect_to_main(e, k_main, k_at, c.held), c.dropped);
    if (c.dropped) continue;
    EXPECT_EQ(event_window(e), std::optional<std::uint32_t>(k_main));
    if (e.type == SDL_MOUSEMOTION) {
      EXPECT_EQ((std::pair{e.motion.x, e.motion.y}), (std::pair{k_at.x, k_at.y}));
    }
    if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
      EXPECT_EQ((std::pair{e.button.x, e.button.y}), (std::pair{k_at.x, k_at.y}));
    }
  }

  // The main window's own events: only its crossings while a button is held are dropped.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("main window: ") + c.name);
    const bool crossing = c.event.type == SDL_WINDOWEVENT && (c.event.window.event == SDL_WINDOWEVENT_ENTER ||
                                                               c.event.window.event == SDL_WINDOWEVENT_LEAVE);
    EXPECT_EQ(drop_main_event(c.event, c.held), crossing && c.held);
    EXPECT_FALSE(drop_main_event(c.event, false));
  }
}

}  // namespace
}  // namespace vt::shell::platform
