// The docking values' JSON forms: each form read and written, the refusals with their texts, and
// the writer refusing what the reader would refuse.
#include "ui/docking/json.h"

#include "base/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/tests/alloc_counts.h"
#include "ui/docking/tests/layouts.h"

namespace vt::ui::docking {
namespace {

namespace json = base::json;

// Reads a text that should be accepted. A refusal is recorded as a failure together with the text,
// and an empty layout is returned so that the test goes on without touching a missing value.
Layout read_ok(const std::string& text) {
  auto r = read_layout(text);
  EXPECT_TRUE(r) << text << "\n" << (r ? "" : r.error().message);
  return r ? std::move(*r) : Layout{};
}

// Writes a layout that should be accepted, in the indented form. A refusal is recorded with the
// writer's message and gives an empty string.
std::string text_ok(const Layout& l) {
  auto t = layout_text(l);
  EXPECT_TRUE(t) << (t ? "" : t.error());
  return t ? *t : std::string();
}

/// A layout of one floating window given by `window`'s JSON object.
std::string with_window(const std::string& window) { return R"({"floating": [)" + window + "]}"; }

/// `n` nested horizontal splits down their first children, a tab leaf at the bottom.
std::string nested_splits(int n) {
  std::string s;
  // A round opens one split and stops right after `"first": `, so the next round's text, or in the
  // end the leaf, becomes that child. With n = 2 the leaf lies under two splits, at depth 2.
  // `second` stands before `first` here, so the reader is also shown keys that are not in the
  // written order.
  for (int i = 0; i < n; ++i) s += R"({"Split": {"axis": "Horizontal", "size": {"Ratio": 0.5}, "second": {"Tabs": {"panels": ["s)" + std::to_string(i) + R"("], "active": 0}}, "first": )";
  s += R"({"Tabs": {"panels": ["leaf"], "active": 0}})";
  // Two braces for each split, one for the split's fields and one for the object that holds the
  // `Split` key.
  for (int i = 0; i < n; ++i) s += "}}";
  return s;
}

// Builds the value that `nested_splits` spells as text, from the bottom up: a round makes the tree
// so far the first child of a new split. The loop does not recurse, so a million levels need no
// call stack here, and the leaf ends at depth `splits`.
Node chain(std::size_t splits) {
  Node n = tabs({"leaf"});
  for (std::size_t i = 0; i < splits; ++i) n = kit::hsplit(std::move(n), tabs({"s" + std::to_string(i)}));
  return n;
}

TEST(LayoutJson, EmptyLayoutIsWrittenWithBothKeys) {
  EXPECT_EQ(text_ok(Layout{}), "{\n  \"root\": null,\n  \"floating\": []\n}");
  // The second argument turns indentation off; left out, the text has two spaces a level as above.
  EXPECT_EQ(layout_text(Layout{}, false).value(), R"({"root":null,"floating":[]})");
  // A missing root and a null one both read as no main tree. `floating` has no such default, and a
  // text without it is refused.
  for (const char* text : {R"({"floating": []})", R"({"root": null, "floating": []})"})
    EXPECT_EQ(read_ok(text), Layout{}) << text;
}

TEST(LayoutJson, TreeNodesInTheListedKeyOrder) {
  // The tree holds the four node kinds and both fixed split sizes, so one text fixes the key order
  // of all of them.
  Layout l;
  l.root = kit::hsplit(kit::dock(Side::start, {kit::column({kit::group({"a"})}, 260.0f)}),
                       kit::vsplit(tabs({"b", "c"}, 1), kit::stack({{"d", false, 120.5f}, {"e", true, std::nullopt}}),
                                   SplitSize::fixed_second(300.0f)),
                       SplitSize::fixed_first(261.0f));
  // Lengths are written with a decimal point even when whole, as in 261.0, while the `active`
  // index is a plain integer. An absent height or iconic width is written as null, not left out.
  const std::string expected = R"({"root":{"Split":{"axis":"Horizontal","size":{"FixedFirst":261.0},"first":)"
                               R"({"Dock":{"side":"Start","columns":[{"groups":[{"panels":["a"],"active":0,)"
                               R"("minimized":false,"height":null}],"width":260.0,"iconic":false,"iconic_width":null}]}},)"
                               R"("second":{"Split":{"axis":"Vertical","size":{"FixedSecond":300.0},"first":)"
                               R"({"Tabs":{"panels":["b","c"],"active":1}},"second":{"Stack":{"entries":[{"panel":"d",)"
                               R"("open":false,"height":120.5},{"panel":"e","open":true,"height":null}]}}}}}},"floating":[]})";
  EXPECT_EQ(layout_text(l, false).value(), expected);
  EXPECT_EQ(read_ok(expected), l);
}

TEST(LayoutJson, UnknownKeysAreIgnoredAtEveryLevel) {
  const Layout plain = read_ok(R"({"root": {"Split": {"axis": "Vertical", "size": {"Ratio": 0.25},
      "first": {"Stack": {"entries": [{"panel": "a", "open": true}]}},
      "second": {"Dock": {"side": "End", "columns": []}}}},
      "floating": [{"id": 3, "groups": [{"panels": ["g"], "active": 0}], "rect": [0, 0, 1, 1]}]})");
  // The same layout with a stray key in the layout object, a split, a stack and its entry, a dock,
  // a window and a group. The values vary too: `{"deep": [1]}` has to be skipped whole, with
  // everything inside it.
  const Layout extra = read_ok(R"({"version": 9, "root": {"Split": {"axis": "Vertical", "size": {"Ratio": 0.25}, "x": [],
      "first": {"Stack": {"entries": [{"panel": "a", "open": true, "colour": "red"}], "y": null}},
      "second": {"Dock": {"side": "End", "columns": [], "z": {"deep": [1]}}}}},
      "floating": [{"id": 3, "groups": [{"panels": ["g"], "active": 0, "w": 1}], "rect": [0, 0, 1, 1], "title": "t"}]})");
  EXPECT_EQ(extra, plain);
  // Equality does not look at window ids, so the id needs a check of its own.
  EXPECT_EQ(extra.floating[0].id, 3u);
}

TEST(LayoutJson, FloatingWindowForms) {
  const Bounds rect{10, 20, 300, 200};
  Monitor monitor{"DP-1", {0, 0, 1920, 1080}, 2.0f};
  struct Row {
    const char* name;
    Floating window;
    const char* text;    // as written (compact)
    bool monitor_kept;   // the older form does not carry it
  };
  // Makes a window, then lets the row adjust it. The id is chosen so that a reader or writer going
  // through a double would be caught: it would come back as 9007199254740992.
  const auto win = [&](Node root, auto change) {
    Floating f = Floating::make(std::move(root), rect);
    f.id = 9007199254740993u;  // 2^53 + 1: not a double
    change(f);
    return f;
  };
  // The root and two flags decide the form: tabs that are neither native nor minimised get the
  // older one with `panels` at the top, and the other windows here get `root`. In the current
  // form, keys for `native`, `monitor`, `monitor_size` and `minimized` appear only when there is
  // something to say, so false or absent leaves no key behind.
  const Row rows[] = {
      {"tabs: the older form, monitor dropped", win(tabs({"a", "b"}, 1), [&](Floating& f) {
         f.monitor = monitor;
         f.monitor_size = Extent{1920, 1080};
       }),
       R"({"id":9007199254740993,"panels":["a","b"],"active":1,"rect":[10.0,20.0,300.0,200.0]})", false},
      {"native tabs: the current form", win(tabs({"a"}), [&](Floating& f) { f.native = Bounds{1, 2, 3, 4}; }),
       R"({"id":9007199254740993,"root":{"Tabs":{"panels":["a"],"active":0}},"rect":[10.0,20.0,300.0,200.0],)"
       R"("native":[1.0,2.0,3.0,4.0]})", true},
      {"minimised tabs: the current form", win(tabs({"a"}), [&](Floating& f) { f.minimized = true; }),
       R"({"id":9007199254740993,"root":{"Tabs":{"panels":["a"],"active":0}},"rect":[10.0,20.0,300.0,200.0],)"
       R"("minimized":true})", true},
      {"a stack with a monitor", win(kit::stack({{"s", true, std::nullopt}}), [&](Floating& f) {
         f.monitor = monitor;
         f.monitor_size = Extent{1920, 1080};
       }),
       R"({"id":9007199254740993,"root":{"Stack":{"entries":[{"panel":"s","open":true,"height":null}]}},)"
       R"("rect":[10.0,20.0,300.0,200.0],"monitor":{"name":"DP-1","rect":[0.0,0.0,1920.0,1080.0],"scale":2.0},)"
       R"("monitor_size":[1920.0,1080.0]})", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(json::to_text(row.window, json::Style::compact), row.text);
    Floating back;
    ASSERT_TRUE(read_json(json::parse(row.text).value(), back));
    // The id is compared apart from the rest, because the equality below passes over it.
    EXPECT_EQ(back.id, row.window.id);
    Floating expected = row.window;
    if (!row.monitor_kept) {
      expected.monitor.reset();
      expected.monitor_size.reset();
    }
    EXPECT_EQ(back, expected);
  }
}

TEST(LayoutJson, FloatingWindowsAreReadFromEveryStoredForm) {
  struct Row {
    const char* name;
    std::string window;
    Node root;
    bool minimized;
  };
  // The quotient is worked out in double and narrowed once. The trees are compared with exact
  // float equality, so the expected ratio has to be rounded the same way.
  const auto ratio = [](double r) { return SplitSize::ratio(float(r)); };
  const std::string rect = R"("rect": [0, 0, 100, 100])";
  // Groups become nested vertical splits, with the heights as weights. A group without a height
  // counts as the mean of those given: 100, none and 300 make 100, 200 and 300. The first split
  // then gives 100 of 600 to its first child, and the one below it 200 of the remaining 500. A
  // height of 0 or null is no height, and when no group has one they share equally, so two groups
  // split at 0.5.
  const Row rows[] = {
      {"panels without active", R"({"panels": ["a", "b"], )" + rect + "}", tabs({"a", "b"}, 0), false},
      {"panels with active, root null", R"({"panels": ["a", "b"], "active": 1, "root": null, )" + rect + "}",
       tabs({"a", "b"}, 1), false},
      {"a root, active ignored", R"({"root": {"Tabs": {"panels": ["a"], "active": 0}}, "active": 5, )" + rect + "}",
       tabs({"a"}), false},
      {"groups 100, none, 300", R"({"groups": [{"panels": ["a"], "active": 0, "height": 100},
                                              {"panels": ["b"], "active": 0},
                                              {"panels": ["c", "d"], "active": 1, "height": 300}], )" +
                                    rect + "}",
       kit::vsplit(tabs({"a"}), kit::vsplit(tabs({"b"}), tabs({"c", "d"}, 1), ratio(200.0 / 500.0)), ratio(100.0 / 600.0)),
       false},
      {"groups without valid heights share equally",
       R"({"groups": [{"panels": ["a"], "active": 0, "height": 0}, {"panels": ["b"], "active": 0, "height": null}], )" +
           rect + "}",
       kit::vsplit(tabs({"a"}), tabs({"b"}), ratio(0.5)), false},
      {"one group", R"({"groups": [{"panels": ["a"], "active": 0, "minimized": true}], )" + rect + "}", tabs({"a"}),
       true},
      {"groups all minimised", R"({"groups": [{"panels": ["a"], "active": 0, "minimized": true},
                                             {"panels": ["b"], "active": 0, "minimized": true}], )" +
                                    rect + "}",
       kit::vsplit(tabs({"a"}), tabs({"b"}), ratio(0.5)), true},
      {"groups one not minimised", R"({"groups": [{"panels": ["a"], "active": 0, "minimized": true},
                                                 {"panels": ["b"], "active": 0}], )" +
                                        rect + "}",
       kit::vsplit(tabs({"a"}), tabs({"b"}), ratio(0.5)), false},
      {"groups of a minimised window", R"({"groups": [{"panels": ["a"], "active": 0}], "minimized": true, )" + rect + "}",
       tabs({"a"}), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Layout l = read_ok(with_window(row.window));
    ASSERT_EQ(l.floating.size(), 1u);
    EXPECT_EQ(l.floating[0].root, row.root) << kit::dump(l);
    // A window is minimised by its own flag, or when its groups are all minimised; a single group
    // that is not keeps it open.
    EXPECT_EQ(l.floating[0].minimized, row.minimized);
    EXPECT_EQ(l.floating[0].rect, (Bounds{0, 0, 100, 100}));
  }
}

TEST(LayoutJson, RepeatedWindowIdsAreRepairedTheFirstKeepingIts) {
  // This is the largest 64-bit id, so a repair that took the highest id plus one would wrap round
  // to 0.
  const std::string w = R"({"id": 18446744073709551615, "panels": ["x"], "rect": [0, 0, 1, 1]})";
  const std::string other = R"({"id": 7, "panels": ["y"], "rect": [0, 0, 1, 1]})";
  // The windows come in the order max, 7, max, max, 7: the first two keep their ids and the other
  // three need new ones.
  const Layout l = read_ok(R"({"floating": [)" + w + "," + other + "," + w + "," + w + "," + other + "]}");
  ASSERT_EQ(l.floating.size(), 5u);
  EXPECT_EQ(l.floating[0].id, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(l.floating[1].id, 7u);
  std::vector<WindowId> ids;
  for (const Floating& f : l.floating) ids.push_back(f.id);
  // Sorting brings equal ids next to each other, which is what `adjacent_find` needs to see any
  // repeat.
  std::ranges::sort(ids);
  EXPECT_EQ(std::ranges::adjacent_find(ids), ids.end()) << "ids stay repeated";

  // Windows without ids get fresh ones, and a stored id equal to one of them is then repaired.
  std::vector<Floating> windows(3);
  windows[0].id = fresh_window_id() + 1;  // the id the next window will be given
  windows[1].id = windows[0].id;
  windows[2].id = windows[0].id + 1;
  // With n the id due next, the windows hold n, n and n + 1, so the first two ids that a repair
  // would draw are already in use. Whether it draws again or repairs the later window in its turn
  // is left open; the three only have to end up different.
  unique_ids(windows);
  EXPECT_NE(windows[1].id, windows[0].id);
  EXPECT_NE(windows[1].id, windows[2].id);
  EXPECT_NE(windows[2].id, windows[0].id);

  const Layout fresh = read_ok(with_window(R"({"panels": ["x"], "rect": [0, 0, 1, 1]})"));
  const Layout again = read_ok(with_window(R"({"panels": ["x"], "rect": [0, 0, 1, 1]})"));
  // A window without an id gets a new one on each read, so reading one text twice gives windows
  // that can be told apart.
  EXPECT_NE(fresh.floating[0].id, again.floating[0].id);
}

TEST(LayoutJson, OptionalValuesAndDefaults) {
  // Present as null or left out, optional values read as none; "default false" booleans may be left out.
  Column column;
  ASSERT_TRUE(read_json(json::parse(R"({"groups": [], "width": 5})").value(), column));
  EXPECT_FALSE(column.iconic);
  EXPECT_FALSE(column.iconic_width);
  ColumnLocation cl;
  // `iconic` may be left out of a column in a layout, as above, but not out of a remembered column
  // location.
  EXPECT_EQ(read_json(json::parse(R"({"side": "End", "width": 5})").value(), cl).error().message,
            "missing field `iconic`");
  ASSERT_TRUE(read_json(json::parse(R"({"side": "End", "width": 5, "iconic": true})").value(), cl));
  EXPECT_EQ(cl, (ColumnLocation{Side::end, 5.0f, true, std::nullopt}));

  Target t;
  ASSERT_TRUE(read_json(json::parse(R"({"Float": {}})").value(), t));
  EXPECT_EQ(t, Target(Target::Float{}));
  ASSERT_TRUE(read_json(json::parse(R"({"Float": {"rect": null}})").value(), t));
  EXPECT_EQ(t, Target(Target::Float{}));
  EXPECT_EQ(json::to_text(Target(Target::Float{}), json::Style::compact), R"({"Float":{"rect":null}})");

  // Only the placement is given; the other fields fall back to none or to an empty list. The
  // writer still spells them all out, as the text below shows, and a location without `placement`
  // is refused.
  auto loc = read_location(R"({"placement": {"Split": "Left"}})");
  ASSERT_TRUE(loc);
  Location expected;
  expected.placement = Placement::Split{Zone::left};
  EXPECT_EQ(*loc, expected);
  EXPECT_EQ(location_text(expected, false).value(),
            R"({"floating":null,"anchor":null,"placement":{"Split":"Left"},"size":null,"stack":null,"sibling":[],"group":null})");
  EXPECT_EQ(read_location(R"({"floating": [0, 0, 5, 5]})").error().message, "missing field `placement`");

  Location full;
  full.floating = Bounds{1, 2, 3, 4};
  full.anchor = "a";
  full.placement = Placement::Group{true, 80.0f};
  full.size = SplitSize::fixed_first(200.0f);
  full.stack = StackLocation{false, std::nullopt};
  full.sibling = {"b", "c"};
  full.group = GroupLocation{true, 90.0f, ColumnLocation{Side::start, 260.0f, false, 37.0f}};
  const std::string full_text = location_text(full, false).value();
  // The stack place is written as a pair, the open flag and then the height, not as an object with
  // keys. That is why `[true]` is refused below for its length and not for a missing field.
  EXPECT_EQ(full_text, R"({"floating":[1.0,2.0,3.0,4.0],"anchor":"a","placement":{"Group":{"below":true,"height":80.0}},)"
                       R"("size":{"FixedFirst":200.0},"stack":[false,null],"sibling":["b","c"],"group":{"minimized":true,)"
                       R"("height":90.0,"column":{"side":"Start","width":260.0,"iconic":false,"iconic_width":37.0}}})");
  EXPECT_EQ(read_location(full_text).value(), full);
  EXPECT_EQ(read_location(R"({"placement": {"Tab": {}}, "stack": [true]})").error().message,
            "invalid length 1, expected a tuple of size 2");
}

TEST(LayoutJson, PlacementsInTheirThreeForms) {
  struct Row {
    Placement placement;
    const char* text;
  };
  // How an absent optional is written depends on the kind: a tab placement writes `before` as
  // null, while a group placement leaves `height` out. A height of 0.0 is a value like any other
  // and is written.
  const Row rows[] = {
      {Placement::Tab{}, R"({"Tab":{"before":null}})"},
      {Placement::Tab{"b"}, R"({"Tab":{"before":"b"}})"},
      {Placement::Split{Zone::center}, R"({"Split":"Center"})"},
      {Placement::Split{Zone::bottom}, R"({"Split":"Bottom"})"},
      {Placement::SplitSized{Zone::top, SplitSize::ratio(0.25f), SplitSize::fixed_second(10.0f)},
       R"({"SplitSized":{"zone":"Top","size":{"Ratio":0.25},"outer":{"FixedSecond":10.0}}})"},
      {Placement::Group{false, std::nullopt}, R"({"Group":{"below":false}})"},
      {Placement::Group{true, 0.0f}, R"({"Group":{"below":true,"height":0.0}})"},
      {Placement::Column{true}, R"({"Column":{"after":true}})"},
      {Placement::Edge{Zone::right}, R"({"Edge":"Right"})"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(json::to_text(row.placement, json::Style::compact), row.text);
    Placement back;
    ASSERT_TRUE(read_json(json::parse(row.text).value(), back)) << row.text;
    EXPECT_EQ(back, row.placement) << row.text;
  }
  Placement p;
  EXPECT_EQ(read_json(json::parse(R"({"Split": "Middle"})").value(), p).error().message,
            "unknown variant `Middle`, expected one of `Center`, `Left`, `Right`, `Top`, `Bottom`");
  // A bare string is taken as the name of a variant, so the refusal lists the placement names and
  // does not complain of a wrong type.
  EXPECT_EQ(read_json(json::parse(R"("Float")").value(), p).error().message,
            "unknown variant `Float`, expected one of `Tab`, `Split`, `SplitSized`, `Group`, `Column`, `Edge`");
  EXPECT_EQ(read_json(json::parse(R"({"Group": {}})").value(), p).error().message, "missing field `below`");
}

// One action of each kind, in the order of the variant's alternatives. The test compares position
// with `kind.index()`, so a new kind needs its row at its own place, and its name at the same
// place in the list of names.
std::vector<Action> every_action() {
  using A = Action;
  const Target at = Target::At{"x", Placement::Edge{Zone::left}};
  const Target dock = Target::NewDock{Side::end};
  const Target floating = Target::Float{Bounds{5, 6, 7, 8}};
  return {
      A::Move{"p", "x", Placement::Tab{"y"}},
      A::Float{"p", {1, 2, 3, 4}},
      A::Close{"p"},
      A::Activate{"p"},
      A::Open{"p", "x"},
      A::OpenAt{"p", "x", Placement::Column{false}},
      A::MoveFloating{"p", {-1, -2, 30, 40}},
      A::ResizeSplit{{false, true, true}, SplitSize::ratio(0.125f)},
      A::ResizeWindowSplit{"p", {true}, SplitSize::fixed_first(3.5f)},
      A::SetStackOpen{"p", true},
      A::ResizeStack{"p", 44.0f},
      A::MoveGroup{"p", at},
      A::MoveColumn{"p", dock},
      A::MoveWindow{"p", floating},
      A::CloseGroup{"p"},
      A::CloseWindow{"p"},
      A::CloseOthers{"p"},
      A::SetMinimized{"p", true},
      A::SetIconic{"p", true},
      A::ResizeColumn{"p", 261.5f},
      A::ResizeGroup{"p", 12.0f},
      A::ResizeIconic{"p", 37.0f},
      A::SetNative{"p", Bounds{9, 9, 90, 90}},
      A::SetMonitor{"p", Monitor{std::nullopt, {0, 0, 800, 600}, 1.5f}, Extent{800, 600}},
      A::MovePanel{"p", Target::Float{}},
  };
}

TEST(ActionJson, EveryKindIsWrittenAndReadBackEqual) {
  const std::vector<Action> actions = every_action();
  ASSERT_EQ(actions.size(), k_action_kinds);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    ASSERT_EQ(actions[i].kind.index(), i) << "table out of kind order";
    const std::string text = action_text(actions[i]).value();
    auto back = read_action(text);
    ASSERT_TRUE(back) << text << "\n" << back.error().message;
    EXPECT_EQ(*back, actions[i]) << text;
    // An action is an object with one key, the name of its kind, so the first key is the whole
    // answer.
    names.push_back(json::parse(text).value().begin().key());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Move", "Float", "Close", "Activate", "Open", "OpenAt", "MoveFloating",
                                             "ResizeSplit", "ResizeWindowSplit", "SetStackOpen", "ResizeStack",
                                             "MoveGroup", "MoveColumn", "MoveWindow", "CloseGroup", "CloseWindow",
                                             "CloseOthers", "SetMinimized", "SetIconic", "ResizeColumn", "ResizeGroup",
                                             "ResizeIconic", "SetNative", "SetMonitor", "MovePanel"}));
}

TEST(ActionJson, FieldsInOrderAbsentOnesAsNull) {
  struct Row {
    Action action;
    const char* text;
  };
  // Absent values inside an action are written as null, and an empty path, which means the root
  // split, as an empty list.
  const Row rows[] = {
      {Action::Open{"p", std::nullopt}, R"({"Open":{"panel":"p","anchor":null}})"},
      {Action::ResizeSplit{{}, SplitSize::ratio(1.0f)}, R"({"ResizeSplit":{"path":[],"size":{"Ratio":1.0}}})"},
      {Action::ResizeWindowSplit{"p", {false, true}, SplitSize::ratio(0.0f)},
       R"({"ResizeWindowSplit":{"panel":"p","path":[false,true],"size":{"Ratio":0.0}}})"},
      {Action::ResizeStack{"p", std::nullopt}, R"({"ResizeStack":{"panel":"p","height":null}})"},
      {Action::SetNative{"p", std::nullopt}, R"({"SetNative":{"panel":"p","rect":null}})"},
      {Action::SetMonitor{"p", std::nullopt, std::nullopt}, R"({"SetMonitor":{"panel":"p","monitor":null,"monitor_size":null}})"},
      {Action::MoveGroup{"p", Target::At{"a", Placement::Split{Zone::left}}},
       R"({"MoveGroup":{"panel":"p","to":{"At":{"anchor":"a","placement":{"Split":"Left"}}}}})"},
      {Action::MoveColumn{"p", Target::NewDock{Side::start}}, R"({"MoveColumn":{"panel":"p","to":{"NewDock":{"side":"Start"}}}})"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(action_text(row.action, false).value(), row.text);
    EXPECT_EQ(read_action(row.text).value(), row.action) << row.text;
  }
  // Optional fields may be left out; required ones not.
  EXPECT_EQ(read_action(R"({"Open": {"panel": "p"}})").value(), Action(Action::Open{"p", std::nullopt}));
  // The path has to be present even for the root split, where it is `[]`; leaving it out is not
  // taken to mean the root.
  EXPECT_EQ(read_action(R"({"ResizeSplit": {"size": {"Ratio": 1}}})").error().message, "missing field `path`");
  EXPECT_EQ(read_action(R"({"Close": {"panel": "p", "panel": "q"}})").error().message, "duplicate field `panel`");
  // Only the first 38 characters are compared, which ends just before the list of action names, so
  // a new action does not disturb this check.
  EXPECT_EQ(read_action(R"({"Shake": {"panel": "p"}})").error().message.substr(0, 38),
            "unknown variant `Shake`, expected one ");
}

// Refusals of the reader, with their texts.
TEST(LayoutJson, RefusalsWithTheirTexts) {
  const std::string tabs_root = R"({"root": {"Tabs": {"panels": ["a"], "active": 0}}, "floating": []})";
  struct Row {
    const char* name;
    std::string text;
    std::string error;
  };
  // Some messages need a second look. 1e39 is beyond the largest f32, about 3.4e38. An id of 2^64
  // does not fit an unsigned 64-bit integer, so it arrives as a floating point number and is
  // refused for its type, while -3 is refused for its value. `root`, `panels` and `groups` are
  // three spellings of the window's tree, so two of them together are a duplicate `root`, and
  // `active` without any of them is a missing `root`.
  const Row rows[] = {
      {"1e39 as a ratio", R"({"root": {"Split": {"axis": "Vertical", "size": {"Ratio": 1e39}, "first": {"Tabs": {"panels": ["a"], "active": 0}}, "second": {"Tabs": {"panels": ["b"], "active": 0}}}}, "floating": []})",
       "invalid value: floating point `1e+39`, expected f32"},
      {"-1 as an index", R"({"root": {"Tabs": {"panels": ["a"], "active": -1}}, "floating": []})",
       "invalid value: integer `-1`, expected u64"},
      {"1.5 as an index", R"({"root": {"Tabs": {"panels": ["a"], "active": 1.5}}, "floating": []})",
       "invalid type: floating point `1.5`, expected u64"},
      {"a string as an index", R"({"root": {"Tabs": {"panels": ["a"], "active": "0"}}, "floating": []})",
       "invalid type: string \"0\", expected u64"},
      {"a repeated key", R"({"root": {"Tabs": {"panels": ["a"], "active": 0, "active": 0}}, "floating": []})",
       "duplicate field `active`"},
      {"a repeated key in a window", with_window(R"({"panels": ["a"], "rect": [0, 0, 1, 1], "rect": [0, 0, 1, 1]})"),
       "duplicate field `rect`"},
      {"66 nested splits", R"({"root": )" + nested_splits(66) + R"(, "floating": []})",
       "docking tree nested deeper than 65 levels"},
      {"66 nested splits in a window", with_window(R"({"root": )" + nested_splits(66) + R"(, "rect": [0, 0, 1, 1]})"),
       "docking tree nested deeper than 65 levels"},
      {"a window id of 2^64", with_window(R"({"id": 18446744073709551616, "panels": ["a"], "rect": [0, 0, 1, 1]})"),
       "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {"a negative window id", with_window(R"({"id": -3, "panels": ["a"], "rect": [0, 0, 1, 1]})"),
       "invalid value: integer `-3`, expected u64"},
      {"no floating", R"({"root": null})", "missing field `floating`"},
      {"a window without rect", with_window(R"({"panels": ["a"]})"), "missing field `rect`"},
      {"a window without a tree", with_window(R"({"active": 0, "rect": [0, 0, 1, 1]})"), "missing field `root`"},
      {"root and panels", with_window(R"({"root": {"Tabs": {"panels": ["a"], "active": 0}}, "panels": ["a"], "rect": [0, 0, 1, 1]})"),
       "duplicate field `root`"},
      {"root and groups", with_window(R"({"root": {"Tabs": {"panels": ["a"], "active": 0}}, "groups": [], "rect": [0, 0, 1, 1]})"),
       "duplicate field `root`"},
      {"groups and panels", with_window(R"({"groups": [{"panels": ["a"], "active": 0}], "panels": ["a"], "rect": [0, 0, 1, 1]})"),
       "duplicate field `root`"},
      {"no groups", with_window(R"({"groups": [], "rect": [0, 0, 1, 1]})"), "invalid length 0, expected at least one group"},
      {"a short rect", with_window(R"({"panels": ["a"], "rect": [0, 0, 1]})"), "invalid length 3, expected an array of length 4"},
      {"a split missing second", R"({"root": {"Split": {"axis": "Vertical", "size": {"Ratio": 0.5}, "first": {"Tabs": {"panels": ["a"], "active": 0}}}}, "floating": []})",
       "missing field `second`"},
      {"an unknown node kind", R"({"root": {"Grid": {}}, "floating": []})",
       "unknown variant `Grid`, expected one of `Split`, `Tabs`, `Stack`, `Dock`"},
      {"two kinds in a node", R"({"root": {"Tabs": {"panels": [], "active": 0}, "Stack": {"entries": []}}, "floating": []})",
       "invalid value: map, expected map with a single key"},
      {"a null ratio", R"({"root": {"Split": {"axis": "Vertical", "size": {"Ratio": null}, "first": {"Tabs": {"panels": ["a"], "active": 0}}, "second": {"Tabs": {"panels": ["b"], "active": 0}}}}, "floating": []})",
       "invalid type: null, expected f32"},
      {"not an object", "[]", "invalid type: sequence, expected struct Layout"},
  };
  for (const Row& row : rows) {
    auto r = read_layout(row.text);
    ASSERT_FALSE(r) << row.name;
    EXPECT_EQ(r.error().message, row.error) << row.name;
  }
  // The plain text that several rows alter in one place is accepted, so their refusals come from
  // the alteration.
  EXPECT_TRUE(read_layout(tabs_root));
}

TEST(LayoutJson, TheReadDepthLimitOnBothSides) {
  // 65 nested splits put a leaf at depth 65: it reads, and validate refuses it with its own error.
  for (const bool in_window : {false, true}) {
    SCOPED_TRACE(in_window ? "window" : "main tree");
    // The same tree is put under the main root or into a window, because depth is counted from the
    // root of each tree and the limits must match.
    const auto layout_of = [&](int n) {
      return in_window ? with_window(R"({"root": )" + nested_splits(n) + R"(, "rect": [0, 0, 1, 1]})")
                       : R"({"root": )" + nested_splits(n) + R"(, "floating": []})";
    };
    const Layout deepest = read_ok(layout_of(65));
    EXPECT_EQ(deepest.validate().error(), DockError::limit_exceeded);
    // 64 is the last depth that both reads and validates; 65 reads only, and 66 is refused while
    // reading.
    EXPECT_TRUE(read_ok(layout_of(64)).validate());
    EXPECT_EQ(read_layout(layout_of(66)).error().message, "docking tree nested deeper than 65 levels");
  }
  // The value tree, however deep its caller let it be, is read no deeper.
  const auto value = json::parse(R"({"root": )" + nested_splits(300) + R"(, "floating": []})", {.max_depth = 1000});
  ASSERT_TRUE(value);
  Layout l;
  EXPECT_EQ(read_json(*value, l).error().message, "docking tree nested deeper than 65 levels");

  // The "groups" form stacks n groups into n - 1 splits: at most 66 groups.
  const auto groups = [](int n) {
    std::string g;
    for (int i = 0; i < n; ++i) g += fmt::format(R"({}{{"panels": ["g{}"], "active": 0}})", i ? "," : "", i);
    return with_window(R"({"groups": [)" + g + R"(], "rect": [0, 0, 1, 1]})");
  };
  // 66 groups make 65 splits with the last group at depth 65, so this form has the same three
  // steps as the nested one: 65 groups are valid, 66 only read, and 67 are refused.
  EXPECT_EQ(read_ok(groups(66)).validate().error(), DockError::limit_exceeded);
  EXPECT_TRUE(read_ok(groups(65)).validate());
  EXPECT_EQ(read_layout(groups(67)).error().message, "docking tree nested deeper than 65 levels");
}

TEST(LayoutJson, WindowIdsAreExactUnsigned64) {
  // Zero is an id like the others and must not be taken for a missing one. 2^53 + 1 would be
  // rounded by a double, and the remaining two are above 2^63, so a signed 64-bit integer would
  // turn them negative.
  for (const WindowId id : {WindowId{0}, WindowId{9007199254740993u}, WindowId{18446744073709551615u},
                            WindowId{12345678901234567891u}}) {
    Layout l;
    l.floating.push_back(kit::window(kit::stack({{"a", true, std::nullopt}})));
    l.floating[0].id = id;
    const std::string text = text_ok(l);
    EXPECT_NE(text.find(std::to_string(id)), std::string::npos) << text;
    EXPECT_EQ(read_ok(text).floating[0].id, id);
  }
}

TEST(LayoutJson, TabsWithoutPanelsReadAndFailOnlyValidate) {
  const Layout l = read_ok(R"({"root": {"Tabs": {"panels": [], "active": 0}}, "floating": []})");
  // Reading checks the form and leaves the content to `validate`, so a successful read does not
  // yet mean a usable layout.
  EXPECT_EQ(l.validate().error(), DockError::invalid_geometry);
}

// The writer refuses what the reader would refuse, naming the field.
TEST(LayoutJson, WriterRefusesWhatTheReaderRefuses) {
  // JSON has no number for NaN or infinity, so writing either would give a text that cannot be
  // read back as the same value.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Row {
    const char* name;
    Layout layout;
    std::string error;
  };
  std::vector<Row> rows;
  const auto add = [&](const char* name, auto build, std::string error) {
    Layout l;
    build(l);
    // The layout is moved because copying, like equality, is meant for layouts that pass
    // `validate`, and these do not.
    rows.push_back({name, std::move(l), std::move(error)});
  };
  // The message gives the way to the field by its JSON keys, with list positions in brackets
  // counted from 0: `rect[2]` is the width.
  add("a NaN ratio", [&](Layout& l) { l.root = kit::hsplit(tabs({"a"}), tabs({"b"}), SplitSize::ratio(nan)); },
      "`root.Split.size.Ratio` must be a finite number");
  add("an infinite window width", [&](Layout& l) { l.floating.push_back(kit::window(tabs({"a"}), {0, 0, inf, 1})); },
      "`floating[0].rect[2]` must be a finite number");
  // The byte 0xff never occurs in UTF-8.
  add("a panel id that is not UTF-8", [&](Layout& l) { l.root = tabs({"ok", "bad\xff"}); },
      "`root.Tabs.panels[1]` is not UTF-8");
  add("a node at depth 66", [&](Layout& l) { l.root = chain(66); }, "`root` is nested deeper than 65 levels");
  // The writer has to stop at the limit and not walk down first, since recursion through a million
  // levels would run out of call stack. The tree is also destroyed when `rows` goes, so freeing a
  // node must cope with the same depth.
  add("a million nested splits", [&](Layout& l) { l.root = chain(1'000'000); },
      "`root` is nested deeper than 65 levels");
  add("a deep window", [&](Layout& l) {
        l.floating.push_back(kit::window(tabs({"a"})));
        l.floating.push_back(kit::window(chain(70)));
      },
      "`floating[1].root` is nested deeper than 65 levels");
  // `second` is left null, a state that a tree can hold in memory but that has no JSON form.
  add("a split missing a child", [&](Layout& l) {
        Split s;
        s.first = std::make_unique<Node>(tabs({"a"}));
        l.root = Node(std::move(s));
      },
      "`root` holds a split without a child");
  for (const Row& row : rows) {
    auto t = layout_text(row.layout);
    ASSERT_FALSE(t) << row.name;
    EXPECT_EQ(t.error(), row.error) << row.name;
  }
  // One level less is written and reads back (compared by text: equality, like copy, is for
  // layouts that pass validate, at most 64 deep).
  Layout fits;
  fits.root = chain(65);
  const std::string fits_text = text_ok(fits);
  EXPECT_EQ(text_ok(read_ok(fits_text)), fits_text);

  // Locations and actions are held to the same rule. A location's path starts at its field, an
  // action's at the name of its kind.
  Location loc;
  loc.group = GroupLocation{false, nan, std::nullopt};
  EXPECT_EQ(location_text(loc).error(), "`group.height` must be a finite number");
  EXPECT_EQ(action_text(Action::ResizeColumn{"p", inf}).error(), "`ResizeColumn.width` must be a finite number");
}

// The reader's memory follows its text: counted in bytes asked of operator new per byte read, for
// each shape that builds more from less (windows without ids, the "groups" form, the deepest tree,
// long lists), at two sizes 16 times apart.
TEST(LayoutJson, ReadingCostsInProportionToTheText) {
  const auto groups = [](int n) {
    std::string g;
    // The index serves as the height, so the heights are weighed as well; the first is 0, which
    // counts as none and brings in the mean.
    for (int i = 0; i < n; ++i) g += fmt::format(R"({}{{"panels":["g{}"],"active":0,"height":{}}})", i ? "," : "", i, i);
    return g;
  };
  const auto windows = [](int n, const std::string& window) {
    std::string w;
    for (int i = 0; i < n; ++i) w += (i ? "," : "") + window;
    return R"({"floating":[)" + w + "]}";
  };
  const auto panels = [](int n) {
    std::string p;
    for (int i = 0; i < n; ++i) p += fmt::format(R"({}"panel {}")", i ? "," : "", i);
    return p;
  };
  struct Shape {
    const char* name;
    std::function<std::string(int)> text;
  };
  // 66 groups and 65 splits are the most that the reader takes, so these windows build the deepest
  // tree their form allows. With repeated ids, every window after the first has to be repaired.
  // The long list has 64 panels for each unit of n, 1024 and then 16384.
  const Shape shapes[] = {
      {"windows without ids", [&](int n) { return windows(n, R"({"panels":["a"],"rect":[0,0,1,1]})"); }},
      {"repeated ids", [&](int n) { return windows(n, R"({"id":7,"panels":["a"],"rect":[0,0,1,1]})"); }},
      {"groups", [&](int n) { return windows(n, R"({"groups":[)" + groups(66) + R"(],"rect":[0,0,1,1]})"); }},
      {"deep trees", [&](int n) { return windows(n, R"({"root":)" + nested_splits(65) + R"(,"rect":[0,0,1,1]})"); }},
      {"long lists", [&](int n) { return R"({"root":{"Tabs":{"panels":[)" + panels(n * 64) + R"(],"active":0}},"floating":[]})"; }},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    double per_byte[2] = {};
    for (int i = 0; i < 2; ++i) {
      // The text is built before counting is switched on, so that its own allocations are not
      // charged to the reader.
      const std::string text = shape.text(i == 0 ? 16 : 256);
      test_tools::arm_alloc_counts(true);
      const auto before = test_tools::alloc_counts();
      const bool read = read_layout(text).has_value();
      const auto spent = test_tools::alloc_counts() - before;
      // Counting stops before the assertion, because a failing one allocates for its message. Only
      // the success flag is kept from the read, so the layout is already gone here; that does not
      // matter, as the count is of bytes asked for and not of bytes still held.
      test_tools::arm_alloc_counts(false);
      ASSERT_TRUE(read);
      per_byte[i] = double(spent.bytes) / double(text.size());
    }
    // The first bound caps the cost itself, the second its growth. Reading in proportion to the
    // text gives nearly the same figure at both sizes, while a quadratic step could raise it up to
    // 16 times, from 10 bytes per byte to 160. The quarter allowed leaves room for costs that rise
    // in steps, such as a growing vector.
    EXPECT_LT(per_byte[1], 40.0);
    EXPECT_LT(per_byte[1], per_byte[0] * 1.25) << per_byte[0] << " then " << per_byte[1];
  }
}

}  // namespace
}  // namespace vt::ui::docking
