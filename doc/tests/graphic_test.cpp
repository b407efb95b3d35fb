/*
 * Checks a placed graphic from its stored JSON to its geometry. The JSON tests read text, compare
 * the value with one built in code and write it back, so defaults, key order and error messages
 * are all pinned. The later tests work on values alone: fitting into a frame, the visible bounds,
 * the clip region, media types by file name and layer visibility. Most start from the same 200 by
 * 100 graphic, whose two-to-one shape makes the fitting modes give different answers in a square
 * frame.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/graphic.h"
#include "doc/tests/json_helpers.h"

namespace vt::doc {
namespace {

using test_json::compact;
using test_json::read;

// Builds one closed outline with straight sides, going from (x0, y0) along the x axis first.
geom::PathData square(double x0, double y0, double x1, double y1) {
  return geom::PathData::single(geom::SubPath::polyline(std::vector<geom::Point>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true));
}

Graphic wide_graphic() {
  Graphic g;
  g.asset = AssetId{3};
  g.size = {200, 100};
  return g;
}

// [SECTION] Stored forms

TEST(GraphicJson, MinimalGraphicReadsDefaultsAndWritesSixKeys) {
  auto g = read<Graphic>(R"({"xf":[1,0,0,1,0,0],"size":[200,100],"asset":3})");
  ASSERT_TRUE(g) << g.error().message;
  EXPECT_EQ(*g, wide_graphic());
  EXPECT_EQ(g->fit_align, 4);
  EXPECT_TRUE(g->wrap.is_default());
  EXPECT_TRUE(g->fill.is_none());
  // The keys come out in a fixed order whatever order they were read in, and whole numbers gain a
  // decimal. The wrap and fill are left out because they still have their default values.
  EXPECT_EQ(compact(*g), R"({"asset":3,"size":[200.0,100.0],"xf":[1.0,0.0,0.0,1.0,0.0,0.0],"autoFit":"none",)"
                         R"("fitAlign":4,"crop":[0.0,0.0,0.0,0.0]})");

  Graphic full = wide_graphic();
  full.fill = Fill::of_swatch("Sepia");
  full.wrap.contour = ContourType::bounding_box;
  full.auto_fit = Fitting::fit_proportionally;
  full.clip = base::Shared<ClippingPath>(ClippingPath::make(ClippingKind::alpha_channel, square(0, 0, 10, 10)));
  // The attributes are given with `b` first but must be written with `a` first, so equal maps give
  // equal text. The empty third list is expected to leave no key behind.
  full.layer_options = GraphicLayerOptions{{{"b", "2"}, {"a", "1"}}, {{{"CurrentVisibility", "false"}}}, {}};
  const std::string text = compact(full);
  EXPECT_TRUE(text.starts_with(R"({"layerOptions":{"attributes":{"a":"1","b":"2"},"layers":[{"CurrentVisibility":"false"}]},)"))
      << text;
  // Changing the contour alone makes the wrap differ from its default, so the whole wrap is
  // written even though its mode is still none.
  EXPECT_NE(text.find(R"("wrap":{"mode":"none",)"), std::string::npos);
  EXPECT_TRUE(text.ends_with(R"("fill":{"swatch":"Sepia","tint":1.0,"overprint":false}})")) << text;
  auto back = read<Graphic>(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, full);
}

TEST(GraphicJson, RefusalsNameTheField) {
  // Each text breaks one rule and the rest of it is valid, so the message can come from one cause.
  // 256 is one more than a u8 holds, and the five-number `xf` is one short.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"xf":[1,0,0,1,0,0],"size":[1,1]})", "missing field `asset`"},
      {R"({"xf":[1,0,0,1,0,0],"asset":1})", "missing field `size`"},
      {R"({"size":[1,1],"asset":1})", "missing field `xf`"},
      {R"({"xf":[1,0,0,1,0],"size":[1,1],"asset":1})", "invalid length 5, expected an array of length 6"},
      {R"({"xf":[1,0,0,1,0,0],"size":[1,1],"asset":1,"fitAlign":256})", "invalid value: integer `256`, expected u8"},
      {R"({"xf":[1,0,0,1,0,0],"size":[1,1],"asset":1,"autoFit":"fit"})",
       "unknown variant `fit`, expected one of `none`, `fillProportionally`, `fitProportionally`, "
       "`fitContentToFrame`, `centerContent`"},
      {R"({"xf":[1,0,0,1,0,0],"size":[1,1],"asset":1,"clip":{"path":{"subpaths":[]}}})", "missing field `kind`"},
      {R"({"xf":[1,0,0,1,0,0],"size":[1,1],"asset":1,"layerOptions":{"attributes":{}}})", "missing field `layers`"},
      {R"("image")", "invalid type: string \"image\", expected struct Graphic"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    auto r = read<Graphic>(text);
    // This has to stop the test on success, because the next line reads an error that would not
    // exist.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, message);
  }
}

TEST(GraphicJson, ClippingPathAndLayerOptionDefaults) {
  const ClippingPath made = ClippingPath::make(ClippingKind::detect_edges, square(0, 0, 1, 1));
  EXPECT_EQ(made.threshold, 25.0);
  EXPECT_EQ(made.tolerance, 2.0);
  EXPECT_EQ(made.inset, 0.0);
  EXPECT_EQ(made.source_index, -1);
  EXPECT_TRUE(made.use_high_resolution);
  const std::string text = compact(made);
  auto back = read<ClippingPath>(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, made);
  // The leading comma and the closing brace pin these five as the last keys, in this order.
  // `invert` and `sourceName` are looked for separately below, as they must be absent while unset.
  EXPECT_NE(text.find(R"(,"useHighResolution":true,"threshold":25.0,"tolerance":2.0,"inset":0.0,"sourceIndex":-1})"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("invert"), std::string::npos);
  EXPECT_EQ(text.find("sourceName"), std::string::npos);

  // A null parent and a parent of 0 mean different things, so the null must survive both reading
  // and writing. Once the list is cleared the key disappears instead of being written as an empty
  // array.
  auto layers = read<GraphicLayerOptions>(R"({"attributes":{},"layers":[{},{}],"parents":[null,0]})");
  ASSERT_TRUE(layers) << layers.error().message;
  EXPECT_EQ(layers->parents, (std::vector<std::optional<std::uint64_t>>{std::nullopt, 0}));
  EXPECT_EQ(compact(*layers), R"({"attributes":{},"layers":[{},{}],"parents":[null,0]})");
  layers->parents.clear();
  EXPECT_EQ(compact(*layers), R"({"attributes":{},"layers":[{},{}]})");
}

TEST(GraphicJson, CopiesShareTheClippingPathUntilOneChanges) {
  Graphic a = wide_graphic();
  a.clip = base::Shared<ClippingPath>(ClippingPath::make(ClippingKind::photoshop_path, square(0, 0, 5, 5)));
  Graphic b = a;
  EXPECT_TRUE(a.clip->same_object(*b.clip));
  // `make_mut` gives `b` its own clipping path before the write, because `a` still refers to the
  // same one. Without that split, inverting the clip of one copy would invert the other.
  b.clip->make_mut().invert = true;
  EXPECT_FALSE(a.clip->same_object(*b.clip));
  EXPECT_FALSE((*a.clip)->invert);
}

// [SECTION] Operations

TEST(GraphicFitting, ModesAndReferencePoints) {
  struct Case {
    Fitting mode;
    std::uint8_t align;
    Sides crop;
    std::optional<geom::Affine> want;
  };
  // Fitting the 200 by 100 box into 100 by 100 takes the smaller ratio, 0.5, giving 100 by 50 and
  // 50 spare in y; alignment 4 puts half of it above, hence 25. Filling takes the larger ratio, 1,
  // and the 100 of excess width is split into -50. The alignment counts three columns by three
  // rows: 0 is the first row, 8 the last, and 200 / 3 = 66 is capped to row 2. A crop of 10 on
  // each side enlarges the target to 120 by 120 from (-10, -10), so the scales are 120 / 200 and
  // 120 / 100.
  const Case cases[] = {
      {Fitting::fit_proportionally, 4, {}, geom::Affine{0.5, 0, 0, 0.5, 0, 25}},
      {Fitting::fill_proportionally, 4, {}, geom::Affine{1, 0, 0, 1, -50, 0}},
      {Fitting::fit_content_to_frame, 4, {}, geom::Affine{0.5, 0, 0, 1, 0, 0}},
      {Fitting::center_content, 4, {}, geom::Affine{1, 0, 0, 1, -50, 0}},
      {Fitting::none, 4, {}, std::nullopt},
      {Fitting::fit_proportionally, 0, {}, geom::Affine{0.5, 0, 0, 0.5, 0, 0}},
      {Fitting::fit_proportionally, 8, {}, geom::Affine{0.5, 0, 0, 0.5, 0, 50}},
      {Fitting::fit_proportionally, 200, {}, geom::Affine{0.5, 0, 0, 0.5, 0, 50}},  // row capped at 2
      {Fitting::fit_content_to_frame, 4, {10, 10, 10, 10}, geom::Affine{0.6, 0, 0, 1.2, -10, -10}},
      {Fitting::fit_content_to_frame, 4, {0, -60, 0, -40}, std::nullopt},  // the crop eats the box
  };
  for (const auto& c : cases) {
    // The alignment stays below 1000, so this number identifies both the mode and the alignment of
    // a failing case.
    SCOPED_TRACE(static_cast<int>(c.mode) * 1000 + c.align);
    Graphic g = wide_graphic();
    g.fit_align = c.align;
    g.crop = c.crop;
    EXPECT_EQ(g.fitted({0, 0, 100, 100}, c.mode), c.want);
  }
  Graphic rotated = wide_graphic();
  rotated.xf = geom::Affine{0, 1, -1, 0, 7, 9};  // a quarter turn: 100 wide, 200 tall
  // Centring measures the turned box, 100 by 200, not the stored size: nothing is spare in x and
  // 100 overhangs in y, so the top lands at -50. The turn is kept, while the old shift of 7 and 9
  // has no effect on the result.
  auto centred = rotated.fitted({0, 0, 100, 100}, Fitting::center_content);
  ASSERT_TRUE(centred);
  EXPECT_EQ(rotated.xf.transform_rect_bbox({0, 0, 200, 100}).width(), 100.0);
  const geom::Rect placed = centred->transform_rect_bbox({0, 0, 200, 100});
  EXPECT_EQ(placed, (geom::Rect{0, -50, 100, 150}));

  Graphic flat = wide_graphic();
  flat.size = {0, 100};
  for (Fitting m : {Fitting::fill_proportionally, Fitting::fit_proportionally, Fitting::fit_content_to_frame,
                    Fitting::center_content}) {
    // A graphic or a frame without width gives no transform in these four modes, centring
    // included, though centring does not scale.
    EXPECT_FALSE(flat.fitted({0, 0, 100, 100}, m));
    EXPECT_FALSE(wide_graphic().fitted({0, 0, 0, 100}, m));
  }
}

TEST(GraphicClip, ShownBoundsAndClipRegions) {
  // The shifted graphic spans x from -50 to 150 and is cut to the frame's 0 to 100. At 300 it
  // misses the frame, which must give no bounds instead of an empty rectangle.
  Graphic g = wide_graphic();
  g.xf = geom::Affine{1, 0, 0, 1, -50, 0};
  EXPECT_EQ(g.shown_bounds({0, 0, 100, 100}), (geom::Rect{0, 0, 100, 100}));
  g.xf = geom::Affine{1, 0, 0, 1, 300, 0};
  EXPECT_FALSE(g.shown_bounds({0, 0, 100, 100}));

  Graphic c = wide_graphic();
  c.size = {100, 50};
  EXPECT_FALSE(c.clip_region());
  // A clipping path with no outline counts as no clip, the same as having none.
  c.clip = base::Shared<ClippingPath>(ClippingPath::make(ClippingKind::user_modified_path, geom::PathData{}));
  EXPECT_FALSE(c.clip_region());
  ClippingPath p = ClippingPath::make(ClippingKind::user_modified_path, square(10, 10, 20, 20));
  c.clip = base::Shared<ClippingPath>(p);
  // The outline is stored in the graphic's own space, so its x range of 10 to 20 has to come back
  // as 15 to 25.
  c.xf = geom::Affine{1, 0, 0, 1, 5, 0};
  auto inside = c.clip_region();
  ASSERT_TRUE(inside);
  EXPECT_FALSE(inside->even_odd);
  EXPECT_EQ(inside->path.bounding_box(), (geom::Rect{15, 10, 25, 20}));

  // The earlier clip was built from `p` as it then was, so a new one is made to carry the
  // inversion.
  p.invert = true;
  c.clip = base::Shared<ClippingPath>(p);
  c.xf = geom::Affine{};
  auto outside = c.clip_region();
  ASSERT_TRUE(outside);
  EXPECT_TRUE(outside->even_odd);
  // The inverted region adds a rectangle one unit larger than the 100 by 50 graphic on each side,
  // keeping its edge clear of the graphic's.
  EXPECT_EQ(outside->path.bounding_box(), (geom::Rect{-1, -1, 101, 51}));
  // Even-odd: inside the frame and outside the outline is covered, inside the outline is not.
  EXPECT_NE(outside->path.winding({50, 40}) % 2, 0);
  // This point is within both the added rectangle and the outline, so two contours count and their
  // sum is even whichever way each runs. The point before is within the rectangle alone.
  EXPECT_EQ(outside->path.winding({15, 15}) % 2, 0);
}

TEST(GraphicMedia, KindsAndTypesByName) {
  // The text after the last dot decides, with case ignored. A name without a dot is taken as an
  // extension itself, while a trailing dot leaves nothing to look up.
  const std::pair<std::string_view, std::optional<std::string_view>> names[] = {
      {"clip.MOV", "video/quicktime"}, {"song.OGA", "audio/ogg"}, {"a.b.webm", "video/webm"},
      {"mp4", "video/mp4"},            {"movie.", std::nullopt},  {"photo.png", std::nullopt},
      {"voice.m4a", "audio/mp4"},      {"x.Aac", "audio/aac"},
  };
  for (const auto& [name, mime] : names) EXPECT_EQ(media_mime(name), mime) << name;
  EXPECT_EQ(media_kind("video/mp4"), "video");
  EXPECT_EQ(media_kind("audio/ogg"), "audio");
  EXPECT_FALSE(media_kind("image/png"));
}

TEST(GraphicLayers, VisibilityOverrides) {
  // A current visibility counts when it differs from the original, and also when no original is
  // recorded.
  const std::pair<LayerMap, bool> cases[] = {
      {{{"CurrentVisibility", "false"}, {"OriginalVisibility", "true"}}, true},
      {{{"CurrentVisibility", "true"}, {"OriginalVisibility", "true"}}, false},
      {{{"CurrentVisibility", "true"}}, true},
      {{{"HasPrintState", "True"}}, false},
      {{{"HasExportState", "true"}}, true},
      {{{"HasViewState", "true"}}, true},
      {{{"Name", "Background"}}, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    GraphicLayerOptions o;
    // The layer under test comes second, after one with no override, so a search that stopped at
    // the first layer would fail.
    o.layers = {{{"Name", "Other"}}, cases[i].first};
    EXPECT_EQ(o.has_visibility_overrides(), cases[i].second) << i;
  }
  EXPECT_FALSE(GraphicLayerOptions{}.has_visibility_overrides());
}

}  // namespace
}  // namespace vt::doc
