#pragma once
// Steps of the package writer and reader shared with this folder's tests.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/shared.h"
#include "doc/document_json.h"
#include "doc/ids.h"
#include "format/package.h"

namespace vt::format::package_detail {

/// What a load of the package would read: `meta.json`, `document.json` and each asset entry.
struct StoredSizes {
  std::uint64_t meta = 0;
  std::uint64_t document_json = 0;
  /// Entries besides the assets' (mimetype, meta.json, document.json, preview.png).
  std::uint64_t other_entries = 3;
  struct AssetSize {
    doc::AssetId id;
    std::uint64_t bytes = 0;
  };
  /// In the order they are written.
  std::span<const AssetSize> assets;
};

/// The first reason the reader would refuse a package of these sizes: `document.json` past its
/// limit, an asset past its own, the budget of one load crossed (naming the asset that crosses
/// it), or too many entries. None when a load reads it all.
[[nodiscard]] std::optional<std::string> refuse_sizes(const StoredSizes& sizes);

/// The asset id an entry name or an "assetData" member name gives: decimal digits after an
/// optional "+", within 64 bits; none for anything else.
[[nodiscard]] std::optional<std::uint64_t> parse_asset_id(std::string_view text);

/// The id of an `assets/` entry: `parse_asset_id` of the part of the name after "assets/" up to
/// the first ".".
[[nodiscard]] std::optional<std::uint64_t> asset_entry_id(std::string_view entry_name);

/// The deepest nesting of arrays and objects in JSON text (strings skipped); the reader refuses
/// a `document.json` nested deeper than the document model's limit.
[[nodiscard]] std::size_t json_depth(std::string_view text);

/// Equal asset contents share one buffer. Candidates are found by size and a sample of the bytes,
/// which tells most distinct contents apart at once; where samples agree, each buffer is hashed
/// whole once, and only buffers of equal hashes are compared byte for byte.
class BufferPool {
 public:
  base::Shared<Bytes> intern(Bytes bytes);
  /// The bytes hashed whole so far.
  [[nodiscard]] std::uint64_t hashed_bytes() const { return hashed_bytes_; }

 private:
  struct Entry {
    base::Shared<Bytes> buffer;
    std::optional<std::size_t> whole;
  };
  std::unordered_multimap<std::size_t, Entry> buffers_;
  std::uint64_t hashed_bytes_ = 0;
};

/// `document.json` read as a package load reads it: through `doc::read_document_pieces`, with the
/// change `upgrade_json` makes to the tree made on the way, before `after_root`. The same document
/// or message as `upgrade_json` on the parsed tree, then `doc::read_document`.
[[nodiscard]] std::expected<doc::Document, doc::DocError> read_document_json(std::string_view text,
                                                                           const doc::AfterRootRead& after_root);

}  // namespace vt::format::package_detail
