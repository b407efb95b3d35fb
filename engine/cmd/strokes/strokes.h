#pragma once
// The strokes family: the document's named stroke styles (dash patterns, dots, stripes), listed,
// made and deleted. A stroke names its style; `Document::stroke_kind` resolves the name wherever a
// stroke is drawn or exported, and a name the list lacks draws solid, so deleting a style leaves
// the objects alone and a new style of that name takes them back.

#include <expected>
#include <string>
#include <vector>

#include "base/json_fwd.h"
#include "doc/paint.h"
#include "engine/command.h"

namespace vt::engine::cmd::strokes {

/// The 3 declarations in registry order, a new list on every call.
[[nodiscard]] std::vector<CommandSpec> specs();

/// The stroke type "strokeStyle.new" makes of its parameters, checked in the order type, then
/// pattern or bands; the refusal is the command's reason.
[[nodiscard]] std::expected<doc::StrokeType, std::string> style_kind(const base::json::Value& params);

}  // namespace vt::engine::cmd::strokes
