#pragma once
// The bounds on work and memory that untrusted ICC data can ask of the engine.

#include <cstddef>

namespace vt::cms::limits {

/// Entries of one "curv" element.
inline constexpr std::size_t max_curve_entries = 0x100000;
/// Values of one colour lookup table (64 MiB of floats).
inline constexpr std::size_t max_clut_values = std::size_t{1} << 24;
/// Channels of a colour lookup table, and of lookup-table tags.
inline constexpr std::size_t max_clut_channels = 15;
/// Channels of a pipeline's working buffer.
inline constexpr std::size_t max_pipeline_channels = 16;
/// Entries of a lut16 input or output table.
inline constexpr std::size_t min_lut16_entries = 2;
inline constexpr std::size_t max_lut16_entries = 4096;
/// Decoded lookup tables of one profile: a fixed allowance plus a multiple of its size. Honest
/// data decodes to at most four times its bytes (one byte becomes one float).
inline constexpr std::size_t lut_budget_base = std::size_t{16} << 20;
inline constexpr std::size_t lut_budget_per_byte = 8;
/// Measured patches of one characterisation file (charts have a few thousand at most).
inline constexpr std::size_t max_characterisation_sets = 100000;

}  // namespace vt::cms::limits

namespace vt::cms::limits {
/// Entries of a profile's tag directory.
inline constexpr std::size_t max_tags = 1024;
}  // namespace vt::cms::limits
