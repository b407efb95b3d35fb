/*
 * Keeps polylines, fills, triangles and text as Op values in the order they were drawn, copying
 * points and text so the record does not depend on the caller's buffers. replay() sends one Op on
 * to the matching call of another target.
 */
#include "app-ui/kit/icons/record.h"

namespace vt::app_ui::icons {

void Recording::polyline(std::span<const ui::Vec2> points, ui::Rgba8 colour, float width, bool closed) {
  ops.push_back({Op::Kind::polyline, {points.begin(), points.end()}, colour, width, closed, {}, 0.0f});
}

void Recording::convex_fill(std::span<const ui::Vec2> points, ui::Rgba8 colour) {
  ops.push_back({Op::Kind::fill, {points.begin(), points.end()}, colour, 0.0f, true, {}, 0.0f});
}

void Recording::triangles(std::span<const ui::Vec2> corners, ui::Rgba8 colour) {
  ops.push_back({Op::Kind::triangles, {corners.begin(), corners.end()}, colour, 0.0f, false, {}, 0.0f});
}

void Recording::text(ui::Vec2 pos, float size, ui::Rgba8 colour, std::string_view text) {
  ops.push_back({Op::Kind::text, {pos}, colour, 0.0f, false, std::string(text), size});
}

// Counts bytes, not characters: a two-byte UTF-8 letter at size 10 measures 12 wide, not 6.
ui::Vec2 Recording::measure(float size, std::string_view text) {
  return {k_advance * size * static_cast<float>(text.size()), size};
}

// A text Op needs at least one point, its position; Recording::text() stores exactly one.
void replay(const Op& op, ui::PaintTarget& target) {
  switch (op.kind) {
    case Op::Kind::polyline: target.polyline(op.points, op.colour, op.width, op.closed); break;
    case Op::Kind::fill: target.convex_fill(op.points, op.colour); break;
    case Op::Kind::triangles: target.triangles(op.points, op.colour); break;
    case Op::Kind::text: target.text(op.points.front(), op.size, op.colour, op.text); break;
  }
}

}  // namespace vt::app_ui::icons
