// The canvas context menu: the sections of the three kinds over the menu tree, the lines that
// follow the selection, every "menu:" reference found in the bar, and a choice drawn on the
// headless toolkit reaching the runner, with hidden entries shared with the menu bar.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app-ui/app/menus_seams.h"
#include "app-ui/canvas/frame.h"
#include "app-ui/canvas/input.h"
#include "app-ui/commands/menus/context.h"
#include "app-ui/commands/menus/tables.h"
#include "app-ui/tests/menus_kit.h"
#include "doc/document.h"
#include "doc/graphic.h"
#include "engine/families.h"
#include "ui/scopes.h"

namespace vt::app_ui::menus::testing {
namespace {

using context::Kind;

/// "path:n" for each section: its menu path and how many entries it holds.
std::vector<std::string> shape(const std::vector<bar::Section>& sections) {
  std::vector<std::string> out;
  for (const bar::Section& s : sections) out.push_back(fmt::format("{}:{}", s.path, s.items.size()));
  return out;
}

struct Selected {
  kit::AppFixture fx{engine::command_registry(), std::function<void(AppSeams&)>{}};
  Selected() { EXPECT_TRUE(fx.app->run("file.new", Json{{"preset", "Letter"}, {"pages", 1}})); }
  std::uint64_t frame(std::string_view content) {
    auto r = fx.app->run("frame.create", Json{{"spread", 0}, {"rect", {10, 10, 100, 100}}, {"content", content}});
    EXPECT_TRUE(r) << r.error();
    return r ? std::uint64_t((*r)["id"]) : 0;
  }
  void select(const std::vector<std::uint64_t>& ids) {
    doc::Selection& sel = fx.app->session.active()->selection;
    sel.items.clear();
    for (const std::uint64_t id : ids) sel.items.push_back(doc::ItemId{id});
  }
  std::vector<std::string> objects() {
    return shape(context::sections(context::context_lines(*fx.app, Kind::objects), tree::menu_tree()));
  }
};

TEST(ContextMenu, SectionsOfEachKindFollowTheTablesAndTheSelection) {
  const Tree& tree = tree::menu_tree();
  const auto of = [&](std::span<const std::string_view> lines) { return shape(context::sections(lines, tree)); };
  EXPECT_EQ(of(context::text_lines()),
            (std::vector<std::string>{"Context:5", "Type:1", "Context:0", "Type:1", "Context:0", "Type:1", "Context:2",
                                      "Type:1", "Context:5"}));
  EXPECT_EQ(of(context::canvas_lines()), (std::vector<std::string>{"Context:13", "View:1", "Context:2"}));

  Selected s;
  // Nothing selected: neither a graphic nor a text frame.
  const std::vector<std::string> plain{"Context:10", "Object:1", "Context:0", "Object:1", "Context:8",
                                       "Object:1",   "Context:0", "Object:1", "Context:0"};
  EXPECT_EQ(s.objects(), plain);
  // A frame holding a placed graphic (its picture does not matter here).
  const std::uint64_t graphic = s.frame("graphic");
  {
    doc::ItemEdit edit = s.fx.app->session.active()->doc.make_mut().item_mut(doc::ItemId{graphic});
    ASSERT_TRUE(edit);
    edit->content.kind = doc::Block<doc::Graphic>(doc::Graphic{});
  }
  const std::uint64_t text = s.frame("text");
  struct Case {
    const char* what;
    std::vector<std::uint64_t> ids;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"a placed graphic: Fitting before Content",
       {graphic},
       {"Context:10", "Object:1", "Context:0", "Object:1", "Context:8", "Object:1", "Context:0", "Object:1",
        "Context:0", "Object:1", "Context:0"}},
      {"a text frame: its three lines at the end",
       {text},
       {"Context:10", "Object:1", "Context:0", "Object:1", "Context:8", "Object:1", "Context:0", "Object:1",
        "Context:3"}},
      {"both, and an id that names nothing",
       {424242, graphic, text},
       {"Context:10", "Object:1", "Context:0", "Object:1", "Context:8", "Object:1", "Context:0", "Object:1",
        "Context:0", "Object:1", "Context:3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.select(c.ids);
    EXPECT_EQ(s.objects(), c.expected);
  }
  // The Transform submenu closes the first section; its own lines carry labels and parameters.
  const auto first = context::sections(context::object_lines(), tree).front();
  ASSERT_TRUE(first.items.back().is_submenu());
  EXPECT_EQ(first.items.back().label, "Transform");
  EXPECT_EQ(first.items.back().items.front().label, "Rotate 90° Clockwise");
  EXPECT_EQ(first.items.back().items.front().params, (Json{{"angle", -90}}));
}

TEST(ContextMenu, EveryMenuReferenceNamesASubmenuOfTheBarAndAnUnknownOneAddsNothing) {
  const Tree& tree = tree::menu_tree();
  std::vector<std::string_view> lines;
  for (const auto table : {context::object_lines(), context::text_lines(), context::canvas_lines()})
    lines.insert(lines.end(), table.begin(), table.end());
  for (const std::string_view extra : {"menu:Object/Fitting", "menu:Object/Content", "menu:Object/Effects"})
    lines.push_back(extra);
  int references = 0;
  for (const std::string_view line : lines) {
    if (!line.starts_with("menu:")) continue;
    ++references;
    const std::string_view path = line.substr(5);
    SCOPED_TRACE(path);
    const auto sub = bar::menu_bar_submenu(tree, path);
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->is_submenu());
    EXPECT_FALSE(sub->items.empty());
    EXPECT_EQ(sub->label, path.substr(path.rfind('/') + 1));
  }
  EXPECT_EQ(references, 10);
  const std::string_view unknown[] = {"cmd:edit.undo", "menu:Type/Insert Special Character/Symbols", "cmd:edit.redo"};
  EXPECT_EQ(shape(context::sections(unknown, tree)), (std::vector<std::string>{"Context:1", "Type/Insert Special Character:0", "Context:1"}));
}

/// The context menu in a popup of the harness's window, opened in the first frame.
struct Popup : MenuRun {
  explicit Popup(Kind kind) {
    draw = [this, kind] {
      if (open_now) ImGui::OpenPopup("context");
      open_now = false;
      if (ImGui::BeginPopup("context")) {
        context::context_menu(app(), h.tk, kind);
        ImGui::EndPopup();
      }
    };
    frame({ui::testing::move_to({300, 200})});
    frame();
  }
  bool open_now = true;
};

TEST(ContextMenu, AChoiceRunsThroughActivationAndClosesTheMenu) {
  Popup p(Kind::canvas);
  ASSERT_TRUE(p.shown("Undo"));
  ASSERT_TRUE(p.shown("Grids & Guides"));
  ASSERT_TRUE(p.click("Undo"));
  ASSERT_EQ(ran().size(), 1u);
  EXPECT_EQ(ran()[0].first, "edit.undo");
  EXPECT_FALSE(p.shown("Grids & Guides"));
}

TEST(ContextMenu, AnEntryHiddenInTheBarIsHiddenInTheTextMenuToo) {
  Popup p(Kind::text);
  p.app().state.hidden_menu_items = {"Type/Change Case/UPPERCASE"};
  ASSERT_TRUE(p.hover("Change Case"));
  EXPECT_TRUE(p.shown("lowercase"));
  EXPECT_FALSE(p.shown("UPPERCASE"));
  EXPECT_TRUE(p.shown("Show All Menu Items"));
}

/// The canvas's own menu through its seam, asked for from a window that draws without padding as
/// the canvas does, in the first frame.
struct CanvasMenu : MenuRun {
  CanvasMenu() : MenuRun([](AppSeams& s) { connect(s); }) {
    draw = [this] {
      if (late_window) {
        // Over the menu, as the task bar of what the right-click selected appears there.
        ImGui::SetNextWindowPos({310, 210});
        ImGui::SetNextWindowSize({200, 40});
        const ui::scope::Window late("##late", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoFocusOnAppearing);
      }
      const ui::scope::StyleVar none(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
      auto* request = h.tk.memory().temporary<canvas::input::MenuRequest>(canvas::input::context_menu_id(0));
      if (!request) return;
      const canvas::input::Response response;
      const ui::Rect rect{{0, 0}, {800, 600}};
      const canvas::Xf xf;
      open = app().seams.canvas.context_menu(canvas::Gesture{app(), h.tk, response, rect, xf, 0}, 2);
      request->pending = false;
    };
    h.tk.memory().set_temporary(canvas::input::context_menu_id(0), canvas::input::MenuRequest{true, 2});
    frame({ui::testing::move_to({300, 200})});
    frame();
  }
  void escape() {
    frame({ui::testing::key("Escape")});
    frame({ui::testing::key_up("Escape")});
  }
  /// Where `w` lies in the display order, back to front; -1 when it is not there.
  static int display_index(const ImGuiWindow* w) {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    for (int i = 0; i < g.Windows.Size; ++i)
      if (g.Windows[i] == w) return i;
    return -1;
  }
  bool open = false;
  bool late_window = false;
};

TEST(ContextMenu, TheCanvasMenuKeepsItsPaddingAndEscapeClosesItOneLevelAtATime) {
  CanvasMenu m;
  ASSERT_TRUE(m.open);
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  ASSERT_EQ(g.OpenPopupStack.Size, 1);
  const ImGuiWindow* menu = g.OpenPopupStack.back().Window;
  ASSERT_TRUE(menu);
  EXPECT_GT(menu->WindowPadding.x, 0.0f);
  EXPECT_GT(menu->WindowPadding.y, 0.0f);
  // Rows reach half an item spacing past the content: without padding they are cut at both ends.
  const ImRect clip = menu->InnerClipRect;
  for (const char* entry : {"Undo", "Paste in Place", "Actual Size", "Select All"}) {
    const std::optional<ui::Rect> row = m.rect(entry);
    ASSERT_TRUE(row) << entry;
    EXPECT_GE(row->min.x, clip.Min.x) << entry;
    EXPECT_LE(row->max.x, clip.Max.x) << entry;
    EXPECT_GE(row->min.y, clip.Min.y) << entry;
    EXPECT_LE(row->max.y, clip.Max.y) << entry;
  }

  // A window that appears after the menu lies behind it.
  m.late_window = true;
  m.frame();
  m.frame();
  const ImGuiWindow* late = ImGui::FindWindowByName("##late");
  ASSERT_TRUE(late);
  EXPECT_GT(CanvasMenu::display_index(menu), CanvasMenu::display_index(late)) << "a window that appeared later covers the menu";

  ASSERT_TRUE(m.hover("Grids & Guides"));
  ASSERT_EQ(g.OpenPopupStack.Size, 2) << "the submenu did not open";
  EXPECT_GT(CanvasMenu::display_index(g.OpenPopupStack[1].Window), CanvasMenu::display_index(menu))
      << "the menu covers its own submenu";
  // The pointer rests in the submenu, away from its title (which opens it again on hover), as a
  // person's would.
  const ImRect sub = g.OpenPopupStack[1].Window->Rect();
  m.frame({ui::testing::move_to({sub.Max.x - 4.0f, sub.GetCenter().y})});
  m.escape();
  EXPECT_EQ(g.OpenPopupStack.Size, 1) << "Escape in the submenu closed more or less than the submenu";
  EXPECT_TRUE(m.open);
  m.escape();
  EXPECT_FALSE(m.open) << "Escape left the canvas menu open";
  EXPECT_EQ(g.OpenPopupStack.Size, 0);
  EXPECT_TRUE(ran().empty());
}

TEST(ContextMenu, AWorkspaceOpensItsPanelByItsExactName) {
  EXPECT_EQ(tables::workspace_open_panel("Printing and Proofing"), "swatches");
  EXPECT_EQ(tables::workspace_open_panel("Interactive for PDF"), "buttons");
  EXPECT_EQ(tables::workspace_open_panel("Digital Publishing"), "liquid");
  EXPECT_EQ(tables::workspace_open_panel("printing and proofing"), std::nullopt);
  EXPECT_EQ(tables::workspace_open_panel("Essentials"), std::nullopt);
}

}  // namespace
}  // namespace vt::app_ui::menus::testing
