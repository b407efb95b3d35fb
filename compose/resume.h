#pragma once
// Composing an edited story from where its previous composition stood. A composition of a story
// with several frames keeps, for every paragraph the driver began exactly once, the whole driver
// state at that start (`Point`): cursor, carry, notes, budgets, trials and the style count. These
// are values (the limit tables are shared copy-on-write), and they depend only on the paragraphs
// before, so an edit from paragraph E on can begin at a point at or before E and give what a fresh
// composition gives. Once a paragraph after the edit begins in exactly the state it began in
// before, the rest of the old composition is taken over with its text positions moved. One that
// begins as before but higher or lower in the same column, and was placed there into that column
// alone with each baseline following from the one above (`place::Outcome::chained`), takes its
// old lines set again at the new height (`place::restack`), and the state after it is the old one
// with the cursor moved to them: the lines an edit adds or removes move the paragraphs after it
// down or up their column without placing them again.
//
// A paragraph begun again (after a rewind or a trial) has no point: its state there depended on
// later paragraphs. The footnotes placed before a point are the first ones of those the
// composition ended with (`States::notes`), so a start there takes them over. Stories with
// paragraph boxes or anchored objects keep no points: finishing those reads across frames, so
// they compose whole.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compose/composed.h"
#include "compose/notes.h"
#include "compose/place_lines.h"

namespace vt::compose::resume {

/// The driver's state as it began a paragraph for the first time.
struct Point {
  place::Snapshot snapshot;
  notes::NotesState notes;
  place::Budgets budgets;
  place::Trials trials;
  std::size_t span_trial_at = 0;
  /// Run styles interned so far; the composition's styles up to here are the table then.
  std::size_t styles = 0;
  /// The furthest frame the cursor had entered, rewinds included: a frame after it cannot have
  /// shaped this state.
  std::size_t reach = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

/// What a composition keeps so that the next one can start inside it.
struct States {
  /// Per paragraph, its state at its only beginning; none where it has none. A point never
  /// changes once recorded, so the compositions that keep it share it.
  std::vector<std::shared_ptr<const Point>> points;
  /// The driver's per-paragraph records as composition ended.
  std::vector<place::ParaInfo> infos;
  std::vector<bool> push;
  std::vector<std::optional<std::uint32_t>> limits;
  std::vector<std::vector<std::uint64_t>> no_hyphens;
  std::vector<bool> span_next_frame;
  std::vector<std::optional<std::string>> named;
  /// Per paragraph, whether its placement was `place::Outcome::chained`, and the space pending
  /// above its first line as placement began.
  std::vector<bool> chained;
  std::vector<double> space_before;
  /// Per frame, the decorations placed before finishing added its own.
  std::vector<std::size_t> frame_decos;
  /// The footnotes placed, in placement order.
  std::vector<notes::Placed> notes;
  /// Per table of the story (by id), the memo of its last placement (`table::TableMemo`): a table
  /// placed again after an edit takes over the cell layouts and fragments whose inputs are
  /// unchanged. Tables not placed by this composition keep the memo of the one that placed them.
  std::map<std::uint64_t, std::shared_ptr<const table::TableMemo>> tables;
  /// Cells this composition's table placements laid out, and fragments they emitted, where the
  /// others came from the memos.
  std::size_t table_cells_composed = 0;
  std::size_t table_frags_emitted = 0;
  /// The retry counters as composition ended.
  place::Budgets budgets;
  /// The story's balancing budgets (points hold their trials without them).
  std::uint64_t span_budget = 0;
  std::uint64_t split_budget = 0;
  /// The paragraph composition started at (0 unless it started inside an earlier one), and the one
  /// from which the earlier composition was taken over.
  std::size_t started_at = 0;
  std::optional<std::size_t> taken_from;
  /// Paragraph placements this composition made (a paragraph placed again after a rewind counts
  /// again), and paragraphs whose old lines it set again at another height instead.
  std::size_t placed = 0;
  std::size_t shifted = 0;

  /// Bytes held, for reports.
  [[nodiscard]] std::size_t bytes() const;
};

/// Which paragraph the old composition's frame `frame` begins with; none for a frame without lines.
[[nodiscard]] std::optional<std::size_t> first_para(const ComposedStory& old, std::size_t frame);

/// The frame of the first line of paragraph `para` or a later one; the last frame with lines when
/// none follows; none without lines.
[[nodiscard]] std::optional<std::size_t> frame_of(const ComposedStory& old, std::size_t para);

/// Moves the text positions of a line (its glyphs' with it, as those count from its start) by
/// `bytes` and its paragraph index by `paras`; the glyphs stay shared.
void shift(Line& line, std::int64_t bytes, std::int64_t paras);
/// The same for every line of a frame, its table marks and the frame's range.
void shift(FrameText& frame, std::int64_t bytes, std::int64_t paras);

}  // namespace vt::compose::resume
