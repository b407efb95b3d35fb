// The Properties panel's host: the band and sections of every situation as one table, the selection
// summary on a fixture spread (stroke, placed content, several items, a member of a turned group,
// the ruler origin), its memo against a fresh computation over random edits and selections, and
// the preflight count's memo.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <cmath>
#include <numbers>

#include "app-ui/panels/properties/host.h"
#include "base/json.h"
#include "doc/document.h"
#include "doc/new_document.h"
#include "engine/families.h"
#include "engine/session.h"

namespace vt::app_ui::panels {
namespace {

using Json = base::json::Value;
using properties::Entry;
using properties::Section;
using properties::Situation;

// [SECTION] Band and sections

TEST(PropertiesSections, BandAndSectionsOfEverySituation) {
  using S = Section;
  const auto none = std::nullopt;
  struct Case {
    const char* what;
    Situation s;
    std::optional<std::string_view> band;
    std::vector<Entry> entries;
  };
  const std::vector<Entry> text_row = {{none, S::text_style},
                                       {"Appearance", S::text_appearance},
                                       {"Character", S::character},
                                       {"Paragraph", S::paragraph},
                                       {"Bullets and Numbering", S::bullets},
                                       {"Quick Actions", S::text_quick_actions, false}};
  const std::vector<Entry> document = {{none, S::document, false}};
  // The object row: Transform and Appearance, `middle`, Align and the flex section, `tail`, then
  // the quick actions.
  const auto objects = [&](std::vector<Entry> middle, std::vector<Entry> tail) {
    std::vector<Entry> e = {{"Transform", S::transform}};
    if (!middle.empty() && middle.front().section == S::text_style) {
      e.push_back(middle.front());
      middle.erase(middle.begin());
    }
    e.push_back({"Appearance", S::appearance});
    e.insert(e.end(), middle.begin(), middle.end());
    e.push_back({"Align", S::align});
    e.push_back({"Zoze Vuzeda", S::flex});
    e.insert(e.end(), tail.begin(), tail.end());
    e.push_back({"Quick Actions", S::object_quick_actions, false});
    return e;
  };
  const std::vector<Entry> wrap = {{"Text Wrap", S::wrap}};
  const std::vector<Case> cases = {
      {"nothing selected", {}, "No Selection", document},
      {"a caret in a selected text frame",
       {.editing_text = true, .selected = true, .count = 1, .kind = "<text frame>", .is_text_frame = true},
       "Characters",
       text_row},
      {"one text frame without a caret",
       {.selected = true, .count = 1, .kind = "<text frame>", .is_text_frame = true},
       "Text Frame",
       objects({{none, S::text_style}, {"Character", S::character}, {"Paragraph", S::paragraph}},
               {{"Text Frame", S::text_frame}})},
      {"two items, the first a graphic frame",
       {.selected = true, .count = 2, .kind = "<image>", .is_graphic = true},
       "Multiple Objects",
       objects({}, {{"Pathfinder", S::pathfinder}, {"Frame Fitting", S::frame_fitting}, {"Text Wrap", S::wrap}})},
      {"two text frames: no text sections",
       {.selected = true, .count = 2, .kind = "<text frame>", .is_text_frame = true},
       "Multiple Objects",
       objects({}, {{"Pathfinder", S::pathfinder}, {"Text Wrap", S::wrap}})},
      {"a single path",
       {.selected = true, .count = 1, .kind = "<path>"},
       "Path",
       objects({}, wrap)},
      {"page tool, nothing selected, a page", {.page_tool = true, .page = 3}, none, {{none, S::page, false}}},
      {"page tool without a page", {.page_tool = true}, none, document},
      {"guides", {.guides = true}, "Ruler Guide", {{"Ruler Guide", S::guide, false}}},
      {"guides under the page tool", {.guides = true, .page_tool = true, .page = 0}, none,
       {{"Ruler Guide", S::guide, false}}},
      {"items and guides", {.selected = true, .count = 1, .kind = "<rectangle>", .guides = true}, "Rectangle",
       objects({}, wrap)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const properties::Plan p = properties::sections_for(c.s);
    EXPECT_EQ(p.band, c.band);
    EXPECT_EQ(p.entries, c.entries);
  }
  // Each kind's band; only the group's is translated in the selection context.
  const std::pair<std::string_view, std::string_view> kinds[] = {
      {"<line>", "Line"},         {"<group>", "Group"},           {"<image>", "Image"},
      {"<ellipse>", "Ellipse"},   {"<polygon>", "Polygon"},       {"<rectangle>", "Rectangle"},
      {"<text frame>", "Text Frame"}, {"<path>", "Path"},         {"<something>", "Path"}};
  for (const auto& [kind, band] : kinds) {
    const properties::Plan p = properties::sections_for({.selected = true, .count = 1, .kind = kind});
    EXPECT_EQ(p.band, band) << kind;
    EXPECT_EQ(p.band_in_selection_context, kind == "<group>") << kind;
  }
}

// [SECTION] The selection summary

doc::Item box_item(doc::Document& d, const geom::Rect& r, double stroke = 0.0) {
  const geom::Point pts[4] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
  doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                   geom::PathData::single(geom::SubPath::polyline(pts, true)));
  if (stroke > 0.0) {
    item.stroke.make_mut().weight = stroke;
    item.stroke.make_mut().swatch = "Black";
  }
  return item;
}

/// A letter page with a stroked box, a graphic frame whose picture overhangs it, and a group turned
/// by 90° holding one member.
struct Spread {
  engine::Session session;
  doc::ItemId boxed, graphic, group, member;
  Spread() {
    doc::NewDocument spec;
    spec.facing_pages = false;
    doc::Document d = doc::make_document(spec);
    const doc::SpreadRef s0 = doc::SpreadRef::doc_spread(0);
    boxed = *d.insert_item(s0, box_item(d, {100, 100, 200, 150}, 4.0));
    doc::Item frame = box_item(d, {300, 100, 400, 200});
    doc::Graphic g;
    g.size = {300.0, 150.0};
    // In the frame's own coordinates, 50 points left of and 25 above its corner.
    g.xf = geom::Affine::translate({250.0, 75.0});
    frame.content.kind = g;
    graphic = *d.insert_item(s0, std::move(frame));
    doc::Item grp = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::group, {});
    grp.content.kind = doc::Content::Group{};
    doc::Item inner = box_item(d, {0, 0, 40, 10});
    member = inner.id;
    grp.children_mut()->push_back(base::Shared<doc::Item>(std::move(inner)));
    // A quarter turn, then moved to (300, 400): the member's 40 × 10 box becomes 10 × 40.
    grp.xf = geom::Affine::translate({300.0, 400.0}) * geom::Affine::rotate(std::numbers::pi / 2.0);
    group = *d.insert_item(s0, std::move(grp));
    session.add_document(engine::DocState{std::move(d)});
  }
  void select(std::vector<doc::ItemId> ids, bool content = false) {
    session.active()->selection = doc::Selection::of_items(std::move(ids));
    session.active()->selection.content = content;
  }
  std::array<double, 4> bounds() {
    const auto s = compute_sel_info(session);
    EXPECT_TRUE(s);
    return s ? s->bounds : std::array<double, 4>{};
  }
};

void expect_box(const std::array<double, 4>& got, const std::array<double, 4>& want) {
  for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1e-9) << "corner value " << k;
}

TEST(SelInfo, BoxesWithAndWithoutStrokePlacedContentSeveralItemsAndTheRulerOrigin) {
  Spread t;
  EXPECT_FALSE(compute_sel_info(t.session)) << "nothing selected";
  t.select({t.boxed});
  t.session.prefs.dimensions_include_stroke = true;
  expect_box(t.bounds(), {98, 98, 202, 152});
  t.session.prefs.dimensions_include_stroke = false;
  expect_box(t.bounds(), {100, 100, 200, 150});
  // The frame itself, then its picture, which reaches beyond it.
  t.select({t.graphic});
  expect_box(t.bounds(), {300, 100, 400, 200});
  t.select({t.graphic}, true);
  expect_box(t.bounds(), {250, 75, 550, 225});
  // Two items: the union, the count and the first item's kind.
  t.select({t.graphic, t.boxed});
  const auto two = compute_sel_info(t.session);
  ASSERT_TRUE(two);
  expect_box(two->bounds, {100, 100, 400, 200});
  EXPECT_EQ(two->count, 2u);
  EXPECT_EQ(two->kind, "<image>");
  EXPECT_TRUE(two->is_graphic);
  EXPECT_FALSE(two->is_text_frame);
  // The zero point moves every number by its offset.
  t.select({t.boxed});
  doc::Document moved = *t.session.active()->doc;
  moved.settings.zero_point = {30.0, 40.0};
  t.session.active()->doc = base::Shared<doc::Document>(std::move(moved));
  expect_box(t.bounds(), {70, 60, 170, 110});
  // An id no item has makes the whole summary absent.
  t.select({t.boxed, doc::ItemId{999999}});
  EXPECT_FALSE(compute_sel_info(t.session));
}

TEST(SelInfo, AMemberOfATurnedGroupIsMeasuredOnTheSpread) {
  Spread t;
  t.select({t.member});
  // (0,0)-(40,10) turned a quarter and moved to (300, 400): x from 290 to 300 or 300 to 310 by the
  // turn's sense, y spanning 40 points. The box in the group's own coordinates would be 0..40, 0..10.
  const auto b = t.bounds();
  EXPECT_NEAR(b[2] - b[0], 10.0, 1e-9);
  EXPECT_NEAR(b[3] - b[1], 40.0, 1e-9);
  EXPECT_GE(b[0], 289.999);
  EXPECT_LE(b[2], 310.001);
  EXPECT_GE(b[1], 359.999);
  EXPECT_LE(b[3], 440.001);
  // The group itself gives the same box.
  t.select({t.group});
  expect_box(t.bounds(), b);
}

TEST(SelInfo, ReadsTheFirstItemsPaintWrapAndKind) {
  Spread t;
  t.select({t.boxed, t.graphic});
  const auto s = compute_sel_info(t.session);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->kind, "<rectangle>");
  EXPECT_EQ(s->stroke_swatch, "Black");
  EXPECT_EQ(s->stroke_weight, 4.0);
  EXPECT_EQ(s->stroke_type, "solid");
  EXPECT_EQ(s->wrap_mode, "none");
  EXPECT_FALSE(s->columns);
  EXPECT_FALSE(s->is_graphic);
}

// [SECTION] The memo

RC_GTEST_PROP(SelInfoMemo, EqualsAFreshComputationOverEditsAndSelections, ()) {
  engine::Session session{engine::command_registry(), engine::program_seams()};
  doc::NewDocument spec;
  spec.facing_pages = false;
  doc::Document d = doc::make_document(spec);
  std::vector<doc::ItemId> ids;
  for (int k = 0; k < 4; ++k)
    ids.push_back(*d.insert_item(doc::SpreadRef::doc_spread(0), box_item(d, {50.0 * k, 60, 50.0 * k + 30, 90}, k)));
  session.add_document(engine::DocState{std::move(d)});
  const int steps = *rc::gen::inRange(1, 25);
  for (int step = 0; step < steps; ++step) {
    switch (*rc::gen::inRange(0, 6)) {
      case 0: {
        const auto picked = *rc::gen::container<std::vector<std::size_t>>(rc::gen::inRange<std::size_t>(0, 5));
        std::vector<doc::ItemId> sel;
        for (std::size_t i : picked) sel.push_back(i < ids.size() ? ids[i] : doc::ItemId{424242});
        session.active()->selection = doc::Selection::of_items(sel);
        break;
      }
      case 1:
        (void)session.execute("transform.move", Json{{"dx", *rc::gen::inRange(-50, 50)}, {"dy", 3}});
        break;
      case 2:
        (void)session.execute("transform.rotate", Json{{"angle", *rc::gen::inRange(-90, 90)}});
        break;
      case 3:
        (void)session.execute("edit.undo", Json::object());
        break;
      case 4:
        session.prefs.dimensions_include_stroke = !session.prefs.dimensions_include_stroke;
        break;
      default:
        session.active()->selection.content = !session.active()->selection.content;
        break;
    }
    // Asked twice: the second answer comes from the memo.
    (void)sel_info(session);
    RC_ASSERT(sel_info(session) == compute_sel_info(session));
  }
}

}  // namespace
}  // namespace vt::app_ui::panels
