// The Story, Notes, Conditional Text and Track Changes panels: the split point from characters to
// bytes against a reference, the change label's excerpt, the condition toggle, and each panel on
// the panel kit over a real session (the note commands are the stand-ins of fake_notes.h).

#include <gtest/gtest.h>
#include <imgui.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app-ui/app/app.h"
#include "app-ui/panels/conditions.h"
#include "app-ui/panels/interactive/track_changes.h"
#include "app-ui/panels/notes.h"
#include "app-ui/kit/panel_query.h"
#include "app-ui/panels/story.h"
#include "app-ui/panels/tests/fake_notes.h"
#include "app-ui/tests/panel_kit.h"
#include "base/utf8.h"
#include "doc/document.h"
#include "doc/mark_records.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/access.h"

namespace vt::app_ui::panels {
namespace {

using Json = base::json::Value;

std::string utf8_of(const std::vector<char32_t>& cps) {
  std::string out;
  for (const char32_t c : cps) base::utf8::encode(c, out);
  return out;
}

// [SECTION] Pure pieces

TEST(NotesSplitPoint, CharactersBecomeBytesOnScalarBoundaries) {
  const std::string text = "a\u00e9\U0001F600z";  // 1 + 2 + 4 + 1 bytes
  struct Case {
    int cursor, start, end;
    std::optional<std::size_t> at;
  };
  // The positions are in characters and the answers in bytes: caret 2 is after "a" and "é", 1 + 2
  // = 3 bytes, and caret 3 adds the four bytes of the emoji to make 7. Both ends give nothing, as
  // one half would be empty, and so do a range and positions outside the text.
  for (const Case& c : {Case{2, 2, 2, 3}, Case{1, 1, 1, 1}, Case{3, 3, 3, 7}, Case{0, 0, 0, std::nullopt},
                        Case{4, 4, 4, std::nullopt}, Case{9, 9, 9, std::nullopt}, Case{2, 1, 3, std::nullopt},
                        Case{-1, -1, -1, std::nullopt}})
    EXPECT_EQ(notes::split_at(text, {c.cursor, c.start, c.end}), c.at) << c.cursor << " " << c.start << "-" << c.end;
  // A character index past the end stops at the text's length, here 8 bytes, so the result can be
  // used as an offset without a further check.
  EXPECT_EQ(notes::byte_of_char(text, 100), text.size());
}

// The split point equals the byte length of the text's first `caret` code points, as a language
// indexing strings by character cuts them; none at either end or over a range.
RC_GTEST_PROP(NotesSplitPoint, MatchesCharacterIndexing, ()) {
  // The ranges give each UTF-8 length a fair share, where one wide range would yield mostly
  // four-byte characters. The gap from 0xD800 to 0xDFFF leaves out the surrogates, which have no
  // valid UTF-8 form, and zero is left out too.
  const auto cps = *rc::gen::container<std::vector<char32_t>>(rc::gen::oneOf(
      rc::gen::inRange<char32_t>(1, 0x80), rc::gen::inRange<char32_t>(0x80, 0x800),
      rc::gen::inRange<char32_t>(0x800, 0xD800), rc::gen::inRange<char32_t>(0xE000, 0x10000),
      rc::gen::inRange<char32_t>(0x10000, 0x110000)));
  const std::string text = utf8_of(cps);
  // The upper bound is exclusive, so the caret runs from 0 to one past the text's length. This
  // covers both ends as well as a position outside the text.
  const int caret = *rc::gen::inRange(0, int(cps.size()) + 2);
  // The caret may be one beyond the end, so the cut is held to the vector's size. Without that the
  // iterator would run past the last element.
  const std::vector<char32_t> head(cps.begin(), cps.begin() + std::min<std::size_t>(std::size_t(caret), cps.size()));
  const std::optional<std::size_t> expected =
      caret > 0 && std::size_t(caret) < cps.size() ? std::optional(utf8_of(head).size()) : std::nullopt;
  RC_ASSERT(notes::split_at(text, {caret, caret, caret}) == expected);
  // The same caret with a one-character range before it must give no split point. The caret has to
  // be above 0 for such a range to exist.
  if (caret > 0) RC_ASSERT(!notes::split_at(text, {caret, caret - 1, caret}));
}

TEST(TrackChangesLabel, FortyCharactersAndPilcrows) {
  struct Case {
    std::string text, shown;
  };
  const std::string forty_e(40 * 2, 'x');
  std::string accents;
  // Forty-one two-byte characters make 82 bytes, and the excerpt must keep 40 characters, or 80
  // bytes. A limit counted in bytes would keep only 20 of them.
  for (int i = 0; i < 41; ++i) accents += "\u00e9";
  std::string forty_accents;
  for (int i = 0; i < 40; ++i) forty_accents += "\u00e9";
  // A line end turns into a pilcrow and counts as one character. With 39 letters and two line
  // ends, the first pilcrow is the fortieth character and the second is cut off. No ellipsis is
  // added to a shortened text.
  for (const Case& c : {Case{"", ""}, Case{"end\n", "end\u00b6"}, Case{"a\nb\n", "a\u00b6b\u00b6"},
                        Case{std::string(40, 'a'), std::string(40, 'a')}, Case{std::string(41, 'a'), std::string(40, 'a')},
                        Case{accents, forty_accents}, Case{std::string(39, 'a') + "\n\n", std::string(39, 'a') + "\u00b6"},
                        Case{"\U0001F600\U0001F600", "\U0001F600\U0001F600"}})
    EXPECT_EQ(interactive::change_excerpt(c.text), c.shown) << c.text;
  EXPECT_EQ(interactive::k_change_chars, 40u);
}

TEST(ConditionRules, TheToggleAndTheAppliedNames) {
  // The second argument lists the names already applied. The answer switches the condition off if
  // its name is among them and on otherwise, and the other applied names play no part.
  EXPECT_EQ(conditions::toggle("Draft", {}), (Json{{"name", "Draft"}, {"on", true}}));
  EXPECT_EQ(conditions::toggle("Draft", {"Print", "Draft"}), (Json{{"name", "Draft"}, {"on", false}}));
  EXPECT_EQ(conditions::toggle("Draft", {"draft"}), (Json{{"name", "Draft"}, {"on", true}})) << "names match exactly";
  EXPECT_EQ(conditions::applied_names(*base::json::parse(R"({"chars": {"conditions": ["A", 3, null, "B"]}})")),
            (std::vector<std::string>{"A", "B"}));
  // Each of these has the wrong shape at a different depth: nothing there, a null, a string in
  // place of the list, and an array as the root. All of them must read as no conditions.
  for (const char* none : {R"({})", R"({"chars": null})", R"({"chars": {"conditions": "A"}})", R"([1])"})
    EXPECT_TRUE(conditions::applied_names(*base::json::parse(none)).empty()) << none;
}

TEST(StoryRules, WhatTheOptionsShow) {
  struct Case {
    const char* attrs;
    story::Shown shown;
  };
  // The box needs a real true, so the number 1 leaves it unchecked. The size needs a number, so
  // "12" gives no size. The two are read separately, and a bad value in one does not spoil the
  // other.
  for (const Case& c : {Case{R"({"storyOptions": {"opticalMargin": true, "opticalMarginSize": 18}})", {true, 18.0}},
                        Case{R"({"storyOptions": {"opticalMargin": 1, "opticalMarginSize": 12.5}})", {false, 12.5}},
                        Case{R"({"storyOptions": {"opticalMargin": false, "opticalMarginSize": "12"}})", {false, std::nullopt}},
                        Case{R"({"storyOptions": null})", {}}, Case{R"({})", {}}})
    EXPECT_EQ(story::shown(*base::json::parse(c.attrs)), c.shown) << c.attrs;
  EXPECT_EQ(story::k_min_size, 0.1);
  EXPECT_EQ(story::k_max_size, 1296.0);
}

// [SECTION] Flows on the panel kit

std::vector<kit::Ran> edits(kit::PanelKit& k) {
  std::vector<kit::Ran> out;
  // The panels read the selection's attributes through a command as well, and it is left out here.
  // The log is emptied by the call, so each check sees only what happened since the last one.
  for (kit::Ran& r : k.take_runs())
    if (r.id != "type.selectionAttrs") out.push_back(std::move(r));
  return out;
}

std::optional<ui::access::Node> node(kit::PanelKit& k, std::string_view label) {
  // Gives a copy of the first node with the label, so that its selected state can be read, which a
  // rectangle from the kit's own search does not offer. Labels that are plain text are found this
  // way too.
  for (const ui::access::Node& n : ui::access::nodes(k.harness.tk))
    if (n.label == label) return n;
  return std::nullopt;
}

/// A text frame holding "Hello world" with the caret at its end, and `show` drawn.
void with_text(kit::PanelKit& k, std::function<void(VellumtroveApp&, ui::Area&)> show) {
  k.open_swatch_document();
  (void)k.text_frame({36, 36, 436, 236}, "Hello world");
  // The body is kept by the kit and called on later frames, after this function has returned.
  // `show` is therefore captured by value, while the kit is captured by reference because the test
  // owns it.
  k.body([&k, show](ui::Area& area) {
    ImGui::SetCursorScreenPos({10, 10});
    show(k.app, area);
  });
  k.step(2);
  (void)k.take_runs();
}

// Needs an active document with a text selection, as both are dereferenced. Tests that clear the
// selection have to read the story's id first.
std::uint64_t caret_story(kit::PanelKit& k) { return k.app.session.active()->selection.text->story.value; }

std::size_t undo_depth(kit::PanelKit& k) { return k.app.session.active()->history.undo.size(); }

TEST(StoryPanel, TheBoxAndSizeSetTheStoryOptions) {
  kit::PanelKit k;
  with_text(k, story::show);
  ASSERT_TRUE(k.click("Optical Margin Alignment"));
  std::vector<kit::Ran> runs = edits(k);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "story.options");
  // Only the option that changed is sent, so the size is not overwritten by ticking the box.
  EXPECT_EQ(runs[0].params, (Json{{"opticalMargin", true}}));
  ASSERT_TRUE(runs[0].outcome) << runs[0].outcome.error();
  k.step(2);
  ASSERT_TRUE(k.enter("Optical Margin Size", "18"));
  runs = edits(k);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].params, (Json{{"opticalMarginSize", 18.0}}));
  const Json attrs = *k.app.session.execute("type.selectionAttrs", Json::object());
  EXPECT_EQ(story::shown(attrs), (story::Shown{true, 18.0})) << "read back from the engine";
  ASSERT_TRUE(k.enter("Optical Margin Size", "5000"));
  runs = edits(k);
  ASSERT_EQ(runs.size(), 1u);
  // The typed 5000 is brought down to the upper limit of 1296 before it is sent, so the command
  // succeeds where the raw value would lie outside the range.
  EXPECT_EQ(runs[0].params, (Json{{"opticalMarginSize", 1296.0}})) << "kept within the engine's range";
  ASSERT_TRUE(runs[0].outcome);
}

TEST(StoryPanel, WithoutADocumentNothingRuns) {
  kit::PanelKit k;
  k.body([&k](ui::Area& area) { story::show(k.app, area); });
  k.step(2);
  // The click must find the box, so the panel is still drawn without a document. What is missing
  // is the command, not the control.
  ASSERT_TRUE(k.click("Optical Margin Alignment"));
  EXPECT_TRUE(edits(k).empty());
}

struct NotesPanel : ::testing::Test {
  kit::PanelKit k{kit::notes::registry()};
  void SetUp() override {
    // The held notes and the refusal live outside the kit, so they would carry over from one test
    // to the next. They are reset before the first frame lists them.
    kit::notes::held().clear();
    kit::notes::refusal().reset();
    with_text(k, notes::show);
  }
  std::vector<kit::Ran> note_runs() {
    std::vector<kit::Ran> out;
    // The panel lists the notes to draw itself, and those calls are not what the tests count.
    for (kit::Ran& r : k.take_runs())
      if (r.id != "note.list") out.push_back(std::move(r));
    return out;
  }
  /// Clicks into the note field named `text`, puts the caret after `chars` characters.
  void caret_in(const std::string& text, int chars) {
    // The click gives the field focus but leaves the caret where it landed, so Home sets a known
    // start. Each arrow press then moves one character, whatever its length in bytes. A failed
    // ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(k.click(text));
    k.key("Home");
    for (int i = 0; i < chars; ++i) k.key("ArrowRight");
  }
};

TEST_F(NotesPanel, NewNoteAtCursorTrimsClearsAndNeedsText) {
  ASSERT_NE(node(k, "No notes in this document."), std::nullopt);
  ASSERT_TRUE(k.click("Note text"));
  k.type("   ");
  k.step(2);
  ASSERT_NE(node(k, "New Note at Cursor"), std::nullopt);
  ASSERT_TRUE(k.click("New Note at Cursor"));
  EXPECT_TRUE(note_runs().empty()) << "only blanks";
  ASSERT_TRUE(k.click("Note text"));
  k.type(" Check this ");
  k.step(2);
  // The id has to be read before the selection is cleared, since it is taken from the selection.
  // It is needed later to put the caret back.
  const std::uint64_t story = caret_story(k);
  // Without a text cursor the button stays inert.
  k.app.session.state(0)->selection = doc::Selection{};
  k.step(2);
  ASSERT_TRUE(k.click("New Note at Cursor"));
  EXPECT_TRUE(note_runs().empty()) << "no text cursor";
  ASSERT_TRUE(k.app.run("text.select", Json{{"story", story}, {"anchor", 5}, {"focus", 5}}));
  (void)k.take_runs();
  k.step(2);
  ASSERT_TRUE(k.click("New Note at Cursor"));
  const std::vector<kit::Ran> runs = note_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "note.new");
  // The text was typed with a blank at either end, and the command gets it trimmed. The field kept
  // its text through the inert click without a cursor, so it did not have to be typed again.
  EXPECT_EQ(runs[0].params, (Json{{"text", "Check this"}}));
  ASSERT_EQ(kit::notes::held().size(), 1u);
  k.step(2);
  EXPECT_EQ(node(k, "No notes in this document."), std::nullopt);
  ASSERT_NE(node(k, "Check this"), std::nullopt) << "the note's own field";
  // The field was cleared: pressing again sends nothing.
  ASSERT_TRUE(k.click("New Note at Cursor"));
  EXPECT_TRUE(note_runs().empty());
}

TEST_F(NotesPanel, AFailedNewNoteKeepsTheTextAndSaysNotes) {
  ASSERT_TRUE(k.click("Note text"));
  k.type("Keep me");
  k.step(2);
  // A refusal answers one command only. That is why the second press below succeeds without
  // anything being reset in between.
  kit::notes::refusal() = "the story is locked";
  ASSERT_TRUE(k.click("New Note at Cursor"));
  std::vector<kit::Ran> runs = note_runs();
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_FALSE(runs[0].outcome);
  EXPECT_EQ(k.app.state.status, "Notes: " + runs[0].outcome.error());
  EXPECT_TRUE(kit::notes::held().empty());
  // Pressing again without typing shows that the field was not cleared by the failure. It is
  // emptied only once a note has been made.
  ASSERT_TRUE(k.click("New Note at Cursor"));
  runs = note_runs();
  ASSERT_EQ(runs.size(), 1u) << "the text was kept";
  EXPECT_EQ(runs[0].params, (Json{{"text", "Keep me"}}));
  ASSERT_TRUE(runs[0].outcome);
}

TEST_F(NotesPanel, AFailedSplitSaysNotes) {
  const std::uint64_t s = caret_story(k);
  // The members are the story, the note's id, its offset in the story, the author and the text.
  // Notes placed here appear on the panel after the next frames list them.
  kit::notes::held() = {{s, 1, 0, "", "abc"}};
  k.step(2);
  caret_in("abc", 1);
  k.step(1);
  kit::notes::refusal() = "the note is gone";
  ASSERT_TRUE(k.click("Split Note"));
  const std::vector<kit::Ran> runs = note_runs();
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_FALSE(runs[0].outcome);
  EXPECT_EQ(k.app.state.status, "Notes: " + runs[0].outcome.error());
}

TEST_F(NotesPanel, EachButtonSendsItsCommand) {
  const std::uint64_t s = caret_story(k);
  // The ids 4 and 9 differ from the positions in the list, so a command that sent the row's number
  // in place of the id would fail. The first text mixes characters of one, two and four bytes.
  kit::notes::held() = {{s, 4, 2, "Ann", "a\u00e9\U0001F600z"}, {s, 9, 6, "", "second"}};
  k.step(2);
  ASSERT_NE(node(k, "Ann"), std::nullopt) << "the author";
  ASSERT_EQ(k.find_all("Go To").size(), 2u);
  k.click(kit::centre(k.find_all("Go To")[0]));
  std::vector<kit::Ran> runs = note_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "text.select");
  // Going to a note selects its marker in the story. The marker takes three bytes there, so the
  // range from offset 2 ends at 5.
  EXPECT_EQ(runs[0].params, (Json{{"story", s}, {"anchor", 2}, {"focus", 5}}));
  // Split Note is inert without a caret in the field.
  k.click(kit::centre(k.find_all("Split Note")[0]));
  EXPECT_TRUE(note_runs().empty());
  caret_in("a\u00e9\U0001F600z", 2);
  k.step(1);
  k.click(kit::centre(k.find_all("Split Note")[0]));
  runs = note_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "note.split");
  EXPECT_EQ(runs[0].params, (Json{{"story", s}, {"id", 4}, {"at", 3}})) << "after 'a' and 'é': byte 3";
  ASSERT_TRUE(runs[0].outcome) << runs[0].outcome.error();
  // The split leaves the first half under id 4 and puts the new note right after it. The note with
  // id 9 moves to the third place, which is why its button is taken by index 2 below.
  ASSERT_EQ(kit::notes::held().size(), 3u);
  EXPECT_EQ(kit::notes::held()[0].text, "a\u00e9");
  k.step(2);
  ASSERT_EQ(k.find_all("Convert to Text").size(), 3u);
  k.click(kit::centre(k.find_all("Convert to Text")[2]));
  runs = note_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].params, (Json{{"story", s}, {"id", 9}}));
  EXPECT_EQ(runs[0].id, "note.convertToText");
  k.step(2);
  k.click(kit::centre(k.find_all("Delete")[0]));
  runs = note_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "note.delete");
  EXPECT_EQ(runs[0].params, (Json{{"story", s}, {"id", 4}}));
}

TEST_F(NotesPanel, ACaretAtEitherEndOrARangeDisablesSplit) {
  const std::uint64_t s = caret_story(k);
  kit::notes::held() = {{s, 1, 0, "", "abc"}};
  k.step(2);
  // At 0 the first half would be empty and at 3, the length of "abc", the second half would be.
  // The button is still found and clicked in both cases, but it sends nothing.
  for (const int at : {0, 3}) {
    caret_in("abc", at);
    k.step(1);
    ASSERT_TRUE(k.click("Split Note"));
    EXPECT_TRUE(note_runs().empty()) << at;
  }
  caret_in("abc", 1);
  // Shift with the arrow extends the selection from character 1 to 2. The caret itself then stands
  // at a place that would be allowed, so only the range can be what stops the split.
  k.key("ArrowRight", ui::Modifiers{.shift = true});
  k.step(1);
  ASSERT_TRUE(k.click("Split Note"));
  EXPECT_TRUE(note_runs().empty()) << "a selected range";
}

TEST_F(NotesPanel, TwoNotesKeepSeparateCarets) {
  const std::uint64_t s = caret_story(k);
  kit::notes::held() = {{s, 1, 0, "", "first note"}, {s, 2, 9, "", "second note"}};
  k.step(2);
  // The two carets are set to different places, 2 and 4, so a single position shared by all fields
  // would give the wrong byte in one of the splits.
  caret_in("first note", 2);
  caret_in("second note", 4);
  k.step(1);
  // The first field is no longer the toolkit's active one, yet it splits where its caret was left.
  k.click(kit::centre(k.find_all("Split Note")[0]));
  std::vector<kit::Ran> runs = note_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].params, (Json{{"story", s}, {"id", 1}, {"at", 2}}));
  k.step(2);
  // The split put a new note between the two: the second's caret follows its id, not its place.
  k.click(kit::centre(k.find_all("Split Note")[2]));
  runs = note_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].params, (Json{{"story", s}, {"id", 2}, {"at", 4}}));
}

// The stand-ins and the engine's rows give the same answers to the same calls: the same fields,
// the same ids and offsets, the same split byte and the same refusals.
TEST(NotesContract, TheStandInsAnswerAsTheEngine) {
  kit::notes::held().clear();
  kit::notes::refusal().reset();
  kit::PanelKit fake{kit::notes::registry()};
  kit::PanelKit real;
  with_text(fake, notes::show);
  with_text(real, notes::show);
  const std::uint64_t s = caret_story(real);
  // The calls below carry one story id and go to both sessions. If the two documents numbered
  // their stories differently, each difference found later would be a false one.
  ASSERT_EQ(caret_story(fake), s);
  // The order matters, since each call works on what the earlier ones left. The first makes note
  // 1, the split makes note 2 from it, and the conversion and the last deletion use up both. The
  // lists in between compare the state as well as the answers.
  const std::vector<std::pair<std::string, Json>> calls = {
      {"note.new", Json{{"text", "a\u00e9\U0001F600z"}}},
      {"note.list", Json::object()},
      // Byte 2 falls inside "é": both move back to byte 1.
      {"note.split", Json{{"story", s}, {"id", 1}, {"at", 2}}},
      {"note.list", Json::object()},
      {"note.split", Json{{"story", s}, {"id", 1}, {"at", 0}}},
      {"note.split", Json{{"story", s}, {"id", 2}, {"at", 99}}},
      {"note.split", Json{{"story", s}, {"id", 1}}},
      {"note.split", Json{{"id", 1}, {"at", 1}}},
      {"note.delete", Json{{"story", s}, {"id", 9}}},
      {"note.convertToText", Json{{"story", s}, {"id", 2}}},
      {"note.list", Json::object()},
      {"note.delete", Json{{"story", s}, {"id", 1}}},
      {"note.list", Json::object()},
  };
  for (const auto& [id, params] : calls) {
    SCOPED_TRACE(id + " " + params.dump());
    const engine::CmdResult a = fake.app.session.execute(id, params);
    const engine::CmdResult b = real.app.session.execute(id, params);
    ASSERT_EQ(a.has_value(), b.has_value()) << (a ? b.error().text() : a.error().text());
    if (a) EXPECT_EQ(*a, *b);
    else EXPECT_EQ(a.error().text(), b.error().text());
  }
  // Note 2 was converted and note 1 deleted, so the engine's story must hold no notes at the end.
  EXPECT_TRUE(real.app.session.active()->doc->story(doc::StoryId{s})->editorial.empty());
}

// The panel's own flow once on the engine's notes: made at the cursor, split where the caret
// stands in the note's field, converted back to text.
TEST(NotesOnTheEngine, NewSplitAndConvertReachTheDocument) {
  kit::PanelKit k;
  with_text(k, notes::show);
  const doc::StoryId story{caret_story(k)};
  // The lambda goes through the active document on every call and does not keep a reference. After
  // an edit it therefore shows the new state and not the one from before.
  const auto notes_of = [&] { return k.app.session.active()->doc->story(story)->editorial; };
  ASSERT_NE(node(k, "No notes in this document."), std::nullopt);
  ASSERT_TRUE(k.click("Note text"));
  k.type("first half");
  k.step(2);
  ASSERT_TRUE(k.click("New Note at Cursor"));
  k.step(2);
  ASSERT_EQ(notes_of().size(), 1u);
  EXPECT_EQ(notes_of()[0]->text, "first half");
  ASSERT_NE(node(k, "first half"), std::nullopt) << "listed from the document";
  ASSERT_TRUE(k.click("first half"));
  k.key("Home");
  // Five steps from the start put the caret right behind "first". The blank after it belongs to
  // the second half, and the split must not trim it.
  for (int i = 0; i < 5; ++i) k.key("ArrowRight");
  k.step(1);
  ASSERT_TRUE(k.click("Split Note"));
  k.step(2);
  ASSERT_EQ(notes_of().size(), 2u);
  EXPECT_EQ(notes_of()[0]->text, "first");
  EXPECT_EQ(notes_of()[1]->text, " half");
  k.click(kit::centre(k.find_all("Convert to Text")[1]));
  k.step(2);
  EXPECT_EQ(notes_of().size(), 1u);
  // The first 11 bytes are "Hello world". After them comes the three-byte marker of the note that
  // is left, and then the converted text with its leading blank.
  EXPECT_EQ(k.app.session.active()->doc->story(story)->text().substr(11), "\xEE\x80\x90 half");
}

TEST(NotesEmpty, WithoutTheNoteCommandsThePanelIsEmpty) {
  static const engine::Registry without = [] {
    std::vector<engine::CommandSpec> specs;
    // The registry is a copy of the engine's with the note commands taken out, and everything else
    // stays. The panel must therefore cope with an unknown list command while the document and the
    // text frame work as usual.
    for (const engine::CommandSpec& spec : engine::command_registry().specs())
      if (!spec.id.starts_with("note.")) specs.push_back(spec);
    return engine::Registry(std::move(specs));
  }();
  kit::PanelKit k{without};  // "note.list" is unknown
  with_text(k, notes::show);
  // Even the message for an empty document must be absent: having no notes and having no note
  // commands are different states.
  EXPECT_TRUE(k.names().empty());
  EXPECT_FALSE(k.find("New Note at Cursor"));
  EXPECT_EQ(node(k, "No notes in this document."), std::nullopt);
}

struct ConditionsPanel : ::testing::Test {
  kit::PanelKit k;
  void SetUp() override { with_text(k, conditions::show); }
  void make(const std::string& name) {
    ASSERT_TRUE(k.click("New condition name"));
    k.type(name);
    // The frame between typing and pressing lets the panel take in the typed name. The helper does
    // not check what was sent, as a test may expect a refusal or nothing at all.
    k.step(1);
    ASSERT_TRUE(k.click("New"));
  }
  std::vector<doc::Condition> list() { return k.app.session.active()->doc->conditions; }
};

TEST_F(ConditionsPanel, NewTrimsClearsAndReportsFailures) {
  ASSERT_NE(node(k, "No conditions. Create one, then select text and click it to apply."), std::nullopt);
  make("   ");
  EXPECT_TRUE(edits(k).empty()) << "blanks do nothing";
  make(" Draft ");
  std::vector<kit::Ran> runs = edits(k);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "condition.new");
  EXPECT_EQ(runs[0].params, (Json{{"name", "Draft"}}));
  ASSERT_TRUE(runs[0].outcome) << runs[0].outcome.error();
  ASSERT_EQ(list().size(), 1u);
  k.step(2);
  EXPECT_EQ(node(k, "No conditions. Create one, then select text and click it to apply."), std::nullopt);
  // The button is pressed without typing, so the field's content alone decides. A name left over
  // from the first success would be sent again here and refused as a duplicate.
  ASSERT_TRUE(k.click("New"));
  EXPECT_TRUE(edits(k).empty()) << "the name was cleared after success";
  make("Draft");
  runs = edits(k);
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_FALSE(runs[0].outcome) << "a second condition of the same name";
  EXPECT_EQ(k.app.state.status, "Conditional Text: " + runs[0].outcome.error());
  // Here the field must behave the other way: after a refusal the name stays, and the same press
  // sends it once more.
  ASSERT_TRUE(k.click("New"));
  runs = edits(k);
  ASSERT_EQ(runs.size(), 1u) << "the refused name was kept";
  EXPECT_EQ(runs[0].params, (Json{{"name", "Draft"}}));
}

TEST_F(ConditionsPanel, ClickingANameTogglesItOnTheSelectionInOneUndoStep) {
  make("Draft");
  (void)edits(k);
  // The story's id comes from the selection, so it is read before the selection is cleared in the
  // next step.
  const std::uint64_t s = caret_story(k);
  // Without selected text only the status says so.
  k.app.session.state(0)->selection = doc::Selection{};
  k.step(2);
  ASSERT_TRUE(k.click("Draft"));
  EXPECT_TRUE(edits(k).empty());
  EXPECT_EQ(k.app.state.status, "Select text to apply a condition");
  EXPECT_EQ(node(k, "Remove Conditions from Selection"), std::nullopt);
  // Offsets 0 to 5 cover "Hello", so the condition goes on part of the text and the rest stays
  // free of it.
  ASSERT_TRUE(k.app.run("text.select", Json{{"story", s}, {"anchor", 0}, {"focus", 5}}));
  (void)k.take_runs();
  k.step(2);
  const std::size_t depth = undo_depth(k);
  ASSERT_TRUE(k.click("Draft"));
  std::vector<kit::Ran> runs = edits(k);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].params, (Json{{"name", "Draft"}, {"on", true}}));
  ASSERT_TRUE(runs[0].outcome) << runs[0].outcome.error();
  // The depth was read just before the click. One more entry means that applying the condition can
  // be taken back with a single undo.
  EXPECT_EQ(undo_depth(k), depth + 1);
  k.step(2);
  ASSERT_NE(node(k, "Draft"), std::nullopt);
  EXPECT_EQ(node(k, "Draft")->selected, true) << "the check mark read back";
  ASSERT_NE(node(k, "Remove Conditions from Selection"), std::nullopt);
  ASSERT_TRUE(k.click("Draft"));
  runs = edits(k);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].params, (Json{{"name", "Draft"}, {"on", false}}));
  // The undo brings back the condition that the second click took off. Without it the selection
  // would have none, and the button to remove conditions would not be there to press.
  ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
  (void)k.take_runs();
  k.step(2);
  ASSERT_TRUE(k.click("Remove Conditions from Selection"));
  runs = edits(k);
  ASSERT_EQ(runs.size(), 1u);
  // A null name together with `only` asks for no condition to be left on the selection, so the
  // button does not have to name those applied.
  EXPECT_EQ(runs[0].params, (Json{{"name", nullptr}, {"only", true}}));
  ASSERT_TRUE(runs[0].outcome) << runs[0].outcome.error();
  k.step(2);
  EXPECT_EQ(node(k, "Remove Conditions from Selection"), std::nullopt);
}

TEST_F(ConditionsPanel, TheEyeAndTheMenuDelete) {
  make("Draft");
  (void)edits(k);
  k.step(2);
  ASSERT_TRUE(k.click("Show / hide text with this condition"));
  std::vector<kit::Ran> runs = edits(k);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "condition.options");
  // The eye sends the opposite of the condition's present state. The document is checked after it,
  // and the next frames are needed before the second press can send true.
  EXPECT_EQ(runs[0].params, (Json{{"name", "Draft"}, {"visible", false}}));
  ASSERT_FALSE(list().front().visible);
  k.step(2);
  ASSERT_TRUE(k.click("Show / hide text with this condition"));
  runs = edits(k);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].params, (Json{{"name", "Draft"}, {"visible", true}}));
  // The right button opens the menu on the name, where the left one would toggle the condition.
  ASSERT_TRUE(k.click("Draft", 1));
  k.step(2);
  ASSERT_TRUE(k.click("Delete Condition"));
  runs = edits(k);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "condition.delete");
  EXPECT_EQ(runs[0].params, (Json{{"name", "Draft"}}));
  EXPECT_TRUE(list().empty());
}

struct TrackChangesPanel : ::testing::Test {
  kit::PanelKit k;
  void SetUp() override { with_text(k, interactive::track_changes); }
  // Leaves out the panel's own query for the list, so the counts cover only what the buttons and
  // labels sent.
  std::vector<kit::Ran> change_runs() {
    std::vector<kit::Ran> out;
    for (kit::Ran& r : k.take_runs())
      if (r.id != "changes.list") out.push_back(std::move(r));
    return out;
  }
};

TEST_F(TrackChangesPanel, TrackingListingAcceptingAndRejecting) {
  ASSERT_NE(node(k, "No changes."), std::nullopt);
  ASSERT_TRUE(k.click("Track Changes in All Stories"));
  std::vector<kit::Ran> runs = change_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "changes.track");
  EXPECT_EQ(runs[0].params, (Json{{"on", true}}));
  ASSERT_TRUE(runs[0].outcome) << runs[0].outcome.error();
  // The inserted text is 46 characters long with its line end. The label keeps the first 40, so it
  // shows neither the last five letters nor a pilcrow.
  ASSERT_TRUE(k.app.run("text.insert", Json{{"text", std::string(45, 'x') + "\n"}}));
  (void)k.take_runs();
  k.step(2);
  const std::string label = "Added \u201c" + std::string(40, 'x') + "\u201d";
  ASSERT_NE(node(k, label), std::nullopt);
  // The offsets are taken from the engine's answer, so the checks on the sent commands do not
  // depend on where the insertion happened to land.
  const Json change = (*k.app.session.execute("changes.list", Json::object()))[0];
  ASSERT_TRUE(k.click(label));
  runs = change_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "text.select");
  EXPECT_EQ(runs[0].params, (Json{{"story", change["story"]}, {"anchor", change["start"]}, {"focus", change["end"]}}));
  k.step(2);
  ASSERT_TRUE(k.click("Reject"));
  runs = change_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "changes.reject");
  EXPECT_EQ(runs[0].params, (Json{{"story", change["story"]}, {"start", change["start"]}}));
  ASSERT_TRUE(runs[0].outcome) << runs[0].outcome.error();
  k.step(2);
  ASSERT_NE(node(k, "No changes."), std::nullopt);
  // Rejecting removed the only change, and then there would be nothing to accept. The undo
  // restores it, and the frames after it let the panel list it again.
  ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
  (void)k.take_runs();
  k.step(2);
  ASSERT_TRUE(k.click("Accept All"));
  runs = change_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "changes.acceptAll");
  EXPECT_EQ(runs[0].params, Json::object());
}

// The list is kept across frames: an idle frame asks nothing, and an edit, its undo and a switch
// to another document each ask once and show the new list; back on the first document, its list
// is shown again.
TEST_F(TrackChangesPanel, TheListIsAskedAgainOnlyWhenTheDocumentChanges) {
  // Counts the queries that had to be asked anew during the given frames. It is a difference
  // between two readings, so queries made before the call do not matter.
  const auto asks = [&](int frames) {
    const std::uint64_t before = query_stats(k.harness.tk).misses;
    k.step(frames);
    return query_stats(k.harness.tk).misses - before;
  };
  const std::string one = "Added \u201c1\u201d";
  const std::string two = "Added \u201c12\u201d";
  ASSERT_TRUE(k.app.run("changes.track", Json{{"on", true}}));
  ASSERT_TRUE(k.app.run("text.insert", Json{{"text", "1"}}));
  EXPECT_EQ(asks(1), 1u);
  EXPECT_EQ(asks(4), 0u) << "idle frames keep the list";
  ASSERT_NE(node(k, one), std::nullopt);
  ASSERT_TRUE(k.app.run("text.insert", Json{{"text", "2"}}));
  EXPECT_EQ(asks(3), 1u) << "an edit asks once";
  EXPECT_NE(node(k, two), std::nullopt);
  ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
  // The text is back to an earlier state, but the list is asked for again all the same, and the
  // label must go from 12 back to 1.
  EXPECT_EQ(asks(3), 1u) << "an undo asks once";
  EXPECT_NE(node(k, one), std::nullopt);
  EXPECT_EQ(node(k, two), std::nullopt);
  // The index is kept before the second document opens and becomes the active one, as it is the
  // only way back to the first.
  const std::size_t first = *k.app.session.active_index();
  k.open_swatch_document();
  EXPECT_EQ(asks(3), 1u) << "another document asks once";
  EXPECT_NE(node(k, "No changes."), std::nullopt);
  k.app.session.set_active(first);
  // The first document did not change while the other was active, so returning to it costs no
  // query. An answer kept for one document only would have been replaced by now.
  EXPECT_EQ(asks(3), 0u) << "the first document's unchanged list is still kept";
  EXPECT_NE(node(k, one), std::nullopt);
}

TEST_F(TrackChangesPanel, ADeletedParagraphEndIsAStruckPilcrow) {
  ASSERT_TRUE(k.app.run("changes.track", Json{{"on", true}}));
  const std::uint64_t s = caret_story(k);
  ASSERT_TRUE(k.app.run("text.insert", Json{{"text", "\nNext"}}));
  // Accepting makes the inserted paragraph plain text. The deletion that follows is then the only
  // tracked change, and it acts on settled text.
  ASSERT_TRUE(k.app.run("changes.acceptAll", Json::object()));
  // The story began as the 11 characters of "Hello world", so the inserted line end lies from 11
  // to 12. Only the paragraph's end is deleted, and "Next" stays.
  ASSERT_TRUE(k.app.run("text.select", Json{{"story", s}, {"anchor", 11}, {"focus", 12}}));
  ASSERT_TRUE(k.app.run("text.delete", Json::object()));
  (void)k.take_runs();
  k.step(2);
  EXPECT_NE(node(k, "Deleted \u201c\u00b6\u201d"), std::nullopt) << [&] {
    std::string all;
    for (const std::string& n : k.names()) all += n + " | ";
    return all;
  }();
}

TEST_F(TrackChangesPanel, FiftyChangesScrollAndTheAllButtonsStayVisible) {
  const std::uint64_t s = caret_story(k);
  // This text goes in before tracking is turned on, so it adds no change of its own to the fifty
  // deletions.
  ASSERT_TRUE(k.app.run("text.insert", Json{{"text", std::string(100, 'a')}}));
  ASSERT_TRUE(k.app.run("changes.track", Json{{"on", true}}));
  // Every other character deleted: tracked deletions keep their text, so the offsets stay.
  for (int i = 0; i < 50; ++i) {
    // The added letters begin at offset 11. The first deletion covers 11 to 12 and the last 109 to
    // 110. Leaving a letter between them keeps neighbouring deletions from forming one long
    // change.
    ASSERT_TRUE(k.app.run("text.select", Json{{"story", s}, {"anchor", 11 + 2 * i}, {"focus", 12 + 2 * i}}));
    ASSERT_TRUE(k.app.run("text.delete", Json::object()));
  }
  ASSERT_EQ(k.app.session.execute("changes.list", Json::object())->size(), 50u);
  (void)k.take_runs();
  k.step(2);
  const std::vector<ui::Rect> rejects = k.find_all("Reject");
  ASSERT_FALSE(rejects.empty());
  EXPECT_LT(rejects.size(), 50u) << "rows outside the 260-point area are not drawn";
  const std::optional<ui::Rect> all = k.find("Accept All");
  ASSERT_TRUE(all);
  // The bound is the panel's top at 10, the list's height and an allowance for the rows above and
  // below it. If the list grew with its fifty rows, the button would be pushed far past this.
  EXPECT_LT(all->max.y, 10 + 30 + interactive::k_list_height + 60) << "below the list, inside the window";
  // The rows are found in drawing order, so the last Reject button is the lowest one drawn. The
  // button for all changes must start below it and not overlap the list.
  EXPECT_GT(all->min.y, rejects.back().max.y);
}

}  // namespace
}  // namespace vt::app_ui::panels
