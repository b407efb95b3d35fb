#pragma once
// The records behind the dialog's shortcut-set operations: the question asked before unsaved edits
// would be lost and the action waiting behind it, the sets bar's form, and the review of another
// application's set. The review reads the foreign set and its import plan through the small
// interface below, which the keymap's importer of foreign sets implements; the dialog knows nothing
// of their formats.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "keymap/import/plan.h"
#include "keymap/keymap.h"
#include "keymap/profiles.h"

namespace vt::keymap::ui {

namespace then {
/// Make the named set active.
struct Switch {
  std::string name;
  friend bool operator==(const Switch&, const Switch&) = default;
};
/// Create a set: a copy of `base`, or of the current shortcuts without one.
struct New {
  std::string name;
  std::optional<std::string> base;
  friend bool operator==(const New&, const New&) = default;
};
/// Ask the host for a file to import.
struct Import {
  friend bool operator==(const Import&, const Import&) = default;
};
}  // namespace then
/// An action that may need the save question first.
using Then = std::variant<then::Switch, then::New, then::Import>;

/// One open question. Answers: 0 yes (save), 1 no (discard), 2 cancel.
struct Prompt {
  enum class Kind : std::uint8_t { ResetAll, DeleteSet, SaveFirst };
  Kind kind = Kind::ResetAll;
  /// The set to delete (DeleteSet) or the active set (SaveFirst).
  std::string set{};
  /// What runs after the answer (SaveFirst).
  std::optional<Then> then{};
  friend bool operator==(const Prompt&, const Prompt&) = default;
};

/// The sets bar's new-set or rename form.
struct SetForm {
  std::string name;
  /// The set to copy; none copies the current shortcuts.
  std::optional<std::string> base;
  /// A rename form (no base).
  bool rename = false;
  /// The name field takes the keyboard focus when next drawn.
  bool focus = true;
  friend bool operator==(const SetForm&, const SetForm&) = default;
};

// [SECTION] The foreign import, as the review reads it

/// Remembered matches: a foreign entry's key to the command the user picked for it.
struct ImportOptions {
  std::map<std::string, CommandRef> remembered;
};

/// A foreign entry the plan suggests commands for, in the plan's order of suggestions.
struct UnmatchedEntry {
  std::string item;
  std::optional<std::string> qualifier;
  std::vector<CommandRef> suggestions;
};

/// What an import did or would do; the review pane shows it.
class ImportReport {
 public:
  virtual ~ImportReport() = default;
  /// Commands whose shortcuts the import changed.
  [[nodiscard]] virtual std::size_t changed_count() const = 0;
  /// What the review lists; none from a host that keeps no report.
  [[nodiscard]] virtual const import::ImportReport* details() const { return nullptr; }
};

class ImportPlan {
 public:
  virtual ~ImportPlan() = default;
  /// The foreign set's own name, as read.
  [[nodiscard]] virtual std::optional<std::string> set_name() const = 0;
  /// The entries with suggestions, in the order of the plan's suggestions.
  [[nodiscard]] virtual std::span<const UnmatchedEntry> suggestions() const = 0;
  /// Applies the planned changes to the keymap.
  [[nodiscard]] virtual std::shared_ptr<const ImportReport> apply(Keymap& keymap) const = 0;
  /// What the review lists; none from a host that keeps no plan.
  [[nodiscard]] virtual const import::ImportPlan* details() const { return nullptr; }
};

/// Another application's shortcut set as read.
class ForeignSet {
 public:
  virtual ~ForeignSet() = default;
  /// The remembered-match key of the entry with this item text and qualifier (both absent or both
  /// equal); none when no entry has them.
  [[nodiscard]] virtual std::optional<std::string> remember_key(std::string_view item,
                                                                const std::optional<std::string>& qualifier) const = 0;
  [[nodiscard]] virtual std::shared_ptr<const ImportPlan> plan(const Keymap& keymap, const ImportOptions& options) const = 0;
};

/// The keymap's importer behind the review: plans with `base`, its remembered matches overridden
/// by the review's.
[[nodiscard]] std::shared_ptr<const ForeignSet> foreign_for_review(import::ForeignSet set, import::ImportOptions base);

/// The open import review.
struct Review {
  std::shared_ptr<const ForeignSet> foreign;
  ImportOptions options;
  std::shared_ptr<const ImportPlan> plan;
  /// The set to create.
  std::string name;
  struct Done {
    std::string set;
    std::shared_ptr<const ImportReport> report;
  };
  /// After the import.
  std::optional<Done> done;
};

/// What the sets keep from the dialog's opening, restored by Cancel.
struct Snapshot {
  Overrides overrides;
  std::optional<Profiles> sets;
};

}  // namespace vt::keymap::ui
