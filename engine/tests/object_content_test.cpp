/*
 * Checks the commands that change what a frame holds and how its text is laid out, the choice of
 * the primary story, and the resizing of a frame's outline. Most tests are tables of steps: a
 * board of frames is built, frames are selected, a script runs, and a callback inspects the board.
 * Frames and stories refer to each other, so many checks look at both sides, such as a story that
 * must go with its last frame. Refusals are compared by their full text, and the frames are then
 * checked for partial changes.
 */
#include "base/json.h"

#include <functional>

#include <gtest/gtest.h>

#include "doc/story.h"
#include "engine/autosize.h"
#include "engine/cmd/object/content.h"
#include "engine/tests/board_kit.h"
#include "engine/tests/step_kit.h"

namespace vt::engine {
namespace {

using board_kit::Board;
using base::json::Value;

/// The board of frames on spread 0: text frame t (0, 0, 100, 50) alone in story "St"; t1 and t2
/// threaded in story "St1"; the graphic frames p, k and l of
/// `step_kit::graphic_frames`; unassigned box u; group g of box m.
void framed(Board& b) {
  // The graphic frames come from the shared kit; everything below adds the text frames, the
  // unassigned box and the group that the steps need beside them.
  step_kit::graphic_frames(b);
  // Records two names for each frame: its own and, with an "S" in front, that of the story made
  // with it, so "t1" also gives "St1".
  const auto text = [&](const std::string& name, const geom::Rect& r) {
    auto added = b.d.add_text_frame(doc::SpreadRef::doc_spread(0), {r.x0, r.y0}, {r.x1, r.y1}, b.d.default_layer(),
                                    "some words", {});
    // An ASSERT returns only from the lambda it stands in. Here that skips the two lines that
    // would read a missing result.
    ASSERT_TRUE(added.has_value());
    b.ids[name] = added->first.value;
    b.ids["S" + name] = added->second.value;
  };
  text("t", {0, 0, 100, 50});
  text("t1", {0, 60, 100, 110});
  doc::Item t2 = b.make("t2", {0, 120, 100, 170});
  // Threading has two sides: the frame names the story, and the story lists the frame. Setting
  // only one would leave a document whose two halves disagree.
  t2.content.kind = doc::TextFrame{doc::StoryId{b.ids.at("St1")}, {}};
  // Appended after t1, so the text runs from t1 into t2. The id is read here because the item is
  // moved away on the next line.
  b.d.story_mut(doc::StoryId{b.ids.at("St1")})->frames.push_back(t2.id);
  b.put(std::move(t2));
  b.box("u", {0, 180, 10, 190});
  b.put(b.group("g", {b.make("m", {20, 180, 30, 190})}));
}

using step_kit::Step;

// Binds the shared runner to this file's board. The steps rely on a newly built board: one removes
// story "St", and a later one expects it again.
void run_steps(std::span<const Step> steps, bool content_selected = false) { step_kit::run(steps, framed, content_selected); }

// The name must be one recorded by the board builder, as at() throws for an unknown key.
doc::StoryId story_of(const Board& b, const char* story) { return doc::StoryId{b.ids.at(story)}; }
// For text frames only: text_frame() gives null for other content, and the result is used here
// without a check.
const doc::TextFrameOptions& options(const Board& b, const char* frame) {
  return b.item(frame).text_frame()->options;
}
bool is_unassigned(const Board& b, const char* name) {
  return std::holds_alternative<doc::Content::Unassigned>(b.item(name).content.kind);
}

TEST(ObjectContent, TypeByContent) {
  // A missing or non-string type is an error, while an unknown word is accepted and does nothing.
  // Leaving text removes the frame from its story, and the story is deleted only when no frame is
  // left: t takes "St" with it, but t1 alone leaves "St1" flowing through t2. If the deleted story
  // was the primary one, the document setting must be cleared too, or it would name a story that
  // no longer exists.
  const Step steps[] = {
      {"a missing type is refused and nothing is dropped", {"p", "t"},
       "object.content {\"$expect\": {\"error\": \"invalid parameters for `object.content`: missing type\"}}\n"
       "object.content {\"type\": 5, \"$expect\": {\"error\": \"invalid parameters for `object.content`: missing type\"}}",
       [](const Board& b) {
         EXPECT_NE(b.item("p").graphic(), nullptr);
         // The selection holds a text frame as well, so a command that dropped content before
         // checking the type would lose this story.
         EXPECT_NE(b.doc().story(story_of(b, "St")), nullptr);
       }},
      {"an unknown word changes nothing", {"p", "t", "u"}, R"(object.content {"type": "picture", "$expect": {"result": null}})",
       [](const Board& b) {
         EXPECT_NE(b.item("p").graphic(), nullptr);
         EXPECT_TRUE(b.item("t").is_text_frame());
         // The accepted but unknown word must not leave an empty step for the user to undo.
         EXPECT_EQ(b.session.active()->history.undo.size(), 0u);
       }},
      {"graphic: unassigned stays, a lone text frame loses its story", {"u", "t", "p", "g"},
       R"(object.content {"type": "graphic", "$expect": {"result": null}})",
       [](const Board& b) {
         EXPECT_TRUE(is_unassigned(b, "u"));
         // Turning a text frame into a graphic one leaves it unassigned, because there is no
         // graphic to put in it yet.
         EXPECT_TRUE(is_unassigned(b, "t"));
         EXPECT_EQ(b.doc().story(story_of(b, "St")), nullptr);
         EXPECT_NE(b.item("p").graphic(), nullptr);
         EXPECT_TRUE(b.item("g").is_group());
       }},
      {"text on a graphic frame: a new empty story, default options, the graphic gone", {"p", "u", "g"},
       R"(object.content {"type": "text"})",
       [](const Board& b) {
         for (const char* name : {"p", "u"}) {
           const doc::TextFrame* frame = b.item(name).text_frame();
           // The null check has to stop the callback, as the lines below read through the pointer.
           // It leaves only this lambda; the remaining steps still run.
           ASSERT_NE(frame, nullptr) << name;
           EXPECT_EQ(frame->options, doc::TextFrameOptions{});
           // The defaults are also given as numbers. The comparison above would still pass if the
           // default values themselves changed.
           EXPECT_EQ(frame->options.columns, 1u);
           EXPECT_EQ(frame->options.gutter, 12.0);
           const doc::Story* story = b.doc().story(frame->story);
           ASSERT_NE(story, nullptr);
           // The new story must list exactly this frame, which checks the link from the story back
           // to the frame.
           EXPECT_EQ(story->frames, std::vector<doc::ItemId>{b.id(name)});
           EXPECT_EQ(story->len(), 0u);
         }
         // Frames converted by one command get a story each. Sharing one would thread them
         // together.
         EXPECT_NE(b.item("p").text_frame()->story, b.item("u").text_frame()->story);
         EXPECT_TRUE(b.item("g").is_group());
       }},
      {"text leaves a text frame in its story", {"t"}, R"(object.content {"type": "text"})",
       [](const Board& b) { EXPECT_EQ(b.item("t").text_frame()->story, story_of(b, "St")); }},
      {"unassigned drops the graphic, leaves groups", {"p", "g"}, R"(object.content {"type": "unassigned"})",
       [](const Board& b) {
         EXPECT_TRUE(is_unassigned(b, "p"));
         EXPECT_TRUE(b.item("g").is_group());
       }},
      {"the first of two threaded frames: the text flows on through the second", {"t1"},
       R"(object.content {"type": "unassigned"})",
       [](const Board& b) {
         EXPECT_TRUE(is_unassigned(b, "t1"));
         const doc::Story* story = b.doc().story(story_of(b, "St1"));
         ASSERT_NE(story, nullptr);
         // Only t1 leaves the list; the text stays whole and now starts in t2.
         EXPECT_EQ(story->frames, std::vector<doc::ItemId>{b.id("t2")});
         EXPECT_EQ(story->text(), "some words");
       }},
      {"both threaded frames: the story goes with the last", {"t1"},
       "object.content {\"ids\": [@t1, @t2], \"type\": \"graphic\"}",
       [](const Board& b) { EXPECT_EQ(b.doc().story(story_of(b, "St1")), nullptr); }},
      {"a removed primary story is no longer named", {"t"},
       "object.primaryTextFrame {}\nobject.content {\"type\": \"unassigned\"}",
       [](const Board& b) { EXPECT_FALSE(b.doc().settings.primary_story.has_value()); }},
  };
  run_steps(steps);
}

TEST(ObjectTextFrameOptions, FieldsTakenAndLeft) {
  // Two kinds of bad value are told apart here. Column counts out of range are clamped and a
  // negative gutter becomes 0, while values of the wrong form, such as 2.0 or "2" for a count,
  // leave the field alone without an error. The earlier command in a script sets a value that
  // differs from the default, so that a field left alone can be told from one reset.
  const Step steps[] = {
      {"columns: 0 gives 1, 100 gives 40, 39 stays 39; 2.0 and -3 leave the count", {"t"},
       "object.textFrameOptions {\"columns\": 0}\n"
       "object.textFrameOptions {\"columns\": 39, \"$expect\": {\"result\": {\"changed\": 1}}}",
       [](const Board& b) { EXPECT_EQ(options(b, "t").columns, 39u); }},
      {"columns 100 and 40", {"t", "t1"},
       "object.textFrameOptions {\"ids\": [@t], \"columns\": 100}\nobject.textFrameOptions {\"ids\": [@t1], \"columns\": 40}",
       [](const Board& b) {
         // The count is limited to 40: 100 is cut to it, and 40 itself passes unchanged.
         EXPECT_EQ(options(b, "t").columns, 40u);
         EXPECT_EQ(options(b, "t1").columns, 40u);
       }},
      {"columns 0 is one", {"t"}, "object.textFrameOptions {\"columns\": 3}\nobject.textFrameOptions {\"columns\": 0}",
       [](const Board& b) { EXPECT_EQ(options(b, "t").columns, 1u); }},
      {"columns written with a fraction or below 0 are left", {"t"},
       "object.textFrameOptions {\"columns\": 3}\nobject.textFrameOptions {\"columns\": 2.0}\n"
       "object.textFrameOptions {\"columns\": -3}\nobject.textFrameOptions {\"columns\": \"2\"}",
       [](const Board& b) { EXPECT_EQ(options(b, "t").columns, 3u); }},
      {"gutter below 0 is 0; insets by side, null keeping one", {"t"},
       "object.textFrameOptions {\"gutter\": -5, \"inset\": 3}\n"
       "object.textFrameOptions {\"inset\": [null, 6, null, 6]}\n"
       "object.textFrameOptions {\"inset\": [1, 2, 3]}\nobject.textFrameOptions {\"inset\": [1, 2, \"x\", 4]}",
       [](const Board& b) {
         EXPECT_EQ(options(b, "t").gutter, 0.0);
         // The single 3 fills all four sides, then [null, 6, null, 6] replaces the second and
         // fourth, giving 3, 6, 3, 6. The array of three and the one holding "x" are ignored as a
         // whole, so their valid leading 1 and 2 are not taken either.
         EXPECT_EQ(options(b, "t").inset, (doc::Sides{3, 6, 3, 6}));
       }},
      {"a negative inset is taken for all four", {"t"}, R"(object.textFrameOptions {"inset": -2})",
       [](const Board& b) { EXPECT_EQ(options(b, "t").inset, (doc::Sides{-2, -2, -2, -2})); }},
      {"unknown enumeration words and wrong booleans leave the fields", {"t"},
       "object.textFrameOptions {\"verticalJustification\": \"bottom\", \"firstBaseline\": \"capHeight\", \"autoSize\": \"heightOnly\", \"columnRule\": true}\n"
       "object.textFrameOptions {\"verticalJustification\": \"middle\", \"firstBaseline\": 3, \"autoSize\": null, \"columnRule\": \"no\"}",
       [](const Board& b) {
         // The first command sets all four fields and the second sends a bad value for each, so
         // what is read here must come from the first.
         const doc::TextFrameOptions& o = options(b, "t");
         EXPECT_EQ(o.vertical_justification, doc::VerticalJustification::bottom);
         EXPECT_EQ(o.first_baseline, doc::FirstBaseline::cap_height);
         EXPECT_EQ(o.auto_size, doc::AutoSize::height_only);
         EXPECT_TRUE(o.column_rule);
       }},
      {"checked numbers at their bounds, the reference point, the rule colour", {"t"},
       R"(object.textFrameOptions {"columnRuleWeight": 1000, "columnRuleTint": 0.3, "columnRuleOffset": -1440, "columnRuleTopInset": 1440, "columnRuleBottomInset": -1440, "minimumHeight": 10000, "minimumWidth": 0, "firstBaselineMin": 15552, "autoSizeReference": "bottomRight", "columnRuleColor": "[Paper]", "useMinimumHeight": true, "noLineBreaks": true})",
       [](const Board& b) {
         const doc::TextFrameOptions& o = options(b, "t");
         EXPECT_EQ(o.column_rule_weight, 1000.0);
         // The tint is stored as a float, hence the f: the double 0.3 is a different value and
         // would not compare equal.
         EXPECT_EQ(o.column_rule_tint, 0.3f);
         EXPECT_EQ(o.column_rule_offset, -1440.0);
         EXPECT_EQ(o.column_rule_top_inset, 1440.0);
         EXPECT_EQ(o.column_rule_bottom_inset, -1440.0);
         EXPECT_EQ(o.auto_size_min_height, 10000.0);
         EXPECT_EQ(o.first_baseline_min, 15552.0);
         // The reference points are numbered from 0, row by row from topLeft, so bottomRight, the
         // ninth, is 8.
         EXPECT_EQ(o.auto_size_ref, 8u);
         EXPECT_EQ(o.column_rule_color, "[Paper]");
         EXPECT_TRUE(o.auto_size_use_min_height);
         EXPECT_TRUE(o.auto_size_no_line_breaks);
       }},
      {"a null checked number is not given", {"t"},
       "object.textFrameOptions {\"columnWidth\": 50}\nobject.textFrameOptions {\"columnWidth\": null}",
       [](const Board& b) { EXPECT_EQ(options(b, "t").column_width, 50.0); }},
      {"vertical sets the stories of the text frames among the targets", {"t", "p", "t2"},
       R"(object.textFrameOptions {"vertical": true, "$expect": {"result": {"changed": 3}}})",
       [](const Board& b) {
         // Vertical is a property of the story, not of the frame, so selecting t2 alone turns the
         // text of t1 as well. The graphic frame p counts towards the 3 changed although it has no
         // story to set.
         EXPECT_TRUE(b.doc().story(story_of(b, "St"))->vertical);
         EXPECT_TRUE(b.doc().story(story_of(b, "St1"))->vertical);
         EXPECT_EQ(b.item("p").graphic()->size[0], 200.0);
       }},
      {"locked frames are changed; a repeated id counts twice", {"t"},
       "object.setFlags {\"locked\": true}\nobject.textFrameOptions {\"ids\": [@t, @t], \"gutter\": 3, \"$expect\": {\"result\": {\"changed\": 2}}}",
       [](const Board& b) { EXPECT_EQ(options(b, "t").gutter, 3.0); }},
  };
  run_steps(steps);
}

TEST(ObjectTextFrameOptions, RefusalsQuoteTheValueAndComeBeforeAnyChange) {
  // Each message starts the same way, so the table lists only the reason that follows.
  const auto error = [](const char* reason) {
    return std::string("invalid parameters for `object.textFrameOptions`: ") + reason;
  };
  // Where a row has two bad values, the message shows which check comes first, whatever the order
  // of the keys: the tint before the column width, and the width before the reference point. In
  // the last row each value is accepted by itself, but 39 gutters of 1e308 exceed the largest
  // double, so the frame's width would become infinite.
  const std::pair<const char*, std::string> cases[] = {
      {R"({"columnWidth": 20000})", error("columnWidth must be a number of points from 0 to 15552, not 20000")},
      {R"({"columnWidth": 15552.5})", error("columnWidth must be a number of points from 0 to 15552, not 15552.5")},
      {R"({"columnRuleTint": 1.5})", error("columnRuleTint must be a tint from 0 to 1, not 1.5")},
      {R"({"columnRuleOffset": -1441})", error("columnRuleOffset must be a number of points from -1440 to 1440, not -1441")},
      {R"({"columnRuleWeight": -0.5})", error("columnRuleWeight must be a number of points from 0 to 1000, not -0.5")},
      {R"({"minimumHeight": "5"})", error("minimumHeight must be a number of points from 0 to 10000, not \"5\"")},
      {R"({"minimumWidth": [1]})", error("minimumWidth must be a number of points from 0 to 10000, not [1]")},
      {R"({"firstBaselineMin": true})", error("firstBaselineMin must be a number of points from 0 to 15552, not true")},
      {R"({"columnWidth": 20000, "columnRuleTint": 2})", error("columnRuleTint must be a tint from 0 to 1, not 2")},
      {R"({"autoSizeReference": "middle", "columnWidth": -1})",
       error("columnWidth must be a number of points from 0 to 15552, not -1")},
      {R"({"autoSizeReference": "middle"})",
       error("autoSizeReference must be one of topLeft|topCenter|topRight|leftCenter|center|rightCenter|bottomLeft|"
             "bottomCenter|bottomRight, not \"middle\"")},
      {R"({"baselineGrid": 5})", error("baselineGrid must be an object or null, not 5")},
      {R"({"baselineGrid": {"increment": -1}})",
       error("baselineGrid.increment must be a number of points from 0 to 15552, not -1")},
      {R"({"baselineGrid": {"start": -15553}})",
       error("baselineGrid.start must be a number of points from -15552 to 15552, not -15553")},
      {R"({"baselineGrid": {"relativeTo": "top"}})",
       error("baselineGrid.relativeTo must be page|margin|frame|inset, not \"top\"")},
      {R"({"columnRuleColor": "Nope", "baselineGrid": {"relativeTo": 1}})",
       error("baselineGrid.relativeTo must be page|margin|frame|inset, not 1")},
      {R"({"columns": 3, "gutter": 1, "columnRuleColor": "Nope"})", error("no swatch \"Nope\"")},
      {R"({"columnRuleColor": 7})", error("no swatch 7")},
      {R"({"columnsKind": "fixedWidth", "columnWidth": 15552, "columns": 40, "gutter": 1e308})",
       error("the position and size must stay finite numbers")},
  };
  for (const auto& [params, message] : cases) {
    SCOPED_TRACE(params);
    Board b;
    framed(b);
    // Two frames are selected so that a change made to the first before the refusal would show as
    // a difference between them.
    b.open({"t", "t1"});
    Value p = kit::json_of(params);
    // The expected message is added as data and then dumped, so the quotes inside messages such as
    // no swatch "Nope" are escaped correctly.
    p["$expect"] = Value{{"error", message}};
    auto ran = b("object.textFrameOptions " + p.dump());
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(options(b, "t"), options(b, "t1"));
    // Equal options alone would also hold if both frames had been changed. The rows that ask for 3
    // or 40 columns would fail here in that case.
    EXPECT_EQ(options(b, "t").columns, 1u);
  }
}

TEST(ObjectTextFrameOptions, FixedWidthFitAndCustomGrid) {
  // Captured by reference in the steps below, which is fine because they run before this test
  // returns.
  const auto bounds = [](const Board& b, const char* name) { return b.item(name).inner_bounds(); };
  // A fixed column width makes the frame's width a result: columns times their width, plus the
  // gutters between them, plus the side insets. A custom grid starts from the document's grid or,
  // if the frame has one already, from its own. Null has two meanings there: for the whole grid it
  // removes it, for a single field it leaves that field as it is.
  const Step steps[] = {
      {"three fixed columns of 100 with a 12 pt gutter and 6 pt sides: 336 wide, left, top and bottom kept", {"t"},
       R"(object.textFrameOptions {"columnsKind": "fixedWidth", "columnWidth": 100, "columns": 3, "inset": [null, 6, null, 6]})",
       [&](const Board& b) {
         const geom::Rect r = bounds(b, "t");
         EXPECT_DOUBLE_EQ(r.x0, 0);
         // Three columns of 100, two gutters of 12 and two insets of 6 make 300 + 24 + 12 = 336.
         // With the gutter at 10 in a later step, 300 + 20 + 12 gives 332. Only the right edge
         // moves.
         EXPECT_DOUBLE_EQ(r.x1, 336);
         EXPECT_DOUBLE_EQ(r.y0, 0);
         EXPECT_DOUBLE_EQ(r.y1, 50);
       }},
      {"already fixed width: a key outside the list does not refit, the gutter does", {"t"},
       "object.textFrameOptions {\"columnsKind\": \"fixedWidth\", \"columnWidth\": 100, \"columns\": 3, \"inset\": [null, 6, null, 6]}\n"
       "object.setFlags {\"ids\": [@t]}\n"
       "object.textFrameOptions {\"balanceColumns\": true, \"minimumWidth\": 3}",
       [&](const Board& b) { EXPECT_DOUBLE_EQ(bounds(b, "t").x1, 336); }},
      {"the gutter refits", {"t"},
       "object.textFrameOptions {\"columnsKind\": \"fixedWidth\", \"columnWidth\": 100, \"columns\": 3, \"inset\": [null, 6, null, 6]}\n"
       "object.textFrameOptions {\"gutter\": 10}",
       [&](const Board& b) { EXPECT_DOUBLE_EQ(bounds(b, "t").x1, 332); }},
      {"a zero column width, or the fixed number kind, leaves the width", {"t"},
       "object.textFrameOptions {\"columnsKind\": \"fixedWidth\", \"columns\": 3}\n"
       "object.textFrameOptions {\"columnsKind\": \"fixedNumber\", \"columnWidth\": 100}",
       [&](const Board& b) { EXPECT_DOUBLE_EQ(bounds(b, "t").x1, 100); }},
      {"a grid from the document's, then changed field by field, then removed", {"t"},
       "object.textFrameOptions {\"baselineGrid\": {\"increment\": 14}}",
       [](const Board& b) {
         const auto& g = options(b, "t").baseline_grid;
         ASSERT_TRUE(g.has_value());
         // Only the increment was given; the start of 36 and the page origin come from the
         // document's grid.
         EXPECT_EQ(*g, (doc::FrameBaselineGrid{36.0, 14.0, doc::FrameGridRelative::top_of_page}));
       }},
      {"a frame's own grid is the base of the next change", {"t"},
       "object.textFrameOptions {\"baselineGrid\": {\"start\": 5, \"increment\": 9, \"relativeTo\": \"inset\"}}\n"
       "object.textFrameOptions {\"baselineGrid\": {\"start\": -15552, \"relativeTo\": null}}",
       [](const Board& b) {
         EXPECT_EQ(options(b, "t").baseline_grid,
                   (doc::FrameBaselineGrid{-15552.0, 9.0, doc::FrameGridRelative::top_inset}));
       }},
      {"null removes it", {"t"},
       "object.textFrameOptions {\"baselineGrid\": {}}\nobject.textFrameOptions {\"baselineGrid\": null}",
       [](const Board& b) { EXPECT_FALSE(options(b, "t").baseline_grid.has_value()); }},
  };
  run_steps(steps);
}

TEST(ObjectTextFrameOptions, CustomGridFollowsTheDocumentGridsMargin) {
  doc::TextFrameOptions o;
  doc::BaselineGrid grid;
  grid.start = 20;
  grid.increment = 8;
  grid.relative_to = doc::GridRelative::top_margin;
  // With nothing given the call must leave the options without a grid. This has to be checked
  // first, since the next call adds one to the same options.
  cmd::object::apply_custom_frame_grid(o, {}, grid);
  EXPECT_FALSE(o.baseline_grid.has_value());
  // Given but without fields means a plain copy of the document's grid. The two grids use
  // different enumerations for their origin, so this also checks that top_margin is carried over
  // to its counterpart.
  cmd::object::apply_custom_frame_grid(o, {.given = true, .remove = false, .fields = {}}, grid);
  EXPECT_EQ(o.baseline_grid, (doc::FrameBaselineGrid{20.0, 8.0, doc::FrameGridRelative::top_margin}));
}

TEST(ObjectTextFrameOptions, EmptyTargetsTakeTheFramesOfTheSelectedText) {
  Board b;
  framed(b);
  // No items are selected, so with the empty ids below the only source of targets left is the text
  // selection.
  b.open({});
  (*b.session.doc())->selection.text = doc::TextSel::caret(story_of(b, "St1"), 2);
  // Calls the command's function directly with an empty list of ids, which must count as no list
  // at all rather than as no targets.
  const CmdResult r = cmd::object::text_frame_options(b.session, kit::json_of(R"({"ids": [], "gutter": 4})"));
  ASSERT_TRUE(r) << r.error().text();
  // The caret is in one place, yet both frames of the story are changed: the targets are the
  // frames of the whole story, not just the one that shows the caret.
  EXPECT_EQ(*r, (Value{{"changed", 2}}));
  EXPECT_EQ(options(b, "t1").gutter, 4.0);
  EXPECT_EQ(options(b, "t2").gutter, 4.0);
  // The frame of the other story keeps the default gutter.
  EXPECT_EQ(options(b, "t").gutter, 12.0);
}

TEST(ObjectPrimaryTextFrame, ToggleAndExplicit) {
  // Without "on" the command toggles, and p is passed over because it holds no text. Switching off
  // acts only if the target's story is the primary one: t2 belongs to "St1", so the setting stays
  // on "St", while the result still reports "St1", the story that was asked about.
  const Step steps[] = {
      {"toggle on, then off", {"p", "t"},
       "object.primaryTextFrame {\"$expect\": {\"result\": {\"primary\": true, \"story\": @St}}}\n"
       "object.primaryTextFrame {\"$expect\": {\"result\": {\"primary\": false, \"story\": @St}}}",
       [](const Board& b) { EXPECT_FALSE(b.doc().settings.primary_story.has_value()); }},
      {"off on a frame of another story keeps the primary story", {"t"},
       "object.primaryTextFrame {\"on\": true}\n"
       "object.primaryTextFrame {\"ids\": [@t2], \"on\": false, \"$expect\": {\"result\": {\"primary\": false, \"story\": @St1}}}",
       [](const Board& b) { EXPECT_EQ(b.doc().settings.primary_story, story_of(b, "St")); }},
      {"no text frame among the targets", {"p", "u"},
       "object.primaryTextFrame {\"$expect\": {\"error\": \"invalid parameters for `object.primaryTextFrame`: select a text frame\"}}"},
  };
  run_steps(steps);
}

TEST(Autosize, ResizeScalesAPathOrMakesARectangle) {
  Board b;
  framed(b);
  doc::Item tri = b.make("tri", {0, 0, 1, 1});
  // The outline replaces the box made above, whose size therefore doesn't matter. A triangle is
  // used because it can't be mistaken for a rectangle after the resize.
  tri.path = geom::PathData::single(geom::SubPath::polyline(std::vector<geom::Point>{{0, 0}, {10, 0}, {0, 20}}, true));
  b.put(std::move(tri));
  doc::Item flat = b.make("flat", {0, 0, 1, 1});
  // The width of 0.0099 is just under the limit of 0.01, and the height is ample, so the width
  // alone decides the outcome.
  flat.path = geom::PathData::single(geom::SubPath::polyline(std::vector<geom::Point>{{0, 5}, {0.0099, 5}, {0, 50}}, true));
  b.put(std::move(flat));
  doc::Document& d = b.d;
  // An id that isn't in the document makes resize return false rather than fail.
  EXPECT_FALSE(autosize::resize(d, doc::ItemId{999999}, {0, 0, 1, 1}));
  ASSERT_TRUE(autosize::resize(d, b.id("tri"), {100, 200, 130, 210}));
  // The old bounds of 10 by 20 become 30 by 10, so x is scaled by 3 and y by 0.5 before moving to
  // (100, 200). The anchor (10, 0) lands on (130, 200) and (0, 20) on (100, 210).
  const doc::Item& t = *d.item(b.id("tri"));
  // The shape is kept: the third anchor still lies at the left edge, at the bottom.
  EXPECT_EQ(t.path.subpaths[0].anchors[2].point, (geom::Point{100, 210}));
  EXPECT_EQ(t.path.subpaths[0].anchors[1].point, (geom::Point{130, 200}));
  EXPECT_EQ(t.path.subpaths[0].anchors.size(), 3u);
  // Below 0.01 pt wide the outline is no shape to keep: it becomes the rectangle.
  ASSERT_TRUE(autosize::resize(d, b.id("flat"), {0, 0, 40, 30}));
  const doc::Item& f = *d.item(b.id("flat"));
  EXPECT_EQ(f.path, geom::shapes::rectangle({0, 0, 40, 30}));
  doc::Item wide = b.make("wide", {0, 0, 1, 1});
  // Exactly 0.01 wide is still a shape to keep, so the limit itself belongs to the scaling side.
  wide.path = geom::PathData::single(geom::SubPath::polyline(std::vector<geom::Point>{{0, 5}, {0.01, 5}, {0, 50}}, true));
  b.put(std::move(wide));
  ASSERT_TRUE(autosize::resize(d, b.id("wide"), {0, 0, 40, 30}));
  // Three anchors show that the triangle was scaled and not replaced.
  EXPECT_EQ(d.item(b.id("wide"))->path.subpaths[0].anchors.size(), 3u);
  const geom::Rect w = d.item(b.id("wide"))->inner_bounds();
  // Scaling 0.01 up to 40 multiplies by about 4000, so the comparison allows for the last bits of
  // rounding.
  EXPECT_DOUBLE_EQ(w.x1, 40);
  EXPECT_DOUBLE_EQ(w.y1, 30);
  EXPECT_DOUBLE_EQ(w.x0, 0);
}

}  // namespace
}  // namespace vt::engine
