#include "base/name_escape.h"

#include <gtest/gtest.h>

namespace vt::base {
namespace {

struct NameCase { std::string_view name; std::string_view escaped; };
constexpr NameCase k_names[] = {
    {"", ""},
    {"Plain Name", "Plain Name"},
    {"a:b", "a%3ab"},
    {"100%", "100%25"},
    {"Grid\r1", "Grid%0d1"},
    {"A:B%C\r", "A%3aB%25C%0d"},
    // A name that reads like an escape keeps it: its "%" is escaped first.
    {"%3a%0d%25", "%253a%250d%2525"},
    {"::\r\r%%", "%3a%3a%0d%0d%25%25"},
    {"caf\xC3\xA9:\xE6\x97\xA5", "caf\xC3\xA9%3a\xE6\x97\xA5"},
    {"\n\t/\\", "\n\t/\\"},
};

TEST(NameEscape, EscapesAndReadsBackEachName) {
  for (const auto& c : k_names) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(escape_name(c.name), c.escaped);
    EXPECT_EQ(unescape_name(c.escaped), c.name);
  }
}

// Text written by hand or by another program: upper-case escapes read too, a "%" that begins no
// escape of the three stays, and a decoded "%" never starts a second escape.
struct ReadCase { std::string_view text; std::string_view name; };
constexpr ReadCase k_reads[] = {
    {"a%3Ab%0Dc", "a:b\rc"},
    {"%2%3%0%", "%2%3%0%"},
    {"%41%20%0a", "%41%20%0a"},
    {"%253a", "%3a"},
    {"%25%30d", "%%30d"},
    {"%", "%"},
    {"%0", "%0"},
    {"a:b\r", "a:b\r"},
};

TEST(NameEscape, ReadsOnlyTheThreeEscapesInEitherCase) {
  for (const auto& c : k_reads) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(unescape_name(c.text), c.name);
  }
}

TEST(NameEscape, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string escaped = escape_name(all);
  EXPECT_EQ(escaped.find(':'), std::string::npos);
  EXPECT_EQ(escaped.find('\r'), std::string::npos);
  EXPECT_EQ(escaped.size(), all.size() + 6);
  EXPECT_EQ(unescape_name(escaped), all);
}

}  // namespace
}  // namespace vt::base
