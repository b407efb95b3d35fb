/*
 * Checks which item a point hits, then where the rulers of a spread start. Whole documents are
 * asked through `hit_item`, where layer order and visibility matter; single items through
 * `item_hit`, where outline, fill and stroke matter; and `hit_descendant` looks inside a group for
 * a member that meets a condition. One property test compares `item_hit` with an answer worked out
 * from the full outline. The ruler tests follow a stored zero point through its limits and add it
 * to the base that the ruler setting picks.
 */
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <cmath>
#include <limits>

#include "doc/document.h"
#include "doc/tests/item_fixtures.h"
#include "geom/hit.h"

namespace vt::doc {
namespace {

using namespace test_items;

// The names describe the position in the layer list that `overlapping` builds, where the first
// layer is the upper one.
constexpr LayerId k_top{1};
constexpr LayerId k_bottom{2};

Layer layer(LayerId id) { return Layer{id, "Layer", {0, 0, 0}}; }

// Two overlapping 100-point frames: 10 at the back, 20 in front; both cover (75, 75).
Document overlapping(LayerId back_layer, LayerId front_layer) {
  // Within a layer the later item of the spread lies in front, so the order of this list is what
  // puts 20 over 10.
  Document d = document_of({spread_of(100, {frame(10, {0, 0, 100, 100}, back_layer), frame(20, {50, 50, 150, 150}, front_layer)})});
  d.layers = {layer(k_top), layer(k_bottom)};
  return d;
}

TEST(HitItem, LayersComeBeforeStackingAndFiltersApply) {
  struct Case {
    std::string_view what;
    LayerId back_layer;
    LayerId front_layer;
    // Runs after the layer list has been cut down, so it may only look up a layer that the case
    // keeps.
    std::function<void(Document&)> change;
    std::optional<std::uint64_t> hit;
    // The document's first layers kept: with fewer than two every item has one rank.
    std::size_t layers = 2;
  };
  const auto none = [](Document&) {};
  // An item on a layer that is not in the list takes the rank of the last one, so stacking decides
  // between it and an item there. It is also untouched by the locks of listed layers, which is why
  // 10 is still found when the lone layer is locked. Locking an item does not hide it from the
  // test, but locking its layer does.
  const Case cases[] = {
      {"one layer: the front item", k_top, k_top, none, 20},
      {"the upper layer wins over stacking", k_top, k_bottom, none, 10},
      {"hidden layer skipped", k_top, k_bottom, [](Document& d) { d.layer_mut(k_top)->visible = false; }, 20},
      {"locked layer skipped", k_top, k_bottom, [](Document& d) { d.layer_mut(k_top)->locked = true; }, 20},
      {"locked item still found", k_top, k_top, [](Document& d) { d.item_mut(ItemId{20})->locked = true; }, 20},
      {"hidden item skipped", k_top, k_top, [](Document& d) { d.item_mut(ItemId{20})->hidden = true; }, 10},
      {"unknown layer tested like the last", LayerId{9}, k_bottom, none, 20},
      {"nothing left", k_top, k_top,
       [](Document& d) {
         // Both items are on this layer, so neither remains to be found.
         d.layer_mut(k_top)->locked = true;
       },
       std::nullopt},
      {"a lone layer: the front item", k_top, k_top, none, 20, 1},
      {"a lone hidden layer", k_top, k_top, [](Document& d) { d.layer_mut(k_top)->visible = false; }, std::nullopt, 1},
      {"a lone locked layer, an unknown one tested", LayerId{9}, k_top,
       [](Document& d) { d.layer_mut(k_top)->locked = true; }, 10, 1},
      {"no layers, a hidden item skipped", k_top, k_bottom, [](Document& d) { d.item_mut(ItemId{20})->hidden = true; },
       10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Document d = overlapping(c.back_layer, c.front_layer);
    // Erases from the given index to the end, which needs a count of at most 2. The items keep
    // their layer ids, so some then refer to a layer that is gone.
    d.layers.erase(d.layers.begin() + static_cast<std::ptrdiff_t>(c.layers), d.layers.end());
    c.change(d);
    const auto hit = d.hit_item(0, {75, 75}, 0.0);
    EXPECT_EQ(hit, c.hit ? std::optional<ItemId>(ItemId{*c.hit}) : std::nullopt);
  }
  const Document d = overlapping(k_top, k_top);
  EXPECT_EQ(d.hit_item(0, {25, 25}, 0.0), ItemId{10});
  EXPECT_EQ(d.hit_item(0, {500, 500}, 0.0), std::nullopt);
  // The document has one spread, so index 1 is out of range and gives no hit.
  EXPECT_EQ(d.hit_item(1, {75, 75}, 0.0), std::nullopt);
}

TEST(ItemHit, AreaOnlyForClosedOutlinesThatShowSomethingInside) {
  // Closed, filled and shape are varied separately because all three decide whether the inside
  // counts. An unfilled rectangle is a frame that can be picked by its middle; an unfilled free
  // path is not.
  const auto path_item = [](bool closed, bool filled, Shape shape) {
    Item it = frame(1, {0, 0, 100, 100});
    it.shape = shape;
    it.path.subpaths[0].closed = closed;
    if (filled) it.fill.make_mut().swatch = "[Black]";
    return it;
  };
  Item text = frame(2, {0, 0, 100, 100});
  text.content.kind = TextFrame{};
  Item on_path = text;
  // Text on a path adds 12 to the reach of the outline. With a stroke counted as 1 and the
  // tolerance of 1 used below, that makes 0.5 + 1 + 12 = 13.5, so a point 10 outside hits and one
  // 14 outside misses.
  on_path.text_frame_mut()->options.path = PathType{};
  Item singular = frame(3, {0, 0, 100, 100});
  // This transform sends the whole frame to (0, 0) and has no inverse, so a point cannot be taken
  // back into the item's space. Even (0, 0) itself must miss.
  singular.xf = geom::Affine{0, 0, 0, 0, 0, 0};

  struct Case {
    std::string_view what;
    Item item;
    geom::Point p;
    bool hit;
  };
  const Case cases[] = {
      {"empty rectangle frame inside", path_item(true, false, Shape::rectangle), {50, 50}, true},
      {"empty free path inside", path_item(true, false, Shape::path), {50, 50}, false},
      {"empty free path near its outline", path_item(true, false, Shape::path), {50, 0.4}, true},
      {"filled closed path inside", path_item(true, true, Shape::path), {50, 50}, true},
      {"filled open path inside", path_item(false, true, Shape::rectangle), {50, 50}, false},
      {"filled open path near its outline", path_item(false, true, Shape::rectangle), {99.6, 50}, true},
      {"text frame inside", text, {50, 50}, true},
      {"text frame 10 outside", text, {110, 50}, false},
      {"text on a path 10 outside", on_path, {110, 50}, true},
      {"text on a path 14 outside", on_path, {114, 50}, false},
      {"singular transform", singular, {0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(item_hit(c.item, c.p, 1.0), c.hit);
  }
  // A stroke weight widens the band; one that is not a number counts as 1.
  Item stroked = path_item(true, false, Shape::path);
  // Half of 10 plus the tolerance of 0.5 reaches 5.5, so 5.4 is inside the band. The path is
  // unfilled and free, so its area cannot produce the hit.
  stroked.stroke.make_mut().weight = 10.0;
  EXPECT_TRUE(item_hit(stroked, {50, 5.4}, 0.5));
  stroked.stroke.make_mut().weight = std::nan("");
  // With the weight counted as 1 the band reaches 0.5 + 0.5 = 1, which leaves 5.5 out and takes
  // 0.9 in.
  EXPECT_FALSE(item_hit(stroked, {50, 5.5}, 0.5));
  EXPECT_TRUE(item_hit(stroked, {50, 0.9}, 0.5));
}

// Curves whose handles reach far past their anchors, points all around them: the hit is exactly
// the outline's area or its stroke band, whatever the quick turn-downs before the outline is built.
RC_GTEST_PROP(ItemHit, AnswersAsTheOutlineDoes, ()) {
  // Whole numbers divided by four give coordinates from -150 to 149.75 in exact steps, with no
  // rounding in the inputs.
  const auto coord = rc::gen::map(rc::gen::inRange(-600, 600), [](int v) { return v / 4.0; });
  const auto point = [&] { return geom::Point{*coord, *coord}; };
  Item it = frame(1, {0, 0, 10, 10});
  geom::SubPath sub;
  sub.closed = *rc::gen::arbitrary<bool>();
  const int anchors = *rc::gen::inRange(1, 5);
  for (int i = 0; i < anchors; ++i) {
    const geom::Point p = point();
    // Each handle either stays on its anchor, which gives a straight end, or goes to an unrelated
    // point, so lines and wild curves are mixed.
    sub.anchors.push_back(geom::Anchor{p, *rc::gen::element(p, point()), *rc::gen::element(p, point()),
                                       geom::AnchorKind::corner});
  }
  it.path = geom::PathData::single(std::move(sub));
  it.stroke.make_mut().weight = *rc::gen::element(0.0, 1.0, 6.0, 40.0);
  const bool on_path = *rc::gen::arbitrary<bool>();
  if (on_path) {
    it.content.kind = TextFrame{};
    it.text_frame_mut()->options.path = PathType{};
  }
  const double tolerance = *rc::gen::element(0.5, 3.0);
  const geom::Point p = point();
  // The expected answer works on the untransformed path, so it relies on the fixture leaving the
  // item's transform as identity.
  const geom::BezPath outline = it.path.to_bezpath();
  // Thin strokes are widened to 1, so the generated weight of 0 still leaves a line that can be
  // hit.
  const double w = std::fmax(it.stroke->weight, 1.0);
  // Either the area or the band is enough. The area counts without a fill here, and the extra 12
  // for text on a path widens the band alone.
  const bool expected =
      (it.path.is_closed() && geom::hit::fill_contains(outline, geom::FillRule::non_zero, p)) ||
      geom::hit::stroke_contains(outline, w, on_path ? tolerance + 12.0 : tolerance, p);
  RC_ASSERT(item_hit(it, p, tolerance) == expected);
}

TEST(HitDescendant, ReachesIntoGroupsThroughTheirTransforms) {
  Item member_frame = frame(5, {0, 0, 50, 50});
  member_frame.content.kind = TextFrame{};
  Item hidden_front = frame(6, {0, 0, 50, 50});
  hidden_front.hidden = true;
  // The shift belongs to the group, so (225, 25) has to be taken back to (25, 25) before the
  // members are tested.
  const Item group = group_of(4, {frame(3, {0, 0, 50, 50}), member_frame, hidden_front}, geom::Affine::translate({200, 0}));
  Document d = document_of({spread_of(100, {group})});

  // A plain hit test answers with the group itself, not the member under the point.
  EXPECT_EQ(d.hit_item(0, {225, 25}, 0.0), ItemId{4});
  EXPECT_EQ(d.hit_item(0, {25, 25}, 0.0), std::nullopt);
  const auto text_frames = [](const Item& it) { return it.is_text_frame(); };
  EXPECT_EQ(hit_descendant(group, text_frames, {225, 25}, 0.0), ItemId{5});
  EXPECT_EQ(hit_descendant(group, [](const Item&) { return false; }, {225, 25}, 0.0), std::nullopt);
  // The condition is put to the group as well as its members, so the group is the answer when it
  // alone fits.
  EXPECT_EQ(hit_descendant(group, [](const Item& it) { return it.id == ItemId{4}; }, {225, 25}, 0.0), ItemId{4});
  // This point would be in the members if the group's shift were ignored.
  EXPECT_EQ(hit_descendant(group, text_frames, {25, 25}, 0.0), std::nullopt);
}

Spread three_pages() {
  Spread s = spread_of(100, {});
  for (std::uint64_t i = 0; i < 3; ++i) {
    Page p;
    p.id = PageId{101 + i};
    p.width = 408.0;
    p.height = 600.0;
    s.pages.push_back(p);
  }
  // The pages are added without positions; laying them out puts them side by side, starting at 0,
  // 408 and 816.
  s.relayout();
  return s;
}

TEST(Rulers, ZeroPointIsLimitedToThePasteboard) {
  Document d = document_of({three_pages()});  // 1224 wide
  d.settings.pasteboard = {500.0, 40.0};
  struct Case {
    geom::Point stored;
    geom::Point used;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // With a margin of 500, x stops at 2448 in both directions, twice the spread's width. The y
  // limit is the page height plus its margin, 600 + 40. One coordinate that is not finite discards
  // the pair, so the usable 5 is dropped too.
  const Case cases[] = {
      {{10000, 0}, {2448, 0}},
      {{-10000, 700}, {-2448, 640}},
      {{30, -20}, {30, -20}},
      {{inf, 5}, {0, 0}},
      {{std::nan(""), 5}, {0, 0}},
  };
  for (const Case& c : cases) {
    d.settings.zero_point = {c.stored.x, c.stored.y};
    EXPECT_EQ(d.zero_point(), c.used) << c.stored.x << ", " << c.stored.y;
  }
  // The larger margin does move the limit: 1224 + 2000 = 3224. A negative margin counts as none,
  // so y stops at the page height of 600.
  d.settings.pasteboard = {2000.0, -5.0};
  EXPECT_EQ(d.clamp_zero_point({10000, 10000}), (geom::Point{3224, 600}));
  // The clamp reports a value it cannot use as no result; `zero_point` turns that into (0, 0).
  EXPECT_EQ(d.clamp_zero_point({1, inf}), std::nullopt);
}

TEST(Rulers, OriginsAndPiecesByRulerOrigin) {
  Document d = document_of({three_pages(), spread_of(200, {})});
  constexpr double inf = std::numeric_limits<double>::infinity();
  const SpreadRef three = SpreadRef::doc_spread(0);

  d.settings.ruler_origin = RulerOrigin::page;
  // The outer pieces run on to infinity, so positions beyond the first and last page still have a
  // base. An x of 900 falls in the third piece and is measured from 816.
  const std::vector<RulerPiece> per_page = {
      {-inf, 408, {0, 0}}, {408, 816, {408, 0}}, {816, inf, {816, 0}}};
  EXPECT_EQ(d.ruler_pieces(three), per_page);
  EXPECT_EQ(d.ruler_base(three, 900), (geom::Point{816, 0}));
  // The second spread has no pages to measure from, so it has neither a base nor pieces.
  EXPECT_EQ(d.ruler_base(SpreadRef::doc_spread(1), 0), std::nullopt);
  EXPECT_TRUE(d.ruler_pieces(SpreadRef::doc_spread(1)).empty());

  d.settings.ruler_origin = RulerOrigin::spread;
  EXPECT_EQ(d.ruler_pieces(three), (std::vector<RulerPiece>{{-inf, inf, {0, 0}}}));
  d.settings.ruler_origin = RulerOrigin::spine;
  EXPECT_EQ(d.ruler_pieces(three), (std::vector<RulerPiece>{{-inf, inf, {three_pages().spine_x(), 0}}}));

  d.settings.zero_point = {10, 20};
  // The origin is the base for the chosen setting plus the zero point, here the spine shifted by
  // 10 and down by 20.
  EXPECT_EQ(d.ruler_origin(three, 0), (geom::Point{three_pages().spine_x() + 10, 20}));
  EXPECT_EQ(d.ruler_origin(SpreadRef::parent_spread(0), 0), std::nullopt);
  EXPECT_TRUE(d.ruler_pieces(SpreadRef::parent_spread(0)).empty());
}

}  // namespace
}  // namespace vt::doc

namespace vt::doc {
namespace {

// A frame holding pasted items is no group: its own outline and fill decide, whatever its members.
TEST(ItemHit, AFrameWithPastedItemsIsHitByItsOwnOutline) {
  Item pasted = test_items::frame(1, {0, 0, 100, 100});
  pasted.content.kind = Content::Group{{base::Shared<Item>(test_items::frame(2, {10, 10, 20, 20})),
                                        base::Shared<Item>(test_items::frame(3, {200, 200, 210, 210}))}};
  // Makes sure the frame really counts as having contents; otherwise the cases would be testing an
  // empty frame, which is hit in its middle.
  ASSERT_TRUE(pasted.has_nested_items());
  const struct {
    bool filled;
    geom::Point p;
    bool hit;
  } cases[] = {
      {true, {50, 50}, true},     // in the fill, away from every member
      {false, {50, 50}, false},   // an unfilled frame with contents is no empty frame
      {false, {0, 50}, true},     // on its outline
      {false, {15, 15}, false},   // over a member, inside an unfilled frame
      {true, {205, 205}, false},  // a member clipped away outside the frame
      {false, {205, 205}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.filled << " " << c.p.x << "," << c.p.y);
    // Each case works on a copy, so a fill set for one does not carry over to the next.
    Item it = pasted;
    if (c.filled) it.fill = Fill::of_swatch("Paper");
    EXPECT_EQ(item_hit(it, c.p, 0.5), c.hit);
  }
  // A group still answers through its members.
  const Item group = test_items::group_of(4, {test_items::frame(5, {200, 200, 210, 210})});
  // The group has no outline of its own to answer with: a point in its member hits, and one away
  // from it misses.
  EXPECT_TRUE(item_hit(group, {205, 205}, 0.5));
  EXPECT_FALSE(item_hit(group, {50, 50}, 0.5));
}

}  // namespace
}  // namespace vt::doc
