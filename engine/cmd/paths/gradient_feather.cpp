/*
 * Each target's effects are copied, overlaid with the parameters given, checked and only then
 * stored. Settings not given keep the target's own values, except that the feather is switched on
 * unless "on" says otherwise.
 */
#include "engine/cmd/paths/feather.h"

#include "base/json.h"

#include <cmath>

#include "base/numeric.h"
#include "engine/cmd/object/effects.h"
#include "engine/cmd/object/transform.h"
#include "engine/cmd/paths/paths.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::paths {
namespace json = base::json;

CmdResult gradient_feather(Session& session, const json::Value& params) {
  static constexpr std::string_view k_id = "object.gradientFeather";
  // 1.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  const auto number = [&](std::string_view key) -> std::optional<double> {
    // The key is tested before it is read, so indexing only meets a key that exists.
    if (!params.is_object() || !params.contains(key) || !params[std::string(key)].is_number()) return std::nullopt;
    return params[std::string(key)].get<double>();
  };
  const std::optional<geom::Point> from = point_param(params, "from");
  const std::optional<geom::Point> to = point_param(params, "to");
  // 2.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    for (const doc::ItemId target : *ids) {
      // 2.1, 2.2
      const auto placed = spread_xf(d, target);
      if (!placed) continue;
      doc::Effects e = d.item(target)->effects;
      doc::GradientFeather& g = e.gradient_feather;
      // 2.3 to 2.6
      g.on = bool_or(params, "on", true);
      g.radial = bool_or(params, "radial", g.radial);
      if (auto angle = number("angle")) {
        g.angle = *angle;
        // A stored drag vector gives way to a new angle; a drag in the same call sets it again
        // below.
        g.vector.reset();
      }
      // Percentages become fractions: 25 is stored as 0.25, and 150 as 1.
      if (auto v = number("start")) g.start = static_cast<float>(base::clamp_num(*v / 100.0, 0.0, 1.0));
      if (auto v = number("end")) g.end = static_cast<float>(base::clamp_num(*v / 100.0, 0.0, 1.0));
      // 2.7
      if (from && to) {
        if (!object::invertible(placed->second)) return std::unexpected(bad(k_id, object::k_not_invertible));
        const geom::Affine inv = placed->second.inverse();
        // The drag is given on the spread, so each target gets the same line in its own
        // coordinates.
        const geom::Point a = inv * *from, b = inv * *to;
        // A drag of almost no length has no direction, so it leaves the vector alone.
        if (std::hypot(b.x - a.x, b.y - a.y) > 1e-6) g.vector = std::array<double, 4>{a.x, a.y, b.x, b.y};
      }
      // 2.8
      auto checked = object::checked_effects(e, k_id);
      if (!checked) return std::unexpected(std::move(checked.error()));
      d.update_item(target, [&](doc::Item& it) { it.effects = std::move(*checked); });
    }
    // 3.
    return json::Value{{"changed", ids->size()}};
  });
}

}  // namespace vt::engine::cmd::paths
