#include "doc/document.h"
#include "doc/notes_internal.h"

namespace vt::doc {

using namespace notes_detail;

std::string EndnoteOptions::label(std::uint32_t number) const { return prefix + format_number(style, number) + suffix; }

// [SECTION] Endnote order and numbers

std::vector<const Story*> Document::endnote_order() const {
  std::vector<const Story*> out;
  for (const auto& [key, s] : ordered_stories(*this, [](const StoryOrderKey&, const Story& s) {
         return !s.endnotes.empty();
       }))
    out.push_back(s);
  return out;
}

std::uint32_t Document::endnote_start(StoryId id) const {
  std::uint32_t n = endnote_options->start_at;
  for (const Story* s : endnote_order()) {
    if (s->id == id) break;
    n = add_count(n, s->endnotes.size());
  }
  return n;
}

}  // namespace vt::doc
