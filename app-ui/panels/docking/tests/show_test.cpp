// The per-frame docking on a real main-window object over headless ImGui: the repair of a damaged
// stored layout, where the surface may take input, and the frame's edits run as commands.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "base/json.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app-ui/app/app.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/panels/docking/layouts.h"
#include "app-ui/app/docking_seams.h"
#include "app-ui/panels/docking/show.h"
#include "app-ui/tests/app_kit.h"
#include "ui/docking/hits.h"
#include "ui/docking/json.h"
#include "ui/focus.h"
#include "ui/ids.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::panel_docking {
namespace {

namespace dk = ui::docking;

struct Frames {
  kit::AppFixture f;
  std::shared_ptr<const dock::BodyTable> bodies = std::make_shared<dock::BodyTable>();
  ui::testing::Harness h;
  Frames() {
    f.app->state.language = "";
    connect(f.app->seams, bodies);
  }
  VellumtroveApp& app() { return *f.app; }
  void frame(const std::function<void()>& inside = {}) {
    h.frame({}, [&] {
      if (inside) inside();
      ui::Area area{h.tk, {{0, 0}, {1000, 700}}};
      show(app(), *bodies, area);
    });
  }
  /// A frame as the main window runs it, with no window of the harness's in front of the dock.
  void bare(std::vector<ui::InputEvent> events, const std::function<void()>& inside = {}) {
    h.tk.begin_frame(ui::RawInput::of(std::move(events)), h.facts);
    do {
      h.tk.begin_pass(1.0f / 60.0f);
      if (inside) inside();
      ui::Area area{h.tk, {{0, 0}, h.tk.viewport().inner_size}};
      show(app(), *bodies, area);
    } while (h.tk.end_pass());
    h.tk.end_frame();
  }
};

TEST(PanelFrame, RepairsADamagedStoredLayout) {
  Frames fr;
  state::UiState& st = fr.app().state;
  st.docking = stored(dk::read_layout(R"({"root": {"Tabs": {"panels": ["pages"], "active": 0}}, "floating": []})").value());
  st.focused_panel = st.current_panel = st.raise_request = st.flyout_panel = "pages";
  fr.frame();
  EXPECT_FALSE(st.docking);
  EXPECT_EQ(st.status, "Invalid panel layout; restored the default dock");
  EXPECT_EQ(st.focused_panel, std::nullopt);
  EXPECT_EQ(st.current_panel, std::nullopt);
  EXPECT_EQ(st.raise_request, std::nullopt);
  EXPECT_EQ(st.flyout_panel, std::nullopt);
}

TEST(PanelFrame, BlockedInput) {
  Frames fr;
  VellumtroveApp& app = fr.app();
  const ui::Rect content{{0, 0}, {1000, 700}};
  // Nothing open.
  fr.frame([&] { EXPECT_TRUE(blocked_rects(app, content, input_modal(app)).empty()); });
  // Modal: the palette, the About window, a dialog.
  app.state.palette = "";
  EXPECT_TRUE(input_modal(app));
  app.state.palette.reset();
  app.state.about = true;
  EXPECT_TRUE(input_modal(app));
  app.state.about = false;
  app.dialog = Dialog{};
  EXPECT_TRUE(input_modal(app));
  fr.frame([&] { EXPECT_EQ(blocked_rects(app, content, input_modal(app)), std::vector<ui::Rect>{content}); });
  app.dialog.reset();
  EXPECT_FALSE(input_modal(app));
  // A popup menu blocks the whole content but is no modal.
  fr.frame([&] {
    ImGui::OpenPopup("menu");
    const bool open = ImGui::BeginPopup("menu");
    EXPECT_EQ(blocked_rects(app, content, false), std::vector<ui::Rect>{content});
    if (open) {
      ImGui::CloseCurrentPopup();
      ImGui::EndPopup();
    }
  });
  fr.frame([&] { EXPECT_TRUE(blocked_rects(app, content, false).empty()); });
  // The story editor: its window's rectangle, all of the content before it has one; nothing while
  // another document is active.
  app.story_editor.shown = true;
  fr.frame([&] { EXPECT_TRUE(blocked_rects(app, content, false).empty()); });
  kit::add_document(app.session, false);
  app.story_editor.document = app.session.active()->view_id;
  fr.frame([&] { EXPECT_EQ(blocked_rects(app, content, false), std::vector<ui::Rect>{content}); });
  fr.frame([&] {
    ImGui::SetNextWindowPos({100, 120});
    ImGui::SetNextWindowSize({300, 200});
    ImGui::Begin("Story Editor###story_editor");
    ImGui::End();
    EXPECT_EQ(blocked_rects(app, content, false), (std::vector<ui::Rect>{{{100, 120}, {400, 320}}}));
  });
}

// The commands the docking handles reach the panel layout through the runner, as the frame's edits do.
TEST(PanelFrame, LayoutCommandsRunThroughTheRunner) {
  Frames fr;
  VellumtroveApp& app = fr.app();
  const auto r = app.run("window.panel.layout",
                         base::json::Value::parse(R"({"action": {"ResizeSplit": {"path": [], "size": {"FixedSecond": 333}}}})"));
  ASSERT_TRUE(r) << r.error();
  const dk::Layout l = *layout_of(app.state);
  const auto* split = std::get_if<dk::Split>(&l.root->kind);
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(split->size, dk::SplitSize::fixed_second(333));
  const auto unknown = app.run("window.panel.somethingNew", base::json::Value::object());
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "`window.panel.somethingNew` is not built yet");
  // A replaced workspace forgets the panel references.
  app.state.current_panel = "pages";
  ASSERT_TRUE(app.run("window.workspace", base::json::Value{{"name", "Book"}}));
  EXPECT_EQ(app.state.current_panel, std::nullopt);
  fr.frame();
}

// The host's side of a frame's report: focus, the actions in order with failures in the status
// line, the focus kept through its own frame's moves, and only dropped files opened.
TEST(PanelFrame, TheSurfacesReport) {
  Frames fr;
  VellumtroveApp& app = fr.app();
  state::UiState& st = app.state;
  st.docking = stored(dk::read_layout(R"({"root": {"Split": {"axis": "Horizontal", "size": {"Ratio": 0.7},
      "first": {"Tabs": {"panels": ["canvas"], "active": 0}},
      "second": {"Split": {"axis": "Vertical", "size": {"Ratio": 0.5},
          "first": {"Tabs": {"panels": ["pages"], "active": 0}},
          "second": {"Tabs": {"panels": ["layers"], "active": 0}}}}}}, "floating": []})")
                           .value());
  ASSERT_TRUE(stored_layout_valid(st));
  auto report = [&](std::optional<std::string> focused, std::vector<dk::Action> actions = {}) {
    dk::DockOutput out;
    out.focused = std::move(focused);
    out.actions = std::move(actions);
    fr.frame([&] { take_output(app, fr.h.tk, std::move(out)); });
  };

  // A tab takes the focus and becomes current; the canvas takes it and the current panel stays.
  report("layers");
  EXPECT_EQ(st.focused_panel, "layers");
  EXPECT_EQ(st.current_panel, "layers");
  report("canvas");
  EXPECT_EQ(st.focused_panel, "canvas");
  EXPECT_EQ(st.current_panel, "layers");
  // The tab holding the keyboard focus is what dropped files and replayed input are tied to.
  fr.frame([&] { ui::focus::request(fr.h.tk, ui::dock_id(area_id(), "tab", std::string_view("layers"))); });
  fr.frame();
  EXPECT_EQ(app.seams.focused_tab(app, fr.h.tk), "layers");

  // Two actions: the first fails, the second still runs.
  report(std::nullopt, {dk::Action{dk::Action::Close{"nowhere"}},
                        dk::Action{dk::Action::ResizeSplit{{}, dk::SplitSize::ratio(0.6f)}}});
  EXPECT_EQ(st.status, "docking action contains an unknown panel or an excessive split path");
  EXPECT_EQ(std::get<dk::Split>(layout_of(st)->root->kind).size, dk::SplitSize::ratio(0.6f));
  EXPECT_EQ(st.focused_panel, "canvas");

  // Closing the group above moves the focused panel: its own frame's move keeps the focus.
  report("layers", {dk::Action{dk::Action::Close{"pages"}}});
  EXPECT_FALSE(layout_of(st)->contains("pages"));
  EXPECT_EQ(st.focused_panel, "layers");
  // Closing the focused panel ends the focus.
  report(std::nullopt, {dk::Action{dk::Action::Close{"layers"}}});
  EXPECT_EQ(st.focused_panel, std::nullopt);

  // Files only hovered over a panel window are still moving; dropped ones open.
  kit::command_log().opened.clear();
  dk::DockOutput files;
  files.window_files = {{"pages", {"/tmp/hovered.vellumtrove"}, {}}, {"layers", {"/tmp/a.vellumtrove"}, {"/tmp/a.vellumtrove", "/tmp/b.vellumtrove"}}};
  fr.frame([&] { take_output(app, fr.h.tk, std::move(files)); });
  EXPECT_EQ(kit::command_log().opened, (std::vector<std::string>{"/tmp/a.vellumtrove", "/tmp/b.vellumtrove"}));
}

// Presses through the surface itself: under a dialog, a popup or the story editor a press on a
// tab or a panel's body reaches neither; a tab pressed takes the focus and becomes its group's
// active one, and the canvas pressed takes the focus and leaves the current panel.
TEST(PanelFrame, PressesOnTabsAndTheCanvas) {
  Frames fr;
  VellumtroveApp& app = fr.app();
  state::UiState& st = app.state;
  const state::Layout start =
      stored(dk::read_layout(R"({"root": {"Split": {"axis": "Horizontal", "size": {"Ratio": 0.6},
      "first": {"Tabs": {"panels": ["canvas"], "active": 0}},
      "second": {"Tabs": {"panels": ["pages", "layers"], "active": 0}}}}, "floating": []})")
                 .value());
  st.docking = start;
  ASSERT_TRUE(stored_layout_valid(st));
  const auto active = [&] {
    return base::json::to_value(*layout_of(st))["root"]["Split"]["second"]["Tabs"]["active"].get<int>();
  };
  fr.bare({});
  dk::DockArea dock;
  dock.area = area_id();
  std::optional<ui::Rect> tab;
  for (const auto& [hit, rect] : dock.hit_rects(fr.h.tk))
    if (hit == dk::hits::Hit::on(dk::hits::Hit::Kind::tab, "layers")) tab = rect;
  ASSERT_TRUE(tab);
  const ui::Vec2 at{(tab->min.x + tab->max.x) / 2, (tab->min.y + tab->max.y) / 2};
  const ui::Vec2 body{at.x, tab->max.y + 60};
  const auto click = [&](ui::Vec2 p, const std::function<void()>& inside = {}) {
    fr.bare({ui::testing::move_to(p)}, inside);
    fr.bare({ui::testing::press(p)}, inside);
    fr.bare({ui::testing::release(p)}, inside);
    fr.bare({}, inside);
  };

  kit::add_document(app.session, false);
  const struct {
    const char* what;
    std::function<void()> open, inside, close;
  } blockers[] = {
      {"dialog", [&] { app.dialog = Dialog{}; }, {}, [&] { app.dialog.reset(); }},
      {"popup", [] {}, [] { ImGui::OpenPopup("menu"); },
       [&] { fr.bare({}, [] { ImGui::ClosePopupToLevel(0, false); }); }},
      {"story editor",
       [&] {
         app.story_editor.shown = true;
         app.story_editor.document = app.session.active()->view_id;
       },
       [&] {
         ImGui::SetNextWindowPos({tab->min.x - 20, tab->min.y - 20});
         ImGui::SetNextWindowSize({tab->width() + 40, tab->height() + 120});
         ImGui::Begin("Story Editor###story_editor");
         ImGui::End();
       },
       [&] { app.story_editor.shown = false; }},
  };
  for (const auto& b : blockers) {
    SCOPED_TRACE(b.what);
    b.open();
    click(at, b.inside);
    click(body, b.inside);
    b.close();
    EXPECT_EQ(st.focused_panel, std::nullopt);
    EXPECT_EQ(active(), 0);
    st.docking = start;
    st.focused_panel.reset();
  }

  click(at);
  EXPECT_EQ(st.focused_panel, "layers");
  EXPECT_EQ(st.current_panel, "layers");
  EXPECT_EQ(active(), 1);
  click({100, 300});
  EXPECT_EQ(st.focused_panel, "canvas");
  EXPECT_EQ(st.current_panel, "layers");
}

// Floating windows have desktop viewports only where the toolkit opens them; this one embeds.
TEST(PanelFrame, NativeViewportsOfFloatingWindows) {
  Frames fr;
  VellumtroveApp& app = fr.app();
  dk::Layout layout = dk::read_layout(R"({"root": {"Split": {"axis": "Horizontal", "size": {"Ratio": 0.7},
      "first": {"Tabs": {"panels": ["canvas"], "active": 0}},
      "second": {"Tabs": {"panels": ["pages"], "active": 0}}}}, "floating": []})")
                          .value();
  layout.floating.push_back(dk::Floating::single({"layers"}, 0, {40, 40, 200, 300}));
  layout.floating.push_back(dk::Floating::single({"swatches"}, 0, {300, 40, 200, 300}));
  const std::vector<std::string> ids = native_viewports(layout, false);
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[0], dk::DockArea::window_viewport(area_id(), layout.floating[0].id));
  EXPECT_EQ(ids[1], dk::DockArea::window_viewport(area_id(), layout.floating[1].id));
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(ids[0], ui::k_main_viewport);
  EXPECT_TRUE(native_viewports(layout, true).empty());
  app.state.docking = stored(layout);
  ASSERT_TRUE(stored_layout_valid(app.state));
  EXPECT_TRUE(native_viewports(app, fr.h.tk).empty());
}

}  // namespace
}  // namespace vt::app_ui::panel_docking
