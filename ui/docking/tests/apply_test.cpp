// One table per kind of action: a layout, an action and a permission function give either the new
// layout (with the panels the action closed) or one error that leaves the layout as it was.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <regex>
#include <variant>

#include "ui/docking/apply.h"
#include "ui/docking/json.h"
#include "ui/docking/places.h"
#include "ui/docking/tests/layouts.h"

namespace vt::ui::docking {
namespace {

using namespace kit;

// Applies docking actions to small hand-built layouts and compares what comes back with an
// expected layout or error. The tables share one path: a builder such as fixture() makes the
// start, changed() edits a copy into the expected result, and run() checks the start, applies the
// action to its own copy and compares. Expected layouts are edited through SplitPath constants,
// which depend on the exact shape of fixture(), so a change to that tree has to be carried through
// to the paths and the rows. The last two tests call apply directly, because they check window ids
// across several actions and the refusal of a layout that is invalid from the start.
constexpr float k_nan = std::numeric_limits<float>::quiet_NaN();
constexpr Bounds k_colour_rect{100, 100, 300, 200};
// The third value is the width. This window's 300 comes back as the expected column width when the
// window is moved into a dock.
constexpr Bounds k_abc_rect{400, 100, 300, 400};
constexpr Bounds k_rect{10, 20, 200, 100};

// A path is followed from the main tree's root, false for a split's first child and true for its
// second. These constants fit fixture(): k_stack, for example, goes second (the centre), first
// (the work area), second (the stack). In another layout the same path can reach a different node.
const SplitPath k_dock{false};
const SplitPath k_centre{true};
const SplitPath k_work{true, false};
const SplitPath k_canvas{true, false, false};
const SplitPath k_stack{true, false, true};
const SplitPath k_pages{true, true};

// A start dock of one column beside a work area and a tab group; two floating windows.
//   root: Split H FixedFirst 240
//     [f]     Dock Start: column 240: [props layers] / [swatches]
//     [t]     Split H Ratio 0.7
//       [tf]    Split V Ratio 0.8: Tabs [canvas] over Stack [notes (open, 100) find (closed)]
//       [tt]    Tabs [pages links info], active 1
//   window 0: Tabs [colour]; window 1: Split V: Tabs [a b] over Tabs [c]
Layout fixture() {
  Layout l;
  // The tab group starts with "links" shown (index 1 of 3), so rows can take a tab before, at or
  // after the shown one and see how the index follows.
  l.root = hsplit(dock(Side::start, {column({group({"props", "layers"}), group({"swatches"})})}),
                  hsplit(vsplit(tabs({"canvas"}), stack({{"notes", true, 100.0f}, {"find", false, {}}}),
                                SplitSize::ratio(0.8f)),
                         tabs({"pages", "links", "info"}, 1), SplitSize::ratio(0.7f)),
                  SplitSize::fixed_first(240));
  // The order of the windows matters: rows reach them as floating[0] for "colour" and floating[1]
  // for "a", "b" and "c".
  l.floating.push_back(window(tabs({"colour"}), k_colour_rect));
  l.floating.push_back(window(vsplit(tabs({"a", "b"}), tabs({"c"})), k_abc_rect));
  return l;
}

// Docks on both sides of the canvas, and one floating window.
//   root: Split H FixedSecond 200 { Split H FixedFirst 240 { Dock Start [props], Tabs [canvas] },
//                                   Dock End [swatches] }
Layout two_docks() {
  Layout l;
  // The start dock is nested with the canvas in the inner split, so the area between the docks is
  // at {false, true}. The path k_centre, a single step to the second child, reaches the end dock
  // here.
  l.root = hsplit(hsplit(dock(Side::start, {column({group({"props"})})}), tabs({"canvas"}), SplitSize::fixed_first(240)),
                  dock(Side::end, {column({group({"swatches"})}, 200)}), SplitSize::fixed_second(200));
  l.floating.push_back(window(tabs({"colour"}), k_colour_rect));
  return l;
}

// Finds the node at a path so that a row can edit or replace it. An empty path gives the root
// itself. The reference points into the layout's own tree, so replacing a node above it makes it
// stale; look the node up again after such an edit.
Node& at(Layout& l, const SplitPath& path) {
  // The main tree must exist, as nothing here checks for an empty root.
  Node* n = &*l.root;
  for (const bool step : path) {
    // Each step needs a split to choose a child from; a path that runs through a leaf throws
    // std::bad_variant_access.
    auto& s = std::get<Split>(n->kind);
    n = step ? s.second.get() : s.first.get();
  }
  return *n;
}
// The helpers below also throw if the node at the path holds another kind, so a wrong path in a
// row ends the test instead of editing the wrong node.
Tabs& tabs_at(Layout& l, const SplitPath& path) { return std::get<Tabs>(at(l, path).kind); }
Stack& stack_at(Layout& l, const SplitPath& path) { return std::get<Stack>(at(l, path).kind); }
// Works on fixture(), where k_dock reaches the start dock. In two_docks() the same path ends on
// the inner split, and the std::get would throw; rows on that layout name the dock's path
// themselves.
Column& dock_column(Layout& l, std::size_t c = 0) { return std::get<Dock>(at(l, k_dock).kind).columns[c]; }

// Takes the layout by value, so a named start such as tabs_only can serve both as a row's input
// and as the base of its expected result. The second fixture() call in a row builds a separate
// layout, which is why comparisons must not depend on window ids.
Layout changed(Layout l, const std::function<void(Layout&)>& change) {
  change(l);
  return l;
}

// The default for rows: a default Permissions value for whichever panel is asked about, so such a
// row tests the action's own rules.
Permissions everything(std::string_view) { return {}; }
// Used for the rows in which the canvas is fixed: it refuses to move, float, close or take tabs,
// while other panels still can.
Permissions host(std::string_view p) { return model_permissions(p); }
// The same permissions under the lock, which refuses moves, floats and closes in the rows below
// but still lets a new panel open and a dock group be minimised.
Permissions locked(std::string_view p) { return model_permissions(p).locked(); }

// The fields are filled by position, and the last two have defaults. A row that needs its own
// permission function must therefore write the closed list first, as in "{}, host".
struct Row {
  std::string name;
  Layout layout;
  Action action;
  // The alternative held here decides which half of run() checks the row: a DockError means
  // refused and unchanged, a Layout means accepted.
  std::variant<Layout, DockError> expected;
  // Compared as a vector, so the order counts: closing the window of "c" must report "a", "b",
  // "c".
  std::vector<PanelId> closed = {};
  Permissions (*permissions)(std::string_view) = everything;
};

// The dump without window ids, which layout equality ignores too (fresh ids differ between runs).
std::string shown(const Layout& l) {
  // Static, so the pattern is compiled once and not for every layout shown.
  static const std::regex k_id("Window [0-9]+");
  return std::regex_replace(dump(l), k_id, "Window");
}

// The written JSON with the windows numbered in order, for comparing layouts built apart.
std::string stored(Layout l) {
  // Numbers the windows from 1 in their order in the list, on this function's own copy. Two
  // layouts with the same windows in a different order still give different text.
  for (std::size_t i = 0; i < l.floating.size(); ++i) l.floating[i].id = i + 1;
  const auto text = layout_text(l);
  // A layout that cannot be written gives its error as the text, so the reason shows up in the
  // failed comparison.
  return text ? *text : "unwritable: " + text.error();
}

// Checks the rows in order. A failed ASSERT returns from this function, so the rows after it in
// the same table are not run; a failed EXPECT lets the table go on.
void run(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    // Adds the row's name to each failure message, since the line reported is the same for the
    // whole table.
    SCOPED_TRACE(row.name);
    // A start that is invalid would be refused for that reason and could hide the error the row is
    // about, so it is checked before the action runs.
    ASSERT_TRUE(row.layout.validate()) << dump(row.layout);
    // The action works on a copy, which leaves the row's own layout as the reference for the
    // unchanged check.
    Layout l = row.layout;
    const auto r = l.apply_with_permissions(row.action, row.permissions);
    if (const auto* e = std::get_if<DockError>(&row.expected)) {
      ASSERT_FALSE(r.has_value()) << dump(l);
      // Compares the messages and not the enum values, so a failure prints words.
      EXPECT_EQ(message(r.error()), message(*e));
      EXPECT_TRUE(l == row.layout) << dump(l);
      // Layout equality passes over window ids. The copy has the same ids as the row's layout, so
      // the written text can be compared without renumbering the windows.
      EXPECT_EQ(layout_text(l), layout_text(row.layout));
      continue;
    }
    ASSERT_TRUE(r.has_value()) << message(r.error());
    const Layout& want = std::get<Layout>(row.expected);
    // Three views of one comparison: the dump gives a readable difference, the numbered JSON
    // covers what would be stored, and equality below has the last word.
    EXPECT_EQ(shown(l), shown(want));
    EXPECT_EQ(stored(l), stored(want));
    EXPECT_TRUE(l == want);
    // On success the result carries the panels the action closed. Rows that close nothing leave
    // the list empty, so a move that reported a panel as closed would fail here.
    EXPECT_EQ(*r, row.closed);
  }
}

// The placements differ in where the tab lands: Tab without a name goes to the end of the anchor's
// group, Tab with a name goes before that panel, and a centre split goes right after the anchor.
// The moved panel becomes the shown tab of the group it joins.
TEST(ApplyMove, TakesThePanelAndPutsItBesideTheAnchor) {
  // Naming the moved panel as the one to go before has two outcomes. With "pages" as anchor,
  // "links" already sits in that group and the layout stays as it is; with "canvas" as anchor the
  // placement is unsupported. Naming a panel that is outside the anchor's group gives
  // missing_destination.
  run({
      {"a side zone splits the anchor's leaf, the moved panel on that side", fixture(),
       Action::Move{"info", "canvas", Placement::Split{Zone::left}}, changed(fixture(), [](Layout& l) {
         at(l, k_canvas) = hsplit(tabs({"info"}), tabs({"canvas"}));
         // Taking "info" from index 2 leaves the shown index at 1, still "links".
         tabs_at(l, k_pages) = Tabs{{"pages", "links"}, 1};
       })},
      {"bottom of a stack; the tab left shown stays shown", fixture(),
       Action::Move{"pages", "notes", Placement::Split{Zone::bottom}}, changed(fixture(), [](Layout& l) {
         at(l, k_stack) = vsplit(stack({{"notes", true, 100.0f}, {"find", false, {}}}), tabs({"pages"}));
         // "pages" goes from index 0, so the shown "links" slides from index 1 to 0.
         tabs_at(l, k_pages) = Tabs{{"links", "info"}, 0};
       })},
      {"a stack entry joins a tab group at its end, shown", fixture(),
       Action::Move{"find", "links", Placement::Tab{}}, changed(fixture(), [](Layout& l) {
         // "find" is the stack's last entry, so dropping the last one removes it.
         stack_at(l, k_stack).entries.pop_back();
         tabs_at(l, k_pages) = Tabs{{"pages", "links", "info", "find"}, 3};
       })},
      {"a tab before another of the anchor's group", fixture(),
       Action::Move{"info", "links", Placement::Tab{"pages"}},
       changed(fixture(), [](Layout& l) { tabs_at(l, k_pages) = Tabs{{"info", "pages", "links"}, 0}; })},
      {"a centre split goes right after the anchor", fixture(),
       Action::Move{"canvas", "pages", Placement::Split{Zone::center}}, changed(fixture(), [](Layout& l) {
         // With the canvas gone, the work area's split has one child left, and the stack takes the
         // split's place.
         at(l, k_work) = stack({{"notes", true, 100.0f}, {"find", false, {}}});
         tabs_at(l, k_pages) = Tabs{{"pages", "canvas", "links", "info"}, 1};
       })},
      {"a tab into a dock group", fixture(), Action::Move{"info", "swatches", Placement::Tab{}},
       changed(fixture(), [](Layout& l) {
         tabs_at(l, k_pages) = Tabs{{"pages", "links"}, 1};
         dock_column(l).groups[1] = group({"swatches", "info"}, 1);
       })},
      {"before itself within its group changes nothing", fixture(),
       Action::Move{"links", "pages", Placement::Tab{"links"}}, fixture()},
      {"before itself in another group", fixture(), Action::Move{"links", "canvas", Placement::Tab{"links"}},
       DockError::unsupported_placement},
      {"before a panel of another group", fixture(), Action::Move{"info", "pages", Placement::Tab{"canvas"}},
       DockError::missing_destination},
      {"beside itself", fixture(), Action::Move{"info", "info", Placement::Split{Zone::left}},
       DockError::unsupported_placement},
      {"an anchor that is not there", fixture(), Action::Move{"info", "nope", Placement::Tab{}},
       DockError::missing_destination},
      {"a panel that is not there", fixture(), Action::Move{"nope", "info", Placement::Tab{}},
       DockError::missing_panel},
      {"a group placement beside a main-tree leaf", fixture(), Action::Move{"info", "canvas", Placement::Group{}},
       DockError::unsupported_placement},
      {"a side split in a dock", fixture(), Action::Move{"info", "props", Placement::Split{Zone::left}},
       DockError::unsupported_placement},
      {"the canvas takes no tabs", fixture(), Action::Move{"info", "canvas", Placement::Tab{}},
       DockError::not_permitted, {}, host},
      {"the canvas takes no side splits", fixture(), Action::Move{"info", "canvas", Placement::Split{Zone::top}},
       DockError::not_permitted, {}, host},
      {"the canvas does not move", fixture(), Action::Move{"canvas", "pages", Placement::Tab{}},
       DockError::not_permitted, {}, host},
      {"locked, nothing moves", fixture(), Action::Move{"info", "pages", Placement::Split{Zone::left}},
       DockError::not_permitted, {}, locked},
      {"an edge on the fixed canvas narrows towards it", fixture(),
       Action::Move{"info", "canvas", Placement::Edge{Zone::bottom}}, changed(fixture(), [](Layout& l) {
         tabs_at(l, k_pages) = Tabs{{"pages", "links"}, 1};
         // The subtree is taken out first because it becomes a child of the split stored in its
         // place. The new leaf runs below both the canvas and the stack, but not below the tab
         // group on the right.
         Node work = std::move(at(l, k_work));
         at(l, k_work) = vsplit(std::move(work), tabs({"info"}), SplitSize::ratio(0.75f));
       }), {}, host},
      {"an edge on another panel splits the area between the docks, a quarter for the new leaf", two_docks(),
       Action::Move{"colour", "props", Placement::Edge{Zone::bottom}}, changed(two_docks(), [](Layout& l) {
         // The window held only "colour", so it goes when the panel leaves. The anchor "props"
         // sits in the start dock, yet the new leaf goes under the canvas, between the docks.
         l.floating.clear();
         at(l, {false, true}) = vsplit(tabs({"canvas"}), tabs({"colour"}), SplitSize::ratio(0.75f));
       })},
      {"a left edge gives the first quarter", two_docks(), Action::Move{"colour", "props", Placement::Edge{Zone::left}},
       changed(two_docks(), [](Layout& l) {
         l.floating.clear();
         // The ratio is the first child's share. A left edge puts the new leaf first, so its
         // quarter is written 0.25, where a bottom edge puts it second and is written 0.75.
         at(l, {false, true}) = hsplit(tabs({"colour"}), tabs({"canvas"}), SplitSize::ratio(0.25f));
       })},
      {"an edge with the centre zone", fixture(), Action::Move{"info", "pages", Placement::Edge{Zone::center}},
       DockError::unsupported_placement},
      {"an edge anchored in a floating window", fixture(), Action::Move{"info", "a", Placement::Edge{Zone::left}},
       DockError::unsupported_placement},
      {"a new column after the anchor's", fixture(), Action::Move{"info", "props", Placement::Column{true}},
       changed(fixture(), [](Layout& l) {
         tabs_at(l, k_pages) = Tabs{{"pages", "links"}, 1};
         auto& d = std::get<Dock>(at(l, k_dock).kind);
         // The root split keeps its fixed 240 in the expected layout, although the dock now has
         // two columns.
         d.columns.push_back(column({group({"info"})}));
       })},
      {"a new group above the anchor's, at the height asked", fixture(),
       Action::Move{"info", "swatches", Placement::Group{false, 80.0f}}, changed(fixture(), [](Layout& l) {
         tabs_at(l, k_pages) = Tabs{{"pages", "links"}, 1};
         Group g = group({"info"});
         g.height = 80.0f;
         auto& groups = dock_column(l).groups;
         // Index 1 was "swatches", so the new group goes between [props layers] and [swatches].
         groups.insert(groups.begin() + 1, g);
       })},
      {"a group height that is not a number", fixture(),
       Action::Move{"info", "swatches", Placement::Group{true, k_nan}}, DockError::invalid_geometry},
      {"a result past the depth limit is refused by the final check", [] {
         // Wraps "deep" in 64 splits, which still passes the check of the start layout in run().
         // Splitting the leaf of "deep" once more makes 65 levels, so the error can come only from
         // the result, and run() then checks that the layout was put back.
         Layout l;
         Node n = tabs({"deep"});
         // The loop index gives every sibling leaf its own panel id, "s0" to "s63".
         for (int i = 0; i < 64; ++i) n = hsplit(std::move(n), tabs({"s" + std::to_string(i)}));
         l.root = std::move(n);
         l.floating.push_back(window(tabs({"x"})));
         return l;
       }(), Action::Move{"x", "deep", Placement::Split{Zone::left}}, DockError::limit_exceeded},
  });
}

TEST(ApplyMovePanel, GoesToANewDockOrWindow) {
  run({
      {"a new end dock wraps the main tree at the default column width", fixture(),
       Action::MovePanel{"info", Target::NewDock{Side::end}}, changed(fixture(), [](Layout& l) {
         tabs_at(l, k_pages) = Tabs{{"pages", "links"}, 1};
         Node old = std::move(*l.root);
         // The old tree becomes the first child and the dock the second, so the split fixes its
         // second side, at the column's width of 240.
         l.root = hsplit(std::move(old), dock(Side::end, {column({group({"info"})}, 240)}), SplitSize::fixed_second(240));
       })},
      {"a new dock beside a non-empty one", two_docks(), Action::MovePanel{"colour", Target::NewDock{Side::end}},
       DockError::unsupported_placement},
      {"floated without a rectangle: the default", fixture(), Action::MovePanel{"info", Target::Float{}},
       changed(fixture(), [](Layout& l) {
         tabs_at(l, k_pages) = Tabs{{"pages", "links"}, 1};
         // A target without a rectangle gets position 48, 48 and size 260 by 320.
         l.floating.push_back(window(tabs({"info"}), {48, 48, 260, 320}));
       })},
      {"a target beside an anchor is a move", fixture(),
       Action::MovePanel{"info", Target::At{"links", Placement::Tab{"pages"}}},
       changed(fixture(), [](Layout& l) { tabs_at(l, k_pages) = Tabs{{"info", "pages", "links"}, 0}; })},
      {"the canvas does not float", fixture(), Action::MovePanel{"canvas", Target::Float{}}, DockError::not_permitted,
       {}, host},
  });
}

// Without an anchor, the rows show the order of choice: a panel already in the layout is just
// shown, then the end dock, then a dock on the other side, then the right edge of the main tree,
// and with no main tree the panel becomes the root.
TEST(ApplyOpen, ActivatesOrPlacesThePanel) {
  Layout tabs_only;
  // No docks here, so an open without an anchor has to fall back to the edge.
  tabs_only.root = hsplit(tabs({"canvas"}), tabs({"pages"}));
  Layout floating_only;
  // A layout with windows but no main tree; the window must stay as it is when the new panel
  // becomes the root.
  floating_only.floating.push_back(window(tabs({"colour"})));
  run({
      {"a panel already there is only shown", fixture(), Action::Open{"pages", std::nullopt},
       changed(fixture(), [](Layout& l) { tabs_at(l, k_pages).active = 0; })},
      {"beside an anchor: the anchor's last tab", fixture(), Action::Open{"new", "canvas"},
       changed(fixture(), [](Layout& l) { tabs_at(l, k_canvas) = Tabs{{"canvas", "new"}, 1}; })},
      {"the end dock's open group first", two_docks(), Action::Open{"new", std::nullopt},
       changed(two_docks(), [](Layout& l) {
         // In two_docks() this path ends on the end dock. The start dock has an open group too, so
         // the row shows that the end side is preferred.
         std::get<Dock>(at(l, k_centre).kind).columns[0].groups[0] = group({"swatches", "new"}, 1);
       }), {}, host},
      {"else a dock of either side", fixture(), Action::Open{"new", std::nullopt},
       changed(fixture(), [](Layout& l) { dock_column(l).groups[0] = group({"props", "layers", "new"}, 2); }), {},
       host},
      {"a collapsed dock column is passed over", changed(fixture(), [](Layout& l) { dock_column(l).iconic = true; }),
       Action::Open{"new", std::nullopt}, changed(fixture(), [](Layout& l) {
         // The expected column is still collapsed: opening a panel elsewhere must not expand it.
         dock_column(l).iconic = true;
         // The edge between the docks: past the start dock, the whole centre.
         Node centre = std::move(at(l, k_centre));
         at(l, k_centre) = hsplit(std::move(centre), tabs({"new"}), SplitSize::ratio(0.75f));
       }), {}, host},
      {"no dock: along the right edge, beside the first panel that is not fixed", tabs_only,
       Action::Open{"new", std::nullopt}, changed(tabs_only, [](Layout& l) {
         Node old = std::move(*l.root);
         l.root = hsplit(std::move(old), tabs({"new"}), SplitSize::ratio(0.75f));
       }), {}, host},
      {"no main tree: it becomes the main tree", floating_only, Action::Open{"new", std::nullopt},
       changed(floating_only, [](Layout& l) { l.root = tabs({"new"}); })},
      {"an anchor that takes no tabs", fixture(), Action::Open{"new", "canvas"}, DockError::not_permitted, {}, host},
      {"open at a placement", fixture(), Action::OpenAt{"new", "links", Placement::Split{Zone::top}},
       changed(fixture(), [](Layout& l) { at(l, k_pages) = vsplit(tabs({"new"}), tabs({"pages", "links", "info"}, 1)); })},
      {"open at a placement, a panel already there moves", fixture(),
       Action::OpenAt{"info", "canvas", Placement::Split{Zone::left}}, changed(fixture(), [](Layout& l) {
         // The same result as moving "info" to the left of the canvas: the panel leaves its old
         // group and is not added twice.
         at(l, k_canvas) = hsplit(tabs({"info"}), tabs({"canvas"}));
         tabs_at(l, k_pages) = Tabs{{"pages", "links"}, 1};
       })},
      {"open at a tab before a panel of another group", fixture(),
       Action::OpenAt{"new", "pages", Placement::Tab{"canvas"}}, DockError::missing_destination},
      {"a new panel opens beside the canvas under the lock", fixture(),
       Action::OpenAt{"new", "canvas", Placement::Edge{Zone::right}}, changed(fixture(), [](Layout& l) {
         Node old = std::move(at(l, k_work));
         // The new leaf goes between the work area and the tab group, so it is beside the canvas
         // and the stack but not at the far right of the centre.
         at(l, k_work) = hsplit(std::move(old), tabs({"new"}), SplitSize::ratio(0.75f));
       }), {}, locked},
      {"activating shows the tab and restores its window", changed(fixture(), [](Layout& l) { l.floating[1].minimized = true; }),
       Action::Activate{"b"}, changed(fixture(), [](Layout& l) {
         // The expected layout starts from a plain fixture(), whose window is not minimised, so
         // the row fails if activation shows the tab but leaves the window minimised.
         std::get<Tabs>(std::get<Split>(l.floating[1].root.kind).first->kind).active = 1;
       })},
      {"activating a dock tab restores its group", changed(fixture(), [](Layout& l) { dock_column(l).groups[0].minimized = true; }),
       Action::Activate{"layers"}, changed(fixture(), [](Layout& l) { dock_column(l).groups[0].active = 1; })},
      {"activating a stack entry opens it", fixture(), Action::Activate{"find"},
       changed(fixture(), [](Layout& l) { stack_at(l, k_stack).entries[1].open = true; })},
      {"the canvas may be activated", fixture(), Action::Activate{"canvas"}, fixture(), {}, host},
      {"activating a panel that is not there", fixture(), Action::Activate{"nope"}, DockError::missing_panel},
  });
}

TEST(ApplyClose, RemovesPanelsAndReportsThem) {
  // Three tabs with a chosen one shown. The leaf with "D" keeps the split in place, so a row sees
  // the change of the shown index and nothing else.
  const auto three = [](std::size_t active) {
    Layout l;
    l.root = hsplit(tabs({"A", "B", "C"}, active), tabs({"D"}));
    return l;
  };
  // A dock with a single panel, so that closing it empties the group, the column and the dock in
  // turn, and the canvas is left as the whole main tree.
  Layout lone_dock;
  lone_dock.root = hsplit(dock(Side::start, {column({group({"props"})})}), tabs({"canvas"}), SplitSize::fixed_first(240));
  Layout with_canvas;
  // The canvas shares a group with "x". Closing the others of "x" would close the canvas and is
  // refused; closing the others of the canvas removes "x" alone.
  with_canvas.root = tabs({"canvas", "x"}, 1);
  // The shown index after a close, for A, B, C: closing the shown B at index 1 leaves index 1, now
  // C; closing A before it moves the index to 0, still B; closing the shown C at index 2 has no
  // tab to follow it, so the index drops to 1, B.
  run({
      {"the shown tab closed: the next one shows", three(1), Action::Close{"B"},
       changed(three(1), [](Layout& l) { tabs_at(l, {false}) = Tabs{{"A", "C"}, 1}; }), {"B"}},
      {"a tab before the shown one: the same one shows", three(1), Action::Close{"A"},
       changed(three(1), [](Layout& l) { tabs_at(l, {false}) = Tabs{{"B", "C"}, 0}; }), {"A"}},
      {"the shown last tab: the one before shows", three(2), Action::Close{"C"},
       changed(three(2), [](Layout& l) { tabs_at(l, {false}) = Tabs{{"A", "B"}, 1}; }), {"C"}},
      {"a lone tab's split gives way to its sibling", fixture(), Action::Close{"canvas"},
       changed(fixture(), [](Layout& l) { at(l, k_work) = stack({{"notes", true, 100.0f}, {"find", false, {}}}); }),
       {"canvas"}},
      {"a window's only panel takes the window", fixture(), Action::Close{"colour"},
       changed(fixture(), [](Layout& l) { l.floating.erase(l.floating.begin()); }), {"colour"}},
      {"a dock's last panel takes the dock", lone_dock, Action::Close{"props"},
       changed(lone_dock, [](Layout& l) { l.root = tabs({"canvas"}); }), {"props"}},
      {"others of a stack entry: nothing", fixture(), Action::CloseOthers{"notes"}, fixture(), {}},
      {"others of a tab: its group mates", fixture(), Action::CloseOthers{"links"},
       changed(fixture(), [](Layout& l) { tabs_at(l, k_pages) = Tabs{{"links"}, 0}; }), {"pages", "info"}},
      {"a group", fixture(), Action::CloseGroup{"a"},
       changed(fixture(), [](Layout& l) { l.floating[1].root = tabs({"c"}); }), {"a", "b"}},
      {"a dock group", fixture(), Action::CloseGroup{"layers"},
       changed(fixture(), [](Layout& l) { dock_column(l).groups.erase(dock_column(l).groups.begin()); }),
       {"props", "layers"}},
      {"a window", fixture(), Action::CloseWindow{"c"},
       changed(fixture(), [](Layout& l) { l.floating.pop_back(); }), {"a", "b", "c"}},
      {"a window of a panel not in one", fixture(), Action::CloseWindow{"pages"}, DockError::unsupported_placement},
      {"a group of a panel not there", fixture(), Action::CloseGroup{"nope"}, DockError::missing_panel},
      {"a panel not there", fixture(), Action::Close{"nope"}, DockError::missing_panel},
      {"the canvas stays", fixture(), Action::Close{"canvas"}, DockError::not_permitted, {}, host},
      {"others of a panel beside the canvas", with_canvas, Action::CloseOthers{"x"}, DockError::not_permitted, {}, host},
      {"the canvas's own others go", with_canvas, Action::CloseOthers{"canvas"},
       changed(with_canvas, [](Layout& l) { l.root = tabs({"canvas"}); }), {"x"}, host},
      {"locked, nothing closes", fixture(), Action::Close{"info"}, DockError::not_permitted, {}, locked},
  });
}

// Sizes have different lower bounds: a stack entry's height may be 0 but not negative, while a
// column width or an icon strip of 0 is refused. Column widths are accepted up to and including
// 1,000,000. Minimising a dock group and resizing a column also run under the lock and still
// succeed.
TEST(ApplyResize, ChangesSizesAndFlagsInPlace) {
  // A tree of 64 nested splits is the deepest the tests accept, and its innermost split is 63
  // steps from the root. A path of 63 steps is therefore followed and fails here on a leaf with
  // missing_destination, while one of 64 steps gives limit_exceeded even though this tree is far
  // shallower.
  run({
      {"a split", fixture(), Action::ResizeSplit{k_centre, SplitSize::ratio(0.6f)},
       changed(fixture(), [](Layout& l) { std::get<Split>(at(l, k_centre).kind).size = SplitSize::ratio(0.6f); })},
      {"a path of 64 steps is refused before it is followed", fixture(),
       Action::ResizeSplit{SplitPath(64, false), SplitSize::ratio(0.5f)}, DockError::limit_exceeded},
      {"a path of 63 steps is followed", fixture(), Action::ResizeSplit{SplitPath(63, false), SplitSize::ratio(0.5f)},
       DockError::missing_destination},
      {"a ratio that is not a number", fixture(), Action::ResizeSplit{{}, SplitSize::ratio(k_nan)},
       DockError::invalid_geometry},
      {"a path that ends on a leaf", fixture(), Action::ResizeSplit{k_dock, SplitSize::ratio(0.5f)},
       DockError::missing_destination},
      {"a path through a leaf", fixture(), Action::ResizeSplit{{true, true, true}, SplitSize::ratio(0.5f)},
       DockError::missing_destination},
      {"a window's split", fixture(), Action::ResizeWindowSplit{"c", {}, SplitSize::fixed_first(50)},
       changed(fixture(), [](Layout& l) { std::get<Split>(l.floating[1].root.kind).size = SplitSize::fixed_first(50); })},
      {"a window's split past the depth limit", fixture(),
       Action::ResizeWindowSplit{"c", SplitPath(64, true), SplitSize::ratio(0.5f)}, DockError::limit_exceeded},
      {"a window's split, not in a window", fixture(), Action::ResizeWindowSplit{"pages", {}, SplitSize::ratio(0.5f)},
       DockError::missing_panel},
      {"a window without a split", fixture(), Action::ResizeWindowSplit{"colour", {}, SplitSize::ratio(0.5f)},
       DockError::missing_destination},
      {"a stack entry opens", fixture(), Action::SetStackOpen{"find", true},
       changed(fixture(), [](Layout& l) { stack_at(l, k_stack).entries[1].open = true; })},
      {"a tab is no stack entry", fixture(), Action::SetStackOpen{"pages", true}, DockError::missing_panel},
      {"a stack entry's height", fixture(), Action::ResizeStack{"notes", 50.0f},
       changed(fixture(), [](Layout& l) { stack_at(l, k_stack).entries[0].height = 50.0f; })},
      {"a negative height", fixture(), Action::ResizeStack{"notes", -1.0f}, DockError::invalid_geometry},
      {"a main-tree tab cannot be minimised", fixture(), Action::SetMinimized{"pages", true},
       DockError::unsupported_placement},
      {"minimising a stack entry collapses it", fixture(), Action::SetMinimized{"notes", true},
       changed(fixture(), [](Layout& l) { stack_at(l, k_stack).entries[0].open = false; })},
      {"a dock group", fixture(), Action::SetMinimized{"swatches", true},
       changed(fixture(), [](Layout& l) { dock_column(l).groups[1].minimized = true; }), {}, locked},
      {"a window", fixture(), Action::SetMinimized{"b", true},
       changed(fixture(), [](Layout& l) { l.floating[1].minimized = true; })},
      {"iconic outside a dock", fixture(), Action::SetIconic{"pages", true}, DockError::unsupported_placement},
      {"iconic", fixture(), Action::SetIconic{"props", true},
       changed(fixture(), [](Layout& l) { dock_column(l).iconic = true; })},
      {"a column width of 0", fixture(), Action::ResizeColumn{"props", 0.0f}, DockError::invalid_geometry},
      {"a column width past the bound", fixture(), Action::ResizeColumn{"props", 1'000'001.0f},
       DockError::invalid_geometry},
      {"a column width at the bound", fixture(), Action::ResizeColumn{"props", 1'000'000.0f},
       changed(fixture(), [](Layout& l) { dock_column(l).width = 1'000'000.0f; }), {}, locked},
      {"a column of a panel outside a dock", fixture(), Action::ResizeColumn{"pages", 300.0f},
       DockError::unsupported_placement},
      {"a dock group's height", fixture(), Action::ResizeGroup{"swatches", 120.0f},
       changed(fixture(), [](Layout& l) { dock_column(l).groups[1].height = 120.0f; })},
      {"a group height on a stack entry", fixture(), Action::ResizeGroup{"find", 0.0f},
       changed(fixture(), [](Layout& l) { stack_at(l, k_stack).entries[1].height = 0.0f; })},
      {"a group height on a tab", fixture(), Action::ResizeGroup{"pages", 80.0f}, DockError::unsupported_placement},
      {"an icon strip of 0", fixture(), Action::ResizeIconic{"props", 0.0f}, DockError::invalid_geometry},
      {"an icon strip", fixture(), Action::ResizeIconic{"layers", 40.0f},
       changed(fixture(), [](Layout& l) { dock_column(l).iconic_width = 40.0f; })},
      {"an icon strip outside a dock", fixture(), Action::ResizeIconic{"pages", std::nullopt},
       DockError::unsupported_placement},
  });
}

TEST(ApplyWindows, FloatsAndPlacesWindows) {
  // The second window is on the desktop with a known display. Returning it to the main window must
  // give a plain fixture() again, so the desktop rectangle and both display fields have to be
  // cleared.
  Layout with_monitor = changed(fixture(), [](Layout& l) {
    l.floating[1].native = Bounds{0, 0, 300, 400};
    l.floating[1].monitor = Monitor{"left", {0, 0, 1920, 1080}, 2.0f};
    l.floating[1].monitor_size = Extent{1920, 1080};
  });
  Layout canvas_window;
  // The canvas sits in a window with "x", so an action that names "x" still affects the canvas.
  // Moving that window, giving it a desktop window or floating the group is refused under the
  // host's permissions.
  canvas_window.root = tabs({"pages"});
  canvas_window.floating.push_back(window(tabs({"canvas", "x"})));
  run({
      {"a panel alone in its window floats to the end", fixture(), Action::Float{"colour", k_rect},
       changed(fixture(), [](Layout& l) {
         // The floated window goes to the end of the list, so "colour" changes from index 0 to 1
         // and the other window takes index 0.
         std::swap(l.floating[0], l.floating[1]);
         l.floating[1].rect = k_rect;
       })},
      {"a tab floats into a new window", fixture(), Action::Float{"links", k_rect},
       changed(fixture(), [](Layout& l) {
         // "links" was shown at index 1; once it leaves, index 1 is "info".
         tabs_at(l, k_pages) = Tabs{{"pages", "info"}, 1};
         l.floating.push_back(window(tabs({"links"}), k_rect));
       })},
      {"a window of width 0", fixture(), Action::Float{"links", {0, 0, 0, 10}}, DockError::invalid_geometry},
      {"locked, nothing floats", fixture(), Action::Float{"links", k_rect}, DockError::not_permitted, {}, locked},
      {"a window moves", fixture(), Action::MoveFloating{"b", k_rect},
       changed(fixture(), [](Layout& l) { l.floating[1].rect = k_rect; })},
      {"a window holding the canvas stays", canvas_window, Action::MoveFloating{"x", k_rect},
       DockError::not_permitted, {}, host},
      {"a window of a panel not in one", fixture(), Action::MoveFloating{"pages", k_rect}, DockError::missing_panel},
      {"shown on the desktop", fixture(), Action::SetNative{"a", k_rect},
       changed(fixture(), [](Layout& l) { l.floating[1].native = k_rect; })},
      {"back in the main window, the display forgotten", with_monitor, Action::SetNative{"a", std::nullopt},
       changed(fixture(), [](Layout& l) { (void)l; })},
      {"a desktop window for the canvas", canvas_window, Action::SetNative{"x", k_rect}, DockError::not_permitted, {},
       host},
      {"a desktop window outside a window", fixture(), Action::SetNative{"pages", std::nullopt},
       DockError::unsupported_placement},
      {"a display of scale 0", fixture(), Action::SetMonitor{"a", Monitor{std::nullopt, {0, 0, 10, 10}, 0.0f}, std::nullopt},
       DockError::invalid_geometry},
      {"a display", fixture(), Action::SetMonitor{"a", Monitor{"right", {0, 0, 10, 10}, 1.0f}, Extent{10, 10}},
       changed(fixture(), [](Layout& l) {
         l.floating[1].monitor = Monitor{"right", {0, 0, 10, 10}, 1.0f};
         l.floating[1].monitor_size = Extent{10, 10};
       })},
      {"a whole window floated again keeps everything", with_monitor, Action::MoveWindow{"a", Target::Float{}},
       changed(with_monitor, [](Layout& l) {
         // The window is already last, so its place in the list does not change. Its desktop
         // rectangle stays, and the display fields are cleared.
         l.floating[1].monitor.reset();
         l.floating[1].monitor_size.reset();
       })},
      {"a window beside a leaf keeps its own tree", fixture(),
       Action::MoveWindow{"c", Target::At{"pages", Placement::Split{Zone::right}}}, changed(fixture(), [](Layout& l) {
         l.floating.pop_back();
         // The window's whole tree becomes the second child, with its own split between [a b] and
         // [c] kept, and the tab group keeps "links" shown.
         at(l, k_pages) = hsplit(tabs({"pages", "links", "info"}, 1), vsplit(tabs({"a", "b"}), tabs({"c"})));
       })},
      {"a window into a dock becomes one column of its groups", fixture(),
       Action::MoveWindow{"b", Target::At{"swatches", Placement::Column{true}}}, changed(fixture(), [](Layout& l) {
         l.floating.pop_back();
         // The window's split disappears: its two tab groups become two groups of one column, [a
         // b] above [c], and the width of 300 equals that of the window.
         std::get<Dock>(at(l, k_dock).kind).columns.push_back(column({group({"a", "b"}), group({"c"})}, 300));
       })},
      {"a window onto one of its own panels changes nothing", fixture(),
       Action::MoveWindow{"a", Target::At{"c", Placement::Tab{}}}, fixture()},
      {"a group placement in a window splits it", fixture(),
       Action::MoveGroup{"pages", Target::At{"c", Placement::Group{true, 300.0f}}}, changed(fixture(), [](Layout& l) {
         at(l, k_centre) = std::move(at(l, k_work));
         auto& s = std::get<Split>(l.floating[1].root.kind);
         *s.second = vsplit(tabs({"c"}), tabs({"pages", "links", "info"}, 1));
       })},
      {"a column floated: stacked by its groups' heights", fixture(), Action::MoveColumn{"props", Target::Float{}},
       changed(fixture(), [](Layout& l) {
         l.root = std::move(at(l, k_centre));
         // The window is as wide as the column, 240, in place of the default 260; position and
         // height are the default ones.
         l.floating.push_back(window(vsplit(tabs({"props", "layers"}), tabs({"swatches"})), {48, 48, 240, 320}));
       })},
      {"a main-tree group floated: the default window", fixture(), Action::MoveGroup{"links", Target::Float{}},
       changed(fixture(), [](Layout& l) {
         at(l, k_centre) = std::move(at(l, k_work));
         // The whole group travels with its shown index, so "links" is still the shown tab in the
         // new window.
         l.floating.push_back(window(tabs({"pages", "links", "info"}, 1), {48, 48, 260, 320}));
       })},
      {"a column of a panel outside a dock", fixture(), Action::MoveColumn{"pages", Target::Float{}},
       DockError::unsupported_placement},
      {"a group with the canvas in it", canvas_window, Action::MoveGroup{"x", Target::Float{}},
       DockError::not_permitted, {}, host},
      {"a group beside the canvas's edge", fixture(),
       Action::MoveGroup{"a", Target::At{"canvas", Placement::Edge{Zone::top}}}, changed(fixture(), [](Layout& l) {
         auto& s = std::get<Split>(l.floating[1].root.kind);
         l.floating[1].root = std::move(*s.second);
         // Towards the canvas on both axes: the canvas's own leaf is the edge.
         at(l, k_canvas) = vsplit(tabs({"a", "b"}), tabs({"canvas"}), SplitSize::ratio(0.25f));
       }), {}, host},
  });
}

// Floating keeps a window's id where the unit is the whole window; a new window gets a fresh one.
TEST(ApplyWindows, KeepWindowIds) {
  Layout l = fixture();
  // The ids are read before any action, because the actions below reorder the list.
  const WindowId colour = l.floating[0].id;
  const WindowId abc = l.floating[1].id;
  // "colour" is alone in its window, so floating it moves that window to the end and the order
  // becomes "colour" after the other.
  ASSERT_TRUE(l.apply(Action::Float{"colour", k_rect}));
  EXPECT_EQ(l.floating.back().id, colour);
  // The other window is now first, so this action really moves it to the end and the check on
  // back() is not met by chance.
  ASSERT_TRUE(l.apply(Action::MoveWindow{"a", Target::Float{}}));
  EXPECT_EQ(l.floating.back().id, abc);
  // "b" leaves "a" and "c" behind in the old window, which still exists, so the new window must
  // have an id that differs from both known ones.
  ASSERT_TRUE(l.apply(Action::Float{"b", k_rect}));
  EXPECT_NE(l.floating.back().id, abc);
  EXPECT_NE(l.floating.back().id, colour);
}

TEST(Apply, RefusesAnInvalidLayoutWithItsOwnError) {
  Layout l = fixture();
  // Three tabs have indexes 0 to 2, so 3 is the first value out of range.
  tabs_at(l, k_pages).active = 3;
  const Layout before = l;
  // "pages" is in the group, and activating it would put the shown index at 0, a valid value. The
  // action must still be refused with the layout's own error, and the final comparison would show
  // it if the index had been changed on the way.
  const auto r = l.apply(Action::Activate{"pages"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), DockError::active_out_of_bounds);
  EXPECT_TRUE(l == before);
}

}  // namespace
}  // namespace vt::ui::docking
