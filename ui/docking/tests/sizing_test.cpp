// The sizing rules of splits, rows, dock groups and columns, on the worked examples and on random
// trees.

#include "ui/docking/render/sizing.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <map>

#include "ui/docking/tests/layouts.h"

namespace vt::ui::docking::render {
namespace {

using kit::hsplit;
using kit::vsplit;

/// Panels with the limits a test gives; every panel is headerless (fixed), so a group's limits
/// are its panel's.
struct Limited final : DockContent {
  // The transparent comparison lets `find` take a string_view without building a string.
  std::map<std::string, Limits, std::less<>> limits_of;
  // Counts the calls to `limits`, so that a test can tell a cached answer from a repeated
  // question.
  int asked = 0;
  void body(std::string_view, Area&) override {}
  Permissions permissions(std::string_view) override { return {false, false, false, false, true}; }
  Limits limits(std::string_view p) override {
    ++asked;
    // A panel without an entry is free from 0 to the largest coordinate, so a test lists only the
    // panels it restricts.
    const auto it = limits_of.find(p);
    return it == limits_of.end() ? Limits{{0, 0}, {k_max_coordinate, k_max_coordinate}} : it->second;
  }
};

// Sets the style's own minimum for a body to 0, so that the minimums in play are those a test
// gives.
DockStyle plain_style() {
  DockStyle s;
  s.min_body_height = 0.0f;
  return s;
}

Limits min_width(float w) { return {{w, 0}, {k_max_coordinate, k_max_coordinate}}; }
// The gap between two panes is 4, so widths such as 604 or 1004 leave a round 600 or 1000 to share
// in a single split.
Rect wide(float w) { return {{0, 0}, {w, 500}}; }

TEST(Sizer, TheWorkedSplitExamples) {
  const DockStyle style = plain_style();
  Limited c;
  c.limits_of = {{"a", min_width(200)}, {"b", min_width(200)}};
  Sizer s(style, c);
  const Node two = hsplit(tabs({"a"}), tabs({"b"}));
  // 300/300 with minimums 200: the divider moves at most 100 either way.
  EXPECT_EQ(s.range(two, wide(604), {}), (std::pair{-100.0f, 100.0f}));
  // Minimums 400 and 400 in 600: both scaled to 300.
  Limited c2;
  c2.limits_of = {{"a", min_width(400)}, {"b", min_width(400)}};
  Sizer s2(style, c2);
  // The ratio asks for 60 of the 600, far below the minimum. The minimums add up to 800, so each
  // is scaled by 600/800 and the ratio no longer matters.
  const Node off = hsplit(tabs({"a"}), tabs({"b"}), SplitSize::ratio(0.1f));
  EXPECT_FLOAT_EQ(s2.split(SplitAxis::horizontal, SplitSize::ratio(0.1f), *std::get<Split>(off.kind).first,
                           *std::get<Split>(off.kind).second, wide(604))
                      ->first_size,
                  300.0f);
}

TEST(Sizer, ADragReExpressesTheSizeInItsOwnKind) {
  const DockStyle style = plain_style();
  Limited c;
  struct Case {
    SplitSize before;
    SplitSize after;
  };
  // 804 less the gap is 800, and in each case the first pane starts at 200 and ends at 300. That
  // is 0.25 becoming 300/800 = 0.375, a first size of 300, or a second size falling from 600 to
  // 500.
  for (const Case k : {Case{SplitSize::ratio(0.25f), SplitSize::ratio(0.375f)},
                       Case{SplitSize::fixed_first(200), SplitSize::fixed_first(300)},
                       Case{SplitSize::fixed_second(600), SplitSize::fixed_second(500)}}) {
    Sizer s(style, c);
    const Node n = hsplit(tabs({"a"}), tabs({"b"}), k.before);
    const Resize r = s.drag(n, wide(804), {}, 100.0f);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].first, SplitPath{});
    EXPECT_EQ(r[0].second.kind, k.after.kind);
    EXPECT_FLOAT_EQ(r[0].second.value, k.after.value);
  }
  Sizer s(style, c);
  const Node n = hsplit(tabs({"a"}), tabs({"b"}));
  // An empty result means that nothing changes. No movement, a movement that is not a number and a
  // path to a leaf all give it, so a caller need not sort them out.
  EXPECT_TRUE(s.drag(n, wide(804), {}, 0.0f).empty());
  EXPECT_TRUE(s.drag(n, wide(804), {}, NAN).empty());
  EXPECT_TRUE(s.drag(n, wide(804), {true}, 10.0f).empty()) << "a path that leads to no split";
}

TEST(Sizer, ParallelPanesFollowTogetherAndPanesInSeriesPushThrough) {
  const DockStyle style = plain_style();
  Limited c;
  c.limits_of = {{"b", min_width(196)}};
  // A | (B | C), B at its minimum: dragging the outer divider right pushes the inner one.
  {
    Sizer s(style, c);
    // 1004 wide: a 500, then b 196 and c 300 after the inner gap.
    const Node m = hsplit(tabs({"a"}), hsplit(tabs({"b"}), tabs({"c"}), SplitSize::fixed_first(196)));
    // `a` grows to 550 and the inner split shrinks from 500 to 450, which is 196, the gap of 4,
    // and 250 for `c`. The inner split is listed although its stored 196 stays the same.
    const Resize r = s.drag(m, wide(1004), {}, 50.0f);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].first, SplitPath{});
    EXPECT_FLOAT_EQ(r[0].second.value, 550.0f / 1000.0f);
    EXPECT_EQ(r[1].first, SplitPath{true});
    EXPECT_FLOAT_EQ(r[1].second.value, 196.0f) << "the middle pane keeps its width; the right divider moved";
  }
  // (A | B) | C with B at its minimum: dragging the left divider right walks up the line.
  {
    Sizer s(style, c);
    // The inner split is 600 wide: `a` 400, the gap of 4, then `b` 196.
    const Node m = hsplit(hsplit(tabs({"a"}), tabs({"b"}), SplitSize::fixed_second(196)), tabs({"c"}),
                          SplitSize::fixed_first(600));
    // `b` cannot give the 40, so the outer divider moves and `c` pays: the left side goes from 600
    // to 640. The dragged split is listed first, then the ancestor that had to follow.
    const Resize r = s.drag(m, wide(1004), {false}, 40.0f);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].first, SplitPath{false});
    EXPECT_EQ(r[1].first, SplitPath{});
    EXPECT_FLOAT_EQ(r[1].second.value, 640.0f);
    EXPECT_FLOAT_EQ(r[0].second.value, 196.0f);
  }
  // A | (B over C): dragging left by 50, the parallel panes both grow; only the outer split changes.
  {
    Limited none;
    Sizer plain(style, none);
    const Node m = hsplit(tabs({"a"}), vsplit(tabs({"b"}), tabs({"c"})));
    // `a` goes from 300 to 250. The inner split divides the height, so a change of width leaves
    // its size alone.
    const Resize r = plain.drag(m, wide(604), {}, -50.0f);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_FLOAT_EQ(r[0].second.value, 250.0f / 600.0f);
  }
}

TEST(Sizer, ADockKeepsItsWidthAndTheOtherSideTakesTheChange) {
  const DockStyle style = plain_style();
  Limited c;
  Sizer s(style, c);
  const Node m = hsplit(tabs({"a"}), hsplit(kit::dock(Side::start, {kit::column({kit::group({"d"})}, 200)}),
                                            hsplit(tabs({"b"}), tabs({"c"}))));
  const Resize r = s.drag(m, wide(1004), {}, -100.0f);
  // The two entries are the outer split and the one between `b` and `c`. The split that holds the
  // dock, at {true}, is not among them.
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].first, (SplitPath{true, true}));
  // The second pane grows from 500 to 600: the dock 200 and the gap after it leave 396, b and c had
  // 146 of it each; b takes the 100.
  EXPECT_FLOAT_EQ(r[1].second.value, 246.0f / 392.0f);
  const Node& beside_dock = *std::get<Split>(m.kind).second;
  // An even split of 700 would give the dock 348. It stays at 200 for each width, so its column
  // decides and not the split's ratio.
  for (const float w : {700.0f, 1000.0f, 1600.0f}) {
    auto ch = s.children(beside_dock, wide(w));
    ASSERT_TRUE(ch);
    EXPECT_FLOAT_EQ(ch->first_rect.width(), 200.0f) << w;
    EXPECT_FLOAT_EQ(ch->second_rect.min.x, 204.0f) << w;
  }
}

TEST(Sizer, LimitsAreComputedOncePerNodeAFrame) {
  const DockStyle style = plain_style();
  Limited c;
  Node n = tabs({"leaf"});
  // Each round wraps the tree as the first child of a new split, which gives 40 nested splits over
  // 41 leaves.
  for (int i = 0; i < 40; ++i) n = hsplit(std::move(n), tabs({"s" + std::to_string(i)}));
  Sizer s(style, c);
  // 39 steps to the first child end at the innermost split, the longest way a query can go here.
  SplitPath deep(39, false);
  (void)s.range(n, wide(100000), deep);
  // Read after the first query, so the later range and drag must be answered from what this sizer
  // has already worked out.
  const std::size_t once = s.limits_computed();
  (void)s.range(n, wide(100000), deep);
  (void)s.drag(n, wide(100000), deep, 5.0f);
  EXPECT_EQ(s.limits_computed(), once) << "a second range asks for no limits again";
  EXPECT_EQ(c.asked, 41) << "each panel's limits are asked once, however deep it sits";
}

TEST(Sizer, FreesWhenTheDividersOnAnEdgeCanMoveAPointEachWay) {
  const DockStyle style = plain_style();
  struct Case {
    float a_min;
    bool frees;
  };
  // a | b at 604 wide: a is 300; a minimum of 299.5 leaves half a point, 299 a whole one.
  for (const Case c : {Case{0, true}, Case{299, true}, Case{299.5f, false}, Case{300, false}}) {
    Limited l;
    l.limits_of = {{"a", min_width(c.a_min)}};
    Sizer s(style, l);
    const Node n = hsplit(tabs({"a"}), tabs({"b"}));
    // The panes as laid out at 604: 300, the gap of 4, and 300.
    const Rect a_rect{{0, 0}, {300, 500}}, b_rect{{304, 0}, {604, 500}};
    EXPECT_EQ(s.frees(n, wide(604), a_rect, SplitAxis::horizontal), c.frees) << c.a_min;
    // `b` touches the same divider from the other side, so the limit on `a` decides its answer as
    // well.
    EXPECT_EQ(s.frees(n, wide(604), b_rect, SplitAxis::horizontal), c.frees) << c.a_min;
    EXPECT_TRUE(s.frees(n, wide(604), a_rect, SplitAxis::vertical)) << "no split of that axis";
  }
}

TEST(Rows, TheWorkedExamples) {
  const std::vector<RowItem> rows{{100, 50, 1e6f}, {100, 50, 1e6f}, {100, 50, 1e6f}};
  // A row is its height, minimum and maximum. Moving the first divider down by 80 takes 50 from
  // the second row, which reaches its minimum, and the other 30 from the third.
  EXPECT_EQ(row_drag(rows, 0, 80), (std::vector<float>{180, 50, 70}));
  // The rows below can give 50 each, so a movement of 120 stops at 100.
  EXPECT_EQ(row_drag(rows, 0, 120), (std::vector<float>{200, 50, 50}));
  // Upwards the nearest row gives first: 50 from the second, then 20 from the first, and the last
  // row gains the 70.
  EXPECT_EQ(row_drag(rows, 1, -70), (std::vector<float>{80, 50, 170}));
  EXPECT_EQ(row_range(rows, 0), (std::pair{-50.0f, 100.0f}));
  EXPECT_EQ(row_range(rows, 2), (std::pair{0.0f, 0.0f})) << "after the last row";
  // A movement that is not a number leaves the heights as they were.
  EXPECT_EQ(row_drag(rows, 0, NAN), (std::vector<float>{100, 100, 100}));
  const std::vector<RowItem> capped{{100, 50, 110}, {100, 50, 1e6f}};
  EXPECT_EQ(row_range(capped, 0), (std::pair{-50.0f, 10.0f})) << "the row above grows at most to its maximum";
}

TEST(DockSizes, ColumnWidths) {
  struct Case {
    std::vector<ColumnWant> wants;
    float available;
    std::vector<float> widths;
  };
  // Each column has a wanted width and perhaps a minimum; one without a minimum never shrinks.
  // Spare room is not handed out: 100 and 100 stay so in 300. With 200 available, minimums of 150
  // and 50 are both reached. In the last case 60 + 50 + 50 = 160 runs past the 100, since no
  // column may go lower.
  const std::vector<Case> cases = {
      {{}, 100, {}},
      {{{100, 50}, {100, 50}}, 300, {100, 100}},
      {{{100, std::nullopt}, {100, std::nullopt}}, 50, {100, 100}},
      {{{200, 50}, {200, 50}}, 300, {150, 150}},
      {{{200, 150}, {200, 50}}, 200, {150, 50}},
      {{{60, std::nullopt}, {200, 50}, {200, 50}}, 100, {60, 50, 50}},
  };
  for (const Case& c : cases) {
    const auto got = fit_widths(c.wants, c.available);
    ASSERT_EQ(got.size(), c.widths.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.widths[i], 1e-3) << c.available << " " << i;
  }
}

TEST(DockSizes, GroupHeightsFollowTheFlexRules) {
  constexpr float h = 26.0f;
  // Puts the arguments in the order the cases need, with the rarely used ones last and defaulted.
  auto g = [](std::optional<float> stored, float min, bool minimized = false,
              std::optional<std::array<float, 3>> asked = std::nullopt) {
    return GroupSize{stored, asked, min, minimized};
  };
  struct Case {
    const char* name;
    std::vector<GroupSize> sizes;
    float available;
    std::vector<float> heights;
  };
  // One open group, the flex, takes what the others leave: 500 less 100 less the header of 26
  // gives 374 in the last case. The fill claim leaves the other group its minimum of 66 and takes
  // 434. Minimums win over the available height, so 66 and 66 come to 132 in a space of 100.
  const std::vector<Case> cases = {
      {"nothing", {}, 100, {}},
      {"all minimised: headers, no flex", {g({}, 66, true), g({}, 66, true)}, 500, {h, h}},
      {"two without stored heights share", {g({}, 66), g({}, 66)}, 500, {250, 250}},
      {"every one stored: the last takes the rest", {g(100.0f, 66), g(300.0f, 66)}, 500, {100, 400}},
      {"a stored height too large shrinks to its minimum; the flex keeps its own",
       {g(900.0f, 66), g({}, 66)}, 100, {66, 66}},
      {"a non-finite height is absent", {g(NAN, 66), g({}, 66)}, 500, {250, 250}},
      {"a fill claim wins the flex", {g({}, 66, false, std::array{100.0f, 80.0f, 200.0f}), g({}, 66)}, 500,
       {434, 66}},
      {"a minimised group between", {g(100.0f, 66), g({}, 66, true), g({}, 66)}, 500, {100, h, 374}},
  };
  for (const Case& c : cases) {
    const auto got = group_heights(c.sizes, h, c.available);
    ASSERT_EQ(got.size(), c.heights.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.heights[i], 1e-3) << c.name << " " << i;
  }
  // The rectangle ends at 20. The rows start at its top, 10, and run from 10 to 15 and from 15 to
  // 45.
  const auto rects = stacked({{0, 10}, {50, 20}}, std::vector<float>{5, 30});
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[1], (Rect{{0, 15}, {50, 45}})) << "heights run past the rectangle unclamped";
}

TEST(Resized, RefusesTotalsThatAreNotPositiveAndClampsTheFirst) {
  EXPECT_FALSE(resized(SplitSize::Kind::ratio, 10, 0));
  EXPECT_FALSE(resized(SplitSize::Kind::ratio, NAN, 10));
  EXPECT_FALSE(resized(SplitSize::Kind::ratio, 1, INFINITY));
  // A first size of 20 in a total of 10 is cut to 10, which is the ratio 1.
  EXPECT_EQ(resized(SplitSize::Kind::ratio, 20, 10), SplitSize::ratio(1));
  // The first size of -5 is raised to 0, so the second pane holds the whole 10.
  EXPECT_EQ(resized(SplitSize::Kind::fixed_second, -5, 10), SplitSize::fixed_second(10));
}

/// Leaf extents along x of a tree laid out in `rect`.
void leaves(Sizer& s, const Node& n, Rect r, std::vector<std::pair<std::string, Rect>>& out) {
  // `children` gives nothing for a leaf, which ends the recursion.
  if (auto c = s.children(n, r)) {
    leaves(s, *c->first, c->first_rect, out);
    leaves(s, *c->second, c->second_rect, out);
    return;
  }
  // Names a leaf by its first panel, which is enough because the random trees have one panel in
  // each leaf.
  out.emplace_back(std::get<Tabs>(n.kind).panels[0], r);
}

// Only sizes are written and the tree keeps its shape, so the paths stay good throughout and the
// order of the entries does not matter. A path that does not end at a split would make `std::get`
// throw.
void apply_resize(Node& root, const Resize& r) {
  for (const auto& [path, size] : r) {
    Node* n = &root;
    for (const bool step : path) n = (step ? std::get<Split>(n->kind).second : std::get<Split>(n->kind).first).get();
    std::get<Split>(n->kind).size = size;
  }
}

RC_GTEST_PROP(Sizer, ADragKeepsEveryPaneWithinItsLimits, ()) {
  const DockStyle style = plain_style();
  Limited c;
  // The upper end of a range is left out, so there are 2 to 6 leaves and the root is a split in
  // each run.
  const int n = *rc::gen::inRange(2, 7);
  // A random tree of horizontal and vertical splits over leaves p0 … pn-1.
  std::vector<Node> nodes;
  for (int i = 0; i < n; ++i) {
    const std::string id = "p" + std::to_string(i);
    nodes.push_back(tabs({id}));
    const float lo = float(*rc::gen::inRange(0, 120));
    // About half the panes get a maximum, which may equal the minimum and so fix the width.
    const float hi = *rc::gen::element(0, 1) ? lo + float(*rc::gen::inRange(0, 600)) : k_max_coordinate;
    c.limits_of[id] = {{lo, lo / 2}, {hi, k_max_coordinate}};
  }
  while (nodes.size() > 1) {
    // Stops before the last node, so that node i + 1 exists. Joining neighbours keeps the leaves
    // in the order p0, p1 and so on.
    const std::size_t i = *rc::gen::inRange<std::size_t>(0, nodes.size() - 1);
    const bool vertical = *rc::gen::element(0, 0, 1);
    Node joined = vertical ? vsplit(std::move(nodes[i]), std::move(nodes[i + 1]))
                           : hsplit(std::move(nodes[i]), std::move(nodes[i + 1]),
                                    SplitSize::ratio(float(*rc::gen::inRange(10, 90)) / 100.0f));
    // Both nodes have been moved from by now: slot i takes the joined node and the empty one after
    // it is erased.
    nodes[i] = std::move(joined);
    nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  }
  Node root = std::move(nodes[0]);
  const Rect rect{{0, 0}, {1200, 900}};
  // The path to a random split.
  SplitPath path;
  const Node* at = &root;
  // Takes at least one step, then may stop at any split on the way. If it runs down to a leaf, the
  // last step is dropped, which can also leave the root as the split to drag.
  while (const auto* s = std::get_if<Split>(&at->kind)) {
    if (!path.empty() && *rc::gen::element(0, 1)) break;
    const bool step = *rc::gen::element(false, true);
    path.push_back(step);
    at = step ? s->second.get() : s->first.get();
  }
  if (!std::holds_alternative<Split>(at->kind)) path.pop_back();
  const float movement = float(*rc::gen::inRange(-400, 400));

  Sizer before(style, c);
  std::vector<std::pair<std::string, Rect>> was;
  leaves(before, root, rect, was);
  // Only widths are judged, with half a point of tolerance for rounding.
  auto within = [&](const std::pair<std::string, Rect>& leaf) {
    const Limits& l = c.limits_of[leaf.first];
    return leaf.second.width() >= l.min.width - 0.5f && leaf.second.width() <= l.max.width + 0.5f;
  };
  // The random limits may be impossible to meet in this rectangle. The drag is then not expected
  // to repair them, and only the checks on count and area apply.
  const bool all_within = std::all_of(was.begin(), was.end(), within);
  const Resize r = before.drag(root, rect, path, movement);
  apply_resize(root, r);
  // A new sizer is needed because the first one keeps what it worked out for the tree before the
  // drag.
  Sizer after(style, c);
  std::vector<std::pair<std::string, Rect>> now;
  leaves(after, root, rect, now);
  RC_ASSERT(now.size() == was.size());
  // The panes still tile the rectangle: the leaves' areas and the dividers' add up to it.
  double area = 0;
  for (const auto& [id, lr] : now) area += double(lr.width()) * lr.height();
  // The dividers take up area too, so the leaves may add up to less than the rectangle but not to
  // more, with 1 allowed for rounding.
  RC_ASSERT(area <= double(rect.width()) * rect.height() + 1.0);
  if (all_within)
    for (const auto& leaf : now) RC_ASSERT(within(leaf));
}

}  // namespace
}  // namespace vt::ui::docking::render
