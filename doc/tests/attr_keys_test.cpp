/*
 * Checks how attribute keys are spelled, compared and suggested, and how a field tells absent,
 * null and given values apart. Snake-case names go through `camel` to get the spelling shown in
 * messages. An unknown key is compared with the candidates without case or underscores: a name
 * within a third of its folded length is proposed, then one that it starts or ends, and failing
 * both the whole list is printed. The order of `k_para_keys` therefore decides some expected
 * results. The last test stands apart and reads and writes a small record through its own schema.
 */
#include "doc/attr_keys.h"

#include <gtest/gtest.h>

#include "doc/explicit_value_json.h"

namespace vt::doc {
namespace {

namespace json = base::json;

// The paragraph override record's field names, in its order: the candidates of an unknown key.
constexpr std::string_view k_para_keys[] = {
    "align",
    "direction",
    "left_indent",
    "right_indent",
    "first_line_indent",
    "last_line_indent",
    "space_before",
    "space_after",
    "same_para_style_spacing",
    "drop_cap_lines",
    "drop_cap_chars",
    "drop_cap_style",
    "drop_cap_align_left",
    "drop_cap_scale_descenders",
    "nested_styles",
    "grep_styles",
    "nested_line_styles",
    "grid_align",
    "composer",
    "hyphenate",
    "hyph_min_word",
    "hyph_after_first",
    "hyph_before_last",
    "hyph_limit",
    "hyph_zone",
    "hyph_capitalized",
    "hyph_last_word",
    "hyph_across_column",
    "hyph_weight",
    "word_space_min",
    "word_space_desired",
    "word_space_max",
    "letter_space_min",
    "letter_space_desired",
    "letter_space_max",
    "glyph_scale_min",
    "glyph_scale_desired",
    "glyph_scale_max",
    "auto_leading",
    "single_word_justify",
    "kashidas",
    "arabic_justification",
    "paragraph_kashida_width",
    "korean_char_breaks",
    "keep_with_next",
    "keep_lines_together",
    "keep_all_lines",
    "keep_first",
    "keep_last",
    "start_paragraph",
    "span_columns",
    "split_inside_gutter",
    "split_outside_gutter",
    "rule_above",
    "rule_below",
    "tabs",
    "list_type",
    "list_name",
    "start_at",
    "bullet_char",
    "number_style",
    "number_expression",
    "list_separator",
    "list_hang",
    "balance_ragged",
    "optical_margin",
    "ignore_optical_margin",
    "kinsoku",
    "mojikumi",
    "kinsoku_type",
    "kinsoku_hang",
    "bunri_kinshi",
    "rensuuji",
    "treat_ideographic_space_as_space",
    "auto_tcy",
    "auto_tcy_include_roman",
    "rotate_roman",
    "roman_word_break",
    "grid_reference",
    "grid_gyoudori",
    "paragraph_gyoudori",
    "shading_on",
    "shading_color",
    "shading_tint",
    "shading_offsets",
    "border_on",
    "border_weights",
    "border_color",
    "border_tint",
    "border_offsets",
    "border_type",
    "border_cap",
    "border_join",
    "border_corners",
    "border_width",
    "border_top",
    "border_bottom",
    "border_display_if_splits",
    "border_merge",
    "border_gap_color",
    "border_gap_tint",
    "shading_corners",
    "shading_width",
    "shading_top",
    "shading_bottom",
    "shading_clip",
    "shading_nonprinting",
    "span_space_before",
    "span_space_after",
    "list_level",
    "bullet_char_style",
    "number_char_style",
    "bullet_align",
    "number_align",
    "list_tab",
    "restart_numbers",
    "restart_after_level",
    "bullet_font",
    "bullet_font_style",
};

// A run of underscores is dropped and the next letter put in upper case, so `a__b` gives `aB` and
// `_x` gives `X`. A digit or an accented letter after an underscore stays as it is, and a trailing
// underscore just disappears.
TEST(AttrKeysTest, CamelForms) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"hyph_min_word", "hyphMinWord"},
      {"treat_ideographic_space_as_space", "treatIdeographicSpaceAsSpace"},
      {"a__b", "aB"},
      {"_x", "X"},
      {"level_1", "level1"},
      {"x_", "x"},
      {"align", "align"},
      {"caf\u00e9_\u00e9t\u00e9", "caf\u00e9\u00e9t\u00e9"},
      {"", ""},
  };
  for (const auto& [key, camel_key] : cases) EXPECT_EQ(camel(key), camel_key) << key;
  // Unlike `camel`, which would give `leftIndent`, `attr_key` leaves this name in its snake-case
  // form.
  EXPECT_EQ(attr_key("left_indent"), "left_indent");
}

TEST(AttrKeysTest, EditDistanceIgnoresCaseAndUnderscores) {
  struct Case {
    std::string_view a, b;
    std::size_t distance;
  };
  // `leftIdent` folds to `leftident`, one insertion from `leftindent`. The accented case needs two
  // substitutions; counted in UTF-8 bytes it would come to 4.
  const Case cases[] = {
      {"ABC", "a_b_c", 0},
      {"leftIdent", "left_indent", 1},
      {"", "tabs", 4},
      {"tabs", "", 4},
      {"kitten", "sitting", 3},
      {"\u00e9t\u00e9", "ete", 2},  // counted in characters, not bytes
      {"word_space_man", "word_space_max", 1},
  };
  // The distance must not depend on which argument is the key, so each pair is measured both ways.
  for (const auto& c : cases) {
    EXPECT_EQ(edit_distance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(edit_distance(c.b, c.a), c.distance) << c.b << " / " << c.a;
  }
}

TEST(AttrKeysTest, UnknownKeyProposesTheNearest) {
  // The proposals below depend on the list's content and order, so a changed count stops the test
  // before they are compared.
  ASSERT_EQ(std::size(k_para_keys), 119u);
  // Both fallback cases have a limit of 1: `color` has five letters and `hyph` four, and no name
  // is that near. `hyph` is 5 away from `hyphenate` and gets it only as a prefix.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"leftIdent", "leftIndent"},
      {"wordSpaceMan", "wordSpaceMax"},  // tie with word_space_min: byte order decides
      {"color", "shadingColor"},         // suffix of shading_color, which precedes border_color
      {"hyph", "hyphenate"},             // prefix: the first such name in the record's order
      {"SPACE_BEFOR", "spaceBefore"},
      {"Tabs", "tabs"},
  };
  for (const auto& [key, proposal] : cases)
    EXPECT_EQ(unknown_attribute(key, k_para_keys),
              fmt::format("unknown attribute `{}`; did you mean `{}`?", key, proposal));
}

TEST(AttrKeysTest, UnknownKeyWithoutNeighbourListsAllKeys) {
  // Short keys would otherwise match easily: `x` ends `word_space_max` and the empty key starts
  // every name, yet both must get the full list.
  std::string all;
  for (const auto k : k_para_keys) all += (all.empty() ? "" : ", ") + camel(k);
  // The expected list is built with `camel` itself, so this literal ties it to known text; a
  // broken `camel` could otherwise agree with itself.
  ASSERT_TRUE(all.starts_with("align, direction, leftIndent, "));
  // "gap" is inside border_gap_color but neither starts nor ends a name; short keys get no fallback.
  for (const std::string_view key : {"gap", "x", "", "zz", "_q_"})
    EXPECT_EQ(unknown_attribute(key, k_para_keys), fmt::format("unknown attribute `{}`; the attributes are: {}", key, all))
        << key;
  // With no candidates the message still ends in the colon and a space, followed by nothing.
  EXPECT_EQ(unknown_attribute("anything", {}), "unknown attribute `anything`; the attributes are: ");
}

TEST(AttrKeysTest, ThresholdIsAThirdOfTheFoldedKey) {
  constexpr std::string_view keys[] = {"abcdef"};
  // Folded length 6: threshold 2.
  EXPECT_EQ(unknown_attribute("ab_c_dxy", keys), "unknown attribute `ab_c_dxy`; did you mean `abcdef`?");
  // Four letters differ from `abcdef`, above the threshold of 2, whereas `abcdxy` in the case
  // before differs in exactly two.
  EXPECT_EQ(unknown_attribute("abxxyy", keys), "unknown attribute `abxxyy`; the attributes are: abcdef");
  // Identical names at equal distance: the first is proposed.
  constexpr std::string_view twins[] = {"space", "space"};
  // Five letters give a threshold of 5 / 3 = 1 in whole numbers, just enough for the one
  // substitution from `spade` to `space`.
  EXPECT_EQ(unknown_attribute("spade", twins), "unknown attribute `spade`; did you mean `space`?");
}

// Each field has two levels: the outer one says whether the key was given, the inner one whether
// it holds a value or an explicit none.
struct Spacing {
  Explicit<double> same_style_spacing;
  Explicit<std::uint32_t> start_at;
};

// Built once on the first call and shared afterwards. The order of the `explicit_field` calls is
// the order in which the fields are written.
const json::Record<Spacing>& spacing_schema() {
  static const auto schema = [] {
    json::Record<Spacing> r("Spacing");
    explicit_field(r, "sameParaStyleSpacing", &Spacing::same_style_spacing);
    explicit_field(r, "startAt", &Spacing::start_at);
    return r;
  }();
  return schema;
}

TEST(AttrKeysTest, ThreeStateValues) {
  // Starts from a fresh record, so keys absent from the text stay unset. The text must be valid
  // JSON, since the parse result is dereferenced directly; only schema errors come back to the
  // caller.
  const auto read = [](std::string_view text) -> json::Result<Spacing> {
    Spacing s;
    if (auto st = spacing_schema().read(*json::parse(text), s); !st) return std::unexpected(st.error());
    return s;
  };
  auto unset = read("{}");
  ASSERT_TRUE(unset);
  EXPECT_FALSE(unset->start_at.has_value());
  auto none = read(R"({"startAt":null})");
  ASSERT_TRUE(none);
  ASSERT_TRUE(none->start_at.has_value());
  EXPECT_FALSE(none->start_at->has_value());
  auto three = read(R"({"startAt":3,"sameParaStyleSpacing":2})");
  ASSERT_TRUE(three);
  EXPECT_EQ(three->start_at, std::optional<std::uint32_t>(3));
  EXPECT_EQ(three->same_style_spacing, std::optional<double>(2.0));
  // A u32 field takes neither a numeric string nor a whole number written as `2.0`, while the
  // double field above accepts the integer 2.
  EXPECT_EQ(read(R"({"startAt":"3"})").error().message, R"(invalid type: string "3", expected u32)");
  EXPECT_EQ(read(R"({"startAt":2.0})").error().message, "invalid type: floating point `2.0`, expected u32");

  // The unset spacing is left out and the explicit none written as null, so the two states stay
  // distinct when read back.
  json::TextOut out(json::Style::compact);
  spacing_schema().write(out, *none);
  EXPECT_EQ(out.text(), R"({"startAt":null})");
  json::TextOut out3(json::Style::compact);
  spacing_schema().write(out3, *three);
  // The input gave `startAt` first; the output follows the schema's order, and the double 2 gains
  // its `.0`.
  EXPECT_EQ(out3.text(), R"({"sameParaStyleSpacing":2.0,"startAt":3})");
}

}  // namespace
}  // namespace vt::doc
