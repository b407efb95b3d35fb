// Starting inside an earlier composition: the states kept at each paragraph's start, the start at
// the kept state before an edit, the joins that take the old frames over and the paragraphs whose
// old lines are set again at a new height.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "compose/driver_internal.h"

namespace vt::compose::driver {

void Driver::forget_states(std::size_t para) {
  if (para < start_para) abandoned = true;
  for (std::size_t k = para; k < std::min(first_visit, points.size()); ++k) points[k].reset();
}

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

bool Driver::same_budget_answers(const resume::Point& p, const ComposedStory& old) const {
  const resume::States& st = *old.resume;
  const auto agree = [](std::uint64_t used, std::uint64_t a, std::uint64_t b) {
    return a == b || used < std::min(a, b) || used == 0;
  };
  return agree(p.trials.span_retries, st.span_budget, trials.span_budget) &&
         agree(p.trials.split_retries, st.split_budget, trials.split_budget) &&
         place::budgets_unspent(p.budgets, std::min(st.points.size(), count()), std::min(old.text_len, story.len()));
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

}  // namespace vt::compose::driver
