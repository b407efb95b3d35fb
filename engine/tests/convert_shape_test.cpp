/*
 * Checks `object.convertShape`, which turns an item into another shape, along with the corner
 * radius it uses. A Board is filled with named items, opened, and then called with a script in
 * which `@name` stands for an item's id and `$expect` states the wanted outcome. Items must be
 * added before `open()`, and preferences are set on the session after it. The tests then compare
 * the item with a copy taken earlier, or check that a refused command left the very same document
 * object in place.
 */
#include "base/json.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include <gtest/gtest.h>

#include "engine/cmd/select/select.h"
#include "engine/tests/board_kit.h"

namespace vt::engine {
namespace {

using board_kit::Board;

/// R: a 30 × 120 rectangle with fancy corners of 4; E: an ellipse inscribed in 200 × 300; member P
/// (40 × 20, rotated 30° about its corner) of group G beside member Q; X: a text frame.
void shapes(Board& b) {
  doc::Item r = b.make("R", {10, 20, 40, 140});
  // No conversion target sets fancy corners, so finding them afterwards proves that the source's
  // corners were kept.
  r.corners = geom::CornerOptions::uniform(geom::CornerShape::fancy, 4);
  b.put(std::move(r));
  doc::Item e = b.make("E", {0, 0, 200, 300});
  e.shape = doc::Shape::oval;
  // Both the shape tag and the path are replaced; changing the tag alone would leave an item
  // called an oval with a rectangle's outline.
  e.path = geom::shapes::ellipse({0, 0, 200, 300});
  b.put(std::move(e));
  std::vector<doc::Item> members;
  // Q goes in before P so that P is not the group's first member, and a conversion that moved it
  // to the front of the list would be noticed.
  members.push_back(b.make("Q", {0, 0, 5, 5}));
  doc::Item p = b.make("P", {5, 5, 45, 25});
  p.xf = geom::Affine::rotate(std::numbers::pi / 6.0);
  members.push_back(std::move(p));
  b.put(b.group("G", std::move(members), geom::Affine::translate({100, 50})));
  // The frame isn't made through `make`, so its id is recorded by hand to let scripts write `@X`.
  b.ids["X"] = b.d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 150}, {60, 180}, b.d.default_layer(), "text", {})
                   ->first.value;
}

struct ShapeCase {
  const char* to;
  doc::Shape shape;
  // In this table fancy stands for "the source's corners are kept"; the other values are set by
  // the conversion.
  geom::CornerShape corner;  ///< on all four corners; none for cleared
  // False means that the box is not compared, not that it must have changed.
  bool bounds_kept = true;
  // Zero means that the count is not checked.
  std::size_t anchors = 0;  ///< of the first subpath, when checked
};

TEST(ConvertShape, EveryTargetFromRectangleEllipseAndRotatedMember) {
  using CS = geom::CornerShape;
  const ShapeCase cases[] = {
      {"rectangle", doc::Shape::rectangle, CS::none, true, 4},
      {"roundedRectangle", doc::Shape::rectangle, CS::rounded, true, 4},
      {"beveledRectangle", doc::Shape::rectangle, CS::bevel, true, 4},
      {"inverseRoundedRectangle", doc::Shape::rectangle, CS::inverse_rounded, true, 4},
      {"ellipse", doc::Shape::oval, CS::none, true, 4},
      {"triangle", doc::Shape::polygon, CS::none, true, 3},
      // The preferences below: 5 points with an inset, so 10 anchors.
      {"polygon", doc::Shape::polygon, CS::none, true, 10},
      {"line", doc::Shape::graphic_line, CS::none, true, 2},
      {"orthogonalLine", doc::Shape::graphic_line, CS::none, false, 2},
      {"openPath", doc::Shape::path, CS::fancy, false},
      {"closedPath", doc::Shape::path, CS::fancy},
  };
  for (const ShapeCase& c : cases) {
    for (const char* source : {"R", "E", "P"}) {
      SCOPED_TRACE(std::string(c.to) + " from " + source);
      // A new board for each pair keeps conversions from stacking, so every target starts from the
      // untouched source.
      Board b;
      shapes(b);
      b.open();
      b.session.prefs.polygon_sides = 5;
      b.session.prefs.star_inset = 0.4;
      // A copy, because the board's own item is changed by the command.
      const doc::Item before = b.item(source);
      const std::optional<doc::ItemLoc> place = b.doc().find(before.id);
      auto ran = b(std::string(R"(object.convertShape {"ids": [@)") + source + R"(], "to": ")" + c.to +
                   R"(", "$expect": {"result": {"changed": 1}}})");
      ASSERT_TRUE(ran) << ran.error();
      const doc::Item& after = b.item(source);
      EXPECT_EQ(after.shape, c.shape);
      // The transform must be untouched, which is why the boxes below are compared in the item's
      // own coordinates. For the rotated P, a conversion fitted to its box on the spread would
      // show up here as a different size.
      EXPECT_EQ(after.xf, before.xf);
      EXPECT_EQ(b.doc().find(before.id), place);
      EXPECT_EQ(after.fill, before.fill);
      const geom::Rect was = before.inner_bounds(), now = after.inner_bounds();
      if (c.bounds_kept) {
        EXPECT_NEAR(now.x0, was.x0, 1e-9);
        EXPECT_NEAR(now.y0, was.y0, 1e-9);
        EXPECT_NEAR(now.x1, was.x1, 1e-9);
        EXPECT_NEAR(now.y1, was.y1, 1e-9);
      }
      if (c.anchors) {
        EXPECT_EQ(after.path.subpaths.at(0).anchors.size(), c.anchors);
      }
      // Kept corners are the source's own; set ones carry the radius of the box.
      const geom::CornerOptions& corners = after.corners;
      if (c.corner == CS::fancy) {
        EXPECT_EQ(corners, before.corners);
      } else if (c.corner == CS::none) {
        EXPECT_TRUE(corners.is_none());
      } else {
        // The radius comes from the box before conversion: 30 × 120 gives 5, 200 × 300 gives 12,
        // and P's 40 × 20 gives 20 / 6, about 3.33.
        EXPECT_EQ(corners, geom::CornerOptions::uniform(c.corner, cmd::select::corner_radius(was.width(), was.height())));
      }
      const std::string to = c.to;
      if (to == "openPath" || to == "closedPath") {
        // Opening or closing changes the flag on each subpath and neither adds nor drops an
        // anchor, so an ellipse stays an ellipse outline.
        EXPECT_EQ(after.path.anchor_count(), before.path.anchor_count());
        for (const geom::SubPath& sub : after.path.subpaths) EXPECT_EQ(sub.closed, to == "closedPath");
      }
    }
  }
}

TEST(ConvertShape, OrthogonalLineRunsAlongTheLongerSide) {
  Board b;
  b.box("W", {0, 0, 100, 100});
  b.box("T", {0, 0, 20, 80});
  b.open();
  // The line runs through the middle of the box. W has equal sides and the tie goes to the
  // horizontal, at y = 50; T is 20 wide and 80 high, so its line is vertical at x = 10.
  auto ran = b(R"(object.convertShape {"ids": [@W, @T], "to": "orthogonalLine", "$expect": {"result": {"changed": 2}}})");
  ASSERT_TRUE(ran) << ran.error();
  const auto ends = [&](const char* n) {
    const auto& a = b.item(n).path.subpaths.at(0).anchors;
    return std::pair{a.at(0).point, a.at(1).point};
  };
  EXPECT_EQ(ends("W"), (std::pair{geom::Point{0, 50}, geom::Point{100, 50}}));
  EXPECT_EQ(ends("T"), (std::pair{geom::Point{10, 0}, geom::Point{10, 80}}));
}

TEST(ConvertShape, CornerRadiusIsASixthHeldToOneAndTwelve) {
  struct R {
    double w, h, r;
  };
  // The shorter side is divided by six and then held between 1 and 12. 3 / 6 = 0.5 rises to 1, 78
  // / 6 = 13 drops to 12, and 71.4 / 6 = 11.9 stays just inside the limit. An empty box still
  // gives 1.
  const R cases[] = {{30, 120, 5}, {3, 3, 1}, {200, 300, 12}, {6, 50, 1}, {5.4, 50, 1}, {72, 80, 12},
                     {78, 90, 12}, {71.4, 80, 11.9}, {0, 0, 1}};
  for (const R& c : cases) EXPECT_DOUBLE_EQ(cmd::select::corner_radius(c.w, c.h), c.r) << c.w << " × " << c.h;
}

TEST(ConvertShape, RefusalsChangeNothing) {
  struct Refusal {
    const char* script;
    const char* error;
  };
  // In the text frame cases R comes first and could be converted by itself, so a command that
  // changed items while still checking the rest would leave R altered. A `to` that isn't a string
  // is reported like a missing one.
  const Refusal cases[] = {
      {R"(object.convertShape {"ids": [@R]})", "invalid parameters for `object.convertShape`: `to` required"},
      {R"(object.convertShape {"ids": [@R], "to": 3})", "invalid parameters for `object.convertShape`: `to` required"},
      {R"(object.convertShape {"ids": [@R], "to": "hexagon"})", "invalid parameters for `object.convertShape`: unknown shape `hexagon`"},
      {R"(object.convertShape {"ids": [@R, @X], "to": "line"})", "invalid parameters for `object.convertShape`: a text frame can't become a line"},
      {R"(object.convertShape {"ids": [@R, @X], "to": "orthogonalLine"})", "invalid parameters for `object.convertShape`: a text frame can't become a line"},
      {R"(object.convertShape {"ids": [@R, @E, @X], "to": "openPath"})", "invalid parameters for `object.convertShape`: a text frame needs a closed path"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.script);
    Board b;
    shapes(b);
    b.open();
    const base::Shared<doc::Document> before = b.session.active()->doc;
    // The position before the last character is just inside the closing brace, so `{"ids": [@R]}`
    // becomes `{"ids": [@R], "$expect": {"error": "..."}}`.
    auto ran = b(std::string(c.script).insert(std::strlen(c.script) - 1, std::string(R"(, "$expect": {"error": ")") + c.error + "\"}"));
    ASSERT_TRUE(ran) << ran.error();
    // Compares identity, not content: even a rewritten document with equal values would fail.
    EXPECT_TRUE(b.session.active()->doc.same_object(before));
  }
}

TEST(ConvertShape, NamedTargetsWithoutSelectionSkipsAndTextFrames) {
  // The steps share one session, and the selection decides the outcome: naming G and 999999 is
  // refused while nothing is selected, yet succeeds with 0 changed once E is selected. Deselecting
  // before X is named returns to the case where named ids stand in.
  Board b;
  shapes(b);
  b.open();
  // Groups and missing ids are passed over before "to" is read, so any "to" then succeeds. With
  // nothing selected the framework lets named ids stand in only when they all exist.
  auto ran = b(R"(object.convertShape {"ids": [@G], "to": "hexagon", "$expect": {"result": {"changed": 0}}}
object.convertShape {"ids": [@G, 999999], "to": "hexagon", "$expect": {"error": "command `object.convertShape` is not available right now: no object with id 999999"}}
object.convertShape {"to": "ellipse", "$expect": {"error": "command `object.convertShape` is not available right now: nothing selected"}}
selection.set {"ids": [@E]}
object.convertShape {"ids": [@G, 999999], "to": "hexagon", "$expect": {"result": {"changed": 0}}}
edit.deselectAll {}
object.convertShape {"ids": [@X], "to": "ellipse", "$expect": {"result": {"changed": 1}}}
selection.set {"ids": [@R, @Q]}
object.convertShape {"to": "closedPath", "$expect": {"result": {"changed": 2}, "inspect": {"/selection/items": [@R, @Q]}}})");
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(b.item("X").shape, doc::Shape::oval);
  // An ellipse is closed, so the frame can take the shape and still hold its text, unlike the line
  // and open path targets refused above.
  EXPECT_TRUE(b.item("X").is_text_frame());
}

}  // namespace
}  // namespace vt::engine
