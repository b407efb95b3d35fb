#include "base/json.h"

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "doc/item_index_internal.h"
#include "doc/item_settle.h"
#include "doc/parents.h"
#include "doc/tests/page_kit.h"
#include "engine/cmd/liquid/liquid.h"
#include "engine/tests/layout_kit.h"

namespace vt::engine::liquid_test {
namespace {

using doc::LiquidRule;
constexpr auto V = doc::Orientation::vertical;
constexpr auto H = doc::Orientation::horizontal;

constexpr doc::PageRules k_single{.facing_pages = false, .right_to_left_binding = false, .page_width = 600.0,
                                  .page_height = 800.0};
constexpr doc::PageRules k_facing{.facing_pages = true, .right_to_left_binding = false, .page_width = 600.0,
                                  .page_height = 800.0};

doc::Document pages(std::size_t n, const doc::PageRules& rules) {
  doc::Document d = doc::page_kit::pages(n, rules);
  d.title = "Liquid";
  d.settings.facing_pages = rules.facing_pages;
  d.settings.page_width = rules.page_width;
  d.settings.page_height = rules.page_height;
  return d;
}

doc::ItemId put(doc::Document& d, std::size_t spread, const geom::Rect& r) {
  doc::Item it = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                 geom::shapes::rectangle(r));
  const doc::ItemId id = it.id;
  d.spread_mut(spread).items.emplace_back(std::move(it));
  return id;
}

/// The layout kit's stage, its runs reporting the step that broke.
struct Stage : layout_kit::Stage {
  using layout_kit::Stage::Stage;
  ::testing::AssertionResult operator()(std::string_view text) {
    const auto r = layout_kit::Stage::operator()(text);
    if (r) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << r.error();
  }
};

geom::Rect bounds_of(const doc::Document& d, doc::ItemId id) {
  const doc::Item* it = d.item(id);
  return it ? it->bounds() : geom::Rect{};
}

void expect_near(const geom::Rect& got, const geom::Rect& want) {
  EXPECT_NEAR(got.x0, want.x0, 1e-9);
  EXPECT_NEAR(got.y0, want.y0, 1e-9);
  EXPECT_NEAR(got.x1, want.x1, 1e-9);
  EXPECT_NEAR(got.y1, want.y1, 1e-9);
}

struct ResizeCase {
  const char* name;
  LiquidRule rule;
  geom::Rect item;
  double width, height;
  geom::Rect want;
  std::optional<doc::ObjectLiquid> liquid = {};
  std::vector<doc::Guide> guides = {};
};

doc::Guide guide(doc::Orientation o, double at, bool liquid) {
  doc::Guide g;
  g.orientation = o;
  g.position = at;
  g.liquid = liquid;
  return g;
}
doc::Guide liquid_guide(doc::Orientation o, double at) { return guide(o, at, true); }

// One 600 × 800 page holding one object, resized through "layout.pageSize" from its top-left corner.
TEST(Liquid, PageResizesMoveObjectsByThePageRule) {
  using OL = doc::ObjectLiquid;
  const std::vector<ResizeCase> cases = {
      {"off", LiquidRule::off, {100, 100, 200, 200}, 300, 800, {100, 100, 200, 200}},
      // The centre 100 right of the old centre ends 50 right of the new one, at half size.
      {"scale", LiquidRule::scale, {350, 370, 450, 430}, 300, 800, {175, 385, 225, 415}},
      {"scale by the smaller factor", LiquidRule::scale, {250, 350, 350, 450}, 1200, 1200, {525, 525, 675, 675}},
      {"reCenter", LiquidRule::re_center, {100, 100, 200, 200}, 700, 800, {150, 100, 250, 200}},
      {"guideBased, crossed", LiquidRule::guide_based, {100, 100, 200, 200}, 900, 800, {150, 100, 300, 200}, {},
       {liquid_guide(V, 150)}},
      {"guideBased, touched by its edge", LiquidRule::guide_based, {100, 100, 200, 200}, 900, 800,
       {175, 100, 275, 200}, {}, {liquid_guide(V, 200)}},
      {"guideBased, a guide that is not liquid", LiquidRule::guide_based, {100, 100, 200, 200}, 900, 800,
       {175, 100, 275, 200}, {}, {guide(V, 150, false)}},
      {"guideBased, horizontal guide", LiquidRule::guide_based, {100, 100, 200, 200}, 600, 1600,
       {100, 200, 200, 400}, {}, {liquid_guide(H, 150)}},
      {"objectBased, no settings stored", LiquidRule::object_based, {100, 100, 200, 200}, 900, 800,
       {150, 100, 300, 200}},
      {"objectBased, both pins keep the width centred", LiquidRule::object_based, {100, 100, 200, 200}, 900, 800,
       {250, 100, 350, 200}, OL{.resize_width = false, .resize_height = true, .pin_left = true, .pin_right = true}},
      {"objectBased, both pins stretch", LiquidRule::object_based, {100, 100, 200, 200}, 900, 800,
       {100, 100, 500, 200}, OL{.resize_width = true, .pin_left = true, .pin_right = true}},
      {"objectBased, left pin", LiquidRule::object_based, {100, 100, 200, 200}, 900, 800, {100, 100, 250, 200},
       OL{.resize_width = true, .pin_left = true}},
      {"objectBased, right pin, fixed width", LiquidRule::object_based, {100, 100, 200, 200}, 900, 800,
       {400, 100, 500, 200}, OL{.pin_right = true}},
      {"objectBased, bottom pin", LiquidRule::object_based, {100, 600, 200, 700}, 600, 1000, {100, 800, 200, 900},
       OL{.pin_bottom = true}},
  };
  for (const ResizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    doc::Document d = pages(1, k_single);
    d.spread_mut(0).pages[0].liquid = c.rule;
    d.spread_mut(0).pages[0].guides = c.guides;
    const doc::ItemId id = put(d, 0, c.item);
    if (c.liquid) d.update_item(id, [&](doc::Item& it) { it.extras.make_mut().liquid = c.liquid; });
    Stage stage(std::move(d));
    ASSERT_TRUE(stage(fmt::format(R"~(layout.pageSize {{"pages": [1], "width": {}, "height": {}}})~", c.width, c.height)));
    expect_near(bounds_of(stage.doc(), id), c.want);
  }
}

// Under the scale rule a group moves as one with its members, and strokes keep their drawn weight.
TEST(Liquid, ScaleMovesAGroupAsOneAndKeepsStrokes) {
  doc::Document d = pages(1, k_single);
  d.spread_mut(0).pages[0].liquid = LiquidRule::scale;
  const doc::ItemId a = put(d, 0, {100, 100, 200, 200});
  const doc::ItemId b = put(d, 0, {300, 300, 400, 400});
  const doc::ItemId c = put(d, 0, {500, 700, 600, 800});
  for (const doc::ItemId id : {b, c}) d.update_item(id, [](doc::Item& it) { it.stroke.make_mut().weight = 4.0; });
  Stage stage(std::move(d));
  ASSERT_TRUE(stage(fmt::format(R"~(object.group {{"ids": [{}, {}]}})~", a.value, b.value)));
  ASSERT_TRUE(stage(R"~(layout.pageSize {"pages": [1], "width": 300, "height": 400})~"));
  const doc::Item* group = nullptr;
  for (const auto& it : stage.doc().spreads->at(0)->items)
    if (it->content.group()) group = &it.get();
  ASSERT_TRUE(group);
  expect_near(group->bounds(), {50, 50, 200, 200});
  expect_near(*stage.doc().item(a)->bounds_under(group->xf), {50, 50, 100, 100});
  expect_near(*stage.doc().item(b)->bounds_under(group->xf), {150, 150, 200, 200});
  EXPECT_NEAR(stage.doc().item(b)->stroke->weight * group->xf.a, 4.0, 1e-9);
  expect_near(bounds_of(stage.doc(), c), {250, 350, 300, 400});
  EXPECT_EQ(stage.doc().item(c)->stroke->weight, 4.0);
}

// Objects on the pasteboard follow the outer page beside them; a page in the middle of a spread
// takes only what lies over it.
TEST(Liquid, PasteboardObjectsFollowTheNearestOuterPage) {
  doc::Document d = pages(3, k_facing);  // spread 1: page 2 at x 0 to 600, page 3 at 600 to 1200
  ASSERT_EQ(d.spread_mut(1).pages.size(), 2u);
  for (doc::Page& p : d.spread_mut(1).pages) p.liquid = LiquidRule::re_center;
  const doc::ItemId left = put(d, 1, {-200, 100, -100, 200});
  const doc::ItemId right = put(d, 1, {1300, 100, 1400, 200});
  const doc::ItemId third = put(d, 1, {700, 100, 800, 200});
  Stage stage(std::move(d));
  ASSERT_TRUE(stage(R"~(layout.pageSize {"pages": [2], "height": 1000})~"));
  expect_near(bounds_of(stage.doc(), left), {-200, 200, -100, 300});
  expect_near(bounds_of(stage.doc(), right), {1300, 100, 1400, 200});
  expect_near(bounds_of(stage.doc(), third), {700, 100, 800, 200});
  ASSERT_TRUE(stage(R"~(layout.pageSize {"pages": [3], "height": 1000})~"));
  expect_near(bounds_of(stage.doc(), left), {-200, 200, -100, 300});
  expect_near(bounds_of(stage.doc(), right), {1300, 200, 1400, 300});
  expect_near(bounds_of(stage.doc(), third), {700, 200, 800, 300});
}

// Document Setup resizes every page of a spread before any rule runs: an object the left page's
// rule carries over the right page's old area moves once, by the page it lay over before.
TEST(Liquid, DocumentSetupMovesEachObjectOnceByThePageItLayOver) {
  doc::Document d = pages(3, k_facing);  // spread 1: page 2 at x 0 to 600, page 3 at 600 to 1200
  for (doc::Page& p : d.spread_mut(1).pages) p.liquid = LiquidRule::re_center;
  const doc::ItemId carried = put(d, 1, {500, 100, 590, 200});
  const doc::ItemId right = put(d, 1, {700, 100, 800, 200});
  Stage stage(std::move(d));
  ASSERT_TRUE(stage(R"~(layout.documentSetup {"width": 900})~"));
  const doc::Spread& spread = *stage.doc().spread(doc::SpreadRef::doc_spread(1));
  ASSERT_EQ(spread.pages.size(), 2u);
  const geom::Rect left_page = spread.pages[0].bounds(), right_page = spread.pages[1].bounds();
  ASSERT_NEAR(left_page.width(), 900, 1e-9);
  // The left page's centre moved from 300 to its new centre, the right page's from 900 to its own.
  const double left_dx = left_page.center().x - 300, right_dx = right_page.center().x - 900;
  ASSERT_NE(left_dx, right_dx);
  const geom::Rect moved = bounds_of(stage.doc(), carried);
  ASSERT_GE(moved.center().x, 600);  // it now lies over the right page's old area
  expect_near(moved, {500 + left_dx, 100, 590 + left_dx, 200});
  expect_near(bounds_of(stage.doc(), right), {700 + right_dx, 100, 800 + right_dx, 200});
}

// Resizing both pages of a spread in one command moves each object once, by the page it lay over
// before the command: page 2 shrinks from the left (it is a left-hand page), carrying an object
// over page 3's old area, which page 3's own rule must then leave alone.
TEST(Liquid, PageSizeOverASpreadMovesEachObjectOnceByThePageItLayOver) {
  doc::Document d = pages(3, k_facing);  // spread 1: page 2 at x 0 to 600, page 3 at 600 to 1200
  for (doc::Page& p : d.spread_mut(1).pages) p.liquid = LiquidRule::re_center;
  const doc::ItemId carried = put(d, 1, {500, 100, 590, 200});
  const doc::ItemId right = put(d, 1, {700, 100, 800, 200});
  Stage stage(std::move(d));
  ASSERT_TRUE(stage(R"~(layout.pageSize {"pages": [2, 3], "width": 300})~"));
  const doc::Spread& spread = *stage.doc().spread(doc::SpreadRef::doc_spread(1));
  const geom::Rect left_page = spread.pages[0].bounds(), right_page = spread.pages[1].bounds();
  ASSERT_NEAR(left_page.width(), 300, 1e-9);
  ASSERT_NEAR(right_page.width(), 300, 1e-9);
  // Each page's objects keep their place relative to the page's centre.
  const double left_dx = left_page.center().x - 300, right_dx = right_page.center().x - 900;
  const geom::Rect moved = bounds_of(stage.doc(), carried);
  expect_near(moved, {500 + left_dx, 100, 590 + left_dx, 200});
  expect_near(bounds_of(stage.doc(), right), {700 + right_dx, 100, 800 + right_dx, 200});
}

// controlledByParent takes the parent page's rule; a chain of two such rules moves nothing.
TEST(Liquid, ControlledByParentTakesTheParentPagesRule) {
  struct Case {
    const char* name;
    LiquidRule parent_rule;
    geom::Rect want;
  };
  const Case cases[] = {
      {"parent reCenter", LiquidRule::re_center, {150, 100, 250, 200}},
      {"parent controlledByParent too", LiquidRule::controlled_by_parent, {100, 100, 200, 200}},
      {"parent off", LiquidRule::off, {100, 100, 200, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc::Document d = pages(1, k_single);
    const doc::SpreadId parent = doc::add_parent(d, k_single, "B", "Liquid", 1, doc::Margins::uniform(10), 12);
    d.parent_mut(*doc::parent_index(d, parent)).pages[0].liquid = c.parent_rule;
    d.spread_mut(0).pages[0].parent = parent;
    d.spread_mut(0).pages[0].liquid = LiquidRule::controlled_by_parent;
    const doc::ItemId id = put(d, 0, {100, 100, 200, 200});
    Stage stage(std::move(d));
    ASSERT_TRUE(stage(R"~(layout.pageSize {"pages": [1], "width": 700})~"));
    expect_near(bounds_of(stage.doc(), id), c.want);
  }
  // A parent page's own controlledByParent has no parent to follow.
  {
    doc::Document d = pages(1, k_single);
    const doc::SpreadId parent = doc::add_parent(d, k_single, "B", "Liquid", 1, doc::Margins::uniform(10), 12);
    const std::size_t index = *doc::parent_index(d, parent);
    doc::Spread& spread = d.parent_mut(index);
    spread.pages[0].liquid = LiquidRule::controlled_by_parent;
    spread.items.emplace_back(doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                              geom::shapes::rectangle(geom::Rect{100, 100, 200, 200})));
    const doc::Spread before = spread;
    spread.pages[0].width = 700;
    const doc::Spread widened = spread;
    cmd::liquid::apply(d, doc::SpreadRef::parent_spread(index), 0, before.pages[0].bounds());
    EXPECT_EQ(d.parent_mut(index), widened);
  }
  // Without a parent page nothing follows.
  doc::Document d = pages(1, k_single);
  d.spread_mut(0).pages[0].liquid = LiquidRule::controlled_by_parent;
  const doc::ItemId id = put(d, 0, {100, 100, 200, 200});
  Stage stage(std::move(d));
  ASSERT_TRUE(stage(R"~(layout.pageSize {"pages": [1], "width": 700})~"));
  expect_near(bounds_of(stage.doc(), id), {100, 100, 200, 200});
}

// Whatever the rule and the objects, a page whose rectangle did not change moves nothing, and a
// page whose rule is off moves nothing whatever its old rectangle was.
RC_GTEST_PROP(Liquid, OffOrUnchangedMovesNothing, ()) {
  doc::Document d = pages(2, k_facing);
  const auto rule = *rc::gen::element(LiquidRule::off, LiquidRule::scale, LiquidRule::re_center,
                                      LiquidRule::guide_based, LiquidRule::object_based,
                                      LiquidRule::controlled_by_parent);
  const std::size_t spread = d.spreads->size() - 1;
  d.spread_mut(spread).pages[0].liquid = rule;
  d.spread_mut(spread).pages[0].guides = {liquid_guide(V, *rc::gen::inRange(-100, 700)),
                                         liquid_guide(H, *rc::gen::inRange(-100, 900))};
  const auto count = *rc::gen::inRange(1, 6);
  for (int k = 0; k < count; ++k) {
    const double x = *rc::gen::inRange(-300, 900), y = *rc::gen::inRange(-100, 900);
    const double w = *rc::gen::inRange(1, 400), h = *rc::gen::inRange(1, 400);
    const doc::ItemId id = put(d, spread, {x, y, x + w, y + h});
    if (*rc::gen::arbitrary<bool>())
      d.update_item(id, [&](doc::Item& it) {
        it.extras.make_mut().liquid = doc::ObjectLiquid{*rc::gen::arbitrary<bool>(), *rc::gen::arbitrary<bool>(),
                                                        *rc::gen::arbitrary<bool>(), *rc::gen::arbitrary<bool>(),
                                                        *rc::gen::arbitrary<bool>(), *rc::gen::arbitrary<bool>()};
      });
  }
  const doc::Spread before = *d.spreads->at(spread);
  cmd::liquid::apply(d, doc::SpreadRef::doc_spread(spread), 0, before.pages[0].bounds());
  RC_ASSERT(*d.spreads->at(spread) == before);
  d.spread_mut(spread).pages[0].liquid = LiquidRule::off;
  const doc::Spread off = *d.spreads->at(spread);
  const double grow = *rc::gen::inRange(1, 500);
  cmd::liquid::apply(d, doc::SpreadRef::doc_spread(spread), 0, geom::Rect{0, 0, 600 + grow, 800 - grow / 2});
  RC_ASSERT(*d.spreads->at(spread) == off);
}

TEST(Liquid, OldRectangleWithoutExtentMovesNothing) {
  doc::Document d = pages(1, k_single);
  d.spread_mut(0).pages[0].liquid = LiquidRule::scale;
  const doc::ItemId id = put(d, 0, {100, 100, 200, 200});
  for (const geom::Rect old : {geom::Rect{0, 0, 0.0000009, 800}, geom::Rect{0, 0, 600, 0.0000009}}) {
    cmd::liquid::apply(d, doc::SpreadRef::doc_spread(0), 0, old);
    expect_near(bounds_of(d, id), {100, 100, 200, 200});
  }
  // Just above the limit the rule applies.
  cmd::liquid::apply(d, doc::SpreadRef::doc_spread(0), 0, {0, 0, 600, 0.0000011});
  EXPECT_NE(bounds_of(d, id).y0, 100.0);
}

// Objects without width or height to scale are left where they are; just above the limit they move.
TEST(Liquid, ObjectsWithoutExtentStay) {
  doc::Document d = pages(1, k_single);
  d.spread_mut(0).pages[0].liquid = LiquidRule::re_center;
  const doc::ItemId thin = put(d, 0, {100, 100, 100.0000000009, 200});
  const doc::ItemId flat = put(d, 0, {100, 100, 200, 100.0000000009});
  const doc::ItemId narrow = put(d, 0, {100, 100, 100.000000002, 200});
  d.spread_mut(0).pages[0].width = 700;
  cmd::liquid::apply(d, doc::SpreadRef::doc_spread(0), 0, {0, 0, 600, 800});
  EXPECT_EQ(bounds_of(d, thin).x0, 100.0);
  EXPECT_EQ(bounds_of(d, flat).x0, 100.0);
  EXPECT_NEAR(bounds_of(d, narrow).x0, 150.0, 1e-9);
}

// The copies may take the document to 9999 pages and no further.
TEST(Liquid, CreateAlternateStaysWithinThePageLimit) {
  for (const auto& [pages_before, ok] : {std::pair{std::size_t{4999}, true}, std::pair{std::size_t{5000}, false}}) {
    SCOPED_TRACE(pages_before);
    Session session;
    session.add_document(DocState(pages(pages_before, k_single)));
    const CmdResult r = session.execute("layout.createAlternate", base::json::Value{{"width", 300}, {"height", 400}});
    EXPECT_EQ(r.has_value(), ok);
    EXPECT_EQ(session.active()->doc->page_count(), ok ? 2 * pages_before : pages_before);
    if (!ok) {
      EXPECT_EQ(r.error().text(), "invalid parameters for `layout.createAlternate`: a document holds 1 to 9999 pages");
    }
  }
}

// The copies are looked up by what is copied: each page's copies go into a spread of their own,
// and no lookup walks the spreads copied to before. Every copy is then found where a fresh index
// finds it, and links the story of its original.
TEST(Liquid, CreateAlternateLooksUpNoMoreThanItCopies) {
  for (const std::size_t n : {25u, 50u, 100u, 200u}) {
    SCOPED_TRACE(n);
    doc::Document d = pages(n, k_single);
    for (std::size_t s = 0; s < n; ++s)
      for (std::size_t k = 0; k < 9; ++k) {
        const double x = static_cast<double>(k % 3) * 150.0, y = static_cast<double>(k / 3) * 200.0;
        if (k == 4) {
          ASSERT_TRUE(d.add_text_frame(doc::SpreadRef::doc_spread(s), {x, y}, {x + 100, y + 150}, d.default_layer(),
                                       "copy", doc::ParaFormat{}));
        } else {
          (void)put(d, s, {x, y, x + 100, y + 150});
        }
      }
    // As a document is after the edit that made it.
    doc::settle_item_index(d);
    Session session;
    session.add_document(DocState(std::move(d)));
    (void)session.active()->doc->item(session.active()->doc->spreads->front()->items.front()->id);
    const auto before = doc::ItemIndexWriter::work();
    const CmdResult r = session.execute("layout.createAlternate", base::json::Value{{"width", 300}, {"height", 400}});
    ASSERT_TRUE(r) << r.error().text();
    const auto after = doc::ItemIndexWriter::work();
    const doc::Document& done = *session.active()->doc;
    ASSERT_EQ(done.page_count(), 2 * n);
    // Per copy, a few binary searches of the index and its entries written: no walk of the spreads
    // copied to before, which made the whole cost 9n times 9n.
    const std::size_t items = 9 * n;
    EXPECT_EQ(after.searched - before.searched, 0u) << "items walked by searches of changed spreads";
    EXPECT_LE(after.builds - before.builds, 1u);
    EXPECT_LE((after.probes - before.probes) + (after.entries_written - before.entries_written), 64 * items);
    doc::Document fresh = done;
    fresh.forget_item_index();
    std::size_t linked = 0;
    for (std::size_t s = n; s < 2 * n; ++s) {
      const doc::Spread& spread = *done.spreads->at(s);
      ASSERT_EQ(spread.items.size(), 9u);
      for (std::size_t k = 0; k < spread.items.size(); ++k) {
        const doc::ItemId id = spread.items[k]->id;
        EXPECT_EQ(done.find(id), fresh.find(id));
        EXPECT_EQ(done.find(id), (doc::ItemLoc{doc::SpreadRef::doc_spread(s), {k}}));
        if (const auto* frame = spread.items[k]->text_frame())
          linked += done.story(frame->story)->link.has_value() ? 1 : 0;
      }
    }
    EXPECT_EQ(linked, n) << "every copied text frame's story is linked to its original";
  }
}

// The commands' parameters, results and refusals, each step also checked to keep the document
// valid, undo once and reopen as stored.
TEST(Liquid, CommandParametersAndResults) {
  doc::Document d = pages(3, k_single);
  const doc::ItemId id = put(d, 0, {100, 100, 200, 200});
  d.spread_mut(1).pages[0].guides = {guide(V, 10, false), guide(H, 20, false)};
  Stage stage(std::move(d));
  const std::string rule_error =
      "invalid parameters for `liquid.pageRule`: `rule`: off|scale|reCenter|guideBased|objectBased|controlledByParent";
  ASSERT_TRUE(stage(fmt::format(R"~(
liquid.pageRule {{"rule": "centre", "$expect": {{"error": "{}"}}}}
liquid.pageRule {{"rule": 3, "$expect": {{"error": "{}"}}}}
liquid.pageRule {{"rule": "scale", "pages": [2, 0, 99, "x", -1, 1.5], "$expect": {{"result": {{"pages": 3}}}}}}
)~",
                                rule_error, rule_error)));
  EXPECT_EQ(stage.doc().spreads->at(1)->pages[0].liquid, LiquidRule::scale);
  EXPECT_EQ(stage.doc().spreads->at(0)->pages[0].liquid, LiquidRule::off);
  ASSERT_TRUE(stage(R"~(liquid.pageRule {"rule": "objectBased", "$expect": {"result": {"pages": 3}}})~"));
  for (const auto& s : *stage.doc().spreads) EXPECT_EQ(s->pages[0].liquid, LiquidRule::object_based);
  ASSERT_TRUE(stage(R"~(liquid.pageRule {"$expect": {"result": {"pages": 3}}})~"));
  for (const auto& s : *stage.doc().spreads) EXPECT_EQ(s->pages[0].liquid, LiquidRule::off);

  ASSERT_TRUE(stage(fmt::format(
      R"~(liquid.object {{"ids": [{}], "pinLeft": true, "resizeHeight": false, "pinTop": "yes", "$expect": {{"result": {{"objects": 1}}}}}})~",
      id.value)));
  EXPECT_EQ(stage.doc().item(id)->extras->liquid,
            (doc::ObjectLiquid{.resize_width = true, .resize_height = false, .pin_left = true}));
  ASSERT_TRUE(stage(fmt::format(R"~(liquid.object {{"ids": [{}], "resizeWidth": false}})~", id.value)));
  EXPECT_EQ(stage.doc().item(id)->extras->liquid, (doc::ObjectLiquid{.pin_left = true}));

  ASSERT_TRUE(stage(R"~(
guide.liquid {"spread": 1, "page": 0, "index": 5, "$expect": {"error": "invalid parameters for `guide.liquid`: no such guide"}}
guide.liquid {"spread": 1, "page": 1, "index": 0, "$expect": {"error": "invalid parameters for `guide.liquid`: no such guide"}}
guide.liquid {"spread": 7, "index": 0, "$expect": {"error": "invalid parameters for `guide.liquid`: no such spread"}}
guide.liquid {"spread": 1, "$expect": {"error": "invalid parameters for `guide.liquid`: `index` required"}}
guide.liquid {"spread": 1, "index": 1, "on": "no", "$expect": {"result": null}}
)~"));
  EXPECT_TRUE(stage.doc().spreads->at(1)->pages[0].guides[1].liquid);
  EXPECT_FALSE(stage.doc().spreads->at(1)->pages[0].guides[0].liquid);
  ASSERT_TRUE(stage(R"~(guide.liquid {"spread": 1, "page": "x", "index": 1, "on": false})~"));
  EXPECT_FALSE(stage.doc().spreads->at(1)->pages[0].guides[1].liquid);
}

TEST(Liquid, CreateAlternateRefusals) {
  Stage stage(pages(2, k_single));
  ASSERT_TRUE(stage(R"~(
layout.createAlternate {"width": 300, "$expect": {"error": "invalid parameters for `layout.createAlternate`: `height` required"}}
layout.createAlternate {"height": 300, "width": "300", "$expect": {"error": "invalid parameters for `layout.createAlternate`: `width` required"}}
layout.createAlternate {"width": 300, "height": 300, "rule": "wide", "$expect": {"error": "invalid parameters for `layout.createAlternate`: `rule`: off|scale|reCenter|guideBased|objectBased|controlledByParent"}}
layout.createAlternate {"width": 15552.5, "height": 300, "$expect": {"error": "invalid parameters for `layout.createAlternate`: `width`: at most 15552 pt (216 in)"}}
)~"));
  EXPECT_EQ(stage.doc().page_count(), 2u);
  // Up to the largest page size and down to nothing, raised to one point.
  ASSERT_TRUE(stage(R"~(layout.createAlternate {"width": 0, "height": 15552, "$expect": {"result": {"firstPage": 3, "pages": 2}}})~"));
  ASSERT_EQ(stage.doc().page_count(), 4u);
  for (std::size_t k = 2; k < 4; ++k) {
    EXPECT_EQ(stage.doc().page(k)->width, 1.0);
    EXPECT_EQ(stage.doc().page(k)->height, 15552.0);
  }
  EXPECT_EQ(stage.doc().page(0)->width, 600.0);
}

// Every page is copied after the last with its guides, rule and objects; the copies take the new
// size with their objects following the rule, their text frames' stories link back to the
// originals, and a section marked with the name starts at the first copy.
TEST(Liquid, CreateAlternateCopiesPagesThatFollowTheirRules) {
  doc::Document d = pages(2, k_single);
  d.spread_mut(0).pages[0].liquid = LiquidRule::scale;
  d.spread_mut(1).pages[0].liquid = LiquidRule::re_center;
  d.spread_mut(0).pages[0].guides = {liquid_guide(V, 300), liquid_guide(H, 400)};
  const doc::ItemId box = put(d, 0, {350, 370, 450, 430});
  const auto frame = d.add_text_frame(doc::SpreadRef::doc_spread(1), {100, 100}, {200, 200}, d.default_layer(),
                                      "Moves along", {});
  ASSERT_TRUE(frame);
  doc::Section old;
  old.start = 2;
  old.marker = "old";
  d.sections.push_back(old);
  Stage stage(std::move(d));
  ASSERT_TRUE(stage(R"~(layout.createAlternate {"name": "Phone", "width": 300, "height": 800, "$expect": {"result": {"firstPage": 3, "pages": 2}}})~"));
  const doc::Document& out = stage.doc();
  ASSERT_EQ(out.page_count(), 4u);
  // The originals are untouched.
  expect_near(bounds_of(out, box), {350, 370, 450, 430});
  const auto first = out.page_loc(2), second = out.page_loc(3);
  ASSERT_TRUE(first && second);
  const doc::Spread& s1 = *out.spread(doc::SpreadRef::doc_spread(first->spread));
  const doc::Spread& s2 = *out.spread(doc::SpreadRef::doc_spread(second->spread));
  EXPECT_EQ(s1.pages[first->page].liquid, LiquidRule::scale);
  EXPECT_EQ(s2.pages[second->page].liquid, LiquidRule::re_center);
  EXPECT_EQ(s1.pages[first->page].width, 300.0);
  ASSERT_EQ(s1.items.size(), 1u);
  ASSERT_EQ(s2.items.size(), 1u);
  const double x = s1.pages[first->page].x;
  const geom::Rect scaled = s1.items[0]->bounds();
  expect_near(scaled, {x + 175, 385, x + 225, 415});
  const double x2 = s2.pages[second->page].x;
  expect_near(s2.items[0]->bounds(), {x2 - 50, 100, x2 + 50, 200});
  EXPECT_EQ(s1.pages[first->page].guides.size(), 2u);
  EXPECT_NEAR(s1.pages[first->page].guides[0].position, x + 300, 1e-9) << "copied guides are not moved by the rule";
  EXPECT_TRUE(s1.pages[first->page].guides[0].liquid);
  const doc::TextFrame* copied = s2.items[0]->text_frame();
  ASSERT_TRUE(copied);
  ASSERT_NE(copied->story, frame->second);
  const doc::Story* story = out.story(copied->story);
  ASSERT_TRUE(story && story->link);
  EXPECT_EQ(story->link->parent, frame->second);
  EXPECT_EQ(story->link->rev, out.story(frame->second)->rev);
  std::vector<std::pair<std::uint64_t, std::string>> sections;
  for (const doc::Section& s : out.sections) sections.emplace_back(s.start, s.marker);
  const std::vector<std::pair<std::uint64_t, std::string>> want = {{0, ""}, {2, "Phone"}};
  EXPECT_EQ(sections, want);
  EXPECT_EQ(out.sections.back().start_number, 1u);
  // A given rule replaces the pages' own on the copies.
  ASSERT_TRUE(stage(R"~(layout.createAlternate {"width": 500, "height": 500, "rule": "off", "$expect": {"result": {"firstPage": 5, "pages": 4}}})~"));
  for (std::size_t k = 4; k < 8; ++k) {
    const auto loc = stage.doc().page_loc(k);
    ASSERT_TRUE(loc);
    EXPECT_EQ(stage.doc().spread(doc::SpreadRef::doc_spread(loc->spread))->pages[loc->page].liquid, LiquidRule::off);
  }
}

}  // namespace
}  // namespace vt::engine::liquid_test
