/*
 * Checks the override record's by-name JSON setter from two sides: that each attribute can be
 * written under several spellings, and that refusals carry an exact message and leave the record
 * alone. Tables drive most of it. The attribute table names a kind for each row, and that kind
 * selects the wrongly typed value and the start of the message expected for it. Accepted values
 * are followed through the override record's own JSON form and into the resolved record. The
 * remaining tests use hand-picked values for numeric limits, null handling and unknown keys.
 */
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "base/ascii.h"
#include "base/json.h"
#include "doc/attr_keys.h"
#include "doc/char_attrs.h"
#include "doc/tests/json_helpers.h"

namespace vt::doc {
namespace {

namespace json = base::json;

using test_json::parse;

// The kinds of value, each with a value of the wrong JSON type and the reader's description of it.
enum class Kind { text, number, single, whole, flag, texts, record, enumeration };
// Joined to an attribute row through the kind. The message is compared as a prefix, because for
// records and enumerations the text after "expected" depends on the attribute's own type.
struct Mismatch {
  Kind kind;
  std::string_view value;
  std::string_view message_start;
};
// Each kind used in the attribute table needs a row here, as the lookup asserts that it finds one.
// The values also show that nothing is coerced: the string "12" is no number, the integer 1 is no
// boolean, and 3.0 is no whole number even though its fraction is zero.
constexpr Mismatch k_mismatches[] = {
    {Kind::text, "5", "invalid type: integer `5`, expected a string"},
    {Kind::number, R"("12")", R"(invalid type: string "12", expected f64)"},
    {Kind::single, "true", "invalid type: boolean `true`, expected f32"},
    {Kind::whole, "3.0", "invalid type: floating point `3.0`, expected u32"},
    {Kind::flag, "1", "invalid type: integer `1`, expected a boolean"},
    {Kind::texts, R"("liga")", R"(invalid type: string "liga", expected a sequence)"},
    {Kind::record, R"("auto")", R"(invalid type: string "auto", expected )"},
    {Kind::enumeration, R"("nope")", "unknown variant `nope`, expected "},
};

// Pairs the name that keys() reports with the camel-case name used in stored JSON. The position of
// a row matters as well, since its index is cast to the attribute enumeration.
struct KeyCase {
  std::string_view key;
  std::string_view stored_key;
  std::string_view value;  // a value of the attribute's kind
  Kind kind;
};

// Every attribute in declaration order, with a value that its kind accepts.
constexpr KeyCase k_keys[] = {
    {"font_family", "fontFamily", R"("x font_family")", Kind::text},
    {"font_style", "fontStyle", R"("x font_style")", Kind::text},
    {"size", "size", R"(-7.5)", Kind::number},
    {"leading", "leading", R"({"kind": "points", "value": 14.0})", Kind::record},
    {"kerning", "kerning", R"({"kind": "manual", "value": -25.0})", Kind::record},
    {"tracking", "tracking", R"(-7.5)", Kind::number},
    {"leading_aki", "leadingAki", R"(2.5)", Kind::number},
    {"trailing_aki", "trailingAki", R"(2.5)", Kind::number},
    {"tsume", "tsume", R"(-7.5)", Kind::number},
    {"jidori", "jidori", R"(4294967295)", Kind::whole},
    {"character_alignment", "characterAlignment", R"("emTop")", Kind::enumeration},
    {"leading_model", "leadingModel", R"("akiBelow")", Kind::enumeration},
    {"kenten_character", "kentenCharacter", R"("x kenten_character")", Kind::text},
    {"h_scale", "hScale", R"(-7.5)", Kind::number},
    {"v_scale", "vScale", R"(-7.5)", Kind::number},
    {"baseline_shift", "baselineShift", R"(-7.5)", Kind::number},
    {"skew", "skew", R"(-7.5)", Kind::number},
    {"fill", "fill", R"("x fill")", Kind::text},
    {"fill_tint", "fillTint", R"(0.25)", Kind::single},
    {"stroke", "stroke", R"("x stroke")", Kind::text},
    {"stroke_tint", "strokeTint", R"(0.25)", Kind::single},
    {"stroke_weight", "strokeWeight", R"(-7.5)", Kind::number},
    {"stroke_behind_fill", "strokeBehindFill", R"(true)", Kind::flag},
    {"capitalization", "capitalization", R"("allCaps")", Kind::enumeration},
    {"position", "position", R"("otNumerator")", Kind::enumeration},
    {"underline", "underline", R"(true)", Kind::flag},
    {"strikethrough", "strikethrough", R"(true)", Kind::flag},
    {"underline_weight", "underlineWeight", R"(2.5)", Kind::number},
    {"underline_offset", "underlineOffset", R"(2.5)", Kind::number},
    {"underline_color", "underlineColor", R"("x underline_color")", Kind::text},
    {"underline_tint", "underlineTint", R"(0.25)", Kind::single},
    {"strikethrough_weight", "strikethroughWeight", R"(2.5)", Kind::number},
    {"strikethrough_offset", "strikethroughOffset", R"(2.5)", Kind::number},
    {"strikethrough_color", "strikethroughColor", R"("x strikethrough_color")", Kind::text},
    {"strikethrough_tint", "strikethroughTint", R"(0.25)", Kind::single},
    {"glyph_form", "glyphForm", R"("x glyph_form")", Kind::text},
    {"ligatures", "ligatures", R"(true)", Kind::flag},
    {"no_break", "noBreak", R"(true)", Kind::flag},
    {"tate_chu_yoko", "tateChuYoko", R"(true)", Kind::flag},
    {"tate_chu_yoko_x_offset", "tateChuYokoXOffset", R"(-7.5)", Kind::number},
    {"tate_chu_yoko_y_offset", "tateChuYokoYOffset", R"(-7.5)", Kind::number},
    {"ruby", "ruby", R"("x ruby")", Kind::text},
    {"kenten", "kenten", R"(true)", Kind::flag},
    {"warichu", "warichu", R"(true)", Kind::flag},
    {"warichu_lines", "warichuLines", R"(4294967295)", Kind::whole},
    {"warichu_size", "warichuSize", R"(-7.5)", Kind::number},
    {"warichu_line_spacing", "warichuLineSpacing", R"(-7.5)", Kind::number},
    {"warichu_alignment", "warichuAlignment", R"("justify")", Kind::enumeration},
    {"warichu_chars_before_break", "warichuCharsBeforeBreak", R"(4294967295)", Kind::whole},
    {"warichu_chars_after_break", "warichuCharsAfterBreak", R"(4294967295)", Kind::whole},
    {"kenten_kind", "kentenKind", R"("custom")", Kind::enumeration},
    {"kenten_font", "kentenFont", R"("x kenten_font")", Kind::text},
    {"kenten_font_style", "kentenFontStyle", R"("x kenten_font_style")", Kind::text},
    {"kenten_size", "kentenSize", R"(2.5)", Kind::number},
    {"kenten_x_scale", "kentenXScale", R"(-7.5)", Kind::number},
    {"kenten_y_scale", "kentenYScale", R"(-7.5)", Kind::number},
    {"kenten_distance", "kentenDistance", R"(-7.5)", Kind::number},
    {"kenten_position", "kentenPosition", R"("belowLeft")", Kind::enumeration},
    {"kenten_alignment", "kentenAlignment", R"("start")", Kind::enumeration},
    {"kenten_character_set", "kentenCharacterSet", R"("x kenten_character_set")", Kind::text},
    {"kenten_fill", "kentenFill", R"("x kenten_fill")", Kind::text},
    {"kenten_fill_tint", "kentenFillTint", R"(0.5)", Kind::single},
    {"kenten_stroke", "kentenStroke", R"("x kenten_stroke")", Kind::text},
    {"kenten_stroke_tint", "kentenStrokeTint", R"(0.5)", Kind::single},
    {"kenten_stroke_weight", "kentenStrokeWeight", R"(2.5)", Kind::number},
    {"kenten_overprint_fill", "kentenOverprintFill", R"("off")", Kind::enumeration},
    {"kenten_overprint_stroke", "kentenOverprintStroke", R"("off")", Kind::enumeration},
    {"shatai_magnification", "shataiMagnification", R"(-7.5)", Kind::number},
    {"shatai_angle", "shataiAngle", R"(-7.5)", Kind::number},
    {"shatai_adjust_rotation", "shataiAdjustRotation", R"(true)", Kind::flag},
    {"shatai_adjust_tsume", "shataiAdjustTsume", R"(true)", Kind::flag},
    {"ruby_type", "rubyType", R"("perCharacter")", Kind::enumeration},
    {"ruby_alignment", "rubyAlignment", R"("oneAki")", Kind::enumeration},
    {"ruby_position", "rubyPosition", R"("belowLeft")", Kind::enumeration},
    {"ruby_x_offset", "rubyXOffset", R"(-7.5)", Kind::number},
    {"ruby_y_offset", "rubyYOffset", R"(-7.5)", Kind::number},
    {"ruby_font", "rubyFont", R"("x ruby_font")", Kind::text},
    {"ruby_font_style", "rubyFontStyle", R"("x ruby_font_style")", Kind::text},
    {"ruby_font_size", "rubyFontSize", R"(2.5)", Kind::number},
    {"ruby_x_scale", "rubyXScale", R"(-7.5)", Kind::number},
    {"ruby_y_scale", "rubyYScale", R"(-7.5)", Kind::number},
    {"ruby_open_type_pro", "rubyOpenTypePro", R"(true)", Kind::flag},
    {"ruby_auto_tcy_digits", "rubyAutoTcyDigits", R"(4294967295)", Kind::whole},
    {"ruby_auto_tcy_include_roman", "rubyAutoTcyIncludeRoman", R"(true)", Kind::flag},
    {"ruby_auto_tcy_auto_scale", "rubyAutoTcyAutoScale", R"(true)", Kind::flag},
    {"ruby_overhang", "rubyOverhang", R"(true)", Kind::flag},
    {"ruby_overhang_amount", "rubyOverhangAmount", R"("noLimit")", Kind::enumeration},
    {"ruby_parent_spacing", "rubyParentSpacing", R"("fullJustify")", Kind::enumeration},
    {"ruby_auto_align", "rubyAutoAlign", R"(true)", Kind::flag},
    {"ruby_auto_scaling", "rubyAutoScaling", R"(true)", Kind::flag},
    {"ruby_scaling_min", "rubyScalingMin", R"(-7.5)", Kind::number},
    {"ruby_fill", "rubyFill", R"("x ruby_fill")", Kind::text},
    {"ruby_fill_tint", "rubyFillTint", R"(0.5)", Kind::single},
    {"ruby_stroke", "rubyStroke", R"("x ruby_stroke")", Kind::text},
    {"ruby_stroke_tint", "rubyStrokeTint", R"(0.5)", Kind::single},
    {"ruby_stroke_weight", "rubyStrokeWeight", R"(2.5)", Kind::number},
    {"ruby_overprint_fill", "rubyOverprintFill", R"("off")", Kind::enumeration},
    {"ruby_overprint_stroke", "rubyOverprintStroke", R"("off")", Kind::enumeration},
    {"digits", "digits", R"("farsi")", Kind::enumeration},
    {"character_direction", "characterDirection", R"("rightToLeft")", Kind::enumeration},
    {"allow_kashidas", "allowKashidas", R"(true)", Kind::flag},
    {"diacritic_position", "diacriticPosition", R"("openTypeFromBaseline")", Kind::enumeration},
    {"diacritic_x_offset", "diacriticXOffset", R"(-7.5)", Kind::number},
    {"diacritic_y_offset", "diacriticYOffset", R"(-7.5)", Kind::number},
    {"positional_form", "positionalForm", R"("x positional_form")", Kind::text},
    {"language", "language", R"("x language")", Kind::text},
    {"otf_features", "otfFeatures", R"(["liga", "-kern"])", Kind::texts},
    {"conditions", "conditions", R"(["liga", "-kern"])", Kind::texts},
    {"change", "change", R"("deleted")", Kind::enumeration},
    {"xml_tag", "xmlTag", R"("x xml_tag")", Kind::text},
};

// Adding an attribute means adding its row at the same position as in the enumeration and in both
// key arrays. A row out of place fails the name comparisons and the has() check, even when its
// value is fine.
TEST(CharAttrsSetJson, EveryKeyInEveryAcceptedSpelling) {
  // Has to stop the test at once: the loop indexes both key arrays with the table's row number, so
  // a table of another length would pair rows wrongly or run past an array.
  ASSERT_EQ(std::size(k_keys), k_char_attr_count);
  for (std::size_t i = 0; i < std::size(k_keys); ++i) {
    const auto& c = k_keys[i];
    SCOPED_TRACE(c.key);
    EXPECT_EQ(k_char_attr_keys[i], c.key);
    EXPECT_EQ(k_char_attr_stored_keys[i], c.stored_key);
    // Ties the two names together by rule, so neither column can drift alone:
    // tate_chu_yoko_x_offset has to give tateChuYokoXOffset.
    EXPECT_EQ(camel(c.key), c.stored_key);
    // The third spelling, such as FONT_FAMILY, matches neither listed name exactly, so accepting
    // it depends on the setter ignoring case.
    const std::string upper = base::ascii_uppered(c.key);
    // This parsed value is also the expected output further down, so a table value has to survive
    // storage exactly. The single-precision rows use 0.25 and 0.5 for that reason: both are exact
    // in binary, while 0.1 would come back slightly changed.
    const json::Value value = parse(c.value);
    for (const std::string& spelling : {std::string(c.key), std::string(c.stored_key), upper}) {
      // A new record for each spelling lets the checks below demand exactly one key, with nothing
      // left over from the spelling before.
      CharAttrs attrs;
      ASSERT_TRUE(attrs.set_json(spelling, value)) << spelling;
      EXPECT_EQ(attrs.keys(), std::vector<std::string_view>{c.key});
      EXPECT_TRUE(attrs.has(static_cast<CharAttr>(i)));
      // Output carries the stored key whichever spelling was used for writing, so FONT_FAMILY
      // comes back as fontFamily.
      EXPECT_EQ(attrs.to_value(), json::Value::object({{std::string(c.stored_key), value}}));
      // The value reaches the resolved record unchanged.
      CharProps props;
      props.apply(attrs);
      EXPECT_EQ(props.serialize()[std::string(c.stored_key)], value);
      // Null through the same spelling has to find the same slot again and unset it, which leaves
      // the record as empty as it began.
      ASSERT_TRUE(attrs.set_json(spelling, nullptr));
      EXPECT_TRUE(attrs.is_empty());
    }
  }
}

// The record already holds an override for the attribute when the bad value arrives. A setter that
// cleared or half-wrote the slot before noticing the error would therefore differ from the saved
// copy.
TEST(CharAttrsSetJson, WrongJsonTypeFailsWithKeyAsWrittenAndLeavesRecord) {
  for (const auto& c : k_keys) {
    SCOPED_TRACE(c.key);
    // The first row with the same kind wins, so a second row for a kind would never be used.
    const auto* m = std::find_if(std::begin(k_mismatches), std::end(k_mismatches),
                                 [&](const Mismatch& x) { return x.kind == c.kind; });
    // Guards the dereference of m below, which would be invalid if a kind had no row.
    ASSERT_NE(m, std::end(k_mismatches));
    CharAttrs attrs;
    ASSERT_TRUE(attrs.set_json(c.key, parse(c.value)));
    const CharAttrs before = attrs;
    // The leading underscore makes a spelling found in neither key array, yet the setter still
    // resolves it. That shows the error quotes the caller's text and not a tidied name: for size,
    // the message has to start with `_size: invalid type: string "12", expected f64`.
    const std::string key = "_" + std::string(c.stored_key);
    const auto r = attrs.set_json(key, parse(m->value));
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().message.starts_with(key + ": " + std::string(m->message_start))) << r.error().message;
    EXPECT_EQ(attrs, before);
  }
}

// The key is given as the caller would write it, and an expected error begins with that same text,
// so the row for "Size" expects "Size: ".
struct ValueCase {
  std::string_view key;
  std::string_view value;
  std::string_view error;  // empty: accepted
};
// Whole numbers fail in two ways: -1 and 4294967296 are integers outside 0 to 4294967295 and give
// "invalid value", while 2.0 is the wrong type. Enumeration names are case sensitive, unlike keys,
// and are accepted either as a string or as an object with the name as its one key and null as its
// value. A list is refused as a whole when one element is wrong.
constexpr ValueCase k_values[] = {
    {"size", "12", ""},
    {"Size", "true", "Size: invalid type: boolean `true`, expected f64"},
    {"underline", "1", "underline: invalid type: integer `1`, expected a boolean"},
    {"jidori", "3", ""},
    {"jidori", "-1", "jidori: invalid value: integer `-1`, expected u32"},
    {"jidori", "4294967296", "jidori: invalid value: integer `4294967296`, expected u32"},
    {"jidori", "2.0", "jidori: invalid type: floating point `2.0`, expected u32"},
    {"capitalization", R"("allCaps")", ""},
    {"capitalization", R"({"smallCaps": null})", ""},
    {"capitalization", R"("AllCaps")",
     "capitalization: unknown variant `AllCaps`, expected one of `normal`, `allCaps`, `smallCaps`, "
     "`openTypeAllSmallCaps`"},
    {"capitalization", R"("allcaps")",
     "capitalization: unknown variant `allcaps`, expected one of `normal`, `allCaps`, `smallCaps`, "
     "`openTypeAllSmallCaps`"},
    {"kerning", R"({"kind": "manual", "value": -25})", ""},
    {"kerning", R"("metrics")", "kerning: invalid type: string \"metrics\", expected "},
    {"leading", R"({"kind": "points"})", "leading: missing field `value`"},
    {"otfFeatures", "[]", ""},
    {"otfFeatures", R"(["liga", 5])", "otfFeatures: invalid type: integer `5`, expected a string"},
    {"kentenSize", R"("auto")", R"(kentenSize: invalid type: string "auto", expected f64)"},
    {"rubyFillTint", "false", "rubyFillTint: invalid type: boolean `false`, expected f32"},
    {"size", "-4", ""},      // no range is enforced
    {"fillTint", "7", ""},
    {"shataiAngle", "400", ""},
};

// Every row starts from an empty record, so acceptance has to leave exactly one override and
// refusal none.
TEST(CharAttrsSetJson, ValuesAcceptedAndRefused) {
  for (const auto& c : k_values) {
    SCOPED_TRACE(std::string(c.key) + " " + std::string(c.value));
    CharAttrs attrs;
    const auto r = attrs.set_json(c.key, parse(c.value));
    if (c.error.empty()) {
      // The streamed r.error() is evaluated only if the expectation fails, so a successful result
      // is never asked for an error.
      EXPECT_TRUE(r) << r.error().message;
      EXPECT_EQ(attrs.count(), 1u);
    } else {
      // Ends the test if the value was accepted, since the next line reads an error that would not
      // exist.
      ASSERT_FALSE(r);
      EXPECT_TRUE(r.error().message.starts_with(c.error)) << r.error().message;
      EXPECT_TRUE(attrs.is_empty());
    }
  }
}

// One record is used throughout, so later writes also replace earlier ones. The three font family
// spellings differ in case and in the number of underscores but reach the same slot, and the last
// write wins.
TEST(CharAttrsSetJson, StoresValuesUnchanged) {
  CharAttrs attrs;
  ASSERT_TRUE(attrs.set_json("FONT_FAMILY", "Inter"));
  ASSERT_TRUE(attrs.set_json("fontfamily", " Inter "));
  ASSERT_TRUE(attrs.set_json("font__family", "Inter Display"));
  EXPECT_EQ(*attrs.font_family(), "Inter Display");
  // An integer is accepted for a floating-point attribute and converted, so 12 reads back as 12.0.
  ASSERT_TRUE(attrs.set_json("size", 12));
  EXPECT_EQ(*attrs.size(), 12.0);
  ASSERT_TRUE(attrs.set_json("fillTint", 0.1));
  // The setter receives the double 0.1, which has no exact single-precision form. The expected
  // result is that value rounded to the nearest float, which is what 0.1f denotes.
  EXPECT_EQ(*attrs.fill_tint(), 0.1f);
  ASSERT_TRUE(attrs.set_json("kerning", parse(R"({"kind": "manual", "value": -25})")));
  EXPECT_EQ(*attrs.kerning(), Kerning::manual(-25.0));
  ASSERT_TRUE(attrs.set_json("otfFeatures", parse(R"(["liga", "-kern"])")));
  EXPECT_EQ(*attrs.otf_features(), (Texts{"liga", "-kern"}));
  ASSERT_TRUE(attrs.set_json("jidori", 4294967295u));
  EXPECT_EQ(*attrs.jidori(), 4294967295u);
  // A float beyond the single-precision range is refused: as infinity it would be stored as null
  // and never read back. The largest float's own text still reads.
  ASSERT_TRUE(attrs.set_json("strokeTint", -3.4028235e38));
  // As a double, -3.4028235e38 lies slightly beyond the lowest float but rounds to it. A bare
  // comparison of the double with the float limits would refuse it, so the range check has to
  // allow for rounding.
  EXPECT_EQ(*attrs.stroke_tint(), -std::numeric_limits<float>::max());
  const auto refused = attrs.set_json("strokeTint", 1e300);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("invalid value: floating point `1e+300`, expected f32"), std::string::npos);
  // The refused write leaves the earlier value in place.
  EXPECT_EQ(*attrs.stroke_tint(), -std::numeric_limits<float>::max());
}

// Uses an attribute whose value may itself be none, so three states have to be told apart: unset,
// set to none, and set to a number. JSON null leads to unset only; none is set here through the
// typed setter.
TEST(CharAttrsSetJson, NullRemovesTheOverrideAndNeverMeansAutomatic) {
  CharAttrs attrs;
  attrs.set_underline_weight(std::nullopt).set_size(9.0);
  ASSERT_TRUE(attrs.set_json("underlineWeight", nullptr));
  // A null pointer means there is no override. Had null been stored as none, the getter would
  // return a pointer to an empty optional.
  EXPECT_EQ(attrs.underline_weight(), nullptr);
  ASSERT_TRUE(attrs.set_json("underline_weight", 0.5));
  EXPECT_EQ(*attrs.underline_weight(), OptNumber(0.5));
  ASSERT_TRUE(attrs.set_json("underline_weight", nullptr));
  // size stays listed, so removing one override does not disturb the others.
  EXPECT_EQ(attrs.keys(), std::vector<std::string_view>{"size"});
  // A failed read keeps the previous override, set or unset.
  EXPECT_FALSE(attrs.set_json("size", "12"));
  EXPECT_EQ(*attrs.size(), 9.0);
}

// The answer depends on whether some attribute name is close enough to the key: if so, that name
// is suggested, otherwise the full list is given. Both show stored names.
TEST(CharAttrsSetJson, UnknownKeysAnswerWithASuggestionOrTheList) {
  std::string all;
  // Builds the expected list from the same array that the table test checks, so a new attribute
  // changes this expectation by itself. The separator is left out only before the first name.
  for (const auto& k : k_char_attr_stored_keys) all += (all.empty() ? "" : ", ") + std::string(k);
  struct Unknown {
    std::string_view key;
    // Owns its text because the last two messages are joined with the list at run time, and a view
    // of such a temporary would dangle.
    std::string message;
  };
  // A hyphen is not skipped the way an underscore is, so font-family is unknown though near enough
  // for a suggestion. The short key xy and the empty key match nothing closely and get the list.
  const Unknown cases[] = {
      {"fontFamly", "unknown attribute `fontFamly`; did you mean `fontFamily`?"},
      {"tint", "unknown attribute `tint`; did you mean `fillTint`?"},
      {"font-family", "unknown attribute `font-family`; did you mean `fontFamily`?"},
      {"xy", "unknown attribute `xy`; the attributes are: " + all},
      {"", "unknown attribute ``; the attributes are: " + all},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    CharAttrs attrs;
    // The value is not looked at: a wrong type still gives the unknown-key answer.
    const auto r = attrs.set_json(c.key, true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_TRUE(attrs.is_empty());
  }
}

}  // namespace
}  // namespace vt::doc
