// The flex-layout section: the alignment grid's marked and drawn cells for every direction,
// justification and alignment against a reference written from the rule, the hit test on shared
// borders, the size, padding and gap rules, the last change of a frame winning, and the section on
// a real session, where each control sends one "flex.set" to the whole selection.

#include <gtest/gtest.h>
#include <imgui.h>

#include "app-ui/panels/properties/flex.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/panels/properties/tests/object_kit.h"
#include "doc/document.h"
#include "doc/item.h"
#include "engine/session.h"

namespace vt::app_ui::panels::properties::flex {
namespace {

using Json = base::json::Value;
using doc::FlexAlign;
using doc::FlexDirection;
using doc::FlexJustify;

// [SECTION] Pure rules

/// The grid as the rule reads: the main-axis place of each justification, turned round by a
/// reversed direction, the cross-axis place of the alignment; distributing keeps only the cross
/// choices, the first column of a row or the top row of a column.
GridCells reference(FlexDirection d, FlexJustify j, FlexAlign a) {
  // Cells number 0 to 8 row by row, so a cell is 3 * grid row + grid column. Which of the two the
  // main axis moves along depends on this flag alone; reversal is handled apart from it.
  const bool row = d == FlexDirection::row || d == FlexDirection::row_reverse;
  const bool reverse = d == FlexDirection::row_reverse || d == FlexDirection::column_reverse;
  const bool spread = j == FlexJustify::space_between || j == FlexJustify::space_around || j == FlexJustify::space_evenly;
  // Indexed by the enumerator's number, so reordering FlexJustify breaks this table. The entries
  // for the distributing values are placeholders: main is not read when spread is true.
  static constexpr int k_main[] = {0, 1, 2, 0, 0, 0};
  int main = k_main[int(j)];
  // Mirrors the place within 0..2: start and end swap, the centre stays at 1.
  if (reverse) main = 2 - main;
  const int across = a == FlexAlign::start ? 0 : a == FlexAlign::center ? 1 : 2;
  GridCells g;
  if (spread) {
    for (const int cell : row ? std::array{0, 3, 6} : std::array{0, 1, 2}) g.drawn[std::size_t(cell)] = true;
    // A distributing justification has no single main-axis place, so the mark depends on the
    // alignment alone: a row aligned to the end gives 3 * 2 = 6, a column aligned to the end gives
    // 2.
    g.marked = std::uint8_t(row ? 3 * across : across);
  } else {
    g.drawn.fill(true);
    // For a reversed row with flex_start and centre alignment, main is 2 - 0 = 2 and across is 1,
    // so the mark is 3 * 1 + 2 = 5.
    g.marked = std::uint8_t(row ? 3 * across + main : 3 * main + across);
  }
  return g;
}

TEST(FlexGrid, MarkedAndDrawnCellsForEveryLayout) {
  // The bounds are the enumerator counts and the casts below need values running from 0 without
  // gaps. A value added to one of these enums stays untested until its bound grows.
  for (int d = 0; d < 4; ++d)
    for (int j = 0; j < 6; ++j)
      for (int a = 0; a < 3; ++a) {
        doc::FlexLayout l;
        l.direction = FlexDirection(d);
        l.justify = FlexJustify(j);
        l.align = FlexAlign(a);
        EXPECT_EQ(grid_cells(&l), reference(l.direction, l.justify, l.align)) << d << " " << j << " " << a;
      }
  // The two documented cases, spelled out.
  doc::FlexLayout reversed{.direction = FlexDirection::row_reverse, .justify = FlexJustify::flex_start, .align = FlexAlign::center};
  EXPECT_EQ(grid_cells(&reversed).marked, 5);
  doc::FlexLayout between{.direction = FlexDirection::row, .justify = FlexJustify::space_between, .align = FlexAlign::end};
  EXPECT_EQ(grid_cells(&between).marked, 6);
  EXPECT_EQ(grid_cells(&between).drawn, (std::array<bool, 9>{1, 0, 0, 1, 0, 0, 1, 0, 0}));
  // With no layout the grid still draws its nine cells, but none is marked.
  const GridCells none = grid_cells(nullptr);
  EXPECT_FALSE(none.marked);
  EXPECT_EQ(none.drawn, (std::array<bool, 9>{1, 1, 1, 1, 1, 1, 1, 1, 1}));
}

TEST(FlexGrid, HitTestTakesTheLowerCellOnASharedBorderAndSkipsUndrawnCells) {
  // The square is 48 points wide, so each cell is 16: the inner borders lie at x = 26 and 42 and
  // at y = 36 and 52. The points below are cell centres, borders and places just outside, worked
  // out from these numbers.
  const ui::Rect r{{10, 20}, {58, 68}};
  std::array<bool, 9> all{};
  all.fill(true);
  struct Case {
    ui::Vec2 at;
    std::optional<std::uint8_t> cell;
  };
  const Case cases[] = {
      {{18, 28}, 0}, {{50, 60}, 8}, {{34, 44}, 4},
      {{26, 28}, 0},  // the border between 0 and 1
      {{26, 36}, 0},  // the corner of 0, 1, 3 and 4
      {{42, 52}, 4},  // the corner of 4, 5, 7 and 8
      {{58, 68}, 8},  // the outer corner, edges included
      {{9, 28}, std::nullopt}, {{59, 28}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(grid_hit(r, all, c.at), c.cell) << c.at.x << "," << c.at.y;
  const std::array<bool, 9> first_column{1, 0, 0, 1, 0, 0, 1, 0, 0};
  // Of the cells meeting at this corner 0 and 3 are drawn, and the lower one still wins.
  EXPECT_EQ(grid_hit(r, first_column, {26, 36}), 0);
  EXPECT_EQ(grid_hit(r, first_column, {34, 44}), std::nullopt) << "a cell not drawn cannot be clicked";
  // This point also touches the row below: 3 and 6 are the drawn cells there, and 3 is taken as
  // the lower.
  EXPECT_EQ(grid_hit(r, first_column, {26, 52}), 3) << "the border of 3 and 4, 4 not drawn";
}

TEST(FlexFields, SizePaddingAndGapRules) {
  // The last two arguments are the current width and height. Linked, the other side follows the
  // old ratio: 200 * 50 / 100 = 100.
  EXPECT_EQ(size_edit("width", 200, true, 100, 50), (Json{{"width", 200.0}, {"height", 100.0}}));
  EXPECT_EQ(size_edit("height", 25, true, 100, 50), (Json{{"height", 25.0}, {"width", 50.0}}));
  EXPECT_EQ(size_edit("width", 200, false, 100, 50), (Json{{"width", 200.0}}));
  // The threshold, on both sides.
  EXPECT_EQ(size_edit("width", 5, true, k_min_scaled_side, 50), (Json{{"width", 5.0}}));
  // A side exactly at the threshold is not scaled from, as the line above shows, while twice the
  // threshold is. This keeps a vanishing side from being used as a divisor.
  EXPECT_TRUE(size_edit("width", 5, true, k_min_scaled_side * 2, 50).contains("height"));
  EXPECT_EQ(k_min_scaled_side, 1e-9);
  EXPECT_EQ(padding_edit({1, 2, 3, 4}, 1, 5, true), (Json{{"padding", {5.0, 5.0, 5.0, 5.0}}}));
  // The index picks the side to change; unlinked, the other three keep their current values.
  EXPECT_EQ(padding_edit({1, 2, 3, 4}, 1, 5, false), (Json{{"padding", {1.0, 5.0, 3.0, 4.0}}}));
  doc::FlexLayout l{.direction = FlexDirection::row, .justify = FlexJustify::space_between, .gap_h = 4, .gap_v = 6};
  // The fields are the two keys, whether each can be edited, and the two values. A distributing
  // layout shows the measured 37.5 in place of its stored gap of 4.
  EXPECT_EQ(gaps(&l, 37.5), (Gaps{"gapH", "gapV", false, false, 37.5, 6.0})) << "the spacing used, disabled";
  l.wrap = true;
  l.justify = FlexJustify::center;
  EXPECT_EQ(gaps(&l, 37.5), (Gaps{"gapH", "gapV", true, true, 4.0, 6.0}));
  l.direction = FlexDirection::column_reverse;
  // In a column the keys and the stored values swap together, so the first field is still the gap
  // along the main axis.
  EXPECT_EQ(gaps(&l, 37.5), (Gaps{"gapV", "gapH", true, true, 6.0, 4.0}));
  EXPECT_EQ(gaps(nullptr, 3), (Gaps{"gapH", "gapV", false, false, std::nullopt, std::nullopt}));
}

TEST(FlexFields, TheLastChangeOfAFrameWins) {
  Pending p;
  EXPECT_FALSE(p.change());
  p.set(Json{{"cell", 4}});
  p.set(Json{{"padding", {1.0, 1.0, 1.0, 1.0}}});
  EXPECT_EQ(p.change(), (Json{{"padding", {1.0, 1.0, 1.0, 1.0}}})) << "replaced whole, not merged";
}

// [SECTION] On a real session

/// The rectangle the field `id` was last shown at.
std::optional<ui::Rect> shown_field(kit::PanelKit& k, std::string_view id) {
  // Stays empty when no list of shown fields is stored or the id is not in it. If an id was listed
  // twice, the later rectangle would win.
  std::optional<ui::Rect> out;
  if (const auto* f = k.harness.tk.memory().temporary<control::ShownFields>(control::shown_fields_key()))
    for (const control::ShownField& s : *f)
      if (s.id == id) out = s.rect;
  return out;
}

/// Types `text` into the field `id` past its spinner column and commits it.
void enter_past_spinner(kit::PanelKit& k, std::string_view id, std::string_view text) {
  const std::optional<ui::Rect> r = shown_field(k, id);
  ASSERT_TRUE(r) << id;
  // Aims 12 points in from the right edge, at mid height, to land in the text and not on the
  // spinner.
  k.click(ui::Vec2{r->max.x - 12.0f, (r->min.y + r->max.y) / 2.0f});
  // Selects the old text so that the typed text replaces it; otherwise the new characters would be
  // added to the old value.
  k.frame({ui::testing::key("A", {.ctrl = true})});
  k.frame({ui::testing::key_up("A")});
  k.type(text);
  k.key("Enter");
  k.step(2);
}

// Builds a container from two members and selects it after a plain rectangle, so each test starts
// with a mixed selection whose first object has no layout. Commands run during the setup are
// dropped at its end, which lets one_run count just what the test itself caused.
struct Section : ::testing::Test {
  kit::PanelKit k;
  doc::ItemId plain, member_a, member_b, container;
  void SetUp() override {
    k.open_swatch_document();
    plain = k.rectangle({400, 400, 450, 450});
    member_a = k.rectangle({100, 100, 140, 130});
    member_b = k.rectangle({200, 100, 260, 150});
    k.select({member_a, member_b});
    const auto made = k.app.run("flex.add", Json::object());
    EXPECT_TRUE(made) << made.error();
    // The container is an item of its own here; its id comes from the command's result, not from a
    // member.
    container = doc::ItemId{(*made)["id"].get<std::uint64_t>()};
    k.select({plain, container});
    k.body([this](ui::Area& area) { flex_panel(k.app, area); });
    k.step(3);
    (void)k.take_runs();
  }
  // Looks the item up on each call, so a check after a command reads the document as that command
  // left it.
  const doc::Item& box() { return *k.app.session.active()->doc->item(container); }
  kit::Ran one_run() {
    std::vector<kit::Ran> runs = k.take_runs();
    EXPECT_EQ(runs.size(), 1u);
    // Falls back to an empty record, so a missing command fails the caller's comparisons instead
    // of indexing an empty vector.
    return runs.empty() ? kit::Ran{} : runs[0];
  }
};

TEST_F(Section, APlainObjectThenAContainerShowsTheContainerAndSendsToTheSelection) {
  const geom::Rect inner = box().inner_bounds();
  // The plain rectangle comes first in the selection, yet the field shows the container's inner
  // width.
  EXPECT_EQ(kit::node(k, "width")->value, inner.x1 - inner.x0);
  EXPECT_EQ(kit::node(k, "Create Zoze Vuzeda")->selected, true);
  ASSERT_TRUE(k.click("Column"));
  k.step(2);
  const kit::Ran r = one_run();
  EXPECT_EQ(r.id, "flex.set");
  EXPECT_EQ(r.params, (Json{{"direction", "column"}})) << "no ids: the whole selection";
  EXPECT_EQ(box().flex->direction, FlexDirection::column);
  // The direction already chosen is sent again.
  ASSERT_TRUE(k.click("Column"));
  k.step(2);
  EXPECT_EQ(one_run().params, (Json{{"direction", "column"}}));
}

TEST_F(Section, JustificationMenuWrapToggleAndSizingEachSendTheirOwnKey) {
  // Read before the clicks, because the toggle must send the opposite of the state it started
  // from.
  const bool wraps = box().flex->wrap;
  struct Case {
    std::vector<std::string_view> clicks;
    Json want;
  };
  const Case cases[] = {
      {{"Justification", "Center"}, Json{{"justify", "center"}}},
      {{"Justification", "Space Evenly"}, Json{{"justify", "spaceEvenly"}}},
      {{"Wrap Content"}, Json{{"wrap", !wraps}}},
  };
  for (const Case& c : cases) {
    (void)k.take_runs();
    // A menu case takes two clicks, with frames between them so the menu is open before its row is
    // looked for. Checking for one run after both also shows that opening the menu sends nothing.
    for (const std::string_view name : c.clicks) {
      ASSERT_TRUE(k.click(name)) << name;
      k.step(2);
    }
    const kit::Ran r = one_run();
    EXPECT_EQ(r.params, c.want);
    EXPECT_TRUE(r.outcome) << r.params.dump();
  }
  EXPECT_EQ(box().flex->justify, FlexJustify::space_evenly);
  EXPECT_EQ(box().flex->wrap, !wraps);
}

TEST_F(Section, ConstrainedWidthAndLinkedPaddingSendOneChange) {
  // Copied before the edit, since the expected height needs the proportions from before the width
  // changed.
  const geom::Rect inner = box().inner_bounds();
  const double w = inner.x1 - inner.x0, h = inner.y1 - inner.y0;
  ASSERT_TRUE(k.click("Constrain proportions"));
  k.step(2);
  EXPECT_TRUE(temp_bool(k.harness.tk, k_size_linked, false));
  kit::enter(k, "width", "200pt");
  // Compared as exact doubles, so the order of multiplying and dividing matters here: another
  // order could round differently.
  EXPECT_EQ(one_run().params, (Json{{"width", 200.0}, {"height", 200.0 * h / w}}));
  enter_past_spinner(k, "Left", "5pt");
  EXPECT_EQ(one_run().params, (Json{{"padding", {5.0, 5.0, 5.0, 5.0}}})) << "linked by default";
  ASSERT_TRUE(k.click("Make all settings the same"));
  k.step(2);
  enter_past_spinner(k, "Bottom", "3pt");
  // Bottom is index 2 of the four; the other sides keep the 5 points set while linked.
  EXPECT_EQ(one_run().params, (Json{{"padding", {5.0, 5.0, 3.0, 5.0}}}));
}

TEST_F(Section, AGridClickSendsTheCellAndUncheckingRemovesTheContainer) {
  // Two members side by side made a row spread with Space Between: only the first column is drawn.
  ASSERT_TRUE(doc::distributes(box().flex->justify));
  const std::optional<ui::Rect> field = shown_field(k, "width");
  ASSERT_TRUE(field);
  // The grid has no name to click, so its corner is derived from the width field: 78 points to the
  // left, same top. A change to the section's layout must be followed here.
  const ui::Vec2 grid{field->min.x - 78.0f, field->min.y};
  k.click(ui::Vec2{grid.x + 40.0f, grid.y + 40.0f});
  k.step(2);
  EXPECT_TRUE(k.take_runs().empty()) << "the bottom-right cell is not drawn";
  // With 16-point cells, (8, 40) is the centre of the first column's last row, cell 6, which
  // stands for end alignment in a row.
  k.click(ui::Vec2{grid.x + 8.0f, grid.y + 40.0f});
  k.step(2);
  const kit::Ran r = one_run();
  EXPECT_EQ(r.params, (Json{{"cell", 6}}));
  ASSERT_TRUE(r.outcome) << r.outcome.error();
  EXPECT_EQ(box().flex->align, FlexAlign::end);
  ASSERT_TRUE(k.click("Create Zoze Vuzeda"));
  k.step(2);
  const kit::Ran removed = one_run();
  EXPECT_EQ(removed.id, "flex.remove");
  EXPECT_EQ(removed.params, Json::object());
}

TEST(FlexSection, WithoutAContainerOnlyTheCheckBoxIsLiveAndAddsOne) {
  kit::PanelKit k;
  k.open_swatch_document();
  k.body([&](ui::Area& area) { flex_panel(k.app, area); });
  k.step(2);
  // Nothing is selected yet, so the check box itself is disabled too; the new rectangle below is
  // what enables it.
  EXPECT_EQ(kit::node(k, "Create Zoze Vuzeda")->enabled, false) << "nothing selected";
  EXPECT_EQ(kit::node(k, "Left")->enabled, false);
  const doc::ItemId id = k.rectangle({10, 10, 60, 60});
  k.step(2);
  EXPECT_EQ(kit::node(k, "Create Zoze Vuzeda")->enabled, true);
  EXPECT_EQ(kit::node(k, "Left")->value, std::nullopt) << "empty without a container";
  (void)k.take_runs();
  ASSERT_TRUE(k.click("Create Zoze Vuzeda"));
  k.step(2);
  const std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "flex.add");
  EXPECT_EQ(runs[0].params, Json::object());
  // The item keeps its id: a single empty frame is turned into the container itself, unlike the
  // two members in the fixture, which get a new one around them.
  EXPECT_TRUE(k.app.session.active()->doc->item(id)->flex) << "the empty frame became the container";
}

}  // namespace
}  // namespace vt::app_ui::panels::properties::flex
