#pragma once
// Naming spreads and places in them, and the id index behind `Document::find`.
//
// Items are found in search order: the document spreads in list order, then the parent spreads,
// each item before its group members. A document keeps an index from ids to places so that a
// lookup is a binary search rather than a walk. The index is an immutable value shared between
// document copies; every hit is checked against the item actually at the place, and a document
// edit that may move items (the `*_mut` accessors and the structural edits) marks the index of
// that document copy stale, so the next lookup that misses or finds a moved item rebuilds it once.
// Code that rearranges items by writing the spread lists directly instead of through `Document`'s
// accessors must call `Document::forget_item_index`.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/json_fwd.h"
#include "doc/ids.h"
#include "doc/item.h"

namespace vt::doc {

/// A document spread or a parent spread by its index in its list.
struct SpreadRef {
  enum class Kind : std::uint8_t { doc, parent };
  Kind kind = Kind::doc;
  std::uint64_t index = 0;

  [[nodiscard]] static constexpr SpreadRef doc_spread(std::uint64_t i) { return {Kind::doc, i}; }
  [[nodiscard]] static constexpr SpreadRef parent_spread(std::uint64_t i) { return {Kind::parent, i}; }
  [[nodiscard]] constexpr bool is_parent() const { return kind == Kind::parent; }

  friend constexpr bool operator==(const SpreadRef&, const SpreadRef&) = default;
};

/// "Doc(3)", "Parent(0)": the form messages show.
[[nodiscard]] std::string debug_text(const SpreadRef&);

/// {"kind": "doc", "index": 2}; also read from [kind, index].
void write_json(base::json::Out&, const SpreadRef&);
base::json::Status read_json(const base::json::Value&, SpreadRef&);

/// Where an item sits: the spread whose top-level list holds it or its outermost group, and the
/// child indices down to it. A snapshot: edits of any list on the path make it point elsewhere.
struct ItemLoc {
  SpreadRef spread;
  /// Never empty.
  std::vector<std::size_t> path;

  [[nodiscard]] std::size_t top() const { return path.front(); }
  friend bool operator==(const ItemLoc&, const ItemLoc&) = default;
};

using ItemIdSet = std::unordered_set<ItemId>;

/// Depth-first search of `items` (each item before its members); on success `path` holds the
/// indices to the first item with the id, on failure it is as it was.
bool find_in(std::span<const base::Shared<Item>> items, ItemId id, std::vector<std::size_t>& path);

/// The item's id or that of a member at most 64 levels below it lies in the set.
[[nodiscard]] bool has_hit(const Item& item, const ItemIdSet& ids);

/// Members of an item are followed this many levels below their top-level item and no further by
/// the listing and update walks, whatever a document holds.
inline constexpr std::size_t k_max_item_walk_depth = 64;

struct ItemIndex;

/// The id index a document carries. Copying a document copies the handle to the same immutable
/// index; each copy tracks on its own whether edits have made the index stale.
class ItemIndexCache {
 public:
  ItemIndexCache() = default;
  ItemIndexCache(const ItemIndexCache& other);
  ItemIndexCache& operator=(const ItemIndexCache& other);

 private:
  friend struct Document;
  struct Snapshot {
    std::shared_ptr<const ItemIndex> index;
    bool fresh = false;
  };
  Snapshot snapshot() const;
  void install(std::shared_ptr<const ItemIndex> index) const;
  void mark_stale() const;

  // Lookups on a shared, published document may run on several threads at once and fill the cache
  // lazily, hence the lock.
  mutable std::mutex mutex_;
  mutable std::shared_ptr<const ItemIndex> index_;
  mutable bool fresh_ = false;
};

}  // namespace vt::doc
