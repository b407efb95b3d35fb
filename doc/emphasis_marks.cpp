/*
 * Picks the characters of an emphasis mark: a kind either indexes a table of fixed marks or takes
 * custom text, filtered and cut to length, with the table's first entry as the fallback.
 */
#include "doc/emphasis_marks.h"

#include "base/utf8.h"

namespace vt::doc {
namespace {

// Indexed by kind, in declared order; `custom` has none.
constexpr std::array<std::string_view, 10> k_fixed_marks{
    "\uFE45", "\uFE46", "\u25C9", "\u25CF", "\u2022", "\u25CE", "\u25B2", "\u25B3", "\u25CB", "\u25E6",
};
// Keeps `custom` the first index past the table, so `mark` finds nothing for it; a kind added
// before it needs its own entry.
static_assert(k_fixed_marks.size() == static_cast<std::size_t>(KentenKind::custom));

constexpr std::size_t k_max_custom_chars = 8;

bool is_control(char32_t c) noexcept { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::optional<std::string_view> mark(KentenKind kind) noexcept {
  const auto i = static_cast<std::size_t>(kind);
  if (i >= k_fixed_marks.size()) return std::nullopt;
  return k_fixed_marks[i];
}

std::string kenten_mark(KentenKind kind, std::string_view custom) {
  const bool use_custom = kind == KentenKind::custom || (kind == KentenKind::sesame_dot && !custom.empty());
  if (!use_custom) return std::string(mark(kind).value_or(k_fixed_marks.front()));
  std::string kept;
  std::size_t chars = 0;
  for (std::size_t pos = 0; pos < custom.size() && chars < k_max_custom_chars;) {
    const auto [cp, length] = base::utf8::decode(custom, pos);
    pos += length;
    // Skipped before counting, so control characters use up none of the eight places: a tab and
    // nine letters keep eight letters.
    if (is_control(cp)) continue;
    // Re-encoded, so a stray ill-formed byte becomes U+FFFD rather than reaching the shaper.
    base::utf8::encode(cp, kept);
    ++chars;
  }
  if (kept.empty()) return std::string(k_fixed_marks.front());
  return kept;
}

}  // namespace vt::doc
