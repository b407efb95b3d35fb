#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "doc/document.h"
#include "doc/flex_arrange.h"
#include "geom/shapes.h"

namespace vt::doc {
namespace {

constexpr double k_eps = 1e-9;

// Where each member's rectangle lands after its offset.
std::vector<geom::Rect> placed(const flex::Arrangement& a, const std::vector<geom::Rect>& members) {
  std::vector<geom::Rect> out;
  for (std::size_t i = 0; i < members.size(); ++i) {
    const auto& r = members[i];
    const auto d = a.offsets.at(i);
    out.push_back({r.x0 + d.x, r.y0 + d.y, r.x1 + d.x, r.y1 + d.y});
  }
  return out;
}

// Members start scattered so that offsets, not just targets, are checked.
std::vector<geom::Rect> boxes(const std::vector<std::pair<double, double>>& sizes) {
  std::vector<geom::Rect> out;
  double x = -37.0;
  for (const auto& [w, h] : sizes) {
    out.push_back({x, 11.0, x + w, 11.0 + h});
    x += 13.0;
  }
  return out;
}

TEST(FlexArrange, JustifyOnARowWithFreeSpace) {
  // A 300 x 100 row at (100, 50), padding top 10, left 20, bottom 10, right 20, gap 5: the inner
  // length is 260, the line 160, so 100 is free.
  struct Case {
    FlexJustify justify;
    std::vector<double> x;
    double spacing;
  };
  const double third = 100.0 / 6.0;
  const Case cases[] = {
      {FlexJustify::flex_start, {120, 175, 230}, 5},
      {FlexJustify::center, {170, 225, 280}, 5},
      {FlexJustify::flex_end, {220, 275, 330}, 5},
      {FlexJustify::space_between, {120, 225, 330}, 55},
      {FlexJustify::space_evenly, {145, 225, 305}, 30},
      {FlexJustify::space_around, {120 + third, 120 + third + 88.0 + 1.0 / 3.0, 120 + third + 2 * (88.0 + 1.0 / 3.0)},
       5 + 100.0 / 3.0},
  };
  const geom::Rect container{100, 50, 400, 150};
  const auto members = boxes({{50, 20}, {50, 30}, {50, 10}});
  for (const auto& c : cases) {
    SCOPED_TRACE(base::name_of(c.justify));
    FlexLayout s;
    s.justify = c.justify;
    s.padding = {10, 20, 10, 20};
    s.gap_h = 5;
    s.gap_v = 99;  // the cross gap plays no part in a single line
    const auto a = flex::arrange(s, container, members);
    const auto got = placed(a, members);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(got[i].x0, c.x[i], k_eps) << i;
      EXPECT_NEAR(got[i].y0, 60.0, k_eps) << i;  // aligned to the top padding
    }
    EXPECT_NEAR(a.spacing, c.spacing, k_eps);
    EXPECT_EQ(a.container, container);
  }
}

TEST(FlexArrange, ReversedRowMirrorsWithinTheLine) {
  FlexLayout s;
  s.direction = FlexDirection::row_reverse;
  s.padding = {10, 20, 10, 20};
  s.gap_h = 5;
  const auto members = boxes({{50, 20}, {50, 20}, {50, 20}});
  const auto got = placed(flex::arrange(s, {0, 0, 300, 100}, members), members);
  EXPECT_NEAR(got[0].x0, 20 + 210, k_eps);
  EXPECT_NEAR(got[1].x0, 20 + 155, k_eps);
  EXPECT_NEAR(got[2].x0, 20 + 100, k_eps);
}

TEST(FlexArrange, WrapsOntoLinesOnlyWhileTheMainSizeIsFixed) {
  FlexLayout s;
  s.wrap = true;
  s.gap_h = 10;
  s.gap_v = 7;
  const auto members = boxes({{100, 30}, {100, 40}, {100, 20}});
  {
    const auto a = flex::arrange(s, {0, 0, 250, 200}, members);
    const auto got = placed(a, members);
    EXPECT_NEAR(got[0].x0, 0, k_eps);
    EXPECT_NEAR(got[1].x0, 110, k_eps);
    EXPECT_NEAR(got[2].x0, 0, k_eps);
    EXPECT_NEAR(got[0].y0, 0, k_eps);
    EXPECT_NEAR(got[1].y0, 0, k_eps);
    EXPECT_NEAR(got[2].y0, 40 + 7, k_eps);  // below the taller member of the first line
  }
  {
    s.width = FlexSize::automatic;
    s.height = FlexSize::automatic;
    s.padding = {1, 2, 3, 4};
    const auto a = flex::arrange(s, {5, 6, 255, 206}, members);
    const auto got = placed(a, members);
    EXPECT_NEAR(got[2].x0, 5 + 2 + 220, k_eps);
    EXPECT_NEAR(got[2].y0, 6 + 1, k_eps);
    EXPECT_EQ(a.container, (geom::Rect{5, 6, 5 + 2 + 320 + 4, 6 + 1 + 40 + 3}));
  }
}

TEST(FlexArrange, LineEndTolerance) {
  FlexLayout s;
  s.wrap = true;
  struct Case {
    double second_width;
    double second_x;
  };
  // The line is 100 long: crossing it by 5e-7 keeps the member on the line, by 1e-5 does not.
  for (const Case c : {Case{50.0000005, 50}, Case{50.00001, 0}}) {
    const auto members = boxes({{50, 10}, {c.second_width, 10}});
    const auto got = placed(flex::arrange(s, {0, 0, 100, 100}, members), members);
    EXPECT_NEAR(got[1].x0, c.second_x, k_eps) << c.second_width;
  }
}

TEST(FlexArrange, NoFreeSpaceStartsAtTheLineStartWithThePlainGap) {
  for (const double width : {160.0, 120.0}) {  // free space exactly 0, then overflowing by 40
    for (const auto j : {FlexJustify::center, FlexJustify::flex_end, FlexJustify::space_between,
                         FlexJustify::space_around, FlexJustify::space_evenly}) {
      SCOPED_TRACE(base::name_of(j));
      FlexLayout s;
      s.justify = j;
      s.gap_h = 5;
      const auto members = boxes({{50, 10}, {50, 10}, {50, 10}});
      const auto a = flex::arrange(s, {0, 0, width, 50}, members);
      const auto got = placed(a, members);
      EXPECT_NEAR(got[0].x0, 0, k_eps);
      EXPECT_NEAR(got[2].x0, 110, k_eps);
      EXPECT_NEAR(a.spacing, 5, k_eps);
    }
  }
}

TEST(FlexArrange, ColumnsAlignAcrossTheMainAxis) {
  FlexLayout s;
  s.direction = FlexDirection::column;
  s.gap_v = 4;
  s.gap_h = 99;
  const auto members = boxes({{50, 20}, {80, 30}});
  for (const auto& [align, right_edge_of_first] :
       {std::pair{FlexAlign::end, 200.0}, std::pair{FlexAlign::center, 125.0}, std::pair{FlexAlign::start, 50.0}}) {
    SCOPED_TRACE(base::name_of(align));
    s.align = align;
    const auto got = placed(flex::arrange(s, {0, 0, 200, 300}, members), members);
    EXPECT_NEAR(got[0].x1, right_edge_of_first, k_eps);
    EXPECT_NEAR(got[0].y0, 0, k_eps);
    EXPECT_NEAR(got[1].y0, 24, k_eps);
  }
  // Column lines sit side by side, separated by the horizontal gap.
  s.align = FlexAlign::start;
  s.wrap = true;
  const auto got = placed(flex::arrange(s, {0, 0, 200, 40}, members), members);
  EXPECT_NEAR(got[1].x0, 50 + 99, k_eps);
  EXPECT_NEAR(got[1].y0, 0, k_eps);
}

TEST(FlexArrange, UnusableNumbersCountAsZeroAndEmptyContainersShrinkToPadding) {
  const double inf = std::numeric_limits<double>::infinity();
  FlexLayout s;
  s.padding = {std::nan(""), -5, inf, 3};
  s.gap_h = -inf;
  s.gap_v = std::nan("");
  s.width = FlexSize::automatic;
  s.height = FlexSize::automatic;
  const auto members = boxes({{10, 10}, {20, 5}});
  const auto a = flex::arrange(s, {0, 0, 1, 1}, members);
  const auto got = placed(a, members);
  EXPECT_NEAR(got[1].x0, 10, k_eps);
  EXPECT_EQ(a.container, (geom::Rect{0, 0, 33, 10}));
  EXPECT_EQ(a.spacing, 0.0);

  s.padding = {1, 2, 3, 4};
  s.gap_h = 6;
  const auto empty = flex::arrange(s, {10, 10, 90, 90}, {});
  EXPECT_TRUE(empty.offsets.empty());
  EXPECT_EQ(empty.container, (geom::Rect{10, 10, 16, 14}));
  EXPECT_EQ(empty.spacing, 6.0);
}

// [SECTION] Containers in items and documents

geom::PathData rect_path(double x0, double y0, double x1, double y1) {
  return geom::shapes::rectangle({x0, y0, x1, y1});
}

Item box(std::uint64_t id, double w, double h, geom::Point at) {
  Item i = Item::make(ItemId{id}, LayerId{1}, Shape::rectangle, rect_path(0, 0, w, h));
  i.xf = geom::Affine::translate({at.x, at.y});
  return i;
}

Item container(std::uint64_t id, FlexLayout s, geom::PathData outline, std::vector<Item> members,
               Shape shape = Shape::group) {
  Item c = Item::make(ItemId{id}, LayerId{1}, shape, std::move(outline));
  c.flex = s;
  Content::Group g;
  for (auto& m : members) g.items.emplace_back(std::move(m));
  c.content.kind = std::move(g);
  return c;
}

TEST(FlexLayoutItems, MovesMembersByTranslationAndKeepsAnUnchangedOutline) {
  FlexLayout s;
  s.gap_h = 10;
  Item scaled = box(3, 10, 10, {70, 70});
  scaled.xf = geom::Affine{2, 0, 0, 2, 70, 70};  // 20 x 20 as drawn
  Item c = container(1, s, geom::shapes::ellipse({0, 0, 100, 50}), {box(2, 30, 10, {50, 5}), scaled}, Shape::oval);
  const geom::PathData oval = c.path;

  EXPECT_TRUE(flex::layout(c));
  EXPECT_EQ(c.path, oval);  // same size: the oval stays an oval
  EXPECT_EQ(c.children()[0]->bounds(), (geom::Rect{0, 0, 30, 10}));
  EXPECT_EQ(c.children()[1]->xf, (geom::Affine{2, 0, 0, 2, 40, 0}));
  EXPECT_FALSE(flex::layout(c));  // already in place

  s.width = FlexSize::automatic;
  c.flex = s;
  EXPECT_TRUE(flex::layout(c));
  EXPECT_EQ(c.path, rect_path(0, 0, 60, 50));  // resized: the outline becomes a rectangle

  Item plain = box(9, 10, 10, {5, 5});
  plain.flex = s;
  EXPECT_FALSE(flex::layout(plain));  // settings without group content
}

TEST(FlexLayoutItems, BrokenMemberDoesNotSpreadToTheOthers) {
  FlexLayout s;
  s.width = FlexSize::automatic;
  Item broken = box(3, 10, 10, {0, 0});
  broken.path = rect_path(0, 0, std::numeric_limits<double>::infinity(), 10);
  Item c = container(1, s, rect_path(0, 0, 100, 100), {box(2, 10, 10, {40, 0}), broken, box(4, 10, 10, {90, 0})});
  flex::layout(c);
  EXPECT_EQ(c.path, rect_path(0, 0, 100, 100));
  EXPECT_EQ(c.children()[0]->xf.e, 0.0);
  EXPECT_EQ(c.children()[2]->xf.e, 90.0);  // behind the infinite member: left where it was
}

TEST(FlexLayoutItems, InnerContainersAreLaidOutFirst) {
  FlexLayout row;
  row.width = FlexSize::automatic;
  row.padding = {0, 10, 0, 10};
  row.gap_h = 5;
  Item inner = container(2, row, rect_path(0, 0, 20, 40), {box(3, 30, 40, {0, 0}), box(4, 40, 40, {0, 0})},
                         Shape::rectangle);
  FlexLayout column;
  column.direction = FlexDirection::column;
  column.align = FlexAlign::end;
  ItemList top{container(1, column, rect_path(0, 0, 200, 300), {std::move(inner)}), box(5, 1, 1, {0, 0})};
  const ItemList before = top;

  flex::layout_all(top);
  const Item& laid = *top[0]->children()[0];
  EXPECT_EQ(laid.path, rect_path(0, 0, 95, 40));
  EXPECT_EQ(laid.bounds(), (geom::Rect{105, 0, 200, 40}));  // its new width ends at the column's edge
  EXPECT_EQ(laid.children()[1]->xf.e, 45.0);
  EXPECT_TRUE(top[1].same_object(before[1]));  // no container: not copied
  EXPECT_EQ(before[0]->children()[0]->path, rect_path(0, 0, 20, 40));  // the earlier version is untouched
}

TEST(FlexLayoutItems, SyncCopiesOnlySpreadsWithContainers) {
  FlexLayout s;
  s.gap_h = 10;
  Item nested = Item::make(ItemId{10}, LayerId{1}, Shape::group, {});
  Content::Group g;
  g.items.emplace_back(container(11, s, rect_path(0, 0, 100, 20), {box(12, 5, 5, {50, 0}), box(13, 5, 5, {60, 0})}));
  nested.content.kind = std::move(g);

  Document doc;
  Spread plain, with_flex, parent;
  plain.items.emplace_back(box(20, 5, 5, {0, 0}));
  with_flex.items.emplace_back(std::move(nested));
  parent.items.emplace_back(container(30, s, rect_path(0, 0, 100, 20), {box(31, 5, 5, {50, 0})}));
  doc.spreads.make_mut() = {plain, with_flex};
  doc.parents.make_mut() = {parent};
  const Document before = doc;

  flex::sync(doc);
  EXPECT_TRUE((*doc.spreads)[0].same_object((*before.spreads)[0]));
  const Item& inner = *(*doc.spreads)[1]->items[0]->children()[0];
  EXPECT_EQ(inner.children()[0]->xf.e, 0.0);
  EXPECT_EQ(inner.children()[1]->xf.e, 15.0);
  EXPECT_EQ((*doc.parents)[0]->items[0]->children()[0]->xf.e, 0.0);
  EXPECT_EQ((*before.spreads)[1]->items[0]->children()[0]->children()[1]->xf.e, 60.0);
}

// A sync after an edit skips what the previous sync left in place, and only that: a container
// changed since, in place or moved to another place in its list, is laid out again.
TEST(FlexLayoutItems, SyncAfterAnEditLaysOutWhatChanged) {
  FlexLayout s;
  s.gap_h = 10;
  Document doc;
  Spread spread;
  spread.items.emplace_back(container(1, s, rect_path(0, 0, 100, 20), {box(2, 5, 5, {50, 0}), box(3, 5, 5, {60, 0})}));
  spread.items.emplace_back(container(4, s, rect_path(0, 0, 100, 20), {box(5, 5, 5, {50, 0}), box(6, 5, 5, {70, 0})}));
  doc.spreads.make_mut() = {spread};
  flex::sync(doc);
  const auto member_x = [](const Document& d, std::size_t top, std::size_t k) {
    return (*d.spreads)[0]->items[top]->children()[k]->xf.e;
  };
  ASSERT_EQ(member_x(doc, 0, 1), 15.0);
  ASSERT_EQ(member_x(doc, 1, 1), 15.0);

  const Document synced = doc;
  flex::sync(doc);  // nothing changed: nothing copied
  EXPECT_TRUE(doc.spreads.same_object(synced.spreads));

  struct Case {
    const char* name;
    std::function<void(ItemList&)> edit;
    std::size_t top;  // where the edited container then sits
    bool other_in_place;  // the other container kept its place, and so must not be copied
  };
  const Case cases[] = {
      {"a member moved in place", [](ItemList& items) { items[1].make_mut().children_mut()->at(1).make_mut().xf.e = 90; }, 1, true},
      {"an item put in front of it",
       [](ItemList& items) {
         items.insert(items.begin(), base::Shared<Item>(box(7, 1, 1, {0, 0})));
         items[2].make_mut().children_mut()->at(1).make_mut().xf.e = 90;
       },
       2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document edited = synced;
    c.edit(edited.spread_mut(0).items);
    flex::sync(edited);
    EXPECT_EQ(member_x(edited, c.top, 1), 15.0);
    EXPECT_EQ(member_x(edited, c.top - 1, 1), 15.0);
    if (c.other_in_place) {
      EXPECT_TRUE((*edited.spreads)[0]->items[c.top - 1].same_object((*synced.spreads)[0]->items[0]));
    }
  }
}

// A sync after an edit of one item looks into the branch of the spread's list that holds it, at
// 1,000 items as at 20,000; a sync with nothing to go by looks into every branch.
TEST(FlexLayoutItems, SyncAfterAnEditLooksIntoTheChangedBranchOnly) {
  struct Case {
    const char* edit;
    bool append;  // else a write in the middle
  };
  for (const std::size_t items : {1'000u, 20'000u}) {
    Document doc;
    Spread spread;
    for (std::size_t k = 0; k < items; ++k) spread.items.emplace_back(box(100 + k, 5, 5, {0, 0}));
    const std::size_t branches = spread.items.branch_count();
    doc.spreads.make_mut() = {spread};
    const std::size_t first = ItemList::branches_walked();
    flex::sync(doc);
    EXPECT_EQ(ItemList::branches_walked() - first, branches);
    for (const Case c : {Case{"append", true}, Case{"write", false}}) {
      SCOPED_TRACE(testing::Message() << c.edit << " among " << items);
      Document edited = doc;
      ItemList& list = edited.spread_mut(0).items;
      if (c.append) {
        list.emplace_back(container(1, FlexLayout{}, rect_path(0, 0, 10, 10), {box(2, 5, 5, {3, 0})}));
      } else {
        list[items / 2] = base::Shared<Item>(container(1, FlexLayout{}, rect_path(0, 0, 10, 10), {box(2, 5, 5, {3, 0})}));
      }
      const std::size_t walked = ItemList::branches_walked();
      flex::sync(edited);
      EXPECT_EQ(ItemList::branches_walked() - walked, 1u);
      const std::size_t at = c.append ? items : items / 2;
      EXPECT_EQ((*edited.spreads)[0]->items[at]->children()[0]->xf.e, 0.0);  // laid out
    }
  }
}

// Spreads the last sync left, put in another order (a page move), are not looked into again,
// whatever they hold; one of them changed as well is, and its container is laid out.
TEST(FlexLayoutItems, ReorderedSpreadsAreNotLookedIntoAgain) {
  FlexLayout s;
  s.gap_h = 10;
  Document doc;
  for (std::uint64_t k = 0; k < 3; ++k) {
    Spread spread;
    for (std::uint64_t n = 0; n < 600; ++n) spread.items.emplace_back(box(1000 * (k + 1) + n, 5, 5, {0, 0}));
    spread.items.emplace_back(
        container(10 * k + 1, s, rect_path(0, 0, 100, 20), {box(10 * k + 2, 5, 5, {50, 0}), box(10 * k + 3, 5, 5, {60, 0})}));
    doc.spreads.make_mut().emplace_back(std::move(spread));
  }
  flex::sync(doc);
  const Document synced = doc;
  Document moved = synced;
  std::rotate(moved.spreads.make_mut().begin(), moved.spreads.make_mut().begin() + 1, moved.spreads.make_mut().end());
  const std::size_t walked = ItemList::branches_walked();
  flex::sync(moved);
  EXPECT_EQ(ItemList::branches_walked() - walked, 0u);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_TRUE((*moved.spreads)[k].same_object((*synced.spreads)[(k + 1) % 3]));
  // Moved and edited: the container's member is put back in its line.
  Document edited = synced;
  std::swap(edited.spreads.make_mut()[0], edited.spreads.make_mut()[2]);
  edited.spread_mut(1).items.back().make_mut().children_mut()->at(1).make_mut().xf.e = 90;
  flex::sync(edited);
  EXPECT_EQ((*edited.spreads)[1]->items.back()->children()[1]->xf.e, 15.0);
  EXPECT_TRUE((*edited.spreads)[0].same_object((*synced.spreads)[2]));
}

}  // namespace
}  // namespace vt::doc
