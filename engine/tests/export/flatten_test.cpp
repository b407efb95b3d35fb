// The passes that prepare a copy of the document for PDF: rasters checked against the renderer's
// own pixels of the same region, composed text lines around wrapped items, parent items rasterised
// page by page, drop-shadow masks, the pixel budgets, and the counts the export reports.

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "base/fault.h"
#include "color/swatch.h"
#include "compose/composed.h"
#include "doc/page.h"
#include "doc/story.h"
#include "engine/cmd/export/flatten.h"
#include "engine/cmd/export/pdf.h"
#include "engine/tests/export/export_kit.h"
#include "images/codec.h"
#include "render/renderer.h"

namespace vt::engine::export_kit {
namespace {

namespace flatten = cmd::export_::flatten;
namespace pdf = cmd::export_::pdf;

/// Every composed line of the story: frame, text range and baseline.
std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, double>> lines(Stage& s, const doc::Document& d,
                                                                                    doc::StoryId story) {
  // Two results compare equal only when each line sits in the same frame, covers the same
  // characters and has exactly the same baseline, so a line that moved, broke elsewhere or shifted
  // by a fraction of a point shows up.
  std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, double>> out;
  const auto composed = s.cache().get(d, story, compose::cache::ShownOn::none());
  for (const compose::FrameText& frame : composed->frames)
    for (const compose::Line& line : frame.lines) out.emplace_back(frame.frame.value, line.start, line.end, line.baseline);
  return out;
}

/// The top-level items of a spread.
std::vector<const doc::Item*> items(const doc::Document& d, std::size_t spread) {
  // The pointers lead into the document's shared items, so the document has to outlive the list;
  // callers pass a named document and never a temporary. The order is the spread's own, bottom
  // item first.
  std::vector<const doc::Item*> out;
  for (const auto& item : (*d.spreads)[spread]->items) out.push_back(&*item);
  return out;
}

const doc::Asset& asset_of(const doc::Document& d, const doc::Item& item) {
  // Checked before the dereference below, because an item without a graphic gives a null pointer
  // here.
  VT_CHECK(item.graphic() != nullptr, "a picture item");
  return *d.assets->at(item.graphic()->asset);
}

// How far a raster's region reaches past the item's bounds on each side: room for its effects, its
// stroke and `extra` points. Pictures from the flattener are checked with an extra of 1, shadow
// masks with 2.
double margin(const doc::Item& item, double extra) {
  return render::effect_outset(item) + item.stroke->extent() + extra;
}

/// The document flattened at `ppi`, which must rasterise `count` regions.
doc::Document flattened(Stage& s, const doc::Document& input, double ppi, std::uint64_t count) {
  // A pass without a document is reported as a failure and answered with the input itself, so the
  // calling test goes on to its own checks instead of dereferencing an empty optional.
  auto pass = flatten::flatten(input, s.cache(), ppi);
  EXPECT_TRUE(pass.doc);
  EXPECT_EQ(pass.count, count);
  return pass.doc ? std::move(*pass.doc) : input;
}

constexpr std::string_view k_words =
    "Text set around the picture keeps its lines when the picture is flattened, because something still "
    "pushes it away from the place where the picture was. Every line must stay where it was. ";

/// A story from a frame on page 1 into a frame on page 2: the first frame and the story.
std::pair<doc::ItemId, doc::StoryId> threaded_story(Stage& s) {
  // Threading goes through the session's command, so the story runs on from the first frame into
  // one on the second spread. Tests can then see on page 2 whether a pass on page 1 disturbed the
  // text flow.
  const auto [first, story] = s.text(0, {20, 20, 280, 120}, std::string(k_words) + std::string(k_words));
  EXPECT_TRUE(s.session.execute("text.thread", Value{{"from", first.value}, {"rect", Value::array({20, 20, 280, 380})},
                                                     {"spread", 1}}));
  return {first, story};
}

// The shadow's share is what has to lie over the item's own coverage to give the combined one:
// shadow = 255 * (with - without) / (255 - without), rounded. With 150 and 100 that is 255 * 50 /
// 155 = 82.3, so 82.
TEST(Flatten, ShadowCoverageRoundsTheShadowsOwnOpacity) {
  struct Case {
    int with, without, shadow;
  };
  // The edges of that formula: a full `without` of 255 would divide by zero and gives 0, a `with`
  // below `without` would be negative and gives 0 as well, and 255 over 254 comes to the full 255.
  constexpr Case cases[] = {{200, 255, 0}, {128, 0, 128}, {100, 150, 0}, {150, 100, 82},
                            {255, 128, 255}, {0, 0, 0},   {255, 0, 255}, {255, 254, 255}};
  for (const Case& c : cases)
    EXPECT_EQ(flatten::shadow_coverage(std::uint8_t(c.with), std::uint8_t(c.without)), c.shadow)
        << c.with << ", " << c.without;
}

TEST(Flatten, PixelSizesStayWithinTheirBudgets) {
  using flatten::PixelSize;
  // The rectangle starts at (10, 20) rather than at the origin, so a size taken from the far
  // corner instead of from the width and height would not match.
  const auto size = [](double w, double h, double scale, std::uint64_t budget) {
    return flatten::pixel_size(geom::Rect{10, 20, 10 + w, 20 + h}, scale, budget);
  };
  // 80 million pixels just fit. Sides round up to whole pixels before they are held against the
  // budget, so half a point more makes 10,001 rows and 80,008,000 pixels, which is refused.
  EXPECT_EQ(size(8000, 10000, 1, flatten::k_flatten_budget), (PixelSize{8000, 10000}));
  EXPECT_EQ(size(8000, 10000.5, 1, flatten::k_flatten_budget), std::nullopt);
  // The budget of a single item is smaller: 60 million pixels fit, and a hundredth of a point more
  // adds a whole row of 6,000.
  EXPECT_EQ(size(6000, 10000, 1, flatten::k_item_budget), (PixelSize{6000, 10000}));
  EXPECT_EQ(size(6000, 10000.01, 1, flatten::k_item_budget), std::nullopt);
  // 1000 * 300 / 72 is 4166.67, rounded up to 4167 on both sides; 17.4 million pixels are well
  // within the budget.
  EXPECT_EQ(size(1000, 1000, 300.0 / 72, flatten::k_item_budget), (PixelSize{4167, 4167}));
  // The widest side the renderer draws, and sides past it that a 32-bit cast would wrap.
  EXPECT_EQ(size(render::kMaxSide, 1, 1, flatten::k_flatten_budget), (PixelSize{render::kMaxSide, 1}));
  // The side limit holds apart from the pixel budget: half a point more rounds up to one pixel
  // past the widest side.
  EXPECT_EQ(size(render::kMaxSide + 0.5, 1, 1, flatten::k_flatten_budget), std::nullopt);
  EXPECT_EQ(size(5e9, 1e-9, 1, flatten::k_flatten_budget), std::nullopt);
  // Scaling overflows a double to infinity here, and the next two calls bring in an infinite width
  // and a NaN scale. None of them may reach a conversion to an integer, which is undefined for
  // such values, so the answer has to be no size.
  EXPECT_EQ(size(1e300, 1e300, 1e300, flatten::k_flatten_budget), std::nullopt);
  EXPECT_EQ(size(INFINITY, 1, 1, flatten::k_flatten_budget), std::nullopt);
  EXPECT_EQ(size(10, 10, NAN, flatten::k_flatten_budget), std::nullopt);
  // An empty rectangle still gets one pixel each way, so a raster never has a zero side.
  EXPECT_EQ(size(0, 0, 1, flatten::k_flatten_budget), (PixelSize{1, 1}));
}

TEST(Flatten, HalfOpaqueItemIsTheRenderersPixelsOverItsBackdrop) {
  Stage s(1);
  // A tinted backdrop over the whole page lies under the half-opaque item, so the picture has to
  // hold the blend of both and not the item alone. The backdrop is opaque and stays an ordinary
  // item.
  s.rect(0, {0, 0, 300, 400}, [](doc::Item& i) { i.fill.make_mut().tint = 0.3f; });
  const doc::ItemId half = s.rect(0, {50, 60, 150.5, 170}, [](doc::Item& i) {
    i.opacity = 0.5f;
    i.fill.make_mut().swatch = "[Registration]";
  });
  const doc::Document input = s.doc();
  const auto pass = flatten::flatten(input, s.cache(), 150);
  ASSERT_TRUE(pass.doc);
  EXPECT_EQ(pass.count, 1u);
  EXPECT_TRUE(pass.too_large.empty());
  const auto out = items(*pass.doc, 0);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0]->id, (*input.spreads)[0]->items[0]->id);
  ASSERT_TRUE(out[1]->graphic());
  const doc::Asset& picture = asset_of(*pass.doc, *out[1]);
  // The flattener names a picture after the picture's own asset id, while the effects pass names
  // it after the item it replaces.
  EXPECT_EQ(picture.name, fmt::format("flattened-{}.png", picture.id.value));
  EXPECT_EQ(picture.mime, "image/png");

  // The same region drawn from the input document by the renderer, as output.
  const doc::Item& item = *input.item(half);
  // The region is worked out here independently of the flattener: the item's bounds grown by the
  // margin, then multiplied by 150 / 72 and rounded up to whole pixels.
  const double m = margin(item, 1), scale = 150.0 / 72;
  const geom::Rect region{50 - m, 60 - m, 150.5 + m, 170 + m};
  const auto w = std::uint32_t(std::ceil(scale * region.width())), h = std::uint32_t(std::ceil(scale * region.height()));
  EXPECT_EQ(picture.pixels, (std::array<std::uint32_t, 2>{w, h}));
  render::Renderer renderer;
  render::RenderOptions options;
  options.preview = true;
  // Maps the region's top left corner to pixel (0, 0): a spread point x lands at scale * (x -
  // region.x0), and y likewise.
  const render::Placed placed{doc::SpreadRef::doc_spread(0),
                              geom::Affine{scale, 0, 0, scale, -scale * region.x0, -scale * region.y0}};
  const auto expected = renderer.render(input, s.cache(), std::span(&placed, 1), w, h, {}, options);
  ASSERT_TRUE(expected);
  // The same pixels, however hard the writer worked at the file's size.
  const auto got_pixels = images::codec::decode(*picture.bytes, images::codec::Target::rgba8);
  const auto want_pixels = images::codec::decode(expected->to_png(), images::codec::Target::rgba8);
  ASSERT_TRUE(got_pixels && want_pixels);
  EXPECT_EQ(got_pixels->data, want_pixels->data);
  // Placed so that its first pixel sits at the region's corner and its last at the far one.
  const doc::Graphic& g = *out[1]->graphic();
  // The graphic is measured in pixels and its matrix scales it back to exactly the region in
  // points. As the pixel count was rounded up, a pixel is slightly smaller than 72 / 150 pt: a
  // region 102.5 pt wide takes 214 pixels of 0.479 pt.
  EXPECT_EQ(g.size, (std::array<double, 2>{double(w), double(h)}));
  EXPECT_DOUBLE_EQ(g.xf.e, region.x0);
  EXPECT_DOUBLE_EQ(g.xf.f, region.y0);
  EXPECT_DOUBLE_EQ(g.xf.a * w, region.width());
  EXPECT_DOUBLE_EQ(g.xf.d * h, region.height());
  EXPECT_EQ(out[1]->layer, item.layer);

  // Only flattening rasterises it: an opacity is no effect.
  EXPECT_FALSE(flatten::rasterize_effects(input, s.cache(), {}).doc);
  // The whole list of warnings is compared, so this also shows that the export adds no other
  // warning for this document.
  s.step("file.exportPdf", Value{{"flatten", "medium"}, {"created", 0}},
         Value{{"at", Value{{"/warnings", Value::array({"transparency flattened: 1 region(s) rasterised"})}}}});
}

TEST(Flatten, NothingToFlattenStillCopiesAndCountsNothing) {
  Stage s(2);
  s.rect(0, {10, 10, 50, 50});
  const doc::Document input = s.doc();
  // Flattening answers with a document even when nothing was transparent, so the count is what
  // tells whether anything happened. The two passes checked below answer with no document instead.
  const auto pass = flatten::flatten(input, s.cache(), 300);
  ASSERT_TRUE(pass.doc);
  EXPECT_EQ(pass.count, 0u);
  // The copy shares the input's spreads rather than holding equal ones, so an untouched document
  // costs no duplicate items.
  EXPECT_TRUE(pass.doc->spreads.same_object(input.spreads));
  EXPECT_FALSE(flatten::rasterize_effects(input, s.cache(), {}).doc);
  EXPECT_FALSE(flatten::rasterize_layered(input).value().doc);
  EXPECT_TRUE(flatten::shadow_masks(input, s.cache(), 300).empty());
}

TEST(Flatten, WrappedItemLeavesItsStandInSoTheTextKeepsItsLines) {
  Stage s(1);
  std::string text;
  for (int i = 0; i < 4; ++i) text += k_words;
  const auto [frame, story] = s.text(0, {20, 20, 280, 380}, text);
  // Half opacity makes the item a case for the flattener, and the wrap makes the text under it
  // depend on its outline. Replacing it by a plain picture would lose the second.
  const doc::ItemId wrapped = s.rect(0, {90, 100, 210, 200}, [](doc::Item& i) {
    i.opacity = 0.5f;
    i.wrap.make_mut().mode = doc::WrapMode::bounding_box;
  });
  const doc::Document input = s.doc();
  const auto before = lines(s, input, story);

  const doc::Document flat = flattened(s, input, 72, 1);
  const auto out = items(flat, 0);
  // The frame, then the stand-in with the item's id, then the picture directly above it.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0]->id, frame);
  EXPECT_EQ(out[1]->id, wrapped);
  EXPECT_TRUE(out[1]->nonprinting);
  EXPECT_EQ(out[1]->wrap->mode, doc::WrapMode::bounding_box);
  ASSERT_TRUE(out[2]->graphic());
  // The picture takes up more room than the item because of its margin, so a wrap of its own would
  // push the text further than the item did.
  EXPECT_EQ(out[2]->wrap->mode, doc::WrapMode::none);
  EXPECT_EQ(lines(s, flat, story), before);

  // Without the stand-in the text would close over the place: the lines would not be the same.
  doc::Document bare = flat;
  ASSERT_TRUE(bare.remove_item(wrapped));
  EXPECT_NE(lines(s, bare, story), before);

  // The effects pass keeps wraps the same way.
  s.change([&](doc::Document& d) {
    // With the opacity back at 1 the shadow is the one thing left to rasterise, which the effects
    // pass acts on; opacity alone would not make it do so.
    d.update_item(wrapped, [](doc::Item& i) {
      i.opacity = 1;
      i.effects.make_mut().drop_shadow.on = true;
    });
  });
  const doc::Document shadowed = s.doc();
  // The empty set of masks says that no shadow is taken care of elsewhere, so an item with nothing
  // but a drop shadow becomes a picture here.
  const auto effects = flatten::rasterize_effects(shadowed, s.cache(), {});
  ASSERT_TRUE(effects.doc);
  EXPECT_EQ(effects.count, 1u);
  const auto with_effects = items(*effects.doc, 0);
  ASSERT_EQ(with_effects.size(), 3u);
  EXPECT_EQ(with_effects[1]->id, wrapped);
  EXPECT_TRUE(with_effects[1]->nonprinting);
  EXPECT_EQ(asset_of(*effects.doc, *with_effects[2]).name, fmt::format("effects-{}.png", wrapped.value));
  // Compared with the lines of the changed document, not with `before`, so the check rests on the
  // pass alone and not on the edit made in between.
  EXPECT_EQ(lines(s, *effects.doc, story), lines(s, shadowed, story));
}

TEST(Flatten, ThreadedFramesStayAndTheirPictureGoesAbove) {
  Stage s(2);
  const auto [first, story] = threaded_story(s);
  s.change([&](doc::Document& d) {
    d.update_item(first, [](doc::Item& i) { i.effects.make_mut().outer_glow.on = true; });
  });
  const doc::Document input = s.doc();
  // Never rasterised for its effects: its story goes on elsewhere.
  EXPECT_FALSE(flatten::rasterize_effects(input, s.cache(), {}).doc);
  // Flattening has to draw the glow all the same, so it adds the picture and keeps the frame.
  // Taking the frame away would remove the start of the story and reflow the text on page 2.
  const doc::Document flat = flattened(s, input, 72, 1);
  const auto out = items(flat, 0);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0]->id, first);
  EXPECT_TRUE(out[1]->graphic());
  EXPECT_EQ(lines(s, flat, story), lines(s, input, story));
}

TEST(Flatten, TransparentParentItemRasterisesEveryPageShowingIt) {
  Stage s(2);
  // The edits below reach into the first parent and count on page 1 showing one, so both are
  // asserted first.
  ASSERT_FALSE(s.doc().parents->empty());
  ASSERT_TRUE((*s.doc().spreads)[0]->pages[0].parent);
  const auto [first, story] = threaded_story(s);
  // An opaque item with nothing transparent of its own. It still goes into the page's picture,
  // which is why two items are left further down and not three.
  s.rect(0, {30, 200, 60, 230});
  s.change([](doc::Document& d) {
    // The item is added straight to the parent's list, so it takes its id from the document's
    // allocator to stay unique.
    doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                     geom::shapes::rectangle({0, 0, 40, 40}));
    item.fill.make_mut().swatch = "[Black]";
    item.opacity = 0.25f;
    d.parent_mut(0).items.push_back(base::Shared<doc::Item>(std::move(item)));
  });
  // The second page does not show its parent's items.
  s.change([](doc::Document& d) { d.spread_mut(1).pages[0].show_parent_items = false; });
  const doc::Document input = s.doc();
  const doc::Document flat = flattened(s, input, 72, 1);
  const auto out = items(flat, 0);
  // The frame whose story goes on stays, not printed, under the page's picture.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0]->id, first);
  EXPECT_TRUE(out[0]->nonprinting);
  ASSERT_TRUE(out[1]->graphic());
  // A page's picture covers the page itself with no margin: 300 × 400 pt at 72 ppi is one pixel
  // per point.
  EXPECT_EQ(asset_of(flat, *out[1]).pixels, (std::array<std::uint32_t, 2>{300, 400}));
  EXPECT_EQ(out[1]->bounds(), (geom::Rect{0, 0, 300, 400}));
  EXPECT_EQ(out[1]->layer, input.default_layer());
  // The parent's items are already part of the picture, so the page must stop showing them or they
  // would be drawn a second time.
  EXPECT_FALSE((*flat.spreads)[0]->pages[0].show_parent_items);
  // The page that hides its parent items is left as it was, and the story's text on it too.
  EXPECT_TRUE((*flat.spreads)[1].same_object((*input.spreads)[1]));
  EXPECT_EQ(lines(s, flat, story), lines(s, input, story));
}

TEST(Flatten, ShadowMasksRenderBetween36And1200Ppi) {
  Stage s(1);
  // A small item with a shadow set 3 pt off and hardly blurred, so part of the shadow falls clear
  // of the item and leaves strong values in the mask.
  const doc::ItemId id = s.rect(0, {100, 100, 110, 110}, [](doc::Item& i) {
    i.effects.make_mut().drop_shadow.on = true;
    i.effects.make_mut().drop_shadow.distance = 3;
    i.effects.make_mut().drop_shadow.size = 1;
    i.opacity = 0.4f;
  });
  const doc::Item& item = *s.doc().item(id);
  ASSERT_TRUE(flatten::shadow_only(item));
  // The mask is square because the item is, and reaches out by the margin on both sides, with 2 pt
  // to spare.
  const double side = 10 + 2 * margin(item, 2);
  // Pairs of the resolution asked for and the one used: 20 is raised to 36, 36 is kept as the
  // lower bound, and 5000 is cut to 1200.
  for (const auto& [asked, used] : {std::pair{20.0, 36.0}, std::pair{36.0, 36.0}, std::pair{5000.0, 1200.0}}) {
    SCOPED_TRACE(asked);
    const auto masks = flatten::shadow_masks(s.doc(), s.cache(), asked);
    ASSERT_EQ(masks.size(), 1u);
    const vt::pdf::ShadowMask& mask = masks.at(id);
    // Sides round up to whole pixels: a side of 20 pt would take 10 pixels at 36 ppi and 334 at
    // 1200, where the exact value is 333.3.
    const auto n = std::uint32_t(std::ceil(used / 72 * side));
    EXPECT_EQ(mask.width, n);
    EXPECT_EQ(mask.height, n);
    ASSERT_EQ(mask.pixels->size(), std::size_t{n} * n);
    EXPECT_DOUBLE_EQ(mask.right - mask.left, side);
    // No shadow where the item covers the page nor in the region's corner, and the shadow's
    // strength somewhere (the item's own opacity plays no part).
    const auto at = [&](double x, double y) {
      // Turns a spread point into a column and row by its distance from the mask's corner. At 36
      // ppi a pixel covers 2 pt, so a point 5 pt from the left edge falls in column 2.
      const auto px = std::size_t((x - mask.left) * used / 72), py = std::size_t((y - mask.top) * used / 72);
      return (*mask.pixels)[py * n + px];
    };
    EXPECT_EQ(at(105, 105), 0);
    // If the item's opacity of 0.4 were multiplied in, no pixel could pass 0.4 * 255 = 102, so a
    // value above 128 shows that it was left out.
    EXPECT_GT(*std::ranges::max_element(*mask.pixels), 128);
    EXPECT_EQ(at(mask.left + 0.5, mask.top + 0.5), 0);
  }
}

TEST(Flatten, DropShadowIsAMaskForPrintAndAPictureOnScreen) {
  Stage s(1);
  const doc::ItemId id = s.rect(0, {100, 100, 150, 150}, [](doc::Item& i) { i.effects.make_mut().drop_shadow.on = true; });
  const doc::ItemId half = s.rect(0, {10, 10, 50, 50}, [](doc::Item& i) { i.opacity = 0.5f; });
  const doc::Document print = s.doc();
  doc::Document screen = print;
  screen.settings.blend_space = doc::BlendSpace::rgb;
  struct Case {
    std::string standard;
    bool rgb;
    std::optional<double> ppi;
    float options_ppi;
    bool masked;
    std::string picture;  // the name of the shadowed item's picture, "{}" its id
  };
  // The shadow stays a mask under X-1a and X-4, and without a standard while the document blends
  // in CMYK. It becomes an effects picture for an RGB document without a standard and under
  // PDF/A-2b. A flattening resolution outside X-1a overrides both. Without one, 300 ppi is used.
  for (const Case& c :
       {Case{"x1a", false, 72, 72, true, ""}, Case{"x1a", false, std::nullopt, 300, true, ""},
        Case{"x1a", true, std::nullopt, 300, true, ""}, Case{"x4", false, std::nullopt, 300, true, ""},
        Case{"x4", true, std::nullopt, 300, true, ""}, Case{"none", false, std::nullopt, 300, true, ""},
        Case{"x4", false, 150, 300, false, "flattened"},
        Case{"none", true, std::nullopt, 300, false, "effects"},
        Case{"a2b", false, std::nullopt, 300, false, "effects"}}) {
    SCOPED_TRACE(c.standard + (c.rgb ? " rgb" : " cmyk"));
    const doc::Document& input = c.rgb ? screen : print;
    const auto options = pdf::options(Value{{"standard", c.standard}}, 1).value();
    // The resolution is handed over separately from the options. It sets the resolution of the
    // masks even where no flattening takes place, as in the first case: X-1a at 72 ppi.
    const auto p = pdf::prepare(input, s.cache(), options, c.ppi).value();
    EXPECT_EQ(p.options.flatten_ppi, c.options_ppi);
    EXPECT_EQ(p.options.shadow_masks->contains(id), c.masked);
    // No item here needs a raster in inks: the one soft effect is a drop shadow that has its mask
    // or its picture, and plain opacity is no soft effect.
    EXPECT_TRUE(p.options.ink_rasters->empty());
    // The flattener takes the shadowed item as well, leaving the effects pass nothing.
    EXPECT_EQ(p.effects, c.picture == "effects" ? 1u : 0u);
    // Under PDF/X-1a the document flattener never runs.
    EXPECT_EQ(p.doc.item(half) != nullptr, c.standard == "x1a" || !c.ppi);
    EXPECT_EQ(p.flattening, c.standard != "x1a" && c.ppi.has_value());
    if (c.masked) {
      // Width of the mask at the resolution settled on: the 50 pt item plus the margin on both
      // sides, rounded up.
      EXPECT_EQ(p.options.shadow_masks->at(id).width,
                std::uint32_t(std::ceil(c.options_ppi / 72 * (50 + 2 * margin(*input.item(id), 2)))));
      EXPECT_NE(p.doc.item(id), nullptr);
      continue;
    }
    EXPECT_EQ(p.doc.item(id), nullptr);
    const auto out = items(p.doc, 0);
    // In the item's place, below the half-opaque one.
    ASSERT_EQ(out.size(), 2u);
    ASSERT_TRUE(out[0]->graphic());
    const std::string name = asset_of(p.doc, *out[0]).name;
    if (c.picture == "effects") EXPECT_EQ(name, fmt::format("effects-{}.png", id.value));
    else EXPECT_TRUE(name.starts_with("flattened-")) << name;
  }
  // A shadow exported as a mask gives no warning. The same document blending in RGB turns it into
  // an image, and that is reported.
  s.step("file.exportPdf", Value{{"created", 0}}, Value{{"at", Value{{"/warnings", Value::array()}}}});
  s.change([](doc::Document& d) { d.settings.blend_space = doc::BlendSpace::rgb; });
  s.step("file.exportPdf", Value{{"created", 0}},
         Value{{"at",
                Value{{"/warnings", Value::array({"1 object(s) with soft effects (shadows, glows, feathers, bevels) "
                                                  "exported as images"})}}}});
}

// For print an item with soft effects becomes a picture in its own inks: a channel per ink it
// prints with, the spot inks as the ink manager outputs them, nothing for inks it leaves empty.
TEST(Flatten, SoftEffectsForPrintArePicturesInTheItemsInks) {
  Stage s(1);
  s.change([](doc::Document& d) {
    d.swatches_mut().push_back(color::Swatch::color("Cyan 100", color::Color::cmyk(1, 0, 0, 0)));
    // Both spots have the same process equivalent, so when Gold is output as Teal the channel's
    // name is what tells them apart, not its colour.
    for (const char* name : {"Gold", "Teal"}) {
      color::Swatch spot = color::Swatch::color(name, color::Color::cmyk(0, 0.25, 0.9, 0.1));
      std::get<color::SwatchColor>(spot.value).color_type = color::ColorType::spot;
      d.swatches_mut().push_back(std::move(spot));
    }
  });
  auto glowing = [](const char* fill, const char* glow) {
    // Captures the two names by value, as the returned function is run after this call has ended.
    return [=](doc::Item& i) {
      i.fill.make_mut().swatch = fill;
      i.effects.make_mut().outer_glow.on = true;
      i.effects.make_mut().outer_glow.color = glow;
      i.effects.make_mut().outer_glow.spread = 100;
    };
  };
  const doc::ItemId gold = s.rect(0, {20, 20, 80, 80}, glowing("Gold", "Gold"));
  const doc::ItemId cyan = s.rect(0, {120, 20, 180, 80}, glowing("Cyan 100", "[Black]"));
  const doc::ItemId shadowed =
      s.rect(0, {20, 200, 80, 260}, [](doc::Item& i) { i.effects.make_mut().drop_shadow.on = true; });
  // The ink of a channel at a spread point: the frame's middle and a point of the glow 3 pt
  // outside its left edge.
  auto at = [](const vt::pdf::InkRaster& r, double x, double y, std::size_t channel) {
    // Samples are stored row by row with a pixel's inks side by side, while alpha has one value
    // per pixel. With two inks, channel 1 of pixel 5 is sample 5 * 2 + 1 = 11.
    const auto col = std::size_t((x - r.left) * r.width / (r.right - r.left));
    const auto row = std::size_t((y - r.top) * r.height / (r.bottom - r.top));
    return std::pair<int, int>{(*r.samples)[(row * r.width + col) * r.inks.size() + channel],
                               (*r.alpha)[row * r.width + col]};
  };
  struct Case {
    const char* name;
    std::function<void(doc::Document&)> inks;
    doc::ItemId item;
    std::vector<std::string> channels;
    std::vector<int> middle, glow;
  };
  // The process values follow from the spot's equivalent of 0, 0.25, 0.9 and 0.1: 0.25 * 255 is
  // 64, 0.9 * 255 is 230 and 0.1 * 255 is 26, rounded. Its cyan share is zero, so no cyan channel
  // appears.
  const Case cases[] = {
      {"a spot glowing in its ink", {}, gold, {"Gold"}, {255}, {255}},
      {"process cyan glowing black", {}, cyan, {"Cyan", "Black"}, {255, 0}, {0, 255}},
      {"the spot printed as process",
       [](doc::Document& d) { d.inks.to_process = {"Gold"}; },
       gold,
       {"Magenta", "Yellow", "Black"},
       {64, 230, 26},
       {64, 230, 26}},
      {"every spot printed as process",
       [](doc::Document& d) { d.inks.all_to_process = true; },
       gold,
       {"Magenta", "Yellow", "Black"},
       {64, 230, 26},
       {64, 230, 26}},
      {"the spot output as another",
       [](doc::Document& d) {
         d.inks.aliases = {{"Gold", "Teal"}};
       },
       gold,
       {"Teal"},
       {255},
       {255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case keeps one case's ink settings from reaching the next. Cases
    // without settings leave `inks` empty, and calling an empty std::function would throw.
    doc::Document input = s.doc();
    if (c.inks) c.inks(input);
    const auto pass = flatten::ink_rasters(input, s.cache(), {}, 72);
    EXPECT_TRUE(pass.too_large.empty());
    // Without a mask a shadow alone is drawn in inks too.
    EXPECT_TRUE(pass.rasters.contains(shadowed));
    ASSERT_TRUE(pass.rasters.contains(c.item));
    const auto& r = pass.rasters.at(c.item);
    std::vector<std::string> names;
    for (const auto& ink : r.inks) names.push_back(ink.name);
    // Compares the complete list in its order, so an extra channel that stays empty fails as
    // surely as a missing one.
    EXPECT_EQ(names, c.channels);
    const geom::Rect b = input.item(c.item)->bounds();
    for (std::size_t k = 0; k < c.channels.size(); ++k) {
      SCOPED_TRACE(c.channels[k]);
      const auto [ink, alpha] = at(r, b.center().x, b.center().y, k);
      EXPECT_NEAR(ink, c.middle[k], 1);
      EXPECT_EQ(alpha, 255);
      // In the glow the alpha is partial while the ink keeps its full strength, so samples are not
      // multiplied by alpha. Code that paints the raster has to apply the alpha itself.
      const auto [glow, partial] = at(r, b.x0 - 3, b.center().y, k);
      EXPECT_NEAR(glow, c.glow[k], 2);
      EXPECT_GT(partial, 0);
      EXPECT_LT(partial, 255);
    }
  }
  vt::pdf::ShadowMasks masks = flatten::shadow_masks(s.doc(), s.cache(), 72);
  ASSERT_TRUE(masks.contains(shadowed));
  // Given the masks, the pass skips the item whose shadow has one and is left with the two glowing
  // items. An item is thus handled by either its mask or its raster, not by both.
  const auto pass = flatten::ink_rasters(s.doc(), s.cache(), masks, 72);
  EXPECT_FALSE(pass.rasters.contains(shadowed));
  EXPECT_EQ(pass.rasters.size(), 2u);
  // What has a raster in inks is left to it by the sRGB pass.
  const auto rest = flatten::rasterize_effects(s.doc(), s.cache(), masks, pass.rasters);
  EXPECT_FALSE(rest.doc);
  EXPECT_EQ(rest.count, 0u);
}

// A picture in inks is one DeviceN space, which holds 32 inks: the process four and 28 spots. A
// 29th spot prints as its process colour.
TEST(Flatten, SpotInksPastOneDeviceNSpacePrintAsProcess) {
  Stage s(1);
  s.change([](doc::Document& d) {
    for (int k = 1; k <= 29; ++k) {
      color::Swatch spot = color::Swatch::color(fmt::format("S{}", k), color::Color::cmyk(0.2f, 0, 0, 0.4f));
      std::get<color::SwatchColor>(spot.value).color_type = color::ColorType::spot;
      d.swatches_mut().push_back(std::move(spot));
    }
  });
  auto glowing = [](std::string spot) {
    return [=](doc::Item& i) {
      i.fill.make_mut().swatch = spot;
      i.effects.make_mut().outer_glow.on = true;
      i.effects.make_mut().outer_glow.color = spot;
    };
  };
  // Each item uses a single spot, so neither picture comes near the limit by itself. That S29
  // still falls back to process shows that the limit counts the document's spots and not those of
  // one picture.
  const doc::ItemId last = s.rect(0, {20, 20, 80, 80}, glowing("S28"));
  const doc::ItemId past = s.rect(0, {120, 20, 180, 80}, glowing("S29"));
  const auto pass = flatten::ink_rasters(s.doc(), s.cache(), {}, 72);
  ASSERT_TRUE(pass.rasters.contains(last));
  ASSERT_TRUE(pass.rasters.contains(past));
  using Ink = vt::pdf::InkRaster::Ink;
  // An ink carries its process equivalent as four bytes: 0.2 * 255 = 51 cyan and 0.4 * 255 = 102
  // black.
  EXPECT_EQ(pass.rasters.at(last).inks, (std::vector<Ink>{{"S28", {51, 0, 0, 102}}}));
  const auto& r = pass.rasters.at(past);
  // In process the channels are the pure inks at full value, and the spot's tint moves into the
  // samples. Magenta and yellow stay empty and get no channel.
  EXPECT_EQ(r.inks, (std::vector<Ink>{{"Cyan", {255, 0, 0, 0}}, {"Black", {0, 0, 0, 255}}}));
  // The middle pixel: C 20 % and K 40 %.
  const std::size_t middle = (r.height / 2) * r.width + r.width / 2;
  // Two inks per pixel put cyan at twice the pixel's index and black right after it.
  EXPECT_NEAR((*r.samples)[middle * 2], 51, 1);
  EXPECT_NEAR((*r.samples)[middle * 2 + 1], 102, 1);
}

// A picture prints in process inks: inside an item drawn in inks it is paper on the spot plates
// (covering the spot fill below it), while the item's spot glow keeps its plate.
TEST(Flatten, PicturesInAnItemInInksLeaveTheSpotPlatesEmpty) {
  Stage s(1);
  doc::ItemId frame;
  s.change([&](doc::Document& d) {
    color::Swatch gold = color::Swatch::color("Gold", color::Color::cmyk(0, 0.25, 0.9, 0.1));
    std::get<color::SwatchColor>(gold.value).color_type = color::ColorType::spot;
    d.swatches_mut().push_back(std::move(gold));
    render::Rendered black;
    black.width = black.height = 8;
    // All bytes start at zero and the loop then sets each fourth one, the alpha, to 255, which
    // makes an opaque black picture.
    black.pixels.assign(8 * 8 * 4, 0);
    for (std::size_t i = 3; i < black.pixels.size(); i += 4) black.pixels[i] = 255;
    doc::Asset a;
    a.id = doc::AssetId{d.alloc()};
    a.name = "black.png";
    a.mime = "image/png";
    a.pixels = std::array<std::uint32_t, 2>{8, 8};
    a.bytes = base::Shared<doc::Bytes>(black.to_png());
    const doc::AssetId asset = d.add_asset(std::move(a));
    doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                     geom::shapes::rectangle({40, 40, 100, 100}));
    item.fill.make_mut().swatch = "Gold";
    item.effects.make_mut().outer_glow.on = true;
    item.effects.make_mut().outer_glow.color = "Gold";
    item.effects.make_mut().outer_glow.spread = 100;
    doc::Graphic g;
    g.asset = asset;
    g.size = {8, 8};
    // 60 / 8 = 7.5 pt per pixel, moved to (40, 40), so the picture covers the frame from edge to
    // edge and hides its whole Gold fill.
    g.xf = geom::Affine{60.0 / 8, 0, 0, 60.0 / 8, 40, 40};
    item.content.kind = g;
    frame = *d.insert_item(doc::SpreadRef::doc_spread(0), std::move(item));
  });
  const auto pass = flatten::ink_rasters(s.doc(), s.cache(), {}, 72);
  ASSERT_TRUE(pass.rasters.contains(frame));
  const auto& r = pass.rasters.at(frame);
  auto channel = [&](std::string_view name) {
    // A missing ink gives the number of inks, an index out of range, so the ASSERT_LT checks below
    // stop the test before a wrong sample is read.
    const auto at = std::ranges::find(r.inks, name, &vt::pdf::InkRaster::Ink::name);
    return at == r.inks.end() ? r.inks.size() : std::size_t(at - r.inks.begin());
  };
  const std::size_t gold = channel("Gold"), black = channel("Black");
  ASSERT_LT(gold, r.inks.size());
  ASSERT_LT(black, r.inks.size());
  auto at = [&](double x, double y, std::size_t c) {
    const auto col = std::size_t((x - r.left) * r.width / (r.right - r.left));
    const auto row = std::size_t((y - r.top) * r.height / (r.bottom - r.top));
    return int((*r.samples)[(row * r.width + col) * r.inks.size() + c]);
  };
  // The middle lies under the picture: no Gold although the frame is filled with it. At x = 37, 3
  // pt outside the frame, only the glow is left: full Gold and no black.
  EXPECT_EQ(at(70, 70, gold), 0);
  EXPECT_GT(at(70, 70, black), 200);
  EXPECT_NEAR(at(37, 70, gold), 255, 2);
  EXPECT_EQ(at(37, 70, black), 0);
}

TEST(Flatten, ItemsTooLargeToRasteriseAreLeftAndSaid) {
  Stage s(1);
  // 6,000 × 12,000 pt: 60 million pixels only at 72 ppi and below, never at the effects' 300.
  const doc::ItemId big = s.rect(0, {-3000, -6000, 3000, 6000}, [](doc::Item& i) { i.effects.make_mut().outer_glow.on = true; });
  const auto pass = flatten::rasterize_effects(s.doc(), s.cache(), {});
  // A document comes back although nothing was rasterised, unlike for a document without effects.
  // Whoever calls this pass has to look at the count and at `too_large`, not just at whether there
  // is a document.
  ASSERT_TRUE(pass.doc);
  EXPECT_EQ(pass.count, 0u);
  EXPECT_EQ(pass.too_large, (std::set<doc::ItemId>{big}));
  // The item keeps its place and its effects, and the export goes on with a warning instead of
  // failing.
  EXPECT_NE(pass.doc->item(big), nullptr);
  s.step("file.exportPdf", Value{{"created", 0}},
         Value{{"at", Value{{"/warnings", Value::array({"1 item(s) too large to flatten were left as they are"})}}}});
}

TEST(Flatten, PageTooLargeToRasteriseKeepsItsSpreadWhole) {
  // 3,000 × 3,000 pt: 9 million pixels at 72 ppi, 156 million at 300.
  Stage s(1, 3000, 3000);
  const doc::ItemId own = s.rect(0, {10, 10, 50, 50});
  doc::ItemId parent_item;
  s.change([&](doc::Document& d) {
    doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                     geom::shapes::rectangle({0, 0, 40, 40}));
    item.opacity = 0.5f;
    // The id is noted before the item is moved into the parent's list, since the moved-from item
    // should not be read afterwards.
    parent_item = item.id;
    d.parent_mut(0).items.push_back(base::Shared<doc::Item>(std::move(item)));
  });
  const doc::Document input = s.doc();
  // At 300 ppi each side takes 3000 * 300 / 72 = 12,500 pixels, and 156 million are past the
  // budget of 80 million.
  const auto pass = flatten::flatten(input, s.cache(), 300);
  ASSERT_TRUE(pass.doc);
  EXPECT_EQ(pass.count, 0u);
  // What is reported is the parent's transparent item that called for the page's picture, not the
  // page or the opaque item on it.
  EXPECT_EQ(pass.too_large, (std::set<doc::ItemId>{parent_item}));
  EXPECT_TRUE((*pass.doc->spreads)[0].same_object((*input.spreads)[0]));
  EXPECT_NE(pass.doc->item(own), nullptr);
  // At 72 ppi the page fits, and the opaque item is gone because it is now part of the page's
  // picture.
  EXPECT_EQ(flattened(s, input, 72, 1).item(own), nullptr);
}

TEST(Flatten, WrapFollowsGroupsSixtyFourDeep) {
  // A chain of groups, each holding the next, with the wrapped item at the bottom.
  const auto chain = [](int depth) {
    // The leaf's id lies far above those of the groups, which count up from 1, so no two items in
    // a chain share one.
    doc::Item leaf = doc::Item::make(doc::ItemId{1000}, {}, doc::Shape::rectangle, geom::shapes::rectangle({0, 0, 5, 5}));
    leaf.wrap.make_mut().mode = doc::WrapMode::contour;
    for (int d = 0; d < depth; ++d) {
      doc::Item group = doc::Item::make(doc::ItemId{std::uint64_t(d + 1)}, {}, doc::Shape::group, {});
      // The chain grows from the inside out: the item so far moves into the new group, which then
      // takes its place, so `depth` groups end up around the leaf.
      group.content.kind = doc::Content::Group{doc::ItemList{base::Shared<doc::Item>(std::move(leaf))}};
      leaf = std::move(group);
    }
    return leaf;
  };
  EXPECT_TRUE(flatten::has_wrap(chain(0), 0));
  // An item inside 64 groups is still found and one group more is not. The limit bounds the
  // recursion however deep a document nests its groups.
  EXPECT_TRUE(flatten::has_wrap(chain(64), 0));
  EXPECT_FALSE(flatten::has_wrap(chain(65), 0));
  const auto members = [](const doc::Item& top) {
    int depth = 0;
    // Follows the first child down until an item has none, so the result is the number of levels
    // below the top.
    for (const doc::Item* at = &top; !at->children().empty(); at = &*at->children()[0]) ++depth;
    return depth;
  };
  EXPECT_EQ(members(flatten::wrap_stand_in(chain(64), 0)), 64);
  // A deeper chain is cut off at the same 64 levels at which the search for wraps stops, rather
  // than refused.
  EXPECT_EQ(members(flatten::wrap_stand_in(chain(70), 0)), 64);
  const doc::Item stand_in = flatten::wrap_stand_in(chain(3), 0);
  EXPECT_TRUE(stand_in.nonprinting);
  // The mark is set on the members too and not just on the outermost group.
  EXPECT_TRUE(stand_in.children()[0]->nonprinting);

  // A text frame keeps its wrap but not its text; a form field or button goes.
  doc::Item frame = doc::Item::make(doc::ItemId{7}, {}, doc::Shape::rectangle, geom::shapes::rectangle({0, 0, 5, 5}));
  frame.content.kind = doc::TextFrame{};
  frame.wrap.make_mut().mode = doc::WrapMode::bounding_box;
  frame.extras.make_mut().form_field = doc::FormField{};
  frame.extras.make_mut().button = doc::ButtonAction{};
  const doc::Item copy = flatten::wrap_stand_in(frame, 0);
  // Keeping the id lets whatever refers to the frame by id still find it in the flattened copy.
  EXPECT_EQ(copy.id, frame.id);
  EXPECT_TRUE(std::holds_alternative<doc::Content::Unassigned>(copy.content.kind));
  EXPECT_EQ(copy.wrap, frame.wrap);
  EXPECT_FALSE(copy.extras->form_field || copy.extras->button);
  EXPECT_FALSE(flatten::has_wrap(doc::Item::make(doc::ItemId{8}, {}, doc::Shape::rectangle, {}), 0));
}

TEST(Flatten, EffectTests) {
  doc::Item item = doc::Item::make(doc::ItemId{1}, {}, doc::Shape::rectangle, geom::shapes::rectangle({0, 0, 5, 5}));
  EXPECT_FALSE(flatten::raster_effects(item));
  // A gradient feather makes an item transparent, so flattening concerns it, but it is not among
  // the effects that need a raster. Opacity, tried next, is no reason for a raster either.
  item.effects.make_mut().gradient_feather.on = true;
  EXPECT_FALSE(flatten::raster_effects(item));
  EXPECT_TRUE(flatten::transparent(item));
  item.effects.make_mut().gradient_feather.on = false;
  item.opacity = 0.5f;
  EXPECT_FALSE(flatten::raster_effects(item));
  // Even a tenth of a point of feather counts; the test is for a value above zero and not for a
  // visible size.
  item.effects.make_mut().feather = 0.1;
  EXPECT_TRUE(flatten::raster_effects(item));
  item.effects.make_mut().feather = 0;
  item.effects.make_mut().drop_shadow.on = true;
  EXPECT_TRUE(flatten::raster_effects(item));
  // The item is still half opaque here, so opacity does not keep a shadow from being drawn as a
  // mask. Satin does, because a mask holds the shadow alone and has no place for a second effect.
  EXPECT_TRUE(flatten::shadow_only(item));
  item.effects.make_mut().satin.on = true;
  EXPECT_FALSE(flatten::shadow_only(item));
}

}  // namespace
}  // namespace vt::engine::export_kit
