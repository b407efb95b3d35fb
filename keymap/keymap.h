#pragma once
// The key map: from key presses to commands. Built from a catalogue of bindable commands with
// their default bindings for one keyboard platform; holds the platform's reserved chords and the
// user's overrides applied over the defaults, giving each command its current bindings; keeps an
// index from folded trigger to bindings; and answers, for a press and the scopes active then,
// which command the press runs.
//
// Contracts:
// - Catalogue entries, keys, defaults, current bindings and keys in use have one element per
//   command, at most 4,096; keys are unique and at most 256 bytes; every list of bindings holds at
//   most 16.
// - The trigger index holds exactly the current bindings: every change of them goes through
//   `set_current` or a reload, which refile them.
// - The catalogue part (entries, keys, index, defaults, scope names, scopes, reserved chords) never
//   changes once built and is shared by copies; a copy duplicates only what edits change. Nothing
//   here fails: unknown commands give empty answers.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "base/shared.h"
#include "keymap/binding.h"
#include "keymap/chord.h"
#include "keymap/command.h"
#include "keymap/conflicts.h"
#include "keymap/editing.h"
#include "keymap/overrides.h"
#include "keymap/scope.h"

namespace vt::keymap {

/// A place in the menus, from the top menu down.
using MenuPath = std::vector<std::string>;

/// The kind of a catalogue entry: plain, or a member of a named family. Commands of one family may
/// share a trigger: the lookup returns them together.
struct Kind {
  std::optional<std::string> family{};

  [[nodiscard]] static Kind plain() { return {}; }
  [[nodiscard]] static Kind of_family(std::string name) { return Kind{std::move(name)}; }
  [[nodiscard]] bool is_plain() const noexcept { return !family; }
  friend bool operator==(const Kind&, const Kind&) = default;
};

/// One catalogue entry. The keymap reads only `command`, `scope`, `defaults` and `kind`; the rest
/// travels with the entry for the shortcuts dialog and the import by name.
struct Bindable {
  CommandRef command;
  /// The command's name as shown.
  std::string label;
  std::vector<MenuPath> menus{};
  /// Other places (panel menus; a tool as "Tools", then its label).
  std::vector<MenuPath> places{};
  /// Further names, for importing other applications' sets by name.
  std::vector<std::string> aliases{};
  Scope scope;
  Kind kind{};
  /// A show/hide toggle.
  bool toggle = false;
  /// As given; the keymap keeps its own cleaned copy.
  std::vector<Binding> defaults{};

  Bindable(CommandRef command, std::string label, Scope scope)
      : command(std::move(command)), label(std::move(label)), scope(std::move(scope)) {}

  // Builders; nothing is checked here.
  [[nodiscard]] Bindable with_default(Binding b) && {
    defaults.push_back(std::move(b));
    return std::move(*this);
  }
  [[nodiscard]] Bindable with_kind(Kind k) && {
    kind = std::move(k);
    return std::move(*this);
  }
  [[nodiscard]] Bindable with_menu(MenuPath path) && {
    menus.push_back(std::move(path));
    return std::move(*this);
  }
  [[nodiscard]] Bindable with_place(MenuPath path) && {
    places.push_back(std::move(path));
    return std::move(*this);
  }
  [[nodiscard]] Bindable with_alias(std::string alias) && {
    aliases.push_back(std::move(alias));
    return std::move(*this);
  }
  [[nodiscard]] Bindable with_toggle(bool on = true) && {
    toggle = on;
    return std::move(*this);
  }

  friend bool operator==(const Bindable&, const Bindable&) = default;
};

/// A binding inside the keymap: the trigger as given and the scope always filled in.
struct Placed {
  Trigger trigger{};
  Scope scope{};
  friend bool operator==(const Placed&, const Placed&) = default;
};
using Placements = std::vector<Placed>;

namespace lookup {
struct None {
  friend bool operator==(const None&, const None&) = default;
};
struct One {
  CommandRef command;
  friend bool operator==(const One&, const One&) = default;
};
/// Two or more commands of one family, in catalogue order; the caller decides among them.
struct Many {
  std::vector<CommandRef> commands;
  friend bool operator==(const Many&, const Many&) = default;
};
}  // namespace lookup
using Lookup = std::variant<lookup::None, lookup::One, lookup::Many>;

/// An entry index and a position in its current list as one number, index × 16 + position, so
/// that the numbers order as the pairs do.
using Slot = std::uint16_t;

/// Folded trigger (the double press kept) to the slots of the current bindings filed under it,
/// ascending; a trigger without bindings holds none. Indexed directly by the packed trigger (12
/// bits): a lookup reads two offsets, whatever the catalogue, and a copy is two blocks of memory.
class TriggerIndex {
 public:
  static constexpr std::size_t k_triggers = std::size_t{1} << 12;

  TriggerIndex() : start_(k_triggers + 1, 0) {}
  /// The index of these (trigger, slot) pairs, given in ascending slot order.
  explicit TriggerIndex(std::span<const std::pair<Trigger, Slot>> pairs);

  [[nodiscard]] std::span<const Slot> find(Trigger t) const noexcept {
    return {slots_.data() + start_[t.packed()], slots_.data() + start_[t.packed() + 1u]};
  }
  void insert(Trigger t, Slot s);
  void erase(Trigger t, Slot s);
  /// The number of slots filed.
  [[nodiscard]] std::size_t size() const noexcept { return slots_.size(); }
  /// Calls `f(trigger, slots)` for every trigger holding slots, in packed order.
  template <class F>
  void for_each(F&& f) const {
    for (std::size_t p = 0; p < k_triggers; ++p)
      if (start_[p] != start_[p + 1]) f(unpacked(p), find(unpacked(p)));
  }

  friend bool operator==(const TriggerIndex&, const TriggerIndex&) = default;

 private:
  [[nodiscard]] static Trigger unpacked(std::size_t packed) noexcept {
    return {Chord{Mods::from_bits(static_cast<unsigned>(packed >> 8)), key::at((packed >> 1) & 0x7Fu)}, (packed & 1u) != 0};
  }
  /// The slots of trigger p are slots_[start_[p]] to slots_[start_[p + 1]].
  std::vector<std::uint32_t> start_;
  std::vector<Slot> slots_;
};

class Keymap {
 public:
  using TriggerIndex = keymap::TriggerIndex;
  using Slot = keymap::Slot;

  [[nodiscard]] static constexpr Slot slot(std::size_t entry, std::size_t position) noexcept {
    return static_cast<Slot>(entry << 4 | position);
  }
  [[nodiscard]] static constexpr std::size_t slot_entry(Slot s) noexcept { return s >> 4; }
  [[nodiscard]] static constexpr std::size_t slot_position(Slot s) noexcept { return s & 0xFu; }

  /// An empty catalogue for `Mac`.
  Keymap();
  /// Takes the catalogue in order: an entry is dropped when 4,096 are held, when its binding key
  /// is over 256 bytes, or when its key is already held; of its defaults, placed in its scope when
  /// they have none, the first 16 distinct are kept. No reserved chords, no overrides: current
  /// bindings are the cleaned defaults, which are not checked against reserved chords or scopes.
  Keymap(std::vector<Bindable> catalogue, Scopes scopes, Platform platform);

  /// The keymap with these reserved chords, reloaded.
  [[nodiscard]] Keymap with_reserved(std::span<const Chord> chords) &&;
  /// The keymap after `set_overrides`.
  [[nodiscard]] Keymap with_overrides(Overrides overrides) &&;
  /// Replaces the stored overrides whole, problems included, and reloads.
  void set_overrides(Overrides overrides);
  /// Recomputes every command's current bindings from its defaults and the overrides, and the
  /// trigger index. Override texts that do not read, or that take a reserved chord or name a scope
  /// that is not usable without being one of the command's defaults, are passed over and stay in
  /// the overrides.
  void reload();

  // Queries.

  /// The entry whose key is the command's binding key.
  [[nodiscard]] std::optional<std::size_t> find(const CommandRef& command) const;
  /// A stored key: the entry of that key, else of the canonical key of the key read as a command
  /// reference. A text over 256 bytes names no command.
  [[nodiscard]] std::optional<std::size_t> resolve_key(std::string_view key) const;
  [[nodiscard]] const Bindable* bindable(const CommandRef& command) const;
  /// The current bindings in order, the scope left out where it is the command's own.
  [[nodiscard]] std::vector<Binding> bindings(const CommandRef& command) const;
  /// The cleaned defaults, likewise.
  [[nodiscard]] std::vector<Binding> default_bindings(const CommandRef& command) const;
  /// The binding relative to its entry: no scope when it is the entry's own.
  [[nodiscard]] Binding to_public(std::size_t entry, const Placed& placed) const;
  /// The placed binding: the entry's scope filled in when the binding has none.
  [[nodiscard]] Placed bound(std::size_t entry, const Binding& binding) const;
  /// The list equals the entry's cleaned defaults element by element (chords compared folded).
  [[nodiscard]] bool is_default(std::size_t entry, std::span<const Placed> list) const;
  /// The trigger's chord, folded, is a reserved chord folded; a double press of one is reserved.
  [[nodiscard]] bool is_reserved(Trigger trigger) const;
  /// "Application", a scope the scope set knows, or one the catalogue uses.
  [[nodiscard]] bool knows_scope(const Scope& scope) const;
  /// The command a press runs in the active scopes (see the lookup rules in keymap.cpp).
  [[nodiscard]] Lookup lookup(Chord chord, bool twice, const ActiveScopes& active) const;

  /// Replaces an entry's current bindings (at most 16) and refiles them; an index past the entries
  /// changes nothing. The editing operations go through here.
  void set_current(std::size_t entry, Placements list);

  // Conflicts, clashes and problems (conflicts.cpp).

  /// Entries of one family (both kinds families with equal names) never clash or conflict.
  [[nodiscard]] bool same_family(std::size_t i, std::size_t j) const noexcept;
  /// The folded trigger is among the cleaned defaults of both entries (scopes ignored).
  [[nodiscard]] bool twins(std::size_t i, std::size_t j, Trigger folded) const;
  /// Both commands are known and twins for the conflict's trigger.
  [[nodiscard]] bool twins_in(const Conflict& conflict) const;
  /// The bindings of other commands that could be in force at the same rank as the given ones of
  /// entry i: entry index and a copy of its placed binding, each reported once, in index order per
  /// given binding.
  [[nodiscard]] std::vector<std::pair<std::size_t, Placed>> clashes(std::size_t entry, std::span<const Placed> list) const;
  /// `clashes` of the bindings placed for the command, as holders; empty for an unknown command.
  [[nodiscard]] std::vector<Holder> clashing(const CommandRef& command, std::span<const Binding> list) const;
  [[nodiscard]] bool pair_clashes(const CommandRef& a, const Binding& of_a, const CommandRef& b, const Binding& of_b) const;
  /// Every conflict, at most 4,096, by folded trigger and then by the order of the bindings.
  [[nodiscard]] std::vector<Conflict> conflicts() const;
  /// The command's conflicts, the command always first; empty for an unknown command.
  [[nodiscard]] std::vector<Conflict> conflicts_with(const CommandRef& command) const;
  /// The reader's problems, then the stored entries that cannot be used, in key order.
  [[nodiscard]] std::vector<Problem> problems() const;
  /// Whether a stored text could not be put into force for the entry: it does not read, its chord
  /// is reserved or its scope is not usable, and it is not one of the entry's defaults.
  [[nodiscard]] bool is_unusable(std::size_t entry, std::string_view text) const;

  // Editing (editing.cpp). Every failure leaves the keymap unchanged.

  /// Adds one binding; one the command holds already (folded) changes nothing.
  std::expected<Assigned, AssignError> assign(const CommandRef& command, const Binding& binding, OnClash on_clash);
  /// Replaces the command's bindings with the list (exact repeats dropped).
  std::expected<Assigned, AssignError> set_bindings(const CommandRef& command, std::span<const Binding> list,
                                                    OnClash on_clash);
  /// Removes every binding equal (folded) to this one; false when none was held or the change was
  /// refused.
  bool remove(const CommandRef& command, const Binding& binding);
  /// Leaves the command without bindings; false when unknown or refused.
  bool clear(const CommandRef& command);
  /// Gives the command its defaults again and removes its stored entries; false when unknown.
  bool reset(const CommandRef& command);
  /// Clears the overrides, problems too, and reloads.
  void reset_all();

  /// A change: an entry and its complete new list.
  using Change = std::pair<std::size_t, Placements>;
  /// Checks the new list and the added bindings, settles the clashes and commits.
  std::expected<Assigned, AssignError> apply(std::size_t entry, Placements list, std::span<const Placed> added,
                                             OnClash on_clash);
  /// Stores the changes, keeping the unusable texts of each command's entry, and puts them in
  /// force; fails only with `TooManyChanged`, before changing anything.
  std::expected<void, AssignError> commit(std::vector<Change> changes);

  // Fields.

  [[nodiscard]] std::size_t size() const noexcept;
  [[nodiscard]] std::span<const Bindable> entries() const noexcept;
  [[nodiscard]] std::span<const std::string> keys() const noexcept;
  /// Empty for an index past the entries.
  [[nodiscard]] const Placements& defaults(std::size_t entry) const noexcept;
  [[nodiscard]] const Placements& current(std::size_t entry) const noexcept;
  /// The overrides key that supplied the entry's current bindings, as written.
  [[nodiscard]] std::optional<std::string_view> in_use(std::size_t entry) const noexcept;
  /// Some override reached its command only after its key was read as a command reference.
  [[nodiscard]] bool loose_keys() const noexcept { return loose_keys_; }
  [[nodiscard]] const TriggerIndex& by_trigger() const noexcept { return by_trigger_; }
  [[nodiscard]] const std::unordered_set<Scope>& scope_names() const noexcept;
  [[nodiscard]] const Scopes& scopes() const noexcept;
  [[nodiscard]] Platform platform() const noexcept;
  [[nodiscard]] std::span<const Chord> reserved() const noexcept;
  [[nodiscard]] const Overrides& overrides() const noexcept { return overrides_; }

  /// An equal keymap with a catalogue of its own (only the immutable command parameters stay
  /// shared): what a copy would cost without the shared catalogue.
  [[nodiscard]] Keymap deep_copy() const;
  [[nodiscard]] bool shares_catalogue_with(const Keymap& other) const noexcept { return cat_.same_object(other.cat_); }

  friend bool operator==(const Keymap& a, const Keymap& b);

 private:
  struct Catalogue;
  void assign_current(std::vector<Placements> lists);
  void file(std::size_t entry);
  void unfile(std::size_t entry);
  [[nodiscard]] Trigger index_trigger(Trigger t) const noexcept;
  /// A stored binding that cannot be put into force: its scope is not usable or its chord is
  /// reserved, and it is not one of the entry's defaults (which are in force as given, so storing
  /// an edited list and reading it back give the same bindings).
  [[nodiscard]] bool blocked(std::size_t entry, const Placed& placed) const;

  /// Which key supplied an entry's bindings: none, the entry's own key, or another spelling of it
  /// (held in `loose_in_use_`). Most keys in use are the entries' own, which need no copy.
  enum class InUse : std::uint8_t { None, Own, Loose };
  void set_in_use(std::size_t entry, std::string_view key);
  /// Removes the entry's key in use from the overrides, and every other key that resolves to it.
  void remove_entries(std::size_t entry);

  base::Shared<Catalogue> cat_;
  std::vector<Placements> current_;
  TriggerIndex by_trigger_;
  std::vector<InUse> in_use_;
  std::map<std::size_t, std::string> loose_in_use_;
  bool loose_keys_ = false;
  Overrides overrides_;
};

}  // namespace vt::keymap
