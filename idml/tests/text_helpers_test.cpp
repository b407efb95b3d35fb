/*
 * Checks the small converters between IDML attribute text and document values: CJK and Arabic
 * setting names, ruby, percentages, mojikumi rows, composers, tab stops, OpenType features and
 * conditions. Most tests run a list of inputs against expected results. Character attributes are
 * often compared as JSON of the whole object, so a property set by mistake fails as surely as a
 * wrong value. Other tests write a value and read it back, which ties each writer to its reader.
 * The readers differ in whether they trim white space and in which spellings they take, and the
 * cases pin that down one by one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/json.h"
#include "idml/import/cjk_tables.h"
#include "idml/import/text_helpers.h"

namespace vt::idml::import {
namespace {

using xml::El;
namespace json = base::json;

// Shows three states apart: a property that was not touched is missing, one that was explicitly
// unset is null, and the rest have their value. The ruby cases depend on the difference between {}
// and null.
std::string compact(const doc::CharAttrs& a) { return json::to_text(a, json::Style::compact); }

TEST(IdmlCjkTables, NamesBothWays) {
  using doc::CharacterAlignment;
  // The same value has two spellings. The alignment reader takes only AlignIcfTop, while the grid
  // reader also takes the ICF form and trims spaces, and each writer uses its own spelling.
  EXPECT_EQ(cjk::alignment_in("AlignICFTop"), std::nullopt);
  EXPECT_EQ(cjk::alignment_in("AlignIcfTop"), CharacterAlignment::icf_top);
  EXPECT_EQ(cjk::grid_reference_in(" AlignICFTop "), CharacterAlignment::icf_top);
  EXPECT_EQ(cjk::grid_reference_in("AlignIcfBottom"), CharacterAlignment::icf_bottom);
  EXPECT_EQ(cjk::alignment_out(CharacterAlignment::icf_top), "AlignIcfTop");
  EXPECT_EQ(cjk::grid_reference_out(CharacterAlignment::icf_top), "AlignICFTop");
  // For the grid, None and an empty value both mean baseline and are not treated as unknown.
  EXPECT_EQ(cjk::grid_reference_in("None"), CharacterAlignment::baseline);
  EXPECT_EQ(cjk::grid_reference_in(""), CharacterAlignment::baseline);
  // This reader trims and takes true as on, but it does not know the bare word On.
  EXPECT_EQ(cjk::overprint_in(" true "), doc::AdornmentOverprint::on);
  EXPECT_EQ(cjk::overprint_in("On"), std::nullopt);
  EXPECT_EQ(cjk::overprint_out(doc::AdornmentOverprint::off), "OverprintOff");
  // No trimming here: the leading space alone makes the name unknown.
  EXPECT_EQ(cjk::warichu_align_in(" Auto"), std::nullopt);
  // Several names can read as one value, and one of them is written. CenterJustify therefore comes
  // back as FullJustify, and further down KentenBlackBullseye as KentenFisheye and
  // AlignKentenStart as AlignKentenLeft.
  EXPECT_EQ(cjk::warichu_align_in("CenterJustify"), doc::WarichuAlignment::justify);
  EXPECT_EQ(cjk::warichu_align_out(doc::WarichuAlignment::justify), "FullJustify");
  EXPECT_EQ(cjk::kenten_kind_in("KentenBlackBullseye"), doc::KentenKind::fisheye);
  EXPECT_EQ(cjk::kenten_kind_out(doc::KentenKind::fisheye), "KentenFisheye");
  // An empty string says that no mark is drawn, while no value says that the name does not settle
  // the character, as with Custom.
  EXPECT_EQ(cjk::kenten_character("None"), "");
  EXPECT_EQ(cjk::kenten_character("Custom"), std::nullopt);
  EXPECT_EQ(cjk::kenten_character("KentenWhiteBullseye"), "\u25CE");
  EXPECT_EQ(cjk::kenten_position_out(doc::KentenPosition::below_left), "BelowLeft");
  EXPECT_EQ(cjk::kenten_alignment_in("AlignKentenStart"), doc::KentenAlignment::start);
  EXPECT_EQ(cjk::kenten_alignment_out(doc::KentenAlignment::start), "AlignKentenLeft");
  EXPECT_EQ(cjk::leading_in(" LeadingModelRoman"), std::nullopt);
  EXPECT_EQ(cjk::leading_out(doc::LeadingModel::center_down), "LeadingModelCenterDown");
  EXPECT_EQ(arabic::kashidas_in(" DefaultKashidas "), true);
  EXPECT_EQ(arabic::kashidas_in("On"), std::nullopt);
  EXPECT_EQ(arabic::diacritic_in("OpentypePositionFromBaseline"), doc::DiacriticPosition::open_type_from_baseline);
  EXPECT_EQ(arabic::direction_out(doc::CharacterDirection::left_to_right), "LeftToRightDirection");
  // Every value of each enumeration reads back from the name written for it.
  for (const auto& n : doc::k_kenten_kind_names) EXPECT_EQ(cjk::kenten_kind_in(cjk::kenten_kind_out(n.value)), n.value);
  for (const auto& n : doc::k_warichu_alignment_names)
    EXPECT_EQ(cjk::warichu_align_in(cjk::warichu_align_out(n.value)), n.value);
  for (const auto& n : doc::k_character_alignment_names) {
    EXPECT_EQ(cjk::alignment_in(cjk::alignment_out(n.value)), n.value);
    EXPECT_EQ(cjk::grid_reference_in(cjk::grid_reference_out(n.value)), n.value);
  }
  for (const auto& n : doc::k_diacritic_position_names) EXPECT_EQ(arabic::diacritic_in(arabic::diacritic_out(n.value)), n.value);
}

// Builds an element from attributes alone. The mojikumi, feature and condition tests use it as
// well, since those readers are given only attributes to look at.
El ruby_el(std::vector<std::pair<std::string_view, std::string_view>> attrs) {
  El e = El::make("CharacterStyleRange");
  for (const auto& [k, v] : attrs) e.set(k, v);
  return e;
}

TEST(IdmlRuby, ReadClampsResolvesAndUnsets) {
  // Knows a single swatch, so Color/Gone stands for a reference that leads nowhere. It compares
  // exactly, which means that " Color/Red " has to be trimmed before it gets here.
  const ruby::SwatchResolver swatch = [](std::string_view r) -> std::optional<std::string> {
    if (r == "Color/Red") return std::string("Red");
    return std::nullopt;
  };
  struct Case {
    std::string_view name, value, expected;
  };
  // Numbers out of range go to the nearest limit, such as 5000 to 1296 or a scale of 0 to 0.01,
  // but a negative size or tint unsets the property. Digits lose their fraction, so 2.9 gives 2,
  // and 12.7 stops at 9. Infinity, a type in the wrong case and an unresolved swatch leave the
  // attributes untouched. A font name ends at its tab, and a bare $ID/ gives an empty name.
  const Case cases[] = {
      {"RubyFontSize", "-1", R"({"rubyFontSize":null})"},
      {"RubyFontSize", "5000", R"({"rubyFontSize":1296.0})"},
      {"RubyXScale", "50", R"({"rubyXScale":0.5})"},
      {"RubyXScale", "0", R"({"rubyXScale":0.01})"},
      {"RubyParentScalingPercent", "200", R"({"rubyScalingMin":1.0})"},
      {"RubyAutoTcyDigits", "12.7", R"({"rubyAutoTcyDigits":9})"},
      {"RubyAutoTcyDigits", "2.9", R"({"rubyAutoTcyDigits":2})"},
      {"RubyTint", "-1", R"({"rubyFillTint":null})"},
      {"RubyTint", "150", R"({"rubyFillTint":1.0})"},
      {"RubyWeight", "1000", R"({"rubyStrokeWeight":800.0})"},
      {"RubyFill", "Text Color", R"({"rubyFill":""})"},
      {"RubyStroke", " Color/Red ", R"({"rubyStroke":"Red"})"},
      {"RubyStroke", "Color/Gone", "{}"},
      {"RubyType", "groupruby", "{}"},
      {"RubyXOffset", "-2000", R"({"rubyXOffset":-1000.0})"},
      {"RubyXOffset", "inf", "{}"},
      {"RubyFont", " $ID/ ", R"({"rubyFont":""})"},
      {"RubyFont", "$ID/Kozuka\tR", R"({"rubyFont":"$ID/Kozuka"})"},
      {"RubyFontStyle", "Nothing", R"({"rubyFontStyle":""})"},
      {"RubyOverprintFill", " false", R"({"rubyOverprintFill":"off"})"},
      {"RubyParentSpacing", "RubyParent121Aki", R"({"rubyParentSpacing":"aki121"})"},
      {"RubyAlignment", "Ruby1Aki", R"({"rubyAlignment":"oneAki"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + std::string(c.value));
    // New for each case, so the JSON holds nothing but what this one attribute did.
    doc::CharAttrs a;
    ruby::read(ruby_el({{c.name, c.value}}), a, swatch);
    EXPECT_EQ(compact(a), c.expected);
  }
  // Absent properties unset what was there, but for the font and its style.
  doc::CharAttrs held;
  // Two properties that an empty element clears, the scale and the type, beside the two that it
  // leaves alone.
  held.set_ruby_x_scale(2.0).set_ruby_font("Kozuka").set_ruby_font_style("B").set_ruby_type(doc::RubyType::per_character);
  ruby::read(El::make("CharacterStyleRange"), held, swatch);
  EXPECT_EQ(compact(held), R"({"rubyFont":"Kozuka","rubyFontStyle":"B"})");
}

TEST(IdmlRuby, ParentOptionsReadBackAsWritten) {
  // Every option of the two tables, with each switch both ways and scalings across the range.
  std::size_t written = 0;
  for (const auto& overhang : doc::k_ruby_overhang_names)
    for (const auto& spacing : doc::k_ruby_parent_spacing_names)
      for (const bool on : {false, true})
        for (const double scaling : {0.1, 0.333, 0.5, 0.66, 1.0}) {
          doc::CharAttrs a;
          // The switches alternate between on and !on, so in each pass some are true and others
          // false, and a mix-up between two opposite ones changes the result.
          a.set_ruby_open_type_pro(on).set_ruby_auto_tcy_digits(on ? 9u : 0u).set_ruby_auto_tcy_include_roman(!on);
          a.set_ruby_auto_tcy_auto_scale(on).set_ruby_overhang(!on).set_ruby_overhang_amount(overhang.value);
          a.set_ruby_parent_spacing(spacing.value).set_ruby_auto_align(on).set_ruby_auto_scaling(!on);
          a.set_ruby_scaling_min(scaling);
          El e = El::make("CharacterStyleRange");
          ruby::write_parent_options(e, a);
          // Ten properties are set above, and each has to become one attribute, false and 0
          // included.
          EXPECT_EQ(e.attrs.size(), 10u);
          doc::CharAttrs back;
          // The resolver finds nothing, which does no harm because no parent option refers to a
          // swatch.
          ruby::read(e, back, [](std::string_view) { return std::nullopt; });
          // Compared without tolerance: a scaling such as 0.333 must survive its trip through
          // percentage text exactly.
          EXPECT_EQ(back, a) << compact(back) << " != " << compact(a);
          ++written;
        }
  // Guards the loops themselves, which would pass without a single comparison if a name table were
  // empty. Adding an overhang or spacing name means changing the 6 or the 5 here.
  EXPECT_EQ(written, 6u * 5u * 2u * 5u);
  doc::CharAttrs half;
  half.set_ruby_scaling_min(0.5);
  El e = El::make("CharacterStyleRange");
  ruby::write_parent_options(e, half);
  EXPECT_EQ(e.get("RubyParentScalingPercent"), "50");
  doc::CharAttrs off;
  // A property set to false is written, and the nine that were not set are not, so off and
  // unstated stay distinct.
  off.set_ruby_overhang(false);
  El only = El::make("CharacterStyleRange");
  ruby::write_parent_options(only, off);
  ASSERT_EQ(only.attrs.size(), 1u);
  EXPECT_EQ(only.get("RubyOverhang"), "false");
  EXPECT_EQ(ruby::finite(ruby_el({{"RubyXOffset", "nan"}}), "RubyXOffset"), std::nullopt);
  EXPECT_EQ(ruby::finite(ruby_el({{"RubyXOffset", "-3.5"}}), "RubyXOffset"), -3.5);
}

TEST(IdmlTextHelpers, PercentagesReadBackAsTheFractionWritten) {
  // Fractions above 1 and below 0 pass through, since limits are left to the callers. Very small
  // ones are written out in plain decimals: 1e-9 gives 0.0000001 and no exponent.
  const std::pair<double, std::string_view> written[] = {
      {0.5, "50"}, {0.333, "33.3"}, {1.0, "100"}, {0.0001, "0.01"}, {12.5, "1250"}, {-0.25, "-25"}, {1e-9, "0.0000001"}, {0.0, "0"},
  };
  for (const auto& [fraction, text] : written) {
    EXPECT_EQ(percent_text(fraction), text);
    EXPECT_EQ(percent_fraction(text), fraction) << text;
  }
  // Exponents are read although they are not written, and spaces around the number are ignored.
  EXPECT_EQ(percent_fraction(" 3.33E+1 "), 0.333);
  EXPECT_EQ(percent_fraction("5e1"), 0.5);
  EXPECT_EQ(percent_fraction("nan"), std::nullopt);
  // Too large for a double, and treated like text that is no number instead of becoming infinity.
  EXPECT_EQ(percent_fraction("1e400"), std::nullopt);
  // Dividing the percentage would miss these by a unit in the last place.
  for (const double x : {0.333, 0.1, 0.7, 0.66, 0.29, 0.57, 1.0 / 3.0, 0.123456789012345})
    EXPECT_EQ(percent_fraction(percent_text(x)), x) << percent_text(x);
}

TEST(IdmlTextHelpers, MojikumiRowsAndTheirFaults) {
  // An attribute that is missing is no fault: the row keeps the default for it.
  const auto empty = mojikumi_row(El::make("OverrideMojikumiAkiType"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, doc::MojikumiAki{});
  // -32768 and 32767 are the two ends of the accepted range, and both must still be read. The
  // switch is trimmed before it is compared.
  El full = ruby_el({{"TargetMojikumiClass", "3"}, {"SideMojikumiClass", "-32768"}, {"SideIsAfterTarget", " true "},
                     {"Minimum", "-12.5"}, {"Desired", "0"}, {"Maximum", "50"}, {"CompressionPriority", "32767"},
                     {"AkiDoesNotFloat", "true"}});
  const auto row = mojikumi_row(full);
  ASSERT_TRUE(row);
  EXPECT_EQ(*row, (doc::MojikumiAki{3, -32768, true, -12.5, 0.0, 50.0, 32767, true}));
  struct Fault {
    std::string_view name, value, message;
  };
  // There are two kinds of message. A class or priority that is a number but has a fraction or
  // lies outside the range, such as 3.5 or 40000, must be an in-range integer; text that is no
  // number is simply invalid. Switches are case-sensitive, and one that is present but empty is a
  // fault, unlike one that is absent.
  const Fault faults[] = {
      {"TargetMojikumiClass", "3.5", "invalid IDML document: Mojikumi TargetMojikumiClass must be an in-range integer"},
      {"TargetMojikumiClass", "40000", "invalid IDML document: Mojikumi TargetMojikumiClass must be an in-range integer"},
      {"CompressionPriority", "-32769", "invalid IDML document: Mojikumi CompressionPriority must be an in-range integer"},
      {"Minimum", "wide", "invalid IDML document: Mojikumi row has invalid Minimum"},
      {"Maximum", "inf", "invalid IDML document: Mojikumi row has invalid Maximum"},
      {"SideMojikumiClass", "x", "invalid IDML document: Mojikumi row has invalid SideMojikumiClass"},
      {"SideIsAfterTarget", "True", "invalid IDML document: Mojikumi row has invalid SideIsAfterTarget"},
      {"AkiDoesNotFloat", "", "invalid IDML document: Mojikumi row has invalid AkiDoesNotFloat"},
  };
  for (const Fault& f : faults) {
    const auto got = mojikumi_row(ruby_el({{f.name, f.value}}));
    ASSERT_FALSE(got) << f.name;
    EXPECT_EQ(got.error().text(), f.message);
  }
}

TEST(IdmlTextHelpers, ComposerCjkSettingsAndTabRepairs) {
  using doc::Composer;
  // Spaces and repeated $ID/ prefixes are removed before the name is matched. An empty or unknown
  // name falls back to the paragraph composer, so this reader has no failure result.
  const std::pair<std::string_view, Composer> composers[] = {
      {"$ID/HL Single", Composer::single_line},          {" $ID/$ID/Adobe Paragraph Composer J", Composer::japanese},
      {"HL Single J", Composer::japanese_single_line}, {"Japanese Single", Composer::japanese_single_line},
      {"$ID/HL Composer", Composer::paragraph},          {"", Composer::paragraph},
      {"Optyca", Composer::paragraph},
  };
  for (const auto& [name, composer] : composers) EXPECT_EQ(composer_in(name), composer) << name;

  using doc::TabAlign;
  // The stops come in pairs that differ in one value, so each comparison below tests one kind of
  // change.
  const doc::TabStop a{10, TabAlign::left, "", ""}, b{20, TabAlign::right, ".", ""}, c{30, TabAlign::character, "", ""};
  const doc::TabStop c_filled{30, TabAlign::character, "", "."}, a_centred{10, TabAlign::center, "", ""};
  const doc::TabStop a_led{10, TabAlign::left, "-", ""}, b_on{20, TabAlign::right, ".", ","};
  using Stops = std::vector<doc::TabStop>;
  EXPECT_FALSE(tab_list_repaired(Stops{}, Stops{}));
  // A different order alone is no repair, and neither is a changed alignment or the filling in of
  // a missing character on a character-aligned stop.
  EXPECT_FALSE(tab_list_repaired(Stops{a, b}, Stops{b, a}));
  EXPECT_FALSE(tab_list_repaired(Stops{a}, Stops{a_centred}));
  EXPECT_FALSE(tab_list_repaired(Stops{c}, Stops{c_filled}));
  // A changed leader counts, and so does a character given to a stop that is not
  // character-aligned, or a list that lost stops.
  EXPECT_TRUE(tab_list_repaired(Stops{a}, Stops{a_led}));
  EXPECT_TRUE(tab_list_repaired(Stops{b}, Stops{b_on}));
  EXPECT_TRUE(tab_list_repaired(Stops{a, b}, Stops{a}));
  // The stops are all alike, so only the number of them, 120 against 100, can give the repair
  // away.
  EXPECT_TRUE(tab_list_repaired(Stops(120, a), Stops(100, a)));
}

TEST(IdmlTextHelpers, FeaturesAndConditionsReplaceOnlyWhenStated) {
  doc::CharAttrs a;
  a.set_otf_features({"smcp"}).set_conditions({"Old"});
  // This figure style yields no feature, and Condition/none is not in the map. With nothing to put
  // in their place, the lists already there stay.
  read_otf_features(ruby_el({{"OTFFigureStyle", "Roman"}}), a);
  applied_conditions(ruby_el({{"AppliedConditions", "Condition/none"}}), {{"Condition/a", "A"}}, a);
  EXPECT_EQ(compact(a), R"({"otfFeatures":["smcp"],"conditions":["Old"]})");
  // The new list replaces smcp instead of adding to it. A false OTFLocale is kept as -locl, a
  // feature turned off, and the oversized number for the stylistic sets gives all twenty of them.
  read_otf_features(ruby_el({{"OTFSlashedZero", "true"}, {"OTFLocale", "false"}, {"OTFStylisticSets", "1e12"}}), a);
  // The unknown name is skipped, and the known one alone is enough to replace Old.
  applied_conditions(ruby_el({{"AppliedConditions", "Condition/none Condition/a"}}), {{"Condition/a", "A"}}, a);
  std::string sets;
  for (int i = 1; i <= 20; ++i) sets += fmt::format(",\"ss{:02}\"", i);
  EXPECT_EQ(compact(a), R"({"otfFeatures":["zero","-locl")" + sets + R"(],"conditions":["A"]})");
}

}  // namespace
}  // namespace vt::idml::import
