#pragma once
// The document's index: its topics in a tree, each with the page references that point at it.

#include <cstdint>
#include <string>
#include <vector>

namespace vt::indd::model::index {

/// Topic levels beyond which a section is refused; the format's index has four.
inline constexpr std::size_t k_max_topic_level = 100;

/// One topic. A tree of them is destroyed without recursion.
struct Topic {
  std::string name;
  /// Empty when none is stored.
  std::string sort_order;
  std::vector<std::uint32_t> page_references;
  std::vector<Topic> subtopics;

  Topic() = default;
  Topic(const Topic&) = default;
  Topic(Topic&&) noexcept = default;
  Topic& operator=(const Topic&) = default;
  Topic& operator=(Topic&&) noexcept = default;
  ~Topic();
};

struct Index {
  /// The top-level topics in file order.
  std::vector<Topic> topics;
  std::uint32_t uid = 0;
};

}  // namespace vt::indd::model::index
