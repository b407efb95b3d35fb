#pragma once
// Nested and GREP style overlays: character styles a paragraph's style lays over parts of its text
// without touching the text's own runs. The composer lays them over the paragraph's character runs
// before shaping.
//
// Compiled GREP styles are kept per thread (64 patterns, least recently used evicted); a pattern
// that fails to compile or to run is remembered as failed and skipped, its warning logged once
// while it stays cached. Warnings go to the target "vellumtrove_compose::overlay".

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compose/grep.h"
#include "doc/nested_styles.h"

namespace vt::compose::overlay {

/// Compiled patterns a thread keeps.
inline constexpr std::size_t k_pattern_capacity = 64;
/// Matches one GREP style styles in one paragraph.
inline constexpr std::size_t k_max_matches = 4096;
inline constexpr std::string_view k_log_target = "vellumtrove_compose::overlay";

struct Overlay {
  grep::Range range;
  std::string style;
  friend bool operator==(const Overlay&, const Overlay&) = default;
};

/// The overlays of the paragraph [para_start, para_end) of `text`: the nested styles in sequence
/// from the paragraph start, then each GREP style's matches in text order. The paragraph's trailing
/// line feeds are not styled. Offsets outside the text are clamped into it.
[[nodiscard]] std::vector<Overlay> overlays(std::string_view text, std::size_t para_start, std::size_t para_end,
                                            std::span<const doc::NestedStyle> nested,
                                            std::span<const doc::GrepStyle> greps, std::size_t dropcap_end);

/// Runs `use` with the thread's compiled pattern (compiled with the default options on first use);
/// does nothing when the pattern is known to fail. `use` returns false to mark the pattern failed;
/// it must not call `with_pattern` again.
void with_pattern(std::string_view pattern, const std::function<bool(const grep::Grep&)>& use);

/// A pattern quoted, with backslashes, quotes and control characters escaped, for warnings.
[[nodiscard]] std::string quoted(std::string_view pattern);

}  // namespace vt::compose::overlay
