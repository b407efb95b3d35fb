#pragma once
// Whole numbers in the number texts of json_number.h, written inline: the number texts and the
// compact writer share it so that both write them alike, without the shortest-digits search.

#include <charconv>
#include <cmath>
#include <cstdint>

namespace vt::base::json {

/// Room `write_whole` needs.
inline constexpr int k_whole_room = 24;

/// Writes `v` as "<integer>.0" at `at` (room for `k_whole_room` bytes) when it is a whole number
/// below 2^24 (float) or 2^53 (double), -0 aside, and returns the end; nullptr for any other value.
/// Every integer up to there is representable, so no shorter text reads back to it.
template <class F>
[[nodiscard]] inline char* write_whole(char* at, F v) {
  constexpr F k_exact = sizeof(F) == 4 ? F(16777216) : F(9007199254740992.0);
  if (!(std::abs(v) < k_exact)) return nullptr;
  const auto i = static_cast<std::int64_t>(v);
  if (static_cast<F>(i) != v || (i == 0 && std::signbit(v))) return nullptr;
  char* end = std::to_chars(at, at + k_whole_room - 2, i).ptr;
  end[0] = '.';
  end[1] = '0';
  return end + 2;
}

}  // namespace vt::base::json
