#pragma once
// The stored form of the small tagged values of the attribute vocabulary (leading, kerning, nested
// style delimiters, column span): {"kind": name, <content key>: content}, the content key only for
// members that carry data. Readers take the keys in any order and also a two-element array
// [name, content].

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/json_fwd.h"

namespace vt::doc::detail {

struct AdjacentForm {
  /// The type's name in error texts ("adjacently tagged enum Leading").
  std::string_view type_name;
  std::string_view content_key;
  /// Stored names in declared order.
  std::span<const std::string_view> names;
  /// Bit i is set when member i carries data.
  std::uint64_t with_content = 0;
};

struct AdjacentParts {
  std::size_t member = 0;
  /// The content of a member with data; null for the others.
  const base::json::Value* content = nullptr;
};

/// Finds the member and its content; the caller reads the content with its own codec.
[[nodiscard]] base::json::Result<AdjacentParts> read_adjacent(const base::json::Value& v, const AdjacentForm& form);

/// Writes {"kind": name} and leaves the object open for the content key.
void begin_adjacent(base::json::Out& o, std::string_view name);

}  // namespace vt::doc::detail
