#pragma once
// Tools made by id, the JSON forms tools put into command parameters, and the session's seams
// that this library fills.

#include <memory>
#include <string_view>

#include "base/json_fwd.h"
#include "doc/item_lookup.h"
#include "engine/seams.h"
#include "engine/tool.h"
#include "geom/rect.h"

namespace vt::tools {

/// A new tool for the id; never fails. Ids without a tool of their own yet get a no-op tool holding
/// the id asked for (`engine::create`).
[[nodiscard]] std::unique_ptr<engine::Tool> create(std::string_view id);

/// [left, top, right, bottom].
[[nodiscard]] base::json::Value rect_json(const geom::Rect& r);
/// The reference's JSON form, as the "spread" parameter of commands reads it.
[[nodiscard]] base::json::Value spread_json(doc::SpreadRef spread);

/// Sets `create_tool` to `create` and `canvas_layout` to a layout kept for the last document value
/// and parents flag asked for. The kept entry holds that very value, so its storage cannot be
/// reused nor the value changed in place while it is kept: a new value always gets a new layout.
/// `content_grabbers` lists the selection tool's content grabbers.
void fill_tool_seams(engine::Seams& seams);

}  // namespace vt::tools
