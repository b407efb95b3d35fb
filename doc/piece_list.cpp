/*
 * Stores a story's pieces in chunks so that lookups stay quick and an edit rebuilds only the
 * chunks around it. Each chunk keeps starts and counts relative to itself, filled by
 * `count_chunk`; the list keeps the absolute start of each chunk in `first_` and `starts_`, filled
 * by `renumber`. A lookup finds the chunk first, then the piece inside it, and adds the two
 * starts. Each edit therefore has to recount the chunks it touched and then renumber from the
 * first of them. Chunks are shared handles, so one is changed in place only when nobody else holds
 * it.
 */
#include <algorithm>

#include <fmt/format.h>

#include "base/fault.h"
#include "doc/story.h"

namespace vt::doc {

namespace {

using Handle = PieceList::Handle;

// Evenly cut, so a list built or grown past its bound leaves no sliver of a chunk at the end.
std::vector<std::vector<Handle>> cut_chunks(std::vector<Handle> pieces, std::size_t most) {
  std::vector<std::vector<Handle>> out;
  if (pieces.empty()) return out;
  // Rounds up, then spreads the remainder over the first parts. Ten pieces with `most` 4 make 3
  // parts, base 3 and extra 1, so the sizes are 4, 3 and 3.
  const std::size_t parts = (pieces.size() + most - 1) / most;
  const std::size_t base = pieces.size() / parts;
  const std::size_t extra = pieces.size() % parts;
  auto it = std::make_move_iterator(pieces.begin());
  for (std::size_t k = 0; k < parts; ++k) {
    const auto n = static_cast<std::ptrdiff_t>(base + (k < extra ? 1 : 0));
    out.emplace_back(it, it + n);
    it += n;
  }
  return out;
}

void count_chunk(PieceList::Chunk& ch) {
  // Everything is reset first because chunks that were counted before come through here again
  // after an edit.
  ch.starts.clear();
  ch.starts.reserve(ch.pieces.size());
  ch.size = {};
  ch.marks = {};
  ch.keyed = 0;
  for (const Handle& p : ch.pieces) {
    // Recorded before the piece is added, so a start excludes the piece itself: texts of 5, 3 and
    // 4 bytes give starts 0, 5 and 8 and a size of 12.
    ch.starts.push_back(ch.size);
    ch.size.byte += p->text.size();
    ch.size.para += p->paras.size();
    for (std::size_t k = 0; k < k_mark_kinds; ++k) ch.marks[k] += p->marks[k];
    for (const ParaFormat& f : p->paras) ch.keyed += f.table ? 1 : 0;
  }
}

}  // namespace

PieceList::PieceList(std::vector<Handle> pieces) { rechunk(0, 0, std::move(pieces), k_chunk); }

std::vector<Handle> PieceList::to_vector() const {
  std::vector<Handle> out;
  out.reserve(size_);
  for (const auto& ch : chunks_) out.insert(out.end(), ch->pieces.begin(), ch->pieces.end());
  return out;
}

std::size_t PieceList::chunk_of_piece(std::size_t i) const {
  VT_CHECK(i < size_, "piece index past the last piece");
  // Finds the first chunk starting after `i` and steps back one. With chunks starting at pieces 0,
  // 4 and 7, piece 5 stops at the third and belongs to the second. The first chunk starts at 0, so
  // there is one to step back to.
  const auto it = std::upper_bound(first_.begin(), first_.end(), i);
  return static_cast<std::size_t>(it - first_.begin()) - 1;
}

// The reference points into a chunk, so it must not be kept across an edit of the list.
const Handle& PieceList::operator[](std::size_t i) const {
  const std::size_t c = chunk_of_piece(i);
  return chunks_[c]->pieces[i - first_[c]];
}

PieceStart PieceList::start(std::size_t i) const {
  // The position just past the last piece is allowed and means the end of the story; anything
  // beyond it fails the check in `chunk_of_piece`.
  if (i == size_) return total_;
  const std::size_t c = chunk_of_piece(i);
  const PieceStart local = chunks_[c]->starts[i - first_[c]];
  return {starts_[c].byte + local.byte, starts_[c].para + local.para};
}

// Pieces are never empty but in the empty story, so the starts ascend strictly and the last chunk
// starting at or before the value holds the last piece doing so.
PieceList::Where PieceList::at_byte(std::size_t byte) const {
  // Needs at least one chunk. With chunks starting at bytes 0 and 12 and local starts 0, 5 and 8
  // in the second, byte 18 becomes local 6 and lands on that chunk's second piece, which starts at
  // 17. A byte at or past the end gives the last piece.
  const auto it = std::upper_bound(starts_.begin(), starts_.end(), byte,
                                   [](std::size_t v, const PieceStart& s) { return v < s.byte; });
  const std::size_t c = it == starts_.begin() ? 0 : static_cast<std::size_t>(it - starts_.begin()) - 1;
  const Chunk& ch = *chunks_[c];
  // The `min` keeps the unsigned subtraction from wrapping below zero.
  const std::size_t local = byte - std::min(byte, starts_[c].byte);
  const auto jt = std::upper_bound(ch.starts.begin(), ch.starts.end(), local,
                                   [](std::size_t v, const PieceStart& s) { return v < s.byte; });
  const std::size_t j = jt == ch.starts.begin() ? 0 : static_cast<std::size_t>(jt - ch.starts.begin()) - 1;
  return {first_[c] + j, {starts_[c].byte + ch.starts[j].byte, starts_[c].para + ch.starts[j].para}};
}

// Same search as `at_byte`, on paragraph counts. Where several pieces start at the same count,
// `upper_bound` settles on the last of them.
PieceList::Where PieceList::at_para(std::size_t para) const {
  const auto it = std::upper_bound(starts_.begin(), starts_.end(), para,
                                   [](std::size_t v, const PieceStart& s) { return v < s.para; });
  const std::size_t c = it == starts_.begin() ? 0 : static_cast<std::size_t>(it - starts_.begin()) - 1;
  const Chunk& ch = *chunks_[c];
  const std::size_t local = para - std::min(para, starts_[c].para);
  const auto jt = std::upper_bound(ch.starts.begin(), ch.starts.end(), local,
                                   [](std::size_t v, const PieceStart& s) { return v < s.para; });
  const std::size_t j = jt == ch.starts.begin() ? 0 : static_cast<std::size_t>(jt - ch.starts.begin()) - 1;
  return {first_[c] + j, {starts_[c].byte + ch.starts[j].byte, starts_[c].para + ch.starts[j].para}};
}

std::size_t PieceList::marks_before(MarkKind kind, std::size_t i) const {
  const auto k = static_cast<std::size_t>(kind);
  // Any index at or past the end means all pieces, and returning here also keeps it away from the
  // range check in `chunk_of_piece`.
  if (i >= size_) return mark_count(kind);
  const std::size_t c = chunk_of_piece(i);
  std::size_t n = 0;
  // Whole chunks before the piece are added from their stored counts; only the piece's own chunk
  // is read piece by piece.
  for (std::size_t b = 0; b < c; ++b) n += chunks_[b]->marks[k];
  for (std::size_t j = 0; j < i - first_[c]; ++j) n += chunks_[c]->pieces[j]->marks[k];
  return n;
}

std::size_t PieceList::mark_count(MarkKind kind) const {
  std::size_t n = 0;
  for (const auto& ch : chunks_) n += ch->marks[static_cast<std::size_t>(kind)];
  return n;
}

bool PieceList::any_key() const {
  return std::ranges::any_of(chunks_, [](const auto& ch) { return ch->keyed > 0; });
}

// Swaps the pieces from `first` up to but not including `last` for `with`. An equal pair inserts,
// and an empty `with` deletes.
void PieceList::replace(std::size_t first, std::size_t last, std::vector<Handle> with) {
  VT_CHECK(first <= last && last <= size_, "a piece range inside the list");
  if (chunks_.empty()) {
    rechunk(0, 0, std::move(with), k_chunk);
    return;
  }
  // The chunks holding the range: the one before the end for an insertion at the very end.
  const std::size_t cf = chunk_of_piece(std::min(first, size_ - 1));
  // `last` is exclusive, so the piece before it decides the final chunk; otherwise a range ending
  // on a chunk border would pull in the next chunk for nothing.
  const std::size_t cl = last > first ? chunk_of_piece(last - 1) : cf;
  std::vector<Handle> flat;
  flat.reserve(with.size() + (cl - cf + 1) * k_chunk);
  std::size_t from = cf;
  std::size_t to = cl + 1;
  // For chunks of 4 and 3 pieces, replacing 2 up to 5 gives a local first of 2 and a local last of
  // 1: the first two pieces of one chunk and the last two of the other are kept around the new
  // ones.
  const std::size_t local_first = first - first_[cf];
  const std::size_t local_last = last - first_[cl];
  const Chunk& a = *chunks_[cf];
  const Chunk& b = *chunks_[cl];
  // Kept handles are copied, not moved, because other lists may hold the same chunk.
  flat.insert(flat.end(), a.pieces.begin(), a.pieces.begin() + static_cast<std::ptrdiff_t>(local_first));
  flat.insert(flat.end(), std::make_move_iterator(with.begin()), std::make_move_iterator(with.end()));
  flat.insert(flat.end(), b.pieces.begin() + static_cast<std::ptrdiff_t>(local_last), b.pieces.end());
  // A chunk left small takes in a neighbour, the next when there is one.
  if (flat.size() < k_chunk / 2 && chunks_.size() > to - from) {
    if (to < chunks_.size()) {
      const auto& next = chunks_[to]->pieces;
      flat.insert(flat.end(), next.begin(), next.end());
      ++to;
    } else {
      // The size test above proves there is a chunk outside the range, and as none follows, it
      // must come before, so `from` is at least 1.
      const auto& prev = chunks_[from - 1]->pieces;
      flat.insert(flat.begin(), prev.begin(), prev.end());
      --from;
    }
  }
  // One edit's chunk stays whole up to twice the size it is built at.
  if (flat.size() <= 2 * k_chunk && from + 1 == to && !flat.empty() && chunks_[from].is_unique()) {
    // Nobody else holds this chunk, so it is refilled in place and the chunk list keeps its
    // length.
    Chunk& ch = chunks_[from].make_mut();
    ch.pieces = std::move(flat);
    refresh(from);
    return;
  }
  // Read before `flat` is moved away. Exactly twice `k_chunk` pieces stay one chunk, while one
  // more is cut into three, which leaves each of them room to grow.
  const std::size_t most = flat.size() <= 2 * k_chunk ? 2 * k_chunk : k_chunk;
  rechunk(from, to, std::move(flat), most);
}

void PieceList::rechunk(std::size_t from, std::size_t to, std::vector<Handle> pieces, std::size_t most) {
  std::vector<base::Shared<Chunk>> made;
  for (auto& part : cut_chunks(std::move(pieces), most)) {
    Chunk ch;
    ch.pieces = std::move(part);
    count_chunk(ch);
    made.emplace_back(std::move(ch));
  }
  // With `from` equal to `to` nothing is erased and the new chunks are simply inserted there. With
  // no pieces the range just disappears, so no empty chunk is ever stored.
  const auto at = chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(from),
                                chunks_.begin() + static_cast<std::ptrdiff_t>(to));
  chunks_.insert(at, std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
  // Entries from `from` on are stale or blank until `renumber` below fills them.
  first_.resize(chunks_.size());
  starts_.resize(chunks_.size());
  renumber(from);
}

void PieceList::recount_chunk(std::size_t c) { count_chunk(chunks_[c].make_mut()); }

void PieceList::refresh(std::size_t c) {
  // The recount comes first, because `renumber` adds up the chunk sizes it produces.
  recount_chunk(c);
  renumber(c);
}

void PieceList::renumber(std::size_t from) {
  // Continues from the chunk before `from`, whose entries must already be right. When the tail was
  // erased, `from` equals the chunk count and the loop does nothing, but the totals are still
  // brought up to date.
  std::size_t piece = from == 0 ? 0 : first_[from - 1] + chunks_[from - 1]->pieces.size();
  PieceStart at = from == 0 ? PieceStart{} : starts_[from - 1];
  if (from > 0) {
    at.byte += chunks_[from - 1]->size.byte;
    at.para += chunks_[from - 1]->size.para;
  }
  for (std::size_t c = from; c < chunks_.size(); ++c) {
    first_[c] = piece;
    starts_[c] = at;
    piece += chunks_[c]->pieces.size();
    at.byte += chunks_[c]->size.byte;
    at.para += chunks_[c]->size.para;
  }
  size_ = piece;
  total_ = at;
}

std::optional<std::string> PieceList::check() const {
  if (first_.size() != chunks_.size() || starts_.size() != chunks_.size()) {
    return std::string("piece list: chunk starts of another chunk count");
  }
  std::size_t piece = 0;
  PieceStart at;
  for (std::size_t c = 0; c < chunks_.size(); ++c) {
    const Chunk& ch = *chunks_[c];
    // An empty chunk would share its start with the next one, and the searches rely on chunk
    // starts that ascend.
    if (ch.pieces.empty()) return fmt::format("piece list: chunk {} is empty", c);
    if (first_[c] != piece || !(starts_[c] == at)) return fmt::format("piece list: chunk {} starts elsewhere", c);
    // Counts a copy from scratch and compares, so the stored numbers are tested against the pieces
    // themselves and the list is not altered.
    Chunk fresh;
    fresh.pieces = ch.pieces;
    count_chunk(fresh);
    if (fresh.starts != ch.starts || !(fresh.size == ch.size) || fresh.marks != ch.marks || fresh.keyed != ch.keyed) {
      return fmt::format("piece list: chunk {} counts other pieces", c);
    }
    piece += ch.pieces.size();
    at.byte += ch.size.byte;
    at.para += ch.size.para;
  }
  if (piece != size_ || !(at == total_)) return std::string("piece list: totals of other pieces");
  return std::nullopt;
}

}  // namespace vt::doc
