#include "base/ascii.h"

#include <gtest/gtest.h>

namespace vt::base {
namespace {

// The neighbours of each range ('@' '[' '`' '{' '/' ':') and bytes past 0x7F, which a signed char
// turns negative, are the cases a hand-written range test gets wrong.
struct ClassCase { char32_t c; bool letter; bool digit; };
constexpr ClassCase k_classes[] = {
    {'a', true, false},  {'z', true, false},   {'A', true, false},   {'Z', true, false},
    {'@', false, false}, {'[', false, false},  {'`', false, false},  {'{', false, false},
    {'0', false, true},  {'9', false, true},   {'/', false, false},  {':', false, false},
    {U'\u00e9', false, false}, {U'\u0661', false, false}, {0xFFFFFFC3u, false, false},
};

TEST(AsciiClasses, LettersAndDigitsAreAsciiOnly) {
  for (const auto& c : k_classes) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << std::uint32_t(c.c));
    EXPECT_EQ(ascii_letter(c.c), c.letter);
    EXPECT_EQ(ascii_digit(c.c), c.digit);
  }
  for (const char byte : std::string_view("\xC3\xA9\x80\xFF")) {
    EXPECT_FALSE(ascii_letter(byte));
    EXPECT_FALSE(ascii_digit(byte));
  }
}

TEST(AsciiFolds, FoldLettersOnlyAndLeaveUtf8Alone) {
  EXPECT_EQ(ascii_lowered("Minion Pro-BOLD 12"), "minion pro-bold 12");
  EXPECT_EQ(ascii_lowered("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89");  // "ÉTÉ": only the T folds
  EXPECT_EQ(ascii_lowered("@[`{"), "@[`{");
  EXPECT_TRUE(ascii_iequal("IDML", "idml"));
  EXPECT_FALSE(ascii_iequal("idml", "idm"));
  EXPECT_FALSE(ascii_iequal("\xC3\x89", "\xC3\xA9"));  // É and é differ beyond ASCII
  EXPECT_FALSE(ascii_iequal("@", "`"));
  EXPECT_TRUE(ascii_iends_with("Story.IDML", ".idml"));
  EXPECT_FALSE(ascii_iends_with("ml", ".idml"));
}

}  // namespace
}  // namespace vt::base
