#pragma once
// The results of changing one command's bindings: what happened to the other commands holding the
// trigger, or why nothing changed. The keymap's editing members are declared in keymap.h and
// defined in editing.cpp.

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "keymap/chord.h"
#include "keymap/conflicts.h"
#include "keymap/scope.h"

namespace vt::keymap {

/// What happens to the bindings of other commands that clash with a new one.
enum class OnClash : std::uint8_t {
  Take = 0,      ///< they are removed from the other commands
  KeepBoth = 1,  ///< the other commands keep them; the trigger is shared
};

struct Assigned {
  /// With `Take`: the bindings removed from other commands.
  std::vector<Holder> taken{};
  /// With `KeepBoth`: the other commands that still hold the trigger.
  std::vector<Holder> sharing{};
  friend bool operator==(const Assigned&, const Assigned&) = default;
};

struct AssignError {
  enum class Kind : std::uint8_t { UnknownCommand, Reserved, TooManyBindings, UnknownScope, TooManyChanged };
  Kind kind = Kind::UnknownCommand;
  /// For `Reserved`.
  Trigger trigger{};
  /// For `UnknownScope`.
  Scope scope{};

  [[nodiscard]] static AssignError unknown_command() { return {}; }
  [[nodiscard]] static AssignError reserved(Trigger t) { return {Kind::Reserved, t, {}}; }
  [[nodiscard]] static AssignError too_many_bindings() { return {Kind::TooManyBindings, {}, {}}; }
  [[nodiscard]] static AssignError unknown_scope(Scope s) { return {Kind::UnknownScope, {}, std::move(s)}; }
  [[nodiscard]] static AssignError too_many_changed() { return {Kind::TooManyChanged, {}, {}}; }

  /// "unknown command", "{trigger} is reserved by the system", "more than 16 bindings",
  /// "unknown scope {name}", "more than 4096 changed commands".
  [[nodiscard]] std::string message() const;
  friend bool operator==(const AssignError&, const AssignError&) = default;
};

}  // namespace vt::keymap

template <>
struct fmt::formatter<vt::keymap::AssignError> : fmt::formatter<std::string_view> {
  auto format(const vt::keymap::AssignError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.message(), ctx);
  }
};
