#pragma once
// For commands that handle many items at once: an item looked up by id with where it sits, no
// place copied out, and a run of items put into a stacking order in one go, which the id index
// takes in as one run rather than as an edit per item.

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "base/shared.h"
#include "doc/doc_error.h"
#include "doc/document.h"

namespace vt::doc {

/// The item `Document::find` places, its spread, the place of the top-level item that is it or
/// holds it, and how deep it lies (1 for a top-level item).
struct PlacedItem {
  const Item* item = nullptr;
  SpreadRef spread;
  std::size_t top = 0;
  std::size_t depth = 1;
};

/// `Document::find` without copying the place out: allocates nothing while the index answers
/// directly, as it does when nothing was changed since it was built or took its last insertion.
[[nodiscard]] std::optional<PlacedItem> find_placed(const Document& d, ItemId id);
/// The place in `ids` and what `find_placed` answers for that id.
using PlacedVisitor = std::function<void(std::size_t, const std::optional<PlacedItem>&)>;
/// `find_placed` of each id, handed to `visit` in order; `visit` must leave the document as it is.
/// Ids in rising order, as a selection mostly is, read the index in order rather than searching
/// all of it for each.
void find_placed_each(const Document& d, std::span<const ItemId> ids, const PlacedVisitor& visit);

/// `Document::update_item` for the item at `loc` (a place `Document::find` gave, no list
/// rearranged since) without looking the id up again; when the item there has another id, as
/// `update_item`. A move of many items then looks each up once.
bool update_item_at(Document& d, const ItemLoc& loc, ItemId id, const std::function<void(Item&)>& change);

/// `Document::insert_item` for a run of items, kept in their order at the position (at the front
/// without one or past the end), with its refusals: the first id, in the order the items and
/// their members come, that an earlier one of the run or the document already holds. A refusal
/// changes nothing.
std::expected<void, DocError> insert_items(Document& d, SpreadRef ref, std::vector<base::Shared<Item>> items,
                                           std::optional<std::size_t> position = std::nullopt);

}  // namespace vt::doc
