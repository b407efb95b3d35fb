/*
 * Asks a hand-built layout, made of a dock, a split main tree and two floating windows, where its
 * panels sit and what follows from that. The first tests look up places and read nodes, groups and
 * columns through them. Later ones check the members of a unit, whether a panel shows, where it
 * may move, what a close removes and which location is remembered for a closed panel. Most
 * expectations sit in tables that name the fixture's panels, so a change to the fixture's names or
 * order must be carried through those tables. The last test walks nodes directly.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ui/docking/places.h"
#include "ui/docking/tests/layouts.h"

namespace vt::ui::docking {
namespace {

using namespace kit;

constexpr Bounds k_window0{100, 100, 300, 200};
constexpr Bounds k_window1{500, 40, 200, 120};
constexpr SplitSize k_centre_size = SplitSize::fixed_second(200);
constexpr SplitSize k_window_size = SplitSize::ratio(0.4f);

// A start dock of three columns beside the canvas over a stack; two floating windows, the second
// minimised.
//   column 0: [tools]                      width 48
//   column 1: [color] / [pages layers]*1 (height 300) / [links] (minimised)
//   column 2: [swatches]                   iconic, icon strip 36
Layout fixture() {
  Column c0 = column({group({"tools"})}, 48);
  Group pages = group({"pages", "layers"}, 1);
  // The height belongs to the group, not to a tab, so both `pages` and `layers` are later expected
  // to remember 300.
  pages.height = 300;
  Group links = group({"links"});
  links.minimized = true;
  Column c1 = column({group({"color"}), pages, links}, 240);
  Column c2 = column({group({"swatches"})}, 200);
  // An iconic column still keeps its full width of 200 beside the strip width of 36; the location
  // of `swatches` must carry both.
  c2.iconic = true;
  c2.iconic_width = 36;
  Layout l;
  // The steps of each path follow this nesting: false leads to the dock, true then false to
  // `canvas`, and true twice to the stack.
  l.root = hsplit(dock(Side::start, {c0, c1, c2}),
                  vsplit(tabs({"canvas"}), stack({{"story", true, 120.0f}, {"notes", false, {}}}), k_centre_size),
                  SplitSize::fixed_first(560));
  // A floating place stores the index in this list, so the order of the two pushes is what puts
  // `para` in window 0 and `align` in window 1.
  l.floating.push_back(window(hsplit(tabs({"char", "para", "tabs"}, 1), tabs({"glyphs"}), k_window_size), k_window0));
  l.floating.push_back(window(tabs({"align"}), k_window1));
  l.floating[1].minimized = true;
  return l;
}

// A step of false takes a split's first child, and the dock is the first child of the root.
const SplitPath k_dock_path{false};

TEST(Places, FindEachKindOfPlace) {
  const Layout l = fixture();
  ASSERT_TRUE(l.validate());
  // A dock place is a path, then a column index, then a group index. It does not say which tab:
  // `pages` and `layers` share {path, 1, 1}, and `index_in` tells them apart. The two last rows
  // are absent panels; `Canvas` shows that ids are matched by case.
  const std::pair<std::string_view, std::optional<Place>> k_rows[] = {
      {"tools", Place::Dock{k_dock_path, 0, 0}},
      {"color", Place::Dock{k_dock_path, 1, 0}},
      {"layers", Place::Dock{k_dock_path, 1, 1}},
      {"links", Place::Dock{k_dock_path, 1, 2}},
      {"swatches", Place::Dock{k_dock_path, 2, 0}},
      {"canvas", Place::Main{{true, false}}},
      {"notes", Place::Main{{true, true}}},
      {"para", Place::Floating{0, {false}}},
      {"glyphs", Place::Floating{0, {true}}},
      {"align", Place::Floating{1, {}}},
      {"nope", std::nullopt},
      {"Canvas", std::nullopt},
  };
  const auto all = l.places();
  // The map needs one entry for each of the 14 panels, hidden and minimised ones included.
  EXPECT_EQ(all.size(), l.panels().size());
  for (const auto& [panel, want] : k_rows) {
    SCOPED_TRACE(panel);
    EXPECT_EQ(l.place(panel), want);
    const auto in_map = all.find(panel);
    // The single lookup and the map must agree on absence as well as on the place, so neither can
    // drift from the other.
    EXPECT_EQ(in_map != all.end(), want.has_value());
    if (want && in_map != all.end()) {
      EXPECT_EQ(in_map->second, *want);
    }
  }

  // Indexes count from 0 within the leaf or group: in `char`, `para`, `tabs` the second is 1.
  EXPECT_EQ(l.index_in(*l.place("para"), "para"), 1u);
  EXPECT_EQ(l.index_in(*l.place("para"), "tabs"), 2u);
  // `glyphs` is in the same window but in the other leaf, and the search does not leave the leaf
  // the place names.
  EXPECT_EQ(l.index_in(*l.place("para"), "glyphs"), std::nullopt);
  EXPECT_EQ(l.index_in(*l.place("pages"), "layers"), 1u);
  // Stack entries are indexed like tabs, whether open or collapsed.
  EXPECT_EQ(l.index_in(*l.place("notes"), "notes"), 1u);
  // Only windows 0 and 1 exist, so index 2 is one past the end and must give nothing instead of
  // being read.
  EXPECT_EQ(l.index_in(Place::Floating{2, {}}, "align"), std::nullopt);
  EXPECT_EQ(l.index_in(Place::Main{{true, false, false}}, "canvas"), std::nullopt) << "a path through a leaf";

  // A main path may stop at a split: one step of true gives the inner vertical split itself, by
  // address and not as a copy.
  EXPECT_EQ(l.node_of(Place::Main{{true}}), std::get<Split>(l.root->kind).second.get());
  // A dock place points at a group inside a dock, so it has no node of its own, though the path
  // part of it leads to one.
  EXPECT_EQ(l.node_of(*l.place("pages")), nullptr);
  EXPECT_EQ(l.node_of(Place::Floating{2, {}}), nullptr);
  EXPECT_EQ(l.group(Place::Main{{true, false}}), nullptr);
  // Column 1 holds groups 0 to 2 and the dock holds columns 0 to 2, so this index and the column
  // index below are each one past the end.
  EXPECT_EQ(l.group(Place::Dock{k_dock_path, 1, 3}), nullptr);
  EXPECT_EQ(l.column(Place::Dock{k_dock_path, 3, 0}), nullptr);
  EXPECT_EQ(l.column(Place::Dock{{true}, 0, 0}), nullptr) << "the path leads to a split, not a dock";
  // An assertion that ends the test comes first because the next line dereferences the pointer.
  ASSERT_NE(l.group(*l.place("layers")), nullptr);
  EXPECT_EQ(l.group(*l.place("layers"))->height, 300.0f);

  EXPECT_TRUE(l.same_group("pages", "layers"));
  // The two entries of one stack count as the same group here, although `members` with
  // `Unit::group` gives a stack entry alone.
  EXPECT_TRUE(l.same_group("story", "notes"));
  // Sharing column 1 is not enough; the two panels must be in the same group of it.
  EXPECT_FALSE(l.same_group("pages", "links"));
  EXPECT_FALSE(l.same_group("char", "glyphs"));
  // An absent panel is in no group, so it does not even match itself.
  EXPECT_FALSE(l.same_group("nope", "nope"));

  // A layout that is not const is needed to write through the pointers that `column_of` and
  // `group_mut` hand out.
  Layout m = fixture();
  ASSERT_TRUE(m.column_of("layers"));
  EXPECT_EQ((*m.column_of("layers"))->width, 240.0f);
  (*m.column_of("layers"))->width = 250;
  // `color` and `layers` share column 1, so reading 250 through `color` proves that the write
  // reached the layout and not a copy.
  EXPECT_EQ(m.column(*m.place("color"))->width, 250.0f);
  // The two errors keep apart a panel that is present but outside a dock and one that is not in
  // the layout.
  EXPECT_EQ(m.column_of("canvas").error(), DockError::unsupported_placement);
  EXPECT_EQ(m.column_of("nope").error(), DockError::missing_panel);
  // The group started with `layers` active at index 1; index 0 brings `pages` to the front, and
  // the state is worked out anew from it.
  m.group_mut(*m.place("pages"))->active = 0;
  EXPECT_EQ(m.panel_state("pages"), PanelState::showing);
}

// The same id in two places breaks the rule that a panel occurs once, yet the single lookup and
// the map must still pick the same one.
TEST(Places, FloatingWindowsComeFirstInADamagedLayout) {
  Layout l;
  l.root = tabs({"twice"});
  l.floating.push_back(window(tabs({"twice"})));
  EXPECT_EQ(l.place("twice"), Place(Place::Floating{0, {}}));
  EXPECT_EQ(l.places().at("twice"), Place(Place::Floating{0, {}}));
}

TEST(Members, GiveEachUnit) {
  const Layout l = fixture();
  using Panels = std::vector<PanelId>;
  struct Row {
    std::string_view panel;
    Unit unit;
    std::expected<Panels, DockError> want;
  };
  // A tab leaf gives all its tabs as the group, a stack entry only itself. A window gathers its
  // leaves in order, and a column gathers its groups from top to bottom, minimised ones too. A
  // unit the panel is not inside is an error, not an empty list.
  const Row k_rows[] = {
      {"para", Unit::group, Panels{"char", "para", "tabs"}},
      {"para", Unit::window, Panels{"char", "para", "tabs", "glyphs"}},
      {"para", Unit::column, std::unexpected(DockError::unsupported_placement)},
      {"story", Unit::group, Panels{"story"}},
      {"notes", Unit::group, Panels{"notes"}},
      {"canvas", Unit::group, Panels{"canvas"}},
      {"canvas", Unit::window, std::unexpected(DockError::unsupported_placement)},
      {"pages", Unit::group, Panels{"pages", "layers"}},
      {"pages", Unit::column, Panels{"color", "pages", "layers", "links"}},
      {"pages", Unit::window, std::unexpected(DockError::unsupported_placement)},
      {"align", Unit::window, Panels{"align"}},
      {"nope", Unit::group, std::unexpected(DockError::missing_panel)},
      {"nope", Unit::column, std::unexpected(DockError::missing_panel)},
  };
  for (const Row& r : k_rows) {
    // The unit is cast to a number so that the trace can print it.
    SCOPED_TRACE(::testing::Message() << r.panel << " unit " << int(r.unit));
    EXPECT_EQ(l.members(r.panel, r.unit), r.want);
  }
}

TEST(PanelState, TellsShowingFromPlaced) {
  const Layout l = fixture();
  // A panel shows only if nothing around it hides it: it must be the active tab or an open entry,
  // and its group, column and window must not be minimised or iconic. `align` is the active tab of
  // its window and is still hidden.
  const std::pair<std::string_view, PanelState> k_rows[] = {
      {"layers", PanelState::showing},   {"pages", PanelState::hidden},     // background tab of a dock group
      {"links", PanelState::hidden},                                        // minimised group
      {"swatches", PanelState::hidden},                                     // iconic column
      {"tools", PanelState::showing},    {"story", PanelState::showing},
      {"notes", PanelState::hidden},                                        // collapsed stack entry
      {"para", PanelState::showing},     {"char", PanelState::hidden},
      {"glyphs", PanelState::showing},   {"align", PanelState::hidden},     // minimised window
      {"canvas", PanelState::showing},   {"nope", PanelState::absent},
  };
  for (const auto& [panel, want] : k_rows) {
    SCOPED_TRACE(panel);
    EXPECT_EQ(l.panel_state(panel), want);
  }
  // The numbers themselves are pinned, so moving either enumerator fails here.
  EXPECT_EQ(int(PanelState::absent), 0);
  EXPECT_EQ(int(PanelState::showing), 2);
}

TEST(MoveTargets, LeaveOutThePanelAndItsGroup) {
  const Layout l = fixture();
  // Accepts every candidate, so what is missing from a result was left out by the layout and not
  // by the filter.
  const auto all = [](std::string_view) { return true; };
  using Views = std::vector<std::string_view>;
  // 14 panels less `pages` and `layers` leave 12, in the order of the main tree followed by the
  // windows.
  EXPECT_EQ(l.move_targets("pages", all),
            (Views{"tools", "color", "links", "swatches", "canvas", "story", "notes", "char", "para", "tabs", "glyphs",
                   "align"}));
  // The filter's refusal of `canvas` comes on top of the entries left out for `story`: 14 less 2
  // less 1 gives 11.
  EXPECT_EQ(l.move_targets("story", [](std::string_view q) { return q != "canvas"; }),
            (Views{"tools", "color", "pages", "layers", "links", "swatches", "char", "para", "tabs", "glyphs", "align"}))
      << "the stack's other entry shares its place";
  // Three tabs share the leaf of `para`; `glyphs` stays a target because it sits in another leaf
  // of the same window.
  EXPECT_EQ(l.move_targets("para", all).size(), l.panels().size() - 3);
  EXPECT_EQ(l.move_targets("nope", all), l.panels()) << "an absent panel may go beside any panel";
  const auto targets = l.move_targets("para", all);
  // Addresses are compared, not text: the view must point into the string stored in the dock. Such
  // views must not be used after the layout is gone or that string has changed.
  EXPECT_EQ(targets.front().data(), std::get<Dock>(std::get<Split>(l.root->kind).first->kind)
                                        .columns[0]
                                        .groups[0]
                                        .panels[0]
                                        .data())
      << "the ids are the layout's own";
}

// Builds the plain expected location. `before` names the tab to come back in front of, and no
// value means the end of the group.
Location tab_location(std::optional<PanelId> anchor, std::optional<PanelId> before) {
  Location out;
  out.anchor = std::move(anchor);
  out.placement = Placement::Tab{std::move(before)};
  return out;
}

Location in_column(Location l, bool minimized, std::optional<float> height, ColumnLocation column) {
  l.group = GroupLocation{minimized, height, column};
  return l;
}

// Takes the location by value and returns the altered copy, so that a table row can be written as
// one expression.
Location with(Location l, const std::function<void(Location&)>& change) {
  change(l);
  return l;
}

TEST(Location, RemembersTheInnermostNeighbours) {
  const Layout l = fixture();
  const ColumnLocation col0{Side::start, 48, false, std::nullopt};
  const ColumnLocation col1{Side::start, 240, false, std::nullopt};
  const ColumnLocation col2{Side::start, 200, true, 36.0f};
  const auto anchored = [](Location base, PanelId anchor, Placement p) {
    base.anchor = std::move(anchor);
    base.placement = std::move(p);
    return base;
  };
  // The flag of a column or group placement is false for before the anchor and true for after it.
  // `tools` comes back before `color`, `swatches` after it. A tab is anchored on a neighbour of
  // its own leaf: `para` takes the first one, `char`, and `tabs` as the one that followed it.
  const std::pair<std::string_view, std::expected<Location, DockError>> k_rows[] = {
      // Alone in a one-group column: the next column's first panel, else the previous column's.
      {"tools", anchored(in_column({}, false, {}, col0), "color", Placement::Column{false})},
      {"swatches", anchored(in_column({}, false, {}, col2), "color", Placement::Column{true})},
      // Alone in a group: the group below first, else the one above.
      {"color", anchored(in_column({}, false, {}, col1), "pages", Placement::Group{false, {}})},
      {"links", anchored(in_column({}, true, {}, col1), "pages", Placement::Group{true, {}})},
      {"pages", in_column(tab_location("layers", "layers"), false, 300.0f, col1)},
      {"layers", in_column(tab_location("pages", std::nullopt), false, 300.0f, col1)},
      // Alone in the first child of a vertical split: the sibling subtree's first panel, all of it.
      {"canvas", with(tab_location("story", std::nullopt),
                      [](Location& x) {
                        // `canvas` is the first child of a vertical split, so its side is the top.
                        x.placement = Placement::Split{Zone::top};
                        x.size = k_centre_size;
                        // The siblings are the whole subtree on the other side, collapsed entries
                        // included, while the anchor is only its first panel.
                        x.sibling = {"story", "notes"};
                      })},
      {"story", with(tab_location("notes", "notes"), [](Location& x) { x.stack = StackLocation{true, 120.0f}; })},
      {"notes", with(tab_location("story", std::nullopt), [](Location& x) { x.stack = StackLocation{false, {}}; })},
      {"para", with(tab_location("char", "tabs"), [](Location& x) { x.floating = k_window0; })},
      {"tabs", with(tab_location("char", std::nullopt), [](Location& x) { x.floating = k_window0; })},
      {"glyphs", with(tab_location("char", std::nullopt),
                      [](Location& x) {
                        x.floating = k_window0;
                        // The window's bounds are kept together with the split, and as the second
                        // child of a horizontal split `glyphs` is on the right. Its anchor is the
                        // first tab, `char`, not the active one.
                        x.placement = Placement::Split{Zone::right};
                        x.size = k_window_size;
                        x.sibling = {"char", "para", "tabs"};
                      })},
      {"align", with(tab_location(std::nullopt, std::nullopt), [](Location& x) { x.floating = k_window1; })},
      {"nope", std::unexpected(DockError::missing_panel)},
  };
  for (const auto& [panel, want] : k_rows) {
    SCOPED_TRACE(panel);
    EXPECT_EQ(l.location(panel), want);
  }
}

TEST(Location, CoversTheLoneCases) {
  Layout only;
  only.root = tabs({"only"});
  // With no neighbour at all there is nothing to anchor on, and the location is an empty tab
  // placement.
  EXPECT_EQ(only.location("only"), tab_location(std::nullopt, std::nullopt));

  Layout docked;
  docked.root = dock(Side::end, {column({group({"x"})}, 320)});
  EXPECT_EQ(docked.location("x"),
            in_column(tab_location(std::nullopt, std::nullopt), false, {}, {Side::end, 320, false, std::nullopt}))
      << "the only panel of a dock";

  // The innermost split with neighbours counts: "b" is split from "c d", not from "a".
  Layout nested;
  // Two nested splits with different sizes, so that the remembered size shows which of the two was
  // used.
  nested.root = hsplit(tabs({"a"}), vsplit(tabs({"b"}), tabs({"c", "d"}), SplitSize::ratio(0.7f)),
                       SplitSize::fixed_first(90));
  const auto split_location = [](PanelId anchor, Zone zone, SplitSize size, std::vector<PanelId> sibling) {
    Location x = tab_location(std::move(anchor), std::nullopt);
    x.placement = Placement::Split{zone};
    x.size = size;
    x.sibling = std::move(sibling);
    return x;
  };
  EXPECT_EQ(nested.location("a"), split_location("b", Zone::left, SplitSize::fixed_first(90), {"b", "c", "d"}));
  EXPECT_EQ(nested.location("b"), split_location("c", Zone::top, SplitSize::ratio(0.7f), {"c", "d"}));
  // `d` has a tab beside it, and that counts before either split around the leaf.
  EXPECT_EQ(nested.location("d"), tab_location("c", std::nullopt));

  // A panel beside an empty dock keeps no anchor; one beside a dock takes the dock's first panel.
  Layout beside_dock;
  beside_dock.root = hsplit(dock(Side::start, {}), tabs({"c"}));
  EXPECT_EQ(beside_dock.location("c"), tab_location(std::nullopt, std::nullopt));
  beside_dock.root = hsplit(dock(Side::start, {column({group({"g", "h"})})}), tabs({"c"}));
  // The size is the even ratio that the split was built with when no size was given.
  EXPECT_EQ(beside_dock.location("c"), split_location("g", Zone::right, SplitSize::ratio(0.5f), {"g", "h"}));

  // The layout is validated first.
  Layout damaged = fixture();
  // `tools` is now both in the dock and in window 1. `para` itself occurs once, so the error can
  // only come from checking the whole layout.
  damaged.floating[1].root = tabs({"align", "tools"});
  EXPECT_EQ(damaged.location("para").error(), DockError::duplicate_panel);
}

TEST(ClosedBy, ListsWhatEachCloseRemoves) {
  const Layout l = fixture();
  using Panels = std::vector<PanelId>;
  // `Close` echoes the id without looking it up, so `nope` is listed, while `CloseGroup` has to
  // find the panel first and reports it missing. Closing the others of `story` gives nothing,
  // since a stack entry is its own group. Actions that close nothing give an empty list, not an
  // error.
  const std::pair<Action, std::expected<Panels, DockError>> k_rows[] = {
      {Action::Close{"para"}, Panels{"para"}},
      {Action::Close{"nope"}, Panels{"nope"}},
      {Action::CloseGroup{"para"}, Panels{"char", "para", "tabs"}},
      {Action::CloseGroup{"story"}, Panels{"story"}},
      {Action::CloseGroup{"nope"}, std::unexpected(DockError::missing_panel)},
      {Action::CloseWindow{"para"}, Panels{"char", "para", "tabs", "glyphs"}},
      {Action::CloseWindow{"pages"}, std::unexpected(DockError::unsupported_placement)},
      {Action::CloseOthers{"para"}, Panels{"char", "tabs"}},
      {Action::CloseOthers{"layers"}, Panels{"pages"}},
      {Action::CloseOthers{"story"}, Panels{}},
      {Action::Activate{"para"}, Panels{}},
      {Action::MoveGroup{"para", Target::Float{}}, Panels{}},
  };
  for (const auto& [action, want] : k_rows) {
    SCOPED_TRACE(::testing::Message() << "action " << action.kind.index());
    EXPECT_EQ(l.closed_by(action), want);
  }
}

TEST(TreeWalks, FollowLeafOrder) {
  const Layout l = fixture();
  // Each item pairs a leaf with its path from the root. The whole dock is one leaf, hence 3 and
  // not one for each column.
  const auto found = leaves(*l.root);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<Dock>(found[0].first->kind));
  EXPECT_EQ(found[0].second, SplitPath{false});
  EXPECT_EQ(found[1].second, (SplitPath{true, false}));
  EXPECT_EQ(found[2].second, (SplitPath{true, true}));
  EXPECT_EQ(tree_panels(*l.root), (std::vector<std::string_view>{"tools", "color", "pages", "layers", "links",
                                                                  "swatches", "canvas", "story", "notes"}));
  EXPECT_FALSE(leaf_holds(*found[0].first, "tools")) << "a dock is no tab leaf";
  EXPECT_TRUE(leaf_holds(*found[2].first, "notes"));
  // The root does contain `canvas` further down, but a split is no leaf and the test does not
  // descend.
  EXPECT_FALSE(leaf_holds(*l.root, "canvas"));

  EXPECT_EQ(first_active(l.floating[0].root), "para");
  EXPECT_EQ(first_active(*l.root), std::nullopt) << "the first leaf is a dock";
  // Index 5 is out of range for a leaf of one tab. The result is empty; the walk does not move on
  // to `y`.
  EXPECT_EQ(first_active(hsplit(tabs({"x"}, 5), tabs({"y"}))), std::nullopt) << "only the first leaf counts";
  EXPECT_EQ(first_active(vsplit(stack({{"s", false, {}}}), tabs({"y"}))), "s");
  // Unlike `first_active`, this walk passes over an empty leaf, and it ignores the active index,
  // giving `y` and not `z`.
  EXPECT_EQ(first_panel(hsplit(tabs({}), tabs({"y", "z"}, 1))), "y");
  EXPECT_EQ(first_panel(*l.root), "tools");
  EXPECT_EQ(first_panel(tabs({})), std::nullopt);

  std::vector<PanelId> members;
  node_members(l.floating[0].root, members);
  EXPECT_EQ(members, (std::vector<PanelId>{"char", "para", "tabs", "glyphs"}));
  // A panel that is not in the list it is said to come from has no location there.
  EXPECT_EQ(group_location(std::vector<PanelId>{"a"}, "b"), std::nullopt);
  EXPECT_EQ(node_location(*l.root, "tools"), std::nullopt) << "docks are the layout's to describe";
}

}  // namespace
}  // namespace vt::ui::docking
