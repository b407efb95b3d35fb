#pragma once
// Threading: each story's frames in the order their `NextTextFrame` links give, every frame of a
// story placed once whatever the links hold (`Importer::thread_frames`, the last pass).

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "doc/ids.h"

namespace vt::idml::import {

/// One text frame as read: its id, the story it was given, and its `NextTextFrame` text.
struct ThreadRecord {
  doc::ItemId frame;
  std::optional<doc::StoryId> story;
  std::string next;
};

/// The frames of each story in thread order: chains from their heads in record order, then the
/// frames only cycles reach, each alone in record order. `items` maps item `Self` to id.
[[nodiscard]] std::unordered_map<doc::StoryId, std::vector<doc::ItemId>> thread_order(
    const std::vector<ThreadRecord>& records, const std::unordered_map<std::string, doc::ItemId>& items);

}  // namespace vt::idml::import
