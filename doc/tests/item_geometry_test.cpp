/*
 * Checks the measurements an item derives from its path, transform, stroke and content: bounds,
 * visible bounds, text area and feather bounds, along with the finiteness, transparency and wrap
 * queries. Items are built from rectangles with round coordinates, so each expected rectangle can
 * be worked out by hand. Several tests go on changing one item, so their later expectations depend
 * on the earlier steps.
 */
#include <limits>

#include <gtest/gtest.h>

#include "doc/item.h"

namespace vt::doc {
namespace {

geom::PathData rect_path(double x0, double y0, double x1, double y1, bool closed = true) {
  return geom::PathData::single(
      geom::SubPath::polyline(std::vector<geom::Point>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, closed));
}

Item shape(std::uint64_t id, geom::PathData p, Shape s = Shape::rectangle) {
  return Item::make(ItemId{id}, LayerId{1}, s, std::move(p));
}

// The group's own path is a large square around the origin, so a result that wrongly used it would
// stand out. Passing another shape gives a frame with items pasted into it.
Item group(std::uint64_t id, std::vector<Item> members, Shape s = Shape::group) {
  Item g = shape(id, rect_path(-500, -500, 500, 500), s);
  Content::Group c;
  for (auto& m : members) c.items.emplace_back(std::move(m));
  g.content.kind = std::move(c);
  return g;
}

TEST(ItemGeometry, NewItemDefaults) {
  const Item i = shape(1, rect_path(0, 0, 10, 10));
  EXPECT_EQ(i.opacity, 1.0f);
  EXPECT_EQ(*i.object_style, "[None]");
  EXPECT_TRUE(i.fill->is_none());
  EXPECT_TRUE(i.stroke->is_none());
  EXPECT_EQ(i.default_label(), "<rectangle>");
  EXPECT_FALSE(i.involves_transparency());
  EXPECT_FALSE(i.has_wrap());
}

TEST(ItemGeometry, BoundsThroughTransformsAndGroups) {
  const Item empty = shape(1, geom::PathData{});
  EXPECT_EQ(empty.bounds(), geom::Rect{});
  // `bounds` falls back to a zero rectangle for an empty path, whereas `bounds_under` reports that
  // there is nothing to measure.
  EXPECT_FALSE(empty.bounds_under(geom::Affine{}));

  Item g = group(2, {shape(3, rect_path(0, 0, 10, 10)), shape(4, rect_path(20, 5, 30, 40)), shape(5, geom::PathData{})});
  g.xf = geom::Affine{1, 0, 0, 1, 100, 0};
  EXPECT_EQ(g.bounds(), (geom::Rect{100, 0, 130, 40}));  // the group's own path is not used

  // A frame with a pasted-in item is measured by its own outline.
  Item frame = group(6, {shape(7, rect_path(0, 0, 900, 900))}, Shape::rectangle);
  EXPECT_EQ(frame.bounds(), (geom::Rect{-500, -500, 500, 500}));
  EXPECT_EQ(frame.default_label(), "<rectangle>");
  EXPECT_EQ(group(8, {}, Shape::group).default_label(), "<group>");
  // The label needs group content as well as the group shape: with the shape alone it falls back
  // to "<path>".
  EXPECT_EQ(shape(9, geom::PathData{}, Shape::group).default_label(), "<path>");
}

TEST(ItemGeometry, VisibleBoundsFollowTheStroke) {
  struct Case {
    StrokeAlign align;
    std::string swatch;
    geom::Rect want;
  };
  // With weight 4, a centred stroke reaches 2 outside the path, an inside one 0 and an outside one
  // 4. The "[None]" swatch paints nothing, so its weight must not count.
  const Case cases[] = {{StrokeAlign::center, "[Black]", {-2, -2, 102, 52}},
                        {StrokeAlign::inside, "[Black]", {0, 0, 100, 50}},
                        {StrokeAlign::outside, "[Black]", {-4, -4, 104, 54}},
                        {StrokeAlign::center, "[None]", {0, 0, 100, 50}}};
  for (const auto& c : cases) {
    Item i = shape(1, rect_path(0, 0, 100, 50));
    i.stroke = Stroke{};
    doc::Stroke& stroke = i.stroke.make_mut();
    stroke.weight = 4;
    stroke.align = c.align;
    stroke.swatch = c.swatch;
    EXPECT_EQ(i.visible_bounds(), c.want) << static_cast<int>(c.align) << c.swatch;
  }
  Item line = shape(2, geom::PathData::single(geom::SubPath::polyline(std::vector<geom::Point>{{0, 0}, {100, 0}}, false)),
                    Shape::graphic_line);
  line.stroke = Stroke{};
  line.stroke.make_mut().weight = 2;
  // The line has no height, yet half the weight is added on all four sides, past its ends too.
  EXPECT_EQ(line.visible_bounds(), (geom::Rect{-1, -1, 101, 1}));
  line.stroke.make_mut().end = Arrowhead::triangle;
  // An arrowhead at one end widens the margin from 1 to 9 on every side, not just around that end.
  EXPECT_EQ(line.visible_bounds(), (geom::Rect{-9, -9, 109, 9}));
}

TEST(ItemGeometry, TextAreaShrinksButNeverTurnsInsideOut) {
  Item t = shape(1, rect_path(0, 0, 100, 50));
  TextFrame tf{StoryId{1}, {}};
  tf.options.inset = {5, 10, 5, 10};
  t.content.kind = tf;
  t.stroke = Stroke{};
  doc::Stroke& stroke = t.stroke.make_mut();
  stroke.weight = 2;
  stroke.align = StrokeAlign::inside;
  // Inset and inside stroke add up: 10 + 2 at the sides gives 12 and 88, and 5 + 2 at top and
  // bottom gives 7 and 43.
  EXPECT_EQ(t.text_area(), (geom::Rect{12, 7, 88, 43}));
  EXPECT_EQ(t.default_label(), "<text frame>");
  t.stroke = Stroke::none();
  t.content.text_frame_mut()->options.inset = {60, 60, 60, 60};
  // Insets of 60 would put the right edge at 40 and the bottom at -10, before the left and top at
  // 60. Both are held at 60, leaving an empty area.
  EXPECT_EQ(t.text_area(), (geom::Rect{60, 60, 60, 60}));
  t.stroke = Stroke{};
  // An infinite weight must not leak infinities or NaN into the area.
  t.stroke.make_mut().weight = std::numeric_limits<double>::infinity();
  EXPECT_EQ(t.text_area(), (geom::Rect{60, 60, 60, 60}));
}

TEST(ItemGeometry, FeatherBoundsSkipHiddenAndInactiveMembers) {
  Item hidden = shape(3, rect_path(-100, -100, 0, 0));
  hidden.hidden = true;
  Item moved = shape(4, rect_path(0, 0, 10, 10));
  moved.xf = geom::Affine{1, 0, 0, 1, 50, 0};
  Item inner = group(5, {moved});
  inner.xf = geom::Affine{1, 0, 0, 1, 0, 20};
  Item g = group(2, {shape(6, rect_path(0, 0, 10, 10)), hidden, inner});
  g.xf = geom::Affine{1, 0, 0, 1, 1000, 1000};
  // Members' transforms count, but the group's own shift by 1000 does not. Item 4 lands at (50,
  // 20, 60, 30) through its own transform and that of group 5; joined with item 6 this gives (0,
  // 0, 60, 30).
  EXPECT_EQ(g.feather_bounds(), (geom::Rect{0, 0, 60, 30}));
  g.extras.make_mut().states = {"a", "b", "c"};
  // States match members by index, so state 1 selects the hidden item, and nothing is left to
  // measure.
  g.extras.make_mut().active_state = 1;  // only the hidden member is shown
  EXPECT_EQ(g.feather_bounds(), geom::Rect{});
  EXPECT_EQ(shape(7, rect_path(5, 5, 6, 7)).feather_bounds(), (geom::Rect{5, 5, 6, 7}));
}

TEST(ItemGeometry, FinitenessTransparencyAndWrap) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  Item i = shape(1, rect_path(0, 0, 10, 10));
  EXPECT_TRUE(i.geometry_is_finite());
  // Effects are not part of the geometry, so an infinite shadow size passes.
  i.effects.make_mut().drop_shadow.size = inf;
  EXPECT_TRUE(i.geometry_is_finite());
  // One infinite coordinate in a curve handle is enough to fail, even with the anchor points
  // finite.
  i.path.anchor_mut(0, 1)->out_handle.x = inf;
  EXPECT_FALSE(i.geometry_is_finite());
  Item g = shape(2, rect_path(0, 0, 10, 10));
  Graphic graphic;
  // The path here is finite, so the NaN in the graphic's size must be what fails the check.
  graphic.size = {std::numeric_limits<double>::quiet_NaN(), 5};
  g.content.kind = graphic;
  EXPECT_FALSE(g.geometry_is_finite());
  EXPECT_EQ(g.default_label(), "<image>");
  g.content.graphic_mut()->wrap.mode = WrapMode::contour;
  EXPECT_TRUE(g.has_wrap());

  Item faint = shape(3, rect_path(0, 0, 1, 1));
  faint.opacity = 0.5f;
  // The group itself is opaque; the answer comes from its half-transparent member.
  EXPECT_TRUE(group(4, {shape(5, rect_path(0, 0, 1, 1)), faint}).involves_transparency());
  Item isolated = shape(6, rect_path(0, 0, 1, 1));
  isolated.isolate = true;
  EXPECT_FALSE(isolated.involves_transparency());
  // A NaN opacity counts as opaque, so the check cannot simply be "differs from 1". The blend mode
  // set next must be noticed regardless.
  isolated.opacity = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(isolated.involves_transparency());
  isolated.blend = color::BlendMode::multiply;
  EXPECT_TRUE(isolated.involves_transparency());
}

}  // namespace
}  // namespace vt::doc
