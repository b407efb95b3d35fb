#pragma once
// Bounds on the work and nesting outside input may demand of the document model.

#include <cstddef>
#include <cstdint>

namespace vt::doc::limits {

/// Deepest JSON nesting a stored document may have. Nested groups add three levels each, so this
/// leaves room for far more than any real document nests while keeping recursive reading, writing
/// and destruction well inside the stack.
inline constexpr std::size_t k_max_document_depth = 256;

/// The id counter never exceeds 2^53, so every id survives a trip through a double.
inline constexpr std::uint64_t k_max_next_id = std::uint64_t{1} << 53;

}  // namespace vt::doc::limits
