#pragma once
// ICC profiles (versions 2 and 4) in memory, and the parser.
//
// Profile::parse() checks every offset and size once, with overflow-safe sums, and turns every
// curve and lookup-table tag into curves and stages; code holding a Profile reads them unchecked.
// A profile is immutable once built and shared between threads; only its content hash is filled
// in later, once, under a thread-safe guard.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cms/curve.h"
#include "cms/error.h"
#include "cms/intent.h"
#include "cms/math.h"
#include "cms/pipeline.h"
#include "cms/profile_elements.h"

namespace vt::cms {

enum class ColorSpaceKind : std::uint8_t { xyz, lab, luv, ycbcr, yxy, rgb, gray, hsv, hls, cmyk, cmy, color, unknown };

/// A profile's data colour space, read from its header signature.
struct ColorSpace {
  ColorSpaceKind kind = ColorSpaceKind::unknown;
  std::uint32_t value = 0;  ///< the channel count of `color`, the kept signature of `unknown`

  static ColorSpace from_sig(std::uint32_t sig);
  static ColorSpace of(ColorSpaceKind k) { return {k, 0}; }
  static ColorSpace color_n(std::uint32_t n) { return {ColorSpaceKind::color, n}; }
  /// The channel count; 0 when unknown.
  [[nodiscard]] std::size_t channels() const;
  [[nodiscard]] std::uint32_t signature() const;
  /// The name used in messages: "Cmyk", "Color(6)", "Unknown(1234)".
  [[nodiscard]] std::string name() const;
  friend bool operator==(const ColorSpace&, const ColorSpace&) = default;
};

enum class ProfileClassKind : std::uint8_t {
  input, display, output, device_link, color_space, abstract, named_color, unknown
};

struct ProfileClass {
  ProfileClassKind kind = ProfileClassKind::unknown;
  std::uint32_t value = 0;  ///< the kept signature of `unknown`

  static ProfileClass from_sig(std::uint32_t sig);
  static ProfileClass of(ProfileClassKind k) { return {k, 0}; }
  [[nodiscard]] std::uint32_t signature() const;
  [[nodiscard]] std::string name() const;
  friend bool operator==(const ProfileClass&, const ProfileClass&) = default;
};

enum class Pcs : std::uint8_t { xyz, lab };

/// A stage list to or from the connection space, and which space that is.
struct PcsStages {
  std::vector<Stage> stages;
  Pcs pcs = Pcs::xyz;
};

using Bytes = std::vector<std::byte>;
using SharedBytes = std::shared_ptr<const Bytes>;

inline constexpr math::Vec3 d50_white = {0.9642, 1.0, 0.8249};

class Profile {
 public:
  std::uint8_t version_major = 4;
  std::uint8_t version_minor = 0x30;
  ProfileClass profile_class = ProfileClass::of(ProfileClassKind::display);
  ColorSpace color_space = ColorSpace::of(ColorSpaceKind::rgb);
  Pcs pcs = Pcs::xyz;
  std::uint8_t intent = 0;
  math::Vec3 white_point = d50_white;
  std::optional<math::Vec3> black_point;
  std::optional<Matrix3> chad;
  /// Rows X, Y, Z; columns red, green, blue.
  std::optional<Matrix3> colorants;
  std::optional<std::array<Curve, 3>> trc;
  std::optional<Curve> gray_trc;
  /// A2B0..A2B2 and B2A0..B2A2; entries pointing at one block share one decoded table.
  std::array<std::shared_ptr<const Lut>, 3> a2b;
  std::array<std::shared_ptr<const Lut>, 3> b2a;
  std::string description;
  std::string copyright;

  Profile() = default;
  Profile(const Profile& other);
  Profile& operator=(const Profile& other);
  Profile(Profile&&) noexcept;
  Profile& operator=(Profile&&) noexcept;
  ~Profile();

  /// Parses ICC bytes and keeps a copy of all of them (beyond the declared size too).
  [[nodiscard]] static CmsResult<Profile> parse(std::span<const std::byte> bytes);

  /// The stages from device values (0..1) to the connection space for an intent.
  [[nodiscard]] CmsResult<PcsStages> device_to_pcs(Intent intent) const;
  /// The stages from the connection space to device values for an intent.
  [[nodiscard]] CmsResult<PcsStages> pcs_to_device(Intent intent) const;

  /// The ICC bytes: the kept ones, or a fresh encoding (not kept) when there are none.
  [[nodiscard]] SharedBytes to_bytes() const;
  /// Encodes the profile, keeps the bytes and forgets any computed hash.
  [[nodiscard]] static Profile with_encoded_bytes(Profile profile);
  /// SipHash-1-3 (zero key) of the length and the bytes of to_bytes(), computed once.
  [[nodiscard]] std::uint64_t content_hash() const;
  [[nodiscard]] const SharedBytes& encoded() const { return encoded_; }

 private:
  struct HashCell {
    std::once_flag once;
    std::uint64_t value = 0;
  };
  SharedBytes encoded_;
  mutable std::unique_ptr<HashCell> hash_ = std::make_unique<HashCell>();
};

/// SipHash-1-3 with a zero 128-bit key.
[[nodiscard]] std::uint64_t siphash13(std::span<const std::byte> data);

}  // namespace vt::cms
