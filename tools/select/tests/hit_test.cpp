/*
 * Checks how the selection tool turns pointer positions into targets (handles, rotate zones,
 * grabbers, path anchors, items, guides) and how a dragged handle reshapes a rectangle. The board
 * tests share one path: put items on a `Board`, build a `ToolContext` with selection and zoom, map
 * document points through `canvas`, then ask the function under test. Reaches are in screen pixels
 * while probes are in document units, so a reach is divided by the zoom first. A context is built
 * after the items it is asked about are on the board. The handle arithmetic at the end of the
 * chain, `spread_handle` and `resize_rect`, needs no board.
 */
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "tools/select/select.h"
#include "tools/select/tests/select_kit.h"

namespace vt::tools::select {
namespace {

using kit::Board;
using kit::canvas;
using kit::context;

// Powers of two, so 5 / zoom is exact (20, 5 and 0.625 units) and a probe can stand right on a
// limit. A zoom such as 0.3 would round, and the boundary checks could fall either way.
constexpr double k_zooms[] = {0.25, 1.0, 8.0};

TEST(SelectHit, HandlesAreSquaresOfFivePixelsAtEveryZoom) {
  for (const double zoom : k_zooms) {
    SCOPED_TRACE(zoom);
    Board b;
    const doc::ItemId id = b.put_rect({100, 100, 300, 200});
    const engine::ToolContext ctx = context(b, {id}, zoom);
    const double t = 5.0 / zoom;
    const auto at = [&](double x, double y) { return handle_at(ctx, canvas(ctx, x, y)); };
    // At zoom 0.25 this probes (80, 80), 28.3 units from the corner but 20 on each axis. Indexes
    // run clockwise from the top-left corner, with y growing downwards: corners are even, side
    // middles odd.
    EXPECT_EQ(at(100 - t, 100 - t), 0) << "both axes at the tolerance: a square, not a circle";
    EXPECT_EQ(at(100 - 1.02 * t, 100), std::nullopt);
    EXPECT_EQ(at(200, 100 + t), 1);
    EXPECT_EQ(at(300 + t, 100), 2);
    EXPECT_EQ(at(300, 150 - t), 3);
    EXPECT_EQ(at(300, 200), 4);
    EXPECT_EQ(at(200, 200), 5);
    EXPECT_EQ(at(100, 200 + t), 6);
    EXPECT_EQ(at(100 - t, 150), 7);
    EXPECT_EQ(at(100 - t, 150 + 1.02 * t), std::nullopt);
    // The centre is 50 units from the nearest handle, still beyond the widest reach here, 20 units
    // at zoom 0.25.
    EXPECT_EQ(at(200, 150), std::nullopt);
  }
  Board b;
  const doc::ItemId tiny = b.put_rect({100, 100, 104, 104});
  const engine::ToolContext ctx = context(b, {tiny});
  EXPECT_EQ(handle_at(ctx, canvas(ctx, 102, 102)), 0) << "every handle is near: the lowest index wins";
  EXPECT_EQ(handle_at(context(b), canvas(ctx, 100, 100)), std::nullopt) << "nothing selected";
}

TEST(SelectHit, HandleIndexesTurnIntoSpreadOrientation) {
  // (h − 2q) mod 8 for every handle and quarter turn.
  for (std::uint8_t q = 0; q < 4; ++q)
    for (std::uint8_t h = 0; h < 8; ++h) EXPECT_EQ(spread_handle(h, q), (h + 8 - 2 * q) % 8);
  // Fixed answers beside the loop, which only restates the formula: (0 + 8 − 2) % 8 = 6. The + 8
  // there keeps the dividend from going negative, since % takes its sign: h = 0, q = 3 gives 2,
  // not −6.
  EXPECT_EQ(spread_handle(0, 1), 6);
  EXPECT_EQ(spread_handle(3, 3), 5);
  EXPECT_EQ(spread_handle(1, 5), 7) << "turns count modulo four";
}

TEST(SelectHit, RotateZonesLieBetweenFiveAndEighteenPixelsOutsideACorner) {
  for (const double zoom : k_zooms) {
    SCOPED_TRACE(zoom);
    Board b;
    const doc::ItemId id = b.put_rect({100, 100, 300, 200});
    const engine::ToolContext ctx = context(b, {id}, zoom);
    const double px = 1.0 / zoom;
    // A hit in a zone yields the centre of the bounds, whichever corner is near, so the answers
    // below share this one point.
    const geom::Point centre = canvas(ctx, 200, 150);
    const auto zone = [&](double x, double y) { return rotate_zone(ctx, canvas(ctx, x, y)); };
    const double diag = 1.0 / std::numbers::sqrt2;
    EXPECT_EQ(zone(100 - 5 * px, 100), std::nullopt) << "exactly 5 px is still the handle's";
    EXPECT_EQ(zone(100 - 5.1 * px, 100), centre);
    // The offsets come to about 17.99 px along the diagonal. The 0.999 keeps the rounding of 1/√2
    // from pushing the point past 18.
    EXPECT_EQ(zone(300 + 18 * px * diag, 100 - 18 * px * diag * 0.999), centre);
    EXPECT_EQ(zone(300 + 18.2 * px, 100), std::nullopt);
    EXPECT_EQ(zone(300, 200 + 10 * px), centre);
    EXPECT_EQ(zone(100 - 10 * px, 200 + 10 * px), centre);
    EXPECT_EQ(zone(300, 200), std::nullopt) << "on the bounds";
    // Zoom 8 is where this tests the inside rule itself: 1.41 units is 11.3 px there, within the 5
    // to 18 band. At the lower zooms the point is already closer than 5 px.
    EXPECT_EQ(zone(101, 101), std::nullopt) << "inside";
    EXPECT_EQ(zone(200, 100 - 10 * px), std::nullopt) << "beside an edge, far from the corners";
  }
}

TEST(SelectHit, GrabbersNeedAFrameOfThirtySixPixelsAndReachNine) {
  Board b;
  const doc::ItemId frame = b.put(kit::graphic_frame(b, {100, 100, 172, 172}, 50, 50));
  const doc::ItemId plain = b.put_rect({300, 100, 400, 200});
  // 72 points wide: 36 px at zoom 0.5, 35 px at zoom 35/72.
  EXPECT_EQ(grabber_center(context(b, {frame}, 35.0 / 72.0), frame), std::nullopt);
  const engine::ToolContext ctx = context(b, {frame}, 0.5);
  ASSERT_EQ(grabber_center(ctx, frame), canvas(ctx, 136, 136));
  EXPECT_EQ(grabber_center(ctx, plain), std::nullopt) << "no content";
  // 18 units at zoom 0.5 are exactly 9 px, so the limit itself is included.
  EXPECT_EQ(grabber_at(ctx, canvas(ctx, 136 + 18, 136)), (GrabberPoint{frame, canvas(ctx, 136, 136)}));
  // 12.8 on both axes is 18.1 units, or 9.05 px. A square reach would have taken it, as 12.8 units
  // is only 6.4 px on each axis.
  EXPECT_EQ(grabber_at(ctx, canvas(ctx, 136 + 12.8, 136 + 12.8)), std::nullopt) << "a circle of 9 px";
  EXPECT_EQ(grabber_points(ctx, std::nullopt), (std::vector<geom::Point>{canvas(ctx, 136, 136)}));
  // Hovering an unselected frame shows its grabber after the selected one's.
  const doc::ItemId other = b.put(kit::graphic_frame(b, {100, 300, 200, 400}, 10, 10));
  const engine::ToolContext two = context(b, {frame});
  // The pointer lies inside `other`, which is not selected. The order of the result matters:
  // selected first, hovered last.
  const std::vector<GrabberPoint> all = grabbers(two, canvas(two, 150, 350));
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].item, frame);
  EXPECT_EQ(all[1].item, other);
  // As large as `other`, which did get a grabber at this same zoom, so size is not what rules it
  // out.
  doc::Item locked = kit::graphic_frame(b, {500, 500, 600, 600}, 10, 10);
  locked.locked = true;
  const doc::ItemId l = b.put(std::move(locked));
  EXPECT_EQ(grabber_center(context(b), l), std::nullopt);
}

TEST(SelectHit, AGraphicSelectedAsContentTradesFrameHandlesForContentHandles) {
  Board b;
  // A 100 × 50 graphic drawn from (10, 20) inside the frame.
  const doc::ItemId id = b.put(kit::graphic_frame(b, {100, 100, 300, 300}, 100, 50, geom::Affine::translate({110, 120})));
  const engine::ToolContext frame_mode = context(b, {id});
  const engine::ToolContext content_mode = context(b, {id}, 1.0, true);
  // The 100 × 50 graphic moved by (110, 120) spans (110, 120) to (210, 170). The context's last
  // argument is what makes the same selected id count as content.
  ASSERT_EQ(content_bounds(content_mode),
            geom::Rect::from_points(canvas(content_mode, 110, 120), canvas(content_mode, 210, 170)));
  EXPECT_EQ(handle_at(frame_mode, canvas(frame_mode, 100, 100)), 0);
  EXPECT_EQ(handle_at(content_mode, canvas(content_mode, 100, 100)), std::nullopt);
  EXPECT_EQ(content_handle_at(content_mode, canvas(content_mode, 210, 170)), (ContentHandle{id, 4}));
  EXPECT_EQ(content_handle_at(frame_mode, canvas(frame_mode, 210, 170)), std::nullopt);
  // The area is half-open: the left and top edges belong to it, the right and bottom ones do not.
  EXPECT_TRUE(on_selected_content(content_mode, canvas(content_mode, 110, 120)));
  EXPECT_FALSE(on_selected_content(content_mode, canvas(content_mode, 210, 150))) << "the right edge is out";
  EXPECT_FALSE(on_selected_content(content_mode, canvas(content_mode, 150, 170))) << "the bottom edge is out";
  EXPECT_FALSE(on_selected_content(frame_mode, canvas(frame_mode, 150, 150)));
}

TEST(SelectHit, AnAnchorPointWinsOverItsHandles) {
  Board b;
  doc::Item item = b.rect({0, 0, 1, 1});
  geom::SubPath sub;
  sub.anchors = {geom::Anchor::with_handles({100, 100}, {97, 100}, {103, 100}), geom::Anchor::corner({200, 100})};
  item.path.subpaths = {sub};
  // The path's own coordinates differ from the spread's: its anchors at x = 100 and 200 are met at
  // 150 and 250, the first one's handles at 147 and 153.
  item.xf = geom::Affine::translate({50, 0});
  const doc::ItemId id = b.put(std::move(item));
  for (const double zoom : k_zooms) {
    SCOPED_TRACE(zoom);
    const engine::ToolContext ctx = context(b, {id}, zoom);
    const std::vector<doc::ItemId> ids{id};
    const double px = 1.0 / zoom;
    // Order decides, not nearness. At zoom 0.25 the probe is at x = 170, 17 units from the
    // out-handle and 20 from the anchor, both within reach, and the anchor still wins. The empty
    // string stands for the anchor itself.
    EXPECT_EQ(anchor_at_in(ctx, ids, canvas(ctx, 150 + 5 * px, 100)), (AnchorHit{id, 0, 0, ""}));
    EXPECT_EQ(anchor_at_in(ctx, ids, canvas(ctx, 250, 100 - 5 * px)), (AnchorHit{id, 0, 1, ""}));
    EXPECT_EQ(anchor_at_in(ctx, ids, canvas(ctx, 250, 100 - 5.1 * px)), std::nullopt);
  }
  // At zoom 8 the reach is 0.625 units, so handles 3 units from their anchor can be hit on their
  // own.
  const engine::ToolContext ctx = context(b, {id}, 8.0);
  const std::vector<doc::ItemId> ids{id};
  EXPECT_EQ(anchor_at_in(ctx, ids, canvas(ctx, 147, 100.5)), (AnchorHit{id, 0, 0, "in"}));
  EXPECT_EQ(anchor_at_in(ctx, ids, canvas(ctx, 153.2, 100)), (AnchorHit{id, 0, 0, "out"}));
  EXPECT_EQ(anchor_at_in(context(b, {id}, 1.0), ids, canvas(ctx, 153, 100)), (AnchorHit{id, 0, 0, ""}))
      << "at zoom 1 the point itself is within reach";
}

TEST(SelectHit, MarqueeOverlapIsStrictAndSkipsLockedAndHidden) {
  Board b;
  // The items blocked below lie inside this rectangle and left of x = 199.999, so the narrow
  // marquees miss them and just the last, wide one puts them to the test.
  const doc::ItemId in = b.put_rect({100, 100, 200, 200});
  const doc::ItemId touching = b.put_rect({300, 100, 400, 200});
  doc::Item hidden = b.rect({110, 110, 120, 120});
  hidden.hidden = true;
  b.put(std::move(hidden));
  doc::Item locked = b.rect({120, 120, 130, 130});
  locked.locked = true;
  b.put(std::move(locked));
  doc::Item on_locked = b.rect({130, 130, 140, 140});
  on_locked.layer = kit::add_layer(b, true, true);
  b.put(std::move(on_locked));
  doc::Item on_hidden = b.rect({140, 140, 150, 150});
  on_hidden.layer = kit::add_layer(b, false, false);
  b.put(std::move(on_hidden));
  // The expected id is the group's, not that of the rectangle inside it.
  const doc::ItemId grouped = b.put(b.group({b.rect({150, 150, 160, 160})}));
  const engine::ToolContext ctx = context(b);
  const auto hits = [&](double x0, double y0, double x1, double y1) {
    return marquee_hits(ctx, geom::Rect::from_points(canvas(ctx, x0, y0), canvas(ctx, x1, y1)));
  };
  // This marquee overlaps `in` by 0.001 and ends exactly on the left edge of `touching`, so it
  // checks both sides of the strict rule at once.
  EXPECT_EQ(hits(199.999, 50, 300, 250), (std::vector<doc::ItemId>{in})) << "a sliver of overlap is in";
  EXPECT_EQ(hits(200, 50, 300, 250), (std::vector<doc::ItemId>{})) << "touching both edges is out";
  EXPECT_EQ(hits(50, 50, 100, 250), (std::vector<doc::ItemId>{}));
  EXPECT_EQ(hits(250, 200, 350, 300), (std::vector<doc::ItemId>{})) << "the bottom edge only";
  EXPECT_EQ(hits(0, 0, 600, 600), (std::vector<doc::ItemId>{in, touching, grouped}))
      << "hidden, locked and locked or hidden layers out; the group whole";
}

TEST(SelectHit, GuidesCrossedByAMarquee) {
  Board b;
  b.add_page();
  b.guide(doc::Orientation::vertical, 100.0);
  b.guide(doc::Orientation::horizontal, 300.0, 1);
  b.guide(doc::Orientation::horizontal, -10.0, 0, true);
  doc::Guide locked;
  locked.orientation = doc::Orientation::vertical;
  locked.position = 150.0;
  locked.locked = true;
  // Pushed last on page 0, so the two guides already there keep indexes 0 and 1, which the
  // `GuideSel` values below name after the spread and page.
  b.d.spread_mut(0).pages[0].guides.push_back(locked);
  engine::ToolContext ctx = context(b);
  ctx.snap.guides = true;
  // Captures `ctx` by reference, so the snap flags changed further down take effect in later
  // calls.
  const auto crossing = [&](double x0, double y0, double x1, double y1) {
    return guides_crossing(ctx, geom::Rect::from_points(canvas(ctx, x0, y0), canvas(ctx, x1, y1)));
  };
  const doc::SpreadRef s = doc::SpreadRef::doc_spread(0);
  const geom::Rect p0 = b.d.spread(doc::SpreadRef::doc_spread(0))->pages[0].bounds();
  const geom::Rect p1 = b.d.spread(doc::SpreadRef::doc_spread(0))->pages[1].bounds();
  EXPECT_EQ(crossing(90, 10, 160, 20), (std::vector<doc::GuideSel>{{s, 0, 0}})) << "the locked guide is not offered";
  // Unlike `marquee_hits`, an edge lying exactly on the guide is enough.
  EXPECT_EQ(crossing(100, 10, 110, 20), (std::vector<doc::GuideSel>{{s, 0, 0}})) << "touching counts";
  EXPECT_EQ(crossing(90, p0.y1 + 1, 110, p0.y1 + 8), (std::vector<doc::GuideSel>{})) << "a page guide ends with its page";
  const double mid1 = (p1.x0 + p1.x1) / 2.0;
  EXPECT_EQ(crossing(mid1, 295, mid1 + 10, 300), (std::vector<doc::GuideSel>{{s, 1, 0}}));
  EXPECT_EQ(crossing(p0.x0 - 200, -12, p0.x0 - 190, -8), (std::vector<doc::GuideSel>{{s, 0, 1}}))
      << "a spread guide reaches across the pasteboard";
  EXPECT_EQ(crossing(p0.x0 - 200, 295, p0.x0 - 190, 300), (std::vector<doc::GuideSel>{}))
      << "a page guide does not";
  ctx.snap.guides = true;
  // The baseline for the two checks after it: the same marquee finds one guide, so an empty result
  // comes from the flag just set. `guides_locked` is cleared again before `guides` is turned off,
  // to test each alone.
  EXPECT_EQ(crossing(90, 10, 160, 20).size(), 1u);
  ctx.snap.guides_locked = true;
  EXPECT_TRUE(crossing(90, 10, 160, 20).empty()) << "locked in the view";
  ctx.snap.guides_locked = false;
  ctx.snap.guides = false;
  EXPECT_TRUE(crossing(90, 10, 160, 20).empty()) << "hidden in the view";
}

TEST(SelectHit, ResizeRectByHandleShiftAndAlt) {
  const geom::Rect r{0, 0, 100, 50};
  struct Case {
    const char* what;
    std::uint8_t handle;
    bool shift, alt;
    geom::Point p;
    // Not normalised: a flipped result has x1 < x0 or y1 < y0, and the comparison expects that
    // order to be kept.
    geom::Rect want;
  };
  // With shift, one signed scale serves both axes. Corner 4 dragged to (200, 60) asks for 2 and
  // 1.2, and 2 wins: 200 × 100. Side 3 at x = −100 gives −1, so the height turns over about y = 25
  // as well, from 0..50 to 50..0. With alt the centre (50, 25) stays put: side 3 at x = 110
  // mirrors x0 to −10.
  const Case cases[] = {
      {"bottom-right", 4, false, false, {120, 70}, {0, 0, 120, 70}},
      {"top-left", 0, false, false, {-10, -5}, {-10, -5, 100, 50}},
      {"top middle moves only y0", 1, false, false, {500, 10}, {0, 10, 100, 50}},
      {"left middle moves only x0", 7, false, false, {20, 999}, {20, 0, 100, 50}},
      {"past the opposite edge flips", 3, false, false, {-50, 0}, {0, 0, -50, 50}},
      {"alt: from the centre", 3, false, true, {110, 0}, {-10, 0, 110, 50}},
      {"alt on a corner", 0, false, true, {10, 5}, {10, 5, 90, 45}},
      {"shift on a corner: the larger scale", 4, true, false, {200, 60}, {0, 0, 200, 100}},
      {"shift on a corner: y dominant", 4, true, false, {110, 100}, {0, 0, 200, 100}},
      {"shift keeps the opposite corner", 0, true, false, {-100, 40}, {-100, -50, 100, 50}},
      {"shift on a side centres the other axis", 3, true, false, {200, 0}, {0, -25, 200, 75}},
      {"shift on the top side", 1, true, false, {0, -50}, {-50, -50, 150, 50}},
      {"shift and alt", 4, true, true, {150, 50}, {-50, -25, 150, 75}},
      {"shift past the opposite edge flips", 3, true, false, {-100, 0}, {0, 50, -100, 0}},
      {"a handle above 7 moves nothing", 8, true, true, {1, 1}, {0, 0, 100, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(resize_rect(r, c.handle, {.shift = c.shift, .alt = c.alt}, c.p), c.want);
  }
  // A zero-width rectangle does not keep proportions; a width just above the floor does.
  EXPECT_EQ(resize_rect({10, 0, 10, 50}, 4, {.shift = true}, {30, 60}), (geom::Rect{10, 0, 30, 60}));
  // Dragging the bottom from 50 to 100 doubles the height, so the width of 2e-9 must become 4e-9.
  // Doubles near 10 are about 2e-15 apart, well below the 1e-12 allowed.
  const geom::Rect thin = resize_rect({10, 0, 10 + 2e-9, 50}, 5, {.shift = true}, {0, 100});
  EXPECT_NEAR(thin.x1 - thin.x0, 4e-9, 1e-12);
}

}  // namespace
}  // namespace vt::tools::select
