// Docking commands into their action lists: one row per command on one layout, the float
// rectangles, the docking-back cases and the refusals.
#include <gtest/gtest.h>

#include <variant>

#include "ui/docking/command.h"
#include "ui/docking/json.h"
#include "ui/docking/tests/layouts.h"

namespace vt::ui::docking::command {
namespace {

using namespace kit;
using docking::Layout;

// Bounds hold x, y, width and height, unlike the two corners of a Rect, so this window spans 500
// to 800 across and 100 to 300 down.
constexpr Bounds k_colour_rect{500, 100, 300, 200};
constexpr Bounds k_ab_rect{100, 400, 300, 200};

// A start dock of one column (200 wide) beside the canvas and a tab group; two windows.
//   root: Split H FixedFirst 200 { Dock Start [props layers] / [swatches],
//                                  Split H 0.7 { Tabs [canvas], Tabs [pages links] } }
//   windows: Tabs [colour]; Tabs [a b]
Layout fixture() {
  // The rows lean on this shape: pages has a tab mate while colour is alone in its window,
  // swatches shares a column but no group with props, and the end side has no dock. A change here
  // changes the expected lists of many rows.
  Layout l;
  l.root = hsplit(dock(Side::start, {column({group({"props", "layers"}), group({"swatches"})}, 200)}),
                  hsplit(tabs({"canvas"}), tabs({"pages", "links"}), SplitSize::ratio(0.7f)),
                  SplitSize::fixed_first(200));
  // The order matters: a window made later goes behind these two in the list, where the test of a
  // docked panel's own window looks for it.
  l.floating.push_back(window(tabs({"colour"}), k_colour_rect));
  l.floating.push_back(window(tabs({"a", "b"}), k_ab_rect));
  return l;
}

// The arguments become the right and bottom edges, so they equal a width and a height only while
// left and top are 0. A test that moves left must set right again as an edge.
FloatSpace area(float width, float height) {
  FloatSpace s;
  s.right = width;
  s.bottom = height;
  return s;
}

struct Row {
  std::string name;
  DockCommand command;
  // An empty list means that the command is accepted and changes nothing, which is not the same as
  // a refusal.
  std::variant<std::vector<Action>, DockError> expected;
  FloatSpace space = area(1000, 800);
};

// Lists are compared through this text, one action to a line, so the order of the actions counts
// and a mismatch prints both lists. An action without a text form still takes up a line.
std::string shown(const std::vector<Action>& actions) {
  std::string out;
  for (const Action& a : actions) out += action_text(a, false).value_or("unwritable") + "\n";
  return out;
}

// Each row is computed from the same constant layout and no action is applied, so rows don't
// depend on one another. A fatal assertion returns from this helper, which means that the rows
// after a failing one don't run; the trace names the row that stopped it.
void run(const std::vector<Row>& rows) {
  const Layout l = fixture();
  ASSERT_TRUE(l.validate());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto r = row.command.to_actions(l, false, row.space);
    if (const auto* e = std::get_if<DockError>(&row.expected)) {
      ASSERT_FALSE(r.has_value()) << shown(*r);
      EXPECT_EQ(message(r.error()), message(*e));
      continue;
    }
    ASSERT_TRUE(r.has_value()) << message(r.error());
    EXPECT_EQ(shown(*r), shown(std::get<std::vector<Action>>(row.expected)));
  }
}

using Acts = std::vector<Action>;
using C = DockCommand;
// A before that is given as null, which is distinct from one left out as {}. With the centre zone,
// null makes a tab at the end of the anchor's group, while leaving it out makes a centre split.
const Before k_null = std::optional<PanelId>();

// Zone and before choose the placement together: neither gives a tab at the end, an edge zone
// alone gives a split, and an edge zone with any before, even null, is refused because an edge has
// no tab order. A placement given outright overrides the zone. The flags after before choose what
// moves, the group or the column; a floating panel's column is its whole window, hence MoveWindow
// for a.
TEST(DockCommand, MoveAndDockWithAnAnchor) {
  run({
      {"move to the end of the anchor's group", C{C::Move{"layers", "pages"}},
       Acts{Action::Move{"layers", "pages", Placement::Tab{}}}},
      {"move split off on the left", C{C::Move{"layers", "pages", ZoneName::left}},
       Acts{Action::Move{"layers", "pages", Placement::Split{Zone::left}}}},
      {"move left with before null", C{C::Move{"layers", "pages", ZoneName::left, k_null}},
       DockError::unsupported_placement},
      {"before null with centre: a tab at the end", C{C::Move{"layers", "pages", ZoneName::center, k_null}},
       Acts{Action::Move{"layers", "pages", Placement::Tab{}}}},
      {"no before with centre: a centre split", C{C::Move{"layers", "pages", ZoneName::center}},
       Acts{Action::Move{"layers", "pages", Placement::Split{Zone::center}}}},
      {"before a panel", C{C::Move{"layers", "pages", ZoneName::tab, Before(PanelId("links"))}},
       Acts{Action::Move{"layers", "pages", Placement::Tab{"links"}}}},
      {"above and below are dock groups", C{C::Move{"pages", "swatches", ZoneName::below}},
       Acts{Action::Move{"pages", "swatches", Placement::Group{true, std::nullopt}}}},
      {"the given placement wins", C{C::Move{"layers", "pages", ZoneName::left, {}, false, Placement::Edge{Zone::top}}},
       Acts{Action::Move{"layers", "pages", Placement::Edge{Zone::top}}}},
      {"a group moves as a group", C{C::Move{"layers", "pages", {}, {}, true}},
       Acts{Action::MoveGroup{"layers", Target::At{"pages", Placement::Tab{}}}}},
      {"a missing panel", C{C::Move{"nope", "pages"}}, DockError::missing_panel},
      {"dock beside an anchor, its column", C{C::Dock{"a", "pages", {}, {}, false, true}},
       Acts{Action::MoveWindow{"a", Target::At{"pages", Placement::Tab{}}}}},
  });
}

// What is not given falls back to (24, 24) and 260 by 320, and the result is then fitted to the
// area: with a right edge of 283, 24 + 260 is one too far, so x becomes 23. A recorded size
// replaces the default for the unit it was recorded for, and a dock group or column brings its
// column's width of 200. A unit that already fills its window moves that window instead, and there
// a missing value keeps the window's own.
TEST(DockCommand, FloatRectangles) {
  FloatSpace recorded = area(1000, 800);
  recorded.panel_sizes = {{"pages", {400, 300}}};
  FloatSpace offset = area(1000, 800);
  // Both defaults give way here: x rises from 24 to the left edge at 900, and the width is cut
  // from 260 to the 200 between the edges.
  offset.left = 900;
  offset.right = 1100;
  run({
      {"a docked panel, no recorded size", C{C::Float{"swatches"}},
       Acts{Action::Float{"swatches", {24, 24, 260, 320}}}},
      {"with x given", C{C::Float{"swatches", {100.0f}}}, Acts{Action::Float{"swatches", {100, 24, 260, 320}}}},
      {"in an area of 200 by 200", C{C::Float{"swatches"}}, Acts{Action::Float{"swatches", {0, 0, 200, 200}}},
       area(200, 200)},
      {"just wider than the window: moved back inside", C{C::Float{"swatches"}},
       Acts{Action::Float{"swatches", {23, 24, 260, 320}}}, area(283, 800)},
      {"never left of the area", C{C::Float{"swatches"}}, Acts{Action::Float{"swatches", {900, 24, 200, 320}}}, offset},
      {"the recorded size", C{C::Float{"pages"}}, Acts{Action::Float{"pages", {24, 24, 400, 300}}}, recorded},
      {"a recorded size is per unit", C{C::Float{"pages", {}, true}},
       Acts{Action::MoveGroup{"pages", Target::Float{Bounds{24, 24, 260, 320}}}}, recorded},
      {"a dock group takes its column's width", C{C::Float{"props", {}, true}},
       Acts{Action::MoveGroup{"props", Target::Float{Bounds{24, 24, 200, 320}}}}},
      {"a dock column takes its width", C{C::Float{"props", {}, false, true}},
       Acts{Action::MoveColumn{"props", Target::Float{Bounds{24, 24, 200, 320}}}}},
      {"a window's only panel moves the window, keeping what is not given", C{C::Float{"colour", {{}, 7.0f}}},
       Acts{Action::MoveFloating{"colour", {500, 7, 300, 200}}}},
      {"a group in a one-group window, nothing given", C{C::Float{"a", {}, true}},
       Acts{Action::MoveGroup{"a", Target::Float{std::nullopt}}}},
      {"a group in a one-group window, a width given", C{C::Float{"a", {{}, {}, 50.0f}, true}},
       Acts{Action::MoveGroup{"a", Target::Float{Bounds{100, 400, 50, 200}}}}},
      {"a window's column moves the window", C{C::Float{"b", {}, false, true}},
       Acts{Action::MoveFloating{"b", k_ab_rect}}},
      {"one panel of a window of two floats alone", C{C::Float{"b"}}, Acts{Action::Float{"b", {24, 24, 260, 320}}}},
      {"a missing panel", C{C::Float{"nope"}}, DockError::missing_panel},
  });
}

// With a side given, the panel goes into a new column after that side's last one, or into a new
// dock if the side has none; a panel with tab mates then leaves them by MovePanel, while one alone
// takes its group along. If the last column is itself what moves, there is nothing to do and the
// list is empty. With nothing given, a docked panel stays and a floating one joins the first dock
// group.
TEST(DockCommand, DockWithoutAnAnchor) {
  run({
      {"a new column after the last one", C{C::Dock{"pages", {}, {}, {}, false, false, Side::start}},
       Acts{Action::Move{"pages", "props", Placement::Column{true}}}},
      {"the last column is the moving unit only", C{C::Dock{"props", {}, {}, {}, false, true, Side::start}}, Acts{}},
      {"no dock on the side, a panel with a tab mate", C{C::Dock{"pages", {}, {}, {}, false, false, Side::end}},
       Acts{Action::MovePanel{"pages", Target::NewDock{Side::end}}}},
      {"no dock on the side, a panel alone in its group", C{C::Dock{"colour", {}, {}, {}, false, false, Side::end}},
       Acts{Action::MoveGroup{"colour", Target::NewDock{Side::end}}}},
      {"an edge with before", C{C::Dock{"pages", {}, ZoneName::left, k_null}}, DockError::unsupported_placement},
      {"a docked panel with nothing given stays", C{C::Dock{"pages"}}, Acts{}},
      {"a floating panel docks back as a tab of the first dock group", C{C::Dock{"colour"}},
       Acts{Action::Move{"colour", "props", Placement::Tab{}}}},
      {"a missing panel", C{C::Dock{"nope"}}, DockError::missing_panel},
  });
}

// A flag left out is worked out from the layout: a dock group or column gets the opposite of its
// present state, anything outside a dock gets true. Activate, iconic and window look the panel up
// and refuse a missing one, whereas close passes any id on. Workspace and lock commands have no
// action list here and are refused.
TEST(DockCommand, ShowingClosingFlagsAndWindows) {
  run({
      {"activate", C{C::Activate{"links"}}, Acts{Action::Activate{"links"}}},
      {"activate a missing panel", C{C::Activate{"nope"}}, DockError::missing_panel},
      {"close has no presence check", C{C::Close{"nope"}}, Acts{Action::Close{"nope"}}},
      {"close group", C{C::CloseGroup{"a"}}, Acts{Action::CloseGroup{"a"}}},
      {"close others", C{C::CloseOthers{"a"}}, Acts{Action::CloseOthers{"a"}}},
      {"minimise a dock group: the opposite of now", C{C::Minimize{"props"}}, Acts{Action::SetMinimized{"props", true}}},
      {"minimise a main tab leaf: always true", C{C::Minimize{"canvas"}}, Acts{Action::SetMinimized{"canvas", true}}},
      {"minimise as given", C{C::Minimize{"colour", false}}, Acts{Action::SetMinimized{"colour", false}}},
      {"iconic: the opposite of the column's", C{C::Iconic{"props"}}, Acts{Action::SetIconic{"props", true}}},
      {"iconic outside a dock: true", C{C::Iconic{"pages"}}, Acts{Action::SetIconic{"pages", true}}},
      {"iconic as given", C{C::Iconic{"props", false}}, Acts{Action::SetIconic{"props", false}}},
      {"iconic of a missing panel", C{C::Iconic{"nope"}}, DockError::missing_panel},
      {"back into the main window", C{C::Window{"colour", false}}, Acts{Action::SetNative{"colour", std::nullopt}}},
      {"a floating panel's own window", C{C::Window{"colour"}}, Acts{Action::SetNative{"colour", k_colour_rect}}},
      {"a window of a missing panel", C{C::Window{"nope"}}, DockError::missing_panel},
      {"workspace", C{C::Workspace{"w"}}, DockError::not_permitted},
      {"new workspace", C{C::NewWorkspace{"w"}}, DockError::not_permitted},
      {"delete workspace", C{C::DeleteWorkspace{"w"}}, DockError::not_permitted},
      {"reset workspace", C{C::ResetWorkspace{}}, DockError::not_permitted},
      {"lock", C{C::Lock{true}}, DockError::not_permitted},
      {"a carried action", C{C::Layout{Action::Close{"a"}}}, Acts{Action::Close{"a"}}},
      {"ui.dock with an action", C{UiDock{Action::Activate{"a"}}}, Acts{Action::Activate{"a"}}},
      {"ui.dock open of a closed panel", C{UiDock{DockOperation{DockOperation::Open{"nope"}}}},
       DockError::missing_panel},
      {"ui.dock move defaults to a centre split", C{UiDock{DockOperation{DockOperation::Move{"a", "pages"}}}},
       Acts{Action::Move{"a", "pages", Placement::Split{Zone::center}}}},
      {"ui.dock resize split", C{UiDock{DockOperation{DockOperation::ResizeSplit{{true}, SplitSize::ratio(0.4f)}}}},
       Acts{Action::ResizeSplit{{true}, SplitSize::ratio(0.4f)}}},
  });
}

// The list can't be checked in one go, because the second action holds a rectangle that exists
// only once the first has been applied. The whole group floats, so links goes along with pages.
TEST(DockCommand, AWindowForADockedPanelFloatsItsGroupFirst) {
  const Layout l = fixture();
  const auto r = C{C::Window{"pages"}}.to_actions(l, false, area(1000, 800));
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->size(), 2u);
  EXPECT_TRUE((*r)[0] == Action(Action::MoveGroup{"pages", Target::Float{std::nullopt}}));
  // The second names the rectangle of the window the first made.
  Layout after = l;
  // Applied to a copy, since the list was computed for the layout as it was before.
  ASSERT_TRUE(after.apply((*r)[0]));
  ASSERT_EQ(after.floating.size(), 3u);
  EXPECT_TRUE((*r)[1] == Action(Action::SetNative{"pages", after.floating.back().rect}));
  // The second action must also be accepted by the layout that the first one leaves, so the two
  // have to be applied in this order.
  ASSERT_TRUE(after.apply((*r)[1]));
}

// Command JSON in, its action list or the read error out.
TEST(DockCommand, ReadsFromJson) {
  // An expected string covers both ways to fail, a text that can't be read and a command that is
  // read but then refused; the loop below finds out which one happened.
  struct JsonRow {
    const char* name;
    std::string_view text;
    std::variant<std::vector<Action>, std::string> expected;
  };
  // The reader keeps a null before apart from a missing one, as the first rows show, but a null y
  // counts as not given. Zone names are matched exactly, in the listed spellings, so Center passes
  // and LEFT does not. For ui.dock, a missing form and an unknown operation end in the same
  // message.
  const std::vector<JsonRow> rows{
      {"move to the end of the group", R"({"command": "window.panel.move", "panel": "layers", "anchor": "pages"})",
       Acts{Action::Move{"layers", "pages", Placement::Tab{}}}},
      {"zone left and before null", R"({"command": "window.panel.move", "panel": "layers", "anchor": "pages",
         "zone": "left", "before": null})",
       std::string("docking destination does not support this placement")},
      {"before null with centre", R"({"command": "window.panel.move", "panel": "layers", "anchor": "pages",
         "zone": "Center", "before": null})",
       Acts{Action::Move{"layers", "pages", Placement::Tab{}}}},
      {"float", R"({"command": "window.panel.float", "panel": "swatches"})",
       Acts{Action::Float{"swatches", {24, 24, 260, 320}}}},
      {"float at x 100, y null", R"({"command": "window.panel.float", "panel": "swatches", "x": 100, "y": null})",
       Acts{Action::Float{"swatches", {100, 24, 260, 320}}}},
      {"dock end", R"({"command": "window.panel.dock", "panel": "colour", "side": "End"})",
       Acts{Action::MoveGroup{"colour", Target::NewDock{Side::end}}}},
      {"a carried action", R"({"command": "window.panel.layout", "action": {"Close": {"panel": "a"}}})",
       Acts{Action::Close{"a"}}},
      {"the reset alias", R"({"command": "ui.dock.reset"})",
       std::string("this panel does not allow the requested docking operation")},
      {"ui.dock open of a closed panel", R"({"command": "ui.dock", "operation": "open", "panel": "nope"})",
       std::string("source panel is not present in the docking layout")},
      {"ui.dock move", R"({"command": "ui.dock", "operation": "move", "panel": "a", "target": "pages"})",
       Acts{Action::Move{"a", "pages", Placement::Split{Zone::center}}}},
      {"ui.dock with an action", R"({"command": "ui.dock", "action": {"Activate": {"panel": "a"}}})",
       Acts{Action::Activate{"a"}}},
      {"ui.dock with neither form", R"({"command": "ui.dock"})",
       std::string("data did not match any variant of untagged enum UiDock")},
      {"ui.dock with an unknown operation", R"({"command": "ui.dock", "operation": "spin", "panel": "a"})",
       std::string("data did not match any variant of untagged enum UiDock")},
      {"an unknown zone", R"({"command": "window.panel.move", "panel": "a", "anchor": "b", "zone": "LEFT"})",
       std::string("unknown variant `LEFT`, expected one of `tab`, `Center`, `center`, `Left`, `left`, `Right`, "
                   "`right`, `Top`, `top`, `Bottom`, `bottom`, `above`, `below`")},
      {"a missing anchor", R"({"command": "window.panel.move", "panel": "a"})",
       std::string("missing field `anchor`")},
      {"no command", R"({"panel": "a"})", std::string("missing field `command`")},
      {"a key twice", R"({"command": "window.panel.close", "panel": "a", "panel": "b"})",
       std::string("duplicate field `panel`")},
  };
  const Layout l = fixture();
  for (const JsonRow& row : rows) {
    SCOPED_TRACE(row.name);
    const auto c = read_command(row.text);
    const auto* error = std::get_if<std::string>(&row.expected);
    // Reading failed, so the row must expect a message; if it expects actions, the assertion stops
    // the test and prints the reader's error.
    if (!c) {
      ASSERT_TRUE(error) << c.error().message;
      EXPECT_EQ(c.error().message, *error);
      continue;
    }
    const auto r = c->to_actions(l, false, area(1000, 800));
    // The command was read, so an expected message can now only come from turning it into actions.
    if (error) {
      ASSERT_FALSE(r.has_value()) << shown(*r);
      EXPECT_EQ(message(r.error()), *error);
      continue;
    }
    ASSERT_TRUE(r.has_value()) << message(r.error());
    EXPECT_EQ(shown(*r), shown(std::get<std::vector<Action>>(row.expected)));
  }
}

// The whole message is compared, so adding, renaming or reordering a command id means changing
// this text too. The reset command's alias counts as one of the eighteen.
TEST(DockCommand, AnUnknownIdListsTheEighteen) {
  const auto c = read_command(R"({"command": "window.panel.spin"})");
  ASSERT_FALSE(c.has_value());
  EXPECT_EQ(c.error().message,
            "unknown variant `window.panel.spin`, expected one of `window.panel.layout`, `window.panel.move`, "
            "`window.panel.float`, `window.panel.dock`, `window.panel.activate`, `window.panel.close`, "
            "`window.panel.closeGroup`, `window.panel.closeOthers`, `window.panel.minimize`, "
            "`window.panel.iconic`, `window.panel.window`, `window.workspace`, `window.workspace.new`, "
            "`window.workspace.delete`, `ui.dock.reset`, `window.workspace.reset`, `window.workspace.lock`, "
            "`ui.dock`");
}

}  // namespace
}  // namespace vt::ui::docking::command
