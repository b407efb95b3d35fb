#pragma once
// What the update service knows of the program and the disk: the application record, the
// service's own data and cache folders (XDG, or beside the executable for a portable copy), the
// owner-only atomic writer of its small files, and the clock of its records.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt::update {

/// The application record: static data of the program, never changed.
struct App {
  std::string_view stem;
  std::string_view name;
  std::string_view description;
  std::string_view repository;
  std::span<const std::string_view> extra_stems;
  std::span<const std::string_view> extra_names;
  std::string_view publisher;
  /// A PNG file; none until the program ships its icon.
  std::optional<std::span<const std::uint8_t>> icon;
  std::optional<std::array<std::uint8_t, 3>> accent;

  /// `stem`, then `extra_stems`.
  [[nodiscard]] std::vector<std::string_view> stems() const;
  /// `k_bundle_prefix`, ".", `stem`.
  [[nodiscard]] std::string bundle_id() const;
};

/// The maker's reverse-domain prefix of bundle identifiers.
inline constexpr std::string_view k_bundle_prefix = "com.gessovar";

/// This program's record.
[[nodiscard]] const App& this_app();

/// The file beside the executable that makes a copy portable.
inline constexpr std::string_view k_portable_marker = "portable.txt";

/// The update service's two folders; neither is created here.
struct Paths {
  /// Holds the record of the last self-update.
  std::filesystem::path data;
  /// Holds `downloads`.
  std::filesystem::path cache;

  /// For the running executable (`for_exe`), or `per_user` when its path is unknown.
  [[nodiscard]] static std::expected<Paths, std::string> for_app(const App& app);
  /// "<name without blanks>Data/{data,cache}" beside a portable executable, else `per_user`.
  [[nodiscard]] static std::expected<Paths, std::string> for_exe(const App& app, const std::filesystem::path& exe);
  /// `name` inside the per-user data and cache folders.
  [[nodiscard]] static std::expected<Paths, std::string> per_user(std::string_view name);
  [[nodiscard]] std::filesystem::path downloads() const { return cache / "downloads"; }
  friend bool operator==(const Paths&, const Paths&) = default;
};

/// Replaces `path` with `bytes` through an owner-only temporary file beside it (".tmp" and six
/// letters or digits), flushed before the rename; the folder is not flushed.
[[nodiscard]] std::expected<void, std::string> write_atomic(const std::filesystem::path& path,
                                                           std::span<const std::uint8_t> bytes);

namespace folders {
/// $HOME, else the user database; none for an empty or missing one.
[[nodiscard]] std::optional<std::filesystem::path> home_dir();
/// $XDG_DATA_HOME when absolute, else ~/.local/share.
[[nodiscard]] std::optional<std::filesystem::path> data_local_dir();
/// $XDG_CACHE_HOME when absolute, else ~/.cache.
[[nodiscard]] std::optional<std::filesystem::path> cache_dir();
}  // namespace folders

/// Whole seconds since 1970 (0 before it), at most the largest signed 64-bit number.
[[nodiscard]] std::uint64_t now();

}  // namespace vt::update
