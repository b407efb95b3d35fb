#pragma once
// Optical kerning: the space between neighbouring letters set from the shapes of their outlines.
// Each outline is reduced to a side profile of 28 horizontal bands from one em above the baseline
// to 0.3 em below it; the gap between two neighbours, band by band, is compared with the gap the
// face leaves between two copies of a reference letter, and the first glyph's advance is widened
// or narrowed.
//
// Profiles, reference gaps and the gaps of neighbour pairs are kept process-wide, each behind a
// read-write lock: readers share the lock, a miss is computed without any lock and inserted under
// the write lock, where a value another thread inserted meanwhile wins. Profiles are shared, never
// copied.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "compose/shape.h"
#include "fonts/db.h"
#include "geom/bezpath.h"

namespace vt::compose::optical {

inline constexpr std::size_t k_bands = 28;
/// The profile cache is emptied when an insertion finds it holding this many entries.
inline constexpr std::size_t k_profile_limit = 20000;
/// Likewise the cache of measured neighbour pairs (faces, glyphs, distance).
inline constexpr std::size_t k_pair_limit = 50000;

/// The smallest and largest x of the outline within one band, font units.
struct Band {
  double left = 0;
  double right = 0;
  friend bool operator==(const Band&, const Band&) = default;
};

struct Profile {
  std::array<std::optional<Band>, k_bands> bands{};

  /// The profile of an outline in font units, y down; empty for a bad em, a non-finite box or one
  /// wider or taller than 8 ems.
  [[nodiscard]] static Profile of(const geom::BezPath& outline, double units_per_em);
  /// (mean gap, smallest gap) over the bands where both have ink, the right glyph's origin
  /// `distance` after the left one's; none with fewer than two such bands.
  [[nodiscard]] static std::optional<std::pair<double, double>> gap(const Profile& left, const Profile& right,
                                                                    double distance);
  friend bool operator==(const Profile&, const Profile&) = default;
};

using SharedProfile = std::shared_ptr<const Profile>;

[[nodiscard]] SharedProfile profile_of(const fonts::ScopedFonts& fonts, const fonts::FontFace& face,
                                       std::uint32_t glyph);
/// The number of profiles held.
[[nodiscard]] std::size_t profile_count();

/// The face's reference gap: the self-gap of "n", else "H", else "o"; none when no letter gives a
/// positive finite one.
[[nodiscard]] std::optional<double> reference_gap(const fonts::ScopedFonts& fonts, const fonts::FontFace& face);

/// Whether a character takes part in optical kerning.
[[nodiscard]] bool kernable(char32_t ch);

/// The number of neighbour pairs held.
[[nodiscard]] std::size_t pair_count();

/// Adjusts the advances of one run's glyphs; `tracking` (points) is already in every advance and
/// is taken out of the measurement.
void kern_run(const fonts::ScopedFonts& fonts, std::span<shape::Glyph> glyphs, double tracking);

}  // namespace vt::compose::optical
