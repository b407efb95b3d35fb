#pragma once
// Watches single allocations of the test program: while a watch lives, the largest size asked of
// operator new is kept, and anything past the refusal limit throws, so that a renderer that tried
// to allocate a huge pixmap fails its test instead of the machine.

#include <cstddef>

namespace vt::render::test {

class AllocWatch {
 public:
  explicit AllocWatch(std::size_t refuse_above = std::size_t{256} << 20);
  ~AllocWatch();
  AllocWatch(const AllocWatch&) = delete;
  AllocWatch& operator=(const AllocWatch&) = delete;
  /// The largest single allocation asked for since the watch began.
  [[nodiscard]] std::size_t largest() const;
};

}  // namespace vt::render::test
