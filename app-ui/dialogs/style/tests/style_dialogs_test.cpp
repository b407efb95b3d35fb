// The style options dialogs over a real session and the program's registry: the openers' seeding,
// the Based On candidates, the settings summary against the resolved differences, the frames'
// first-frame seeds, and OK as a chain of undo steps that stops at the first refusal.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <set>

#include <fmt/format.h>
#include <string>
#include <vector>

#include "app-ui/dialogs/dialog.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/style/confirm.h"
#include "app-ui/dialogs/style/open.h"
#include "app-ui/dialogs/style/options.h"
#include "app-ui/dialogs/style/summary.h"
#include "app-ui/dialogs/style/tests/style_kit.h"
#include "app-ui/tests/app_kit.h"
#include "base/json.h"
#include "doc/document.h"
#include "doc/styles.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::dialogs::style {
namespace {

using Json = base::json::Value;

// Sets the name and the based-on name and leaves every attribute unset, so whatever such a style
// resolves to comes from its base chain.
doc::ParagraphStyle para_style(std::string name, std::optional<std::string> based_on = std::nullopt) {
  doc::ParagraphStyle s;
  s.name = std::move(name);
  s.based_on = std::move(based_on);
  return s;
}

/// The built-in styles with A ← B ← C (C based on B based on A) and an unrelated D.
doc::Styles chain() {
  // The order of the pushes matters: candidates are expected in the order of the style list, with
  // the built-in entries first.
  doc::Styles styles = doc::Styles::builtin();
  styles.paragraph.push_back(para_style("A"));
  styles.paragraph.push_back(para_style("B", "A"));
  styles.paragraph.push_back(para_style("C", "B"));
  styles.paragraph.push_back(para_style("D"));
  return styles;
}

// For B, both B and C drop out, since C is based on B and choosing it would close a loop. C has
// nothing based on it, so it loses only itself and may still take A or B.
TEST(StyleOptions, BasedOnOffersNeitherTheStyleNorItsDescendants) {
  const doc::Styles styles = chain();
  EXPECT_EQ(based_on_candidates(styles, "B", false),
            (std::vector<std::string>{"[No Paragraph Style]", "[Basic Paragraph]", "A", "D"}));
  EXPECT_EQ(based_on_candidates(styles, "A", false),
            (std::vector<std::string>{"[No Paragraph Style]", "[Basic Paragraph]", "D"}));
  EXPECT_EQ(based_on_candidates(styles, "C", false),
            (std::vector<std::string>{"[No Paragraph Style]", "[Basic Paragraph]", "A", "B", "D"}));
  // The name is not in the list yet, so nothing can descend from it. All six remain: the two
  // built-in entries and A, B, C and D.
  EXPECT_EQ(based_on_candidates(styles, "Paragraph Style 1", true).size(), 6u) << "a new style may take any";
}

// The expected list is built from the document's own cycle check, so the dialog neither offers a
// base that the check rejects nor hides one that it accepts.
TEST(StyleOptions, BasedOnCandidatesAreThoseTheEngineTakes) {
  // Chains, a loop, a repeated name, a missing parent and a chain past the longest followed.
  doc::Styles styles = chain();
  styles.paragraph.push_back(para_style("L1", "L2"));
  styles.paragraph.push_back(para_style("L2", "L1"));
  styles.paragraph.push_back(para_style("B", "D"));  // a second B: lookups take the first
  styles.paragraph.push_back(para_style("E", "Missing"));
  // Each Deep style is based on the one before it and Deep 0 on nothing. Three more than the limit
  // makes the last ones exceed it, where a walk up the chain stops before reaching the root and
  // both sides must still answer alike.
  for (std::size_t i = 0; i < doc::k_max_style_chain + 3; ++i)
    styles.paragraph.push_back(para_style(fmt::format("Deep {}", i), i ? std::optional(fmt::format("Deep {}", i - 1)) : std::nullopt));
  // Every style takes a turn as the edited one, including both named B, the two in the loop and
  // the one whose parent is missing.
  for (const doc::ParagraphStyle& edited : styles.paragraph) {
    std::vector<std::string> want;
    for (const doc::ParagraphStyle& c : styles.paragraph)
      if (!styles.para_based_on_cycles(edited.name, c.name)) want.push_back(c.name);
    EXPECT_EQ(based_on_candidates(styles, edited.name, false), want) << edited.name;
  }
}

// The lowest gap wins, not the highest number plus one. With 1 and 3 taken the answer is 2; once 2
// is filled as well, it is 4.
TEST(StyleOptions, NewNamesTakeTheFirstFreeNumber) {
  doc::Styles styles = doc::Styles::builtin();
  EXPECT_EQ(free_style_name(styles, true), "Paragraph Style 1");
  styles.paragraph.push_back(para_style("Paragraph Style 1"));
  styles.paragraph.push_back(para_style("Paragraph Style 3"));
  EXPECT_EQ(free_style_name(styles, true), "Paragraph Style 2");
  styles.paragraph.push_back(para_style("Paragraph Style 2"));
  EXPECT_EQ(free_style_name(styles, true), "Paragraph Style 4");
  EXPECT_EQ(free_style_name(styles, false), "Character Style 1") << "each kind counts its own styles";
}

TEST(StyleOpen, NewStyleSeedsWhatDiffersFromTheDefaults) {
  const doc::Styles styles = doc::Styles::builtin();
  // The defaults are taken by resolving the entry for no style, so the cases below follow the
  // built-in values instead of repeating them.
  const auto [para, chars] = styles.resolve_para_style("[No Paragraph Style]");
  const Json defaults_para = para.serialize(), defaults_chars = chars.serialize();
  struct Case {
    const char* what;
    bool paragraph;
    Json attrs;
    Json want;
  };
  // Null attributes mean no text is selected, and then no apply flag is set. With text selected
  // the flag is set even if nothing differs. In the third case the null, the unknown name and the
  // space before equal to its default are dropped, leaving the indent of 12 and the size of 18.
  // The character case reads ownChars, so size is 12 and not the resolved 18, and the null
  // tracking is skipped.
  const std::vector<Case> cases = {
      {"no text selection", true, nullptr, Json{{"new", true}, {"rename", "Paragraph Style 1"}}},
      {"text like the defaults", true, Json{{"para", defaults_para}, {"chars", defaults_chars}},
       Json{{"new", true}, {"rename", "Paragraph Style 1"}, {"apply", true}}},
      {"an indent, a null, an unknown and an equal member", true,
       Json{{"para", {{"leftIndent", 12.0}, {"rightIndent", nullptr}, {"noSuchAttr", 3}, {"spaceBefore", 0.0}}},
            {"chars", {{"size", 18.0}}}},
       Json{{"new", true}, {"rename", "Paragraph Style 1"}, {"apply", true}, {"p.leftIndent", 12.0}, {"c.size", 18.0}}},
      {"character: own overrides whatever the defaults", false,
       Json{{"chars", {{"size", 18.0}}}, {"ownChars", {{"size", 12.0}, {"tracking", nullptr}, {"fontFamily", "X"}}}},
       Json{{"new", true}, {"rename", "Character Style 1"}, {"apply", true}, {"c.size", 12.0}, {"c.fontFamily", "X"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(new_style_fields(styles, c.paragraph, c.attrs), c.want);
  }
}

// [SECTION] Summary

Dialog new_style(Json fields = Json::object()) {
  // Works on a copy taken by value, so the field tables of the callers stay as written. The flag
  // is set last and replaces any value they passed for it.
  fields["new"] = true;
  return Dialog{.id = "paragraphStyleOptions", .fields = std::move(fields)};
}

TEST(StyleSummary, NamesTheBasedOnStyleThenEachDifferingSetting) {
  const doc::Styles styles = chain();
  // A new style has no attributes of its own, so an empty style stands as the starting point and
  // every listed part must come from the fields.
  const doc::ParagraphStyle none;
  struct Case {
    const char* what;
    Json fields;
    std::string want;
  };
  // An indent of 0 equals the base and adds nothing, and text in a number attribute is ignored
  // instead of shown. Lengths are rounded to three decimals, so 12.34567 reads 12.346. Choosing a
  // family also lists the font style that comes with it. An attribute made of members, such as a
  // rule, is named with nothing after its colon.
  const std::vector<Case> cases = {
      {"nothing edited", Json::object(), "[No Paragraph Style]"},
      {"an indent", Json{{"p.leftIndent", 12}}, "[No Paragraph Style] + Left indent: 12 pt"},
      {"set back to the base", Json{{"p.leftIndent", 0}}, "[No Paragraph Style]"},
      {"text in a number attribute", Json{{"p.leftIndent", "wide"}}, "[No Paragraph Style]"},
      {"three decimals", Json{{"p.spaceAfter", 12.34567}}, "[No Paragraph Style] + Space after: 12.346 pt"},
      {"the family brings the style", Json{{"c.fontFamily", "Other Sans"}},
       "[No Paragraph Style] + Font family: Other Sans + Font style: Regular"},
      {"based on A, a bool", Json{{"basedOn", "A"}, {"p.ignoreOpticalMargin", true}},
       "A + Ignore optical margin: on"},
      {"a rule member", Json{{"p.ruleAbove.on", true}}, "[No Paragraph Style] + Rule above: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(paragraph_style_summary("en", new_style(c.fields), none, styles), c.want);
  }
}

TEST(StyleSummary, AfterResetToBaseOnlyTheFieldsEditedSinceShow) {
  doc::Styles styles = chain();
  // A copy of B, so the changes below do not touch the style in the list. This is how the summary
  // is used: the edited style is passed in separately and the list serves to resolve its base.
  doc::ParagraphStyle b = *styles.para("B");
  b.para.set_left_indent(5.0);
  Dialog d{.id = "paragraphStyleOptions", .fields = Json{{"name", "B"}}};
  EXPECT_EQ(paragraph_style_summary("en", d, b, styles), "A + Left indent: 5 pt");
  // The 5 pt indent disappears from the text because it belonged to the style and not to the
  // fields. The space before of 3 is a field, so it is listed even after the reset.
  b.para = {};  // what the body hands over after Reset To Base
  d.fields["p.spaceBefore"] = 3;
  EXPECT_EQ(paragraph_style_summary("en", d, b, styles), "A + Space before: 3 pt");
}

/// The summary's parts are exactly the settings whose field differs from the based-on style's
/// value, whatever else the fields hold; a field equal to the base adds nothing.
RC_GTEST_PROP(StyleSummaryProperty, PartsAreTheFieldsThatDifferFromTheBase, ()) {
  doc::Styles styles = chain();
  // A reference into the style list, which stays valid because no style is added after this point.
  doc::ParagraphStyle& a = *styles.para_mut("A");
  // A's own values vary, so the base is sometimes the default and sometimes not. A summary that
  // compared with the defaults instead of the based-on style would then give wrong parts.
  a.para.set_left_indent(*rc::gen::element(0.0, 6.0));
  a.chars.set_size(*rc::gen::element(10.0, 12.0));
  const auto [base_para, base_chars] = styles.resolve_para_style("A");
  const Json bp = base_para.serialize(), bc = base_chars.serialize();
  const std::vector<std::string> para_keys{"leftIndent", "rightIndent", "spaceBefore", "firstLineIndent"};
  const std::vector<std::string> char_keys{"size", "tracking", "underline"};
  Json fields{{"basedOn", "A"}};
  std::set<std::string> want_para, want_chars;
  for (const std::string& k : para_keys)
    if (*rc::gen::arbitrary<bool>()) {
      const bool same = *rc::gen::arbitrary<bool>();
      // The offset is 1 to 39 and never 0, so a value meant to differ does differ. With a base
      // indent of 6 and an offset of 5, the field is 11 and leftIndent is expected in the summary.
      const Json v = same ? bp[k] : Json(bp[k].get<double>() + *rc::gen::inRange(1, 40));
      fields["p." + k] = v;
      if (!same) want_para.insert(k);
    }
  for (const std::string& k : char_keys)
    if (*rc::gen::arbitrary<bool>()) {
      const bool same = *rc::gen::arbitrary<bool>();
      Json v = bc[k];
      // Underline is a boolean and has no offset to add, so it is flipped; size and tracking are
      // moved like the paragraph values.
      if (!same) v = v.is_boolean() ? Json(!v.get<bool>()) : Json(v.get<double>() + *rc::gen::inRange(1, 40));
      fields["c." + k] = v;
      if (!same) want_chars.insert(k);
    }
  // Keys the dialog keeps for itself, with neither the "p." nor the "c." prefix. They must not
  // turn up as settings.
  fields["_previewed"] = true;
  fields["status"] = "x";
  // The structured difference is checked first, as sets of names, so that a failure points at the
  // attribute and not at the wording.
  const Json delta = summary_delta(new_style(fields), doc::ParagraphStyle{}, styles);
  std::set<std::string> got_para, got_chars;
  for (auto it = delta["para"].begin(); it != delta["para"].end(); ++it) got_para.insert(it.key());
  for (auto it = delta["chars"].begin(); it != delta["chars"].end(); ++it) got_chars.insert(it.key());
  RC_ASSERT(got_para == want_para);
  RC_ASSERT(got_chars == want_chars);
  // The text has one part per difference after the based-on name.
  const std::string text = paragraph_style_summary("en", new_style(fields), doc::ParagraphStyle{}, styles);
  // Counting starts at 1 for the based-on name, and each separator adds one, the search resuming
  // after its three characters. Two differences give two separators and so three parts. This works
  // as long as no name or value contains the separator itself, which holds for the keys used here.
  std::size_t parts = 1;
  for (std::size_t at = text.find(" + "); at != std::string::npos; at = text.find(" + ", at + 3)) ++parts;
  RC_ASSERT(parts == 1 + want_para.size() + want_chars.size());
}

// [SECTION] Over the program

using testing::Program;

TEST(StyleOpen, OpenersSeedTheDialogAndTheNoStyleEntriesOpenNothing) {
  Program p;
  open_new_style(p.app, true);
  ASSERT_TRUE(p.app.dialog);
  EXPECT_EQ(p.d().id, "paragraphStyleOptions");
  EXPECT_EQ(p.d().fields, (Json{{"new", true}, {"rename", "Paragraph Style 1"}, {"section", "general"}}))
      << "only a frame or nothing selected: no seeded attributes and no apply";
  // The entries that stand for no style cannot be edited, so the opener returns without replacing
  // the dialog. Seeing the new paragraph dialog still there, with its flag set, is how the test
  // tells this from an opening that failed.
  open_style_options(p.app, false, "[None]");
  EXPECT_EQ(p.d().id, "paragraphStyleOptions") << "the open dialog stays";
  open_style_options(p.app, true, "[No Paragraph Style]");
  EXPECT_EQ(p.d().id, "paragraphStyleOptions");
  EXPECT_TRUE(p.d().b("new"));
  // The basic paragraph style is built in but can be edited, so this one does replace the open
  // dialog.
  open_style_options(p.app, true, "[Basic Paragraph]");
  EXPECT_EQ(p.d().s("name"), "[Basic Paragraph]");
  EXPECT_FALSE(p.d().b("new"));
  // The same result reached through the menu command, which shows that the command is wired to the
  // opener.
  p.steps(R"([{"menu": "style.character.create", "$expect": {"dialog": "characterStyleOptions",
              "fields": {"/rename": "Character Style 1", "/new": true}}}])");
}

TEST(StyleOptions, FramesSeedOnceAndAMissingStyleDrawsOnlyItsName) {
  Program p;
  // Opened directly and not through the opener, so the rename field is missing until the first
  // frame is drawn and fills it in.
  open_dialog(p.app, "paragraphStyleOptions", Json{{"name", "[Basic Paragraph]"}});
  p.frame();
  EXPECT_EQ(p.d().s("rename"), "[Basic Paragraph]");
  // The export fields are seeded when their section is drawn, not when the dialog opens, so the
  // section has to be switched before the frame.
  p.d().fields["section"] = "export";
  p.frame();
  EXPECT_EQ(p.d().fields["x.tag"], Json("[Automatic]"));
  EXPECT_EQ(p.d().fields["x.class"], Json(""));
  EXPECT_EQ(p.d().fields["x.split"], Json(false));
  // Seeding must skip a key that is already present. Otherwise each frame would overwrite what the
  // user has just chosen.
  p.d().fields["x.tag"] = "h2";
  p.frame();
  EXPECT_EQ(p.d().fields["x.tag"], Json("h2")) << "seeded once";
  // Sections of later modules draw empty; indents draws its grid.
  for (const char* s : {"tabs", "indents", "nonsense", "general"}) {
    p.d().fields["section"] = s;
    p.frame();
  }
  // A style can disappear while its name is still held by a dialog. The absent rename field shows
  // that drawing stopped before the seeding.
  open_dialog(p.app, "paragraphStyleOptions", Json{{"name", "Gone"}});
  p.frame();
  EXPECT_FALSE(p.d().fields.contains("rename")) << "nothing past the message is drawn";
  open_dialog(p.app, "characterStyleOptions", Json{{"new", true}});
  p.frame();
  EXPECT_EQ(p.d().s("rename"), "Character Style 1");
  // The entry for no character style is treated like a missing one here, although this name does
  // stand for something.
  open_dialog(p.app, "characterStyleOptions", Json{{"name", "[None]"}});
  p.frame();
  EXPECT_FALSE(p.d().fields.contains("rename"));
}

// The base is what an unedited field shows. B inherits the indent of 10 from A and brings its own
// space before of 4, so both appear in the resolved values.
TEST(StyleOptions, ParagraphBaseIsTheStyleAsItWouldResolve) {
  Program p;
  ASSERT_TRUE(p.app.run("style.paragraph.create", Json{{"name", "A"}, {"para", {{"leftIndent", 10}}}}));
  ASSERT_TRUE(p.app.run("style.paragraph.create",
                        Json{{"name", "B"}, {"basedOn", "A"}, {"para", {{"spaceBefore", 4}}}}));
  Dialog d{.id = "paragraphStyleOptions", .fields = Json{{"name", "B"}}};
  std::optional<ParagraphFrame> f = paragraph_frame(p.styles(), d);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->para_base["leftIndent"], Json(10.0));
  EXPECT_EQ(f->para_base["spaceBefore"], Json(4.0));
  // Reset drops B's own space before, so the value falls back to 0, while the inherited 10 stays
  // because A is still the base.
  d.fields["resetToBase"] = true;
  f = paragraph_frame(p.styles(), d);
  EXPECT_EQ(f->para_base["spaceBefore"], Json(0.0)) << "after Reset To Base the based-on style's values";
  EXPECT_EQ(f->para_base["leftIndent"], Json(10.0));
  // The based-on field takes effect before OK: with no base left and B's own values already reset,
  // the indent becomes 0 as well.
  d.fields["basedOn"] = "[No Paragraph Style]";
  f = paragraph_frame(p.styles(), d);
  EXPECT_EQ(f->para_base["leftIndent"], Json(0.0));
  // An unknown name gives an empty result, so a caller must test it before reading the base
  // values.
  EXPECT_FALSE(paragraph_frame(p.styles(), Dialog{.id = "x", .fields = Json{{"name", "Gone"}}}));
}

// [SECTION] OK

TEST(StyleConfirm, ParametersFollowTheFields) {
  struct Case {
    const char* what;
    Json fields;
    Json want;
  };
  // A name of blanks falls back to the first default name, and " B " is trimmed to the current
  // name, so no rename is sent. Choosing no style as the base is left out for a new style, which
  // has no base to remove, but sent as null for an edit, where it must remove one. Dotted members
  // gather in one object. For "p.tabs.x" the parent is already the number 3, which cannot hold
  // members, so the member is dropped.
  const std::vector<Case> cases = {
      {"new, empty name, untouched Based On", Json{{"new", true}, {"rename", "  "}},
       Json{{"name", "Paragraph Style 1"}, {"para", Json::object()}, {"chars", Json::object()}}},
      {"new on no style", Json{{"new", true}, {"rename", "N"}, {"basedOn", "[No Paragraph Style]"}, {"nextStyle", nullptr}},
       Json{{"name", "N"}, {"para", Json::object()}, {"chars", Json::object()}, {"nextStyle", nullptr}}},
      {"edit on no style, blanks around the name", Json{{"name", "B"}, {"rename", " B "}, {"basedOn", "[No Paragraph Style]"}},
       Json{{"name", "B"}, {"para", Json::object()}, {"chars", Json::object()}, {"basedOn", nullptr}}},
      {"edit: rename, reset, members", Json{{"name", "B"}, {"rename", "C"}, {"resetToBase", true},
                                            {"p.ruleAbove.on", true}, {"p.ruleAbove.weight", 2}, {"p.leftIndent", 3},
                                            {"c.size", nullptr}, {"_linked.x", true}, {"status", "old"}},
       Json{{"name", "B"}, {"rename", "C"}, {"resetToBase", true},
            {"para", {{"leftIndent", 3}, {"ruleAbove", {{"on", true}, {"weight", 2}}}}}, {"chars", {{"size", nullptr}}}}},
      {"a member of a non-object attribute is left out", Json{{"name", "B"}, {"p.tabs", 3}, {"p.tabs.x", 1}},
       Json{{"name", "B"}, {"para", {{"tabs", 3}}}, {"chars", Json::object()}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(paragraph_style_params(Dialog{.id = "paragraphStyleOptions", .fields = c.fields}), c.want);
  }
  // Character styles follow the same rule for the entry without a style: absent when creating,
  // null when editing. The paragraph parts do not appear at all.
  EXPECT_EQ(character_style_params(Dialog{.id = "c", .fields = Json{{"new", true}, {"basedOn", "[None]"}}}),
            (Json{{"name", "Character Style 1"}, {"chars", Json::object()}}));
  EXPECT_EQ(character_style_params(Dialog{.id = "c", .fields = Json{{"name", "S"}, {"basedOn", "[None]"},
                                                                     {"rename", "T"}, {"c.size", 9}}}),
            (Json{{"name", "S"}, {"basedOn", nullptr}, {"rename", "T"}, {"chars", {{"size", 9}}}}));
}

TEST(StyleConfirm, NewStyleTakesTheReportedNameAndEachCommandIsOneUndoStep) {
  Program p;
  // Built with the dialog defaults, as an opened dialog would be, but never made the program's
  // open dialog. The confirm function is called on it directly, so its changes to the fields can
  // be read afterwards.
  Dialog d = Dialog::make("paragraphStyleOptions", Json{{"new", true}, {"rename", ""}, {"p.leftIndent", 18},
                                                        {"x.tag", "h2"}, {"x.class", "lead"}},
                          dialogs::defaults);
  const std::expected<Json, std::string> r = confirm_paragraph_style_options(p.app, d);
  ASSERT_TRUE(r) << r.error();
  // The typed name was empty, so the dialog learns the real one from the result of the command.
  // Name, rename and the flag for a new style are written back together; if the flag stayed set, a
  // second OK would create another style.
  EXPECT_EQ(d.fields["name"], Json("Paragraph Style 1"));
  EXPECT_EQ(d.fields["rename"], Json("Paragraph Style 1"));
  EXPECT_EQ(d.fields["new"], Json(false)) << "OK again edits, never creates a second";
  const doc::ParagraphStyle* s = p.styles().para("Paragraph Style 1");
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->para.left_indent(), nullptr);
  EXPECT_EQ(*s->para.left_indent(), 18.0);
  const doc::ExportTag* tag = p.styles().export_tag("Paragraph Style 1", false);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->tag, "h2");
  // The style and its export tag are two commands and so two undo steps. The first undo takes away
  // the tag and keeps the style; the second removes the style and leaves the two built-in entries.
  p.steps(R"([{"cmd": "edit.undo"}])");
  EXPECT_EQ(p.styles().export_tag("Paragraph Style 1", false), nullptr) << "the tag was its own step";
  EXPECT_NE(p.styles().para("Paragraph Style 1"), nullptr);
  p.steps(R"([{"cmd": "edit.undo", "$expect": {"inspect": {"/paragraphStyles": ["[No Paragraph Style]", "[Basic Paragraph]"]}}}])");
}

TEST(StyleConfirm, EditChangesTheStyleAndARefusalKeepsTheDialogOpenWithItsStatus) {
  Program p;
  ASSERT_TRUE(p.app.run("style.paragraph.create", Json{{"name", "A"}}));
  ASSERT_TRUE(p.app.run("style.paragraph.create", Json{{"name", "B"}, {"basedOn", "A"}}));
  open_style_options(p.app, true, "B");
  // Drawing a frame first seeds the fields as in real use, so the OK below also covers seeded
  // values the user did not touch.
  p.frame();
  p.d().fields["p.leftIndent"] = 7;
  p.d().fields["rename"] = "Body";
  ASSERT_TRUE(dialogs::confirm(p.app));
  EXPECT_FALSE(p.app.dialog);
  const doc::ParagraphStyle* body = p.styles().para("Body");
  ASSERT_NE(body, nullptr);
  // The based-on field was not edited, so the edit must leave the base alone instead of clearing
  // it.
  EXPECT_EQ(body->based_on, std::optional<std::string>("A"));
  EXPECT_EQ(*body->para.left_indent(), 7.0);

  // A based on its own descendant: refused, the dialog stays with the engine's text.
  open_style_options(p.app, true, "A");
  // A is the base of Body, the former B, so this choice would close a loop. The dialog does not
  // stop it; the engine refuses, and its text ends up in the status.
  p.d().fields["basedOn"] = "Body";
  p.d().fields["rename"] = "Renamed";
  // Moved away from the first section on purpose, so that finding "general" after the refusal
  // proves the dialog switched back.
  p.d().fields["section"] = "indents";
  const auto refused = dialogs::confirm(p.app);
  ASSERT_FALSE(refused);
  ASSERT_TRUE(p.app.dialog);
  EXPECT_EQ(p.d().s("status"), refused.error());
  EXPECT_NE(refused.error().find("cycle"), std::string::npos) << refused.error();
  EXPECT_EQ(p.d().s("section"), "general") << "a refused rename shows the name field";
  EXPECT_EQ(p.d().s("name"), "A");
  // The refused command carried the rename as well. A still being there under its old name shows
  // that neither half was applied.
  EXPECT_NE(p.styles().para("A"), nullptr);
}

/// The program's commands with "style.exportTag" refusing every call.
const engine::Registry& refusing_tags() {
  // Built once on first use and kept until the program ends, so the reference handed to a fixture
  // stays valid.
  static const engine::Registry r = [] {
    std::vector<engine::CommandSpec> specs{
        {.id = "style.exportTag",
         .label = "Export Tagging",
         .params = "{style, tag?, class?, split?}",
         .run = [](engine::Session&, const Json&) -> engine::CmdResult {
           return std::unexpected(engine::EngineError::message("tags are read-only here"));
         }}};
    // The program's own commands follow, including its real "style.exportTag". The replacement
    // stands first in the list, and the test relies on that entry being the one that is run.
    for (const engine::CommandSpec& s : engine::command_registry().specs()) specs.push_back(s);
    return engine::Registry(std::move(specs));
  }();
  return r;
}

TEST(StyleConfirm, ALaterStepsFailureNamesItAndOKAgainEditsTheSavedStyle) {
  app_ui::kit::AppFixture f{refusing_tags(), engine::program_seams(), Services{}};
  VellumtroveApp& app = *f.app;
  ASSERT_TRUE(app.run("file.new", Json{{"preset", "Letter"}}));
  // The export tag makes OK a chain of two commands: the style is created first and then tagged,
  // so the failure comes after something has already been saved.
  open_dialog(app, "paragraphStyleOptions", Json{{"new", true}, {"rename", "Lead"}, {"x.tag", "h1"}});
  const auto first = dialogs::confirm(app);
  ASSERT_FALSE(first);
  // The message says that the style was saved and names the failed command, so the user knows that
  // pressing OK again will not start from nothing.
  EXPECT_EQ(first.error(), "The style was saved, but `style.exportTag` failed: tags are read-only here");
  ASSERT_TRUE(app.dialog);
  EXPECT_EQ(app.dialog->s("status"), first.error());
  // The dialog has already turned from creating to editing although OK as a whole failed. The
  // write-back must therefore happen right after the first command and not at the end of the
  // chain.
  EXPECT_FALSE(app.dialog->b("new"));
  EXPECT_EQ(app.dialog->s("name"), "Lead");
  ASSERT_FALSE(dialogs::confirm(app));
  const doc::Styles& styles = *app.session.active()->doc->styles;
  // Counted by prefix and not by exact name, so a second style with a number added to its name
  // would be caught as well.
  std::size_t leads = 0;
  for (const doc::ParagraphStyle& s : styles.paragraph) leads += s.name.starts_with("Lead") ? 1 : 0;
  EXPECT_EQ(leads, 1u) << "the second OK edited the style the first created";
}

TEST(StyleConfirm, ANewStyleFromTheCaretIsSeededAndAppliedThere) {
  Program p;
  const Json frame = *p.app.run("frame.create", Json{{"spread", 0}, {"rect", {100, 100, 300, 200}},
                                                     {"content", "text"}, {"text", "Hello"}});
  // The point lies just inside the frame's corner at 100, 100, so the caret lands in its text.
  // There must be a text position for the dialog to read attributes from and to apply the style
  // to.
  ASSERT_TRUE(p.app.run("text.placeCaret", Json{{"frame", frame["id"]}, {"point", {110, 110}}}));
  // Gives the paragraph a value that differs from the defaults; without it nothing would be seeded
  // and the check below would show nothing.
  ASSERT_TRUE(p.app.run("type.para", Json{{"attrs", {{"leftIndent", 12.0}}}}));
  open_new_style(p.app, true);
  EXPECT_EQ(p.d().fields.value("p.leftIndent", Json()), Json(12.0));
  EXPECT_TRUE(p.d().b("apply"));
  ASSERT_TRUE(dialogs::confirm(p.app));
  // Asks the engine which style the text at the caret has, so this checks the applying and not
  // just that the style was created.
  const Json at = *p.app.session.execute("type.selectionAttrs", Json::object());
  EXPECT_EQ(at.value("paragraphStyle", Json()), Json("Paragraph Style 1"));
  // No text selection (the frame alone): created, not applied.
  ASSERT_TRUE(p.app.run("edit.deselectAll", Json::object()));
  ASSERT_TRUE(p.app.run("edit.selectAll", Json::object()));
  // The case needs a selection without text, so this is made sure of before the dialog opens.
  ASSERT_FALSE(p.app.session.active()->selection.text);
  open_new_style(p.app, true);
  EXPECT_FALSE(p.d().fields.contains("apply"));
  // Sets the flag by hand even though the opener left it out. OK must still succeed and skip the
  // applying, because a text selection can go away while the dialog is open.
  p.d().fields["apply"] = true;
  ASSERT_TRUE(dialogs::confirm(p.app));
  EXPECT_NE(p.styles().para("Paragraph Style 2"), nullptr);
}

TEST(StyleConfirm, CharacterStylesAreCreatedAndEdited) {
  Program p;
  open_new_style(p.app, false);
  p.frame();
  p.d().fields["c.size"] = 15;
  ASSERT_TRUE(dialogs::confirm(p.app));
  const doc::CharacterStyle* s = p.styles().char_style("Character Style 1");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(*s->chars.size(), 15.0);
  open_style_options(p.app, false, "Character Style 1");
  p.frame();
  // Null clears the attribute from the style, which differs from leaving the field out and so
  // keeping the 15. Afterwards the style has no size of its own, and the accessor returns a null
  // pointer.
  p.d().fields["c.size"] = nullptr;
  p.d().fields["rename"] = "Emphasis";
  ASSERT_TRUE(dialogs::confirm(p.app));
  s = p.styles().char_style("Emphasis");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->chars.size(), nullptr);
  open_style_options(p.app, false, "Emphasis");
  // A style based on itself is the shortest possible loop, and it is refused for character styles
  // as it is for paragraph styles. The dialog stays open with a message.
  p.d().fields["basedOn"] = "Emphasis";
  ASSERT_FALSE(dialogs::confirm(p.app));
  EXPECT_EQ(p.d().s("section"), "general");
  EXPECT_FALSE(p.d().s("status").empty());
}

}  // namespace
}  // namespace vt::app_ui::dialogs::style
