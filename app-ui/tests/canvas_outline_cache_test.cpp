// The frame edges' outline cache: frames drawn through it equal frames drawn afresh over random
// documents of three spreads and a parent, edits, moves, undos to earlier versions, zoom changes and
// views that leave spreads off screen; an unchanged frame flattens nothing again, an edit flattens
// only the item it changed, and what a frame did not draw is let go; after a one-item edit a frame
// visits the items of the spreads in view and measures the edited spread alone, however many
// spreads the document holds.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "app-ui/tests/canvas_overlays_kit.h"

namespace vt::app_ui::canvas {
namespace {

using namespace overlay_testing;

bool same(const Shapes& a, const Shapes& b) {
  if (a.prims.size() != b.prims.size()) return false;
  for (std::size_t i = 0; i < a.prims.size(); ++i) {
    const Prim &p = a.prims[i], &q = b.prims[i];
    if (p.kind != q.kind || p.points != q.points || !(p.color == q.color) || p.width != q.width || p.closed != q.closed)
      return false;
  }
  return true;
}

/// On the page mostly, now and then far out on the pasteboard.
geom::Point point() {
  if (*rc::gen::inRange(0, 8) == 0) return {double(*rc::gen::inRange(-3000, 3000)), double(*rc::gen::inRange(-3000, 3000))};
  return {double(*rc::gen::inRange(-50, 650)), double(*rc::gen::inRange(-50, 800))};
}

/// Three single-page spreads under the default parent.
doc::Document three_spreads() {
  doc::NewDocument spec;
  spec.facing_pages = false;
  spec.pages = 3;
  return doc::make_document(spec);
}

/// A random doc spread, or now and then the parent, which every page shows.
doc::SpreadRef random_spread(const doc::Document& d) {
  if (!d.parents->empty() && *rc::gen::inRange(0, 6) == 0) return doc::SpreadRef::parent_spread(0);
  return doc::SpreadRef::doc_spread(*rc::gen::inRange<std::uint64_t>(0, d.spreads->size()));
}

/// A rectangle, an open or closed path of corners and curves, or a group of up to three of those
/// under a transform of its own.
doc::Item random_item(doc::Document& d, int depth = 0) {
  const int kind = *rc::gen::inRange(0, depth == 0 ? 3 : 2);
  if (kind == 0) {
    const geom::Point a = point();
    return rect_item(d, {a.x, a.y, a.x + *rc::gen::inRange(1, 200), a.y + *rc::gen::inRange(1, 200)}, d.default_layer());
  }
  if (kind == 1) {
    geom::SubPath sub;
    const int n = *rc::gen::inRange(1, 9);
    for (int i = 0; i < n; ++i) {
      const geom::Point p = point();
      if (*rc::gen::inRange(0, 2) == 0) sub.anchors.push_back(geom::Anchor::corner(p));
      else sub.anchors.push_back(geom::Anchor::smooth(p, {p.x + *rc::gen::inRange(-60, 60), p.y + *rc::gen::inRange(-60, 60)}));
    }
    sub.closed = *rc::gen::inRange(0, 2) == 0;
    return doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::path, geom::PathData::single(sub));
  }
  doc::Item group = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::group, {});
  group.content.kind = doc::Content::Group{};
  group.xf = geom::Affine::translate({double(*rc::gen::inRange(-40, 40)), double(*rc::gen::inRange(-40, 40))});
  const int members = *rc::gen::inRange(1, 4);
  for (int i = 0; i < members; ++i) group.children_mut()->push_back(base::Shared<doc::Item>(random_item(d, depth + 1)));
  return group;
}

/// One shared fixture: the property's cases only swap its document and view.
Overlays& fixture() {
  static Overlays* x = [] {
    auto* o = new Overlays;
    o->install(letter());
    return o;
  }();
  return *x;
}

RC_GTEST_PROP(CanvasOutlineCache, FramesThroughTheCacheEqualFramesDrawnAfresh, ()) {
  Overlays& x = fixture();
  frames::OutlineCache cache;
  doc::Document d = three_spreads();
  const auto add = [&] { RC_ASSERT(d.insert_item(random_spread(d), random_item(d)).has_value()); };
  const int initial = *rc::gen::inRange(0, 12);
  for (int i = 0; i < initial; ++i) add();
  std::vector<base::Shared<doc::Document>> versions{base::Shared<doc::Document>(d)};
  double zoom = 1.0;
  std::array<double, 2> origin{-20.0, -20.0};
  const int steps = *rc::gen::inRange(1, 10);
  for (int step = 0; step < steps; ++step) {
    const std::vector<doc::ItemId> ids = d.all_items();
    const int op = *rc::gen::inRange(0, 8);
    if (op == 0 || ids.empty()) {
      add();
    } else if (op <= 2) {
      // A changed path or a moved item, whole top-level items or group members alike.
      const doc::ItemId id = ids[*rc::gen::inRange<std::size_t>(0, ids.size())];
      d.update_item(id, [&](doc::Item& item) {
        if (op == 1 && !item.is_group()) item.path = random_item(d, 1).path;
        else item.xf = item.xf.then_translate({double(*rc::gen::inRange(-30, 30)), 1.0});
      });
    } else if (op == 3) {
      const std::vector<doc::ItemId> top = [&] {
        std::vector<doc::ItemId> out;
        for (const auto& held : d.spread(doc::SpreadRef::doc_spread(0))->items) out.push_back(held->id);
        return out;
      }();
      if (!top.empty()) (void)d.remove_item(top[*rc::gen::inRange<std::size_t>(0, top.size())]);
    } else if (op == 4) {
      // Undo to an earlier version: its item values come back, some of them swept from the cache.
      d = *versions[*rc::gen::inRange<std::size_t>(0, versions.size())];
    } else if (op == 5) {
      static constexpr double k_zooms[] = {0.01, 0.25, 1.0, 3.0, 8.0, 64.0};
      zoom = k_zooms[*rc::gen::inRange(0, 6)];
    } else if (op == 6) {
      // A view that may show one spread, a part of one, the pasteboard between, or nothing at all.
      origin = {double(*rc::gen::inRange(-2500, 2500)), double(*rc::gen::inRange(-2500, 4000))};
    }
    versions.push_back(base::Shared<doc::Document>(d));
    x.app().session.active()->doc = versions.back();
    x.place(zoom, origin);
    const Shapes cached = x.paint([&](ui::Painter& p, const Xf& xf, const doc::Document& doc, const engine::CanvasLayout& l) {
      frames::draw_frames(x.app(), p, xf, doc, l, &cache);
    });
    const Shapes fresh = x.frames_layer();
    cache.sweep();
    RC_ASSERT(same(cached, fresh));
    std::size_t parent_items = 0;
    for (const auto& parent : *d.parents)
      for (const base::Shared<doc::Item>& held : parent->items) held->walk([&](const doc::Item&) { ++parent_items; });
    RC_ASSERT(cache.size() <= d.all_items().size() + parent_items);
    RC_TAG(cached.prims.empty() ? "nothing drawn" : "drawn");
  }
}

/// One frame's edges through `cache`, swept after it as the canvas does.
void draw_through(Overlays& x, frames::OutlineCache& cache) {
  (void)x.paint([&](ui::Painter& p, const Xf& xf, const doc::Document& doc, const engine::CanvasLayout& l) {
    frames::draw_frames(x.app(), p, xf, doc, l, &cache);
  });
  cache.sweep();
}

TEST(CanvasOutlineCache, FlattensOnlyWhatChangedAndLetsGoOfWhatWasNotDrawn) {
  Overlays x;
  doc::Document d = letter();
  std::vector<doc::ItemId> ids;
  for (int i = 0; i < 20; ++i) ids.push_back(insert(d, rect_item(d, {10.0 * i, 10, 10.0 * i + 8, 30}, d.default_layer())));
  x.install(std::move(d));
  frames::OutlineCache cache;
  const auto draw = [&] { draw_through(x, cache); };
  draw();
  EXPECT_EQ(cache.made(), 20u);
  draw();
  EXPECT_EQ(cache.made(), 20u) << "an unchanged frame flattens nothing";
  x.run("transform.move", {{"dx", 5.0}, {"dy", 0.0}, {"ids", {ids[3].value}}});
  draw();
  EXPECT_EQ(cache.made(), 21u) << "only the moved item";
  x.place(2.0, {0.0, 0.0});
  draw();
  EXPECT_EQ(cache.made(), 41u) << "a new zoom flattens again";
  x.run("view.frameEdges", {{"on", false}});
  draw();
  EXPECT_EQ(cache.size(), 0u) << "nothing drawn, nothing kept";
}

/// `spreads` single-page spreads of 20 rectangles each, the view on the first.
doc::Document spreads_of_twenty(std::uint64_t spreads) {
  doc::NewDocument spec;
  spec.facing_pages = false;
  spec.pages = spreads;
  doc::Document d = doc::make_document(spec);
  for (std::uint64_t s = 0; s < spreads; ++s)
    for (int k = 0; k < 20; ++k) {
      const double x = 40.0 + (k % 4) * 120.0, y = 40.0 + (k / 4) * 140.0;
      EXPECT_TRUE(d.insert_item(doc::SpreadRef::doc_spread(s), rect_item(d, {x, y, x + 100, y + 120}, d.default_layer())));
    }
  return d;
}

TEST(CanvasOutlineCache, AFrameAfterAMoveVisitsTheSpreadsInViewAndMeasuresTheEditedOneWhateverTheDocumentHolds) {
  struct Counted {
    std::size_t visited = 0;
    std::uint64_t measured = 0, flattened = 0;
    bool operator==(const Counted&) const = default;
  };
  const auto after_a_move = [](std::uint64_t spreads) {
    Overlays x;
    x.install(spreads_of_twenty(spreads), 1.0, {-20.0, -20.0});
    const doc::ItemId first = (*x.document().spread(doc::SpreadRef::doc_spread(0))->items.begin())->id;
    frames::OutlineCache cache;
    draw_through(x, cache);
    const std::uint64_t measured = cache.measured(), made = cache.made();
    x.run("transform.move", {{"dx", 1.0}, {"dy", 0.0}, {"ids", {first.value}}});
    draw_through(x, cache);
    return Counted{cache.size(), cache.measured() - measured, cache.made() - made};
  };
  const Counted small = after_a_move(10), large = after_a_move(100);
  EXPECT_EQ(small, large) << "visited " << small.visited << " and " << large.visited << ", measured "
                          << small.measured << " and " << large.measured;
  EXPECT_EQ(large.measured, 1u) << "only the edited spread is measured again";
  EXPECT_EQ(large.flattened, 1u) << "only the moved item is flattened again";
  // The spread in view and no more: whatever else the canvas shows of its neighbours is pasteboard.
  EXPECT_GE(large.visited, 20u);
  EXPECT_LT(large.visited, 60u);
}

}  // namespace
}  // namespace vt::app_ui::canvas
