// The frame edges' outline cache: frames drawn through it equal frames drawn afresh over random
// documents of three spreads and a parent, edits, moves, undos to earlier versions, zoom changes and
// views that leave spreads off screen; an unchanged frame flattens nothing again, an edit flattens
// only the item it changed, and what a frame did not draw is let go; after a one-item edit a frame
// visits the items of the spreads in view and measures the edited spread alone, however many
// spreads the document holds. The kept picture of the edges: drawn again only over the areas its
// plan names, it equals a full raster of the edges after every edit, undo, threading or view
// change; a one-item edit repaints the same few strokes however many items share the page; and the
// plan draws everything where drawing areas would not pay.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "app-ui/kit/icons/record.h"
#include "app-ui/kit/icons/tests/cairo_replay.h"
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

// [SECTION] The kept picture

/// A text frame of `words` words, overset in a small frame, with its story.
doc::ItemId text_frame(doc::Document& d, doc::SpreadRef spread, const geom::Rect& r, int words) {
  std::string text;
  for (int i = 0; i < words; ++i) text += "word ";
  const auto made = d.add_text_frame(spread, {r.x0, r.y0}, {r.x1, r.y1}, d.default_layer(), text, {});
  EXPECT_TRUE(made.has_value());
  return made ? made->first : doc::ItemId{};
}

/// The kept picture as the window keeps it, rastered: drawn whole when the plan says so, else
/// each area cleared and drawn again from what reaches it.
struct KeptRaster {
  frames::KeptEdges kept;
  frames::OutlineCache cache;
  icons::Raster picture;
  std::uint64_t strokes = 0;

  /// One column wider than the view, and that column inked first: the rasteriser composites the
  /// first drawing on a clear surface its own way, and which drawing comes first must not matter.
  static icons::Raster raster(const std::vector<icons::Op>& ops) {
    const ui::Rect a = frame_testing::k_available;
    std::vector<icons::Op> all;
    icons::Op first;
    first.kind = icons::Op::Kind::fill;
    first.points = {{a.width(), 0.0f}, {a.width() + 1.0f, 0.0f}, {a.width() + 1.0f, 1.0f}, {a.width(), 1.0f}};
    first.colour = {255, 255, 255, 255};
    all.push_back(first);
    all.insert(all.end(), ops.begin(), ops.end());
    return icons::cairo_raster(all, int(a.width()) + 1, int(a.height()));
  }
  /// The edges drawn whole, afresh.
  static icons::Raster fresh(Overlays& x) {
    icons::Recording rec;
    x.paint_into(rec, [&](ui::Painter& p, const Xf& xf, const doc::Document& d, const engine::CanvasLayout& l) {
      frames::draw_frames(x.app(), p, xf, d, l);
    });
    return raster(rec.ops);
  }
  /// One frame: the plan, carried out on the picture.
  frames::KeptEdges::Plan frame(Overlays& x) {
    frames::KeptEdges::Plan plan;
    icons::Recording unused;
    x.paint_into(unused, [&](ui::Painter& p, const Xf& xf, const doc::Document& d, const engine::CanvasLayout& l) {
      plan = kept.update(x.app(), p, xf, d, l, cache);
    });
    if (plan.full || picture.rgba.empty()) {
      picture = fresh(x);
    } else {
      for (const ui::Rect& area : plan.areas) {
        icons::Recording rec;
        x.paint_into(rec, [&](ui::Painter& p, const Xf& xf, const doc::Document& d, const engine::CanvasLayout& l) {
          const ui::ClipScope within(p, area);
          frames::draw_frames(x.app(), p, xf, d, l, &cache, &area, &kept);
        });
        strokes += rec.ops.size();
        const icons::Raster drawn = raster(rec.ops);
        // The areas lie on whole pixels: the clip is a copy of the area's pixels.
        for (int y = int(area.min.y); y < int(area.max.y); ++y)
          for (int xx = int(area.min.x); xx < int(area.max.x); ++xx)
            for (int c = 0; c < 4; ++c) {
              const std::size_t i = (std::size_t(y) * std::size_t(picture.width) + std::size_t(xx)) * 4 + std::size_t(c);
              picture.rgba[i] = drawn.rgba[i];
            }
      }
    }
    cache.sweep();
    return plan;
  }
};

/// Where two rasters of one size first differ, and in how many bytes; empty when they do not.
/// Within the view, as the picture is kept only there.
std::string difference(const icons::Raster& a, const icons::Raster& b) {
  std::size_t first = a.rgba.size(), count = 0;
  const auto inside = [&](std::size_t i) { return float((i / 4) % std::size_t(a.width)) < frame_testing::k_available.width(); };
  for (std::size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i)
    if (a.rgba[i] != b.rgba[i] && inside(i)) {
      if (first == a.rgba.size()) first = i;
      ++count;
    }
  if (count == 0 && a.rgba.size() == b.rgba.size()) return {};
  const std::size_t pixel = first / 4;
  return std::to_string(count) + " bytes differ, the first at (" + std::to_string(pixel % std::size_t(a.width)) +
         ", " + std::to_string(pixel / std::size_t(a.width)) + ")";
}

RC_GTEST_PROP(CanvasKeptEdges, APictureDrawnAgainOverItsAreasEqualsAFullRaster, ()) {
  Overlays& x = fixture();
  doc::Document d = three_spreads();
  const auto add = [&] {
    if (*rc::gen::inRange(0, 3) == 0) {
      const geom::Point a = point();
      (void)text_frame(d, doc::SpreadRef::doc_spread(0), {a.x, a.y, a.x + *rc::gen::inRange(8, 120), a.y + *rc::gen::inRange(8, 60)},
                       *rc::gen::inRange(0, 40));
    } else {
      RC_ASSERT(d.insert_item(random_spread(d), random_item(d)).has_value());
    }
  };
  const int initial = *rc::gen::inRange(0, 16);
  for (int i = 0; i < initial; ++i) add();
  std::vector<base::Shared<doc::Document>> versions{base::Shared<doc::Document>(d)};
  double zoom = 1.0;
  std::array<double, 2> origin{-20.0, -20.0};
  KeptRaster kept;
  const int steps = *rc::gen::inRange(1, 7);
  for (int step = 0; step < steps; ++step) {
    const std::vector<doc::ItemId> ids = d.all_items();
    const int op = *rc::gen::inRange(0, 9);
    if (op == 0 || ids.empty()) {
      add();
    } else if (op <= 3) {
      // Moved by a fraction of a point, or changed in shape, whole top-level items or members.
      const doc::ItemId id = ids[*rc::gen::inRange<std::size_t>(0, ids.size())];
      d.update_item(id, [&](doc::Item& item) {
        if (op == 1 && !item.is_group() && !item.is_text_frame()) item.path = random_item(d, 1).path;
        else item.xf = item.xf.then_translate({double(*rc::gen::inRange(-60, 60)) / 4.0, 0.5});
      });
    } else if (op == 4) {
      const doc::ItemId id = ids[*rc::gen::inRange<std::size_t>(0, ids.size())];
      if (const auto loc = d.find(id); loc && loc->path.size() == 1) (void)d.remove_item(id);
    } else if (op == 5) {
      // Undo to an earlier version: items come back, the order of a list may differ.
      d = *versions[*rc::gen::inRange<std::size_t>(0, versions.size())];
    } else if (op == 6) {
      static constexpr double k_zooms[] = {0.25, 1.0, 1.5, 3.0};
      zoom = k_zooms[*rc::gen::inRange(0, 4)];
    } else if (op == 7) {
      origin = {double(*rc::gen::inRange(-300, 300)), double(*rc::gen::inRange(-300, 300))};
    } else {
      // A selected frame shows its ports instead of its overset marker.
      x.app().session.active()->selection.items = {ids[*rc::gen::inRange<std::size_t>(0, ids.size())]};
    }
    versions.push_back(base::Shared<doc::Document>(d));
    x.app().session.active()->doc = versions.back();
    x.place(zoom, origin);
    const frames::KeptEdges::Plan plan = kept.frame(x);
    const std::string differs = difference(kept.picture, KeptRaster::fresh(x));
    if (!differs.empty()) {
      std::string areas;
      for (const ui::Rect& r : plan.areas)
        areas += " [" + std::to_string(r.min.x) + " " + std::to_string(r.min.y) + " " + std::to_string(r.max.x) + " " +
                 std::to_string(r.max.y) + "]";
      RC_FAIL("op " + std::to_string(op) + ": " + differs + "; areas" + areas);
    }
    RC_TAG(plan.full ? "drawn whole" : plan.areas.empty() ? "unchanged" : "areas");
  }
  x.app().session.active()->selection.items.clear();
}

/// `n` small text frames in 8-point cells on the first page, all overset, and the frame after a
/// one-point move of the first: the strokes drawn again.
std::uint64_t strokes_after_a_move(std::size_t n) {
  Overlays x;
  doc::Document d = letter();
  for (std::size_t k = 0; k < n; ++k) {
    const double cx = 36.0 + double(k % 64) * 8.0, cy = 36.0 + double(k / 64) * 8.0;
    (void)text_frame(d, doc::SpreadRef::doc_spread(0), {cx, cy, cx + 7.0, cy + 7.0}, 3);
  }
  x.install(std::move(d), 1.0, {-20.0, -20.0});
  const doc::ItemId first = (*x.document().spread(doc::SpreadRef::doc_spread(0))->items.begin())->id;
  KeptRaster kept;
  EXPECT_TRUE(kept.frame(x).full);
  EXPECT_EQ(kept.kept.units(), n);
  x.run("transform.move", {{"dx", 1.0}, {"dy", 0.0}, {"ids", {first.value}}});
  const frames::KeptEdges::Plan plan = kept.frame(x);
  EXPECT_FALSE(plan.full);
  EXPECT_EQ(plan.areas.size(), 1u);
  EXPECT_EQ(difference(kept.picture, KeptRaster::fresh(x)), "");
  return kept.strokes;
}

TEST(CanvasKeptEdges, AOneItemMoveDrawsTheSameStrokesAgainHoweverManyShareThePage) {
  const std::uint64_t few = strokes_after_a_move(300);
  EXPECT_GT(few, 0u);
  EXPECT_LT(few, 200u) << "the moved frame and its neighbours";
  for (const std::size_t n : {600u, 1200u, 2400u}) EXPECT_EQ(strokes_after_a_move(n), few) << n << " frames";
}

TEST(CanvasKeptEdges, PlansEverythingWhereAreasWouldNotPay) {
  // A page of 20 × 20 rectangles 7 points wide, 30 points apart; or one large rectangle.
  const auto grid = [] {
    doc::Document d = letter();
    for (int k = 0; k < 400; ++k) {
      const double cx = 20.0 + (k % 20) * 30.0, cy = 20.0 + (k / 20) * 30.0;
      (void)insert(d, rect_item(d, {cx, cy, cx + 7.0, cy + 7.0}, d.default_layer()));
    }
    return d;
  };
  // Rectangles 10 points apart, whose reaches meet.
  const auto dense = [] {
    doc::Document d = letter();
    for (int k = 0; k < 400; ++k) {
      const double cx = 20.0 + (k % 40) * 10.0, cy = 20.0 + (k / 40) * 10.0;
      (void)insert(d, rect_item(d, {cx, cy, cx + 7.0, cy + 7.0}, d.default_layer()));
    }
    return d;
  };
  // The view's clip is 1,000 × 700 points: half of it is 350,000 square points, and an item's
  // reach is 17.5 points wider and taller than it.
  const auto large = [](double side) {
    return [side] {
      doc::Document d = letter();
      (void)insert(d, rect_item(d, {10.0, 10.0, 10.0 + side, 10.0 + 560.0}, d.default_layer()));
      return d;
    };
  };
  const auto move = [](std::size_t count, std::size_t stride) {
    return [=](Overlays& x) {
      Json ids = Json::array();
      const auto& items = x.document().spread(doc::SpreadRef::doc_spread(0))->items;
      std::size_t k = 0, taken = 0;
      for (const auto& held : items)
        if (k++ % stride == 0 && taken < count) ids.push_back(Json(held->id.value)), ++taken;
      x.run("transform.move", {{"dx", 1.0}, {"dy", 0.0}, {"ids", ids}});
    };
  };
  const auto last = [](Overlays& x) {
    const auto& items = x.document().spread(doc::SpreadRef::doc_spread(0))->items;
    return (*std::prev(items.end()))->id.value;
  };
  struct Case {
    const char* what;
    std::function<doc::Document()> page;
    std::function<void(Overlays&)> edit;
    bool full;
  };
  constexpr std::size_t areas = frames::KeptEdges::k_max_areas, changed = frames::KeptEdges::k_max_changed;
  const Case cases[] = {
      {"nothing changed", grid, [](Overlays&) {}, false},
      {"areas apart, as many as may be", grid, move(areas, 23), false},
      {"one area more", grid, move(areas + 1, 23), true},
      // A moved unit counts twice: where it was and where it is.
      {"changed units, as many as may be", dense, move(changed / 2, 1), false},
      {"one changed unit more", dense,
       [&](Overlays& x) {
         move(changed / 2, 1)(x);
         doc::Document d = x.document();
         (void)insert(d, rect_item(d, {300.0, 300.0, 307.0, 307.0}, d.default_layer()));
         x.app().session.active()->doc = base::Shared<doc::Document>(std::move(d));
       },
       true},
      {"under half the view", large(560.0), move(1, 1), false},
      {"over half of it", large(610.0), move(1, 1), true},
      {"another zoom", grid, [](Overlays& x) { x.place(1.25, {-20.0, -20.0}); }, true},
      {"a layer's colour", grid,
       [](Overlays& x) {
         doc::Document d = x.document();
         d.layers.front().color = {10, 200, 10};
         x.app().session.active()->doc = base::Shared<doc::Document>(std::move(d));
       },
       true},
      {"the last item sent to the back", grid,
       [&](Overlays& x) {
         x.app().session.active()->selection.items = {doc::ItemId{last(x)}};
         x.run("object.sendToBack", Json::object());
       },
       true},
  };
  for (const Case& c : cases) {
    Overlays x;
    x.install(c.page(), 1.0, {-20.0, -20.0});
    KeptRaster kept;
    (void)kept.frame(x);
    c.edit(x);
    const frames::KeptEdges::Plan plan = kept.frame(x);
    double covered = 0.0;
    for (const ui::Rect& r : plan.areas) covered += double(r.width()) * double(r.height());
    EXPECT_EQ(plan.full, c.full) << c.what << ": " << plan.areas.size() << " areas over " << covered;
    EXPECT_EQ(difference(kept.picture, KeptRaster::fresh(x)), "") << c.what;
  }
  EXPECT_FALSE(frames::KeptEdges::worth_keeping(frames::KeptEdges::k_least_units - 1));
  EXPECT_TRUE(frames::KeptEdges::worth_keeping(frames::KeptEdges::k_least_units));
}

}  // namespace
}  // namespace vt::app_ui::canvas
