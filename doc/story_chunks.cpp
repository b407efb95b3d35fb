/*
 * Keeps a story's pieces in a list of chunks, each caching the counts of its own pieces, so that
 * finding a piece by index, byte or paragraph is a binary search over the slots and then one
 * inside a chunk. A chunk's starts are relative to itself, while its slot holds the absolute
 * position; an edit can therefore shift later chunks by changing their slots alone, and chunks can
 * stay shared between lists. Edits go through `replace`, which rebuilds the chunks touched,
 * recounts them and then renumbers the slots from there on. Lookups rely on both steps having been
 * done.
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
  // Rounds up, and the first `extra` chunks take one piece more. Ten pieces with `most` 4 make 3
  // parts with base 3 and extra 1, so 4, 3 and 3. Empty input has returned already, as zero parts
  // would divide by zero below.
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

// Recomputes everything cached from `pieces` and must run after each change to them. Each start is
// pushed before its piece is added, so the first is zero; `keyed` counts the paragraphs with
// `table` set.
void count_chunk(PieceList::Chunk& ch) {
  ch.starts.clear();
  ch.starts.reserve(ch.pieces.size());
  ch.size = {};
  ch.marks = {};
  ch.keyed = 0;
  for (const Handle& p : ch.pieces) {
    ch.starts.push_back(ch.size);
    ch.size.byte += p->text.size();
    ch.size.para += p->paras.size();
    for (std::size_t k = 0; k < k_mark_kinds; ++k) ch.marks[k] += p->marks[k];
    for (const ParaFormat& f : p->paras) ch.keyed += f.table ? 1 : 0;
  }
}

// The last of the ascending starts at or before the value.
template <class V, class Key>
std::size_t last_at_or_before(const V& list, std::size_t value, Key key) {
  // Finds the first start greater than the value and steps back one. For starts 0, 5, 9 the value
  // 5 gives 1 and 20 gives 2. An empty list also gives 0, so callers must know there is an element
  // before indexing.
  const auto it = std::upper_bound(list.begin(), list.end(), value,
                                   [&](std::size_t v, const auto& e) { return v < key(e); });
  return it == list.begin() ? 0 : static_cast<std::size_t>(it - list.begin()) - 1;
}

}  // namespace

PieceList::PieceList(std::vector<Handle> pieces) { rechunk(0, 0, std::move(pieces), k_chunk); }

std::vector<Handle> PieceList::to_vector() const {
  std::vector<Handle> out;
  out.reserve(size_);
  for (const Slot& s : slots_) out.insert(out.end(), s.chunk->pieces.begin(), s.chunk->pieces.end());
  return out;
}

std::size_t PieceList::chunk_of_piece(std::size_t i) const {
  VT_CHECK(i < size_, "piece index past the last piece");
  return last_at_or_before(slots_, i, [](const Slot& s) { return s.first; });
}

const Handle& PieceList::operator[](std::size_t i) const {
  const Slot& s = slots_[chunk_of_piece(i)];
  return s.chunk->pieces[i - s.first];
}

PieceStart PieceList::start(std::size_t i) const {
  // The index one past the last piece is allowed and gives the end of the text, so a range's end
  // can be asked for like any start.
  if (i == size_) return total_;
  const Slot& s = slots_[chunk_of_piece(i)];
  const PieceStart local = s.chunk->starts[i - s.first];
  return {s.start.byte + local.byte, s.start.para + local.para};
}

// Pieces are never empty but in the empty story, so the starts ascend strictly and the last chunk
// starting at or before the value holds the last piece doing so.
PieceList::Where PieceList::at(std::size_t PieceStart::*field, std::size_t value) const {
  // The member pointer picks bytes or paragraphs, so one search serves both. With chunks starting
  // at bytes 0 and 100, byte 130 falls in the second and is looked up there as 30. A value past
  // the end gives the last piece. The list must have at least one chunk.
  const Slot& s = slots_[last_at_or_before(slots_, value, [&](const Slot& e) { return e.start.*field; })];
  const std::vector<PieceStart>& local = s.chunk->starts;
  const std::size_t j =
      last_at_or_before(local, value - std::min(value, s.start.*field), [&](const PieceStart& e) { return e.*field; });
  return {s.first + j, {s.start.byte + local[j].byte, s.start.para + local[j].para}};
}

std::size_t PieceList::marks_before(MarkKind kind, std::size_t i) const {
  const auto k = static_cast<std::size_t>(kind);
  if (i >= size_) return mark_count(kind);
  const std::size_t c = chunk_of_piece(i);
  std::size_t n = 0;
  // Whole chunks before the piece add their cached counts; only the piece's own chunk is counted
  // piece by piece.
  for (std::size_t b = 0; b < c; ++b) n += slots_[b].chunk->marks[k];
  const Slot& s = slots_[c];
  for (std::size_t j = 0; j < i - s.first; ++j) n += s.chunk->pieces[j]->marks[k];
  return n;
}

std::size_t PieceList::mark_count(MarkKind kind) const {
  std::size_t n = 0;
  for (const Slot& s : slots_) n += s.chunk->marks[static_cast<std::size_t>(kind)];
  return n;
}

bool PieceList::any_key() const {
  return std::ranges::any_of(slots_, [](const Slot& s) { return s.chunk->keyed > 0; });
}

// Replaces the half-open range from `first` to `last`: equal bounds insert, and an empty `with`
// deletes.
void PieceList::replace(std::size_t first, std::size_t last, std::vector<Handle> with) {
  VT_CHECK(first <= last && last <= size_, "a piece range inside the list");
  // With no chunk there is no neighbour to join, and `size_ - 1` below would wrap around.
  if (slots_.empty()) {
    rechunk(0, 0, std::move(with), k_chunk);
    return;
  }
  // The chunks holding the range: for an insertion, the one holding the piece it goes before, or
  // the last at the very end.
  const std::size_t cf = chunk_of_piece(std::min(first, size_ - 1));
  // Uses the last piece inside the range, so a range ending exactly at a chunk's boundary does not
  // draw in the next chunk.
  const std::size_t cl = last > first ? chunk_of_piece(last - 1) : cf;
  const Chunk& a = *slots_[cf].chunk;
  const Chunk& b = *slots_[cl].chunk;
  std::vector<Handle> flat;
  flat.reserve(with.size() + (cl - cf + 1) * 2 * k_chunk);
  // Joins the pieces kept ahead of the range, the new ones and those kept after it. With chunks
  // holding pieces 0 to 9 and 10 to 19, replacing 8 to 12 by one piece gives 0 to 7, the new one,
  // then 12 to 19. The kept handles are copied, since other lists may share these chunks.
  flat.insert(flat.end(), a.pieces.begin(), a.pieces.begin() + static_cast<std::ptrdiff_t>(first - slots_[cf].first));
  flat.insert(flat.end(), std::make_move_iterator(with.begin()), std::make_move_iterator(with.end()));
  flat.insert(flat.end(), b.pieces.begin() + static_cast<std::ptrdiff_t>(last - slots_[cl].first), b.pieces.end());
  std::size_t from = cf;
  std::size_t to = cl + 1;
  // A chunk left small takes in a neighbour, the next when there is one.
  if (flat.size() < k_chunk / 2 && slots_.size() > to - from) {
    if (to < slots_.size()) {
      const auto& next = slots_[to].chunk->pieces;
      flat.insert(flat.end(), next.begin(), next.end());
      ++to;
    } else {
      // Reached only when the touched slots run to the end of the list; as there are more slots
      // than those, `from` is above zero here.
      const auto& prev = slots_[from - 1].chunk->pieces;
      flat.insert(flat.begin(), prev.begin(), prev.end());
      --from;
    }
  }
  // An edit's chunk stays one chunk up to twice the size lists are built at.
  const std::size_t most = flat.size() <= 2 * k_chunk ? 2 * k_chunk : k_chunk;
  // One slot stays one chunk that no other list holds, so it is changed in place. An empty result
  // must take the other way, where `rechunk` removes the slot; no chunk may be empty.
  if (most == 2 * k_chunk && from + 1 == to && !flat.empty() && slots_[from].chunk.is_unique()) {
    slots_[from].chunk.make_mut().pieces = std::move(flat);
    refresh(from);
    return;
  }
  rechunk(from, to, std::move(flat), most);
}

void PieceList::rechunk(std::size_t from, std::size_t to, std::vector<Handle> pieces, std::size_t most) {
  std::vector<Slot> made;
  for (auto& part : cut_chunks(std::move(pieces), most)) {
    Chunk ch;
    ch.pieces = std::move(part);
    count_chunk(ch);
    // The zero position is a placeholder until `renumber` runs at the end.
    made.push_back(Slot{base::Shared<Chunk>(std::move(ch)), 0, {}});
  }
  const auto at = slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(from),
                               slots_.begin() + static_cast<std::ptrdiff_t>(to));
  slots_.insert(at, std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
  renumber(from);
}

void PieceList::recount_chunk(std::size_t c) { count_chunk(slots_[c].chunk.make_mut()); }

void PieceList::refresh(std::size_t c) {
  recount_chunk(c);
  renumber(c);
}

// Takes the position from the slot before `from` and carries it to the last slot, so the totals
// come out right even when `from` is past the end. The chunks' own counts must be current, which
// is why `refresh` recounts first.
void PieceList::renumber(std::size_t from) {
  std::size_t piece = 0;
  PieceStart at;
  if (from > 0) {
    const Slot& s = slots_[from - 1];
    piece = s.first + s.chunk->pieces.size();
    at = {s.start.byte + s.chunk->size.byte, s.start.para + s.chunk->size.para};
  }
  for (std::size_t c = from; c < slots_.size(); ++c) {
    Slot& s = slots_[c];
    s.first = piece;
    s.start = at;
    piece += s.chunk->pieces.size();
    at.byte += s.chunk->size.byte;
    at.para += s.chunk->size.para;
  }
  size_ = piece;
  total_ = at;
}

// Counts each chunk afresh from its pieces and compares that with the cached values, returning the
// first mismatch. An empty list must have zero totals to pass.
std::optional<std::string> PieceList::check() const {
  std::size_t piece = 0;
  PieceStart at;
  for (std::size_t c = 0; c < slots_.size(); ++c) {
    const Slot& s = slots_[c];
    if (s.chunk->pieces.empty()) return fmt::format("piece list: chunk {} is empty", c);
    if (s.first != piece || !(s.start == at)) return fmt::format("piece list: chunk {} starts elsewhere", c);
    Chunk fresh;
    fresh.pieces = s.chunk->pieces;
    count_chunk(fresh);
    if (fresh.starts != s.chunk->starts || !(fresh.size == s.chunk->size) || fresh.marks != s.chunk->marks ||
        fresh.keyed != s.chunk->keyed) {
      return fmt::format("piece list: chunk {} counts other pieces", c);
    }
    piece += s.chunk->pieces.size();
    at.byte += s.chunk->size.byte;
    at.para += s.chunk->size.para;
  }
  if (piece != size_ || !(at == total_)) return std::string("piece list: totals of other pieces");
  return std::nullopt;
}

}  // namespace vt::doc
