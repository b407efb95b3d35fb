/*
 * Builds the built-in profiles from constants, generated tables or embedded bytes, and finds them
 * by name. A request goes through profile(), which checks the index and lets the first caller run
 * build() under that member's once flag; later callers get the same stored object. build() picks a
 * recipe: matrix and curves for RGB, one curve for grey, identity tables for Lab, and
 * shipped_cmyk() with its fallbacks for CMYK. The enum value is the index into both the
 * descriptions and the stored profiles, so their orders must agree. Name lookup works on the
 * descriptions alone and builds no profile.
 */
#include "cms/builtin.h"

#include <array>
#include <cmath>
#include <mutex>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "base/fault.h"
#include "cms/fogra39_data.h"
#include "cms/math.h"
#include "cms/synth.h"

namespace vt::cms::builtin {

namespace {

using math::Vec3;

constexpr std::string_view k_copyright = "Built into Vellumtrove; no rights reserved (CC0-1.0).";

// Entries stand in the order of the Builtin enumerators, since description() and
// from_profile_name() convert between the two by index. The texts are also lookup keys and are
// written into the profiles, so rewording one changes which names match that member.
constexpr std::array<std::string_view, count> k_descriptions = {
    "sRGB IEC61966-2.1",
    "Display P3",
    "Adobe RGB (1998)-compatible (Lumenwicks)",
    "ProPhoto RGB-compatible (ROMM primaries, Lumenwicks)",
    "Linear sRGB (Lumenwicks)",
    "Rec. ITU-R BT.2020 (Lumenwicks)",
    "Gray Gamma 2.2 (Lumenwicks)",
    "sGray (sRGB tone curve, Lumenwicks)",
    "Lab D50 identity (Lumenwicks)",
    "Lumenwicks Coated CMYK (synthetic, 300% TAC, medium GCR)",
    "Coated FOGRA39 (fitted, plait-cms)",
};

constexpr Vec3 k_d65 = {0.9504559270516716, 1.0, 1.0890577507598784};

// ICC parametric type 3, with parameters in the order g, a, b, c, d: (a·x + b)^g from d upwards
// and c·x below. Here a = 1/1.055, b = 0.055/1.055 and c = 1/12.92. An encoded 0.5 becomes
// (0.47393 + 0.05213)^2.4, about 0.214.
const Curve& srgb_curve() {
  static const Curve c = Curve::parametric(
      3, {2.4, 0.9478672985781991, 0.05213270142180095, 0.07739938080495357, 0.04045, 0.0, 0.0});
  return c;
}

// The same form with a = 1/1.099, b = 0.099/1.099, c = 1/4.5 and g = 1/0.45. The pieces meet at
// 0.081, where the linear one gives 0.081 / 4.5 = 0.018.
const Curve& bt2020_curve() {
  static const Curve c = Curve::parametric(
      3, {2.2222222222222223, 0.9099181073703367, 0.0900818926296633, 0.2222222222222222, 0.081, 0.0, 0.0});
  return c;
}

// Colorants are relative to the space's own white, so each row sums to the matching element of
// `white`; for sRGB the X row gives 0.4124 + 0.3576 + 0.1805 = 0.9505. rgb() moves them to D50.
struct RgbSpace {
  Matrix3 colorants;  // rows X, Y, Z; columns red, green, blue
  Vec3 white;
};

constexpr RgbSpace k_srgb_space = {{{{0.4123907992659593, 0.357584339383878, 0.1804807884018343},
                                     {0.21263900587151024, 0.715168678767756, 0.07219231536073371},
                                     {0.01933081871559182, 0.11919477979462598, 0.9505321522496607}}},
                                   k_d65};
constexpr RgbSpace k_p3_space = {{{{0.48657094864821604, 0.26566769316909306, 0.1982172852343625},
                                   {0.22897456406974873, 0.6917385218365063, 0.079286914093745},
                                   {-3.972075516933486e-17, 0.04511338185890263, 1.043944368900976}}},
                                 k_d65};
constexpr RgbSpace k_adobe_space = {{{{0.5766690429101305, 0.1855582379065463, 0.18822864623499466},
                                      {0.29734497525053605, 0.6273635662554661, 0.07529145849399786},
                                      {0.02703136138641234, 0.07068885253582723, 0.9913375368376386}}},
                                    k_d65};
constexpr RgbSpace k_romm_space = {{{{0.7976661108038989, 0.13519231336302714, 0.03134157583307381},
                                     {0.28803704804175084, 0.7118773192373937, 8.563272085539291e-05},
                                     {0.0, 0.0, 0.8248999999999999}}},
                                   d50_white};
constexpr RgbSpace k_bt2020_space = {{{{0.6369580483012911, 0.14461690358620835, 0.16888097516417208},
                                       {0.262700212011267, 0.6779980715188709, 0.05930171646986195},
                                       {4.994106574466074e-17, 0.028072693049087435, 1.0609850577107909}}},
                                     k_d65};

Vec3 rounded_d50() {
  return {math::s15f16_round(d50_white[0]), math::s15f16_round(d50_white[1]), math::s15f16_round(d50_white[2])};
}

// A version 4.3 profile with the member's texts and the D50 white, without curves or tables.
Profile bare_profile(Builtin member, ProfileClassKind cls, ColorSpaceKind space, Pcs pcs) {
  Profile p;
  p.profile_class = ProfileClass::of(cls);
  p.color_space = ColorSpace::of(space);
  p.pcs = pcs;
  p.version_major = 4, p.version_minor = 0x30, p.intent = 0;
  p.description = std::string(description(member));
  p.copyright = std::string(k_copyright);
  p.white_point = rounded_d50();
  return p;
}

// Matrix and grey profiles connect through XYZ; the Lab identity and the CMYK fallback call
// bare_profile with Lab instead.
Profile display_profile(Builtin member, ColorSpaceKind space) {
  return bare_profile(member, ProfileClassKind::display, space, Pcs::xyz);
}

// Turns a space's colorants into D50 colorants that can be stored without further rounding and
// still add up exactly to the white, then attaches one curve to all three channels.
Profile rgb(Builtin member, const RgbSpace& space, const Curve& curve) {
  Matrix3 m = space.colorants;
  std::optional<Matrix3> adaptation;
  const Vec3& w = space.white;
  // 1. To D50: rows scaled when the white already is D50, else Bradford-adapted.
  if (std::fabs(w[0] - 0.9642) < 0.001 && std::fabs(w[2] - 0.8249) < 0.001) {
    // Here the colorants are already relative to D50, so scaling a row by target over sum removes
    // the last small difference without mixing rows. `adaptation` stays empty and the profile gets
    // no chad.
    for (int r = 0; r < 3; ++r) {
      const double sum = m[r][0] + m[r][1] + m[r][2];
      for (double& v : m[r]) v *= d50_white[r] / sum;
    }
  } else {
    // The matrix is kept because the profile must also record how its colours were adapted. It
    // multiplies the colorants at full precision and is rounded separately further down.
    adaptation = math::bradford(w, d50_white);
    m = math::mul(*adaptation, m);
  }
  // 2. Onto the s15Fixed16 grid.
  for (auto& row : m)
    for (double& v : row) v = math::s15f16_round(v);
  // 3. Each row sums to the media white: its largest element (the later on a tie) takes the rest.
  constexpr Vec3 targets = {0.964202880859375, 1.0, 0.8249053955078125};
  // Rounding nine numbers independently can leave a row a step or so off, and then equal full RGB
  // would miss the white. If the X row sums to 63189/65536 while its target is 63190/65536, the
  // largest element gains 1/65536; that is where the change is smallest in proportion. The outer
  // rounding removes floating-point residue and keeps the element on the grid.
  for (int r = 0; r < 3; ++r) {
    int largest = 0;
    for (int c = 1; c < 3; ++c)
      if (std::fabs(m[r][c]) >= std::fabs(m[r][largest])) largest = c;
    const double sum = m[r][0] + m[r][1] + m[r][2];
    m[r][largest] = std::round((m[r][largest] + (targets[r] - sum)) * 65536.0) / 65536.0;
  }
  // 4-5.
  Profile p = display_profile(member, ColorSpaceKind::rgb);
  if (adaptation) {
    for (auto& row : *adaptation)
      for (double& v : row) v = math::s15f16_round(v);
    p.chad = *adaptation;
  }
  p.colorants = m;
  p.trc = std::array<Curve, 3>{curve, curve, curve};
  // This has to come last: p is moved into the call, so every field must be set by then.
  return Profile::with_encoded_bytes(std::move(p));
}

Profile gray(Builtin member, const Curve& curve) {
  Profile p = display_profile(member, ColorSpaceKind::gray);
  p.gray_trc = curve;
  return Profile::with_encoded_bytes(std::move(p));
}

// A single stage of three identity curves maps Lab to itself, so one shared table can serve both
// directions. Slot 0 is filled in a2b and b2a, and the other slots keep their defaults.
Profile lab_identity() {
  Profile p = bare_profile(Builtin::lab_d50, ProfileClassKind::color_space, ColorSpaceKind::lab, Pcs::lab);
  auto identity = std::make_shared<const Lut>(
      Lut{{Stage::make_curves({Curve::identity(), Curve::identity(), Curve::identity()})}, 3, 3, LutKind::lut_ab});
  p.a2b[0] = identity;
  p.b2a[0] = identity;
  return Profile::with_encoded_bytes(std::move(p));
}

// The synthetic coated profile is generated on first use; the FOGRA39 member is the fitted profile
// embedded at build time.
constexpr std::span<const std::byte> k_no_stored_bytes{};

// Runs inside the once flag of `member`, so it must not ask profile() for that same member, which
// would wait on itself. The switch has no default, which lets the compiler warn about an
// enumerator without a recipe; a value outside the enum falls through to the check.
Profile build(Builtin member) {
  switch (member) {
    case Builtin::srgb: return rgb(member, k_srgb_space, srgb_curve());
    case Builtin::display_p3: return rgb(member, k_p3_space, srgb_curve());
    // 2.19921875 is 563/256, a gamma that the 8-bit fraction of an ICC curve holds exactly.
    case Builtin::adobe_rgb: return rgb(member, k_adobe_space, Curve::gamma(2.19921875));
    case Builtin::pro_photo: return rgb(member, k_romm_space, Curve::gamma(1.8));
    case Builtin::linear_srgb: return rgb(member, k_srgb_space, Curve::gamma(1.0));
    case Builtin::rec2020: return rgb(member, k_bt2020_space, bt2020_curve());
    case Builtin::gray_gamma22: return gray(member, Curve::gamma(2.2));
    case Builtin::s_gray: return gray(member, srgb_curve());
    case Builtin::lab_d50: return lab_identity();
    // The empty span makes shipped_cmyk skip parsing and go straight to the generated profile.
    case Builtin::coated_cmyk: return shipped_cmyk(member, k_no_stored_bytes);
    case Builtin::coated_fogra39: return shipped_cmyk(member, internal::fogra39_icc());
  }
  VT_CHECK(false, "unknown built-in profile");
  return {};
}

// A once_flag can be neither copied nor moved, so cells live in a fixed array. That also keeps
// references to the profiles valid.
struct Cell {
  std::once_flag once;
  std::optional<Profile> profile;
};

// A function-local static is set up on the first call, with thread-safe initialisation, so
// profile() also works while other static objects are still being initialised.
std::array<Cell, count>& cells() {
  static std::array<Cell, count> c;
  return c;
}

// The Unicode property covers more than ASCII blanks, for example the no-break space U+00A0, but
// not the zero width space U+200B.
bool is_white_space(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

}  // namespace

// Tries its sources in order and returns the first that works, without reporting which one it was.
// Generated or parsed profiles keep their own description; `member` supplies the texts just for
// the table-less last resort.
Profile shipped_cmyk(Builtin member, std::span<const std::byte> stored) {
  // 1. The stored bytes.
  if (!stored.empty())
    if (auto p = Profile::parse(stored)) return std::move(*p);
  // 2. The synthetic coated profile, for either member.
  if (auto p = synth::coated_cmyk()) return std::move(*p);
  // 3. A profile without tables: transforms from or to it fail as a profile without tables does.
  return bare_profile(member, ProfileClassKind::output, ColorSpaceKind::cmyk, Pcs::lab);
}

const Profile& profile(Builtin member) {
  const auto index = static_cast<std::size_t>(member);
  VT_CHECK(index < count, "built-in profile index past the end");
  Cell& cell = cells()[index];
  // Concurrent callers block here until the first one has finished. If build() throws, the flag
  // stays unset and the next call tries again.
  std::call_once(cell.once, [&] { cell.profile = build(member); });
  return *cell.profile;
}

const Profile& srgb() { return profile(Builtin::srgb); }

// Reads the constant table and must not go through profile(), because bare_profile() calls it
// while a member is being built.
std::string_view description(Builtin member) {
  const auto index = static_cast<std::size_t>(member);
  VT_CHECK(index < count, "built-in profile index past the end");
  return k_descriptions[index];
}

bool fogra39_is_fitted() {
  // Only the fitted profile carries the member's own description; a stand-in keeps the synthetic one.
  return profile(Builtin::coated_fogra39).description == description(Builtin::coated_fogra39);
}

// Two names count as equal when their keys are equal: "Display P3" and "displayp3" both give
// "displayp3". Punctuation is kept, so a missing bracket or comma makes a different name.
std::string profile_name_key(std::string_view name) {
  // UTF-8 to UTF-16 with replacement, white space dropped, lower-cased in the root locale.
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  // A first call without a buffer asks ICU for the length and reports a buffer overflow in
  // `status`. ICU functions do nothing when entered with a failure status, so it is reset before
  // the real call. The lower-casing and the conversion back to UTF-8 follow the same two steps.
  u_strFromUTF8WithSub(nullptr, 0, &length, name.data(), static_cast<int32_t>(name.size()), 0xFFFD, nullptr, &status);
  std::u16string wide(static_cast<std::size_t>(length), u'\0');
  status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(wide.data(), length, nullptr, name.data(), static_cast<int32_t>(name.size()), 0xFFFD, nullptr,
                       &status);
  std::u16string kept;
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    // Reads a whole code point and advances i by one or two units, so a surrogate pair is tested
    // as one character and then written back as a pair.
    U16_NEXT(wide.data(), i, length, c);
    if (is_white_space(static_cast<char32_t>(c))) continue;
    if (U_IS_BMP(c)) {
      kept.push_back(static_cast<char16_t>(c));
    } else {
      kept.push_back(static_cast<char16_t>(U16_LEAD(c)));
      kept.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    }
  }
  status = U_ZERO_ERROR;
  // Lower-casing can change the length, so it is measured again: the single unit U+0130 becomes i
  // plus U+0307, two units.
  const int32_t lower_length =
      u_strToLower(nullptr, 0, kept.data(), static_cast<int32_t>(kept.size()), "", &status);
  std::u16string lower(static_cast<std::size_t>(lower_length), u'\0');
  status = U_ZERO_ERROR;
  u_strToLower(lower.data(), lower_length, kept.data(), static_cast<int32_t>(kept.size()), "", &status);
  status = U_ZERO_ERROR;
  int32_t out_length = 0;
  u_strToUTF8(nullptr, 0, &out_length, lower.data(), lower_length, &status);
  std::string out(static_cast<std::size_t>(out_length), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), out_length, nullptr, lower.data(), lower_length, &status);
  return out;
}

// Compares whole keys, never parts of them. An empty or all-blank name has an empty key, which
// matches no description.
std::optional<Builtin> from_profile_name(std::string_view name) {
  const std::string key = profile_name_key(name);
  for (std::size_t i = 0; i < count; ++i)
    if (profile_name_key(k_descriptions[i]) == key) return static_cast<Builtin>(i);
  return std::nullopt;
}

// The members' own descriptions come first, and the aliases are tried when none matches. An alias
// must match in full after key conversion, so "coated fogra39" is found but "Coated FOGRA39 v2" is
// not.
std::optional<Builtin> stand_in_for(std::string_view name) {
  if (auto b = from_profile_name(name)) return b;
  const std::string key = profile_name_key(name);
  for (std::string_view alias : {"Coated FOGRA39 (ISO 12647-2:2004)", "Coated FOGRA39", "ISO Coated v2 (ECI)"})
    if (profile_name_key(alias) == key) return Builtin::coated_fogra39;
  return std::nullopt;
}

}  // namespace vt::cms::builtin
