#pragma once
// Where the shell keeps its files: the settings folder (logs, ui.json, prefs.json, gpu.json) and the
// root of the recovery copies. VELLUMTROVE_CONFIG_DIR names the settings folder ("" means none at
// all); a "portable.txt" beside the program keeps everything in "VellumtroveData" next to it when
// that folder can be written; otherwise the system's usual per-user place.
//
// Nothing is cached: every call reads the environment and the file system afresh and repeats the
// portable write test, which creates the portable folder as a side effect. None of these calls
// fails: every problem becomes none or false.
//
// The usual places follow the XDG rule: a variable that is unset, empty or not an absolute path
// counts as absent, so a start from an odd environment never writes into the current folder.

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace vt::shell::profile {

using Path = std::filesystem::path;

inline constexpr std::string_view k_config_dir_variable = "VELLUMTROVE_CONFIG_DIR";
inline constexpr std::string_view k_portable_marker = "portable.txt";
inline constexpr std::string_view k_portable_folder = "VellumtroveData";
inline constexpr std::string_view k_recovery_folder = "Recovery";
/// The system this build runs on, as the folder rules name it.
inline constexpr std::string_view k_system_name = "linux";

/// The folder holding the running program's file; none when it cannot be found or has no parent.
[[nodiscard]] std::optional<Path> executable_dir();

/// `config_dir_with` for the running system and `executable_dir`.
[[nodiscard]] std::optional<Path> config_dir();

/// The settings folder: the override when set (none when empty), else the portable folder of
/// `program_dir`, else the usual place of `system_name` ("macos", "windows", any other: XDG).
[[nodiscard]] std::optional<Path> config_dir_with(std::string_view system_name,
                                                  const std::optional<Path>& program_dir);

/// The usual per-user settings folder of `system_name`; none when its variable is absent.
[[nodiscard]] std::optional<Path> usual_dir(std::string_view system_name);

/// The portable data folder when the marker exists and the folder can be written.
[[nodiscard]] std::optional<Path> portable_dir(const Path& program_dir);

/// The portable data folder when the marker file exists, writable or not. Beside an application
/// bundle ("X.app/Contents/MacOS") the marker and the data folder are looked for next to the bundle.
[[nodiscard]] std::optional<Path> marked_data_dir(const Path& program_dir);

/// Creates the missing folders of `dir`, from the top, each 0700 whatever the creation mask (the
/// settings hold recent files and granted folders); folders that exist are left as they are. An
/// error when `dir` is not a folder afterwards.
[[nodiscard]] std::error_code create_private_dirs(const Path& dir);

/// Creates `dir` with its parents (`create_private_dirs`) and writes and removes ".write-test-{pid}"
/// in it.
[[nodiscard]] bool writable(const Path& dir);

/// `unwritable_portable_dir_with` of `executable_dir`.
[[nodiscard]] std::optional<Path> unwritable_portable_dir();

/// The portable data folder that was asked for but cannot be written; none with the override set.
[[nodiscard]] std::optional<Path> unwritable_portable_dir_with(const std::optional<Path>& program_dir);

/// The recovery root the override (even empty) or portable mode gives; none otherwise.
[[nodiscard]] std::optional<Path> root_with(const std::optional<Path>& program_dir);

/// The recovery base: "Recovery" in `root`; none for an empty root; without a root, "Recovery" in
/// the running system's usual settings folder (none when that is absent).
[[nodiscard]] std::optional<Path> recovery_dir_with(const std::optional<Path>& root);

/// This run's own recovery folder inside the recovery base. When the run cannot be isolated, logs
/// "recovery is unavailable because this run cannot be isolated: {}" and gives none.
[[nodiscard]] std::optional<Path> recovery_dir();

}  // namespace vt::shell::profile
