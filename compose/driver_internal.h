#pragma once
// The story composer's state, for this folder's sources only: the paragraph loop, its balancing
// trials, its start inside an earlier composition and its preparing ahead each take a file of their
// own and share this one record of a composition under way.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "compose/cache.h"
#include "compose/composed.h"
#include "compose/cursor.h"
#include "compose/driver.h"
#include "compose/entry.h"
#include "compose/finish.h"
#include "compose/frame_thread.h"
#include "compose/hyphen_points.h"
#include "compose/notes.h"
#include "compose/place_lines.h"
#include "compose/prepare.h"
#include "compose/resume.h"
#include "compose/story_setup.h"
#include "compose/styles.h"
#include "compose/table.h"
#include "compose/trial.h"
#include "compose/word_cache.h"
#include "doc/document.h"
#include "fonts/db.h"

namespace vt::compose::driver {

inline bool same_split(const SplitState& s, const ParaFacts& p) {
  return p.splits() && !p.table && s.count == p.split_count() && s.inside_gutter == p.inside &&
         s.outside_gutter == p.outside;
}

// The state of one composition; on the heap, as notes and cells compose again from inside it.
struct Driver {
  const doc::Document& document;
  const doc::Story& story;
  std::span<const FrameSpec> frames;
  const cache::ComposeOptions& options;
  fonts::ScopedFonts fonts;
  // Borrowed from the options when they carry this story's setup, else read here.
  std::shared_ptr<const StorySetup> setup;
  std::vector<std::vector<geom::Rect>> own_columns;
  // The memo whose records these frames are, handed on in the kept states; none when composed
  // into records of their own.
  inline static const std::shared_ptr<const FrameMemo> no_memo;
  std::shared_ptr<const FrameMemo> frame_memo;
  // The frame records' memo's when composing into its very records, else `own_columns`.
  std::span<const std::vector<geom::Rect>> columns;
  const std::vector<doc::ByteRange>& ranges;
  const std::vector<bool>& deleted;
  const HyphenExceptions& exceptions;
  const std::vector<ParaFacts>& facts;
  const std::vector<std::optional<std::string>>& named;
  std::vector<std::optional<parabox::ParaBox>> boxes;
  const std::vector<finish::ParaKeeps>& keeps;
  std::vector<place::ParaInfo> infos;
  // Spanning paragraphs that did not fit below the columns above them: they start a frame.
  std::vector<bool> span_next_frame;
  // The text long paragraphs are made from, where placement asked for more than `k_part_bytes`.
  std::map<std::size_t, std::size_t> parts;
  ComposedStory result;
  Cursor cursor;
  notes::Notes notes;
  StyleTable styles;
  place::Saved saved;
  place::Budgets budgets;
  prep::Carry carry;
  std::optional<prep::StoryPrep> prep;
  // Shared with line placement, which fails a trial where text leaves its region. The limits live
  // in the cursor's tables, which rewinds keep.
  place::Trials trials;
  // The span paragraph (or the paragraph count, for the story's end) that last measured the trial.
  std::size_t span_trial_at = 0;
  bool any_balance = false;
  std::uint64_t budget_each = k_trial_budget_each;

  // Starting inside an earlier composition (resume.h).
  bool keeps_states = false;
  std::vector<std::shared_ptr<const resume::Point>> points;
  // Paragraphs begun at least once.
  std::size_t first_visit = 0;
  const cache::Resume* from = nullptr;
  std::size_t start_para = 0;
  // Frames outside [finish_from, finish_to) come finished from `from`.
  std::size_t finish_from = 0;
  std::size_t finish_to = static_cast<std::size_t>(-1);
  // A rewind reached before `start_para`: the composition starts again from the beginning.
  bool abandoned = false;
  // The paragraph from which the old composition was taken over.
  std::optional<std::size_t> joined;
  // The furthest frame the cursor has entered (`resume::Point::reach`).
  std::size_t reach = 0;
  // A point this composition recorded holds keys counted from the story's start
  // (`resume::States::keyed`).
  bool keyed = false;
  // Frames before this one are complete; those from `told_before` on were told so to
  // `options.frame_done` (an abandoned start told the ones before).
  std::size_t reported = 0;
  std::size_t told_before = 0;
  // Per paragraph, whether its last placement was `place::Outcome::chained`, and the space
  // pending above it as that began.
  std::vector<bool> chained;
  std::vector<double> space_at;
  // The leading run styles known equal to the old composition's.
  std::size_t styles_agree = 0;
  std::size_t placed = 0;
  std::size_t shifted = 0;
  // The tables' memos (resume::States::tables), and what placing tables composed and emitted.
  std::map<std::uint64_t, std::shared_ptr<const table::TableMemo>> table_memos;
  std::size_t table_cells_composed = 0;
  std::size_t table_frags_emitted = 0;

  // Preparing ahead: paragraphs this composition prepared, where the next batch begins and its
  // size, and the runs shaped ahead. Every batch's runs stay to the end: balancing trials go back
  // across batches. They take a quarter of the bytes the result's glyphs take.
  std::size_t prepared = 0;
  std::size_t ahead_to = 0;
  std::size_t ahead_batch = k_ahead_first;
  shape::RunTable runs;
  AheadCounts ahead_done;
  // The runs kept across compositions of the story, read and filled by this one when it was
  // given one to start inside (resume::States::runs).
  std::shared_ptr<shape::RunTable> kept_runs;

  Driver(const doc::Document& d, const doc::Story& s, std::span<const FrameSpec> f, const cache::ComposeOptions& o,
         fonts::FontDb& db);

  [[nodiscard]] std::size_t count() const { return ranges.size(); }

  place::Context context(std::size_t i) {
    return place::Context{document, story,   ranges, frames, columns, fonts, options, result,
                          cursor,   notes,   styles, saved,  budgets, std::span(infos).first(std::min(i, infos.size())),
                          count(),  &trials, &reach};
  }

  // The paragraph loop (driver.cpp).
  void begin();
  void run();
  ComposedStory end();
  void apply(BreakKind kind);
  void rewind_to(std::size_t para);
  void forget_after(std::size_t para);
  [[nodiscard]] double column_top() const;
  [[nodiscard]] bool spilled(std::size_t i) const;
  bool table(std::size_t i, BreakKind before);
  void rules(std::size_t i, const prep::PreparedPara& p, const place::Outcome& o);
  [[nodiscard]] place::ParaInfo deleted_info() const;

  // Frames complete (driver.cpp).
  [[nodiscard]] std::size_t rewind_frame(std::size_t k) const;
  [[nodiscard]] std::size_t open_from(std::size_t i) const;
  void report(std::size_t end);
  void check_rewind(std::size_t para) const;

  // Preparing ahead (driver_ahead.cpp).
  void prepare_ahead(std::size_t i);
  [[nodiscard]] AheadCounts ahead_counts() const {
    return {ahead_done.batches, ahead_done.paragraphs, runs.served(), runs.missed()};
  }

  // Balancing trials (driver_trials.cpp).
  template <std::size_t N>
  LimitTable<N>& limits_of();
  // A trial whose limit failed narrows or gives up; the paragraph to compose again from, or none.
  template <std::size_t N>
  std::optional<std::size_t> fail(std::optional<Trial<N>>& trial, LimitTable<N>& table, std::uint64_t& retries,
                                  std::uint64_t budget);
  // A span trial fails when the cursor has left its frame, or when told so.
  std::optional<std::size_t> span_trial_failed(bool failed);
  // A split trial fails when its region has left its column, or when told so.
  std::optional<std::size_t> split_trial_failed(bool failed);
  // One bisection step over the region's height (points from `lo` to the measured `hi`): the
  // paragraph to compose again from, or none once the search has ended.
  template <std::size_t N>
  std::optional<std::size_t> step_trial(std::optional<Trial<N>>& trial, const TrialKey<N>& key, double lo, double hi,
                                        std::uint64_t& retries, std::uint64_t budget);
  // The lowest of the current frame's lines from `first` on (in columns from `column` on).
  [[nodiscard]] std::optional<std::pair<double, std::size_t>> lowest(std::size_t first, std::uint32_t column = 0,
                                                                     std::size_t* counted = nullptr) const;
  // Continues below the line `k` of the current frame.
  void below(std::size_t k, double bottom);
  std::optional<std::size_t> balance_span(std::size_t i);
  std::optional<std::size_t> close_split(std::size_t next);

  // Starting inside an earlier composition (driver_resume.cpp).
  void forget_states(std::size_t para);
  void record(std::size_t i);
  [[nodiscard]] const resume::States& old_states() const { return *from->from->resume; }
  // Every budget test made before the state `p` of `old` (a composition of this story before an
  // edit, with other budgets maybe) was answered there as it is here: each counter is below both
  // budgets, or the budgets are equal, or nothing was spent.
  [[nodiscard]] bool same_budget_answers(const resume::Point& p, const ComposedStory& old) const;
  bool start_inside(const cache::Resume& r);
  bool try_join(std::size_t i);
  bool try_shift(std::size_t i);
  [[nodiscard]] bool styles_as_before();
  void join(std::size_t i);
  [[nodiscard]] std::shared_ptr<const resume::States> kept_states(std::vector<std::size_t> frame_decos) const;
};

}  // namespace vt::compose::driver
