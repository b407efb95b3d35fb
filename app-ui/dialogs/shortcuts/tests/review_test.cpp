// The import review drawn in the dialog: a foreign list planned with its sections and counts, a
// suggestion picked, imported as a new set, and the after-import report copied as text.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "keymap/import/plan.h"
#include "app-ui/dialogs/shortcuts/tests/dialog_run.h"
#include "app-ui/dialogs/shortcuts/view/import_review.h"

namespace vt::keymap::ui {
namespace {

namespace imp = keymap::import;
namespace rv = view::review;

// Builds one entry with at most one key, labelled Default and read in the PC flavour. Empty keys
// leave the entry without a key. Text that cannot be read, such as Ctrl+Foo, is still added and
// surfaces later in the plan's unreadable list.
imp::ForeignEntry foreign(std::size_t line, std::string_view area, std::string_view item, std::string_view keys) {
  imp::ForeignEntry e = imp::ForeignEntry::make(area, {item});
  e.line = line;
  if (!keys.empty()) e.keys.push_back(imp::ForeignKey::read("Default", keys, imp::Flavor::Pc));
  return e;
}

/// Copy planned, Rotat only suggested, Paste unreadable, Save on a keypad key, one entry without
/// a shortcut.
imp::ForeignSet their_set() {
  return imp::ForeignSet({foreign(3, "Edit", "Copy", "Ctrl+Shift+C"), foreign(4, "Edit", "Rotat", "Ctrl+R"),
                          foreign(5, "Edit", "Paste", "Ctrl+Foo"), foreign(6, "File", "Save", "Ctrl+Num 5"),
                          foreign(7, "File", "Nowhere", "")})
      .with_name("Their Set");
}

// Starts with the review already planned and drawn, so a test can read labels and tags at once.
// profiles may point at the member sets, so a ReviewRun must stay where it was constructed: a copy
// would still point into the first one.
struct ReviewRun : DialogRun {
  Profiles sets = keymap::testing::profiles_from(R"({"version": 1, "active": "Default", "sets": []})");
  explicit ReviewRun(bool with_sets) : DialogRun(testing::table_keymap()) {
    if (with_sets) profiles = &sets;
    Env env{km, options, text, profiles, keymap::testing::default_only()};
    state.begin(env);
    state.review_import(env, foreign_for_review(their_set(), imp::ImportOptions::application()), {});
    frame();
    frame();
  }
  // Needs an open review whose plan has details, as nothing is checked here. Call it again after a
  // pick instead of keeping the reference, since picking plans afresh.
  [[nodiscard]] const imp::ImportPlan& plan() const { return *state.review->plan->details(); }
};

TEST(ImportReview, APlanShowsItsSectionsAndCountsAPickedSuggestionIsPlannedAndTheImportMakesASet) {
  ReviewRun run(true);
  ASSERT_TRUE(run.state.review && run.state.review->plan->details());
  const imp::ImportReport& r = run.plan().report;
  // With these lists not empty, titled cannot answer "absent" for them, so the comparisons below
  // prove that their sections are really drawn.
  ASSERT_FALSE(run.plan().planned.empty());
  ASSERT_FALSE(r.suggestions.empty());
  ASSERT_FALSE(r.unreadable.empty());
  ASSERT_FALSE(r.approximated.empty());
  // The review takes the table's place.
  EXPECT_FALSE(run.tags.contains("shortcuts.row.edit.copy"));
  EXPECT_EQ(run.labels.at("shortcuts.import.title"), "Import \u201CTheir Set\u201D");
  // Each section's title counts its entries; empty sections draw nothing.
  const auto count = [&](const char* key) {
    const std::string tag = std::string("shortcuts.import.section.") + key;
    return run.labels.contains(tag) ? run.labels.at(tag) : std::string("absent");
  };
  // The expected title, such as "Will change (2)" for two entries, or the same word that count
  // gives for a section not drawn.
  const auto titled = [](const char* title, std::size_t n) {
    return n == 0 ? std::string("absent") : std::string(title) + " (" + std::to_string(n) + ")";
  };
  EXPECT_EQ(count("willChange"), titled("Will change", run.plan().planned.size()));
  EXPECT_EQ(count("suggestions"), titled("Suggestions", r.suggestions.size()));
  EXPECT_EQ(count("notMatched"), titled("Not matched", r.unmatched.size()));
  EXPECT_EQ(count("unreadable"), titled("Unreadable", r.unreadable.size()));
  EXPECT_EQ(count("approximated"), titled("Approximated", r.approximated.size()));
  EXPECT_EQ(count("matchedWithoutChange"), "absent");
  // The counts line: the will-change phrase, then only the counts that are not zero.
  std::string counts = std::to_string(run.plan().planned.size()) +
                       (run.plan().planned.size() == 1 ? " command will change" : " commands will change");
  if (!r.unmatched.empty()) counts += " \u00B7 " + std::to_string(r.unmatched.size()) + (r.unmatched.size() == 1 ? " item not matched" : " items not matched");
  if (r.unmatched_without_shortcut != 0)
    counts += " \u00B7 " + std::to_string(r.unmatched_without_shortcut) +
              (r.unmatched_without_shortcut == 1 ? " item without a shortcut" : " items without a shortcut");
  // One of each: Ctrl+Foo is the list's only unreadable key and Ctrl+Num 5 its only approximated
  // one.
  counts += " \u00B7 1 item could not be read \u00B7 1 key read approximately";
  EXPECT_EQ(run.labels.at("shortcuts.import.counts"), counts);
  // The unreadable entry: item, line, the text as written, the reason.
  EXPECT_EQ(run.labels.at("shortcuts.import.entry.unreadable.0"),
            "Edit > Paste \u00B7 line 5 \u00B7 Default: Ctrl+Foo \u2014 unknown key Foo");
  // A candidate picked for the first suggestion: planned afresh, remembered by the host.
  const std::size_t planned = run.plan().planned.size();
  EXPECT_EQ(run.labels.at("shortcuts.import.suggestion.0"), "Command for " + r.suggestions[0].item.str());
  run.click("shortcuts.import.suggestion.0");
  // The tag ends in suggestion 0, candidate 0. Rotat was only suggested until now, so accepting a
  // command for it adds exactly one planned entry.
  run.click("shortcuts.import.suggestion.0.0");
  EXPECT_EQ(run.plan().planned.size(), planned + 1);
  EXPECT_TRUE(std::ranges::any_of(run.outcomes, [](const Outcome& o) { return std::holds_alternative<outcome::RememberMatches>(o); }));
  // Imported as a new set: the after-import report, and Done closes it.
  run.click("shortcuts.import.ok");
  // The review stays open after the import with done set, and shows the report under the same
  // title tag.
  ASSERT_TRUE(run.state.review && run.state.review->done);
  EXPECT_EQ(run.sets.active_name(keymap::testing::default_only()), "Their Set");
  EXPECT_EQ(run.labels.at("shortcuts.import.title"), "Imported as \u201CTheir Set\u201D");
  run.click("shortcuts.import.copy");
  // Calling back() on an empty list is undefined, and get_if gives null for another kind of
  // output, so both are asserted before use.
  ASSERT_FALSE(run.h.port.outputs.empty());
  const auto* copied = std::get_if<vt::ui::output::CopyText>(&run.h.port.outputs.back());
  ASSERT_TRUE(copied);
  EXPECT_TRUE(copied->text.starts_with("Imported as \u201CTheir Set\u201D\n")) << copied->text;
  run.click("shortcuts.import.done");
  EXPECT_FALSE(run.state.review);
  EXPECT_TRUE(run.tags.contains("shortcuts.row.edit.copy")) << "the table is back";
}

TEST(ImportReview, WithoutSetsTheButtonReadsImportAndABadNameDisablesImportAsNewSet) {
  ReviewRun plain(false);
  EXPECT_EQ(plain.labels.at("shortcuts.import.ok"), "Import");
  ReviewRun with_sets(true);
  EXPECT_EQ(with_sets.labels.at("shortcuts.import.ok"), "Import as New Set");
  with_sets.state.review->name = "   ";
  // Draws the button again with the new name, so that the click meets its disabled state. Three
  // blanks count as an empty name.
  with_sets.frame();
  with_sets.click("shortcuts.import.ok");
  EXPECT_FALSE(with_sets.state.review->done) << "an empty name imports nothing";
  // Cancel Import closes the review before anything changed.
  with_sets.click("shortcuts.import.cancel");
  EXPECT_FALSE(with_sets.state.review);
  EXPECT_EQ(with_sets.sets.names(keymap::testing::default_only()), std::vector<std::string>{"Default"});
}

TEST(ImportReview, TheCopiedReportTextHasItsTitleCountsAndOneLinePerEntry) {
  // Covers an entry with a line number, a section without entries, which writes not even its
  // heading, and an entry without a line, whose line part drops out together with its separator.
  const std::vector<rv::Section> sections{
      {"Skipped", {rv::Entry{12, "Edit > Copy", "Ctrl+C", "taken by Paste", {}, false}}},
      {"Taken from other commands", {}},
      {"Not changed", {rv::Entry{std::nullopt, "Save", "Ctrl+S, Ctrl+T", "the set's shortcuts could not be added", {}, false}}}};
  const std::string text = rv::report_text("Imported as \u201CMine\u201D", "2 commands changed", sections,
                                           [](std::size_t n) { return "line " + std::to_string(n); });
  EXPECT_EQ(text,
            "Imported as \u201CMine\u201D\n2 commands changed\n"
            "\nSkipped\n  Edit > Copy \u00B7 line 12 \u00B7 Ctrl+C \u2014 taken by Paste\n"
            "\nNot changed\n  Save \u00B7 Ctrl+S, Ctrl+T \u2014 the set's shortcuts could not be added\n");
}

TEST(ImportReview, ARightToLeftReviewStandsAtTheRight) {
  ReviewRun run(true);
  // The fixture has already drawn with its first text, so frames must run again before the title's
  // position is read.
  run.text = testing::FakeText::arabic();
  run.frame();
  run.frame();
  const vt::ui::Rect title = run.tags.at("shortcuts.import.title");
  // Compares the title's left edge with the middle, so the whole title must lie in the right half:
  // with origin 0 and width 800, min.x has to exceed 400.
  EXPECT_GT(title.min.x, run.origin.x + run.size.x / 2.0f) << "the title stands at the right";
}

}  // namespace
}  // namespace vt::keymap::ui
