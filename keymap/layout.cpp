#include "keymap/layout.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <string>

#include "base/utf8.h"
#include "keymap/text.h"

namespace vt::keymap {
namespace {

constexpr bool is_letter(Key k) noexcept { return key::index(k) <= key::index(Key::Z); }
constexpr bool is_digit(Key k) noexcept { return k >= Key::Num0 && k <= Key::Num9; }
constexpr bool is_punctuation(Key k) noexcept { return key::index(k) >= key::index(Key::Minus); }

/// The punctuation keys that are themselves a shifted character on a US keyboard, each with the
/// key it sits on there.
struct ShiftedKey {
  Key shifted;
  Key unshifted;
};
constexpr ShiftedKey k_shifted_keys[] = {
    {Key::Plus, Key::Equals},         {Key::Colon, Key::Semicolon},          {Key::Pipe, Key::Backslash},
    {Key::Questionmark, Key::Slash},  {Key::Exclamationmark, Key::Num1},     {Key::OpenCurlyBracket, Key::OpenBracket},
    {Key::CloseCurlyBracket, Key::CloseBracket},
};

std::optional<Key> unshifted(Key k) noexcept {
  for (const ShiftedKey& s : k_shifted_keys)
    if (s.shifted == k) return s.unshifted;
  return std::nullopt;
}
bool is_shifted_key(Key k) noexcept { return unshifted(k).has_value(); }

constexpr bool is_control(char32_t c) noexcept { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

/// The first character of the full lower-case mapping (root locale), or `c` when it is empty.
char32_t lower_first(char32_t c) {
  const std::string lowered = text::lowered(base::utf8::encode(c));
  if (lowered.empty()) return c;
  return base::utf8::decode(lowered, 0).code_point;
}

void add(std::vector<Chord>& list, Chord c) {
  if (std::find(list.begin(), list.end(), c) == list.end()) list.push_back(c);
}

}  // namespace

bool is_latin_letter(char32_t c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0x24F) || (c >= 0x1E00 && c <= 0x1EFF);
}

void Layout::set_latin(bool latin) {
  if (latin_ != latin) letters_ = {};
  latin_ = latin;
}

void Layout::observe(Key physical, Mods mods, std::u32string_view typed) {
  if (typed.size() != 1 || mods.cmd || mods.ctrl || mods.alt) return;
  if (!is_letter(physical)) return;
  const char32_t c = typed[0];
  // Ordinal indicators and the micro sign are alphabetic but say nothing about the script.
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) && c != 0xAA && c != 0xB5 && c != 0xBA)
    learned_latin_ = is_latin_letter(c);
  if (!is_control(c)) letters_[key::index(physical)] = lower_first(c);
}

void Layout::observe(Key physical, Mods mods, std::string_view utf8_text) {
  // Only one character is ever learned: decode at most two to tell.
  std::u32string chars;
  for (std::size_t pos = 0; pos < utf8_text.size() && chars.size() < 2;) {
    const base::utf8::Decoded d = base::utf8::decode(utf8_text, pos);
    chars.push_back(d.code_point);
    pos += d.length;
  }
  observe(physical, mods, chars);
}

std::optional<char32_t> Layout::letter(Key position) const noexcept {
  if (!is_letter(position) || letters_[key::index(position)] == 0) return std::nullopt;
  return letters_[key::index(position)];
}

std::optional<Chord> Layout::resolve(const KeyInput& in) const {
  // 1. The Latin layout's letter of this position.
  if (in.latin) {
    const std::optional<Key> k = key::from_char(*in.latin);
    if (k && is_letter(*k)) return Chord{in.mods, *k};
  }
  // 2. A layout without Latin letters: the key's own letter.
  if (!in.latin && !counts_as_latin()) {
    if (in.key && is_letter(*in.key)) return Chord{in.mods, *in.key};
    if (in.physical && is_letter(*in.physical)) return Chord{in.mods, *in.physical};
  }
  // 3. Shift on a letter position known to type something else than that letter (a digit row
  // letter, "q" typed on A): the press stands for no letter chord.
  if (in.mods.shift && in.physical && is_letter(*in.physical) && (!in.key || *in.key == *in.physical)) {
    if (const std::optional<char32_t> seen = letter(*in.physical); seen && key::from_char(*seen) != in.physical)
      return std::nullopt;
  }
  // 4.
  std::optional<Key> k = in.key ? in.key : in.physical;
  if (!k) return std::nullopt;
  if (is_letter(*k) && in.latin) {
    k = key::from_char(*in.latin);
    if (!k) return std::nullopt;
  }
  // 5. Shift spent on the character it typed.
  Mods mods = in.mods;
  if (is_punctuation(*k) && mods.shift) {
    const bool spent = !in.physical || is_shifted_key(*in.physical) ? is_shifted_key(*k) : *in.physical != *k;
    if (spent) mods.shift = false;
  }
  return Chord{mods, *k};
}

std::vector<Chord> Layout::candidates(const KeyInput& in) const {
  const std::optional<Chord> resolved = resolve(in);
  if (!resolved) return {};
  const Chord c = *resolved;
  std::vector<Chord> list{c};
  if (!c.mods.shift && in.mods.shift) {
    if (const std::optional<Key> plain = unshifted(c.key)) add(list, Chord{in.mods, *plain});
  }
  if (c.key == Key::Equals && c.mods.shift) {
    Mods m = c.mods;
    m.shift = false;
    add(list, Chord{m, Key::Plus});
  }
  if (c.key == Key::Plus) add(list, Chord{c.mods, Key::Equals});
  if (in.physical && is_digit(*in.physical) && is_punctuation(c.key)) add(list, Chord{in.mods, *in.physical});
  return list;
}

}  // namespace vt::keymap
