#pragma once
// Glyph outlines as Bézier paths in font units with y pointing down (y = −font y), so that a caller
// places a glyph by scaling by size / units per em and translating to its origin on the baseline.
// The cache keeps one shared path per (face id, glyph id); face ids are never reused within a run,
// so an entry never shows another face's glyph.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>

#include "fonts/face.h"
#include "geom/bezpath.h"

namespace vt::fonts {

using SharedPath = std::shared_ptr<const geom::BezPath>;

/// Appends the font reader's drawing to a path, y negated, widened to double.
class FlipPen final : public OutlinePen {
 public:
  explicit FlipPen(geom::BezPath& path) noexcept : path_(&path) {}
  void move_to(float x, float y) override;
  void line_to(float x, float y) override;
  void quad_to(float cx, float cy, float x, float y) override;
  void cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) override;
  void close() override;

 private:
  geom::BezPath* path_;
};

/// The glyph's outline drawn unhinted at the face's location; empty for a glyph without one.
[[nodiscard]] geom::BezPath font_outline(const FontFace& face, std::uint32_t glyph);

/// The replacement for glyph 0 when the font's own draws nothing: a hollow box from the baseline to
/// the cap height. None when the font draws its own missing-glyph glyph.
[[nodiscard]] std::optional<geom::BezPath> missing_box(const FontFace& face);

enum class SerifVerdict : std::uint8_t { serif, no_serif, undecided };
/// Whether the face's "l" (or "I") spreads at its foot: a foot wider than 1.6 times the stem at
/// half height is a serif. Undecided without either glyph or with a flat outline.
[[nodiscard]] SerifVerdict has_serifs(const FontFace& face);

/// The process-wide outline cache. Outlines are built outside the lock, so two threads may build the
/// same one; the later insert wins and both get a correct path. Memory is bounded by emptying the
/// whole cache when it is full rather than by tracking use.
class OutlineCache {
 public:
  /// The glyph's shared outline (the missing box for an empty glyph 0). Never fails.
  [[nodiscard]] SharedPath outline(const FontFace& face, std::uint32_t glyph);
  /// Drops the entries of the given faces (when fonts are reloaded).
  void forget_faces(std::span<const std::uint32_t> face_ids);
  [[nodiscard]] std::size_t size() const;

 private:
  mutable std::mutex lock_;
  std::unordered_map<std::uint64_t, SharedPath> paths_;
};

}  // namespace vt::fonts
