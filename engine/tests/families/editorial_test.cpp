/*
 * Runs the note commands in a session on a one-story text and checks the text, the note records,
 * the selection and the error messages they leave. A note lives in two places that must agree: a
 * mark in the story's text and a record in the story's `editorial` list, which is kept in the
 * order of the marks. Commands find their target through the current selection or through a story
 * and id pair, so a test selects first and hands on ids that earlier commands returned. Offsets
 * count UTF-8 bytes, and an added mark shifts what follows it by 3.
 */
#include "base/json.h"

#include <gtest/gtest.h>

#include "doc/mark_records.h"
#include "doc/story.h"
#include "engine/cmd/editorial/editorial.h"
#include "engine/families.h"
#include "engine/tests/scenario.h"
#include "engine/tests/families/notes_kit.h"
#include "engine/tests/tooling_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using kit::json_of;

// Three bytes in UTF-8, the source of the 3 in the offsets expected below: a mark put in at 3 ends
// at 6.
constexpr std::string_view k_note = "\xEE\x80\x90";  // U+E010

struct Notes : kit::NoteStory {
  explicit Notes(std::string_view text, std::size_t anchor = 0, std::optional<std::size_t> focus = std::nullopt)
      : NoteStory(text, anchor, focus, false) {}
  // Leaves the selection changed, so a test that needs a certain selection must set it after this
  // call. A failed command is recorded and gives 0 instead of stopping the test; ids in these
  // tests start at 1.
  std::uint64_t add(std::size_t at, std::string_view text) {
    select(at, at);
    const CmdResult r = run("note.new", Value{{"text", text}, {"author", "ed"}});
    EXPECT_TRUE(r) << r.error().text();
    return r ? (*r)["id"].get<std::uint64_t>() : 0;
  }
  Value ref(std::uint64_t id) const { return Value{{"story", story.value}, {"id", id}}; }
  // Takes a place in text order, not an id: after a second note is put in front of the first,
  // place 0 holds id 2.
  [[nodiscard]] const doc::EditorialNote& note(std::size_t k) const { return *text().editorial.at(k); }
};

TEST(Editorial, NewNoteGoesAfterTheSelectionWithFreshIds) {
  Notes n("abcdef", 1, 3);
  const CmdResult r = n.run("note.new", json_of("{\"text\":\"one\\r\\ntwo\"}"));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(*r, Value({{"story", n.story.value}, {"id", 1}}));
  EXPECT_EQ(n.text().text(), fmt::format("abc{}def", k_note));
  EXPECT_EQ(n.note(0).text, "one\ntwo");
  EXPECT_EQ(n.note(0).author, "");
  // The mark goes in at the selection's end, 3, and the caret lands behind it at 3 + 3 = 6; the
  // selected "bc" stays in the text.
  EXPECT_EQ(n.sel(), doc::TextSel::caret(n.story, 6));
  EXPECT_EQ(n.state().history.undo.back().label, "New Note");
  // Ids run one above the largest wherever the mark lands; the list follows the text.
  const std::uint64_t second = n.add(0, "");
  EXPECT_EQ(second, 2u);
  EXPECT_EQ(n.note(0).id, 2u);
  EXPECT_EQ(n.note(1).id, 1u);
}

TEST(Editorial, NoteTextKeepsNoStoryMarks) {
  // Marks in a note's text would become objects, notes and references once converted to text.
  Notes n("ab", 1);
  // Holds U+E00E, U+E010 and U+E101 between plain letters, so the result shows that the marks go
  // and their neighbours stay. It is given to both "note.new" and "note.edit", since either one
  // can set a note's text.
  const std::string given = fmt::format("x\xEE\x80\x8Ey{}z\xEE\x84\x81!", k_note);
  const std::uint64_t id = n.add(1, given);
  EXPECT_EQ(n.note(0).text, "xyz!");
  ASSERT_TRUE(n.run("note.edit", Value{{"story", n.story.value}, {"id", id}, {"text", given}}));
  EXPECT_EQ(n.note(0).text, "xyz!");
  ASSERT_TRUE(n.run("note.convertToText", n.ref(id)));
  EXPECT_EQ(n.text().text(), "axyz!b");
  EXPECT_TRUE(n.text().objects.empty());
  EXPECT_TRUE(n.text().editorial.empty());
}

TEST(Editorial, ConvertFromTextAndBack) {
  // Bytes 1 to 5 are "b\ncd", so the selection crosses a paragraph break. The note must keep that
  // break as a character for the way back to restore two paragraphs.
  Notes n("ab\ncd ef", 1, 5);
  const CmdResult r = n.run("note.convertFromText", json_of(R"({"author":"kim"})"));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(n.text().text(), fmt::format("a{} ef", k_note));
  EXPECT_EQ(n.note(0).text, "b\ncd");
  EXPECT_EQ(n.note(0).author, "kim");
  EXPECT_EQ(n.sel(), doc::TextSel::caret(n.story, 4));
  ASSERT_TRUE(n.run("note.convertToText", n.ref(n.note(0).id)));
  EXPECT_EQ(n.text().text(), "ab\ncd ef");
  EXPECT_EQ(n.text().para_count(), 2u);
  // Over a mark of a kind U+E009 to U+E010: refused, nothing changed.
  n.add(6, "x");
  // The mark now fills bytes 6 to 9, so this range takes in the space before it and the whole
  // mark.
  n.select(5, 9);
  // Keeps a handle on the document as it was; comparing objects instead of contents also shows
  // that the refused command did not swap in an equal copy.
  const base::Shared<doc::Document> before = n.state().doc;
  const CmdResult held = n.run("note.convertFromText");
  ASSERT_FALSE(held);
  EXPECT_EQ(held.error().text(), "invalid parameters for `note.convertFromText`: the selection holds a table, an "
                                 "anchored object, a note, a footnote, an endnote or a marker");
  EXPECT_TRUE(n.state().doc.same_object(before));
  n.select(2, 2);
  const CmdResult caret = n.run("note.convertFromText");
  ASSERT_FALSE(caret);
  EXPECT_EQ(caret.error().text(), "command `note.convertFromText` is not available right now: select the text to convert");
}

TEST(Editorial, SplitMovesBackOntoACharacter) {
  Notes n("ab", 1);
  // "aé" with é two bytes at 1..3: a split at 2 falls inside it and moves back to 1.
  const std::uint64_t id = n.add(1, "a\xC3\xA9z");
  // Covers the whole text: "a", the three-byte mark and "b" make 5 bytes. The split adds a second
  // mark at 4, which takes the end from 5 to 8.
  n.select(0, 5);
  const CmdResult r = n.run("note.split", Value{{"story", n.story.value}, {"id", id}, {"at", 2}});
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(n.text().editorial.size(), 2u);
  EXPECT_EQ(n.note(0).text, "a");
  EXPECT_EQ(n.note(1).text, "\xC3\xA9z");
  EXPECT_EQ(n.note(1).author, "ed");
  EXPECT_EQ((*r)["id"], Value(n.note(1).id));
  EXPECT_EQ(n.text().text(), fmt::format("a{0}{0}b", k_note));
  // The end after the new mark at 4 moves on past it; the one before stays.
  EXPECT_EQ(n.sel().focus, 8u);
  EXPECT_EQ(n.sel().anchor, 0u);
  struct Row {
    std::uint64_t at;
    std::string error;
  };
  const std::vector<Row> rows = {
      {0, "place the split point inside the note's text"},
      {1, "place the split point inside the note's text"},  // "a" is one byte long
      {9, "place the split point inside the note's text"},
  };
  // After the split, `id` still names the first half, "a", so no offset is left that would give
  // both halves some text.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.at);
    const CmdResult refused = n.run("note.split", Value{{"story", n.story.value}, {"id", id}, {"at", row.at}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "invalid parameters for `note.split`: " + row.error);
  }
  const CmdResult no_at = n.run("note.split", n.ref(id));
  ASSERT_FALSE(no_at);
  EXPECT_EQ(no_at.error().text(), "invalid parameters for `note.split`: `at` required");
  const CmdResult no_id = n.run("note.split", Value{{"story", n.story.value}, {"at", 1}});
  ASSERT_FALSE(no_id);
  // A missing id is reported under `note`, while a missing `at` is reported under the command's
  // full name.
  EXPECT_EQ(no_id.error().text(), "invalid parameters for `note`: `id` required");
  const CmdResult gone = n.run("note.delete", n.ref(77));
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().text(), "invalid parameters for `note.delete`: no note 77");
}

TEST(Editorial, PreviousAndNextStopAtTheStoryEnds) {
  Notes n("abcdefgh");
  // Added from the back, so 6, 4 and 2 are still offsets into the plain letters. Ids therefore run
  // against the text: the note reading "1" has id 3, the middle one id 2.
  n.add(6, "3");
  n.add(4, "2");
  n.add(2, "1");
  // Marks at 2, 7, 12; the text is 17 bytes long.
  const CmdResult listed = n.run("note.list");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 3u);
  EXPECT_EQ((*listed)[1], Value({{"story", n.story.value}, {"id", 2}, {"at", 7}, {"author", "ed"}, {"text", "2"}}));
  struct Row {
    std::size_t caret;
    const char* command;
    std::optional<std::size_t> pos;
  };
  // A jump lands behind the mark it finds. From 10, next finds the mark at 12 and stops at 15;
  // previous passes over the mark ending at 10, finds the one at 2 and stops at 5.
  const std::vector<Row> rows = {
      {10, "note.next", 15},  {10, "note.previous", 5},
      {15, "note.next", std::nullopt}, {5, "note.previous", std::nullopt},  // right after the first mark
      {2, "note.next", 5},    {0, "note.previous", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(fmt::format("{} from {}", row.command, row.caret));
    n.select(row.caret, row.caret);
    // Taken before the jump: a successful one changes the revision but must add no undo step.
    const std::size_t steps = n.state().history.undo.size();
    const std::uint64_t revision = n.state().revision;
    const CmdResult r = n.run(row.command);
    if (!row.pos) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text(), fmt::format("command `{}` is not available right now: {}", row.command,
                                              std::string_view(row.command) == "note.next" ? "no later note in this story"
                                                                                            : "no earlier note in this story"));
      EXPECT_EQ(n.sel(), doc::TextSel::caret(n.story, row.caret));
      continue;
    }
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ((*r)["pos"], Value(*row.pos));
    EXPECT_EQ(n.sel(), doc::TextSel::caret(n.story, *row.pos));
    EXPECT_EQ(n.state().history.undo.size(), steps);
    EXPECT_NE(n.state().revision, revision);
  }
}

TEST(Editorial, DeleteAndConvertKeepTheSelectionInStep) {
  Notes n("abcd");
  const std::uint64_t id = n.add(2, "xyz");
  // Reaches the end of the 7-byte text. The three-byte mark gives way to three letters, so the end
  // stays at 7.
  n.select(1, 7);
  ASSERT_TRUE(n.run("note.convertToText", n.ref(id)));
  EXPECT_EQ(n.text().text(), "abxyzcd");
  EXPECT_EQ(n.sel().focus, 7u);
  EXPECT_EQ(n.sel().anchor, 1u);
  const std::uint64_t again = n.add(2, "q");
  // The caret sits right behind the mark at 2, so deleting those three bytes must bring it back to
  // 2.
  n.select(5, 5);
  ASSERT_TRUE(n.run("note.delete", n.ref(again)));
  EXPECT_EQ(n.text().text(), "abxyzcd");
  EXPECT_EQ(n.sel(), doc::TextSel::caret(n.story, 2));
}

}  // namespace
}  // namespace vt::engine
