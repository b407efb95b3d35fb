#pragma once
// Transparency effects: the seven single-effect commands and the basic feather (through
// `set_effects`), "object.effects" (every effect at once, with opacity, blend mode and the global
// light) and "object.globalLight".
//
// Two regimes bound the numbers. The single-effect commands check with `Effects::sanitized` and
// keep angles as given; "object.effects" checks with `sanitize_effects`, which also normalises
// angles. Both keep distances, sizes, widths and the bevel's depth within 0 to `k_effect_length_limit`
// points, so no effect reaches past what the cull, damage and export rectangles can hold.
// "object.effects" passes over locked items; the single-effect commands change them.

#include <functional>
#include <string_view>

#include "base/json_fwd.h"
#include "doc/effects.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::object {

inline constexpr double k_effect_length_limit = 10000.0;

/// Into −180 (included) to 180 (excluded); the remainder keeps the dividend's sign first.
[[nodiscard]] double normalize_angle(double degrees);
/// Clamps every number of the set into its range and normalises its angles; the first value that
/// is not finite fails with the parameter error of "object.effects", "values must be finite".
[[nodiscard]] std::expected<void, EngineError> sanitize_effects(doc::Effects& effects);
/// `Effects::sanitized` with lengths held to the limit: the check of the single-effect commands
/// and the gradient feather, whose failures are parameter errors of command `id`.
[[nodiscard]] std::expected<doc::Effects, EngineError> checked_effects(const doc::Effects& effects,
                                                                       std::string_view id);

using EffectsChange = std::function<void(doc::Effects&)>;
/// One edit applying `change` to the effects of every target, locked ones included, each checked
/// by `checked_effects`. {"changed": the number of targets}.
[[nodiscard]] CmdResult set_effects(Session& session, const base::json::Value& params, std::string_view id,
                                    const EffectsChange& change);

[[nodiscard]] CmdResult drop_shadow(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult inner_shadow(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult outer_glow(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult inner_glow(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult bevel(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult satin(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult directional_feather(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult feather(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult effects_all(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult global_light(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::object
