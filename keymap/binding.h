#pragma once
// A binding is a trigger in an optional scope, stored as its binding text: the trigger's canonical
// text, or "Scope: trigger" when the scope differs from its command's. `Problem` reports one stored
// shortcut or stored entry that cannot be used.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <fmt/format.h>

#include "keymap/chord.h"
#include "keymap/scope.h"

namespace vt::keymap {

/// Why a binding text could not be read.
struct BindingError {
  enum class Kind : std::uint8_t { Parse, TooLong, BadScope };
  Kind kind = Kind::Parse;
  /// The trigger's error, for `Parse`.
  ParseError parse{};

  /// The trigger's text for `Parse`; "binding text over 128 bytes"; "bad scope name".
  [[nodiscard]] std::string message() const;
  friend bool operator==(const BindingError&, const BindingError&) = default;
};

struct Binding {
  /// None means the scope of the command the binding belongs to.
  std::optional<Scope> scope{};
  Trigger trigger{};

  Binding() = default;
  explicit Binding(Trigger t) : trigger(t) {}
  [[nodiscard]] static Binding in_scope(Trigger t, Scope s) {
    Binding b(t);
    b.scope = std::move(s);
    return b;
  }

  /// "Scope: trigger" when the binding's scope differs from `command_scope`, else the trigger's
  /// canonical text alone.
  [[nodiscard]] std::string text(const Scope& command_scope) const;
  /// Reads a binding text: over 128 bytes is `TooLong`; a trigger alone (white space around it
  /// allowed) has no scope; else the part before the first ": " must be a scope name and the part
  /// after it a trigger.
  [[nodiscard]] static std::expected<Binding, BindingError> parse(std::string_view text);

  friend bool operator==(const Binding&, const Binding&) = default;
};

/// The fault of a `Damaged` problem; the values are stored.
enum class EntryFault : std::uint8_t {
  KeyTooLong = 0,    ///< entry ignored
  Unreadable = 1,    ///< entry ignored
  NotText = 2,       ///< items that are not texts dropped
  TextTooLong = 3,   ///< texts over 128 bytes dropped
  TooManyTexts = 4,  ///< texts after the 16th dropped
};

namespace problem {
/// The overrides entry's key names no command of the catalogue.
struct UnknownCommand {
  std::string key;
  friend bool operator==(const UnknownCommand&, const UnknownCommand&) = default;
};
/// A binding text of the entry does not read.
struct BadText {
  std::string key;
  std::string text;
  BindingError error;
  friend bool operator==(const BadText&, const BadText&) = default;
};
/// The text's chord is a reserved system chord.
struct Reserved {
  std::string key;
  std::string text;
  friend bool operator==(const Reserved&, const Reserved&) = default;
};
/// The text's scope is not usable for the command.
struct UnknownScope {
  std::string key;
  std::string text;
  friend bool operator==(const UnknownScope&, const UnknownScope&) = default;
};
/// Another entry already supplies this command's bindings, or the key was read twice.
struct Repeated {
  std::string key;
  friend bool operator==(const Repeated&, const Repeated&) = default;
};
/// An entry was dropped in whole or in part while reading.
struct Damaged {
  std::string key;
  EntryFault fault = EntryFault::Unreadable;
  friend bool operator==(const Damaged&, const Damaged&) = default;
};
/// Entries ignored while reading because 4,096 were held.
struct Overflow {
  std::size_t count = 0;
  friend bool operator==(const Overflow&, const Overflow&) = default;
};
}  // namespace problem

/// One stored override that cannot be used, or one thing the overrides reader dropped. Keys and
/// texts are as stored.
using Problem = std::variant<problem::UnknownCommand, problem::BadText, problem::Reserved, problem::UnknownScope,
                             problem::Repeated, problem::Damaged, problem::Overflow>;

}  // namespace vt::keymap

template <>
struct fmt::formatter<vt::keymap::BindingError> : fmt::formatter<std::string_view> {
  auto format(const vt::keymap::BindingError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.message(), ctx);
  }
};
