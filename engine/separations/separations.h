#pragma once
// The separations of one spread: its print PDF made exactly as the PDF export makes it, rendered
// into one 8-bit coverage raster per ink (the plates), and what the interface asks of them (inks,
// a plate or the composite as pixels, where the total ink exceeds a limit).
//
// `separate` reads only the document value and the composition cache's shared reads, so the
// interface runs it on its separations thread. A `Sheet` holds no reference to the document.
//
// Rendering and measuring plates go through `PlateSeams`; the program's renderer is prepress's.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "color/settings.h"
#include "doc/document.h"
#include "engine/engine_error.h"
#include "pdf/options.h"
#include "prepress/ink.h"

namespace vt::compose::cache {
class Cache;
}
namespace vt::prepress {
class CmsConversion;
}

namespace vt::engine::separations {

/// The resolution range of the preview, pixels per inch.
inline constexpr float k_min_ppi = 9, k_max_ppi = 300;
/// The highlight of pixels over the ink limit, 0xBBGGRR (red 230, green 40, blue 40).
inline constexpr std::uint32_t k_limit_highlight = 0x2828E6;

/// The coverage rasters of one PDF page: 0 no ink, 255 full ink, one byte per pixel row by row.
struct Plates {
  /// Process inks first, then spot inks; one raster per ink of the set, in id order.
  prepress::InkSet inks;
  std::vector<std::vector<std::uint8_t>> rasters;
  std::uint32_t width = 0, height = 0;
  float ppi = 0;
  /// Spot inks past the ones the renderer separates.
  std::vector<std::string> unseparated;
  /// "output intent: {}", the renderer's fallback text, or "device formulas".
  std::string conversion;
  /// The CMYK conversion the plates were simulated with (none for device formulas): the composite's.
  std::shared_ptr<const prepress::CmsConversion> cms;
};

/// Per-ink coverage in percent, in plate order, and the largest total coverage.
struct Stats {
  struct Ink {
    double max = 0, mean = 0, area = 0;
  };
  std::vector<Ink> inks;
  double max_total = 0;
  /// The pixel (column, row) of the largest total; none when there is none.
  std::optional<std::array<std::uint32_t, 2>> max_total_at;
};

/// One pixel's coverage in percent: every ink in plate order, and the total of the chosen inks.
struct Coverage {
  std::vector<float> inks;
  float total = 0;
};

/// The pixels whose total coverage exceeds a limit.
struct Above {
  std::vector<bool> flags;
  std::uint64_t count = 0;
};

/// Every pixel's total ink (all plates' values added) with, for each total, the bounds of the
/// pixels holding it: made once per sheet, so that the pixels over any limit are those reaching
/// `first_over(limit)`, and a new limit finds the pixels that crossed it without a pass over all.
struct InkTotals {
  /// Columns `x0` … `x1` − 1 and rows `y0` … `y1` − 1.
  struct Bounds {
    std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    friend bool operator==(const Bounds&, const Bounds&) = default;
  };
  std::uint32_t width = 0, height = 0;
  /// `width` × `height` totals, row by row.
  std::vector<std::uint32_t> totals;
  /// Indexed by total, up to the largest; empty bounds (`x0` ≥ `x1`) where no pixel holds it.
  std::vector<Bounds> where;

  [[nodiscard]] static InkTotals of(const Plates& plates);
  /// The bounds of the pixels whose total is at least `from` and below `to`; none when no pixel's is.
  [[nodiscard]] std::optional<Bounds> between(std::uint64_t from, std::uint64_t to) const;
};

/// The smallest total whose percent (total × 100 / 255 in double, as a float) is strictly greater
/// than the limit: a limit below 0 counts as 0; past every total (2^32) for a limit that is not
/// finite.
[[nodiscard]] std::uint64_t first_over(float limit);

/// A connected area over the limit, in pixels.
struct Region {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  std::uint64_t pixels = 0;
};

/// The plate renderer and its measurements.
struct PlateSeams {
  /// Page 0 of the PDF at a resolution, converted with the output intent's profile when there is
  /// one and the renderer accepts it (else its own FOGRA39 conversion); the error text on failure.
  std::function<std::expected<Plates, std::string>(std::span<const std::uint8_t> pdf, float ppi,
                                                   const std::optional<color::OutputIntent>& intent)>
      plates;
  /// 3 bytes per pixel.
  std::function<std::vector<std::uint8_t>(const Plates&)> composite;
  std::function<Stats(const Plates&)> stats;
  /// A pixel (column, row) with the inks chosen by index (past the list: chosen; empty: all); none
  /// outside the plates.
  std::function<std::optional<Coverage>(const Plates&, std::uint32_t column, std::uint32_t row,
                                        std::span<const bool> chosen)>
      coverage_at;
  /// Limit in percent.
  std::function<Above(const Plates&, float limit)> above;
  /// Largest first.
  std::function<std::vector<Region>(const Plates&, const Above&)> regions;
  /// Paints the flagged pixels of an RGB image with a 0xBBGGRR colour.
  std::function<void(const Above&, std::span<std::uint8_t> rgb, std::uint32_t color)> paint;
};

/// The renderer the program uses: prepress's plates of page 0 with overprint, the profile given or
/// else the built-in FOGRA39 as the fallback, and its coverage and composite.
[[nodiscard]] std::shared_ptr<const PlateSeams> plate_seams();

struct Options {
  std::optional<double> flatten_ppi;
  bool compress_images = false;
  vt::pdf::Standard standard;
};

/// The separations of one spread.
struct Sheet {
  Plates plates;
  std::size_t spread = 0;
  /// The spread coordinates of the raster's top-left corner.
  std::array<double, 2> origin{};
  std::vector<std::string> warnings;
  /// What measures the plates: the renderer that made them.
  std::shared_ptr<const PlateSeams> seams;

  /// The plate of an ink: the process names in any ASCII case, else a name of the ink set.
  [[nodiscard]] std::optional<std::size_t> ink(std::string_view name) const;
  /// (name, is spot) in plate order.
  [[nodiscard]] std::vector<std::pair<std::string, bool>> inks() const;
  /// RGBA pixels, row by row from the top: a plate as grey (ink dark), or the composite for none or
  /// a plate past the last; with a finite limit shown, `grey_image` with the pixels whose total is
  /// over it in `k_limit_highlight`.
  [[nodiscard]] std::vector<std::uint8_t> image(std::optional<std::size_t> plate, bool show_limit, float limit) const;
  /// `image` of the plate turned grey ((77 R + 150 G + 29 B) / 256): what the limit is shown over.
  [[nodiscard]] std::vector<std::uint8_t> grey_image(std::optional<std::size_t> plate) const;
  /// A pixel's (column, row) in spread points.
  [[nodiscard]] std::array<double, 2> to_spread(double column, double row) const;
};

/// 9 to 300; a resolution that is not finite gives 9.
[[nodiscard]] float clamp_ppi(float ppi);
/// The spread's bounds grown by the document's bleed (negative or non-finite amounts count as 0),
/// outside or inside on each side by the outer pages' sides.
[[nodiscard]] geom::Rect sheet_area(const doc::Document& doc, std::size_t spread);

/// The separations of spread `spread`; the document is not changed. Failures are plain messages.
[[nodiscard]] std::expected<Sheet, EngineError> separate(const doc::Document& doc, compose::cache::Cache& cache,
                                                         std::size_t spread, const Options& options, float ppi,
                                                         std::shared_ptr<const PlateSeams> with = plate_seams());

}  // namespace vt::engine::separations
