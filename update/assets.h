#pragma once
// Release file names and the one file that fits a platform. A name reads
// "<stem>-<version>-<system>-<processor><ending>", the ending telling the package kind; the
// version text may itself hold "-" and must be a version beginning with a digit.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "update/release.h"

namespace vt::update {

enum class System : std::uint8_t { windows, macos, linux, freebsd };
enum class Processor : std::uint8_t { x64, x86, arm64, riscv64 };

struct Platform {
  System system;
  Processor processor;
  /// "macOS" whatever the processor; otherwise the system and the processor, as "Linux x64".
  [[nodiscard]] std::string label() const;
  friend bool operator==(const Platform&, const Platform&) = default;
};

/// The platform this program was built for.
[[nodiscard]] Platform this_platform() noexcept;

enum class PackageKind : std::uint8_t {
  installer, portable, disk_image, appimage, deb, rpm, arch, flatpak, tarball
};
/// The kind a standalone copy of this build is updated from.
inline constexpr PackageKind k_this_package_kind = PackageKind::tarball;

/// As messages name it: "Tarball (.tar.gz)".
[[nodiscard]] std::string_view label(PackageKind kind) noexcept;
/// The end of the file name that tells the kind: ".tar.gz".
[[nodiscard]] std::string_view ending(PackageKind kind) noexcept;

/// The platform tags that fit `platform`, most preferred first; none for a platform no release
/// is built for.
[[nodiscard]] std::span<const std::string_view> platform_tags(Platform platform) noexcept;

/// What a well-formed file name says.
struct AssetName {
  std::string stem;
  std::string version;
  /// "<system>-<processor>" as written in the name.
  std::string tag;
  PackageKind kind;
  friend bool operator==(const AssetName&, const AssetName&) = default;
};

/// The name read with the first stem that applies and gives a version beginning with a digit, or
/// none (an unknown ending, no stem, too few parts).
[[nodiscard]] std::optional<AssetName> parse_asset_name(std::string_view name, std::span<const std::string> stems);

struct PickedAsset {
  const Asset* asset;
  PackageKind kind;
};

/// The release's file for `platform`: the first kind of `kinds` that has one, with the platform's
/// most preferred tag, the release's first such asset. None when nothing fits.
[[nodiscard]] std::optional<PickedAsset> pick_asset(const Release& release, std::span<const std::string> stems,
                                                    Platform platform, std::span<const PackageKind> kinds);

}  // namespace vt::update
