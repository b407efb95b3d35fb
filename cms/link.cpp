/*
 * Joins two profiles into one chain of stages and turns that chain into a Transform. link_stages
 * takes the source's device-to-PCS stages and the destination's PCS-to-device stages and puts
 * between them the conversion or XYZ scaling that the intent and black point compensation call
 * for. Transform::with_options builds the pipeline from the chain and picks how it runs. The
 * cached functions sit on top and share finished transforms through one process-wide map guarded
 * by a mutex.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include <fmt/format.h>

#include "base/json_number.h"
#include "base/numeric.h"
#include "cms/transform.h"
#include "cms/transform_internal.h"

namespace vt::cms {

namespace {

std::unexpected<CmsError> unsupported(std::string m) { return std::unexpected(CmsError::unsupported(std::move(m))); }

// 1. Device links, abstract and named-colour profiles cannot stand at either end, except Lab
// profiles whose tables all have three connection-space channels.
CmsStatus admit(const Profile& p) {
  const auto k = p.profile_class.kind;
  if (k != ProfileClassKind::device_link && k != ProfileClassKind::abstract && k != ProfileClassKind::named_color)
    return {};
  // A table counts against the exemption only on its connection-space side, which is the outputs
  // of a2b and the inputs of b2a. Empty slots are skipped, so a Lab profile without tables is
  // admitted.
  bool exempt = p.color_space.kind == ColorSpaceKind::lab;
  for (const auto& l : p.a2b)
    if (l && l->outputs != 3) exempt = false;
  for (const auto& l : p.b2a)
    if (l && l->inputs != 3) exempt = false;
  if (exempt) return {};
  return unsupported(fmt::format("{} profiles cannot be used as a source or destination", p.profile_class.name()));
}

// Non-finite values are named here first, so format_double is given only finite numbers. White
// points in error messages can hold any of them.
std::string number_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  return base::json::format_double(v);
}

std::string white_text(const math::Vec3& w) {
  return fmt::format("[{}, {}, {}]", number_text(w[0]), number_text(w[1]), number_text(w[2]));
}

// Version 2 display profiles state their white already adapted to D50.
math::Vec3 media_white(const Profile& p) {
  // Two such displays therefore have equal whites, and absolute_scaling finds nothing to scale
  // between them.
  if (p.version_major < 4 && p.profile_class.kind == ProfileClassKind::display) return d50_white;
  return p.white_point;
}

// A per-channel change in XYZ: each output is scale times input plus offset. link_stages writes it
// as a diagonal 3x3 matrix stage.
struct Scaling {
  math::Vec3 scale;
  math::Vec3 offset;
};

// Gives the factors that carry XYZ relative to the source white over to the destination white, or
// nullopt when none are needed. With a source white Y of 0.8 and a destination white Y of 1.0 the
// Y factor is 0.8, so the source's paper tone stays visible in the result.
CmsResult<std::optional<Scaling>> absolute_scaling(const Profile& src, const Profile& dst) {
  const math::Vec3 ws = media_white(src), wd = media_white(dst);
  auto usable = [](const math::Vec3& w) {
    return std::ranges::all_of(w, [](double v) { return std::isfinite(v) && v > 0.0; });
  };
  // Both whites are checked although only wd is a divisor: a zero or negative ws would collapse or
  // mirror a channel.
  if (!usable(ws) || !usable(wd))
    return std::unexpected(CmsError::invalid(
        fmt::format("absolute colorimetric needs a positive media white point (source {}, destination {})",
                    white_text(ws), white_text(wd))));
  Scaling s{{ws[0] / wd[0], ws[1] / wd[1], ws[2] / wd[2]}, {0, 0, 0}};
  // Near-equal whites count as equal, which lets link_stages leave out the matrix and any trip
  // through XYZ made only for it.
  if (std::ranges::all_of(s.scale, [](double v) { return std::fabs(v - 1.0) < 1e-6; })) return std::nullopt;
  return std::optional(s);
}

// Finds the line per channel that keeps D50 white fixed and moves the source black to the
// destination black. With blacks of 0 and 0.1 the Y scale is 0.9 and the offset 0.1, so 0 goes to
// 0.1 and 1 stays 1. black_point caps its result at 0.5, so the divisor stays at least half of w.
CmsResult<std::optional<Scaling>> compensation_scaling(const Profile& src, const Profile& dst, Intent intent) {
  auto bs = black_point(src, intent);
  if (!bs) return std::unexpected(std::move(bs.error()));
  auto bd = black_point(dst, intent);
  if (!bd) return std::unexpected(std::move(bd.error()));
  if (std::fabs(*bs - *bd) < 1e-6) return std::nullopt;
  Scaling s{};
  for (int c = 0; c < 3; ++c) {
    const double w = d50_white[c];
    s.scale[c] = (w - *bd * w) / (w - *bs * w);
    s.offset[c] = (1.0 - s.scale[c]) * w;
  }
  return std::optional(s);
}

}  // namespace

// The order is fixed: source stages, connection-space work, destination stages. Absolute
// colorimetric takes precedence over bpc, so the two scalings are never combined. An error from
// either profile or from the scaling ends the link.
CmsResult<std::vector<Stage>> link_stages(const Profile& src, const Profile& dst, Intent intent, bool bpc) {
  VT_CMS_TRY(admit(src));
  VT_CMS_TRY(admit(dst));
  // 1-2. Each side's stages.
  auto from = src.device_to_pcs(intent);
  if (!from) return std::unexpected(std::move(from.error()));
  auto to = dst.pcs_to_device(intent);
  if (!to) return std::unexpected(std::move(to.error()));
  // 3. Scaling in the connection space.
  CmsResult<std::optional<Scaling>> scaling = std::optional<Scaling>();
  if (intent == Intent::absolute_colorimetric) scaling = absolute_scaling(src, dst);
  else if (bpc) scaling = compensation_scaling(src, dst, intent);
  if (!scaling) return std::unexpected(std::move(scaling.error()));

  std::vector<Stage> stages = std::move(from->stages);
  // The outer result holds an error and the inner optional says whether to scale. Without scaling,
  // sides that share a connection space are joined directly.
  if (!*scaling) {
    // 4. Only a change of connection space.
    if (from->pcs == Pcs::lab && to->pcs == Pcs::xyz) stages.push_back(Stage::of(StageKind::lab_to_xyz));
    if (from->pcs == Pcs::xyz && to->pcs == Pcs::lab) stages.push_back(Stage::of(StageKind::xyz_to_lab));
  } else {
    // 5. The scaling runs in XYZ.
    const Scaling& s = **scaling;
    // The matrix works on XYZ, so Lab is converted before it and, when the destination expects
    // Lab, converted back after it.
    if (from->pcs == Pcs::lab) stages.push_back(Stage::of(StageKind::lab_to_xyz));
    stages.push_back(Stage::make_matrix(MatrixStage{{s.scale[0], 0, 0, 0, s.scale[1], 0, 0, 0, s.scale[2]},
                                                    {s.offset[0], s.offset[1], s.offset[2]},
                                                    3,
                                                    3}));
    if (to->pcs == Pcs::lab) stages.push_back(Stage::of(StageKind::xyz_to_lab));
  }
  // 6. The destination's stages.
  stages.insert(stages.end(), to->stages.begin(), to->stages.end());
  return stages;
}

// Measures the luminance of a profile's darkest colour as a fraction of white, from 0 to 0.5. It
// chooses a device colour that stands for black, runs it through the forward stages and reads Y
// from the result.
CmsResult<double> black_point(const Profile& p, Intent intent) {
  // 1-2. Connection spaces have a black of 0; version 4 perceptual tables a fixed one.
  if (p.color_space.kind == ColorSpaceKind::xyz || p.color_space.kind == ColorSpaceKind::lab) return 0.0;
  const bool table = p.a2b[0] || p.a2b[1] || p.a2b[2];
  if (table && p.version_major >= 4 && (intent == Intent::perceptual || intent == Intent::saturation))
    return 0.0034731;
  // 3. The device-to-PCS stages.
  auto forward = p.device_to_pcs(intent);
  if (!forward) return std::unexpected(std::move(forward.error()));
  const std::size_t n = std::min<std::size_t>(p.color_space.channels(), Pipeline::max_channels);
  // 4. The device colour to measure.
  std::array<float, 16> device{};
  // RGB and gray are black at zero, and so is any profile without a2b tables here. Other spaces,
  // such as CMYK, need a search because zero there means no ink.
  const bool zeros = p.color_space.kind == ColorSpaceKind::rgb || p.color_space.kind == ColorSpaceKind::gray || !table;
  if (!zeros) {
    // Asks the profile itself which device colour it uses for Lab 0, 0, 0. Only saturation uses
    // its own inverse; the other intents go through relative colorimetric.
    auto back = p.pcs_to_device(intent == Intent::saturation ? Intent::saturation : Intent::relative_colorimetric);
    if (!back) {
      // With no way back from the connection space, every channel at full stands in for black.
      std::fill_n(device.begin(), n, 1.0f);
    } else {
      std::vector<Stage> stages;
      // The probe colour is given in Lab, so stages that expect XYZ need this conversion in front.
      if (back->pcs == Pcs::xyz) stages.push_back(Stage::of(StageKind::lab_to_xyz));
      stages.insert(stages.end(), back->stages.begin(), back->stages.end());
      auto pipe = Pipeline::create(3, std::move(stages));
      if (!pipe) return std::unexpected(std::move(pipe.error()));
      std::array<float, 16> out{};
      VT_CMS_TRY(pipe->eval(std::array<float, 3>{0.0f, 0.0f, 0.0f}, out));
      std::copy_n(out.begin(), n, device.begin());
    }
  }
  // 5. Its connection-space value.
  auto pipe = Pipeline::create(n, forward->stages);
  if (!pipe) return std::unexpected(std::move(pipe.error()));
  std::array<float, 16> pcs{};
  VT_CMS_TRY(pipe->eval(std::span<const float>(device.data(), n), pcs));
  // 6-7. Its luminance.
  double y = static_cast<double>(pcs[1]);
  if (forward->pcs == Pcs::lab) {
    // Inverts the L* formula. L* of 50 gives f = 66/116, about 0.569, whose cube is about 0.184;
    // L* of 0 falls under the threshold and the linear branch gives exactly 0.
    const double f = (static_cast<double>(pcs[0]) + 16.0) / 116.0;
    y = f * f * f > 0.008856451679035631 ? f * f * f : (116.0 * f - 16.0) / 903.2962962962963;
  }
  return base::clamp_num(y, 0.0, 0.5);
}

// The pipeline is linked and created first, then from_pipeline chooses the core. The adjustments
// below depend on that choice, so they must follow it.
CmsResult<Transform> Transform::with_options(const Profile& src, const Profile& dst, TransformOptions options) {
  auto stages = link_stages(src, dst, options.intent, options.black_point_compensation);
  if (!stages) return std::unexpected(std::move(stages.error()));
  auto pipe = Pipeline::create(src.color_space.channels(), std::move(*stages));
  if (!pipe) return std::unexpected(std::move(pipe.error()));
  auto t = from_pipeline(std::move(*pipe), options);
  if (!t) return t;
  // Lab input into a table runs the exact pipeline: a grid sampled over Lab does not meet the
  // nodes of the profile's own Lab table, and resampling its steep cells near grey moved inks by
  // up to 23/255.
  const auto& st = t->pipeline_.stages();
  if (t->core_ == CoreKind::sampled && src.color_space.kind == ColorSpaceKind::lab &&
      std::ranges::any_of(st, [](const Stage& s) { return s.kind == StageKind::clut; }))
    t->drop_sampled();
  // Absolute colorimetric scales by the ratio of the media whites, so its source white may rightly
  // land away from the destination's white.
  if (options.intent != Intent::absolute_colorimetric) t->keep_white(src, dst, options.intent);
  return t;
}

namespace {

// Orders cache entries by both hashes and each option that shapes the transform. An option missing
// from tie() would let callers with different settings share one result.
struct CacheKey {
  std::uint64_t src, dst;
  bool bpc, exact_float;
  Intent intent;
  auto tie() const { return std::tuple(src, dst, bpc, exact_float, intent); }
  bool operator<(const CacheKey& o) const { return tie() < o.tie(); }
};

// The profile bytes are kept next to the transform so that a hash collision is found by comparison
// and not answered with another profile's transform.
struct CacheEntry {
  SharedBytes src_bytes, dst_bytes;
  std::shared_ptr<const Transform> transform;
};

struct TransformCache {
  std::mutex mutex;
  std::map<CacheKey, CacheEntry> map;
};

TransformCache& cache() {
  static TransformCache c;
  return c;
}

// Shared pointers to the same buffer match at once; otherwise the contents decide. A null pointer
// equals only another null.
bool same_bytes(const SharedBytes& a, const SharedBytes& b) { return a == b || (a && b && *a == *b); }

}  // namespace

CmsResult<std::shared_ptr<const Transform>> cached(const Profile& src, const Profile& dst, TransformOptions options) {
  return internal::cached_with_hashes(src, src.content_hash(), dst, dst.content_hash(), options);
}

CmsResult<std::shared_ptr<const Transform>> internal::cached_with_hashes(const Profile& src, std::uint64_t src_hash,
                                                                         const Profile& dst, std::uint64_t dst_hash,
                                                                         TransformOptions options) {
  // 1. The key: both content hashes and the options.
  const CacheKey key{src_hash, dst_hash, options.black_point_compensation, options.exact_float, options.intent};
  const SharedBytes src_bytes = src.to_bytes(), dst_bytes = dst.to_bytes();
  TransformCache& c = cache();
  {
    // 2. A hit counts only when the profiles' bytes are the same too.
    std::lock_guard lock(c.mutex);
    if (auto it = c.map.find(key); it != c.map.end() && same_bytes(it->second.src_bytes, src_bytes) &&
                                   same_bytes(it->second.dst_bytes, dst_bytes))
      return it->second.transform;
  }
  // 3. Built outside the lock.
  auto built = Transform::with_options(src, dst, options);
  // Failures are not stored, so the same pair is tried again on the next call.
  if (!built) return std::unexpected(std::move(built.error()));
  auto shared = std::make_shared<const Transform>(std::move(*built));
  // 4. Inserted, emptying a map that has grown past 64 entries.
  std::lock_guard lock(c.mutex);
  // The size is tested before the insertion, so the map can reach 65 entries; the next insertion
  // empties it first. Transforms already handed out live on through their shared pointers.
  if (c.map.size() > 64) c.map.clear();
  // Replaces an entry already under this key, either a colliding profile pair or the same
  // transform finished meanwhile by another thread.
  c.map.insert_or_assign(key, CacheEntry{src_bytes, dst_bytes, shared});
  return shared;
}

std::size_t cached_count() {
  std::lock_guard lock(cache().mutex);
  return cache().map.size();
}

}  // namespace vt::cms
