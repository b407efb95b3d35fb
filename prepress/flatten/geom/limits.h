#pragma once
// What one flattening group may cost the region geometry before it is rasterised whole instead.

#include <cstddef>

namespace vt::prepress::flatten::geom {

/// Flattened segments of a group, counted before the sweep: a transparent shadow under dense
/// vector art stops here instead of costing minutes and gigabytes.
inline constexpr std::size_t k_max_sweep_segments = 8192;
/// Crossings found during the sweep; each adds a vertex and about one face.
inline constexpr std::size_t k_max_sweep_crossings = 32768;

}  // namespace vt::prepress::flatten::geom
