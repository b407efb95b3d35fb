#pragma once
// Type on a path: a frame's text, composed on one straight line, bent along the frame's path into
// glyph outlines, one Bézier path per run style. Renderers fill each with its style's paint.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "compose/composed.h"
#include "doc/text_frame.h"
#include "fonts/outline.h"
#include "geom/affine.h"
#include "geom/bezpath.h"

namespace vt::compose {

/// One glyph set on the path: where it is in the lines, its outline (font units, y down) and the
/// transform that takes the outline onto the path.
struct PathGlyph {
  std::size_t line = 0;
  std::size_t glyph = 0;
  std::uint32_t style = 0;
  fonts::SharedPath outline;
  geom::Affine transform;
};

/// The visible glyphs with an outline that the path reaches, in line and glyph order. Each glyph's
/// reference point (its centre along the line, on the line's reference y for the alignment) lands
/// on the path at `start` plus that centre, turned by the path's tangent there.
[[nodiscard]] std::vector<PathGlyph> path_placements(std::span<const Line> lines, std::span<const RunStyle> styles,
                                                     const geom::BezPath& path, const doc::PathType& options);

struct StyledOutline {
  std::uint32_t style = 0;
  geom::BezPath outline;
};

/// The outlines of `path_placements`, gathered per run style in the order the styles are first met,
/// in the path's coordinates.
[[nodiscard]] std::vector<StyledOutline> path_glyphs(std::span<const Line> lines, std::span<const RunStyle> styles,
                                                     const geom::BezPath& path, const doc::PathType& options);

}  // namespace vt::compose
