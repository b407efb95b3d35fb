#pragma once
// Keyboard-layout tracking: which chord a key press stands for, whatever layout the user types on.
// Shortcuts are written with US keys; a letter shortcut follows the letter the key types in the
// Latin layout, falls back to the key's own letter on a layout that types no Latin letters, and a
// character typed with Shift loses the Shift that produced it ("Cmd+?" rather than Cmd+Shift+/),
// while `candidates` still offers the spelling with Shift. The tracker learns from the letters the
// user types and from the platform's report of whether the layout types Latin letters.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "keymap/chord.h"

namespace vt::keymap {

namespace toolkit {
struct KeyEvent;
}

/// One key press as the tracker reads it.
struct KeyInput {
  /// The character the key's position types in the Latin layout, when the platform reports it.
  std::optional<char32_t> latin{};
  /// Control already folded into `cmd` on Windows and Linux.
  Mods mods{};
  /// What the current layout makes of the press, when it is a keymap key.
  std::optional<Key> key{};
  /// The key at this position on a US keyboard, when known.
  std::optional<Key> physical{};

  /// The press of a toolkit key event (toolkit.h); `latin` is left empty.
  [[nodiscard]] static KeyInput from_toolkit(const toolkit::KeyEvent& event, Platform platform);
  friend bool operator==(const KeyInput&, const KeyInput&) = default;
};

/// An ASCII letter, U+00C0 to U+024F or U+1E00 to U+1EFF.
[[nodiscard]] bool is_latin_letter(char32_t c) noexcept;

class Layout {
 public:
  /// The platform's report of whether the active layout types Latin letters. A changed report
  /// (none differs from both values) forgets the learned letters.
  void set_latin(bool latin);
  /// Learns from one press of a physical key and the text it typed.
  void observe(Key physical, Mods mods, std::u32string_view text);
  void observe(Key physical, Mods mods, std::string_view utf8_text);

  /// The chord the press stands for.
  [[nodiscard]] std::optional<Chord> resolve(const KeyInput& input) const;
  /// The resolved chord first, then the alternatives, without repeats; empty without a chord.
  [[nodiscard]] std::vector<Chord> candidates(const KeyInput& input) const;

  /// Latin when reported so, or, without a report, unless the last alphabetic letter learned was
  /// not Latin.
  [[nodiscard]] bool counts_as_latin() const noexcept { return latin_ ? *latin_ : learned_latin_.value_or(true); }
  /// The lower-cased character last typed on a letter position (A to Z).
  [[nodiscard]] std::optional<char32_t> letter(Key position) const noexcept;
  [[nodiscard]] std::optional<bool> reported_latin() const noexcept { return latin_; }
  [[nodiscard]] std::optional<bool> learned_latin() const noexcept { return learned_latin_; }

  friend bool operator==(const Layout&, const Layout&) = default;

 private:
  /// Per letter position; 0 for none (a control character is never stored).
  std::array<char32_t, 26> letters_{};
  std::optional<bool> latin_{};
  std::optional<bool> learned_latin_{};
};

}  // namespace vt::keymap
