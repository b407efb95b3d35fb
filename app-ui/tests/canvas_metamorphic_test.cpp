// The partial update against a fresh full render: on the sample, through random edits (moves by
// fractions of a point, typing, restyling stretches of its stories, stroking and grouping, effects,
// stroke weights, undoing), the patched texture equals a full render of the same region by a
// renderer of its own, byte for byte.

#include <gtest/gtest.h>

#include <array>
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

// What a step does to the sample: the edits a user makes most, and those that leave the hard
// states behind (several runs of different formatting in one frame, stroked members inside groups,
// shadows, feathers and transparency whose painted area reaches past the item).
enum class Edit { move, type, undo, restyle, group_stroked, effect, stroke_weight };
constexpr Edit k_edits[] = {Edit::move,          Edit::type,   Edit::undo,         Edit::restyle,
                            Edit::group_stroked, Edit::effect, Edit::stroke_weight};

/// The sample on a 480 × 360 canvas at zoom 0.8, its texture rendered by the program's renderer at
/// typical quality, which draws effects.
void show_sample(Canvas& t) {
  t.app().state.display_quality = state::DisplayQuality::typical;
  t.rect = ui::Rect{{0.0f, 0.0f}, {480.0f, 360.0f}};
  t.app().canvas_rect = t.rect;
  t.run("file.newSample", Json::object());
  t.view().origin = {20.0, 40.0};
  t.view().zoom = 0.8;
}

// The number of frames patched rather than rendered whole.
int random_edits(std::uint32_t seed) {
  Canvas t({.sync = true, .real = true});
  show_sample(t);
  t.frame();
  EXPECT_TRUE(t.cache().texture);
  if (!t.cache().texture) return 0;

  std::mt19937 random(seed);
  const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  const auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  int patches = 0;
  for (int step = 0; step < 24; ++step) {
    const doc::Document& d = *t.active().doc;
    std::vector<const doc::Item*> items, texts;
    for (const auto& item : (*d.spreads)[0]->items) {
      items.push_back(&*item);
      if (item->text_frame()) texts.push_back(&*item);
    }
    EXPECT_FALSE(items.empty());
    if (items.empty()) return patches;
    Edit edit = k_edits[below(std::size(k_edits))];
    if (texts.empty() && (edit == Edit::type || edit == Edit::restyle)) edit = Edit::move;
    const doc::Item& item = *items[below(items.size())];
    const doc::Item& frame = texts.empty() ? item : *texts[below(texts.size())];
    std::string what;
    switch (edit) {
      case Edit::move: {
        const double dx = uniform(-12.0, 12.0), dy = uniform(-12.0, 12.0);
        what = fmt::format("move {} by {}, {}", item.id.value, dx, dy);
        (void)t.app().run("transform.move", {{"ids", {item.id.value}}, {"dx", dx}, {"dy", dy}});
        break;
      }
      case Edit::type: {
        const geom::Rect box = vt::render::damage::painted_bounds(frame);
        what = fmt::format("type into {}", frame.id.value);
        if (t.app().run("text.placeCaret", {{"frame", frame.id.value},
                                            {"point", {uniform(box.x0, box.x1), uniform(box.y0, box.y1)}}}))
          (void)t.app().run("text.insert", {{"text", "w"}});
        break;
      }
      case Edit::undo:
        what = "undo";
        (void)t.app().run("edit.undo", Json::object());
        break;
      case Edit::restyle: {
        // A stretch of the story gets a size, weight, shift or colour of its own.
        const doc::StoryId story = frame.text_frame()->story;
        const std::size_t len = d.story(story)->len();
        const std::size_t a = below(len + 1), b = below(len + 1);
        const Json looks[] = {{{"size", uniform(6.0, 30.0)}}, {{"fontStyle", "Bold"}},
                              {{"baselineShift", uniform(-6.0, 6.0)}}, {{"fill", "Red"}, {"tracking", 200}}};
        const Json& look = looks[below(std::size(looks))];
        what = fmt::format("format {}..{} of {} with {}", a, b, frame.id.value, look.dump());
        if (t.app().run("text.select", {{"story", story.value}, {"anchor", a}, {"focus", b}}))
          (void)t.app().run("type.char", {{"attrs", look}});
        break;
      }
      case Edit::group_stroked: {
        const doc::Item& other = *items[below(items.size())];
        const double weight = uniform(0.5, 9.0);
        what = fmt::format("stroke {} and {} at {} and group them", item.id.value, other.id.value, weight);
        Json ids = Json::array({item.id.value});
        if (other.id != item.id) ids.push_back(other.id.value);
        if (t.app().run("object.stroke", {{"ids", ids}, {"weight", weight}}) && ids.size() == 2)
          (void)t.app().run("object.group", {{"ids", ids}});
        break;
      }
      case Edit::stroke_weight: {
        // Wider or narrower, in whole and half points, the stroke reaching past the last patch.
        const double weight = double(below(25)) / 2.0;
        what = fmt::format("stroke weight of {} to {}", item.id.value, weight);
        (void)t.app().run("object.stroke", {{"ids", {item.id.value}}, {"weight", weight}});
        break;
      }
      case Edit::effect: {
        const Json effects[] = {
            Json{{"command", "object.dropShadow"},
                 {"params", {{"ids", {item.id.value}}, {"on", true}, {"distance", uniform(2.0, 20.0)},
                             {"size", uniform(0.0, 12.0)}}}},
            Json{{"command", "object.feather"}, {"params", {{"ids", {item.id.value}}, {"width", uniform(1.0, 15.0)}}}},
            Json{{"command", "object.outerGlow"},
                 {"params", {{"ids", {item.id.value}}, {"on", true}, {"size", uniform(0.0, 20.0)},
                             {"spread", uniform(0.0, 100.0)}}}},
            Json{{"command", "object.dropShadow"},
                 {"params", {{"ids", {item.id.value}}, {"on", true}, {"angle", uniform(-180.0, 180.0)},
                             {"distance", uniform(0.0, 30.0)}}}},
            Json{{"command", "object.opacity"}, {"params", {{"ids", {item.id.value}}, {"opacity", uniform(0.1, 0.9)}}}},
        };
        const Json& effect = effects[below(std::size(effects))];
        what = fmt::format("{} {}", effect["command"].get<std::string>(), effect["params"].dump());
        if (auto r = t.app().run(effect["command"].get<std::string>(), effect["params"]); !r) what += " refused: " + r.error();
        break;
      }
    }
    SCOPED_TRACE(what);
    const std::uint64_t before = t.cache().patch_count;
    t.frame();
    patches += int(t.cache().patch_count - before);
    EXPECT_EQ(worst_difference(t), 0);
    if (::testing::Test::HasFailure()) return patches;
  }
  return patches;
}

TEST(CanvasTextureMetamorphic, AnEllipseWhoseStrokeWidensPatchesExactly) {
  // An ellipse stroked at 4 points, then at 9: its new edge is cut by the patch's sides.
  Canvas t({.sync = true, .real = true});
  show_sample(t);
  for (const std::array<double, 4> rect : {std::array<double, 4>{70.3, 90.6, 231.1, 170.2},
                                           std::array<double, 4>{301.7, 35.2, 352.9, 151.4}}) {
    SCOPED_TRACE(fmt::format("{}", rect[0]));
    const Json made = t.run("frame.create", {{"spread", 0}, {"rect", {rect[0], rect[1], rect[2], rect[3]}}, {"shape", "ellipse"}});
    t.run("object.stroke", {{"ids", {made["id"]}}, {"weight", 4}, {"swatch", "[Black]"}});
    t.frame();
    const std::uint64_t before = t.cache().patch_count;
    t.run("object.stroke", {{"ids", {made["id"]}}, {"weight", 9}});
    t.frame();
    EXPECT_EQ(t.cache().patch_count, before + 1);
    EXPECT_EQ(worst_difference(t), 0);
  }
}

TEST(CanvasTextureMetamorphic, APatchCuttingAFlatEdgeDrawsItAsTheFullRenderDoes) {
  // Nearly level lines across the canvas, and a small frame made over each: the patch's sides cut
  // the line, which the renderer samples alike only where its runs of columns begin.
  for (const double rise : {0.7, 3.1, 9.4}) {
    SCOPED_TRACE(rise);
    Canvas t({.sync = true, .real = true});
    show_sample(t);
    const Json line = t.run("line.create", {{"spread", 0}, {"a", {-30.0, 120.3}}, {"b", {640.0, 120.3 + rise}}});
    t.run("object.stroke", {{"ids", {line["id"]}}, {"weight", 1.5}, {"swatch", "[Black]"}});
    t.frame();
    for (const double x : {101.3, 187.9, 254.2}) {
      const std::uint64_t before = t.cache().patch_count;
      t.run("frame.create", {{"spread", 0}, {"rect", {x, 110.2, x + 13.7, 131.9}}});
      t.frame();
      EXPECT_EQ(t.cache().patch_count, before + 1);
      EXPECT_EQ(worst_difference(t), 0) << x;
    }
  }
}

TEST(CanvasTextureMetamorphic, EffectsReachingPastTheItemPatchAsAFreshRenderDrawsThem) {
  // A filled frame whose shadow is moved, grown and turned, given a glow and a feather, then the
  // steps undone and redone: each one after the first a patch, its pixels those of a fresh render.
  Canvas t({.sync = true, .real = true});
  show_sample(t);
  const Json made = t.run("frame.create", {{"spread", 0}, {"rect", {140.3, 120.6, 201.1, 161.2}}});
  t.run("object.fill", {{"ids", {made["id"]}}, {"swatch", "[Black]"}});
  t.frame();
  const Json ids = {made["id"]};
  struct Step {
    const char* command;
    Json params;
    bool patched = true;
  };
  const Step steps[] = {
      // The spread's first transparency blends all of it in the document's blending space.
      {"object.dropShadow", {{"ids", ids}, {"on", true}, {"distance", 6}, {"size", 4}}, false},
      {"object.dropShadow", {{"ids", ids}, {"on", true}, {"distance", 21.5}}},
      {"object.dropShadow", {{"ids", ids}, {"on", true}, {"size", 13.3}, {"angle", -37}, {"spread", 40}}},
      {"object.outerGlow", {{"ids", ids}, {"on", true}, {"size", 17}, {"spread", 20}}},
      {"object.feather", {{"ids", ids}, {"width", 9}}},
      {"object.innerShadow", {{"ids", ids}, {"on", true}, {"distance", 5}, {"angle", 60}}},
      {"edit.undo", Json::object()},
      {"edit.undo", Json::object()},
      {"edit.undo", Json::object()},
      {"edit.redo", Json::object()},
      {"edit.redo", Json::object()},
      {"object.dropShadow", {{"ids", ids}, {"on", false}}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(fmt::format("{} {}", step.command, step.params.dump()));
    t.run(step.command, step.params);
    const std::uint64_t before = t.cache().patch_count;
    t.frame();
    EXPECT_EQ(t.cache().patch_count, before + (step.patched ? 1 : 0));
    EXPECT_EQ(worst_difference(t), 0);
  }
}

TEST(CanvasTextureMetamorphic, PatchesEqualAFreshRender) {
  int patches = 0;
  for (const std::uint32_t seed : {20261219u, 7u, 1103u, 424242u}) {
    SCOPED_TRACE(fmt::format("seed {}", seed));
    patches += random_edits(seed);
  }
  // Without patches the comparison would check full renders alone.
  EXPECT_GE(patches, 12);
}

}  // namespace
}  // namespace vt::app_ui::canvas::testing
