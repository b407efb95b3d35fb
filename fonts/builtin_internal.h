#pragma once
// The embedded bytes of the built-in fonts, generated at configure time (see CMakeLists.txt).

#include <cstddef>
#include <span>

namespace vt::fonts {

/// The bytes of built-in font `i` (0 to 12); empty past the end.
[[nodiscard]] std::span<const std::byte> built_in_font_bytes(std::size_t i) noexcept;

}  // namespace vt::fonts
