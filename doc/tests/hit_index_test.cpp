#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <cmath>
#include <limits>

#include "doc/document.h"
#include "doc/hit_index.h"
#include "doc/tests/item_fixtures.h"

namespace vt::doc {
namespace {

using namespace test_items;

constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();
constexpr double k_inf = std::numeric_limits<double>::infinity();

Layer layer(std::uint64_t id) { return Layer{LayerId{id}, "Layer", {0, 0, 0}}; }

// A transform about the item's middle, most of them plain, some turned, scaled, skewed, nearly or
// wholly singular, or not finite.
geom::Affine gen_transform() {
  const geom::Point c{*rc::gen::inRange(0, 400) * 1.0, *rc::gen::inRange(0, 400) * 1.0};
  const auto about = [&](const geom::Affine& m) {
    return geom::Affine::translate({c.x, c.y}) * m * geom::Affine::translate({-c.x, -c.y});
  };
  switch (*rc::gen::inRange(0, 12)) {
    case 0:
    case 1:
      return about(geom::Affine::rotate(*rc::gen::inRange(-360, 360) * 0.0174532925199432957));
    case 2:
      return about(geom::Affine::scale_non_uniform(*rc::gen::element(0.25, 1.0, 3.0, -2.0),
                                                   *rc::gen::element(0.5, 1.0, 4.0, -1.0)));
    case 3:
      return about(geom::Affine::skew(*rc::gen::element(0.3, -1.5), 0.0) * geom::Affine::rotate(0.4));
    case 4:
      return *rc::gen::element(geom::Affine{1e-5, 0, 0, 1e3, 0, 0}, geom::Affine{0, 0, 0, 0, 5, 5},
                               geom::Affine{1, 0, 0, k_nan, 0, 0}, geom::Affine{1, 0, 0, 1, k_inf, 0},
                               geom::Affine{1, 1, 1, 1 + 1e-12, 0, 0});
    default:
      return geom::Affine::translate({*rc::gen::inRange(-50, 50) * 1.0, *rc::gen::inRange(-50, 50) * 1.0});
  }
}

Item gen_leaf(std::uint64_t& next, int layers) {
  const double x = *rc::gen::inRange(-40, 400);
  const double y = *rc::gen::inRange(-40, 400);
  const double w = *rc::gen::element(0.0, 1.0, 8.0, 30.0, 120.0);
  const double h = *rc::gen::element(0.0, 2.0, 8.0, 30.0, 120.0);
  Item it = frame(next++, {x, y, x + w, y + h}, LayerId{static_cast<std::uint64_t>(*rc::gen::inRange(1, layers + 2))});
  switch (*rc::gen::inRange(0, 10)) {
    case 0:  // An open line.
      it.path.subpaths.front().closed = false;
      break;
    case 1:  // Text on a path reaches 12 points farther.
      it.content.kind = TextFrame{};
      it.text_frame_mut()->options.path = PathType{};
      it.path.subpaths.front().closed = false;
      break;
    case 2:
      it.path = {};
      break;
    case 3:  // A handle far past its anchors.
      it.path.subpaths.front().anchors.front().out_handle = {x + 3.0 * w + 20.0, y - 2.0 * h - 20.0};
      break;
    case 4:
      it.path.subpaths.front().anchors.back().point = {k_nan, y};
      break;
    default:
      break;
  }
  if (*rc::gen::inRange(0, 3) == 0) it.fill = Fill::of_swatch("Black");
  it.stroke.make_mut().weight = *rc::gen::element(0.0, 1.0, 6.0, 40.0, k_nan, k_inf);
  if (*rc::gen::inRange(0, 4) == 0) it.xf = gen_transform();
  it.hidden = *rc::gen::inRange(0, 8) == 0;
  it.locked = *rc::gen::inRange(0, 8) == 0;
  return it;
}

Item gen_item(std::uint64_t& next, int layers, int depth) {
  if (depth >= 3 || *rc::gen::inRange(0, 5) != 0) return gen_leaf(next, layers);
  std::vector<Item> members;
  const int n = *rc::gen::inRange(0, 4);
  for (int i = 0; i < n; ++i) members.push_back(gen_item(next, layers, depth + 1));
  Item g = group_of(next++, std::move(members), *rc::gen::inRange(0, 2) == 0 ? gen_transform() : geom::Affine{});
  g.layer = LayerId{static_cast<std::uint64_t>(*rc::gen::inRange(1, layers + 2))};
  g.hidden = *rc::gen::inRange(0, 10) == 0;
  return g;
}

// Points where answers turn: every anchor and handle of every member, through its transforms,
// nudged by the stroke's reach and a hair either side of it.
void add_edges(const Item& item, const geom::Affine& outer, double tolerance, std::vector<geom::Point>& out) {
  const geom::Affine own = outer * item.xf;
  for (const auto& m : item.children()) add_edges(*m, own, tolerance, out);
  const double w = std::isnan(item.stroke->weight) ? 1.0 : std::fmax(item.stroke->weight, 1.0);
  const bool on_path = item.text_frame() != nullptr && item.text_frame()->options.path;
  const double reach = w / 2.0 + tolerance + (on_path ? 12.0 : 0.0);
  for (const auto& s : item.path.subpaths)
    for (const auto& a : s.anchors)
      for (const geom::Point c : {a.point, a.out_handle})
        for (const double k : {0.0, 1.0 - 1e-9, 1.0 + 1e-9})
          for (const geom::Vec2 v : {geom::Vec2{1, 0}, geom::Vec2{0, -1}, geom::Vec2{0.7, 0.7}})
            out.push_back(own.apply({c.x + k * reach * v.x, c.y + k * reach * v.y}));
}

// Spreads with groups of stroked and turned members, items on several layers, some hidden or
// locked, text on a path, and items whose reach cannot be bounded: the index's answer is the walk's,
// and every item hit at a point is among the index's candidates there.
RC_GTEST_PROP(SpreadHitIndex, AnswersAsTheWalkDoes, ()) {
  const int layers = *rc::gen::inRange(0, 4);
  std::uint64_t next = 1;
  std::vector<Item> items;
  const int n = *rc::gen::inRange(0, 60);
  for (int i = 0; i < n; ++i) items.push_back(gen_item(next, layers, 0));
  Document d = document_of({spread_of(500, std::move(items))});
  for (int k = 1; k <= layers; ++k) {
    d.layers.push_back(layer(static_cast<std::uint64_t>(k)));
    d.layers.back().visible = *rc::gen::inRange(0, 4) != 0;
    d.layers.back().locked = *rc::gen::inRange(0, 4) == 0;
  }
  const double tolerance = *rc::gen::element(0.0, 0.5, 3.0, 25.0);
  const SpreadHitIndex index((*d.spreads)[0], tolerance);
  std::vector<geom::Point> points;
  for (const auto& it : (*d.spreads)[0]->items) add_edges(*it, {}, tolerance, points);
  for (int i = 0; i < 40; ++i) points.push_back({*rc::gen::inRange(-100, 600) * 1.0, *rc::gen::inRange(-100, 600) * 1.0});
  points.push_back({k_nan, 10.0});
  const ItemList& list = (*d.spreads)[0]->items;
  std::vector<std::uint32_t> near;
  for (const geom::Point p : points) {
    index.candidates(p, near);
    RC_ASSERT(std::ranges::is_sorted(near));
    for (std::uint32_t i = 0; i < list.size(); ++i)
      if (item_hit(*list[i], p, tolerance)) RC_ASSERT(std::ranges::binary_search(near, i));
    RC_ASSERT(front_hit(d, 0, &near, p, tolerance) == front_hit(d, 0, nullptr, p, tolerance));
  }
}

// A grid of `columns` × `rows` 10-point frames 20 points apart, one layer.
Document grid_of(std::size_t columns, std::size_t rows) {
  std::vector<Item> items;
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < columns; ++c) {
      const double x = 20.0 * static_cast<double>(c);
      const double y = 20.0 * static_cast<double>(r);
      items.push_back(frame(1 + r * columns + c, {x, y, x + 10.0, y + 10.0}));
    }
  Document d = document_of({spread_of(50000, std::move(items))}, {}, 100000);
  d.layers = {layer(1)};
  return d;
}

TEST(SpreadHitIndex, LargeSpreadsAreIndexedWhenAskedAboutAgain) {
  const Document below = grid_of(k_min_indexed_items - 1, 1);
  const Document at = grid_of(k_min_indexed_items, 1);
  const std::size_t builds = spread_hit_index_builds();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(below.hit_item(0, {25, 5}, 1.0), ItemId{2});
  EXPECT_EQ(spread_hit_index_builds(), builds);
  EXPECT_EQ(at.hit_item(0, {25, 5}, 1.0), ItemId{2});
  EXPECT_EQ(spread_hit_index_builds(), builds);
  EXPECT_EQ(at.hit_item(0, {25, 5}, 1.0), ItemId{2});
  EXPECT_EQ(spread_hit_index_builds(), builds + 1);
  // The same spread value and tolerance reuse the index, from another copy of the document too.
  const Document copy = at;
  EXPECT_EQ(copy.hit_item(0, {45, 5}, 1.0), ItemId{3});
  EXPECT_EQ(spread_hit_index_builds(), builds + 1);
  // Another tolerance reaches other points: another index.
  EXPECT_EQ(at.hit_item(0, {15, 5}, 1.0), std::nullopt);
  EXPECT_EQ(at.hit_item(0, {15, 5}, 6.0), ItemId{2});
  EXPECT_EQ(at.hit_item(0, {15, 5}, 6.0), ItemId{2});
  EXPECT_EQ(spread_hit_index_builds(), builds + 2);
  // Tolerances an index is not built for, and points that are not numbers, are walked.
  for (const double t : {-1.0, k_inf, k_nan}) EXPECT_EQ(at.hit_item(0, {15, 5}, t), front_hit(at, 0, nullptr, {15, 5}, t));
  EXPECT_EQ(at.hit_item(0, {k_nan, 5}, 1.0), std::nullopt);
  EXPECT_EQ(spread_hit_index_builds(), builds + 2);
}

// The document holding the only reference to its spread after a hit test changes it in place were
// the index not holding one too: the next hit test would read the index of the old items.
TEST(SpreadHitIndex, AnEditAfterAHitTestIsSeen) {
  Document d = grid_of(20, 20);
  // Twice: the second builds the index.
  ASSERT_EQ(d.hit_item(0, {5, 5}, 1.0), ItemId{1});
  ASSERT_EQ(d.hit_item(0, {5, 5}, 1.0), ItemId{1});
  d.item_mut(ItemId{1})->xf = geom::Affine::translate({1000, 1000});
  d.item_mut(ItemId{400})->xf = geom::Affine::translate({-380, -380});
  EXPECT_EQ(d.hit_item(0, {5, 5}, 1.0), ItemId{400});
  EXPECT_EQ(d.hit_item(0, {1005, 1005}, 1.0), ItemId{1});
  EXPECT_EQ(d.hit_item(0, {5, 5}, 1.0), ItemId{400});
  d.item_mut(ItemId{400})->hidden = true;
  for (int k = 0; k < 2; ++k) EXPECT_EQ(d.hit_item(0, {5, 5}, 1.0), std::nullopt);
  // A document the changed one was copied from keeps its own answers.
  const Document before = grid_of(20, 20);
  Document after = before;
  for (int k = 0; k < 2; ++k) ASSERT_EQ(before.hit_item(0, {45, 45}, 1.0), ItemId{43});
  after.item_mut(ItemId{43})->xf = geom::Affine::translate({100, 0});
  for (int k = 0; k < 2; ++k) EXPECT_EQ(after.hit_item(0, {45, 45}, 1.0), std::nullopt);
  EXPECT_EQ(before.hit_item(0, {45, 45}, 1.0), ItemId{43});
}

TEST(SpreadHitIndex, APointLooksAtTheItemsNearIt) {
  const Document d = grid_of(100, 100);
  const SpreadHitIndex index((*d.spreads)[0], 1.0);
  const auto shape = index.shape();
  EXPECT_EQ(shape.columns, 100U);
  EXPECT_EQ(shape.rows, 100U);
  EXPECT_EQ(shape.wide, 0U);
  EXPECT_EQ(shape.unbounded, 0U);
  std::vector<std::uint32_t> near;
  for (const geom::Point p : {geom::Point{5, 5}, geom::Point{1000.5, 1000.5}, geom::Point{1985, 1985}}) {
    index.candidates(p, near);
    EXPECT_LE(near.size(), 4U);
  }
  index.candidates({-500, -500}, near);
  EXPECT_TRUE(near.empty());
}

TEST(SpreadHitIndex, WideAndUnboundedItemsAreTriedEverywhereTheyMayBeHit) {
  Document d = grid_of(16, 16);
  auto& items = d.spreads.make_mut()[0].make_mut().items;
  items.emplace_back(frame(900, {0, 0, 320, 320}));
  Item singular = frame(901, {0, 0, 10, 10});
  singular.xf = {1, 1, 1, 1, 0, 0};
  items.emplace_back(std::move(singular));
  Item endless = frame(902, {0, 0, 10, 10});
  endless.stroke.make_mut().weight = k_inf;
  items.emplace_back(std::move(endless));
  const SpreadHitIndex index((*d.spreads)[0], 1.0);
  EXPECT_EQ(index.shape().wide, 1U);
  EXPECT_EQ(index.shape().unbounded, 2U);
  std::vector<std::uint32_t> near;
  index.candidates({150, 150}, near);
  EXPECT_TRUE(std::ranges::binary_search(near, 256U));
  EXPECT_TRUE(std::ranges::binary_search(near, 257U));
  index.candidates({-5000, 5000}, near);
  EXPECT_EQ(near, (std::vector<std::uint32_t>{257, 258}));
  EXPECT_EQ(front_hit(d, 0, &near, {-5000, 5000}, 1.0), front_hit(d, 0, nullptr, {-5000, 5000}, 1.0));
}

}  // namespace
}  // namespace vt::doc
