#include "base/ascii.h"

#include <gtest/gtest.h>

namespace vt::base {
namespace {

// The neighbours of each range ('@' '[' '`' '{' '/' ':', and 'G' 'g' past the hexadecimal letters)
// and bytes past 0x7F, which a signed char turns negative, are the cases a hand-written range test
// gets wrong.
struct ClassCase { char32_t c; bool letter; bool digit; int hex; };
constexpr ClassCase k_classes[] = {
    {'a', true, false, 10},  {'z', true, false, -1},  {'A', true, false, 10}, {'Z', true, false, -1},
    {'@', false, false, -1}, {'[', false, false, -1}, {'`', false, false, -1}, {'{', false, false, -1},
    {'0', false, true, 0},   {'9', false, true, 9},   {'/', false, false, -1}, {':', false, false, -1},
    {'f', true, false, 15},  {'g', true, false, -1},  {'F', true, false, 15}, {'G', true, false, -1},
    {U'\u00e9', false, false, -1}, {U'\u0661', false, false, -1}, {U'\uff21', false, false, -1},
    {0xFFFFFFC3u, false, false, -1},
};

TEST(AsciiClasses, LettersDigitsAndHexDigitsAreAsciiOnly) {
  for (const auto& c : k_classes) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << std::uint32_t(c.c));
    EXPECT_EQ(ascii_letter(c.c), c.letter);
    EXPECT_EQ(ascii_digit(c.c), c.digit);
    EXPECT_EQ(ascii_alnum(c.c), c.letter || c.digit);
    EXPECT_EQ(ascii_hex_value(c.c), c.hex);
  }
  for (const char byte : std::string_view("\xC3\xA9\x80\xFF\xB0\xC1")) {
    EXPECT_FALSE(ascii_alnum(byte));
    EXPECT_EQ(ascii_hex_value(byte), -1);
  }
}

TEST(AsciiFolds, FoldLettersOnlyAndLeaveUtf8Alone) {
  EXPECT_EQ(ascii_lowered("Minion Pro-BOLD 12"), "minion pro-bold 12");
  EXPECT_EQ(ascii_lowered("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89");  // "ÉTÉ": only the T folds
  EXPECT_EQ(ascii_lowered("@[`{"), "@[`{");
  EXPECT_EQ(ascii_uppered("minion pro-bold 12"), "MINION PRO-BOLD 12");
  EXPECT_EQ(ascii_uppered("\xC3\xA9t\xC3\xA9"), "\xC3\xA9T\xC3\xA9");  // "été": only the t folds
  EXPECT_EQ(ascii_uppered("@[`{"), "@[`{");
  EXPECT_TRUE(ascii_iequal("IDML", "idml"));
  EXPECT_FALSE(ascii_iequal("idml", "idm"));
  EXPECT_FALSE(ascii_iequal("\xC3\x89", "\xC3\xA9"));  // É and é differ beyond ASCII
  EXPECT_FALSE(ascii_iequal("@", "`"));
  EXPECT_TRUE(ascii_iends_with("Story.IDML", ".idml"));
  EXPECT_FALSE(ascii_iends_with("ml", ".idml"));
  EXPECT_TRUE(ascii_istarts_with("HTTPS://host", "https:"));
  EXPECT_FALSE(ascii_istarts_with("http", "https:"));
  EXPECT_FALSE(ascii_istarts_with("@ttps:", "`ttps:"));
}

}  // namespace
}  // namespace vt::base
