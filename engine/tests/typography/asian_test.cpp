/*
 * Runs the East Asian type commands on a short story and compares the overrides they store, or the
 * error they give, with tables. A Stored row pairs a command's parameters with the attributes
 * expected afterwards, and a Refused row pairs them with the full error text; expect_stored and
 * expect_refused go through a table for one command. Separate tests cover what a table row can't
 * show: several calls on one stage, toggling that depends on existing formatting, and a caret,
 * where character settings wait for typing. Positions in the text are byte offsets, three for each
 * Japanese character used here.
 */
#include "base/json.h"
#include "engine/cmd/text/asian.h"

#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "doc/document.h"
#include "doc/ruby.h"
#include "engine/cmd/text/format.h"
#include "engine/tests/typography/typography_kit.h"

namespace vt::engine::cmd::text::typography {
namespace {

// The tail of the message for an unknown kind, in the order the command lists the names. It is
// spliced into the refusals below when that table is built, and being constexpr it is ready by
// then.
constexpr std::string_view k_kinds =
    "one of `sesameDot`, `whiteSesameDot`, `fisheye`, `blackCircle`, `smallBlackCircle`, `bullseye`, "
    "`blackTriangle`, `whiteTriangle`, `whiteCircle`, `smallWhiteCircle`, `custom`";

// [SECTION] Ruby

// Each number clamped at both ends and just inside them; the rows with a null show the three that
// store it (the attribute then falls back) beside those that pass it over.
constexpr Stored k_ruby_stored[] = {
    {R"({})", R"({})"},
    {R"({"text": "にほんご"})", R"({"ruby": "にほんご"})"},
    {R"({"text": ""})", R"({"ruby": ""})"},
    {R"({"type": "perCharacter", "alignment": "oneAki", "position": "belowLeft", "overhang": "noLimit",
         "parentSpacing": "aki121", "overprintFill": "on", "overprintStroke": {"off": null}})",
     R"({"rubyType": "perCharacter", "rubyAlignment": "oneAki", "rubyPosition": "belowLeft",
         "rubyOverhangAmount": "noLimit", "rubyParentSpacing": "aki121", "rubyOverprintFill": "on",
         "rubyOverprintStroke": "off"})"},
    {R"({"xOffset": -1000.5, "yOffset": 1000.5})", R"({"rubyXOffset": -1000, "rubyYOffset": 1000})"},
    {R"({"xOffset": -999.5, "yOffset": 999.5})", R"({"rubyXOffset": -999.5, "rubyYOffset": 999.5})"},
    {R"({"xOffset": null, "yOffset": null, "xScale": null, "scalingPercent": null, "autoTcyDigits": null})", R"({})"},
    {R"({"size": 0.05})", R"({"rubyFontSize": 0.1})"},
    {R"({"size": 1296.5})", R"({"rubyFontSize": 1296})"},
    {R"({"size": 1295.5})", R"({"rubyFontSize": 1295.5})"},
    {R"({"xScale": 0.5, "yScale": 2000})", R"({"rubyXScale": 0.01, "rubyYScale": 10})"},
    {R"({"xScale": 50, "yScale": 999})", R"({"rubyXScale": 0.5, "rubyYScale": 9.99})"},
    {R"({"scalingPercent": 5})", R"({"rubyScalingMin": 0.1})"},
    {R"({"scalingPercent": 150})", R"({"rubyScalingMin": 1})"},
    {R"({"fillTint": -5, "strokeTint": 150})", R"({"rubyFillTint": 0, "rubyStrokeTint": 1})"},
    {R"({"fillTint": 50, "strokeTint": 25})", R"({"rubyFillTint": 0.5, "rubyStrokeTint": 0.25})"},
    {R"({"strokeWeight": -1})", R"({"rubyStrokeWeight": 0})"},
    {R"({"strokeWeight": 801})", R"({"rubyStrokeWeight": 800})"},
    {R"({"strokeWeight": 799.5})", R"({"rubyStrokeWeight": 799.5})"},
    {R"({"autoTcyDigits": 2.5})", R"({"rubyAutoTcyDigits": 3})"},
    {R"({"autoTcyDigits": 2.49})", R"({"rubyAutoTcyDigits": 2})"},
    {R"({"autoTcyDigits": 12})", R"({"rubyAutoTcyDigits": 9})"},
    {R"({"autoTcyDigits": -1})", R"({"rubyAutoTcyDigits": 0})"},
    {R"({"openTypePro": false, "autoTcyIncludeRoman": true, "autoTcyAutoScale": false, "autoAlign": false,
         "autoScaling": true})",
     R"({"rubyOpenTypePro": false, "rubyAutoTcyIncludeRoman": true, "rubyAutoTcyAutoScale": false,
         "rubyAutoAlign": false, "rubyAutoScaling": true})"},
    {R"({"font": "", "fontStyle": "Bold"})", R"({"rubyFont": "", "rubyFontStyle": "Bold"})"},
    {R"({"fill": "Red", "stroke": "[None]"})", R"({"rubyFill": "Red", "rubyStroke": "[None]"})"},
    {R"({"fill": "", "stroke": ""})", R"({"rubyFill": "", "rubyStroke": ""})"},
};

// Null is not accepted everywhere: the number rows above take it, while text, names, flags and the
// enumerated values refuse it. Swatch names must match exactly, so "Red" is stored above but "red"
// is refused here. An enumerated value of the wrong type gets a different message from an unknown
// name.
const Refused k_ruby_refused[] = {
    {R"({"text": 5})", "invalid parameters for `type.ruby`: text: expected a string"},
    {R"({"text": null})", "invalid parameters for `type.ruby`: text: expected a string"},
    {R"({"font": null})", "invalid parameters for `type.ruby`: font: expected a string"},
    {R"({"alignment": "Center"})",
     "invalid parameters for `type.ruby`: alignment: unknown variant `Center`, expected one of `left`, `center`, "
     "`right`, `fullJustify`, `jis`, `equalAki`, `oneAki`"},
    {R"({"type": null})", "invalid parameters for `type.ruby`: type: invalid type: null, expected string or map"},
    {R"({"position": 3})",
     "invalid parameters for `type.ruby`: position: invalid type: integer `3`, expected string or map"},
    {R"({"overprintFill": "none"})",
     "invalid parameters for `type.ruby`: overprintFill: unknown variant `none`, expected one of `auto`, `on`, `off`"},
    {R"({"size": "12"})", "invalid parameters for `type.ruby`: size: expected a finite number"},
    {R"({"strokeTint": true})", "invalid parameters for `type.ruby`: strokeTint: expected a finite number"},
    {R"({"openTypePro": null})", "invalid parameters for `type.ruby`: openTypePro: expected true or false"},
    {R"({"autoScaling": 1})", "invalid parameters for `type.ruby`: autoScaling: expected true or false"},
    {R"({"fill": "Blue"})", "invalid parameters for `type.ruby`: fill: no swatch `Blue`"},
    {R"({"stroke": "red"})", "invalid parameters for `type.ruby`: stroke: no swatch `red`"},
    // The first failing parameter in reading order decides.
    {R"({"size": "x", "text": 1})", "invalid parameters for `type.ruby`: text: expected a string"},
    {R"({"fill": "Blue", "openTypePro": 0})", "invalid parameters for `type.ruby`: openTypePro: expected true or false"},
};

// Scales and tints come in as percentages and are stored as fractions, and the limits apply to the
// fraction: an xScale of 0.5 would be 0.005 and is raised to 0.01, a yScale of 2000 would be 20
// and is lowered to 10. Digits are rounded and then limited to 0 to 9, so 2.5 gives 3 and 12 gives
// 9. An empty call stores nothing.
TEST(Ruby, StoresEachParameterClampedAndAsGiven) {
  expect_stored("type.ruby", k_ruby_stored);
  expect_refused("type.ruby", k_ruby_refused);
}

// Counted in characters: 256 three-byte characters pass, one more is refused.
TEST(Ruby, TextsAreLimitedTo256Characters) {
  // The string ends up 768 bytes long, so a limit that counted bytes would already refuse it.
  std::string reading;
  for (int i = 0; i < 256; ++i) reading += "あ";
  SelectedStage stage;
  // Both text and font are filled to the limit in one call. The doubled braces are how fmt writes
  // a literal brace.
  ASSERT_TRUE(stage(fmt::format(R"(type.ruby {{"text": "{}", "font": "{}"}})", reading, reading)));
  EXPECT_EQ(*stage.text().format_after(0).over.ruby(), reading);
  // The 257th character is in fontStyle, so the same limit holds for that parameter too. The stage
  // call succeeds here because the expected error came.
  EXPECT_TRUE(stage(fmt::format(
      R"(type.ruby {{"fontStyle": "{}あ", "$expect": {{"error": "invalid parameters for `type.ruby`: fontStyle: longer than 256 characters"}}}})",
      reading)));
}

// Absent keeps what the text has, null clears it so that the size is half the text's, and "" is an
// override of its own that stands for the text's font.
TEST(Ruby, AbsentNullAndEmptyDiffer) {
  SelectedStage stage;
  ASSERT_TRUE(stage(R"(type.ruby {"text": "ご", "size": 8, "font": "Noto Serif CJK JP", "fill": "Red"})"));
  // Gives just the text; size, font and fill must come through unchanged in the check below.
  ASSERT_TRUE(stage(R"(type.ruby {"text": "にほん"})"));
  EXPECT_EQ(char_overrides(stage), kit::json_of(R"({"ruby": "にほん", "rubyFontSize": 8, "rubyFont": "Noto Serif CJK JP",
                                                   "rubyFill": "Red"})"));
  // The null removes rubyFontSize from the overrides, while the two empty strings are stored and
  // replace the earlier font and fill.
  ASSERT_TRUE(stage(R"(type.ruby {"size": null, "font": "", "fill": ""})"));
  EXPECT_EQ(char_overrides(stage), kit::json_of(R"({"ruby": "にほん", "rubyFont": "", "rubyFill": ""})"));
  // The paragraph is resolved first, because the second part of its result is the base on which
  // the character's own overrides are resolved. The ruby settings are then read from the combined
  // attributes, as opposed to the bare overrides checked above.
  const doc::RubySpec spec = doc::RubySpec::of(stage.session.active()->doc->styles->resolve_char(
      stage.session.active()->doc->styles->resolve_para(stage.text().para_format(0)).second,
      stage.text().format_after(0)));
  EXPECT_EQ(spec.font_size, std::nullopt);
  // With no ruby size of its own, text at 12 gets ruby at 12 / 2 = 6.
  EXPECT_EQ(spec.size_for(12.0), 6.0);
  EXPECT_EQ(spec.font, "");
}

// [SECTION] Kenten

constexpr Stored k_kenten_stored[] = {
    {R"({})", R"({"kenten": true})"},
    {R"({"on": null})", R"({"kenten": true})"},
    {R"({"on": true})", R"({"kenten": true})"},
    {R"({"kind": "blackCircle"})", R"({"kenten": true, "kentenKind": "blackCircle", "kentenCharacter": "●"})"},
    {R"({"kind": {"fisheye": null}})", R"({"kenten": true, "kentenKind": "fisheye", "kentenCharacter": "◉"})"},
    {R"({"kind": "sesameDot"})", R"({"kenten": true, "kentenKind": "sesameDot", "kentenCharacter": "﹅"})"},
    {R"({"kind": "smallWhiteCircle"})",
     R"({"kenten": true, "kentenKind": "smallWhiteCircle", "kentenCharacter": "◦"})"},
    {R"({"kind": "custom"})", R"({"kenten": true, "kentenKind": "custom"})"},
    // Cut to eight characters first, then cleaned of control characters.
    {R"({"kind": "custom", "character": "ab\u0001cdefghij"})",
     R"({"kenten": true, "kentenKind": "custom", "kentenCharacter": "abcdefg"})"},
    {R"({"kind": "blackCircle", "character": "※\u007f\u0085"})",
     R"({"kenten": true, "kentenKind": "blackCircle", "kentenCharacter": "※"})"},
    {R"({"character": ""})", R"({"kenten": true, "kentenCharacter": ""})"},
    {R"({"font": "Noto Serif CJK JP", "fontStyle": "", "fill": "Nowhere", "stroke": ""})",
     R"({"kenten": true, "kentenFont": "Noto Serif CJK JP", "kentenFontStyle": "", "kentenFill": "Nowhere",
         "kentenStroke": ""})"},
    {R"({"size": 0.05, "distance": -1296.5})", R"({"kenten": true, "kentenSize": 0.1, "kentenDistance": -1296})"},
    {R"({"size": 1296.5, "distance": 1296.5})", R"({"kenten": true, "kentenSize": 1296, "kentenDistance": 1296})"},
    {R"({"size": 0.2, "distance": 1295})", R"({"kenten": true, "kentenSize": 0.2, "kentenDistance": 1295})"},
    {R"({"xScale": 0.5, "yScale": 5000})", R"({"kenten": true, "kentenXScale": 0.01, "kentenYScale": 10})"},
    {R"({"xScale": 50, "yScale": 999})", R"({"kenten": true, "kentenXScale": 0.5, "kentenYScale": 9.99})"},
    {R"({"fillTint": -1, "strokeTint": 101})", R"({"kenten": true, "kentenFillTint": 0, "kentenStrokeTint": 1})"},
    {R"({"strokeWeight": -1})", R"({"kenten": true, "kentenStrokeWeight": 0})"},
    {R"({"strokeWeight": 1000.5})", R"({"kenten": true, "kentenStrokeWeight": 1000})"},
    {R"({"strokeWeight": 999.5})", R"({"kenten": true, "kentenStrokeWeight": 999.5})"},
    {R"({"position": "belowLeft", "alignment": "start", "overprintFill": "on", "overprintStroke": {"off": null}})",
     R"({"kenten": true, "kentenPosition": "belowLeft", "kentenAlignment": "start", "kentenOverprintFill": "on",
         "kentenOverprintStroke": "off"})"},
    // A null of these is passed over, so the call toggles.
    {R"({"distance": null, "xScale": null, "position": null, "character": null})", R"({"kenten": true})"},
    {R"({"on": false, "kind": "blackCircle", "size": 9})", R"({"kenten": false})"},
    {R"({"on": true, "kind": "bullseye"})", R"({"kenten": true, "kentenKind": "bullseye", "kentenCharacter": "◎"})"},
};

// Not constexpr, since two rows build their message with fmt::format. The last two rows fix the
// order of reading: a bad kind is reported before a bad character, and a bad size before a bad on,
// whatever the order in the JSON. Names of enumerated values are case-sensitive.
const Refused k_kenten_refused[] = {
    {R"({"kind": "BlackCircle"})",
     fmt::format("invalid parameters for `type.kenten`: `kind`: unknown variant `BlackCircle`, expected {}", k_kinds)},
    {R"({"kind": 1})", "invalid parameters for `type.kenten`: `kind`: invalid type: integer `1`, expected string or map"},
    {R"({"position": "above"})",
     "invalid parameters for `type.kenten`: `position`: unknown variant `above`, expected `aboveRight` or `belowLeft`"},
    {R"({"alignment": "end"})",
     "invalid parameters for `type.kenten`: `alignment`: unknown variant `end`, expected `center` or `start`"},
    {R"({"overprintStroke": ["on"]})",
     "invalid parameters for `type.kenten`: `overprintStroke`: invalid type: sequence, expected string or map"},
    {R"({"character": 5})", "invalid parameters for `type.kenten`: `character` must be text"},
    {R"({"fill": true})", "invalid parameters for `type.kenten`: `fill` must be text"},
    {R"({"size": "big"})", "invalid parameters for `type.kenten`: `size` must be a finite number"},
    {R"({"strokeWeight": []})", "invalid parameters for `type.kenten`: `strokeWeight` must be a finite number"},
    {R"({"on": "yes"})", "invalid parameters for `type.kenten`: `on` must be true or false"},
    {R"({"character": 5, "kind": "x"})",
     fmt::format("invalid parameters for `type.kenten`: `kind`: unknown variant `x`, expected {}", k_kinds)},
    {R"({"on": 1, "size": "x"})", "invalid parameters for `type.kenten`: `size` must be a finite number"},
};

// A kind also stores its mark as kentenCharacter, except custom, which has none to give; a
// character passed along with the kind replaces that mark. In the custom row the first eight
// characters are a, b, the control character and c to g, so seven remain after cleaning. With on
// false the other parameters are not stored. Unlike the ruby fill, a fill naming no swatch is
// accepted, and the stroke weight goes up to 1000 instead of 800.
TEST(Kenten, StoresEachParameterClampedAndCanonical) {
  expect_stored("type.kenten", k_kenten_stored);
  expect_refused("type.kenten", k_kenten_refused);
}

TEST(Kenten, NullClearsTheSizeAndTintsAndEmptyNamesStay) {
  SelectedStage stage;
  // The text has no kenten yet, so this turns it on along with the four settings.
  ASSERT_TRUE(stage(R"(type.kenten {"size": 6, "fillTint": 50, "strokeWeight": 2, "fill": "Red"})"));
  // Clearing counts as a setting, so the flag stays on rather than toggling off. The null for fill
  // is passed over, which is why Red is still there in the next check.
  ASSERT_TRUE(stage(R"(type.kenten {"size": null, "fillTint": null, "strokeWeight": null, "fill": null})"));
  EXPECT_EQ(char_overrides(stage), kit::json_of(R"({"kenten": true, "kentenFill": "Red"})"));
  // An empty name is a value, not a null, so it replaces Red and is stored as it is.
  ASSERT_TRUE(stage(R"(type.kenten {"fill": ""})"));
  EXPECT_EQ(char_overrides(stage), kit::json_of(R"({"kenten": true, "kentenFill": ""})"));
}

// [SECTION] Shatai

constexpr Stored k_shatai_stored[] = {
    {R"({"magnification": 120})", R"({"shataiMagnification": 90})"},
    {R"({"magnification": 89.5})", R"({"shataiMagnification": 89.5})"},
    {R"({"magnification": -5})", R"({"shataiMagnification": 0})"},
    {R"({"angle": -30})", R"({"shataiAngle": 150})"},
    {R"({"angle": 540})", R"({"shataiAngle": 0})"},
    {R"({"angle": 180})", R"({"shataiAngle": 0})"},
    {R"({"angle": 179.5})", R"({"shataiAngle": 179.5})"},
    {R"({"angle": -180})", R"({"shataiAngle": 0})"},
    {R"({"angle": -1e-20})", R"({"shataiAngle": 0})"},
    {R"({"angle": 45, "adjustRotation": true, "adjustTsume": false, "magnification": null})",
     R"({"shataiAngle": 45, "shataiAdjustRotation": true, "shataiAdjustTsume": false})"},
};

// A call whose parameters are missing or null has nothing to do and is refused, rather than
// passing as a change without effect. In the table above a null magnification is passed over,
// since an angle comes with it.
const Refused k_shatai_refused[] = {
    {R"({})", "invalid parameters for `type.shatai`: nothing to set: magnification, angle, adjustRotation or adjustTsume"},
    {R"({"angle": null})",
     "invalid parameters for `type.shatai`: nothing to set: magnification, angle, adjustRotation or adjustTsume"},
    {R"({"magnification": "5"})", "invalid parameters for `type.shatai`: `magnification` must be a finite number"},
    {R"({"angle": true})", "invalid parameters for `type.shatai`: `angle` must be a finite number"},
    {R"({"adjustTsume": 1})", "invalid parameters for `type.shatai`: `adjustTsume` must be true or false"},
};

// Angles are reduced to the range from 0 up to but not including 180: -30 becomes 150, and 540
// becomes 0. The value -1e-20 is the awkward one, as adding 180 to it rounds to exactly 180, which
// must still end up as 0. The magnification is limited to 0 to 90 and not reduced.
TEST(Shatai, ClampsAndReducesTheAngle) {
  expect_stored("type.shatai", k_shatai_stored);
  expect_refused("type.shatai", k_shatai_refused);
}

// [SECTION] Warichu and tate-chu-yoko: values of the wrong kind are passed over, never refused

constexpr Stored k_warichu_stored[] = {
    {R"({})", R"({"warichu": true})"},
    {R"({"on": "yes"})", R"({"warichu": true})"},
    {R"({"on": false, "lines": 3})", R"({"warichu": false})"},
    {R"({"lines": 1})", R"({"warichu": true, "warichuLines": 2})"},
    {R"({"lines": 40})", R"({"warichu": true, "warichuLines": 16})"},
    {R"({"lines": 15})", R"({"warichu": true, "warichuLines": 15})"},
    {R"({"lines": 3.5})", R"({"warichu": true})"},
    {R"({"lines": null})", R"({"warichu": true})"},
    {R"({"lines": -3})", R"({"warichu": true})"},
    {R"({"size": 0.5, "lineSpacing": -10000.5})", R"({"warichu": true, "warichuSize": 1, "warichuLineSpacing": -10000})"},
    {R"({"size": 1000.5, "lineSpacing": 10000.5})", R"({"warichu": true, "warichuSize": 1000, "warichuLineSpacing": 10000})"},
    {R"({"size": 999.5, "lineSpacing": "2"})", R"({"warichu": true, "warichuSize": 999.5})"},
    {R"({"align": "center"})", R"({"warichu": true, "warichuAlignment": "center"})"},
    {R"({"align": 3})", R"({"warichu": true})"},
    {R"({"charsBeforeBreak": 101, "charsAfterBreak": 100})",
     R"({"warichu": true, "warichuCharsBeforeBreak": 100, "warichuCharsAfterBreak": 100})"},
    {R"({"charsBeforeBreak": -1, "charsAfterBreak": 3})", R"({"warichu": true, "warichuCharsAfterBreak": 3})"},
};

// Numbers of the right kind are clamped, so 1 line becomes 2 and 40 become 16. A fraction or a
// negative number is no valid count and is dropped instead: -3 lines stores no line count at all.
// An on that is not true or false is treated as absent, and on unset text the call then turns
// warichu on.
TEST(Warichu, ReadsTheSettingsOnlyWhenTurningOn) {
  expect_stored("type.warichu", k_warichu_stored);
  // The alignment name is the attribute's to check.
  const Refused refused[] = {
      {R"({"align": "middle"})",
       "invalid parameters for `type.char`: warichuAlignment: unknown variant `middle`, expected one of `auto`, "
       "`left`, `center`, `right`, `justify`"}};
  // The message names `type.char`, not the command that was called, and uses the attribute's name
  // instead of the parameter's.
  expect_refused("type.warichu", refused);
}

// The number 1 is not taken as true; it is passed over, and the call toggles the unset flag on. An
// explicit false is stored as an override, not as the removal of one.
constexpr Stored k_tcy_stored[] = {
    {R"({})", R"({"tateChuYoko": true})"},
    {R"({"on": 1})", R"({"tateChuYoko": true})"},
    {R"({"on": true})", R"({"tateChuYoko": true})"},
    {R"({"on": false})", R"({"tateChuYoko": false})"},
};

TEST(TateChuYoko, SetsTheFlag) { expect_stored("type.tateChuYoko", k_tcy_stored); }

// [SECTION] The toggles read the first character's own override

struct Toggle {
  // The command's name, used both to build the call and to label failures.
  std::string_view command;
  // Writes the flag straight into the attributes, so a test can prepare its text without running
  // the command under test.
  void (*set)(doc::CharAttrs&, bool);
  // Returns null when the flag is unset, which keeps unset apart from an explicit false.
  const bool* (*get)(const doc::CharAttrs&);
};

// The lambdas capture nothing, so they convert to the plain function pointers that Toggle holds. A
// further toggle command needs just one more row to go through the same cases.
const Toggle k_toggles[] = {
    {"type.kenten", [](doc::CharAttrs& a, bool on) { a.set_kenten(on); }, [](const doc::CharAttrs& a) { return a.kenten(); }},
    {"type.warichu", [](doc::CharAttrs& a, bool on) { a.set_warichu(on); },
     [](const doc::CharAttrs& a) { return a.warichu(); }},
    {"type.tateChuYoko", [](doc::CharAttrs& a, bool on) { a.set_tate_chu_yoko(on); },
     [](const doc::CharAttrs& a) { return a.tate_chu_yoko(); }},
};

/// Every character's own setting of the flag: "1", "0" or "-" for unset.
std::string flags(const StoryStage& stage, const Toggle& toggle) {
  std::string out;
  // Steps by three bytes, so it suits text made of three-byte characters; a line break or a Latin
  // letter would put the following offsets inside a character.
  for (std::size_t at = 0; at < stage.text().len(); at += 3) {
    // Looks at the character's own overrides without resolving styles, so a flag that comes from a
    // character style shows as unset.
    const bool* v = toggle.get(stage.text().format_after(at).over);
    out += v ? (*v ? '1' : '0') : '-';
  }
  return out;
}

// Five stages for each command? No: four stages for each command, every one starting from fresh
// text of five characters, or 15 bytes. The calls pass no parameters, so the existing formatting
// alone decides between on and off.
TEST(Toggles, TheFirstCharactersOwnOverrideDecidesForEveryTarget) {
  for (const Toggle& toggle : k_toggles) {
    SCOPED_TRACE(toggle.command);
    // On at the first character only: off everywhere.
    SelectedStage on_first;
    on_first.change([&](doc::Document& d) {
      d.story_mut(on_first.story)->format_chars(0, 3, [&](doc::CharFormat& f) { toggle.set(f.over, true); });
    });
    // Checks the starting point first, so that a wrong preparation isn't mistaken for a wrong
    // toggle.
    ASSERT_EQ(flags(on_first, toggle), "1----");
    ASSERT_TRUE(on_first(fmt::format("{} {{}}", toggle.command)));
    // Turning off stores an explicit false on all five characters, including the four that had no
    // setting before.
    EXPECT_EQ(flags(on_first, toggle), "00000");
    // On everywhere but at the first character: on everywhere.
    SelectedStage on_later;
    on_later.change([&](doc::Document& d) {
      // Bytes 3 to 15 are the second to fifth characters. Four of five are on, and still the unset
      // first one makes the toggle turn everything on, so there is no majority rule.
      d.story_mut(on_later.story)->format_chars(3, 15, [&](doc::CharFormat& f) { toggle.set(f.over, true); });
    });
    ASSERT_TRUE(on_later(fmt::format("{} {{}}", toggle.command)));
    EXPECT_EQ(flags(on_later, toggle), "11111");
    // Given by a character style, the flag counts as off: the toggle turns it on locally.
    SelectedStage styled;
    styled.change([&](doc::Document& d) {
      doc::CharacterStyle emphasis;
      emphasis.name = "Emphasis";
      toggle.set(emphasis.chars, true);
      // The style must be in the document's list under its name, because the characters refer to
      // it by that name in the next step.
      d.styles_mut().character.push_back(emphasis);
      d.story_mut(styled.story)->format_chars(0, 15, [](doc::CharFormat& f) { f.style = "Emphasis"; });
    });
    ASSERT_TRUE(styled(fmt::format("{} {{}}", toggle.command)));
    // All five characters now carry the flag themselves, in addition to the style. Had the style's
    // value counted, the result would have been false everywhere.
    EXPECT_EQ(flags(styled, toggle), "11111");
    // At a caret the character before it decides, and the result waits for typing.
    SelectedStage caret;
    caret.change([&](doc::Document& d) {
      d.story_mut(caret.story)->format_chars(3, 6, [&](doc::CharFormat& f) { toggle.set(f.over, true); });
    });
    // The caret stands right after the second character, the one with the flag on, so the pending
    // value is off.
    caret.select(6, 6);
    ASSERT_TRUE(caret(fmt::format("{} {{}}", toggle.command)));
    ASSERT_NE(typing_format(caret.session), nullptr);
    const bool* pending = toggle.get(typing_format(caret.session)->attrs);
    ASSERT_NE(pending, nullptr);
    EXPECT_FALSE(*pending);
    // Now the third character comes before the caret. It has no setting, so the pending value is
    // on.
    caret.select(9, 9);
    ASSERT_TRUE(caret(fmt::format("{} {{}}", toggle.command)));
    // Fetched again, since the pointer from before belongs to the typing set as it was at the
    // earlier caret.
    pending = toggle.get(typing_format(caret.session)->attrs);
    ASSERT_NE(pending, nullptr);
    EXPECT_TRUE(*pending);
    // Neither call at a caret has touched the text: the second character alone keeps the flag it
    // was prepared with.
    EXPECT_EQ(flags(caret, toggle), "-1---");
  }
}

// [SECTION] Paragraph commands

constexpr Stored k_auto_tcy_stored[] = {
    {R"({"digits": 2.5})", R"({"autoTcy": 3})"},
    {R"({"digits": 2.49})", R"({"autoTcy": 2})"},
    {R"({"digits": -4})", R"({"autoTcy": 0})"},
    {R"({"digits": 99})", R"({"autoTcy": 10})"},
    {R"({"digits": 10.4, "includeRoman": true})", R"({"autoTcy": 10, "autoTcyIncludeRoman": true})"},
    {R"({"digits": null, "includeRoman": false})", R"({"autoTcyIncludeRoman": false})"},
};

// A null counts as absent, so digits given as null and nothing else is refused like an empty call.
// Together with includeRoman, as in the table above, it is passed over.
const Refused k_auto_tcy_refused[] = {
    {R"({})", "invalid parameters for `type.autoTateChuYoko`: nothing to set: digits or includeRoman"},
    {R"({"digits": null})", "invalid parameters for `type.autoTateChuYoko`: nothing to set: digits or includeRoman"},
    {R"({"digits": "3"})", "invalid parameters for `type.autoTateChuYoko`: `digits` must be a finite number"},
    {R"({"includeRoman": "no"})", "invalid parameters for `type.autoTateChuYoko`: `includeRoman` must be true or false"},
};

// The digits are rounded to a whole number and kept within 0 to 10: 2.49 gives 2, 2.5 gives 3 and
// 99 gives 10. The last argument makes the comparison use the paragraph's overrides, where this
// command stores its result.
TEST(AutoTateChuYoko, RoundsAndClampsTheDigits) {
  expect_stored("type.autoTateChuYoko", k_auto_tcy_stored, true);
  expect_refused("type.autoTateChuYoko", k_auto_tcy_refused);
}

// One alignment name is split over two attributes: gridAlign says which lines take part,
// gridReference which part of the character sits on the grid. Both baseline and romanBaseline give
// the reference baseline. The name none stores no reference and wins over firstLineOnly, while
// firstLineOnly alone changes gridAlign and leaves the reference alone. A gyoudori is rounded and
// kept within 0 to 100.
constexpr Stored k_grid_stored[] = {
    {R"({"alignment": "baseline"})", R"({"gridAlign": "allLines", "gridReference": "baseline"})"},
    {R"({"alignment": "romanBaseline", "firstLineOnly": true})",
     R"({"gridAlign": "firstLineOnly", "gridReference": "baseline"})"},
    {R"({"alignment": "emCenter", "firstLineOnly": false})", R"({"gridAlign": "allLines", "gridReference": "emCenter"})"},
    {R"({"alignment": "icfBottom"})", R"({"gridAlign": "allLines", "gridReference": "icfBottom"})"},
    {R"({"alignment": "none", "firstLineOnly": true})", R"({"gridAlign": "none"})"},
    {R"({"firstLineOnly": true})", R"({"gridAlign": "firstLineOnly"})"},
    {R"({"firstLineOnly": false, "alignment": null})", R"({"gridAlign": "allLines"})"},
    {R"({"gyoudori": 2.5})", R"({"gridGyoudori": 3})"},
    {R"({"gyoudori": 100.4})", R"({"gridGyoudori": 100})"},
    {R"({"gyoudori": 150})", R"({"gridGyoudori": 100})"},
    {R"({"gyoudori": -3})", R"({"gridGyoudori": 0})"},
    {R"({"paragraphGyoudori": true})", R"({"paragraphGyoudori": true})"},
};

// An unknown alignment is quoted back with at most 32 characters: of the 36 given, the last four
// are cut. The final row shows that the types of the parameters are checked before the alignment
// name is looked up, as the wrong firstLineOnly is reported and not the unknown name.
const Refused k_grid_refused[] = {
    {R"({})",
     "invalid parameters for `type.gridSettings`: nothing to set: alignment, firstLineOnly, gyoudori or "
     "paragraphGyoudori"},
    {R"({"alignment": "EmTop"})", "invalid parameters for `type.gridSettings`: unknown alignment `EmTop`"},
    {R"({"alignment": "abcdefghijklmnopqrstuvwxyz0123456789"})",
     "invalid parameters for `type.gridSettings`: unknown alignment `abcdefghijklmnopqrstuvwxyz012345`"},
    {R"({"alignment": 3})", "invalid parameters for `type.gridSettings`: `alignment` must be text"},
    {R"({"firstLineOnly": "y"})", "invalid parameters for `type.gridSettings`: `firstLineOnly` must be true or false"},
    {R"({"gyoudori": "1"})", "invalid parameters for `type.gridSettings`: `gyoudori` must be a finite number"},
    {R"({"paragraphGyoudori": 0})",
     "invalid parameters for `type.gridSettings`: `paragraphGyoudori` must be true or false"},
    {R"({"alignment": "x", "firstLineOnly": 1})",
     "invalid parameters for `type.gridSettings`: `firstLineOnly` must be true or false"},
};

// As with the digits above, the last argument selects the paragraph's overrides for the
// comparison.
TEST(GridSettings, MapsTheAlignmentOntoTheGridSettings) {
  expect_stored("type.gridSettings", k_grid_stored, true);
  expect_refused("type.gridSettings", k_grid_refused);
}

// At a caret the character commands change no text and leave their set for typing; the paragraph
// commands change the caret's paragraph.
TEST(EastAsian, ACaretHoldsTheSetForTypingAndParagraphsChange) {
  // The line break makes two paragraphs and takes one byte, so the second paragraph starts at byte
  // 7.
  SelectedStage stage("日本\n語の文");
  // An empty selection after the first character, which puts the caret in the first paragraph.
  stage.select(3, 3);
  // Keeps hold of the document as it is now. The check after the three commands compares identity,
  // not content, so even an equal but newly made document would fail it.
  const auto before = stage.state().doc;
  ASSERT_TRUE(stage(R"(type.ruby {"text": "ご"}
type.shatai {"angle": 30}
type.kenten {"kind": "whiteCircle"})"));
  EXPECT_TRUE(stage.state().doc.same_object(before));
  const TypingFormat* pending = typing_format(stage.session);
  ASSERT_NE(pending, nullptr);
  // The three commands add to one pending set instead of replacing each other, and the kind brings
  // its mark along just as it does on selected text.
  EXPECT_EQ(pending->attrs.to_value(),
            kit::json_of(R"({"ruby": "ご", "shataiAngle": 30, "kenten": true, "kentenKind": "whiteCircle",
                            "kentenCharacter": "○"})"));
  ASSERT_TRUE(stage(R"(text.insert {"text": "字"})"));
  // The new character sits at bytes 3 to 6, where the caret was, and has picked up the pending
  // ruby.
  EXPECT_EQ(*stage.text().format_after(3).over.ruby(), "ご");
  // The insertion made the text three bytes longer, so the second paragraph now starts at byte 10
  // and offset 13 lies after its first character.
  stage.select(13, 13);
  ASSERT_TRUE(stage(R"(type.gridSettings {"alignment": "emTop"})"));
  // The first paragraph must stay without overrides: the command acts on the paragraph that holds
  // the caret.
  EXPECT_EQ(para_overrides(stage, 0), kit::json_of(R"({})"));
  EXPECT_EQ(para_overrides(stage, 1), kit::json_of(R"({"gridAlign": "allLines", "gridReference": "emTop"})"));
}

}  // namespace
}  // namespace vt::engine::cmd::text::typography
