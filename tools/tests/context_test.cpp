/*
 * Checks how a canvas point and a zoom pick out an item, a text frame, a group member or an item
 * shown from a parent, and where items and selections lie on the canvas. Tests build a document
 * with `Board`, then take a tool context that pairs it with a layout computed from the same
 * document. Expected points are written in spread coordinates and mapped through that layout, so
 * they hold wherever the layout puts a spread. The layout is computed when the context is made, so
 * the document has to be finished first.
 */
#include "base/json.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc/pagination.h"
#include "doc/parents.h"
#include "doc/tests/page_kit.h"
#include "doc/threading.h"
#include "geom/shapes.h"
#include "tools/context.h"
#include "tools/layout.h"
#include "tools/tests/gesture_kit.h"

namespace vt::tools {
namespace {

using kit::single_pages;
using doc::ItemId;
using doc::SpreadRef;

constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();

/// Documents built item by item, and contexts over them.
struct Board {
  doc::Document d;

  explicit Board(doc::Document document) : d(std::move(document)) {}

  doc::LayerId layer(bool visible = true, bool locked = false) {
    doc::Layer l;
    l.id = doc::LayerId{d.alloc()};
    l.visible = visible;
    l.locked = locked;
    d.layers.push_back(l);  // below the layers already there
    return l.id;
  }
  // Builds the item without adding it to the document, so a caller can still set its flags or hand
  // it to `group` before `put`. With no layer given it goes on the document's default one.
  doc::Item rect(const geom::Rect& r, std::optional<doc::LayerId> on = {}) {
    return doc::Item::make(ItemId{d.alloc()}, on.value_or(d.default_layer()), doc::Shape::rectangle,
                           geom::shapes::rectangle(r));
  }
  /// An open line, hit only near its stroke: within 1 point (half its weight) plus the tolerance.
  doc::Item line(geom::Point a, geom::Point b) {
    doc::Item item = doc::Item::make(ItemId{d.alloc()}, d.default_layer(), doc::Shape::graphic_line, geom::shapes::line(a, b));
    item.stroke.make_mut().weight = 2.0;
    return item;
  }
  // Needs at least one member, as the group takes its layer from the first and `front()` of an
  // empty vector is undefined.
  doc::Item group(std::vector<doc::Item> members, const geom::Affine& xf = {}) {
    doc::Item g = doc::Item::make(ItemId{d.alloc()}, members.front().layer, doc::Shape::group, {});
    doc::ItemList list;
    // List order is stacking order: a later member lies in front of an earlier one.
    for (doc::Item& m : members) list.emplace_back(std::move(m));
    g.content.kind = doc::Content::Group{std::move(list)};
    g.xf = xf;
    return g;
  }
  ItemId put(doc::Item item, SpreadRef spread = SpreadRef::doc_spread(0)) {
    const ItemId id = item.id;
    d.spread_mut(spread)->items.emplace_back(std::move(item));
    // The item was appended straight to the spread's list, so the document's item index is
    // dropped; otherwise a later lookup by id could miss the new item.
    d.forget_item_index();
    return id;
  }
  // Looks the item up by id, so it is called after `put`, also for a frame inside a group. A
  // failure throws, since a plain rectangle would make the text frame checks fail for a misleading
  // reason.
  void make_text_frame(ItemId id) {
    if (!doc::give_empty_story(d, id)) throw std::logic_error("no story for the frame");
  }

  [[nodiscard]] engine::ToolContext context(double zoom = 1.0, bool parents = false) const {
    engine::ToolContext ctx;
    ctx.zoom = zoom;
    ctx.document = d;
    ctx.layout = std::make_shared<const CanvasLayout>(CanvasLayout::make(d, parents));
    return ctx;
  }
};

// `p` is in the spread's own coordinates, while the hit functions take canvas points. The mapping
// covers both where the spread lies and any turn of its view.
geom::Point on(const engine::ToolContext& ctx, SpreadRef spread, geom::Point p) {
  return layout_of(ctx).to_canvas(spread, p);
}

// Tolerance is pixels divided by zoom: 4 pixels at zoom 0.25 reach 16 canvas units. Zooms under
// 1e-9, zero, negative and NaN ones included, count as 1e-9 and give 4e9, so the result stays
// finite and positive; 2e-9 is still above the floor and gives 2e9.
TEST(ToolContext, ToleranceIsPixelsOverAZoomFlooredAtOneBillionth) {
  struct Case {
    double zoom, pixels, canvas;
  };
  for (const Case c : {Case{2.0, 4.0, 2.0}, Case{0.25, 4.0, 16.0}, Case{8.0, 4.0, 0.5}, Case{2e-9, 4.0, 2e9},
                       Case{1e-9, 4.0, 4e9}, Case{0.5e-9, 4.0, 4e9}, Case{0.0, 4.0, 4e9}, Case{-3.0, 4.0, 4e9},
                       Case{k_nan, 4.0, 4e9}}) {
    SCOPED_TRACE(c.zoom);
    engine::ToolContext ctx;
    ctx.zoom = c.zoom;
    EXPECT_DOUBLE_EQ(tol(ctx, c.pixels), c.canvas);
  }
}

TEST(ToolContext, AStrokeIsHitWithinFourScreenPixelsAtEveryZoom) {
  Board b(single_pages(2));
  const ItemId first = b.put(b.line({100, 100}, {300, 100}));
  const ItemId second = b.put(b.line({100, 100}, {300, 100}), SpreadRef::doc_spread(1));
  for (const double zoom : {0.25, 1.0, 8.0}) {
    const engine::ToolContext ctx = b.context(zoom);
    // Half the stroke weight of 2 plus four pixels in canvas units: 17 at zoom 0.25, 5 at zoom 1
    // and 1.5 at zoom 8.
    const double reach = 1.0 + 4.0 / zoom;
    for (const auto& [spread, id] : {std::pair{SpreadRef::doc_spread(0), first}, std::pair{SpreadRef::doc_spread(1), second}}) {
      SCOPED_TRACE(testing::Message() << "zoom " << zoom << ", spread " << spread.index);
      // Each side of the line is probed a millionth inside and outside the reach. At x 200,
      // halfway along, the line's ends play no part.
      EXPECT_EQ(hit(ctx, on(ctx, spread, {200, 100 + reach - 1e-6})), (ItemHit{spread, id}));
      EXPECT_EQ(hit(ctx, on(ctx, spread, {200, 100 - reach + 1e-6})), (ItemHit{spread, id}));
      EXPECT_FALSE(hit(ctx, on(ctx, spread, {200, 100 + reach + 1e-6})));
      EXPECT_FALSE(hit(ctx, on(ctx, spread, {200, 100 - reach - 1e-6})));
    }
  }
}

// A document spread passes over hidden items and over hidden or locked layers, yet still answers a
// locked item. A parent spread does the reverse: it answers hidden items and items on such layers,
// and passes over a locked item.
TEST(ToolContext, DocumentSpreadsSkipHiddenAndLockedLayersParentSpreadsOnlyLockedItems) {
  doc::Document pages = single_pages(1);
  (void)doc::add_parent(pages, doc::page_kit::k_single, "B", "Second", 1, doc::Margins::uniform(10), 12);
  Board b(std::move(pages));
  const doc::LayerId hidden = b.layer(false, false);
  const doc::LayerId locked = b.layer(true, true);
  const geom::Rect r{10, 10, 60, 60};
  const geom::Point at{30, 30};
  struct Case {
    const char* name;
    std::optional<doc::LayerId> layer;
    bool item_hidden, item_locked;
    // Whether the upper item is the expected answer on each kind of spread. With `layer` set the
    // document spread check does not read `hit_on_page`, since the item below wins there in any
    // case.
    bool hit_on_page, hit_on_parent;
  };
  for (const Case c : {Case{"plain", {}, false, false, true, true}, Case{"hidden layer", hidden, false, false, false, true},
                       Case{"locked layer", locked, false, false, false, true},
                       Case{"hidden item", {}, true, false, false, true},
                       Case{"locked item", {}, false, true, true, false}}) {
    SCOPED_TRACE(c.name);
    for (const bool parents : {false, true}) {
      Board board = b;
      const SpreadRef spread = parents ? SpreadRef::parent_spread(0) : SpreadRef::doc_spread(0);
      const ItemId below = board.put(board.rect(r), spread);
      doc::Item item = board.rect(r, c.layer);
      item.hidden = c.item_hidden;
      item.locked = c.item_locked;
      const ItemId top = board.put(std::move(item), spread);
      const engine::ToolContext ctx = board.context(1.0, parents);
      const bool wanted = parents ? c.hit_on_parent : c.hit_on_page;
      // The plain item below is on the top layer, so on a document spread it wins whenever the
      // other is on a layer below it; the parent spread goes by stacking order alone.
      const std::optional<ItemHit> got = hit(ctx, on(ctx, spread, at));
      ASSERT_TRUE(got) << "the item below is always there to hit";
      if (parents) {
        EXPECT_EQ(got->item, wanted ? top : below) << "parent spread";
      } else if (c.layer) {
        EXPECT_EQ(got->item, below) << "a lower layer is behind the top one";
      } else {
        EXPECT_EQ(got->item, wanted ? top : below) << "document spread";
      }
    }
  }
  // Alone on its layer, an item on a hidden or locked layer is not hit on a document spread.
  for (const doc::LayerId l : {hidden, locked}) {
    // In the cases above the top layer would win even if hidden and locked layers could be hit, so
    // an item with nothing else around it is needed to show that they are passed over.
    Board board = b;
    board.put(board.rect(r, l));
    const engine::ToolContext ctx = board.context();
    EXPECT_FALSE(hit(ctx, on(ctx, SpreadRef::doc_spread(0), at)));
  }
}

TEST(ToolContext, GroupsAreHitWholeAndTheirTextFramesFoundInside) {
  Board b(single_pages(2));
  const geom::Affine shift = geom::Affine::translate({50, 20});
  doc::Item frame = b.rect({0, 0, 100, 100});
  const ItemId member_frame = frame.id;
  doc::Item box = b.rect({200, 0, 300, 100});
  const ItemId member_box = box.id;
  std::vector<doc::Item> members;
  members.push_back(std::move(frame));
  members.push_back(std::move(box));
  const ItemId group = b.put(b.group(std::move(members), shift), SpreadRef::doc_spread(1));
  const ItemId top_frame = b.put(b.rect({400, 400, 500, 500}), SpreadRef::doc_spread(1));
  b.make_text_frame(member_frame);
  b.make_text_frame(top_frame);
  const SpreadRef spread = SpreadRef::doc_spread(1);
  for (const double zoom : {0.25, 8.0}) {
    SCOPED_TRACE(zoom);
    const engine::ToolContext ctx = b.context(zoom);
    const geom::Point in_frame = on(ctx, spread, shift.apply({50, 50}));
    EXPECT_EQ(hit(ctx, in_frame), (ItemHit{spread, group}));
    EXPECT_EQ(hit_text_frame(ctx, in_frame), (ItemHit{spread, member_frame}));
    const geom::Point in_box = on(ctx, spread, shift.apply({250, 50}));
    EXPECT_EQ(hit(ctx, in_box), (ItemHit{spread, group}));
    EXPECT_FALSE(hit_text_frame(ctx, in_box)) << "the group holds no text frame there";
    const geom::Point in_top = on(ctx, spread, {450, 450});
    EXPECT_EQ(hit_text_frame(ctx, in_top), (ItemHit{spread, top_frame}));
    EXPECT_FALSE(hit_text_frame(ctx, on(ctx, spread, {580, 700})));

    const std::optional<geom::Affine> xf = item_canvas_xf(ctx, member_box);
    ASSERT_TRUE(xf);
    const geom::Point mapped = xf->apply({7, 9});
    const geom::Point want = on(ctx, spread, shift.apply({7, 9}));
    EXPECT_NEAR(mapped.x, want.x, 1e-9);
    EXPECT_NEAR(mapped.y, want.y, 1e-9);
    // An item's own `xf` is left out: the group carries `shift` and still gets the layout's
    // transform alone, while its members have `shift` included.
    EXPECT_EQ(item_canvas_xf(ctx, group), layout_of(ctx).xf(spread)) << "a top-level item: the layout alone";
    EXPECT_FALSE(item_canvas_xf(ctx, ItemId{987654}));
  }
}

TEST(ToolContext, TheMemberHitGoesDownThroughGroupsToTheFrontmostMemberUnderThePoint) {
  Board b(single_pages(1));
  // An outer group moved by (100, 200) holding a box, an inner group turned a quarter about its
  // origin and doubled, and a hidden box; the inner group holds two overlapping boxes.
  const geom::Affine outer_xf = geom::Affine::translate({100, 200});
  // The right factor applies first: (35, 20) is doubled to (70, 40), then turned, and the outer
  // group's move comes last.
  const geom::Affine inner_xf = geom::Affine::rotate(std::numbers::pi / 2) * geom::Affine::scale(2.0);
  doc::Item back = b.rect({0, 0, 40, 40});
  // The boxes share x 30 to 40. A point at x 35 must give this one, being later in the list, and
  // one at x 5 the box behind it.
  doc::Item front = b.rect({30, 0, 70, 40});
  const ItemId back_id = back.id, front_id = front.id;
  std::vector<doc::Item> inner_members;
  inner_members.push_back(std::move(back));
  inner_members.push_back(std::move(front));
  doc::Item inner = b.group(std::move(inner_members), inner_xf);
  doc::Item box = b.rect({200, 0, 300, 100});
  const ItemId box_id = box.id;
  doc::Item hidden = b.rect({400, 0, 450, 50});
  // The descent passes over hidden members. At (425, 25) in the outer group there is no other
  // member, so the answer stays with the group itself.
  hidden.hidden = true;
  std::vector<doc::Item> outer_members;
  outer_members.push_back(std::move(inner));
  outer_members.push_back(std::move(box));
  outer_members.push_back(std::move(hidden));
  const ItemId outer = b.put(b.group(std::move(outer_members), outer_xf));
  // A frame holding a pasted box answers for its content.
  doc::Item frame = b.group({b.rect({0, 0, 50, 50})}, geom::Affine::translate({100, 500}));
  // Built through `group` to get members, then given the shape and path of a rectangle: it holds
  // items but is no group, so `hit_member` stops at it.
  frame.shape = doc::Shape::rectangle;
  frame.path = geom::shapes::rectangle({0, 0, 50, 50});
  const ItemId frame_id = b.put(std::move(frame));
  const ItemId plain = b.put(b.rect({400, 500, 450, 550}));

  const SpreadRef spread = SpreadRef::doc_spread(0);
  const auto in_inner = [&](geom::Point p) { return (outer_xf * inner_xf).apply(p); };
  struct Case {
    const char* what;
    geom::Point at;
    std::optional<ItemId> want;
  };
  const Case cases[] = {
      {"the overlap: the front box", in_inner({35, 20}), front_id},
      {"the back box alone", in_inner({5, 20}), back_id},
      {"a member of the outer group", outer_xf.apply({250, 50}), box_id},
      {"hit only through a hidden member: the outer group", outer_xf.apply({425, 25}), outer},
      {"a frame with pasted items, on its edge", {100, 525}, frame_id},
      {"a top-level item", {425, 525}, plain},
      {"nothing", {300, 700}, std::nullopt},
  };
  // At zoom 0.25 four pixels are 16 units. The back box's sample point is 25 units from the front
  // box, 50 once doubled, so the tolerance does not blur the two.
  for (const double zoom : {0.25, 1.0, 8.0}) {
    const engine::ToolContext ctx = b.context(zoom);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << " at zoom " << zoom);
      const geom::Point p = on(ctx, spread, c.at);
      const std::optional<ItemHit> got = hit_member(ctx, p);
      EXPECT_EQ(got, c.want ? std::optional<ItemHit>(ItemHit{spread, *c.want}) : std::nullopt);
      // Whatever the member, `hit` still answers its top-level item.
      EXPECT_EQ(hit(ctx, p).has_value(), got.has_value());
      if (got) {
        EXPECT_EQ(hit(ctx, p)->item, b.d.top_level_of(got->item).value_or(got->item));
      }
    }
  }
}

/// Facing pages under a two-page parent: page 0 a right page alone, then pages 1 (left) and 2
/// (right). The parent's left page lies at x 0, its right page at x 100.
struct ParentBoard : Board {
  // Both items span x 10 to 40 measured from their own page's left edge, so one page offset of 20
  // lands on either; the id tells which side was shown.
  ItemId on_left, on_right;

  ParentBoard() : Board(doc::page_kit::pages(3, doc::page_kit::k_facing)) {
    const doc::SpreadId parent = doc::add_parent(d, doc::page_kit::k_facing, "B", "Second", 1, doc::Margins::uniform(10), 12);
    const std::size_t all[] = {0, 1, 2};
    // Stops here on failure, because with no parent applied the checks that expect no hit would
    // pass for the wrong reason.
    if (!doc::apply_parent(d, all, parent)) throw std::logic_error("the parent did not apply");
    on_left = put(rect({10, 20, 40, 60}), SpreadRef::parent_spread(0));
    on_right = put(rect({110, 20, 140, 60}), SpreadRef::parent_spread(0));
  }
  doc::Page& page(std::size_t spread, std::size_t index) { return d.spread_mut(spread).pages[index]; }
};

TEST(ToolContext, ParentItemsAreFoundOnTheDocumentPagesThatShowThem) {
  const ParentBoard base;
  const auto at = [](const engine::ToolContext& ctx, std::size_t spread, const doc::Page& page, double x) {
    return on(ctx, SpreadRef::doc_spread(spread), {page.x + x, 30});
  };
  {
    const engine::ToolContext ctx = base.context();
    const doc::Document& d = base.d;
    const doc::Page& lone_right = (*d.spreads)[0]->pages[0];
    const doc::Page& left = (*d.spreads)[1]->pages[0];
    const doc::Page& right = (*d.spreads)[1]->pages[1];
    // The number in the answer is the document page, counted through all spreads. Page 0 stands
    // first on its spread yet shows the parent's right item: the parent page is matched by side,
    // not by position.
    EXPECT_EQ(hit_parent_on_page(ctx, at(ctx, 0, lone_right, 20)), (ParentItemHit{0, base.on_right}));
    EXPECT_EQ(hit_parent_on_page(ctx, at(ctx, 1, left, 20)), (ParentItemHit{1, base.on_left}));
    EXPECT_EQ(hit_parent_on_page(ctx, at(ctx, 1, right, 20)), (ParentItemHit{2, base.on_right}));
    EXPECT_FALSE(hit_parent_on_page(ctx, at(ctx, 1, left, 60))) << "nothing there";
    EXPECT_FALSE(hit(ctx, at(ctx, 1, left, 20))) << "parent items are not the page's own";
    EXPECT_FALSE(hit_parent_on_page(base.context(1.0, true), on(ctx, SpreadRef::parent_spread(0), {20, 30})))
        << "not on a document spread";
  }
  struct Case {
    const char* name;
    // Run on a copy of `base`, in which `on_left` and `on_right` still name the same items. Each
    // change spoils one condition and leaves the rest as in the run above, where the same point is
    // hit.
    std::function<void(ParentBoard&)> change;
  };
  const Case refusals[] = {
      {"page shows no parent items", [](ParentBoard& p) { p.page(1, 0).show_parent_items = false; }},
      {"item overridden", [](ParentBoard& p) { p.page(1, 0).overridden.push_back(p.on_left); }},
      {"item locked", [](ParentBoard& p) { p.d.item_mut(p.on_left)->locked = true; }},
      {"item hidden", [](ParentBoard& p) { p.d.item_mut(p.on_left)->hidden = true; }},
      {"layer hidden", [](ParentBoard& p) { p.d.item_mut(p.on_left)->layer = p.layer(false, false); }},
      {"layer locked", [](ParentBoard& p) { p.d.item_mut(p.on_left)->layer = p.layer(true, true); }},
  };
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.name);
    ParentBoard p = base;
    c.change(p);
    const engine::ToolContext ctx = p.context();
    EXPECT_FALSE(hit_parent_on_page(ctx, at(ctx, 1, (*p.d.spreads)[1]->pages[0], 20)));
    EXPECT_EQ(hit_parent_on_page(ctx, at(ctx, 1, (*p.d.spreads)[1]->pages[1], 20)), (ParentItemHit{2, p.on_right}))
        << "the other page is unaffected";
  }
}

TEST(ToolContext, AParentItemOnAHigherLayerWinsOverOneStackedAboveItBelow) {
  ParentBoard p;
  const doc::LayerId lower = p.layer();
  // Stacked in front of `on_left`, but on the lower layer.
  const ItemId behind = p.put(p.rect({0, 0, 50, 100}, lower), SpreadRef::parent_spread(0));
  const engine::ToolContext ctx = p.context();
  const doc::Page& left = (*p.d.spreads)[1]->pages[0];
  EXPECT_EQ(hit_parent_on_page(ctx, on(ctx, SpreadRef::doc_spread(1), {left.x + 20, 30})), (ParentItemHit{1, p.on_left}));
  // `on_left` ends at x 40; at 45 only the item on the lower layer is under the point, which shows
  // that it can be hit at all.
  EXPECT_EQ(hit_parent_on_page(ctx, on(ctx, SpreadRef::doc_spread(1), {left.x + 45, 30})), (ParentItemHit{1, behind}));
}

TEST(ToolContext, SelectionBoundsUniteTheSelectedItemsOnTheCanvas) {
  Board b(single_pages(2));
  b.d.spread_mut(1).pages.front().view_rotation = 1;
  const ItemId a = b.put(b.rect({10, 10, 20, 30}));
  const ItemId c = b.put(b.rect({100, 200, 110, 220}), SpreadRef::doc_spread(1));
  engine::ToolContext ctx = b.context();
  EXPECT_FALSE(selection_bounds(ctx)) << "nothing selected";
  ctx.selection = doc::Selection::of_items({ItemId{4242}});
  EXPECT_FALSE(selection_bounds(ctx)) << "only ids the document no longer has";
  ctx.selection = doc::Selection::of_items({ItemId{4242}, a});
  const geom::Rect a_box = layout_of(ctx).xf(SpreadRef::doc_spread(0)).transform_rect_bbox({10, 10, 20, 30});
  EXPECT_EQ(selection_bounds(ctx), a_box);
  ctx.selection = doc::Selection::of_items({a, c});
  const geom::Rect c_box = layout_of(ctx).xf(SpreadRef::doc_spread(1)).transform_rect_bbox({100, 200, 110, 220});
  // The rectangle is 10 wide and 20 high, so its canvas box has to be 20 wide.
  EXPECT_EQ(c_box.width(), 20.0) << "turned a quarter with its spread";
  EXPECT_EQ(selection_bounds(ctx), a_box.union_with(c_box));
}

}  // namespace
}  // namespace vt::tools
