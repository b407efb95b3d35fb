#pragma once
// Family "media": placed video and sound. `place_media` is the media branch of "file.place": the
// file becomes an asset held whole (its bytes are read once and shared, like a placed graphic's)
// and a frame plays it; "media.options" sets playback and the poster image, "media.get" reports.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "engine/command.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::media {

/// A new video frame's size in points, and a new sound frame's.
inline constexpr double k_video_width = 320.0, k_video_height = 180.0;
inline constexpr double k_sound_width = 200.0, k_sound_height = 48.0;

/// "file.place" of a video or sound file named `name` of MIME type `mime`: into the frame "frame"
/// or the first selected empty or graphic frame at that frame's own size, else a new frame of
/// "width" × "height" at "x", "y" (the first page's margin corner) on "spread". The frame is then
/// the selection. Answers {id, asset, media: true}.
CmdResult place_media(Session& session, const base::json::Value& params, std::string name, std::string mime,
                      std::vector<std::uint8_t> bytes, std::optional<std::string> path);

std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::media
