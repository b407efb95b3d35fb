// The justification check as a table of edited and inherited limits, the paragraph style dialog's
// inherited base, and the local Justification dialog's OK: refused with the check's text kept in
// the dialog, or one "type.para" of the edited keys.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/style/confirm.h"
#include "app-ui/dialogs/style/justification.h"
#include "app-ui/dialogs/style/open.h"
#include "app-ui/dialogs/style/tests/style_kit.h"
#include "base/json.h"

namespace vt::app_ui::dialogs::style {
namespace {

using Json = base::json::Value;
using testing::Program;

// Every row runs twice: once with bare keys and an empty prefix, once with its keys rewritten to
// start with "p." and that prefix passed in. The base keeps bare keys both times, so the prefix
// applies to the edited fields alone.
TEST(Justification, CheckTakesRangeThenOrderLineByLine) {
  struct Case {
    const char* what;
    Json fields;
    Json base;
    std::optional<std::string> want;
  };
  // The check's text is compared whole, so a change of wording, or of the escaped ≤ sign, fails
  // these rows even when the right limit was refused.
  const std::string word_order = "Justification: Word Spacing needs Minimum \u2264 Desired \u2264 Maximum";
  const std::string glyph_range = "Justification: Glyph Scaling must be between 50% and 200%";
  const std::string letter_range = "Justification: Letter Spacing must be between -100% and 500%";
  // This is the base for the row with Min 1.2: only Min is edited there, so the refusal arises
  // from 120 standing above the inherited Desired of 100.
  const Json defaults{{"wordSpaceMin", 0.8}, {"wordSpaceDesired", 1.0}, {"wordSpaceMax", 1.33}};
  // Fields hold fractions while limits are in percent, rounded before the range test: 2.004
  // becomes 200.4, then 200, and passes; 2.006 becomes 201 and is refused. Word Spacing finishes
  // both its range and its order before Glyph Scaling is looked at, so Min 120 over Desired 100 is
  // reported even beside a glyph maximum of 900%. The order test tolerates a tiny excess: 0.5e-9
  // of a percent passes and 4e-9 does not. An empty want means the check accepts the row.
  const std::vector<Case> cases = {
      {"80/100/133",
       {{"wordSpaceMin", 0.8}, {"wordSpaceDesired", 1.0}, {"wordSpaceMax", 1.33}},
       Json(nullptr),
       {}},
      {"Min 120 over an inherited Desired 100", {{"wordSpaceMin", 1.2}}, defaults, word_order},
      {"Max 250 glyph scaling", {{"glyphScaleMax", 2.5}}, Json(nullptr), glyph_range},
      {"a stored 2.004 rounds to 200", {{"glyphScaleMax", 2.004}}, Json(nullptr), {}},
      {"200.6 rounds to 201", {{"glyphScaleMax", 2.006}}, Json(nullptr), glyph_range},
      {"glyph scaling 50 passes", {{"glyphScaleMin", 0.5}}, Json(nullptr), {}},
      {"glyph scaling 49 fails", {{"glyphScaleMin", 0.49}}, Json(nullptr), glyph_range},
      {"letter spacing -100 passes", {{"letterSpaceMin", -1.0}}, Json(nullptr), {}},
      {"letter spacing -101 fails", {{"letterSpaceMin", -1.01}}, Json(nullptr), letter_range},
      {"letter spacing 500 passes", {{"letterSpaceMax", 5.0}}, Json(nullptr), {}},
      {"letter spacing 501 fails", {{"letterSpaceMax", 5.01}}, Json(nullptr), letter_range},
      {"word spacing 0 and 1000 pass", {{"wordSpaceMin", 0.0}, {"wordSpaceMax", 10.0}}, Json(nullptr), {}},
      {"word spacing 1001 fails",
       {{"wordSpaceMax", 10.01}},
       Json(nullptr),
       "Justification: Word Spacing must be between 0% and 1000%"},
      {"equal Min and Max", {{"wordSpaceMin", 1.0}, {"wordSpaceMax", 1.0}}, Json(nullptr), {}},
      {"a text is not a number",
       {{"letterSpaceDesired", "5"}},
       Json(nullptr),
       "Justification: Letter Spacing is not a number"},
      {"null is not a number",
       {{"glyphScaleMin", nullptr}},
       Json(nullptr),
       "Justification: Glyph Scaling is not a number"},
      {"inherited values are neither ranged nor ordered",
       Json::object(),
       Json{{"glyphScaleMax", 3.0}, {"wordSpaceMin", 2.0}, {"wordSpaceDesired", 1.0}},
       {}},
      {"one edited value alone is not ordered", {{"wordSpaceMin", 1.5}}, Json(nullptr), {}},
      {"the range is tested before the order",
       {{"wordSpaceMin", 1.2}, {"wordSpaceDesired", 1.0}, {"glyphScaleMax", 9.0}},
       Json(nullptr),
       word_order},
      {"within the order slack",
       {{"wordSpaceMin", (100.0 + 0.5e-9) / 100.0}, {"wordSpaceDesired", 1.0}},
       Json(nullptr),
       {}},
      {"past the order slack",
       {{"wordSpaceMin", (100.0 + 4e-9) / 100.0}, {"wordSpaceDesired", 1.0}},
       Json(nullptr),
       word_order},
  };
  for (const Case& c : cases) {
    const Dialog d{.id = "justification", .fields = c.fields};
    // Both sides are optionals, so an accepted row has to return no text at all; an empty string
    // would not equal it.
    EXPECT_EQ(check_justification(d, "", c.base), c.want) << c.what;
    Json prefixed = Json::object();
    for (auto it = c.fields.begin(); it != c.fields.end(); ++it) prefixed["p." + it.key()] = *it;
    EXPECT_EQ(check_justification(Dialog{.id = "x", .fields = prefixed}, "p.", c.base), c.want)
        << c.what << " with p.";
  }
}

// The function takes a percentage and returns a fraction, so 120 gives 1.2. Values outside the
// limits are pulled to the nearest one instead of being refused.
TEST(Justification, AutoLeadingIsClampedIntoItsRange) {
  EXPECT_DOUBLE_EQ(auto_leading_value(120.0), 1.2);
  // The two bounds are tested through the constants first, then with literal numbers below, so
  // moving a constant breaks the literal rows: 501 must still give 5.0 and -1 must give 0.0.
  EXPECT_DOUBLE_EQ(auto_leading_value(k_auto_leading_lowest - 1.0), k_auto_leading_lowest / 100.0);
  EXPECT_DOUBLE_EQ(auto_leading_value(k_auto_leading_highest + 1.0), k_auto_leading_highest / 100.0);
  EXPECT_DOUBLE_EQ(auto_leading_value(0.0), 0.0);
  EXPECT_DOUBLE_EQ(auto_leading_value(500.0), 5.0);
  EXPECT_DOUBLE_EQ(auto_leading_value(501.0), 5.0);
  EXPECT_DOUBLE_EQ(auto_leading_value(-1.0), 0.0);
  // NaN compares false against both bounds, so clamping alone could not settle it; the result has
  // to be the 120% value.
  EXPECT_DOUBLE_EQ(auto_leading_value(std::nan("")), 1.2);
}

// B stores only a Max of 200 and takes its Desired of 150 from A. The dialog holds just the edited
// keys, so the check must gather the remaining limits from the stored styles, and which styles
// those are depends on the dialog's own fields.
TEST(Justification, StyleDialogInheritsFromTheStyleAndItsBasedOnChain) {
  Program p;
  ASSERT_TRUE(
      p.app.run("style.paragraph.create", Json{{"name", "A"}, {"para", {{"wordSpaceDesired", 1.5}}}}));
  ASSERT_TRUE(p.app.run("style.paragraph.create",
                        Json{{"name", "B"}, {"basedOn", "A"}, {"para", {{"wordSpaceMax", 2.0}}}}));
  open_style_options(p.app, true, "B");
  p.d().fields["p.wordSpaceMin"] = 1.6;
  EXPECT_EQ(check_paragraph_style_justification(p.app, p.d()),
            "Justification: Word Spacing needs Minimum \u2264 Desired \u2264 Maximum")
      << "Desired 150 comes from A";
  // 140 ≤ 150 ≤ 200 holds, with the Desired from A and the Max from B itself.
  p.d().fields["p.wordSpaceMin"] = 1.4;
  EXPECT_EQ(check_paragraph_style_justification(p.app, p.d()), std::nullopt);
  p.d().fields["p.wordSpaceMin"] = 1.9;
  p.d().fields["resetToBase"] = true;
  p.d().fields["basedOn"] = "[Basic Paragraph]";
  EXPECT_EQ(check_paragraph_style_justification(p.app, p.d()),
            "Justification: Word Spacing needs Minimum \u2264 Desired \u2264 Maximum")
      << "after Reset To Base the Max 133 of the new based-on style counts";
  // No stored style stands behind this dialog, so its limits come from A alone: the inherited
  // Desired of 150 exceeds the edited Max of 140. The check returns a text on refusal, so a true
  // optional here means refused.
  Dialog fresh{.id = "paragraphStyleOptions",
               .fields = Json{{"new", true}, {"basedOn", "A"}, {"p.wordSpaceMax", 1.4}}};
  EXPECT_TRUE(check_paragraph_style_justification(p.app, fresh))
      << "a new style inherits from its based-on style";

  // OK refuses it, shows the section and leaves the style as it was.
  p.d().fields.erase("resetToBase");
  // With both overrides gone, B inherits from A again, and a Min of 160 is once more above the
  // Desired of 150.
  p.d().fields.erase("basedOn");
  p.d().fields["p.wordSpaceMin"] = 1.6;
  const auto refused = dialogs::confirm(p.app);
  ASSERT_FALSE(refused);
  ASSERT_TRUE(p.app.dialog);
  // The refusal changes the dialog in two ways: it moves to the section that holds the wrong
  // limit, and it keeps the same text that confirm returned as its error.
  EXPECT_EQ(p.d().s("section"), "justify");
  EXPECT_EQ(p.d().s("status"), refused.error());
  // The stored style is read directly, since the dialog's fields still hold the refused 1.6.
  EXPECT_FALSE(p.styles().para("B")->para.to_value().contains("wordSpaceMin"));
}

TEST(Justification, LocalDialogRefusesIntoItsFieldOrAppliesTheEditedKeys) {
  Program p;
  (void)p.selected_text("Justify me");
  ASSERT_TRUE(p.app.run("app.justificationDialog", Json::object()));
  ASSERT_EQ(p.d().id, "justification");
  // The revision is kept from before OK, so an unchanged number afterwards shows that the refused
  // confirm did not alter the document.
  const std::uint64_t revision = p.app.session.active()->revision;
  // 50% lies inside the 0% to 1000% range, so only the order can refuse it. A single edited value
  // is not ordered without a base, so the limits it is compared with come from the dialog's
  // inherited values.
  p.d().fields["wordSpaceMax"] = 0.5;
  const auto refused = dialogs::confirm(p.app);
  ASSERT_FALSE(refused);
  ASSERT_TRUE(p.app.dialog);
  EXPECT_EQ(p.d().s("justifyError"),
            "Justification: Word Spacing needs Minimum \u2264 Desired \u2264 Maximum");
  // The status line is searched for the text, not compared with it, so it may carry more words
  // around the message.
  EXPECT_NE(p.app.state.status.find(p.d().s("justifyError")), std::string::npos);
  EXPECT_EQ(p.app.session.active()->revision, revision) << "nothing ran";

  p.d().fields["wordSpaceMax"] = 1.5;
  // Two keys that are not spacing limits are edited along with the Max, so OK has to pass on a
  // text and a boolean as well as a number.
  p.d().fields["composer"] = "singleLine";
  p.d().fields["kashidas"] = false;
  ASSERT_TRUE(dialogs::confirm(p.app));
  EXPECT_FALSE(p.app.dialog);
  // The attributes are queried anew at each call, so the same lambda reads the state both before
  // and after the undo.
  const auto para = [&] { return (*p.app.session.execute("type.selectionAttrs", Json::object()))["para"]; };
  EXPECT_EQ(para()["wordSpaceMax"], Json(1.5));
  EXPECT_EQ(para()["composer"], Json("singleLine"));
  EXPECT_EQ(para()["kashidas"], Json(false));
  p.steps(R"([{"cmd": "edit.undo"}])");
  EXPECT_EQ(para()["wordSpaceMax"], Json(1.33)) << "one undo step";

  // With nothing edited OK closes without a command.
  ASSERT_TRUE(p.app.run("app.justificationDialog", Json::object()));
  const std::uint64_t before = p.app.session.active()->revision;
  ASSERT_TRUE(dialogs::confirm(p.app));
  EXPECT_EQ(p.app.session.active()->revision, before);
}

// The single-line choice depends on the composer already in force: "japanese" becomes
// "japaneseSingleLine", while "paragraph" becomes plain "singleLine". The click writes into the
// dialog's fields and leaves "current" as the source of the old value.
TEST(Justification, SingleLineKeepsTheJapaneseFamilyOfTheComposer) {
  Program p;
  Dialog d{.id = "justification", .fields = Json{{"current", {{"composer", "japanese"}}}}};
  ASSERT_TRUE(
      p.click_shown("pscomposerSingle", [&] { justification("", p.h.tk, d, "", d.fields["current"]); }));
  EXPECT_EQ(d.fields["composer"], Json("japaneseSingleLine"));
  // The fields are replaced as a whole, so the composer written by the first click cannot
  // influence the second.
  d.fields = Json{{"current", {{"composer", "paragraph"}}}};
  ASSERT_TRUE(
      p.click_shown("pscomposerSingle", [&] { justification("", p.h.tk, d, "", d.fields["current"]); }));
  EXPECT_EQ(d.fields["composer"], Json("singleLine"));
}

// A key present in the fields counts as an edit, so a draw that stored the values it displays
// would turn inherited limits into edited ones.
TEST(Justification, DrawingTheSectionWritesNoField) {
  Program p;
  open_style_options(p.app, true, "[Basic Paragraph]");
  p.d().fields["section"] = "justify";
  p.d().fields["p.composer"] = "japanese";
  p.frame();
  EXPECT_EQ(p.d().fields["p.composer"], Json("japanese")) << "drawing writes nothing";
  EXPECT_FALSE(p.d().fields.contains("p.wordSpaceMin"));
}

}  // namespace
}  // namespace vt::app_ui::dialogs::style
