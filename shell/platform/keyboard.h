#pragma once
// The Linux keyboard layer: what the active keyboard layout makes of each key, read from the XKB
// map of the window's X display, for the keymap's layout tracking. Per key: the logical key (the
// active group's first level), the shifted character (its second level, when that is a keymap
// key: "?" on German's ß key, where a US table would read "_"), the character the key's position
// types in the user's first Latin group, reported only while the active group types no Latin
// letters ("us,ru" typing Russian: "a" for the key that types "ф"; with no Latin group, the US
// character), and whether the active group types Latin letters. A Latin layout's own letters count
// (AZERTY's A position is Q), so no fixed US table decides a letter.
//
// X key codes are evdev codes + 8. The map is read through `KeySymbols`, which the X server's map
// implements for the window and an offline compiled keymap implements in tests; it is read again
// when SDL reports that the keyboard map changed.

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vt::shell::platform {

/// A keyboard map's symbols by X key code, group and level.
class KeySymbols {
 public:
  virtual ~KeySymbols() = default;
  /// The number of groups, 1 to 4.
  [[nodiscard]] virtual std::uint32_t groups() const = 0;
  /// The group in use now.
  [[nodiscard]] virtual std::uint32_t active_group() const = 0;
  /// The keysym at this place; 0 (no symbol) where the key has none.
  [[nodiscard]] virtual std::uint32_t keysym(std::uint32_t keycode, std::uint32_t group, std::uint32_t level) const = 0;
  /// Reads the map again after it changed.
  virtual void reload() {}
};

/// What the layer tells about one key.
struct KeyFacts {
  /// The toolkit's name of the logical key; empty for a symbol that is no keymap key ("ß", "&").
  std::string key;
  /// The second level's character, when it is a keymap key.
  std::string shifted;
  /// The position's character in the first Latin group (or on a US keyboard), while the active
  /// group types no Latin letters.
  std::string latin;
  bool latin_layout = true;
  friend bool operator==(const KeyFacts&, const KeyFacts&) = default;
};

class Keyboard {
 public:
  explicit Keyboard(std::unique_ptr<KeySymbols> symbols);

  /// The X server's map of the window's display; none when the window is not on X11.
  [[nodiscard]] static std::unique_ptr<Keyboard> for_window(SDL_Window* window);

  /// Reads the map again and which of its groups type Latin letters.
  void reload();
  /// The facts of the key with this evdev code, none for a key the layer leaves to SDL's naming
  /// (no character, or no symbol). `physical` is the key's US position as the toolkit names it;
  /// with Num Lock on, keypad keys read their digits.
  [[nodiscard]] std::optional<KeyFacts> facts(std::uint32_t evdev, std::string_view physical, bool num_lock) const;
  [[nodiscard]] bool group_is_latin(std::uint32_t group) const noexcept { return group < 4 && latin_groups_[group]; }
  [[nodiscard]] const KeySymbols& symbols() const noexcept { return *symbols_; }

 private:
  void classify();
  [[nodiscard]] std::uint32_t keysym(std::uint32_t keycode, std::uint32_t group, std::uint32_t level) const;

  std::unique_ptr<KeySymbols> symbols_;
  std::array<bool, 4> latin_groups_{};
  std::optional<std::uint32_t> first_latin_;
};

/// The evdev code a character or keypad key's SDL scan code comes from, or none for other keys.
[[nodiscard]] std::optional<std::uint32_t> evdev_code(SDL_Scancode scan) noexcept;
/// Whether the group's letter positions type more Latin letters than others.
[[nodiscard]] bool types_latin_letters(const KeySymbols& symbols, std::uint32_t group);

}  // namespace vt::shell::platform
