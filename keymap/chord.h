#pragma once
// Keys, chords and triggers: the vocabulary of every shortcut. Each has a canonical text, which is
// stored and compared ("Cmd+Shift+K", "Cmd+K Cmd+K"), and a display text in the platform's style,
// which is only shown ("⇧⌘K" on a Mac, "Ctrl+Shift+K" elsewhere). The parsers accept both, any
// modifier order and any ASCII letter case, and refuse with a `ParseError` carrying the exact text
// shown to the user. Nothing here allocates except the texts it returns.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/hash_mix.h"

namespace vt::keymap {

/// The keyboard platform whose conventions a keymap follows.
enum class Platform : std::uint8_t { Mac = 0, Windows = 1, Linux = 2 };

/// The keyboard platform of this build: Ctrl is the command modifier and display texts are ASCII
/// ("Ctrl+Shift+S"); stored texts stay canonical ("Cmd+Shift+S"), so shortcut sets move between
/// builds of every platform.
inline constexpr Platform k_build_platform = Platform::Linux;

/// The 104 keys in their fixed order, which is also the order in which keys compare.
enum class Key : std::uint8_t {
  // clang-format off
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15, F16, F17, F18, F19, F20,
  F21, F22, F23, F24, F25, F26, F27, F28, F29, F30, F31, F32, F33, F34, F35,
  Escape, Tab, Backspace, Enter, Space, Insert, Delete, Home, End, PageUp, PageDown,
  Up, Down, Left, Right,
  Minus, Equals, Plus, OpenBracket, CloseBracket, Backslash, Semicolon, Quote, Backtick, Comma,
  Period, Slash, Colon, Pipe, Questionmark, Exclamationmark, OpenCurlyBracket, CloseCurlyBracket,
  // clang-format on
};
inline constexpr std::size_t k_key_count = 104;
static_assert(static_cast<std::size_t>(Key::CloseCurlyBracket) + 1 == k_key_count);

namespace key {

/// The key at position `index` of the key order (`index` < 104).
[[nodiscard]] constexpr Key at(std::size_t index) noexcept { return static_cast<Key>(index); }
[[nodiscard]] constexpr std::size_t index(Key k) noexcept { return static_cast<std::size_t>(k); }

/// The canonical name ("A", "5", "F12", "PageUp", "+").
[[nodiscard]] std::string_view name(Key k) noexcept;
/// The second name ("Num5", "Plus"); the canonical name where the key has none of its own.
[[nodiscard]] std::string_view second_name(Key k) noexcept;
/// The display name on Windows and Linux: "Page Up" and "Page Down", else the canonical name.
[[nodiscard]] std::string_view text_name(Key k) noexcept;
/// The Mac symbol ("⏎", "⌫", "↑"), or the name for keys without one ("Space", "Page Up").
[[nodiscard]] std::string_view mac_symbol(Key k) noexcept;

/// The key with this canonical name, second name or alias, ASCII letter case ignored; the text is
/// not trimmed.
[[nodiscard]] std::optional<Key> parse(std::string_view text) noexcept;
/// The letter, digit or punctuation key whose one-character canonical name is `c`, ASCII letter
/// case ignored; none for every other character.
[[nodiscard]] std::optional<Key> from_char(char32_t c) noexcept;
/// The key of a toolkit key name as the interface toolkit spells it ("A", "5", "F35", "ArrowLeft",
/// "PageUp", "Minus", "Questionmark"); none for the toolkit's other keys (modifier keys, locks,
/// the dedicated copy, cut and paste keys, media keys). The spelling is exact.
[[nodiscard]] std::optional<Key> from_toolkit(std::string_view toolkit_name) noexcept;
/// The toolkit's spelling of the key, which `from_toolkit` reads back: "A", "5", "F35",
/// "ArrowLeft", "PageUp", "Minus", "Questionmark".
[[nodiscard]] std::string toolkit_name(Key k);

}  // namespace key

/// The four modifiers, in the order in which chords compare.
struct Mods {
  /// The platform's command modifier: Command on a Mac, Ctrl elsewhere.
  bool cmd = false;
  /// Control as a modifier of its own; it matters on a Mac, elsewhere it folds into `cmd`.
  bool ctrl = false;
  /// Alt, the Option key on a Mac.
  bool alt = false;
  bool shift = false;

  [[nodiscard]] constexpr bool any() const noexcept { return cmd || ctrl || alt || shift; }
  /// The four flags as bits: cmd 8, ctrl 4, alt 2, shift 1.
  [[nodiscard]] constexpr unsigned bits() const noexcept {
    return (cmd ? 8u : 0u) | (ctrl ? 4u : 0u) | (alt ? 2u : 0u) | (shift ? 1u : 0u);
  }
  [[nodiscard]] static constexpr Mods from_bits(unsigned b) noexcept {
    return {(b & 8u) != 0, (b & 4u) != 0, (b & 2u) != 0, (b & 1u) != 0};
  }
  friend constexpr auto operator<=>(const Mods&, const Mods&) = default;
};

/// Why a chord or trigger text was refused; `text` is the offending part, trimmed.
struct ParseError {
  enum class Kind : std::uint8_t { Empty, TooLong, NoKey, UnknownKey, UnknownModifier, DuplicateModifier, Sequence };
  Kind kind = Kind::Empty;
  std::string text{};

  /// "empty shortcut", "shortcut longer than 64 bytes", "shortcut has no key", "unknown key `{}`",
  /// "unknown modifier `{}`", "modifier `{}` given twice", "key sequences are not supported".
  [[nodiscard]] std::string message() const;
  friend bool operator==(const ParseError&, const ParseError&) = default;
};

/// A key with modifiers.
struct Chord {
  Mods mods{};
  Key key = Key::A;

  /// Reads a chord: modifier words joined by "+" ("Cmd+Shift+K", " shift + cmd + k ") or Mac
  /// symbols ("⇧⌘K"), then exactly one key.
  [[nodiscard]] static std::expected<Chord, ParseError> parse(std::string_view text);

  /// "Cmd+", "Ctrl+", "Alt+", "Shift+" for the modifiers set, then the key's canonical name.
  [[nodiscard]] std::string canonical() const;
  void append_canonical(std::string& out) const;
  /// "⌃⌥⇧⌘K" on Mac; "Ctrl+Alt+Shift+K" on Windows and Linux, where Cmd and Ctrl both show as one
  /// "Ctrl+".
  [[nodiscard]] std::string display(Platform platform) const;
  void append_display(std::string& out, Platform platform) const;
  /// The chord as the keymap compares it: on Windows and Linux Ctrl becomes Cmd; unchanged on Mac.
  [[nodiscard]] constexpr Chord folded(Platform platform) const noexcept {
    if (platform == Platform::Mac) return *this;
    Chord c = *this;
    c.mods.cmd = mods.cmd || mods.ctrl;
    c.mods.ctrl = false;
    return c;
  }

  friend constexpr auto operator<=>(const Chord&, const Chord&) = default;
};

/// A chord pressed once, or twice in quick succession. Packed into 16 bits (key in bits 1–7, shift,
/// alt, ctrl and cmd in bits 8–11, the double press in bit 0) so that comparing the packed values
/// compares field by field: modifiers, then key, then once before twice.
class Trigger {
 public:
  constexpr Trigger() noexcept = default;
  constexpr Trigger(Chord chord, bool twice = false) noexcept  // NOLINT: a chord is a single press
      : bits_(static_cast<std::uint16_t>((chord.mods.bits() << 8) | (key::index(chord.key) << 1) | (twice ? 1u : 0u))) {}

  [[nodiscard]] constexpr Chord chord() const noexcept {
    return {Mods::from_bits(bits_ >> 8), key::at((bits_ >> 1) & 0x7Fu)};
  }
  [[nodiscard]] constexpr Mods mods() const noexcept { return Mods::from_bits(bits_ >> 8); }
  [[nodiscard]] constexpr Key key() const noexcept { return key::at((bits_ >> 1) & 0x7Fu); }
  [[nodiscard]] constexpr bool twice() const noexcept { return (bits_ & 1u) != 0; }
  [[nodiscard]] constexpr std::uint16_t packed() const noexcept { return bits_; }

  /// A chord alone is pressed once; two equal chords separated by white space are pressed twice.
  /// A longer text, or two different chords, is refused.
  [[nodiscard]] static std::expected<Trigger, ParseError> parse(std::string_view text);

  /// The chord's canonical text; for a double press, that text, a blank and the text again.
  [[nodiscard]] std::string canonical() const;
  void append_canonical(std::string& out) const;
  /// The chord's display text; for a double press, that text, a blank and the text again.
  [[nodiscard]] std::string display(Platform platform) const;
  [[nodiscard]] constexpr Trigger folded(Platform platform) const noexcept { return {chord().folded(platform), twice()}; }

  friend constexpr auto operator<=>(const Trigger&, const Trigger&) = default;

 private:
  std::uint16_t bits_ = 0;
};
inline constexpr std::size_t k_trigger_count = k_key_count * 16 * 2;

}  // namespace vt::keymap

template <>
struct std::hash<vt::keymap::Chord> {
  std::size_t operator()(const vt::keymap::Chord& c) const noexcept {
    return static_cast<std::size_t>(vt::base::hash_finish(vt::keymap::Trigger(c).packed()));
  }
};
template <>
struct std::hash<vt::keymap::Trigger> {
  // One finaliser over the 12 packed bits: O(1), and spread for tables indexed by low bits.
  std::size_t operator()(const vt::keymap::Trigger& t) const noexcept {
    return static_cast<std::size_t>(vt::base::hash_finish(t.packed()));
  }
};

template <>
struct fmt::formatter<vt::keymap::Chord> : fmt::formatter<std::string_view> {
  auto format(const vt::keymap::Chord& c, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(c.canonical(), ctx);
  }
};
template <>
struct fmt::formatter<vt::keymap::Trigger> : fmt::formatter<std::string_view> {
  auto format(const vt::keymap::Trigger& t, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(t.canonical(), ctx);
  }
};
template <>
struct fmt::formatter<vt::keymap::ParseError> : fmt::formatter<std::string_view> {
  auto format(const vt::keymap::ParseError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.message(), ctx);
  }
};
