#pragma once
// The reflowable EPUB 3 export and the package writer it shares with the fixed layout: chapter
// files, navigation, style sheet and package document in one ZIP archive whose first entry is the
// stored `mimetype`. Entries carry fixed times, so that the bytes depend only on the document and
// the options.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/asset.h"
#include "doc/doc_settings.h"
#include "epub/body.h"
#include "epub/fonts.h"
#include "epub/story_writer.h"

namespace vt::doc {
struct Document;
}

namespace vt::epub {

/// The options of one export, borrowed for the call.
struct EpubOptions {
  /// Seconds since 1970-01-01 00:00 UTC; wins over the document's own times.
  std::optional<std::int64_t> modified_at;
  std::string language = "en";
  std::vector<FontView> fonts;
  /// Used unchanged when present, even when empty.
  std::optional<std::string> title, author;
  /// Used only when it holds something other than white space.
  std::optional<std::string> book_identifier, toc_title;
  /// PNG or JPEG bytes.
  std::optional<std::span<const std::uint8_t>> cover;
  /// None: the document's own setting.
  std::optional<doc::EpubSplit> split;
  GenericFamilies generic_families;
  StoryWriter::PngConverter to_png;
};

/// A package and what its body pass found: the images written without alternative text and the
/// images left out.
struct Package {
  doc::Bytes bytes;
  std::vector<std::string> images_without_alt;
  std::vector<std::string> warnings;
};

[[nodiscard]] std::expected<Package, EpubError> export_epub(const doc::Document& doc, const EpubOptions& options);

struct PackageEntry {
  std::string path;
  std::span<const std::uint8_t> data;
  bool stored = false;
};

/// The archive: "mimetype" stored, the container, "OEBPS/content.opf", "OEBPS/nav.xhtml", then
/// the entries in order.
[[nodiscard]] std::expected<doc::Bytes, EpubError> write_package(std::string_view opf, std::string_view nav,
                                                                 std::span<const PackageEntry> entries);

/// The package document; `prefix` follows the language attribute, `extra_metadata` the
/// modification time.
[[nodiscard]] std::string package_opf(std::string_view language, std::string_view prefix, std::string_view identifier,
                                      std::string_view title, const std::optional<std::string>& author,
                                      std::string_view modified, std::string_view extra_metadata,
                                      std::string_view manifest, std::string_view spine);

/// The option when it holds more than white space, else a name-based "urn:uuid:" from the title
/// and the creation time.
[[nodiscard]] std::string identifier(const doc::Document& doc, const std::optional<std::string>& book_identifier,
                                     std::string_view title);

/// "2026-01-01T00:00:00Z" when no time is known.
[[nodiscard]] std::string modified(std::int64_t created, std::int64_t modified_time,
                                   std::optional<std::int64_t> override_time);

/// The table of contents' heading in the language's own words, "Contents" for the others.
[[nodiscard]] std::string contents_title(std::string_view language);

/// The navigation and chapter documents' opening, up to the root's language attributes.
inline constexpr std::string_view k_xhtml_root =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
    "xmlns:epub=\"http://www.idpf.org/2007/ops\"";

/// Whether the bytes hold only white space.
[[nodiscard]] bool blank_option(std::string_view text);

}  // namespace vt::epub
