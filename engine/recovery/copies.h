#pragma once
// Recovery copies of the session's unsaved documents: written into a recovery folder, listed,
// reopened as unsaved documents and removed once they are no longer needed.
//
// An entry is "{uid}.vellumtrove" (the native file without a preview) and its sidecar "{uid}.json"
// ({"path","saved","title"}, compact). Each is published through a 0600 staging file that is
// flushed, renamed into place (replacing only an entry this process owns) and followed by a flush
// of the folder, so a copy is either the old one or the new one, never half of either.
//
// A save is planned on the interface thread (checks, clean documents' entries removed, the values
// to write taken: shared, immutable), written anywhere (`write_plan` touches no session state) and
// settled on the interface thread again, where a document saved or closed meanwhile loses the copy
// just written.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "base/shared.h"
#include "doc/document.h"
#include "engine/recovery/runs.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::recovery {

/// Writes `bytes` to `target` through a staging file in its folder.
[[nodiscard]] Outcome publish_recovery_file(const Path& target, std::string_view bytes, bool replace);

/// The folder's `Access`, after refusing a folder that another reopened document came from and
/// one holding entries this run did not write under the ids about to be written.
[[nodiscard]] Result<Access> prepare_save(const Session& session, const Path& folder);

/// One document's copy as planned.
struct Copy {
  std::uint64_t uid = 0;
  base::Shared<doc::Document> value;
  std::optional<Path> path;
  std::string title;
};

/// A save checked and ready to write.
struct Plan {
  Path folder;
  Access access;
  std::vector<Copy> copies;
  /// The documents remember the folder as a place of theirs.
  bool track = false;
};

/// What writing a plan did: the ids whose copy reached the folder, then the first error, if any.
struct Written {
  std::vector<std::uint64_t> uids;
  std::optional<EngineError> error;
};

/// Checks and plans a save of every unsaved document into the folder; entries of the clean
/// documents (and of the new-document preview) go now.
[[nodiscard]] Result<Plan> plan_save(Session& session, const Path& folder, bool track);
/// Serialises and publishes the plan's copies in order; stops at the first error.
[[nodiscard]] Written write_plan(const Plan& plan);
/// Records the places written; a copy of a document closed or saved since the plan is removed.
void settle(Session& session, const Plan& plan, const Written& written);

/// "file.recovery.save": the documents remember the folder; at most 16 places each.
[[nodiscard]] Result<std::size_t> save_tracked(Session& session, const Path& folder);
/// The engine's save after a fault: nothing remembered.
[[nodiscard]] Result<std::size_t> save(Session& session, const Path& folder);

/// The folder's copies ascending by id with their sidecars (an empty object when missing or
/// damaged); empty when the folder cannot be used. Never fails.
[[nodiscard]] std::vector<std::pair<std::uint64_t, base::json::Value>> list(const Path& folder);

/// Opens the folder's copies as unsaved documents, moving them into the session's folder.
[[nodiscard]] Result<std::vector<std::size_t>> open(Session& session, const Path& folder);
/// `open`, publishing through `publish` (tests stop it midway).
using Publisher = Outcome (*)(const Path& target, std::string_view bytes, bool replace);
[[nodiscard]] Result<std::vector<std::size_t>> open_with_publisher(Session& session, const Path& folder,
                                                                  Publisher publish);

/// Removes the entry when this process owns it. Never fails.
void discard(const Path& folder, std::uint64_t uid);
/// Removes the entries of the document at `index` from every place it tracks (and `folder`),
/// except those another open document tracks too. Never fails.
void discard_document(Session& session, std::size_t index, const std::optional<Path>& folder);

/// The sidecar a save writes; refuses a path that is not UTF-8 or a sidecar past the reader's cap,
/// naming the field.
[[nodiscard]] Result<std::string> sidecar_text(std::uint64_t uid, const std::optional<Path>& path,
                                               std::string_view title, std::uint64_t saved);

}  // namespace vt::engine::recovery
