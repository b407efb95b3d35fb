// The translation look-ups against the catalogues in po/, the Czech forms against ICU's plural
// rules, and the picker's autonyms against ICU's display names.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/i18n/locale.h"
#include "app-ui/kit/i18n/tables.h"
#include "base/tests/alloc_counts.h"

namespace vt::app_ui::i18n {
namespace {

// The tests feed tables of codes and texts to the look-ups and compare the answers with fixed
// strings, or with what ICU computes for the same language. The look-ups take the language code as
// an argument, so no test has to set a current language or restore one. What the tests do share is
// the maps built on first use and the key watch, which has to be stopped again by the test that
// starts it. Catalogues are checked both through the look-ups and by counting the .po files in
// VT_PO_DIR.
struct TrCase {
  std::string_view code;
  std::string_view english;
  std::string_view shown;
};

// Misses matter as much as hits here. "file" and "File " differ from "File" by one letter's case
// and by a trailing space, and both come back as they are, so texts are neither folded nor trimmed
// before the look-up.
TEST(Translate, TellingRowsAndLookUpOrder) {
  constexpr TrCase k_cases[] = {
      {"ar", "File", "ملف"},
      {"de", "File", "Datei"},
      {"ja", "File", "ファイル"},
      {"pt-br", "File", "Arquivo"},
      {"cs", "File", "Soubor"},
      {"de", "Fewer Options", "Weniger Optionen"},
      {"cs", "Fewer Options", "Méně možností"},
      {"de", "Keep In Frame", "Im Rahmen behalten"},
      {"fr", "Keep In Frame", "Conserver dans le bloc"},
      {"es", "Keep In Frame", "Mantener en el marco"},
      {"ja", "Keep In Frame", "フレーム内に保持"},
      {"zh", "Keep In Frame", "保持在框架内"},
      // German's own row wins over the shared column's "Fast"; Spanish and Japanese repeat the word.
      {"de", "Fast", "Schnell"},
      {"es", "Fast", "Fast"},
      {"ja", "Fast", "Fast"},
      {"fr", "Fast", "Rapide"},
      {"zh", "Fast", "快速"},
      // Codes are compared exactly; English and unknown codes show the text itself.
      {"pt-BR", "File", "File"},
      {"DE", "File", "File"},
      {"en", "File", "File"},
      {"", "File", "File"},
      {"de-AT", "File", "File"},
      {"it", "Keep In Frame", "Mantieni nella cornice"},  // Italian's own row
      {"es", "File", "Archivo"},
      {"de", "No Such Text", "No Such Text"},
      {"de", "file", "file"},
      {"de", "File ", "File "},
  };
  for (const TrCase& c : k_cases) {
    SCOPED_TRACE(std::string(c.code) + " " + std::string(c.english));
    EXPECT_EQ(tr(c.code, c.english), c.shown);
  }
}

TEST(Translate, UntranslatedTextIsTheArgumentItself) {
  const std::string english = "Nothing translates this";
  // Compares addresses, not letters. A miss returns a view of the caller's own text, so the result
  // must not outlive the argument.
  EXPECT_EQ(tr("de", english).data(), english.data());
}

TEST(Translate, LookUpsAllocateNothing) {
  (void)tr("ja", "File");  // builds the maps
  (void)tr("de", "File");
  // The lengths are summed and checked at the end so that the results are used and the calls can't
  // be dropped.
  std::size_t found = 0;
  std::size_t largest = 0;
  {
    // The maps have to exist before this point, or building them would be counted. The checks
    // stand outside the block because the watch would also see whatever the test macros allocate.
    const test_tools::AllocWatch watch;
    for (int i = 0; i < 100; ++i) {
      // A hit in German and a miss in Japanese, since neither way out may allocate. The next line
      // does the same for a context row and for English.
      found += tr("de", "Keep In Frame").size() + tr("ja", "Missing text").size();
      found += tr_context("ja", "Columns:", "grid").size() + tr("", "File").size();
    }
    largest = watch.largest();
  }
  EXPECT_EQ(largest, 0u);  // nothing was allocated at all
  EXPECT_GT(found, 0u);
  {
    // A control for the zero above, which a watch that sees nothing would also give. The label is
    // 2 bytes for "3 " and 27 for the noun, which has no translation.
    const test_tools::AllocWatch watch;
    // Past the short-string buffer, a new text allocates, and the watch sees it.
    EXPECT_EQ(count_label("de", "pages of the whole document", 3).size(), 29u);
    EXPECT_GT(watch.largest(), 0u);
  }
}

TEST(Translate, BlankTranslationsCountAsMissing) {
  // Spaces, tabs and line breaks alone make a translation blank, but a kept one isn't trimmed: " x
  // " comes back with both its spaces.
  constexpr tables::Row k_rows[] = {{"Blank", " \t\n"}, {"Empty", ""}, {"Kept", " x "}};
  constexpr tables::ContextRow k_context[] = {{"c", "Blank", "  "}, {"c", "Kept", "y"}};
  // Built from the rows above rather than from a real catalogue, so the result doesn't depend on
  // what the translators have written.
  const tables::Index index(tables::Catalogue{"test", k_rows, k_context, {}});
  EXPECT_EQ(index.find("Blank"), nullptr);
  EXPECT_EQ(index.find("Empty"), nullptr);
  ASSERT_NE(index.find("Kept"), nullptr);
  EXPECT_EQ(*index.find("Kept"), " x ");
  EXPECT_EQ(index.find("c", "Blank"), nullptr);
  ASSERT_NE(index.find("c", "Kept"), nullptr);
  // The index itself doesn't fall back from an unknown context. That step belongs to tr_context,
  // whose cases follow.
  EXPECT_EQ(index.find("d", "Kept"), nullptr);
}

struct ContextCase {
  std::string_view code;
  std::string_view english;
  std::string_view context;
  std::string_view shown;
};

// The context separates meanings that English writes alike: Polish "Columns" is "Kolumny" in a
// table but "Łamy" when no row matches the context. The colon is part of the text, so "Columns"
// and "Columns:" are separate entries.
TEST(Translate, ContextRows) {
  constexpr ContextCase k_cases[] = {
      {"ar", "Number:", "count", "العدد:"},
      {"ja", "Span Columns", "paragraphLayout", "段抜き"},
      {"ja", "Columns:", "grid", "列:"},
      {"pl", "Columns", "table", "Kolumny"},
      {"pl", "Columns:", "grid", "Łamy:"},
      {"pl", "Group", "selection", "Grupa"},
      {"cs", "Group", "selection", "Skupina"},
      {"cs", "Name", "contributors", "Jméno"},
      {"ru", "Columns", "table", "Столбцы"},
      {"ru", "Columns:", "grid", "Столбцы:"},
      {"ru", "Group", "selection", "Группа"},
      {"uk", "Columns", "table", "Стовпці"},
      {"uk", "Columns:", "grid", "Стовпці:"},
      {"uk", "Group", "selection", "Група"},
      {"uk", "Number:", "count", "Кількість:"},
      {"de", "Number:", "count", "Anzahl:"},
      {"fr", "Number:", "count", "Nombre :"},
      {"es", "Number:", "count", "Número:"},
      {"ja", "Number:", "count", "数:"},
      {"zh", "Number:", "count", "数量："},
      // Another context word, or none matching, falls back to the plain look-up.
      {"pl", "Columns", "grid", "Łamy"},
      {"cs", "File", "menu", "Soubor"},
      {"de", "Keep In Frame", "count", "Im Rahmen behalten"},
      {"it", "Number:", "count", "Numero:"},
      {"", "Number:", "count", "Number:"},
  };
  for (const ContextCase& c : k_cases) {
    SCOPED_TRACE(std::string(c.code) + " " + std::string(c.english) + " / " + std::string(c.context));
    EXPECT_EQ(tr_context(c.code, c.english, c.context), c.shown);
  }
}

TEST(CountLabel, CzechFormsNounFirstAndGeneralRule) {
  // The noun is the English key; the other three are the Czech words for one, for two to four, and
  // for zero or five and more.
  struct Forms {
    std::string_view noun, one, few, other;
  };
  // Singular and plural keys such as "error" and "errors" lead to the same forms, because the
  // number picks the form and not the spelling of the key.
  constexpr Forms k_czech[] = {
      {"pages", "stránka", "stránky", "stránek"},   {"stories", "článek", "články", "článků"},
      {"items", "položka", "položky", "položek"},   {"objects", "objekt", "objekty", "objektů"},
      {"error", "chyba", "chyby", "chyb"},          {"errors", "chyba", "chyby", "chyb"},
      {"warnings", "varování", "varování", "varování"}, {"layer", "vrstva", "vrstvy", "vrstev"},
      {"layers", "vrstva", "vrstvy", "vrstev"},
  };
  for (const Forms& f : k_czech) {
    SCOPED_TRACE(std::string(f.noun));
    EXPECT_EQ(count_label("cs", f.noun, 0), "0 " + std::string(f.other));
    EXPECT_EQ(count_label("cs", f.noun, 1), "1 " + std::string(f.one));
    EXPECT_EQ(count_label("cs", f.noun, 2), "2 " + std::string(f.few));
    EXPECT_EQ(count_label("cs", f.noun, 4), "4 " + std::string(f.few));
    EXPECT_EQ(count_label("cs", f.noun, 5), "5 " + std::string(f.other));
    // Czech goes by the whole number, not its last digit, so 22 takes the form of 5 and not that
    // of 2.
    EXPECT_EQ(count_label("cs", f.noun, 22), "22 " + std::string(f.other));
  }
  // A noun outside the Czech table takes the general rule with the translated noun.
  EXPECT_EQ(count_label("cs", "File", 3), "3 Soubor");
  // No Czech form and no translation either, so the English noun stays after the number.
  EXPECT_EQ(count_label("cs", "frames", 3), "3 frames");
  // Languages for which category_first() holds put the noun first, followed by a colon. The noun
  // then needs no form to match the number, as the Polish label for 1 shows.
  EXPECT_EQ(count_label("ru", "pages", 3), "Страницы: 3");
  EXPECT_EQ(count_label("uk", "pages", 3), "Сторінки: 3");
  EXPECT_EQ(count_label("pl", "pages", 1), "Strony: 1");
  EXPECT_EQ(count_label("ka", "pages", 0), "გვერდები: 0");
  // English gets no singular either: the noun is shown just as it was passed in.
  EXPECT_EQ(count_label("", "pages", 1), "1 pages");
  EXPECT_EQ(count_label("de", "pages", 2), "2 Seiten");
  // The largest 64-bit value must come out in full, which a narrower or signed type on the way
  // would spoil.
  EXPECT_EQ(count_label("cs", "pages", 18446744073709551615ULL), "18446744073709551615 stránek");
}

TEST(KeyWatch, EachTextAskedForIsWrittenOnceWithItsContextUntilStopped) {
  const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "vt-key-watch.jsonl";
  // A run that stopped early may have left its file behind, and old lines must not mix with the
  // ones compared below.
  std::filesystem::remove(file);
  // A file that can't be opened is reported by the return value, and a later call with a usable
  // path still works.
  EXPECT_FALSE(watch_keys("/nonexistent-folder/keys.jsonl"));
  ASSERT_TRUE(watch_keys(file));
  (void)tr("de", "File");
  (void)tr("", "File");  // English too, and once
  (void)tr("ja", "Say \"hi\"\nnow\\");
  (void)tr_context("pl", "Group", "selection");  // the context row, not its plain fallback
  (void)count_label("cs", "pages", 3);           // a Czech form: the counted row
  (void)count_label("de", "pages", 2);           // the general rule: the plain noun
  // An empty path ends the watch. Without this the look-ups of later tests would go on being
  // recorded.
  ASSERT_TRUE(watch_keys({}));
  (void)tr("de", "Asked after the watch stopped");
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Lines are in the order of first asking, each with the context and then the text. The language
  // isn't part of the key, so "File" asked for in German and in English gives one line, while
  // "pages" gives two, one under "count" and one without context. Quotes, the line break and the
  // backslash are escaped as JSON needs.
  EXPECT_EQ(lines, (std::vector<std::string>{R"(["", "File"])", R"(["", "Say \"hi\"\u000anow\\"])",
                                             R"(["selection", "Group"])", R"(["count", "pages"])", R"(["", "pages"])"}));
  std::filesystem::remove(file);
}

TEST(CountLabel, CzechFormsAgreeWithIcuPluralRulesUpTo200) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(icu::Locale("cs"), status));
  // Checked before rules is used, since the pointer may be null when ICU can't load its data.
  ASSERT_TRUE(U_SUCCESS(status));
  for (std::uint64_t n = 0; n <= 200; ++n) {
    SCOPED_TRACE(n);
    std::string keyword;
    // The cast is harmless because n stops at 200, well inside 32 bits.
    rules->select(static_cast<int32_t>(n)).toUTF8String(keyword);
    const std::string_view form = keyword == "one" ? "stránka" : keyword == "few" ? "stránky" : "stránek";
    // The line above turns any other keyword into "stránek", so an unexpected one would go
    // unnoticed without this check. ICU's fourth Czech keyword, "many", is for fractions and
    // doesn't come up with whole numbers.
    EXPECT_TRUE(keyword == "one" || keyword == "few" || keyword == "other") << keyword;
    EXPECT_EQ(count_label("cs", "pages", n), std::to_string(n) + " " + std::string(form));
  }
}

TEST(BuiltInNames, OnlyTheBuiltInOnesAreTranslated) {
  EXPECT_EQ(style_name("de", "[Basic Paragraph]"), "[Einfacher Absatz]");
  EXPECT_EQ(style_name("", "[Basic Paragraph]"), "[Basic Paragraph]");
  // A user's style named like a translated English word stays as it is.
  EXPECT_EQ(style_name("de", "File"), "File");
  EXPECT_EQ(style_name("de", "Fast"), "Fast");
  EXPECT_EQ(workspace_name("de", "File"), "File");
  EXPECT_EQ(workspace_name("de", "Typography"), "Typografie");
  EXPECT_EQ(workspace_name("de", "My Workspace"), "My Workspace");
}

TEST(Picker, EnglishFirstThenByFoldedOwnName) {
  std::vector<std::string_view> names;
  for (const PickerLanguage& l : picker_languages()) names.push_back(l.name);
  // English is put first and not sorted: by its key it would come after Deutsch. Čeština stands
  // before Deutsch because its key begins with a plain c. Names in other scripts follow in code
  // point order, from Cyrillic through Arabic and Georgian to the Japanese and Chinese characters.
  const std::vector<std::string_view> expected{
      "English", "Čeština", "Deutsch", "Español", "Français", "Italiano", "Polski", "Português (Brasil)",
      "Русский", "Українська", "العربية", "ქართული", "日本語", "简体中文"};
  EXPECT_EQ(names, expected);
  // The empty code means English, just as it does in the look-ups.
  EXPECT_EQ(picker_languages().front().code, "");
}

TEST(Picker, EveryLanguageHasItsCatalogue) {
  // English is left out of codes, as its texts are the keys themselves and it has no catalogue.
  std::set<std::string> codes, files;
  for (const PickerLanguage& l : picker_languages())
    if (!l.code.empty()) codes.emplace(l.code);
  // Every catalogue's code must be in the picker. Together with the equal counts below, this pairs
  // languages and catalogues one to one, so a language added in one place only fails here. The .po
  // files are compared by number.
  for (const tables::Catalogue& c : tables::catalogues()) EXPECT_TRUE(codes.contains(std::string(c.code))) << c.code;
  for (const auto& entry : std::filesystem::directory_iterator(VT_PO_DIR))
    if (entry.path().extension() == ".po") files.insert(entry.path().stem().string());
  EXPECT_EQ(tables::catalogues().size(), files.size());
  EXPECT_EQ(codes.size(), tables::catalogues().size());
}

TEST(Picker, OwnNamesAreIcuAutonyms) {
  for (const PickerLanguage& l : picker_languages()) {
    if (l.code == "zh") continue;  // ICU names the language, the picker the script
    SCOPED_TRACE(std::string(l.code));
    // ICU needs a real locale id, so the empty code becomes "en". The region in "pt_BR" has to be
    // kept, or the name would lack its "(Brasil)".
    const std::string id = l.code.empty() ? "en" : l.code == "pt-br" ? "pt_BR" : std::string(l.code);
    const icu::Locale locale(id.c_str());
    icu::UnicodeString name;
    // A locale's name asked for in that same locale is the language's own name for itself.
    locale.getDisplayName(locale, name);
    std::string icu_name, ours;
    // ICU writes names as within a sentence, for example "čeština", while the picker capitalises
    // them. Both are lowered under the root locale, so no language's own case rules interfere.
    name.toLower(icu::Locale::getRoot()).toUTF8String(icu_name);
    // The length is passed along because a string_view need not end in a null byte.
    icu::UnicodeString::fromUTF8(icu::StringPiece(l.name.data(), static_cast<int32_t>(l.name.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(ours);
    EXPECT_EQ(ours, icu_name);
  }
}

TEST(SortKey, LowerCaseAndFoldedLatinLetters) {
  // Accents are removed only from the Latin letters covered by the folding. In "Łódź" the ó and ź
  // become o and z, while Ł is merely lowered to ł. Cyrillic is lowered and keeps its й, and
  // Japanese passes through unchanged.
  constexpr std::pair<std::string_view, std::string_view> k_cases[] = {
      {"Čeština", "cestina"},
      {"Français", "francais"},
      {"ÀÁÂÃÄÅ", "aaaaaa"},
      {"ĀĂĄ", "aaa"},
      {"Æ", "æ"},          // U+00E6 sits just past the a range
      {"ÈÉÊË ĒĘĚ ếệ", "eeee eee ee"},
      {"ÌÍÎÏ Ī", "iiii i"},
      {"Ñ Ń Ň", "n n n"},
      {"ÒÓÔÕÖ ÷ Ø Ő", "ooooo ÷ o o"},  // U+00F7 between the o ranges stays
      {"ÙÚÛÜ Ū Ů Ű", "uuuu u u u"},
      {"Ý Ÿ", "y y"},
      {"Ś Š Ź Ż Ž", "s s z z z"},
      {"Łódź ß", "łodz ß"},
      {"İ", "i\u0307"},  // one character lowers to two
      {"Русский", "русский"},
      {"日本語", "日本語"},
  };
  for (const auto& [text, key] : k_cases) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(name_sort_key(text), key);
  }
}

TEST(CatalogueText, HoldsEveryTranslationOfTheLanguage) {
  const std::string ja = catalogue_text("ja");
  // These come from different kinds of row: "ファイル" is a plain translation and "段抜き" exists only
  // under a context. The Czech check below adds a counted form.
  for (std::string_view t : {"ファイル", "フレーム内に保持", "段抜き", "数:"}) EXPECT_NE(ja.find(t), std::string::npos) << t;
  EXPECT_NE(catalogue_text("cs").find("stránek"), std::string::npos);
  // Arabic writes six counted forms; the fifth is in no other row, so none was cut off.
  EXPECT_NE(catalogue_text("ar").find("تحذيرًا"), std::string::npos);
  // English has no catalogue and "pt-BR" isn't the exact code, so both give an empty text and no
  // error.
  EXPECT_EQ(catalogue_text(""), "");
  EXPECT_EQ(catalogue_text("pt-BR"), "");
}

TEST(LanguageQuestions, CategoryCjkRtlAndCjkFeatures) {
  for (std::string_view c : {"uk", "ru", "pl", "ka"}) EXPECT_TRUE(category_first(c)) << c;
  // The code must match exactly: neither a region, as in "ru-RU", nor capitals, as in "UK", are
  // accepted.
  for (std::string_view c : {"cs", "de", "", "ru-RU", "UK"}) EXPECT_FALSE(category_first(c)) << c;
  // Here a region or script may follow, but only after a hyphen. "ja-JP" and even a bare "ko-"
  // count, while "jam" and "kok" merely begin with the same letters.
  for (std::string_view c : {"ja", "zh", "ko", "zh-hant", "ja-JP", "ko-"}) EXPECT_TRUE(is_cjk(c)) << c;
  for (std::string_view c : {"", "jam", "kok", "de", "ZH", "-zh"}) EXPECT_FALSE(is_cjk(c)) << c;
  EXPECT_TRUE(is_rtl("ar"));
  for (std::string_view c : {"ar-EG", "AR", "he", "", "fa"}) EXPECT_FALSE(is_rtl(c)) << c;
  // An explicit choice wins in both directions, on for German and off for Japanese. Only without
  // one does the language decide.
  EXPECT_TRUE(cjk_features(true, "de"));
  EXPECT_FALSE(cjk_features(false, "ja"));
  EXPECT_TRUE(cjk_features(std::nullopt, "ko"));
  EXPECT_TRUE(cjk_features(std::nullopt, "zh-hant"));
  EXPECT_FALSE(cjk_features(std::nullopt, "de"));
  EXPECT_FALSE(cjk_features(std::nullopt, ""));
}

TEST(LocaleLanguage, TheFirstLocaleVariableNamingACatalogueElseEnglish) {
  struct Case {
    // The variables that are set for the case; those left out are unset.
    std::map<std::string, std::string> env;
    std::string_view code;
  };
  // Encoding, modifier and region are dropped to find a catalogue, so "de_AT.ISO-8859-1@euro"
  // gives "de". Portuguese and Chinese do depend on the region: pt_BR and zh_CN match, while pt_PT
  // and zh_TW show English. In a LANGUAGE list, "nl:it:fr" passes over nl and stops at it,
  // "nl::sv" matches nothing and leaves the choice to LANG, and "en_US:fr" ends at English without
  // reaching fr.
  const Case cases[] = {
      {{}, ""},
      {{{"LANG", "C.UTF-8"}}, ""},
      {{{"LANG", "POSIX"}}, ""},
      {{{"LANG", "fr_FR.UTF-8"}}, "fr"},
      {{{"LANG", "de_AT.ISO-8859-1@euro"}}, "de"},
      {{{"LANG", "en_GB.UTF-8"}}, ""},
      {{{"LANG", "pt_BR.UTF-8"}}, "pt-br"},
      {{{"LANG", "pt_PT.UTF-8"}}, ""},
      {{{"LANG", "zh_CN.UTF-8"}}, "zh"},
      {{{"LANG", "zh_TW.UTF-8"}}, ""},
      {{{"LANG", "ka_GE.UTF-8"}}, "ka"},
      {{{"LANG", "nl_NL.UTF-8"}}, ""},
      {{{"LANG", ""}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, "ja"},
      // LC_ALL over LC_MESSAGES over LANG, also when it names no catalogue.
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "ru_RU.UTF-8"}}, "ru"},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "ru_RU.UTF-8"}, {"LC_ALL", "cs_CZ.UTF-8"}}, "cs"},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "C"}}, ""},
      // LANGUAGE's list in order, ahead of the locale; the locale when none of it matches.
      {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "nl:it:fr"}}, "it"},
      {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "nl::sv"}}, "de"},
      {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "en_US:fr"}}, ""},
      // Under the C locale the list is not consulted, as the message catalogues do not.
      {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "fr"}}, ""},
      {{{"LANGUAGE", "fr"}}, ""},
  };
  for (const Case& c : cases) {
    // The variables are read through this function, so the test never alters the environment of
    // the process. Like getenv, it returns null for an unset name, and its pointers stay valid
    // because c.env outlives the call.
    const std::string code = locale_language([&](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    std::string shown;
    // Lists the whole environment of the case in a failure message, since the expected code alone
    // wouldn't tell which row failed.
    for (const auto& [k, v] : c.env) shown += k + "=" + v + " ";
    EXPECT_EQ(code, c.code) << shown;
  }
}

}  // namespace
}  // namespace vt::app_ui::i18n
