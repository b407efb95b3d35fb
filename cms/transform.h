#pragma once
// Transforms: immutable colour conversions made from linked pipelines, evaluated for one colour or
// for buffers of 8-bit or 32-bit float pixels, large buffers in parallel; linking two profiles into
// one under a rendering intent with black-point compensation and white preservation; and the
// process-wide transform cache.
//
// A transform keeps the optimised pipeline as its exact form and prepares a fast form when it is
// built: a per-channel shaper, or a lookup table sampled from the pipeline, plus output tone tables
// and 8-bit index tables. It is never changed after with_options() returns it and is read by many
// threads at once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "cms/clut.h"
#include "cms/error.h"
#include "cms/intent.h"
#include "cms/pipeline.h"
#include "cms/profile.h"

namespace vt::cms {

struct TransformOptions {
  bool black_point_compensation = false;  ///< not under absolute colorimetric
  bool exact_float = false;               ///< float buffers always use the exact form
  Intent intent = Intent::perceptual;
  friend bool operator==(const TransformOptions&, const TransformOptions&) = default;
};

enum class CoreKind : std::uint8_t { shaper, sampled, exact };

/// White preservation: an input equal to `source` gives `destination`.
struct WhitePoint {
  std::vector<float> source;
  std::vector<float> destination;
  std::optional<std::vector<std::uint8_t>> source_bytes;
};

class Transform {
 public:
  static constexpr std::size_t parallel_threshold = 16384;  ///< pixels
  static constexpr std::size_t chunk_pixels = 8192;

  /// Links `src` to `dst` and builds the transform. The only constructor of a linked transform.
  [[nodiscard]] static CmsResult<Transform> with_options(const Profile& src, const Profile& dst,
                                                         TransformOptions options);
  /// Optimises a linked pipeline and prepares its fast form.
  [[nodiscard]] static CmsResult<Transform> from_pipeline(Pipeline pipeline, TransformOptions options);

  /// One colour through the exact form; `in` needs inputs() values and `out` outputs() slots.
  [[nodiscard]] CmsStatus eval(std::span<const float> in, std::span<float> out) const;
  /// Converts whole pixels of `src_stride` samples into pixels of `dst_stride` samples; with
  /// `copy_extra` the samples after the colour channels are copied through.
  [[nodiscard]] CmsStatus convert_u8(std::span<const std::uint8_t> src, std::size_t src_stride,
                                     std::span<std::uint8_t> dst, std::size_t dst_stride, bool copy_extra) const;
  [[nodiscard]] CmsStatus convert_f32(std::span<const float> src, std::size_t src_stride, std::span<float> dst,
                                      std::size_t dst_stride, bool copy_extra) const;
  [[nodiscard]] CmsStatus check_buffers(std::size_t src_len, std::size_t src_stride, std::size_t dst_len,
                                        std::size_t dst_stride) const;

  /// Records white preservation between the two profiles' device whites (linking calls it on a
  /// fresh transform).
  void keep_white(const Profile& src, const Profile& dst, Intent intent);

  /// One colour, exact and fast forms; 16-slot buffers.
  void exact(const float* in, float* out) const;
  void fast(const float* in, float* out) const;

  [[nodiscard]] const Pipeline& pipeline() const { return pipeline_; }
  [[nodiscard]] CoreKind core_kind() const { return core_; }
  [[nodiscard]] const Clut* sampled() const { return sampled_.get(); }
  [[nodiscard]] bool has_post() const { return !post_.empty(); }
  [[nodiscard]] const std::optional<WhitePoint>& white() const { return white_; }
  [[nodiscard]] std::size_t inputs() const { return inputs_; }
  [[nodiscard]] std::size_t outputs() const { return outputs_; }
  [[nodiscard]] const TransformOptions& options() const { return options_; }

 private:
  struct Shaper {
    // Lab input: decoded and taken to XYZ before the matrix; for bytes, fy from L*, a*/500 and
    // -b*/200 by table.
    std::optional<Pipeline> lab_head;
    std::array<std::array<float, 256>, 3> lab_bytes{};
    std::vector<std::array<float, 256>> byte_tables;
    std::vector<std::vector<float>> fine_tables;  // 4097 entries each
    bool has_matrix = false;
    std::size_t rows = 0, cols = 0;
    std::vector<float> coefficients, offsets;
  };
  struct ByteIndex {
    std::uint32_t offset;
    float fraction;
  };

  // Cells of the 8-bit output tables: 512 per octave of the clamped value over 24 octaves, so that
  // steep inverse curves near black keep their resolution.
  static constexpr std::size_t out_cells = 24 * 512 + 1;

  void apply_matrix(const float* in, float* out) const;
  void finish(const float* in, float* out) const;
  void finish_tail(const float* in, float* out) const;
  void prepare_bytes();
  void drop_sampled();
  template <std::size_t I, std::size_t O>
  void run_u8_n(const std::uint8_t* src, std::size_t src_stride, std::uint8_t* dst, std::size_t dst_stride,
                std::size_t pixels, std::size_t extra) const;
  void run_u8(const std::uint8_t* src, std::size_t src_stride, std::uint8_t* dst, std::size_t dst_stride,
              std::size_t pixels, std::size_t extra) const;
  void run_f32(const float* src, std::size_t src_stride, float* dst, std::size_t dst_stride, std::size_t pixels,
               std::size_t extra) const;
  bool white_hit(const float* in) const;

  Pipeline pipeline_;
  CoreKind core_ = CoreKind::exact;
  Shaper shaper_;
  std::shared_ptr<Clut> sampled_;  // unshared until with_options() returns
  std::vector<std::array<float, 4096>> post_;
  std::optional<Pipeline> tail_;  // the connection-space step to Lab and what follows it, per colour
  int lab_tail_ = 0;              // 4 or 2: tail_ is that step and a version 4 or 2 Lab encoding
  std::vector<std::array<std::uint8_t, out_cells>> out_bytes_;  // post_ as 8-bit results
  std::vector<std::uint8_t> byte_lut_;  // one-input transforms: 256 results of outputs_ bytes
  std::vector<float> padded_;  // a sampled 3-to-3 table with four samples a node, for 8-bit pixels
  std::vector<std::array<float, 4>> shaper_cols_;  // 3 x 256 matrix columns times curve bytes, offsets
  std::vector<std::array<ByteIndex, 256>> byte_index_;
  std::optional<WhitePoint> white_;
  std::size_t inputs_ = 0, outputs_ = 0;
  TransformOptions options_;
};

/// The stages from `src`'s device values to `dst`'s, joined in the connection space.
[[nodiscard]] CmsResult<std::vector<Stage>> link_stages(const Profile& src, const Profile& dst, Intent intent,
                                                        bool black_point_compensation);
/// The luminance (0 to 0.5) of the darkest colour the profile produces under the intent.
[[nodiscard]] CmsResult<double> black_point(const Profile& profile, Intent intent);
/// The device values of paper or display white, or nothing for spaces without one.
[[nodiscard]] std::optional<std::vector<float>> device_white(const ColorSpace& space);
/// The profile's device white: for Lab spaces the profile's own conversion of the connection-space
/// white under the intent (its encoding need not centre a* and b*), else device_white of its space.
[[nodiscard]] std::optional<std::vector<float>> device_white(const Profile& profile, Intent intent);

/// A shared transform from the process-wide cache, built on a miss (outside the lock). Entries are
/// found by content hash and options and confirmed by comparing the profiles' bytes, so a crafted
/// profile whose hash collides cannot pick up another profile's transform.
[[nodiscard]] CmsResult<std::shared_ptr<const Transform>> cached(const Profile& src, const Profile& dst,
                                                                 TransformOptions options);
/// The number of transforms the cache holds (for tests and diagnostics).
[[nodiscard]] std::size_t cached_count();

}  // namespace vt::cms
