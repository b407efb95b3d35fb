/*
 * Checks how boxes become a laid-out container: the layout read from their positions, the commands
 * that make, change, reorder and remove containers, a moved child finding its new place, and
 * synchronisation. Most tests build a `Row`, send it a script whose `$expect` clauses hold the
 * wanted answers, then read the document. New ids are predicted from the document's counter, so
 * `next()` must be read before the command that draws the id. Commands change the session's
 * document, so items are looked up again after them.
 */
#include "base/json.h"

#include <gtest/gtest.h>

#include "engine/cmd/flex/flex.h"
#include "engine/tests/transform_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using transform_kit::reopens;
namespace flex = cmd::flex;

/// A session on a document whose spread 0 holds ovals in the given boxes (spread coordinates),
/// ids in order: objects that go into a new container rather than becoming one.
struct Row {
  Session session;
  std::vector<doc::ItemId> ids;
  explicit Row(std::initializer_list<geom::Rect> boxes) {
    doc::Document d = kit::document("Flex", 2);
    for (const geom::Rect& r : boxes) {
      doc::Item item = transform_kit::rect_item(d, r);
      item.shape = doc::Shape::oval;
      ids.push_back(item.id);
      d.spread_mut(0).items.emplace_back(std::move(item));
    }
    // The ovals were put on the spread directly, so an index of items made before that would not
    // list them.
    d.forget_item_index();
    session.add_document(DocState(std::move(d)));
  }
  [[nodiscard]] const doc::Document& doc() const { return *session.active()->doc; }
  [[nodiscard]] std::string list() const {
    std::string out = "[";
    // The text is longer than the opening bracket from the second id on, which is when a comma is
    // needed.
    for (const doc::ItemId id : ids) out += (out.size() > 1 ? ", " : "") + std::to_string(id.value);
    return out + "]";
  }
  // Expectations inside the script are checked as it runs; afterwards the document it leaves must
  // also pass `reopens`, so each script tests that as well.
  void run(const std::string& script) {
    auto ran = scenario::run(session, script);
    EXPECT_TRUE(ran) << ran.error();
    EXPECT_TRUE(reopens(doc()));
  }
  /// The id the next draw of the counter gives.
  [[nodiscard]] std::uint64_t next() const { return doc().next_id + 1; }
};

// [SECTION] Detection

TEST(FlexDetect, LinesGapsAndAlignment) {
  // Justification and sizes are not in the table because they follow from `wrap`: a single line
  // gets space between and automatic width, a wrapping row a flex start and fixed width.
  struct Case {
    std::vector<geom::Rect> rects;
    doc::FlexDirection direction;
    bool wrap;
    doc::FlexAlign align;
    double gap_h, gap_v;
  };
  using D = doc::FlexDirection;
  using A = doc::FlexAlign;
  // Boxes are left, top, right, bottom. The gap is the mean of the gaps between neighbours: 10 and
  // 6 in the column give 8. Alignment is what the boxes share across the line: centres at 5 in the
  // fourth case, bottoms at 10 in the fifth, and start when nothing agrees, as in the third.
  const Case cases[] = {
      // Gaps of 10 and 14, tops within 0.5: a row, gap 12.
      {{{0, 0, 20, 10}, {30, 0.4, 50, 10}, {64, 0.2, 80, 30}}, D::row, false, A::start, 12, 0},
      // Given out of order, measured in order of their left edges.
      {{{64, 0, 80, 10}, {0, 0, 20, 10}, {30, 0, 50, 10}}, D::row, false, A::start, 12, 0},
      {{{0, 0, 20, 10}, {30, 5, 50, 15}}, D::row, false, A::start, 10, 0},
      {{{0, 0, 20, 10}, {30, -5, 50, 15}}, D::row, false, A::center, 10, 0},
      {{{0, 0, 20, 10}, {30, -10, 50, 10}}, D::row, false, A::end, 10, 0},
      // An overlap of exactly 0.5 is still in line; the gap is never negative.
      {{{0, 0, 20, 10}, {19.5, 0, 40, 10}}, D::row, false, A::start, 0, 0},
      {{{0, 0, 10, 10}, {0, 20, 10, 30}, {0, 36, 10, 40}}, D::column, false, A::start, 0, 8},
      // Touching diagonally: both lines; the row wins.
      {{{0, 0, 10, 10}, {10, 10, 20, 20}}, D::row, false, A::start, 0, 0},
      // Overlapping by more than 0.5 both ways: a wrapping row.
      {{{0, 0, 20, 20}, {19.4, 19.4, 40, 40}}, D::row, true, A::start, 0, 0},
  };
  for (const Case& c : cases) {
    const doc::FlexLayout f = flex::detect(c.rects);
    EXPECT_EQ(f.direction, c.direction);
    EXPECT_EQ(f.wrap, c.wrap);
    EXPECT_EQ(f.align, c.align);
    EXPECT_DOUBLE_EQ(f.gap_h, c.gap_h);
    EXPECT_DOUBLE_EQ(f.gap_v, c.gap_v);
    EXPECT_EQ(f.justify, c.wrap ? doc::FlexJustify::flex_start : doc::FlexJustify::space_between);
    EXPECT_EQ(f.width, c.wrap ? doc::FlexSize::fixed : doc::FlexSize::automatic);
    EXPECT_EQ(f.height, doc::FlexSize::automatic);
  }
  // A single box has no neighbour to measure a gap to, which is not the same as a gap of 0.
  EXPECT_EQ(flex::in_line_gap(std::vector<geom::Rect>{{0, 0, 1, 1}}, flex::Axis::horizontal), std::nullopt);
}

// [SECTION] Commands

TEST(FlexAdd, MakesAContainerWhereTheObjectsWere) {
  // The rightmost box comes first, so `ids[0]` has to end up as the last child.
  Row row({{64, 0, 80, 10}, {0, 0, 20, 10}, {30, 0, 50, 10}});
  const std::uint64_t id = row.next();
  // The container becomes the selection and takes the first place on the spread, which the ovals
  // have left.
  row.run(R"(flex.add {"ids": )" + row.list() + R"(, "$expect": {"result": {"id": )" + std::to_string(id) +
          R"(}, "inspect": {"/selection/items": [)" + std::to_string(id) + R"(], "/spreads/0/items/0/id": )" + std::to_string(id) + "}}}");
  const doc::Item& container = *row.doc().item(doc::ItemId{id});
  ASSERT_TRUE(container.flex);
  EXPECT_EQ(container.flex->direction, doc::FlexDirection::row);
  EXPECT_EQ(container.flex->justify, doc::FlexJustify::space_between);
  EXPECT_DOUBLE_EQ(container.flex->gap_h, 12.0);
  // Ordered left to right.
  const auto& children = container.children();
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0]->id, row.ids[1]);
  EXPECT_EQ(children[1]->id, row.ids[2]);
  EXPECT_EQ(children[2]->id, row.ids[0]);
}

TEST(FlexAdd, ConvertsOneFrameAndRefusesSpreadsAndRepeats) {
  Row row({{0, 0, 20, 10}, {30, 0, 50, 10}});
  const std::string a = std::to_string(row.ids[0].value), b = std::to_string(row.ids[1].value);
  // The same id twice is refused, although the object itself could be added, and converting takes
  // exactly one object.
  row.run(R"(flex.add {"ids": [)" + a + ", " + a + R"(], "$expect": {"error": "invalid parameters for `flex.add`: select objects on one spread, not inside a group or frame"}}
flex.convert {"ids": [)" + a + ", " + b + R"(], "$expect": {"error": "invalid parameters for `flex.convert`: select one group or rectangle frame"}})");
  EXPECT_EQ(flex::add(row.session, Value{{"ids", Value::array()}}).error().text(),
            "invalid parameters for `flex.add`: select the objects to put in a Zoze Vuzeda");
  // One oval is not convertible: it goes into a new wrapping row.
  const std::uint64_t id = row.next();
  row.run(R"(flex.add {"ids": [)" + a + R"(], "$expect": {"result": {"id": )" + std::to_string(id) + "}}}");
  EXPECT_TRUE(row.doc().item(doc::ItemId{id})->flex->wrap);
  // An empty frame is converted in place.
  doc::Document d = row.doc();
  // Unlike the ovals this item keeps its rectangle shape, so it can become a container itself. The
  // command then answers with the frame's own id and draws no new one.
  doc::Item empty = transform_kit::rect_item(d, {0, 50, 40, 90});
  const doc::ItemId frame = empty.id;
  d.spread_mut(0).items.emplace_back(std::move(empty));
  d.forget_item_index();
  row.session.active()->doc = std::move(d);
  row.run(R"(flex.add {"ids": [)" + std::to_string(frame.value) + R"(], "$expect": {"result": {"id": )" + std::to_string(frame.value) + "}}}");
  EXPECT_TRUE(row.doc().item(frame)->flex);
}

TEST(FlexRemoveSetReorder, Scenarios) {
  Row row({{0, 0, 20, 10}, {30, 0, 50, 10}, {60, 0, 80, 10}, {90, 0, 100, 10}});
  const std::string c = std::to_string(row.next());
  // Numbers out of range are cut, not refused: the padding of -4 becomes 0, the width of 250000
  // becomes 100000, and reordering to 99 or by -10 stops at the last index, 3, or the first, 0. A
  // `gapH` that is not a number is ignored and the gap stays 10. A cell above 8, an unknown
  // direction, three paddings and a fractional index are errors.
  row.run(R"(flex.add {"ids": )" + row.list() + R"(}
flex.set {"ids": [)" + c + R"(], "cell": 2, "$expect": {"result": {"changed": 1}}}
flex.set {"ids": [)" + c + R"(], "cell": 9, "$expect": {"error": "invalid parameters for `flex.set`: `cell` is 0..8"}}
flex.set {"ids": [)" + c + R"(], "width": "big", "$expect": {"error": "invalid parameters for `flex.set`: `width`: auto, fixed or a size, not \"big\""}}
flex.set {"ids": [)" + c + R"(], "direction": null, "$expect": {"error": "invalid parameters for `flex.set`: `direction`: unknown value null"}}
flex.set {"ids": [)" + c + R"(], "padding": [1, 2, 3], "$expect": {"error": "invalid parameters for `flex.set`: `padding`: a number or [top, left, bottom, right]"}}
flex.set {"ids": [)" + c + R"(], "padding": -4, "width": 250000, "height": -5, "gapH": "x"}
flex.reorder {"id": )" + std::to_string(row.ids[0].value) + R"(, "to": 99, "$expect": {"result": {"index": 3}}}
flex.reorder {"id": )" + std::to_string(row.ids[2].value) + R"(, "by": -10, "$expect": {"result": {"index": 0}}}
flex.reorder {"id": )" + std::to_string(row.ids[1].value) + R"(, "to": 1.5, "$expect": {"error": "invalid parameters for `flex.reorder`: give `to` or `by`"}}
flex.reorder {"id": )" + c + R"(, "to": 0, "$expect": {"error": "invalid parameters for `flex.reorder`: the object isn't in a Zoze Vuzeda"}})");
  const doc::Item& container = *row.doc().item(doc::ItemId{std::stoull(c)});
  // A row with space between keeps its justification; the cell sets the cross alignment.
  EXPECT_EQ(container.flex->justify, doc::FlexJustify::space_between);
  EXPECT_EQ(container.flex->align, doc::FlexAlign::start);
  EXPECT_EQ(container.flex->padding, (std::array<double, 4>{0, 0, 0, 0}));
  EXPECT_EQ(container.flex->width, doc::FlexSize::fixed);
  EXPECT_DOUBLE_EQ(container.inner_bounds().width(), 100000.0);
  EXPECT_DOUBLE_EQ(container.flex->gap_h, 10.0);
  // With no fill or stroke and several children the container leaves a group with its id.
  row.session.active()->selection = doc::Selection::of_items({doc::ItemId{std::stoull(c)}});
  row.run(R"(flex.remove {"ids": [)" + c + R"(], "$expect": {"result": {"ids": [)" + c + R"(]}, "inspect": {"/selection/items": [)" + c + "]}}}");
  EXPECT_TRUE(row.doc().item(doc::ItemId{std::stoull(c)})->is_group());
  // An id that is not in the document is skipped without an error, but the command still replaces
  // the selection, here with nothing.
  EXPECT_EQ(*flex::remove(row.session, Value{{"ids", {12345}}}), (Value{{"ids", Value::array()}}));
  EXPECT_TRUE(row.session.active()->selection.items.empty());
  EXPECT_FALSE(row.doc().item(doc::ItemId{std::stoull(c)})->flex);
}

TEST(FlexSet, CellByDirection) {
  struct Case {
    const char* direction;
    const char* justify;
    doc::FlexJustify want;
  };
  // Cells are numbered by rows of three, so cell 2 is top right. In a row that means justified to
  // the end and aligned to the start; in a reversed row the right side is the start. In a column
  // the axes swap: top is the justification, right the alignment. Space around is kept, as a cell
  // has no place for it. The cell wins over the `justify` and `align` given beside it.
  const Case cases[] = {{"row", "flexStart", doc::FlexJustify::flex_end},
                        {"rowReverse", "flexStart", doc::FlexJustify::flex_start},
                        {"column", "center", doc::FlexJustify::flex_start},
                        {"row", "spaceAround", doc::FlexJustify::space_around}};
  for (const Case& k : cases) {
    Row row({{0, 0, 20, 10}});
    const doc::ItemId container{row.next()};
    const std::string id = std::to_string(container.value);
    row.run(R"(flex.add {"ids": [)" + std::to_string(row.ids[0].value) + R"(]}
flex.set {"ids": [)" + id + R"(], "direction": ")" + k.direction + R"(", "justify": ")" + k.justify + R"(", "align": "end", "cell": 2})");
    EXPECT_EQ(row.doc().item(container)->flex->justify, k.want) << k.direction;
    EXPECT_EQ(row.doc().item(container)->flex->align,
              std::string_view(k.direction) == "column" ? doc::FlexAlign::end : doc::FlexAlign::start);
  }
}

TEST(FlexRemove, OneChildNestedAndFilled) {
  Row row({{0, 0, 20, 10}, {30, 0, 50, 10}});
  const std::string a = std::to_string(row.ids[0].value);
  const std::uint64_t outer = row.next();
  row.run(R"(flex.add {"ids": [)" + a + R"(]}
flex.remove {"ids": [)" + std::to_string(outer) + R"(], "$expect": {"result": {"ids": [)" + a + "]}}}");
  // A lone child comes out without a group around it and lies directly on the spread again.
  EXPECT_EQ(row.doc().find(row.ids[0])->path.size(), 1u);
  // A container inside another keeps its objects: the whole command fails.
  const std::uint64_t inner = row.next();
  row.run(R"(flex.add {"ids": [)" + a + R"(]}
flex.add {"ids": [)" + std::to_string(inner) + ", " + std::to_string(row.ids[1].value) + R"(]}
flex.remove {"ids": [)" + std::to_string(row.next() - 1) + ", " + std::to_string(inner) +
          R"(], "$expect": {"error": "invalid parameters for `flex.remove`: a Zoze Vuzeda inside a group or another container keeps its objects; remove the outer one first"}})");
  // A filled container only loses its settings.
  doc::Document d = row.doc();
  // Here the container cannot go, since its fill would be lost with it: it stays as an item with
  // its child inside, and so it may be nested.
  d.item_mut(doc::ItemId{inner})->fill = doc::Fill::of_swatch("[Black]");
  row.session.active()->doc = std::move(d);
  row.run(R"(flex.remove {"ids": [)" + std::to_string(inner) + R"(], "$expect": {"result": {"ids": [)" + std::to_string(inner) + "]}}}");
  EXPECT_FALSE(row.doc().item(doc::ItemId{inner})->flex);
  EXPECT_EQ(row.doc().item(doc::ItemId{inner})->children().size(), 1u);
}

TEST(FlexDrop, MovedChildTakesItsPlace) {
  for (const char* direction : {"row", "rowReverse"}) {
    Row row({{0, 0, 20, 10}, {30, 0, 50, 10}, {60, 0, 80, 10}});
    const std::string c = std::to_string(row.next());
    // Children are packed from the start, so the gap stays fixed and the place of each child
    // depends only on the order.
    row.run(R"(flex.add {"ids": )" + row.list() + R"(}
flex.set {"ids": [)" + c + R"(], "direction": ")" + direction + R"(", "justify": "flexStart"})");
    const auto order = [&] {
      std::vector<doc::ItemId> out;
      for (const auto& child : row.doc().item(doc::ItemId{std::stoull(c)})->children()) out.push_back(child->id);
      return out;
    };
    const std::vector<doc::ItemId> before = order();
    // The first child dragged just past the middle child's centre.
    const geom::Rect first = row.doc().item(before[0])->bounds(), middle = row.doc().item(before[1])->bounds();
    // The next child lies to the right in a row and to the left in a reversed row, so the 2 that
    // carries the centre past it changes sign. With boxes at 0 to 20 and 30 to 50, dx is 40 - 10 +
    // 2 = 32.
    const double dx = middle.center().x - first.center().x + (std::string_view(direction) == "row" ? 2 : -2);
    row.run(R"(transform.move {"ids": [)" + std::to_string(before[0].value) + R"(], "dx": )" + std::to_string(dx) + "}");
    EXPECT_EQ(order(), (std::vector<doc::ItemId>{before[1], before[0], before[2]})) << direction;
  }
}

TEST(FlexSync, AContainerPutOnASynchronisedSpreadIsLaidOut) {
  doc::Document d = kit::document("Memo", 3);
  doc::page_kit::put(d, 0, 0, 10);
  flex::sync(d);
  // What the last sync left is held, so the change copies the spread: the one it listed is not the
  // one that now holds the container.
  const doc::Spread* listed = &*(*d.spreads)[0];
  // The item is assembled by hand, without a command, so nothing has laid it out: the second box
  // still stands at 50, far from the first.
  doc::Item container = transform_kit::rect_item(d, {0, 0, 100, 20});
  doc::Item a = transform_kit::rect_item(d, {0, 0, 5, 5}), b = transform_kit::rect_item(d, {50, 0, 55, 5});
  const doc::ItemId moved = b.id;
  container.content.kind = doc::Content::Group{{base::Shared<doc::Item>(std::move(a)), base::Shared<doc::Item>(std::move(b))}};
  container.flex = doc::FlexLayout{};
  container.flex.make_mut().gap_h = 10;
  d.spread_mut(0).items.emplace_back(std::move(container));
  d.forget_item_index();
  // Confirms the setup: the spread is a new object, so the record of the last synchronisation
  // cannot stand for it.
  EXPECT_NE(&*(*d.spreads)[0], listed);
  doc::Document plain = d;
  // With the record gone, this copy is laid out from nothing and gives the result to compare with.
  plain.flex_laid_out.reset();
  flex::sync(d);
  flex::sync(plain);
  // Laid out as a synchronisation from nothing lays it out: the second box moved next to the first.
  EXPECT_EQ(d.item(moved)->xf, plain.item(moved)->xf);
  // The first box ends at 5, and the gap of 10 puts the second at 15.
  EXPECT_EQ(d.item(moved)->bounds().x0, 15.0);
}

}  // namespace
}  // namespace vt::engine
