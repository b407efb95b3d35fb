#include <algorithm>

#include "doc/story.h"
#include "doc/story_internal.h"

namespace vt::doc {

namespace {

/// A run boundary at the piece-local offset when it lies strictly inside a run.
void split_local(std::vector<CharRun>& runs, std::size_t offset) {
  std::size_t a = 0;
  for (std::size_t i = 0; i < runs.size(); a += runs[i++].len) {
    const std::size_t b = a + runs[i].len;
    if (offset <= a) return;
    if (offset < b) {
      CharRun tail{b - offset, runs[i].format};
      runs[i].len = offset - a;
      runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(i + 1), std::move(tail));
      return;
    }
  }
}

/// Merges equal neighbours among runs `from` to `to` (exclusive); the rest of the piece is in
/// normal form already.
void merge_local(std::vector<CharRun>& runs, std::size_t from, std::size_t to) {
  for (std::size_t k = from + 1; k < std::min(to, runs.size());) {
    if (runs[k].format == runs[k - 1].format) {
      runs[k - 1].len += runs[k].len;
      runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(k));
      --to;
    } else {
      ++k;
    }
  }
}

}  // namespace

// Only the runs the range covers are touched, so formatting a story range by range costs the
// runs of the pieces each range reaches, not a rebuild of every piece's list.
void Story::format_chars(std::size_t start, std::size_t end, const std::function<void(CharFormat&)>& change) {
  const std::size_t s = floor_char_boundary(start);
  const std::size_t e = floor_char_boundary(end);
  if (s >= e) return;
  const Loc loc = locate(s);
  std::size_t at = loc.start;
  for (std::size_t k = loc.piece; k < pieces_.size(); ++k) {
    const std::size_t piece_end = at + pieces_[k]->text.size();
    if (piece_end <= s) {
      at = piece_end;
      continue;
    }
    if (at >= e) break;
    pieces_.edit(k, [&](base::Shared<StoryPiece>& shared) {
    std::vector<CharRun>& runs = shared.make_mut().runs;
    const std::size_t lo = std::max(s, at) - at, hi = std::min(e, piece_end) - at;
    split_local(runs, lo);
    split_local(runs, hi);
    std::size_t a = 0, i = 0;
    while (i < runs.size() && a < lo) a += runs[i++].len;
    const std::size_t first = i;
    for (; i < runs.size() && a < hi; a += runs[i++].len)
      if (runs[i].len > 0) change(runs[i].format);
    merge_local(runs, first > 0 ? first - 1 : 0, i + 1);
    });
    at = piece_end;
  }
  ++rev;
}

void Story::format_paras(std::size_t start, std::size_t end, const std::function<void(ParaFormat&)>& change) {
  const std::size_t first = para_at(start);
  const std::size_t last = std::max(first, para_at(end));
  Loc loc = locate_para(first);
  for (std::size_t i = first; i <= last && i < para_count_;) {
    pieces_.edit(loc.piece, [&](base::Shared<StoryPiece>& shared) {
      StoryPiece& piece = shared.make_mut();
      for (; i <= last && i < loc.para_first + piece.paras.size(); ++i) change(piece.paras[i - loc.para_first]);
    });
    const StoryPiece& piece = *pieces_[loc.piece];
    loc.para_first += piece.paras.size();
    loc.start += piece.text.size();
    ++loc.piece;
    if (loc.piece >= pieces_.size()) break;
  }
  ++rev;
}

}  // namespace vt::doc
