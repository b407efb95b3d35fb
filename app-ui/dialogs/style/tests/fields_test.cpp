// The style dialogs' fields and widgets: what each widget shows (the field, else the base) and
// stores (only on a change, clamped and rounded where its range says), the tri-state steps, the
// four-sided grid's link, and the resolution a style's own overrides get over a based-on style.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <functional>
#include <limits>

#include <fmt/format.h>

#include "app-ui/dialogs/style/fields.h"
#include "doc/document.h"
#include "doc/styles.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::dialogs::style {
namespace {

using Json = base::json::Value;
using namespace ui::testing;

TEST(StyleFields, ReadsTheFieldElseTheBaseAndCharFieldsKeepAPresentNull) {
  Dialog d{.id = "paragraphStyleOptions"};
  const Json base{{"leftIndent", 6.0}, {"size", 12.0}, {"underline", true}};
  EXPECT_EQ(para_value(d, base, "leftIndent"), Json(6.0));
  EXPECT_EQ(para_value(d, base, "rightIndent"), std::nullopt);
  // An override equal to the base is still an override: it keeps its value if the based-on style
  // changes later, so para_set does not compare with the base.
  para_set(d, "leftIndent", 6.0);  // the base value: written all the same
  para_set(d, "rightIndent", 3.0);
  EXPECT_EQ(d.fields["p.leftIndent"], Json(6.0));
  EXPECT_EQ(para_value(d, Json::object(), "rightIndent"), Json(3.0));

  // The second member is the tri-state flag, true here as for the character dialog. A key found
  // neither in the fields nor in the base reads as a JSON null through `get`, where para_value
  // gives nullopt.
  const CharFields chars{base, true};
  EXPECT_EQ(chars.get(d, "size"), Json(12.0));
  EXPECT_EQ(chars.get(d, "tracking"), Json(nullptr));
  chars.set(d, "underline", nullptr);
  EXPECT_EQ(chars.get(d, "underline"), Json(nullptr)) << "a present null hides the base";
  EXPECT_TRUE(d.fields.contains("c.underline"));
  EXPECT_EQ(number_of(nullptr), std::nullopt);
  // Nothing is converted: the text "12" and the boolean true are not numbers here, just as the
  // null pointer above is not.
  for (const Json& v : {Json("12"), Json(true), Json(nullptr), Json::array({1}), Json::object()})
    EXPECT_EQ(number_of(&v), std::nullopt) << v.dump();
  for (const Json& v : {Json(3), Json(-3), Json(3.5)}) EXPECT_EQ(number_of(&v), v.get<double>()) << v.dump();
}

TEST(StyleFields, CountRoundsHalvesAwayAndClampsToItsRange) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double typed;
    // Values that are not finite go to the low end of the range, so even positive infinity stores
    // 1, while a finite 100 is clamped to 50.
    std::uint64_t stored;
  } cases[] = {{0, 1},   {1, 1},       {0.5, 1},        {1.49, 1},    {1.5, 2},   {7.5, 8},    {7.49, 7},
               {49.5, 50}, {50, 50},   {50.4, 50},      {51, 50},     {100, 50},  {-3, 1},     {std::nan(""), 1},
               {inf, 1},   {-inf, 1}};
  for (const auto& c : cases) EXPECT_EQ(count_value(c.typed, 1, 50), c.stored) << c.typed;
  // This is the case that fixes the rounding rule. Rounding halves to even would give the same
  // answers in the table above (1.5 to 2, 7.5 to 8, 49.5 to 50, and 0.5 clamped up to 1), but
  // would turn 2.5 into 2.
  EXPECT_EQ(count_value(2.5, 0, 3), 3u) << "2.5 rounds to 3, away from zero";
}

TEST(StyleFields, CharCheckStepsThroughNotSetOnlyWithTheTriStateFlag) {
  // With the flag the cycle is null, true, false and back to null; without it false goes straight
  // to true. A value that is not a boolean, such as "yes", steps as if it were not set.
  const struct {
    Json now;
    bool tristate;
    Json next;
  } cases[] = {
      {nullptr, true, true}, {true, true, false},     {false, true, nullptr}, {"yes", true, true},
      {nullptr, false, true}, {true, false, false},   {false, false, true},
  };
  for (const auto& c : cases) EXPECT_EQ(char_check_next(c.now, c.tristate), c.next) << c.now << c.tristate;
}

TEST(StyleFields, FourSidesReadExactlyFourNumbersAndLinkWhenEqualOrSaidSo) {
  EXPECT_EQ(sides_of(Json::array({1, 2, 3, 4})), (Sides{1, 2, 3, 4}));
  // One wrong element rejects the whole array, so three good numbers and a "4" give the default
  // Sides rather than a partly filled one.
  for (const Json& v : {Json::array({1, 2, 3}), Json::array({1, 2, 3, "4"}), Json(5), Json::object()})
    EXPECT_EQ(sides_of(v), Sides{}) << v.dump();
  EXPECT_EQ(sides_of(std::nullopt), Sides{});
  Dialog d{.id = "t"};
  EXPECT_TRUE(sides_linked(d, "k", {1, 1, 1, 1}));
  // Sides count as equal within a tolerance of about 1e-9, so small floating-point differences
  // from unit conversion do not unlink them.
  EXPECT_TRUE(sides_linked(d, "k", {1, 1 + 0.9e-9, 1, 1}));
  EXPECT_FALSE(sides_linked(d, "k", {1, 1 + 1.1e-9, 1, 1}));
  // A stored boolean beats equality in both directions: false unlinks four equal sides, and true
  // links 1, 2, 3, 4.
  d.fields["_linked.k"] = false;
  EXPECT_FALSE(sides_linked(d, "k", {1, 1, 1, 1}));
  d.fields["_linked.k"] = true;
  EXPECT_TRUE(sides_linked(d, "k", {1, 2, 3, 4}));
  d.fields["_linked.k"] = "yes";  // not a bool: equality decides
  EXPECT_FALSE(sides_linked(d, "k", {1, 2, 3, 4}));
  EXPECT_EQ(edit_side({1, 1, 1, 1}, 1, 5, true), (Sides{5, 5, 5, 5}));
  EXPECT_EQ(edit_side({1, 1, 1, 1}, 1, 5, false), (Sides{1, 5, 1, 1}));
}

/// A widget drawn alone in the headless toolkit; `at` is the middle of the last item drawn.
struct WidgetRun {
  Harness h;
  Dialog d{.id = "paragraphStyleOptions"};
  // Runs inside each frame, so a test must keep alive whatever its lambda captures by reference.
  std::function<void()> body;
  ui::Vec2 at{};
  // `at` is read after the body has drawn, while ImGui still knows the last item. It stays at the
  // origin until a first frame has run, so call frame() before the click() that takes no position.
  void frame(std::vector<ui::InputEvent> events = {}) {
    h.frame(std::move(events), [&] {
      if (body) body();
      const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
      at = {(a.x + b.x) / 2, (a.y + b.y) / 2};
    });
  }
  // Move, press and release each get their own frame, so the toolkit sees the pointer over the
  // widget before the button goes down and sees it held before it comes up.
  void click(ui::Vec2 p) {
    frame({move_to(p)});
    frame({press(p)});
    frame({release(p)});
  }
  void click() { click(at); }
  // The first frame fills `at` for the click that starts editing. The tests count on the typed
  // text replacing what the field shows: 7.5 typed over a shown 3 must store 8, not 38. The key
  // release comes last, so Enter is not left held.
  void type_and_enter(const char* text) {
    frame();
    click();
    frame({ui::event::Text{text}});
    frame({key("Enter")});
    frame({key_up("Enter")});
  }
};

TEST(StyleWidgets, MeasureShowsTheBaseAndTypingTheSameValueWritesIt) {
  const Json base{{"leftIndent", 12.0}};
  WidgetRun r;
  r.body = [&] { (void)para_measure(r.h.tk, r.d, base, "leftIndent", geom::Unit::points); };
  r.type_and_enter("12");
  EXPECT_EQ(r.d.fields.value("p.leftIndent", Json()), Json(12.0)) << r.d.fields.dump();
  // Once written it stays, whatever the base.
  r.frame();
  EXPECT_TRUE(r.d.fields.contains("p.leftIndent"));
}

TEST(StyleWidgets, CountStoresTheRoundedClampedWholeNumber) {
  const struct {
    const char* typed;
    std::uint64_t stored;
  } cases[] = {{"7.5", 8}, {"0", 1}, {"100", 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const Json base{{"dropCapLines", 3}};
    // A fresh run for each case keeps the value stored by one from hiding the base in the next.
    WidgetRun r;
    r.body = [&] { (void)para_count(r.h.tk, r.d, base, "dropCapLines", 1, 50); };
    r.type_and_enter(c.typed);
    ASSERT_TRUE(r.d.fields.contains("p.dropCapLines")) << r.d.fields.dump();
    // The stored type matters as well as the value: a count is written as an unsigned integer, not
    // as the double that was typed.
    EXPECT_TRUE(r.d.fields["p.dropCapLines"].is_number_unsigned());
    EXPECT_EQ(r.d.fields["p.dropCapLines"].get<std::uint64_t>(), c.stored);
  }
}

TEST(StyleWidgets, CharNumberShowsScaledAndStoresDividedByTheScale) {
  const Json base{{"hScale", 0.5}};
  WidgetRun r;
  const CharFields chars{base, false};
  // The field shows the stored value times 100, so 0.5 appears as 50 and a typed 25 is stored as
  // 0.25. The limits 1 and 1000 apply to the number shown; applied to the stored one, 0.25 would
  // be raised to 1.
  r.body = [&] { (void)char_number(r.h.tk, r.d, chars, "hScale", "%", 100.0, 1.0, 1000.0); };
  r.type_and_enter("25");
  EXPECT_EQ(r.d.fields.value("c.hScale", Json()), Json(0.25));
}

TEST(StyleWidgets, CharCheckInTheCharacterDialogCyclesTrueFalseNotSet) {
  const Json base = Json::object();  // set nowhere in the chain
  WidgetRun r;
  const CharFields chars{base, true};
  r.body = [&] { (void)char_check(r.h.tk, r.d, chars, "underline", ""); };
  r.frame();
  std::vector<Json> seen;
  for (int i = 0; i < 3; ++i) {
    r.click();
    // The "absent" fallback separates a key that was never written from one holding null, which is
    // a real stored state in this cycle.
    seen.push_back(r.d.fields.value("c.underline", Json("absent")));
  }
  EXPECT_EQ(seen, (std::vector<Json>{true, false, nullptr}));
  // Without the flag only true and false.
  WidgetRun p;
  const CharFields plain{base, false};
  p.body = [&] { (void)char_check(p.h.tk, p.d, plain, "underline", ""); };
  p.frame();
  seen.clear();
  for (int i = 0; i < 3; ++i) {
    p.click();
    seen.push_back(p.d.fields.value("c.underline", Json("absent")));
  }
  EXPECT_EQ(seen, (std::vector<Json>{true, false, true}));
}

TEST(StyleWidgets, SidesEditAllFourWhileLinkedAndLinkingCopiesTop) {
  WidgetRun r;
  const Json base{{"borderWeights", Json::array({1, 1, 1, 1})}};
  // Stands in for a user's edit: the lambda below returns the value for the matching side, as a
  // number field would on a change. It is reset after one frame because a click takes three
  // frames, and each would report the edit again.
  std::optional<std::pair<std::size_t, double>> typed;  // (side, value) the field reports this frame
  ui::Vec2 toggle{};
  r.body = [&] {
    (void)para_sides("en", r.h.tk, r.d, base, "borderWeights", [&](const std::string& id, double) {
      ImGui::TextUnformatted(id.c_str());
      if (id == "psborderWeights0") {
        // The link toggle is the next cell of the row.
        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        // The toggle's centre is worked out from the Top label: its right edge, plus the padding
        // that closes this cell and opens the next, plus half the link column's width. A change to
        // the row's layout must be followed here.
        toggle = {b.x + 2 * ImGui::GetStyle().CellPadding.x + k_link_width / 2, (a.y + b.y) / 2};
      }
      if (typed && id == "psborderWeights" + std::to_string(typed->first)) return std::optional(typed->second);
      return std::optional<double>();
    });
  };
  r.frame();
  EXPECT_FALSE(r.d.fields.contains("p.borderWeights")) << "drawing alone writes nothing";
  // No link flag is stored yet. The base's four equal weights count as linked, so 4 typed on side
  // 1 goes to all four.
  typed = {{1, 4.0}};
  r.frame();
  typed.reset();
  EXPECT_EQ(r.d.fields.value("p.borderWeights", Json()), Json::array({4.0, 4.0, 4.0, 4.0}));
  // Unlinked: only Left.
  r.click(toggle);
  EXPECT_EQ(r.d.fields.value("_linked.borderWeights", Json()), Json(false));
  typed = {{1, 2.0}};
  r.frame();
  typed.reset();
  EXPECT_EQ(r.d.fields["p.borderWeights"], Json::array({4.0, 2.0, 4.0, 4.0}));
  // Linking again copies Top to every side and writes the field though nothing was typed.
  r.d.fields["p.borderWeights"] = Json::array({7, 2, 3, 4});
  // The flag is false from the earlier click, so this one turns linking on. Top is 7, which
  // replaces 2, 3 and 4.
  r.click(toggle);
  EXPECT_EQ(r.d.fields["_linked.borderWeights"], Json(true));
  EXPECT_EQ(r.d.fields["p.borderWeights"], Json::array({7.0, 7.0, 7.0, 7.0}));
}

/// Opens the combo drawn by `r.body` and picks its list row `row` (0 the first).
void pick_row(WidgetRun& r, std::size_t row) {
  r.frame();
  r.click();
  const ImGuiWindow* popup = nullptr;
  // The popup stack is read inside a frame but before the body draws, so it holds what the click
  // opened. The loop ends on the last entry, the topmost popup.
  r.h.frame({}, [&] {
    for (const ImGuiPopupData& p : GImGui->OpenPopupStack) popup = p.Window;
    r.body();
  });
  // A fatal check in a helper returns from the helper alone. The caller goes on, and its check of
  // the stored value then fails too.
  ASSERT_NE(popup, nullptr) << "the list did not open";
  // Aims at the middle of a row: row 1 lies one and a half line heights below the window's
  // padding. This holds while the list is not scrolled and its rows are one text line high.
  const ui::Vec2 at{popup->Pos.x + 30, popup->Pos.y + ImGui::GetStyle().WindowPadding.y +
                                           ImGui::GetTextLineHeightWithSpacing() * (float(row) + 0.5f)};
  r.frame({move_to(at)});
  r.frame({press(at)});
  r.frame({release(at)});
}

TEST(StyleWidgets, ChoicesStoreTheRowsValueAndOnlyTheTriStateListHasABlankRow) {
  const std::vector<std::pair<Json, std::string>> choices{{Json("smallCaps"), "Small Caps"}, {Json("allCaps"), "All Caps"}};
  const Json base{{"capitalization", "allCaps"}};
  const struct {
    bool tristate;
    std::size_t row;
    // The blank row shifts the others down by one, so "smallCaps" is row 1 with the flag and row 0
    // without it. The last case picks "allCaps", which the base already gives.
    Json stored;
  } cases[] = {{true, 0, nullptr}, {true, 1, "smallCaps"}, {false, 0, "smallCaps"}, {false, 1, "allCaps"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("tristate {} row {}", c.tristate, c.row));
    WidgetRun r;
    const CharFields chars{base, c.tristate};
    r.body = [&] { (void)char_choice("en", r.h.tk, r.d, chars, "capitalization", choices); };
    pick_row(r, c.row);
    EXPECT_EQ(r.d.fields.value("c.capitalization", Json("absent")), c.stored) << "picking the current entry writes too";
  }
  // The no-swatch entry stores the empty text, never null.
  doc::Document doc;
  WidgetRun r;
  const CharFields chars{base, false};
  r.body = [&] { (void)char_swatch("en", r.h.tk, r.d, chars, "fillColor", doc, "[None]"); };
  pick_row(r, 0);
  EXPECT_EQ(r.d.fields.value("c.fillColor", Json("absent")), Json(""));
  // A paragraph choice stores the value text.
  const std::array<std::pair<std::string_view, std::string_view>, 2> aligns{{{"left", "Left"}, {"center", "Center"}}};
  WidgetRun p;
  p.body = [&] { (void)para_choice("en", p.h.tk, p.d, Json{{"align", "left"}}, "align", aligns); };
  pick_row(p, 1);
  EXPECT_EQ(p.d.fields.value("p.align", Json()), Json("center"));
}

TEST(StyleResolution, StyleOverLaysOwnOverridesOnTheBasedOnChain) {
  // Style A carries the indent and the size, while the dialog's own overrides carry just the space
  // before, so each expected value below has a single possible source.
  doc::Styles styles = doc::Styles::builtin();
  doc::ParagraphStyle a{
      .name = "A", .based_on = {}, .next_style = {}, .para = {}, .chars = {}, .shortcut = {}};
  a.para.set_left_indent(10.0);
  a.chars.set_size(14.0);
  styles.paragraph.push_back(a);
  doc::ParaAttrs own;
  own.set_space_before(4.0);
  doc::CharAttrs own_chars;
  const auto [para, chars] = style_over(styles, "A", own, own_chars);
  EXPECT_EQ(para.left_indent, 10.0);
  EXPECT_EQ(para.space_before, 4.0);
  EXPECT_EQ(chars.size, 14.0);
  // An empty based-on name brings in no style: A's indent of 10 is gone and the default 0 shows,
  // while the own override of 4 remains.
  const auto [none, none_chars] = style_over(styles, "", own, own_chars);
  EXPECT_EQ(none.left_indent, 0.0);
  EXPECT_EQ(none.space_before, 4.0);
}

}  // namespace
}  // namespace vt::app_ui::dialogs::style
