#pragma once
// Text documents for the presentation tests: frames of DejaVu Sans text on a page, formatted runs,
// and the composition the export reads.

#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "doc/document.h"
#include "pptx/tests/deck.h"
#include "pptx/tests/pptx_kit.h"

namespace vt::pptx::textkit {

/// A package's first slide, the export's warnings and, when asked, the checker's verdict.
struct Exported {
  std::string shapes;
  std::vector<std::string> warnings;
  kit::Json verdict;
};

inline Exported exported(const doc::Document& d, bool reflow = false, bool check = false) {
  PptxOptions o;
  o.reflow_lines = reflow;
  o.embed_fonts = false;
  const auto out = kit::run(d, o);
  EXPECT_TRUE(out) << (out ? "" : out.error().text());
  if (!out) return {};
  return {kit::shapes(out->bytes), out->warnings, check ? kit::checked(out->bytes) : kit::Json(nullptr)};
}

/// The texts of the "a:t" elements of each paragraph, joined.
inline std::vector<std::string> paragraph_texts(const std::string& s) {
  std::vector<std::string> out;
  const std::regex para("<a:p>([\\s\\S]*?)</a:p>"), t("<a:t>([^<]*)</a:t>");
  for (auto p = std::sregex_iterator(s.begin(), s.end(), para); p != std::sregex_iterator(); ++p) {
    const std::string body = (*p)[1];
    std::string text;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), t); it != std::sregex_iterator(); ++it) text += (*it)[1];
    out.push_back(text);
  }
  return out;
}

/// `n` words of a fixed list of eight, from word `from` on, separated by blanks.
inline std::string words(std::size_t n, std::size_t from = 0) {
  static const char* list[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel"};
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += std::string(i ? " " : "") + list[(from + i) % 8];
  return out;
}

/// How often `what` stands in `s`, not overlapping.
inline std::size_t count(const std::string& s, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
  return n;
}

/// Every value of the attribute in order.
inline std::vector<std::string> values(const std::string& s, const std::string& attr) {
  std::vector<std::string> out;
  const std::regex re(" " + attr + "=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(s.begin(), s.end(), re); it != std::sregex_iterator(); ++it) out.push_back((*it)[1]);
  return out;
}

/// A frame of the text over the rectangle, every paragraph in DejaVu Sans at `size`.
inline std::pair<doc::ItemId, doc::StoryId> frame(doc::Document& d, geom::Rect r, std::string_view text, double size = 12,
                                                  std::string family = "DejaVu Sans") {
  doc::ParaFormat format;
  format.style = d.styles->default_paragraph;
  format.chars.set<doc::CharAttr::font_family>(std::move(family)).set<doc::CharAttr::size>(size);
  return *d.add_text_frame(doc::SpreadRef::doc_spread(0), {r.x0, r.y0}, {r.x1, r.y1}, d.default_layer(), text, format);
}

/// Changes the characters [start, end) of the story.
template <class F>
void chars(doc::Document& d, doc::StoryId story, std::size_t start, std::size_t end, F&& change) {
  d.story_mut(story)->format_chars(start, end, [&](doc::CharFormat& f) { change(f.over); });
}

/// Changes every paragraph of the story.
template <class F>
void paras(doc::Document& d, doc::StoryId story, F&& change) {
  doc::Story& s = *d.story_mut(story);
  for (std::size_t i = 0; i < s.para_count(); ++i) {
    doc::ParaFormat f = s.para_format(i);
    change(f.para);
    s.set_para_format(i, std::move(f));
  }
}

/// Changes the frame's options.
template <class F>
void options(doc::Document& d, doc::ItemId frame, F&& change) {
  d.update_item(frame, [&](doc::Item& item) { change(item.text_frame_mut()->options); });
}

}  // namespace vt::pptx::textkit
