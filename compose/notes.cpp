/*
 * Ties the k-th footnote mark of a story to its k-th record and carries that index through
 * numbering, composing and placing. Labels come from a running counter while paragraphs are
 * prepared; `reserve` and `place` then compose notes through one cache, and `place` appends to
 * `placed_`. `finish` turns those entries into positioned notes and rules in the result. Numbering
 * has to come before composing, because the label is part of the cache key. `save` and `restore`
 * rewind the counter, scope, placed notes and span heights together, so that lines can be tried
 * again.
 */
#include "compose/notes.h"

#include <algorithm>
#include <cmath>

#include "base/fault.h"
#include "base/numeric.h"
#include "compose/cache.h"
#include "compose/composed.h"
#include "compose/frame_record.h"
#include "compose/para_shape.h"
#include "compose/shape.h"
#include "doc/document.h"
#include "doc/mark_records.h"
#include "doc/story.h"
#include "doc/story_marks.h"

namespace vt::compose::notes {
namespace {

// Shared by both overloads, so reserved and final heights follow one formula. Two one-line notes
// with baseline 10, leading 12 and descent 3 and a gap of 4 give 10 + (4 + 12 + 0) + 3 = 29.
template <class Metrics>
double stack(std::span<const Metrics> notes, double gap, const auto& metrics_of) noexcept {
  if (notes.empty()) return 0;
  double h = metrics_of(notes.front()).last_baseline;
  for (std::size_t i = 1; i < notes.size(); ++i) {
    const NoteMetrics& m = metrics_of(notes[i]);
    h += gap + m.first_leading + (m.last_baseline - m.first_baseline);
  }
  return h + metrics_of(notes.back()).last_descent;
}

}  // namespace

double stack_height(std::span<const NoteMetrics> notes, double gap) noexcept {
  return stack(notes, gap, [](const NoteMetrics& m) -> const NoteMetrics& { return m; });
}

double stack_height(std::span<const PlacedNote> notes, double gap) noexcept {
  return stack(notes, gap, [](const PlacedNote& n) -> const NoteMetrics& { return n.metrics; });
}

std::vector<std::size_t> refs_in(std::span<const shape::Glyph> glyphs) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (glyphs[i].ch == k_footnote_mark && glyphs[i].text_len > 0) out.push_back(i);
  }
  return out;
}


Notes::Notes(const doc::Document& document, const doc::Story& story, NoteComposer composer)
    : composer_(std::move(composer)),
      options_(document.footnote_options),
      records_(story.notes),
      spanning_(document.footnote_options->span_columns) {
  // Pieces count their marks, so pieces without a reference are not searched.
  const std::string_view mark = doc::mark_bytes(doc::MarkKind::footnote);
  const auto kind = static_cast<std::size_t>(doc::MarkKind::footnote);
  // `positions_` holds byte offsets into the whole story. Walking the pieces in order keeps them
  // ascending, which the binary searches in `number_refs` and `refs_in` need, and `base` has to
  // advance over unsearched pieces too.
  std::size_t base = 0;
  for (const auto& piece : story.pieces()) {
    if (piece->marks[kind] > 0) {
      for (std::size_t at = piece->text.find(mark); at != std::string::npos; at = piece->text.find(mark, at + mark.size()))
        positions_.push_back(base + at);
    }
    base += piece->text.size();
  }
  numbers_.assign(positions_.size(), 0);
  times_placed_.assign(records_.size(), 0);
  counter_ = positions_.empty() ? 1 : document.footnote_start(story.id);
}

// Marks and records are paired by index alone, so unequal counts leave no valid pairing.
bool Notes::active() const noexcept { return !positions_.empty() && positions_.size() == records_.size(); }

// The counter moves on with each call, so numbering the same paragraph again gives the same
// numbers only after `restore` has put the counter back.
void Notes::number_refs(const doc::Document& document, std::size_t start, std::size_t end,
                        std::optional<std::uint64_t> page, shape::SubstCtx& ctx) {
  const doc::FootnoteOptions& o = *options_;
  // Stays empty off the pages, and also when the page has no known spread or section.
  std::optional<std::uint64_t> key;
  if (page) {
    switch (o.restart) {
      case doc::NoteRestart::page:
        key = *page;
        break;
      case doc::NoteRestart::spread:
        if (const auto loc = document.page_loc(static_cast<std::size_t>(*page))) key = loc->spread;
        break;
      case doc::NoteRestart::section:
        if (const doc::Section* s = document.section_of(*page)) key = s->start;
        break;
      case doc::NoteRestart::never:
        break;
    }
  }
  // The counter restarts when the scope differs from the last one seen, and once when numbering
  // leaves the pages. Restarting per page with `start_at` 1, two references on page 4 get 1 and 2,
  // and the next one on page 5 gets 1 again.
  if (o.restart != doc::NoteRestart::never) {
    if (key && scope_ != key) {
      scope_ = key;
      counter_ = o.start_at;
    } else if (!key && scope_) {
      scope_.reset();
      counter_ = o.start_at;
    }
  }
  const auto first = std::lower_bound(positions_.begin(), positions_.end(), start);
  for (auto it = first; it != positions_.end() && *it < end; ++it) {
    const auto k = static_cast<std::size_t>(it - positions_.begin());
    numbers_[k] = counter_;
    // Saturating, so a counter at its maximum repeats that number instead of wrapping to 0.
    counter_ = base::saturating_add(counter_, std::uint32_t{1});
    ctx.note_labels[*it] = o.label(numbers_[k], false);
  }
  ctx.footnote_ref_position = o.ref_position;
  // Otherwise the style already in `ctx` is left alone.
  if (!o.ref_char_style.empty() && o.ref_char_style != "[None]") ctx.footnote_ref_style = o.ref_char_style;
}

std::vector<std::size_t> Notes::refs_in(std::span<const shape::Glyph> glyphs) const {
  std::vector<std::size_t> out;
  for (std::size_t g : notes::refs_in(glyphs)) {
    const auto at = static_cast<std::size_t>(glyphs[g].text_start);
    const auto it = std::lower_bound(positions_.begin(), positions_.end(), at);
    // The glyph's text start has to hit a recorded mark exactly; other glyphs are passed over.
    if (it == positions_.end() || *it != at) continue;
    const auto k = static_cast<std::size_t>(it - positions_.begin());
    // Several glyphs may share one text start, and the note must still be listed once, since
    // `reserve` would stack a repeated index twice.
    if (std::find(out.begin(), out.end(), k) == out.end()) out.push_back(k);
  }
  return out;
}

std::optional<geom::Rect> Notes::area(std::span<const geom::Rect> columns, std::size_t column) const {
  if (columns.empty()) return std::nullopt;
  if (!spanning_) return columns[std::min(column, columns.size() - 1)];
  geom::Rect r = columns.front();
  for (const geom::Rect& c : columns.subspan(1)) r = r.union_with(c);
  return r;
}

bool Notes::same_area(const Placed& placed, std::size_t frame, std::size_t column) const noexcept {
  return placed.frame == frame && (spanning_ || placed.column == column);
}

std::optional<double> Notes::span_height(std::size_t frame) const {
  const auto it = span_heights_.find(frame);
  return it == span_heights_.end() ? std::nullopt : std::optional(it->second);
}

std::pair<SharedComposition, NoteMetrics> Notes::compose(const doc::Document& document, std::size_t note,
                                                         const FrameSpec& spec, const cache::ComposeOptions& options,
                                                         double width) {
  VT_CHECK(note < records_.size() && note < numbers_.size(), "a footnote index past the story's notes");
  VT_CHECK(composer_ != nullptr, "footnotes composed without a composer");
  const doc::FootnoteOptions& o = *options_;
  // A renumbered note has another label and so misses the cache, which keeps the number drawn in
  // the note in step with its reference.
  std::string label = o.label(numbers_[note], true) + o.separator;
  CacheKey key{label, note, width, spec.left_page, spec.right_page};
  if (const auto it = cache_.find(key); it != cache_.end()) return it->second;

  // On the heap: a note's composition may compose notes of its own, 32 deep.
  auto frame = std::make_unique<FrameSpec>();
  frame->options.first_baseline = o.first_baseline;
  frame->options.first_baseline_min = o.first_baseline_min;
  frame->page = spec.page;
  frame->page_name = spec.page_name;
  frame->section_marker = spec.section_marker;
  frame->left_page = spec.left_page;
  frame->right_page = spec.right_page;
  // The composed width is at least 1, while the cache key keeps the width as asked.
  frame->rect = geom::Rect{0, 0, std::fmax(width, 1.0), k_note_frame_height};
  auto own_options = std::make_unique<cache::ComposeOptions>();
  // Page, running and cross-reference data are handed on from the caller's options; the other
  // options keep their defaults. The label can be moved because the key holds a copy.
  cache::ComposeOptions& own = *own_options;
  own.page = options.page;
  own.page_texts = options.page_texts;
  own.page_name = options.page_name;
  own.section_marker = options.section_marker;
  own.running = options.running;
  own.xref = options.xref;
  own.lead_label = std::move(label);
  auto composed = std::make_shared<const ComposedStory>(composer_(document, records_[note]->text, {frame.get(), 1}, own));
  NoteMetrics m;
  if (!composed->frames.empty() && !composed->frames.front().lines.empty()) {
    const std::vector<Line>& lines = composed->frames.front().lines;
    // The note's frame starts at 0, so these baselines are distances from the note's top.
    m = {lines.front().baseline, lines.back().baseline, lines.front().leading, lines.back().descent};
  }
  return cache_.emplace(std::move(key), std::pair{SharedComposition(std::move(composed)), m}).first->second;
}

void Notes::add_placed(Placed p) {
  VT_CHECK(p.note < times_placed_.size(), "a placed footnote of another story");
  ++times_placed_[p.note];
  // Has to run before the append, as it compares with the last entry. Frames 1, 2, 1 turn the flag
  // off, and further appends do not turn it on again.
  in_frame_order_ = in_frame_order_ && (placed_.empty() || placed_.back().frame <= p.frame);
  placed_.push_back(std::move(p));
}

// The binary search needs entries in frame order. Without it the answer is 0, so callers still
// have to test each entry's frame.
std::size_t Notes::first_placed_in(std::size_t frame) const noexcept {
  if (!in_frame_order_) return 0;
  return static_cast<std::size_t>(std::ranges::lower_bound(placed_, frame, {}, &Placed::frame) - placed_.begin());
}

double Notes::reserve(const doc::Document& document, const AreaRef& area, std::span<const std::size_t> notes,
                      const cache::ComposeOptions& options) {
  std::vector<NoteMetrics> stack;
  for (std::size_t i = first_placed_in(area.frame); i < placed_.size(); ++i) {
    if (same_area(placed_[i], area.frame, area.column)) stack.push_back(placed_[i].metrics);
  }
  for (std::size_t k : notes) {
    // A placed note is not placed again, so it takes no second place in the stack.
    if (is_placed(k)) continue;
    stack.push_back(compose(document, k, area.spec, options, area.rect.width()).second);
  }
  // With no note to stack, neither the space before nor a recorded span height is reserved.
  if (stack.empty()) return 0;
  double h = stack_height(stack, options_->space_between) + options_->space_before;
  // A height recorded by `earlier_columns_collide` acts as a floor, so the spanning area does not
  // get lower again in this frame.
  if (spanning_) {
    if (const auto s = span_height(area.frame)) h = std::fmax(h, *s);
  }
  return h;
}

void Notes::place(const doc::Document& document, std::size_t note, const AreaRef& area,
                  const cache::ComposeOptions& options) {
  if (is_placed(note)) return;
  auto [composition, metrics] = compose(document, note, area.spec, options, area.rect.width());
  // With the width and number that `reserve` used, this is the cached composition. The number is
  // copied, so later renumbering leaves the placed note alone.
  add_placed({std::move(composition), note, area.frame, area.column, metrics, numbers_[note]});
}

bool Notes::earlier_columns_collide(std::span<const Line> lines, std::size_t frame, std::size_t column,
                                    std::span<const geom::Rect> columns, double height) {
  if (!spanning_ || column == 0) return false;
  // A height already recorded does not exceed itself by 0.01, so the same height cannot report a
  // second collision.
  const double threshold = span_height(frame).value_or(0.0) + 0.01;
  if (!(height > threshold)) return false;
  for (const Line& l : lines) {
    if (l.column >= column || l.column >= columns.size()) continue;
    // With the column bottom at 700 and a height of 50, the limit is 650.01; a line with baseline
    // 648 and descent 4 reaches 652 and collides.
    if (l.baseline + l.descent > columns[l.column].y1 - height + 0.01) {
      // `restore` replaces the span heights with those of its state, so this one outlasts a rewind
      // only if that state holds it.
      span_heights_[frame] = height;
      return true;
    }
  }
  return false;
}

// Appends to the frames' notes and rules, so covering a frame twice would list its notes twice.
void Notes::finish(std::span<const FrameSpec> specs, std::span<const std::vector<geom::Rect>> columns,
                   ComposedStory& result, std::size_t first, std::size_t end) const {
  if (placed_.empty()) return;
  // Spanning notes share one area per frame; keyed by their columns they would be stacked twice.
  std::vector<std::pair<std::size_t, std::size_t>> areas;
  for (std::size_t i = first_placed_in(first); i < placed_.size(); ++i) {
    const Placed& p = placed_[i];
    if (in_frame_order_ && p.frame >= end) break;
    if (p.frame >= first && p.frame < end) areas.emplace_back(p.frame, spanning_ ? 0 : p.column);
  }
  std::ranges::sort(areas);
  areas.erase(std::unique(areas.begin(), areas.end()), areas.end());
  const doc::FootnoteOptions& o = *options_;
  for (const auto& [f, c] : areas) {
    // Entries may name frames outside the result, the specs or the columns; they are skipped.
    if (f >= result.frames.size() || f >= specs.size() || f >= columns.size()) continue;
    const std::vector<geom::Rect>& cols = columns[f];
    if (spanning_ ? cols.empty() : c >= cols.size()) continue;
    const geom::Rect rect = spanning_ ? *area(cols, 0) : cols[c];
    std::vector<const Placed*> here;
    std::vector<NoteMetrics> metrics;
    for (std::size_t i = first_placed_in(f); i < placed_.size(); ++i) {
      const Placed& p = placed_[i];
      if (in_frame_order_ && p.frame > f) break;
      if (!same_area(p, f, c)) continue;
      // The pointers stay valid because nothing in this method changes `placed_`.
      here.push_back(&p);
      metrics.push_back(p.metrics);
    }
    FrameText& frame = result.frames.mut(f);
    // The stack is aligned to the bottom of the area. The space before the notes, which `reserve`
    // counted, stays free above it.
    const double stack_top = rect.y1 - stack_height(metrics, o.space_between);
    if (o.rule.on && o.rule.weight > 0) {
      const double x0 = std::fmin(rect.x0 + o.rule.left_indent, rect.x1);
      const double x1 = std::fmax(x0, std::fmin(x0 + o.rule.width, rect.x1));
      Deco d;
      d.color = o.rule.color;
      d.tint = o.rule.tint;
      // The offset places the rule's lower edge and the weight grows upwards: a stack top of 650,
      // offset -2 and weight 1 span 647 to 648.
      d.rect = geom::Rect{x0, stack_top + o.rule.offset - o.rule.weight, x1, stack_top + o.rule.offset};
      frame.decos.push_back(std::move(d));
    }
    double top = stack_top;
    for (std::size_t i = 0; i < here.size(); ++i) {
      const Placed& p = *here[i];
      if (i > 0) {
        const NoteMetrics& prev = here[i - 1]->metrics;
        // Puts the next first baseline one gap and one leading below the previous last baseline,
        // then steps back to that note's own top. With baselines of 10, gap 4 and leading 12 the
        // top moves by 16, matching `stack`.
        top += prev.last_baseline + o.space_between + p.metrics.first_leading - p.metrics.first_baseline;
      }
      PlacedNote n;
      n.composition = p.composition;
      n.text = records_[p.note]->text.text();
      n.footnote = records_[p.note]->id;
      n.index = p.note;
      n.number = p.number;
      n.position = geom::Point{rect.x0, top};
      n.rect = geom::Rect{rect.x0, top, rect.x1, top + p.metrics.last_baseline + p.metrics.last_descent};
      n.top = n.rect.y0;
      n.bottom = n.rect.y1;
      n.column = static_cast<std::uint32_t>(c);
      n.metrics = p.metrics;
      frame.notes.push_back(std::move(n));
    }
  }
}

// A count is enough to stand for the placed notes, since `placed_` grows only at its end between
// rewinds.
NotesState Notes::save() const { return {counter_, scope_, placed_.size(), span_heights_}; }

void Notes::restore(const NotesState& state) {
  VT_CHECK(state.placed <= placed_.size(), "a footnote state of another composition");
  counter_ = state.counter;
  scope_ = state.scope;
  // The counts are lowered first, while the entries about to be cut can still be read.
  for (std::size_t i = state.placed; i < placed_.size(); ++i) --times_placed_[placed_[i].note];
  placed_.resize(state.placed);
  if (!in_frame_order_) {
    // The cut may have removed the entry that broke the order. A list already in order needs no
    // check, because any prefix of it is in order too.
    in_frame_order_ = std::ranges::is_sorted(placed_, {}, &Placed::frame);
  }
  span_heights_ = state.span_heights;
}

// The counter, scope and span heights stay as they are; only the placed notes and their
// bookkeeping grow.
void Notes::adopt(std::span<const Placed> placed) {
  for (const Placed& p : placed) {
    VT_CHECK(p.note < records_.size(), "a placed footnote of another story");
    add_placed(p);
  }
}

}  // namespace vt::compose::notes
