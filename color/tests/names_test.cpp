/*
 * Tests the text forms of the colour enums and the messages of colour management errors. Two kinds
 * of reader are contrasted: the parse functions accept loose spellings and return nothing on a
 * miss, while the JSON reader takes the stored name alone and explains each refusal. Labels,
 * stored names and debug names are checked separately, since they can differ for the same value.
 */
#include <optional>
#include <string_view>

#include <gtest/gtest.h>

#include "base/json.h"
#include "color/blend.h"
#include "color/cms_types.h"
#include "color/gradient.h"
#include "color/tests/read_errors.h"

namespace vt::color {
namespace {

namespace json = base::json;

TEST(BlendModeTest, ParsesForgivingSpellingsInTableOrder) {
  // Case, spaces, hyphens and underscores are ignored, but a tab is not. What remains must match a
  // whole name, so "color" finds its own mode although two others begin with it. Text made of
  // separators alone, such as "---", matches nothing.
  const std::pair<std::string_view, std::optional<BlendMode>> cases[] = {
      {"soft light", BlendMode::soft_light},
      {"Soft_Light", BlendMode::soft_light},
      {"softlight", BlendMode::soft_light},
      {"hardlight", BlendMode::hard_light},
      {"ColorBurn", BlendMode::color_burn},
      {"color-burn", BlendMode::color_burn},
      {"COLOR_BURN", BlendMode::color_burn},
      {"Color Burn", BlendMode::color_burn},
      {"color", BlendMode::color},
      {" Normal ", BlendMode::normal},
      {"multiply\t", std::nullopt},
      {"", std::nullopt},
      {"colour", std::nullopt},
      {"---", std::nullopt},
  };
  for (const auto& [text, mode] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_blend_mode(text), mode);
  }
  EXPECT_EQ(label(BlendMode::soft_light), "Soft Light");
  EXPECT_EQ(label(BlendMode::color), "Color");
  EXPECT_EQ(stored_name(BlendMode::color_dodge), "ColorDodge");
}

TEST(BlendModeTest, EveryModeRoundTripsThroughItsStoredNameAndLabel) {
  // The loop relies on the modes being numbered from 0 without gaps and on luminosity being the
  // last. A mode added after it would not be visited until this bound changes.
  for (int i = 0; i <= static_cast<int>(BlendMode::luminosity); ++i) {
    const auto mode = static_cast<BlendMode>(i);
    SCOPED_TRACE(stored_name(mode));
    EXPECT_EQ(parse_blend_mode(label(mode)), mode);
    EXPECT_EQ(parse_blend_mode(stored_name(mode)), mode);
    auto back = json::read_text<BlendMode>(json::to_text(mode));
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, mode);
  }
  EXPECT_EQ(json::to_text(BlendMode::color_burn), "\"ColorBurn\"");
}

TEST(BlendModeTest, StoredFormIsExact) {
  // A variant without data may also be stored as a map with one key whose value is null.
  auto unit = json::read_text<BlendMode>(R"({"Multiply": null})");
  ASSERT_TRUE(unit) << unit.error().message;
  EXPECT_EQ(*unit, BlendMode::multiply);
  // Both "multiply" and "Color Burn" satisfy parse_blend_mode but are refused here. The map form
  // fails in two ways: with a value other than null, and with more than one key.
  const test_support::ReadError errors[] = {
      {R"("multiply")",
       "unknown variant `multiply`, expected one of `Normal`, `Darken`, `Multiply`, `ColorBurn`, `Lighten`, "
       "`Screen`, `ColorDodge`, `Overlay`, `SoftLight`, `HardLight`, `Difference`, `Exclusion`, `Hue`, "
       "`Saturation`, `Color`, `Luminosity`"},
      {R"("Color Burn")",
       "unknown variant `Color Burn`, expected one of `Normal`, `Darken`, `Multiply`, `ColorBurn`, "
       "`Lighten`, "
       "`Screen`, `ColorDodge`, `Overlay`, `SoftLight`, `HardLight`, `Difference`, `Exclusion`, `Hue`, "
       "`Saturation`, `Color`, `Luminosity`"},
      {R"(2)", "invalid type: integer `2`, expected string or map"},
      {R"({"Multiply": 1})", "invalid type: integer `1`, expected unit"},
      {R"({"Multiply": null, "Screen": null})", "invalid value: map, expected map with a single key"},
  };
  test_support::expect_read_errors<BlendMode>(errors);
}

TEST(GradientKindTest, StoredNamesAreTheLabels) {
  EXPECT_EQ(label(GradientKind::freeform), "Freeform");
  EXPECT_EQ(json::to_text(GradientKind::radial), "\"Radial\"");
  EXPECT_EQ(json::read_text<GradientKind>(R"({"Freeform": null})"), GradientKind::freeform);
  // The lower-case name is refused, so a stored kind must match its label exactly.
  auto bad = json::read_text<GradientKind>(R"("linear")");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "unknown variant `linear`, expected one of `Linear`, `Radial`, `Freeform`");
}

TEST(IntentTest, ParsesWhatUsersType) {
  // Separators are dropped even inside a word, so "per_cep tual" still matches. The colorimetric
  // intents accept the full name or its first word, but neither the shorter "rel" nor the shared
  // word "colorimetric".
  const std::pair<std::string_view, std::optional<Intent>> cases[] = {
      {"Relative-Colorimetric", Intent::relative_colorimetric},
      {"relative colorimetric", Intent::relative_colorimetric},
      {"relative", Intent::relative_colorimetric},
      {"ABSOLUTE", Intent::absolute_colorimetric},
      {"absoluteColorimetric", Intent::absolute_colorimetric},
      {"Perceptual", Intent::perceptual},
      {"per_cep tual", Intent::perceptual},
      {"Saturation", Intent::saturation},
      {"rel", std::nullopt},
      {"colorimetric", std::nullopt},
      {"", std::nullopt},
      {"perceptual\t", std::nullopt},
  };
  for (const auto& [text, intent] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_intent(text), intent);
  }
}

TEST(IntentTest, NamesStoredFormAndEngineIntent) {
  // One row per intent, with the text forms side by side and the number that the enum value casts
  // to. Those numbers, 0 to 3, are the standard ICC rendering intents, so reordering the enum
  // would select the wrong conversion.
  struct Names {
    Intent intent;
    std::string_view id, label, stored, debug;
    int engine;
  };
  const Names names[] = {
      {Intent::perceptual, "perceptual", "Perceptual", "perceptual", "Perceptual", 0},
      {Intent::relative_colorimetric, "relative", "Relative Colorimetric", "relativeColorimetric",
       "RelativeColorimetric", 1},
      {Intent::saturation, "saturation", "Saturation", "saturation", "Saturation", 2},
      {Intent::absolute_colorimetric, "absolute", "Absolute Colorimetric", "absoluteColorimetric",
       "AbsoluteColorimetric", 3},
  };
  for (const auto& n : names) {
    SCOPED_TRACE(n.id);
    EXPECT_EQ(intent_id(n.intent), n.id);
    EXPECT_EQ(label(n.intent), n.label);
    EXPECT_EQ(stored_name(n.intent), n.stored);
    EXPECT_EQ(debug_name(n.intent), n.debug);
    EXPECT_EQ(static_cast<int>(n.intent), n.engine);
    // The id, label and stored name must lead back to the same intent, so text shown to a user can
    // be typed in again.
    for (const auto text : {n.id, n.label, n.stored}) EXPECT_EQ(parse_intent(text), n.intent);
    EXPECT_EQ(json::to_text(n.intent), fmt::format("\"{}\"", n.stored));
    EXPECT_EQ(json::read_text<Intent>(json::to_text(n.intent)), n.intent);
  }
  EXPECT_EQ(json::read_text<Intent>(R"({"saturation": null})"), Intent::saturation);
  // The short id and the debug name are close to the stored name but are not stored forms, so
  // reading them fails.
  for (const auto text : {R"("relative")", R"("RelativeColorimetric")"}) {
    SCOPED_TRACE(text);
    auto r = json::read_text<Intent>(text);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().message.starts_with("unknown variant `")) << r.error().message;
  }
  // The intents end at 3, so 4 has no label, and the lookup throws rather than returning some
  // text.
  EXPECT_THROW((void)label(static_cast<Intent>(4)), base::Fault);
}

TEST(CmsErrorTest, DisplaysItsTemplateWithTheText) {
  EXPECT_EQ(CmsError::unknown_profile("Foo").message(), "unknown colour profile: Foo");
  // The braces in the text must survive, which shows that it is inserted as data and not treated
  // as a format string.
  EXPECT_EQ(CmsError::invalid_profile("bad tag {0}").message(), "invalid ICC profile: bad tag {0}");
  EXPECT_EQ(CmsError::unsupported("Lab working space").message(), "unsupported: Lab working space");
  EXPECT_EQ(CmsError::unreadable("/x.icc").message(), "cannot read profile: /x.icc");
  EXPECT_EQ(CmsError::unreadable("a"), (CmsError{CmsErrorKind::unreadable, "a"}));
  // Equality covers the kind as well as the text, so the same text under another kind is a
  // different error.
  EXPECT_NE(CmsError::unreadable("a"), CmsError::unsupported("a"));
}

TEST(ProfileKindTest, StoredAndDebugNames) {
  EXPECT_EQ(stored_name(ProfileKind::cmyk), "cmyk");
  // Debug names are capitalised while stored names are lower case, so neither can stand in for the
  // other.
  EXPECT_EQ(debug_name(ProfileKind::gray), "Gray");
  EXPECT_EQ(debug_name(ProfileKind::rgb), "Rgb");
  json::TextOut out;
  write_json(out, ProfileKind::gray);
  EXPECT_EQ(out.text(), "\"gray\"");
}

}  // namespace
}  // namespace vt::color
