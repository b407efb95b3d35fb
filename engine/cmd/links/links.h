#pragma once
// Family "links": the placed graphics and linked text files of the active document, their status
// against the files on disk, where each graphic is shown and at what resolution, and the commands
// that relink, update, embed and find them.
//
// Contracts:
// - Every file is read through engine/io.h (the file-access policy, regular files only, never
//   blocking), at most the largest linked file plus one byte. Stored link texts resolve against
//   the document's folder; a relative one in a document never saved is refused.
// - `Reading::exact` answers as an uncached byte compare would: a cached verdict (verdicts.h) is
//   taken only while the file's fingerprint and the asset's shared bytes are the ones it was
//   decided for. `Reading::view` never reads a file's contents: what only a read could decide is
//   "checking", left to `verify_pending` on a worker.
// - Commands that change the document do it in one `Session::edit`: all of it or nothing.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/asset.h"
#include "doc/data_merge.h"
#include "doc/document.h"
#include "doc/story.h"
#include "doc/story_hash.h"
#include "engine/cmd/text/place_text.h"
#include "engine/command.h"
#include "engine/engine_error.h"
#include "geom/affine.h"

namespace vt::compose::cache {
class Cache;
}

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::links {

struct Caches;

using Bytes = std::vector<std::uint8_t>;
using place_text::checkable_size;
using place_text::fnv_hex;
using place_text::k_max_linked_bytes;
using doc::story_hash;

inline constexpr std::string_view k_ok = "ok";
inline constexpr std::string_view k_modified = "modified";
inline constexpr std::string_view k_missing = "missing";
inline constexpr std::string_view k_embedded = "embedded";
inline constexpr std::string_view k_too_large = "tooLarge";
/// What `Reading::view` answers where only reading the file could decide.
inline constexpr std::string_view k_checking = "checking";

enum class Reading : std::uint8_t { exact, view };

using DocPath = std::optional<std::filesystem::path>;

/// The modification time lies in the future or at least two whole seconds before `now` (the
/// clock's when none is given).
[[nodiscard]] bool settled(const doc::Fingerprint& file, std::optional<std::int64_t> now = std::nullopt);

/// Why the stored link is not followed, or none: the resolution's refusal, or "the path is not
/// valid" for a link that does not resolve to an absolute path.
[[nodiscard]] std::optional<std::string_view> refused(std::string_view link, const DocPath& document);
/// The link resolved against the document's folder; the refusal's text otherwise.
[[nodiscard]] std::expected<std::filesystem::path, std::string_view> resolved(std::string_view link,
                                                                              const DocPath& document);
/// The last component of the link text, invalid bytes shown as U+FFFD; the whole text when it has
/// none (empty, "..", ending in a root).
[[nodiscard]] std::string file_name(std::string_view link);

/// "embedded", "missing", "modified" or "ok". A file of the asset's length is read (at most that
/// length plus one byte) and compared byte by byte unless `caches` holds a verdict that stands.
[[nodiscard]] std::string_view status(const doc::Asset& asset, const DocPath& document, Caches* caches = nullptr,
                                      Reading reading = Reading::exact);
/// "missing", "modified", "ok" or "tooLarge" (an unchanged size above 256 MiB). Uses and fills the
/// caches' text-file hashes when given.
[[nodiscard]] std::string_view text_status(const doc::TextFileLink& link, const DocPath& document,
                                           Caches* caches = nullptr, Reading reading = Reading::exact);
/// A linked asset whose link is refused or whose resolved path does not exist (one stat call);
/// false without a link. Neither the bytes nor the file's contents are looked at.
[[nodiscard]] bool link_missing(const doc::Asset& asset, const DocPath& document);
/// Whether the asset's bitmap, its header read, decodes whole (a file cut short does not); PDF,
/// SVG and EPS files, and bytes whose header does not read, are not judged here. The decoded image
/// stays in the renderer's image cache.
[[nodiscard]] bool decodes(const doc::Asset& asset);

/// One place where an asset is shown.
struct Shown {
  std::optional<std::uint64_t> page;
  doc::ItemId item;
  /// From the item's parent space to spread coordinates.
  geom::Affine xf;
  /// The item itself, held by the document value the list was made from.
  const doc::Item* held = nullptr;
};
/// Where each asset is shown: the items of the document spreads, then of the parent spreads, depth
/// first through groups; then the anchored objects of every story in id order, placed through the
/// story's composition (fetched once per story, only for stories whose objects show an asset).
[[nodiscard]] std::map<doc::AssetId, std::vector<Shown>> shown_all(const doc::Document& document,
                                                                   compose::cache::Cache* cache);
/// `shown_all` for one asset.
[[nodiscard]] std::vector<Shown> shown(const doc::Document& document, compose::cache::Cache* cache, doc::AssetId asset);
/// The effective resolution of the use, rounded; none for an item that is no placed graphic, an SVG
/// or PDF, an asset without pixels, or a width that is not positive.
[[nodiscard]] std::optional<double> ppi(const doc::Asset& asset, const doc::Item& item, const geom::Affine& xf);

/// The rows of "links.list" for the active document: the used assets, then the linked stories.
[[nodiscard]] base::json::Value list_rows(Session& session, Reading reading);

// [SECTION] Reading files (relink.cpp)
/// The largest file read, plus one byte: anything longer is larger than the limit.
inline constexpr std::uint64_t k_read_cap = k_max_linked_bytes;

struct Reloaded {
  Bytes bytes;
  std::uint32_t width = 0, height = 0;
};
/// A graphic's file with its pixel size: "{path}: {error}", "{path}: the path names a device, not
/// a file", or invalid parameters of "links": "{path}: the linked file is larger than 256 MB",
/// "{path}: unsupported or corrupt image".
[[nodiscard]] std::expected<Reloaded, EngineError> reload(const std::filesystem::path& path);

struct TextFile {
  Bytes bytes;
  doc::Fingerprint fingerprint;
};
/// A linked text file: "{path}: {error}", "{path}: not a file", "{path}: larger than 256 MiB".
[[nodiscard]] std::expected<TextFile, EngineError> read_text(const std::filesystem::path& path);

/// The asset with the file's bytes, type, pixel size and name, linked to `link`: its id and crop
/// kept, its PDF page kept when the new file is a PDF ("{path}: can't read PDF page {n}" when that
/// page is not there), its PDF box measured again.
[[nodiscard]] std::expected<doc::Asset, EngineError> relinked_asset(const doc::Asset& asset,
                                                                   const std::filesystem::path& path,
                                                                   std::string_view link);
/// Text import's reimport, led by "{name}: edits made to story {id} in the layout were replaced by
/// the file's text" when the story had been edited since its import.
[[nodiscard]] std::expected<std::vector<std::string>, EngineError> reimport(doc::Document& document, doc::StoryId story,
                                                                           std::string_view link,
                                                                           const TextFile& file,
                                                                           const TextImporter& importer);

/// How many times this module has read a linked file's contents, on any thread.
[[nodiscard]] std::uint64_t file_reads() noexcept;
/// The same on the calling thread only.
[[nodiscard]] std::uint64_t file_reads_here() noexcept;
/// Counts one read (the readers here call it).
void count_read() noexcept;

/// The family's declarations, in menu order.
[[nodiscard]] std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::links
