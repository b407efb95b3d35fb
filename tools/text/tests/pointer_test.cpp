// The type tool's pointer gestures as golden action tables, straight to the tool with the context
// of a composed page: clicks, drags and click series in text, empty, locked, graphic and grouped
// frames, new text frames, dropped rows and columns, and table border drags.

#include "tools/text/tests/type_kit.h"

#include <fmt/format.h>

#include <numbers>

namespace vt::tools::text {
namespace {

using base::json::Value;
using kit::Board;
using kit::parse;

constexpr engine::Mods k_shift{.shift = true};
constexpr engine::Mods k_alt{.alt = true};

// The item's number as text, ready to be spliced unquoted into the expected JSON.
std::string id(doc::ItemId i) { return std::to_string(i.value); }

// A named gesture with the complete list of actions it should send, in order, as JSON text.
struct Case {
  std::string name;
  kit::Gesture gesture;
  std::string want;
};

// Feeds each gesture to a new tool and compares the whole action list, so an extra action fails as
// surely as a missing one. The vertical flag picks the tool variant whose new frames carry
// "vertical": true.
void run_cases(const Board& b, std::span<Case> cases, bool vertical = false) {
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    TypeTool tool = vertical ? TypeTool::vertical() : TypeTool();
    EXPECT_EQ(b.feed(tool, c.gesture), parse(c.want));
    EXPECT_FALSE(tool.busy()) << "every gesture here ends with a release";
  }
}

TEST(TypePointer, ClicksDragsAndSeriesInText) {
  Board b;
  const std::string f = id(b.text);
  // Each call starts a new gesture, so modifiers set in one case do not reach the next.
  const auto g = [&] { return b.gesture(); };
  std::vector<Case> cases;
  // In these format strings {0} is the frame's number and doubled braces come out as single JSON
  // braces.
  cases.push_back({"a click places the caret and releases unmoved", g().down(100, 100).up(100, 100),
                   fmt::format(R"([["execute", "text.placeCaret", {{"frame": {0}, "point": [100, 100]}}],
                                   ["execute", "text.release", {{"frame": {0}, "point": [100, 100], "moved": false, "copy": false}}]])",
                               f)});
  // Text drags extend from the first step, even at 1 px; the threshold only sets the "moved" flag
  // of the release. It is measured from press to release: 102.9 - 100 = 2.9, which is under 3.
  cases.push_back({"every drag step extends, with no threshold; 2.9 px is not moved",
                   g().down(100, 100).drag(101, 100).drag(102, 100).up(102.9, 100),
                   fmt::format(R"([["execute", "text.placeCaret", {{"frame": {0}, "point": [100, 100]}}],
                                   ["execute", "text.extendTo", {{"frame": {0}, "point": [101, 100]}}],
                                   ["execute", "text.extendTo", {{"frame": {0}, "point": [102, 100]}}],
                                   ["execute", "text.release", {{"frame": {0}, "point": [102.9, 100], "moved": false, "copy": false}}]])",
                               f)});
  // Exactly 3 px already counts as moved. Alt is added after the press, so "copy" follows the
  // modifiers held at the release.
  cases.push_back({"3 px is moved; alt copies", g().down(100, 100).with(k_alt).up(100, 103),
                   fmt::format(R"([["execute", "text.placeCaret", {{"frame": {0}, "point": [100, 100]}}],
                                   ["execute", "text.release", {{"frame": {0}, "point": [100, 103], "moved": true, "copy": true}}]])",
                               f)});
  // Shift replaces placeCaret with extendTo, so the existing anchor can stay. The action has no
  // "unit" key at all, unlike the extension after a double click.
  cases.push_back({"shift with one click extends without a unit", g().with(k_shift).down(120, 100).up(120, 100),
                   fmt::format(R"([["execute", "text.extendTo", {{"frame": {0}, "point": [120, 100]}}],
                                   ["execute", "text.release", {{"frame": {0}, "point": [120, 100], "moved": false, "copy": false}}]])",
                               f)});
  // The click count travels with the press. A count of 2 selects a word and the tool remembers
  // that unit, so the later drag step carries "unit": "word" as well.
  cases.push_back({"a double click selects a word and the drag grows by words",
                   g().down(100, 100, 1).up(100, 100).down(100, 100, 2).drag(150, 100).up(150, 100),
                   fmt::format(R"([["execute", "text.placeCaret", {{"frame": {0}, "point": [100, 100]}}],
                                   ["execute", "text.release", {{"frame": {0}, "point": [100, 100], "moved": false, "copy": false}}],
                                   ["execute", "text.selectAt", {{"frame": {0}, "point": [100, 100], "unit": "word"}}],
                                   ["execute", "text.extendTo", {{"frame": {0}, "point": [150, 100], "unit": "word"}}],
                                   ["execute", "text.release", {{"frame": {0}, "point": [150, 100], "moved": true, "copy": false}}]])",
                               f)});
  // The separate double-click event selects the word by itself: no caret placement comes before it
  // and no release action after it.
  cases.push_back({"a double-click event counts as two clicks", g().double_click(100, 100),
                   fmt::format(R"([["execute", "text.selectAt", {{"frame": {0}, "point": [100, 100], "unit": "word"}}]])", f)});
  // A count of 3 selects a line. Shift, which turns a single click into an extension, is ignored
  // here.
  cases.push_back({"shift makes no difference to a series", g().with(k_shift).down(100, 100, 3),
                   fmt::format(R"([["execute", "text.selectAt", {{"frame": {0}, "point": [100, 100], "unit": "line"}}]])", f)});
  // The count has no upper limit: 5 and 9 both give the story.
  cases.push_back({"four clicks select the paragraph, five and more the story",
                   g().down(100, 100, 4).down(100, 100, 5).down(100, 100, 9),
                   fmt::format(R"([["execute", "text.selectAt", {{"frame": {0}, "point": [100, 100], "unit": "paragraph"}}],
                                   ["execute", "text.selectAt", {{"frame": {0}, "point": [100, 100], "unit": "story"}}],
                                   ["execute", "text.selectAt", {{"frame": {0}, "point": [100, 100], "unit": "story"}}]])",
                               f)});
  // The single press must clear the remembered word unit. If it did not, the step to 110 would go
  // on growing the selection by words.
  cases.push_back({"a plain press after a series forgets its unit",
                   g().down(100, 100, 2).down(100, 100, 1).drag(110, 100),
                   fmt::format(R"([["execute", "text.selectAt", {{"frame": {0}, "point": [100, 100], "unit": "word"}}],
                                   ["execute", "text.placeCaret", {{"frame": {0}, "point": [100, 100]}}],
                                   ["execute", "text.extendTo", {{"frame": {0}, "point": [110, 100]}}]])",
                               f)});
  // A release means something only after a press this tool has seen.
  cases.push_back({"hover and a release without a press do nothing", g().hover(100, 100).up(100, 100), "[]"});
  run_cases(b, cases);
}

TEST(TypePointer, TheThresholdScalesWithTheZoom) {
  Board b;
  // The board's zoom is set before any gesture, and the tool reads it through the context. With 3
  // / 4 = 0.75, a release at 100.74 is unmoved and one at 100.75 is moved, the limit itself
  // included.
  b.ts.zoom = 4.0;  // 3 px are 0.75 points
  const std::string f = id(b.text);
  const struct {
    double up_x;
    bool moved;
  } cases[] = {{100.74, false}, {100.75, true}};
  for (const auto& c : cases) {
    TypeTool tool;
    const Value actions = b.feed(tool, b.gesture().down(100, 100).up(c.up_x, 100));
    // One action for the press and one for the release. Within an action, index 1 is the command
    // and index 2 its arguments, so the checks below read the arguments of text.release.
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[1][2]["moved"], c.moved) << c.up_x;
    EXPECT_EQ(actions[1][2]["frame"], b.text.value) << f;
  }
}

TEST(TypePointer, EmptyLockedGraphicAndGroupedFrames) {
  Board b;
  const std::string e = id(b.empty);
  // This template is filled by text replacement rather than by fmt, so its braces are single. The
  // % marks make it invalid JSON until all four corners are put in.
  const std::string create_10 =
      R"(["preview", "frame.create", {"spread": {"kind": "doc", "index": 0}, "shape": "rectangle", "content": "text",
          "rect": [%X, %Y, %X2, %Y2], "caret": true, "vertical": false}])";
  // Fills in the corners. The longer keys go first, so that by the time %X and %Y are looked up
  // only the plain placeholders can match.
  const auto created = [&](double x0, double y0, double x1, double y1) {
    std::string s = create_10;
    const auto put = [&](std::string_view key, double v) { s.replace(s.find(key), key.size(), fmt::format("{}", v)); };
    put("%X2", x1);
    put("%Y2", y1);
    put("%X", x0);
    put("%Y", y0);
    return s;
  };
  const auto g = [&] { return b.gesture(); };
  std::vector<Case> cases;
  // Unlike a press in text, a press on an empty rectangle waits, since it may still become a drag.
  // The caret goes to the point of the press, x = 400, not to the release at 401.
  cases.push_back({"an empty rectangle takes the caret on release", g().down(400, 100).up(401, 100),
                   fmt::format(R"([["execute", "text.placeCaret", {{"frame": {0}, "point": [400, 100]}}]])", e)});
  // The step of 2 px is below the threshold and sends nothing. The step to (420, 130) begins and
  // previews at once, with the rectangle measured from the press, and the pending placeCaret is
  // dropped.
  cases.push_back({"a drag from an empty rectangle draws a text frame and forgets the click",
                   g().down(400, 100).drag(400, 102).drag(420, 130).up(420, 130),
                   fmt::format(R"([["begin", "Create Text Frame"], {}, ["commit"]])", created(400, 100, 420, 130))});
  cases.push_back({"a locked empty rectangle is empty canvas to a click", g().down(400, 250).up(400, 250), "[]"});
  // Dragging up and left still gives an ordered rectangle: from (400, 250) to (380, 240) it
  // becomes [380, 240, 400, 250].
  cases.push_back({"and to a drag", g().down(400, 250).drag(380, 240).up(380, 240),
                   fmt::format(R"([["begin", "Create Text Frame"], {}, ["commit"]])", created(380, 240, 400, 250))});
  cases.push_back({"a graphic frame takes no click", g().down(100, 250).up(100, 250), "[]"});
  cases.push_back({"a group takes no click", g().down(200, 225).up(200, 225), "[]"});
  // A group refuses the click but does not block drawing: the new frame starts at the press, on
  // top of the group.
  cases.push_back({"a drag from a group draws a frame", g().down(200, 225).drag(210, 235).up(210, 235),
                   fmt::format(R"([["begin", "Create Text Frame"], {}, ["commit"]])", created(200, 225, 210, 235))});
  run_cases(b, cases);
}

TEST(TypePointer, NewFramesBelowAndAtTheThreshold) {
  Board b;
  const auto g = [&] { return b.gesture(); };
  // VERTICAL is a placeholder that must be replaced before parsing. The drag is purely horizontal,
  // so the previewed rectangle is 3 wide and 0 high, and the tool sends it as it is.
  const std::string begin_and_preview = R"(["begin", "Create Text Frame"],
      ["preview", "frame.create", {"spread": {"kind": "doc", "index": 0}, "shape": "rectangle", "content": "text",
       "rect": [500, 500, 503, 500], "caret": true, "vertical": VERTICAL}])";
  const auto with_vertical = [&](bool v) {
    std::string s = begin_and_preview;
    s.replace(s.find("VERTICAL"), 8, v ? "true" : "false");
    return s;
  };
  // Both variants of the tool must behave alike apart from the flag in the preview.
  for (const bool vertical : {false, true}) {
    std::vector<Case> cases;
    cases.push_back({"below 3 px nothing", g().down(500, 500).drag(502.9, 500).up(502.9, 500), "[]"});
    // The step to 502 sends nothing. The step to 503 sends begin and preview together, and the
    // release at the same point adds only the commit, with no second preview.
    cases.push_back({"the first step at 3 px begins and previews at once; the release commits",
                     g().down(500, 500).drag(502, 500).drag(503, 500).up(503, 500),
                     fmt::format("[{}, [\"commit\"]]", with_vertical(vertical))});
    run_cases(b, cases, vertical);
  }
}

TEST(TypePointer, ShiftAndAltShapeTheNewFrame) {
  Board b;
  TypeTool tool;
  // Shift makes a square from the longer side: the drag is 10 by 30, so both sides become 30. The
  // gesture has no release, so the second action is the preview.
  const Value square = b.feed(tool, b.gesture().with(k_shift).down(500, 500).drag(510, 530));
  EXPECT_EQ(square[1][2]["rect"], parse("[500, 500, 530, 530]"));
  TypeTool centred;
  // Alt takes the press as the centre: 10 and 30 become half sizes, giving x from 500 - 10 to 500
  // + 10 and y from 500 - 30 to 500 + 30.
  const Value from_centre = b.feed(centred, b.gesture().with(k_alt).down(500, 500).drag(510, 530));
  EXPECT_EQ(from_centre[1][2]["rect"], parse("[490, 470, 510, 530]"));
  // No release was fed, so the frame is still being drawn, and the text cursor stays wherever the
  // pointer is.
  EXPECT_TRUE(centred.busy());
  EXPECT_EQ(centred.cursor(b.ctx(), {0, 0}, {}), engine::Cursor::text);
}

TEST(TypePointer, AWholeColumnOrRowSelectedDropsOrPlacesTheCaret) {
  Board b;
  const std::string f = id(b.text);
  // A selection of table cells with no text caret beside it.
  const auto cells = [&](doc::CellRange r) {
    doc::Selection s;
    s.cells = doc::TableSel{b.table_story, kit::k_table_key, r};
    return s;
  };
  struct Series {
    std::string name;
    doc::CellRange range;
    bool whole;
  };
  // Ranges are first row, first column, last row, last column, in a table of 2 rows and 3 columns.
  // {0, 1, 1, 1} is therefore all of column 1 and {1, 0, 1, 2} all of row 1, while {1, 0, 1, 1}
  // misses the last column and is not a whole row.
  const Series series[] = {
      {"a column", {0, 1, 1, 1}, true},
      {"a row", {1, 0, 1, 2}, true},
      {"every cell", {0, 0, 1, 2}, true},
      {"one cell", {0, 1, 0, 1}, false},
      {"rows 1 to 1 of two columns", {1, 0, 1, 1}, false},
  };
  for (const Series& s : series) {
    SCOPED_TRACE(s.name);
    // The same selection is tried twice, with a click and with a drag, each on a new tool.
    b.select(cells(s.range));
    TypeTool click;
    const Value clicked = b.feed(click, b.gesture().down(100, 100).up(101, 100));
    TypeTool drop;
    const Value dropped = b.feed(drop, b.gesture().down(100, 100).drag(100, 120).up(100, 130));
    // With whole rows or columns selected, the press is held back until the tool knows which
    // gesture it is. A click then sends only placeCaret, with no text.release after it. A drag
    // sends one dropCells on release, from the press to the release point at 130, not to the last
    // step at 120.
    if (s.whole) {
      EXPECT_EQ(clicked, parse(fmt::format(R"([["execute", "text.placeCaret", {{"frame": {0}, "point": [100, 100]}}]])", f)));
      EXPECT_EQ(dropped, parse(fmt::format(
                             R"([["execute", "table.dropCells", {{"frame": {0}, "from": [100, 100], "to": [100, 130]}}]])", f)));
    } else {
      // A partial selection leaves the press an ordinary one: the caret is placed at once and the
      // drag step extends the text selection.
      EXPECT_EQ(clicked[0][1], "text.placeCaret");
      EXPECT_EQ(dropped[1][1], "text.extendTo") << "a text drag";
    }
  }
  // A selection naming a table that is gone is no cell selection.
  doc::Selection gone = cells({0, 0, 1, 2});
  // The range still covers the whole table and only the table key no longer matches, so the caret
  // placed straight from the press shows that the key was looked up.
  gone.cells->table = 99;
  b.select(gone);
  TypeTool tool;
  EXPECT_EQ(b.feed(tool, b.gesture().down(100, 100))[0][1], "text.placeCaret");
}

// [SECTION] Table borders

struct BorderBoard : Board {
  using Board::Board;
  /// The row border under cell (0, 0) and the column border after it, in spread coordinates.
  [[nodiscard]] geom::Point row_border() const {
    // The bottom edge of the first row is row border 0. The horizontal middle of the cell keeps
    // the point away from the column borders.
    const geom::Rect r = cell_rect(0, 0);
    return spread_of_text(table_frame, {(r.x0 + r.x1) / 2, r.y1});
  }
  // In a right-to-left table the next column lies to the left, so the border after cell (0, 0) is
  // its left edge, x0.
  [[nodiscard]] geom::Point column_border(bool rtl = false) const {
    const geom::Rect r = cell_rect(0, 0);
    return spread_of_text(table_frame, {rtl ? r.x0 : r.x1, (r.y0 + r.y1) / 2});
  }
  // Builds the expected preview for a border of this board's table; the text goes into a larger
  // action list, so it is a single action without outer brackets. The flag prints as true or
  // false, which JSON accepts.
  [[nodiscard]] std::string resize(std::string_view axis, std::size_t index, double delta, bool keep) const {
    return fmt::format(R"(["preview", "table.resizeBorder", {{"frame": {}, "story": {}, "table": {}, "axis": "{}",
                           "index": {}, "delta": {}, "keepTableSize": {}}}])",
                       table_frame.value, table_story.value, kit::k_table_key, axis, index, delta, keep);
  }
};

TEST(TypeBorders, RowAndColumnDragsInAPlainTable) {
  BorderBoard b;
  const geom::Point row = b.row_border(), col = b.column_border();
  const auto g = [&] { return b.gesture(); };
  std::vector<Case> cases;
  // A press on a border belongs to the border: even when it is released unmoved, no caret is
  // placed in the text beneath.
  cases.push_back({"an unmoved release sends nothing", g().down(row.x, row.y).up(row.x, row.y), "[]"});
  cases.push_back({"below 3 px nothing", g().down(row.x, row.y).drag(row.x, row.y + 2.9).up(row.x, row.y + 2.9), "[]"});
  // Each delta is the total since the press, 10 and then 20, not the 10 added by the second step.
  // The sideways 5 has no effect on a row border. However many previews follow, there is one begin
  // and one commit.
  cases.push_back({"20 down previews a row delta of 20 and commits one step",
                   g().down(row.x, row.y).drag(row.x, row.y + 10).drag(row.x + 5, row.y + 20).up(row.x, row.y + 20),
                   fmt::format(R"([["begin", "Resize Row"], {}, {}, ["commit"]])", b.resize("row", 0, 10, false),
                               b.resize("row", 0, 20, false))});
  // Moving a column border left gives a negative delta, and shift shows up only as keepTableSize.
  cases.push_back({"shift keeps the table's size",
                   g().with(k_shift).down(col.x, col.y).drag(col.x - 15, col.y).up(col.x - 15, col.y),
                   fmt::format(R"([["begin", "Resize Column"], {}, ["commit"]])", b.resize("column", 0, -15, true))});
  run_cases(b, cases);
}

TEST(TypeBorders, ADoubleClickEventNeverArmsABorder) {
  BorderBoard b;
  const geom::Point row = b.row_border();
  TypeTool tool;
  // The point lies on the row border, yet the event goes to the text and leaves nothing held.
  const Value actions = b.feed(tool, b.gesture().double_click(row.x, row.y));
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0][1], "text.selectAt");
  EXPECT_FALSE(tool.busy());
  // A second down event of a series does arm it.
  TypeTool second;
  // The armed press is silent, so only busy() shows that it was taken.
  EXPECT_EQ(b.feed(second, b.gesture().down(row.x, row.y, 2)), parse("[]"));
  EXPECT_TRUE(second.busy());
}

TEST(TypeBorders, RotatedScaledAndRightToLeftTables) {
  // One placement of the table, with the drags to make on it and the deltas and cursors that
  // should follow.
  struct Setup {
    std::string name;
    geom::Affine xf;
    bool rtl;
    /// The canvas drag that moves the border by +10 text units (before any reversal).
    geom::Vec2 row_drag, col_drag;
    // Expected deltas in the table's own units, after undoing the frame's transform and, for
    // columns, the reading direction.
    double row_delta, col_delta;
    engine::Cursor row_cursor, col_cursor;
  };
  const double quarter = std::numbers::pi / 2;
  // At scale 2 a drag of 10 covers 10 / 2 = 5 text units. Right to left, dragging the column
  // border 10 to the right narrows the column on its right, hence -10, while rows are unaffected.
  // After the quarter turn the row border stands upright on the canvas, so the two resize cursors
  // change places.
  const Setup setups[] = {
      {"plain", {}, false, {0, 10}, {10, 0}, 10, 10, engine::Cursor::resize_v, engine::Cursor::resize_h},
      // A quarter turn counter-clockwise on the page: the text's y axis runs along the canvas's +x,
      // its x axis along −y.
      {"turned 90°", geom::Affine::rotate(quarter), false, {10, 0}, {0, -10}, 10, 10, engine::Cursor::resize_h,
       engine::Cursor::resize_v},
      {"scaled 2", geom::Affine::scale(2), false, {0, 10}, {10, 0}, 5, 5, engine::Cursor::resize_v,
       engine::Cursor::resize_h},
      {"right to left", {}, true, {0, 10}, {10, 0}, 10, -10, engine::Cursor::resize_v, engine::Cursor::resize_h},
  };
  for (const Setup& s : setups) {
    SCOPED_TRACE(s.name);
    BorderBoard b(s.xf, s.rtl);
    const geom::Point row = b.row_border(), col = b.column_border(s.rtl);
    // border_at and cursor take canvas points, while the gestures below take spread points, so
    // only the direct calls go through this conversion.
    const auto canvas = [&](geom::Point p) { return layout_of(b.ctx()).to_canvas(kit::k_spread0, p); };
    const std::optional<TableBorderHit> rh = border_at(b.ctx(), canvas(row));
    const std::optional<TableBorderHit> ch = border_at(b.ctx(), canvas(col));
    // Both hits must exist before they are dereferenced, so this check ends the test if either is
    // missing.
    ASSERT_TRUE(rh && ch);
    EXPECT_FALSE(rh->column);
    EXPECT_TRUE(ch->column);
    // Only the column hit depends on reading direction; the flag is what turns the sign of the
    // delta.
    EXPECT_EQ(ch->reversed, s.rtl);
    EXPECT_EQ(rh->index, 0u);
    EXPECT_EQ(ch->index, 0u);
    TypeTool idle;
    // A tool that has had no press shows the resize cursor as soon as the pointer is over the
    // border.
    EXPECT_EQ(idle.cursor(b.ctx(), canvas(row), {}), s.row_cursor);
    EXPECT_EQ(idle.cursor(b.ctx(), canvas(col), {}), s.col_cursor);
    const struct {
      geom::Point at;
      geom::Vec2 by;
      double delta;
      std::string_view axis;
      engine::Cursor cursor;
    } drags[] = {{row, s.row_drag, s.row_delta, "row", s.row_cursor}, {col, s.col_drag, s.col_delta, "column", s.col_cursor}};
    for (const auto& d : drags) {
      SCOPED_TRACE(d.axis);
      TypeTool tool;
      // The drag is left without a release, so the two actions are begin and preview, and the tool
      // can still be examined in mid-drag.
      const Value actions = b.feed(tool, b.gesture().down(d.at.x, d.at.y).drag(d.at.x + d.by.x, d.at.y + d.by.y));
      ASSERT_EQ(actions.size(), 2u) << actions.dump();
      EXPECT_EQ(actions[1][2]["axis"], d.axis);
      // The rotated case passes through a sine and cosine, so the delta is compared with a
      // tolerance rather than exactly.
      EXPECT_NEAR(actions[1][2]["delta"].get<double>(), d.delta, 1e-9);
      EXPECT_TRUE(tool.busy());
      EXPECT_EQ(tool.cursor(b.ctx(), {0, 0}, {}), d.cursor) << "the dragged border's cursor, wherever the pointer is";
    }
  }
}

// The reach is fixed on the screen, so it has to shrink in canvas units as the zoom grows and in
// text units as the frame's scale grows.
TEST(TypeBorders, TheReachIsFourPixelsAtAnyZoomAndFrameScale) {
  for (const double scale : {1.0, 2.0}) {
    for (const double zoom : {1.0, 4.0}) {
      SCOPED_TRACE(::testing::Message() << "scale " << scale << " zoom " << zoom);
      BorderBoard b(geom::Affine::scale(scale));
      b.ts.zoom = zoom;
      const geom::Rect r = b.cell_rect(0, 0);
      const auto canvas_at = [&](double px) {
        // px screen pixels below the row border, along the canvas's y.
        const geom::Point on = b.canvas_of_text(b.table_frame, {(r.x0 + r.x1) / 2, r.y1});
        // Screen pixels become canvas units through the zoom alone: 3.9 px at zoom 4 is 0.975. The
        // frame's scale is already in the border point, so it must not be applied again here.
        return geom::Point{on.x, on.y + px / zoom};
      };
      // The reach is the same on both sides of the border: 3.9 px hits and 4.1 px misses, above
      // and below.
      EXPECT_TRUE(border_at(b.ctx(), canvas_at(3.9)));
      EXPECT_TRUE(border_at(b.ctx(), canvas_at(-3.9)));
      EXPECT_FALSE(border_at(b.ctx(), canvas_at(4.1)));
      EXPECT_FALSE(border_at(b.ctx(), canvas_at(-4.1)));
    }
  }
}

TEST(TypeBorders, TheDragBeginsAtThreePixels) {
  BorderBoard b;
  const geom::Point row = b.row_border();
  // The limit itself counts: 2.99 sends nothing, while 3.0 sends begin and preview together.
  for (const auto& [dy, begins] : {std::pair{2.99, false}, {3.0, true}}) {
    TypeTool tool;
    const Value actions = b.feed(tool, b.gesture().down(row.x, row.y).drag(row.x, row.y + dy));
    EXPECT_EQ(actions.size(), begins ? 2u : 0u) << dy;
  }
}

TEST(TypeBorders, CursorsAndLockedFrames) {
  BorderBoard b;
  const auto canvas = [&](geom::Point p) { return layout_of(b.ctx()).to_canvas(kit::k_spread0, p); };
  const geom::Point row = canvas(b.row_border());
  TypeTool tool;
  EXPECT_EQ(tool.cursor(b.ctx(), row, {}), engine::Cursor::resize_v) << "a resize cursor with no button down";
  // Away from the table borders the cursor falls back to the text cursor.
  EXPECT_EQ(tool.cursor(b.ctx(), canvas({500, 700}), {}), engine::Cursor::text);
  // While a press in text is held the cursor is the text cursor, even over a border.
  (void)tool.pointer(b.ctx(), {canvas({100, 100}), 1, engine::PointerPhase::down, {}});
  // The same point gave a resize cursor before the press, so the held press is what decides here.
  EXPECT_EQ(tool.cursor(b.ctx(), row, {}), engine::Cursor::text);
  // A locked frame has no borders to drag: its text takes the press.
  b.ts.session.active()->doc.make_mut().update_item(b.table_frame, [](doc::Item& item) { item.locked = true; });
  // The same point was a border before the frame was locked, so only the lock can have removed the
  // hit.
  EXPECT_FALSE(border_at(b.ctx(), row));
  TypeTool locked;
  // This calls the tool directly with a canvas point, not through a gesture. The action comes with
  // the press itself, as in ordinary text, where a border would have stayed silent.
  const Value pressed = kit::json_of(locked.pointer(b.ctx(), {row, 1, engine::PointerPhase::down, {}}));
  ASSERT_EQ(pressed.size(), 1u);
  EXPECT_EQ(pressed[0][1], "text.placeCaret");
}

}  // namespace
}  // namespace vt::tools::text
