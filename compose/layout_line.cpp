/*
 * Turns one line's shaped glyphs into placed glyphs with final x positions. layout_line works on
 * its own copy of the glyphs: it first settles their advances (edges, hyphen, tabs), then gathers
 * extra widths and scales in arrays parallel to that copy, and only then walks a pen along the
 * line. After the reordering, a logical glyph is found through the slot table, since the placed
 * glyphs may stand in another order. A list of x offsets grows in step with the placed glyphs up
 * to the ruby call, so a step that adds a glyph before then must add an offset too.
 */
#include "compose/layout_line.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/fault.h"
#include "base/utf8.h"
#include "compose/justify.h"
#include "compose/line_metrics.h"
#include "compose/line_rules.h"
#include "compose/mojikumi.h"
#include "compose/para_shape.h"
#include "compose/shaping.h"
#include "doc/para_attrs.h"

namespace vt::compose {

using shape::Glyph;

namespace {

constexpr char32_t k_right_indent_tab = 0xE006;
constexpr char32_t k_tatweel = 0x0640;
// Bounds the repeats within one tab, so that a very narrow leader across a wide tab cannot flood
// the line with glyphs.
constexpr std::size_t k_max_leader_copies = 2000;

bool is_tab(char32_t ch) noexcept { return ch == U'\t' || ch == k_right_indent_tab; }

// The list holds no ordinary space, so this is no test for a visible shape; visible_edge deals
// with spaces itself.
bool inked(char32_t ch) noexcept {
  switch (ch) {
    case U'\t':
    case U'\n':
    case 0xE005:
    case 0xE006:
    case 0xE009:
    case 0x00AD:
    case 0x2060: return false;
    default: return !breaker::is_forced(ch);
  }
}

// The glyph that starts or ends the visible line: a tab, or a positive advance that is no space.
bool visible_edge(const Glyph& g) noexcept { return is_tab(g.ch) || (g.advance > 0 && !g.is_space()); }

double width_of(std::span<const Glyph> glyphs) {
  double w = 0;
  for (const Glyph& g : glyphs) w += g.advance;
  return w;
}

// Takes the stops in list order, so they must be sorted by position for the result to be the
// nearest. The margin keeps a pen that stands on a stop from choosing it again: at pen 72.0 a stop
// at 72.005 is passed over.
const doc::TabStop* first_stop_beyond(std::span<const doc::TabStop> stops, double pen) {
  for (const doc::TabStop& t : stops)
    if (t.position > pen + 0.01) return &t;
  return nullptr;
}

int joining(char32_t ch) { return u_getIntPropertyValue(UChar32(ch), UCHAR_JOINING_TYPE); }

bool arabic_letter(char32_t ch) {
  // The Arabic script starts at U+0600: most text needs no property lookup.
  if (ch < 0x0600) return false;
  // ICU reads this status before it works and gives up if it already holds an error, so it has to
  // start at U_ZERO_ERROR.
  UErrorCode status = U_ZERO_ERROR;
  return u_isalpha(UChar32(ch)) && uscript_getScript(UChar32(ch), &status) == USCRIPT_ARABIC;
}

// Joining types are named by visual side. In right-to-left text the next letter stands to the
// left, so a letter joins it when it is dual or left joining: beh (U+0628) passes, alef (U+0627)
// is right joining and fails.
bool joins_following(char32_t ch) {
  if (!arabic_letter(ch)) return false;
  const int jt = joining(ch);
  return jt == U_JT_DUAL_JOINING || jt == U_JT_LEFT_JOINING;
}

// The mirror case: the preceding letter stands to the right, so alef passes here though it fails
// joins_following.
bool joins_preceding(char32_t ch) {
  if (!arabic_letter(ch)) return false;
  const int jt = joining(ch);
  return jt == U_JT_DUAL_JOINING || jt == U_JT_RIGHT_JOINING;
}

// Lam and alef are written as one ligature, which leaves no stroke between them to lengthen.
bool lam_alef(char32_t a, char32_t b) noexcept {
  return a == 0x0644 && (b == 0x0622 || b == 0x0623 || b == 0x0625 || b == 0x0627);
}

bool seen_family(char32_t ch) noexcept { return ch >= 0x0633 && ch <= 0x0636; }

// Both glyphs must share a face because the tatweel that fills the gap is drawn from the first
// one's face. A face without a tatweel (glyph 0) gives no insertion points.
bool kashida_pair(const Glyph& a, const Glyph& b) {
  return a.face == b.face && a.allow_kashidas && b.allow_kashidas && joins_following(a.ch) &&
         joins_preceding(b.ch) && !lam_alef(a.ch, b.ch) && a.face->glyph_for(k_tatweel) != 0;
}

// Shares `amount` equally among capacities, none taking more than its own.
std::vector<double> share_equally(std::span<const double> capacity, double amount) {
  // Serving the smallest capacity first lets whatever it cannot take raise the later shares, so
  // one pass is enough. Capacities 2, 10, 10 and amount 18: the first share is 6 but only 2 is
  // taken, then 16 / 2 = 8 goes to each of the others. An amount above the total capacity is not
  // fully handed out, which is why the caller caps it.
  std::vector<std::size_t> order(capacity.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return capacity[a] < capacity[b]; });
  std::vector<double> out(capacity.size(), 0.0);
  double left = amount;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const double share = left / double(order.size() - k);
    out[order[k]] = std::fmin(share, capacity[order[k]]);
    left -= out[order[k]];
  }
  return out;
}

// The bidi class of a glyph's character, read from the bidi text where the glyph has some.
UCharDirection bidi_class(const Glyph& g, std::string_view text) {
  char32_t ch = g.ch;
  if (g.bidi_start < text.size() && g.bidi_end > g.bidi_start) ch = base::utf8::decode(text, g.bidi_start).code_point;
  return u_charDirection(UChar32(ch));
}

// Characters the line rule resets along with white space before a separator or the line's end.
bool resets_with_space(UCharDirection d) noexcept {
  // Isolates and embedding controls must not stop the scan in visual_clusters, or a space in front
  // of one at the line's end would keep the level of its run.
  switch (d) {
    case U_WHITE_SPACE_NEUTRAL:
    case U_FIRST_STRONG_ISOLATE:
    case U_LEFT_TO_RIGHT_ISOLATE:
    case U_RIGHT_TO_LEFT_ISOLATE:
    case U_POP_DIRECTIONAL_ISOLATE:
    case U_BOUNDARY_NEUTRAL:
    case U_LEFT_TO_RIGHT_EMBEDDING:
    case U_RIGHT_TO_LEFT_EMBEDDING:
    case U_LEFT_TO_RIGHT_OVERRIDE:
    case U_RIGHT_TO_LEFT_OVERRIDE:
    case U_POP_DIRECTIONAL_FORMAT: return true;
    default: return false;
  }
}

// `line_start` is where the line's text starts, which the placed glyph's position counts from.
PlacedGlyph placed_from(const Glyph& g, std::uint64_t line_start) {
  PlacedGlyph p;
  p.face = g.face;
  // Y grows downwards, as in the drop cap box whose top is baseline less ascent, so a positive
  // baseline shift is subtracted to raise the glyph.
  p.y = g.y_offset - g.baseline_shift;
  p.advance = g.advance;
  p.scale_x = g.font_scale;
  p.scale_y = g.font_scale_v;
  // Both positions are unsigned, so the glyph must not start before line_start: text at 1205 in a
  // line starting at 1200 gives 5.
  p.line_offset = static_cast<std::uint32_t>(g.text_start - line_start);
  p.text_len = static_cast<std::uint32_t>(g.text_len);
  if (g.tcy || g.replacement) {
    if (g.tcy) p.set_tcy(Tcy{g.tcy->dx, g.tcy->dy, g.tcy->em});
    p.set_label(g.replacement);
  }
  // The recorded character is the source one where the glyph has it, while `inked` below is judged
  // on the glyph's own character; the two may differ.
  p.ch = g.source_ch != 0 ? g.source_ch : g.ch;
  p.glyph = g.glyph;
  p.style = g.style;
  p.inked = inked(g.ch);
  p.upright = g.upright;
  return p;
}

// The leader text shaped in the tab's face: glyphs placed from x = 0, and the total width.
struct Leader {
  std::vector<PlacedGlyph> glyphs;
  std::vector<double> x_offsets;
  double width = 0;
};

Leader shape_leader(const PlacedGlyph& tab, std::string_view text) {
  Leader out;
  // The pen is the result's width itself, so it holds the total advance when the loop ends and
  // stays 0 if shaping yields no glyphs, a case layout_line then skips.
  double& pen = out.width;
  for (const shape::ShapedGlyph& s : shape::shape(*tab.face, text, {})) {
    PlacedGlyph p;
    p.face = tab.face;
    p.scale_x = tab.scale_x;
    p.scale_y = tab.scale_y;
    const double x_offset = s.x_offset * tab.scale_x;
    p.x = pen + x_offset;
    p.y = tab.y - s.y_offset * std::fabs(tab.scale_y);
    p.advance = s.x_advance * tab.scale_x;
    p.glyph = s.glyph;
    // Each leader glyph passes for the tab it fills: it takes the tab's character and line offset
    // but a text length of 0, so it claims no text of its own.
    p.ch = U'\t';
    p.style = tab.style;
    p.inked = true;
    p.line_offset = tab.line_offset;
    p.text_len = 0;
    pen += p.advance;
    out.glyphs.push_back(std::move(p));
    out.x_offsets.push_back(x_offset);
  }
  return out;
}

}  // namespace

TabLayout layout_tabs(std::span<Glyph> line, const doc::ParaProps& para, double pen, double right_edge) {
  return layout_tabs(line, para, para.tabs, pen, right_edge);
}

// Walks the line with a running pen, since a tab's advance depends on where the glyphs before it
// end. The advances are written into the glyphs, so other widths must be settled first;
// layout_line therefore adds the hyphen before calling this.
TabLayout layout_tabs(std::span<Glyph> line, const doc::ParaProps& para, std::span<const doc::TabStop> stops, double pen,
                      double right_edge) {
  TabLayout out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    Glyph& g = line[i];
    if (g.ch == U'\t') {
      const doc::TabStop* stop = first_stop_beyond(stops, pen);
      // The left indent acts as a stop of its own when it lies between the pen and the next real
      // stop. With the pen at 10, the indent at 36 and a stop at 72 this is true, and the leader
      // and alignment of the stop at 72 are not applied.
      const bool to_indent =
          stop ? (para.left_indent > pen + 0.01 && para.left_indent < stop->position) : true;
      g.advance = justify::tab_advance(stops, line, i + 1, para.left_indent, pen);
      if (stop && !to_indent) {
        if (!stop->leader.empty()) out.leaders.push_back({i, stop->leader});
        if (stop->align != doc::TabAlign::left) out.blocks_justification = true;
      }
      out.after_last_tab = i + 1;
    } else if (g.ch == k_right_indent_tab) {
      // Takes the room left after the glyphs behind the tab, so that they end at right_edge: pen
      // 100, edge 300 and 40 of following text give 160. When the rest is already too wide the tab
      // gets 0 instead of moving the pen backwards.
      g.advance = std::fmax(right_edge - pen - width_of(line.subspan(i + 1)), 0.0);
      const doc::TabStop* inside = nullptr;
      // The loop runs on without a break, so the last stop in the list at or before the right edge
      // supplies the leader; its position and alignment play no part.
      for (const doc::TabStop& t : stops)
        if (t.position <= right_edge) inside = &t;
      if (inside && !inside->leader.empty()) out.leaders.push_back({i, inside->leader});
      out.blocks_justification = true;
      out.after_last_tab = i + 1;
    }
    pen += g.advance;
  }
  return out;
}

double word_space_ratio(std::span<const Glyph> line, std::span<const double> extra) {
  VT_CHECK(extra.size() == line.size(), "one extra width per glyph of the line");
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const Glyph& g = line[i];
    if ((g.ch == U' ' || g.ch == 0x00A0) && g.space_width > 0) {
      // A space of width 3 with advance 3 and 1.5 of extra counts as 1.5, so 1 means unstretched.
      sum += (g.advance + extra[i]) / g.space_width;
      ++n;
    }
  }
  return n == 0 ? 1.0 : sum / double(n);
}

std::vector<std::size_t> kashida_points(std::span<const Glyph> line, std::size_t from) {
  std::vector<std::size_t> out;
  // The word's chosen glyph, if `has_choice`: a value with a flag, as GCC 12 warns of an
  // optional's payload here as unset.
  std::size_t chosen = 0;
  bool has_choice = false;
  // Called at each space and once more after the loop, as the last word has no space behind it.
  auto end_word = [&] {
    if (has_choice) out.push_back(chosen);
    has_choice = false;
  };
  for (std::size_t i = from; i < line.size(); ++i) {
    if (line[i].is_justify_space()) {
      end_word();
      continue;
    }
    if (i + 1 >= line.size() || !kashida_pair(line[i], line[i + 1])) continue;
    // A later candidate normally replaces an earlier one. A chosen seen at index 2 holds against a
    // beh at 5 but gives way to a sad at 6.
    if (has_choice && seen_family(line[chosen].ch) && !seen_family(line[i].ch)) continue;
    chosen = i;
    has_choice = true;
  }
  end_word();
  return out;
}

std::vector<std::size_t> visual_clusters(std::span<const Glyph> line, std::string_view bidi_text,
                                         std::span<const std::uint8_t> levels, std::uint8_t base,
                                         std::vector<bool>& odd) {
  // Clusters: consecutive glyphs of one text position (list-label glyphs apart from the text).
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < line.size(); ++i)
    if (i == 0 || line[i].text_start != line[i - 1].text_start || line[i].list_label != line[i - 1].list_label)
      starts.push_back(i);
  const std::size_t n = starts.size();
  std::vector<UBiDiLevel> lv(n);
  std::vector<UCharDirection> cls(n);
  for (std::size_t c = 0; c < n; ++c) {
    const Glyph& g = line[starts[c]];
    // List-label glyphs, and glyphs whose bidi start lies beyond the levels, have no resolved
    // level and take the paragraph's.
    lv[c] = !g.list_label && g.bidi_start < levels.size() ? levels[g.bidi_start] : base;
    cls[c] = bidi_class(g, bidi_text);
  }
  // The line rule: separators take the paragraph level, and so does white space before them or at
  // the line's end. Levels resolved for the whole paragraph know nothing of where the line ends.
  bool trailing = true;
  for (std::size_t c = n; c-- > 0;) {
    if (cls[c] == U_SEGMENT_SEPARATOR || cls[c] == U_BLOCK_SEPARATOR) {
      lv[c] = base;
      // A separator opens a new stretch, so spaces before a tab are reset even when text follows
      // the tab.
      trailing = true;
    } else if (trailing && resets_with_space(cls[c])) {
      lv[c] = base;
    } else {
      trailing = false;
    }
  }
  // Maps display place to logical cluster. Levels 0, 1, 1, 0 give 0, 2, 1, 3. Only whole clusters
  // move; the glyphs inside one keep their order, so a letter and its marks stay together.
  std::vector<std::int32_t> map(n);
  if (n > 0) ubidi_reorderVisual(lv.data(), std::int32_t(n), map.data());
  odd.assign(line.size(), false);
  for (std::size_t c = 0; c < n; ++c) {
    const std::size_t end = c + 1 < n ? starts[c + 1] : line.size();
    for (std::size_t i = starts[c]; i < end; ++i) odd[i] = (lv[c] & 1) != 0;
  }
  std::vector<std::size_t> out(n);
  for (std::size_t v = 0; v < n; ++v) out[v] = starts[std::size_t(map[v])];
  return out;
}

LineResult layout_line(const LineInput& in, const Annotators& annotators, Line& line) {
  VT_CHECK(in.para != nullptr && in.spacing != nullptr, "line layout needs the paragraph and its settings");
  const doc::ParaProps& para = *in.para;
  const breaker::Spacing& spacing = *in.spacing;
  // Room for the hyphen, so that adding it copies no glyph again.
  std::vector<Glyph> gl;
  gl.reserve(in.glyphs.size() + 1);
  gl.assign(in.glyphs.begin(), in.glyphs.end());
  LineResult result;

  // 1. CJK line edges and character alignment to the line's reference glyph.
  mojikumi::edges(gl);
  if (const auto ref = reference_glyph(gl)) {
    // Copied by value because the loop changes the baseline shift of each glyph, the reference
    // among them; a reference into gl would hand an altered shift to the glyphs after it.
    const Glyph reference = gl[*ref];
    for (Glyph& g : gl) g.baseline_shift += cjk_alignment_shift(g, reference);
  }
  // 2. The hyphen.
  if (in.hyphenated && !gl.empty()) gl.push_back(shape::hyphen_after(gl.back()));

  // 3. Hanging punctuation.
  double left_hang = 0, right_hang = 0, hang_amount = 0;
  if (const auto first = std::find_if(gl.begin(), gl.end(), visible_edge); first != gl.end())
    left_hang = breaker::hang_left(*first, spacing);
  // The search runs after the hyphen was appended, so a hyphenated line is judged by its hyphen
  // and not by the letter before it. Spaces at the end are passed over, and a line of nothing but
  // spaces keeps all three amounts at 0.
  if (const auto last = std::find_if(gl.rbegin(), gl.rend(), visible_edge); last != gl.rend()) {
    right_hang = breaker::hang_right(*last, spacing);
    hang_amount = last->hang;
  }

  // 4. Tabs. Positions are measured from x0; a right-indent tab pushes the rest to the right edge.
  double available = (in.x1 - in.x0) - in.left_indent - in.right_indent;
  const bool regular_hang = para.kinsoku_hang == doc::KinsokuHang::regular;
  // Regular hang is granted only as far as the line overflows, which depends on the tab advances
  // still to be set. So a right-indent tab counts on the optical hang alone here.
  const double right_room = regular_hang ? right_hang : std::fmax(right_hang, hang_amount);
  const double pen0 = in.left_indent - left_hang;
  result.tabs = layout_tabs(gl, para, in.tabs ? std::span<const doc::TabStop>(*in.tabs) : std::span<const doc::TabStop>(para.tabs),
                            pen0, in.left_indent + available + right_room);
  const std::size_t from = result.tabs.after_last_tab;

  // 5. Optical margin and hanging punctuation widen the measure.
  const double total = width_of(gl);
  if (para.kinsoku_hang != doc::KinsokuHang::none || spacing.hang_punctuation) {
    // With a hang of 6, a total of 204 and 200 available, regular hang allows 4, just enough to
    // fit; other settings allow the full 6. The larger of this and the optical hang is added, not
    // their sum, since both belong to the same last glyph.
    const double allowance =
        regular_hang ? std::fmin(hang_amount, std::fmax(total - available, 0.0)) : hang_amount;
    available += left_hang + std::fmax(right_hang, allowance);
  }

  // 6. Justification or alignment.
  doc::Align align = para.align;
  // The spine is at the right edge of a left-hand page.
  if (align == doc::Align::towards_spine) align = in.left_page ? doc::Align::right : doc::Align::left;
  if (align == doc::Align::away_from_spine) align = in.left_page ? doc::Align::left : doc::Align::right;
  const bool justify = doc::is_justified(align) && !result.tabs.blocks_justification && !in.forced_break &&
                       (!in.last_line || align == doc::Align::fully_justified);
  result.justified = justify;
  double slack = available - total;
  // Both run parallel to gl, and a glyph ends up with advance * scale + extra. The tail spans view
  // the same storage from behind the last tab, so that justification leaves text before it in
  // place; gl, extra and scale must not grow while these spans are in use.
  std::vector<double> extra(gl.size(), 0.0), scale(gl.size(), 1.0);
  const std::span<Glyph> tail = std::span<Glyph>(gl).subspan(from);
  const std::span<double> tail_extra = std::span<double>(extra).subspan(from);
  const std::span<double> tail_scale = std::span<double>(scale).subspan(from);
  std::vector<std::pair<std::size_t, double>> kashidas;
  double offset = 0;
  if (justify) {
    // d. Kashidas.
    if (slack > 0 && para.kashidas && para.arabic_justification != "DefaultJustification") {
      const std::vector<std::size_t> points = kashida_points(gl, from);
      std::vector<double> capacity;
      // Each kashida may be at most one and a half times the glyph's size, 18 at size 12. What the
      // kashidas take is subtracted from the slack, so the spacing steps below only fill the
      // remainder.
      for (std::size_t i : points) capacity.push_back(1.5 * gl[i].size);
      const double room = std::accumulate(capacity.begin(), capacity.end(), 0.0);
      const std::vector<double> shares = share_equally(capacity, std::fmin(slack, room));
      for (std::size_t k = 0; k < points.size(); ++k) {
        if (!(shares[k] > 0)) continue;
        extra[points[k]] += shares[k];
        kashidas.emplace_back(points[k], shares[k]);
        slack -= shares[k];
      }
    }
    // e. Japanese spacing first.
    if (!(slack < 0 && spacing.kinsoku_type == 3)) slack = mojikumi::distribute(tail, tail_extra, slack);
    // f, g. Word and letter spacing and glyph scaling.
    std::vector<std::size_t> spaces;
    // These indices count from the start of the tail, matching the spans handed to distribute, not
    // from the start of gl.
    for (std::size_t i = 0; i < tail.size(); ++i)
      if (justifiable(tail[i])) spaces.push_back(i);
    if (!spaces.empty()) {
      justify::distribute(tail, spaces, spacing, tail_extra, tail_scale, slack);
    } else if (slack < 0) {
      // A line too long and without a space to shrink is still squeezed, with an empty list of
      // spaces. A last line or a single glyph is left as it is.
      if (tail.size() > 1 && !in.last_line) justify::distribute(tail, {}, spacing, tail_extra, tail_scale, slack);
    } else if (slack > 0) {
      double lead = 0;
      // Room is left but there is no space to widen. A slack of 12 moves the word by 6 when
      // centred and by 12 when right aligned, or adds 2 to each of six glyphs when fully
      // justified; otherwise the word stays flush left.
      switch (para.single_word_justify) {
        case doc::Align::center: lead = slack / 2; break;
        case doc::Align::right: lead = slack; break;
        case doc::Align::fully_justified:
          for (double& e : tail_extra) e += slack / double(tail_extra.size());
          break;
        default: break;
      }
      // Behind a tab the shift is added to the tab's own width, so the text before it stays put;
      // without a tab the whole line moves through the offset.
      if (from > 0) {
        extra[from - 1] += lead;
      } else {
        offset = lead;
      }
    }
  } else {
    // h. Alignment.
    if (align == doc::Align::center || align == doc::Align::center_justified) offset = slack / 2;
    if (align == doc::Align::right || align == doc::Align::right_justified) offset = slack;
    // An overfull line has negative slack. The clamp keeps its start at the left edge, so it runs
    // over on the right only.
    offset = std::fmax(offset, 0.0);
  }
  result.offset = offset;

  // 7. The word-space ratio and the spacing class.
  line.word_spacing = word_space_ratio(gl, extra);
  line.hj_level = justify::spacing_class(line.word_spacing, para.word_space_min, para.word_space_max);

  // 8. Placed glyphs. `box[i]` is where glyph i's room starts and `room[i]` its width; a kashida
  // point's glyph stands at the end of its room, the gap in front of it.
  const double start = in.x0 + in.left_indent - left_hang + offset;
  std::vector<PlacedGlyph> placed;
  // Each placed glyph's offset from its pen position, for the annotators.
  std::vector<double> offsets;
  // And for the spaces after the break, added below.
  placed.reserve(gl.size() + in.trailing.size());
  offsets.reserve(gl.size() + in.trailing.size());
  std::vector<double> box(gl.size()), room(gl.size());
  std::vector<double> kashida_at(gl.size(), 0.0);
  for (const auto& [i, w] : kashidas) kashida_at[i] = w;
  double pen = start;
  for (std::size_t i = 0; i < gl.size(); ++i) {
    const Glyph& g = gl[i];
    PlacedGlyph p = placed_from(g, line.start);
    p.advance = g.advance * scale[i] + extra[i];
    p.scale_x = g.font_scale * scale[i];
    const double x_offset = g.x_offset * scale[i];
    box[i] = pen;
    room[i] = p.advance;
    // The kashida's width is already part of the room, through `extra`. With an advance of 6 and a
    // kashida of 4 the room is 10, and the glyph stands at pen + 4 with advance 6. In
    // right-to-left text the next letter is on the left, so the gap has to be on that side. The
    // pen moves by the room, not by the reduced advance.
    p.x = pen + x_offset + kashida_at[i];
    p.advance -= kashida_at[i];
    pen += room[i];
    placed.push_back(std::move(p));
    offsets.push_back(x_offset);
  }
  double content_end = pen;

  // 9. Right-to-left runs into display order. Only the line's own levels are read: a line of a
  // left-to-right paragraph whose levels are all even keeps its logical order, while in a
  // right-to-left paragraph the line rule may move white space at the line's end whatever the rest.
  const std::uint8_t base = para.direction == doc::TextDirection::right_to_left ? 1 : 0;
  bool reorder = !in.levels.empty() && base != 0;
  for (std::size_t i = 0; i < gl.size() && !reorder && !in.levels.empty(); ++i) {
    if (gl[i].list_label || gl[i].bidi_start >= in.levels.size()) continue;
    ++result.levels_read;
    reorder = (in.levels[gl[i].bidi_start] & 1) != 0;
  }
  // Maps a logical glyph index to its place in `placed`, the identity unless the line is
  // reordered. It holds only while nothing is put in front of the glyphs, so leaders, kashidas and
  // the label must be done before the drop cap is inserted.
  std::vector<std::size_t> slot(gl.size());
  std::iota(slot.begin(), slot.end(), 0);
  if (reorder && !gl.empty()) {
    std::vector<bool> odd;
    const std::vector<std::size_t> order = visual_clusters(gl, in.bidi_text, in.levels, base, odd);
    result.levels_read += order.size();
    std::vector<std::size_t> cluster_end(gl.size());
    // Runs backwards so that each glyph takes its cluster's end from the next one. The test must
    // match the one in visual_clusters, or glyphs would be dropped or placed twice.
    for (std::size_t k = gl.size(); k-- > 0;) {
      const bool joined = k + 1 < gl.size() && gl[k + 1].text_start == gl[k].text_start &&
                          gl[k + 1].list_label == gl[k].list_label;
      cluster_end[k] = joined ? cluster_end[k + 1] : k + 1;
    }
    std::vector<PlacedGlyph> visual;
    visual.reserve(placed.size());
    std::vector<double> voffsets, vbox, vroom;
    voffsets.reserve(placed.size());
    double x = start;
    for (std::size_t c : order) {
      // One distance serves the whole cluster, which keeps its glyphs' relative positions: a
      // cluster whose room began at 50 and is now shown at 20 moves by -30.
      const double moved = x - box[c];
      for (std::size_t i = c; i < cluster_end[c]; ++i) {
        PlacedGlyph p = placed[i];
        p.x += moved;
        p.rtl = odd[i];
        slot[i] = visual.size();
        vbox.push_back(box[i] + moved);
        vroom.push_back(room[i]);
        x += room[i];
        visual.push_back(std::move(p));
        voffsets.push_back(offsets[i]);
      }
    }
    // The parallel arrays change to display order together, so from here on `box` and `room` are
    // also read through `slot`.
    placed = std::move(visual);
    offsets = std::move(voffsets);
    box = std::move(vbox);
    room = std::move(vroom);
  }
  // Taken before leaders and kashidas are appended, so that the label step compares its count with
  // the line's own glyphs.
  const std::size_t line_glyphs = placed.size();

  // 10. Tab leaders, aligned to multiples of their width from the line's left edge.
  for (const TabLeader& leader : result.tabs.leaders) {
    const std::size_t t = slot[leader.glyph];
    const PlacedGlyph tab = placed[t];
    const Leader shaped = shape_leader(tab, leader.text);
    const double w = shaped.width;
    const double x = box[t], a = room[t];
    // A leader wider than its tab draws nothing, and the lower bound keeps the division below away
    // from zero.
    if (!(w > 0.01 && w <= a)) continue;
    // Starting at a multiple of the width lines up equal leaders on successive lines. With x0 at
    // 0, width 5 and a tab from 12 to 30, copies stand at 15, 20 and 25.
    double at = in.x0 + w * std::ceil((x - in.x0) / w);
    for (std::size_t copies = 0; at + w <= x + a + 0.01 && copies < k_max_leader_copies; ++copies, at += w)
      for (std::size_t j = 0; j < shaped.glyphs.size(); ++j) {
        PlacedGlyph p = shaped.glyphs[j];
        p.x += at;
        placed.push_back(std::move(p));
        offsets.push_back(shaped.x_offsets[j]);
      }
  }

  // 11. Kashidas, a little wider than their gap so that they join.
  for (const auto& [i, w] : kashidas) {
    // The reference is good only until the push_back below, which may move the storage; the copy
    // is made first and the host is not read after it.
    const PlacedGlyph& host = placed[slot[i]];
    PlacedGlyph k = host;
    k.clear_extra();
    k.glyph = host.face->glyph_for(k_tatweel);
    const double units = host.face->advance(k.glyph);
    // The bar reaches 0.2 past the gap on both sides: a gap of 4 gets a bar of 4.4, and scale_x
    // stretches the tatweel to that width.
    k.x = box[slot[i]] - 0.2;
    k.advance = w + 0.4;
    k.scale_x = units > 0 ? (w + 0.4) / units : 0.0;
    k.ch = k_tatweel;
    k.text_len = 0;
    k.inked = true;
    placed.push_back(std::move(k));
    offsets.push_back(0);
  }

  // 12. The list label: right or centre aligned on the label's start.
  if (in.label && in.first_line && in.label->aligned && line_glyphs >= in.label->count) {
    double w = 0;
    for (std::size_t i = 0; i < in.label->count; ++i) w += placed[slot[i]].advance;
    // A label 20 wide moves by -20 when right aligned, so that it ends where it would have begun,
    // and by -10 when centred.
    const double shift = in.label->right ? -w : -w / 2;
    // With a tab only the label moves and the text stays at its stop. Without one the text must
    // follow the label, so everything placed so far moves, and the content end with it.
    if (in.label->has_tab) {
      for (std::size_t i = 0; i < in.label->count; ++i) placed[slot[i]].x += shift;
    } else {
      for (PlacedGlyph& p : placed) p.x += shift;
      content_end += shift;
    }
  }

  // 13. Warichu.
  result.content_width = content_end - start;
  if (annotators.warichu) {
    // Must run before the trailing spaces are placed, since they start at the content end that
    // this change moves.
    const double change = annotators.warichu(placed, offsets);
    result.content_width += change;
    content_end += change;
  }

  // 14. The spaces after the break, for the caret to stand behind.
  const bool rtl_glyphs = std::any_of(placed.begin(), placed.end(), [](const PlacedGlyph& p) { return p.rtl; });
  if (para.direction == doc::TextDirection::left_to_right && !rtl_glyphs) {
    // A separate pen, so that the trailing spaces count neither in the content width nor in the
    // line's end_x.
    double x = content_end;
    for (const Glyph& g : in.trailing) {
      if (!g.is_space()) continue;
      PlacedGlyph p = placed_from(g, line.start);
      p.x = x + g.x_offset;
      x += g.advance;
      placed.push_back(std::move(p));
      offsets.push_back(g.x_offset);
    }
  }

  // 15. The drop cap, in front of the line's glyphs.
  line.drop_cap.reset();
  if (in.first_line && in.drop_cap) {
    const dropcap::DropCap& dc = *in.drop_cap;
    const bool rtl = para.direction == doc::TextDirection::right_to_left;
    // Uses the paragraph's own indents, because the line's indents already include the room made
    // for the cap.
    const double left = rtl ? in.x1 - para.right_indent - dc.width : in.x0 + para.left_indent - dc.bearing;
    std::vector<PlacedGlyph> cap;
    std::vector<double> cap_offsets;
    // Right to left, the pen starts at the cap's right edge and steps back before each glyph is
    // placed; left to right, it advances after each.
    double x = rtl ? left + dc.width : left;
    for (const Glyph& g : dc.glyphs) {
      PlacedGlyph p = placed_from(g, line.start);
      p.y += dc.baseline_offset;
      if (rtl) x -= g.advance;
      p.x = x + g.x_offset;
      p.rtl = rtl;
      if (!rtl) x += g.advance;
      cap.push_back(std::move(p));
      cap_offsets.push_back(g.x_offset);
    }
    // The offsets are inserted at the same place, so both lists still pair up. Every earlier index
    // shifts, and `slot`, `box` and `room` no longer apply.
    placed.insert(placed.begin(), cap.begin(), cap.end());
    offsets.insert(offsets.begin(), cap_offsets.begin(), cap_offsets.end());
    const double cap_baseline = line.baseline + dc.baseline_offset;
    DropCap block;
    // The smaller y is the higher edge. With baseline 100, ascent 10, cap baseline 124 and cap
    // height 36, the top is min(90, 88) = 88.
    block.box = geom::Rect{left, std::fmin(line.baseline - line.ascent, cap_baseline - dc.cap_height), left + dc.width,
                           cap_baseline + line.descent};
    block.end = dc.end;
    block.baseline = cap_baseline;
    line.drop_cap = block;
  }

  // 16. Ruby and emphasis marks.
  if (annotators.ruby) annotators.ruby(placed, offsets, line.start);
  // Takes no offsets, as the ruby step may have added glyphs that have none.
  if (annotators.kenten) annotators.kenten(placed);

  line.glyphs = std::move(placed);
  line.x0 = in.x0;
  line.x1 = in.x1;
  line.text_x0 = in.x0 + in.left_indent;
  line.text_x1 = in.x1 - in.right_indent;
  line.end_x = content_end;
  return result;
}

}  // namespace vt::compose
