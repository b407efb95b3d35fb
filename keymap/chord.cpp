/*
 * Reads and writes keys, chords and triggers, all from one table of key names indexed by the
 * numeric value of `Key`. `Trigger::parse` hands the text to `Chord::parse`, which takes modifiers
 * off the front until one piece is left and looks that up with `key::parse`; if this fails, the
 * trigger parser tries the text as two words holding the same chord. Modifiers are gathered as
 * bits in the layout of `Mods::bits`. Writing goes the other way, with a fixed modifier order, so
 * equal chords give equal texts. The tables are constant, apart from a lookup table built on first
 * use.
 */
#include "keymap/chord.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "keymap/limits.h"
#include "keymap/text.h"

namespace vt::keymap {
namespace {

// Row i belongs to `key::at(i)`, so a change to the order of `Key` needs the same change here. The
// array size rejects surplus rows only: a missing row would compile and leave empty names at the
// end. A key without a second name repeats its first, which `key::parse` relies on to skip it.
struct KeyNames {
  std::string_view name;
  std::string_view second;
  std::string_view mac;
  std::string_view text;
};

// In key order: canonical name, second name, Mac symbol, display name on Windows and Linux.
constexpr std::array<KeyNames, k_key_count> k_keys{{
    {"A", "A", "A", "A"},
    {"B", "B", "B", "B"},
    {"C", "C", "C", "C"},
    {"D", "D", "D", "D"},
    {"E", "E", "E", "E"},
    {"F", "F", "F", "F"},
    {"G", "G", "G", "G"},
    {"H", "H", "H", "H"},
    {"I", "I", "I", "I"},
    {"J", "J", "J", "J"},
    {"K", "K", "K", "K"},
    {"L", "L", "L", "L"},
    {"M", "M", "M", "M"},
    {"N", "N", "N", "N"},
    {"O", "O", "O", "O"},
    {"P", "P", "P", "P"},
    {"Q", "Q", "Q", "Q"},
    {"R", "R", "R", "R"},
    {"S", "S", "S", "S"},
    {"T", "T", "T", "T"},
    {"U", "U", "U", "U"},
    {"V", "V", "V", "V"},
    {"W", "W", "W", "W"},
    {"X", "X", "X", "X"},
    {"Y", "Y", "Y", "Y"},
    {"Z", "Z", "Z", "Z"},
    {"0", "Num0", "0", "0"},
    {"1", "Num1", "1", "1"},
    {"2", "Num2", "2", "2"},
    {"3", "Num3", "3", "3"},
    {"4", "Num4", "4", "4"},
    {"5", "Num5", "5", "5"},
    {"6", "Num6", "6", "6"},
    {"7", "Num7", "7", "7"},
    {"8", "Num8", "8", "8"},
    {"9", "Num9", "9", "9"},
    {"F1", "F1", "F1", "F1"},
    {"F2", "F2", "F2", "F2"},
    {"F3", "F3", "F3", "F3"},
    {"F4", "F4", "F4", "F4"},
    {"F5", "F5", "F5", "F5"},
    {"F6", "F6", "F6", "F6"},
    {"F7", "F7", "F7", "F7"},
    {"F8", "F8", "F8", "F8"},
    {"F9", "F9", "F9", "F9"},
    {"F10", "F10", "F10", "F10"},
    {"F11", "F11", "F11", "F11"},
    {"F12", "F12", "F12", "F12"},
    {"F13", "F13", "F13", "F13"},
    {"F14", "F14", "F14", "F14"},
    {"F15", "F15", "F15", "F15"},
    {"F16", "F16", "F16", "F16"},
    {"F17", "F17", "F17", "F17"},
    {"F18", "F18", "F18", "F18"},
    {"F19", "F19", "F19", "F19"},
    {"F20", "F20", "F20", "F20"},
    {"F21", "F21", "F21", "F21"},
    {"F22", "F22", "F22", "F22"},
    {"F23", "F23", "F23", "F23"},
    {"F24", "F24", "F24", "F24"},
    {"F25", "F25", "F25", "F25"},
    {"F26", "F26", "F26", "F26"},
    {"F27", "F27", "F27", "F27"},
    {"F28", "F28", "F28", "F28"},
    {"F29", "F29", "F29", "F29"},
    {"F30", "F30", "F30", "F30"},
    {"F31", "F31", "F31", "F31"},
    {"F32", "F32", "F32", "F32"},
    {"F33", "F33", "F33", "F33"},
    {"F34", "F34", "F34", "F34"},
    {"F35", "F35", "F35", "F35"},
    {"Escape", "Escape", "⎋", "Escape"},
    {"Tab", "Tab", "⇥", "Tab"},
    {"Backspace", "Backspace", "⌫", "Backspace"},
    {"Enter", "Enter", "⏎", "Enter"},
    {"Space", "Space", "Space", "Space"},
    {"Insert", "Insert", "Insert", "Insert"},
    {"Delete", "Delete", "⌦", "Delete"},
    {"Home", "Home", "Home", "Home"},
    {"End", "End", "End", "End"},
    {"PageUp", "PageUp", "Page Up", "Page Up"},
    {"PageDown", "PageDown", "Page Down", "Page Down"},
    {"Up", "Up", "↑", "Up"},
    {"Down", "Down", "↓", "Down"},
    {"Left", "Left", "←", "Left"},
    {"Right", "Right", "→", "Right"},
    {"-", "Minus", "-", "-"},
    {"=", "Equals", "=", "="},
    {"+", "Plus", "+", "+"},
    {"[", "OpenBracket", "[", "["},
    {"]", "CloseBracket", "]", "]"},
    {"\\", "Backslash", "\\", "\\"},
    {";", "Semicolon", ";", ";"},
    {"'", "Quote", "'", "'"},
    {"`", "Backtick", "`", "`"},
    {",", "Comma", ",", ","},
    {".", "Period", ".", "."},
    {"/", "Slash", "/", "/"},
    {":", "Colon", ":", ":"},
    {"|", "Pipe", "|", "|"},
    {"?", "Questionmark", "?", "?"},
    {"!", "Exclamationmark", "!", "!"},
    {"{", "OpenCurlyBracket", "{", "{"},
    {"}", "CloseCurlyBracket", "}", "}"},
}};

// Another spelling that `key::parse` accepts but that is never written as a canonical name. ASCII
// letters match in either case, symbols byte for byte.
struct Alias {
  std::string_view text;
  Key key;
};

// Tried after every key's two names, in this order.
constexpr Alias k_aliases[] = {
    {"esc", Key::Escape},         {"⎋", Key::Escape},          {"return", Key::Enter},     {"⏎", Key::Enter},
    {"↩", Key::Enter},            {"del", Key::Delete},        {"⌦", Key::Delete},         {"⌫", Key::Backspace},
    {"⇥", Key::Tab},              {"pgup", Key::PageUp},       {"pgdn", Key::PageDown},    {"page up", Key::PageUp},
    {"page down", Key::PageDown}, {"arrowup", Key::Up},        {"arrowdown", Key::Down},   {"arrowleft", Key::Left},
    {"arrowright", Key::Right},   {"↑", Key::Up},              {"↓", Key::Down},           {"←", Key::Left},
    {"→", Key::Right},            {"spacebar", Key::Space},    {"ins", Key::Insert},       {"equal", Key::Equals},
    {"grave", Key::Backtick},     {"backquote", Key::Backtick}, {"apostrophe", Key::Quote}, {"−", Key::Minus},
};

// Modifier bits as Mods::bits gives them.
constexpr unsigned k_cmd = 8, k_ctrl = 4, k_alt = 2, k_shift = 1;

// `bit` is never 0 in the tables below, which lets `modifier_word` return 0 for "not a modifier".
struct ModifierWord {
  std::string_view word;
  unsigned bit;
};
// Words with the same bit are the same modifier, so "Cmd+Super+K" is refused as a duplicate. Cmd
// and Ctrl stay separate here on every platform; `Chord::folded` is what merges them. The symbols
// are listed as well because one that follows a blank, as in "Cmd+ ⇧+K", is read as a word.
constexpr ModifierWord k_modifier_words[] = {
    {"cmd", k_cmd},   {"command", k_cmd}, {"meta", k_cmd},  {"super", k_cmd},   {"mod", k_cmd},
    {"⌘", k_cmd},     {"ctrl", k_ctrl},   {"control", k_ctrl}, {"ctl", k_ctrl}, {"⌃", k_ctrl},
    {"alt", k_alt},   {"opt", k_alt},     {"option", k_alt}, {"⌥", k_alt},      {"shift", k_shift},
    {"⇧", k_shift},
};
// Each of these is three bytes of UTF-8 starting with E2, and `Chord::parse` tests for that byte
// before it looks here. A symbol with another first byte would never be found.
constexpr ModifierWord k_modifier_symbols[] = {{"⇧", k_shift}, {"⌃", k_ctrl}, {"⌥", k_alt}, {"⌘", k_cmd}};

/// The modifier bit of a modifier word, 0 for any other text.
unsigned modifier_word(std::string_view word) noexcept {
  for (const ModifierWord& m : k_modifier_words)
    if (text::equals_ascii_ci(word, m.word)) return m.bit;
  return 0;
}

// Returns a bare `std::unexpected`, which converts to the result of both the chord and the trigger
// parser. The text is copied, so the error does not depend on the caller's buffer.
std::unexpected<ParseError> fail(ParseError::Kind kind, std::string_view text = {}) {
  return std::unexpected(ParseError{kind, std::string(text)});
}

}  // namespace

namespace key {

// These four index the table without a range check, so `k` must be a real enumerator. The views
// point at string literals and stay valid for the whole run.
std::string_view name(Key k) noexcept { return k_keys[index(k)].name; }
std::string_view second_name(Key k) noexcept { return k_keys[index(k)].second; }
std::string_view text_name(Key k) noexcept { return k_keys[index(k)].text; }
std::string_view mac_symbol(Key k) noexcept { return k_keys[index(k)].mac; }

std::optional<Key> parse(std::string_view text) noexcept {
  // Either name of each key, then the aliases. No two of these texts are equal once ASCII letters
  // are lowered (the tests hold the table to that), so one sorted table of lowered texts finds the
  // same key as trying them in order would.
  static const std::vector<std::pair<std::string, Key>> table = [] {
    std::vector<std::pair<std::string, Key>> t;
    for (std::size_t i = 0; i < k_key_count; ++i) {
      t.emplace_back(text::ascii_lowered(k_keys[i].name), at(i));
      // For a key such as "A" or "F1" both names are the same, and a second entry would only
      // repeat the first.
      if (k_keys[i].second != k_keys[i].name) t.emplace_back(text::ascii_lowered(k_keys[i].second), at(i));
    }
    for (const Alias& a : k_aliases) t.emplace_back(text::ascii_lowered(a.text), a.key);
    // Pairs sort by text first, by the same byte order as the `lower_bound` below, which needs it.
    std::sort(t.begin(), t.end());
    return t;
  }();
  // Must come after `table`, from which it is computed. With the present names it is 17, the
  // length of "closecurlybracket".
  static const std::size_t longest =
      std::max_element(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.first.size() < b.first.size(); })
          ->first.size();
  char buf[32];
  // The first test turns away long input without a search. The second keeps the copy inside `buf`
  // whatever the table holds; a name over 32 bytes would therefore need a larger buffer to be
  // found.
  if (text.size() > longest || text.size() > sizeof buf) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) buf[i] = text::ascii_lower(text[i]);
  const std::string_view lowered(buf, text.size());
  const auto it = std::lower_bound(table.begin(), table.end(), lowered,
                                   [](const auto& entry, std::string_view t) { return entry.first < t; });
  // `lower_bound` gives the first entry not less than the text, which may be a different, later
  // name, hence the comparison.
  if (it == table.end() || it->first != lowered) return std::nullopt;
  return it->second;
}

std::optional<Key> from_char(char32_t c) noexcept {
  if (c >= U'a' && c <= U'z') return at(c - U'a');
  if (c >= U'A' && c <= U'Z') return at(c - U'A');
  if (c >= U'0' && c <= U'9') return at(index(Key::Num0) + (c - U'0'));
  // Must precede the cast to `char` below, which would cut U+012B down to 2B and return Plus.
  if (c >= 0x80) return std::nullopt;
  // Letters and digits were handled above, so the scan starts at the first punctuation key. A
  // blank gives none, since Space lies before Minus and has a longer name.
  for (std::size_t i = index(Key::Minus); i < k_key_count; ++i)
    if (k_keys[i].name.size() == 1 && k_keys[i].name[0] == static_cast<char>(c)) return at(i);
  return std::nullopt;
}

std::optional<Key> from_toolkit(std::string_view toolkit_name) noexcept {
  const std::string_view n = toolkit_name;
  if (n.size() == 1 && n[0] >= 'A' && n[0] <= 'Z') return at(std::size_t(n[0] - 'A'));
  if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') return at(index(Key::Num0) + std::size_t(n[0] - '0'));
  // "F0" and "F05" fail the test of the second character and match nothing further down. "F" alone
  // was already taken as the letter.
  if (n.size() >= 2 && n.size() <= 3 && n[0] == 'F' && n[1] >= '1' && n[1] <= '9') {
    unsigned number = unsigned(n[1] - '0');
    if (n.size() == 3) {
      if (n[2] < '0' || n[2] > '9') return std::nullopt;
      number = number * 10 + unsigned(n[2] - '0');
    }
    // Escape follows F35 in the key order, so "F36" would otherwise come out as Escape. "F35"
    // gives F1 + 34, the last function key.
    if (number > 35) return std::nullopt;
    return at(index(Key::F1) + number - 1);
  }
  // The arrows need their own lines because the toolkit's names differ from the canonical ones.
  // The loops below leave the arrow keys out, so plain "Up" is not accepted.
  if (n == "ArrowUp") return Key::Up;
  if (n == "ArrowDown") return Key::Down;
  if (n == "ArrowLeft") return Key::Left;
  if (n == "ArrowRight") return Key::Right;
  // The named keys by their canonical names, the punctuation keys by their spelled-out names.
  for (std::size_t i = index(Key::Escape); i <= index(Key::PageDown); ++i)
    if (n == k_keys[i].name) return at(i);
  for (std::size_t i = index(Key::Minus); i < k_key_count; ++i)
    if (n == k_keys[i].second) return at(i);
  return std::nullopt;
}

std::string toolkit_name(Key k) {
  switch (k) {
    case Key::Up: return "ArrowUp";
    case Key::Down: return "ArrowDown";
    case Key::Left: return "ArrowLeft";
    case Key::Right: return "ArrowRight";
    default: break;
  }
  // From Minus to the end of the key order the toolkit spells keys out, "Minus" and not "-".
  // Digits lie before it and keep "5", although their second name is "Num5". A key added after
  // Minus must follow the same spelling rule.
  if (index(k) >= index(Key::Minus)) return std::string(k_keys[index(k)].second);
  return std::string(k_keys[index(k)].name);
}

}  // namespace key

std::string ParseError::message() const {
  switch (kind) {
    case Kind::Empty: return "empty shortcut";
    case Kind::TooLong: return fmt::format("shortcut longer than {} bytes", k_shortcut_text_bytes);
    case Kind::NoKey: return "shortcut has no key";
    case Kind::UnknownKey: return fmt::format("unknown key `{}`", text);
    case Kind::UnknownModifier: return fmt::format("unknown modifier `{}`", text);
    case Kind::DuplicateModifier: return fmt::format("modifier `{}` given twice", text);
    case Kind::Sequence: return "key sequences are not supported";
  }
  return "empty shortcut";
}

// Each turn of the loop removes one modifier from the front of `rest`, or returns. "⇧⌘K" sets bit
// 1, then bit 8, and ends with the key K and the set 9, which is Cmd and Shift. Modifier order
// does not matter, but the key must come last: "K+Cmd" fails with the unknown modifier `K`.
std::expected<Chord, ParseError> Chord::parse(std::string_view raw) {
  // 1. The limit is on the raw text.
  if (raw.size() > k_shortcut_text_bytes) return fail(ParseError::Kind::TooLong);
  // 2.
  std::string_view rest = text::trim(raw);
  // From here on `rest` is not empty at the start of a turn, which `rest.front()` needs. The blank
  // checks after each modifier keep it so.
  if (rest.empty()) return fail(ParseError::Kind::Empty);
  unsigned set = 0;
  // 3.
  for (;;) {
    // 3.1 A Mac symbol, with or without a "+" after it.
    const ModifierWord* symbol = nullptr;
    // Other characters share this first byte, such as "⏎". They match no modifier symbol and go on
    // to be read as a key or a word.
    if (rest.front() == '\xE2')
      for (const ModifierWord& s : k_modifier_symbols)
        if (rest.starts_with(s.word)) symbol = &s;
    if (symbol != nullptr) {
      // Tested by bit and not by spelling, so "Cmd+⌘K" is a duplicate too.
      if ((set & symbol->bit) != 0) return fail(ParseError::Kind::DuplicateModifier, symbol->word);
      set |= symbol->bit;
      rest.remove_prefix(symbol->word.size());
      // The size test keeps a final "+" as the key: "⌘+K" loses its "+", while "⌘+" is Cmd with
      // Plus. "⌘++" loses one and gives the same chord.
      if (rest.size() > 1 && rest.front() == '+') rest.remove_prefix(1);
      if (text::is_blank(rest)) return fail(ParseError::Kind::NoKey);
      continue;
    }
    // 3.2 A "+" in first place is the key Plus, not a separator.
    const std::size_t first = base::utf8::decode(rest, 0).length;
    // Searching behind the first character is what makes "Cmd++" work: the first turn takes "Cmd"
    // and its "+", and the second finds no separator in the remaining "+" and reads it as the key.
    const std::size_t plus = rest.find('+', first);
    // 3.3 The key.
    if (plus == std::string_view::npos) {
      const std::string_view key_text = text::trim(rest);
      // "Cmd+Shift" ends in a modifier, so the error is that the key is missing, not that "Shift"
      // is an unknown key.
      if (modifier_word(key_text) != 0) return fail(ParseError::Kind::NoKey);
      if (const auto k = key::parse(key_text)) return Chord{Mods::from_bits(set), *k};
      return fail(ParseError::Kind::UnknownKey, key_text);
    }
    // 3.4 A modifier word and its "+".
    const std::string_view word = text::trim(rest.substr(0, plus));
    const std::string_view next = rest.substr(plus + 1);
    // Checked before the word is looked up, so "Foo+" reports the missing key and not the unknown
    // modifier.
    if (text::is_blank(next)) return fail(ParseError::Kind::NoKey);
    const unsigned bit = modifier_word(word);
    if (bit == 0) return fail(ParseError::Kind::UnknownModifier, word);
    if ((set & bit) != 0) return fail(ParseError::Kind::DuplicateModifier, word);
    set |= bit;
    rest = next;
  }
}

// The order is fixed, whatever order was typed. The result reads back to the same chord, also for
// the key Plus, where Cmd gives "Cmd++".
void Chord::append_canonical(std::string& out) const {
  if (mods.cmd) out += "Cmd+";
  if (mods.ctrl) out += "Ctrl+";
  if (mods.alt) out += "Alt+";
  if (mods.shift) out += "Shift+";
  out += key::name(key);
}

std::string Chord::canonical() const {
  std::string out;
  append_canonical(out);
  return out;
}

// On a Mac the symbols run Ctrl, Alt, Shift, Cmd, unlike the canonical order, and have no "+"
// between them.
void Chord::append_display(std::string& out, Platform platform) const {
  if (platform == Platform::Mac) {
    if (mods.ctrl) out += "⌃";
    if (mods.alt) out += "⌥";
    if (mods.shift) out += "⇧";
    if (mods.cmd) out += "⌘";
    out += key::mac_symbol(key);
    return;
  }
  // One "Ctrl+" stands for either flag or both, so the text does not tell them apart. Read back it
  // sets `ctrl`, and equals a chord with `cmd` only once both are folded.
  if (mods.cmd || mods.ctrl) out += "Ctrl+";
  if (mods.alt) out += "Alt+";
  if (mods.shift) out += "Shift+";
  out += key::text_name(key);
}

std::string Chord::display(Platform platform) const {
  std::string out;
  append_display(out, platform);
  return out;
}

// The whole text is tried as one chord first because a chord may contain blanks: "Cmd + K" is
// three words and "Page Up" is two, yet each is a single press. "Cmd+K Cmd+K" fails that reading,
// since "K Cmd" is no modifier, and is then split.
std::expected<Trigger, ParseError> Trigger::parse(std::string_view raw) {
  // 1.
  if (raw.size() > k_shortcut_text_bytes) return fail(ParseError::Kind::TooLong);
  // 2.
  auto whole = Chord::parse(raw);
  if (whole) return Trigger(*whole);
  // 3. Exactly two words, else the error of reading the whole text.
  std::string_view words[2];
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < raw.size()) {
    if (const std::size_t n = text::white_space_at(raw, pos)) {
      pos += n;
      continue;
    }
    const std::size_t start = pos;
    while (pos < raw.size() && text::white_space_at(raw, pos) == 0) ++pos;
    // A third word has started. Leaving here also keeps the write below inside the two-element
    // array.
    if (count == 2) return std::unexpected(std::move(whole.error()));
    words[count++] = raw.substr(start, pos - start);
  }
  if (count != 2) return std::unexpected(std::move(whole.error()));
  // 4.
  const auto a = Chord::parse(words[0]);
  // With exactly two words the error comes from the word at fault, the first one before the
  // second, and replaces the error of the whole text.
  if (!a) return std::unexpected(a.error());
  const auto b = Chord::parse(words[1]);
  if (!b) return std::unexpected(b.error());
  // 5.
  if (*a == *b) return Trigger(*a, true);
  // Both words are valid chords but differ, as in "Cmd+K Cmd+S". The comparison is on the chords
  // read, so "Cmd+K ⌘K" counts as a double press.
  return fail(ParseError::Kind::Sequence);
}

void Trigger::append_canonical(std::string& out) const {
  const Chord c = chord();
  c.append_canonical(out);
  // The single blank is what `Trigger::parse` splits at when it reads the text back.
  if (twice()) {
    out += ' ';
    c.append_canonical(out);
  }
}

std::string Trigger::canonical() const {
  std::string out;
  append_canonical(out);
  return out;
}

std::string Trigger::display(Platform platform) const {
  const Chord c = chord();
  std::string out;
  c.append_display(out, platform);
  if (twice()) {
    out += ' ';
    c.append_display(out, platform);
  }
  return out;
}

}  // namespace vt::keymap
