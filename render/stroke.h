#pragma once
// An item's stroke as drawn: its kind (dashes, dots, stripes and the line types whose outline the
// document gives), the gap paint under non-solid kinds, alignment and arrowheads. The geometry of
// stroke kinds and arrowheads is the document model's; this module only paints what it returns.

#include "doc/item.h"
#include "geom/affine.h"
#include "geom/bezpath.h"
#include "render/raster.h"

namespace vt::render {

struct DrawCx;
struct Handoffs;
class Renderer;

/// The raster stroke of a document stroke: its weight, mitre limit, caps and join, no dashes.
[[nodiscard]] Stroke base_stroke(const doc::Stroke& stroke);

/// Round joins and caps, mitre limit 4, no dashes.
[[nodiscard]] Stroke round_stroke(double width);
/// The stroke at its full width outside a closed path only: stroked at twice the width in a layer
/// whose inner half the path's fill then erases.
void stroke_outside(RasterContext& rc, const geom::BezPath& path, const Stroke& stroke);

/// Draws `item`'s stroke along `outline` (item space) under `xf` (item to spread space).
void draw_stroke(Renderer& renderer, RasterContext& rc, const DrawCx& cx, const doc::Item& item,
                 const geom::BezPath& outline, const geom::Affine& xf);

/// Fills the renderer's stroke hand-off with `draw_stroke`.
void install_stroke(Handoffs& handoffs);

}  // namespace vt::render
