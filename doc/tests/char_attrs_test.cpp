/*
 * Checks how sparse override records and fully resolved records turn into each other. Merging
 * layers one set of overrides on another, applying writes them into a resolved record, and the
 * delta and common operations go back from resolved records to overrides. Fixed cases come first
 * and pin the defaults, the difference between unset and set to none, and the treatment of NaN.
 * The property tests then state the same relations as laws over random records, which are filled
 * by sweeping all attributes and drawing a value of each one's type.
 */
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "base/json.h"
#include "doc/char_attrs.h"
#include "doc/tests/attr_sweep.h"

namespace vt::doc {
namespace {

// Unequal to itself, which makes visible where the records compare values: a NaN counts as a
// difference even against its own copy.
constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();

// A change to a default has to be made here too. It would also alter how documents resolve
// wherever no override or style sets that attribute.
TEST(CharProps, DefaultRecord) {
  const CharProps p;
  EXPECT_EQ(p.font_family, "Source Serif 4");
  EXPECT_EQ(p.font_style, "Regular");
  EXPECT_EQ(p.size, 12.0);
  EXPECT_EQ(p.leading, Leading::automatic());
  EXPECT_EQ(p.kerning, Kerning::metrics());
  EXPECT_EQ(p.tracking, 0.0);
  EXPECT_EQ(p.h_scale, 1.0);
  EXPECT_EQ(p.v_scale, 1.0);
  EXPECT_EQ(p.fill, "[Black]");
  EXPECT_EQ(p.fill_tint, 1.0f);
  EXPECT_EQ(p.stroke, "[None]");
  EXPECT_EQ(p.stroke_weight, 1.0);
  EXPECT_EQ(p.stroke_tint, 1.0f);
  EXPECT_TRUE(p.ligatures);
  EXPECT_EQ(p.language, "English: USA");
  EXPECT_TRUE(p.otf_features.empty());
  EXPECT_TRUE(p.conditions.empty());
  // CJK and complex-script defaults.
  EXPECT_EQ(p.warichu_lines, 2u);
  EXPECT_EQ(p.warichu_size, 50.0);
  EXPECT_EQ(p.warichu_chars_before_break, 1u);
  EXPECT_EQ(p.warichu_chars_after_break, 1u);
  EXPECT_EQ(p.kenten_kind, KentenKind::sesame_dot);
  EXPECT_EQ(p.kenten_position, KentenPosition::above_right);
  EXPECT_EQ(p.kenten_alignment, KentenAlignment::center);
  EXPECT_EQ(p.shatai_magnification, 0.0);
  EXPECT_EQ(p.shatai_angle, 45.0);
  EXPECT_TRUE(p.shatai_adjust_tsume);
  EXPECT_EQ(p.ruby_type, RubyType::group);
  EXPECT_EQ(p.ruby_alignment, RubyAlignment::jis);
  EXPECT_EQ(p.ruby_parent_spacing, RubyParentSpacing::aki_121);
  EXPECT_EQ(p.ruby_overhang_amount, RubyOverhang::one_ruby);
  EXPECT_TRUE(p.ruby_open_type_pro);
  EXPECT_TRUE(p.ruby_auto_align);
  EXPECT_TRUE(p.ruby_auto_tcy_auto_scale);
  EXPECT_EQ(p.ruby_scaling_min, 0.66);
  EXPECT_TRUE(p.allow_kashidas);
  EXPECT_EQ(p.digits, Digits::default_digits);
  EXPECT_EQ(p.character_direction, CharacterDirection::default_direction);
  EXPECT_EQ(p.diacritic_position, DiacriticPosition::default_position);

  // Every optional number is none and every other text empty.
  int optional_numbers = 0;
  // The sweep calls the lambda once per attribute with a reference typed by its value, so the
  // branches are chosen at compile time and attributes of other types pass through unchecked.
  sweep_char_attrs([&]<class T>(const CharAttrRef<T>& ref) {
    const CharAttr A = ref.attr;
    const auto& v = p.*ref.member;
    if constexpr (std::is_same_v<T, OptNumber> || std::is_same_v<T, OptSingle>) {
      ++optional_numbers;
      EXPECT_FALSE(v.has_value()) << key_of(A);
    } else if constexpr (std::is_same_v<T, std::string>) {
      // These five texts have a non-empty default. Comparing emptiness with !named checks both
      // directions: the five must hold text and every other string must be empty.
      const bool named = A == CharAttr::font_family || A == CharAttr::font_style || A == CharAttr::fill ||
                         A == CharAttr::stroke || A == CharAttr::language;
      EXPECT_EQ(v.empty(), !named) << key_of(A);
    }
  });
  // Counts optional numbers of both precisions. Adding or removing such an attribute has to change
  // this number, and the count also shows that the sweep really reached them.
  EXPECT_EQ(optional_numbers, 14);
}

// A getter returns a null pointer for an unset slot and otherwise a pointer to the value, which
// may itself be none. The setters run in a different order from the expected keys, because keys()
// follows declaration order and not insertion order.
TEST(CharAttrs, SlotsHoldThreeStatesAndStayInOrder) {
  CharAttrs a;
  EXPECT_TRUE(a.is_empty());
  a.set_xml_tag("p").set_font_family("Inter").set_underline_weight(std::nullopt);
  EXPECT_EQ(a.keys(), (std::vector<std::string_view>{"font_family", "underline_weight", "xml_tag"}));
  EXPECT_EQ(a.count(), 3u);
  ASSERT_NE(a.underline_weight(), nullptr);
  EXPECT_FALSE(a.underline_weight()->has_value());  // set to none, not unset
  EXPECT_EQ(a.underline_offset(), nullptr);
  a.set_underline_weight(0.5);
  EXPECT_EQ(*a.underline_weight(), OptNumber(0.5));
  a.clear(CharAttr::font_family);
  a.clear(CharAttr::size);  // unset already
  EXPECT_EQ(a.keys(), (std::vector<std::string_view>{"underline_weight", "xml_tag"}));
  EXPECT_EQ(*a.xml_tag(), "p");

  // A copy is independent of its original.
  CharAttrs b = a;
  // Changing the copy must not reach the original through shared storage, so a still reads "p".
  b.set_xml_tag("q");
  EXPECT_EQ(*a.xml_tag(), "p");
}

TEST(CharAttrs, EqualityIsExactAndStateAware) {
  EXPECT_NE(CharAttrs().set_size(12.0), CharAttrs());  // set to the default is still set
  EXPECT_NE(CharAttrs().set_underline_weight(std::nullopt), CharAttrs());
  EXPECT_NE(CharAttrs().set_underline_weight(std::nullopt), CharAttrs().set_underline_weight(0.0));
  // Numbers compare as floating-point values and not by their bits: the two zeros are equal, while
  // two identical NaNs are not.
  EXPECT_EQ(CharAttrs().set_size(-0.0), CharAttrs().set_size(0.0));
  EXPECT_NE(CharAttrs().set_size(k_nan), CharAttrs().set_size(k_nan));
  EXPECT_NE(CharAttrs().set_kerning(Kerning::manual(0.0)), CharAttrs().set_kerning(Kerning::none()));
  EXPECT_EQ(CharAttrs().set_leading(Leading::automatic()), CharAttrs().set_leading(Leading::automatic()));
  EXPECT_NE(CharAttrs().set_otf_features({"a", "b"}), CharAttrs().set_otf_features({"b", "a"}));
  EXPECT_NE(CharAttrs().set_fill("Red"), CharAttrs().set_fill("red"));

  CharProps p;
  p.tracking = k_nan;
  // One NaN member is enough to make a whole record unequal to itself. The generators further down
  // avoid NaN because their laws rest on equality.
  EXPECT_NE(p, p);
}

TEST(CharAttrs, MergeAndApplyReplaceWhole) {
  CharAttrs base;
  base.set_otf_features({"liga", "ss01", "onum"}).set_underline_weight(2.0).set_size(10.0);
  CharAttrs over;
  over.set_otf_features({"-kern"}).set_underline_weight(std::nullopt);

  CharAttrs merged = base;
  merged.merge(over);
  EXPECT_EQ(*merged.otf_features(), Texts{"-kern"});
  EXPECT_EQ(*merged.underline_weight(), std::nullopt);
  EXPECT_EQ(*merged.size(), 10.0);
  merged.merge(CharAttrs());
  // The features, the underline weight and the size remain; merging an empty record takes nothing
  // away.
  EXPECT_EQ(merged.count(), 3u);

  CharProps p;
  p.apply(base);
  EXPECT_EQ(p.underline_weight, OptNumber(2.0));
  p.apply(over);
  EXPECT_EQ(p.otf_features, Texts{"-kern"});
  EXPECT_EQ(p.underline_weight, std::nullopt);
  EXPECT_EQ(p.size, 10.0);
  const CharProps before = p;
  p.apply(CharAttrs());
  EXPECT_EQ(p, before);
}

TEST(CharAttrs, RetainDifferencesAndDelta) {
  CharProps styled;
  styled.size = 14.0;
  styled.underline_weight = std::nullopt;

  CharAttrs run;
  // Against the styled record, size 14.0 and the underline weight of none are repeats and go. The
  // fill differs from the default [Black] and stays, as does the NaN tracking.
  run.set_size(14.0).set_fill("Red").set_underline_weight(std::nullopt).set_tracking(k_nan);
  run.retain_differences(styled);
  // Overrides repeating the styles disappear; NaN never equals, so it stays.
  EXPECT_EQ(run.keys(), (std::vector<std::string_view>{"tracking", "fill"}));

  CharProps weighted = styled;
  weighted.underline_weight = 1.0;
  CharAttrs none_weight;
  none_weight.set_underline_weight(std::nullopt);
  none_weight.retain_differences(weighted);
  // None against 1.0 is a real difference, so the override has to stay; dropping it would let the
  // weight of 1.0 show through.
  EXPECT_EQ(none_weight.count(), 1u);

  EXPECT_TRUE(CharProps::delta(styled, styled).is_empty());
  // The second argument supplies the values, so the result is what has to be applied to the first
  // to reach the second.
  const CharAttrs d = CharProps::delta(CharProps(), styled);
  EXPECT_EQ(d.keys(), std::vector<std::string_view>{"size"});
  EXPECT_EQ(*d.size(), 14.0);

  CharProps two;
  two.otf_features = {"a", "b"};
  CharProps swapped;
  swapped.otf_features = {"b", "a"};
  EXPECT_EQ(*CharProps::delta(two, swapped).otf_features(), (Texts{"b", "a"}));

  CharProps nan;
  nan.tracking = k_nan;
  // Even between a record and itself a NaN is reported, so an empty delta cannot be expected where
  // one is present.
  EXPECT_EQ(CharProps::delta(nan, nan).keys(), std::vector<std::string_view>{"tracking"});
  const CharProps auto_weight;
  // Going from 1.0 to no weight yields an override set to none. Leaving the slot unset would lose
  // the change when the delta is applied.
  EXPECT_EQ(*CharProps::delta(weighted, auto_weight).underline_weight(), std::nullopt);
}

TEST(CharAttrs, CommonValues) {
  // With no records there is nothing to share, so the result is empty and not the full set of
  // defaults.
  EXPECT_TRUE(CharProps::common({}).is_empty());

  CharProps p;
  p.tracking = k_nan;
  const CharProps one[] = {p};
  const CharAttrs all = CharProps::common(one);
  // A single record gives all its values, NaN included, so it cannot have been compared with
  // itself on the way.
  EXPECT_EQ(all.count(), k_char_attr_count);
  EXPECT_EQ(*all.underline_weight(), std::nullopt);
  CharProps q;
  q.size = 99.0;
  q.apply(all);
  // The shared set also carries values that equal the defaults, so applying it brings 99.0 back to
  // 12.0.
  EXPECT_EQ(q.size, 12.0);
  EXPECT_TRUE(std::isnan(q.tracking));

  CharProps r;
  r.size = 9.0;
  const CharProps two[] = {p, r};
  const CharAttrs shared = CharProps::common(two);
  // Two attributes drop out: size is 12.0 against 9.0, and tracking is NaN against 0.0.
  EXPECT_EQ(shared.count(), k_char_attr_count - 2);
  EXPECT_FALSE(shared.has(CharAttr::size));
  EXPECT_FALSE(shared.has(CharAttr::tracking));
}

// [SECTION] Properties over arbitrary records

template <class T>
rc::Gen<T> gen_value();

rc::Gen<std::string> gen_text() {
  // The upper bound is exclusive, so characters run from 1 to 126. That leaves out the null
  // character but keeps quotes, backslashes and control characters, which the JSON writer has to
  // escape.
  return rc::gen::container<std::string>(rc::gen::inRange<char>(1, 127));
}
template <>
rc::Gen<std::string> gen_value() {
  return gen_text();
}
template <>
rc::Gen<double> gen_value() {
  // Infinity and NaN become 0.5. JSON has no literal for either, and a NaN would break every law
  // that compares records.
  return rc::gen::map(rc::gen::arbitrary<double>(), [](double d) { return std::isfinite(d) ? d : 0.5; });
}
template <>
rc::Gen<float> gen_value() {
  return rc::gen::map(rc::gen::arbitrary<float>(), [](float f) { return std::isfinite(f) ? f : 0.25f; });
}
template <>
rc::Gen<OptNumber> gen_value() {
  // Choosing between two generators gives none about half the time, so the set-to-none state turns
  // up often.
  return rc::gen::oneOf(rc::gen::just(OptNumber()), rc::gen::map(gen_value<double>(), [](double d) { return OptNumber(d); }));
}
template <>
rc::Gen<OptSingle> gen_value() {
  return rc::gen::oneOf(rc::gen::just(OptSingle()), rc::gen::map(gen_value<float>(), [](float f) { return OptSingle(f); }));
}
template <>
rc::Gen<std::uint32_t> gen_value() {
  return rc::gen::arbitrary<std::uint32_t>();
}
template <>
rc::Gen<bool> gen_value() {
  return rc::gen::arbitrary<bool>();
}
template <>
rc::Gen<Texts> gen_value() {
  return rc::gen::container<Texts>(gen_text());
}
template <>
rc::Gen<Leading> gen_value() {
  return rc::gen::oneOf(rc::gen::just(Leading::automatic()), rc::gen::map(gen_value<double>(), &Leading::points));
}
template <>
rc::Gen<Kerning> gen_value() {
  return rc::gen::oneOf(rc::gen::element(Kerning::metrics(), Kerning::optical(), Kerning::none()),
                        rc::gen::map(gen_value<double>(), &Kerning::manual));
}
// One generator serves every enumeration: a position among its names, chosen as uniformly as
// elementOf over the values would choose, so the generator machinery compiles once, not per type.
template <class E>
  requires base::NamedEnum<E>
E pick_enum() {
  const auto names = enum_names(E{});
  std::vector<std::size_t> at(std::size(names));
  std::iota(at.begin(), at.end(), std::size_t{0});
  // Dereferencing a generator draws from the running property, so this and the helpers built on it
  // work only inside one.
  return names[*rc::gen::elementOf(at)].value;
}

template <class T>
T pick() {
  // Enumerations have no gen_value specialization and have to take this branch; a new
  // non-enumeration value type needs a specialization above.
  if constexpr (std::is_enum_v<T>)
    return pick_enum<T>();
  else
    return *gen_value<T>();
}

/// An override record with about a quarter of the attributes set, none of them to NaN.
CharAttrs any_attrs() {
  CharAttrs a;
  sweep_char_attrs([&]<class T>(const CharAttrRef<T>& ref) {
    if (*rc::gen::inRange(0, 4) == 0) ref.set(a, pick<T>());
  });
  return a;
}

CharProps any_props() {
  CharProps p;
  sweep_char_attrs([&]<class T>(const CharAttrRef<T>& ref) {
    // About a third of the members are redrawn and the rest keep their defaults. Two such records
    // therefore agree in some places and differ in others, which gives the delta law both cases.
    if (*rc::gen::inRange(0, 3) == 0) p.*ref.member = pick<T>();
  });
  return p;
}

// Lets layers be combined in any grouping: merging b and c first and then onto a has to equal
// merging them one at a time. The order of the layers still matters.
RC_GTEST_PROP(CharAttrsAlgebra, MergeIsAssociative, ()) {
  const CharAttrs a = any_attrs(), b = any_attrs(), c = any_attrs();
  CharAttrs left = a;
  left.merge(b);
  left.merge(c);
  CharAttrs bc = b;
  bc.merge(c);
  CharAttrs right = a;
  right.merge(bc);
  RC_ASSERT(left == right);
  RC_ASSERT(left.count() == left.keys().size());
}

// Allows a stack of overrides to be merged once and applied once, with the same result as applying
// each layer in order.
RC_GTEST_PROP(CharAttrsAlgebra, ApplyingAMergeEqualsApplyingInTurn, ()) {
  const CharAttrs a = any_attrs(), b = any_attrs();
  const CharProps r = any_props();
  CharAttrs ab = a;
  ab.merge(b);
  CharProps once = r;
  once.apply(ab);
  CharProps twice = r;
  twice.apply(a);
  twice.apply(b);
  RC_ASSERT(once == twice);
}

RC_GTEST_PROP(CharAttrsAlgebra, ResolvingNothingGivesTheDefaults, ()) {
  CharProps p;
  p.apply(CharAttrs());
  RC_ASSERT(p == CharProps());
}

// The delta omits members on which the records agree, so the law holds only because base already
// has those. A second delta confirms that nothing is left to change.
RC_GTEST_PROP(CharAttrsAlgebra, DeltaThenApplyRestores, ()) {
  const CharProps base = any_props(), other = any_props();
  const CharAttrs d = CharProps::delta(base, other);
  CharProps restored = base;
  restored.apply(d);
  RC_ASSERT(restored == other);
  RC_ASSERT(CharProps::delta(other, restored).is_empty());
}

// After the apply, r holds the value of every override in a, whatever it held before, so each
// override is a repeat and has to be dropped.
RC_GTEST_PROP(CharAttrsAlgebra, RetainingAgainstTheOwnResolutionEmpties, ()) {
  CharAttrs a = any_attrs();
  CharProps r = any_props();
  r.apply(a);
  a.retain_differences(r);
  RC_ASSERT(a.is_empty());
}

RC_GTEST_PROP(CharAttrsAlgebra, StoredFormsRoundTrip, ()) {
  const CharAttrs a = any_attrs();
  for (const auto style : {base::json::Style::pretty, base::json::Style::compact}) {
    // Goes through text, so escaping and number formatting are covered as well; the check through
    // to_value below tests the value form alone. Numbers have to be written with enough digits to
    // read back exactly.
    auto back = base::json::read_text<CharAttrs>(base::json::to_text(a, style));
    RC_ASSERT(back.has_value());
    RC_ASSERT(*back == a);
  }
  auto from_value = CharAttrs::deserialize(a.to_value());
  RC_ASSERT(from_value.has_value());
  RC_ASSERT(*from_value == a);

  const CharProps p = any_props();
  // The resolved record has a stored form of its own, and its optional members have to come back
  // as none where they were none.
  auto props = CharProps::deserialize(p.serialize());
  RC_ASSERT(props.has_value());
  RC_ASSERT(*props == p);
}

}  // namespace
}  // namespace vt::doc
