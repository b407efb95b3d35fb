#pragma once
// What footnote and endnote numbering share: the stories in story order, and counts added to a
// note number without wrapping.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "base/numeric.h"
#include "doc/document.h"

namespace vt::doc::notes_detail {

using OrderedStories = std::vector<std::pair<StoryOrderKey, const Story*>>;

/// The stories that pass `keep`, sorted by their order keys.
[[nodiscard]] inline OrderedStories ordered_stories(const Document& d,
                                                    const std::function<bool(const StoryOrderKey&, const Story&)>& keep) {
  OrderedStories out;
  for (const auto& [id, s] : *d.stories) {
    StoryOrderKey key = d.story_order_key(id);
    if (keep(key, *s)) out.emplace_back(key, &s.get());
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

/// `n` + `count`, stopping at 2^32 - 1.
[[nodiscard]] inline std::uint32_t add_count(std::uint32_t n, std::size_t count) {
  constexpr std::size_t top = std::numeric_limits<std::uint32_t>::max();
  return base::saturating_add(n, static_cast<std::uint32_t>(std::min(count, top)));
}

}  // namespace vt::doc::notes_detail
