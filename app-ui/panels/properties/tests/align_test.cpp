// The Align row's key-object rule and the quick actions by kind of selection as tables; the Align,
// Pathfinder and quick-action buttons on a real session, each one command that moves the objects
// exactly as the command alone does and that one undo takes back; the Pathfinder groups wrapping
// at three panel widths.

#include <gtest/gtest.h>
#include <imgui.h>

#include <map>

#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/panels/properties/align.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/panels/properties/object_panels/align.h"
#include "app-ui/panels/properties/object_panels/bodies.h"
#include "app-ui/panels/properties/object_panels/pathfinder.h"
#include "app-ui/tests/panel_kit.h"
#include "doc/document.h"
#include "engine/session.h"

namespace vt::app_ui::panels::properties::object {
namespace {

using Json = base::json::Value;

// [SECTION] Pure rules

TEST(AlignRow, TheKeyObjectRuleOverTheStoredSetting) {
  const doc::ItemId key{7};
  struct Case {
    const char* what;
    KeyState state;
    std::string_view stored, chosen;
    std::string_view in_force;
    std::vector<Step> before_storing;
  };
  // A key takes part only while at least two objects are selected: with count 2 the stored "page"
  // gives way to "keyObject", but with count 1 the leftover key is ignored and "page" stays in
  // force. The last column lists the commands to run before the new choice is stored. Choosing
  // "page" over key 7 needs one, selection.key with id 7, which drops the key because 7 already
  // holds it.
  const Case cases[] = {
      {"two with a key, stored page", {key, 2}, "page", "page", "keyObject", {{"selection.key", Json{{"id", 7}}}}},
      {"two with a key, choosing key object", {key, 2}, "page", "keyObject", "keyObject", {}},
      {"one with a key left over", {key, 1}, "page", "margins", "page", {}},
      {"two without a key", {std::nullopt, 2}, "spread", "page", "spread", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(align_to_in_force(c.stored, c.state), c.in_force);
    EXPECT_EQ(choose_align_to(c.chosen, c.state), c.before_storing);
  }
  kit::PanelKit k;
  // The first case feeds the rule's result into the tooltip, so a stored "page" reads as Key
  // Object. A value outside the known ones still gets a tooltip, with its raw text after the
  // colon, and falls back to the general "align-to" icon.
  EXPECT_EQ(align_to_tooltip(k.app, align_to_in_force("page", {key, 2})), "Align To: Key Object");
  EXPECT_EQ(align_to_tooltip(k.app, "page"), "Align To: Page");
  EXPECT_EQ(align_to_tooltip(k.app, "elsewhere"), "Align To: elsewhere");
  EXPECT_EQ(align_to_icon("elsewhere"), "align-to");
  EXPECT_EQ(align_to_icon("margins"), "align-to-margins");
}

TEST(QuickActions, ButtonsByKindOfSelection) {
  using A = QuickAction;
  // Sets the three members the rows vary and leaves the rest of SelInfo at its defaults.
  const auto info = [](std::size_t count, std::string_view kind, bool text) {
    SelInfo s;
    s.count = count;
    s.kind = kind;
    s.is_text_frame = text;
    return s;
  };
  struct Case {
    const char* what;
    SelInfo info;
    std::vector<QuickButton> want;
  };
  // The lists are compared whole, so the order of the buttons and their flag count as much as the
  // set. In these rows Group needs more than one object, and Lock comes with the group that is
  // selected alone: a group among three objects gets Group and Ungroup but no Lock.
  const Case cases[] = {
      {"a group alone", info(1, "<group>", false),
       {{A::arrange, "Arrange", true}, {A::lock, "Lock", true}, {A::ungroup, "Ungroup"}}},
      {"two rectangles", info(2, "<rectangle>", false),
       {{A::arrange, "Arrange", true}, {A::group, "Group", true}, {A::convert_shape, "Convert Shape"}}},
      {"a group and more", info(3, "<group>", false),
       {{A::arrange, "Arrange", true}, {A::group, "Group", true}, {A::ungroup, "Ungroup"}}},
      {"a text frame", info(1, "<text frame>", true),
       {{A::convert_shape, "Convert Shape", true},
        {A::arrange, "Arrange", true},
        {A::fill_placeholder, "Fill with Placeholder Text"},
        {A::story_editor, "Edit in Story Editor"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(quick_buttons(c.info), c.want) << c.what;
  // Arrange and Convert Shape map to no command because each opens a menu, and the entry picked
  // there decides what runs.
  const std::map<A, std::optional<std::string_view>> commands{
      {A::fill_placeholder, "type.fillWithPlaceholder"}, {A::story_editor, "app.storyEditor"},
      {A::group, "object.group"}, {A::lock, "object.lock"}, {A::ungroup, "object.ungroup"},
      {A::arrange, std::nullopt}, {A::convert_shape, std::nullopt}};
  for (const auto& [action, command] : commands) EXPECT_EQ(quick_command(action), command) << int(action);
}

TEST(PathfinderPanel, EachButtonsExactCommand) {
  // Keyed by tooltip, so the checks below don't depend on the order of the buttons. A tooltip that
  // is not in the table yields an empty pair from operator[], which then fails its comparison.
  std::map<std::string, std::pair<std::string, Json>> by_tip;
  std::vector<std::size_t> group_sizes;
  for (const object_panels::PathGroup& g : object_panels::path_groups()) {
    group_sizes.push_back(g.buttons.size());
    for (const object_panels::PathButton& b : g.buttons)
      by_tip[std::string(b.tip)] = {std::string(b.command), object_panels::button_params(b)};
  }
  EXPECT_EQ(group_sizes, (std::vector<std::size_t>{4, 5, 9, 4}));
  using P = std::pair<std::string, Json>;
  EXPECT_EQ(by_tip["Exclude Overlap"], (P{"object.pathfinder", Json{{"op", "exclude"}}}));
  EXPECT_EQ(by_tip["Minus Back"], (P{"object.pathfinder", Json{{"op", "minusBack"}}}));
  EXPECT_EQ(by_tip["Open Path"], (P{"object.convertShape", Json{{"to", "openPath"}}}));
  EXPECT_EQ(by_tip["Close Path"], (P{"object.convertShape", Json{{"to", "closedPath"}}}));
  // Join Path takes no parameters and sends an empty object, which is a different value from the
  // null that unparsable text gives below.
  EXPECT_EQ(by_tip["Join Path"], (P{"path.join", Json::object()}));
  EXPECT_EQ(by_tip["Orthogonal Line"], (P{"object.convertShape", Json{{"to", "orthogonalLine"}}}));
  EXPECT_EQ(by_tip["Symmetrical"], (P{"path.convertPoints", Json{{"kind", "symmetrical"}}}));
  EXPECT_EQ(object_panels::button_params({"x", "path.join", "{not json", "x"}), Json()) << "unparsed text is null";
}

// [SECTION] On a real session

struct Objects : ::testing::Test {
  kit::PanelKit k;
  std::vector<doc::ItemId> ids;
  void SetUp() override {
    k.open_swatch_document();
    // The left edges (100, 130, 80) and the right edges (200, 260, 120) all differ, so aligning to
    // either has something to move. click_and_undo needs that, since it fails a button that leaves
    // the document as it was.
    ids = {k.rectangle({100, 100, 200, 150}), k.rectangle({130, 200, 260, 240}), k.rectangle({80, 300, 120, 360})};
    k.select(ids);
  }
  // The registered sections live outside the fixture, so what one test adds with add_sections()
  // has to be cleared before the next one runs.
  void TearDown() override { reset_sections(); }
  /// Clicks each widget named in turn (a menu's opener, then its entry): the one command they ran.
  kit::Ran clicked(std::initializer_list<std::string_view> names) {
    (void)k.take_runs();
    for (const std::string_view name : names) {
      EXPECT_TRUE(k.click(name)) << name;
      // The frames after each click let an opened menu be drawn, so that the next name in the list
      // can be found.
      k.step(2);
    }
    std::vector<kit::Ran> runs = k.take_runs();
    EXPECT_EQ(runs.size(), 1u);
    // An ASSERT can't be used in a function that returns a value, so a wrong count is only
    // recorded above. This guard keeps front() from being called on an empty list.
    return runs.empty() ? kit::Ran{} : std::move(runs.front());
  }
  void draw(std::function<void(ui::Area&)> body) {
    k.body(std::move(body));
    // The commands logged up to here, such as those that built the objects, are discarded after
    // these frames, so tests count only what their own clicks run.
    k.step(2);
    (void)k.take_runs();
  }
  /// Clicks `name`: the commands it ran, and the document back after one undo.
  std::vector<kit::Ran> click_and_undo(std::string_view name, std::string* after) {
    (void)k.take_runs();
    const std::string before = k.document_json();
    EXPECT_TRUE(k.click(name)) << name;
    k.step(2);
    // Taken before the undo below, so the returned list holds just what the click caused.
    std::vector<kit::Ran> runs = k.take_runs();
    *after = k.document_json();
    // Comparing inside EXPECT_TRUE keeps two whole serialized documents out of a failure message.
    EXPECT_TRUE(*after != before) << name << " moved nothing";
    EXPECT_TRUE(k.app.run("edit.undo", Json::object()));
    EXPECT_TRUE(k.document_json() == before) << name << ": one undo";
    return runs;
  }
  /// The document after `id` alone, undone again.
  std::string alone(std::string_view id, Json params) {
    // The result can be compared with a click's result only when both start from the same
    // document. click_and_undo has put that document back by the time this runs, and the undo here
    // does the same for the next button in the loop.
    EXPECT_TRUE(k.app.run(id, std::move(params)));
    std::string out = k.document_json();
    EXPECT_TRUE(k.app.run("edit.undo", Json::object()));
    return out;
  }
};

TEST_F(Objects, AlignPanelButtonsMoveTheObjectsAsTheCommandAloneDoes) {
  draw([this](ui::Area& area) { object_panels::align_panel(k.app, area); });
  for (const EdgeButton& b : align_edges()) {
    SCOPED_TRACE(b.tip);
    std::string after;
    const std::vector<kit::Ran> runs = click_and_undo(b.tip, &after);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].id, "object.align");
    // The Align panel sends the edge alone, while the Align row tested further down adds the "to"
    // value in force.
    EXPECT_EQ(runs[0].params, (Json{{"edge", b.edge}})) << "no \"to\"";
    EXPECT_TRUE(after == alone("object.align", Json{{"edge", b.edge}}));
  }
  for (const object_panels::DistributeButton& b : object_panels::distribute_buttons()) {
    SCOPED_TRACE(b.tip);
    std::string after;
    const std::vector<kit::Ran> runs = click_and_undo(b.tip, &after);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].id, "object.distribute");
    EXPECT_EQ(runs[0].params, (Json{{"axis", b.axis}}));
    EXPECT_TRUE(after == alone("object.distribute", Json{{"axis", b.axis}}));
  }
}

TEST_F(Objects, RightToLeftMirrorsTheRowsButNotTheMeaningOfTheButtons) {
  draw([this](ui::Area& area) {
    object_panels::align_panel(k.app, area);
    if (const std::optional<SelInfo> info = sel_info(k.app)) quick_actions_object(k.app, area.context, *info);
  });
  const auto x_of = [&](std::string_view name) { return k.find(name) ? k.find(name)->min.x : -1.0f; };
  // The left-to-right order is the baseline: the same two pairs must come out reversed once the
  // language is Arabic.
  EXPECT_LT(x_of("Align left edges"), x_of("Align bottom edges"));
  EXPECT_LT(x_of("Arrange"), x_of("Group"));
  k.app.state.language = "ar";
  k.step(2);
  // The widgets now go by their Arabic names.
  const auto ar = [](std::string_view english) { return i18n::tr("ar", english); };
  EXPECT_GT(x_of(ar("Align left edges")), x_of(ar("Align bottom edges")));
  EXPECT_GT(x_of(ar("Arrange")), x_of(ar("Group")));
  // Mirroring changes where the button stands, not what it sends: "left" is the physical side of
  // the page in both directions.
  EXPECT_EQ(clicked({ar("Align left edges")}).params, (Json{{"edge", "left"}})) << "left stays left";
}

TEST_F(Objects, AlignRowSendsTheValueInForceAndDropsTheKeyBeforeAligningToThePage) {
  // Registers the sections that show() draws, so it has to come before the first frame.
  object_panels::add_sections();
  draw([this](ui::Area& area) { show(k.app, area); });
  k.app.state.align_to = "selection";
  for (const EdgeButton& b : align_edges()) {
    SCOPED_TRACE(b.tip);
    std::string after;
    const std::vector<kit::Ran> runs = click_and_undo(b.tip, &after);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].params, (Json{{"edge", b.edge}, {"to", "selection"}}));
    EXPECT_TRUE(after == alone("object.align", Json{{"edge", b.edge}, {"to", "selection"}}));
  }
  // A key object: the chooser names it whatever is stored; choosing Align to Page drops the key.
  k.app.state.align_to = "page";
  // Written straight into the selection, so no command is logged and no undo step is made for it.
  k.app.session.active()->selection.key = ids[1];
  k.step(2);
  EXPECT_TRUE(k.find("Align To: Key Object"));
  // Two clicks but one command: opening the chooser runs nothing, and storing the new setting is a
  // change of app state, not a command.
  const kit::Ran dropped = clicked({"Align To: Key Object", "Align to Page"});
  EXPECT_EQ(dropped.id, "selection.key");
  EXPECT_EQ(dropped.params, (Json{{"id", ids[1].value}}));
  EXPECT_FALSE(k.app.session.active()->selection.key) << "the key dropped";
  EXPECT_EQ(k.app.state.align_to, "page");
  EXPECT_TRUE(k.find("Align To: Page"));
  EXPECT_EQ(clicked({"Align left edges"}).params, (Json{{"edge", "left"}, {"to", "page"}}));
  // This object began with its left edge at 100, so 0 shows that it moved to the page and not to
  // its neighbours, the leftmost of which starts at 80.
  EXPECT_EQ(k.app.session.active()->doc->item(ids[0])->bounds().x0, 0.0) << "on the page's left edge";
}

TEST_F(Objects, QuickActionsGroupInOneCommandAndConvertShapeReportsItsContext) {
  draw([this](ui::Area& area) {
    if (const std::optional<SelInfo> info = sel_info(k.app)) quick_actions_object(k.app, area.context, *info);
  });
  const std::string before = k.document_json();
  EXPECT_EQ(clicked({"Group"}).id, "object.group");
  // One group selected: Arrange, Lock and Ungroup.
  EXPECT_TRUE(k.find("Ungroup"));
  EXPECT_TRUE(k.find("Lock"));
  EXPECT_FALSE(k.find("Group"));
  // Brings back the three separate rectangles, so that ids[0] exists again for the selection
  // below.
  ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
  EXPECT_TRUE(k.document_json() == before);
  // Arrange's menu runs its entry with {}.
  k.select({ids[0]});
  k.step(2);
  const kit::Ran front = clicked({"Arrange", "Bring to Front"});
  EXPECT_EQ(front.id, "object.bringToFront");
  EXPECT_EQ(front.params, Json::object());
  // A text frame cannot become a line: the status line names the menu.
  k.select({k.text_frame({300, 400, 400, 460}, "Words")});
  k.step(2);
  const kit::Ran line = clicked({"Convert Shape", "Line"});
  EXPECT_EQ(line.params, (Json{{"to", "line"}}));
  // clicked() returns failed runs too, so the refusal can be read from the outcome and compared
  // with the status line.
  ASSERT_FALSE(line.outcome);
  EXPECT_EQ(k.app.state.status, "Convert Shape: " + line.outcome.error());
}

TEST_F(Objects, APathfinderButtonUnitesTwoShapesInOneUndoStep) {
  // These two rectangles don't touch, as one ends at y 150 and the other starts at 200, so Add
  // must also join shapes that lie apart.
  k.select({ids[0], ids[1]});
  draw([this](ui::Area& area) { object_panels::pathfinder_panel(k.app, area); });
  std::string after;
  const std::vector<kit::Ran> runs = click_and_undo("Add", &after);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].params, (Json{{"op", "add"}}));
  EXPECT_TRUE(after == alone("object.pathfinder", Json{{"op", "add"}}));
  // The helper undid its click, so the button is pressed again to leave the united shape in place
  // for the checks below.
  ASSERT_TRUE(k.click("Add"));
  k.step(2);
  const engine::DocState& state = *k.app.session.active();
  EXPECT_EQ(state.doc->item(ids[0]) != nullptr, false) << "the two shapes became one";
  EXPECT_EQ(state.selection.items.size(), 1u);
}

TEST(PathfinderPanel, GroupsWrapAtThePanelsWidth) {
  // Buttons are 23 wide, 12 apart: a line of n takes 35n − 12.
  struct Case {
    float width;
    std::vector<std::size_t> lines;  // lines of each group: Paths, Pathfinder, Convert Shape, Convert Point
  };
  // The most buttons that fit is the largest n with 35n − 12 ≤ width. At 120 that is 3, so groups
  // of 4, 5, 9 and 4 take 2, 2, 3 and 2 lines. At 240 it is 7 and only the group of 9 wraps. At
  // 480 it is 14 and nothing does.
  const Case cases[] = {{120, {2, 2, 3, 2}}, {240, {1, 1, 2, 1}}, {480, {1, 1, 1, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    kit::PanelKit k;
    k.open_swatch_document();
    k.body([&](ui::Area& area) {
      // The child starts at x 10, which is why the right-hand limit checked below is 10 plus the
      // width.
      ImGui::SetCursorScreenPos({10, 10});
      ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
      if (ImGui::BeginChild("narrow", {c.width, 560}, false, ImGuiWindowFlags_NoScrollbar))
        object_panels::pathfinder_panel(k.app, area);
      // ImGui requires EndChild() whatever BeginChild() returned, so it stays outside the if.
      ImGui::EndChild();
      ImGui::PopStyleVar();
    });
    k.step(3);
    std::size_t g = 0;
    for (const object_panels::PathGroup& group : object_panels::path_groups()) {
      std::vector<float> tops;
      for (const object_panels::PathButton& b : group.buttons) {
        const std::optional<ui::Rect> r = k.find(b.tip);
        ASSERT_TRUE(r) << b.tip;
        EXPECT_LE(r->max.x, 10 + c.width + 0.5f) << b.tip;
        // Buttons on one line share a top, so each change of top from one button to the next
        // counts as a new line.
        if (tops.empty() || tops.back() != r->min.y) tops.push_back(r->min.y);
      }
      EXPECT_EQ(tops.size(), c.lines[g]) << group.label;
      ++g;
    }
  }
}

}  // namespace
}  // namespace vt::app_ui::panels::properties::object
