/*
 * Builds the table of key names at compile time and answers lookups over it. `key_names` exposes
 * the same array that `key_index` searches, so a position found by one is valid in the other. The
 * Shift table is separate but spells its keys with the same names. Nothing here changes at run
 * time, and the returned views stay valid for the whole program.
 */
#include "ui/events.h"

#include <algorithm>
#include <array>
#include <string>

namespace vt::ui {
namespace {

// Must equal the number of names below: a larger count would leave empty names at the end of the
// table, and a smaller one does not compile.
constexpr std::size_t k_named_count = 29;
// These follow 26 letters, 10 digits and 20 function keys, so "Enter" has index 56 and "ArrowLeft"
// 62. Inserting or reordering names shifts the indices after them.
constexpr std::array<std::string_view, k_named_count> k_named{
    "Enter",     "Escape", "Tab",    "Backspace", "Insert",     "Delete",       "ArrowLeft", "ArrowRight",
    "ArrowUp",   "ArrowDown", "Home", "End",      "PageUp",     "PageDown",     "Space",     "Minus",
    "Plus",      "Equals", "Comma",  "Period",    "Slash",      "Backslash",    "Semicolon", "Quote",
    "OpenBracket", "CloseBracket", "Backtick", "Colon", "Questionmark"};

// The letters, digits and function keys are spelled out once here so that the table is a plain
// array of views into static storage.
constexpr std::array<std::string_view, 26 + 10 + 20 + k_named_count> make_names() {
  std::array<std::string_view, 26 + 10 + 20 + k_named_count> names{};
  constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  constexpr std::string_view digits = "0123456789";
  constexpr std::array<std::string_view, 20> functions{"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",
                                                       "F8",  "F9",  "F10", "F11", "F12", "F13", "F14",
                                                       "F15", "F16", "F17", "F18", "F19", "F20"};
  std::size_t i = 0;
  for (std::size_t k = 0; k < letters.size(); ++k) names[i++] = letters.substr(k, 1);
  for (std::size_t k = 0; k < digits.size(); ++k) names[i++] = digits.substr(k, 1);
  for (std::string_view f : functions) names[i++] = f;
  for (std::string_view n : k_named) names[i++] = n;
  return names;
}
constexpr auto k_names = make_names();

struct Shifted {
  std::string_view key;
  std::string_view shifted;
};
// Letters are left out, so "A" yields an empty view.
constexpr Shifted k_us_shifted[] = {
    {"1", "!"},     {"2", "@"},         {"3", "#"},          {"4", "$"},         {"5", "%"},
    {"6", "^"},     {"7", "&"},         {"8", "*"},          {"9", "("},         {"0", ")"},
    {"Minus", "_"}, {"Equals", "+"},    {"OpenBracket", "{"}, {"CloseBracket", "}"}, {"Backslash", "|"},
    {"Semicolon", ":"}, {"Quote", "\""}, {"Comma", "<"},     {"Period", ">"},    {"Slash", "?"},
    {"Backtick", "~"},
};

}  // namespace

std::string_view wheel_phase_name(WheelPhase phase) noexcept {
  switch (phase) {
    case WheelPhase::start: return "start";
    case WheelPhase::move: return "move";
    case WheelPhase::end: return "end";
    case WheelPhase::cancel: return "cancel";
  }
  // Reached only by a value outside the enumerators, such as one cast from a number.
  return "move";
}

std::span<const std::string_view> key_names() noexcept { return k_names; }

// The match is exact and case-sensitive: "5" gives 31, "a" gives none.
std::optional<std::size_t> key_index(std::string_view name) noexcept {
  const auto* it = std::find(k_names.begin(), k_names.end(), name);
  if (it == k_names.end()) return std::nullopt;
  return static_cast<std::size_t>(it - k_names.begin());
}

std::string_view us_shifted(std::string_view key) noexcept {
  for (const Shifted& s : k_us_shifted) {
    if (s.key == key) return s.shifted;
  }
  return {};
}

}  // namespace vt::ui
