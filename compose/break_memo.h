#pragma once
// Line breaks chosen once for placements that would choose them again from equal inputs: the
// auto-size trials of one frame place the same paragraphs in columns of the same width at every
// trial height. An entry is found only by the whole of what choosing reads, compared by value, so
// it cannot be read stale. Only entries of one measure width are kept at a time: a placement at
// another width drops them, which bounds a memo to what one width's placements broke.

#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "compose/breaker.h"
#include "compose/prepare.h"

namespace vt::compose {

class BreakMemo {
 public:
  /// `prep::choose_paragraph_breaks(w)`, chosen again only when no entry has equal inputs.
  [[nodiscard]] std::vector<breaker::Break> breaks(const prep::PlacementWidths& w);
  /// Lookups answered from an entry, and the entries held.
  [[nodiscard]] std::size_t hits() const;
  [[nodiscard]] std::size_t size() const;

  /// Everything `choose_paragraph_breaks` reads of its widths and paragraph.
  struct Inputs {
    std::vector<shape::Glyph> glyphs;
    std::vector<bool> hyph;
    breaker::Spacing spacing;
    doc::ParaProps props;
    doc::TabStops tabs;
    /// The drop cap's lines and indent.
    std::optional<std::pair<std::uint32_t, double>> drop_cap;
    double measure_x0 = 0;
    double measure_width = 0;
    std::vector<std::pair<double, double>> intervals;
    std::size_t first = 0;
    bool drop_cap_indent = true;
    [[nodiscard]] static Inputs of(const prep::PlacementWidths& w);
    /// Whether `w` reads these inputs; compared in place, as most lookups are answered.
    [[nodiscard]] bool read_by(const prep::PlacementWidths& w) const;
  };

 private:
  mutable std::mutex lock_;
  std::vector<std::pair<Inputs, std::vector<breaker::Break>>> entries_;
  std::size_t hits_ = 0;
};

}  // namespace vt::compose
