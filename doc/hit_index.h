#pragma once
// Which top-level items of a spread a point may hit, so that a hit test looks at the items near the
// point rather than every item of the spread. An index holds, for one hit tolerance, the box in
// spread coordinates of every place each item can be hit at, filed in a grid of cells.
//
// An index is built from a spread value and holds a reference to it. A document changes a spread
// only through `Shared::make_mut`, which copies a value anyone else holds, so the value an index
// holds never changes and an index found for a spread answers for exactly what it holds.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/shared.h"
#include "doc/page.h"
#include "geom/point.h"

namespace vt::doc {

struct Document;

/// Spreads with fewer top-level items are walked without an index: for them a walk costs about
/// what building one does.
inline constexpr std::size_t k_min_indexed_items = 128;

class SpreadHitIndex {
 public:
  /// Indexes `spread` for hit tests with `tolerance` (finite and not negative).
  SpreadHitIndex(base::Shared<Spread> spread, double tolerance);

  [[nodiscard]] const base::Shared<Spread>& spread() const noexcept { return spread_; }
  [[nodiscard]] double tolerance() const noexcept { return tolerance_; }
  /// Sets `out` to the places in the spread's item list of the items that may be hit at `p`, in
  /// ascending order: every item `item_hit` accepts there is among them.
  void candidates(geom::Point p, std::vector<std::uint32_t>& out) const;

  /// How the items were filed: by cell, in the list of those covering many cells, or in the list
  /// of those whose reach could not be bounded and which are tried at every point.
  struct Shape {
    std::size_t columns = 0;
    std::size_t rows = 0;
    std::size_t wide = 0;
    std::size_t unbounded = 0;
  };
  [[nodiscard]] Shape shape() const noexcept;

 private:
  base::Shared<Spread> spread_;
  double tolerance_ = 0.0;
  double x0_ = 0.0, y0_ = 0.0, x1_ = -1.0, y1_ = -1.0;
  double cell_w_ = 0.0, cell_h_ = 0.0;
  std::size_t columns_ = 0, rows_ = 0;
  // Cell k lists cell_items_[cell_start_[k] .. cell_start_[k + 1]).
  std::vector<std::uint32_t> cell_start_;
  std::vector<std::uint32_t> cell_items_;
  std::vector<std::uint32_t> wide_;
  std::vector<std::uint32_t> unbounded_;

  [[nodiscard]] std::size_t column_of(double x) const noexcept;
  [[nodiscard]] std::size_t row_of(double y) const noexcept;
};

/// The index of the document spread for the tolerance, built when the same spread value is asked
/// about a second time and kept for the last few asked about; none the first time, for a spread
/// too small for one, or for a tolerance that is not finite or is negative.
[[nodiscard]] std::shared_ptr<const SpreadHitIndex> spread_hit_index(const base::Shared<Spread>& spread,
                                                                     double tolerance);

/// The front item hit at `p` on the document spread among the items `candidates` places
/// (ascending), as `Document::hit_item` orders and filters them; every item when null.
[[nodiscard]] std::optional<ItemId> front_hit(const Document& d, std::size_t spread_index,
                                              const std::vector<std::uint32_t>* candidates, geom::Point p,
                                              double tolerance);

/// Indexes built by `spread_hit_index` in this process.
[[nodiscard]] std::size_t spread_hit_index_builds() noexcept;

}  // namespace vt::doc
