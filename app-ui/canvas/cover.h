#pragma once
// What the canvas texture hides and what it holds, so the canvas fills only what shows. A software
// rasteriser pays for every pixel: the workspace, the pages' shadows and their paper were filled
// across the whole canvas and then covered by the texture's opaque pages, and the texture itself
// was drawn across its empty pasteboard.
//
// The texture is read in square tiles when it is written: a tile is opaque when every one of its
// texels has alpha 255, inked when any texel is not all zero. A patch can only make a tile less
// opaque or more inked than the rest of the tile says, so it is folded in without the rest.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "ui/textures.h"
#include "ui/toolkit.h"

namespace vt::app_ui::canvas::cover {

/// Texels on a tile's side.
inline constexpr std::uint32_t k_tile = 16;

/// The tiles of one texture.
class Cover {
 public:
  /// Read the whole texture anew.
  void scan(const ui::Image& image);
  /// Folds in `patch` written at texel (x, y); nothing when the cover is of another size.
  void patch(const ui::Image& patch, std::uint32_t x, std::uint32_t y);
  /// Forgets the texture: nothing is opaque, everything may be inked.
  void clear() { *this = Cover{}; }

  [[nodiscard]] std::uint32_t width() const noexcept { return width_; }
  [[nodiscard]] std::uint32_t height() const noexcept { return height_; }
  /// Every texel of tiles [x0, x1) × [y0, y1) is opaque (false for an empty or outside range).
  [[nodiscard]] bool opaque(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) const;
  /// The texels, tile aligned, outside which every texel is all zero; none when all are.
  [[nodiscard]] std::optional<std::array<std::uint32_t, 4>> inked() const;
  /// The inked tiles of each row of tiles, [first, last + 1) in texels; none for a row without ink.
  [[nodiscard]] std::vector<std::optional<std::array<std::uint32_t, 2>>> inked_rows() const;

 private:
  std::uint32_t width_ = 0, height_ = 0, columns_ = 0, rows_ = 0;
  std::vector<std::uint8_t> opaque_, inked_;
};

/// How the texture lies on the screen: where texel (0, 0) is and how far one texel moves along
/// each screen axis. Only a texture laid along the axes (a whole number of quarter turns) is one.
struct Placement {
  ui::Vec2 origin;
  /// Screen points per texel along the texture's x and y.
  ui::Vec2 across, down;
  /// From the quad's corners (texels (0, 0), (w, 0), (w, h), (0, h)); none when it is not laid
  /// along the axes.
  [[nodiscard]] static std::optional<Placement> of(const std::array<ui::Vec2, 4>& corners, std::uint32_t width,
                                                   std::uint32_t height);
};

/// The screen rectangle, on whole device pixels at `ppp`, inside `area` that the texture covers
/// with opaque texels, sampled bilinearly: none when some tile of it is not opaque or too little is.
[[nodiscard]] std::optional<ui::Rect> hidden_under(const Cover& cover, const Placement& at, ui::Rect area, float ppp);

/// The screen rectangle, on whole device pixels, outside which the texture draws nothing; none
/// when it draws nothing at all.
[[nodiscard]] std::optional<ui::Rect> drawn_within(const Cover& cover, const Placement& at, float ppp);

/// The fewest device pixels a texel may span for `drawn_bands` to draw in rows.
inline constexpr float k_band_texel = 0.25f;

/// Screen rectangles that do not overlap, on whole device pixels, outside which the texture draws
/// nothing: rows of tiles, each as wide as its ink and its neighbours', so that the pasteboard
/// between spreads is left out. Empty when it draws nothing; the one `drawn_within` rectangle when
/// the texture is shrunk too far on the screen for rows to stay apart.
[[nodiscard]] std::vector<ui::Rect> drawn_bands(const Cover& cover, const Placement& at, float ppp);

/// `area` without `holes`, as rectangles that do not overlap; `area` alone when there are more
/// pieces than `max_pieces`.
[[nodiscard]] std::vector<ui::Rect> without(ui::Rect area, const std::vector<ui::Rect>& holes,
                                            std::size_t max_pieces = 64);

/// Each way of drawing less, on unless turned off: the picture tests and the frame benchmarks draw
/// without them to compare.
struct Cuts {
  /// The fills beneath the opaque pages are left out.
  bool holes = true;
  /// The texture is drawn over them without blending.
  bool unblended = true;
  /// The texture is drawn in rows of tiles rather than one rectangle round all its ink.
  bool bands = true;
};
void set_cuts(Cuts cuts) noexcept;
[[nodiscard]] Cuts cuts() noexcept;
/// Every cut on or off.
void set_enabled(bool on) noexcept;
[[nodiscard]] bool enabled() noexcept;

}  // namespace vt::app_ui::canvas::cover
