/*
 * Converts the colours of a PDF to sRGB through integer handles, one colour or a run of pixels at
 * a time. A handle has to come from space first: it is an index into spaces_, which color and
 * pixels both look up. An entry holds a transform, or the Lab flag, or neither, and with neither
 * the plain CMYK formulas apply. Single colours go through the cache, while pixels are written
 * straight to the caller's buffer.
 */
#include "render/pdf_color.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "color/color.h"
#include "color/lab.h"
#include "color/settings.h"

namespace vt::render {
namespace {

using Kind = pdf::raster::ColorSpaceSeen::Kind;

// Clamping first keeps the cast within 0 to 255; 0.5 scales to 127.5 and rounds to 128.
std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

std::size_t PdfColors::KeyHash::operator()(const Key& k) const noexcept {
  std::size_t h = std::hash<const void*>{}(k.transform);
  for (const float v : k.values) h = h * 1'000'003u ^ std::bit_cast<std::uint32_t>(v);
  return h ^ std::size_t{k.lab};
}

PdfColors::PdfColors(images::colour::DisplayColour display, std::shared_ptr<const cms::Profile> working_rgb)
    : display_(std::move(display)) {
  // The options are read from display_ because the parameter has already been moved from. Without
  // a working profile rgb_ stays null, and device then gives RGB no handle.
  if (working_rgb) rgb_ = images::colour::to_srgb(*working_rgb, display_.options);
  if (display_.cmyk) cmyk_ = images::colour::to_srgb(*display_.cmyk, display_.options);
}

PdfColors PdfColors::active() {
  const auto state = color::active();
  std::shared_ptr<const cms::Profile> rgb;
  if (state->rgb()) rgb = state->rgb()->profile();
  return PdfColors(images::colour::DisplayColour::active(), std::move(rgb));
}

std::optional<int> PdfColors::add(std::shared_ptr<const cms::Transform> transform, int components, bool lab) {
  // Entries are only appended, so a handle stays valid for the filter's life, and so do the raw
  // transform pointers in the cache keys.
  spaces_.push_back({std::move(transform), components, lab});
  return static_cast<int>(spaces_.size() - 1);
}

std::optional<int> PdfColors::device(Kind kind) {
  switch (kind) {
    case Kind::gray: return std::nullopt;
    case Kind::rgb:
      if (!rgb_) return std::nullopt;
      return add(rgb_, 3);
    // cmyk_ may be null here; the entry is still added, and its missing transform selects the
    // plain formulas.
    case Kind::cmyk: return add(cmyk_, 4);
    case Kind::lab: return add(nullptr, 3, true);
    case Kind::icc: break;
  }
  return std::nullopt;
}

std::optional<int> PdfColors::space(const pdf::raster::ColorSpaceSeen& seen) {
  const int n = seen.components;
  const Kind by_count = n == 1 ? Kind::gray : n == 4 ? Kind::cmyk : Kind::rgb;
  if (n != 1 && n != 3 && n != 4) return std::nullopt;
  if (seen.kind != Kind::icc) return device(seen.kind);
  const auto expected = n == 1 ? cms::ColorSpaceKind::gray : n == 4 ? cms::ColorSpaceKind::cmyk : cms::ColorSpaceKind::rgb;
  auto transform = images::colour::embedded(seen.profile, expected, display_);
  // Without a usable embedded profile the count decides: four components go to the working CMYK
  // entry, three to RGB, and one is grey and gets no handle.
  if (!transform) return device(by_count);
  return add(std::move(transform), n);
}

bool PdfColors::color(int handle, std::span<const float> in, std::span<float, 3> rgb) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= spaces_.size()) return false;
  const Space& s = spaces_[static_cast<std::size_t>(handle)];
  if (in.size() < static_cast<std::size_t>(s.components)) return false;
  // Unused components stay 0, so equal colours make equal keys. The Lab flag is needed because Lab
  // and plain CMYK both have a null transform, and Lab {50, 0, 0} would otherwise match CMYK {50,
  // 0, 0, 0}.
  Key key{s.transform.get(), {0, 0, 0, 0}, s.lab};
  std::copy_n(in.begin(), s.components, key.values.begin());
  if (const auto hit = cache_.find(key); hit != cache_.end()) {
    std::copy(hit->second.begin(), hit->second.end(), rgb.begin());
    return true;
  }
  std::array<float, 3> out{};
  if (s.lab) {
    out = color::lab_to_srgb({key.values[0], key.values[1], key.values[2]});
    for (float& v : out) v = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
  } else if (s.transform) {
    // A failed conversion leaves rgb untouched and caches nothing.
    if (!s.transform->eval(std::span<const float>(key.values.data(), s.components), out)) return false;
    for (float& v : out) v = std::clamp(v, 0.0f, 1.0f);
  } else {
    const auto plain = color::Color::cmyk(key.values[0], key.values[1], key.values[2], key.values[3]).to_rgb_uncalibrated();
    for (std::size_t c = 0; c < 3; ++c) out[c] = std::clamp(plain[c], 0.0f, 1.0f);
  }
  ++colors_converted_;
  if (cache_.size() >= kCacheEntries) cache_.clear();
  cache_.emplace(key, out);
  std::copy(out.begin(), out.end(), rgb.begin());
  return true;
}

bool PdfColors::pixels(int handle, const std::uint8_t* in, std::size_t in_stride, std::uint8_t* out,
                       std::size_t out_stride, std::size_t count) {
  // An empty run succeeds whatever the handle; otherwise an unknown handle fails.
  if (handle < 0 || static_cast<std::size_t>(handle) >= spaces_.size() || count == 0) return count == 0;
  const Space& s = spaces_[static_cast<std::size_t>(handle)];
  if (s.lab) return false;
  if (in_stride < static_cast<std::size_t>(s.components) || out_stride < 3) return false;
  pixels_converted_ += count;
  if (s.transform)
    return images::colour::convert(*s.transform, {in, in_stride * count}, in_stride, {out, out_stride * count},
                                   out_stride);
  // Only CMYK entries get here, so four bytes are read per pixel. With both strides 4, pixel 1
  // reads bytes 4 to 7 and writes 4 to 6, leaving byte 7 as it was.
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = in + i * in_stride;
    const auto plain = color::Color::cmyk(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f).to_rgb_uncalibrated();
    for (std::size_t c = 0; c < 3; ++c) out[i * out_stride + c] = to_byte(plain[c]);
  }
  return true;
}

}  // namespace vt::render
