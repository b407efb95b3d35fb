#pragma once
// Items anchored in stories' text: each story's anchored objects with their group members, and
// those of the stories nested in it (its footnotes, endnotes and table cells), which count as
// anchored in the story that holds the note or table.
//
// The listing has its own order, which the consistency check and the duplicate-id repair follow:
// the stories go on a last-in-first-out work list in id order, so the highest id is taken first;
// a story taken puts its footnotes', endnotes' and cells' stories on the list (carrying its own
// id), then lists its objects from a second such list seeded with them, each object followed by
// its members from the last back. Both lists are explicit, so no nesting depth is too deep.

#include <cstddef>
#include <vector>

#include "doc/ids.h"
#include "doc/item_lookup.h"

namespace vt::doc {

struct Document;
class Story;

/// An item anchored in a story, and the story it counts as anchored in.
struct AnchoredItem {
  StoryId story;
  const Item* item = nullptr;
  friend bool operator==(const AnchoredItem&, const AnchoredItem&) = default;
};

/// Every anchored item of the document in the listing order above. The pointers stay valid while
/// the document is not changed.
[[nodiscard]] std::vector<AnchoredItem> anchored_items(const Document& doc);
/// The first anchored item of that listing with the id.
[[nodiscard]] const Item* anchored_item(const Document& doc, ItemId id);

/// Stories nested more deeply than this below a document story are not searched or updated.
inline constexpr std::size_t k_max_story_depth = 64;

/// Whether an anchored object of the story, or a member at most 64 levels below it, has an id in
/// the set, or the story of a table cell, footnote or endnote does one level deeper (tables first,
/// then footnotes, then endnotes). False past depth 64.
[[nodiscard]] bool story_has_hit(const Story& story, std::size_t depth, const ItemIdSet& ids);

}  // namespace vt::doc
