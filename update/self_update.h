#pragma once
// How this copy of the program was installed and how it replaces itself with a release: a
// standalone executable in a folder its user owns is replaced from the release's gzip tarball by
// one rename, then started again once this process has ended. AppImages, copies under a system
// prefix and development builds are not updated in place (the prompt offers the download instead);
// nothing here ever asks for more rights than the user has. Application bundles belong to the
// other desktop system and are never recognised here.

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "update/assets.h"
#include "update/install.h"
#include "update/paths.h"
#include "update/release.h"

namespace vt::update::self_update {

/// The installation kinds; only `standalone` is ever recognised on this system.
enum class Kind : std::uint8_t { bundle, standalone, windows_installer, portable, appimage, system_package, flatpak };

struct Install {
  Kind kind = Kind::standalone;
  std::filesystem::path path;
  friend bool operator==(const Install&, const Install&) = default;
};

/// The package kind each installation kind is updated from.
[[nodiscard]] PackageKind package_kind(Kind kind) noexcept;

/// Set to anything, it lets a development build update itself.
inline constexpr std::string_view k_dev_var = "PLAIT_UPDATE_DEV";
/// The build tool's file that marks a build folder.
inline constexpr std::string_view k_build_marker = "CMakeCache.txt";
/// Folders whose copies belong to the system's package manager.
inline constexpr std::array<std::string_view, 2> k_system_prefixes = {"/usr", "/opt"};
inline constexpr std::string_view k_record_name = "self-update.txt";
/// The relaunch script waits this many tenths of a second at most.
inline constexpr int k_relaunch_steps = 600;

/// The installation of the executable at `exe`: standalone when it is a regular file in a folder
/// the user owns and may write, outside the system prefixes and outside a build folder (unless
/// `k_dev_var` is set); none for an AppImage (`APPIMAGE` set) and everything else.
[[nodiscard]] std::optional<Install> detect(const App& app, const std::filesystem::path& exe);
/// `detect` for /proc/self/exe.
[[nodiscard]] std::optional<Install> current(const App& app);
[[nodiscard]] bool is_self_updating(const App& app);

/// Limits of the release archive's reading.
struct ArchiveLimits {
  /// The archive's listed size; the entries may add up to `k_expansion` times it.
  std::uint64_t listed_size = 0;
  [[nodiscard]] std::uint64_t content_cap() const;
};
inline constexpr std::uint64_t k_expansion = 8;
inline constexpr std::size_t k_max_entries = 4096;

/// Reads a gzip tarball and hands the program's bytes to `out`: the first regular entry at
/// "bin/<stem>", ending in "/<stem>" or named "<stem>". The whole archive is read, and refused when
/// an entry escapes its folder (an absolute path, a ".." part, a link leading out), is a device
/// node, a pipe or a socket, has the setuid or setgid bit, or when the entries pass the limits.
/// `out` may answer false to stop with "could not extract binary: {reason}".
using Sink = std::function<std::expected<void, std::string>(std::span<const std::uint8_t>)>;
[[nodiscard]] std::expected<void, std::string> read_program(std::span<const std::uint8_t> archive,
                                                            std::string_view stem, const ArchiveLimits& limits,
                                                            const Sink& out);
[[nodiscard]] std::expected<void, std::string> read_program(const std::filesystem::path& archive,
                                                            std::string_view stem, const ArchiveLimits& limits,
                                                            const Sink& out);

/// The program of `archive` written to ".<name>.update" beside `exe` (made `O_EXCL|O_NOFOLLOW`),
/// made 0755, flushed and renamed over `exe`; nothing else is touched.
[[nodiscard]] std::expected<void, std::string> replace_standalone(const std::filesystem::path& archive,
                                                                  const std::filesystem::path& exe, const App& app,
                                                                  const ArchiveLimits& limits);

/// The script `relaunch_after_exit` runs: the pid, the number of tenths of a second to wait and the
/// command are its arguments.
inline constexpr std::string_view k_relaunch_script =
    "pid=$1; steps=$2; shift 2; i=0; "
    "while kill -0 \"$pid\" 2>/dev/null && [ $i -lt \"$steps\" ]; do sleep 0.1; i=$((i+1)); done; "
    "if kill -0 \"$pid\" 2>/dev/null; then exit 0; fi; exec \"$@\"";

/// Starts `command` once process `pid` has ended; gives up, starting nothing, when it still runs
/// after `steps` tenths of a second. The waiting script's process id.
[[nodiscard]] std::expected<pid_t, std::string> relaunch_after_exit(std::string_view stem, pid_t pid,
                                                                   const std::vector<std::string>& command,
                                                                   int steps = k_relaunch_steps);

/// What only tests change.
struct Hooks {
  /// The process the relaunch waits for; 0: this one.
  pid_t pid = 0;
  int relaunch_steps = k_relaunch_steps;
};

/// Installs `release` over `install`: the version compared, the platform's tarball chosen and bound
/// to the version, downloaded against the signed list, the before-install veto asked, the record
/// written, the copy replaced and the relaunch scheduled. Nothing is written before the list's
/// signature holds.
[[nodiscard]] std::expected<void, std::string> update(
    const App& app, const Install& install, const Release& release, Platform platform, install::Job& job,
    const std::function<std::expected<void, std::string>()>& before_install, std::string_view version_text,
    const Hooks& hooks = {});

}  // namespace vt::update::self_update
