#pragma once
// Clipping paths: a placed graphic traced by its transparency or its dark areas into the frame's
// own outline, and the clipping path record a graphic brings from an imported or stored document
// (reported, removed, or shown inverted or with its inside edges). Neither command makes a record.
// Pixels come through the `decode_pixmap` seam; tracing samples one pixel per cell of a mask of at
// most `k_trace_cells` cells a side, and asks the decoder for no more, so that neither its cost nor
// its memory grows with the image.

#include <cstdint>

#include "base/json_fwd.h"
#include "engine/command.h"

namespace vt::engine::cmd::object {

inline constexpr std::uint32_t k_trace_cells = 400;
/// Square cells: smaller outlines are dropped.
inline constexpr double k_trace_min_area = 4.0;

[[nodiscard]] CmdResult clipping_path(Session& session, const base::json::Value& params);

[[nodiscard]] CmdResult clipping_path_options(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::object
