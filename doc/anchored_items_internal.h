#pragma once
// The walks over the stories nested in a story (its table cells' stories, then its footnotes' and
// endnotes'), shared by the listings, the targeted updates and the duplicate-id repair so that
// they all meet the stories in one order.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "doc/anchored_items.h"
#include "doc/doc_error.h"
#include "doc/mark_records.h"
#include "doc/story.h"
#include "doc/table_grid.h"

namespace vt::doc::anchored_detail {

/// Calls `visit` on each anchored item in listing order until it answers true; whether it did.
bool visit_anchored(const Document& doc, const std::function<bool(const AnchoredItem&)>& visit);

/// Text frames, each with the story it names.
using FrameList = std::vector<std::pair<ItemId, StoryId>>;
/// Appends the item's text frames, its members' included, in walk order.
void item_frames(const Item& item, FrameList& out);
/// Appends the text frames anchored in the story, its cells and its notes (members included).
void anchored_frames(const Story& story, FrameList& out);
/// Takes the frames out of their stories' threads. A story left without frames is removed, and
/// the frames anchored in it leave their threads in turn. The first `listed` frames must find
/// their story (no-such-story error otherwise); later ones without one are passed over.
[[nodiscard]] std::optional<DocError> leave_threads(Document& doc, FrameList frames, std::size_t listed);

/// Calls `f` on each nested story in order (tables by key, cells in order, then footnotes and
/// endnotes) and stops at the first that answers true; whether one did.
template <class F>
bool any_nested(const Story& story, F&& f) {
  for (const auto& [key, table] : story.tables)
    for (const Cell& cell : table->cells)
      if (f(cell.text)) return true;
  for (const auto* list : {&story.notes, &story.endnotes})
    for (const auto& note : *list)
      if (f(note->text)) return true;
  return false;
}

/// Whether `within` holds for an anchored object of the story or of a story nested in it, at most
/// `k_max_story_depth` levels below a document story.
template <class Within>
bool story_holds(const Story& story, std::size_t depth, const Within& within) {
  if (depth > k_max_story_depth) return false;
  for (const auto& object : story.objects)
    if (within(object->item)) return true;
  return any_nested(story, [&](const Story& s) { return story_holds(s, depth + 1, within); });
}

/// Calls `visit` on each nested story for which `holds` is true, in the same order, unsharing only
/// the tables and notes on the way to such stories.
inline void nested_for_change(Story& story, const std::function<bool(const Story&)>& holds,
                              const std::function<void(Story&)>& visit) {
  for (auto& [key, table] : story.tables) {
    const auto& cells = table->cells;
    if (std::none_of(cells.begin(), cells.end(), [&](const Cell& c) { return holds(c.text); })) continue;
    CellList& writable = table.make_mut().cells;
    for (std::size_t i = 0; i < writable.size(); ++i)
      if (holds(writable[i].text)) visit(writable.mut(i).text);
  }
  for (auto* list : {&story.notes, &story.endnotes})
    for (auto& note : *list)
      if (holds(note->text)) visit(note.make_mut().text);
}

}  // namespace vt::doc::anchored_detail
