#pragma once
// What the ruler, guide and column-guide tests share: a painter target that keeps every line's end
// points and every text's position, the canvas frame with the real guides and rulers layers, and
// the undo check that a gesture is one step back to the document as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app-ui/canvas/frame.h"
#include "app-ui/tests/canvas_frame_kit.h"
#include "base/json.h"
#include "tools/layout.h"
#include "ui/painter.h"

namespace vt::app_ui::canvas::frame_testing {

/// Lines as their two ends (first and last point) with width, texts with their corner; what falls
/// outside the clip in force is dropped and a line is cut to it, as the screen would show them.
struct Traced final : ui::PaintTarget {
  struct Line {
    ui::Vec2 a, b;
    float width = 0.0f;
    ui::Rgba8 color;
  };
  struct Text {
    ui::Vec2 at;
    float size = 0.0f;
    std::string text;
  };
  void polyline(std::span<const ui::Vec2> points, ui::Rgba8 c, float width, bool) override {
    ui::Vec2 a = points.front(), b = points.back();
    if (!clips.empty() && !cut(clips.back(), a, b)) return;
    lines.push_back({a, b, width, c});
  }
  void convex_fill(std::span<const ui::Vec2>, ui::Rgba8) override {}
  void triangles(std::span<const ui::Vec2>, ui::Rgba8) override {}
  void image(ui::TextureId, ui::Rect, ui::Rect, ui::Rgba8, ui::Alpha) override {}
  /// The painter hands in each clip already intersected with the one around it.
  void push_clip(ui::Rect r) override { clips.push_back(r); }
  void pop_clip() override {
    if (!clips.empty()) clips.pop_back();
  }
  void text(ui::Vec2 at, float size, ui::Rgba8, std::string_view t) override {
    if (!clips.empty()) {
      const ui::Rect& r = clips.back();
      if (at.x < r.min.x || at.x > r.max.x || at.y < r.min.y || at.y > r.max.y) return;
    }
    texts.push_back({at, size, std::string(t)});
  }
  [[nodiscard]] ui::Vec2 measure(float size, std::string_view t) override {
    return {size * 0.5f * t.size(), size};
  }
  /// The segment cut to the rectangle (edges included); false when none of it lies inside.
  static bool cut(const ui::Rect& r, ui::Vec2& a, ui::Vec2& b) {
    double t0 = 0.0, t1 = 1.0;
    const double p[2] = {a.x, a.y}, d[2] = {double(b.x) - a.x, double(b.y) - a.y};
    const double lo[2] = {r.min.x, r.min.y}, hi[2] = {r.max.x, r.max.y};
    for (int i = 0; i < 2; ++i) {
      if (d[i] == 0.0) {
        if (p[i] < lo[i] || p[i] > hi[i]) return false;
        continue;
      }
      double e0 = (lo[i] - p[i]) / d[i], e1 = (hi[i] - p[i]) / d[i];
      if (e0 > e1) std::swap(e0, e1);
      t0 = std::max(t0, e0);
      t1 = std::min(t1, e1);
    }
    if (t0 > t1) return false;
    const ui::Vec2 from = a;
    a = {float(p[0] + d[0] * t0), float(p[1] + d[1] * t0)};
    b = {float(from.x + d[0] * t1), float(from.y + d[1] * t1)};
    return true;
  }
  std::vector<ui::Rect> clips;
  std::vector<Line> lines;
  std::vector<Text> texts;
};

/// The canvas frame with the guides and rulers layers as the program has them.
struct GuideFrame : CanvasFrame {
  explicit GuideFrame(std::uint64_t pages = 1, double zoom = 1.0) {
    AppSeams real;
    connect(real);
    app().seams.canvas.guides = real.canvas.guides;
    app().seams.canvas.rulers = real.canvas.rulers;
    open(pages);
    frame();
    show_page_corner(zoom);
    frame({move(500, 400)});
  }
  /// The view at `zoom` with the top-left corner of spread 0 100 points into the canvas.
  void show_page_corner(double zoom) {
    const engine::CanvasLayout layout = engine::CanvasLayout::make(document(), false);
    const geom::Point corner = layout.to_canvas(
        doc::SpreadRef::doc_spread(0), document().spread(doc::SpreadRef::doc_spread(0))->bounds().origin());
    place_view(zoom, {corner.x - 100.0 / zoom, corner.y - 100.0 / zoom});
  }
  [[nodiscard]] const engine::DocState& state() { return *app().session.active(); }
  [[nodiscard]] const doc::Document& document() { return *state().doc; }
  /// The screen point of a point of spread 0.
  [[nodiscard]] ui::Vec2 on_spread(double x, double y, std::uint64_t spread = 0) {
    const engine::CanvasLayout layout = engine::CanvasLayout::make(document(), false);
    return screen_of(layout.to_canvas(doc::SpreadRef::doc_spread(spread), {x, y}));
  }
  [[nodiscard]] std::string inspect() { return run("document.inspect", Json::object()).dump(); }
  /// The commands run since the log was at `from`, with their parameters (queries left out).
  [[nodiscard]] std::vector<std::pair<std::string, Json>> commands_since(std::size_t from) {
    std::vector<std::pair<std::string, Json>> out;
    const auto& log = app().session.command_log;
    for (std::size_t i = from; i < log.size(); ++i)
      if (log[i].id != "document.inspect") out.emplace_back(log[i].id, log[i].params.get());
    return out;
  }
  /// Their ids alone.
  [[nodiscard]] std::vector<std::string> ids_since(std::size_t from) {
    std::vector<std::string> out;
    for (const auto& [id, params] : commands_since(from)) out.push_back(id);
    return out;
  }
  [[nodiscard]] std::size_t log_size() { return app().session.command_log.size(); }
  /// A press, a move to each point in turn and the release at the last, each a frame of its own.
  void drag(ui::Vec2 from, std::vector<ui::Vec2> to, ui::Modifiers m = {}) {
    frame({move(from.x, from.y), press(from.x, from.y, 0, m)});
    for (const ui::Vec2& p : to) frame({move(p.x, p.y)});
    frame({release(to.back().x, to.back().y, 0, m)});
  }
  /// One frame as `frame` runs it, painted into a tracing target.
  Traced traced_frame(std::vector<ui::InputEvent> events = {}, double t_ms = -1.0) {
    if (t_ms >= 0.0) *f.now = t_ms;
    Traced out;
    f.tk.begin_frame(ui::RawInput::of(std::move(events)));
    input::begin_frame(app(), f.tk);
    ui::Painter painter(out, 1.0f, k_available);
    show_into(app(), f.tk, k_available, painter, &store);
    f.tk.end_frame();
    return out;
  }
  /// Undoes one step and checks the document reads as `before` again.
  void expect_one_step_back_to(const std::string& before) {
    run("edit.undo", Json::object());
    EXPECT_EQ(inspect(), before);
  }
};

}  // namespace vt::app_ui::canvas::frame_testing
