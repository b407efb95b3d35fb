#pragma once
// Ink coverage of a page's plates: every ink and the total at a pixel, statistics per ink and of
// the total, the pixels whose total exceeds a limit with their 4-connected regions, and the paint
// that marks them. Values are plate bytes (0 no ink, 255 full ink); percent is v × 100 / 255.
//
// The chosen inks of a query are booleans by ink id: an ink past the end of the list is chosen, so
// an empty list chooses every ink. Plates shorter than the pixel count contribute where they have
// values.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vt::prepress {

/// The planes of a separation, one per ink in id order, `width` × `height` bytes each row by row.
struct Planes {
  std::span<const std::vector<std::uint8_t>> planes;
  std::uint32_t width = 0, height = 0;
  [[nodiscard]] std::size_t pixels() const { return static_cast<std::size_t>(width) * height; }
};

[[nodiscard]] float percent(std::uint64_t value);
[[nodiscard]] bool chosen(std::span<const bool> list, std::size_t ink);

struct Coverage {
  /// Every plate, chosen or not.
  std::vector<float> inks;
  /// The chosen plates' sum.
  float total = 0;
};

struct InkStats {
  float max = 0, mean = 0, area = 0;
  friend bool operator==(const InkStats&, const InkStats&) = default;
};

struct Stats {
  std::vector<InkStats> inks;
  float max_total = 0;
  /// (column, row) of the first pixel holding the largest total; none without pixels.
  std::optional<std::array<std::uint32_t, 2>> max_total_at;
  float mean_total = 0;
};

struct CoverageRegion {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  /// Saturating at the largest 32-bit value.
  std::uint32_t pixels = 0;
  friend bool operator==(const CoverageRegion&, const CoverageRegion&) = default;
};

inline constexpr std::size_t k_max_regions = 256;

struct Above {
  std::vector<std::uint8_t> over;
  std::uint64_t pixels = 0;
  std::uint32_t width = 0, height = 0;

  /// The 4-connected regions of the set flags, largest first (equal sizes in row-scan order), at
  /// most k_max_regions; none when the flags do not cover width × height.
  [[nodiscard]] std::vector<CoverageRegion> regions() const;
  /// Sets the flagged pixels of an RGB image to `rgb`, pairing pixels and flags up to the shorter.
  void paint(std::span<std::uint8_t> image, const std::array<std::uint8_t, 3>& rgb) const;
};

/// A vector of `n` copies of `value`; none when it cannot be allocated.
template <class T>
[[nodiscard]] std::optional<std::vector<T>> filled(std::size_t n, T value) {
  try {
    return std::vector<T>(n, value);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }
}

/// None outside the planes.
[[nodiscard]] std::optional<Coverage> coverage_at(const Planes& p, std::uint32_t column, std::uint32_t row,
                                                  std::span<const bool> chosen);
/// The chosen plates' sum per pixel, saturating; empty when it cannot be allocated.
[[nodiscard]] std::vector<std::uint32_t> totals(const Planes& p, std::span<const bool> chosen);
[[nodiscard]] Stats stats(const Planes& p, std::span<const bool> chosen);
/// A pixel is over when its total's percent is strictly greater than the limit; a negative limit
/// counts as 0 and one that is not finite as the largest float.
[[nodiscard]] Above above(const Planes& p, std::span<const bool> chosen, float limit);

}  // namespace vt::prepress
