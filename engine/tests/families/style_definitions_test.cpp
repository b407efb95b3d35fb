// Creating and editing paragraph and character styles, on the scenario runner: every step saves
// and reopens the document, and a refused step must leave it as it was.

#include "base/json.h"
#include "engine/cmd/style/definitions.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "compose/grep.h"
#include "doc/document.h"
#include "engine/cmd/text/format.h"
#include "engine/tests/families/style_kit.h"

namespace vt::engine::cmd::style {
namespace {

// Looks the style up in the document as it stands after the last step. An absent name throws
// instead of giving a null reference, so the test fails with the name in its message. The
// reference points into that document's style list, so take it after the script that edits the
// styles, not before.
const doc::ParagraphStyle& para_style(StyledStage& stage, std::string_view name) {
  const doc::ParagraphStyle* s = stage.state().doc->styles->para(name);
  if (!s) throw std::runtime_error(fmt::format("no paragraph style {}", name));
  return *s;
}

// The same lookup among character styles. Paragraph and character styles are kept in separate
// lists, so a name found by one helper says nothing about the other.
const doc::CharacterStyle& char_style(StyledStage& stage, std::string_view name) {
  const doc::CharacterStyle* s = stage.state().doc->styles->char_style(name);
  if (!s) throw std::runtime_error(fmt::format("no character style {}", name));
  return *s;
}

/// The "$expect" member of a step refused by `id` for `reason`, as JSON.
std::string refused(std::string_view id, std::string_view reason) {
  // dump() gives a quoted JSON string with inner quotes escaped. The grep reasons need this: they
  // end in (pattern "(a"), whose bare quotes would end the string early and break the step's JSON.
  const base::json::Value text(fmt::format("invalid parameters for `{}`: {}", id, reason));
  // Doubled braces are fmt's escape for a single one, so the text returned has single braces.
  // Callers pass it as an argument for a `{}` in their own script; fmt does not read an argument's
  // braces again, so it needs no further escaping. The comma before it belongs to the script line.
  return fmt::format(R"("$expect": {{"error": {}}})", text.dump());
}

// A taken name gets the first free number: "Body" exists, so two creations give "Body 2" and "Body
// 3". The default name is treated alike, which is why the second unnamed style is "Paragraph Style
// 1 2" and not "Paragraph Style 2".
TEST(StyleCreate, NamesBasedOnAndNextStyle) {
  StyledStage stage("text");
  const std::string create = "style.paragraph.create";
  // The `{}` places are filled in order, so a refused step added or moved here needs its refused()
  // argument at the same position below. The three refused "Kid" steps come before the good one on
  // purpose: it must still get the plain name "Kid", which shows that a refusal uses up no name.
  const auto ran = stage(fmt::format(R"(
style.paragraph.create {{"name": "Body", "$expect": {{"result": {{"name": "Body 2"}}}}}}
style.paragraph.create {{"name": "Body", "$expect": {{"result": {{"name": "Body 3"}}}}}}
style.paragraph.create {{"$expect": {{"result": {{"name": "Paragraph Style 1"}}}}}}
style.paragraph.create {{"$expect": {{"result": {{"name": "Paragraph Style 1 2"}}}}}}
style.paragraph.create {{"name": "Own", "nextStyle": "Own", "basedOn": null, "$expect": {{"result": {{"name": "Own"}}}}}}
style.paragraph.create {{"name": "Own", "nextStyle": "Own", "$expect": {{"result": {{"name": "Own 2"}}}}}}
style.paragraph.create {{"name": "Late", "nextStyle": "Late 2", {}}}
style.paragraph.create {{"name": "Kid", "basedOn": "Nope", {}}}
style.paragraph.create {{"name": "Kid", "basedOn": 7, {}}}
style.paragraph.create {{"name": "Kid", "nextStyle": [], {}}}
style.paragraph.create {{"name": "Kid", "basedOn": "Body", "nextStyle": "Head", "$expect": {{"result": {{"name": "Kid"}}}}}}
style.character.create {{"$expect": {{"result": {{"name": "Character Style 1"}}}}}}
style.character.create {{"name": "Em", "basedOn": "[None]", "$expect": {{"result": {{"name": "Em 2"}}}}}}
style.character.create {{"name": "Strong", "basedOn": "Em", "$expect": {{"result": {{"name": "Strong"}}}}}}
style.character.create {{"name": "X", "basedOn": "Nope", {}}}
style.character.create {{"name": "X", "basedOn": 1, {}}}
)",
                                     refused(create, "no style `Late 2`"), refused(create, "no style `Nope`"),
                                     refused(create, "`basedOn` is a style name or null"),
                                     refused(create, "`nextStyle` is a style name or null"),
                                     refused("style.character.create", "no character style `Nope`"),
                                     refused("style.character.create", "`basedOn` is a style name or null")));
  // The checks below look up styles that the script makes, so a failed step ends the test here
  // with the runner's own error rather than a missing style.
  ASSERT_TRUE(ran) << ran.error();
  // The name was free, so a next style equal to it means the new style itself, although no such
  // style existed when the step began. "Late" naming "Late 2" is refused because that is neither
  // an existing style nor the one being made.
  EXPECT_EQ(para_style(stage, "Own").next_style, "Own");
  EXPECT_EQ(para_style(stage, "Own 2").next_style, "Own")
      << "the requested name, taken by then, is another style";
  EXPECT_EQ(para_style(stage, "Kid").based_on, "Body");
  EXPECT_EQ(para_style(stage, "Kid").next_style, "Head");
  // "[None]" as a base is stored as no base at all, not as a style of that name.
  EXPECT_EQ(char_style(stage, "Em 2").based_on, std::nullopt);
  EXPECT_EQ(char_style(stage, "Strong").based_on, "Em");
}

// Covers the refusals and the accepted edits in one script, where order matters: "Head" is based
// on "Body" first, so that basing "Body" on "Head" would close a loop. Later "Head" drops its
// base, and "Body" is renamed last because the steps before it use the old name.
TEST(StyleEdit, BasedOnCyclesNextStyleRenameAndReset) {
  StyledStage stage("text");
  const std::string edit = "style.paragraph.edit";
  // Renames are trimmed before they are judged: "   " becomes an empty name, " [Body]" is refused
  // for its bracket, " Body " is the style's own name and passes, and "  Text  " becomes "Text".
  // Wording differs by command: paragraph edits say "must be a style name or null", character
  // edits say "is".
  const auto ran = stage(fmt::format(
      R"(
style.paragraph.edit {{"name": "Head", "basedOn": "Body"}}
style.paragraph.edit {{"name": "Body", "basedOn": "Body", {}}}
style.paragraph.edit {{"name": "Body", "basedOn": "Head", {}}}
style.paragraph.edit {{"name": "Body", "basedOn": 3, {}}}
style.paragraph.edit {{"name": "Body", "nextStyle": true, {}}}
style.paragraph.edit {{"name": "Body", "nextStyle": "Nope", {}}}
style.paragraph.edit {{"name": "Nope", "para": {{"align": "center"}}, {}}}
style.paragraph.edit {{"chars": {{"size": 3}}, {}}}
style.paragraph.edit {{"name": "Body", "nextStyle": "Head"}}
style.paragraph.edit {{"name": "Head", "nextStyle": null, "basedOn": null}}
style.paragraph.edit {{"name": "Indented", "resetToBase": true, "para": {{"align": "center"}}}}
style.paragraph.edit {{"name": "Body", "rename": "   ", {}}}
style.paragraph.edit {{"name": "Body", "rename": " [Body]", {}}}
style.paragraph.edit {{"name": "Body", "rename": "Head", {}}}
style.paragraph.edit {{"name": "Body", "rename": " Body "}}
style.paragraph.edit {{"name": "Body", "rename": "  Text  "}}
style.character.edit {{"name": "[None]", "chars": {{"size": 9}}, {}}}
style.character.edit {{"name": "Em", "basedOn": "Em", {}}}
style.character.edit {{"name": "Em", "basedOn": 2, {}}}
style.character.edit {{"name": "Em", "basedOn": "Nope", {}}}
style.character.edit {{"name": "Nope", {}}}
style.character.create {{"name": "Strong", "basedOn": "Em"}}
style.character.edit {{"name": "Em", "basedOn": "Strong", {}}}
style.character.edit {{"name": "Strong", "rename": "Em", {}}}
style.character.edit {{"name": "Strong", "basedOn": "[None]", "rename": "Bold"}}
)",
      refused(edit, "based-on would create a cycle"), refused(edit, "based-on would create a cycle"),
      refused(edit, "`basedOn` must be a style name or null"),
      refused(edit, "`nextStyle` must be a style name or null"), refused(edit, "no style `Nope`"),
      refused(edit, "no style `Nope`"), refused(edit, "missing name"), refused(edit, "can't rename to ``"),
      refused(edit, "can't rename to `[Body]`"),
      refused(edit, "a paragraph style named `Head` already exists"),
      refused("style.character.edit", "[None] can't be edited"),
      refused("style.character.edit", "based-on would create a cycle"),
      refused("style.character.edit", "`basedOn` is a style name or null"),
      refused("style.character.edit", "no character style `Nope`"),
      refused("style.character.edit", "no character style `Nope`"),
      refused("style.character.edit", "based-on would create a cycle"),
      refused("style.character.edit", "a character style named `Em` already exists")));
  ASSERT_TRUE(ran) << ran.error();
  const doc::Styles& styles = *stage.state().doc->styles;
  // The rename moved the style instead of copying it, so the old name finds nothing.
  EXPECT_EQ(styles.para("Body"), nullptr);
  // The next style was set while the style was still called "Body"; the rename carries it along.
  EXPECT_EQ(para_style(stage, "Text").next_style, "Head");
  EXPECT_EQ(para_style(stage, "Head").next_style, std::nullopt);
  // The first step had set this to "Body", and an explicit null clears it, whereas a step leaving
  // `basedOn` out keeps the base.
  EXPECT_EQ(para_style(stage, "Head").based_on, std::nullopt);
  // Reset To Base dropped the indent, the space and the size; the align given came after it.
  const doc::ParagraphStyle& indented = para_style(stage, "Indented");
  EXPECT_EQ(indented.para.keys(), (std::vector<std::string_view>{"align"}));
  EXPECT_TRUE(indented.chars.is_empty());
  EXPECT_EQ(char_style(stage, "Bold").based_on, std::nullopt);
}

// A null in "chars" keeps the paragraph style's value (a null override reads as none) but removes
// the character style's.
TEST(StyleEdit, NullsPartialRulesStartAtKinsokuAndGrep) {
  StyledStage stage("text");
  const std::string edit = "style.paragraph.edit";
  // Asks the pattern compiler itself for its complaint about the unclosed group, so the expected
  // text follows the compiler's wording. The commands add the pattern in parentheses after it.
  const std::string grep_error = compose::grep::Grep::create("(a", {}).error().text();
  // The second edit spells the key "start_at" where the first has "startAt"; both reach the same
  // attribute, as the empty value checked below replaces the 3.
  const auto ran =
      stage(fmt::format(R"(
style.paragraph.edit {{"name": "Body", "chars": {{"size": null}}, "para": {{"ruleAbove": {{"on": true, "weight": 2, "offset": 5}}, "startAt": 3}}}}
style.paragraph.edit {{"name": "Body", "para": {{"ruleAbove": {{"weight": 4}}, "start_at": null, "kinsoku": null}}}}
style.paragraph.create {{"name": "Plain", "para": {{"startAt": 2}}}}
style.paragraph.create {{"name": "Greps", "para": {{"grepStyles": [{{"style": "Em", "pattern": ""}}, {{"style": "Em", "pattern": "\\d+"}}]}}}}
style.paragraph.create {{"name": "Bad", "para": {{"grepStyles": [{{"style": "Em", "pattern": "(a"}}]}}, {}}}
style.paragraph.edit {{"name": "Body", "para": {{"grepStyles": [{{"style": "Em", "pattern": "(a"}}]}}, {}}}
style.paragraph.edit {{"name": "Body", "para": [], {}}}
style.paragraph.create {{"chars": "big", {}}}
style.character.edit {{"name": "Em", "chars": {{"size": 12, "tracking": 20}}}}
style.character.edit {{"name": "Em", "chars": {{"size": null}}}}
)",
                        refused("style.paragraph.create", fmt::format(R"({} (pattern "(a"))", grep_error)),
                        refused(edit, fmt::format(R"({} (pattern "(a"))", grep_error)),
                        refused(edit, "para must be an object of attributes"),
                        refused("style.paragraph.create", "chars must be an object of attributes")));
  ASSERT_TRUE(ran) << ran.error();
  const doc::ParagraphStyle& body = para_style(stage, "Body");
  ASSERT_NE(body.chars.size(), nullptr) << "a null size leaves the style's";
  EXPECT_EQ(*body.chars.size(), 10.0);
  // Only the weight changed; the other fields are the style's own, and the whole rule is set.
  ASSERT_NE(body.para.rule_above(), nullptr);
  EXPECT_TRUE(body.para.rule_above()->on);
  EXPECT_EQ(body.para.rule_above()->weight, 4.0);
  EXPECT_EQ(body.para.rule_above()->offset, 5.0);
  // Continue numbering and the default kinsoku rules are set states holding nothing.
  ASSERT_NE(body.para.start_at(), nullptr);
  // Two levels are read here: the pointer tells whether the style sets the attribute, the optional
  // what it is set to. Left out gives a null pointer, null gives an empty optional, and 3 would
  // give an optional holding 3.
  EXPECT_EQ(*body.para.start_at(), std::nullopt);
  ASSERT_NE(body.para.kinsoku(), nullptr);
  EXPECT_EQ(*body.para.kinsoku(), std::nullopt);
  EXPECT_EQ(para_style(stage, "Plain").para.kinsoku(), nullptr) << "kinsoku left out stays inherited";
  ASSERT_NE(para_style(stage, "Greps").para.grep_styles(), nullptr);
  // An empty pattern is accepted and kept, so both entries are there; a pattern that does not
  // compile is refused.
  EXPECT_EQ(para_style(stage, "Greps").para.grep_styles()->size(), 2u);
  const doc::CharacterStyle& em = char_style(stage, "Em");
  EXPECT_EQ(em.chars.size(), nullptr);
  ASSERT_NE(em.chars.tracking(), nullptr);
  // The first edit set size 12 and tracking 20. The null in the second removed the size and left
  // the tracking, which it did not mention.
  EXPECT_EQ(*em.chars.tracking(), 20.0);
}

TEST(StyleCreate, FillNamesAreCheckedOnlyWhenGiven) {
  StyledStage stage("plain text");
  // A run whose fill names no swatch, captured from the selection, is the document's own.
  stage.change([](doc::Document& d) {
    // Writes the fill straight into the story, past the checks a command makes on its parameters.
    // Bytes 0 to 5 are "plain", so the selection of 0 to 3 lies inside this run.
    d.story_mut(d.stories->begin()->first)->format_chars(0, 5, [](doc::CharFormat& f) {
      f.over.set_fill("Gone");
    });
  });
  stage.select(0, 3);
  doc::CharAttrs missing;
  missing.set_fill("Nope");
  // The expected error is taken from the validator itself, with the command's id passed in. It is
  // already the step's whole message, so it goes into the script without refused(), which would
  // put its prefix on twice.
  const std::string reason =
      text::validate_char_fill(*stage.state().doc, missing, "style.character.create").error().text();
  doc::CharAttrs huge;
  huge.set_size(2000.0);
  // Despite its name the validator also judges the size: these attributes set no fill, and 2000 is
  // refused.
  const std::string too_big =
      text::validate_char_fill(*stage.state().doc, huge, "style.paragraph.create").error().text();
  const auto ran = stage(fmt::format(R"(
style.character.create {{"name": "Caught", "fromSelection": true}}
style.character.create {{"name": "Named", "chars": {{"fill": "Nope"}}, "$expect": {{"error": {}}}}}
style.paragraph.create {{"name": "Huge", "chars": {{"size": 2000}}, "$expect": {{"error": {}}}}}
)",
                                     base::json::Value(reason).dump(), base::json::Value(too_big).dump()));
  ASSERT_TRUE(ran) << ran.error();
  ASSERT_NE(char_style(stage, "Caught").chars.fill(), nullptr);
  // The captured name is stored as it was, while "Nope", given in "chars", is refused.
  EXPECT_EQ(*char_style(stage, "Caught").chars.fill(), "Gone");
}

// At a caret the capture is the format typed text would take, the pending typing format included;
// "chars" then lays its members over the capture, a null removing one.
TEST(StyleCreate, FromSelectionAtACaretTakesThePendingTypingFormat) {
  StyledStage stage("italic plain");
  stage.change([](doc::Document& d) {
    d.story_mut(d.stories->begin()->first)->format_chars(0, 6, [](doc::CharFormat& f) {
      f.style = "Em";
      f.over.set_tracking(30.0);
    });
  });
  stage.select(3, 3);
  doc::CharAttrs probe;
  // A string is no size, so setting it on a scratch attribute set yields the reason; the command
  // puts "chars: " in front.
  const std::string size_reason = probe.set_json("size", base::json::Value("big")).error().message;
  // The size is typed again before "Less" so that a pending 20 is there for the null to remove.
  // The "Bad" step shows that a wrong member refuses the creation even when a capture is
  // available.
  const auto ran =
      stage(fmt::format(R"(
type.char {{"size": 20}}
style.character.create {{"name": "Typed", "fromSelection": true, "$expect": {{"result": {{"name": "Typed"}}}}}}
type.char {{"size": 20}}
style.character.create {{"name": "Less", "fromSelection": true, "chars": {{"size": null, "baselineShift": 2}}}}
style.character.create {{"name": "Bad", "fromSelection": true, "chars": {{"size": "big"}}, {}}}
)",
                        refused("style.character.create", fmt::format("chars: {}", size_reason))));
  ASSERT_TRUE(ran) << ran.error();
  const doc::CharacterStyle& typed = char_style(stage, "Typed");
  ASSERT_NE(typed.chars.size(), nullptr);
  // Three sources meet in this style: size 20 from the pending format, tracking 30 from the run's
  // override, and italic from the run's style "Em".
  EXPECT_EQ(*typed.chars.size(), 20.0);
  ASSERT_NE(typed.chars.tracking(), nullptr);
  EXPECT_EQ(*typed.chars.tracking(), 30.0);
  ASSERT_NE(typed.chars.font_style(), nullptr) << "the run's character style is captured with it";
  EXPECT_EQ(*typed.chars.font_style(), "Italic");
  const doc::CharacterStyle& less = char_style(stage, "Less");
  EXPECT_EQ(less.chars.size(), nullptr);
  ASSERT_NE(less.chars.baseline_shift(), nullptr);
  // Without a text target only "chars" count.
  stage.state().selection = {};
  const auto plain =
      stage(R"(style.character.create {"name": "Bare", "fromSelection": true, "chars": {"tracking": 5}})");
  ASSERT_TRUE(plain) << plain.error();
  // Exactly one key: with the selection cleared, `fromSelection` adds nothing and is not an error.
  EXPECT_EQ(char_style(stage, "Bare").chars.keys(), (std::vector<std::string_view>{"tracking"}));
}

TEST(StyleCreate, ParagraphFromSelectionTakesEveryResolvedAttributeUnderTheGivenOnes) {
  StyledStage stage("one\ntwo");
  stage.change([](doc::Document& d) {
    // The paragraph gets the style "Indented" and a local space after of 7, so the capture has
    // both a style's values and an override to take.
    d.story_mut(d.stories->begin()->first)->format_paras(0, 0, [](doc::ParaFormat& f) {
      f.style = "Indented";
      f.para.set_space_after(7.0);
    });
  });
  stage.select(1, 1);
  const auto ran =
      stage(R"(style.paragraph.create {"name": "Taken", "fromSelection": true, "para": {"spaceAfter": 2}})");
  ASSERT_TRUE(ran) << ran.error();
  const doc::ParagraphStyle& taken = para_style(stage, "Taken");
  ASSERT_NE(taken.para.left_indent(), nullptr);
  // The 5 comes from "Indented", not from the paragraph's own overrides, so the capture holds
  // resolved values. The size 10 below reaches the new style the same way.
  EXPECT_EQ(*taken.para.left_indent(), 5.0);
  EXPECT_EQ(*taken.para.space_after(), 2.0) << "the parameters win over the capture";
  ASSERT_NE(taken.chars.size(), nullptr);
  EXPECT_EQ(*taken.chars.size(), 10.0);
}

// A renamed "[Basic Paragraph]" left new stories and the delete default naming a missing style;
// "[None]", blank names and groups beginning with "[" made styles that could not be edited,
// grouped or deleted again. Each is refused, leaving the document as it was.
TEST(StyleNames, BuiltInAndUnusableNamesAreRefusedLeavingTheDocument) {
  StyledStage stage("text");
  const std::size_t character_styles = stage.state().doc->styles->character.size();
  // Being built in bars a rename, not an edit: centring "[Basic Paragraph]" passes. Group names
  // lose their outer slashes before the check, so "/[Heads/" is refused as "[Heads". "Heads/" is a
  // valid name, but moving it out of its group would leave the empty part after the slash.
  const auto ran = stage(fmt::format(
      R"(
style.paragraph.edit {{"name": "[Basic Paragraph]", "rename": "Body 9", {}}}
style.paragraph.edit {{"name": "[No Paragraph Style]", "rename": "Plain", {}}}
style.paragraph.edit {{"name": "[Basic Paragraph]", "para": {{"align": "center"}}}}
style.character.create {{"name": "[None]", {}}}
style.character.create {{"name": "", {}}}
style.character.create {{"name": "  ", {}}}
style.paragraph.create {{"name": "", {}}}
style.paragraph.create {{"name": "[Basic Paragraph]", {}}}
style.group {{"names": ["Body"], "group": "[Heads]", {}}}
style.group {{"names": ["Body"], "group": "/[Heads/", {}}}
style.paragraph.create {{"name": "Heads/", "$expect": {{"result": {{"name": "Heads/"}}}}}}
style.group {{"names": ["Heads/"], "group": "", {}}}
)",
      refused("style.paragraph.edit", "`[Basic Paragraph]` is built in"),
      refused("style.paragraph.edit", "`[No Paragraph Style]` is built in"),
      refused("style.character.create", "can't name a style `[None]`"),
      refused("style.character.create", "can't name a style ``"),
      refused("style.character.create", "can't name a style ``"),
      refused("style.paragraph.create", "can't name a style ``"),
      refused("style.paragraph.create", "can't name a style `[Basic Paragraph]`"),
      refused("style.group", "`[Heads]` is built in"), refused("style.group", "`[Heads` is built in"),
      refused("style.group", "can't name a style ``")));
  ASSERT_TRUE(ran) << ran.error();
  // Three character style creations were refused, so the count taken before the script must still
  // hold.
  EXPECT_EQ(stage.state().doc->styles->character.size(), character_styles);
  EXPECT_NE(stage.state().doc->styles->para("[Basic Paragraph]"), nullptr);
}

}  // namespace
}  // namespace vt::engine::cmd::style
