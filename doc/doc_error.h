#pragma once
// The error of the document model's operations. Its message is what the user sees; the engine
// reports it as a plain message.

#include <cstdint>
#include <string>

#include "doc/ids.h"

namespace vt::doc {

enum class DocErrorKind { no_such_item, no_such_story, no_such_page, no_such_layer, message };

struct DocError {
  DocErrorKind kind = DocErrorKind::message;
  /// The id or page index of the lookups that found nothing.
  std::uint64_t number = 0;
  /// The text of a plain message.
  std::string text;

  static DocError no_such_item(ItemId id) { return {DocErrorKind::no_such_item, id.value, {}}; }
  static DocError no_such_story(StoryId id) { return {DocErrorKind::no_such_story, id.value, {}}; }
  static DocError no_such_page(std::uint64_t index) { return {DocErrorKind::no_such_page, index, {}}; }
  static DocError no_such_layer(LayerId id) { return {DocErrorKind::no_such_layer, id.value, {}}; }
  static DocError plain(std::string text) { return {DocErrorKind::message, 0, std::move(text)}; }

  /// "no such item i12", "no such page 3", or the plain message itself.
  [[nodiscard]] std::string message() const;

  friend bool operator==(const DocError&, const DocError&) = default;
};

}  // namespace vt::doc
