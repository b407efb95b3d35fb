#include <functional>
#include <set>
#include <unordered_map>

#include <malloc.h>

#include <fmt/format.h>

#include "base/base64.h"
#include "base/json.h"
#include "doc/document_json.h"
#include "doc/limits.h"
#include "format/archive.h"
#include "format/limits.h"
#include "format/package.h"
#include "format/package_internal.h"
#include "format/upgrade.h"

namespace vt::format {

namespace json = base::json;

namespace {

std::string_view text_of(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A document file refuses a repeated key, saying where it is, rather than keep one value silently.
json::Result<json::Value> parse_document_text(std::string_view text) {
  return json::parse(text, {.strict_keys = true, .key_paths = true, .max_depth = doc::limits::k_max_document_depth});
}

// Equal asset contents share one buffer: a hash finds candidates, and only equal bytes are shared.
class BufferPool {
 public:
  base::Shared<Bytes> intern(Bytes bytes) {
    const std::size_t h = std::hash<std::string_view>{}(text_of(bytes));
    auto [first, last] = buffers_.equal_range(h);
    for (auto it = first; it != last; ++it)
      if (*it->second == bytes) return it->second;
    base::Shared<Bytes> shared(std::move(bytes));
    buffers_.emplace(h, shared);
    return shared;
  }

 private:
  std::unordered_multimap<std::size_t, base::Shared<Bytes>> buffers_;
};

// meta.json's version: 1 unless the entry reads as an object with a non-negative integer "version".
std::expected<std::uint64_t, FormatError> read_version(Archive& archive, std::uint64_t& budget) {
  auto meta = read_entry(archive, "meta.json", limits::k_max_meta_bytes, budget);
  if (!meta) return std::unexpected(meta.error());
  if (!*meta) return 1;
  auto value = json::parse(text_of(**meta));
  if (!value || !value->is_object()) return 1;
  const auto it = value->find("version");
  if (it == value->end() || !it->is_number_unsigned()) return 1;
  return it->get<std::uint64_t>();
}

// Steps 7 and 8 of a package load: asset bytes from the entries, then the version's upgrades.
struct AssetFill {
  Archive& archive;
  std::uint64_t& budget;
  std::uint64_t version;
  std::optional<FormatError> failure;
  std::set<doc::AssetId> unreadable;

  std::expected<void, doc::DocError> operator()(doc::Document& d) {
    // The value tree is gone by now; its many small blocks sit amid the heap, where the allocator
    // would keep them resident beside the asset bytes.
    malloc_trim(0);
    BufferPool pool;
    const std::uint64_t count = archive.entry_count();
    for (std::uint64_t i = 0; i < count; ++i) {
      const auto name = archive.entry_name(i);
      if (!name) continue;
      const auto id = package_detail::asset_entry_id(*name);
      if (!id || !d.assets->contains(doc::AssetId{*id})) continue;
      // Read by position: of two entries with one name, the later must win too.
      auto bytes = read_entry_at(archive, i, *name, limits::k_max_asset_bytes, budget);
      if (!bytes) {
        failure = bytes.error();
        return std::unexpected(doc::DocError::plain(failure->detail));
      }
      if (!*bytes) {
        unreadable.insert(doc::AssetId{*id});
        continue;
      }
      unreadable.erase(doc::AssetId{*id});
      d.attach_asset_bytes(doc::AssetId{*id}, pool.intern(std::move(**bytes)));
    }
    upgrade(d, version);
    return {};
  }
};

std::vector<doc::AssetId> still_without_bytes(const doc::Document& d, const std::set<doc::AssetId>& ids) {
  std::vector<doc::AssetId> out;
  for (const auto id : ids) {
    const auto it = d.assets->find(id);
    if (it != d.assets->end() && !it->second->has_bytes()) out.push_back(id);
  }
  return out;
}

std::expected<LoadedDocument, FormatError> load_package(std::span<const std::uint8_t> bytes) {
  // 2-3. The directory, and no more entries than a document may hold.
  auto archive = Archive::open(bytes);
  if (!archive) return std::unexpected(FormatError::not_a_document(archive.error()));
  if (const auto n = archive->entry_count(); n > limits::k_max_entries)
    return std::unexpected(FormatError::not_a_document(fmt::format("{} entries (at most {})", n, limits::k_max_entries)));

  // 4. The version, refusing a newer format before document.json is touched.
  std::uint64_t budget = limits::k_max_load_bytes;
  auto version = read_version(*archive, budget);
  if (!version) return std::unexpected(version.error());
  if (*version > 4) return std::unexpected(FormatError::newer_format(*version));

  // 5. document.json, parsed under the nesting limit; its text goes before the document is built.
  std::expected<json::Value, FormatError> value = [&]() -> std::expected<json::Value, FormatError> {
    auto text = read_entry(*archive, "document.json", limits::k_max_document_json_bytes, budget);
    if (!text) return std::unexpected(text.error());
    if (!*text) return std::unexpected(FormatError::not_a_document("missing document.json"));
    auto parsed = parse_document_text(text_of(**text));
    if (!parsed) return std::unexpected(FormatError::not_a_document(parsed.error().message));
    return std::move(*parsed);
  }();
  if (!value) return std::unexpected(value.error());

  // 6-9. Upgraded, read, filled, upgraded by version, repaired and checked by the model.
  upgrade_json(*value);
  AssetFill fill{*archive, budget, *version, std::nullopt, {}};
  auto document = doc::read_document(std::move(*value), std::ref(fill));
  if (fill.failure) return std::unexpected(*fill.failure);
  if (!document) return std::unexpected(FormatError::not_a_document(document.error().message()));
  LoadedDocument loaded{std::move(*document), {}};
  loaded.unreadable_assets = still_without_bytes(loaded.document, fill.unreadable);
  return loaded;
}

// The single-file form: one JSON document, asset bytes as Base64 under "assetData"; version 1.
std::expected<LoadedDocument, FormatError> load_single_file(std::span<const std::uint8_t> bytes) {
  auto value = parse_document_text({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  if (!value) return std::unexpected(FormatError::not_a_document(value.error().message));
  upgrade_json(*value);
  const json::Value& root = *value;
  const auto fill = [&root](doc::Document& d) -> std::expected<void, doc::DocError> {
    const auto data = root.is_object() ? root.find("assetData") : root.end();
    if (data != root.end() && data->is_object()) {
      for (const auto& [key, text] : data->items()) {
        const auto id = package_detail::parse_asset_id(key);
        if (!id || !text.is_string() || !d.assets->contains(doc::AssetId{*id})) continue;
        d.attach_asset_bytes(doc::AssetId{*id}, base::Shared<Bytes>(base::base64_decode(text.get_ref<const std::string&>())));
      }
    }
    upgrade(d, 1);
    return {};
  };
  auto document = doc::read_document(root, fill);
  if (!document) return std::unexpected(FormatError::not_a_document(document.error().message()));
  return LoadedDocument{std::move(*document), {}};
}

}  // namespace

std::expected<LoadedDocument, FormatError> load(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == 'K') return load_package(bytes);
  return load_single_file(bytes);
}

}  // namespace vt::format
