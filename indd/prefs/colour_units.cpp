// Colour management settings, measurement units and view numbers.
#include <algorithm>
#include <array>

#include "indd/prefs/reader.h"
#include "indd/prefs/try.h"
#include "indd/prefs/values.h"

namespace vt::indd::model::prefs {

namespace {

constexpr std::uint32_t k_policy_chunk = 0x7C44;
constexpr std::uint32_t k_profiles_chunk = 0x7C04;
constexpr std::uint32_t k_intent_chunk = 0x7C08;
constexpr std::uint32_t k_units_chunk = 0x1202;
constexpr std::uint32_t k_profile_class = 0x7D03;
constexpr std::uint32_t k_profile_name_chunk = 0x13C;

struct Policy {
  std::array<std::uint8_t, 4> bytes;
  std::string_view name;
};
// Compared as stored, whatever the byte order.
constexpr Policy k_policies[] = {
    {{0x6C, 0x69, 0x64, 0x70}, "CombinationOfPreserveAndSafeCmyk"},
    {{0x73, 0x65, 0x72, 0x70}, "PreserveEmbeddedProfiles"},
    {{0x76, 0x6E, 0x6F, 0x63}, "ConvertToWorkingSpace"},
    {{0x20, 0x66, 0x66, 0x6F}, "ColorPolicyOff"},
};

// Contents and length must both match, so a span that is not four bytes long finds no policy.
std::optional<std::string_view> policy(Data four) {
  for (const Policy& p : k_policies)
    if (std::ranges::equal(p.bytes, four)) return p.name;
  return std::nullopt;
}

// None for an unlisted code, which makes the caller leave out all three intent attributes.
std::optional<std::string_view> intent(std::uint16_t code) {
  switch (code) {
    case 0: return "Perceptual";
    case 2: return "RelativeColorimetric";
    case 11: return "UseColorSettings";
    default: return std::nullopt;
  }
}

// None for an unlisted code; the caller then drops only the attributes fed by that code.
std::optional<std::string_view> unit(std::int32_t code) {
  switch (code) {
    case 0x1201: return "Points";
    case 0x1202: return "Picas";
    case 0x1203: return "Inches";
    case 0x1205: return "Millimeters";
    case 0x1206: return "Centimeters";
    case 0x120B: return "Pixels";
    case 0x5101: return "Ha";
    case 0x510F: return "Q";
    default: return std::nullopt;
  }
}

/// A working profile's name: "$ID/" for uid 0, nothing for an object that names none.
Result<std::optional<std::string>> profile_name(Build& b, std::uint32_t uid) {
  if (uid == 0) return std::optional<std::string>("$ID/");
  // The class is checked before the name is looked up, so a uid that leads to some other kind of
  // object gives no name.
  if (b.reader.class_of(uid) != k_profile_class) return std::optional<std::string>{};
  VT_PREFS_TRY(name, b.reader.chunk(uid, k_profile_name_chunk));
  if (!name || name->data.size() < 2) return std::optional<std::string>{};
  // The text starts after the first byte, hence the minimum of two bytes above. A text that cannot
  // be read gives no name and is not an error.
  object::Cursor c(name->data.subspan(1), b.encoding());
  auto text = c.string();
  if (!text) return std::optional<std::string>{};
  return std::optional(std::move(*text));
}

}  // namespace

// Works through four independent records in turn. Each may be missing: policies, profiles and
// units then write nothing, while the rendering intents fall back to a default.
Result<void> colour_units(Build& b) {
  // Colour policies.
  VT_PREFS_TRY(policies, b.chunk(k_policy_chunk));
  // The first four of the twelve bytes are not used. RGB and CMYK are looked up separately, so an
  // unknown policy for one does not drop the other.
  if (policies && policies->data.size() == 12) {
    if (auto p = policy(policies->data.subspan(4, 4))) b.push("Document", "RGBPolicy", std::string(*p));
    if (auto p = policy(policies->data.subspan(8, 4))) b.push("Document", "CMYKPolicy", std::string(*p));
  }

  // Working profiles.
  VT_PREFS_TRY(profiles, b.chunk(k_profiles_chunk));
  if (profiles) {
    object::Cursor c(profiles->data, b.encoding());
    // The profile uids come after a 16-bit value and a counted list of 32-bit values, and both
    // must be passed over to reach them.
    VT_PREFS_TRY_VOID(c.u16());
    VT_PREFS_TRY(skipped, c.u32());
    // Compared before multiplying, so a huge count cannot wrap into a small skip.
    const std::size_t skip = skipped > c.remaining() / 4 ? c.remaining() + 1 : std::size_t{skipped} * 4;
    // With 40 bytes left, a count of 10 skips all 40, while a count of 11 asks for 41, one more
    // than there are.
    VT_PREFS_TRY_VOID(c.skip(skip));
    VT_PREFS_TRY(count, c.u32());
    // The first uid is RGB and the second CMYK. With fewer than two neither is written, and uids
    // past the second are not read.
    if (count >= 2) {
      for (const std::string_view name : {"RGBProfile", "CMYKProfile"}) {
        VT_PREFS_TRY(uid, c.u32());
        VT_PREFS_TRY(value, profile_name(b, uid));
        // The uid has been consumed even when it gives no name, so the CMYK profile is still read
        // from its own place.
        if (value) b.push("Document", name, std::move(*value));
      }
    }
  }

  // Rendering intents: one value for all three.
  VT_PREFS_TRY(intents, b.chunk(k_intent_chunk));
  std::optional<std::string_view> rendering;
  // A missing record and an unknown code differ: the first writes UseColorSettings, the second
  // leaves `rendering` empty and writes nothing. The same holds for a record of fewer than 4
  // bytes, as the code sits in bytes 2 and 3.
  if (!intents) {
    rendering = "UseColorSettings";
  } else if (intents->data.size() >= 4) {
    object::Cursor c(intents->data.subspan(2), b.encoding());
    VT_PREFS_TRY(code, c.u16());
    rendering = intent(code);
  }
  if (rendering)
    for (const std::string_view name : {"SolidColorIntent", "AfterBlendingIntent", "DefaultImageIntent"})
      b.push("Document", name, std::string(*rendering));

  // Units and view numbers.
  VT_PREFS_TRY(units, b.chunk(k_units_chunk));
  // The 56 bytes are six 4-byte unit codes followed by four 8-byte numbers; a record of another
  // size is passed over whole.
  if (units && units->data.size() == 56) {
    object::Cursor c(units->data, b.encoding());
    // Row i names the attributes fed by code i, so the rows must keep the record's order. An empty
    // second name means there is just one; the sixth code feeds two attributes.
    static constexpr std::string_view k_unit_names[6][2] = {
        {"HorizontalMeasurementUnits", {}},  {"VerticalMeasurementUnits", {}},
        {"TypographicMeasurementUnits", {}}, {"TextSizeMeasurementUnits", {}},
        {"PrintDialogMeasurementUnits", {}}, {"LineMeasurementUnits", "StrokeMeasurementUnits"},
    };
    std::array<std::int32_t, 6> codes{};
    // All six codes are read before any is looked up, which leaves the cursor at the first of the
    // four numbers whether or not the codes are known.
    for (std::int32_t& code : codes) {
      VT_PREFS_TRY(v, c.u32());
      code = static_cast<std::int32_t>(v);
    }
    for (std::size_t i = 0; i < codes.size(); ++i)
      if (auto name = unit(codes[i]))
        for (const std::string_view attr : k_unit_names[i])
          if (!attr.empty()) b.push("ViewPreference", attr, std::string(*name));
    // The names follow the order of the stored numbers, each taking the next 8 bytes.
    for (const std::string_view attr :
         {"HorizontalCustomPoints", "VerticalCustomPoints", "CursorKeyIncrement", "PointsPerInch"}) {
      VT_PREFS_TRY(v, c.f64());
      b.push("ViewPreference", attr, num(v));
    }
  }
  return {};
}

}  // namespace vt::indd::model::prefs
