/*
 * Checks how character formatting commands act on the current selection: a range, a caret or whole
 * frames. A test puts text on a StoryStage, sets the selection, runs commands against the session,
 * then reads back the overrides on the characters, the format pending for typing, and the undo
 * history. Since the commands work on whatever is selected, each selection has to be set before
 * the command that it is meant for. The size and fill check and the flag reader are called
 * directly instead. The bold and italic tests take their expected faces from fc-list, so they need
 * fontconfig and DejaVu Sans on the machine.
 */
#include "base/json.h"
#include "engine/cmd/text/format.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "color/swatch.h"
#include "doc/document.h"
#include "engine/cmd/text/story.h"
#include "engine/tests/families/text_kit.h"

namespace vt::engine::cmd::text {
namespace {
using kit::json_of;

// Every swatch gets the same red, because the tests tell swatches apart by name alone.
void add_swatch(doc::Document& d, std::string name) {
  d.swatches_mut().push_back(color::Swatch::color(std::move(name), color::Color::rgb(1.0f, 0.0f, 0.0f)));
}

// Reads the override of the character that starts at `at`, not the one before it. Its accessors
// give null where the character has no override of its own, so tests compare with nullptr before
// or instead of dereferencing. The result is a reference: read it before the next command changes
// the story.
const doc::CharAttrs& over_at(const StoryStage& stage, std::size_t at) { return stage.text().format_after(at).over; }

// The three cases of a caret: a non-empty paragraph (the session only), an empty paragraph with a
// return of its own (its return and the session), and an empty story (its run only).
TEST(TypeChar, ACaretInAWordRecordsThePendingFormatAndChangesNoDocument) {
  StoryStage stage("abc def");
  stage.change([](doc::Document& d) { add_swatch(d, "Red"); });
  stage.select(2, 2);
  // Kept to compare identity later: an edit that produced an equal but new document would still
  // fail the test.
  const auto before = stage.state().doc;
  const std::uint64_t revision = stage.state().revision;
  // Pending changes add up over the commands. The fill goes from null to Red, so the later value
  // has to replace the recorded clear; tracking ends as null. That is why `cleared` holds tracking
  // alone at the end, while size 30 survives from the first command.
  const auto ran = stage(R"(type.char {"attrs": {"size": 30}, "$expect": {"result": null}}
type.selectionAttrs {"$expect": {"at": {"/chars/size": 30.0, "/selectedText": ""}}}
type.char {"fill": null}
type.char {"fill": "Red", "tracking": null})");
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_TRUE(stage.state().doc.same_object(before));
  EXPECT_EQ(stage.state().revision, revision);
  EXPECT_EQ(stage.state().history.undo.size(), 0u);
  const TypingFormat* pending = typing_format(stage.session);
  ASSERT_NE(pending, nullptr);
  EXPECT_EQ(*pending->attrs.size(), 30.0);
  EXPECT_EQ(*pending->attrs.fill(), "Red");
  EXPECT_EQ(pending->cleared, std::vector<std::string>{"tracking"});
  // Where the next text goes it takes the pending format; the characters around keep theirs.
  auto typed = effective_char_format(stage.session, {std::nullopt, stage.story, 2, 2});
  ASSERT_TRUE(typed);
  EXPECT_EQ(*typed->over.size(), 30.0);
  // Characters 1 and 2 are the ones on either side of the caret at 2.
  EXPECT_EQ(over_at(stage, 1).size(), nullptr);
  EXPECT_EQ(over_at(stage, 2).size(), nullptr);
}

TEST(TypeChar, AnEmptyParagraphGetsItsReturnFormattedAndThePendingFormat) {
  // The returns are characters 2, 3 and 6, and the text is 7 long. Offset 3 is thus the empty
  // second paragraph, whose own return is character 3, while offset 7 is the empty paragraph after
  // the last return.
  StoryStage stage("ab\n\ncd\n");
  stage.select(3, 3);
  const auto before = stage.state().doc;
  const auto ran = stage(R"(type.char {"size": 30})");
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(*over_at(stage, 3).size(), 30.0);
  // The neighbours are the first paragraph's return at 2 and the `c` at 4; formatting either would
  // mean the command reached outside the empty paragraph.
  EXPECT_EQ(over_at(stage, 2).size(), nullptr);
  EXPECT_EQ(over_at(stage, 4).size(), nullptr);
  ASSERT_NE(typing_format(stage.session), nullptr);
  EXPECT_EQ(*typing_format(stage.session)->attrs.size(), 30.0);
  EXPECT_EQ(stage.state().history.undo.size(), 1u);
  // Undo puts the old document back and drops the pending format.
  ASSERT_TRUE(stage(R"(edit.undo {})"));
  EXPECT_TRUE(stage.state().doc.same_object(before));
  EXPECT_EQ(stage.session.typing_format, nullptr);
  // The story's last paragraph, empty after its return, has no return of its own: recorded only.
  stage.select(7, 7);
  const auto last = stage.state().doc;
  ASSERT_TRUE(stage(R"(type.char {"size": 20})"));
  EXPECT_TRUE(stage.state().doc.same_object(last));
  ASSERT_NE(typing_format(stage.session), nullptr);
}

TEST(TypeChar, AnEmptyStoryHasItsRunFormattedAndNothingPending) {
  StoryStage stage("");
  stage.select(0, 0);
  ASSERT_TRUE(stage(R"(type.char {"size": 30, "fontFamily": "Source Sans 3"})"));
  const std::vector<doc::CharRun> runs = stage.text().runs();
  // A story without text still has one run, which is where its format is kept.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(*runs[0].format.over.size(), 30.0);
  EXPECT_EQ(*runs[0].format.over.font_family(), "Source Sans 3");
  // The run already carries the format, so recording it in the session too would hold it twice.
  EXPECT_EQ(stage.session.typing_format, nullptr);
  EXPECT_EQ(stage.state().history.undo.size(), 1u);
  // A frame selected with its story empty formats the run the same way.
  ASSERT_TRUE(stage(R"(edit.undo {})"));
  stage.state().selection = doc::Selection::of_items({stage.frame});
  // Size 31 differs from the 30 used above, so a leftover of the undone command can't pass for
  // this one's result.
  ASSERT_TRUE(stage(R"(type.char {"size": 31})"));
  EXPECT_EQ(*stage.text().runs()[0].format.over.size(), 31.0);
  EXPECT_EQ(stage.session.typing_format, nullptr);
}

// Whichever way a caret recorded the format, the next typed character carries it and its
// neighbours keep theirs.
TEST(TypeChar, TextTypedAfterEachCaretCaseTakesTheRecordedFormat) {
  struct Case {
    std::string_view text;
    std::size_t at;
  };
  for (const Case c : {Case{"abc def", 2}, Case{"ab\n\ncd\n", 3}, Case{"", 0}}) {
    SCOPED_TRACE(c.text);
    StoryStage stage(c.text);
    stage.select(c.at, c.at);
    // The format command comes first and the caret stays put between the two, so the inserted
    // character has to pick up the format from wherever it was recorded: session, return or empty
    // run.
    const auto ran = stage(R"(type.char {"size": 30}
text.insert {"text": "x"})");
    ASSERT_TRUE(ran) << ran.error();
    ASSERT_EQ(stage.text().text().substr(c.at, 1), "x");
    EXPECT_EQ(*over_at(stage, c.at).size(), 30.0);
    // At offset 0 there is no character before the typed one.
    if (c.at > 0) {
      EXPECT_EQ(over_at(stage, c.at - 1).size(), nullptr);
    }
    // After the insertion the old next character sits at `c.at + 1`. In "ab\n\ncd\n" that is the
    // empty paragraph's return, which the command formatted on purpose, so a return is skipped; in
    // the empty story there is nothing there at all.
    if (c.at + 1 < stage.text().text().size() && stage.text().text()[c.at + 1] != '\n') {
      EXPECT_EQ(over_at(stage, c.at + 1).size(), nullptr);
    }
    // Undoing the typing leaves the formatted state, not the typed text.
    ASSERT_TRUE(stage(R"(edit.undo {})"));
    EXPECT_EQ(stage.text().text(), c.text);
  }
}

TEST(TypeChar, RangesAndFramesFormatTheirRunsAndNullClears) {
  StoryStage stage("one two three\nfour");
  stage.change([](doc::Document& d) { add_swatch(d, "Red"); });
  stage.select(8, 4);  // backwards: "two "
  // With `attrs` present the attributes beside it are not applied: character 4 ends with size 14,
  // not 99.
  ASSERT_TRUE(stage(R"(type.char {"attrs": {"size": 14, "fill": "Red"}, "size": 99})"));
  EXPECT_EQ(over_at(stage, 3).size(), nullptr);
  EXPECT_EQ(*over_at(stage, 4).size(), 14.0);
  EXPECT_EQ(*over_at(stage, 7).fill(), "Red");
  EXPECT_EQ(over_at(stage, 8).size(), nullptr);
  // The same without "attrs"; then null takes the fill away and keeps the size.
  stage.select(4, 6);
  // Only characters 4 and 5 are selected now, so the clear has to split the earlier run: 6 keeps
  // its Red.
  ASSERT_TRUE(stage(R"(type.char {"size": 16}
type.char {"fill": null})"));
  EXPECT_EQ(*over_at(stage, 4).size(), 16.0);
  EXPECT_EQ(over_at(stage, 4).fill(), nullptr);
  EXPECT_EQ(*over_at(stage, 6).fill(), "Red");
  // A selected frame formats its whole story, every paragraph; underline and all caps only set.
  stage.state().selection = doc::Selection::of_items({stage.frame});
  ASSERT_TRUE(stage(R"(type.underline {}
type.underline {}
type.allCaps {})"));
  // The second paragraph starts at 14, so 0 and 5 test the first paragraph and 15 the second.
  // Character 5 also lies in the part formatted earlier.
  for (std::size_t at : {0u, 5u, 15u}) {
    EXPECT_EQ(*over_at(stage, at).underline(), true) << at;
    EXPECT_EQ(*over_at(stage, at).capitalization(), doc::Capitalization::all_caps) << at;
  }
  // A value that is not an object sets nothing.
  const std::vector<doc::CharRun> before = stage.text().runs();
  // The command still succeeds; the runs are compared whole to show that nothing changed.
  ASSERT_TRUE(stage(R"(type.char {"attrs": [1, 2]})"));
  EXPECT_EQ(stage.text().runs(), before);
}

TEST(ValidateCharFill, SizesAtBothEndsAndTheFillsSwatch) {
  doc::Document d = kit::document("Sizes");
  add_swatch(d, "Red");
  struct Case {
    double size;
    bool ok;
  };
  // Both limits are allowed values, and the sizes just outside them are refused. NaN needs its own
  // case because every ordered comparison with it is false, so a test for "too small or too large"
  // alone would let it through.
  const Case cases[] = {{k_min_char_size, true},  {k_max_char_size, true}, {0.09999999, false},
                        {1296.0001, false},       {12, true},              {-12, false},
                        {std::nan(""), false}};
  for (const Case& c : cases) {
    doc::CharAttrs a;
    a.set_size(c.size);
    // The last argument is the command name that the error text quotes, as the messages below
    // show.
    EXPECT_EQ(validate_char_fill(d, a, "find.change").has_value(), c.ok) << c.size;
  }
  // The table uses the constants themselves, so these lines pin their values: a changed limit
  // would otherwise go unnoticed there.
  EXPECT_EQ(k_min_char_size, 0.1);
  EXPECT_EQ(k_max_char_size, 1296.0);
  doc::CharAttrs a;
  a.set_size(2000.0);
  EXPECT_EQ(validate_char_fill(d, a, "find.change").error().text(),
            "invalid parameters for `find.change`: size 2000: 0.1 to 1296 pt");
  // Only the fill names a swatch that must exist.
  doc::CharAttrs colours;
  colours.set_stroke("Nope").set_underline_color("Nope").set_strikethrough_color("Nope").set_fill("Red");
  EXPECT_TRUE(validate_char_fill(d, colours, "type.char"));
  // Differs from Red in case and by a trailing space. The lookup has to refuse it, yet the message
  // still suggests the near match.
  colours.set_fill("red ");
  EXPECT_EQ(validate_char_fill(d, colours, "style.character.create").error().text(),
            "invalid parameters for `style.character.create`: fill: no swatch named `red ` (did you mean `Red`?); "
            "create one with `swatch.create` and use its returned name");
}

TEST(CharFlagOn, ReadsTheFirstCharactersOwnOverride) {
  StoryStage stage("abcd");
  stage.change([&](doc::Document& d) {
    // Character 0 has kenten on, character 1 has it explicitly off and warichu on, and characters
    // 2 and 3 have neither.
    doc::Story& s = *d.story_mut(stage.story);
    s.format_chars(0, 1, [](doc::CharFormat& f) { f.over.set_kenten(true); });
    s.format_chars(1, 2, [](doc::CharFormat& f) { f.over.set_kenten(false).set_warichu(true); });
  });
  struct Case {
    std::size_t anchor, focus;
    CharFlag flag;
    bool on;
  };
  // A range reads its first character in text order, so 4 to 0 reads character 0 just as 0 to 4
  // does. A caret reads the character before it: at 1 kenten is on from character 0, although
  // character 1 has it off, and at 2 warichu comes from character 1.
  const Case cases[] = {
      {0, 4, CharFlag::kenten, true},  {1, 4, CharFlag::kenten, false}, {1, 1, CharFlag::kenten, true},
      {2, 2, CharFlag::warichu, true}, {3, 3, CharFlag::kenten, false}, {4, 0, CharFlag::kenten, true},
      {0, 4, CharFlag::tate_chu_yoko, false},
  };
  for (const Case& c : cases) {
    stage.select(c.anchor, c.focus);
    EXPECT_EQ(char_flag_on(stage.session, c.flag), c.on) << c.anchor << ".." << c.focus;
  }
  // With nothing selected there is no character to read, and the flag counts as off.
  stage.state().selection = {};
  EXPECT_FALSE(char_flag_on(stage.session, CharFlag::kenten));
}

// [SECTION] Style linking against fontconfig's reading of DejaVu Sans

/// One face of DejaVu Sans as fc-list describes it: its style names, slant, weight and width.
struct OracleFace {
  std::vector<std::string> names;
  // A value missing from the fc-list line stays 0. For slant that means upright; a weight of 0
  // matches neither weight that linked_face looks for.
  int slant = 0, weight = 0, width = 0;
};

// Builds the expected faces from one fc-list line each. A line such as `DejaVu
// Sans:style=Bold:slant=0:weight=200:width=100` splits at the colons into five fields, and the
// four after the family are read as key and value. If the command prints nothing, the list is
// empty.
std::vector<OracleFace> dejavu_sans_faces() {
  std::vector<OracleFace> out;
  const auto split = [](std::string_view text, char by) {
    std::vector<std::string> parts;
    for (std::size_t at = 0;;) {
      const std::size_t next = text.find(by, at);
      // For the last part `next` is npos, so the count is huge and substr cuts it at the end of
      // the text. Empty text gives one empty part, so the result always has a front.
      parts.emplace_back(text.substr(at, next - at));
      if (next == std::string_view::npos) return parts;
      at = next + 1;
    }
  };
  for (const std::string& line : test_tools::lines_of(
           kit::command_output("fc-list 'DejaVu Sans' family style slant weight width 2>/dev/null"))) {
    const std::vector<std::string> fields = split(line, ':');
    // The family field may list several names separated by commas. Only the first counts, and it
    // must match exactly, so a family that merely begins with the same words is dropped.
    if (fields.size() != 5 || split(fields[0], ',').front() != "DejaVu Sans") continue;
    OracleFace f;
    for (const std::string& field : fields) {
      const std::size_t eq = field.find('=');
      // The family field has no `=` and is passed over here.
      if (eq == std::string::npos) continue;
      const std::string key = field.substr(0, eq), value = field.substr(eq + 1);
      if (key == "style") f.names = split(value, ',');
      if (key == "slant") f.slant = std::stoi(value);
      if (key == "weight") f.weight = std::stoi(value);
      if (key == "width") f.width = std::stoi(value);
    }
    out.push_back(std::move(f));
  }
  return out;
}

// A face can carry several style names, and any one of them identifies it. The comparison is
// exact, including case.
bool named(const OracleFace& f, std::string_view name) {
  return std::ranges::find(f.names, name) != f.names.end();
}

/// The face style linking should reach from `from`: the same width, the wanted slant, and
/// fontconfig's bold (200) or regular (80) weight.
const OracleFace* linked_face(const std::vector<OracleFace>& faces, std::string_view from, bool bold, bool italic) {
  // The starting face supplies only its width; its own weight and slant don't matter, since the
  // caller states the ones wanted. Null means that the style name is unknown or that no face fits,
  // so callers assert before using the result.
  const auto start = std::ranges::find_if(faces, [&](const OracleFace& f) { return named(f, from); });
  if (start == faces.end()) return nullptr;
  for (const OracleFace& f : faces)
    if (f.width == start->width && (f.slant > 0) == italic && f.weight == (bold ? 200 : 80)) return &f;
  return nullptr;
}

TEST(LinkStyle, StepsThroughDejaVuSansAsFontconfigReadsIt) {
  const std::vector<OracleFace> faces = dejavu_sans_faces();
  // Eight is two widths by two weights by two slants, the faces that the steps below move between.
  ASSERT_GE(faces.size(), 8u) << "fc-list knows DejaVu Sans and its condensed faces";
  StoryStage stage("Sample text");
  stage.select(0, 6);
  ASSERT_TRUE(stage(R"(type.char {"fontFamily": "DejaVu Sans", "fontStyle": "Book"})"));
  struct Step {
    const char* command;
    bool bold, italic;  // the state after the step
  };
  // Bold and italic toggle, unlike underline and all caps above. Each step flips one of them and
  // must leave the other alone, so the four steps go round and end upright and regular again.
  const Step steps[] = {{"type.bold", true, false},
                        {"type.italic", true, true},
                        {"type.bold", false, true},
                        {"type.italic", false, false}};
  std::string style = "Book";
  for (const Step& s : steps) {
    SCOPED_TRACE(fmt::format("{} from {}", s.command, style));
    const CmdResult r = stage.session.execute(s.command, json_of("{}"));
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ((*r)["changed"], 1);
    // Looked up from the style before this step; `style` takes the new name only afterwards, ready
    // for the next round.
    const OracleFace* want = linked_face(faces, style, s.bold, s.italic);
    ASSERT_NE(want, nullptr);
    style = *over_at(stage, 0).font_style();
    EXPECT_TRUE(named(*want, style)) << style;
    // The selection covers characters 0 to 5, so character 6 must have no style.
    EXPECT_EQ(over_at(stage, 6).font_style(), nullptr);
  }
  // Condensed stays condensed, both ways, at a caret as on a range.
  ASSERT_TRUE(stage(R"(type.char {"fontStyle": "Condensed"})"));
  const OracleFace* condensed_bold = linked_face(faces, "Condensed", true, false);
  ASSERT_NE(condensed_bold, nullptr);
  const CmdResult on_range = stage.session.execute("type.bold", json_of("{}"));
  ASSERT_TRUE(on_range) << on_range.error().text();
  EXPECT_TRUE(named(*condensed_bold, *over_at(stage, 0).font_style())) << *over_at(stage, 0).font_style();
  stage.select(3, 3);
  const CmdResult at_caret = stage.session.execute("type.italic", json_of("{}"));
  ASSERT_TRUE(at_caret) << at_caret.error().text();
  // The lookup starts from the returned style itself, so it proves little alone. The checks after
  // it complete the proof: the returned name must belong to the bold slanted face found, and that
  // face must have the width of the condensed bold one.
  const OracleFace* condensed_bold_oblique = linked_face(faces, (*at_caret)["fontStyle"].get<std::string>(), true, true);
  ASSERT_NE(condensed_bold_oblique, nullptr);
  EXPECT_EQ((*at_caret)["on"], true);
  EXPECT_TRUE(named(*condensed_bold_oblique, (*at_caret)["fontStyle"].get<std::string>()));
  EXPECT_EQ(condensed_bold_oblique->width, condensed_bold->width);
  EXPECT_GT(condensed_bold_oblique->slant, 0);
  ASSERT_NE(typing_format(stage.session), nullptr);
  // A caret inside a word has no text to change, so the linked style waits in the session for the
  // next typed character.
  EXPECT_EQ(*typing_format(stage.session)->attrs.font_style(), (*at_caret)["fontStyle"].get<std::string>());
}

TEST(LinkStyle, AMixedSelectionKeepsEachRunsWeightAndTheStateIsReadOnce) {
  const std::vector<OracleFace> faces = dejavu_sans_faces();
  StoryStage stage("Book Bold");
  stage.select(0, 9);
  ASSERT_TRUE(stage(R"(type.char {"fontFamily": "DejaVu Sans", "fontStyle": "Book"})"));
  // Characters 5 to 8 are the word "Bold"; with the Book part before them the story now has two
  // runs.
  stage.select(5, 9);
  ASSERT_TRUE(stage(R"(type.char {"fontStyle": "Bold"})"));
  stage.select(0, 9);
  const CmdResult r = stage.session.execute("type.italic", json_of("{}"));
  ASSERT_TRUE(r) << r.error().text();
  // Both runs change, each to the slanted face of its own weight.
  EXPECT_EQ(*r, json_of(R"({"changed": 2, "on": true})"));
  const OracleFace* oblique = linked_face(faces, "Book", false, true);
  const OracleFace* bold_oblique = linked_face(faces, "Bold", true, true);
  // Also stops the test when fc-list gave no faces, before the null results are dereferenced.
  ASSERT_TRUE(oblique && bold_oblique);
  EXPECT_TRUE(named(*oblique, *over_at(stage, 0).font_style()));
  EXPECT_TRUE(named(*bold_oblique, *over_at(stage, 5).font_style()));
  // Bold read from the first character (regular): on for all, the bold run unchanged.
  const CmdResult bold = stage.session.execute("type.bold", json_of("{}"));
  ASSERT_TRUE(bold) << bold.error().text();
  EXPECT_EQ(*bold, json_of(R"({"changed": 1, "on": true})"));
  // The first run joins the second at bold and slanted, so both now name the same style.
  EXPECT_EQ(*over_at(stage, 0).font_style(), *over_at(stage, 5).font_style());
}

}  // namespace
}  // namespace vt::engine::cmd::text
