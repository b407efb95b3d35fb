// Load Styles and the two Delete Style dialogs: which entries count as chosen and when the
// conflict choice shows, what each deletion offers in place of its style, the in-use scan kept
// for one document value only, and both dialogs driven by clicks through the host's confirm on
// the program's session.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/style/delete_style.h"
#include "app-ui/dialogs/style/load_styles.h"
#include "app-ui/dialogs/style/tests/style_kit.h"
#include "base/json.h"
#include "doc/story.h"
#include "ui/access.h"
#include "ui/interact.h"

namespace vt::app_ui::dialogs::style {
namespace {

using Json = base::json::Value;
using testing::Program;

/// Draws the open dialog's body through the host's table and clicks widgets by their names.
struct Driver {
  // The driver holds a reference, so the program must outlive it.
  Program& p;
  // The body is looked up by the open dialog's id, so a dialog must be open and its id must be in
  // the table. The action that the body reports is dropped, which is why the tests call confirm
  // themselves instead of clicking OK.
  void frame(std::vector<ui::InputEvent> events = {}) {
    p.h.frame(std::move(events), [&] {
      Action action = Action::none;
      body_table().at(p.d().id)(p.app, p.h.tk, p.d(), BodyArea{600.0f, 400.0f}, action);
    });
  }
  // A frame is drawn before the labels are collected, so the list reflects the dialog's present
  // fields, including changes a test has just made by hand.
  std::vector<std::string> names() {
    frame();
    std::vector<std::string> out;
    for (const ui::access::Node& n : ui::access::nodes(p.h.tk)) out.push_back(n.label);
    return out;
  }
  // Labels are matched whole. A longer label that merely contains the name does not count.
  bool shows(std::string_view name) {
    const std::vector<std::string> all = names();
    return std::find(all.begin(), all.end(), name) != all.end();
  }
  // Finds a widget by its exact label and clicks its centre, with frames before the search so the
  // widget is registered and frames afterwards so its effect is drawn. It returns false when the
  // label is not found, and the caller's ASSERT_TRUE then ends the test.
  bool click(std::string_view name) {
    frame();
    frame();
    // The first matching node that has a rectangle wins. One drawn in this frame is preferred, and
    // the previous frame's rectangle serves when the present one is absent.
    std::optional<ui::Rect> r;
    for (const ui::access::Node& n : ui::access::nodes(p.h.tk))
      if (n.label == name && !r) r = ui::rects::find(p.h.tk, n.id) ? ui::rects::find(p.h.tk, n.id)
                                                                   : ui::rects::previous(p.h.tk, n.id);
    if (!r) {
      ADD_FAILURE() << "no widget named " << name;
      return false;
    }
    const ui::Vec2 at{(r->min.x + r->max.x) / 2, (r->min.y + r->max.y) / 2};
    // Move, press and release go into separate frames, so the widget sees the pointer arrive
    // before the button goes down.
    frame({ui::testing::move_to(at)});
    frame({ui::testing::press(at)});
    frame({ui::testing::release(at)});
    frame();
    frame();
    return true;
  }
};

// An entry counts as chosen unless its "on" is the JSON value false, so a freshly listed entry
// without the key starts out ticked.
TEST(LoadStyles, OnlyAnExactFalseLeavesAnEntryOut) {
  struct Case {
    const char* what;
    Json entry;
    bool chosen;
  };
  const std::vector<Case> cases = {
      {"never touched", {{"name", "A"}}, true},
      {"ticked", {{"name", "A"}, {"on", true}}, true},
      {"unticked", {{"name", "A"}, {"on", false}}, false},
      {"a text is not false", {{"name", "A"}, {"on", "false"}}, true},
      {"zero is not false", {{"name", "A"}, {"on", 0}}, true},
      {"null is not false", {{"name", "A"}, {"on", nullptr}}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(load_entry_chosen(c.entry), c.chosen) << c.what;

  // Only two of the five entries survive: 7 is not a text name, "B" is not an object, and "C" is
  // switched off.
  const Json list = Json::array({Json{{"name", "A"}}, Json{{"name", 7}}, Json("B"), Json{{"name", "C"}, {"on", false}},
                                 Json{{"name", "[Basic Paragraph]"}, {"on", true}}});
  EXPECT_EQ(load_chosen_names(&list), Json::array({"A", "[Basic Paragraph]"})) << "untranslated, names only";
  // An object in place of the array and a null pointer both give an empty list, so a dialog whose
  // list is absent or malformed chooses nothing.
  const Json not_a_list{{"name", "A"}};
  EXPECT_EQ(load_chosen_names(&not_a_list), Json::array());
  EXPECT_EQ(load_chosen_names(nullptr), Json::array());
}

// An entry counts when it has a text name, is still chosen and its "conflict" is exactly true.
// Both lists add to one total, so a conflict in each gives 2, and a null list adds nothing.
TEST(LoadStyles, ConflictsCountOnlyChosenConflictingEntriesOfBothKinds) {
  struct Case {
    const char* what;
    Json paragraph;
    Json character;
    std::size_t want;
  };
  const std::vector<Case> cases = {
      {"none conflict", Json::array({Json{{"name", "A"}, {"conflict", false}}}), Json::array(), 0},
      {"one of each", Json::array({Json{{"name", "A"}, {"conflict", true}}}),
       Json::array({Json{{"name", "S"}, {"conflict", true}}}), 2},
      {"deselected conflicts do not count",
       Json::array({Json{{"name", "A"}, {"conflict", true}, {"on", false}}}),
       Json::array({Json{{"name", "S"}, {"conflict", true}, {"on", false}}}), 0},
      {"only true is a conflict", Json::array({Json{{"name", "A"}, {"conflict", "yes"}}}), Json(nullptr), 0},
      {"an entry without a text name is not shown", Json::array({Json{{"conflict", true}}}), Json::array(), 0},
  };
  for (const Case& c : cases) {
    const Dialog d{.id = "loadStyles", .fields = Json{{"paragraph", c.paragraph}, {"character", c.character}}};
    EXPECT_EQ(load_chosen_conflicts(d), c.want) << c.what;
  }
  Dialog d{.id = "loadStyles",
           .fields = Json{{"paragraph", Json::array({Json{{"name", "A"}, {"conflict", true}}, Json(3)})},
                          {"character", Json::array({Json{{"name", "S"}}})}}};
  // Deselecting writes an explicit false into the object entries of both lists, which takes the
  // count from 1 to 0. Selecting again brings back 1, because "S" carries no conflict.
  load_choose_all(d, false);
  EXPECT_EQ(load_chosen_conflicts(d), 0U);
  EXPECT_EQ(d.fields["paragraph"][1], Json(3)) << "an entry that is not an object stays as it was";
  EXPECT_EQ(d.fields["character"][0]["on"], Json(false));
  load_choose_all(d, true);
  EXPECT_EQ(load_chosen_conflicts(d), 1U);
}

/// A saved source document whose "Body" and "Strong" differ from those of the document then open.
struct TwoConflicts {
  Program p;
  // The name is fixed, so each fixture saves over the file left by an earlier one.
  std::string path = (std::filesystem::path(::testing::TempDir()) / "load_styles_source.vellumtrove").string();

  // The order matters. The source styles, with sizes 14 and 20, must be saved before "file.new"
  // makes another document active; the same names are then created there with sizes 9 and 8. Later
  // tests tell from the sizes which side won.
  TwoConflicts() {
    EXPECT_TRUE(p.app.run("style.paragraph.create", Json{{"name", "Body"}, {"chars", {{"size", 14}}}}));
    EXPECT_TRUE(p.app.run("style.character.create", Json{{"name", "Strong"}, {"chars", {{"size", 20}}}}));
    EXPECT_TRUE(p.app.run("file.saveAs", Json{{"path", path}}));
    EXPECT_TRUE(p.app.run("file.new", Json{{"preset", "Letter"}, {"units", "points"}}));
    EXPECT_TRUE(p.app.run("style.paragraph.create", Json{{"name", "Body"}, {"chars", {{"size", 9}}}}));
    EXPECT_TRUE(p.app.run("style.character.create", Json{{"name", "Strong"}, {"chars", {{"size", 8}}}}));
  }
  /// Opens the dialog as the file question's answer does.
  void open() {
    // The list is requested while the second document is active, since conflicts are judged
    // against the document then open. A failed ASSERT here leaves only this function, not the
    // calling test.
    const auto listed = p.app.run("style.load.list", Json{{"path", path}});
    ASSERT_TRUE(listed) << listed.error();
    open_dialog(p.app, "loadStyles",
                Json{{"path", path}, {"paragraph", (*listed)["paragraph"]}, {"character", (*listed)["character"]},
                     {"conflicts", "redefine"}});
  }
  // The names come in the collection's own order and include the built-in styles, so two lists
  // compare equal only if nothing was added, removed or moved.
  std::vector<std::string> paragraph_names() {
    std::vector<std::string> out;
    for (const auto& s : p.styles().paragraph.items()) out.push_back(s.name);
    return out;
  }
};

TEST(LoadStyles, AutoRenameKeepsTheDocumentsStylesAndAddsTheLoadedOnesUnderNewNames) {
  TwoConflicts x;
  x.open();
  Driver ui{x.p};
  EXPECT_TRUE(ui.shows("Differs from this document"));
  EXPECT_FALSE(ui.shows("No conflicts"));
  ASSERT_TRUE(ui.click("Auto Rename"));
  EXPECT_EQ(x.p.d().s("conflicts"), "autoRename");
  // The list is taken just before OK and serves twice: the load must add exactly one name to it,
  // and the undo must restore it exactly.
  const std::vector<std::string> before = x.paragraph_names();
  ASSERT_TRUE(dialogs::confirm(x.p.app));
  EXPECT_FALSE(x.p.app.dialog);
  EXPECT_EQ(x.p.styles().para("Body")->chars.to_value()["size"], Json(9.0)) << "the document's own stays";
  EXPECT_EQ(x.paragraph_names().size(), before.size() + 1) << "the loaded Body comes in under a new name";
  EXPECT_EQ(x.p.styles().char_style("Strong")->chars.to_value()["size"], Json(8.0));
  EXPECT_EQ(x.p.styles().character.items().size(), 3U) << "[None], Strong and the renamed Strong";

  x.p.steps(R"([{"cmd": "edit.undo"}])");
  EXPECT_EQ(x.paragraph_names(), before) << "one undo step";
}

// Sizes 14 and 20 replace 9 and 8, and the character collection still has two entries, [None] and
// Strong, so the loaded style took over the existing one and no renamed copy appeared.
TEST(LoadStyles, RedefineTakesTheLoadedDefinitions) {
  TwoConflicts x;
  x.open();
  Driver ui{x.p};
  (void)ui.names();
  ASSERT_TRUE(dialogs::confirm(x.p.app)) << "untouched: everything chosen, redefine";
  EXPECT_EQ(x.p.styles().para("Body")->chars.to_value()["size"], Json(14.0));
  EXPECT_EQ(x.p.styles().char_style("Strong")->chars.to_value()["size"], Json(20.0));
  EXPECT_EQ(x.p.styles().character.items().size(), 2U);
}

TEST(LoadStyles, DeselectAllHidesTheChoiceKeepsItsValueAndLoadsNothing) {
  TwoConflicts x;
  x.open();
  // The choice is moved off the "redefine" that open() sets, so a draw or a deselection that reset
  // it would be noticed.
  x.p.d().fields["conflicts"] = "autoRename";
  Driver ui{x.p};
  ASSERT_TRUE(ui.click("Deselect All"));
  EXPECT_TRUE(ui.shows("No conflicts"));
  EXPECT_FALSE(ui.shows("Auto Rename"));
  EXPECT_EQ(x.p.d().s("conflicts"), "autoRename") << "the stored value stays";
  const std::vector<std::string> before = x.paragraph_names();
  // OK with an empty selection still succeeds; it simply leaves the styles alone.
  ASSERT_TRUE(dialogs::confirm(x.p.app));
  EXPECT_EQ(x.paragraph_names(), before);
  EXPECT_EQ(x.p.styles().para("Body")->chars.to_value()["size"], Json(9.0));

  // Select All brings the choice back; unticking one box by its name leaves that style out.
  x.open();
  // Reopening has built new lists and put the choice back to "redefine". That is why Strong, still
  // ticked at the end, takes the loaded size of 20 while the unticked Body stays at 9.
  ASSERT_TRUE(ui.click("Deselect All"));
  ASSERT_TRUE(ui.click("Select All"));
  EXPECT_TRUE(ui.shows("Auto Rename"));
  ASSERT_TRUE(ui.click("Body"));
  ASSERT_TRUE(dialogs::confirm(x.p.app));
  EXPECT_EQ(x.p.styles().para("Body")->chars.to_value()["size"], Json(9.0)) << "Body was unticked";
  EXPECT_EQ(x.p.styles().char_style("Strong")->chars.to_value()["size"], Json(20.0));
}

TEST(DeleteStyle, OffersEveryOtherStyleAndTheCharacterKindStartsWithNone) {
  Program p;
  ASSERT_TRUE(p.app.run("style.paragraph.create", Json{{"name", "Body"}}));
  ASSERT_TRUE(p.app.run("style.paragraph.create", Json{{"name", "Head"}}));
  ASSERT_TRUE(p.app.run("style.character.create", Json{{"name", "Strong"}}));
  const doc::Document& doc = *p.app.session.active()->doc;
  // The expected list is built from the document's own order, so the offer must keep that order
  // and include the built-in paragraph styles.
  std::vector<std::string> paragraphs;
  for (const auto& s : doc.styles->paragraph.items())
    if (s.name != "Body") paragraphs.push_back(s.name);
  ASSERT_FALSE(paragraphs.empty());
  EXPECT_EQ(delete_replacements(doc, k_delete_paragraph, "Body"), paragraphs);
  const std::vector<std::string> chars = delete_replacements(doc, k_delete_character, "Strong");
  // One "[None]" is the fixed first entry, the other comes from the style collection, and Strong
  // itself is left out.
  EXPECT_EQ(chars, (std::vector<std::string>{"[None]", "[None]"})) << "the built-in is listed again";
  // "Other" is not a style in this document, so nothing is left out and Strong appears after both
  // "[None]" entries.
  const std::vector<std::string> with_strong = delete_replacements(doc, k_delete_character, "Other");
  EXPECT_EQ(with_strong, (std::vector<std::string>{"[None]", "[None]", "Strong"}));
  for (const std::string& name : delete_replacements(doc, k_delete_paragraph, "Head")) EXPECT_NE(name, "Head");
  EXPECT_EQ(std::count(paragraphs.begin(), paragraphs.end(), "[None]"), 0);
}

TEST(DeleteStyle, InUseScanIsKeptForOneDocumentValue) {
  Program p;
  ASSERT_TRUE(p.app.run("style.paragraph.create", Json{{"name", "Body"}}));
  ASSERT_TRUE(p.app.run("style.character.create", Json{{"name", "Strong"}}));
  (void)p.selected_text("One\nTwo");
  // This pointer serves only the checks before the next command. The later ones fetch the document
  // from the session again, because applying a style produces a new revision.
  const doc::Document* doc = &p.app.session.active()->doc.get();
  EXPECT_FALSE(style_in_use(*doc, k_delete_paragraph, "Body"));
  EXPECT_FALSE(style_in_use(*doc, k_delete_character, "Strong"));
  EXPECT_TRUE(style_in_use(*doc, k_delete_paragraph, "[Basic Paragraph]"));

  // The dialog's fields hold the last answer. The first call finds Body unused, and applying it
  // then changes the revision, so the kept false must give way to a new scan.
  Dialog d{.id = "deleteParagraphStyle", .fields = Json{{"name", "Body"}}};
  EXPECT_FALSE(delete_style_in_use(p.app, d, k_delete_paragraph));
  ASSERT_TRUE(p.app.run("style.paragraph.apply", Json{{"name", "Body"}}));
  EXPECT_TRUE(delete_style_in_use(p.app, d, k_delete_paragraph)) << "a new revision is scanned again";
  // The same value is not scanned again: a planted answer for this revision is what comes back.
  d.fields["inUse"] = false;
  // Body is really in use by now, so getting the planted false back shows that the kept answer was
  // used and the text was not walked again.
  EXPECT_FALSE(delete_style_in_use(p.app, d, k_delete_paragraph));
  d.fields["inUse"] = true;

  Dialog c{.id = "deleteCharacterStyle", .fields = Json{{"name", "Strong"}}};
  ASSERT_TRUE(p.app.run("style.character.apply", Json{{"name", "Strong"}}));
  EXPECT_TRUE(delete_style_in_use(p.app, c, k_delete_character));
  EXPECT_TRUE(style_in_use(*p.app.session.active()->doc, k_delete_character, "Strong"));
  // "Stron" is a prefix of a style that is in use, so a partial comparison would wrongly answer
  // true.
  EXPECT_FALSE(style_in_use(*p.app.session.active()->doc, k_delete_character, "Stron")) << "names match exactly";
}

TEST(DeleteStyle, UsedStyleIsReplacedByThePickedOneInOneUndoStep) {
  Program p;
  ASSERT_TRUE(p.app.run("style.paragraph.create", Json{{"name", "Body"}}));
  ASSERT_TRUE(p.app.run("style.paragraph.create", Json{{"name", "Head"}}));
  // The story id is kept so that the paragraph's style can be read directly after the deletion and
  // again after the undo.
  const doc::StoryId story = p.selected_text("One");
  ASSERT_TRUE(p.app.run("style.paragraph.apply", Json{{"name", "Body"}}));
  open_dialog(p.app, "deleteParagraphStyle", Json{{"name", "Body"}});
  Driver ui{p};
  EXPECT_TRUE(ui.shows("Delete the paragraph style \"Body\"?"));
  EXPECT_TRUE(ui.shows("This style is in use. Text using it will be reassigned to:"));
  EXPECT_EQ(p.d().s("replaceWith"), "[Basic Paragraph]") << "the default, written in the first frame";
  // This opens the list of replacements. The question above still contains the word Body, but only
  // a label that is exactly "Body" would make the next check fail.
  ASSERT_TRUE(ui.click("Replace with"));
  EXPECT_FALSE(ui.shows("Body")) << "never offered as its own replacement";
  ASSERT_TRUE(ui.click("Head"));
  EXPECT_EQ(p.d().s("replaceWith"), "Head");
  ASSERT_TRUE(dialogs::confirm(p.app));
  EXPECT_EQ(p.styles().para("Body"), nullptr);
  // The session's active document is looked up at each call, so the lambda follows the deletion
  // and then the undo.
  const auto style_of_text = [&] { return p.app.session.active()->doc->stories->at(story)->para_format(0).style; };
  EXPECT_EQ(style_of_text(), "Head");
  const auto listed = p.app.session.execute("style.list", Json::object());
  ASSERT_TRUE(listed);
  EXPECT_EQ(std::count((*listed)["paragraph"].begin(), (*listed)["paragraph"].end(), Json("Body")), 0);
  // A single undo must bring back both halves: the style itself and its assignment to the text.
  p.steps(R"([{"cmd": "edit.undo"}])");
  EXPECT_NE(p.styles().para("Body"), nullptr) << "one undo step";
  EXPECT_EQ(style_of_text(), "Body");
}

// The style is applied to nothing, so the shorter prompt takes the place of the in-use sentence. A
// replacement is still set, with "[None]" as the default, and OK needs no pick from the user.
TEST(DeleteStyle, UnusedCharacterStyleAsksReplaceWithAndSendsNone) {
  Program p;
  ASSERT_TRUE(p.app.run("style.character.create", Json{{"name", "Strong"}}));
  open_dialog(p.app, "deleteCharacterStyle", Json{{"name", "Strong"}});
  Driver ui{p};
  EXPECT_TRUE(ui.shows("Delete the character style \"Strong\"?"));
  EXPECT_TRUE(ui.shows("Replace with:"));
  EXPECT_FALSE(ui.shows("This style is in use. Text using it will be reassigned to:"));
  EXPECT_EQ(p.d().s("replaceWith"), "[None]");
  ASSERT_TRUE(dialogs::confirm(p.app));
  EXPECT_EQ(p.styles().char_style("Strong"), nullptr);
}

TEST(DeleteStyle, WithoutADocumentOnlyTheQuestionShows) {
  Program p;
  ASSERT_TRUE(p.app.run("file.close", Json::object()));
  ASSERT_EQ(p.app.session.active(), nullptr);
  // The dialog opens although no document is active, so the body has no styles to offer. It must
  // draw the question alone and write no default replacement.
  open_dialog(p.app, "deleteParagraphStyle", Json{{"name", "Body"}});
  Driver ui{p};
  EXPECT_TRUE(ui.shows("Delete the paragraph style \"Body\"?"));
  EXPECT_FALSE(ui.shows("Replace with:"));
  EXPECT_FALSE(p.d().fields.contains("replaceWith"));
}

}  // namespace
}  // namespace vt::app_ui::dialogs::style
