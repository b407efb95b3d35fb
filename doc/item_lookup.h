#pragma once
// Naming spreads and places in them, and the id index behind `Document::find`.
//
// Items are found in search order: the document spreads in list order, then the parent spreads,
// each item before its group members. A document keeps an index from ids to places so that a
// lookup is a binary search rather than a walk. The index is an immutable value shared between
// document copies, and each copy keeps on top of it what has happened since it was built:
// - insertions and removals through `insert_item`, `remove_item`, `lift_items` and `drop_item`,
//   which move the places after them and are replayed on every answer, so they never make the
//   index stale (a restack or a group is a lift and a drop, and costs the index what moved);
// - items changed in place (`update_item`, and `item_mut` once its `ItemEdit` is gone), whose ids
//   and members are taken in as they then are, nothing when they stayed as they were;
// - the parts handed out for change and not given back (an `ItemEdit` alive: the item and its
//   members; `spread_mut`, `parent_mut` and the targeted updates: the whole spread), where ids may
//   have changed, appeared or moved. Answers inside them are checked against the item actually
//   there, and an id the index does not place is looked for only there.
// Every answer is checked against the item at the place. The index is rebuilt when an answer turns
// out wrong outside the changed parts, when a spread list was replaced, when too much has happened
// on top of it, or when the changed parts grow too large to search. Settling an edit indexes the
// spreads it handed out whole again on their own, the earlier entries of those spreads left dead in
// the shared runs (a build drops them once they outnumber the live ones); a spread whose item list
// kept its name (`ChunkList::version`) while out, only its guides or settings changed, is not.
// Code that rearranges items by writing the spread lists directly instead of through `Document`'s
// accessors must call `Document::forget_item_index`.

#include <cstdint>
#include <functional>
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
bool find_in(const ItemList& items, ItemId id, std::vector<std::size_t>& path);

/// The item's id or that of a member at most 64 levels below it lies in the set.
[[nodiscard]] bool has_hit(const Item& item, const ItemIdSet& ids);

/// Members of an item are followed this many levels below their top-level item and no further by
/// the listing and update walks, whatever a document holds.
inline constexpr std::size_t k_max_item_walk_depth = 64;

struct ItemIndexState;
struct Document;

/// An item of a document handed out for change by `Document::item_mut`. While it lives the id
/// index treats the item and its members as changed; when it goes, the index takes in what the
/// item's id and members became, nothing when they stayed. A reference to the item must not
/// outlive it, hence no `*` on a temporary one.
class ItemEdit {
 public:
  ItemEdit() = default;
  ItemEdit(ItemEdit&& other) noexcept;
  ItemEdit& operator=(ItemEdit&& other) noexcept;
  ItemEdit(const ItemEdit&) = delete;
  ItemEdit& operator=(const ItemEdit&) = delete;
  ~ItemEdit();

  /// False when no item had the id.
  explicit operator bool() const { return item_ != nullptr; }
  Item* operator->() const { return item_; }
  Item& operator*() const& { return *item_; }
  Item& operator*() && = delete;
  /// The item, null for none; for as long as this edit lives.
  [[nodiscard]] Item* get() const& { return item_; }
  Item* get() && = delete;
  /// Gives the item back now.
  void done();

 private:
  friend struct Document;
  ItemEdit(const Document& d, Item* item, std::uint64_t serial) : doc_(&d), item_(item), serial_(serial) {}
  const Document* doc_ = nullptr;
  Item* item_ = nullptr;
  std::uint64_t serial_ = 0;
};

/// The id index a document carries. Copying a document copies the handle to the same immutable
/// state; a copy that changes takes its own.
class ItemIndexCache {
 public:
  ItemIndexCache();
  ItemIndexCache(const ItemIndexCache& other);
  ItemIndexCache& operator=(const ItemIndexCache& other);
  ~ItemIndexCache();

 private:
  friend struct Document;
  friend struct ItemIndexWriter;
  [[nodiscard]] std::shared_ptr<const ItemIndexState> get() const;
  void set(std::shared_ptr<ItemIndexState> state) const;
  /// Applies `f` to this copy's own state, copied first when another copy holds it too; nothing
  /// without a built index. False from `f` drops the state, so that the next lookup rebuilds.
  void change(const std::function<bool(ItemIndexState&)>& f) const;
  void mark_stale() const;

  // Lookups on a shared, published document may run on several threads at once and fill the cache
  // lazily, hence the lock.
  mutable std::mutex mutex_;
  mutable std::shared_ptr<ItemIndexState> state_;
};

}  // namespace vt::doc
