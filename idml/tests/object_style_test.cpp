/*
 * Checks how an importer resolves object styles: the chain of styles behind an item, the values an
 * item takes from that chain, the merging of settings elements, and the reading of effects and
 * corners out of them. Styles are put straight into the importer's `object_styles` map, and items
 * built in memory point at them through `AppliedObjectStyle`, so no package is opened. Each test
 * fills its own importer, and styles have to be in the map before the lookup that depends on them.
 * The later tests call the merging and reading functions directly, with elements small enough to
 * work out the expected result by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "idml/import/importer.h"
#include "idml/import/object_style.h"
#include "idml/xml/write.h"

namespace vt::idml::import {
namespace {

using xml::El;

// Writes `self` both into the element and as the map key, so the two cannot disagree. The based-on
// reference goes in as a typed child of `Properties`, not as an attribute. Adding an id a second
// time replaces the earlier style.
void add_style(Importer& im, const std::string& self, std::optional<std::string> based_on, El style = El::make("ObjectStyle")) {
  style.set("Self", self);
  if (based_on) style.push(El::make("Properties").child(El::make("BasedOn").attr("type", "object").text(*based_on)));
  im.object_styles.insert_or_assign(self, std::move(style));
}

// Reduces a chain to its ids in order, nearest style first. An element without `Self` shows up as
// "?", so it fails the comparison and does not shorten the list.
std::vector<std::string> selves(const std::vector<const El*>& chain) {
  std::vector<std::string> out;
  for (const El* e : chain) out.emplace_back(e->get("Self").value_or("?"));
  return out;
}

TEST(IdmlObjectStyles, ChainsOfBasesBoundedAndEndingInNone) {
  Importer im({}, {});
  // The item names a style, but the map is empty: an unknown id gives an empty chain, not an
  // error.
  EXPECT_TRUE(im.object_style_chain(El::make("Rectangle").attr("AppliedObjectStyle", "ObjectStyle/A")).empty())
      << "no styles defined";
  // s0 based on s1 … s17 based on nothing: 18 styles in a row.
  for (int i = 0; i < 18; ++i)
    add_style(im, fmt::format("ObjectStyle/s{}", i), i < 17 ? std::optional(fmt::format("ObjectStyle/s{}", i + 1)) : std::nullopt);
  // The style asked for counts towards the bound of 16. From s1 the row is s1 to s17, 17 styles,
  // so the last is dropped; from s2 it is exactly 16; from s3 it is 15 and ends because s17 has no
  // base.
  EXPECT_EQ(im.object_style_bases("ObjectStyle/s1").size(), 16u) << "17 in the chain, 16 kept";
  EXPECT_EQ(im.object_style_bases("ObjectStyle/s2").size(), 16u) << "exactly 16";
  EXPECT_EQ(im.object_style_bases("ObjectStyle/s3").size(), 15u);
  // A cycle, a bare based-on name escaped into an id, and [None] last.
  add_style(im, "ObjectStyle/a", "ObjectStyle/b");
  // With a based on b and b on a, the walk has to stop at the first id it has already seen. The
  // chain from a is therefore a, b, and not 16 alternating entries.
  add_style(im, "ObjectStyle/b", "ObjectStyle/a");
  // The base is given as a name with blanks around it, not as an id. To reach the style added next
  // it must be trimmed, have its colon written as %3a and get the "ObjectStyle/" prefix.
  add_style(im, "ObjectStyle/Heads%3aBox", " Frames:Plain ");
  add_style(im, "ObjectStyle/Frames%3aPlain", std::nullopt);
  // Added only now, after the counts above. From here on each chain ends in this style, even when
  // no style in the chain is based on it.
  add_style(im, "ObjectStyle/$ID/[None]", std::nullopt);
  EXPECT_EQ(selves(im.object_style_chain(El::make("Oval").attr("AppliedObjectStyle", "ObjectStyle/a"))),
            (std::vector<std::string>{"ObjectStyle/a", "ObjectStyle/b", "ObjectStyle/$ID/[None]"}));
  EXPECT_EQ(selves(im.object_style_chain(El::make("Oval").attr("AppliedObjectStyle", "ObjectStyle/Heads%3aBox"))),
            (std::vector<std::string>{"ObjectStyle/Heads%3aBox", "ObjectStyle/Frames%3aPlain", "ObjectStyle/$ID/[None]"}));
  // The bound applies to the based-on walk alone: s0 to s15 make 16, and [None] is appended after
  // them to give 17.
  EXPECT_EQ(im.object_style_chain(El::make("Oval").attr("AppliedObjectStyle", "ObjectStyle/s0")).size(), 17u)
      << "[None] after a full chain";
  EXPECT_EQ(selves(im.object_style_chain(El::make("Oval").attr("AppliedObjectStyle", "ObjectStyle/$ID/[None]"))),
            (std::vector<std::string>{"ObjectStyle/$ID/[None]"})) << "never twice";
  // An item with no `AppliedObjectStyle` still falls back to [None].
  EXPECT_EQ(selves(im.object_style_chain(El::make("Oval"))), (std::vector<std::string>{"ObjectStyle/$ID/[None]"}));
}

TEST(IdmlObjectStyles, AttributesAndStrokesFromTheItemThenItsStyles) {
  Importer im({}, {});
  // Holds values that `top` does not set, so they can only arrive through the based-on step, plus
  // two numbers that must not be taken as they stand: an infinite miter limit and a negative gap
  // tint.
  add_style(im, "ObjectStyle/base", std::nullopt,
            El::make("ObjectStyle").attr("StrokeWeight", "3").attr("StrokeColor", "Color/Black").attr("EndCap", "RoundEndCap")
                .attr("MiterLimit", "inf").attr("GapTint", "-5"));
  add_style(im, "ObjectStyle/top", "ObjectStyle/base", El::make("ObjectStyle").attr("StrokeWeight", "2"));
  const El item = El::make("Rectangle").attr("AppliedObjectStyle", "ObjectStyle/top").attr("StrokeTint", "40")
                      .attr("OverprintStroke", "true").attr("FillColor", "Color/Paper");
  // The lookup order is item, then applied style, then its bases. The weight 2 in `top` hides the
  // 3 in `base`, `EndCap` is found one step further on, and `FillColor` comes from the item
  // itself.
  EXPECT_EQ(im.attr_or_style(item, "StrokeWeight"), "2") << "the nearer style wins";
  EXPECT_EQ(im.attr_or_style(item, "EndCap"), "RoundEndCap");
  EXPECT_EQ(im.attr_or_style(item, "FillColor"), "Color/Paper");
  // Neither the item nor a style in its chain sets this, so the caller gets an empty optional and
  // can tell "not set" from an empty value.
  EXPECT_EQ(im.attr_or_style(item, "StrokeType"), std::nullopt);

  // With `true` the stroke is put together from three places: weight from `top`, colour and cap
  // from `base`, tint and overprint from the item. Tints are percentages in the attributes and
  // fractions in the result, so 40 becomes 0.4.
  const doc::Stroke styled = im.stroke_from(item, true);
  EXPECT_EQ(styled.swatch, "[Black]");
  EXPECT_EQ(styled.weight, 2);
  EXPECT_FLOAT_EQ(styled.tint, 0.4f);
  EXPECT_EQ(styled.cap, doc::Cap::round);
  EXPECT_EQ(styled.miter_limit, doc::Stroke::none().miter_limit) << "a non-finite number is not taken";
  EXPECT_FLOAT_EQ(styled.gap_tint, 1.0f) << "a negative tint is full";
  EXPECT_TRUE(styled.overprint);
  EXPECT_FALSE(styled.gap_overprint);

  // With `false` the chain is not consulted, although the item still names a style. Weight, swatch
  // and cap stay those of `Stroke::none()`, and just the two stroke attributes on the item change.
  const doc::Stroke own = im.stroke_from(item, false);
  EXPECT_EQ(own, [] {
    doc::Stroke s = doc::Stroke::none();
    s.tint = 0.4f;
    s.overprint = true;
    return s;
  }()) << "without the styles only the item's attributes count";
}

// Comparing serialised text covers attributes, children and text in one expectation, and a
// mismatch prints both trees.
std::string xml_of(const El& e) { return xml::document(e); }

TEST(IdmlObjectStyles, OverlayMergesAttributesPropertiesTextAndChildrenByPosition) {
  // The names A and C are chosen to collide across the two forms a setting can take: here A is
  // both an attribute and a property, and C is an attribute that `other` gives as a property.
  El base = El::make("S")
                .attr("A", "1")
                .attr("B", "2")
                .attr("C", "3")
                .child(El::make("Properties").child(El::make("A").text("p")).child(El::make("D").text("d")))
                .child(El::make("K").attr("n", "1"))
                .child(El::make("K").attr("n", "2"))
                .text("old");
  const El other = El::make("S")
                       .attr("A", "9")
                       .child(El::make("Properties").child(El::make("C").text("c")))
                       .child(El::make("K").attr("m", "x"))
                       .child(El::make("K").attr("m", "y"))
                       .child(El::make("K").attr("m", "z"))
                       .text("new");
  overlay(base, other);
  // A setting given in one form removes the base's value in the other form. Attribute A="9" drops
  // property A, and property C drops attribute C="3"; otherwise the stale value could still be
  // read. B and D have no counterpart and stay. The K children pair up by position, first with
  // first and second with second, and the third, having no partner, is appended.
  EXPECT_EQ(xml_of(base), xml_of(El::make("S")
                                     .attr("A", "9")
                                     .attr("B", "2")
                                     .child(El::make("Properties").child(El::make("D").text("d")).child(El::make("C").text("c")))
                                     .child(El::make("K").attr("n", "1").attr("m", "x"))
                                     .child(El::make("K").attr("n", "2").attr("m", "y"))
                                     .child(El::make("K").attr("m", "z"))
                                     .text("new")));
  // White space alone keeps the base's text.
  El kept = El::make("T").text("mine");
  overlay(kept, El::make("T").text("  "));
  EXPECT_EQ(xml_of(kept), xml_of(El::make("T").text("mine")));
  // Past 32 levels the other element replaces the base.
  El deep = El::make("X").attr("a", "1");
  // The third argument is the depth to start from, so the limit can be reached without building a
  // tree that deep. One past it, attribute a is lost because nothing is merged any more.
  overlay(deep, El::make("X").attr("b", "2"), k_max_overlay_depth + 1);
  EXPECT_EQ(xml_of(deep), xml_of(El::make("X").attr("b", "2")));
  El at_limit = El::make("X").attr("a", "1");
  // The limit itself still merges, so both attributes survive.
  overlay(at_limit, El::make("X").attr("b", "2"), k_max_overlay_depth);
  EXPECT_EQ(xml_of(at_limit), xml_of(El::make("X").attr("a", "1").attr("b", "2")));
}

TEST(IdmlObjectStyles, MergedSettingsDropWhatTheCategorySwitchesOff) {
  EXPECT_EQ(effect_flag("DropShadowSetting"), "EnableDropShadow");
  EXPECT_EQ(effect_flag("BlendingSetting"), "EnableTransparency");
  // A child that is no effect has no switch, so no category setting can remove it.
  EXPECT_EQ(effect_flag("Properties"), std::nullopt);
  // The values fit atan2(y, -x) in degrees, brought into 0 to 360: (5, 5) gives atan2(5, -5) =
  // 135, and (0, -5) gives -90, which becomes 270. A zero offset has no direction and gets 135.
  EXPECT_DOUBLE_EQ(names_angle(0, 0), 135);
  EXPECT_DOUBLE_EQ(names_angle(5, 5), 135);
  EXPECT_DOUBLE_EQ(names_angle(-5, 0), 0);
  EXPECT_DOUBLE_EQ(names_angle(0, -5), 270);

  // The opacity acts as a marker: each layer uses a different one, so the merged element shows
  // which layer won.
  const auto transparency = [](std::string_view opacity, bool shadow) {
    El t = El::make("TransparencySetting").child(El::make("BlendingSetting").attr("Opacity", opacity));
    if (shadow) t.push(El::make("DropShadowSetting").attr("Mode", "Drop"));
    return t;
  };
  // An empty switch means the attribute is left out, which is a different case from "false".
  struct Case {
    const char* name;
    std::optional<std::string> base_switch, top_switch;
    bool item_shadow;
    bool want_shadow;
  };
  const std::vector<Case> cases = {
      {"enabled in no style", std::nullopt, std::nullopt, false, true},
      {"switched off in the base", "false", std::nullopt, false, false},
      {"switched on nearer", "false", "true", false, true},
      {"switched off nearer", "true", "false", false, false},
      {"the item's own is not filtered", "false", "false", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Importer im({}, {});
    // Builds a style with the effect settings and, beside them, the category element that holds
    // the switch. The category element is there even when it carries no switch.
    const auto style = [&](std::optional<std::string> on, std::string_view opacity, bool shadow) {
      El s = El::make("ObjectStyle").child(transparency(opacity, shadow));
      El category = El::make("ObjectStyleObjectEffectsCategorySettings");
      if (on) category.set("EnableDropShadow", *on);
      s.push(std::move(category));
      return s;
    };
    // The shadow sits in the base and never in `top`. Whether it survives thus depends on the
    // nearest switch that is set, or on the item bringing a shadow of its own.
    add_style(im, "ObjectStyle/base", std::nullopt, style(c.base_switch, "40", true));
    add_style(im, "ObjectStyle/top", "ObjectStyle/base", style(c.top_switch, "60", false));
    El item = El::make("Rectangle").attr("AppliedObjectStyle", "ObjectStyle/top");
    if (c.item_shadow) item.push(transparency("80", true));
    const auto merged = im.with_style(item, "TransparencySetting");
    ASSERT_TRUE(merged);
    // 80 comes from the item and 60 from `top`. The base's 40 must never show, since `top` always
    // sets an opacity.
    EXPECT_EQ(merged->find("BlendingSetting")->get("Opacity"), c.item_shadow ? "80" : "60") << xml_of(*merged);
    EXPECT_EQ(merged->find("DropShadowSetting") != nullptr, c.want_shadow) << xml_of(*merged);
    // Another item on the same style takes the same merge.
    const auto again = im.with_style(El::make("Oval").attr("AppliedObjectStyle", "ObjectStyle/top"), "TransparencySetting");
    ASSERT_TRUE(again);
    // Must be 60 even after the case where the first item brought 80: an item's own settings must
    // not leak into what the style gives to other items.
    EXPECT_EQ(again->find("BlendingSetting")->get("Opacity"), "60");
  }
  Importer none({}, {});
  // With neither an own element nor a style that has one, the result is empty, not an element
  // without attributes.
  EXPECT_FALSE(none.with_style(El::make("Rectangle"), "TextWrapPreference"));
  const auto own = none.with_style(El::make("Rectangle").child(El::make("TextWrapPreference").attr("TextWrapMode", "None")),
                                   "TextWrapPreference");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->get("TextWrapMode"), "None");
}

TEST(IdmlObjectStyles, EffectsOfASettingsElement) {
  Importer im({}, {});
  // Stands for effects already gathered. The odd size and the inner shadow show afterwards what
  // was kept and what was overwritten.
  doc::Effects before;
  before.drop_shadow.size = 99;
  before.inner_shadow.on = true;
  // A setting whose mode is None leaves the incoming value alone, down to the shadow size of 99.
  const doc::Effects none = im.effects_in(
      El::make("TransparencySetting").child(El::make("DropShadowSetting").attr("Mode", "None")).child(
          El::make("FeatherSetting").attr("Mode", "None")),
      before);
  EXPECT_EQ(none, before);

  const doc::Effects got = im.effects_in(
      El::make("TransparencySetting")
          .child(El::make("DropShadowSetting").attr("Mode", "Drop").attr("EffectColor", "Color/u404").attr("Opacity", "50"))
          .child(El::make("FeatherSetting").attr("Mode", "Standard").attr("ChokeAmount", "140"))
          .child(El::make("DirectionalFeatherSetting").attr("Applied", "true").attr("TopWidth", "-3").attr("RightWidth", "4"))
          .child(El::make("GradientFeatherSetting")
                     .attr("Applied", "true")
                     .attr("Angle", "90")
                     .attr("GradientStart", "10 20")
                     .attr("Length", "100")
                     .child(El::make("OpacityGradientStop").attr("Location", "80").attr("Opacity", "0"))
                     .child(El::make("OpacityGradientStop").attr("Location", "20").attr("Opacity", "150"))
                     .child(El::make("OpacityGradientStop").attr("Location", "nan").attr("Opacity", "5"))),
      before);
  EXPECT_TRUE(got.drop_shadow.on);
  EXPECT_FALSE(got.drop_shadow.global_light);
  // No offsets are given, so both default to 4.95. The distance is the length of that diagonal,
  // about 7.0, and equal offsets give the angle 135.
  EXPECT_NEAR(got.drop_shadow.distance, 4.95 * std::sqrt(2.0), 1e-12);
  EXPECT_DOUBLE_EQ(got.drop_shadow.angle, 135);
  EXPECT_EQ(got.drop_shadow.color, "[Black]") << "an unresolved colour keeps the default";
  EXPECT_FLOAT_EQ(got.drop_shadow.opacity, 0.5f);
  // The 99 passed in is gone. An applied shadow starts from a default `DropShadow` and does not
  // patch the incoming one.
  EXPECT_EQ(got.drop_shadow.size, doc::DropShadow{}.size) << "the whole shadow is replaced";
  // No width is given in the element, so the feather takes its default of 9. The choke of 140 is
  // clamped to 100.
  EXPECT_EQ(got.feather, 9);
  EXPECT_EQ(got.feather_options.choke, 100);
  EXPECT_EQ(got.feather_options.corners, doc::FeatherCorners::diffused);
  EXPECT_TRUE(got.directional_feather.on);
  // The negative top width becomes 0, and the right width lands in the last slot of the array.
  EXPECT_EQ(got.directional_feather.widths, (std::array<double, 4>{0, 0, 0, 4}));
  EXPECT_TRUE(got.inner_shadow.on) << "not read: kept";
  const doc::GradientFeather& g = got.gradient_feather;
  EXPECT_TRUE(g.on);
  EXPECT_FALSE(g.radial);
  // The stop at 20 % comes second in the element but first in the gradient, with its 150 % clamped
  // to 1. The stop whose location is not a number is dropped and disturbs neither end.
  EXPECT_FLOAT_EQ(g.start, 1.0f) << "sorted by location; the opacity clamped";
  EXPECT_FLOAT_EQ(g.end, 0.0f);
  ASSERT_TRUE(g.vector);
  // Up the page from (10, 20) over 100 points, between the stops at 20 % and 80 %.
  EXPECT_NEAR((*g.vector)[0], 10, 1e-9);
  EXPECT_NEAR((*g.vector)[1], 0, 1e-9);
  EXPECT_NEAR((*g.vector)[2], 10, 1e-9);
  // The y axis points down, so an angle of 90 makes y smaller: the 20 % stop lies at 20 - 20 = 0
  // and the 80 % stop at 20 - 80 = -60.
  EXPECT_NEAR((*g.vector)[3], -60, 1e-9);

  // Without stops the gradient runs from full opacity to none.
  const doc::GradientFeather radial = gradient_feather_in(
      El::make("GradientFeatherSetting").attr("Type", "Radial").attr("GradientStart", "0 0").attr("Length", "0"));
  EXPECT_TRUE(radial.radial);
  EXPECT_FALSE(radial.vector) << "no positive length";
  EXPECT_FLOAT_EQ(radial.start, 1.0f);
  EXPECT_FLOAT_EQ(radial.end, 0.0f);
  // Three numbers are not a point, so there is no vector even though the length is positive.
  EXPECT_FALSE(gradient_feather_in(El::make("G").attr("GradientStart", "0 0 0").attr("Length", "5")).vector);
}

TEST(IdmlObjectStyles, ParagraphBorderAndShadingCorners) {
  using geom::Corner;
  using geom::CornerShape;
  EXPECT_FALSE(corners(El::make("ParagraphStyle"), "ParagraphBorder")) << "no corner value at all";
  EXPECT_FALSE(corners(El::make("ParagraphStyle").attr("ParagraphBorderTopLeftCornerRadius", "x"), "ParagraphBorder"))
      << "a radius that is no number";
  EXPECT_FALSE(corners(El::make("ParagraphStyle").attr("ParagraphShadingTopLeftCornerRadius", "6"), "ParagraphBorder"))
      << "the other prefix";
  // One usable value is enough to yield all four corners; those not mentioned get radius 12 and no
  // shape.
  EXPECT_EQ(corners(El::make("ParagraphStyle").attr("ParagraphBorderTopLeftCornerRadius", "6"), "ParagraphBorder"),
            (std::array<Corner, 4>{Corner{CornerShape::none, 6}, {CornerShape::none, 12}, {CornerShape::none, 12}, {CornerShape::none, 12}}));
  // Index 3 is the bottom left corner: the array runs clockwise from the top left. The radius is
  // raised to 0, and the corner still counts as given.
  EXPECT_EQ(corners(El::make("ParagraphStyle").attr("ParagraphShadingBottomLeftCornerRadius", "-3"), "ParagraphShading")->at(3).size, 0)
      << "a negative radius";
  const auto set = corners(El::make("P")
                               .attr("ParagraphShadingTopRightCornerOption", " RoundedCorner ")
                               .attr("ParagraphShadingBottomRightCornerOption", "Sparkly")
                               .child(El::make("Properties").child(El::make("ParagraphShadingTopRightCornerRadius").text("4"))),
                           "ParagraphShading");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->at(1), (Corner{CornerShape::rounded, 4})) << "trimmed, and a radius given as a property";
  EXPECT_EQ(set->at(2), (Corner{CornerShape::none, 12})) << "a name it does not know";
  // Nothing names the top left corner, so it keeps the defaults although its neighbours are set.
  EXPECT_EQ(set->at(0), (Corner{CornerShape::none, 12}));
}

}  // namespace
}  // namespace vt::idml::import
