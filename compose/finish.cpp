/*
 * Completes composed frames once their lines are placed: notes, text ranges, vertical
 * justification, anchored objects, paragraph boxes, column rules and keep flags. The order
 * matters, because vertical justification moves baselines that the object positions are then
 * computed from. finish drives the other functions over the frames from first_frame up to the end,
 * while text_ranges and keep_violations also look at frames outside that range. Frames are shared
 * until mut is called on them, so the code reads through layout where it may not need to write.
 */
#include "compose/finish.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <variant>

#include "base/fault.h"
#include "compose/frame_thread.h"
#include "compose/notes.h"
#include "compose/table.h"
#include "doc/anchored.h"
#include "doc/para_attrs.h"
#include "doc/story.h"

namespace vt::compose::finish {
namespace {

double bottom_of(const Line& l) noexcept { return l.baseline + l.descent; }

// The horizontal (0) or vertical (1) fraction of a reference point numbered 0 to 8 row by row.
double fraction(std::uint8_t point, int axis) noexcept {
  // Point 5 is column 2 and row 1, giving 1.0 across and 0.5 down. The min keeps a number above 8
  // on the bottom row.
  const int n = axis == 0 ? point % 3 : std::min(point / 3, 2);
  return 0.5 * n;
}

// A span along one axis. An extent of 0 makes it a single position, so the reference point's
// fraction then has no effect.
struct Ref {
  double start = 0;
  double extent = 0;
};

Ref reference(doc::AnchorRelative rel, int axis, const PlacedObject& placed, const Line& line, const FrameSpec& spec,
              std::span<const geom::Rect> columns) {
  const auto along = [axis](const geom::Rect& r) { return axis == 0 ? Ref{r.x0, r.width()} : Ref{r.y0, r.height()}; };
  // Page rectangles count only when the frame lies on a page and they are known; otherwise the
  // page references fall back to the frame's rectangle.
  const bool on_page = spec.page.has_value() && spec.page_rects_known;
  switch (rel) {
    case doc::AnchorRelative::anchor: return axis == 0 ? Ref{placed.mark_x, 0} : Ref{line.baseline, 0};
    case doc::AnchorRelative::text_frame: return along(spec.rect);
    case doc::AnchorRelative::column_edge:
      return along(line.column < columns.size() ? columns[line.column] : spec.rect);
    case doc::AnchorRelative::page_margin: return along(on_page ? spec.page_margins : spec.rect);
    case doc::AnchorRelative::page_edge: return along(on_page ? spec.page_bounds : spec.rect);
  }
  return along(spec.rect);
}

// The paragraph's lines in runs of consecutive lines of one frame and column, in placement order.
struct Run {
  std::size_t frame = 0;
  std::uint32_t column = 0;
  std::size_t lines = 0;
};

}  // namespace

ParaKeeps ParaKeeps::of(const doc::ParaProps& p, bool spans) {
  return {p.keep_lines_together, p.keep_all_lines, p.keep_first, p.keep_last, p.keep_with_next, spans};
}

// Frames with lines inside [first, end) take their range from their first and last lines. A frame
// without lines gets an empty range where the text before it ended, wherever it stands in the
// list, because its neighbours may have changed.
void text_ranges(ComposedStory& result, std::span<const FrameSpec> specs, std::size_t first, std::size_t end) {
  // The list's size stands for no frame with lines at all; every frame then counts as after the
  // text.
  std::size_t last_with_lines = result.frames.size();
  for (std::size_t i = 0; i < result.frames.size(); ++i) {
    if (!result.frames.layout(i).empty()) last_with_lines = i;
  }
  std::uint64_t before = 0;
  for (std::size_t i = 0; i < result.frames.size(); ++i) {
    // Frames are written only where they change, and read through what a moved frame answers
    // without its copy, so that frames taken over stay shared.
    const FrameList::Layout now = result.frames.layout(i);
    if (now.empty()) {
      const bool after_text = last_with_lines == result.frames.size() || i > last_with_lines;
      // If the text ends at 120 and the overset begins at 150, the empty frames after the last
      // lines get 150, while an empty frame between two filled ones gets the end of the one before
      // it.
      const std::uint64_t at = after_text && result.overset && *result.overset >= before ? *result.overset : before;
      if (result.frames.start(i) != at || result.frames.end(i) != at || now.depth() != 0) {
        FrameText& f = result.frames.mut(i);
        f.start = f.end = at;
        f.depth = 0;
      }
      continue;
    }
    if (i < first || i >= end) {
      // A frame outside the range keeps its stored values, but its end still carries forward to
      // empty frames after it.
      before = result.frames.end(i);
      continue;
    }
    FrameText& f = result.frames.mut(i);
    f.start = f.lines.front().start;
    f.end = f.lines.back().end;
    before = f.end;
    double bottom = -std::numeric_limits<double>::infinity();
    for (const Line& l : f.lines) bottom = std::fmax(bottom, bottom_of(l));
    f.depth = bottom - (i < specs.size() ? specs[i].rect.y0 : 0.0);
  }
}

// Shifts lines down into the free room below them, column by column, or as one block when as_one
// is set. Shifts are collected in moved first and applied at the end, so each column is measured
// at its original position. Call it once per composition: a centred frame with 40 free moves by
// 20, and a second call would find 20 free and move it 10 more.
void vertical_justify(FrameText& frame, const FrameSpec& spec, bool as_one, bool notes_span,
                      double note_space_before) {
  using VJ = doc::VerticalJustification;
  const VJ vj = spec.options.vertical_justification;
  // A frame treated as one block is not spread for justify; its lines stay where composition put
  // them.
  if (vj == VJ::top || frame.lines.empty() || (as_one && vj == VJ::justify)) return;
  std::vector<std::uint32_t> cols;
  if (as_one) {
    cols.push_back(0);
  } else {
    for (const Line& l : frame.lines) cols.push_back(l.column);
    std::ranges::sort(cols);
    cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
  }
  std::vector<double> moved(frame.lines.size(), 0.0);
  for (const std::uint32_t c : cols) {
    const auto in_column = [&](std::uint32_t column) { return as_one || column == c; };
    double available = spec.rect.y1;
    // The room ends above the highest note that concerns this column. Notes that span, or a frame
    // moved as one, make every note count.
    for (const PlacedNote& n : frame.notes) {
      if (as_one || notes_span || n.column == c) available = std::fmin(available, n.top - note_space_before);
    }
    double lowest = -std::numeric_limits<double>::infinity();
    for (const Line& l : frame.lines) {
      if (in_column(l.column)) lowest = std::fmax(lowest, bottom_of(l));
    }
    // A table may reach lower than the lines do, and its bottom then sets the free room.
    if (const auto t = table::content_bottom(frame, as_one ? std::nullopt : std::optional(c))) {
      lowest = std::fmax(lowest, *t);
    }
    const double free = available - lowest;
    // Written as a negation so that a NaN also leaves the column alone, as a full or overfull one
    // is.
    if (!(free > 0)) continue;
    // Spreads the free room evenly over the baseline steps: four lines on four baselines with 30
    // free make 3 steps, and the lines move by 0, 10, 20 and 30. Lines whose baselines differ by
    // no more than k_baseline_step share a step and so stay level.
    if (vj == VJ::justify) {
      std::size_t steps = 0;
      std::optional<double> previous;
      std::vector<std::size_t> before(frame.lines.size(), 0);
      for (std::size_t i = 0; i < frame.lines.size(); ++i) {
        const Line& l = frame.lines[i];
        if (!in_column(l.column)) continue;
        if (previous && std::fabs(l.baseline - *previous) > k_baseline_step) ++steps;
        previous = l.baseline;
        before[i] = steps;
      }
      // A single baseline has no gap to widen, and the division below needs at least one step.
      if (steps == 0) continue;
      for (std::size_t i = 0; i < frame.lines.size(); ++i) {
        if (in_column(frame.lines[i].column)) moved[i] = free * static_cast<double>(before[i]) / static_cast<double>(steps);
      }
    } else {
      const double by = vj == VJ::center ? free * 0.5 : free;
      for (std::size_t i = 0; i < frame.lines.size(); ++i) {
        if (in_column(frame.lines[i].column)) moved[i] = by;
      }
    }
  }
  for (std::size_t i = 0; i < frame.lines.size(); ++i) {
    Line& l = frame.lines[i];
    l.baseline += moved[i];
    // The drop cap holds its own absolute baseline and box, which would stay behind if only the
    // line moved.
    if (l.drop_cap) {
      l.drop_cap->baseline += moved[i];
      l.drop_cap->box.y0 += moved[i];
      l.drop_cap->box.y1 += moved[i];
    }
  }
  // A table fragment follows the line it belongs to.
  for (TableFrag& t : frame.tables) {
    if (t.line < moved.size() && moved[t.line] != 0) t.shift(moved[t.line]);
  }
}

// Gives the object's top left corner, with y growing downwards. The line must already be at its
// final baseline, since inline and above-line positions are taken straight from it.
geom::Point object_position(const doc::AnchoredObject& object, double w, double h, const PlacedObject& placed,
                            const Line& line, const FrameSpec& spec, std::span<const geom::Rect> columns) {
  return std::visit(
      [&]<class P>(const P& p) -> geom::Point {
        if constexpr (std::is_same_v<P, doc::AnchorPosition::Inline>) {
          return {placed.mark_x, line.baseline - p.y_offset - h};
        } else if constexpr (std::is_same_v<P, doc::AnchorPosition::AboveLine>) {
          const double left = p.align == doc::AnchorAlign::left     ? line.x0
                              : p.align == doc::AnchorAlign::center ? (line.x0 + line.x1) * 0.5 - w * 0.5
                                                                    : line.x1 - w;
          return {left, line.baseline - line.ascent - p.space_after - h};
        } else {
          double x_offset = p.x_offset;
          double ref_fx = fraction(p.ref_point, 0);
          double obj_fx = fraction(p.object_point, 0);
          // On a right page a spine-relative position is mirrored: an offset of 10 from the left
          // edge becomes -10 from the right edge, and the object's own point flips too. Vertical
          // values are not touched.
          if (p.spine_relative && spec.right_page) {
            x_offset = -x_offset;
            ref_fx = 1 - ref_fx;
            obj_fx = 1 - obj_fx;
          }
          const Ref rx = reference(p.x_relative, 0, placed, line, spec, columns);
          const Ref ry = reference(p.y_relative, 1, placed, line, spec, columns);
          // With a reference from 100 to 300, both points on the right, an offset of -10 and a
          // width of 50, left is 100 + 200 - 10 - 50 = 240, so the object ends 10 short of the
          // right edge.
          const double left = rx.start + rx.extent * ref_fx + x_offset - w * obj_fx;
          double top = ry.start + ry.extent * fraction(p.ref_point, 1) + p.y_offset - h * fraction(p.object_point, 1);
          if (p.keep_within_column) {
            const geom::Rect col = line.column < columns.size() ? columns[line.column] : spec.rect;
            // An object taller than its column is pinned to the column's top. The test is needed
            // because std::clamp requires its lower bound not to exceed its upper one.
            top = col.y1 - h < col.y0 ? col.y0 : std::clamp(top, col.y0, col.y1 - h);
          }
          return {left, top};
        }
      },
      object.position.kind);
}

void column_rules(FrameText& frame, const FrameSpec& spec, std::span<const geom::Rect> columns) {
  if (!spec.options.column_rule) return;
  const float t = spec.options.column_rule_tint;
  // The finite test comes first, so a NaN or infinite tint draws at full strength; finite values
  // are limited to 0 to 1.
  const float tint = !std::isfinite(t) || t > 1.0f ? 1.0f : t < 0.0f ? 0.0f : t;
  for (const geom::Rect& r : column_rule_rects(columns, frame.lines, spec)) {
    Deco d;
    d.color = spec.options.column_rule_color;
    d.rect = r;
    d.tint = tint;
    frame.decos.push_back(std::move(d));
  }
}

namespace {

/// The frames whose lines the keep check reads and the paragraphs whose flags it sets: every frame
/// and paragraph, or, when only frames [first, end) were composed, the paragraphs with lines there
/// and the placed one before them (whose keep with next reads the first of them), over every frame
/// holding their lines and those of the placed paragraph after them (which theirs reads).
struct KeepScope {
  // The frame range is half open, while the paragraph range includes both ends.
  std::size_t from_frame = 0;
  std::size_t to_frame = 0;
  std::uint64_t first_para = 0;
  std::uint64_t last_para = std::numeric_limits<std::uint64_t>::max();
};

// Suppose the composed frames hold paragraphs 10 to 12, the last line before them is of 9 and the
// first later paragraph after them is 13. Flags are then set for 9 to 12, and the frames read
// stretch outwards as long as they hold lines of these paragraphs; going forward, lines of 13
// count too.
KeepScope keep_scope(const FrameList& frames, std::size_t first, std::size_t end) {
  const std::size_t n = frames.size();
  const KeepScope whole{0, n};
  end = std::min(end, n);
  if (first >= end || (first == 0 && end == n)) return whole;
  // Starting with lo above hi marks that no line has been seen.
  std::uint64_t lo = std::numeric_limits<std::uint64_t>::max(), hi = 0;
  for (std::size_t f = first; f < end; ++f) {
    const FrameList::Layout lines = frames.layout(f);
    for (std::size_t k = 0; k < lines.line_count(); ++k) {
      lo = std::min(lo, lines.para(k));
      hi = std::max(hi, lines.para(k));
    }
  }
  // Composed frames without lines: the paragraphs that left them are not known here.
  if (lo > hi) return whole;
  // A frame without lines may stand between two of a paragraph's runs.
  const auto holds = [&](std::size_t f, std::uint64_t a, std::uint64_t b) {
    const FrameList::Layout lines = frames.layout(f);
    if (lines.line_count() == 0) return true;
    for (std::size_t k = 0; k < lines.line_count(); ++k)
      if (lines.para(k) >= a && lines.para(k) <= b) return true;
    return false;
  };
  // The placed paragraph before the first one there: the last line of an earlier frame.
  for (std::size_t f = first; f-- > 0;) {
    const FrameList::Layout lines = frames.layout(f);
    if (lines.line_count() == 0) continue;
    if (lines.para(lines.line_count() - 1) < lo) lo = lines.para(lines.line_count() - 1);
    break;
  }
  // Left equal to hi when no later paragraph is placed after the range.
  std::uint64_t next = hi;
  for (std::size_t f = end; f < n && next == hi; ++f) {
    const FrameList::Layout lines = frames.layout(f);
    for (std::size_t k = 0; k < lines.line_count(); ++k)
      if (lines.para(k) > hi) {
        next = lines.para(k);
        break;
      }
  }
  // next widens only the frames to read; last_para stays hi, so the following paragraph is
  // consulted without having its own flag changed.
  KeepScope scope{first, end, lo, hi};
  while (scope.from_frame > 0 && holds(scope.from_frame - 1, lo, hi)) --scope.from_frame;
  while (scope.to_frame < n && holds(scope.to_frame, lo, next)) ++scope.to_frame;
  return scope;
}

}  // namespace

// Works in four passes: collect runs of lines, bring each paragraph's runs together, judge each
// paragraph against its keeps, then write the flags that differ. A paragraph is split when more
// than one run remains after merging.
void keep_violations(FrameList& frames, std::span<const ParaKeeps> paras, std::size_t first, std::size_t end) {
  const KeepScope scope = keep_scope(frames, first, end);
  const auto ours = [&](std::uint64_t para) { return para >= scope.first_para && para <= scope.last_para; };
  // Each paragraph's runs in placement order, paragraphs by index: one flat list sorted stably by
  // paragraph, a run joining its paragraph's previous one in the same frame and column.
  struct ParaRun {
    std::uint64_t para = 0;
    Run run;
  };
  // Sized once: grown line by line, a book's lists would be freed and made again a dozen times
  // on every keystroke.
  std::size_t lines = 0;
  for (std::size_t f = scope.from_frame; f < scope.to_frame; ++f) lines += frames.layout(f).line_count();
  std::vector<ParaRun> placed;
  placed.reserve(lines);
  for (std::size_t f = scope.from_frame; f < scope.to_frame; ++f) {
    const FrameList::Layout lines = frames.layout(f);
    for (std::size_t k = 0; k < lines.line_count(); ++k) {
      const std::uint64_t para = lines.para(k);
      const std::uint32_t column = lines.column(k);
      const bool same = !placed.empty() && placed.back().para == para && placed.back().run.frame == f &&
                        placed.back().run.column == column;
      if (!same) placed.push_back({para, {f, column, 0}});
      ++placed.back().run.lines;
    }
  }
  // Runs mostly come in paragraph order already: sorting a book's runs on every keystroke costs
  // more than checking.
  if (!std::ranges::is_sorted(placed, {}, &ParaRun::para)) std::ranges::stable_sort(placed, {}, &ParaRun::para);
  std::vector<ParaRun> merged;
  std::vector<std::size_t> firsts;  // where each paragraph's runs begin in `merged`
  merged.reserve(placed.size());
  firsts.reserve(placed.size() + 1);
  for (const ParaRun& p : placed) {
    const bool new_para = merged.empty() || merged.back().para != p.para;
    if (new_para) firsts.push_back(merged.size());
    // Sorting can bring together runs that another paragraph's lines had separated in the same
    // column; they count as one run, not as a split.
    if (!new_para && merged.back().run.frame == p.run.frame && merged.back().run.column == p.run.column) {
      merged.back().run.lines += p.run.lines;
    } else {
      merged.push_back(p);
    }
  }
  // A closing entry, so that paragraph i always owns the runs from firsts[i] up to firsts[i + 1].
  firsts.push_back(merged.size());
  std::vector<std::uint64_t> violating;
  for (std::size_t i = 0; i + 1 < firsts.size(); ++i) {
    const std::span<const ParaRun> r(merged.data() + firsts[i], firsts[i + 1] - firsts[i]);
    const std::uint64_t para = r.front().para;
    // A paragraph outside the scope, or without an entry in paras, is not judged, but its runs
    // still serve the check of the paragraph before it.
    if (para >= paras.size() || !ours(para)) continue;
    const ParaKeeps& k = paras[para];
    bool broken = false;
    if (k.keep_together && r.size() >= 2) {
      // With keep_first and keep_last at 2, five lines split 4 and 1 break the keep, while 3 and 2
      // do not. A setting of 0 counts as 1, and runs between the first and last are not measured.
      broken = k.keep_all || r.front().run.lines < std::max<std::uint32_t>(k.keep_first, 1) ||
               r.back().run.lines < std::max<std::uint32_t>(k.keep_last, 1);
    }
    // The next paragraph here is the next one that has lines. It must start in the frame and
    // column where this one ends, and if it is itself split, its first run needs keep_with_next
    // lines: with 2, a split of 1 and 4 breaks the keep, but an unsplit single line satisfies it.
    // The last placed paragraph has nothing to be kept with.
    if (!broken && k.keep_with_next > 0 && i + 2 < firsts.size()) {
      const std::span<const ParaRun> n(merged.data() + firsts[i + 1], firsts[i + 2] - firsts[i + 1]);
      broken = n.front().run.frame != r.back().run.frame || n.front().run.column != r.back().run.column ||
               (n.size() > 1 && n.front().run.lines < k.keep_with_next);
    }
    // Paragraphs are visited in ascending order, so this list is already sorted for the binary
    // search that reads it.
    if (broken) violating.push_back(para);
  }
  // Lines of other paragraphs keep their flags: nothing they read was composed.
  for (std::size_t f = scope.from_frame; f < scope.to_frame; ++f) {
    const auto violates = [&](std::uint64_t para) { return std::ranges::binary_search(violating, para); };
    const FrameList::Layout now = frames.layout(f);
    // Frames are written only where a flag changes, so that frames taken over stay shared.
    bool same = true;
    for (std::size_t k = 0; k < now.line_count() && same; ++k) {
      same = !ours(now.para(k)) || now.keep_violation(k) == violates(now.para(k));
    }
    if (same) continue;
    for (Line& l : frames.mut(f).lines)
      if (ours(l.para)) l.keep_violation = violates(l.para);
  }
}

// Finishes frames from first_frame up to end_frame and then stamps the result with the styles and
// the story's id, revision and length. Inputs may cover all frames or only the ones just composed;
// paragraph boxes are drawn only in the first case.
void finish(ComposedStory& result, const Inputs& in, std::vector<RunStyle> styles) {
  // Bounded by both lists, so indexing specs and frames below stays in range.
  const std::size_t end = std::min({in.end_frame, result.frames.size(), in.specs.size()});
  const bool whole = in.first_frame == 0 && in.end_frame >= result.frames.size();
  VT_CHECK(whole || std::ranges::none_of(in.boxes, [](const auto& b) { return b.has_value(); }),
           "frames finished apart from paragraph boxes that read across them");
  // Comes before vertical_justify, which reads the note tops in frame.notes to find a column's
  // free room.
  if (in.notes != nullptr) in.notes->finish(in.specs, in.columns, result, in.first_frame, end);
  // Runs before lines are shifted, so a frame's depth does not include the movement from vertical
  // justification.
  text_ranges(result, in.specs, in.first_frame, end);
  for (std::size_t f = in.first_frame; f < end; ++f) {
    FrameText& frame = result.frames.mut(f);
    // One line of a spanning paragraph makes the whole frame move as a block, since separate
    // shifts per column would break the alignment around it.
    const bool as_one = std::ranges::any_of(frame.lines, [&](const Line& l) {
      return l.para < in.paras.size() && in.paras[l.para].spans;
    });
    vertical_justify(frame, in.specs[f], as_one, in.notes_span, in.note_space_before);
  }
  // A second loop after the shifts, because each object takes its baseline and position from its
  // line as it now stands.
  for (std::size_t f = in.first_frame; f < end; ++f) {
    FrameText& frame = result.frames.mut(f);
    const std::span<const geom::Rect> cols =
        f < in.columns.size() ? std::span<const geom::Rect>(in.columns[f]) : std::span<const geom::Rect>{};
    for (PlacedObject& o : frame.objects) {
      // An object whose index or line no longer exists keeps the position it has.
      if (o.index >= in.story.objects.size() || o.line >= frame.lines.size()) continue;
      const doc::AnchoredObject& object = *in.story.objects[o.index];
      const auto [w, h] = object.size();
      const Line& line = frame.lines[o.line];
      o.baseline = line.baseline;
      o.position = object_position(object, w, h, o, line, in.specs[f], cols);
      o.box = geom::Rect{o.position.x, o.position.y, o.position.x + w, o.position.y + h};
    }
  }
  if (whole) parabox::draw(result.frames, in.boxes, in.specs);
  for (std::size_t f = in.first_frame; f < end; ++f) {
    const std::span<const geom::Rect> cols =
        f < in.columns.size() ? std::span<const geom::Rect>(in.columns[f]) : std::span<const geom::Rect>{};
    column_rules(result.frames.mut(f), in.specs[f], cols);
  }
  // Takes end_frame unclamped, as keep_scope limits it to the number of frames itself.
  keep_violations(result.frames, in.paras, in.first_frame, in.end_frame);
  result.styles = std::move(styles);
  result.story = in.story.id;
  result.revision = in.story.rev;
  result.text_len = in.story.len();
}

}  // namespace vt::compose::finish
