#pragma once
// Filling the named placeholders of a translated sentence ("{chord} is used by {label}"). Values
// are set apart with directional isolates only when the sentence holds right-to-left text or a
// value carries directional controls of its own, and the isolates written are always balanced, so
// a value can never turn the direction of the text around it.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace vt::plait_i18n {

/// One placeholder's name (without braces) and its value.
struct Arg {
  std::string_view name;
  std::string_view value;
};

inline constexpr char32_t k_lri = 0x2066, k_rli = 0x2067, k_fsi = 0x2068, k_pdi = 0x2069;

/// `fill` with the isolation check on: the only way a sentence with values is built for display.
[[nodiscard]] std::string fmt(std::string_view templ, std::span<const Arg> args);
[[nodiscard]] std::string fmt(std::string_view templ, std::initializer_list<Arg> args);

/// Replaces each "{name}" by the value of the first argument of that name; a name no argument has,
/// and an unclosed "{", stay as written. There is no escape: values are never scanned. With
/// `check` off nothing is isolated, and a value that is one isolate run loses its enclosing marks.
[[nodiscard]] std::string fill(std::string_view templ, std::span<const Arg> args, bool check);

/// `text` inside `initiator` (LRI, RLI or FSI) and a closing PDI, its own directional controls
/// balanced: stray closers dropped, openers left open closed, innermost first.
[[nodiscard]] std::string wrap(char32_t initiator, std::string_view text);

/// True when `text` is exactly one isolate run: an initiator first and, last, the PDI closing it.
[[nodiscard]] bool is_one_isolate(std::string_view text) noexcept;

/// True for a character of bidirectional class R or AL.
[[nodiscard]] bool is_rtl_letter(char32_t c) noexcept;

/// True when the UTF-8 text holds a character of class R or AL; ill-formed bytes count as neither.
[[nodiscard]] bool has_rtl_letter(std::string_view text) noexcept;

}  // namespace vt::plait_i18n
