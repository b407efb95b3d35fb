/*
 * Checks the conversions between program values and their IDML text, in both directions. Numbers
 * are compared with a Python reference run as a separate process, and with fixed rows. Names go
 * through two layers: style_name_out builds the IDML name and escape_name then makes it fit an id,
 * so reading has to unescape first and call style_name_in last. The other values are checked by
 * fixed rows, and mostly also by writing a value and reading it back, where some kinds are
 * expected to come back changed.
 */
#include "idml/values/format.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/name_escape.h"
#include "base/tests/tool_run.h"
#include "base/utf8.h"

namespace vt::idml::values {
namespace {

// The number format mirrored in Python: the same double arithmetic, halves rounded away from zero
// by `decimal`, and the shortest digits of `repr` written without an exponent or a ".0".
constexpr std::string_view k_python_num = R"(import math, sys
from decimal import Decimal, ROUND_HALF_UP
def num(v):
    if not math.isfinite(v):
        return '0'
    r = v
    if abs(v) < 1e15:
        r = float(Decimal(v * 1e9).quantize(Decimal(1), rounding=ROUND_HALF_UP)) / 1e9
    if r == 0:
        return '0'
    if abs(r) < 1e15 and r == math.trunc(r):
        return str(int(r))
    return format(Decimal(repr(r)).normalize(), 'f')
for line in open(sys.argv[1]):
    print(num(float.fromhex(line.strip())))
)";

// The fixed seed makes the raw generator output the same on each run. Each value returned is
// finite, so the non-finite results are covered only by the rows in NumberRows.
std::vector<double> number_cases() {
  std::vector<double> values;
  std::mt19937_64 random(20270102);
  // Every bit pattern of a finite double, and decimal-looking values of every magnitude.
  while (values.size() < 50000) {
    // Random bits can form a NaN or an infinity; those draws are dropped, and the loop runs on
    // until 50000 values are kept.
    const double v = std::bit_cast<double>(random());
    if (std::isfinite(v)) values.push_back(v);
  }
  // Random bit patterns are mostly huge or tiny, so this batch fills the range where rounding
  // matters: from below 1e-9, where results become 0, to above 1e15, where rounding stops.
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-12, 16);
  for (int i = 0; i < 50000; ++i) values.push_back(unit(random) * std::pow(10.0, exponent(random)));
  // Subnormals.
  values.push_back(std::numeric_limits<double>::denorm_min());
  values.push_back(-std::numeric_limits<double>::denorm_min());
  values.push_back(std::numeric_limits<double>::min() / 3);
  // Powers of ten, read from their text so each is the nearest double.
  for (int k = -12; k <= 300; ++k) {
    const double p = std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
    values.push_back(p);
    values.push_back(-p);
  }
  // Halves at the ninth decimal.
  for (int k = -20; k <= 20; ++k) values.push_back((k + 0.5) / 1e9);
  // The added half is only felt where doubles are fine enough. Near 98765432 neighbouring doubles
  // are about 1.5e-8 apart, so adding 5e-10 gives back the base itself.
  for (const double base : {1.0, 12.0, 1234.0, 98765432.0}) {
    values.push_back(base + 0.0000000005);
    values.push_back(-base - 0.0000000025);
  }
  values.push_back(std::numeric_limits<double>::max());
  values.push_back(std::numeric_limits<double>::lowest());
  return values;
}

TEST(IdmlFormat, NumbersMatchPython) {
  const auto values = number_cases();
  // The process id keeps test runs going on at the same time from writing to one another's file.
  const auto path =
      std::filesystem::temp_directory_path() / ("idml_num_" + std::to_string(::getpid()) + ".txt");
  {
    // The inner block closes the stream, and so flushes it, before Python opens the file.
    std::ofstream out(path);
    char line[64];
    for (const double v : values) {
      // Hexadecimal floats carry each double exactly, and float.fromhex reads them back bit for
      // bit. A difference found later then comes from the formatting and not from the transfer.
      std::snprintf(line, sizeof line, "%a\n", v);
      out << line;
    }
  }
  const auto expected = test_tools::lines_of(test_tools::command_output(
      "/usr/bin/python3 -W ignore -c " + test_tools::shell_quote(k_python_num) + " " + path.string()));
  std::filesystem::remove(path);
  // Results are matched by position, so the counts must agree. If Python fails or stops early,
  // this ends the test before expected[i] could be read past its end.
  ASSERT_EQ(expected.size(), values.size());
  int wrong = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string got = num(values[i]);
    if (got == expected[i]) continue;
    // Only the first ten mismatches are printed, but wrong counts them all for the check at the
    // end.
    if (++wrong <= 10) ADD_FAILURE() << std::hexfloat << values[i] << ": " << got << " != " << expected[i];
  }
  EXPECT_EQ(wrong, 0);
}

TEST(IdmlFormat, NumberRows) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The rows sit on both sides of each rule. 5e-10 scales to 0.5 and rounds away from zero to 1,
  // giving 0.000000001, while 4e-10 scales to 0.4 and gives 0. From 1e15 up nothing is rounded to
  // nine decimals, so 1e15 + 0.125 shows its shortest digits, ending in .1. Negative values that
  // round to zero lose their sign.
  const std::pair<double, std::string_view> cases[] = {
      {12.0, "12"},
      {-3.0, "-3"},
      {0.1 + 0.2, "0.3"},
      {2.5, "2.5"},
      {1e-10, "0"},
      {-1e-10, "0"},
      {-0.0, "0"},
      {1e15, "1000000000000000"},
      {999999999999999.0, "999999999999999"},
      {1e15 + 0.125, "1000000000000000.1"},
      {nan, "0"},
      {inf, "0"},
      {-inf, "0"},
      {0.0000000005, "0.000000001"},
      {-0.0000000005, "-0.000000001"},
      {0.0000000004, "0"},
      // A 32-bit value widened keeps the digits it has as a double.
      {double(0.2f) * 100, "20.000000298"},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(num(value), text);
  }
  // Large values are the shortest digits padded with zeros, not the exact integer the double
  // holds, which for 1e300 has other digits after the 1.
  EXPECT_EQ(num(1e300), "1" + std::string(300, '0'));
  EXPECT_EQ(num(-0x1.7a2874c25bed5p+255), "-8552286824477638" + std::string(61, '0'))
      << "the shortest digits";
  EXPECT_EQ(num(std::numeric_limits<double>::max()), "17976931348623157" + std::string(292, '0'));
  EXPECT_EQ(pt(0.5, -2), "0.5 -2");
}

TEST(IdmlFormat, IdsAndStyleNames) {
  // The percent sign is escaped as well as the colon; otherwise a name that really contains "%3a"
  // would read back with a colon.
  EXPECT_EQ(base::escape_name("a%b:c"), "a%25b%3ac");
  // Hex digits are accepted in either case, and unescaping is a single pass: "%253a" becomes "%3a"
  // and is not decoded again to ":".
  EXPECT_EQ(base::unescape_name("a%3Ab%253a"), "a:b%3a");
  // A percent sign without two hex digits after it is kept as it stands.
  EXPECT_EQ(base::unescape_name("%2%3%"), "%2%3%");

  EXPECT_EQ(style_name_out(k_paragraph_builtins, "[Basic Paragraph]"), "$ID/NormalParagraphStyle");
  // The program separates groups with "/" and IDML with ":". A colon that belongs to the name
  // therefore gets a backslash, and a backslash is doubled.
  EXPECT_EQ(style_name_out(k_paragraph_builtins, "A:B/C\\D"), "A\\:B:C\\\\D");
  EXPECT_EQ(style_name_in(k_paragraph_builtins, "A\\:B:C\\\\D"), "A:B/C\\D");
  EXPECT_EQ(style_name_in(k_paragraph_builtins, "$ID/Heading 1"), "Heading 1");
  EXPECT_EQ(style_name_in(k_paragraph_builtins, "$ID/NormalParagraphStyle"), "[Basic Paragraph]");
  // The table decides the result: with the character built-ins this name has no special meaning,
  // so only the "$ID/" prefix is removed.
  EXPECT_EQ(style_name_in(k_character_builtins, "$ID/NormalParagraphStyle"), "NormalParagraphStyle");
  EXPECT_EQ(style_name_in(k_paragraph_builtins, "Group:Sub:Style"), "Group/Sub/Style");
  EXPECT_EQ(style_name_in(k_paragraph_builtins, "a\\b\\"), "a\\b\\") << "a \"\\\" escaping nothing is kept";
  EXPECT_EQ(style_name_in(k_paragraph_builtins, "$ID/$ID/x"), "$ID/x") << "one prefix only";
  // A lone "$ID/" and a "\" at the end, through the built-in table and the id escapes both ways.
  for (const std::string_view name : {"$ID/", "a\\", "\\", "$ID/NormalParagraphStyle", ""}) {
    SCOPED_TRACE(name);
    const std::string self = style_self("ParagraphStyle", k_paragraph_builtins, name);
    ASSERT_TRUE(self.starts_with("ParagraphStyle/"));
    // 15 is the length of "ParagraphStyle/", which the assertion above has made sure is there.
    EXPECT_EQ(style_name_in(k_paragraph_builtins, base::unescape_name(self.substr(15))), name);
  }
  // Writing turns the slash into a colon, so a user's name that begins with "$ID/" is not mistaken
  // for the prefix when read. The next check shows that a literal "$ID/" would read as an empty
  // name.
  EXPECT_EQ(style_name_out(k_paragraph_builtins, "$ID/"), "$ID:");
  EXPECT_EQ(style_name_in(k_paragraph_builtins, "$ID/"), "");
  EXPECT_EQ(base::unescape_name(base::escape_name("100%\\")), "100%\\");
  EXPECT_EQ(style_self("ParagraphStyle", k_paragraph_builtins, "Heads/Title"),
            "ParagraphStyle/Heads%3aTitle");
  EXPECT_EQ(style_self("ParagraphStyle", k_paragraph_builtins, "[Basic Paragraph]"),
            "ParagraphStyle/$ID/NormalParagraphStyle");
  // Both layers show here: the name first becomes "100%\:x", then the percent sign and the colon
  // are escaped for the id.
  EXPECT_EQ(style_self("CharacterStyle", k_character_builtins, "100%:x"), "CharacterStyle/100%25\\%3ax");

  // Every built-in reads back from the name it writes, in each table.
  for (const BuiltinStyles table :
       {BuiltinStyles(k_paragraph_builtins), BuiltinStyles(k_character_builtins),
        BuiltinStyles(k_object_builtins), BuiltinStyles(k_table_builtins), BuiltinStyles(k_cell_builtins)})
    for (const auto& row : table) {
      // Checking both directions also means that two rows of one table cannot share a program name
      // or an IDML name while differing in the other.
      EXPECT_EQ(style_name_out(table, row.program), row.idml);
      EXPECT_EQ(style_name_in(table, row.idml), row.program);
    }
}

// Text of arbitrary code points, with the characters the escapes use much more often than chance.
rc::Gen<std::string> escapable_text() {
  // Surrogates are left out because UTF-8 cannot encode them, and the range starts at 1, so no NUL
  // is generated. The upper bound 0x110000 is itself excluded.
  const auto code_point =
      rc::gen::oneOf(rc::gen::element<char32_t>('%', ':', '3', 'a', 'A', '2', '5', '\\', '/', '$', 'I', 'D'),
                     rc::gen::suchThat(rc::gen::inRange<char32_t>(1, 0x110000),
                                       [](char32_t c) { return c < 0xD800 || c > 0xDFFF; }));
  return rc::gen::map(rc::gen::container<std::vector<char32_t>>(code_point),
                      [](const std::vector<char32_t>& cps) {
                        std::string text;
                        for (const char32_t c : cps) base::utf8::encode(c, text);
                        return text;
                      });
}

RC_GTEST_PROP(IdmlFormat, IdsAndStyleNamesRoundTrip, ()) {
  const std::string text = *escapable_text();
  const std::string escaped = base::escape_name(text);
  RC_ASSERT(escaped.find(':') == std::string::npos);
  RC_ASSERT(base::unescape_name(escaped) == text);
  // Each step is undone in reverse order. For "a:b" the text runs "a\:b", "a\%3ab", "a\:b" and
  // back to "a:b".
  for (const BuiltinStyles table : {BuiltinStyles(k_paragraph_builtins), BuiltinStyles(k_object_builtins)})
    RC_ASSERT(style_name_in(table, base::unescape_name(base::escape_name(style_name_out(table, text)))) == text);
}

TEST(IdmlFormat, FontsAndLayerColours) {
  EXPECT_EQ(font_family_in("$ID/Minion Pro"), "Minion Pro");
  // The family ends at the first tab, so a tab at the very start leaves no family and gives
  // nullopt, as checked below.
  EXPECT_EQ(font_family_in("Arial\tBold"), "Arial");
  // Leading blanks go before the prefix is looked for. At the end the line break is dropped but
  // the space stays.
  EXPECT_EQ(font_family_in("\r\n  $ID/Myriad \n"), "Myriad ");
  EXPECT_EQ(font_family_in("   "), std::nullopt);
  // The bytes are U+2003, an em space, which counts as blank too.
  EXPECT_EQ(font_family_in("$ID/ \xE2\x80\x83"), std::nullopt);
  EXPECT_EQ(font_family_in("\tArial"), std::nullopt);
  EXPECT_EQ(font_family_in(""), std::nullopt);

  // Names match exactly, in case and without spaces, and a colour one step off in a single channel
  // has no name.
  EXPECT_EQ(layer_color_in("DarkGreen"), (Rgb8{0, 84, 0}));
  EXPECT_EQ(layer_color_in("Dark Green"), std::nullopt);
  EXPECT_EQ(layer_color_in("darkgreen"), std::nullopt);
  EXPECT_EQ(layer_color_out({0, 84, 1}), std::nullopt);
  for (const auto& row : k_layer_colors) {
    SCOPED_TRACE(row.name);
    std::string spaceless(row.name);
    std::erase(spaceless, ' ');
    EXPECT_EQ(row.idml, spaceless);
    EXPECT_EQ(layer_color_in(row.idml), row.rgb);
    // This also requires that no two rows with different names share a colour.
    EXPECT_EQ(layer_color_out(row.rgb), row.idml);
  }
}

TEST(IdmlFormat, StrokeTypes) {
  using S = doc::StrokeType;
  // For the style prefixes, everything after the first slash is the name, so "a/b" stays whole.
  // Unknown text, an empty string and a prefix in the wrong case all read as Solid.
  const std::pair<std::string_view, S> in[] = {
      {"CustomStrokeStyle/My Dash", {S::Style{"My Dash"}}},
      {"StripedStrokeStyle/Bands", {S::Style{"Bands"}}},
      {"DashedStrokeStyle/a/b", {S::Style{"a/b"}}},
      {"StrokeStyle/$ID/Dashed (3 and 2)", {S::Dashed{}}},
      {"StrokeStyle/$ID/Canned Dashed 3x2", {S::Dashed{}}},
      {"dotted", {S::Dotted{}}},
      {"StrokeStyle/$ID/Canned Dotted", {S::Dotted{}}},
      {"StrokeStyle/$ID/Japanese Dots", {S::Dotted{}}},
      {"StrokeStyle/$ID/Thick - Thin", {S::ThickThin{}}},
      {"StrokeStyle/$ID/Thin - Thick - Thin", {S::ThinThickThin{}}},
      {"StrokeStyle/$ID/Left Slant Hash", {S::Hashed{}}},
      {"StrokeStyle/$ID/Wavy", {S::Wavy{}}},
      {"StrokeStyle/$ID/Triple_Stroke", {S::Solid{}}},
      {"StrokeStyle/$ID/White Diamond", {S::Solid{}}},
      {"customstrokestyle/x", {S::Solid{}}},
      {"", {S::Solid{}}},
  };
  for (const auto& [text, type] : in) {
    SCOPED_TRACE(text);
    EXPECT_EQ(stroke_type_in(text), type);
  }
  // Every kind writes a reference that reads back as that kind; the data a kind carries is not
  // written except for a style's name, and stripes have no reference of their own.
  const S kinds[] = {{S::Solid{}},          {S::Dashed{{3, 2}}}, {S::Dotted{}},     {S::ThickThin{}},
                     {S::ThinThick{}},      {S::ThinThin{}},     {S::ThickThick{}}, {S::ThinThickThin{}},
                     {S::ThickThinThick{}}, {S::Wavy{}},         {S::Hashed{}},     {S::Stripes{{{0, 0.5}}}},
                     {S::Style{"Mine"}}};
  // Together with the index check in the loop, this ties the list to the variant: a new kind must
  // be added here, at its own position.
  ASSERT_EQ(std::size(kinds), std::variant_size_v<S::Kind>);
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    ASSERT_EQ(kinds[i].kind.index(), i);
    const S back = stroke_type_in(stroke_type_out(kinds[i]));
    // Stripes are written as something that reads back as Solid, which has index 0.
    EXPECT_EQ(back.kind.index(), std::holds_alternative<S::Stripes>(kinds[i].kind) ? 0u : i)
        << stroke_type_out(kinds[i]);
  }
  EXPECT_EQ(stroke_type_out({S::Style{"Mine"}}), "CustomStrokeStyle/Mine");
  // A style's name is escaped as the reader unescapes it, so a name holding an escape reads back.
  for (const std::string name : {"Dash:1", "50%3a off", "%1A"}) {
    SCOPED_TRACE(name);
    // If the percent sign were not escaped, "50%3a off" would come back as "50: off".
    EXPECT_EQ(stroke_type_in(stroke_type_out({S::Style{name}})), (S{S::Style{name}}));
  }
  EXPECT_EQ(stroke_type_out({S::Dotted{}}), "StrokeStyle/$ID/Canned Dotted");
  // Slanted and straight hashes share one kind, so a stroke read as "Left Slant Hash" is written
  // as straight.
  EXPECT_EQ(stroke_type_out({S::Hashed{}}), "StrokeStyle/$ID/Straight Hash");
}

TEST(IdmlFormat, LeadingAndNestedStyles) {
  EXPECT_EQ(leading_in("Auto"), doc::Leading::automatic());
  // The word must match exactly, blanks included, while a number may have blanks around it.
  EXPECT_EQ(leading_in(" Auto"), std::nullopt);
  EXPECT_EQ(leading_in("auto"), std::nullopt);
  EXPECT_EQ(leading_in(" 12.5\t"), doc::Leading::points(12.5));
  // A number too large for a double is refused, as is one followed by a unit.
  EXPECT_EQ(leading_in("1e999"), std::nullopt);
  EXPECT_EQ(leading_in("12pt"), std::nullopt);
  EXPECT_EQ(leading_out(doc::Leading::automatic()),
            (std::pair<std::string, std::string_view>{"Auto", "enumeration"}));
  EXPECT_EQ(leading_out(doc::Leading::points(12.25)),
            (std::pair<std::string, std::string_view>{"12.25", "unit"}));

  using K = doc::NestedUntilKind;
  // Blanks around an enumeration name are trimmed, but in a string each character is an end
  // character, so its spaces are kept.
  EXPECT_EQ(nested_until_in("enumeration", "  Tabs "), doc::NestedUntil::of(K::tab));
  EXPECT_EQ(nested_until_in("string", " x "), doc::NestedUntil::any_of(" x "));
  // An enumeration name that is not recognised, here because of its case, falls back to words.
  EXPECT_EQ(nested_until_in("enumeration", "tabs"), doc::NestedUntil::of(K::words));
  EXPECT_EQ(nested_until_in("enumeration", "chars"), doc::NestedUntil::of(K::words));
  // Every end condition reads back from what it writes.
  for (const auto& [kind, name] : doc::k_nested_until_kind_names) {
    SCOPED_TRACE(name);
    const auto until = kind == K::chars ? doc::NestedUntil::any_of("-;") : doc::NestedUntil::of(kind);
    const auto [type, value] = nested_until_out(until);
    EXPECT_EQ(type, kind == K::chars ? "string" : "enumeration");
    EXPECT_EQ(nested_until_in(type, value), until);
  }
  // The loop could not notice a wrong name for words, since unrecognised names read as words
  // anyway, so the written text is checked directly.
  EXPECT_EQ(nested_until_out(doc::NestedUntil::of(K::words)).second, "AnyWord");
}

TEST(IdmlFormat, Separators) {
  // "^^" gives a caret, and both "^t" and "^y" give a tab. An unknown code such as "^x" and a lone
  // caret at the end are kept.
  EXPECT_EQ(toc_separator_in("a^^b^tc^yd^x^"), "a^b\tc\td^x^");
  // The caret is doubled on writing; without that, the text "^y" would read back as a tab.
  EXPECT_EQ(toc_separator_out("a^\tb"), "a^^^tb");
  for (const std::string_view text : {"", "^", "^t", "\t^^\t", "a^y\t^"})
    EXPECT_EQ(toc_separator_in(toc_separator_out(text)), text) << text;
  // List text differs from the separators: the tab becomes "^t", but an existing caret is not
  // doubled.
  EXPECT_EQ(list_text_out("1.\t^x"), "1.^t^x");
}

}  // namespace
}  // namespace vt::idml::values
