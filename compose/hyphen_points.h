#pragma once
// Hyphenation points of a shaped paragraph: after which glyphs a hyphenated break may fall. Words
// are found by walking the glyphs; their points come from the document's exceptions or from the
// hyphenation tables, through a process-wide cache per limits and language.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compose/hyphen.h"
#include "compose/shape.h"

namespace vt::doc {
struct ParaProps;
}

namespace vt::compose {

/// Language codes of a paragraph's ranges: a `hyphen::Lang::Id`, or one of these.
inline constexpr std::uint8_t k_lang_none = 254;
inline constexpr std::uint8_t k_lang_default = 255;

/// A text range (story offsets, as the glyphs') in a language.
struct LangRange {
  std::size_t start = 0;
  std::size_t end = 0;
  std::uint8_t lang = k_lang_default;
  friend bool operator==(const LangRange&, const LangRange&) = default;
};

/// Words of the document's exceptions, lower-cased, with their points (character indices).
using HyphenExceptions = std::map<std::string, std::vector<std::uint32_t>>;

/// One flag per glyph: a hyphen may follow it. `text` is the paragraph's text, starting at story
/// offset `text_start`. Nothing is marked unless the paragraph hyphenates.
[[nodiscard]] std::vector<bool> hyphenation_points(std::string_view text, std::size_t text_start,
                                                   std::span<const shape::Glyph> glyphs, const doc::ParaProps& p,
                                                   std::span<const LangRange> ranges,
                                                   const HyphenExceptions& exceptions);

/// Unmarks the glyphs whose text ends at one of the forbidden positions.
void suppress_hyphens(std::vector<bool>& points, std::span<const shape::Glyph> glyphs,
                      std::span<const std::uint64_t> forbidden);

/// The point cache: at most 32 limits, each with at most 100,000 words.
inline constexpr std::size_t k_max_point_limits = 32;
inline constexpr std::size_t k_max_point_words = 100'000;

namespace detail {
/// The cached points of a word, computed by `compute` on a miss without the cache's lock held.
[[nodiscard]] std::vector<std::size_t> cached_points(const hyphen::Limits& limits, std::uint8_t lang,
                                                     std::string_view word,
                                                     const std::function<std::vector<std::size_t>()>& compute);
struct PointCacheStats {
  std::size_t limits = 0;
  /// Words cached under the limits asked about.
  std::size_t words = 0;
  std::size_t misses = 0;
};
[[nodiscard]] PointCacheStats point_cache_stats(const hyphen::Limits& limits);
/// Whether the cache's lock is free now (for tests of what runs under it).
[[nodiscard]] bool point_cache_unlocked();
void clear_point_cache();
}  // namespace detail

}  // namespace vt::compose
