#pragma once
// The generic press model as an ICC output profile (CMYK, Lab connection space, version 4.3):
// a 9⁴ device-to-PCS table sampled from the model and a 17³ PCS-to-device table from its
// separation, both as lut16 elements serving all three intents, with the paper as media white.
//
// The profile and its bytes are built once per process, on the first call that needs them;
// concurrent first callers wait, and a failed build is kept and never retried.

#include <expected>
#include <memory>
#include <span>

#include "cms/clut.h"
#include "cms/profile.h"
#include "color/cms_types.h"
#include "color/lab.h"

namespace vt::color::icc_out {

/// The version 2 (legacy 16-bit) Lab encoding of lut16 tables on the 0..1 scale, clamped.
[[nodiscard]] Float3 enc_lab(const Lab& lab);
/// The inverse of enc_lab; a missing L counts as 0 and a missing a or b as −128.
[[nodiscard]] Lab dec_lab(std::span<const float> encoded);
/// A table wrapped as a lut16 with two-entry identity curves on both sides.
[[nodiscard]] cms::Lut lut16(cms::Clut table);

/// Builds the profile with its encoded bytes; invalid_profile "{model name}: {engine error}" when a
/// table is refused.
[[nodiscard]] std::expected<cms::Profile, CmsError> build_generic_cmyk();
/// The process-wide generated profile, or its error.
[[nodiscard]] std::expected<std::shared_ptr<const cms::Profile>, CmsError> generic_cmyk_profile();
/// The generated profile's ICC bytes (the same buffer every time), or the error.
[[nodiscard]] std::expected<cms::SharedBytes, CmsError> generic_cmyk_icc();
/// The profile the colour settings hand out for the generic working CMYK: the generated one, or
/// null when building it failed.
[[nodiscard]] std::shared_ptr<const cms::Profile> settings_profile();

}  // namespace vt::color::icc_out
