#pragma once
// The planar arrangement of tagged closed paths that the region stage cuts the plane with.
//
// Curves are flattened within `flatten_tolerance`, every point is snapped to an integer grid of
// step `grid`, and the segments are noded by iterated snap rounding with exact integer predicates:
// when the build succeeds no two edges cross, every vertex lies on no edge but its own, and
// coincident pieces of different paths are one edge carrying all their tags. Faces carry the
// winding counts of every path (`Multi`), found by walking across tagged edges from the outside of
// each connected piece. Contours of the faces a predicate selects run with the inside on their
// left as the geometry library measures area, so their orientation follows their nesting depth:
// an outer contour has a positive area, a hole a negative one, an island inside a hole a positive
// one again, whatever the orientation of the input paths.
//
// Work is bounded before and during the sweep: more flattened segments than `max_segments`
// stop the build before any noding, more crossings than `max_crossings` stop it during noding.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "geom/bezpath.h"
#include "geom/point.h"
#include "prepress/flatten/geom/limits.h"

namespace vt::prepress::flatten::geom {

/// The winding counts of all paths around one face: (path index, count) pairs sorted by path
/// index, none with a count of 0. The empty value is the outside of every path.
class Multi {
 public:
  using Pair = std::pair<std::size_t, std::int32_t>;
  Multi() = default;
  /// The unit value of one path: (path, +1), or (path, -1) when not `positive`.
  [[nodiscard]] static Multi unit(std::size_t path, bool positive);
  /// Adds `scale` × `other` in place, dropping the pairs whose sum is 0.
  void add(const Multi& other, std::int32_t scale = 1);
  [[nodiscard]] const std::vector<Pair>& pairs() const noexcept { return pairs_; }
  [[nodiscard]] bool is_empty() const noexcept { return pairs_.empty(); }
  /// The count of `path`, 0 when absent.
  [[nodiscard]] std::int32_t count(std::size_t path) const noexcept;
  [[nodiscard]] std::size_t hash() const noexcept;
  friend bool operator==(const Multi&, const Multi&) = default;

 private:
  std::vector<Pair> pairs_;
};

struct MultiHash {
  std::size_t operator()(const Multi& m) const noexcept { return m.hash(); }
};

/// One input path with the index its edges are tagged with. Open subpaths are read as closed.
struct TaggedPath {
  ::vt::geom::BezPath path;
  std::size_t tag = 0;
};

struct ArrangementOptions {
  /// The snapping grid's step; raised where the input's extent would not fit 2^30 steps.
  double grid = 1e-6;
  /// How far flattened curves may stray from the input curves.
  double flatten_tolerance = 0.01;
  std::size_t max_segments = k_max_sweep_segments;
  std::size_t max_crossings = k_max_sweep_crossings;
};

enum class ArrangementFailure : std::uint8_t {
  /// More flattened segments than the budget; found before the sweep.
  too_many_segments,
  /// More crossings than the budget; found during the sweep.
  too_many_crossings,
  /// Snap rounding kept finding new crossings.
  not_converged,
};

struct ArrangementError {
  ArrangementFailure kind = ArrangementFailure::not_converged;
  /// The segments or crossings counted when the build stopped.
  std::size_t count = 0;
};

/// One edge: its end points and the winding ids (indices into `windings()`) of its two faces.
struct Edge {
  ::vt::geom::Point a, b;
  std::uint32_t left = 0;
  std::uint32_t right = 0;
};

/// One closed contour of a predicate's faces, a move, lines and a close.
struct Contour {
  ::vt::geom::BezPath path;
  /// The contour that immediately encloses this one, an index into the same list.
  std::optional<std::size_t> parent;
  /// The signed area: positive for an outer contour or an island, negative for a hole.
  double area = 0.0;
};

class PlanarArrangement {
 public:
  /// Builds the arrangement of `paths`; fails only on the budget or when snap rounding does not
  /// settle. Non-finite coordinates are the caller's to refuse (they snap to the grid's bounds).
  [[nodiscard]] static std::expected<PlanarArrangement, ArrangementError> build(
      std::span<const TaggedPath> paths, const ArrangementOptions& options);

  /// The distinct winding values of the faces; the outside of everything is id 0, the empty value.
  [[nodiscard]] const std::vector<Multi>& windings() const noexcept { return windings_; }
  /// The edges in a fixed order (by their end points).
  [[nodiscard]] const std::vector<Edge>& edges() const noexcept { return edges_; }
  /// The flattened segments that entered the sweep and the crossings it found.
  [[nodiscard]] std::size_t segment_count() const noexcept { return segment_count_; }
  [[nodiscard]] std::size_t crossing_count() const noexcept { return crossing_count_; }
  [[nodiscard]] double grid() const noexcept { return grid_; }

  /// The contours bounding the union of the faces whose winding `inside` accepts, with their
  /// parents; `inside` is asked once per distinct winding id.
  [[nodiscard]] std::vector<Contour> contours(
      const std::function<bool(std::uint32_t id, const Multi& winding)>& inside) const;

 private:
  struct HalfEdges;
  double grid_ = 1e-6;
  std::size_t segment_count_ = 0;
  std::size_t crossing_count_ = 0;
  std::vector<Multi> windings_;
  std::vector<Edge> edges_;
  // Integer geometry: vertices, per edge its two vertex ids; per half-edge (2e: a→b, 2e+1: b→a)
  // its successor on its face's boundary and its face cycle; per cycle its winding id.
  std::vector<std::pair<std::int64_t, std::int64_t>> vertices_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edge_vertices_;
  std::vector<std::uint32_t> next_;
  std::vector<std::uint32_t> cycle_of_;
  std::vector<std::uint32_t> cycle_winding_;
};

/// The groups of `contours`: each an outer contour (or island) followed by its holes, in order.
[[nodiscard]] std::vector<std::vector<std::size_t>> outer_with_holes(std::span<const Contour> contours);

/// The union of `paths`, each filled under the even-odd rule, as contours oriented by nesting.
[[nodiscard]] std::expected<::vt::geom::BezPath, ArrangementError> even_odd_union(
    std::span<const ::vt::geom::BezPath> paths, const ArrangementOptions& options);

}  // namespace vt::prepress::flatten::geom
