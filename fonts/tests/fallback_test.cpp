/*
 * Checks which font stands in for a character the current face lacks. The first test asks the
 * chain functions directly for their lists of preferred families, by character and language. The
 * others go through FontDb::fallback_for over installed Debian fonts and see which face is really
 * chosen. Their shared fixture counts searches of the installed files, which shows when a
 * remembered miss spares one.
 */
#include "fonts/fallback.h"

#include <gtest/gtest.h>

#include <atomic>

#include "fonts/builtin.h"

namespace vt::fonts {
namespace {

namespace fs = std::filesystem;

TEST(FallbackChains, TheCharacterThenTheLanguageDecides) {
  struct Case {
    char32_t c;
    std::optional<std::string_view> language;
    const char* first_family;  // of the chain; nullptr for none
  };
  // A Han character alone does not tell the language, so without a known one there is no chain.
  // Only the Hant subtag selects the Traditional family: "zh-Hant-TW" gives Songti TC, but "zh-TW"
  // gives Songti SC.
  const Case cases[] = {
      {U'\uAC00', "ja", "AppleMyungjo"},               // Hangul decides before the language
      {U'\u3042', std::nullopt, "Hiragino Mincho ProN"},
      {U'\u3105', "zh", "Songti TC"},                   // Bopomofo
      {U'\u4E00', "ja", "Hiragino Mincho ProN"},
      {U'\u4E00', "ja-JP", "Hiragino Mincho ProN"},
      {U'\u4E00', "ko", "AppleMyungjo"},
      {U'\u4E00', "zh-Hant-TW", "Songti TC"},
      {U'\u4E00', "zh-TW", "Songti SC"},
      {U'\u4E00', "zh", "Songti SC"},
      {U'\u4E00', "JA", nullptr},                       // case-sensitive
      {U'\u4E00', "en", nullptr},
      {U'\u4E00', std::nullopt, nullptr},
      {U'\u3000', "ja", "Hiragino Mincho ProN"},        // CJK punctuation
      {U'\U00020000', "zh-Hans", "Songti SC"},
      {U'A', "ja", nullptr},
      {U'\u0D15', std::nullopt, "Malayalam Sangam MN"},  // by script
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(std::uint32_t(c.c)) + " " + std::string(c.language.value_or("-")));
    auto chain = fallback::cjk_chain(c.c, c.language);
    // The script is asked only when the CJK rules give nothing, as for the Malayalam letter in the
    // last row.
    if (!chain) chain = fallback::script_chain(c.c);
    if (!c.first_family) {
      // Neither function may give a chain here, since the second has been tried as well.
      EXPECT_FALSE(chain);
    } else {
      ASSERT_TRUE(chain);
      EXPECT_EQ(chain->front(), c.first_family);
    }
  }
  EXPECT_EQ(fallback::cjk_chain(U'\u3042', {})->size(), 11u) << "no compiled-in Japanese fonts";
  EXPECT_TRUE(japanese_document_fonts().empty());
}

// A database over Debian's DejaVu and Noto fonts whose system searches are counted: the coverage
// filter is asked once per search of the installed files.
class Fallback : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected families below hold only with these three font directories installed.
    db_ = FontDb::with_font_dirs(
        {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/noto", "/usr/share/fonts/opentype/noto"}, {},
        [this](char32_t c) {
          // Counts the call and then passes on the real answer, so counting does not change which
          // files are found.
          ++searches_;
          return font_files_covering(c);
        });
  }
  std::string family_for(char32_t c, std::optional<std::string_view> language = std::nullopt) {
    // The 0 is the id of the lacking face and stands for none, so no face is ruled out.
    SharedFace f = db_->fallback_for(c, 0, language);
    if (!f) return "none";
    // Whatever family is chosen, the face must really have the character.
    EXPECT_TRUE(f->covers(c));
    return f->family();
  }
  std::unique_ptr<FontDb> db_;
  std::atomic<int> searches_{0};
};

TEST_F(Fallback, ScriptsFindTheirFamilies) {
  struct Case {
    char32_t c;
    std::optional<std::string_view> language;
    const char* family;
  };
  // The language matters for Han characters only: Hangul with "ja" still gets the Korean family,
  // and kana without a language gets the Japanese one.
  const Case cases[] = {
      {U'A', std::nullopt, "Source Sans 3"},
      {U'\u03B1', std::nullopt, "Source Sans 3"},            // Greek: the built-in sans has it
      {U'\u0628', std::nullopt, "DejaVu Sans"},              // Arabic: first preferred family with it
      {U'\u0915', std::nullopt, "Noto Sans Devanagari"},     // Devanagari: the first file that has it
      {U'\u0D15', std::nullopt, "Noto Sans Malayalam"},      // Malayalam chain
      {U'\u4E00', "ja", "Noto Serif CJK JP"},
      {U'\u4E00', "zh-Hant-TW", "Noto Serif CJK TC"},
      {U'\u4E00', "zh-TW", "Noto Serif CJK SC"},
      {U'\uAC00', "ja", "Noto Serif CJK KR"},
      {U'\u3042', std::nullopt, "Noto Serif CJK JP"},
      {U'\U0001F600', std::nullopt, "DejaVu Sans"},          // emoji, outlined
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(std::uint32_t(c.c)));
    EXPECT_EQ(family_for(c.c, c.language), c.family);
  }
}

TEST_F(Fallback, TheLackingFaceIsNeverReturned) {
  SharedFace regular;
  // Looks up the exact face that would otherwise be the first choice, so that its id can be passed
  // as the lacking one.
  for (const auto& f : db_->read_faces()) {
    if (f->family() == "Source Sans 3" && f->style() == "Regular") regular = f;
  }
  ASSERT_TRUE(regular);
  EXPECT_EQ(db_->scoped(0).loaded_fallback(U'A', 0), regular) << "upright and nearest to 400 first";
  SharedFace other = db_->fallback_for(U'A', regular->id());
  ASSERT_TRUE(other);
  EXPECT_NE(other->id(), regular->id());
  EXPECT_EQ(other->family(), "Source Sans 3");
  // With Regular ruled out, another weight of the same family is taken before another family.
  EXPECT_EQ(other->style(), "Semibold");
  // The chain names the lacking face's family; another face of it is taken.
  SharedFace jp = db_->fallback_for(U'\u4E00', 0, "ja");
  ASSERT_TRUE(jp);
  // Passing back the id just received must lead on to a different face; getting the same one again
  // would leave a caller no way forward.
  SharedFace next = db_->fallback_for(U'\u4E00', jp->id(), "ja");
  ASSERT_TRUE(next);
  EXPECT_NE(next->id(), jp->id());
}

TEST_F(Fallback, MissesAreRememberedUntilARescan) {
  // The last private-use code point, which the installed fonts are expected not to have.
  constexpr char32_t nobody = U'\U0010FFFD';
  EXPECT_FALSE(db_->fallback_for(nobody, 0));
  EXPECT_EQ(searches_, 1);
  EXPECT_FALSE(db_->fallback_for(nobody, 0));
  EXPECT_EQ(searches_, 1) << "a remembered miss does not search again";
  // A rescan may bring new fonts, so the remembered miss has to be dropped and the next request
  // must search again.
  db_->load_system_fonts();
  EXPECT_FALSE(db_->fallback_for(nobody, 0));
  EXPECT_EQ(searches_, 2);
  // White space and controls never start a search.
  for (char32_t c : {U'\t', U'\u3000', U'\u0085', U'\u2028'}) EXPECT_FALSE(db_->system_fallback(c));
  // Still 2 after four such characters, so each was turned away before the coverage filter was
  // asked.
  EXPECT_EQ(searches_, 2);
}

}  // namespace
}  // namespace vt::fonts
