#pragma once
// Folder-only: the output intent of an ICC working CMYK space, with whether the FOGRA39 built-in
// holds its fitted data passed in, so that the stand-in's intent can be checked in a build that
// ships the fitted data.

#include "color/icc.h"
#include "color/settings.h"

namespace vt::color::detail {

[[nodiscard]] OutputIntent icc_output_intent(const icc::IccProfile& space, bool fogra39_fitted);

}  // namespace vt::color::detail
