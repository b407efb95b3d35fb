/*
 * Runs the commands that create frames, lines, grids and polygons against a live session and
 * checks what they leave behind. Most tests build a Stage, which owns a session with one document
 * and turns `@k` tokens into ids, then give it a script whose `$expect` parts state the reply and
 * the values to look up. Afterwards they read the document directly for shapes, paths and undo
 * steps. Ids follow the order of creation, so a creating line added to a script shifts the tokens
 * after it. The polygon settings and the swatch helpers are tested without a Stage.
 */
#include "base/json.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <fmt/format.h>

#include "doc/item.h"
#include "engine/cmd/object/object.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "engine/tests/scenario.h"

namespace vt::engine {
namespace {

using base::json::Value;
namespace object = cmd::object;

/// One spread with one page, swatches "[Paper]" and "Blue"; `@1`, `@2`, … stand for the ids the
/// next draws of the counter give.
struct Stage {
  Session session;
  // The id counter as it stood before the first command. The first id drawn is `next + 1`: with
  // `next` at 20, `@1` becomes 21. It isn't updated later, so tokens count from the start of the
  // test even when it runs several scripts.
  std::uint64_t next = 0;
  Stage() {
    doc::Document d = kit::document("Create", 2);
    d.swatches_mut().push_back(color::Swatch::color("[Paper]", color::Color::gray(0.0f)));
    d.swatches_mut().push_back(color::Swatch::color("Blue", color::Color::rgb(0.0f, 0.0f, 1.0f)));
    // Has to be read before `d` is moved into the session.
    next = d.next_id;
    session.add_document(DocState(std::move(d)));
  }
  std::expected<void, std::string> operator()(std::string text) {
    // Tokens have one digit; `@12` would become the id for `@1` followed by a 2. If the range ever
    // grows past 9, counting down keeps the longer tokens ahead of their own prefixes.
    for (int k = 9; k >= 1; --k) {
      const std::string token = "@" + std::to_string(k);
      // The search resumes where the replacement was made. The digits put there contain no `@`, so
      // the same spot can't match again and the loop ends.
      for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at))
        text.replace(at, token.size(), std::to_string(next + k));
    }
    return scenario::run(session, text);
  }
  // The item must exist, as the lookup is dereferenced. Where a token stands for a story, as `@2`
  // does after a text frame, there is no item to ask for.
  const doc::Item& item(std::uint64_t k) const { return *session.active()->doc->item(doc::ItemId{next + k}); }
};

// gtest evaluates the streamed part only on failure, which is the only time `error()` holds a
// message. The failure isn't fatal, so the checks after the call still run.
void expect_runs(Stage& run, const char* script) {
  auto ran = run(script);
  EXPECT_TRUE(ran) << ran.error();
}

/// The anchor points of the item's first subpath.
std::vector<geom::Point> corners(const doc::Item& item) {
  std::vector<geom::Point> out;
  for (const auto& anchor : item.path.subpaths.at(0).anchors) out.push_back(anchor.point);
  return out;
}

TEST(FrameCreate, RectanglesShapesAndContent) {
  Stage run;
  // A rect is two corners, not an origin and a size. In the first line the second corner lies
  // before the first, so the frame keeps its origin and gets the least size, 0.5 by 0.5. In the
  // `1e308` line both corners are finite but the width, 2e308, overflows, which is why the message
  // speaks of finite numbers and not of the size limit.
  expect_runs(run, R"(frame.create {"rect": [100, 100, 50, 50], "$expect": {"result": {"id": @1}, "inspect": {"/spreads/0/items/0/bounds": [100, 100, 100.5, 100.5], "/selection/items": [@1], "/spreads/0/items/0/fill": "[None]", "/spreads/0/items/0/stroke/swatch": "[None]"}}}
frame.create {"rect": [0, 0, 40, 20], "shape": "hexagon", "content": "unassigned", "$expect": {"result": {"id": @2}, "inspect": {"/spreads/0/items/1/stroke/swatch": "[Black]", "/spreads/0/items/1/fill": "[None]"}}}
frame.create {"rect": [0, 0, 40, 20], "shape": "oval", "$expect": {"result": {"id": @3}}}
frame.create {"rect": [0, 0, 1, 1], "spread": 99, "$expect": {"error": "invalid parameters for `frame.create`: no such spread"}}
frame.create {"spread": 0, "$expect": {"error": "invalid parameters for `frame.create`: missing rect"}}
frame.create {"rect": [-1e308, 0, 1e308, 10], "$expect": {"error": "invalid parameters for `frame.create`: the position and size must stay finite numbers"}}
frame.create {"rect": [0, 0, 10, 10], "spread": {"kind": "parent", "index": 0}, "$expect": {"error": "invalid parameters for `frame.create`: no such spread"}})");
  // An unknown shape name such as "hexagon" isn't an error: the frame becomes a rectangle.
  EXPECT_EQ(run.item(1).shape, doc::Shape::rectangle);
  EXPECT_EQ(run.item(2).shape, doc::Shape::rectangle);
  EXPECT_EQ(run.item(2).stroke, doc::Stroke{});
  EXPECT_EQ(run.item(3).shape, doc::Shape::oval);
  EXPECT_EQ(run.item(3).path, geom::shapes::ellipse({0, 0, 40, 20}));
}

TEST(FrameCreate, ObjectsPastThePasteboardsLimitAreRefused) {
  Stage run;
  const char* refused = "the width and height must be at most 216 in (15552 pt)";
  // The script passes through `fmt::format`, so JSON braces are doubled and `{0}` is the shared
  // message; the `@k` tokens are filled in later by the Stage. The limit is inclusive and applies
  // to width and height apart: -100 to 15452 is exactly 15552, and the last line passes although
  // its diagonal is longer. That the first accepted frame is `@1` shows that the refused commands
  // drew no ids.
  expect_runs(run, fmt::format(R"(frame.create {{"rect": [100, 0, 1e308, 10], "$expect": {{"error": "invalid parameters for `frame.create`: {0}"}}}}
frame.create {{"rect": [0, 0, 10, 15552.01], "shape": "oval", "$expect": {{"error": "invalid parameters for `frame.create`: {0}"}}}}
frame.grid {{"rect": [0, 0, 40000, 100], "cols": 2, "gutter": 0, "$expect": {{"error": "invalid parameters for `frame.create`: {0}"}}}}
line.create {{"a": [0, 0], "b": [-15553, 5], "$expect": {{"error": "invalid parameters for `line.create`: {0}"}}}}
frame.create {{"rect": [-100, 0, 15452, 10], "$expect": {{"result": {{"id": @1}}}}}}
line.create {{"a": [15552, 0], "b": [0, 15552], "$expect": {{"result": {{"id": @2}}}}}})",
                               refused).c_str());
  EXPECT_EQ(run.item(1).bounds().width(), 15552.0);
  EXPECT_EQ(run.item(2).shape, doc::Shape::graphic_line);
}

TEST(FrameCreate, TextFramesAndTheCaret) {
  Stage run;
  // The frame takes its id first and its story the next one. `\r\n` counts as a single break, so
  // the length is 2 + 1 + 5 = 8 and the caret stands at the end, at 8. With `caret` false the
  // frame itself is selected instead.
  expect_runs(run, R"(frame.create {"rect": [0, 0, 50, 50], "content": "text", "text": "Hi\r\nthere", "$expect": {"result": {"id": @1, "story": @2}, "inspect": {"/selection/text/story": @2, "/selection/text/anchor": 8, "/selection/text/focus": 8, "/stories/0/length": 8}}}
frame.create {"rect": [0, 0, 50, 50], "content": "text", "caret": false, "vertical": true, "$expect": {"result": {"id": @3, "story": @4}, "inspect": {"/selection/items": [@3]}}})");
  EXPECT_FALSE(run.session.active()->doc->story(doc::StoryId{run.next + 2})->vertical);
  EXPECT_TRUE(run.session.active()->doc->story(doc::StoryId{run.next + 4})->vertical);
}

TEST(FrameCreate, PolygonsAndStars) {
  Stage run;
  // The last frame names neither sides nor inset and so takes both from the settings set on the
  // line before: 4 sides with an inset give 4 outer and 4 inner points, 8 in all.
  expect_runs(run, R"(frame.create {"rect": [0, 0, 100, 50], "shape": "polygon", "sides": 200}
frame.create {"rect": [0, 0, 100, 50], "shape": "polygon", "sides": 2.0}
frame.create {"rect": [0, 0, 100, 50], "shape": "polygon", "sides": 5, "starInset": 100}
tool.polygonSettings {"sides": 4, "starInset": 50, "$expect": {"result": {"sides": 4, "starInset": 50.0}}}
frame.create {"rect": [0, 0, 100, 50], "shape": "polygon"})");
  // 200 sides are held to 100. The value `2.0` gives six corners, not the three that the settings
  // command makes of a number that is too low.
  EXPECT_EQ(corners(run.item(1)).size(), 100u);
  EXPECT_EQ(corners(run.item(2)).size(), 6u);
  const std::vector<geom::Point> star = corners(run.item(3));
  // Fatal, because the loop below reads `star[1]`. Outer and inner points alternate, with the
  // inner ones at the odd indices.
  ASSERT_EQ(star.size(), 10u);
  // The inner points meet at the star's centre; the outer ones fill the rectangle exactly.
  for (std::size_t k = 1; k < star.size(); k += 2) {
    EXPECT_NEAR(star[k].x, 50.0, 1e-9);
    // Compared with the first inner point and not with 25, since the centre of a five-pointed star
    // isn't midway between its top and its bottom.
    EXPECT_NEAR(star[k].y, star[1].y, 1e-9);
  }
  EXPECT_EQ(run.item(3).path.bounds(), (geom::Rect{0, 0, 100, 50}));
  EXPECT_EQ(corners(run.item(4)).size(), 8u);
  // A rectangle given right to left mirrors the shape.
  const geom::PathData mirrored = object::polygon_in({100, 0, 0, 50}, 5, 0.0);
  const geom::PathData plain = object::polygon_in({0, 0, 100, 50}, 5, 0.0);
  EXPECT_NEAR(mirrored.subpaths[0].anchors[1].point.x, 100.0 - plain.subpaths[0].anchors[1].point.x, 1e-9);
}

TEST(PolygonSettings, PercentInFractionStored) {
  Session session;  // no document: the command is always available
  // The reply shows a whole percent while the preference keeps the fraction as given: 33.4 is
  // reported as 33.0 and stored as 0.334. One side is raised to the minimum of 3.
  auto r = session.execute("tool.polygonSettings", base::json::parse(R"({"starInset": 33.4, "sides": 1})").value());
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(*r, base::json::parse(R"({"sides": 3, "starInset": 33.0})").value());
  EXPECT_DOUBLE_EQ(session.prefs.star_inset, 0.334);
  // An empty object changes nothing and returns the current settings, so the command also serves
  // as a query.
  EXPECT_EQ(session.execute("tool.polygonSettings", Value::object()), r);
  r = session.execute("tool.polygonSettings", base::json::parse(R"({"starInset": 250, "sides": 101})").value());
  EXPECT_EQ(*r, base::json::parse(R"({"sides": 100, "starInset": 100.0})").value());
  // Halves round away from zero; the stored fraction passes the preferences check.
  r = session.execute("tool.polygonSettings", base::json::parse(R"({"starInset": 12.5})").value());
  // Rounding halves to even would give 12 here.
  EXPECT_EQ((*r)["starInset"], 13.0);
  EXPECT_EQ(session.prefs.check(), std::nullopt);
}

TEST(LineCreate, LinesOnTheFirstSpread) {
  Stage run;
  // With nothing selected and no `spread` given, the first line has to land on spread 0.
  run.session.active()->selection = {};
  // The raw string needs the `~` delimiter because the last message contains `)"`, which would end
  // a plain one. The second line shows that equal end points are accepted.
  expect_runs(run, R"~(line.create {"a": [0, 0], "b": [30, 40], "$expect": {"result": {"id": @1}, "inspect": {"/spreads/0/items/0/id": @1, "/selection/items": [@1]}}}
line.create {"a": [5, 5], "b": [5, 5], "spread": 1, "$expect": {"result": {"id": @2}, "inspect": {"/spreads/1/items/0/id": @2}}}
line.create {"b": [5, 5], "$expect": {"error": "invalid parameters for `line.create`: missing a"}}
line.create {"a": [5, 5], "$expect": {"error": "invalid parameters for `line.create`: missing b"}}
line.create {"a": [5, 5], "b": [1, 1], "spread": 7, "$expect": {"error": "no spread Doc(7)"}})~");
  EXPECT_EQ(run.item(1).shape, doc::Shape::graphic_line);
  EXPECT_EQ(run.item(1).stroke->swatch, "[Black]");
}

// Zero columns count as one. The rows are (90 - 2 * 15) / 3 = 20 high and start at 0, 35 and 70.
// In the second grid the gutters exceed the width, so cells get the least width 0.5 and start at
// 0, 20.5 and 41. Text cells draw two ids each, frame then story, hence `@7` and `@9`.
TEST(FrameGrid, CellsInOneUndoStep) {
  Stage run;
  expect_runs(run, R"(frame.grid {"rect": [0, 0, 100, 90], "cols": 0, "rows": 3, "gutter": 15, "$expect": {"result": {"ids": [@1, @2, @3]}, "inspect": {"/spreads/0/items/0/bounds": [0, 0, 100, 20], "/spreads/0/items/2/bounds": [0, 70, 100, 90], "/selection/items": [@1, @2, @3]}}}
frame.grid {"rect": [0, 0, 10, 10], "cols": 3, "gutter": 20, "$expect": {"result": {"ids": [@4, @5, @6]}, "inspect": {"/spreads/0/items/4/bounds": [20.5, 0, 21, 10], "/spreads/0/items/5/bounds": [41, 0, 41.5, 10]}}}
frame.grid {"rect": [0, 0, 100, 50], "cols": 2, "content": "text", "text": "cell", "$expect": {"result": {"ids": [@7, @9]}, "inspect": {"/stories/0/preview": "cell", "/stories/1/preview": "cell", "/selection/items": [@7, @9]}}}
frame.grid {"cols": 2, "$expect": {"error": "invalid parameters for `frame.grid`: missing rect"}})");
  const StepList& undo = run.session.active()->history.undo;
  // Three grids succeeded and the refused one left no step. Each step holds the document from
  // before the change, so the first has no items.
  ASSERT_EQ(undo.size(), 3u);
  EXPECT_EQ(undo[0].label, "Gridify");
  EXPECT_TRUE((*undo[0].doc->spreads)[0]->items.empty());
}

// The cells are made as by `frame.create`, so their errors carry its name. In the refused grid the
// first two cells have finite positions, yet the spread stays empty. The last grid still gets `@1`
// and `@2`, so no ids were used up either.
TEST(FrameGrid, ErrorsOfTheCellsPassThrough) {
  Stage run;
  // The third cell would start past the largest double: no cell is made.
  auto ran = run(R"(frame.grid {"rect": [0, 0, 100, 50], "spread": 9, "$expect": {"error": "invalid parameters for `frame.create`: no such spread"}}
frame.grid {"rect": [0, 0, 100, 50], "cols": 3, "gutter": 1.7e308, "$expect": {"error": "invalid parameters for `frame.create`: the position and size must stay finite numbers", "inspect": {"/spreads/0/items": []}}}
frame.grid {"rect": [0, 0, 100, 50], "cols": 2, "gutter": 1e308, "$expect": {"result": {"ids": [@1, @2]}}})");
  EXPECT_TRUE(ran) << ran.error();
}

TEST(ObjectPaint, NewObjectColoursAndKnownSwatches) {
  doc::Document d = kit::document("Paint");
  d.swatches_mut().push_back(color::Swatch::color("[Paper]", color::Color::gray(0.0f)));
  d.swatches_mut().push_back(color::Swatch::color("Blue", color::Color::rgb(0.0f, 0.0f, 1.0f)));
  d.settings.new_object = {.fill = "Blue", .fill_tint = 0.5f, .stroke = "Gone", .stroke_tint = 0.25f};
  doc::Item item = doc::page_kit::box(d, 0, 10);
  item.stroke = doc::Stroke{};
  item.stroke.make_mut().swatch = "[Paper]";
  // The fill exists, so its swatch and tint are both taken. No swatch is called "Gone", so the
  // stroke is left alone as a whole: it keeps `[Paper]` and its own tint 1.0, not 0.25.
  object::new_object_colors(d, item);
  EXPECT_EQ(item.fill->swatch, "Blue");
  EXPECT_EQ(item.fill->tint, 0.5f);
  EXPECT_EQ(item.stroke->swatch, "[Paper]");
  EXPECT_EQ(item.stroke->tint, 1.0f);

  EXPECT_TRUE(object::known_swatch(d, "Blue", "object.fill", "swatch"));
  // Only the exact name is accepted. The suggestion disregards case, surrounding spaces and
  // brackets, and is left out when nothing matches even then, as for "Red".
  const std::pair<const char*, const char*> refused[] = {
      {"paper", " (did you mean `[Paper]`?)"}, {" [[blue]] ", " (did you mean `Blue`?)"}, {"Red", ""}};
  for (const auto& [name, suggestion] : refused) {
    auto r = object::known_swatch(d, name, "object.fill", "swatch");
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(r.error().text(), std::string("invalid parameters for `object.fill`: swatch: no swatch named `") + name +
                                    "`" + suggestion + "; create one with `swatch.create` and use its returned name");
  }
}

}  // namespace
}  // namespace vt::engine
