#include "engine/history.h"

#include <algorithm>

#include "base/fault.h"
#include "engine/doc_state.h"

namespace vt::engine {

const HistoryEntry& StepList::operator[](std::size_t i) const {
  VT_CHECK(i < size_, "history step index past the end");
  // Only the first chunk may start late, so one subtraction finds the chunk.
  const std::size_t first = chunks_.front().end - chunks_.front().begin;
  if (i < first) return chunks_.front().chunk->entries[chunks_.front().begin + i];
  i -= first;
  const View& v = chunks_[1 + i / k_chunk];
  return v.chunk->entries[v.begin + i % k_chunk];
}

void StepList::push_back(HistoryEntry entry) {
  if (!chunks_.empty() && chunks_.back().end < k_chunk) {
    View& last = chunks_.back();
    if (last.chunk.use_count() != 1) {
      // Shared with a copy: append to a private copy of the steps this list sees.
      auto own = std::make_shared<Chunk>();
      own->entries.reserve(k_chunk);
      own->entries.assign(last.chunk->entries.begin() + static_cast<std::ptrdiff_t>(last.begin),
                          last.chunk->entries.begin() + static_cast<std::ptrdiff_t>(last.end));
      last = View{std::move(own), 0, last.end - last.begin};
    } else if (last.chunk->entries.size() > last.end) {
      last.chunk->entries.erase(last.chunk->entries.begin() + static_cast<std::ptrdiff_t>(last.end),
                                last.chunk->entries.end());
    }
    last.chunk->entries.push_back(std::move(entry));
    ++last.end;
  } else {
    auto fresh = std::make_shared<Chunk>();
    fresh->entries.reserve(k_chunk);
    fresh->entries.push_back(std::move(entry));
    chunks_.push_back(View{std::move(fresh), 0, 1});
  }
  ++size_;
}

void StepList::pop_back() {
  if (size_ == 0) return;
  View& last = chunks_.back();
  --last.end;
  // Sole holder: release the step's document now rather than when the chunk goes.
  if (last.chunk.use_count() == 1)
    last.chunk->entries.erase(last.chunk->entries.begin() + static_cast<std::ptrdiff_t>(last.end),
                              last.chunk->entries.end());
  if (last.end == last.begin) chunks_.pop_back();
  --size_;
}

void StepList::pop_front() {
  if (size_ == 0) return;
  View& first = chunks_.front();
  if (first.chunk.use_count() == 1) {
    // Sole holder: let the dropped step's document go now, not when its whole chunk goes.
    static const base::Shared<doc::Document> released;
    HistoryEntry& dropped = first.chunk->entries[first.begin];
    dropped.doc = released;
    dropped.selection = {};
    dropped.label.clear();
  }
  ++first.begin;
  if (first.begin == first.end) chunks_.erase(chunks_.begin());
  --size_;
}

void StepList::clear() noexcept {
  chunks_.clear();
  size_ = 0;
}

std::size_t StepList::shared_chunks(const StepList& other) const {
  std::size_t n = 0;
  for (const View& v : chunks_)
    n += static_cast<std::size_t>(std::ranges::count_if(
        other.chunks_, [&](const View& w) { return w.chunk == v.chunk; }));
  return n;
}

void push_undo(History& history, HistoryEntry entry) {
  history.undo.push_back(std::move(entry));
  history.redo.clear();
  if (history.undo.size() > std::max<std::size_t>(history.limit, 1)) history.undo.pop_front();
}

void push_undo(DocState& state, HistoryEntry entry) { push_undo(state.history, std::move(entry)); }

}  // namespace vt::engine

