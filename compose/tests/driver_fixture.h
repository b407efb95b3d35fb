/*
 * Turns short descriptions of paragraphs and frames into input for the composer, runs it, and
 * picks single lines out of the result. Para lists become a Story through story_of, Frame lists
 * become FrameSpecs through specs, and run composes both against a document and one shared font
 * database. The ComposedStory that comes back is read through where, first_line and label_of, or
 * compared by value with same.
 */
#pragma once
#include "compose/driver.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "base/log.h"
#include "base/utf8.h"
#include "compose/entry.h"
#include "compose/frame_thread.h"
#include "compose/tests/spreads.h"
#include "doc/anchored.h"
#include "doc/document.h"
#include "doc/story.h"
#include "doc/table_grid.h"
#include "fonts/db.h"
#include "geom/shapes.h"

namespace vt::compose {
namespace {

// Built on the first call and then shared, so a face inserted here would be seen by later tests. A
// test that needs more faces makes a database of its own.
inline fonts::FontDb& font_db() {
  static const std::unique_ptr<fonts::FontDb> db = fonts::FontDb::with_font_dirs({});
  return *db;
}

// Joined by single spaces with none at the end: words(3) is "word word word", and words(0) is
// empty.
inline std::string words(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += i ? " word" : "word";
  return s;
}

// Story positions count bytes, so a character such as U+E002 takes three of them.
inline std::string ch(char32_t c) { return base::utf8::encode(c); }

struct Para {
  std::string text;
  doc::ParaAttrs attrs = {};
  bool deleted = false;
  std::string style = "[Basic Paragraph]";
};

// Needs at least one paragraph, since the branch without runs reads the first format.
inline doc::Story story_of(const std::vector<Para>& ps) {
  std::string text;
  std::vector<doc::ParaFormat> formats;
  std::vector<doc::CharRun> runs;
  for (std::size_t i = 0; i < ps.size(); ++i) {
    doc::CharRun r;
    // The newline belongs to the run of the paragraph it ends, so the run lengths add up to the
    // text. For "ab", "" and "c" the text is "ab\n\nc" and the runs are 3, 1 and 1 bytes.
    r.len = ps[i].text.size() + (i + 1 < ps.size() ? 1 : 0);
    if (ps[i].deleted) r.format.over.set_change(doc::ChangeMark::deleted);
    if (r.len) runs.push_back(r);
    text += ps[i].text;
    if (i + 1 < ps.size()) text += '\n';
    doc::ParaFormat f;
    f.style = ps[i].style;
    f.para = ps[i].attrs;
    formats.push_back(f);
  }
  // A single empty paragraph has neither text nor newline, so there is no run to build from.
  if (runs.empty()) return doc::Story::with_text(doc::StoryId{1}, text, formats.front());
  auto s = doc::Story::from_parts(doc::StoryId{1}, text, formats, runs);
  VT_CHECK(s.has_value(), s.has_value() ? "" : s.error());
  return std::move(*s);
}

// Pages count from zero: page 0 is the one numbered 1. Without a value the frame stands on no
// page.
struct Frame {
  double width = 100;
  double height = 100;
  std::uint32_t columns = 1;
  std::optional<std::uint64_t> page = 0;
  bool balance = false;
};

// With no gutter the columns share the full width: a frame 100 wide with two columns has 50 for
// each.
inline std::vector<FrameSpec> specs(const std::vector<Frame>& fs) {
  std::vector<FrameSpec> out;
  for (std::size_t i = 0; i < fs.size(); ++i) {
    FrameSpec s;
    s.item = doc::ItemId{100 + i};
    s.page = fs[i].page;
    s.rect = geom::Rect{0, 0, fs[i].width, fs[i].height};
    s.options.columns = fs[i].columns;
    s.options.gutter = 0;
    s.options.balance_columns = fs[i].balance;
    out.push_back(s);
  }
  return out;
}

// Two spreads of two pages, numbered 1 to 4.
inline doc::Document document() {
  doc::Document d;
  d.styles = doc::Styles::builtin();
  for (int s = 0; s < 2; ++s) d.spreads.make_mut().emplace_back(testing::two_page_spread());
  return d;
}

// The story is passed beside the document and need not be stored in it.
inline ComposedStory run(const doc::Document& d, const doc::Story& s, const std::vector<FrameSpec>& frames) {
  return compose_with_db(d, s, frames, {}, font_db());
}

// (frame, column) of each line of the paragraph, in placement order.
inline std::vector<std::pair<std::size_t, std::uint32_t>> where(const ComposedStory& c, std::size_t para) {
  std::vector<std::pair<std::size_t, std::uint32_t>> out;
  // Lines without glyphs, such as a table's mark, are left out, so the result can be empty and
  // callers check before taking its front.
  for (std::size_t f = 0; f < c.frames.size(); ++f)
    for (const Line& l : c.frames[f].lines)
      if (l.para == para && !l.glyphs.empty()) out.emplace_back(f, l.column);
  return out;
}

// Counts lines without glyphs too, unlike where. The pointer goes into c, so c must outlive it; it
// is null when the paragraph has no line.
inline const Line* first_line(const ComposedStory& c, std::size_t para) {
  for (const FrameText& f : c.frames)
    for (const Line& l : f.lines)
      if (l.para == para) return &l;
  return nullptr;
}

// Label glyphs stand for no story text and come before it, so the first glyph with a text length
// ends the label.
inline std::string label_of(const Line& l) {
  std::string s;
  for (const PlacedGlyph& g : l.glyphs) {
    if (g.text_len != 0) break;
    s += ch(g.ch);
  }
  return s;
}

inline doc::ParaAttrs start(doc::StartParagraph s) {
  doc::ParaAttrs a;
  a.set_start_paragraph(s);
  return a;
}

inline doc::ParaAttrs numbered(std::string list = {}) {
  doc::ParaAttrs a;
  a.set_list_type(doc::ListType::numbers);
  a.set_list_name(std::move(list));
  return a;
}

inline doc::ParaAttrs split(std::uint32_t n, double inside) {
  doc::ParaAttrs a;
  a.set_span_columns(doc::SpanColumns::split(n));
  a.set_split_inside_gutter(inside);
  return a;
}

// Note and cell compositions are compared by identity; each composition makes its own. Each is
// compared by value here and then left out.
inline bool same(ComposedStory a, ComposedStory b) {
  // Takes both by value because the composition pointers are cleared along the way.
  if (a.frames.size() != b.frames.size()) return false;
  for (std::size_t f = 0; f < a.frames.size(); ++f) {
    auto& x = a.frames.mut(f);
    auto& y = b.frames.mut(f);
    if (x.notes.size() != y.notes.size() || x.tables.size() != y.tables.size()) return false;
    for (std::size_t k = 0; k < x.notes.size(); ++k) {
      // A note without a composition makes the two differ, even when it is missing on both sides.
      // Cells without one on both sides count as equal.
      if (!x.notes[k].composition || !y.notes[k].composition) return false;
      if (!same(*x.notes[k].composition, *y.notes[k].composition)) return false;
      x.notes[k].composition = y.notes[k].composition = nullptr;
    }
    for (std::size_t k = 0; k < x.tables.size(); ++k) {
      if (x.tables[k].cells.size() != y.tables[k].cells.size()) return false;
      for (std::size_t m = 0; m < x.tables[k].cells.size(); ++m) {
        auto& p = x.tables[k].cells[m].composition;
        auto& q = y.tables[k].cells[m].composition;
        if (!p != !q || (p && !same(*p, *q))) return false;
        p = q = nullptr;
      }
    }
  }
  // With the nested pointers null on both sides, this compares only what the loops have not.
  return a == b;
}

}  // namespace
}  // namespace vt::compose
