#pragma once
// A place in a run of shared chunks, kept as a chunk and an offset in it, stepped as the chunked
// containers' iterators step it: one past a chunk's last element is the first of the next, so the
// end is (chunk count, 0).

#include <cstddef>

namespace vt::doc::chunk_walk {

/// `chunks` holds handles to chunks (each non-empty) that have `size()`.
template <class Chunks>
void step_forward(const Chunks& chunks, std::size_t& chunk, std::size_t& offset) {
  if (++offset == chunks[chunk]->size()) {
    ++chunk;
    offset = 0;
  }
}

template <class Chunks>
void step_back(const Chunks& chunks, std::size_t& chunk, std::size_t& offset) {
  if (offset == 0) {
    --chunk;
    offset = chunks[chunk]->size();
  }
  --offset;
}

}  // namespace vt::doc::chunk_walk
