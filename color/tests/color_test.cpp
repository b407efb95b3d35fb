/*
 * Checks how a colour is read from typed text and how it is stored as JSON. Typed text yields a
 * colour or nothing, while stored colours either read back exactly or fail with a set message. The
 * stored form is tested both as text and as a value tree, with lenient and refused inputs kept in
 * separate tables.
 */
#include <optional>
#include <string_view>

#include <gtest/gtest.h>

#include "base/json.h"
#include "color/color.h"
#include "color/tests/read_errors.h"

namespace vt::color {
namespace {

namespace json = base::json;

// An empty `color` means the text must be refused.
struct HexCase {
  std::string_view text;
  std::optional<Color> color;
};

// Surrounding white space is dropped, Unicode spaces included, but not spaces inside. Three digits
// are doubled (#fa0 is ffaa00), and the last two of eight are ignored. Names match in any case but
// not after a '#', so "#red" is refused as bad hexadecimal.
TEST(ColorTest, ReadsHexadecimalAndNamedTexts) {
  const HexCase cases[] = {
      {" #FFF \t", Color::rgb(1, 1, 1)},
      {"fff", Color::rgb(1, 1, 1)},
      {"#fa0", Color::rgb8(0xff, 0xaa, 0x00)},
      {"#ffaa00", Color::rgb8(0xff, 0xaa, 0x00)},
      {"#12345678", Color::rgb8(0x12, 0x34, 0x56)},
      {"Green", Color::rgb(0, 128.0f / 255.0f, 0)},
      {"\xE3\x80\x80gREEN\xC2\xA0", Color::rgb(0, 128.0f / 255.0f, 0)},  // ideographic and no-break spaces
      {"BLACK", Color::rgb(0, 0, 0)},
      {"white", Color::rgb(1, 1, 1)},
      {"#1234", std::nullopt},
      {"##fff", std::nullopt},
      {"#", std::nullopt},
      {"", std::nullopt},
      {"#red", std::nullopt},
      {"#12345g", std::nullopt},
      {"#ff ff ff", std::nullopt},
      {"\xFF", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Color::from_hex(c.text), c.color);
  }
  // 128 / 255 = 0.5019608, so the bytes are divided by 255, not 256.
  EXPECT_EQ(Color::rgb8(255, 128, 0), Color::rgb(1, 0.5019608f, 0));
}

// Values outside 0..1 must survive storage, because clamping belongs to the conversions and not to
// the stored form.
TEST(ColorTest, StoredFormKeepsModelFirstAndRoundTripsUnclamped) {
  EXPECT_EQ(json::to_text(Color::rgb(1, 0.5f, 0), json::Style::compact),
            R"({"model":"rgb","r":1.0,"g":0.5,"b":0.0})");
  EXPECT_EQ(json::to_text(Color::gray(0.3f), json::Style::compact), R"({"model":"gray","k":0.3})");
  const Color colors[] = {Color::rgb(1.5f, -0.2f, 0.1f), Color::cmyk(0.15f, 1, 0.3f, 1e-7f),
                          Color::gray(0.3f), Color::rgb8(1, 2, 3)};
  for (const auto& c : colors) {
    const std::string text = json::to_text(c);
    SCOPED_TRACE(text);
    // The same colour goes once through text and once through the value tree, and both must give
    // back the identical floats, even 1e-7.
    auto back = json::read_text<Color>(text);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, c);
    auto from_tree = json::from_value<Color>(json::to_value(c));
    ASSERT_TRUE(from_tree) << from_tree.error().message;
    EXPECT_EQ(*from_tree, c);
  }
}

// Fields may come in any order, those the model does not use are skipped, and whole numbers serve
// as floats. The array form goes by position, with the model first.
TEST(ColorTest, ReadsLenientlyWhereTheFormAllows) {
  const std::pair<std::string_view, Color> cases[] = {
      {R"({"c": 0.1, "m": 0.2, "y": 0.3, "k": 0.4, "model": "cmyk", "alpha": 1})",
       Color::cmyk(0.1f, 0.2f, 0.3f, 0.4f)},
      {R"({"model": "gray", "k": 0.25, "r": 1})", Color::gray(0.25f)},
      {R"({"model": "rgb", "r": 1, "g": 0, "b": 2.5e0})", Color::rgb(1, 0, 2.5f)},
      {R"(["cmyk", 0, 1, 0, 0.5])", Color::cmyk(0, 1, 0, 0.5f)},
      {R"(["gray", 1])", Color::gray(1)},
  };
  for (const auto& [text, color] : cases) {
    SCOPED_TRACE(text);
    auto r = json::read_text<Color>(text);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(*r, color);
  }
}

// A repeated field is refused even when both values agree. Array lengths count the model too:
// ["cmyk", 0, 1, 0] has length 4 where 5 are needed. Model names are case-sensitive, unlike the
// colour names in typed text.
TEST(ColorTest, RefusesMalformedStoredColours) {
  const test_support::ReadError cases[] = {
      {R"({"model": "cmyk", "c": 0, "m": 0, "y": 0})", "missing field `k`"},
      {R"({"r": 0, "g": 0, "b": 0})", "missing field `model`"},
      {R"({"model": "RGB", "r": 0, "g": 0, "b": 0})",
       "unknown variant `RGB`, expected one of `rgb`, `cmyk`, `gray`"},
      {R"({"model": "gray", "k": "0"})", "invalid type: string \"0\", expected f32"},
      {R"({"model": "gray", "k": 0, "k": 1})", "duplicate field `k`"},
      {R"({"model": "gray", "model": "gray", "k": 1})", "duplicate field `model`"},
      {R"({"model": 1, "k": 1})", "invalid type: integer `1`, expected variant identifier"},
      {R"(["cmyk", 0, 1, 0])", "invalid length 4, expected the model `cmyk` and its components (5 in all)"},
      {R"(["gray", 0, 1])", "invalid length 3, expected the model `gray` and its components (2 in all)"},
      {R"([])", "invalid length 0, expected a colour model and its components"},
      {R"("#fff")", "invalid type: string \"#fff\", expected internally tagged enum Color"},
  };
  test_support::expect_read_errors<Color>(cases);
}

}  // namespace
}  // namespace vt::color
