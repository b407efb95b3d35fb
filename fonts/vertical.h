#pragma once
// Metrics for top-to-bottom text and East Asian layout: the ideographic em box and character-face
// box (frames of reference for CJK alignment), and per-glyph vertical origins and advances, for the
// composer and as HarfBuzz callbacks when it shapes vertical runs. Sources, in order: BASE, VORG,
// vmtx, the OS/2 typographic metrics, the cap height, a measured glyph, fixed proportions of the
// em. Missing or inconsistent data never fails: each step falls through to the next.
// All values are font units, y up from the baseline, at the face's variation location.

#include <cstdint>
#include <memory>
#include <optional>

#include "fonts/face.h"
#include "fonts/sfnt.h"

namespace vt::fonts::vertical {

/// Per-request vertical metrics of one face (valid while the face lives).
class VMetrics {
 public:
  explicit VMetrics(const FontFace& face);
  /// VORG's origin; else top side bearing + the glyph's top; else the em box top.
  [[nodiscard]] double origin(std::uint32_t glyph) const;
  /// vmtx's advance height; else one em.
  [[nodiscard]] double advance(std::uint32_t glyph) const;

 private:
  const FontFace* face_;
  std::optional<sfnt::Vmtx> vmtx_;
  std::optional<sfnt::Vorg> vorg_;
  double units_per_em_;
  double em_top_;
};

struct BaseBox {
  std::optional<double> low;
  std::optional<double> high;
};
/// The BASE values of two baseline tags on the horizontal axis, preferring the scripts 'hani',
/// 'kana', 'DFLT' in that order; nothing when the table lists neither tag or no script gives one.
[[nodiscard]] std::optional<BaseBox> base_box(const FontTables& font, std::uint32_t low_tag, std::uint32_t high_tag);

struct EmBoxResult {
  VBox box;
  /// Whether font data decided the box (rather than the fixed 0.88 / −0.12 em).
  bool derived = false;
};
[[nodiscard]] EmBoxResult em_box(const FontFace& face);
[[nodiscard]] VBox icf_box(const FontFace& face);

struct HbFontRelease {
  void operator()(hb_font_t* f) const noexcept { hb_font_destroy(f); }
};
using HbFont = std::unique_ptr<hb_font_t, HbFontRelease>;
/// A HarfBuzz font for shaping vertical runs of the face: its vertical origin and advance
/// callbacks answer from VMetrics (origin x = half the advance; advance negative, as HarfBuzz's y
/// points up), every other callback is the face's own. The face must outlive the font.
[[nodiscard]] HbFont vertical_font(const FontFace& face);

}  // namespace vt::fonts::vertical
