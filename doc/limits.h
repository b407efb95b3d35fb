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

/// Asset reference walks go at most this many levels (group members, anchored objects, cells,
/// notes) below where they start; deeper, they stop and call themselves incomplete.
inline constexpr std::size_t k_max_reference_depth = 64;

/// A dash pattern holds at most this many values, and drawing expands it along a path at most
/// `k_max_pattern_repeats` times. Wavy and hashed strokes count one wave or one hash mark as a
/// repeat, and a stripe list holds at most `k_max_stripe_bands` bands; past these a stroke is drawn
/// as a plain line, so no stored stroke demands unbounded outline work.
inline constexpr std::size_t k_max_dash_values = 64;
inline constexpr double k_max_pattern_repeats = 20000.0;
inline constexpr std::size_t k_max_stripe_bands = 64;

/// Tables nest in cell stories; reading refuses a table this many tables deep, so a crafted file
/// cannot drive the recursive reading, checking and destruction of nested stories off the stack.
inline constexpr std::size_t k_max_table_depth = 32;

/// Footnotes and endnotes hold stories that hold notes again; reading refuses a note this many
/// notes deep, for the same reason.
inline constexpr std::size_t k_max_note_depth = 32;

}  // namespace vt::doc::limits
