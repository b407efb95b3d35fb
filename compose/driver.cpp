// The story composer's paragraph loop: each paragraph prepared, its breaks applied, its lines
// placed and its rules drawn, the rewinds of placement followed, and the result finished. Trials,
// starting inside an earlier composition and preparing ahead are driver_trials.cpp,
// driver_resume.cpp and driver_ahead.cpp.

#include "compose/driver.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/fault.h"
#include "base/numeric.h"
#include "base/utf8.h"
#include "compose/driver_internal.h"
#include "compose/para_rules.h"

namespace vt::compose::driver {

namespace {

// Walks a story by paragraph index: each pass snapshots the state, applies breaks, prepares the
// paragraph, places it and records an entry in `infos`. The index does not simply climb, because a
// failed placement or a balancing trial sets it back, and the cursor, the result, `carry` and
// `infos` must then match the earlier paragraph again. `begin` sizes the tables and budgets, `run`
// does the walk and `end` finishes the result and moves it out, so they are called in that order.
// `compose_with_budget` drives these calls and starts over with a fresh `Driver` when the first
// abandons its run.
constexpr char32_t k_table_mark = 0xE009;

// `startParagraph` counts its kinds as the break characters do.
BreakKind start_kind(doc::StartParagraph s) noexcept {
  const auto k = static_cast<std::uint8_t>(s);
  // The cast holds while both enums number their kinds alike, so reordering one needs the other
  // changed too. A value above `even_page` has no break to match and gives none.
  return k <= static_cast<std::uint8_t>(BreakKind::even_page) ? static_cast<BreakKind>(k) : BreakKind::none;
}

}  // namespace

// Members are initialised in the order the class declares them, so `setup` must be declared ahead
// of those read from it and `ranges` ahead of `saved`. A setup handed in is used when it matches
// this document and story; otherwise the story is read afresh.
Driver::Driver(const doc::Document& d, const doc::Story& s, std::span<const FrameSpec> f,
               const cache::ComposeOptions& o, fonts::FontDb& db)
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
  // The earlier composition's run table is preferred, then the caller's, then an empty one, and a
  // table that has reached `kept_run_bytes` is passed over. With a cap of 100 bytes, an earlier
  // table of 120 and a given one of 40, the given one is taken.
  if (o.resume && o.resume->from) {
    const std::shared_ptr<const resume::States>& was = o.resume->from->resume;
    const bool under = was && was->runs && was->runs->bytes() < o.kept_run_bytes;
    const bool given = o.runs && o.runs->bytes() < o.kept_run_bytes;
    kept_runs = under ? was->runs : given ? o.runs : std::make_shared<shape::RunTable>();
  }
}

// Moves for a break kind: at a column top only the page parity is corrected.
void Driver::apply(BreakKind kind) {
  if (kind == BreakKind::none) return;
  if (!cursor.has_line) {
    cursor.apply_break(kind, columns, frames, document);
  } else if (kind == BreakKind::column) {
    advance_placement_column(cursor, false, columns);
  } else {
    cursor.start(kind, columns, frames, document);
  }
}

// Takes the composition back to the start of `para`. It does not touch the loop's index, so the
// caller must go on at `para` itself. The check comes first, so that a forbidden rewind throws
// before anything is undone.
void Driver::rewind_to(std::size_t para) {
  check_rewind(para);
  forget_states(para);
  place::Context c = context(para);
  place::rewind(c, para, carry);
  forget_after(para);
}

void Driver::forget_after(std::size_t para) {
  infos.resize(std::min(para, infos.size()));
  // The flag of `para` itself stays set, because `run` sets it and then rewinds to that same
  // paragraph; clearing it would repeat the failed placement without end. A rewind to 5 keeps
  // entries 0 to 4 of `infos` and flag 5, and clears the flags from 6 on.
  for (std::size_t k = para + 1; k < span_next_frame.size(); ++k) span_next_frame[k] = false;
}

// The top of the current column below an open span region.
double Driver::column_top() const {
  // A cursor past the last frame, or in a frame without columns, gives 0. Below, a column index
  // past the end is held to the last column.
  if (cursor.frame >= columns.size() || columns[cursor.frame].empty()) return 0;
  const auto& cols = columns[cursor.frame];
  return cursor.clip(cols[std::min(cursor.column, cols.size() - 1)]).y0;
}

// A spanning paragraph belongs in column 0, so one line of it in another column shows that it ran
// on. The search goes through the lines of all frames until it finds one, which is why `run` asks
// after the cheaper tests.
bool Driver::spilled(std::size_t i) const {
  for (std::size_t f = 0; f < result.frames.size(); ++f) {
    const FrameList::Layout lines = result.frames.layout(f);
    for (std::size_t k = 0; k < lines.line_count(); ++k) {
      if (lines.para(k) == i && lines.column(k) != 0) return true;
    }
  }
  return false;
}

// [SECTION] Frames complete
// A rewind to paragraph k empties the frames from its start snapshot's on. Every rewind goes to
// the paragraph placed, to one ending in the cursor's frame (keeps and notes look back over
// those; a frame's trials start at one), or to an active trial's paragraph. Snapshot frames
// grow with the paragraphs, so the earliest such paragraph bounds what can still change.
std::size_t Driver::rewind_frame(std::size_t k) const {
  // The snapshot is preferred because it holds the frame where the paragraph's placement started.
  if (k < saved.snapshots.size() && saved.snapshots[k]) return saved.snapshots[k]->frame;
  // Before a resumed start none was saved here: a paragraph begins in the frame the one before
  // ended in.
  return k > 0 && k - 1 < infos.size() ? infos[k - 1].frame : 0;
}

std::size_t Driver::open_from(std::size_t i) const {
  const std::span before = std::span(infos).first(std::min(i, infos.size()));
  // The binary search relies on `infos` being ordered by end frame. With end frames 0, 0, 1, 1 and
  // the cursor in frame 1 it finds paragraph 2; if that one began in frame 0, frame 0 is still
  // open. When no entry ends in the cursor's frame, the result is the index just past the entries
  // looked at.
  const auto ended_before =
      std::ranges::partition_point(before, [&](const place::ParaInfo& p) { return p.frame < cursor.frame; });
  std::size_t open = rewind_frame(static_cast<std::size_t>(ended_before - before.begin()));
  // Going on with a trial means composing again from its key's paragraph, which may lie further
  // back than the cursor's frame reaches.
  if (trials.span) open = std::min(open, rewind_frame(static_cast<std::size_t>(trials.span->key.para())));
  if (trials.split) open = std::min(open, rewind_frame(static_cast<std::size_t>(trials.split->key.para())));
  return open;
}

void Driver::report(std::size_t end) {
  // `end` is exclusive, and an `end` at or below `reported` does nothing. Frames below
  // `told_before` are counted but not announced, since the abandoned composition announced them
  // already.
  for (; reported < std::min(end, frames.size()); ++reported) {
    if (reported >= told_before) options.frame_done(reported);
  }
}

void Driver::check_rewind(std::size_t para) const {
  // Frames below `reported` have been told, so a rewind that empties frame `reported` itself is
  // still allowed.
  if (options.frame_done) VT_CHECK(rewind_frame(para) >= reported, "a rewind reached a frame told complete");
}

void Driver::begin() {
  const std::size_t n = count();
  // Composing into the very records of the memo the earlier composition kept, the frames start
  // as the memo's blanks, shared: only the frames this composition writes are copied.
  const std::shared_ptr<const FrameMemo>& memo =
      options.resume && options.resume->from && options.resume->from->resume ? options.resume->from->resume->frame_memo
                                                                             : no_memo;
  // The pointer comparison asks for the same array of specs, not merely equal ones. The direction
  // is compared too, because the columns are built from it.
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
  // A frame with a single column has nothing to balance, so its option is ignored here.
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
  // With 20 retries each, three spanning paragraphs and a balanced frame give 20 * 4 = 80. The
  // product saturates, so a huge budget cannot wrap round to a small one.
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

// Gives a deleted paragraph an entry, so that `infos` stays indexed by paragraph. The entry copies
// the one before it, keep settings included, but claims no lines of its own in the current place.
// A story that opens with a deleted paragraph has no entry to copy and takes the cursor's
// position.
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
  // The position is a byte offset in the story: a paragraph starting at 120 with the mark 4 bytes
  // in gives 124. Without a mark the paragraph's start stands in.
  table::TableAt where{t, ranges[i].start + (pos == std::string_view::npos ? 0 : pos), i, &props};
  const table::TableServices services = table_services(document, options, notes, frames, columns, *t);
  // Memos go by the story's key for the table.
  const std::uint64_t key = story.para_format(i).table.value_or(0);
  const auto was = table_memos.find(key);
  table::TableMemo memo;
  const bool ok = table::place_table(where, frames, columns, cursor, result.frames, services,
                                     was != table_memos.end() ? was->second.get() : nullptr, &memo);
  // Nothing has been recorded yet at this point: no entry in `infos`, and the old memo is still in
  // place. The cursor and frames may have moved on, so the caller must rewind before it goes on.
  if (!ok) return false;
  table_cells_composed += memo.cells_composed;
  table_frags_emitted += memo.frags_emitted;
  table_memos[key] = std::make_shared<const table::TableMemo>(std::move(memo));
  place::ParaInfo info;
  info.start_frame = f0;
  info.start_column = c0;
  info.frame = cursor.frame;
  info.column = cursor.column;
  // For the keep rules a table counts as one line that cannot be divided.
  info.lines = 1;
  info.lines_here = 1;
  info.keep_first = info.keep_last = 1;
  info.at_top = at_top;
  infos.push_back(info);
  carry.list = {};
  boxes[i].reset();
  // Space after is not placed at once but added to the cursor's pending space, where the next
  // paragraph adds its own space before or replaces the sum.
  cursor.space_before += props.space_after;
  return true;
}

void Driver::rules(std::size_t i, const prep::PreparedPara& p, const place::Outcome& o) {
  const auto paint_of = [](const doc::Rule& r, const prep::TextColour& t) {
    return r.color == "Text Color" ? RulePaint{t.fill, t.tint} : RulePaint{r.color, r.tint};
  };
  // For a line from 10 to 200 whose text ends at 80, a column-wide rule runs from 10 to 200 and a
  // text-wide one from 10 to 80, before the indents are taken off both ends.
  const auto extent = [](const doc::Rule& r, const Line& l) {
    const double x1 = r.column_width ? l.x1 : l.end_x;
    return std::pair{l.x0 + r.left_indent, x1 - r.right_indent};
  };
  // `mut` may copy a frame that is still shared with a memo, so line iterators taken from the
  // frame should not be used after this call.
  const auto add = [&](std::size_t f, const doc::Rule& r, geom::Rect box, const prep::TextColour& t) {
    std::vector<Deco> d = rule_decos(r, box, paint_of(r, t), RulePaint{t.fill, t.tint}, document);
    auto& decos = result.frames.mut(f).decos;
    decos.insert(decos.end(), std::make_move_iterator(d.begin()), std::make_move_iterator(d.end()));
  };
  const doc::Rule& above = p.props.rule_above;
  if (above.on && o.tag == place::Tag::placed && o.frame < result.frames.size()) {
    // The rule above belongs to the paragraph's first line, looked for in the frame the outcome
    // names; the rule below belongs to its last line, looked for in the cursor's frame. For a
    // paragraph that runs over frames these differ.
    const auto& lines = result.frames[o.frame].lines;
    const auto it = std::ranges::find_if(lines, [&](const Line& l) { return l.para == i; });
    if (it != lines.end()) {
      const auto [x0, x1] = extent(above, *it);
      double bottom = it->baseline - above.offset;
      double top = bottom - above.weight;
      if (above.keep_in_frame) {
        const FrameSpec& spec = frames[o.frame];
        const double frame_top = spec.rect.y0 - (spec.vertical ? 0 : spec.options.inset[0]);
        // Both edges move by the same amount, so the rule keeps its weight. With baseline 100,
        // offset 10 and weight 2 the rule lies from 88 to 90; a frame top of 95 moves it to 95 to
        // 97.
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
    // Searching from the back finds the paragraph's last line in the frame. A baseline of 100,
    // offset 3 and weight 1 put the rule from 103 to 104.
    const auto it = std::ranges::find_if(lines.rbegin(), lines.rend(), [&](const Line& l) { return l.para == i; });
    if (it != lines.rend()) {
      const auto [x0, x1] = extent(below_rule, *it);
      const double top = it->baseline + below_rule.offset;
      add(cursor.frame, below_rule, geom::Rect{x0, top, x1, top + below_rule.weight}, p.last_colour);
    }
  }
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
  // The index also takes the value `n`, one past the last paragraph, for a pass that balances the
  // columns at the story's end. That pass may send the loop back to a paragraph.
  while (i <= n && !abandoned) {
    // 1.
    if (i < n) {
      // After a rewind or a retry `infos` can still hold entries from `i` on; they are cut before
      // the snapshot, so that it describes exactly what precedes `i`.
      infos.resize(std::min(i, infos.size()));
      place::Context c = context(i);
      place::save(c, i, carry);
      record(i);
      // Reporting follows the save because `open_from` may read the snapshot of paragraph `i`.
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
        // `trials.span` has room for one trial, so one for another region is closed before this
        // region can start its own.
        set_limit(cursor.limits, trials.span->key, false, 0.0);
        trials.span.reset();
      }
      if (!frames[cursor.frame].options.balance_columns || columns[cursor.frame].size() < 2) break;
      // Lines above an open span region are not part of the columns being balanced, so counting
      // starts at the first line below the spanning paragraph.
      const std::size_t first_line = cursor.span ? static_cast<std::size_t>(cursor.span->next_line) : 0;
      std::size_t counted = 0;
      const std::optional<std::pair<double, std::size_t>> low = lowest(first_line, 0, &counted);
      const double top = cursor.clip(columns[cursor.frame][0]).y0;
      // Fewer than two lines cannot be shared out between columns, and without height below the
      // top there is no range to search.
      if (counted < 2 || !low || !(low->first > top)) break;
      const bool ours = trials.span && span_trial_at == n;
      // A new trial needs a region without a limit and some budget left. A trial already running
      // for the story's end skips this test, as its own limit would otherwise stop it after one
      // step.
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
      // An open split ends before a table, and balancing its columns may send the loop back first.
      if (const auto again = close_split(i)) {
        i = *again;
        continue;
      }
      if (table(i, before)) {
        ++i;
        continue;
      }
      // A table that did not fit may have failed because of a trial's limit, so the trial is asked
      // before the story is declared overset.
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
    // Counts passes, not paragraphs: one prepared again after a rewind is counted again.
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
    // Set by an earlier pass in which the paragraph ran on into another column. With no line
    // placed yet the cursor is at a top already, and moving on would leave the place empty.
    if (span && span_next_frame[i] && cursor.has_line) cursor.restart_frame(cursor.frame + 1, frames.size());
    // The text above a spanning paragraph is balanced before that paragraph is placed, since its
    // position depends on how low the columns reach.
    if (const auto again = span ? balance_span(i) : std::nullopt) {
      i = *again;
      continue;
    }
    // 13.
    const bool opens_split = split && !cursor.split;
    // At a column top no space before is added. Further down, the cursor already holds the
    // previous paragraph's space after: 6 there and 12 here make 18, while a same-style spacing of
    // 4 replaces the sum and gives 4.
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
      // The split starts under the descent of the last line: a baseline of 200 with a descent of 3
      // gives 203.
      s.top = cursor.has_line ? cursor.last_baseline + cursor.last_descent : column_top();
      cursor.split = s;
    }
    // 15.
    place::Context c = context(i);
    // These three are read before placement, which moves the cursor, and after the breaks, so they
    // describe where the paragraph really starts.
    const bool at_top = !cursor.has_line;
    const std::size_t f0 = cursor.frame;
    const std::size_t c0 = cursor.column;
    ++placed;
    space_at[i] = cursor.space_before;
    const place::Outcome o = place::place_paragraph_lines(c, place::Paragraph{*p, span, at_top}, carry);
    if (o.tag == place::Tag::rewound) {
      if (o.wider) {
        const std::size_t part = parts.contains(i) ? parts[i] : prep::k_part_bytes;
        // Placement asked for more of the paragraph than was prepared. Doubling keeps the number
        // of repeated passes small for a long paragraph: 4096 bytes become 8192, then 16384. Near
        // the limit of the type the size saturates instead of wrapping to a small one.
        parts[i] = part > std::numeric_limits<std::size_t>::max() / 2 ? std::numeric_limits<std::size_t>::max() : part * 2;
      }
      // Placement has restored its own state here, so the steps of `rewind_to` are repeated
      // without `place::rewind`.
      i = static_cast<std::size_t>(o.para);
      check_rewind(i);
      forget_states(i);
      forget_after(i);
      continue;
    }
    // A spanning paragraph that went on into a later column would lie across the columns' text.
    if (span && !span_next_frame[i] && o.tag == place::Tag::placed && spilled(i)) {
      // The flag makes the next pass start in a new frame, and the test above sees it and does not
      // retry a second time, so a paragraph too long for one frame still gets through.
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
    // Of 7 lines with 4 before the last place, 3 are here.
    info.lines_here = o.lines - o.lines_before_last;
    info.keep_first = props.keep_first;
    info.keep_last = props.keep_last;
    info.keep_with_next = props.keep_with_next;
    info.at_top = at_top;
    info.keep_together = props.keep_lines_together;
    info.keep_all = props.keep_all_lines;
    // The entry is added after the failures have been dealt with, so a paragraph that has to be
    // placed again leaves none behind.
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
    // A region below opens only when the spanning paragraph began and ended in the same frame.
    if (span && o.tag == place::Tag::placed && o.frame == cursor.frame && cursor.frame < result.frames.size()) {
      const auto& lines = result.frames[cursor.frame].lines;
      SpanState st;
      st.span_bottom = lines.empty() ? 0 : lines.back().baseline + lines.back().descent;
      st.space_after = n_cols >= 2 ? base::max_num(props.space_after, props.span_space_after) : props.space_after;
      st.next_para = i + 1;
      st.next_line = lines.size();
      st.line = cursor.line_state();
      cursor.span = st;
      // The new key separates the limits below the paragraph from those above it: after paragraph
      // 4 the key is 5, and a limit found for the text above does not apply to the new region.
      cursor.limit_key = i + 1;
    }
    ++i;
  }
  // An abandoned run leaves its remaining frames untold, because the composition that starts over
  // tells them.
  if (options.frame_done && !abandoned) report(frames.size());
}

// Moves out the result and the styles, so it can be called once, and whatever the caller still
// needs from the driver must be read before.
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
      // Counts are taken before `finish::finish` changes the result. Frames outside the range
      // being finished keep the count from the earlier states rather than their present one.
      const bool old = from && (f < finish_from || f >= finish_to) && f < old_states().frame_decos.size();
      frame_decos.push_back(old ? old_states().frame_decos[f] : result.frames[f].decos.size());
    }
  }
  finish::finish(result, in, std::move(styles).take());
  if (keep) result.resume = kept_states(std::move(frame_decos));
  return std::move(result);
}

}  // namespace vt::compose::driver

namespace vt::compose {

using driver::Driver;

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
  // Must be set before `begin`, which multiplies it into the trial budgets.
  d->budget_each = budget_each;
  d->begin();
  if (options.resume) d->start_inside(*options.resume);
  d->run();
  AheadCounts done = d->ahead_counts();
  if (d->abandoned) {
    // Read before the driver is replaced. If 3 frames were told, the second run passes over frames
    // 0 to 2 silently and announces from frame 3 on.
    const std::size_t told = d->reported;
    // The second run does not call `start_inside`, so it composes from the story's beginning.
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
    // These come from the driver that finished, so the retries of an abandoned run are left out,
    // whereas the work done ahead is summed over both.
    const place::Trials& t = d->trials;
    *counts = {t.span_retries, t.span_budget, t.split_retries, t.split_budget};
  }
  if (ahead) *ahead = done;
  return d->end();
}

}  // namespace vt::compose
