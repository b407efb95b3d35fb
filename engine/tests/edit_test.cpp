// The edit family: its rows, undo and redo, the selection commands and clearing, on the scenario
// runner and the named board.

#include "base/json.h"

#include <string>
#include <utility>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "doc/item.h"
#include "doc/parents.h"
#include "doc/story.h"
#include "doc/threading.h"
#include "engine/cmd/edit/edit.h"
#include "engine/session.h"
#include "engine/tests/board_kit.h"
#include "engine/tests/edit_kit.h"
#include "engine/tests/engine_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using board_kit::Board;

// Ends each copy with a newline, so a further script line can be appended straight after the
// result. A count of 0 gives an empty script.
std::string repeat(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line + "\n";
  return out;
}

// The refusal text that `execute` gives when a row's availability test says no. The scripts splice
// it between the quotes of an `$expect` error, so an id or reason holding a double quote would
// break their JSON.
std::string unavailable(std::string_view id, std::string_view reason) {
  return fmt::format("command `{}` is not available right now: {}", id, reason);
}

/// A typing format that is never looked into: the tests only see whether one is held.
std::shared_ptr<TypingFormat> some_typing_format() {
  // The pointer aliases an empty `shared_ptr`: it compares unequal to null but owns nothing, so
  // letting go of it runs no deleter on the static. It must not be dereferenced, as no
  // `TypingFormat` lives at that address.
  static int anchor = 0;
  return std::shared_ptr<TypingFormat>(std::shared_ptr<int>(), reinterpret_cast<TypingFormat*>(&anchor));
}

// [SECTION] Rows

TEST(EditRows, DeclareTheEighteenCommandsInOrder) {
  struct Row {
    const char* id;
    const char* label;
    const char* shortcut;
    bool in_menu, acts, edits;
  };
  // Compared with the specs index by index, so moving, adding or dropping a command means the same
  // change here. A null shortcut stands for a row without one, and `in_menu` stands for the single
  // menu "Edit".
  const Row rows[] = {
      {"edit.undo", "Undo", "Cmd+Z", true, true, false},
      {"edit.redo", "Redo", "Cmd+Shift+Z", true, true, false},
      {"selection.set", "Select", nullptr, false, true, false},
      {"selection.toggle", "Toggle Selection", nullptr, false, true, false},
      {"selection.key", "Key Object", nullptr, false, true, false},
      {"edit.selectAll", "Select All", "Cmd+A", true, true, false},
      {"edit.deselectAll", "Deselect All", "Cmd+Shift+A", true, true, false},
      {"edit.clear", "Clear", "Delete", true, true, true},
      {"edit.copy", "Copy", "Cmd+C", true, true, false},
      {"edit.cut", "Cut", "Cmd+X", true, true, true},
      {"edit.pasteWithoutFormatting", "Paste without Formatting", "Cmd+Shift+V", true, true, true},
      {"edit.paste", "Paste", "Cmd+V", true, true, true},
      {"edit.pasteInto", "Paste Into", "Cmd+Alt+V", true, true, true},
      {"edit.pasteInPlace", "Paste in Place", "Cmd+Alt+Shift+V", true, true, true},
      {"edit.duplicate", "Duplicate", "Cmd+Alt+Shift+D", true, true, true},
      {"edit.preview", "Preview Change", nullptr, false, false, false},
      {"edit.commitPreview", "Commit Preview", nullptr, false, false, false},
      {"edit.cancelPreview", "Cancel Preview", nullptr, false, false, false},
  };
  const std::vector<CommandSpec> specs = cmd::edit::specs();
  // Asserted rather than expected, because the loop below uses the specs' index on `rows` and
  // would read past its end if there were more specs than rows.
  ASSERT_EQ(specs.size(), std::size(rows));
  for (std::size_t i = 0; i < specs.size(); ++i) {
    SCOPED_TRACE(rows[i].id);
    const CommandSpec& s = specs[i];
    EXPECT_EQ(s.id, rows[i].id);
    EXPECT_EQ(s.label, rows[i].label);
    // The null pointer has to become `nullopt` before the comparison, since a `string_view` must
    // not be built from null.
    EXPECT_EQ(s.shortcut, rows[i].shortcut ? std::optional<std::string_view>(rows[i].shortcut) : std::nullopt);
    EXPECT_EQ(s.menu, rows[i].in_menu ? std::vector<std::string_view>{"Edit"} : std::vector<std::string_view>{});
    EXPECT_EQ(s.acts, rows[i].acts);
    EXPECT_EQ(s.edits, rows[i].edits);
    // A row in the family's list that the core registry does not hold could not be reached by its
    // id, so both places are checked.
    EXPECT_NE(core_registry().find(s.id), nullptr) << "not registered";
  }
}

TEST(EditRows, AvailabilityWithoutADocumentAndWithACaret) {
  // With no document open, undo and redo still give their own reasons, not the general one. That
  // is why the expected text depends on the id.
  Session session;
  for (const CommandSpec& spec : cmd::edit::specs()) {
    SCOPED_TRACE(spec.id);
    const CommandInfo info = spec.info(session);
    const char* want = spec.id == "edit.undo"   ? "nothing to undo"
                       : spec.id == "edit.redo" ? "nothing to redo"
                                                : "no document open";
    EXPECT_FALSE(info.enabled);
    EXPECT_EQ(info.disabled_reason, want);
  }

  Board b;
  b.box("a", {0, 0, 10, 10});
  b.open();
  (*b.session.doc())->selection.text = doc::TextSel::caret(doc::StoryId{1}, 0);
  // Asks for the info anew on every call, so the same id can be checked again after the selection
  // or clipboard changes. An id missing from the registry would dereference null here.
  const auto reason = [&](std::string_view id) { return b.session.registry().find(id)->info(b.session).disabled_reason; };
  EXPECT_EQ(reason("edit.pasteInto"), "clipboard is empty");
  EXPECT_EQ(reason("edit.pasteInPlace"), "clipboard is empty");
  EXPECT_EQ(reason("edit.pasteWithoutFormatting"), std::nullopt);
  // Anchor and focus are both 0 at this point. Moving the focus to 3 below makes the range 0 to 3,
  // and copy becomes available with nothing else changed.
  EXPECT_EQ(reason("edit.copy"), "nothing selected") << "a caret is no text to copy";
  (*b.session.doc())->selection.text->focus = 3;
  EXPECT_EQ(reason("edit.copy"), std::nullopt);
  // The board's own document serves as the clipboard, so its one item has the same id as box a.
  // This makes the id comparison at the end meaningful: pasting must hand out a fresh id, not
  // reuse the one it copied.
  b.session.clipboard_document = base::Shared<doc::Document>(b.doc());
  (*b.session.doc())->selection.text.reset();
  EXPECT_EQ(reason("edit.pasteInto"), std::nullopt);
  // Available, the row runs: the clipboard's one box comes back under a new id.
  const auto ran = b.session.execute("edit.pasteInPlace", Value::object());
  // Asserted so that a refusal prints its text and the result below is not read from an empty
  // `expected`.
  ASSERT_TRUE(ran) << ran.error().text();
  ASSERT_EQ((*ran)["ids"].size(), 1u);
  EXPECT_NE((*ran)["ids"][0], Value(b.id("a").value));
}

// [SECTION] Undo and redo

TEST(EditHistory, Scenarios) {
  struct Case {
    const char* name;
    std::string script;
    double x;  // where box a ends, moved 1 pt right by each transform left standing
  };
  // Each standing move adds 1 to the x of box a, so the final position counts the moves that were
  // not undone.
  const std::string move = R"(transform.move {"dx": 1})";
  // In the first case 1,001 moves are made and the oldest step falls out of the history. The 1,000
  // undos take back 1,000 moves, x ends at 1001 - 1000 = 1, and one more undo is refused. In the
  // second, move, undo, move also ends at 1, with nothing to redo. The zero point case shows that
  // undo and redo leave a later zero point where it is. The last ends on an undo, so the cleared
  // box is back, unmoved, at 0.
  const Case cases[] = {
      {"1,001 edits keep 1,000 steps",
       repeat(move, 1001) + repeat("edit.undo", 1000) +
           R"(edit.undo {"$expect": {"error": ")" + unavailable("edit.undo", "nothing to undo") + "\"}}",
       1},
      {"a new edit empties the redo history",
       move + "\nedit.undo\n" + move + "\n" + R"(edit.redo {"$expect": {"error": ")" +
           unavailable("edit.redo", "nothing to redo") + "\"}}",
       1},
      {"undo and redo hand the label on",
       move + "\n" + R"(edit.undo {"$expect": {"result": {"undo": "Move"}, "inspect": {"/canUndo": false}}})" + "\n" +
           R"(edit.redo {"$expect": {"result": {"redo": "Move"}}})",
       1},
      {"the zero point moved after the step stays",
       move + "\n" + R"(view.zeroPoint {"at": [5, 7]})" + "\n" +
           R"(edit.undo
view.zeroPoint {"$expect": {"result": {"zeroPoint": [5.0, 7.0], "locked": false}}}
edit.redo
view.zeroPoint {"$expect": {"result": {"zeroPoint": [5.0, 7.0], "locked": false}}})",
       1},
      {"undo restores the selection from before the step",
       R"(edit.clear {"$expect": {"result": {"deleted": 1}, "inspect": {"/selection/items": []}}}
selection.set {"ids": []}
edit.undo {"$expect": {"result": {"undo": "Clear"}, "inspect": {"/selection/items": [@a]}}}
edit.redo {"$expect": {"inspect": {"/selection/items": []}}}
edit.undo)",
       0},
  };
  edit_kit::run_box_cases<Case>(cases, [](const Board&, const Case&) {});
}

TEST(EditHistory, UndoAndRedoDropTheTypingFormatAndTakeARevision) {
  Board b;
  // Leaves one step behind, which the loop's undo takes back and its redo then brings forward
  // again. The two ids must therefore run in this order.
  ASSERT_TRUE(edit_kit::box_a_after(b, R"(transform.move {"dx": 1})"));
  for (const char* id : {"edit.undo", "edit.redo"}) {
    SCOPED_TRACE(id);
    // Set again on each turn, because the command before has dropped it and a null would prove
    // nothing.
    b.session.typing_format = some_typing_format();
    // Taken by value before the command. The test asks for a different number, not for a
    // particular next one.
    const std::uint64_t revision = b.session.active()->revision;
    ASSERT_TRUE(b.session.execute(id, Value::object()));
    EXPECT_EQ(b.session.typing_format, nullptr);
    EXPECT_NE(b.session.active()->revision, revision);
  }
  // Refused, nothing moves: the format stays.
  b.session.typing_format = some_typing_format();
  // The redo in the loop used up the one redo step, so this one is refused before it runs.
  ASSERT_FALSE(b.session.execute("edit.redo", Value::object()));
  EXPECT_NE(b.session.typing_format, nullptr);
  // Run directly past the availability test, the function repeats the check.
  const auto direct = cmd::edit::redo(b.session, Value::object());
  ASSERT_FALSE(direct);
  // The wording tells the two checks apart: the availability test says "is not available right
  // now", while the function itself reports invalid parameters.
  EXPECT_EQ(direct.error().text(), "invalid parameters for `edit.redo`: nothing to redo");
}

// [SECTION] Selection commands

/// Boxes a, b; k locked; h hidden; v on the hidden layer "Hidden", w on the locked layer "Shut"; a
/// group g of m and n; p on spread 1 and q on a parent spread; r a graphic frame.
void selection_board(Board& b) {
  // The layers come first because the boxes v and w below name them.
  b.layer("Hidden", false, false);
  b.layer("Shut", true);
  b.box("a", {0, 0, 10, 10});
  b.box("b", {20, 0, 30, 10});
  // Built by hand, since the lock must be set on the item before it is moved into the board. The
  // same goes for the hidden flag of h.
  doc::Item k = b.make("k", {0, 20, 10, 30});
  k.locked = true;
  b.put(std::move(k));
  doc::Item h = b.make("h", {0, 40, 10, 50});
  h.hidden = true;
  b.put(std::move(h));
  b.box("v", {0, 60, 10, 70}, "Hidden");
  b.box("w", {0, 80, 10, 90}, "Shut");
  doc::Item m = b.make("m", {40, 0, 50, 10});
  doc::Item n = b.make("n", {60, 0, 70, 10});
  // The items m and n are moved into the group and never put on the spread themselves. They have
  // ids that scripts can name, but do not count as top-level items.
  std::vector<doc::Item> members;
  members.push_back(std::move(m));
  members.push_back(std::move(n));
  b.put(b.group("g", std::move(members)));
  b.box("p", {0, 0, 10, 10}, "L1", 1);
  doc::add_parent(b.d, "A", "Parent", 1, doc::Margins::uniform(10), 12);
  doc::Item q = b.make("q", {0, 0, 10, 10});
  // Added straight to the parent spread's own list, as q must lie outside the document spreads
  // that the other boxes are put on.
  b.d.parent_mut(0).items.emplace_back(std::move(q));
  doc::Item r = b.make("r", {0, 100, 50, 150});
  doc::Graphic graphic;
  // Matches the frame, which runs from 0 to 50 across and from 100 to 150 down.
  graphic.size = {50, 50};
  r.content.kind = graphic;
  b.put(std::move(r));
  // Comes after the direct append to the parent spread, so that an index built earlier cannot
  // answer for a document without q.
  b.d.forget_item_index();
}

TEST(EditSelection, Scenarios) {
  struct Case {
    const char* name;
    std::vector<std::string> selected;
    const char* script;
  };
  // Setting keeps the order given, not the document's: from b, "x", -1, 5.0, 999999, m and a, the
  // string, the negative, the fraction and the unknown id fall out and b, m, a remain. Adding b,
  // h, a, k to a, b appends h and k alone. Toggling does not look the id up, so 999999 gets in,
  // and a key object goes once fewer than two items are left. Select all passes over k, h, v and
  // w, takes g but not its members, and lists p last, as it is on the next spread.
  const Case cases[] = {
      {"set keeps known ids in order and drops the rest", {"b"},
       R"(selection.set {"ids": [@b, "x", -1, 5.0, 999999, @m, @a], "$expect": {"result": null, "inspect": {"/selection": {"items": [@b, @m, @a], "content": false}}}}
selection.set {"ids": [999999], "content": true, "$expect": {"inspect": {"/selection": {"items": [], "content": true}}}}
selection.set {"$expect": {"inspect": {"/selection": {"items": [], "content": false}}}})"},
      {"set with add appends new ids, keeps the key and drops the caret", {"a", "b"},
       R"(selection.key {"id": @b}
selection.set {"ids": [@b, @h, @a, @k], "add": true, "content": true, "$expect": {"inspect": {"/selection": {"items": [@a, @b, @h, @k], "content": false, "key": @b}}}})"},
      {"toggling the key off among three clears it", {"a", "b", "h"},
       R"(selection.key {"id": @h}
selection.toggle {"id": @h, "$expect": {"inspect": {"/selection": {"items": [@a, @b], "content": false}}}}
selection.key {"id": @a}
selection.toggle {"id": @b, "$expect": {"inspect": {"/selection": {"items": [@a], "content": false}}}}
selection.toggle {"id": 999999, "$expect": {"inspect": {"/selection": {"items": [@a, 999999], "content": false}}}}
selection.toggle {"id": "a", "$expect": {"error": "invalid parameters for `selection.toggle`: missing id"}})"},
      {"the key object toggles and is refused outside the selection", {"a", "b"},
       R"(selection.key {"id": @a, "$expect": {"inspect": {"/selection/key": @a}}}
selection.key {"id": @a, "$expect": {"inspect": {"/selection": {"items": [@a, @b], "content": false}}}}
selection.key {"id": @k, "$expect": {"error": "invalid parameters for `selection.key`: the key object must be selected"}}
selection.key {"$expect": {"error": "invalid parameters for `selection.key`: missing id"}}
selection.set {"ids": [@a]}
selection.key {"id": @a, "$expect": {"error": "invalid parameters for `selection.key`: a key object needs at least two selected objects"}})"},
      {"select all takes the selectable top-level items of the document spreads", {"k"},
       R"(edit.selectAll {"$expect": {"inspect": {"/selection": {"items": [@a, @b, @g, @r, @p], "content": false}}}}
edit.deselectAll {"$expect": {"inspect": {"/selection": {"items": [], "content": false}}}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh board per case keeps the key object and selection of one script from reaching the
    // next.
    Board b;
    selection_board(b);
    b.open(c.selected);
    const auto ran = b(c.script);
    // The `$expect` parts are checked while the script runs, so a mismatch arrives here as an
    // error rather than as a failed line of its own.
    ASSERT_TRUE(ran) << ran.error();
  }
}

TEST(EditSelection, SessionCommandsTakeARevisionAndNoStep) {
  Board b;
  selection_board(b);
  b.open({"a"});
  // The plain ids 1 and 2 need not be items of the board: a revision is due whether or not the
  // command finds anything.
  for (const char* line : {R"(selection.set {"ids": [1]})", R"(selection.toggle {"id": 2})", "edit.selectAll",
                           "edit.deselectAll"}) {
    SCOPED_TRACE(line);
    const DocState& s = *b.session.active();
    // A second handle on the document from before. `same_object` then compares identity, so even
    // an equal copy installed by the command would fail the test.
    const auto doc = s.doc;
    const std::uint64_t revision = s.revision;
    ASSERT_TRUE(b(line));
    EXPECT_TRUE(s.doc.same_object(doc));
    EXPECT_NE(s.revision, revision);
    EXPECT_TRUE(s.history.undo.empty());
  }
  // A refusal leaves selection and revision alone.
  ASSERT_TRUE(b(R"(selection.set {"ids": [@a, @b]})"));
  // A copy, not a reference, because it is compared with the live selection after the refused
  // command.
  const doc::Selection before = b.session.active()->selection;
  const std::uint64_t revision = b.session.active()->revision;
  ASSERT_TRUE(b(R"(selection.key {"id": @k, "$expect": {"error": "invalid parameters for `selection.key`: the key object must be selected"}})"));
  EXPECT_EQ(b.session.active()->selection, before);
  EXPECT_EQ(b.session.active()->revision, revision);
}

TEST(EditSelection, SelectAllShowsParentsOrTheWholeText) {
  Board b;
  selection_board(b);
  const doc::StoryId story = *doc::give_empty_story(b.d, b.id("a"));
  // Byte escapes for one dash that takes three bytes in UTF-8, which makes the text longer in
  // bytes than in characters.
  b.d.story_mut(story)->insert(0, "one two \xe2\x80\x94 three");
  b.open();
  DocState& s = *b.session.active();
  // With parents shown, select all turns from the document spreads to the parent spread, and q is
  // the one item there.
  s.show_parents = true;
  ASSERT_TRUE(b(R"(edit.selectAll {"$expect": {"inspect": {"/selection/items": [@q]}}})"));
  s.selection.text = doc::TextSel{story, 4, 5, b.id("a"), {}};
  s.selection.items = {b.id("a")};
  ASSERT_TRUE(b("edit.selectAll"));
  // Offsets count bytes: 8 for "one two ", 3 for the dash and 6 for " three" make 17, where
  // counting characters would give 15. The frame id in the record is carried over.
  EXPECT_EQ(s.selection.text, (doc::TextSel{story, 0, 17, b.id("a"), {}}));
  EXPECT_EQ(s.selection.items, std::vector<doc::ItemId>{b.id("a")}) << "the rest of the record stays";
  s.selection.text = doc::TextSel{doc::StoryId{999999}, 4, 4, {}, {}};
  ASSERT_TRUE(b("edit.selectAll"));
  // An unknown story counts as having length 0, so the focus moves from 4 to 0 and the command
  // still succeeds.
  EXPECT_EQ(s.selection.text->focus, 0u) << "a text that cannot be found";
}

// [SECTION] Clearing

TEST(EditClear, Scenarios) {
  struct Case {
    const char* name;
    std::vector<std::string> selected;
    bool content;
    const char* script;
    std::vector<std::string> left;  // top-level items of spread 0 afterwards
  };
  // Spread 0 in stacking order. The members m and n are inside g, p is on the next spread and q on
  // the parent, so none of them is listed.
  const std::vector<std::string> all{"a", "b", "k", "h", "v", "w", "g", "r"};
  // The count is of what was asked for: a and 999999 give 2 though one item goes, and r named
  // twice gives 2 though it is emptied once. Content mode applies to the selection, so with r and
  // a selected r stays as an empty frame and a is removed, while r named in `ids` is removed
  // whole. In the last case the guide added last is the selected one; clearing it makes a single
  // step, and clearing again reports 0 without failing.
  const Case cases[] = {
      {"the selected items, locked ones too, as one step", {"a", "k", "w"}, false,
       R"(edit.clear {"$expect": {"result": {"deleted": 3}, "inspect": {"/selection/items": []}}})",
       {"b", "h", "v", "g", "r"}},
      {"explicit ids are counted whether or not they exist", {"b"}, false,
       R"(edit.clear {"ids": [@a, 999999], "$expect": {"result": {"deleted": 2}}})",
       {"b", "k", "h", "v", "w", "g", "r"}},
      {"a group member goes alone", {}, false, R"(edit.clear {"ids": [@m]})", all},
      {"content mode empties the graphic frame and keeps it selected", {"r", "a"}, true,
       R"(edit.clear {"$expect": {"result": {"deleted": 2}, "inspect": {"/selection": {"items": [@r], "content": false}}}})",
       {"b", "k", "h", "v", "w", "g", "r"}},
      {"a frame named twice in content mode is emptied, not removed", {"r", "r"}, true,
       R"(edit.clear {"$expect": {"result": {"deleted": 2}, "inspect": {"/selection/items": [@r]}}})", all},
      {"explicit ids remove graphic frames whole", {"r"}, true,
       R"(edit.clear {"ids": [@r], "$expect": {"inspect": {"/selection/items": []}}})",
       {"a", "b", "k", "h", "v", "w", "g"}},
      {"selected guides go through the guide deletion", {}, false,
       R"(guide.add {"orientation": "horizontal", "position": 50}
guide.add {"orientation": "vertical", "position": 30, "$expect": {"inspect": {"/selection/guides": [{"spread": {"kind": "doc", "index": 0}, "page": 0, "index": 1}]}}}
edit.clear {"$expect": {"result": {"deleted": 1}}}
document.history {"$expect": {"result": {"undo": ["New Guide", "New Guide", "Clear"], "redo": []}}}
edit.clear {"$expect": {"result": {"deleted": 0}}})",
       all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board b;
    selection_board(b);
    b.open(c.selected);
    // Set on the session directly, since opening the board takes just the names of the selected
    // items.
    b.session.active()->selection.content = c.content;
    const auto ran = b(c.script);
    ASSERT_TRUE(ran) << ran.error();
    // Compares the whole order rather than a count, so a wrong item removed or a reordering shows
    // up too. Where m is cleared the list is unchanged, because g stays.
    EXPECT_EQ(b.order(), c.left);
  }
}

TEST(EditClear, ContentModeLeavesAnUnassignedFrameAndUndoBringsTheGraphicBack) {
  Board b;
  selection_board(b);
  b.open({"r"});
  b.session.active()->selection.content = true;
  ASSERT_TRUE(b("edit.clear"));
  // The frame must survive with empty content; a removed item would have no content to look at.
  EXPECT_TRUE(std::holds_alternative<doc::Content::Unassigned>(b.item("r").content.kind));
  ASSERT_TRUE(b("edit.undo"));
  EXPECT_TRUE(b.item("r").content.graphic() != nullptr);
  // Clearing turned content mode off, so finding it on shows that undo restores the selection
  // record from before the step and not just the items.
  EXPECT_TRUE(b.session.active()->selection.content);
}

TEST(EditClear, TextGoesToTheTextFamilyUnlessIdsAreNamed) {
  Board b;
  selection_board(b);
  const doc::StoryId story = *doc::give_empty_story(b.d, b.id("a"));
  b.d.story_mut(story)->insert(0, "text");
  // Box b is selected beside the text, so an `edit.clear` that fell through to the items would
  // delete it and leave a step.
  b.open({"b"});
  // A caret, or a range wholly past the text's end, has nothing to delete: no step, no change.
  for (const auto& [anchor, focus] : {std::pair<std::size_t, std::size_t>{2, 2}, {9, 7}}) {
    // The text is 4 bytes long, so 9 and 7 both come down to 4 and leave an empty range. That pair
    // also runs backwards, with the anchor after the focus.
    b.session.active()->selection.text = doc::TextSel{story, anchor, focus, b.id("a"), {}};
    // The result is null here, unlike the count of 0 for an empty item selection, which shows that
    // the text path was taken.
    ASSERT_TRUE(b(R"(edit.clear {"$expect": {"result": null}}
document.history {"$expect": {"result": {"undo": [], "redo": []}}})"));
  }
  // A range is the text family's to delete; the core alone has no such family.
  b.session.active()->selection.text = doc::TextSel{story, 0, 2, b.id("a"), {}};
  // The error names the command that the clear hands over to, which is how the test sees the
  // handover without a text family. Naming `ids` goes past the text selection, although the range
  // is still set.
  ASSERT_TRUE(b(R"(edit.clear {"$expect": {"error": "unknown command `text.delete`"}}
edit.clear {"ids": [@b], "$expect": {"result": {"deleted": 1}}})"));
  // Neither command may touch the story: the first was refused, and the second is about items
  // alone.
  EXPECT_EQ(b.doc().story(story)->text(), "text");
  EXPECT_EQ(b.doc().item(b.id("b")), nullptr);
}

}  // namespace
}  // namespace vt::engine
