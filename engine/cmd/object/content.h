#pragma once
// What a frame holds and how its text is set: the content type, the text-frame options with the
// frame's own baseline grid and the fixed-width fit, and the document's primary story.

#include <optional>

#include "base/json_fwd.h"
#include "doc/doc_settings.h"
#include "doc/text_frame.h"
#include "engine/command.h"

namespace vt::engine::cmd::object {

[[nodiscard]] CmdResult content_type(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult text_frame_options(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult primary_text_frame(Session& session, const base::json::Value& params);

/// The "baselineGrid" argument as read: each field none when not given.
struct GridArgs {
  std::optional<double> start;
  std::optional<double> increment;
  std::optional<doc::FrameGridRelative> relative_to;
};

/// None leaves the frame's grid; a null argument (`remove`) drops it; otherwise the given fields
/// over the frame's own grid, or over the document's when the frame has none.
struct GridChange {
  bool given = false;
  bool remove = false;
  GridArgs fields;
};

void apply_custom_frame_grid(doc::TextFrameOptions& options, const GridChange& change,
                             const doc::BaselineGrid& document_grid);

}  // namespace vt::engine::cmd::object
