/*
 * Finds where bindings of different commands meet on one trigger, and lists what is wrong with the
 * stored overrides. The searches over the keymap read `by_trigger_`, whose slots name an entry and
 * a position in `current_`, and pass over a slot pointing outside either. Clashes serve editing,
 * which may take the bindings found away from their commands; conflicts are for listing and change
 * nothing. Both compare folded triggers first and scopes afterwards.
 */
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "keymap/keymap.h"

namespace vt::keymap {
namespace {

/// Whether two bindings of one trigger in these scopes conflict, and if so whether one only hides
/// the other: separate local scopes count, as layered, only when background scopes stay active.
std::optional<bool> conflict_shadowed(const Scopes& scopes, const Scope& a, const Scope& b) {
  // Three answers: none for no conflict, false for two bindings of equal rank, true for one hiding
  // the other. Two separate local scopes give true with `background` set and none without it.
  switch (scopes.relation(a, b)) {
    case ScopeRelation::Shared: return false;
    case ScopeRelation::Layered: return true;
    case ScopeRelation::Separate:
      if (scopes.background && scopes.kind(a) == ScopeKind::Local && scopes.kind(b) == ScopeKind::Local) return true;
      return std::nullopt;
  }
  return std::nullopt;
}

// `folded` must already be folded for the same platform, since folding is applied to the list's
// side alone.
bool holds_folded(std::span<const Placed> list, Trigger folded, Platform p) {
  return std::ranges::any_of(list, [&](const Placed& d) { return d.trigger.folded(p) == folded; });
}

}  // namespace

// Two entries without a family are not of the same family. The indices are not checked here, so
// callers test them first.
bool Keymap::same_family(std::size_t i, std::size_t j) const noexcept {
  const auto& a = entries()[i].kind.family;
  const auto& b = entries()[j].kind.family;
  return a && b && *a == *b;
}

// Looks at the defaults, not the current bindings, and ignores scopes: two commands that both have
// Ctrl+S by default stay twins for it whatever the user has since bound.
bool Keymap::twins(std::size_t i, std::size_t j, Trigger folded) const {
  if (i >= size() || j >= size()) return false;
  return holds_folded(defaults(i), folded, platform()) && holds_folded(defaults(j), folded, platform());
}

// A conflict holds command references, not entry numbers, so both are looked up again; a command
// that is not found gives false.
bool Keymap::twins_in(const Conflict& conflict) const {
  const auto i = find(conflict.first.command), j = find(conflict.second.command);
  return i && j && twins(*i, *j, conflict.trigger);
}

// Clashes: for each given binding, the bindings filed under its folded trigger, passing over the
// entry itself, its family, its twins for the trigger, stale slots, scopes that are not shared, and
// slots already reported.
std::vector<std::pair<std::size_t, Placed>> Keymap::clashes(std::size_t entry, std::span<const Placed> list) const {
  std::vector<std::pair<std::size_t, Placed>> out;
  // Two given bindings may share a folded trigger and differ in scope or spelling. Both then reach
  // the same slots, and without this list a holder could be returned twice.
  std::vector<Slot> reported;
  for (const Placed& given : list) {
    const Trigger t = index_trigger(given.trigger);
    for (const Slot s : by_trigger_.find(t)) {
      const std::size_t k = slot_entry(s), p = slot_position(s);
      if (k == entry || k >= size() || p >= current_[k].size()) continue;
      // `same_family` indexes without a check, so `entry` is tested first; an entry out of range
      // skips the exemptions.
      if (entry < size() && (same_family(entry, k) || twins(entry, k, t))) continue;
      if (scopes().relation(given.scope, current_[k][p].scope) != ScopeRelation::Shared) continue;
      if (std::ranges::find(reported, s) != reported.end()) continue;
      reported.push_back(s);
      // The binding is copied, so the result stays valid when the caller goes on to change
      // `current_`.
      out.emplace_back(k, current_[k][p]);
    }
  }
  return out;
}

std::vector<Holder> Keymap::clashing(const CommandRef& command, std::span<const Binding> list) const {
  // An unknown command gives an empty list, the same answer as no clash.
  const auto i = find(command);
  if (!i) return {};
  Placements placed;
  placed.reserve(list.size());
  for (const Binding& b : list) placed.push_back(bound(*i, b));
  std::vector<Holder> out;
  for (const auto& [k, p] : clashes(*i, placed)) out.push_back({entries()[k].command, to_public(k, p)});
  return out;
}

// The rules of `clashes` applied to two bindings directly, without the index, so neither needs to
// be in force.
bool Keymap::pair_clashes(const CommandRef& a, const Binding& of_a, const CommandRef& b, const Binding& of_b) const {
  const auto i = find(a), j = find(b);
  if (!i || !j || *i == *j || same_family(*i, *j)) return false;
  const Placed pa = bound(*i, of_a), pb = bound(*j, of_b);
  const Trigger t = index_trigger(pa.trigger);
  if (t != index_trigger(pb.trigger) || twins(*i, *j, t)) return false;
  return scopes().relation(pa.scope, pb.scope) == ScopeRelation::Shared;
}

namespace {

/// Bindings of one trigger with the same scope and family.
struct GroupKey {
  // Views into the scope names and the catalogue's family strings: a key must not outlive them.
  std::string_view scope;
  std::string_view family;
  // Tells a missing family from one with an empty name, as both give an empty `family` view.
  bool plain = true;
  friend bool operator==(const GroupKey&, const GroupKey&) = default;
};
struct GroupKeyHash {
  std::size_t operator()(const GroupKey& g) const noexcept {
    return std::hash<std::string_view>{}(g.scope) * 31 + std::hash<std::string_view>{}(g.family) + g.plain;
  }
};

}  // namespace

// Conflicts of the whole keymap, trigger by trigger in packed (field) order. Within a trigger the
// bindings are numbered in slot order and grouped by scope and family; every group meets itself and
// each later group, and the pairs found are sorted by their numbers.
std::vector<Conflict> Keymap::conflicts() const {
  // Members of a group share scope and family, so the scope relation is asked once for each pair
  // of groups instead of once for each pair of bindings.
  std::vector<Conflict> out;
  struct Numbered {
    std::size_t entry;
    const Placed* placed;
  };
  std::vector<Numbered> bound_here;
  std::vector<std::vector<std::size_t>> groups;
  struct Candidate {
    std::size_t first, second;
    bool shadowed;
  };
  std::vector<Candidate> found;
  std::vector<GroupKey> group_keys;
  std::unordered_map<GroupKey, std::size_t, GroupKeyHash> group_of;
  constexpr std::size_t k_listed_groups = 8;
  const auto to_holder = [&](const Numbered& n) { return Holder{entries()[n.entry].command, to_public(n.entry, *n.placed)}; };
  const auto is_own_default = [&](const Numbered& n) { return std::ranges::find(defaults(n.entry), *n.placed) != defaults(n.entry).end(); };
  by_trigger_.for_each([&](Trigger t, std::span<const Slot> slots) {
    // One slot cannot make a pair. Once the list is full the remaining triggers are still visited,
    // but each returns here.
    if (slots.size() < 2 || out.size() >= k_max_conflicts) return;
    bound_here.clear();
    group_keys.clear();
    group_of.clear();
    // 1., 2.
    for (const Slot s : slots) {
      const std::size_t k = slot_entry(s), p = slot_position(s);
      if (k >= size() || p >= current_[k].size()) continue;
      const Placed& placed = current_[k][p];
      const auto& family = entries()[k].kind.family;
      const GroupKey key{placed.scope.name(), family ? std::string_view(*family) : std::string_view(), !family};
      // Most triggers hold a few groups: those are searched in a list, and only a trigger with many
      // goes through the hash map.
      std::size_t g = 0;
      if (group_keys.size() < k_listed_groups) {
        g = static_cast<std::size_t>(std::ranges::find(group_keys, key) - group_keys.begin());
      } else {
        // Filled once per trigger, when a binding arrives after the eighth group was opened; until
        // then the map stays empty.
        if (group_of.empty())
          for (std::size_t x = 0; x < group_keys.size(); ++x) group_of.emplace(group_keys[x], x);
        // A known key gives its old number. A new one is entered with the next number, say 8 when
        // groups 0 to 7 exist, which the test below recognises as a group to open.
        g = group_of.try_emplace(key, group_keys.size()).first->second;
      }
      if (g == group_keys.size()) {
        group_keys.push_back(key);
        // The group lists are kept from trigger to trigger, so that their memory is reused.
        if (groups.size() < group_keys.size()) groups.emplace_back();
        // A reused list still holds the numbers of an earlier trigger. `groups` can also be longer
        // than `group_keys`, so the loops below count by `group_keys`.
        groups[g].clear();
      }
      groups[g].push_back(bound_here.size());
      bound_here.push_back({k, &placed});
    }
    // 3., 4.
    const auto family_of = [&](std::size_t g) -> const std::optional<std::string>& { return entries()[bound_here[groups[g].front()].entry].kind.family; };
    // With 4090 conflicts already listed, this trigger may add 6.
    const std::size_t room = k_max_conflicts - out.size();
    found.clear();
    const auto offer = [&](std::size_t a, std::size_t b, bool shadowed) {
      // False ends all four loops through `more`. A pair within one command returns true without
      // being stored, so the search goes on.
      if (found.size() == room) return false;
      if (bound_here[a].entry == bound_here[b].entry) return true;
      // Groups interleave, so the later group can hold the smaller number: with groups {0, 3} and
      // {1, 2}, the pair 3 and 1 is stored as 1, 3.
      found.push_back({std::min(a, b), std::max(a, b), shadowed});
      return true;
    };
    bool more = true;
    for (std::size_t g = 0; g < group_keys.size() && more; ++g) {
      for (std::size_t h = g; h < group_keys.size() && more; ++h) {
        const auto& fg = family_of(g);
        const auto& fh = family_of(h);
        // This also covers g == h, so a group with a family yields no pairs with itself, while a
        // group without one does.
        if (fg && fh && *fg == *fh) continue;
        // The first member speaks for its group; a group is never empty, since opening it is
        // followed by adding a binding.
        const auto& sg = bound_here[groups[g].front()].placed->scope;
        const auto& sh = bound_here[groups[h].front()].placed->scope;
        const auto shadowed = g == h ? std::optional<bool>(false) : conflict_shadowed(scopes(), sg, sh);
        if (!shadowed) continue;
        const auto& a = groups[g];
        const auto& b = groups[h];
        // Within one group y starts after x, so no binding meets itself and no pair comes twice:
        // three members give 0-1, 0-2 and 1-2.
        for (std::size_t x = 0; x < a.size() && more; ++x)
          for (std::size_t y = g == h ? x + 1 : 0; y < b.size() && more; ++y) more = offer(a[x], b[y], *shadowed);
      }
    }
    // 5., 6.
    std::ranges::sort(found, {}, [](const Candidate& c) { return std::pair(c.first, c.second); });
    for (const Candidate& c : found) {
      const Numbered& a = bound_here[c.first];
      const Numbered& b = bound_here[c.second];
      // Twins are listed too. `both_default` is stricter than `twins`: it needs each whole binding
      // among the defaults, not just the trigger.
      out.push_back({to_holder(a), to_holder(b), t, c.shadowed, is_own_default(a) && is_own_default(b)});
    }
  });
  return out;
}

// The given command is always `first`, and `k_max_conflicts` does not apply. Two of its bindings
// on one trigger in different scopes are each compared with the other holders.
std::vector<Conflict> Keymap::conflicts_with(const CommandRef& command) const {
  const auto i = find(command);
  if (!i) return {};
  std::vector<Conflict> out;
  for (const Placed& mine : current_[*i]) {
    const Trigger t = index_trigger(mine.trigger);
    const bool mine_default = std::ranges::find(defaults(*i), mine) != defaults(*i).end();
    for (const Slot s : by_trigger_.find(t)) {
      const std::size_t k = slot_entry(s), p = slot_position(s);
      if (k == *i || k >= size() || p >= current_[k].size() || same_family(*i, k)) continue;
      const Placed& theirs = current_[k][p];
      const auto shadowed = conflict_shadowed(scopes(), mine.scope, theirs.scope);
      if (!shadowed) continue;
      const bool their_default = std::ranges::find(defaults(k), theirs) != defaults(k).end();
      out.push_back({{command, to_public(*i, mine)}, {entries()[k].command, to_public(k, theirs)}, t, *shadowed,
                     mine_default && their_default});
    }
  }
  return out;
}

// `commit` uses this to choose which stored texts outlive an edit. The entry matters because the
// text is placed by `bound` for that command.
bool Keymap::is_unusable(std::size_t entry, std::string_view text) const {
  const auto b = Binding::parse(text);
  if (!b) return true;
  return blocked(entry, bound(entry, *b));
}

std::vector<Problem> Keymap::problems() const {
  // 1.
  std::vector<Problem> out(overrides_.problems().begin(), overrides_.problems().end());
  // 2.
  for (const auto& [key, texts] : overrides_.entries()) {
    // Several stored keys can resolve to one command, but only the one in use has its texts
    // examined; the others are reported as repeated.
    const auto i = resolve_key(key);
    if (!i) {
      out.emplace_back(problem::UnknownCommand{key});
    } else if (in_use(*i) == std::string_view(key)) {
      for (const std::string& text : texts) {
        const auto b = Binding::parse(text);
        if (!b) {
          out.emplace_back(problem::BadText{key, text, b.error()});
          continue;
        }
        const Placed p = bound(*i, *b);
        if (!blocked(*i, p)) continue;
        // The reserved trigger is tested first, so a text that is both reserved and in an unknown
        // scope is reported once, as reserved.
        if (is_reserved(p.trigger)) out.emplace_back(problem::Reserved{key, text});
        else out.emplace_back(problem::UnknownScope{key, text});
      }
    } else {
      out.emplace_back(problem::Repeated{key});
    }
  }
  return out;
}

}  // namespace vt::keymap
