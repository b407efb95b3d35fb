#pragma once
// The ICC bytes of the fitted FOGRA39 profile, written at build time by gen/fogra39_gen.cpp.

#include <cstddef>
#include <span>

namespace vt::cms::internal {

[[nodiscard]] std::span<const std::byte> fogra39_icc();

}  // namespace vt::cms::internal
