#pragma once
// A published release and its files, the checksum list "SHA256SUMS.txt" that goes with them, the
// rule a downloaded file's name must pass before any path is made of it, and the streaming SHA-256
// a download is checked with. The list reader never fails: lines it cannot read are skipped.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "update/version.h"

namespace vt::update {

using Version = version::Version;

/// The release's checksum list, by its exact name.
inline constexpr std::string_view k_sums_name = "SHA256SUMS.txt";
/// The longest file name `valid_file_name` lets through.
inline constexpr std::size_t k_max_file_name_bytes = 200;
/// What `sha256_file` reads at a time.
inline constexpr std::size_t k_hash_chunk = std::size_t{256} << 10;

/// One downloadable file of a release.
struct Asset {
  std::string name;
  std::string url;
  /// A digest published with the asset itself.
  std::optional<std::string> sha256;
  /// As published; 0 when not given.
  std::uint64_t size = 0;
};

struct Release {
  std::string tag;
  std::optional<Version> version;
  std::vector<Asset> assets;
  /// The release's web page.
  std::string page_url;

  /// The first asset named exactly `k_sums_name`, or none.
  [[nodiscard]] const Asset* sums_asset() const;
  /// The version in standard form, else the tag.
  [[nodiscard]] std::string version_label() const;
};

/// Whether `name` may be used as a file name: UTF-8 of 1 to 200 bytes, not beginning with ".", with
/// no control character (C0, DEL, C1) and none of `"*/:<>?\|`.
[[nodiscard]] bool valid_file_name(std::string_view name);

/// One line of a checksum list: 64 lower-case hexadecimal characters and the name as written.
struct SumEntry {
  std::string digest;
  std::string name;
  friend bool operator==(const SumEntry&, const SumEntry&) = default;
};

/// The entries of a checksum list in the order of its lines, in either form of the common tools
/// ("digest  name" and "digest *name"); other lines, and names that fail `valid_file_name`, are
/// skipped. Duplicate names are all kept.
[[nodiscard]] std::vector<SumEntry> parse_sha256sums(std::string_view text);

/// The file's SHA-256 in lower-case hexadecimal, read `k_hash_chunk` bytes at a time, or
/// "couldn't read {path} ({reason})".
[[nodiscard]] std::expected<std::string, std::string> sha256_file(const std::filesystem::path& path);
/// Whether the file's digest equals `published` (64 characters, any letter case); a file that
/// can't be read compares false.
[[nodiscard]] bool matches_published(const std::filesystem::path& path, std::string_view published);

/// Two lower-case hexadecimal digits per byte.
[[nodiscard]] std::string hex(std::span<const std::uint8_t> bytes);

}  // namespace vt::update
