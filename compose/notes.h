#pragma once
// The measures of one composed footnote, taken from its own composition in a frame whose text area
// starts at 0. A note without lines has all four 0. The height of a stack of notes and the
// footnote references among shaped glyphs, for the footnote placer.

#include <cstddef>
#include <span>
#include <vector>

namespace vt::compose {
struct PlacedNote;
namespace shape {
struct Glyph;
}
}  // namespace vt::compose

namespace vt::compose::notes {

struct NoteMetrics {
  double first_baseline = 0;
  double last_baseline = 0;
  double first_leading = 0;
  double last_descent = 0;
  friend bool operator==(const NoteMetrics&, const NoteMetrics&) = default;
};

/// The footnote mark in story text.
inline constexpr char32_t k_footnote_mark = U'\uE00A';

/// The height of notes stacked in this order with `gap` between them: the first note down to its
/// last baseline, each further note the gap, its first leading and its first-to-last baseline
/// distance, and the last note's descent. No notes: 0. The space before the first note is the
/// placer's.
[[nodiscard]] double stack_height(std::span<const NoteMetrics> notes, double gap) noexcept;
[[nodiscard]] double stack_height(std::span<const PlacedNote> notes, double gap) noexcept;

/// The indices of the glyphs that are footnote references: the mark standing for story text
/// (a cluster of non-zero length); copies the composer generated are not references.
[[nodiscard]] std::vector<std::size_t> refs_in(std::span<const shape::Glyph> glyphs);

}  // namespace vt::compose::notes
