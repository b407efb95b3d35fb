#pragma once
// The fixed limits that guard shortcut data. Stored data beyond them is read leniently and
// reported; edits beyond them fail.

#include <cstddef>

namespace vt::keymap {

/// A chord or trigger text, before trimming.
inline constexpr std::size_t k_shortcut_text_bytes = 64;
/// A binding text ("Scope: trigger"), before trimming.
inline constexpr std::size_t k_binding_text_bytes = 128;
/// A binding key (command id, blank, canonical parameters).
inline constexpr std::size_t k_binding_key_bytes = 256;
/// A scope name.
inline constexpr std::size_t k_scope_name_bytes = 64;
/// Bindings of one command: texts of one overrides entry, cleaned defaults, current bindings.
inline constexpr std::size_t k_max_bindings = 16;
/// Commands of a catalogue, and entries of one `Overrides`.
inline constexpr std::size_t k_max_commands = 4096;
/// Problems one reading of overrides keeps.
inline constexpr std::size_t k_max_problems = 64;

}  // namespace vt::keymap
