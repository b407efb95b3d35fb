#pragma once
// prefs.json: the one way the shell reads the engine preferences at start and writes them at exit.
//
// A file that is there but cannot be used is renamed to "prefs.json.unreadable" (or the first free
// of "prefs.json.unreadable-2" … "-99"; a kept copy is never replaced) before anything can write
// over it, so a truncated or hand-broken file never costs the user the presets, lists and recent
// files it still holds. One wrong value sets the whole file aside, so the problem names its key. The writer
// goes through the atomic writer, so a crash or a full disk during the exit write leaves the previous file
// whole. The writer refuses whatever the reader would refuse, so a file it wrote always reads back equal.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "engine/prefs.h"

namespace vt::engine {

/// A longer file is not read; the writer refuses a longer text.
inline constexpr std::uint64_t k_max_prefs_file_bytes = std::uint64_t{4} << 20;
/// Appended to the name of a file that could not be used.
inline constexpr std::string_view k_unreadable_suffix = ".unreadable";
/// The last number of a kept copy ("prefs.json.unreadable-99"); with all taken, nothing is moved.
inline constexpr int k_last_unreadable_prefs_copy = 99;

/// What reading prefs.json gave.
struct PrefsLoad {
  /// The file's preferences, or the defaults when there was no usable file.
  Prefs prefs;
  /// Why the file was not used; none when it was read or did not exist.
  std::optional<std::string> problem;
  /// Where the unusable file now is.
  std::optional<std::filesystem::path> kept_aside;
  /// False when an unusable file could be neither read nor moved aside (every kept name taken
  /// included): writing the preferences to the same path would destroy it.
  bool may_save = true;
  /// Bytes read from the file: at most k_max_prefs_file_bytes + 1.
  std::uint64_t bytes_read = 0;
};

/// Reads a prefs.json text: at most k_max_prefs_file_bytes, one object, parsed with the depth
/// limit and with repeated keys refused, its default units passing `DefaultUnits::check`; the
/// recent files trimmed. A value of the wrong type is refused as "the key `{}` was refused: {}".
[[nodiscard]] base::json::Result<Prefs> read_prefs_text(std::string_view text);
/// The text the writer stores (two-space indented), or why it would not read back: a value the
/// text cannot carry, default units `DefaultUnits::check` refuses, or a text past the limit.
[[nodiscard]] std::expected<std::string, std::string> prefs_text(const Prefs& prefs);

/// Reads the file at `path` (opened close-on-exec, never a device or folder). A missing file gives
/// the defaults without a problem; an unusable one gives the defaults and is kept aside.
[[nodiscard]] PrefsLoad load_prefs_file(const std::filesystem::path& path);
/// Replaces the file at `path` through the atomic writer; on any failure the old file stays as it
/// was and the error text says why.
[[nodiscard]] std::expected<void, std::string> save_prefs_file(const std::filesystem::path& path, const Prefs& prefs);

}  // namespace vt::engine
