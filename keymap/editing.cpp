/*
 * Changes the bindings of commands and keeps the stored overrides in step with them. `assign` and
 * `set_bindings` build a command's whole new list and hand it to `apply`, which checks the
 * additions, finds the clashes and gathers one change per command concerned. `remove` and `clear`
 * add no binding, so they go straight to `commit`. `commit` tests its limit before touching
 * anything, then updates the overrides, the key in use and the current list of each command
 * together.
 */
#include <algorithm>

#include "base/fault.h"
#include "keymap/keymap.h"
#include "keymap/limits.h"

namespace vt::keymap {

std::string AssignError::message() const {
  switch (kind) {
    case Kind::UnknownCommand: return "unknown command";
    case Kind::Reserved: return fmt::format("{} is reserved by the system", trigger.canonical());
    case Kind::TooManyBindings: return fmt::format("more than {} bindings", k_max_bindings);
    case Kind::UnknownScope: return fmt::format("unknown scope {}", scope);
    case Kind::TooManyChanged: return fmt::format("more than {} changed commands", k_max_commands);
  }
  return {};
}

namespace {

/// Same scope, chords compared folded.
bool same_folded(const Placed& a, const Placed& b, Platform p) {
  // Scopes must be equal as they are; only the chords are folded.
  return a.scope == b.scope && a.trigger.folded(p) == b.trigger.folded(p);
}

bool holds(std::span<const Placed> list, const Placed& b, Platform p) {
  return std::ranges::any_of(list, [&](const Placed& x) { return same_folded(x, b, p); });
}

}  // namespace

std::expected<Assigned, AssignError> Keymap::assign(const CommandRef& command, const Binding& binding, OnClash on_clash) {
  // 1.
  const auto i = find(command);
  if (!i) return std::unexpected(AssignError::unknown_command());
  // 2., 3.
  Placed placed = bound(*i, binding);
  // Comes before the other checks, so assigning a binding already held succeeds with empty lists,
  // even for a command at its limit or a trigger that others share.
  if (holds(current_[*i], placed, platform())) return Assigned{};
  // 4.
  Placements list = current_[*i];
  list.push_back(placed);
  // Only the new binding is passed as added, so the ones already held are not checked again.
  return apply(*i, std::move(list), std::span(&placed, 1), on_clash);
}

std::expected<Assigned, AssignError> Keymap::set_bindings(const CommandRef& command, std::span<const Binding> bindings,
                                                          OnClash on_clash) {
  // 1.
  const auto i = find(command);
  if (!i) return std::unexpected(AssignError::unknown_command());
  // Counts the list as given: 17 bindings are refused even when two of them are equal.
  if (bindings.size() > k_max_bindings) return std::unexpected(AssignError::too_many_bindings());
  // 2.
  Placements list;
  for (const Binding& b : bindings) {
    Placed p = bound(*i, b);
    // Compared without folding, so two spellings that fold alike both stay.
    if (std::ranges::find(list, p) == list.end()) list.push_back(std::move(p));
  }
  // 3.
  Placements added;
  // Bindings already held are left out, so reordering a list cannot take anything from other
  // commands.
  for (const Placed& p : list)
    if (!holds(current_[*i], p, platform())) added.push_back(p);
  // 4.
  return apply(*i, std::move(list), added, on_clash);
}

std::expected<Assigned, AssignError> Keymap::apply(std::size_t entry, Placements list, std::span<const Placed> added,
                                                   OnClash on_clash) {
  if (entry >= size()) return std::unexpected(AssignError::unknown_command());
  // 1.
  if (list.size() > k_max_bindings) return std::unexpected(AssignError::too_many_bindings());
  // 2.
  for (const Placed& p : added)
    if (is_reserved(p.trigger)) return std::unexpected(AssignError::reserved(p.trigger));
  // A loop of its own, so a reserved trigger anywhere among the additions is reported ahead of an
  // unknown scope.
  for (const Placed& p : added)
    if (!knows_scope(p.scope)) return std::unexpected(AssignError::unknown_scope(p.scope));
  // 3.
  const auto clashed = clashes(entry, added);
  std::vector<Holder> holders;
  holders.reserve(clashed.size());
  for (const auto& [k, p] : clashed) holders.push_back({entries()[k].command, to_public(k, p)});
  // 4.
  Assigned result;
  std::vector<Change> changes;
  if (on_clash == OnClash::KeepBoth) {
    result.sharing = std::move(holders);
  } else {
    result.taken = std::move(holders);
    for (const auto& [k, p] : clashed) {
      // Clashes (5, A), (5, B) and (7, A) give one change for 5, without A and B, and one for 7. A
      // second change for 5 would count twice towards the limit in `commit`.
      if (std::ranges::any_of(changes, [k](const Change& c) { return c.first == k; })) continue;
      Placements kept;
      for (const Placed& own : current_[k])
        if (std::ranges::none_of(clashed, [&](const auto& c) { return c.first == k && c.second == own; })) kept.push_back(own);
      changes.emplace_back(k, std::move(kept));
    }
  }
  // 5.
  changes.emplace_back(entry, std::move(list));
  // `result` is returned after the commit has succeeded, so `taken` never names bindings that were
  // left in place.
  if (auto done = commit(std::move(changes)); !done) return std::unexpected(done.error());
  return result;
}

std::expected<void, AssignError> Keymap::commit(std::vector<Change> changes) {
  // 1. The only failure, decided before anything changes.
  std::size_t added = 0;
  // Counts commands that would gain their first entry; entries this edit would drop are not
  // deducted. With 4095 stored, changing one untouched command and taking from another makes 4097,
  // which is refused.
  for (const auto& [i, list] : changes)
    if (i < size() && !in_use(i) && !is_default(i, list)) ++added;
  if (added + overrides_.size() > k_max_commands) return std::unexpected(AssignError::too_many_changed());
  // 2.
  for (auto& [i, list] : changes) {
    if (i >= size()) continue;
    VT_CHECK(list.size() <= k_max_bindings, "a change holds at most 16 bindings");
    // 2.1. Texts that cannot be used are kept for the user to see, after the new ones.
    Overrides::Texts kept;
    // Copied before `remove_entries` deletes the stored texts. An empty list keeps none, so
    // clearing a command drops its unusable texts as well.
    if (!list.empty())
      if (const auto key = in_use(i))
        if (const auto* stored = overrides_.get(*key))
          for (const std::string& t : *stored) {
            // With 14 new bindings and 3 unusable texts, the first two texts are kept.
            if (kept.size() + list.size() == k_max_bindings) break;
            if (is_unusable(i, t)) kept.push_back(t);
          }
    // 2.2.
    remove_entries(i);
    // 2.3.
    const bool store = !kept.empty() || !is_default(i, list);
    // Unusable texts need an entry even when the list equals the defaults. An empty list that
    // differs from the defaults is stored as an entry without texts, which tells a cleared command
    // from an untouched one.
    if (store) {
      Overrides::Texts texts;
      texts.reserve(list.size() + kept.size());
      const Scope& own = entries()[i].scope;
      for (const Placed& p : list) texts.push_back(to_public(i, p).text(own));
      std::ranges::move(kept, std::back_inserter(texts));
      // The limit was checked above, keys and counts are within bounds and no written text passes
      // 128 bytes (a scope name is at most 64, a trigger's text less than 62): a refusal here would
      // leave a binding in force but unsaved.
      const bool stored = overrides_.insert(std::string_view(keys()[i]), std::move(texts));
      VT_CHECK(stored, "an edit's overrides entry is always stored");
      // Must follow `remove_entries`, which resets the key in use.
      set_in_use(i, keys()[i]);
    }
    // 2.4. Without an entry the command is on its defaults as the catalogue spells them: a list
    // equal to them only folded (Ctrl+S for Cmd+S where Ctrl folds) would not survive a reload.
    set_current(i, store ? std::move(list) : defaults(i));
  }
  return {};
}

void Keymap::remove_entries(std::size_t entry) {
  if (entry >= size()) return;
  if (const auto key = in_use(entry)) {
    // Copied before the records it was read from are erased.
    const std::string held(*key);
    in_use_[entry] = InUse::None;
    loose_in_use_.erase(entry);
    overrides_.remove(held);
  }
  // Without loose keys no other stored key can lead to this command, so the walk is spared.
  if (!loose_keys_) return;
  std::vector<std::string> further;
  bool loose_left = false;
  for (const auto& [key, texts] : overrides_.entries()) {
    const auto i = resolve_key(key);
    // Gathered here and removed after the loop, so that `entries()` does not change while it is
    // walked. Keys that resolve to no command are left alone and do not count as loose.
    if (i == entry) further.push_back(key);
    else if (i && key != keys()[*i]) loose_left = true;
  }
  for (const std::string& key : further) overrides_.remove(key);
  // The flag describes the stored keys; a reload of what is left must agree with it.
  loose_keys_ = loose_left;
}

// Matching is folded, so several spellings can go at once. False means an unknown command, nothing
// matched or a refusal by `commit`: the first change to a command on its defaults needs a new
// entry.
bool Keymap::remove(const CommandRef& command, const Binding& binding) {
  const auto i = find(command);
  if (!i) return false;
  const Placed placed = bound(*i, binding);
  Placements list;
  for (const Placed& p : current_[*i])
    if (!same_folded(p, placed, platform())) list.push_back(p);
  if (list.size() == current_[*i].size()) return false;
  std::vector<Change> changes;
  changes.emplace_back(*i, std::move(list));
  return commit(std::move(changes)).has_value();
}

bool Keymap::clear(const CommandRef& command) {
  const auto i = find(command);
  if (!i) return false;
  std::vector<Change> changes;
  changes.emplace_back(*i, Placements{});
  return commit(std::move(changes)).has_value();
}

// Adds no entry, so the limit in `commit` is not involved. Clashes are not looked for: a default
// that another command has since taken comes back, and both then hold it.
bool Keymap::reset(const CommandRef& command) {
  const auto i = find(command);
  if (!i) return false;
  remove_entries(*i);
  // Through `set_current`, so that the trigger index follows.
  set_current(*i, defaults(*i));
  return true;
}

void Keymap::reset_all() {
  // Entries of unknown commands go too, which `reset` cannot reach.
  overrides_.clear();
  reload();
}

}  // namespace vt::keymap
