/*
 * Tests the spelling and hyphenation-exception commands from the bottom up: splitting text into
 * words, judging one word, judging a whole story, and then the scripted commands. Expected results
 * come largely from outside tools, with perl deciding where words begin and end and the hunspell
 * program deciding which are wrong and what to suggest, so both tools and the en_US dictionary
 * must be installed. Story tests build a StoryStage and read its errors through one helper, which
 * passes the shared speller along. Word ranges are byte offsets into UTF-8 text throughout. The
 * last test follows stored exceptions into the composer's line breaks.
 */
#include "base/json.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "base/tests/tool_run.h"
#include "compose/entry.h"
#include "compose/hyphen.h"
#include "doc/document.h"
#include "engine/cmd/spelling/spelling.h"
#include "engine/cmd/spelling/words.h"
#include "engine/tests/families/text_kit.h"
#include "engine/tests/scenario.h"

namespace vt::engine::cmd::spelling {
namespace {
using text::StoryStage;
using test_tools::command_output;
using test_tools::lines_of;
using test_tools::shell_quote;

// Hands the tests the en_US speller by reference. The first star unwraps the load result and the
// second the pointer inside it, and a failed load is reported with its own error text.
const Speller& speller() {
  const auto& s = Speller::en_us();
  EXPECT_TRUE(s) << s.error();
  return **s;
}

// Gives the flagged words as text in the order the checker returns them, keeping repeats. Start
// and end are byte offsets with the end exclusive, so the substring length is their difference.
std::vector<std::string> misspelled(const StoryStage& stage, const std::vector<std::string>& user = {}) {
  std::vector<std::string> out;
  const std::string text = stage.text().text();
  for (const WordRange& r : misspellings(*stage.session.active()->doc, stage.text(), user, speller()))
    out.push_back(text.substr(r.start, r.end - r.start));
  return out;
}

TEST(SpellingWords, SplitsAsPerlsAlphabeticPropertyDoes) {
  // Latin, Greek, Cyrillic, Arabic, Devanagari with its vowel signs, CJK, combining marks, digits
  // and both apostrophes inside, before a non-letter and at the end.
  const std::string text =
      "don't Don\xE2\x80\x99t dogs' x'1 abc123def na\xC3\xAFve \xCE\xB1\xCE\xBB\xCF\x86\xCE\xB1 "
      "\xD0\xBC\xD0\xB8\xD1\x80-\xD0\xB4\xD0\xBE\xD0\xBC \xD9\x83\xD8\xAA\xD8\xA7\xD8\xA8 "
      "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\x82\xE0\xA4\xA6\xE0\xA5\x80 \xE4\xB8\xAD\xE6\x96\x87 e\xCC\x81t\xC3\xA9 "
      "rock'n'roll ''a'' O'Neil\xE2\x80\x99s 3\xC2\xBD\xE2\x85\xA0\xE2\x85\xA1 end'";
  // The switch -0777 makes perl read the text as one record and -CS makes it count characters, so
  // each match offset is turned into bytes by encoding the text before it and taking the length.
  // An apostrophe joins a word only when a letter follows: the curly "Don’t" gives 6 to 13, its
  // apostrophe being three bytes, while "dogs'" gives 14 to 18 without the mark.
  std::string perl_out = command_output(
      "printf '%s' " + shell_quote(text) +
      " | perl -CS -0777 -ne 'use Encode; while (/\\p{Alphabetic}(?:\\p{Alphabetic}|[\\x{27}\\x{2019}](?=\\p{Alphabetic}))*/g) "
      "{ print length(encode_utf8(substr($_, 0, $-[0]))), \" \", length(encode_utf8(substr($_, 0, $+[0]))), \"\\n\" }'");
  std::vector<WordRange> expected;
  // Each line holds one word as two numbers, start and end.
  for (const std::string& line : lines_of(perl_out)) {
    std::istringstream in(line);
    WordRange r;
    in >> r.start >> r.end;
    expected.push_back(r);
  }
  // If perl is absent or rejects the script there are few lines or none, and the test stops here
  // with perl's output in the message.
  ASSERT_GE(expected.size(), 20u) << perl_out;
  EXPECT_EQ(find_words(text), expected);
  // Bytes that are not UTF-8 end a word like any other non-letter.
  EXPECT_EQ(find_words("ab\xFF" "cd\xC3 e\xE2\x80"), (std::vector<WordRange>{{0, 2}, {3, 5}, {7, 8}}));
  // Two capitals would be short enough to skip, but a byte that is no capital disqualifies the
  // word.
  EXPECT_FALSE(short_capitals("AB\xFF"));
}

TEST(SpellingWords, CapitalsUnderSixCharactersAreSkippedAndSixAreChecked) {
  // Length is counted in characters: É followed by QWRT is six bytes but five characters, so it is
  // skipped. Each character must be a capital, so the apostrophe in "QW'RT" is enough to have that
  // word checked.
  for (const auto& [word, skipped] : {std::pair{"QWRTZ", true}, {"QWRTZX", false}, {"\xC3\x89QWRT", true},
                                      {"QW'RT", false}, {"Qwrtz", false}, {"NASA", true}}) {
    EXPECT_EQ(short_capitals(word), skipped) << word;
  }
  // HTML5 gives the word HTML, since the digit ends it, and four capitals are skipped like NASA
  // and QWRTZ. NATIONS is long enough to be checked and is a known word, which leaves QWRTZX.
  StoryStage stage("NASA HTML5 NATIONS QWRTZ QWRTZX");
  EXPECT_EQ(misspelled(stage), std::vector<std::string>{"QWRTZX"});
}

TEST(SpellingWords, LowerCasesInTheRootLocaleWhateverTheProcessLocale) {
  EXPECT_EQ(lower("INDIA \xC4\xB0stanbul \xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91"),
            "india i\xCC\x87stanbul \xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1");
}

// Judgements the word lists and Hunspell give together; the suffix rules a simpler checker would
// use accept the last three.
TEST(SpellingKnown, AcceptsInflectionsAndRefusesMadeUpOnes) {
  const auto& list = compose::hyphen::dict::Dictionary::en_us();
  for (const auto& [word, ok] : {std::pair{"running", true}, {"runnning", false}, {"cities", true},
                                 {"kindness", true}, {"peter's", true}, {"don't", true}, {"don\xE2\x80\x99t", true},
                                 {"nations", true}, {"x", true}, {"email", true}, {"yay", true}, {"wifi", true},
                                 {"dogness", false}, {"kinded", false}, {"catly", false}, {"qwrtzx", false}}) {
    // The arguments are the built-in list, the user's words (none here), the lower-case word and
    // the speller that is asked as well.
    EXPECT_EQ(known(list, {}, word, &speller()), ok) << word;
  }
}

// Entries the list's source writes with capitals only are taken in those forms and in capitals
// throughout, as Hunspell takes its own; lower-case entries in any case. Each word is judged by the
// list alone and in a story (where Hunspell has the last word), and Hunspell agrees on every one.
TEST(SpellingKnown, CapitalisedEntriesKeepTheirCase) {
  const auto& list = compose::hyphen::dict::Dictionary::en_us();
  for (const auto& [word, ok] :
       {std::pair{"Mississippi", true}, {"MISSISSIPPI", true}, {"mississippi", false}, {"mIssissippi", false},
        {"Tuesday", true}, {"TUESDAY", true}, {"tuesday", false}, {"Tuesday's", true}, {"tuesday's", false},
        {"Tuesday\xE2\x80\x99s", true}, {"McDonald", true}, {"Mcdonald", false}, {"mcdonald", false},
        {"table", true}, {"Table", true}, {"TABLE", true}, {"Polish", true}, {"polish", true}}) {
    SCOPED_TRACE(word);
    // The list holds apostrophes as U+0027.
    std::string listed = lower(word);
    // The curly apostrophe takes three bytes, hence the 3 in the replacement.
    if (const std::size_t at = listed.find("\xE2\x80\x99"); at != std::string::npos) listed.replace(at, 3, "'");
    // Shows that the list holds each word once case is folded, so a refusal below is due to its
    // capitals and not to a missing entry.
    ASSERT_TRUE(list.get(listed).has_value());
    // The null speller leaves the decision to the list. The last argument is the word as written,
    // which is needed because the third has already lost its capitals.
    EXPECT_EQ(known(list, {}, lower(word), nullptr, word), ok);
    StoryStage stage(word);
    // "TABLE" has five capitals, so here it passes under the short capitals rule, while
    // "MISSISSIPPI" is long enough to be judged.
    EXPECT_EQ(misspelled(stage).empty(), ok);
    // With -l hunspell prints only the words it refuses, so empty output means accepted. The UTF-8
    // locale makes it read the curly apostrophe as one character, and the quoting carries
    // "Tuesday's" through the shell.
    const std::string hunspell = command_output(fmt::format("echo {} | LC_ALL=C.UTF-8 hunspell -l -d en_US", shell_quote(word)));
    EXPECT_EQ(hunspell.empty(), ok) << hunspell;
  }
  // The forms come from the list's source, which writes a lower-case word in lower case.
  EXPECT_TRUE(compose::hyphen::dict::capitalised_forms("table").empty());
  // "Polish" and "polish" are both words, and the lower-case one is enough to leave no capitalised
  // forms, so any case is accepted.
  EXPECT_TRUE(compose::hyphen::dict::capitalised_forms("polish").empty());
  EXPECT_TRUE(compose::hyphen::dict::capitalised_forms("qwrtzx").empty());
  const auto forms = compose::hyphen::dict::capitalised_forms("mississippi");
  EXPECT_EQ(std::vector<std::string>(forms.begin(), forms.end()), std::vector<std::string>{"Mississippi"});
  // A user word is a lower-case entry of its own.
  EXPECT_TRUE(known(list, {"mississippi"}, "mississippi", nullptr, "mississippi"));
}

TEST(SpellingKnown, UserWordsCountWholeAndTakeNoAffixes) {
  const auto& list = compose::hyphen::dict::Dictionary::en_us();
  // The second entry is stored with a curly apostrophe and looked up below with a straight one, so
  // the two must compare equal.
  const std::vector<std::string> user = {"vellumtrove", "zork\xE2\x80\x99s"};
  EXPECT_TRUE(known(list, user, "vellumtrove", &speller()));
  // A user word stands for itself alone: neither the plural nor the possessive is derived from it,
  // even with Hunspell at hand.
  EXPECT_FALSE(known(list, user, "vellumtroves", &speller()));
  EXPECT_FALSE(known(list, user, "vellumtrove's", &speller()));
  EXPECT_TRUE(known(list, user, "zork's", &speller()));
  // Hunspell itself never learns them.
  EXPECT_FALSE(speller().spell("vellumtrove"));
}

TEST(SpellingKnown, TheSupplementIsSortedAndComplete) {
  // The words run in sorted order from "ah" to "yay", so the lookup is tried at several places in
  // the supplement.
  for (const char* w : {"ah", "bitmap", "cybersecurity", "if", "we", "workflow", "yay"}) EXPECT_TRUE(in_supplement(w)) << w;
  // "a" sorts before "ah" and "zz" after "yay", which tries the search beyond both. "workflows"
  // shows that an entry does not bring its plural with it.
  for (const char* w : {"a", "zz", "workflows", "Email"}) EXPECT_FALSE(in_supplement(w)) << w;
}

TEST(SpellingStory, SkipsWordsStartingInAnotherLanguage) {
  // The words lie at 0 to 5, 6 to 11, 12 to 15, 16 to 19 and 20 to 24, so the German range 0 to 16
  // stops just before "teh".
  StoryStage stage("Hallo Weltt und teh Haus");
  stage.change([&](doc::Document& d) {
    // "Hallo Weltt und " is German; "teh" is English; "Ha" of "Haus" English, "us" German.
    d.story_mut(stage.story)->format_chars(0, 16, [](doc::CharFormat& f) { f.over.set_language("German"); });
    // Starts two letters into "Haus", whose first letter at 20 stays English.
    d.story_mut(stage.story)->format_chars(22, 24, [](doc::CharFormat& f) { f.over.set_language("de"); });
  });
  // The language at a word's first character decides for the whole word, so "Haus" is reported in
  // spite of its German ending.
  EXPECT_EQ(misspelled(stage), (std::vector<std::string>{"teh", "Haus"}));
  // British English is checked too, and by the same en_US speller, so "Weltt" and "und" are now
  // reported.
  stage.change([&](doc::Document& d) {
    d.story_mut(stage.story)->format_chars(0, 16, [](doc::CharFormat& f) { f.over.set_language("English: UK"); });
  });
  // "Hallo" is English too.
  EXPECT_EQ(misspelled(stage), (std::vector<std::string>{"Weltt", "und", "teh", "Haus"}));
}

// Digits with an ordinal ending are one word, judged whole as Hunspell judges it; the words of a web
// or mail address are not checked, while the same words standing alone still are.
TEST(SpellingStory, OrdinalsAreOneWordAndAddressesAreNotChecked) {
  // Each text is paired with the words to be flagged, in order. A wrong ordinal is reported with
  // its digits, "2th" and not "th". In "zzq9qzxv" the 9 merely separates two words, in "2 nd" the
  // space leaves "nd" alone, and "qzxv@" is no address because nothing follows the sign.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"the 2nd and 10th, 1st, 21st, 3RD and 11th", {}},
      {"the 2th and 4nd", {"2th", "4nd"}},
      {"see www.example.org or WWW.qzxv.com today", {}},
      {"write to jo.qzxv@example.com (or <mailto:qzxv@exampel.net>)", {}},
      {"at https://qzxv.example/zzyq?x=1 and ftp://h.example/abcq", {}},
      {"www and qzxv stand alone", {"www", "qzxv"}},
      {"an @ sign: qzxv@ home", {"qzxv"}},
      {"zzq9qzxv 2 nd", {"zzq", "qzxv", "nd"}},
  };
  for (const auto& [text, flagged] : cases) {
    StoryStage stage(text);
    EXPECT_EQ(misspelled(stage), flagged) << text;
  }
}

// Debian's licence texts against `hunspell -l`: what Hunspell lists, less what the built-in list,
// the supplement and the abbreviation rule let through, is what we report.
TEST(SpellingStory, MatchesHunspellsListOnTheLicenceTexts) {
  const auto& list = compose::hyphen::dict::Dictionary::en_us();
  for (const char* name : {"GPL-3", "Apache-2.0", "Artistic", "MPL-2.0", "LGPL-2.1", "GFDL-1.3"}) {
    const std::string path = std::string("/usr/share/common-licenses/") + name;
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as empty text, so a system without these licences stops
    // here.
    ASSERT_GT(text.size(), 1000u) << path;
    // Tabs, form feeds and other control characters become spaces one for one. The cast matters
    // where char is signed: bytes of multi-byte characters would be negative, count as below 0x20
    // and be wiped out.
    for (char& c : text)
      if (static_cast<unsigned char>(c) < 0x20 && c != '\n') c = ' ';
    // Hunspell's command line passes over addresses, which are no words of the text to us; both
    // sides read the text without them.
    for (std::size_t at = text.find("://"); at != std::string::npos; at = text.find("://", at)) {
      // When nothing precedes the address the search gives npos, and adding 1 wraps it to 0, the
      // start of the text.
      const std::size_t from = text.find_last_of(" \n<(", at) + 1;
      // An address that runs to the end of the text also gives npos, which the minimum cuts to the
      // text's size.
      const std::size_t to = std::min(text.find_first_of(" \n>)", at), text.size());
      text.replace(from, to - from, to - from, ' ');
    }
    // The process id and licence name keep test processes that run side by side off each other's
    // files.
    const auto masked = std::filesystem::temp_directory_path() / fmt::format("vt-spelling-{}-{}", ::getpid(), name);
    // The unnamed stream closes at the end of this statement, so the file is complete before
    // hunspell opens it.
    std::ofstream(masked) << text;
    const std::string listed = command_output("LC_ALL=C.UTF-8 hunspell -l -d en_US " + masked.string());
    std::filesystem::remove(masked);
    std::set<std::string> expected;
    for (const std::string& w : lines_of(listed)) {
      const auto words = find_words(w);
      // Hunspell divides text differently in places, so an entry counts only if our splitter sees
      // it as one word from its first byte to its last.
      if (words.size() != 1 || words[0].start != 0 || words[0].end != w.size()) continue;  // digits, hyphens
      // Hunspell has already refused the word, so the null speller asks only whether our own lists
      // accept it.
      if (short_capitals(w) || known(list, {}, lower(w), nullptr, w)) continue;
      expected.insert(w);
    }
    // If hunspell failed to run the list would be empty, and comparing it with ours would say
    // little about the checker.
    ASSERT_FALSE(expected.empty()) << name;
    StoryStage stage(text);
    const auto ours = misspelled(stage);
    // Sets are compared, so the order and number of occurrences do not matter.
    EXPECT_EQ(std::set<std::string>(ours.begin(), ours.end()), expected) << name;
  }
}

TEST(SpellingSuggest, GivesHunspellsFirstSix) {
  for (const char* word : {"teh", "recieve", "brwon", "kinded"}) {
    // In -a mode hunspell answers a misspelling with a line "& word count offset: first, second",
    // and grep drops its banner and other lines.
    const std::string line = command_output(fmt::format("echo {} | LC_ALL=C.UTF-8 hunspell -a -d en_US | grep '^&'", word));
    const auto colon = line.find(": ");
    // Without a suggestion line there is no colon, and the substring below would have no valid
    // start.
    ASSERT_NE(colon, std::string::npos) << line;
    std::vector<std::string> expected;
    std::istringstream in(line.substr(colon + 2));
    // The line is read before the size is tested, so a seventh suggestion may be read but is not
    // kept.
    for (std::string s; std::getline(in, s, ',') && expected.size() < 6;) {
      // Removes only the space after each comma, so a suggestion of two words keeps the space
      // inside it.
      if (!s.empty() && s.front() == ' ') s.erase(0, 1);
      if (!s.empty() && s.back() == '\n') s.pop_back();
      expected.push_back(s);
    }
    EXPECT_EQ(suggest(speller(), word), expected) << word;
  }
  // Hunspell offers more than six for these two.
  EXPECT_EQ(suggest(speller(), "teh").size(), k_max_suggestions);
  EXPECT_EQ(suggest(speller(), "kinded").size(), k_max_suggestions);
}

TEST(SpellingSpeller, RefusesAMissingDictionaryAndAnotherEncoding) {
  const auto missing = Speller::load("/nonexistent/en_US.aff", "/nonexistent/en_US.dic");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), k_no_dictionary);
  const auto dir = std::filesystem::temp_directory_path() / fmt::format("vt-spelling-{}", ::getpid());
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "x.aff") << "SET ISO8859-1\n";
  // The first line of a .dic file is its entry count, and the entries follow.
  std::ofstream(dir / "x.dic") << "1\nfoo\n";
  const auto latin = Speller::load((dir / "x.aff").string(), (dir / "x.dic").string());
  // Only the declared encoding changes between the two loads, the word file being the same, so the
  // different outcomes are due to that line.
  std::ofstream(dir / "x.aff") << "SET UTF-8\n";
  const auto utf8 = Speller::load((dir / "x.aff").string(), (dir / "x.dic").string());
  // The directory goes before the assertions, so a failure does not leave it behind. The loaded
  // speller still answers below, with its files gone.
  std::filesystem::remove_all(dir);
  ASSERT_FALSE(latin);
  EXPECT_NE(latin.error().find("ISO8859-1, not UTF-8"), std::string::npos) << latin.error();
  ASSERT_TRUE(utf8) << utf8.error();
  EXPECT_TRUE((*utf8)->spell("foo"));
  EXPECT_FALSE((*utf8)->spell("bar"));
  // Without Hunspell the built-in list still judges.
  const auto& list = compose::hyphen::dict::Dictionary::en_us();
  EXPECT_TRUE(known(list, {}, "hello", nullptr));
  EXPECT_FALSE(known(list, {}, "dogness", nullptr));
}

TEST(SpellingCommands, CheckAnswersRecordsStoryByStory) {
  StoryStage stage("A teh dog\xE2\x80\x99s recieve dogs' it's");
  // "dog’s" has a three-byte apostrophe and ends at 13, so "recieve" is 14 to 21. An unknown story
  // gives an empty list and not an error, and a "suggestions" value that is not a boolean leaves
  // suggestions on. Adding "TEH" also silences "teh", which moves "recieve" up to record 0.
  const auto ran = stage(R"(spelling.check {"$expect": {"at": {"/0/story": @s, "/0/start": 2, "/0/end": 5, "/0/word": "teh", "/0/suggestions/0": "the", "/1/start": 14, "/1/end": 21, "/1/word": "recieve", "/1/suggestions/0": "receive"}}}
spelling.check {"story": @s, "suggestions": false, "$expect": {"at": {"/0/suggestions": [], "/1/suggestions": []}}}
spelling.check {"story": 987654, "$expect": {"result": []}}
spelling.check {"suggestions": "no", "$expect": {"at": {"/0/suggestions/0": "the"}}}
spelling.addWord {"word": "TEH"}
spelling.check {"$expect": {"at": {"/0/word": "recieve"}}})");
  ASSERT_TRUE(ran) << ran.error();
  // Called directly to count the records, as the script looks only at the first.
  const CmdResult all = stage.session.execute("spelling.check", base::json::Value::object());
  ASSERT_TRUE(all);
  EXPECT_EQ(all->size(), 1u);
}

TEST(SpellingCommands, UserDictionaryScenarios) {
  StoryStage stage("x");
  // Setting the list trims, lower-cases, sorts and drops duplicates, blanks and non-strings, so
  // six values leave two. Adding a word lower-cases it and ignores one already there, but does not
  // trim: " Foo" is kept as " foo" beside "foo", at the end. An empty array clears the list, while
  // a missing or non-array "words" is refused.
  const auto ran = stage(R"(spelling.setWords {"words": [" Foo", "foo", 3, "", "  ", "Bar"], "$expect": {"result": {"words": 2}}}
spelling.words {"$expect": {"result": ["bar", "foo"]}}
spelling.addWord {"word": " Foo"}
spelling.addWord {"word": "foo"}
spelling.addWord {"word": "\u00c9T\u00c9"}
spelling.words {"$expect": {"result": ["bar", "foo", " foo", "\u00e9t\u00e9"]}}
spelling.addWord {"word": 3, "$expect": {"error": "invalid parameters for `spelling.addWord`: missing word"}}
spelling.setWords {"words": "foo", "$expect": {"error": "invalid parameters for `spelling.setWords`: `words` required"}}
spelling.setWords {"$expect": {"error": "invalid parameters for `spelling.setWords`: `words` required"}}
spelling.setWords {"words": [], "$expect": {"result": {"words": 0}}}
spelling.words {"$expect": {"result": []}})");
  ASSERT_TRUE(ran) << ran.error();
}

TEST(SpellingCommands, HyphenationExceptionScenarios) {
  StoryStage stage("x");
  // Adding trims the ends, including the no-break and em spaces, and keeps case and marks. Words
  // that differ only in case or marks share one exception, so "ex~ample" replaces "Ex~am~ple" and
  // moves to the end. Removing matches in the same way but does not trim, so " never" removes
  // nothing, and an absent word is no error. A word of marks alone counts as missing.
  const auto ran = stage(R"(hyphenation.addException {"word": "  Ex~am~ple "}
hyphenation.addException {"word": "\u00a0never\u2003"}
hyphenation.list {"$expect": {"result": ["Ex~am~ple", "never"]}}
hyphenation.addException {"word": "ex~ample"}
hyphenation.list {"$expect": {"result": ["never", "ex~ample"]}}
hyphenation.removeException {"word": "EXAMPLE"}
hyphenation.removeException {"word": "absent"}
hyphenation.removeException {"word": " never"}
hyphenation.list {"$expect": {"result": ["never"]}}
hyphenation.removeException {"word": "ne~ver"}
hyphenation.list {"$expect": {"result": []}}
hyphenation.addException {"word": " ~~ ", "$expect": {"error": "invalid parameters for `hyphenation.addException`: missing word"}}
hyphenation.addException {"word": "   ", "$expect": {"error": "invalid parameters for `hyphenation.addException`: missing word"}}
hyphenation.addException {"$expect": {"error": "invalid parameters for `hyphenation.addException`: missing word"}})");
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(exception_key("Ex~AM~ple"), "example");
}

TEST(SpellingCommands, ChangeClampsTheRangeAndKeepsBoundaries) {
  StoryStage stage("teh caf\xC3\xA9");
  // The text is nine bytes long, so 4 to 99 becomes 4 to 9 and replaces "café". That leaves seven
  // bytes, and 99 to 120 becomes the empty range at 7, which appends the mark. A story given as a
  // string is taken as missing, whereas an unknown number is named in the error.
  const auto ran = stage(R"(spelling.change {"story": @s, "start": 0, "end": 3, "to": "the"}
spelling.change {"story": @s, "start": 4, "end": 99, "to": "bar"}
spelling.change {"story": @s, "start": 99, "end": 120, "to": "!"}
spelling.change {"story": "@s", "$expect": {"error": "invalid parameters for `spelling.change`: missing story"}}
spelling.change {"story": 987654, "$expect": {"error": "no such story s987654"}})");
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(stage.text().text(), "the bar!");
  // An end inside a character is left to the story's own boundary rules.
  StoryStage inside("caf\xC3\xA9 x");
  // The last letter fills bytes 3 to 5, so an end of 4 falls inside it.
  ASSERT_TRUE(inside(R"(spelling.change {"story": @s, "start": 3, "end": 4, "to": "e"})"));
  const std::string after = inside.text().text();
  // Moving the end forward replaces the whole letter and gives "cafe x". Moving it back leaves an
  // empty range, so the "e" is inserted before a letter that stays.
  EXPECT_TRUE(after == "cafe x" || after == "cafe\xC3\xA9 x" || after == "cafe x") << after;
}

// The composer takes the stored exceptions: a narrow frame of one long word repeated breaks it
// with a hyphen only after "inter".
TEST(SpellingCommands, TheComposerBreaksAnExceptionWordOnlyAtItsMarks) {
  std::string text;
  for (int k = 0; k < 12; ++k) text += "internationalization ";
  StoryStage stage(text, {160, 2000});
  // Each copy is 20 letters and a space, so the remainder by 21 is the break's place within the
  // word whichever copy it falls in: 5 is the place after "inter".
  const auto break_offsets = [&] {
    std::set<std::uint64_t> out;
    const doc::Document& d = *stage.state().doc;
    const compose::ComposedStory c = compose::compose_story(d, stage.story, {});
    for (const auto& frame : c.frames)
      for (const auto& line : frame.lines)
        if (line.hyphenated) out.insert(line.end % 21);
    return out;
  };
  const std::set<std::uint64_t> free = break_offsets();
  // Both checks give the later comparison its meaning: the frame must force hyphenation, and the
  // breaks must not already fall at 5 alone.
  ASSERT_FALSE(free.empty());
  ASSERT_NE(free, std::set<std::uint64_t>{5});
  ASSERT_TRUE(stage(R"(hyphenation.addException {"word": "Inter~nationalization"})"));
  EXPECT_EQ(break_offsets(), std::set<std::uint64_t>{5});
  // The same word without marks replaces the earlier exception and allows no break at all.
  ASSERT_TRUE(stage(R"(hyphenation.addException {"word": "internationalization"})"));
  EXPECT_TRUE(break_offsets().empty());
}

}  // namespace
}  // namespace vt::engine::cmd::spelling
