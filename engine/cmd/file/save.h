#pragma once
// Ending or resetting a document's life in the session: "file.save" and "file.saveAs" (one body),
// "file.saveACopy", "file.revert" and "file.close". A save keeps the document's path, its clean
// state and its crash-recovery copy consistent, and changes none of them unless the file was
// written whole: the atomic writer leaves the old file as it was on any failure.

#include <filesystem>
#include <optional>
#include <string>

#include "base/json_fwd.h"
#include "engine/command.h"

namespace vt::engine {
struct DocState;
}

namespace vt::engine::cmd::file::save {

/// The refusal of a save to `target` when it names the document's own file and another program has
/// changed that file since the document was opened or last saved (device, inode, size or
/// modification time differ); none otherwise, or when the file is gone.
[[nodiscard]] std::optional<std::string> changed_on_disk(const DocState& state, const std::filesystem::path& target);

/// "file.save" and "file.saveAs" {path?, overwrite?} → {path, bytes}; a save `changed_on_disk`
/// refuses is made only with "overwrite" true.
[[nodiscard]] CmdResult file_save(Session& session, const base::json::Value& params);
/// "file.saveACopy" {path} → {path, bytes}; the session is left as it was.
[[nodiscard]] CmdResult file_save_copy(Session& session, const base::json::Value& params);
/// "file.revert" → {path}: a new clean state read from the file, keeping the recovery id.
[[nodiscard]] CmdResult file_revert(Session& session, const base::json::Value& params);
/// "file.close" {index?} → null.
[[nodiscard]] CmdResult file_close(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::file::save
