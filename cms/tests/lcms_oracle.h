#pragma once
// The reference engine, for tests only: owning handles and a few conversions to CIE Lab (D50).

#include <lcms2.h>

#include <cstddef>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

#include "base/fault.h"
#include "cms/math.h"
#include "cms/profile.h"
#include "cms/transform.h"

namespace vt::cms::testing {

struct LcmsProfileClose {
  void operator()(void* h) const { cmsCloseProfile(h); }
};
struct LcmsTransformClose {
  void operator()(void* h) const { cmsDeleteTransform(h); }
};
using LcmsProfile = std::unique_ptr<void, LcmsProfileClose>;
using LcmsTransform = std::unique_ptr<void, LcmsTransformClose>;

inline std::vector<std::byte> read_file(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<char> c((std::istreambuf_iterator<char>(f)), {});
  std::vector<std::byte> out(c.size());
  std::memcpy(out.data(), c.data(), c.size());
  return out;
}

inline LcmsProfile lcms_open(std::span<const std::byte> bytes) {
  return LcmsProfile(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
}

inline std::vector<std::byte> lcms_save(cmsHPROFILE h) {
  cmsUInt32Number n = 0;
  cmsSaveProfileToMem(h, nullptr, &n);
  std::vector<std::byte> out(n);
  cmsSaveProfileToMem(h, out.data(), &n);
  return out;
}

/// The reference engine's input format of 64-bit floats for a device space, or 0.
inline cmsUInt32Number lcms_double_format(const ColorSpace& space) {
  switch (space.kind) {
    case ColorSpaceKind::rgb: return TYPE_RGB_DBL;
    case ColorSpaceKind::gray: return TYPE_GRAY_DBL;
    case ColorSpaceKind::cmyk: return TYPE_CMYK_DBL;
    default: return 0;
  }
}

/// Two profiles linked by both engines: ours with the options, the reference unoptimised and
/// uncached in the formats `format` gives for each side's space (compensating when ours does).
struct BothEngines {
  BothEngines(std::vector<std::byte> src_b, std::vector<std::byte> dst_b, TransformOptions options,
              cmsUInt32Number (*format)(const ColorSpace&))
      : src_bytes(std::move(src_b)), dst_bytes(std::move(dst_b)) {
    auto s = Profile::parse(src_bytes);
    auto d = Profile::parse(dst_bytes);
    VT_CHECK(s && d, "test profiles missing");
    src = std::move(*s), dst = std::move(*d);
    auto t = Transform::with_options(src, dst, options);
    VT_CHECK(t.has_value(), t ? "" : t.error().display());
    ours = std::move(*t);
    ref_src = lcms_open(src_bytes), ref_dst = lcms_open(dst_bytes);
    cmsUInt32Number flags = cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE;
    if (options.black_point_compensation) flags |= cmsFLAGS_BLACKPOINTCOMPENSATION;
    reference.reset(cmsCreateTransform(ref_src.get(), format(src.color_space), ref_dst.get(), format(dst.color_space),
                                       static_cast<int>(options.intent), flags));
    VT_CHECK(reference != nullptr, "the reference transform failed");
  }
  std::vector<std::byte> src_bytes, dst_bytes;
  Profile src, dst;
  Transform ours;
  LcmsProfile ref_src, ref_dst;
  LcmsTransform reference;
};

/// Device values (0..1) to Lab D50 through the reference engine, unoptimised. The reference engine
/// turns black-point compensation on by itself in the perceptual and saturation intents whenever a
/// profile of the chain is version 4; the Lab side is version 2 so that only the device profile
/// can, and callers compare perceptual only for version 2 profiles.
class LcmsToLab {
 public:
  LcmsToLab(cmsHPROFILE device, const ColorSpace& space, int intent) : space_(space) {
    lab_.reset(cmsCreateLab2Profile(nullptr));
    xf_.reset(cmsCreateTransform(device, lcms_double_format(space), lab_.get(), TYPE_Lab_DBL, intent,
                                 cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
  }
  bool ok() const { return xf_ != nullptr; }
  cmsCIELab operator()(std::span<const float> device) const {
    double in[4];
    const double scale = space_.kind == ColorSpaceKind::cmyk ? 100.0 : 1.0;  // CMYK is 0..100 there
    for (std::size_t i = 0; i < device.size() && i < 4; ++i) in[i] = device[i] * scale;
    cmsCIELab lab;
    cmsDoTransform(xf_.get(), in, &lab, 1);
    return lab;
  }

 private:
  ColorSpace space_;
  LcmsProfile lab_;
  LcmsTransform xf_;
};

/// Our device-to-PCS stages evaluated and expressed as Lab D50.
inline cmsCIELab our_lab(const Pipeline& p, Pcs pcs, std::span<const float> device) {
  std::array<float, 16> out{};
  p.run(device.data(), out.data());
  if (pcs == Pcs::lab) return {out[0], out[1], out[2]};
  const auto lab = math::xyz_to_lab({out[0], out[1], out[2]}, d50_white);
  return {lab[0], lab[1], lab[2]};
}

/// Evenly spaced device values: `steps` per channel (all channels up to 3, then a coarser grid).
inline std::vector<std::vector<float>> device_grid(std::size_t channels, int steps) {
  std::vector<std::vector<float>> out;
  std::size_t total = 1;
  for (std::size_t c = 0; c < channels; ++c) total *= static_cast<std::size_t>(steps);
  for (std::size_t p = 0; p < total; ++p) {
    std::vector<float> v(channels);
    std::size_t rest = p;
    for (std::size_t c = 0; c < channels; ++c) {
      v[c] = static_cast<float>(rest % steps) / static_cast<float>(steps - 1);
      rest /= steps;
    }
    out.push_back(std::move(v));
  }
  return out;
}

}  // namespace vt::cms::testing
