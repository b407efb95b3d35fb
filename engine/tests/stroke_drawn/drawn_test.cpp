// Strokes name their stroke style: drawn after "strokeStyle.delete", an object's stroke and a table's
// cell strokes come out solid, pixel for pixel as solid strokes do, and a new style of the name
// draws them styled again.
#include "base/json.h"

#include <gtest/gtest.h>

#include "compose/cache.h"
#include "compose/entry.h"
#include "engine/tests/stroke_drawn/kit.h"
#include "render/renderer.h"

namespace vt::engine {
namespace {

using base::json::Value;
using stroke_drawn_kit::Drawn;

std::vector<std::uint8_t> pixels(const Drawn& drawn) {
  render::Renderer renderer;
  compose::cache::Cache cache{compose::cache_seams()};
  const auto page = renderer.render_page(drawn.doc(), cache, 0, false, render::RenderOptions{}, 1.0);
  return page ? page->pixels : std::vector<std::uint8_t>{};
}

TEST(StrokeStylesDrawn, DeletedStyleDrawsSolidAndANewOneTakesItBack) {
  Drawn solid(Value{{"kind", "solid"}}, false);
  Drawn styled(stroke_drawn_kit::rope(), true);
  const std::vector<std::uint8_t> plain = pixels(solid);
  const std::vector<std::uint8_t> dashed = pixels(styled);
  ASSERT_FALSE(plain.empty());
  EXPECT_NE(dashed, plain);
  styled.ok("strokeStyle.delete", Value{{"name", "Rope"}});
  EXPECT_EQ(pixels(styled), plain);
  styled.ok("strokeStyle.new", stroke_drawn_kit::rope_style());
  EXPECT_EQ(pixels(styled), dashed);
}

}  // namespace
}  // namespace vt::engine
