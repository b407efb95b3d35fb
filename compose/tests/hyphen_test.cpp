/*
 * Checks the hyphenation tables from the bottom up, against answers worked out by hand. The
 * English word list is unpacked from compressed bytes, the pattern store computes Liang's values,
 * and a rule about vowels and consonants serves words that neither can answer. The later tests go
 * through word_breaks_in() and hyphen_points_in(), where an English word is looked up in the list,
 * then by its stem, then in the patterns, and last by that rule; the second function also applies
 * the paragraph's limits. Points count characters from the start of the text passed in, not bytes.
 */
#include "compose/hyphen.h"

#include "base/log.h"
#include "compose/hyphen_internal.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <thread>
#include <vector>

namespace vt::compose {
namespace {

using hyphen::Lang;
using hyphen::Limits;
using hyphen::dict::Dictionary;
using hyphen::patterns::Patterns;
using Points = std::vector<std::size_t>;

// Compresses test input into the form from_bytes() expects. The negative window size asks zlib for
// a bare deflate stream, without its header and checksum.
std::vector<std::byte> deflate_raw(std::string_view in) {
  z_stream s{};
  EXPECT_EQ(deflateInit2(&s, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound() gives the largest size the output can have for the settings just made, so it
  // has to follow deflateInit2. With that much room a single call with Z_FINISH completes the
  // stream.
  std::vector<std::byte> out(deflateBound(&s, in.size()) + 16);
  // zlib's input pointer is not const by default, though deflate does not write through it.
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  s.avail_in = static_cast<uInt>(in.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
  // Cuts the buffer to the bytes really written. Without this, unused zeros would follow the
  // stream.
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

TEST(HyphenDictionary, DecodesSharedPrefixesAndLooksUpByBytes) {
  using namespace std::string_literals;
  // After the header line, each entry is a byte saying how much of the previous entry to reuse,
  // the rest of the word, and a newline. The reused part includes hyphens: 9 bytes of "aard-vark"
  // plus "s" make "aard-varks". The first entry and the third reuse nothing.
  const std::string list = "VTHYPH1\n"s + '\0' + "aard-vark\n" + '\x09' + "s\n" + '\0' + "\xC3\xA9-mi-li-on\n";
  const auto d = Dictionary::from_bytes(deflate_raw(list));
  ASSERT_TRUE(d) << d.error();
  ASSERT_EQ(d->size(), 3u);
  EXPECT_EQ(d->word(1), "aardvarks");
  EXPECT_EQ(d->word(2), "\xC3\xA9milion");
  // The words lie end to end without hyphens, and word i runs from offset i to offset i + 1, hence
  // one offset more than words. Lengths 8, 9 and 8 give 8, 17 and 25; "é" counts as two bytes
  // here.
  EXPECT_EQ(d->offsets, (std::vector<std::uint32_t>{0, 8, 17, 25}));
  EXPECT_EQ(d->get("aardvark"), std::uint64_t{1} << 4);
  EXPECT_EQ(d->get("aardvarks"), std::uint64_t{1} << 4);
  // é-mi-li-on breaks before characters 1, 3 and 5; counted in bytes it would be 2, 4 and 6.
  EXPECT_EQ(d->get("\xC3\xA9milion"), (std::uint64_t{1} << 1) | (1u << 3) | (1u << 5)) << "bits count characters";
  // Besides the empty string, these are a word cut short, one with a letter too many, one past the
  // end of the list and a bare first letter, so a lookup that accepts a prefix or a neighbour
  // fails.
  for (std::string_view missing : {"", "aardvar", "aardvarkss", "zebra", "a"}) EXPECT_FALSE(d->get(missing)) << missing;
}

TEST(HyphenDictionary, BrokenDataGivesItsMessage) {
  using namespace std::string_literals;
  // Each row breaks one rule of the format: a stream that does not inflate, no bytes at all,
  // another version in the header, an entry without its newline, a reuse of 3 bytes from an entry
  // of 2, and a lead byte with no continuation.
  const struct {
    std::vector<std::byte> bytes;
    std::string message;
  } cases[] = {
      {{std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}}, "hyphenation dictionary: inflate failed: invalid block type"},
      {{}, "hyphenation dictionary: inflate failed: unexpected end of data"},
      {deflate_raw("VTHYPH2\n"), "hyphenation dictionary: bad header"},
      {deflate_raw("VTHYPH1\n"s + '\0' + "abc"), "hyphenation dictionary: truncated"},
      {deflate_raw("VTHYPH1\n"s + '\0' + "ab\n" + '\x03' + "c\n"), "hyphenation dictionary: bad prefix"},
      {deflate_raw("VTHYPH1\n"s + '\0' + "a\xC3\n"), "hyphenation dictionary: bad utf-8"},
  };
  for (const auto& c : cases) {
    const auto d = Dictionary::from_bytes(c.bytes);
    ASSERT_FALSE(d) << c.message;
    EXPECT_EQ(d.error(), c.message);
  }
  // A stream that lacks its last byte must be refused. Just the start of the message is compared,
  // since the reason after it comes from the inflate step.
  auto cut = deflate_raw("VTHYPH1\n"s + '\0' + "ab\n");
  cut.pop_back();
  EXPECT_TRUE(Dictionary::from_bytes(cut).error().starts_with("hyphenation dictionary: inflate failed: "));
  // A header with no entries is valid: it gives a list in which no word is found, not an error.
  const auto empty = Dictionary::from_bytes(deflate_raw("VTHYPH1\n"));
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->get("a"));
}

TEST(HyphenDictionary, ADamagedListIsLoggedAndLeftEmpty) {
  // The capture has to exist before the list is decoded, or the record would be missed.
  const base::ScopedLogCapture logs;
  const Dictionary d = hyphen::detail::decode_or_empty(deflate_raw("VTHYPH0\n"));
  EXPECT_EQ(d.size(), 0u);
  EXPECT_FALSE(d.get("table"));
  EXPECT_EQ(logs.records(), (std::vector<base::LogRecord>{{base::LogLevel::error, "vellumtrove_compose::hyphen",
                                                            "hyphenation dictionary: bad header"}}));
  // English then falls to the patterns, and to the heuristic for what they cannot read.
  const Patterns& pats = Patterns::en_us();
  // With an empty list the answer must be exactly that of the patterns. The next line makes sure
  // this is not two empty answers agreeing.
  EXPECT_EQ(hyphen::detail::english_points(U"hyphenation", d, pats), pats.points(U"hyphenation").value());
  EXPECT_FALSE(hyphen::detail::english_points(U"hyphenation", d, pats).empty());
  // The patterns have no "é" and so give no value for the word, which passes it on to the letter
  // rule.
  EXPECT_EQ(hyphen::detail::english_points(U"émile", d, pats), (Points{1}));
  EXPECT_EQ(hyphen::detail::english_points(U"émile", d, Patterns{}), (Points{1}));
  EXPECT_EQ(hyphen::detail::english_points(U"banana", d, Patterns{}), (Points{2, 4})) << "no patterns at all";
}

TEST(HyphenDictionary, ParsesHyphenatedForms) {
  // A hyphen sets the bit numbered by the characters read so far. A leading one sets nothing, as
  // there is no break at 0; a trailing one sets the bit after the last letter; two in a row set
  // the same bit twice.
  const struct {
    std::string_view entry;
    std::string_view plain;
    std::uint64_t bits;
  } cases[] = {
      {"aa-ron's", "aaron's", 1u << 2},
      {"\xC3\xA9-mi", "\xC3\xA9mi", 1u << 1},
      {"-ab", "ab", 0},
      {"ab-", "ab", 1u << 2},
      {"a--b", "ab", 1u << 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    const auto [plain, bits] = hyphen::dict::parse_hyphenated(c.entry);
    EXPECT_EQ(plain, c.plain);
    EXPECT_EQ(bits, c.bits);
  }
  // The first break comes after 63 characters and takes the highest bit. The second comes after
  // 64, where a 64-bit set has no place left, so it is dropped while its letters stay in the plain
  // word.
  const std::string long_word = std::string(63, 'a') + "-" + "b-" + "c";
  const auto [plain, bits] = hyphen::dict::parse_hyphenated(long_word);
  EXPECT_EQ(plain.size(), 65u);
  EXPECT_EQ(bits, std::uint64_t{1} << 63) << "a break after 64 characters has no bit";
}

TEST(HyphenPatterns, LiangValuesOfAWord) {
  // The input mixes both comment signs, both line endings, a blank line and several patterns on a
  // line; the nine patterns must come out of it all. The longest in letters is "henat", with 5.
  const Patterns p = Patterns::parse("% the classic example\r\n# and more\n\n hy3ph he2n hena4 hen5at\r\n1na n2at 1tio 2io o2n\n");
  EXPECT_EQ(p.size(), 9u);
  EXPECT_EQ(p.max_len(), 5u);
  const auto v = p.values(U"hyphenation");
  ASSERT_TRUE(v);
  // Entry i is the highest digit that any matching pattern puts before character i. Before
  // character 6, hen5at gives 5 and n2at gives 2, so 5 stays; before character 7, hena4 beats
  // 1tio. Odd values allow a break, which leaves 3 at position 2 and 5 at position 6.
  EXPECT_EQ(*v, (std::vector<std::uint8_t>{0, 0, 3, 0, 0, 2, 5, 4, 2, 0, 2, 0}));
  EXPECT_EQ(p.points(U"hyphenation"), (Points{2, 6}));
  EXPECT_FALSE(p.values(U"hyphenatioñ")) << "a character of no pattern";
  EXPECT_EQ(p.points(U"hen"), (Points{})) << "no break at the word's ends";
}

TEST(HyphenPatterns, RefusesPatternsItCannotStore) {
  Patterns p;
  EXPECT_TRUE(p.is_empty());
  EXPECT_TRUE(p.insert(".abcdefg1h"));                 // 9 letters, the dot counting
  EXPECT_FALSE(p.insert(".abcdefgh1i"));               // 10
  EXPECT_FALSE(p.insert("123"));                       // no letter
  EXPECT_EQ(p.size(), 1u);
  EXPECT_EQ(p.max_len(), 9u);
  // A refused pattern must leave nothing behind. Had "i" been given a code, a word with that
  // letter would yield values instead of none.
  EXPECT_FALSE(p.values(U"i")) << "the refused pattern's new letter got no code";
  EXPECT_TRUE(p.insert("a1b"));
  EXPECT_TRUE(p.insert("a3b"));
  EXPECT_EQ(p.size(), 2u) << "the same letters replace the earlier pattern";
  EXPECT_EQ(p.values(U"ab"), (std::vector<std::uint8_t>{0, 3, 0}));

  // Codes 2 to 62: room for 61 characters besides ".".
  Patterns q;
  for (char32_t c = 0x100; c < 0x100 + 61; ++c) {
    // Builds the two UTF-8 bytes by hand for U+0100 to U+013C; U+0100 becomes C4 80.
    const std::string utf8{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    EXPECT_TRUE(q.insert("1" + utf8)) << static_cast<std::uint32_t>(c);
  }
  EXPECT_FALSE(q.insert("x1y")) << "a 62nd character";
  // The literal is in two pieces because a hex escape takes in all hex digits that follow, and the
  // pattern's "1" would be read as part of it.
  EXPECT_TRUE(q.insert("\xC4\x80" "1\xC4\x81")) << "known characters still fit";
  EXPECT_FALSE(q.values(U"x"));
}

TEST(HyphenPatterns, PackedKeysAndTheirHash) {
  const std::uint8_t one[] = {1};
  const std::uint8_t three[] = {1, 2, 3};
  EXPECT_EQ(hyphen::patterns::pack(one), (std::uint64_t{1} << 58) | 1);
  // The key holds the length from bit 58 up and below it six bits a letter, the last letter
  // lowest. Nine letters, the most that insert() accepts, need 54 bits and so do not run into the
  // length.
  EXPECT_EQ(hyphen::patterns::pack(three), (std::uint64_t{3} << 58) | (1u << 12) | (2u << 6) | 3u);
  EXPECT_EQ(hyphen::patterns::fx_hash(1), 0x517CC1B727220A95ull);
  // For a single key the hash is a product with one constant, so twice the key gives twice the
  // hash.
  EXPECT_EQ(hyphen::patterns::fx_hash(2), 0x517CC1B727220A95ull * 2);
}

TEST(Hyphen, CharacterClasses) {
  // Both curly and modifier apostrophes count as word characters, as does "ª". The left quote
  // U+2018 in the list below does not, so an opening quote ends a word while a closing one is part
  // of the run and has to be dealt with later.
  for (char32_t c : {U'a', U'Z', U'\'', char32_t{0x2019}, char32_t{0x02BC}, char32_t{0xAA}, U'é', U'ß', U'λ'})
    EXPECT_TRUE(hyphen::is_word_char(c)) << static_cast<std::uint32_t>(c);
  for (char32_t c : {U'1', U'-', U' ', char32_t{0x2018}, char32_t{0xA8}, char32_t{0xFFFD}})
    EXPECT_FALSE(hyphen::is_word_char(c)) << static_cast<std::uint32_t>(c);
  // "y" is a vowel in both cases, and so is any letter tried here beyond ASCII, even "ß".
  for (char32_t c : {U'a', U'E', U'y', U'Y', U'é', U'ß'}) EXPECT_TRUE(hyphen::is_vowel(c));
  for (char32_t c : {U'b', U'z', U'W'}) EXPECT_FALSE(hyphen::is_vowel(c));
}

TEST(Hyphen, HeuristicSplitsBetweenVowelAndConsonantGroups) {
  // Breaks fall between one vowel group and the next: ba-na-na gives 2 and 4. Of two consonants
  // between vowels one goes to each side, as in vel-vet at 3, unless they form a cluster like
  // "th", which moves on whole: mo-ther at 2. "rhythm" has "y" as its one vowel and so nothing to
  // divide.
  const struct {
    std::u32string_view word;
    Points points;
  } cases[] = {
      {U"banana", {2, 4}},   // V|CV
      {U"mother", {2}},      // V|CCV with a cluster kept together
      {U"letter", {3}},      // a doubled consonant
      {U"velvet", {3}},      // VC|CV
      {U"tabled", {}},       // "bl" with "ed" off holds no vowel
      {U"stripe", {}},       // "pe" less its "e" is one letter
      {U"émile", {1}},       // a non-ASCII letter counts as a vowel
      {U"rhythm", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.word.begin(), c.word.end()));
    EXPECT_EQ(hyphen::heuristic_points(c.word), c.points);
  }
}

TEST(Hyphen, LanguageChoice) {
  // Names come as language tags, with "-" or "_" and any region listed here, or as descriptive
  // names, also with a "$ID/" prefix. For German the rest of the name decides: the 2006 reform is
  // served, "Traditional" and plain "Swiss" are not, so a test for the word "German" alone would
  // choose wrongly. No value means that there is no table for the language.
  const struct {
    std::string_view name;
    std::optional<Lang> lang;
  } cases[] = {
      {"English: USA", Lang{Lang::english}},     {"English: UK", Lang{Lang::english}},
      {"en-GB", Lang{Lang::english}},            {"de-DE", Lang{Lang::german}},
      {"de_CH", Lang{Lang::german}},             {"German: 2006 Reform", Lang{Lang::german}},
      {"$ID/German: 2006 Reform", Lang{Lang::german}},
      {"German: Swiss 2006 Reform", Lang{Lang::german}},
      {"German: Traditional", std::nullopt},     {"German: Swiss", std::nullopt},
      {"el", Lang{Lang::greek}},                 {"Greek", Lang{Lang::greek}},
      {"nb-NO", Lang{Lang::norwegian}},          {"nn", Lang{Lang::norwegian}},
      {"Norwegian: Bokmal", Lang{Lang::norwegian}},
      {"pt-BR", Lang{Lang::portuguese}},         {"Portuguese", Lang{Lang::portuguese}},
      {"es-ES", Lang{Lang::spanish}},            {"Spanish: Castilian", Lang{Lang::spanish}},
      {"fr-FR", std::nullopt},                   {"Japanese", std::nullopt},
      {"", std::nullopt},                        {"Latin", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Lang::for_language(c.name), c.lang);
  }
}

TEST(Hyphen, EnglishWordsFromTheListTheirStemsAndThePatterns) {
  const Lang en{Lang::english};
  // Positions run over the whole text. In the last row "aardvark" starts at character 4 and breaks
  // after 4 more, at 8; "table" starts at 16 and breaks at 18. In bytes the latter would be 22,
  // because the two curly quotes before it take three bytes each.
  const struct {
    std::string_view text;
    Points points;
  } cases[] = {
      {"aardvark", {4}},
      {"Aardvark", {4}},
      {"aardvarked", {4}},               // the stem less "ed"
      {"computerd", {3, 6}},             // less "d"
      {"bookkeeper\u2019s", {4, 8}},     // listed as book-keep-er's; never beside the apostrophe
      {"bookkeeper's", {4, 8}},
      {"\u2019aardvark\u2019", {5}},     // apostrophes at the ends are not part of the word
      {"x", {}},
      {"\xC3\xA9mile", {1}},             // no list entry, a letter the patterns lack: the heuristic
      {"\xC3\xA9ma", {}},                // too short for the heuristic
      {"The aardvark\u2019s \u2018table\u2019", {8, 18}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(hyphen::word_breaks_in(c.text, en), c.points);
  }
  // The rows above need the real tables; these lines fail plainly if the built-in data came out
  // empty.
  EXPECT_GT(Dictionary::en_us().size(), 100000u);
  EXPECT_FALSE(Dictionary::en_us().get("aardvarked")) << "the stem case above is not a listed word";
  EXPECT_FALSE(Patterns::en_us().is_empty());
}

TEST(Hyphen, LimitsKeepOnlyWhatTheParagraphAllows) {
  const Lang en{Lang::english};
  const Limits defaults;
  // Returns the default limits with one field changed, so a row shows the effect of a single
  // limit.
  const auto with = [](auto f) {
    Limits l;
    f(l);
    return l;
  };
  // Limits are inclusive: a break at 4 in "pretty" stands when four letters must come before it
  // and goes when five must. A value of 0 for the letters after a break acts like 1, as
  // "aardvarks" shows. An apostrophe fills no place in the count, so "bookkeeper’s" has three
  // letters after position 8, not four.
  const struct {
    std::string_view text;
    Limits limits;
    Points points;
  } cases[] = {
      {"table", defaults, {2}},
      {"table", with([](Limits& l) { l.min_word = 6; }), {}},
      {"aardvarks", defaults, {4}},                                   // aard-vark-s: one letter after
      {"aardvarks", with([](Limits& l) { l.before_last = 1; }), {4, 8}},
      {"aardvarks", with([](Limits& l) { l.before_last = 0; }), {4, 8}},
      {"pretty", with([](Limits& l) { l.after_first = 4; }), {4}},
      {"pretty", with([](Limits& l) { l.after_first = 5; }), {}},
      {"Table", with([](Limits& l) { l.capitalized = false; }), {}},
      {"Table", defaults, {2}},
      {"bookkeeper\u2019s", with([](Limits& l) { l.before_last = 3; }), {4, 8}},  // e, r, s
      {"bookkeeper\u2019s", with([](Limits& l) { l.before_last = 4; }), {4}},     // not the apostrophe
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(hyphen::hyphen_points_in(c.text, c.limits, en), c.points);
  }
}

// Each test runs in a process of its own, so here the first uses of the built-in tables and of a
// library dictionary come from several threads at once.
TEST(Hyphen, FirstUsesFromManyThreadsAgree) {
  const std::string_view texts[] = {"aardvark", "hyphenation", "realisten"};
  const Lang langs[] = {Lang{Lang::english}, Lang{Lang::english}, Lang{Lang::norwegian}};
  // All eight slots exist before the first thread starts, and each thread appends to its own, so
  // the results need no lock.
  std::vector<std::vector<Points>> got(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < got.size(); ++t)
    threads.emplace_back([&, t] {
      for (std::size_t k = 0; k < 3; ++k) got[t].push_back(hyphen::word_breaks_in(texts[k], langs[k]));
    });
  for (auto& t : threads) t.join();
  // The first thread's results are checked against known points, and the others are then compared
  // with them; agreement alone would also hold if all were wrong in the same way.
  EXPECT_EQ(got[0], (std::vector<Points>{{4}, {2, 6}, {3, 6}}));
  for (const auto& g : got) EXPECT_EQ(g, got[0]);
}

}  // namespace
}  // namespace vt::compose
