#pragma once
// Frame records built from a document: each text frame of a story's thread described in its
// own coordinates (text area, outline, wrap exclusions, page data, baseline grid), the rules drawn
// between its columns, and the cursor's move when a column is full.

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "compose/cache.h"
#include "compose/composed.h"
#include "compose/cursor.h"
#include "compose/frame_record.h"
#include "compose/wrap.h"
#include "doc/document.h"

namespace vt::compose {

/// The story's text frames in thread order, anchored frames placed by `placements` (item id, its
/// parent transform and spread). Ids found nowhere or not text frames are skipped; a story the
/// document does not hold gives none.
/// `wrapping` is the pass's memo of wrapping items; none reads them for this call alone.
[[nodiscard]] std::vector<FrameSpec> frame_specs_placed(const doc::Document& doc, doc::StoryId story,
                                                        std::span<const cache::Placement> placements,
                                                        wrap::WrappingItems* wrapping = nullptr);
/// `frame_specs_placed` without placements.
[[nodiscard]] std::vector<FrameSpec> frame_specs(const doc::Document& doc, doc::StoryId story);

/// A story's frame records as `frame_specs_placed` reads them, with what they were read from, and
/// each frame's columns and blank composed frame made from them: a composition after an edit takes
/// them from the one before instead of reading every frame of the thread again. Everything a record
/// reads is held or kept by value and compared, so a record is taken over only when reading it
/// again would give the same.
struct FrameMemo {
  /// What every record reads of the document beside its own spread.
  struct ThreadInputs {
    base::Shared<doc::SpreadList> spreads;
    base::Shared<doc::SpreadList> parents;
    doc::LayerList layers;
    std::vector<doc::Section> sections;
    doc::BaselineGrid grid;
    std::vector<doc::ItemId> frames;
    bool vertical = false;
    std::vector<cache::Placement> placements;
  };
  /// Where one record's frame was found: its spread, held, and that spread's first page. None for
  /// a frame found nowhere, anchored in text or on a path: such records are always read again.
  struct Found {
    std::optional<base::Shared<doc::Spread>> spread;
    doc::SpreadRef ref;
    std::uint64_t first_page = 0;
    doc::ItemId item;
    std::size_t record = 0;
  };
  ThreadInputs inputs;
  /// Per thread frame, in order; `reusable` is false when any record is read again every time.
  std::vector<Found> found;
  bool reusable = true;
  std::vector<FrameSpec> specs;
  /// Made from `specs` in the story direction `rtl`: `frame_columns`, and one frame per record
  /// with its id, columns and direction and nothing composed, which a composition writes copies of.
  bool rtl = false;
  std::vector<std::vector<geom::Rect>> columns;
  FrameList blanks;
  /// Records read for this memo rather than taken from the earlier one.
  std::size_t read = 0;
};

/// The memo of the story's frame records in the document; `earlier`, when given, lends the
/// records (and the columns and blanks) whose inputs are the same. Null for a story the document
/// lacks. Wrapping items are read through `wrapping` when given.
[[nodiscard]] std::shared_ptr<const FrameMemo> frame_memo(const doc::Document& doc, doc::StoryId story,
                                                          std::span<const cache::Placement> placements,
                                                          const std::shared_ptr<const FrameMemo>& earlier,
                                                          wrap::WrappingItems* wrapping = nullptr);
/// Whether the story's first paragraph runs right to left (frames are filled from the right).
[[nodiscard]] bool story_rtl(const doc::Document& doc, const doc::Story& story);

/// A rule is never wider than this.
inline constexpr double k_max_rule_weight = 1000;
/// The column rules of one composed frame: one rectangle per gap and per piece left between the
/// lines that cross the gap's centre.
[[nodiscard]] std::vector<geom::Rect> column_rule_rects(std::span<const geom::Rect> columns,
                                                        std::span<const Line> lines, const FrameSpec& frame);

/// Moves the cursor on from a full column: to the next frame when asked, else to the next
/// sub-column of an open split region that has one and holds lines, else to the next column.
void advance_placement_column(Cursor& cursor, bool next_frame, std::span<const std::vector<geom::Rect>> columns);

/// A slot fits a line when its height, less the line's offset from the slot's top, holds the
/// line within this tolerance.
inline constexpr double k_slot_tolerance = 0.01;
[[nodiscard]] constexpr bool position_line(double slot_height, double offset, double line_height) noexcept {
  return line_height <= slot_height - offset + k_slot_tolerance;
}
/// While estimating, every slot counts.
[[nodiscard]] constexpr bool estimate_slots(double, double, double) noexcept { return true; }

namespace wrap {
/// Whether the layer is shown; an unknown layer counts as shown.
[[nodiscard]] bool layer_visible(const doc::Document& doc, doc::LayerId id);
/// The spread's page under spread x, none off its pages.
[[nodiscard]] std::optional<std::size_t> page_under(const doc::Spread& spread, double x);
/// The left-page test of a spread: the page under x has the side "left"; false off the pages.
[[nodiscard]] LeftPageTest left_page_test(const doc::Spread* spread);
/// The rectangles overlap with area (touching edges do not count).
[[nodiscard]] bool overlaps(const geom::Rect& a, const geom::Rect& b);
/// The indexes of a spread value's items whose trees wrap text (usually none), read once per value
/// for the last few spreads asked about: every frame of a crowded page asks, and reading the page's
/// items for each one grew as the square of its frames. A memo lives for one pass over a document's
/// frames, or with the composition cache that owns it; it holds the values it read, so that an
/// address it knows names that very value while it is kept.
class WrappingItems {
 public:
  static constexpr std::size_t k_spreads_held = 8;
  [[nodiscard]] std::vector<std::size_t> of(const base::Shared<doc::Spread>& spread);
  /// Top-level items read so far.
  [[nodiscard]] std::uint64_t items_read() const;

 private:
  struct Held {
    base::Shared<doc::Spread> spread;
    std::vector<std::size_t> items;
  };
  mutable std::mutex lock_;
  std::vector<Held> held_;
  std::uint64_t read_ = 0;
};
/// The spread value a reference names in the document; none when it names nothing.
[[nodiscard]] const base::Shared<doc::Spread>* spread_value(const doc::Document& doc, doc::SpreadRef ref);
}  // namespace wrap

}  // namespace vt::compose
