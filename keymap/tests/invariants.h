#pragma once
// The key map's invariants, for every keymap test to run after each operation:
//   ASSERT_TRUE(check_invariants(km));
// - every limit holds: at most 4,096 entries with unique keys of at most 256 bytes, one list of
//   defaults, current bindings and key in use per entry, at most 16 bindings in each list, and the
//   overrides' own limits;
// - the trigger index equals the index rebuilt here from the current bindings alone;
// - the keys in use are keys of the overrides that resolve to their entries, and a command whose
//   bindings differ from its defaults has one;
// - a fresh reload of a copy gives the same current bindings, keys in use and loose-key flag;
// - with `exact`, the overrides hold exactly the commands whose bindings differ from their
//   defaults: a key in use whose command is on its defaults must have texts none of which is
//   usable (kept for reporting). Stored data may name a command with its defaults; an edited
//   keymap may not.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include <fmt/format.h>

#include "keymap/conflicts.h"
#include "keymap/keymap.h"
#include "keymap/limits.h"

namespace vt::keymap::testing {

/// Packed folded trigger to its slots, ascending.
using IndexListing = std::map<std::uint16_t, std::vector<Slot>>;

/// The trigger index of the current bindings, built without the keymap's own upkeep.
inline IndexListing index_from_current(const Keymap& km) {
  IndexListing index;
  for (std::size_t i = 0; i < km.size(); ++i) {
    const Placements& list = km.current(i);
    for (std::size_t j = 0; j < list.size(); ++j)
      index[list[j].trigger.folded(km.platform()).packed()].push_back(Keymap::slot(i, j));
  }
  return index;
}

inline IndexListing listing(const TriggerIndex& index) {
  IndexListing out;
  index.for_each([&](Trigger t, std::span<const Slot> slots) { out[t.packed()].assign(slots.begin(), slots.end()); });
  return out;
}

struct InvariantOptions {
  /// The overrides and keys in use are in step with the current bindings; false only where a test
  /// changes the current bindings alone, below the editing operations.
  bool in_step = true;
  /// The overrides hold exactly the commands whose bindings differ from their defaults.
  bool exact = false;
};

/// Whether any text of the list could be put into force for the entry.
inline bool any_usable(const Keymap& km, std::size_t entry, const Overrides::Texts& texts) {
  return std::ranges::any_of(texts, [&](const std::string& t) { return !km.is_unusable(entry, t); });
}

template <class... Args>
::testing::AssertionResult invariant_broken(fmt::format_string<Args...> f, Args&&... args) {
  return ::testing::AssertionFailure() << fmt::format(f, std::forward<Args>(args)...);
}

inline ::testing::AssertionResult check_invariants(const Keymap& km, InvariantOptions options = {}) {
  // Limits and keys.
  const std::size_t n = km.size();
  if (n > k_max_commands) return invariant_broken("{} entries", n);
  if (km.keys().size() != n) return invariant_broken("{} keys for {} entries", km.keys().size(), n);
  std::set<std::string_view> seen;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& key = km.keys()[i];
    if (key.size() > k_binding_key_bytes) return invariant_broken("entry {}: key of {} bytes", i, key.size());
    if (!seen.insert(key).second) return invariant_broken("entry {}: key `{}` repeated", i, key);
    if (key != km.entries()[i].command.key()) return invariant_broken("entry {}: key `{}` is not its command's", i, key);
    if (km.find(km.entries()[i].command) != i) return invariant_broken("entry {}: not found by its command", i);
    if (km.defaults(i).size() > k_max_bindings) return invariant_broken("entry {}: {} defaults", i, km.defaults(i).size());
    if (km.current(i).size() > k_max_bindings) return invariant_broken("entry {}: {} current bindings", i, km.current(i).size());
  }
  const Overrides& o = km.overrides();
  if (o.size() > k_max_commands || o.problems().size() > k_max_problems) return invariant_broken("overrides past their limits");
  for (const auto& [key, texts] : o.entries()) {
    if (key.size() > k_binding_key_bytes || texts.size() > k_max_bindings) return invariant_broken("override `{}` past its limits", key);
    for (const auto& t : texts)
      if (t.size() > k_binding_text_bytes) return invariant_broken("override `{}`: text of {} bytes", key, t.size());
  }
  // The trigger index.
  if (listing(km.by_trigger()) != index_from_current(km)) return invariant_broken("the trigger index differs from the current bindings");
  if (!options.in_step) return ::testing::AssertionSuccess();
  // Keys in use.
  for (std::size_t i = 0; i < n; ++i) {
    const auto& key = km.in_use(i);
    const bool on_defaults = km.is_default(i, km.current(i));
    if (!key) {
      if (!on_defaults) return invariant_broken("entry {}: bindings differ from the defaults without a key in use", i);
      continue;
    }
    const auto* texts = o.get(*key);
    if (!texts) return invariant_broken("entry {}: key in use `{}` is not in the overrides", i, *key);
    if (km.resolve_key(*key) != i) return invariant_broken("entry {}: key in use `{}` names another command", i, *key);
    if (options.exact && on_defaults && any_usable(km, i, *texts))
      return invariant_broken("entry {}: override `{}` repeats the defaults", i, *key);
  }
  // A fresh computation.
  Keymap fresh = km;
  fresh.reload();
  for (std::size_t i = 0; i < n; ++i) {
    if (fresh.current(i) != km.current(i)) return invariant_broken("entry {}: current bindings differ from a reload", i);
    if (fresh.in_use(i) != km.in_use(i)) return invariant_broken("entry {}: key in use differs from a reload", i);
  }
  if (fresh.loose_keys() != km.loose_keys()) return invariant_broken("the loose-key flag differs from a reload");
  return ::testing::AssertionSuccess();
}

/// The whole keymap's conflicts (when under the cap) and each command's own agree: the two walks
/// are written separately, so each checks the other.
inline ::testing::AssertionResult check_conflicts_agree(const Keymap& km) {
  const std::vector<Conflict> all = km.conflicts();
  if (all.size() >= k_max_conflicts) return ::testing::AssertionSuccess();
  for (std::size_t i = 0; i < km.size(); ++i) {
    const CommandRef& cmd = km.entries()[i].command;
    std::vector<Conflict> expected;
    for (Conflict c : all) {
      if (c.second.command == cmd) std::swap(c.first, c.second);
      if (c.first.command == cmd) expected.push_back(std::move(c));
    }
    if (!std::ranges::is_permutation(km.conflicts_with(cmd), expected))
      return invariant_broken("entry {}: its conflicts differ from the keymap's", i);
  }
  return ::testing::AssertionSuccess();
}

}  // namespace vt::keymap::testing
