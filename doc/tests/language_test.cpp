#include "doc/language.h"

#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "base/ascii.h"
#include "base/json.h"
#include "doc/language_internal.h"

namespace vt::doc {
namespace {

namespace json = base::json;

std::string tag_or_none(std::string_view name) {
  const auto t = language_tag(name);
  return t ? std::string(t->text()) : "(none)";
}

TEST(LanguageTest, CodesShareOneText) {
  const auto first = language_tag("fr-ca");
  const auto second = language_tag("FR_CA");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->text(), "fr-CA");
  EXPECT_EQ(first->text().data(), second->text().data());
}

// The table holds 512 codes: the 512th still gets its tag, the 513th none, and every tag given out
// before stays valid and is given out again. A fresh table, so that other tests' codes do not count.
TEST(LanguageTest, AFullTableGivesNewCodesNoTag) {
  detail::TagTable table;
  std::vector<std::pair<std::string, LanguageTag>> held;
  const auto code = [](std::size_t i) {
    return std::string{static_cast<char>('a' + i / 26 % 26), static_cast<char>('a' + i % 26), 'x'};
  };
  for (std::size_t i = 0; i < 512; ++i) {
    auto t = table.intern(code(i));
    ASSERT_TRUE(t) << "code number " << i + 1;
    held.emplace_back(code(i), *t);
  }
  EXPECT_EQ(table.size(), 512u);
  EXPECT_FALSE(table.intern(code(512)));
  EXPECT_FALSE(table.intern(code(600)));
  EXPECT_EQ(table.size(), 512u);
  for (const auto& [text, tag] : held) {
    EXPECT_EQ(tag.text(), text);
    const auto again = table.intern(text);
    ASSERT_TRUE(again) << text;
    EXPECT_EQ(again->text().data(), tag.text().data()) << text;
  }
}

TEST(LanguageTest, NamesAndCodes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"$ID/English: USA", "en-US"},
      {" \t English: USA\u00a0 ", "en-US"},
      {"english usa", "en-US"},
      {"English\u00a0USA", "en-US"},  // a no-break space separates words too
      {"$id/English: USA", "(none)"},
      {"$ID/$ID/English", "(none)"},
      {"English: UK", "en-GB"},
      {"English", "en"},
      {"English: USA Medical", "en"},
      {"German: Swiss 2006 Reform", "de-CH"},
      {"German: 2006 Reform", "de"},
      {"Norwegian: Bokm\u00e5l", "nb"},
      {"NORWEGIAN: BOKM\u00c5L", "nb"},
      {"Norwegian: Bokmal", "nb"},
      {"Norwegian: Nynorsk", "nn"},
      {"Norwegian", "no"},
      {"Spanish: Castilian", "es-ES"},
      {"Portuguese: Brazilian", "pt-BR"},
      {"Chinese", "zh"},
      {"Chinese Traditional", "zh-Hant"},
      {"zh-TW", "zh-Hant"},
      {"zh-Hant-TW", "zh-Hant"},
      {"zh_Hant-TW", "zh-Hant"},
      {"zh-CN", "zh-Hans"},
      {"Chinese (Simplified)", "zh-Hans"},
      {"zh-Hans-HK", "zh-Hans"},
      {"EN", "en"},
      {"deu", "deu"},
      {"pt_br", "pt-BR"},
      {"es-419", "es-419"},
      {"de-DE-1901", "de-DE"},
      {"de-ch-1996", "de-CH"},
      {"en-u", "(none)"},
      {"fr-CA-x", "(none)"},
      {"en-US-19", "(none)"},
      {"sr", "sr"},
      {"sr-Latn-RS", "(none)"},
      {"Latin", "(none)"},
      {"", "(none)"},
      {" :: ", "(none)"},
      {"Persian", "fa"},
      {"en\xff" "US", "en-US"},  // read as a replacement character, which is not alphanumeric
  };
  for (const auto& [name, tag] : cases) EXPECT_EQ(tag_or_none(name), tag) << name;
}

TEST(LanguageTest, SubtagAndCapitalization) {
  EXPECT_EQ(language_subtag("en-US"), "en");
  EXPECT_EQ(language_subtag("zh-Hans"), "zh");
  EXPECT_EQ(language_subtag("ja"), "ja");
  EXPECT_EQ(language_subtag(""), "");
  for (const char32_t c : {U'\u10A0', U'\u10FF', U'\u1C90', U'\u1CBF', U'\u2D00', U'\u2D2F'}) EXPECT_FALSE(capitalizes(c));
  for (const char32_t c : {U'\u109F', U'\u1100', U'\u1C8F', U'\u1CC0', U'\u2CFF', U'\u2D30', U'a'}) EXPECT_TRUE(capitalizes(c));
}

json::Value iso_table(std::string_view file, std::string_view key) {
  std::ifstream in(std::string("/usr/share/iso-codes/json/") + std::string(file));
  std::stringstream text;
  text << in.rdbuf();
  auto v = json::parse(text.str());
  EXPECT_TRUE(v) << file;
  return v ? (*v)[std::string(key)] : json::Value::array();
}

std::vector<std::string> iso_codes(std::string_view key) {
  std::vector<std::string> codes;
  for (const auto& lang : iso_table("iso_639-2.json", "639-2"))
    if (lang.contains(key)) codes.push_back(lang[std::string(key)]);
  return codes;
}

// Every code is held in the process-wide table, so each test below asks for fewer distinct codes
// than it holds; ctest runs each test in a process of its own.
bool room_for(std::size_t codes) {
  return detail::tag_table().size() + codes <= k_max_interned_language_tags;
}
#define VT_NEED_ROOM_FOR(codes)                                                                                   \
  ASSERT_LE(codes, k_max_interned_language_tags) << "split the test: one process holds at most the table's codes"; \
  if (!room_for(codes))                                                                                           \
  GTEST_SKIP() << "other tests in this process filled the tag table; run each test on its own, as ctest does"

// The language names we recognise name the same languages as the ISO 639 tables, and every
// two-letter code is read back as itself.
TEST(LanguageTest, AgreesWithIsoLanguageNames) {
  const auto languages = iso_table("iso_639-2.json", "639-2");
  ASSERT_GT(languages.size(), 400u);
  VT_NEED_ROOM_FOR(2 * iso_codes("alpha_2").size());
  std::set<std::string> named;
  for (const auto& lang : languages) {
    if (!lang.contains("alpha_2")) continue;
    const std::string a2 = lang["alpha_2"];
    EXPECT_EQ(tag_or_none(a2), a2);
    // ISO lists synonyms separated by "; ".
    const std::string name = lang["name"];
    std::stringstream synonyms(name);
    for (std::string synonym; std::getline(synonyms, synonym, ';');) {
      // A name as short as a code ("Ewe") is read as a code.
      if (synonym.size() <= 3) continue;
      const auto tag = language_tag(synonym);
      if (!tag) continue;
      EXPECT_EQ(language_subtag(tag->text()), a2) << synonym;
      named.insert(a2);
    }
  }
  const std::set<std::string> expected{"ar", "bg", "ca", "cs", "da", "de", "el", "en", "es", "fa", "fi", "fr",
                                       "he", "hr", "hu", "it", "ja", "ka", "ko", "lt", "mk", "nb", "nl", "nn",
                                       "no", "pl", "pt", "ro", "ru", "sk", "sr", "sv", "tr", "uk", "ur", "zh"};
  EXPECT_EQ(named, expected);
}

TEST(LanguageTest, IsoThreeLetterCodesReadAsThemselves) {
  const auto codes = iso_codes("alpha_3");
  ASSERT_GT(codes.size(), 400u);
  VT_NEED_ROOM_FOR(codes.size());
  // "qaa-qtz", a range reserved for local use, is no code.
  for (const std::string& a3 : codes) EXPECT_EQ(tag_or_none(a3), a3 == "qaa-qtz" ? "(none)" : a3);
}

json::Value iso_countries() {
  auto countries = iso_table("iso_3166-1.json", "3166-1");
  EXPECT_GT(countries.size(), 200u);
  return countries;
}

TEST(LanguageTest, IsoRegionsReadAsRegionSubtags) {
  const auto countries = iso_countries();
  VT_NEED_ROOM_FOR(countries.size());
  for (const auto& country : countries) {
    const std::string region = country["alpha_2"];
    EXPECT_EQ(tag_or_none("pt_" + base::ascii_lowered(region)), "pt-" + region);
  }
}

TEST(LanguageTest, IsoRegionsWithAYearReadWithoutIt) {
  const auto countries = iso_countries();
  VT_NEED_ROOM_FOR(countries.size());
  for (const auto& country : countries) {
    const std::string region = country["alpha_2"];
    EXPECT_EQ(tag_or_none("DE-" + region + "-2006"), "de-" + region);
  }
}

}  // namespace
}  // namespace vt::doc
