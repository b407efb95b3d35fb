#pragma once
// The anchored-object family's operations that other commands use: putting page items into a
// story's text as anchored objects, and the test of whether an item can be anchored at all.

#include <cstddef>
#include <expected>
#include <span>

#include "doc/anchored.h"
#include "doc/document.h"
#include "doc/item.h"
#include "engine/engine_error.h"

namespace vt::engine::cmd::anchored {

/// Refuses, under "anchored.insert", an item that is or holds (at any depth) a text frame.
[[nodiscard]] std::expected<void, EngineError> check_item(const doc::Item& item);

/// Anchors the items in order at `at` (clamped to the text, moved back onto a character boundary),
/// one three-byte mark each, every object at `position`; the offset after the last mark. The
/// document model's "no such story" for a missing story, changing nothing.
[[nodiscard]] std::expected<std::size_t, EngineError> anchor_items(doc::Document& document, doc::StoryId story,
                                                                   std::size_t at, std::span<const doc::Item> items,
                                                                   const doc::AnchorPosition& position);

}  // namespace vt::engine::cmd::anchored
