/*
 * Checks the rules that a docking layout has to keep and how its tree behaves as a value. Small
 * builders make layouts with one chosen property, and a table runs them through validate() on both
 * sides of each bound, expecting either success or one particular error. The later tests cover the
 * order in which faults are found, listing and searching panels, equality, deep copies, and
 * freeing trees far deeper than the depth limit. The last ones pin window ids drawn from several
 * threads, the geometry and permission rules, and the order of the action vocabulary. Many cases
 * hold a second fault on purpose, so the order of the checks is part of what they test.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <thread>

#include "base/fault.h"
#include "ui/docking/model.h"
#include "ui/docking/places.h"
#include "ui/docking/tests/layouts.h"
#include "ui/docking/vocabulary.h"

namespace vt::ui::docking {
namespace {

using namespace kit;

constexpr float k_nan = std::numeric_limits<float>::quiet_NaN();
constexpr float k_inf = std::numeric_limits<float>::infinity();
// The next float above 1, so a ratio check that is loose by even one step fails. It is const
// because std::nextafter is constexpr only from C++23.
const float k_past_ratio = std::nextafter(1.0f, 2.0f);
// Floats of this size are 0.0625 apart, so this is 1,000,000.0625, the smallest float over the
// limit.
const float k_past_max = std::nextafter(1'000'000.0f, 2'000'000.0f);

// Numbers the ids from `from` on: names("a", 2048, 2048) gives a2048 to a4095, which does not
// overlap names("a", 2048).
std::vector<PanelId> names(std::string_view prefix, std::size_t n, std::size_t from = 0) {
  std::vector<PanelId> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(fmt::format("{}{}", prefix, from + i));
  return out;
}

Layout main_only(Node root) {
  Layout l;
  l.root = std::move(root);
  return l;
}

// `depth` nested splits, each the first child of the one above; the deepest leaf sits at `depth`.
Node nested_splits(std::size_t depth, SplitAxis axis = SplitAxis::vertical) {
  Node n = tabs({"deepest"});
  // Builds from the bottom up, each pass wrapping the tree so far as a first child. The side
  // leaves get distinct names, since a repeated one would bring in a duplicate_panel fault beside
  // the depth under test.
  for (std::size_t i = 0; i < depth; ++i)
    n = Node(Split(axis, SplitSize::ratio(0.5f), std::move(n), tabs({fmt::format("side{}", i)})));
  return n;
}

// A balanced tree of `leaves` one-panel tab leaves: 2 × leaves − 1 nodes.
Node balanced(std::size_t leaves, std::size_t from = 0) {
  // Ends the recursion, so `leaves` must be at least 1: with 0 the halves would stay 0 without
  // end.
  if (leaves == 1) return tabs({fmt::format("b{}", from)});
  const std::size_t half = leaves / 2;
  // The right half starts its names at from + half, which keeps the ids unique: balanced(3) gives
  // b0 on the left, then b1 and b2 on the right. Halving keeps the tree shallow, with 12 levels of
  // splits for 4,096 leaves, so node counts can be tested well inside the depth limit.
  return hsplit(balanced(half, from), balanced(leaves - half, from + half));
}

// Each window gets a panel name of its own and the builder's default rectangle, so the number of
// windows is the only thing that can be refused.
Layout windows(std::size_t n) {
  Layout l;
  for (std::size_t i = 0; i < n; ++i) l.floating.push_back(window(tabs({fmt::format("w{}", i)})));
  return l;
}

Layout with_window(Floating w) {
  Layout l;
  l.floating.push_back(std::move(w));
  return l;
}

Floating window_at(Bounds rect) { return window(tabs({"f"}), rect); }

Layout stack_with_height(std::optional<float> h) { return main_only(stack({{"s", true, h}})); }

Layout split_sized(SplitSize size) { return main_only(hsplit(tabs({"a"}), tabs({"b"}), size)); }

// A dock may stand at the root, so the placement is legal and the two widths alone decide the
// outcome.
Layout column_width(float width, std::optional<float> iconic = std::nullopt) {
  Column c = column({group({"g"})}, width);
  c.iconic_width = iconic;
  return main_only(dock(Side::start, {c}));
}

// The window's own rectangle is valid, which leaves the scale and the optional size as the values
// under test.
Layout monitor(float scale, std::optional<Extent> size = std::nullopt) {
  Floating w = window_at({0, 0, 10, 10});
  w.monitor = Monitor{"DP-1", {0, 0, 1920, 1080}, scale};
  w.monitor_size = size;
  return with_window(std::move(w));
}

// One layout and what validate() must say of it, where no error means the layout is valid. The
// layout is made by a function, so the large ones exist only while their own case runs.
struct ValidateCase {
  const char* name;
  std::function<Layout()> make;
  std::optional<DockError> error;
};

// Bounds come in pairs, the last accepted value and the first refused one. A new limit needs both,
// since either alone would also pass with a wrong bound.
const ValidateCase k_validate_cases[] = {
    {"empty layout", [] { return Layout{}; }, std::nullopt},
    {"tabs without panels", [] { return main_only(tabs({})); }, DockError::invalid_geometry},
    {"stack without entries", [] { return main_only(stack({})); }, DockError::invalid_geometry},
    {"dock without columns", [] { return main_only(dock(Side::start, {})); }, std::nullopt},
    {"column without groups", [] { return main_only(dock(Side::end, {column({})})); }, DockError::invalid_geometry},
    {"dock group without panels", [] { return main_only(dock(Side::end, {column({group({})})})); },
     DockError::invalid_geometry},
    {"active on the last tab", [] { return main_only(tabs({"a", "b"}, 1)); }, std::nullopt},
    {"active past the tabs", [] { return main_only(tabs({"a", "b"}, 2)); }, DockError::active_out_of_bounds},
    {"active past a dock group", [] { return main_only(dock(Side::start, {column({group({"a"}, 1)})})); },
     DockError::active_out_of_bounds},
    {"a panel twice in one group", [] { return main_only(tabs({"a", "a"})); }, DockError::duplicate_panel},
    {"a panel in the main tree and a window",
     [] {
       // Neither tree repeats a panel within itself, so only a check that spans the main tree and
       // the windows can find the second "a".
       Layout l = main_only(stack({{"a", true, {}}}));
       l.floating.push_back(window(tabs({"b", "a"})));
       return l;
     },
     DockError::duplicate_panel},
    {"docks on both outer edges",
     [] {
       // Both docks are reached through horizontal splits alone, the start dock as a first child
       // and the end dock as a second child twice over, which makes both placements legal.
       return main_only(hsplit(dock(Side::start, {}), hsplit(tabs({"c"}), dock(Side::end, {column({group({"e"})})}))));
     },
     std::nullopt},
    {"a start dock as a second child",
     [] { return main_only(hsplit(tabs({"c"}), dock(Side::start, {}))); }, DockError::unsupported_placement},
    {"an end dock as a first child",
     [] { return main_only(hsplit(dock(Side::end, {}), tabs({"c"}))); }, DockError::unsupported_placement},
    {"a dock under a vertical split",
     [] { return main_only(vsplit(dock(Side::start, {}), tabs({"c"}))); }, DockError::unsupported_placement},
    {"a second end dock",
     [] { return main_only(hsplit(tabs({"c"}), hsplit(dock(Side::end, {}), dock(Side::end, {})))); },
     DockError::unsupported_placement},
    {"a dock in a floating window", [] { return with_window(window(hsplit(dock(Side::start, {}), tabs({"c"})))); },
     DockError::unsupported_placement},
    {"64 nested splits", [] { return main_only(nested_splits(64)); }, std::nullopt},
    {"65 nested splits", [] { return main_only(nested_splits(65)); }, DockError::limit_exceeded},
    {"64 nested splits in a window", [] { return with_window(window(nested_splits(64))); }, std::nullopt},
    {"65 nested splits in a window", [] { return with_window(window(nested_splits(65))); }, DockError::limit_exceeded},
    {"a split missing a child",
     [] {
       // The constructor asks for both children, so one is taken away afterwards.
       Split s(SplitAxis::horizontal, SplitSize::ratio(0.5f), tabs({"a"}), tabs({"b"}));
       s.second.reset();
       return main_only(Node(std::move(s)));
     },
     DockError::invalid_geometry},
    {"ratio 0", [] { return split_sized(SplitSize::ratio(0.0f)); }, std::nullopt},
    {"ratio -0", [] { return split_sized(SplitSize::ratio(-0.0f)); }, std::nullopt},
    {"ratio 1", [] { return split_sized(SplitSize::ratio(1.0f)); }, std::nullopt},
    {"ratio past 1", [] { return split_sized(SplitSize::ratio(k_past_ratio)); }, DockError::invalid_geometry},
    {"ratio below 0", [] { return split_sized(SplitSize::ratio(-0.001f)); }, DockError::invalid_geometry},
    {"ratio NaN", [] { return split_sized(SplitSize::ratio(k_nan)); }, DockError::invalid_geometry},
    {"fixed first 0", [] { return split_sized(SplitSize::fixed_first(0.0f)); }, std::nullopt},
    {"fixed second 1,000,000", [] { return split_sized(SplitSize::fixed_second(1'000'000.0f)); }, std::nullopt},
    {"fixed second past 1,000,000", [] { return split_sized(SplitSize::fixed_second(k_past_max)); },
     DockError::invalid_geometry},
    {"fixed first past 1", [] { return split_sized(SplitSize::fixed_first(k_past_ratio)); }, std::nullopt},
    {"stack height 0", [] { return stack_with_height(0.0f); }, std::nullopt},
    {"stack height 1,000,000", [] { return stack_with_height(1'000'000.0f); }, std::nullopt},
    {"stack height past 1,000,000", [] { return stack_with_height(k_past_max); }, DockError::invalid_geometry},
    {"stack height negative", [] { return stack_with_height(-1.0f); }, DockError::invalid_geometry},
    {"stack height infinite", [] { return stack_with_height(k_inf); }, DockError::invalid_geometry},
    {"dock group height negative",
     [] {
       Group g = group({"g"});
       g.height = -0.5f;
       return main_only(dock(Side::start, {column({g})}));
     },
     DockError::invalid_geometry},
    {"column width 0", [] { return column_width(0.0f); }, DockError::invalid_geometry},
    {"column width just above 0", [] { return column_width(std::numeric_limits<float>::denorm_min()); }, std::nullopt},
    {"column width 1,000,000", [] { return column_width(1'000'000.0f); }, std::nullopt},
    {"column width past 1,000,000", [] { return column_width(k_past_max); }, DockError::invalid_geometry},
    {"icon strip width 0", [] { return column_width(48.0f, 0.0f); }, DockError::invalid_geometry},
    {"icon strip width NaN", [] { return column_width(48.0f, k_nan); }, DockError::invalid_geometry},
    {"window width 0", [] { return with_window(window_at({0, 0, 0, 10})); }, DockError::invalid_geometry},
    {"window height negative", [] { return with_window(window_at({0, 0, 10, -1})); }, DockError::invalid_geometry},
    {"window at -1,000,000", [] { return with_window(window_at({-1'000'000, 0, 10, 10})); }, std::nullopt},
    {"window past 1,000,000", [] { return with_window(window_at({0, -k_past_max, 10, 10})); },
     DockError::invalid_geometry},
    {"window x infinite", [] { return with_window(window_at({k_inf, 0, 10, 10})); }, DockError::invalid_geometry},
    {"native rectangle of width 0",
     [] {
       Floating w = window_at({0, 0, 10, 10});
       w.native = Bounds{0, 0, 0, 10};
       return with_window(std::move(w));
     },
     DockError::invalid_geometry},
    {"monitor scale 0", [] { return monitor(0.0f); }, DockError::invalid_geometry},
    {"monitor scale tiny", [] { return monitor(std::numeric_limits<float>::denorm_min()); }, std::nullopt},
    {"monitor scale huge", [] { return monitor(1e30f); }, std::nullopt},
    {"monitor scale infinite", [] { return monitor(k_inf); }, DockError::invalid_geometry},
    {"monitor size 0", [] { return monitor(1.0f, Extent{0, 1080}); }, DockError::invalid_geometry},
    {"monitor size 1,000,000", [] { return monitor(1.0f, Extent{1'000'000, 1080}); }, std::nullopt},
    {"monitor size past 1,000,000", [] { return monitor(1.0f, Extent{1920, k_past_max}); },
     DockError::invalid_geometry},
    {"monitor of an empty rectangle",
     [] {
       // Scale and size are fine here, so the refusal can only come from the monitor's own
       // rectangle.
       Layout l = monitor(1.0f);
       l.floating[0].monitor->rect.height = 0;
       return l;
     },
     DockError::invalid_geometry},
    {"4096 floating windows", [] { return windows(4096); }, std::nullopt},
    // Refused before any tree is looked at: the main tree and the first window are malformed too.
    {"4097 floating windows",
     [] {
       Layout l = windows(4097);
       // If this tree or the first window's were walked before the windows are counted, its empty
       // tabs would give invalid_geometry instead.
       l.root = tabs({});
       l.floating[0].root = tabs({});
       return l;
     },
     DockError::limit_exceeded},
    // The list limits come before the checks of the entries, so each case breaks one of those
    // too: under the limit that is the error seen.
    {"4096 tabs, active past them", [] { return main_only(tabs(names("t", 4096), 5000)); },
     DockError::active_out_of_bounds},
    {"4097 tabs", [] { return main_only(tabs(names("t", 4097), 5000)); }, DockError::limit_exceeded},
    {"4096 group panels, active past them",
     [] { return main_only(dock(Side::start, {column({group(names("g", 4096), 5000)})})); },
     DockError::active_out_of_bounds},
    {"4097 group panels", [] { return main_only(dock(Side::start, {column({group(names("g", 4097), 5000)})})); },
     DockError::limit_exceeded},
    {"4096 stack entries, the first of a negative height",
     [] {
       std::vector<StackEntry> entries;
       for (const PanelId& p : names("s", 4096)) entries.push_back({p, true, {}});
       // The count is just within the limit, so the entries are looked at and this height is the
       // fault reported.
       entries[0].height = -1.0f;
       return main_only(stack(std::move(entries)));
     },
     DockError::invalid_geometry},
    {"4097 stack entries",
     [] {
       std::vector<StackEntry> entries;
       for (const PanelId& p : names("s", 4097)) entries.push_back({p, true, {}});
       // The same bad height as in the case before, but one entry too many: the list is refused
       // before its entries are read.
       entries[0].height = -1.0f;
       return main_only(stack(std::move(entries)));
     },
     DockError::limit_exceeded},
    {"4096 dock columns, the first of width 0",
     [] { return main_only(dock(Side::start, std::vector<Column>(4096, column({group({"c"})}, 0.0f)))); },
     DockError::invalid_geometry},
    {"4097 dock columns",
     [] { return main_only(dock(Side::start, std::vector<Column>(4097, column({group({"c"})}, 0.0f)))); },
     DockError::limit_exceeded},
    {"4096 panel ids", [] { return main_only(hsplit(tabs(names("a", 2048)), tabs(names("a", 2048, 2048)))); },
     std::nullopt},
    {"4097 panel ids",
     [] {
       // The two lists hold a0 to a2047 and a2048 to a4095, exactly 4,096 ids. The window's panel
       // is the 4,097th, so the limit counts the layout as a whole and not each tree.
       Layout l = main_only(hsplit(tabs(names("a", 2048)), tabs(names("a", 2048, 2048))));
       l.floating.push_back(window(tabs({"one more"})));
       return l;
     },
     DockError::limit_exceeded},
    // With the set full, a repeated id is refused as over the limit: fullness is checked first.
    {"a repeated id once the set is full",
     [] {
       Layout l = main_only(tabs(names("a", 4096)));
       // The list of 4,096 tabs is within its own limit and "a0" is already in the set, so both
       // duplicate_panel and limit_exceeded could be claimed here.
       l.floating.push_back(window(tabs({"a0"})));
       return l;
     },
     DockError::limit_exceeded},
    // 1 root + 1 dock + 3 for the column + 8,187 for the tree.
    {"8192 nodes",
     [] { return main_only(hsplit(dock(Side::start, {column({group({"x"}), group({"y"})})}), balanced(4094))); },
     std::nullopt},
    // 1 root + 1 dock + 8,191 for the tree, with 4,096 panels.
    {"8193 nodes", [] { return main_only(hsplit(dock(Side::start, {}), balanced(4096))); }, DockError::limit_exceeded},
    // A column counts its groups before they are looked at.
    {"a column reaching 8192 nodes, its groups empty",
     [] { return main_only(dock(Side::start, {column(std::vector<Group>(8190))})); }, DockError::invalid_geometry},
    {"a column reaching 8193 nodes", [] { return main_only(dock(Side::start, {column(std::vector<Group>(8191))})); },
     DockError::limit_exceeded},
};

TEST(Validate, ChecksEachLimitOnBothSides) {
  for (const ValidateCase& c : k_validate_cases) {
    // Adds the case's name to a failure, because the assertions below are the same lines for the
    // whole table.
    SCOPED_TRACE(c.name);
    const Layout l = c.make();
    const auto r = l.validate();
    if (c.error) {
      // An ASSERT leaves the whole test, so an unexpected success ends the run of the table here.
      // It has to, because the next line reads the error.
      ASSERT_FALSE(r.has_value());
      // Comparing the texts makes a failure readable. It is as strict as comparing the codes,
      // since the Messages test gives each code a different text.
      EXPECT_EQ(message(r.error()), message(*c.error));
    } else {
      // The message after << is evaluated only when the check fails, which is when r does hold an
      // error.
      EXPECT_TRUE(r.has_value()) << message(r.error());
    }
  }
}

TEST(Validate, ReportsTheFirstFailureInWalkOrder) {
  // The main tree is walked before the windows, `first` before `second`, a group's checks in
  // their fixed order.
  Layout l = main_only(hsplit(tabs({"a"}, 3), tabs({})));
  l.floating.push_back(window_at({0, 0, 0, 0}));
  EXPECT_EQ(l.validate().error(), DockError::active_out_of_bounds);
  // The same two faults with the children swapped. The other error now comes first, which shows
  // that the order of the walk decides and not a ranking of the errors.
  l.root = hsplit(tabs({}), tabs({"a"}, 3));
  EXPECT_EQ(l.validate().error(), DockError::invalid_geometry);
  l.root = tabs({"a"});
  // The window now repeats the main tree's panel and still has its empty rectangle. Mending the
  // rectangle below brings out the duplicate.
  l.floating[0].root = tabs({"a"});
  EXPECT_EQ(l.validate().error(), DockError::invalid_geometry) << "the window's rectangle before its tree";
  l.floating[0].rect = {0, 0, 1, 1};
  EXPECT_EQ(l.validate().error(), DockError::duplicate_panel);

  Group g = group({"x"}, 4);
  g.height = -1.0f;
  EXPECT_EQ(main_only(dock(Side::start, {column({g})})).validate().error(), DockError::invalid_geometry)
      << "a group's height before its active tab";
}

TEST(Messages, AreTheFixedTexts) {
  const std::pair<DockError, std::string_view> k_messages[] = {
      {DockError::limit_exceeded, "docking layout exceeds its size or depth limit"},
      {DockError::duplicate_panel, "panel occurs in more than one docking location"},
      {DockError::missing_panel, "source panel is not present in the docking layout"},
      {DockError::missing_destination, "docking destination is no longer present"},
      {DockError::active_out_of_bounds, "active docking tab is out of bounds"},
      {DockError::invalid_geometry, "docking geometry is not finite and bounded"},
      {DockError::unsupported_placement, "docking destination does not support this placement"},
      {DockError::not_permitted, "this panel does not allow the requested docking operation"},
      {DockError::newer_version, "docking data was saved by a newer version"},
  };
  // The position in the table must equal the value of the code, so a code inserted or moved in the
  // enumeration fails here even if its text is right.
  for (std::size_t code = 0; code < std::size(k_messages); ++code) {
    const auto [error, text] = k_messages[code];
    EXPECT_EQ(std::size_t(error), code);
    EXPECT_EQ(message(error), text);
  }
}

TEST(Panels, ListTheMainTreeFirstAndStopAtTheBounds) {
  // The panels are named in the order expected of the walk: first child before second, then a
  // dock's columns, and in each column its groups in turn. The closed stack entry "c" is listed
  // like the others.
  Layout l = main_only(hsplit(vsplit(tabs({"a", "b"}), stack({{"c", false, {}}})),
                              dock(Side::end, {column({group({"d"}), group({"e", "f"})}), column({group({"g"})})})));
  l.floating.push_back(window(hsplit(tabs({"w1"}), tabs({"w2"}))));
  l.floating.push_back(window(tabs({"w3"})));
  const std::vector<std::string_view> want{"a", "b", "c", "d", "e", "f", "g", "w1", "w2", "w3"};
  EXPECT_EQ(l.panels(), want);
  EXPECT_TRUE(l.contains("w2"));
  // Ids are compared exactly, so a capital letter makes another panel.
  EXPECT_FALSE(l.contains("W2"));
  EXPECT_EQ(l.floating[0].panels(), (std::vector<std::string_view>{"w1", "w2"}));
  EXPECT_TRUE(l.floating[0].contains("w2"));
  // A window searches only its own tree, and "w3" lives in the other window.
  EXPECT_FALSE(l.floating[0].contains("w3"));

  // These layouts are over the limits, so validate() would refuse them. Listing still answers, but
  // stops after 4,096 panels, whether they are spread over windows or sit in one group.
  EXPECT_EQ(windows(5000).panels().size(), 4096u);
  EXPECT_EQ(main_only(tabs(names("t", 5000))).panels().size(), 4096u);

  // A chain of `levels` splits, each with an empty leaf first: the panel at the bottom is node
  // 2 × levels + 1 of the walk, found only within 8,192 nodes.
  const auto chain = [](std::size_t levels) {
    Node n = tabs({"bottom"});
    for (std::size_t i = 0; i < levels; ++i) n = hsplit(tabs({}), std::move(n));
    return main_only(std::move(n));
  };
  // Each level costs two nodes, the split and its empty leaf. With 4,095 levels "bottom" is node
  // 8,191 and is found; with 4,096 it is node 8,193 and out of reach.
  EXPECT_TRUE(chain(4095).contains("bottom"));
  EXPECT_FALSE(chain(4096).contains("bottom"));
}

TEST(Floating, MakesFreshWindows) {
  const Floating a = Floating::single({"x", "y"}, 1, {1, 2, 3, 4});
  const Floating b = Floating::make(tabs({"x", "y"}, 1), {1, 2, 3, 4});
  EXPECT_NE(a.id, b.id);
  // The ids differ, as the line above shows, and the windows are still equal, because equality
  // leaves the id out.
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.root, tabs({"x", "y"}, 1));
  EXPECT_EQ(a.rect, (Bounds{1, 2, 3, 4}));
  EXPECT_FALSE(a.native || a.monitor || a.monitor_size || a.minimized);
}

TEST(Equality, IgnoresOnlyWindowIds) {
  Layout a = main_only(hsplit(tabs({"a"}), stack({{"s", true, 10.0f}}), SplitSize::fixed_first(200)));
  a.floating.push_back(window(tabs({"w"})));
  // The monitor has no name, so that the change to "" below tests that an absent name and an empty
  // one differ.
  a.floating[0].monitor = Monitor{std::nullopt, {0, 0, 100, 100}, 2.0f};
  Layout b = a;
  // Flipping every bit gives an id that is certain to differ from the first.
  b.floating[0].id = ~a.floating[0].id;
  EXPECT_EQ(a, b);

  // Each change touches one thing and leaves the rest alone: the split size, for example, keeps
  // its value of 200 and changes only from the first child to the second. A field left out of the
  // comparison shows up under its own name.
  const std::pair<const char*, std::function<void(Layout&)>> k_changes[] = {
      {"minimised", [](Layout& l) { l.floating[0].minimized = true; }},
      {"rectangle", [](Layout& l) { l.floating[0].rect.x += 1; }},
      {"native", [](Layout& l) { l.floating[0].native = Bounds{0, 0, 1, 1}; }},
      {"monitor name", [](Layout& l) { l.floating[0].monitor->name = ""; }},
      {"monitor size", [](Layout& l) { l.floating[0].monitor_size = Extent{1, 1}; }},
      {"window tree", [](Layout& l) { l.floating[0].root = tabs({"w", "v"}); }},
      {"split size kind", [](Layout& l) { std::get<Split>(l.root->kind).size.kind = SplitSize::Kind::fixed_second; }},
      {"stack height", [](Layout& l) { std::get<Split>(l.root->kind).second = std::make_unique<Node>(stack({{"s", true, {}}})); }},
      {"no main tree", [](Layout& l) { l.root.reset(); }},
      {"another window", [](Layout& l) { l.floating.insert(l.floating.begin(), window(tabs({"first"}))); }},
  };
  for (const auto& [name, change] : k_changes) {
    SCOPED_TRACE(name);
    // A new copy for every change, so that the changes do not add up and hide one another.
    Layout c = a;
    change(c);
    EXPECT_NE(a, c);
    EXPECT_NE(c, a);
  }
  // Floats compare by value.
  EXPECT_EQ(split_sized(SplitSize::ratio(0.0f)), split_sized(SplitSize::ratio(-0.0f)));
  // NaN does not equal itself, so a layout holding one differs even from an identical layout.
  // Validation keeps such values out.
  EXPECT_NE(split_sized(SplitSize::ratio(k_nan)), split_sized(SplitSize::ratio(k_nan)));
}

TEST(Copy, IsDeepAndIndependent) {
  Layout a = main_only(hsplit(tabs({"a"}), vsplit(tabs({"b"}), dock(Side::end, {column({group({"d"})})}))));
  Layout b = a;
  // Reaches the vertical split one level down, because a copy that shared its subtrees would still
  // pass a check of the root alone.
  auto& inner = std::get<Split>(std::get<Split>(b.root->kind).second->kind);
  std::get<Tabs>(inner.first->kind).panels[0] = "changed";
  EXPECT_EQ(std::get<Tabs>(std::get<Split>(std::get<Split>(a.root->kind).second->kind).first->kind).panels[0], "b");
  EXPECT_NE(a, b);
  // Here the target already holds a tree, which the assignment has to replace as a whole, the
  // changed panel included.
  b = a;
  EXPECT_EQ(a, b);
  // Assigning a node one of its own children, by copy and by move.
  Node n = hsplit(tabs({"x"}), hsplit(tabs({"y"}), tabs({"z"})));
  // The source is part of the tree being replaced, so it must be secured before the old tree is
  // freed. From x beside (y, z) this leaves (y, z), and the move below leaves y.
  n = *std::get<Split>(n.kind).second;
  EXPECT_EQ(n, hsplit(tabs({"y"}), tabs({"z"})));
  n = std::move(*std::get<Split>(n.kind).first);
  EXPECT_EQ(n, tabs({"y"}));
  Split s(SplitAxis::vertical, SplitSize::ratio(0.25f), tabs({"p"}), hsplit(tabs({"q"}), tabs({"r"})));
  // The same hazard one layer down, for a Split that takes over its own second child. Axis and
  // size come along too: vertical at 0.25 becomes horizontal at 0.5.
  s = std::move(std::get<Split>(s.second->kind));
  EXPECT_EQ(Node(std::move(s)), hsplit(tabs({"q"}), tabs({"r"})));
}

TEST(Copy, FaultsBeyondTheDepthLimitInsteadOfRecursing) {
  // The depth limit is the one validate() uses: 64 nested splits can be copied and compared, and
  // one more throws a Fault.
  const Node at_limit = nested_splits(64);
  const Node past = nested_splits(65);
  EXPECT_NO_THROW({ Node copy = at_limit; });
  EXPECT_NO_THROW({ [[maybe_unused]] bool same = at_limit == at_limit; });
  EXPECT_THROW({ Node copy = past; }, base::Fault);
  // Both sides are the same object and it still throws, so equality really walks the tree and
  // takes no shortcut for identical addresses.
  EXPECT_THROW({ [[maybe_unused]] bool same = past == past; }, base::Fault);
  // Equality stops at the first difference, before the depth is reached.
  EXPECT_NE(past, at_limit);
}

TEST(Destruction, FreesAMillionDeepChainWithoutRecursion) {
  // A recursive destructor overflows the stack here, under AddressSanitizer long before.
  for (const bool deep_first : {false, true}) {
    SCOPED_TRACE(deep_first ? "the chain in first children" : "the chain in second children");
    std::optional<Node> chain = tabs({"bottom"});
    // The chain grows by moves alone. A copy would throw as soon as the tree was deeper than 64
    // splits.
    for (int i = 0; i < 1'000'000; ++i)
      chain = deep_first ? hsplit(std::move(*chain), tabs({})) : vsplit(tabs({}), std::move(*chain));
    Layout l;
    l.root = std::move(chain);
    // Down first children the walk meets depth 65 first; the other way, an empty leaf.
    EXPECT_EQ(l.validate().error(), deep_first ? DockError::limit_exceeded : DockError::invalid_geometry);
    // The side leaves are empty and "bottom" lies far beyond the reach of the walk, so nothing is
    // listed. These calls must also come back without recursing down the chain.
    EXPECT_TRUE(l.panels().empty());
    EXPECT_FALSE(l.place("bottom"));
  }
}

TEST(WindowIds, AreFreshFromEveryThread) {
  const WindowId first = fresh_window_id();
  // Exactly one more, which holds only while no other thread draws ids. The threads below start
  // after this.
  EXPECT_EQ(fresh_window_id(), first + 1);
  // The added million leaves room for ids that were drawn earlier in the same process.
  EXPECT_LT(first, (WindowId(1) << 63) + 1'000'000) << "the counter starts below 2^63";

  constexpr int k_threads = 8;
  constexpr int k_each = 2000;
  // One list per thread, all made beforehand, so the threads share nothing but the id counter and
  // the outer vector never moves under them.
  std::vector<std::vector<WindowId>> got(k_threads);
  {
    // A std::jthread joins when it is destroyed, so the end of this block waits for all the
    // threads before the lists are read.
    std::vector<std::jthread> threads;
    for (int t = 0; t < k_threads; ++t)
      threads.emplace_back([&got, t] {
        for (int i = 0; i < k_each; ++i) got[t].push_back(fresh_window_id());
      });
  }
  std::set<WindowId> all;
  for (const auto& ids : got) all.insert(ids.begin(), ids.end());
  // An id given out twice would be stored once, so the set reaches 8 × 2,000 = 16,000 only if all
  // of them differ.
  EXPECT_EQ(all.size(), std::size_t(k_threads * k_each));
  EXPECT_GT(*all.begin(), first + 1);
}

TEST(GeometryRules, AcceptTheBoundsAndRefuseBeyond) {
  // Position and width sit on their bounds, and the small height shows that a size need only be
  // above 0.
  EXPECT_TRUE(valid_rect({-1'000'000, 1'000'000, 1'000'000, 0.001f}));
  EXPECT_FALSE(valid_rect({0, 0, 1, 0}));
  EXPECT_FALSE(valid_rect({k_nan, 0, 1, 1}));
  EXPECT_FALSE(valid_rect({0, 0, k_past_max, 1}));
  EXPECT_TRUE(valid_size(SplitSize::fixed_first(1'000'000)));
  // Negative zero equals 0, which a fixed split size may be. A column width must be above 0, so
  // the same value is refused at the end of this test.
  EXPECT_TRUE(valid_size(SplitSize::fixed_second(-0.0f)));
  EXPECT_FALSE(valid_size(SplitSize::fixed_first(-1e-6f)));
  EXPECT_TRUE(valid_height(std::nullopt));
  EXPECT_FALSE(valid_height(k_nan));
  // Both parts are optional and each is checked by itself: having neither is valid, and one bad
  // part is enough for a refusal in the next two lines.
  EXPECT_TRUE(valid_monitor(std::nullopt, std::nullopt));
  EXPECT_FALSE(valid_monitor(Monitor{{}, {0, 0, 1, 1}, k_nan}, std::nullopt));
  EXPECT_FALSE(valid_monitor(std::nullopt, Extent{1, -1}));
  EXPECT_FALSE(valid_column_width(-0.0f));
}

TEST(Permissions, TheHostGivesTheCanvasNothing) {
  const Permissions canvas = model_permissions("canvas");
  EXPECT_EQ(canvas, (Permissions{false, false, false, false, false}));
  EXPECT_TRUE(canvas.fixed());
  // Near misses of the one special name: another capital, a trailing space and the empty id. All
  // of them get the full permissions, so the match has to be exact.
  for (const std::string_view id : {"layers", "Canvas", "canvas ", ""}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(model_permissions(id), Permissions{});
    EXPECT_EQ(model_permissions(id), (Permissions{true, true, true, true, true}));
    EXPECT_FALSE(model_permissions(id).fixed());
  }
  // Fixed needs all three of move, close and tab drop taken away.
  EXPECT_TRUE((Permissions{false, true, false, false, true}).fixed());
  EXPECT_FALSE((Permissions{true, false, false, false, false}).fixed());
  EXPECT_FALSE((Permissions{false, false, true, false, false}).fixed());
  EXPECT_FALSE((Permissions{false, false, false, true, false}).fixed());
  // Locking clears the first three flags and leaves the last two as they were. The next line shows
  // that a fourth flag already taken away is not given back.
  EXPECT_EQ(Permissions{}.locked(), (Permissions{false, false, false, true, true}));
  EXPECT_EQ((Permissions{true, true, true, false, true}).locked(), (Permissions{false, false, false, false, true}));
}

TEST(Vocabulary, HoldsTheKindsInTheirOrder) {
  // Pins the count and, below, single positions: MovePanel is last, at 25 - 1 = 24. Inserting or
  // reordering a kind before one of them fails here.
  EXPECT_EQ(k_action_kinds, 25u);
  EXPECT_EQ(Action(Action::MovePanel{}).kind.index(), 24u);
  EXPECT_EQ(Action(Action::ResizeSplit{}).kind.index(), 7u);
  EXPECT_EQ(Placement(Placement::Edge{}).kind.index(), 5u);
  EXPECT_EQ(Target(Target::Float{}).kind.index(), 2u);
  EXPECT_EQ(base::name_of(Zone::bottom), "Bottom");
  EXPECT_EQ(base::enum_from_name<Side>("End"), Side::end);
  // Names are matched with their capitals, and an unknown one gives no value instead of a default.
  EXPECT_EQ(base::enum_from_name<Side>("end"), std::nullopt);
  // Deep copies compare field by field.
  const Action a = Action::Move{"a", "b", Placement::SplitSized{Zone::left, SplitSize::ratio(0.3f), SplitSize::fixed_first(10)}};
  Action b = a;
  EXPECT_EQ(a, b);
  // Changes a single number inside the size of the placement of the move, so the comparison has to
  // reach all the way down to notice it.
  std::get<Placement::SplitSized>(std::get<Action::Move>(b.kind).placement.kind).outer.value = 11;
  EXPECT_NE(a, b);
  // An absent value and a zero are different placements, though both could be read as "nothing
  // given".
  EXPECT_NE(Placement(Placement::Group{true, std::nullopt}), Placement(Placement::Group{true, 0.0f}));
}

}  // namespace
}  // namespace vt::ui::docking
