#include "compose/notes.h"

#include "compose/composed.h"
#include "compose/shape.h"

namespace vt::compose::notes {
namespace {

template <class Metrics>
double stack(std::span<const Metrics> notes, double gap, const auto& metrics_of) noexcept {
  if (notes.empty()) return 0;
  double h = metrics_of(notes.front()).last_baseline;
  for (std::size_t i = 1; i < notes.size(); ++i) {
    const NoteMetrics& m = metrics_of(notes[i]);
    h += gap + m.first_leading + (m.last_baseline - m.first_baseline);
  }
  return h + metrics_of(notes.back()).last_descent;
}

}  // namespace

double stack_height(std::span<const NoteMetrics> notes, double gap) noexcept {
  return stack(notes, gap, [](const NoteMetrics& m) -> const NoteMetrics& { return m; });
}

double stack_height(std::span<const PlacedNote> notes, double gap) noexcept {
  return stack(notes, gap, [](const PlacedNote& n) -> const NoteMetrics& { return n.metrics; });
}

std::vector<std::size_t> refs_in(std::span<const shape::Glyph> glyphs) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (glyphs[i].ch == k_footnote_mark && glyphs[i].text_len > 0) out.push_back(i);
  }
  return out;
}

}  // namespace vt::compose::notes
