#pragma once
// What the global operator new and delete do in a test or benchmark executable. The object library
// vt_alloc_counts (alloc_counts.cpp) replaces every form of them for the whole process, or
// vt_alloc_counts_held, the same that also counts the bytes held; link one into the executable
// only, never into a library the program uses. The counts and the watch count only while asked for,
// so that an executable pays at each allocation for little more than what it reads. The counters
// are the process's, every thread's. C libraries' own malloc calls are not seen, except by HeapPeak.

#include <cstddef>
#include <cstdint>

namespace vt::test_tools {

/// Calls of operator new, deletes of a block (not of null), and the bytes asked of new.
struct AllocCounts {
  std::uint64_t allocations = 0;
  std::uint64_t frees = 0;
  std::uint64_t bytes = 0;

  friend AllocCounts operator-(const AllocCounts& a, const AllocCounts& b) {
    return {a.allocations - b.allocations, a.frees - b.frees, a.bytes - b.bytes};
  }
};

/// Counts only while armed: an executable that counts everything arms once, one that counts a
/// single call arms around it. A switch, not nested: the last call holds.
void arm_alloc_counts(bool on);
/// What was counted while armed, since the process began.
[[nodiscard]] AllocCounts alloc_counts();

/// The most bytes held at once through operator new since construction, beyond those held then.
/// Only with the object library vt_alloc_counts_held, whose blocks carry their size in front (16
/// bytes more each, which HeapPeak sees): without it, a link error. Starting a peak ends any other.
class AllocPeak {
 public:
  AllocPeak();
  [[nodiscard]] std::size_t peak() const;

 private:
  std::size_t base_;
};

/// While a watch lives, the largest single size asked of operator new is kept, and a request past
/// the refusal limit fails (std::bad_alloc, or null from the nothrow forms), so that code that
/// tried to allocate something huge fails its test instead of the machine.
class AllocWatch {
 public:
  explicit AllocWatch(std::size_t refuse_above = std::size_t{256} << 20);
  ~AllocWatch();
  AllocWatch(const AllocWatch&) = delete;
  AllocWatch& operator=(const AllocWatch&) = delete;
  /// The largest single allocation asked for since the watch began.
  [[nodiscard]] std::size_t largest() const;
};

/// Every heap byte of the process, the C libraries' malloc calls included, through
/// AddressSanitizer's allocation hooks: the peak above a starting point. Only in sanitized builds.
class HeapPeak {
 public:
  /// False when the build has no sanitizer to count with.
  [[nodiscard]] static bool available();
  HeapPeak();
  [[nodiscard]] std::size_t peak() const;

 private:
  long long base_;
};

}  // namespace vt::test_tools
