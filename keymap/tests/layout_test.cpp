// The keyboard-layout tracker: what it learns from typed letters and reports, and which chords a
// press resolves to, as rows over trackers in the states that matter (new, reported Latin or not,
// letters learned on a Latin and on a Cyrillic layout).
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "keymap/layout.h"

namespace vt::keymap {
namespace {

/// "" for none, else canonical chord texts joined by " | ".
std::string text_of(const std::vector<Chord>& list) {
  std::string out;
  for (const Chord& c : list) out += (out.empty() ? "" : " | ") + c.canonical();
  return out;
}

Mods mods_of(std::string_view m) {
  Mods out;
  for (char c : m) {
    if (c == 'c') out.cmd = true;
    if (c == 'k') out.ctrl = true;
    if (c == 'a') out.alt = true;
    if (c == 's') out.shift = true;
  }
  return out;
}

std::optional<Key> k(std::string_view name) {
  if (name.empty()) return std::nullopt;
  return *key::parse(name);
}

TEST(KeymapLayout, LearningAndLatinness) {
  Layout l;
  EXPECT_TRUE(l.counts_as_latin()) << "a new tracker knows nothing and counts as Latin";
  EXPECT_FALSE(l.learned_latin());
  struct Step {
    Key position;
    std::string_view mods;
    std::string_view typed;
    std::optional<bool> learned;  // after the step
    std::optional<char32_t> letter;  // of the position after the step
  };
  const Step steps[] = {
      {Key::A, "", "ф", false, U'ф'},
      {Key::A, "", "é", true, U'é'},
      // The micro sign and the ordinal indicators are alphabetic but say nothing; a digit neither.
      {Key::B, "", "µ", true, U'µ'},
      {Key::C, "", "ª", true, U'ª'},
      {Key::D, "", "1", true, U'1'},
      {Key::E, "", "Ж", false, U'ж'},  // stored lower-cased
      {Key::F, "s", "Q", true, U'q'},  // Shift may be held
      {Key::G, "c", "x", true, std::nullopt},
      {Key::G, "k", "x", true, std::nullopt},
      {Key::G, "a", "x", true, std::nullopt},
      {Key::G, "", "xy", true, std::nullopt},
      {Key::G, "", "", true, std::nullopt},
      {Key::H, "", "\x7f", true, std::nullopt},  // a control character is not stored
      {Key::I, "", "İ", true, U'i'},            // the first character of the full mapping
      {Key::Num1, "", "ж", true, std::nullopt},  // only letter positions are learned
  };
  for (const Step& s : steps) {
    l.observe(s.position, mods_of(s.mods), s.typed);
    EXPECT_EQ(l.learned_latin(), s.learned) << s.typed;
    EXPECT_EQ(l.letter(s.position), s.letter) << s.typed;
  }
  EXPECT_FALSE(l.letter(Key::Num1));
}

TEST(KeymapLayout, ReportsForgetLettersOnlyWhenTheyChange) {
  Layout l;
  l.observe(Key::A, {}, "ф");
  EXPECT_FALSE(l.counts_as_latin());
  l.set_latin(true);
  EXPECT_FALSE(l.letter(Key::A)) << "the first report differs from none";
  EXPECT_TRUE(l.counts_as_latin()) << "a report outranks what was learned";
  EXPECT_EQ(l.learned_latin(), false) << "a report leaves the learned value";
  l.observe(Key::A, {}, "q");
  l.set_latin(true);
  EXPECT_EQ(l.letter(Key::A), U'q') << "the same report twice keeps the letters";
  l.set_latin(false);
  EXPECT_FALSE(l.letter(Key::A));
  EXPECT_FALSE(l.counts_as_latin());
}

TEST(KeymapLayout, ResolveAndCandidates) {
  // Trackers: new; reported not Latin; Latin with "q" learned on A (AZERTY); not Latin by learning.
  Layout fresh;
  Layout reported_not_latin;
  reported_not_latin.set_latin(false);
  Layout azerty;
  azerty.observe(Key::A, {}, "q");
  Layout cyrillic;
  cyrillic.observe(Key::F, {}, "а");  // Cyrillic a on the F position (ЙЦУКЕН)
  struct Row {
    const Layout* layout;
    std::string_view mods;
    std::string_view key;
    std::string_view physical;
    std::optional<char32_t> latin;
    std::string_view resolved;
    std::string_view candidates;
  };
  const Row rows[] = {
      // The Latin letter of the position wins.
      {&fresh, "c", "Y", "Y", U'z', "Cmd+Z", "Cmd+Z"},
      {&fresh, "cs", "", "A", U'A', "Cmd+Shift+A", "Cmd+Shift+A"},
      // Not Latin: the key's own letter, else its position's.
      {&reported_not_latin, "c", "", "Q", std::nullopt, "Cmd+Q", "Cmd+Q"},
      {&reported_not_latin, "c", "K", "Q", std::nullopt, "Cmd+K", "Cmd+K"},
      {&cyrillic, "c", "", "F", std::nullopt, "Cmd+F", "Cmd+F"},
      {&cyrillic, "", "Slash", "Period", std::nullopt, "/", "/"},
      // Latin: the logical letter; AZERTY's A position types q.
      {&azerty, "c", "Q", "A", std::nullopt, "Cmd+Q", "Cmd+Q"},
      {&fresh, "c", "W", "Z", std::nullopt, "Cmd+W", "Cmd+W"},
      // Shift on a position known to type another letter: no chord.
      {&azerty, "s", "A", "A", std::nullopt, "", ""},
      {&azerty, "s", "", "A", std::nullopt, "", ""},
      {&azerty, "", "A", "A", std::nullopt, "A", "A"},
      {&azerty, "s", "Q", "A", std::nullopt, "Shift+Q", "Shift+Q"},
      // A letter key with a Latin character that is no letter: the character's key, or nothing.
      {&fresh, "c", "A", "A", U'1', "Cmd+1", "Cmd+1"},
      {&fresh, "c", "A", "A", U'é', "", ""},
      // Shift spent on the character it typed.
      {&fresh, "cs", "Questionmark", "Slash", std::nullopt, "Cmd+?", "Cmd+? | Cmd+Shift+/"},
      {&fresh, "s", "Questionmark", "Minus", std::nullopt, "?", "? | Shift+/"},  // German ß key
      {&fresh, "s", "Minus", "Minus", std::nullopt, "Shift+-", "Shift+-"},
      {&fresh, "s", "Equals", "Equals", std::nullopt, "Shift+=", "Shift+= | +"},
      {&fresh, "cs", "Plus", "Equals", std::nullopt, "Cmd++", "Cmd++ | Cmd+Shift+= | Cmd+="},
      {&fresh, "s", "Exclamationmark", "1", std::nullopt, "!", "! | Shift+1"},
      {&fresh, "cs", "Pipe", "Backslash", std::nullopt, "Cmd+|", "Cmd+| | Cmd+Shift+\\"},
      // Without a position, or on a shifted character's own key, only a shifted character spends it.
      {&fresh, "s", "Colon", "", std::nullopt, ":", ": | Shift+;"},
      {&fresh, "s", "Semicolon", "", std::nullopt, "Shift+;", "Shift+;"},
      {&fresh, "s", "Period", "Colon", std::nullopt, "Shift+.", "Shift+."},
      {&fresh, "s", "Colon", "Colon", std::nullopt, ":", ": | Shift+;"},
      // A punctuation key on a digit position (AZERTY's digit row) offers the digit too.
      {&fresh, "c", "Minus", "6", std::nullopt, "Cmd+-", "Cmd+- | Cmd+6"},
      {&fresh, "", "", "", std::nullopt, "", ""},
      {&fresh, "c", "F5", "F5", std::nullopt, "Cmd+F5", "Cmd+F5"},
  };
  for (const Row& r : rows) {
    KeyInput in;
    in.mods = mods_of(r.mods);
    in.key = k(r.key);
    in.physical = k(r.physical);
    in.latin = r.latin;
    const std::string label = fmt::format("{} {} {} {}", r.mods, r.key, r.physical, r.latin ? "latin" : "");
    const std::optional<Chord> c = r.layout->resolve(in);
    EXPECT_EQ(c ? c->canonical() : "", r.resolved) << label;
    EXPECT_EQ(text_of(r.layout->candidates(in)), r.candidates) << label;
  }
}

TEST(KeymapLayout, LatinLetterRanges) {
  struct Row {
    char32_t c;
    bool latin;
  };
  const Row rows[] = {{U'a', true},      {U'Z', true},      {U'@', false},   {0xBF, false}, {0xC0, true},
                      {0x24F, true},     {0x250, false},    {0x1DFF, false}, {0x1E00, true}, {0x1EFF, true},
                      {0x1F00, false},   {U'ф', false},     {U'[', false},   {U'`', false}};
  for (const Row& r : rows) EXPECT_EQ(is_latin_letter(r.c), r.latin) << std::uint32_t(r.c);
}

// Over any tracker and press: the candidates start with the resolved chord, hold no repeat, and are
// empty exactly when nothing resolves; an alternative only drops Shift, adds it back, swaps "+" and
// "=" or takes the position's digit, and never changes the other modifiers.
RC_GTEST_PROP(KeymapLayoutProperty, CandidatesStartWithTheResolvedChord, ()) {
  const auto key_gen = rc::gen::map(rc::gen::inRange<std::size_t>(0, k_key_count + 1), [](std::size_t i) {
    return i == k_key_count ? std::optional<Key>() : std::optional<Key>(key::at(i));
  });
  Layout l;
  const auto learned = *rc::gen::container<std::vector<std::pair<std::size_t, char32_t>>>(
      rc::gen::pair(rc::gen::inRange<std::size_t>(0, 26),
                    rc::gen::element<char32_t>(U'a', U'q', U'z', U'ф', U'é', U'1', U'Q', U'ж')));
  for (const auto& [position, c] : learned) l.observe(key::at(position), {}, std::u32string(1, c));
  if (const int report = *rc::gen::inRange(0, 3); report < 2) l.set_latin(report == 1);
  KeyInput in;
  in.mods = Mods::from_bits(*rc::gen::inRange(0u, 16u));
  in.key = *key_gen;
  in.physical = *key_gen;
  if (*rc::gen::arbitrary<bool>()) in.latin = *rc::gen::element<char32_t>(U'a', U'z', U'1', U'é', U'-', U'ф');
  const std::optional<Chord> resolved = l.resolve(in);
  const std::vector<Chord> list = l.candidates(in);
  RC_ASSERT(list.empty() == !resolved.has_value());
  if (!resolved) return;
  RC_ASSERT(list.front() == *resolved);
  for (std::size_t i = 0; i < list.size(); ++i) {
    for (std::size_t j = i + 1; j < list.size(); ++j) RC_ASSERT(list[i] != list[j]);
    RC_ASSERT(list[i].mods.cmd == in.mods.cmd);
    RC_ASSERT(list[i].mods.ctrl == in.mods.ctrl);
    RC_ASSERT(list[i].mods.alt == in.mods.alt);
    if (!in.mods.shift) RC_ASSERT(!list[i].mods.shift);
  }
  RC_ASSERT(list.size() <= 4u);
}

}  // namespace
}  // namespace vt::keymap
