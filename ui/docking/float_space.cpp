/*
 * Records the measured height of a panel body and decides whether it fitted the room it had.
 */
#include "ui/docking/float_space.h"

#include <cmath>

namespace vt::ui::docking {

std::size_t FloatSpace::record_content(bool reuse, std::size_t index, std::string_view panel, float height,
                                       float available) {
  if (!std::isfinite(height) || height < 0.0f) height = 0.0f;
  const bool fits = height < available - 1.0f;
  if (reuse && index < content_heights.size() && content_heights[index].panel == panel) {
    ContentHeight& e = content_heights[index];
    // A body that fitted at 100, then is squeezed to 90 in a room of 90, stays fitting because its
    // old 100 is not below 89.
    if (fits) e.fits = true;
    else if (!(e.fits && e.height >= available - 1.0f)) e.fits = false;
    e.height = height;
    return index;
  }
  content_heights.push_back({PanelId(panel), height, fits});
  return content_heights.size() - 1;
}

}  // namespace vt::ui::docking
