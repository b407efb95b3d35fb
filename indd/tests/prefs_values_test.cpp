// The preference value readers: kind-byte names, counted strings, and numbers in IDML's form.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "indd/prefs/values.h"
#include "indd/tests/kit/kit.h"

namespace vt::indd::model::prefs {
namespace {

using kit::Bytes;
constexpr object::Encoding k_le{header::ByteOrder::little, 2};

// Kinds 0 and 1 both give a key, while 2 and 255 still give a style name but no key, so an unknown
// kind isn't a read error.
TEST(PrefValues, NamesByTheirKindByte) {
  struct Case {
    std::uint8_t kind;
    const char* style;
    std::optional<std::string> key;
  };
  const Case cases[] = {{0, "Body", "Body"}, {1, "$ID/Body", "$ID/Body"}, {2, "Body", std::nullopt}, {255, "Body", std::nullopt}};
  for (const Case& c : cases) {
    Bytes b = {c.kind};
    const Bytes s = kit::string(u"Body", kit::Order::little, 2);
    b.insert(b.end(), s.begin(), s.end());
    object::Cursor cur(b, k_le);
    const auto f = flagged(cur);
    ASSERT_TRUE(f) << int(c.kind);
    // The whole input must be consumed, or the next field of a record would be read from the wrong
    // place.
    EXPECT_EQ(cur.pos(), b.size());
    EXPECT_EQ(f->first, c.kind);
    EXPECT_EQ(style_name(*f), c.style);
    EXPECT_EQ(key_or_text(*f), c.key);
  }
  // Data ending after the kind byte fails with the string read's error.
  const Bytes cut = {1};
  object::Cursor cur(cut, k_le);
  const auto f = flagged(cur);
  ASSERT_FALSE(f);
  // A second cursor steps over the kind byte and reads the string from the same place, so the
  // expected error comes from the string read itself and no message is spelled out here.
  object::Cursor again(cut, k_le);
  (void)again.u8();
  EXPECT_EQ(f.error().text(), again.string().error().text());
}

TEST(PrefValues, CountedStrings) {
  Bytes zero;
  kit::append32(zero, 0, kit::Order::little);
  zero.push_back(0xAB);  // not read
  object::Cursor z(zero, k_le);
  EXPECT_EQ(counted_string(z).value(), "");
  // Only the four count bytes are consumed; a zero count has no segment data behind it.
  EXPECT_EQ(z.pos(), 4u);

  Bytes text;
  kit::append32(text, 4, kit::Order::little);
  // The count of 4 is in characters, not in bytes of the result: 0xE9 is one stored byte but
  // becomes two in UTF-8.
  const Bytes seg = kit::segments({{true, {'c', 'a', 'f', 0xE9}}}, kit::Order::little);
  text.insert(text.end(), seg.begin(), seg.end());
  object::Cursor t(text, k_le);
  EXPECT_EQ(counted_string(t).value(), "caf\u00e9");
  EXPECT_EQ(t.pos(), text.size());

  // A count longer than the data fails and reads nothing.
  Bytes longer;
  kit::append32(longer, 9, kit::Order::little);
  longer.insert(longer.end(), seg.begin(), seg.end());
  object::Cursor l(longer, k_le);
  EXPECT_FALSE(counted_string(l));
  // Two bytes can't hold the four-byte count, and the failed read must leave the cursor where it
  // was.
  const Bytes short_count = {1, 0};
  object::Cursor s(short_count, k_le);
  EXPECT_FALSE(counted_string(s));
  EXPECT_EQ(s.pos(), 0u);
}

// The switch to an exponent lies between 0.0001 and 0.00001, but 1e21 is still written out in
// full. Negative zero keeps its sign, and NaN and infinity become "0".
TEST(PrefValues, NumbersAsIdmlWritesThem) {
  const std::pair<double, const char*> cases[] = {
      {0.25, "0.25"},   {1e21, "1000000000000000000000"}, {0.0001, "0.0001"}, {0.00001, "1e-05"},
      {-0.0, "-0"},     {std::nan(""), "0"},              {12.5, "12.5"},     {100, "100"},
      {0.000015, "1.5e-05"}, {std::numeric_limits<double>::infinity(), "0"}, {-3.5, "-3.5"}};
  for (const auto& [v, text] : cases) EXPECT_EQ(num(v), text) << v;
}

}  // namespace
}  // namespace vt::indd::model::prefs
