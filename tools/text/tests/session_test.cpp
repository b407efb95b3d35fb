// The type tool in the program's session: what its gestures and keys leave in the document, the
// selection and the undo history.

#include "tools/text/tests/type_kit.h"

namespace vt::tools::text {
namespace {

using base::json::Value;
using kit::Board;

// Each test gets its own fixture and so a new board, document and undo history.
struct InSession : ::testing::Test {
  Board b;
  // Switches tools through the session's own command. An ASSERT in a helper returns only from the
  // helper: the failure is recorded, but the calling test goes on.
  void use(std::string_view tool) {
    const engine::CmdResult r = b.ts.session.execute("tool.select", Value{{"tool", std::string(tool)}});
    ASSERT_TRUE(r) << r.error().text();
    ASSERT_EQ(b.ts.session.tool_id(), tool);
  }
  // Each outcome is an error text, empty when the action succeeded, so a refusal shows up with its
  // message.
  void run_ok(const kit::Gesture& g) {
    for (const std::string& outcome : b.ts.run(g)) EXPECT_EQ(outcome, "");
  }
  [[nodiscard]] const std::optional<doc::TextSel>& text_sel() const { return b.ts.state().selection.text; }
  [[nodiscard]] std::string story_text(doc::StoryId s) const { return b.ts.document()->story(s)->text(); }
};

TEST_F(InSession, AClickPlacesTheCaretAndTypingGoesToIt) {
  use("type");
  // The type tool alone does not ask for text input; it needs a caret, which the click below
  // supplies.
  EXPECT_FALSE(b.ts.session.wants_text());
  kit::Gesture click = b.gesture();
  click.down(60, 60).up(60, 60);
  run_ok(click);
  ASSERT_TRUE(text_sel());
  EXPECT_EQ(text_sel()->story, b.story);
  EXPECT_TRUE(b.ts.session.wants_text());
  // The offset is copied before typing, because each insertion moves the caret and the check needs
  // the place where typing began.
  const std::size_t at = text_sel()->focus;
  kit::Gesture keys = b.gesture();
  // The modifiers apply to the keys that come after them, so the first enter is plain and only the
  // second has shift.
  keys.key(engine::ToolKey::enter).with({.shift = true}).key(engine::ToolKey::enter);
  run_ok(keys);
  // Offsets count UTF-8 bytes: the newline takes 1 and U+2028 takes 3, which makes the 4 bytes
  // read here.
  EXPECT_EQ(story_text(b.story).substr(at, 4), "\n\u2028") << story_text(b.story);
}

TEST_F(InSession, ADoubleClickSelectsAWord) {
  use("type");
  kit::Gesture g = b.gesture();
  // The whole series as a user produces it: the first click places the caret, and the second
  // press, with a count of 2, replaces it with the word.
  g.down(60, 60, 1).up(60, 60).down(60, 60, 2).up(60, 60);
  run_ok(g);
  ASSERT_TRUE(text_sel());
  const auto [from, to] = text_sel()->range();
  EXPECT_EQ(story_text(b.story).substr(from, to - from), "Hello");
}

TEST_F(InSession, DrawingATextFrameIsOneUndoStepWithTheCaretInIt) {
  // The frames span x from 450 to 510 and from 520 to 580, so the second is drawn beside the first
  // and not over it.
  for (const auto& [tool, x] : {std::pair<std::string_view, double>{"type", 450}, {"verticalType", 520}}) {
    SCOPED_TRACE(tool);
    use(tool);
    // Both counts are taken again on each pass, since the first pass has already added an item and
    // an undo step.
    const std::size_t items = b.ts.document()->spread(kit::k_spread0)->items.size();
    const std::size_t steps = b.ts.undo_labels().size();
    kit::Gesture g = b.gesture();
    // Two drag steps mean two previews, yet the checks below expect one new item and one new undo
    // step.
    g.down(x, 650).drag(x + 20, 670).drag(x + 60, 720).up(x + 60, 720);
    run_ok(g);
    const doc::Spread& spread = *b.ts.document()->spread(kit::k_spread0);
    ASSERT_EQ(spread.items.size(), items + 1);
    EXPECT_EQ(b.ts.undo_labels().size(), steps + 1);
    EXPECT_EQ(b.ts.undo_labels().back(), "Create Text Frame");
    // The new frame is the last item of its spread.
    const doc::Item& made = *spread.items.back();
    ASSERT_TRUE(made.is_text_frame());
    ASSERT_TRUE(text_sel());
    // The caret must be in the story of the new frame, ready for typing.
    EXPECT_EQ(text_sel()->story, made.text_frame()->story);
    // Writing direction is a property of the story, not of the frame.
    EXPECT_EQ(b.ts.document()->story(made.text_frame()->story)->vertical, tool == "verticalType");
    EXPECT_FALSE(b.ts.session.tool_busy());
  }
}

TEST_F(InSession, AClickOnAnEmptyRectangleMakesItATextFrame) {
  use("type");
  kit::Gesture g = b.gesture();
  // For this click the tool sends only text.placeCaret, so turning the rectangle into a text frame
  // is the work of that command.
  g.down(400, 100).up(400, 100);
  run_ok(g);
  // The item is looked up under its old id, so the rectangle must be converted in place and not
  // replaced by a new item.
  const doc::Item* item = b.ts.document()->item(b.empty);
  ASSERT_TRUE(item && item->is_text_frame());
  ASSERT_TRUE(text_sel());
  EXPECT_EQ(text_sel()->story, item->text_frame()->story);
}

TEST_F(InSession, EscapeLeavesTheTextForItsFrameUnderTheSelectionTool) {
  use("type");
  // Puts the caret in body text, where Escape sends two actions: the tool change and then the exit
  // to the frame.
  b.caret(3);
  kit::Gesture g = b.gesture();
  g.key(engine::ToolKey::escape);
  run_ok(g);
  EXPECT_EQ(b.ts.session.tool_id(), "selection");
  EXPECT_FALSE(text_sel());
  // The frame that held the caret is now the whole item selection, so the next command acts on it.
  EXPECT_EQ(b.ts.state().selection.items, std::vector<doc::ItemId>{b.text});
}

TEST_F(InSession, ShiftTabInACellGoesToThePreviousCell) {
  use("type");
  // The caret starts in the second cell of the first row, so the previous cell is in the same row
  // and no wrap to another row is involved.
  doc::TextSel t = doc::TextSel::caret(b.table_story, 0);
  t.cell = doc::CellAddr{kit::k_table_key, 0, 1};
  b.select(doc::Selection::of_text(t));
  kit::Gesture g = b.gesture();
  g.with({.shift = true}).key(engine::ToolKey::tab);
  run_ok(g);
  ASSERT_TRUE(text_sel());
  ASSERT_TRUE(text_sel()->cell);
  EXPECT_EQ(*text_sel()->cell, (doc::CellAddr{kit::k_table_key, 0, 0}));
}

// "table.resizeBorder" and "table.dropCells" are registered but not built yet: until they are, the
// session answers their first action with the engine's refusal and the document stays as it was.
// Once they are, a border drag is one undo step labelled by its axis.
TEST_F(InSession, ABorderDragIsOneUndoStep) {
  use("type");
  const geom::Rect r = b.cell_rect(0, 0);
  // The same point as in the pointer tests: halfway along the bottom edge of cell (0, 0), away
  // from the column borders.
  const geom::Point row = b.spread_of_text(b.table_frame, {(r.x0 + r.x1) / 2, r.y1});
  const std::size_t steps = b.ts.undo_labels().size();
  // The revision and the step count are both noted first, to tell a changed document from a merely
  // longer history.
  const std::uint64_t revision = b.ts.revision();
  kit::Gesture g = b.gesture();
  // The drag of 20 is past the 3 px threshold, so this one step makes the tool send both begin and
  // preview; the release then commits.
  g.down(row.x, row.y).drag(row.x, row.y + 20).up(row.x, row.y + 20);
  const std::vector<std::string> outcomes = b.ts.run(g);
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_EQ(outcomes[0], "");
  EXPECT_EQ(outcomes[1], "");
  EXPECT_EQ(outcomes[2], "");
  EXPECT_GT(b.ts.revision(), revision);
  // The begin, the preview and the commit together leave a single step, named by the label that
  // begin was given.
  ASSERT_EQ(b.ts.undo_labels().size(), steps + 1);
  EXPECT_EQ(b.ts.undo_labels().back(), "Resize Row");
  EXPECT_FALSE(b.ts.session.tool_busy());
}

}  // namespace
}  // namespace vt::tools::text
