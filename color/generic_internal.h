#pragma once
// Folder-only pieces of the generic press model shared by its forward and inverse halves.

#include <mutex>

#include "color/generic.h"

namespace vt::color::generic {

struct GenericCmyk::GbdCell {
  std::once_flag once;
  Gbd value;
};

/// v clamped to 0..1, NaN giving 0.
[[nodiscard]] float unit_clamp(float v);
/// Samples the model under its ink limit into the boundary table.
[[nodiscard]] Gbd build_gbd(const GenericCmyk& model);

}  // namespace vt::color::generic
