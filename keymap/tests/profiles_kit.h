#pragma once
// Shortcut-set collections for the keymap's tests, made the way stored data makes them: through the
// stored value's reader.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <ostream>
#include <string>
#include <variant>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "keymap/profiles.h"

namespace vt::keymap::set_problem {
// Found by argument-dependent lookup through the variant's alternatives.
inline void PrintTo(const SetProblem& p, std::ostream* os) {
  std::visit(
      [os](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, BadName>) *os << "BadName(" << v.name << ")";
        else if constexpr (std::is_same_v<T, SameName>) *os << "SameName(" << v.name << ")";
        else if constexpr (std::is_same_v<T, NoOverrides>) *os << "NoOverrides(" << v.name << ")";
        else if constexpr (std::is_same_v<T, Skipped>) *os << "Skipped(" << v.count << ")";
        else *os << "Newer(" << v.version << ")";
      },
      p);
}
}  // namespace vt::keymap::set_problem

namespace vt::keymap::testing {

/// The interface's one built-in: "Default" with no overrides.
inline Builtins default_only() {
  static const std::vector<BuiltinSet> builtins = {{"Default", Overrides()}};
  return builtins;
}

/// Overrides of commands of the fixture catalogue.
inline Overrides edited() {
  Overrides o;
  o.insert("app.bold", {"Cmd+Shift+B"});
  o.insert("tools.pen", {});
  return o;
}

/// The collection a stored value gives; a value that does not read fails the test.
inline Profiles profiles_from(std::string_view stored) {
  const auto tree = base::json::parse(stored);
  EXPECT_TRUE(tree) << tree.error().message;
  auto p = tree ? Profiles::read_stored(*tree) : std::nullopt;
  EXPECT_TRUE(p) << stored;
  return p ? std::move(*p) : Profiles();
}

/// "Set 01" to "Set {n}".
inline std::vector<std::string> full_names(std::size_t n) {
  std::vector<std::string> names;
  for (std::size_t i = 1; i <= n; ++i) names.push_back(fmt::format("Set {:02}", i));
  return names;
}

inline std::string stored_text(const std::vector<std::string>& names, std::string_view active) {
  std::string sets;
  for (const auto& name : names) {
    if (!sets.empty()) sets += ", ";
    std::string quoted;
    base::json::append_quoted(quoted, name);
    sets += fmt::format(R"({{"name": {}, "overrides": []}})", quoted);
  }
  std::string quoted_active;
  base::json::append_quoted(quoted_active, active);
  return fmt::format(R"({{"version": 1, "active": {}, "sets": [{}]}})", quoted_active, sets);
}

/// `n` sets without overrides, "Set 01" to "Set {n}", and the active name.
inline std::string full_text(std::size_t n, std::string_view active) { return stored_text(full_names(n), active); }
inline Profiles full(std::size_t n = k_max_sets) { return profiles_from(full_text(n, "Default")); }

/// Sets of these names without overrides, nothing active.
inline Profiles with_sets(const std::vector<std::string>& names) { return profiles_from(stored_text(names, "")); }

}  // namespace vt::keymap::testing
