// The Effects dialog's drawn widgets on a headless toolkit: the angle dial's clicks, keys and
// accessibility requests with their normalisation, a measure field's drag and typed length, the
// offset fields under and without global light, the angle row writing the global light, and the
// pages drawn over the program's registry (directional widths, the depth range, the disabled
// level combo, which a click leaves closed).

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app-ui/dialogs/effects/model.h"
#include "app-ui/dialogs/effects/widgets.h"
#include "app-ui/tests/app_kit.h"
#include "base/json.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::effects_dialog {
namespace {

using ui::testing::key;
using ui::testing::move_to;
using ui::testing::press;
using ui::testing::release;
using P = std::initializer_list<std::string_view>;

// Holds the dial's value between frames, as a dialog would. centre and id are filled while
// drawing, so a frame has to run before clicking or asking for the node.
struct Dial {
  ui::testing::Harness h;
  double value = 0.0;
  ui::Vec2 centre{};
  ui::WidgetId id = 0;
  /// One frame of the dial with these events; the value it gave, if any, becomes `value`.
  std::optional<double> frame(std::vector<ui::InputEvent> events = {}) {
    std::optional<double> out;
    h.frame(std::move(events), [&] {
      // The cursor is read before the dial is drawn, because drawing moves it on. Half a side in
      // each direction from there is the centre.
      const ImVec2 at = ImGui::GetCursorScreenPos();
      centre = {at.x + k_dial_side / 2, at.y + k_dial_side / 2};
      // Taken in the same window and ID scope as the dial, so it names the dial's own widget.
      id = ImGui::GetID("dial");
      out = angle_dial(h.tk, "dial", value);
    });
    if (out) value = *out;
    return out;
  }
  // Offsets are from the centre, with y downwards. Move, press and release get a frame each, so
  // the widget sees them as separate states. An angle given at the press is already stored in
  // value, which is why the tests read that instead of the result.
  std::optional<double> click(float dx, float dy) {
    const ui::Vec2 p{centre.x + dx, centre.y + dy};
    frame({move_to(p)});
    frame({press(p)});
    return frame({release(p)}).or_else([&] { return std::optional<double>(); });
  }
};

TEST(AngleDial, ClicksSetTheAngleFromThePointerAndTheCentreIsIgnored) {
  Dial d;
  d.frame();
  d.click(-6, 0);
  EXPECT_EQ(d.value, 180.0) << "exactly left gives 180, never -180";
  d.click(0, -6);
  EXPECT_EQ(d.value, 90.0);
  d.click(6, 6);
  EXPECT_EQ(d.value, -45.0);
  // About 1.41 from the centre, so the click gives no angle and the earlier -45 has to stand.
  d.click(1, 1);
  EXPECT_EQ(d.value, -45.0) << "within 2 points of the centre nothing changes";
}

TEST(AngleDial, FocusedArrowsStepAndWrapAndStayWithTheDial) {
  Dial d;
  d.frame();
  // The click gives the dial the keyboard focus that the arrow keys below depend on.
  d.click(6, 0);
  ASSERT_EQ(d.value, 0.0);
  d.value = 175;
  // Shift makes the step 10: 175 + 10 = 185, which wraps to -175.
  d.frame({key("ArrowRight", {.shift = true})});
  EXPECT_EQ(d.value, -175.0) << "175 and Shift+Right wrap into (-180, 180]";
  d.frame({key("ArrowLeft")});
  EXPECT_EQ(d.value, -176.0);
  // Both presses arrive in one frame and both must count: -176 + 2 = -174.
  d.frame({key("ArrowUp"), key("ArrowUp")});
  EXPECT_EQ(d.value, -174.0);
  // -174 - 10 = -184, which wraps to 176.
  d.frame({key("ArrowDown", {.shift = true})});
  EXPECT_EQ(d.value, 176.0);
  // Unfocused, the keys are left for others.
  d.frame({press({700, 500})});
  d.frame({release({700, 500})});
  d.frame({key("ArrowRight")});
  EXPECT_EQ(d.value, 176.0);
}

TEST(AngleDial, TheAccessibilityNodeAndItsRequests) {
  Dial d;
  // One step below the top of the range, so two increments reach 180 and then cross the wrap.
  d.value = 179;
  d.frame();
  const std::optional<ui::access::Node> node = ui::access::node(d.h.tk, d.id);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->role, ui::access::Role::slider);
  EXPECT_EQ(node->label, "Angle");
  EXPECT_EQ(node->value, 179.0);
  EXPECT_EQ(node->min, -180.0);
  EXPECT_EQ(node->max, 180.0);
  EXPECT_EQ(node->step, 1.0);
  // A request waits until the dial is next drawn, so each one is followed by a frame before the
  // value is read.
  ui::access::send(d.h.tk, {d.id, ui::access::Action::increment});
  d.frame();
  EXPECT_EQ(d.value, 180.0);
  ui::access::send(d.h.tk, {d.id, ui::access::Action::increment});
  d.frame();
  EXPECT_EQ(d.value, -179.0);
  // Two requests within one frame add up: -179 - 2 = -181, which wraps to 179.
  ui::access::send(d.h.tk, {d.id, ui::access::Action::decrement});
  ui::access::send(d.h.tk, {d.id, ui::access::Action::decrement});
  d.frame();
  EXPECT_EQ(d.value, 179.0);
  // An angle out of range is wrapped, not clamped: 400 - 360 = 40, where a clamp would give 180.
  ui::access::send(d.h.tk, {d.id, ui::access::Action::set_value, 400.0});
  d.frame();
  EXPECT_EQ(d.value, 40.0);
  ui::access::send(d.h.tk, {d.id, ui::access::Action::set_value, std::nullopt});
  EXPECT_EQ(d.frame(), std::nullopt) << "a set request without a value sets nothing";
}

// A bare dialog holding just the drop shadow's fields, enough for one widget drawn by the body a
// test passes in.
struct Fields {
  ui::testing::Harness h;
  Dialog d;
  ui::Vec2 at{};
  // Distance 7 at 120 degrees is the offset (3.5, 6.062), the starting point for the offset tests.
  Fields() { d.fields = Json{{"fx", {{"dropShadow", {{"distance", 7}, {"angle", 120}, {"globalLight", false}}}}}}; }
  template <class F>
  void frame(std::vector<ui::InputEvent> events, F&& body) {
    h.frame(std::move(events), [&] {
      // Read before the body draws, this gives a point just inside the first widget. A frame must
      // have run before at can be aimed at.
      const ImVec2 p = ImGui::GetCursorScreenPos();
      at = {p.x + 20, p.y + 10};
      body();
    });
  }
  /// A double click on the field at the window's top left, then `text` typed and Enter.
  template <class F>
  void type(const std::string& text, F&& body) {
    frame({move_to(at)}, body);
    // A double click turns the drag field into a text field. Each press and release has its own
    // frame so that two clicks are counted.
    for (int i = 0; i < 2; ++i) {
      frame({press(at)}, body);
      frame({release(at)}, body);
    }
    // An idle frame lets the text field become active before the characters arrive.
    frame({}, body);
    frame({ui::event::Text{text}}, body);
    frame({key("Enter")}, body);
    frame({}, body);
  }
};

TEST(MeasureField, TypedLengthsReadInTheUnitWithSumsAndClamp) {
  struct Case {
    const char* typed;
    geom::Unit unit;
    double want;
  };
  // A bare number takes the field's unit, so "3" in millimetres is 8.504 points, and "2mm + 1pt"
  // gives 5.669 + 1 = 6.669. A pica is 12 points. Too large or negative lengths are held to the
  // range, and text that is no length leaves the 7.
  const Case cases[] = {
      {"2mm + 1pt", geom::Unit::points, 2 * 72 / 25.4 + 1},
      {"3", geom::Unit::millimeters, 3 * 72 / 25.4},
      {"1p", geom::Unit::points, 12.0},
      {"20000", geom::Unit::points, k_max_length},
      {"-4", geom::Unit::points, 0.0},
      {"soft", geom::Unit::points, 7.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Fields f;
    const auto body = [&] { measure(f.h.tk, f.d, P{"dropShadow", "distance"}, c.unit); };
    f.frame({}, body);
    f.type(c.typed, body);
    EXPECT_NEAR(num(f.d, P{"dropShadow", "distance"}), c.want, 1e-6);
  }
}

TEST(MeasureField, ADragMovesAQuarterPointPerPointAndShowsTheUnit) {
  Fields f;
  const auto body = [&] { measure(f.h.tk, f.d, P{"dropShadow", "distance"}, geom::Unit::millimeters); };
  f.frame({}, body);
  f.frame({move_to(f.at)}, body);
  f.frame({press(f.at)}, body);
  // Eight moves of 5 make a drag of 40. ImGui swallows the first part of a drag as its threshold,
  // so the test sets bounds on the result instead of an exact value.
  for (int i = 1; i <= 8; ++i) f.frame({move_to({f.at.x + 5.0f * float(i), f.at.y})}, body);
  f.frame({release({f.at.x + 40, f.at.y})}, body);
  const double moved = num(f.d, P{"dropShadow", "distance"}) - 7.0;
  EXPECT_GT(moved, 0.0);
  EXPECT_LE(moved, 40 * k_length_speed + 1e-9);
  // 7 x 25.4 / 72 = 2.469.
  EXPECT_EQ(geom::format_measure(7.0, geom::Unit::millimeters).substr(0, 4), "2.46") << "7 points in millimetres";
}

TEST(OffsetFields, WithoutGlobalLightBothMoveAndWithItOnlyTheDistance) {
  {
    Fields f;
    const auto body = [&] { offset(f.h.tk, f.d, "dropShadow", geom::Unit::points, Axis::x, 30); };
    f.frame({}, body);
    // Setting x to 0 turns (3.5, 6.062) into (0, 6.062), so both polar values change: distance
    // 6.062, angle 90.
    f.type("0", body);
    EXPECT_NEAR(num(f.d, P{"dropShadow", "distance"}), 6.062, 1e-3);
    EXPECT_NEAR(num(f.d, P{"dropShadow", "angle"}), 90.0, 1e-9);
  }
  {
    Fields f;
    set(f.d, P{"dropShadow", "globalLight"}, Json(true));
    // The light now comes from the global 30 degrees, so the offset starts at (-6.062, 3.5).
    // Typing 0 for x leaves (0, 3.5), of which only the length 3.5 can be stored.
    const auto body = [&] { offset(f.h.tk, f.d, "dropShadow", geom::Unit::points, Axis::x, 30); };
    f.frame({}, body);
    f.type("0", body);
    EXPECT_NEAR(num(f.d, P{"dropShadow", "distance"}), 3.5, 1e-9);
    EXPECT_EQ(num(f.d, P{"dropShadow", "angle"}), 120.0) << "the own angle stays";
    // With the angle fixed at 30, the new distance shows as x -3.031, not the 0 that was typed.
    const Offset next = offset_of(30, 3.5);
    EXPECT_NEAR(next.x, -3.031, 1e-3);
    EXPECT_NEAR(next.y, 1.75, 1e-9);
  }
}

TEST(AngleRow, UnderGlobalLightTheDialWritesTheDialogsGlobalLight) {
  for (const bool own : {true, false}) {
    SCOPED_TRACE(own ? "own angle" : "global light");
    Fields f;
    ui::Vec2 dial{};
    const auto body = [&] {
      const ImVec2 p = ImGui::GetCursorScreenPos();
      dial = {p.x + k_dial_side / 2, p.y + k_dial_side / 2};
      angle(f.h.tk, f.d, P{"dropShadow", "angle"}, own, 30);
    };
    f.frame({}, body);
    // Eight above the centre is well outside the dead zone and means 90 degrees.
    const ui::Vec2 up{dial.x, dial.y - 8};
    f.frame({move_to(up)}, body);
    f.frame({press(up)}, body);
    f.frame({release(up)}, body);
    if (own) {
      EXPECT_EQ(num(f.d, P{"dropShadow", "angle"}), 90.0);
      // Turning an effect's own angle must not create a global light, since that field would then
      // be sent as a change.
      EXPECT_FALSE(f.d.field("globalLight"));
    } else {
      // The effect keeps its own 120 and the new angle goes to the dialog's field beside "fx".
      EXPECT_EQ(num(f.d, P{"dropShadow", "angle"}), 120.0);
      EXPECT_EQ(f.d.fields["globalLight"], 90.0);
    }
  }
}

// [SECTION] The pages over the program's registry

struct Program {
  kit::AppFixture f{engine::command_registry(), engine::program_seams(), Services{}};
  VellumtroveApp& app = *f.app;
  ui::testing::Harness h;
  Program() {
    EXPECT_TRUE(app.run("file.new", Json{{"preset", "Letter"}, {"units", "points"}}));
    EXPECT_TRUE(app.run("frame.create", Json{{"spread", 0}, {"rect", {100, 100, 150, 140}}}));
    EXPECT_TRUE(app.run("edit.selectAll", Json::object()));
    open(app, "directionalFeather");
  }
  Dialog& d() { return *app.dialog; }
  void frame(std::vector<ui::InputEvent> events = {}) {
    h.frame(std::move(events), [&] { show(app, h.tk, d()); });
  }
  // Finds a widget by its accessibility label, taking this frame's rectangle or else the previous
  // frame's. A node with the label but no rectangle is passed over, so the search goes on to the
  // next match.
  std::optional<ui::Rect> rect_of(std::string_view label) {
    for (const ui::access::Node& n : ui::access::nodes(h.tk))
      if (n.label == label)
        if (auto r = ui::rects::find(h.tk, n.id).or_else([&] { return ui::rects::previous(h.tk, n.id); })) return r;
    return std::nullopt;
  }
};

TEST(EffectsPages, EveryPageDrawsAndTheListSwitchesEffectsWithoutChangingThePage) {
  Program p;
  for (const Page& pg : pages()) {
    SCOPED_TRACE(pg.id);
    p.d().fields["page"] = std::string(pg.id);
    const Json before = p.d().fields["fx"];
    // The second frame draws with the widget state the first one left, so a value written back
    // late is caught too.
    p.frame();
    p.frame();
    EXPECT_EQ(p.d().fields["fx"], before) << "drawing writes nothing";
  }
  // Drawing copes with an unknown page and leaves the field as it is.
  p.d().fields["page"] = "bogus";
  p.frame();
  EXPECT_EQ(p.d().fields["page"], "bogus");
}

TEST(EffectsPages, ATypedDirectionalWidthWritesAllFourEntries) {
  Program p;
  // Without the array, typing one width has to build all four entries, with 0 for those not typed.
  p.d().fields["fx"]["directionalFeather"].erase("widths");
  p.frame();
  p.frame();
  // The label ends in the entry's index, so this is the second of the four widths.
  const std::optional<ui::Rect> left = p.rect_of("widths.1");
  ASSERT_TRUE(left);
  const ui::Vec2 at{(left->min.x + left->max.x) / 2, (left->min.y + left->max.y) / 2};
  p.frame({move_to(at)});
  for (int i = 0; i < 2; ++i) {
    p.frame({press(at)});
    p.frame({release(at)});
  }
  p.frame();
  p.frame({ui::event::Text{"4"}});
  p.frame({key("Enter")});
  p.frame();
  EXPECT_EQ(p.d().fields["fx"]["directionalFeather"]["widths"], (Json{0.0, 4.0, 0.0, 0.0}));
}

TEST(SwatchField, AHiddenSwatchIsListedOnlyWhileItIsTheValue) {
  Program p;
  p.d().fields["page"] = "dropShadow";
  {
    doc::SwatchList& list = p.app.session.active()->doc.make_mut().swatches_mut();
    // Entries 4 and 5 are hidden next, so the list needs at least six.
    ASSERT_GE(list.size(), 6u);
    list[4].hidden = true;
    list[5].hidden = true;
  }
  const doc::SwatchList& list = *p.app.session.active()->doc->swatches;
  // Two swatches are hidden alike and one of them becomes the colour, so the value is the one
  // difference between them.
  const std::string shown = list[4].name, other = list[5].name;
  set(p.d(), P{"dropShadow", "color"}, Json(shown));
  p.frame();
  p.frame();
  // The closed combo is labelled with its current value, so it can be found by the swatch's name.
  const std::optional<ui::Rect> combo = p.rect_of(shown);
  ASSERT_TRUE(combo) << "the closed combo names the hidden value";
  const ui::Vec2 at{combo->min.x + 10, (combo->min.y + combo->max.y) / 2};
  p.frame({move_to(at)});
  p.frame({press(at)});
  p.frame({release(at)});
  // The list opened by the click needs a frame to be drawn before its entries appear among the
  // nodes.
  p.frame();
  std::vector<std::string> listed;
  // The list's entries are reported as buttons, which keeps the combo itself, carrying the same
  // name, out of the result.
  for (const ui::access::Node& n : ui::access::nodes(p.h.tk))
    if (n.role == ui::access::Role::button) listed.push_back(n.label);
  EXPECT_NE(std::ranges::find(listed, shown), listed.end()) << "the hidden value is listed";
  EXPECT_EQ(std::ranges::find(listed, other), listed.end()) << "another hidden swatch is not";
  EXPECT_NE(std::ranges::find(listed, "[Paper]"), listed.end());
  const std::optional<ui::Rect> paper = p.rect_of("[Paper]");
  ASSERT_TRUE(paper);
  const ui::Vec2 pick{(paper->min.x + paper->max.x) / 2, (paper->min.y + paper->max.y) / 2};
  p.frame({move_to(pick)});
  p.frame({press(pick)});
  p.frame({release(pick)});
  EXPECT_EQ(p.d().fields["fx"]["dropShadow"]["color"], "[Paper]");
}

TEST(EffectsPages, TheDisabledSettingsForComboIgnoresClicks) {
  // Clicks along the first row, over its caption and the "Object" combo, open no list.
  Program p;
  p.d().fields["page"] = "dropShadow";
  ui::Vec2 row{};
  float height = 0;
  bool popup = false;
  const auto watched = [&](std::vector<ui::InputEvent> events) {
    p.h.frame(std::move(events), [&] {
      const ImVec2 at = ImGui::GetCursorScreenPos();
      row = {at.x, at.y};
      height = ImGui::GetFrameHeight();
      show(p.app, p.h.tk, p.d());
      // Asked inside the frame and kept once true, so a list that opens and closes again between
      // clicks is still noticed. The flags match a popup of whatever id and level.
      popup = popup || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
    });
  };
  watched({});
  watched({});
  const std::vector<ui::access::Node> nodes = ui::access::nodes(p.h.tk);
  // Makes sure the combo is really drawn; otherwise the clicks below would prove nothing.
  ASSERT_TRUE(std::ranges::any_of(nodes, [](const ui::access::Node& n) {
    return n.role == ui::access::Role::combo_box && n.label == "Object";
  }));
  const Json before = p.d().fields;
  // Steps of 12 from 4 to 388 give 33 clicks across the row, so the test does not depend on where
  // the caption ends and the combo begins.
  for (float x = 4; x < 400; x += 12) {
    const ui::Vec2 at{row.x + x, row.y + height / 2};
    watched({move_to(at)});
    watched({press(at)});
    watched({release(at)});
    // An idle frame gives a list opened by the release the chance to show.
    watched({});
  }
  EXPECT_FALSE(popup);
  EXPECT_EQ(p.d().fields, before);
}

TEST(PercentField, DepthIsHeldToItsRangeAndFractionsShowTimesAHundred) {
  struct Case {
    const char* typed;
    double want;
  };
  // 0 is raised to the lower bound 1 and 2000 lowered to 1000, while 250 passes unchanged.
  for (const Case c : {Case{"0", 1.0}, Case{"2000", 1000.0}, Case{"250", 250.0}}) {
    SCOPED_TRACE(c.typed);
    Fields f;
    f.d.fields["fx"]["bevel"] = Json{{"depth", 100}};
    const auto body = [&] { percent(f.h.tk, f.d, P{"bevel", "depth"}, 1.0, 1000.0); };
    f.frame({}, body);
    f.type(c.typed, body);
    EXPECT_EQ(num(f.d, P{"bevel", "depth"}), c.want);
  }
  // The field shows the stored fraction times 100, so 40 is stored as 0.4. 150 would be 1.5 and is
  // held to 1.
  for (const Case c : {Case{"150", 1.0}, Case{"40", 0.4}}) {
    SCOPED_TRACE(c.typed);
    Fields f;
    f.d.fields["fx"]["satin"] = Json{{"opacity", 0.75}};
    const auto body = [&] { percent_of_one(f.h.tk, f.d, P{"satin", "opacity"}); };
    f.frame({}, body);
    f.frame({}, body);
    EXPECT_EQ(f.d.fields["fx"]["satin"]["opacity"], 0.75) << "nothing is written back unchanged";
    f.type(c.typed, body);
    EXPECT_DOUBLE_EQ(num(f.d, P{"satin", "opacity"}), c.want);
  }
}

}  // namespace
}  // namespace vt::app_ui::effects_dialog
