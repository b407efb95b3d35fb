#pragma once
// A placed file kept with the document: its bytes and a little description of them. Page items,
// table cells and media options refer to assets by id. The bytes never enter the stored JSON; the
// native package carries them beside it and the loader attaches them after reading.
//
// An asset's bytes are a shared buffer: document copies, adopted assets and assets with equal
// contents share one buffer, so nothing here copies file contents.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/json_fwd.h"
#include "base/shared.h"
#include "doc/id_map.h"
#include "doc/ids.h"
#include "doc/pdf_crop.h"

namespace vt::doc {

using Bytes = std::vector<std::uint8_t>;
/// x0, y0, x1, y1.
using AssetBox = std::array<double, 4>;

struct Asset {
  /// Equal to the asset's key in the document's map.
  AssetId id;
  /// The file name shown for the asset.
  std::string name;
  std::string mime;
  /// Where the file was placed from, as stored: outside input. This library keeps it as text only
  /// and never turns it into a filesystem path or opens it; whoever follows it must pass it through
  /// the link-path checks of the native file layer first.
  std::optional<std::string> link;
  /// Width and height of a raster image in pixels, when known.
  std::optional<std::array<std::uint32_t, 2>> pixels;
  /// The placed page of a multi-page file, from 0.
  std::uint32_t page = 0;
  PdfCrop pdf_crop = PdfCrop::crop;
  /// The measured shown box of a placed PDF page, as fractions of the page's width and height.
  std::optional<AssetBox> pdf_box;
  /// Empty until the loader attaches the package entry.
  base::Shared<Bytes> bytes;

  [[nodiscard]] bool has_bytes() const { return !bytes->empty(); }
  /// One of the bitmap types the image decoder reads (JPEG, WebP, TIFF, PNG, GIF, BMP, PSD).
  [[nodiscard]] bool is_raster() const;
  /// A content-based crop of a PDF page whose box has not been measured yet.
  [[nodiscard]] bool content_box_pending() const;
  /// `box` when this is a PDF and the box is finite, within ±1000 and at least 0.0001 on each side.
  [[nodiscard]] std::optional<AssetBox> shown(const AssetBox& box) const;
  /// `shown` of the measured box; none without one.
  [[nodiscard]] std::optional<AssetBox> shown_box() const;
  /// One shared buffer, or buffers of equal length and contents.
  [[nodiscard]] bool same_bytes(const Asset& other) const;
  /// The same placed file: equal MIME type, page, crop and link, and either the same bytes or, with
  /// no bytes on either side, a link. Name, pixel size and measured box take no part.
  [[nodiscard]] bool same_file(const Asset& other) const;

  friend bool operator==(const Asset&, const Asset&) = default;
};

/// The hash of a buffer's size and of up to 64 bytes at each end and in the middle (all of a buffer
/// up to 192 bytes): tells most distinct contents apart without reading them whole.
[[nodiscard]] std::uint64_t sample_hash(std::span<const std::uint8_t> bytes);
/// The hash of all the bytes.
[[nodiscard]] std::uint64_t whole_hash(std::span<const std::uint8_t> bytes);

/// A document's assets by id, with an index of their contents that every change of the map keeps:
/// adding an asset finds the same file, or a buffer of equal bytes to share, at a cost bounded
/// whatever the map holds. Assets are only ever read through it; each change goes through one of
/// its changing members, so the index cannot fall behind the map. A copy shares the map's and the
/// index's chunks (see `IdMap`), so an edit of a copied document copies a chunk of each.
///
/// The index keys each asset by a sample of its bytes (`sample_hash`) and its file description
/// (MIME type, page, crop and link); the bytes are hashed whole only once another asset shares the
/// sample, and a newcomer is compared byte for byte with at most `k_max_compared` assets.
class AssetMap {
 public:
  using Entries = IdMap<AssetId, base::Shared<Asset>>;
  using value_type = Entries::value_type;
  using const_iterator = Entries::const_iterator;
  using iterator = const_iterator;
  /// Assets of one sample and whole hash compared with a newcomer; only contents made to collide
  /// come near it.
  static constexpr std::size_t k_max_compared = 4;
  using Hash = std::uint64_t (*)(std::span<const std::uint8_t>);

  AssetMap() = default;
  /// `whole` stands in for `whole_hash` (the tests give a weak one to make contents collide).
  explicit AssetMap(Hash whole) : whole_(whole ? whole : whole_hash) {}

  [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }
  [[nodiscard]] bool empty() const noexcept { return entries_.empty(); }
  [[nodiscard]] const_iterator begin() const noexcept { return entries_.begin(); }
  [[nodiscard]] const_iterator end() const noexcept { return entries_.end(); }
  [[nodiscard]] const_iterator find(AssetId id) const { return entries_.find(id); }
  [[nodiscard]] bool contains(AssetId id) const { return entries_.contains(id); }
  [[nodiscard]] const base::Shared<Asset>& at(AssetId id) const { return entries_.at(id); }
  [[nodiscard]] const Entries& entries() const noexcept { return entries_; }

  /// Adds `asset` unless the map holds the same file (whose id is returned instead); new bytes
  /// equal to an existing asset's share that asset's buffer. An id already holding another file is
  /// a fault: nothing is ever replaced. A name, type or link that is not UTF-8 is stored with U+FFFD
  /// in place of its ill-formed bytes.
  AssetId insert(Asset asset);
  /// The lowest id holding the same file as `asset`.
  [[nodiscard]] std::optional<AssetId> find_same(const Asset& asset) const;
  /// The lowest id below `id` holding the same file as the asset at `id`; none when that is the
  /// lowest (or `id` holds nothing).
  [[nodiscard]] std::optional<AssetId> lower_same(AssetId id) const;

  /// Adds the asset as it is (no search for the same file) unless the id is present; true when
  /// added.
  bool emplace(AssetId id, base::Shared<Asset> asset);
  /// Adds the asset as it is, or replaces the one at `id`.
  void insert_or_assign(AssetId id, base::Shared<Asset> asset);
  /// Removes the id's asset; true when there was one.
  bool erase(AssetId id);
  /// Gives the id's asset other bytes; false when there is no such asset.
  bool set_bytes(AssetId id, base::Shared<Bytes> bytes);

  /// What the index holds of one asset: its sample, its whole hash (0 unless another asset shares
  /// the sample), its file description's hash and its id.
  struct Key {
    std::uint64_t sample = 0;
    std::uint64_t whole = 0;
    std::uint64_t file = 0;
    AssetId id;
    friend auto operator<=>(const Key&, const Key&) = default;
  };
  /// The index as kept, in key order; and as computed afresh from the assets alone (for tests).
  [[nodiscard]] std::vector<Key> index() const;
  [[nodiscard]] std::vector<Key> fresh_index() const;

  /// The work of every map in this process so far (for tests of what a change costs): the bytes
  /// hashed whole and the byte-for-byte comparisons of two buffers.
  struct Work {
    std::uint64_t hashed_bytes = 0;
    std::uint64_t buffers_compared = 0;
  };
  [[nodiscard]] static Work work();

  /// A map of these entries, its index built in one pass.
  [[nodiscard]] static AssetMap from_entries(Entries entries);

  /// The same assets under the same ids; the index follows from them.
  friend bool operator==(const AssetMap& a, const AssetMap& b) { return a.entries_ == b.entries_; }

 private:
  struct Probe;
  struct Unit {
    friend bool operator==(Unit, Unit) = default;
  };
  // Where an asset for `id` falls in the index; with `compare`, also the same file and a buffer
  // to share.
  [[nodiscard]] Probe probe(AssetId id, const Asset& asset, bool compare) const;
  [[nodiscard]] std::uint64_t hash(const Bytes& bytes) const;
  [[nodiscard]] bool same_bytes(const Asset& a, const Asset& b) const;
  [[nodiscard]] Key key_with_whole(const Key& key) const;
  void rekey(const Key& from, const Key& to);
  void index_asset(AssetId id, const Probe& p);
  void unindex(AssetId id);

  Hash whole_ = whole_hash;
  Entries entries_;
  IdMap<Key, Unit> index_;
  IdMap<AssetId, Key> keys_;
};

// Stored form: "id", "name" and "mime" required and always written; absent optionals, page 0 and
// the "crop" box left out. The bytes are not stored.
void write_json(base::json::Out&, const Asset&);
base::json::Status read_json(const base::json::Value&, Asset&);
// Stored as the map of assets by id; the index is rebuilt on reading.
void write_json(base::json::Out&, const AssetMap&);
base::json::Status read_json(const base::json::Value&, AssetMap&);

}  // namespace vt::doc
