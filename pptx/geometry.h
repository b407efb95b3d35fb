#pragma once
// Outlines and placements as DrawingML: preset rectangles and ellipses where the outline is one,
// otherwise a custom geometry in the shape's own unrotated box, the rotation and mirroring carried
// by the box ("a:xfrm"); a sheared transform, which no box can carry, maps the outline itself.

#include <optional>
#include <string>

#include "doc/item.h"
#include "geom/affine.h"
#include "geom/bezpath.h"
#include "geom/rect.h"

namespace vt::pptx {

/// A shape's placement in slide coordinates (points), its rotation in degrees and its flips.
struct XfrmBox {
  double left = 0, top = 0, right = 0, bottom = 0;
  double rotation = 0;
  bool flip_h = false, flip_v = false;
  [[nodiscard]] std::string xml() const;
};

/// An outline as DrawingML: a preset or custom geometry and the box that places it.
struct Geometry {
  std::string xml;
  XfrmBox box;
};

/// An affine transform as scale, rotation and shear; a mirror shows as a negative `sy`.
struct Decomposed {
  double sx = 0, sy = 0, theta = 0, shear = 0;
  /// A box can carry it: no shear and finite scales.
  [[nodiscard]] bool representable() const;
};
[[nodiscard]] Decomposed decompose(const geom::Affine& transform);

/// The item's outline under the full transform (slide transform × item transform).
[[nodiscard]] Geometry geometry(const doc::Item& item, const geom::Affine& transform);
/// A custom geometry of a path whose box starts at the origin; width and height in points.
[[nodiscard]] std::string custom_geometry(const geom::BezPath& path, bool closed, double width, double height);
/// The box of a rectangle under a transform; none when the transform shears or is not finite.
[[nodiscard]] std::optional<XfrmBox> box_of(const geom::Rect& rect, const geom::Affine& transform);

}  // namespace vt::pptx
