#pragma once
// Tables inside text frames as native tables ("a:tbl" in a graphic frame), built from the
// composed fragments: the grid from the placed cells' edges, merged cells as spans, borders from
// the rules the composer drew and cell text through the paragraph writer.

#include <span>
#include <vector>

#include "compose/composed.h"
#include "geom/affine.h"

namespace vt::pptx {
class Exporter;
}

namespace vt::pptx::table {

/// Every table fragment of the frame under the transform (frame to slide).
void tables(Exporter& ex, const compose::FrameText& frame, const geom::Affine& transform, double scale, double opacity);
/// The finite values sorted, neighbours closer than 0.25 pt merged into the first of their run.
[[nodiscard]] std::vector<double> edges(std::span<const double> values);

}  // namespace vt::pptx::table
