#pragma once
// A painter target that keeps each text handed to it with its top-left corner and draws nothing.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/painter.h"

namespace vt::app_ui::testing {

struct Texts final : ui::PaintTarget {
  void polyline(std::span<const ui::Vec2>, ui::Rgba8, float, bool) override {}
  void convex_fill(std::span<const ui::Vec2>, ui::Rgba8) override {}
  void triangles(std::span<const ui::Vec2>, ui::Rgba8) override {}
  void image(ui::TextureId, ui::Rect, ui::Rect, ui::Rgba8, ui::Alpha) override {}
  void push_clip(ui::Rect) override {}
  void pop_clip() override {}
  void text(ui::Vec2 pos, float, ui::Rgba8, std::string_view t) override { drawn.emplace_back(pos, std::string(t)); }
  ui::Vec2 measure(float, std::string_view) override { return {}; }
  std::vector<std::pair<ui::Vec2, std::string>> drawn;
};

}  // namespace vt::app_ui::testing
