#pragma once
// The measures of one composed footnote, taken from its own composition in a frame whose text area
// starts at 0. A note without lines has all four 0.

namespace vt::compose::notes {

struct NoteMetrics {
  double first_baseline = 0;
  double last_baseline = 0;
  double first_leading = 0;
  double last_descent = 0;
  friend bool operator==(const NoteMetrics&, const NoteMetrics&) = default;
};

}  // namespace vt::compose::notes
