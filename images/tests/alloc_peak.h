#pragma once
// Bytes allocated through operator new in this test process, for the readers' memory bounds: the
// peak above a starting point. C libraries' own malloc calls are not seen.

#include <cstddef>

namespace vt::images::test {

class AllocPeak {
 public:
  AllocPeak();
  /// The most bytes held at once since construction, beyond those held at construction.
  [[nodiscard]] std::size_t peak() const;

 private:
  std::size_t base_;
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

}  // namespace vt::images::test
