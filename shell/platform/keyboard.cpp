/*
 * Answers what a key means under the active XKB group, working from the symbol map behind
 * `KeySymbols`. Construction and `reload` run `classify`, which caches which groups type Latin
 * letters; `facts` relies on that cache and asks the symbols for the active group at each call. An
 * SDL scan code first goes through `evdev_code`, and the result is what `facts` expects. Symbols
 * become characters through `character` and toolkit names through `name_of`, except keypad
 * symbols, which are looked up in a table of their own.
 */
#include "shell/platform/keyboard.h"

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include "base/ascii.h"
#include "base/utf8.h"
#include "keymap/chord.h"
#include "keymap/layout.h"

namespace vt::shell::platform {
namespace {

// For example KEY_A is evdev code 30, so the X map holds it at key code 38.
constexpr std::uint32_t k_evdev_offset = 8;

struct ScanCode {
  SDL_Scancode scan;
  std::uint32_t evdev;
};
// The keys whose meaning the layout decides (SDL's scan codes are USB usages, in their order).
constexpr ScanCode k_codes[] = {
    {SDL_SCANCODE_A, KEY_A}, {SDL_SCANCODE_B, KEY_B}, {SDL_SCANCODE_C, KEY_C}, {SDL_SCANCODE_D, KEY_D},
    {SDL_SCANCODE_E, KEY_E}, {SDL_SCANCODE_F, KEY_F}, {SDL_SCANCODE_G, KEY_G}, {SDL_SCANCODE_H, KEY_H},
    {SDL_SCANCODE_I, KEY_I}, {SDL_SCANCODE_J, KEY_J}, {SDL_SCANCODE_K, KEY_K}, {SDL_SCANCODE_L, KEY_L},
    {SDL_SCANCODE_M, KEY_M}, {SDL_SCANCODE_N, KEY_N}, {SDL_SCANCODE_O, KEY_O}, {SDL_SCANCODE_P, KEY_P},
    {SDL_SCANCODE_Q, KEY_Q}, {SDL_SCANCODE_R, KEY_R}, {SDL_SCANCODE_S, KEY_S}, {SDL_SCANCODE_T, KEY_T},
    {SDL_SCANCODE_U, KEY_U}, {SDL_SCANCODE_V, KEY_V}, {SDL_SCANCODE_W, KEY_W}, {SDL_SCANCODE_X, KEY_X},
    {SDL_SCANCODE_Y, KEY_Y}, {SDL_SCANCODE_Z, KEY_Z},
    {SDL_SCANCODE_1, KEY_1}, {SDL_SCANCODE_2, KEY_2}, {SDL_SCANCODE_3, KEY_3}, {SDL_SCANCODE_4, KEY_4},
    {SDL_SCANCODE_5, KEY_5}, {SDL_SCANCODE_6, KEY_6}, {SDL_SCANCODE_7, KEY_7}, {SDL_SCANCODE_8, KEY_8},
    {SDL_SCANCODE_9, KEY_9}, {SDL_SCANCODE_0, KEY_0},
    {SDL_SCANCODE_MINUS, KEY_MINUS}, {SDL_SCANCODE_EQUALS, KEY_EQUAL}, {SDL_SCANCODE_LEFTBRACKET, KEY_LEFTBRACE},
    {SDL_SCANCODE_RIGHTBRACKET, KEY_RIGHTBRACE}, {SDL_SCANCODE_BACKSLASH, KEY_BACKSLASH},
    {SDL_SCANCODE_NONUSHASH, KEY_BACKSLASH}, {SDL_SCANCODE_SEMICOLON, KEY_SEMICOLON},
    {SDL_SCANCODE_APOSTROPHE, KEY_APOSTROPHE}, {SDL_SCANCODE_GRAVE, KEY_GRAVE}, {SDL_SCANCODE_COMMA, KEY_COMMA},
    {SDL_SCANCODE_PERIOD, KEY_DOT}, {SDL_SCANCODE_SLASH, KEY_SLASH}, {SDL_SCANCODE_NONUSBACKSLASH, KEY_102ND},
    {SDL_SCANCODE_KP_DIVIDE, KEY_KPSLASH}, {SDL_SCANCODE_KP_MULTIPLY, KEY_KPASTERISK},
    {SDL_SCANCODE_KP_MINUS, KEY_KPMINUS}, {SDL_SCANCODE_KP_PLUS, KEY_KPPLUS}, {SDL_SCANCODE_KP_ENTER, KEY_KPENTER},
    {SDL_SCANCODE_KP_1, KEY_KP1}, {SDL_SCANCODE_KP_2, KEY_KP2}, {SDL_SCANCODE_KP_3, KEY_KP3},
    {SDL_SCANCODE_KP_4, KEY_KP4}, {SDL_SCANCODE_KP_5, KEY_KP5}, {SDL_SCANCODE_KP_6, KEY_KP6},
    {SDL_SCANCODE_KP_7, KEY_KP7}, {SDL_SCANCODE_KP_8, KEY_KP8}, {SDL_SCANCODE_KP_9, KEY_KP9},
    {SDL_SCANCODE_KP_0, KEY_KP0}, {SDL_SCANCODE_KP_PERIOD, KEY_KPDOT}, {SDL_SCANCODE_KP_EQUALS, KEY_KPEQUAL},
};

/// The evdev codes of the letter positions, A to Z.
constexpr std::uint32_t k_letter_codes[] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                            KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                            KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};

struct KeypadName {
  std::uint32_t sym;
  const char* name;
};
// Keypad symbols by the key they stand for; the multiply key and the keypad's middle key name none.
constexpr KeypadName k_keypad[] = {
    {XKB_KEY_KP_0, "0"},          {XKB_KEY_KP_1, "1"},          {XKB_KEY_KP_2, "2"},
    {XKB_KEY_KP_3, "3"},          {XKB_KEY_KP_4, "4"},          {XKB_KEY_KP_5, "5"},
    {XKB_KEY_KP_6, "6"},          {XKB_KEY_KP_7, "7"},          {XKB_KEY_KP_8, "8"},
    {XKB_KEY_KP_9, "9"},          {XKB_KEY_KP_Enter, "Enter"},  {XKB_KEY_KP_Add, "Plus"},
    {XKB_KEY_KP_Subtract, "Minus"}, {XKB_KEY_KP_Divide, "Slash"}, {XKB_KEY_KP_Decimal, "Period"},
    {XKB_KEY_KP_Separator, "Comma"}, {XKB_KEY_KP_Equal, "Equals"}, {XKB_KEY_KP_Home, "Home"},
    {XKB_KEY_KP_End, "End"},      {XKB_KEY_KP_Up, "ArrowUp"},   {XKB_KEY_KP_Down, "ArrowDown"},
    {XKB_KEY_KP_Left, "ArrowLeft"}, {XKB_KEY_KP_Right, "ArrowRight"}, {XKB_KEY_KP_Prior, "PageUp"},
    {XKB_KEY_KP_Next, "PageDown"}, {XKB_KEY_KP_Insert, "Insert"}, {XKB_KEY_KP_Delete, "Delete"},
    {XKB_KEY_KP_Multiply, ""},    {XKB_KEY_KP_Begin, ""},
};

// Null means the symbol is no keypad symbol. An entry with an empty name is still a keypad symbol,
// so callers test the pointer before the name.
const KeypadName* keypad(std::uint32_t sym) {
  for (const KeypadName& k : k_keypad)
    if (k.sym == sym) return &k;
  return nullptr;
}
// The keysyms KP_0 to KP_9 are consecutive, so a range test is enough.
bool is_keypad_digit(std::uint32_t sym) { return sym >= XKB_KEY_KP_0 && sym <= XKB_KEY_KP_9; }

/// The printable character of a symbol, 0 for none (dead keys, controls).
char32_t character(std::uint32_t sym) {
  const char32_t c = xkb_keysym_to_utf32(sym);
  // Return, for instance, converts to 0x0D and so becomes 0 here, as do Delete (0x7F) and the C1
  // controls.
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) ? 0 : c;
}

/// The toolkit's name of the keymap key a character is, or empty.
std::string name_of(char32_t c) {
  const std::optional<keymap::Key> k = keymap::key::from_char(c);
  return k ? keymap::key::toolkit_name(*k) : std::string();
}

}  // namespace

// Two scan codes may share an evdev code: NONUSHASH and BACKSLASH both give KEY_BACKSLASH.
std::optional<std::uint32_t> evdev_code(SDL_Scancode scan) noexcept {
  for (const ScanCode& s : k_codes)
    if (s.scan == scan) return s.evdev;
  return std::nullopt;
}

// Counts the unshifted characters at the 26 letter positions. A Russian group gives 0 Latin
// against 26 others, so false. ASCII characters that are no letters, and positions without a
// symbol in this group, count for neither side; a tie, including 0 to 0, is not Latin.
bool types_latin_letters(const KeySymbols& symbols, std::uint32_t group) {
  int latin = 0, other = 0;
  for (const std::uint32_t code : k_letter_codes) {
    const char32_t c = character(symbols.keysym(code + k_evdev_offset, group, 0));
    if (keymap::is_latin_letter(c)) ++latin;
    else if (c >= 0x80) ++other;
  }
  return latin > other;
}

// `symbols` must not be null, since `classify` reads it at once.
Keyboard::Keyboard(std::unique_ptr<KeySymbols> symbols) : symbols_(std::move(symbols)) { classify(); }

// The map is read before the groups are classified, so that the cached flags describe the new map.
void Keyboard::reload() {
  symbols_->reload();
  classify();
}

// Both results are cleared first, because a new map may have fewer groups than the last one.
void Keyboard::classify() {
  latin_groups_ = {};
  first_latin_.reset();
  // `latin_groups_` has four places; the clamp keeps the index inside it whatever the map reports.
  const std::uint32_t groups = std::min<std::uint32_t>(symbols_->groups(), 4);
  for (std::uint32_t g = 0; g < groups; ++g) {
    latin_groups_[g] = types_latin_letters(*symbols_, g);
    // Only the lowest Latin group is kept; later ones still get their flag.
    if (latin_groups_[g] && !first_latin_) first_latin_ = g;
  }
}

std::uint32_t Keyboard::keysym(std::uint32_t keycode, std::uint32_t group, std::uint32_t level) const {
  // A key defined in fewer groups than the map has reads its first group's symbols, as XKB wraps.
  const std::uint32_t sym = symbols_->keysym(keycode, group, level);
  // The fallback keeps the level: group 1, level 1 without a symbol reads group 0, level 1.
  return sym != 0 || group == 0 ? sym : symbols_->keysym(keycode, 0, level);
}

std::optional<KeyFacts> Keyboard::facts(std::uint32_t evdev, std::string_view physical, bool num_lock) const {
  const std::uint32_t code = evdev + k_evdev_offset;
  const std::uint32_t group = symbols_->active_group();
  const std::uint32_t first = keysym(code, group, 0);
  // Without a first-level symbol there is nothing to name, and the caller keeps SDL's naming.
  if (first == 0) return std::nullopt;
  KeyFacts f;
  f.latin_layout = group_is_latin(group);
  const std::uint32_t second = keysym(code, group, 1);
  // Both levels are tested because a keypad key usually has its navigation symbol first and its
  // digit second. With KP_Home and KP_7, Num Lock gives "7" and its absence "Home".
  if (keypad(first) || keypad(second)) {
    // Num Lock picks the keypad's digits (its second level).
    const std::uint32_t sym = num_lock && (is_keypad_digit(second) || second == XKB_KEY_KP_Decimal ||
                                           second == XKB_KEY_KP_Separator) ? second : first;
    const KeypadName* k = keypad(sym);
    f.key = k ? k->name : name_of(character(sym));
    // Keypad keys return early, with `shifted` and `latin` left empty.
    return f;
  }
  f.key = name_of(character(first));
  if (const char32_t c = character(second); c != 0 && keymap::key::from_char(c)) f.shifted = base::utf8::encode(c);
  // On a Latin layout `latin` stays empty, which tells the caller that `key` itself is the letter
  // to use.
  if (!f.latin_layout) {
    char32_t c = 0;
    // When a Latin group exists but has no character for this key, `c` stays 0; the US name is not
    // tried then.
    if (first_latin_) {
      c = character(keysym(code, *first_latin_, 0));
    } else if (const std::optional<keymap::Key> k = keymap::key::from_toolkit(physical)) {
      // No Latin group: the US keyboard's character, which is the key's one-character name.
      const std::string_view name = keymap::key::name(*k);
      // Longer names, such as those of function keys, are no characters and give nothing. The cast
      // keeps the char from being sign-extended.
      if (name.size() == 1) c = static_cast<unsigned char>(base::ascii_lower(name[0]));
    }
    if (c != 0) f.latin = base::utf8::encode(c);
  }
  return f;
}

}  // namespace vt::shell::platform
