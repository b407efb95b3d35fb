/*
 * Checks the painter at two levels. Most tests put a recording target under it and compare the
 * primitives it emits: their colours, points, widths and clips. The rest draw through Dear ImGui
 * in a headless context and inspect the finished draw data, because index ranges and blend
 * callbacks show up only there. Colours enter the painter premultiplied and reach the target
 * straight, except the tint of a premultiplied image. Long polylines and large triangle lists are
 * split into several target calls, so the tests look at call counts as well as contents.
 */
#include "ui/painter.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ui/headless.h"

namespace vt::ui {
namespace {

/// Records what the painter asks of its target.
struct Recording final : PaintTarget {
  // One target call, flattened so that a single type serves every primitive. Fields that a
  // primitive does not have keep their defaults. The points are copied because a span does not own
  // what it refers to.
  struct Call {
    std::string kind{};
    std::vector<Vec2> points{};
    Rgba8 color{};
    float width = 0.0f;
    bool closed = false;
    Rect rect{};
  };
  // In call order, clip changes included, so an index into it is also a check of the order.
  std::vector<Call> calls;
  // Pushes minus pops; zero at the end means that the painter balanced them.
  int clip_depth = 0;
  void polyline(std::span<const Vec2> p, Rgba8 c, float w, bool closed) override {
    calls.push_back({"polyline", {p.begin(), p.end()}, c, w, closed, {}});
  }
  void convex_fill(std::span<const Vec2> p, Rgba8 c) override { calls.push_back({"convex", {p.begin(), p.end()}, c}); }
  void triangles(std::span<const Vec2> p, Rgba8 c) override { calls.push_back({"triangles", {p.begin(), p.end()}, c}); }
  // The blend mode goes into the kind string; the texture and its coordinates are not recorded.
  void image(TextureId, Rect r, Rect, Rgba8 tint, Alpha a) override {
    calls.push_back({a == Alpha::premultiplied ? "image-premul" : "image", {}, tint, 0, false, r});
  }
  void push_clip(Rect r) override {
    ++clip_depth;
    calls.push_back({"clip", {}, {}, 0, false, r});
  }
  void pop_clip() override {
    --clip_depth;
    calls.push_back({"unclip"});
  }
  void text(Vec2, float, Rgba8 c, std::string_view) override { calls.push_back({"text", {}, c}); }
  // Fixed metrics that need no font: three bytes at size 10 measure 15 by 10.
  Vec2 measure(float size, std::string_view t) override { return {size * 0.5f * float(t.size()), size}; }
};

constexpr Rect k_screen{{0, 0}, {1000, 1000}};

TEST(Painter, ConvertsPremultipliedColoursToStraightVertices) {
  struct Case {
    Premul in;
    Rgba8 out;
  };
  const Case cases[] = {
      {{255, 255, 255, 255}, {255, 255, 255, 255}}, {{128, 0, 64, 128}, {255, 0, 128, 128}},
      {{10, 20, 30, 0}, {0, 0, 0, 0}},             {{1, 1, 1, 3}, {85, 85, 85, 3}},
      {{200, 0, 0, 100}, {255, 0, 0, 100}},  // out of range: saturates
  };
  // Each channel is c * 255 / a, rounded: 64 * 255 / 128 = 127.5 becomes 128, and 1 * 255 / 3 is
  // 85. An alpha of zero gives all zeros, as there is nothing to divide by.
  for (const Case& c : cases) EXPECT_EQ(to_straight(c.in), c.out);

  Recording rec;
  Painter p(rec, 1.0f, k_screen);
  p.fill_rect({{0, 0}, {4, 4}}, {128, 0, 64, 128});
  p.image(7, {{0, 0}, {4, 4}}, {{0, 0}, {1, 1}}, {128, 128, 128, 128}, Alpha::premultiplied);
  p.image(7, {{0, 0}, {4, 4}}, {{0, 0}, {1, 1}}, {128, 128, 128, 128}, Alpha::straight);
  // The fill is at index 0, so creating a painter makes no call to the target by itself.
  EXPECT_EQ(rec.calls[0].color, (Rgba8{255, 0, 128, 128}));
  EXPECT_EQ(rec.calls[1].color, (Rgba8{128, 128, 128, 128})) << "a premultiplied image keeps a premultiplied tint";
  EXPECT_EQ(rec.calls[2].color, (Rgba8{255, 255, 255, 128}));
}

TEST(Painter, SplitsPolylinesAtTheLimitKeepingThemJoined) {
  // The limit itself must stay one run, and one point more must make two; 40,000 is a long line
  // well away from that edge.
  for (const std::size_t n : {Painter::k_max_polyline_points, Painter::k_max_polyline_points + 1, std::size_t{40000}}) {
    SCOPED_TRACE(n);
    Recording rec;
    Painter p(rec, 1.0f, k_screen);
    std::vector<Vec2> pts(n);
    // The remainder and quotient make every point distinct, so the check of a run's first point
    // cannot pass on the wrong index.
    for (std::size_t i = 0; i < n; ++i) pts[i] = {float(i % 1000), float(i / 1000)};
    p.polyline(pts, 1.0f, {255, 255, 255, 255});
    // Neighbouring runs share a point, so the first run takes up to the limit L and each later one
    // adds L - 1. For n = L + 1 this is 1 + (L - 1) / (L - 1) = 2.
    const std::size_t runs = n <= Painter::k_max_polyline_points ? 1 : 1 + (n - 2) / (Painter::k_max_polyline_points - 1);
    ASSERT_EQ(rec.calls.size(), runs);
    std::size_t covered = 0;
    for (std::size_t r = 0; r < rec.calls.size(); ++r) {
      const auto& call = rec.calls[r];
      EXPECT_LE(call.points.size(), Painter::k_max_polyline_points);
      EXPECT_EQ(call.points.front(), pts[covered]) << "each run starts where the last ended";
      // Advances by segments, not points, which leaves the index on the shared point. The sum over
      // all runs is then n - 1, with no segment lost or drawn twice.
      covered += call.points.size() - 1;
    }
    EXPECT_EQ(covered, n - 1);
  }
}

TEST(Painter, DashesRunOnAcrossCorners) {
  // Dashes of 4 with gaps of 2 along two segments meeting at a corner.
  struct Case {
    std::vector<Vec2> path;
    std::vector<std::vector<Vec2>> dashes;
  };
  const Case cases[] = {
      // 10 points of path: dash 0–4, gap 4–6, dash 6–10 (past the corner at 5).
      {{{0, 0}, {5, 0}, {5, 5}}, {{{0, 0}, {4, 0}}, {{5, 1}, {5, 5}}}},
      // Dash 0–4 turns the corner at 3 as one line; dash 6–10, and the one from 12 to the end at 13.
      {{{10, 10}, {13, 10}, {13, 20}}, {{{10, 10}, {13, 10}, {13, 11}}, {{13, 13}, {13, 17}}, {{13, 19}, {13, 20}}}},
  };
  for (const Case& c : cases) {
    Recording rec;
    Painter p(rec, 1.0f, k_screen);
    // The pattern is measured along the whole path and not restarted per segment. In the first
    // case the dash from 6 starts one point past the corner at 5, hence at (5, 1).
    p.dashed(c.path, 1.0f, {0, 0, 0, 255}, 4.0f, 2.0f);
    ASSERT_EQ(rec.calls.size(), c.dashes.size());
    for (std::size_t i = 0; i < c.dashes.size(); ++i) EXPECT_EQ(rec.calls[i].points, c.dashes[i]) << i;
  }
}

TEST(Painter, DashesOfAFarSegmentAreBoundedByWhatTheClipShows) {
  // A segment reaching out of a 1,000-point screen: dashes of 6 with gaps of 3 cross at most the
  // grown clip's diagonal, however far the segment runs.
  const double bound = std::hypot(1004.0, 1004.0) / 9.0 + 3.0;
  // Walking the pattern from the start of such a segment would never finish in practice. From
  // -3e38 to 3e38 the extent also exceeds the float maximum of about 3.4e38, so a length taken in
  // float would be infinite.
  for (const float far : {1e4f, 1e7f, 1e9f, 1e12f, 3e38f}) {
    SCOPED_TRACE(far);
    for (const std::array<Vec2, 2> ends : {std::array<Vec2, 2>{Vec2{500, 500}, Vec2{far, far}},
                                           std::array<Vec2, 2>{Vec2{-far, 500}, Vec2{far, 500}},
                                           std::array<Vec2, 2>{Vec2{far, far}, Vec2{-far, -far}}}) {
      Recording rec;
      Painter p(rec, 1.0f, k_screen);
      p.dashed(ends, 1.0f, {0, 0, 0, 255}, 6.0f, 3.0f);
      EXPECT_LE(double(rec.calls.size()), bound);
      // The shortest visible part runs from the centre to a corner, about 707 points or 78 dashes.
      // The lower limit catches a painter that meets the bound by drawing nothing.
      EXPECT_GT(rec.calls.size(), 50u) << "the visible part is dashed";
      for (const auto& call : rec.calls) {
        // Dashes may reach up to 4 points past the screen's edge, since the line is cut at a
        // slightly larger rectangle than the clip.
        EXPECT_GE(call.points.front().x, -4.0f);
        EXPECT_LE(call.points.back().x, 1004.0f);
      }
    }
  }
  // A segment wholly outside, and one that is not finite, draw nothing.
  Recording rec;
  Painter p(rec, 1.0f, k_screen);
  // The segment passes below the screen: its x range covers the clip, but y = 2000 never meets it.
  const Vec2 outside[] = {{-1e12f, 2000}, {1e12f, 2000}};
  const Vec2 infinite[] = {{0, 0}, {INFINITY, INFINITY}};
  p.dashed(outside, 1.0f, {0, 0, 0, 255}, 6.0f, 3.0f);
  p.dashed(infinite, 1.0f, {0, 0, 0, 255}, 6.0f, 3.0f);
  EXPECT_TRUE(rec.calls.empty());
}

TEST(Painter, ClippedDashesKeepThePatternOfTheWholeLine) {
  // The same polyline through a small clip and an unbounded one: every dash wholly inside the small
  // clip is drawn there exactly as the unclipped line draws it, and the clip adds no dash.
  const Vec2 path[] = {{-700, 130}, {350, 130}, {350, -900}, {120, 480}, {1400, 470}};
  const Rect small{{100, 100}, {400, 500}};
  Recording all, clipped;
  Painter whole(all, 1.0f, {{-1e6f, -1e6f}, {1e6f, 1e6f}});
  whole.dashed(path, 1.0f, {0, 0, 0, 255}, 5.0f, 2.5f);
  Painter cut(clipped, 1.0f, small);
  cut.dashed(path, 1.0f, {0, 0, 0, 255}, 5.0f, 2.5f);
  const auto in = [&](Vec2 v) {
    return v.x >= small.min.x && v.x <= small.max.x && v.y >= small.min.y && v.y <= small.max.y;
  };
  // Positions inside the clip may be reached by different float arithmetic in the two runs, so
  // they are compared within a thousandth of a point.
  const auto near = [](Vec2 a, Vec2 b) { return std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f; };
  std::size_t inside = 0;
  for (const auto& dash : all.calls) {
    // Dashes that cross the clip's edge may be cut there, so they cannot be compared whole; the
    // last loop deals with those.
    if (!std::ranges::all_of(dash.points, in)) continue;
    ++inside;
    const bool found = std::ranges::any_of(clipped.calls, [&](const auto& c) {
      return c.points.size() == dash.points.size() &&
             std::ranges::equal(c.points, dash.points, [&](Vec2 a, Vec2 b) { return near(a, b); });
    });
    EXPECT_TRUE(found) << dash.points.front().x << "," << dash.points.front().y;
  }
  // About 945 of the path's 4,759 points lie inside the clip. At 7.5 points a period that is some
  // 126 dashes out of 635, comfortably over 60 and under half.
  EXPECT_GT(inside, 60u);
  EXPECT_LT(clipped.calls.size(), all.calls.size() / 2);
  for (const auto& c : clipped.calls) {
    const bool within = std::ranges::any_of(all.calls, [&](const auto& dash) {
      // Cutting moves one end of a dash at most here, so one matching end is enough to identify
      // the dash it came from.
      return near(c.points.back(), dash.points.back()) || near(c.points.front(), dash.points.front());
    });
    EXPECT_TRUE(within) << "a clipped dash is a piece of a dash of the whole line";
  }
}

TEST(Painter, AlignsRectangleStrokesAndDrawsHairlinesOnePixelWide) {
  Recording rec;
  Painter p(rec, 2.0f, k_screen);
  const Rect r{{10, 10}, {20, 20}};
  // The recorded points are the centre line of the stroke. Half the width of 2 moves it from 10 to
  // 11 for inside and to 9 for outside.
  p.stroke_rect(r, 2.0f, {0, 0, 0, 255}, StrokeAlign::inside);
  p.stroke_rect(r, 2.0f, {0, 0, 0, 255}, StrokeAlign::outside);
  p.stroke_rect(r, 2.0f, {0, 0, 0, 255}, StrokeAlign::center);
  p.stroke_rect(r, 20.0f, {0, 0, 0, 255}, StrokeAlign::inside);
  // At two pixels per point one pixel is 0.5 points. The start x of 1.1 is pixel 2.2, whose centre
  // at 2.5 is 1.25 points; y = 3 is pixel 6, with its centre at 3.25.
  p.hairline({1.1f, 3.0f}, {8.0f, 3.0f}, {0, 0, 0, 255});
  EXPECT_EQ(rec.calls[0].points.front(), (Vec2{11, 11}));
  EXPECT_EQ(rec.calls[1].points.front(), (Vec2{9, 9}));
  EXPECT_EQ(rec.calls[2].points.front(), (Vec2{10, 10}));
  EXPECT_TRUE(rec.calls[0].closed);
  EXPECT_EQ(rec.calls[3].kind, "convex") << "an inside stroke as wide as the rectangle fills it";
  EXPECT_EQ(rec.calls[4].width, 0.5f);
  EXPECT_EQ(rec.calls[4].points.front(), (Vec2{1.25f, 3.25f})) << "on a pixel centre";
}

TEST(Painter, NestsClipsAsIntersections) {
  Recording rec;
  Painter p(rec, 1.0f, k_screen);
  {
    // The scopes close in reverse order at the end of the block, each restoring the clip that was
    // in force before it.
    ClipScope outer(p, {{0, 0}, {100, 100}});
    ClipScope inner(p, {{50, 50}, {200, 200}});
    EXPECT_EQ(p.clip(), (Rect{{50, 50}, {100, 100}}));
    ClipScope apart(p, {{300, 300}, {400, 400}});
    // The rectangle collapses to zero width; a plain maximum of the lower edges and minimum of the
    // upper ones would give -200.
    EXPECT_EQ(p.clip().width(), 0.0f) << "disjoint clips leave nothing";
  }
  EXPECT_EQ(rec.clip_depth, 0);
  EXPECT_EQ(p.clip(), k_screen);
  // One pop more than there were pushes: the clip given at construction is not on offer.
  p.pop_clip();
  EXPECT_EQ(p.clip(), k_screen) << "the outermost clip stays";
}

// Sums the areas of separate triangles, three points each, as half the absolute cross product of
// two sides. Winding does not matter, and an overlap counts twice, so a wrong cut shows up as a
// wrong total.
double area(const std::vector<Vec2>& tri) {
  double a = 0;
  for (std::size_t i = 0; i + 2 < tri.size(); i += 3) {
    a += std::abs((tri[i + 1].x - tri[i].x) * (tri[i + 2].y - tri[i].y) -
                  (tri[i + 2].x - tri[i].x) * (tri[i + 1].y - tri[i].y)) / 2.0;
  }
  return a;
}

TEST(Painter, FillsConcaveOutlinesByEarClipping) {
  Recording rec;
  Painter p(rec, 1.0f, k_screen);
  // An L of area 3, given counter-clockwise on screen.
  const Vec2 l_shape[] = {{0, 0}, {0, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 0}};
  p.fill_polygon(l_shape, {0, 0, 0, 255});
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].kind, "triangles");
  // Six corners give 6 - 2 = 4 triangles of three points each.
  EXPECT_EQ(rec.calls[0].points.size(), 12u);
  EXPECT_DOUBLE_EQ(area(rec.calls[0].points), 3.0);
  const Vec2 square[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  p.fill_polygon(square, {0, 0, 0, 255});
  EXPECT_EQ(rec.calls[1].kind, "convex");

  // A comb of many teeth: the batches stay within their limit.
  std::vector<Vec2> comb;
  // Each tooth adds two corners and the back adds three, so there are 2 * teeth + 1 triangles.
  // That is at most 21 over the batch limit, just enough to need a second batch.
  const std::size_t teeth = Painter::k_max_batch_triangles / 2 + 10;
  for (std::size_t i = 0; i < teeth; ++i) {
    comb.push_back({float(2 * i), 0});
    comb.push_back({float(2 * i + 1), 10});
  }
  comb.push_back({float(2 * teeth), 0});
  comb.push_back({float(2 * teeth), -1});
  comb.push_back({0, -1});
  // Drops the earlier shapes so that the totals below count the comb alone.
  rec.calls.clear();
  p.fill_polygon(comb, {0, 0, 0, 255});
  std::size_t corners = 0;
  for (const auto& call : rec.calls) {
    EXPECT_LE(call.points.size(), Painter::k_max_batch_triangles * 3);
    corners += call.points.size();
  }
  EXPECT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(corners, (comb.size() - 2) * 3) << "a simple polygon of n corners is n - 2 triangles";
}

TEST(Painter, CircleSegmentsGrowWithTheRadiusWithinBounds) {
  Recording rec;
  Painter p(rec, 1.0f, k_screen);
  // Both ends are clamped: a tiny circle still gets 8 segments, and a huge one stops at 1024.
  EXPECT_EQ(p.circle_segments(0.1f), 8u);
  EXPECT_EQ(p.circle_segments(1e6f), 1024u);
  EXPECT_LT(p.circle_segments(10.0f), p.circle_segments(100.0f));
}

/// The largest run of vertices one draw command can reach: 16-bit indices wrap past 65,535.
std::size_t widest_vertex_span(const ImDrawData& data) {
  std::size_t widest = 0;
  for (int l = 0; l < data.CmdListsCount; ++l) {
    const ImDrawList& list = *data.CmdLists[l];
    std::map<unsigned, std::size_t> ends;  // vertex offset → where its run ends
    // Commands that share an offset fall together here, and the map keeps the offsets sorted.
    for (int c = 0; c < list.CmdBuffer.Size; ++c) ends[list.CmdBuffer[c].VtxOffset] = 0;
    std::size_t end = std::size_t(list.VtxBuffer.Size);
    // Goes from the highest offset down, so each run ends where the one after it starts. Offsets 0
    // and 60,000 in a buffer of 100,000 vertices give runs of 40,000 and 60,000, and the result is
    // 60,000.
    for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
      widest = std::max(widest, end - it->first);
      end = it->first;
    }
  }
  return widest;
}

TEST(Painter, AFortyThousandPointPolylineLeavesNoCommandPastSixteenBitIndices) {
  HeadlessContext ctx({2000, 2000});
  std::vector<Vec2> pts(40000);
  for (std::size_t i = 0; i < pts.size(); ++i) pts[i] = {float(i % 2000), float(i / 2000) * 50.0f};
  // The second pass hands Dear ImGui the whole line at once. It makes at least two vertices per
  // point, so 80,000 or more in one primitive, and the vertex offset can move only between
  // primitives.
  for (const bool split : {true, false}) {
    SCOPED_TRACE(split ? "split by the painter" : "one primitive");
    ctx.new_frame();
    ImDrawList& list = *ImGui::GetForegroundDrawList();
    if (split) {
      DrawListTarget target(list, ctx.font());
      Painter p(target, 1.0f, {{0, 0}, {2000, 2000}});
      p.polyline(pts, 3.0f, {255, 255, 255, 255});
    } else {
      list.AddPolyline(reinterpret_cast<const ImVec2*>(pts.data()), int(pts.size()), IM_COL32_WHITE, 0, 3.0f);
    }
    const ImDrawData& data = *ctx.render();
    if (split) {
      // Indices 0 to 65,535 reach 65,536 vertices, so that span is still allowed.
      EXPECT_LE(widest_vertex_span(data), 65536u);
    } else {
      EXPECT_GT(widest_vertex_span(data), 65536u) << "the check sees the fault the split prevents";
    }
  }
}

TEST(Painter, PremultipliedAndOpaqueDrawingIsBracketedByItsBlendCallbackAndTheReset) {
  // Static, so that the hooks can count into them without a capture.
  static int premultiplied_calls = 0, unblended_calls = 0;
  set_premultiplied_blend_hook([] { ++premultiplied_calls; });
  set_unblended_hook([] { ++unblended_calls; });
  struct Case {
    const char* name;
    std::function<void(Painter&)> draw;
    const char* callback;
  };
  const std::array<Vec2, 4> corners{Vec2{0, 0}, Vec2{10, 0}, Vec2{10, 10}, Vec2{0, 10}};
  const std::array<Vec2, 4> uv{Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1}};
  const Case cases[] = {
      {"image", [](Painter& p) { p.image(5, {{0, 0}, {10, 10}}, {{0, 0}, {1, 1}}, {255, 255, 255, 255}, Alpha::premultiplied); },
       "premultiplied"},
      {"quad", [&](Painter& p) { p.image_quad(5, corners, uv, {255, 255, 255, 255}, Alpha::premultiplied); }, "premultiplied"},
      {"opaque quad", [&](Painter& p) { p.opaque_quad(5, corners, uv); }, "unblended"},
      {"opaque fill", [](Painter& p) { p.opaque_fill({{0, 0}, {10, 10}}, {20, 30, 40, 255}); }, "unblended"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    HeadlessContext ctx;
    // Reset per case, so that the counts below belong to this drawing alone.
    premultiplied_calls = unblended_calls = 0;
    ctx.new_frame();
    ImDrawList& list = *ImGui::GetForegroundDrawList();
    DrawListTarget target(list, ctx.font());
    Painter p(target, 1.0f, {{0, 0}, {100, 100}});
    k.draw(p);
    const ImDrawData& data = *ctx.render();
    std::vector<std::string> seq;
    for (int c = 0; c < data.CmdLists[0]->CmdBuffer.Size; ++c) {
      const ImDrawCmd& cmd = data.CmdLists[0]->CmdBuffer[c];
      // No renderer runs here, so the test calls the callback itself, as a backend would when it
      // meets the command. This shows that the hook is reached through it.
      if (cmd.UserCallback == premultiplied_blend) {
        seq.push_back("premultiplied");
        cmd.UserCallback(data.CmdLists[0], &cmd);
      } else if (cmd.UserCallback == unblended) {
        seq.push_back("unblended");
        cmd.UserCallback(data.CmdLists[0], &cmd);
      } else if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
        seq.push_back("reset");
      } else if (cmd.ElemCount > 0) {
        seq.push_back(cmd.TextureId == reinterpret_cast<ImTextureID>(std::uintptr_t{5}) ? "image" : "other");
      }
    }
    const bool fill = std::string_view(k.name) == "opaque fill";
    // The order matters: the blend state is set before the drawing and reset after it, or whatever
    // is drawn next would inherit it. A fill does not use texture 5, hence "other".
    EXPECT_EQ(seq, (std::vector<std::string>{k.callback, fill ? "other" : "image", "reset"}));
    EXPECT_EQ(premultiplied_calls + unblended_calls, 1);
    EXPECT_EQ(unblended_calls, std::string_view(k.callback) == "unblended" ? 1 : 0);
  }
  // A colour that is not opaque is blended as any fill.
  HeadlessContext ctx;
  ctx.new_frame();
  DrawListTarget target(*ImGui::GetForegroundDrawList(), ctx.font());
  Painter p(target, 1.0f, {{0, 0}, {100, 100}});
  p.opaque_fill({{0, 0}, {10, 10}}, {20, 30, 40, 200});
  const ImDrawData& data = *ctx.render();
  for (int c = 0; c < data.CmdLists[0]->CmdBuffer.Size; ++c) EXPECT_NE(data.CmdLists[0]->CmdBuffer[c].UserCallback, unblended);
  // The hooks outlive the test, so they are cleared to keep later drawing from reaching these
  // lambdas.
  set_premultiplied_blend_hook(nullptr);
  set_unblended_hook(nullptr);
}

}  // namespace
}  // namespace vt::ui
