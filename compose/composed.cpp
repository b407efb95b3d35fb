#include "compose/composed.h"

namespace vt::compose {

bool PlacedGlyph::spans_rules() const noexcept {
  if (inked) return true;
  return advance > 0 && (ch == 0x0009 || ch == 0xE006);
}

geom::Rect Rule::rect(double x_from, double x_to, double baseline) const noexcept {
  return {x_from, baseline + offset - weight / 2, x_to, baseline + offset + weight / 2};
}

ComposedStory ComposedStory::empty(doc::StoryId id) {
  ComposedStory s;
  s.story = id;
  return s;
}

std::uint64_t ComposedStory::line_count() const noexcept {
  std::uint64_t n = 0;
  for (const FrameText& f : frames) n += f.lines.size();
  return n;
}

const FrameText* ComposedStory::frame(doc::ItemId id) const noexcept {
  for (const FrameText& f : frames) {
    if (f.frame == id) return &f;
  }
  return nullptr;
}

}  // namespace vt::compose
