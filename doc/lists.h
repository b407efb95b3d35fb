#pragma once
// Numbering of list paragraphs: the running counter of one list and the expansion of the "^" codes
// of bullet, separator and number texts.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vt::doc {

struct ParaProps;

inline constexpr std::size_t k_list_levels = 9;

/// The index 0 to 8 of a list level: levels 0 and 1 give 0, 9 and above give 8.
[[nodiscard]] constexpr std::size_t list_level_index(std::uint32_t level) {
  if (level <= 1) return 0;
  if (level >= k_list_levels) return k_list_levels - 1;
  return level - 1;
}

/// `text` with line breaks dropped and its "^" codes expanded: "^#" is `number`, "^1" to "^9" the
/// first `count` of `levels`, "^t" a tab and so on; an unknown code gives nothing, a final "^" stays.
[[nodiscard]] std::string expand_list_levels(std::string_view text, std::string_view number,
                                             std::span<const std::string> levels, std::size_t count);
[[nodiscard]] std::string expand_list_text(std::string_view text, std::string_view number);

/// The numbering state of one list, per level 1 to 9.
struct ListCounter {
  std::array<std::uint32_t, k_list_levels> numbers{};
  std::array<std::string, k_list_levels> labels{};
  /// `sequence` when each level last received a number: a level restarts when a level above it
  /// was numbered later.
  std::array<std::uint64_t, k_list_levels> stamps{};
  std::uint64_t sequence = 0;

  /// Numbers one paragraph and returns its number. Counts saturate instead of wrapping.
  std::uint32_t advance(const ParaProps& para);

  friend bool operator==(const ListCounter&, const ListCounter&) = default;
};

}  // namespace vt::doc
