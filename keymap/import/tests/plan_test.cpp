// Planning and applying imports: scenarios over the 32-command catalogue, each followed by the
// keymap's invariant checker; the plan's limits on both sides; the restart on failure against a
// keymap whose stored overrides are full; and importing into a new shortcut set.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <map>

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/tests/alloc_counts.h"
#include "keymap/import/plan.h"
#include "keymap/import/tests/catalogue.h"
#include "keymap/profiles.h"
#include "keymap/tests/invariants.h"

namespace vt::keymap::import {
namespace {

using keymap::testing::check_invariants;
using testing::names_catalogue;

// The keymap that the catalogue scenarios start from. It reserves Cmd+Tab and knows the extra
// context "Text", so an import can run into a reserved chord or bind inside a context. The
// reserved list is always spelled with Cmd, whichever platform is passed.
Keymap fixture(Platform platform = Platform::Mac) {
  const std::vector<Chord> reserved = {*Chord::parse("Cmd+Tab")};
  return Keymap(names_catalogue(), Scopes{}.with_context("Text"), platform).with_reserved(reserved);
}

/// "text" or "Context|text".
struct EntrySpec {
  // Left as nullopt for an entry without an area; {"Copy"} alone is then ambiguous, since both
  // edit.copy and text.copy answer to it.
  std::optional<std::string_view> area;
  std::vector<std::string_view> path;
  // An empty list still matters: it lists the command without shortcuts, which clears the command
  // on import unless keep_unbound is set.
  std::vector<std::string_view> keys = {};
  bool tool = false;
  bool panel_menu = false;
};

// Builds a set the way a reader would, without going through a file. Entry order carries meaning,
// because a later entry wins a contested trigger.
ForeignSet set_of(const std::vector<EntrySpec>& specs, Flavor flavor = Flavor::Pc) {
  std::vector<ForeignEntry> entries;
  for (std::size_t i = 0; i < specs.size(); ++i) {
    const EntrySpec& s = specs[i];
    ForeignEntry e = ForeignEntry::make(s.area, std::span(s.path.data(), s.path.size()));
    e.line = i + 1;
    e.tool = s.tool;
    e.panel_menu = s.panel_menu;
    for (const std::string_view k : s.keys) {
      // Splits at the first bar: "Text|Cmd+2" becomes context "Text" with shortcut "Cmd+2", while
      // a key without a bar gets no context at all. That differs from naming "Default", even where
      // both end up as the same binding.
      const auto bar = k.find('|');
      e.keys.push_back(bar == k.npos ? ForeignKey::read(std::nullopt, k, flavor)
                                     : ForeignKey::read(k.substr(0, bar), k.substr(bar + 1), flavor));
    }
    entries.push_back(std::move(e));
  }
  return ForeignSet(std::move(entries));
}

// Prints bindings relative to the command's own scope, so a prefix such as "Text: " shows up only
// for a binding in a different scope. The command must exist in the keymap if it has bindings, as
// its entry is dereferenced. No bindings give an empty string.
std::string bindings_of(const Keymap& km, std::string_view id) {
  std::vector<std::string> texts;
  const CommandRef c{std::string(id)};
  for (const Binding& b : km.bindings(c)) texts.push_back(b.text(km.bindable(c)->scope));
  return fmt::format("{}", fmt::join(texts, " "));
}

std::string changed_of(const ImportReport& r) {
  std::vector<std::string> out;
  for (const Changed& c : r.changed)
    out.push_back(fmt::format("{} [{}] -> [{}]", c.command.id(), fmt::join(c.from, " "), fmt::join(c.to, " ")));
  return fmt::format("{}", fmt::join(out, "; "));
}

// The " by ..." part is added only when taken_by is set, as it is for a trigger lost to another
// imported command; reserved chords and unknown scopes print just the reason.
std::string skipped_of(const ImportReport& r) {
  std::vector<std::string> out;
  for (const Skipped& s : r.skipped)
    out.push_back(fmt::format("{} {} {}{}", s.command.id(), s.shortcut, to_string(s.reason),
                              s.taken_by ? " by " + s.taken_by->id() : ""));
  return fmt::format("{}", fmt::join(out, "; "));
}

std::string unmatched_of(const ImportReport& r) {
  std::vector<std::string> out;
  for (const Unmatched& u : r.unmatched) out.push_back(fmt::format("{} [{}] {}", u.item.str(), u.keys, to_string(u.reason)));
  return fmt::format("{}", fmt::join(out, "; "));
}

// One import and its expected outcome. The rows in after check only the commands they name, but
// changed, skipped and unmatched are compared as whole strings, so leaving one empty asserts that
// the report has nothing of that sort.
struct Scenario {
  std::string_view what;
  std::vector<EntrySpec> entries;
  /// Command id → its bindings after the import, space-separated.
  std::vector<std::pair<std::string_view, std::string_view>> after;
  std::string_view changed;
  std::string_view skipped = {};
  std::string_view unmatched = {};
  bool keep_unbound = false;
  Flavor flavor = Flavor::Pc;
  Platform platform = Platform::Mac;
};

// Each row runs plan and then apply on its own keymap. In the first row Copy and Paste both ask
// for Cmd+K; Paste comes later and gets it, and Copy, left with no imported binding, keeps its old
// Cmd+C instead of being cleared. So losing every shortcut to others is not the same as being
// listed without any.
TEST(ImportPlan, Scenarios) {
  const std::vector<Scenario> rows = {
      {"a later entry wins",
       {{"Edit", {"Copy"}, {"Cmd+K"}}, {"Edit", {"Paste"}, {"Cmd+K"}}},
       {{"edit.copy", "Cmd+C"}, {"edit.paste", "Cmd+K"}},
       "edit.paste [Cmd+V] -> [Cmd+K]",
       "edit.copy Cmd+K taken by edit.paste"},
      {"a later entry wins, the earlier keeps its other imported binding",
       {{"Edit", {"Copy"}, {"Cmd+K", "Cmd+J"}}, {"Edit", {"Paste"}, {"Cmd+K"}}},
       {{"edit.copy", "Cmd+J"}, {"edit.paste", "Cmd+K"}},
       "edit.copy [Cmd+C] -> [Cmd+J]; edit.paste [Cmd+V] -> [Cmd+K]",
       "edit.copy Cmd+K taken by edit.paste"},
      {"the later entry wins, not the command named first",
       {{"Edit", {"Copy"}, {"Cmd+J"}}, {"Edit", {"Paste"}, {"Cmd+K"}}, {"Edit", {"Copy"}, {"Cmd+K"}}},
       {{"edit.copy", "Cmd+J Cmd+K"}, {"edit.paste", "Cmd+V"}},
       "edit.copy [Cmd+C] -> [Cmd+J Cmd+K]",
       "edit.paste Cmd+K taken by edit.copy"},
      {"one family shares a trigger",
       {{std::nullopt, {"Selection"}, {"Q"}, true}, {std::nullopt, {"Pen"}, {"Q"}, true}},
       {{"tool.selection", "Q"}, {"tool.pen", "Q"}},
       "tool.selection [V] -> [Q]; tool.pen [P] -> [Q]"},
      {"a command listed without shortcuts is cleared",
       {{"Edit", {"Undo"}}},
       {{"edit.undo", ""}},
       "edit.undo [Cmd+Z] -> []"},
      {"keep unbound",
       {{"Edit", {"Undo"}}},
       {{"edit.undo", "Cmd+Z"}},
       "",
       {},
       {},
       true},
      {"listed with a shortcut elsewhere: not cleared",
       {{"Edit", {"Undo"}}, {"Edit", {"Undo"}, {"Cmd+U"}}},
       {{"edit.undo", "Cmd+U"}},
       "edit.undo [Cmd+Z] -> [Cmd+U]"},
      {"the exact defaults, in another order and with the own scope spelled",
       {{"View", {"Zoom In"}, {"Cmd++", "Cmd+="}}, {"Edit", {"Redo"}, {"Default|Shift+Cmd+Z"}}},
       {{"view.zoomIn", "Cmd+= Cmd++"}, {"edit.redo", "Cmd+Shift+Z"}},
       ""},
      {"an imported binding frees the trigger from another command",
       {{"File", {"Save"}, {"Cmd+P"}}},
       {{"file.save", "Cmd+P"}, {"file.print", ""}},
       "file.save [Cmd+S] -> [Cmd+P]"},
      {"reserved chords and unknown scopes are skipped",
       {{"Edit", {"Copy"}, {"Cmd+Tab", "Cmd+K", "Story|Cmd+L"}}},
       {{"edit.copy", "Cmd+K"}},
       "edit.copy [Cmd+C] -> [Cmd+K]",
       "edit.copy Cmd+Tab reserved; edit.copy Story: Cmd+L unknownScope"},
      {"contexts: Default imported, Text dropped beside it, Text alone imported, unknown reported",
       {{"Edit", {"Copy"}, {"Default|Cmd+1", "Text|Cmd+2"}},
        {"Edit", {"Paste"}, {"text|Cmd+3"}},
        {"Edit", {"Undo"}, {"Table|Cmd+4", "Cmd+5"}}},
       {{"edit.copy", "Cmd+1"}, {"edit.paste", "Cmd+3"}, {"edit.undo", "Cmd+5"}},
       "edit.copy [Cmd+C] -> [Cmd+1]; edit.paste [Cmd+V] -> [Cmd+3]; edit.undo [Cmd+Z] -> [Cmd+5]",
       {},
       "Edit > Undo [Table: Cmd+4] context"},
      {"a fallback is dropped beside an own shortcut that does not read; nothing changes",
       {{"Edit", {"Copy"}, {"Default|Win+X", "Text|Cmd+J"}}},
       {{"edit.copy", "Cmd+C"}},
       ""},
      {"repeats give one binding",
       {{"Edit", {"Copy"}, {"Cmd+K", "cmd+k"}}, {"Edit", {"&Copy"}, {"Command K"}}},
       {{"edit.copy", "Cmd+K"}},
       "edit.copy [Cmd+C] -> [Cmd+K]"},
      {"not found: the other kind, no match, ambiguous; without usable shortcuts only counted",
       {{std::nullopt, {"Pen"}, {"Cmd+1"}},
        {"Edit", {"Frobnicate"}, {"Cmd+2"}},
        {std::nullopt, {"Copy"}, {"Cmd+3"}},
        {"Edit", {"Nothing"}},
        {"Edit", {"Nothing"}, {"Text|Cmd+4"}},
        {"Edit", {"Nothing"}, {"ignored|Cmd+6"}}},
       {},
       "",
       {},
       "Pen [Cmd+1] tool; Edit > Frobnicate [Cmd+2] noMatch; Copy [Cmd+3] ambiguous; Edit > Nothing [Text: Cmd+4] noMatch"},
      {"on Linux a Mac set's Control folds onto Cmd and clashes",
       {{"Edit", {"Copy"}, {"Control+K"}}, {"Edit", {"Paste"}, {"Cmd+K"}}},
       {{"edit.copy", "Cmd+C"}, {"edit.paste", "Cmd+K"}},
       "edit.paste [Cmd+V] -> [Cmd+K]",
       "edit.copy Ctrl+K taken by edit.paste",
       {},
       false,
       Flavor::Mac,
       Platform::Linux},
      {"on a Mac, Control and Cmd are two triggers",
       {{"Edit", {"Copy"}, {"Control+K"}}, {"Edit", {"Paste"}, {"Cmd+K"}}},
       {{"edit.copy", "Ctrl+K"}, {"edit.paste", "Cmd+K"}},
       "edit.copy [Cmd+C] -> [Ctrl+K]; edit.paste [Cmd+V] -> [Cmd+K]",
       {},
       {},
       false,
       Flavor::Mac},
  };
  for (const Scenario& s : rows) {
    SCOPED_TRACE(s.what);
    // A new keymap for each row, since apply changes it and one row's bindings would otherwise
    // clash with the next row's.
    Keymap km = fixture(s.platform);
    ImportOptions options = ImportOptions::application();
    // This context maps to a scope that the fixture's keymap does not know, so "Story|Cmd+L" gets
    // through the planning and is then skipped as unknownScope.
    options.contexts.emplace_back("Story", ContextRule::in(*Scope::make("Story")));
    // Spelled in capitals while the row writes "ignored", so the row also depends on context names
    // matching regardless of case. The shortcut is dropped, which leaves that entry with nothing
    // usable.
    options.contexts.emplace_back("IGNORED", ContextRule::ignore());
    options.keep_unbound = s.keep_unbound;
    const ImportPlan p = plan(set_of(s.entries, s.flavor), km, options);
    const ImportReport r = p.apply(km);
    EXPECT_TRUE(check_invariants(km, {.exact = true}));
    for (const auto& [id, bound] : s.after) EXPECT_EQ(bindings_of(km, id), bound) << id;
    EXPECT_EQ(changed_of(r), s.changed);
    // imported counts the commands whose bindings really differ afterwards, not those matched: the
    // row with the exact defaults matches two commands and counts 0.
    EXPECT_EQ(r.imported, r.changed.size());
    EXPECT_EQ(skipped_of(r), s.skipped);
    EXPECT_EQ(unmatched_of(r), s.unmatched);
    EXPECT_TRUE(r.failed.empty());
    // In the "not found" row the two come from the "Nothing" entry without keys and the one whose
    // only key is in an ignored context. The "Nothing" entry with a Text shortcut is reported as
    // unmatched instead.
    EXPECT_EQ(r.unmatched_without_shortcut, s.what.starts_with("not found") ? 2u : 0u);
  }
}

// Print and Group are not named by the set, so they lose Cmd+P and Cmd+G to Save and are reported
// under cleared, each with the label and the shortcut it lost. Bindings lost between two imported
// commands go under skipped instead.
TEST(ImportPlan, FreesTriggersFromOtherCommandsButSharesAmongImported) {
  Keymap km = fixture();
  const ImportReport r = plan(set_of({{"File", {"Save"}, {"Cmd+P", "Cmd+G"}}}), km, {}).apply(km);
  EXPECT_EQ(r.cleared, (std::vector<Cleared>{{CommandRef("file.print"), "Print\u2026", "Cmd+P"},
                                              {CommandRef("object.group"), "Group", "Cmd+G"}}));
  EXPECT_EQ(bindings_of(km, "file.save"), "Cmd+P Cmd+G");
  EXPECT_EQ(bindings_of(km, "object.group"), "");
  EXPECT_TRUE(check_invariants(km, {.exact = true}));
}

// Checks the findings that exist once planning is done, before anything is applied, and then that
// apply carries them over into its own report.
TEST(ImportPlan, ReportsWhatIsLostOrUnsure) {
  Keymap km = fixture();
  ForeignSet set = set_of({
      {"Edit", {"Copy"}, {"Win+C", "Alt+Shift+F13", "Super+D"}},
      {"Edit", {"Paste"}, {"Num 5", "Shift+NumPad Enter", "F4"}},
      {std::nullopt, {"Layers", "Layer Options"}, {}, false, true},
      {std::nullopt, {"Fit Page in Windw"}, {"Cmd+9"}},
      {std::nullopt, {"Copy"}, {"Cmd+8"}},
      {"Edit", {"Nothing"}},
  });
  set.entries[0].line = 40;
  const ImportPlan p = plan(set, km, ImportOptions::application());
  const ImportReport& r = p.report;
  ASSERT_EQ(r.unreadable.size(), 1u);
  EXPECT_EQ(r.unreadable[0].item, "Edit > Copy");
  EXPECT_EQ(r.unreadable[0].line, 40u);
  // The unreadable shortcuts of one entry are gathered into one record. Its reason is that of the
  // first of them, Win+C, although Super+D failed as well.
  EXPECT_EQ(r.unreadable[0].keys, "Win+C, Super+D");
  EXPECT_EQ(r.unreadable[0].reason.message(), "unsupported modifier `Win`");
  ASSERT_EQ(r.approximated.size(), 1u);
  // Keypad keys are still imported, but as their main-keyboard counterparts: Num 5 becomes 5 and
  // Shift+NumPad Enter becomes Shift+Enter, as the bindings after apply show further down. F4
  // reads exactly and is not listed.
  EXPECT_EQ(r.approximated[0].keys, "Num 5, Shift+NumPad Enter");
  EXPECT_EQ(r.approximated[0].note, ReadNote::Numpad);
  // The panel menu entry matches layers.options but has no shortcuts. Unlike an ordinary entry
  // without shortcuts it does not clear the command; it is only reported.
  ASSERT_EQ(r.matched_without_change.size(), 1u);
  EXPECT_EQ(r.matched_without_change[0].command.id(), "layers.options");
  EXPECT_EQ(r.matched_without_change[0].label, "Layer Options\u2026");
  EXPECT_EQ(to_string(r.matched_without_change[0].reason), "panelMenu");
  EXPECT_EQ(r.unmatched_without_shortcut, 1u);
  // Both the misspelled name and the ambiguous one get candidates. The "Nothing" entry has no
  // shortcuts, so it is counted and never searched for.
  ASSERT_EQ(r.suggestions.size(), 2u);
  EXPECT_EQ(r.suggestions[0].item, "Fit Page in Windw");
  EXPECT_EQ(r.suggestions[0].candidates, std::vector{CommandRef("view.fitPage")});
  EXPECT_EQ(r.suggestions[1].candidates, (std::vector{CommandRef("edit.copy"), CommandRef("text.copy")}));
  // Planned: the two matched commands in the order the set names them, with their bindings.
  ASSERT_EQ(p.planned.size(), 2u);
  EXPECT_EQ(p.planned[0].command.id(), "edit.copy");
  EXPECT_EQ(p.planned[0].bindings.size(), 1u);
  EXPECT_EQ(p.planned[1].bindings.size(), 3u);
  // The order is the zero-based place of the entry in the set, not of the shortcut within its
  // entry: F4 is the third binding here but belongs to the second entry. Applying relies on it to
  // let later entries win.
  EXPECT_EQ(p.planned[1].bindings[2].order, 1u);
  // Planning takes bindings from the set without touching the keymap, so changed stays empty until
  // apply has run.
  EXPECT_TRUE(r.changed.empty());
  // No suggestions unless asked for.
  ImportOptions quiet = ImportOptions::application();
  quiet.suggest = false;
  EXPECT_TRUE(plan(set, km, quiet).report.suggestions.empty());
  // Applying keeps the plan's findings, and the report is a value.
  ImportReport applied = p.apply(km);
  EXPECT_EQ(applied.unreadable, r.unreadable);
  EXPECT_EQ(changed_of(applied), "edit.copy [Cmd+C] -> [Alt+Shift+F13]; edit.paste [Cmd+V] -> [5 Shift+Enter F4]");
  const ImportReport copy = applied;
  EXPECT_EQ(copy, applied);
  EXPECT_TRUE(check_invariants(km, {.exact = true}));
}

// With from_defaults the keymap is reset before the set is applied, so the custom Cmd+Shift+P on
// Print goes and its default Cmd+P returns. That reset is not listed under changed, which covers
// only the commands of the set.
TEST(ImportPlan, FromDefaultsResetsFirstAndReportsOnlyTheSet) {
  Keymap km = fixture();
  ASSERT_TRUE(km.set_bindings(CommandRef("file.print"), std::vector{*Binding::parse("Cmd+Shift+P")}, OnClash::Take));
  ImportOptions options = ImportOptions::application();
  options.from_defaults = true;
  const ImportReport r = plan(set_of({{"Edit", {"Copy"}, {"Cmd+K"}}}), km, options).apply(km);
  EXPECT_EQ(changed_of(r), "edit.copy [Cmd+C] -> [Cmd+K]");
  EXPECT_EQ(bindings_of(km, "file.print"), "Cmd+P");
  EXPECT_TRUE(check_invariants(km, {.exact = true}));
}

// Each limit is tried at its last accepted size and just beyond it. Everything left out adds to
// the single counter truncated, so the cases are kept apart by using a separate set for each
// limit.
TEST(ImportPlan, LimitsOnBothSides) {
  const Keymap km = fixture();
  auto truncated = [&](const ForeignSet& s) { return plan(s, km, ImportOptions::application()).report.truncated; };
  // Entries: 20,000 planned, one more counted, beside the reader's own count.
  ForeignSet many = set_of({{"Edit", {"Nothing"}}});
  many.entries.resize(k_max_entries, many.entries[0]);
  // Stands for what a reader has already dropped. The plan adds to this count instead of starting
  // over: 3 at the limit, 4 with one entry too many.
  many.truncated = 3;
  EXPECT_EQ(truncated(many), 3u);
  many.entries.push_back(many.entries[0]);
  EXPECT_EQ(truncated(many), 4u);
  // Shortcuts of an entry: 64 kept; 70 count 6.
  std::vector<std::string> keys;
  // F1 to F35 and then F1 again from index 35, so that the 70 keys hold 35 different shortcuts,
  // each exactly twice.
  for (int i = 0; i < 70; ++i) keys.push_back(fmt::format("F{}", i % 35 + 1));
  auto with_keys = [&](std::size_t count) {
    ForeignSet s = set_of({{"Edit", {"Copy"}}});
    for (std::size_t i = 0; i < count; ++i) s.entries[0].keys.push_back(ForeignKey::read(std::nullopt, keys[i], Flavor::Pc));
    return s;
  };
  // F1 to F35, then F1 to F35 again: past 16 held bindings, each one not held counts, a repeat of
  // one left out again too; a repeat of a held one is no loss.
  EXPECT_EQ(truncated(with_keys(16)), 0u);
  EXPECT_EQ(truncated(with_keys(17)), 1u);
  // Of 64 keys the first 35 are all different: 16 are held and 19 counted. The other 29 are F1 to
  // F29 again, where F1 to F16 repeat held ones and cost nothing, and F17 to F29 count 13 more,
  // for 32 in all.
  EXPECT_EQ(truncated(with_keys(64)), (35u - 16u) + (29u - 16u));
  // The six keys past 64 are counted once each without being looked at further, which gives 6 + 32
  // = 38.
  EXPECT_EQ(truncated(with_keys(70)), 6u + (35u - 16u) + (29u - 16u));
  // Path parts: the first 31 and the last; 40 count 8. The kept path still matches.
  auto with_parts = [&](std::size_t count) {
    std::vector<std::string_view> parts(count, "Junk");
    // Only the last part names the command, so a match after shortening proves that the final part
    // survives and that the cut is made before it.
    parts.back() = "Send to Back";
    ForeignSet s = set_of({{"Object", parts, {"Cmd+1"}}});
    return plan(s, km, ImportOptions::application());
  };
  EXPECT_EQ(with_parts(32).report.truncated, 0u);
  const ImportPlan forty = with_parts(40);
  EXPECT_EQ(forty.report.truncated, 8u);
  ASSERT_EQ(forty.planned.size(), 1u);
  EXPECT_EQ(forty.planned[0].command.id(), "object.sendToBack");
  // The item is the area "Object" and the 32 parts kept, 33 pieces joined by 32 separators.
  EXPECT_EQ(std::ranges::count(forty.planned[0].item.str(), '>'), 32);
  // Texts: 1,024 characters kept.
  ForeignSet named = set_of({});
  named.name = std::string(1024, 'n');
  EXPECT_EQ(truncated(named), 0u);
  // 1,025 characters but 1,027 bytes. One character over the limit is cut, so what remains is
  // 1,023 one-byte letters and a single two-byte letter: the limit counts characters, and a cut
  // never splits one.
  named.name = std::string(1023, 'n') + "\u00E9\u00E9";
  EXPECT_EQ(truncated(named), 1u);
  EXPECT_EQ(plan(named, km, {}).report.set->size(), 1023u + 2u);
  // Suggestions: 200 waiting; one more counts.
  auto waiting = [&](std::size_t count) {
    ForeignSet s = set_of({{"Edit", {"Frobnicate"}, {"Cmd+1"}}});
    s.entries.resize(count, s.entries[0]);
    return plan(s, km, ImportOptions::application()).report;
  };
  EXPECT_EQ(waiting(200).truncated, 0u);
  const ImportReport over = waiting(201);
  EXPECT_EQ(over.truncated, 1u);
  // Only the search for suggestions is limited to 200; the entry beyond it is still reported as
  // unmatched.
  EXPECT_EQ(over.unmatched.size(), 201u);
}

// Compares the bytes allocated for planning 1,000 and 2,000 entries. Using a ratio makes the test
// independent of the absolute cost of an entry.
TEST(ImportPlan, CostsByTheSetsSize) {
  const Keymap km = fixture();
  // Hostile entries: every one gives the same trigger to a command, the others match nothing and
  // carry 64 shortcuts with long texts.
  auto hostile = [](std::size_t n) {
    std::vector<ForeignEntry> entries;
    const std::vector<std::string_view> ids = {"Copy", "Paste", "Undo", "Redo", "Select All"};
    for (std::size_t i = 0; i < n; ++i) {
      // Even entries walk through the five commands, so index 0 is Copy, 2 is Paste and 10 is Copy
      // again. Odd entries get a path part of 300 characters that matches nothing.
      ForeignEntry e = i % 2 == 0 ? ForeignEntry::make("Edit", {ids[i / 2 % ids.size()]})
                                  : ForeignEntry::make("Edit", {std::string(300, char('a' + i % 26)), "x"});
      for (int k = 0; k < 64; ++k) e.keys.push_back(ForeignKey::read("Default", fmt::format("Cmd+F{}", k % 35 + 1), Flavor::Pc));
      entries.push_back(std::move(e));
    }
    return ForeignSet(std::move(entries));
  };
  const ForeignSet small = hostile(1000), large = hostile(2000);
  // Counting is armed only around the two plan calls; building the sets before and applying the
  // plans after would otherwise distort the byte counts.
  test_tools::arm_alloc_counts(true);
  const auto a0 = test_tools::alloc_counts();
  const ImportPlan ps = plan(small, km, ImportOptions::application());
  const auto a1 = test_tools::alloc_counts();
  const ImportPlan pl = plan(large, km, ImportOptions::application());
  const auto a2 = test_tools::alloc_counts();
  test_tools::arm_alloc_counts(false);
  Keymap ks = km, kl = km;
  (void)ps.apply(ks);
  (void)pl.apply(kl);
  // Twice the entries should cost about twice the bytes. Quadratic work would come out near 4 and
  // break the upper bound, while a ratio near 1 would mean that the cost no longer follows the
  // set's size, which the lower bound catches.
  const double plan_ratio = double((a2 - a1).bytes) / double((a1 - a0).bytes);
  EXPECT_LE(plan_ratio, 2.2);
  EXPECT_GE(plan_ratio, 1.5);
  // No change is refused on this keymap, so the first attempt stands even though nearly every
  // trigger is contested.
  EXPECT_EQ(ps.last_attempts(), 1u);
  EXPECT_TRUE(check_invariants(kl, {.exact = true}));
}

TEST(ImportPlan, LongItemsAreNotCopiedPerShortcut) {
  // Six entries of 32 parts of 1,000 characters, each matching a command of Edit, with 64 keypad
  // shortcuts of which 16 are planned and all approximated: what planning allocates stays within a
  // few times what it reads, the transient normalised copies included (a copy of the item per
  // planned binding would add 16 times it).
  const Keymap km = fixture();
  std::vector<ForeignEntry> entries;
  std::size_t input = 0;
  const std::vector<std::string> commands = {"Copy", "Paste", "Undo", "Redo", "Select All", "Paste Into"};
  for (const std::string& command : commands) {
    // With the command's own name added this makes 32 parts, the most a path keeps, and 1,000
    // characters stay under the text limit. Nothing is cut, so the whole input reaches the plan.
    std::vector<std::string> parts(31, std::string(1000, command[0]));
    parts.push_back(command);
    std::vector<std::string_view> views(parts.begin(), parts.end());
    ForeignEntry entry = ForeignEntry::make("Edit", views);
    for (int k = 0; k < 64; ++k) entry.keys.push_back(ForeignKey::read(std::nullopt, fmt::format("Cmd+Num F{}", k % 35 + 1), Flavor::Pc));
    for (const std::string& part : entry.path) input += part.size();
    for (const ForeignKey& k : entry.keys) input += k.text.size();
    entries.push_back(std::move(entry));
  }
  const ForeignSet set(std::move(entries));
  (void)plan(ForeignSet(), km, {});
  test_tools::arm_alloc_counts(true);
  // The unmeasured plan just before has already done any allocation that happens only on a first
  // call. This second empty plan measures the fixed cost of planning, which is subtracted below.
  const auto empty0 = test_tools::alloc_counts();
  (void)plan(ForeignSet(), km, {});
  const auto empty1 = test_tools::alloc_counts();
  const ImportPlan p = plan(set, km, {});
  const auto full = test_tools::alloc_counts();
  test_tools::arm_alloc_counts(false);
  ASSERT_EQ(p.planned.size(), commands.size());
  // The 64 keys hold 35 different shortcuts, more than a command may hold, so every command is
  // filled to the limit.
  for (const Planned& pl : p.planned) EXPECT_EQ(pl.bindings.size(), k_max_bindings);
  EXPECT_EQ(p.report.approximated.size(), commands.size());
  // What the full plan allocated less what an empty set costs, leaving only the bytes that depend
  // on the input.
  const std::size_t spent = (full - empty1).bytes - (empty1 - empty0).bytes;
  EXPECT_LE(spent, 16 * input) << spent << " bytes for " << input;
}

/// A catalogue of `n` plain commands without defaults, and a keymap whose overrides hold 4,096
/// entries of unknown commands, so that no command can gain a stored entry.
Keymap full_keymap(std::size_t n) {
  std::vector<Bindable> cat;
  for (std::size_t i = 0; i < n; ++i)
    cat.push_back(testing::menu_command(fmt::format("c.{}", i), fmt::format("Command {}", i), testing::path({"Menu", fmt::format("Command {}", i)})));
  Overrides o;
  // EXPECT_TRUE rather than ASSERT_TRUE, because the fatal form returns without a value and does
  // not compile in a function that returns a Keymap.
  for (std::size_t i = 0; i < k_max_commands; ++i) EXPECT_TRUE(o.insert(fmt::format("unknown.{}", i), Overrides::Texts{"F1"}));
  return Keymap(std::move(cat), Scopes{}, Platform::Mac).with_overrides(std::move(o));
}

TEST(ImportApply, RestartsEndWithinPlannedPlusOneAndKeepTheRestorePoint) {
  // Entry pairs give one trigger to two commands, the later a taker; with the overrides full every
  // change fails, each taker's failure restarts, and at the end the keymap is as it was.
  constexpr std::size_t n = 200;
  Keymap km = full_keymap(n);
  const Keymap before = km;
  std::vector<ForeignEntry> entries;
  for (std::size_t i = 0; i < n; ++i) {
    ForeignEntry e = ForeignEntry::make("Menu", {fmt::format("Command {}", i)});
    // Entries 0 and 1 share F1, entries 2 and 3 share F2, and so on. There are 100 pairs but only
    // 35 function keys, so the modifiers change at pair 35 and again at pair 70; no two pairs
    // contest the same trigger.
    e.keys.push_back(ForeignKey::read(std::nullopt, fmt::format("Cmd+Alt+F{}", i / 2 % 35 + 1), Flavor::Pc));
    if (i / 2 >= 35) e.keys.back() = ForeignKey::read(std::nullopt, fmt::format("Cmd+Shift+F{}", i / 2 % 35 + 1), Flavor::Pc);
    if (i / 2 >= 70) e.keys.back() = ForeignKey::read(std::nullopt, fmt::format("Ctrl+Alt+Shift+F{}", i / 2 % 35 + 1), Flavor::Pc);
    entries.push_back(std::move(e));
  }
  const ImportPlan p = plan(ForeignSet(std::move(entries)), km, {});
  ASSERT_EQ(p.planned.size(), n);
  const ImportReport r = p.apply(km);
  EXPECT_LE(p.last_attempts(), n + 1);
  // Each attempt ends at the first taker not yet known to fail. There is one taker in each of the
  // 100 pairs, so 100 attempts are abandoned and the 101st goes through.
  EXPECT_EQ(p.last_attempts(), n / 2 + 1);
  EXPECT_TRUE(km == before);
  // All commands end up here by two routes: the 100 takers, remembered from the abandoned
  // attempts, and their 100 partners, which get the trigger back in a later attempt and are then
  // refused themselves.
  EXPECT_EQ(r.failed.size(), n);
  EXPECT_TRUE(r.changed.empty() && r.cleared.empty());
  EXPECT_EQ(r.skipped.size(), 0u);  // the last attempt settles without the failed takers
  EXPECT_TRUE(check_invariants(km));
}

TEST(ImportApply, AFailedTakerGivesItsTriggerBack) {
  // One command may change (it has a stored entry); the taker cannot: after the restart the other
  // command gets the trigger it had been displaced from.
  Keymap km = full_keymap(2);
  Overrides o = km.overrides();
  // Removing one unknown entry makes room for the one of c.0, so the overrides are full again
  // afterwards. c.0 can change because it replaces its own entry; c.1 would need a new one and is
  // refused.
  o.remove("unknown.0");
  EXPECT_TRUE(o.insert(std::string("c.0"), Overrides::Texts{"F2"}));
  km.set_overrides(std::move(o));
  const Keymap before = km;
  const ImportPlan p = plan(set_of({{"Menu", {"Command 0"}, {"Cmd+K"}}, {"Menu", {"Command 1"}, {"Cmd+K"}}}), km, {});
  const ImportReport r = p.apply(km);
  // First attempt: c.1 comes later, takes Cmd+K from c.0 and fails to bind it. Second attempt: c.1
  // is left out, so c.0 keeps Cmd+K and binds it.
  EXPECT_EQ(p.last_attempts(), 2u);
  EXPECT_EQ(bindings_of(km, "c.0"), "Cmd+K");
  EXPECT_EQ(km.bindings(CommandRef("c.1")), before.bindings(CommandRef("c.1")));
  ASSERT_EQ(r.failed.size(), 1u);
  EXPECT_EQ(r.failed[0].command.id(), "c.1");
  EXPECT_EQ(r.failed[0].shortcuts, std::vector<std::string>{"Cmd+K"});
  EXPECT_EQ(to_string(r.failed[0].change), "bind");
  EXPECT_EQ(changed_of(r), "c.0 [F2] -> [Cmd+K]");
  EXPECT_TRUE(check_invariants(km));
}

TEST(ImportApply, DefaultOrder) {
  const Keymap km = fixture();
  const CommandRef zoom("view.zoomIn");
  auto texts = [&](std::vector<Binding> l) {
    std::vector<std::string> t;
    for (const Binding& b : l) t.push_back(b.text(Scope::app()));
    return fmt::format("{}", fmt::join(t, " "));
  };
  // The same bindings as the defaults in another order come back in the defaults' order, and
  // spelling out the command's own scope makes no difference. That is why importing the exact
  // defaults reports no change.
  EXPECT_EQ(texts(in_default_order(km, zoom, {*Binding::parse("Cmd++"), *Binding::parse("Application: Cmd+=")})), "Cmd+= Cmd++");
  // A list that is only part of the defaults is returned as given, and so is one where a binding
  // is in another scope, as Cmd+= in Text in the next check.
  EXPECT_EQ(texts(in_default_order(km, zoom, {*Binding::parse("Cmd++")})), "Cmd++");
  EXPECT_EQ(texts(in_default_order(km, zoom, {*Binding::parse("Cmd++"), *Binding::parse("Text: Cmd+=")})), "Cmd++ Text: Cmd+=");
  // An unknown command has no defaults to compare with; the list passes through and nothing fails.
  EXPECT_EQ(texts(in_default_order(km, CommandRef("no.such"), {*Binding::parse("Cmd++")})), "Cmd++");
}

TEST(ImportText, CapsAndKeys) {
  std::size_t counter = 0;
  EXPECT_EQ(cap_text(std::string(1024, 'x'), counter).size(), 1024u);
  EXPECT_EQ(counter, 0u);
  // The text loses its last character and the counter goes up by one; at exactly 1,024 characters
  // neither happens.
  EXPECT_EQ(cap_text(std::string(1025, 'x'), counter).size(), 1024u);
  EXPECT_EQ(counter, 1u);
  // A counter already at its maximum stays there. Wrapping around would turn a huge loss into a
  // small number.
  counter = SIZE_MAX;
  (void)cap_text(std::string(2000, 'x'), counter);
  EXPECT_EQ(counter, SIZE_MAX);
  const std::vector<ForeignKey> keys = {ForeignKey::read("Text", "Cmd+K", Flavor::Pc),
                                        ForeignKey::read(std::nullopt, "Win+E", Flavor::Pc)};
  // Shortcuts are shown with the text they had in the set, so one that cannot be read still
  // appears, and a context goes in front as "Text: ".
  EXPECT_EQ(keys_text(keys), "Text: Cmd+K, Win+E");
  EXPECT_EQ(to_string(SkipReason::UnknownScope), "unknownScope");
  EXPECT_EQ(to_string(UnmatchedReason::NoMatch), "noMatch");
  EXPECT_EQ(to_string(FailedChange::Clear), "clear");
}

// The built-in sets passed to every Profiles call here. Their names are taken as far as new sets
// are concerned, which the "default" case below relies on.
const std::vector<BuiltinSet>& builtins() {
  static const std::vector<BuiltinSet> b = {{"Default", Overrides()}};
  return b;
}

// Imports into a new shortcut set while the keymap passed in stays as it is. The result is the
// name chosen together with the report, and the new set becomes the active one.
TEST(ImportIntoSet, NewActiveSetFromACopy) {
  const Keymap km = fixture();
  const Keymap before = km;
  ForeignSet set = set_of({{"Edit", {"Copy"}, {"Cmd+K"}}});
  Profiles sets;
  const ImportPlan p = plan(set, km, {});
  // An empty name counts as none. With no name in the foreign set either, the fallback is
  // "Imported".
  const auto first = sets.import_plan(p, km, "", builtins());
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->first, "Imported");
  EXPECT_EQ(changed_of(first->second), "edit.copy [Cmd+C] -> [Cmd+K]");
  EXPECT_TRUE(km == before);
  EXPECT_EQ(sets.active(), "Imported");
  // The stored set holds overrides, not a keymap; putting them on an untouched copy must give the
  // imported binding.
  const Keymap loaded = Keymap(before).with_overrides(sets.sets().at("Imported"));
  EXPECT_EQ(bindings_of(loaded, "edit.copy"), "Cmd+K");
  EXPECT_EQ(sets.import_plan(p, km, std::nullopt, builtins())->first, "Imported 2");
  // 65 characters are too many for a name, so it is passed over as if none were given, and the
  // fallback gets the next free number.
  EXPECT_EQ(sets.import_plan(p, km, std::string(65, 'x'), builtins())->first, "Imported 3");
  EXPECT_EQ(sets.import_plan(p, km, "  Mine ", builtins())->first, "Mine");
  set.name = "Theirs";
  EXPECT_EQ(sets.import_plan(plan(set, km, {}), km, std::nullopt, builtins())->first, "Theirs");
  // A name given by the caller goes before the set's own "Theirs". It clashes with the built-in
  // "Default" regardless of case, so it keeps its spelling and gets a number.
  EXPECT_EQ(sets.import_plan(plan(set, km, {}), km, "default", builtins())->first, "default 2");
}

TEST(ImportIntoSet, SixtyFourSetsRefuseAndNothingChanges) {
  const Keymap km = fixture();
  Profiles sets;
  // Two digits give "Set 00" to "Set 63", which is exactly the number of sets allowed.
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(sets.save_as(fmt::format("Set {:02}", i), Overrides(), builtins()));
  const Profiles before = sets;
  const auto r = sets.import_plan(plan(set_of({{"Edit", {"Copy"}, {"Cmd+K"}}}), km, {}), km, "New", builtins());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, ProfileError::Kind::TooMany);
  // The refusal must leave no trace: no added set and no other active one.
  EXPECT_TRUE(sets == before);
  Profiles one_less = before;
  ASSERT_TRUE(one_less.remove("Set 00", builtins()));
  // Once a set is removed there is room again, and even a foreign set without entries makes a new
  // shortcut set.
  EXPECT_TRUE(one_less.import_plan(plan(set_of({}), km, {}), km, "New", builtins()).has_value());
}


// The restarts settle only the triggers of a failed command again and skip repeating a refusal on
// an unchanged keymap; here apply is checked against the algorithm run whole on every attempt.
namespace reference {

// One planned binding together with the index of its command in the plan. The pointer leads into
// the plan, so the plan must outlive it.
struct Member {
  std::size_t planned;
  const PlannedBinding* binding;
};
// Bindings already accepted for one trigger that have the same scope and kind. Clashes are looked
// for group by group, which lets whole groups be passed over.
struct Group {
  Scope scope;
  Kind kind;
  std::vector<Member> members;
};

// Decides which planned binding keeps each contested trigger, without changing the keymap. Returns
// the accepted bindings per planned command, adds the losers to r.skipped, and marks in taker the
// commands that displaced another. Commands in failed take part in nothing, so whatever they had
// displaced is accepted again.
std::vector<std::vector<Binding>> settle(const ImportPlan& plan, const Keymap& km, const std::map<std::size_t, Failed>& failed,
                                         std::vector<bool>& taker, ImportReport& r) {
  const std::size_t n = plan.planned.size();
  std::vector<std::vector<Binding>> accepted(n);
  taker.assign(n, false);
  std::vector<Member> pairs;
  for (std::size_t p = 0; p < n; ++p)
    for (const PlannedBinding& b : plan.planned[p].bindings) pairs.push_back({p, &b});
  // Later entries must come last, since each binding pushes out the earlier ones it clashes with.
  // The sort is stable, so bindings of the same entry keep the order they have in the plan.
  std::ranges::stable_sort(pairs, {}, [](const Member& m) { return m.binding->order; });
  std::map<std::uint16_t, std::vector<Group>> groups;
  auto skip = [&](const Member& m, SkipReason reason, std::optional<CommandRef> by) {
    const CommandRef& c = plan.planned[m.planned].command;
    r.skipped.push_back({c, m.binding->item, m.binding->line, m.binding->binding.text(km.bindable(c)->scope), std::move(by), reason});
  };
  for (const Member& m : pairs) {
    const CommandRef& command = plan.planned[m.planned].command;
    const Binding& b = m.binding->binding;
    // Reserved chords and unknown scopes are reported before failed commands are passed over; in
    // the other order a command's skips would vanish from the report once it had failed.
    if (km.is_reserved(b.trigger)) {
      skip(m, SkipReason::Reserved, std::nullopt);
      continue;
    }
    if (b.scope && !km.knows_scope(*b.scope)) {
      skip(m, SkipReason::UnknownScope, std::nullopt);
      continue;
    }
    if (failed.contains(m.planned)) continue;
    const Bindable* entry = km.bindable(command);
    const Scope scope = b.scope.value_or(entry->scope);
    // Folding for the platform brings triggers that are the same there under one key: on Linux
    // Control+K and Cmd+K meet here, on a Mac they stay apart.
    auto& held = groups[b.trigger.folded(km.platform()).packed()];
    for (Group& g : held) {
      if (km.scopes().relation(g.scope, scope) != ScopeRelation::Shared) continue;
      // Commands of the same family may share a trigger, as Selection and Pen do with Q. Plain
      // commands have no such exemption.
      if (!entry->kind.is_plain() && g.kind == entry->kind) continue;
      std::erase_if(g.members, [&](const Member& x) {
        if (!km.pair_clashes(plan.planned[x.planned].command, x.binding->binding, command, b)) return false;
        // The loser goes both from the group and from the accepted list; if it stayed in the list,
        // both commands would be bound to the trigger.
        std::erase(accepted[x.planned], x.binding->binding);
        skip(x, SkipReason::Taken, command);
        // Marked only on a real displacement. If this command later cannot be bound, the one it
        // pushed out has a claim to the trigger again, so the whole import must be settled anew.
        taker[m.planned] = true;
        return true;
      });
    }
    const auto g = std::ranges::find_if(held, [&](const Group& x) { return x.scope == scope && x.kind == entry->kind; });
    if (g != held.end()) g->members.push_back(m);
    else held.push_back({scope, entry->kind, {m}});
    accepted[m.planned].push_back(b);
  }
  return accepted;
}

std::vector<std::string> texts(const Keymap& km, const CommandRef& c, const std::vector<Binding>& list) {
  std::vector<std::string> out;
  for (const Binding& b : list) out.push_back(b.text(km.bindable(c)->scope));
  return out;
}

// The whole algorithm without shortcuts: settle the triggers, bind the commands, take their
// triggers away from everyone else, then compare with the bindings before. A failure that would
// leave another command wrongly displaced restarts everything from the restore point.
ImportReport apply(const ImportPlan& plan, Keymap& km, std::size_t& attempts) {
  const std::size_t n = plan.planned.size();
  std::vector<std::vector<Binding>> before(n);
  // Read before the reset, so that changed compares with what the user had and not with the
  // defaults.
  for (std::size_t p = 0; p < n; ++p) before[p] = km.bindings(plan.planned[p].command);
  if (plan.from_defaults) km.reset_all();
  // Taken after the reset: a restart goes back to the defaults when from_defaults is set and does
  // not bring the old overrides back.
  const Keymap restore = km;
  std::map<std::size_t, Failed> failed;
  // Each restart adds a command to failed that was not there before, and a failed one is never
  // tried again. So there are at most n restarts and n + 1 attempts.
  for (attempts = 1;; ++attempts) {
    // Both the keymap and the report start afresh, so bindings, skips and clears of an abandoned
    // attempt leave nothing behind.
    km = restore;
    ImportReport r = plan.report;
    std::vector<bool> taker;
    std::vector<std::vector<Binding>> accepted = settle(plan, km, failed, taker, r);
    // 0 covers commands left alone, such as one that lost all its shortcuts to others.
    std::vector<int> state(n, 0);  // 1 set, 2 failed
    std::vector<std::vector<Binding>> lists(n);
    bool restart = false;
    for (std::size_t p = 0; p < n && !restart; ++p) {
      const Planned& pl = plan.planned[p];
      const std::string label = km.bindable(pl.command)->label;
      if (failed.contains(p)) {
        r.failed.push_back(failed.at(p));
        state[p] = 2;
      } else if (!accepted[p].empty()) {
        lists[p] = in_default_order(km, pl.command, accepted[p]);
        // KeepBoth leaves the other holders of these triggers alone for now. Some of them may be
        // imported commands whose turn comes later in this loop and that give the trigger up by
        // themselves.
        if (km.set_bindings(pl.command, lists[p], OnClash::KeepBoth)) {
          state[p] = 1;
          continue;
        }
        Failed f{pl.command, label, FailedChange::Bind, texts(km, pl.command, lists[p])};
        // A taker has displaced someone, so its failure means settling again without it. Any other
        // failure affects only the command itself and is just reported.
        if (taker[p]) failed.emplace(p, f), restart = true;
        else r.failed.push_back(f), state[p] = 2;
      } else if (pl.clear && !plan.keep_unbound) {
        // Clearing takes no trigger from anyone, so a refusal is reported without a restart.
        if (km.clear(pl.command)) state[p] = 1;
        else r.failed.push_back({pl.command, label, FailedChange::Clear, {}}), state[p] = 2;
      }
    }
    if (restart) continue;
    // Every set command is visited, even after one failed.
    for (std::size_t p = 0; p < n; ++p) {
      // Leaves out commands that were cleared as well: their state is 1 too, but with an empty
      // list they claim no triggers.
      if (state[p] != 1 || lists[p].empty()) continue;
      const CommandRef& c = plan.planned[p].command;
      for (const Holder& h : km.clashing(c, lists[p])) {
        const auto hp = std::ranges::find(plan.planned, h.command, &Planned::command);
        const int hs = hp == plan.planned.end() ? 0 : state[std::size_t(hp - plan.planned.begin())];
        // Between two commands that were both set, settle has already decided, so whatever they
        // still share is meant to be shared.
        if (hs == 1) continue;
        // A holder whose own change failed keeps its old bindings, and a holder outside the import
        // may refuse to give one up. Either way this command cannot have its trigger to itself, so
        // it counts as failed and everything is settled again.
        if (hs == 2 || !km.remove(h.command, h.binding)) {
          failed.emplace(p, Failed{c, km.bindable(c)->label, FailedChange::Bind, texts(km, c, lists[p])});
          restart = true;
          break;
        }
        r.cleared.push_back({h.command, km.bindable(h.command)->label, h.binding.text(km.bindable(h.command)->scope)});
      }
    }
    if (restart) continue;
    for (std::size_t p = 0; p < n; ++p) {
      const Planned& pl = plan.planned[p];
      // A command that was set but ends with the bindings it had before is not a change. The
      // comparison follows order too, which is why the lists were put in default order first.
      if (state[p] != 1 || km.bindings(pl.command) == before[p]) continue;
      r.changed.push_back({pl.command, km.bindable(pl.command)->label, pl.item, pl.line, texts(km, pl.command, before[p]),
                           texts(km, pl.command, km.bindings(pl.command))});
    }
    r.imported = r.changed.size();
    return r;
  }
}

}  // namespace reference

// Generates small imports with many clashes and refusals and requires the real apply to match the
// reference in report, keymap and number of attempts.
RC_GTEST_PROP(ImportApply, RestartsAgreeWithTheWholeAlgorithm, ()) {
  // Twelve commands in shared and separate scopes, four tools of one family; the overrides hold
  // 4,096 entries but for 0 to 3 free ones, and some commands have entries of their own, so that
  // changes fail and succeed in a mix.
  const std::vector<std::string_view> scopes = {"Application", "Pages", "Layers", "Swatches", "Text"};
  std::vector<Bindable> cat;
  for (int i = 0; i < 12; ++i) {
    // Scopes go round in fives: c.0, c.5 and c.10 are in Application, c.1, c.6 and c.11 in Pages.
    Bindable b(CommandRef(fmt::format("c.{}", i)), fmt::format("Command {}", i), *Scope::make(scopes[i % 5]));
    b = std::move(b).with_menu(testing::path({"Menu", fmt::format("Command {}", i)}));
    if (i >= 8) b = std::move(b).with_kind(Kind::of_family("tools"));
    // Defaults go to c.0 and c.6 (Cmd+B) and to c.3 and c.9 (Cmd+A), so that imports also meet
    // holders outside the set.
    if (i % 3 == 0) b = std::move(b).with_default(*Binding::parse(i % 2 ? "Cmd+A" : "Cmd+B"));
    cat.push_back(std::move(b));
  }
  Scopes s;
  s.locals = {*Scope::make("Pages"), *Scope::make("Layers"), *Scope::make("Swatches")};
  // Pages and Layers can clash with each other, while Swatches is a local scope outside that pair.
  s.shared = {{*Scope::make("Pages"), *Scope::make("Layers")}};
  s = std::move(s).with_context("Text");
  // The upper end is exclusive, so either no entry or one is free.
  const auto free = *rc::gen::inRange<std::size_t>(0, 2);
  // A command without an entry of its own cannot change while no entry is free: takers fail.
  const auto own = *rc::gen::container<std::vector<int>>(12, rc::gen::inRange(0, 4));
  Overrides o;
  std::size_t held = 0;
  for (int i = 0; i < 12; ++i)
    if (own[std::size_t(i)] == 0) RC_ASSERT(o.insert(fmt::format("c.{}", i), Overrides::Texts{"F9"})), ++held;
  // Fills up with unknown commands, counting the entries just given to the catalogue's own, so
  // that the total is the limit less the free ones.
  for (std::size_t i = 0; held + free + i < k_max_commands; ++i) RC_ASSERT(o.insert(fmt::format("u.{}", i), Overrides::Texts{"F1"}));
  const std::vector<Chord> reserved = {*Chord::parse("Cmd+Q")};
  Keymap km = Keymap(std::move(cat), std::move(s), *rc::gen::element(Platform::Mac, Platform::Linux))
                  .with_reserved(reserved)
                  .with_overrides(std::move(o));
  // Cmd+A and K are listed twice and so drawn twice as often, which makes clashes more frequent.
  // Cmd+Q is the reserved chord, and Ctrl+A meets Cmd+A only where the platform folds them
  // together.
  const std::vector<std::string_view> keys = {"Cmd+A", "Cmd+A", "Cmd+B", "Ctrl+A", "Cmd+Q", "K", "K", "Shift+K", "Pages|K", "Text|Cmd+A"};
  std::vector<EntrySpec> specs;
  std::vector<std::string> names;
  const auto count = *rc::gen::inRange<std::size_t>(1, 25);
  // The specs hold views into these strings. Without the reservation a growing vector would move
  // them, and the views of short strings, whose characters may sit inside the string object, would
  // dangle.
  names.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto c = *rc::gen::inRange(0, 12);
    names.push_back(fmt::format("Command {}", c));
    // From c.8 on the commands are tools and match only entries marked as such; without the flag
    // they would be reported as the other kind and never be planned.
    EntrySpec e{"Menu", {names.back()}, {}, c >= 8};
    const auto n = *rc::gen::inRange<std::size_t>(0, 4);
    for (std::size_t k = 0; k < n; ++k) e.keys.push_back(*rc::gen::elementOf(keys));
    specs.push_back(std::move(e));
  }
  ImportOptions options = ImportOptions::application();
  options.contexts.emplace_back("Pages", ContextRule::in(*Scope::make("Pages")));
  options.keep_unbound = *rc::gen::arbitrary<bool>();
  options.from_defaults = *rc::gen::arbitrary<bool>();
  const ImportPlan p = plan(set_of(specs, Flavor::Mac), km, options);
  // Copied before anything is applied, as both runs must start from the same keymap.
  Keymap fresh = km;
  std::size_t attempts = 0;
  const ImportReport expected = reference::apply(p, fresh, attempts);
  const ImportReport got = p.apply(km);
  RC_ASSERT(p.last_attempts() == attempts);
  // The parts are compared before the whole report, so a mismatch is shown as readable text and
  // not just as two unequal reports.
  RC_ASSERT(skipped_of(got) == skipped_of(expected));
  auto failed_of = [](const ImportReport& r) {
    std::string out;
    for (const Failed& f : r.failed) out += fmt::format("{} {} [{}]; ", f.command.id(), to_string(f.change), fmt::join(f.shortcuts, " "));
    for (const Cleared& c : r.cleared) out += fmt::format("cleared {} {}; ", c.command.id(), c.shortcut);
    return out;
  };
  RC_ASSERT(failed_of(got) == failed_of(expected));
  RC_ASSERT(changed_of(got) == changed_of(expected));
  RC_ASSERT(got.failed.size() == expected.failed.size());
  RC_ASSERT(got.cleared.size() == expected.cleared.size());
  RC_ASSERT(got == expected);
  RC_ASSERT(km == fresh);
  RC_ASSERT(p.last_attempts() == attempts);
  RC_ASSERT(attempts <= p.planned.size() + 1);
  // Labels the runs so that RapidCheck prints how many restarted or cleared something; a share
  // near zero would mean that the property hardly exercises those paths.
  RC_CLASSIFY(attempts > 1, "restarted");
  RC_CLASSIFY(!got.cleared.empty(), "cleared");
  RC_ASSERT(check_invariants(km));
}

}  // namespace
}  // namespace vt::keymap::import
