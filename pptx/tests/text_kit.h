#pragma once
// Text documents for the presentation tests: frames of DejaVu Sans text on a page, formatted runs,
// and the composition the export reads.

#include <string>
#include <string_view>

#include "doc/document.h"
#include "pptx/tests/deck.h"

namespace vt::pptx::textkit {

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
