/*
 * Keeps the user's named shortcut sets in sets_ beside built-in sets that callers pass in and that
 * are not changed here, and tracks in active_ which one applies. The operations store, save_as,
 * duplicate, rename, remove and select first run reconcile, which moves user sets off names a
 * built-in uses, and look names up only afterwards; its renames stay even when the operation then
 * fails. New sets from store and duplicate go through add, which takes a free, possibly numbered
 * name from unique, while save_as uses the exact name or fails. Errors come back as ProfileError
 * values.
 */
#include "keymap/profiles.h"

#include <algorithm>
#include <set>
#include <utility>

#include "base/utf8.h"
#include "keymap/text.h"

namespace vt::keymap {

std::string ProfileError::message() const {
  switch (kind) {
    case Kind::BadName: return "bad set name";
    case Kind::Exists: return "a set with this name exists";
    case Kind::NoSuchSet: return "no such set";
    case Kind::ReadOnly: return "built-in sets are read only";
    case Kind::TooMany: return "too many sets";
    case Kind::NotSetFile: return "not a shortcut set file";
    case Kind::WrongFormat: return "not a plait-keymap file";
    case Kind::Newer: return fmt::format("shortcut set file version {} is newer than this app reads", version);
    case Kind::TooLarge: return "shortcut set file too large";
  }
  // Reached only when kind holds a value outside the cases above.
  return "bad set name";
}

namespace {

using Kind = ProfileError::Kind;

bool is_control(char32_t c) noexcept { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

/// The names of the built-ins and of the user sets, lowered, to decide quickly whether a name is
/// free: one operation asks up to 67 times.
class TakenNames {
 public:
  // A snapshot: it does not follow later changes to the sets, so it is built anew for each search,
  // after any set being renamed has been taken out.
  TakenNames(const Profiles::Sets& sets, Builtins builtins) {
    for (const auto& b : builtins) lowered_.insert(text::lowered(b.name));
    for (const auto& [name, _] : sets) lowered_.insert(text::lowered(name));
  }
  [[nodiscard]] bool contains(std::string_view name) const { return lowered_.contains(text::lowered(name)); }

 private:
  std::set<std::string, std::less<>> lowered_;
};

bool same_without_case(std::string_view a, std::string_view b) { return a == b || text::lowered(a) == text::lowered(b); }

/// `name` ends in a blank and one to three ASCII digits, the blank not its first character: the
/// part before the blank.
std::string_view numbered_base(std::string_view name) {
  // "Work 12" has its last non-digit at index 4, which leaves two digits and gives "Work". "Work
  // 2024" has four digits and comes back whole, as does a name made of digits alone.
  const std::size_t start = name.find_last_not_of("0123456789");
  if (start == std::string_view::npos) return name;
  const std::size_t digits = name.size() - 1 - start;
  if (digits < 1 || digits > 3 || start == 0 || name[start] != ' ') return name;
  return name.substr(0, start);
}

}  // namespace

// Gives the trimmed name, or nothing when it is empty, not valid UTF-8, too long or contains a
// control character. Validity is checked before the loop decodes. The limit counts code points,
// not bytes, so "é" counts once although it takes two bytes.
std::optional<std::string> set_name(std::string_view name) {
  const std::string_view trimmed = text::trim(name);
  if (trimmed.empty() || !base::utf8::is_valid(trimmed)) return std::nullopt;
  std::size_t chars = 0;
  for (std::size_t pos = 0; pos < trimmed.size();) {
    const auto d = base::utf8::decode(trimmed, pos);
    if (is_control(d.code_point) || ++chars > k_set_name_chars) return std::nullopt;
    pos += d.length;
  }
  return std::string(trimmed);
}

// [SECTION] Queries

bool Profiles::is_builtin(std::string_view name, Builtins builtins) {
  return std::ranges::any_of(builtins, [&](const BuiltinSet& b) { return b.name == name; });
}

// Compares lowered names, unlike is_builtin, which wants the exact bytes: with a built-in
// "Default", "default" matches here but not there.
bool Profiles::builtin_like(std::string_view name, Builtins builtins) {
  if (builtins.empty()) return false;
  const std::string lower = text::lowered(name);
  return std::ranges::any_of(builtins, [&](const BuiltinSet& b) { return text::lowered(b.name) == lower; });
}

bool Profiles::taken(std::string_view name, Builtins builtins) const {
  return TakenNames(sets_, builtins).contains(name);
}

std::vector<std::string> Profiles::names(Builtins builtins) const {
  std::vector<std::string> out;
  out.reserve(builtins.size() + sets_.size());
  for (const auto& b : builtins) out.push_back(b.name);
  for (const auto& [name, _] : sets_) out.push_back(name);
  return out;
}

// The pointer leads into sets_, so it must not be used after that set is removed.
const Overrides* Profiles::user_set(std::string_view name) const {
  const auto it = sets_.find(name);
  return it == sets_.end() ? nullptr : &it->second;
}

// active_ may name a set that no longer exists, for instance when the built-ins differ from
// before. The first built-in then stands in, or an empty name when there are none; active_ itself
// is left as it is.
std::string Profiles::active_name(Builtins builtins) const {
  if (user_set(active_) != nullptr || is_builtin(active_, builtins)) return active_;
  return builtins.empty() ? std::string() : builtins.front().name;
}

const Overrides& Profiles::active_overrides(Builtins builtins) const {
  const std::string name = active_name(builtins);
  // User sets are searched first, the same precedence as in active_name.
  if (const Overrides* o = user_set(name)) return *o;
  const auto b = std::ranges::find(builtins, name, &BuiltinSet::name);
  return b != builtins.end() ? b->overrides : Overrides::none();
}

// [SECTION] Changes

ProfileResult<std::string> Profiles::unique(std::string_view name, Builtins builtins) const {
  // 1, 2.
  if (sets_.size() >= k_max_sets) return std::unexpected(ProfileError::of(Kind::TooMany));
  const TakenNames taken(sets_, builtins);
  if (!taken.contains(name)) return std::string(name);
  // 3, 4: the base cut to make room for the suffix, never ending in white space.
  const std::string_view base = numbered_base(name);
  // Numbering starts at 2, so a taken "Work" becomes "Work 2". A taken "Work 2" has the base
  // "Work" and tries "Work 2" again before "Work 3", rather than growing into "Work 2 2".
  const std::size_t last = 66 + builtins.size();
  for (std::size_t n = 2; n <= last; ++n) {
    const std::string suffix = fmt::format(" {}", n);
    // The suffix is plain ASCII, so its byte size equals its character count and the joined name
    // stays within the limit.
    std::string candidate(text::trim_end(text::first_chars(base, k_set_name_chars - suffix.size())));
    candidate += suffix;
    if (!taken.contains(candidate)) return candidate;
  }
  // 5.
  return std::unexpected(ProfileError::of(Kind::Exists));
}

ProfileResult<std::string> Profiles::add(std::string_view name, Overrides overrides, Builtins builtins) {
  // An invalid name gives no value, which also compares unequal, so this one test refuses both bad
  // and untrimmed names.
  if (set_name(name) != name) return std::unexpected(ProfileError::of(Kind::BadName));
  auto free = unique(name, builtins);
  if (!free) return free;
  sets_.insert_or_assign(*free, std::move(overrides));
  active_ = *free;
  return free;
}

bool Profiles::reconcile(Builtins builtins) {
  // Names are collected first because the renaming below takes nodes out of the map, which must
  // not happen while iterating over it.
  std::vector<std::string> clashing;
  for (const auto& [name, _] : sets_)
    if (builtin_like(name, builtins)) clashing.push_back(name);
  bool changed = false;
  for (const std::string& old_name : clashing) {
    // The set is taken out before unique runs, so it does not count towards the set limit and a
    // full collection can still be renamed. If no name is free, it goes back under its old one.
    auto node = sets_.extract(old_name);
    auto free = unique(old_name, builtins);
    if (free) node.key() = *free;
    sets_.insert(std::move(node));
    if (!free) continue;
    changed = true;
    if (active_ == old_name) active_ = *free;
  }
  return changed;
}

// Saves into the active user set, or creates a set when a built-in or nothing is active. The
// result holds a name only when the active name changed, whether through reconcile or through a
// new set.
ProfileResult<std::optional<std::string>> Profiles::store(Overrides overrides, std::string_view new_set_name,
                                                           Builtins builtins) {
  // 1.
  const std::string before = active_name(builtins);
  reconcile(builtins);
  const std::string now = active_name(builtins);
  // 2.
  if (const auto it = sets_.find(now); it != sets_.end()) {
    it->second = std::move(overrides);
    return before != now ? std::optional<std::string>(now) : std::nullopt;
  }
  // 3, 4.
  if (const auto b = std::ranges::find(builtins, now, &BuiltinSet::name); b != builtins.end() && b->overrides == overrides)
    return std::nullopt;
  // With neither a set nor a built-in active, empty overrides equal the current state, so no set
  // is created.
  if (now.empty() && overrides.empty()) return std::nullopt;
  // 5.
  const auto name = set_name(new_set_name);
  if (!name) return std::unexpected(ProfileError::of(Kind::BadName));
  auto added = add(*name, std::move(overrides), builtins);
  if (!added) return std::unexpected(added.error());
  return std::optional<std::string>(std::move(*added));
}

ProfileResult<std::string> Profiles::save_as(std::string_view name, Overrides overrides, Builtins builtins) {
  reconcile(builtins);
  auto trimmed = set_name(name);
  if (!trimmed) return std::unexpected(ProfileError::of(Kind::BadName));
  if (builtin_like(*trimmed, builtins)) return std::unexpected(ProfileError::of(Kind::ReadOnly));
  // Overwriting an exact match needs no free slot; the limit below applies only to a new set.
  if (const auto it = sets_.find(*trimmed); it != sets_.end()) {
    it->second = std::move(overrides);
  } else {
    // With "Work" stored, saving as "work" is refused rather than overwriting it or adding a near
    // twin.
    if (std::ranges::any_of(sets_, [&](const auto& s) { return same_without_case(s.first, *trimmed); }))
      return std::unexpected(ProfileError::of(Kind::Exists));
    if (sets_.size() >= k_max_sets) return std::unexpected(ProfileError::of(Kind::TooMany));
    sets_.emplace(*trimmed, std::move(overrides));
  }
  active_ = *trimmed;
  return trimmed.value();
}

ProfileResult<std::string> Profiles::duplicate(std::string_view source, std::string_view new_name, Builtins builtins) {
  reconcile(builtins);
  const Overrides* from = user_set(source);
  if (from == nullptr) {
    const auto b = std::ranges::find(builtins, source, &BuiltinSet::name);
    if (b == builtins.end()) return std::unexpected(ProfileError::of(Kind::NoSuchSet));
    from = &b->overrides;
  }
  const auto name = set_name(new_name);
  if (!name) return std::unexpected(ProfileError::of(Kind::BadName));
  // A copy of the overrides shares their entries and keeps their problems.
  Overrides copy = *from;
  return add(*name, std::move(copy), builtins);
}

ProfileResult<std::string> Profiles::rename(std::string_view old_name, std::string_view new_name, Builtins builtins) {
  // 1, 2.
  reconcile(builtins);
  if (is_builtin(old_name, builtins)) return std::unexpected(ProfileError::of(Kind::ReadOnly));
  auto name = set_name(new_name);
  if (!name) return std::unexpected(ProfileError::of(Kind::BadName));
  const auto it = sets_.find(old_name);
  if (it == sets_.end()) return std::unexpected(ProfileError::of(Kind::NoSuchSet));
  // 3.
  if (*name != old_name) {
    // The set being renamed is left out of the comparison, so "work" can become "Work".
    const bool other = std::ranges::any_of(
        sets_, [&](const auto& s) { return s.first != old_name && same_without_case(s.first, *name); });
    if (other || (builtin_like(*name, builtins) && !same_without_case(old_name, *name)))
      return std::unexpected(ProfileError::of(Kind::Exists));
  }
  // 4.
  const std::string old(old_name);
  // old_name may view the very key that is overwritten next, so the active check below uses the
  // copy made above.
  auto node = sets_.extract(it);
  node.key() = *name;
  sets_.insert(std::move(node));
  if (active_ == old) active_ = *name;
  return std::move(*name);
}

ProfileResult<void> Profiles::remove(std::string_view name, Builtins builtins) {
  reconcile(builtins);
  if (is_builtin(name, builtins)) return std::unexpected(ProfileError::of(Kind::ReadOnly));
  const auto it = sets_.find(name);
  if (it == sets_.end()) return std::unexpected(ProfileError::of(Kind::NoSuchSet));
  // Read before the erase, which invalidates the iterator and possibly the text that name views.
  const bool was_active = active_ == it->first;
  sets_.erase(it);
  if (was_active) active_ = builtins.empty() ? std::string() : builtins.front().name;
  return {};
}

ProfileResult<void> Profiles::select(std::string_view name, Builtins builtins) {
  reconcile(builtins);
  if (user_set(name) == nullptr && !is_builtin(name, builtins))
    return std::unexpected(ProfileError::of(Kind::NoSuchSet));
  active_ = std::string(name);
  return {};
}

}  // namespace vt::keymap
