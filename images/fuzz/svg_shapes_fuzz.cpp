// The shape reader on arbitrary bytes, under lowered limits: whatever it accepts holds no more
// segments than its budget and no deeper nesting than the elements it may visit.
#include <cstddef>
#include <cstdint>

#include "images/fuzz/limits.h"
#include "images/svg_shapes.h"

namespace {

std::size_t count(const vt::images::svg::Group& g, std::size_t depth, std::size_t& segments) {
  using namespace vt::images::svg;
  std::size_t nodes = 1;
  vt::images::fuzz::check(depth <= 1000);
  for (const Node& n : g.children) {
    if (const auto* p = std::get_if<Path>(&n.kind)) {
      ++nodes;
      for (const auto& el : p->segments.elements())
        if (el.kind != vt::geom::PathElKind::move_to) ++segments;
    } else if (const auto* sub = std::get_if<Group>(&n.kind)) {
      nodes += count(*sub, depth + 1, segments);
    } else {
      ++nodes;
    }
  }
  return nodes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vt::images::svg;
  const ShapeLimits limits{.elements = 5'000, .segments = 20'000};
  const auto tree = shape_tree(std::span(data, size), limits);
  if (!tree) return 0;
  std::size_t segments = 0;
  const std::size_t nodes = count(tree->root, 0, segments);
  vt::images::fuzz::check(segments <= limits.segments);
  vt::images::fuzz::check(nodes <= 2 * limits.elements + 1);
  return 0;
}
