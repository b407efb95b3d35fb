// Strokes name their stroke style: drawn after "strokeStyle.delete", an object's stroke and a table's
// cell strokes come out solid, pixel for pixel as solid strokes do, and a new style of the name
// draws them styled again.
#include "base/json.h"

#include <gtest/gtest.h>

#include "compose/cache.h"
#include "compose/entry.h"
#include "engine/session.h"
#include "engine/tests/families/table_kit.h"
#include "render/renderer.h"

namespace vt::engine {
namespace {

using base::json::Value;

/// A 3 × 3 table in a text frame and a box beside it, both stroked 3 pt with `type`.
struct Drawn {
  table_kit::Desk desk{""};
  std::uint64_t box = 0;

  explicit Drawn(const Value& type, bool make_style) {
    desk.caret(0);
    if (make_style) ok("strokeStyle.new", Value{{"name", "Rope"}, {"type", "dash"}, {"pattern", {6, 4}}});
    const auto key = (*desk.session.execute("table.insert", Value{{"rows", 3}, {"cols", 3}}))["table"].get<std::uint64_t>();
    ok("table.setCell", Value{{"table", key}, {"rows", {0, 2}}, {"cols", {0, 2}},
                              {"stroke", {{"weight", 3}, {"color", "[Black]"}, {"type", type}}}});
    box = (*desk.session.execute("frame.create", Value{{"rect", {220, 10, 380, 90}}}))["id"].get<std::uint64_t>();
    ok("object.stroke", Value{{"ids", {box}}, {"swatch", "[Black]"}, {"weight", 3}, {"type", type}});
  }
  void ok(std::string_view id, const Value& params) {
    auto r = desk.session.execute(id, params);
    ASSERT_TRUE(r.has_value()) << id << ": " << r.error().text();
  }
  [[nodiscard]] std::vector<std::uint8_t> pixels() {
    render::Renderer renderer;
    compose::cache::Cache cache{compose::cache_seams()};
    const auto page = renderer.render_page(*desk.session.active()->doc, cache, 0, false, render::RenderOptions{}, 1.0);
    return page ? page->pixels : std::vector<std::uint8_t>{};
  }
};

TEST(StrokeStylesDrawn, DeletedStyleDrawsSolidAndANewOneTakesItBack) {
  const Value style{{"kind", "style"}, {"name", "Rope"}};
  Drawn solid(Value{{"kind", "solid"}}, false);
  Drawn styled(style, true);
  const std::vector<std::uint8_t> plain = solid.pixels();
  const std::vector<std::uint8_t> dashed = styled.pixels();
  ASSERT_FALSE(plain.empty());
  EXPECT_NE(dashed, plain);
  styled.ok("strokeStyle.delete", Value{{"name", "Rope"}});
  EXPECT_EQ(styled.pixels(), plain);
  styled.ok("strokeStyle.new", Value{{"name", "Rope"}, {"type", "dash"}, {"pattern", {6, 4}}});
  EXPECT_EQ(styled.pixels(), dashed);
}

}  // namespace
}  // namespace vt::engine
