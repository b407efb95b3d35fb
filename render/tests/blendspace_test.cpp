/*
 * Checks which Pipeline a spread is given and that the choice reaches the pixels. The first two
 * tests build small documents and ask pipeline() directly, without drawing: one varies the
 * spread's own items and the options, the other the parent items a page shows. The last renders
 * the same scene with the blend view off and on and compares single pixels, so it depends on the
 * first image as its reference.
 */
#include <gtest/gtest.h>

#include "render/blendspace.h"
#include "render/color_tables.h"
#include "render/tests/render_fixtures.h"

namespace vt::render {
namespace {

using namespace test;

doc::Item with(doc::Item it, color::BlendMode mode, float opacity = 1) {
  it.blend = mode;
  it.opacity = opacity;
  return it;
}

/// `levels` groups each holding the next, the innermost holding one item at opacity 0.5.
doc::Item nest(int levels) {
  // The item itself is the first level, as the loop starts at 1: nest(64) is the rectangle inside
  // 63 groups, with ids 1000 to 1063.
  doc::Item inner = with(rect_item(1000, {0, 0, 10, 10}, "Red"), color::BlendMode::normal, 0.5f);
  for (int i = 1; i < levels; ++i) inner = group_item(1000 + i, {std::move(inner)});
  return inner;
}

Pipeline of(const doc::Document& d, const RenderOptions& o, doc::SpreadRef ref = doc::SpreadRef::doc_spread(0)) {
  return pipeline(d, ref, o);
}

RenderOptions on() {
  RenderOptions o;
  o.blend_space_view = true;
  return o;
}

TEST(Pipeline, ByTheItemsOfTheSpread) {
  using B = color::BlendMode;
  const auto square = [](std::uint64_t id) { return rect_item(id, {0, 0, 10, 10}, "Red"); };
  doc::Item hidden = with(square(4), B::normal, 0.5f);
  hidden.hidden = true;
  doc::Item nonprinting = with(square(5), B::luminosity);
  nonprinting.nonprinting = true;
  doc::Item knockout = group_item(6, {square(7)});
  knockout.knockout = true;
  struct Case {
    const char* name;
    std::vector<doc::Item> items;
    RenderOptions options;
    Pipeline expect;
  };
  RenderOptions preview = on();
  preview.preview = true;
  RenderOptions hide_3 = on();
  hide_3.hidden_items = {doc::ItemId{3}};
  // Opacity, multiply and knockout call for the CMYK path, while luminosity and hue, even inside a
  // group, turn the whole spread into an RGB proof. Items that are not shown have no say, whether
  // hidden by their own flag, by the options or by preview. The two nesting rows pin the depth
  // limit from both sides: 64 levels still blend in CMYK, 65 do not.
  const Case cases[] = {
      {"opaque", {square(1)}, on(), Pipeline::plain},
      {"half opacity", {with(square(1), B::normal, 0.5f)}, on(), Pipeline::cmyk},
      {"multiply", {with(square(1), B::multiply)}, on(), Pipeline::cmyk},
      {"knockout", {knockout}, on(), Pipeline::cmyk},
      {"luminosity", {with(square(1), B::luminosity)}, on(), Pipeline::rgb_proof},
      {"hue in a group", {group_item(2, {with(square(3), B::hue)})}, on(), Pipeline::rgb_proof},
      {"luminosity in a hidden item", {group_item(2, {with(square(3), B::luminosity)}), hidden}, hide_3, Pipeline::plain},
      {"hidden", {hidden}, on(), Pipeline::plain},
      {"nonprinting under preview", {nonprinting}, preview, Pipeline::plain},
      {"nonprinting without preview", {nonprinting}, on(), Pipeline::rgb_proof},
      {"64 levels", {nest(64)}, on(), Pipeline::cmyk},
      {"65 levels", {nest(65)}, on(), Pipeline::rgb_proof},
      {"option off", {with(square(1), B::luminosity)}, {}, Pipeline::plain},
  };
  for (const auto& c : cases) {
    const doc::Document d = document({spread(1, {page(0, 100, 100)}, c.items)});
    EXPECT_EQ(of(d, c.options), c.expect) << c.name;
  }
  doc::Document d = document({spread(1, {page(0, 100, 100)}, {with(square(1), B::normal, 0.5f)})});
  RenderOptions plate = on();
  plate.plate = 0;
  EXPECT_EQ(of(d, plate), Pipeline::plain);
  // The document has one spread, so index 5 names none; the answer is plain rather than a failure.
  EXPECT_EQ(of(d, on(), doc::SpreadRef::doc_spread(5)), Pipeline::plain);
  // Items of a hidden layer do not count.
  d.layers[0].visible = false;
  EXPECT_EQ(of(d, on()), Pipeline::plain);
  // The layer is shown again first, so that the RGB blend space alone accounts for the next plain
  // result.
  d.layers[0].visible = true;
  d.settings.blend_space = doc::BlendSpace::rgb;
  EXPECT_EQ(of(d, on()), Pipeline::plain);
}

TEST(Pipeline, ParentItemsShownOnThePageCountUnlessOverridden) {
  // The document spread built below has no items of its own, so an rgb_proof result for it can
  // come from this parent item alone.
  doc::Spread parent = spread(50, {page(0, 100, 100)}, {with(rect_item(20, {10, 10, 40, 40}, "Red"), color::BlendMode::luminosity)});
  parent.parent = doc::ParentInfo{"A", "Parent", std::nullopt};
  struct Case {
    std::vector<doc::ItemId> overridden;
    bool show;
    Pipeline expect;
  };
  for (const auto& c : {Case{{}, true, Pipeline::rgb_proof}, Case{{doc::ItemId{20}}, true, Pipeline::plain},
                        Case{{}, false, Pipeline::plain}}) {
    doc::Page p = page(0, 100, 100);
    p.parent = doc::SpreadId{50};
    p.overridden = c.overridden;
    p.show_parent_items = c.show;
    const doc::Document d = document({spread(1, {p}, {})}, {parent});
    EXPECT_EQ(of(d, on()), c.expect) << c.overridden.size() << c.show;
    // Asked for directly, the parent spread counts its own item, whatever the page overrides or
    // hides.
    EXPECT_EQ(of(d, on(), doc::SpreadRef::parent_spread(0)), Pipeline::rgb_proof);
  }
}

TEST(Pipeline, RenderShowsSpreadsThatCannotBeSeparatedAsAnRgbProof) {
  FakeComposer composer;
  compose::cache::Cache cache{composer.seams()};
  Renderer renderer;
  renderer.set_threads(0);
  // Blue is outside the press gamut, so its proof differs from it.
  const auto render = [&](color::BlendMode mode, bool view) {
    const doc::Document d = document({spread(1, {page(0, 20, 10)}, {rect_item(1, {0, 0, 10, 10}, "Blue"),
                                                                    with(rect_item(2, {14, 0, 16, 2}, "Red"), mode)})});
    RenderOptions o;
    o.blend_space_view = view;
    // The shift of 2 puts the 20-wide page at x 2 to 22 of the 30-wide image, and the blue square
    // at 2 to 12. The samples at x 1, 5 and 25 therefore fall before the page, on the blue and
    // past the page, all clear of the blended item at 16 to 18.
    const Placed placed{doc::SpreadRef::doc_spread(0), geom::Affine::translate({2, 0})};
    auto r = renderer.render(d, cache, std::span(&placed, 1), 30, 10, {}, o);
    EXPECT_TRUE(r.has_value());
    return r ? *r : Rendered{};
  };
  const color::ProofSetup setup{{color::ProofTarget::WorkingCmyk{}}, color::Intent::relative_colorimetric, false, std::nullopt};
  const auto proofed = color::active()->proof_lut(setup)->apply8(0, 0, 255);
  const Pixel blue_proof{proofed[0], proofed[1], proofed[2], 255};
  // If the proof left blue unchanged, the comparison below would pass without any proofing having
  // taken place.
  ASSERT_NE(blue_proof, kBlue);
  const Rendered plain = render(color::BlendMode::luminosity, false);
  const Rendered proof = render(color::BlendMode::luminosity, true);
  EXPECT_EQ(at(proof, 5, 5), blue_proof);
  EXPECT_EQ(at(proof, 1, 5), kClear);      // outside the spread: left alone
  EXPECT_EQ(at(proof, 25, 5), at(plain, 25, 5));  // beyond the spread's right edge at 22
  EXPECT_EQ(at(plain, 5, 5), kBlue);
}

}  // namespace
}  // namespace vt::render
