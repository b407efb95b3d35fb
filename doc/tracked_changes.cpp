/*
 * Deletes over a range while changes are tracked, in two passes. The first only collects the
 * tracked insertions, because removing text while walking the pieces would disturb the walk; the
 * second removes them and marks the remainder.
 */
#include "doc/tracked_changes.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vt::doc {

std::size_t mark_deleted(Story& story, std::size_t start, std::size_t end) {
  start = story.floor_char_boundary(start);
  end = story.floor_char_boundary(end);
  if (start >= end) return start;
  // The tracked insertions inside the range, found piece by piece from the one holding `start`.
  std::vector<std::pair<std::size_t, std::size_t>> inserted;
  std::size_t at = 0;
  for (const auto& piece : story.pieces()) {
    if (at >= end) break;
    if (at + piece->text.size() <= start) {
      at += piece->text.size();
      continue;
    }
    for (const CharRun& run : piece->runs) {
      const std::size_t a = std::max(at, start);
      const std::size_t b = std::min<std::size_t>(at + run.len, end);
      const ChangeMark* mark = run.format.over.change();
      if (a < b && mark && *mark == ChangeMark::inserted) {
        if (!inserted.empty() && inserted.back().second == a)
          inserted.back().second = b;
        else
          inserted.emplace_back(a, b);
      }
      at += run.len;
      if (at >= end) break;
    }
  }
  // Going from the back keeps the earlier offsets valid. For [2, 10) with [4, 6) inserted, two
  // bytes go, `end` becomes 8 and [2, 8) is marked.
  for (auto it = inserted.rbegin(); it != inserted.rend(); ++it) {
    story.delete_range(it->first, it->second);
    end -= it->second - it->first;
  }
  story.format_chars(start, end, [](CharFormat& f) { f.over.set_change(ChangeMark::deleted); });
  return end;
}

}  // namespace vt::doc
