#pragma once
// What the export family's commands share beside the PDF production: writing an export's file and
// the availability of "file.exportText".

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::export_::formats {

/// The bytes written atomically after the automation write-access check; the writer's text
/// ("{path}: {error}" or the refusal) as a plain message on failure, the file untouched.
[[nodiscard]] std::expected<void, EngineError> write_file(const std::string& path, std::span<const std::uint8_t> bytes);

/// Available when a story is being edited or a text frame is selected, else "edit text or select a
/// text frame".
[[nodiscard]] std::optional<std::string> has_story_target(const Session& session);

}  // namespace vt::engine::cmd::export_::formats
