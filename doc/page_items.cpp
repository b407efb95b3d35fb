#include <algorithm>
#include <utility>
#include <vector>

#include "doc/page_items_internal.h"

namespace vt::doc::page_items {

double centre_x(const Item& item) {
  const geom::Rect b = item.bounds();
  return (b.x0 + b.x1) / 2.0;
}

void shift(base::Shared<Item>& item, double dx) {
  if (dx == 0.0) return;
  item.make_mut().xf.e += dx;
}

std::expected<void, DocError> detach_frames(Document& doc, const Item& removed) {
  std::vector<std::pair<ItemId, StoryId>> frames;
  removed.walk([&](const Item& it) {
    if (const TextFrame* tf = it.text_frame()) frames.emplace_back(it.id, tf->story);
  });
  for (const auto& [frame, story_id] : frames) {
    Story* story = doc.story_mut(story_id);
    if (story == nullptr) return std::unexpected(DocError::no_such_story(story_id));
    std::erase(story->frames, frame);
    if (story->frames.empty()) doc.stories.make_mut().erase(story_id);
  }
  return {};
}

}  // namespace vt::doc::page_items
