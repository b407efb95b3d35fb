#include "engine/history.h"

#include <algorithm>

#include "base/fault.h"
#include "engine/doc_state.h"

namespace vt::engine {

const StepList::Views& StepList::views() const noexcept {
  static const Views none;
  return chunks_ ? *chunks_ : none;
}

StepList::Views& StepList::own() {
  if (!chunks_)
    chunks_ = std::make_shared<Views>();
  else if (chunks_.use_count() > 1)
    chunks_ = std::make_shared<Views>(*chunks_);
  return *chunks_;
}

const HistoryEntry& StepList::operator[](std::size_t i) const {
  VT_CHECK(i < size_, "history step index past the end");
  const Views& list = views();
  // Only the first chunk may start late, so one subtraction finds the chunk.
  const std::size_t first = list.front().end - list.front().begin;
  if (i < first) return list.front().chunk->entries[list.front().begin + i];
  i -= first;
  const View& v = list[1 + i / k_chunk];
  return v.chunk->entries[v.begin + i % k_chunk];
}

void StepList::push_back(HistoryEntry entry) {
  Views& list = own();
  if (!list.empty() && list.back().end < k_chunk) {
    View& last = list.back();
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
    list.push_back(View{std::move(fresh), 0, 1});
  }
  ++size_;
}

void StepList::pop_back() {
  if (size_ == 0) return;
  Views& list = own();
  View& last = list.back();
  --last.end;
  // Sole holder: release the step's document now rather than when the chunk goes.
  if (last.chunk.use_count() == 1)
    last.chunk->entries.erase(last.chunk->entries.begin() + static_cast<std::ptrdiff_t>(last.end),
                              last.chunk->entries.end());
  if (last.end == last.begin) list.pop_back();
  --size_;
}

void StepList::pop_front() {
  if (size_ == 0) return;
  Views& list = own();
  View& first = list.front();
  if (first.chunk.use_count() == 1) {
    // Sole holder: let the dropped step's document go now, not when its whole chunk goes.
    static const base::Shared<doc::Document> released;
    HistoryEntry& dropped = first.chunk->entries[first.begin];
    dropped.doc = released;
    dropped.selection = {};
    dropped.label.clear();
  }
  ++first.begin;
  if (first.begin == first.end) list.erase(list.begin());
  --size_;
}

void StepList::clear() noexcept {
  chunks_.reset();
  size_ = 0;
}

std::size_t StepList::shared_chunks(const StepList& other) const {
  std::size_t n = 0;
  for (const View& v : views())
    n += static_cast<std::size_t>(std::ranges::count_if(
        other.views(), [&](const View& w) { return w.chunk == v.chunk; }));
  return n;
}

void push_undo(History& history, HistoryEntry entry) {
  history.undo.push_back(std::move(entry));
  history.redo.clear();
  if (history.undo.size() > std::max<std::size_t>(history.limit, 1)) history.undo.pop_front();
}

void push_undo(DocState& state, HistoryEntry entry) { push_undo(state.history, std::move(entry)); }

}  // namespace vt::engine

