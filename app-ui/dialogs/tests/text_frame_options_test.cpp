// Text Frame Options over a real session: seeding from the target frame (the target rule, the
// derived column width, the tint and grid texts), and OK sending only the edited fields through
// the program's command, with every check's message, the saturating column count and one undo step.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/dialogs/object_dialogs.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/tests/panel_kit.h"
#include "doc/document.h"
#include "doc/selection.h"
#include "doc/text_frame.h"
#include "engine/session.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

/// A points document with a 300 × 200 text frame of three columns, gutter 12, insets 0, a column
/// rule tinted 0.5, and a second 200-point frame of one column; nothing selected.
struct TextFrameDialog : ::testing::Test {
  kit::PanelKit k;
  // Both ids are filled in by SetUp. `three` is 300 points wide and `one` 200, so the seeded
  // column count and width tell which frame was the target.
  doc::ItemId three, one;
  void SetUp() override {
    k.open_swatch_document();
    three = k.text_frame({0, 0, 300, 200}, "Three columns");
    one = k.text_frame({0, 300, 200, 400}, "One column");
    // The command names no ids, so it acts on the selection: the frame is selected for it, then
    // let go, and each test makes its own selection. The runs taken at the end keep these set-up
    // commands out of what a test counts.
    k.select({three});
    ASSERT_TRUE(k.app.run("object.textFrameOptions", Json{{"columns", 3}, {"gutter", 12}, {"columnRuleTint", 0.5}}));
    k.select({});
    (void)k.take_runs();
  }
  // The live state of the active document. Tests write its selection directly, which runs no
  // command and so adds nothing to the recorded runs.
  engine::DocState& state() { return *k.app.session.active(); }
  const doc::TextFrameOptions& options(doc::ItemId id) { return state().doc->item(id)->text_frame()->options; }
  // Seeds a dialog of its own, apart from `k.app.dialog`, so the seeding can be looked at without
  // opening or confirming anything. `fields` are in place before the seeding and take precedence
  // over it.
  Dialog seeded(Json fields = Json::object()) {
    Dialog d = Dialog::make("textFrameOptions", std::move(fields), k.app.seams.dialog_defaults);
    seed_text_frame_options(k.app.session, d);
    return d;
  }
  // Puts an insertion point at the start of the frame's story. The frame is named as well, because
  // the frames of a thread share one story and the story alone could not tell them apart. The
  // whole selection is replaced, so no item stays selected.
  void caret_in(doc::ItemId frame) {
    doc::TextSel caret = doc::TextSel::caret(state().doc->item(frame)->text_frame()->story, 0);
    caret.frame = frame;
    state().selection = doc::Selection::of_text(caret);
  }
  /// OK on a dialog opened with `fields` set over its seeding: what it ran.
  std::vector<kit::Ran> ok(const Json& fields, Outcome* outcome = nullptr) {
    (void)k.take_runs();
    open_dialog(k.app, "textFrameOptions", Json::object());
    seed_text_frame_options(k.app.session, *k.app.dialog);
    // The entries go in after the seeding, as typing would: `_shown` keeps the seeded values, and
    // an entry counts as an edit only where it differs from them.
    for (auto it = fields.begin(); it != fields.end(); ++it) k.app.dialog->fields[it.key()] = *it;
    Outcome r = confirm(k.app);
    if (outcome) *outcome = std::move(r);
    return k.take_runs();
  }
  /// The arguments of the one command OK ran.
  Json sent(const Json& fields) {
    // OK really runs the command, so the document keeps the change. Calls in a row build on each
    // other: the next dialog is seeded from what the last one left.
    const std::vector<kit::Ran> runs = ok(fields);
    if (runs.size() != 1) {
      // The ASSERT macros return void and can't be used in a function with a result, so the
      // failure is added by hand. The null returned makes the caller's comparison fail too.
      ADD_FAILURE() << runs.size() << " commands for " << fields.dump();
      return nullptr;
    }
    EXPECT_EQ(runs[0].id, "object.textFrameOptions");
    return runs[0].params;
  }
};

TEST(TextFrameTexts, TintKeepsTwoDecimalsAndDropsTrailingZeros) {
  // 0.3333 is 33.33 per cent and keeps both decimals, 0.125 gives 12.50 and loses the zero, and
  // 0.00001 is 0.001 per cent, which rounds away to a plain "0".
  for (const auto& [tint, text] : {std::pair{1.0, "100"}, std::pair{0.5, "50"}, std::pair{0.3333, "33.33"},
                                   std::pair{0.0, "0"}, std::pair{0.125, "12.5"}, std::pair{0.00001, "0"}})
    EXPECT_EQ(tint_percent_text(tint), text) << tint;
}

TEST(TextFrameTexts, ColumnWidthIsDerivedUnlessAFixedWidthIsStored) {
  doc::TextFrameOptions o;
  o.columns = 3;
  EXPECT_DOUBLE_EQ(shown_column_width(o, 300.0), 92.0) << "(300 − 2 × 12) / 3";
  // Sides run top, left, bottom, right, so the left 10 and the right 20 come off the width: (300 −
  // 30 − 2 × 12) / 3 = 82.
  o.inset = {0.0, 10.0, 0.0, 20.0};
  EXPECT_DOUBLE_EQ(shown_column_width(o, 300.0), 82.0);
  o.columns_kind = doc::ColumnsKind::fixed_width;
  EXPECT_DOUBLE_EQ(shown_column_width(o, 300.0), 82.0) << "a fixed width of 0 is computed";
  // Only a stored width above 0 replaces the computed one, and only for the fixed-width kind. The
  // 40 stays in the options below, but once the kind is back to a fixed number it no longer
  // counts.
  o.column_width = 40.0;
  EXPECT_DOUBLE_EQ(shown_column_width(o, 300.0), 40.0);
  o.columns_kind = doc::ColumnsKind::fixed_number;
  // A count of 0 is reckoned as one column, which avoids a division by zero. The insets then leave
  // 20 − 30 = −10, which is raised to 0.
  o.columns = 0;
  EXPECT_DOUBLE_EQ(shown_column_width(o, 20.0), 0.0) << "at least one column, never below 0";
}

TEST_F(TextFrameDialog, SeedsFromTheTargetFrame) {
  struct Case {
    const char* what;
    std::function<void()> select;
    // Only the keys listed are compared; a case names those that tell its target from the others.
    std::vector<std::pair<const char*, Json>> want;
  };
  // Each case runs in the same document. The rectangle comes last because it adds an item; it is
  // not selected explicitly, so the case relies on a new rectangle being the selection.
  const std::vector<Case> cases = {
      {"nothing selected: the defaults",
       [] {},
       {{"columns", 1}, {"gutter", "12 pt"}, {"columnWidth", "0 pt"}, {"insetLeft", "0 pt"}, {"insetLinked", true},
        {"columnRuleTint", "100"}, {"autoSizeReference", "center"}, {"customGrid", false}, {"gridStart", "36 pt"},
        {"gridIncrement", "12 pt"}, {"gridRelativeTo", "page"}}},
      {"a selected frame",
       [&] { k.select({three}); },
       {{"columns", 3}, {"columnWidth", "92 pt"}, {"columnRuleTint", "50"}, {"columnsKind", "fixedNumber"}}},
      {"two selected: the first in selection order",
       [&] { k.select({one, three}); },
       {{"columns", 1}, {"columnWidth", "200 pt"}}},
      {"an insertion point, nothing selected",
       [&] { caret_in(three); },
       {{"columns", 3}}},
      {"a rectangle: defaults with its own width",
       [&] { k.rectangle({0, 500, 150, 600}); },
       {{"columns", 1}, {"columnWidth", "150 pt"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the selection of one case, such as the insertion point, would reach into the
    // next.
    state().selection = {};
    c.select();
    const Dialog d = seeded();
    for (const auto& [key, value] : c.want) EXPECT_EQ(d.fields[key], value) << key;
    ASSERT_TRUE(d.field("_shown"));
    // `_shown` holds the value seeded for each key, and an edit is a difference from it. A key
    // left out would have nothing to be compared with, so the count must match the key list
    // exactly.
    EXPECT_EQ(d.fields["_shown"].size(), k_text_frame_keys.size());
    for (const std::string_view key : k_text_frame_keys) EXPECT_FALSE(edited(d, key)) << key;
  }
}

TEST_F(TextFrameDialog, AThreadedFrameSeedsFromTheFrameHoldingTheCaret) {
  const Json threaded = *k.app.run("text.thread", Json{{"from", three.value}, {"rect", {400, 0, 500, 100}}, {"spread", 0}});
  const doc::ItemId second{threaded["to"].get<std::uint64_t>()};
  // The test rests on this: with one story in both frames, only the frame named by the caret can
  // lead to the second one. Seeding by the story alone could end at `three` and its three columns.
  ASSERT_EQ(state().doc->item(second)->text_frame()->story, state().doc->item(three)->text_frame()->story);
  caret_in(second);
  const Dialog d = seeded();
  EXPECT_EQ(d.fields["columns"], 1) << "the second frame of the thread keeps one column";
  EXPECT_EQ(d.fields["columnWidth"], "100 pt");
}

TEST_F(TextFrameDialog, SeedingKeepsFieldsSetBeforeAndHappensOnce) {
  k.select({three});
  // The entry "5" stays in the field while `_shown` records the 3 the frame has. That difference
  // is what gets the entry sent on OK.
  Dialog d = seeded(Json{{"columns", "5"}});
  EXPECT_EQ(d.fields["columns"], "5");
  EXPECT_EQ(d.fields["_shown"]["columns"], 3);
  EXPECT_TRUE(edited(d, "columns")) << "a field set before the first draw counts as edited";
  k.select({one});
  d.fields["gutter"] = "1 pt";
  // The body fixture below calls the seeding on every frame it draws. If a second call had an
  // effect, it would overwrite what the user has typed.
  seed_text_frame_options(k.app.session, d);
  EXPECT_EQ(d.fields["gutter"], "1 pt") << "a selection change while open does not reseed";
}

TEST_F(TextFrameDialog, InsetsSeedTheLinkAndGridsComeFromTheFrameOrTheDocument) {
  k.select({three});
  EXPECT_TRUE(seeded().b("insetLinked"));
  // The link is seeded from the insets themselves: four zeros gave it on above, and a single side
  // that differs turns it off. A grid of the frame's own likewise seeds the check box as ticked.
  ASSERT_TRUE(k.app.run("object.textFrameOptions", Json{{"inset", {4, 4, 4, 5}}, {"baselineGrid", {{"start", 10}, {"increment", 14}, {"relativeTo", "frame"}}}}));
  const Dialog d = seeded();
  EXPECT_FALSE(d.b("insetLinked")) << "four unequal insets";
  EXPECT_EQ(d.fields["customGrid"], true);
  EXPECT_EQ(d.fields["gridStart"], "10 pt");
  EXPECT_EQ(d.fields["gridRelativeTo"], "frame");
  // The document's grid, from its top margin, for a frame without its own.
  state().doc.make_mut().settings.baseline_grid.relative_to = doc::GridRelative::top_margin;
  // `one` has no grid of its own, so its rows show the document's. The field spells `top_margin`
  // as "margin".
  k.select({one});
  EXPECT_EQ(seeded().fields["gridRelativeTo"], "margin");
}

TEST_F(TextFrameDialog, InsetsWithinABillionthOfAPointSeedTheLinkOn) {
  // Doubles near 10 lie about 2e-15 apart, so both differences survive the addition to 10. The
  // pairs enclose the tolerance from both sides: half a billionth still links, two billionths do
  // not.
  for (const auto& [apart, linked] : {std::pair{0.5e-9, true}, std::pair{2e-9, false}}) {
    SCOPED_TRACE(apart);
    k.select({three});
    ASSERT_TRUE(k.app.run("object.textFrameOptions", Json{{"inset", {10.0, 10.0, 10.0 + apart, 10.0}}}));
    EXPECT_EQ(seeded().b("insetLinked"), linked);
  }
}

TEST(TextFrameNoDocument, DefaultsInPicasWithTheDefaultGrid) {
  kit::PanelKit k;
  Dialog d = Dialog::make("textFrameOptions", Json::object(), k.app.seams.dialog_defaults);
  seed_text_frame_options(k.app.session, d);
  // A pica is 12 points, so the 12-point gutter reads "1p0" and the grid start of 36 points "3p0".
  // The rule weight is shown in points whatever the dialog's unit.
  EXPECT_EQ(d.unit, geom::Unit::picas);
  EXPECT_EQ(d.fields["gutter"], "1p0");
  EXPECT_EQ(d.fields["gridStart"], "3p0");
  EXPECT_EQ(d.fields["gridIncrement"], "1p0");
  EXPECT_EQ(d.fields["columnRuleWeight"], "1 pt");
  EXPECT_EQ(d.fields["columnRuleColor"], "[Black]");
}

TEST_F(TextFrameDialog, MillimetresForMeasuresButPointsForTheRuleWeight) {
  // The horizontal units alone decide the unit of the dialog. Below, a bare "10" therefore means
  // 10 mm, about 28.35 points, while the command takes every measure in points.
  ASSERT_TRUE(k.app.run("document.preferences", Json{{"horizontalUnits", "millimeters"}}));
  k.select({three});
  const Dialog d = seeded();
  EXPECT_EQ(d.unit, geom::Unit::millimeters);
  // The expected text comes from the same formatter, so the check is on the unit and not on how
  // many decimals are shown.
  EXPECT_EQ(d.fields["gutter"], geom::format_measure(12.0, geom::Unit::millimeters));
  EXPECT_EQ(d.fields["columnRuleWeight"], "1 pt");
  // A bare number is read in millimetres, a suffix in its own unit, the weight in points.
  EXPECT_EQ(sent(Json{{"gutter", "10"}, {"firstBaselineMin", "2 pt"}, {"columnRuleWeight", "3"}}),
            (Json{{"gutter", 10.0 * 72.0 / 25.4}, {"firstBaselineMin", 2.0}, {"columnRuleWeight", 3.0}}));
}

TEST_F(TextFrameDialog, OkSendsOnlyWhatWasEditedAndEachFrameKeepsTheRest) {
  Outcome r;
  EXPECT_TRUE(ok(Json::object(), &r).empty()) << "nothing edited, nothing run";
  EXPECT_TRUE(r);
  EXPECT_FALSE(k.app.dialog) << "and the dialog closes";
  // With nothing selected the count is seeded as the number 1, and the typed text "1" still counts
  // as unedited.
  EXPECT_TRUE(ok(Json{{"gutter", " 12 pt "}, {"columns", "1"}}).empty()) << "typed back as shown, spaces aside";

  // The dialog shows the values of `three`, the first one selected. Sending its unedited count of
  // 3 as well would give `one` three columns.
  k.select({three, one});
  EXPECT_EQ(sent(Json{{"gutter", "6 pt"}}), (Json{{"gutter", 6.0}}));
  EXPECT_EQ(options(three).columns, 3u);
  EXPECT_EQ(options(one).columns, 1u) << "the second frame keeps its own count";
  EXPECT_EQ(options(one).gutter, 6.0);
  // The command changed both frames, so a single undo has to bring both gutters back.
  k.app.run("edit.undo", Json::object());
  EXPECT_EQ(options(one).gutter, 12.0) << "one undo step";
  EXPECT_EQ(options(three).gutter, 12.0);
}

TEST_F(TextFrameDialog, InsetsGoAsOneNumberOrAsFourSidesWithNullsKeeping) {
  k.select({three});
  // The array runs top, left, bottom, right, and null leaves a side as each frame has it. The link
  // is seeded on here, yet only the left side goes out: copying to the other sides happens while
  // the body is drawn, not on OK.
  EXPECT_EQ(sent(Json{{"insetLeft", "5 pt"}}), (Json{{"inset", {nullptr, 5.0, nullptr, nullptr}}}));
  EXPECT_EQ(sent(Json{{"insetTop", "1 pt"}, {"insetRight", "2"}}), (Json{{"inset", {1.0, nullptr, nullptr, 2.0}}}));
  EXPECT_EQ(sent(Json{{"inset", "3 pt"}, {"insetLeft", "5 pt"}}), (Json{{"inset", 3.0}})) << "the sides are ignored";
  EXPECT_EQ(options(three).inset, (doc::Sides{3.0, 3.0, 3.0, 3.0}));
}

TEST_F(TextFrameDialog, ColumnsRiseToOneTruncateAndSaturate) {
  k.select({three});
  struct Case {
    Json typed;
    Json columns;
  };
  // The largest unsigned count for what does not fit: never wrapped into a small one.
  for (const Case& c : {Case{"2.9", 2}, Case{"0", 1}, Case{"-3", 1}, Case{" 4 ", 4}, Case{7.5, 7},
                        Case{"1e30", 4294967295u}, Case{"4294967297", 4294967295u}, Case{"-1e30", 1}}) {
    SCOPED_TRACE(c.typed.dump());
    // The entry is compared with the value shown, not the count it comes to: "-3" is sent as 1
    // although the case before it left the frame at 1. 4294967297 is one more than 32 bits can
    // wrap to zero, so wrapping would give 1 instead of the largest count.
    EXPECT_EQ(sent(Json{{"columns", c.typed}}), (Json{{"columns", c.columns}}));
  }
  EXPECT_EQ(options(three).columns, 1u);
  (void)sent(Json{{"columns", "1e30"}});
  // The limits lie in two places: the dialog only keeps the number within an unsigned count, and
  // the command then lowers it to 40.
  EXPECT_EQ(options(three).columns, 40u) << "the command holds a saturated count to its most";
}

TEST_F(TextFrameDialog, EachCheckFailsWithItsMessageAndKeepsTheEntries) {
  k.select({three});
  struct Case {
    Json fields;
    const char* reason;
  };
  // Some rows need a second field because their check depends on it: the column width is read only
  // for the fixed-width kind, and the grid rows only with the custom grid ticked. A minimum height
  // below zero is refused with the same message as text that is no measure.
  const std::vector<Case> cases = {
      {{{"columns", "many"}}, "the number of columns is not a number"},
      {{{"columns", "inf"}}, "the number of columns is not a number"},
      {{{"columns", "nan"}}, "the number of columns is not a number"},
      {{{"gutter", "wide"}}, "the gutter is not a measure"},
      {{{"inset", "x"}}, "the inset is not a measure"},
      {{{"insetBottom", ""}}, "an inset is not a measure"},
      {{{"columnsKind", "fixedWidth"}, {"columnWidth", "?"}}, "the column width is not a measure"},
      {{{"firstBaselineMin", "1 parsec"}}, "the first baseline minimum is not a measure"},
      {{{"columnRuleWeight", "heavy"}}, "the column rule weight is not a measure"},
      {{{"columnRuleTint", "50%"}}, "the column rule tint is not a number"},
      {{{"columnRuleTint", "inf"}}, "the column rule tint is not a number"},
      {{{"columnRuleTopInset", "a"}}, "the column rule top inset is not a measure"},
      {{{"columnRuleBottomInset", "b"}}, "the column rule bottom inset is not a measure"},
      {{{"columnRuleOffset", "c"}}, "the column rule offset is not a measure"},
      {{{"minimumHeight", "-1 pt"}}, "the minimum height is not a measure"},
      {{{"minimumWidth", "w"}}, "the minimum width is not a measure"},
      {{{"customGrid", true}, {"gridStart", "s"}}, "the baseline grid start is not a measure"},
      {{{"customGrid", true}, {"gridIncrement", "0"}}, "the baseline grid increment must be a measure greater than zero"},
      // Two failures: the earlier step's message.
      {{{"minimumWidth", "w"}, {"gutter", "wide"}, {"columns", "x"}}, "the number of columns is not a number"},
      {{{"columnRuleOffset", "c"}, {"insetLeft", "?"}}, "an inset is not a measure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields.dump());
    Outcome r;
    // No command may have run at all: every entry is checked before anything is sent, so a bad one
    // can't leave the frame half changed.
    EXPECT_TRUE(ok(c.fields, &r).empty()) << "nothing is sent";
    const std::string message = fmt::format("Text Frame Options: {}", c.reason);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), message);
    EXPECT_EQ(k.app.state.status, message);
    ASSERT_TRUE(k.app.dialog) << "the dialog is back";
    // The dialog must come back with the text as typed, not reseeded, so that the user can correct
    // the one bad entry.
    for (auto it = c.fields.begin(); it != c.fields.end(); ++it) EXPECT_EQ(k.app.dialog->fields[it.key()], *it);
  }
  // What passes the dialog and the command refuses also keeps it open, with the engine's text.
  Outcome r;
  (void)ok(Json{{"columnRuleColor", "Nothing"}}, &r);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("no swatch"), std::string::npos) << r.error();
  EXPECT_TRUE(k.app.dialog);
  // `sent` looks at the arguments and not at the outcome, so this shows that the dialog passes a
  // negative gutter on, not that the command accepts it.
  EXPECT_EQ(sent(Json{{"gutter", "-4 pt"}}), (Json{{"gutter", -4.0}})) << "a negative gutter is the command's to judge";
}

TEST_F(TextFrameDialog, TintsChoicesAndFlagsAreSentAsTheCommandTakesThem) {
  k.select({three});
  // The frame's tint of 0.5 is seeded as "50", so typing "50" is no edit. This call also switches
  // the column rule on, which the next one depends on.
  EXPECT_EQ(sent(Json{{"columnRuleTint", "50"}, {"columnRule", true}}), (Json{{"columnRule", true}}))
      << "50 is the tint shown";
  EXPECT_EQ(sent(Json{{"columnRuleTint", "25"}, {"columnRule", true}, {"verticalJustification", "bottom"},
                      {"autoSizeReference", "topLeft"}, {"minimumHeight", "0"}}),
            (Json{{"columnRuleTint", 0.25}, {"verticalJustification", "bottom"},
                  {"autoSizeReference", "topLeft"}, {"minimumHeight", 0.0}}))
      << "the rule was on already: not sent again";
  // The choice travels as a name and is stored as its position among the nine reference points,
  // with the top left as 0.
  EXPECT_EQ(options(three).auto_size_ref, 0);
}

TEST_F(TextFrameDialog, FixedWidthSendsTheWidthWithTheKindAndTheWidthDrivesTheFrame) {
  k.select({three});
  // For a fixed number of columns the width is a derived value, so OK drops it even when it
  // differs from the one shown.
  EXPECT_TRUE(ok(Json{{"columnWidth", "50 pt"}}).empty());
  // The width is (300 − 2 × 12) / 3 = 92. It has to go along because the frame has no stored width
  // yet for the new kind to use.
  EXPECT_EQ(sent(Json{{"columnsKind", "fixedWidth"}}), (Json{{"columnsKind", "fixedWidth"}, {"columnWidth", 92.0}}))
      << "the width shown goes with the kind, untyped";
  // Fixed width on: the width drives the frame, 3 × 80 + 2 × 12 wide.
  EXPECT_EQ(sent(Json{{"columnWidth", "80 pt"}}), (Json{{"columnWidth", 80.0}}));
  // The frame shrinks from 300 to 264 points. The stored width of 80 agrees with the derived one
  // again: (264 − 24) / 3 = 80.
  EXPECT_DOUBLE_EQ(state().doc->item(three)->inner_bounds().width(), 264.0);
  EXPECT_EQ(seeded().fields["columnWidth"], "80 pt");
}

TEST_F(TextFrameDialog, TheCustomGridGoesWholeWhenTickedAndNullWhenUnticked) {
  k.select({three});
  // Ticking the box sends all three grid values although none was typed, since the frame has no
  // grid yet that could supply the rest. They are the ones seeded from the document.
  EXPECT_EQ(sent(Json{{"customGrid", true}}),
            (Json{{"baselineGrid", {{"start", 36.0}, {"increment", 12.0}, {"relativeTo", "page"}}}}));
  EXPECT_TRUE(options(three).baseline_grid);
  // The frame has its own grid by now, so the edited value is enough and the start and origin stay
  // as they are.
  EXPECT_EQ(sent(Json{{"gridIncrement", "18 pt"}}), (Json{{"baselineGrid", {{"increment", 18.0}}}}));
  // Null takes the frame's grid away altogether; leaving the key out would keep it.
  EXPECT_EQ(sent(Json{{"customGrid", false}}), (Json{{"baselineGrid", nullptr}}));
  EXPECT_FALSE(options(three).baseline_grid);
}

TEST_F(TextFrameDialog, AnInsertionPointSendsItsFrameAsIds) {
  const Json threaded = *k.app.run("text.thread", Json{{"from", three.value}, {"rect", {400, 0, 500, 100}}, {"spread", 0}});
  const doc::ItemId second{threaded["to"].get<std::uint64_t>()};
  caret_in(second);
  // An insertion point selects no item, and the command works on selected items or on ids, so the
  // dialog adds the id of the frame holding the caret.
  EXPECT_EQ(sent(Json{{"columns", "2"}}), (Json{{"columns", 2}, {"ids", {second.value}}}));
  EXPECT_EQ(options(second).columns, 2u);
  EXPECT_EQ(options(three).columns, 3u) << "not every frame of the story";
  k.select({three});
  EXPECT_EQ(sent(Json{{"columns", "2"}}), (Json{{"columns", 2}})) << "with items selected, no ids";
  // A text selection a script made names no frame: the story's first frame holds it, and the
  // command, which wants a selection or ids, gets the ids.
  state().selection = doc::Selection::of_text(doc::TextSel::caret(state().doc->item(one)->text_frame()->story, 0));
  // The caret made here carries a story but no frame. The width of 200 points shows that the
  // dialog found `one` through its story.
  EXPECT_EQ(seeded().fields["columnWidth"], "200 pt");
  EXPECT_EQ(sent(Json{{"columns", "4"}}), (Json{{"columns", 4}, {"ids", {one.value}}}));
  EXPECT_EQ(options(one).columns, 4u);
}

}  // namespace
}  // namespace vt::app_ui::dialogs

namespace vt::app_ui::dialogs {
namespace {

/// The body drawn every frame over the open dialog, seeded as the host does.
struct TextFrameBody : TextFrameDialog {
  void SetUp() override {
    TextFrameDialog::SetUp();
    k.select({three});
    open_dialog(k.app, "textFrameOptions", Json::object());
    k.body([this](ui::Area& area) {
      if (!k.app.dialog) return;
      // Called on every frame, before the drawing, so that the first draw already has values.
      // Later calls leave the fields alone.
      seed_text_frame_options(k.app.session, *k.app.dialog);
      text_frame_options_dialog(k.app, area.context, *k.app.dialog);
    });
    // A control can be found and clicked only after it has been drawn, so frames must run before
    // the test body starts.
    k.step(2);
  }
  Dialog& d() { return *k.app.dialog; }
  // Sets the section field directly instead of clicking in the list, then runs frames so that the
  // new section's controls exist.
  void section(const char* id) {
    d().fields["section"] = id;
    k.step(2);
  }
};

TEST_F(TextFrameBody, TheNineReferenceSquaresEachStoreTheirName) {
  section("autosize");
  ASSERT_EQ(d().s("autoSizeReference"), "center");
  const std::optional<ui::Rect> first = k.find("topLeft");
  ASSERT_TRUE(first);
  // The centre of the first square lies 5 points right of and below the corner of the proxy. Going
  // back by that gives the corner from which the other eight centres are computed.
  const ui::Vec2 area{kit::centre(*first).x - 5.0f, kit::centre(*first).y - 5.0f};
  for (std::size_t i = 0; i < k_reference_names.size(); ++i) {
    const std::string name(k_reference_names[i]);
    SCOPED_TRACE(name);
    const std::optional<ui::Rect> square = k.find(name);
    ASSERT_TRUE(square);
    const ui::Vec2 c = reference_square_centre(area, i);
    EXPECT_EQ(kit::centre(*square).x, c.x);
    EXPECT_EQ(kit::centre(*square).y, c.y);
    // The click area reaches 2 points past the 8-point square, and no further.
    const std::string before = d().s("autoSizeReference");
    // From the centre, half of the square is 4 points and the margin 2, so the area ends at 6: 6.5
    // must miss and 5.5 must hit. The miss also shows that the click falls into no neighbour's
    // area.
    k.click({c.x + 6.5f, c.y});
    EXPECT_EQ(d().s("autoSizeReference"), before);
    k.click({c.x + 5.5f, c.y});
    EXPECT_EQ(d().s("autoSizeReference"), name);
  }
  EXPECT_TRUE(k.take_runs().empty()) << "nothing reaches the document before OK";
}

TEST_F(TextFrameBody, TheInsetLinkCopiesTheFieldTypedInTheSameFrame) {
  ASSERT_TRUE(d().b("insetLinked"));
  // Only the left field is typed in; the other three get its text while the body is drawn, so each
  // of them counts as edited.
  ASSERT_TRUE(k.enter("Left", "6 pt"));
  for (const std::string_view key : k_inset_keys) EXPECT_EQ(d().s(key), "6 pt") << key;
  ASSERT_TRUE(k.click("Make all settings the same"));
  EXPECT_FALSE(d().b("insetLinked"));
  ASSERT_TRUE(k.enter("Bottom", "2 pt"));
  EXPECT_EQ(d().s("insetBottom"), "2 pt");
  EXPECT_EQ(d().s("insetTop"), "6 pt") << "unlinked, the sides are independent";
  // Top, left, bottom, right: all four differ from the seeded zeros, so the array holds no null.
  EXPECT_EQ(text_frame_options_params(k.app.session, d()), (Json{{"inset", {6.0, 6.0, 2.0, 6.0}}}));
}

TEST_F(TextFrameBody, DisabledControlsTakeNoInput) {
  // `enter` succeeds on a disabled control too, so the assertion only shows that the control is
  // there. The unchanged field is what shows the input was refused.
  ASSERT_TRUE(k.enter("Width", "50 pt"));
  EXPECT_EQ(d().s("columnWidth"), "92 pt") << "the width is shown, not edited, for a fixed number";
  ASSERT_TRUE(k.enter("Number", "2"));
  EXPECT_EQ(d().s("columns"), "2");
  section("baseline");
  ASSERT_TRUE(k.enter("Start", "5 pt"));
  EXPECT_EQ(d().s("gridStart"), "36 pt") << "the grid rows wait for the check box";
  ASSERT_TRUE(k.click("Use Custom Baseline Grid"));
  ASSERT_TRUE(d().b("customGrid"));
  // The same entry as before the click: the only difference is the ticked box, so it must be what
  // enables the row.
  ASSERT_TRUE(k.enter("Start", "5 pt"));
  EXPECT_EQ(d().s("gridStart"), "5 pt");
}

}  // namespace
}  // namespace vt::app_ui::dialogs
