#pragma once
// XML element nodes as a story's node pages store them.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vt::indd::model::xml {

using Key = std::pair<std::uint32_t, std::uint32_t>;

struct Node {
  std::vector<Key> children;
  std::vector<std::pair<std::string, std::string>> attributes;
  /// Uids of the markers at the element's start and end in the story text.
  std::optional<std::uint32_t> start_marker;
  std::optional<std::uint32_t> end_marker;
  Key key;
  Key parent;
  std::uint32_t tag = 0;
  /// 0 for none.
  std::uint32_t content = 0;
  /// Not an element: ends the walk to the root and marks nothing in the text.
  bool special = false;
};

}  // namespace vt::indd::model::xml
