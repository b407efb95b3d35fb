/*
 * Readies one paragraph at a time for line breaking: its text is shaped into glyphs, given a drop
 * cap and list label, then bidi levels, spacing and hyphenation points. StoryPrep::make gathers
 * the story-wide counts first, and prepare_with reads them to number endnotes and find anchored
 * objects without rescanning earlier text. The resulting PreparedPara is later broken by
 * choose_paragraph_breaks, which takes line widths and tab advances from PlacementWidths. List
 * counters in Carry, note numbering and the StyleTable are shared from paragraph to paragraph, so
 * unnamed numbered lists depend on paragraphs being prepared in story order. Long paragraphs may
 * be made from their first part alone, with a second, whole run when the part's bidi levels are
 * not settled.
 */
#include "compose/prepare.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <type_traits>
#include <variant>

#include "base/fault.h"
#include "base/numeric.h"
#include "base/utf8.h"
#include "compose/bidi.h"
#include "compose/cache.h"
#include "compose/frame_record.h"
#include "compose/justify.h"
#include "compose/line_rules.h"
#include "compose/list_label.h"
#include "compose/measures.h"
#include "compose/mojikumi.h"
#include "compose/notes.h"
#include "compose/vars.h"
#include "compose/xref.h"
#include "doc/document.h"
#include "doc/mark_records.h"
#include "doc/story_marks.h"
#include "doc/styles.h"
#include "fonts/db.h"

#include <unicode/uchar.h>

namespace vt::compose::prep {
namespace {

using shape::Glyph;

// The marks of a kind in the paragraph's text, as story offsets, in text order.
std::vector<std::size_t> marks_in(std::string_view text, std::size_t start, doc::MarkKind kind) {
  // With a paragraph starting at 100, a mark 2 bytes into its text is reported as 102. The search
  // resumes past the whole mark, so matches do not overlap.
  std::vector<std::size_t> out;
  const std::string_view mark = doc::mark_bytes(kind);
  for (std::size_t at = text.find(mark); at != std::string_view::npos; at = text.find(mark, at + mark.size()))
    out.push_back(start + at);
  return out;
}

// The index is the object's place in the story's object list, not in the paragraph, so the caller
// has to count the objects of earlier paragraphs.
shape::ObjectSpec object_spec(const doc::AnchoredObject& object, std::size_t index) {
  shape::ObjectSpec spec;
  spec.index = index;
  std::tie(spec.width, spec.height) = object.size();
  std::visit(
      [&]<class P>(const P& p) {
        if constexpr (std::is_same_v<P, doc::AnchorPosition::Inline>) {
          spec.inline_object = true;
          spec.offset = p.y_offset;
        } else if constexpr (std::is_same_v<P, doc::AnchorPosition::AboveLine>) {
          // The space after lifts the object off the line, while both spaces add to its height: 4
          // before and 6 after give an offset of 6 and an extra height of 10.
          spec.offset = p.space_after;
          spec.extra_height = p.space_before + p.space_after;
        } else {
          // Any other anchor kind stays in the text flow but is flagged custom, and no offset is
          // set for it here.
          spec.inline_object = true;
          spec.custom = true;
        }
      },
      object.position.kind);
  return spec;
}

// Desired spacing, the mojikumi set, the language ranges and the hyphenation points the composer
// left allowed.
struct Spaced {
  // One flag per glyph; choose_paragraph_breaks checks that the two lengths agree, so whatever
  // drops glyphs must shorten this too.
  std::vector<bool> hyph;
  // Stretches whose language differs from the paragraph's base language, in story offsets.
  std::vector<LangRange> languages;
};
// Changes the glyphs in place, so it must run once per shaping result; the nested-line passes hand
// it a fresh copy each time. `text` begins at story offset `start`, and `end` must match its
// length.
Spaced space_and_hyphenate(std::vector<Glyph>& glyphs, const StoryPrep& story, const doc::ParaProps& props,
                           const doc::CharProps& base, std::string_view text, std::size_t start, std::size_t end,
                           std::span<const std::uint64_t> no_hyphens) {
  justify::apply_desired_spacing(glyphs, props);
  mojikumi::apply(glyphs, props.mojikumi, *story.document.styles);
  Spaced out;
  const doc::Styles& styles = *story.document.styles;
  for (const measure::LanguageRange& r :
       measure::foreign_ranges(*story.runs, base.language, start, end,
                      [&](const doc::CharRun& run) { return styles.resolve_char(base, run.format).language; })) {
    // A language without hyphenation support still gets its range, marked k_lang_none, so that the
    // stretch is not taken for base-language text.
    const auto lang = hyphen::Lang::for_language(r.language);
    out.languages.push_back({static_cast<std::size_t>(r.start), static_cast<std::size_t>(r.end),
                             lang ? static_cast<std::uint8_t>(lang->id) : k_lang_none});
  }
  out.hyph = hyphenation_points(text, start, glyphs, props, out.languages, story.exceptions);
  // Runs last, since it clears points that have just been computed.
  suppress_hyphens(out.hyph, glyphs, no_hyphens);
  return out;
}

// The width of line k when breaking into the measure, as the nested-line-style passes do.
double pass_width(const geom::Rect& measure, const doc::ParaProps& props, const std::optional<dropcap::DropCap>& cap,
                  std::size_t k) {
  double extra = 0;
  if (cap && k < cap->lines) extra = drop_cap_indent(*cap);
  else if (k == 0) extra = props.first_line_indent;
  return std::fmax(measure.width() - (props.left_indent + props.right_indent + extra), 1.0);
}

// `bidi::paragraph_text` reads the glyphs' clusters in the text it is given; the paragraph's own
// text is given, so the clusters are read from the paragraph start.
std::string bidi_text(std::vector<Glyph>& glyphs, std::string_view text, std::size_t start) {
  // With a start of 500, a cluster at 512 is read as 12 and then put back. The minimum keeps the
  // unsigned subtraction from wrapping for a cluster below the start.
  for (Glyph& g : glyphs) g.text_start -= std::min<std::uint64_t>(g.text_start, start);
  std::string out = bidi::paragraph_text(glyphs, text);
  for (Glyph& g : glyphs) g.text_start += start;
  return out;
}

// Whether the part's glyphs have the levels the whole paragraph would give them. Resolving looks
// ahead only across neutral and weak characters, to the next strong one or explicit code, and past
// an isolate to its end; so glyphs followed within the part by such a character, with no isolate
// about, have. Left-to-right text at level 0 throughout keeps them whatever follows.
bool levels_settled(const PreparedPara& p) {
  // The levels of a left-to-right paragraph whose part came out flat need no look at the text that
  // follows.
  const bool flat = std::ranges::all_of(p.levels, [](std::uint8_t l) { return l == 0; });
  if (flat && p.props.direction == doc::TextDirection::left_to_right) return true;
  // The part's last glyphs have been trimmed while bidi_text still covers the whole part, so the
  // text from here on is what follows the kept glyphs. A settling character counts only there.
  const std::size_t from = p.glyphs.empty() ? 0 : p.glyphs.back().bidi_end;
  bool ended = false;
  for (std::size_t at = 0; at < p.bidi_text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(p.bidi_text, at);
    switch (u_charDirection(static_cast<UChar32>(d.code_point))) {
      case U_LEFT_TO_RIGHT_ISOLATE:
      case U_RIGHT_TO_LEFT_ISOLATE:
      case U_FIRST_STRONG_ISOLATE:
      // An isolate anywhere in the part, even before the kept glyphs' end, gives up on the part,
      // and prepare then makes the whole paragraph.
      case U_POP_DIRECTIONAL_ISOLATE: return false;
      case U_WHITE_SPACE_NEUTRAL:
      case U_OTHER_NEUTRAL:
      case U_EUROPEAN_NUMBER_TERMINATOR:
      case U_EUROPEAN_NUMBER_SEPARATOR:
      case U_COMMON_NUMBER_SEPARATOR:
      case U_DIR_NON_SPACING_MARK:
      case U_BOUNDARY_NEUTRAL:
      // These classes settle nothing by themselves, so the scan goes on to the next character.
      case U_SEGMENT_SEPARATOR: break;
      default: ended = ended || at >= from;
    }
    // Moves at least one byte, so the loop ends even if a decode reports no length.
    at += std::max<std::size_t>(d.length, 1);
  }
  return ended;
}

// A null glyph stands for a paragraph without text glyphs; it and a style index outside the table
// fall back to the paragraph's base colour.
TextColour colour_of(const Glyph* g, const StyleTable& table, const doc::CharProps& base) {
  if (g == nullptr || g->style >= table.styles().size()) return {base.fill, base.fill_tint};
  const RunStyle& s = table.styles()[g->style];
  return {s.fill, s.fill_tint};
}

}  // namespace

// Needs `ranges` to be filled already, and must run before any paragraph is prepared, since
// prepare_with dereferences the vectors set here.
void StoryPrep::make() {
  runs = std::make_shared<const std::vector<doc::CharRun>>(story.runs());
  for (const doc::Condition& c : document.conditions) {
    if (!c.visible) hidden_conditions.push_back(c.name);
  }
  has_vars = vars::has_vars(story);
  has_xrefs = story.mark_count(doc::MarkKind::xref) > 0;
  // For paragraphs holding 2, 0 and 1 endnotes this becomes 0, 2, 2. It stays empty when the story
  // has no endnotes, which is how prepare_with knows to skip the numbering.
  std::vector<std::uint32_t> endnotes;
  if (story.mark_count(doc::MarkKind::endnote) > 0) {
    endnotes.reserve(ranges.size());
    for (const doc::ByteRange& r : ranges) {
      // Counts too large for 32 bits are held at the maximum instead of wrapping to a small
      // number.
      endnotes.push_back(static_cast<std::uint32_t>(
          std::min<std::size_t>(story.marks_before(doc::MarkKind::endnote, r.start), std::numeric_limits<std::uint32_t>::max())));
    }
  }
  endnotes_before = std::make_shared<const std::vector<std::uint32_t>>(std::move(endnotes));
  // Built like the endnote counts, but used as an index: the entry for a paragraph is the list
  // position of its first anchored object.
  std::vector<std::size_t> objects;
  if (story.mark_count(doc::MarkKind::object) > 0) {
    objects.reserve(ranges.size());
    for (const doc::ByteRange& r : ranges) objects.push_back(story.marks_before(doc::MarkKind::object, r.start));
  }
  objects_before = std::make_shared<const std::vector<std::size_t>>(std::move(objects));
}

namespace {

// Scales from font units to the text size: a cap height of 700 in a face of 1000 units, at size 12
// and v_scale 1, gives 8.4. A missing face gives 0, and the negated comparison also catches a NaN
// unit count before the division.
double cap_height_in(const fonts::SharedFace& face, const doc::CharProps& props) {
  if (face == nullptr || !(face->units_per_em() > 0)) return 0;
  return face->cap_height() * props.size / face->units_per_em() * props.v_scale;
}

}  // namespace

double cap_height_of(const doc::CharProps& props, const fonts::ScopedFonts& fonts) {
  return cap_height_in(fonts.face(props.font_family, props.font_style), props);
}

// Automatic leading follows the size: size 10 with a factor of 1.2 gives 12. Otherwise the stored
// value is used whatever the size.
double leading_of(const doc::CharProps& props, double auto_leading) noexcept {
  return props.leading.kind == doc::LeadingKind::automatic ? props.size * auto_leading : props.leading.value;
}

std::size_t drop_cap_range_end(std::string_view para_text, std::size_t start, const doc::ParaProps& props,
                               bool vertical) {
  // Returning the start means no drop cap; prepare_with tests for an end beyond the start.
  // Vertical text takes no drop cap.
  if (props.drop_cap_lines == 0 || props.drop_cap_chars == 0 || vertical) return start;
  while (!para_text.empty() && para_text.back() == '\n') para_text.remove_suffix(1);
  // The requested character count is capped, and the end found within the paragraph is turned into
  // a story offset.
  return start + drop_cap_end(para_text, std::min(props.drop_cap_chars, k_max_drop_cap_chars));
}

// Advances of 20 and 12 with a bearing of 2 give an indent of 30.
double drop_cap_indent(const dropcap::DropCap& cap) noexcept {
  double w = 0;
  for (const Glyph& g : cap.glyphs) w += g.advance;
  return w - cap.bearing;
}

// Tabs force the greedy breaker because it is the one that break_lines gives the tab function; a
// tab's advance depends on where the line has got to. The glyph limit keeps very long paragraphs
// away from the costlier breakers. Balancing applies to text that is not justified.
BreakerKind breaker_for(std::span<const Glyph> glyphs, const doc::ParaProps& props,
                        const breaker::Spacing& spacing) noexcept {
  const bool tab = std::ranges::any_of(glyphs, [](const Glyph& g) { return g.ch == U'\t'; });
  if (doc::single_line(props.composer) || tab || glyphs.size() > k_max_optimum_glyphs) return BreakerKind::greedy;
  return props.balance_ragged && !spacing.justified ? BreakerKind::balanced : BreakerKind::optimum;
}

// Break positions index the glyphs passed in, so a caller passing a tail of the paragraph gets
// positions relative to that tail.
std::vector<breaker::Break> break_lines(BreakerKind kind, std::span<const Glyph> glyphs, const std::vector<bool>& hyph,
                                        const breaker::Spacing& spacing, const breaker::WidthFn& width,
                                        const breaker::TabFn& tab) {
  switch (kind) {
    case BreakerKind::optimum: return breaker::knuth_plass(glyphs, hyph, spacing, width);
    case BreakerKind::balanced: return breaker::balanced(glyphs, hyph, spacing, width);
    case BreakerKind::greedy: break;
  }
  return breaker::greedy(glyphs, hyph, spacing, width, tab);
}

// The entries use up lines in order, each beginning where the one before ended. Lines left over
// after the last entry get no overlay.
std::vector<overlay::Overlay> nested_line_ranges(std::span<const doc::NestedLineStyle> entries,
                                                 std::span<const breaker::Break> lines, std::span<const Glyph> glyphs,
                                                 std::size_t para_start, std::size_t para_end) {
  std::vector<overlay::Overlay> out;
  std::size_t line = 0;
  for (const doc::NestedLineStyle& e : entries) {
    // An entry of zero lines ends the list, and later entries are not looked at.
    if (line >= lines.size() || e.lines == 0) break;
    const std::size_t first = line;
    const std::size_t last = first + std::min<std::size_t>(e.lines, lines.size() - first) - 1;
    line = first + e.lines > lines.size() ? lines.size() : first + e.lines;
    // An entry without a style still uses up its lines, since `line` has already moved on.
    if (e.style.empty() || e.style == "[None]") continue;
    const std::size_t g0 = lines[first].start;
    // The first line starts at the paragraph's start rather than at its first glyph, so text taken
    // out for a drop cap is covered as well.
    std::size_t start = first == 0 || g0 >= glyphs.size() ? para_start : static_cast<std::size_t>(glyphs[g0].text_start);
    const std::size_t after = lines[last].end;
    // The range runs up to the first glyph of the next line, which takes in text at the break that
    // has no glyph of its own. The last line runs to the paragraph's end.
    std::size_t end = last + 1 >= lines.size() || after >= glyphs.size() ? para_end
                                                                         : static_cast<std::size_t>(glyphs[after].text_start);
    start = std::clamp(start, para_start, para_end);
    // Keeps the range from turning negative where glyph offsets do not rise along the text.
    end = std::max(end, start);
    out.push_back({{start, end}, e.style});
  }
  return out;
}

std::optional<geom::Rect> measure_of(std::span<const geom::Rect> columns, std::size_t column,
                                     const doc::ParaProps& props) {
  // Without columns there is no measure, and the caller then skips the nested line styles. A
  // column index past the end takes the last column.
  if (columns.empty()) return std::nullopt;
  const geom::Rect col = columns[std::min(column, columns.size() - 1)];
  const doc::SpanColumns& span = props.span_columns;
  if (span.kind == doc::SpanColumnsKind::span) {
    // A count of 0, or one above the number of columns, spans them all. The span is counted from
    // the first column whatever `column` is; the vertical extent still comes from the current one.
    const std::size_t n = span.columns == 0 || span.columns > columns.size() ? columns.size() : span.columns;
    double x0 = columns[0].x0;
    double x1 = columns[0].x1;
    // Taking the outermost edges makes the result independent of the order in which the columns
    // are stored.
    for (std::size_t i = 0; i < n; ++i) {
      x0 = std::fmin(x0, columns[i].x0);
      x1 = std::fmax(x1, columns[i].x1);
    }
    return geom::Rect{x0, col.y0, x1, col.y1};
  }
  if (span.kind == doc::SpanColumnsKind::split) {
    const double count = std::clamp<std::uint32_t>(span.columns, 2, 64);
    // A negative or non-finite gutter counts as 0, so it cannot widen or spoil the division below.
    const auto gutter = [](double g) { return std::isfinite(g) ? std::fmax(g, 0.0) : 0.0; };
    const double outside = gutter(props.split_outside_gutter);
    const double inside = gutter(props.split_inside_gutter);
    // A column of width 200 split in two, with outside gutters of 10 and an inside gutter of 20,
    // leaves (200 - 20 - 20) / 2 = 80. The measure returned is that of the first part, from 10 to
    // 90 within the column.
    const double w = std::fmax((col.width() - 2 * outside - inside * (count - 1)) / count, 1.0);
    return geom::Rect{col.x0 + outside, col.y0, col.x0 + outside + w, col.y1};
  }
  return col;
}

void add_list_tab(doc::TabStops& tabs, std::optional<double> list_tab) {
  if (!list_tab || !std::isfinite(*list_tab) || *list_tab < 0) return;
  const double at = *list_tab;
  // A stop already at this position wins, so its own alignment is kept and no near-duplicate
  // appears beside it.
  if (std::ranges::any_of(tabs, [&](const doc::TabStop& t) { return std::fabs(t.position - at) <= k_tab_stop_tolerance; }))
    return;
  doc::TabStop stop;
  stop.position = at;
  tabs.push_back(stop);
  // Puts the new stop in its place by position; stops at equal positions keep their order.
  std::ranges::stable_sort(tabs, {}, &doc::TabStop::position);
}

double PlacementWidths::extra(std::size_t line) const noexcept {
  const std::size_t k = first + line;
  // Here drop_cap_indent is the member that switches the indent on; it hides the free function of
  // that name, hence the prep:: prefix.
  if (para.drop_cap && drop_cap_indent && k < para.drop_cap->lines) return prep::drop_cap_indent(*para.drop_cap);
  return k == 0 ? para.props.first_line_indent : 0.0;
}

// Lines past the known intervals take the full measure. An interval from 30 to 180 with indents of
// 10 and 5 and no extra leaves 135.
double PlacementWidths::width(std::size_t k) const noexcept {
  const double w = k < intervals.size() ? intervals[k].second - intervals[k].first : measure.width();
  return std::fmax(w - (para.props.left_indent + para.props.right_indent + extra(k)), 1.0);
}

double PlacementWidths::tab(double x, std::size_t k, std::size_t g) const {
  // The tab position is worked out from the measure's left edge, not from the line's. An interval
  // starting 30 to the right, a left indent of 10, no extra and an x of 25 put the pen at 65.
  const double offset = k < intervals.size() ? intervals[k].first - measure.x0 : 0.0;
  const double pen = offset + para.props.left_indent + extra(k) + x;
  const std::span<const Glyph> glyphs = std::span(para.glyphs).subspan(std::min(from, para.glyphs.size()));
  // `g` counts from `from`, as the breaker sees the glyphs, so the span is cut at the same place.
  // The text after the tab begins at g + 1.
  return justify::tab_advance(para.tabs, glyphs, g + 1, para.props.left_indent, pen);
}

std::vector<breaker::Break> choose_paragraph_breaks(const PlacementWidths& w) {
  // The flags are copied from `from` onward below, so an offset past the end or a shorter hyph
  // would read outside the vector.
  VT_CHECK(w.from <= w.para.glyphs.size() && w.para.hyph.size() == w.para.glyphs.size(),
           "line breaking past the paragraph's glyphs");
  const std::span<const Glyph> glyphs = std::span(w.para.glyphs).subspan(w.from);
  const std::vector<bool> hyph(w.para.hyph.begin() + static_cast<std::ptrdiff_t>(w.from), w.para.hyph.end());
  // The breaker is chosen for the remaining glyphs, so a tab before `from` no longer forces the
  // greedy one. The breaks returned count from `from`.
  return break_lines(breaker_for(glyphs, w.para.props, w.para.spacing), glyphs, hyph, w.para.spacing,
                     [&w](std::size_t k) { return w.width(k); },
                     [&w](double x, std::size_t k, std::size_t g) { return w.tab(x, k, g); });
}

namespace {

// Does the work for both prepare and prepare_ahead. `notes` may be null, and then no note
// references are numbered. `part` is the number of text bytes above which a paragraph that allows
// it is cut.
std::unique_ptr<PreparedPara> prepare_with(StoryPrep& story, std::size_t index, Where where,
                                           std::span<const std::uint64_t> no_hyphens, Carry& carry,
                                           notes::Notes* notes, StyleTable& styles, std::size_t part) {
  VT_CHECK(index < story.ranges.size(), "a paragraph index past the story's paragraphs");
  const doc::Document& document = story.document;
  const doc::Story& text_story = story.story;
  const doc::Styles& sheet = *document.styles;
  // Table paragraphs are turned away before the list counters or notes are touched, so they leave
  // the numbering as it was.
  if (text_story.para_table(index) != nullptr) return nullptr;
  auto result = std::make_unique<PreparedPara>();
  PreparedPara& out = *result;
  out.index = index;
  out.start = story.ranges[index].start;
  out.end = story.ranges[index].end;
  std::tie(out.props, out.base) = sheet.resolve_para(text_story.para_format(index));
  const doc::ParaProps& props = out.props;
  const doc::CharProps& base = out.base;
  const std::string_view text = text_story.para_text(index);
  VT_CHECK(out.start + text.size() == out.end, "paragraph ranges disagree with the paragraph's text");
  // What is shaped, spaced and hyphenated: the whole text, or its first part.
  std::string_view shaped = text;
  if (text.size() > part && makes_in_parts(props, text)) {
    std::size_t cut = part;
    while (cut < text.size() && !base::utf8::is_boundary(text, cut)) ++cut;
    // The cut moves forward to a character boundary: with a limit of 1000 inside a three-byte
    // character that starts at 999, it lands on 1002. If it reaches the end, the paragraph is made
    // whole.
    if (cut < text.size()) {
      shaped = text.substr(0, cut);
      out.partial = true;
    }
  }

  // The substitution context.
  const FrameSpec* frame = story.frames.empty() ? nullptr : &story.frames[std::min(where.frame, story.frames.size() - 1)];
  const std::optional<std::uint64_t> frame_page = frame ? frame->page : std::nullopt;
  // A reference into the result, so the context that shaping uses is also the one kept with the
  // paragraph.
  shape::SubstCtx& ctx = out.ctx;
  ctx.hidden_conditions = story.hidden_conditions;
  // A page name or section marker given in the options wins over the frame's.
  ctx.page_name = story.options.page_name ? story.options.page_name : frame ? frame->page_name : std::nullopt;
  ctx.section_marker = story.options.section_marker ? story.options.section_marker
                       : frame                      ? frame->section_marker
                                                    : std::nullopt;
  if (story.has_vars) {
    const std::optional<std::uint64_t> page = story.options.page ? story.options.page : frame_page;
    auto [it, fresh] = story.vars.try_emplace(page);
    // The values are worked out once for each distinct page, including the case of no known page,
    // and reused by later paragraphs on it.
    if (fresh) {
      it->second = std::make_shared<const std::vector<std::string>>(
          vars::values(document, page, story.options.running.get()));
      ++story.var_evaluations;
    }
    ctx.variables = *it->second;
  }
  if (!story.endnotes_before->empty()) {
    const doc::EndnoteOptions& eo = *document.endnote_options;
    // If the story's endnotes start at 5 and two come before this paragraph, its first mark is
    // labelled 7. The addition saturates, so a huge start cannot wrap round to small numbers.
    std::uint32_t n = base::saturating_add(document.endnote_start(text_story.id), (*story.endnotes_before)[index]);
    // Labels are keyed by the mark's story offset and cover the full text, even when only its
    // first part is shaped.
    for (std::size_t at : marks_in(text, out.start, doc::MarkKind::endnote)) {
      ctx.note_labels[at] = eo.label(n);
      n = base::saturating_add(n, std::uint32_t{1});
    }
  }
  if (!story.objects_before->empty()) {
    std::size_t k = (*story.objects_before)[index];
    for (std::size_t at : marks_in(text, out.start, doc::MarkKind::object)) {
      // A mark with no matching object gets no entry, yet is still counted, so the marks after it
      // keep their own indices.
      if (k < text_story.objects.size()) ctx.objects[at] = object_spec(*text_story.objects[k], k);
      ++k;
    }
  }
  if (story.has_xrefs) {
    ctx.xref_texts = xref::texts_in(document, text_story, out.start, out.end, story.options.xref.get());
  }
  if (notes != nullptr && notes->active()) notes->number_refs(document, out.start, out.end, frame_page, ctx);
  ctx.auto_tcy_digits = std::min(props.auto_tcy, shape::k_max_auto_tcy);
  ctx.auto_tcy_roman = props.auto_tcy_include_roman;
  ctx.rotate_roman = props.rotate_roman;
  ctx.vertical = frame && frame->vertical;

  // Shaping.
  out.drop_cap_end = drop_cap_range_end(text, out.start, props, ctx.vertical);
  // The whole context, including `vertical`, has to be set before this point, as the drop cap
  // range and the shaping both read it.
  const doc::AdvancedType& sup = document.settings.advanced_type;
  // Shapes from the text afresh, with `extra` as added style ranges. The nested-line passes call
  // it again once the ranges are known, so it must not depend on glyphs made earlier.
  const auto shape_with = [&](std::span<const overlay::Overlay> extra) {
    shape::ParaInput in{.story = text_story, .fonts = story.fonts, .styles = sheet, .base = base, .ctx = ctx};
    in.para = index;
    in.para_start = out.start;
    in.nested = props.nested_styles;
    in.greps = props.grep_styles;
    in.extra_overlays = extra;
    in.dropcap_end = out.drop_cap_end;
    in.dropcap_style = props.drop_cap_style;
    in.auto_leading = props.auto_leading;
    in.sup_size = sup.superscript_size;
    in.sup_position = sup.superscript_position;
    in.sub_size = sup.subscript_size;
    in.sub_position = sup.subscript_position;
    in.text_limit = shaped.size();
    ++out.shapings;
    return shape::shape_para(in, styles).glyphs;
  };
  std::vector<Glyph> glyphs = shape_with({});

  // Paragraph metrics and frame data.
  out.leading = leading_of(base, props.auto_leading);
  // With no glyphs to carry a leading, the line's height comes from the character format at the
  // paragraph's start.
  if (glyphs.empty()) {
    out.leading = leading_of(sheet.resolve_char(base, text_story.char_format_of(out.start)), props.auto_leading);
  }
  // Keeps the last face looked up, so a run of paragraphs in one font looks it up once. Family and
  // style are stored with it and must change together with the face.
  if (!story.cap_face || story.cap_family != base.font_family || story.cap_style != base.font_style) {
    story.cap_face = story.fonts.face(base.font_family, base.font_style);
    story.cap_family = base.font_family;
    story.cap_style = base.font_style;
  }
  out.cap_height = cap_height_in(*story.cap_face, base);
  const bool rtl = props.direction == doc::TextDirection::right_to_left;
  out.grid_increment = frame ? frame->grid_increment : 0.0;
  out.grid_align = props.grid_align == doc::GridAlign::all_lines && frame && frame->grid_in_use;
  // The start side is the right one in right-to-left text.
  out.start_indent = rtl ? props.right_indent : props.left_indent;
  out.tabs = props.tabs;
  const dropcap::Settings cap_settings{.end = out.drop_cap_end,
                                       .lines = props.drop_cap_lines,
                                       .leading = out.leading,
                                       .cap_height = out.cap_height,
                                       .tabs = out.tabs,
                                       .left_indent = out.start_indent,
                                       .align_left = props.drop_cap_align_left && !rtl,
                                       .grid = out.grid_align ? std::optional(out.grid_increment) : std::nullopt};
  const bool has_cap = out.drop_cap_end > out.start;

  // Nested line styles: break into the measure, style the lines, shape again while that changes.
  if (!props.nested_line_styles.empty() && frame != nullptr) {
    const std::size_t f = std::min(where.frame, story.frames.size() - 1);
    const std::span<const geom::Rect> cols =
        f < story.columns.size() ? std::span<const geom::Rect>(story.columns[f]) : std::span<const geom::Rect>{};
    // Without a frame or a column there are no lines to count, and the nested line styles are left
    // unapplied.
    if (const auto measure = measure_of(cols, where.column, props)) {
      const breaker::Spacing spacing = justify::spacing_for(props, text_story.optical_margin, base.size);
      std::vector<overlay::Overlay> previous;
      // Styling a line changes its glyph widths and so may move the breaks that decided the
      // styling. That need not settle, so the number of passes is bounded.
      for (std::size_t pass = 0; pass < k_max_nested_passes; ++pass) {
        // Splitting off the cap and spacing alter the glyphs, so each pass works on a copy and the
        // shaped result stays untouched.
        std::vector<Glyph> copy = glyphs;
        std::optional<dropcap::DropCap> cap;
        if (has_cap) cap = dropcap::split_drop_cap(copy, cap_settings);
        const Spaced spaced = space_and_hyphenate(copy, story, props, base, text, out.start, out.end, no_hyphens);
        const double first_extra = cap && cap->lines > 0 ? drop_cap_indent(*cap) : props.first_line_indent;
        const auto breaks = break_lines(
            breaker_for(copy, props, spacing), copy, spaced.hyph, spacing,
            [&](std::size_t k) { return pass_width(*measure, props, cap, k); },
            [&](double x, std::size_t k, std::size_t g) {
              const double pen = props.left_indent + (k == 0 ? first_extra : 0.0) + x;
              return justify::tab_advance(out.tabs, copy, g + 1, props.left_indent, pen);
            });
        std::vector<overlay::Overlay> ranges =
            nested_line_ranges(props.nested_line_styles, breaks, copy, out.start, out.end);
        // On the first pass `previous` is empty, so a paragraph in which no line takes a style is
        // not shaped again.
        if (ranges == previous) break;
        glyphs = shape_with(ranges);
        previous = std::move(ranges);
      }
    }
  }

  // The text colours paragraph rules may take.
  const auto with_text = [](const Glyph& g) { return g.text_len > 0; };
  // Looked up before the drop cap is split off and the label is put in front, so the colour is
  // that of the paragraph's own first text, cap included.
  const auto first_text = std::ranges::find_if(glyphs, with_text);
  const auto last_text = std::ranges::find_if(glyphs.rbegin(), glyphs.rend(), with_text);
  out.first_colour = colour_of(first_text == glyphs.end() ? nullptr : &*first_text, styles, base);
  out.last_colour = colour_of(last_text == glyphs.rend() ? nullptr : &*last_text, styles, base);

  // The cap is taken out before any label is prepended, so label glyphs cannot end up in it.
  if (has_cap) out.drop_cap = dropcap::split_drop_cap(glyphs, cap_settings);

  // The list label.
  std::optional<std::string> label;
  const bool empty = text.empty();
  switch (props.list_type) {
    case doc::ListType::numbers:
      // An empty paragraph neither shows nor uses up a number, and the list carries on after it.
      if (empty) break;
      if (props.list_name.empty()) {
        // The counter moves before the label is built, so the label shows this paragraph's own
        // number.
        carry.list.advance(props);
        label = props.number_label_in(carry.list.labels);
      } else if (index < story.named_labels.size() && story.named_labels[index]) {
        label = story.named_labels[index];
      } else {
        // A named list with no label on record for this paragraph shows the label for 1.
        label = props.number_label(1);
      }
      break;
    case doc::ListType::bullets:
      if (!empty) label = props.bullet_label();
      break;
    case doc::ListType::none:
      // A paragraph outside any list resets the counters, so numbering begins again after it.
      // Bulleted paragraphs do not come here and leave them alone.
      carry.list = {};
      break;
  }
  if (label) {
    const bool bullets = props.list_type == doc::ListType::bullets;
    const std::string& style = bullets ? props.bullet_char_style : props.number_char_style;
    doc::CharProps format = base;
    if (!style.empty() && style != "[None]") format = sheet.resolve_char(base, doc::CharFormat{style, {}});
    // The bullet's own font is applied after the character style, so it wins over the style's
    // font.
    if (bullets && !props.bullet_font.empty()) format.font_family = props.bullet_font;
    if (bullets && !props.bullet_font_style.empty()) format.font_style = props.bullet_font_style;
    // When the character style leaves the digits as the paragraph has them, the label follows the
    // digits of the paragraph's first character, so number and text match.
    if (format.digits == base.digits) {
      format.digits = sheet.resolve_char(base, text_story.char_format_of(out.start)).digits;
    }
    const std::size_t n = prepend_label(glyphs, *label, format, out.start, story.fonts, styles);
    out.label_glyphs = n;
    // Starts at the label's length, which means no tab. A label of two glyphs and a tab has n = 3
    // and ends with a label_tab of 2.
    out.label_tab = n;
    for (std::size_t i = 0; i < n; ++i) {
      if (glyphs[i].ch == U'\t') {
        out.label_tab = i;
        break;
      }
    }
    out.label_has_tab = out.label_tab < n;
    // Added to the paragraph's copy of the tab stops, and only when a label was made, so that the
    // label's tab has a stop to reach.
    if (n > 0) add_list_tab(out.tabs, props.list_tab);
    const doc::ListAlign align = bullets ? props.bullet_align : props.number_align;
    // Alignment moves what stands before the tab; with nothing there, or in right-to-left text,
    // the label stays left.
    out.label_align = out.label_tab > 0 && !rtl ? align : doc::ListAlign::left;
  }
  // The lead label goes before the story's first paragraph, ahead of any list label. The two then
  // count as one label without a tab, set left.
  if (index == 0 && story.options.lead_label) {
    const std::size_t n = prepend_label(glyphs, *story.options.lead_label, base, out.start, story.fonts, styles);
    out.label_glyphs += n;
    out.label_tab = out.label_glyphs;
    out.label_has_tab = false;
    out.label_align = doc::ListAlign::left;
  }

  out.box = parabox::ParaBox::of(document, props);

  // Done after the labels are in, so their glyphs get the same leading model and alignment as the
  // text.
  if (!doc::japanese(props.composer)) {
    for (Glyph& g : glyphs) {
      g.leading_model = doc::LeadingModel::roman;
      g.character_alignment = doc::CharacterAlignment::baseline;
    }
  }

  // Built from the final glyph sequence, labels included, because levels and mirroring have to
  // match the glyphs that are set.
  out.bidi_text = bidi_text(glyphs, shaped, out.start);
  out.levels = bidi::levels(out.bidi_text, rtl);
  bidi::resolve_mirroring(glyphs, out.levels);

  // Uses the shaped text and its end, so a part is not hyphenated or given languages beyond its
  // cut.
  Spaced spaced =
      space_and_hyphenate(glyphs, story, props, base, shaped, out.start, out.start + shaped.size(), no_hyphens);
  out.hyph = std::move(spaced.hyph);
  out.languages = std::move(spaced.languages);
  out.spacing = justify::spacing_for(props, text_story.optical_margin, base.size);

  // The end mark shows only before a line feed, in formatting that is neither deleted nor hidden.
  if (index + 1 < story.ranges.size()) {
    // The line feed's own formatting decides, read just after the paragraph's text; it may differ
    // from that of the last character.
    const doc::CharProps after = sheet.resolve_char(base, text_story.format_after(out.end));
    out.end_visible = after.change != doc::ChangeMark::deleted &&
                      (after.conditions.empty() || !document.conditions_hide(after.conditions));
    if (out.end_visible) out.end_leading = leading_of(after, props.auto_leading);
  }
  if (out.partial) {
    // The glyphs of the part's last text, and of the word reaching into it, may come out otherwise
    // once the rest follows.
    const std::uint64_t keep_below = out.start + shaped.size() - std::min(shaped.size(), k_part_margin);
    std::size_t n = glyphs.size();
    while (n > 0 && glyphs[n - 1].text_start >= keep_below) --n;
    while (n > 0 && glyphs[n - 1].is_letter()) --n;
    // Glyphs and hyphenation flags are cut to the same length. bidi_text stays uncut, since
    // levels_settled needs the characters after the kept glyphs.
    glyphs.erase(glyphs.begin() + static_cast<std::ptrdiff_t>(n), glyphs.end());
    out.hyph.resize(n);
  }
  out.glyphs = std::move(glyphs);
  return result;
}

}  // namespace

// A part will do only if later text cannot change what comes before it. GREP and nested line
// styles work over the whole paragraph, and a tab that is not left-aligned depends on the text
// after it; such stops do no harm in text without tabs.
bool makes_in_parts(const doc::ParaProps& props, std::string_view text) noexcept {
  return props.grep_styles.empty() && props.nested_line_styles.empty() && !props.paragraph_gyoudori &&
         props.span_columns.kind == doc::SpanColumnsKind::single &&
         (std::ranges::all_of(props.tabs, [](const doc::TabStop& t) { return t.align == doc::TabAlign::left; }) ||
          text.find('\t') == std::string_view::npos);
}

std::unique_ptr<PreparedPara> prepare(StoryPrep& story, std::size_t index, Where where,
                                      std::span<const std::uint64_t> no_hyphens, Carry& carry, notes::Notes& notes,
                                      StyleTable& styles, std::size_t part) {
  constexpr std::size_t whole = std::numeric_limits<std::size_t>::max();
  // Short paragraphs go straight to a whole run. An index past the end does too, and is caught by
  // the check in prepare_with.
  if (part == whole || index >= story.ranges.size() || story.ranges[index].end - story.ranges[index].start <= part)
    return prepare_with(story, index, where, no_hyphens, carry, &notes, styles, whole);
  // The first run advances the list counters and note numbers. Both are saved so that a second run
  // starts from the same state; otherwise a paragraph numbered 4 would come out as 5.
  const Carry carried = carry;
  const notes::NotesState numbered = notes.save();
  auto p = prepare_with(story, index, where, no_hyphens, carry, &notes, styles, part);
  // A table, a paragraph made whole after all, or a part whose levels are settled is final.
  // Anything else is made again in full.
  if (!p || !p->partial || levels_settled(*p)) return p;
  carry = carried;
  notes.restore(numbered);
  return prepare_with(story, index, where, no_hyphens, carry, &notes, styles, whole);
}

// The prepared paragraph itself is thrown away. What stays is the work left in `story` and
// `styles`, such as variable values and the last cap face. `carry` moves on as in a real
// preparation, while note numbers are not touched and no hyphens are suppressed.
void prepare_ahead(StoryPrep& story, std::size_t index, Where where, Carry& carry, StyleTable& styles) {
  (void)prepare_with(story, index, where, {}, carry, nullptr, styles, k_part_bytes);
}

}  // namespace vt::compose::prep
