#pragma once
// A story's footnotes: their numbering while paragraphs are prepared, their composition as stories
// of their own (cached per label, width and page side), the room they need at the foot of a
// column (or of the whole frame when they span its columns), and their placement once the story's
// lines are placed. The measures of one composed note are taken from its own composition in a
// frame whose text area starts at 0; a note without lines has all four 0.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "base/shared.h"
#include "doc/footnote_options.h"
#include "geom/rect.h"

namespace vt::doc {
struct Document;
class Story;
struct Footnote;
}  // namespace vt::doc

namespace vt::compose {
struct PlacedNote;
struct Line;
struct FrameSpec;
struct ComposedStory;
using SharedComposition = std::shared_ptr<const ComposedStory>;
namespace cache {
struct ComposeOptions;
}
namespace shape {
struct Glyph;
struct SubstCtx;
}  // namespace shape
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

/// Composes a note's story into the one frame given (the composition entry, with the options'
/// `lead_label` in front of its first paragraph).
using NoteComposer = std::function<ComposedStory(const doc::Document&, const doc::Story&, std::span<const FrameSpec>,
                                                 const cache::ComposeOptions&)>;

/// The height of a note's frame: no page is that tall, so a note never runs over.
inline constexpr double k_note_frame_height = 1'000'000;

/// A note placed while lines were placed: the note, the area (frame and column) and its measures.
struct Placed {
  SharedComposition composition;
  std::size_t note = 0;
  std::size_t frame = 0;
  std::size_t column = 0;
  NoteMetrics metrics;
  /// Its number as it was placed.
  std::uint32_t number = 0;
};

/// The area notes may take in a frame: the frame's index and `FrameSpec`, the column, and the
/// rectangle `Notes::area` gave.
struct AreaRef {
  const FrameSpec& spec;
  std::size_t frame = 0;
  std::size_t column = 0;
  geom::Rect rect;
};

/// What a rewind restores: the numbering and the notes placed so far. The composed-note cache is
/// kept, its entries depending only on their keys. The numbers of earlier references are not
/// kept: a paragraph numbers its own again as it is prepared, and placed notes keep theirs.
struct NotesState {
  std::uint32_t counter = 1;
  std::optional<std::uint64_t> scope;
  std::size_t placed = 0;
  std::map<std::size_t, double> span_heights;
  friend bool operator==(const NotesState&, const NotesState&) = default;
};

/// The footnote state of one composition of one story.
class Notes {
 public:
  /// The story's reference marks and footnote records, the first number and the options.
  Notes(const doc::Document& document, const doc::Story& story, NoteComposer composer);

  /// There are references and as many footnote records.
  [[nodiscard]] bool active() const noexcept;
  /// Numbers the references in [start, end) for a frame on `page` (none: off the pages) and
  /// writes their labels, the reference position and style into `ctx`.
  void number_refs(const doc::Document& document, std::size_t start, std::size_t end,
                   std::optional<std::uint64_t> page, shape::SubstCtx& ctx);
  /// The distinct note indexes whose references stand among the glyphs, in glyph order.
  [[nodiscard]] std::vector<std::size_t> refs_in(std::span<const shape::Glyph> glyphs) const;
  /// The rectangle notes may take below `column` (the last column past the end), or the union of
  /// the columns when notes span them; none without columns.
  [[nodiscard]] std::optional<geom::Rect> area(std::span<const geom::Rect> columns, std::size_t column) const;
  /// The height to keep free at the area's bottom for the notes placed there and `notes`.
  [[nodiscard]] double reserve(const doc::Document& document, const AreaRef& area, std::span<const std::size_t> notes,
                               const cache::ComposeOptions& options);
  /// Composes note `note` unless it is placed, and records it as placed in the area.
  void place(const doc::Document& document, std::size_t note, const AreaRef& area,
             const cache::ComposeOptions& options);
  /// The note was placed in frame `frame` and, unless notes span columns, in `column`.
  [[nodiscard]] bool same_area(const Placed& placed, std::size_t frame, std::size_t column) const noexcept;
  /// Whether a spanning note area `height` tall would cover text placed in earlier columns of the
  /// frame; when it would, that height becomes the frame's span height.
  [[nodiscard]] bool earlier_columns_collide(std::span<const Line> lines, std::size_t frame, std::size_t column,
                                             std::span<const geom::Rect> columns, double height);
  /// Note `note` composed `width` wide for the frame, and its measures; composed once per label,
  /// width and page side.
  std::pair<SharedComposition, NoteMetrics> compose(const doc::Document& document, std::size_t note,
                                                    const FrameSpec& spec, const cache::ComposeOptions& options,
                                                    double width);
  /// Stacks the placed notes at the bottoms of their areas in the composed frames from `first` to
  /// before `end`, with the separator rules.
  void finish(std::span<const FrameSpec> specs, std::span<const std::vector<geom::Rect>> columns,
              ComposedStory& result, std::size_t first = 0, std::size_t end = static_cast<std::size_t>(-1)) const;

  [[nodiscard]] NotesState save() const;
  void restore(const NotesState& state);
  /// Appends notes another composition of the story placed: those before the state it starts
  /// inside at, or after the paragraph from which it takes the rest over.
  void adopt(std::span<const Placed> placed);

  [[nodiscard]] std::span<const std::size_t> positions() const noexcept { return positions_; }
  [[nodiscard]] std::span<const std::uint32_t> numbers() const noexcept { return numbers_; }
  [[nodiscard]] std::span<const Placed> placed() const noexcept { return placed_; }
  [[nodiscard]] const doc::FootnoteOptions& options() const noexcept { return *options_; }
  [[nodiscard]] std::optional<double> span_height(std::size_t frame) const;

 private:
  [[nodiscard]] bool is_placed(std::size_t note) const noexcept {
    return note < times_placed_.size() && times_placed_[note] > 0;
  }
  void add_placed(Placed p);
  // The first entry of `placed_` that may be in the frame.
  [[nodiscard]] std::size_t first_placed_in(std::size_t frame) const noexcept;

  using CacheKey = std::tuple<std::string, std::size_t, double, bool, bool>;
  NoteComposer composer_;
  base::Shared<doc::FootnoteOptions> options_;
  std::vector<std::size_t> positions_;
  std::vector<std::uint32_t> numbers_;
  std::uint32_t counter_ = 1;
  std::optional<std::uint64_t> scope_;
  std::vector<base::Shared<doc::Footnote>> records_;
  std::vector<Placed> placed_;
  // How many times each note stands in `placed_`, and whether `placed_` runs in frame order (the
  // notes of a frame then end where a later frame's begin): what placing a note asks of the notes
  // placed costs the notes of its frame, not every note placed.
  std::vector<std::uint32_t> times_placed_;
  bool in_frame_order_ = true;
  std::map<CacheKey, std::pair<SharedComposition, NoteMetrics>> cache_;
  std::map<std::size_t, double> span_heights_;
  bool spanning_ = false;
};

}  // namespace vt::compose::notes
