#include "engine/history.h"

#include <algorithm>
#include <utility>

#include "base/fault.h"
#include "engine/doc_state.h"

namespace vt::engine {

const HistoryEntry& StepList::operator[](std::size_t i) const {
  VT_CHECK(i < size_, "history step index past the end");
  // Only the first full chunk may start late, so one addition finds the chunk.
  if (const std::size_t in_middle = middle_steps(); i >= in_middle) return *back_.chunk->entries[back_.begin + i - in_middle];
  const std::size_t at = i + skip_;
  return *middle_->chunks[first_ + at / k_chunk]->entries[at % k_chunk];
}

void StepList::push_back(HistoryEntry entry) {
  if (back_.chunk && back_.end == k_chunk) {
    append_full_chunk(std::move(back_.chunk), back_.begin);
    back_ = {};
  }
  if (!back_.chunk) {
    back_.chunk = std::make_shared<Chunk>();
  } else if (Chunk& last = *back_.chunk; last.used != back_.end) {
    if (back_.chunk.use_count() == 1) {
      // Steps this list popped while another list saw them: no one sees them now.
      for (std::size_t k = back_.end; k < last.used; ++k) last.entries[k].reset();
      last.used = back_.end;
    } else {
      // Another list took the next slot: continue in a copy of the steps this list sees.
      auto own = std::make_shared<Chunk>();
      std::copy(last.entries.begin() + static_cast<std::ptrdiff_t>(back_.begin),
                last.entries.begin() + static_cast<std::ptrdiff_t>(back_.end), own->entries.begin());
      own->used = back_.end - back_.begin;
      back_ = View{std::move(own), 0, back_.end - back_.begin};
    }
  }
  back_.chunk->entries[back_.end].emplace(std::move(entry));
  back_.chunk->used = ++back_.end;
  ++size_;
}

void StepList::append_full_chunk(std::shared_ptr<Chunk> chunk, std::size_t begin) {
  if (first_ == last_) {
    // Only the oldest chunk may start late, and then it is the only one.
    middle_ = std::make_shared<Middle>();
    middle_->chunks.reserve(8);
    first_ = last_ = 0;
    skip_ = begin;
  }
  auto& chunks = middle_->chunks;
  if (chunks.size() == last_ && chunks.size() < chunks.capacity()) {
    // No list sees past this one's range, shared or not: the new slot is this list's alone.
    chunks.push_back(std::move(chunk));
    ++last_;
    return;
  }
  // Full, or another list appended past this range: a fresh vector with room for as many again, so
  // that this copy is paid for by the appends before the next one.
  const bool alone = middle_.use_count() == 1;
  auto fresh = std::make_shared<Middle>();
  fresh->chunks.reserve(2 * (last_ - first_) + 8);
  for (std::size_t k = first_; k < last_; ++k)
    fresh->chunks.push_back(alone ? std::move(chunks[k]) : chunks[k]);
  fresh->chunks.push_back(std::move(chunk));
  middle_ = std::move(fresh);
  last_ = last_ - first_ + 1;
  first_ = 0;
}

void StepList::take_last_full_chunk() {
  auto& chunks = middle_->chunks;
  const std::size_t begin = last_ - 1 == first_ ? skip_ : 0;
  std::shared_ptr<Chunk> chunk;
  if (middle_.use_count() == 1 && chunks.size() == last_) {
    chunk = std::move(chunks.back());
    chunks.pop_back();
  } else {
    chunk = chunks[last_ - 1];
  }
  if (--last_ == first_) {
    middle_.reset();
    first_ = last_ = skip_ = 0;
  }
  back_ = View{std::move(chunk), begin, k_chunk};
}

StepList::StepList(const StepList& other)
    : middle_((other.release_dropped_chunks(), other.middle_)),
      first_(other.first_),
      last_(other.last_),
      skip_(other.skip_),
      back_(other.back_),
      size_(other.size_) {}

StepList& StepList::operator=(const StepList& other) {
  if (this != &other) *this = StepList(other);
  return *this;
}

StepList::StepList(StepList&& other) noexcept
    : middle_(std::move(other.middle_)),
      first_(std::exchange(other.first_, 0)),
      last_(std::exchange(other.last_, 0)),
      skip_(std::exchange(other.skip_, 0)),
      back_(std::exchange(other.back_, {})),
      size_(std::exchange(other.size_, 0)) {}

StepList& StepList::operator=(StepList&& other) noexcept {
  if (this != &other) {
    middle_ = std::move(other.middle_);
    first_ = std::exchange(other.first_, 0);
    last_ = std::exchange(other.last_, 0);
    skip_ = std::exchange(other.skip_, 0);
    back_ = std::exchange(other.back_, {});
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

// No list sees a chunk below this one's range when this one alone holds the vector, nor a step
// below it in a chunk it alone holds. Steps go one by one as they are dropped: at the limit every
// command drops one, and a whole chunk let go at once would free 32 documents inside one command.
void StepList::release_dropped_chunks() const {
  if (middle_.use_count() != 1) return;
  Middle& m = *middle_;
  const std::size_t dropped = first_ * k_chunk + skip_;
  while (m.released < dropped) {
    const std::size_t chunk = m.released / k_chunk;
    if (chunk < first_) {
      m.chunks[chunk].reset();
      m.released = (chunk + 1) * k_chunk;
    } else if (m.chunks[chunk].use_count() == 1) {
      m.chunks[chunk]->entries[m.released % k_chunk].reset();
      ++m.released;
    } else {
      break;  // another vector still sees the chunk's steps
    }
  }
}

void StepList::pop_back() {
  if (size_ == 0) return;
  --back_.end;
  // Sole holder: release the step's document now rather than when the chunk goes.
  if (back_.chunk.use_count() == 1) {
    back_.chunk->entries[back_.end].reset();
    back_.chunk->used = back_.end;
  }
  --size_;
  if (back_.end == back_.begin) {
    back_ = {};
    if (last_ > first_) take_last_full_chunk();
  }
}

void StepList::pop_front() {
  if (size_ == 0) return;
  // Sole holder: let the dropped step's document go now, not when its whole chunk goes.
  if (last_ > first_) {
    auto& chunk = middle_->chunks[first_];
    if (middle_.use_count() == 1 && chunk.use_count() == 1) chunk->entries[skip_].reset();
    if (++skip_ == k_chunk) {
      skip_ = 0;
      ++first_;
      release_dropped_chunks();
      if (first_ == last_) {
        middle_.reset();
        first_ = last_ = 0;
      }
    }
  } else {
    if (back_.chunk.use_count() == 1) back_.chunk->entries[back_.begin].reset();
    if (++back_.begin == back_.end) back_ = {};
  }
  --size_;
}

void StepList::clear() noexcept {
  middle_.reset();
  first_ = last_ = skip_ = 0;
  back_ = {};
  size_ = 0;
}

std::size_t StepList::shared_chunks(const StepList& other) const {
  const auto seen = [](const StepList& l) {
    std::vector<const Chunk*> r;
    for (std::size_t k = l.first_; k < l.last_; ++k) r.push_back(l.middle_->chunks[k].get());
    if (l.back_.chunk) r.push_back(l.back_.chunk.get());
    return r;
  };
  const auto mine = seen(*this);
  const auto theirs = seen(other);
  return static_cast<std::size_t>(
      std::ranges::count_if(mine, [&](const Chunk* c) { return std::ranges::find(theirs, c) != theirs.end(); }));
}

void push_undo(History& history, HistoryEntry entry) {
  history.undo.push_back(std::move(entry));
  history.redo.clear();
  if (history.undo.size() > std::max<std::size_t>(history.limit, 1)) history.undo.pop_front();
}

void push_undo(DocState& state, HistoryEntry entry) { push_undo(state.history, std::move(entry)); }

}  // namespace vt::engine
