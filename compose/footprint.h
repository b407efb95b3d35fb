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

/// The frame object behind frame `i` of a list: lists that share the frame name the same one.
[[nodiscard]] const void* frame_identity(const FrameList& frames, std::size_t i);
/// What frame `i`'s object holds (`footprint` counts it so), and what the copy with its text
/// moved that a read of a shared frame makes holds beside the blocks it shares with it.
struct FrameBytes {
  std::size_t bytes = 0;
  std::size_t moved_copy = 0;
};
[[nodiscard]] FrameBytes frame_bytes(const FrameList& frames, std::size_t i);
/// Whether frame `i` is shared with its text moved: a read makes it a moved copy of its own.
[[nodiscard]] bool frame_moved(const FrameList& frames, std::size_t i);
/// What the composition holds beside the objects of its frames.
[[nodiscard]] std::size_t bytes_beside_frames(const ComposedStory& c);

/// The allocator's block for a request of `n` bytes; 0 for none.
[[nodiscard]] constexpr std::size_t heap_block(std::size_t n) noexcept {
  return n == 0 ? 0 : (n + 8 + 15) / 16 * 16 < 32 ? 32 : (n + 8 + 15) / 16 * 16;
}

}  // namespace vt::compose
