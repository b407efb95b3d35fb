#pragma once
// The canvas frame headless: the main-window object over the program's registry with the canvas's
// seams, a painter that records what it is asked to draw, every later layer's seam recording its
// name into the same list, tools wrapped by a spy that logs the events they get (the "type" tool's
// spy takes text), a zoom tool of the test's own that zooms in ×2 about every press, and frame
// scripts (events at a time on the interface clock) run through `begin_frame` and `show_into`.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app-ui/app/canvas_seams.h"
#include "app-ui/canvas/frame.h"
#include "app-ui/canvas/input.h"
#include "app-ui/canvas/scroll.h"
#include "app-ui/tests/app_kit.h"
#include "base/json.h"
#include "doc/document.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tool.h"
#include "tools/layout.h"
#include "ui/painter.h"
#include "ui/textures.h"

namespace vt::app_ui::canvas::frame_testing {

using Json = base::json::Value;

/// One line per primitive: "fill 0 0 800 600 #202020ff", "image 3", "clip 0 0 10 10", "unclip",
/// "line", "text ..."; and the layer seams' names ("[frames]").
struct Recording final : ui::PaintTarget {
  static std::string colour(ui::Rgba8 c) { return fmt::format("#{:02x}{:02x}{:02x}{:02x}", c.r, c.g, c.b, c.a); }
  void polyline(std::span<const ui::Vec2> points, ui::Rgba8 c, float width, bool closed) override {
    lines.push_back(fmt::format("stroke {} {} {}{}", points.size(), width, colour(c), closed ? " closed" : ""));
  }
  void convex_fill(std::span<const ui::Vec2> points, ui::Rgba8 c) override {
    if (points.size() == 4) {
      float x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
      for (const ui::Vec2& p : points) x0 = std::fmin(x0, p.x), y0 = std::fmin(y0, p.y), x1 = std::fmax(x1, p.x), y1 = std::fmax(y1, p.y);
      lines.push_back(fmt::format("fill {} {} {} {} {}", x0, y0, x1, y1, colour(c)));
    } else {
      lines.push_back(fmt::format("fill {} {}", points.size(), colour(c)));
    }
  }
  void triangles(std::span<const ui::Vec2> corners, ui::Rgba8 c) override {
    lines.push_back(fmt::format("triangles {} {}", corners.size() / 3, colour(c)));
  }
  void image(ui::TextureId texture, ui::Rect rect, ui::Rect, ui::Rgba8 tint, ui::Alpha) override {
    lines.push_back(fmt::format("image {} {} {} {} {} {}", texture, rect.min.x, rect.min.y, rect.max.x, rect.max.y, colour(tint)));
  }
  void image_quad(ui::TextureId texture, const std::array<ui::Vec2, 4>& c, const std::array<ui::Vec2, 4>& uv,
                  ui::Rgba8 tint, ui::Alpha) override {
    lines.push_back(fmt::format("quad {} {} {} {} {} uv {} {} {}", texture, c[0].x, c[0].y, c[2].x, c[2].y, uv[1].x,
                                uv[1].y, colour(tint)));
  }
  void push_clip(ui::Rect r) override { lines.push_back(fmt::format("clip {} {} {} {}", r.min.x, r.min.y, r.max.x, r.max.y)); }
  void pop_clip() override { lines.push_back("unclip"); }
  void text(ui::Vec2, float, ui::Rgba8, std::string_view t) override { lines.push_back(fmt::format("text {}", t)); }
  [[nodiscard]] ui::Vec2 measure(float size, std::string_view t) override { return {size * 0.5f * t.size(), size}; }
  std::vector<std::string> lines;
};

/// A tool event as the spy saw it.
struct Seen {
  engine::PointerPhase phase;
  geom::Point pos;
  std::uint8_t clicks = 0;
  engine::Mods mods;
  std::string tool;
};

/// The real tool, with every pointer event and key logged on the way.
class SpyTool final : public engine::Tool {
 public:
  SpyTool(std::unique_ptr<engine::Tool> inner, std::shared_ptr<std::vector<Seen>> seen,
          std::shared_ptr<std::vector<engine::ToolKey>> keys)
      : inner_(std::move(inner)), seen_(std::move(seen)), keys_(std::move(keys)) {}
  [[nodiscard]] std::string_view id() const override { return inner_->id(); }
  [[nodiscard]] engine::Actions pointer(const engine::ToolContext& c, const engine::PointerEvent& e) override {
    seen_->push_back(Seen{e.phase, e.pos, e.clicks, e.mods, std::string(inner_->id())});
    return inner_->pointer(c, e);
  }
  [[nodiscard]] engine::Actions key(const engine::ToolContext& c, engine::ToolKey k, engine::Mods m) override {
    keys_->push_back(k);
    return inner_->key(c, k, m);
  }
  [[nodiscard]] std::vector<engine::Overlay> overlays(const engine::ToolContext& c) override { return inner_->overlays(c); }
  [[nodiscard]] engine::Cursor cursor(const engine::ToolContext& c, geom::Point p, engine::Mods m) override {
    return inner_->cursor(c, p, m);
  }
  [[nodiscard]] bool busy() const override { return inner_->busy(); }
  [[nodiscard]] bool wants_text(const engine::ToolContext& c) override {
    return inner_->id() == "type" || inner_->wants_text(c);
  }
  [[nodiscard]] engine::Actions ime_preedit(const engine::ToolContext& c, std::string_view t, engine::PreeditRange r) override {
    return inner_->ime_preedit(c, t, r);
  }
  [[nodiscard]] engine::Actions ime_commit(const engine::ToolContext& c, std::string_view t) override {
    return inner_->ime_commit(c, t);
  }
  [[nodiscard]] engine::Actions ime_end(const engine::ToolContext& c) override { return inner_->ime_end(c); }
  [[nodiscard]] bool composing() const override { return inner_->composing(); }
  [[nodiscard]] std::optional<engine::CaretLine> ime_caret(const engine::ToolContext& c) override {
    return inner_->ime_caret(c);
  }

 private:
  std::unique_ptr<engine::Tool> inner_;
  std::shared_ptr<std::vector<Seen>> seen_;
  std::shared_ptr<std::vector<engine::ToolKey>> keys_;
};

/// Answers each press with a view request zooming ×2 about it, counting the events it gets.
class ZoomTwice final : public engine::Tool {
 public:
  explicit ZoomTwice(std::shared_ptr<int> events) : events_(std::move(events)) {}
  [[nodiscard]] std::string_view id() const override { return "zoom"; }
  [[nodiscard]] engine::Actions pointer(const engine::ToolContext&, const engine::PointerEvent& e) override {
    ++*events_;
    if (e.phase != engine::PointerPhase::down) return {};
    return {engine::action::View{Json{{"zoomAt", Json::array({e.pos.x, e.pos.y})}, {"factor", 2.0}}}};
  }

 private:
  std::shared_ptr<int> events_;
};

inline ui::event::PointerButton press(float x, float y, std::uint8_t button = 0, ui::Modifiers m = {}) {
  return {{x, y}, button, true, m};
}
inline ui::event::PointerButton release(float x, float y, std::uint8_t button = 0, ui::Modifiers m = {}) {
  return {{x, y}, button, false, m};
}
inline ui::event::PointerMoved move(float x, float y) { return {{x, y}}; }
inline ui::event::Scroll wheel(float lines_y, ui::Modifiers m = {}, float lines_x = 0.0f) {
  ui::event::Scroll s;
  s.delta = {lines_x, lines_y};
  s.unit = ui::WheelUnit::line;
  s.modifiers = m;
  return s;
}
inline ui::event::Key key(std::string name, bool pressed = true, ui::Modifiers m = {}) {
  ui::event::Key k;
  k.key = std::move(name);
  k.pressed = pressed;
  k.modifiers = m;
  return k;
}
inline constexpr ui::Modifiers k_ctrl{.ctrl = true, .command = true};
inline constexpr ui::Modifiers k_alt{.alt = true};
inline constexpr ui::Modifiers k_shift{.shift = true};

/// 1000 × 700 available: a 990 × 690 widget area beside the bars, and with the rulers a 975 × 675
/// content and canvas rectangle from (15, 15).
inline const ui::Rect k_available{{0.0f, 0.0f}, {1000.0f, 700.0f}};

struct CanvasFrame {
  CanvasFrame()
      : f(engine::command_registry(), spied_seams(seen, keys, zoom_events), Services{},
          [this](AppSeams& s) { layer_seams(s); }) {
    app().session.set_tool("selection");
    // Renders finish in the frame that asks, so what a frame paints is known when it ends.
    app().canvas_cache.sync_render = true;
  }
  static engine::Seams spied_seams(const std::shared_ptr<std::vector<Seen>>& seen,
                                   const std::shared_ptr<std::vector<engine::ToolKey>>& keys,
                                   const std::shared_ptr<int>& zoom_events) {
    engine::Seams s = engine::program_seams();
    s.create_tool = [=, make = s.create_tool](std::string_view id) -> std::unique_ptr<engine::Tool> {
      if (id == "zoom") return std::make_unique<ZoomTwice>(zoom_events);
      return std::make_unique<SpyTool>(make(id), seen, keys);
    };
    return s;
  }
  void layer_seams(AppSeams& s) {
    connect(s);
    auto& l = s.canvas;
    const auto mark = [this](std::string name) {
      return [this, name](const Paint&) { painted.lines.push_back("[" + name + "]"); };
    };
    l.separations = mark("separations");
    l.guides = mark("guides");
    l.frames = mark("frames");
    l.hidden_characters = mark("hidden characters");
    l.tool_overlays = mark("tool overlays");
    l.ime_canvas_pass = mark("ime");
    l.rulers = mark("rulers");
    l.selection = [this](const Paint&) -> std::optional<ui::Rect> {
      painted.lines.push_back("[selection]");
      return selection_bounds;
    };
    l.taskbar = [this](const Paint&, const ui::Rect&) { painted.lines.push_back("[taskbar]"); };
  }

  /// A Letter document of `pages` single-page spreads, active, with nothing selected.
  void open(std::uint64_t pages = 2) {
    run("file.new", {{"preset", "Letter"}, {"pages", pages}, {"facingPages", false}});
    run("edit.deselectAll", Json::object());
  }
  Json run(std::string_view id, Json params) {
    auto done = app().run(id, std::move(params));
    EXPECT_TRUE(done) << id << ": " << done.error();
    return done ? *done : Json();
  }
  /// An empty frame on spread 0 (spread coordinates); its id.
  std::uint64_t rectangle(std::array<double, 4> r) {
    return run("frame.create", {{"spread", 0}, {"rect", {r[0], r[1], r[2], r[3]}}})["id"];
  }
  /// One frame of the canvas at `t_ms` with these events.
  void frame(std::vector<ui::InputEvent> events = {}, double t_ms = -1.0) {
    if (t_ms >= 0.0) *f.now = t_ms;
    painted.lines.clear();
    f.tk.begin_frame(ui::RawInput::of(std::move(events)));
    input::begin_frame(app(), f.tk);
    ui::Painter painter(painted, 1.0f, k_available);
    show_into(app(), f.tk, k_available, painter, &store);
    f.tk.end_frame();
  }
  /// The view fixed at a zoom and origin, as a fit would have left it.
  void place_view(double zoom, std::array<double, 2> origin) {
    state::View& v = *app().view_mut();
    v.zoom = zoom;
    v.origin = origin;
    v.fitted = true;
  }
  [[nodiscard]] Xf xf() { return Xf::make(*app().canvas_rect, *app().view()); }
  [[nodiscard]] ui::Vec2 screen_of(geom::Point p) { return xf().to_screen(p); }
  [[nodiscard]] std::vector<std::uint64_t> selected() {
    std::vector<std::uint64_t> out;
    for (const doc::ItemId id : app().session.active()->selection.items) out.push_back(id.value);
    return out;
  }
  [[nodiscard]] geom::Rect bounds_of(std::uint64_t id) { return app().session.active()->doc->item(doc::ItemId{id})->bounds(); }
  /// The phases the tools saw since the last call, as "down1 drag up" (clicks after a press).
  std::string phases() {
    std::string out;
    for (const Seen& s : *seen) {
      if (!out.empty()) out += ' ';
      static constexpr const char* k_names[] = {"down", "drag", "up", "hover", "dblclick"};
      out += k_names[static_cast<int>(s.phase)];
      if (s.phase == engine::PointerPhase::down) out += std::to_string(s.clicks);
      if (s.mods.alt) out += "+alt";
    }
    seen->clear();
    return out;
  }
  /// The same without hover events.
  std::string presses() {
    std::erase_if(*seen, [](const Seen& s) { return s.phase == engine::PointerPhase::hover; });
    return phases();
  }

  VellumtroveApp& app() { return *f.app; }

  std::shared_ptr<std::vector<Seen>> seen = std::make_shared<std::vector<Seen>>();
  std::shared_ptr<std::vector<engine::ToolKey>> keys = std::make_shared<std::vector<engine::ToolKey>>();
  std::shared_ptr<int> zoom_events = std::make_shared<int>(0);
  Recording painted;
  std::optional<ui::Rect> selection_bounds;
  ui::FakeTextures store;
  kit::AppFixture f;
};

}  // namespace vt::app_ui::canvas::frame_testing
