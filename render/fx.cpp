#include "render/fx.h"

#include <cmath>

#include "base/numeric.h"
#include "render/renderer.h"

namespace vt::render {

double fx::outset(const doc::Item& item) {
  const auto& e = item.effects;
  double reach = 0;
  if (e.drop_shadow.on)
    reach = base::max_num(reach, std::abs(e.drop_shadow.distance) + 1.6 * std::abs(e.drop_shadow.size) + 1);
  if (e.outer_glow.on) reach = base::max_num(reach, 1.6 * std::abs(e.outer_glow.size) + 1);
  return reach;
}

double effect_outset(const doc::Item& item) { return fx::outset(item); }

}  // namespace vt::render
