#include "compose/place_lines.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "base/fault.h"
#include "base/numeric.h"
#include "compose/break_memo.h"
#include "compose/breaker.h"
#include "compose/composed.h"
#include "compose/frame_record.h"
#include "compose/frame_thread.h"
#include "compose/grid.h"
#include "compose/kenten.h"
#include "compose/layout_line.h"
#include "compose/line_metrics.h"
#include "compose/ruby.h"
#include "compose/styles.h"
#include "compose/warichu.h"
#include "doc/anchored.h"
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

constexpr char32_t k_object_mark = U'\uE00E';
// Glyphs a new first-fit pass breaks on its own before it meets the lines an earlier pass kept.
constexpr std::size_t k_meet_window = 2048;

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

// Step 9d below an earlier line; `cjk` is the change of the CJK reference offset from that line.
double baseline_below(double last, double leading, double space_before, double cjk) {
  return last + leading + space_before + cjk;
}

// Step 9h: whether a line stays within the tolerance above the usable bottom.
bool fits(double baseline, double counted, double bottom, double reserved) {
  return !(baseline + counted > bottom - reserved + k_fit_tolerance);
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
// `span` is the paragraph's span setting when it is placed across the columns.
geom::Rect region_of(const Context& c, const doc::SpanColumns* span, std::span<const geom::Rect> cols,
                     std::size_t col) {
  geom::Rect r = c.cursor.clip(cols[col]);
  if (span && span->kind == doc::SpanColumnsKind::span) {
    const std::size_t n = span->columns == 0 ? cols.size() : std::min<std::size_t>(span->columns, cols.size());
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
  a.warichu = [&c](std::vector<PlacedGlyph>& g, std::vector<double>& x_offsets) {
    return warichu::place(g, x_offsets, c.styles.styles());
  };
  a.ruby = [&c, fallback, vertical](std::vector<PlacedGlyph>& g, std::span<const double> x_offsets,
                                    std::uint64_t line_start) {
    // A line lies inside one paragraph, whose text is contiguous in the story.
    const auto after = std::ranges::upper_bound(c.ranges, line_start, {}, &doc::ByteRange::start);
    std::string_view text;
    if (after != c.ranges.begin()) {
      const auto para = static_cast<std::size_t>(after - c.ranges.begin()) - 1;
      const std::string_view whole = c.story.para_text(para);
      text = whole.substr(std::min<std::size_t>(line_start - c.ranges[para].start, whole.size()));
    }
    ruby::annotate(c.fonts, c.styles, text, g, x_offsets, fallback, vertical);
  };
  a.kenten = [&c, fallback](std::vector<PlacedGlyph>& g) { kenten::annotate(c.fonts, c.styles.styles(), g, fallback); };
  return a;
}

// The last paragraph before `para` that is not deleted.
std::optional<std::size_t> previous_placed(const Context& c, std::size_t para) {
  if (para > c.infos.size()) return std::nullopt;
  for (std::size_t k = para; k > 0; --k)
    if (!c.infos[k - 1].deleted) return k - 1;
  return std::nullopt;
}

// The first paragraph of the chain of paragraphs that keep with the next, ending at `para`, that
// lie in the frame and column. Deleted paragraphs neither join nor break the chain.
std::size_t chain_start(const Context& c, std::size_t para, std::size_t frame, std::size_t column) {
  std::size_t s = para;
  while (const std::optional<std::size_t> k = previous_placed(c, s)) {
    const ParaInfo& i = c.infos[*k];
    if (i.keep_with_next == 0 || i.frame != frame || i.column != column) break;
    s = *k;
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
  const std::optional<std::size_t> pi = P == 0 ? previous_placed(c, idx) : std::nullopt;
  if (pi) {
    const ParaInfo& prev = c.infos[*pi];
    const std::uint32_t want = std::min(L + R, prev.keep_with_next);
    if (prev.keep_with_next > 0 && prev.frame == e.frame && prev.column == e.column && L < want) {
      const std::size_t start = chain_start(c, *pi, e.frame, e.column);
      const std::uint32_t prev_here = prev.lines - std::min(prev.lines, prev.lines_before_last);
      if (start == *pi && prev_here >= 2 && !c.saved.limits[*pi] && !prev.keep_all) {
        if (!prev.keep_together) return {KeepAction::limit, *pi, prev.lines - 1};
        const std::uint32_t b = std::max(prev.keep_last, 1u);
        const std::uint32_t f = prev.lines_before_last == 0 ? std::max(prev.keep_first, 1u) : 1u;
        if (prev_here >= b && prev_here - b >= f) return {KeepAction::limit, *pi, prev.lines - b};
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

// Keep rewinds grow with the paragraphs and the trials; hyphen rewinds with the text and the keeps.
std::uint64_t keep_budget(std::uint64_t paragraphs, std::uint64_t trials) {
  return saturating_mul(saturating_add(saturating_mul(4, paragraphs), 64), saturating_add(trials, 1));
}
std::uint64_t hyphen_budget(std::uint64_t text_len, std::uint64_t keeps) {
  return saturating_mul(saturating_add(text_len, 64), saturating_add(keeps, 1));
}

Outcome rewound(Context& c, std::size_t para, prep::Carry& carry) {
  rewind(c, para, carry);
  Outcome o;
  o.tag = Tag::rewound;
  o.para = para;
  return o;
}

// The paragraph's part ran out: it starts again from more of its text.
Outcome wider(Context& c, std::size_t para, prep::Carry& carry) {
  Outcome o = rewound(c, para, carry);
  o.wider = true;
  return o;
}

// The span limit `Cursor::clip` applies to the current column, with the key it is stored under.
std::optional<std::pair<SpanKey, double>> span_limit(const Cursor& cur) {
  SpanKey key{{cur.frame, cur.limit_key}};
  std::optional<double> limit = limit_of(cur.limits, key);
  if (!limit && cur.break_split && cur.column >= cur.break_column) {
    key = SpanKey{{cur.frame, cur.break_key}};
    limit = limit_of(cur.limits, key);
  }
  if (!limit || std::isnan(*limit)) return std::nullopt;
  return std::pair{key, *limit};
}

// A failed composition under an active trial: whether it asks to compose again, and from where.
template <std::size_t N>
std::optional<std::size_t> fail_trial(Trial<N>& trial, LimitTable<N>& table, std::uint64_t& retries,
                                      std::uint64_t budget) {
  const TrialAnswer a = trial_failed(trial, table, retries < budget);
  if (!a.recompose) return std::nullopt;
  retries = saturating_add(retries, 1);
  return static_cast<std::size_t>(a.para);
}

// What a column end does to a limit in force there.
struct LimitEnd {
  /// Compose again from this paragraph.
  std::optional<std::size_t> rewind;
  /// A limit no trial searches any more was lifted: the column takes more lines.
  bool lifted = false;
};

template <std::size_t N>
LimitEnd end_under_limit(std::optional<Trial<N>>& active, std::uint64_t& retries, std::uint64_t budget,
                         LimitTable<N>& table, const TrialKey<N>& key, double limit, double bottom) {
  if (active && active->key == key) return {fail_trial(*active, table, retries, budget), false};
  // Only a limit above the column's bottom held lines back; lifting one below it would change nothing.
  if (!(limit < bottom)) return {};
  set_limit(table, key, true, std::numeric_limits<double>::infinity());
  return {std::nullopt, true};
}

// Step 10c for the current column, whose own bottom is `bottom`. A limit fails only where text
// would leave its region: after the frame's last column, or the split region's last sub-column
// (an earlier one has moved on by now). Ending any other column under it is how balancing works.
LimitEnd column_limit_end(Context& c, const Paragraph& p, std::size_t col, std::size_t columns, double bottom) {
  Trials none;
  Trials& t = c.trials ? *c.trials : none;
  if (c.cursor.split) {
    const SplitKey key{{c.cursor.frame, col, c.cursor.split->key}};
    const std::optional<double> limit = limit_of(c.cursor.split_limits, key);
    if (limit && !std::isnan(*limit))
      return end_under_limit(t.split, t.split_retries, t.split_budget, c.cursor.split_limits, key, *limit, bottom);
  }
  // A spanning paragraph is set to the column's own bottom.
  if (col + 1 < columns || (p.span && p.para.props.span_columns.kind == doc::SpanColumnsKind::span)) return {};
  const std::optional<std::pair<SpanKey, double>> found = span_limit(c.cursor);
  if (!found) return {};
  return end_under_limit(t.span, t.span_retries, t.span_budget, c.cursor.limits, found->first, found->second, bottom);
}

// Step 11: an active trial may restart when the frames run out; the span trial is asked first.
std::optional<std::size_t> out_of_frames_trial(Context& c) {
  Trials* t = c.trials;
  if (!t) return std::nullopt;
  std::optional<std::size_t> to;
  if (t->span) to = fail_trial(*t->span, c.cursor.limits, t->span_retries, t->span_budget);
  if (!to && t->split) to = fail_trial(*t->split, c.cursor.split_limits, t->split_retries, t->split_budget);
  if (to) c.budgets.trial = saturating_add(c.budgets.trial, 1);
  return to;
}

using Interval = std::pair<double, double>;

bool wraps(const FrameSpec& spec) { return !spec.exclusions.empty() || spec.outline != nullptr; }

// The grid's pitch when the paragraph's lines go on it, else 0.
double grid_pitch(const FrameSpec& spec, const doc::ParaProps& props) {
  return spec.grid_in_use && props.grid_align != doc::GridAlign::none ? spec.grid_increment : 0.0;
}

// A line's slot, kept when the lines after it are broken again for its width.
struct Front {
  double baseline = 0;
  Interval slot;
};

// Step 5: the extents a line is assumed to have before it is broken.
struct Estimates {
  double ascent = 0;
  double tall = 0;
  double depth = 0;
};

Estimates estimates_of(const Context& c, const prep::PreparedPara& pp, const FrameSpec& spec, std::size_t from) {
  const double size = pp.base.size;
  if (!spec.outline || from >= pp.glyphs.size()) return {0.75 * size, 0.8 * size, 0};
  const std::span<const Glyph> glyphs(pp.glyphs);
  const LineMetrics m = line_metrics(glyphs.subspan(from, 1), glyphs, from, c.fonts, pp.base, size, pp.leading);
  return {m.ascent, base::max_num(m.ascent, 0.8 * size), base::max_num(m.descent, 0.25 * size)};
}

// Step 6 before the line is measured.
double estimated_first_baseline(const FrameSpec& spec, const Estimates& e, const prep::PreparedPara& pp) {
  double value = 0;
  switch (spec.options.first_baseline) {
    case doc::FirstBaseline::ascent: value = e.ascent; break;
    case doc::FirstBaseline::cap_height: value = 0.72 * e.ascent; break;
    case doc::FirstBaseline::leading: value = pp.leading; break;
    case doc::FirstBaseline::x_height: value = 0.5 * e.ascent; break;
    case doc::FirstBaseline::fixed: value = 0; break;
    case doc::FirstBaseline::embox_height: value = spec.vertical ? e.ascent : 0.88 * pp.base.size; break;
  }
  return base::max_num(value, spec.options.first_baseline_min);
}

wrap::LineQuery query_for(const prep::PreparedPara& pp, const FrameSpec& spec, std::size_t g, double above,
                          double below, double clearance) {
  wrap::LineQuery q;
  q.rtl = pp.props.direction == doc::TextDirection::right_to_left;
  q.line_start = text_at(pp, g);
  q.above = above;
  q.below = below;
  q.clearance = clearance;
  q.grid_step = grid_pitch(spec, pp.props);
  q.min_unit = pp.base.size;
  return q;
}

// Step 7: the first slot of each line to come, at baselines a leading apart, for the breaker.
std::vector<Interval> slots_ahead(const Context& c, const prep::PreparedPara& pp, const FrameSpec& spec,
                                  const geom::Rect& region, std::size_t from, const std::optional<Front>& front) {
  const Estimates e = estimates_of(c, pp, spec, from);
  double advance = 0;
  for (std::size_t g = from; g < pp.glyphs.size(); ++g) advance += pp.glyphs[g].advance;
  const double lines = std::ceil(advance / (base::max_num(region.width(), 10.0) * 0.5));
  const std::size_t count =
      lines >= 0 && lines < static_cast<double>(k_max_slots_ahead) ? static_cast<std::size_t>(lines) + 2 : k_max_slots_ahead;
  std::vector<Interval> out;
  double y = 0;
  if (front) {
    out.push_back(front->slot);
    y = front->baseline + pp.leading;
  } else {
    y = c.cursor.has_line ? c.cursor.last_baseline + pp.leading + c.cursor.space_before
                          : region.y0 + estimated_first_baseline(spec, e, pp);
  }
  wrap::LineQuery q = query_for(pp, spec, from, e.tall, e.depth, e.ascent);
  const auto every = [](double l, double r) { return estimate_slots(r - l, 0, 0); };
  for (std::size_t i = 0; i < std::min(count, k_max_slots_ahead); ++i) {
    q.y = y;
    const std::optional<wrap::Slots> a = wrap::wrap_slot(spec, region, q, every);
    if (!a || a->slots.empty()) break;
    out.emplace_back(a->slots.front().left, a->slots.front().right);
    y = a->baseline + pp.leading;
  }
  return out;
}

// Step 9f: the first place at or below the query's baseline the line fits; on a grid, a lower
// answer is taken down to the next grid line and asked again.
std::optional<wrap::Slots> search_slot(const FrameSpec& spec, const geom::Rect& region, wrap::LineQuery q,
                                       const std::function<bool(double, double)>& accept) {
  for (int n = 0; n < wrap::k_max_slot_passes; ++n) {
    std::optional<wrap::Slots> a = wrap::wrap_slot(spec, region, q, accept);
    if (!a || a->slots.empty()) return std::nullopt;
    if (!(q.grid_step > 0) || !(a->baseline > q.y)) return a;
    const double snapped =
        q.y + q.grid_step * base::max_num(std::ceil((a->baseline - q.y) / q.grid_step - 1e-6), 0.0);
    if (!(snapped > a->baseline)) return a;
    q.y = snapped;
  }
  return std::nullopt;
}

// Step 9e: the baseline on the grid.
double snap_to_grid(const Context& c, const prep::PreparedPara& pp, const FrameSpec& spec,
                    std::span<const Glyph> line, const LineMetrics& m, double baseline, double para_height,
                    bool first, std::size_t f, std::size_t col) {
  const doc::ParaProps& props = pp.props;
  const auto reference = static_cast<grid::Reference>(props.grid_reference);
  const double offset = grid::reference_offset(line, reference);
  grid::Request r;
  const GridFlags& g = c.cursor.grid;
  if (c.cursor.has_line && g.snapped && g.frame == f && g.column == col)
    r.after = c.cursor.last_baseline + c.cursor.last_descent;
  r.wanted = baseline + offset;
  r.height = m.ascent + m.descent;
  // `grid::place` and `grid::lines_for` keep the count within 1 … 100.
  r.lines = props.grid_gyoudori;
  if (props.paragraph_gyoudori && first) r.lines = grid::lines_for(r.lines, para_height, spec.grid_increment);
  return grid::place(reference, r, spec.grid_start, spec.grid_increment).reference - offset;
}

bool grid_line(const FrameSpec& spec, const doc::ParaProps& props, bool first) {
  return spec.grid_in_use && (props.grid_align == doc::GridAlign::all_lines ||
                              (props.grid_align == doc::GridAlign::first_line_only && first));
}

// The paragraph's height for `paragraphGyoudori`: its lines' leadings and reference changes.
double paragraph_height(const Context& c, const prep::PreparedPara& pp, std::span<const breaker::Break> breaks,
                        std::size_t origin) {
  const std::span<const Glyph> glyphs(pp.glyphs);
  double h = 0;
  std::optional<double> prev;
  for (const breaker::Break& b : breaks) {
    const std::span<const Glyph> line = glyphs.subspan(origin + b.start, b.end - b.start);
    h += line_metrics(line, glyphs, origin + b.start, c.fonts, pp.base, pp.base.size, pp.leading).leading;
    const double off = cjk_line_reference(line).offset;
    if (prev) h += *prev - off;
    prev = off;
  }
  return h;
}

// The anchored objects whose marks stand among `glyphs`, custom-positioned ones too.
std::vector<std::pair<std::uint64_t, const shape::ObjectSpec*>> objects_in(const prep::PreparedPara& pp,
                                                                         std::span<const Glyph> glyphs) {
  std::vector<std::pair<std::uint64_t, const shape::ObjectSpec*>> out;
  if (pp.ctx.objects.empty()) return out;
  for (const Glyph& g : glyphs) {
    if (g.ch != k_object_mark || g.text_len == 0) continue;
    const auto it = pp.ctx.objects.find(g.text_start);
    if (it != pp.ctx.objects.end()) out.emplace_back(g.text_start, &it->second);
  }
  return out;
}

// Step 9j: the line's objects join the frame's placed objects.
void attach_objects(const Context& c, const prep::PreparedPara& pp, std::span<const Glyph> glyphs,
                    const std::vector<std::pair<std::uint64_t, const shape::ObjectSpec*>>& objects,
                    FrameText& ft) {
  if (objects.empty()) return;
  const Line& ln = ft.lines.back();
  double height = 0;
  for (const Glyph& g : glyphs)
    if (g.advance > 0) height = base::max_num(height, g.ascent + g.descent);
  if (!(height > 0)) height = 0.75 * pp.base.size;
  for (const auto& [at, spec] : objects) {
    if (spec->index >= c.story.objects.size()) continue;
    PlacedObject o;
    o.item = base::Shared<doc::Item>(c.story.objects[spec->index]->item);
    o.index = spec->index;
    o.line = ft.lines.size() - 1;
    o.mark_x = ln.x0;
    for (const PlacedGlyph& g : ln.glyphs)
      if (ln.text_start(g) == at && g.text_len > 0) {
        o.mark_x = g.x;
        break;
      }
    o.baseline = ln.baseline;
    o.ascent = ln.ascent;
    o.descent = ln.descent;
    o.height = height;
    ft.objects.push_back(std::move(o));
  }
}

// Step 9m: an object of the line wraps text below its baseline in the region.
bool wraps_below(const FrameSpec& spec, const geom::Rect& region, const Line& ln) {
  return std::ranges::any_of(spec.exclusions, [&](const wrap::Exclusion& e) {
    return e.only_after && e.anchor >= ln.start && e.anchor < ln.end && e.mode != doc::WrapMode::none &&
           e.bounds.y1 > ln.baseline && e.bounds.x1 > region.x0 && e.bounds.x0 < region.x1;
  });
}

}  // namespace

bool budgets_unspent(const Budgets& b, std::size_t paragraphs, std::uint64_t text_len) noexcept {
  // Both budgets are least with no trials and no keeps.
  return b.keep < keep_budget(paragraphs, 0) && b.hyphen < hyphen_budget(text_len, 0);
}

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
  if (c.reach) *c.reach = std::max(*c.reach, c.cursor.frame);
  for (std::size_t i = para + 1; i < c.saved.push.size(); ++i) {
    c.saved.push[i] = false;
    c.saved.limits[i].reset();
    c.saved.no_hyphens[i].clear();
  }
  if (const std::optional<Snapshot>& s = c.saved.snapshots[para]) {
    for (std::size_t f = s->frame; f < c.result.frames.size(); ++f) {
      const bool own = f == s->frame;
      const FrameText& now = c.result.frames[f];
      // Untouched frames stay as they are (shared when taken from an earlier composition).
      if (now.lines.size() <= (own ? s->lines : 0) && now.decos.size() <= (own ? s->decos : 0) &&
          now.tables.size() <= (own ? s->tables : 0) &&
          std::ranges::none_of(now.objects, [&](const PlacedObject& o) { return o.line >= now.lines.size(); })) {
        continue;
      }
      FrameText& ft = c.result.frames.mut(f);
      ft.lines.resize(own ? std::min(s->lines, ft.lines.size()) : 0);
      ft.decos.resize(own ? std::min(s->decos, ft.decos.size()) : 0);
      ft.tables.resize(own ? std::min(s->tables, ft.tables.size()) : 0);
      std::erase_if(ft.objects, [&](const PlacedObject& o) { return o.line >= ft.lines.size(); });
    }
    // The trials' limits were set to be composed under, so they outlive the rewind.
    LimitTable<2> limits = c.cursor.limits;
    LimitTable<3> split_limits = c.cursor.split_limits;
    c.cursor = s->cursor;
    c.cursor.limits = std::move(limits);
    c.cursor.split_limits = std::move(split_limits);
    carry = s->carry;
    c.result.overset.reset();
  }
  if (const std::optional<notes::NotesState>& n = c.saved.notes[para]) c.notes.restore(*n);
}

bool restack(const Context& c, double space_before, std::span<Line> lines) {
  const Cursor& cur = c.cursor;
  VT_CHECK(cur.has_line && !cur.split && cur.frame < c.frames.size() && !c.columns[cur.frame].empty(),
           "lines set again outside a column that holds text");
  const std::span<const geom::Rect> cols(c.columns[cur.frame]);
  const geom::Rect region = region_of(c, nullptr, cols, std::min(cur.column, cols.size() - 1));
  double last = cur.last_baseline;
  for (Line& l : lines) {
    l.baseline = baseline_below(last, l.leading, space_before, 0.0);
    if (!fits(l.baseline, 0.0, region.y1, 0.0)) return false;
    last = l.baseline;
    space_before = 0;
  }
  return true;
}

// First-fit breaks of an earlier pass over the paragraph, carried on into the next column: a first-fit
// line depends on the glyphs from its start, its line number and the measure, and on the lines
// before it only through the count of hyphenated lines in a row, which a new pass starts at 0.
// Breaking the rest of a long paragraph again in every column would cost the whole rest each time.
struct KeptBreaks {
  std::vector<breaker::Break> breaks;
  std::size_t origin = 0;
  std::uint32_t placed = 0;
  /// Without wrap, breaking reads only the measure's width.
  double width = 0;

  // Hyphenated lines in a row before kept line `i` (the list begins as a pass does, at none).
  [[nodiscard]] std::uint32_t hyphens_before(std::size_t i) const {
    std::uint32_t n = 0;
    while (i > 0 && breaks[i - 1].hyphen) --i, ++n;
    return n;
  }

  // The breaks a pass from glyph `from`, `at` lines in, would choose in the same measure: the
  // kept ones from that line on when it starts as a pass would, else a pass's own first lines
  // over a window of the glyphs until one starts where a kept line does with as many hyphens
  // before it, and the kept ones from there. None when they never meet in the window.
  [[nodiscard]] std::optional<std::vector<breaker::Break>> from_line(const prep::PreparedPara& pp, std::size_t from,
                                                                     std::uint32_t at, const geom::Rect& measure,
                                                                     bool greedy) const {
    if (!greedy || measure.width() != width || at < placed) return std::nullopt;
    const std::size_t j = at - placed;
    if (j >= breaks.size() || origin + breaks[j].start != from) return std::nullopt;
    std::vector<breaker::Break> out;
    std::size_t meet = j;
    if (pp.spacing.hyph_limit != 0 && hyphens_before(j) > 0) {
      const std::size_t n = std::min(pp.glyphs.size() - from, k_meet_window);
      const prep::PlacementWidths w{pp, measure, {}, from, at, true};
      const std::span<const Glyph> window = std::span(pp.glyphs).subspan(from, n);
      const std::vector<bool> hyph(pp.hyph.begin() + static_cast<std::ptrdiff_t>(from),
                                   pp.hyph.begin() + static_cast<std::ptrdiff_t>(from + n));
      std::vector<breaker::Break> own = breaker::greedy(
          window, hyph, pp.spacing, [&w](std::size_t k) { return w.width(k); },
          [&w](double x, std::size_t k, std::size_t g) { return w.tab(x, k, g); });
      // Reaching the paragraph's end, the window's lines are the pass's own.
      if (from + n == pp.glyphs.size()) return own;
      std::uint32_t run = 0;
      std::optional<std::size_t> met;
      for (std::size_t m = 0; m < own.size() && own[m].next < n; ++m) {
        // A line that ends inside the window read nothing past it.
        run = own[m].hyphen ? run + 1 : 0;
        const std::size_t k = j + m + 1;
        if (k < breaks.size() && origin + breaks[k].start == from + own[m].next && hyphens_before(k) == run) {
          met = m + 1;
          break;
        }
      }
      if (!met) return std::nullopt;
      out.assign(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(*met));
      meet = j + *met;
    }
    // Kept breaks count from `origin`, the pass's from `from`.
    const std::size_t shift = breaks[j].start;
    for (std::size_t i = meet; i < breaks.size(); ++i) {
      breaker::Break b = breaks[i];
      b.start -= shift, b.end -= shift, b.next -= shift;
      out.push_back(b);
    }
    return out;
  }
};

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
  std::uint32_t rebreaks = 0;
  std::optional<Front> front;
  // Whether the lines so far are `Outcome::chained`; a second pass clears it.
  bool chained = !p.span && !c.cursor.split;
  std::uint32_t passes = 0;
  std::optional<KeptBreaks> kept;
  // Breaking from a glyph before the last tab is first fit.
  std::optional<std::size_t> last_tab;
  for (std::size_t i = glyphs.size(); i-- > 0;)
    if (glyphs[i].ch == U'\t') {
      last_tab = i;
      break;
    }

  // Set across the columns, a paragraph moved on from a column would lie over the next column's
  // text: it goes on in the next frame.
  const bool spanning = p.span && pp.props.span_columns.kind == doc::SpanColumnsKind::span;
  // A pushed paragraph starts in the next column once.
  if (c.saved.push[idx] && c.cursor.has_line && c.cursor.frame < c.frames.size())
    advance_placement_column(c.cursor, spanning, c.columns);

  while (c.cursor.frame < c.frames.size()) {
    const std::size_t f = c.cursor.frame;
    const FrameSpec& spec = c.frames[f];
    const std::span<const geom::Rect> cols(c.columns[f]);
    if (cols.empty()) {
      c.cursor.restart_frame(f + 1, c.frames.size());
      continue;
    }
    const std::size_t col = std::min(c.cursor.column, cols.size() - 1);
    chained = chained && ++passes == 1 && !spec.vertical && !spec.options.path;
    const geom::Rect region = region_of(c, p.span ? &p.para.props.span_columns : nullptr, cols, col);
    // 7. With wrap or an outline, each line is broken for the slot it is likely to get.
    const bool wrapped = wraps(spec);
    // Slots are counted over the rest of the paragraph, and a pass near the part's end would break
    // otherwise than over the whole.
    if (pp.partial && (wrapped || from + prep::k_part_reserve > glyphs.size())) return wider(c, idx, carry);
    chained = chained && !wrapped;
    const std::vector<Interval> ahead = wrapped ? slots_ahead(c, pp, spec, region, from, front) : std::vector<Interval>{};
    front.reset();
    const prep::PlacementWidths widths{pp, region, ahead, from, placed, true};
    const bool greedy_rest = doc::single_line(pp.props.composer) || (last_tab && *last_tab >= from) ||
                             glyphs.size() - std::min(from, glyphs.size()) > prep::k_max_optimum_glyphs;
    std::optional<std::vector<breaker::Break>> carried;
    if (!c.options.breaks && !wrapped && kept) carried = kept->from_line(pp, from, placed, region, greedy_rest);
    const std::vector<breaker::Break> breaks = carried             ? std::move(*carried)
                                               : c.options.breaks ? c.options.breaks->breaks(widths)
                                                                  : prep::choose_paragraph_breaks(widths);
    if (!carried) ++out.breakings;
    kept.reset();
    if (!c.options.breaks && !wrapped && greedy_rest)
      kept = KeptBreaks{breaks, from, placed, region.width()};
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
    bool rebreak = false;
    // The breaks count glyphs from where this pass began.
    const std::size_t origin = from;
    std::size_t k = 0;
    for (; k < breaks.size(); ++k) {
      const breaker::Break& b = breaks[k];
      const std::size_t g0 = origin + b.start;
      const std::size_t g1 = origin + b.end;
      const std::size_t gn = origin + b.next;
      VT_CHECK(g0 <= g1 && g1 <= gn && gn <= glyphs.size(), "a line break outside the paragraph");
      if (pp.partial && gn + prep::k_part_reserve > glyphs.size()) return wider(c, idx, carry);
      const std::span<const Glyph> line = glyphs.subspan(g0, g1 - g0);
      const bool last = k + 1 == breaks.size();

      // a. Metrics and the leading.
      const LineMetrics m = line_metrics(line, glyphs, g0, c.fonts, pp.base, pp.base.size, pp.leading);
      double leading = m.leading;
      if (last && pp.end_visible) leading = base::max_num(leading, pp.end_leading);
      const CjkReference ref = cjk_line_reference(line);
      if (c.cursor.has_line && c.cursor.last_aki_below) leading = c.cursor.last_leading;

      // d. The baseline.
      const double cjk = c.cursor.last_cjk_offset - ref.offset;
      chained = chained && c.cursor.has_line && cjk == 0 && !std::signbit(cjk);
      double baseline = c.cursor.has_line ? baseline_below(c.cursor.last_baseline, leading, c.cursor.space_before, cjk)
                                          : region.y0 + first_baseline_offset(spec, m, leading);

      // e. The baseline grid.
      const bool on_grid = grid_line(spec, pp.props, placed == 0);
      chained = chained && !on_grid;
      if (on_grid) {
        const double height =
            pp.props.paragraph_gyoudori && placed == 0 ? paragraph_height(c, pp, breaks, origin) : 0.0;
        baseline = snap_to_grid(c, pp, spec, line, m, baseline, height, placed == 0, f, col);
      }

      // c, f. The slot: the first at or below the baseline that takes the line's first word.
      const double indent_sum = pp.props.left_indent + pp.props.right_indent + indents.extra(placed);
      Interval slot{region.x0, region.x1};
      if (wrapped) {
        const std::size_t n = std::min<std::size_t>(glyphs.size() - g0, 256);
        const std::vector<bool> hyph(pp.hyph.begin() + static_cast<std::ptrdiff_t>(g0),
                                     pp.hyph.begin() + static_cast<std::ptrdiff_t>(g0 + n));
        double word = breaker::first_word_width(glyphs.subspan(g0, n), hyph, pp.spacing);
        if (word > region.width() - indent_sum) word = 0;
        const auto takes_word = [&](double l, double r) { return r - l - indent_sum + k_fit_tolerance >= word; };
        wrap::LineQuery q = query_for(pp, spec, g0, m.ascent, m.descent, m.ascent);
        q.y = baseline;
        q.grid_step = on_grid ? spec.grid_increment : 0.0;
        if (const std::optional<wrap::Slots> a = search_slot(spec, region, q, takes_word)) {
          baseline = a->baseline;
          slot = {a->slots.front().left, a->slots.front().right};
        } else {
          baseline = base::max_num(baseline, region.y1) + 1;
        }
        // g. A slot of another width than the breaker assumed breaks the paragraph again from here.
        const Interval one[] = {slot};
        const double got = prep::PlacementWidths{pp, region, one, g0, placed, true}.width(0);
        const double assumed = widths.width(k);
        if (rebreaks < k_max_rebreaks && (k > 0 || got < assumed) &&
            std::abs(got - assumed) > k_rebreak_tolerance && baseline <= region.y1 + k_fit_tolerance) {
          ++rebreaks;
          front = Front{baseline, slot};
          from = g0;
          rebreak = true;
          break;
        }
      }

      // h. Footnotes and the fit.
      std::vector<std::size_t> refs = c.notes.refs_in(line);
      double reserved = 0;
      if (area) reserved = c.notes.reserve(c.document, notes::AreaRef{spec, f, col, *area}, refs, c.options);
      const auto objects = objects_in(pp, glyphs.subspan(g0, gn - g0));
      const bool holds_object =
          std::ranges::any_of(objects, [](const auto& o) { return !o.second->custom; });
      const bool counts = reserved > 0 || spec.vertical || spec.options.path || holds_object;
      const double counted = counts ? m.descent : 0.0;
      // The limit ends one column: once past it, later columns fill as usual.
      const bool limited = !c.cursor.split && c.saved.limits[idx] && placed == *c.saved.limits[idx] && here > 0;
      chained = chained && !counts && reserved == 0 && objects.empty() && refs.empty();
      if (limited || !fits(baseline, counted, region.y1, reserved)) {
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
      in.x0 = slot.first;
      in.x1 = slot.second;
      const double extra = indents.extra(placed);
      in.left_indent = pp.props.left_indent + (rtl ? 0.0 : extra);
      in.right_indent = pp.props.right_indent + (rtl ? extra : 0.0);
      in.para = &pp.props;
      in.tabs = &pp.tabs;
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
      // Before layout: the glyphs' text positions count from the line's start.
      ln.start = placed == 0 ? pp.start : text_at(pp, g0);
      ln.end = last ? pp.end : text_at(pp, gn);
      (void)layout_line(in, annotators, ln);
      ln.leading = leading;
      ln.para = idx;
      ln.column = static_cast<std::uint32_t>(col);
      ln.hyphenated = b.hyphen;
      ln.para_first = placed == 0;
      ln.para_last = last;
      chained = chained && !ln.drop_cap;
      if (placed == 0) {
        out.frame = f;
        out.baseline = baseline;
        out.ascent = m.ascent;
        out.left = ln.x0;
      }
      FrameText& ft = c.result.frames.mut(f);
      ft.lines.push_back(std::move(ln));
      attach_objects(c, pp, line, objects, ft);
      if (area && !refs.empty()) {
        const notes::AreaRef where{spec, f, col, *area};
        for (const std::size_t r : refs) c.notes.place(c.document, r, where, c.options);
        const double height = c.notes.reserve(c.document, where, {}, c.options);
        if (c.notes.earlier_columns_collide(ft.lines, f, col, cols, height) &&
            c.budgets.keep < keep_budget(c.paragraphs, c.budgets.trial)) {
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
      c.cursor.grid = on_grid ? GridFlags{true, f, col} : GridFlags{};
      if (c.cursor.split) ++c.cursor.split->lines;
      ++placed;
      ++here;
      from = gn;

      // l. Break characters move the cursor; the rest is broken again there.
      if (kind != BreakKind::none) {
        c.cursor.start(spanning && kind == BreakKind::column ? BreakKind::frame : kind, c.columns, c.frames, c.document);
        before = placed;
        here = 0;
        moved = true;
        break;
      }
      // m. An object whose wrap reaches below the line changes the slots of the lines after it.
      if (wrapped && !last && wraps_below(spec, region, ft.lines.back())) {
        rebreak = true;
        break;
      }
    }
    if (moved || rebreak) continue;
    if (!column_ended) {
      out.tag = Tag::placed;
      out.lines = placed;
      out.lines_before_last = before;
      out.rebreaks = rebreaks;
      out.chained = chained;
      return out;
    }

    // 10a. A hyphen may not end the column.
    const std::vector<Line>& lines = c.result.frames[f].lines;
    if (!pp.props.hyph_across_column && here > 0 && lines.back().hyphenated &&
        c.budgets.hyphen < hyphen_budget(text_len, c.budgets.keep)) {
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
    // 10c. Trial limits.
    const LimitEnd le = limit_ended ? LimitEnd{} : column_limit_end(c, p, col, cols.size(), cols[col].y1);
    if (le.rewind) return rewound(c, *le.rewind, carry);
    if (le.lifted) continue;
    // 10d. Keeps.
    if (!limit_ended && !c.cursor.split && c.budgets.keep < keep_budget(c.paragraphs, c.budgets.trial)) {
      // The keeps read how many lines follow; a part's lines count fewer than the whole's.
      if (pp.partial) {
        const std::optional<std::size_t> pi = previous_placed(c, idx);
        const std::uint32_t reach = std::max({pp.props.keep_last, 1u, pi ? c.infos[*pi].keep_with_next : 0u});
        if (breaks.size() - k < reach) return wider(c, idx, carry);
      }
      const KeepAction a =
          keeps(c, p, ColumnEnd{f, col, here, before, static_cast<std::uint32_t>(breaks.size() - k)});
      if (a.kind != KeepAction::accept) {
        if (a.kind == KeepAction::push) c.saved.push[a.para] = true;
        else c.saved.limits[a.para] = a.count;
        c.budgets.keep = saturating_add(c.budgets.keep, 1);
        return rewound(c, a.para, carry);
      }
    }
    advance_placement_column(c.cursor, spanning, c.columns);
    before = placed;
    here = 0;
  }

  // 11. Out of frames.
  if (const std::optional<std::size_t> to = out_of_frames_trial(c)) return rewound(c, *to, carry);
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
