#pragma once
// A painter target that keeps what it is given, so a drawing can be checked, counted or replayed
// on another surface (the contact sheet draws the icons through Cairo from it). Text is measured
// as `advance` × size per byte and `size` high, so a recording does not depend on fonts.

#include <string>
#include <vector>

#include "ui/painter.h"

namespace vt::app_ui::icons {

struct Op {
  enum class Kind : std::uint8_t { polyline, fill, triangles, text };
  Kind kind = Kind::polyline;
  std::vector<ui::Vec2> points;
  ui::Rgba8 colour;
  float width = 0.0f;
  bool closed = false;
  std::string text;
  float size = 0.0f;
  friend bool operator==(const Op&, const Op&) = default;
};

class Recording final : public ui::PaintTarget {
 public:
  static constexpr float k_advance = 0.6f;
  std::vector<Op> ops;

  void polyline(std::span<const ui::Vec2> points, ui::Rgba8 colour, float width, bool closed) override;
  void convex_fill(std::span<const ui::Vec2> points, ui::Rgba8 colour) override;
  void triangles(std::span<const ui::Vec2> corners, ui::Rgba8 colour) override;
  void image(ui::TextureId, ui::Rect, ui::Rect, ui::Rgba8, ui::Alpha) override {}
  void push_clip(ui::Rect) override {}
  void pop_clip() override {}
  void text(ui::Vec2 pos, float size, ui::Rgba8 colour, std::string_view text) override;
  [[nodiscard]] ui::Vec2 measure(float size, std::string_view text) override;
};

/// Hands one kept operation to another target.
void replay(const Op& op, ui::PaintTarget& target);

}  // namespace vt::app_ui::icons
