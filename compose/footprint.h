#pragma once
// What a composition holds in memory, counted from its own sizes and capacities rather than from
// the allocator, so that a budget on it can be tested in any build (sanitizers replace the
// allocator). Each block is counted as glibc's allocator rounds it: the request plus an 8-byte
// header, in 16-byte steps, 32 at least.

#include <cstddef>

#include "compose/composed.h"

namespace vt::compose {

struct Footprint {
  /// Glyphs placed on the composition's lines, nested compositions (notes, cells) included; a
  /// frame or line block held twice counts once.
  std::size_t glyphs = 0;
  /// Bytes of the glyph records' blocks alone.
  std::size_t glyph_bytes = 0;
  /// Every block the composition holds: glyphs, lines, frames, styles, decorations, table
  /// fragments, placed notes and the kept resume states. A block that several lines, frames or
  /// nested compositions share counts once.
  std::size_t bytes = 0;

  [[nodiscard]] double bytes_per_glyph() const noexcept { return glyphs ? double(bytes) / double(glyphs) : 0; }
};

[[nodiscard]] Footprint footprint(const ComposedStory& c);

/// The allocator's block for a request of `n` bytes; 0 for none.
[[nodiscard]] constexpr std::size_t heap_block(std::size_t n) noexcept {
  return n == 0 ? 0 : (n + 8 + 15) / 16 * 16 < 32 ? 32 : (n + 8 + 15) / 16 * 16;
}

}  // namespace vt::compose
