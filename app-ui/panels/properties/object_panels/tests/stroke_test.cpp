// The Stroke panel: its mode over every kind of selection (cells before text, a footnote's caret
// as text), each grid row sending exactly its own key and undone by one "edit.undo", the Type
// menu with the document's stroke styles, and the arrowhead previews on a recording painter,
// whose filled heads cover exactly their outline's area.

#include <gtest/gtest.h>

#include <cmath>

#include "app-ui/panels/properties/object_panels/stroke.h"
#include "app-ui/panels/properties/tests/object_kit.h"
#include "doc/selection.h"
#include "engine/session.h"
#include "ui/painter.h"

namespace vt::app_ui::panels::properties::object_panels {
namespace {

using Json = base::json::Value;
using kit::node;

// [SECTION] Arrowhead previews

/// Keeps what the painter asks for: the filled triangles and convex fans, and the polylines.
struct Recording final : ui::PaintTarget {
  // Points are copied because the spans belong to the caller. Each entry is one call: `convex`
  // holds an outline, `triangle_batches` a flat list of corners, three to a triangle.
  std::vector<std::vector<ui::Vec2>> convex, triangle_batches;
  std::vector<std::pair<std::vector<ui::Vec2>, float>> lines;
  void polyline(std::span<const ui::Vec2> p, ui::Rgba8, float width, bool) override {
    lines.push_back({{p.begin(), p.end()}, width});
  }
  void convex_fill(std::span<const ui::Vec2> p, ui::Rgba8) override { convex.emplace_back(p.begin(), p.end()); }
  void triangles(std::span<const ui::Vec2> c, ui::Rgba8) override { triangle_batches.emplace_back(c.begin(), c.end()); }
  // From here on the overrides only satisfy the interface; what they receive is not recorded.
  void image(ui::TextureId, ui::Rect, ui::Rect, ui::Rgba8, ui::Alpha) override {}
  void push_clip(ui::Rect) override {}
  void pop_clip() override {}
  void text(ui::Vec2, float, ui::Rgba8, std::string_view) override {}
  ui::Vec2 measure(float, std::string_view) override { return {}; }
};

// Area of a simple polygon: half the absolute sum of cross products, with the modulo joining the
// last point to the first. The square (0,0), (2,0), (2,2), (0,2) sums 0 + 4 + 4 + 0 = 8 and gives
// 4. The absolute value makes the winding irrelevant, and an empty list gives 0. Floats are
// widened before multiplying so the products lose no digits.
double shoelace(std::span<const ui::Vec2> p) {
  double a = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const ui::Vec2 u = p[i], v = p[(i + 1) % p.size()];
    a += double(u.x) * double(v.y) - double(v.x) * double(u.y);
  }
  return std::abs(a) / 2.0;
}

TEST(ArrowPreview, FilledHeadsCoverTheirOutlineExactlyAndConcaveOnesAreEarClipped) {
  // The preview's own size, 56 by 14, but away from the origin, so that an outline that ignored
  // the rectangle's position would land on the wrong side of the centre.
  const ui::Rect r{{100, 40}, {156, 54}};
  for (const doc::Arrowhead head : arrowhead_menu()) {
    for (const bool start : {true, false}) {
      SCOPED_TRACE(std::string(doc::label(head)) + (start ? " start" : " end"));
      const std::vector<PreviewOutline> outlines = arrow_outlines(r, head, start);
      ASSERT_FALSE(outlines.empty());
      // The line first, 1.5 wide and open.
      EXPECT_FALSE(outlines[0].filled);
      EXPECT_EQ(outlines[0].width, 1.5f);
      double filled_area = 0;
      std::size_t filled = 0;
      float head_x = 0;
      std::size_t head_points = 0;
      // Starts at 1 because outline 0 is the line. Filled shapes add to the expected area, while
      // the points of stroked shapes count too for finding which side the head is on.
      for (std::size_t k = 1; k < outlines.size(); ++k) {
        // The comma keeps both updates under the one `if`.
        if (outlines[k].filled) filled_area += shoelace(outlines[k].points), ++filled;
        for (const ui::Vec2 p : outlines[k].points) head_x += p.x, ++head_points;
      }
      if (head == doc::Arrowhead::none) {
        EXPECT_EQ(outlines.size(), 1u) << "a plain line";
        // The plain line is inset by 6 at both ends: 100 + 6 = 106 and 156 - 6 = 150. It runs
        // towards the arrowhead's end, so for a start it begins at 150 and finishes at 106.
        EXPECT_NEAR(outlines[0].points.front().x, start ? 150 : 106, 1e-4);
        EXPECT_NEAR(outlines[0].points.back().x, start ? 106 : 150, 1e-4);
        continue;
      }
      // Guards the division by the point count below.
      ASSERT_GT(head_points, 0u);
      // (100 + 156) / 2 = 128. The mean x of the head's points must lie left of it for a start and
      // right of it for an end.
      const float centre = (r.min.x + r.max.x) / 2;
      if (start) {
        EXPECT_LT(head_x / float(head_points), centre) << "the start head points left";
      } else {
        EXPECT_GT(head_x / float(head_points), centre) << "the end head points right";
      }

      Recording rec;
      ui::Painter painter(rec, 1.0f, {{0, 0}, {800, 600}});
      paint_arrow(painter, r, head, start, ui::Premul{255, 255, 255, 255});
      // Adds up what reached the target through either fill call. Each piece counts with its
      // absolute area, so a missing piece lowers the sum, and an overlapping or stray one raises
      // it.
      double painted = 0;
      for (const auto& fan : rec.convex) painted += shoelace(fan);
      std::size_t triangles = 0;
      for (const auto& batch : rec.triangle_batches) {
        // Asserted because the loop below takes corners in threes and would run past the end of a
        // broken batch.
        ASSERT_EQ(batch.size() % 3, 0u);
        for (std::size_t i = 0; i < batch.size(); i += 3) painted += shoelace(std::span(batch).subspan(i, 3)), ++triangles;
      }
      EXPECT_NEAR(painted, filled_area, 1e-6);
      // A convex fan over a notched outline would paint the notch as well, so these two heads must
      // arrive as triangles. The lower bound on the area keeps the equality above from passing as
      // 0 against 0.
      const bool concave = head == doc::Arrowhead::barbed || head == doc::Arrowhead::curved;
      if (concave) {
        EXPECT_GT(filled_area, 0.5);
        EXPECT_GT(triangles, 0u) << "drawn through the ear-clipped fill";
        EXPECT_TRUE(rec.convex.empty());
      }
      // A head made of strokes alone must not reach either fill call.
      if (filled == 0) {
        EXPECT_TRUE(rec.convex.empty() && rec.triangle_batches.empty());
      }
    }
  }
  // Nothing for a transparent colour.
  Recording rec;
  ui::Painter painter(rec, 1.0f, {{0, 0}, {800, 600}});
  // The default colour has zero alpha. A barbed head has both a stroked line and a filled shape,
  // so one call covers both ways of painting.
  paint_arrow(painter, r, doc::Arrowhead::barbed, false, ui::Premul{});
  EXPECT_TRUE(rec.lines.empty() && rec.triangle_batches.empty() && rec.convex.empty());
}

TEST(StrokeLists, MenuOrdersAndTheTypeText) {
  std::vector<std::string_view> heads;
  for (const doc::Arrowhead h : arrowhead_menu()) heads.push_back(doc::label(h));
  EXPECT_EQ(heads, (std::vector<std::string_view>{"None", "Simple", "Simple - Wide", "Triangle", "Triangle - Wide",
                                                  "Barbed", "Curved", "Circle", "Circle - Solid", "Square",
                                                  "Square - Solid", "Bar"}));
  EXPECT_EQ(type_menu_kinds().size(), 11u);
  // A style answers with its own name, a dashed type with the label of its kind: the pattern {3,
  // 1} leaves no trace in the text.
  EXPECT_EQ(type_text(doc::StrokeType{doc::StrokeType::Style{"Rough"}}), "Rough");
  EXPECT_EQ(type_text(doc::StrokeType{doc::StrokeType::Dashed{{3, 1}}}), "Dashed");
}

// [SECTION] Over a session

struct StrokePanel : ::testing::Test {
  kit::PanelKit k;
  doc::ItemId frame;
  void SetUp() override {
    // The document must offer the swatches "Brand Red" and "Brand Blue", which the tests pick from
    // the colour menus.
    k.open_swatch_document();
    frame = k.rectangle({100, 100, 200, 150});
    k.body([this](ui::Area& area) { stroke_panel(k.app, area); });
    k.step(3);
    (void)k.take_runs();
  }
  // The frame must exist and have a stroke. The result refers into the document, so a test that
  // wants to compare later has to copy it.
  const doc::Stroke& stroke() const { return *std::as_const(k.app.session).active()->doc->item(frame)->stroke; }
};

TEST_F(StrokePanel, TheModeFollowsTheSelectionCellsFirstAndAFootnotesCaretIsText) {
  const doc::ItemId text = k.text_frame({100, 300, 300, 400}, "Body text");
  const engine::DocState& state = *std::as_const(k.app.session).active();
  const doc::StoryId story = state.doc->item(text)->text_frame()->story;
  // A null `field` means that none of the three weight fields may be drawn. A null `command` ends
  // the case after the look at the panel, without typing.
  struct Case {
    const char* what;
    std::function<void()> select;
    StrokeMode mode;
    const char* field;
    const char* command;
  };
  // The order of the cases matters. What a case inserts stays in the document, because the
  // snapshot for the undo is taken after `select` has run, and the "cells" case selects in the
  // table that the case before it inserted.
  const Case cases[] = {
      {"objects", [&] { k.select({frame}); }, StrokeMode::objects, "sw", "object.stroke"},
      {"a text range",
       [&] { k.app.session.active()->selection = doc::Selection::of_text(doc::TextSel{story, 0, 4, {}, {}}); },
       StrokeMode::text, "tsw_panel", "type.char"},
      {"a caret in a footnote",
       [&] {
         k.app.session.active()->selection = doc::Selection::of_text(doc::TextSel::caret(story, 4));
         ASSERT_TRUE(k.app.run("footnote.insert", Json::object()));
         // A caret in a footnote also has `cell` set, so the presence of that path alone does not
         // mean a table cell. This makes sure the caret really is in the note before the mode is
         // judged.
         ASSERT_TRUE(k.app.session.active()->selection.text->cell->footnote_id());
       },
       StrokeMode::text, "tsw_panel", "type.char"},
      {"a caret in a cell",
       [&] {
         // Takes the caret out of the footnote left by the case before, back to the start of the
         // main story.
         k.app.session.active()->selection = doc::Selection::of_text(doc::TextSel::caret(story, 0));
         ASSERT_TRUE(k.app.run("table.insert", Json{{"rows", 2}, {"cols", 2}}));
       },
       StrokeMode::cells, "Weight", nullptr},
      {"cells", [&] { ASSERT_TRUE(k.app.run("table.select", Json{{"row", 0}, {"col", 0}})); }, StrokeMode::cells,
       "Weight", nullptr},
      {"nothing", [&] { k.select({}); }, StrokeMode::objects, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.select();
    k.step(2);
    (void)k.take_runs();
    EXPECT_EQ(stroke_mode(k.app), c.mode);
    // The cells' editor names its weight field "Weight"; its edits are its own.
    for (const char* id : {"sw", "tsw_panel", "Weight"})
      EXPECT_EQ(node(k, id).has_value(), c.field && std::string_view(c.field) == id) << id;
    // These belong to the grid alone. With nothing selected the mode is still objects but the grid
    // is absent, hence the second condition on `field`.
    for (const char* id : {"Butt", "Start/End", "End", "spick", "sgap"})
      EXPECT_EQ(node(k, id).has_value(), c.mode == StrokeMode::objects && c.field) << id;
    if (!c.command) continue;
    const std::string before = k.document_json();
    kit::enter(k, c.field, "2");
    const kit::Ran ran = kit::one_run(k);
    EXPECT_EQ(ran.id, c.command);
    if (c.mode == StrokeMode::text) {
      // The text command nests its key under "attrs", while the object command takes the key at
      // the top level.
      EXPECT_EQ(ran.params, (Json{{"attrs", {{"strokeWeight", 2.0}}}}));
    } else if (c.mode == StrokeMode::objects) {
      EXPECT_EQ(ran.params, (Json{{"weight", 2.0}}));
    }
    kit::undo_to(k, before);
  }
}

TEST_F(StrokePanel, EveryRowSendsExactlyItsKeyAndOneUndoTakesItBack) {
  EXPECT_EQ(node(k, "sw")->value, 1.0);
  EXPECT_EQ(node(k, "smiter")->value, 4.0);
  EXPECT_EQ(node(k, "Butt")->selected, true);
  // A copy, not a reference, so that it can be held against the stroke after the last undo.
  const doc::Stroke first = stroke();
  struct Case {
    const char* what;
    std::function<void()> gesture;
    Json params;
  };
  // Builds a gesture for later: open the menu, then pick an entry. The names are captured as
  // pointers, which is fine for string literals. A failing ASSERT leaves only the lambda, not the
  // test.
  const auto pick = [&](const char* opener, const char* entry) {
    return [this, opener, entry] {
      ASSERT_TRUE(k.click(opener));
      ASSERT_TRUE(k.click(entry));
    };
  };
  // Some names occur twice in the grid: "Round" number 0 is the cap button and number 1 the join
  // button, so a click by name alone could not tell them apart.
  const auto nth = [&](const char* name, std::size_t n) {
    return [this, name, n] {
      const std::vector<ui::Rect> all = k.find_all(name);
      ASSERT_GT(all.size(), n);
      k.click(kit::centre(all[n]));
    };
  };
  // Each `params` is the whole command. Clicking the cap already shown still sends it, and picking
  // Dashed supplies a pattern of its own, {12, 4}.
  const Case cases[] = {
      {"weight", [&] { kit::enter(k, "sw", "0.25"); }, Json{{"weight", 0.25}}},
      {"cap", nth("Round", 0), Json{{"cap", "round"}}},
      {"cap already shown", nth("Butt", 0), Json{{"cap", "butt"}}},
      {"join", nth("Round", 1), Json{{"join", "round"}}},
      {"miter limit", [&] { kit::enter(k, "smiter", "6"); }, Json{{"miterLimit", 6.0}}},
      {"align", [&] { ASSERT_TRUE(k.click("Outside")); }, Json{{"align", "outside"}}},
      {"type", pick("Type", "Dashed"), Json{{"type", {{"kind", "dashed"}, {"pattern", {12.0, 4.0}}}}}},
      {"start", pick("Start/End", "Triangle"), Json{{"start", "triangle"}}},
      {"end", pick("End", "Circle - Solid"), Json{{"end", "circleSolid"}}},
      {"gap colour", pick("sgap", "Brand Red"), Json{{"gapSwatch", "Brand Red"}}},
      {"colour", pick("spick", "Brand Blue"), Json{{"swatch", "Brand Blue"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = k.document_json();
    c.gesture();
    k.step(2);
    const kit::Ran ran = kit::one_run(k);
    EXPECT_EQ(ran.id, "object.stroke");
    EXPECT_EQ(ran.params, c.params);
    // Only the weight case has this key, which is why the expected number can be fixed.
    if (c.params.contains("weight")) {
      EXPECT_EQ(node(k, "sw")->value, 0.25) << "the field shows the new weight";
    }
    kit::undo_to(k, before);
    // Lets the panel redraw from the restored document before the next gesture reads or clicks it.
    k.step(2);
  }
  EXPECT_TRUE(stroke() == first);
}

TEST_F(StrokePanel, TheTextRowsSendTheirAttributeAndTheCheckBoxItsNewState) {
  const doc::ItemId text = k.text_frame({100, 300, 300, 400}, "Body text");
  const doc::StoryId story = std::as_const(k.app.session).active()->doc->item(text)->text_frame()->story;
  // Characters 0 to 4 of "Body text", that is "Body".
  k.app.session.active()->selection = doc::Selection::of_text(doc::TextSel{story, 0, 4, {}, {}});
  k.step(2);
  (void)k.take_runs();
  ASSERT_EQ(stroke_mode(k.app), StrokeMode::text);
  EXPECT_EQ(node(k, "Stroke Behind Fill")->selected, false);
  std::string before = k.document_json();
  ASSERT_TRUE(k.click("Stroke Behind Fill"));
  kit::Ran ran = kit::one_run(k);
  EXPECT_EQ(ran.id, "type.char");
  EXPECT_EQ(ran.params, (Json{{"attrs", {{"strokeBehindFill", true}}}}));
  k.step(2);
  EXPECT_EQ(node(k, "Stroke Behind Fill")->selected, true) << "read back from the text";
  kit::undo_to(k, before);
  k.step(2);
  // The document is back at `before`, so the same snapshot serves for the colour pick too.
  ASSERT_TRUE(k.click("tspick"));
  ASSERT_TRUE(k.click("Brand Red"));
  k.step(2);
  ran = kit::one_run(k);
  EXPECT_EQ(ran.id, "type.char");
  EXPECT_EQ(ran.params["attrs"]["stroke"], "Brand Red");
  EXPECT_FALSE(ran.params["attrs"].contains("strokeTint")) << "no tint with the pick";
  kit::undo_to(k, before);
}

TEST_F(StrokePanel, TheTypeMenuListsTheDocumentsStylesAfterTheKindsAndShowsAStyleByName) {
  ASSERT_TRUE(k.click("Type"));
  EXPECT_FALSE(k.find("Rough")) << "no styles, no style rows";
  EXPECT_EQ(node(k, "Solid")->selected, true);
  // A second click on the opener closes the menu, so that the click further down opens it again
  // with the new style listed.
  ASSERT_TRUE(k.click("Type"));
  // The style command calls the type "dash" while a stroke's kind is "dashed". The stroke then
  // refers to the style by its name.
  ASSERT_TRUE(k.app.run("strokeStyle.new", Json{{"name", "Rough"}, {"type", "dash"}, {"pattern", {6, 2}}}));
  ASSERT_TRUE(k.app.run("object.stroke", Json{{"type", {{"kind", "style"}, {"name", "Rough"}}}}));
  k.step(2);
  (void)k.take_runs();
  ASSERT_TRUE(k.click("Type"));
  ASSERT_TRUE(k.find("Rough"));
  EXPECT_EQ(node(k, "Rough")->selected, true);
  EXPECT_EQ(node(k, "Solid")->selected, false);
  ASSERT_TRUE(k.click("Solid"));
  k.step(2);
  // Going back to a plain kind sends the kind alone, with no style name left over.
  EXPECT_EQ(kit::one_run(k).params, (Json{{"type", {{"kind", "solid"}}}}));
  // A dashed stroke of any pattern shows Dashed selected.
  ASSERT_TRUE(k.app.run("object.stroke", Json{{"type", {{"kind", "dashed"}, {"pattern", {3, 3}}}}}));
  // {3, 3} is not the {12, 4} that picking Dashed would send, so the entry is matched by kind and
  // not by pattern.
  k.step(2);
  ASSERT_TRUE(k.click("Type"));
  EXPECT_EQ(node(k, "Dashed")->selected, true);
}

}  // namespace
}  // namespace vt::app_ui::panels::properties::object_panels
