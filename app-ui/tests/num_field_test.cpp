/*
 * Checks numeric entry at three levels: turning text into numbers and back, deciding what a
 * committed or stepped text means, and driving the drawn field with input events. The first two
 * need no toolkit. For the third, `FieldRun` builds the field afresh each frame from the current
 * value, records the outcome and applies it, so the next frame shows the result as it would in a
 * real caller. Those tests run one plain frame first, because the window and its ids exist only
 * after it, and then click, select, type and press keys in that order.
 */
#include "app-ui/kit/widgets/num_field.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app-ui/kit/theme/tokens.h"
#include "ui/memory.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::widgets {
namespace {

using geom::Unit;
using Kind = NumOutcome::Kind;
using namespace vt::ui::testing;

// [SECTION] Reading and writing

struct ParseCase {
  const char* text;
  NumKind kind;
  // Empty when the text must be refused. Lengths are in points, whatever unit the field shows.
  std::optional<double> value;
};

// A unit written in the text wins over the field's own: "10mm" in an inches field is 10 / 25.4 *
// 72 = 28.35 points, while a bare "2" in a millimetre field is 2 mm. "1p6" is one pica and six
// points, 18. A comma makes the whole text unreadable, so "1,5" becomes neither 1.5 nor 15.
TEST(NumKind, ReadsNumbersSumsAndLengthsAndRefusesADecimalComma) {
  const NumKind pct = NumKind::number("%", 1);
  const ParseCase cases[] = {
      {"12", pct, 12.0},
      {"2*3", pct, 6.0},
      {"50%", pct, 50.0},
      {"90\xC2\xB0", NumKind::number("\xC2\xB0", 0), 90.0},
      {"  1.5 ", pct, 1.5},
      {"10+2.5", pct, 12.5},
      {"-4", pct, -4.0},
      {"12/4", pct, 3.0},
      // The typographic signs count as the operators they look like, not as letters to drop.
      {"\xE2\x88\x92" "5", pct, -5.0},
      {"2\xC3\x97" "3", pct, 6.0},
      {"12\xC3\xB7" "4", pct, 3.0},
      {"\xE2\x88\x92" "2mm", NumKind::measure(Unit::millimeters), -5.669291338582677},
      {"1,5", pct, std::nullopt},
      {"1,000", pct, std::nullopt},
      {",", pct, std::nullopt},
      {"abc", pct, std::nullopt},
      {"", pct, std::nullopt},
      {"1in", NumKind::measure(Unit::points), 72.0},
      {"10mm", NumKind::measure(Unit::inches), 28.346456692913385},
      {"2", NumKind::measure(Unit::millimeters), 5.669291338582677},
      {"1p6", NumKind::measure(Unit::points), 18.0},
      {"1,5", NumKind::measure(Unit::millimeters), std::nullopt},
      {"wide", NumKind::measure(Unit::points), std::nullopt},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<double> v = c.kind.parse(c.text);
    // Stops here on a mismatch, so that `*c.value` below is dereferenced only when it holds a
    // number.
    ASSERT_EQ(v.has_value(), c.value.has_value());
    if (v) {
      EXPECT_NEAR(*v, *c.value, 1e-9);
    }
  }
}

TEST(NumKind, FormatsRoundedDecimalsWithoutTrailingZerosAndMeasuresInTheirUnit) {
  const struct {
    NumKind kind;
    double value;
    const char* text;
  } cases[] = {
      {NumKind::number("%", 1), 12.5, "12.5%"},
      {NumKind::number("%", 1), 10.0, "10%"},
      {NumKind::number("%", 1), -0.04, "0%"},
      {NumKind::number("%", 2), 12.50, "12.5%"},
      {NumKind::number("", 2), 3.0, "3"},
      {NumKind::number("", 0), 2.5, "2"},
      {NumKind::number("", 0), 3.5, "4"},
      {NumKind::number("", 2), 1.005, "1"},
      {NumKind::number("", 3), -0.0004, "0"},
      {NumKind::number("\xC2\xB0", 1), -45.25, "-45.2\xC2\xB0"},
      {NumKind::measure(Unit::inches), 72.0, "1 in"},
      {NumKind::measure(Unit::picas), 18.0, "1p6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.kind.format(c.value), c.text);
  }
}

/// What "%.*f" writes, trimmed as the field trims.
std::string printf_trimmed(double v, int decimals) {
  // The first call writes nothing and returns the length needed; the extra byte is for the
  // terminator. Sizing the buffer this way lets the helper take 1e300 with 400 decimals.
  std::vector<char> buf(std::size_t(std::snprintf(nullptr, 0, "%.*f", decimals, v)) + 1);
  std::snprintf(buf.data(), buf.size(), "%.*f", decimals, v);
  std::string s(buf.data());
  // Zeros are trimmed only behind a decimal point, otherwise "10" would shrink to "1". For a whole
  // number such as "3.00" the point itself goes last.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // printf keeps the sign of a negative value that rounds to zero; the field does not show it.
  return s == "-0" ? "0" : s;
}

// Compares the field's formatting with printf over picked, random and near-halfway values, so a
// formatter of another make must agree digit for digit, ties and carries included.
TEST(NumKind, RoundsAsTheCLibraryDoes) {
  // The fixed seed repeats the same values from run to run, so a failure can be reproduced.
  std::mt19937_64 rng(20261219);
  // 0.125 and 0.375 are exact ties at two decimals and go to the even digit, 0.12 and 0.38.
  // 9.9999995 at three decimals carries through every digit to "10".
  std::vector<double> values{0.125, 0.375, 2.675, 1.005, 1.0 / 3.0, 1e15 + 0.5, 123456.785, -2.5, 5e-7, 9.9999995};
  std::uniform_real_distribution<double> wide(-1e6, 1e6);
  for (int i = 0; i < 2000; ++i) values.push_back(wide(rng));
  // Halfway cases as the decimal text names them but binary cannot hold exactly.
  for (int i = 0; i < 500; ++i) values.push_back(double(std::uniform_int_distribution<int>(0, 99999)(rng)) / 1000.0 + 0.0005);
  for (const double v : values)
    for (const std::uint16_t d : {0, 1, 2, 3, 6, 12}) {
      ASSERT_EQ(NumKind::number("", d).format(v), printf_trimmed(v, d)) << v << " to " << d;
    }
  // Hundreds of digits before the point and 400 after it: the formatter may not cut the text to a
  // short fixed buffer.
  EXPECT_EQ(NumKind::number("", 400).format(1e300), printf_trimmed(1e300, 400));
}

TEST(NumKind, StepsByOneExceptMetricUnitsByAMillimetreAndInchesByASixteenth) {
  // One millimetre in points, about 2.835. Steps are in points too, so the centimetre, q and ha
  // fields also move by this amount and not by one of their own unit.
  const double mm = 72.0 / 25.4;
  const struct {
    NumKind kind;
    double step;
  } cases[] = {
      {NumKind::number("%", 0), 1.0},          {NumKind::measure(Unit::points), 1.0},
      {NumKind::measure(Unit::picas), 1.0},    {NumKind::measure(Unit::ciceros), 1.0},
      {NumKind::measure(Unit::agates), 1.0},   {NumKind::measure(Unit::pixels), 1.0},
      {NumKind::measure(Unit::millimeters), mm}, {NumKind::measure(Unit::centimeters), mm},
      {NumKind::measure(Unit::q), mm},          {NumKind::measure(Unit::ha), mm},
      {NumKind::measure(Unit::inches), 4.5},    {NumKind::measure(Unit::inches_decimal), 4.5},
  };
  // A sixteenth of an inch is 72 / 16 = 4.5 points.
  for (const auto& c : cases) EXPECT_NEAR(c.kind.default_step(), c.step, 1e-12) << c.kind.format(1.0);
}

// [SECTION] Committing and stepping

TEST(NumField, CommitsClampedChangesAndNothingForTheShownValue) {
  const NumField v12 = NumField::number("w", 12.0, "", 2).range(0.0, 100.0);
  const NumField empty = NumField::number("w", std::nullopt, "", 2);
  const NumField parens = NumField::number("w", 12.0, "", 2).parens(true);
  // An outcome of `{}` means nothing to do. The typed number is compared with the value and not
  // with the displayed text: "12.00001" would display as 12 at two decimals, yet it commits,
  // unrounded, while a difference of 1e-10 is ignored. With parentheses the shown text is "(12)",
  // so entering that again does nothing, but a bare "12" counts as a new value although the number
  // is the same.
  const struct {
    const NumField* field;
    const char* text;
    NumOutcome out;
  } cases[] = {
      {&v12, "15", {Kind::new_value, 15.0}},
      {&v12, "150", {Kind::new_value, 100.0}},
      {&v12, "-3", {Kind::new_value, 0.0}},
      {&v12, "12", {}},
      {&v12, " 12.0000000001 ", {}},
      {&v12, "12.00001", {Kind::new_value, 12.00001}},
      {&v12, "", {Kind::cleared, 0.0}},
      {&v12, "   ", {Kind::cleared, 0.0}},
      {&v12, "abc", {}},
      {&v12, "1,5", {}},
      {&empty, "", {}},
      {&empty, "2*3", {Kind::new_value, 6.0}},
      {&parens, "(12)", {}},
      {&parens, "  (12", {}},
      {&parens, "12", {Kind::new_value, 12.0}},
      {&parens, "(13)", {Kind::new_value, 13.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.field->commit(c.text), c.out);
  }
}

TEST(NumField, StepsTenfoldWithShiftWithinTheRange) {
  const NumField f = NumField::number("w", 95.0, "", 0).range(0.0, 100.0);
  EXPECT_EQ(f.stepped(95.0, 1, false), 96.0);
  // 95 + 10 would be 105 and stops at 100; below, 5 - 10 stops at 0.
  EXPECT_EQ(f.stepped(95.0, 1, true), 100.0);
  EXPECT_EQ(f.stepped(5.0, -1, true), 0.0);
  EXPECT_EQ(NumField::number("w", 1.0, "", 0).step(0.25).stepped(1.0, -1, false), 0.75);
  EXPECT_NEAR(NumField::measure("w", 0.0, Unit::millimeters).stepped(0.0, 1, false), 72.0 / 25.4, 1e-12);
}

// [SECTION] The field in the toolkit

/// One field at (100, 100) in a headless toolkit, its value applied as a caller would apply it.
struct FieldRun {
  Harness h;
  // Builds the field from the current value. Its label has to be "w", because `field_id` hashes
  // that name.
  std::function<NumField(std::optional<double>)> make;
  std::optional<double> value;
  // Holds outcomes other than `nothing`, so its size counts how often the field reported
  // something.
  std::vector<NumOutcome> outcomes;
  /// Whether an arrow key reached a widget drawn after the field.
  bool arrow_seen_after = false;

  void frame(std::vector<ui::InputEvent> events = {}) {
    h.frame(std::move(events), [this] {
      // The fixed place is what makes the click positions used in the tests land on the right part
      // of the field.
      ImGui::SetCursorScreenPos({100, 100});
      const NumOutcome o = make(value).show_or_clear(h.tk);
      if (o.kind != Kind::nothing) outcomes.push_back(o);
      if (o.kind == Kind::new_value) value = o.value;
      if (o.kind == Kind::cleared) value.reset();
      arrow_seen_after = false;
      // Looks at the input as it stands after the field has run. An arrow the field used has been
      // taken out, so widgets drawn later cannot act on it as well.
      for (const ui::InputEvent& e : h.tk.input_events())
        if (const auto* k = std::get_if<ui::event::Key>(&e); k && k->key.starts_with("Arrow")) arrow_seen_after = true;
    });
  }
  void click(ui::Vec2 p) {
    // The pointer arrives one frame before the button goes down, so the field is already hovered
    // when it is pressed.
    frame({move_to(p)});
    frame({press(p)});
    frame({release(p)});
  }
  void tap(const char* key, ui::Modifiers m = {}) {
    frame({ui::testing::key(key, m)});
    frame({key_up(key, m)});
  }
  void type(const char* text) { frame({ui::event::Text{text}}); }
  /// Ctrl+A, Ctrl let go with the letter (a held Ctrl keeps the toolkit from taking typed text).
  void select_all() {
    frame({ui::testing::key("A", {.ctrl = true})});
    frame({key_up("A")});
  }
  // Works out the id as ImGui does, by hashing the label with the window's id as the seed. "main"
  // must have been drawn once, otherwise the lookup returns null and is dereferenced.
  [[nodiscard]] static ImGuiID field_id() { return ImHashStr("w", 0, ImGui::FindWindowByName("main")->ID); }
  [[nodiscard]] static ImGuiID editor_id() { return ImHashStr("##te", 0, field_id()); }
  [[nodiscard]] std::string kept_text() {
    const ui::MemoryId key{field_id()};
    const std::string* s = h.tk.memory().temporary<std::string>(key);
    return s ? *s : "<none>";
  }
};

// The first point lies inside the field drawn at (100, 100), clear of the spinner and the presets
// button; the second lies well outside it.
constexpr ui::Vec2 k_text_area{140, 110};
constexpr ui::Vec2 k_elsewhere{500, 400};

TEST(NumFieldShown, TypingThenEnterCommitsTheClampedValueOnce) {
  FieldRun run;
  run.value = 40.0;
  run.make = [](std::optional<double> v) { return NumField::number("w", v, "%", 0).range(0.0, 100.0); };
  run.frame();
  run.click(k_text_area);
  run.select_all();
  run.type("150");
  EXPECT_EQ(run.kept_text(), "150");
  EXPECT_TRUE(run.outcomes.empty()) << "nothing commits while typing";
  run.tap("Enter");
  // The extra frames would expose a second commit, for instance one from the editor losing focus
  // after Enter.
  for (int i = 0; i < 3; ++i) run.frame();
  ASSERT_EQ(run.outcomes.size(), 1u);
  EXPECT_EQ(run.outcomes[0], (NumOutcome{Kind::new_value, 100.0}));
  EXPECT_EQ(run.kept_text(), "<none>");
}

// The two ways of leaving an edit do opposite things: Escape drops the text, and losing the focus
// to a click commits it.
TEST(NumFieldShown, EscapeDiscardsTheEditAndAClickElsewhereCommitsOnce) {
  FieldRun run;
  run.value = 5.0;
  run.make = [](std::optional<double> v) { return NumField::number("w", v, "", 1); };
  run.frame();
  run.click(k_text_area);
  run.select_all();
  run.type("7");
  run.tap("Escape");
  for (int i = 0; i < 2; ++i) run.frame();
  EXPECT_TRUE(run.outcomes.empty());
  EXPECT_EQ(run.value, 5.0);

  run.click(k_text_area);
  run.select_all();
  run.type("8.25");
  run.click(k_elsewhere);
  for (int i = 0; i < 2; ++i) run.frame();
  ASSERT_EQ(run.outcomes.size(), 1u);
  // The field shows one decimal, but the typed 8.25 is committed as entered and not rounded to the
  // display.
  EXPECT_EQ(run.outcomes[0], (NumOutcome{Kind::new_value, 8.25}));
}

TEST(NumFieldShown, EnteringTheShownValueAgainRunsNothing) {
  FieldRun run;
  run.value = 12.0;
  run.make = [](std::optional<double> v) { return NumField::number("w", v, "", 2); };
  run.frame();
  run.click(k_text_area);
  run.tap("Enter");
  run.click(k_text_area);
  run.select_all();
  // Different text for the same number: the comparison is by value, so no outcome follows.
  run.type("12.000");
  run.tap("Enter");
  run.frame();
  EXPECT_TRUE(run.outcomes.empty());
}

TEST(NumFieldShown, ArrowsStepFromTheTypedTextAndAreTakenOutOfTheInput) {
  FieldRun run;
  run.value = 10.0;
  run.make = [](std::optional<double> v) { return NumField::number("w", v, "", 0).range(0.0, 100.0); };
  run.frame();
  // Sent as a single frame and not with `tap`, whose release frame would reset `arrow_seen_after`
  // before it could be checked.
  run.frame({ui::testing::key("ArrowUp")});
  EXPECT_TRUE(run.arrow_seen_after) << "a field not being edited leaves the arrows alone";
  run.frame({key_up("ArrowUp")});
  EXPECT_TRUE(run.outcomes.empty());

  run.click(k_text_area);
  run.select_all();
  run.type("20");
  run.frame({ui::testing::key("ArrowUp", {.shift = true})});
  EXPECT_FALSE(run.arrow_seen_after);
  ASSERT_EQ(run.outcomes.size(), 1u);
  // The step starts from the typed 20 and not from the value 10: 20 plus ten for Shift is 30.
  EXPECT_EQ(run.outcomes.back(), (NumOutcome{Kind::new_value, 30.0}));
  EXPECT_EQ(run.kept_text(), "30") << "the editor shows the stepped value and stays open";
  run.frame({key_up("ArrowUp", {.shift = true})});
  run.tap("ArrowDown");
  EXPECT_EQ(run.outcomes.back(), (NumOutcome{Kind::new_value, 29.0}));
  run.tap("Enter");
  run.frame();
  // The value was already 29 from the last step, so Enter finds nothing to change and the count
  // stays at two.
  EXPECT_EQ(run.outcomes.size(), 2u) << "committing the stepped text again changes nothing";
}

TEST(NumFieldShown, ArrowUpInAnEmptyFieldStartsFromZero) {
  FieldRun run;
  run.make = [](std::optional<double> v) { return NumField::number("w", v, "", 0).empty_text("Mixed"); };
  run.frame();
  run.click(k_text_area);
  // "x" cannot be read and there is no value to fall back on, so the step starts from 0 and gives
  // 1.
  run.type("x");
  run.tap("ArrowUp");
  ASSERT_FALSE(run.outcomes.empty());
  EXPECT_EQ(run.outcomes.back(), (NumOutcome{Kind::new_value, 1.0}));
}

TEST(NumFieldShown, EmptyingTheTextClearsOnlyAFieldWithAValue) {
  FieldRun run;
  run.value = 3.0;
  run.make = [](std::optional<double> v) { return NumField::number("w", v, "", 0); };
  run.frame();
  run.click(k_text_area);
  run.select_all();
  run.tap("Backspace");
  run.tap("Enter");
  run.frame();
  ASSERT_EQ(run.outcomes.size(), 1u);
  EXPECT_EQ(run.outcomes[0].kind, Kind::cleared);
  EXPECT_FALSE(run.value);
  // The field now has no value, so committing empty text a second time must not report another
  // `cleared`.
  run.click(k_text_area);
  run.tap("Enter");
  run.frame();
  EXPECT_EQ(run.outcomes.size(), 1u);
}

TEST(NumFieldShown, SpinnerStepsAnEnabledFieldOnly) {
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    FieldRun run;
    run.value = 4.0;
    run.make = [enabled](std::optional<double> v) {
      return NumField::number("w", v, "", 0).spinner().enabled(enabled);
    };
    run.frame();
    run.click({109, 105});  // the upper half of the spinner column
    // The lower half steps down. One step up and two down take 4 to 5, 4 and then 3, each reported
    // on its own.
    run.click({109, 116});
    run.click({109, 116});
    if (enabled) {
      ASSERT_EQ(run.outcomes.size(), 3u);
      EXPECT_EQ(run.value, 3.0);
    } else {
      EXPECT_TRUE(run.outcomes.empty());
    }
    run.click(k_text_area);
    // A click makes the editor ImGui's active item only if the field accepts input, so this
    // comparison must equal `enabled`.
    EXPECT_EQ(ImGui::GetActiveID() == run.editor_id(), enabled) << "a disabled field's editor takes no input";
  }
}

TEST(NumFieldShown, PresetsListChoosesAValueOrTheEmptyText) {
  FieldRun run;
  run.value = 10.0;
  run.make = [](std::optional<double> v) {
    return NumField::number("w", v, "%", 0).presets({25.0, 50.0}).empty_text("Auto").range(0.0, 20.0);
  };
  run.frame();
  // Opens the list. The frames after it let the popup appear and take its size before its position
  // is read.
  run.click({165, 110});  // the presets button
  run.frame();
  run.frame();
  const ImGuiWindow* popup = nullptr;
  // The popup is found by its flags, since the test does not know its name.
  for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (w->Active && (w->Flags & ImGuiWindowFlags_Popup)) popup = w;
  ASSERT_NE(popup, nullptr);
  EXPECT_GE(popup->Size.x, 72.0f);
  // The entries "Auto", "25%" and "50%": the middle one.
  run.click({popup->Pos.x + 20, popup->Pos.y + popup->Size.y * 0.5f});
  run.frame();
  ASSERT_EQ(run.outcomes.size(), 1u);
  // The range ends at 20, so a clamped preset would have come back as 20.
  EXPECT_EQ(run.outcomes[0], (NumOutcome{Kind::new_value, 25.0})) << "a preset is taken unclamped";
}

/// Vertices of one colour in the main window's draw list.
int vertices_of(ui::Premul colour) {
  // Draw list vertices hold straight colour, so the premultiplied token is converted first. The
  // match is exact; blended or faded edge vertices are not counted.
  const ui::Rgba8 c = ui::to_straight(colour);
  const ImU32 want = IM_COL32(c.r, c.g, c.b, c.a);
  int n = 0;
  for (const ImDrawVert& v : ImGui::FindWindowByName("main")->DrawList->VtxBuffer) n += v.col == want ? 1 : 0;
  return n;
}

TEST(NumFieldShown, ADisabledFieldDrawsInTheDisabledColourAndOpensNoPresets) {
  const theme::Tokens t = theme::Tokens::for_brightness(theme::Brightness::dark);
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    FieldRun run;
    run.value = 10.0;
    run.make = [enabled](std::optional<double> v) {
      return NumField::number("w", v, "", 0).spinner().presets({5.0}).enabled(enabled);
    };
    run.frame();
    EXPECT_EQ(vertices_of(t.text_disabled) > 0, !enabled) << "text and chevrons";
    EXPECT_EQ(vertices_of(t.icon) > 0, enabled) << "chevrons";
    // The same click on the presets button opens a popup for the enabled field and must do nothing
    // for the disabled one.
    run.click({165, 110});
    run.frame();
    bool popup = false;
    for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
      popup = popup || (w->Active && (w->Flags & ImGuiWindowFlags_Popup));
    EXPECT_EQ(popup, enabled);
  }
}

TEST(NumFieldShown, TakesExactlyItsWidthAndTwentyOnePoints) {
  Harness h;
  ImVec2 after;
  ImVec2 beside;
  // The cursor is read inside the frame, since it belongs to the window being drawn.
  h.frame({}, [&] {
    ImGui::SetCursorScreenPos({100, 100});
    (void)NumField::number("w", 1.0, "", 0).width(90).spinner().presets({1.0}).show(h.tk);
    after = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos({100, 200});
    (void)number(h.tk, "x", 1.0, "", 0, 50);
    ImGui::SameLine(0, 0);
    beside = ImGui::GetCursorScreenPos();
  });
  // After the field the cursor moves down by its height plus the usual item spacing, so the
  // spinner and presets add no height.
  EXPECT_EQ(after.y, 100 + k_field_height + ImGui::GetStyle().ItemSpacing.y);
  // With no spacing on the same line, the next item starts where the field ends: 100 + 50.
  EXPECT_EQ(beside.x, 150.0f);
}

}  // namespace
}  // namespace vt::app_ui::widgets
