/*
 * Names the rendering intents and profile kinds and words the errors of the colour settings. The
 * names come from tables indexed by the enum's value, which an overload of index_of checks first.
 * Typed text takes another path: it is folded and compared with fixed spellings, while JSON
 * intents are read against the stored names alone.
 */
#include "color/cms_types.h"

#include <fmt/format.h>

#include "color/names_internal.h"

namespace vt::color {

namespace json = base::json;

namespace {

struct IntentNames {
  std::string_view id, label, debug;
};
// Indexed by the intent's value; the stored strings are a table of their own for the reader.
constexpr IntentNames k_intents[] = {
    {"perceptual", "Perceptual", "Perceptual"},
    {"relative", "Relative Colorimetric", "RelativeColorimetric"},
    {"saturation", "Saturation", "Saturation"},
    {"absolute", "Absolute Colorimetric", "AbsoluteColorimetric"},
};
// index_of measures only k_intents, so this table must keep the same number of entries in the same
// order.
constexpr std::string_view k_intent_stored[] = {"perceptual", "relativeColorimetric", "saturation",
                                                "absoluteColorimetric"};

std::size_t index_of(Intent intent) {
  const auto i = static_cast<std::size_t>(intent);
  VT_CHECK(i < std::size(k_intents), "rendering intent outside 0 to 3");
  return i;
}

// Both tables follow the order of ProfileKind; the bounds check below measures only this one.
constexpr std::string_view k_profile_stored[] = {"rgb", "cmyk", "gray"};
constexpr std::string_view k_profile_debug[] = {"Rgb", "Cmyk", "Gray"};

std::size_t index_of(ProfileKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  VT_CHECK(i < std::size(k_profile_stored), "profile kind outside its members");
  return i;
}

}  // namespace

std::string_view intent_id(Intent intent) {
  return k_intents[index_of(intent)].id;
}
std::string_view label(Intent intent) {
  return k_intents[index_of(intent)].label;
}
std::string_view stored_name(Intent intent) {
  return k_intent_stored[index_of(intent)];
}
std::string_view debug_name(Intent intent) {
  return k_intents[index_of(intent)].debug;
}

std::optional<Intent> parse_intent(std::string_view text) {
  // Folding drops case and separators, so the literals below must be lower case and unbroken.
  // "Relative Colorimetric" and "relativeColorimetric" both arrive as "relativecolorimetric",
  // which lets short names, labels and stored names all parse back.
  const std::string folded = detail::fold_name(text);
  if (folded == "perceptual") return Intent::perceptual;
  if (folded == "relative" || folded == "relativecolorimetric") return Intent::relative_colorimetric;
  if (folded == "saturation") return Intent::saturation;
  if (folded == "absolute" || folded == "absolutecolorimetric") return Intent::absolute_colorimetric;
  return std::nullopt;
}

std::string_view stored_name(ProfileKind kind) {
  return k_profile_stored[index_of(kind)];
}
std::string_view debug_name(ProfileKind kind) {
  return k_profile_debug[index_of(kind)];
}
void write_json(json::Out& o, const ProfileKind& kind) {
  o.string(stored_name(kind));
}

std::string CmsError::message() const {
  // Without a default label the compiler can point out a kind left unhandled. A value outside the
  // four falls through to the bare text.
  switch (kind) {
    case CmsErrorKind::unknown_profile:
      return fmt::format("unknown colour profile: {}", text);
    case CmsErrorKind::invalid_profile:
      return fmt::format("invalid ICC profile: {}", text);
    case CmsErrorKind::unsupported:
      return fmt::format("unsupported: {}", text);
    case CmsErrorKind::unreadable:
      return fmt::format("cannot read profile: {}", text);
  }
  return text;
}

}  // namespace vt::color

namespace vt::cms {

void write_json(vt::base::json::Out& o, const Intent& intent) {
  o.string(color::stored_name(intent));
}

vt::base::json::Status read_json(const vt::base::json::Value& v, Intent& out) {
  // The table sits in an unnamed namespace of vt::color, so this definition must stay in the same
  // source file to reach it.
  return color::detail::read_unit_enum(v, color::k_intent_stored, out);
}

}  // namespace vt::cms
