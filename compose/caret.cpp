/*
 * Maps points to text positions, and text positions back to carets and highlight boxes, by reading
 * a finished composition without changing it. A hit tries the drop caps first, then takes the
 * nearest line and reads it by caret stops when it has a right-to-left glyph, row by row when
 * glyphs stand over one another, and by glyph midpoints otherwise. The way back finds the line
 * that owns the position, then interpolates inside the glyph covering it. A glyph's y is an offset
 * from its line's baseline, growing downwards. Footnotes have compositions of their own, so points
 * and carets are shifted by the note's position.
 */
#include "compose/caret.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace vt::compose {

namespace {

/// How far two glyph spans must overlap for one to stack over the other.
constexpr double k_stack_overlap = 0.2;
/// The widening of a glyph's span within which a point hits its box.
constexpr double k_box_reach = 0.01;
/// The widening of a stacked row's extent within which a point off every glyph box picks that row.
constexpr double k_row_reach = 1.0;
/// Highlight boxes of one row closer than this merge.
constexpr double k_merge_gap = 0.5;
/// How far a selection that goes on past the line end is drawn beyond what it covers.
constexpr double k_extend = 3.0;

// The slack lets neighbours touch or run slightly into each other without counting as overlapping:
// spans 0 to 10 and 9.9 to 20 do not overlap, since 9.9 is not below 10 - 0.2, while 0 to 10 and
// 9.5 to 20 do.
bool spans_overlap(const PlacedGlyph& a, const PlacedGlyph& b) noexcept {
  const auto [a0, a1] = x_span(a);
  const auto [b0, b1] = x_span(b);
  return a0 < b1 - k_stack_overlap && b0 < a1 - k_stack_overlap;
}

// A raised glyph that merely follows its base is not stacked, because their spans do not overlap.
// A glyph compared with itself differs by zero in y, so callers can scan a whole line without
// skipping the glyph they ask about.
bool stacked_against(const PlacedGlyph& a, const PlacedGlyph& b) noexcept {
  return std::fabs(a.y - b.y) > measure::k_row_tolerance && spans_overlap(a, b);
}

bool has_rtl(const Line& line) noexcept {
  return std::any_of(line.glyphs.begin(), line.glyphs.end(), [](const PlacedGlyph& g) { return g.rtl; });
}

// The flags run parallel to line.glyphs. Finding each one scans the whole line, so the cost grows
// with the square of the glyph count.
std::vector<bool> stacked_flags(const Line& line) {
  std::vector<bool> out(line.glyphs.size());
  for (std::size_t i = 0; i < line.glyphs.size(); ++i) out[i] = on_stacked_row(line.glyphs, line.glyphs[i]);
  return out;
}

/// The face's ascent and descent at the glyph's vertical scale.
std::pair<double, double> extents(const PlacedGlyph& g) noexcept {
  const auto [ascent, descent] = g.face->vertical_metrics();
  // The absolute value keeps the extents from changing sign on a glyph flipped by a negative
  // scale_y.
  const double s = std::fabs(g.scale_y);
  return {ascent * s, descent * s};
}

// The function holds a reference to the line, not a copy, so it must not outlive it.
std::function<double(std::uint64_t)> caret_x_of(const Line& line) {
  return [&line](std::uint64_t i) { return caret_x(line, i); };
}

// Null when either index is out of range. Callers here dereference the result at once because
// their indices come from caret_line on the same composition.
const Line* line_at(const ComposedStory& c, std::size_t frame, std::size_t line) noexcept {
  return frame < c.frames.size() && line < c.frames[frame].lines.size() ? &c.frames[frame].lines[line] : nullptr;
}

struct LineRef {
  std::size_t frame = 0;
  std::size_t line = 0;
};

/// The line whose caret the position has (see `caret`).
std::optional<LineRef> caret_line(const ComposedStory& c, std::uint64_t position) noexcept {
  std::optional<LineRef> remembered;
  for (std::size_t f = 0; f < c.frames.size(); ++f) {
    const std::vector<Line>& lines = c.frames[f].lines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const Line& l = lines[i];
      if (l.start > position) continue;
      if (position < l.end) return LineRef{f, i};
      if (position != l.end) continue;
      // The end of a paragraph's last line belongs to that line, so nothing later is looked at.
      if (l.para_last) return LineRef{f, i};
      if (!remembered) remembered = LineRef{f, i};
    }
  }
  return remembered;
}

// The right and bottom edges are outside the box.
bool in_drop_cap(const DropCap& dc, double x, double y) noexcept {
  return dc.box.x0 <= x && x < dc.box.x1 && dc.box.y0 <= y && y < dc.box.y1;
}

/// The stacked glyphs of the row nearest to y among the rows whose extent, widened, holds x.
std::vector<std::size_t> nearest_row_glyphs(const Line& line, const std::vector<bool>& stacked, double x, double y) {
  std::vector<PlacedGlyph> glyphs;
  for (std::size_t i = 0; i < line.glyphs.size(); ++i)
    if (stacked[i]) glyphs.push_back(line.glyphs[i]);
  // The rows are built from stacked glyphs alone, and their y includes the line's baseline, as the
  // comparison with the point's y needs.
  const std::vector<measure::Row> rows = measure::rows_of(glyphs, line.baseline);
  std::optional<std::size_t> best;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Empty output means that no row reaches x even when widened; hit_stacked then falls back to
    // the glyphs that are not stacked.
    if (!(rows[r].x0 - k_row_reach <= x && x <= rows[r].x1 + k_row_reach)) continue;
    if (!best || measure::total_less(std::fabs(rows[r].y - y), std::fabs(rows[*best].y - y))) best = r;
  }
  std::vector<std::size_t> out;
  if (!best) return out;
  for (std::size_t i = 0; i < line.glyphs.size(); ++i) {
    if (!stacked[i]) continue;
    // A glyph belongs to the first row within the tolerance, as `rows_of` collects them.
    const double gy = line.baseline + line.glyphs[i].y;
    const auto first = std::find_if(rows.begin(), rows.end(), [&](const measure::Row& r) {
      return measure::same_row(r.y, gy);
    });
    // A glyph within the tolerance of two rows counts for the first only. If no row matches, the
    // index equals rows.size(), which is never the best row.
    if (first - rows.begin() == static_cast<std::ptrdiff_t>(*best)) out.push_back(i);
  }
  return out;
}

// Chooses which glyphs compete for the point, then leaves the choice among them to hit_sorted.
// Competing by x alone would mix glyphs standing above one another.
std::uint64_t hit_stacked(const Line& line, double x, double y) {
  const std::vector<bool> stacked = stacked_flags(line);
  std::vector<std::size_t> inside;
  for (std::size_t i = 0; i < line.glyphs.size(); ++i)
    if (glyph_contains(line, line.glyphs[i], x, y)) inside.push_back(i);
  // Widened boxes can overlap, so several glyphs may hold the point; the leftmost decides the row.
  std::stable_sort(inside.begin(), inside.end(),
                   [&](std::size_t a, std::size_t b) { return line.glyphs[a].x < line.glyphs[b].x; });
  std::vector<std::size_t> candidates;
  if (!inside.empty() && stacked[inside.front()]) {
    // The whole row competes, including glyphs of the same y that nothing stands over, so the
    // midpoint rule also works next to the stacked part.
    const double row_y = line.glyphs[inside.front()].y;
    for (std::size_t i = 0; i < line.glyphs.size(); ++i)
      if (measure::same_row(line.glyphs[i].y, row_y)) candidates.push_back(i);
  } else if (inside.empty()) {
    candidates = nearest_row_glyphs(line, stacked, x, y);
  }
  // Reached when the leftmost glyph hit is not stacked, or when the point is off every glyph box
  // and no row reaches x.
  if (candidates.empty()) {
    for (std::size_t i = 0; i < line.glyphs.size(); ++i)
      if (!stacked[i]) candidates.push_back(i);
  }
  return hit_sorted(line, candidates, x);
}

// Gives the start of the glyph whose midpoint is the first beyond x. With two glyphs 10 wide at 0
// and 10, the midpoints are 5 and 15: x = 4 gives the first glyph's start, x = 7 the second's, and
// x = 16 falls through to the end of the line.
std::uint64_t hit_plain(const Line& line, double x) {
  double previous = -std::numeric_limits<double>::infinity();
  const PlacedGlyph* last = nullptr;
  for (const PlacedGlyph& g : line.glyphs) {
    if (g.text_len == 0) continue;
    const double mid = g.x + g.advance / 2;
    if (previous <= x && x < mid) return line.text_start(g);
    previous = mid;
    last = &g;
  }
  if (line.para_last) return line.end;
  // On a line that the paragraph continues after, the result stops at the last glyph's text and
  // never passes the line's end. A line without text glyphs gives its start.
  return last ? std::min(line.end, line.text_end(*last)) : line.start;
}

}  // namespace

bool on_stacked_row(std::span<const PlacedGlyph> glyphs, const PlacedGlyph& glyph) noexcept {
  return std::any_of(glyphs.begin(), glyphs.end(), [&](const PlacedGlyph& o) { return stacked_against(o, glyph); });
}

// The edges are inclusive and the sides slightly widened, so a point between two neighbours can be
// inside both.
bool glyph_contains(const Line& line, const PlacedGlyph& g, double x, double y) noexcept {
  const auto [lo, hi] = x_span(g);
  const auto [ascent, descent] = extents(g);
  const double base = line.baseline + g.y;
  return lo - k_box_reach <= x && x <= hi + k_box_reach && base - ascent <= y && y <= base + descent;
}

double caret_x(const Line& line, std::uint64_t position) noexcept {
  for (const PlacedGlyph& g : line.glyphs) {
    const std::uint64_t at = line.text_start(g);
    // The test against the glyph's start comes first because the subtraction is unsigned and would
    // wrap for an earlier position.
    if (g.text_len == 0 || position < at || position - at >= g.text_len) continue;
    // A glyph standing for several characters is divided evenly. For three characters from
    // position 10, at x 100 with advance 12, position 11 gives 104, or 108 when the glyph runs
    // right to left.
    const double t = static_cast<double>(position - at) / static_cast<double>(g.text_len);
    return g.rtl ? g.x + (1 - t) * g.advance : g.x + t * g.advance;
  }
  // Neighbours in text order: placed order is visual, and a right-to-left run reverses it.
  const PlacedGlyph* next = nullptr;
  const PlacedGlyph* last = nullptr;
  for (const PlacedGlyph& g : line.glyphs) {
    if (g.text_len == 0) continue;
    const std::uint64_t at = line.text_start(g);
    if (at > position && (!next || at < line.text_start(*next))) next = &g;
    if (!last || at > line.text_start(*last)) last = &g;
  }
  // A position that no glyph covers takes the leading edge of the next text, which is the right
  // edge for a right-to-left glyph.
  if (next) return next->rtl ? next->x + next->advance : next->x;
  if (!last) return line.end_x;
  if (last->rtl) return last->x;
  // In a mixed line the text's end follows its last character, wherever that stands.
  if (has_rtl(line)) return last->x + last->advance;
  // A last glyph standing at or past the content end (the spaces set behind a soft wrap, drawn or
  // not) keeps its own width, so that the line's end and that glyph's start stay apart.
  return last->x >= line.end_x - 1e-9 ? last->x + last->advance : line.end_x;
}

std::vector<measure::CaretStop> caret_stops(const Line& line) { return measure::caret_stops(line, caret_x_of(line)); }

std::optional<std::size_t> hit_line(const FrameText& frame, double x, double y) {
  return measure::nearest_line(frame, x, y);
}

// Candidates may come in any order, and those out of range or without text are dropped. When none
// remain, the line's end or start is returned, depending on whether it closes the paragraph.
std::uint64_t hit_sorted(const Line& line, std::span<const std::size_t> candidates, double x) {
  std::vector<std::size_t> sorted;
  for (std::size_t i : candidates)
    if (i < line.glyphs.size() && line.glyphs[i].text_len != 0) sorted.push_back(i);
  if (sorted.empty()) return line.para_last ? line.end : line.start;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](std::size_t a, std::size_t b) { return line.glyphs[a].x < line.glyphs[b].x; });
  double bound = -std::numeric_limits<double>::infinity();
  for (std::size_t i : sorted) {
    const PlacedGlyph& g = line.glyphs[i];
    const double mid = g.x + g.advance / 2;
    if (bound <= x && x < mid) return line.text_start(g);
    // The bound never moves back, even when a wide glyph's midpoint lies beyond that of the glyph
    // sorted after it.
    bound = std::fmax(bound, mid);
  }
  if (line.para_last) {
    std::optional<std::size_t> last_text;
    for (std::size_t i = 0; i < line.glyphs.size(); ++i)
      if (line.glyphs[i].text_len != 0) last_text = i;
    // Past the last candidate, the paragraph's end is meant only if this row holds the line's
    // final text glyph; on another row the result is the end of that row's own text. A text glyph
    // surely exists here, since sorted is not empty.
    if (std::find(sorted.begin(), sorted.end(), *last_text) != sorted.end()) return line.end;
  }
  const PlacedGlyph& last = line.glyphs[sorted.back()];
  return std::min(line.end, line.text_end(last));
}

// None is returned only for a frame index out of range; a frame where no line is found gives its
// start. Drop caps are tested before lines because the nearest line to a point low in a drop cap
// may not be the one that owns it.
std::optional<std::uint64_t> hit(const ComposedStory& composition, std::size_t frame, double x, double y) {
  if (frame >= composition.frames.size()) return std::nullopt;
  const FrameText& f = composition.frames[frame];
  for (const Line& l : f.lines) {
    if (!l.drop_cap || !in_drop_cap(*l.drop_cap, x, y)) continue;
    if (auto at = measure::nearest_caret(l, l.drop_cap->end, x, caret_x_of(l))) return at;
  }
  const std::optional<std::size_t> li = hit_line(f, x, y);
  if (!li) return f.start;
  const Line& line = f.lines[*li];
  if (has_rtl(line)) {
    const std::vector<measure::CaretStop> stops = caret_stops(line);
    const auto nearest = std::min_element(stops.begin(), stops.end(), [&](const auto& a, const auto& b) {
      return measure::total_less(std::fabs(a.x - x), std::fabs(b.x - x));
    });
    return nearest->index;
  }
  if (std::any_of(line.glyphs.begin(), line.glyphs.end(),
                  [&](const PlacedGlyph& g) { return on_stacked_row(line.glyphs, g); })) {
    return hit_stacked(line, x, y);
  }
  return hit_plain(line, x);
}

// Names the glyph nearest to x instead of the nearest gap: a point in the right half of a glyph
// still gives that glyph's start, where hit would move on to the next position.
std::optional<std::uint64_t> hit_char(const ComposedStory& composition, std::size_t frame, double x, double y) {
  if (frame >= composition.frames.size()) return std::nullopt;
  const FrameText& f = composition.frames[frame];
  auto nearest_text = [x](const Line& l, std::uint64_t limit) -> std::optional<std::uint64_t> {
    std::optional<std::uint64_t> best;
    double best_d = 0;
    for (const PlacedGlyph& g : l.glyphs) {
      // For a drop cap the limit keeps the search to the initial's own glyphs; for a whole line it
      // is the largest value and excludes nothing.
      if (g.text_len == 0 || l.text_start(g) >= limit) continue;
      const auto [lo, hi] = x_span(g);
      const double d = measure::span_dist(lo, hi, x);
      if (!best || measure::total_less(d, best_d)) {
        best = l.text_start(g);
        best_d = d;
      }
    }
    return best;
  };
  for (const Line& l : f.lines) {
    if (!l.drop_cap || !in_drop_cap(*l.drop_cap, x, y)) continue;
    if (auto at = nearest_text(l, l.drop_cap->end)) return at;
  }
  const std::optional<std::size_t> li = hit_line(f, x, y);
  if (!li) return f.start;
  const Line& line = f.lines[*li];
  return nearest_text(line, std::numeric_limits<std::uint64_t>::max()).value_or(line.start);
}

std::optional<std::size_t> caret_frame(const ComposedStory& composition, std::uint64_t position) noexcept {
  const std::optional<LineRef> at = caret_line(composition, position);
  if (!at) return std::nullopt;
  return at->frame;
}

std::optional<CaretPos> caret(const ComposedStory& composition, std::uint64_t position) {
  const std::optional<LineRef> at = caret_line(composition, position);
  if (!at) return std::nullopt;
  const Line& line = *line_at(composition, at->frame, at->line);
  CaretPos c{at->frame, at->line, caret_x(line, position), line.baseline, line.ascent, line.descent};
  // Inside a drop cap the caret is as tall as the box above its baseline: with the baseline at 40
  // and the box top at 10 the ascent is 30. The descent stays the line's.
  if (line.drop_cap && position < line.drop_cap->end) {
    c.baseline = line.drop_cap->baseline;
    c.ascent = line.drop_cap->baseline - line.drop_cap->box.y0;
    return c;
  }
  const auto anchor = std::find_if(line.glyphs.begin(), line.glyphs.end(), [&](const PlacedGlyph& g) {
    return g.text_len != 0 && line.text_end(g) > position;
  });
  // On a stacked row the caret takes the glyph's own baseline and extents, so that it marks one
  // row and not the full line.
  if (anchor != line.glyphs.end() && on_stacked_row(line.glyphs, *anchor)) {
    c.baseline = line.baseline + anchor->y;
    std::tie(c.ascent, c.descent) = extents(*anchor);
  }
  return c;
}

// None when the line has no right-to-left glyph, when no line holds the position, or when there is
// no further stop that way.
std::optional<std::uint64_t> visual_step(const ComposedStory& composition, std::uint64_t position, bool left) {
  const std::optional<LineRef> at = caret_line(composition, position);
  if (!at) return std::nullopt;
  const Line& line = *line_at(composition, at->frame, at->line);
  if (!has_rtl(line)) return std::nullopt;
  const std::vector<measure::CaretStop> stops = caret_stops(line);
  const std::optional<std::size_t> next = measure::visual_step(stops, caret_x(line, position), left);
  if (!next) return std::nullopt;
  return stops[*next].index;
}

// The result is a row's y with the line's baseline included, not an offset like a glyph's y.
std::optional<double> adjacent_row(const Line& line, bool up, double x, double y) {
  std::vector<PlacedGlyph> stacked;
  for (const PlacedGlyph& g : line.glyphs)
    if (on_stacked_row(line.glyphs, g)) stacked.push_back(g);
  const std::vector<measure::Row> rows = measure::rows_of(stacked, line.baseline);
  const std::optional<std::size_t> r = measure::adjacent_row(rows, up, x, y);
  if (!r) return std::nullopt;
  return rows[*r].y;
}

std::vector<Quad> highlight_quads(const Line& line, std::uint64_t start, std::uint64_t end, bool extend) {
  // A range that merely touches the line passes this test, so an extended selection starting at
  // the line's end can still be drawn.
  if (end < line.start || start > line.end) return {};
  const double top = line.baseline - line.ascent;
  const double bottom = line.baseline + line.descent;
  std::vector<const PlacedGlyph*> selected;
  for (const PlacedGlyph& g : line.glyphs)
    if (measure::highlighted(line, g, start, end)) selected.push_back(&g);
  // What counts is whether two selected glyphs stand over each other. A selection within one row
  // of a stacked line is drawn at the full line height below.
  bool stacked = false;
  for (std::size_t i = 0; i < selected.size() && !stacked; ++i)
    for (std::size_t j = i + 1; j < selected.size() && !stacked; ++j)
      stacked = stacked_against(*selected[i], *selected[j]);

  std::vector<Quad> out;
  if (stacked) {
    std::vector<measure::HighlightEntry> boxes = measure::highlight_entries(line, start, end, extents);
    // Merging looks only at the next box, so boxes must come row by row and left to right.
    std::stable_sort(boxes.begin(), boxes.end(), [](const auto& a, const auto& b) {
      if (a.y != b.y) return measure::total_less(a.y, b.y);
      return measure::total_less(a.x0, b.x0);
    });
    for (std::size_t i = 0; i < boxes.size();) {
      measure::HighlightEntry cur = boxes[i++];
      // Boxes 0 to 10 and 10.4 to 20 become one, while a second box starting at 10.6 stays apart.
      // The merged box grows to the tallest of its parts.
      while (i < boxes.size() && measure::same_row(boxes[i].y, cur.y) && boxes[i].x0 <= cur.x1 + k_merge_gap) {
        cur.x1 = std::fmax(cur.x1, boxes[i].x1);
        cur.top = std::fmin(cur.top, boxes[i].top);
        cur.bottom = std::fmax(cur.bottom, boxes[i].bottom);
        ++i;
      }
      out.push_back(measure::band_quad(cur.x0, cur.x1, cur.top, cur.bottom));
    }
    if (extend) out.push_back(measure::band_quad(line.end_x, line.end_x + k_extend, top, bottom));
    return out;
  }
  if (has_rtl(line)) {
    // A continuous range of text may be drawn as separate pieces in a mixed line, so the boxes
    // come from glyph spans and not from the carets at its two ends. The extend flag has no effect
    // here.
    std::vector<std::pair<double, double>> spans;
    for (const PlacedGlyph* g : selected) spans.push_back(x_span(*g));
    std::stable_sort(spans.begin(), spans.end(),
                     [](const auto& a, const auto& b) { return measure::total_less(a.first, b.first); });
    for (std::size_t i = 0; i < spans.size();) {
      auto [lo, hi] = spans[i++];
      while (i < spans.size() && spans[i].first <= hi + k_merge_gap) hi = std::fmax(hi, spans[i++].second);
      out.push_back(measure::band_quad(lo, hi, top, bottom));
    }
    return out;
  }
  const double x0 = caret_x(line, start);
  // A range reaching beyond the line needs no clamping, since caret_x answers with the first or
  // last text edge. When extended, the box is at least 3 wide: from x0 = 98 with the line ending
  // at 100 it runs to 101, from x0 = 50 to 100.
  const double x1 = extend ? std::fmax(line.end_x, x0 + k_extend) : caret_x(line, end);
  out.push_back(measure::band_quad(x0, x1, top, bottom));
  return out;
}

std::optional<vars::Caret> index_caret(const ComposedStory& composition, std::size_t position) {
  const std::optional<CaretPos> c = caret(composition, position);
  if (!c) return std::nullopt;
  return vars::Caret{c->frame, c->x, c->baseline};
}

std::optional<table::CellCaret> cell_caret(const ComposedStory& composition, std::uint64_t position) {
  const std::optional<CaretPos> c = caret(composition, position);
  if (!c) return std::nullopt;
  return table::CellCaret{c->frame, c->x, c->baseline, c->ascent, c->descent};
}

// Looks in frame 0 alone, and gives none when the composition has no frames.
std::optional<std::uint64_t> first_frame_hit(const ComposedStory& composition, geom::Point p) {
  return hit(composition, 0, p.x, p.y);
}

// The result points into the composition's own notes, so it must not be used after the composition
// is gone.
std::optional<FoundNote> find_note(const ComposedStory& composition, std::uint64_t footnote) {
  for (std::size_t f = 0; f < composition.frames.size(); ++f)
    for (const PlacedNote& n : composition.frames[f].notes)
      if (n.footnote == footnote) return FoundNote{f, &n};
  return std::nullopt;
}

std::optional<CaretPos> note_caret(const ComposedStory& composition, std::uint64_t footnote, std::uint64_t index) {
  const std::optional<FoundNote> found = find_note(composition, footnote);
  if (!found) return std::nullopt;
  const PlacedNote& n = *found->note;
  std::optional<CaretPos> c;
  // The index counts within the note's text, not the story's.
  if (n.composition) c = caret(*n.composition, index);
  // A note composed without a line for the index still shows a caret of a plausible height.
  if (!c) return CaretPos{found->frame, 0, n.position.x, n.position.y + 10, 9, 3};
  // The frame found inside the note's composition means nothing to the caller and is replaced by
  // the one holding the note. The line index still refers to the note's composition.
  c->frame = found->frame;
  c->x += n.position.x;
  c->baseline += n.position.y;
  return c;
}

std::optional<NoteHit> hit_note_with(const ComposedStory& composition, std::size_t frame,
                                     const table::TextHitFn& hit, double x, double y) {
  if (frame >= composition.frames.size()) return std::nullopt;
  for (const PlacedNote& n : composition.frames[frame].notes) {
    const geom::Rect& r = n.rect;
    // The right and bottom edges are outside, so notes that share an edge do not both claim a
    // point on it.
    if (!(r.x0 <= x && x < r.x1 && r.y0 <= y && y < r.y1)) continue;
    std::optional<std::uint64_t> index;
    if (n.composition && hit) index = hit(*n.composition, {x - n.position.x, y - n.position.y});
    // A point inside the note's rectangle always reports the note; the index is 0 when the note
    // has no composition, no hit function was given, or it found nothing.
    return NoteHit{n.footnote, index.value_or(0)};
  }
  return std::nullopt;
}

}  // namespace vt::compose
