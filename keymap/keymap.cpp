/*
 * Turns a catalogue of commands into a table of current bindings and answers key presses from it.
 * The constructor cleans the entries into a shared `Catalogue` and puts the defaults in force;
 * `reload` starts again from those defaults, lays the stored overrides over them and hands the
 * result to `assign_current`, which rebuilds the trigger index. `set_current` instead refiles a
 * single entry. `lookup` goes from folded trigger to slots, from slots to `current_`, and ranks
 * what it finds by active scope, so `current_` and `by_trigger_` have to change together. The
 * stored overrides and reserved chords take effect only through a reload.
 */
#include "keymap/keymap.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <unordered_map>
#include <utility>

#include "base/fault.h"
#include "keymap/limits.h"
#include "keymap/reserved.h"

namespace vt::keymap {
namespace {

// A function-local static, so the accessors that return a reference have something lasting to
// refer to when an index is out of range.
const Placements& no_placements() noexcept {
  static const Placements none;
  return none;
}

// A range test on key indexes: it relies on F1 to F35 being numbered without other keys in
// between.
bool is_function_key(Key k) noexcept { return key::index(k) >= key::index(Key::F1) && key::index(k) <= key::index(Key::F35); }

}  // namespace

// `entries`, `keys` and `defaults` run in parallel, and `index` maps a key to its position in all
// three. An element must be added to all of them or to none.
struct Keymap::Catalogue {
  // Together with `std::equal_to<>` this lets `index` be searched with a `string_view` without
  // building a `std::string`. It works because the standard gives a string and a view of the same
  // characters equal hashes.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  std::vector<Bindable> entries;
  std::vector<std::string> keys;
  std::unordered_map<std::string, std::uint16_t, KeyHash, std::equal_to<>> index;
  /// Cleaned: at most 16, no repeats.
  std::vector<Placements> defaults;
  /// Every entry's scope and the scopes of its cleaned defaults.
  std::unordered_set<Scope> scope_names;
  Scopes scopes;
  Platform platform = Platform::Mac;
  std::vector<Chord> reserved;

  friend bool operator==(const Catalogue&, const Catalogue&) = default;
};

// [SECTION] Trigger index

TriggerIndex::TriggerIndex(std::span<const std::pair<Trigger, Slot>> pairs) : start_(k_triggers + 1, 0) {
  // A counting sort: counts per trigger, their running sums, then the slots in their given order.
  for (const auto& [t, s] : pairs) ++start_[t.packed() + 1u];
  // Afterwards `start_[p]` is the number of slots whose trigger packs below p. For packed triggers
  // 5, 5 and 9 the counts sit at 6 and 10; the sums give 0 up to index 5, 2 from 6 to 9 and 3 from
  // 10, so trigger 5 owns [0, 2) and trigger 9 owns [2, 3).
  for (std::size_t p = 1; p <= k_triggers; ++p) start_[p] += start_[p - 1];
  slots_.resize(pairs.size());
  // Write cursors, one per trigger, kept apart from `start_` because they advance as slots are
  // placed while the offsets must stay put. Taking the pairs in order keeps each trigger's slots
  // ascending.
  std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
  for (const auto& [t, s] : pairs) slots_[next[t.packed()]++] = s;
}

// Keeps the trigger's slots ascending, which `erase` needs for its binary search and `lookup` for
// seeing a command's slots side by side. The start of every later trigger then moves up by one. A
// slot already present is not detected and would be filed twice.
void TriggerIndex::insert(Trigger t, Slot s) {
  const auto first = slots_.begin() + start_[t.packed()], last = slots_.begin() + start_[t.packed() + 1u];
  slots_.insert(std::lower_bound(first, last, s), s);
  for (std::size_t p = t.packed() + 1u; p <= k_triggers; ++p) ++start_[p];
}

void TriggerIndex::erase(Trigger t, Slot s) {
  const auto first = slots_.begin() + start_[t.packed()], last = slots_.begin() + start_[t.packed() + 1u];
  const auto at = std::lower_bound(first, last, s);
  // A slot not filed under this trigger must leave before the offsets are lowered, or they would
  // no longer match `slots_`.
  if (at == last || *at != s) return;
  slots_.erase(at);
  for (std::size_t p = t.packed() + 1u; p <= k_triggers; ++p) --start_[p];
}

// [SECTION] Building

Keymap::Keymap() : Keymap({}, {}, Platform::Mac) {}

Keymap::Keymap(std::vector<Bindable> catalogue, Scopes scopes, Platform platform) {
  Catalogue c;
  c.scopes = std::move(scopes);
  c.platform = platform;
  for (Bindable& b : catalogue) {
    // 1. Past the limit nothing more is read, not even a key.
    if (c.entries.size() >= k_max_commands) break;
    auto key = b.command.key_within(k_binding_key_bytes);
    // The first entry with a given key wins; a later one is dropped whole, defaults included.
    if (!key || c.index.contains(*key)) continue;
    // 2.
    Placements cleaned;
    // Repeats do not count towards the limit. Triggers are compared as given, not folded, so two
    // defaults that fold to the same trigger can both stay.
    for (const Binding& d : b.defaults) {
      if (cleaned.size() == k_max_bindings) break;
      Placed p{d.trigger, d.scope.value_or(b.scope)};
      if (std::ranges::find(cleaned, p) == cleaned.end()) cleaned.push_back(std::move(p));
    }
    // 3.
    c.scope_names.insert(b.scope);
    for (const Placed& p : cleaned) c.scope_names.insert(p.scope);
    // 4.
    c.index.emplace(*key, static_cast<std::uint16_t>(c.entries.size()));
    c.keys.push_back(std::move(*key));
    c.defaults.push_back(std::move(cleaned));
    // Moved last: the steps above still read the entry's scope and defaults, and the position
    // stored in `index` is the size of `entries` before this push.
    c.entries.push_back(std::move(b));
  }
  // Read before `c` is moved from on the next line.
  const std::size_t n = c.entries.size();
  cat_ = base::Shared<Catalogue>(std::move(c));
  in_use_.assign(n, InUse::None);
  assign_current(cat_->defaults);
}

Keymap Keymap::with_reserved(std::span<const Chord> chords) && {
  cat_.make_mut().reserved.assign(chords.begin(), chords.end());
  // `blocked` consults the reserved chords, so overrides accepted or refused under the former set
  // have to be judged again.
  reload();
  return std::move(*this);
}

Keymap Keymap::with_overrides(Overrides overrides) && {
  set_overrides(std::move(overrides));
  return std::move(*this);
}

void Keymap::set_overrides(Overrides overrides) {
  overrides_ = std::move(overrides);
  reload();
}

// Every run starts from the defaults, so nothing set through `set_current` survives unless the
// overrides hold it too. An override with an empty list leaves its command without bindings.
void Keymap::reload() {
  const Catalogue& c = *cat_;
  // 1.
  std::vector<Placements> next = c.defaults;
  // Cleared before the overrides are read because the loop below also uses it to tell which
  // entries a key has already claimed.
  in_use_.assign(c.entries.size(), InUse::None);
  loose_in_use_.clear();
  loose_keys_ = false;
  // 2. Keys written exactly as the catalogue's win over other spellings of the same command.
  std::vector<const Overrides::Entries::value_type*> order;
  // The pointers refer to elements of `overrides_`, which must not be modified until the loop over
  // `order` is done.
  order.reserve(overrides_.size());
  for (const bool verbatim : {true, false})
    for (const auto& e : overrides_.entries())
      if (c.index.contains(e.first) == verbatim) order.push_back(&e);
  // 3.
  for (const auto* e : order) {
    const auto& [key, texts] = *e;
    // 3.1.
    const auto i = resolve_key(key);
    if (!i) continue;
    // Noted before the check for an already claimed entry, so a second spelling that loses to the
    // catalogue's own key still sets the flag.
    if (!c.index.contains(key)) loose_keys_ = true;
    // 3.2.
    if (in_use_[*i] != InUse::None) continue;
    // 3.3.
    Placements kept;
    for (const std::string& t : texts) {
      // Only kept bindings count: of 18 texts with 3 that do not parse, the other 15 are all
      // considered.
      if (kept.size() == k_max_bindings) break;
      auto b = Binding::parse(t);
      if (!b) continue;
      // The scope is filled in first, since `blocked` and the search for repeats both compare
      // complete placed bindings.
      Placed p = bound(*i, *b);
      if (blocked(*i, p)) continue;
      if (std::ranges::find(kept, p) == kept.end()) kept.push_back(std::move(p));
    }
    // 4. Texts none of which could be used leave the defaults in force.
    if (texts.empty() || !kept.empty()) next[*i] = std::move(kept);
    // 5.
    set_in_use(*i, key);
  }
  // 4.
  assign_current(std::move(next));
}

// [SECTION] Index upkeep

Trigger Keymap::index_trigger(Trigger t) const noexcept { return t.folded(cat_->platform); }

// A known scope and an unreserved chord pass at once. Otherwise the binding passes only if one of
// the entry's defaults has the same scope and the same folded trigger, so a default on a reserved
// chord can also be stored as an override.
bool Keymap::blocked(std::size_t entry, const Placed& p) const {
  if (knows_scope(p.scope) && !is_reserved(p.trigger)) return false;
  const Trigger folded = index_trigger(p.trigger);
  return std::ranges::none_of(defaults(entry), [&](const Placed& d) { return d.scope == p.scope && index_trigger(d.trigger) == folded; });
}

// Walking entries and then positions yields the ascending slots that the `TriggerIndex`
// constructor expects. Entry 3, position 2 becomes 3 × 16 + 2 = 50; the largest, entry 4,095 at
// position 15, becomes 65,535 and just fits a `Slot`.
void Keymap::assign_current(std::vector<Placements> lists) {
  current_ = std::move(lists);
  std::vector<std::pair<Trigger, Slot>> pairs;
  for (std::size_t i = 0; i < current_.size(); ++i)
    for (std::size_t j = 0; j < current_[i].size(); ++j) pairs.emplace_back(index_trigger(current_[i][j].trigger), slot(i, j));
  by_trigger_ = TriggerIndex(pairs);
}

void Keymap::file(std::size_t entry) {
  const Placements& list = current_[entry];
  for (std::size_t j = 0; j < list.size(); ++j) by_trigger_.insert(index_trigger(list[j].trigger), slot(entry, j));
}

// Works out the triggers to remove from `current_`, so it has to run while the old list is still
// there.
void Keymap::unfile(std::size_t entry) {
  const Placements& list = current_[entry];
  for (std::size_t j = 0; j < list.size(); ++j) by_trigger_.erase(index_trigger(list[j].trigger), slot(entry, j));
}

void Keymap::set_in_use(std::size_t entry, std::string_view key) {
  // `emplace` does not overwrite, so an earlier spelling left in the map would win over the new
  // one.
  loose_in_use_.erase(entry);
  if (key == cat_->keys[entry]) {
    in_use_[entry] = InUse::Own;
  } else {
    // `in_use` dereferences the map entry without checking for it, so this state and the map must
    // be set together.
    in_use_[entry] = InUse::Loose;
    loose_in_use_.emplace(entry, std::string(key));
  }
}

void Keymap::set_current(std::size_t entry, Placements list) {
  if (entry >= current_.size()) return;
  // Position 16 would not fit the slot's four bits: entry 2 at position 16 would give 32 | 16 =
  // 48, which is entry 3 at position 0.
  VT_CHECK(list.size() <= k_max_bindings, "a command holds at most 16 bindings");
  // The old list is unfiled, then replaced, then the new one filed; any other order would leave
  // slots behind or file the wrong triggers. Neither the overrides nor the key in use is touched
  // here.
  unfile(entry);
  current_[entry] = std::move(list);
  file(entry);
}

// [SECTION] Queries

std::optional<std::size_t> Keymap::find(const CommandRef& command) const {
  const auto key = command.key_within(k_binding_key_bytes);
  if (!key) return std::nullopt;
  const auto it = cat_->index.find(*key);
  return it == cat_->index.end() ? std::nullopt : std::optional<std::size_t>(it->second);
}

// An exact match is tried first, so a catalogue key never depends on being parsed. Any other
// spelling is parsed and looked up again by the key the command itself produces.
std::optional<std::size_t> Keymap::resolve_key(std::string_view key) const {
  if (key.size() > k_binding_key_bytes) return std::nullopt;
  // 1.
  if (const auto it = cat_->index.find(key); it != cat_->index.end()) return it->second;
  // 2.
  if (const auto ref = CommandRef::parse_key(key)) return find(*ref);
  // 3.
  return std::nullopt;
}

const Bindable* Keymap::bindable(const CommandRef& command) const {
  const auto i = find(command);
  // The pointer leads into the shared catalogue and must not outlive it.
  return i ? &cat_->entries[*i] : nullptr;
}

namespace {
template <class ToPublic>
std::vector<Binding> made_public(const Placements& list, ToPublic to_public) {
  std::vector<Binding> out;
  out.reserve(list.size());
  for (const Placed& p : list) out.push_back(to_public(p));
  return out;
}
}  // namespace

std::vector<Binding> Keymap::bindings(const CommandRef& command) const {
  const auto i = find(command);
  if (!i) return {};
  return made_public(current_[*i], [&](const Placed& p) { return to_public(*i, p); });
}

std::vector<Binding> Keymap::default_bindings(const CommandRef& command) const {
  const auto i = find(command);
  if (!i) return {};
  return made_public(cat_->defaults[*i], [&](const Placed& p) { return to_public(*i, p); });
}

// The inverse of `bound` for an existing entry: a scope equal to the entry's own is left out here
// and filled in again there. For an index past the entries the scope is always written, as there
// is nothing to leave it out against.
Binding Keymap::to_public(std::size_t entry, const Placed& placed) const {
  Binding b(placed.trigger);
  if (entry >= size() || placed.scope != cat_->entries[entry].scope) b.scope = placed.scope;
  return b;
}

Placed Keymap::bound(std::size_t entry, const Binding& binding) const {
  if (binding.scope) return {binding.trigger, *binding.scope};
  return {binding.trigger, entry < size() ? cat_->entries[entry].scope : Scope::app()};
}

bool Keymap::is_default(std::size_t entry, std::span<const Placed> list) const {
  if (entry >= size()) return false;
  const Placements& d = cat_->defaults[entry];
  const Platform p = cat_->platform;
  // Order and length count: the same bindings in another order are not the defaults, while an
  // empty list matches an entry that has none.
  return std::ranges::equal(d, list, [p](const Placed& a, const Placed& b) {
    return a.trigger.folded(p) == b.trigger.folded(p) && a.scope == b.scope;
  });
}

bool Keymap::is_reserved(Trigger trigger) const {
  const Platform p = cat_->platform;
  const Chord c = trigger.chord().folded(p);
  // Reserved chords are stored as given, so both sides are folded at the time of comparison.
  return std::ranges::any_of(cat_->reserved, [&](const Chord& r) { return r.folded(p) == c; });
}

bool Keymap::knows_scope(const Scope& scope) const {
  return scope == Scope::app() || cat_->scopes.knows(scope) || cat_->scope_names.contains(scope);
}

// Lookup:
// 1. The chord is folded; with the double press it is the trigger sought.
// 2. While typing, a press passes only when it is no text-editing chord and has Cmd, Ctrl or Alt or
//    is a function key; one that does not pass sees only bindings of rank 0 (an active context).
// 3. The trigger's bindings are walked in catalogue order; inactive ones are skipped, and each
//    command keeps its best (lowest) rank.
// 4. No command left: none. 5. The commands of the best rank remain, in catalogue order.
// 6. One: that one. 7. Several: all of them when they are of one family, else the first.
Lookup Keymap::lookup(Chord chord, bool twice, const ActiveScopes& active) const {
  const Catalogue& c = *cat_;
  // 1.
  const Chord folded = chord.folded(c.platform);
  const std::span<const Slot> slots = by_trigger_.find(Trigger(folded, twice));
  if (slots.empty()) return lookup::None{};
  // 2.
  bool passes = true;
  if (active.typing) {
    const auto editing = reserved::text_editing(c.platform);
    // Shift alone is not enough: Shift with a letter, pressed while typing, reaches only bindings
    // of rank 0.
    const bool modified = folded.mods.cmd || folded.mods.ctrl || folded.mods.alt || is_function_key(folded.key);
    passes = modified && std::ranges::find(editing, folded) == editing.end();
  }
  // No value means the slot cannot take part: its scope is inactive, or typing hides it. Such a
  // slot never equals the best rank in the passes below.
  const auto rank_of = [&](Slot s) -> Rank {
    const std::size_t i = slot_entry(s), j = slot_position(s);
    if (i >= current_.size() || j >= current_[i].size()) return std::nullopt;  // stale
    const Rank r = c.scopes.rank(current_[i][j].scope, active);
    if (!r || (!passes && *r != 0)) return std::nullopt;
    return r;
  };
  // 3., 5. The best rank over every binding is the best over every command's best.
  std::uint8_t best = std::numeric_limits<std::uint8_t>::max();
  // The maximum value stands for "no rank found". With ranks 2, none and 1 the best becomes 1.
  for (const Slot s : slots)
    if (const Rank r = rank_of(s)) best = std::min(best, *r);
  // 4.
  if (best == std::numeric_limits<std::uint8_t>::max()) return lookup::None{};
  // The commands holding a binding of the best rank, in catalogue order (slots ascend by entry);
  // only a family's answer needs a list.
  std::size_t count = 0, first = 0, last = std::numeric_limits<std::size_t>::max();
  bool one_family = true;
  for (const Slot s : slots) {
    const std::size_t i = slot_entry(s);
    // Counts a command once however many of its bindings share the best rank. If slots 33, 34 and
    // 50 all have it, they belong to entries 2, 2 and 3, and the count is 2. `last` moves only on
    // a match, so a worse first slot does not hide a better second one.
    if (i == last || rank_of(s) != Rank(best)) continue;
    last = i;
    if (count++ == 0) first = i;
    else if (c.entries[i].kind != c.entries[first].kind) one_family = false;
  }
  // 6., 7.
  if (count == 1 || !one_family || c.entries[first].kind.is_plain()) return lookup::One{c.entries[first].command};
  // Reached only with two or more commands of one named family. Plain entries have equal kinds
  // too, which is why the test above excludes them separately.
  lookup::Many many;
  many.commands.reserve(count);
  last = std::numeric_limits<std::size_t>::max();
  for (const Slot s : slots) {
    const std::size_t i = slot_entry(s);
    if (i == last || rank_of(s) != Rank(best)) continue;
    last = i;
    many.commands.push_back(c.entries[i].command);
  }
  return many;
}

// [SECTION] Fields

std::size_t Keymap::size() const noexcept { return cat_->entries.size(); }
std::span<const Bindable> Keymap::entries() const noexcept { return cat_->entries; }
std::span<const std::string> Keymap::keys() const noexcept { return cat_->keys; }
const Placements& Keymap::defaults(std::size_t entry) const noexcept {
  return entry < size() ? cat_->defaults[entry] : no_placements();
}
const Placements& Keymap::current(std::size_t entry) const noexcept {
  return entry < current_.size() ? current_[entry] : no_placements();
}
// The view points into the catalogue for the entry's own key, but into this keymap's
// `loose_in_use_` for another spelling, where the next reload ends its life.
std::optional<std::string_view> Keymap::in_use(std::size_t entry) const noexcept {
  if (entry >= in_use_.size()) return std::nullopt;
  switch (in_use_[entry]) {
    case InUse::None: return std::nullopt;
    case InUse::Own: return cat_->keys[entry];
    case InUse::Loose: return loose_in_use_.find(entry)->second;
  }
  return std::nullopt;
}
const std::unordered_set<Scope>& Keymap::scope_names() const noexcept { return cat_->scope_names; }
const Scopes& Keymap::scopes() const noexcept { return cat_->scopes; }
Platform Keymap::platform() const noexcept { return cat_->platform; }
std::span<const Chord> Keymap::reserved() const noexcept { return cat_->reserved; }

Keymap Keymap::deep_copy() const {
  Keymap k = *this;
  // The copy above still shares the catalogue; putting a new one built from its contents in its
  // place separates the two.
  k.cat_ = base::Shared<Catalogue>(Catalogue(*cat_));
  return k;
}

// Stored overrides count as well, so two keymaps with the same bindings in force can still differ.
bool operator==(const Keymap& a, const Keymap& b) {
  // The index follows from the current bindings but is compared too: it is part of the value.
  return a.cat_ == b.cat_ && a.current_ == b.current_ && a.by_trigger_ == b.by_trigger_ && a.in_use_ == b.in_use_ &&
         a.loose_in_use_ == b.loose_in_use_ && a.loose_keys_ == b.loose_keys_ && a.overrides_ == b.overrides_;
}

}  // namespace vt::keymap
