// The tools panel and its proxy on the desktop toolkit over a headless context, on the program's
// registry: the column switch by one discarded pass and back, the flyouts by a secondary click and
// by a held press on the fake clock, the double-click dialogs, and the proxy's squares and apply
// buttons clicked where they were drawn.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>

#include "app-ui/app/chrome_seams.h"
#include "app-ui/app/app.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/commands/menus/state.h"
#include "app-ui/tests/chrome_kit.h"
#include "doc/new_document.h"
#include "engine/families.h"
#include "app-ui/chrome/toolbar/proxy.h"
#include "app-ui/chrome/toolbar/proxy_model.h"
#include "app-ui/chrome/toolbar/tools_panel.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::toolbar {
namespace {

using Json = base::json::Value;
namespace t = ui::testing;

/// The whole frame of the main-window object with the tools panel's seams, over the program's
/// registry, in a window `height` tall.
struct Panel : chrome::testing::ChromeWindow {
  // Two frames run here, so each test starts from a panel that is already laid out, with its
  // column choice settled and its fields recorded.
  explicit Panel(float height = 900)
      : ChromeWindow(engine::command_registry(), [](AppSeams& s) { connect(s); }, 1000, height) {
    frame();
    frame();
  }
  // Only the window fact changes here; the panel sees the new height in the next frame, so callers
  // step afterwards.
  void set_height(float h) { facts.inner_size.y = h; }
  ui::Context& ctx() { return tk; }
  // Finds where a control was drawn by its field id. The result is empty both when no list was
  // recorded and when the id is not in it; the first match wins.
  std::optional<ui::Rect> field(std::string_view id) {
    if (const auto* shown = ctx().memory().temporary<control::ShownFields>(control::shown_fields_key()))
      for (const control::ShownField& f : *shown)
        if (f.id == id) return f.rect;
    return std::nullopt;
  }
  // A missing field fails the test but does not stop it: the point returned lies outside the
  // window, so the click that follows lands on no control.
  ui::Vec2 at(std::string_view id) {
    const auto r = field(id);
    EXPECT_TRUE(r) << id << " was not shown";
    return r ? centre(*r) : ui::Vec2{-100, -100};
  }
  // Searches by the exact label. A tool button's label is its whole tooltip, shortcut included, so
  // lookups build the same text.
  std::optional<ui::access::Node> node(std::string_view label) {
    for (const ui::access::Node& n : ui::access::nodes(ctx()))
      if (n.label == label) return n;
    return std::nullopt;
  }
  // Button 1 is the secondary button. Press and release go in separate frames because the panel
  // opens the flyout on the completed click, not on the press.
  void right_click(ui::Vec2 p) {
    frame({t::move_to(p)});
    frame({ui::event::PointerButton{p, 1, true, {}}});
    frame({ui::event::PointerButton{p, 1, false, {}}});
    frame();
  }
  void double_click(ui::Vec2 p) {
    frame({t::move_to(p)});
    frame({t::press(p)});
    frame({t::release(p)});
    frame({t::press(p)});
    frame({t::release(p)});
    frame();
  }
  void key(const char* name) {
    frame({t::key(name)});
    frame({t::key_up(name)});
  }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) frame();
  }
  // The fake clock in milliseconds, handed out by reference so that a test can set it between
  // frames.
  double& now() { return *fx.now; }
  std::string tool() { return std::string(app().session.tool_id()); }
};

TEST(ToolsPanel, AShortWindowGivesTwoColumnsWithTheToggleDisabledAndATallOneOneColumnAgain) {
  Panel p(400.0f);
  // No height is remembered at first, so the first pass tries one column, stores what it measured
  // and asks for the discard; the repeated pass then finds that height and takes two columns.
  EXPECT_EQ(discards_asked(p.ctx()), 1u) << "one column was laid out, found too tall and thrown away";
  EXPECT_EQ(shown_columns(p.ctx()), (Columns{2, true}));
  ASSERT_TRUE(p.field("tool:contentPlacer")) << "in two columns the placer has a button of its own";
  const auto toggle = p.node("Toggle double column");
  ASSERT_TRUE(toggle);
  EXPECT_EQ(toggle->enabled, false);
  const std::optional<float> needed = single_column_height(p.ctx());
  ASSERT_TRUE(needed);
  // The panel has the window's height less 2 points: 400 - 2 = 398. One column has to need more
  // than that to be given up.
  EXPECT_GT(*needed, 398.0f);
  // Steady frames discard nothing, and a click on the disabled toggle changes nothing.
  p.step(3);
  // The toggle is disabled while two columns are forced, so the stored preference has to stay
  // false.
  p.click_at(p.at("tools:toggle"));
  EXPECT_FALSE(p.app().state.tools_double_column);
  EXPECT_EQ(discards_asked(p.ctx()), 1u);
  // Tall enough for what one column needed: one column, no discard.
  p.set_height(*needed + 2.0f);
  p.step(2);
  EXPECT_EQ(shown_columns(p.ctx()), (Columns{1, false}));
  EXPECT_FALSE(p.field("tool:contentPlacer"));
  EXPECT_EQ(discards_asked(p.ctx()), 1u);
  EXPECT_EQ(p.node("Toggle double column")->enabled, true);
  // The toggle now chooses two columns.
  p.click_at(p.at("tools:toggle"));
  EXPECT_TRUE(p.app().state.tools_double_column);
  // The click is handled in the body, after that pass has already picked its columns, so one more
  // frame is run before the new count is read.
  p.step();
  // Two columns again, but by the user's choice and not by lack of room, hence not forced.
  EXPECT_EQ(shown_columns(p.ctx()), (Columns{2, false}));
}

TEST(ToolsPanel, ASecondaryClickOpensTheFlyoutWithoutChoosingAndEscapeClosesIt) {
  Panel p;
  p.step(2);
  p.right_click(p.at("tool:rectangleFrame"));
  EXPECT_EQ(p.app().tool_flyout, "rectangleFrame");
  EXPECT_EQ(p.tool(), "selection");
  EXPECT_TRUE(p.field("flyout:polygonFrame"));
  p.key("Escape");
  EXPECT_FALSE(p.app().tool_flyout);
  // A click elsewhere closes it too.
  p.right_click(p.at("tool:rectangleFrame"));
  ASSERT_TRUE(p.app().tool_flyout);
  // This point is inside the 1000 by 900 window but well to the right of both the panel and the
  // flyout.
  p.click_at(ui::Vec2{600, 500});
  EXPECT_FALSE(p.app().tool_flyout);
}

TEST(ToolsPanel, AnOpenFlyoutIsNotCoveredByItsButtonsTooltip) {
  Panel p;
  p.step(2);
  const auto tooltip_shown = [] {
    // ImGui keeps a window's record after it stops being drawn, so finding it by name is not
    // enough; Active tells whether it is in use now.
    const ImGuiWindow* w = ImGui::FindWindowByName("##Tooltip_00");
    return w && w->Active;
  };
  const ui::Vec2 button = p.at("tool:rectangleFrame");
  p.frame({t::move_to(button)});
  p.step(2);
  EXPECT_TRUE(tooltip_shown()) << "no tooltip over the resting pointer";
  p.right_click(button);
  ASSERT_EQ(p.app().tool_flyout, "rectangleFrame");
  p.step(2);
  EXPECT_FALSE(tooltip_shown()) << "the tooltip covers the open flyout";
}

TEST(ToolsPanel, AHeldPressOpensTheFlyoutAtThreeHundredFiftyMillisecondsAndItsReleaseChoosesNothing) {
  Panel p;
  p.step(2);
  const ui::Vec2 pen = p.at("tool:pen");
  double& now = *p.fx.now;
  now = 1000.0;
  p.frame({t::move_to(pen)});
  p.frame();
  p.frame({t::press(pen)});
  // 340 ms after the press at 1000, 10 ms short of the threshold.
  now = 1340.0;
  p.frame();
  EXPECT_FALSE(p.app().tool_flyout) << "0.34 s";
  // Exactly 350 ms after the press: the threshold itself already opens the flyout, with no pointer
  // event in this frame.
  now = 1350.0;
  p.frame();
  EXPECT_EQ(p.app().tool_flyout, "pen") << "0.35 s";
  // The release ends on the same button, so it would be a click but for the hold. It does not
  // close the flyout either, since only a press outside or Escape does that.
  p.frame({t::release(pen)});
  p.frame();
  EXPECT_EQ(p.tool(), "selection") << "the release after a hold chooses nothing";
  EXPECT_EQ(p.app().tool_flyout, "pen");
  // A row of the flyout chooses its tool, closes the flyout, and the group's button shows it.
  p.click_at(p.at("flyout:deleteAnchor"));
  EXPECT_EQ(p.tool(), "deleteAnchor");
  EXPECT_FALSE(p.app().tool_flyout);
  p.step();
  // The group's button now carries the name and shortcut of the tool chosen from its flyout, so it
  // is looked up by that text.
  const auto button = p.node(tool_tooltip(p.app().tr("Delete Anchor Point Tool"),
                                          menus::entry_state::tool_shortcut_label(p.app(), "deleteAnchor")));
  ASSERT_TRUE(button);
  EXPECT_EQ(button->selected, true);
}

TEST(ToolsPanel, DoubleClicksOpenTheRotateAndThePolygonDialogs) {
  Panel p;
  p.step(2);
  p.double_click(p.at("tool:scissors"));
  EXPECT_FALSE(p.app().dialog) << "a tool without a dialog";
  EXPECT_EQ(p.tool(), "scissors");
  p.app().select_tool("rotate");
  p.step();
  // A group's field id comes from its flyout key, not from the tool it shows. This button
  // therefore keeps the id tool:freeTransform while showing rotate, and the double click acts on
  // rotate.
  p.double_click(p.at("tool:freeTransform"));
  EXPECT_EQ(p.tool(), "rotate");
  ASSERT_TRUE(p.app().dialog);
  EXPECT_EQ(p.app().dialog->id, "cmd:transform.rotate");
  p.app().select_tool("polygon");
  p.step();
  p.double_click(p.at("tool:rectangle"));
  ASSERT_TRUE(p.app().dialog);
  EXPECT_EQ(p.app().dialog->id, "polygonSettings");
  // The dialog's fields are the result of the tool.polygonSettings command; finding "sides" among
  // them shows that the command succeeded and its answer was passed on.
  EXPECT_TRUE(p.app().dialog->fields.contains("sides")) << p.app().dialog->fields.dump();
}

TEST(FillStrokeProxy, TheFrontSquareTakesTheOverlapAndTheNoneButtonEmptiesTheFill) {
  Panel p;
  p.app().state.tools_double_column = true;
  doc::NewDocument setup = *doc::NewDocument::from_preset("A4");
  p.app().session.add_document(engine::DocState(doc::make_document(setup)));
  const auto made = p.app().run("frame.create", Json{{"spread", 0}, {"rect", Json::array({100, 100, 200, 200})}});
  ASSERT_TRUE(made);
  const doc::ItemId rect{(*made)["id"].get<std::uint64_t>()};
  // The fill command below names no item, so the frame has to be selected first.
  p.app().session.active()->selection = doc::Selection::of_items({rect});
  ASSERT_TRUE(p.app().run("object.fill", Json{{"swatch", "[Black]"}}));
  p.step(2);
  // Read once and reused after the stroke comes to the front: the squares swap their stacking, not
  // their places.
  const std::optional<ui::Rect> fill = p.field("proxy_fill");
  ASSERT_TRUE(fill);
  // Fifteen points in from the fill's corner lies on both squares, 25 points in only on the
  // stroke, and 4 points in, used further down, only on the fill. Whichever square is in front
  // gets the click on the shared part.
  const ui::Vec2 overlap{fill->min.x + 15, fill->min.y + 15};
  const ui::Vec2 stroke_corner{fill->min.x + 25, fill->min.y + 25};
  p.click_at(overlap);
  EXPECT_FALSE(p.app().state.stroke_in_front) << "the overlap belongs to the fill in front";
  p.click_at(stroke_corner);
  EXPECT_TRUE(p.app().state.stroke_in_front);
  p.click_at(overlap);
  EXPECT_TRUE(p.app().state.stroke_in_front) << "now the overlap belongs to the stroke";
  p.double_click(overlap);
  ASSERT_TRUE(p.app().dialog);
  EXPECT_EQ(p.app().dialog->id, "colorPicker");
  // The picker's target follows the square in front, which is the stroke by now.
  EXPECT_EQ(p.app().dialog->fields["target"], "stroke");
  EXPECT_EQ(p.app().dialog->fields["text"], false);
  p.app().dialog.reset();
  // The fill to the front again, then None.
  p.click_at(ui::Vec2{fill->min.x + 4, fill->min.y + 4});
  ASSERT_FALSE(p.app().state.stroke_in_front);
  p.click_at(p.at("proxy_apply:2"));
  EXPECT_EQ(p.app().session.active()->doc->item(rect)->fill->swatch, "[None]");
  // The View Options menu marks the rulers as they are and switches them.
  const bool rulers = p.app().state.rulers;
  p.click_at(p.at("view_options"));
  const auto entry = p.field("view:view.rulers");
  ASSERT_TRUE(entry) << "the menu did not open";
  EXPECT_TRUE(p.node(view_option_text(rulers, "Rulers")));
  p.click_at(Panel::centre(*entry));
  EXPECT_NE(p.app().state.rulers, rulers);
  p.step();
  EXPECT_FALSE(p.field("view:view.rulers")) << "a choice closes the menu";
}

}  // namespace
}  // namespace vt::app_ui::toolbar
