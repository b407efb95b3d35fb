/*
 * Keeps the assets by id together with a content index, so that adding a file finds an equal one
 * without hashing or comparing everything held. A change first probes the index for the new key
 * and the neighbours it affects, then stores the asset, then applies the probe's result to
 * `index_` (ordered by sample, whole hash, file hash, id) and to `keys_` (the key of each id).
 * Both must change together. An asset alone in its sample has whole hash 0, and every asset of a
 * shared sample has a real one; the lookups rely on this.
 */
#include <algorithm>
#include <atomic>
#include <string_view>
#include <unordered_map>

#include "base/hash_mix.h"
#include "base/utf8.h"
#include "doc/asset.h"
#include "doc/shared_json_internal.h"

namespace vt::doc {

namespace {

// Shared by all maps and threads. Relaxed order is enough for plain totals, but the two values
// read by `work` need not belong to one moment.
std::atomic<std::uint64_t> g_hashed_bytes{0};
std::atomic<std::uint64_t> g_buffers_compared{0};

std::string_view text_of(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Different descriptions can give one hash, so a match here is confirmed by `same_description`.
// `std::hash` is only sure to repeat within one run of the program, so these values must not be
// stored.
std::uint64_t file_hash(const Asset& a) {
  std::uint64_t h = std::hash<std::string_view>{}(a.mime);
  h = base::hash_mix(h, a.page);
  h = base::hash_mix(h, static_cast<std::uint64_t>(a.pdf_crop));
  return base::hash_mix(h, a.link ? std::hash<std::string_view>{}(*a.link) : 0);
}

bool same_description(const Asset& a, const Asset& b) {
  return a.mime == b.mime && a.page == b.page && a.pdf_crop == b.pdf_crop && a.link == b.link;
}

}  // namespace

// For 1000 bytes the parts are 0 to 63, 468 to 531 and 936 to 999. A change at byte 200 leaves the
// sample as it was, which is why equal samples still need the whole hash and a byte comparison.
std::uint64_t sample_hash(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t k_part = 64;
  std::uint64_t h = base::hash_finish(bytes.size());
  const auto mix = [&h](std::span<const std::uint8_t> part) { h = base::hash_mix(h, std::hash<std::string_view>{}(text_of(part))); };
  if (bytes.size() <= 3 * k_part) {
    mix(bytes);
  } else {
    mix(bytes.first(k_part));
    mix(bytes.subspan(bytes.size() / 2 - k_part / 2, k_part));
    mix(bytes.last(k_part));
  }
  return h;
}

std::uint64_t whole_hash(std::span<const std::uint8_t> bytes) { return std::hash<std::string_view>{}(text_of(bytes)); }

// What adding an asset would meet: its key, the sample's one asset so far (which then needs its
// whole hash), and the same file or a buffer of equal bytes.
struct AssetMap::Probe {
  Key key;
  std::optional<std::pair<Key, Key>> lone;  // from, to
  std::optional<AssetId> same_file;
  // Can be set without `same_file`: pages 0 and 1 placed from one PDF are different files with one
  // buffer.
  std::optional<base::Shared<Bytes>> share;
};

AssetMap::Work AssetMap::work() {
  return {g_hashed_bytes.load(std::memory_order_relaxed), g_buffers_compared.load(std::memory_order_relaxed)};
}

// A true hash of 0 is raised to 1 and may then meet another 1; that costs a comparison, not a
// wrong match.
std::uint64_t AssetMap::hash(const Bytes& bytes) const {
  g_hashed_bytes.fetch_add(bytes.size(), std::memory_order_relaxed);
  // 0 marks a key whose whole hash is not taken.
  return std::max<std::uint64_t>(whole_(bytes), 1);
}

bool AssetMap::same_bytes(const Asset& a, const Asset& b) const {
  if (a.bytes.same_object(b.bytes)) return true;
  if (a.bytes->size() != b.bytes->size()) return false;
  g_buffers_compared.fetch_add(1, std::memory_order_relaxed);
  return *a.bytes == *b.bytes;
}

// The key's id must still be in `entries_`, because the bytes are read from there.
AssetMap::Key AssetMap::key_with_whole(const Key& key) const {
  return {key.sample, hash(*entries_.at(key.id)->bytes), key.file, key.id};
}

// Changes nothing in the map. The result holds only until the next change of the index, so
// `index_asset` must follow before another asset is added or removed.
AssetMap::Probe AssetMap::probe(AssetId id, const Asset& asset, bool compare) const {
  Probe p{{sample_hash(*asset.bytes), 0, file_hash(asset), id}, std::nullopt, std::nullopt, std::nullopt};
  // Zeros in the other fields make this land on the first key of the sample. If there is none, the
  // newcomer keeps whole hash 0 and its bytes are not hashed in full.
  auto it = index_.lower_bound(Key{p.key.sample, 0, 0, AssetId{0}});
  if (it == index_.end() || it->first.sample != p.key.sample) return p;
  p.key.whole = hash(*asset.bytes);
  // Each asset met is compared byte for byte once at most, for sharing and the same file alike.
  const auto matches = [&](const Key& k) {
    const Asset& held = *entries_.at(k.id);
    const bool both = held.has_bytes() && asset.has_bytes();
    const bool equal = both && ((p.share && held.bytes.same_object(*p.share)) || same_bytes(held, asset));
    if (equal && !p.share) p.share = held.bytes;
    if (!p.same_file && k.file == p.key.file && same_description(held, asset) &&
        (both ? equal : !held.has_bytes() && !asset.has_bytes() && asset.link.has_value()))
      p.same_file = k.id;
  };
  // Whole hash 0 on the first key means the sample has just this one asset. It needs a real hash
  // once a second one joins, so the old and new keys are handed on for `index_asset` to swap.
  if (it->first.whole == 0) {
    const Key lone = key_with_whole(it->first);
    p.lone.emplace(it->first, lone);
    if (compare && lone.whole == p.key.whole) matches(lone);
    return p;
  }
  if (!compare) return p;
  // Past the first few of one sample and whole hash, contents were made to collide: the newcomer
  // then stays unshared (and may be a second copy of a file), never costing more.
  std::size_t seen = 0;
  for (it = index_.lower_bound(Key{p.key.sample, p.key.whole, 0, AssetId{0}});
       !p.share && seen < k_max_compared && it != index_.end() && it->first.sample == p.key.sample &&
       it->first.whole == p.key.whole;
       ++it, ++seen)
    matches(it->first);
  seen = 0;
  // The first walk may spend its four tries on other descriptions. Assets without bytes all share
  // one sample and whole hash, so with many of them only a start at the file hash reaches the
  // right one.
  for (it = index_.lower_bound(Key{p.key.sample, p.key.whole, p.key.file, AssetId{0}});
       !p.same_file && seen < k_max_compared && it != index_.end() && it->first.sample == p.key.sample &&
       it->first.whole == p.key.whole && it->first.file == p.key.file;
       ++it, ++seen)
    matches(it->first);
  return p;
}

void AssetMap::rekey(const Key& from, const Key& to) {
  index_.erase(from);
  index_.emplace(to, {});
  keys_.insert_or_assign(to.id, to);
}

// Takes the probe made for this same id. The lone neighbour gets its whole hash here, so the
// sample never mixes keys with and without one.
void AssetMap::index_asset(AssetId id, const Probe& p) {
  if (p.lone) rekey(p.lone->first, p.lone->second);
  index_.emplace(p.key, {});
  keys_.insert_or_assign(id, p.key);
}

void AssetMap::unindex(AssetId id) {
  const auto at = keys_.find(id);
  if (at == keys_.end()) return;
  // A copy, because the entry it comes from is erased two lines down.
  const Key key = at->second;
  index_.erase(key);
  keys_.erase(id);
  // It was alone in its sample, so no other key depends on it.
  if (key.whole == 0) return;
  // A sample left with one asset keys it without its whole hash again.
  const auto first = index_.lower_bound(Key{key.sample, 0, 0, AssetId{0}});
  if (first == index_.end() || first->first.sample != key.sample) return;
  // With two or more assets left the whole hashes stay. Going from three to two changes nothing,
  // and going from two to one resets the last to 0, as `fresh_index` would give.
  if (auto next = std::next(first); next != index_.end() && next->first.sample == key.sample) return;
  const Key lone = first->first;
  rekey(lone, Key{lone.sample, 0, lone.file, lone.id});
}

// The caller must go on with the returned id, which may differ from the asset's own. Text is
// repaired before the probe so that the description compared is the one that gets stored;
// otherwise the same ill-formed link would not match its repaired copy on a second insert.
AssetId AssetMap::insert(Asset asset) {
  // Names and links come from the file system, which need not be UTF-8; the stored form must be.
  for (std::string* text : {&asset.name, &asset.mime, asset.link ? &*asset.link : nullptr})
    if (text != nullptr && !base::utf8::is_valid(*text)) *text = base::utf8::sanitize(*text);
  const Probe p = probe(asset.id, asset, true);
  // Comes before the id check, so inserting the same file again under its own id returns that id
  // and is no fault.
  if (p.same_file) return *p.same_file;
  if (p.share) asset.bytes = *p.share;
  const AssetId id = asset.id;
  // Replacing another file under a reused id would make every reference to it draw the new one.
  VT_CHECK(!entries_.contains(id), "asset id already holds another file");
  entries_.emplace(id, base::Shared<Asset>(std::move(asset)));
  index_asset(id, p);
  return id;
}

std::optional<AssetId> AssetMap::find_same(const Asset& asset) const { return probe(asset.id, asset, true).same_file; }

std::optional<AssetId> AssetMap::lower_same(AssetId id) const {
  const auto at = keys_.find(id);
  if (at == keys_.end()) return std::nullopt;
  const Key key = at->second;
  const Asset& asset = *entries_.at(id);
  std::size_t seen = 0;
  // No end test is needed: the asset's own key is in the index and stops the walk. Ids sort last
  // in a key, so the lowest is met first.
  for (auto it = index_.lower_bound(Key{key.sample, key.whole, key.file, AssetId{0}});
       seen < k_max_compared && it->first < key; ++it, ++seen) {
    const Asset& held = *entries_.at(it->first.id);
    if (!same_description(held, asset)) continue;
    if (held.has_bytes() && asset.has_bytes() ? same_bytes(held, asset)
                                              : !held.has_bytes() && !asset.has_bytes() && asset.link.has_value())
      return it->first.id;
  }
  return std::nullopt;
}

bool AssetMap::emplace(AssetId id, base::Shared<Asset> asset) {
  if (entries_.contains(id)) return false;
  const Probe p = probe(id, *asset, false);
  entries_.emplace(id, std::move(asset));
  index_asset(id, p);
  return true;
}

void AssetMap::insert_or_assign(AssetId id, base::Shared<Asset> asset) {
  // Must come before the probe, or the asset being replaced would count as a neighbour of its
  // successor.
  unindex(id);
  const Probe p = probe(id, *asset, false);
  entries_.insert_or_assign(id, std::move(asset));
  index_asset(id, p);
}

bool AssetMap::erase(AssetId id) {
  if (!entries_.erase(id)) return false;
  // Works from `keys_` and `index_` alone, so the entry may already be gone.
  unindex(id);
  return true;
}

bool AssetMap::set_bytes(AssetId id, base::Shared<Bytes> bytes) {
  const auto it = entries_.find(id);
  if (it == entries_.end()) return false;
  // The held asset may be shared with copies of the map, so a copy is changed and put in its
  // place, which also gives it a new key.
  Asset changed = *it->second;
  changed.bytes = std::move(bytes);
  insert_or_assign(id, base::Shared<Asset>(std::move(changed)));
  return true;
}

std::vector<AssetMap::Key> AssetMap::index() const {
  std::vector<Key> out;
  out.reserve(index_.size());
  for (const auto& [key, unit] : index_) out.push_back(key);
  return out;
}

std::vector<AssetMap::Key> AssetMap::fresh_index() const {
  std::vector<Key> out;
  out.reserve(entries_.size());
  std::unordered_map<std::uint64_t, std::size_t> per_sample;
  for (const auto& [id, asset] : entries_) {
    out.push_back({sample_hash(*asset->bytes), 0, file_hash(*asset), id});
    ++per_sample[out.back().sample];
  }
  // The counts must be complete first. With samples S, S and T, both S assets are hashed whole and
  // T keeps 0.
  for (Key& k : out)
    if (per_sample[k.sample] > 1) k.whole = hash(*entries_.at(k.id)->bytes);
  std::sort(out.begin(), out.end());
  return out;
}

// Every entry stays under its id, even two of the same file, and no buffers are merged. The new
// map hashes with `whole_hash`.
AssetMap AssetMap::from_entries(Entries entries) {
  AssetMap m;
  m.entries_ = std::move(entries);
  std::vector<std::pair<Key, Unit>> index;
  std::vector<std::pair<AssetId, Key>> keys;
  for (const Key& k : m.fresh_index()) {
    index.emplace_back(k, Unit{});
    keys.emplace_back(k.id, k);
  }
  m.index_ = IdMap<Key, Unit>::from_unsorted(std::move(index));
  m.keys_ = IdMap<AssetId, Key>::from_unsorted(std::move(keys));
  return m;
}

void write_json(base::json::Out& o, const AssetMap& m) { write_json(o, m.entries()); }

base::json::Status read_json(const base::json::Value& v, AssetMap& out) {
  AssetMap::Entries entries;
  // A failed read returns before `out` is touched.
  if (auto s = read_json(v, entries); !s) return s;
  out = AssetMap::from_entries(std::move(entries));
  return {};
}

}  // namespace vt::doc
