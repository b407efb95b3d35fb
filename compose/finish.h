#pragma once
// Finishing a story's composition once its paragraphs are placed: footnotes stacked at the feet of
// their areas, each frame's text range and used height, vertical justification, table fragments
// moved with their lines, anchored objects positioned, paragraph boxes and column rules drawn and
// the lines of paragraphs whose keep settings placement broke marked. Nothing is composed again.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "compose/composed.h"
#include "compose/frame_record.h"
#include "compose/parabox.h"

namespace vt::doc {
class Story;
struct ParaProps;
struct AnchoredObject;
}  // namespace vt::doc

namespace vt::compose::notes {
class Notes;
}

namespace vt::compose::finish {

/// Baselines closer than this count as one step of vertical justification.
inline constexpr double k_baseline_step = 0.000000001;

/// What finishing reads of one paragraph.
struct ParaKeeps {
  bool keep_together = false;
  bool keep_all = false;
  std::uint32_t keep_first = 1;
  std::uint32_t keep_last = 1;
  std::uint32_t keep_with_next = 0;
  /// The paragraph spans columns (a count other than 1) or splits them.
  bool spans = false;
  [[nodiscard]] static ParaKeeps of(const doc::ParaProps& props, bool spans);
  friend bool operator==(const ParaKeeps&, const ParaKeeps&) = default;
};

struct Inputs {
  const doc::Story& story;
  std::span<const FrameSpec> specs;
  /// Every frame's columns in filling order, as the lines' column indexes count them.
  std::span<const std::vector<geom::Rect>> columns;
  /// Per paragraph.
  std::span<const std::optional<parabox::ParaBox>> boxes;
  std::span<const ParaKeeps> paras;
  /// The story's footnotes; none when it has none.
  const notes::Notes* notes = nullptr;
  /// The footnote options' `spaceBefore` and `spanColumns`.
  double note_space_before = 0;
  bool notes_span = false;
  /// Frames outside [first_frame, end_frame) come finished from an earlier composition: only
  /// their empty frames' ranges and the keep flags are computed again. Without paragraph boxes.
  std::size_t first_frame = 0;
  std::size_t end_frame = static_cast<std::size_t>(-1);
};

/// Each frame's text range and used height. A frame without lines gets an empty range at the end
/// of the text before it, or at the overset start when it follows the last frame with text and
/// the story is overset there or later.
/// Frames with lines outside [first, end) keep their ranges.
void text_ranges(ComposedStory& result, std::span<const FrameSpec> specs, std::size_t first = 0,
                 std::size_t end = static_cast<std::size_t>(-1));

/// Moves the lines of the frame (column by column, or as one block when `as_one`) by its vertical
/// justification, with the table fragments on them. The available bottom is the text-area bottom,
/// or the top of the highest note of the column's note area less `note_space_before`.
void vertical_justify(FrameText& frame, const FrameSpec& spec, bool as_one, bool notes_span,
                      double note_space_before);

/// The position (left, top) of an anchored object of size (w, h) on `line` of the frame.
[[nodiscard]] geom::Point object_position(const doc::AnchoredObject& object, double w, double h,
                                          const PlacedObject& placed, const Line& line, const FrameSpec& spec,
                                          std::span<const geom::Rect> columns);

/// The column rules of the frame, appended to its decorations.
void column_rules(FrameText& frame, const FrameSpec& spec, std::span<const geom::Rect> columns);

/// Sets the keep-violation flag of every line of each paragraph whose keep settings placement broke,
/// and clears it on every other line. When only frames [first, end) were composed, the others
/// taken over with their flags, only the paragraphs whose keeps read those frames are checked.
void keep_violations(FrameList& frames, std::span<const ParaKeeps> paras, std::size_t first = 0,
                     std::size_t end = static_cast<std::size_t>(-1));

/// The finishing steps in order; the styles, story id, revision and length go into the result.
void finish(ComposedStory& result, const Inputs& in, std::vector<RunStyle> styles);

}  // namespace vt::compose::finish
