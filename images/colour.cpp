/*
 * Turns decoded pixels into sRGB RGBA by way of an ICC transform when one can be had.
 * `to_display_rgba` picks the path by pixel kind: RGB and grey are probed first and rewritten in
 * place only if the transform would visibly change them, while CMYK goes into a new raster and has
 * fallbacks. `embedded` vets the profile and `to_srgb` the transform built from it, each answering
 * null after a warning, so callers simply carry on without it. Both paths do their pixel work
 * through `convert`, which logs its own failures.
 */
#include "images/colour.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/log.h"
#include "cms/builtin.h"
#include "color/color.h"
#include "color/settings.h"

namespace vt::images::colour {

namespace {

void warn(std::string_view message) { base::log(base::LogLevel::warn, k_log_target, message); }

// True when every converted probe is within one level of the probe itself.
bool near(std::span<const std::uint8_t> probe, std::size_t probe_bpp, std::span<const std::uint8_t> out) {
  for (std::size_t i = 0; i < out.size() / 3; ++i)
    for (std::size_t c = 0; c < 3; ++c) {
      // A grey probe has one byte, which all three outputs are compared with: level 128 giving
      // 127, 128, 129 passes, while 126 in any channel fails.
      const int want = probe[i * probe_bpp + (probe_bpp == 1 ? 0 : c)];
      if (std::abs(int{out[i * 3 + c]} - want) > 1) return false;
    }
  return true;
}

// Samples nine levels per channel, 9 · 9 · 9 = 729 colours, as a cheap test of whether the
// transform is close to identity. A failed conversion counts as not keeping the colours.
bool keeps_rgb(const cms::Transform& t) {
  static constexpr std::uint8_t levels[] = {0, 32, 64, 96, 128, 160, 192, 224, 255};
  std::vector<std::uint8_t> probe;
  probe.reserve(729 * 3);
  for (const auto r : levels)
    for (const auto g : levels)
      for (const auto b : levels) probe.insert(probe.end(), {r, g, b});
  std::vector<std::uint8_t> out(probe.size());
  return convert(t, probe, 3, out, 3) && near(probe, 3, out);
}

// Grey has only 256 levels, so this test covers every one instead of sampling.
bool keeps_grey(const cms::Transform& t) {
  std::vector<std::uint8_t> probe(256);
  for (int i = 0; i < 256; ++i) probe[i] = static_cast<std::uint8_t>(i);
  std::vector<std::uint8_t> out(256 * 3);
  return convert(t, probe, 1, out, 3) && near(probe, 1, out);
}

// Out-of-range values are clamped before the cast, which could not represent them; 0.5 becomes
// 127.5 and rounds to 128.
std::uint8_t to_byte(float v) {
  const float c = std::clamp(v, 0.0f, 1.0f);
  return static_cast<std::uint8_t>(std::round(c * 255.0f));
}

// Tries the embedded profile, then the working CMYK profile, then the uncalibrated formula, so a
// raster with consistent sizes always yields an image.
std::optional<RgbaImage> cmyk_to_rgba(CmykRaster raster, std::optional<std::span<const std::uint8_t>> icc,
                                      const DisplayColour& display) {
  auto transform = embedded(icc, cms::ColorSpaceKind::cmyk, display);
  if (!transform && display.cmyk) transform = to_srgb(*display.cmyk, display.options);
  const auto area = checked_area(raster.width, raster.height);
  const auto bytes = checked_area(raster.width, raster.height, 4);
  // The loops below index by these sizes: four bytes per pixel of CMYK and, when present, one of
  // alpha.
  if (!area || !bytes || raster.cmyk.size() != *bytes || (raster.alpha && raster.alpha->size() != *area))
    return std::nullopt;
  RgbaImage out{raster.width, raster.height, std::vector<std::uint8_t>(raster.cmyk.size(), 255)};
  // If the conversion fails, the formula rewrites every pixel, so nothing of the failed attempt
  // remains in the output.
  if (!transform || !convert(*transform, raster.cmyk, 4, out.pixels, 4)) {
    const auto& in = raster.cmyk;
    for (std::size_t i = 0; i < in.size(); i += 4) {
      const auto rgb = color::Color::cmyk(in[i] / 255.0f, in[i + 1] / 255.0f, in[i + 2] / 255.0f, in[i + 3] / 255.0f)
                           .to_rgb_uncalibrated();
      out.pixels[i] = to_byte(rgb[0]);
      out.pixels[i + 1] = to_byte(rgb[1]);
      out.pixels[i + 2] = to_byte(rgb[2]);
      out.pixels[i + 3] = 255;
    }
  }
  // Alpha goes in last because the formula sets each alpha byte to 255.
  if (raster.alpha)
    for (std::size_t i = 0; i < *area; ++i) out.pixels[i * 4 + 3] = (*raster.alpha)[i];
  return out;
}

}  // namespace

std::shared_ptr<const cms::Transform> embedded(std::optional<std::span<const std::uint8_t>> icc,
                                               cms::ColorSpaceKind expected, const DisplayColour& display) {
  // A missing or empty profile is ordinary and gives no warning; the refusals below each log one.
  if (!icc || icc->empty()) return nullptr;
  if (icc->size() > k_max_profile_bytes) {
    warn(fmt::format("embedded ICC profile of {} bytes is too large: ignored", icc->size()));
    return nullptr;
  }
  auto profile = cms::Profile::parse(std::as_bytes(*icc));
  if (!profile) {
    warn(fmt::format("embedded ICC profile can't be read ({}): ignored", profile.error().display()));
    return nullptr;
  }
  const auto want = cms::ColorSpace::of(expected);
  // A transform for another colour space would read the samples as the wrong channels, for example
  // RGB bytes as CMYK.
  if (profile->color_space != want) {
    warn(fmt::format("embedded ICC profile is for {}, the pixels are {}: ignored", profile->color_space.name(),
                     want.name()));
    return nullptr;
  }
  return to_srgb(*profile, display.options);
}

// Copies what conversions need out of the active state, so one DisplayColour keeps the same
// settings for as long as it is used. `cmyk` may be null, which `cmyk_to_rgba` checks for.
DisplayColour DisplayColour::active() {
  const auto state = color::active();
  const auto& settings = state->settings();
  DisplayColour d;
  d.cmyk = state->cmyk_icc_profile();
  d.options.black_point_compensation = settings.bpc;
  d.options.exact_float = true;
  d.options.intent = settings.intent;
  return d;
}

std::shared_ptr<const cms::Transform> to_srgb(const cms::Profile& profile, const cms::TransformOptions& options) {
  auto t = cms::cached(profile, cms::builtin::srgb(), options);
  if (!t) {
    warn(fmt::format("image ICC profile to sRGB: {}; profile ignored", t.error().display()));
    return nullptr;
  }
  // The null test must come first, as the other two dereference the transform. Three outputs are
  // required because the callers expect R, G and B.
  if (!*t || (*t)->inputs() != profile.color_space.channels() || (*t)->outputs() != 3) {
    warn("image ICC profile to sRGB: unexpected channel counts; profile ignored");
    return nullptr;
  }
  return std::move(*t);
}

bool convert(const cms::Transform& transform, std::span<const std::uint8_t> src, std::size_t src_bpp,
             std::span<std::uint8_t> dst, std::size_t dst_bpp) {
  if (src_bpp == 0 || dst_bpp == 0) {
    warn("image ICC conversion: zero bytes per pixel; profile ignored");
    return false;
  }
  // Only whole pixels present on both sides are converted: 10 source bytes at 4 per pixel make 2,
  // 9 destination bytes at 3 make 3, so n is 2. Both spans are then cut to exactly n pixels.
  const std::size_t n = std::min(src.size() / src_bpp, dst.size() / dst_bpp);
  const auto done = transform.convert_u8(src.first(n * src_bpp), src_bpp, dst.first(n * dst_bpp), dst_bpp, false);
  if (!done) {
    warn(fmt::format("image ICC conversion: {}; profile ignored", done.error().display()));
    return false;
  }
  return true;
}

void in_place(RgbaImage& image, const cms::Transform& transform) {
  // A chunk boundary must never split an RGBA pixel.
  static_assert(k_chunk_bytes % 4 == 0);
  auto& px = image.pixels;
  // The source is copied here so that `convert` never reads and writes the same memory. An image
  // of 600000 bytes takes chunks of 262144, 262144 and 75712.
  std::vector<std::uint8_t> scratch(std::min(k_chunk_bytes, px.size()));
  for (std::size_t at = 0; at < px.size(); at += k_chunk_bytes) {
    const std::size_t n = std::min(k_chunk_bytes, px.size() - at);
    std::memcpy(scratch.data(), px.data() + at, n);
    if (!convert(transform, std::span(scratch).first(n), 4, std::span(px).subspan(at, n), 4)) return;
  }
}

std::optional<RgbaImage> to_display_rgba(Pixels pixels, std::optional<std::span<const std::uint8_t>> icc,
                                         const DisplayColour& display) {
  if (auto* rgb = std::get_if<Rgb>(&pixels)) {
    const auto t = embedded(icc, cms::ColorSpaceKind::rgb, display);
    if (t && !keeps_rgb(*t)) in_place(rgb->image, *t);
    return std::move(rgb->image);
  }
  if (auto* grey = std::get_if<Grey>(&pixels)) {
    const auto t = embedded(icc, cms::ColorSpaceKind::gray, display);
    // A grey transform has one input, yet the image is stored as four-byte pixels; this works
    // because R, G and B hold the same level.
    if (t && !keeps_grey(*t)) in_place(grey->image, *t);
    return std::move(grey->image);
  }
  return cmyk_to_rgba(std::move(std::get<CmykRaster>(pixels)), icc, display);
}

}  // namespace vt::images::colour
