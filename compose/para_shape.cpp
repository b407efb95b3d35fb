#include "compose/para_shape.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <set>
#include <unordered_map>

#include "base/utf8.h"
#include "base/utf8_short.h"
#include "compose/optical.h"
#include "compose/ruby.h"
#include "compose/shaping.h"
#include "compose/shatai.h"
#include "compose/word_cache.h"
#include "doc/composite_font.h"
#include "doc/language.h"
#include "doc/otf.h"
#include "doc/story.h"
#include "doc/story_marks.h"
#include "doc/styles.h"
#include "fonts/db.h"
#include "fonts/features.h"

namespace vt::compose::shape {
namespace {

namespace utf8 = base::utf8;

// A range with one resolved character record.
struct Piece {
  doc::CharProps props;
  bool fallback = false;
  std::size_t start = 0;  // offsets in the paragraph text
  std::size_t end = 0;
  std::uint32_t style = 0;
  bool hidden = false;
  // A footnote mark set in a composite font: shaped from its label.
  bool substituted = false;
};

// (offset in the paragraph text, style index) of each piece of a run.
struct StyleRuns {
  std::vector<std::pair<std::size_t, std::uint32_t>> runs;
  [[nodiscard]] std::uint32_t at(std::size_t offset) const {
    if (runs.empty()) return 0;
    if (runs.size() == 1) return runs.front().second;
    auto it = std::upper_bound(runs.begin(), runs.end(), offset,
                               [](std::size_t o, const auto& r) { return o < r.first; });
    return it == runs.begin() ? runs.front().second : std::prev(it)->second;
  }
};

// The bidirectional class; ASCII, most of the text, without asking ICU (letters L, the rest neutral
// for what shaping asks: no ASCII character is R, AL or NSM), and the rest of one- and two-byte
// UTF-8 from a table ICU filled once.
// The table is filled when the program starts, so that the character loops read it unguarded.
const std::array<std::uint8_t, 0x800> k_low_directions = [] {
  std::array<std::uint8_t, 0x800> t{};
  for (char32_t a = 0; a < t.size(); ++a) t[a] = static_cast<std::uint8_t>(u_charDirection(UChar32(a)));
  return t;
}();
inline UCharDirection direction_of(char32_t c) {
  if (c < 0x80) return ((c | 0x20) >= U'a' && (c | 0x20) <= U'z') ? U_LEFT_TO_RIGHT : U_OTHER_NEUTRAL;
  return c < k_low_directions.size() ? static_cast<UCharDirection>(k_low_directions[c])
                                     : u_charDirection(static_cast<UChar32>(c));
}

bool is_nsm_or_joiner(char32_t c, UCharDirection dir) {
  return c == 0x200C || c == 0x200D || dir == U_DIR_NON_SPACING_MARK;
}
bool is_nsm_or_joiner(char32_t c) { return is_nsm_or_joiner(c, direction_of(c)); }

// The characters digit mapping changes: ASCII, Arabic-Indic and extended Arabic-Indic digits.
bool is_digit(char32_t c) {
  return (c >= U'0' && c <= U'9') || (c >= 0x660 && c <= 0x669) || (c >= 0x6F0 && c <= 0x6F9);
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool is_white(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool printable(char32_t c) { return !is_control(c); }

// Characters shown as a zero-advance control glyph.
bool is_control_mark(char32_t c) {
  return (c >= 0xE002 && c <= 0xE006) || c == 0xE009 || c == 0xE00B || c == 0xE00D ||
         (c >= 0xE010 && c <= 0xE012) || c == U'\t' || c == 0x2028;
}

bool is_special(char32_t c) {
  return c == 0xE000 || c == 0xE001 || c == 0xE007 || c == 0xE008 || c == 0xE00A || c == 0xE00C || c == 0xE00E ||
         c == 0xE00F || (c >= doc::k_first_variable && c <= doc::k_last_variable) || is_control_mark(c);
}

// The record with everything reset that is only painted, so that pieces differing there share one
// shaping call.
doc::CharProps shaping_key(const doc::CharProps& p) {
  static const doc::CharProps d;
  doc::CharProps k = p;
  k.fill = d.fill;
  k.stroke = d.stroke;
  k.fill_tint = d.fill_tint;
  k.stroke_tint = d.stroke_tint;
  k.underline_tint = d.underline_tint;
  k.strikethrough_tint = d.strikethrough_tint;
  k.stroke_weight = d.stroke_weight;
  k.underline = d.underline;
  k.strikethrough = d.strikethrough;
  k.underline_weight = d.underline_weight;
  k.underline_offset = d.underline_offset;
  k.underline_color = d.underline_color;
  k.strikethrough_weight = d.strikethrough_weight;
  k.strikethrough_offset = d.strikethrough_offset;
  k.strikethrough_color = d.strikethrough_color;
  k.skew = d.skew;
  k.kenten = d.kenten;
  k.kenten_character = d.kenten_character;
  k.ruby = d.ruby;
  k.conditions = d.conditions;
  k.change = d.change;
  k.xml_tag = d.xml_tag;
  return k;
}

// Records equal once kerning, ligatures and OpenType features are left out.
bool joins_as_mark(const doc::CharProps& a, const doc::CharProps& b) {
  doc::CharProps x = a, y = b;
  y.kerning = x.kerning;
  y.ligatures = x.ligatures;
  y.otf_features = x.otf_features;
  return x == y;
}

// A language name with its tag and the tag's pooled text. What a name was found to have it keeps:
// tags are never taken back, pooled texts never freed.
struct NamedTag {
  std::string name;
  std::optional<std::string> tag;
  TextRef ref;
  bool known = false;
};
// The last name this thread looked up: paragraph after paragraph is in one language.
thread_local NamedTag t_last_tag;

struct Shaper {
  const ParaInput& in;
  StyleTable& table;
  std::string_view text;  // the paragraph, without its line feed
  std::size_t base = 0;   // story offset of text[0]
  std::vector<Glyph> out;
  std::vector<std::pair<std::size_t, std::size_t>> auto_tcy;
  // The last language name's tag: a paragraph's runs mostly share one language.
  mutable NamedTag language;

  const std::optional<std::string>& language_of(const doc::CharProps& p) const {
    if (!language.known || language.name != p.language) {
      if (!t_last_tag.known || t_last_tag.name != p.language) {
        const auto tag = doc::language_tag(p.language);
        t_last_tag.tag = tag ? std::optional<std::string>(std::string(tag->text())) : std::nullopt;
        t_last_tag.ref = t_last_tag.tag;
        t_last_tag.name = p.language;
        t_last_tag.known = true;
      }
      language = t_last_tag;
    }
    return language.tag;
  }
  TextRef language_ref(const doc::CharProps& p) const {
    language_of(p);
    return language.ref;
  }

  // --- stage 1 -------------------------------------------------------------------------------

  std::vector<overlay::Overlay> collect_overlays() const {
    std::vector<overlay::Overlay> all;
    const std::size_t end = base + text.size();
    for (const overlay::Overlay& o : in.extra_overlays) all.push_back(o);
    const bool dropcap = !in.dropcap_style.empty() && in.dropcap_style != "[None]";
    if (!in.nested.empty() || !in.greps.empty()) {
      std::vector<doc::NestedStyle> nested(in.nested.begin(), in.nested.end());
      if (dropcap && !nested.empty()) {
        if (nested.front().is_drop_cap()) nested.erase(nested.begin());
        nested.insert(nested.begin(), doc::NestedStyle::drop_cap(std::string(in.dropcap_style)));
      }
      // Through the limited matcher: a runaway GREP style is disabled with a warning.
      const std::size_t dropcap_local = std::clamp(in.dropcap_end, base, end) - base;
      for (overlay::Overlay o : overlay::overlays(text, 0, text.size(), nested, in.greps, dropcap_local)) {
        o.range.start += base;
        o.range.end += base;
        all.push_back(std::move(o));
      }
    }
    if (dropcap && in.dropcap_end > base) {
      all.push_back({{base, std::min(in.dropcap_end, end)}, std::string(in.dropcap_style)});
    }
    return all;
  }

  std::vector<Piece> resolve_pieces() {
    const std::vector<overlay::Overlay> overlays = collect_overlays();
    struct Segment {
      doc::CharProps props;
      std::size_t start, end;  // paragraph offsets
    };
    std::vector<Segment> segs;
    std::map<std::string, doc::CharProps> overlay_base;
    auto base_for = [&](const std::string& style) -> const doc::CharProps& {
      auto it = overlay_base.find(style);
      if (it == overlay_base.end()) {
        doc::CharFormat f;
        f.style = style;
        it = overlay_base.emplace(style, in.styles.resolve_char(in.base, f)).first;
      }
      return it->second;
    };
    for (const detail::FormatRun& run : detail::para_runs(in.story, base, base + text.size())) {
      std::vector<std::size_t> cuts{run.start, run.end};
      for (const overlay::Overlay& o : overlays) {
        if (o.range.start > run.start && o.range.start < run.end) cuts.push_back(o.range.start);
        if (o.range.end > run.start && o.range.end < run.end) cuts.push_back(o.range.end);
      }
      std::sort(cuts.begin(), cuts.end());
      cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
      for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const overlay::Overlay* last = nullptr;
        for (const overlay::Overlay& o : overlays)
          if (o.range.start <= cuts[i] && cuts[i] < o.range.end) last = &o;
        const doc::CharProps& b = last ? base_for(last->style) : in.base;
        segs.push_back({in.styles.resolve_char(b, *run.format), cuts[i] - base, cuts[i + 1] - base});
      }
    }
    // Composite fonts: cut where the entry changes, each part in its entry's font. Each step
    // below leaves the segments it has nothing to do to where they are.
    std::vector<Segment> parts;
    if (std::none_of(segs.begin(), segs.end(),
                     [&](const Segment& s) { return in.styles.composite_font(s.props.font_family) != nullptr; })) {
      parts = std::move(segs);
    } else {
      for (Segment& s : segs) {
        const doc::CompositeFont* composite = in.styles.composite_font(s.props.font_family);
        if (composite == nullptr) {
          parts.push_back(std::move(s));
          continue;
        }
        for (const auto& [a, b, entry] : composite_parts(*composite, text, s.start, s.end))
          parts.push_back({entry ? composite_props(s.props, *entry) : s.props, a, b});
      }
    }
    // Combining marks join the segment before them when only kerning, ligatures or features differ.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      Segment& s = parts[i];
      if (kept > 0 && parts[kept - 1].end == s.start && s.start > 0 &&
          is_nsm_or_joiner(utf8::decode(text, s.start).code_point)) {
        Segment& last = parts[kept - 1];
        const char32_t before = utf8::decode(text, utf8::prev_boundary(text, s.start)).code_point;
        if (!is_white(before) && !is_control(before) && before != 0xE00A && before != 0xE00F &&
            joins_as_mark(last.props, s.props)) {
          std::size_t pos = s.start;
          while (pos < s.end && is_nsm_or_joiner(utf8::decode(text, pos).code_point))
            pos = utf8::next_boundary(text, pos);
          last.end = pos;
          s.start = pos;
          if (s.start == s.end) continue;
        }
      }
      if (kept != i) parts[kept] = std::move(s);
      ++kept;
    }
    parts.erase(parts.begin() + std::ptrdiff_t(kept), parts.end());
    // Automatic tate-chu-yoko cuts segments that do not set it themselves.
    if (in.ctx.vertical && in.ctx.auto_tcy_digits != 0)
      auto_tcy = detail::auto_tcy_ranges(text, in.ctx.auto_tcy_digits, in.ctx.auto_tcy_roman);
    std::vector<Segment> cut;
    if (auto_tcy.empty()) {
      cut = std::move(parts);
    } else {
      for (Segment& s : parts) {
        if (s.props.tate_chu_yoko) {
          cut.push_back(std::move(s));
          continue;
        }
        std::size_t pos = s.start;
        for (const auto& [a, b] : auto_tcy) {
          if (b <= pos || a >= s.end) continue;
          if (a > pos) cut.push_back({s.props, pos, a});
          Segment t{s.props, std::max(a, pos), std::min(b, s.end)};
          t.props.tate_chu_yoko = true;
          cut.push_back(std::move(t));
          pos = std::min(b, s.end);
        }
        if (pos < s.end) cut.push_back({s.props, pos, s.end});
      }
    }
    // Pieces: styles interned, hidden text, note reference marks on their own.
    std::vector<Piece> pieces;
    for (Segment& s : cut) {
      const std::uint32_t style = table.intern(s.props);
      const bool fallback = table.styles()[style].missing_font || in.fallback;
      const bool hidden =
          s.props.change == doc::ChangeMark::deleted ||
          (!s.props.conditions.empty() && std::all_of(s.props.conditions.begin(), s.props.conditions.end(), [&](const std::string& c) {
             return std::find(in.ctx.hidden_conditions.begin(), in.ctx.hidden_conditions.end(), c) !=
                    in.ctx.hidden_conditions.end();
           }));
      if (hidden) {
        pieces.push_back({s.props, fallback, s.start, s.end, style, true});
        continue;
      }
      std::size_t from = s.start;
      // Both marks are three bytes led by 0xEE, a byte that never continues a character: a search
      // for it stops at each of them.
      for (std::size_t pos = s.start; pos < s.end;) {
        const void* lead = std::memchr(text.data() + pos, 0xEE, s.end - pos);
        if (lead == nullptr) break;
        pos = std::size_t(static_cast<const char*>(lead) - text.data());
        const utf8::Decoded d = utf8::decode(text, pos);
        if (d.code_point == 0xE00A || d.code_point == 0xE00F) {
          if (pos > from) pieces.push_back({s.props, fallback, from, pos, style, false});
          const doc::CharFormat& format = in.story.char_format_of(base + pos);
          doc::CharProps mark;
          if (d.code_point == 0xE00F) {
            mark = in.styles.resolve_char(base_for_mark(), format);
            mark.position = doc::Position::superscript;
          } else {
            doc::CharFormat f = format;
            if (in.ctx.footnote_ref_style) f.style = *in.ctx.footnote_ref_style;
            mark = in.styles.resolve_char(base_for_mark(), f);
            mark.position = in.ctx.footnote_ref_position;
          }
          const std::uint32_t mark_style = table.intern(mark);
          const bool mark_fallback = table.styles()[mark_style].missing_font || in.fallback;
          const bool substituted = d.code_point == 0xE00A && in.styles.composite_font(mark.font_family) != nullptr;
          pieces.push_back({std::move(mark), mark_fallback, pos, pos + d.length, mark_style, false, substituted});
          from = pos + d.length;
        }
        pos += d.length;
      }
      if (from < s.end) pieces.push_back({std::move(s.props), fallback, from, s.end, style, false});
    }
    return pieces;
  }

  const doc::CharProps& base_for_mark() const { return in.base; }

  struct EntryRun {
    std::size_t start, end;
    const doc::CompositeFontEntry* entry;
  };
  // Entries are the same when all but their character lists agree; no entry equals no entry.
  static bool same_entry(const doc::CompositeFontEntry* a, const doc::CompositeFontEntry* b) {
    if (!a || !b) return a == b;
    return a->name == b->name && a->family == b->family && a->style == b->style &&
           a->relative_size == b->relative_size && a->horizontal_scale == b->horizontal_scale &&
           a->vertical_scale == b->vertical_scale && a->baseline_shift == b->baseline_shift &&
           a->scale_option == b->scale_option;
  }
  static std::vector<EntryRun> composite_parts(const doc::CompositeFont& font, std::string_view t, std::size_t start,
                                           std::size_t end) {
    std::vector<EntryRun> out;
    for (std::size_t pos = start; pos < end;) {
      const utf8::Decoded d = utf8::decode(t, pos);
      const doc::CompositeFontEntry* e = font.entry(d.code_point);
      if (!out.empty() && same_entry(out.back().entry, e)) out.back().end = pos + d.length;
      else out.push_back({pos, pos + d.length, e});
      pos += d.length;
    }
    return out;
  }
  // The record of a composite font's entry. Factors that are not finite count as 1 and a shift
  // that is not finite as 0: documents carry them.
  doc::CharProps composite_props(const doc::CharProps& p, const doc::CompositeFontEntry& e) const {
    auto factor = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.01, 100.0) : 1.0; };
    doc::CharProps out = p;
    out.font_family = e.family;
    out.font_style = e.style;
    out.size = p.size * factor(e.relative_size);
    out.h_scale = p.h_scale * factor(e.horizontal_scale);
    out.v_scale = p.v_scale * factor(e.vertical_scale);
    out.baseline_shift = p.baseline_shift + p.size * (std::isfinite(e.baseline_shift) ? e.baseline_shift : 0.0);
    if (e.scale_option) {
      const auto [ascent, descent] = in.fonts.face(e.family, e.style)->vertical_metrics();
      out.baseline_shift += (ascent - descent) / (2 * std::max(ascent + descent, 1e-9)) *
                            (p.size * p.v_scale - out.size * out.v_scale);
    }
    return out;
  }

  // A footnote mark in a composite font: its label split by entry, each part in its own style,
  // every glyph belonging to the mark.
  void substituted_glyphs(const Piece& p) {
    const auto it = in.ctx.note_labels.find(base + p.start);
    const std::string label = it == in.ctx.note_labels.end() ? "#" : it->second;
    const doc::CompositeFont* composite = in.styles.composite_font(p.props.font_family);
    const std::size_t mark = out.size();
    for (const auto& [a, b, entry] : composite_parts(*composite, label, 0, label.size())) {
      const doc::CharProps props = entry ? composite_props(p.props, *entry) : p.props;
      StyleRuns one;
      one.runs.emplace_back(p.start, table.intern(props));
      const fonts::FaceRef face = fonts::FaceRef::of(in.fonts.face(props.font_family, props.font_style));
      shape_segment(face, props, one, p.start, p.end, label.substr(a, b - a));
    }
    for (std::size_t g = mark; g < out.size(); ++g) {
      out[g].text_start = base + p.start;
      out[g].text_len = g == mark ? p.end - p.start : 0;
      out[g].no_break = true;
      out[g].ch = utf8::decode(text, p.start).code_point;
    }
  }

  // --- stage 2 -------------------------------------------------------------------------------

  void shape_pieces(std::vector<Piece>& pieces) {
    for (std::size_t i = 0; i < pieces.size();) {
      const Piece& first = pieces[i];
      if (first.hidden || first.substituted) {
        if (first.hidden) hidden_glyphs(first);
        else substituted_glyphs(first);
        ++i;
        continue;
      }
      std::size_t j = i + 1;
      // A paragraph of one piece, the most common, needs no key.
      if (first.props.jidori == 0 && j < pieces.size()) {
        const doc::CharProps key = shaping_key(first.props);
        while (j < pieces.size() && !pieces[j].hidden && !pieces[j].substituted && pieces[j].start == pieces[j - 1].end &&
               pieces[j].fallback == first.fallback && shaping_key(pieces[j].props) == key)
          ++j;
      }
      StyleRuns styles;
      for (std::size_t k = i; k < j; ++k) styles.runs.emplace_back(pieces[k].start, pieces[k].style);
      const std::size_t mark = out.size();
      shape_run(first.props, styles, first.fallback, first.start, pieces[j - 1].end);
      if (j - i > 1) {
        // A cluster across a piece start (a ligature over a colour change): each piece alone. The
        // starts ascend, so each cluster looks up the first one after its own start.
        std::vector<std::size_t> starts;
        starts.reserve(j - i - 1);
        for (std::size_t k = i + 1; k < j; ++k) starts.push_back(pieces[k].start);
        bool spans = false;
        for (std::size_t g = mark; g < out.size() && !spans; ++g) {
          const std::size_t at = out[g].text_start - base;
          const auto next = std::upper_bound(starts.begin(), starts.end(), at);
          spans = next != starts.end() && *next < at + out[g].text_len;
        }
        if (spans) {
          out.resize(mark);
          for (std::size_t k = i; k < j; ++k) {
            StyleRuns one;
            one.runs.emplace_back(pieces[k].start, pieces[k].style);
            shape_run(pieces[k].props, one, pieces[k].fallback, pieces[k].start, pieces[k].end);
          }
        }
      }
      i = j;
    }
  }

  void hidden_glyphs(const Piece& p) {
    const fonts::FaceRef face = fonts::FaceRef::of(in.fonts.face(p.props.font_family, p.props.font_style));
    for (std::size_t pos = p.start; pos < p.end;) {
      const utf8::Decoded d = utf8::decode(text, pos);
      if (d.code_point != U'\n') {
        Glyph g = control_glyph(face, p.props, p.style, pos, d.length, d.code_point);
        g.ch = 0x2060;
        g.display_ch = g.source_ch = d.code_point;
        g.ascent = g.descent = g.leading = g.typo_ascent = g.cap_height = g.x_height = 0;
        out.push_back(std::move(g));
      }
      pos += d.length;
    }
  }

  // The metrics of a glyph of the record in the face, advance and offsets left at 0.
  Glyph metrics_glyph(fonts::FaceRef ref, const doc::CharProps& p, bool upright) const {
    const fonts::FontFace& face = *ref;
    Glyph g;
    g.face = ref;
    const double r = p.size;
    double size = r, shift = p.baseline_shift;
    if (p.position == doc::Position::superscript) {
      size = r * in.sup_size / 100;
      shift += r * in.sup_position / 100;
    } else if (p.position == doc::Position::subscript) {
      size = r * in.sub_size / 100;
      shift -= r * in.sub_position / 100;
    }
    const double scale = size / face.units_per_em();
    g.font_scale = scale * p.h_scale;
    g.font_scale_v = scale * p.v_scale;
    g.size = size;
    g.baseline_shift = shift;
    if (upright) {
      const fonts::VBox em = face.em_box();
      g.ascent = em.top * g.font_scale_v;
      g.descent = -em.bottom * g.font_scale_v;
    } else {
      g.ascent = face.ascent() * g.font_scale_v;
      g.descent = face.descent() * g.font_scale_v;
    }
    g.typo_ascent = face.typo_ascender() * scale;
    g.cap_height = face.cap_height() * g.font_scale_v;
    g.x_height = face.x_height() * g.font_scale_v;
    g.space_width = face.advance(face.glyph_for(U' ')) * g.font_scale;
    g.leading = p.leading.kind == doc::LeadingKind::automatic ? in.auto_leading * r : p.leading.value;
    // Word and letter spacing are fractions of the space width, for the breaker as for justification.
    g.spacing_unit = g.space_width;
    g.lang = language_ref(p);
    g.tcy_x_offset = p.tate_chu_yoko_x_offset;
    g.tcy_y_offset = p.tate_chu_yoko_y_offset;
    g.has_leading_aki = p.leading_aki.has_value();
    g.has_trailing_aki = p.trailing_aki.has_value();
    g.jidori = p.jidori != 0;
    g.allow_kashidas = p.allow_kashidas;
    g.character_direction = p.character_direction;
    g.direction = p.character_direction == doc::CharacterDirection::left_to_right   ? DirectionOverride::left_to_right
                  : p.character_direction == doc::CharacterDirection::right_to_left ? DirectionOverride::right_to_left
                                                                                    : DirectionOverride::none;
    g.leading_model = p.leading_model;
    g.character_alignment = p.character_alignment;
    g.no_break = p.no_break;
    g.break_class = 2;
    g.upright = upright;
    if (p.tate_chu_yoko && in.ctx.vertical) g.tcy = Glyph::TcyPlace{};
    return g;
  }

  Glyph control_glyph(fonts::FaceRef face, const doc::CharProps& p, std::uint32_t style, std::size_t pos,
                      std::size_t len, char32_t ch) const {
    Glyph g = metrics_glyph(face, p, false);
    g.ch = g.display_ch = g.source_ch = g.class_ch = ch;
    g.glyph = face->glyph_for(U' ');
    g.text_start = base + pos;
    g.text_len = len;
    g.style = style;
    return g;
  }

  // The record prototypes of the run being shaped, by face and orientation: its segments and
  // digits share its character record, which stays put while it is shaped.
  struct Prototype {
    std::uint32_t face;
    bool upright;
    Glyph glyph;
  };
  const doc::CharProps* run_props = nullptr;
  std::vector<Prototype> run_protos{};
  Glyph other_proto{};
  std::optional<std::vector<hb_feature_t>> run_feats{};
  std::vector<hb_feature_t> other_feats{};

  const std::vector<hb_feature_t>& features(const doc::CharProps& p) {
    if (&p != run_props) {
      other_feats = detail::features_of(p, false);
      return other_feats;
    }
    if (!run_feats) run_feats = detail::features_of(p, false);
    return *run_feats;
  }

  const Glyph& prototype(fonts::FaceRef face, const doc::CharProps& p, bool upright) {
    if (&p != run_props) {
      other_proto = metrics_glyph(face, p, upright);
      return other_proto;
    }
    for (const Prototype& made : run_protos)
      if (made.face == face->id() && made.upright == upright) return made.glyph;
    run_protos.push_back({face->id(), upright, metrics_glyph(face, p, upright)});
    return run_protos.back().glyph;
  }

  void shape_run(const doc::CharProps& p, const StyleRuns& styles, bool fallback, std::size_t start, std::size_t end) {
    run_props = &p;
    run_protos.clear();
    run_feats.reset();
    struct Forget {
      Shaper& s;
      ~Forget() { s.run_props = nullptr; }
    } forget{*this};
    const fonts::FaceRef primary = fonts::FaceRef::of(in.fonts.face(p.font_family, p.font_style));
    const std::size_t first = out.size();
    // The last strong character before the run decides default digits.
    enum class Strong { neutral, arabic, other } strong = Strong::neutral;
    for (std::size_t pos = start; pos > 0;) {
      pos = utf8::prev_boundary(text, pos);
      const char32_t c = utf8::decode(text, pos).code_point;
      if (c == U'\r' || c == U'\n') break;
      const UCharDirection d = direction_of(c);
      if (d == U_RIGHT_TO_LEFT_ARABIC) strong = Strong::arabic;
      else if (d == U_LEFT_TO_RIGHT || d == U_RIGHT_TO_LEFT) strong = Strong::other;
      else continue;
      break;
    }
    const std::string language = language_of(p).value_or("");
    const bool native_keeps_zero = doc::map(doc::Digits::native, U'0', p.language) == U'0';
    auto digits_for = [&]() {
      if (p.digits != doc::Digits::default_digits) return p.digits;
      if (strong == Strong::neutral) return doc::Digits::native;
      if (strong == Strong::arabic) return native_keeps_zero ? doc::Digits::hindi : doc::Digits::native;
      return doc::Digits::arabic;
    };
    // Native digits ask the language: each digit is mapped so once per run.
    std::array<char32_t, 30> native{};
    auto map_digit = [&](doc::Digits use, char32_t c) {
      if (use != doc::Digits::native) return doc::map(use, c, p.language);
      const std::size_t slot = c <= U'9' ? c - U'0' : c <= 0x669 ? 10 + (c - 0x660) : 20 + (c - 0x6F0);
      if (native[slot] == 0) native[slot] = doc::map(use, c, p.language);
      return native[slot];
    };
    std::vector<MappedDigit> digits;
    fonts::FaceRef seg_face = primary;
    std::size_t seg = start;
    auto flush = [&](std::size_t stop) {
      if (stop > seg) shape_segment(seg_face, p, styles, seg, stop, std::nullopt);
      seg = stop;
    };
    auto face_for = [&](char32_t c) {
      if (!fallback || primary->covers(c)) return primary;
      const fonts::SharedFace f = in.fonts.fallback_for(c, primary->id(), language);
      return f ? fonts::FaceRef::of(f) : primary;
    };
    for (std::size_t pos = start; pos < end;) {
      // Printable ASCII but digits, most of most runs: never special, mapped, a mark or from
      // another face without fallback; letters are strong left to right.
      if (const auto b = static_cast<unsigned char>(text[pos]); !fallback && b >= 0x20 && b < 0x7F && !is_digit(b)) {
        if ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') strong = Strong::other;
        if (seg_face->id() != primary->id()) {
          flush(pos);
          seg_face = primary;
        }
        ++pos;
        continue;
      }
      const utf8::Decoded d = utf8::decode_short(text, pos);
      const char32_t c = d.code_point;
      const UCharDirection dir = direction_of(c);
      if (dir == U_RIGHT_TO_LEFT_ARABIC) strong = Strong::arabic;
      else if (dir == U_LEFT_TO_RIGHT || dir == U_RIGHT_TO_LEFT) strong = Strong::other;
      // Two-byte characters but digits (the letters of the right-to-left scripts most texts use):
      // never special, and without fallback every character is in the primary face, as is the
      // segment.
      if (!fallback && d.length == 2 && !is_digit(c)) {
        pos += 2;
        continue;
      }
      if (is_special(c)) {
        flush(pos);
        special(primary, p, styles, pos, d.length, c, digits_for(), face_for);
        seg = pos + d.length;
        seg_face = primary;
        pos += d.length;
        continue;
      }
      const char32_t mapped = is_digit(c) ? map_digit(digits_for(), c) : c;
      if (mapped != c) {
        flush(pos);
        mapped_digit(face_for(mapped), p, styles, pos, d.length, c, mapped, digits);
        seg = pos + d.length;
        seg_face = primary;
        pos += d.length;
        continue;
      }
      fonts::FaceRef f = seg_face;
      if (!is_nsm_or_joiner(c, dir)) f = is_white(c) || is_control(c) || c == 0xAD ? primary : face_for(c);
      if (f->id() != seg_face->id()) {
        flush(pos);
        seg_face = f;
      }
      pos += d.length;
    }
    flush(end);
    finish_run(p, first);
  }

  // A run's mapped digits repeat. The records of each, made once, differ in the run only by their
  // text position and style.
  struct MappedDigit {
    char32_t from, to;
    std::uint32_t face;
    std::vector<Glyph> glyphs;
  };

  // Out of line: the character loop of `shape_run` keeps its registers.
  [[gnu::noinline]] void mapped_digit(fonts::FaceRef f, const doc::CharProps& p, const StyleRuns& styles,
                                      std::size_t pos, std::size_t len, char32_t c, char32_t mapped,
                                      std::vector<MappedDigit>& made_in_run) {
    const std::size_t at = out.size();
    const auto made = std::find_if(made_in_run.begin(), made_in_run.end(), [&](const MappedDigit& m) {
      return m.from == c && m.to == mapped && m.face == f->id();
    });
    if (made != made_in_run.end()) {
      out.insert(out.end(), made->glyphs.begin(), made->glyphs.end());
      const std::uint32_t style = styles.at(pos);
      for (std::size_t g = at; g < out.size(); ++g) {
        out[g].text_start = base + pos;
        out[g].style = style;
      }
      return;
    }
    std::string one;
    utf8::encode(mapped, one);
    shape_segment(f, p, styles, pos, pos + len, one);
    for (std::size_t g = at; g < out.size(); ++g) {
      out[g].ch = c;
      out[g].display_ch = mapped;
      out[g].replacement.reset();
      out[g].no_break = p.no_break;
    }
    made_in_run.push_back({c, mapped, f->id(), {out.begin() + std::ptrdiff_t(at), out.end()}});
  }

  template <class FaceFor>
  void special(fonts::FaceRef primary, const doc::CharProps& p, const StyleRuns& styles, std::size_t pos,
               std::size_t len, char32_t c, doc::Digits digits, FaceFor&& face_for) {
    auto control = [&] { out.push_back(control_glyph(primary, p, styles.at(pos), pos, len, c)); };
    auto substitute = [&](std::string_view shown) {
      if (shown.empty()) return control();
      const std::size_t mark = out.size();
      shape_substitution(primary, p, styles, pos, len, shown, face_for);
      for (std::size_t g = mark; g < out.size(); ++g) out[g].ch = c;
    };
    auto lookup = [&](const std::map<std::size_t, std::string>& m) -> const std::string* {
      const auto it = m.find(base + pos);
      return it == m.end() ? nullptr : &it->second;
    };
    if (c == 0xE000 || c == 0xE007 || c == 0xE008) {
      std::string shown;
      const std::string name = in.ctx.page_name.value_or("#");
      for (std::size_t i = 0; i < name.size();) {
        const utf8::Decoded d = utf8::decode(name, i);
        utf8::encode(doc::map(digits, d.code_point, p.language), shown);
        i += d.length;
      }
      return substitute(shown);
    }
    if (c == 0xE001) return substitute(in.ctx.section_marker.value_or("Section"));
    if (c == 0xE00A || c == 0xE00F) {
      const std::string* label = lookup(in.ctx.note_labels);
      return substitute(label ? *label : std::string("#"));
    }
    if (c == 0xE00C) {
      const std::string* t = lookup(in.ctx.xref_texts);
      return t ? substitute(*t) : control();
    }
    if (c >= doc::k_first_variable && c <= doc::k_last_variable) {
      const std::size_t n = c - doc::k_first_variable;
      return n < in.ctx.variables.size() ? substitute(in.ctx.variables[n]) : control();
    }
    if (c == 0xE00E) {
      Glyph g = control_glyph(primary, p, styles.at(pos), pos, len, c);
      const auto it = in.ctx.objects.find(base + pos);
      if (it != in.ctx.objects.end() && !it->second.custom) {
        const ObjectSpec& o = it->second;
        if (o.inline_object) {
          g.advance = o.width;
          g.ascent = g.typo_ascent = g.cap_height = g.x_height = std::max(o.offset + o.height, 0.0);
          g.descent = std::max(-o.offset, 0.0);
          if (p.leading.kind == doc::LeadingKind::automatic) g.leading = std::max(g.leading, g.ascent + g.descent);
        } else {
          const double grow = o.height + o.extra_height;
          g.ascent += grow;
          g.typo_ascent += grow;
          g.cap_height += grow;
          g.x_height += grow;
          g.leading = std::max(g.leading, g.ascent + g.descent);
        }
      }
      out.push_back(std::move(g));
      return;
    }
    control();
  }

  // Substituted text in place of a mark: its glyphs all belong to the mark's bytes.
  template <class FaceFor>
  void shape_substitution(fonts::FaceRef primary, const doc::CharProps& p, const StyleRuns& styles,
                          std::size_t pos, std::size_t len, std::string_view shown, FaceFor&& face_for) {
    const std::size_t mark = out.size();
    // Parts by face: the primary face where it covers the text, fallback faces elsewhere.
    std::size_t from = 0;
    fonts::FaceRef face = primary;
    std::size_t parts = 0;
    auto part = [&](std::size_t to) {
      if (to > from) {
        ++parts;
        shape_segment(face, p, styles, pos, pos + len, std::string(shown.substr(from, to - from)));
      }
      from = to;
    };
    for (std::size_t i = 0; i < shown.size();) {
      const utf8::Decoded d = utf8::decode(shown, i);
      const fonts::FaceRef f = face_for(d.code_point);
      if (f->id() != face->id()) {
        part(i);
        face = f;
      }
      i += d.length;
    }
    part(shown.size());
    for (std::size_t g = mark; g < out.size(); ++g) {
      out[g].text_start = base + pos;
      out[g].text_len = g == mark ? len : 0;
      // Split across faces, the text stays together.
      if (parts > 1) out[g].no_break = true;
    }
  }

  // Parts of substituted texts (orientation runs of vertical text) repeat within a paragraph:
  // each distinct one is shaped once per call, keyed by all that its shaping reads.
  std::unordered_map<std::string, std::vector<ShapedGlyph>> replaced{};

  const std::vector<ShapedGlyph>& replacement_glyphs(const fonts::FontFace& face, std::string_view shaped,
                                                     std::size_t start, std::size_t end, Features features,
                                                     bool upright, bool all_caps,
                                                     const std::optional<std::string>& lang) {
    std::string key = word_context_key(features, face.id(), upright, all_caps, lang);
    for (const std::size_t v : {start, end})
      for (int i = 0; i < 8; ++i) key.push_back(static_cast<char>(std::uint64_t(v) >> (8 * i)));
    key.append(shaped);
    auto [it, fresh] = replaced.try_emplace(std::move(key));
    if (fresh) it->second = shape_cached(face, shaped, start, end, features, upright, all_caps, lang);
    return it->second;
  }

  // Fills the glyph records of one orientation run from its shaped glyphs, in order. A cluster's
  // length runs to the next greater cluster: in sorted output the next group's, otherwise found
  // among `clusters`, the sorted distinct ones. Clusters count from the slice. The glyph opening
  // each cluster learns its length when the cluster ends, and the cluster's last glyph takes the
  // tracking.
  struct RecordFill {
    bool upright, marks, substituted, one_style;
    std::uint32_t style;
    std::size_t run_start, run_end;
    double sx, sy, tracking;
    std::string_view src;
    std::uint64_t substituted_start, text_base;
    std::size_t styles_at;  // the offset whose style a substituted text takes
    const fonts::FontFace* face;
    const doc::CharProps* props;
    const StyleRuns* styles;
    Glyph* glyphs = nullptr;
    const std::vector<std::uint64_t>* clusters = nullptr;
    std::size_t placed = 0, open = 0, open_at = 0;
    std::uint64_t open_cluster = 0, prev = 0;

    [[gnu::always_inline]] void close(std::optional<std::uint64_t> following) {
      std::size_t next_at = run_end;
      if (clusters == nullptr) {
        if (following) next_at = run_start + *following;
      } else if (const auto next = std::upper_bound(clusters->begin(), clusters->end(), open_cluster);
                 next != clusters->end()) {
        next_at = run_start + *next;
      }
      if (substituted) glyphs[open].replacement = src.substr(open_at, next_at - open_at);
      else glyphs[open].text_len = next_at - open_at;
      if (tracking != 0 && glyphs[placed - 1].ch != 0xAD) glyphs[placed - 1].advance += tracking;
    }
    // The next record, for a glyph of the slice's `cluster`; false, placing nothing, when the
    // cluster falls and no sorted list says where clusters end.
    [[gnu::always_inline]] bool put(std::uint64_t cluster, const ShapedGlyph& sg) {
      const std::size_t at = run_start + cluster;  // offset in `src`
      if (placed == 0 || cluster != prev) {
        if (placed > 0) {
          if (cluster < prev && clusters == nullptr) return false;
          close(cluster);
        }
        open = placed;
        open_at = at;
        open_cluster = cluster;
      }
      prev = cluster;
      Glyph& g = glyphs[placed++];
      g.glyph = sg.glyph;
      g.shaper_flags = sg.flags;
      g.mirrored = sg.mirrored;
      if (upright) {
        g.advance = -(sg.y_advance * sy);
        g.x_offset = -(sg.y_offset * sy);
        g.y_offset = -(sg.x_offset * sx);
      } else {
        g.advance = sg.x_advance * sx;
        g.x_offset = sg.x_offset * sx;
        g.y_offset = -(sg.y_offset * sy);
      }
      g.natural_advance = g.advance;
      const char32_t c = at < src.size() ? utf8::decode_short(src, at).code_point : U' ';
      g.source_ch = c;
      g.ch = g.display_ch = g.class_ch = c;
      g.text_start = substituted ? substituted_start : text_base + at;
      if (c == 0xAD) g.advance = g.natural_advance = 0;
      if (marks && face->glyph_is_mark(sg.glyph)) {
        const doc::CharProps& p = *props;
        g.x_offset += p.h_scale * p.size * std::clamp(p.diacritic_x_offset, -1000.0, 1000.0) / 1000;
        g.y_offset -= p.v_scale * p.size * std::clamp(p.diacritic_y_offset, -1000.0, 1000.0) / 1000;
      }
      g.style = one_style ? style : styles->at(substituted ? styles_at : at);
      return true;
    }
    void finish() {
      if (placed > 0) close(std::nullopt);
    }
  };

  // One face over text [start, end), or over `replacement` standing for those bytes.
  void shape_segment(fonts::FaceRef face, const doc::CharProps& p, const StyleRuns& styles, std::size_t start,
                     std::size_t end, const std::optional<std::string>& replacement) {
    const std::vector<hb_feature_t>& feats = features(p);
    const std::string_view shaped = replacement ? std::string_view(*replacement) : text;
    const std::size_t s = replacement ? 0 : start, e = replacement ? replacement->size() : end;
    // Orientation runs of vertical text.
    struct ORun {
      std::size_t start, end;
      bool upright;
    };
    std::array<std::byte, 256> scratch;
    std::pmr::monotonic_buffer_resource arena(scratch.data(), scratch.size());
    std::pmr::vector<ORun> runs(&arena);
    if (!in.ctx.vertical || p.tate_chu_yoko) {
      runs.push_back({s, e, false});
    } else {
      for (std::size_t pos = s; pos < e;) {
        const utf8::Decoded d = utf8::decode(shaped, pos);
        const char32_t c = d.code_point;
        bool up = upright_in_vertical(c);
        if (in.ctx.rotate_roman && ((c >= 0x21 && c <= 0x7E) || (c >= 0xC0 && c <= 0x24F && u_isalpha(UChar32(c)))))
          up = true;
        if (!runs.empty() && (is_nsm_or_joiner(c) || runs.back().upright == up)) runs.back().end = pos + d.length;
        else runs.push_back({pos, pos + d.length, up});
        pos += d.length;
      }
    }
    const bool all_caps = p.capitalization == doc::Capitalization::all_caps;
    const std::size_t seg_first = out.size();
    const std::optional<std::string> lang = language_of(p);
    const double r = p.size;
    const double tracking = r * p.tracking / 1000 + (p.kerning.kind == doc::KerningKind::manual ? r * p.kerning.value / 1000 : 0);
    for (const ORun& run : runs) {
      std::vector<hb_feature_t> upright_feats;
      Features use = feats;
      if (run.upright) {
        upright_feats = detail::features_of(p, true);
        use = upright_feats;
      }
      const Glyph& proto = prototype(face, p, run.upright);
      // Diacritic offsets of 0 move nothing: the face's mark classes need not be asked.
      const bool diacritics = p.diacritic_x_offset != 0 || p.diacritic_y_offset != 0;
      // The records are made from a block of prototypes, several in one copy (a call per record
      // cost more than the fill), and filled through a pointer, with what every glyph reads in
      // locals: stores through the pointer could otherwise alias them and force reloads.
      const std::size_t first = out.size();
      Glyph* glyphs = nullptr;
      auto grow = [&](std::size_t count) {
        if (count == 0) return;
        constexpr std::size_t k_block = 8;
        const std::size_t n = std::min(count, k_block);
        alignas(Glyph) std::byte store[k_block * sizeof(Glyph)];
        const Glyph* const block = std::uninitialized_fill_n(reinterpret_cast<Glyph*>(store), n, proto) - n;
        for (std::size_t left = count; left > 0;) {
          const std::size_t k = std::min(left, n);
          out.insert(out.end(), block, block + k);
          left -= k;
        }
        glyphs = out.data() + first;
      };
      RecordFill fill{.upright = run.upright,
                      .marks = diacritics,
                      .substituted = replacement.has_value(),
                      .one_style = styles.runs.size() == 1,
                      .style = styles.runs.size() == 1 ? styles.runs.front().second : 0,
                      .run_start = run.start,
                      .run_end = run.end,
                      .sx = proto.font_scale,
                      .sy = proto.font_scale_v,
                      .tracking = tracking,
                      .src = shaped,
                      .substituted_start = base + start,
                      .text_base = base,
                      .styles_at = start,
                      .face = &*face,
                      .props = &p,
                      .styles = &styles};
      // The fill is copied into a local for each loop: stores to the records cannot alias it.
      auto place = [&](std::span<const GlyphPiece> pieces) {
        bool sorted = true;
        std::uint64_t last = 0;
        std::size_t count = 0;
        for (const GlyphPiece& piece : pieces) {
          count += piece.glyphs.size();
          for (const ShapedGlyph& sg : piece.glyphs) {
            sorted = sorted && piece.offset + sg.cluster >= last;
            last = piece.offset + sg.cluster;
          }
        }
        std::vector<std::uint64_t> sorted_clusters;
        if (!sorted) {
          for (const GlyphPiece& piece : pieces)
            for (const ShapedGlyph& sg : piece.glyphs) sorted_clusters.push_back(piece.offset + sg.cluster);
          std::sort(sorted_clusters.begin(), sorted_clusters.end());
          sorted_clusters.erase(std::unique(sorted_clusters.begin(), sorted_clusters.end()), sorted_clusters.end());
        }
        grow(count);
        RecordFill f = fill;
        f.glyphs = glyphs;
        f.clusters = sorted ? nullptr : &sorted_clusters;
        for (const GlyphPiece& piece : pieces)
          for (const ShapedGlyph& sg : piece.glyphs) f.put(piece.offset + sg.cluster, sg);
        f.finish();
        fill = f;
        fill.clusters = nullptr;
      };
      const std::string_view slice = shaped.substr(run.start, run.end - run.start);
      if (replacement) {
        // A whole substituted text (every mapped digit is shaped alone) comes from the word cache,
        // which keeps it from paragraph to paragraph.
        const bool whole_text = run.start == 0 && run.end == shaped.size();
        std::vector<ShapedGlyph> alone;
        if (whole_text) alone = shape_whole_cached(*face, shaped, use, run.upright, all_caps, lang);
        const GlyphPiece whole{whole_text ? alone : replacement_glyphs(*face, shaped, run.start, run.end, use, run.upright,
                                                                       all_caps, lang),
                               0};
        place({&whole, 1});
      } else if (!run.upright && !runs_kept() && !splits_into_words(*face, slice, use, run.upright, all_caps, lang)) {
        // Text the word cache does not take goes from the engine straight into the records, in
        // the order `shape_cached` would give; should its clusters fall, through `place` instead.
        // Runs kept for a composition (prepared ahead) go through `shape_cached_pieces`.
        const ShapeContext around{shaped.substr(0, run.start), shaped.substr(run.end), lang};
        bool in_order = true;
        detail::shape_runs_to(*face, face->shaper(), slice, use, all_caps, around, true,
                              [&](const detail::RunGlyphs& engine) {
                                if (!in_order) return;
                                grow(engine.size());
                                RecordFill f = fill;
                                f.glyphs = glyphs;
                                engine.each([&](const ShapedGlyph& sg) { in_order = in_order && f.put(sg.cluster, sg); });
                                fill = f;
                              });
        if (in_order) {
          fill.finish();
        } else {
          out.resize(first);
          fill.placed = 0;
          shape_cached_pieces(*face, shaped, run.start, run.end, use, run.upright, all_caps, lang, place);
        }
      } else {
        shape_cached_pieces(*face, shaped, run.start, run.end, use, run.upright, all_caps, lang, place);
      }
    }
    if (replacement && out.size() > seg_first) out[seg_first].text_len = end - start;
  }

  // Optical kerning, aki and tsume, shatai and jidori over the glyphs a run made.
  void finish_run(const doc::CharProps& p, std::size_t first) {
    std::span<Glyph> run(out.data() + first, out.size() - first);
    if (run.empty()) return;
    if (p.kerning.kind == doc::KerningKind::optical) optical::kern_run(in.fonts, run, p.tracking / 1000 * p.size);
    const double e = p.size * p.h_scale;
    const double tsume = std::clamp(p.tsume, 0.0, 1.0);
    auto aki = [](const doc::OptNumber& v) { return v && *v >= 0 ? std::min(*v, 100.0) : 0.0; };
    const double a = aki(p.leading_aki) * e, t = aki(p.trailing_aki) * e;
    if (a != 0 || t != 0 || tsume != 0) {
      for (Glyph& g : run) {
        if (!(g.advance > 0) || !printable(g.ch)) continue;
        double l = 0, r = 0;
        if (tsume != 0 && !is_white(g.ch)) {
          if (fonts::SharedPath path = in.fonts.outline(*g.face, g.glyph)) {
            if (auto box = path->bounding_box()) {
              l = std::clamp(g.x_offset + box->x0 * g.font_scale, 0.0, g.advance);
              r = std::clamp(g.advance - g.x_offset - box->x1 * g.font_scale, 0.0, g.advance - l);
            }
          }
        }
        g.advance += (a + t) - tsume * (l + r);
        g.x_offset += a - tsume * l;
      }
    }
    shatai::fit_advances(run, p);
    if (p.jidori != 0 && std::all_of(run.begin(), run.end(), [](const Glyph& g) { return printable(g.ch); })) {
      const double target = p.size * p.h_scale * std::min<std::uint32_t>(p.jidori, k_max_jidori);
      double sum = 0;
      std::vector<std::size_t> starts;
      for (std::size_t i = 0; i < run.size(); ++i) {
        sum += run[i].advance;
        if (run[i].text_len != 0) starts.push_back(i);
      }
      if (starts.size() >= 2) {
        const double add = (target - sum) / double(starts.size() - 1);
        for (std::size_t k = 1; k < starts.size(); ++k) run[starts[k] - 1].advance += add;
      } else if (starts.size() == 1) {
        Glyph& g = run[starts[0]];
        g.advance += target - sum;
        g.x_offset += (target - sum) / 2;
      }
      for (std::size_t i = 0; i + 1 < run.size(); ++i) run[i].break_class = 0;
    }
  }

  // --- stage 3 -------------------------------------------------------------------------------

  void fit_auto_tcy() {
    for (const auto& [a, b] : auto_tcy) {
      double sum = 0, size = 0;
      std::vector<Glyph*> group;
      for (Glyph& g : out) {
        if (g.text_start >= base + a && g.text_start < base + b) {
          group.push_back(&g);
          sum += g.advance;
          size = std::max(size, g.size);
        }
      }
      const double w = sum > 0 ? size / sum : 1;
      if (w > 0 && w < 1) {
        for (Glyph* g : group) {
          g->font_scale *= w;
          g->advance *= w;
          g->x_offset *= w;
        }
      }
    }
  }

  void collapse_tcy() {
    // Only vertical text sets the groups (`metrics_glyph`): horizontal text has none to undo.
    if (!in.ctx.vertical) return;
    for (std::size_t i = 0; i < out.size();) {
      if (!out[i].tcy) {
        ++i;
        continue;
      }
      std::size_t j = i;
      double k = 0, l = 0;
      while (j < out.size() && out[j].tcy) {
        k += out[j].advance;
        l = std::max(l, out[j].size);
        ++j;
      }
      const double n = double(j - i);
      double before = 0;
      for (std::size_t m = i; m < j; ++m) {
        Glyph& g = out[m];
        const double advance = g.advance;
        g.tcy = Glyph::TcyPlace{-k / 2 + before + g.x_offset + g.tcy_x_offset,
                                l / 2 - (l / n) * double(m - i) + g.tcy_y_offset, l};
        before += advance;
        g.advance = l / n;
        g.x_offset = 0;
      }
      i = j;
    }
  }
};

}  // namespace

namespace detail {

std::vector<FormatRun> para_runs(const doc::Story& story, std::size_t start, std::size_t end) {
  std::vector<FormatRun> out;
  std::size_t at = 0;
  for (const auto& piece : story.pieces()) {
    const std::size_t piece_end = at + piece->text.size();
    if (piece_end <= start) {
      at = piece_end;
      continue;
    }
    for (const doc::CharRun& run : piece->runs) {
      const std::size_t run_end = at + run.len;
      const std::size_t s = std::max(at, start), e = std::min(run_end, end);
      if (s < e) out.push_back({s, e, &run.format});
      at = run_end;
      if (at >= end) break;
    }
    at = piece_end;
    if (at >= end) break;
  }
  return out;
}

std::vector<hb_feature_t> features_of(const doc::CharProps& p, bool upright) {
  std::vector<hb_feature_t> out;
  auto add = [&](std::string_view text) {
    if (auto f = fonts::feature(text)) out.push_back(*f);
  };
  if (p.kerning.kind != doc::KerningKind::metrics) add("-kern");
  if (std::fabs(p.tracking) > 1e-9 || !p.ligatures) {
    add("-liga");
    add("-clig");
  }
  switch (p.capitalization) {
    case doc::Capitalization::all_caps: add("case"); break;
    case doc::Capitalization::small_caps: add("smcp"); break;
    case doc::Capitalization::open_type_all_small_caps:
      add("smcp");
      add("c2sc");
      break;
    case doc::Capitalization::normal: break;
  }
  switch (p.position) {
    case doc::Position::ot_superscript: add("sups"); break;
    case doc::Position::ot_subscript: add("subs"); break;
    case doc::Position::ot_numerator: add("numr"); break;
    case doc::Position::ot_denominator: add("dnom"); break;
    default: break;
  }
  static constexpr std::pair<std::string_view, std::string_view> k_forms[] = {
      {"JIS78Form", "jp78"}, {"JIS83Form", "jp83"},       {"JIS90Form", "jp90"},      {"JIS04Form", "jp04"},
      {"ExpertForm", "expt"}, {"SimplifiedForm", "smpl"}, {"TraditionalForm", "trad"}};
  for (const auto& [name, tag] : k_forms)
    if (p.glyph_form == name) add(tag);
  for (const std::string& f : p.otf_features) add(f);
  // A positional form turns its tag on and the other three off.
  struct Positional {
    std::string_view name, on, off;
  };
  static constexpr Positional k_positional[] = {{"Initial", "init", "-init"},
                                                {"Medial", "medi", "-medi"},
                                                {"Final", "fina", "-fina"},
                                                {"Isolated", "isol", "-isol"}};
  for (const Positional& form : k_positional) {
    if (p.positional_form != form.name) continue;
    for (const Positional& other : k_positional) add(other.name == form.name ? other.on : other.off);
  }
  if (upright && doc::otf::is_on(p.otf_features, "hkna")) {
    add("-hkna");
    add("vkna");
  }
  return out;
}

std::vector<std::pair<std::size_t, std::size_t>> auto_tcy_ranges(std::string_view text, std::uint32_t count,
                                                                 bool roman) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  const std::size_t limit = std::min(count, k_max_auto_tcy);
  auto joins = [&](char c) {
    return (c >= '0' && c <= '9') || (roman && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')));
  };
  for (std::size_t i = 0; i < text.size();) {
    if (!joins(text[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && joins(text[j])) ++j;
    if (j - i <= limit) out.emplace_back(i, j);
    i = j;
  }
  return out;
}

}  // namespace detail

ShapedPara shape_para(const ParaInput& in, StyleTable& table) {
  Shaper s{in, table, in.story.para_text(in.para).substr(0, in.text_limit), in.para_start, {}, {}, {}, {}};
  s.out.reserve(s.text.size());
  std::vector<Piece> pieces = s.resolve_pieces();
  s.shape_pieces(pieces);
  s.fit_auto_tcy();
  s.collapse_tcy();
  ruby::reserve(in.fonts, table, s.out, in.fallback, in.ctx.vertical);
  return {std::move(s.out), in.para_start, in.para_start + s.text.size()};
}

Glyph hyphen_after(const Glyph& g) {
  Glyph h = g;
  static constexpr char32_t k_hyphens[] = {U'-', 0x2010};
  h.glyph = fonts::first_glyph(*g.face, k_hyphens);
  h.advance = g.face->advance(h.glyph) * g.font_scale;
  h.x_offset = h.y_offset = 0;
  h.text_start = g.text_start + g.text_len;
  h.text_len = 0;
  h.ch = h.source_ch = h.display_ch = h.class_ch = U'-';
  h.replacement.reset();
  h.natural_advance = 0;
  h.has_leading_aki = h.has_trailing_aki = false;
  // The spacing the later stages gave the source glyph is not the hyphen's.
  h.own_stretch = h.own_shrink = h.start_extra = h.end_extra = h.body_lead = h.body_trail = h.aki_after = 0;
  h.hang = h.end_protrusion = 0;
  h.line_start_aki = h.line_end_aki = {};
  return h;
}

bool is_english(std::string_view language) {
  if (language.starts_with("English")) return true;
  const auto tag = doc::language_tag(language);
  return tag && doc::language_subtag(tag->text()) == "en";
}

}  // namespace vt::compose::shape
