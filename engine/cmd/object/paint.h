#pragma once
// Painting page items: fill, stroke, swapping and resetting both, opacity and blend mode, and
// copying one item's paint and effects onto others. With nothing targeted, fill, stroke, swap
// and default change the document's paint for new shapes instead.
//
// Locks are honoured unevenly on purpose: swap and default pass over locked items and items on
// locked layers (through `edit_unlocked`); fill, stroke, opacity and attribute matching change
// them like any other (through `set_flag`).

#include <functional>
#include <string_view>

#include "base/json_fwd.h"
#include "doc/doc_settings.h"
#include "engine/cmd/object/object.h"

namespace vt::engine::cmd::object {

/// A 64-bit JSON number as a 32-bit float: beyond the float range it becomes ±infinity (a plain
/// cast would be undefined there), so the checks that follow can name it as not finite.
[[nodiscard]] float to_f32(double v);

/// One edit changing the paint for new shapes; {"newObject": the four values after the change}.
[[nodiscard]] CmdResult set_new_object(Session& session, const std::function<void(doc::NewObjectColors&)>& change);
/// Refuses unless some selected item is editable; then one edit applying `change` to every target
/// that exists and neither it nor its layer is locked. {"changed": the items changed}.
[[nodiscard]] CmdResult edit_unlocked(Session& session, const base::json::Value& params, std::string_view id,
                                      const ItemChange& change);

[[nodiscard]] CmdResult fill(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult stroke(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult swap_fill_stroke(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult default_fill_stroke(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult opacity(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult match_attributes(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::object
