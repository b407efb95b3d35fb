/*
 * Turns composed text frames into PowerPoint shapes whose line breaks are the composer's own.
 * frame() is the entry point: it picks between a plain shape, reflowed text and fixed lines, and
 * for fixed lines it asks segments_of for blocks of stacked lines. lines_of rebuilds each line's
 * text from its glyphs and the story bytes, and runs_of merges the pieces into styled runs with
 * measured spacing. paragraphs() then writes a segment as DrawingML, and body() wraps that either
 * for the frame's own shape or for separate text boxes. Positions stay in frame coordinates until
 * the XML is written, where the factor s scales them.
 */
#include "pptx/text.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/utf8.h"
#include "compose/cache.h"
#include "doc/anchored.h"
#include "doc/document.h"
#include "doc/story_marks.h"
#include "doc/threading.h"
#include "pptx/exporter.h"
#include "pptx/geometry.h"
#include "pptx/reflow.h"
#include "pptx/table.h"
#include "pptx/xml.h"

namespace vt::pptx::text {

namespace {

using xml::emu;
using xml::emu_len;
using xml::Range;

/// Simple case folding for the letters case changes make capitals of.
char32_t fold(char32_t c) {
  // In these ranges the small letter lies 32 above the capital: U+0041 gives U+0061. U+00D7 is
  // left out because it is the multiplication sign, and adding 32 would turn it into the division
  // sign.
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9) ||
      (c >= 0x410 && c <= 0x42F))
    return c + 32;
  return c;
}

// Covers only the first 512 code points of the Private Use Area, so other private characters of a
// font still count as text.
bool is_mark(char32_t c) { return c >= 0xE000 && c <= 0xE1FF; }

bool is_space(char32_t c) {
  return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Steps by at least one byte, so the loop ends even if a decode reports a length of zero.
std::vector<char32_t> chars_of(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const base::utf8::Decoded d = base::utf8::decode(s, i);
    out.push_back(d.code_point);
    i += std::max<std::size_t>(d.length, 1);
  }
  return out;
}

/// The story's bytes in [start, end), read from the frame's slice of it.
struct Slice {
  std::string_view text;
  std::uint64_t from = 0;
  // The order of the tests matters with unsigned positions: once start >= from and end >= start
  // hold, end - from cannot wrap, and substr gets an offset inside the text. A range outside the
  // slice gives an empty view, which lines_of then handles like a glyph with no text.
  [[nodiscard]] std::string_view at(std::uint64_t start, std::uint64_t end) const {
    if (start < from || end < start || end - from > text.size()) return {};
    return text.substr(start - from, end - start);
  }
};

/// The last character before a text position, 0 when none.
char32_t char_before(const Slice& s, std::uint64_t pos) {
  if (pos <= s.from || pos - s.from > s.text.size()) return 0;
  const std::size_t at = base::utf8::prev_boundary(s.text, pos - s.from);
  return base::utf8::decode(s.text, at).code_point;
}

// A reader lays out a line of proportional spacing whose pitch is h as h − 0.2 × size above its
// baseline and 0.2 × size below, whatever the face (single spacing: 1.0 and 0.2 em); the box's
// top and the space between paragraphs are measured on that line, or every first baseline of a
// box lands 0.1 em low.
double above(double h, double size) { return h - 0.2 * size; }
double below(double size) { return 0.2 * size; }

// Styles are compared by address, so two equal styles stored at different places keep their runs
// apart. The small tolerances let rounding noise in size and shift pass.
bool same_style(const Run& a, const Run& b) {
  return a.style == b.style && a.face == b.face && std::abs(a.size - b.size) <= 0.005 && std::abs(a.shift - b.shift) <= 0.01;
}

// Sums the face's plain advances, without kerning or shaping, as a measure of what the reader will
// set. A character the face has no advance for counts as half an em.
double natural_width(Exporter& ex, fonts::FaceRef face, double size, std::string_view text) {
  double w = 0;
  const double upem = face->units_per_em() > 0 ? face->units_per_em() : 1000;
  for (const char32_t c : chars_of(text)) {
    const std::optional<double> a = ex.fonts().advance(face, c);
    w += a ? *a * size / upem : size / 2;
  }
  return w;
}

/// One text-carrying glyph (or cluster) of a line, with the glyphs that only widen it.
struct Unit {
  Run run;
  // Right edge of the unit, taken from where the next glyph starts, so it includes any kerning or
  // justification the composer added.
  double end = 0;
  // Story position of the unit's text; the drop cap split in lines_of relies on it.
  std::uint64_t pos = 0;
  bool tab = false;
};

OutLine lines_of(Exporter& ex, const compose::ComposedStory& story, const compose::Line& line, const Slice& text);

// Walks the lines in order and appends each to the last segment if it continues that block, or
// else opens a new one. Indices in excluded refer to frame.lines and are passed over.
std::vector<Segment> segments_of(Exporter& ex, const compose::ComposedStory& story, const compose::FrameText& frame,
                                 const Slice& text, std::span<const std::size_t> excluded) {
  std::vector<Segment> out;
  for (std::size_t i = 0; i < frame.lines.size(); ++i) {
    if (std::ranges::find(excluded, i) != excluded.end()) continue;
    OutLine l = lines_of(ex, story, frame.lines[i], text);
    // A drop cap's box comes before its paragraph's, which it starts.
    const bool capped = !l.cap.empty();
    for (OutLine& c : l.cap) {
      const double left = c.slot_left, right = c.slot_right;
      out.push_back(Segment{{std::move(c)}, left, right});
    }
    l.cap.clear();
    // After a drop cap the last segment is the cap's own box, so the line must open a new segment
    // instead of joining it.
    if (!capped && !out.empty() && !out.back().lines.empty()) {
      Segment& seg = out.back();
      const OutLine& prev = seg.lines.back();
      const double dist = l.baseline - prev.baseline;
      // Two lines belong together up to 2.5 times the largest of their leadings and the new line's
      // size: with a leading of 12, a baseline up to 30 further down still joins. The distance
      // must also be positive, so a line that goes back up starts a new box.
      const double reach = 2.5 * std::max({prev.leading, l.leading, l.size});
      if (l.column == prev.column && std::abs(l.slot_left - seg.left) < 0.5 && std::abs(l.slot_right - seg.right) < 0.5 &&
          dist > 0 && dist < reach) {
        seg.lines.push_back(std::move(l));
        continue;
      }
    }
    Segment seg;
    seg.left = l.slot_left;
    seg.right = l.slot_right;
    seg.lines.push_back(std::move(l));
    out.push_back(std::move(seg));
  }
  return out;
}

/// Ids of the lines holding table fragments.
std::vector<std::size_t> table_lines(const compose::FrameText& frame) {
  std::vector<std::size_t> out;
  for (const compose::TableFrag& t : frame.tables) out.push_back(static_cast<std::size_t>(t.line));
  return out;
}

// The tolerance of 0.01 keeps rounding from pushing text that exactly fills the frame into a
// separate box.
bool inside(const geom::Rect& r, const geom::Rect& bounds) {
  constexpr double tol = 0.01;
  return r.x0 >= bounds.x0 - tol && r.y0 >= bounds.y0 - tol && r.x1 <= bounds.x1 + tol && r.y1 <= bounds.y1 + tol;
}

/// Step 2: the units become the line's runs, tab positions, extent and size.
void runs_of(Exporter& ex, std::vector<Unit>& units, OutLine& out, const compose::Line& line) {
  // Where the reader's pen will stand after the runs so far, as opposed to where the composer put
  // it. Comparing each unit's end with this value keeps small errors from adding up along the
  // line.
  double running = units.empty() ? 0.0 : units.front().run.x;
  for (Unit& u : units) {
    if (u.tab) {
      // The stop is the place where the text after the tab begins. Setting running to the same
      // place drops the error gathered before the tab.
      out.tabs.push_back(u.end);
      u.run.spacing = 0;
      out.runs.push_back(std::move(u.run));
      running = u.end;
      continue;
    }
    // Joining scripts take contextual forms whose advances the characters' own do not give: the
    // reader shapes them as the composer did, so their composed width is their natural one.
    const double natural = u.run.rtl ? u.end - u.run.x : natural_width(ex, u.run.face, u.run.size, u.run.text);
    const auto count = static_cast<double>(std::max<std::size_t>(base::utf8::count_chars(u.run.text), 1));
    if (!out.runs.empty()) {
      Run& r = out.runs.back();
      const bool tabbed = !r.text.empty() && r.text.back() == '\t';
      // A unit joins the run before it if the style matches and the run's existing spacing brings
      // its end within 0.3 of the composed one. Say a run starts at 0 with one character of
      // natural width 5 ending at 5.2, so its spacing is 0.2. A second such character ending at
      // 10.5 is predicted at 10.4 and joins; one ending at 11 would start a new run.
      if (!tabbed && same_style(r, u.run) && r.rtl == u.run.rtl && r.label == u.run.label &&
          std::abs(running + natural + count * r.spacing - u.end) <= 0.3) {
        r.text += u.run.text;
        // Byte length of each cluster, needed below to turn the text round without splitting a
        // cluster.
        if (r.rtl) r.clusters.push_back(u.run.text.size());
        running += natural + count * r.spacing;
        continue;
      }
    }
    // The difference between composed and natural width is shared over the unit's characters and
    // rounded to hundredths, the step in which rpr writes spacing.
    double spacing = (u.end - running - natural) / count;
    spacing = std::isfinite(spacing) ? std::clamp(std::round(spacing * 100) / 100, -100.0, 100.0) : 0.0;
    u.run.spacing = spacing;
    if (u.run.rtl) u.run.clusters = {u.run.text.size()};
    out.runs.push_back(std::move(u.run));
    running += natural + count * spacing;
  }

  // Right-to-left runs back in their logical order, which the reader lays out right to left again.
  for (auto it = out.runs.begin(); it != out.runs.end();) {
    if (!it->rtl) {
      ++it;
      continue;
    }
    const auto end = std::find_if(it, out.runs.end(), [](const Run& r) { return !r.rtl; });
    // The units came in visual order, left to right. Both the order of neighbouring right-to-left
    // runs and the clusters inside each are turned round: clusters C, B, A become A, B, C, while
    // the bytes within a cluster keep their order.
    std::reverse(it, end);
    for (auto r = it; r != end; ++r) {
      std::string logical;
      std::size_t at = r->text.size();
      for (auto len = r->clusters.rbegin(); len != r->clusters.rend(); ++len) {
        at -= *len;
        logical += r->text.substr(at, *len);
      }
      r->text = std::move(logical);
      r->clusters.clear();
    }
    it = end;
  }

  if (!units.empty()) {
    // Trailing white space hangs past the line's measure; the text ends with its last ink.
    out.left = units.front().run.x;
    // Stands if the line holds nothing but white space and tabs; otherwise the loop below replaces
    // it with the end of the last visible unit. The alignment test in paragraphs() depends on this
    // edge.
    out.right = units.back().end;
    for (auto u = units.rbegin(); u != units.rend(); ++u)
      if (!u->tab && !std::ranges::all_of(chars_of(u->run.text), is_space)) {
        out.right = u->end;
        break;
      }
  } else {
    out.left = line.text_x0;
    out.right = line.text_x0;
  }
  double size = 0;
  for (const Run& r : out.runs) size = std::max(size, r.size);
  // A line without sized runs still needs a size for its spacing, so one is worked back from its
  // height: an ascent of 9 and a descent of 3 give 12 / 1.2 = 10.
  out.size = size > 0 ? size : std::max(line.ascent + line.descent, 1.0) / 1.2;

}

// Reads a line in passes: the list label, the text glyphs, the split of a drop cap, and last the
// runs. Glyphs that yield no text of their own only widen the unit before them, so the following
// text keeps its position.
OutLine lines_of(Exporter& ex, const compose::ComposedStory& story, const compose::Line& line, const Slice& text) {
  OutLine out;
  out.baseline = line.baseline;
  out.slot_left = line.x0;
  out.slot_right = line.x1;
  out.descent = line.descent;
  out.leading = line.leading;
  out.para = line.para;
  out.column = line.column;
  out.hyphenated = line.hyphenated;
  const char32_t last = char_before(text, line.end);
  out.ends_with_break = last == doc::k_forced_line_break || doc::is_break_char(last);

  std::vector<Unit> units;
  const compose::PlacedGlyph* prev = nullptr;
  std::optional<std::uint64_t> last_text_pos;
  bool trailing_space = false;
  // Does nothing if no unit exists yet; the line's left edge then starts at the first unit that is
  // written.
  const auto widen = [&](const compose::PlacedGlyph& g, double end) {
    if (!units.empty()) units.back().end = std::max(units.back().end, end);
    (void)g;
  };
  // A paragraph's list label (or a note's lead label) leads its first line: glyphs of no story text
  // at the paragraph's start. Each is a character of the label, so the label is read whole, its
  // tab kept as a tab.
  std::size_t labels = 0;
  if (line.para_first)
    while (labels < line.glyphs.size() && line.glyphs[labels].text_len == 0 && !line.glyphs[labels].rtl &&
           line.text_start(line.glyphs[labels]) == line.start)
      ++labels;
  for (std::size_t i = 0; i < labels; ++i) {
    const compose::PlacedGlyph& g = line.glyphs[i];
    const double end = i + 1 < line.glyphs.size() ? line.glyphs[i + 1].x : g.x + g.advance;
    const bool tab = g.ch == U'\t';
    // Neighbouring label characters become one unit and a tab becomes another, so a label such as
    // "1." with its tab ends up as exactly two runs. bullet() accepts only that form.
    if (!tab && !units.empty() && !units.back().tab) {
      units.back().run.text += base::utf8::encode(static_cast<char32_t>(g.ch));
      units.back().end = std::max(units.back().end, end);
      continue;
    }
    Unit u;
    u.pos = line.start;
    u.run.style = g.style < story.styles.size() ? &story.styles[g.style] : nullptr;
    u.run.face = g.face;
    u.run.size = std::abs(g.scale_y) * g.face->units_per_em();
    u.run.shift = g.y;
    u.run.x = g.x;
    u.run.label = true;
    u.run.text = tab ? "\t" : base::utf8::encode(static_cast<char32_t>(g.ch));
    u.tab = tab;
    u.end = end;
    // Marks where the text after the label starts. It is set only if the label has a tab, and
    // paragraphs() tries a native bullet only when it is set.
    if (tab) out.label_end = end;
    units.push_back(std::move(u));
  }
  for (std::size_t i = labels; i < line.glyphs.size(); ++i) {
    const compose::PlacedGlyph& g = line.glyphs[i];
    const double end = i + 1 < line.glyphs.size() ? line.glyphs[i + 1].x : g.x + g.advance;
    const std::uint64_t start = line.text_start(g);
    // Glyphs with the same start and the same non-zero text length draw one piece of text
    // together, so only the first carries it. Without this test, a base letter and its accent
    // glyph would write their text twice. Glyphs of zero length are taken one by one.
    const bool first_of_cluster =
        prev == nullptr || line.text_start(*prev) != start || prev->text_len != g.text_len || g.text_len == 0;
    prev = &g;
    if (!first_of_cluster) {
      widen(g, end);
      continue;
    }
    const std::string_view range = text.at(start, start + g.text_len);
    Unit u;
    u.pos = start;
    u.run.style = g.style < story.styles.size() ? &story.styles[g.style] : nullptr;
    u.run.face = g.face;
    u.run.size = std::abs(g.scale_y) * g.face->units_per_em();
    u.run.shift = g.y;
    u.run.rtl = g.rtl;
    u.run.x = g.x;
    u.end = end;
    if (range == "\t") {
      u.tab = true;
      u.run.text = "\t";
      trailing_space = true;
    } else {
      const std::vector<char32_t> cs = chars_of(range);
      // An empty range means that the glyph has no story text or lies outside the slice; both
      // cases look for text in the glyph itself below.
      const bool marked = cs.empty() || std::ranges::any_of(cs, is_mark);
      if (marked) {
        // Marks that stand for no text: the object itself is written, or nothing is shown.
        const bool silent = std::ranges::any_of(cs, [](char32_t c) {
          const std::optional<doc::MarkKind> k = doc::mark_kind_of(c);
          return k && *k != doc::MarkKind::footnote && *k != doc::MarkKind::endnote && *k != doc::MarkKind::xref;
        });
        // A glyph without text at a position that already gave a unit adds only width, since its
        // text has been written.
        if (silent || (cs.empty() && last_text_pos == start)) {
          widen(g, end);
          continue;
        }
        // The composed label, such as a note's number, comes first; next the character the face
        // maps to this glyph. If neither gives real text, the glyph is reduced to width so that no
        // private character reaches the output.
        if (const compose::shape::TextRef label = g.label(); label && !label->empty()) {
          u.run.text = *label;
        } else if (const std::optional<char32_t> c = ex.fonts().char_of(g.face, g.glyph); c && !is_mark(*c)) {
          u.run.text = base::utf8::encode(*c);
        } else {
          widen(g, end);
          continue;
        }
      } else if (cs.size() == 1 && ex.fonts().glyph(g.face, cs[0]) != g.glyph) {
        // The glyph is not the face's usual one for this character. If it maps back to the same
        // letter in another case, the shown letter is written: a story "a" drawn with the glyph of
        // "A" becomes "A". For other substitutes, such as an alternate form, the story's character
        // is kept.
        const std::optional<char32_t> c = ex.fonts().char_of(g.face, g.glyph);
        u.run.text = c && fold(*c) == fold(cs[0]) ? base::utf8::encode(*c) : std::string(range);
      } else {
        u.run.text = std::string(range);
      }
      const std::vector<char32_t> shown = chars_of(u.run.text);
      // Only units that were written update this flag, so a silent mark after a space does not
      // hide the space.
      trailing_space = !shown.empty() && is_space(shown.back()) && shown.back() != 0x0A && shown.back() != 0x0D;
    }
    last_text_pos = start;
    units.push_back(std::move(u));
  }

  // A drop cap is a box of its own: its size would set the spacing of every line of the paragraph.
  if (line.drop_cap && !units.empty()) {
    const auto first_text = std::ranges::find_if(units, [&](const Unit& u) { return u.pos >= line.drop_cap->end; });
    if (first_text != units.begin()) {
      std::vector<Unit> cap(units.begin(), first_text);
      units.erase(units.begin(), first_text);
      OutLine c;
      // The cap's shift from the line's baseline moves into its box's baseline, so its runs end up
      // with none and rpr does not write them as subscript. A shift of 24 puts the cap's baseline
      // 24 below that of the line.
      const double shift = cap.front().run.shift;
      for (Unit& u : cap) u.run.shift -= shift;
      runs_of(ex, cap, c, line);
      c.baseline = line.baseline + shift;
      c.descent = 0.25 * c.size;
      c.leading = 1.2 * c.size;
      c.para = line.para;
      c.column = line.column;
      // The cap's slot is its own extent, so paragraphs() finds no gap on either side and aligns
      // it left.
      c.slot_left = c.left;
      c.slot_right = c.right;
      out.cap.push_back(std::move(c));
    }
  }
  runs_of(ex, units, out, line);

  // 3. A line judged by its trailing glyphs, or by the white space its break consumed.
  if (trailing_space) {
    out.soft_wrap = true;
  } else if (!out.ends_with_break && last != 0x0A && last != 0x0D && is_space(last)) {
    // Here the space is in the story but has no glyph on the line. A forced break is excluded,
    // because there the line ends by choice and not by wrapping.
    out.soft_wrap = true;
  }
  return out;
}

}  // namespace

// The argument from is the story position of the first byte of text; glyph positions are read
// relative to it, so the two must match.
OutLine out_line(Exporter& ex, const compose::ComposedStory& story, const compose::Line& line, std::string_view text,
                 std::uint64_t from) {
  return lines_of(ex, story, line, Slice{text, from});
}

std::vector<Segment> segments(Exporter& ex, const compose::ComposedStory& story, const compose::FrameText& frame,
                              std::string_view text, std::span<const std::size_t> excluded, std::uint64_t from) {
  return segments_of(ex, story, frame, Slice{text, from}, excluded);
}

// Takes the middle one of the baseline distances within the paragraph, so a single odd line does
// not set the pitch: 12, 12 and 20 give 12. With an even count the upper of the two middle values
// is used. A paragraph of one line falls back to its leading, then to 1.2 times its size.
double line_height(std::span<const OutLine> lines, std::size_t index) {
  if (index >= lines.size()) return 12.0;
  std::vector<double> dists;
  const std::uint64_t para = lines[index].para;
  for (std::size_t i = 1; i < lines.size(); ++i)
    if (lines[i].para == para && lines[i - 1].para == para) {
      const double d = lines[i].baseline - lines[i - 1].baseline;
      if (d > 0) dists.push_back(d);
    }
  if (!dists.empty()) {
    std::ranges::sort(dists);
    return dists[dists.size() / 2];
  }
  return lines[index].leading > 0 ? lines[index].leading : 1.2 * lines[index].size;
}

// The top lies where the reader will start the first line: a baseline of 100 with a pitch of 12
// and a size of 10 gives 90. Width and height are kept to at least 1, so an empty or very narrow
// segment still makes a box.
geom::Rect seg_rect(const Segment& seg) {
  const double right = std::max(seg.right, seg.left + 1);
  if (seg.lines.empty()) return {seg.left, 0, right, 1};
  const double top = seg.lines.front().baseline - above(line_height(seg.lines, 0), seg.lines.front().size);
  const double bottom = std::max(seg.lines.back().baseline + seg.lines.back().descent, top + 1);
  return {seg.left, top, right, bottom};
}

// Writes the character properties under the given tag, with sizes in hundredths of a point.
// Without a run only the size is known, so face and colour are left to the reader's defaults.
std::string rpr(Exporter& ex, std::string_view tag, const Run* run, double size, double s, double opacity) {
  const auto sz = [&](double v) { return xml::clamp(Range::font_size, static_cast<std::int64_t>(std::llround(v))); };
  if (run == nullptr) return fmt::format("<{} lang=\"en-US\" sz=\"{}\" dirty=\"0\"/>", tag, sz(size * s * 100));
  const bool script = std::abs(run->shift) > 0.01 && size > 0;
  // PowerPoint draws raised and lowered text at about two thirds of its stated size, so the size
  // is written 1.5 times larger. The shift is then a share of that larger size: size 6 with a
  // shift of -3 is written as 9 with a baseline of one third. The sign turns because y grows
  // downwards here.
  const double shown = script ? size * 1.5 : size;
  const RunFont font = ex.fonts().use_face(run->face);
  const compose::RunStyle* st = run->style;
  std::string out = fmt::format("<{} lang=\"en-US\" sz=\"{}\"", tag, sz(s * shown * 100));
  if (font.bold) out += " b=\"1\"";
  if (font.italic || (st && std::abs(st->skew) > 0.01)) out += " i=\"1\"";
  if (st && st->underline_on) out += " u=\"sng\"";
  if (st && st->strikethrough_on) out += " strike=\"sngStrike\"";
  // The attribute gives the smallest font size at which the reader kerns, in hundredths of a
  // point. At 4000 pt it keeps ordinary text free of pair kerning, which would add to the spacing
  // that runs_of has already measured.
  out += " kern=\"400000\"";
  if (tag == "a:rPr")
    if (const auto spc = std::llround(s * run->spacing * 100); spc != 0)
      out += fmt::format(" spc=\"{}\"", xml::clamp(Range::text_spacing, spc));
  if (script) out += fmt::format(" baseline=\"{}\"", xml::clamp(Range::percentage, xml::pct(-run->shift / (1.5 * size))));
  out += " dirty=\"0\">";
  // The schema fixes the order of the children: outline, fill, then fonts. A fill colour that
  // cannot be resolved becomes an explicit noFill, since leaving it out would show the reader's
  // default colour.
  if (st) {
    if (st->stroke != "[None]" && st->stroke_weight > 0)
      if (const auto c = ex.color(st->stroke, st->stroke_tint, opacity))
        out += fmt::format("<a:ln w=\"{}\"><a:solidFill>{}</a:solidFill></a:ln>",
                           xml::clamp(Range::line_width, emu_len(s * st->stroke_weight)), *c);
    const auto c = ex.color(st->fill, st->fill_tint, opacity);
    out += c ? fmt::format("<a:solidFill>{}</a:solidFill>", *c) : std::string("<a:noFill/>");
  }
  const std::string family = xml::esc(font.family);
  out += fmt::format("<a:latin typeface=\"{0}\"/><a:ea typeface=\"{0}\"/><a:cs typeface=\"{0}\"/></{1}>", family, tag);
  return out;
}

// Relies on label runs standing at the start of the line; the result is empty if the line holds
// nothing but a label.
std::span<const Run> after_label(const OutLine& line) {
  const auto text = std::ranges::find_if(line.runs, [](const Run& r) { return !r.label; });
  return {text, line.runs.end()};
}

// Returns the bullet elements for the paragraph properties, or nothing if PowerPoint has no equal
// form. In that case the caller leaves the label and its tab in the text as ordinary runs.
std::optional<std::string> bullet(Exporter& ex, const OutLine& line, double opacity) {
  // A label of text, then its tab, then the paragraph's text.
  const std::span<const Run> text = after_label(line);
  const auto labelled = static_cast<std::size_t>(line.runs.size() - text.size());
  if (labelled != 2 || text.empty() || !line.label_end || line.runs[1].text != "\t") return std::nullopt;
  const Run& label = line.runs[0];
  const std::vector<char32_t> cs = chars_of(label.text);
  if (cs.empty() || std::abs(label.shift) > 0.01) return std::nullopt;
  std::string kind;
  constexpr auto digit = base::ascii_digit;
  if (cs.size() == 1 && !digit(cs[0]) && !is_space(cs[0]) && !is_mark(cs[0])) {
    kind = fmt::format("<a:buChar char=\"{}\"/>", xml::esc(label.text));
  } else {
    // Arabic numbers in the forms the automatic numbering writes: "1", "1.", "1)" and "(1)".
    std::size_t a = 0, b = cs.size();
    // The bracket and the closing sign are stripped from both ends to leave the digits. For
    // "(12)", a becomes 1 and b becomes 3, so n is 12 and the type is arabicParenBoth.
    const bool open = cs[0] == '(';
    if (open) ++a;
    const char32_t close = b > a && !digit(cs[b - 1]) ? cs[b - 1] : 0;
    if (close != 0) --b;
    // At most five digits keep n from overflowing before it is compared with 32767. A leading zero
    // is refused because automatic numbering would show "01" as "1".
    if (a >= b || b - a > 5 || !std::all_of(cs.begin() + static_cast<std::ptrdiff_t>(a), cs.begin() + static_cast<std::ptrdiff_t>(b), digit) ||
        cs[a] == '0')
      return std::nullopt;
    std::uint32_t n = 0;
    for (std::size_t i = a; i < b; ++i) n = n * 10 + static_cast<std::uint32_t>(cs[i] - '0');
    std::string_view type;
    if (open && close == ')') type = "arabicParenBoth";
    else if (!open && close == ')') type = "arabicParenR";
    else if (!open && close == '.') type = "arabicPeriod";
    else if (!open && close == 0) type = "arabicPlain";
    if (type.empty() || n > 32767) return std::nullopt;
    kind = fmt::format("<a:buAutoNum type=\"{}\" startAt=\"{}\"/>", type, n);
  }
  std::string out;
  if (label.style)
    if (const auto c = ex.color(label.style->fill, label.style->fill_tint, opacity)) out += fmt::format("<a:buClr>{}</a:buClr>", *c);
  const double text_size = text.front().size;
  // The size is relative to the paragraph's first text run: a label of 8 beside text of 10 is
  // written as 80 percent. Equal sizes need no element.
  if (text_size > 0 && std::abs(label.size - text_size) > 0.005)
    out += fmt::format("<a:buSzPct val=\"{}\"/>", std::clamp<std::int64_t>(xml::pct(label.size / text_size), 25000, 400000));
  out += fmt::format("<a:buFont typeface=\"{}\"/>", xml::esc(ex.fonts().use_face(label.face).family));
  return out + kind;
}

// Writes one a:p for each group of lines [from, to) and joins the lines inside it with a:br, so
// the reader never has to choose a break. The argument left is the x of the box's text edge, from
// which margins and tab stops are measured.
std::string paragraphs(Exporter& ex, const Segment& seg, double left, double s, double opacity) {
  std::string out;
  const std::vector<OutLine>& lines = seg.lines;
  double prev_size = 0, prev_base = 0;
  bool first_group = true;
  // A paragraph after one with margins writes its own even when zero: the reader carries an
  // omitted margin over from the paragraph before.
  bool margins_written = false;
  for (std::size_t from = 0; from < lines.size();) {
    std::size_t to = from + 1;
    // Lines set beside a drop cap (or up to an indent-to-here) are indented and the rest are not:
    // a paragraph has one left margin, so the lines after the indent make a group of their own.
    const auto indent_ends = [&](std::size_t i) {
      // Needs two lines before it, since the first line's offset may be a plain first-line indent
      // and only the second shows the margin. With offsets 30, 30, 30 and 0, the fourth line
      // starts a new group.
      return i >= from + 2 && lines[from + 1].left - seg.left > 1 && lines[i].left - seg.left <= 1;
    };
    while (to < lines.size() && lines[to].para == lines[to - 1].para && !lines[to - 1].ends_with_break && !indent_ends(to))
      ++to;
    // 2.
    double h = line_height(lines, from);
    const double dist = lines[from].baseline - prev_base;
    const double size = lines[from].size;
    // Space before a paragraph cannot be negative, so a single line set too close gets a smaller
    // pitch instead. With both sizes 10, h 12 and a distance of 11, the line would need 2 + 10 =
    // 12; h becomes 11 - 2 + 2 = 11, and the baselines match.
    if (!first_group && to - from == 1 && dist < below(prev_size) + above(h, size))
      h = std::max(dist - below(prev_size) + 0.2 * size, 0.2 * size);
    // 3.
    bool any_gap = false, all_centred = true, some_left = false, all_right = true;
    int left_gaps = 0;
    for (std::size_t i = from; i < to; ++i) {
      const double lg = lines[i].left - seg.left, rg = seg.right - lines[i].right;
      if (lg > 1 || rg > 1) any_gap = true;
      if (std::abs(lg - rg) >= 0.75) all_centred = false;
      if (lg > 1) {
        some_left = true;
        ++left_gaps;
      }
      if (rg >= 0.75) all_right = false;
    }
    std::string_view algn = "l";
    if (!any_gap) algn = "l";
    else if (all_centred && some_left) algn = "ctr";
    else if (all_right && (left_gaps > 1 || (to - from == 1 && left_gaps == 1))) algn = "r";
    // A label ending in a tab at the margin of the paragraph's other lines is PowerPoint's own
    // bullet or number, hanging from that margin.
    const OutLine& head = lines[from];
    std::optional<std::string> bu;
    if (algn == "l" && head.label_end && (to - from == 1 || std::abs(lines[from + 1].left - *head.label_end) < 0.5))
      bu = bullet(ex, head, opacity);
    // 4.
    std::string ppr = fmt::format("<a:pPr algn=\"{}\"", algn);
    if (bu) {
      // The margin is where the text starts and the indent is a negative step back to the label: a
      // label at 0 with its text at 18 gives a margin of 18 and an indent of -18.
      ppr += fmt::format(" marL=\"{}\" indent=\"{}\"", xml::clamp(Range::text_margin, emu(s * (*head.label_end - left))),
                         xml::clamp(Range::text_indent, emu(s * (head.left - *head.label_end))));
      margins_written = true;
    } else if (algn == "l") {
      // The second line gives the margin, and the first line's offset from it becomes the indent.
      // A single line puts its whole offset into the margin.
      const double mar = (to - from > 1 ? lines[from + 1].left : lines[from].left) - left;
      const double indent = lines[from].left - left - mar;
      const bool written = margins_written;
      margins_written = std::abs(mar) > 0.005 || std::abs(indent) > 0.005;
      if (std::abs(mar) > 0.005 || written) ppr += fmt::format(" marL=\"{}\"", xml::clamp(Range::text_margin, emu(s * mar)));
      if (std::abs(indent) > 0.005 || written)
        ppr += fmt::format(" indent=\"{}\"", xml::clamp(Range::text_indent, emu(s * indent)));
    }
    ppr += ">";
    // 5.
    const double base_size = 1.2 * lines[from].size;
    ppr += fmt::format("<a:lnSpc><a:spcPct val=\"{}\"/></a:lnSpc>",
                       xml::clamp(Range::spacing_percent, base_size > 0 ? xml::pct(h / base_size) : 100000));
    // 6.
    if (!first_group) {
      // What remains of the baseline distance after the depth of the line above and the height of
      // this one. With both sizes 10 and a pitch of 12, a distance of 18 leaves 6, written as 600
      // at scale 1.
      const double space = dist - (below(prev_size) + above(h, size));
      if (space > 0.005)
        ppr += fmt::format("<a:spcBef><a:spcPts val=\"{}\"/></a:spcBef>",
                           xml::clamp(Range::spacing_points, static_cast<std::int64_t>(std::llround(s * space * 100))));
    }
    if (bu) ppr += *bu;
    // 7.
    std::vector<double> tabs;
    for (std::size_t i = from; i < to; ++i) tabs.insert(tabs.end(), lines[i].tabs.begin(), lines[i].tabs.end());
    // The native bullet brings its own jump to the margin, so the label's stop is removed. Exact
    // comparison works because runs_of stored the very value that lines_of put in label_end.
    if (const auto at = std::ranges::find(tabs, head.label_end.value_or(0)); bu && at != tabs.end()) tabs.erase(at);
    std::ranges::sort(tabs);
    std::vector<double> merged;
    for (const double t : tabs)
      if (merged.empty() || t - merged.back() >= 0.01) merged.push_back(t);
    if (!merged.empty()) {
      ppr += "<a:tabLst>";
      for (const double t : merged)
        ppr += fmt::format("<a:tab pos=\"{}\" algn=\"l\"/>", xml::clamp(Range::coordinate, emu(s * (t - left))));
      ppr += "</a:tabLst>";
    }
    ppr += "</a:pPr>";
    // 8.
    out += "<a:p>" + ppr;
    for (std::size_t i = from; i < to; ++i) {
      const OutLine& l = lines[i];
      // The break takes the properties of the line it opens, or just that line's size if it has no
      // runs.
      if (i > from) out += "<a:br>" + rpr(ex, "a:rPr", l.runs.empty() ? nullptr : &l.runs.front(), l.size, s, opacity) + "</a:br>";
      const std::span<const Run> runs = bu && i == from ? after_label(l) : std::span<const Run>(l.runs);
      for (std::size_t r = 0; r < runs.size(); ++r) {
        const Run& run = runs[r];
        std::string t = xml::esc(run.text);
        // The composer's break consumed the space between two words; writing it again keeps them
        // apart in the text when the break is removed. It goes after the last run only, and not if
        // that run already ends in white space.
        if (r + 1 == runs.size() && l.soft_wrap && algn == "l" && !run.text.empty()) {
          const std::vector<char32_t> cs = chars_of(run.text);
          if (!is_space(cs.back())) t += ' ';
        }
        out += fmt::format("<a:r>{}<a:t>{}</a:t></a:r>", rpr(ex, "a:rPr", &run, run.size, s, opacity), t);
      }
    }
    const OutLine& end = lines[to - 1];
    out += rpr(ex, "a:endParaRPr", end.runs.empty() ? nullptr : &end.runs.back(), end.size, s, opacity) + "</a:p>";
    // The next group measures its distance from this group's last line, not from its first.
    prev_size = lines[to - 1].size;
    prev_base = lines[to - 1].baseline;
    first_group = false;
    from = to;
  }
  return out;
}

// Wrapping and autofit are off, so the breaks written by paragraphs() are the only ones. The left
// edge passed on is the segment's own, because the insets already cover the way from the shape's
// edge to it.
std::string body(Exporter& ex, const Segment& seg, const Insets& in, double s, double opacity) {
  const auto ins = [&](double v) { return xml::clamp(Range::coordinate, emu_len(v * s)); };
  return fmt::format(
      "<p:txBody><a:bodyPr wrap=\"none\" lIns=\"{}\" tIns=\"{}\" rIns=\"{}\" bIns=\"{}\" rtlCol=\"0\" anchor=\"t\">"
      "<a:noAutofit/></a:bodyPr><a:lstStyle/>{}</p:txBody>",
      ins(in.left), ins(in.top), ins(in.right), ins(in.bottom), paragraphs(ex, seg, seg_rect(seg).x0, s, opacity));
}

// Writes nothing if the transform gives no upright or rotated box. The box is the segment's own
// rectangle, so its insets are zero.
void text_box(Exporter& ex, const Segment& seg, const geom::Affine& t, std::string_view name, double s, double opacity) {
  const std::optional<XfrmBox> box = box_of(seg_rect(seg), t);
  if (!box) return;
  const std::uint32_t id = ex.id();
  ex.add_shape(fmt::format(
      "<p:sp><p:nvSpPr><p:cNvPr id=\"{0}\" name=\"{1} {0}\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr>{2}"
      "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:noFill/></p:spPr>{3}</p:sp>",
      id, name, box->xml(), body(ex, seg, {}, s, opacity)));
}

void decos(Exporter& ex, const compose::FrameText& frame, const geom::Affine& t, double opacity) {
  for (const compose::Deco& d : frame.decos) {
    if (d.nonprinting) continue;
    const std::optional<std::string> c = ex.color(d.color, d.tint, opacity);
    if (!c) continue;
    // A shaded path is reduced to its bounding box, since the output here is a rectangle.
    const geom::Rect r = d.path ? d.path->bounding_box().value_or(d.rect) : d.rect;
    if (const std::optional<XfrmBox> box = box_of(r, t))
      ex.rect_shape(*box, fmt::format("<a:solidFill>{}</a:solidFill>", *c), "Paragraph Shading");
  }
}

// Takes a transform without the slide's part, as frame() does, and adds each object's offset
// inside the frame. Objects whose index lies beyond the story's list are skipped.
void anchored(Exporter& ex, const doc::Item& item, const compose::FrameText& frame, const geom::Affine& transform,
              double opacity) {
  const doc::TextFrame* tf = item.text_frame();
  const doc::Story* story = tf ? ex.document().story(tf->story) : nullptr;
  if (story == nullptr) return;
  for (const compose::PlacedObject& o : frame.objects) {
    if (o.index >= story->objects.size()) continue;
    ex.item(*o.item, transform * geom::Affine::translate({o.position.x, o.position.y}), opacity);
  }
}

// Tries the most faithful form first and falls back step by step. A missing story, composition or
// frame text all end in fr being null, so past the first test story and comp can be used without
// checks.
void frame(Exporter& ex, const doc::Item& item, const doc::TextFrame& tf, const geom::Affine& transform, double opacity) {
  const doc::Document& d = ex.document();
  const doc::Story* story = d.story(tf.story);
  const compose::cache::ShownOn shown =
      ex.parent_mark() ? compose::cache::ShownOn::page(*ex.parent_mark()) : compose::cache::ShownOn::none();
  const compose::SharedComposition comp = story ? ex.cache().get(d, tf.story, shown) : nullptr;
  const compose::FrameText* fr = comp ? comp->frame(item.id) : nullptr;
  // 1.
  if (fr == nullptr || tf.options.path) {
    ex.shape(item, transform, opacity);
    return;
  }
  // 2. and 3.
  const bool vertical = doc::frame_vertical(d, item);
  if (vertical) ex.warn("vertical text frames are exported with PowerPoint's vertical text (line breaks may differ)");
  const std::string slice = story->slice(fr->start, fr->end);
  if (vertical || ex.options().reflow_lines) {
    reflow(ex, item, tf, *fr, *comp, *story, slice, opacity, transform, vertical);
    return;
  }
  const geom::Affine local = transform * d.text_local(item);
  const geom::Affine t = ex.slide_xf() * local;
  // 4.
  const geom::Rect inner = item.inner_bounds();
  const std::optional<XfrmBox> box = box_of(inner, t);
  if (!box) {
    ex.warn("skewed text frames are exported unskewed");
    const geom::Rect moved = transform.transform_rect_bbox(inner);
    // Moves the unskewed frame so that its top left corner meets that of the skewed frame's
    // bounding box: a corner at 10 whose box starts at 50 is shifted by 40. The frame is then
    // exported again with this plain translation, or as a shape without text if even that gives no
    // box.
    const geom::Affine upright = geom::Affine::translate({moved.x0 - inner.x0, moved.y0 - inner.y0});
    if (box_of(inner, ex.slide_xf() * upright)) {
      doc::Item copy = item;
      copy.xf = geom::Affine::identity();
      frame(ex, copy, tf, upright, opacity);
    } else {
      ex.shape(item, transform, opacity);
    }
    return;
  }
  // 5.
  const Decomposed dec = decompose(t);
  // Font sizes allow one factor only, so the geometric mean of both scales is used: 2 across and
  // 0.5 down give 1.
  const double s = std::sqrt(std::abs(dec.sx * dec.sy));
  // 6.
  const Slice text{slice, fr->start};
  // Lines that hold tables are left out of the segments because table::tables writes their content
  // below.
  const std::vector<std::size_t> excluded = table_lines(*fr);
  const std::vector<Segment> segs = segments_of(ex, *comp, *fr, text, excluded);
  // 7. The text fits the frame's own shape; its anchored objects still follow it.
  if (segs.size() == 1 && fr->notes.empty() && fr->tables.empty() && fr->decos.empty()) {
    const geom::Rect r = seg_rect(segs.front());
    if (inside(r, inner)) {
      // The distances from the frame's edges to the text become the insets: a frame from 0 to 200
      // with text from 10 to 185 gets 10 at the left and 15 at the right. The inside() test above
      // keeps them from going negative beyond its tolerance.
      const Insets in{r.x0 - inner.x0, r.y0 - inner.y0, inner.x1 - r.x1, inner.y1 - r.y1};
      ex.shape(item, transform, opacity, body(ex, segs.front(), in, s, opacity));
      anchored(ex, item, *fr, local, opacity);
      return;
    }
  }
  // 8.
  ex.shape(item, transform, opacity);
  // Later shapes lie on top of earlier ones, so shading has to be written after the frame's shape
  // and before the text boxes, or it would cover the text.
  decos(ex, *fr, t, opacity);
  for (const Segment& seg : segs) text_box(ex, seg, t, "Text", s, opacity);
  for (const compose::PlacedNote& note : fr->notes) {
    if (!note.composition || note.composition->line_count() == 0) continue;
    const geom::Affine nt = t * geom::Affine::translate({note.position.x, note.position.y});
    // A note carries its own text, whose positions start at 0, unlike the frame's slice, which
    // starts at fr->start.
    const Slice note_text{note.text, 0};
    for (const compose::FrameText& nf : note.composition->frames) {
      decos(ex, nf, nt, opacity);
      for (const Segment& seg : segments_of(ex, *note.composition, nf, note_text, {}))
        text_box(ex, seg, nt, "Footnote", s, opacity);
    }
  }
  table::tables(ex, *fr, t, s, opacity);
  anchored(ex, item, *fr, local, opacity);
}

}  // namespace vt::pptx::text
