#pragma once
// Composed lines for the tests of what reads them: 8 above and 2 below the baseline, leading 12.

#include <cstdint>

#include "compose/composed.h"

namespace vt::compose::testing {

inline Line line(std::uint64_t para, std::uint32_t column, double baseline, double x0, double x1) {
  Line l;
  l.para = para;
  l.column = column;
  l.baseline = baseline;
  l.ascent = 8;
  l.descent = 2;
  l.leading = 12;
  l.x0 = x0;
  l.x1 = x1;
  l.end_x = x1;
  return l;
}

}  // namespace vt::compose::testing
