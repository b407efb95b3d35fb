/*
 * Builds a small story straight from ready-made glyphs and runs line placement on it, so tests can
 * work out each baseline by hand. The `Fixture` constructor turns paragraph and frame specs into a
 * story, frame columns and prepared paragraphs whose byte offsets agree with one another. `run`
 * then places the paragraphs in order, going back when an outcome asks for it, and `lines_of` and
 * `columns_of` read the result. Every step works on the same `result`, `cursor`, `saved` and
 * `infos`, so `run` has to come before the readers.
 */
#pragma once
#include "compose/place_lines.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "base/fault.h"
#include "compose/cache.h"
#include "compose/composed.h"
#include "compose/frame_record.h"
#include "compose/justify.h"
#include "compose/outline.h"
#include "compose/styles.h"
#include "compose/tests/paragraph.h"
#include "compose/tests/spreads.h"
#include "compose/tests/test_fonts.h"
#include "doc/anchored.h"
#include "doc/document.h"
#include "doc/story.h"
#include "geom/bezpath.h"

namespace vt::compose::place {
namespace {

// Every word is "aaaa" (20 pt); in a column 50 wide, lines hold two words. Each glyph measures
// ascent 8, descent 2, leading 12, typographic ascent 9, cap height 7, x height 5.
inline std::u32string words(std::size_t n) {
  std::u32string s;
  // Two words and a space measure 20 + 2.5 + 20 = 42.5 and fit in 50; a third would need 65. Zero
  // words give an empty paragraph.
  for (std::size_t i = 0; i < n; ++i) s += i ? U" aaaa" : U"aaaa";
  return s;
}

// Width is absent here: the fixture multiplies its column width by `columns`.
struct Frame {
  double height = 48;
  std::uint32_t columns = 1;
  std::optional<std::uint64_t> page = 0;
};

// `text` must hold no newline, because newlines separate the paragraphs in the joined story text.
struct ParaSpec {
  std::u32string text;
  doc::ParaProps props = {};
  bool span = false;
};

inline doc::ParaProps greedy_props() {
  doc::ParaProps p;
  p.composer = doc::Composer::single_line;
  return p;
}

inline doc::Document two_spreads() {
  doc::Document d;
  for (int s = 0; s < 2; ++s) d.spreads.make_mut().emplace_back(testing::two_page_spread());
  return d;
}

inline testing::DocumentFonts& font_env() {
  // Built on first use and then shared by the fixtures of a test binary's source file; the font
  // must be installed at this path.
  static testing::DocumentFonts e({testing::load_shared_face("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "Sans")});
  return e;
}

// Declaration order matters: `ranges` is read from `story`, and `notes` is built from `document`
// and `story`, so these must come first.
struct Fixture {
  doc::Document document = two_spreads();
  std::string text;
  doc::Story story;
  std::vector<doc::ByteRange> ranges = story.para_ranges();
  cache::ComposeOptions options;
  std::vector<FrameSpec> frames;
  std::vector<std::vector<geom::Rect>> columns;
  ComposedStory result;
  Cursor cursor;
  notes::Notes notes;
  StyleTable styles{[](std::string_view) { return true; }};
  Saved saved;
  Budgets budgets;
  Trials trials;
  std::vector<ParaInfo> infos;
  std::vector<std::unique_ptr<prep::PreparedPara>> paras;
  std::vector<bool> span;
  /// The composed frames and the cursor as each paragraph last began.
  std::vector<std::pair<FrameList, Cursor>> at_start;

  // UTF-8 in one to three bytes, for code points below U+10000. U+E00A becomes EE 80 8A.
  static std::string encode(char32_t ch) {
    std::string out;
    if (ch < 0x80) {
      out += static_cast<char>(ch);
    } else if (ch < 0x800) {
      out += static_cast<char>(0xC0 | (ch >> 6));
      out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (ch >> 12));
      out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (ch & 0x3F));
    }
    return out;
  }
  // No newline follows the last paragraph, so each later one starts one byte after the end of its
  // predecessor.
  static std::string utf8(const std::vector<ParaSpec>& ps) {
    std::string t;
    for (std::size_t i = 0; i < ps.size(); ++i) {
      if (i) t += '\n';
      for (const char32_t ch : ps[i].text) t += encode(ch);
    }
    return t;
  }

  // The story of `t`, each U+E00A a footnote reference whose note holds one line, each U+E00E an
  // anchored object.
  static doc::Story with_notes(const std::string& t) {
    const std::string mark = encode(notes::k_footnote_mark);
    const std::string object = encode(U'\uE00E');
    std::string plain;
    std::vector<std::pair<std::size_t, bool>> at;
    for (std::size_t i = 0; i < t.size();) {
      if (t.compare(i, mark.size(), mark) == 0 || t.compare(i, object.size(), object) == 0) {
        at.emplace_back(i, t.compare(i, mark.size(), mark) == 0);
        // Both marks take three bytes, so one length serves for either.
        i += mark.size();
      } else {
        plain += t[i++];
      }
    }
    doc::Story s = doc::Story::with_text(doc::StoryId{1}, plain, doc::ParaFormat{});
    // Offsets are those in the full text and ascend, so when a mark goes in at `i` all earlier
    // ones are already back in place. For "ab", a mark and "c", the plain text is "abc" and the
    // mark returns at 2.
    for (const auto& [i, note] : at) {
      if (note) VT_CHECK(s.insert_note(i, "note", doc::ParaFormat{}).has_value(), "no note");
      else s.insert_object(i, base::Shared<doc::AnchoredObject>{});
    }
    VT_CHECK(s.len() == t.size(), "the note marks are not where the text has them");
    return s;
  }
  // A note's composition: one line, baseline 9, leading 12, descent 3.
  static ComposedStory one_line_notes(const doc::Document&, const doc::Story&, std::span<const FrameSpec>,
                                      const cache::ComposeOptions&) {
    ComposedStory c;
    c.frames.resize(1);
    Line l;
    l.baseline = 9;
    l.leading = 12;
    l.descent = 3;
    c.frames.mut(0).lines.push_back(l);
    return c;
  }

  Fixture(const std::vector<ParaSpec>& ps, const std::vector<Frame>& fs, bool rtl = false, double width = 50)
      : text(utf8(ps)),
        story(with_notes(text)),
        notes(document, story, one_line_notes),
        saved(ps.size()) {
    for (const Frame& f : fs) {
      FrameSpec spec;
      spec.page = f.page;
      // With no gutter, each column is exactly `width` wide: two columns of 50 make a frame of
      // 100.
      spec.rect = geom::Rect{0, 0, width * f.columns, f.height};
      spec.options.columns = f.columns;
      spec.options.gutter = 0;
      spec.options.first_baseline = doc::FirstBaseline::fixed;
      spec.options.first_baseline_min = 12;
      frames.push_back(spec);
    }
    // Needs the finished `frames`; `result` then gets one composed frame for each spec.
    columns = frame_columns(frames, rtl);
    result.frames.resize(frames.size());
    std::uint64_t at = 0;
    std::size_t objects = 0;
    for (std::size_t i = 0; i < ps.size(); ++i) {
      auto p = std::make_unique<prep::PreparedPara>();
      testing::Para g = testing::para(ps[i].text);
      std::uint64_t byte = at;
      for (shape::Glyph& x : g.glyphs) {
        x.ascent = 8, x.descent = 2, x.leading = 12, x.typo_ascent = 9, x.cap_height = 7, x.x_height = 5;
        // `para` counts characters from 0, but the story counts bytes from its start. With a
        // paragraph starting at 5, the glyphs of "a", U+E00A, "b" begin at 5, 6 and 9.
        x.text_start = byte;
        x.text_len = encode(x.ch).size();
        byte += x.text_len;
        if (x.ch == U'\uE00E') {
          shape::ObjectSpec o;
          o.inline_object = true;
          // Object numbers run on through the whole story: `objects` counts those of earlier
          // paragraphs, the map size those already met in this one. After a paragraph with two
          // objects, the next object gets 2.
          o.index = p->ctx.objects.size() + objects;
          p->ctx.objects[x.text_start] = o;
        }
      }
      objects += p->ctx.objects.size();
      p->index = i;
      p->start = at;
      // The end leaves out the newline, which the step to `end + 1` below skips.
      p->end = at + utf8({ps[i]}).size();
      p->props = ps[i].props;
      p->base.size = 10;
      p->leading = 12;
      p->glyphs = std::move(g.glyphs);
      p->hyph = std::move(g.hyph);
      p->spacing = justify::spacing_for(p->props, doc::OpticalMargin{}, 10);
      at = p->end + 1;
      paras.push_back(std::move(p));
      span.push_back(ps[i].span);
    }
    at_start.resize(ps.size());
  }

  // `infos` must hold at least `i` entries, and only those before paragraph `i` are passed on.
  // Take a new context for each step, since growing `infos` can move its storage and leave the
  // span dangling.
  Context context(std::size_t i) {
    return Context{document, story, ranges,  frames, columns, *font_env().fonts, options,
                   result,   cursor, notes, styles, saved,   budgets,       std::span(infos).first(i),
                   paras.size(), &trials};
  }

  // What the story composer does around line placement, reduced to what these tests need.
  std::vector<Outcome> run() {
    std::vector<Outcome> outcomes;
    prep::Carry carry;
    std::size_t i = 0;
    // The step limit ends a test whose paragraphs keep sending each other back.
    for (std::size_t steps = 0; i < paras.size() && steps < 10'000; ++steps) {
      // After a rewind this drops the records of the paragraphs about to be placed again.
      infos.resize(i);
      // As the driver does, a paragraph that begins again drops the snapshots of those after it.
      for (std::size_t j = i; j < paras.size(); ++j) saved.snapshots[j].reset(), saved.notes[j].reset();
      Context c = context(i);
      // Must follow the reset above, which would otherwise discard this paragraph's new snapshot.
      save(c, i, carry);
      at_start[i] = {result.frames, cursor};
      // Read before placement, and used again for the `ParaInfo` below, which must describe how
      // the paragraph began.
      const bool at_top = !cursor.has_line;
      const Outcome o = place_paragraph_lines(c, Paragraph{*paras[i], span[i], at_top}, carry);
      outcomes.push_back(o);
      if (o.tag == Tag::rewound) {
        // If paragraph 2 sends the run back to 1, the outcomes read placed, placed, rewound, and
        // then continue with paragraph 1 again.
        i = o.para;
        continue;
      }
      // Any other outcome stops the run and stays as the last entry returned.
      if (o.tag != Tag::placed) break;
      const doc::ParaProps& p = paras[i]->props;
      infos.push_back(ParaInfo{cursor.frame, cursor.column, o.lines, o.lines_before_last, p.keep_first, p.keep_last,
                               p.keep_with_next, at_top, p.keep_lines_together, p.keep_all_lines});
      ++i;
    }
    return outcomes;
  }

  // (frame, column, baseline) of each line of paragraph `para`.
  std::vector<std::tuple<std::size_t, std::uint32_t, double>> lines_of(std::size_t para) const {
    std::vector<std::tuple<std::size_t, std::uint32_t, double>> out;
    for (std::size_t f = 0; f < result.frames.size(); ++f)
      for (const Line& l : result.frames[f].lines)
        if (l.para == para) out.emplace_back(f, l.column, l.baseline);
    return out;
  }
  std::vector<std::uint32_t> columns_of(std::size_t para) const {
    std::vector<std::uint32_t> out;
    // Frame and column as one number: frame 1, column 2 gives 12. This is unambiguous while frames
    // have at most ten columns.
    for (const auto& [f, c, b] : lines_of(para)) out.push_back(static_cast<std::uint32_t>(f * 10 + c));
    return out;
  }
};

inline wrap::Exclusion obstacle(const geom::Rect& r, doc::WrapMode mode = doc::WrapMode::bounding_box) {
  wrap::Exclusion e;
  e.bounds = r;
  e.mode = mode;
  return e;
}

}  // namespace
}  // namespace vt::compose::place
