// Named hit regions: the JSON forms, the naming walk and its bound, the names over generated
// layouts, and what a drawn or refused frame leaves for the control channel.

#include "ui/docking/hits.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <memory>
#include <set>

#include "ui/docking/surface.h"
#include "ui/docking/tests/layouts.h"
#include "ui/ids.h"
#include "ui/tests/dock_harness.h"

namespace vt::ui::docking::hits {
namespace {

using namespace vt::ui::testing;
using HK = Hit::Kind;
using DK = Divider::Kind;

Hit divider(Divider d) { return Hit::of(std::move(d)); }

TEST(Hits, EveryKindWritesItsFormAndReadsBack) {
  struct Case {
    Hit hit;
    std::string_view text;
  };
  const std::vector<Case> cases = {
      {{HK::tab, "layers"}, R"({"Tab":"layers"})"},
      {{HK::drag_bar, "layers"}, R"({"DragBar":"layers"})"},
      {{HK::border, "layers"}, R"({"Border":"layers"})"},
      {{HK::overflow, "layers"}, R"({"Overflow":"layers"})"},
      {{HK::column_bar, "layers"}, R"({"ColumnBar":"layers"})"},
      {{HK::collapse, "layers"}, R"({"Collapse":"layers"})"},
      {{HK::stack_toggle, "layers"}, R"({"StackToggle":"layers"})"},
      {{HK::title, "layers"}, R"({"Title":"layers"})"},
      {{HK::close, "layers"}, R"({"Close":"layers"})"},
      {{HK::icon, "layers"}, R"({"Icon":"layers"})"},
      {{HK::icon_grip, "layers"}, R"({"IconGrip":"layers"})"},
      {{HK::resize, "layers", ResizeEdge::bottom_right}, R"({"Resize":["layers","BottomRight"]})"},
      {{HK::resize, "layers", ResizeEdge::top_left}, R"({"Resize":["layers","TopLeft"]})"},
      {divider({DK::split, {}, {false, true}}), R"({"Divider":{"Split":[false,true]}})"},
      {divider({DK::stack, "layers"}), R"({"Divider":{"Stack":"layers"}})"},
      {divider({DK::column, "layers"}), R"({"Divider":{"Column":"layers"}})"},
      {divider({DK::group, "layers"}), R"({"Divider":{"Group":"layers"}})"},
      {divider({DK::intersection, {}, {false}, {false, true}}), R"({"Divider":{"Intersection":[[false],[false,true]]}})"},
      {divider({DK::window_split, "layers", {true}}), R"({"Divider":{"WindowSplit":["layers",[true]]}})"},
      {divider({DK::window_intersection, "layers", {}, {false}}),
       R"({"Divider":{"WindowIntersection":["layers",[],[false]]}})"},
  };
  std::set<std::pair<int, int>> kinds;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(hit_text(c.hit), c.text);
    const auto back = read_hit(c.text);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, c.hit);
    kinds.emplace(int(c.hit.kind), c.hit.kind == HK::divider ? int(c.hit.divider.kind) : -1);
  }
  EXPECT_EQ(kinds.size(), k_hit_kinds - 1 + k_divider_kinds);
}

TEST(Hits, TheReaderRefusesWhatIsNotAForm) {
  const std::string deep = R"({"Divider":{"Split":[)" + [] {
    std::string s;
    for (std::size_t i = 0; i <= k_max_depth; ++i) s += i ? ",true" : "true";
    return s;
  }() + "]}}";
  std::string at_limit = deep;
  at_limit.erase(at_limit.find("true"), 5);  // one step fewer: exactly the depth limit
  ASSERT_TRUE(read_hit(at_limit)) << "a path at the depth limit reads";
  for (const std::string& text : std::vector<std::string>{
           R"({"Tab":"a","Title":"a"})", R"({"Tabs":"a"})", R"({"Tab":""})", R"({"Tab":1})", R"(["Tab","a"])",
           R"({"Resize":["a","Middle"]})", R"({"Resize":["a"]})", R"({"Divider":{"Split":[0]}})",
           R"({"Divider":{"Intersection":[[false]]}})", R"({"Divider":{"WindowSplit":["",[true]]}})",
           R"({"Divider":"Split"})", R"({"Tab":"a","Tab":"b"})", deep}) {
    EXPECT_FALSE(read_hit(text)) << text;
  }
}

/// A balanced tree of `splits` splits, tabs at its leaves.
Node balanced(std::size_t splits, std::size_t& leaf) {
  if (splits == 0) return Node{Tabs{{"p" + std::to_string(leaf++)}, 0}};
  const std::size_t left = (splits - 1) / 2;
  Node first = balanced(left, leaf);
  Node second = balanced(splits - 1 - left, leaf);
  return Node{Split(SplitAxis::horizontal, SplitSize::ratio(0.5f), std::move(first), std::move(second))};
}

TEST(NameSplits, PreOrderWithEachSplitsAncestorsRootFirst) {
  std::size_t leaf = 0;
  // Four splits: the root, one under its first child and two under its second.
  const Node root = balanced(4, leaf);
  std::vector<std::string> seen;
  name_splits(root, [&](const SplitPath& path, std::optional<std::size_t> outer) {
    std::string s;
    for (const bool b : path) s += b ? '1' : '0';
    seen.push_back(outer ? s + "<" + s.substr(0, *outer) : s);
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"", "0", "0<", "1", "1<", "11", "11<", "11<1"}));
}

TEST(NameSplits, StopsAtItsBoundOnBothSides) {
  for (const std::size_t n : {k_max_named_splits, k_max_named_splits + 1}) {
    std::size_t leaf = 0;
    const Node root = balanced(n, leaf);
    std::size_t paths = 0;
    std::set<std::vector<bool>> unique;
    name_splits(root, [&](const SplitPath& path, std::optional<std::size_t> outer) {
      if (outer) return;
      ++paths;
      unique.emplace(path.begin(), path.end());
    });
    EXPECT_EQ(paths, k_max_named_splits) << n;
    EXPECT_EQ(unique.size(), paths);
  }
}

RC_GTEST_PROP(Hits, NamesAreUniqueAndEachGivesItsOwnId, ()) {
  const Layout layout = *kit::valid_layout();
  const WidgetId area = 0xD0C;
  const auto names = named(area, layout);
  std::size_t splits = 0;
  if (layout.root) name_splits(*layout.root, [&](auto, auto) { ++splits; });
  for (const Floating& f : layout.floating)
    if (!f.panels().empty()) name_splits(f.root, [&](auto, auto) { ++splits; });
  // 22 names per panel and one per split or nested pair: fewer entries would mean two names
  // share an id and one region could not be told from the other.
  RC_ASSERT(names.size() == 22 * layout.panels().size() + splits);
  for (const auto& [id, hit] : names) RC_ASSERT(hit_id(area, hit) == id);
}

const std::string k_nested = R"({"root": {"Split": {"axis": "Horizontal", "size": {"Ratio": 0.5},
  "first": {"Tabs": {"panels": ["a"], "active": 0}},
  "second": {"Split": {"axis": "Vertical", "size": {"Ratio": 0.5},
    "first": {"Tabs": {"panels": ["b"], "active": 0}},
    "second": {"Stack": {"entries": [{"panel": "c", "open": true}, {"panel": "d", "open": true}]}}}}}},
  "floating": []})";

TEST(Hits, ADrawnFrameNamesItsRegionsAndARefusedOneNothing) {
  DockHarness d(k_nested);
  DockHarness fresh(k_nested);
  EXPECT_TRUE(hits::hit_rects(d.h.tk, 0xBAD).empty()) << "nothing is stored before a frame";
  d.frame();
  const auto listed = d.area.hit_rects(d.h.tk);
  std::map<std::string, Rect> by_name;
  for (const auto& [hit, rect] : listed) {
    EXPECT_TRUE(by_name.emplace(hit_text(hit), rect).second) << "listed once: " << hit_text(hit);
    // Each name's id is the widget the drawing made there.
    const auto shown = d.shown(hit_id(0xD0C, hit));
    ASSERT_TRUE(shown) << hit_text(hit);
    EXPECT_EQ(*shown, rect) << hit_text(hit);
  }
  for (const char* name : {R"({"Divider":{"Split":[]}})", R"({"Divider":{"Split":[true]}})",
                           R"({"Divider":{"Intersection":[[],[true]]}})", R"({"Divider":{"Stack":"c"}})",
                           R"({"StackToggle":"c"})", R"({"StackToggle":"d"})"})
    EXPECT_TRUE(by_name.contains(name)) << name;
  // The outer divider runs from 398 to 402 across the whole height; its region is where it can be
  // grabbed, 3 points more on either side.
  EXPECT_EQ(by_name[R"({"Divider":{"Split":[]}})"], (Rect{{395, 0}, {405, 600}}));

  // A refused frame leaves nothing to click at.
  d.style.header_height = 0;
  d.frame();
  ASSERT_TRUE(d.last.error);
  EXPECT_TRUE(d.area.hit_rects(d.h.tk).empty());
  d.style.header_height = 26;
  d.frame();
  EXPECT_EQ(d.area.hit_rects(d.h.tk).size(), listed.size());
}

}  // namespace
}  // namespace vt::ui::docking::hits
