#pragma once
// A place in shared chunks under shared branches of chunk handles, as the chunked containers keep
// them, stepped as their iterators step it: one past a chunk's last element is the first of the
// next, one past a branch's last chunk the first of the next, so the end is (branch count, 0, 0).

#include <cstddef>

namespace vt::doc::chunk_walk {

struct Place {
  std::size_t branch = 0;
  std::size_t chunk = 0;
  std::size_t offset = 0;
  friend bool operator==(const Place&, const Place&) = default;
};

/// `branches` holds handles to branches (each non-empty) whose `chunks` hold handles to chunks
/// (each non-empty) that have `size()`.
template <class Branches>
void step_forward(const Branches& branches, Place& p) {
  const auto& branch = *branches[p.branch];
  if (++p.offset < branch.chunks[p.chunk]->size()) return;
  p.offset = 0;
  if (++p.chunk < branch.chunks.size()) return;
  p.chunk = 0;
  ++p.branch;
}

template <class Branches>
void step_back(const Branches& branches, Place& p) {
  if (p.offset == 0) {
    if (p.chunk == 0) {
      --p.branch;
      p.chunk = branches[p.branch]->chunks.size();
    }
    --p.chunk;
    p.offset = branches[p.branch]->chunks[p.chunk]->size();
  }
  --p.offset;
}

}  // namespace vt::doc::chunk_walk
