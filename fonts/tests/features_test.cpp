#include "fonts/features.h"

#include <fribidi.h>
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>
#include <unicode/ubidi.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>

#include "base/utf8.h"
#include "fonts/sfnt.h"
#include "fonts/tests/test_fonts.h"

// ICU exports its script-run iterator without installing its header.
struct UScriptRun;
extern "C" {
UScriptRun* uscript_openRun(const UChar* src, int32_t length, UErrorCode* status);
void uscript_closeRun(UScriptRun* run);
UBool uscript_nextRun(UScriptRun* run, int32_t* start, int32_t* limit, UScriptCode* script);
}

namespace vt::fonts {

void PrintTo(const DirectionRun& r, std::ostream* os) {
  char tag[5] = {};
  hb_tag_to_string(hb_script_to_iso15924_tag(r.script), tag);
  *os << "[" << r.start << ", " << r.end << ") " << (r.rtl ? "rtl " : "ltr ") << tag;
}

namespace {

constexpr hb_script_t latn = HB_SCRIPT_LATIN, hebr = HB_SCRIPT_HEBREW, cyrl = HB_SCRIPT_CYRILLIC,
                      zyyy = HB_SCRIPT_COMMON, arab = HB_SCRIPT_ARABIC;

TEST(DirectionRuns, DirectionAndScriptCutTheText) {
  struct Case {
    std::string_view text;
    std::vector<DirectionRun> runs;
  };
  const Case cases[] = {
      {"abc אבג def", {{0, 4, false, latn}, {4, 10, true, hebr}, {10, 14, false, latn}}},
      {"123 abc", {{0, 7, false, latn}}},
      {"12.5, (3)!", {{0, 10, false, zyyy}}},
      {"Latin слово Latin", {{0, 6, false, latn}, {6, 17, false, cyrl}, {17, 22, false, latn}}},
      {"שלום abc", {{0, 9, true, hebr}, {9, 12, false, latn}}},
      {"مرحبا 123", {{0, 11, true, arab}, {11, 14, false, arab}}},
      // Right to left throughout, in one script and in two.
      {"مرحبا، (عليكم).", {{0, 26, true, arab}}},
      {"שלום مرحبا", {{0, 9, true, hebr}, {9, 19, true, arab}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(direction_runs(c.text), c.runs);
  }
}

std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t at = 0; at < text.size();) {
    const auto d = base::utf8::decode(text, at);
    out.push_back(d.code_point);
    at += d.length;
  }
  return out;
}

const std::string_view k_mixed[] = {
    "The word שלום means peace, 3 times: שלום שלום שלום.",
    "עברית with English inside, and 12 numbers 34 ואז עוד",
    "السلام عليكم 2024 and more text",
    "abc 123 אבג 456 def",
    "א1ב2ג3 — d4e5",
    "כתובת: user@example.com היא",
    "mixed مرحبا עולם hello",
    "ltr first. שני משפט. third",
    // Left to right without any right-to-left letter, so the bidi pass may be skipped: Arabic-Indic
    // digits, left-to-right embeddings and isolates, a first-strong isolate of Latin...
    "٣٤٥ abc ۱۲ 12",
    "a ‪b‬ c ‭d‬ ⁦e⁩ ⁨f⁩",
    // ...and texts that make levels odd with no right-to-left letter, or only inside an isolate.
    "abc ‮def‬ ghi",
    "abc ‫def 12‬ ghi",
    "abc ⁧def⁩ ghi",
    "abc ⁨שלום def⁩ ghi",
};

// Per character, the run's direction must be fribidi's level parity for the same paragraph.
TEST(DirectionRuns, DirectionsMatchFribidiLevels) {
  for (std::string_view text : k_mixed) {
    SCOPED_TRACE(text);
    const auto chars = code_points(text);
    std::vector<FriBidiCharType> types(chars.size());
    std::vector<FriBidiBracketType> brackets(chars.size());
    std::vector<FriBidiLevel> levels(chars.size());
    std::vector<FriBidiChar> fchars(chars.begin(), chars.end());
    fribidi_get_bidi_types(fchars.data(), FriBidiStrIndex(chars.size()), types.data());
    fribidi_get_bracket_types(fchars.data(), FriBidiStrIndex(chars.size()), types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;
    ASSERT_NE(fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), FriBidiStrIndex(chars.size()),
                                                  &direction, levels.data()),
              0);
    const auto runs = direction_runs(text);
    std::size_t run = 0, at = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
      while (at >= runs[run].end) ++run;
      // The algorithm removes embeddings, overrides and their ends: their levels are each
      // implementation's own.
      if (!FRIBIDI_IS_EXPLICIT_OR_BN(types[i])) {
        EXPECT_EQ(runs[run].rtl, (levels[i] & 1) != 0) << "character " << i;
      }
      at += base::utf8::decode(text, at).length;
    }
  }
}

// Each character's level parity from ICU's full algorithm, the paragraph level from the first
// strong character: what every run's direction must agree with.
std::vector<bool> icu_odd_levels(std::string_view text) {
  std::u16string utf16;
  std::vector<std::size_t> unit;
  for (const char32_t c : code_points(text)) {
    unit.push_back(utf16.size());
    if (c >= 0x10000) {
      utf16.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
      utf16.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      utf16.push_back(char16_t(c));
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  UBiDi* bidi = ubidi_open();
  ubidi_setPara(bidi, utf16.data(), std::int32_t(utf16.size()), UBIDI_DEFAULT_LTR, nullptr, &status);
  const UBiDiLevel* levels = ubidi_getLevels(bidi, &status);
  std::vector<bool> odd;
  for (const std::size_t u : unit) odd.push_back(U_SUCCESS(status) && (levels[u] & 1) != 0);
  ubidi_close(bidi);
  return odd;
}

// Texts of right-to-left letters with neutrals, marks, joiners and tabs are often told apart
// without the algorithm; any letter, number, separator or explicit control among them must still
// give ICU's levels, joiners and embeddings included.
RC_GTEST_PROP(DirectionRuns, LevelsAreIcusWhateverTheClassesMet, ()) {
  static const std::vector<std::string> follow_rtl = {
      "\u0628", "\u0627", "\u05D0", "\u060C", " ", "\t", "(", ")", ".", "+", "%", "\u064E", "\u200C",
      "\u200D", "\u00AD", "\u200F", "\u061C", "\U00010900", "\U0001F600", "\xFF"};
  static const std::vector<std::string> own_level = {
      "a", "1", "\u0663", "\u2029", "\n", "\u200E", "\u202B", "\u202C", "\u202E", "\u2067", "\u2069", "\u2068", "\u00E9"};
  // One class that takes its own level at a time, so that each is met among the others alone.
  const bool mixed = *rc::gen::arbitrary<bool>();
  const std::string extra = *rc::gen::elementOf(own_level);
  const auto pick = mixed ? rc::gen::weightedOneOf<std::string>({{6, rc::gen::elementOf(follow_rtl)},
                                                                  {1, rc::gen::just(extra)}})
                          : rc::gen::elementOf(follow_rtl);
  std::string text;
  for (const std::string& piece : *rc::gen::container<std::vector<std::string>>(pick)) text += piece;
  RC_TAG(mixed ? "with " + extra : "right to left and neutrals");
  const std::vector<bool> odd = icu_odd_levels(text);
  const auto runs = direction_runs(text);
  std::size_t run = 0, at = 0;
  for (std::size_t i = 0; i < odd.size(); ++i) {
    while (at >= runs[run].end) ++run;
    RC_ASSERT(runs[run].rtl == odd[i]);
    at += base::utf8::decode(text, at).length;
  }
}

// Within one direction and without brackets, our script runs are ICU's script runs.
TEST(DirectionRuns, ScriptRunsMatchIcu) {
  const std::string_view texts[] = {
      "123 Latin слово 45 Ελληνικά 漢字かな Latin",
      "... Кириллица and Latin, 9 - 8 Ελλάδα!",
      "日本語のテキスト and English 한국어 텍스트",
      "0 1 2",
  };
  for (std::string_view text : texts) {
    SCOPED_TRACE(text);
    std::u16string utf16(text.size() + 1, u'\0');
    std::int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(utf16.data()), std::int32_t(utf16.size()), &length, text.data(),
                  std::int32_t(text.size()), &status);
    ASSERT_TRUE(U_SUCCESS(status));
    UScriptRun* it = uscript_openRun(reinterpret_cast<const UChar*>(utf16.data()), length, &status);
    std::vector<std::pair<std::size_t, hb_script_t>> icu;  // run end in UTF-8 bytes, script
    std::int32_t start = 0, limit = 0;
    UScriptCode script{};
    while (uscript_nextRun(it, &start, &limit, &script)) {
      std::int32_t bytes = 0;
      UErrorCode e = U_ZERO_ERROR;
      u_strToUTF8(nullptr, 0, &bytes, reinterpret_cast<const UChar*>(utf16.data()), limit, &e);
      icu.emplace_back(std::size_t(bytes), hb_script_from_string(uscript_getShortName(script), -1));
    }
    uscript_closeRun(it);
    std::vector<std::pair<std::size_t, hb_script_t>> ours;
    for (const auto& r : direction_runs(text)) ours.emplace_back(r.end, r.script);
    EXPECT_EQ(ours, icu);
  }
}

TEST(Features, SwitchesAndTheArabicRule) {
  const hb_tag_t liga = HB_TAG('l', 'i', 'g', 'a'), kern = HB_TAG('k', 'e', 'r', 'n'), calt = HB_TAG('c', 'a', 'l', 't');
  auto off = feature("-liga");
  ASSERT_TRUE(off);
  EXPECT_EQ(off->tag, liga);
  EXPECT_EQ(off->value, 0u);
  EXPECT_EQ(off->start, HB_FEATURE_GLOBAL_START);
  EXPECT_EQ(off->end, HB_FEATURE_GLOBAL_END);
  for (const char* on : {"kern", "+kern"}) {
    auto f = feature(on);
    ASSERT_TRUE(f) << on;
    EXPECT_EQ(f->tag, kern);
    EXPECT_EQ(f->value, 1u);
  }
  for (const char* bad : {"kerns", "-lig", "+lig", "", "+", "-", "*kern", "-kerns"}) EXPECT_FALSE(feature(bad)) << bad;

  const hb_feature_t calt_off = *feature("-calt"), liga_on = *feature("liga"), calt_on = *feature("calt");
  const std::vector<hb_feature_t> list = {calt_off, liga_on};
  const auto arabic = script_features(list, HB_SCRIPT_ARABIC);
  ASSERT_EQ(arabic.size(), 1u);
  EXPECT_EQ(arabic[0].tag, liga);
  EXPECT_EQ(script_features(list, HB_SCRIPT_LATIN).size(), 2u);
  const std::vector<hb_feature_t> on = {calt_on};
  EXPECT_EQ(script_features(on, HB_SCRIPT_ARABIC).at(0).tag, calt);

  EXPECT_TRUE(is_rtl(U'\u05D0'));
  EXPECT_TRUE(is_rtl(U'\u0628'));
  EXPECT_FALSE(is_rtl(U'1'));
  EXPECT_FALSE(is_rtl(U'a'));
}

TEST(Features, StylisticSetsAndTags) {
  SharedFace face = testing::load_face(testing::fixture("stylistic_sets.ttf"));
  ASSERT_TRUE(face);
  const FontFeatures f = features::font_features(*face);
  EXPECT_EQ(f.tags, (std::set<std::string>{"ss01", "ss02", "ss21", "ssty"}));
  EXPECT_EQ(f.stylistic_set_names, (std::map<int, std::string>{{1, "Swash capitals"}}));
  // A face with GSUB and GPOS: kerning comes from GPOS.
  SharedFace dejavu = testing::load_face("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  EXPECT_TRUE(features::font_features(*dejavu).tags.contains("kern"));
  EXPECT_TRUE(features::font_features(*dejavu).tags.contains("liga"));
}

TEST(Features, LineMetricsAndFirstGlyph) {
  const auto bytes = testing::read_file(testing::fixture("metrics.ttf"));
  auto m = line_metrics(*bytes, 0);
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, (LineMetrics{1000, 800, -200, 0}));
  EXPECT_FALSE(line_metrics(*bytes, 1));
  const std::string text = "not a font, but long enough for a header";
  EXPECT_FALSE(line_metrics(std::as_bytes(std::span(text)), 0));
  // unitsPerEm 0 in head: 1.
  auto zero = *bytes;
  auto font = FontTables::open(FontData::borrowed(zero), 0);
  ASSERT_TRUE(font);
  const auto head = font->table(sfnt::make_tag("head"));
  const std::size_t at = std::size_t(head.data() - zero.data()) + 18;
  zero[at] = zero[at + 1] = std::byte{0};
  EXPECT_EQ(line_metrics(zero, 0)->units_per_em, 1.0f);

  SharedFace face = testing::load_face(testing::fixture("metrics.ttf"));
  const char32_t chars[] = {U'\u4E00', U'H', U'x'};
  EXPECT_EQ(first_glyph(*face, chars), face->glyph_for(U'H'));
  EXPECT_NE(first_glyph(*face, chars), 0u);
  const char32_t none[] = {U'\u4E00'};
  EXPECT_EQ(first_glyph(*face, none), 0u);
}

TEST(Features, LineMetricsStayInFontUnitsWhateverTheStoredUnitsPerEm) {
  // DejaVu Sans (2048 units per em, hhea 1901/-483/0) with its head value rewritten on both sides of
  // the range HarfBuzz accepts (16..16384): the extents are the stored ones every time.
  const auto bytes = testing::read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  auto font = FontTables::open(FontData::borrowed(*bytes), 0);
  ASSERT_TRUE(font);
  const std::size_t at = std::size_t(font->table(sfnt::make_tag("head")).data() - bytes->data()) + 18;
  struct Case {
    std::uint16_t stored;
    float units_per_em;
  };
  for (const Case c : {Case{0, 1}, Case{8, 8}, Case{15, 15}, Case{16, 16}, Case{2048, 2048}, Case{16384, 16384},
                       Case{16385, 16385}, Case{65535, 65535}}) {
    SCOPED_TRACE(c.stored);
    auto patched = *bytes;
    patched[at] = std::byte(c.stored >> 8);
    patched[at + 1] = std::byte(c.stored & 0xFF);
    const auto m = line_metrics(patched, 0);
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, (LineMetrics{c.units_per_em, 1901, -483, 0}));
  }
}

}  // namespace
}  // namespace vt::fonts
