#pragma once
// Shortcut sets: the user's named collection of overrides, one set active, the keymap built from the
// active set's overrides. Beside the user's sets stand the host's built-in sets, passed to every
// call, which can be chosen and exported but never changed.
//
// Names are found exactly (byte for byte) and are free only when no built-in and no user set has
// the same name without regard to case (full Unicode lower-casing). Every change begins by
// reconciling: a user set named like a built-in (from an older file) moves to a free name. A change
// that fails leaves the collection as it was, but for what reconciling did. At most 64 user sets,
// names of 1 to 64 characters.
//
// The two stored forms, the shortcut-set file and the value of ui.json's "shortcutSets", are
// keymap/files.h's.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "base/json_fwd.h"
#include "keymap/overrides.h"

namespace vt::keymap {

class Keymap;
namespace import {
struct ImportPlan;
struct ImportReport;
}  // namespace import

/// User sets of one collection.
inline constexpr std::size_t k_max_sets = 64;
/// Characters (Unicode scalar values) of a set name, after trimming.
inline constexpr std::size_t k_set_name_chars = 64;
/// Set problems one reading keeps.
inline constexpr std::size_t k_max_set_problems = 64;

/// A set the host supplies with every call: chosen like a user set, never changed.
struct BuiltinSet {
  std::string name;
  Overrides overrides;
};
using Builtins = std::span<const BuiltinSet>;

namespace set_problem {
/// Names are the name as read, cut to its first 64 characters.
struct BadName {
  std::string name;
  friend bool operator==(const BadName&, const BadName&) = default;
};
struct SameName {
  std::string name;
  friend bool operator==(const SameName&, const SameName&) = default;
};
struct NoOverrides {
  std::string name;
  friend bool operator==(const NoOverrides&, const NoOverrides&) = default;
};
/// Sets left out because 64 were already read.
struct Skipped {
  std::size_t count = 0;
  friend bool operator==(const Skipped&, const Skipped&) = default;
};
/// The stored value comes from a newer version of its format.
struct Newer {
  std::uint64_t version = 0;
  friend bool operator==(const Newer&, const Newer&) = default;
};
}  // namespace set_problem

/// One thing dropped while reading the stored sets.
using SetProblem = std::variant<set_problem::BadName, set_problem::SameName, set_problem::NoOverrides,
                                set_problem::Skipped, set_problem::Newer>;

/// Why an operation on the sets failed. The last four come only from reading a shortcut-set file.
struct ProfileError {
  enum class Kind : std::uint8_t {
    BadName, Exists, NoSuchSet, ReadOnly, TooMany, NotSetFile, WrongFormat, Newer, TooLarge
  };
  Kind kind = Kind::BadName;
  /// For `Newer`.
  std::uint64_t version = 0;

  [[nodiscard]] static ProfileError of(Kind kind, std::uint64_t version = 0) { return {kind, version}; }

  /// "bad set name", "a set with this name exists", "no such set", "built-in sets are read only",
  /// "too many sets", "not a shortcut set file", "not a plait-keymap file", "shortcut set file
  /// version {} is newer than this app reads", "shortcut set file too large".
  [[nodiscard]] std::string message() const;
  friend bool operator==(const ProfileError&, const ProfileError&) = default;
};

template <class T>
using ProfileResult = std::expected<T, ProfileError>;

/// The name trimmed of white space when it is a valid set name: 1 to 64 characters of well-formed
/// UTF-8 (the stored forms cannot carry anything else), none below U+0020 and none from U+007F to
/// U+009F; else none.
[[nodiscard]] std::optional<std::string> set_name(std::string_view name);

class Profiles {
 public:
  /// Ordered by the bytes of the names.
  using Sets = std::map<std::string, Overrides, std::less<>>;

  // [SECTION] Queries

  [[nodiscard]] static bool is_builtin(std::string_view name, Builtins builtins);
  /// A built-in's name equals it without regard to case.
  [[nodiscard]] static bool builtin_like(std::string_view name, Builtins builtins);
  /// `builtin_like`, or a user set's name equals it without regard to case.
  [[nodiscard]] bool taken(std::string_view name, Builtins builtins) const;
  /// The built-ins' names in the host's order, then the user sets' in byte order.
  [[nodiscard]] std::vector<std::string> names(Builtins builtins) const;
  /// `active` when a user set or a built-in has exactly that name, else the first built-in's name,
  /// else the empty text.
  [[nodiscard]] std::string active_name(Builtins builtins) const;
  /// The overrides of the user set, else the built-in, named `active_name`; else the shared empty.
  [[nodiscard]] const Overrides& active_overrides(Builtins builtins) const;

  [[nodiscard]] const std::string& active() const noexcept { return active_; }
  [[nodiscard]] const Sets& sets() const noexcept { return sets_; }
  [[nodiscard]] const std::vector<SetProblem>& problems() const noexcept { return problems_; }

  // [SECTION] Changes (each gives the name finally used)

  /// A free name derived from `name`: unchanged when free, else a base (the name without a final
  /// blank and one to three digits) with " 2", " 3", ... Fails with 64 user sets, or when every
  /// candidate is taken.
  [[nodiscard]] ProfileResult<std::string> unique(std::string_view name, Builtins builtins) const;
  /// Stores the overrides under the free name `unique` gives and makes that set active. The name
  /// must be one `set_name` gives back unchanged (`BadName` else), so that every stored name reads
  /// back.
  ProfileResult<std::string> add(std::string_view name, Overrides overrides, Builtins builtins);
  /// Puts edited overrides where they belong: into the active user set (the name only when
  /// reconciling renamed it), nowhere when they equal the active built-in's or nothing is active
  /// and they are empty, else into a new set under `new_set_name`, made free and active.
  ProfileResult<std::optional<std::string>> store(Overrides overrides, std::string_view new_set_name,
                                                   Builtins builtins);
  /// Stores the overrides under the trimmed name, replacing a set of exactly that name, and makes
  /// it active. Built-in names are `ReadOnly`; a user name in other letter case is `Exists`.
  ProfileResult<std::string> save_as(std::string_view name, Overrides overrides, Builtins builtins);
  /// A copy of a user set or built-in, problems included, added under a free form of `new_name`.
  ProfileResult<std::string> duplicate(std::string_view source, std::string_view new_name, Builtins builtins);
  /// Moves a user set to the trimmed new name (a change of letter case alone is allowed); `active`
  /// follows.
  ProfileResult<std::string> rename(std::string_view old_name, std::string_view new_name, Builtins builtins);
  /// Removes a user set; when it was active, the first built-in becomes active.
  ProfileResult<void> remove(std::string_view name, Builtins builtins);
  /// Makes the user set or built-in of exactly that name active.
  ProfileResult<void> select(std::string_view name, Builtins builtins);
  /// Moves each user set named like a built-in to a free name (`active` follows); whether any did.
  bool reconcile(Builtins builtins);

  /// Makes a new active set from another application's shortcuts (keymap/import/plan.h): applies
  /// the plan to a copy of the keymap (which stays unchanged) and adds the copy's overrides under a
  /// free form of the name, else of the plan's set name, else "Imported". Fails with `TooMany`,
  /// after reconciling, before anything else.
  ProfileResult<std::pair<std::string, import::ImportReport>> import_plan(const import::ImportPlan& plan,
                                                                          const Keymap& keymap,
                                                                          std::optional<std::string_view> name,
                                                                          Builtins builtins);

  // [SECTION] Files (keymap/files.h)

  /// The shortcut-set file of the user set, else the built-in, of exactly that name: "format",
  /// "name", "overrides", "version", pretty-printed, ill-formed UTF-8 written as U+FFFD. Fails with
  /// `NoSuchSet`, or with `TooLarge` when the text would be longer than the importer reads.
  [[nodiscard]] ProfileResult<std::string> export_file(std::string_view name, Builtins builtins) const;
  /// Imports a shortcut-set file as a new active set under a free form of its name ("Imported"
  /// without a usable one). Checks, in order: `TooLarge`, `NotSetFile` (not JSON), `WrongFormat`,
  /// the version (`NotSetFile`, `Newer`), the overrides (`NotSetFile`); then reconciles and adds
  /// (`TooMany`).
  ProfileResult<std::string> import_file(std::string_view text, Builtins builtins);
  /// Reads the stored value leniently: what cannot be used is dropped and recorded as a problem.
  /// None only for a value that is neither an object nor an array of at most three items.
  [[nodiscard]] static std::optional<Profiles> read_stored(const base::json::Value& value);

  /// `active` and the sets; problems are not compared.
  friend bool operator==(const Profiles& a, const Profiles& b) {
    return a.active_ == b.active_ && a.sets_ == b.sets_;
  }

 private:
  friend struct Loaded;
  /// The user set of exactly that name, or null.
  [[nodiscard]] const Overrides* user_set(std::string_view name) const;
  std::string active_;
  std::vector<SetProblem> problems_;
  Sets sets_;
};

}  // namespace vt::keymap

template <>
struct fmt::formatter<vt::keymap::ProfileError> : fmt::formatter<std::string_view> {
  auto format(const vt::keymap::ProfileError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.message(), ctx);
  }
};
