#pragma once
// The keyboard map's pieces that do not draw: the US layout's caps, the classes a chord's users
// give a key, cap names, the sizes a cap's key size gives, the chords looked up with the modifiers
// held or latched, and the key list's entries. The map itself is drawn by `Draw::keyboard_pane`.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app-ui/dialogs/shortcuts/state.h"

namespace vt::keymap::ui::view::keyboard {

enum class CapKind : std::uint8_t { Key = 0, Modifier = 1, CapsLock = 2, System = 3, Gap = 4 };
/// The modifier codes of modifier caps, in the order of `Mods`.
enum class Modifier : std::uint8_t { Command = 0, Control = 1, Alt = 2, Shift = 3 };

struct Cap {
  CapKind kind = CapKind::Gap;
  /// The `Key` number of a key cap, the `Modifier` of a modifier cap.
  std::uint8_t code = 0;
  /// In key units.
  float width = 1.0f;
};

/// A cap at its place: row 0–5 and its left edge, both in key units from the keyboard's top left.
struct Placed {
  Cap cap;
  std::size_t row = 0;
  float x = 0.0f;
};

/// Where the navigation block starts, in key units from the left edge.
inline constexpr float k_navigation_left = 15.5f;
/// Key units across the keyboard and rows down (with the quarter gap under the function row).
inline constexpr float k_units_wide = 18.5f;
inline constexpr float k_units_high = 6.25f;

/// Every cap but the gaps (83), row by row, the main block's caps before the navigation block's.
[[nodiscard]] const std::vector<Placed>& caps(bool mac);

/// 0 free, 1 application-wide only, 2 panels or contexts only, 3 both.
[[nodiscard]] std::uint8_t key_class(std::span<const KeyHolder> holders) noexcept;
/// The name a cap shows when the host has none (English).
[[nodiscard]] std::string cap_name(Key key, bool mac);
/// "Command", "Control", "Option" on a Mac; "Ctrl", "Ctrl", "Alt" elsewhere; "Shift" (English).
[[nodiscard]] std::string_view mod_word(Modifier m, bool mac) noexcept;
/// ⌘ ⌃ ⌥ ⇧.
[[nodiscard]] std::string_view mod_symbol(Modifier m) noexcept;
/// "cmd", "ctrl", "alt", "shift": the automation and identity names.
[[nodiscard]] std::string_view mod_name(Modifier m) noexcept;
[[nodiscard]] bool has(Mods mods, Modifier m) noexcept;
[[nodiscard]] Mods toggled(Mods mods, Modifier m) noexcept;
[[nodiscard]] Mods with(Mods mods, Modifier m, bool on) noexcept;

/// Flag by flag, held or latched; nothing held counts while recording.
[[nodiscard]] Mods effective(Mods held, Mods latched, bool recording) noexcept;
/// The latch after a click on `m`: a held modifier is switched off, never latched on; else toggled.
[[nodiscard]] Mods after_click(Mods latched, Mods held, Modifier m) noexcept;

/// A key size H: the key unit that fits the keyboard's width and height, at least 1 point.
[[nodiscard]] float key_size(float width, float height) noexcept;
/// Row r's top below the keyboard's, in points.
[[nodiscard]] float row_top(std::size_t row, float h) noexcept;
/// The key list's width in a strip `w` wide.
[[nodiscard]] float list_width(float w) noexcept;

struct CapMetrics {
  /// The cap rectangle is inset by this on each side.
  float inset = 1.0f;
  float font = 7.0f;
  float padding = 2.0f;
};
[[nodiscard]] CapMetrics metrics(float key_size) noexcept;
/// Rows of a cap's small text: 1 when the cap is no taller than 4 font sizes, else 2.
[[nodiscard]] std::size_t small_rows(float cap_height, float font) noexcept;
/// Rows of its main text: 1 beside a small text or when no taller than 3 font sizes, else 2.
[[nodiscard]] std::size_t main_rows(float cap_height, float font, bool small_text) noexcept;

/// The text in at most `rows` lines of at most `width` as `measure` measures them, broken at
/// blanks where it can, the last line cut with "…" when the text does not fit.
[[nodiscard]] std::vector<std::string> wrap(std::string_view text, float width, std::size_t rows,
                                            const std::function<float(std::string_view)>& measure);

/// The chord a cap looks up: the effective modifiers folded for the platform, and the key.
[[nodiscard]] Trigger chord_of(Mods mods, Key key, Platform platform) noexcept;
/// The users of that chord; empty when none.
[[nodiscard]] std::span<const KeyHolder> holders_of(const KeyIndex& index, Mods mods, Key key, Platform platform);

/// One line of the key list: a chord on the picked key and one of its users.
struct ListEntry {
  Trigger chord;
  const KeyHolder* holder = nullptr;
};
/// Every (chord, user) on `key` whatever its modifiers: by the modifier flags Command, Control, Alt,
/// Shift (off before on), then by the user's command id.
[[nodiscard]] std::vector<ListEntry> entries_on(const KeyIndex& index, Key key);

}  // namespace vt::keymap::ui::view::keyboard
