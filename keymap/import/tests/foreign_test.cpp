// Foreign notation: one table of texts and what they read as (the chord's canonical text with its
// notes) or the exact message of the refusal, read as a PC and as a Mac set.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/tests/alloc_counts.h"
#include "keymap/import/foreign.h"
#include "keymap/text.h"

namespace vt::keymap::import {
namespace {

/// "Cmd+Shift+K", "5 (numpad)" or the error's message.
std::string reading(std::string_view text, Flavor flavor) {
  // Folds success and refusal into one string, so a table row can expect either without saying
  // which.
  const auto r = read_foreign(text, flavor);
  if (!r) return r.error().message();
  std::string out = r->chord.canonical();
  // Notes follow the chord in the order they were recorded, each in its own brackets.
  for (const ReadNote n : r->notes) out += fmt::format(" ({})", to_string(n));
  return out;
}

// One text with its expected reading for each flavour; the Mac column is filled in only where the
// two differ, which in this table means rows with Control.
struct Row {
  std::string_view text;
  std::string_view pc;
  /// Empty: as on a PC.
  std::string_view mac = {};
};

TEST(ReadForeign, Table) {
  // 58 spaces and the 6 characters of "Ctrl+K" make exactly 64 bytes, the longest text still read.
  const std::string exactly_64 = std::string(58, ' ') + "Ctrl+K";
  // Blank but one byte too long: the row expects the length message and not "empty shortcut", so
  // the length must be checked before blanks are trimmed.
  const std::string spaces_65(65, ' ');
  // 59 + 6 = 65 bytes, refused although the text would be short enough once trimmed.
  const std::string long_65 = std::string(59, ' ') + "Ctrl+K";
  // A separator character can also be the key: in "Ctrl++" the first plus separates and the second
  // is the key, giving "Cmd++" on a PC and "Ctrl++" on a Mac. Refusals quote the offending part as
  // it was written, so "WINDOWS" and "meta" keep their case.
  const std::vector<Row> rows = {
      // Words and symbols, any case, any separator.
      {"Cmd+Shift+K", "Cmd+Shift+K"},
      {"\u21E7\u2318K", "Cmd+Shift+K"},
      {"cmd-shift-k", "Cmd+Shift+K"},
      {"CMD + SHIFT + K", "Cmd+Shift+K"},
      {"\u2318 + \u21E7 + K", "Cmd+Shift+K"},
      {"Command Shift K", "Cmd+Shift+K"},
      {"Ctrl - K", "Cmd+K", "Ctrl+K"},
      {"Option+Alt+Shift+Shift+F5", "Alt+Shift+F5"},
      {"Opt+X", "Alt+X"},
      // Control follows the flavour, in words and as the symbol.
      {"Control+X", "Cmd+X", "Ctrl+X"},
      {"\u2303X", "Cmd+X", "Ctrl+X"},
      {"Ctrl+Alt+Delete", "Cmd+Alt+Delete", "Ctrl+Alt+Delete"},
      // Plus and minus as keys.
      {"Ctrl++", "Cmd++", "Ctrl++"},
      {"Ctrl+-", "Cmd+-", "Ctrl+-"},
      {"+", "+"},
      // The keypad note.
      {"Num 5", "5 (numpad)"},
      {"NumPad Enter", "Enter (numpad)"},
      {"Num Enter", "Enter (numpad)"},
      {"numpad enter", "Enter (numpad)"},
      {"Shift+Num *", "unknown key `Num *`"},
      {"Num Lock", "unknown key `Num Lock`"},
      {"Numpad", "unknown key `Numpad`"},
      {"NumpadLock", "unknown key `NumpadLock`"},
      {"Num", "unknown key `Num`"},
      // Foreign key names before the canonical names and aliases.
      {"Page Up", "PageUp"},
      {"PageUp", "PageUp"},
      {"\u21DE", "PageUp"},
      {"PgUp", "PageUp"},
      {"\u21DF", "PageDown"},
      {"\u2196", "Home"},
      {"\u2198", "End"},
      {"\u2324", "Enter"},
      {"Help", "Insert"},
      {"Forward Delete", "Delete"},
      {"Down Arrow", "Down"},
      {"Shift+Left Arrow", "Shift+Left"},
      // A modifier word counts only before a separator and more text.
      {"Shift", "unknown key `Shift`"},
      {"Shift+", "unknown key `Shift+`"},
      {"Shift  +  ", "Shift++"},
      {"Options K", "unknown key `Options K`"},
      {"\u2318", "unknown key ``"},
      {"\u2318+", "Cmd++"},
      // Modifiers this system has none of, as written.
      {"Win+E", "unsupported modifier `Win`"},
      {"Super+A", "unsupported modifier `Super`"},
      {"Shift+WINDOWS+E", "unsupported modifier `WINDOWS`"},
      {"meta-x", "unsupported modifier `meta`"},
      // Limits: the length is of the raw text.
      {"", "empty shortcut"},
      {" \u3000\t ", "empty shortcut"},
      {exactly_64, "Cmd+K", "Ctrl+K"},
      {long_65, "shortcut longer than 64 bytes"},
      {spaces_65, "shortcut longer than 64 bytes"},
      {"Ctrl+\xFF", "unknown key `\xFF`"},
  };
  // Every row is read under both flavours, so a row without a Mac column also proves that the
  // flavour makes no difference to it.
  for (const Row& r : rows) {
    EXPECT_EQ(reading(r.text, Flavor::Pc), r.pc) << r.text;
    EXPECT_EQ(reading(r.text, Flavor::Mac), r.mac.empty() ? r.pc : r.mac) << r.text;
  }
}

TEST(ReadForeign, ALongTextCostsNothingToRefuse) {
  // 1,048,576 characters, built before the first count is taken so that its own memory stays out
  // of the difference.
  const std::string long_text(1 << 20, 'K');
  test_tools::arm_alloc_counts(true);
  const auto before = test_tools::alloc_counts();
  const auto r = read_foreign(long_text, Flavor::Pc);
  const auto spent = test_tools::alloc_counts() - before;
  // Counting is switched off before the first assertion, since a failing ASSERT returns from the
  // test at once and would leave it on.
  test_tools::arm_alloc_counts(false);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, ForeignError::Kind::TooLong);
  // 64 bytes leave no room for a copy of the text, so the refusal must neither store nor
  // lower-case it.
  EXPECT_LE(spent.bytes, 64u);
}

TEST(ReadForeign, KeysKeepTheirTextAndContextAndStandAlone) {
  const ForeignKey good = ForeignKey::read("Text", " Num 5 ", Flavor::Pc);
  // The text keeps its outer blanks although reading the chord ignores them; a report can then
  // show what the set contained.
  EXPECT_EQ(good.text, " Num 5 ");
  EXPECT_EQ(good.context, "Text");
  ASSERT_TRUE(good.chord.has_value());
  EXPECT_EQ(good.chord->key, Key::Num5);
  EXPECT_EQ(good.notes, ReadNotes{ReadNote::Numpad});
  const ForeignKey bad = ForeignKey::read(std::nullopt, "Win+E", Flavor::Pc);
  EXPECT_FALSE(bad.context);
  ASSERT_FALSE(bad.chord.has_value());
  // The error carries only the modifier as written, not the whole shortcut, and a refused key has
  // no notes.
  EXPECT_EQ(bad.chord.error(), (ForeignError{ForeignError::Kind::UnsupportedModifier, "Win"}));
  EXPECT_TRUE(bad.notes.empty());
}

// A single Mac-looking text makes the whole set Mac, wherever it stands in the list; with none, or
// with an empty list, the answer is Pc.
TEST(ForeignFlavor, OneTextDecides) {
  struct FlavorRow {
    std::vector<std::string_view> texts;
    Flavor flavor;
  };
  // The command and option symbols decide for Mac, while the shift symbol alone does not.
  // "Control+Option+K" is Mac because of "Option"; Control occurs in sets of both kinds.
  const std::vector<FlavorRow> rows = {
      {{"Ctrl+C", "Alt+F4"}, Flavor::Pc},
      {{"Ctrl+C", "Opt+X"}, Flavor::Mac},
      {{"Ctrl+C", "\u2318C"}, Flavor::Mac},
      {{"\u2325F"}, Flavor::Mac},
      {{"\u21E7F"}, Flavor::Pc},
      {{"CMD+Q"}, Flavor::Mac},
      {{"Shift+COMMAND+Q"}, Flavor::Mac},
      {{"Control+Option+K"}, Flavor::Mac},
      {{"Num 5", "Page Up", "Ctrl+Shift+F"}, Flavor::Pc},
      {{}, Flavor::Pc},
  };
  for (const FlavorRow& r : rows) {
    EXPECT_EQ(detect_flavor(r.texts), r.flavor) << fmt::format("{}", fmt::join(r.texts, ", "));
    // The same texts as owned strings, because detect_flavor accepts ranges of either string type.
    const std::vector<std::string> owned(r.texts.begin(), r.texts.end());
    EXPECT_EQ(detect_flavor(owned), r.flavor);
  }
}

TEST(ForeignFlavor, WordsFoundAsInTheLoweredText) {
  // The plain way to get the answer: lower a copy, then search it for the three words.
  // reads_as_mac has to agree with it on every row.
  const auto lowered_finds = [](std::string_view t) {
    std::string lower(t);
    for (char& c : lower) c = text::ascii_lower(c);
    return lower.find("cmd") != std::string::npos || lower.find("command") != std::string::npos ||
           lower.find("opt") != std::string::npos;
  };
  // The rows aim at the edges of a hand-written search: words cut off at the end ("cm", "op"), a
  // false start just before a real match ("ocmd"), a missing letter ("comand"), mixed case, and a
  // match right after a multi-byte character. They hold no Mac symbols, since lowered_finds knows
  // words only.
  for (const std::string_view t : {"", "c", "o", "cm", "op", "xCmD", "OPT", "coMMand", "comand", "ocmd", "cop", "Ctrl+O",
                                   "\u00C9opt", "Option", "cOmMaNd+Q", "Ctrl+Shift+F", "c m d"})
    EXPECT_EQ(reads_as_mac(t), lowered_finds(t)) << t;
}

TEST(ForeignEntry, ItemAndRememberKey) {
  ForeignEntry e = ForeignEntry::make("Edit", {"Copy"});
  EXPECT_EQ(e.item(), "Edit > Copy");
  // The literal is split after \x1F because a hex escape takes every hex digit that follows, and
  // the C of "Copy" would become part of it. The A of "Arrange" and the B of "Bring" need the same
  // split below.
  EXPECT_EQ(e.remember_key(), "Edit\x1F" "Copy");
  // Without an area the first path part leads, both in the item and in the key.
  e = ForeignEntry::make(std::nullopt, {"Object", "Arrange", "Bring to Front"});
  EXPECT_EQ(e.item(), "Object > Arrange > Bring to Front");
  EXPECT_EQ(e.remember_key(), "Object\x1F" "Arrange\x1F" "Bring to Front");
  // make leaves the line unset and both flags false; a caller that needs them sets them
  // afterwards.
  EXPECT_FALSE(e.line);
  EXPECT_FALSE(e.tool || e.panel_menu);
  // An area with an empty path gives the area alone, with no trailing separator.
  EXPECT_EQ(ForeignEntry::make("Tools", std::span<const std::string_view>{}).item(), "Tools");
  const ForeignSet set = ForeignSet({e}).with_name("Mine");
  EXPECT_EQ(set.name, "Mine");
  EXPECT_EQ(set.truncated, 0u);
}

}  // namespace
}  // namespace vt::keymap::import
