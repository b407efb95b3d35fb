#pragma once
// The one look into a font's own bytes that the writer makes itself (everything else is read by
// HarfBuzz): whether a CFF table is CID-keyed. Without the PDF object library, so that it builds
// in the fuzzing tree.

#include <cstdint>
#include <span>

namespace vt::pdf::write {

/// True when the first font of the CFF table's Top DICT holds the ROS operator (12 30). Reads at
/// most the header, the Name INDEX and the first Top DICT, each bounded by the table; malformed
/// data gives false.
[[nodiscard]] bool cff_cid_keyed(std::span<const std::uint8_t> cff) noexcept;

}  // namespace vt::pdf::write
