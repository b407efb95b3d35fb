// Items put into and taken out of spreads, text frames made with their stories, and story text
// replaced. Every edit works on a document copy that is installed only when the whole command
// succeeds, so a failure part-way leaves nothing behind that anyone sees.

#include <algorithm>
#include <unordered_set>

#include "doc/document.h"
#include "fmt/format.h"

namespace vt::doc {

namespace {

// Inserting an item whose id (or a member's) is already in use would leave two items answering to
// one id, and lookups would see only one of them: refused, like a repeat inside the item itself.
std::optional<DocError> id_in_use(const Document& d, const Item& item) {
  std::unordered_set<ItemId> seen;
  std::optional<ItemId> repeated;
  item.walk([&](const Item& it) {
    if (!repeated && (!seen.insert(it.id).second || d.find(it.id))) repeated = it.id;
  });
  if (!repeated) return std::nullopt;
  return DocError::plain(fmt::format("item {} already exists", id_text(*repeated)));
}

}  // namespace

std::expected<ItemId, DocError> Document::insert_item(SpreadRef ref, Item item, std::optional<std::size_t> position) {
  if (spread(ref) == nullptr) return std::unexpected(DocError::plain(fmt::format("no spread {}", debug_text(ref))));
  if (auto refused = id_in_use(*this, item)) return std::unexpected(*refused);
  ItemList& items = spread_mut(ref)->items;
  const std::size_t at = position && *position <= items.size() ? *position : items.size();
  const ItemId id = item.id;
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), base::Shared<Item>(std::move(item)));
  return id;
}

std::expected<base::Shared<Item>, DocError> Document::remove_item(ItemId id) {
  // 1. Find the place.
  const auto loc = find(id);
  if (!loc) return std::unexpected(DocError::no_such_item(id));
  // 2. Take the spread and each group on the path for change and take the entry out.
  ItemList* list = &spread_mut(loc->spread)->items;
  for (std::size_t k = 0; k + 1 < loc->path.size(); ++k) list = (*list)[loc->path[k]].make_mut().children_mut();
  const auto entry = list->begin() + static_cast<std::ptrdiff_t>(loc->path.back());
  base::Shared<Item> removed = std::move(*entry);
  list->erase(entry);
  // 3. The text frames in what was removed, in walk order.
  std::vector<std::pair<ItemId, StoryId>> frames;
  removed->walk([&](const Item& it) {
    if (const TextFrame* tf = it.text_frame()) frames.emplace_back(it.id, tf->story);
  });
  // 4. Out of their threads; a story left without frames goes with them.
  for (const auto& [frame, story_id] : frames) {
    Story* s = story_mut(story_id);
    if (s == nullptr) return std::unexpected(DocError::no_such_story(story_id));
    std::erase(s->frames, frame);
    if (s->frames.empty()) stories.make_mut().erase(story_id);
  }
  return removed;
}

TextDirection Document::new_story_direction() const {
  return settings.right_to_left_binding ? TextDirection::right_to_left : TextDirection::left_to_right;
}

}  // namespace vt::doc
