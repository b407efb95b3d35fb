/*
 * Plays user actions on the shortcut dialog's state against a real keymap and set store, then
 * reads back the keymap, the stored sets, the message, the open question, the phase and the
 * outcome. An edit goes into the keymap first and reaches the active set only when something
 * stores it: OK, a new set, or the answer to a question. Most tests therefore compare the keymap's
 * overrides with those stored under a name. The later tests run a foreign import through fakes
 * that stand behind the import interfaces, so the review, its suggestions and the final apply need
 * no real foreign file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keymap/tests/profiles_kit.h"
#include "app-ui/dialogs/shortcuts/state.h"
#include "app-ui/dialogs/shortcuts/tests/catalogue.h"

namespace vt::keymap::ui {
namespace {

using keymap::testing::binding;
using keymap::testing::default_only;

// CommandRef is built from an owning string, so the view passed in need not outlive the call.
CommandRef cmd(std::string_view id) { return CommandRef(std::string(id)); }

// Holds everything the dialog works on. The Env is built over the other members and takes the
// address of profiles, so it is declared after them, and a copied Sets would still have an Env
// pointing into the first object.
struct Sets {
  Keymap keymap{testing::table_catalogue(), keymap::testing::fixture_scopes(), Platform::Linux};
  Options options;
  testing::FakeText text;
  Profiles profiles;
  DialogState state;
  Env env{keymap, options, text, &profiles, default_only()};
  explicit Sets(std::string_view stored = R"({"version": 1, "active": "Default", "sets": []})")
      : profiles(keymap::testing::profiles_from(stored)) {
    // The keymap gets the active set's overrides before begin, so the dialog opens with keymap and
    // set equal and no unsaved edit. In the other order every test would start from a difference
    // the user never made.
    keymap.set_overrides(profiles.active_overrides(default_only()));
    state.begin(env);
  }
  /// One user action: Copy also gets Ctrl+J.
  void edit(std::string_view chord = "Cmd+J") {
    // The nullopt means no existing binding is replaced, so the chord is added. The chord has to
    // be free in the catalogue, or a conflict would be left waiting for an answer.
    state.commit(env, cmd("edit.copy"), std::nullopt, binding(chord));
    // ASSERT returns from edit alone, not from the test that called it, so a conflict here is
    // reported but the test goes on.
    ASSERT_FALSE(state.conflict);
  }
  // Gives "" both without a message and with one that is not an error, so comparing with "" shows
  // that nothing was refused, not that nothing was said.
  [[nodiscard]] std::string error() const { return state.message && state.message->is_error ? state.message->text : ""; }
  [[nodiscard]] std::string active() const { return profiles.active_name(default_only()); }
};

// The two sets change different commands: Mine moves Paste to Cmd+P, Other leaves Copy without
// keys. Whichever is loaded can be told from the keymap's overrides alone.
const char* k_two_sets = R"({"version": 1, "active": "Mine", "sets": [
  {"name": "Mine", "overrides": [{"command": "edit.paste", "keys": ["Cmd+P"]}]},
  {"name": "Other", "overrides": [{"command": "edit.copy", "keys": []}]}]})";

TEST(DialogSets, EveryErrorHasItsText) {
  Sets s;
  EXPECT_EQ(s.state.areas, areas(s.keymap, s.options, s.text));  // built once, at opening
  EXPECT_EQ(s.state.areas.size(), 8u);
  using K = ProfileError::Kind;
  // Newer is the one kind here built with a number, and that number has to turn up in its text: 7
  // becomes "(format 7)".
  const std::pair<ProfileError, const char*> cases[] = {
      {ProfileError::of(K::BadName), "The name is empty, too long or has control characters"},
      {ProfileError::of(K::Exists), "A set with this name exists"},
      {ProfileError::of(K::NoSuchSet), "The set was not found"},
      {ProfileError::of(K::ReadOnly), "Built-in sets cannot be changed"},
      {ProfileError::of(K::TooMany), "There are too many sets"},
      {ProfileError::of(K::NotSetFile), "This is not a shortcut set file"},
      {ProfileError::of(K::WrongFormat), "This is not a plait-keymap file"},
      {ProfileError::of(K::Newer, 7), "This file is from a newer version (format 7)"},
      {ProfileError::of(K::TooLarge), "The file is too large"},
  };
  // The texts come through the Env passed in, so the expected English depends on the default
  // FakeText of the fixture.
  for (const auto& [e, text] : cases) EXPECT_EQ(DialogState::profile_error(s.env, e), text);
}

TEST(DialogSets, OkStoresEditsOfTheBuiltInIntoANewActiveSet) {
  {
    Sets s;
    s.state.ok(s.env);
    // In these tests phase 1 is the open dialog and phase 2 the closed one; a refused OK stays at
    // 1.
    EXPECT_EQ(s.state.phase, 2u);
    EXPECT_TRUE(s.profiles.sets().empty());  // nothing to store
    EXPECT_FALSE(s.state.changed);
  }
  Sets s;
  testing::FakeText ar = testing::FakeText::arabic();
  // A second Env over the same keymap and sets, differing in its text. The edit below still runs
  // through the fixture's own Env, so the name of the new set comes from the Env that ok receives.
  Env env{s.keymap, s.options, ar, &s.profiles, default_only()};
  s.edit();
  s.state.ok(env);
  EXPECT_EQ(s.state.phase, 2u);
  ASSERT_TRUE(s.state.outcome && std::holds_alternative<outcome::Ok>(*s.state.outcome));
  EXPECT_EQ(s.active(), "\u0645\u062E\u0635\u0635");  // "Custom" in the interface language
  // Default itself cannot take the edit, so the new set has to hold exactly what the keymap held
  // when OK was pressed.
  EXPECT_EQ(s.profiles.active_overrides(default_only()), s.keymap.overrides());
}

TEST(DialogSets, SwitchingWithUnsavedEditsAsksFirst) {
  // The answers by index: 0 stores the edits in Mine and switches, 1 drops them and switches, 2
  // stays.
  for (const int choice : {0, 1, 2}) {
    SCOPED_TRACE(choice);
    Sets s(k_two_sets);
    const Overrides mine = s.keymap.overrides();
    s.edit();
    const Overrides edited = s.keymap.overrides();
    s.state.switch_set(s.env, "Other");
    ASSERT_TRUE(s.state.prompt);
    // The question names the set whose edits are at stake and carries the postponed action, so
    // that answer can resume it without the caller passing "Other" again.
    EXPECT_EQ(*s.state.prompt, (Prompt{Prompt::Kind::SaveFirst, "Mine", Then{then::Switch{"Other"}}}));
    EXPECT_EQ(s.active(), "Mine");
    s.state.answer(s.env, choice);
    EXPECT_FALSE(s.state.prompt);
    if (choice == 2) {  // cancelled: everything as it was
      EXPECT_EQ(s.active(), "Mine");
      EXPECT_EQ(s.keymap.overrides(), edited);
      // The edit was never stored: the keymap has Cmd+J on Copy while the set still has the
      // overrides it was loaded with.
      EXPECT_EQ(s.profiles.sets().at("Mine"), mine);
      continue;
    }
    EXPECT_EQ(s.active(), "Other");
    EXPECT_EQ(s.keymap.overrides(), s.profiles.sets().at("Other"));
    // Storing has to come before the switch. Once Other is loaded, the keymap no longer holds the
    // edits of Mine.
    EXPECT_EQ(s.profiles.sets().at("Mine"), choice == 0 ? edited : mine);
    // The old set's undo history is gone.
    EXPECT_TRUE(s.state.history->undo_steps().empty());
  }
  // Without unsaved edits the switch runs at once.
  Sets s(k_two_sets);
  s.state.switch_set(s.env, "Default");
  EXPECT_FALSE(s.state.prompt);
  EXPECT_EQ(s.active(), "Default");
  // Default adds nothing to the catalogue's own shortcuts, so loading it leaves the overrides
  // empty.
  EXPECT_TRUE(s.keymap.overrides().empty());
  s.state.switch_set(s.env, "Nowhere");
  // An unknown name is an error message, not a question, and it is found out although there is
  // nothing unsaved.
  EXPECT_EQ(s.error(), "The set was not found");
}

TEST(DialogSets, NewRenameAndDelete) {
  Sets s(k_two_sets);
  s.edit();
  const Overrides edited = s.keymap.overrides();
  // A taken name is refused before anything changes, whatever its letter case.
  s.state.new_set(s.env, " other ", std::nullopt);
  // The blanks around the name are dropped and letter case is ignored, so " other " meets Other.
  // The count of two below shows that no set was added first and refused later.
  EXPECT_EQ(s.error(), "A set with this name exists");
  EXPECT_EQ(s.profiles.sets().size(), 2u);
  // Without a base: no question, the edits go into the new set.
  s.state.new_set(s.env, "Fresh", std::nullopt);
  EXPECT_FALSE(s.state.prompt);
  EXPECT_EQ(s.active(), "Fresh");
  EXPECT_EQ(s.profiles.sets().at("Fresh"), edited);
  // A second fixture read from the same text supplies Mine as it was stored, which shows that the
  // edit went to Fresh and left the set it was made in alone.
  EXPECT_EQ(s.profiles.sets().at("Mine"), Sets(k_two_sets).profiles.sets().at("Mine"));
  // With a base and unsaved edits: asked first.
  s.edit("Cmd+K");
  // Basing the new set on Other would replace the keymap's contents and lose the Cmd+K just added
  // to Fresh, hence the question. Without a base the keymap stays, so nothing is at risk.
  s.state.new_set(s.env, "Copied", std::string("Other"));
  ASSERT_TRUE(s.state.prompt);
  EXPECT_EQ(s.state.prompt->kind, Prompt::Kind::SaveFirst);
  s.state.answer(s.env, 1);  // discard
  EXPECT_EQ(s.active(), "Copied");
  EXPECT_EQ(s.keymap.overrides(), s.profiles.sets().at("Other"));
  // Fresh keeps the Cmd+J edit stored when it was created; the discarded Cmd+K never reached it.
  EXPECT_EQ(s.profiles.sets().at("Fresh"), edited);
  // Renaming.
  s.state.rename_set(s.env, "MINE");
  // The active set is Copied by now, and MINE clashes with the stored Mine because case is
  // ignored.
  EXPECT_EQ(s.error(), "A set with this name exists");
  s.state.rename_set(s.env, "Tab\there");
  EXPECT_EQ(s.error(), "The name is empty, too long or has control characters");
  s.state.rename_set(s.env, "Renamed");
  // The successful rename also clears the error left by the refused one before it.
  EXPECT_EQ(s.error(), "");
  EXPECT_EQ(s.active(), "Renamed");
  // Deleting the active set loads what the sets make active next.
  s.state.ask_delete_set(s.env);
  ASSERT_TRUE(s.state.prompt);
  // A deletion has no postponed action, so the last member is empty, unlike the SaveFirst
  // question.
  EXPECT_EQ(*s.state.prompt, (Prompt{Prompt::Kind::DeleteSet, "Renamed", std::nullopt}));
  // An edit made while the question is open does not lead to a second one: it goes with the
  // deleted set, and the keymap is loaded from Default.
  s.edit("Cmd+K");
  s.state.answer(s.env, 0);
  EXPECT_FALSE(s.profiles.sets().contains("Renamed"));
  EXPECT_EQ(s.active(), "Default");
  EXPECT_TRUE(s.keymap.overrides().empty());
  EXPECT_TRUE(s.state.history->undo_steps().empty());
  // A built-in set is never offered for deletion, and cannot be renamed.
  s.state.ask_delete_set(s.env);
  // With Default active the request is ignored without opening anything, whereas renaming it is
  // answered with an error.
  EXPECT_FALSE(s.state.prompt);
  s.state.rename_set(s.env, "Mine 2");
  EXPECT_EQ(s.error(), "Built-in sets cannot be changed");
}

TEST(DialogSets, AFailedStoreDropsTheActionAndKeepsTheDialogOpen) {
  // 64 user sets and the built-in active: storing edits would need a 65th set.
  Sets s(keymap::testing::full_text(64, "Default"));
  s.edit();
  const Overrides edited = s.keymap.overrides();
  s.state.switch_set(s.env, "Set 02");
  ASSERT_TRUE(s.state.prompt);
  // Saving has to succeed before the switch runs. Default needs a new set for its edits and there
  // is no room, so the switch is dropped and the edits stay in the keymap instead of being lost.
  s.state.answer(s.env, 0);
  EXPECT_EQ(s.error(), "There are too many sets");
  EXPECT_EQ(s.active(), "Default");
  EXPECT_EQ(s.keymap.overrides(), edited);
  // OK meets the same limit. It must not close, since closing would leave the edits stored
  // nowhere.
  s.state.ok(s.env);
  EXPECT_EQ(s.error(), "There are too many sets");
  EXPECT_EQ(s.state.phase, 1u);
  EXPECT_FALSE(s.state.outcome);
}

TEST(DialogSets, RevertIsOneUndoableStep) {
  Sets s(k_two_sets);
  const Overrides stored = s.keymap.overrides();
  s.edit();
  const Overrides edited = s.keymap.overrides();
  // Unlike a switch, which empties the undo history, a revert is recorded in it, so one undo
  // brings back all edits together.
  s.state.revert_set(s.env);
  EXPECT_EQ(s.keymap.overrides(), stored);
  s.state.undo(s.env);
  EXPECT_EQ(s.keymap.overrides(), edited);
}

TEST(DialogSets, CancelRestoresTheSnapshotExactly) {
  Sets s(k_two_sets);
  const Overrides keymap_before = s.keymap.overrides();
  // A copy, not a reference: the actions below change the sets in place, and a reference would
  // compare them with themselves.
  const Profiles sets_before = s.profiles;
  s.edit();
  s.state.new_set(s.env, "Fresh", std::nullopt);
  s.edit("Cmd+K");
  // Fresh has the unsaved Cmd+K, so this opens the question, and answer 0 stores the edit and
  // moves on to Other.
  s.state.switch_set(s.env, "Other");
  s.state.answer(s.env, 0);
  // Guards the check after cancel: if the actions had left the sets alone, finding them equal
  // there would prove nothing.
  ASSERT_NE(s.profiles, sets_before);
  s.state.cancel(s.env);
  EXPECT_EQ(s.keymap.overrides(), keymap_before);
  EXPECT_EQ(s.profiles, sets_before);
  EXPECT_EQ(s.active(), "Mine");
  EXPECT_EQ(s.state.phase, 2u);
  EXPECT_TRUE(s.state.changed);  // the host reads keymap and sets once more
  ASSERT_TRUE(s.state.outcome && std::holds_alternative<outcome::Cancel>(*s.state.outcome));
  // A dialog cancelled without any action reports no change, so the host has nothing to read
  // again.
  Sets quiet(k_two_sets);
  quiet.state.cancel(quiet.env);
  EXPECT_FALSE(quiet.state.changed);
}

TEST(DialogSets, ExportCarriesUnsavedEditsAndImportsBackToTheSameKeymap) {
  Sets s(k_two_sets);
  s.edit();
  const Overrides edited = s.keymap.overrides();
  const Profiles before = s.profiles;
  s.state.export_set(s.env);
  ASSERT_TRUE(s.state.outcome);
  // Points into the outcome held by the state, so it can be read only until the next action puts
  // another outcome there.
  const auto* exported = std::get_if<outcome::Export>(&*s.state.outcome);
  ASSERT_TRUE(exported);
  EXPECT_EQ(exported->set_name, "Mine");
  EXPECT_EQ(s.profiles, before);  // not stored
  // Into another dialog: the imported set becomes active and gives the same keymap.
  Sets other;
  const std::optional<std::string> name = other.state.import_json(other.env, exported->json);
  EXPECT_EQ(name, "Mine");
  EXPECT_EQ(other.active(), "Mine");
  EXPECT_EQ(other.keymap.overrides(), edited);
  // This replaces the outcome that exported points into; exported must not be read from here on.
  s.state.export_as(s.env, "csv");
  const auto& as = std::get<outcome::ExportAs>(*s.state.outcome);
  EXPECT_EQ(as.set_name, "Mine");
  EXPECT_EQ(as.format, "csv");
  // The other formats get a whole keymap instead of JSON, and it too includes the edit that is not
  // stored.
  EXPECT_EQ(as.keymap.overrides(), edited);
  // A built-in active set is exported as a user set of the new-set name.
  Sets plain;
  plain.edit();
  plain.state.export_set(plain.env);
  // The same name that OK gives to edits of the built-in set.
  EXPECT_EQ(std::get<outcome::Export>(*plain.state.outcome).set_name, "Custom");
  // A set name from a file is exported as it is; the host makes the file name safe.
  Sets odd(R"({"version": 1, "active": "../../x", "sets": [{"name": "../../x", "overrides": []}]})");
  odd.state.export_set(odd.env);
  EXPECT_EQ(std::get<outcome::Export>(*odd.state.outcome).set_name, "../../x");
}

TEST(DialogSets, ImportRefusalsChangeNothing) {
  // The shift binds tighter than the or: 4 << 20 is 4194304, and the low bit makes it 4194305
  // blanks, one byte more than 4 MiB.
  const std::string big(std::size_t{4} << 20 | 1, ' ');
  // Lives outside the table because a row keeps a bare pointer to its characters; it must stay
  // unchanged while the cases run.
  std::string full = keymap::testing::full_text(64, "Set 01");
  const struct {
    std::string bytes;
    const char* stored;
    const char* error;
  } cases[] = {
      {"{\"format\": \"plait-keymap\", \"version\": 9, \"name\": \"N\", \"overrides\": {}}", nullptr,
       "This file is from a newer version (format 9)"},
      {big, nullptr, "The file is too large"},
      {"{not json", nullptr, "This is not a shortcut set file"},
      {"{\"format\": \"other\"}", nullptr, "This is not a plait-keymap file"},
      {"{\"format\": \"plait-keymap\", \"version\": 1, \"name\": \"N\", \"overrides\": {}}", full.c_str(),
       "There are too many sets"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // A null stored text means the two usual sets. The row about too many sets brings its own
    // store, as its file is otherwise acceptable.
    Sets s(c.stored ? c.stored : k_two_sets);
    // An unsaved edit is present in every case, so a refusal that reloaded the active set on its
    // way would show up as a changed keymap.
    s.edit();
    const Overrides km = s.keymap.overrides();
    const Profiles sets = s.profiles;
    EXPECT_EQ(s.state.import_json(s.env, c.bytes), std::nullopt);
    EXPECT_EQ(s.error(), c.error);
    EXPECT_EQ(s.keymap.overrides(), km);
    EXPECT_EQ(s.profiles, sets);
  }
}

TEST(DialogSets, WithoutSetsOnlyFilesWork) {
  Sets s;
  // The null pointer takes the set store away from the dialog; the fixture still has its Profiles,
  // but no call through this Env reaches them.
  Env env{s.keymap, s.options, s.text, nullptr, default_only()};
  s.state.switch_set(env, "Default");
  EXPECT_EQ(s.error(), "The set was not found");
  s.state.new_set(env, "Fresh", std::nullopt);
  EXPECT_EQ(s.error(), "The set was not found");
  s.state.rename_set(env, "Fresh");
  EXPECT_EQ(s.error(), "The set was not found");
  s.state.commit(env, cmd("edit.copy"), std::nullopt, binding("Cmd+J"));
  const Overrides edited = s.keymap.overrides();
  s.state.export_set(env);
  // A copy of the outcome, so the JSON is still there after the undo and the import that follow.
  const auto exported = std::get<outcome::Export>(*s.state.outcome);
  EXPECT_EQ(exported.set_name, "Custom");
  // Takes the edit back first; otherwise the import would change nothing and the comparison after
  // it would hold anyway.
  s.state.undo(env);
  ASSERT_NE(s.keymap.overrides(), edited);
  EXPECT_EQ(s.state.import_json(env, exported.json), "Custom");
  EXPECT_EQ(s.keymap.overrides(), edited);
  s.state.undo(env);  // the import was one step
  EXPECT_NE(s.keymap.overrides(), edited);
  // OK stores nothing and closes.
  s.state.ok(env);
  EXPECT_EQ(s.state.phase, 2u);
}

// ---- The foreign import through its seam.

class FakeReport : public ImportReport {
 public:
  // The report is a plain count, enough to follow it from apply to the finished review.
  explicit FakeReport(std::size_t n) : n_(n) {}
  [[nodiscard]] std::size_t changed_count() const override { return n_; }

 private:
  std::size_t n_;
};

// Entries name a command by label; "Duplicate" matches nothing but suggests Copy and Paste, until
// a remembered match decides it.
class FakePlan : public ImportPlan {
 public:
  FakePlan(std::optional<std::string> name, std::vector<std::pair<CommandRef, std::string>> planned,
           std::vector<UnmatchedEntry> unmatched)
      : name_(std::move(name)), planned_(std::move(planned)), unmatched_(std::move(unmatched)) {}
  [[nodiscard]] std::optional<std::string> set_name() const override { return name_; }
  // The span views the plan's own vector, so it is valid only while the plan lives.
  [[nodiscard]] std::span<const UnmatchedEntry> suggestions() const override { return unmatched_; }
  [[nodiscard]] std::shared_ptr<const ImportReport> apply(Keymap& km) const override {
    // Replaces the whole list of the command, so its earlier shortcuts go, and Take lets a planned
    // chord win over a command that already has it. The result is ignored.
    for (const auto& [c, chord] : planned_) (void)km.set_bindings(c, std::vector<Binding>{binding(chord)}, OnClash::Take);
    // Counts the planned entries, not the bindings that really changed.
    return std::make_shared<FakeReport>(planned_.size());
  }

 private:
  std::optional<std::string> name_;
  std::vector<std::pair<CommandRef, std::string>> planned_;
  std::vector<UnmatchedEntry> unmatched_;
};

// Plans anew on each call from the remembered matches it is given and keeps no state between
// calls, so a pick shows up by planning again.
class FakeForeign : public ForeignSet {
 public:
  explicit FakeForeign(std::optional<std::string> name) : name_(std::move(name)) {}
  [[nodiscard]] std::optional<std::string> remember_key(std::string_view item,
                                                        const std::optional<std::string>& qualifier) const override {
    // One entry has a key under which a choice can be remembered: Duplicate qualified by Edit. For
    // Ghost the answer is empty, so a pick for it has nothing to be stored under.
    if (item != "Duplicate" || qualifier != std::optional<std::string>("Edit")) return std::nullopt;
    return std::string("Edit/Duplicate");
  }
  [[nodiscard]] std::shared_ptr<const ImportPlan> plan(const Keymap&, const ImportOptions& options) const override {
    std::vector<std::pair<CommandRef, std::string>> planned{{cmd("edit.paste"), "Cmd+Shift+V"}};
    std::vector<UnmatchedEntry> unmatched;
    // Without a remembered match the plan has one shortcut and two unmatched entries; with one,
    // Cmd+D goes to the remembered command, giving two shortcuts and one unmatched entry.
    if (const auto m = options.remembered.find("Edit/Duplicate"); m != options.remembered.end())
      planned.emplace_back(m->second, "Cmd+D");
    else
      unmatched.push_back({"Duplicate", "Edit", {cmd("edit.copy"), cmd("edit.paste")}});
    unmatched.push_back({"Ghost", std::nullopt, {cmd("edit.flip")}});  // no entry gives its key
    return std::make_shared<FakePlan>(name_, std::move(planned), std::move(unmatched));
  }

 private:
  std::optional<std::string> name_;
};

std::vector<std::string> texts_of(const Keymap& km, std::string_view id) {
  std::vector<std::string> out;
  // The canonical form writes Cmd even on Linux, where the display form says Ctrl.
  for (const Binding& b : km.bindings(cmd(id))) out.push_back(b.trigger.canonical());
  return out;
}

TEST(DialogReview, PickedSuggestionsArePlannedAndRemembered) {
  Sets s(k_two_sets);
  // A recording left running would swallow the keys meant for the review, so opening the review
  // has to end it.
  s.state.recording = Recording{target::Search{}, std::nullopt, 0.0};
  s.state.review_import(s.env, std::make_shared<FakeForeign>("Their Set"), {});
  ASSERT_TRUE(s.state.review);
  EXPECT_FALSE(s.state.recording);
  EXPECT_EQ(s.state.review->name, "Their Set");
  ASSERT_EQ(s.state.review->plan->suggestions().size(), 2u);
  // Out of range, or an entry no foreign entry answers for: nothing.
  s.state.pick_suggestion(s.env, 0, 2);
  s.state.pick_suggestion(s.env, 1, 0);
  EXPECT_FALSE(s.state.outcome);
  s.state.pick_suggestion(s.env, 0, 0);
  ASSERT_TRUE(s.state.outcome);
  const auto& remembered = std::get<outcome::RememberMatches>(*s.state.outcome).matches;
  EXPECT_EQ(remembered, (std::map<std::string, CommandRef>{{"Edit/Duplicate", cmd("edit.copy")}}));
  EXPECT_EQ(s.state.review->plan->suggestions().size(), 1u);  // planned afresh
  // Applying: a new active set holding the planned shortcuts, the review left open with the report.
  s.state.import_reviewed(s.env);
  ASSERT_TRUE(s.state.review && s.state.review->done);
  EXPECT_EQ(s.state.review->done->set, "Their Set");
  // Two planned shortcuts: Paste, which is in every plan, and Duplicate, which the pick gave to
  // Copy.
  EXPECT_EQ(s.state.review->done->report->changed_count(), 2u);
  EXPECT_EQ(s.active(), "Their Set");
  // Cmd+C is gone because the plan sets the list of Copy instead of adding to it.
  EXPECT_EQ(texts_of(s.keymap, "edit.copy"), std::vector<std::string>{"Cmd+D"});
  EXPECT_EQ(texts_of(s.keymap, "edit.paste"), std::vector<std::string>{"Cmd+Shift+V"});
  EXPECT_EQ(s.profiles.sets().at("Their Set"), s.keymap.overrides());
  // A name the sets would not keep as it is is not proposed.
  Sets t;
  t.state.review_import(t.env, std::make_shared<FakeForeign>(" ../x\n"), {});
  EXPECT_EQ(t.state.review->name, "Imported");
}

TEST(DialogReview, FullSetsRefuseAndWithoutSetsTheImportIsOneStep) {
  Sets full(keymap::testing::full_text(64, "Set 01"));
  full.state.review_import(full.env, std::make_shared<FakeForeign>(std::nullopt), {});
  const Overrides before = full.keymap.overrides();
  full.state.import_reviewed(full.env);
  EXPECT_EQ(full.error(), "There are too many sets");
  ASSERT_TRUE(full.state.review);
  EXPECT_FALSE(full.state.review->done);
  // The refused import leaves no trace in the keymap, and the review stays open without a report.
  EXPECT_EQ(full.keymap.overrides(), before);

  Sets s;
  Env env{s.keymap, s.options, s.text, nullptr, default_only()};
  s.state.review_import(env, std::make_shared<FakeForeign>(std::nullopt), {});
  s.state.import_reviewed(env);
  ASSERT_TRUE(s.state.review && s.state.review->done);
  // The name is filled in although there is no store to keep a set under it.
  EXPECT_EQ(s.state.review->done->set, "Imported");
  EXPECT_EQ(texts_of(s.keymap, "edit.paste"), std::vector<std::string>{"Cmd+Shift+V"});
  s.state.undo(env);
  EXPECT_EQ(texts_of(s.keymap, "edit.paste"), std::vector<std::string>{"Cmd+V"});
}

TEST(DialogKeys, EnterConfirmsOnlyWhenNothingIsAskedOrRecorded) {
  Sets s;
  s.edit();
  s.state.enter(s.env);  // the option is off
  EXPECT_EQ(s.state.phase, 1u);
  // The Env sees this change made after it was built, so it refers to the fixture's options rather
  // than holding a copy.
  s.options.enter_confirms = true;
  s.state.ask_reset_all();
  s.state.enter(s.env);
  EXPECT_EQ(s.state.phase, 1u);
  // Cleared directly instead of answered, so no reset runs and the edit is still there for the
  // final OK to store.
  s.state.prompt.reset();
  s.state.recording = Recording{target::Search{}, std::nullopt, 0.0};
  s.state.enter(s.env);
  EXPECT_EQ(s.state.phase, 1u);
  s.state.recording.reset();
  s.state.enter(s.env);
  EXPECT_EQ(s.state.phase, 2u);
  EXPECT_EQ(s.active(), "Custom");
}

TEST(DialogSets, SummaryIsTitledWithTheActiveSet) {
  Sets s(k_two_sets);
  s.state.summarize(s.env);
  const auto& summary = std::get<outcome::Summary>(*s.state.outcome);
  EXPECT_EQ(summary.title, "Keyboard Shortcuts: Mine");
  // Paste shows Ctrl+P, the key given by Mine, so the summary lists the shortcuts in force and not
  // the defaults. Cmd is written as Ctrl for Linux.
  EXPECT_TRUE(summary.plain.starts_with("Keyboard Shortcuts: Mine\n\nEdit\n  Copy\tCtrl+C\n  Paste\tCtrl+P\n"));
  EXPECT_NE(summary.html.find("<h1>Keyboard Shortcuts: Mine</h1>"), std::string::npos);
}

}  // namespace
}  // namespace vt::keymap::ui
