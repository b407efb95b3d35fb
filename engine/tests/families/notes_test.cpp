/*
 * Runs the footnote and endnote commands against a small document and checks what they leave
 * behind: story text, note list, selection, undo steps and revision. Two tables of refusals share
 * one helper, which builds a fresh fixture for a row, applies the row's setup and then expects the
 * exact error text. The other tests drive longer sequences, where a command depends on the caret
 * left by the one before it. Offsets are bytes and a reference mark takes three of them, so
 * expected positions shift by three around a mark. Document handles taken before a command are
 * compared by identity afterwards, which is stricter than comparing contents.
 */
#include "base/json.h"

#include <functional>

#include <gtest/gtest.h>

#include "doc/mark_records.h"
#include "engine/cmd/notes/notes.h"
#include "engine/cmd/text/format.h"
#include "engine/families.h"
#include "engine/tests/scenario.h"
#include "engine/tests/families/notes_kit.h"
#include "engine/tests/tooling_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using kit::json_of;

// Three bytes in UTF-8, which is the source of the threes in the offsets below: a caret at 6
// stands at 9 once a mark has been inserted there.
constexpr std::string_view k_mark = "\xEE\x80\x8A";  // U+E00A

// The fixture for these tests, holding one story with a caret at anchor, or a range when focus is
// given. The using declaration keeps the inherited select overloads visible, which the overload
// declared here would otherwise hide.
struct Notes : kit::NoteStory {
  explicit Notes(std::string_view text, std::size_t anchor = 0, std::optional<std::size_t> focus = std::nullopt)
      : NoteStory(text, anchor, focus, true) {}
  using ThreadedText::select;
  // Runs scenario text with one command per line. EXPECT records a failed script without
  // returning, so the rest of the calling test still runs.
  void script(const std::string& text) {
    auto ran = scenario::run(session, text);
    EXPECT_TRUE(ran) << ran.error();
  }
  /// One step through the scenario runner, which also checks that the refusal changed nothing.
  void refuses(std::string_view id, Value params, const std::string& error) {
    // The expectation travels inside the parameters, so params has to be an object. It is taken by
    // value, which leaves the caller's copy without the extra key.
    params["$expect"] = Value{{"error", error}};
    script(fmt::format("{} {}", id, base::json::dump(params, base::json::Style::compact)));
  }
  // Sets the selection directly instead of going through a command, so a test can put the caret
  // where no command would, such as in story 999. A document must be open, because the result of
  // active() is dereferenced unchecked.
  void select(doc::TextSel t) { session.active()->selection = doc::Selection::of_text(t); }
};

/// A table row of refusals: what to do to a fresh fixture, then the command and the error.
struct Refusal {
  const char* what;
  // Runs before the command and may close the document, which sends the row down a separate path
  // in refusals().
  std::function<void(Notes&)> setup;
  const char* command;
  // A function rather than a value, because the parameters often need the story id of a fixture
  // that does not exist until the row runs.
  std::function<Value(const Notes&)> params;
  std::string error;
  /// Past the parameter-name check of scripts, which refuses a key the parameter text lacks.
  bool direct = false;
};

// An empty object, not null, so that refuses() can add its expectation key to it.
Value no_params(const Notes&) { return Value::object(); }

// Runs a table of refusals, with a new fixture for each row so that no row sees another's changes.
// A failed ASSERT returns from this helper and skips the remaining rows; the trace names the row
// that was running.
void refusals(std::span<const Refusal> rows) {
  for (const Refusal& r : rows) {
    SCOPED_TRACE(r.what);
    Notes n("abc", 1);
    r.setup(n);
    // Rows that close the document come here. Their params function is not called, and there is no
    // document or revision left to compare.
    if (n.session.active() == nullptr) {
      // The scenario runner wants a document; without one the engine answers before any check.
      const CmdResult refused = n.run(r.command);
      ASSERT_FALSE(refused);
      EXPECT_EQ(refused.error().text(), r.error);
      continue;
    }
    // Calls the session without the scenario runner, so the checks that the runner makes on a
    // refusal have to be repeated by hand here.
    if (r.direct) {
      // Holding this handle keeps the old document alive, so a match by identity afterwards means
      // that the very same object is still in place.
      const base::Shared<doc::Document> before = n.state().doc;
      const std::uint64_t revision = n.state().revision;
      const CmdResult refused = n.session.execute(r.command, r.params(n));
      ASSERT_FALSE(refused);
      EXPECT_EQ(refused.error().text(), r.error);
      EXPECT_TRUE(n.state().doc.same_object(before));
      EXPECT_EQ(n.state().revision, revision);
      continue;
    }
    n.refuses(r.command, r.params(n), r.error);
  }
}

// Needs an open document, since the optional index is dereferenced without a test.
void close_all(Notes& n) { n.session.close_document(*n.session.active_index()); }
void nothing(Notes&) {}
// The first endnote creates the endnote story, so the insertion has to succeed before the optional
// on the next line can be dereferenced.
void in_endnote_story(Notes& n) {
  ASSERT_TRUE(n.run("endnote.insert"));
  n.select(doc::TextSel::caret(*n.state().doc->endnote_story, 0));
}
void in_missing_story(Notes& n) { n.select(doc::TextSel::caret(doc::StoryId{999}, 0)); }
// Leaves the caret inside the new note's text, because a successful insertion moves it there. The
// rows about footnote text rely on that.
void in_new_note(Notes& n) { ASSERT_TRUE(n.run("footnote.insert", R"({"text": "in"})")); }

// Covers a successful insertion: the selected range gives way to a mark, the text parameter
// becomes the note's content, and the caret moves from the story into the note.
TEST(FootnoteInsert, ReplacesTheSelectionAndPutsTheCaretInTheNote) {
  Notes n("Hello world", 6, 11);  // "world" selected
  // Set beforehand so that the check below can show the insertion clearing a pending typing
  // format; without this line it would pass on a null pointer.
  n.session.typing_format = std::make_shared<TypingFormat>();
  const CmdResult r = n.run("footnote.insert", R"({"text": "See p. 4"})");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ((*r)["story"], n.story.value);
  EXPECT_EQ(n.text().text(), "Hello " + std::string(k_mark));
  const std::uint64_t id = (*r)["id"].get<std::uint64_t>();
  // The selection still names the host story, and the cell address is what places it in the note.
  // Offsets therefore count within the note's text: "See p. 4" is 8 bytes, so the caret is at its
  // end.
  EXPECT_EQ(n.sel().cell, doc::CellAddr::footnote(id));
  EXPECT_EQ(n.sel().anchor, 8u);
  EXPECT_EQ(n.sel().focus, 8u);
  EXPECT_FALSE(n.session.typing_format);
  EXPECT_EQ(n.state().history.undo.back().label, "Insert Footnote");
  // Without text the note is empty and the caret at its start; the paragraph style is the options'.
  Notes e("Hi", 1);
  ASSERT_TRUE(e.run("footnote.options", R"({"paraStyle": "Note"})"));
  ASSERT_TRUE(e.run("footnote.insert"));
  EXPECT_EQ(e.sel().anchor, 0u);
  EXPECT_EQ(e.text().notes.at(0)->text.para_format(0).style, "Note");
}

TEST(FootnoteInsert, WhereItIsNotAvailable) {
  // In footnote text.
  Notes n("Hi", 1);
  ASSERT_TRUE(n.run("footnote.insert", R"({"text": "x"})"));
  // No setup is needed for this refusal, since the insertion above left the caret in the note.
  EXPECT_EQ(n.run("footnote.insert").error().text(),
            "command `footnote.insert` is not available right now: footnotes can't be inserted in table cells or other "
            "footnotes");
  // No text part.
  Notes o("Hi");
  // A default selection has no text part, although the document stays open.
  o.session.active()->selection = doc::Selection{};
  EXPECT_EQ(o.run("footnote.insert").error().text(),
            "command `footnote.insert` is not available right now: no text insertion point");
  // The generated endnote story is rebuilt after each edit: a mark there would be wiped.
  Notes g("Endnotes", 2);
  // Written straight into the document, so an ordinary story counts as the endnote story without
  // any endnote being made.
  g.session.active()->doc.make_mut().endnote_story = g.story;
  // Taken after the direct write above, so the identity check below concerns the refused command
  // alone.
  const base::Shared<doc::Document> before = g.state().doc;
  EXPECT_EQ(g.run("footnote.insert").error().text(),
            "command `footnote.insert` is not available right now: the endnote frame lists the endnotes");
  EXPECT_TRUE(g.state().doc.same_object(before));
}

// Each reason in the order the checks meet them, a fixture for each that passes every earlier check.
TEST(FootnoteRefusals, EachReasonInTheOrderOfTheChecks) {
  // Builds a params function for a given note id. The id is captured by value because the returned
  // lambda outlives this call.
  const auto story_and = [](std::uint64_t id) {
    return [id](const Notes& n) { return Value{{"story", n.story.value}, {"id", id}}; };
  };
  // A parameter of the wrong kind is reported like an absent one: the string "s1" gives "missing
  // story" and the id -1 gives "missing id". The lookup errors need well-formed values, hence
  // story 999 and footnote 77.
  const Refusal rows[] = {
      {"insert: no document", close_all, "footnote.insert", no_params,
       "command `footnote.insert` is not available right now: no document open"},
      {"insert: no text part", [](Notes& n) { n.session.active()->selection = doc::Selection{}; }, "footnote.insert",
       no_params, "command `footnote.insert` is not available right now: no text insertion point"},
      {"insert: a table cell",
       [](Notes& n) {
         doc::TextSel t = doc::TextSel::caret(n.story, 0);
         // The setup makes no table; a cell address in the selection is enough to meet this
         // refusal.
         t.cell = doc::CellAddr{4, 0, 0};
         n.select(t);
       },
       "footnote.insert", no_params,
       "command `footnote.insert` is not available right now: footnotes can't be inserted in table cells or other footnotes"},
      {"insert: footnote text", in_new_note, "footnote.insert", no_params,
       "command `footnote.insert` is not available right now: footnotes can't be inserted in table cells or other footnotes"},
      {"insert: the endnote story", in_endnote_story,
       "footnote.insert", no_params, "command `footnote.insert` is not available right now: the endnote frame lists the endnotes"},
      {"insert: no such story", in_missing_story, "footnote.insert",
       no_params, "no such story s999"},
      {"setText: no document", close_all, "footnote.setText", no_params,
       "command `footnote.setText` is not available right now: no document open"},
      {"setText: no story", nothing, "footnote.setText", [](const Notes&) { return Value{{"id", 1}, {"story", "s1"}}; },
       "invalid parameters for `footnote.setText`: missing story"},
      {"setText: no id", nothing, "footnote.setText", [](const Notes& n) { return Value{{"story", n.story.value}, {"id", -1}}; },
       "invalid parameters for `footnote.setText`: missing id"},
      {"setText: no such story", nothing, "footnote.setText", [](const Notes&) { return Value{{"story", 999}, {"id", 1}}; },
       "no such story s999"},
      {"setText: no such footnote", in_new_note, "footnote.setText", story_and(77),
       "invalid parameters for `footnote.setText`: no footnote 77"},
      {"delete: no story", nothing, "footnote.delete", no_params, "invalid parameters for `footnote.delete`: missing story"},
      {"delete: no such footnote", in_new_note, "footnote.delete", story_and(77),
       "invalid parameters for `footnote.delete`: no footnote 77"},
      {"goToReference: no document", close_all, "footnote.goToReference", no_params,
       "command `footnote.goToReference` is not available right now: no document open"},
      {"goToReference: no text part", [](Notes& n) { n.session.active()->selection = doc::Selection{}; },
       "footnote.goToReference", no_params, "command `footnote.goToReference` is not available right now: no text insertion point"},
      {"goToReference: story text", nothing, "footnote.goToReference", no_params,
       "command `footnote.goToReference` is not available right now: the insertion point is not in footnote text"},
      {"goToReference: a footnote the story lacks",
       [](Notes& n) {
         doc::TextSel t = doc::TextSel::caret(n.story, 0);
         // A footnote address gets past the check that the caret is in footnote text, so the
         // refusal comes from the later lookup of note 77.
         t.cell = doc::CellAddr::footnote(77);
         n.select(t);
       },
       "footnote.goToReference", no_params, "invalid parameters for `footnote.goToReference`: footnote not found"},
      {"options: no document", close_all, "footnote.options", no_params,
       "command `footnote.options` is not available right now: no document open"},
      {"options: a value outside its enumeration", nothing, "footnote.options",
       [](const Notes&) { return Value{{"restart", "chapter"}}; },
       "invalid parameters for `footnote.options`: unknown variant `chapter`, expected one of `never`, `page`, `spread`, `section`"},
  };
  // The array converts to a span, so its rows must live until the helper returns.
  refusals(rows);
}

// The generated endnote story is rebuilt after every edit: a footnote mark inserted there would be
// wiped by the rebuild, leaving a footnote without its reference. The edit refuses it too, whatever
// let the command through.
TEST(FootnoteInsert, TheEndnoteStoryIsRefusedBeforeAnyChange) {
  Notes n("abc", 1);
  // Creates the endnote story that the next line dereferences.
  ASSERT_TRUE(n.run("endnote.insert", R"({"text": "e"})"));
  const doc::StoryId endnotes = *n.state().doc->endnote_story;
  n.select(doc::TextSel::caret(endnotes, 0));
  const std::size_t steps = n.state().history.undo.size();
  // Calls the registered command's run directly, which skips the availability check. That is why
  // the error reads "invalid parameters" here and not "is not available right now" as in the table
  // above.
  const CmdResult direct = n.session.registry().find("footnote.insert")->run(n.session, Value::object());
  ASSERT_FALSE(direct);
  EXPECT_EQ(direct.error().text(), "invalid parameters for `footnote.insert`: the endnote frame lists the endnotes");
  EXPECT_EQ(n.state().history.undo.size(), steps);
  const doc::Story& listing = *n.state().doc->story(endnotes);
  EXPECT_TRUE(listing.notes.empty());
  // check_notes() gives a false value when the marks and the note list agree, so EXPECT_FALSE is
  // the passing case.
  EXPECT_FALSE(listing.check_notes());
}

// A story whose list disagrees with its marks is brought level by the model before the insertion,
// so the command's "don't match" refusal is not met: the new note lands and the two agree.
TEST(FootnoteInsert, AStoryWithAMarkWithoutItsNoteIsLevelledFirst) {
  Notes n("abc", 3);
  ASSERT_TRUE(n.run("footnote.insert", R"({"text": "one"})"));
  // Has to come before the list is cleared: it brings the caret out of the note, and it is refused
  // when the story lacks the note that the selection names.
  ASSERT_TRUE(n.run("footnote.goToReference"));
  // Empties the list but leaves the mark in the text, which creates the mismatch under test.
  n.session.active()->doc.make_mut().story_mut(n.story)->notes.clear();
  n.select(doc::TextSel::caret(n.story, 0));
  const CmdResult r = n.run("footnote.insert", R"({"text": "two"})");
  ASSERT_TRUE(r) << r.error().text();
  // Two notes: one supplied for the orphaned mark and the one just inserted. The caret was at 0,
  // ahead of the old mark, so "two" has index 0 and number 1.
  EXPECT_EQ(n.text().notes.size(), 2u);
  EXPECT_FALSE(n.text().check_notes());
  EXPECT_EQ(n.text().notes.at(0)->text.text(), "two");
  EXPECT_EQ((*r)["number"], 1);
}

// The refusals for footnote text and for the endnote story read "invalid parameters" here, while
// footnote.insert reports the same places as "not available right now". The wording is part of
// what the rows check.
TEST(EndnoteRefusals, EachReasonInTheOrderOfTheChecks) {
  // A negative story or an id given as a string counts as missing, and that error names `endnote`
  // rather than the full command. The row with the unknown key sets direct, because the scenario
  // runner would refuse the key itself before the command saw it.
  const Refusal rows[] = {
      {"insert: no document", close_all, "endnote.insert", no_params,
       "command `endnote.insert` is not available right now: no document open"},
      {"insert: no text part", [](Notes& n) { n.session.active()->selection = doc::Selection{}; }, "endnote.insert",
       no_params, "command `endnote.insert` is not available right now: no text insertion point"},
      {"insert: footnote text", in_new_note, "endnote.insert", no_params,
       "invalid parameters for `endnote.insert`: endnotes go in story text, not tables or footnotes"},
      {"insert: the endnote story", in_endnote_story,
       "endnote.insert", no_params, "invalid parameters for `endnote.insert`: the endnote frame lists the endnotes"},
      // The first insertion makes a page and a frame before it finds no story: the refusal keeps
      // neither (the runner checks that the document value is the one from before).
      {"insert: no such story", in_missing_story, "endnote.insert",
       no_params, "invalid parameters for `endnote.insert`: no such story"},
      {"edit: no story", nothing, "endnote.edit", [](const Notes&) { return Value{{"story", -3}, {"id", 1}}; },
       "invalid parameters for `endnote`: `story` required"},
      {"edit: no id", nothing, "endnote.edit", [](const Notes& n) { return Value{{"story", n.story.value}, {"id", "1"}}; },
       "invalid parameters for `endnote`: `id` required"},
      {"edit: no such story", nothing, "endnote.edit", [](const Notes&) { return Value{{"story", 999}, {"id", 1}}; },
       "invalid parameters for `endnote.edit`: no such story"},
      {"edit: no such endnote", nothing, "endnote.edit", [](const Notes& n) { return Value{{"story", n.story.value}, {"id", 5}}; },
       "invalid parameters for `endnote.edit`: no endnote 5"},
      {"delete: no such story", nothing, "endnote.delete", [](const Notes&) { return Value{{"story", 999}, {"id", 1}}; },
       "invalid parameters for `endnote.delete`: no such story"},
      {"options: an unknown key", nothing, "endnote.options", [](const Notes&) { return Value{{"rule", 1}}; },
       "invalid parameters for `endnote.options`: unknown option rule", true},
      {"options: a value of the wrong type", nothing, "endnote.options",
       [](const Notes&) { return Value{{"startAt", "three"}}; },
       "invalid parameters for `endnote.options`: invalid type: string \"three\", expected u32"},
      {"list: no document", close_all, "endnote.list", no_params,
       "command `endnote.list` is not available right now: no document open"},
  };
  refusals(rows);
}

// The k-th endnote of a story holding fewer than k + 1 marks has no reference to delete.
TEST(EndnoteDelete, ANoteWithoutItsMarkIsRefusedAndNothingChanges) {
  Notes n("abc", 1);
  ASSERT_TRUE(n.run("endnote.insert", R"({"text": "kept"})"));
  // Adds a second endnote by hand without touching the text. The story then holds one mark and two
  // notes, so note 40, at index 1, has no mark to pair with.
  doc::Story& story = *n.session.active()->doc.make_mut().story_mut(n.story);
  story.endnotes.push_back(base::Shared<doc::Footnote>(doc::Footnote{40, doc::Story::with_text(doc::StoryId{0}, "", {})}));
  // Taken once the story has been altered, so it stands for the mismatched document that the
  // refusal must leave as it is.
  const base::Shared<doc::Document> before = n.state().doc;
  const CmdResult r = n.run("endnote.delete", fmt::format(R"({{"story": {}, "id": 40}})", n.story.value));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "invalid parameters for `endnote.delete`: endnote 40 has no reference in the text");
  EXPECT_TRUE(n.state().doc.same_object(before));
}

// Options are merged key by key into the current ones, nested objects included, and the result is
// the full set. Setting rule.weight to 2 keeps rule.on true and rule.width 72.
TEST(FootnoteOptions, ReadMergeAndEquality) {
  Notes n("Hi", 1);
  const Value defaults = base::json::to_value(doc::FootnoteOptions{});
  n.script(R"(footnote.options {"$expect": {"at": {"/style": "arabic", "/rule/weight": 1}}}
footnote.options {"rule": {"weight": 2}, "$expect": {"at": {"/rule/weight": 2, "/rule/on": true, "/rule/width": 72}}}
footnote.options {"style": 5, "$expect": {"error": "invalid parameters for `footnote.options`: invalid type: integer `5`, expected string or map"}})");
  // Of the three commands, the plain read and the refused style add no undo step; the weight
  // change accounts for the single one.
  EXPECT_EQ(n.state().history.undo.size(), 1u);
  // The same values again: no undo step and the same revision.
  const std::uint64_t revision = n.state().revision;
  // The unknown key is passed over here, whereas endnote.options refuses one.
  const CmdResult same = n.run("footnote.options", R"({"rule": {"weight": 2}, "ignored": true})");
  ASSERT_TRUE(same);
  EXPECT_EQ(n.state().history.undo.size(), 1u);
  EXPECT_EQ(n.state().revision, revision);
  // Only the rule's weight differs from the defaults.
  Value want = defaults;
  want["rule"]["weight"] = 2;
  EXPECT_EQ(*same, want);
  // An empty array in place of an object changes nothing and returns the current options, like a
  // plain read.
  EXPECT_EQ(n.run("footnote.options", "[]").value(), *same);
  EXPECT_EQ(base::json::to_value(*n.state().doc->footnote_options), want);
}

// Follows two notes through their edits. The first mark fills bytes 2 to 5 of "abcdef", so offset
// 6 lies between c and d, and the second mark then fills bytes 6 to 9.
TEST(FootnoteEdits, DeleteSetTextGoToAndList) {
  Notes n("abcdef", 2);
  ASSERT_TRUE(n.run("footnote.insert", R"({"text": "one"})"));  // mark at 2
  const std::uint64_t first = n.text().notes.at(0)->id;
  // A second note after it, the caret back in the story past both.
  ASSERT_TRUE(n.run("text.select", fmt::format(R"({{"story": {}, "anchor": 6, "focus": 6}})", n.story.value)));
  // The new note's number: the story's first number plus its index, from "startAt".
  ASSERT_TRUE(n.run("footnote.options", R"({"startAt": 4})"));
  // startAt 4 plus index 1 gives 5.
  EXPECT_EQ(n.run("footnote.insert", R"({"text": "two"})").value()["number"], 5);  // mark at 6
  const std::uint64_t second = n.text().notes.at(1)->id;
  const Value listed = n.run("footnote.list").value();
  ASSERT_EQ(listed.size(), 2u);
  // Anchors are byte offsets in the story text with earlier marks counted in.
  EXPECT_EQ(listed[0]["anchor"], 2);
  EXPECT_EQ(listed[1]["anchor"], 6);
  EXPECT_EQ(listed[1]["index"], 1);
  EXPECT_EQ(listed[0]["number"], 4);
  EXPECT_EQ(listed[1]["number"], 5);
  EXPECT_EQ(listed[1]["text"], "two");
  // Listing an unknown story gives an empty array, unlike footnote.delete, which reports the same
  // story as an error.
  EXPECT_EQ(n.run("footnote.list", R"({"story": 999})").value(), Value::array());
  // setText while the caret is in that note: the caret ends at the new text's end.
  ASSERT_TRUE(n.run("footnote.setText", fmt::format(R"({{"story": {}, "id": {}, "text": "second note"}})", n.story.value, second)));
  // The length of "second note" in bytes.
  EXPECT_EQ(n.sel().anchor, 11u);
  // goToReference: after the mark, no undo step, a new revision.
  const std::size_t steps = n.state().history.undo.size();
  const std::uint64_t revision = n.state().revision;
  const Value at = n.run("footnote.goToReference").value();
  // The mark starts at 6 and is three bytes long, so the position after it is 9.
  EXPECT_EQ(at["pos"], 9);
  EXPECT_FALSE(n.sel().cell);
  EXPECT_EQ(n.state().history.undo.size(), steps);
  // The revision moves even though the document text does not, so a changed revision does not
  // imply a new undo step.
  EXPECT_NE(n.state().revision, revision);
  EXPECT_EQ(n.run("footnote.goToReference").error().text(),
            "command `footnote.goToReference` is not available right now: the insertion point is not in footnote text");
  // Deleting the first note: a caret after its mark moves back three bytes.
  ASSERT_TRUE(n.run("footnote.delete", fmt::format(R"({{"story": {}, "id": {}}})", n.story.value, first)));
  // The caret stood at 9, and the three bytes of the first mark before it are gone.
  EXPECT_EQ(n.sel().anchor, 6u);
  EXPECT_EQ(n.text().notes.size(), 1u);
  struct Refusal {
    std::string params;
    const char* error;
  };
  // The id in `first` was valid until the deletion above, so it now names no footnote. That error
  // ends with the id, which is why the loop compares beginnings and not whole texts.
  const Refusal refusals[] = {
      {"{}", "invalid parameters for `footnote.delete`: missing story"},
      {fmt::format(R"({{"story": {}}})", n.story.value), "invalid parameters for `footnote.delete`: missing id"},
      {fmt::format(R"({{"story": {}, "id": {}}})", n.story.value, first), "invalid parameters for `footnote.delete`: no footnote "},
      {R"({"story": 999, "id": 1})", "no such story s999"},
  };
  for (const Refusal& r : refusals) {
    const base::Shared<doc::Document> before = n.state().doc;
    const CmdResult refused = n.run("footnote.delete", r.params);
    ASSERT_FALSE(refused) << r.params;
    EXPECT_TRUE(refused.error().text().starts_with(r.error)) << refused.error().text();
    EXPECT_TRUE(n.state().doc.same_object(before));
  }
  // Deleting the note whose text holds the caret leaves a caret where the reference was.
  Notes m("xy", 1);
  ASSERT_TRUE(m.run("footnote.insert", R"({"text": "n"})"));
  const std::uint64_t id = m.text().notes.at(0)->id;
  ASSERT_TRUE(m.run("footnote.delete", fmt::format(R"({{"story": {}, "id": {}}})", m.story.value, id)));
  // The cell address has to go along with the note, otherwise the selection would point into text
  // that no longer exists. Offset 1 is where the mark began.
  EXPECT_EQ(m.sel(), doc::TextSel::caret(m.story, 1));
  EXPECT_EQ(m.text().text(), "xy");
}

// Calls the helper directly with a deleted range from start to end. An offset at or before start
// stays, one inside the range moves to start, and one past it moves back by the range's length.
TEST(FollowDelete, MovesOffsetsPastTheStartBackNeverBeforeIt) {
  struct Case {
    std::size_t anchor, focus, start, end, anchor_after, focus_after;
  };
  // In the fourth case anchor 9 becomes 9 - (5 - 2) = 6, while focus 3 lies inside the range and
  // falls to 2. The last case has its end before its start and leaves both offsets alone.
  const Case cases[] = {{1, 1, 2, 5, 1, 1}, {2, 2, 2, 5, 2, 2}, {4, 4, 2, 5, 2, 2}, {9, 3, 2, 5, 6, 2}, {9, 9, 5, 2, 9, 9}};
  for (const Case& c : cases) {
    doc::TextSel t = doc::TextSel::caret(doc::StoryId{1}, c.anchor);
    t.focus = c.focus;
    doc::Selection s = doc::Selection::of_text(t);
    cmd::notes::follow_delete(s, doc::StoryId{1}, c.start, c.end);
    EXPECT_EQ(s.text->anchor, c.anchor_after);
    EXPECT_EQ(s.text->focus, c.focus_after);
  }
  // Another story, or text nested in a cell, is left alone.
  doc::TextSel nested = doc::TextSel::caret(doc::StoryId{1}, 9);
  // With a cell address set, 9 counts bytes in the note's own text, so a deletion in the
  // surrounding story must not shift it.
  nested.cell = doc::CellAddr::footnote(3);
  doc::Selection s = doc::Selection::of_text(nested);
  cmd::notes::follow_delete(s, doc::StoryId{1}, 0, 5);
  EXPECT_EQ(s.text->anchor, 9u);
  cmd::notes::follow_delete(s, doc::StoryId{2}, 0, 5);
  EXPECT_EQ(s.text->anchor, 9u);
}

// [SECTION] Endnotes

constexpr std::string_view k_end_mark = "\xEE\x80\x8F";  // U+E00F

// Builds the parameter text that names one endnote. Doubled braces are how fmt writes a single
// one, and the result ends in a closing brace, which the edit test relies on when it splices in
// another key.
std::string target_of(doc::StoryId story, std::uint64_t id) {
  return fmt::format(R"({{"story": {}, "id": {}}})", story.value, id);
}

TEST(EndnoteInsert, TheFirstMakesTheFrameOnANewLastPageAndUndoTakesItAllBack) {
  Notes n("Alpha beta", 0, 5);  // "Alpha" selected: it stays, the reference goes after it
  const std::size_t pages = n.state().doc->page_count();
  // A copy, so the comparison with the added page does not depend on the old document staying in
  // place.
  const doc::Page last = *n.state().doc->page(pages - 1);
  const base::Shared<doc::Document> before = n.state().doc;
  const Value first = n.run("endnote.insert", R"({"text": "First"})").value();
  // Refers to the document as it stands after the first insertion. The checks after the second
  // insertion read n.state() again, because a command may put another document in its place.
  const doc::Document& d = *n.state().doc;
  ASSERT_EQ(d.page_count(), pages + 1);
  const doc::Page& added = *d.page(pages);
  EXPECT_EQ(added.parent, last.parent);
  EXPECT_EQ(added.width, last.width);
  EXPECT_EQ(added.height, last.height);
  ASSERT_TRUE(first["frame"].is_number());
  const doc::Item* frame = d.item(doc::ItemId{first["frame"].get<std::uint64_t>()});
  ASSERT_NE(frame, nullptr);
  const geom::Rect m = added.margin_rect();
  // The frame fills the area inside the new page's margins.
  EXPECT_EQ(frame->bounds(), m);
  ASSERT_TRUE(d.endnote_story);
  EXPECT_EQ(n.text().text(), "Alpha" + std::string(k_end_mark) + " beta");
  // The mark goes in at 5, after the selected word, and the caret lands behind its three bytes.
  // The selection collapses even though its text is kept.
  EXPECT_EQ(n.sel().anchor, 8u);
  EXPECT_EQ(n.sel().focus, 8u);
  // The endnote story lists it under the heading.
  EXPECT_NE(d.story(*d.endnote_story)->text().find("First"), std::string::npos);
  // A second one adds no page and names no frame.
  const Value second = n.run("endnote.insert", R"({"text": "Second"})").value();
  EXPECT_TRUE(second["frame"].is_null());
  EXPECT_EQ(n.state().doc->page_count(), pages + 1);
  // Numbering order, continuing from startAt.
  ASSERT_TRUE(n.run("endnote.options", R"({"startAt": 3})"));
  const Value listed = n.run("endnote.list").value();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["number"], 3);
  EXPECT_EQ(listed[0]["text"], "First");
  EXPECT_EQ(listed[1]["number"], 4);
  // One undo step each: three undos give the document back as it was, page, frame and story gone.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(n.run("edit.undo"));
  // The steps are two insertions and one options change; listing adds none. Undo brings back the
  // same document object, not an equal copy.
  EXPECT_TRUE(n.state().doc.same_object(before));
}

// The insertion usually copies the last page's parent and size; here there is no page to copy
// from, so the new one has no parent.
TEST(EndnoteInsert, ADocumentWithoutPagesGetsItsFirstPage) {
  doc::Document d = kit::document("Empty", 0);
  ASSERT_EQ(d.page_count(), 0u);
  // An id past the document's next_id, chosen by hand because the story is put straight into the
  // map. No frame holds the story, which shows that the command needs just a text caret in it.
  const doc::StoryId id{d.next_id + 10};
  d.stories.make_mut().insert_or_assign(id, base::Shared<doc::Story>(doc::Story::with_text(id, "loose", {})));
  Notes n("unused");
  n.session.add_document(DocState(std::move(d)));
  // The new document has to be the active one by now, since the selection is set through active().
  // Offset 5 is the end of "loose".
  n.session.active()->selection = doc::Selection::of_text(doc::TextSel::caret(id, 5));
  const CmdResult r = n.run("endnote.insert", R"({"text": "x"})");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(n.state().doc->page_count(), 1u);
  EXPECT_FALSE(n.state().doc->page(0)->parent);
  EXPECT_TRUE((*r)["frame"].is_number());
}

TEST(EndnoteCommands, RefusalsEditDeleteAndOptions) {
  Notes n("abc", 1);
  // Inside footnote text, then in the endnote story itself.
  ASSERT_TRUE(n.run("footnote.insert"));
  EXPECT_EQ(n.run("endnote.insert").error().text(),
            "invalid parameters for `endnote.insert`: endnotes go in story text, not tables or footnotes");
  // Brings the caret back to the story text, just behind the footnote mark. The endnote mark is
  // therefore placed after the footnote's.
  ASSERT_TRUE(n.run("footnote.goToReference"));
  const Value made = n.run("endnote.insert", R"({"text": "old"})").value();
  const doc::StoryId endnote_story = *n.state().doc->endnote_story;
  n.session.active()->selection = doc::Selection::of_text(doc::TextSel::caret(endnote_story, 0));
  EXPECT_EQ(n.run("endnote.insert").error().text(),
            "invalid parameters for `endnote.insert`: the endnote frame lists the endnotes");
  const std::uint64_t id = made["id"].get<std::uint64_t>();
  // Edit: the text is replaced, the options' paragraph style taken.
  ASSERT_TRUE(n.run("endnote.options", R"({"paraStyle": "End"})"));
  // Inserting before the last character, the closing brace, turns the target text into an object
  // with a third key, "text".
  ASSERT_TRUE(n.run("endnote.edit", target_of(n.story, id).insert(target_of(n.story, id).size() - 1, R"(, "text": "new")")));
  EXPECT_EQ(n.run("endnote.list").value()[0]["text"], "new");
  struct Refusal {
    const char* command;
    std::string params;
    std::string error;
  };
  // These go through run() and not the scenario runner, so the unknown option key reaches the
  // command without the direct flag that the table needs.
  const Refusal refusals[] = {
      {"endnote.edit", "{}", "invalid parameters for `endnote`: `story` required"},
      {"endnote.delete", fmt::format(R"({{"story": {}}})", n.story.value), "invalid parameters for `endnote`: `id` required"},
      {"endnote.edit", target_of(doc::StoryId{999}, id), "invalid parameters for `endnote.edit`: no such story"},
      {"endnote.delete", target_of(n.story, id + 7), fmt::format("invalid parameters for `endnote.delete`: no endnote {}", id + 7)},
      {"endnote.options", R"({"color": 1})", "invalid parameters for `endnote.options`: unknown option color"},
  };
  for (const Refusal& r : refusals) {
    const base::Shared<doc::Document> before = n.state().doc;
    const CmdResult refused = n.run(r.command, r.params);
    ASSERT_FALSE(refused) << r.params;
    EXPECT_EQ(refused.error().text(), r.error);
    EXPECT_TRUE(n.state().doc.same_object(before));
  }
  // The current values again: no undo step.
  const std::size_t steps = n.state().history.undo.size();
  ASSERT_TRUE(n.run("endnote.options", R"({"paraStyle": "End"})"));
  EXPECT_EQ(n.state().history.undo.size(), steps);
  // Delete: the mark and the note go; a caret after the mark moves back.
  n.session.active()->selection = doc::Selection::of_text(doc::TextSel::caret(n.story, n.text().len()));
  // Measured before the deletion. The text is "a", two marks and "bc", or 9 bytes, and removing
  // the endnote mark brings the caret from 9 to 6 while the footnote mark stays.
  const std::size_t end = n.text().len();
  ASSERT_TRUE(n.run("endnote.delete", target_of(n.story, id)));
  EXPECT_EQ(n.text().text().find(k_end_mark), std::string::npos);
  EXPECT_EQ(n.sel().anchor, end - 3);
  EXPECT_EQ(n.run("endnote.list").value(), Value::array());
}

}  // namespace
}  // namespace vt::engine
