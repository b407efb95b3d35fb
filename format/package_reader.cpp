#include <exception>
#include <functional>
#include <set>
#include <stop_token>
#include <thread>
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
  // document.json's text, no longer needed once the root record is read.
  std::optional<Bytes>& text;
  package_detail::BufferPool& pool;
  package_detail::ReadAhead& ahead;
  std::optional<FormatError> failure;
  std::set<doc::AssetId> unreadable;

  std::expected<void, doc::DocError> operator()(doc::Document& d) {
    text.reset();
    // The pieces of the value tree are gone by now; their many small blocks sit amid the heap,
    // where the allocator would keep them resident beside the asset bytes.
    malloc_trim(0);
    ahead.finish();
    // Of several entries for one id the last wins, so only that one is read.
    std::unordered_map<std::uint64_t, std::uint64_t> last;
    std::vector<std::uint64_t> order;
    const std::uint64_t count = archive.entry_count();
    for (std::uint64_t i = 0; i < count; ++i) {
      const auto name = archive.entry_name(i);
      if (!name) continue;
      const auto id = package_detail::asset_entry_id(*name);
      if (!id || !d.assets->contains(doc::AssetId{*id})) continue;
      if (auto [it, fresh] = last.try_emplace(*id, i); !fresh) it->second = i;
      order.push_back(i);
    }
    for (const std::uint64_t i : order) {
      const auto name = archive.entry_name(i);
      const doc::AssetId id{*package_detail::asset_entry_id(*name)};
      if (last.at(id.value) != i) continue;
      auto bytes = [&] {
        if (auto r = ahead.take(i, std::min(limits::k_max_asset_bytes, budget))) {
          if (*r && **r) budget -= (**r)->size();
          return std::move(*r);
        }
        return read_entry_at(archive, i, *name, limits::k_max_asset_bytes, budget);
      }();
      if (!bytes) {
        failure = bytes.error();
        return std::unexpected(doc::DocError::plain(failure->detail));
      }
      if (!*bytes) {
        unreadable.insert(id);
        continue;
      }
      d.attach_asset_bytes(id, pool.intern(std::move(**bytes)));
    }
    upgrade(d, version);
    return {};
  }
};

}  // namespace

namespace package_detail {

ReadAhead::ReadAhead(Archive& archive, std::uint64_t budget)
    : archive_(archive), thread_([this, budget](std::stop_token stop) { run(stop, budget); }) {}

void ReadAhead::finish(bool stop) {
  if (stop) thread_.request_stop();
  if (thread_.joinable()) thread_.join();
  if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
}

std::optional<EntryRead> ReadAhead::take(std::uint64_t index, std::uint64_t cap) {
  const auto it = reads_.find(index);
  if (it == reads_.end() || it->second.cap != cap) return std::nullopt;
  EntryRead r = std::move(it->second.read);
  reads_.erase(it);
  return r;
}

void ReadAhead::run(const std::stop_token& stop, std::uint64_t budget) {
  try {
    std::unordered_map<std::uint64_t, std::uint64_t> last;
    std::vector<std::uint64_t> order;
    const std::uint64_t count = archive_.entry_count();
    for (std::uint64_t i = 0; i < count; ++i) {
      const auto name = archive_.entry_name(i);
      const auto id = name ? asset_entry_id(*name) : std::nullopt;
      if (!id) continue;
      if (auto [it, fresh] = last.try_emplace(*id, i); !fresh) it->second = i;
      order.push_back(i);
    }
    for (const std::uint64_t i : order) {
      if (stop.stop_requested()) return;
      const auto name = archive_.entry_name(i);
      if (last.at(*asset_entry_id(*name)) != i) continue;
      const std::uint64_t cap = std::min(limits::k_max_asset_bytes, budget);
      auto read = read_entry_at(archive_, i, *name, limits::k_max_asset_bytes, budget);
      const bool failed = !read;
      reads_.emplace(i, Read{cap, std::move(read)});
      if (failed) return;
    }
  } catch (...) {
    thrown_ = std::current_exception();
  }
}

BufferPool::BufferPool(Hash whole) : whole_(whole ? whole : doc::whole_hash) {}

base::Shared<Bytes> BufferPool::intern(Bytes bytes) {
  const auto hashed = [this](std::span<const std::uint8_t> b) {
    hashed_bytes_ += b.size();
    return whole_(b);
  };
  auto [seen, fresh] = by_sample_.try_emplace(doc::sample_hash(bytes));
  if (fresh) {
    base::Shared<Bytes> shared(std::move(bytes));
    seen->second = shared;
    return shared;
  }
  if (seen->second) {
    by_whole_.emplace(hashed(**seen->second), std::move(*seen->second));
    seen->second.reset();
  }
  const std::size_t whole = hashed(bytes);
  // A hash holds at most `k_max_compared` buffers, each compared at most once per newcomer.
  auto [it, last] = by_whole_.equal_range(whole);
  std::size_t held = 0;
  for (; it != last; ++it, ++held) {
    ++buffers_compared_;
    if (*it->second == bytes) return it->second;
  }
  base::Shared<Bytes> shared(std::move(bytes));
  if (held < k_max_compared) by_whole_.emplace(whole, shared);
  return shared;
}

std::expected<doc::Document, doc::DocError> read_document_json(std::string_view text,
                                                               const doc::AfterRootRead& after_root) {
  VerticalUpgrade vertical;
  return doc::read_document_pieces(
      text,
      [&](doc::Document& d) -> std::expected<void, doc::DocError> {
        vertical.apply(d);
        if (after_root) return after_root(d);
        return {};
      },
      [&vertical](const doc::TextPiece& piece) { vertical.see(piece); });
}

}  // namespace package_detail

namespace {

std::vector<doc::AssetId> still_without_bytes(const doc::Document& d, const std::set<doc::AssetId>& ids) {
  std::vector<doc::AssetId> out;
  for (const auto id : ids) {
    const auto it = d.assets->find(id);
    if (it != d.assets->end() && !it->second->has_bytes()) out.push_back(id);
  }
  return out;
}

}  // namespace

namespace package_detail {

std::expected<LoadedDocument, FormatError> load_package(std::span<const std::uint8_t> bytes, LoadCounts& counts) {
  // 2-3. The directory, and no more entries than a document may hold, each with bytes of its own:
  // entries sharing their data would inflate one kernel many times over.
  auto archive = Archive::open(bytes);
  if (!archive) return std::unexpected(FormatError::not_a_document(archive.error()));
  if (const auto n = archive->entry_count(); n > limits::k_max_entries)
    return std::unexpected(FormatError::not_a_document(fmt::format("{} entries (at most {})", n, limits::k_max_entries)));
  if (auto overlap = overlapping_entries(bytes)) return std::unexpected(FormatError::not_a_document(std::move(*overlap)));
  const auto count = [&] {
    counts.bytes_inflated = archive->bytes_pulled();
    counts.largest_buffer = archive->largest_buffer();
  };

  // 4. The version, refusing a newer format before document.json is touched.
  std::uint64_t budget = limits::k_max_load_bytes;
  auto version = read_version(*archive, budget);
  count();
  if (!version) return std::unexpected(version.error());
  if (*version > 4) return std::unexpected(FormatError::newer_format(*version));

  // 5. document.json; its text goes once the root record is read, before the asset bytes come.
  std::optional<Bytes> text;
  {
    auto entry = read_entry(*archive, "document.json", limits::k_max_document_json_bytes, budget);
    count();
    if (!entry) return std::unexpected(entry.error());
    if (!*entry) return std::unexpected(FormatError::not_a_document("missing document.json"));
    text = std::move(**entry);
  }

  // 6-9. Upgraded, read, filled, upgraded by version, repaired and checked by the model.
  BufferPool pool;
  ReadAhead ahead(*archive, budget);
  AssetFill fill{*archive, budget, *version, text, pool, ahead, std::nullopt, {}};
  auto document = read_document_json(text_of(*text), std::ref(fill));
  // Done with the archive before its counts are taken (when the root record was refused, the
  // reads ahead are not needed).
  ahead.finish(true);
  count();
  counts.hashed_bytes = pool.hashed_bytes();
  counts.buffers_compared = pool.buffers_compared();
  if (fill.failure) return std::unexpected(*fill.failure);
  if (!document) return std::unexpected(FormatError::not_a_document(document.error().message()));
  LoadedDocument loaded{std::move(*document), {}};
  loaded.unreadable_assets = still_without_bytes(loaded.document, fill.unreadable);
  return loaded;
}

}  // namespace package_detail

namespace {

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
  if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == 'K') {
    package_detail::LoadCounts counts;
    return package_detail::load_package(bytes, counts);
  }
  return load_single_file(bytes);
}

}  // namespace vt::format
