#pragma once
// The vocabulary shared by the colour settings and everything around them: the rendering intent's
// names, the kind of a working-space profile, and the colour settings' error.
//
// The intent is the engine's own `cms::Intent`: the colour settings add names, a stored form and a
// lenient parser for typed text, so it passes to the engine unchanged.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "cms/intent.h"

namespace vt::color {

using Intent = cms::Intent;

/// The short name: "perceptual", "relative", "saturation", "absolute".
[[nodiscard]] std::string_view intent_id(Intent intent);
/// The display label: "Perceptual", "Relative Colorimetric", ...
[[nodiscard]] std::string_view label(Intent intent);
/// The stored string: "perceptual", "relativeColorimetric", "saturation", "absoluteColorimetric".
[[nodiscard]] std::string_view stored_name(Intent intent);
/// The member's name for diagnostics and cache keys: "Perceptual", "RelativeColorimetric", ...
[[nodiscard]] std::string_view debug_name(Intent intent);
/// Reads an intent a user typed: ASCII case, spaces, hyphens and underscores do not matter, and the
/// short names are accepted beside the full ones. Gives nothing for anything else.
[[nodiscard]] std::optional<Intent> parse_intent(std::string_view text);

enum class ProfileKind : std::uint8_t { rgb, cmyk, gray };

/// "rgb", "cmyk", "gray": written into the profile list, never read back.
[[nodiscard]] std::string_view stored_name(ProfileKind kind);
/// "Rgb", "Cmyk", "Gray".
[[nodiscard]] std::string_view debug_name(ProfileKind kind);
void write_json(base::json::Out&, const ProfileKind&);

enum class CmsErrorKind : std::uint8_t { unknown_profile, invalid_profile, unsupported, unreadable };

/// A failure of the colour settings, the working spaces or the generic CMYK profile: a kind and one
/// text, shown to users through `message()`.
struct CmsError {
  CmsErrorKind kind = CmsErrorKind::unknown_profile;
  std::string text;

  [[nodiscard]] static CmsError unknown_profile(std::string text) {
    return {CmsErrorKind::unknown_profile, std::move(text)};
  }
  [[nodiscard]] static CmsError invalid_profile(std::string text) {
    return {CmsErrorKind::invalid_profile, std::move(text)};
  }
  [[nodiscard]] static CmsError unsupported(std::string text) {
    return {CmsErrorKind::unsupported, std::move(text)};
  }
  [[nodiscard]] static CmsError unreadable(std::string text) {
    return {CmsErrorKind::unreadable, std::move(text)};
  }

  /// "unknown colour profile: {}", "invalid ICC profile: {}", "unsupported: {}" or
  /// "cannot read profile: {}", with the text in place of the braces.
  [[nodiscard]] std::string message() const;

  friend bool operator==(const CmsError&, const CmsError&) = default;
};

}  // namespace vt::color

namespace vt::cms {
// The intent's stored form belongs to the colour settings; it is declared in the intent's own
// namespace so that the JSON kit finds it for any record holding an intent.
void write_json(base::json::Out&, const Intent&);
base::json::Status read_json(const base::json::Value&, Intent&);
}  // namespace vt::cms
