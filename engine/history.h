#pragma once
// Undo and redo steps of one document state. An entry keeps the whole document value from before its
// step; values share their unchanged parts, so a step costs what the step changed.
//
// The step lists are persistent: copying a History (a command's rollback saves a document before
// changing it) copies a few pointers, and pushing or popping a step costs the same whatever the
// list's length, shared or not. Entries are never changed once pushed.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/shared.h"
#include "doc/document.h"
#include "doc/selection.h"

namespace vt::engine {

struct HistoryEntry {
  /// The selection before the step.
  doc::Selection selection;
  /// The label of the command or interaction that made the step.
  std::string label;
  /// The document value before the step.
  base::Shared<doc::Document> doc;
};

/// A list of steps, oldest first, in shared chunks.
class StepList {
 public:
  static constexpr std::size_t k_chunk = 32;

  StepList() = default;
  /// A copy first lets go of the chunks no list sees any more (see `Middle`).
  StepList(const StepList& other);
  StepList& operator=(const StepList& other);
  /// Leaves `other` empty.
  StepList(StepList&& other) noexcept;
  StepList& operator=(StepList&& other) noexcept;
  ~StepList() = default;

  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  /// The i-th step, oldest first; `i` must be below size().
  [[nodiscard]] const HistoryEntry& operator[](std::size_t i) const;
  [[nodiscard]] const HistoryEntry& front() const { return (*this)[0]; }
  [[nodiscard]] const HistoryEntry& back() const { return (*this)[size_ - 1]; }

  void push_back(HistoryEntry entry);
  /// Removes the newest step; nothing when empty.
  void pop_back();
  /// Removes the oldest step; nothing when empty.
  void pop_front();
  void clear() noexcept;

  /// How many chunks this list and `other` hold in common (the very same chunk objects).
  [[nodiscard]] std::size_t shared_chunks(const StepList& other) const;
  [[nodiscard]] std::size_t chunk_count() const noexcept { return (last_ - first_) + (back_.chunk ? 1 : 0); }

 private:
  // Steps are written once into fixed slots. A chunk shared between lists still takes a step in its
  // next unused slot: the lists that share it see only the slots up to their own end, so the new
  // step is invisible to them. A slot already used (by a list that has since popped it) is written
  // only when no other list holds the chunk.
  struct Chunk {
    std::array<std::optional<HistoryEntry>, k_chunk> entries;
    std::size_t used = 0;  // slots written so far
  };
  struct View {
    std::shared_ptr<Chunk> chunk;
    std::size_t begin = 0;
    std::size_t end = 0;
  };
  // Full chunks in order, shared between lists the same way: each list sees the range [first_, last_)
  // and appends in place when nothing was appended past its range. The chunks before that range are
  // let go when a list holding the vector alone is copied: a command's rollback copies the history
  // of a document it changes, and while it runs the vector is shared.
  struct Middle {
    std::vector<std::shared_ptr<Chunk>> chunks;
    std::size_t released = 0;  // slots below this are empty
  };

  [[nodiscard]] std::size_t middle_steps() const noexcept { return (last_ - first_) * k_chunk - skip_; }
  void append_full_chunk(std::shared_ptr<Chunk> chunk, std::size_t begin);
  void take_last_full_chunk();
  void release_dropped_chunks() const;

  // The oldest steps: full chunks, the first of them seen from `skip_` on.
  std::shared_ptr<Middle> middle_;
  std::size_t first_ = 0;
  std::size_t last_ = 0;
  std::size_t skip_ = 0;
  // The newest steps, in a chunk that is not full or was just filled; empty only when the list is.
  View back_;
  std::size_t size_ = 0;
};

struct History {
  static constexpr std::size_t k_default_limit = 1000;
  /// Oldest first.
  StepList undo;
  StepList redo;
  /// Undo steps kept; a push beyond it drops the oldest.
  std::size_t limit = k_default_limit;
};

struct DocState;

/// Adds an undo step: appends it, empties the redo list, and drops the oldest step when more than
/// max(limit, 1) remain.
void push_undo(DocState& state, HistoryEntry entry);
/// The same on a bare history.
void push_undo(History& history, HistoryEntry entry);

}  // namespace vt::engine
