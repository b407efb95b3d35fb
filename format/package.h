#pragma once
// The native document package: a ZIP archive holding, in this order, `mimetype` (stored, the media
// type), `meta.json` (format name, generator, format version), an optional `preview.png` (stored),
// `document.json` (the document's stored form, pretty) and one `assets/<id>.<ext>` entry per asset
// with bytes. Everything happens in memory; callers write the bytes through the atomic writer.
//
// The reader opens packages of format versions up to 4 and the older single-file JSON form (version
// 1, asset bytes as Base64 under "assetData"), upgrades them, and lets the document model repair
// and check the result. It reads within the bounds of limits.h: no entry is read past its cap,
// whatever its directory record declares. The writer refuses, as `cannot_save`, whatever the reader
// would refuse, so a save always reopens.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/document.h"
#include "format/file.h"

namespace vt::format {

enum class FormatErrorKind { not_a_document, newer_format, archive_failure, cannot_save };

struct FormatError {
  FormatErrorKind kind = FormatErrorKind::archive_failure;
  /// The detail of `not_a_document`, the text of `archive_failure` and `cannot_save`.
  std::string detail;
  /// The version `newer_format` found.
  std::uint64_t version = 0;

  static FormatError not_a_document(std::string detail) { return {FormatErrorKind::not_a_document, std::move(detail), 0}; }
  static FormatError newer_format(std::uint64_t version) { return {FormatErrorKind::newer_format, {}, version}; }
  static FormatError archive_failure(std::string text) { return {FormatErrorKind::archive_failure, std::move(text), 0}; }
  static FormatError cannot_save(std::string text) { return {FormatErrorKind::cannot_save, std::move(text), 0}; }

  /// "not a Pellam Layout document: {}", "document is from a newer Pellam Layout (format {});
  /// please update", or the text alone.
  [[nodiscard]] std::string message() const;

  friend bool operator==(const FormatError&, const FormatError&) = default;
};

using Bytes = doc::Bytes;

inline constexpr std::string_view k_media_type = "application/vnd.vellumtrove+zip";

// [SECTION] Writer (package_writer.cpp)

/// The package of the document, with a `preview.png` entry when a preview is given (even empty).
/// Refuses (`cannot_save`, changing nothing) a page item whose position or size is not finite, a
/// document its stored form refuses (the text names the field or the inconsistency), and a
/// document past the reader's limits (the text names the asset); a failure of the ZIP writer is
/// `archive_failure` with its text. The document passed in is never changed.
[[nodiscard]] std::expected<Bytes, FormatError> save_with_preview(const doc::Document& document,
                                                                  std::optional<std::span<const std::uint8_t>> preview);
[[nodiscard]] std::expected<Bytes, FormatError> save(const doc::Document& document);

/// The file extension of an asset entry for a media type, compared byte for byte; "bin" for any
/// type not in the table.
[[nodiscard]] std::string_view ext_for(std::string_view media_type);

/// The format version a save writes for the document as it will be stored (assets compacted): 4
/// with graphic-layer options, else 3 with an EPS asset, else 2.
[[nodiscard]] std::uint64_t format_version_for(const doc::Document& compacted);

// [SECTION] Reader (package_reader.cpp)

struct LoadedDocument {
  doc::Document document;
  /// Assets whose package entries could not be read (damaged, of an unknown compression method),
  /// left without bytes: the load goes on, but the caller should warn before a save drops them.
  std::vector<doc::AssetId> unreadable_assets;
};

/// Reads a package (bytes starting "PK") or the single-file JSON form. Damage confined to
/// `meta.json` (read as version 1), to asset entries (their assets stay without bytes and are
/// listed) or to the preview does not stop it; anything else refuses the whole document.
[[nodiscard]] std::expected<LoadedDocument, FormatError> load(std::span<const std::uint8_t> bytes);

/// The bytes start with "PK", the ZIP directory reads and lists an entry named `document.json`.
[[nodiscard]] bool is_vellumtrove(std::span<const std::uint8_t> bytes);
/// The bytes start as this writer's packages do: a first local header, named `mimetype` with the
/// media type as its content, without reading the directory.
[[nodiscard]] bool starts_vellumtrove(std::span<const std::uint8_t> bytes);

/// The bytes of `preview.png` of the package in an open file (opened with `open_regular_file`),
/// at most 4 MiB; nothing for a file that is no readable package, without a preview, or with a
/// preview too large or damaged. Reads only the directory and that entry.
[[nodiscard]] std::optional<Bytes> read_preview(const File& file);

}  // namespace vt::format
