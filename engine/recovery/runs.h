#pragma once
// The recovery folder: one run folder per running instance inside a recovery root, each holding a
// "lock" file that its process keeps locked (`flock`, exclusive) for its whole life. A folder whose
// lock can be taken belongs to an instance that has ended; its copies are taken over by the next.
//
// Layout: root/"run-{pid}-{attempt}" (0700, attempts 0 to 63) with "lock" (0600, the marker
// "{pid}:{counter}:{nanoseconds}"), and per unsaved document "{uid}.vellumtrove" with its sidecar
// "{uid}.json". The root and the run folders must belong to this user and be writable by nobody
// else: entries planted there are reopened, and a sidecar's path becomes a save target.
//
// `RUNS` (the run folders this process holds) and `WRITTEN` (entries it wrote into, or took from,
// other folders) are process-wide, each behind a mutex of its own; no code holds both at once.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "engine/engine_error.h"
#include "engine/recovery/posix.h"

namespace vt::engine {
struct DocState;
}

namespace vt::engine::recovery {

using Path = std::filesystem::path;
using Outcome = std::expected<void, EngineError>;
template <class T>
using Result = std::expected<T, EngineError>;

inline constexpr std::size_t k_run_attempts = 64;
inline constexpr std::size_t k_max_marker_bytes = 128;
inline constexpr std::string_view k_lock_name = "lock";
inline constexpr std::string_view k_run_prefix = "run-";
inline constexpr std::string_view k_staging_prefix = ".vellumtrove-recovery-";
inline constexpr std::string_view k_staging_suffix = ".tmp";

/// The default recovery root: "vellumtrove/Recovery" in `$XDG_CONFIG_HOME`, else in "~/.config"
/// (an empty or relative value counts as unset); none without either.
[[nodiscard]] std::optional<Path> default_dir();

/// This process's run folder in the root, made and locked on the first call for that root.
[[nodiscard]] Result<Path> run_dir(const Path& root);

/// A new "lock" file in the folder (exclusive, 0600) holding a fresh marker, flushed; not locked yet.
[[nodiscard]] Result<posix::Fd> new_lock(const Path& folder);
/// The marker behind the handle; "invalid recovery lock marker" past 128 bytes.
[[nodiscard]] Result<std::string> lock_marker(int fd);
/// Success when folder/"lock" is still the very file behind `fd` (same device, inode and marker).
[[nodiscard]] Outcome validate_lock(const Path& folder, int fd);
/// True when the folder is one of this process's run folders, its lock checked or restored.
[[nodiscard]] Result<bool> relock(const Path& folder, bool just_created);

/// A folder checked before use.
struct Access {
  Path directory_key;
  bool own_run = false;
  [[nodiscard]] bool owns(std::uint64_t uid) const;
  void record(std::uint64_t uid) const;
  /// Removes (folder, uid) from `WRITTEN`.
  void forget(std::uint64_t uid) const;
};
/// `relock`, then, for another folder, refuses one whose lock a live process holds.
[[nodiscard]] Result<Access> access(const Path& folder, bool just_created);

[[nodiscard]] Result<Path> directory_key(const Path& folder);
[[nodiscard]] bool same_directory(const Path& a, const Path& b);
/// A real folder: not a symbolic link, not anything else.
[[nodiscard]] Outcome validate_recovery_dir(const Path& path);
/// `validate_recovery_dir`, and the folder belongs to this user and is writable by nobody else.
[[nodiscard]] Outcome validate_private_dir(const Path& path);
/// Makes the folder (and its parents) 0700 when missing; true when made now.
[[nodiscard]] Result<bool> secure_recovery_dir(const Path& path);
[[nodiscard]] Outcome sync_recovery_dir(const Path& folder);

/// The root of the run whose folder this is, when this process holds it.
[[nodiscard]] std::optional<Path> run_root(const Path& run_folder);
/// The path is a recovery root this process made a run in, or a "run-" folder directly inside one.
[[nodiscard]] bool in_recovery_root(const Path& folder);

/// Moves the copies of ended runs (and loose copies in the root) into this run folder.
void take_over(const Path& run_folder);
/// Moves every copy of `source` into `target` under new ids; a copy that cannot move stays.
void move_entries(const Path& source, const Path& target);
/// Removes a run folder that holds nothing but its lock, stray sidecars and staging files.
void remove_emptied(const Path& folder);

/// The ids named by "{id}.vellumtrove" or "{id}.json" files in the folder.
[[nodiscard]] Result<std::set<std::uint64_t>> occupied_uids(const Path& folder);
/// Gives the document an id outside `in_use` and adds it there.
[[nodiscard]] Outcome reserve_uid(DocState& state, std::set<std::uint64_t>& in_use);

struct EntryFiles {
  Path document;
  Path sidecar;
};
[[nodiscard]] EntryFiles files(const Path& folder, std::uint64_t uid);

/// The id a file name stands for when its stem is an unsigned 64-bit decimal (a leading "+"
/// allowed) and its extension is `extension`.
[[nodiscard]] std::optional<std::uint64_t> entry_uid(std::string_view name, std::string_view extension);

}  // namespace vt::engine::recovery
