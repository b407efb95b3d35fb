// The cell stroke editor: the edge list's JSON both ways, the proxy's hit test and its click rules
// as a state machine over click sequences, the type labels and tint display, whether cells are the
// target, and the Stroke panel's editor on the panel kit over a 5 × 4 table.

#include <gtest/gtest.h>
#include <imgui.h>

#include <optional>
#include <vector>

#include "app-ui/app/app.h"
#include "app-ui/panels/cell_stroke.h"
#include "app-ui/tests/panel_kit.h"
#include "doc/selection.h"
#include "engine/session.h"
#include "ui/access.h"

namespace vt::app_ui::panels::cell_stroke {
namespace {

using Json = base::json::Value;

// Dereferences the parse result unchecked, so the text must be valid JSON; meant for literals
// written in the tests.
Json parsed(const char* text) { return *base::json::parse(text); }

TEST(CellStrokeEdges, ToAndFromJson) {
  // The names come out in the order of the Edges slots, top at index 0 to innerVertical at 5; the
  // other tests index edges by the same numbers.
  EXPECT_EQ(edges_param(k_all_edges),
            parsed(R"(["top","bottom","left","right","innerHorizontal","innerVertical"])"));
  // No edge must be written as an empty array, not null: edges_from reads null as all six, so the
  // choice would flip on the way back.
  EXPECT_EQ(edges_param(Edges{}), Json::array());
  EXPECT_EQ(edges_param(Edges{false, true, false, false, false, true}), parsed(R"(["bottom","innerVertical"])"));
  struct Case {
    const char* json;
    Edges edges;
  };
  // Anything but an array reads as all six edges, while an empty array is a real choice of none.
  // Inside an array the order and repeats do not matter, and entries that are not an exact name,
  // such as 3 or "Top", are passed over without spoiling the rest.
  for (const Case& c : {Case{"null", k_all_edges},
                        Case{R"("top")", k_all_edges},
                        Case{"{}", k_all_edges},
                        Case{"[]", Edges{}},
                        Case{R"(["left", "left", 3, "Top", "innerVertical"])", Edges{false, false, true, false, false, true}},
                        Case{R"(["innerHorizontal", "top"])", Edges{true, false, false, false, true, false}}})
    EXPECT_EQ(edges_from(parsed(c.json)), c.edges) << c.json;
  for (const Edges& e : {k_all_edges, Edges{}, Edges{true, false, true, false, true, false}})
    EXPECT_EQ(edges_from(edges_param(e)), e);
}

TEST(CellStrokeProxy, LineAtFindsTheNearestLineWithinSevenPoints) {
  // Inner square (8, 8)–(56, 56), centre (32, 32).
  const Segments lines = segments({{0, 0}, {64, 64}});
  struct Case {
    ui::Vec2 at;
    std::optional<std::size_t> hit;
  };
  // Where two lines are equally near, the lower index wins: (8, 8) lies on both top and left and
  // gives 0. Distance is taken to the segment, not to the endless line through it: (1, 1) is only
  // 7 below the height of top, but 9.9 from the corner where top ends, so it misses.
  for (const Case& c : {Case{{8, 8}, 0},        // a corner belongs to its horizontal side
                        Case{{32, 32}, 4},      // the centre to innerHorizontal
                        Case{{56, 56}, 1},      // bottom-right corner: bottom
                        Case{{20, 9}, 0},       Case{{20, 55}, 1},      Case{{9, 20}, 2},
                        Case{{55, 20}, 3},      Case{{20, 33}, 4},      Case{{33, 20}, 5},
                        Case{{20, 15}, 0},      // 7 points from top: still a hit
                        Case{{20, 15.1f}, std::nullopt},  // just past 7 from top, 8.9 from the centre line
                        Case{{1, 1}, std::nullopt},       // corner of the area: 9.9 points away
                        Case{{63, 32}, 3},      Case{{63.5f, 32}, std::nullopt}})
    EXPECT_EQ(line_at(lines, c.at), c.hit) << c.at.x << "," << c.at.y;
  // A line of no length is a point.
  Segments degenerate = lines;
  // Projecting onto a segment divides by its squared length, which is zero here; the distance must
  // fall back to the plain one between points, 6, which is within reach.
  degenerate[0] = {{100, 100}, {100, 100}};
  EXPECT_EQ(line_at(degenerate, {100, 106}), 0u);
}

TEST(CellStrokeProxy, ClickSequences) {
  constexpr std::size_t top = 0, inner_h = 4, inner_v = 5;
  const Edges none{};
  const Edges outer{true, true, true, true, false, false};
  const Edges inner{false, false, false, false, true, true};
  // One step of a sequence: the running click count the pointer reports, and the line under it, or
  // nullopt for a miss.
  struct Click {
    int count;
    std::optional<std::size_t> hot;
  };
  // `changed` holds one expected return value per click, so it must be as long as `clicks`.
  struct Case {
    const char* what;
    Edges from;
    std::vector<Click> clicks;
    Edges after;
    std::vector<bool> changed;
  };
  Edges all_but_top = k_all_edges;
  all_but_top[top] = false;
  Edges no_inner_v = k_all_edges;
  no_inner_v[inner_v] = false;
  Edges top_and_inner_v_off = k_all_edges;
  top_and_inner_v_off[top] = false;
  top_and_inner_v_off[inner_v] = false;
  // The third click is judged by the edges as they were before the first. From all six, click 1
  // clears top and click 2 leaves the outer four, yet click 3 still clears everything, so the
  // start has to be remembered. From the outer four, click 3 chooses all six instead, and click 4
  // then acts as a first click and clears top.
  for (const Case& c : {
           Case{"a click on top clears it", k_all_edges, {{1, top}}, all_but_top, {true}},
           Case{"the double click leaves exactly the outer four", k_all_edges, {{1, top}, {2, top}}, outer, {true, true}},
           Case{"the triple click from all six clears all", k_all_edges, {{1, top}, {2, top}, {3, top}}, none,
                {true, true, true}},
           Case{"a triple click with an edge off chooses all", outer, {{1, std::nullopt}, {2, std::nullopt}, {3, std::nullopt}},
                k_all_edges, {false, false, true}},
           Case{"a double click on an inner line leaves the inner two", k_all_edges, {{1, inner_h}, {2, inner_h}}, inner,
                {true, true}},
           Case{"a double click over two edges toggles each", k_all_edges, {{1, top}, {2, inner_v}}, top_and_inner_v_off,
                {true, true}},
           Case{"a click on no line changes nothing", k_all_edges, {{1, std::nullopt}}, k_all_edges, {false}},
           Case{"a second click after a miss toggles", k_all_edges, {{1, std::nullopt}, {2, inner_v}}, no_inner_v,
                {false, true}},
           Case{"a fourth click starts over", outer, {{1, top}, {2, top}, {3, top}, {4, top}}, all_but_top,
                {true, true, true, true}},
       }) {
    Edges e = c.from;
    // Fresh for each case, since a remembered line or starting state would change how the next
    // sequence's clicks are read.
    ProxyMemory memory;
    std::vector<bool> changed;
    for (const Click& k : c.clicks) changed.push_back(proxy_click(e, memory, k.count, k.hot));
    EXPECT_EQ(e, c.after) << c.what;
    EXPECT_EQ(changed, c.changed) << c.what;
    // A miss is remembered too, as nullopt. The second click compares its line with this one: the
    // same line picks its whole group, a different one is merely toggled.
    EXPECT_EQ(memory.last, c.clicks.back().hot) << c.what;
  }
}

TEST(CellStrokeValues, TypeLabelsAndTints) {
  struct Case {
    const char* json;
    const char* label;
  };
  // A type is either a bare key or an object with a "kind"; a named style shows its own name.
  // Unknown keys, null, numbers and a style without a name give an empty label rather than an
  // error.
  for (const Case& c : {Case{R"("solid")", "Solid"}, Case{R"({"kind": "hashed"})", "Straight Hash"},
                        Case{R"({"kind": "dashed", "pattern": [3, 2]})", "Dashed"},
                        Case{R"("thinThickThin")", "Thin - Thick - Thin"},
                        Case{R"({"kind": "style", "name": "Fancy"})", "Fancy"}, Case{R"("zigzag")", ""},
                        Case{"null", ""}, Case{"3", ""}, Case{R"({"kind": "style"})", ""}})
    EXPECT_EQ(type_label("en", parsed(c.json)), c.label) << c.json;
  ASSERT_EQ(type_choices().size(), 11u);
  for (const TypeChoice& t : type_choices())
    EXPECT_EQ(type_label("en", Json(std::string(t.key))), t.label) << t.key;
  EXPECT_EQ(builtin("dashed"), doc::StrokeType{doc::StrokeType::Dashed{}});
  EXPECT_EQ(builtin("hashed"), doc::StrokeType{doc::StrokeType::Hashed{}});
  // An unknown key falls back to Solid here, though type_label shows the same key as blank.
  EXPECT_EQ(builtin("zigzag"), doc::StrokeType{doc::StrokeType::Solid{}});
  // Shown as a whole percent: 0.333 is 33.3 and reads 33. A null or absent tint gives nullopt,
  // which keeps it apart from a tint of 0.
  EXPECT_EQ(tint_shown(parsed(R"({"tint": 0.333})"), "tint"), 33.0);
  EXPECT_EQ(tint_shown(parsed(R"({"gapTint": 1})"), "gapTint"), 100.0);
  EXPECT_EQ(tint_shown(parsed(R"({"tint": null})"), "tint"), std::nullopt);
  EXPECT_EQ(tint_shown(Json(), "tint"), std::nullopt);
}

/// The panel kit with a 5 × 4 table in a text frame, the caret in its first cell.
struct CellStrokeTable : ::testing::Test {
  kit::PanelKit k;
  void SetUp() override {
    k.open_swatch_document();
    (void)k.text_frame({36, 36, 436, 436}, "Before");
    // Goes in at the caret the text frame left behind, so the frame has to come first.
    ASSERT_TRUE(k.app.run("table.insert", Json{{"rows", 5}, {"cols", 4}}));
    (void)k.take_runs();
  }
  // A live reference into the first open document: assigning to it replaces the selection without
  // running a command. Not to be called once that document is closed.
  doc::Selection& selection() { return k.app.session.state(0)->selection; }
  // Asks the engine rather than the panel, so tests compare what was really stored. The result is
  // dereferenced unchecked: the selection must be in table cells.
  Json stroke(const char* edges) {
    return *k.app.session.execute("table.getCellStroke", Json{{"edges", parsed(edges)}});
  }
};

TEST_F(CellStrokeTable, CellsAreTheTargetOnlyInATableCell) {
  ASSERT_TRUE(selection().text && selection().text->cell) << "the caret went into the first cell";
  EXPECT_TRUE(in_cells(k.app)) << "a caret in a cell";
  ASSERT_TRUE(k.app.run("table.selectRow", Json::object()));
  ASSERT_TRUE(selection().cells);
  EXPECT_TRUE(in_cells(k.app)) << "a cell range";
  // The story id is copied out while the cell range still exists; the assignment to selection()
  // below discards that range.
  doc::TextSel note = doc::TextSel::caret(selection().cells->story, 0);
  // A footnote is addressed through the same `cell` member as a table cell, so in_cells cannot
  // merely ask whether `cell` is set.
  note.cell = doc::CellAddr::footnote(1);
  selection() = doc::Selection::of_text(note);
  EXPECT_FALSE(in_cells(k.app)) << "a caret in a footnote";
  EXPECT_FALSE(k.app.session.execute("table.getCellStroke", Json::object())) << "which has no cells to stroke";
  selection() = doc::Selection::of_text(doc::TextSel::caret(note.story, 0));
  EXPECT_FALSE(in_cells(k.app)) << "plain text";
  k.app.session.close_document(0);
  EXPECT_FALSE(in_cells(k.app)) << "no document";
}

TEST_F(CellStrokeTable, CurrentReadsTheChosenEdgesAndNothingWithoutOne) {
  EXPECT_TRUE(current(k.app, Edges{}).is_null());
  const Json all = current(k.app, k_all_edges);
  ASSERT_TRUE(all.is_object());
  EXPECT_TRUE(all.contains("weight"));
  // Offset 0 of the story that holds the table, with no cell address: the caret leaves the table
  // but stays in the same text.
  selection() = doc::Selection::of_text(doc::TextSel::caret(selection().text->story, 0));
  EXPECT_TRUE(current(k.app, k_all_edges).is_null()) << "outside a table the query fails";
}

struct CellStrokeEditor : CellStrokeTable {
  void SetUp() override {
    // The base builds the table and selection that the panel reads when it is drawn, so it runs
    // first.
    CellStrokeTable::SetUp();
    k.body([this](ui::Area& area) {
      ImGui::SetCursorScreenPos({10, 10});
      panel(k.app, area.context);
    });
    k.step(2);
  }
  // Takes the runs gathered since the last call and keeps only the table.setCell ones; the others
  // are dropped, so a second call sees only what came after.
  std::vector<kit::Ran> set_cells() {
    std::vector<kit::Ran> out;
    for (kit::Ran& r : k.take_runs())
      if (r.id == "table.setCell") out.push_back(std::move(r));
    return out;
  }
};

TEST_F(CellStrokeEditor, AWeightOnTheChosenEdgesIsOneSetCell) {
  // Top cleared on the proxy: the weight goes to the other five.
  const std::optional<ui::Rect> proxy = k.find("Cell edges");
  ASSERT_TRUE(proxy);
  // In the 64-point proxy the lines start 8 points in, so (32, 8) is the middle of the top line.
  k.click(ui::Vec2{proxy->min.x + 32, proxy->min.y + 8});
  EXPECT_TRUE(set_cells().empty()) << "a click on the proxy sends nothing";
  ASSERT_TRUE(k.enter("Weight", "2.5"));
  const std::vector<kit::Ran> runs = set_cells();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].params, parsed(R"({"stroke": {"weight": 2.5,
      "edges": ["bottom", "left", "right", "innerHorizontal", "innerVertical"]}})"));
  ASSERT_TRUE(runs[0].outcome);
  EXPECT_EQ(stroke(R"(["bottom"])")["weight"], 2.5);
  EXPECT_NE(stroke(R"(["top"])")["weight"], 2.5) << "the top edge stays as it was";
  // The choice lasts beyond this panel: a fresh editor reads it back.
  EXPECT_EQ(*k.harness.tk.memory().temporary<Edges>(ui::MemoryId::of(k_panel_edges_key)),
            (Edges{false, true, true, true, true, true}));
  ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
  EXPECT_NE(stroke(R"(["bottom"])")["weight"], 2.5) << "one undo step";
}

TEST_F(CellStrokeEditor, TheWeightIsKeptWithinItsRange) {
  ASSERT_TRUE(k.enter("Weight", "1000"));
  ASSERT_TRUE(k.enter("Weight", "1000.5"));
  ASSERT_TRUE(k.enter("Weight", "-1"));
  // 1000 is sent as typed, 1000.5 is held to 1000 and -1 to 0, so three entries make two commands.
  std::vector<double> sent;
  for (const kit::Ran& r : set_cells()) sent.push_back(r.params["stroke"]["weight"].get<double>());
  // The second is the same as the first once kept within range, so the field sends nothing.
  EXPECT_EQ(sent, (std::vector<double>{1000.0, 0.0}));
}

TEST_F(CellStrokeEditor, ATintTypedInPercentIsSentAsAFraction) {
  ASSERT_TRUE(k.enter("Tint", "35"));
  const std::vector<kit::Ran> runs = set_cells();
  ASSERT_EQ(runs.size(), 1u);
  // Compared exactly: the value sent must be the double nearest 0.35, which 35 / 100.0 gives.
  EXPECT_EQ(runs[0].params["stroke"]["tint"], 0.35);
}

TEST_F(CellStrokeEditor, ATypePickedFromTheListIsSentByKey) {
  // The first click opens the list; its entries can be found only after that.
  ASSERT_TRUE(k.click("Type"));
  ASSERT_TRUE(k.click("Thick - Thin"));
  const std::vector<kit::Ran> runs = set_cells();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].params["stroke"]["type"], "thickThin");
  ASSERT_TRUE(runs[0].outcome) << runs[0].outcome.error();
  k.step(2);
  EXPECT_EQ(type_label("en", stroke(R"(["top"])")["type"]), "Thick - Thin") << "the engine's answer reads back";
}

TEST_F(CellStrokeEditor, AFailureReadsStrokeOnTheStatusLine) {
  // With the caret outside the table the edges are still chosen, so the field still sends its
  // command and the engine is the one to refuse it.
  selection() = doc::Selection::of_text(doc::TextSel::caret(selection().text->story, 0));
  k.step(2);
  ASSERT_TRUE(k.enter("Weight", "3"));
  const std::vector<kit::Ran> runs = set_cells();
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_FALSE(runs[0].outcome);
  EXPECT_EQ(k.app.state.status, "Stroke: " + runs[0].outcome.error());
}

TEST_F(CellStrokeEditor, NoEdgeChosenDisablesTheFieldsAndRunsNoQuery) {
  const std::optional<ui::Rect> proxy = k.find("Cell edges");
  ASSERT_TRUE(proxy);
  const ui::Vec2 at{proxy->min.x + 32, proxy->min.y + 8};
  k.frame({ui::event::PointerMoved{at}});
  // Press and release go in separate frames at one unmoved point, so they count as clicks 1, 2 and
  // 3 on top: top cleared, the outer four, then none, because the sequence began with all six.
  for (int i = 0; i < 3; ++i) {
    k.frame({ui::event::PointerButton{at, 0, true, {}}});
    k.frame({ui::event::PointerButton{at, 0, false, {}}});
  }
  k.step(2);
  EXPECT_EQ(*k.harness.tk.memory().temporary<Edges>(ui::MemoryId::of(k_panel_edges_key)), Edges{})
      << "a triple click from all six clears all";
  // enter() succeeds even here, so the proof that the field is disabled is the empty list of
  // commands below.
  ASSERT_TRUE(k.enter("Weight", "4"));
  EXPECT_TRUE(set_cells().empty());
}

}  // namespace
}  // namespace vt::app_ui::panels::cell_stroke
