// The hyphenation fields' clamps, the local dialog's live preview (one interaction, a refused
// preview rolled back and not retried, Cancel and OK), and the User Dictionary against the
// engine's list of exceptions.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/style/hyphenation.h"
#include "app-ui/dialogs/style/tests/style_kit.h"
#include "base/json.h"
#include "doc/document_json.h"

namespace vt::app_ui::dialogs::style {
namespace {

using Json = base::json::Value;
using testing::Program;

// Returns a reference into the table, so the loop variable must stay a reference too. An unknown
// key throws, which makes a misspelt row fail the test by itself.
const HyphCount& row(std::string_view key) {
  for (const HyphCount& r : k_hyph_counts)
    if (r.key == key) return r;
  throw std::logic_error("no row");
}

TEST(Hyphenation, EnteredNumbersAreClampedIntoTheirRows) {
  struct Case {
    std::string_view key;
    double typed;
    std::uint64_t stored;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The low end differs by row: hyphLimit may be 0, the others start at 1. Rounding comes with the
  // clamp, so 2.5 gives 3 and 2.49 gives 2, and a NaN falls to the low end.
  const std::vector<Case> cases = {
      {"hyphMinWord", 0, 1},      {"hyphMinWord", 1, 1},      {"hyphMinWord", 25, 25},
      {"hyphMinWord", 30, 25},    {"hyphMinWord", 26, 25},    {"hyphMinWord", 2.5, 3},
      {"hyphMinWord", 2.49, 2},   {"hyphMinWord", nan, 1},    {"hyphAfterFirst", 0, 1},
      {"hyphAfterFirst", 15, 15}, {"hyphAfterFirst", 16, 15}, {"hyphBeforeLast", -3, 1},
      {"hyphBeforeLast", 16, 15}, {"hyphLimit", 0, 0},        {"hyphLimit", -1, 0},
      {"hyphLimit", 25, 25},      {"hyphLimit", 26, 25},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hyph_count_value(row(c.key), c.typed), c.stored) << c.key << " " << c.typed;

  // Finite values are clamped to 0 through 8640, but NaN and infinity become 36, so infinity is
  // not treated as a very large zone.
  const std::vector<std::pair<double, double>> zones = {
      {-5, 0},      {0, 0},        {100, 100}, {8640, 8640},
      {8641, 8640}, {10000, 8640}, {nan, 36},  {std::numeric_limits<double>::infinity(), 36},
  };
  for (const auto& [typed, stored] : zones) EXPECT_EQ(hyph_zone_value(typed), stored) << typed;

  // The weight is shown in ten steps of 0.1: 0.04 is 0.4 of a step and rounds to 0, 0.06 rounds to
  // 1. Anything that is not a number, the text "0.3" included, reads as the middle step 5.
  const std::vector<std::pair<Json, int>> weights = {
      {Json(nullptr), 5}, {Json("0.3"), 5}, {Json(0.5), 5},  {Json(0.04), 0}, {Json(0.06), 1},
      {Json(1.0), 10},    {Json(2.0), 10},  {Json(-1.0), 0}, {Json(0), 0},
  };
  for (const auto& [weight, step] : weights) EXPECT_EQ(hyph_weight_step(weight), step) << weight.dump();
}

TEST(Hyphenation, EditsAreTheTenBareFieldsOnly) {
  // Mixes real edits with keys that must be left out: a "p." key of the paragraph style dialog,
  // the "current" values and the preview switch. A null is kept, because a present null is an edit
  // and a missing key is not.
  const Dialog d{.id = "hyphenation",
                 .fields = Json{{"hyphMinWord", 4},
                                {"hyphZone", nullptr},
                                {"p.hyphLimit", 2},
                                {"current", {{"hyphenate", true}}},
                                {"preview", true},
                                {"hyphAcrossColumn", false}}};
  EXPECT_EQ(hyphenation_edits(d),
            (Json{{"hyphMinWord", 4}, {"hyphZone", nullptr}, {"hyphAcrossColumn", false}}));
  EXPECT_EQ(hyphenation_keys().size(), 10u);
}

// Opens the local dialog over a selected text and records the state before any preview, so that
// expect_opening can show that nothing of a preview is left behind.
struct Local : Program {
  Json opening;
  doc::Selection selection;
  std::uint64_t revision = 0;
  std::size_t undo = 0;
  Local() {
    (void)selected_text("Hyphenation\nexample");
    EXPECT_TRUE(app.run("app.hyphenationDialog", Json::object()));
    // Pending work is finished before the snapshot; otherwise it could change the document or its
    // revision later and be mistaken for an effect of the dialog.
    app.session.finish_pending();
    opening = doc_json();
    selection = active().selection;
    revision = active().revision;
    undo = active().history.undo.size();
  }
  // Looked up on each call rather than kept as a reference, so the tests read the session's
  // present state after every command.
  engine::DocState& active() { return *app.session.active(); }
  Json doc_json() { return *doc::document_value(*active().doc); }
  // Asks the engine for the selection's attributes, so a test sees what was applied to the text
  // and not what the dialog's fields hold.
  Json para() { return (*app.session.execute("type.selectionAttrs", Json::object()))["para"]; }
  void preview() { hyphenation_preview(app, d()); }
  // The revision and the undo count must match as well as the content: a rolled-back preview
  // leaves neither a new revision nor an undo step.
  void expect_opening() {
    EXPECT_FALSE(active().interaction);
    EXPECT_EQ(doc_json(), opening);
    EXPECT_EQ(active().selection, selection);
    EXPECT_EQ(active().revision, revision);
    EXPECT_EQ(active().history.undo.size(), undo);
  }
};

TEST(Hyphenation, PreviewRunsInOneInteractionAndARefusalIsNotRetried) {
  Local p;
  p.d().fields["preview"] = true;
  p.preview();
  ASSERT_TRUE(p.active().interaction);
  EXPECT_EQ(p.active().interaction->label, "Hyphenation");
  // Turning the preview on without edits already starts the interaction, and the empty attributes
  // are remembered as the ones last previewed.
  EXPECT_EQ(p.d().fields["_previewed"], (Json{{"attrs", Json::object()}}));
  const std::uint64_t started = p.active().interaction->revision;

  p.d().fields["hyphMinWord"] = 9;
  p.preview();
  EXPECT_EQ(p.para()["hyphMinWord"], Json(9));
  ASSERT_TRUE(p.active().interaction);
  EXPECT_EQ(p.active().interaction->revision, started) << "replaced in the same interaction";

  // A text where a number belongs makes the engine refuse. The rollback covers the whole
  // interaction, so the accepted hyphMinWord of 9 leaves the document too, although it stays in
  // the fields.
  p.d().fields["hyphZone"] = "wide";
  p.preview();
  EXPECT_FALSE(p.active().interaction) << "a refused preview ends the interaction";
  EXPECT_FALSE(p.d().fields.contains("_previewed"));
  EXPECT_TRUE(p.d().fields.contains("status"));
  // The refused parameters are kept whole, for comparison with the next preview. While they are
  // equal nothing is sent; any changed field makes them differ.
  EXPECT_EQ(p.d().fields["previewFailed"], (Json{{"attrs", {{"hyphMinWord", 9}, {"hyphZone", "wide"}}}}));
  EXPECT_EQ(p.doc_json(), p.opening);
  p.preview();
  EXPECT_FALSE(p.active().interaction) << "the same parameters are not tried again";

  p.d().fields["hyphZone"] = 20;
  p.preview();
  ASSERT_TRUE(p.active().interaction) << "a change tries again";
  EXPECT_FALSE(p.d().fields.contains("status"));
  EXPECT_FALSE(p.d().fields.contains("previewFailed"));
  EXPECT_EQ(p.para()["hyphZone"], Json(20.0));

  // Switching the preview off ends the interaction and restores the opening state, although the
  // edits are still in the fields.
  p.d().fields["preview"] = false;
  p.preview();
  p.expect_opening();
}

TEST(Hyphenation, CancelRestoresAndOKAppliesTheEditsAsOneStep) {
  {
    // The block gives Cancel its own program, which is gone before the OK case builds another.
    Local p;
    p.d().fields["preview"] = true;
    p.d().fields["hyphLimit"] = 1;
    p.preview();
    dialogs::cancel(p.app);
    EXPECT_FALSE(p.app.dialog);
    p.expect_opening();
  }
  Local p;
  p.d().fields["preview"] = true;
  p.d().fields["hyphLimit"] = 1;
  p.d().fields["hyphenate"] = false;
  p.preview();
  ASSERT_TRUE(dialogs::confirm(p.app));
  EXPECT_FALSE(p.app.dialog);
  EXPECT_FALSE(p.active().interaction);
  EXPECT_EQ(p.para()["hyphLimit"], Json(1));
  EXPECT_EQ(p.para()["hyphenate"], Json(false));
  // The previewed changes add no undo step of their own: two edited fields, previewed and then
  // confirmed, make one step, and a single undo brings back the opening document.
  EXPECT_EQ(p.active().history.undo.size(), p.undo + 1);
  ASSERT_TRUE(p.app.run("edit.undo", Json::object()));
  EXPECT_EQ(p.doc_json(), p.opening);

  // Nothing edited: OK runs nothing.
  ASSERT_TRUE(p.app.run("app.hyphenationDialog", Json::object()));
  // Taken after the dialog has opened, so the comparison measures OK alone.
  const std::uint64_t before = p.active().revision;
  ASSERT_TRUE(dialogs::confirm(p.app));
  EXPECT_EQ(p.active().revision, before);
}

TEST(Hyphenation, UserDictionaryAddsTrimmedWordsAndListsWhatTheEngineHolds) {
  Program p;
  ASSERT_TRUE(p.app.run("app.userDictionary", Json::object()));
  ASSERT_EQ(p.d().id, "userDictionary");
  EXPECT_EQ(user_words(p.app), Json::array());
  // The outer spaces and the tab go, while the tildes that mark the breaks inside the word stay.
  p.d().fields["word"] = "  ex~am~ple \t";
  add_user_word(p.app, p.d());
  EXPECT_EQ(p.d().s("word"), "");
  p.d().fields["word"] = "Vellum";
  add_user_word(p.app, p.d());
  EXPECT_EQ(user_words(p.app), (Json::array({"ex~am~ple", "Vellum"})));
  EXPECT_EQ(user_words(p.app), *p.app.session.execute("hyphenation.list", Json::object()));

  const std::uint64_t revision = p.app.session.active()->revision;
  p.d().fields["word"] = "   ";
  add_user_word(p.app, p.d());
  EXPECT_EQ(p.app.session.active()->revision, revision) << "a blank word is not sent";
  // Break marks without a letter are not blank, so this word does reach the engine, which refuses
  // it.
  p.d().fields["word"] = "~~";
  add_user_word(p.app, p.d());
  EXPECT_EQ(p.d().s("word"), "~~") << "a refused word stays to be corrected";
  // A search limited to position 0 tests that the status begins with this text, without fixing the
  // engine's own wording after it.
  EXPECT_EQ(p.app.state.status.rfind("User Dictionary: ", 0), 0u) << p.app.state.status;

  ASSERT_TRUE(p.app.run("hyphenation.removeException", Json{{"word", "example"}}));
  EXPECT_EQ(user_words(p.app), (Json::array({"Vellum"}))) << "removed given without its breaks";
  // The refused "~~" is still in the field, so a draw that submitted the word by itself would be
  // noticed.
  p.h.frame({}, [&] { user_dictionary(p.app, p.h.tk, p.d()); });
  EXPECT_EQ(p.d().s("word"), "~~") << "drawing sends nothing";
  ASSERT_TRUE(dialogs::confirm(p.app));
  EXPECT_FALSE(p.app.dialog);

  app_ui::kit::AppFixture empty{engine::command_registry(), engine::program_seams(), Services{}};
  EXPECT_EQ(user_words(*empty.app), Json::array()) << "without a document the list is empty";
}

TEST(Hyphenation, AClickOnTheUnsetWeightStoresTheMiddleStep) {
  Program p;
  // A null current weight is drawn at step 5, the same place as 0.5. The click does not move the
  // control, yet it must turn "not set" into a stored 0.5.
  Dialog d{.id = "hyphenation", .fields = Json{{"current", {{"hyphWeight", nullptr}}}}};
  const auto draw = [&] { hyphenation("", p.h.tk, d, "", d.fields["current"], geom::Unit::points); };
  p.h.frame({}, draw);
  EXPECT_FALSE(d.fields.contains("hyphWeight")) << "drawing stores nothing";
  ASSERT_TRUE(p.click_shown("hyweight", draw));
  EXPECT_EQ(d.fields["hyphWeight"], Json(0.5));
}

TEST(Hyphenation, DrawingEitherDialogWritesNoField) {
  Local p;
  // A copy taken before drawing; a reference would change along with the fields and the comparison
  // would always hold.
  const Json fields = p.d().fields;
  p.h.frame({}, [&] {
    hyphenation(p.app.state.language, p.h.tk, p.d(), "", p.d().fields["current"], geom::Unit::points);
  });
  EXPECT_EQ(p.d().fields, fields);
  open_dialog(p.app, "paragraphStyleOptions", Json{{"name", "[Basic Paragraph]"}, {"section", "hyph"}});
  p.frame();
  // The paragraph style dialog stores its edits under the "p." prefix, so each of the ten keys is
  // looked for in that form.
  for (const std::string_view key : hyphenation_keys())
    EXPECT_FALSE(p.d().fields.contains("p." + std::string(key)));
}

}  // namespace
}  // namespace vt::app_ui::dialogs::style
