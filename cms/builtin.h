#pragma once
// The built-in profiles: RGB working and display spaces, two grey spaces, a Lab identity and two
// CMYK output spaces. Each is built once per process on first use (concurrent first callers wait
// for the one build) and then shared read-only; the CMYK members take a second or more to build,
// so callers on the interface thread should warm them up elsewhere first.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cms/profile.h"

namespace vt::cms {

enum class Builtin : std::uint8_t {
  srgb,
  display_p3,
  adobe_rgb,
  pro_photo,
  linear_srgb,
  rec2020,
  gray_gamma22,
  s_gray,
  lab_d50,
  coated_cmyk,
  coated_fogra39,
};

namespace builtin {

inline constexpr std::size_t count = 11;

/// The member's profile, valid for the whole process.
[[nodiscard]] const Profile& profile(Builtin member);
/// The built-in sRGB.
[[nodiscard]] const Profile& srgb();
/// The description a member's profile is built with.
[[nodiscard]] std::string_view description(Builtin member);
/// The first member whose description has the same name key as `name`.
[[nodiscard]] std::optional<Builtin> from_profile_name(std::string_view name);
/// from_profile_name, or else the FOGRA39 member for the common names of that printing condition.
[[nodiscard]] std::optional<Builtin> stand_in_for(std::string_view name);
/// The name key: white space dropped, the rest in full Unicode lower case (root locale).
[[nodiscard]] std::string profile_name_key(std::string_view name);
/// Whether the FOGRA39 member holds a profile fitted to that printing condition; when it does not,
/// it is the synthetic coated profile standing in, which must not be presented as FOGRA39. Builds the
/// member on first use (reading its stored bytes takes about a millisecond).
[[nodiscard]] bool fogra39_is_fitted();

/// The CMYK member built from `stored` ICC bytes, or the synthetic coated profile when they do not
/// parse, or a profile without tables when that fails too.
[[nodiscard]] Profile shipped_cmyk(Builtin member, std::span<const std::byte> stored);

}  // namespace builtin
}  // namespace vt::cms
