// The type tool's keys: the golden table with a caret in ordinary text, in a table cell and in a
// footnote, Escape during a border drag, and the keys it leaves to the canvas.

#include "tools/text/tests/type_kit.h"

#include <fmt/format.h>

namespace vt::tools::text {
namespace {

using base::json::Value;
using engine::ToolKey;
using kit::Board;
using kit::parse;

// Where the caret sits when the key arrives. The failure trace prints these as numbers, in order
// from 0: text, cell, footnote.
enum class Where { text, cell, footnote };

// All three selections are a caret at offset 0 of the same story and differ only in the cell
// address, so any difference between rows of the table comes from that address alone. A footnote
// is stored in the same field as a table cell, so merely finding an address there does not mean
// the caret is in a table.
doc::Selection caret_in(const Board& b, Where where) {
  doc::TextSel t = doc::TextSel::caret(b.story, 0);
  if (where == Where::cell) t.cell = doc::CellAddr{kit::k_table_key, 0, 0};
  if (where == Where::footnote) t.cell = doc::CellAddr::footnote(1);
  return doc::Selection::of_text(t);
}

// One row: a key, its modifiers, the caret's place and the actions expected as JSON text. The view
// points at a string literal, so it outlives the table.
struct KeyCase {
  ToolKey key;
  engine::Mods mods;
  Where where;
  std::string_view want;
};

TEST(TypeKeys, GoldenTable) {
  Board b;
  using M = engine::Mods;
  // Designated initialisers must follow the order in which the members are declared, which is why
  // shift comes before alt, and alt before cmd or ctrl.
  const M none{}, shift{.shift = true}, alt{.alt = true}, cmd{.cmd = true}, ctrl{.ctrl = true};
  const M alt_cmd{.alt = true, .cmd = true}, alt_ctrl{.alt = true, .ctrl = true}, alt_shift{.shift = true, .alt = true};
  const KeyCase cases[] = {
      {ToolKey::enter, none, Where::text, R"([["execute", "text.insert", {"text": "\n"}]])"},
      {ToolKey::enter, shift, Where::text, R"([["execute", "text.insert", {"text": "\u2028"}]])"},
      {ToolKey::tab, none, Where::text, R"([["execute", "text.insert", {"text": "\t"}]])"},
      {ToolKey::tab, none, Where::cell, R"([["execute", "text.insert", {"text": "\t"}]])"},
      {ToolKey::tab, shift, Where::cell, R"([["execute", "table.prevCell", {}]])"},
      {ToolKey::tab, shift, Where::text, R"([["execute", "text.insert", {"text": "\t"}]])"},
      {ToolKey::tab, shift, Where::footnote, R"([["execute", "text.insert", {"text": "\t"}]])"},
      {ToolKey::escape, none, Where::cell, R"([["execute", "table.toggleSelection", {}]])"},
      {ToolKey::escape, none, Where::text, R"([["setTool", "selection"], ["execute", "text.exitToFrame", {}]])"},
      {ToolKey::escape, none, Where::footnote, R"([["setTool", "selection"], ["execute", "text.exitToFrame", {}]])"},
      {ToolKey::backspace, none, Where::text, R"([["execute", "text.delete", {"forward": false, "word": false}]])"},
      {ToolKey::backspace, alt, Where::text, R"([["execute", "text.delete", {"forward": false, "word": true}]])"},
      {ToolKey::delete_key, none, Where::text, R"([["execute", "text.delete", {"forward": true, "word": false}]])"},
      {ToolKey::delete_key, cmd, Where::text, R"([["execute", "text.delete", {"forward": true, "word": false}]])"},
      {ToolKey::left, alt, Where::text, R"([["execute", "type.kernStep", {"steps": -1}]])"},
      {ToolKey::left, alt_cmd, Where::text, R"([["execute", "type.kernStep", {"steps": -5}]])"},
      {ToolKey::left, alt_ctrl, Where::text, R"([["execute", "type.kernStep", {"steps": -5}]])"},
      {ToolKey::right, alt, Where::text, R"([["execute", "type.kernStep", {"steps": 1}]])"},
      {ToolKey::right, alt_cmd, Where::text, R"([["execute", "type.kernStep", {"steps": 5}]])"},
      {ToolKey::left, alt_shift, Where::text,
       R"([["execute", "text.move", {"dir": "left", "extend": true, "word": true}]])"},
      {ToolKey::left, cmd, Where::text, R"([["execute", "text.move", {"dir": "left", "extend": false, "word": true}]])"},
      {ToolKey::left, ctrl, Where::text, R"([["execute", "text.move", {"dir": "left", "extend": false, "word": true}]])"},
      {ToolKey::left, none, Where::text, R"([["execute", "text.move", {"dir": "left", "extend": false, "word": false}]])"},
      {ToolKey::right, shift, Where::text, R"([["execute", "text.move", {"dir": "right", "extend": true, "word": false}]])"},
      {ToolKey::up, none, Where::text, R"([["execute", "text.move", {"dir": "up", "extend": false, "word": false}]])"},
      {ToolKey::down, shift, Where::cell, R"([["execute", "text.move", {"dir": "down", "extend": true, "word": false}]])"},
      {ToolKey::home, none, Where::text, R"([["execute", "text.move", {"dir": "lineStart", "extend": false, "word": false}]])"},
      {ToolKey::end, shift, Where::text, R"([["execute", "text.move", {"dir": "lineEnd", "extend": true, "word": false}]])"},
  };
  // Each row sets its selection afresh and uses a new tool, so no press or composition can leak
  // from one row to the next.
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(fmt::format("key {} in {} {}", static_cast<int>(c.key), static_cast<int>(c.where), c.want));
    b.select(caret_in(b, c.where));
    TypeTool tool;
    EXPECT_EQ(kit::json_of(tool.key(b.ctx(), c.key, c.mods)), parse(c.want));
  }
}

TEST(TypeKeys, NothingWithoutTextOrWhileComposing) {
  Board b;
  // These four keys all act on a plain caret in the table above, so an empty answer here comes
  // from the missing caret or from the composition.
  for (const ToolKey key : {ToolKey::enter, ToolKey::escape, ToolKey::tab, ToolKey::left}) {
    SCOPED_TRACE(static_cast<int>(key));
    // An empty selection comes first; the same tool is then given a caret and a composition.
    b.select({});
    TypeTool tool;
    EXPECT_EQ(kit::json_of(tool.key(b.ctx(), key, {})), parse("[]")) << "no caret";
    b.select(caret_in(b, Where::text));
    // The preedit has to produce actions of its own. If it did not, no composition would be
    // running and the next check would prove nothing.
    ASSERT_FALSE(tool.ime_preedit(b.ctx(), "\xE3\x81\x8B", std::nullopt).empty());
    EXPECT_EQ(kit::json_of(tool.key(b.ctx(), key, {})), parse("[]")) << "composing";
  }
}

TEST(TypeKeys, EscapeDuringABorderDragCancelsOnly) {
  Board b;
  const geom::Rect r = b.cell_rect(0, 0);
  // The middle of the bottom edge of cell (0, 0). Halfway along the edge the point keeps clear of
  // the column borders at its ends.
  const geom::Point border = b.spread_of_text(b.table_frame, {(r.x0 + r.x1) / 2, r.y1});
  // Both stages of a border drag: a press that is only held, and one that has moved far enough to
  // open an undo step.
  for (const bool past_threshold : {false, true}) {
    SCOPED_TRACE(past_threshold);
    // With the caret in a cell, an idle Escape would toggle the cell selection. That makes it
    // visible whether the first Escape went to the drag or fell through to the cell.
    b.select(caret_in(b, Where::cell));
    TypeTool tool;
    kit::Gesture g = b.gesture();
    g.down(border.x, border.y);
    // 8 is well past the 3 px threshold. No release is fed, so the drag is still open when Escape
    // arrives.
    if (past_threshold) g.drag(border.x, border.y + 8);
    (void)g.feed(tool, b.ctx());
    ASSERT_TRUE(tool.busy());
    // Cancel is sent only if the drag had begun a step. A press below the threshold has nothing to
    // roll back, so Escape drops it silently, still without reaching the cell.
    EXPECT_EQ(kit::json_of(tool.key(b.ctx(), ToolKey::escape, {})), parse(past_threshold ? R"([["cancel"]])" : "[]"));
    EXPECT_FALSE(tool.busy());
    // The point is far from the table. A drag still in progress would show its resize cursor even
    // there.
    EXPECT_EQ(tool.cursor(b.ctx(), {-5000, -5000}, {}), engine::Cursor::text) << "the press is gone too";
    // The drag is over: the release that follows sends nothing, and Escape is the cell's again.
    EXPECT_EQ(b.feed(tool, b.gesture().up(border.x, border.y + 8)), parse("[]"));
    EXPECT_EQ(kit::json_of(tool.key(b.ctx(), ToolKey::escape, {})), parse(R"([["execute", "table.toggleSelection", {}]])"));
  }
}

}  // namespace
}  // namespace vt::tools::text
