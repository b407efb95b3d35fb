/*
 * Validates a CMYK profile and converts colours to and from it through transforms linked on first
 * use. Every conversion first checks that its buffers pair up, then asks for its transform, and
 * reports failure if either is missing. XYZ input takes an extra step through Lab, because the
 * link into the profile starts from the Lab identity profile. The free functions at the end need
 * no CmsConversion: two use process-wide Lab and sRGB links, the others are plain formulas.
 */
#include "prepress/conversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include <fmt/format.h>

#include "cms/builtin.h"
#include "cms/transform.h"

namespace vt::prepress {

namespace {

// These index Slots::slot, so their values must stay below its size of three.
enum SlotIndex { k_from_srgb = 0, k_from_lab = 1, k_to_srgb = 2 };

float unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// A failed link becomes a null pointer, which callers treat as a failed conversion. The intent is
// the same for all links; only black point compensation varies.
std::shared_ptr<const cms::Transform> link(const cms::Profile& src, const cms::Profile& dst, bool bpc) {
  auto t = cms::cached(src, dst, {.black_point_compensation = bpc, .intent = cms::Intent::relative_colorimetric});
  return t ? *t : nullptr;
}

// The Lab identity profile's float encoding.
std::array<float, 3> encode_lab(float l, float a, float b) { return {l / 100.0f, (a + 128.0f) / 255.0f, (b + 128.0f) / 255.0f}; }

// Results are clamped in place afterwards, so callers get finite values from 0 to 1 whatever the
// engine returns.
bool convert_to_cmyk(const cms::Transform* t, std::span<const float> in, std::span<float> cmyk) {
  if (!t) return false;
  if (!t->convert_f32(in, 3, cmyk, 4, false)) return false;
  for (float& v : cmyk) v = unit(v);
  return true;
}

// Six floats in pair with eight out. Two empty spans pair as well.
bool counts_pair(std::span<const float> in, std::span<float> out) {
  return in.size() % 3 == 0 && out.size() % 4 == 0 && in.size() / 3 == out.size() / 4;
}

}  // namespace

std::string ProfileError::text() const {
  switch (kind) {
    case Kind::not_cmyk: return "the profile is not CMYK";
    case Kind::no_btoa: return "the profile has no PCS-to-device (BToA) tables";
    case Kind::unreadable: break;
  }
  return fmt::format("the profile could not be read: {}", detail);
}

struct CmsConversion::Slot {
  std::once_flag once;
  std::shared_ptr<const cms::Transform> transform;
};
// A once_flag can be neither copied nor moved. Keeping the slots behind a pointer is what lets a
// CmsConversion move.
struct CmsConversion::Slots {
  std::array<Slot, 3> slot;
};

CmsConversion::CmsConversion(cms::Profile profile, bool perceptual)
    : profile_(std::move(profile)), perceptual_(perceptual), slots_(std::make_unique<Slots>()) {}

// Defaulted here rather than in the header, where Slots is incomplete and unique_ptr could not
// destroy it. A moved-from object has no slots left, so it must not convert anything before it is
// assigned to again.
CmsConversion::CmsConversion(CmsConversion&&) noexcept = default;
CmsConversion& CmsConversion::operator=(CmsConversion&&) noexcept = default;
CmsConversion::~CmsConversion() = default;

std::expected<CmsConversion, ProfileError> CmsConversion::from_bytes(std::span<const std::uint8_t> icc) {
  auto parsed = cms::Profile::parse(std::as_bytes(icc));
  if (!parsed) return std::unexpected(ProfileError{ProfileError::Kind::unreadable, parsed.error().debug()});
  return from_profile(std::move(*parsed));
}

std::expected<CmsConversion, ProfileError> CmsConversion::from_profile(cms::Profile profile) {
  if (profile.color_space.kind != cms::ColorSpaceKind::cmyk) return std::unexpected(ProfileError{ProfileError::Kind::not_cmyk, {}});
  if (!profile.pcs_to_device(cms::Intent::relative_colorimetric))
    return std::unexpected(ProfileError{ProfileError::Kind::no_btoa, {}});
  // Read before the profile is moved into the result.
  const bool perceptual = profile.b2a[0] != nullptr && profile.b2a[1] == nullptr;
  return CmsConversion(std::move(profile), perceptual);
}

// Copies the shared built-in profile into the object and skips the checks of from_profile.
CmsConversion CmsConversion::fogra39() {
  const cms::Profile& p = cms::builtin::profile(cms::Builtin::coated_fogra39);
  return CmsConversion(p, p.b2a[0] != nullptr && p.b2a[1] == nullptr);
}

std::span<const std::uint8_t> CmsConversion::fogra39_bytes() {
  // Encoded once and held by the static, so the returned span stays valid for the life of the
  // program.
  static const cms::SharedBytes bytes = cms::builtin::profile(cms::Builtin::coated_fogra39).to_bytes();
  return {reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()};
}

const cms::Transform* CmsConversion::transform(int slot) const {
  Slot& s = slots_->slot[static_cast<std::size_t>(slot)];
  // Threads that arrive during the first link wait for it, then read the finished pointer. A link
  // that returns null still uses up the flag and is not tried again; the slot simply stays null.
  std::call_once(s.once, [&] {
    switch (slot) {
      case k_from_srgb: s.transform = link(cms::builtin::srgb(), profile_, false); break;
      case k_from_lab: s.transform = link(cms::builtin::profile(cms::Builtin::lab_d50), profile_, false); break;
      // Only the way back to sRGB uses black point compensation; both links into the profile leave
      // it off.
      default: s.transform = link(profile_, cms::builtin::srgb(), true); break;
    }
  });
  return s.transform.get();
}

bool CmsConversion::from_srgb(std::span<const float> rgb, std::span<float> cmyk) const {
  if (!counts_pair(rgb, cmyk)) return false;
  return convert_to_cmyk(transform(k_from_srgb), rgb, cmyk);
}

std::array<float, 3> xyz_to_lab(const std::array<float, 3>& xyz) {
  // The straight branch avoids the infinite slope of the cube root at zero. The two meet at the
  // threshold, where both give about 0.2069, so there is no jump.
  const auto f = [](double t) { return t > 0.008856452 ? std::cbrt(t) : (903.2963 * t + 16.0) / 116.0; };
  // Dividing by the D50 white makes white neutral: 0.9642, 1, 0.8249 gives 1 three times, hence L
  // 100, a 0, b 0.
  const double fx = f(xyz[0] / 0.9642), fy = f(xyz[1]), fz = f(xyz[2] / 0.8249);
  return {static_cast<float>(116.0 * fy - 16.0), static_cast<float>(500.0 * (fx - fy)),
          static_cast<float>(200.0 * (fy - fz))};
}

bool CmsConversion::from_pcs_xyz(std::span<const float> xyz, std::span<float> cmyk) const {
  if (!counts_pair(xyz, cmyk)) return false;
  std::vector<float> lab(xyz.size());
  for (std::size_t i = 0; i < xyz.size(); i += 3) {
    const auto l = xyz_to_lab({xyz[i], xyz[i + 1], xyz[i + 2]});
    // The transform expects all three channels scaled to 0 to 1: L 50 with a and b at 0 becomes
    // 0.5, 0.502, 0.502.
    const auto e = encode_lab(l[0], l[1], l[2]);
    std::copy(e.begin(), e.end(), lab.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return convert_to_cmyk(transform(k_from_lab), lab, cmyk);
}

std::optional<std::array<float, 4>> CmsConversion::from_pcs_xyz(const std::array<float, 3>& xyz) const {
  std::array<float, 4> out{};
  if (!from_pcs_xyz(std::span<const float>(xyz), std::span<float>(out))) return std::nullopt;
  return out;
}

bool CmsConversion::to_srgb8(std::span<const std::uint8_t> cmyk, std::span<std::uint8_t> rgb) const {
  // Eight CMYK bytes need exactly six RGB bytes. Dividing before multiplying is exact, because the
  // first test has ruled out a remainder.
  if (cmyk.size() % 4 != 0 || rgb.size() != cmyk.size() / 4 * 3) return false;
  const cms::Transform* t = transform(k_to_srgb);
  return t && t->convert_u8(cmyk, 4, rgb, 3, false).has_value();
}

std::optional<std::string> CmsConversion::description() const {
  // The view points into profile_, so trimming copies nothing and only the result becomes a string
  // of its own.
  std::string_view d = profile_.description;
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!d.empty() && space(d.front())) d.remove_prefix(1);
  while (!d.empty() && space(d.back())) d.remove_suffix(1);
  if (d.empty()) return std::nullopt;
  return std::string(d);
}

namespace {

const cms::Transform* shared_lab_to_srgb() {
  // Initialisation of a function-local static is thread-safe and happens once, so a failed link
  // stays null here too.
  static const std::shared_ptr<const cms::Transform> t =
      link(cms::builtin::profile(cms::Builtin::lab_d50), cms::builtin::srgb(), false);
  return t.get();
}
const cms::Transform* shared_srgb_to_lab() {
  static const std::shared_ptr<const cms::Transform> t =
      link(cms::builtin::srgb(), cms::builtin::profile(cms::Builtin::lab_d50), false);
  return t.get();
}

}  // namespace

bool lab_to_srgb8(std::span<const float> lab, std::span<std::uint8_t> rgb) {
  if (lab.size() != rgb.size() || lab.size() % 3 != 0) return false;
  const cms::Transform* t = shared_lab_to_srgb();
  if (!t) return false;
  // Lab has to be encoded before the transform and the result turned into bytes after it, so both
  // sides need a float buffer of their own.
  std::vector<float> in(lab.size()), out(lab.size());
  for (std::size_t i = 0; i < lab.size(); i += 3) {
    const auto e = encode_lab(lab[i], lab[i + 1], lab[i + 2]);
    std::copy(e.begin(), e.end(), in.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (!t->convert_f32(in, 3, out, 3, false)) return false;
  for (std::size_t i = 0; i < out.size(); ++i) rgb[i] = byte(out[i]);
  return true;
}

std::optional<LabSpot> srgb8_to_lab(const std::array<std::uint8_t, 3>& rgb) {
  const cms::Transform* t = shared_srgb_to_lab();
  if (!t) return std::nullopt;
  const std::array<float, 3> in{rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f};
  std::array<float, 3> out{};
  if (!t->convert_f32(in, 3, out, 3, false)) return std::nullopt;
  // Undoes encode_lab: 0.5 in the first channel is L 50, and 128 / 255 in the others is 0.
  return LabSpot{100.0f * out[0], 255.0f * out[1] - 128.0f, 255.0f * out[2] - 128.0f};
}

// The inverse of xyz_to_lab, with 6/29 as the cube root of its threshold. Lab 50, 0, 0 gives f =
// 66 / 116 = 0.569 and Y = 0.184, and X and Z follow as that times the white.
std::array<float, 3> lab_to_xyz(const std::array<float, 3>& lab) {
  const float fy = (lab[0] + 16) / 116, fx = fy + lab[1] / 500, fz = fy - lab[2] / 200;
  const auto inv = [](float f) { return f > 6.0f / 29 ? f * f * f : 3 * (6.0f / 29) * (6.0f / 29) * (f - 4.0f / 29); };
  return {0.9642f * inv(fx), inv(fy), 0.8249f * inv(fz)};
}

std::array<float, 4> device_cmyk_of_rgb(const std::array<float, 3>& rgb) {
  const float c = 1 - rgb[0], m = 1 - rgb[1], y = 1 - rgb[2];
  // The smallest complement is the grey part that black replaces: RGB 0.2, 0.5, 0.7 has
  // complements 0.8, 0.5, 0.3 and becomes 0.5, 0.2, 0, 0.3. Nothing is clamped, so the input has
  // to lie in 0 to 1 for the result to do so.
  const float k = std::min({c, m, y});
  return {c - k, m - k, y - k, k};
}

}  // namespace vt::prepress
