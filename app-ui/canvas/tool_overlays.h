#pragma once
// The current tool's overlay records painted over the canvas: the power-zoom return frame first,
// then every record in the tool's order (marquees, paths and lines, snap lines with measurements,
// labels, tags and tips, handles and diamonds, handle boxes, the ghost of a graphic moved in its
// frame and the liquid-layout pins). Geometry comes in canvas coordinates; widths, sizes and offsets
// are screen points and do not scale with the zoom. The only state kept is the content ghost's
// texture, in the toolkit's memory, built once per placed file.

#include <cstdint>
#include <span>
#include <vector>

#include "app-ui/canvas/frames.h"
#include "app-ui/canvas/transform.h"
#include "engine/tool.h"
#include "geom/bezpath.h"
#include "ui/painter.h"
#include "ui/textures.h"

namespace vt::doc {
struct Document;
}
namespace vt::engine {
struct CanvasLayout;
}
namespace vt::app_ui {
class CanvasCore;
}
namespace vt::app_ui::theme {
struct Tokens;
}

namespace vt::app_ui::canvas::tool_overlays {

/// The content ghost's texture is at most this many pixels on its longer side.
inline constexpr std::uint32_t k_ghost_max_side = 4096;
/// Tips wrap at this width, in points.
inline constexpr float k_tip_wrap = 260.0f;

/// One flattened element of an overlay path: a move starts a polyline, a line extends the last
/// one, a close repeats the last one's first point.
void draw_path_overlay(const Xf& xf, const geom::PathEl& el, frames::Polylines& lines);

/// What the records are painted with besides the painter and the transform.
struct OverlayContext {
  CanvasCore& app;
  ui::Context& ctx;
  /// None: the content ghost draws only its outline.
  ui::TextureStore* store = nullptr;
  const theme::Tokens& tokens;
  /// The document the frame paints and its layout; none without an active document.
  const doc::Document* document = nullptr;
  const engine::CanvasLayout* layout = nullptr;
};

/// The records in order, later ones over earlier ones.
void draw_overlays(const OverlayContext& oc, ui::Painter& painter, const Xf& xf, std::span<const engine::Overlay> list);

/// The power-zoom frame and the current tool's overlays for the active document.
void draw_tool_overlays(CanvasCore& app, ui::Context& ctx, ui::Painter& painter, const Xf& xf,
                        const doc::Document& document, const engine::CanvasLayout& layout);

}  // namespace vt::app_ui::canvas::tool_overlays
