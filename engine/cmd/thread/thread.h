#pragma once
// The thread family: "text.thread" links one frame after another (either of them may be a new
// frame drawn from a rectangle, and the story may then flow on over following and new pages),
// "text.unthread" breaks a thread after or before a frame, and "text.removeFromThread" takes one
// frame out of its thread. The document model does the threading and decides what may be
// threaded; this family finds the frames, refuses locked ones, makes new frames and reports the
// story.
//
// No text is ever dropped here: threading moves the second story's text onto the first (or keeps
// the second story when the first frame brings none), and breaking a thread leaves the text in the
// earlier frames' story, overset where they cannot hold it.
//
// "overset" is read from the composition of the document as the edit installed it (the session's
// cache keyed by the new value), so it is never the answer of an older value; without a composer
// it is null.

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "doc/ids.h"
#include "engine/command.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::thread {

/// The most pages autoflow from "text.thread" adds.
inline constexpr std::uint32_t k_autoflow_page_limit = 2000;

/// The 3 declarations in registry order, a new list on every call.
[[nodiscard]] std::vector<CommandSpec> specs();

/// The frame a command acts on: "frame" when it is an id, else the first selected text frame; it
/// must be an editable text frame. Refusals are parameter errors of `id`.
[[nodiscard]] std::expected<doc::ItemId, EngineError> frame_param(std::string_view id, const Session& session,
                                                                  const base::json::Value& params);

/// Refuses a missing item ("no such item {}") and one that is locked or on a locked layer (a
/// parameter error of `id`). A layer the document lacks counts as unlocked; hidden layers pass.
[[nodiscard]] std::expected<void, EngineError> check_editable(std::string_view id,
                                                              const doc::Document& document,
                                                              doc::ItemId item);

/// Whether the story's text runs past its frames in the active document as installed, from the
/// session's composition cache; none without a composer.
[[nodiscard]] std::optional<bool> overset(Session& session, doc::StoryId story);

}  // namespace vt::engine::cmd::thread
