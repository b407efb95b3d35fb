// Regions of arbitrary outlines: coordinates on a coarse lattice, so that coincident, touching and
// collinear edges are the common case. No fault; either an error or regions whose items are
// ascending shape positions and whose areas are finite, at most the shapes' boxes together.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/fault.h"
#include "prepress/flatten/geom/regions.h"

namespace {

using vt::geom::BezPath;
using vt::geom::Point;
namespace fg = vt::prepress::flatten::geom;

// Bytes in order: per element a kind byte (low 3 bits: 0 new shape, 1 move, 2 line, 3 quad, 4 curve,
// 5 close, 6 new clip, 7 clip the current shape with the clip named by the next byte), then its
// points, each two bytes on a lattice of 0.25.
struct Reader {
  const std::uint8_t* data;
  std::size_t size, at = 0;
  bool done() const { return at >= size; }
  std::uint8_t byte() { return at < size ? data[at++] : 0; }
  Point point() {
    double x = byte() * 0.25, y = byte() * 0.25;
    return {x, y};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  std::vector<fg::Shape> shapes;
  std::vector<fg::ClipPath> clips;
  BezPath* current = nullptr;  // reset whenever its list grows
  while (!in.done()) {
    std::uint8_t kind = in.byte();
    switch (kind & 7u) {
      case 0:
        shapes.push_back({BezPath{}, {}, (kind & 8u) ? fg::FillRule::even_odd : fg::FillRule::non_zero});
        current = &shapes.back().path;
        break;
      case 6:
        clips.push_back({BezPath{}, (kind & 8u) ? fg::FillRule::even_odd : fg::FillRule::non_zero});
        current = &clips.back().path;
        break;
      case 7:
        if (!shapes.empty()) shapes.back().clips.push_back(in.byte() % 4u);
        break;
      default:
        if (current == nullptr) break;
        if ((kind & 7u) == 1) current->move_to(in.point());
        else if ((kind & 7u) == 2) current->line_to(in.point());
        else if ((kind & 7u) == 3) {
          Point c = in.point();
          current->quad_to(c, in.point());
        } else if ((kind & 7u) == 4) {
          Point c1 = in.point(), c2 = in.point();
          current->curve_to(c1, c2, in.point());
        } else {
          current->close_path();
        }
        break;
    }
  }
  auto regions = fg::regions_with(shapes, clips, 0.01, {.max_segments = 2048, .max_crossings = 4096});
  if (!regions) {
    VT_CHECK(!regions.error().message().empty(), "every error has a text");
    return 0;
  }
  double boxes = 0.0;
  for (const auto& s : shapes)
    if (auto b = s.path.bounding_box()) boxes += (b->width() + 1.0) * (b->height() + 1.0);
  double total = 0.0;
  for (const auto& r : *regions) {
    VT_CHECK(!r.items.empty(), "a region is covered by some shape");
    for (std::size_t i = 0; i < r.items.size(); ++i) {
      VT_CHECK(r.items[i] < shapes.size(), "items are shape positions");
      VT_CHECK(i == 0 || r.items[i - 1] < r.items[i], "items ascend");
    }
    VT_CHECK(std::isfinite(r.area) && r.area >= 0.0, "areas are finite");
    total += r.area;
  }
  VT_CHECK(total <= boxes + 1.0, "the regions lie within the shapes' boxes");
  return 0;
}
