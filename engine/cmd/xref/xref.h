#pragma once
// Family "xref": text anchors and the cross-references pointing at them. The anchors and references
// live in the stories as marks with records; what a reference shows is computed by composition
// (compose/xref.h) whenever it is needed and never stored.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "engine/command.h"

namespace vt::engine::cmd::xref {

/// The anchor a new cross-reference points at: "anchor" by id, else the first paragraph (stories in
/// id order) whose text holds "paragraph", else "story" + "para"; a named paragraph's opening
/// anchor is reused or a new one made there. Errors are "xref.insert"'s invalid parameters.
[[nodiscard]] std::expected<std::uint64_t, EngineError> destination(doc::Document& d, const base::json::Value& params);

/// None with a text insertion point or selection outside table cells and notes, else the reason.
[[nodiscard]] std::optional<std::string> in_story_text(const Session& session);

/// "xref.insert", "anchor.create", "xref.list", "anchor.list", "xref.formats",
/// "xref.defineFormat", "xref.setFormat".
[[nodiscard]] std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::xref
