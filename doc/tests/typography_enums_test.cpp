// The stored forms of the ruby, emphasis-mark and Arabic enumerations, alone and as character
// attributes.

#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/arabic.h"
#include "doc/char_attrs.h"
#include "doc/emphasis_marks.h"
#include "doc/ruby.h"

namespace vt::doc {
namespace {

namespace json = base::json;

// Checks that member i is stored as names[i] and reads back from the name and from a one-key object.
template <class E>
void expect_stored_names(std::initializer_list<std::string_view> names) {
  // The argument only selects the name table by its type; its value plays no part.
  const auto table = enum_names(E{});
  // Compared before the loop, so a member added to the table but not to the list here fails the
  // test, and the casts below stay within the declared members.
  ASSERT_EQ(table.size(), names.size());
  std::size_t i = 0;
  for (const auto name : names) {
    SCOPED_TRACE(name);
    // Relies on members being numbered from 0 without gaps, in the order of the list.
    const E value = static_cast<E>(i++);
    EXPECT_EQ(base::name_of(value), name);
    EXPECT_EQ(json::to_text(value), "\"" + std::string(name) + "\"");
    EXPECT_EQ(json::from_value<E>(json::Value(std::string(name))), value);
    // The object form holds the name as its single key with null as the value, as in {"group":
    // null}.
    EXPECT_EQ(json::from_value<E>(json::Value::object({{std::string(name), nullptr}})), value);
  }
}

// The order inside each list is part of what is tested. Moving a name changes the number it stands
// for: "jis" is fifth, so it must be member 4. A new member needs its name added at the matching
// place.
TEST(TypographyEnumsTest, MembersAreStoredByTheirNamesInDeclaredOrder) {
  expect_stored_names<RubyType>({"group", "perCharacter"});
  expect_stored_names<RubyAlignment>({"left", "center", "right", "fullJustify", "jis", "equalAki", "oneAki"});
  expect_stored_names<RubyPosition>({"aboveRight", "belowLeft"});
  expect_stored_names<RubyOverhang>({"none", "oneRuby", "halfRuby", "oneChar", "halfChar", "noLimit"});
  expect_stored_names<RubyParentSpacing>({"noAdjustment", "bothSides", "aki121", "equalAki", "fullJustify"});
  expect_stored_names<KentenKind>({"sesameDot", "whiteSesameDot", "fisheye", "blackCircle", "smallBlackCircle",
                                   "bullseye", "blackTriangle", "whiteTriangle", "whiteCircle", "smallWhiteCircle",
                                   "custom"});
  expect_stored_names<KentenPosition>({"aboveRight", "belowLeft"});
  expect_stored_names<KentenAlignment>({"center", "start"});
  expect_stored_names<AdornmentOverprint>({"auto", "on", "off"});
  // Because default is a C++ keyword, the member has another name in code, default_direction,
  // while the stored name stays "default".
  expect_stored_names<CharacterDirection>({"default", "leftToRight", "rightToLeft"});
  expect_stored_names<DiacriticPosition>({"default", "openType", "openTypeFromBaseline", "loose", "medium", "tight"});
}

// Names must match exactly, including case, and must belong to the attribute's own enumeration:
// "oneAki" is a ruby alignment but not a ruby parent spacing. Values that are neither a string nor
// an object are refused by kind.
TEST(TypographyEnumsTest, OtherNamesAndOtherKindsAreRefused) {
  struct Case {
    std::string_view attribute;
    std::string_view value;
    std::string_view message;
  };
  // The wording depends on the number of choices: two are joined by "or", three or more follow
  // "one of". A wrong number or boolean is quoted in the message, while an array is only called a
  // sequence.
  const Case cases[] = {
      {"rubyType", R"("Group")", "unknown variant `Group`, expected `group` or `perCharacter`"},
      {"rubyParentSpacing", R"("oneAki")",
       "unknown variant `oneAki`, expected one of `noAdjustment`, `bothSides`, `aki121`, `equalAki`, `fullJustify`"},
      {"rubyOverhangAmount", R"("fullJustify")",
       "unknown variant `fullJustify`, expected one of `none`, `oneRuby`, `halfRuby`, `oneChar`, `halfChar`, "
       "`noLimit`"},
      {"kentenAlignment", R"("left")", "unknown variant `left`, expected `center` or `start`"},
      {"kentenOverprintFill", R"("automatic")", "unknown variant `automatic`, expected one of `auto`, `on`, `off`"},
      {"characterDirection", R"("RightToLeft")",
       "unknown variant `RightToLeft`, expected one of `default`, `leftToRight`, `rightToLeft`"},
      {"diacriticPosition", R"("OpenTypeFromBaseline")",
       "unknown variant `OpenTypeFromBaseline`, expected one of `default`, `openType`, `openTypeFromBaseline`, "
       "`loose`, `medium`, `tight`"},
      {"kentenKind", "3", "invalid type: integer `3`, expected string or map"},
      {"rubyPosition", "true", "invalid type: boolean `true`, expected string or map"},
      {"characterDirection", R"(["rightToLeft"])", "invalid type: sequence, expected string or map"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.attribute) + " " + std::string(c.value));
    const auto value = json::parse(c.value);
    ASSERT_TRUE(value);
    CharAttrs attrs;
    // Gives the record some content first, so that a refused value which cleared the record would
    // be noticed as well as one that was stored.
    attrs.set_kenten(true);
    const CharAttrs before = attrs;
    const auto r = attrs.set_json(c.attribute, *value);
    ASSERT_FALSE(r);
    // The attribute name is put in front of the message, so an error from a record with many
    // attributes tells which one was wrong.
    EXPECT_EQ(r.error().message, std::string(c.attribute) + ": " + std::string(c.message));
    EXPECT_EQ(attrs, before) << "a refused value leaves the record unchanged";
  }
}

TEST(TypographyEnumsTest, SetByKeyAndReadBackThroughTheResolvedRecord) {
  CharAttrs attrs;
  ASSERT_TRUE(attrs.set_json("characterDirection", json::Value("rightToLeft")));
  ASSERT_TRUE(attrs.set_json("diacriticPosition", json::Value("openTypeFromBaseline")));
  ASSERT_TRUE(attrs.set_json("rubyType", json::Value("group")));
  // The name "equalAki" belongs to two enumerations, as member 3 of the parent spacing and member
  // 5 of the alignment. Setting both checks that the attribute key decides which one is meant.
  ASSERT_TRUE(attrs.set_json("rubyParentSpacing", json::Value("equalAki")));
  ASSERT_TRUE(attrs.set_json("rubyAlignment", json::Value("equalAki")));
  ASSERT_TRUE(attrs.set_json("kentenAlignment", json::Value("start")));
  ASSERT_TRUE(attrs.set_json("rubyOverprintStroke", json::Value("off")));

  CharProps p;
  // The defaults are checked before apply, so the values found afterwards must have come from
  // attrs.
  EXPECT_EQ(p.character_direction, CharacterDirection::default_direction);
  EXPECT_TRUE(p.allow_kashidas);
  EXPECT_EQ(p.diacritic_position, DiacriticPosition::default_position);
  EXPECT_EQ(p.diacritic_x_offset, 0.0);
  EXPECT_EQ(p.diacritic_y_offset, 0.0);
  p.apply(attrs);
  // Compares the number itself: "rightToLeft" is third in the declared order, hence 2.
  EXPECT_EQ(static_cast<int>(p.character_direction), 2);
  EXPECT_EQ(p.diacritic_position, DiacriticPosition::open_type_from_baseline);
  EXPECT_EQ(p.ruby_parent_spacing, RubyParentSpacing::equal_aki);
  EXPECT_EQ(p.ruby_alignment, RubyAlignment::equal_aki);
  EXPECT_EQ(p.kenten_alignment, KentenAlignment::start);
  // From here the resolved record is changed directly, giving it values that attrs does not hold
  // before it is stored. The offset -1.25 is exact in binary, so rounding cannot upset the
  // comparison.
  p.allow_kashidas = false;
  p.diacritic_x_offset = -1.25;
  p.kenten_kind = KentenKind::custom;
  p.ruby_overhang_amount = RubyOverhang::half_char;
  p.otf_features = {"-liga", "ss03", "tnum", "onum"};

  const json::Value stored = p.serialize();
  EXPECT_EQ(stored.at("characterDirection"), "rightToLeft");
  EXPECT_EQ(stored.at("diacriticPosition"), "openTypeFromBaseline");
  EXPECT_EQ(stored.at("rubyOverprintStroke"), "off");
  EXPECT_EQ(stored.at("kentenKind"), "custom");
  const auto back = CharProps::deserialize(stored);
  ASSERT_TRUE(back) << back.error().message;
  // Comparing the whole record also covers what was not looked up singly above, such as the
  // offset, the kashida setting and the font features.
  EXPECT_EQ(*back, p);

  // The changes after apply went to p alone, so attrs still holds just the seven values set by
  // key, and it must survive its own round trip.
  const auto over = CharAttrs::deserialize(attrs.to_value(), CharAttrsSource::value_tree);
  ASSERT_TRUE(over) << over.error().message;
  EXPECT_EQ(*over, attrs);
}

}  // namespace
}  // namespace vt::doc
