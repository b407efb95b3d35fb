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

}  // namespace vt::images::test
