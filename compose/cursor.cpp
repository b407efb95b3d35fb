/*
 * Moves the composition cursor through a story's frames and columns at breaks and hands the line
 * state on to the place it lands. `apply_break` decides whether a break acts and `start` picks the
 * move. Page moves and running out of columns both end in `restart_frame`, which drops the
 * spanning state, whereas a further column of the same frame keeps it. `clip` then cuts a column's
 * rectangle to what that state and the recorded limits allow.
 */
#include "compose/cursor.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "doc/document.h"

namespace vt::compose {

namespace {

bool wrong_parity(const FrameSpec& f, const doc::Document& d, Parity parity) {
  // The remainder is compared with the enum's value, so `even` must stay 0 and `odd` 1: page 7
  // gives 1 and is wrong for `even`. A frame on no page is never wrong.
  return f.page && parity != Parity::any && d.page_number(*f.page) % 2 != static_cast<std::uint32_t>(parity);
}

}  // namespace

// `last_baseline` and `last_pos` are left as they were, because `next_column` still reads them for
// the split region's top.
void Cursor::enter_empty_column() {
  has_line = false;
  last_cjk = false;
  last_aki_below = false;
  space_before = 0;
}

// The split region's copies of the line state come from the cursor; its counters start again.
void Cursor::restart_split(double top) {
  // Call this after the cursor's own line state is updated, or the region copies the previous
  // column's.
  if (!split) return;
  split->line = line_state();
  split->line.y.reset();
  split->key = frame_key;
  split->top = top;
  split->sub_column = 0;
  split->lines = 0;
}

void Cursor::restart_frame(std::size_t f, std::size_t frame_count) {
  frame = std::min(f, frame_count);
  break_split = false;
  span.reset();
  limit_key = frame_key;
  frame_lines = 0;
  enter_empty_column();
  y.reset();
  restart_split(0);
  column = 0;
}

void Cursor::next_column(std::span<const std::vector<geom::Rect>> columns) {
  ++column;
  if (frame < columns.size() && column >= columns[frame].size()) {
    restart_frame(frame + 1, columns.size());
    return;
  }
  // The span outlives the column change, so each later column of this frame starts from the same
  // saved state.
  if (span) {
    // Text continues below the spanning paragraph.
    set_line_state(span->line);
    has_line = true;
  } else {
    enter_empty_column();
  }
  // `set_line_state` may have brought back a saved position, which belongs to another column.
  y.reset();
  restart_split(last_baseline + last_pos.first);
}

void Cursor::next_page(std::span<const FrameSpec> frames, const doc::Document& document, Parity parity) {
  const std::size_t n = frames.size();
  // Bound to a stored value, not copied: GCC 12 warns of the copy's payload as unset.
  static const std::optional<std::uint64_t> no_page;
  const std::optional<std::uint64_t>& here = frame < n ? frames[frame].page : no_page;
  std::size_t f = std::min(frame + 1, n);
  for (; f < n && frames[f].page; ++f) {
    const bool same_page = here && frames[f].page == here;
    // From page 4 with later frames on pages 4, 5 and 6, an `even` search passes the first two and
    // stops at 6.
    if (!same_page && !wrong_parity(frames[f], document, parity)) break;
  }
  restart_frame(f, n);
}

void Cursor::start(BreakKind kind, std::span<const std::vector<geom::Rect>> columns, std::span<const FrameSpec> frames,
                   const doc::Document& document) {
  switch (kind) {
    case BreakKind::none: return;
    case BreakKind::column: next_column(columns); return;
    case BreakKind::frame: restart_frame(frame + 1, frames.size()); return;
    // Skipping the frames of the current page is the parity-free page search.
    case BreakKind::page: next_page(frames, document, Parity::any); return;
    case BreakKind::odd_page: next_page(frames, document, Parity::odd); return;
    case BreakKind::even_page:
    default: next_page(frames, document, Parity::even); return;
  }
}

void Cursor::apply_break(BreakKind kind, std::span<const std::vector<geom::Rect>> columns,
                         std::span<const FrameSpec> frames, const doc::Document& document) {
  if (has_line) {
    start(kind, columns, frames, document);
    return;
  }
  if (kind != BreakKind::odd_page && kind != BreakKind::even_page) return;
  const Parity want = kind == BreakKind::odd_page ? Parity::odd : Parity::even;
  if (frame < frames.size() && wrong_parity(frames[frame], document, want)) next_page(frames, document, want);
}

geom::Rect Cursor::clip(const geom::Rect& rect) const {
  geom::Rect r = rect;
  // 1. Below a spanning paragraph, but never below the column's own bottom.
  if (span) r.y0 = base::min_num(base::max_num(span->span_bottom, r.y0), base::max_num(r.y1, r.y0));
  // 2.
  std::optional<double> limit = limit_of(limits, SpanKey{{frame, limit_key}});
  // The break's limit is only a fallback, and columns before `break_column` ignore it.
  if (!limit && break_split && column >= break_column) limit = limit_of(limits, SpanKey{{frame, break_key}});
  // 3.
  if (limit && !std::isnan(*limit)) r.y1 = base::max_num(base::min_num(*limit, r.y1), r.y0);
  // A column that came in upside down leaves with no height rather than a negative one.
  r.y1 = base::max_num(r.y1, r.y0);
  return r;
}

LineState Cursor::line_state() const {
  // Positional: the order must follow `LineState`'s members, which differs from the cursor's.
  return {has_line, last_baseline, last_descent, last_leading, last_cjk, last_aki_below,
          last_cjk_offset, last_pos, space_before, y};
}

void Cursor::set_line_state(const LineState& s) {
  has_line = s.has_line;
  last_baseline = s.last_baseline;
  last_descent = s.last_descent;
  last_leading = s.last_leading;
  last_cjk = s.last_cjk;
  last_aki_below = s.last_aki_below;
  last_cjk_offset = s.last_cjk_offset;
  last_pos = s.last_pos;
  space_before = s.space_before;
  y = s.y;
}

}  // namespace vt::compose
