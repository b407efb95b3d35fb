#pragma once
// Type on a path is composed as one straight line and bent along the frame's path; `PathTextMap`
// maps between that line's coordinates (x along it, y across) and the frame item's own coordinates,
// so that hit tests and carets work on the bent text.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "geom/point.h"
#include "geom/warp.h"

namespace vt::doc {
struct Item;
enum class PathAlign : std::uint8_t;
}

namespace vt::compose {

struct Line;

/// The line y that runs along the path for an alignment: the baseline, baseline − ascent,
/// baseline + descent, or the middle of ascent and descent.
[[nodiscard]] double on_path_y(const Line& line, doc::PathAlign align) noexcept;

class PathTextMap {
 public:
  /// The map of a type-on-a-path frame over its composed lines; none for any other item.
  [[nodiscard]] static std::optional<PathTextMap> make(const doc::Item& item, std::span<const Line> lines);
  PathTextMap(geom::warp::PathWarp warp, double start, double path_y, double baseline)
      : warp_(std::move(warp)), start_(start), path_y_(path_y), baseline_(baseline) {}

  /// The line position of the path's nearest point: (its distance along the path less the start,
  /// the first line's baseline).
  [[nodiscard]] geom::Point to_line(geom::Point p) const;
  /// The path point at x + start moved across the path by y − path_y; the point itself when the
  /// path has no segments.
  [[nodiscard]] geom::Point to_path(geom::Point p) const;

  [[nodiscard]] const geom::warp::PathWarp& warp() const noexcept { return warp_; }
  [[nodiscard]] double start() const noexcept { return start_; }
  /// The line y that lies on the path.
  [[nodiscard]] double path_y() const noexcept { return path_y_; }
  [[nodiscard]] double baseline() const noexcept { return baseline_; }

 private:
  geom::warp::PathWarp warp_;
  double start_ = 0;
  double path_y_ = 0;
  double baseline_ = 0;
};

}  // namespace vt::compose
