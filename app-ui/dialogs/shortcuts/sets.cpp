// The dialog's shortcut-set operations: what moves edits between the keymap and the sets, the
// files exchanged, and closing. The keymap changes only after the sets operation succeeded, and
// every failure is one line of the message bar.

#include <algorithm>

#include "app-ui/dialogs/shortcuts/state.h"
#include "app-ui/dialogs/shortcuts/summary.h"

namespace vt::keymap::ui {

namespace {

// Gives the untranslated source text; the caller translates it. Only the text for Newer has a
// placeholder.
std::string_view english(ProfileError::Kind kind) {
  switch (kind) {
    case ProfileError::Kind::BadName: return "The name is empty, too long or has control characters";
    case ProfileError::Kind::Exists: return "A set with this name exists";
    case ProfileError::Kind::NoSuchSet: return "The set was not found";
    case ProfileError::Kind::ReadOnly: return "Built-in sets cannot be changed";
    case ProfileError::Kind::TooMany: return "There are too many sets";
    case ProfileError::Kind::NotSetFile: return "This is not a shortcut set file";
    case ProfileError::Kind::WrongFormat: return "This is not a plait-keymap file";
    case ProfileError::Kind::Newer: return "This file is from a newer version (format {n})";
    case ProfileError::Kind::TooLarge: return "The file is too large";
  }
  return {};
}

// Also the answer when the host gave no set collection at all.
const ProfileError k_no_such_set = ProfileError::of(ProfileError::Kind::NoSuchSet);

}  // namespace

// The version number is passed for every kind; texts without {n} have no place for it.
std::string DialogState::profile_error(const Env& env, const ProfileError& error) {
  const std::string n = std::to_string(error.version);
  return env.ui(english(error.kind), {{"n", n}});
}

// Compares by value with the active set, so an edit that was taken back by hand no longer counts.
// Without sets nothing is ever modified, which makes storing a no-op and skips the save question.
bool DialogState::is_modified(const Env& env) {
  return env.profiles != nullptr && env.keymap.overrides() != env.profiles->active_overrides(env.builtins);
}

// An empty result means stored or nothing to store. The first test also guarantees that the sets
// exist, so they are used below without a null check.
std::optional<ProfileError> DialogState::store(Env& env) {
  if (!is_modified(env)) return std::nullopt;
  auto stored = env.profiles->store(env.keymap.overrides(), env.text.ui(env.options.new_set_name), env.builtins);
  if (!stored) return stored.error();
  changed = true;
  return std::nullopt;
}

// Success clears an earlier error, even when there was nothing to save.
void DialogState::save_set(Env& env) {
  if (const auto error = store(env)) show_profile_error(env, *error);
  else message.reset();
}

// Goes through the edit session, unlike loading a set, which starts a new session.
void DialogState::revert_set(Env& env) {
  if (env.profiles == nullptr) return;
  message.reset();
  const Overrides before = env.keymap.overrides();
  const Overrides stored = env.profiles->active_overrides(env.builtins);
  session(env.keymap).edit(env.keymap, [&](Keymap& km) { km.set_overrides(stored); });
  // The edit is announced only if the overrides really differ, so reverting an unmodified keymap
  // reports nothing.
  if (env.keymap.overrides() != before) edited(env.keymap);
}

void DialogState::switch_set(Env& env, const std::string& name) {
  prompt.reset();
  after_save_prompt(env, then::Switch{name});
}

// The name is brought into its valid form before the lookup. An invalid name gives false, so false
// alone does not mean the name can be used.
bool DialogState::name_taken(const Env& env, std::string_view name) {
  if (env.profiles == nullptr) return false;
  const std::optional<std::string> valid = set_name(name);
  return valid && env.profiles->taken(*valid, env.builtins);
}

// A taken name is refused before the save question, so the user does not answer it for nothing.
// The check is repeated when the action runs, because saving in between may have changed the sets.
void DialogState::new_set(Env& env, const std::string& name, std::optional<std::string> base) {
  if (name_taken(env, name)) {
    show_profile_error(env, ProfileError::of(ProfileError::Kind::Exists));
    return;
  }
  // Without a base the current edits go into the new set, so nothing is lost by not asking.
  if (!base) run(env, then::New{name, std::nullopt});
  else after_save_prompt(env, then::New{name, std::move(base)});
}

// Works on the active set only. The shortcuts stay as they are, so the keymap and its session are
// not touched.
void DialogState::rename_set(Env& env, const std::string& name) {
  if (env.profiles == nullptr) {
    show_profile_error(env, k_no_such_set);
    return;
  }
  auto renamed = env.profiles->rename(env.profiles->active_name(env.builtins), name, env.builtins);
  if (!renamed) {
    show_profile_error(env, renamed.error());
    return;
  }
  changed = true;
  message.reset();
}

// Does nothing for a built-in set. The name is kept in the prompt, so the answer concerns the set
// that was asked about.
void DialogState::ask_delete_set(const Env& env) {
  if (env.profiles == nullptr) return;
  const std::string active = env.profiles->active_name(env.builtins);
  if (Profiles::is_builtin(active, env.builtins)) return;
  prompt = Prompt{Prompt::Kind::DeleteSet, active, std::nullopt};
}

// Must follow a successful select, since it reads whichever set is active now. The overrides are
// put in first and the session begun after, so the session starts from the loaded set. Recording,
// conflict, field and prompt belong to the former shortcuts and are dropped.
void DialogState::load_active(Env& env) {
  if (env.profiles != nullptr) env.keymap.set_overrides(env.profiles->active_overrides(env.builtins));
  history = EditSession::begin(env.keymap);
  stop_recording();
  conflict.reset();
  field.reset();
  prompt.reset();
  changed = true;
}

// Either runs the action at once or parks it in the prompt, from where the answer takes it up. A
// modified keymap implies that sets exist, so the active name can be read.
void DialogState::after_save_prompt(Env& env, Then then) {
  if (is_modified(env)) {
    prompt = Prompt{Prompt::Kind::SaveFirst, env.profiles->active_name(env.builtins), std::move(then)};
    return;
  }
  run(env, then);
}

// Carries out a switch, a new set or an import once unsaved edits are settled. For the first two
// the order is make, select, load; an error at any step returns before the keymap is touched.
void DialogState::run(Env& env, const Then& then) {
  // Handled before the test for sets, because an import also works without them. It only asks the
  // host for a file, offering the dialog's own format ahead of the host's.
  if (std::holds_alternative<then::Import>(then)) {
    outcome::PickImport pick{{"plait-keymap"}};
    for (const Format& f : env.options.import_formats) pick.formats.push_back(f.id);
    outcome = std::move(pick);
    message.reset();
    return;
  }
  if (const auto* n = std::get_if<then::New>(&then); n != nullptr && name_taken(env, n->name)) {
    show_profile_error(env, ProfileError::of(ProfileError::Kind::Exists));
    return;
  }
  if (env.profiles == nullptr) {
    show_profile_error(env, k_no_such_set);
    return;
  }
  Profiles& sets = *env.profiles;
  std::string name;
  if (const auto* s = std::get_if<then::Switch>(&then)) {
    name = s->name;
  } else {
    const auto& n = std::get<then::New>(then);
    // With a base the named set is copied; without one the current overrides, unsaved edits
    // included, become the new set.
    auto made = n.base ? sets.duplicate(*n.base, n.name, env.builtins) : sets.save_as(n.name, env.keymap.overrides(), env.builtins);
    if (!made) {
      show_profile_error(env, made.error());
      return;
    }
    // The name that the operation returned is selected, not the one typed.
    name = std::move(*made);
  }
  if (auto selected = sets.select(name, env.builtins); !selected) {
    show_profile_error(env, selected.error());
    return;
  }
  load_active(env);
  message.reset();
}

// Choice 0 confirms, and 1 means going on without saving, which only the save question knows. Any
// other value just closes the prompt.
void DialogState::answer(Env& env, int choice) {
  if (!prompt) return;
  // Taken out before acting, because the action may set a new prompt, and loading a set clears the
  // member. The local copy keeps the parked action alive through both.
  const Prompt p = *std::exchange(prompt, std::nullopt);
  if (choice == 0) {
    switch (p.kind) {
      case Prompt::Kind::ResetAll: {
        message.reset();
        const Overrides before = env.keymap.overrides();
        session(env.keymap).reset_all(env.keymap);
        if (env.keymap.overrides() != before) edited(env.keymap);
        return;
      }
      case Prompt::Kind::DeleteSet: {
        if (env.profiles == nullptr) {
          show_profile_error(env, k_no_such_set);
          return;
        }
        // Read before the removal, which may make another set active.
        const bool was_active = env.profiles->active_name(env.builtins) == p.set;
        if (auto removed = env.profiles->remove(p.set, env.builtins); !removed) {
          show_profile_error(env, removed.error());
          return;
        }
        // Removing the active set brings in the shortcuts of the set that is active afterwards.
        // For another set only the sets differ and the keymap stays.
        if (was_active) load_active(env);
        else changed = true;
        message.reset();
        return;
      }
      case Prompt::Kind::SaveFirst:
        // If saving fails the parked action does not run, so the unsaved edits stay in the keymap.
        if (const auto error = store(env)) show_profile_error(env, *error);
        else if (p.then) run(env, *p.then);
        return;
    }
  }
  if (choice == 1 && p.kind == Prompt::Kind::SaveFirst) {
    if (env.profiles == nullptr) {
      show_profile_error(env, k_no_such_set);
      return;
    }
    // Going on without saving loads the set named in the prompt again. That drops the edits before
    // the action runs, so even an import that is later abandoned finds the stored shortcuts.
    if (auto selected = env.profiles->select(p.set, env.builtins); !selected) {
      show_profile_error(env, selected.error());
      return;
    }
    load_active(env);
    if (p.then) run(env, *p.then);
  }
}

// Returns the set's name, or nothing after an error that is already in the message bar. With sets
// the file becomes a new set that is selected and loaded; without them the change is one edit of
// the current session.
std::optional<std::string> DialogState::import_json(Env& env, std::string_view bytes) {
  if (env.profiles != nullptr) {
    auto name = env.profiles->import_file(bytes, env.builtins);
    if (!name) {
      show_profile_error(env, name.error());
      return std::nullopt;
    }
    if (auto selected = env.profiles->select(*name, env.builtins); !selected) {
      show_profile_error(env, selected.error());
      return std::nullopt;
    }
    load_active(env);
    return std::move(*name);
  }
  // Without sets a temporary collection reads the file, so both ways share the same parsing and
  // errors.
  Profiles fresh;
  auto name = fresh.import_file(bytes, env.builtins);
  if (!name) {
    show_profile_error(env, name.error());
    return std::nullopt;
  }
  message.reset();
  const Overrides imported = fresh.active_overrides(env.builtins);
  const Overrides before = env.keymap.overrides();
  session(env.keymap).edit(env.keymap, [&](Keymap& km) { km.set_overrides(imported); });
  if (env.keymap.overrides() != before) edited(env.keymap);
  return std::move(*name);
}

// Opens the review without changing the keymap: the plan is only computed against it. A null
// foreign set or plan leaves the dialog as it was.
void DialogState::review_import(Env& env, std::shared_ptr<const ForeignSet> foreign, ImportOptions options) {
  if (!foreign) return;
  std::shared_ptr<const ImportPlan> plan = foreign->plan(env.keymap, options);
  if (!plan) return;
  // The foreign file names the set; only a name the sets would keep as it is is proposed.
  const std::optional<std::string> suggested = plan->set_name();
  std::optional<std::string> name = suggested ? set_name(*suggested) : std::nullopt;
  if (!name || *name != *suggested) name = env.text.ui("Imported");
  stop_recording();
  conflict.reset();
  // The foreign set and the options are kept beside the plan so that picking a suggestion can plan
  // again.
  review = Review{std::move(foreign), std::move(options), std::move(plan), std::move(*name), std::nullopt};
}

// The review is taken out here and put back on every path below, with its report once the import
// is done. After an error it therefore stays open with the user's choices intact.
void DialogState::import_reviewed(Env& env) {
  if (!review || !review->plan) return;
  Review r = *std::exchange(review, std::nullopt);
  if (env.profiles != nullptr) {
    Profiles& sets = *env.profiles;
    // Checked before any planning work, so a full collection is reported without applying the
    // plan.
    if (sets.sets().size() >= k_max_sets) {
      show_profile_error(env, ProfileError::of(ProfileError::Kind::TooMany));
      review = std::move(r);
      return;
    }
    // The new set holds the current shortcuts with the planned changes; the keymap changes only
    // once the set exists.
    Keymap planned = env.keymap;
    // Applied to the copy; only its overrides go on into the new set.
    std::shared_ptr<const ImportReport> report = r.plan->apply(planned);
    auto created = sets.add(r.name, planned.overrides(), env.builtins);
    if (!created) {
      show_profile_error(env, created.error());
      review = std::move(r);
      return;
    }
    // If selecting fails, the set exists but the keymap keeps its shortcuts. The report is still
    // filed below, since the import itself took place.
    if (auto selected = sets.select(*created, env.builtins); !selected) show_profile_error(env, selected.error());
    else load_active(env);
    r.done = Review::Done{*created, std::move(report)};
    review = std::move(r);
    return;
  }
  message.reset();
  const Overrides before = env.keymap.overrides();
  // Without sets the same plan is applied to the real keymap inside the session, and the edit
  // passes the report through.
  std::shared_ptr<const ImportReport> report =
      session(env.keymap).edit(env.keymap, [&](Keymap& km) { return r.plan->apply(km); });
  if (env.keymap.overrides() != before) edited(env.keymap);
  r.done = Review::Done{r.name, std::move(report)};
  review = std::move(r);
}

// Remembers which command the user chose for an unmatched entry and plans again with it. Both
// indices are checked, so one from an older plan that no longer fits is ignored.
void DialogState::pick_suggestion(Env& env, std::size_t entry, std::size_t suggestion) {
  if (!review || !review->plan || !review->foreign) return;
  const std::span<const UnmatchedEntry> unmatched = review->plan->suggestions();
  if (entry >= unmatched.size() || suggestion >= unmatched[entry].suggestions.size()) return;
  // Held by value, because the entries belong to the plan that is replaced below.
  const CommandRef command = unmatched[entry].suggestions[suggestion];
  const std::optional<std::string> key = review->foreign->remember_key(unmatched[entry].item, unmatched[entry].qualifier);
  if (!key) return;
  // A second pick for the same key replaces the first.
  review->options.remembered.insert_or_assign(*key, command);
  // If no new plan comes back, the old one stays in the review.
  if (std::shared_ptr<const ImportPlan> plan = review->foreign->plan(env.keymap, review->options)) review->plan = std::move(plan);
  // The host receives all remembered matches, not just the latest.
  outcome = outcome::RememberMatches{review->options.remembered};
}

// Every step works on a local collection, and the outcome is set only after the file text exists,
// so a failure hands nothing to the host.
void DialogState::export_set(Env& env) {
  const std::string name = env.text.ui(env.options.new_set_name);
  Profiles work = env.profiles != nullptr ? *env.profiles : Profiles{};
  std::string exported;
  if (env.profiles != nullptr) {
    // A working copy: unsaved edits are exported, and a built-in set as a user set, without
    // touching the real sets.
    if (auto stored = work.store(env.keymap.overrides(), name, env.builtins); !stored) {
      show_profile_error(env, stored.error());
      return;
    }
    // Read from the copy after storing, since storing over a built-in set can make a different set
    // active.
    exported = work.active_name(env.builtins);
  } else {
    // Without sets the current shortcuts are saved under the default name into an empty
    // collection, just to get the file text.
    auto saved = work.save_as(name, env.keymap.overrides(), env.builtins);
    if (!saved) {
      show_profile_error(env, saved.error());
      return;
    }
    exported = *saved;
  }
  ProfileResult<std::string> json = work.export_file(exported, env.builtins);
  if (!json) {
    show_profile_error(env, json.error());
    return;
  }
  outcome = outcome::Export{std::move(exported), std::move(*json)};
}

// The current keymap goes to the host with its unsaved edits; the name is only a label for it.
void DialogState::export_as(Env& env, const std::string& format) {
  std::string name = env.profiles != nullptr ? env.profiles->active_name(env.builtins) : env.text.ui(env.options.new_set_name);
  outcome = outcome::ExportAs{std::move(name), format, env.keymap};
}

// Describes the keymap as it is now, unsaved edits included. With sets the heading names the
// active one, for example "Shortcuts: Laptop" for the title "Shortcuts".
void DialogState::summarize(Env& env) {
  const std::string title = env.text.ui(env.options.title);
  std::string heading = title;
  if (env.profiles != nullptr) {
    const std::string set = env.profiles->active_name(env.builtins);
    heading = env.ui("{title}: {set}", {{"title", title}, {"set", set}});
  }
  std::string html = summary::html(env.keymap, env.text, heading);
  std::string plain = summary::text(env.keymap, env.text, heading);
  // The heading is moved only now, after both texts have used it.
  outcome = outcome::Summary{std::move(heading), std::move(html), std::move(plain)};
}

// A failed save keeps the dialog open with the error shown, so the edits are not lost.
void DialogState::ok(Env& env) {
  if (const auto error = store(env)) {
    show_profile_error(env, *error);
    return;
  }
  close(outcome::Ok{});
}

// Puts keymap and sets back to the snapshot. Each comparison must come before its assignment,
// which would otherwise make both sides equal. Without a snapshot nothing is restored.
void DialogState::cancel(Env& env) {
  bool differed = false;
  if (std::optional<Snapshot> s = std::exchange(snapshot, std::nullopt)) {
    differed = env.keymap.overrides() != s->overrides;
    env.keymap.set_overrides(std::move(s->overrides));
    if (env.profiles != nullptr && s->sets) {
      differed = differed || *env.profiles != *s->sets;
      *env.profiles = std::move(*s->sets);
    }
  }
  close(outcome::Cancel{});
  // Set after closing, because closing clears the flag.
  changed = differed;
}

// Ends whatever is still pending, so that no recording, conflict or prompt outlives the dialog.
void DialogState::close(Outcome closing) {
  phase = 2;
  stop_recording();
  conflict.reset();
  prompt.reset();
  changed = false;
  outcome = std::move(closing);
}

// [SECTION] The keymap's importer behind the review

namespace {

namespace im = import;

// Wraps the importer's report for the dialog's interface. The pointer from details() refers into
// this object and lasts only as long as it does.
class PlannedReport final : public ImportReport {
 public:
  explicit PlannedReport(im::ImportReport r) : report_(std::move(r)) {}
  [[nodiscard]] std::size_t changed_count() const override { return report_.changed.size(); }
  [[nodiscard]] const im::ImportReport* details() const override { return &report_; }

 private:
  im::ImportReport report_;
};

class Planned final : public ImportPlan {
 public:
  explicit Planned(im::ImportPlan plan) : plan_(std::move(plan)) {
    for (const im::Suggestion& s : plan_.report.suggestions)
      suggestions_.push_back({s.item.str(), s.line ? std::optional(std::to_string(*s.line)) : std::nullopt, s.candidates});
  }
  [[nodiscard]] std::optional<std::string> set_name() const override { return plan_.report.set; }
  [[nodiscard]] std::span<const UnmatchedEntry> suggestions() const override { return suggestions_; }
  // Leaves the plan itself unchanged, so it can be applied to a copy as well as to the real
  // keymap.
  [[nodiscard]] std::shared_ptr<const ImportReport> apply(Keymap& keymap) const override {
    return std::make_shared<PlannedReport>(plan_.apply(keymap));
  }
  [[nodiscard]] const im::ImportPlan* details() const override { return &plan_; }

 private:
  im::ImportPlan plan_;
  std::vector<UnmatchedEntry> suggestions_;
};

// Keeps the parsed foreign set together with the host's base options, so that a new plan can be
// made after each pick without reading the file again.
class Foreign final : public ForeignSet {
 public:
  Foreign(im::ForeignSet set, im::ImportOptions base) : set_(std::move(set)), base_(std::move(base)) {}
  // A suggestion is found again by its item and line: the line is its qualifier.
  [[nodiscard]] std::optional<std::string> remember_key(std::string_view item,
                                                        const std::optional<std::string>& qualifier) const override {
    for (const im::ForeignEntry& e : set_.entries) {
      if (e.item() != item) continue;
      if (qualifier && (!e.line || std::to_string(*e.line) != *qualifier)) continue;
      return e.remember_key();
    }
    return std::nullopt;
  }
  [[nodiscard]] std::shared_ptr<const ImportPlan> plan(const Keymap& keymap, const ImportOptions& options) const override {
    // Starts from a fresh copy of the base each time, so picks from an earlier plan do not pile
    // up. The dialog's matches are laid over it and win where both have the same key.
    im::ImportOptions o = base_;
    for (const auto& [key, command] : options.remembered) o.remembered.insert_or_assign(key, command);
    return std::make_shared<Planned>(im::plan(set_, keymap, o));
  }

 private:
  im::ForeignSet set_;
  im::ImportOptions base_;
};

}  // namespace

// Hides the importer's types behind the interface that the review works with; the result can be
// passed to review_import.
std::shared_ptr<const ForeignSet> foreign_for_review(import::ForeignSet set, import::ImportOptions base) {
  return std::make_shared<Foreign>(std::move(set), std::move(base));
}

}  // namespace vt::keymap::ui
