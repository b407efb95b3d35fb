/*
 * Takes a shortcut apart from the front: modifiers are peeled off one at a time, symbols before
 * words, until what is left is the key part, which is squeezed, lowered and looked up. The flavour
 * is found beforehand from a whole set of texts and passed into the reading, where it changes
 * nothing but the meaning of Control. A refusal travels as a value, so a `ForeignKey` keeps the
 * error next to the text as written. The joined forms of an entry serve reports and the lookup of
 * a remembered command.
 */
#include "keymap/import/foreign.h"

#include <array>
#include <tuple>

#include "keymap/limits.h"
#include "keymap/text.h"

namespace vt::keymap::import {
namespace {

// Kinds of modifier: 0 the command modifier, 1 Control (whose meaning follows the flavour), 2 Alt,
// 3 Shift, 4 one this system has none of.
struct Word {
  std::string_view text;
  int kind;
};
constexpr std::array<Word, 4> k_symbols{{{"\u2318", 0}, {"\u2303", 1}, {"\u2325", 2}, {"\u21E7", 3}}};
// The texts must be lower case, because `word_at` lowers the input's first letter before comparing
// it with theirs. Their order is free: "win" cannot claim "windows+k", since a separator must
// follow the word.
constexpr std::array<Word, 12> k_words{{{"command", 0},
                                        {"cmd", 0},
                                        {"control", 1},
                                        {"ctrl", 1},
                                        {"option", 2},
                                        {"opt", 2},
                                        {"alt", 2},
                                        {"shift", 3},
                                        {"windows", 4},
                                        {"win", 4},
                                        {"meta", 4},
                                        {"super", 4}}};

struct Name {
  std::string_view text;
  Key key;
};
// Compared with the key part after its white space is gone and its ASCII letters are lowered, so
// "pageup" also covers "Page Up".
constexpr std::array<Name, 13> k_key_names{{{"\u21DE", Key::PageUp},
                                            {"\u21DF", Key::PageDown},
                                            {"\u2196", Key::Home},
                                            {"\u2198", Key::End},
                                            {"\u2324", Key::Enter},
                                            {"help", Key::Insert},
                                            {"pageup", Key::PageUp},
                                            {"pagedown", Key::PageDown},
                                            {"uparrow", Key::Up},
                                            {"downarrow", Key::Down},
                                            {"leftarrow", Key::Left},
                                            {"rightarrow", Key::Right},
                                            {"forwarddelete", Key::Delete}}};

std::unexpected<ForeignError> fail(ForeignError::Kind kind, std::string_view text = {}) {
  return std::unexpected(ForeignError{kind, std::string(text)});
}

/// Skips a "+" or "-" (only `signs`) at the front when non-blank text follows it.
std::string_view skip_sign(std::string_view rest, std::string_view signs) {
  // A sign with nothing after it is the key itself and stays: "+K" becomes "K", but a lone "+" is
  // returned as it is.
  if (!rest.empty() && signs.find(rest.front()) != std::string_view::npos && !text::is_blank(rest.substr(1)))
    return text::trim_start(rest.substr(1));
  return rest;
}

/// The length of the modifier word at the front that counts, with its kind; 0 when none does.
std::pair<std::size_t, int> word_at(std::string_view rest) {
  for (const Word& w : k_words) {
    // The size test comes first and keeps `front()` and the index of `after` in range. It asks for
    // a longer text because a separator has to follow the word.
    if (rest.size() <= w.text.size() || text::ascii_lower(rest.front()) != w.text.front() ||
        !text::starts_with_ascii_ci(rest, w.text))
      continue;
    const char after = rest[w.text.size()];
    // Without a separator the letters may begin a longer name: "altitude" is not Alt.
    if (after != ' ' && after != '+' && after != '-') continue;
    // A word with nothing behind its separator has no key to modify, so "Ctrl+" is left whole for
    // the key part.
    if (text::is_blank(rest.substr(w.text.size() + 1))) continue;
    return {w.text.size(), w.kind};
  }
  return {0, -1};
}

}  // namespace

std::string_view to_string(ReadNote) noexcept { return "numpad"; }

bool reads_as_mac(std::string_view t) {
  if (t.find("\u2318") != std::string_view::npos || t.find("\u2325") != std::string_view::npos) return true;
  for (std::size_t i = 0; i < t.size(); ++i) {
    // "option" needs no test of its own since it starts with "opt". Control and Shift, as words or
    // as symbols, decide nothing.
    const char c = text::ascii_lower(t[i]);
    if (c != 'c' && c != 'o') continue;
    const std::string_view rest = t.substr(i);
    if (c == 'c' ? text::starts_with_ascii_ci(rest, "cmd") || text::starts_with_ascii_ci(rest, "command")
                 : text::starts_with_ascii_ci(rest, "opt"))
      return true;
  }
  return false;
}

Flavor detect_flavor(std::span<const std::string_view> texts) {
  for (const std::string_view t : texts)
    if (reads_as_mac(t)) return Flavor::Mac;
  return Flavor::Pc;
}

Flavor detect_flavor(std::span<const std::string> texts) {
  for (const std::string& t : texts)
    if (reads_as_mac(t)) return Flavor::Mac;
  return Flavor::Pc;
}

std::string ForeignError::message() const {
  switch (kind) {
    case Kind::Empty: return "empty shortcut";
    case Kind::TooLong: return fmt::format("shortcut longer than {} bytes", k_shortcut_text_bytes);
    case Kind::UnknownKey: return fmt::format("unknown key `{}`", text);
    case Kind::UnsupportedModifier: return fmt::format("unsupported modifier `{}`", text);
  }
  // Reached only when `kind` holds a value outside its enumerators.
  return "empty shortcut";
}

// "Ctrl - +" shows the order of steps: the word takes "Ctrl" and one blank, the "-" is skipped
// because text follows it, and the last "+" has nothing after it and becomes the key.
std::expected<ForeignChord, ForeignError> read_foreign(std::string_view raw, Flavor flavor) {
  // 1. The limit is on the raw text, so nothing below reads more than 64 bytes.
  if (raw.size() > k_shortcut_text_bytes) return fail(ForeignError::Kind::TooLong);
  // 2.
  std::string_view rest = text::trim(raw);
  if (rest.empty()) return fail(ForeignError::Kind::Empty);
  // 3. Every step consumes at least one byte, so the loop ends.
  Mods mods;
  for (;;) {
    int kind = -1;
    std::size_t taken = 0;
    // No symbol is the start of another, so at most one matches and the loop needs no break.
    for (const Word& s : k_symbols)
      if (rest.starts_with(s.text)) kind = s.kind, taken = s.text.size();
    // After a symbol only "+" counts as a joiner. A "-" there belongs to the key part, while after
    // a word it is skipped.
    if (kind >= 0) {
      // 3.1
      rest = skip_sign(text::trim_start(rest.substr(taken)), "+");
    } else {
      // 3.2
      std::tie(taken, kind) = word_at(rest);
      if (taken == 0) break;  // 3.3
      // `taken` counts the word without its separator, so the error holds "Win" for "Win+K". This
      // refusal comes before the key is looked at.
      if (kind == 4) return fail(ForeignError::Kind::UnsupportedModifier, rest.substr(0, taken));
      // The extra byte is the separator `word_at` made sure of. With "Ctrl + K" that is the blank,
      // and the "+" is then skipped as a sign; with "Ctrl+-" the "-" stays as the key.
      rest = skip_sign(text::trim_start(rest.substr(taken + 1)), "+-");
    }
    // 5.
    switch (kind) {
      case 0: mods.cmd = true; break;
      // In a PC set Control fills the same flag as Command, so "Ctrl+K" there equals "Cmd+K". In a
      // Mac set the two stay apart.
      case 1: (flavor == Flavor::Mac ? mods.ctrl : mods.cmd) = true; break;
      case 2: mods.alt = true; break;
      default: mods.shift = true; break;
    }
  }
  // 4. The key part, white space removed and ASCII letters lowered.
  const std::string_view written = text::trim(rest);
  std::string name;
  for (std::size_t i = 0; i < written.size();) {
    if (const std::size_t w = text::white_space_at(written, i)) {
      i += w;
      continue;
    }
    name.push_back(text::ascii_lower(written[i++]));
  }
  std::string_view n = name;
  bool numpad = false;
  // The longer prefix is tried first, or "numpad5" would be cut to "pad5". "Num 5" arrives as
  // "num5" and gives "5" with the note, while "numlock" stays whole as a key name.
  if (n.size() > 6 && n.starts_with("numpad") && n.substr(6) != "lock") {
    n.remove_prefix(6);
    numpad = true;
  } else if (n.size() > 3 && n.starts_with("num") && n.substr(3) != "lock") {
    n.remove_prefix(3);
    numpad = true;
  }
  std::optional<Key> key;
  for (const Name& k : k_key_names)
    if (k.text == n) key = k.key;
  if (!key) key = key::parse(n);
  // The error shows the key part with its own case and blanks, not the squeezed form that was
  // looked up.
  if (!key) return fail(ForeignError::Kind::UnknownKey, written);
  ForeignChord out{Chord{mods, *key}, {}};
  if (numpad) out.notes.push_back(ReadNote::Numpad);
  return out;
}

ForeignKey ForeignKey::read(std::optional<std::string_view> context, std::string_view text, Flavor flavor) {
  ForeignKey k;
  if (auto r = read_foreign(text, flavor)) {
    k.chord = r->chord;
    k.notes = std::move(r->notes);
  } else {
    // A refused text still yields a key: the error takes the chord's place, and text and context
    // are filled in below either way.
    k.chord = std::unexpected(std::move(r.error()));
  }
  k.text = std::string(text);
  if (context) k.context = std::string(*context);
  return k;
}

ForeignEntry ForeignEntry::make(std::optional<std::string_view> area, std::span<const std::string_view> parts) {
  ForeignEntry e;
  if (area) e.area = std::string(*area);
  e.path.assign(parts.begin(), parts.end());
  return e;
}

namespace {

std::string joined(const ForeignEntry& e, std::string_view sep) {
  std::string out;
  bool first = true;
  // The flag, not an empty `out`, decides about the separator, so an empty area still counts as a
  // part: "" and "File" give " > File", while no area gives "File".
  if (e.area) out = *e.area, first = false;
  for (const std::string& p : e.path) {
    if (!first) out += sep;
    out += p;
    first = false;
  }
  return out;
}

}  // namespace

std::string ForeignEntry::item() const { return joined(*this, " > "); }
// U+001F keeps apart what `item` may blur: the path "A > B" and the path "A", "B" read alike there
// but have different keys here.
std::string ForeignEntry::remember_key() const { return joined(*this, "\x1F"); }

}  // namespace vt::keymap::import
