// Stage 2 of shaping a paragraph: neighbouring pieces that shape alike are shaped as one run, each
// run cut where its face changes (font fallback), at special characters, which show a text of their
// own or a control glyph, and at digits the run maps to another script's.

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8_short.h"
#include "compose/para_shape_internal.h"
#include "doc/story_marks.h"

namespace vt::compose::shape::para {

namespace {

// The record with everything reset that is only painted, so that pieces differing there share one
// shaping call.
doc::CharProps shaping_key(const doc::CharProps& p) {
  // Every field reset here takes the default record's value, so two pieces that differ only in
  // such fields compare equal. The merged run is shaped with its first piece's record, so a field
  // that shape_run or the functions below it read for glyphs or metrics must not be reset, or
  // later pieces would get the first one's value. A field left out merely keeps pieces apart.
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

}  // namespace

// Walks the pieces in order, appending glyphs to `out`. Hidden and substituted pieces go one by
// one; the others are gathered into the longest run [i, j) with equal keys and shaped in one call,
// which is undone if a glyph turns out to belong to two pieces.
void Shaper::shape_pieces(std::vector<Piece>& pieces) {
  for (std::size_t i = 0; i < pieces.size();) {
    const Piece& first = pieces[i];
    // A piece that is both hidden and substituted counts as hidden, so its substitute is not
    // shown.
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
      // Pieces must touch, since shape_run gets one range from the first start to the last end and
      // would also shape any bytes in a gap. The fallback flag is compared separately because it
      // is not part of the record.
      while (j < pieces.size() && !pieces[j].hidden && !pieces[j].substituted && pieces[j].start == pieces[j - 1].end &&
             pieces[j].fallback == first.fallback && shaping_key(pieces[j].props) == key)
        ++j;
    }
    // The record's painted fields are those of the first piece, so each glyph finds its own style
    // here, by the offset where its piece starts.
    StyleRuns styles;
    for (std::size_t k = i; k < j; ++k) styles.runs.emplace_back(pieces[k].start, pieces[k].style);
    // Glyphs from this index on belong to the current run, and the check below may cut `out` back
    // to here.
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
        // Glyphs hold offsets counted from `base`, pieces offsets in `text`. With pieces 0..3 and
        // 3..6, `starts` is {3}: a glyph at 2 of length 2 finds 3, which is below 4, and spans; a
        // glyph at 3 finds nothing and does not.
        const std::size_t at = out[g].text_start - base;
        const auto next = std::upper_bound(starts.begin(), starts.end(), at);
        spans = next != starts.end() && *next < at + out[g].text_len;
      }
      if (spans) {
        // The whole merged run is dropped, not just the offending cluster, and each piece is
        // shaped again with its own record and a single style.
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

// Gives each hidden character a glyph of no advance and no height, so its bytes still have a
// record in `out`. A newline gets none.
void Shaper::hidden_glyphs(const Piece& p) {
  const fonts::FaceRef face = fonts::FaceRef::of(in.fonts.face(p.props.font_family, p.props.font_style));
  for (std::size_t pos = p.start; pos < p.end;) {
    const utf8::Decoded d = utf8::decode(text, pos);
    if (d.code_point != U'\n') {
      Glyph g = control_glyph(face, p.props, p.style, pos, d.length, d.code_point);
      // Only `ch` is replaced; the source, display and class characters stay those of the hidden
      // text.
      g.ch = 0x2060;
      g.display_ch = g.source_ch = d.code_point;
      g.ascent = g.descent = g.leading = g.typo_ascent = g.cap_height = g.x_height = 0;
      out.push_back(std::move(g));
    }
    pos += d.length;
  }
}

// The metrics of a glyph of the record in the face, advance and offsets left at 0.
Glyph Shaper::metrics_glyph(fonts::FaceRef ref, const doc::CharProps& p, bool upright) const {
  const fonts::FontFace& face = *ref;
  Glyph g;
  g.face = ref;
  const double r = p.size;
  // `size` and `shift` change for superscript and subscript while `r` stays the nominal size. At
  // size 10 with sup_size 60 and sup_position 30, the glyph is drawn at 6 and raised by 3.
  double size = r, shift = p.baseline_shift;
  if (p.position == doc::Position::superscript) {
    size = r * in.sup_size / 100;
    shift += r * in.sup_position / 100;
  } else if (p.position == doc::Position::subscript) {
    size = r * in.sub_size / 100;
    shift -= r * in.sub_position / 100;
  }
  // Converts font units to the drawn size: with 1000 units per em and size 10 the factor is 0.01,
  // and an h_scale of 0.5 makes font_scale 0.005.
  const double scale = size / face.units_per_em();
  g.font_scale = scale * p.h_scale;
  g.font_scale_v = scale * p.v_scale;
  g.size = size;
  g.baseline_shift = shift;
  if (upright) {
    // Upright glyphs in vertical text are measured by the em box instead of the face's ascent and
    // descent. The bottom is negated so that a box reaching below its origin gives a positive
    // descent.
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
  // Automatic leading is a multiple of the nominal size, so a superscript asks for the same
  // leading as the text around it: size 10 and a factor of 1.2 give 12. A fixed leading is taken
  // as it is.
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
  // A record with tate-chu-yoko gets a place only in a vertical context; in horizontal text the
  // setting leaves `tcy` unset.
  if (p.tate_chu_yoko && in.ctx.vertical) g.tcy = Glyph::TcyPlace{};
  return g;
}

// A glyph standing for `len` bytes at `pos` without showing them: it has the face's space glyph
// and the record's metrics, but the advance stays 0 unless the caller sets it.
Glyph Shaper::control_glyph(fonts::FaceRef face, const doc::CharProps& p, std::uint32_t style, std::size_t pos,
                            std::size_t len, char32_t ch) const {
  Glyph g = metrics_glyph(face, p, false);
  g.ch = g.display_ch = g.source_ch = g.class_ch = ch;
  g.glyph = face->glyph_for(U' ');
  g.text_start = base + pos;
  g.text_len = len;
  g.style = style;
  return g;
}

// The run's record is recognised by its address, not its contents, so callers inside a run must
// pass on the same reference. For another record the result is rebuilt in `other_feats` and holds
// only until the next such call.
const std::vector<hb_feature_t>& Shaper::features(const doc::CharProps& p) {
  if (&p != run_props) {
    other_feats = detail::features_of(p, false);
    return other_feats;
  }
  // Built when the first segment asks and kept for the rest of the run. These are the features for
  // text that is not upright; shape_segment builds the upright ones itself.
  if (!run_feats) run_feats = detail::features_of(p, false);
  return *run_feats;
}

// Within a run one prototype is kept for each face and orientation, so segments that return to a
// face reuse its metrics. For a record other than the run's, the result is overwritten by the next
// such call.
const Glyph& Shaper::prototype(fonts::FaceRef face, const doc::CharProps& p, bool upright) {
  if (&p != run_props) {
    other_proto = metrics_glyph(face, p, upright);
    return other_proto;
  }
  for (const Prototype& made : run_protos)
    if (made.face == face->id() && made.upright == upright) return made.glyph;
  run_protos.push_back({face->id(), upright, metrics_glyph(face, p, upright)});
  return run_protos.back().glyph;
}

// Scans the range once, keeping an open segment [seg, pos) in one face. A face change, a special
// character or a remapped digit closes it, so glyphs are appended in text order.
void Shaper::shape_run(const doc::CharProps& p, const StyleRuns& styles, bool fallback, std::size_t start,
                       std::size_t end) {
  // The caches are keyed by address, so they must be emptied even if the address is the same as
  // before, as when shape_pieces shapes its first piece again alone.
  run_props = &p;
  run_protos.clear();
  run_feats.reset();
  // Clears the address however the function is left, also by an exception, so that a later call
  // outside a run cannot match a record that is gone or changed.
  struct Forget {
    Shaper& s;
    ~Forget() { s.run_props = nullptr; }
  } forget{*this};
  const fonts::FaceRef primary = fonts::FaceRef::of(in.fonts.face(p.font_family, p.font_style));
  const std::size_t first = out.size();
  // The last strong character before the run decides default digits.
  enum class Strong { neutral, arabic, other } strong = Strong::neutral;
  // Goes back past neutral characters and digits to the nearest strong one, but not over a line or
  // paragraph end. For a run starting at the digits of "abc 12", the space is skipped and the c
  // gives `other`.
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
  // Tells whether the language's native digits are the ASCII ones. After Arabic letters such a
  // language gets Hindi digits instead, as native ones would change nothing.
  const bool native_keeps_zero = doc::map(doc::Digits::native, U'0', p.language) == U'0';
  // Called anew for each digit or special character, because `strong` moves on with the scan. An
  // explicit setting in the record wins over the context.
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
    // Three ranges of ten share the table: '7' uses slot 7, U+0663 slot 13 and U+06F5 slot 25. A
    // slot of 0 is not yet mapped. The character must be a digit of one of these ranges, or the
    // index would leave the table.
    const std::size_t slot = c <= U'9' ? c - U'0' : c <= 0x669 ? 10 + (c - 0x660) : 20 + (c - 0x6F0);
    if (native[slot] == 0) native[slot] = doc::map(use, c, p.language);
    return native[slot];
  };
  std::vector<MappedDigit> digits;
  fonts::FaceRef seg_face = primary;
  std::size_t seg = start;
  // Must run before `seg_face` changes, since it shapes the pending text in that face. An empty
  // stretch produces nothing, so calling it twice at one place does no harm.
  auto flush = [&](std::size_t stop) {
    if (stop > seg) shape_segment(seg_face, p, styles, seg, stop, std::nullopt);
    seg = stop;
  };
  // Without fallback, or when no fallback face is found, the primary face is used even for a
  // character it does not cover.
  auto face_for = [&](char32_t c) {
    if (!fallback || primary->covers(c)) return primary;
    const fonts::SharedFace f = in.fonts.fallback_for(c, primary->id(), language);
    return f ? fonts::FaceRef::of(f) : primary;
  };
  for (std::size_t pos = start; pos < end;) {
    // Printable ASCII but digits, most of most runs: never special, mapped, a mark or from
    // another face without fallback; letters are strong left to right.
    if (const auto b = static_cast<unsigned char>(text[pos]); !fallback && b >= 0x20 && b < 0x7F && !is_digit(b)) {
      // Setting bit 0x20 folds capitals onto small letters: 'A' (0x41) becomes 'a' (0x61), while
      // '@' becomes 0x60 and '[' 0x7B, both just outside the range.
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
    // The direction is noted before the shortcut for two-byte characters, so an Arabic letter
    // passed over there still decides the digits after it.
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
      // Digits inside the shown text follow the strong character seen last, as typed digits would.
      // The next segment starts after the mark, in the primary face.
      special(primary, p, styles, pos, d.length, c, digits_for(), face_for);
      seg = pos + d.length;
      seg_face = primary;
      pos += d.length;
      continue;
    }
    // A digit that maps to itself stays in the segment and is shaped with its neighbours. One that
    // changes is cut out and shaped alone, in a face chosen for the mapped digit and not for the
    // one in the text.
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
    // Combining marks and joiners stay in the face of the text before them, since a cut there
    // would part them from their base. White space, controls and U+00AD go to the primary face
    // without a fallback search.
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

// Shapes a mapped digit the first time it occurs in the run and copies its glyphs afterwards. The
// list belongs to one shape_run call, so the copies share the same record.
void Shaper::mapped_digit(fonts::FaceRef f, const doc::CharProps& p, const StyleRuns& styles,
                          std::size_t pos, std::size_t len, char32_t c, char32_t mapped,
                          std::vector<MappedDigit>& made_in_run) {
  const std::size_t at = out.size();
  const auto made = std::find_if(made_in_run.begin(), made_in_run.end(), [&](const MappedDigit& m) {
    return m.from == c && m.to == mapped && m.face == f->id();
  });
  if (made != made_in_run.end()) {
    out.insert(out.end(), made->glyphs.begin(), made->glyphs.end());
    const std::uint32_t style = styles.at(pos);
    // Only place and style differ between occurrences. The byte length can be kept because the
    // source digit is part of the match, and the same character takes the same number of bytes.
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
    // shape_segment has filled the characters from the mapped text and stored it as a replacement.
    // Here `ch` goes back to the digit in the text and `display_ch` keeps the one shown.
    out[g].ch = c;
    out[g].display_ch = mapped;
    out[g].replacement.reset();
    out[g].no_break = p.no_break;
  }
  // Stored after the corrections above, so that a copy needs no more than its new place and style.
  made_in_run.push_back({c, mapped, f->id(), {out.begin() + std::ptrdiff_t(at), out.end()}});
}

template <class FaceFor>
void Shaper::special(fonts::FaceRef primary, const doc::CharProps& p, const StyleRuns& styles, std::size_t pos,
                     std::size_t len, char32_t c, doc::Digits digits, FaceFor&& face_for) {
  auto control = [&] { out.push_back(control_glyph(primary, p, styles.at(pos), pos, len, c)); };
  auto substitute = [&](std::string_view shown) {
    // An empty text would leave the mark's bytes without a glyph, so a control glyph stands in.
    if (shown.empty()) return control();
    const std::size_t mark = out.size();
    shape_substitution(primary, p, styles, pos, len, shown, face_for);
    // The glyphs were made from the shown text; `ch` is set back to the mark so that they can
    // still be told from typed text.
    for (std::size_t g = mark; g < out.size(); ++g) out[g].ch = c;
  };
  auto lookup = [&](const std::map<std::size_t, std::string>& m) -> const std::string* {
    // The maps are keyed by offsets counted from `base`, as the glyphs' text_start is, not by
    // offsets in `text`.
    const auto it = m.find(base + pos);
    return it == m.end() ? nullptr : &it->second;
  };
  if (c == 0xE000 || c == 0xE007 || c == 0xE008) {
    std::string shown;
    // A missing page name shows as "#". The name is mapped character by character with the digits
    // the caller chose, so page 12 can appear in Hindi digits within Arabic text.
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
    // A note without a label still shows "#", whereas a cross-reference without a text, below,
    // becomes a control glyph.
    return substitute(label ? *label : std::string("#"));
  }
  if (c == 0xE00C) {
    const std::string* t = lookup(in.ctx.xref_texts);
    return t ? substitute(*t) : control();
  }
  if (c >= doc::k_first_variable && c <= doc::k_last_variable) {
    const std::size_t n = c - doc::k_first_variable;
    // The distance from the first variable's code is the index: the code two above it needs at
    // least three variables, otherwise the mark becomes a control glyph.
    return n < in.ctx.variables.size() ? substitute(in.ctx.variables[n]) : control();
  }
  if (c == 0xE00E) {
    Glyph g = control_glyph(primary, p, styles.at(pos), pos, len, c);
    const auto it = in.ctx.objects.find(base + pos);
    // An object that is not listed, or is marked custom, keeps the plain control glyph with no
    // advance.
    if (it != in.ctx.objects.end() && !it->second.custom) {
      const ObjectSpec& o = it->second;
      if (o.inline_object) {
        g.advance = o.width;
        // `offset` is the object's bottom relative to the baseline. A height of 20 at offset -5
        // gives ascent 15 and descent 5; at offset -30 the ascent stops at 0 and the descent is
        // 30. Automatic leading is raised to hold both, while a fixed leading stays.
        g.ascent = g.typo_ascent = g.cap_height = g.x_height = std::max(o.offset + o.height, 0.0);
        g.descent = std::max(-o.offset, 0.0);
        if (p.leading.kind == doc::LeadingKind::automatic) g.leading = std::max(g.leading, g.ascent + g.descent);
      } else {
        // An object that is not inline takes no width but adds its height, with the extra, on top
        // of the text's own ascent. Here the leading is raised even if it is fixed.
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
void Shaper::shape_substitution(fonts::FaceRef primary, const doc::CharProps& p, const StyleRuns& styles,
                                std::size_t pos, std::size_t len, std::string_view shown, FaceFor&& face_for) {
  const std::size_t mark = out.size();
  // Parts by face: the primary face where it covers the text, fallback faces elsewhere.
  std::size_t from = 0;
  fonts::FaceRef face = primary;
  std::size_t parts = 0;
  auto part = [&](std::size_t to) {
    // When the first character already needs another face, the part before it is empty: it is
    // neither shaped nor counted, so the text still counts as one part.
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
    // shape_segment gives the first glyph of each part the mark's full length. For a 3-byte mark
    // in two parts that would add up to 6, so only the very first glyph keeps the length and the
    // others get 0.
    out[g].text_start = base + pos;
    out[g].text_len = g == mark ? len : 0;
    // Split across faces, the text stays together.
    if (parts > 1) out[g].no_break = true;
  }
}

}  // namespace vt::compose::shape::para
