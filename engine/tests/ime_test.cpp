/*
 * Drives a session through input-method composition with a scripted type tool and checks the text,
 * undo history, command log and reported mutation that result. Marked text goes from the session
 * to the tool's script, whose returned actions begin, preview, commit or cancel an interaction on
 * the document. The tests share a fixture that opens a story with a given selection and selects
 * the tool, so `open` comes before anything that needs a document. Reported offsets refer to the
 * text as it stood before the composition, not to the text with the marked part shown.
 */
#include "base/json.h"

#include <gtest/gtest.h>

#include "engine/tests/tooling_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;

// [SECTION] The session's input-method entries

/// A type tool after the type tool's manner: marked text begins an interaction "Type" and previews
/// "text.insert"; empty marked text cancels it; a commit types through the interaction.
kit::ToolScript type_script() {
  // `composing` records whether an interaction is open, so each callback has to update it together
  // with the action it returns: a second Begin, or a Commit without a Begin, would follow from a
  // stale flag.
  kit::ToolScript s;
  s.on_preedit = [](kit::ToolState& t, std::string_view text, PreeditRange) {
    Actions out;
    if (text.empty()) {
      if (t.composing) out.emplace_back(action::Cancel{});
      t.composing = false;
      return out;
    }
    if (!t.composing) out.emplace_back(action::Begin{"Type"});
    // Sent for each change of the marked text. A later preview replaces the earlier one, so
    // marking one character and then two leaves two in the story, not three.
    out.emplace_back(action::Preview{"text.insert", Value{{"text", text}}});
    t.composing = true;
    return out;
  };
  s.on_commit = [](kit::ToolState& t, std::string_view text) {
    const Value params{{"text", ime_commit_text(text)}};
    // Without a composition there is no interaction to finish, so the text is inserted by a
    // command of its own.
    if (!t.composing) return Actions{action::Execute{"text.insert", params}};
    t.composing = false;
    // The last preview puts the final text in place of the marked text, and the commit then makes
    // it one undo step.
    return Actions{action::Preview{"text.insert", params}, action::Commit{}};
  };
  s.on_end = [](kit::ToolState& t) {
    // Ending keeps what was previewed, unlike empty marked text, which cancels it.
    t.composing = false;
    return Actions{action::Commit{}};
  };
  return s;
}

class ImeTest : public ::testing::Test {
 protected:
  static std::shared_ptr<kit::ScriptedTools> scripted() {
    auto tools = std::make_shared<kit::ScriptedTools>();
    tools->scripts.emplace("type", type_script());
    return tools;
  }

  std::shared_ptr<kit::Calls> calls_ = std::make_shared<kit::Calls>();
  std::shared_ptr<kit::ScriptedTools> tools_ = scripted();
  // Built from `tools_` and `calls_`, so it must stay declared after them: members are initialized
  // in the order of their declaration.
  Session session_{kit::tooling_registry(), kit::scripted_seams(tools_, calls_)};
  doc::StoryId story_;
  doc::ItemId frame_;
  // The document as `open` left it. Tests compare it by identity with the undo step, to show that
  // undo returns to the state before the composition.
  base::Shared<doc::Document> original_;

  /// Opens a story of `text` with the selection from `anchor` to `focus`, under the type tool.
  DocState& open(std::string_view text, std::size_t anchor, std::size_t focus) {
    kit::TextDocument t(text);
    // The ids are read before the document is moved out of `t`.
    story_ = t.story;
    frame_ = t.frame_1;
    session_.add_document(DocState(std::move(t.doc)));
    DocState& s = *session_.active();
    doc::TextSel sel = doc::TextSel::caret(story_, anchor);
    sel.focus = focus;
    sel.frame = frame_;
    // Nothing here checks the offsets, so a test can place the selection inside a character or
    // past the end.
    s.selection = doc::Selection::of_text(sel);
    original_ = s.doc;
    session_.set_tool("type");
    return s;
  }
  std::string text() const { return session_.active()->doc->story(story_)->text(); }
  kit::ToolState& type() const { return tools_->last("type"); }
};

TEST_F(ImeTest, WhileComposingTheContextIsTheStartOfTheInteraction) {
  const DocState& s = open("Alpha", 5, 5);
  std::vector<PreeditRange> ranges;
  // A copy of the scripted callback, taken before it is replaced, so that the wrapper below can
  // record the range and then call it.
  const auto on_preedit = type().on_preedit;
  type().on_preedit = [&](kit::ToolState& t, std::string_view text, PreeditRange range) {
    ranges.push_back(range);
    return on_preedit(t, text, range);
  };
  // The marked character is three bytes long, so the range 3 to 3 is a caret at its end.
  ASSERT_TRUE(session_.tool_preedit("\xE3\x81\x8B", std::pair<std::size_t, std::size_t>{3, 3}, ViewInfo{}));
  ASSERT_TRUE(session_.tool_preedit("\xE3\x81\x8B\xE3\x81\xAA", std::nullopt, ViewInfo{}));
  EXPECT_EQ(ranges, (std::vector<PreeditRange>{std::pair<std::size_t, std::size_t>{3, 3}, std::nullopt}));
  EXPECT_EQ(text(), "Alpha\xE3\x81\x8B\xE3\x81\xAA");
  EXPECT_TRUE(session_.tool_composing());

  const std::optional<ImeTextContext> c = session_.ime_text_context();
  ASSERT_TRUE(c);
  // The story already shows the marked characters, yet the context still gives the text and caret
  // from before them.
  EXPECT_EQ(c->text, "Alpha");
  EXPECT_EQ(c->anchor, 5u);
  EXPECT_EQ(c->focus, 5u);
  EXPECT_EQ(c->story, story_);
  EXPECT_FALSE(c->cell);
  EXPECT_EQ(c->document, (ImeDocument{s.uid, s.view_id}));
}

TEST_F(ImeTest, TheContextNeedsATextSelectionOnCharacterBoundaries) {
  EXPECT_FALSE(session_.ime_text_context()) << "no document";
  DocState& s = open("a\xC3\xA9", 2, 2);
  EXPECT_FALSE(session_.ime_text_context()) << "inside the é";
  // The text is three bytes long: 3, its end, is accepted below, and 4 is refused.
  s.selection.text->anchor = s.selection.text->focus = 4;
  EXPECT_FALSE(session_.ime_text_context()) << "beyond the text";
  s.selection.text->anchor = s.selection.text->focus = 3;
  ASSERT_TRUE(session_.ime_text_context());
  s.selection.text->story = doc::StoryId{999};
  EXPECT_FALSE(session_.ime_text_context()) << "no such story";
  s.selection.text.reset();
  EXPECT_FALSE(session_.ime_text_context()) << "no text selection";
  // Having no context is not an error for these two: the first answers no, and the second succeeds
  // without a mutation.
  EXPECT_EQ(session_.ime_deletion_changes_text(5, 5, false), false);
  EXPECT_EQ(session_.ime_delete_surrounding(5, 5, false), std::nullopt);

  // A footnote's text, addressed by its cell.
  const std::optional<std::uint64_t> note =
      s.doc.make_mut().story_mut(story_)->insert_note(1, "note", doc::ParaFormat{});
  ASSERT_TRUE(note);
  // With a cell set, the offset counts within the note's own text, so 2 is the middle of "note"
  // and not a place in the story.
  doc::TextSel in_note = doc::TextSel::caret(story_, 2);
  in_note.cell = doc::CellAddr::footnote(*note);
  s.selection.text = in_note;
  const std::optional<ImeTextContext> c = session_.ime_text_context();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->text, "note");
  EXPECT_EQ(c->cell, doc::CellAddr::footnote(*note));

  // Set by hand, so the tool claims a composition while the document has no interaction whose
  // start could be read.
  type().composing = true;
  EXPECT_FALSE(session_.ime_text_context()) << "composing, but no interaction to start from";
}

TEST_F(ImeTest, TheContextHoldsTheTextWithinItsReachOfTheSelectionOrOfAFocusPastIt) {
  struct Case {
    std::string text;
    std::size_t anchor, focus;
    std::uint64_t reach;
    std::size_t offset;
    std::string part;
  };
  // Seventy bytes, one per character, so offsets in these rows equal character counts.
  const std::string digits = "0123456789012345678901234567890123456789012345678901234567890123456789";
  const std::string wide = "字字字字字";
  // The selection is kept whole when it is no longer than the reach: 30 to 40 with reach 10 gives
  // 20 to 50. From 30 to 41 it is longer, so only the focus counts and 31 to 51 is given. In the
  // rows of three-byte characters, reach 4 around 6 gives 2 to 10, which widens outward to 0 to
  // 12.
  const Case cases[] = {
      {digits, 30, 40, 10, 20, digits.substr(20, 30)},  // a selection as long as the reach
      {digits, 30, 41, 10, 31, digits.substr(31, 20)},  // one longer: around the focus
      {digits, 41, 30, 10, 20, digits.substr(20, 20)},
      {digits, 5, 5, 10, 0, digits.substr(0, 15)},
      {digits, 65, 65, 10, 55, digits.substr(55)},
      {digits, 30, 30, 0, 30, ""},
      {digits, 30, 35, 0, 35, ""},
      {wide, 6, 6, 1, 3, "字字"},  // widened to whole characters
      {wide, 6, 6, 3, 3, "字字"},
      {wide, 6, 6, 4, 0, wide.substr(0, 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.anchor << " to " << c.focus << ", reach " << c.reach);
    open(c.text, c.anchor, c.focus);
    const std::optional<ImeTextContext> part = session_.ime_text_context(c.reach);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->text, c.part);
    EXPECT_EQ(part->offset, c.offset);
    // Everything else is the whole text's answer.
    std::optional<ImeTextContext> whole = session_.ime_text_context();
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->text, c.text);
    EXPECT_EQ(whole->offset, 0u);
    EXPECT_EQ(whole->length, c.text.size());
    // Once the two fields that depend on the reach are copied over, comparing the whole structs
    // covers the remaining ones, the full length included.
    whole->text = part->text;
    whole->offset = part->offset;
    EXPECT_EQ(*part, *whole);
  }
}

TEST_F(ImeTest, TheTextCopiedForTheContextDoesNotGrowWithTheStory) {
  constexpr std::uint64_t reach = 4000;
  std::vector<std::size_t> copied;
  for (const std::size_t size : {std::size_t{2000}, std::size_t{100'000}, std::size_t{1'000'000}}) {
    SCOPED_TRACE(size);
    std::string text;
    while (text.size() < size) text += "a字";
    // The text repeats in units of four bytes, so rounding down to a multiple of four puts the
    // offset on a character boundary, and at the same place in the pattern for each size.
    const std::size_t middle = text.size() / 2 - (text.size() / 2) % 4;
    for (const auto& [anchor, focus] : {std::pair{middle, middle}, std::pair{std::size_t{0}, middle}}) {
      open(text, anchor, focus);
      const std::optional<ImeTextContext> c = session_.ime_text_context(reach);
      ASSERT_TRUE(c);
      EXPECT_EQ(c->length, text.size());
      EXPECT_EQ(c->text, text.substr(c->offset, c->text.size()));
      // The smaller of focus and reach is subtracted, so a focus near the start gives 0 and does
      // not wrap.
      EXPECT_LE(c->offset, focus - std::min<std::size_t>(focus, reach));
      EXPECT_GE(c->offset + c->text.size(), std::min<std::size_t>(focus + reach, text.size()));
      // Two entries for each size, the caret first and then the selection from 0. Indexes 2 and 4
      // are therefore the carets of the two large stories, 3 and 5 their selections.
      copied.push_back(c->text.size());
    }
  }
  // The whole text of the smallest story; then the caret's and the focus's reach either side.
  EXPECT_EQ(copied[0], 2000u);
  EXPECT_EQ(copied[2], copied[4]);
  EXPECT_EQ(copied[3], copied[5]);
  // The spare four bytes allow for widening: an end inside a three-byte character moves out by at
  // most two bytes.
  EXPECT_LE(copied[2], 2 * reach + 4);
  EXPECT_LE(copied[3], 2 * reach + 4);
}

TEST_F(ImeTest, DeletingNothingRunsNoCommand) {
  open("Alpha", 2, 2);
  EXPECT_EQ(session_.ime_deletion_changes_text(0, 0, true), false);
  EXPECT_EQ(session_.ime_delete_surrounding(0, 0, true), std::nullopt);
  EXPECT_EQ(session_.ime_delete_surrounding(0, 0, false), std::nullopt);
  EXPECT_TRUE(session_.command_log.empty());
  EXPECT_TRUE(session_.active()->history.undo.empty());
  // The same caret with a count of one gives yes, so the answers above come from the zero counts
  // and not from a missing context.
  EXPECT_EQ(session_.ime_deletion_changes_text(1, 0, false), true);
}

TEST_F(ImeTest, DeleteSurroundingClearsTheMarkedTextAndReportsTheChange) {
  const DocState& s = open("Alpha beta", 5, 5);
  ASSERT_TRUE(session_.tool_preedit("xyz", std::nullopt, ViewInfo{}));
  const ImeResult m = session_.ime_delete_surrounding(2, 1, false);
  // The result has two layers: the outer one tells whether the call succeeded, the inner one
  // whether there is a mutation to report.
  ASSERT_TRUE(m);
  ASSERT_TRUE(*m);
  // Two characters before 5 are bytes 3 to 5 and one after is 5 to 6, so the length falls from 10
  // to 7 and the caret lands on 3. The marked "xyz" appears in none of these numbers.
  EXPECT_EQ(**m, (ImeMutation{std::nullopt, "", {s.uid, s.view_id}, story_, {5, 5}, {3, 3}, 10, 7, {3, 5}, {5, 6}}));
  EXPECT_EQ(text(), "Alpbeta");
  EXPECT_FALSE(session_.tool_composing());
  EXPECT_FALSE(session_.active()->interaction);
  ASSERT_EQ(session_.active()->history.undo.size(), 1u);
  EXPECT_TRUE(session_.active()->history.undo.back().doc.same_object(original_));
  ASSERT_EQ(session_.command_log.size(), 1u);
  EXPECT_EQ(session_.command_log[0].params, (Value{{"before", 2}, {"after", 1}, {"bytes", false}}));
}

TEST_F(ImeTest, AToolStillComposingAfterClearingIsEndedBeforeTheDeletionRuns) {
  open("Alpha beta", 5, 5);
  ASSERT_TRUE(session_.tool_preedit("x", std::nullopt, ViewInfo{}));
  // This callback ignores the empty marked text and leaves `composing` set, which makes the
  // session fall back on ending the tool.
  type().on_preedit = [](kit::ToolState&, std::string_view, PreeditRange) { return Actions{}; };
  // Drops the call that marked "x", so the list compared below starts with the clearing.
  type().calls.clear();
  ASSERT_TRUE(session_.ime_delete_surrounding(1, 0, false));
  EXPECT_EQ(type().calls, (std::vector<std::string>{"preedit:", "end"}));
  EXPECT_FALSE(session_.tool_composing());
  ASSERT_FALSE(session_.command_log.empty());
  // Only the last entry is checked, since the script's end commits the interaction before the
  // deletion runs.
  EXPECT_EQ(session_.command_log.back().id, "text.deleteSurrounding");
}

TEST_F(ImeTest, ACommitAfterDeleteIsOneCommandAndOneUndoStep) {
  const DocState& s = open("Alpha beta", 5, 5);
  ASSERT_TRUE(session_.tool_preedit("\xE3\x81\x8B", std::nullopt, ViewInfo{}));
  const ImeResult m = session_.ime_commit_after_delete("\xE6\x97\xA5\r", ViewInfo{}, 1, 0, false);
  ASSERT_TRUE(m);
  ASSERT_TRUE(*m);
  // One byte goes and four come in, three for the character and one for the line feed made from
  // the carriage return: 10 becomes 13, and the caret moves from 4 to 8.
  EXPECT_EQ(**m, (ImeMutation{std::nullopt, "\xE6\x97\xA5\n", {s.uid, s.view_id}, story_, {5, 5}, {8, 8}, 10, 13,
                              {4, 5}, {5, 5}}));
  EXPECT_EQ(text(), "Alph\xE6\x97\xA5\n beta");
  ASSERT_EQ(session_.active()->history.undo.size(), 1u);
  EXPECT_TRUE(session_.active()->history.undo.back().doc.same_object(original_));
  ASSERT_EQ(session_.command_log.size(), 1u);
  // The deletion and the typed text travel in one command, with the text already converted under
  // "commit".
  EXPECT_EQ(session_.command_log[0],
            (CommandCall{"text.deleteSurrounding",
                         Value{{"before", 1}, {"after", 0}, {"bytes", false}, {"commit", "\xE6\x97\xA5\n"}}}));
}

TEST_F(ImeTest, ACommitAfterDeletingNothingIsAPlainCommit) {
  open("Alpha", 5, 5);
  ASSERT_TRUE(session_.tool_preedit("x", std::nullopt, ViewInfo{}));
  const ImeResult m = session_.ime_commit_after_delete("y", ViewInfo{}, 0, 0, true);
  ASSERT_TRUE(m && *m);
  EXPECT_EQ((*m)->inserted, "y");
  EXPECT_EQ(text(), "Alphay");
  // With nothing to delete, the log names the insertion and not the deletion command. The earlier
  // preview of "x" leaves no entry.
  EXPECT_EQ(session_.command_log, (std::vector<CommandCall>{{"text.insert", Value{{"text", "y"}}}}));
}

TEST_F(ImeTest, ACommitOverASelectionReportsTheSelectionBeforeTheComposition) {
  const DocState& s = open("Alpha beta", 1, 4);
  ASSERT_TRUE(session_.tool_preedit("x", std::nullopt, ViewInfo{}));
  EXPECT_EQ(text(), "Axa beta");
  const ImeResult m = session_.ime_commit("y\x01", ViewInfo{});
  ASSERT_TRUE(m && *m);
  // The length goes from 10 to 8: three selected bytes are replaced by one. Both deleted ranges
  // are empty and sit at the ends of the selection, because text replaced by typing is not counted
  // as deleted around it.
  EXPECT_EQ(**m, (ImeMutation{std::nullopt, "y", {s.uid, s.view_id}, story_, {1, 4}, {2, 2}, 10, 8, {1, 1}, {4, 4}}));
  EXPECT_EQ(text(), "Aya beta");
  ASSERT_EQ(session_.active()->history.undo.size(), 1u);
  EXPECT_EQ(session_.active()->history.undo.back().label, "Type");
}

TEST_F(ImeTest, AMutationNeedsTheSameTextBeforeAndAfter) {
  open("Alpha", 5, 5);
  const std::optional<ImeTextContext> before = session_.ime_text_context();
  ASSERT_TRUE(before);
  EXPECT_TRUE(session_.ime_mutation_from_states(*before, {5, 5}, {5, 5}, "x"));
  ImeTextContext other = *before;
  other.document.first += 1;
  EXPECT_FALSE(session_.ime_mutation_from_states(other, {5, 5}, {5, 5}, "x"));
  // Starts again from the good context, so each refusal is caused by a single changed field.
  other = *before;
  other.cell = doc::CellAddr{1, 0, 0};
  EXPECT_FALSE(session_.ime_mutation_from_states(other, {5, 5}, {5, 5}, "x"));
  EXPECT_FALSE(session_.ime_mutation_from_command(*before, Value{{"deletedBefore", {1}}}, "x"));
  // Comes last because the checks above need the session to have a current text context.
  session_.active()->selection.text.reset();
  EXPECT_FALSE(session_.ime_mutation_from_states(*before, {5, 5}, {5, 5}, "x"));
}

TEST_F(ImeTest, AFailedPreeditLeavesNoHalfShownComposition) {
  struct Case {
    Actions on_clear;
    std::string error;
  };
  // The session answers a failed preedit by sending empty marked text. If that clearing succeeds,
  // the first error is returned; if it fails as well, its own error is returned instead.
  const Case cases[] = {
      {{action::Cancel{}}, "unknown command `no.such`"},
      {{action::Execute{"gone.too", Value::object()}}, "unknown command `gone.too`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    open("Alpha", 5, 5);
    type().calls.clear();
    type().on_preedit = [&](kit::ToolState& t, std::string_view text, PreeditRange) {
      if (text.empty()) {
        t.composing = false;
        return c.on_clear;
      }
      t.composing = true;
      return Actions{action::Begin{"Type"}, action::Preview{"no.such", Value::object()}};
    };
    EXPECT_EQ(session_.tool_preedit("x", std::nullopt, ViewInfo{}).error().text(), c.error);
    EXPECT_EQ(type().calls, (std::vector<std::string>{"preedit:x", "preedit:"}));
    EXPECT_FALSE(session_.tool_composing());
  }
}

TEST_F(ImeTest, EndingWithoutADocumentMakesTheToolAfresh) {
  session_.set_tool("type");
  for (const bool typing : {false, true}) {
    SCOPED_TRACE(typing);
    // Taken again in each pass, since the pass before it has replaced the tool.
    kit::ToolState& old = type();
    old.composing = true;
    ASSERT_TRUE(typing ? session_.end_preedit_without_typing() : session_.end_composition());
    EXPECT_FALSE(old.alive);
    // The old tool is dropped without being asked to end, as there is no document for its actions
    // to run on.
    EXPECT_TRUE(old.calls.empty());
    EXPECT_FALSE(session_.tool_composing());
    EXPECT_EQ(session_.tool_id(), "type");
  }
  // Counted before the extra call, to show that a tool which is not composing is kept and not
  // replaced.
  const std::size_t made = tools_->count("type");
  EXPECT_TRUE(session_.end_composition()) << "nothing to end";
  EXPECT_EQ(tools_->count("type"), made);
}

TEST_F(ImeTest, APressEndsTheCompositionAndStopsWhenThatFails) {
  open("Alpha", 5, 5);
  ASSERT_TRUE(session_.tool_preedit("x", std::nullopt, ViewInfo{}));
  PointerEvent press;
  ASSERT_TRUE(session_.pointer(press, ViewInfo{}));
  EXPECT_EQ(type().calls, (std::vector<std::string>{"preedit:x", "end", "pointer"}));
  // Index 1 is the context of the "end" call, the second in the list above.
  EXPECT_EQ(type().contexts[1].zoom, 1.0) << "ended with the default view";
  // The marked text stays in the story because the script commits when it is ended.
  EXPECT_EQ(text(), "Alphax");
  EXPECT_EQ(session_.active()->history.undo.size(), 1u);

  ASSERT_TRUE(session_.tool_preedit("y", std::nullopt, ViewInfo{}));
  // Makes the ending itself fail. The press then returns that error and never reaches the tool's
  // pointer handling.
  type().on_end = [](kit::ToolState&) { return Actions{action::Execute{"no.such", Value::object()}}; };
  EXPECT_EQ(session_.pointer(press, ViewInfo{}).error().text(), "unknown command `no.such`");
  EXPECT_EQ(type().calls.back(), "end") << "the tool was not asked after the failure";
}

}  // namespace
}  // namespace vt::engine
