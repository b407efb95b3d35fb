#include "engine/cmd/anchored/anchored.h"

#include <algorithm>

#include "doc/doc_error.h"
#include "doc/story.h"
#include "engine/cmd/readers.h"

namespace vt::engine::cmd::anchored {

std::expected<void, EngineError> check_item(const doc::Item& item) {
  bool text = false;
  item.walk([&](const doc::Item& it) { text = text || it.is_text_frame(); });
  if (text) return std::unexpected(bad("anchored.insert", "text frames can't be anchored yet"));
  return {};
}

std::expected<std::size_t, EngineError> anchor_items(doc::Document& document, doc::StoryId story, std::size_t at,
                                                     std::span<const doc::Item> items,
                                                     const doc::AnchorPosition& position) {
  // 1.
  doc::Story* s = document.story_mut(story);
  if (!s) return std::unexpected(EngineError::from(doc::DocError::no_such_story(story)));
  // 2.
  at = s->floor_char_boundary(std::min(at, s->len()));
  // 3. Each mark goes after the one before, so the objects keep the order given.
  for (const doc::Item& item : items) {
    s->insert_object(at, base::Shared<doc::AnchoredObject>(doc::AnchoredObject::make(item, position)));
    at += 3;
  }
  // 4.
  return at;
}

}  // namespace vt::engine::cmd::anchored
