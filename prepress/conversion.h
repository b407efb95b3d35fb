#pragma once
// The CMYK conversion of a printing condition, over our colour engine: sRGB and connection-space
// colours into the profile's CMYK, and its CMYK back to sRGB for previews. Shared by reference
// between the renderer's threads: each of its three transforms is linked at most once, on first
// use, and a link that failed stays failed.
//
// Also the two shared Lab conversions of spot appearances and the built-in FOGRA39 condition.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cms/profile.h"
#include "prepress/ink.h"

namespace vt::cms {
class Transform;
}

namespace vt::prepress {

struct ProfileError {
  enum class Kind : std::uint8_t { not_cmyk, no_btoa, unreadable };
  Kind kind = Kind::unreadable;
  /// The engine's parse error in its debug form, for unreadable.
  std::string detail;
  /// "the profile is not CMYK", "the profile has no PCS-to-device (BToA) tables", "the profile
  /// could not be read: {}".
  [[nodiscard]] std::string text() const;
  friend bool operator==(const ProfileError&, const ProfileError&) = default;
};

class CmsConversion final : public CmykConversion {
 public:
  /// Parses the bytes, then from_profile.
  [[nodiscard]] static std::expected<CmsConversion, ProfileError> from_bytes(std::span<const std::uint8_t> icc);
  /// CMYK with tables from the connection space for relative colorimetric rendering.
  [[nodiscard]] static std::expected<CmsConversion, ProfileError> from_profile(cms::Profile profile);
  /// The built-in fitted FOGRA39 condition.
  [[nodiscard]] static CmsConversion fogra39();
  /// The ICC encoding of the built-in FOGRA39 profile, the key of that condition.
  [[nodiscard]] static std::span<const std::uint8_t> fogra39_bytes();

  CmsConversion(CmsConversion&&) noexcept;
  CmsConversion& operator=(CmsConversion&&) noexcept;
  ~CmsConversion() override;

  /// sRGB 0..1, three a colour, into CMYK 0..1, four a colour (clamped, non-finite to 0). False,
  /// converting nothing, when the counts do not pair or the transform is missing.
  [[nodiscard]] bool from_srgb(std::span<const float> rgb, std::span<float> cmyk) const;
  /// D50 XYZ, three a colour, into CMYK as from_srgb.
  [[nodiscard]] bool from_pcs_xyz(std::span<const float> xyz, std::span<float> cmyk) const;
  /// 8-bit CMYK, four a colour, into 8-bit sRGB, three a colour.
  [[nodiscard]] bool to_srgb8(std::span<const std::uint8_t> cmyk, std::span<std::uint8_t> rgb) const;
  /// The profile's description, trimmed; none when empty.
  [[nodiscard]] std::optional<std::string> description() const;
  /// The profile has a perceptual table from the connection space and no colorimetric one.
  [[nodiscard]] bool perceptual() const { return perceptual_; }

  [[nodiscard]] std::optional<std::array<float, 4>> from_pcs_xyz(const std::array<float, 3>& xyz) const override;

  [[nodiscard]] const cms::Profile& profile() const { return profile_; }

 private:
  struct Slot;
  struct Slots;
  CmsConversion(cms::Profile profile, bool perceptual);
  [[nodiscard]] const cms::Transform* transform(int slot) const;

  cms::Profile profile_;
  bool perceptual_ = false;
  std::unique_ptr<Slots> slots_;
};

/// CIE Lab to D50 XYZ (white 0.9642, 1, 0.8249).
[[nodiscard]] std::array<float, 3> lab_to_xyz(const std::array<float, 3>& lab);
/// The renderer's own RGB to CMYK formulas, used when there is no profile: complements with the
/// common part moved to black.
[[nodiscard]] std::array<float, 4> device_cmyk_of_rgb(const std::array<float, 3>& rgb);
/// D50 XYZ to CIE Lab (white 0.9642, 1, 0.8249).
[[nodiscard]] std::array<float, 3> xyz_to_lab(const std::array<float, 3>& xyz);
/// Lab, three floats a colour, into as many sRGB bytes; false when the counts differ or are not a
/// multiple of three, or the shared transform is missing.
[[nodiscard]] bool lab_to_srgb8(std::span<const float> lab, std::span<std::uint8_t> rgb);
/// One sRGB colour's Lab; none when the shared transform is missing.
[[nodiscard]] std::optional<LabSpot> srgb8_to_lab(const std::array<std::uint8_t, 3>& rgb);

}  // namespace vt::prepress
