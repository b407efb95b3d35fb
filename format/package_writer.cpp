#include <zip.h>

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "doc/document_json.h"
#include "doc/limits.h"
#include "format/eps.h"
#include "format/limits.h"
#include "format/package.h"
#include "format/package_internal.h"

namespace vt::format {

namespace {

// The archive's target: a byte vector the library writes, seeks in (to complete local headers) and
// commits. Writing straight into the vector that is returned saves a copy of the whole package.
class VectorTarget {
 public:
  explicit VectorTarget(std::size_t expected) { writing_.reserve(expected); }
  ~VectorTarget() { zip_error_fini(&error_); }

  static zip_int64_t callback(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    return static_cast<VectorTarget*>(self)->command(data, len, cmd);
  }
  Bytes take() { return std::move(committed_); }

 private:
  zip_int64_t command(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_OPEN: read_ = 0; return 0;
      case ZIP_SOURCE_READ: {
        const std::size_t n = std::min<std::size_t>(len, committed_.size() - read_);
        std::memcpy(data, committed_.data() + read_, n);
        read_ += n;
        return static_cast<zip_int64_t>(n);
      }
      case ZIP_SOURCE_CLOSE: return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = committed_.size();
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&error_, data, len);
      case ZIP_SOURCE_FREE: return 0;
      case ZIP_SOURCE_SEEK: return seek(read_, committed_.size(), data, len);
      case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(read_);
      case ZIP_SOURCE_BEGIN_WRITE:
        writing_.clear();
        write_ = 0;
        return 0;
      case ZIP_SOURCE_WRITE: {
        if (write_ + len > writing_.size()) writing_.resize(static_cast<std::size_t>(write_ + len));
        std::memcpy(writing_.data() + write_, data, static_cast<std::size_t>(len));
        write_ += static_cast<std::size_t>(len);
        return static_cast<zip_int64_t>(len);
      }
      case ZIP_SOURCE_SEEK_WRITE: return seek(write_, writing_.size(), data, len);
      case ZIP_SOURCE_TELL_WRITE: return static_cast<zip_int64_t>(write_);
      case ZIP_SOURCE_COMMIT_WRITE:
        committed_ = std::move(writing_);
        writing_ = {};
        return 0;
      case ZIP_SOURCE_ROLLBACK_WRITE: writing_ = {}; return 0;
      case ZIP_SOURCE_REMOVE: committed_ = {}; return 0;
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                              ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                                              ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
      default: zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
  }

  zip_int64_t seek(std::size_t& pos, std::size_t size, void* data, zip_uint64_t len) {
    const zip_int64_t to = zip_source_seek_compute_offset(pos, size, data, len, &error_);
    if (to < 0) return -1;
    pos = static_cast<std::size_t>(to);
    return 0;
  }

  Bytes committed_;
  Bytes writing_;
  std::size_t read_ = 0;
  std::size_t write_ = 0;
  zip_error_t error_ = [] {
    zip_error_t e;
    zip_error_init(&e);
    return e;
  }();
};

// An archive built in memory. The bytes of every entry must stay alive until `finish`, which is
// when the library compresses and writes them.
class ZipWriter {
 public:
  explicit ZipWriter(std::size_t expected) : target_(expected) {
    zip_error_t error;
    zip_error_init(&error);
    source_ = zip_source_function_create(&VectorTarget::callback, &target_, &error);
    if (source_) {
      zip_ = zip_open_from_source(source_, ZIP_TRUNCATE, &error);
      if (!zip_) zip_source_free(source_);
    }
    if (!zip_) error_ = zip_error_strerror(&error);
    zip_error_fini(&error);
  }
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;
  ~ZipWriter() {
    // Discarding frees the source, which owns nothing of its own.
    if (zip_) zip_discard(zip_);
  }

  [[nodiscard]] std::expected<void, std::string> add(const std::string& name, std::span<const std::uint8_t> data,
                                                     bool deflate) {
    if (!zip_) return std::unexpected(error_);
    zip_source_t* source = zip_source_buffer(zip_, data.data(), data.size(), 0);
    if (!source) return std::unexpected(std::string(zip_strerror(zip_)));
    const zip_int64_t index = zip_file_add(zip_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      return std::unexpected(std::string(zip_strerror(zip_)));
    }
    const auto i = static_cast<zip_uint64_t>(index);
    // 1980-01-01 00:00:00, or the library stamps the clock and equal documents save differently.
    if (zip_set_file_compression(zip_, i, deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) != 0 ||
        zip_file_set_dostime(zip_, i, 0x0000, 0x0021, 0) != 0)
      return std::unexpected(std::string(zip_strerror(zip_)));
    return {};
  }

  [[nodiscard]] std::expected<Bytes, std::string> finish() {
    if (!zip_) return std::unexpected(error_);
    if (zip_close(zip_) != 0) return std::unexpected(std::string(zip_strerror(zip_)));
    zip_ = nullptr;
    return target_.take();
  }

 private:
  VectorTarget target_;
  zip_source_t* source_ = nullptr;
  zip_t* zip_ = nullptr;
  std::string error_;
};

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

constexpr std::string_view k_generator = "Pellam Layout " VT_PROGRAM_VERSION;

bool stored_uncompressed(std::string_view mime) {
  return mime == "image/png" || mime == "image/gif" || mime == "image/jpeg" || mime == "image/webp";
}

}  // namespace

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
  copy.compact_assets();

  // 3. The version, then the entries' contents. The document model refuses what its reader would
  // refuse (a non-finite number anywhere, naming the field; an inconsistency): the document cannot
  // be saved, which is no failure of the archive.
  const std::uint64_t version = format_version_for(copy);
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
    const doc::Asset* asset;
  };
  std::vector<AssetEntry> entries;
  std::vector<StoredSizes::AssetSize> sizes;
  for (const auto& [id, asset] : *copy.assets) {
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
  for (const auto& e : entries) expected += e.asset->bytes->size() + e.asset->bytes->size() / 1024 + 2 * e.name.size() + 256;
  expected += text->size() / 1024 + 1024;
  ZipWriter zip(expected);
  std::expected<void, std::string> added = zip.add("mimetype", bytes_of(k_media_type), false);
  if (added) added = zip.add("meta.json", bytes_of(meta), true);
  if (added && preview) added = zip.add("preview.png", *preview, false);
  if (added) added = zip.add("document.json", bytes_of(*text), true);
  for (const auto& e : entries) {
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
