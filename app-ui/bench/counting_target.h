#pragma once
// A painter target for the canvas benchmarks that only counts what it is given (points of lines,
// fills and triangles, and texts), so that a figure is the canvas's own work without the toolkit's
// tessellation.

#include <cstdint>
#include <span>
#include <string_view>

#include "ui/painter.h"

namespace vt::app_ui::bench {

struct Counting final : ui::PaintTarget {
  void polyline(std::span<const ui::Vec2> p, ui::Rgba8, float, bool) override { points += p.size(); }
  void convex_fill(std::span<const ui::Vec2> p, ui::Rgba8) override { points += p.size(); }
  void triangles(std::span<const ui::Vec2> p, ui::Rgba8) override { points += p.size(); }
  void image(ui::TextureId, ui::Rect, ui::Rect, ui::Rgba8, ui::Alpha) override {}
  void push_clip(ui::Rect) override {}
  void pop_clip() override {}
  void text(ui::Vec2, float, ui::Rgba8, std::string_view) override { ++texts; }
  [[nodiscard]] ui::Vec2 measure(float, std::string_view) override { return {}; }
  std::uint64_t points = 0;
  std::uint64_t texts = 0;
};

}  // namespace vt::app_ui::bench
