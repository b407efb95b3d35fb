/*
 * Runs the margin, column, document setup and page size commands on small documents built in
 * memory and compares the resulting pages, items and error texts with worked-out values. A test
 * prepares a document, moves it into a Stage, executes commands with JSON arguments and reads the
 * outcome back through `stage.doc()`; item ids have to be taken before that move. `run` serves
 * calls that should succeed and `refusal` those whose error text matters. Most numbers rest on the
 * kit's page of 100 × 200 pt with 10 pt margins, a margin box of 10..90 by 10..190, so changing
 * those defaults breaks the arithmetic in many tests.
 */
#include "base/json.h"

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc/parents.h"
#include "engine/cmd/layout/margins.h"
#include "engine/cmd/layout/pages.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "engine/tests/layout_kit.h"
#include "geom/shapes.h"

namespace vt::engine {
namespace {

using base::json::Value;
using layout_kit::Stage;
namespace margins = cmd::layout::margins;
namespace pages = cmd::layout::pages;

// The index counts from 0 through the whole document and must be below the page count, since the
// result is dereferenced unchecked. Fetch the page again after a command instead of keeping the
// reference, because an edit may put another document object in the session.
const doc::Page& page_at(const doc::Document& d, std::size_t index) { return *d.page(index); }

// A failed command is reported as a non-fatal failure and yields a default Value, so the test goes
// on to its later checks. The arguments must be well-formed JSON: `value()` is called on the parse
// result without a check.
Value run(Stage& stage, std::string_view id, std::string_view args) {
  auto r = stage.session.execute(id, base::json::parse(args).value());
  EXPECT_TRUE(r) << id << " " << args << ": " << (r ? "" : r.error().text());
  return r ? *r : Value();
}

// Success comes back as the word "succeeded", so one string comparison covers both outcomes and
// shows the error text when a call is refused unexpectedly.
std::string refusal(Stage& stage, std::string_view id, std::string_view args) {
  auto r = stage.session.execute(id, base::json::parse(args).value());
  return r ? "succeeded" : r.error().text();
}

// [SECTION] Margins and columns

TEST(LayoutMargins, SetMarginsColumnsReadsEachValueAsThePartSays) {
  // These rows call `set_margins_columns` directly on a page, with no session or command around
  // it. That is why a margin of -5 is simply stored here.
  struct Row {
    const char* args;
    doc::Margins margins;
    std::uint32_t columns;
    double gutter;
  };
  const doc::Margins ten = doc::Margins::uniform(10.0);
  // Column counts are held to 1..216: 0 and -3 give 1, 1000 gives 216. The count
  // 18446744073709551615 is the largest unsigned 64-bit value and must also give 216; read as
  // signed it would be -1 and end up as 1. A negative gutter becomes 0. A margins object lacking a
  // side, or a value of the wrong JSON type, leaves the page's present value alone.
  const Row rows[] = {
      {R"({"columns": 0})", ten, 1, 12.0},
      {R"({"columns": 1000})", ten, 216, 12.0},
      {R"({"columns": 18446744073709551615})", ten, 216, 12.0},
      {R"({"columns": -3})", ten, 1, 12.0},
      {R"({"gutter": -5})", ten, 1, 0.0},
      {R"({"margins": {"top": 10}})", ten, 1, 12.0},
      {R"({"margins": -5})", doc::Margins::uniform(-5.0), 1, 12.0},
      {R"({"margins": {"top": 1, "bottom": 2, "inside": 3, "outside": 4}})", {1, 2, 3, 4}, 1, 12.0},
      {R"({"margins": "5", "columns": "3", "gutter": true})", ten, 1, 12.0},
  };
  for (const Row& r : rows) {
    // The page is copied while the temporary document still exists; a reference here would dangle
    // after this statement. Building it anew for each row also keeps one row's values out of the
    // next.
    doc::Page page = page_at(layout_kit::pages(1), 0);
    margins::set_margins_columns(page, base::json::parse(r.args).value());
    EXPECT_EQ(page.margins, r.margins) << r.args;
    EXPECT_EQ(page.columns.count, r.columns) << r.args;
    EXPECT_EQ(page.columns.gutter, r.gutter) << r.args;
  }
}

// Custom positions are pairs of column edges measured from the left edge of the margin box: 0,
// 100, 112, 212 means two 100 pt columns with a 12 pt gap between them.
TEST(LayoutMargins, CustomColumnsKeepTheirProportionsAndSmallGutterChangesKeepThem) {
  doc::Page page = page_at(layout_kit::pages(1), 0);
  page.width = 232.0;  // a 212 pt margin box
  page.columns = {2, 12.0, std::vector<double>{0, 100, 112, 212}};
  // The box grows from 212 to 424 pt, a factor of 2, so each edge doubles. The gap is scaled with
  // the columns, from 100..112 to 200..224.
  margins::set_page_width(page, 444.0);  // 424 pt
  EXPECT_EQ(page.columns.positions, (std::vector<double>{0, 200, 224, 424}));
  // A gutter change of 0.005 pt counts as no change and keeps the custom edges, while going on to
  // 12.02 drops them. Without that tolerance, rounding in a dialog value could wipe out columns
  // placed by hand.
  margins::set_margins_columns(page, Value{{"gutter", 12.005}});
  EXPECT_TRUE(page.columns.positions.has_value());
  margins::set_margins_columns(page, Value{{"gutter", 12.02}});
  EXPECT_FALSE(page.columns.positions.has_value());
  // Positions that no longer fit are dropped.
  page.columns = {2, 12.0, std::vector<double>{0, 100, 112, 424}};
  // The page is 444 pt wide by now, so its 424 pt box takes these edges as they stand. The scaling
  // is what pushes them out of the box.
  margins::scale_columns(page, 10.0);
  EXPECT_FALSE(page.columns.positions.has_value());
}

// Page indexes count from 0 in this command. An empty list is accepted and changes nothing, and an
// index past the end, such as 99 among three pages, is passed over while the valid ones are still
// edited.
TEST(LayoutMargins, MarginsAndColumnsScenarios) {
  Stage stage(layout_kit::pages(3));
  ASSERT_TRUE(stage(R"(
layout.marginsAndColumns {"pages": [], "margins": 5, "$expect": {"result": null}}
layout.marginsAndColumns {"pages": [0, 99], "margins": 5, "columns": 2}
layout.marginsAndColumns {"parent": "Z", "$expect": {"error": "invalid parameters for `layout.marginsAndColumns`: no such parent"}})"));
  EXPECT_EQ(page_at(stage.doc(), 0).margins, doc::Margins::uniform(5.0));
  EXPECT_TRUE(page_at(stage.doc(), 0).local_margins);
  EXPECT_EQ(page_at(stage.doc(), 0).columns.count, 2u);
  // Page 1 kept its 10 pt through both calls, which shows that an empty list does not stand for
  // the whole document. The local flag is set just on the page that was edited.
  EXPECT_EQ(page_at(stage.doc(), 1).margins, doc::Margins::uniform(10.0));
  EXPECT_FALSE(page_at(stage.doc(), 1).local_margins);
}

// With `parent` given, `pages` counts within that parent's spread and not within the document, so
// `[1]` below is the parent's right-hand page. Document pages change only by following it.
TEST(LayoutMargins, WithAParentPagesIndexItsPagesAndFollowersTakeThem) {
  doc::Document d = layout_kit::pages(3, true);
  d.settings.facing_pages = true;
  (void)doc::add_parent(d, "A", "Parent", 1, doc::Margins::uniform(10.0), 12.0);
  std::vector<std::size_t> all{0, 1, 2};
  // The pages have to be tied to the parent before the edit; otherwise there would be no followers
  // to take the new margins.
  ASSERT_TRUE(doc::apply_parent(d, all, (*d.parents)[0]->id));
  Stage stage(std::move(d));
  run(stage, "layout.marginsAndColumns", R"({"parent": "A", "pages": [1], "margins": 20})");
  const doc::Spread& parent = *(*stage.doc().parents)[0];
  // In a facing document the parent has two pages. The fatal assert keeps `pages[1]` from being
  // read out of a shorter spread.
  ASSERT_EQ(parent.pages.size(), 2u);
  EXPECT_EQ(parent.pages[0].margins, doc::Margins::uniform(10.0));
  EXPECT_EQ(parent.pages[1].margins, doc::Margins::uniform(20.0));
  // Right-hand pages (0 and 2 in a facing document) follow the parent's right page.
  EXPECT_EQ(page_at(stage.doc(), 0).margins, doc::Margins::uniform(20.0));
  EXPECT_EQ(page_at(stage.doc(), 1).margins, doc::Margins::uniform(10.0));
}

TEST(LayoutMargins, MarginsThatLeaveNoRoomAreRefusedInBothCommands) {
  // A 100 × 200 page: the margin box may shrink to the least box and no further.
  const double least = margins::k_min_box;
  struct Row {
    std::string id;
    std::string args;
    bool refused;
  };
  // Two such side margins leave a box 2 × `least` wide, and two of `over` leave one `least / 4`
  // wide, so the pair lies on either side of the limit. Nine decimals keep the printed width
  // within 1e-9 of the intended one.
  const std::string side = fmt::format("{:.9f}", (100.0 - 2 * least) / 2.0);
  const std::string over = fmt::format("{:.9f}", (100.0 - least / 4) / 2.0);
  // On the 100 pt wide page, margins of 50 leave a width of 0 and margins of 60 leave -20; a page
  // width of 20 with the old 10 pt margins leaves 0 as well. Margins of 40 still leave 20 pt.
  // Negative margins widen the box: -20 gives -20..120, which is 140 pt.
  const Row rows[] = {
      {"layout.marginsAndColumns", R"({"margins": 50, "adjustLayout": true})", true},
      {"layout.marginsAndColumns", R"({"margins": 400})", true},
      {"layout.marginsAndColumns", R"({"margins": {"top": 1, "bottom": 1, "inside": )" + side + R"(, "outside": )" + side + "}}", false},
      {"layout.marginsAndColumns", R"({"margins": {"top": 1, "bottom": 1, "inside": )" + over + R"(, "outside": )" + over + "}}", true},
      {"layout.marginsAndColumns", R"({"margins": -20, "adjustLayout": true})", false},
      // A margin box too wide to measure moves nothing rather than sending items to infinity.
      {"layout.marginsAndColumns", R"({"margins": -1e308, "adjustLayout": true})", false},
      {"layout.documentSetup", R"({"margins": 60, "adjustLayout": true})", true},
      {"layout.documentSetup", R"({"width": 20})", true},
      {"layout.documentSetup", R"({"margins": 40})", false},
  };
  for (const Row& r : rows) {
    doc::Document d = layout_kit::pages(2);
    const doc::ItemId item = doc::page_kit::put(d, 0, 20, 60);
    Stage stage(std::move(d));
    // This keeps a handle on the document object as it was, for the identity check after a
    // refusal.
    const auto before = stage.session.active()->doc;
    const std::string got = refusal(stage, r.id, r.args);
    if (r.refused) {
      EXPECT_EQ(got, fmt::format("invalid parameters for `{}`: the margins leave no room inside the page", r.id)) << r.args;
      // Identity is stricter than equality: a refused command may not even swap in an equal copy
      // of the document.
      EXPECT_TRUE(stage.session.active()->doc.same_object(before)) << r.args;
    } else {
      EXPECT_EQ(got, "succeeded") << r.args;
      const geom::Rect b = stage.doc().item(item)->bounds();
      // The item must come through neither collapsed nor mirrored. Margins of -1e308 make the box
      // width 100 + 2e308, which overflows a double to infinity, hence the finiteness check that
      // follows.
      EXPECT_LT(b.x0, b.x1) << r.args;
      EXPECT_TRUE(std::isfinite(b.x0) && std::isfinite(b.x1)) << r.args;
      // What a command accepts must also be accepted by the file format, or a user could make a
      // document that cannot be opened again.
      auto reopened = layout_kit::reopen(stage.doc());
      EXPECT_TRUE(reopened) << r.args << ": " << (reopened ? "" : reopened.error());
    }
  }
}

// In a facing document of three pages, page 0 stands alone on spread 0, and pages 1 and 2 share
// spread 1. Item positions use the coordinates of the spread, so the right page's items start at x
// 100.
TEST(LayoutMargins, AdjustLayoutMovesItemsWithTheirNearestPage) {
  doc::Document d = layout_kit::pages(3, true);
  d.settings.facing_pages = true;
  // Spread 1 holds pages 1 (left, x 0..100) and 2 (right, x 100..200). Margin boxes: 10..90 and
  // 110..190. An item centred at 100 is at distance 10 from both: the left page claims it.
  const doc::ItemId middle = doc::page_kit::put(d, 1, 95, 105);
  const doc::ItemId right = doc::page_kit::put(d, 1, 140, 160);
  Stage stage(std::move(d));
  run(stage, "layout.marginsAndColumns", R"({"pages": [1, 2], "margins": {"top": 10, "bottom": 10, "inside": 10, "outside": 30}, "adjustLayout": true})");
  // Left page box now 30..90 (outside on the left): x' = 30 + (x − 10) · 60/80.
  const geom::Rect m = stage.doc().item(middle)->bounds();
  // The item's edges 95 and 105 go to 93.75 and 101.25. Both use the left page's mapping, although
  // half of the item lies over the right page: an item follows one page only and is not split at
  // the spine.
  EXPECT_NEAR(m.x0, 30 + 85 * 0.75, 1e-9);
  EXPECT_NEAR(m.x1, 30 + 95 * 0.75, 1e-9);
  // Right page box now 110..170.
  const geom::Rect r = stage.doc().item(right)->bounds();
  // For a right page the inside margin is on its left, so 110 stays fixed and the outer edge moves
  // from 190 to 170. The item goes from 140..160 to 132.5..147.5.
  EXPECT_NEAR(r.x0, 110 + 30 * 0.75, 1e-9);
  EXPECT_NEAR(r.x1, 110 + 50 * 0.75, 1e-9);
}

TEST(LayoutMargins, AdjustLayoutKeepsARotatedFramesRotationAndMovesAGroupWhole) {
  doc::Document d = layout_kit::pages(1);
  doc::Item frame = doc::page_kit::box(d, -10, 10);
  // The box is turned about its own origin first and then moved to (50, 100); swapping the factors
  // would swing the whole offset around the spread's origin.
  frame.xf = geom::Affine::translate({50, 100}) * geom::Affine::rotate(0.5);
  const doc::ItemId fid = frame.id;
  doc::Item member = doc::page_kit::box(d, 20, 30);
  doc::Item group = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::group, {});
  group.content.kind = doc::Content::Group{{base::Shared<doc::Item>(std::move(member))}};
  const doc::ItemId gid = group.id;
  // Ids and the old bounds are taken now because both items are moved into the spread next, after
  // which the local objects may no longer be read.
  const geom::Rect was = frame.bounds();
  d.spread_mut(0).items.emplace_back(std::move(frame));
  d.spread_mut(0).items.emplace_back(std::move(group));
  // The items were put straight into the spread, so the item index is dropped here before anything
  // looks them up by id.
  d.forget_item_index();
  Stage stage(std::move(d));
  run(stage, "layout.marginsAndColumns", R"({"margins": {"top": 10, "bottom": 10, "inside": 20, "outside": 10}, "adjustLayout": true})");
  const doc::Item& f = *stage.doc().item(fid);
  // An unchanged transform means that the shift and the narrowing went into the frame's own
  // geometry. Scaling the transform by 0.875 in x alone would have skewed a rotated frame.
  EXPECT_EQ(f.xf, geom::Affine::translate({50, 100}) * geom::Affine::rotate(0.5));
  // Box 10..90 became 20..90: x scales by 70/80 about the box; the frame's centre follows.
  const geom::Rect b = f.bounds();
  // The mapping is x' = 20 + (x − 10) · 0.875, so a point at 50 goes to 55. Top and bottom margins
  // are unchanged, which is why the height stays.
  EXPECT_NEAR((b.x0 + b.x1) / 2, 20 + ((was.x0 + was.x1) / 2 - 10) * 0.875, 1e-9);
  EXPECT_NEAR(b.width(), was.width() * 0.875, 1e-9);
  EXPECT_NEAR(b.height(), was.height(), 1e-9);
  const doc::Item& g = *stage.doc().item(gid);
  // Unlike the frame, the group takes the scale on its own transform, so its members move as one.
  // Its left edge goes from 20 to 28.75.
  EXPECT_NEAR(g.xf.a, 0.875, 1e-12);
  EXPECT_NEAR(g.bounds().x0, 20 + 10 * 0.875, 1e-9);
}

// `position` is where the gutter's right edge goes, counted from the left edge of the margin box,
// and the gutter keeps its width: 30 gives a gutter of 20..30. Far values stop at the box, so 500
// gives 70..80 and -500 gives 0..10. `page` counts within the spread, and spread 0 is taken when
// none is given.
TEST(LayoutMargins, MoveColumnGuideScenarios) {
  doc::Document d = layout_kit::pages(2);
  // Page 0 gets two columns and so one gutter. The page on spread 1 keeps a single column, which
  // gives the refusal for 0 gutters.
  d.spread_mut(0).pages[0].columns = {2, 10.0, std::nullopt};
  Stage stage(std::move(d));
  // Box 10..90: columns 10..45 and 55..90 (edges 0, 35, 45, 80 in the box).
  ASSERT_TRUE(stage(R"(
layout.moveColumnGuide {"page": 0, "gutter": 0, "position": 30, "$expect": {"result": {"positions": [0.0, 20.0, 30.0, 80.0], "left": 30.0}}}
layout.moveColumnGuide {"page": 0, "gutter": 0, "position": 500, "$expect": {"result": {"positions": [0.0, 70.0, 80.0, 80.0], "left": 80.0}}}
layout.moveColumnGuide {"page": 0, "gutter": 0, "position": -500, "$expect": {"result": {"positions": [0.0, 0.0, 10.0, 80.0], "left": 10.0}}}
layout.moveColumnGuide {"spread": 1, "page": 0, "gutter": 0, "position": 30, "$expect": {"error": "invalid parameters for `layout.moveColumnGuide`: the page has 0 gutters"}}
layout.moveColumnGuide {"page": 3, "gutter": 0, "position": 30, "$expect": {"error": "invalid parameters for `layout.moveColumnGuide`: no such page"}}
layout.moveColumnGuide {"spread": 5, "page": 0, "gutter": 0, "position": 30, "$expect": {"error": "invalid parameters for `layout.moveColumnGuide`: no such spread"}}
layout.moveColumnGuide {"gutter": 0, "position": 30, "$expect": {"error": "invalid parameters for `layout.moveColumnGuide`: missing `page`"}}
layout.moveColumnGuide {"page": -1, "gutter": 0, "position": 30, "$expect": {"error": "invalid parameters for `layout.moveColumnGuide`: `page` must be a non-negative integer"}}
layout.moveColumnGuide {"page": 0, "gutter": 0, "position": "1", "$expect": {"error": "invalid parameters for `layout.moveColumnGuide`: `position` must be a finite number"}}
layout.moveColumnGuide {"parent": "A", "page": 0, "gutter": 0, "position": 1, "$expect": {"error": "invalid parameters for `layout.moveColumnGuide`: no such parent"}})"));
  // Moving a guide on a document page marks it as having its own margins, just as editing its
  // margins does.
  EXPECT_TRUE(page_at(stage.doc(), 0).local_margins);
}

// [SECTION] Document setup

TEST(LayoutSetup, ReadsAndRefusalsScenarios) {
  // The steps share one stage, so later ones see what earlier ones changed. The size limit is 216
  // in × 72 = 15552 pt: 15553 is refused and 15552 accepted. Unlike `layout.marginsAndColumns`,
  // this command refuses negative margins and incomplete margin objects. A page count of 0 is
  // raised to 1.
  Stage stage(layout_kit::pages(5));
  ASSERT_TRUE(stage(R"~(
layout.documentSetup {"$expect": {"result": {"width": 100.0, "height": 200.0, "pages": 5, "startPage": 1, "facingPages": false, "binding": "leftToRight", "intent": "print", "bleed": [0.0, 0.0, 0.0, 0.0], "slug": [0.0, 0.0, 0.0, 0.0], "margins": {"top": 10.0, "bottom": 10.0, "inside": 10.0, "outside": 10.0}, "primaryTextFrame": false}}}
layout.documentSetup {"width": 15553, "$expect": {"error": "invalid parameters for `layout.documentSetup`: width: page size out of range (0 < size ≤ 216 in)"}}
layout.documentSetup {"width": 0, "$expect": {"error": "invalid parameters for `layout.documentSetup`: width: page size out of range (0 < size ≤ 216 in)"}}
layout.documentSetup {"height": -1, "$expect": {"error": "invalid parameters for `layout.documentSetup`: height: page size out of range (0 < size ≤ 216 in)"}}
layout.documentSetup {"margins": {"top": 10, "bottom": 10, "inside": 10}, "$expect": {"error": "invalid parameters for `layout.documentSetup`: margins: a number or {top, bottom, inside, outside}"}}
layout.documentSetup {"margins": -1, "$expect": {"error": "invalid parameters for `layout.documentSetup`: margins: 0 to 216 in"}}
layout.documentSetup {"margins": [1, 2, 3, 15553], "$expect": {"error": "invalid parameters for `layout.documentSetup`: margins: 0 to 216 in"}}
layout.documentSetup {"startPage": 0, "$expect": {"error": "invalid parameters for `layout.documentSetup`: `startPage` must be a whole number from 1 to 99999"}}
layout.documentSetup {"bleed": [1, 2, 3], "$expect": {"inspect": {"/pageCount": 5}}}
layout.documentSetup {"bleed": -3, "slug": [1, -2, 3, 4], "intent": "web", "binding": "RightToLeft"}
layout.documentSetup {"pages": 0, "$expect": {"inspect": {"/pageCount": 1}}}
layout.documentSetup {"pages": 3, "width": 15552, "$expect": {"inspect": {"/pageCount": 3, "/settings/pageWidth": 15552.0}}})~"));
  const doc::DocSettings& s = stage.doc().settings;
  // The three-value bleed was ignored without an error, and the single -3 was raised to 0 on all
  // four sides. In the slug only the negative entry changes: 1, -2, 3, 4 is stored as 1, 0, 3, 4.
  EXPECT_EQ(s.bleed, (std::array<double, 4>{0, 0, 0, 0}));
  EXPECT_EQ(s.slug, (std::array<double, 4>{1, 0, 3, 4}));
  EXPECT_EQ(s.intent, doc::Intent::web);
  // "RightToLeft" with a capital R is not a known binding, so the setting stays as it was while
  // the rest of that call is applied.
  EXPECT_FALSE(s.right_to_left_binding);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(page_at(stage.doc(), k).width, 15552.0);
}

TEST(LayoutSetup, UnknownKeysStillMakeOneUndoStepAndStartPageMakesAFirstSection) {
  doc::Document d = layout_kit::pages(5);
  // Moving the only section to index 2 leaves the first two pages without one, so setting a start
  // page has to create a section at index 0.
  d.sections.front().start = 2;
  Stage stage(std::move(d));
  auto& history = stage.state().history;
  // An empty argument object is a pure read: it returns the settings and must leave no undo step.
  ASSERT_TRUE(stage.session.execute("layout.documentSetup", Value::object()));
  EXPECT_TRUE(history.undo.empty());
  // Keys it does not know still run the edit (the key check belongs to the control channel).
  ASSERT_TRUE(stage.session.execute("layout.documentSetup", Value{{"zzz", 1}}));
  EXPECT_EQ(history.undo.size(), 1u);
  ASSERT_TRUE(stage.session.execute("layout.documentSetup", Value{{"startPage", 5}}));
  EXPECT_EQ(history.undo.size(), 2u);
  // The new section numbers pages 5 and 6, and the section at index 2 still restarts at 1. The
  // start page therefore reaches only as far as the next section with its own number.
  EXPECT_EQ(stage.doc().page_name(0), "5");
  EXPECT_EQ(stage.doc().page_name(2), "1");
  EXPECT_EQ(pages::document_setup(stage.doc())["startPage"], 5);
}

// The count of 123456 is cut to 9999, so the last index is 9998. The margins must reach pages
// added by the same call and the parent's pages too.
TEST(LayoutSetup, PagesBeyondNineThousandAreClampedAndTheMarginsReachEveryPage) {
  doc::Document d = layout_kit::pages(1);
  (void)doc::add_parent(d, "A", "Parent", 1, doc::Margins::uniform(10.0), 12.0);
  Stage stage(std::move(d));
  run(stage, "layout.documentSetup", R"({"pages": 123456, "margins": 7, "adjustLayout": true})");
  EXPECT_EQ(stage.doc().page_count(), 9999u);
  EXPECT_EQ(page_at(stage.doc(), 9998).margins, doc::Margins::uniform(7.0));
  EXPECT_EQ((*stage.doc().parents)[0]->pages[0].margins, doc::Margins::uniform(7.0));
}

TEST(LayoutSetup, WithAdjustLayoutObjectsFollowTheNewPageSize) {
  doc::Document d = layout_kit::pages(2);
  // `put` places an item by spread index and x range; its y range is 0..10. It therefore begins 10
  // pt above the margin box, which the check on y0 relies on.
  const doc::ItemId item = doc::page_kit::put(d, 1, 10, 50);
  Stage stage(std::move(d));
  run(stage, "layout.documentSetup", R"({"width": 200, "height": 400, "adjustLayout": true})");
  // The margin box 10..90 × 10..190 became 10..190 × 10..390.
  const geom::Rect b = stage.doc().item(item)->bounds();
  EXPECT_DOUBLE_EQ(b.x0, 10.0);
  // The right edge goes from 50 to 10 + 40 · 180 / 80 = 100. The top edge, outside the box,
  // follows the same line beyond it and lands at about -11.1.
  EXPECT_DOUBLE_EQ(b.x1, 10.0 + 40.0 * 180.0 / 80.0);
  EXPECT_DOUBLE_EQ(b.y0, 10.0 + (0.0 - 10.0) * 380.0 / 180.0);
  EXPECT_EQ(page_at(stage.doc(), 1).width, 200.0);
  // Without it the objects stay where they were.
  doc::Document still = layout_kit::pages(1);
  const doc::ItemId kept = doc::page_kit::put(still, 0, 10, 50);
  Stage plain(std::move(still));
  run(plain, "layout.documentSetup", R"({"width": 200})");
  EXPECT_EQ(plain.doc().item(kept)->bounds(), (geom::Rect{10, 0, 50, 10}));
}

// Page 0 follows the parent and page 1 does not, so one edit shows both that the columns are
// passed on and that they go no further.
TEST(LayoutMargins, AParentsMovedColumnGuidePassesToThePagesThatFollowIt) {
  doc::Document d = layout_kit::pages(2);
  (void)doc::add_parent(d, "A", "Parent", 2, doc::Margins::uniform(10.0), 10.0);
  std::vector<std::size_t> first{0};
  ASSERT_TRUE(doc::apply_parent(d, first, (*d.parents)[0]->id));
  Stage stage(std::move(d));
  const Value moved = run(stage, "layout.moveColumnGuide", R"({"parent": "A", "page": 0, "gutter": 0, "position": 30})");
  EXPECT_EQ(moved, (Value{{"positions", {0.0, 20.0, 30.0, 80.0}}, {"left", 30.0}}));
  EXPECT_EQ(page_at(stage.doc(), 0).columns.positions, (std::vector<double>{0.0, 20.0, 30.0, 80.0}));
  // Taking columns from the parent must not set the local flag, which marks pages edited on their
  // own.
  EXPECT_FALSE(page_at(stage.doc(), 0).local_margins);
  EXPECT_FALSE(page_at(stage.doc(), 1).columns.positions.has_value());
  // Locked guides: the command is not available, and the edit itself refuses too.
  doc::Document locked = layout_kit::pages(1);
  locked.settings.column_guides_locked = true;
  // Two columns give the page a real gutter, so the lock is the only ground left for refusing.
  locked.spread_mut(0).pages[0].columns.count = 2;
  Stage refused(std::move(locked));
  EXPECT_EQ(refusal(refused, "layout.moveColumnGuide", R"({"page": 0, "gutter": 0, "position": 30})"),
            "command `layout.moveColumnGuide` is not available right now: column guides are locked (View › Grids & Guides › Lock Column Guides)");
}

// [SECTION] Page size

TEST(LayoutPageSize, PresetsMatchPaperconf) {
  // The probe stops the test with an install hint when the tool is absent, so that each paper
  // below does not fail with a puzzling message.
  const std::string probe = kit::command_output("paperconf -s -p letter 2>/dev/null");
  ASSERT_FALSE(probe.empty()) << "paperconf did not run: install scripts/deps.d/engine.list";
  struct Paper {
    const char* preset;
    const char* paper;
    bool millimetres;
  };
  const Paper papers[] = {{"A0", "a0", true},          {"A1", "a1", true},         {"A2", "a2", true},
                          {"A3", "a3", true},          {"A4", "a4", true},         {"A5", "a5", true},
                          {"A6", "a6", true},          {"B5", "b5", true},         {"Letter", "letter", false},
                          {"Legal", "legal", false},   {"Tabloid", "tabloid", false},
                          {"Letter - Half", "halfletter", false}};
  for (const Paper& p : papers) {
    // With `-m` a unit follows each number, so the unit is read between width and height; without
    // it the numbers are bare points. If parsing fails the width is 0, which the assert below
    // catches.
    const std::string out = kit::command_output(fmt::format("paperconf -s {} -p {}", p.millimetres ? "-m" : "", p.paper));
    std::istringstream in(out);
    double w = 0, h = 0;
    std::string unit;
    if (p.millimetres)
      in >> w >> unit >> h;
    else
      in >> w >> h;
    ASSERT_GT(w, 0) << p.paper << ": " << out;
    const pages::Preset* preset = pages::find_preset(p.preset);
    ASSERT_NE(preset, nullptr) << p.preset;
    const double factor = p.millimetres ? 72.0 / 25.4 : 1.0;
    // The comparison is exact, so a preset stored in rounded points, such as 595 for A4's
    // 595.2755…, does not pass.
    EXPECT_EQ(preset->width, w * factor) << p.preset;
    EXPECT_EQ(preset->height, h * factor) << p.preset;
  }
}

TEST(LayoutPageSize, PresetNamesMatchIgnoringAsciiCaseOnly) {
  // The count is pinned, so adding or removing a preset means changing this line too.
  EXPECT_EQ(pages::presets().size(), 20u);
  EXPECT_NE(pages::find_preset("letter - HALF"), nullptr);
  // The name is spelled with the multiplication sign U+00D7. A plain letter x is another character
  // and finds nothing.
  EXPECT_NE(pages::find_preset("WEB 1920 \u00d7 1080"), nullptr);
  EXPECT_EQ(pages::find_preset("Web 1920 x 1080"), nullptr);
  EXPECT_EQ(pages::find_preset("A7"), nullptr);
  // Only ASCII letters fold: a dotless or dotted i does not stand for "I".
  EXPECT_EQ(pages::find_preset("Tabloİd"), nullptr);
}

// Pages count from 1 here, unlike in `layout.marginsAndColumns`, so 0 and 4 are both refused for
// three pages. An entry that is not a number is skipped: `[2, "x", 3]` resizes two pages.
TEST(LayoutPageSize, ScenariosAndTheLargestSize) {
  Stage stage(layout_kit::pages(3));
  ASSERT_TRUE(stage(R"~(
layout.pageSize {"pages": [1], "preset": "a4", "$expect": {"result": {"pages": 1}}}
layout.pageSize {"pages": [1], "preset": "A7", "$expect": {"error": "invalid parameters for `layout.pageSize`: no preset `A7`"}}
layout.pageSize {"pages": [0], "width": 50, "$expect": {"error": "invalid parameters for `layout.pageSize`: give `pages` (1-based)"}}
layout.pageSize {"pages": [], "width": 50, "$expect": {"error": "invalid parameters for `layout.pageSize`: give `pages` (1-based)"}}
layout.pageSize {"pages": [4], "width": 50, "$expect": {"error": "invalid parameters for `layout.pageSize`: give `pages` (1-based)"}}
layout.pageSize {"pages": [2], "width": 50, "anchor": 9, "$expect": {"error": "invalid parameters for `layout.pageSize`: `anchor`: 0–8"}}
layout.pageSize {"pages": [2], "width": 1e308, "$expect": {"error": "invalid parameters for `layout.pageSize`: width: page size out of range (0 < size ≤ 216 in)"}}
layout.pageSize {"pages": [2], "height": 15553, "$expect": {"error": "invalid parameters for `layout.pageSize`: height: page size out of range (0 < size ≤ 216 in)"}}
layout.pageSize {"pages": [2, "x", 3], "width": 15552, "height": -4, "$expect": {"result": {"pages": 2}}}
layout.pageOptions {"pages": [1], "$expect": {"result": {"pages": 1}}}
layout.pageOptions {"pages": [1, 2], "showParentOverlay": true, "$expect": {"result": {"pages": 2}}})~"));
  EXPECT_EQ(page_at(stage.doc(), 0).width, 210 * 72.0 / 25.4);
  EXPECT_EQ(page_at(stage.doc(), 1).width, 15552.0);
  // Too large a height is refused, but -4 was accepted and raised to the least height of 1.
  EXPECT_EQ(page_at(stage.doc(), 1).height, 1.0);
  EXPECT_TRUE(page_at(stage.doc(), 1).show_parent_overlay);
  EXPECT_FALSE(page_at(stage.doc(), 2).show_parent_overlay);
}

TEST(LayoutPageSize, AnchorsMoveTheObjectsOfTheResizedPage) {
  // Facing, 3 pages: spread 1 holds the left page 1 (x 0..100) and the right page 2 (x 100..200).
  struct Row {
    const char* args;
    double left_item_x0;
    double right_item_x0;
    double right_item_y0;
  };
  // Anchors form a 3 × 3 grid counted row by row, and the anchored point of the page stays put
  // relative to its objects. Widening by 50 about the centre (4) shifts the item by 25, from 120
  // to 145; from the top left (0) it does not move; growing 100 taller from the bottom right (8)
  // lowers it by 100.
  const Row rows[] = {
      {R"({"pages": [3], "width": 150, "anchor": 4})", 20, 145, 0},
      {R"({"pages": [3], "width": 150, "anchor": 0})", 20, 120, 0},
      {R"({"pages": [3], "height": 300, "anchor": 8})", 20, 120, 100},
      // A left page grows outward: the spine and the right page stay, the left page's objects go with its edge.
      {R"({"pages": [2], "width": 200, "anchor": 0})", -80, 120, 0},
  };
  for (const Row& r : rows) {
    doc::Document d = layout_kit::pages(3, true);
    d.settings.facing_pages = true;
    const doc::ItemId left = doc::page_kit::put(d, 1, 20, 40);
    const doc::ItemId right = doc::page_kit::put(d, 1, 120, 140);
    Stage stage(std::move(d));
    run(stage, "layout.pageSize", r.args);
    EXPECT_DOUBLE_EQ(stage.doc().item(left)->bounds().x0, r.left_item_x0) << r.args;
    EXPECT_DOUBLE_EQ(stage.doc().item(right)->bounds().x0, r.right_item_x0) << r.args;
    EXPECT_DOUBLE_EQ(stage.doc().item(right)->bounds().y0, r.right_item_y0) << r.args;
    // Whichever page was resized, the spine must stay at x 100, or the objects of the facing page
    // would no longer match their page.
    const doc::Spread& s = *(*stage.doc().spreads)[1];
    EXPECT_DOUBLE_EQ(s.spine_x(), 100.0) << r.args;
  }
}

}  // namespace
}  // namespace vt::engine
