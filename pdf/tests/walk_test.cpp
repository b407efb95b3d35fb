// The spread and item walk: visiting order, parent items, nesting, culling, transparency,
// multi-state objects, drop shadows and the gradient feather.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cmath>

#include "doc/layer.h"
#include "doc/parents.h"
#include "doc/styles.h"
#include "pdf/export/walk.h"
#include "pdf/write/write.h"
#include "pdf/tests/export_fixtures.h"

namespace vt::pdf {
namespace {

using namespace test_export;

TEST(Walk, FirstLayerEndsOnTop) {
  auto d = document(1, {});
  d.layers.push_back(doc::Layer{});
  d.layers[1].id = doc::LayerId{d.layers[0].id.value + 50};
  auto a = rect(1, {0, 0, 50, 50});
  auto b = rect(2, {0, 0, 50, 50});
  auto hidden_layer_item = rect(3, {0, 0, 50, 50});
  auto& items = d.spreads.make_mut()[0].make_mut().items;
  a.layer = d.layers[0].id;
  b.layer = d.layers[1].id;
  items.emplace_back(std::move(a));
  items.emplace_back(std::move(b));
  d.layers.push_back(doc::Layer{});
  d.layers[2].id = doc::LayerId{d.layers[0].id.value + 60};
  d.layers[2].printable = false;
  hidden_layer_item.layer = d.layers[2].id;
  items.emplace_back(std::move(hidden_layer_item));
  auto hidden = rect(4, {0, 0, 50, 50}), nonprinting = rect(5, {0, 0, 50, 50});
  hidden.hidden = true;
  nonprinting.nonprinting = true;
  for (auto* it : {&hidden, &nonprinting}) {
    it->layer = d.layers[0].id;
    items.emplace_back(*it);
  }
  Recording modules;
  ASSERT_TRUE(run(d, {}, modules).report);
  EXPECT_EQ(modules.filled, (std::vector<std::uint64_t>{2, 1}));
}

TEST(Walk, ParentItemsByPageSideAndOverrides) {
  // Facing pages: page 1 right, pages 2-3 a spread. The two-page parent spread holds an item on
  // each side; overriding the right one on page 3 leaves only its page's own.
  auto d = document(3, {}, true);
  auto& parents = d.parents.make_mut();
  ASSERT_FALSE(parents.empty());
  auto& parent = parents[0].make_mut();
  ASSERT_EQ(parent.pages.size(), 2U);
  const double right_x = parent.pages[1].x;
  auto left = rect(11, {10, 10, 20, 20});
  auto right = rect(12, {right_x + 10, 10, right_x + 20, 20});
  left.layer = right.layer = d.layers[0].id;
  parent.items.emplace_back(std::move(left));
  parent.items.emplace_back(std::move(right));
  {
    Recording modules;
    ASSERT_TRUE(run(d, {}, modules).report);
    // Page 1 (right): 12; page 2 (left): 11; page 3 (right): 12.
    EXPECT_EQ(modules.filled, (std::vector<std::uint64_t>{12, 11, 12}));
  }
  auto& spread = d.spreads.make_mut()[1].make_mut();
  spread.pages[1].overridden.push_back(doc::ItemId{12});
  spread.pages[0].show_parent_items = false;
  Recording modules;
  PdfOptions tagged;
  tagged.tagged = true;
  auto e = run(d, tagged, modules);
  ASSERT_TRUE(e.report);
  EXPECT_EQ(modules.filled, (std::vector<std::uint64_t>{12}));
  // Tagged, a parent item is a page artifact.
  EXPECT_EQ(count(test_pdf::qpdf(e.pdf(), "--qdf --object-streams=disable"), "/Artifact <</Type /Page>> BDC"), 1U);
}

TEST(Walk, SinglePageParentDrawsEveryItemOnEveryPage) {
  auto d = document(2, {});
  auto& parent = d.parents.make_mut()[0].make_mut();
  ASSERT_EQ(parent.pages.size(), 1U);
  // Its centre lies past the parent page: with one page there is no side to choose.
  auto wide = rect(11, {500, 10, 900, 20});
  wide.layer = d.layers[0].id;
  parent.items.emplace_back(std::move(wide));
  Recording modules;
  ASSERT_TRUE(run(d, {}, modules).report);
  EXPECT_EQ(modules.filled, (std::vector<std::uint64_t>{11, 11}));
}

TEST(Walk, FrameObjectsBeforeTheirNotesAndCellsLastPushedFirst) {
  // A frame holding object 1 at (10, 20), a footnote holding object 2 and a cell holding object 3:
  // the frame's own object first, then the cell's text (pushed last), then the note's.
  auto d = document(1, {});
  auto object = [](std::uint64_t id) {
    auto it = rect(id, {0, 0, 5, 5});
    return compose::PlacedObject{base::Shared<doc::Item>(std::move(it)), 0, 0, 0, 0, 0, 0, 0, {}, {}};
  };
  auto nested = [&](std::uint64_t id, geom::Point at) {
    auto story = std::make_shared<compose::ComposedStory>();
    compose::FrameText text;
    auto placed = object(id);
    placed.position = at;
    text.objects.push_back(placed);
    story->frames.push_back(text);
    return story;
  };
  compose::FrameText frame;
  auto own = object(1);
  own.position = {10, 20};
  frame.objects.push_back(own);
  compose::PlacedNote note;
  note.composition = nested(2, {1, 1});
  note.position = {0, 300};
  frame.notes.push_back(note);
  compose::TableFrag table;
  compose::table::PlacedCell cell;
  cell.composition = nested(3, {2, 2});
  cell.origin = {100, 0};
  table.cells.push_back(cell);
  frame.tables.push_back(table);

  write::Writer writer = write::Writer::create({}, {});
  ASSERT_TRUE(writer.add_page({612, 792, {}, {}}));
  surface::Output output(writer);
  compose::cache::Cache cache(compose::cache_seams());
  PdfOptions options;
  Recording modules;
  Exporter ex(d, cache, options, output, modules);
  ex.sheet_bleed = {0, 0, 612, 792};
  auto s = surface::Surface::page(output, writer.page(0), 792);
  ex.frame_objects(s, frame, geom::Affine::scale(2), ShownOn::none());
  std::move(s).finish();
  EXPECT_EQ(modules.filled, (std::vector<std::uint64_t>{1, 3, 2}));
  // Each object at its position through the transform: 2 × (10, 20); the cell's at
  // 2 × ((100, 0) + (2, 2)); the note's at 2 × ((0, 300) + (1, 1)).
  auto bytes = std::move(writer).finish();
  ASSERT_TRUE(bytes);
  const auto t = trace(std::string(bytes->begin(), bytes->end()));
  for (const char* xf : {"transform=\"2 0 0 2 20 40\"", "transform=\"2 0 0 2 204 4\"", "transform=\"2 0 0 2 2 602\""}) {
    EXPECT_NE(t.find(xf), std::string::npos) << xf << t;
  }
}

TEST(Walk, NestingGuardDrawsSixtyFourLevels) {
  for (const std::size_t levels : {std::size_t(64), std::size_t(65)}) {
    SCOPED_TRACE(levels);
    // `levels` items deep: levels - 1 groups around one rectangle.
    doc::Item inner = rect(1000, {0, 0, 10, 10});
    for (std::size_t i = 1; i < levels; ++i) inner = doc::test_items::group_of(1000 + i, {inner});
    auto d = document(1, {inner});
    Recording modules;
    auto e = run(d, {}, modules);
    ASSERT_TRUE(e.report);
    if (levels == 64) {
      EXPECT_EQ(modules.filled, (std::vector<std::uint64_t>{1000}));
      EXPECT_TRUE(e.report->warnings.empty());
    } else {
      EXPECT_TRUE(modules.filled.empty());
      EXPECT_EQ(e.report->warnings, (std::vector<std::string>{"Cyclic or excessively nested item i1000 was not rendered"}));
    }
  }
}

TEST(Walk, CullingMarginIsStrokeExtentPlusTwoAndTheShadow) {
  // Letter page, no bleed: the sheet's bleed box is 0..612 × 0..792. An item left of the page at
  // a gap of exactly its margin touches and is drawn; a hair further it is not.
  struct Case {
    double weight;
    bool shadow;
  };
  for (const Case c : {Case{1, false}, Case{4, false}, Case{1, true}}) {
    SCOPED_TRACE(c.weight);
    auto probe = rect(1, {-20, 10, -10, 20});
    probe.stroke = doc::Stroke{};
    probe.stroke.make_mut().weight = c.weight;
    probe.effects.make_mut().drop_shadow.on = c.shadow;
    probe.effects.make_mut().drop_shadow.distance = -3;
    probe.effects.make_mut().drop_shadow.size = 4;
    const double margin = walk::cull_margin(probe);
    EXPECT_DOUBLE_EQ(margin, c.weight + 2 + (c.shadow ? 7 : 0));
    for (const double gap : {margin, margin + 0.01}) {
      auto it = rect(1, {-gap - 10, 10, -gap, 20});
      it.stroke = probe.stroke;
      it.effects = probe.effects;
      auto d = document(1, {it});
      Recording modules;
      ASSERT_TRUE(run(d, {}, modules).report);
      EXPECT_EQ(modules.filled.size(), gap == margin ? 1U : 0U) << gap;
    }
  }
}

TEST(Walk, OpacityThresholdAndBlendGroups) {
  struct Case {
    float opacity;
    color::BlendMode blend;
    std::size_t groups;
    bool isolated;
  };
  const Case cases[] = {
      {0.999f, color::BlendMode::normal, 0, false},
      {0.998f, color::BlendMode::normal, 1, false},
      {1.0f, color::BlendMode::multiply, 1, true},
      {0.5f, color::BlendMode::screen, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opacity);
    auto it = rect(1, {10, 10, 50, 50});
    it.opacity = c.opacity;
    it.blend = c.blend;
    Recording modules;
    auto e = run(document(1, {it}), {}, modules);
    ASSERT_TRUE(e.report);
    const auto t = trace(e.pdf());
    // The reader wraps a page that uses transparency in a page group of its own.
    EXPECT_EQ(count(t, "<group "), c.groups == 0 ? 0 : c.groups + 1) << t;
    EXPECT_EQ(count(t, "isolated=\"1\""), c.groups == 0 ? 0 : 1 + std::size_t(c.isolated)) << t;
  }
}

TEST(Walk, MultiStateObjectDrawsItsActiveState) {
  auto mso = doc::test_items::group_of(1, {rect(2, {0, 0, 10, 10}), rect(3, {0, 0, 10, 10}), rect(4, {0, 0, 10, 10})});
  mso.extras.make_mut().states = {"a", "b", "c"};
  mso.extras.make_mut().active_state = 1;
  mso.knockout = true;
  Recording modules;
  auto e = run(document(1, {mso}), {}, modules);
  ASSERT_TRUE(e.report);
  EXPECT_EQ(modules.filled, (std::vector<std::uint64_t>{3}));
  EXPECT_NE(trace(e.pdf()).find("knockout=\"1\""), std::string::npos);
}

TEST(Walk, VectorDropShadowIsOffsetByTheLightAngle) {
  auto it = rect(1, {100, 100, 200, 200});
  it.effects.make_mut().drop_shadow.on = true;
  it.effects.make_mut().drop_shadow.angle = 120;
  it.effects.make_mut().drop_shadow.distance = 10;
  it.effects.make_mut().drop_shadow.opacity = 0.5f;
  Recording modules;
  auto e = run(document(1, {it}), {}, modules);
  ASSERT_TRUE(e.report);
  const auto t = trace(e.pdf());
  // The shadow, moved by (5, 8.66) y-down, at half opacity, is drawn before the fill.
  const auto shadow = t.find("transform=\"1 0 0 1 5 8.6603\"");
  const auto fill = t.find("transform=\"1 0 0 1 0 0\"", shadow);
  ASSERT_NE(shadow, std::string::npos) << t;
  EXPECT_NE(fill, std::string::npos) << t;
  EXPECT_EQ(count(t, "<fill_path"), 2U) << t;
  EXPECT_NE(test_pdf::qpdf(e.pdf(), "--qdf --object-streams=disable").find("/ca 0.5"), std::string::npos);
}

TEST(Walk, GradientFeatherIsALuminositySoftMask) {
  auto it = rect(1, {100, 100, 200, 200});
  it.effects.make_mut().gradient_feather.on = true;
  Recording modules;
  auto e = run(document(1, {it}), {}, modules);
  ASSERT_TRUE(e.report);
  EXPECT_TRUE(test_pdf::qpdf_check(e.pdf()));
  const std::string qdf = test_pdf::qpdf(e.pdf(), "--qdf --object-streams=disable");
  EXPECT_NE(qdf.find("/S /Luminosity"), std::string::npos);
  EXPECT_NE(qdf.find("/ShadingType 2"), std::string::npos);
  // Stops: opacity 1 at the start (white), 0 at the end (black).
  EXPECT_NE(qdf.find("/C0 [\n"), std::string::npos);
  EXPECT_NE(trace(e.pdf()).find("<fill_path"), std::string::npos);
}

RC_GTEST_PROP(Walk, ParentBoundsAreTheItemsBounds, ()) {
  // Rectangles and ovals under transforms that keep the axes (mirrors included) and under
  // rotations: the culling box is exactly the item's bounds.
  const double x = *rc::gen::inRange(-500, 500), y = *rc::gen::inRange(-500, 500);
  const double w = *rc::gen::inRange(0, 300) + 0.25, h = *rc::gen::inRange(0, 300) + 0.5;
  auto it = doc::Item::make(doc::ItemId{1}, doc::LayerId{1}, *rc::gen::element(doc::Shape::rectangle, doc::Shape::oval),
                            *rc::gen::element(0, 1) ? geom::shapes::rectangle({x, y, x + w, y + h})
                                                    : geom::shapes::ellipse({x, y, x + w, y + h}));
  const double a = *rc::gen::inRange(-40, 40) / 8.0, d = *rc::gen::inRange(-40, 40) / 8.0;
  it.xf = {a, 0, 0, d, double(*rc::gen::inRange(-900, 900)) / 3, double(*rc::gen::inRange(-900, 900)) / 7};
  if (*rc::gen::element(0, 1, 2) == 0) it.xf = geom::Affine::rotate(*rc::gen::inRange(1, 360) * 0.01) * it.xf;
  const auto own = it.path.to_bezpath();
  RC_ASSERT(walk::parent_bounds(it, &own) == it.bounds());
  RC_ASSERT(walk::parent_bounds(it, nullptr) == it.bounds());
}


}  // namespace
}  // namespace vt::pdf
