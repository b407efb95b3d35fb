// The Properties panel's buttons and fields that send commands without a number's rules of their
// own, clicked on the panel kit over a real session: the six view toggles, the margins with the
// link on and off, the page section's Back button and page list, and the Frame Fitting row.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <fstream>

#include "app-ui/panels/properties/host.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/panels/properties/tests/object_kit.h"
#include "doc/document.h"
#include "engine/session.h"

namespace vt::app_ui::panels::properties {
namespace {
using Json = base::json::Value;

/// The panel in a 300-point column scrolled to `scroll`, over a one-page document.
struct PropertiesClicks : ::testing::Test {
  kit::PanelKit k;
  float scroll = 0.0f;
  void SetUp() override {
    k.open_swatch_document();
    k.body([this](ui::Area& whole) {
      if (scroll == 0.0f) {
        show(k.app, whole);
        return;
      }
      ImGui::SetCursorPos({0, 0});
      ImGui::BeginChild("props", {300, 600});
      ImGui::SetScrollY(scroll);
      ui::Area area{k.harness.tk, {{0, 0}, {300, 600}}};
      show(k.app, area);
      ImGui::EndChild();
    });
    k.step(3);
    (void)k.take_runs();
  }
  /// Scrolls the column until `name` lies inside it; false when it never shows.
  bool bring(std::string_view name) {
    for (scroll = 0.0f; scroll <= 2000.0f; scroll += 100.0f) {
      k.step(2);
      if (const auto r = k.find(name); r && r->min.y >= 0.0f && r->max.y <= 600.0f) return true;
    }
    ADD_FAILURE() << name << " never shows in the column";
    return false;
  }
  /// Types `text` into the spinner field `id`: its text part lies past the arrows.
  void enter(std::string_view id, std::string_view text) {
    std::optional<ui::Rect> field;
    if (const auto* f = k.harness.tk.memory().temporary<control::ShownFields>(control::shown_fields_key()))
      for (const control::ShownField& s : *f)
        if (s.id == id) field = s.rect;
    ASSERT_TRUE(field) << "no field " << id;
    k.click(ui::Vec2{field->min.x + 35.0f, (field->min.y + field->max.y) / 2.0f});
    k.frame({ui::testing::key("A", {.ctrl = true})});
    k.frame({ui::testing::key_up("A")});
    k.type(text);
    k.key("Enter");
    k.step(2);
  }
  kit::Ran click_one(std::string_view name) {
    if (!bring(name) || !k.click(name)) return {};
    k.step(1);
    return kit::one_run(k);
  }
};

TEST_F(PropertiesClicks, EachViewToggleSendsItsOwnCommand) {
  struct Case {
    const char* tip;
    const char* command;
  };
  const Case cases[] = {{"Show Document Grid", "view.documentGrid"}, {"Show Baseline Grid", "view.baselineGrid"},
                        {"Show Rulers", "view.rulers"},              {"Smart Guides", "view.smartGuides"},
                        {"Show Guides", "view.guides"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tip);
    const kit::Ran ran = click_one(c.tip);
    EXPECT_EQ(ran.id, c.command);
    EXPECT_EQ(ran.params, Json::object());
  }
  // Lock Guides says which way it goes: the opposite of the state shown.
  const bool locked = k.app.state.guides_locked;
  const kit::Ran lock = click_one("Lock Guides");
  EXPECT_EQ(lock.id, "view.lockGuides");
  EXPECT_EQ(lock.params, (Json{{"on", !locked}}));
  EXPECT_EQ(k.app.state.guides_locked, !locked);
}

TEST_F(PropertiesClicks, AMarginTypedSetsAllFourWhileLinkedAndOnlyItselfOnceUnlinked) {
  ASSERT_TRUE(bring("Make all settings the same"));
  enter("margin-top", "30");
  kit::Ran ran = kit::one_run(k);
  EXPECT_EQ(ran.id, "layout.marginsAndColumns");
  EXPECT_EQ(ran.params["margins"], (Json{{"top", 30.0}, {"bottom", 30.0}, {"inside", 30.0}, {"outside", 30.0}}));
  const doc::Page page = *std::as_const(k.app.session).active()->doc->page(0);
  EXPECT_EQ(page.margins.inside, 30.0);
  ASSERT_TRUE(k.click("Make all settings the same"));
  k.step(2);
  ASSERT_TRUE(k.take_runs().empty()) << "the link is the panel's own state";
  enter("margin-bottom", "50");
  ran = kit::one_run(k);
  EXPECT_EQ(ran.params["margins"], (Json{{"top", 30.0}, {"bottom", 50.0}, {"inside", 30.0}, {"outside", 30.0}}));
}

TEST_F(PropertiesClicks, ThePageSectionsBackButtonLeavesThePageAndItsListGoesToAnother) {
  ASSERT_TRUE(k.app.run("layout.pages.insert", Json{{"after", 0}, {"count", 2}}));
  k.app.select_tool("page");
  ASSERT_TRUE(k.app.run("layout.selectPage", Json{{"page", 1}}));
  k.step(3);
  (void)k.take_runs();
  // The list: its button shows the page's label, the menu lists every page.
  ASSERT_TRUE(k.click("1"));
  k.step(2);
  // The menu's rows are plain selectables one line apart from the top of the open popup.
  const ImGuiWindow* menu = nullptr;
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if ((w->Flags & ImGuiWindowFlags_Popup) && w->WasActive) menu = w;
  ASSERT_TRUE(menu) << "the page list's menu is open";
  const float row = ImGui::GetTextLineHeight() + ImGui::GetStyle().ItemSpacing.y;
  k.click(ui::Vec2{menu->InnerRect.GetCenter().x, menu->DC.CursorStartPos.y + 2.0f * row + ImGui::GetTextLineHeight() * 0.5f});
  k.step(1);
  kit::Ran ran = kit::one_run(k);
  EXPECT_EQ(ran.id, "layout.selectPage");
  EXPECT_EQ(ran.params, (Json{{"page", 3}}));
  // Back leaves the page for the selection tool.
  k.step(2);
  ASSERT_TRUE(k.click("Back"));
  k.step(1);
  const std::vector<kit::Ran> back = k.take_runs();
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].id, "layout.selectPage");
  EXPECT_EQ(back[0].params, (Json{{"page", nullptr}}));
  EXPECT_EQ(back[1].id, "tool.select");
  EXPECT_EQ(back[1].params, (Json{{"tool", "selection"}}));
}

TEST_F(PropertiesClicks, TheFittingRowSendsEachModeAndAutoFitFlips) {
  const std::filesystem::path svg = std::filesystem::temp_directory_path() / "vt_properties_fitting.svg";
  std::ofstream(svg) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="80" height="40"><rect width="80" height="40" fill="#c04"/></svg>)";
  const auto placed = k.app.run("file.place", Json{{"path", svg.string()}, {"x", 100}, {"y", 100}});
  std::filesystem::remove(svg);
  ASSERT_TRUE(placed) << placed.error();
  k.step(3);
  (void)k.take_runs();
  const std::pair<const char*, const char*> fits[] = {{"Fill Frame Proportionally", "fillProportionally"},
                                                      {"Fit Content Proportionally", "fitProportionally"},
                                                      {"Fit Content to Frame", "fitContentToFrame"},
                                                      {"Fit Frame to Content", "fitFrameToContent"},
                                                      {"Center Content", "centerContent"}};
  for (const auto& [tip, mode] : fits) {
    SCOPED_TRACE(tip);
    const kit::Ran ran = click_one(tip);
    EXPECT_EQ(ran.id, "object.fit");
    EXPECT_EQ(ran.params, (Json{{"mode", mode}}));
  }
  kit::Ran ran = click_one("Auto-Fit");
  EXPECT_EQ(ran.id, "object.fittingOptions");
  EXPECT_EQ(ran.params, (Json{{"autoFit", true}}));
  k.step(2);
  ran = click_one("Auto-Fit");
  EXPECT_EQ(ran.params, (Json{{"autoFit", false}})) << "the box shows the frame's own setting";
}

}  // namespace
}  // namespace vt::app_ui::panels::properties
