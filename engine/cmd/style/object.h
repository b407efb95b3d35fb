#pragma once
// Object styles: creating one (from the selection and effect settings), editing its effects
// (items that matched the old effects follow), applying it (with its paragraph style over whole
// stories), and clearing the overrides of items against their styles.

#include <array>
#include <expected>
#include <optional>
#include <string_view>

#include "base/json_fwd.h"
#include "doc/effects.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::style {

/// The effects a command's arguments may also give at the top level, in the order they are read.
inline constexpr std::array<std::string_view, 9> k_effect_keys = {
    "dropShadow", "feather", "innerShadow", "outerGlow", "innerGlow", "bevel", "satin", "gradientFeather",
    "directionalFeather"};

/// The effects `base` becomes under the arguments' "effects" object and top-level effect keys (a
/// top-level key replaces the same key of "effects" whole), merged field by field into the stored
/// form of `base`, then checked and clamped as the object commands check effects. None when the
/// arguments set no effect; the parameter error of `id` for an "effects" that is neither an object
/// nor null ("`effects` must be an object or null"), a value of the wrong type ("effects: {}") or a
/// number that is not finite ("{} must be a finite number").
[[nodiscard]] std::expected<std::optional<doc::Effects>, EngineError> effects_param(std::string_view id,
                                                                                   const base::json::Value& params,
                                                                                   const doc::Effects& base);

[[nodiscard]] CmdResult create_object(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult edit_object(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult apply_object(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult clear_object_overrides(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::style
