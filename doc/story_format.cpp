#include <algorithm>

#include "doc/story.h"
#include "doc/story_internal.h"

namespace vt::doc {

void Story::format_chars(std::size_t start, std::size_t end, const std::function<void(CharFormat&)>& change) {
  const std::size_t s = floor_char_boundary(start);
  const std::size_t e = floor_char_boundary(end);
  if (s >= e) return;
  std::size_t at = 0;
  for (base::Shared<StoryPiece>& shared : pieces_) {
    const std::size_t piece_end = at + shared->text.size();
    if (piece_end <= s) {
      at = piece_end;
      continue;
    }
    if (at >= e) break;
    StoryPiece& piece = shared.make_mut();
    std::vector<CharRun> runs;
    runs.reserve(piece.runs.size() + 2);
    std::size_t a = at;
    for (CharRun& run : piece.runs) {
      const std::size_t b = a + run.len;
      const std::size_t lo = std::clamp(s, a, b), hi = std::clamp(e, a, b);
      if (lo >= hi) {
        runs.push_back(std::move(run));
      } else {
        if (lo > a) runs.push_back(CharRun{lo - a, run.format});
        CharRun inside{hi - lo, run.format};
        change(inside.format);
        runs.push_back(std::move(inside));
        if (b > hi) runs.push_back(CharRun{b - hi, std::move(run.format)});
      }
      a = b;
    }
    normalize_runs(runs);
    piece.runs = std::move(runs);
    at = piece_end;
  }
  ++rev;
}

void Story::format_paras(std::size_t start, std::size_t end, const std::function<void(ParaFormat&)>& change) {
  const std::size_t first = para_at(start);
  const std::size_t last = std::max(first, para_at(end));
  Loc loc = locate_para(first);
  for (std::size_t i = first; i <= last && i < para_count_;) {
    StoryPiece& piece = pieces_[loc.piece].make_mut();
    for (; i <= last && i < loc.para_first + piece.paras.size(); ++i) change(piece.paras[i - loc.para_first]);
    loc.para_first += piece.paras.size();
    loc.start += piece.text.size();
    ++loc.piece;
    if (loc.piece >= pieces_.size()) break;
  }
  ++rev;
}

}  // namespace vt::doc
