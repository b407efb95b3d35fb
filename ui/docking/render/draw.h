#pragma once
// The docking surface's own painting into the current toolkit window, shared by its drawing steps.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "ui/docking/surface.h"

namespace vt::ui::docking::render::draw {

/// The toolkit's packed colour.
[[nodiscard]] std::uint32_t colour(Premul c);
void fill(Rect r, Premul c);
/// The band `width` wide inside the rectangle's edges, as four strips that never overlap; the
/// whole rectangle when it is narrower than the band.
void fill_edge(Rect r, float width, Premul c);
/// The rectangle's outline `width` wide, lying inside it.
void stroke(Rect r, float width, Premul c);
/// One line in `r`, clipped to it: centred, or `inset` points in from its start edge.
void text_in(Rect r, std::string_view text, Premul c, bool centred, float inset = 6.0f);
/// A rectangle as a position and a size.
[[nodiscard]] inline Bounds bounds_of(Rect r) { return {r.min.x, r.min.y, r.width(), r.height()}; }
/// The pointer's position, when the toolkit knows it.
[[nodiscard]] std::optional<Vec2> pointer(Context& ctx);
/// One panel without the move, close and tab-drop permissions (the host's own) has no header.
[[nodiscard]] bool headerless(std::span<const PanelId> panels, DockContent& content);

}  // namespace vt::ui::docking::render::draw
