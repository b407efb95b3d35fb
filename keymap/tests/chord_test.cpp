/*
 * Pins the text forms of shortcuts, from single key names through chords to double-press triggers
 * and scoped bindings. Hand-written tables fix the edge cases and the exact error values, while
 * `all_triggers` feeds sweeps over the whole value space that check reading back, folding,
 * ordering, packing and hashing. The tests share only constants and small builders, so they can
 * run in any order.
 */
#include "keymap/chord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <unordered_set>
#include <variant>
#include <vector>

#include "keymap/binding.h"
#include "keymap/text.h"

namespace vt::keymap {
namespace {

using Kind = ParseError::Kind;

constexpr Platform k_platforms[] = {Platform::Mac, Platform::Windows, Platform::Linux};

// Every key with each of the 16 modifier sets, pressed once and twice. The key is the outermost
// loop although modifiers weigh more in the sort order, so the list is not sorted: Shift+A comes
// out before plain B. `PackedOrderIsFieldOrder` therefore has real sorting to do.
std::vector<Trigger> all_triggers() {
  std::vector<Trigger> all;
  for (std::size_t k = 0; k < k_key_count; ++k)
    for (unsigned m = 0; m < 16; ++m)
      for (bool twice : {false, true}) all.emplace_back(Chord{Mods::from_bits(m), key::at(k)}, twice);
  return all;
}

Chord chord(unsigned mods_bits, Key k) { return {Mods::from_bits(mods_bits), k}; }
// Bit weights that must match the layout `Mods::from_bits` reads; they combine with `|`, so cmd |
// shift is 9. The weights also mirror the sort order, in which Cmd counts most and Shift least.
constexpr unsigned cmd = 8, ctrl = 4, alt = 2, shift = 1;

TEST(KeyTable, NamesAndSymbolsAsListed) {
  struct Row {
    Key key;
    std::string_view name, second, mac, text;
  };
  // Letters, digits and function keys are sampled at both ends of their runs; the other keys are
  // listed in full. `name` is the spelling canonical texts use, `second` the spelled-out form of
  // digits and punctuation, and `mac` and `text` are the display forms. Page Up and Page Down have
  // a blank in both display forms but not in the name, which matters for double presses below.
  const Row rows[] = {
      {Key::A, "A", "A", "A", "A"},
      {Key::Z, "Z", "Z", "Z", "Z"},
      {Key::Num0, "0", "Num0", "0", "0"},
      {Key::Num9, "9", "Num9", "9", "9"},
      {Key::F1, "F1", "F1", "F1", "F1"},
      {Key::F35, "F35", "F35", "F35", "F35"},
      {Key::Escape, "Escape", "Escape", "\u238B", "Escape"},
      {Key::Tab, "Tab", "Tab", "\u21E5", "Tab"},
      {Key::Backspace, "Backspace", "Backspace", "\u232B", "Backspace"},
      {Key::Enter, "Enter", "Enter", "\u23CE", "Enter"},
      {Key::Space, "Space", "Space", "Space", "Space"},
      {Key::Insert, "Insert", "Insert", "Insert", "Insert"},
      {Key::Delete, "Delete", "Delete", "\u2326", "Delete"},
      {Key::Home, "Home", "Home", "Home", "Home"},
      {Key::End, "End", "End", "End", "End"},
      {Key::PageUp, "PageUp", "PageUp", "Page Up", "Page Up"},
      {Key::PageDown, "PageDown", "PageDown", "Page Down", "Page Down"},
      {Key::Up, "Up", "Up", "\u2191", "Up"},
      {Key::Down, "Down", "Down", "\u2193", "Down"},
      {Key::Left, "Left", "Left", "\u2190", "Left"},
      {Key::Right, "Right", "Right", "\u2192", "Right"},
      {Key::Minus, "-", "Minus", "-", "-"},
      {Key::Equals, "=", "Equals", "=", "="},
      {Key::Plus, "+", "Plus", "+", "+"},
      {Key::OpenBracket, "[", "OpenBracket", "[", "["},
      {Key::CloseBracket, "]", "CloseBracket", "]", "]"},
      {Key::Backslash, "\\", "Backslash", "\\", "\\"},
      {Key::Semicolon, ";", "Semicolon", ";", ";"},
      {Key::Quote, "'", "Quote", "'", "'"},
      {Key::Backtick, "`", "Backtick", "`", "`"},
      {Key::Comma, ",", "Comma", ",", ","},
      {Key::Period, ".", "Period", ".", "."},
      {Key::Slash, "/", "Slash", "/", "/"},
      {Key::Colon, ":", "Colon", ":", ":"},
      {Key::Pipe, "|", "Pipe", "|", "|"},
      {Key::Questionmark, "?", "Questionmark", "?", "?"},
      {Key::Exclamationmark, "!", "Exclamationmark", "!", "!"},
      {Key::OpenCurlyBracket, "{", "OpenCurlyBracket", "{", "{"},
      {Key::CloseCurlyBracket, "}", "CloseCurlyBracket", "}", "}"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(key::name(r.key), r.name);
    EXPECT_EQ(key::second_name(r.key), r.second);
    EXPECT_EQ(key::mac_symbol(r.key), r.mac);
    EXPECT_EQ(key::text_name(r.key), r.text);
  }
  // The first index of each run after the letters: 26 letters, 10 digits from 26, 35 function keys
  // from 36, 15 named keys from 71 and 18 punctuation keys from 86, which ends the table at 104.
  EXPECT_EQ(key::index(Key::Num0), 26u);
  EXPECT_EQ(key::index(Key::F1), 36u);
  EXPECT_EQ(key::index(Key::Escape), 71u);
  EXPECT_EQ(key::index(Key::Minus), 86u);
  // Every name reads back as its own key, and no two keys share a name.
  std::set<std::string> names;
  for (std::size_t i = 0; i < k_key_count; ++i) {
    const Key k = key::at(i);
    EXPECT_EQ(key::parse(key::name(k)), k) << i;
    EXPECT_EQ(key::parse(key::second_name(k)), k) << i;
    // Lowered first because `key::parse` ignores ASCII letter case, so two names that differ only
    // in case would clash as well.
    names.insert(text::ascii_lowered(key::name(k)));
    if (key::second_name(k) != key::name(k)) names.insert(text::ascii_lowered(key::second_name(k)));
  }
  // 104 names, plus the differing second names of 10 digits and 18 punctuation keys, make 132. A
  // name shared by two keys would leave the set smaller.
  EXPECT_EQ(names.size(), 104u + 10u + 18u);
}

// The key reader takes a whole name and trims nothing, so " A" fails here although the chord
// reader accepts blanks around a key. Aliases and symbols are accepted for reading only;
// `key::name` gives back one fixed spelling, so "esc" reads as a key that is written "Escape".
TEST(KeyParse, NamesAliasesAndCase) {
  const std::pair<std::string_view, std::optional<Key>> cases[] = {
      {"Num5", Key::Num5}, {"num5", Key::Num5}, {"5", Key::Num5},
      {"Minus", Key::Minus}, {"\u2212", Key::Minus}, {"-", Key::Minus},
      {"page up", Key::PageUp}, {"PGUP", Key::PageUp}, {"PageUp", Key::PageUp}, {"pgdn", Key::PageDown},
      {"page down", Key::PageDown}, {"F35", Key::F35}, {"F36", std::nullopt}, {"f1", Key::F1},
      {"esc", Key::Escape}, {"\u238B", Key::Escape}, {"return", Key::Enter}, {"\u23CE", Key::Enter},
      {"\u21A9", Key::Enter}, {"del", Key::Delete}, {"\u2326", Key::Delete}, {"\u232B", Key::Backspace},
      {"\u21E5", Key::Tab}, {"ArrowUp", Key::Up}, {"arrowdown", Key::Down}, {"ARROWLEFT", Key::Left},
      {"arrowright", Key::Right}, {"\u2191", Key::Up}, {"\u2193", Key::Down}, {"\u2190", Key::Left},
      {"\u2192", Key::Right}, {"spacebar", Key::Space}, {"ins", Key::Insert}, {"equal", Key::Equals},
      {"grave", Key::Backtick}, {"backquote", Key::Backtick}, {"apostrophe", Key::Quote},
      {"a", Key::A}, {"plus", Key::Plus}, {"questionmark", Key::Questionmark},
      // Not trimmed, and letter case of other scripts is not folded.
      {" A", std::nullopt}, {"A ", std::nullopt}, {"", std::nullopt}, {"PageUp ", std::nullopt},
      {"\u00E9", std::nullopt}, {"Num10", std::nullopt}, {"F0", std::nullopt}, {"pageup", Key::PageUp},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(key::parse(text), want) << text;
}

// Stricter than `key::parse`: the minus sign U+2212 and the key symbol U+23CE read as names there
// but give no key here, and neither do a blank or a tab.
TEST(KeyFromChar, OneCharacterKeysOnly) {
  const std::pair<char32_t, std::optional<Key>> cases[] = {
      {U'a', Key::A}, {U'A', Key::A}, {U'z', Key::Z}, {U'+', Key::Plus}, {U'5', Key::Num5},
      {U'0', Key::Num0}, {U'-', Key::Minus}, {U'\\', Key::Backslash}, {U'}', Key::CloseCurlyBracket},
      {U'`', Key::Backtick}, {U'\'', Key::Quote}, {U'|', Key::Pipe},
      {U'\u00E9', std::nullopt}, {U' ', std::nullopt}, {U'\t', std::nullopt}, {U'\u2212', std::nullopt},
      {U'@', std::nullopt}, {U'~', std::nullopt}, {0, std::nullopt}, {U'\u23CE', std::nullopt}};
  for (const auto& [c, want] : cases) EXPECT_EQ(key::from_char(c), want) << unsigned(c);
  // Every letter, digit and punctuation key comes from its one character; no other key does.
  std::size_t reachable = 0;
  // The range runs past the arrows and key symbols used above (U+2190 to U+23CE), so the count
  // below would show it if one of them started to give a key.
  for (char32_t c = 0; c < 0x3000; ++c)
    if (const auto k = key::from_char(c)) {
      ++reachable;
      EXPECT_EQ(key::name(*k).size(), 1u);
    }
  // Letters count twice, once for each case: 52 + 10 digits + 18 punctuation keys = 80.
  EXPECT_EQ(reachable, 26u * 2 + 10 + 18);
}

// Toolkit names must match exactly, letter case included: "escape", "Up" and "Num5" give no key
// although `key::parse` takes all three. The number of a function key must be whole, from 1 to 35
// and without a leading zero, so "F01" and "F3x" fail, while "F" alone is the letter.
TEST(KeyFromToolkit, ToolkitNamesMapToKeysOfTheSameMeaning) {
  const std::pair<std::string_view, std::optional<Key>> cases[] = {
      {"A", Key::A}, {"Z", Key::Z}, {"0", Key::Num0}, {"9", Key::Num9}, {"F1", Key::F1}, {"F20", Key::F20},
      {"F35", Key::F35}, {"ArrowUp", Key::Up}, {"ArrowDown", Key::Down}, {"ArrowLeft", Key::Left},
      {"ArrowRight", Key::Right}, {"Escape", Key::Escape}, {"Tab", Key::Tab}, {"Backspace", Key::Backspace},
      {"Enter", Key::Enter}, {"Space", Key::Space}, {"Insert", Key::Insert}, {"Delete", Key::Delete},
      {"Home", Key::Home}, {"End", Key::End}, {"PageUp", Key::PageUp}, {"PageDown", Key::PageDown},
      {"Colon", Key::Colon}, {"Comma", Key::Comma}, {"Backslash", Key::Backslash}, {"Slash", Key::Slash},
      {"Pipe", Key::Pipe}, {"Questionmark", Key::Questionmark}, {"Exclamationmark", Key::Exclamationmark},
      {"OpenBracket", Key::OpenBracket}, {"CloseBracket", Key::CloseBracket},
      {"OpenCurlyBracket", Key::OpenCurlyBracket}, {"CloseCurlyBracket", Key::CloseCurlyBracket},
      {"Backtick", Key::Backtick}, {"Minus", Key::Minus}, {"Period", Key::Period}, {"Plus", Key::Plus},
      {"Equals", Key::Equals}, {"Semicolon", Key::Semicolon}, {"Quote", Key::Quote},
      // The toolkit's other keys, and spellings that are not the toolkit's.
      {"Copy", std::nullopt}, {"Cut", std::nullopt}, {"Paste", std::nullopt}, {"ShiftLeft", std::nullopt},
      {"CapsLock", std::nullopt}, {"F36", std::nullopt}, {"F0", std::nullopt}, {"F01", std::nullopt},
      {"F3x", std::nullopt}, {"a", std::nullopt}, {"Up", std::nullopt}, {"-", std::nullopt},
      {"Num5", std::nullopt}, {"escape", std::nullopt}, {"", std::nullopt}, {"F", Key::F}};
  for (const auto& [name, want] : cases) EXPECT_EQ(key::from_toolkit(name), want) << name;
}

// Holds either the expected chord or the expected error. The error is compared with its quoted
// fragment, so a case also pins which piece of the text gets the blame.
struct ChordCase {
  std::string_view text;
  std::variant<Chord, ParseError> want;
};

TEST(ChordParse, EdgeCases) {
  // The limit applies before trimming: 60 blanks and the five bytes of "Cmd+K" are refused
  // although the trimmed text is short. For the same reason 65 blanks are TooLong, not Empty.
  const std::string long_blank = std::string(60, ' ') + "Cmd+K";  // 65 bytes
  const std::string at_limit = std::string(59, ' ') + "Cmd+K";    // 64 bytes
  const std::string blanks(65, ' ');
  // A final "+" is the Plus key only where a key is due: "Cmd++" is Cmd and Plus, but "Cmd+" has
  // no key. A modifier symbol needs no separator, so U+2318 followed by "+" already means Cmd and
  // Plus. Symbols must touch what follows; after a blank, U+21E7 and "K" are read together as an
  // unknown key. What stands before the last separator must be modifiers, which is why "Cmd+K+J"
  // blames "K". A fragment keeps the spelling of the input, even for ill-formed bytes.
  const ChordCase cases[] = {
      {"cmd+alt+delete", chord(cmd | alt, Key::Delete)},
      {"Cmd+Alt+Delete", chord(cmd | alt, Key::Delete)},
      {" Cmd + Alt + Delete ", chord(cmd | alt, Key::Delete)},
      {"Ctrl+Cmd+K", chord(cmd | ctrl, Key::K)},
      {"Cmd++", chord(cmd, Key::Plus)},
      {"+", chord(0, Key::Plus)},
      {"++", ParseError{Kind::NoKey}},
      {"Cmd+", ParseError{Kind::NoKey}},
      {"Cmd+ +", ParseError{Kind::NoKey}},
      {"Cmd+ +K", ParseError{Kind::UnknownModifier, ""}},
      {"\u2318\u21E7K", chord(cmd | shift, Key::K)},
      {"\u2318Shift+K", chord(cmd | shift, Key::K)},
      {"Cmd+\u21E7+K", chord(cmd | shift, Key::K)},
      {"\u2318+K", chord(cmd, Key::K)},
      {"\u2318+", chord(cmd, Key::Plus)},
      {"\u2318++", chord(cmd, Key::Plus)},
      {"\u2318\u2318K", ParseError{Kind::DuplicateModifier, "\u2318"}},
      {"\u2318 \u21E7K", ParseError{Kind::UnknownKey, "\u21E7K"}},
      {"\u2318", ParseError{Kind::NoKey}},
      {"\u2318 ", ParseError{Kind::NoKey}},
      {"\u2303\u2325\u21E7\u2318K", chord(cmd | ctrl | alt | shift, Key::K)},
      {"shift+CMD+k", chord(cmd | shift, Key::K)},
      {"Shift", ParseError{Kind::NoKey}},
      {"Ctrl+Shift", ParseError{Kind::NoKey}},
      {"Cmd+\u2318", ParseError{Kind::DuplicateModifier, "\u2318"}},
      {"Shift+\u2318", ParseError{Kind::NoKey}},
      {"Hyper+K", ParseError{Kind::UnknownModifier, "Hyper"}},
      {"Cmd+Foo", ParseError{Kind::UnknownKey, "Foo"}},
      {"Cmd+command+K", ParseError{Kind::DuplicateModifier, "command"}},
      {"Meta+Super+K", ParseError{Kind::DuplicateModifier, "Super"}},
      {"mod+control+ctl+K", ParseError{Kind::DuplicateModifier, "ctl"}},
      {"opt+Option+K", ParseError{Kind::DuplicateModifier, "Option"}},
      {"Cmd+K+J", ParseError{Kind::UnknownModifier, "K"}},
      {"Alt+page down", chord(alt, Key::PageDown)},
      {"Cmd+ Shift +\u3000k", chord(cmd | shift, Key::K)},
      {"Cmd+\u2212", chord(cmd, Key::Minus)},
      {"\u2212+K", ParseError{Kind::UnknownModifier, "\u2212"}},
      {"Cmd+K Cmd+K", ParseError{Kind::UnknownModifier, "K Cmd"}},
      {"", ParseError{Kind::Empty}},
      {"   ", ParseError{Kind::Empty}},
      {"\u3000\t", ParseError{Kind::Empty}},
      {long_blank, ParseError{Kind::TooLong}},
      {blanks, ParseError{Kind::TooLong}},
      {at_limit, chord(cmd, Key::K)},
      {"\xFF", ParseError{Kind::UnknownKey, "\xFF"}},
      {"Cmd+\xE2\x8C", ParseError{Kind::UnknownKey, "\xE2\x8C"}},
  };
  for (const ChordCase& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = Chord::parse(c.text);
    if (const auto* want = std::get_if<Chord>(&c.want)) {
      // The next line reads the value, which exists only on success. A failed ASSERT leaves the
      // whole test function, so the cases after it are not tried.
      ASSERT_TRUE(got) << got.error().message();
      EXPECT_EQ(*got, *want) << got->canonical();
    } else {
      ASSERT_FALSE(got) << got->canonical();
      EXPECT_EQ(got.error(), std::get<ParseError>(c.want)) << got.error().message();
    }
  }
}

// The formatter must give the same text as `message`. The limit of 64 bytes is spelled out in one
// text, so a change of the limit has to reach this table as well as the lengths built in the parse
// tests.
TEST(ParseError, Texts) {
  const std::pair<ParseError, std::string_view> cases[] = {
      {{Kind::Empty}, "empty shortcut"},
      {{Kind::TooLong}, "shortcut longer than 64 bytes"},
      {{Kind::NoKey}, "shortcut has no key"},
      {{Kind::UnknownKey, "Foo"}, "unknown key `Foo`"},
      {{Kind::UnknownModifier, "Hyper"}, "unknown modifier `Hyper`"},
      {{Kind::DuplicateModifier, "\u2318"}, "modifier `\u2318` given twice"},
      {{Kind::Sequence}, "key sequences are not supported"},
  };
  for (const auto& [error, text] : cases) {
    EXPECT_EQ(error.message(), text);
    EXPECT_EQ(fmt::format("{}", error), text);
  }
}

TEST(TriggerParse, OnceTwiceAndSequences) {
  struct Case {
    std::string_view text;
    std::variant<Trigger, ParseError> want;
  };
  // The length limit covers the whole trigger text, not each half. 32 + 1 + 31 = 64 bytes get
  // through and fail on the first word as a key name; one more byte gives TooLong before any key
  // is looked at.
  const std::string words_64 = std::string(32, 'K') + " " + std::string(31, 'K');
  const std::string words_65 = std::string(32, 'K') + " " + std::string(32, 'K');
  // Exactly two words that read as equal chords make a double press; they are compared as chords,
  // so "Cmd+K  cmd+k" counts. Two readable but different chords give Sequence, and otherwise the
  // first bad half is reported. "Page Up" is two words yet one key name, so it stays a single
  // press. Three or more words are read as one chord: "Cmd+K Cmd+K Cmd+K" splits at the plus signs
  // and blames "K Cmd".
  const Case cases[] = {
      {"Cmd+K", Trigger(chord(cmd, Key::K))},
      {"Cmd+K Cmd+K", Trigger(chord(cmd, Key::K), true)},
      {"Cmd+K  cmd+k", Trigger(chord(cmd, Key::K), true)},
      {" \u2318K\u3000Cmd+K ", Trigger(chord(cmd, Key::K), true)},
      {"+ +", Trigger(chord(0, Key::Plus), true)},
      {"Cmd+K Cmd+J", ParseError{Kind::Sequence}},
      {"Cmd+K Cmd+K Cmd+K", ParseError{Kind::UnknownModifier, "K Cmd"}},
      {"Cmd+K Foo", ParseError{Kind::UnknownKey, "Foo"}},
      {"Foo Cmd+K", ParseError{Kind::UnknownKey, "Foo"}},
      {"Cmd+Foo Bar", ParseError{Kind::UnknownKey, "Foo"}},
      {"Shift Shift", ParseError{Kind::NoKey}},
      {"Page Up", Trigger(chord(0, Key::PageUp))},
      {"Page Up Page Up", ParseError{Kind::UnknownKey, "Page Up Page Up"}},
      {"", ParseError{Kind::Empty}},
      {words_64, ParseError{Kind::UnknownKey, std::string(32, 'K')}},
      {words_65, ParseError{Kind::TooLong}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = Trigger::parse(c.text);
    if (const auto* want = std::get_if<Trigger>(&c.want)) {
      ASSERT_TRUE(got) << got.error().message();
      EXPECT_EQ(*got, *want) << got->canonical();
    } else {
      ASSERT_FALSE(got) << got->canonical();
      EXPECT_EQ(got.error(), std::get<ParseError>(c.want)) << got.error().message();
    }
  }
}

TEST(TriggerText, CanonicalAndDisplayForms) {
  struct Case {
    Trigger trigger;
    std::string_view canonical, mac, other;
  };
  const Case cases[] = {
      {Trigger(chord(cmd | ctrl | alt | shift, Key::K)), "Cmd+Ctrl+Alt+Shift+K", "\u2303\u2325\u21E7\u2318K", "Ctrl+Alt+Shift+K"},
      {Trigger(chord(cmd | ctrl, Key::K)), "Cmd+Ctrl+K", "\u2303\u2318K", "Ctrl+K"},
      {Trigger(chord(cmd, Key::Plus)), "Cmd++", "\u2318+", "Ctrl++"},
      {Trigger(chord(alt, Key::PageDown)), "Alt+PageDown", "\u2325Page Down", "Alt+Page Down"},
      {Trigger(chord(cmd, Key::PageDown)), "Cmd+PageDown", "\u2318Page Down", "Ctrl+Page Down"},
      {Trigger(chord(cmd | shift, Key::PageUp)), "Cmd+Shift+PageUp", "\u21E7\u2318Page Up", "Ctrl+Shift+Page Up"},
      {Trigger(chord(cmd, Key::Enter)), "Cmd+Enter", "\u2318\u23CE", "Ctrl+Enter"},
      {Trigger(chord(cmd, Key::Backspace)), "Cmd+Backspace", "\u2318\u232B", "Ctrl+Backspace"},
      {Trigger(chord(cmd | shift, Key::S)), "Cmd+Shift+S", "\u21E7\u2318S", "Ctrl+Shift+S"},
      {Trigger(chord(cmd, Key::K), true), "Cmd+K Cmd+K", "\u2318K \u2318K", "Ctrl+K Ctrl+K"},
      {Trigger(chord(0, Key::Space)), "Space", "Space", "Space"},
      {Trigger(chord(ctrl, Key::Num0)), "Ctrl+0", "\u23030", "Ctrl+0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.canonical);
    EXPECT_EQ(c.trigger.canonical(), c.canonical);
    // Formatting gives the canonical text, which reads back exactly, and not a display form, which
    // depends on the platform.
    EXPECT_EQ(fmt::format("{}", c.trigger), c.canonical);
    EXPECT_EQ(c.trigger.display(Platform::Mac), c.mac);
    EXPECT_EQ(c.trigger.display(Platform::Windows), c.other);
    EXPECT_EQ(c.trigger.display(Platform::Linux), c.other);
  }
}

TEST(Fold, CtrlBecomesCmdOffTheMac) {
  const Chord c = chord(ctrl | alt, Key::S);
  EXPECT_EQ(c.folded(Platform::Mac), c);
  EXPECT_EQ(c.folded(Platform::Windows), chord(cmd | alt, Key::S));
  EXPECT_EQ(c.folded(Platform::Linux), chord(cmd | alt, Key::S));
  // Folding merges the two modifiers: Ctrl is cleared, not kept beside Cmd, so off the Mac a
  // folded chord with both equals the one with Cmd alone.
  EXPECT_EQ(chord(cmd | ctrl, Key::S).folded(Platform::Linux), chord(cmd, Key::S));
  EXPECT_EQ(Trigger(c, true).folded(Platform::Linux), Trigger(chord(cmd | alt, Key::S), true));
  // Holds only in a build for Linux, which is what this test expects.
  EXPECT_EQ(k_build_platform, Platform::Linux);
}

// Every trigger on every platform: the canonical text reads back exactly, the display text reads
// back to the same trigger once folded (off the Mac, "Ctrl+" stands for Cmd and Ctrl alike), and the
// binding text reads back with and without a scope. A double press of Page Up or Page Down shows a
// blank inside each half, so its display text reads as four words and is refused: display texts are
// only shown, never stored.
TEST(TriggerRoundTrip, EveryTriggerOnEveryPlatform) {
  const auto all = all_triggers();
  ASSERT_EQ(all.size(), k_trigger_count);
  // 104 keys x 16 modifier sets x 2 presses. The literal catches a change in the number of keys,
  // which the constant in the line above would simply follow.
  ASSERT_EQ(all.size(), 3328u);
  const Scope app = Scope::app();
  const Scope text_scope = *Scope::make("Text");
  const Scope spaced = *Scope::make("Swatches panel");
  for (const Trigger t : all) {
    const std::string canonical = t.canonical();
    const auto back = Trigger::parse(canonical);
    ASSERT_TRUE(back) << canonical << ": " << back.error().message();
    ASSERT_EQ(*back, t) << canonical;
    // Canonical texts have to fit the reader's own limit. The longest is a double press of
    // Backspace with four modifiers: 19 bytes of modifiers and 9 of name, twice, with a blank
    // between, make 57.
    ASSERT_LE(canonical.size(), 64u);

    const Binding plain(t);
    ASSERT_EQ(plain.text(app), canonical);
    ASSERT_EQ(Binding::parse(plain.text(app)), plain) << canonical;
    // The second name contains a blank, which shows that blanks in a scope name do not disturb the
    // split from the trigger.
    for (const Scope& s : {text_scope, spaced}) {
      const Binding scoped = Binding::in_scope(t, s);
      const std::string bt = scoped.text(app);
      ASSERT_EQ(bt, s.name() + ": " + canonical);
      ASSERT_EQ(Binding::parse(bt), scoped) << bt;
      // A scope equal to the command's own is left out of the text. Such a text reads back as a
      // binding without a scope, which is not equal to `scoped`, so only the text is compared
      // here.
      ASSERT_EQ(scoped.text(s), canonical);
    }
  }
  for (const Platform p : k_platforms) {
    std::size_t refused = 0;
    for (const Trigger t : all) {
      const std::string shown = t.display(p);
      const auto back = Trigger::parse(shown);
      // Only the double press is refused; a single "Page Up" or "Page Down" reads back and goes
      // through the checks below.
      if (t.twice() && (t.key() == Key::PageUp || t.key() == Key::PageDown)) {
        ASSERT_FALSE(back) << shown;
        ++refused;
        continue;
      }
      ASSERT_TRUE(back) << shown << ": " << back.error().message();
      // Both sides are folded because the shown text may have lost a modifier. On Linux,
      // Cmd+Ctrl+K shows as "Ctrl+K", which reads as Ctrl+K and folds to Cmd+K, just as the
      // original does.
      ASSERT_EQ(back->folded(p), t.folded(p)) << shown;
      // The Mac form has a separate symbol for each modifier, so there the trigger must come back
      // exactly, without folding.
      if (p == Platform::Mac) {
        ASSERT_EQ(*back, t) << shown;
      }
    }
    // Two keys with 16 modifier sets each: 32 refusals on every platform.
    EXPECT_EQ(refused, 2u * 16u) << int(p);
  }
}

TEST(TriggerOrder, PackedOrderIsFieldOrder) {
  auto all = all_triggers();
  std::sort(all.begin(), all.end());
  // Spells out the order the packed value must follow: modifiers from Cmd down to Shift, then the
  // key's index, then once before twice. In a tuple false sorts before true, so a missing modifier
  // comes first.
  auto fields = [](Trigger t) {
    const Mods m = t.mods();
    return std::tuple(m.cmd, m.ctrl, m.alt, m.shift, key::index(t.key()), t.twice());
  };
  // The list was sorted by the trigger's own comparison, so strictly rising fields between
  // neighbours prove that both orders agree. Strictness also rules out two triggers that pack to
  // the same value.
  for (std::size_t i = 1; i < all.size(); ++i) ASSERT_LT(fields(all[i - 1]), fields(all[i])) << all[i].canonical();
  // The chord's own comparison agrees, and packing keeps every field.
  for (const Trigger t : all) {
    ASSERT_EQ(Trigger(t.chord(), t.twice()), t);
    ASSERT_EQ(Trigger(t.chord()).chord(), t.chord());
  }
  // A heavier modifier outweighs the lighter ones together and the key as well: Alt+Shift+Z has
  // weight 3 and sorts before Ctrl+A with weight 4.
  EXPECT_LT(chord(0, Key::Z), chord(shift, Key::A));
  EXPECT_LT(chord(shift, Key::Z), chord(alt, Key::A));
  EXPECT_LT(chord(alt | shift, Key::Z), chord(ctrl, Key::A));
  EXPECT_LT(chord(ctrl | alt | shift, Key::Z), chord(cmd, Key::A));
  // The second press weighs least, so a double press of A falls between A and B.
  EXPECT_LT(Trigger(chord(0, Key::A)), Trigger(chord(0, Key::A), true));
  EXPECT_LT(Trigger(chord(0, Key::A), true), Trigger(chord(0, Key::B)));
  // A key index below 128 needs 7 bits, the modifiers 4 and the double press 1: 12 bits, which fit
  // in two bytes.
  static_assert(sizeof(Trigger) == 2);
  // Distinct triggers hash apart.
  std::unordered_set<std::size_t> hashes;
  // Stricter than a hash has to be, since unordered containers cope with collisions: here 3328
  // triggers must give 3328 different values.
  for (const Trigger t : all) hashes.insert(std::hash<Trigger>{}(t));
  EXPECT_EQ(hashes.size(), all.size());
}

}  // namespace
}  // namespace vt::keymap
