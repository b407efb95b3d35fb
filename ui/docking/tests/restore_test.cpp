// Restoring a panel closed by `Close`: the six ways back, the size and stack state it comes back
// with, and the refusals that leave the layout as it was.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <variant>

#include "ui/docking/apply.h"
#include "ui/docking/json.h"
#include "ui/docking/restore.h"
#include "ui/docking/tests/layouts.h"

namespace vt::ui::docking {
namespace {

using namespace kit;

// NaN makes every ordered comparison false, so a check that only rejects values below or above a
// limit would let it through.
constexpr float k_nan = std::numeric_limits<float>::quiet_NaN();
constexpr Bounds k_rect{100, 100, 300, 200};

// A row: a layout, the panel closed from it, what happens to the layout while the panel is away,
// how its remembered location is altered, and what restoring gives: a layout or an error.
struct Row {
  std::string name;
  Layout layout;
  PanelId panel;
  // A layout here must equal the result in full, order of windows and active tabs included. An
  // error also demands that the layout is unchanged.
  std::variant<Layout, DockError> expected;
  // Runs on the layout after the close and before the restore, and must leave it valid.
  std::function<void(Layout&)> meanwhile = {};
  // Runs on the location before the close; the layout never sees this change.
  std::function<void(Location&)> stored = {};
};

Layout main_only(Node root) {
  Layout l;
  l.root = std::move(root);
  return l;
}

// Appends at the end, and the order counts when layouts are compared.
Layout with_window(Layout l, Floating w) {
  l.floating.push_back(std::move(w));
  return l;
}

// Takes each row through the round trip: read the location, close, disturb, restore, compare. A
// failed ASSERT returns from this function, so the rows after it are not run; one inside a row's
// own lambda only leaves that lambda.
void run(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(row.layout.validate()) << dump(row.layout);
    // Must be read before the close, because a panel that is gone has no location.
    auto location = row.layout.location(row.panel);
    ASSERT_TRUE(location.has_value()) << message(location.error());
    if (row.stored) row.stored(*location);
    // The rows are const, so each one works on a copy.
    Layout l = row.layout;
    ASSERT_TRUE(l.apply(Action::Close{row.panel}).has_value());
    if (row.meanwhile) row.meanwhile(l);
    ASSERT_TRUE(l.validate()) << dump(l);
    // Taken after `meanwhile`, so a refusal is measured against the layout that `restore` was
    // given, not the one the row began with.
    const Layout before = l;
    const auto r = l.restore(row.panel, *location);
    if (const auto* e = std::get_if<DockError>(&row.expected)) {
      ASSERT_FALSE(r.has_value()) << dump(l);
      EXPECT_EQ(message(r.error()), message(*e));
      EXPECT_TRUE(l == before) << dump(l);
      // The text form is compared too, which catches a difference that shows in the text but not
      // in the equality test.
      EXPECT_EQ(layout_text(l), layout_text(before));
      continue;
    }
    ASSERT_TRUE(r.has_value()) << message(r.error()) << "\n" << dump(l);
    EXPECT_TRUE(l == std::get<Layout>(row.expected)) << dump(l) << "wanted\n" << dump(std::get<Layout>(row.expected));
  }
}

// `b` starts as the active tab, at index 1, with a neighbour on each side.
Layout three_tabs() { return main_only(hsplit(tabs({"a", "b", "c"}, 1), tabs({"canvas"}))); }

TEST(Restore, TakesTheFirstWayBackThatFits) {
  const Layout two_windows = with_window(with_window(main_only(tabs({"canvas"})), window(tabs({"colour"}), k_rect)),
                                         window(tabs({"x", "y"}), {500, 100, 200, 200}));
  // The split's 180 equals the column's width. Closing `props` takes the dock away, so getting
  // this same layout back means the new split was sized from the remembered width.
  const Layout one_dock = main_only(hsplit(dock(Side::start, {column({group({"props"})}, 180)}), tabs({"canvas"}),
                                           SplitSize::fixed_first(180)));
  // 380 is the sum of the two column widths, 180 and 200.
  const Layout two_columns = main_only(hsplit(
      dock(Side::start, {column({group({"props"})}, 180), column({group({"layers"})}, 200)}), tabs({"canvas"}),
      SplitSize::fixed_first(380)));
  const Layout two_groups =
      main_only(hsplit(dock(Side::start, {column({group({"props"}), group({"layers"})})}), tabs({"canvas"}),
                       SplitSize::fixed_first(240)));
  // Closing `info` leaves the split of `a` and `b` as the root, and that is the subtree its
  // siblings name.
  const Layout beside = main_only(hsplit(tabs({"info"}), vsplit(tabs({"a"}), tabs({"b"})), SplitSize::fixed_first(120)));
  // A tab that comes back becomes the active one: `c` returns at index 2 although its row had set
  // index 1. The siblings must match a whole subtree. With `a` over the leaf of `b` and `c`, no
  // subtree holds just `a` and `b`, so `info` splits off the leaf of `a` alone and still gets its
  // 120.
  run({
      {"a window's only panel comes back as a window at the old rectangle, listed last", two_windows, "colour",
       with_window(with_window(main_only(tabs({"canvas"})), window(tabs({"x", "y"}), {500, 100, 200, 200})),
                   window(tabs({"colour"}), k_rect))},
      {"a window panel whose anchor left the windows floats at the old rectangle",
       with_window(main_only(tabs({"canvas"})), window(tabs({"x", "y"}), k_rect)), "y",
       with_window(main_only(hsplit(tabs({"canvas"}), tabs({"x"}))), window(tabs({"y"}), k_rect)),
       [](Layout& l) { ASSERT_TRUE(l.apply(Action::Move{"x", "canvas", Placement::Split{Zone::right}})); }},
      {"the main tree's only panel into an empty main tree", main_only(tabs({"canvas"})), "canvas",
       main_only(tabs({"canvas"}))},
      {"the main tree's only panel, the tree filled meanwhile", main_only(tabs({"canvas"})), "canvas",
       DockError::missing_destination, [](Layout& l) { l.root = tabs({"other"}); }},
      {"a dock's only panel: a new dock on its side with the old width", one_dock, "props", one_dock},
      {"a dock's only panel: the first column of the dock now there", one_dock, "props",
       main_only(hsplit(dock(Side::start, {column({group({"props"})}, 180), column({group({"layers"})}, 90)}),
                        tabs({"canvas"}), SplitSize::fixed_first(90))),
       [](Layout& l) {
         // The dock now there has one column of 90. `props` joins it with its remembered 180,
         // while the split keeps its own 90.
         l.root = hsplit(dock(Side::start, {column({group({"layers"})}, 90)}), tabs({"canvas"}),
                         SplitSize::fixed_first(90));
       }},
      {"a dock group above the group that followed it", two_groups, "props", two_groups},
      {"a dock column before the column that followed it", two_columns, "props", two_columns},
      {"a dock group whose anchor left", two_groups, "props", DockError::missing_destination,
       [](Layout& l) { ASSERT_TRUE(l.apply(Action::Close{"layers"})); }},
      {"beside the sibling subtree with the old size", beside, "info", beside},
      {"beside the sibling subtree wherever it went", beside, "info",
       main_only(vsplit(tabs({"canvas"}), hsplit(tabs({"info"}), vsplit(tabs({"a"}), tabs({"b"})),
                                                 SplitSize::fixed_first(120)))),
       [](Layout& l) { l.root = vsplit(tabs({"canvas"}), std::move(*l.root)); }},
      {"no subtree holds the siblings: split off the anchor's leaf, resized", beside, "info",
       main_only(vsplit(hsplit(tabs({"info"}), tabs({"a"}), SplitSize::fixed_first(120)), tabs({"b", "c"}))),
       [](Layout& l) { l.root = vsplit(tabs({"a"}), tabs({"b", "c"})); }},
      {"a middle tab before the one that followed it", three_tabs(), "b", three_tabs()},
      {"the last tab at the end", three_tabs(), "c",
       main_only(hsplit(tabs({"a", "b", "c"}, 2), tabs({"canvas"}))),
       [](Layout& l) { std::get<Tabs>(std::get<Split>(l.root->kind).first->kind).active = 1; }},
      {"the following tab left the group: at the end", three_tabs(), "b",
       main_only(hsplit(tabs({"a", "b"}, 1), tabs({"canvas", "c"}, 1))),
       [](Layout& l) { ASSERT_TRUE(l.apply(Action::Move{"c", "canvas", Placement::Tab{}})); }},
      {"a stack entry comes back closed with its height", main_only(vsplit(tabs({"canvas"}),
                                                                             stack({{"n", true, 80.0f}, {"f", false, 50.0f}}))),
       "f", main_only(vsplit(tabs({"canvas"}), stack({{"n", true, 80.0f}, {"f", false, 50.0f}})))},
      {"a remembered stack entry comes back as a stack even as a new leaf", beside, "info",
       main_only(hsplit(stack({{"info", false, 40.0f}}), vsplit(tabs({"a"}), tabs({"b"})), SplitSize::fixed_first(120))),
       {}, [](Location& s) { s.stack = StackLocation{false, 40.0f}; }},
  });
}

TEST(Restore, RefusesAndLeavesTheLayout) {
  const Layout beside = main_only(hsplit(tabs({"info"}), vsplit(tabs({"a"}), tabs({"b"}))));
  // Returns its argument as it came; it turns the lambda into the type of the `stored` field and
  // marks the rows whose location is spoiled.
  const auto bad = [](std::function<void(Location&)> f) { return f; };
  // The `bad` rows leave the layout valid, so the refusal has to come from `restore` itself.
  // `info` was never in a dock, a stack or a window, yet bad values for those are refused, so the
  // parts its way back does not need are checked as well. 1,000,001 is exact as a float, so that
  // row really lies past the bound.
  run({
      {"a panel already there", beside, "info", DockError::duplicate_panel,
       [](Layout& l) { ASSERT_TRUE(l.apply(Action::OpenAt{"info", "a", Placement::Tab{}})); }},
      {"a split size not finite", beside, "info", DockError::invalid_geometry, {},
       bad([](Location& s) { s.size = SplitSize::ratio(k_nan); })},
      {"a stack height out of range", beside, "info", DockError::invalid_geometry, {},
       bad([](Location& s) { s.stack = StackLocation{true, -1.0f}; })},
      {"a group height not finite", beside, "info", DockError::invalid_geometry, {},
       bad([](Location& s) { s.group = GroupLocation{false, k_nan, std::nullopt}; })},
      {"a column width of 0", beside, "info", DockError::invalid_geometry, {},
       bad([](Location& s) { s.group = GroupLocation{false, {}, ColumnLocation{Side::start, 0.0f}}; })},
      {"a column width past 1,000,000", beside, "info", DockError::invalid_geometry, {},
       bad([](Location& s) { s.group = GroupLocation{false, {}, ColumnLocation{Side::start, 1'000'001.0f}}; })},
      {"an icon width not finite", beside, "info", DockError::invalid_geometry, {},
       bad([](Location& s) { s.group = GroupLocation{false, {}, ColumnLocation{Side::start, 10.0f, true, k_nan}}; })},
      {"a window rectangle not finite", beside, "info", DockError::invalid_geometry, {},
       bad([](Location& s) { s.floating = Bounds{0, 0, k_nan, 10}; })},
      {"an anchor that left", beside, "info", DockError::missing_destination,
       [](Layout& l) { l.root = tabs({"b"}); }},
      {"siblings without the anchor", beside, "info", DockError::unsupported_placement, {},
       bad([](Location& s) { s.sibling = {"b"}; })},
      {"repeated siblings", beside, "info", DockError::unsupported_placement, {},
       bad([](Location& s) { s.sibling = {"a", "a"}; })},
      {"more siblings than the limit", beside, "info", DockError::limit_exceeded, {}, bad([](Location& s) {
         // These are copies of one name, which alone would be refused as repeated siblings.
         // Getting the limit error shows that the count is checked first.
         s.sibling.assign(k_max_sibling + 1, "a");
       })},
  });
}

TEST(Restore, TheSiblingLimitIsExact) {
  // 4,096 distinct siblings pass the count (and fail later for not being the subtree's panels only
  // when they are not); one more is refused before anything is looked at.
  Layout l = main_only(hsplit(tabs({"info"}), tabs({"a"})));
  ASSERT_TRUE(l.apply(Action::Close{"info"}));
  // Built by hand, since a layout of two panels could not yield this many siblings. No split size
  // is given, and the result must still equal a split of the default size.
  Location s{std::nullopt, "a", Placement::Split{Zone::left}, std::nullopt, std::nullopt, {}, std::nullopt};
  // Adds one name fewer than the limit, `s0` to `s4094` for a limit of 4,096; the anchor `a` fills
  // the last slot, as siblings without the anchor are refused.
  for (std::size_t i = 0; i + 1 < k_max_sibling; ++i) s.sibling.push_back("s" + std::to_string(i));
  s.sibling.push_back("a");
  // The restore goes into a copy, so `info` is still absent from `l` for the second call, which
  // can then fail only for the count.
  Layout at_limit = l;
  // None of the `s` names is in the layout, and that is no error: `info` is split off the leaf of
  // `a`.
  ASSERT_TRUE(at_limit.restore("info", s).has_value());
  EXPECT_TRUE(at_limit == main_only(hsplit(tabs({"info"}), tabs({"a"}))));
  s.sibling.push_back("one more");
  EXPECT_EQ(l.restore("info", s).error(), DockError::limit_exceeded);
}

}  // namespace
}  // namespace vt::ui::docking
