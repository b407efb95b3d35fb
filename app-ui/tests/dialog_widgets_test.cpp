// The bound field widgets on the desktop toolkit over a headless context: what each shows of its
// field and what it stores when the user changes it, the measure field's normalisation on focus
// loss, a text field dropping its edit copy when the field changes from outside, and the style
// summary's labels and value texts.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>

#include "app-ui/dialogs/widgets.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::dialogs::widgets {
namespace {

using Json = base::json::Value;
using namespace ui::testing;

struct WidgetRun {
  Harness h;
  Dialog d{.id = "test"};
  std::function<void()> body;
  ui::Vec2 at{};  // the centre of the last item the body drew
  void frame(std::vector<ui::InputEvent> events = {}) {
    h.frame(std::move(events), [&] {
      if (body) body();
      const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
      at = {(a.x + b.x) / 2, (a.y + b.y) / 2};
    });
  }
  void click() {
    const ui::Vec2 p = at;
    frame({move_to(p)});
    frame({press(p)});
    frame({release(p)});
  }
};

TEST(DialogWidgets, CheckCountsOnlyJsonTrueAndStoresAFlag) {
  WidgetRun r;
  r.d.fields["on"] = "true";
  bool shown = true;
  r.body = [&] {
    shown = r.d.b("on");
    check(r.h.tk, r.d, "on", "Preview");
  };
  r.frame();
  r.frame();
  EXPECT_FALSE(shown);
  r.body = [&] { check(r.h.tk, r.d, "on", ""); };
  r.frame();
  r.click();
  EXPECT_EQ(r.d.fields["on"], Json(true));
}

TEST(DialogWidgets, TextFieldTurnsANumberIntoTextAndDropsItsCopyWhenChangedFromOutside) {
  WidgetRun r;
  r.d.fields["name"] = 12;
  r.body = [&] { text_field(r.h.tk, r.d, "name", 120); };
  r.frame();
  r.click();
  r.frame({ui::event::Text{"3"}});
  EXPECT_EQ(r.d.fields["name"], Json("123")) << "the first keystroke stores text";
  // A script sets the field while the user is typing in it: the new value shows and stays.
  r.d.fields["name"] = "abc";
  r.frame();
  r.frame();
  EXPECT_EQ(r.d.fields["name"], Json("abc"));
  // Past the toolkit's double-click time, so that the click places the caret and selects nothing.
  for (int i = 0; i < 30; ++i) r.frame();
  r.click();
  r.frame({ui::event::Text{"d"}});
  EXPECT_EQ(r.d.s("name").find("abc"), 0u) << r.d.s("name");
  EXPECT_EQ(r.d.s("name").size(), 4u) << "typing went on over the toolkit's stale copy: " << r.d.s("name");
}

TEST(DialogWidgets, MeasureFieldNormalisesWhenItLosesTheFocus) {
  struct Case {
    Json typed;
    Json want;
  };
  const Case cases[] = {
      {"1in", "6p0"}, {"12", "12p0"}, {"3 mm", "0p8.504"}, {"oops", "oops"}, {72, "6p0"}, {Json(true), Json(true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.dump());
    Dialog d{.id = "t", .fields = Json{{"w", c.typed}}};
    const std::optional<std::string> n = normalised_measure(d, "w");
    EXPECT_EQ(n ? Json(*n) : c.typed, c.want);
  }
  // Through the widget: typed, then the focus leaves.
  WidgetRun r;
  r.d.fields["w"] = "";
  r.body = [&] { measure_field(r.h.tk, r.d, "w", 80); };
  r.frame();
  r.click();
  r.frame({ui::event::Text{"1in"}});
  EXPECT_EQ(r.d.fields["w"], Json("1in")) << "normalised while still typing";
  r.frame({press({700, 500})});
  r.frame({release({700, 500})});
  r.frame();
  EXPECT_EQ(r.d.fields["w"], Json("6p0"));
}

TEST(DialogWidgets, ComboShowsARawValueOnItsFaceAndPickingReplacesIt) {
  WidgetRun r;
  r.d.fields["mode"] = "legacy";
  const std::vector<Entry> entries{{"style", "By Style"}, {"none", "None"}};
  std::string face;
  r.body = [&] {
    combo(r.h.tk, r.d, "mode", entries);
    face = GImGui->LastItemData.ID ? r.d.s("mode") : "";
  };
  r.frame();
  r.click();
  r.frame();
  // The list is open below the face: its second line is one line lower.
  const ImGuiWindow* popup = nullptr;
  r.h.frame({}, [&] {
    for (const ImGuiPopupData& p : GImGui->OpenPopupStack) popup = p.Window;
    combo(r.h.tk, r.d, "mode", entries);
  });
  ASSERT_NE(popup, nullptr) << "the list did not open";
  const ui::Vec2 second{popup->Pos.x + 30, popup->Pos.y + ImGui::GetStyle().WindowPadding.y +
                                               ImGui::GetTextLineHeightWithSpacing() * 1.5f};
  r.frame({move_to(second)});
  r.frame({press(second)});
  r.frame({release(second)});
  EXPECT_EQ(r.d.fields["mode"], Json("none"));
  EXPECT_EQ(face, "none");
}

TEST(DialogWidgets, ColorFieldReadsExactlyThreeComponents) {
  struct Case {
    Json value;
    std::array<int, 3> want;
  };
  const Case cases[] = {
      {Json{255, 0, 10}, {255, 0, 10}}, {Json{255, 0}, {128, 128, 128}},   {Json{255, 0, 256}, {128, 128, 128}},
      {Json{1.5, 0, 0}, {128, 128, 128}}, {Json("red"), {128, 128, 128}},  {Json{-1, 0, 0}, {128, 128, 128}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.dump());
    EXPECT_EQ(color_of(Dialog{.id = "t", .fields = Json{{"c", c.value}}}, "c"), c.want);
  }
  EXPECT_EQ(color_of(Dialog{.id = "t"}, "c"), (std::array<int, 3>{128, 128, 128}));
}

TEST(DialogWidgets, SectionListStoresThePickedSection) {
  WidgetRun r;
  r.d.fields["section"] = "general";
  const std::vector<Section> sections{{"general", "General"}, {"indents", "Indents and Spacing"}};
  ui::Vec2 second{};
  r.body = [&] {
    section_list("", r.h.tk, r.d, false, sections);
    const ImGuiWindow* w = ImGui::FindWindowByName("main");
    (void)w;
  };
  r.frame();
  r.frame();
  // The second line sits one line below the first, at the top of the list.
  second = {40, ImGui::GetStyle().WindowPadding.y + ImGui::GetTextLineHeightWithSpacing() * 1.5f};
  r.frame({move_to(second)});
  r.frame({press(second)});
  r.frame({release(second)});
  EXPECT_EQ(r.d.fields["section"], Json("indents"));
}

TEST(DialogWidgets, SettingTextsAndLabels) {
  struct Case {
    Json value;
    std::string_view text;
  };
  const Case cases[] = {
      {nullptr, ""},
      {true, "on"},
      {false, "off"},
      {0.33333, "0.333"},
      {1.5, "1.5"},
      {12.0, "12"},
      {12, "12"},
      {-0.0001, "0"},
      {2.0005, "2.001"},
      {"abc", "abc"},
      {Json{1, true, "a"}, "1, on, a"},
      {Json::array(), ""},
      {Json{{"value", 3}, {"kind", "x"}}, "3"},
      {Json{{"kind", "auto"}}, "auto"},
      {Json{{"other", 1}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.dump());
    EXPECT_EQ(setting_text(c.value), c.text);
  }
  EXPECT_EQ(setting_label("", "hScale"), "Horizontal Scale");
  EXPECT_EQ(setting_label("", "capitalization"), "Case");
  EXPECT_EQ(setting_label("", "otfFeatures"), "OpenType Features");
  EXPECT_EQ(setting_label("", "baselineShift"), "Baseline shift");
  EXPECT_EQ(without_colons("Horizontale Skalierung\uFF1A"), "Horizontale Skalierung");
  EXPECT_EQ(without_colons("Case::"), "Case");
  EXPECT_EQ(without_colons("a:\uFF1A:"), "a");
  EXPECT_EQ(without_colons("\uFF1A"), "");
}

}  // namespace
}  // namespace vt::app_ui::dialogs::widgets
