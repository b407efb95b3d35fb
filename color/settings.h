#pragma once
// The application's colour settings and the one colour-management state the process works with.
//
// Settings name a working RGB space, a working CMYK space, an intent and black-point compensation;
// a Cms is those settings resolved into working spaces, immutable and shared. The active Cms sits
// behind a read-write lock and is replaced whole; a generation counter changes exactly when
// different settings become active or a profile is registered, and two flags (working RGB is plain
// sRGB, working CMYK is device CMYK) let colour conversions skip the lock. Conversions never fail:
// a transform that cannot be built falls back to the plain formulas.
//
// Locks: the active state's write lock is never held together with another lock of this module;
// the registered list's lock is released before anything else is locked.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/json_fwd.h"
#include "cms/profile.h"
#include "color/cms_types.h"
#include "color/color.h"
#include "color/generic.h"
#include "color/icc.h"
#include "color/lab.h"
#include "color/proof.h"

namespace vt::color {

inline constexpr std::string_view k_srgb_space = "sRGB IEC61966-2.1";
inline constexpr std::string_view k_adobe_rgb_space = "Adobe RGB (1998) compatible";
inline constexpr std::string_view k_display_p3_space = "Display P3";
inline constexpr std::string_view k_pro_photo_space = "ProPhoto RGB";
inline constexpr std::string_view k_fogra39_space = icc::k_fogra39_name;
inline constexpr std::string_view k_generic_cmyk_space = "Pellam Layout Generic CMYK (SWOP-like)";
inline constexpr std::string_view k_device_cmyk_space = "Device CMYK (uncalibrated)";

struct ColorSettings {
  std::string rgb{k_srgb_space};
  std::string cmyk{k_fogra39_space};
  bool bpc = true;
  Intent intent = Intent::relative_colorimetric;

  /// Settings whose names resolve, each unknown name replaced by the default one.
  [[nodiscard]] static ColorSettings with_known_profiles(const ColorSettings& settings);
  friend bool operator==(const ColorSettings&, const ColorSettings&) = default;
};

/// Stored as {"rgb", "cmyk", "intent", "bpc"}, all four required.
void write_json(base::json::Out&, const ColorSettings&);
base::json::Status read_json(const base::json::Value&, ColorSettings&);

struct ProfileInfo {
  std::string name;
  ProfileKind kind = ProfileKind::rgb;
  bool builtin = false;
  friend bool operator==(const ProfileInfo&, const ProfileInfo&) = default;
};
/// {"name", "kind", "builtin"}; never read back.
void write_json(base::json::Out&, const ProfileInfo&);

using SharedIcc = std::shared_ptr<const icc::IccProfile>;

enum class CmykSpaceKind : std::uint8_t { generic = 0, device = 1, icc = 2 };

struct CmykSpace {
  CmykSpaceKind kind = CmykSpaceKind::device;
  std::shared_ptr<const generic::GenericCmyk> generic;  ///< set for `generic`
  SharedIcc icc;                                        ///< set for `icc`, of kind CMYK

  [[nodiscard]] static CmykSpace make_generic();
  [[nodiscard]] static CmykSpace make_icc(SharedIcc profile);
};

enum class ColorModel : std::uint8_t { rgb, cmyk, gray };

struct OutputIntent {
  std::string name;
  cms::SharedBytes icc;
  std::string condition;  ///< "FOGRA39" only for the fitted FOGRA39 profile
};

/// The working RGB space of a name: null for plain sRGB.
[[nodiscard]] std::expected<SharedIcc, CmsError> rgb_space(std::string_view name);
[[nodiscard]] std::expected<CmykSpace, CmsError> cmyk_space(std::string_view name);
/// The first registered profile of exactly this name.
[[nodiscard]] SharedIcc user_profile(std::string_view name);
/// Registers a profile as a further working space, replacing one of the same name.
[[nodiscard]] std::expected<ProfileInfo, CmsError> register_icc(std::span<const std::byte> bytes,
                                                                std::optional<std::string> name);
/// The built-in working spaces, then the registered ones in registration order.
[[nodiscard]] std::vector<ProfileInfo> profiles();
/// ((1−c)(1−k), (1−m)(1−k), (1−y)(1−k)), unclamped.
[[nodiscard]] Float3 naive_cmyk_to_rgb(float c, float m, float y, float k);
/// k = 1 − max(r, g, b), NaN channels passed over; (0, 0, 0, 1) for black; unclamped.
[[nodiscard]] generic::Cmyk naive_rgb_to_cmyk(const Float3& rgb);
/// The bytes of a profile file: unreadable when it is not a regular file, larger than the cap, or
/// cannot be read.
[[nodiscard]] std::expected<std::vector<std::byte>, CmsError> read_profile_file(const std::string& path);

class Cms {
 public:
  [[nodiscard]] static std::expected<Cms, CmsError> create(const ColorSettings& settings);
  /// The default settings, looking nothing up: FOGRA39 (or the generic press) and plain sRGB.
  [[nodiscard]] static Cms default_state();

  [[nodiscard]] const ColorSettings& settings() const { return settings_; }
  [[nodiscard]] const CmykSpace& cmyk() const { return cmyk_; }
  [[nodiscard]] const SharedIcc& rgb() const { return rgb_; }

  [[nodiscard]] Float3 display_rgb(const Color& color) const;
  [[nodiscard]] generic::Cmyk to_cmyk(const Color& color, Intent intent) const;
  [[nodiscard]] generic::Cmyk srgb_to_cmyk(const Float3& srgb, Intent intent) const;
  [[nodiscard]] Float3 cmyk_to_srgb(const generic::Cmyk& cmyk, bool simulate_paper) const;
  [[nodiscard]] static generic::Cmyk srgb_to_cmyk_in(const CmykSpace& space, const Float3& srgb, Intent intent,
                                                     bool black_point_compensation);
  [[nodiscard]] static Float3 cmyk_to_srgb_in(const CmykSpace& space, const generic::Cmyk& cmyk, bool simulate_paper,
                                              bool black_point_compensation);
  [[nodiscard]] Lab lab(const Color& color) const;
  [[nodiscard]] Lab cmyk_to_lab(const generic::Cmyk& cmyk) const;
  /// The colour in `target`, every component within 0 to 1.
  [[nodiscard]] Color convert(const Color& color, ColorModel target, Intent intent) const;
  [[nodiscard]] float gamut_error(const Color& color) const;
  /// True above a gamut error of 2.
  [[nodiscard]] bool out_of_gamut(const Color& color) const;
  [[nodiscard]] std::shared_ptr<const cms::Profile> cmyk_icc_profile() const;
  [[nodiscard]] std::expected<OutputIntent, CmsError> output_intent() const;
  /// The simulated appearance of a clamped sRGB colour under a proof setup.
  [[nodiscard]] Float3 proof_srgb(const Float3& srgb, const ProofSetup& setup) const;
  /// The proof table of a setup under this state's settings, from the process-wide cache.
  [[nodiscard]] std::shared_ptr<const ProofLut> proof_lut(const ProofSetup& setup) const;

 private:
  ColorSettings settings_;
  CmykSpace cmyk_;
  SharedIcc rgb_;
};

/// The active state; the first call installs the default one.
[[nodiscard]] std::shared_ptr<const Cms> active();
[[nodiscard]] ColorSettings active_settings();
/// Builds and installs a state; on error nothing changes.
[[nodiscard]] std::expected<void, CmsError> set_active(const ColorSettings& settings);
[[nodiscard]] std::uint64_t generation();
[[nodiscard]] bool rgb_is_srgb();
[[nodiscard]] bool cmyk_is_device();

}  // namespace vt::color
