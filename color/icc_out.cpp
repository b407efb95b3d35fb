/*
 * Samples the shared press model in both directions into lookup tables, wraps them in an output
 * profile and keeps that profile and its bytes for the life of the process. Control runs as a
 * chain: the byte getter asks the profile getter, which asks the builder, and function-local
 * statics hold each result. enc_lab and dec_lab stand between the model and the tables, so both
 * directions share one Lab scale. Errors travel as values along the chain until settings_profile
 * reduces them to null.
 */
#include "color/icc_out.h"

#include <fmt/format.h>

#include "cms/math.h"
#include "cms/synth.h"
#include "color/generic.h"

namespace vt::color::icc_out {
namespace {

constexpr float k_l_scale = 100.390625f;     // 65535 / 652.8: L of the top 16-bit code
constexpr float k_ab_scale = 255.99609375f;  // 65535 / 256

// A NaN comes out as 0, because fmax returns its other operand; swapping in std::clamp would let
// it through.
float unit(float v) {
  return std::fmin(std::fmax(v, 0.0f), 1.0f);
}

}  // namespace

// White at L = 100 gives 100 / 100.390625 = 0.9961, the 16-bit code 65280, and a neutral a = 0
// gives 128 / 255.996 = 0.50001, code 32768.
Float3 enc_lab(const Lab& lab) {
  return {unit(lab.l / k_l_scale), unit((lab.a + 128.0f) / k_ab_scale), unit((lab.b + 128.0f) / k_ab_scale)};
}

// Nothing is clamped here, so only colours that enc_lab left unclamped come back unchanged, apart
// from rounding.
Lab dec_lab(std::span<const float> encoded) {
  const auto at = [&](std::size_t i, float missing) { return i < encoded.size() ? encoded[i] : missing; };
  return {at(0, 0.0f) * k_l_scale, at(1, 0.0f) * k_ab_scale - 128.0f, at(2, 0.0f) * k_ab_scale - 128.0f};
}

cms::Lut lut16(cms::Clut table) {
  return cms::synth::lut16(std::move(table), false);
}

std::expected<cms::Profile, CmsError> build_generic_cmyk() {
  // 1.
  const std::shared_ptr<const generic::GenericCmyk> model = generic::shared();
  const auto refused = [&](const cms::CmsError& e) {
    return std::unexpected(CmsError::invalid_profile(fmt::format("{}: {}", model->params().name, e.display())));
  };
  // 2. Device to PCS; 4. a refused table fails the build.
  auto a2b = cms::Clut::sample({9, 9, 9, 9}, 3, [&](std::span<const float> in, std::span<float> out) {
    const Float3 v = enc_lab(model->to_lab_rel({in[0], in[1], in[2], in[3]}));
    std::copy(v.begin(), v.end(), out.begin());
  });
  if (!a2b) return refused(a2b.error());
  // 3. PCS to device.
  auto b2a = cms::Clut::sample({17, 17, 17}, 4, [&](std::span<const float> in, std::span<float> out) {
    const generic::Cmyk v = model->from_lab(dec_lab(in), Intent::relative_colorimetric, true);
    // The tables hold the 0..1 scale, so each ink is clamped before it is stored.
    for (std::size_t i = 0; i < 4; ++i) out[i] = unit(v[i]);
  });
  if (!b2a) return refused(b2a.error());
  // 5.
  const auto forward = std::make_shared<const cms::Lut>(lut16(std::move(*a2b)));
  const auto inverse = std::make_shared<const cms::Lut>(lut16(std::move(*b2a)));
  // 6. An output profile whose media white is the paper, so that absolute-colorimetric results
  // and paper simulation see the paper's own colour.
  cms::Profile p;
  p.profile_class = cms::ProfileClass::of(cms::ProfileClassKind::output);
  p.color_space = cms::ColorSpace::of(cms::ColorSpaceKind::cmyk);
  p.pcs = cms::Pcs::lab;
  p.version_major = 4, p.version_minor = 0x30, p.intent = 0;
  p.description = model->params().name;
  for (std::size_t c = 0; c < 3; ++c) p.white_point[c] = cms::math::s15f16_round(model->paper_white()[c]);
  // The three slots share one table object, so the choice of intent cannot change the result in
  // either direction.
  p.a2b = {forward, forward, forward};
  p.b2a = {inverse, inverse, inverse};
  // 7.
  return cms::Profile::with_encoded_bytes(std::move(p));
}

std::expected<std::shared_ptr<const cms::Profile>, CmsError> generic_cmyk_profile() {
  static const std::expected<std::shared_ptr<const cms::Profile>, CmsError> built =
      []() -> std::expected<std::shared_ptr<const cms::Profile>, CmsError> {
    auto p = build_generic_cmyk();
    if (!p) return std::unexpected(std::move(p.error()));
    // Moving the profile into a shared pointer lets each returned copy refer to the same object.
    return std::make_shared<const cms::Profile>(std::move(*p));
  }();
  return built;
}

std::expected<cms::SharedBytes, CmsError> generic_cmyk_icc() {
  static const std::expected<cms::SharedBytes, CmsError> bytes = []() -> std::expected<cms::SharedBytes, CmsError> {
    const auto p = generic_cmyk_profile();
    if (!p) return std::unexpected(p.error());
    return (*p)->to_bytes();
  }();
  return bytes;
}

std::shared_ptr<const cms::Profile> settings_profile() {
  const auto profile = generic_cmyk_profile();
  // The error text is dropped here; a caller that needs the reason has to ask
  // generic_cmyk_profile.
  return profile ? *profile : nullptr;
}

}  // namespace vt::color::icc_out
