/*
 * Checks how character settings of an IDML element become stored attributes, by comparing compact
 * JSON text. A table of cases drives the first test, which feeds each value once as an XML
 * attribute and once as a Properties child. Later tests cover settings that act together, the ends
 * of the numeric ranges and, through a small imported package, how a paragraph's settings combine
 * with those of its character ranges. The lookups for colours, composite fonts and conditions are
 * fixed, so the expected names do not depend on a document.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/json.h"
#include "idml/import/char_attrs.h"
#include "idml/import/cjk_tables.h"
#include "idml/import/entry.h"
#include "idml/import/text_helpers.h"
#include "idml/tests/kit/package_kit.h"

namespace vt::idml::import {
namespace {

using xml::El;
namespace json = base::json;

// These maps live at namespace scope because CharRefs is given their addresses; a map local to
// refs() would be gone by the time the reader used it.
const std::unordered_map<std::string, std::string> k_composites{{"CompositeFont/u1", "CompositeFont/Mincho Mix"}};
const std::unordered_map<std::string, std::string> k_conditions{{"Condition/a", "Draft"}, {"Condition/b", "Print"}};

CharRefs refs() {
  // Only two colours resolve. The nullopt for other references is what lets the table check that
  // an unknown colour, such as Color/Unknown, leaves the fill unset instead of storing the raw
  // reference.
  return {[](std::string_view r) -> std::optional<std::string> {
            if (r == "Color/Red") return std::string("Red");
            if (r == "Color/Black") return std::string("[Black]");
            return std::nullopt;
          },
          &k_composites, &k_conditions};
}

// The tests compare text, so the order of the keys and the form of the numbers count too: a size
// of 14 must appear as 14.0.
std::string compact(const doc::CharAttrs& a) { return json::to_text(a, json::Style::compact); }

El with_attr(std::string_view name, std::string_view value) { return El::make("CharacterStyleRange").attr(name, value); }
// Builds the other form in which IDML can state a setting: an element named after it inside
// Properties, with the value as its text.
El with_prop(std::string_view name, std::string_view value) {
  return El::make("CharacterStyleRange").child(El::make("Properties").child(El::make(name).text(std::string(value))));
}

// An expected "{}" means the value is ignored and nothing is stored, which differs from a stored
// null or an empty string. UnderlineWeight -9999 gives null, Text Color gives an empty colour
// name, and an unknown word such as Capitalization Huge gives "{}".
struct Case {
  // Values go in as the file spells them, blanks included, and expected shows any conversion:
  // HorizontalScale 100 becomes 1.0, Tsume 150 is capped at 1.0, and WarichuLines 1 is raised to
  // 2. OTFStylisticSets 5 is read as bits, 1 + 4, and so gives ss01 and ss03.
  std::string_view name, value, expected;
};

// One case or more per IDML name of the attribute table; `expected` is the stored form.
const Case k_cases[] = {
    {"AppliedFont", "Source Sans 3\tBold", R"({"fontFamily":"Source Sans 3"})"},
    {"AppliedFont", "$ID/Minion Pro", R"({"fontFamily":"Minion Pro"})"},
    {"AppliedFont", "CompositeFont/u1", R"({"fontFamily":"CompositeFont/Mincho Mix"})"},
    {"AppliedFont", "  ", "{}"},
    {"FontStyle", " Bold ", R"({"fontStyle":" Bold "})"},
    {"FontStyle", "$ID/Nothing", "{}"},
    {"PointSize", "14", R"({"size":14.0})"},
    {"PointSize", "big", "{}"},
    {"Leading", "Auto", R"({"leading":{"kind":"auto"}})"},
    {"Leading", " 15 ", R"({"leading":{"kind":"points","value":15.0}})"},
    {"KerningMethod", "$ID/Optical", R"({"kerning":{"kind":"optical"}})"},
    {"KerningMethod", "Metrics - Roman Only", R"({"kerning":{"kind":"metrics"}})"},
    {"KerningMethod", "$ID/Manual", "{}"},
    {"KerningValue", "-20", R"({"kerning":{"kind":"manual","value":-20.0}})"},
    {"KerningValue", "1e10", "{}"},
    {"Tracking", "-50", R"({"tracking":-50.0})"},
    {"LeadingAki", "-1", R"({"leadingAki":null})"},
    {"LeadingAki", "2", R"({"leadingAki":2.0})"},
    {"TrailingAki", "0", R"({"trailingAki":0.0})"},
    {"Tsume", "150", R"({"tsume":1.0})"},
    {"Tsume", "-5", R"({"tsume":0.0})"},
    {"Jidori", "20000.7", R"({"jidori":10000})"},
    {"LeadingModel", "LeadingModelAkiAbove", R"({"leadingModel":"akiAbove"})"},
    {"LeadingModel", "Roman", "{}"},
    {"CharacterAlignment", "AlignIcfTop", R"({"characterAlignment":"icfTop"})"},
    {"CharacterAlignment", "AlignICFTop", "{}"},
    {"HorizontalScale", "100", R"({"hScale":1.0})"},
    {"VerticalScale", "50", R"({"vScale":0.5})"},
    {"BaselineShift", "-3", R"({"baselineShift":-3.0})"},
    {"Skew", "12", R"({"skew":12.0})"},
    {"FillColor", " Color/Red ", R"({"fill":"Red"})"},
    {"FillColor", "Color/Unknown", "{}"},
    {"FillTint", "50", R"({"fillTint":0.5})"},
    {"FillTint", "-1", R"({"fillTint":1.0})"},
    {"FillTint", "150", R"({"fillTint":1.0})"},
    {"StrokeColor", "Color/Black", R"({"stroke":"[Black]"})"},
    {"StrokeTint", "25", R"({"strokeTint":0.25})"},
    {"StrokeWeight", "2", R"({"strokeWeight":2.0})"},
    {"StrokeAlignment", "OutsideAlignment", R"({"strokeBehindFill":true})"},
    {"StrokeAlignment", "CenterAlignment", R"({"strokeBehindFill":false})"},
    {"StrokeAlignment", "InsideAlignment", "{}"},
    {"Capitalization", "SmallCaps", R"({"capitalization":"smallCaps"})"},
    {"Capitalization", "Huge", "{}"},
    {"Position", "Superscript", R"({"position":"superscript"})"},
    {"Underline", "true", R"({"underline":true})"},
    {"Underline", "True", "{}"},
    {"StrikeThru", " false ", R"({"strikethrough":false})"},
    {"Ligatures", "false", R"({"ligatures":false})"},
    {"UnderlineColor", "Text Color", R"({"underlineColor":""})"},
    {"UnderlineColor", "Color/Red", R"({"underlineColor":"Red"})"},
    {"UnderlineTint", "40", R"({"underlineTint":0.4})"},
    {"UnderlineWeight", "-9999", R"({"underlineWeight":null})"},
    {"UnderlineWeight", "1.5", R"({"underlineWeight":1.5})"},
    {"UnderlineOffset", "-8999", R"({"underlineOffset":-8999.0})"},
    {"StrikeThruColor", "Color/Red", R"({"strikethroughColor":"Red"})"},
    {"StrikeThroughColor", "Color/Red", R"({"strikethroughColor":"Red"})"},
    {"StrikeThruTint", "10", R"({"strikethroughTint":0.1})"},
    {"StrikeThruWeight", "3", R"({"strikethroughWeight":3.0})"},
    {"StrikeThroughWeight", "3", R"({"strikethroughWeight":3.0})"},
    {"StrikeThruOffset", "-9000", R"({"strikethroughOffset":null})"},
    {"OTFContextualAlternate", "false", R"({"otfFeatures":["-calt"]})"},
    {"OTFStylisticSets", "5", R"({"otfFeatures":["ss01","ss03"]})"},
    {"OTFFigureStyle", "Default", R"({"otfFeatures":[]})"},
    {"OTFFigureStyle", "Roman", "{}"},
    {"GlyphForm", " JIS04Form", R"({"glyphForm":" JIS04Form"})"},
    {"NoBreak", "true", R"({"noBreak":true})"},
    {"Tatechuyoko", "true", R"({"tateChuYoko":true})"},
    {"TatechuyokoXOffset", "2", R"({"tateChuYokoXOffset":2.0})"},
    {"TatechuyokoYOffset", "-2", R"({"tateChuYokoYOffset":-2.0})"},
    {"Warichu", "true", R"({"warichu":true})"},
    {"WarichuLines", "1", R"({"warichuLines":2})"},
    {"WarichuSize", "60", R"({"warichuSize":60.0})"},
    {"WarichuLineSpacing", "1", R"({"warichuLineSpacing":1.0})"},
    {"WarichuAlignment", "CenterJustify", R"({"warichuAlignment":"justify"})"},
    {"WarichuAlignment", " Auto", "{}"},
    {"WarichuCharsBeforeBreak", "-3", R"({"warichuCharsBeforeBreak":0})"},
    {"WarichuCharsAfterBreak", "2.9", R"({"warichuCharsAfterBreak":2})"},
    {"RubyFlag", "false", R"({"ruby":""})"},
    {"RubyFlag", "1", R"({"ruby":""})"},
    {"KentenKind", "KentenSesameDot", R"({"kentenCharacter":"﹅","kenten":true,"kentenKind":"sesameDot"})"},
    {"KentenKind", "KentenSmallBlackCircle", R"({"kentenCharacter":"•","kenten":true,"kentenKind":"smallBlackCircle"})"},
    {"KentenKind", "None", R"({"kentenCharacter":"","kenten":false})"},
    {"DigitsType", "ArabicDigits", R"({"digits":"arabic"})"},
    {"CharacterDirection", "RightToLeftDirection", R"({"characterDirection":"rightToLeft"})"},
    {"Kashidas", "KashidasOff", R"({"allowKashidas":false})"},
    {"DiacriticPosition", "LoosePosition", R"({"diacriticPosition":"loose"})"},
    {"XOffsetDiacritic", "1", R"({"diacriticXOffset":1.0})"},
    {"YOffsetDiacritic", "-1", R"({"diacriticYOffset":-1.0})"},
    {"PositionalForm", "Final", R"({"positionalForm":"Final"})"},
    {"KentenFont", "$ID/", R"({"kentenFont":""})"},
    {"KentenFont", " Kozuka ", R"({"kentenFont":"Kozuka"})"},
    {"KentenFontStyle", "Nothing", R"({"kentenFontStyle":""})"},
    {"KentenFontSize", "0", R"({"kentenSize":null})"},
    {"KentenFontSize", "6", R"({"kentenSize":6.0})"},
    {"KentenXScale", "50", R"({"kentenXScale":0.5})"},
    {"KentenYScale", "200", R"({"kentenYScale":2.0})"},
    {"KentenPlacement", "3", R"({"kentenDistance":3.0})"},
    {"KentenPosition", "BelowLeft", R"({"kentenPosition":"belowLeft"})"},
    {"KentenAlignment", "AlignKentenStart", R"({"kentenAlignment":"start"})"},
    {"KentenCharacterSet", "CharacterInput", R"({"kentenCharacterSet":"CharacterInput"})"},
    {"KentenFillColor", "Text Color", R"({"kentenFill":""})"},
    {"KentenStrokeColor", "Color/Red", R"({"kentenStroke":"Red"})"},
    {"KentenTint", "-1", R"({"kentenFillTint":null})"},
    {"KentenTint", "150", R"({"kentenFillTint":1.0})"},
    {"KentenStrokeTint", "50", R"({"kentenStrokeTint":0.5})"},
    {"KentenWeight", "-1", R"({"kentenStrokeWeight":null})"},
    {"KentenOverprintFill", " true ", R"({"kentenOverprintFill":"on"})"},
    {"KentenOverprintStroke", "OverprintOff", R"({"kentenOverprintStroke":"off"})"},
    {"ShataiMagnification", "20", R"({"shataiMagnification":20.0})"},
    {"ShataiDegreeAngle", "45", R"({"shataiAngle":0.45})"},
    {"ShataiAdjustRotation", "true", R"({"shataiAdjustRotation":true})"},
    {"ShataiAdjustTsume", "false", R"({"shataiAdjustTsume":false})"},
    {"AppliedConditions", "Condition/b Condition/x  Condition/a", R"({"conditions":["Print","Draft"]})"},
    {"AppliedConditions", "Condition/x", "{}"},
    {"AppliedLanguage", "$ID/$ID/English: UK", R"({"language":"English: UK"})"},
};

// These two names have an effect only as attributes. Stated as a property they must leave the
// result empty, so the table's expected text does not apply to that form.
bool attribute_only(std::string_view name) { return name == "KentenKind" || name == "AppliedConditions"; }

// Besides checking the values, this ties the cases to the reader's own table: a row added to
// char_rows() under a new name fails here until k_cases has a case for it.
TEST(IdmlCharAttrs, EveryRowReadsItsAttributeAndPropertyAndNothingWhenAbsent) {
  for (const Case& c : k_cases) {
    // Puts name and value into a failure message, since all cases share the same two expectations.
    SCOPED_TRACE(std::string(c.name) + "=" + std::string(c.value));
    EXPECT_EQ(compact(read_char_attrs(with_attr(c.name, c.value), refs())), c.expected);
    EXPECT_EQ(compact(read_char_attrs(with_prop(c.name, c.value), refs())), attribute_only(c.name) ? "{}" : c.expected);
  }
  EXPECT_EQ(compact(read_char_attrs(El::make("CharacterStyleRange"), refs())), "{}");
  // Every row of the table, and every model key it names, is met by the cases above.
  std::set<std::string_view> named;
  for (const Case& c : k_cases) named.insert(c.name);
  for (const CharRow& row : char_rows()) {
    // The OTF row is left out because the cases use full names such as OTFFigureStyle, and none is
    // called just "OTF".
    if (row.idml == "OTF") continue;
    EXPECT_TRUE(named.contains(row.idml)) << row.idml;
  }
  // Collecting into a set allows several entries to share one row number. With 66 distinct
  // integers, the lowest 1 and the highest 66, there can be no gap in the numbering.
  std::set<int> rows;
  for (const CharRow& row : char_rows()) rows.insert(row.row);
  EXPECT_EQ(rows.size(), 66u);
  EXPECT_EQ(*rows.begin(), 1);
  EXPECT_EQ(*rows.rbegin(), 66);
}

TEST(IdmlCharAttrs, StatedFormsAndCombinedRows) {
  // The attribute wins over the property.
  El both = with_prop("PointSize", "14");
  // The element now states the size twice, 14 as a property and 12 as an attribute, so the result
  // shows which one is used.
  both.set("PointSize", "12");
  EXPECT_EQ(compact(read_char_attrs(both, refs())), R"({"size":12.0})");
  // A manual kerning method reads the value; without one kerning stays unset.
  El manual = with_attr("KerningMethod", "$ID/Manual");
  // The table has the manual method without a value, which gives "{}"; adding the value to the
  // same element is what makes kerning appear.
  manual.set("KerningValue", "-20");
  EXPECT_EQ(compact(read_char_attrs(manual, refs())), R"({"kerning":{"kind":"manual","value":-20.0}})");
  // Ruby on with its text and settings; a custom kenten mark; features in reading order.
  El ruby = with_attr("RubyFlag", "true").attr("RubyString", " かな").attr("RubyType", "PerCharacterRuby");
  // The blank in front of the ruby text is kept, so the string is stored untrimmed, unlike the
  // colour references in the table.
  EXPECT_EQ(compact(read_char_attrs(ruby, refs())), R"({"ruby":" かな","rubyType":"perCharacter"})");
  El custom = with_attr("KentenKind", "Custom").attr("KentenCustomCharacter", "★");
  EXPECT_EQ(compact(read_char_attrs(custom, refs())), R"({"kentenCharacter":"★","kenten":true,"kentenKind":"custom"})");
  // One figure style can stand for two features: TabularOldstyle adds tnum and onum, after the
  // dlig of the ligature setting.
  El features = with_attr("OTFDiscretionaryLigature", "true").attr("OTFFigureStyle", "TabularOldstyle");
  EXPECT_EQ(compact(read_char_attrs(features, refs())), R"({"otfFeatures":["dlig","tnum","onum"]})");
  // Without a composite font table the composite's `Self` is an ordinary family name.
  const CharRefs plain{refs().swatch, nullptr, nullptr};
  EXPECT_EQ(compact(read_char_attrs(with_attr("AppliedFont", "CompositeFont/u1"), plain)),
            R"({"fontFamily":"CompositeFont/u1"})");
}

// Each range is probed at both ends and just outside them. A refused value must leave the
// attributes empty and add to the counts, so that the loss can be reported.
TEST(IdmlCharAttrs, NumbersTheTextCommandsRefuseAreLeftOutAndCounted) {
  struct Range {
    std::string_view name, inside_low, inside_high, below, above;
  };
  // The limits are in the file's units, before any conversion: a horizontal scale of 1 to 1000 is
  // in percent, where 100 is stored as 1.0.
  const Range ranges[] = {
      {"PointSize", "0.1", "1296", "0.09", "1296.5"},      {"Tracking", "-1000", "10000", "-1000.5", "10001"},
      {"HorizontalScale", "1", "1000", "0", "1e9"},         {"VerticalScale", "1", "1000", "0.5", "1000.1"},
      {"BaselineShift", "-5000", "5000", "-5001", "5001"},  {"Skew", "-85", "85", "-86", "86"},
      {"StrokeWeight", "0", "1000", "-1", "1001"},          {"TatechuyokoXOffset", "-1000", "1000", "-1001", "1001"},
      {"TatechuyokoYOffset", "-1000", "1000", "-1001", "1001"}, {"WarichuSize", "1", "1000", "0", "1001"},
      {"WarichuLineSpacing", "-10000", "10000", "-10001", "10001"},
      {"XOffsetDiacritic", "-15552", "15552", "-15553", "15553"},
      {"YOffsetDiacritic", "-15552", "15552", "-15553", "15553"}, {"KentenPlacement", "-1296", "1296", "-1297", "1297"},
  };
  for (const Range& r : ranges) {
    SCOPED_TRACE(r.name);
    // One counter per range, passed to all four reads, so refusals add up across calls and nothing
    // carries over from the previous name.
    OutOfRange counts;
    EXPECT_FALSE(read_char_attrs(with_attr(r.name, r.inside_low), refs(), &counts).is_empty());
    EXPECT_FALSE(read_char_attrs(with_attr(r.name, r.inside_high), refs(), &counts).is_empty());
    // Both ends belong to the range; checked before the refused values go in, as the counter is
    // not reset in between.
    EXPECT_TRUE(counts.empty());
    // The low value is given as an attribute and the high one as a property, so both forms are
    // shown to be range checked and to count under the same name.
    EXPECT_TRUE(read_char_attrs(with_attr(r.name, r.below), refs(), &counts).is_empty());
    EXPECT_TRUE(read_char_attrs(with_prop(r.name, r.above), refs(), &counts).is_empty());
    // Stops here if the map is empty, because the next line dereferences begin().
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts.begin()->second, 2u);
    EXPECT_EQ(out_of_range_entries("story s", counts),
              std::vector<std::string>{"story s: 2 character settings out of range were left out: " + std::string(r.name)});
  }
}

// A package of one story in one frame; the story's children as given.
std::expected<Imported, IdmlError> one_story(std::vector<El> children) {
  El root = El::make("Document").attr("Name", "Chars.indd");
  // Both the layer and the frame's links are there to make a complete document; the tests look
  // only at the story.
  root.push(El::make("Layer").attr("Self", "ly").attr("Name", "Art"));
  El story = El::make("Story").attr("Self", "st");
  // The children are moved out of the by-value parameter, so callers hand their elements over with
  // std::move.
  for (El& c : children) story.push(std::move(c));
  root.push(std::move(story));
  // The page is 612 wide and 792 high, and its transform shifts it by -306 and -396, half of each,
  // which puts its centre at the spread's origin. ParentStory must equal the story's Self, "st",
  // and "n" marks a frame with no neighbour in a text thread.
  root.push(El::make("Spread").attr("Self", "sp").child(
      El::make("Page").attr("Self", "pg").attr("GeometricBounds", "0 0 792 612").attr("ItemTransform", "1 0 0 1 -306 -396"))
                .child(El::make("TextFrame").attr("Self", "tf").attr("ParentStory", "st").attr("PreviousTextFrame", "n")
                           .attr("NextTextFrame", "n").attr("ItemTransform", "1 0 0 1 0 0")));
  return import_idml_report_with_previews(kit::package(root, {}), {}, {});
}

TEST(IdmlCharAttrs, RangesCarryTheirParagraphsAndTheirOwnFormattingAndReportWhatIsLeftOut) {
  // The paragraph sets size 14 and Italic for all three ranges below, so each expected run shows
  // which of the two survive beside the range's own values.
  El para = El::make("ParagraphStyleRange").attr("PointSize", "14").attr("FontStyle", "Italic");
  para.push(El::make("CharacterStyleRange").attr("FillColor", "Color/Paper").child(El::make("Content").text("ab")));
  // Size 0 lies below the lower limit of 0.1 and is dropped, while Bold on the same element still
  // counts: one refused value does not discard the others.
  para.push(El::make("CharacterStyleRange").attr("FontStyle", "Bold").attr("PointSize", "0").child(El::make("Content").text("cd")));
  // Both settings here are out of range, so this run ends with the paragraph's formatting alone.
  // Together with the 0 above, -12 makes two refusals for PointSize and 1e9 makes one for
  // HorizontalScale.
  para.push(El::make("CharacterStyleRange").attr("HorizontalScale", "1e9").attr("PointSize", "-12").child(
      El::make("Content").text("ef")));
  std::vector<El> children;
  children.push_back(std::move(para));
  auto got = one_story(std::move(children));
  // The assertion must come before the arrow operator is used, as a failed import holds an error
  // and no document.
  ASSERT_TRUE(got) << got.error().text();
  const doc::Story& s = *got->document.stories->begin()->second;
  ASSERT_EQ(s.runs().size(), 3u);
  // Color/Paper resolves to "[Paper]" although the package defines no colour element for it.
  EXPECT_EQ(compact(s.runs()[0].format.over), R"({"fontStyle":"Italic","size":14.0,"fill":"[Paper]"})");
  // The range's own value replaces the paragraph's; one out of range leaves the paragraph's.
  EXPECT_EQ(compact(s.runs()[1].format.over), R"({"fontStyle":"Bold","size":14.0})");
  EXPECT_EQ(compact(s.runs()[2].format.over), R"({"fontStyle":"Italic","size":14.0})");
  std::vector<std::string> entries;
  // Only the range entries are compared, so other lines in the import report do not affect this
  // test. Their order does matter, because the vectors are compared element by element.
  for (const std::string& e : got->report)
    if (e.find("out of range") != std::string::npos) entries.push_back(e);
  EXPECT_EQ(entries, (std::vector<std::string>{"story st: 2 character settings out of range were left out: PointSize",
                                               "story st: 1 character settings out of range were left out: HorizontalScale"}));
}

}  // namespace
}  // namespace vt::idml::import
