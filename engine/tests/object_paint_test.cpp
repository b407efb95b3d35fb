/*
 * Runs the object paint commands (fill, swap, default, stroke, opacity, attribute matching) on a
 * painted board and checks both the answer and what the document stores afterwards. Four tests are
 * tables of `Case` rows sent through `run_painted`; the other three drive a `Board` by hand. The
 * order by hand is fixed: paint the board, open it with a selection, then run commands. What a
 * command targets depends on its ids, on the selection and, for some commands, on locks, and much
 * of the checking is about those differences.
 */
#include "base/json.h"

#include <gtest/gtest.h>

#include "engine/tests/board_kit.h"

namespace vt::engine {
namespace {

using board_kit::Board;
using board_kit::Case;

// Binds the `painted` setup to a table, so rows can name items such as a, f or k without creating
// them.
void run_painted(std::span<const Case> cases) { board_kit::run_cases(cases, board_kit::painted); }

// Paint goes to the targets, or to the colours for new shapes when nothing is selected; the answer
// tells which, as `changed` or `newObject`. Ids replace the selection: `[999]` with a selected
// reports 1 changed while a keeps `[Black]`.
TEST(ObjectPaint, FillAndTheNewShapesPaint) {
  // A row holds a title, the names to select, the script, and an optional list of item, path and
  // expected value. `@a` in a script stands for the id of item a, and `$expect` holds the answer
  // to compare. Expected values are JSON text, so a string carries its own quotes inside the raw
  // literal.
  const Case cases[] = {
      {"a tint alone keeps each swatch, [None] included", {"a", "b"},
       R"(object.fill {"tint": 0.5, "$expect": {"result": {"changed": 2}}})",
       {{"a", "/fill/swatch", R"("[Black]")"}, {"a", "/fill/tint", "0.5"}, {"b", "/fill/swatch", R"("[None]")"},
        {"b", "/fill/tint", "0.5"}}},
      {"a swatch with a null tint gives tint 1, the gradient angle stays", {"f"},
       R"(object.fill {"swatch": "[Black]", "tint": null})",
       {{"f", "/fill/swatch", R"("[Black]")"}, {"f", "/fill/tint", "1"}, {"f", "/fill/gradientAngle", "30"}}},
      {"nothing selected: only the new shapes' paint", {},
       R"(object.fill {"swatch": "[Paper]", "$expect": {"result": {"newObject": {"fill": "[Paper]", "fillTint": 1, "stroke": "[Black]", "strokeTint": 1}}}})",
       {{"b", "/fill/swatch", R"("[None]")"}}},
      {"a tint alone for new shapes keeps their swatch", {},
       R"(object.fill {"tint": 0.5, "$expect": {"result": {"newObject": {"fill": "[None]", "fillTint": 0.5, "stroke": "[Black]", "strokeTint": 1}}}})"},
      {"an out-of-range tint fails even with a good swatch", {"a"},
       R"(object.fill {"swatch": "[Paper]", "tint": 1.5, "$expect": {"error": "invalid parameters for `object.fill`: `tint` is 0..1"}})"},
      {"a text tint and no swatch", {"a"},
       "object.fill {\"tint\": \"1\", \"$expect\": {\"error\": \"invalid parameters for `object.fill`: `tint` is 0..1\"}}\n"
       "object.fill {\"ids\": [@a], \"$expect\": {\"error\": \"invalid parameters for `object.fill`: missing swatch\"}}"},
      {"an unknown swatch", {"a"},
       R"(object.fill {"swatch": "Nope", "$expect": {"error": "invalid parameters for `object.fill`: swatch: no swatch named `Nope`; create one with `swatch.create` and use its returned name"}})"},
      {"an id naming nothing counts", {"a"}, R"(object.fill {"ids": [999], "swatch": "[Paper]", "$expect": {"result": {"changed": 1}}})",
       {{"a", "/fill/swatch", R"("[Black]")"}}},
      {"locked items are filled", {"a"}, R"(object.fill {"ids": [@k, @l], "swatch": "[Paper]"})",
       {{"k", "/fill/swatch", R"("[Paper]")"}, {"l", "/fill/swatch", R"("[Paper]")"}}},
  };
  run_painted(cases);
}

// Targets are stricter here than for `object.fill`: locked items are skipped and an id naming
// nothing is not counted, so `[@a, @k, @l, 999]` gives 1. If locks leave no target the command
// fails instead of reporting 0, and ids do not help when nothing is selected.
TEST(ObjectPaint, SwapAndDefault) {
  // The 1 pt rule looks at the stroke after the swap: c ends with `[Paper]` and gets weight 1, e
  // ends with `[None]` and stays at 0. The tint 0.4000000059604645 is the 32-bit 0.4 written as a
  // double. In the last row fill `[Paper]` 0.5 and stroke `[Black]` 1 trade places before the
  // default resets both.
  const Case cases[] = {
      {"swap trades swatches and tints and gives a painted stroke 1 pt", {"c"},
       R"(object.swapFillStroke {"$expect": {"result": {"changed": 1}}})",
       {{"c", "/fill/swatch", R"("[None]")"}, {"c", "/fill/tint", "1"}, {"c", "/stroke/swatch", R"("[Paper]")"},
        {"c", "/stroke/tint", "0.4000000059604645"}, {"c", "/stroke/weight", "1"}}},
      {"a stroke that becomes [None] keeps weight 0", {"e"}, R"(object.swapFillStroke {})",
       {{"e", "/stroke/swatch", R"("[None]")"}, {"e", "/stroke/weight", "0"}, {"e", "/fill/swatch", R"("[Black]")"}}},
      {"swap passes over locked targets and does not count them", {"a"},
       R"(object.swapFillStroke {"ids": [@a, @k, @l, 999], "$expect": {"result": {"changed": 1}}})",
       {{"k", "/fill/swatch", R"("[Black]")"}, {"l", "/fill/swatch", R"("[Black]")"}, {"a", "/fill/tint", "1"}}},
      {"with only locked items selected", {"k", "l"},
       R"(object.swapFillStroke {"$expect": {"error": "invalid parameters for `object.swapFillStroke`: the selected objects are locked"}})"},
      {"ids with nothing selected", {},
       R"(object.defaultFillStroke {"ids": [@a], "$expect": {"error": "invalid parameters for `object.defaultFillStroke`: nothing selected"}})"},
      {"default keeps the stroke's type, alignment and arrowheads and the fill's angle", {"f"},
       R"(object.defaultFillStroke {"$expect": {"result": {"changed": 1}}})",
       {{"f", "/fill/swatch", R"("[None]")"}, {"f", "/fill/gradientAngle", "30"}, {"f", "/stroke/swatch", R"("[Black]")"},
        {"f", "/stroke/type", R"({"kind": "dashed", "pattern": [3.0, 2.0]})"}, {"f", "/stroke/align", R"("inside")"},
        {"f", "/stroke/start", R"("circle")"}}},
      {"default gives a zero stroke 1 pt", {"e"}, R"(object.defaultFillStroke {})", {{"e", "/stroke/weight", "1"}}},
      {"new shapes: swap, then default", {},
       "object.fill {\"swatch\": \"[Paper]\", \"tint\": 0.5}\n"
       "object.swapFillStroke {\"$expect\": {\"result\": {\"newObject\": {\"fill\": \"[Black]\", \"fillTint\": 1, \"stroke\": \"[Paper]\", \"strokeTint\": 0.5}}}}\n"
       "object.defaultFillStroke {\"$expect\": {\"result\": {\"newObject\": {\"fill\": \"[None]\", \"fillTint\": 1, \"stroke\": \"[Black]\", \"strokeTint\": 1}}}}"},
  };
  run_painted(cases);
}

// Out-of-range numbers are clamped here, where `object.fill` refuses them: weight -2 becomes 0,
// tint 7 becomes 1, miter limit 900 becomes 500. The unknown cap `square` is dropped without
// failing the call, and `join` beside it still takes effect.
TEST(ObjectPaint, Stroke) {
  // A swatch on a zero weight keeps the 0, unlike swap and default, which raise it to 1. With
  // nothing selected a weight by itself is an error, yet beside a swatch it is ignored.
  const Case cases[] = {
      {"a weight on an unstroked item gives a black solid stroke", {"b"}, R"(object.stroke {"weight": 3})",
       {{"b", "/stroke/swatch", R"("[Black]")"}, {"b", "/stroke/weight", "3"}, {"b", "/stroke/type", R"({"kind": "solid"})"}}},
      {"a tint alone leaves an unstroked item alone", {"b"}, R"(object.stroke {"tint": 0.5, "$expect": {"result": {"changed": 1}}})",
       {{"b", "/stroke/swatch", R"("[None]")"}}},
      {"a tint with a weight strokes it", {"b"}, R"(object.stroke {"tint": 0.5, "weight": 3})",
       {{"b", "/stroke/swatch", R"("[Black]")"}, {"b", "/stroke/tint", "0.5"}, {"b", "/stroke/weight", "3"}}},
      {"a swatch on a zero-weight stroke keeps the weight", {"e"}, R"(object.stroke {"swatch": "[Paper]"})",
       {{"e", "/stroke/swatch", R"("[Paper]")"}, {"e", "/stroke/weight", "0"}}},
      {"clamps, and readers that refuse are ignored", {"a"},
       R"(object.stroke {"weight": -2, "miterLimit": 0, "tint": 7, "cap": "square", "join": "round", "gapTint": -1})",
       {{"a", "/stroke/weight", "0"}, {"a", "/stroke/miterLimit", "1"}, {"a", "/stroke/tint", "1"},
        {"a", "/stroke/cap", R"("butt")"}, {"a", "/stroke/join", R"("round")"}, {"a", "/stroke/gapTint", "0"}}},
      {"the miter limit's top", {"a"}, R"(object.stroke {"miterLimit": 900})", {{"a", "/stroke/miterLimit", "500"}}},
      {"a style of no such name is stored", {"a"}, R"(object.stroke {"type": {"kind": "style", "name": "Nowhere"}})",
       {{"a", "/stroke/type", R"({"kind": "style", "name": "Nowhere"})"}}},
      {"nothing selected: the new shapes' stroke, other keys ignored", {},
       "object.stroke {\"weight\": 2, \"$expect\": {\"error\": \"invalid parameters for `object.stroke`: nothing selected\"}}\n"
       "object.stroke {\"swatch\": \"[Paper]\", \"weight\": 2, \"$expect\": {\"result\": {\"newObject\": {\"fill\": \"[None]\", \"fillTint\": 1, \"stroke\": \"[Paper]\", \"strokeTint\": 1}}}}\n"
       "object.stroke {\"tint\": 3, \"$expect\": {\"result\": {\"newObject\": {\"fill\": \"[None]\", \"fillTint\": 1, \"stroke\": \"[Paper]\", \"strokeTint\": 1}}}}"},
      {"an unknown gap swatch", {"a"},
       R"(object.stroke {"gapSwatch": "Nope", "$expect": {"error": "invalid parameters for `object.stroke`: gapSwatch: no swatch named `Nope`; create one with `swatch.create` and use its returned name"}})"},
  };
  run_painted(cases);
}

TEST(ObjectPaint, StrokeTypesAreCheckedDashesIncluded) {
  // Patterns drawing would silently make solid are refused as stroke styles refuse them.
  const std::string dash_refusal =
      "invalid parameters for `object.stroke`: type: a dash pattern needs 1 to 64 lengths, each 0 or 0.1 to 10000 pt, "
      "not all 0";
  // Builds 65 ones, one past the limit of 64, so the length alone breaks the rule.
  std::string sixty_five = "[";
  for (int k = 0; k < 65; ++k) sixty_five += k ? ", 1" : "1";
  sixty_five += "]";
  // Pairs a type with its full message; an empty message asks for the prefix check alone. With two
  // unknown fields the message names `aa` although `zz` is written first, so it does not follow
  // the order of the text.
  const std::pair<std::string, std::string> refused[] = {
      {R"({"kind": "solid", "pattern": [3, 2]})", "invalid parameters for `object.stroke`: type: unknown field `pattern`"},
      {R"({"kind": "dashed", "pattern": [3, 2], "zz": 1, "aa": 1})",
       "invalid parameters for `object.stroke`: type: unknown field `aa`"},
      {R"({"kind": "stripes", "pattern": [3, 2]})", "invalid parameters for `object.stroke`: type: unknown field `pattern`"},
      {R"({"kind": "dashed"})", "invalid parameters for `object.stroke`: type: missing field `pattern`"},
      {R"("dashed")", ""},
      {R"({"kind": "dashed", "pattern": [0, 0]})", dash_refusal},
      {R"({"kind": "dashed", "pattern": [-1, 5]})", dash_refusal},
      {R"({"kind": "dashed", "pattern": [0.05, 5]})", dash_refusal},
      {R"({"kind": "dashed", "pattern": [3, 10001]})", dash_refusal},
      {R"({"kind": "dashed", "pattern": []})", dash_refusal},
      {R"({"kind": "dashed", "pattern": )" + sixty_five + "}", dash_refusal},
  };
  for (const auto& [type, message] : refused) {
    SCOPED_TRACE(type);
    Board board;
    board_kit::painted(board);
    board.open({"a"});
    // Taken after opening and before the command, so the comparison at the end of the loop shows
    // that a refused type leaves nothing half written.
    const auto before = board.stored("a");
    const CmdResult r = board.session.execute("object.stroke", kit::json_of(R"({"type": )" + type + "}"));
    // Has to hold before `r.error()` is read. A failure ends the whole test, so later entries are
    // not tried.
    ASSERT_FALSE(r);
    // The gtest macros are built so that the unbraced `else` still pairs with this `if`.
    if (message.empty()) EXPECT_TRUE(r.error().text().starts_with("invalid parameters for `object.stroke`: type: "));
    else EXPECT_EQ(r.error().text(), message);
    EXPECT_EQ(board.stored("a"), before);
  }
  // The limits themselves are accepted: 0.1, 10000, 64 values, zeros beside a dash.
  std::string sixty_four = "[";
  // Gives 0.1 followed by 63 zeros: the longest list and the smallest nonzero length at once, with
  // a single value to satisfy "not all 0".
  for (int k = 0; k < 64; ++k) sixty_four += k ? ", 0" : "0.1";
  sixty_four += "]";
  for (const std::string& pattern : {std::string("[0.1, 10000]"), std::string("[0, 4]"), sixty_four}) {
    SCOPED_TRACE(pattern);
    Board board;
    board_kit::painted(board);
    board.open({"a"});
    ASSERT_TRUE(board.session.execute("object.stroke",
                                      kit::json_of(R"({"type": {"kind": "dashed", "pattern": )" + pattern + "}}")));
    // Compares parsed JSON, so spacing is irrelevant but the zeros must be stored too.
    EXPECT_EQ(board.stored("a")["stroke"]["type"]["pattern"], kit::json_of(pattern));
  }
}

// A missing opacity means 1, not "keep": the second command of the first row turns 0.5 back into
// 1. The blend spellings tried all end up stored as `ColorDodge`.
TEST(ObjectPaint, OpacityAndMatchingAttributes) {
  // The matching row first gives f its own opacity, blend and drop shadow, so copied values stand
  // out. Its count of 4 takes in the source, the locked k and the id 999. A `from` of the wrong
  // type reads as missing, while a number naming nothing gets a different error.
  const Case cases[] = {
      {"blend names in any spelling, the opacity defaulting to 1", {"a"},
       "object.opacity {\"opacity\": 0.5, \"blend\": \"Multiply\"}\n"
       "object.opacity {\"blend\": \"color-dodge\"}",
       {{"a", "/opacity", "1"}, {"a", "/blend", R"("ColorDodge")"}}},
      {"spaced and clamped", {"a"}, R"(object.opacity {"opacity": -1, "blend": "Color Dodge"})",
       {{"a", "/opacity", "0"}, {"a", "/blend", R"("ColorDodge")"}}},
      {"blend refusals", {"a"},
       "object.opacity {\"blend\": 3, \"$expect\": {\"error\": \"invalid parameters for `object.opacity`: blend must be a string\"}}\n"
       "object.opacity {\"blend\": \"Plus\", \"$expect\": {\"error\": \"invalid parameters for `object.opacity`: unknown blend mode `Plus`\"}}"},
      {"matching copies paint, corners, blend and effects, not the wrap; the source counts", {"a"},
       "object.opacity {\"ids\": [@f], \"opacity\": 0.25, \"blend\": \"Screen\"}\n"
       "object.dropShadow {\"ids\": [@f]}\n"
       "object.matchAttributes {\"from\": @f, \"ids\": [@f, @a, @k, 999], \"$expect\": {\"result\": {\"changed\": 4}}}",
       {{"a", "/fill/swatch", R"("[Paper]")"}, {"a", "/stroke/type/kind", R"("dashed")"}, {"a", "/opacity", "0.25"},
        {"a", "/blend", R"("Screen")"}, {"a", "/effects/dropShadow/on", "true"}, {"k", "/blend", R"("Screen")"},
        {"f", "/opacity", "0.25"}}},
      {"matching refusals", {"a"},
       "object.matchAttributes {\"from\": \"x\", \"$expect\": {\"error\": \"invalid parameters for `object.matchAttributes`: missing from\"}}\n"
       "object.matchAttributes {\"from\": 999, \"$expect\": {\"error\": \"no such item i999\"}}"},
  };
  run_painted(cases);
}

TEST(ObjectPaint, ACaretAloneIsTargetedWithNoItems) {
  Board board;
  board_kit::painted(board);
  board.open();
  // Puts a caret in the selection while its item list stays empty, which commands treat
  // differently from nothing selected.
  board.session.active()->selection.text = doc::TextSel::caret(doc::StoryId{1}, 0);
  ASSERT_TRUE(board(R"(object.fill {"swatch": "[Black]", "$expect": {"result": {"changed": 0}}})"));
  // The fill must not fall through to the new shapes' colours.
  EXPECT_EQ(board.doc().settings.new_object, doc::NewObjectColors{});
  ASSERT_TRUE(board(R"(object.swapFillStroke {"$expect": {"error": "invalid parameters for `object.swapFillStroke`: nothing selected"}})"));
  // Tints are the nearest 32-bit value, and reported as that value.
  board.session.active()->selection = {};
  ASSERT_TRUE(board(R"(object.fill {"tint": 0.3, "$expect": {"result": {"newObject": {"fill": "[None]", "fillTint": 0.30000001192092896, "stroke": "[Black]", "strokeTint": 1}}}})"));
  // The `f` matters: the stored float widens to 0.30000001192092896, which does not equal the
  // double 0.3.
  EXPECT_EQ(board.doc().settings.new_object.fill_tint, 0.3f);
}

TEST(ObjectPaint, MatchingLeavesTheWrapAndCopiesCorners) {
  Board board;
  board_kit::painted(board);
  auto f_edit = board.d.item_mut(board.id("f"));
  doc::Item& f = *f_edit;
  // The source gets corners and a wrap before matching, so one command shows the first being
  // copied and the second left behind.
  f.corners = geom::CornerOptions::uniform(geom::CornerShape::rounded, 4.0);
  f.wrap.make_mut().mode = doc::WrapMode::bounding_box;
  board.open({"a"});
  ASSERT_TRUE(board(R"(object.matchAttributes {"from": @f})"));
  EXPECT_EQ(board.item("a").corners, board.item("f").corners);
  EXPECT_EQ(board.item("a").wrap, doc::TextWrap{});
}

}  // namespace
}  // namespace vt::engine
