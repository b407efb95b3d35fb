/*
 * Converts between binding texts and a trigger with an optional scope: `parse` tries the whole
 * text as a trigger before it looks for a scope, and `text` writes the scope only where it differs
 * from the command's.
 */
#include "keymap/binding.h"

#include "keymap/limits.h"
#include "keymap/text.h"

namespace vt::keymap {

std::string BindingError::message() const {
  switch (kind) {
    case Kind::Parse: return parse.message();
    case Kind::TooLong: return fmt::format("binding text over {} bytes", k_binding_text_bytes);
    case Kind::BadScope: return "bad scope name";
  }
  return "bad scope name";
}

std::string Binding::text(const Scope& command_scope) const {
  std::string out;
  if (scope && *scope != command_scope) {
    out = scope->name();
    out += ": ";
  }
  trigger.append_canonical(out);
  return out;
}

std::expected<Binding, BindingError> Binding::parse(std::string_view raw) {
  // 1. Before anything else is read.
  if (raw.size() > k_binding_text_bytes) return std::unexpected(BindingError{BindingError::Kind::TooLong});
  // 2.
  const std::string_view trimmed = text::trim(raw);
  // The trigger is tried first because ": " can occur inside one: "Cmd+: Cmd+:" is a double press
  // of Colon, and splitting at the separator first would take "Cmd+" for a scope name.
  auto whole = Trigger::parse(trimmed);
  if (whole) return Binding(*whole);
  // 3.
  const std::size_t colon = trimmed.find(": ");
  if (colon == std::string_view::npos) return std::unexpected(BindingError{BindingError::Kind::Parse, whole.error()});
  // 4.
  auto scope = Scope::make(text::trim(trimmed.substr(0, colon)));
  if (!scope) return std::unexpected(BindingError{BindingError::Kind::BadScope});
  auto trigger = Trigger::parse(text::trim(trimmed.substr(colon + 2)));
  if (!trigger) return std::unexpected(BindingError{BindingError::Kind::Parse, trigger.error()});
  return in_scope(*trigger, std::move(*scope));
}

}  // namespace vt::keymap
