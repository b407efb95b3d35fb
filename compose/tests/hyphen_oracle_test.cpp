// Hyphenation against another reading of the same pattern files: Debian's python3-pyphen, which
// applies Liang's algorithm to every substring directly. The word lists come from Debian's word
// list packages; samples are every n-th word, so a run is repeatable.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "compose/hyphen.h"
#include "compose/hyphen_internal.h"
#include "compose/tests/oracle.h"

namespace vt::compose {
namespace {

using hyphen::Lang;
using hyphen::detail::decode;
using hyphen::dict::Dictionary;
using hyphen::patterns::Patterns;
using testing::run_tool;
using testing::shell_quote;
using Points = std::vector<std::size_t>;

// Reads a whole file as raw bytes. A path that cannot be opened gives an empty string and no
// error, so callers notice a missing word list by the number of words they get from it.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Splits text into its non-empty lines. The carriage return goes before the test for emptiness, so
// a line that held nothing but "\r" is dropped too: "ab\r\n\r\ncd" gives {"ab", "cd"}.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (!l.empty()) out.push_back(l);
  }
  return out;
}

// A Latin-1 byte has the value of its code point, so each byte is encoded as one character: 0xE5
// becomes U+00E5, the two bytes C3 A5. Without the cast to unsigned char, a platform with signed
// char would turn bytes from 0x80 up into negative numbers.
std::string latin1_to_utf8(std::string_view s) {
  std::string out;
  for (char c : s) base::utf8::encode(static_cast<unsigned char>(c), out);
  return out;
}

// pyphen's points for each word, in order.
std::vector<Points> pyphen(const std::string& dic, int left, int right, const std::vector<std::string>& words) {
  // One file a test and process: ctest runs the tests of this file side by side, and other
  // checkouts may run the same test at once.
  const std::string input = ::testing::TempDir() + "hyphen_oracle_" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                            std::to_string(::getpid()) + ".txt";
  {
    // The block ends the stream's life, so the words are flushed to disk before the shell command
    // below opens the file.
    std::ofstream out(input, std::ios::binary);
    for (const auto& w : words) out << w << '\n';
  }
  const std::string text = run_tool("/usr/bin/python3 " + shell_quote(VT_HYPHEN_ORACLE) + " " + shell_quote(dic) + " " +
                                    std::to_string(left) + " " + std::to_string(right) + " < " + shell_quote(input));
  std::remove(input.c_str());
  std::vector<Points> out;
  std::istringstream in(text);
  // The tool answers with one line a word, its points parted by commas: "2,5" gives {2, 5}. A word
  // without points is an empty line, which must stay in the result as an empty list. That is why
  // this loop does not use lines(), which would drop it and shift the answers of all words after
  // it.
  for (std::string l; std::getline(in, l);) {
    Points p;
    std::istringstream parts(l);
    for (std::string n; std::getline(parts, n, ',');) p.push_back(std::stoul(n));
    out.push_back(p);
  }
  EXPECT_EQ(out.size(), words.size());
  return out;
}

// Turns a dictionary entry's bit set into a list of points: bit j means a break before character
// j, so 0b10100 gives {2, 4}. Bit 0 would be a break before the word and is not read; stopping
// below 64 keeps the shift defined.
Points bits_points(std::uint64_t bits) {
  Points p;
  for (std::size_t j = 1; j < 64; ++j)
    if ((bits >> j) & 1) p.push_back(j);
  return p;
}

TEST(HyphenOracle, TheBuiltInListIsTheWordListNormalized) {
  // Lower case, one apostrophe, no repeats, in byte order: by Python, not by our code.
  const std::string script =
      "import sys\n"
      "ws = open(sys.argv[1], encoding='utf-8').read().split('\\n')\n"
      "ws = {w.lower().replace('\\u2019', \"'\").replace('\\u02bc', \"'\") for w in ws if w}\n"
      "sys.stdout.write('\\n'.join(sorted(ws, key=lambda s: s.encode())) + '\\n')\n";
  const std::string expected = run_tool("/usr/bin/python3 -c " + shell_quote(script) + " " + shell_quote(VT_HYPHEN_WORDS));
  const std::vector<std::string> want = lines(expected);
  const Dictionary& d = Dictionary::en_us();
  ASSERT_EQ(d.size(), want.size());
  // Comparing by index checks the order as well as the content. ASSERT stops at the first
  // difference, because one extra or lost word would shift every later index and bury the cause.
  for (std::size_t i = 0; i < want.size(); ++i) ASSERT_EQ(d.word(i), want[i]) << i;
}

TEST(HyphenOracle, ListedWordsMatchTheUncutPatternsAtOneLetter) {
  const Dictionary& d = Dictionary::en_us();
  std::vector<std::string> words;
  std::vector<std::size_t> index;
  std::size_t possessives = 0;
  for (std::size_t i = 0; i < d.size(); i += 29) {
    const std::string_view w = d.word(i);
    // Words with an apostrophe are left out of this comparison; those ending in "'s" are checked
    // against their stems below. Because words are skipped, a position in `words` is no multiple
    // of 29, so `index` keeps the dictionary position of each one.
    if (w.find('\'') != std::string_view::npos) continue;
    words.emplace_back(w);
    index.push_back(i);
  }
  // With minimums of 1 and 1 pyphen trims nothing but the word's two ends, so the stored bits are
  // compared before any limit is applied.
  const auto want = pyphen(std::string(VT_HYPHEN_DIR) + "/hyph_en_US.dic", 1, 1, words);
  for (std::size_t k = 0; k < words.size(); ++k) EXPECT_EQ(bits_points(d.points[index[k]]), want[k]) << words[k];
  // Possessives carry the points of their stems.
  for (std::size_t i = 0; i < d.size(); ++i) {
    const std::string_view w = d.word(i);
    // The size test asks for a stem of at least two bytes: "ab's" is looked at, "a's" is not.
    // Possessives whose stem is not in the list are passed over below, as there is nothing to
    // compare them with.
    if (!w.ends_with("'s") || w.size() < 4) continue;
    const auto stem = d.get(w.substr(0, w.size() - 2));
    if (!stem) continue;
    ++possessives;
    ASSERT_EQ(d.points[i], *stem) << w;
  }
  // The loops above pass when they find nothing to check, so these floors make sure that enough
  // words took part.
  EXPECT_GT(possessives, 1000u);
  EXPECT_GT(words.size(), 4000u);
  RecordProperty("words", std::to_string(words.size()));
  RecordProperty("possessives", std::to_string(possessives));
}

TEST(HyphenOracle, BuiltInPatternsMatchTheCutFile) {
  // pyphen takes the first line for the charset.
  const std::string cut = read_file(std::string(VT_HYPHEN_DATA) + "/hyphen_patterns.txt");
  const std::string dic = ::testing::TempDir() + "hyphen_cut_" + std::to_string(::getpid()) + ".dic";
  // The unnamed stream is destroyed at the end of this statement, which closes the file before
  // pyphen opens it.
  std::ofstream(dic, std::ios::binary) << "UTF-8\n" << cut;
  EXPECT_EQ(Patterns::en_us().size(), 7775u) << "the cut file, read by the built-in reader";

  std::vector<std::string> words;
  const Dictionary& d = Dictionary::en_us();
  for (std::size_t i = 3; i < d.size(); i += 53) {
    const std::string_view w = d.word(i);
    // Patterns::points() gives no value for a word with a character that occurs in no pattern, and
    // the loop below asserts a value for each word. So the sample is held to a to z, which also
    // leaves out the possessives.
    if (std::ranges::all_of(w, [](char c) { return c >= 'a' && c <= 'z'; })) words.emplace_back(w);
  }
  // A fixed seed, with plain remainders in place of a standard distribution, gives the same words
  // under any standard library: the engine's sequence is laid down by the standard, that of the
  // distributions is not.
  std::mt19937 rng(20261219);
  for (int i = 0; i < 2000; ++i) {
    // Lengths run from 2 to 15. Random letters reach sequences that no English word holds, so
    // patterns are tried in mixes the word list would not bring up.
    std::string w(2 + rng() % 14, 'a');
    for (char& c : w) c = static_cast<char>('a' + rng() % 26);
    words.push_back(w);
  }
  const auto want = pyphen(dic, 1, 1, words);
  RecordProperty("words", std::to_string(words.size()));
  for (std::size_t k = 0; k < words.size(); ++k) {
    const auto got = Patterns::en_us().points(decode(words[k]));
    ASSERT_TRUE(got) << words[k];
    EXPECT_EQ(*got, want[k]) << words[k];
  }
}

// One row of the library comparison: the language under test, the pattern file that pyphen reads
// for it, and the word list that sample() draws from.
struct Language {
  Lang lang;
  std::string dic;
  std::string words;
  // Set for a list stored in Latin-1, whose words must be converted before decode() reads them as
  // UTF-8.
  bool latin1_words = false;
  // Words known to need the substring closure.
  std::vector<std::string> known = {};
};

// Words of a list that hold letters only, lower-cased, every n-th.
std::vector<std::string> sample(const Language& l, std::size_t count) {
  std::vector<std::string> all;
  for (std::string w : lines(read_file(l.words))) {
    if (l.latin1_words) w = latin1_to_utf8(w);
    const std::u32string chars = decode(w);
    // A word needs two characters to have a place for a break. Apostrophes count as word
    // characters, so they have to be excluded by name.
    if (chars.size() < 2 || !std::ranges::all_of(chars, [](char32_t c) {
          return hyphen::is_word_char(c) && !hyphen::is_apostrophe(c);
        }))
      continue;
    all.push_back(w);
  }
  std::vector<std::string> out;
  // The count is a target, not a limit, as the division rounds down: 10,000 words at a count of
  // 1500 give a step of 6, start at index 3 and yield 1667 words. The lower bound of 1 keeps the
  // loop moving when the list is shorter than the count.
  const std::size_t step = std::max<std::size_t>(all.size() / count, 1);
  for (std::size_t i = step / 2; i < all.size(); i += step) out.push_back(all[i]);
  return out;
}

// The file's own minimums, as the library applies them.
std::pair<int, int> minimums(const std::string& dic) {
  int left = 1;
  int right = 1;
  for (const std::string& l : lines(read_file(dic))) {
    // The keyword has 13 letters, its right-hand partner 14, and std::stoi skips the space before
    // the number. A minimum of 0 is raised to 1, the value that also holds when the file has no
    // such line. Longer keywords that merely contain these words do not match, since the line must
    // start with them.
    if (l.starts_with("LEFTHYPHENMIN")) left = std::max(1, std::stoi(l.substr(13)));
    if (l.starts_with("RIGHTHYPHENMIN")) right = std::max(1, std::stoi(l.substr(14)));
  }
  return {left, right};
}

Points ours(const std::string& w, Lang lang) { return hyphen::word_breaks_in(w, lang); }

TEST(HyphenOracle, LibraryLanguagesAgreeWithTheirPatternFiles) {
  const std::string dir = VT_HYPHEN_DIR;
  const Language cases[] = {
      {Lang{Lang::norwegian}, dir + "/hyph_nb_NO.dic", "/usr/share/dict/bokmaal", true, {"realisten"}},
      {Lang{Lang::spanish}, dir + "/hyph_es_ES.dic", "/usr/share/dict/spanish"},
      {Lang{Lang::portuguese}, dir + "/hyph_pt_PT.dic", "/usr/share/dict/portuguese"},
  };
  for (const Language& l : cases) {
    SCOPED_TRACE(l.dic);
    auto words = sample(l, 1500);
    ASSERT_GT(words.size(), 1000u);
    // The known words go in front, so they are compared in each run whatever the sampling step
    // picks.
    words.insert(words.begin(), l.known.begin(), l.known.end());
    const auto [left, right] = minimums(l.dic);
    std::vector<std::string> lowered;
    for (const auto& w : words) {
      std::string s;
      // Lowers A to Z and leaves other letters as they are. Both sides then get the same lowered
      // word, so a difference in the result comes from the patterns and not from case handling.
      for (char32_t c : decode(w)) base::utf8::encode(c < 0x80 && c >= 'A' && c <= 'Z' ? c + 32 : c, s);
      lowered.push_back(s);
    }
    const auto want = pyphen(l.dic, left, right, lowered);
    std::size_t differ = 0;
    for (std::size_t k = 0; k < words.size(); ++k) {
      // A failure is added for each differing word and the loop goes on, so one run names them
      // all.
      if (ours(lowered[k], l.lang) != want[k]) {
        ++differ;
        ADD_FAILURE() << lowered[k];
      }
    }
    RecordProperty(l.dic, std::to_string(words.size() - differ) + " of " + std::to_string(words.size()));
  }
}

// The German file has a second pattern level and compound minimums, which pyphen does not read:
// compared at 2/2 the two differ on these words, mostly at compound boundaries; they are listed
// with the library's answer, reviewed by hand (some better, "an-kli-ckend", some worse,
// "Son-deran-ge-bots").
TEST(HyphenOracle, GermanDiffersOnlyOnTheReviewedWords) {
  const Language german{Lang{Lang::german}, std::string(VT_HYPHEN_DIR) + "/hyph_de_DE.dic", "/usr/share/dict/ngerman"};
  const auto words = sample(german, 400);
  const auto want = pyphen(german.dic, 2, 2, words);
  // pyphen is given a left and a right minimum but no word length. The library's own length limit
  // is therefore lowered to 2, the shortest word that sample() returns.
  hyphen::Limits limits;
  limits.min_word = 2;
  // Points count characters, not bytes: "sprachabhängige" at {8, 11, 13} reads sprachab-hän-gi-ge,
  // with "ä" as one. The table belongs to this sample; another count or word list picks other
  // words and needs other rows.
  const std::map<std::string, Points> reviewed = {
      {"Beamtin", {4}},
      {"Codestück", {4}},
      {"Drehwinkelermittlung", {4, 7, 10, 12, 16}},
      {"Farbfleck", {4}},
      {"Kremlführers", {5, 8}},
      {"Ranglisten", {4, 7}},
      {"Referenzimpulses", {2, 4, 7, 10, 13}},
      {"Sonderangebots", {3, 8, 10}},
      {"Teilelagerung", {3, 5, 7, 9}},
      {"Winkelskala", {3, 6, 9}},
      {"abgescanntem", {2, 4, 9}},
      {"anklickend", {2, 5}},
      {"bedrängt", {}},
      {"besorgniserregend", {2, 6, 11, 13}},
      {"dialektischem", {3, 6, 8}},
      {"dreinschauender", {2, 5, 10, 12}},
      {"durcharbeitest", {5, 7, 10}},
      {"hasserfüllter", {4, 6, 10}},
      {"kreierend", {3, 5}},
      {"nackigen", {2, 5}},
      {"rosafarbene", {2, 4, 7, 9}},
      {"schwefelfarbige", {5, 8, 11, 13}},
      {"situationsbedingtem", {2, 4, 5, 7, 10, 12, 16}},
      {"sprachabhängige", {8, 11, 13}},
      {"stureren", {3, 5}},
      {"tadelsüchtige", {2, 6, 9, 11}},
  };
  std::size_t differ = 0;
  for (std::size_t k = 0; k < words.size(); ++k) {
    const Points got = hyphen::hyphen_points_in(words[k], limits, german.lang);
    if (const auto it = reviewed.find(words[k]); it != reviewed.end()) {
      ++differ;
      EXPECT_EQ(got, it->second) << words[k];
      // A row must still be a real difference. Once both sides agree on a word, this fails, so the
      // table cannot keep rows that no longer say anything.
      EXPECT_NE(got, want[k]) << words[k] << " now agrees: drop it from the table";
    } else {
      if (got != want[k]) {
        // The message is laid out as a table row, with pyphen's answer beside it, so a new
        // difference can be judged and then copied into the table.
        std::string line = "{\"" + words[k] + "\", {";
        for (std::size_t p : got) line += std::to_string(p) + ", ";
        ADD_FAILURE() << line << "}},  // pyphen " << ::testing::PrintToString(want[k]);
      }
    }
  }
  RecordProperty("german", std::to_string(words.size() - differ) + " of " + std::to_string(words.size()));
}

TEST(HyphenOracle, GreekHandList) {
  const std::string dic = std::string(VT_HYPHEN_DIR) + "/hyph_el_GR.dic";
  const std::vector<std::string> words = {
      "καλημέρα", "θάλασσα", "ελευθερία", "πρόγραμμα", "αλφάβητο", "φιλοσοφία", "μουσική", "ανθρώπινος",
      "εκκλησία", "γράμματα", "ουρανός", "ποταμός", "δημοκρατία", "τηλέφωνο", "σχολείο", "ευχαριστώ"};
  // word_breaks_in() takes no limits from the caller, so pyphen must be run with the minimums that
  // the pattern file states. The words are lower case already and go to both sides unchanged.
  const auto [left, right] = minimums(dic);
  const auto want = pyphen(dic, left, right, words);
  for (std::size_t k = 0; k < words.size(); ++k) EXPECT_EQ(ours(words[k], Lang{Lang::greek}), want[k]) << words[k];
}

}  // namespace
}  // namespace vt::compose
