#pragma once
// The Word importer: a ".docx" package's document, list definitions, styles and footnotes read
// within their caps, the body made a story with the styles it uses.

#include <cstdint>
#include <span>

#include "textimport/imported.h"

namespace vt::textimport::word {

inline constexpr std::uint64_t k_numbering_cap = 16ULL << 20;

/// Fails (unreadable) only when the package, its document part, its styles or its footnotes
/// cannot be read; everything else becomes warnings.
[[nodiscard]] ImportResult import(std::span<const std::uint8_t> bytes);

}  // namespace vt::textimport::word
