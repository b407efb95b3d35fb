#pragma once
// The anchored-object family's operations that other commands use: putting page items into a
// story's text as anchored objects, and the test of whether an item can be anchored at all.

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "base/json_fwd.h"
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

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::anchored {

/// The position the parameters ask for over `current`: the kind given by "position" (else the
/// current kind); the current values stand for absent fields when the kind stays, the kind's
/// defaults when it changes. Refusals carry the id "anchored".
[[nodiscard]] std::expected<doc::AnchorPosition, EngineError> position_param(const base::json::Value& params,
                                                                              const doc::AnchorPosition& current);

struct ObjectRef {
  doc::StoryId story;
  std::size_t index = 0;
};

/// The object "story" and "index" name when both are given, else the one at the insertion point:
/// a mark right after it, right before it, then the first inside the selected range. Refusals
/// carry `command`.
[[nodiscard]] std::expected<ObjectRef, EngineError> object_ref(const Session& session, const base::json::Value& params,
                                                               std::string_view command);

/// The offset of the story's `index`-th anchored-object mark; none past the last.
[[nodiscard]] std::optional<std::size_t> mark_offset(const doc::Story& story, std::size_t index);

}  // namespace vt::engine::cmd::anchored
