// Item geometry: path chunks, text wraps with their custom paths, contours and item bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "indd/reader.h"
#include "indd/tests/model_kit.h"

namespace vt::indd {
namespace {

using kit::Bytes;
using kit::Order;
using model::reader::Reader;
using namespace model::item;
using tests::words;
using tests::ob;

// The number of values isn't written to the chunk, so it has to match the type by hand: type 2
// takes one x, y pair, types 0 and 1 take three pairs.
struct Pt {
  std::uint32_t type;
  std::vector<double> values;
};
// The layout is a 32-bit path count, then for each path a 32-bit point count, its points and a
// 16-bit open flag, with no padding. One path with a single type 2 point takes 4 + 4 + (4 + 16) +
// 2 = 30 bytes.
Bytes path_chunk(const std::vector<std::pair<std::vector<Pt>, std::uint16_t>>& paths, Order o) {
  Bytes b;
  kit::append32(b, static_cast<std::uint32_t>(paths.size()), o);
  for (const auto& [points, open] : paths) {
    kit::append32(b, static_cast<std::uint32_t>(points.size()), o);
    for (const Pt& p : points) {
      kit::append32(b, p.type, o);
      for (double v : p.values) kit::append_f64(b, v, o);
    }
    kit::append16(b, open, o);
  }
  return b;
}

// The fields add up to 8 + 32 + 4 = 44 bytes, the default size, so the resize then changes
// nothing. A smaller size cuts the record from its end, and a larger one pads it with zeros.
Bytes wrap(std::uint32_t mode, std::uint32_t contour, Order o, std::size_t size = 44) {
  Bytes b = words({mode, contour}, o);
  for (double v : {1.0, 2.0, 3.0, 4.0}) kit::append_f64(b, v, o);
  kit::append16(b, 0, o);
  kit::append16(b, 5, o);
  b.resize(size);
  return b;
}


::testing::AssertionResult has(const std::vector<std::string>& w, std::string_view text) {
  // The whole message must match, not a part of it. On failure the collected warnings are listed,
  // so a changed wording shows up in the test output.
  if (std::find(w.begin(), w.end(), text) != w.end()) return ::testing::AssertionSuccess();
  auto out = ::testing::AssertionFailure() << "no warning \"" << text << "\" among:";
  for (const std::string& s : w) out << "\n  " << s;
  return out;
}

TEST(Paths, PathChunksInBothByteOrders) {
  for (const Order o : {Order::little, Order::big}) {
    SCOPED_TRACE(o == Order::big ? "big-endian" : "little-endian");
    kit::Description d;
    d.order = o;
    // This is the largest positive signed 32-bit count with no data behind it. Object 13 holds
    // 0xFFFFFFFF, which is -1 when read as signed.
    Bytes count_past = words({0x7FFFFFFF}, o);
    d.objects = {
        ob(10, 0x6201, {{0x162B, path_chunk({{{{2, {10, 20}}, {0, {1, 2, 3, 4, 5, 6}}}, 0}, {{{1, {0, 0, 1, 1, 2, 2}}}, 3}}, o)}}),
        ob(11, 0x6201, {{0x162B, path_chunk({{{{3, {10, 20}}}, 0}}, o)}}),
        ob(12, 0x6201, {{0x162B, count_past}}),
        ob(13, 0x6201, {{0x162B, words({0xFFFFFFFF}, o)}}),
        ob(14, 0x6201, {}),
    };
    auto f = tests::open(d);
    Reader r(*f->db);
    auto p = r.paths(10);
    ASSERT_TRUE(p) << p.error().text();
    ASSERT_EQ(p->size(), 2u);
    // A type 2 point stores one pair, which serves as the anchor and as both handles.
    EXPECT_EQ((*p)[0].points[0], (PathPoint{{10, 20}, {10, 20}, {10, 20}, 2}));
    // The three stored pairs are handle, anchor, handle, while PathPoint puts the anchor first: 1
    // to 6 become anchor (3, 4) with handles (1, 2) and (5, 6).
    EXPECT_EQ((*p)[0].points[1], (PathPoint{{3, 4}, {1, 2}, {5, 6}, 0}));
    EXPECT_FALSE((*p)[0].open);
    // The stored flag is 3, so the test for open is not a comparison with 1.
    EXPECT_TRUE((*p)[1].open);
    auto bad = r.paths(11);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().text(), "corrupt database: object 11: unknown path point type 3");
    EXPECT_FALSE(r.paths(12)) << "a count past the data";
    EXPECT_FALSE(r.paths(13)) << "a negative count";
    // An object without the path chunk has an empty list of paths, which is a success and not an
    // error.
    EXPECT_TRUE(r.paths(14)->empty());
    // The item with the unreadable path is left out.
    EXPECT_FALSE(r.page_item(11, std::nullopt));
    // The page item reports the same error text that paths() returned, with the item number in
    // front.
    EXPECT_TRUE(has(r.warnings(), "item 11 left out: corrupt database: object 11: unknown path point type 3"));
  }
}

TEST(Paths, TextWrapsAndTheirCustomPaths) {
  const Order o = Order::little;
  // The second path has no points; it is there to show that a wrap drops such a path.
  const Bytes two_paths = path_chunk({{{{2, {1, 1}}}, 0}, {{}, 0}}, o);
  Bytes flag10 = words({0, 0}, o);
  kit::append16(flag10, 1, o);
  // The flag itself stays 1 and two zero bytes follow it, so the length of 12 is the sole
  // difference from the accepted chunk of 10 bytes.
  Bytes flag12 = flag10;
  flag12.insert(flag12.end(), {0, 0});
  Bytes flag_off = words({0, 0}, o);
  kit::append16(flag_off, 0, o);
  kit::Description d;
  // Items 10 to 16 carry the wraps, and the second word of a wrap is the uid of the contour object
  // that holds its path. Objects 20 to 24 are those contours, each varying the flag, the path data
  // or the class.
  d.objects = {
      ob(10, 0x6201, {{0x3703, wrap(3, 0, o, 43)}}),
      ob(11, 0x6201, {{0x3703, wrap(5, 0, o)}}),
      ob(12, 0x6201, {{0x3703, wrap(6, 20, o)}}),
      ob(13, 0x6201, {{0x3703, wrap(6, 21, o)}}),
      ob(14, 0x6201, {{0x3703, wrap(6, 22, o)}}),
      ob(15, 0x6201, {{0x3703, wrap(6, 23, o)}}),
      ob(16, 0x6201, {{0x3703, wrap(1, 24, o)}}),
      ob(20, 0x3702, {{0x3709, flag10}, {0x162B, two_paths}}),
      ob(21, 0x3702, {{0x3709, flag12}, {0x162B, two_paths}}),
      ob(22, 0x3702, {{0x3709, flag_off}, {0x162B, two_paths}}),
      ob(23, 0x3702, {{0x3709, flag10}, {0x162B, path_chunk({{{{7, {1, 1}}}, 0}}, o)}}),
      ob(24, 0x999, {{0x3709, flag10}, {0x162B, two_paths}}),
  };
  auto f = tests::open(d);
  Reader r(*f->db);
  // The outer result succeeds and the inner optional is empty: a record one byte short counts as
  // no wrap, not as an error.
  EXPECT_EQ(*r.text_wrap(10), std::nullopt) << "43 bytes";
  auto w = r.text_wrap(11);
  // Both levels need a check, the first for a failed read and the second for an item without a
  // wrap.
  ASSERT_TRUE(w && *w);
  EXPECT_EQ(**w, (TextWrap{{}, {1, 2, 3, 4}, 5, 0, 0, 5}));
  EXPECT_TRUE(has(r.warnings(), "item 11: text wrap mode 5 is not known; left out"));
  auto custom = r.text_wrap(12);
  ASSERT_TRUE(custom && *custom);
  ASSERT_EQ((*custom)->paths.size(), 1u) << "the empty path is dropped";
  EXPECT_EQ((*custom)->paths[0].points[0].anchor, (XY{1, 1}));
  EXPECT_TRUE((*r.text_wrap(13))->paths.empty()) << "a flag chunk of 12 bytes";
  EXPECT_TRUE((*r.text_wrap(14))->paths.empty()) << "the flag is 0";
  auto failed = r.text_wrap(15);
  ASSERT_TRUE(failed && *failed) << "the wrap is kept without its path";
  EXPECT_TRUE((*failed)->paths.empty());
  EXPECT_TRUE(has(r.warnings(), "item 15: text wrap path not read (corrupt database: object 23: unknown path point type 7)"));
  EXPECT_TRUE((*r.text_wrap(16))->paths.empty()) << "the contour object is of another class";
  // The two are the unknown mode of item 11 and the unreadable path of item 15. The short record,
  // the refused flag chunks, the dropped empty path and the foreign class are all passed over
  // silently.
  EXPECT_EQ(r.warnings().size(), 2u);
}

TEST(Paths, Contours) {
  struct Row {
    std::size_t size;
    std::uint8_t byte17;
    std::optional<Contour> want;
  };
  const Row rows[] = {{17, 1, std::nullopt},
                      {18, 0, Contour{4, false}},
                      {18, 1, Contour{4, true}},
                      {18, 7, Contour{4, std::nullopt}},
                      {30, 1, Contour{4, true}}};
  for (const Order o : {Order::little, Order::big})
    for (const Row& r : rows) {
      Bytes b = words({4}, o);
      b.resize(r.size);
      // The row of 17 bytes has no byte at index 17, so writing it would run past the end. From 18
      // bytes on, 0 and 1 give false and true, and 7 leaves the value unset without losing the
      // contour.
      if (r.size > 17) b[17] = r.byte17;
      EXPECT_EQ(Contour::read(o == Order::little ? header::ByteOrder::little : header::ByteOrder::big, b), r.want)
          << r.size << " " << int(r.byte17);
    }
}

// Both handles lie on the anchor, so a segment between two corners is a straight line.
PathPoint corner(double x, double y) { return {{x, y}, {x, y}, {x, y}, 2}; }

TEST(Bounds, CurvesTransformsChildrenAndDepth) {
  // A closed path with one smooth point whose handles reach beyond the anchors: the curve's
  // extremum counts, not the handle.
  PageItem bump;
  // The first curve's y values are 0, 0, -20, 0, which bottom out at about -8.9 for t = 2/3. The
  // second's are 0, 20, 10, 10, giving (0 + 60 + 30 + 10) / 8 = 12.5 at t = 1/2.
  bump.paths = {Path{{corner(0, 0), PathPoint{{10, 0}, {10, -20}, {10, 20}, 0}, corner(0, 10)}, false}};
  auto b = item_bounds(bump);
  ASSERT_TRUE(b);
  EXPECT_DOUBLE_EQ((*b)[0], 0);
  EXPECT_LT((*b)[1], 0);
  EXPECT_GT((*b)[1], -20) << "the handle itself is not reached";
  EXPECT_DOUBLE_EQ((*b)[2], 10);
  EXPECT_DOUBLE_EQ((*b)[3], 12.5) << "the second curve's top at t = 1/2";
  PageItem box;
  box.paths = {Path{{corner(1, 2), corner(5, 2), corner(5, 7)}, false}};
  EXPECT_EQ(item_bounds(box), (Bounds{1, 2, 5, 7}));
  // The transform maps the four corners; a rotation by 90 degrees turns the box.
  box.transform = Matrix{0, 1, -1, 0, 100, 0};
  // A point (x, y) maps to (100 - y, x), so y from 2 to 7 becomes x from 93 to 98, and x from 1 to
  // 5 becomes y.
  EXPECT_EQ(item_bounds(box), (Bounds{93, 1, 98, 5}));
  EXPECT_EQ(item_bounds(PageItem{}), std::nullopt);

  // A group's children count; a shape's children do not.
  PageItem group;
  group.kind = Group{};
  group.children.push_back(box);
  group.paths = {Path{{corner(0, 0)}, true}};
  // The union of the group's own point (0, 0) and the child's bounds, taken after the child's
  // transform.
  EXPECT_EQ(item_bounds(group), (Bounds{0, 0, 98, 5}));
  PageItem shape = group;
  shape.kind = Shape{};
  EXPECT_EQ(item_bounds(shape), (Bounds{0, 0, 0, 0}));
  // A stateful form takes its states' items; a text box its children.
  PageItem button;
  Form states;
  states.states.resize(1);
  states.states[0].items = {box};
  button.kind = std::move(states);
  EXPECT_EQ(item_bounds(button), (Bounds{93, 1, 98, 5}));
  PageItem text_box;
  Form field;
  field.kind = FormKind::text_box;
  text_box.kind = std::move(field);
  text_box.children.push_back(box);
  EXPECT_EQ(item_bounds(text_box), (Bounds{93, 1, 98, 5}));

  // Depth: an item at depth 100 counts, one at 101 does not; the group's own path still does.
  auto nest = [&](std::size_t levels) {
    // The leaf is wrapped from the inside out, so it ends at a depth equal to the number of
    // levels, with the outermost group at depth 0. Each group adds the point (0, 0), which tells
    // its share of the bounds from the leaf's (50, 50).
    PageItem leaf;
    leaf.paths = {Path{{corner(50, 50)}, true}};
    for (std::size_t i = 0; i < levels; ++i) {
      PageItem g;
      g.kind = Group{};
      g.paths = {Path{{corner(0, 0)}, true}};
      g.children.push_back(std::move(leaf));
      leaf = std::move(g);
    }
    return leaf;
  };
  EXPECT_EQ(item_bounds(nest(100)), (Bounds{0, 0, 50, 50}));
  EXPECT_EQ(item_bounds(nest(101)), (Bounds{0, 0, 0, 0}));
}

TEST(Bounds, NonFinitePointsGiveTheFiniteBounds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  PageItem it;
  // NaN is skipped for each coordinate by itself: the last corner has no usable x, yet its y of 5
  // still sets the upper bound.
  it.paths = {Path{{corner(nan, nan), corner(1, 2), PathPoint{{3, 4}, {nan, 0}, {inf, -inf}, 0}, corner(nan, 5)}, false}};
  auto b = item_bounds(it);
  ASSERT_TRUE(b);
  // NaN anchors are ignored; the curve from (1, 2) dips to y 1.5 at t = 1/2, where its x is NaN
  // and ignored; the segments through NaN or infinite coefficients give no parameter.
  EXPECT_EQ(*b, (Bounds{1, 1.5, 3, 5}));
  PageItem all_nan;
  all_nan.paths = {Path{{corner(nan, nan)}, true}};
  auto n = item_bounds(all_nan);
  ASSERT_TRUE(n) << "a path with points has bounds, even NaN ones";
  // NaN never compares equal to itself, so an equality check against expected bounds could not
  // pass here.
  EXPECT_TRUE(std::isnan((*n)[0]));
}

}  // namespace
}  // namespace vt::indd
