// The tree edits under the docking actions, on small fixtures: splitting, sized splits and the
// split they resize, stacking and flattening groups, taking and inserting units, the edge an edge
// placement splits, the placement a drop zone means, and arrangements.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/fault.h"
#include "ui/docking/edits.h"
#include "ui/docking/edits_internal.h"
#include "ui/docking/places.h"
#include "ui/docking/tests/layouts.h"

namespace vt::ui::docking {
namespace {

using namespace kit;

// Stands for a height or share that is not a number. It is unequal even to itself, so results are
// tested with isnan and not with EXPECT_EQ.
constexpr float k_nan = std::numeric_limits<float>::quiet_NaN();

bool is_canvas(std::string_view p) { return p == "canvas"; }
// The predicate that picks no panel, for calls where no panel should get special treatment.
bool nothing(std::string_view) { return false; }

// root: Split H FixedFirst 240 { Dock Start [props layers / swatches],
//                                Split H { Split V { Tabs [canvas], Stack [notes find] }, Tabs [pages] } }
Layout fixture() {
  Layout l;
  // Paths into this tree take false for the first child and true for the second: {false} is the
  // dock, {true, false, false} canvas, {true, false, true} the stack and {true, true} pages. The
  // tests below spell these out, so a change of shape here breaks their paths.
  l.root = hsplit(dock(Side::start, {column({group({"props", "layers"}), group({"swatches"})})}),
                  hsplit(vsplit(tabs({"canvas"}), stack({{"notes", true, 100.0f}, {"find", false, {}}})),
                         tabs({"pages"})),
                  SplitSize::fixed_first(240));
  l.floating.push_back(window(tabs({"colour"})));
  return l;
}

TEST(SplitFrame, PutsTheNewNodeOnTheZonesSide) {
  struct Row {
    Zone zone;
    Node want;
  };
  const Row rows[] = {
      {Zone::left, hsplit(tabs({"new"}), tabs({"x"}))},  {Zone::right, hsplit(tabs({"x"}), tabs({"new"}))},
      {Zone::top, vsplit(tabs({"new"}), tabs({"x"}))},   {Zone::bottom, vsplit(tabs({"x"}), tabs({"new"}))},
      {Zone::center, hsplit(tabs({"x"}), tabs({"new"}))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.zone));
    // The target x is the second child and y stands beside it, so the comparison of the whole tree
    // also shows that the sibling is left alone. The centre has no side of its own and puts the
    // new node where the right zone does.
    Node root = hsplit(tabs({"y"}), tabs({"x"}));
    ASSERT_TRUE(detail::split_frame(root, {true}, tabs({"new"}), row.zone));
    EXPECT_EQ(dump(root), dump(hsplit(tabs({"y"}), row.want)));
  }
  Node leaf = tabs({"x"});
  EXPECT_FALSE(detail::split_frame(leaf, {false}, tabs({"new"}), Zone::left)) << "a path through a leaf";
}

TEST(SplitFrameSized, SetsTheNewSplitAndTheEnclosingOne) {
  // Two different kinds of size, neither the even default, so the expected trees show exactly
  // which split received which value.
  constexpr SplitSize k_new = SplitSize::fixed_first(80);
  constexpr SplitSize k_outer = SplitSize::ratio(0.3f);
  // Here a is at {false}, b at {true, false}, c at {true, true, false} and d at {true, true,
  // true}. c and d have two horizontal splits above them with a vertical one in between.
  const auto tree = [] { return hsplit(tabs({"a"}), vsplit(tabs({"b"}), hsplit(tabs({"c"}), tabs({"d"})))); };
  struct Row {
    const char* name;
    SplitPath path;
    Zone zone;
    std::optional<Node> want;
  };
  // `k_outer` goes to the nearest enclosing split of the zone's axis whose divider lies on the
  // zone's side. For the left of c the inner split does not do, because c is its first child and
  // the divider is on c's right; the search passes the vertical split and ends at the root. A
  // refusal needs no such split, the centre zone or an empty path.
  const Row rows[] = {
      {"left of d: the split whose divider is on d's left", {true, true, true}, Zone::left,
       hsplit(tabs({"a"}), vsplit(tabs({"b"}), hsplit(tabs({"c"}), hsplit(tabs({"x"}), tabs({"d"}), k_new), k_outer)))},
      {"right of d: none on its right, so the innermost of the axis", {true, true, true}, Zone::right,
       hsplit(tabs({"a"}), vsplit(tabs({"b"}), hsplit(tabs({"c"}), hsplit(tabs({"d"}), tabs({"x"}), k_new), k_outer)))},
      {"left of c: the outer split, past the vertical one", {true, true, false}, Zone::left,
       hsplit(tabs({"a"}), vsplit(tabs({"b"}), hsplit(hsplit(tabs({"x"}), tabs({"c"}), k_new), tabs({"d"}))), k_outer)},
      {"top of c: the vertical split", {true, true, false}, Zone::top,
       hsplit(tabs({"a"}), vsplit(tabs({"b"}), hsplit(vsplit(tabs({"x"}), tabs({"c"}), k_new), tabs({"d"})), k_outer))},
      {"top of a: no vertical split above it", {false}, Zone::top, std::nullopt},
      {"the centre", {true, true, true}, Zone::center, std::nullopt},
      {"the root", {}, Zone::left, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Built anew for each row because the edit works in place. For a refused row the comparison
    // below is with the untouched tree, so a refusal must not leave half an edit behind.
    Node root = tree();
    const bool ok = detail::split_frame_sized(root, row.path, tabs({"x"}), row.zone, k_new, k_outer);
    ASSERT_EQ(ok, row.want.has_value());
    EXPECT_EQ(dump(root), dump(row.want ? *row.want : tree()));
  }
  Node beside_dock = hsplit(dock(Side::start, {column({group({"p"})})}), tabs({"c"}));
  // The one enclosing split has the right axis and its divider on the left, but its other child is
  // a dock, and that is refused.
  EXPECT_FALSE(detail::split_frame_sized(beside_dock, {true}, tabs({"x"}), Zone::left, k_new, k_outer));
}

TEST(SizedSplitDepth, PicksTheSplitOnTheZonesSideElseTheInnermost) {
  const Node h = hsplit(tabs({"a"}), tabs({"b"}));
  const Node v = vsplit(tabs({"a"}), tabs({"b"}));
  const Node leaf = tabs({"a"});
  // The splits met on the way down, outermost first, so a depth in the results is an index into
  // both this array and the path.
  const Node* const hvh[] = {&h, &v, &h};
  struct Row {
    SplitPath path;
    Zone zone;
    SplitAxis axis;
    std::optional<std::size_t> want;
  };
  // A step of true means the divider is on the left or top of the path, false that it is on the
  // right or bottom. {true, false, false} with left: depth 2 is horizontal but its divider is on
  // the right, depth 1 is vertical, and depth 0 fits, so 0. With {false, false, false} none fits,
  // and the innermost horizontal split, 2, is taken.
  const Row rows[] = {
      {{true, false, true}, Zone::left, SplitAxis::horizontal, 2},
      {{true, false, false}, Zone::left, SplitAxis::horizontal, 0},
      {{false, false, false}, Zone::left, SplitAxis::horizontal, 2},
      {{false, false, false}, Zone::right, SplitAxis::horizontal, 2},
      {{true, false, true}, Zone::right, SplitAxis::horizontal, 2},
      {{false, true, true}, Zone::right, SplitAxis::horizontal, 0},
      {{true, true, true}, Zone::top, SplitAxis::vertical, 1},
      // The axis asked for, not the zone's.
      {{true, false, true}, Zone::left, SplitAxis::vertical, 1},
      {{true, false, true}, Zone::center, SplitAxis::horizontal, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << int(row.zone) << " " << row.path.size());
    EXPECT_EQ(sized_split_depth(row.path, row.zone, hvh, row.axis), row.want);
  }
  const Node* const with_leaf[] = {&h, &leaf};
  EXPECT_EQ(sized_split_depth({true, true}, Zone::left, with_leaf, SplitAxis::horizontal), 0u) << "leaves pass over";
  // The path has three steps and only two nodes are given, so the last step has no split to belong
  // to and there is no answer.
  EXPECT_EQ(sized_split_depth({true, true, true}, Zone::left, with_leaf, SplitAxis::horizontal), std::nullopt)
      << "fewer nodes than steps";
}

TEST(StackTree, SharesByHeightWithTheMeanForTheRest) {
  std::vector<Group> groups{group({"a"}), group({"b", "c"}, 1), group({"d"})};
  // Only the first and last group have a height. The middle one gets their mean, (100 + 300) / 2 =
  // 200, for a total of 600. The first split takes 100 of 600, and the second 200 of the remaining
  // 500.
  groups[0].height = 100;
  groups[2].height = 300;
  const auto tree = detail::stack_tree(groups);
  ASSERT_TRUE(tree);
  EXPECT_EQ(dump(*tree), dump(vsplit(tabs({"a"}), vsplit(tabs({"b", "c"}, 1), tabs({"d"}), SplitSize::ratio(200.0f / 500.0f)),
                                     SplitSize::ratio(100.0f / 600.0f))));
  // Heights that are 0, negative or not a number do not count; none counting gives even shares.
  groups[0].height = 0;
  groups[1].height = -5;
  groups[2].height = k_nan;
  // With no usable height the three get a third each: 1/3 for the first, then the default even
  // split for the other two.
  EXPECT_EQ(dump(*detail::stack_tree(groups)),
            dump(vsplit(tabs({"a"}), vsplit(tabs({"b", "c"}, 1), tabs({"d"})), SplitSize::ratio(1.0f / 3.0f))));
  // No groups make no tree, so callers have to test the result before they dereference it.
  EXPECT_FALSE(detail::stack_tree({}));
}

// A share out of range is brought into [0, 1]; one that is not a number stays so, for the final
// validation to refuse rather than a clamp to hide.
TEST(UnitClamp, KeepsNaNForValidation) {
  EXPECT_EQ(detail::unit_clamp(-0.5f), 0.0f);
  EXPECT_EQ(detail::unit_clamp(1.5f), 1.0f);
  EXPECT_EQ(detail::unit_clamp(0.25f), 0.25f);
  EXPECT_TRUE(std::isnan(detail::unit_clamp(k_nan)));
  // The index is unsigned, so plain subtraction from 0 would wrap to a huge value; this stops at 0
  // instead.
  EXPECT_EQ(detail::sat_dec(0), 0u);
  EXPECT_EQ(detail::sat_dec(5), 4u);
}

TEST(FlattenAndSplice, KeepTheMovedGroupsShownTabInRange) {
  // The second result is where the first group's shown panel ends up in the joined list. Index 5
  // in a group of two becomes 1, which is b.
  auto [ids, offset] = detail::flatten({group({"a", "b"}, 5), group({"c"})});
  EXPECT_EQ(ids, (std::vector<PanelId>{"a", "b", "c"}));
  EXPECT_EQ(offset, 1u) << "the active index past the end is capped at the last panel";
  EXPECT_EQ(detail::flatten({}).second, 0u);
  EXPECT_EQ(detail::flatten({group({}, 3)}).second, 0u) << "no wrap below 0";

  struct Row {
    std::optional<std::size_t> at;
    std::vector<PanelId> want;
    std::size_t active;
  };
  // The new active index is the insertion point plus the offset of 1. At 1 that is 2; position 7
  // is past the end of a list of two, so it counts as 2 and gives 3, the same as appending without
  // a position.
  const Row rows[] = {
      {0, {"a", "b", "c", "x", "y"}, 1},
      {1, {"x", "a", "b", "c", "y"}, 2},
      {7, {"x", "y", "a", "b", "c"}, 3},
      {std::nullopt, {"x", "y", "a", "b", "c"}, 3},
  };
  for (const Row& row : rows) {
    std::vector<PanelId> list{"x", "y"};
    std::size_t active = 0;
    detail::splice(list, active, row.at, ids, offset);
    EXPECT_EQ(list, row.want);
    EXPECT_EQ(active, row.active);
  }
  std::vector<PanelId> list{"x"};
  std::size_t active = 0;
  // The offset of 4 has no panel to refer to and counts as 0, so the active index is just the
  // insertion point.
  detail::splice(list, active, 1, {}, 4);
  EXPECT_EQ(active, 1u) << "no ids: no wrap below 0";
}

TEST(Merge, JoinsTabsStacksAndDockGroups) {
  Layout l = fixture();
  Moving m = Moving::group(group({"x", "y"}, 1));
  // The path leads to the stack. A stack shows each panel as its own entry, so the moved tab group
  // comes apart into two open entries without heights, placed before find at position 1.
  ASSERT_TRUE(detail::merge(l, Place::Main{{true, false, true}}, 1, m));
  EXPECT_EQ(dump(*detail::take_node_in(l, {}, {true, false, true})),
            dump(stack({{"notes", true, 100.0f}, {"x", true, {}}, {"y", true, {}}, {"find", false, {}}})));
  l = fixture();
  // Column 0, group 1 of the dock is [swatches]. Inserted at 0, the moved panels come first and y,
  // which was the shown one, stays shown at index 1.
  ASSERT_TRUE(detail::merge(l, Place::Dock{{false}, 0, 1}, 0, m));
  EXPECT_EQ(l.group(Place::Dock{{false}, 0, 1})->panels, (std::vector<PanelId>{"x", "y", "swatches"}));
  EXPECT_EQ(l.group(Place::Dock{{false}, 0, 1})->active, 1u);
  // The column has groups 0 and 1 only, so index 2 is one past the end.
  EXPECT_EQ(detail::merge(l, Place::Dock{{false}, 0, 2}, 0, m).error(), DockError::missing_destination);
  EXPECT_EQ(detail::merge(l, Place::Main{{false}}, 0, m).error(), DockError::missing_destination) << "a dock node";
}

TEST(TakeUnit, RemovesTheUnitAndWhatItEmpties) {
  Layout l = fixture();
  // Naming any panel of the column takes all of it: [props, layers] comes along though only
  // swatches is named.
  auto column = detail::take_unit(l, "swatches", Unit::column);
  ASSERT_TRUE(column);
  EXPECT_EQ(column->groups.size(), 2u);
  EXPECT_EQ(column->width, 240.0f);
  EXPECT_EQ(dump(*l.root), dump(hsplit(vsplit(tabs({"canvas"}), stack({{"notes", true, 100.0f}, {"find", false, {}}})),
                                       tabs({"pages"}))))
      << "the emptied dock goes and its split gives way";

  l = fixture();
  auto entry = detail::take_unit(l, "find", Unit::group);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->groups.front().panels, (std::vector<PanelId>{"find"}));
  EXPECT_TRUE(entry->groups.front().minimized) << "a closed entry travels minimised";
  EXPECT_FALSE(entry->window);

  // A stack entry of a minimised window made of that stack carries the window's flag only.
  Layout w;
  w.floating.push_back(window(stack({{"p", true, 50.0f}, {"q", true, {}}}), {1, 2, 30, 40}));
  w.floating[0].minimized = true;
  auto from_window = detail::take_unit(w, "p", Unit::group);
  // q stays behind in the window, so p leaves as a single entry. It takes its own height of 50,
  // the window's width of 30 and the minimised flag, but neither the rectangle nor the id, which
  // still belong to the window.
  ASSERT_TRUE(from_window);
  EXPECT_TRUE(from_window->minimized);
  EXPECT_EQ(from_window->groups.front().height, 50.0f);
  EXPECT_EQ(from_window->width, 30.0f);
  EXPECT_FALSE(from_window->rect);
  EXPECT_FALSE(from_window->window);

  // A whole window's only leaf carries the window.
  const WindowId id = w.floating[0].id;
  auto rest = detail::take_unit(w, "q", Unit::group);
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->window, id);
  EXPECT_EQ(rest->rect, (Bounds{1, 2, 30, 40}));
  EXPECT_TRUE(w.floating.empty());

  // A known panel outside any dock or window has no column or window to take. For an unknown panel
  // the error depends on the unit: a group reports the missing panel, a column an unsupported
  // placement.
  l = fixture();
  EXPECT_EQ(detail::take_unit(l, "pages", Unit::column).error(), DockError::unsupported_placement);
  EXPECT_EQ(detail::take_unit(l, "pages", Unit::window).error(), DockError::unsupported_placement);
  EXPECT_EQ(detail::take_unit(l, "nope", Unit::group).error(), DockError::missing_panel);
  EXPECT_EQ(detail::take_unit(l, "nope", Unit::column).error(), DockError::unsupported_placement);
}

TEST(InsertMoving, ReachesEachTarget) {
  // A fresh unit for every call, so no insertion sees one that an earlier call has used. The
  // refusals share one fixture in turn.
  const auto one = [] { return Moving::group(group({"x"})); };
  Layout l = fixture();
  EXPECT_EQ(detail::insert_moving(l, Moving::group(group({})), Target::Float{}, nothing).error(),
            DockError::missing_panel);
  // The tab to insert before must be in the anchor's own group. props exists, but in the dock and
  // not beside pages.
  EXPECT_EQ(detail::insert_moving(l, one(), Target::At{"pages", Placement::Tab{"props"}}, nothing).error(),
            DockError::missing_destination);
  EXPECT_EQ(detail::insert_moving(l, one(), Target::At{"nope", Placement::Tab{}}, nothing).error(),
            DockError::missing_destination);
  // A column can only be placed beside a column, and pages sits in the main tree; the next check
  // is the reverse, a sized split asked of a panel inside a dock.
  EXPECT_EQ(detail::insert_moving(l, one(), Target::At{"pages", Placement::Column{true}}, nothing).error(),
            DockError::unsupported_placement);
  EXPECT_EQ(detail::insert_moving(l, one(), Target::At{"props", Placement::SplitSized{Zone::left, {}, {}}}, nothing).error(),
            DockError::unsupported_placement);
  EXPECT_EQ(detail::insert_moving(l, one(), Target::Float{Bounds{0, 0, -1, 5}}, nothing).error(),
            DockError::invalid_geometry);

  // A sized split with no enclosing split of its axis.
  EXPECT_EQ(detail::insert_moving(l, one(), Target::At{"pages", Placement::SplitSized{Zone::top, {}, {}}}, nothing).error(),
            DockError::unsupported_placement);

  // An empty dock takes the new column; the unit's own width stays.
  Layout empty_dock;
  empty_dock.root = hsplit(tabs({"canvas"}), dock(Side::end, {}));
  Moving wide = one();
  wide.width = 320;
  ASSERT_TRUE(detail::insert_moving(empty_dock, wide, Target::NewDock{Side::end}, nothing));
  EXPECT_EQ(dump(*empty_dock.root), dump(hsplit(tabs({"canvas"}), dock(Side::end, {column({group({"x"})}, 320)}))));

  // No main tree: the dock is the main tree.
  Layout bare;
  // The dock becomes the root itself, without a split around it, and the result still has to pass
  // validation.
  ASSERT_TRUE(detail::insert_moving(bare, one(), Target::NewDock{Side::start}, nothing));
  EXPECT_EQ(dump(*bare.root), dump(dock(Side::start, {column({group({"x"})})})));
  EXPECT_TRUE(bare.validate());
}

TEST(EdgePath, NarrowsTowardsTheFixedPanelsOnly) {
  const Layout l = fixture();
  struct Row {
    Zone zone;
    bool (*counts)(std::string_view);
    SplitPath want;
  };
  const auto canvas_or_pages = [](std::string_view p) { return p == "canvas" || p == "pages"; };
  // {true} is everything beside the dock, where each path starts. With canvas alone counting, the
  // path goes past pages, to the vertical split for the right and bottom edges and on to canvas
  // itself for the top. Once pages counts too, both halves hold a counted panel and the path stays
  // at {true}.
  const Row rows[] = {
      {Zone::right, nothing, {true}},
      {Zone::right, is_canvas, {true, false}},
      {Zone::bottom, is_canvas, {true, false}},
      {Zone::top, is_canvas, {true, false, false}},
      {Zone::right, canvas_or_pages, {true}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << int(row.zone) << " " << row.want.size());
    EXPECT_EQ(edge_path(l, row.zone, row.counts), row.want);
    // Narrowing means exactly that the path differs from {true}, the whole part beside the dock,
    // so both functions have to agree on every row.
    EXPECT_EQ(edge_narrows(l, row.zone, row.counts), row.want != SplitPath{true});
  }
  Layout alone;
  alone.root = hsplit(dock(Side::start, {column({group({"props"})})}), tabs({"canvas"}));
  // canvas already is everything beside the dock, so there is nothing narrower to split.
  EXPECT_FALSE(edge_narrows(alone, Zone::right, is_canvas));
  EXPECT_EQ(edge_path(Layout{}, Zone::left, is_canvas), SplitPath{});
}

TEST(EdgeAnchor, PrefersTheWantedResultInTheMainTree) {
  const Layout l = fixture();
  // The flag is the predicate result wanted from the anchor. True finds canvas; false finds props,
  // the first panel that is not canvas. If no panel gives the wanted result, the first one serves
  // instead.
  EXPECT_EQ(edge_anchor(l, true, is_canvas, nothing), "canvas");
  EXPECT_EQ(edge_anchor(l, false, is_canvas, nothing), "props");
  EXPECT_EQ(edge_anchor(l, true, [](std::string_view p) { return p == "colour"; }, nothing), "props")
      << "floating panels are no candidates";
  // The last predicate rules panels out. With all but canvas excluded, canvas is chosen even
  // though its result is not the wanted one.
  EXPECT_EQ(edge_anchor(l, false, is_canvas, [](std::string_view p) { return p != "canvas"; }), "canvas");
  EXPECT_EQ(edge_anchor(Layout{}, true, is_canvas, nothing), std::nullopt);
}

TEST(PlacementForZone, FollowsWhereTheAnchorSits) {
  Layout l = fixture();
  Layout end;
  end.root = hsplit(tabs({"canvas"}), dock(Side::end, {column({group({"e"})})}));
  struct Row {
    const Layout* layout;
    const char* anchor;
    Zone zone;
    bool mirror;
    std::optional<Placement> want;
  };
  // Beside a dock panel, left and right mean columns, and the flag says whether the new one comes
  // after. Columns are listed from the outer edge inwards, so after is right in a start dock and
  // left in an end dock. Mirroring swaps the two sides; top, bottom and centre have no mirrored
  // rows here.
  const Row rows[] = {
      {&l, "nope", Zone::left, false, std::nullopt},
      {&l, "canvas", Zone::top, false, Placement::Split{Zone::top}},
      {&l, "colour", Zone::center, false, Placement::Split{Zone::center}},
      {&l, "props", Zone::top, false, Placement::Group{false, std::nullopt}},
      {&l, "props", Zone::bottom, false, Placement::Group{true, std::nullopt}},
      {&l, "props", Zone::center, false, Placement::Split{Zone::center}},
      {&l, "props", Zone::left, false, Placement::Column{false}},
      {&l, "props", Zone::right, false, Placement::Column{true}},
      {&l, "props", Zone::right, true, Placement::Column{false}},
      {&end, "e", Zone::right, false, Placement::Column{false}},
      {&end, "e", Zone::left, false, Placement::Column{true}},
      {&end, "e", Zone::left, true, Placement::Column{false}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.anchor << " " << int(row.zone) << " " << row.mirror);
    EXPECT_EQ(placement_for_zone(*row.layout, row.anchor, row.zone, row.mirror), row.want);
  }
}

TEST(DockPath, FindsEachSide) {
  const Layout l = fixture();
  EXPECT_EQ(dock_path(l, Side::start), SplitPath{false});
  // A side without a dock gives no path, which differs from the empty path that names the root.
  EXPECT_EQ(dock_path(l, Side::end), std::nullopt);
  EXPECT_EQ(dock_path(Layout{}, Side::start), std::nullopt);
}

TEST(SameArrangement, IgnoresOnlyWhatItSays) {
  const auto with = [](const std::function<void(Layout&)>& change) {
    Layout l = fixture();
    change(l);
    return l;
  };
  // The part beside the dock: the split of {canvas over stack} and pages.
  const auto centre = [](Layout& l) -> Node& { return *std::get<Split>(l.root->kind).second; };
  struct Row {
    const char* name;
    Layout other;
    bool same;
  };
  const Row rows[] = {
      {"split sizes", with([&](Layout& l) { std::get<Split>(centre(l).kind).size = SplitSize::fixed_second(9); }), true},
      {"nesting within a same-axis chain",
       with([&](Layout& l) {
         // H{ V{canvas, stack}, pages } inside H{dock, ...} becomes H{ H{dock, V{...}}, pages }.
         Node dock_node = std::move(*std::get<Split>(l.root->kind).first);
         Node v = std::move(*std::get<Split>(centre(l).kind).first);
         Node pages = std::move(*std::get<Split>(centre(l).kind).second);
         l.root = hsplit(hsplit(std::move(dock_node), std::move(v)), std::move(pages));
       }),
       true},
      {"a column's width and a stack's heights", with([&](Layout& l) {
         std::get<Dock>(std::get<Split>(l.root->kind).first->kind).columns[0].width = 50;
         std::get<Stack>(std::get<Split>(std::get<Split>(centre(l).kind).first->kind).second->kind).entries[0].height = 1;
       }),
       true},
      {"a window's rectangle", with([](Layout& l) { l.floating[0].rect = {5, 5, 5, 5}; }), true},
      {"an active tab", with([](Layout& l) { std::get<Dock>(std::get<Split>(l.root->kind).first->kind).columns[0].groups[0].active = 1; }),
       false},
      {"a stack entry's open flag",
       with([&](Layout& l) {
         std::get<Stack>(std::get<Split>(std::get<Split>(centre(l).kind).first->kind).second->kind).entries[1].open = true;
       }),
       false},
      {"an axis", with([&](Layout& l) { std::get<Split>(std::get<Split>(centre(l).kind).first->kind).axis = SplitAxis::horizontal; }),
       false},
      {"a window's minimised flag", with([](Layout& l) { l.floating[0].minimized = true; }), false},
      {"a window's id", with([](Layout& l) { l.floating[0].id += 1; }), false},
      {"no main tree", with([](Layout& l) { l.root.reset(); }), false},
  };
  const Layout l = fixture();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Layout twin = row.other;
    // Gives the twin the reference's window id, so that a row differs only in what its name says.
    // The row about the id keeps its own, or there would be nothing to find.
    twin.floating[0].id = row.name == std::string_view("a window's id") ? twin.floating[0].id : l.floating[0].id;
    EXPECT_EQ(same_arrangement(l, twin), row.same);
    // Asked both ways round, since the comparison should not depend on which layout comes first.
    EXPECT_EQ(same_arrangement(twin, l), row.same);
  }
}

// A balanced tree of same-axis splits reduces to one chain far deeper than the depth limit: the
// comparison walks the chains without building them, and the shape is freed without recursion.
TEST(Shape, ReducesChainsToEvenRightLeaningOnes) {
  // Pairs neighbours round by round: 7 levels start from 128 leaves, p0 to p127, and halve to a
  // single root. The count is a power of two, so no round leaves a node without a partner, and the
  // leaves keep their order.
  const auto balanced = [](int levels) {
    std::vector<Node> row;
    for (int i = 0; i < (1 << levels); ++i) row.push_back(tabs({"p" + std::to_string(i)}));
    while (row.size() > 1) {
      std::vector<Node> up;
      for (std::size_t i = 0; i + 1 < row.size(); i += 2)
        up.push_back(hsplit(std::move(row[i]), std::move(row[i + 1]), SplitSize::ratio(0.2f)));
      row = std::move(up);
    }
    return std::move(row.front());
  };
  Layout a, b;
  a.root = balanced(7);
  Node chain = tabs({"p127"});
  // Built from the right end, so p0 is outermost and each split holds one leaf and the rest. The
  // leaves are in the same order as in the balanced tree, but the nesting is 127 deep instead of
  // 7, and the sizes differ too.
  for (int i = 126; i >= 0; --i) chain = hsplit(tabs({"p" + std::to_string(i)}), std::move(chain), SplitSize::fixed_first(3));
  b.root = std::move(chain);
  ASSERT_TRUE(a.validate());
  EXPECT_FALSE(b.validate()) << "the chain itself is past the depth limit";
  EXPECT_TRUE(same_arrangement(a, a));
  EXPECT_TRUE(same_arrangement(a, b));
  const Layout s = shape(a);
  const Node* n = &*s.root;
  std::size_t depth = 0;
  // Follows the second children down. Each first child has to be a leaf, and 128 leaves need 127
  // splits, which is the depth expected at the end.
  while (const auto* split = std::get_if<Split>(&n->kind)) {
    EXPECT_EQ(split->size, SplitSize::ratio(0.5f));
    EXPECT_TRUE(std::holds_alternative<Tabs>(split->first->kind));
    n = split->second.get();
    ++depth;
  }
  EXPECT_EQ(depth, 127u);

  // Past the depth limit (never validated) the reduction faults instead of running off the stack.
  Layout deep;
  Node nested = tabs({"last"});
  for (int i = 0; i < 70; ++i)
    nested = i % 2 ? hsplit(tabs({"h" + std::to_string(i)}), std::move(nested))
                   : vsplit(tabs({"v" + std::to_string(i)}), std::move(nested));
  deep.root = std::move(nested);
  EXPECT_THROW((void)shape(deep), base::Fault);
  EXPECT_THROW((void)same_arrangement(deep, deep), base::Fault);

  Layout f = fixture();
  // Set so that the check below shows the shape dropping it: the wanted window has no native
  // rectangle.
  f.floating[0].native = Bounds{1, 1, 1, 1};
  const Layout fs = shape(f);
  Layout want;
  // A shape keeps the panels, the groups and the open flags but clears the sizes: the column's
  // width becomes 0 and the stack entry loses its height of 100.
  Column c = column({group({"props", "layers"}), group({"swatches"})}, 0.0f);
  want.root = hsplit(dock(Side::start, {c}), hsplit(vsplit(tabs({"canvas"}), stack({{"notes", true, {}}, {"find", false, {}}})),
                                                   tabs({"pages"})));
  Floating w;
  w.root = tabs({"colour"});
  want.floating.push_back(w);
  EXPECT_EQ(dump(*fs.root), dump(*want.root));
  EXPECT_TRUE(fs.floating[0] == want.floating[0]);
  // The id is kept, since a window's identity is part of an arrangement while its position is not.
  EXPECT_EQ(fs.floating[0].id, f.floating[0].id);
}

}  // namespace
}  // namespace vt::ui::docking
