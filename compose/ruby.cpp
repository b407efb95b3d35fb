/*
 * Sets ruby readings beside their base text in two stages that share one style table. `reserve`
 * works on shaped glyphs before lines are broken: it splits per-character readings into styles of
 * their own, widens bases too narrow for their reading and forbids breaks that would part a
 * reading from what it overhangs. `annotate` works on placed glyphs: it shapes each reading again,
 * aligns it over or under its base and appends its glyphs. Both find bases with `groups_of` and
 * measure with `shape_ruby`, `allowances` and `scale_factor`, so a change to one of these must
 * suit both. `annotate` does no splitting itself and relies on the styles `reserve` interned.
 */
#include "compose/ruby.h"

#include <hb.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/fault.h"
#include "base/utf8.h"
#include "compose/composed.h"
#include "compose/shaping.h"
#include "compose/styles.h"
#include "fonts/db.h"

namespace vt::compose::ruby {

namespace {

namespace utf8 = base::utf8;

// Differences up to this are taken as rounding, so a reading exactly as wide as its base counts as
// fitting and adds no space.
constexpr double k_eps = 1e-9;
constexpr double k_unlimited = std::numeric_limits<double>::infinity();

// The ranges leave out 0x30FB, the katakana middle dot, which `allowance` gives a quarter of its
// advance instead of the whole.
bool is_kana(char32_t c) {
  return (c >= 0x3041 && c <= 0x30FA) || (c >= 0x30FC && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) ||
         (c >= 0xFF66 && c <= 0xFF9F);
}

bool is_opening(char32_t c) {
  switch (c) {
    case 0x3008: case 0x300A: case 0x300C: case 0x300E: case 0x3010: case 0x3014: case 0x3016: case 0x3018:
    case 0x301D: case 0x2018: case 0x201C: case 0xFF08: case 0xFF3B: case 0xFF5B: case 0xFF5F:
      return true;
    default: return false;
  }
}

// Ideographic and full-width commas and full stops count as closing too, so a reading may overhang
// half of one that follows its base.
bool is_closing(char32_t c) {
  switch (c) {
    case 0x3001: case 0x3002: case 0x3009: case 0x300B: case 0x300D: case 0x300F: case 0x3011: case 0x3015:
    case 0x3017: case 0x3019: case 0x301F: case 0x2019: case 0x201D: case 0xFF09: case 0xFF0C: case 0xFF0E:
    case 0xFF3D: case 0xFF5D: case 0xFF60:
      return true;
    default: return false;
  }
}

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// The character at a byte offset of the text; a space where the offset is no character start.
char32_t char_at(std::string_view text, std::uint64_t at) {
  if (at >= text.size() || !utf8::is_boundary(text, at)) return U' ';
  return utf8::decode(text, at).code_point;
}

// The style at an index, checked against the table: an index past it (up to `k_no_style`) has none.
const RunStyle* style_at(std::span<const RunStyle> styles, std::uint32_t index) {
  return index < styles.size() ? &styles[index] : nullptr;
}

// Both the reading and its specification must be there; callers dereference both once this holds.
bool has_ruby(const RunStyle* s) { return s != nullptr && s->ruby_text && s->ruby; }

// A group of glyphs [first, last) with one reading; `starts` are its cluster starts.
struct Group {
  std::size_t first = 0;
  std::size_t last = 0;
  std::uint32_t style = 0;
  // The first entry equals `first`, and the number of entries is the number of base characters
  // that spacing is shared among.
  std::vector<std::size_t> starts;
};

// The groups of a glyph list: runs of clusters whose styles carry the same reading (and, for the
// pieces of per-character ruby, the same reading index). Glyphs inside a cluster go with it.
template <class G>
std::vector<Group> groups_of(std::span<const G> glyphs, std::span<const RunStyle> styles) {
  std::vector<Group> out;
  for (std::size_t i = 0; i < glyphs.size();) {
    const RunStyle* s = style_at(styles, glyphs[i].style);
    // A glyph without text continues an earlier cluster, so it can't open a group.
    if (glyphs[i].text_len == 0 || !has_ruby(s)) {
      ++i;
      continue;
    }
    Group g{i, i + 1, glyphs[i].style, {i}};
    std::size_t j = i + 1;
    for (; j < glyphs.size(); ++j) {
      // Such a glyph stays inside the group without being counted as a start, so `last` also
      // covers the tail of the last cluster.
      if (glyphs[j].text_len == 0) continue;
      const RunStyle* t = style_at(styles, glyphs[j].style);
      // Readings are compared by value, not by style index: a base whose characters differ only in
      // colour, say, remains one group, ruled by its first glyph's style.
      if (!has_ruby(t) || *t->ruby_text != *s->ruby_text || t->ruby_mono != s->ruby_mono) break;
      g.starts.push_back(j);
    }
    g.last = j;
    out.push_back(std::move(g));
    i = j;
  }
  return out;
}

// The free space a ruby base beside a per-character group offers: half of what its own reading
// leaves of its advance.
double free_space(const fonts::ScopedFonts& fonts, const RunStyle& group, const RunStyle& neighbour, double advance,
                  double size, fonts::FaceRef face, bool fallback, bool vertical) {
  // Only two per-character pieces can share space; beside any other base the reading may not
  // overhang at all.
  if (!group.ruby_mono || !neighbour.ruby_mono || !neighbour.ruby || !neighbour.ruby_text) return 0;
  const Shaped own = shape_ruby(fonts, *neighbour.ruby_text, *neighbour.ruby, size, face,
                                fallback || neighbour.missing_font, vertical);
  // A neighbour 10 wide with a reading of 6 offers 2 on each side; one whose reading is 12 wide
  // offers 0.
  return std::fmax(0.0, (advance - own.width) / 2);
}

struct Sides {
  double before = 0;
  double after = 0;
};

// How an overhang d splits before and after the base, given what each side allows.
double overhang_before(doc::RubyAlignment alignment, double d, double a, double b) {
  if (alignment == doc::RubyAlignment::left) return 0;
  if (alignment == doc::RubyAlignment::right) return d;
  // Half goes to each side unless a side allows less: with d 6, a 1 and b 10 the range is 0 to 1,
  // giving 1 before and 5 after. When the sides together can't take d, the range is empty, which
  // `std::clamp` must not be given, and d is halved regardless.
  const double lo = std::fmax(d - b, 0.0), hi = std::fmin(a, d);
  return lo <= hi ? std::clamp(d / 2, lo, hi) : d / 2;
}

// Allowances on both sides, with the alignment's one-sidedness.
Sides allowances(const doc::RubySpec& spec, const Neighbour& before, const Neighbour& after, double em,
                 double base_size) {
  Sides s{allowance(spec.auto_align, spec.overhang_amount, before, true, em, base_size),
          allowance(spec.auto_align, spec.overhang_amount, after, false, em, base_size)};
  // A left-aligned reading overhangs only after its base and a right-aligned one only before, as
  // in `overhang_before`; room on the other side would be counted but never used.
  if (spec.alignment == doc::RubyAlignment::left) s.before = 0;
  if (spec.alignment == doc::RubyAlignment::right) s.after = 0;
  return s;
}

// The reading's width after auto scaling against the room it has.
double scale_factor(const doc::RubySpec& spec, double width, double room) {
  if (!spec.auto_scaling || !(width > room)) return 1;
  // A reading of 12 in a room of 9 is scaled by 0.75, but by 0.8 if that is the minimum, and then
  // still overhangs. Unlimited room never scales, as no finite width exceeds it.
  return std::clamp(room / width, spec.scaling_min, 1.0);
}

// In vertical lines: short runs of ASCII digits (and letters, when asked) set across the line.
void apply_tcy(std::vector<RubyGlyph>& glyphs, const doc::RubySpec& spec, double size) {
  const std::uint32_t n = spec.auto_tcy_digits;
  auto eligible = [&](char32_t c) {
    return (c >= U'0' && c <= U'9') ||
           (spec.auto_tcy_include_roman && ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')));
  };
  for (std::size_t i = 0; i < glyphs.size();) {
    if (!eligible(glyphs[i].ch)) {
      ++i;
      continue;
    }
    std::size_t j = i;
    double width = 0;
    while (j < glyphs.size() && eligible(glyphs[j].ch)) width += glyphs[j++].advance;
    // The limit applies to the whole run: with a limit of 2, a run of four digits stays as it was
    // rather than being split into pairs. Letters count towards it when they are eligible.
    if (j - i <= n) {
      // Two digits of advance 6 at size 10 are 12 wide, so with auto scaling g is 10/12; each step
      // becomes 5 and the glyphs start at -5 and 0, centred across the line.
      const double g = spec.auto_tcy_auto_scale && width > size && size > 0 ? size / width : 1;
      double dx = -width * g / 2;
      for (std::size_t k = i; k < j; ++k) {
        RubyGlyph& r = glyphs[k];
        // `x` still holds the glyph's offset.
        const double step = r.advance * g;
        r.tcy = shape::Glyph::TcyPlace{dx + r.x * g, size / 2, size};
        dx += step;
        // The first glyph takes the advance of the whole group and the rest none, so the pen moves
        // down the line by one `size` however many glyphs the group has.
        r.advance = k == i ? size : 0;
        r.x_scale *= g;
        // The offset has gone into the `tcy` place; left here it would be applied a second time
        // when pen positions are added.
        r.x = 0;
        r.tcy_continues = k != i;
      }
    }
    i = j;
  }
}

// One unit of a reading set inside its base: a glyph, or a tate-chu-yoko group.
struct Unit {
  std::size_t first = 0;
  std::size_t last = 0;
  // The pen position where the unit began; taking it from a glyph's x leaves the glyph's offset
  // within the unit.
  double origin = 0;
  double width = 0;
};

// The readings' positions inside a base of width `room`: each glyph's x from the reading start.
void align_inside(std::vector<RubyGlyph>& glyphs, doc::RubyAlignment alignment, double room, double em) {
  std::vector<Unit> units;
  double pen = 0;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    // Continuing glyphs join the unit before them, so that alignment never opens a gap inside a
    // tate-chu-yoko group.
    if (glyphs[i].tcy_continues && !units.empty()) {
      units.back().last = i + 1;
      units.back().width += glyphs[i].advance;
    } else {
      units.push_back({i, i + 1, pen, glyphs[i].advance});
    }
    pen += glyphs[i].advance;
  }
  if (units.empty()) return;
  double total = 0;
  for (const Unit& u : units) total += u.width;
  // A reading may be wider than the room by the rounding slack; the spare space must not turn
  // negative then.
  const double spare = std::fmax(room - total, 0.0);
  const double k = double(units.size());
  double start = 0, gap = 0;
  auto jis = [&] {
    // Each end gets half a gap: spare 6 over three units gives 1, 2, 2, 1.
    start = spare / (2 * k);
    gap = spare / k;
  };
  switch (alignment) {
    case doc::RubyAlignment::left: break;
    case doc::RubyAlignment::center: start = spare / 2; break;
    case doc::RubyAlignment::right: start = spare; break;
    case doc::RubyAlignment::jis: jis(); break;
    case doc::RubyAlignment::full_justify:
      // A single unit has no gap to stretch, and k - 1 would divide by zero, so it is centred.
      if (units.size() == 1) {
        start = spare / 2;
      } else {
        gap = spare / (k - 1);
      }
      break;
    case doc::RubyAlignment::equal_aki: start = gap = spare / (k + 1); break;
    case doc::RubyAlignment::one_aki:
      if (units.size() == 1) {
        start = spare / 2;
      } else if (spare >= em) {
        start = em / 2;
        gap = (spare - em) / (k - 1);
      } else {
        jis();
      }
      break;
  }
  double at = start;
  for (const Unit& u : units) {
    for (std::size_t i = u.first; i < u.last; ++i) glyphs[i].x = at + (glyphs[i].x - u.origin);
    at += u.width + gap;
  }
}

hb_feature_t ruby_feature() {
  hb_feature_t f{};
  f.tag = HB_TAG('r', 'u', 'b', 'y');
  f.value = 1;
  f.start = HB_FEATURE_GLOBAL_START;
  f.end = HB_FEATURE_GLOBAL_END;
  return f;
}

}  // namespace

std::string capped(std::string_view text) {
  std::size_t at = 0;
  // Stepping by character boundaries keeps the cut from falling inside a UTF-8 sequence.
  for (std::size_t chars = 0; at < text.size() && chars < k_max_chars; ++chars) at = utf8::next_boundary(text, at);
  return std::string(text.substr(0, at));
}

// `k_no_style` is reserved as the mark for no style, so an index equal to it or above gives the
// mark instead of being cut down to a wrong 32-bit index.
std::uint32_t index_or_none(std::uint64_t index) noexcept {
  return index < k_no_style ? static_cast<std::uint32_t>(index) : k_no_style;
}

std::uint32_t intern(StyleTable& table, RunStyle style) {
  // Looking first keeps equal styles on one index and meets what `push_unique` needs, a style not
  // yet in the table. A full table still returns the styles it already holds.
  if (std::optional<std::uint32_t> held = table.find(style)) return *held;
  if (index_or_none(table.styles().size()) == k_no_style) return k_no_style;
  return table.push_unique(std::move(style));
}

// The overhang is the lesser of what the setting asks for and what the neighbour permits: half a
// ruby em of 5 beside a kana of advance 10 gives 2.5, while beside an ideograph, which permits 0,
// it gives nothing.
double allowance(bool auto_align, doc::RubyOverhang overhang, const Neighbour& n, bool before, double ruby_em,
                 double base_size) noexcept {
  double limit = 0;
  switch (overhang) {
    case doc::RubyOverhang::none: limit = 0; break;
    case doc::RubyOverhang::one_ruby: limit = ruby_em; break;
    case doc::RubyOverhang::half_ruby: limit = ruby_em / 2; break;
    case doc::RubyOverhang::one_char: limit = base_size; break;
    case doc::RubyOverhang::half_char: limit = base_size / 2; break;
    case doc::RubyOverhang::no_limit: limit = k_unlimited; break;
  }
  double permitted = 0;
  switch (n.kind) {
    // With nothing beside the base, auto alignment keeps the reading within it on that side;
    // otherwise the setting alone decides.
    case Neighbour::Kind::none: permitted = auto_align ? 0 : k_unlimited; break;
    case Neighbour::Kind::base: permitted = n.free_space; break;
    case Neighbour::Kind::character:
      if (is_kana(n.ch)) {
        permitted = n.advance;
      } else if ((before && is_opening(n.ch)) || (!before && is_closing(n.ch))) {
        permitted = n.advance / 2;
      } else if (n.ch == 0x30FB || n.ch == 0xFF1A || n.ch == 0xFF1B) {
        permitted = n.advance / 4;
      }
      break;
  }
  // A NaN advance or size permits nothing (fmin would take the other side).
  if (std::isnan(limit) || std::isnan(permitted)) return 0;
  return std::fmax(0.0, std::fmin(limit, permitted));
}

Shaped shape_ruby(const fonts::ScopedFonts& fonts, std::string_view reading, const doc::RubySpec& spec,
                  double base_size, fonts::FaceRef base_face, bool fallback, bool vertical) {
  Shaped out;
  const std::string text = capped(reading);
  out.size = spec.size_for(base_size);
  // Measured along the line, horizontal scale included; `allowance` and the one_aki alignment
  // count in this em.
  out.em = out.size * spec.scale.first;
  out.face = spec.font.empty()
                 ? base_face
                 : fonts::FaceRef::of(fonts.face(spec.font, spec.font_style.empty() ? "Regular" : spec.font_style));
  if (fallback) {
    // The reading is set in a single face: the first character that is not white space and that
    // the face lacks picks the replacement for all of it, and the search ends there. Without a
    // replacement the face stays.
    for (std::size_t at = 0; at < text.size(); at = utf8::next_boundary(text, at)) {
      const char32_t c = utf8::decode(text, at).code_point;
      if (u_isUWhiteSpace(static_cast<UChar32>(c)) || out.face->covers(c)) continue;
      if (fonts::SharedFace other = fonts.fallback_for(c, out.face->id())) out.face = fonts::FaceRef::of(other);
      break;
    }
  }
  const double upem = out.face->units_per_em();
  // A face reporting no units per em gives a scale of 0 instead of a division by zero.
  const double scale = upem > 0 ? out.size / upem : 0;
  const double xs = scale * spec.scale.first, ys = scale * spec.scale.second;
  std::vector<hb_feature_t> features;
  if (spec.open_type_pro) features.push_back(ruby_feature());
  for (const shape::ShapedGlyph& sg : shape::shape(*out.face, text, features)) {
    RubyGlyph r;
    r.x = sg.x_offset * xs;  // the offset until pen positions are added
    // Font offsets grow upwards and line positions downwards, so the sign turns.
    r.y_offset = -(sg.y_offset * ys);
    r.advance = sg.x_advance * xs;
    r.x_scale = xs;
    r.y_scale = ys;
    r.ch = char_at(text, sg.cluster);
    r.glyph = sg.glyph;
    out.glyphs.push_back(r);
  }
  // This has to come before the pen pass: it needs `x` to hold bare offsets, and it changes the
  // advances the pen adds up.
  if (vertical && spec.auto_tcy_digits > 0) apply_tcy(out.glyphs, spec, out.size);
  double pen = 0, group_start = 0;
  for (RubyGlyph& r : out.glyphs) {
    if (!r.tcy_continues) group_start = pen;
    // The group's first glyph has already moved the pen by the whole group, so the following ones
    // go back to where the group started.
    r.x += r.tcy_continues ? group_start : pen;
    pen += r.advance;
  }
  out.width = pen;
  return out;
}

void reserve(const fonts::ScopedFonts& fonts, StyleTable& table, std::vector<shape::Glyph>& glyphs, bool fallback,
             bool vertical) {
  // The span is taken anew at each use, since interning a style can move the table's storage.
  auto styles = [&] { return std::span<const RunStyle>(table.styles()); };
  std::span<const shape::Glyph> view(glyphs);
  // Most tables hold no reading at all: then no glyph need be looked at.
  if (std::none_of(styles().begin(), styles().end(), [](const RunStyle& s) { return has_ruby(&s); })) return;
  if (std::none_of(glyphs.begin(), glyphs.end(), [&](const shape::Glyph& g) {
        return g.text_len > 0 && has_ruby(style_at(styles(), g.style));
      })) {
    return;
  }
  // 2. Per-character readings shared out over their base characters.
  for (const Group& g : groups_of(view, styles())) {
    // A copy, because `intern` below may grow the table while the style is still being read.
    const RunStyle base = styles()[g.style];
    if (base.ruby->type != doc::RubyType::per_character || base.ruby_mono) continue;
    const auto parts = doc::mono_readings(*base.ruby_text, g.starts.size());
    // When the reading can't be shared out over the characters, it stays on the group as a whole.
    if (!parts) continue;
    for (std::size_t k = 0; k < g.starts.size(); ++k) {
      RunStyle piece = base;
      piece.ruby_text = std::string((*parts)[k]);
      piece.ruby_mono = static_cast<std::uint32_t>(k);
      const std::uint32_t index = intern(table, std::move(piece));
      // A table that cannot take the style leaves the character in the group's.
      if (index == k_no_style) continue;
      // The piece's style also goes to the glyphs that continue the cluster, up to the next start,
      // or to the group's end for the last character.
      const std::size_t end = k + 1 < g.starts.size() ? g.starts[k + 1] : g.last;
      for (std::size_t i = g.starts[k]; i < end; ++i) glyphs[i].style = index;
    }
  }
  auto neighbour = [&](std::size_t i, const RunStyle& group) {
    Neighbour n;
    const shape::Glyph& x = glyphs[i];
    // Control characters and the word joiner 0x2060 count as no neighbour, like the end of the
    // glyph list.
    if (is_control(x.ch) || x.ch == 0x2060) return n;
    const RunStyle* s = style_at(styles(), x.style);
    if (s != nullptr && s->ruby_text) {
      n.kind = Neighbour::Kind::base;
      // Groups are handled in order, so the advance of a base before this one already includes any
      // space added to it.
      n.free_space = free_space(fonts, group, *s, x.advance, x.size, x.face, fallback, vertical);
      return n;
    }
    n.kind = Neighbour::Kind::character;
    n.ch = x.ch;
    n.advance = x.advance;
    return n;
  };
  // 5.
  for (const Group& g : groups_of(view, styles())) {
    const RunStyle style = styles()[g.style];
    const doc::RubySpec& spec = *style.ruby;
    const shape::Glyph& head = glyphs[g.first];
    const Shaped shaped =
        shape_ruby(fonts, *style.ruby_text, spec, head.size, head.face, fallback || style.missing_font, vertical);
    double base = 0;
    for (std::size_t i = g.first; i < g.last; ++i) base += glyphs[i].advance;
    const Neighbour before = g.first > 0 ? neighbour(g.first - 1, style) : Neighbour{};
    const Neighbour after = g.last < glyphs.size() ? neighbour(g.last, style) : Neighbour{};
    const Sides room = allowances(spec, before, after, shaped.em, head.size);
    const double w = shaped.width * scale_factor(spec, shaped.width, base + room.before + room.after);
    // 3. The parent spacing.
    const double e = w - base - room.before - room.after;
    double added = 0;
    if (e > k_eps) {
      const double n = double(g.starts.size());
      double lead = 0, between = 0, trail = 0;
      switch (spec.parent_spacing) {
        case doc::RubyParentSpacing::no_adjustment: break;
        case doc::RubyParentSpacing::both_sides: lead = trail = e / 2; break;
        case doc::RubyParentSpacing::aki_121:
          lead = trail = e / (2 * n);
          between = e / n;
          break;
        case doc::RubyParentSpacing::equal_aki: lead = trail = between = e / (n + 1); break;
        case doc::RubyParentSpacing::full_justify:
          if (g.starts.size() == 1) {
            lead = trail = e / 2;
          } else {
            between = e / (n - 1);
          }
          break;
      }
      glyphs[g.first].advance += lead;
      // The offset grows with the advance so that the space falls before the glyph; the advance
      // alone would put it after.
      glyphs[g.first].x_offset += lead;
      // The space before a character goes on the glyph just ahead of its start, the last one of
      // the preceding cluster, so clusters stay whole.
      for (std::size_t k = 1; k < g.starts.size(); ++k) glyphs[g.starts[k] - 1].advance += between;
      glyphs[g.last - 1].advance += trail;
      added = lead + trail + between * double(g.starts.size() - 1);
    }
    // 4. What still overhangs keeps its neighbour on the line.
    const double d = w - (base + added);
    if (d > k_eps) {
      const double lead = overhang_before(spec.alignment, d, room.before, room.after);
      // A class of 0 on a glyph forbids a break after it, so the overhung neighbour and the base
      // can't end up on different lines.
      if (lead > k_eps && g.first > 0) glyphs[g.first - 1].break_class = 0;
      if (d - lead > k_eps) glyphs[g.last - 1].break_class = 0;
    }
    // 5. A group's base never breaks.
    if (!style.ruby_mono) {
      // The loop stops before the last character's start, which leaves a break after the whole
      // base possible.
      for (std::size_t i = g.first; i < g.starts.back(); ++i) glyphs[i].break_class = 0;
    }
  }
}

void annotate(const fonts::ScopedFonts& fonts, StyleTable& table, std::string_view text,
              std::vector<PlacedGlyph>& glyphs, std::span<const double> x_offsets, bool fallback, bool vertical) {
  VT_CHECK(x_offsets.size() == glyphs.size(), "one offset for each glyph");
  auto styles = [&] { return std::span<const RunStyle>(table.styles()); };
  // The groups hold indexes into `glyphs`, so the readings gather in `out` and join the list only
  // at the end.
  const std::vector<Group> groups = groups_of(std::span<const PlacedGlyph>(glyphs), styles());
  if (groups.empty()) return;
  auto neighbour = [&](std::optional<std::size_t> at, const RunStyle& group) {
    Neighbour n;
    if (!at) return n;
    const PlacedGlyph& x = glyphs[*at];
    if (!x.inked) return n;
    const RunStyle* s = style_at(styles(), x.style);
    if (s != nullptr && s->ruby_text) {
      n.kind = Neighbour::Kind::base;
      n.free_space = free_space(fonts, group, *s, x.advance, s->size, x.face, fallback, vertical);
      return n;
    }
    n.kind = Neighbour::Kind::character;
    // `line_offset` must count within `text`; an offset that starts no character there reads as a
    // space, which permits no overhang.
    n.ch = char_at(text, x.line_offset);
    n.advance = x.advance;
    return n;
  };
  std::vector<PlacedGlyph> out;
  for (const Group& g : groups) {
    // Copied: interning the ruby style may grow the table.
    const RunStyle style = styles()[g.style];
    const doc::RubySpec& spec = *style.ruby;
    const PlacedGlyph& head = glyphs[g.first];
    // 1.
    double x0 = std::numeric_limits<double>::infinity(), x1 = -std::numeric_limits<double>::infinity();
    for (std::size_t i = g.first; i < g.last; ++i) {
      // Taking off the offset gives the pen position, so space that `reserve` put before the base,
      // added to both advance and offset, counts as part of its room.
      const double pen = glyphs[i].x - x_offsets[i];
      x0 = std::fmin(x0, pen);
      x1 = std::fmax(x1, pen + glyphs[i].advance);
    }
    const double room = std::fmax(x1 - x0, 0.0);
    // 2.
    Shaped shaped =
        shape_ruby(fonts, *style.ruby_text, spec, style.size, head.face, fallback || style.missing_font, vertical);
    if (shaped.glyphs.empty()) continue;
    std::optional<std::size_t> prev, next;
    for (std::size_t i = g.first; i-- > 0;) {
      // Glyphs without text are passed over, so the neighbour is the nearest glyph that carries a
      // character.
      if (glyphs[i].text_len != 0) {
        prev = i;
        break;
      }
    }
    for (std::size_t i = g.last; i < glyphs.size(); ++i) {
      if (glyphs[i].text_len != 0) {
        next = i;
        break;
      }
    }
    const Sides sides = allowances(spec, neighbour(prev, style), neighbour(next, style), shaped.em, style.size);
    const double f = scale_factor(spec, shaped.width, room + sides.before + sides.after);
    const double width = shaped.width * f;
    // The reading is scaled before it is placed, so that a scaled reading that fits is spaced
    // by its scaled widths.
    for (RubyGlyph& r : shaped.glyphs) {
      r.x *= f;
      r.advance *= f;
      r.x_scale *= f;
    }
    // 3, 4.
    if (width <= room + k_eps) {
      align_inside(shaped.glyphs, spec.alignment, room, shaped.em);
    } else {
      // With width 14, room 10 and 3 allowed on each side, a centred reading starts 2 before its
      // base.
      const double shift = overhang_before(spec.alignment, width - room, sides.before, sides.after);
      for (RubyGlyph& r : shaped.glyphs) r.x -= shift;
    }
    // 5. The reading's baseline, clear of emphasis marks on its side.
    const double s = shaped.size * spec.scale.second;
    const double b = style.size;
    const bool above = spec.position == doc::RubyPosition::above_right;
    // Negative is up. For a base of 10 and a reading of 5 the baseline is at -9.8 above or 6
    // below, and a positive offset moves the reading away from the base on either side.
    double y = above ? -(0.88 * b + 0.2 * s) - spec.offset.second : spec.offset.second + 0.96 * s + 0.12 * b;
    const fonts::VBox ruby_em = shaped.face->em_box();
    const double ruby_unit = s / std::fmax(shaped.face->units_per_em(), 1.0);
    // The edge of the reading that faces the base: its bottom when above, its top when below.
    const double facing = above ? y - ruby_em.bottom * ruby_unit : y - ruby_em.top * ruby_unit;
    double clearance = 0;
    for (std::size_t i = g.first; i < g.last; ++i) {
      const PlacedGlyph& base = glyphs[i];
      const RunStyle* bs = style_at(styles(), base.style);
      // Only marks on the reading's own side can collide with it.
      if (bs == nullptr || !bs->kenten || (bs->kenten->position == 0) != above) continue;
      const kenten::KentenMark& k = *bs->kenten;
      const fonts::VBox em = base.face->em_box();
      const double v = std::fabs(base.scale_y);
      const double reach = k.distance + k.size * k.y_scale;
      if (above) {
        // If that edge is at -9.2, the base's top at -8.8 and the marks reach 5 further, to -13.8,
        // the reading has to rise by 4.6. The largest need in the group wins, and as clearance
        // starts at 0 the reading never moves towards its base.
        clearance = std::fmax(clearance, facing - (base.y - em.top * v - reach));
      } else {
        clearance = std::fmax(clearance, (base.y - em.bottom * v + reach) - facing);
      }
    }
    y += above ? -clearance : clearance;
    // 6. The reading's own style.
    RunStyle rs = style;
    if (!spec.fill.empty()) {
      rs.fill = spec.fill;
      // A fill of its own comes at full tint unless one is given, not with the base's tint, which
      // belonged to the base's colour.
      rs.fill_tint = spec.fill_tint.value_or(1.0f);
    } else if (spec.fill_tint) {
      rs.fill_tint = *spec.fill_tint;
    }
    if (!spec.stroke.empty()) rs.stroke = spec.stroke;
    if (spec.stroke_tint) rs.stroke_tint = *spec.stroke_tint;
    if (spec.stroke_weight) rs.stroke_weight = *spec.stroke_weight;
    // Any other setting leaves what the base has.
    if (spec.overprint_fill == doc::AdornmentOverprint::on) rs.overprint_fill = true;
    if (spec.overprint_stroke == doc::AdornmentOverprint::on) rs.overprint_stroke = true;
    rs.size = shaped.size;
    if (!spec.font.empty()) rs.missing_font = !fonts.has_family(spec.font);
    // The reading inherits the base's paint, but not what belongs to the base text itself: its
    // lines, condition, tag, emphasis marks and its own ruby, which would make the reading pass
    // for a base.
    rs.underline_on = rs.strikethrough_on = false;
    rs.custom_spacing = false;
    rs.condition.reset();
    rs.xml_tag.reset();
    rs.ruby_text.reset();
    rs.ruby.reset();
    rs.ruby_mono.reset();
    rs.kenten.reset();
    const RunStyle plain;
    // Taken from a fresh style, so that these fields follow the defaults of `RunStyle` if those
    // change.
    rs.warichu = plain.warichu;
    rs.warichu_size = plain.warichu_size;
    rs.warichu_line_spacing = plain.warichu_line_spacing;
    rs.warichu_lines = plain.warichu_lines;
    rs.warichu_chars_before = plain.warichu_chars_before;
    rs.warichu_chars_after = plain.warichu_chars_after;
    rs.warichu_alignment = plain.warichu_alignment;
    rs.ruby_link = g.style;
    // A full table gives `k_no_style`; the glyphs are placed even so, and `style_at` finds no
    // style for them.
    const std::uint32_t index = intern(table, std::move(rs));
    // 7.
    for (const RubyGlyph& r : shaped.glyphs) {
      PlacedGlyph p;
      p.face = shaped.face;
      p.x = x0 + r.x + spec.offset.first;
      p.y = y + r.y_offset;
      p.advance = r.advance;
      p.scale_x = r.x_scale;
      p.scale_y = r.y_scale;
      p.line_offset = head.line_offset;
      // The reading stands for no text of the line; a length of 0 also keeps `groups_of` and the
      // neighbour search from taking it for base text.
      p.text_len = 0;
      p.ch = r.ch;
      p.glyph = r.glyph;
      p.style = index;
      p.inked = true;
      p.upright = !r.tcy && shape::upright_in_vertical(r.ch);
      if (r.tcy) p.set_tcy(Tcy{r.tcy->dx, r.tcy->dy, r.tcy->em});
      out.push_back(std::move(p));
    }
  }
  // Appended last, since growing the vector earlier would invalidate `head`. From here on `glyphs`
  // is longer than `x_offsets`.
  glyphs.insert(glyphs.end(), std::make_move_iterator(out.begin()), std::make_move_iterator(out.end()));
}

}  // namespace vt::compose::ruby
