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
// A point holds the cursor's paragraph keys counted back from its own paragraph (`keys_back`), so
// that one taken over past an edit that added or removed paragraphs names the same paragraphs;
// keys held in limit tables, regions and trials count from the story's start, and a composition
// holding any such point (`States::keyed`) is taken over only where the paragraphs kept their
// numbers.
//
// A paragraph begun again (after a rewind or a trial) has no point: its state there depended on
// later paragraphs. The footnotes placed before a point are the first ones of those the
// composition ended with (`States::notes`), so a start there takes them over. Stories with
// paragraph boxes or anchored objects keep no points: finishing those reads across frames, so
// they compose whole.

#include <algorithm>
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
#include "compose/word_cache.h"

namespace vt::compose {
struct FrameMemo;
}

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

/// Per-paragraph values in shared blocks of `k_block` paragraphs, never changed once made: the
/// states of a composition that started inside another share the blocks of the paragraphs it did
/// not compose, so keeping them costs by what it composed, not by the story.
template <class T>
class ParaValues {
 public:
  static constexpr std::size_t k_block = 64;
  using const_reference = typename std::vector<T>::const_reference;

  ParaValues() = default;
  /// The values of `now`.
  explicit ParaValues(const std::vector<T>& now)
      : ParaValues(splice(nullptr, [&](std::size_t j) { return now[j]; }, 0, now.size(), now.size())) {}
  /// `size` values: `now(j)` for j in [from, to), `(*old)[j]` before `from` and `(*old)[j - moved]`
  /// from `to` on (paragraphs added or removed before them); the blocks before `from`, and those
  /// from `to` on when nothing moved, that `old` holds with the same bounds are shared. Without `old`, [from, to) must cover
  /// them all.
  template <class Now>
  [[nodiscard]] static ParaValues splice(const ParaValues* old, Now&& now, std::size_t from, std::size_t to,
                                         std::size_t size, std::int64_t moved = 0) {
    ParaValues out;
    out.size_ = size;
    out.blocks_.reserve((size + k_block - 1) / k_block);
    for (std::size_t lo = 0; lo < size; lo += k_block) {
      const std::size_t hi = std::min(size, lo + k_block);
      if (old && (hi <= from || (lo >= to && moved == 0)) && old->same_bounds(lo, hi)) {
        out.blocks_.push_back(old->blocks_[lo / k_block]);
        continue;
      }
      auto block = std::make_shared<std::vector<T>>();
      block->reserve(hi - lo);
      const auto was = [&](std::size_t j) { return static_cast<std::size_t>(static_cast<std::int64_t>(j) - moved); };
      for (std::size_t j = lo; j < hi; ++j)
        block->push_back(j >= from && j < to ? T(now(j)) : T((*old)[j < from ? j : was(j)]));
      out.blocks_.push_back(std::move(block));
    }
    return out;
  }
  /// The values of `now`, sharing each block of `old` whose values are equal.
  [[nodiscard]] static ParaValues sharing_equal(const ParaValues& old, const std::vector<T>& now) {
    ParaValues out;
    out.size_ = now.size();
    out.blocks_.reserve((now.size() + k_block - 1) / k_block);
    for (std::size_t lo = 0; lo < now.size(); lo += k_block) {
      const std::size_t hi = std::min(now.size(), lo + k_block);
      const auto first = now.begin() + static_cast<std::ptrdiff_t>(lo);
      const auto last = now.begin() + static_cast<std::ptrdiff_t>(hi);
      if (old.same_bounds(lo, hi) && std::equal(first, last, old.blocks_[lo / k_block]->begin())) {
        out.blocks_.push_back(old.blocks_[lo / k_block]);
      } else {
        out.blocks_.push_back(std::make_shared<std::vector<T>>(first, last));
      }
    }
    return out;
  }

  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  [[nodiscard]] const_reference operator[](std::size_t i) const { return (*blocks_[i / k_block])[i % k_block]; }
  [[nodiscard]] const_reference at(std::size_t i) const {
    VT_CHECK(i < size_, "a paragraph past the kept states");
    return (*this)[i];
  }
  /// Whether block `b` is the very block of `other`'s.
  [[nodiscard]] bool shares_block(std::size_t b, const ParaValues& other) const {
    return b < blocks_.size() && b < other.blocks_.size() && blocks_[b] == other.blocks_[b];
  }
  /// Bytes held, each block counted whole.
  [[nodiscard]] std::size_t bytes() const {
    std::size_t n = blocks_.capacity() * sizeof(blocks_[0]);
    for (const auto& b : blocks_) n += 16 + sizeof(std::vector<T>) + b->capacity() * sizeof(T);
    return n;
  }
  template <class F>
  void for_each(F&& f) const {
    for (const auto& b : blocks_)
      for (const auto& v : *b) f(v);
  }

 private:
  // Whether this holds a block of exactly the values [lo, hi), `lo` a block's start.
  [[nodiscard]] bool same_bounds(std::size_t lo, std::size_t hi) const {
    return lo / k_block < blocks_.size() && blocks_[lo / k_block]->size() == hi - lo;
  }

  std::vector<std::shared_ptr<const std::vector<T>>> blocks_;
  std::size_t size_ = 0;
};

/// What a composition keeps so that the next one can start inside it.
struct States {
  /// Per paragraph, its state at its only beginning; none where it has none. A point never
  /// changes once recorded, so the compositions that keep it share it.
  ParaValues<std::shared_ptr<const Point>> points;
  /// The driver's per-paragraph records as composition ended.
  ParaValues<place::ParaInfo> infos;
  ParaValues<bool> push;
  ParaValues<std::optional<std::uint32_t>> limits;
  /// Counted from the paragraph's start, so that they hold when the text before moves.
  ParaValues<std::vector<std::uint64_t>> no_hyphens;
  ParaValues<bool> span_next_frame;
  ParaValues<std::optional<std::string>> named;
  /// Per paragraph, whether its placement was `place::Outcome::chained`, and the space pending
  /// above its first line as placement began.
  ParaValues<bool> chained;
  ParaValues<double> space_before;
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
  /// Some point holds a limit table, a balanced or split region or a trial: keys counted from the
  /// story's start, which an edit adding or removing paragraphs before them would leave naming
  /// others.
  bool keyed = false;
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
  /// The frame records composed into, with what they were read from (frame_thread.h): the next
  /// composition of the story takes over those whose inputs are the same, and, composing into the
  /// very same records, their columns and blank frames.
  std::shared_ptr<const FrameMemo> frame_memo;
  /// Runs shaped whole by the compositions started inside this one's ancestors and itself, keyed by
  /// every input of their shaping: a paragraph an edit moves to another column is placed again
  /// without shaping it again. Shared with the compositions started inside this one.
  std::shared_ptr<shape::RunTable> runs;

  /// Bytes held, for reports.
  [[nodiscard]] std::size_t bytes() const;
};

/// The cursor with its frame and limit keys counted back from paragraph `para`, or, given keys
/// counted back, from the story's start again.
[[nodiscard]] Cursor keys_back(Cursor cursor, std::size_t para);
/// Whether the point holds keys counted from the story's start (`States::keyed`).
[[nodiscard]] bool holds_keys(const Point& point);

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
