// The stroke type and corner shape pickers and the fill and stroke swatch menu: the commands a
// pick sends, the drawings against their point tables on a recording painter, and the menus on the
// panel kit over a real session, each gesture one undo step.

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app-ui/kit/icons/record.h"
#include "app-ui/chrome/controls/pickers.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/panels/properties/swatch_menu.h"
#include "app-ui/panels/properties/tests/object_kit.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/interact.h"

namespace vt::app_ui::panels::properties::object {
namespace {

using Json = base::json::Value;
using geom::CornerShape;

// [SECTION] What a pick sends

TEST(StrokeTypePicker, SendsEachTypeByNameAndDashedWithItsPattern) {
  // Listed in menu order, since the loop pairs entry i with choice i. A new or moved type has to
  // be put at the same place here. Dashed alone carries a second member, its pattern of 12 and 4.
  const std::pair<std::string_view, Json> cases[] = {
      {"solid", Json{{"kind", "solid"}}},
      {"dashed", Json{{"kind", "dashed"}, {"pattern", {12.0, 4.0}}}},
      {"dotted", Json{{"kind", "dotted"}}},
      {"thickThin", Json{{"kind", "thickThin"}}},
      {"thinThick", Json{{"kind", "thinThick"}}},
      {"thinThin", Json{{"kind", "thinThin"}}},
      {"thickThick", Json{{"kind", "thickThick"}}},
  };
  // Checked first and fatally, so that the loop below can't index past the end of a shorter choice
  // list.
  ASSERT_EQ(stroke_type_choices().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(stroke_type_choices()[i].name, cases[i].first) << "menu order";
    EXPECT_EQ(stroke_type_param(cases[i].first), cases[i].second) << cases[i].first;
  }
  // Index 4 is "thinThick" in the table above: the label shown to the user is separate from the
  // name a command carries.
  EXPECT_EQ(stroke_type_choices()[4].label, "Thin - Thick");
}

TEST(CornerShapePicker, OffersSixShapesAndGivesASizeOfZeroTwelve) {
  const std::vector<CornerShape> order(corner_shape_choices().begin(), corner_shape_choices().end());
  EXPECT_EQ(order, (std::vector<CornerShape>{CornerShape::none, CornerShape::fancy, CornerShape::bevel, CornerShape::inset,
                                             CornerShape::inverse_rounded, CornerShape::rounded}));
  // A size of zero or less is replaced by 12, while a positive size passes through unchanged. The
  // last case, 0.01, pins the limit at zero itself: a tiny corner is still the user's own size.
  EXPECT_EQ(corner_param(CornerShape::bevel, 0.0), (Json{{"shape", "bevel"}, {"size", 12.0}}));
  EXPECT_EQ(corner_param(CornerShape::bevel, 8.0), (Json{{"shape", "bevel"}, {"size", 8.0}}));
  EXPECT_EQ(corner_param(CornerShape::inverse_rounded, -3.0), (Json{{"shape", "inverseRounded"}, {"size", 12.0}}));
  EXPECT_EQ(corner_param(CornerShape::rounded, 0.01), (Json{{"shape", "rounded"}, {"size", 0.01}}));
}

// [SECTION] Drawings

std::vector<icons::Op> record(const std::function<void(ui::Painter&)>& draw) {
  // The rectangle given to the painter runs from -100 to 1000 both ways, well around the 40 × 22
  // area the drawings use, so the operations come back with the coordinates the tables state.
  icons::Recording rec;
  ui::Painter p(rec, 1.0f, {{-100, -100}, {1000, 1000}});
  draw(p);
  return rec.ops;
}

struct Line {
  float ax, ay, bx, by, width;
};

// Compares operations and lines pairwise and in drawing order; colour is not compared. A fatal
// check here leaves just this helper, so a caller's loop still goes on to its next type. The
// nested traces name the type and the index of the line that failed.
void expect_lines(const std::vector<icons::Op>& ops, std::span<const Line> want, std::string_view what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(ops.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(ops[i].kind, icons::Op::Kind::polyline);
    ASSERT_EQ(ops[i].points.size(), 2u);
    EXPECT_FLOAT_EQ(ops[i].points[0].x, want[i].ax);
    EXPECT_FLOAT_EQ(ops[i].points[0].y, want[i].ay);
    EXPECT_FLOAT_EQ(ops[i].points[1].x, want[i].bx);
    EXPECT_FLOAT_EQ(ops[i].points[1].y, want[i].by);
    EXPECT_FLOAT_EQ(ops[i].width, want[i].width);
  }
}

TEST(StrokeTypeDrawing, EachTypeDrawsItsTableAcrossTheRectangleLessFive) {
  // A 40 × 22 rectangle at (0, 0): the lines run from x 5 to 35 about y 11.
  const ui::Rect r{{0, 0}, {40, 22}};
  const ui::Premul ink{0, 0, 0, 255};
  struct Case {
    std::string_view name;
    std::vector<Line> lines;
  };
  // Dashes are 6 long with gaps of 3, so they start at 5, 14, 23 and 32; the last would reach 38
  // and is cut at 35. The double lines lie 3 above and 3 below the middle, at y 8 and 14, with the
  // upper one first. "wavy" is not among the menu's choices and is drawn as the solid line.
  const Case cases[] = {
      {"solid", {{5, 11, 35, 11, 5}}},
      {"wavy", {{5, 11, 35, 11, 5}}},
      {"dashed", {{5, 11, 11, 11, 4}, {14, 11, 20, 11, 4}, {23, 11, 29, 11, 4}, {32, 11, 35, 11, 4}}},
      {"thickThin", {{5, 8, 35, 8, 3}, {5, 14, 35, 14, 1}}},
      {"thinThick", {{5, 8, 35, 8, 1}, {5, 14, 35, 14, 3}}},
      {"thinThin", {{5, 8, 35, 8, 1}, {5, 14, 35, 14, 1}}},
      {"thickThick", {{5, 8, 35, 8, 2.5f}, {5, 14, 35, 14, 2.5f}}},
  };
  for (const Case& c : cases)
    expect_lines(record([&](ui::Painter& p) { paint_stroke_type(p, r, c.name, ink); }), c.lines, c.name);
  // Dotted: circles of radius 2 every 6 points from x 7 while x < 35.
  const std::vector<icons::Op> dots = record([&](ui::Painter& p) { paint_stroke_type(p, r, "dotted", ink); });
  // The centres are 7, 13, 19, 25 and 31; the next, 37, is past the end at 35.
  ASSERT_EQ(dots.size(), 5u);
  for (std::size_t i = 0; i < dots.size(); ++i) {
    ASSERT_EQ(dots[i].kind, icons::Op::Kind::fill);
    // A dot arrives as a filled outline of points, so its centre and diameter are taken from its
    // bounding box. The start values lie far outside the drawing, so the first point replaces all
    // four.
    float lo = 1e9f, hi = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const ui::Vec2 v : dots[i].points) {
      lo = std::min(lo, v.x), hi = std::max(hi, v.x), top = std::min(top, v.y), bottom = std::max(bottom, v.y);
    }
    EXPECT_NEAR((lo + hi) / 2, 7.0f + 6.0f * float(i), 1e-3) << i;
    EXPECT_NEAR((top + bottom) / 2, 11.0f, 1e-3);
    EXPECT_NEAR(hi - lo, 4.0f, 1e-3) << "radius 2";
  }
}

TEST(CornerShapeDrawing, EachShapeStrokesItsPathsInTheCentredSquare) {
  // The expected sides fit the shorter side less 3, with a floor of 4: 22 gives 19, 8 gives 5, and
  // 6 would give 3 but is held at 4.
  EXPECT_EQ(corner_square_side({{0, 0}, {40, 22}}), 19.0f);
  EXPECT_EQ(corner_square_side({{0, 0}, {22, 22}}), 19.0f);
  EXPECT_EQ(corner_square_side({{0, 0}, {6, 30}}), 4.0f) << "never below 4";
  EXPECT_EQ(corner_square_side({{0, 0}, {8, 30}}), 5.0f);
  // Side 19 at (10.5, 1.5) in a 40 × 22 rectangle.
  const ui::Rect r{{0, 0}, {40, 22}};
  // Turns fractions of the square into points. The offsets centre it: (40 - 19) / 2 = 10.5 and (22
  // - 19) / 2 = 1.5. For example, at(0.5, 0) is (20, 1.5).
  const auto at = [](float fx, float fy) { return ui::Vec2{10.5f + 19.0f * fx, 1.5f + 19.0f * fy}; };
  using Path = std::vector<ui::Vec2>;
  struct Case {
    CornerShape shape;
    std::vector<Path> paths;
  };
  // Each path runs from the square's top left to its bottom right, turning at the top right
  // corner. The fancy shape takes three paths, the second being the little square between the two
  // open ones, and their order is part of the check.
  const Case straight[] = {
      {CornerShape::none, {{at(0, 0), at(1, 0), at(1, 1)}}},
      {CornerShape::inset, {{at(0, 0), at(0.5f, 0), at(0.5f, 0.45f), at(1, 0.45f), at(1, 1)}}},
      {CornerShape::bevel, {{at(0, 0), at(0.5f, 0), at(1, 0.5f), at(1, 1)}}},
      {CornerShape::fancy,
       {{at(0, 0), at(0.38f, 0), at(0.38f, 0.2f), at(0.52f, 0.2f)},
        {at(0.52f, 0.06f), at(0.76f, 0.06f), at(0.76f, 0.3f), at(0.52f, 0.3f)},
        {at(0.76f, 0.3f), at(0.76f, 0.48f), at(1, 0.48f), at(1, 1)}}},
  };
  // Points are compared within 1e-4 rather than exactly, because they come from fractions
  // multiplied by 19 and, for the arcs, from a sine and cosine as well.
  const auto expect_path = [](const icons::Op& op, const Path& want) {
    ASSERT_EQ(op.kind, icons::Op::Kind::polyline);
    EXPECT_FLOAT_EQ(op.width, 1.6f);
    ASSERT_EQ(op.points.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_NEAR(op.points[i].x, want[i].x, 1e-4) << i;
      EXPECT_NEAR(op.points[i].y, want[i].y, 1e-4) << i;
    }
  };
  for (const Case& c : straight) {
    SCOPED_TRACE(geom::label(c.shape));
    const auto ops = record([&](ui::Painter& p) { paint_corner_shape(p, r, c.shape, {0, 0, 0, 255}); });
    ASSERT_EQ(ops.size(), c.paths.size());
    for (std::size_t i = 0; i < ops.size(); ++i) expect_path(ops[i], c.paths[i]);
  }
  // Index 1 exists because the loop above has already asserted three paths for this shape. That
  // path lists four points without returning to the first, so the closed flag is what supplies its
  // last side.
  const auto fancy = record([&](ui::Painter& p) { paint_corner_shape(p, r, CornerShape::fancy, {0, 0, 0, 255}); });
  EXPECT_TRUE(fancy[1].closed) << "the little square is an outline";
  // The arcs: the corner, eleven points 9° apart, the foot; the middle point at 45° of the arc.
  const double h = std::sqrt(0.5);
  // Rounded turns about (0.08, 0.92) with radius 0.92, so its middle is about (0.731, 0.269) of
  // the square. Inverse rounded turns about the top right corner (1, 0) with radius 0.5, so its
  // middle is about (0.646, 0.354).
  const std::pair<CornerShape, Path> arcs[] = {
      {CornerShape::rounded, {at(0, 0), at(0.08f, 0), at(float(0.08 + 0.92 * h), float(0.92 - 0.92 * h)), at(1, 0.92f), at(1, 1)}},
      {CornerShape::inverse_rounded, {at(0, 0), at(0.5f, 0), at(float(1 - 0.5 * h), float(0.5 * h)), at(1, 0.5f), at(1, 1)}},
  };
  for (const auto& [shape, want] : arcs) {
    SCOPED_TRACE(geom::label(shape));
    const auto ops = record([&](ui::Painter& p) { paint_corner_shape(p, r, shape, {0, 0, 0, 255}); });
    ASSERT_EQ(ops.size(), 1u);
    // One corner point, eleven on the arc and one foot make 13.
    ASSERT_EQ(ops[0].points.size(), 13u);
    icons::Op picked = ops[0];
    // Keeps the two ends, the arc's first and last points and its middle. The arc starts at index
    // 1, so index 6 is five steps of 9° along, at 45°.
    picked.points = {ops[0].points[0], ops[0].points[1], ops[0].points[6], ops[0].points[11], ops[0].points[12]};
    expect_path(picked, want);
  }
}

// [SECTION] The pickers in a panel

using kit::node;

// The three controls drawn over a real session holding one rectangle. Picks run as commands on
// that session, but the values the pickers show come from the fields below, which no command
// updates: a test sets them itself before opening a menu.
struct PickerPanel : ::testing::Test {
  kit::PanelKit k;
  std::string stroke_type = "solid";
  CornerShape corner = CornerShape::none;
  double corner_size = 0.0;
  void SetUp() override {
    k.open_swatch_document();
    (void)k.rectangle({100, 100, 200, 150});
    // Runs again on later passes and reads the fields through `this`, so a value changed in the
    // middle of a test reaches the next drawing without setting the body again.
    k.body([this](ui::Area& area) {
      ImGui::SetCursorScreenPos({20, 20});
      (void)stroke_type_dropdown(k.app, area.context, stroke_type, 90.0f);
      ImGui::SetCursorScreenPos({300, 20});
      (void)corner_type_dropdown(k.app, area.context, corner, corner_size, 60.0f);
      ImGui::SetCursorScreenPos({500, 20});
      (void)corner_shape_button(area.context, CornerShape::bevel, 50.0f);
    });
    k.step(2);
    (void)k.take_runs();
  }
  // The first selected item as the document holds it now, so the selection must not be empty.
  // Fetch it again after a command or an undo instead of keeping the reference.
  const doc::Item& item() const {
    const engine::DocState* s = std::as_const(k.app.session).active();
    return *s->doc->item(s->selection.items.front());
  }
};

TEST_F(PickerPanel, ChoosingDashedStrokesTheSelectionAndOneUndoRestoresIt) {
  const std::string before = k.document_json();
  const ui::Rect face = *k.find("Stroke Type");
  EXPECT_EQ(face.width(), 90.0f);
  EXPECT_EQ(face.height(), 21.0f);
  EXPECT_FALSE(k.find("Dashed")) << "closed until clicked";
  ASSERT_TRUE(k.click("Stroke Type"));
  // Falling back to a default node turns a missing row into a failed comparison instead of a read
  // of an empty optional.
  ASSERT_EQ(node(k, "Solid").value_or(ui::access::Node{}).selected, true);
  EXPECT_EQ(node(k, "Dashed").value_or(ui::access::Node{}).selected, false);
  const ui::Rect row = *k.find("Dashed");
  EXPECT_EQ(row.height(), 22.0f);
  // The menu has a minimum width of its own, wider than the 90 of the face it opens from.
  EXPECT_GE(row.width(), 170.0f) << "the menu is at least 170 wide";
  ASSERT_TRUE(k.click("Dashed"));
  const std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "object.stroke");
  EXPECT_EQ(runs[0].params, (Json{{"type", {{"kind", "dashed"}, {"pattern", {12.0, 4.0}}}}}));
  ASSERT_TRUE(runs[0].outcome) << runs[0].outcome.error();
  // Looks at the item as well as the command, so a command sent correctly but not applied would
  // still fail.
  EXPECT_EQ(base::json::to_value(item().stroke->kind)["kind"], "dashed");
  EXPECT_FALSE(k.find("Dotted")) << "the pick closed the menu";
  ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
  EXPECT_EQ(k.document_json(), before);
}

TEST_F(PickerPanel, AnUnlistedStrokeTypeMarksNoRow) {
  // Drawn like the solid line, yet it must not mark the Solid row: the mark goes by name, not by
  // looks.
  stroke_type = "wavy";
  ASSERT_TRUE(k.click("Stroke Type"));
  for (const StrokeTypeChoice& c : stroke_type_choices()) {
    const std::optional<ui::access::Node> n = node(k, c.label);
    ASSERT_TRUE(n) << c.label;
    EXPECT_EQ(n->selected, false) << c.label;
  }
}

TEST_F(PickerPanel, BevelOnSquareCornersGetsTwelvePointsAndKeepsAnExistingSize) {
  const std::string before = k.document_json();
  ASSERT_TRUE(k.click("Corner Shape"));
  EXPECT_EQ(node(k, "None").value_or(ui::access::Node{}).selected, true);
  EXPECT_GE(k.find("Bevel")->width(), 150.0f);
  ASSERT_TRUE(k.click("Bevel"));
  std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "object.cornerOptions");
  EXPECT_EQ(runs[0].params, (Json{{"shape", "bevel"}, {"size", 12.0}}));
  // The 12 filled in for a size of zero has reached the item's stored corners.
  EXPECT_EQ(item().corners->corners[0], (geom::Corner{CornerShape::bevel, 12.0}));
  ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
  EXPECT_EQ(k.document_json(), before);
  (void)k.take_runs();
  // The undo left the rectangle with square corners, so the 8 expected below can only come from
  // the size handed to the picker, not from the document.
  corner = CornerShape::rounded;
  corner_size = 8.0;
  ASSERT_TRUE(k.click("Corner Shape"));
  EXPECT_EQ(node(k, "Rounded").value_or(ui::access::Node{}).selected, true);
  ASSERT_TRUE(k.click("Bevel"));
  runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].params, (Json{{"shape", "bevel"}, {"size", 8.0}}));
}

// [SECTION] The swatch menu

struct SwatchMenus : ::testing::Test {
  kit::PanelKit k;
  // Read on each pass, so a test can switch it while the chips are already up.
  bool text_capable = true;
  bool forced = false;
  void SetUp() override { k.open_swatch_document(); }
  /// Three chips: two fill menus and a stroke menu, each opening its popup.
  void show() {
    k.body([this](ui::Area& area) {
      // The handle is copied, so the three chips of a pass are given the same document even if a
      // pick in one of them replaces the session's.
      const engine::DocState* s = std::as_const(k.app.session).active();
      const base::Shared<doc::Document> d = s->doc;
      const auto chip = [&](std::string_view name, float x, bool stroke) {
        const ui::Rect r{{x, 20}, {x + 17, 37}};
        // The id is made from the name, which gives each chip, and so each menu, its own. Both
        // ends of the text are passed because a string_view need not end in a null.
        const ui::Response resp = ui::interact(area.context, ImGui::GetID(name.data(), name.data() + name.size()), r,
                                               ui::Sense::clicks());
        ui::access::publish(area.context, {.id = resp.id, .role = ui::access::Role::button, .label = std::string(name)});
        swatch_menu(k.app, area.context, resp, *d, stroke ? "[Black]" : "[None]", stroke, text_capable, forced);
      };
      chip("fill A", 20, false);
      chip("fill B", 300, false);
      chip("stroke", 600, true);
    });
    k.step(2);
    (void)k.take_runs();
  }
  bool shows(std::string_view name) { return node(k, name).has_value(); }
  // Empty when no such row is shown, so comparing with true or false also checks that the row is
  // there.
  std::optional<bool> selected(std::string_view name) {
    const auto n = node(k, name);
    return n ? n->selected : std::nullopt;
  }
  /// A click on nothing closes the open menu.
  void close() { k.click(ui::Vec2{790, 590}); }
};

TEST_F(SwatchMenus, TheApplyToChoiceIsSharedByTheFillMenusAndKeptApartForTheStroke) {
  (void)k.text_frame({100, 100, 300, 200}, "Words");
  // Making the frame leaves a text selection that names it. Selecting that frame as an item puts
  // the test in the state where the choice between frame and text matters.
  k.select(std::vector<doc::ItemId>{*k.app.session.active()->selection.text->frame});
  show();
  ASSERT_TRUE(k.click("fill A"));
  EXPECT_EQ(selected("Frame"), true) << "absent means the frame";
  ASSERT_TRUE(k.click("Text"));
  EXPECT_EQ(selected("Text"), true);
  close();
  EXPECT_FALSE(shows("Text"));
  ASSERT_TRUE(k.click("fill B"));
  EXPECT_EQ(selected("Text"), true) << "every fill menu opens on Text";
  close();
  ASSERT_TRUE(k.click("stroke"));
  EXPECT_EQ(selected("Frame"), true) << "the stroke menu keeps its own choice";
  EXPECT_TRUE(k.take_runs().empty()) << "a choice sends nothing";
  // Picking in a fill menu now goes to the text.
  close();
  // The pick is made from B although Text was chosen in A, which shows that the remembered choice
  // also decides where a command goes.
  ASSERT_TRUE(k.click("fill B"));
  ASSERT_TRUE(k.click("[Paper]"));
  const std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "type.char");
  EXPECT_EQ(runs[0].params, (Json{{"attrs", {{"fill", "[Paper]"}}}}));
  // Not text-capable: no Apply To row, and the pick goes to the frame whatever is remembered.
  text_capable = false;
  // Text is still the remembered choice here, so an object.fill command below proves that the flag
  // overrides the memory.
  ASSERT_TRUE(k.click("fill A"));
  EXPECT_FALSE(shows("Apply To:"));
  EXPECT_FALSE(shows("Frame"));
  ASSERT_TRUE(k.click("Brand Red"));
  const std::vector<kit::Ran> again = k.take_runs();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].id, "object.fill");
  EXPECT_EQ(again[0].params, (Json{{"swatch", "Brand Red"}}));
}

TEST_F(SwatchMenus, TheTextAppearanceChipsOpenTheTextsSwatchMenus) {
  (void)k.text_frame({100, 100, 300, 200}, "Words");
  // Replaces the chips with the real section, and keeps the text selection that making the frame
  // left behind.
  k.body([this](ui::Area& area) { text::text_appearance_section(k.app, area.context); });
  k.step(2);
  (void)k.take_runs();
  struct Case {
    const char* chip;
    const char* swatch;
    const char* key;
  };
  // The swatch differs from chip to chip, so a menu writing to the other's attribute would show up
  // in the parameters.
  for (const Case c : {Case{"text-fill-chip", "[Paper]", "fill"}, Case{"text-stroke-chip", "Brand Red", "stroke"}}) {
    SCOPED_TRACE(c.chip);
    ASSERT_TRUE(k.click(c.chip));
    ASSERT_TRUE(k.click(c.swatch));
    const std::vector<kit::Ran> runs = k.take_runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].id, "type.char") << "the text's colour, whatever the frame menus remember";
    EXPECT_EQ(runs[0].params, (Json{{"attrs", {{c.key, c.swatch}}}}));
    close();
  }
}

TEST_F(SwatchMenus, ATintTypedInTheStrokeMenuIsOneFractionCommandAndOneUndoStep) {
  (void)k.rectangle({100, 100, 200, 150});
  ASSERT_TRUE(k.app.run("object.fill", Json{{"swatch", "Brand Red"}, {"tint", 0.5}}));
  ASSERT_TRUE(k.app.run("object.stroke", Json{{"swatch", "Brand Blue"}}));
  // Called after the two setup commands because it empties the record of runs; otherwise they
  // would be counted with the tint. The document is then saved with both applied, so one undo must
  // take back the tint alone.
  show();
  const std::string before = k.document_json();
  ASSERT_TRUE(k.click("fill A"));
  EXPECT_EQ(node(k, "fill_tint").value_or(ui::access::Node{}).value, 50.0) << "a fill tint of 0.5 shows 50";
  close();
  ASSERT_TRUE(k.click("stroke"));
  // No tint was given with the stroke's swatch, and the field shows it as full.
  EXPECT_EQ(node(k, "stroke_tint").value_or(ui::access::Node{}).value, 100.0);
  kit::enter(k, "stroke_tint", "35");
  const std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "object.stroke");
  EXPECT_EQ(runs[0].params, (Json{{"tint", 0.35}}));
  ASSERT_TRUE(runs[0].outcome) << runs[0].outcome.error();
  // The flag picks the stroke or the fill. The fill's 0.5 must survive, since the two tints are
  // separate values.
  EXPECT_FLOAT_EQ(sel_tint(k.app, true), 0.35f);
  EXPECT_FLOAT_EQ(sel_tint(k.app, false), 0.5f);
  ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
  EXPECT_EQ(k.document_json(), before);
}

TEST(SwatchChange, APickWinsOverATintAndTextGoesUnderAttrs) {
  using C = SwatchChange;
  // With both a swatch and a tint given, the tint is dropped from the command, for objects and for
  // text alike.
  EXPECT_EQ(swatch_change(false, false, "Sky", 0.2), (C{"object.fill", Json{{"swatch", "Sky"}}}));
  EXPECT_EQ(swatch_change(true, false, std::nullopt, 0.2), (C{"object.stroke", Json{{"tint", 0.2}}}));
  EXPECT_EQ(swatch_change(true, true, std::nullopt, 0.2), (C{"type.char", Json{{"attrs", {{"strokeTint", 0.2}}}}}));
  EXPECT_EQ(swatch_change(false, true, "Sky", 0.2), (C{"type.char", Json{{"attrs", {{"fill", "Sky"}}}}}));
  // With neither a swatch nor a tint there is nothing to send, and the result is empty.
  EXPECT_FALSE(swatch_change(false, false, std::nullopt, std::nullopt));
  // 0.125 is exact in binary, so 12.5 is a true tie; rounding half to even would give 12.
  EXPECT_EQ(tint_percent(0.125), 13.0) << "half away from zero";
  EXPECT_EQ(tint_percent(0.124), 12.0);
}

}  // namespace
}  // namespace vt::app_ui::panels::properties::object
