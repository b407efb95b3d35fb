#pragma once
// Undo and redo steps of one document state. An entry keeps the whole document value from before its
// step; values share their unchanged parts, so a step costs what the step changed.
//
// The step lists are persistent: copying a History (the command runner snapshots every document
// before each command) copies two pointers; the first change to a list that a copy still shares
// copies one pointer per chunk of `StepList::k_chunk` steps, and a push copies at most the one
// chunk it appends to. Entries are never changed once pushed.

#include <cstddef>
#include <memory>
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
  [[nodiscard]] std::size_t chunk_count() const noexcept { return views().size(); }

 private:
  struct Chunk {
    std::vector<HistoryEntry> entries;
  };
  // This list sees entries [begin, end) of each chunk: steps dropped at the front or popped at the
  // back are hidden, never erased, while a copy may still see them. Every chunk but the first starts
  // at 0 and every chunk but the last is full.
  struct View {
    std::shared_ptr<Chunk> chunk;
    std::size_t begin = 0;
    std::size_t end = 0;
  };
  using Views = std::vector<View>;
  [[nodiscard]] const Views& views() const noexcept;
  // Copies share the list of views too, so a copy costs one count whatever the length; a change
  // first takes a list of its own, and only then do the chunks' counts tell who else sees them.
  [[nodiscard]] Views& own();
  std::shared_ptr<Views> chunks_;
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
