#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/utf8.h"

namespace vt::base {
namespace {

TEST(Utf8Test, ValidatesWellFormedText) {
  struct Case {
    std::string_view text;
    std::optional<std::size_t> first_invalid;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"plain", std::nullopt},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", std::nullopt},
      {"a\xC0\xAF", 1},          // overlong
      {"ab\xED\xA0\x80", 2},     // surrogate
      {"\xF4\x90\x80\x80", 0},   // past U+10FFFF
      {"x\xE2\x82", 1},          // truncated
      {"\x80", 0},               // stray continuation
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(utf8::first_invalid(c.text), c.first_invalid);
    EXPECT_EQ(utf8::is_valid(c.text), !c.first_invalid);
  }
}

TEST(Utf8Test, DecodesAndStepsOverCharacters) {
  const std::string_view s = "a\xC3\xA9\xF0\x9F\x98\x80z";  // a é 😀 z
  EXPECT_EQ(utf8::decode(s, 1).code_point, U'\u00E9');
  EXPECT_EQ(utf8::decode(s, 3).code_point, U'\U0001F600');
  EXPECT_EQ(utf8::decode(s, 3).length, 4u);
  EXPECT_EQ(utf8::next_boundary(s, 0), 1u);
  EXPECT_EQ(utf8::next_boundary(s, 1), 3u);
  EXPECT_EQ(utf8::next_boundary(s, 4), 7u);  // from inside a character
  EXPECT_EQ(utf8::prev_boundary(s, 7), 3u);
  EXPECT_EQ(utf8::floor_boundary(s, 5), 3u);
  EXPECT_FALSE(utf8::is_boundary(s, 2));
  EXPECT_TRUE(utf8::is_boundary(s, 8));
  EXPECT_EQ(utf8::count_chars(s), 4u);
  EXPECT_EQ(utf8::encode(U'\U0001F600'), "\xF0\x9F\x98\x80");
  EXPECT_EQ(utf8::encode(char32_t(0xD800)), "\xEF\xBF\xBD");
  EXPECT_EQ(utf8::sanitize("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
}

TEST(Base64Test, RoundTripsWithPadding) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xFF\xFE", "//4="}};
  for (const auto& [raw, encoded] : cases) {
    EXPECT_EQ(base64::encode(raw), encoded);
    auto d = base64::decode(encoded);
    ASSERT_TRUE(d) << d.error();
    EXPECT_EQ(std::string(d->begin(), d->end()), raw);
  }
}

TEST(Base64Test, RefusesBadInput) {
  for (std::string_view bad : {"Zg=", "Zm9v!A==", "Z===", "Zg==Zg==", "Zh==", "Zm=v"}) {
    SCOPED_TRACE(std::string(bad));
    auto d = base64::decode(bad);
    ASSERT_FALSE(d);
    EXPECT_NE(d.error().find("Base64"), std::string::npos);
  }
}

}  // namespace
}  // namespace vt::base
