#pragma once
// What `Document`'s item accessors tell the id index (item_index.cpp) about their changes.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "doc/document.h"
#include "doc/item_batch.h"

namespace vt::doc {

/// The item at `path` on the spread (the last step's), or null when the path leads nowhere.
[[nodiscard]] const Item* item_on_path(const Document& d, SpreadRef ref, std::span<const std::size_t> path);

struct ItemIndexWriter {
  /// The spread for change, its list and itself unshared first. Tells the index nothing of what
  /// the caller then does with it: say so through one of the calls below.
  static Spread& unshare(Document& d, SpreadRef ref);
  /// The whole spread was handed out for change.
  static void touched(const Document& d, SpreadRef ref);
  /// `item`, at `loc`, was handed out for change: until it is given back under the number returned,
  /// its id and members may change.
  [[nodiscard]] static std::uint64_t handed_out(const Document& d, const ItemLoc& loc, const Item& item);
  /// What the item handed out under `serial` became is taken in: nothing when its ids and members
  /// are as they were.
  static void given_back(const Document& d, std::uint64_t serial);
  /// `item` now sits at `at`, moving the places at and after it in the same list.
  static void inserted(const Document& d, SpreadRef ref, std::vector<std::size_t> at, const Item& item);
  /// The ids of a run of items and of their members in walk order (an item before its members),
  /// with how deep each lies (1 for an item of the run).
  struct RunIds {
    std::vector<ItemId> ids;
    std::vector<std::uint32_t> depths;
  };
  /// The `count` items from the top-level place `at` of the spread were put in at once, moving the
  /// places at and after `at`; `walked` holds their ids, gathered by the check before they went in,
  /// so that the index need not read the items again.
  static void inserted_run(const Document& d, SpreadRef ref, std::size_t at, std::size_t count, const RunIds& walked);
  /// The item at `at` and its members are gone, moving the places after it in the same list.
  static void removed(const Document& d, SpreadRef ref, std::vector<std::size_t> at);
  /// An item's id and its members' ids with their paths below it, the item first, in search order.
  using IdsBelow = std::vector<std::pair<std::uint64_t, std::vector<std::size_t>>>;
  [[nodiscard]] static IdsBelow ids_below(const Item& item);
  /// `item`, at `at`, was changed in place and held `before` (`ids_below` of it then).
  static void changed_in_place(const Document& d, SpreadRef ref, std::vector<std::size_t> at, const IdsBelow& before,
                               const Item& item);
  /// The document spread list `before` (of `before_count` spreads) was replaced by one whose
  /// spreads in front of `first` are the same objects: the rest count as changed as a whole, so
  /// the index is not rebuilt for the spreads that stayed.
  /// `names` (from `list_names`, taken before the change) lets a spread that comes back at its place
  /// holding the very list it held keep its entries.
  static void spreads_replaced(const Document& d, const SpreadList* before, std::size_t before_count, std::size_t first,
                               const std::vector<std::uint64_t>& names = {});
  /// The names (`ChunkList::version`) of the item lists of the document spreads from `first` on.
  [[nodiscard]] static std::vector<std::uint64_t> list_names(const Document& d, std::size_t first);
  static std::optional<ItemLoc> find(const Document& d, ItemId id);
  /// Leaves the index describing the document with nothing on top of it but insertions and removals:
  /// the spreads handed out for change indexed again, or, when that cannot be, a build.
  static void settle(const Document& d);
  /// The item `find` places, found without copying its place out.
  [[nodiscard]] static const Item* find_item(const Document& d, ItemId id);
  [[nodiscard]] static std::optional<PlacedItem> find_placed(const Document& d, ItemId id);
  /// `find_placed` of each id in order, handed to `visit`; ids in rising order search the index a
  /// few entries each.
  static void find_placed_each(const Document& d, std::span<const ItemId> ids, const PlacedVisitor& visit);
  /// The place in `ids` of the first one `find_item` finds an item for, the index taken once for
  /// them all rather than once an id.
  [[nodiscard]] static std::optional<std::size_t> first_found(const Document& d, std::span<const ItemId> ids);
  /// What the index has done in this process: builds from the whole document, the entries
  /// written by builds and by taking insertions in, the lookups that searched the parts handed
  /// out for change, the index entries lookups compared an id with (on this thread), and the
  /// settlings that indexed only the changed spreads again.
  struct Work {
    std::size_t builds = 0;
    std::size_t entries_written = 0;
    std::size_t searches = 0;
    std::size_t probes = 0;
    std::size_t renewals = 0;
    /// The top-level items of the spreads handed out whole and the items handed out one by one
    /// that those searches walked through.
    std::size_t searched = 0;
  };
  [[nodiscard]] static Work work();
  /// The sorted runs a lookup in the document's index searches; 0 without a current index.
  [[nodiscard]] static std::size_t runs(const Document& d);
};

}  // namespace vt::doc
