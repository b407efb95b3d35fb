// Named hit regions: the JSON forms, the naming walk and its bound, the names over generated
// layouts, and what a drawn or refused frame leaves for the control channel.

#include "ui/docking/hits.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <memory>
#include <set>

#include "ui/docking/surface.h"
#include "ui/bench/docking_layouts.h"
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
      {Hit::on(HK::tab, "layers"), R"({"Tab":"layers"})"},
      {Hit::on(HK::drag_bar, "layers"), R"({"DragBar":"layers"})"},
      {Hit::on(HK::border, "layers"), R"({"Border":"layers"})"},
      {Hit::on(HK::overflow, "layers"), R"({"Overflow":"layers"})"},
      {Hit::on(HK::column_bar, "layers"), R"({"ColumnBar":"layers"})"},
      {Hit::on(HK::collapse, "layers"), R"({"Collapse":"layers"})"},
      {Hit::on(HK::stack_toggle, "layers"), R"({"StackToggle":"layers"})"},
      {Hit::on(HK::title, "layers"), R"({"Title":"layers"})"},
      {Hit::on(HK::close, "layers"), R"({"Close":"layers"})"},
      {Hit::on(HK::icon, "layers"), R"({"Icon":"layers"})"},
      {Hit::on(HK::icon_grip, "layers"), R"({"IconGrip":"layers"})"},
      {Hit::on(HK::resize, "layers", ResizeEdge::bottom_right), R"({"Resize":["layers","BottomRight"]})"},
      {Hit::on(HK::resize, "layers", ResizeEdge::top_left), R"({"Resize":["layers","TopLeft"]})"},
      {divider(Divider::of(DK::split, {}, {false, true})), R"({"Divider":{"Split":[false,true]}})"},
      {divider(Divider::of(DK::stack, "layers")), R"({"Divider":{"Stack":"layers"}})"},
      {divider(Divider::of(DK::column, "layers")), R"({"Divider":{"Column":"layers"}})"},
      {divider(Divider::of(DK::group, "layers")), R"({"Divider":{"Group":"layers"}})"},
      {divider(Divider::of(DK::intersection, {}, {false}, {false, true})), R"({"Divider":{"Intersection":[[false],[false,true]]}})"},
      {divider(Divider::of(DK::window_split, "layers", {true})), R"({"Divider":{"WindowSplit":["layers",[true]]}})"},
      {divider(Divider::of(DK::window_intersection, "layers", {}, {false})),
       R"({"Divider":{"WindowIntersection":["layers",[],[false]]}})"},
  };
  // Collects the kinds the table covers, so that a kind without a row fails the count below.
  // Divider rows are told apart by their divider kind and the others carry -1, which makes the two
  // resize rows a single pair.
  std::set<std::pair<int, int>> kinds;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(hit_text(c.hit), c.text);
    const auto back = read_hit(c.text);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, c.hit);
    kinds.emplace(int(c.hit.kind), c.hit.kind == HK::divider ? int(c.hit.divider.kind) : -1);
  }
  // The table has 12 kinds that are not dividers and 7 divider kinds, 19 pairs. The 1 taken away
  // is the divider hit kind, which is counted through its own kinds instead.
  EXPECT_EQ(kinds.size(), k_hit_kinds - 1 + k_divider_kinds);
}

TEST(Hits, TheReaderRefusesWhatIsNotAForm) {
  const std::string deep = R"({"Divider":{"Split":[)" + [] {
    std::string s;
    // The loop includes `k_max_depth`, so the path has one step more than the limit.
    for (std::size_t i = 0; i <= k_max_depth; ++i) s += i ? ",true" : "true";
    return s;
  }() + "]}}";
  // The five characters erased are the first `true` and its comma, which keeps the rest
  // well-formed JSON.
  std::string at_limit = deep;
  at_limit.erase(at_limit.find("true"), 5);  // one step fewer: exactly the depth limit
  ASSERT_TRUE(read_hit(at_limit)) << "a path at the depth limit reads";
  // These texts are grammatical JSON, so a refusal comes from the form: a second key, an unknown
  // name, an empty panel id, a wrong type, a missing element, a repeated key or a path that is too
  // long.
  for (const std::string& text : std::vector<std::string>{
           R"({"Tab":"a","Title":"a"})", R"({"Tabs":"a"})", R"({"Tab":""})", R"({"Tab":1})", R"(["Tab","a"])",
           R"({"Resize":["a","Middle"]})", R"({"Resize":["a"]})", R"({"Divider":{"Split":[0]}})",
           R"({"Divider":{"Intersection":[[false]]}})", R"({"Divider":{"WindowSplit":["",[true]]}})",
           R"({"Divider":"Split"})", R"({"Tab":"a","Tab":"b"})", deep}) {
    EXPECT_FALSE(read_hit(text)) << text;
  }
}

TEST(NameSplits, PreOrderWithEachSplitsAncestorsRootFirst) {
  // Four splits: the root, one under its first child and two under its second.
  const Node root = docking::bench::balanced_splits(4);
  std::vector<std::string> seen;
  name_splits(root, [&](const SplitPath& path, std::optional<std::size_t> outer) {
    // A split by itself is written as its steps, and a pair as the inner steps, `<` and the
    // ancestor's steps. The split at `11` has ancestors with paths of length 0 and 1, so it gives
    // `11<` and then `11<1`.
    std::string s;
    for (const bool b : path) s += b ? '1' : '0';
    seen.push_back(outer ? s + "<" + s.substr(0, *outer) : s);
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"", "0", "0<", "1", "1<", "11", "11<", "11<1"}));
}

TEST(NameSplits, StopsAtItsBoundOnBothSides) {
  // At the bound the whole tree is named; with one split more, the count has to stay the same and
  // the extra split goes without a name.
  for (const std::size_t n : {k_max_named_splits, k_max_named_splits + 1}) {
    const Node root = docking::bench::balanced_splits(n);
    std::size_t paths = 0;
    std::set<std::vector<bool>> unique;
    name_splits(root, [&](const SplitPath& path, std::optional<std::size_t> outer) {
      // Calls with an ancestor name a crossing of two dividers, not a further split, so they are
      // left out of the count.
      if (outer) return;
      ++paths;
      unique.emplace(path.begin(), path.end());
    });
    EXPECT_EQ(paths, k_max_named_splits) << n;
    EXPECT_EQ(unique.size(), paths);
  }
}

/// Every name a layout has, listed without `named`: 22 per panel, then each tree's splits.
std::vector<Hit> all_names(const Layout& layout) {
  std::vector<Hit> out;
  for (const std::string_view p : layout.panels()) {
    const PanelId panel(p);
    // These 11 kinds, the 3 dividers and the 8 resize edges make the 22. They are listed whatever
    // place the panel has, so a panel in a tab list gets a stack toggle name too.
    for (const HK k : {HK::tab, HK::drag_bar, HK::border, HK::overflow, HK::column_bar, HK::collapse,
                       HK::stack_toggle, HK::title, HK::close, HK::icon, HK::icon_grip})
      out.push_back(Hit::on(k, panel));
    for (const DK k : {DK::stack, DK::column, DK::group}) out.push_back(divider(Divider::of(k, panel)));
    // The cast relies on the edges being numbered 0 to 7 without a gap.
    for (std::size_t e = 0; e < 8; ++e) out.push_back(Hit::on(HK::resize, panel, ResizeEdge(e)));
  }
  // Without `window` the tree is the main one. A window's splits are addressed by the window's
  // first panel, since its id is not part of a name.
  auto splits = [&](const Node& root, std::optional<PanelId> window) {
    name_splits(root, [&](const SplitPath& path, std::optional<std::size_t> outer) {
      const PanelId w = window.value_or("");
      if (!outer) {
        out.push_back(divider(Divider::of(window ? DK::window_split : DK::split, w, path)));
      } else {
        // An ancestor's path is a prefix of the inner path, so its length is enough to rebuild it:
        // path `11` with `*outer` 1 gives `1`. The outer path goes before the inner one in the
        // divider.
        const SplitPath o(path.begin(), path.begin() + std::ptrdiff_t(*outer));
        out.push_back(divider(Divider::of(window ? DK::window_intersection : DK::intersection, w, o, path)));
      }
    });
  };
  if (layout.root) splits(*layout.root, std::nullopt);
  // A window without panels has no first panel to address its splits by, so it adds no names.
  for (const Floating& f : layout.floating)
    if (!f.panels().empty()) splits(f.root, PanelId(f.panels().front()));
  return out;
}

RC_GTEST_PROP(Hits, EveryNameIsFoundByTheIdItGives, ()) {
  const Layout layout = *kit::valid_layout();
  const WidgetId area = 0xD0C;
  const auto names = named(area, layout);
  std::set<WidgetId> ids;
  for (const Hit& h : all_names(layout)) {
    ids.insert(hit_id(area, h));
    RC_ASSERT(names.contains(hit_id(area, h)));
  }
  // Nothing but the names: ids are 32 bits, so two names may share one only by chance.
  RC_ASSERT(names.size() == ids.size());
  // Finding an id is not enough: the hit stored under it must be one that gives that same id.
  for (const auto& [id, hit] : names) RC_ASSERT(hit_id(area, hit) == id);
}

TEST(Hits, TheTypicalLayoutsNamesAllHaveIdsOfTheirOwn) {
  const Layout layout = docking::bench::typical();
  const std::vector<Hit> all = all_names(layout);
  // More than 22 per panel means that split names are in the list too, so the comparison below
  // covers them.
  EXPECT_GT(all.size(), 22 * layout.panels().size());
  // The property above allows two names to share an id by chance; this fixed layout may not, and a
  // shared id would leave the map an entry short.
  EXPECT_EQ(named(0xD0C, layout).size(), all.size()) << "two names of the typical layout share an id";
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
  // In `k_nested` the root split has the empty path and the split in its second child has
  // `[true]`, so their dividers meet at `[[],[true]]`. The divider between stack entries c and d
  // goes by c, the entry before it.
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
  // The regions of the earlier good frame have to go as well, or a click could be aimed at widgets
  // that the refused frame did not draw.
  EXPECT_TRUE(d.area.hit_rects(d.h.tk).empty());
  d.style.header_height = 26;
  d.frame();
  // A refusal has no lasting effect: once the header height is back, the next frame lists as many
  // regions as the first.
  EXPECT_EQ(d.area.hit_rects(d.h.tk).size(), listed.size());
}

}  // namespace
}  // namespace vt::ui::docking::hits
