/*
 * Finds the items anchored in a document's stories, including those in notes, endnotes and table
 * cells, and takes frames out of their threads when they go away. The lookups share one walk that
 * a callback can stop early, and they return pointers into the document instead of copies.
 * Removing frames can empty a story, which is then erased and adds its own anchored frames to the
 * work.
 */
#include "doc/anchored_items.h"

#include <algorithm>
#include <utility>

#include "doc/anchored_items_internal.h"
#include "doc/document.h"

namespace vt::doc {

namespace anchored_detail {

// Nested texts keep the id of the top-level story they came from. Both lists are used as stacks,
// so callers should not count on document order.
bool visit_anchored(const Document& doc, const std::function<bool(const AnchoredItem&)>& visit) {
  std::vector<std::pair<StoryId, const Story*>> stories;
  for (const auto& [id, story] : *doc.stories) stories.emplace_back(id, &story.get());
  std::vector<const Item*> pending;
  while (!stories.empty()) {
    const auto [owner, story] = stories.back();
    stories.pop_back();
    for (const auto* list : {&story->notes, &story->endnotes})
      for (const auto& note : *list) stories.emplace_back(owner, &note->text);
    for (const auto& [key, table] : story->tables)
      for (const Cell& cell : table->cells) stories.emplace_back(owner, &cell.text);
    for (const auto& object : story->objects) pending.push_back(&object->item);
    while (!pending.empty()) {
      const Item* item = pending.back();
      pending.pop_back();
      if (visit({owner, item})) return true;
      // Members of a group are visited as items of their own, under the same owner.
      for (const auto& member : item->children()) pending.push_back(&member.get());
    }
  }
  return false;
}

void item_frames(const Item& item, FrameList& out) {
  item.walk([&](const Item& it) {
    if (const TextFrame* tf = it.text_frame()) out.emplace_back(it.id, tf->story);
  });
}

void anchored_frames(const Story& s, FrameList& out) {
  for (const auto& object : s.objects) item_frames(object->item, out);
  any_nested(s, [&](const Story& nested) {
    anchored_frames(nested, out);
    return false;
  });
}

// A frame anchored in a removed story is gone with it; left in its thread, it would make the
// document fail its check and so refuse every save.
std::optional<DocError> leave_threads(Document& doc, FrameList frames, std::size_t listed) {
  // The loop goes by index and copies each entry because `frames` can grow, and so reallocate,
  // inside it.
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const auto [frame, story_id] = frames[k];
    Story* s = doc.story_mut(story_id);
    if (s == nullptr) {
      // Only the first `listed` entries must name an existing story. With `listed` at 2, an entry
      // appended at index 2 may name a story already erased, and is skipped.
      if (k < listed) return DocError::no_such_story(story_id);
      continue;
    }
    std::erase(s->frames.mut(), frame);
    if (!s->frames.empty()) continue;
    // Collected before the erase, which destroys the story being read.
    anchored_frames(*s, frames);
    doc.stories.make_mut().erase(story_id);
  }
  return std::nullopt;
}

}  // namespace anchored_detail

std::vector<AnchoredItem> anchored_items(const Document& doc) {
  std::vector<AnchoredItem> out;
  anchored_detail::visit_anchored(doc, [&](const AnchoredItem& a) {
    out.push_back(a);
    return false;
  });
  return out;
}

// The walk ends at the first match; null means no anchored item has this id.
const Item* anchored_item(const Document& doc, ItemId id) {
  const Item* found = nullptr;
  anchored_detail::visit_anchored(doc, [&](const AnchoredItem& a) {
    if (a.item->id == id) found = a.item;
    return found != nullptr;
  });
  return found;
}

bool story_has_hit(const Story& story, std::size_t depth, const ItemIdSet& ids) {
  return anchored_detail::story_holds(story, depth, [&](const Item& item) { return has_hit(item, ids); });
}

}  // namespace vt::doc
