#pragma once
// ICC profiles as working spaces of the colour settings: an engine profile under a working-space
// name, with the transforms the settings need (to sRGB and from sRGB per intent and compensation,
// and to Lab) linked lazily, each at most once; a link that fails is remembered as none.
//
// An IccProfile is immutable apart from those once-only cells and is shared between threads.

#include <array>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cms/builtin.h"
#include "cms/profile.h"
#include "cms/transform.h"
#include "color/cms_types.h"
#include "color/lab.h"

namespace vt::color::icc {

class IccProfile {
 public:
  /// Parses ICC bytes; invalid_profile with the engine's text when they do not parse.
  [[nodiscard]] static std::expected<IccProfile, CmsError> from_bytes(std::optional<std::string> name,
                                                                      std::span<const std::byte> bytes);
  /// unsupported "profile colour space {} is not RGB, CMYK or Gray" for other spaces. Without a
  /// name, the description trimmed of NULs and white space names it, or "Untitled {kind} profile".
  [[nodiscard]] static std::expected<IccProfile, CmsError> from_profile(std::optional<std::string> name,
                                                                        std::shared_ptr<const cms::Profile> profile);

  IccProfile(IccProfile&&) noexcept;
  IccProfile& operator=(IccProfile&&) noexcept;
  ~IccProfile();

  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] ProfileKind kind() const { return kind_; }
  [[nodiscard]] const std::shared_ptr<const cms::Profile>& profile() const { return profile_; }
  /// 3, 4 or 1 by kind.
  [[nodiscard]] std::size_t channels() const;

  /// The transform to the built-in sRGB for an intent and compensation, linked on first use.
  [[nodiscard]] std::shared_ptr<const cms::Transform> to_xf(Intent intent, bool black_point_compensation) const;
  /// The transform from the built-in sRGB.
  [[nodiscard]] std::shared_ptr<const cms::Transform> inverse_xf(Intent intent, bool black_point_compensation) const;
  /// The transform to the built-in Lab identity, relative colorimetric.
  [[nodiscard]] std::shared_ptr<const cms::Transform> lab_xf() const;

  /// True when both sRGB directions link for relative colorimetric without compensation.
  [[nodiscard]] bool usable() const;
  /// Device values, padded with zeros or cut to the channel count, to sRGB.
  [[nodiscard]] std::optional<Float3> to_srgb(std::span<const float> values, Intent intent,
                                              bool black_point_compensation) const;
  [[nodiscard]] std::optional<std::vector<float>> from_srgb(const Float3& srgb, Intent intent,
                                                            bool black_point_compensation) const;
  [[nodiscard]] std::optional<Lab> to_lab(std::span<const float> values) const;

 private:
  struct Cells;
  IccProfile(std::string name, ProfileKind kind, std::shared_ptr<const cms::Profile> profile);

  std::string name_;
  ProfileKind kind_ = ProfileKind::rgb;
  std::shared_ptr<const cms::Profile> profile_;
  std::unique_ptr<Cells> cells_;
};

/// Links two profiles with exact float evaluation; none when the engine refuses.
[[nodiscard]] std::shared_ptr<const cms::Transform> build(const cms::Profile& source, const cms::Profile& destination,
                                                          Intent intent, bool black_point_compensation);
/// Evaluates one colour; none unless the counts match the transform's and every output is finite.
[[nodiscard]] std::optional<std::vector<float>> eval(const cms::Transform* transform, std::span<const float> in,
                                                     std::size_t outputs);
/// A copy of an engine built-in (sharing its encoded bytes) under a working-space name.
[[nodiscard]] std::expected<IccProfile, CmsError> builtin(std::string name, cms::Builtin member);
/// The built-in RGB working spaces by their exact names; none for any other name.
[[nodiscard]] std::optional<IccProfile> builtin_rgb(std::string_view name);
/// The FOGRA39 working space over the engine's built-in.
[[nodiscard]] std::expected<IccProfile, CmsError> coated_fogra39();

inline constexpr std::string_view k_fogra39_name = "Coated FOGRA39 (fitted, plait-cms)";

}  // namespace vt::color::icc
