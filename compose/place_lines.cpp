#include "compose/place_lines.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/fault.h"
#include "base/numeric.h"
#include "compose/breaker.h"
#include "compose/composed.h"
#include "compose/frame_record.h"
#include "compose/frame_thread.h"
#include "compose/kenten.h"
#include "compose/layout_line.h"
#include "compose/line_metrics.h"
#include "compose/ruby.h"
#include "compose/styles.h"
#include "compose/warichu.h"
#include "doc/document.h"
#include "doc/story.h"

namespace vt::compose::place {

using shape::Glyph;

Saved::Saved(std::size_t paragraphs)
    : snapshots(paragraphs), notes(paragraphs), push(paragraphs, false), limits(paragraphs), no_hyphens(paragraphs) {}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  return a > max - b ? max : a + b;
}

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) noexcept {
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  return b != 0 && a > max / b ? max : a * b;
}

BreakKind break_kind(char32_t ch) noexcept {
  switch (ch) {
    case U'\uE002': return BreakKind::column;
    case U'\uE003': return BreakKind::frame;
    case U'\uE004': return BreakKind::page;
    case U'\uE011': return BreakKind::odd_page;
    case U'\uE012': return BreakKind::even_page;
    default: return BreakKind::none;
  }
}

namespace {

void check_context(const Context& c, std::size_t para) {
  VT_CHECK(c.result.frames.size() == c.frames.size() && c.columns.size() == c.frames.size(),
           "line placement needs one composed frame and one column list per frame");
  VT_CHECK(para < c.saved.snapshots.size() && c.saved.snapshots.size() == c.saved.notes.size() &&
               c.saved.push.size() == c.saved.snapshots.size() && c.saved.limits.size() == c.saved.snapshots.size() &&
               c.saved.no_hyphens.size() == c.saved.snapshots.size(),
           "paragraph past the saved state");
}

// The text position where glyph `g` of the paragraph stands: the first cluster of story text from
// there on, the paragraph end past them.
std::uint64_t text_at(const prep::PreparedPara& p, std::size_t g) {
  for (; g < p.glyphs.size(); ++g)
    if (p.glyphs[g].text_len > 0) return p.glyphs[g].text_start;
  return p.end;
}

// Step 6 and 9d: the first baseline's distance below the column top.
double first_baseline_offset(const FrameSpec& spec, const LineMetrics& m, double leading) {
  const bool v = spec.vertical;
  double value = 0;
  switch (spec.options.first_baseline) {
    case doc::FirstBaseline::ascent: value = v ? m.ascent : m.typo_ascent; break;
    case doc::FirstBaseline::cap_height: value = v ? 0.72 * m.ascent : m.cap_height; break;
    case doc::FirstBaseline::leading: value = leading; break;
    case doc::FirstBaseline::x_height: value = v ? 0.5 * m.ascent : m.x_height; break;
    case doc::FirstBaseline::fixed: value = 0; break;
    case doc::FirstBaseline::embox_height: value = v ? m.ascent : m.em_top; break;
  }
  return base::max_num(value, spec.options.first_baseline_min);
}

// The region of step 1 and 3: the column below the cursor's position and above any limit, or
// the spanned columns.
geom::Rect region_of(const Context& c, const Paragraph& p, std::span<const geom::Rect> cols, std::size_t col) {
  geom::Rect r = c.cursor.clip(cols[col]);
  const doc::SpanColumns sc = p.para.props.span_columns;
  if (p.span && sc.kind == doc::SpanColumnsKind::span) {
    const std::size_t n = sc.columns == 0 ? cols.size() : std::min<std::size_t>(sc.columns, cols.size());
    const std::size_t k = n - 1;
    r.x0 = base::min_num(cols[0].x0, cols[k].x0);
    r.x1 = base::max_num(cols[0].x1, cols[k].x1);
    r.y1 = base::max_num(cols[col].y1, r.y0);
  }
  if (c.cursor.split && c.cursor.split->count > 0) {
    // Step 4: the sub-column of a split region.
    const SplitState& s = *c.cursor.split;
    const double n = s.count;
    const double w = base::max_num(((r.x1 - s.inset) - (r.x0 + s.inset) - s.inside_gutter * (n - 1)) / n, 1.0);
    const double k = std::min<double>(s.sub_column, n - 1);
    r.x0 = r.x0 + s.inset + k * (s.inside_gutter + w);
    r.x1 = r.x0 + w;
    const std::optional<double> limit = limit_of(c.cursor.split_limits, SplitKey{{c.cursor.frame, col, s.key}});
    if (limit && !std::isnan(*limit)) r.y1 = base::max_num(base::min_num(*limit, r.y1), r.y0);
  }
  if (c.cursor.y) r.y0 = std::clamp(*c.cursor.y, r.y0, base::max_num(r.y0, r.y1));
  r.y1 = base::max_num(r.y1, r.y0);
  return r;
}

Annotators annotators_for(Context& c, bool vertical) {
  const bool fallback = c.document.settings.glyph_fallback;
  Annotators a;
  a.warichu = [&c](std::vector<PlacedGlyph>& g) { return warichu::place(g, c.styles.styles()); };
  a.ruby = [&c, fallback, vertical](std::vector<PlacedGlyph>& g) {
    ruby::annotate(c.fonts, c.styles, c.text, g, fallback, vertical);
  };
  a.kenten = [&c, fallback](std::vector<PlacedGlyph>& g) { kenten::annotate(c.fonts, c.styles.styles(), g, fallback); };
  return a;
}

// The first paragraph of the chain of paragraphs that keep with the next, ending at `para`, that
// lie in the frame and column.
std::size_t chain_start(const Context& c, std::size_t para, std::size_t frame, std::size_t column) {
  std::size_t s = para;
  while (s > 0 && s - 1 < c.infos.size()) {
    const ParaInfo& i = c.infos[s - 1];
    if (i.keep_with_next == 0 || i.frame != frame || i.column != column) break;
    --s;
  }
  return s;
}

// What the keeps decide at a column end.
struct KeepAction {
  enum Kind : std::uint8_t { accept, push, limit } kind = accept;
  std::size_t para = 0;
  std::uint32_t count = 0;
};

struct ColumnEnd {
  std::size_t frame = 0;
  std::size_t column = 0;
  /// L, P and R of the keeps: lines in this column, in earlier ones, not placed yet.
  std::uint32_t here = 0;
  std::uint32_t before = 0;
  std::uint32_t rest = 0;
};

KeepAction push_or_accept(const Context& c, const Paragraph& p, std::size_t para) {
  const bool at_top = para == p.para.index ? p.at_top : para < c.infos.size() && c.infos[para].at_top;
  if (at_top || c.saved.push[para]) return {};
  return {KeepAction::push, para, 0};
}

KeepAction keeps(const Context& c, const Paragraph& p, const ColumnEnd& e) {
  const doc::ParaProps& props = p.para.props;
  const std::size_t idx = p.para.index;
  const std::uint32_t L = e.here;
  const std::uint32_t P = e.before;
  const std::uint32_t R = e.rest;
  // 1. Keep with next.
  if (P == 0 && idx > 0 && idx - 1 < c.infos.size()) {
    const ParaInfo& prev = c.infos[idx - 1];
    const std::uint32_t want = std::min(L + R, prev.keep_with_next);
    if (prev.keep_with_next > 0 && prev.frame == e.frame && prev.column == e.column && L < want) {
      const std::size_t start = chain_start(c, idx - 1, e.frame, e.column);
      const std::uint32_t prev_here = prev.lines - std::min(prev.lines, prev.lines_before_last);
      if (start == idx - 1 && prev_here >= 2 && !c.saved.limits[idx - 1] && !prev.keep_all) {
        if (!prev.keep_together) return {KeepAction::limit, idx - 1, prev.lines - 1};
        const std::uint32_t b = std::max(prev.keep_last, 1u);
        const std::uint32_t f = prev.lines_before_last == 0 ? std::max(prev.keep_first, 1u) : 1u;
        if (prev_here >= b && prev_here - b >= f) return {KeepAction::limit, idx - 1, prev.lines - b};
      }
      return push_or_accept(c, p, start);
    }
  }
  if (!props.keep_lines_together || L == 0) return {};
  const std::size_t start = chain_start(c, idx, e.frame, e.column);
  // 2.
  if (props.keep_all_lines) return P > 0 ? KeepAction{} : push_or_accept(c, p, start);
  // 3.
  const std::uint32_t f = std::max(props.keep_first, 1u);
  const std::uint32_t b = std::max(props.keep_last, 1u);
  if (P > 0 && R >= b) return {};
  if (P == 0 && L < f) return push_or_accept(c, p, start);
  if (P == 0 && R >= b) return {};
  const std::int64_t f2 = P > 0 ? 1 : f;
  const std::uint32_t so_far = P + L;
  if (static_cast<std::int64_t>(L) >= static_cast<std::int64_t>(b) + f2 - static_cast<std::int64_t>(R) &&
      !c.saved.limits[idx] && so_far > b - R)
    return {KeepAction::limit, idx, so_far - (b - R)};
  return P == 0 ? push_or_accept(c, p, start) : KeepAction{};
}

Outcome rewound(Context& c, std::size_t para, prep::Carry& carry) {
  rewind(c, para, carry);
  Outcome o;
  o.tag = Tag::rewound;
  o.para = para;
  return o;
}

}  // namespace

void save(Context& c, std::size_t para, const prep::Carry& carry) {
  check_context(c, para);
  Snapshot s{c.cursor, carry, c.cursor.frame};
  if (s.frame < c.result.frames.size()) {
    const FrameText& f = c.result.frames[s.frame];
    s.lines = f.lines.size();
    s.decos = f.decos.size();
    s.tables = f.tables.size();
  }
  c.saved.snapshots[para] = std::move(s);
  c.saved.notes[para] = c.notes.save();
}

void rewind(Context& c, std::size_t para, prep::Carry& carry) {
  check_context(c, para);
  for (std::size_t i = para + 1; i < c.saved.push.size(); ++i) {
    c.saved.push[i] = false;
    c.saved.limits[i].reset();
    c.saved.no_hyphens[i].clear();
  }
  if (const std::optional<Snapshot>& s = c.saved.snapshots[para]) {
    for (std::size_t f = s->frame; f < c.result.frames.size(); ++f) {
      FrameText& ft = c.result.frames[f];
      const bool own = f == s->frame;
      ft.lines.resize(own ? std::min(s->lines, ft.lines.size()) : 0);
      ft.decos.resize(own ? std::min(s->decos, ft.decos.size()) : 0);
      ft.tables.resize(own ? std::min(s->tables, ft.tables.size()) : 0);
      std::erase_if(ft.objects, [&](const PlacedObject& o) { return o.line >= ft.lines.size(); });
    }
    c.cursor = s->cursor;
    carry = s->carry;
    c.result.overset.reset();
  }
  if (const std::optional<notes::NotesState>& n = c.saved.notes[para]) c.notes.restore(*n);
}

Outcome place_paragraph_lines(Context& c, const Paragraph& p, prep::Carry& carry) {
  const prep::PreparedPara& pp = p.para;
  const std::size_t idx = pp.index;
  check_context(c, idx);
  VT_CHECK(pp.hyph.size() == pp.glyphs.size(), "hyphenation flags do not match the glyphs");
  const std::span<const Glyph> glyphs(pp.glyphs);
  const bool rtl = pp.props.direction == doc::TextDirection::right_to_left;
  const std::uint64_t text_len = c.story.len();

  Outcome out;
  std::size_t from = 0;
  std::uint32_t placed = 0;
  std::uint32_t here = 0;
  std::uint32_t before = 0;

  // A pushed paragraph starts in the next column once.
  if (c.saved.push[idx] && c.cursor.has_line && c.cursor.frame < c.frames.size())
    advance_placement_column(c.cursor, false, c.columns);

  while (c.cursor.frame < c.frames.size()) {
    const std::size_t f = c.cursor.frame;
    const FrameSpec& spec = c.frames[f];
    const std::span<const geom::Rect> cols(c.columns[f]);
    if (cols.empty()) {
      c.cursor.restart_frame(f + 1, c.frames.size());
      continue;
    }
    const std::size_t col = std::min(c.cursor.column, cols.size() - 1);
    const geom::Rect region = region_of(c, p, cols, col);
    const std::vector<breaker::Break> breaks =
        prep::choose_paragraph_breaks(prep::PlacementWidths{pp, region, {}, from, placed, true});
    if (breaks.empty()) {
      if (placed == 0) return Outcome{};
      break;
    }
    const Annotators annotators = annotators_for(c, spec.vertical);
    const prep::PlacementWidths indents{pp, region, {}, 0, 0, true};
    const std::optional<geom::Rect> area = c.notes.area(cols, col);

    bool column_ended = false;
    bool limit_ended = false;
    bool moved = false;
    // The breaks count glyphs from where this pass began.
    const std::size_t origin = from;
    std::size_t k = 0;
    for (; k < breaks.size(); ++k) {
      const breaker::Break& b = breaks[k];
      const std::size_t g0 = origin + b.start;
      const std::size_t g1 = origin + b.end;
      const std::size_t gn = origin + b.next;
      VT_CHECK(g0 <= g1 && g1 <= gn && gn <= glyphs.size(), "a line break outside the paragraph");
      const std::span<const Glyph> line = glyphs.subspan(g0, g1 - g0);
      const bool last = k + 1 == breaks.size();

      // a. Metrics and the leading.
      const LineMetrics m = line_metrics(line, glyphs, g0, c.fonts, pp.base, pp.base.size, pp.leading);
      double leading = m.leading;
      if (last && pp.end_visible) leading = base::max_num(leading, pp.end_leading);
      const CjkReference ref = cjk_line_reference(line);
      if (c.cursor.has_line && c.cursor.last_aki_below) leading = c.cursor.last_leading;

      // d. The baseline.
      const double baseline = c.cursor.has_line ? c.cursor.last_baseline + leading + c.cursor.space_before +
                                                      (c.cursor.last_cjk_offset - ref.offset)
                                                : region.y0 + first_baseline_offset(spec, m, leading);

      // h. Footnotes and the fit.
      std::vector<std::size_t> refs = c.notes.refs_in(line);
      double reserved = 0;
      if (area) reserved = c.notes.reserve(c.document, notes::AreaRef{spec, f, col, *area}, refs, c.options);
      const double counted = reserved > 0 || spec.vertical ? m.descent : 0.0;
      // The limit ends one column: once past it, later columns fill as usual.
      const bool limited = !c.cursor.split && c.saved.limits[idx] && placed == *c.saved.limits[idx] && here > 0;
      if (limited || baseline + counted > region.y1 - reserved + k_fit_tolerance) {
        column_ended = true;
        limit_ended = limited;
        break;
      }

      // i, j. Lay the line out and append it.
      Line ln;
      ln.baseline = baseline;
      ln.ascent = m.ascent;
      ln.descent = m.descent;
      const Glyph* end_glyph = gn > g0 ? &glyphs[gn - 1] : nullptr;
      const BreakKind kind = end_glyph && !last ? break_kind(end_glyph->ch) : BreakKind::none;
      LineInput in;
      in.glyphs = line;
      in.trailing = glyphs.subspan(g1, gn - g1);
      in.x0 = region.x0;
      in.x1 = region.x1;
      const double extra = indents.extra(placed);
      in.left_indent = pp.props.left_indent + (rtl ? 0.0 : extra);
      in.right_indent = pp.props.right_indent + (rtl ? extra : 0.0);
      in.para = &pp.props;
      in.spacing = &pp.spacing;
      in.bidi_text = pp.bidi_text;
      in.levels = pp.levels;
      if (placed == 0 && pp.label_glyphs > 0)
        in.label = LabelLayout{pp.label_tab, pp.label_align != doc::ListAlign::left,
                               pp.label_align == doc::ListAlign::right, pp.label_has_tab};
      in.drop_cap = pp.drop_cap ? &*pp.drop_cap : nullptr;
      in.hyphenated = b.hyphen;
      in.forced_break = kind != BreakKind::none;
      in.last_line = last;
      in.first_line = placed == 0;
      in.left_page = spec.left_page;
      (void)layout_line(in, annotators, ln);
      ln.leading = leading;
      ln.start = placed == 0 ? pp.start : text_at(pp, g0);
      ln.end = last ? pp.end : text_at(pp, gn);
      ln.para = idx;
      ln.column = static_cast<std::uint32_t>(col);
      ln.hyphenated = b.hyphen;
      ln.para_first = placed == 0;
      ln.para_last = last;
      if (placed == 0) {
        out.frame = f;
        out.baseline = baseline;
        out.ascent = m.ascent;
        out.left = ln.x0;
      }
      FrameText& ft = c.result.frames[f];
      ft.lines.push_back(std::move(ln));
      if (area && !refs.empty()) {
        const notes::AreaRef where{spec, f, col, *area};
        for (const std::size_t r : refs) c.notes.place(c.document, r, where, c.options);
        const double height = c.notes.reserve(c.document, where, {}, c.options);
        if (c.notes.earlier_columns_collide(ft.lines, f, col, cols, height) &&
            c.budgets.keep < saturating_mul(saturating_add(saturating_mul(4, c.paragraphs), 64),
                                            saturating_add(c.budgets.trial, 1))) {
          c.budgets.keep = saturating_add(c.budgets.keep, 1);
          return rewound(c, static_cast<std::size_t>(ft.lines.front().para), carry);
        }
      }

      // k. The cursor.
      c.cursor.has_line = true;
      c.cursor.last_baseline = baseline;
      c.cursor.last_leading = leading;
      c.cursor.last_descent = m.descent;
      c.cursor.last_aki_below = ref.kind == doc::LeadingModel::aki_below;
      c.cursor.last_cjk = ref.kind != doc::LeadingModel::roman;
      c.cursor.last_cjk_offset = ref.offset;
      c.cursor.space_before = 0;
      if (c.cursor.split) ++c.cursor.split->lines;
      ++placed;
      ++here;
      from = gn;

      // l. Break characters move the cursor; the rest is broken again there.
      if (kind != BreakKind::none) {
        c.cursor.start(kind, c.columns, c.frames, c.document);
        before = placed;
        here = 0;
        moved = true;
        break;
      }
    }
    if (moved) continue;
    if (!column_ended) {
      out.tag = Tag::placed;
      out.lines = placed;
      out.lines_before_last = before;
      return out;
    }

    // 10a. A hyphen may not end the column.
    const std::vector<Line>& lines = c.result.frames[f].lines;
    const std::uint64_t hyphen_budget =
        saturating_mul(saturating_add(text_len, 64), saturating_add(c.budgets.keep, 1));
    if (!pp.props.hyph_across_column && here > 0 && lines.back().hyphenated && c.budgets.hyphen < hyphen_budget) {
      c.saved.no_hyphens[idx].push_back(lines.back().end);
      c.budgets.hyphen = saturating_add(c.budgets.hyphen, 1);
      return rewound(c, idx, carry);
    }
    // 10b. The next sub-column of a split region starts level with the paragraph's first line.
    if (c.cursor.split && c.cursor.split->sub_column + 1 < c.cursor.split->count && c.cursor.split->lines > 0) {
      advance_placement_column(c.cursor, false, c.columns);
      const std::optional<double> top = c.cursor.y;
      c.cursor.set_line_state(c.cursor.split->para_start);
      if (!c.cursor.has_line) c.cursor.y = top;
      before = placed;
      here = 0;
      continue;
    }
    // 10d. Keeps.
    const std::uint64_t keep_budget = saturating_mul(saturating_add(saturating_mul(4, c.paragraphs), 64),
                                                     saturating_add(c.budgets.trial, 1));
    if (!limit_ended && !c.cursor.split && c.budgets.keep < keep_budget) {
      const KeepAction a =
          keeps(c, p, ColumnEnd{f, col, here, before, static_cast<std::uint32_t>(breaks.size() - k)});
      if (a.kind != KeepAction::accept) {
        if (a.kind == KeepAction::push) c.saved.push[a.para] = true;
        else c.saved.limits[a.para] = a.count;
        c.budgets.keep = saturating_add(c.budgets.keep, 1);
        return rewound(c, a.para, carry);
      }
    }
    advance_placement_column(c.cursor, false, c.columns);
    before = placed;
    here = 0;
  }

  // 11. Out of frames.
  const std::uint64_t position = text_at(pp, from);
  if (from >= glyphs.size() || position >= text_len) {
    out = Outcome{};
    out.tag = Tag::no_frames;
    return out;
  }
  c.result.overset = position;
  out = Outcome{};
  out.tag = Tag::overset;
  out.position = position;
  return out;
}

}  // namespace vt::compose::place
