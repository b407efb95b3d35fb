#pragma once
// Recognising EPS files by their first bytes; the writer's version choice and the image decoder
// share the test.

#include <cstdint>
#include <span>

namespace vt::format {

/// The binary EPS header C5 D0 D3 C6, or "%!PS-Adobe" with "EPSF" within the first 64 bytes.
[[nodiscard]] bool is_eps(std::span<const std::uint8_t> bytes);

}  // namespace vt::format
