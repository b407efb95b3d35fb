// The live preview of a style edit: what it sends, that the preview shows exactly what OK then
// makes, that Cancel after any previews leaves the document, selection and revision as they were
// at the opening, and that a preview never outlives its dialog or its document (a dialog replaced
// through the control channel, a document opened under it, an edit sent from outside).

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app-ui/app/dialog_seams.h"
#include "app-ui/dialogs/frame.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/preview.h"
#include "app-ui/dialogs/style/open.h"
#include "app-ui/dialogs/style/preview.h"
#include "app-ui/dialogs/style/tests/style_kit.h"
#include "base/json.h"
#include "doc/document_json.h"

namespace vt::app_ui::dialogs::style {
namespace {

using Json = base::json::Value;
using testing::Program;

/// Styles A (left indent 10) and B based on A (space before 4), and a two-paragraph story in B,
/// all selected.
struct Previewed : Program {
  // The checks are EXPECT_ because the ASSERT_ macros return from the function and cannot be used
  // in a constructor. A is created before B, which names it as its base. The effect is that B
  // resolves to a left indent of 10 taken from A and a space before of 4 of its own.
  Previewed() {
    EXPECT_TRUE(app.run("style.paragraph.create", Json{{"name", "A"}, {"para", {{"leftIndent", 10}}}}));
    EXPECT_TRUE(app.run("style.paragraph.create",
                        Json{{"name", "B"}, {"basedOn", "A"}, {"para", {{"spaceBefore", 4}}}}));
    EXPECT_TRUE(app.run("style.character.create", Json{{"name", "Em"}, {"chars", {{"tracking", 20}}}}));
    (void)selected_text("Hello\nWorld");
    EXPECT_TRUE(app.run("style.paragraph.apply", Json{{"name", "B"}}));
    // The undo step of the last edit is recorded lazily; counted from here on.
    app.session.finish_pending();
  }
  // Dereferences without a check, so a document must be active. It is looked up on each call, so
  // after another document is opened it refers to that one, no longer to the one the fixture
  // built.
  engine::DocState& active() { return *app.session.active(); }
  // The whole document as a JSON value, so one comparison covers every part that is written out
  // instead of the few attributes a test happens to edit.
  Json doc_json() { return *doc::document_value(*active().doc); }
  // Opens the dialog through its regular opener and ticks Preview in the fields. The tests then
  // change fields and call preview() themselves, which lets them check the state after each single
  // change.
  void open(bool paragraph, std::string_view name) {
    open_style_options(app, paragraph, name);
    d().fields["preview"] = true;
  }
  void preview() { style_options_preview(app, d()); }
};

/// One field edit a user can make in the paragraph or character style dialog.
struct Edit {
  std::string key;
  Json value;
};

// The ranges exclude their upper end, so the left indent runs from 0 to 59. Some values meet what
// B already resolves to, such as an indent of 10 or a space before of 4, so edits that change
// nothing are generated too. None of the based-on names is B itself, so no generated edit asks for
// a cycle.
rc::Gen<Edit> paragraph_edit() {
  return rc::gen::oneOf(
      rc::gen::map(rc::gen::inRange(0, 60),
                   [](int v) {
                     return Edit{"p.leftIndent", Json(v)};
                   }),
      rc::gen::map(rc::gen::inRange(0, 30),
                   [](int v) {
                     return Edit{"p.spaceBefore", Json(v)};
                   }),
      rc::gen::map(rc::gen::element<std::string>("left", "center", "right", "fullyJustified"),
                   [](std::string v) {
                     return Edit{"p.align", Json(v)};
                   }),
      // 120 % lies above the inherited Desired: the check refuses it.
      rc::gen::map(rc::gen::element(0.5, 0.9, 1.2),
                   [](double v) {
                     return Edit{"p.wordSpaceMin", Json(v)};
                   }),
      rc::gen::map(rc::gen::inRange(6, 40),
                   [](int v) {
                     return Edit{"c.size", Json(v)};
                   }),
      rc::gen::map(rc::gen::inRange(-50, 50),
                   [](int v) {
                     return Edit{"c.tracking", Json(v)};
                   }),
      rc::gen::map(rc::gen::element<std::string>("A", "[Basic Paragraph]", "[No Paragraph Style]"),
                   [](std::string v) {
                     return Edit{"basedOn", Json(v)};
                   }),
      rc::gen::just(Edit{"resetToBase", Json(true)}));
}

// Em owns a tracking of 20, so the null edit clears a value that is really there. It shares its
// key with the numeric edit, and in a sequence the later of the two wins.
rc::Gen<Edit> character_edit() {
  return rc::gen::oneOf(rc::gen::map(rc::gen::inRange(6, 40),
                                     [](int v) {
                                       return Edit{"c.size", Json(v)};
                                     }),
                        rc::gen::map(rc::gen::inRange(-50, 50),
                                     [](int v) {
                                       return Edit{"c.tracking", Json(v)};
                                     }),
                        rc::gen::just(Edit{"c.tracking", Json(nullptr)}),
                        rc::gen::map(rc::gen::element<std::string>("[None]"), [](std::string v) {
                          return Edit{"basedOn", Json(v)};
                        }));
}

// The prefix of a key picks the part and its dots pick the nesting: "p.ruleAbove.weight" = 2
// arrives as para.ruleAbove.weight. A null such as "c.size" is kept, since it means clearing the
// attribute, and the entry for no style becomes a null basedOn. The name sent is the stored "B",
// not the typed "C", so a preview never renames.
TEST(StylePreview, ParametersHoldTheAttributeFieldsAndNeitherNameNorTag) {
  Dialog d{.id = "paragraphStyleOptions",
           .fields = Json{{"name", "B"},
                          {"rename", "C"},
                          {"nextStyle", "A"},
                          {"x.tag", "h1"},
                          {"p.leftIndent", 3},
                          {"p.ruleAbove.weight", 2},
                          {"c.size", nullptr},
                          {"basedOn", "[No Paragraph Style]"},
                          {"resetToBase", true},
                          {"section", "general"}}};
  EXPECT_EQ(style_preview_params(d), (Json{{"name", "B"},
                                           {"chars", {{"size", nullptr}}},
                                           {"para", {{"leftIndent", 3}, {"ruleAbove", {{"weight", 2}}}}},
                                           {"basedOn", nullptr},
                                           {"resetToBase", true}}));
  // The paragraph fields and resetToBase are still in the dialog here; the id alone decides that
  // they are left out.
  d.id = "characterStyleOptions";
  d.fields["basedOn"] = "[None]";
  EXPECT_EQ(style_preview_params(d),
            (Json{{"name", "B"}, {"chars", {{"size", nullptr}}}, {"basedOn", nullptr}}))
      << "the character dialog sends no paragraph part and no reset";
  // With no attribute edited, the chars object is still sent, but empty, and an untouched basedOn
  // is absent instead of null.
  EXPECT_EQ(style_preview_params(Dialog{.id = "characterStyleOptions", .fields = Json{{"name", "Em"}}}),
            (Json{{"name", "Em"}, {"chars", Json::object()}}));
}

TEST(StylePreview, RunsOncePerChangeAndRollsBackWhenUntickedOrRefused) {
  Previewed p;
  const Json opening = p.doc_json();
  const std::uint64_t revision = p.active().revision;
  // The dialog carries the name of an existing style and has Preview ticked, so the flag for a new
  // style is what keeps the preview from starting.
  open_dialog(p.app, "paragraphStyleOptions", Json{{"name", "B"}, {"new", true}, {"preview", true}});
  p.preview();
  EXPECT_FALSE(p.active().interaction) << "a new style never previews";

  p.open(true, "B");
  p.preview();
  ASSERT_TRUE(p.active().interaction) << "previewed at once with nothing edited";
  // The parameters last sent are kept in the dialog's own fields. The next call compares against
  // them to tell whether anything changed, so they must match what was run, including the empty
  // parts.
  EXPECT_EQ(p.d().fields["_previewed"],
            (Json{{"name", "B"}, {"chars", Json::object()}, {"para", Json::object()}}));
  p.d().fields["p.leftIndent"] = 30;
  p.preview();
  // The revision serves as the run counter from here on: it stays put when a preview is skipped
  // and moves when one runs.
  const std::uint64_t shown = p.active().revision;
  EXPECT_NE(shown, revision);
  // The selected story is set in B, so the attributes at the selection show whether the edit
  // reached the text through the style.
  EXPECT_EQ((*p.app.session.execute("type.selectionAttrs", Json::object()))["para"]["leftIndent"],
            Json(30.0));
  p.preview();
  EXPECT_EQ(p.active().revision, shown) << "the same fields do not run again";
  // The comparison is with the last parameters sent, not with every set tried before. Going 30,
  // 31, 30 therefore runs twice more, and without that the document would stay at 31 while the
  // field says 30.
  p.d().fields["p.leftIndent"] = 31;
  p.preview();
  p.d().fields["p.leftIndent"] = 30;
  p.preview();
  EXPECT_NE(p.active().revision, shown) << "back to an earlier value runs again";

  // The minimum of 120 % exceeds the inherited desired word spacing. The refusal takes back the
  // whole preview, so the document returns to its opening state although the fields still hold the
  // left indent of 30, and the record of sent parameters goes with it.
  p.d().fields["p.wordSpaceMin"] = 1.2;
  p.preview();
  EXPECT_FALSE(p.active().interaction);
  EXPECT_FALSE(p.d().fields.contains("_previewed"));
  EXPECT_EQ(p.d().s("status"), "Justification: Word Spacing needs Minimum \u2264 Desired \u2264 Maximum");
  EXPECT_EQ(p.doc_json(), opening);
  p.d().fields["p.wordSpaceMin"] = 0.8;
  p.preview();
  EXPECT_TRUE(p.active().interaction) << "corrected, a new interaction starts";
  EXPECT_FALSE(p.d().fields.contains("status"));

  // Unticking ends the interaction and restores the revision number too, not just the content, so
  // nothing that watches the revision sees a change.
  p.d().fields["preview"] = false;
  p.preview();
  EXPECT_FALSE(p.active().interaction);
  EXPECT_EQ(p.doc_json(), opening);
  EXPECT_EQ(p.active().revision, revision);
}

TEST(StylePreview, AFailingEditIsStoredAndNotRetriedEachFrame) {
  Previewed p;
  p.open(true, "B");
  // This name passes the dialog's own check and fails when the command runs. Unlike the word
  // spacing refusal, the parameters stay recorded, and that record is what stops the same failing
  // command from running again on the next call.
  p.d().fields["basedOn"] = "Nowhere";
  p.preview();
  ASSERT_TRUE(p.d().fields.contains("status"));
  EXPECT_EQ(p.d().fields["_previewed"]["basedOn"], Json("Nowhere"));
  const std::uint64_t after = p.active().revision;
  p.preview();
  EXPECT_EQ(p.active().revision, after);
  // A different value no longer matches the record, so the command runs again, succeeds and clears
  // the message.
  p.d().fields["basedOn"] = "A";
  p.preview();
  EXPECT_FALSE(p.d().fields.contains("status"));
}

// The edits pile up in one dialog, a later one to the same key replacing the earlier, and each is
// previewed before the next. An empty list is a valid case too: OK is then pressed without any
// preview having run.
RC_GTEST_PROP(StylePreview, PreviewShowsWhatOKMakes, ()) {
  const bool paragraph = *rc::gen::arbitrary<bool>();
  const std::vector<Edit> edits =
      *rc::gen::container<std::vector<Edit>>(paragraph ? paragraph_edit() : character_edit());
  Previewed p;
  p.open(paragraph, paragraph ? "B" : "Em");
  for (const Edit& e : edits) {
    p.d().fields[e.key] = e.value;
    p.preview();
  }
  const Json during = p.doc_json();
  // Read before OK, because a refused OK writes a status of its own and would make the comparison
  // below meaningless.
  const bool refused = p.d().fields.contains("status");
  const auto ok = dialogs::confirm(p.app);
  // Preview and OK must agree on what is refused. If the last word spacing edit was 1.2, the
  // preview has rolled back and left a status, and OK has to fail as well.
  RC_ASSERT(ok.has_value() == !refused);
  RC_ASSERT(!p.active().interaction);
  // Holds on both paths: an accepted OK leaves what the preview showed, and a refused one leaves
  // the document as the rollback left it.
  RC_ASSERT(p.doc_json() == during);
}

RC_GTEST_PROP(StylePreview, CancelRestoresTheOpening, ()) {
  const bool paragraph = *rc::gen::arbitrary<bool>();
  // Each step is an edit, or switching Preview (then the edit's value is unused).
  const auto steps = *rc::gen::container<std::vector<std::pair<bool, Edit>>>(
      rc::gen::pair(rc::gen::weightedElement<bool>({{1, true}, {4, false}}),
                    paragraph ? paragraph_edit() : character_edit()));
  Previewed p;
  const Json opening = p.doc_json();
  // Taken as a copy, since the one inside the document state may change while the dialog is open.
  const doc::Selection selection = p.active().selection;
  const std::uint64_t revision = p.active().revision;
  const std::size_t undo = p.active().history.undo.size();
  p.open(paragraph, paragraph ? "B" : "Em");
  for (const auto& [toggle, e] : steps) {
    if (toggle)
      p.d().fields["preview"] = !p.d().b("preview");
    else
      p.d().fields[e.key] = e.value;
    p.preview();
  }
  dialogs::cancel(p.app);
  RC_ASSERT(!p.app.dialog);
  RC_ASSERT(!p.active().interaction);
  RC_ASSERT(p.doc_json() == opening);
  RC_ASSERT(p.active().selection == selection);
  RC_ASSERT(p.active().revision == revision);
  // A preview that had been committed and then undone could give the same document but leave a
  // different undo list, so the count is checked as well.
  RC_ASSERT(p.active().history.undo.size() == undo);
}

// [SECTION] A preview never outlives its dialog or its document

/// A saved document, other.vellumtrove, closed again.
struct WithOther : Previewed {
  std::filesystem::path other = f.xdg.path() / "other.vellumtrove";
  // Making and saving the second document moves the session away from the first. It has to be
  // closed again because the steps that follow open style B, which was created in the first
  // document.
  WithOther() {
    EXPECT_TRUE(app.run("file.new", Json{{"preset", "Letter"}}));
    EXPECT_TRUE(app.run("file.save", Json{{"path", other.string()}}));
    EXPECT_TRUE(app.run("file.close", Json::object()));
    app.session.finish_pending();
  }
};

/// The dialog of B over `Base` previewing a left indent of 40, with the document and undo count
/// from before it opened.
template <class Base>
struct IndentedOn : Base {
  // Members are initialised after the Base constructor and before the body below, so these two
  // hold the state with the styles made and the dialog not yet open. The explicit this-> is needed
  // because the names come from a base that depends on the template parameter.
  Json opening = this->doc_json();
  std::size_t undo = this->active().history.undo.size();
  IndentedOn() {
    this->open(true, "B");
    this->d().fields["p.leftIndent"] = 40;
    this->preview();
    EXPECT_TRUE(this->active().interaction);
  }
};
using Indented = IndentedOn<Previewed>;

TEST(StylePreview, ADialogReplacedThroughTheControlChannelRollsItsPreviewBack) {
  Indented p;
  const Json& opening = p.opening;
  const std::size_t undo = p.undo;
  const Json answer = p.f.control("command", Json{{"command", "app.paragraphRulesDialog"}}).get();
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  p.f.frame();
  ASSERT_TRUE(p.app.dialog);
  // Paragraph Rules now occupies the slot for the open dialog, so the style dialog had no Cancel
  // of its own. The rollback must come from the replacement itself.
  EXPECT_EQ(p.d().id, "paragraphRules");
  EXPECT_FALSE(p.active().interaction);
  EXPECT_EQ(p.doc_json(), opening);
  EXPECT_EQ(p.active().history.undo.size(), undo);
}

/// Doc A previewing a style edit, then the other document opened through the control channel.
struct Switched : IndentedOn<WithOther> {
  // Initialised before the constructor body opens the other file, so it names the first document.
  // That uid is the way back to it once active() has moved on.
  std::uint64_t uid = active().uid;
  Switched() {
    const Json answer = f.control("app.open", Json{{"path", other.string()}}).get();
    EXPECT_EQ(answer["ok"], true) << answer.dump();
    EXPECT_NE(active().uid, uid);
  }
  // Looks the document up by uid, as its position says nothing lasting about it. Both steps assume
  // it is still open in the session.
  const engine::DocState& first() { return *app.session.state(*app.session.index_of_uid(uid)); }
  // Checks the first document for a full rollback and the second for having no interaction, so a
  // preview cannot pass by having moved from one to the other.
  void expect_first_restored() {
    EXPECT_FALSE(first().interaction);
    EXPECT_EQ(*doc::document_value(*first().doc), opening);
    EXPECT_EQ(first().history.undo.size(), undo);
    EXPECT_FALSE(active().interaction);
  }
};

TEST(StylePreview, ADocumentOpenedUnderTheDialogClosesItAndRollsBackTheFirst) {
  {
    // Each block builds its own Switched, because the three ways out each use up the dialog: the
    // program's own closing, Cancel and OK.
    Switched s;
    dialogs::connect(s.app.seams);
    s.f.start();
    EXPECT_FALSE(s.app.dialog) << "its names refer to the other document";
    s.expect_first_restored();
  }
  {
    Switched s;
    dialogs::cancel(s.app);
    s.expect_first_restored();
  }
  {
    Switched s;
    // Read after the switch, so it belongs to the document now active. Its being unchanged shows
    // that the refused OK did not edit the wrong document.
    const std::uint64_t revision = s.active().revision;
    EXPECT_FALSE(dialogs::confirm(s.app)) << "OK would edit a style of the document now active";
    EXPECT_FALSE(s.app.dialog);
    EXPECT_EQ(s.active().revision, revision);
    s.expect_first_restored();
  }
}

TEST(StylePreview, AnOutsideEditCommitsThePreviewAndTheDialogStopsClaimingIt) {
  Indented p;
  const Json& opening = p.opening;
  const std::size_t undo = p.undo;
  const Json answer =
      p.f.control("command", Json{{"command", "style.paragraph.create"}, {"params", {{"name", "Z"}}}}).get();
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  p.app.session.finish_pending();
  EXPECT_FALSE(p.active().interaction) << "the preview was committed first";
  // One step is the committed left indent and the other the new style Z. They stay separate, so
  // the user can undo the outside edit and keep the preview's change.
  EXPECT_EQ(p.active().history.undo.size(), undo + 2);
  EXPECT_FALSE(preview_alive(p.app, p.d()));
  // With the record gone, the next preview cannot mistake the committed parameters for a preview
  // it still owns and skip the run.
  EXPECT_FALSE(p.d().fields.contains("_previewed"));
  const Json committed = p.doc_json();
  dialogs::cancel(p.app);
  EXPECT_EQ(p.doc_json(), committed) << "Cancel claims no rollback it cannot make";
  EXPECT_EQ(p.active().history.undo.size(), undo + 2);
  EXPECT_TRUE(p.app.run("edit.undo", Json::object()));
  EXPECT_TRUE(p.app.run("edit.undo", Json::object()));
  EXPECT_EQ(p.doc_json(), opening) << "both steps undo";

  // Left open, the dialog previews again in a new interaction.
  p.open(true, "B");
  p.d().fields["p.leftIndent"] = 40;
  p.preview();
  // The outside edit commits the running preview, as above, and the call after it has to start a
  // fresh interaction even though the fields are the same.
  ASSERT_TRUE(p.f.control("command", Json{{"command", "style.paragraph.create"}, {"params", {{"name", "Y"}}}})
                  .get()["ok"]);
  p.preview();
  EXPECT_TRUE(p.active().interaction);
  // This rolls back only what was previewed since the outside edit. Y lies before that point, so
  // it remains.
  dialogs::cancel(p.app);
  EXPECT_FALSE(p.active().interaction);
  EXPECT_NE(p.active().doc->styles->para("Y"), nullptr) << "the outside edit stays";
}

}  // namespace
}  // namespace vt::app_ui::dialogs::style
