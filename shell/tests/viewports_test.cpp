// Desktop panel windows on SDL without a display: the attributes sent when they change, the
// pointer capture emulated across windows, and the X server's pointer state read from a query.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <X11/X.h>

#include <map>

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

}  // namespace
}  // namespace vt::shell::platform
