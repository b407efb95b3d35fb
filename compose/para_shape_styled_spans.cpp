// Stage 1 of shaping a paragraph: its text cut into pieces of one resolved character record, under
// the overlays of nested, GREP and drop-cap styles, composite fonts' entries, automatic
// tate-chu-yoko, hidden text and note reference marks.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "compose/para_shape_internal.h"
#include "doc/story.h"
#include "doc/styles.h"

namespace vt::compose::shape::para {

namespace {

// Records equal once kerning, ligatures and OpenType features are left out.
bool joins_as_mark(const doc::CharProps& a, const doc::CharProps& b) {
  // Only y is altered, taking the three ignored fields from x, so the final comparison still
  // covers everything else that equality of records covers.
  doc::CharProps x = a, y = b;
  y.kerning = x.kerning;
  y.ligatures = x.ligatures;
  y.otf_features = x.otf_features;
  return x == y;
}

}  // namespace

// The order of the result is a priority: resolve_pieces lets the last overlay covering a position
// win. Extra overlays therefore yield to nested and GREP styles, and those yield to the drop cap.
// Ranges are story offsets, not offsets into text.
std::vector<overlay::Overlay> Shaper::collect_overlays() const {
  std::vector<overlay::Overlay> all;
  const std::size_t end = base + text.size();
  for (const overlay::Overlay& o : in.extra_overlays) all.push_back(o);
  const bool dropcap = !in.dropcap_style.empty() && in.dropcap_style != "[None]";
  if (!in.nested.empty() || !in.greps.empty()) {
    std::vector<doc::NestedStyle> nested(in.nested.begin(), in.nested.end());
    // A leading drop-cap entry is replaced, not joined, by the paragraph's own drop-cap style, so
    // the list never opens with two of them.
    if (dropcap && !nested.empty()) {
      if (nested.front().is_drop_cap()) nested.erase(nested.begin());
      nested.insert(nested.begin(), doc::NestedStyle::drop_cap(std::string(in.dropcap_style)));
    }
    // Through the limited matcher: a runaway GREP style is disabled with a warning.
    const std::size_t dropcap_local = std::clamp(in.dropcap_end, base, end) - base;
    // The matcher sees offsets local to text, so its ranges are moved by base afterwards. The
    // drop-cap end is clamped before the subtraction: with base 100 and 20 bytes of text, an end
    // of 103 gives 3 and an end of 0 gives 0 instead of wrapping round.
    for (overlay::Overlay o : overlay::overlays(text, 0, text.size(), nested, in.greps, dropcap_local)) {
      o.range.start += base;
      o.range.end += base;
      all.push_back(std::move(o));
    }
  }
  // Added last so that it beats a nested or GREP style on the same characters, and cut at the
  // paragraph's end.
  if (dropcap && in.dropcap_end > base) {
    all.push_back({{base, std::min(in.dropcap_end, end)}, std::string(in.dropcap_style)});
  }
  return all;
}

// Works in passes over a list of segments: format runs cut at overlay edges, then at composite
// font entries, then marks joined back, then tate-chu-yoko cuts, then pieces. Segment offsets are
// local to text, while runs and overlays use story offsets.
std::vector<Piece> Shaper::resolve_pieces() {
  const std::vector<overlay::Overlay> overlays = collect_overlays();
  struct Segment {
    doc::CharProps props;
    std::size_t start, end;  // paragraph offsets
  };
  std::vector<Segment> segs;
  // Caches the base record per overlay style. A map keeps its elements in place when it grows, so
  // the references base_for hands out stay valid.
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
    // A run 10..20 with overlays 12..15 and 15..25 collects 10, 20, 12, 15, 15 and ends as
    // segments 10..12, 12..15 and 15..20.
    std::vector<std::size_t> cuts{run.start, run.end};
    for (const overlay::Overlay& o : overlays) {
      if (o.range.start > run.start && o.range.start < run.end) cuts.push_back(o.range.start);
      if (o.range.end > run.start && o.range.end < run.end) cuts.push_back(o.range.end);
    }
    std::sort(cuts.begin(), cuts.end());
    // Without this, an edge shared by two overlays would make an empty segment. An empty run
    // shrinks to one cut and yields none.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
      // Overlay edges inside the run are all cuts, so testing a segment's first offset decides for
      // the whole of it. Overlays do not stack: one style is chosen.
      const overlay::Overlay* last = nullptr;
      for (const overlay::Overlay& o : overlays)
        if (o.range.start <= cuts[i] && cuts[i] < o.range.end) last = &o;
      const doc::CharProps& b = last ? base_for(last->style) : in.base;
      // The overlay's record takes the place of the paragraph's base, and the run's own format is
      // resolved against it.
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
  // Compacts in place: parts below kept are final, and kept never passes i.
  for (std::size_t i = 0; i < parts.size(); ++i) {
    Segment& s = parts[i];
    if (kept > 0 && parts[kept - 1].end == s.start && s.start > 0 &&
        is_nsm_or_joiner(utf8::decode(text, s.start).code_point)) {
      Segment& last = parts[kept - 1];
      const char32_t before = utf8::decode(text, utf8::prev_boundary(text, s.start)).code_point;
      // White space, controls and the two note reference marks cannot carry a combining mark, so a
      // mark after one of them stays in its own segment.
      if (!is_white(before) && !is_control(before) && before != 0xE00A && before != 0xE00F &&
          joins_as_mark(last.props, s.props)) {
        std::size_t pos = s.start;
        // Moves only the marks that open the segment. With "e" at 0..1 and a segment 1..6 holding
        // a two-byte accent and "xyz", the first becomes 0..3 and the second 3..6.
        while (pos < s.end && is_nsm_or_joiner(utf8::decode(text, pos).code_point))
          pos = utf8::next_boundary(text, pos);
        last.end = pos;
        s.start = pos;
        // A segment made up of marks alone is now empty. Leaving kept as it is lets a later
        // segment take its slot.
        if (s.start == s.end) continue;
      }
    }
    // The test avoids moving a segment onto itself, which could lose its strings.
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
      // Needs ranges in ascending order, since pos only moves forward. A segment 0..10 with ranges
      // 2..4 and 8..12 becomes 0..2, 2..4, 4..8 and 8..10, the second and last set as
      // tate-chu-yoko; the next segment takes up 10..12.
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
    // Conditional text is hidden when all its conditions are hidden, so one visible condition
    // shows it. The test for an empty list is needed because all_of holds for no elements.
    const bool hidden =
        s.props.change == doc::ChangeMark::deleted ||
        (!s.props.conditions.empty() && std::all_of(s.props.conditions.begin(), s.props.conditions.end(), [&](const std::string& c) {
           return std::find(in.ctx.hidden_conditions.begin(), in.ctx.hidden_conditions.end(), c) !=
                  in.ctx.hidden_conditions.end();
         }));
    if (hidden) {
      // Hidden text stays in one piece and skips the search below, so note marks inside it get no
      // pieces of their own.
      pieces.push_back({s.props, fallback, s.start, s.end, style, true});
      continue;
    }
    // Start of the text not yet put into a piece; it moves past a mark once that has been added.
    std::size_t from = s.start;
    // Both marks are three bytes led by 0xEE, a byte that never continues a character: a search
    // for it stops at each of them.
    for (std::size_t pos = s.start; pos < s.end;) {
      const void* lead = std::memchr(text.data() + pos, 0xEE, s.end - pos);
      if (lead == nullptr) break;
      pos = std::size_t(static_cast<const char*>(lead) - text.data());
      const utf8::Decoded d = utf8::decode(text, pos);
      // Other characters from U+E000 to U+EFFF share the lead byte, so the decoded value has to
      // confirm the mark.
      if (d.code_point == 0xE00A || d.code_point == 0xE00F) {
        // Two marks in a row leave pos equal to from, and no empty piece is added between them.
        if (pos > from) pieces.push_back({s.props, fallback, from, pos, style, false});
        // A mark is resolved afresh from the story's format, so it takes nothing from the overlay
        // or composite entry of the text around it.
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
        // Read before mark is moved into the piece. The flag tells that the family still names a
        // composite font, whose entries have to be applied to the label and not to the mark
        // character.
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

// Compares by value, so neighbouring characters served by different entries with equal settings
// stay in one run. Two missing entries are equal; a missing one never equals a present one.
bool Shaper::same_entry(const doc::CompositeFontEntry* a, const doc::CompositeFontEntry* b) {
  if (!a || !b) return a == b;
  return a->name == b->name && a->family == b->family && a->style == b->style &&
         a->relative_size == b->relative_size && a->horizontal_scale == b->horizontal_scale &&
         a->vertical_scale == b->vertical_scale && a->baseline_shift == b->baseline_shift &&
         a->scale_option == b->scale_option;
}

// The runs cover start to end without gaps, and an empty range gives none. For "ab" and a
// three-byte ideograph under another entry they are 0..2 and 2..5.
std::vector<Shaper::EntryRun> Shaper::composite_parts(const doc::CompositeFont& font, std::string_view t,
                                                      std::size_t start, std::size_t end) {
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
doc::CharProps Shaper::composite_props(const doc::CharProps& p, const doc::CompositeFontEntry& e) const {
  // Zero and negative factors become 0.01, which keeps sizes and scales from vanishing or
  // flipping.
  auto factor = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.01, 100.0) : 1.0; };
  doc::CharProps out = p;
  out.font_family = e.family;
  out.font_style = e.style;
  out.size = p.size * factor(e.relative_size);
  out.h_scale = p.h_scale * factor(e.horizontal_scale);
  out.v_scale = p.v_scale * factor(e.vertical_scale);
  // The shift is a fraction of the size before the entry's own scaling: 0.1 at size 20 adds 2.
  out.baseline_shift = p.baseline_shift + p.size * (std::isfinite(e.baseline_shift) ? e.baseline_shift : 0.0);
  // Keeps the middle of the glyphs at the height it had before scaling. With ascent 0.8, descent
  // 0.2, size 10 cut to 8 and vertical scale 1, the middle falls from 3 to 2.4, so 0.3 times 2, or
  // 0.6, is added.
  if (e.scale_option) {
    const auto [ascent, descent] = in.fonts.face(e.family, e.style)->vertical_metrics();
    out.baseline_shift += (ascent - descent) / (2 * std::max(ascent + descent, 1e-9)) *
                          (p.size * p.v_scale - out.size * out.v_scale);
  }
  return out;
}

// A footnote mark in a composite font: its label split by entry, each part in its own style,
// every glyph belonging to the mark.
void Shaper::substituted_glyphs(const Piece& p) {
  // Labels are keyed by story offset; a mark without one shows "#". The piece's family must name a
  // composite font, as the flag set in resolve_pieces ensures.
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
    // Only the first glyph carries the mark's bytes, so the lengths still add up to the mark once:
    // a label of two glyphs gets 3 and 0.
    out[g].text_len = g == mark ? p.end - p.start : 0;
    out[g].no_break = true;
    out[g].ch = utf8::decode(text, p.start).code_point;
  }
}

}  // namespace vt::compose::shape::para
