#pragma once
// A threaded book made in code: Debian's licence texts repeated to 1 MB in 3,000 justified
// paragraphs, one two-column text frame on each of 300 Letter pages, optimum-fit composition with
// hyphenation at 11.5 pt, in Source Serif 4 (the default text face) or another family.

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/fault.h"
#include "compose/bench/texts.h"
#include "doc/document.h"
#include "geom/shapes.h"

namespace vt::compose::bench {

inline constexpr const char* k_book_family = "Source Serif 4";
/// The face the book was set in before: its kerning never involves the space.
inline constexpr const char* k_dejavu_family = "DejaVu Serif";

struct BookShape {
  std::size_t pages = 300;
  std::size_t bytes = 1 << 20;
  std::size_t paragraphs = 3000;
  double size = 11.5;
  /// Every n-th paragraph spans both columns (none at 0), and the frames balance their columns:
  /// each spanning paragraph and each frame then pays balancing retries.
  std::size_t span_every = 0;
  bool balance = false;
  /// Every n-th paragraph ends a chapter in a frame break (none at 0).
  std::size_t chapter_every = 0;
  std::string family = k_book_family;
};

inline constexpr doc::StoryId k_book_story{1};
inline constexpr doc::LayerId k_book_layer{1};
inline constexpr double k_page_width = 612, k_page_height = 792;
/// The text area: 54 pt margins at the sides, 72 at top and bottom; two columns of 246 pt.
inline constexpr double k_margin_x = 54, k_margin_y = 72, k_gutter = 12;
inline constexpr double k_column_width = (k_page_width - 2 * k_margin_x - k_gutter) / 2;

inline doc::ItemId book_frame_id(std::size_t page) { return doc::ItemId{1000 + page}; }

inline doc::ParaFormat book_format(const BookShape& shape) {
  doc::ParaFormat f;
  f.chars.set_font_family(shape.family);
  f.chars.set_font_style("Regular");
  f.chars.set_size(shape.size);
  f.para.set_align(doc::Align::left_justified);
  f.para.set_composer(doc::Composer::paragraph);
  f.para.set_hyphenate(true);
  return f;
}

inline doc::Story book_story(const BookShape& shape, const std::vector<std::string>& paras) {
  std::string text;
  for (std::size_t i = 0; i < paras.size(); ++i) {
    text += paras[i];
    if (shape.chapter_every != 0 && i % shape.chapter_every == shape.chapter_every - 1) text += "\xEE\x80\x83";
    text += "\n";
  }
  if (!text.empty()) text.pop_back();
  const doc::ParaFormat base = book_format(shape);
  // Text from outside loses its break characters; the chapters' are the book's own.
  if (shape.span_every == 0 && shape.chapter_every != 0) return doc::Story::with_text(k_book_story, doc::MarkedText{text}, base);
  if (shape.span_every == 0) return doc::Story::with_text(k_book_story, text, base);
  std::vector<doc::ParaFormat> formats(paras.size(), base);
  for (std::size_t i = 0; i < formats.size(); i += shape.span_every)
    formats[i].para.set_span_columns(doc::SpanColumns::span(2));
  std::vector<doc::CharRun> runs(1);
  runs[0].len = text.size();
  auto s = doc::Story::from_parts(k_book_story, text, formats, runs);
  VT_CHECK(s.has_value(), s.has_value() ? "" : s.error());
  return std::move(*s);
}

inline doc::Item book_frame(std::size_t page, double page_x, bool balance) {
  const geom::Rect area{page_x + k_margin_x, k_margin_y, page_x + k_page_width - k_margin_x,
                        k_page_height - k_margin_y};
  doc::Item it = doc::Item::make(book_frame_id(page), k_book_layer, doc::Shape::rectangle,
                                 geom::shapes::rectangle(area));
  doc::TextFrame tf{k_book_story, {}};
  tf.options.columns = 2;
  tf.options.gutter = k_gutter;
  tf.options.balance_columns = balance;
  it.content.kind = tf;
  return it;
}

/// The paragraphs of the book: about `bytes` of prose cut at spaces into `paragraphs` pieces, the
/// licences' indentation and line ends folded into single spaces as in running text.
inline std::vector<std::string> book_paragraphs(const BookShape& shape) {
  std::string prose;
  for (char c : english_source())
    if (c != ' ' || (!prose.empty() && prose.back() != ' ')) prose += c;
  return paragraphs(std::move(prose), shape.bytes, shape.bytes / shape.paragraphs);
}

inline doc::Document book(const BookShape& shape = {}) {
  doc::Document d;
  d.styles = doc::Styles::builtin();
  doc::Layer layer;
  layer.id = k_book_layer;
  d.layers = {layer};
  doc::Story story = book_story(shape, book_paragraphs(shape));
  auto& spreads = d.spreads.make_mut();
  for (std::size_t first = 0; first < shape.pages; first += 2) {
    doc::Spread spread;
    for (std::size_t p = first; p < std::min(first + 2, shape.pages); ++p) {
      doc::Page page;
      page.width = k_page_width;
      page.height = k_page_height;
      page.side = p % 2 == 0 ? doc::PageSide::right : doc::PageSide::left;
      spread.pages.push_back(page);
    }
    spread.relayout();
    for (std::size_t i = 0; i < spread.pages.size(); ++i) {
      spread.items.emplace_back(book_frame(first + i, spread.pages[i].x, shape.balance));
      story.frames.push_back(book_frame_id(first + i));
    }
    spreads.emplace_back(std::move(spread));
  }
  d.stories.make_mut().emplace(k_book_story, std::move(story));
  return d;
}

}  // namespace vt::compose::bench
