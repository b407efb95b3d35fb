// The workspace: validation and the version, the lock as rows, memories kept by `apply_all`, and
// showing a closed panel again (along its anchor chain, or by the fallback).
#include <gtest/gtest.h>

#include <functional>
#include <variant>

#include "ui/docking/edits.h"
#include "ui/docking/json.h"
#include "ui/docking/tests/layouts.h"
#include "ui/docking/workspace.h"

namespace vt::ui::docking {
namespace {

using namespace kit;

constexpr Bounds k_rect{100, 100, 300, 200};

Permissions everything(std::string_view) { return {}; }
Permissions host(std::string_view p) { return model_permissions(p); }

// Tabs [a b c] beside the canvas, a window [w].
Workspace fixture() {
  Workspace w;
  w.layout.root = hsplit(tabs({"a", "b", "c"}), tabs({"canvas"}), SplitSize::ratio(0.3f));
  w.layout.floating.push_back(window(tabs({"w"}), k_rect));
  return w;
}

std::string stored(const Workspace& w) { return layout_text(w.layout).value_or("unwritable"); }

void expect_unchanged(const Workspace& before, const Workspace& after) {
  EXPECT_TRUE(after == before) << dump(after.layout);
  EXPECT_EQ(stored(after), stored(before));
}

TEST(Workspace, ValidatesVersionLayoutAndMemories) {
  const Location somewhere{};
  struct Row {
    const char* name;
    std::function<void(Workspace&)> change;
    std::optional<DockError> expected;
  };
  const std::vector<Row> rows{
      {"as made", [](Workspace&) {}, std::nullopt},
      {"version 2", [](Workspace& w) { w.version = 2; }, std::nullopt},
      {"version 3", [](Workspace& w) { w.version = 3; }, DockError::newer_version},
      {"an invalid layout", [](Workspace& w) { std::get<Split>(w.layout.root->kind).first = nullptr; },
       DockError::missing_destination},
      {"a memory of a panel in the layout", [&](Workspace& w) { w.closed.emplace_back("b", somewhere); },
       DockError::duplicate_panel},
      {"two memories of one panel",
       [&](Workspace& w) {
         w.closed.emplace_back("x", somewhere);
         w.closed.emplace_back("x", somewhere);
       },
       DockError::duplicate_panel},
      {"as many memories as allowed",
       [&](Workspace& w) {
         for (std::size_t i = 0; i < k_max_memories; ++i) w.closed.emplace_back("m" + std::to_string(i), somewhere);
       },
       std::nullopt},
      {"one memory too many",
       [&](Workspace& w) {
         for (std::size_t i = 0; i <= k_max_memories; ++i) w.closed.emplace_back("m" + std::to_string(i), somewhere);
       },
       DockError::limit_exceeded},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Workspace w = fixture();
    row.change(w);
    const auto r = w.validate();
    if (!row.expected) {
      EXPECT_TRUE(r.has_value()) << message(r.error());
      continue;
    }
    ASSERT_FALSE(r.has_value());
    // The layout's own error is whatever validate gives; the others are exact.
    if (*row.expected != DockError::missing_destination) {
      EXPECT_EQ(message(r.error()), message(*row.expected));
    }
    // Every operation refuses such a workspace and leaves it.
    const Workspace before = w;
    EXPECT_EQ(w.apply(Action::Activate{"a"}, everything).error(), r.error());
    EXPECT_EQ(w.set_visible("a", false, std::nullopt, everything).error(), r.error());
    EXPECT_EQ(w.set_visible("zz", true, std::nullopt, everything).error(), r.error());
    expect_unchanged(before, w);
  }
}

TEST(Workspace, TheLockTakesMoveFloatAndCloseButNotNativeOrTargets) {
  struct Row {
    const char* name;
    Action action;
    bool locked;
    std::optional<DockError> expected;
  };
  const std::vector<Row> rows{
      {"close, unlocked", Action::Close{"a"}, false, std::nullopt},
      {"close, locked", Action::Close{"a"}, true, DockError::not_permitted},
      {"close group, locked", Action::CloseGroup{"a"}, true, DockError::not_permitted},
      {"move, locked", Action::Move{"a", "canvas", Placement::Tab{}}, true, DockError::not_permitted},
      {"move onto a tab target, unlocked", Action::Move{"w", "b", Placement::Tab{}}, false, std::nullopt},
      {"float, locked", Action::Float{"a", k_rect}, true, DockError::not_permitted},
      {"float, unlocked", Action::Float{"a", k_rect}, false, std::nullopt},
      {"native, locked", Action::SetNative{"w", k_rect}, true, std::nullopt},
      {"activate, locked", Action::Activate{"b"}, true, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Workspace w = fixture();
    w.locked = row.locked;
    const Workspace before = w;
    const auto r = w.apply(row.action, host);
    if (row.expected) {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(message(r.error()), message(*row.expected));
      expect_unchanged(before, w);
    } else {
      EXPECT_TRUE(r.has_value()) << message(r.error());
      EXPECT_FALSE(w == before);
    }
  }
}

TEST(Workspace, ApplyAllRemembersWhatStaysClosed) {
  const Workspace original = fixture();
  Workspace w = original;
  const auto closed = w.apply(Action::CloseGroup{"b"}, everything);
  ASSERT_TRUE(closed.has_value());
  EXPECT_EQ(*closed, (std::vector<PanelId>{"a", "b", "c"}));
  // Each memory was taken with the panels after it gone: showing them in order rebuilds the group.
  ASSERT_EQ(w.closed.size(), 3u);
  EXPECT_EQ(w.closed[0].first, "a");
  EXPECT_EQ(w.closed[2].first, "c");
  EXPECT_TRUE(w.closed[0].second.sibling == std::vector<PanelId>{"canvas"});
  for (const char* p : {"a", "b", "c"}) ASSERT_TRUE(w.set_visible(p, true, std::nullopt, everything)) << p;
  EXPECT_TRUE(w.closed.empty());
  Layout want = original.layout;
  std::get<Tabs>(std::get<Split>(want.root->kind).first->kind).active = 2;  // the last shown
  EXPECT_TRUE(same_arrangement(w.layout, want)) << dump(w.layout);
}

TEST(Workspace, ApplyAllKeepsTheNewestMemoryAndNoneForAPanelBack) {
  Workspace w = fixture();
  const std::vector<Action> close_open_close{Action::Close{"b"}, Action::Open{"b", "canvas"}, Action::Close{"b"}};
  const auto r = w.apply_all(close_open_close, everything);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, std::vector<PanelId>{"b"});
  ASSERT_EQ(w.closed.size(), 1u);
  // The newest memory: b was last beside the canvas, in its group.
  EXPECT_EQ(w.closed[0].second.anchor, PanelId("canvas"));

  Workspace v = fixture();
  const std::vector<Action> close_open{Action::Close{"b"}, Action::Open{"b", "a"}};
  const auto back = v.apply_all(close_open, everything);
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(back->empty());
  EXPECT_TRUE(v.closed.empty());

  // A refusal part way leaves the workspace as it was, memories included.
  Workspace u = fixture();
  const Workspace before = u;
  const std::vector<Action> then_bad{Action::Close{"b"}, Action::Close{"nope"}};
  EXPECT_EQ(u.apply_all(then_bad, everything).error(), DockError::missing_panel);
  expect_unchanged(before, u);
}

TEST(Workspace, HidingAndShowingAPanel) {
  Workspace w = fixture();
  const Workspace before = w;
  ASSERT_TRUE(w.set_visible("nope", false, std::nullopt, everything));
  expect_unchanged(before, w);

  ASSERT_TRUE(w.set_visible("c", true, std::nullopt, everything));
  EXPECT_EQ(std::get<Tabs>(std::get<Split>(w.layout.root->kind).first->kind).active, 2u);

  // Showing without a memory opens beside the fallback anchor.
  ASSERT_TRUE(w.set_visible("new", true, PanelId("canvas"), everything));
  EXPECT_TRUE(w.layout.same_group("new", "canvas"));

  // A lock does not stop the fallback open, but a closing lock does stop hiding.
  w.locked = true;
  EXPECT_EQ(w.set_visible("a", false, std::nullopt, host).error(), DockError::not_permitted);
}

// Close one panel, show it again: the same arrangement, for a single tab, a split sibling, a dock
// group or column. The exceptions are rows of their own: a window's only panel comes back in a new
// window (same layout, another id), and a closed stack entry is shown, so it comes back open.
TEST(Workspace, ClosingThenShowingGivesTheSameArrangement) {
  const auto make = [](Node root, std::vector<Floating> windows = {}) {
    Workspace w;
    w.layout.root = std::move(root);
    w.layout.floating = std::move(windows);
    return w;
  };
  struct Row {
    const char* name;
    Workspace workspace;
    PanelId panel;
    std::optional<Layout> instead = std::nullopt;
  };
  const auto open_stack = make(vsplit(tabs({"canvas"}), stack({{"n", true, 80.0f}, {"s", true, 40.0f}}))).layout;
  const std::vector<Row> rows{
      {"a single tab", make(hsplit(tabs({"a", "b", "c"}, 1), tabs({"canvas"}))), "b"},
      {"a split sibling", make(hsplit(tabs({"info"}), vsplit(tabs({"x"}), tabs({"canvas"})))), "info"},
      {"a dock group",
       make(hsplit(dock(Side::start, {column({group({"p"}), group({"q", "r"})})}), tabs({"canvas"}),
                   SplitSize::fixed_first(240))),
       "p"},
      {"a dock's only column",
       make(hsplit(tabs({"canvas"}), dock(Side::end, {column({group({"p"})}, 300)}), SplitSize::fixed_second(300))),
       "p"},
      {"a floating window's only panel", make(tabs({"canvas"}), {window(tabs({"f"}), k_rect)}), "f",
       make(tabs({"canvas"}), {window(tabs({"f"}), k_rect)}).layout},
      {"a closed stack entry", make(vsplit(tabs({"canvas"}), stack({{"n", true, 80.0f}, {"s", false, 40.0f}}))), "s",
       open_stack},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Workspace w = row.workspace;
    ASSERT_TRUE(w.set_visible(row.panel, false, std::nullopt, host));
    ASSERT_EQ(w.closed.size(), 1u);
    ASSERT_TRUE(w.set_visible(row.panel, true, std::nullopt, host));
    EXPECT_TRUE(w.closed.empty());
    if (!row.instead) {
      EXPECT_TRUE(same_arrangement(w.layout, row.workspace.layout)) << dump(w.layout);
      continue;
    }
    EXPECT_FALSE(same_arrangement(w.layout, row.workspace.layout));
    EXPECT_TRUE(w.layout == *row.instead) << dump(w.layout);
  }
}

TEST(Workspace, ShowingFollowsTheAnchorChain) {
  // A was a tab of B; B was then closed, to the right of C. A comes back where B was, and B's
  // memory is rewritten to the tab group of A.
  Workspace w;
  w.layout.root = hsplit(tabs({"C"}), tabs({"A", "B"}), SplitSize::ratio(0.6f));
  ASSERT_TRUE(w.set_visible("A", false, std::nullopt, everything));
  ASSERT_TRUE(w.set_visible("B", false, std::nullopt, everything));
  ASSERT_EQ(w.closed.size(), 2u);
  ASSERT_EQ(w.closed[0].second.anchor, PanelId("B"));
  ASSERT_EQ(w.closed[1].second.anchor, PanelId("C"));
  ASSERT_TRUE(w.set_visible("A", true, std::nullopt, everything));
  Layout want;
  want.root = hsplit(tabs({"C"}), tabs({"A"}), SplitSize::ratio(0.6f));
  EXPECT_TRUE(w.layout == want) << dump(w.layout);
  ASSERT_EQ(w.closed.size(), 1u);
  EXPECT_EQ(w.closed[0].second.anchor, PanelId("A"));
  EXPECT_TRUE(std::holds_alternative<Placement::Tab>(w.closed[0].second.placement.kind));
  ASSERT_TRUE(w.set_visible("B", true, std::nullopt, everything));
  EXPECT_TRUE(w.layout.same_group("A", "B"));

  // The deepest place gone: the next shallower memory, then the panel's own, then the fallback.
  Workspace v;
  v.layout.root = hsplit(tabs({"C"}), tabs({"A", "B"}));
  ASSERT_TRUE(v.set_visible("A", false, std::nullopt, everything));
  ASSERT_TRUE(v.set_visible("B", false, std::nullopt, everything));
  v.layout.root = tabs({"D"});
  ASSERT_TRUE(v.set_visible("A", true, PanelId("D"), everything));
  EXPECT_TRUE(v.layout.same_group("A", "D"));
  // B's memory kept its anchor C: no restore succeeded, so nothing was rewritten.
  EXPECT_EQ(v.closed[0].second.anchor, PanelId("C"));
}

TEST(Workspace, ChainRewritesTurnThePlacementAround) {
  const auto loc = [](std::optional<PanelId> anchor, Placement p, std::optional<SplitSize> size = std::nullopt) {
    Location l;
    l.anchor = std::move(anchor);
    l.placement = std::move(p);
    l.size = size;
    return l;
  };
  const SplitSize s = SplitSize::fixed_first(120);
  const Location own = loc("X", Placement::Tab{"own-before"});
  struct Row {
    const char* name;
    Location previous;
    std::optional<Location> expected;
  };
  const std::vector<Row> rows{
      {"tab before its anchor", loc("B", Placement::Tab{"B"}), loc("A", Placement::Tab{"own-before"})},
      {"tab, neither present", loc(std::nullopt, Placement::Tab{}), loc("A", Placement::Tab{"own-before"})},
      {"another tab", loc("B", Placement::Tab{"Q"}), loc("A", Placement::Tab{"A"})},
      {"centre split", loc("B", Placement::Split{Zone::center}), loc("A", Placement::Tab{"A"})},
      {"left split", loc("B", Placement::Split{Zone::left}, s), loc("A", Placement::Split{Zone::right}, s)},
      {"right split", loc("B", Placement::Split{Zone::right}, s), loc("A", Placement::Split{Zone::left}, s)},
      {"top split", loc("B", Placement::Split{Zone::top}), loc("A", Placement::Split{Zone::bottom})},
      {"bottom sized split", loc("B", Placement::SplitSized{Zone::bottom, s, s}, s),
       loc("A", Placement::Split{Zone::top}, s)},
      {"centre sized split", loc("B", Placement::SplitSized{Zone::center, s, s}), std::nullopt},
      {"group below", loc("B", Placement::Group{true, 50.0f}), loc("A", Placement::Group{false, std::nullopt})},
      {"column after", loc("B", Placement::Column{true}), loc("A", Placement::Column{false})},
      {"column before", loc("B", Placement::Column{false}), loc("A", Placement::Column{true})},
      {"edge", loc("B", Placement::Edge{Zone::left}), std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(detail::anchored_on("A", row.previous, own), row.expected);
  }
  // The rewritten memory keeps its own group and stack settings, and drops the rest.
  Location mine = own;
  mine.group = GroupLocation{true, 30.0f, std::nullopt};
  mine.stack = StackLocation{false, 20.0f};
  mine.sibling = {"z"};
  mine.floating = k_rect;
  const auto r = detail::anchored_on("A", loc("B", Placement::Tab{"Q"}), mine);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->group, mine.group);
  EXPECT_EQ(r->stack, mine.stack);
  EXPECT_TRUE(r->sibling.empty());
  EXPECT_FALSE(r->floating);
}

}  // namespace
}  // namespace vt::ui::docking
