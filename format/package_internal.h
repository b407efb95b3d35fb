#pragma once
// Steps of the package writer and reader shared with this folder's tests.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "doc/ids.h"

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

}  // namespace vt::format::package_detail
