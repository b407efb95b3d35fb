#pragma once
// Moving, resizing, turning, slanting, mirroring and scaling page objects, the transform panel,
// and how one object takes an affine map (baked into its path or composed into its transform).
//
// Nested objects are measured on the spread: a selection's box is the union of each target's
// bounds through its enclosing groups (P·bounds), a change A is built in spread coordinates and a
// target's transform T becomes P⁻¹·A·P·T, so mixed selections of top-level and nested objects turn
// about one point and a mirrored group does not reverse a rotation. Top-level objects (P the
// identity) get exactly the change built.
//
// Every edit here refuses, changing nothing, when it would need the inverse of a transform whose
// determinant is below 1e-12 in magnitude, and when a changed object's geometry, gradient vectors,
// wrap outline or stroke weight would leave the finite numbers (which the document reader refuses).

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "doc/item.h"
#include "engine/engine_error.h"
#include "geom/affine.h"
#include "geom/rect.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::object {

inline constexpr std::string_view k_not_invertible = "the object's transform can't be inverted";
inline constexpr std::string_view k_not_finite = "the position and size must stay finite numbers";

// [SECTION] Shared operations (transform.cpp)
/// The union of the targets' bounds on the spread (each through its enclosing groups); ids naming
/// no item are skipped; [0, 0, 0, 0] when none is found.
[[nodiscard]] geom::Rect union_bounds(const doc::Document& document, std::span<const doc::ItemId> ids);
/// (x, y) through the inverse of T's linear part; unchanged when that cannot be inverted or gives
/// a number that is not finite.
[[nodiscard]] geom::Vec2 linear_inverse(const geom::Affine& t, geom::Vec2 v);
/// The determinant is finite and at least 1e-12 in magnitude, and every coefficient finite.
[[nodiscard]] bool invertible(const geom::Affine& t);
/// A map built in spread coordinates as the same map in the coordinates of the parent P: P⁻¹·A·P;
/// none when P cannot be inverted.
[[nodiscard]] std::optional<geom::Affine> in_parent(const geom::Affine& p, const geom::Affine& a);
/// The enclosing groups' transform of the item; the identity when it cannot be located.
[[nodiscard]] geom::Affine parent_of(const doc::Document& document, doc::ItemId id);
/// The item and everything it holds have finite geometry, gradient vectors, wrap outlines and
/// stroke weights.
[[nodiscard]] bool finite_item(const doc::Item& item);
/// The refusal of command `id` when a target of the list ended up not finite.
[[nodiscard]] std::expected<void, EngineError> check_finite(const doc::Document& document,
                                                            std::span<const doc::ItemId> ids, std::string_view id);
/// A reference point: an unsigned whole JSON number, at most `limit` when given; else `fallback`.
[[nodiscard]] std::uint64_t ref_param(const base::json::Value& params, std::optional<std::uint64_t> limit,
                                      std::uint64_t fallback);
/// √|sx·sy|, by the square roots of each when the product leaves the finite numbers.
[[nodiscard]] double stroke_factor(double sx, double sy);
/// The parameters hold an "ids" or an "id" key, whatever its value.
[[nodiscard]] bool names_ids(const base::json::Value& params);

/// Applies M (no translation) about reference point "ref" (default 4, above 8 gives 8) of the
/// targets' box on the spread; command `id` names the refusals. Null.
[[nodiscard]] CmdResult apply_about_ref(Session& session, const base::json::Value& params, const geom::Affine& m,
                                        std::string_view id);
/// Moves what each target frame holds by (dx, dy) on the spread; {"moved", "ids"}.
[[nodiscard]] CmdResult move_content(Session& session, std::span<const doc::ItemId> ids, double dx, double dy);

// [SECTION] The commands (transform.cpp)
[[nodiscard]] CmdResult transform_move(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult transform_resize(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult transform_rotate(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult transform_shear(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult transform_flip(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult transform_scale(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult clear_transformations(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult transform_again(Session& session, const base::json::Value& params);

// [SECTION] One object taking a map (scale.cpp). False, changing nothing, when the object's
// transform cannot be inverted and the change needs it.
/// Maps the item's path, custom wrap outline and gradient vectors through X (its own coordinates).
void bake(doc::Item& item, const geom::Affine& x);
/// Scales the item by M (its parent's coordinates): bakes a frame or line, composes into a text
/// frame's or group's transform.
[[nodiscard]] bool scale_item(doc::Item& item, const geom::Affine& m, bool scale_strokes, double f);
/// Stroke weights times k, through group content to any depth.
void scale_weights(doc::Item& item, double k);
/// Scales the item with that id, with its text when it is a simple text frame; true when the id
/// names no item.
[[nodiscard]] bool scale_object(doc::Document& document, doc::ItemId id, const geom::Affine& m, bool scale_strokes,
                                double f);
/// Sizes, indents and spacing of the story scaled by sx horizontally and sy vertically, as overrides;
/// false, changing nothing, when a value would leave the finite numbers.
[[nodiscard]] bool scale_text_frame(doc::Story& story, const doc::Styles& styles, double sx, double sy);
/// Bakes the local map into a container and fixes each side whose size changed.
[[nodiscard]] bool resize_container(doc::Item& item, const geom::Affine& m);

// [SECTION] The transform panel (panel.cpp)
/// The base B and the measured transform B·T of the item; none when the id names no item.
[[nodiscard]] std::optional<std::pair<geom::Affine, geom::Affine>> measured_xf(const doc::Document& document,
                                                                               doc::ItemId id, bool totals);
[[nodiscard]] CmdResult transform_set(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult transform_info(Session& session, const base::json::Value& params);
/// Rotation, shear and scale of the targets set about reference point `ref`.
[[nodiscard]] CmdResult transform_values(Session& session, const base::json::Value& params,
                                         std::span<const doc::ItemId> ids, std::uint64_t ref);
/// Content mode of "transform.set": the placed graphics inside the target frames.
[[nodiscard]] CmdResult transform_content(Session& session, const base::json::Value& params,
                                          std::span<const doc::ItemId> ids);

}  // namespace vt::engine::cmd::object
