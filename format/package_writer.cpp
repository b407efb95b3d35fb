/*
 * Builds a package in memory: checks the geometry, compacts a copy of the document, picks the
 * format version, writes the JSON, checks the sizes and then fills a zip. Refusals that concern
 * the document come back as cannot_save before the archive is begun; a failure of the zip writer
 * comes back as archive_failure.
 */
#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "doc/document_json.h"
#include "doc/limits.h"
#include "format/eps.h"
#include "format/limits.h"
#include "format/package.h"
#include "format/package_internal.h"
#include "format/zip_writer.h"

namespace vt::format {

namespace {

// The span borrows the text, which must outlive it.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

constexpr std::string_view k_generator = "Pellam Layout " VT_PROGRAM_VERSION;

// These formats are compressed already, so deflating them again would cost time for little gain.
bool stored_uncompressed(std::string_view mime) {
  return mime == "image/png" || mime == "image/gif" || mime == "image/jpeg" || mime == "image/webp";
}

}  // namespace

// Matches the whole media type exactly; anything else becomes "bin". asset_entry_id reads up to
// the first dot, so the extension does not affect the id.
std::string_view ext_for(std::string_view media_type) {
  struct Ext {
    std::string_view mime, ext;
  };
  static constexpr Ext k_exts[] = {
      {"image/png", "png"},       {"image/gif", "gif"},           {"image/jpeg", "jpg"},
      {"image/webp", "webp"},     {"image/tiff", "tif"},          {"image/svg+xml", "svg"},
      {"application/pdf", "pdf"}, {"application/postscript", "eps"},
  };
  for (const auto& e : k_exts)
    if (e.mime == media_type) return e.ext;
  return "bin";
}

std::uint64_t format_version_for(const doc::Document& compacted) {
  // Tested from the highest version down: a document with both layer options and an EPS asset gets
  // 4, not 3.
  if (compacted.has_graphic_layer_options() || compacted.has_explicit_all_on_pdf_layers()) return 4;
  for (const auto& [id, asset] : *compacted.assets)
    if (is_eps(*asset->bytes)) return 3;
  return 2;
}

std::expected<Bytes, FormatError> save_with_preview(const doc::Document& document,
                                                    std::optional<std::span<const std::uint8_t>> preview) {
  using package_detail::StoredSizes;
  // 1. Geometry that is not finite.
  if (auto item = document.non_finite_item())
    return std::unexpected(FormatError::cannot_save(
        fmt::format("object {} has a position or size that is not a finite number", item->value)));

  // 2. A copy with duplicate assets merged and unused ones dropped.
  doc::Document copy = document;
  // Must come before the version is chosen, or an unused EPS asset could raise it to 3.
  copy.compact_assets();

  // 3. The version, then the entries' contents. The document model refuses what its reader would
  // refuse (a non-finite number anywhere, naming the field; an inconsistency): the document cannot
  // be saved, which is no failure of the archive.
  const std::uint64_t version = format_version_for(copy);
  // Doubled braces are fmt's escape for literal ones.
  const std::string meta =
      fmt::format(R"({{"format":"vellumtrove","generator":"{}","version":{}}})", k_generator, version);
  auto text = doc::write_document(copy, base::json::Style::pretty);
  if (!text) return std::unexpected(FormatError::cannot_save(text.error().message()));
  if (const std::size_t depth = package_detail::json_depth(*text); depth > doc::limits::k_max_document_depth)
    return std::unexpected(FormatError::cannot_save(fmt::format(
        "the document nests {} levels deep, more than the {} a document file may hold", depth,
        doc::limits::k_max_document_depth)));

  struct AssetEntry {
    std::string name;
    // Borrowed from copy, which outlives the entries.
    const doc::Asset* asset;
  };
  std::vector<AssetEntry> entries;
  std::vector<StoredSizes::AssetSize> sizes;
  for (const auto& [id, asset] : *copy.assets) {
    // An asset without bytes gets neither an entry nor a place in the size check.
    if (!asset->has_bytes()) continue;
    entries.push_back({fmt::format("assets/{}.{}", id.value, ext_for(asset->mime)), &asset.get()});
    sizes.push_back({id, asset->bytes->size()});
  }
  // 4. Nothing the reader would refuse for its size.
  if (auto refusal = package_detail::refuse_sizes({.meta = meta.size(),
                                                   .document_json = text->size(),
                                                   .other_entries = preview ? 4u : 3u,
                                                   .assets = sizes}))
    return std::unexpected(FormatError::cannot_save(std::move(*refusal)));

  // 5. The archive, entry by entry in the package's order, into a buffer reserved for what it will
  // hold at most (untouched reserve costs address space, not memory).
  std::size_t expected = meta.size() + text->size() + (preview ? preview->size() : 0) + 4096;
  // The name counts twice because a zip holds it in the local header and in the directory. A
  // 1,048,576-byte asset named assets/7.png reserves 1,048,576 + 1,024 + 24 + 256 = 1,049,880
  // bytes.
  for (const auto& e : entries) expected += e.asset->bytes->size() + e.asset->bytes->size() / 1024 + 2 * e.name.size() + 256;
  expected += text->size() / 1024 + 1024;
  ZipWriter zip(expected);
  // First and uncompressed, as starts_vellumtrove expects: its tests reject a package where
  // another entry leads or this one is deflated.
  std::expected<void, std::string> added = zip.add("mimetype", bytes_of(k_media_type), false);
  if (added) added = zip.add("meta.json", bytes_of(meta), true);
  if (added && preview) added = zip.add("preview.png", *preview, false);
  if (added) added = zip.add("document.json", bytes_of(*text), true);
  for (const auto& e : entries) {
    // Stops at the first failure, so added still holds that error below.
    if (!added) break;
    added = zip.add(e.name, *e.asset->bytes, !stored_uncompressed(e.asset->mime));
  }
  if (!added) return std::unexpected(FormatError::archive_failure(added.error()));
  auto bytes = zip.finish();
  if (!bytes) return std::unexpected(FormatError::archive_failure(bytes.error()));
  return std::move(*bytes);
}

std::expected<Bytes, FormatError> save(const doc::Document& document) { return save_with_preview(document, std::nullopt); }

}  // namespace vt::format
