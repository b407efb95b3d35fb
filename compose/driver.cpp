#include "compose/driver.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>

#include "base/fault.h"
#include "base/numeric.h"
#include "base/utf8.h"
#include "compose/entry.h"
#include "compose/finish.h"
#include "compose/frame_thread.h"
#include "compose/hyphen_points.h"
#include "compose/measures.h"
#include "compose/notes.h"
#include "compose/para_rules.h"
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

namespace vt::compose {

namespace {

constexpr char32_t k_table_mark = 0xE009;

BreakKind break_of_char(char32_t ch) noexcept {
  switch (ch) {
    case 0xE002: return BreakKind::column;
    case 0xE003: return BreakKind::frame;
    case 0xE004: return BreakKind::page;
    case 0xE011: return BreakKind::odd_page;
    case 0xE012: return BreakKind::even_page;
    default: return BreakKind::none;
  }
}

// `startParagraph` counts its kinds as the break characters do.
BreakKind start_kind(doc::StartParagraph s) noexcept {
  const auto k = static_cast<std::uint8_t>(s);
  return k <= static_cast<std::uint8_t>(BreakKind::even_page) ? static_cast<BreakKind>(k) : BreakKind::none;
}

bool same_split(const SplitState& s, const ParaFacts& p) {
  return p.splits() && !p.table && s.count == p.split_count() && s.inside_gutter == p.inside &&
         s.outside_gutter == p.outside;
}

// A line's bottom, or none when it is not finite.
std::optional<double> bottom_of(const Line& l) {
  const double b = l.baseline + l.descent;
  return std::isfinite(b) ? std::optional(b) : std::nullopt;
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
         fonts::FontDb& db)
      : document(d),
        story(s),
        frames(f),
        options(o),
        fonts(db.scoped(d.font_scope)),
        setup(o.setup && o.setup->matches(d, s) ? o.setup : std::make_shared<const StorySetup>(StorySetup::read(d, s))),
        ranges(setup->ranges),
        deleted(setup->deleted),
        exceptions(setup->exceptions),
        facts(setup->facts),
        named(setup->named),
        keeps(setup->keeps),
        notes(d, s, compose),
        styles([this](std::string_view family) { return fonts.has_family(family); }),
        saved(ranges.size()) {
    if (o.resume && o.resume->from) {
      const std::shared_ptr<const resume::States>& was = o.resume->from->resume;
      const bool under = was && was->runs && was->runs->bytes() < o.kept_run_bytes;
      const bool given = o.runs && o.runs->bytes() < o.kept_run_bytes;
      kept_runs = under ? was->runs : given ? o.runs : std::make_shared<shape::RunTable>();
    }
  }

  [[nodiscard]] std::size_t count() const { return ranges.size(); }

  place::Context context(std::size_t i) {
    return place::Context{document, story,   ranges, frames, columns, fonts, options, result,
                          cursor,   notes,   styles, saved,  budgets, std::span(infos).first(std::min(i, infos.size())),
                          count(),  &trials, &reach};
  }

  void begin();
  void run();
  ComposedStory end();

  void prepare_ahead(std::size_t i);
  [[nodiscard]] AheadCounts ahead_counts() const {
    return {ahead_done.batches, ahead_done.paragraphs, runs.served(), runs.missed()};
  }

  // Moves for a break kind: at a column top only the page parity is corrected.
  void apply(BreakKind kind) {
    if (kind == BreakKind::none) return;
    if (!cursor.has_line) {
      cursor.apply_break(kind, columns, frames, document);
    } else if (kind == BreakKind::column) {
      advance_placement_column(cursor, false, columns);
    } else {
      cursor.start(kind, columns, frames, document);
    }
  }

  void rewind_to(std::size_t para) {
    check_rewind(para);
    forget_states(para);
    place::Context c = context(para);
    place::rewind(c, para, carry);
    forget_after(para);
  }
  void forget_after(std::size_t para) {
    infos.resize(std::min(para, infos.size()));
    for (std::size_t k = para + 1; k < span_next_frame.size(); ++k) span_next_frame[k] = false;
  }

  template <std::size_t N>
  LimitTable<N>& limits_of() {
    if constexpr (N == 2) return cursor.limits;
    else return cursor.split_limits;
  }

  // A trial whose limit failed narrows or gives up; the paragraph to compose again from, or none.
  template <std::size_t N>
  std::optional<std::size_t> fail(std::optional<Trial<N>>& trial, LimitTable<N>& table, std::uint64_t& retries,
                                  std::uint64_t budget) {
    const TrialAnswer a = trial_failed(*trial, table, retries < budget);
    if (trial->state == TrialState::given_up) trial.reset();
    retries = place::saturating_add(retries, 1);
    budgets.trial = place::saturating_add(budgets.trial, 1);
    if (!a.recompose) return std::nullopt;
    rewind_to(static_cast<std::size_t>(a.para));
    return static_cast<std::size_t>(a.para);
  }
  // A span trial fails when the cursor has left its frame, or when told so.
  std::optional<std::size_t> span_trial_failed(bool failed) {
    if (!trials.span || !(failed || cursor.frame > trials.span->key.parts[0])) return std::nullopt;
    return fail(trials.span, cursor.limits, trials.span_retries, trials.span_budget);
  }
  // A split trial fails when its region has left its column, or when told so.
  std::optional<std::size_t> split_trial_failed(bool failed) {
    if (!trials.split) return std::nullopt;
    const bool left = cursor.frame != trials.split->key.parts[0] || cursor.column != trials.split->key.parts[1];
    if (!failed && !left) return std::nullopt;
    return fail(trials.split, cursor.split_limits, trials.split_retries, trials.split_budget);
  }

  // One bisection step over the region's height (points from `lo` to the measured `hi`): the
  // paragraph to compose again from, or none once the search has ended.
  template <std::size_t N>
  std::optional<std::size_t> step_trial(std::optional<Trial<N>>& trial, const TrialKey<N>& key, double lo, double hi,
                                        std::uint64_t& retries, std::uint64_t budget) {
    LimitTable<N>& table = limits_of<N>();
    const bool running = trial && trial->key == key;
    // Out of budget, or given up (line placement keeps such a trial), the limit composed under
    // stays.
    if (retries >= budget || (running && trial->state == TrialState::given_up)) {
      trial.reset();
      return std::nullopt;
    }
    if (!running) {
      trial = Trial<N>{key, lo, hi};
    } else {
      // The region stayed in its frame under the stored limit, so that limit works, and so would
      // the measured bottom where lower. The bottom alone never closes the bracket: it includes
      // the last line's descent, which the fit need not count.
      const std::optional<double> tried = limit_of(table, key);
      trial->hi = base::min_num(hi, tried.value_or(hi));
    }
    const double limit = trial->next();
    set_limit(table, key, true, limit);
    if (trial->state != TrialState::searching) {
      trial.reset();
      return std::nullopt;
    }
    retries = place::saturating_add(retries, 1);
    budgets.trial = place::saturating_add(budgets.trial, 1);
    rewind_to(static_cast<std::size_t>(key.para()));
    return static_cast<std::size_t>(key.para());
  }

  // The top of the current column below an open span region.
  [[nodiscard]] double column_top() const {
    if (cursor.frame >= columns.size() || columns[cursor.frame].empty()) return 0;
    const auto& cols = columns[cursor.frame];
    return cursor.clip(cols[std::min(cursor.column, cols.size() - 1)]).y0;
  }

  // The lowest of the current frame's lines from `first` on (in columns from `column` on).
  [[nodiscard]] std::optional<std::pair<double, std::size_t>> lowest(std::size_t first, std::uint32_t column = 0,
                                                                     std::size_t* counted = nullptr) const {
    if (cursor.frame >= result.frames.size()) return std::nullopt;
    const auto& lines = result.frames[cursor.frame].lines;
    std::optional<std::pair<double, std::size_t>> out;
    std::size_t n = 0;
    for (std::size_t k = first; k < lines.size(); ++k) {
      if (lines[k].column < column) continue;
      ++n;
      const std::optional<double> b = bottom_of(lines[k]);
      if (b && (!out || *b > out->first)) out = std::pair{*b, k};
    }
    if (counted) *counted = n;
    return out;
  }

  // Continues below the line `k` of the current frame.
  void below(std::size_t k, double bottom) {
    const Line& l = result.frames[cursor.frame].lines[k];
    cursor.has_line = true;
    cursor.last_baseline = l.baseline;
    cursor.last_descent = l.descent;
    cursor.last_leading = l.leading;
    cursor.y = bottom;
  }

  [[nodiscard]] bool spilled(std::size_t i) const {
    for (std::size_t f = 0; f < result.frames.size(); ++f) {
      const FrameList::Layout lines = result.frames.layout(f);
      for (std::size_t k = 0; k < lines.line_count(); ++k) {
        if (lines.para(k) == i && lines.column(k) != 0) return true;
      }
    }
    return false;
  }

  void forget_states(std::size_t para) {
    if (para < start_para) abandoned = true;
    for (std::size_t k = para; k < std::min(first_visit, points.size()); ++k) points[k].reset();
  }
  void record(std::size_t i);

  // [SECTION] Frames complete
  // A rewind to paragraph k empties the frames from its start snapshot's on. Every rewind goes to
  // the paragraph placed, to one ending in the cursor's frame (keeps and notes look back over
  // those; a frame's trials start at one), or to an active trial's paragraph. Snapshot frames
  // grow with the paragraphs, so the earliest such paragraph bounds what can still change.
  [[nodiscard]] std::size_t rewind_frame(std::size_t k) const {
    if (k < saved.snapshots.size() && saved.snapshots[k]) return saved.snapshots[k]->frame;
    // Before a resumed start none was saved here: a paragraph begins in the frame the one before
    // ended in.
    return k > 0 && k - 1 < infos.size() ? infos[k - 1].frame : 0;
  }
  [[nodiscard]] std::size_t open_from(std::size_t i) const {
    const std::span before = std::span(infos).first(std::min(i, infos.size()));
    const auto ended_before =
        std::ranges::partition_point(before, [&](const place::ParaInfo& p) { return p.frame < cursor.frame; });
    std::size_t open = rewind_frame(static_cast<std::size_t>(ended_before - before.begin()));
    if (trials.span) open = std::min(open, rewind_frame(static_cast<std::size_t>(trials.span->key.para())));
    if (trials.split) open = std::min(open, rewind_frame(static_cast<std::size_t>(trials.split->key.para())));
    return open;
  }
  void report(std::size_t end) {
    for (; reported < std::min(end, frames.size()); ++reported) {
      if (reported >= told_before) options.frame_done(reported);
    }
  }
  void check_rewind(std::size_t para) const {
    if (options.frame_done) VT_CHECK(rewind_frame(para) >= reported, "a rewind reached a frame told complete");
  }

  [[nodiscard]] const resume::States& old_states() const { return *from->from->resume; }
  // Every budget test made before the state `p` of `old` (a composition of this story before an
  // edit, with other budgets maybe) was answered there as it is here: each counter is below both
  // budgets, or the budgets are equal, or nothing was spent.
  [[nodiscard]] bool same_budget_answers(const resume::Point& p, const ComposedStory& old) const {
    const resume::States& st = *old.resume;
    const auto agree = [](std::uint64_t used, std::uint64_t a, std::uint64_t b) {
      return a == b || used < std::min(a, b) || used == 0;
    };
    return agree(p.trials.span_retries, st.span_budget, trials.span_budget) &&
           agree(p.trials.split_retries, st.split_budget, trials.split_budget) &&
           place::budgets_unspent(p.budgets, std::min(st.points.size(), count()), std::min(old.text_len, story.len()));
  }
  bool start_inside(const cache::Resume& r);
  bool try_join(std::size_t i);
  bool try_shift(std::size_t i);
  [[nodiscard]] bool styles_as_before();
  void join(std::size_t i);
  [[nodiscard]] std::shared_ptr<const resume::States> kept_states(std::vector<std::size_t> frame_decos) const;

  std::optional<std::size_t> balance_span(std::size_t i);
  std::optional<std::size_t> close_split(std::size_t next);
  void rules(std::size_t i, const prep::PreparedPara& p, const place::Outcome& o);
  bool table(std::size_t i, BreakKind before);
  [[nodiscard]] place::ParaInfo deleted_info() const;
};

void Driver::begin() {
  const std::size_t n = count();
  // Composing into the very records of the memo the earlier composition kept, the frames start
  // as the memo's blanks, shared: only the frames this composition writes are copied.
  const std::shared_ptr<const FrameMemo>& memo =
      options.resume && options.resume->from && options.resume->from->resume ? options.resume->from->resume->frame_memo
                                                                             : no_memo;
  if (memo && memo->specs.data() == frames.data() && memo->specs.size() == frames.size() && memo->rtl == setup->rtl &&
      memo->blanks.size() == frames.size()) {
    frame_memo = memo;
    columns = memo->columns;
    result.frames = memo->blanks;
  } else {
    own_columns = frame_columns(frames, setup->rtl);
    columns = own_columns;
    result.frames.resize(frames.size());
    for (std::size_t f = 0; f < frames.size(); ++f) {
      FrameText& ft = result.frames.mut(f);
      ft.frame = frames[f].item;
      ft.columns = columns[f];
      ft.vertical = frames[f].vertical;
    }
  }
  for (std::size_t f = 0; f < frames.size(); ++f)
    any_balance = any_balance || (frames[f].options.balance_columns && columns[f].size() >= 2);
  span_next_frame.assign(n, false);
  infos.reserve(n);
  // Memos describe placements in this document, the story aside: a resumed composition is one.
  if (options.resume && options.resume->from && options.resume->from->resume)
    table_memos = options.resume->from->resume->tables;
  chained.assign(n, false);
  space_at.assign(n, 0.0);
  boxes.resize(n);
  keeps_states = frames.size() >= 2 && setup->may_keep_states;
  trials.span_budget = place::saturating_mul(budget_each, setup->span_paras + (any_balance ? 1 : 0));
  trials.split_budget = place::saturating_mul(budget_each, setup->split_paras);
  prep.emplace(prep::StoryPrep{.document = document,
                               .story = story,
                               .fonts = fonts,
                               .frames = frames,
                               .columns = columns,
                               .options = options,
                               .ranges = ranges,
                               .exceptions = exceptions,
                               .named_labels = named});
  prep->make();
  // A composition that keeps no states (`Resume::changed_only`) records none either.
  if (keeps_states && !(options.resume && options.resume->changed_only)) points.resize(n);
}

place::ParaInfo Driver::deleted_info() const {
  place::ParaInfo p;
  if (!infos.empty()) {
    p = infos.back();
    p.lines_before_last = p.lines;
    p.lines_here = 0;
  } else {
    p.frame = p.start_frame = cursor.frame;
    p.column = p.start_column = cursor.column;
    p.keep_first = p.keep_last = 1;
    p.at_top = !cursor.has_line;
  }
  p.deleted = true;
  return p;
}

bool Driver::table(std::size_t i, BreakKind before) {
  const doc::Table* t = story.para_table(i);
  const doc::ParaProps props = document.styles->resolve_para(story.para_format(i)).first;
  const bool at_top = !cursor.has_line;
  const std::size_t f0 = cursor.frame;
  const std::size_t c0 = cursor.column;
  apply(before != BreakKind::none ? before : start_kind(props.start_paragraph));
  const std::string_view para = story.para_text(i);
  const std::string mark = base::utf8::encode(k_table_mark);
  const std::size_t pos = para.find(mark);
  table::TableAt where{t, ranges[i].start + (pos == std::string_view::npos ? 0 : pos), i, &props};
  const table::TableServices services = table_services(document, options, notes, frames, columns, *t);
  // Memos go by the story's key for the table.
  const std::uint64_t key = story.para_format(i).table.value_or(0);
  const auto was = table_memos.find(key);
  table::TableMemo memo;
  const bool ok = table::place_table(where, frames, columns, cursor, result.frames, services,
                                     was != table_memos.end() ? was->second.get() : nullptr, &memo);
  if (!ok) return false;
  table_cells_composed += memo.cells_composed;
  table_frags_emitted += memo.frags_emitted;
  table_memos[key] = std::make_shared<const table::TableMemo>(std::move(memo));
  place::ParaInfo info;
  info.start_frame = f0;
  info.start_column = c0;
  info.frame = cursor.frame;
  info.column = cursor.column;
  info.lines = 1;
  info.lines_here = 1;
  info.keep_first = info.keep_last = 1;
  info.at_top = at_top;
  infos.push_back(info);
  carry.list = {};
  boxes[i].reset();
  cursor.space_before += props.space_after;
  return true;
}

// Step 12: the columns above a spanning paragraph balanced; the paragraph to compose again from.
std::optional<std::size_t> Driver::balance_span(std::size_t i) {
  if (cursor.frame >= frames.size()) return std::nullopt;
  const std::size_t first_line = cursor.span ? static_cast<std::size_t>(cursor.span->next_line) : 0;
  const std::optional<std::pair<double, std::size_t>> low = lowest(first_line);
  if (!low) {
    if (cursor.column != 0) {
      cursor.column = 0;
      cursor.y.reset();
    }
    return std::nullopt;
  }
  const SpanKey key{{cursor.frame, cursor.limit_key}};
  if (trials.span && !(trials.span->key == key)) {
    set_limit(cursor.limits, trials.span->key, false, 0.0);
    trials.span.reset();
  }
  const std::size_t n_cols = columns[cursor.frame].size();
  const bool ours = trials.span && span_trial_at == i;
  if (n_cols >= 2 && (ours || (!limit_of(cursor.limits, key) && trials.span_retries < trials.span_budget))) {
    const auto& first = columns[cursor.frame][0];
    const double top = cursor.span ? base::max_num(cursor.span->span_bottom, first.y0) : first.y0;
    span_trial_at = i;
    if (const auto again = step_trial(trials.span, key, top, low->first, trials.span_retries, trials.span_budget)) return again;
  }
  cursor.column = 0;
  below(low->second, low->first);
  return std::nullopt;
}

// Step 18: the open split region closes before paragraph `next` unless that continues it; the
// paragraph to compose again from.
std::optional<std::size_t> Driver::close_split(std::size_t next) {
  if (!cursor.split) return std::nullopt;
  if (next < count() && same_split(*cursor.split, facts[next]) && !deleted[next]) return std::nullopt;
  if (const auto again = split_trial_failed(false)) return again;
  const SplitState s = *cursor.split;
  std::size_t first = 0;
  if (cursor.frame < result.frames.size()) {
    const auto& lines = result.frames[cursor.frame].lines;
    while (first < lines.size() && (lines[first].para < s.first_para || lines[first].column != cursor.column)) ++first;
  }
  std::size_t counted = 0;
  const std::optional<std::pair<double, std::size_t>> low =
      lowest(first, static_cast<std::uint32_t>(cursor.column), &counted);
  // Two lines already make a region worth balancing: left alone in a tall column, they would never
  // reach the second sub-column.
  if (low && counted >= 2) {
    const SplitKey key{{cursor.frame, cursor.column, s.key}};
    const bool ours = trials.split && trials.split->key == key;
    if (ours || (!limit_of(cursor.split_limits, key) && trials.split_retries < trials.split_budget)) {
      const Line& l = result.frames[cursor.frame].lines[first];
      const double top = s.top != 0 ? s.top : l.baseline - l.ascent;
      if (const auto again = step_trial(trials.split, key, top, low->first, trials.split_retries, trials.split_budget)) return again;
    }
  }
  cursor.split.reset();
  if (low) below(low->second, low->first);
  return std::nullopt;
}

void Driver::rules(std::size_t i, const prep::PreparedPara& p, const place::Outcome& o) {
  const auto paint_of = [](const doc::Rule& r, const prep::TextColour& t) {
    return r.color == "Text Color" ? RulePaint{t.fill, t.tint} : RulePaint{r.color, r.tint};
  };
  const auto extent = [](const doc::Rule& r, const Line& l) {
    const double x1 = r.column_width ? l.x1 : l.end_x;
    return std::pair{l.x0 + r.left_indent, x1 - r.right_indent};
  };
  const auto add = [&](std::size_t f, const doc::Rule& r, geom::Rect box, const prep::TextColour& t) {
    std::vector<Deco> d = rule_decos(r, box, paint_of(r, t), RulePaint{t.fill, t.tint}, document);
    auto& decos = result.frames.mut(f).decos;
    decos.insert(decos.end(), std::make_move_iterator(d.begin()), std::make_move_iterator(d.end()));
  };
  const doc::Rule& above = p.props.rule_above;
  if (above.on && o.tag == place::Tag::placed && o.frame < result.frames.size()) {
    const auto& lines = result.frames[o.frame].lines;
    const auto it = std::ranges::find_if(lines, [&](const Line& l) { return l.para == i; });
    if (it != lines.end()) {
      const auto [x0, x1] = extent(above, *it);
      double bottom = it->baseline - above.offset;
      double top = bottom - above.weight;
      if (above.keep_in_frame) {
        const FrameSpec& spec = frames[o.frame];
        const double frame_top = spec.rect.y0 - (spec.vertical ? 0 : spec.options.inset[0]);
        if (top < frame_top) {
          bottom += frame_top - top;
          top = frame_top;
        }
      }
      add(o.frame, above, geom::Rect{x0, top, x1, bottom}, p.first_colour);
    }
  }
  const doc::Rule& below_rule = p.props.rule_below;
  if (below_rule.on && cursor.frame < result.frames.size()) {
    const auto& lines = result.frames[cursor.frame].lines;
    const auto it = std::ranges::find_if(lines.rbegin(), lines.rend(), [&](const Line& l) { return l.para == i; });
    if (it != lines.rend()) {
      const auto [x0, x1] = extent(below_rule, *it);
      const double top = it->baseline + below_rule.offset;
      add(cursor.frame, below_rule, geom::Rect{x0, top, x1, top + below_rule.weight}, p.last_colour);
    }
  }
}

// The paragraphs from `i` on, a batch of them, prepared on threads of their own for the caches
// only: runs shaped whole go into `runs`, hyphenation points into their process-wide cache. Each thread
// has its own story inputs, carry and styles, so nothing here changes the composition; what it
// prepares differently (other frames' pages, list numbers, note numbers) is shaped again.
void Driver::prepare_ahead(std::size_t i) {
  // A composition given an earlier one mostly places a few paragraphs and takes the rest over:
  // threads would prepare what it never reaches.
  if (options.prepare_threads <= 1 || options.resume || prepared < k_ahead_after || i < ahead_to) return;
  std::vector<std::size_t> batch;
  std::size_t j = i;
  for (; j < count() && batch.size() < ahead_batch; ++j)
    if (!deleted[j] && !facts[j].table) batch.push_back(j);
  ahead_to = j;
  ahead_batch = std::min(ahead_batch * 2, k_ahead_most);
  if (batch.empty()) return;
  const std::size_t n_threads = std::min(options.prepare_threads, batch.size());
  std::vector<shape::RunTable> tables(n_threads);
  std::atomic<std::size_t> next{0};
  const prep::Where where{cursor.frame, cursor.column};
  const auto work = [&](std::size_t t) noexcept {
    try {
      const shape::RunScope fill(&tables[t], nullptr);
      prep::StoryPrep own = *prep;
      prep::Carry own_carry = carry;
      StyleTable own_styles([this](std::string_view family) { return fonts.has_family(family); });
      for (std::size_t k = next.fetch_add(1); k < batch.size(); k = next.fetch_add(1)) {
        // A fault here is met again, and reported, when the composer prepares the paragraph.
        try {
          prep::prepare_ahead(own, batch[k], where, own_carry, own_styles);
        } catch (...) {
        }
      }
    } catch (...) {
    }
  };
  std::vector<std::thread> workers;
  try {
    for (std::size_t t = 1; t < n_threads; ++t) workers.emplace_back(work, t);
  } catch (const std::system_error&) {
    // Fewer threads share the batch.
  }
  work(0);
  for (std::thread& w : workers) w.join();
  for (shape::RunTable& t : tables) runs.merge(std::move(t));
  ++ahead_done.batches;
  ahead_done.paragraphs += batch.size();
}

void Driver::run() {
  const std::size_t n = count();
  std::size_t i = start_para;
  // The composer's own shaping reads what was shaped ahead.
  std::optional<shape::RunScope> serving;
  if (kept_runs) {
    serving.emplace(kept_runs.get(), kept_runs.get());
  } else if (options.prepare_threads > 1) {
    serving.emplace(nullptr, &runs);
  }
  while (i <= n && !abandoned) {
    // 1.
    if (i < n) {
      infos.resize(std::min(i, infos.size()));
      place::Context c = context(i);
      place::save(c, i, carry);
      record(i);
      if (options.frame_done) report(open_from(i));
      if (try_join(i)) break;
      if (try_shift(i)) {
        ++i;
        continue;
      }
    }
    // 2.
    if (const auto again = span_trial_failed(false)) {
      i = *again;
      continue;
    }
    // 3. The end of the story: balanced columns.
    if (i == n) {
      if (!any_balance || cursor.frame >= frames.size()) break;
      const SpanKey key{{cursor.frame, cursor.limit_key}};
      if (trials.span && !(trials.span->key == key)) {
        set_limit(cursor.limits, trials.span->key, false, 0.0);
        trials.span.reset();
      }
      if (!frames[cursor.frame].options.balance_columns || columns[cursor.frame].size() < 2) break;
      const std::size_t first_line = cursor.span ? static_cast<std::size_t>(cursor.span->next_line) : 0;
      std::size_t counted = 0;
      const std::optional<std::pair<double, std::size_t>> low = lowest(first_line, 0, &counted);
      const double top = cursor.clip(columns[cursor.frame][0]).y0;
      if (counted < 2 || !low || !(low->first > top)) break;
      const bool ours = trials.span && span_trial_at == n;
      if (!ours && (limit_of(cursor.limits, key) || trials.span_retries >= trials.span_budget)) break;
      span_trial_at = n;
      const auto again = step_trial(trials.span, key, top, low->first, trials.span_retries, trials.span_budget);
      if (!again) break;
      i = *again;
      continue;
    }
    // 4.
    if (deleted[i]) {
      infos.push_back(deleted_info());
      ++i;
      continue;
    }
    // 5.
    cursor.frame_key = i;
    const BreakKind before = previous_visible_break(document, story, ranges, deleted, i);
    // 6.
    if (facts[i].table) {
      if (const auto again = close_split(i)) {
        i = *again;
        continue;
      }
      if (table(i, before)) {
        ++i;
        continue;
      }
      if (const auto again = span_trial_failed(true)) {
        i = *again;
        continue;
      }
      // The fragments placed before it ran out would show text after the overset start.
      rewind_to(i);
      result.overset = ranges[i].start;
      break;
    }
    // 7.
    prepare_ahead(i);
    std::unique_ptr<prep::PreparedPara> p =
        prep::prepare(*prep, i, prep::Where{cursor.frame, cursor.column}, saved.no_hyphens[i], carry, notes, styles,
                      parts.contains(i) ? parts[i] : prep::k_part_bytes);
    ++prepared;
    VT_CHECK(p != nullptr, "a paragraph without a table gave no prepared paragraph");
    const doc::ParaProps& props = p->props;
    // 8.
    const ParaFacts& fact = facts[i];
    const bool span = fact.spans();
    const bool split = fact.splits();
    if (const auto again = close_split(i)) {
      i = *again;
      continue;
    }
    // 9. and 11.
    apply(before);
    apply(start_kind(props.start_paragraph));
    // 12.
    const std::size_t n_cols = cursor.frame < columns.size() ? columns[cursor.frame].size() : 0;
    if (span && span_next_frame[i] && cursor.has_line) cursor.restart_frame(cursor.frame + 1, frames.size());
    if (const auto again = span ? balance_span(i) : std::nullopt) {
      i = *again;
      continue;
    }
    // 13.
    const bool opens_split = split && !cursor.split;
    if (cursor.has_line) {
      const bool same_style = i > 0 && !facts[i - 1].table && facts[i - 1].style == fact.style;
      if (same_style && props.same_para_style_spacing) {
        cursor.space_before = *props.same_para_style_spacing;
      } else if ((span && n_cols >= 2) || opens_split) {
        cursor.space_before += base::max_num(props.space_before, props.span_space_before);
      } else {
        cursor.space_before += props.space_before;
      }
    }
    // 14.
    if (opens_split) {
      SplitState s;
      s.count = fact.split_count();
      s.inside_gutter = fact.inside;
      s.outside_gutter = fact.outside;
      s.inset = fact.outside;
      s.first_para = i;
      s.key = i;
      s.para_start = cursor.line_state();
      s.line = s.para_start;
      s.top = cursor.has_line ? cursor.last_baseline + cursor.last_descent : column_top();
      cursor.split = s;
    }
    // 15.
    place::Context c = context(i);
    const bool at_top = !cursor.has_line;
    const std::size_t f0 = cursor.frame;
    const std::size_t c0 = cursor.column;
    ++placed;
    space_at[i] = cursor.space_before;
    const place::Outcome o = place::place_paragraph_lines(c, place::Paragraph{*p, span, at_top}, carry);
    if (o.tag == place::Tag::rewound) {
      if (o.wider) {
        const std::size_t part = parts.contains(i) ? parts[i] : prep::k_part_bytes;
        parts[i] = part > std::numeric_limits<std::size_t>::max() / 2 ? std::numeric_limits<std::size_t>::max() : part * 2;
      }
      i = static_cast<std::size_t>(o.para);
      check_rewind(i);
      forget_states(i);
      forget_after(i);
      continue;
    }
    // A spanning paragraph that went on into a later column would lie across the columns' text.
    if (span && !span_next_frame[i] && o.tag == place::Tag::placed && spilled(i)) {
      span_next_frame[i] = true;
      rewind_to(i);
      continue;
    }
    if (o.tag == place::Tag::overset || o.tag == place::Tag::no_frames) {
      // Frames that ran out under a trial's limit say that the limit failed.
      if (const auto again = span_trial_failed(o.tag == place::Tag::overset)) {
        i = *again;
        continue;
      }
      if (const auto again = split_trial_failed(o.tag == place::Tag::overset)) {
        i = *again;
        continue;
      }
      break;
    }
    // 16.
    place::ParaInfo info;
    info.start_frame = f0;
    info.start_column = c0;
    info.frame = cursor.frame;
    info.column = cursor.column;
    info.lines = o.lines;
    info.lines_before_last = o.lines_before_last;
    info.lines_here = o.lines - o.lines_before_last;
    info.keep_first = props.keep_first;
    info.keep_last = props.keep_last;
    info.keep_with_next = props.keep_with_next;
    info.at_top = at_top;
    info.keep_together = props.keep_lines_together;
    info.keep_all = props.keep_all_lines;
    infos.push_back(info);
    chained[i] = o.chained;
    boxes[i] = p->box;
    // 17.
    rules(i, *p, o);
    // 18.
    const bool split_closed = cursor.split && (i + 1 >= n || !same_split(*cursor.split, facts[i + 1]));
    if (const auto again = close_split(i + 1)) {
      i = *again;
      continue;
    }
    // 19.
    const bool wide = (span && n_cols >= 2) || split_closed;
    cursor.space_before += wide ? base::max_num(props.space_after, props.span_space_after) : props.space_after;
    if (span && o.tag == place::Tag::placed && o.frame == cursor.frame && cursor.frame < result.frames.size()) {
      const auto& lines = result.frames[cursor.frame].lines;
      SpanState st;
      st.span_bottom = lines.empty() ? 0 : lines.back().baseline + lines.back().descent;
      st.space_after = n_cols >= 2 ? base::max_num(props.space_after, props.span_space_after) : props.space_after;
      st.next_para = i + 1;
      st.next_line = lines.size();
      st.line = cursor.line_state();
      cursor.span = st;
      cursor.limit_key = i + 1;
    }
    ++i;
  }
  if (options.frame_done && !abandoned) report(frames.size());
}

// [SECTION] Starting inside an earlier composition

void Driver::record(std::size_t i) {
  reach = std::max(reach, cursor.frame);
  if (points.size() != count()) return;
  if (i < first_visit) {
    points[i].reset();
    return;
  }
  auto p = std::make_shared<resume::Point>(resume::Point{*saved.snapshots[i], *saved.notes[i], budgets, trials,
                                                         span_trial_at, styles.styles().size(), reach});
  // The budgets are the story's, set again by every composition.
  p->trials.span_budget = p->trials.split_budget = 0;
  p->snapshot.cursor = resume::keys_back(std::move(p->snapshot.cursor), i);
  keyed = keyed || resume::holds_keys(*p);
  points[i] = std::move(p);
  first_visit = i + 1;
}

bool Driver::start_inside(const cache::Resume& r) {
  if (!keeps_states || !r.from || !r.from->resume) return false;
  const ComposedStory& old = *r.from;
  const resume::States& st = *old.resume;
  const std::size_t n_old = st.points.size();
  if (old.story != story.id || old.frames.size() != frames.size() || r.first > r.new_end || r.first > r.old_end ||
      r.new_end > count() || r.old_end > n_old || count() - r.new_end != n_old - r.old_end) {
    return false;
  }
  for (std::size_t f = 0; f < frames.size(); ++f) {
    if (old.frames.layout(f).frame() != frames[f].item) return false;
  }
  // Changed frames: the budgets must not depend on them, and the state must come from before the
  // cursor first entered one (the latest such is the paragraph holding the first changed line).
  const std::size_t changed = r.frames_from.value_or(frames.size());
  if (r.frames_from && (changed > frames.size() || st.span_budget != trials.span_budget ||
                        st.split_budget != trials.split_budget)) {
    return false;
  }
  // The paragraph holding the first line of the edited paragraph's frame, or the latest earlier
  // one whose state was kept and whose frame's lines finishing leaves where they are.
  std::size_t at = r.first;
  if (r.first < count() || !r.frames_from) {
    const std::optional<std::size_t> edited_frame = resume::frame_of(old, r.first);
    if (!edited_frame) return false;
    at = std::min(resume::first_para(old, *edited_frame).value_or(r.first), r.first);
  }
  const auto usable = [&](std::size_t k) {
    if (k >= n_old || !st.points[k] || k > st.infos.size() || st.points[k]->notes.placed > st.notes.size() ||
        !same_budget_answers(*st.points[k], old)) {
      return false;
    }
    if (r.frames_from && st.points[k]->reach >= changed) return false;
    const std::size_t f = st.points[k]->snapshot.frame;
    return f < frames.size() && frames[f].options.vertical_justification == doc::VerticalJustification::top;
  };
  while (!usable(at)) {
    if (at == 0) return false;
    --at;
  }
  const resume::Point& p = *st.points[at];
  const place::Snapshot& snap = p.snapshot;
  if (!r.changed_only) {
    for (std::size_t f = 0; f < snap.frame; ++f) result.frames.share(f, old.frames, f);
  }
  {
    const FrameText& of = old.frames[snap.frame];
    FrameText& ft = result.frames.mut(snap.frame);
    const auto first_of = [](const auto& v, std::size_t k) { return std::vector(v.begin(), v.begin() + std::min(k, v.size())); };
    ft.lines = first_of(of.lines, snap.lines);
    ft.decos = first_of(of.decos, snap.decos);
    ft.tables = first_of(of.tables, snap.tables);
  }
  cursor = resume::keys_back(snap.cursor, at);
  carry = snap.carry;
  notes.adopt(std::span(st.notes).first(p.notes.placed));
  notes.restore(p.notes);
  budgets = p.budgets;
  const std::uint64_t span_budget = trials.span_budget;
  const std::uint64_t split_budget = trials.split_budget;
  trials = p.trials;
  trials.span_budget = span_budget;
  trials.split_budget = split_budget;
  span_trial_at = p.span_trial_at;
  reach = p.reach;
  styles.restore(std::span(old.styles).first(std::min(p.styles, old.styles.size())));
  infos.clear();
  for (std::size_t k = 0; k < at; ++k) infos.push_back(st.infos[k]);
  for (std::size_t k = 0; k < at; ++k) {
    saved.push[k] = st.push[k];
    saved.limits[k] = st.limits[k];
    saved.no_hyphens[k] = st.no_hyphens[k];
    for (std::uint64_t& h : saved.no_hyphens[k]) h += ranges[k].start;
    span_next_frame[k] = st.span_next_frame[k];
    chained[k] = k < st.chained.size() && st.chained[k];
    space_at[k] = k < st.space_before.size() ? st.space_before[k] : 0.0;
    if (k < points.size()) points[k] = st.points[k];
  }
  from = &r;
  start_para = first_visit = at;
  finish_from = snap.frame;
  return true;
}

bool Driver::try_join(std::size_t i) {
  // Changed frames are composed to their end: the old ones after them are not this composition's.
  if (!from || from->frames_from || i >= points.size() || !points[i] || from->new_end <= from->first ||
      from->old_end == 0 || i <= from->new_end) {
    return false;
  }
  const ComposedStory& old = *from->from;
  const resume::States& st = old_states();
  // An edit that split or joined paragraphs numbers the ones after it anew: paragraph `k` here was
  // paragraph `k - delta`. Points count their cursor's keys back from their own paragraph, so they
  // compare as they are; keys counted from the story's start would not.
  const std::int64_t delta = static_cast<std::int64_t>(from->new_end) - static_cast<std::int64_t>(from->old_end);
  if (delta != 0 && (keyed || st.keyed)) return false;
  const auto was = [&](std::size_t k) { return static_cast<std::size_t>(static_cast<std::int64_t>(k) - delta); };
  const std::size_t j = was(i);
  const std::size_t last = from->new_end - 1;
  const std::size_t last_was = from->old_end - 1;
  const resume::Point& now = *points[i];
  if (j >= st.points.size() || !st.points[j] || !(*st.points[j] == now) || j > st.infos.size() ||
      last >= infos.size() || last_was >= st.infos.size()) {
    return false;
  }
  // The edited paragraphs end in earlier frames, in both compositions; the frame's old lines are
  // finished again with the new ones, which moves them unless the frame is top-justified.
  if (infos[last].frame >= cursor.frame || st.infos[last_was].frame >= cursor.frame || cursor.frame >= frames.size() ||
      frames[cursor.frame].options.vertical_justification != doc::VerticalJustification::top) {
    return false;
  }
  if (old.styles.size() < now.styles || !std::equal(styles.styles().begin(), styles.styles().end(), old.styles.begin()) ||
      st.span_budget != trials.span_budget || st.split_budget != trials.split_budget ||
      static_cast<std::int64_t>(st.named.size()) + delta != static_cast<std::int64_t>(named.size())) {
    return false;
  }
  // The old composition's rest tested its budgets with this story's answers.
  if (!place::budgets_unspent(st.budgets, std::min(st.points.size(), count()), std::min(old.text_len, story.len()))) {
    return false;
  }
  for (std::size_t k = from->new_end; k < named.size(); ++k) {
    if (named[k] != st.named[was(k)]) return false;
  }
  // Keeps look back only over paragraphs ending in the column filled, balancing over the frame's
  // lines: the paragraphs after the edit that end in this frame began as they did before.
  for (std::size_t k = from->new_end; k < i; ++k) {
    const std::size_t w = was(k);
    if (infos[k].frame < cursor.frame && st.infos[w].frame < cursor.frame) continue;
    if (!(infos[k] == st.infos[w]) || !points[k] || !st.points[w] || !(*points[k] == *st.points[w]) ||
        saved.push[k] != st.push[w] || saved.limits[k] != st.limits[w]) {
      return false;
    }
  }
  join(i);
  return true;
}

void Driver::join(std::size_t i) {
  const ComposedStory& old = *from->from;
  const resume::States& st = old_states();
  const place::Snapshot& snap = points[i]->snapshot;
  const std::size_t t = snap.frame;
  const std::int64_t delta = static_cast<std::int64_t>(from->new_end) - static_cast<std::int64_t>(from->old_end);
  if (t < result.frames.size()) {
    FrameText& ft = result.frames.mut(t);
    const FrameText& rest = old.frames[t];
    for (std::size_t k = snap.lines; k < rest.lines.size(); ++k) {
      resume::shift(ft.lines.emplace_back(rest.lines[k]), from->text_delta, delta);
    }
    const std::size_t decos_end = std::min(st.frame_decos.at(t), rest.decos.size());
    for (std::size_t k = snap.decos; k < decos_end; ++k) ft.decos.push_back(rest.decos[k]);
    // The frame's lines before the state are as before, so the fragments' line records hold.
    for (std::size_t k = snap.tables; k < rest.tables.size(); ++k) {
      TableFrag& frag = ft.tables.emplace_back(rest.tables[k]);
      frag.mark = static_cast<std::uint64_t>(static_cast<std::int64_t>(frag.mark) + from->text_delta);
    }
  }
  // Later frames are the old ones, shared with their text moved: a keystroke costs by what it
  // composed, not by the frames after it.
  for (std::size_t f = t + 1; f < result.frames.size(); ++f) result.frames.share(f, old.frames, f, from->text_delta, delta);
  if (old.overset) result.overset = static_cast<std::uint64_t>(static_cast<std::int64_t>(*old.overset) + from->text_delta);
  // The notes the rest placed: the old ones from this state on, as it began in the same state.
  notes.adopt(std::span(st.notes).subspan(std::min(points[i]->notes.placed, st.notes.size())));
  styles.restore(old.styles);
  finish_to = t + 1;
  joined = i;
}

bool Driver::styles_as_before() {
  const std::vector<RunStyle>& now = styles.styles();
  const std::vector<RunStyle>& old = from->from->styles;
  if (now.size() > old.size()) return false;
  // Styles are only ever appended, so a prefix found equal stays equal.
  while (styles_agree < now.size() && now[styles_agree] == old[styles_agree]) ++styles_agree;
  return styles_agree == now.size();
}

// A paragraph after the edit that begins as it began before but for the height of the cursor's
// last line in the column: its old lines are set again below the cursor, and the state after it is
// the old one with the cursor on its last line. Paragraphs that would now leave the column, and
// any whose placement read more of the height, are placed again. An edit that split or joined
// paragraphs numbers the ones after it anew: paragraph `i` was paragraph `i - delta`, and the keys
// of the state that name paragraphs are moved with them (a state holding keys of the edited
// paragraphs, or limits or note heights under paragraph keys, is placed again).
bool Driver::try_shift(std::size_t i) {
  if (!from || from->frames_from || i <= from->new_end || deleted[i] || infos.size() != i) return false;
  const std::int64_t delta = static_cast<std::int64_t>(from->new_end) - static_cast<std::int64_t>(from->old_end);
  // Paragraphs after the edit stand `delta` further on than they did: `i > new_end` makes `j > old_end`.
  const std::size_t j = static_cast<std::size_t>(static_cast<std::int64_t>(i) - delta);
  // An old paragraph key as this composition numbers it; none for one of the edited paragraphs.
  const auto renumbered = [&](ParaKey k) -> std::optional<ParaKey> {
    if (k < from->first) return k;
    if (k >= from->old_end) return static_cast<ParaKey>(static_cast<std::int64_t>(k) + delta);
    return std::nullopt;
  };
  const ComposedStory& old = *from->from;
  const resume::States& st = old_states();
  if (j + 1 >= st.points.size() || !st.points[j] || !st.points[j + 1] || j >= st.infos.size() ||
      j >= st.chained.size() || !st.chained[j] || j >= st.space_before.size() || j >= st.named.size()) {
    return false;
  }
  const resume::Point& was = *st.points[j];
  const resume::Point& next = *st.points[j + 1];
  const place::Snapshot& begun = was.snapshot;
  const place::Snapshot& ended = next.snapshot;
  // The keys as the old composition numbered its paragraphs.
  const Cursor began = resume::keys_back(begun.cursor, j);
  const Cursor ended_at = resume::keys_back(ended.cursor, j + 1);
  const place::ParaInfo& info = st.infos[j];
  // Placed once into the column it began in, below a line; nothing but its space after came
  // between that and the next paragraph (no rules, trials, rewinds or notes).
  if (info.deleted || info.at_top || info.lines == 0 || info.lines_before_last != 0 || info.start_frame != begun.frame ||
      info.frame != begun.frame || info.start_column != began.column || info.column != began.column ||
      ended.frame != begun.frame || ended_at.column != info.column || ended.lines != begun.lines + info.lines ||
      ended.decos != begun.decos || ended.tables != begun.tables || began.y || ended_at.y ||
      ended_at.limit_key != began.limit_key || !(ended_at.limits == began.limits) ||
      !(ended_at.split_limits == began.split_limits) ||
      !(next.budgets == was.budgets) || !(next.trials == was.trials) || next.span_trial_at != was.span_trial_at ||
      !(next.notes == was.notes) || was.trials.span || was.trials.split) {
    return false;
  }
  // Limit tables and note heights are kept under paragraph keys: renumbered, they would name others.
  if (delta != 0 && (!began.limits->empty() || !began.split_limits->empty() ||
                     !was.notes.span_heights.empty() || ended_at.span || ended_at.split)) {
    return false;
  }
  // What placing it reads of the story is as before: its own paragraph and the one before it
  // (the break that ends it, its style), past deleted ones.
  std::size_t before = i;
  while (before > 0 && deleted[before - 1]) --before;
  const ParaFacts& fact = facts[i];
  if (before <= from->new_end || fact.table || fact.spans() || fact.splits() || named[i] != st.named[j]) return false;
  // The state now is the old one but for the height of the cursor's last line and the key of the
  // frame's limits (another paragraph may have begun the frame), as long as the column's limit
  // found under either key is the same. Budgets are not compared: placement reads them only at a
  // column end, which this paragraph does not reach.
  if (trials.span || trials.split || !cursor.has_line || cursor.span || cursor.split || saved.push[i] ||
      saved.limits[i] || !saved.no_hyphens[i].empty() || st.push[j] || st.limits[j] || !st.no_hyphens[j].empty() ||
      span_next_frame[i] || st.span_next_frame[j] || !saved.notes[i] || !(*saved.notes[i] == was.notes) ||
      !(carry == begun.carry) || styles.styles().size() != was.styles || next.styles < was.styles ||
      old.styles.size() < next.styles) {
    return false;
  }
  const std::optional<ParaKey> frame_key = renumbered(began.frame_key);
  const std::optional<ParaKey> break_key = renumbered(began.break_key);
  const std::optional<ParaKey> frame_key_after = renumbered(ended_at.frame_key);
  const std::optional<ParaKey> break_key_after = renumbered(ended_at.break_key);
  if (!frame_key || !break_key || !frame_key_after || !break_key_after || cursor.frame_key != *frame_key ||
      cursor.break_key != *break_key) {
    return false;
  }
  Cursor level = cursor;
  level.last_baseline = began.last_baseline;
  level.limit_key = began.limit_key;
  level.frame_key = began.frame_key;
  level.break_key = began.break_key;
  const auto limit_under = [&](ParaKey key) { return limit_of(cursor.limits, SpanKey{{cursor.frame, key}}); };
  if (!(level == began) || limit_under(cursor.limit_key) != limit_under(began.limit_key) ||
      !styles_as_before()) {
    return false;
  }
  const std::size_t f = begun.frame;
  if (f >= old.frames.size() || begun.lines + info.lines > old.frames[f].lines.size()) return false;
  FrameText& ft = result.frames.mut(f);
  const std::size_t first = ft.lines.size();
  const std::vector<Line>& was_lines = old.frames[f].lines;
  for (std::size_t k = begun.lines; k < ended.lines; ++k) {
    if (was_lines[k].para != j) break;
    resume::shift(ft.lines.emplace_back(was_lines[k]), from->text_delta, delta);
  }
  if (ft.lines.size() != first + info.lines || !place::restack(context(i), st.space_before[j], std::span(ft.lines).subspan(first))) {
    ft.lines.resize(first);
    return false;
  }
  infos.push_back(info);
  chained[i] = true;
  space_at[i] = st.space_before[j];
  boxes[i].reset();
  const double last = ft.lines.back().baseline;
  const ParaKey limit_key = cursor.limit_key;
  cursor = ended_at;
  cursor.last_baseline = last;
  cursor.limit_key = limit_key;
  cursor.frame_key = *frame_key_after;
  cursor.break_key = *break_key_after;
  carry = ended.carry;
  for (std::size_t k = was.styles; k < next.styles; ++k) (void)styles.push_unique(old.styles[k]);
  ++shifted;
  return true;
}

std::shared_ptr<const resume::States> Driver::kept_states(std::vector<std::size_t> frame_decos) const {
  auto out = std::make_shared<resume::States>();
  const std::size_t n = points.size();
  // The values before `start_para` were taken from the old states as they stood, and from the
  // join on they are the old ones: only [start_para, joined) are this composition's own, and the
  // blocks wholly outside stay the old ones'.
  const resume::States* old = from ? &old_states() : nullptr;
  const std::size_t lo = old ? start_para : 0;
  const std::size_t hi = joined ? *joined : n;
  // From the join on, paragraph k was the old composition's k - delta.
  const std::int64_t delta =
      joined ? static_cast<std::int64_t>(from->new_end) - static_cast<std::int64_t>(from->old_end) : 0;
  const auto kept = [&](const auto* was, auto&& now, std::size_t size) {
    return std::remove_cvref_t<decltype(*was)>::splice(old ? was : nullptr, now, lo, hi, size, delta);
  };
  const auto vec = [](const auto& v) { return [&v](std::size_t j) { return v[j]; }; };
  out->points = kept(old ? &old->points : nullptr, vec(points), n);
  const std::size_t n_infos =
      joined ? std::max(static_cast<std::size_t>(static_cast<std::int64_t>(old->infos.size()) + delta), hi) : infos.size();
  out->infos = kept(old ? &old->infos : nullptr,
                    [&](std::size_t j) { return j < infos.size() ? infos[j] : place::ParaInfo{}; }, n_infos);
  out->push = kept(old ? &old->push : nullptr, vec(saved.push), n);
  out->limits = kept(old ? &old->limits : nullptr, vec(saved.limits), n);
  out->no_hyphens = kept(old ? &old->no_hyphens : nullptr,
                         [&](std::size_t j) {
                           std::vector<std::uint64_t> at = saved.no_hyphens[j];
                           for (std::uint64_t& h : at) h -= ranges[j].start;
                           return at;
                         },
                         n);
  out->span_next_frame = kept(old ? &old->span_next_frame : nullptr, vec(span_next_frame), n);
  out->chained = kept(old ? &old->chained : nullptr, vec(chained), n);
  out->space_before = kept(old ? &old->space_before : nullptr, vec(space_at), n);
  // Labels are the story's, compared rather than trusted to the edited range.
  out->named = old ? resume::ParaValues<std::optional<std::string>>::sharing_equal(old->named, named)
                   : resume::ParaValues<std::optional<std::string>>(named);
  out->keyed = keyed || (old && old->keyed);
  out->placed = placed;
  out->shifted = shifted;
  out->frame_decos = std::move(frame_decos);
  out->notes.assign(notes.placed().begin(), notes.placed().end());
  out->budgets = joined ? old_states().budgets : budgets;
  out->span_budget = trials.span_budget;
  out->split_budget = trials.split_budget;
  out->started_at = start_para;
  out->taken_from = joined;
  out->tables = table_memos;
  std::erase_if(out->tables, [&](const auto& e) { return story.tables.find(e.first) == story.tables.end(); });
  out->table_cells_composed = table_cells_composed;
  out->table_frags_emitted = table_frags_emitted;
  out->frame_memo = frame_memo;
  out->runs = kept_runs;
  return out;
}

ComposedStory Driver::end() {
  finish::Inputs in{.story = story,
                    .specs = frames,
                    .columns = columns,
                    .boxes = boxes,
                    .paras = keeps,
                    .notes = notes.active() ? &notes : nullptr,
                    .note_space_before = notes.options().space_before,
                    .notes_span = notes.options().span_columns,
                    .first_frame = finish_from,
                    .end_frame = finish_to};
  const bool keep = keeps_states && points.size() == count();
  std::vector<std::size_t> frame_decos;
  if (keep) {
    for (std::size_t f = 0; f < result.frames.size(); ++f) {
      const bool old = from && (f < finish_from || f >= finish_to) && f < old_states().frame_decos.size();
      frame_decos.push_back(old ? old_states().frame_decos[f] : result.frames[f].decos.size());
    }
  }
  finish::finish(result, in, std::move(styles).take());
  if (keep) result.resume = kept_states(std::move(frame_decos));
  return std::move(result);
}

}  // namespace

std::vector<bool> deleted_paras(const doc::Document& document, const doc::Story& story,
                                std::span<const doc::ByteRange> ranges) {
  std::vector<doc::ByteRange> gone;
  std::size_t at = 0;
  for (const doc::CharRun& run : story.runs()) {
    const std::size_t end = at + static_cast<std::size_t>(run.len);
    if (document.styles->resolve_char(doc::CharProps{}, run.format).change == doc::ChangeMark::deleted) {
      if (!gone.empty() && gone.back().end == at) gone.back().end = end;
      else gone.push_back({at, end});
    }
    at = end;
  }
  // The measure reads each paragraph with its end mark; the last one's lies past the text, never
  // deleted.
  std::vector<doc::ByteRange> marked(ranges.begin(), ranges.end());
  for (doc::ByteRange& r : marked) ++r.end;
  return measure::deleted_paras(marked, gone);
}

namespace {

BreakKind break_in(const doc::Document& document, const doc::Story& story, std::size_t para, doc::ByteRange r,
                   std::size_t index) {
  if (index < r.start || index >= r.end) return BreakKind::none;
  const std::string_view t = story.para_text(para);
  const std::size_t off = index - r.start;
  if (!base::utf8::is_boundary(t, off)) return BreakKind::none;
  const BreakKind kind = break_of_char(base::utf8::decode(t, off).code_point);
  if (kind == BreakKind::none) return kind;
  const doc::CharProps props = document.styles->resolve_char(doc::CharProps{}, story.format_after(index));
  if (props.change == doc::ChangeMark::deleted || document.conditions_hide(props.conditions)) return BreakKind::none;
  return kind;
}

}  // namespace

BreakKind visible_break(const doc::Document& document, const doc::Story& story, std::size_t para, std::size_t index) {
  if (para >= story.para_count()) return BreakKind::none;
  return break_in(document, story, para, story.para_ranges()[para], index);
}

StoryBreaks::StoryBreaks(const doc::Document& document, const doc::Story& story)
    : document_(document), story_(story), ranges_(story.para_ranges()) {}

BreakKind StoryBreaks::at(std::size_t para, std::size_t index) const {
  if (para >= ranges_.size()) return BreakKind::none;
  return break_in(document_, story_, para, ranges_[para], index);
}

BreakKind previous_visible_break(const doc::Document& document, const doc::Story& story,
                                 std::span<const doc::ByteRange> ranges, const std::vector<bool>& deleted,
                                 std::size_t para) {
  std::size_t k = std::min(para, ranges.size());
  while (k > 0 && k - 1 < deleted.size() && deleted[k - 1]) --k;
  if (k == 0) return BreakKind::none;
  const doc::ByteRange r = ranges[k - 1];
  if (r.end <= r.start) return BreakKind::none;
  const std::string_view t = story.para_text(k - 1);
  const std::size_t last = base::utf8::prev_boundary(t, t.size());
  return break_in(document, story, k - 1, r, r.start + last);
}

ComposedStory compose_with_db(const doc::Document& document, const doc::Story& story,
                              std::span<const FrameSpec> frames, const cache::ComposeOptions& options,
                              fonts::FontDb& db, TrialCounts* counts, AheadCounts* ahead) {
  return compose_with_budget(document, story, frames, options, db, k_trial_budget_each, counts, ahead);
}

ComposedStory compose_with_budget(const doc::Document& document, const doc::Story& story,
                                  std::span<const FrameSpec> frames, const cache::ComposeOptions& options,
                                  fonts::FontDb& db, std::uint64_t budget_each, TrialCounts* counts,
                                  AheadCounts* ahead) {
  auto d = std::make_unique<Driver>(document, story, frames, options, db);
  d->budget_each = budget_each;
  d->begin();
  if (options.resume) d->start_inside(*options.resume);
  d->run();
  AheadCounts done = d->ahead_counts();
  if (d->abandoned) {
    const std::size_t told = d->reported;
    d = std::make_unique<Driver>(document, story, frames, options, db);
    // The start again composes as a fresh composition with the same budgets would.
    d->budget_each = budget_each;
    d->told_before = told;
    d->begin();
    d->run();
    const AheadCounts again = d->ahead_counts();
    done = {done.batches + again.batches, done.paragraphs + again.paragraphs, done.served + again.served,
            done.missed + again.missed};
  }
  if (counts) {
    const place::Trials& t = d->trials;
    *counts = {t.span_retries, t.span_budget, t.split_retries, t.split_budget};
  }
  if (ahead) *ahead = done;
  return d->end();
}

}  // namespace vt::compose
