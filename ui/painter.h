#pragma once
// The painter every drawing routine of the interface uses. Colours come in premultiplied, as the
// design tokens hold them; the toolkit's vertices carry straight alpha, so the painter converts.
// The shapes are turned into a few primitives of a `PaintTarget`: the toolkit's draw list in the
// window, a recording in tests.
//
// Limits: a polyline goes to the target in runs of at most `k_max_polyline_points` points (the
// toolkit's 16-bit indices wrap silently inside one primitive past 65,535 vertices, and a thick
// line takes four per point); filled triangles go in batches of at most `k_max_batch_triangles`.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "ui/textures.h"
#include "ui/toolkit.h"

struct ImDrawList;
struct ImDrawCmd;
struct ImFont;

namespace vt::ui {

/// An 8-bit colour whose channels are already multiplied by its alpha (a design token).
struct Premul {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Premul&, const Premul&) = default;
};
/// An 8-bit vertex colour as the target takes it.
struct Rgba8 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

/// Divides the alpha back out, rounding to nearest; a transparent colour becomes transparent black.
[[nodiscard]] Rgba8 to_straight(Premul c) noexcept;

enum class StrokeAlign : std::uint8_t { center, inside, outside };

class PaintTarget {
 public:
  virtual ~PaintTarget() = default;
  virtual void polyline(std::span<const Vec2> points, Rgba8 color, float width, bool closed) = 0;
  virtual void convex_fill(std::span<const Vec2> points, Rgba8 color) = 0;
  /// Three corners per triangle.
  virtual void triangles(std::span<const Vec2> corners, Rgba8 color) = 0;
  /// `tint` is premultiplied for a premultiplied texture (drawn with premultiplied blending) and
  /// straight for a straight one.
  virtual void image(TextureId texture, Rect rect, Rect uv, Rgba8 tint, Alpha alpha) = 0;
  /// Four corners in order with their texture coordinates (triangles 0-1-2 and 0-2-3); by default
  /// the corners' bounding box with the first and third coordinates, which holds for a quad that
  /// is not turned.
  virtual void image_quad(TextureId texture, const std::array<Vec2, 4>& corners, const std::array<Vec2, 4>& uv,
                          Rgba8 tint, Alpha alpha);
  /// `image_quad` of a premultiplied texture, white, where every texel a sample reads has alpha
  /// 255: a target may draw it without blending, which is the same picture and far cheaper to a
  /// software rasteriser. By default blended as any premultiplied quad.
  virtual void opaque_quad(TextureId texture, const std::array<Vec2, 4>& corners, const std::array<Vec2, 4>& uv);
  /// `rect`, on whole pixels, filled with an opaque `color`: without blending where the target
  /// can (the same picture). By default as a convex fill.
  virtual void opaque_fill(Rect rect, Rgba8 color);
  /// The clip already intersected with the enclosing one.
  virtual void push_clip(Rect clip) = 0;
  virtual void pop_clip() = 0;
  virtual void text(Vec2 pos, float size, Rgba8 color, std::string_view text) = 0;
  [[nodiscard]] virtual Vec2 measure(float size, std::string_view text) = 0;
};

class Painter {
 public:
  static constexpr std::size_t k_max_polyline_points = 8000;
  static constexpr std::size_t k_max_batch_triangles = 8000;

  /// `clip` is the outermost clip (the viewport).
  Painter(PaintTarget& target, float pixels_per_point, Rect clip);

  void line(Vec2 a, Vec2 b, float width, Premul color);
  void polyline(std::span<const Vec2> points, float width, Premul color, bool closed = false);
  /// Dashes of `dash` points with `gap` between, the pattern running on across corners. A dash or
  /// gap that is not positive draws the plain line.
  void dashed(std::span<const Vec2> points, float width, Premul color, float dash, float gap);
  /// One physical pixel wide, on pixel centres.
  void hairline(Vec2 a, Vec2 b, Premul color);

  void fill_rect(Rect rect, Premul color);
  /// The stroke centred on the edge, inside it or outside it; an inside stroke as wide as the
  /// rectangle fills it.
  void stroke_rect(Rect rect, float width, Premul color, StrokeAlign align);
  void fill_circle(Vec2 centre, float radius, Premul color);
  void stroke_circle(Vec2 centre, float radius, float width, Premul color);
  void fill_convex(std::span<const Vec2> points, Premul color);
  /// Any simple polygon, convex or not (ear-clipped); a self-crossing outline fills what the
  /// clipping reaches before it finds no ear.
  void fill_polygon(std::span<const Vec2> points, Premul color);

  void image(TextureId texture, Rect rect, Rect uv, Premul tint, Alpha alpha);
  void image_quad(TextureId texture, const std::array<Vec2, 4>& corners, const std::array<Vec2, 4>& uv, Premul tint,
                  Alpha alpha);
  /// See `PaintTarget::opaque_quad`: only where every texel sampled is opaque.
  void opaque_quad(TextureId texture, const std::array<Vec2, 4>& corners, const std::array<Vec2, 4>& uv);
  /// `fill_rect` of a rectangle on whole device pixels; without blending where the target can when
  /// `color` is opaque.
  void opaque_fill(Rect rect, Premul color);
  void text(Vec2 pos, float size, Premul color, std::string_view text);
  [[nodiscard]] Vec2 measure_text(float size, std::string_view text);

  /// Nested clips: each is intersected with the one around it.
  void push_clip(Rect clip);
  void pop_clip();
  [[nodiscard]] Rect clip() const { return clips_.back(); }
  [[nodiscard]] float pixels_per_point() const noexcept { return ppp_; }

  /// Points of a circle approximated within a third of a pixel (8 to 1,024).
  [[nodiscard]] std::size_t circle_segments(float radius) const noexcept;

 private:
  void emit_polyline(std::span<const Vec2> points, Rgba8 color, float width, bool closed);
  void emit_triangles(std::span<const Vec2> corners, Rgba8 color);

  PaintTarget& target_;
  float ppp_;
  std::vector<Rect> clips_;
};

/// A clip for the lifetime of the scope.
class ClipScope {
 public:
  ClipScope(Painter& painter, Rect clip) : painter_(painter) { painter_.push_clip(clip); }
  ~ClipScope() { painter_.pop_clip(); }
  ClipScope(const ClipScope&) = delete;
  ClipScope& operator=(const ClipScope&) = delete;

 private:
  Painter& painter_;
};

/// Ear-clips a simple polygon into triangles (three corners each); empty for fewer than three
/// distinct points.
[[nodiscard]] std::vector<Vec2> ear_clip(std::span<const Vec2> points);

/// The painter's target in the window: the toolkit's draw list and font. While the toolkit's text log is
/// on, the texts painted reach it too.
class DrawListTarget final : public PaintTarget {
 public:
  DrawListTarget(ImDrawList& list, ImFont& font) : list_(list), font_(font) {}
  void polyline(std::span<const Vec2> points, Rgba8 color, float width, bool closed) override;
  void convex_fill(std::span<const Vec2> points, Rgba8 color) override;
  void triangles(std::span<const Vec2> corners, Rgba8 color) override;
  void image(TextureId texture, Rect rect, Rect uv, Rgba8 tint, Alpha alpha) override;
  void image_quad(TextureId texture, const std::array<Vec2, 4>& corners, const std::array<Vec2, 4>& uv, Rgba8 tint,
                  Alpha alpha) override;
  void opaque_quad(TextureId texture, const std::array<Vec2, 4>& corners, const std::array<Vec2, 4>& uv) override;
  void opaque_fill(Rect rect, Rgba8 color) override;
  void push_clip(Rect clip) override;
  void pop_clip() override;
  void text(Vec2 pos, float size, Rgba8 color, std::string_view text) override;
  [[nodiscard]] Vec2 measure(float size, std::string_view text) override;

 private:
  ImDrawList& list_;
  ImFont& font_;
};

/// The draw callback placed before a premultiplied image; the renderer's reset follows it. It
/// calls the hook the renderer installed (none headless).
void premultiplied_blend(const ImDrawList* list, const ImDrawCmd* command);
using BlendHook = void (*)();
void set_premultiplied_blend_hook(BlendHook hook) noexcept;
/// The draw callback placed before an opaque quad, calling the hook the renderer installed (none
/// headless: the quad is then blended, to the same picture).
void unblended(const ImDrawList* list, const ImDrawCmd* command);
void set_unblended_hook(BlendHook hook) noexcept;

}  // namespace vt::ui
