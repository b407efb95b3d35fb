// The partial update against a fresh full render: on the sample, through random edits (moves by
// fractions of a point, typing into its stories, undoing), the patched texture equals a full render
// of the same region by a renderer of its own within one level per channel.

#include <gtest/gtest.h>

#include <random>

#include "app-ui/tests/canvas_kit.h"
#include "compose/cache.h"
#include "doc/item.h"
#include "engine/compose_seams.h"
#include "render/damage.h"
#include "render/renderer.h"

namespace vt::app_ui::canvas::testing {
namespace {

/// The largest difference of any channel between the texture and a fresh render of its region.
int worst_difference(Canvas& t) {
  const render::TextureState& s = *t.cache().shown;
  const ui::Image& texture = t.pixels();
  const engine::CanvasLayout layout = engine::CanvasLayout::make(*t.active().doc, false);
  std::vector<vt::render::Placed> placed;
  for (const tools::SpreadSlot& slot : layout.slots) placed.push_back({slot.spread, slot.xf});
  const double k = s.ppp * s.zoom;
  vt::render::Renderer fresh;
  const auto image = fresh.render(*t.active().doc, *engine::composer_cache(*t.app().session.cache), placed,
                                  texture.width, texture.height,
                                  geom::Affine{k, 0, 0, k, -s.origin[0] * k, -s.origin[1] * k},
                                  render::screen_options(t.app(), layout, false, s.ppp));
  EXPECT_TRUE(image);
  if (!image) return 256;
  int worst = 0;
  for (std::size_t i = 0; i < texture.rgba.size(); ++i)
    worst = std::max(worst, std::abs(int(texture.rgba[i]) - int(image->pixels[i])));
  return worst;
}

TEST(CanvasTextureMetamorphic, PatchesEqualAFreshRender) {
  Canvas t({.sync = true, .real = true});
  t.rect = ui::Rect{{0.0f, 0.0f}, {480.0f, 360.0f}};
  t.app().canvas_rect = t.rect;
  t.run("file.newSample", Json::object());
  t.view().origin = {20.0, 40.0};
  t.view().zoom = 0.8;
  t.frame();
  ASSERT_TRUE(t.cache().texture);

  std::mt19937 random(20261219);
  const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  int patches = 0;
  for (int step = 0; step < 12; ++step) {
    const doc::Document& d = *t.active().doc;
    std::vector<const doc::Item*> items, texts;
    for (const auto& item : (*d.spreads)[0]->items) {
      items.push_back(&*item);
      if (item->text_frame()) texts.push_back(&*item);
    }
    ASSERT_FALSE(items.empty());
    const int kind = std::uniform_int_distribution<int>(0, 2)(random);
    std::string what;
    if (kind == 0 || texts.empty()) {
      const doc::Item& item = *items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(random)];
      const double dx = uniform(-12.0, 12.0), dy = uniform(-12.0, 12.0);
      what = fmt::format("move {} by {}, {}", item.id.value, dx, dy);
      (void)t.app().run("transform.move", {{"ids", {item.id.value}}, {"dx", dx}, {"dy", dy}});
    } else if (kind == 1) {
      const doc::Item& frame = *texts[std::uniform_int_distribution<std::size_t>(0, texts.size() - 1)(random)];
      const geom::Rect box = vt::render::damage::painted_bounds(frame);
      what = fmt::format("type into {}", frame.id.value);
      if (t.app().run("text.placeCaret", {{"frame", frame.id.value},
                                          {"point", {uniform(box.x0, box.x1), uniform(box.y0, box.y1)}}}))
        (void)t.app().run("text.insert", {{"text", "w"}});
    } else {
      what = "undo";
      (void)t.app().run("edit.undo", Json::object());
    }
    SCOPED_TRACE(what);
    const std::uint64_t before = t.cache().patch_count;
    t.frame();
    patches += int(t.cache().patch_count - before);
    EXPECT_LE(worst_difference(t), 1);
  }
  // Without patches the comparison would check full renders alone.
  EXPECT_GE(patches, 4);
}

}  // namespace
}  // namespace vt::app_ui::canvas::testing
