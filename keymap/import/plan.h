#pragma once
// Importing another application's shortcut set in two stages. `plan` reads a `ForeignSet` against a
// keymap's catalogue without changing anything: which command each entry means, which shortcuts
// can be taken over and in which scope, and what cannot be used and why. `ImportPlan::apply` then
// changes a keymap: it settles clashes among the imported shortcuts (a later entry wins), sets each
// matched command's bindings, frees the imported triggers from other commands, and reports all it
// did or could not do. A command the keymap refuses is left as the restore point had it, and the
// attempt runs again without it; every restart fails one more command, so at most one attempt more
// than there are planned commands is made.
//
// Every list is capped (20,000 entries, 32 path parts, 64 shortcuts an entry, 1,024 characters a
// text, 16 bindings a command, 200 fuzzy proposals), each item left out counting in `truncated`:
// a set costs by its size. Report entries of one foreign entry share its item text.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "keymap/import/foreign.h"
#include "keymap/import/names.h"
#include "keymap/keymap.h"

namespace vt::keymap::import {

/// Entries of a set that are planned.
inline constexpr std::size_t k_max_entries = 20000;
/// Characters of a name, area, path part, shortcut text, context or error text.
inline constexpr std::size_t k_max_text_chars = 1024;
/// Parts of a path: the first 31 and the last are kept.
inline constexpr std::size_t k_max_path_parts = 32;
/// Shortcuts of one entry.
inline constexpr std::size_t k_max_entry_keys = 64;
/// Entries waiting for a fuzzy suggestion.
inline constexpr std::size_t k_max_suggestions = 200;

/// An immutable text shared by copies: the item of one foreign entry, which every report entry and
/// planned binding from it carries.
class SharedText {
 public:
  SharedText() : text_(empty()) {}
  SharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}  // NOLINT
  [[nodiscard]] const std::string& str() const noexcept { return *text_; }
  operator std::string_view() const noexcept { return *text_; }  // NOLINT
  friend bool operator==(const SharedText& a, const SharedText& b) { return *a.text_ == *b.text_; }
  friend bool operator==(const SharedText& a, std::string_view b) { return *a.text_ == b; }

 private:
  static const std::shared_ptr<const std::string>& empty();
  std::shared_ptr<const std::string> text_;
};

/// What happens to a shortcut given in a foreign context.
struct ContextRule {
  enum class Kind : std::uint8_t {
    Own,       ///< imported without scope: the command's own
    Scope,     ///< imported in `scope`
    Fallback,  ///< like `Own`, unless a shortcut of the same entry is in an `Own` context; else dropped
    Ignore,    ///< dropped
  };
  Kind kind = Kind::Own;
  std::optional<keymap::Scope> scope{};

  [[nodiscard]] static ContextRule own() { return {}; }
  [[nodiscard]] static ContextRule in(keymap::Scope s) { return {Kind::Scope, std::move(s)}; }
  [[nodiscard]] static ContextRule fallback() { return {Kind::Fallback, {}}; }
  [[nodiscard]] static ContextRule ignore() { return {Kind::Ignore, {}}; }
  friend bool operator==(const ContextRule&, const ContextRule&) = default;
};

struct ImportOptions {
  /// Names compare after lower-casing both sides; the first pair of a name holds.
  std::vector<std::pair<std::string, ContextRule>> contexts{};
  Remembered remembered{};
  /// The keymap is reset to its defaults before the plan is applied.
  bool from_defaults = false;
  /// Commands listed without any shortcut keep their bindings.
  bool keep_unbound = false;
  /// Unmatched and ambiguous entries get fuzzy suggestions.
  bool suggest = false;

  /// The application's: "Default" own, "Text" as a fallback, suggestions on.
  [[nodiscard]] static ImportOptions application(Remembered remembered = {});
};

enum class SkipReason : std::uint8_t { Taken, Reserved, UnknownScope };
enum class FailedChange : std::uint8_t { Bind, Clear };
enum class UnmatchedReason : std::uint8_t { NoMatch, Ambiguous, Context, Tool };
enum class NoChangeReason : std::uint8_t { PanelMenu };
/// "taken", "reserved", "unknownScope".
[[nodiscard]] std::string_view to_string(SkipReason r) noexcept;
/// "bind", "clear".
[[nodiscard]] std::string_view to_string(FailedChange c) noexcept;
/// "noMatch", "ambiguous", "context", "tool".
[[nodiscard]] std::string_view to_string(UnmatchedReason r) noexcept;
/// "panelMenu".
[[nodiscard]] std::string_view to_string(NoChangeReason r) noexcept;

// Report entries. Shortcut texts are binding texts relative to the command's own scope
// ("Application" for a command the keymap does not know).

struct Changed {
  CommandRef command;
  /// Empty for an unknown command.
  std::string label;
  SharedText item;
  std::optional<std::size_t> line;
  std::vector<std::string> from;
  std::vector<std::string> to;
  friend bool operator==(const Changed&, const Changed&) = default;
};
/// A binding taken away from another command because an imported one clashed with it.
struct Cleared {
  CommandRef command;
  std::string label;
  std::string shortcut;
  friend bool operator==(const Cleared&, const Cleared&) = default;
};
struct Skipped {
  CommandRef command;
  SharedText item;
  std::optional<std::size_t> line;
  std::string shortcut;
  /// The command whose imported binding displaced this one.
  std::optional<CommandRef> taken_by;
  SkipReason reason = SkipReason::Taken;
  friend bool operator==(const Skipped&, const Skipped&) = default;
};
struct Failed {
  CommandRef command;
  std::string label;
  FailedChange change = FailedChange::Bind;
  /// What the import tried to set; empty for a clear.
  std::vector<std::string> shortcuts;
  friend bool operator==(const Failed&, const Failed&) = default;
};
struct MatchedWithoutChange {
  CommandRef command;
  std::string label;
  SharedText item;
  std::optional<std::size_t> line;
  NoChangeReason reason = NoChangeReason::PanelMenu;
  friend bool operator==(const MatchedWithoutChange&, const MatchedWithoutChange&) = default;
};
struct Unmatched {
  SharedText item;
  std::optional<std::size_t> line;
  /// `keys_text` of the shortcuts concerned.
  std::string keys;
  UnmatchedReason reason = UnmatchedReason::NoMatch;
  friend bool operator==(const Unmatched&, const Unmatched&) = default;
};
struct Unreadable {
  SharedText item;
  std::optional<std::size_t> line;
  std::string keys;
  /// The first unreadable shortcut's.
  ForeignError reason;
  friend bool operator==(const Unreadable&, const Unreadable&) = default;
};
struct Approximated {
  SharedText item;
  std::optional<std::size_t> line;
  std::string keys;
  ReadNote note = ReadNote::Numpad;
  friend bool operator==(const Approximated&, const Approximated&) = default;
};
struct Suggestion {
  SharedText item;
  std::optional<std::size_t> line;
  /// Best first.
  std::vector<CommandRef> candidates;
  friend bool operator==(const Suggestion&, const Suggestion&) = default;
};

/// Everything an import did or found, in the order the interface writes it.
struct ImportReport {
  std::optional<std::string> set;
  /// The number of `changed` entries; 0 in a plan.
  std::size_t imported = 0;
  std::vector<Changed> changed;
  std::vector<Cleared> cleared;
  std::vector<Skipped> skipped;
  std::vector<Failed> failed;
  std::vector<MatchedWithoutChange> matched_without_change;
  std::vector<Unmatched> unmatched;
  std::size_t unmatched_without_shortcut = 0;
  std::vector<Unreadable> unreadable;
  std::vector<Approximated> approximated;
  std::vector<Suggestion> suggestions;
  /// Items left out at the limits of the reader and of the plan; saturates.
  std::size_t truncated = 0;
  friend bool operator==(const ImportReport&, const ImportReport&) = default;
};

struct PlannedBinding {
  std::optional<std::size_t> line;
  SharedText item;
  /// A single press, in an optional scope.
  Binding binding;
  /// The 0-based position of the giving entry in the set.
  std::size_t order = 0;
  friend bool operator==(const PlannedBinding&, const PlannedBinding&) = default;
};

/// One matched command.
struct Planned {
  /// Of the first entry that named the command.
  std::optional<std::size_t> line;
  CommandRef command;
  SharedText item;
  /// At most 16, no two equal.
  std::vector<PlannedBinding> bindings;
  /// Every entry naming the command had no shortcut at all.
  bool clear = true;
  friend bool operator==(const Planned&, const Planned&) = default;
};

struct ImportPlan {
  /// In the order in which the set first names each command.
  std::vector<Planned> planned;
  /// What planning found; the change lists are empty.
  ImportReport report;
  bool from_defaults = false;
  bool keep_unbound = false;

  /// Changes the keymap as planned and reports what was done.
  ImportReport apply(Keymap& keymap) const;
  /// The attempts the last `apply` made (at most one more than there are planned commands).
  [[nodiscard]] std::size_t last_attempts() const noexcept { return attempts_; }
  friend bool operator==(const ImportPlan& a, const ImportPlan& b) {
    return a.planned == b.planned && a.report == b.report && a.from_defaults == b.from_defaults &&
           a.keep_unbound == b.keep_unbound;
  }

 private:
  mutable std::size_t attempts_ = 0;
};

/// Reads only.
[[nodiscard]] ImportPlan plan(const ForeignSet& set, const Keymap& keymap, const ImportOptions& options);

/// The text's first 1,024 characters; the counter grows by 1 (saturating) when it was cut.
[[nodiscard]] std::string cap_text(std::string_view text, std::size_t& counter);
/// Each shortcut as "context: text" (or the text alone without a context), joined by ", ".
[[nodiscard]] std::string keys_text(std::span<const ForeignKey> keys);
/// The command's defaults themselves when the list equals them as (trigger, scope) pairs, the own
/// scope filled in and both sorted; else the list unchanged.
[[nodiscard]] std::vector<Binding> in_default_order(const Keymap& keymap, const CommandRef& command,
                                                    std::vector<Binding> list);

}  // namespace vt::keymap::import
