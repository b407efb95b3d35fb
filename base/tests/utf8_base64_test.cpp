/*
 * Tests the UTF-8 helpers and both Base64 decoders. The UTF-8 part goes from validation to
 * decoding, stepping between boundaries and UTF-16 units, with ill-formed bytes in most of it. The
 * strict base64::decode must refuse malformed input with an error, while the lenient base64_decode
 * skips what it does not know and returns the whole bytes it found. The lenient cases also go
 * through decoded_into, so that the allocating and the buffer-filling forms are held to the same
 * results. One test needs Python at /usr/bin/python3 and a writable /tmp.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/fault.h"
#include "base/json.h"
#include "base/tests/tool_run.h"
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
  // The trace prints the case's raw bytes, and is_valid has to agree with first_invalid on every
  // row.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(utf8::first_invalid(c.text), c.first_invalid);
    EXPECT_EQ(utf8::is_valid(c.text), !c.first_invalid);
  }
  // Long ASCII is checked eight bytes at a time: a fault or a character at every offset of the
  // words and of the tail is still found where it is.
  for (std::size_t at = 0; at < 21; ++at) {
    // In 21 bytes, offsets 0 to 15 fall in two whole words and 16 to 20 in the tail.
    SCOPED_TRACE(at);
    std::string text(21, 'a');
    text[at] = '\x80';
    EXPECT_EQ(utf8::first_invalid(text), at);
    text.replace(at, 1, "\xC3\xA9");
    EXPECT_EQ(utf8::first_invalid(text), std::nullopt);
    // Cuts a three-byte character after two bytes: an "a" follows where the third belongs, or the
    // text ends when `at` is 20. Either way the fault is reported at the lead byte, not where the
    // sequence breaks off.
    text.replace(at, 2, "\xE2\x82");
    EXPECT_EQ(utf8::first_invalid(text), at);
  }
}

TEST(Utf8Test, DecodesAndStepsOverCharacters) {
  const std::string_view s = "a\xC3\xA9\xF0\x9F\x98\x80z";  // a é 😀 z
  EXPECT_EQ(utf8::decode(s, 1).code_point, U'\u00E9');
  EXPECT_EQ(utf8::decode(s, 3).code_point, U'\U0001F600');
  EXPECT_EQ(utf8::decode(s, 3).length, 4u);
  EXPECT_EQ(utf8::next_boundary(s, 0), 1u);
  EXPECT_EQ(utf8::next_boundary(s, 1), 3u);
  // Offset 4 is floored to the lead byte at 3, and the four bytes of that character then lead to
  // 7.
  EXPECT_EQ(utf8::next_boundary(s, 4), 7u);  // from inside a character
  EXPECT_EQ(utf8::prev_boundary(s, 7), 3u);
  EXPECT_EQ(utf8::floor_boundary(s, 5), 3u);
  EXPECT_FALSE(utf8::is_boundary(s, 2));
  EXPECT_TRUE(utf8::is_boundary(s, 8));
  EXPECT_EQ(utf8::count_chars(s), 4u);
  EXPECT_EQ(utf8::encode(U'\U0001F600'), "\xF0\x9F\x98\x80");
  // A lone surrogate has no UTF-8 form, so the three bytes of U+FFFD come out instead.
  EXPECT_EQ(utf8::encode(char32_t(0xD800)), "\xEF\xBF\xBD");
  EXPECT_EQ(utf8::sanitize("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
}

TEST(Utf8Test, EveryStepMovesOnOverStrayBytes) {
  // The literal is split because a hex escape takes every hex digit after it: "\xB1b" would be
  // read as one escape.
  EXPECT_EQ(utf8::floor_boundary("abcd\xB1" "b", 4), 4u);
  EXPECT_EQ(utf8::next_boundary("abcd\xB1" "b", 4), 5u);
  EXPECT_EQ(utf8::floor_boundary("ab\xC3\xA9\xA9", 4), 4u) << "a continuation past a complete character";
  EXPECT_EQ(utf8::floor_boundary("ab\xE2\x82\xAC", 4), 2u) << "inside a whole character";
  // From every position of texts of stray, cut and whole sequences, the next boundary lies ahead
  // and is its own floor, and walking from 0 reaches the end.
  for (const std::string_view s : {std::string_view("abcd\xB1\xB2\xB3\xB4" "b"), std::string_view("\xE2\x82\xE2\x82\xAC\xAC\xAC x"),
                                   std::string_view("\xF0\x9F\x98\x80\x80\x80\x80\x80\xC3")}) {
    for (std::size_t i = 0; i < s.size(); ++i) {
      const std::size_t next = utf8::next_boundary(s, i);
      EXPECT_GT(next, i) << i;
      EXPECT_EQ(utf8::floor_boundary(s, next), next) << i;
      EXPECT_LE(utf8::floor_boundary(s, i), i);
    }
    // The step limit ends the walk even if next_boundary stops advancing, so that such a failure
    // shows as a failed check and not as a hang. Each step covers at least one byte, hence at most
    // s.size() steps.
    std::size_t steps = 0;
    for (std::size_t at = 0; at < s.size() && steps <= s.size(); at = utf8::next_boundary(s, at)) ++steps;
    EXPECT_LE(steps, s.size());
  }
}

TEST(Utf8Test, CodePointsBecomeOneUnitBelowThePlaneBoundaryAndAPairFromIt) {
  struct Case {
    char32_t cp;
    std::vector<char16_t> units;
  };
  // The rows sit on both sides of U+10000. For U+1F600 the offset is 0xF600: its upper bits, 0x3D,
  // give 0xD83D and its low ten bits, 0x200, give 0xDE00.
  for (const Case& c : std::vector<Case>{{U'A', {u'A'}},
                                         {0xFFFD, {0xFFFD}},
                                         {0xFFFF, {0xFFFF}},
                                         {0x10000, {0xD800, 0xDC00}},
                                         {0x1F600, {0xD83D, 0xDE00}},
                                         {0x10FFFF, {0xDBFF, 0xDFFF}}}) {
    const utf8::Utf16 u = utf8::to_utf16(c.cp);
    EXPECT_EQ(std::vector<char16_t>(u.units, u.units + u.count), c.units) << std::hex << std::uint32_t(c.cp);
  }
}

TEST(Base64Test, RoundTripsWithPadding) {
  // The lengths cover each remainder of three: one byte left over takes two padding signs, two
  // take one, none takes none. The last row reaches the "/" of the standard alphabet.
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
  // In order: a length that is not a multiple of four, a character outside the alphabet, a single
  // digit before the padding, data after the padding, leftover bits that are not zero ("h" is 33,
  // whose low four bits are 0001), and padding inside a group.
  for (std::string_view bad : {"Zg=", "Zm9v!A==", "Z===", "Zg==Zg==", "Zh==", "Zm=v"}) {
    SCOPED_TRACE(std::string(bad));
    auto d = base64::decode(bad);
    ASSERT_FALSE(d);
    EXPECT_NE(d.error().find("Base64"), std::string::npos);
  }
}

// Python's base64 encodes random bytes in both alphabets, then drops the padding of some and strews
// characters outside the alphabets (white space, "=", punctuation, a non-ASCII letter) through all.
constexpr const char* k_base64_oracle = R"(
import base64, json, random
rng = random.Random(20261219)
for i in range(400):
    data = bytes(rng.randrange(256) for _ in range(rng.randrange(0, 40)))
    text = (base64.urlsafe_b64encode if i % 2 else base64.b64encode)(data).decode("ascii")
    if rng.random() < 0.5:
        text = text.rstrip("=")
    noisy = "".join((rng.choice([" ", "\n", "\t", "=", "*", ".", "\u00e9"]) if rng.random() < 0.15 else "") + c
                    for c in text)
    print("x" + data.hex(), json.dumps(noisy))
)";

std::string hex(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (const auto b : bytes) out += fmt::format("{:02x}", b);
  return out;
}

/// `base64_decode_into` a buffer of exactly the bound, not cleared: a write past it is one the
/// address sanitiser reports.
std::vector<std::uint8_t> decoded_into(std::string_view text) {
  // The room depends on the length of the text alone, so noise and padding count towards it and
  // the decoded size is often smaller.
  const std::size_t room = base64_decoded_bound(text.size());
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(room);
  const std::size_t n = base64_decode_into(text, std::span(buffer.get(), room));
  EXPECT_LE(n, room);
  // A failed EXPECT_LE does not stop the function, so the minimum keeps this copy inside the
  // buffer even then.
  return std::vector<std::uint8_t>(buffer.get(), buffer.get() + std::min(n, room));
}

TEST(Base64Test, LenientDecodingAgreesWithPythonInBothAlphabetsThroughNoise) {
  // The process id in the name keeps test processes running at the same time from overwriting each
  // other's script.
  const std::string script = "/tmp/vt-base64-oracle-" + std::to_string(::getpid()) + ".py";
  { std::ofstream(script) << k_base64_oracle; }
  const auto run = test_tools::run_command("/usr/bin/python3 " + script);
  // Removed before the assertion, which returns from the test on failure and would leave the
  // script behind.
  std::remove(script.c_str());
  ASSERT_EQ(run.status, 0);
  std::istringstream lines(run.out);
  std::string expected, line;
  std::size_t seen = 0;
  // Each line holds a hex word and a JSON string. json.dumps escapes line breaks and the non-ASCII
  // letter, so a case never spreads over two lines.
  while (lines >> expected && std::getline(lines, line)) {
    auto text = json::parse(line);
    ASSERT_TRUE(text) << line;
    // Both sides carry an "x" because the data may be empty: without it the hex word would vanish,
    // and the stream would take the JSON string in its place.
    EXPECT_EQ("x" + hex(base64_decode(text->get<std::string>())), expected) << line;
    EXPECT_EQ("x" + hex(decoded_into(text->get<std::string>())), expected) << line;
    ++seen;
  }
  // The loop also ends quietly on missing or malformed output, so the count proves that every case
  // was compared.
  EXPECT_EQ(seen, 400u);
}

TEST(Base64Test, LenientDecodingDropsIncompleteBitsAndNeverFails) {
  // Each character carries six bits and only whole bytes come out: "Z" gives none, "Zm8" has 18
  // bits for two bytes, and the "Y" of "Zm9vY" is dropped. One text may use either alphabet.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""}, {"Z", ""}, {"Zg", "f"}, {"Zm8", "fo"}, {"Zm9vY", "foo"}, {"-_8=", "\xfb\xff"}, {"+/8", "\xfb\xff"},
      {"====", ""}, {"Z m\n9 v", "foo"}};
  for (const auto& [text, raw] : cases) {
    const auto d = base64_decode(text);
    EXPECT_EQ(std::string(d.begin(), d.end()), raw) << text;
    const auto into = decoded_into(text);
    EXPECT_EQ(std::string(into.begin(), into.end()), raw) << text;
  }
  // A buffer one byte short of the bound is refused before anything is written.
  static_assert(base64_decoded_bound(8) == 8);
  std::uint8_t small[7] = {};
  // The text decodes to the six bytes of "foobar", which would fit in seven. The check goes by the
  // bound of eight, not by the actual result.
  EXPECT_THROW((void)base64_decode_into("Zm9vYmFy", small), Fault);
  EXPECT_EQ(small[0], 0);
}

}  // namespace
}  // namespace vt::base
