#pragma once
// An item's stroke as drawn: its kind (dashes, dots, stripes and the line types whose outline the
// document gives), the gap paint under non-solid kinds, alignment and arrowheads. The geometry of
// stroke kinds and arrowheads is the document model's; this module only paints what it returns.

#include "doc/document.h"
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

/// How far `item`'s stroke, drawn as `draw_stroke` draws it, may paint beyond the item's path, in
/// the item's own units: the pen's reach (`pen_reach`, at twice the weight outside a closed path),
/// a banded kind's outermost band, and on an open path the arrowheads. 0 without a stroke.
[[nodiscard]] double stroke_reach(const doc::Document& doc, const doc::Item& item);
/// How far an arrowhead of `kind` reaches from the tip of the path it ends, at the stroke weight
/// `weight`: the farthest corner of its shape's box, and the pen's reach when it is stroked.
[[nodiscard]] double arrow_reach(doc::Arrowhead kind, double weight);

/// Draws `item`'s stroke along `outline` (item space) under `xf` (item to spread space).
void draw_stroke(Renderer& renderer, RasterContext& rc, const DrawCx& cx, const doc::Item& item,
                 const geom::BezPath& outline, const geom::Affine& xf);

/// Fills the renderer's stroke hand-off with `draw_stroke`.
void install_stroke(Handoffs& handoffs);

}  // namespace vt::render
