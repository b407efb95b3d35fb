#pragma once
// Whole tables made and unmade in a story: created at the insertion point, converted from the
// selected paragraphs and back, and deleted with their paragraph. Conversions move the text as
// slices, so notes, anchored frames, index and cross-reference marks and text anchors travel with
// their records, formatting and ids.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/json_fwd.h"
#include "doc/story.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::table {

[[nodiscard]] CmdResult insert(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult convert_from_text(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult convert_to_text(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult delete_table(Session& session, const base::json::Value& params);

/// The offset of the mark of the table with the key: in the first paragraph naming the key, none
/// when that paragraph lost its mark or no paragraph names it. Reads only the piece holding it.
[[nodiscard]] std::optional<std::size_t> table_mark(const doc::Story& story, std::uint64_t key);

}  // namespace vt::engine::cmd::table
