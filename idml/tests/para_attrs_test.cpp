/*
 * Checks how paragraph settings of an IDML element turn into the stored paragraph record, by
 * comparing its compact JSON with literal text. Simple settings are tables of rows, each read
 * twice: once as attributes of the element and once as children of its Properties. Those rows get
 * a new Importer per read, while the tests on warnings and on lookup tables keep one Importer over
 * several reads, so what it gathers carries over. The last two tests import whole packages, then
 * look at the report, the document check and single paragraphs, and the final one also composes
 * the story on a thread of its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/json.h"
#include "base/log.h"
#include "compose/composed.h"
#include "compose/entry.h"
#include "idml/import/entry.h"
#include "idml/import/importer.h"
#include "idml/import/list_entries.h"
#include "idml/import/para_attrs.h"
#include "idml/import/para_lists.h"
#include "idml/tests/import_seed.h"
#include "idml/tests/kit/package_kit.h"

namespace vt::idml::import {
namespace {

using xml::El;
using Attrs = std::vector<std::pair<std::string, std::string>>;

// One row: the settings put on a single element, and the JSON expected for them in both forms. The
// list needs at least one pair, because the failure label is built from the first one. Settings
// that only work together, such as NumberingContinue with NumberingStartAt, go into the same row.
struct Case {
  Attrs attrs;
  std::string json;  ///< the stored form of the record read
};

// The values are set untouched, blanks included, since several rows depend on whether a leading
// blank is ignored.
El with_attrs(const Attrs& attrs) {
  El e = El::make("ParagraphStyleRange");
  for (const auto& [name, value] : attrs) e.set(name, value);
  return e;
}

// Each pair becomes an element of its own, with the value as its text, and all of them share a
// single Properties parent.
El with_props(const Attrs& attrs) {
  El props = El::make("Properties");
  for (const auto& [name, value] : attrs) props.push(El::make(name).text(value));
  return El::make("ParagraphStyleRange").child(std::move(props));
}

// The comparison is by text, so an expected string must match the writer exactly: keys in
// alphabetical order, no spaces between tokens, lengths and ratios with a decimal point (12.0) and
// counts without one (3).
std::string stored(const doc::ParaAttrs& a) { return base::json::dump(a.to_value(), base::json::Style::compact); }

// A new Importer for each read starts with no mojikumi or kinsoku tables, so a row cannot depend
// on the rows before it, and references are read without a table to look them up in. A result of
// "{}" means that no field was set, which differs from a field set to 0, false or null.
std::string read(const El& e) {
  Importer im({}, {});
  return stored(im.para_attrs(e, "p"));
}

// Both forms must give the same JSON. The checks are EXPECT and not ASSERT, so one wrong row does
// not hide the rows after it.
void expect_both_forms(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Only the first pair names the row in a failure, so two-setting rows that start alike, such
    // as those with SpanColumnType=SpanColumns, have to be told apart by their JSON.
    const std::string what = fmt::format("{}={}", c.attrs.front().first, c.attrs.front().second);
    EXPECT_EQ(read(with_attrs(c.attrs)), c.json) << "attribute " << what;
    EXPECT_EQ(read(with_props(c.attrs)), c.json) << "property " << what;
  }
}

// Blanks are treated per setting: " CenterAlign " is still center, " KinsokuHangForce" matches
// nothing, and KinsokuType keeps its blank in the stored text. Unknown words also differ: an
// unknown Justification sets nothing, but an unknown ParagraphDirection falls back to leftToRight.
// A change that makes these uniform breaks rows here.
TEST(IdmlParaAttrs, AlignmentCjkAndArabicRows) {
  // Whole-number settings drop the fraction and are then held in a range: AutoTcy 3.7 gives 3 and
  // 5000 gives 1000, while GridGyoudori -2 gives 0. Escapes in a reference are decoded, so
  // Loose%3aWide is stored as Loose:Wide.
  expect_both_forms({
      {{{"Justification", " CenterAlign "}}, R"({"align":"center"})"},
      {{{"Justification", "Middle"}}, "{}"},
      {{{"KinsokuHangType", "KinsokuHangRegular"}}, R"({"kinsokuHang":"regular"})"},
      {{{"KinsokuHangType", " KinsokuHangForce"}}, "{}"},
      {{{"KinsokuHangType", "None"}}, R"({"kinsokuHang":"none"})"},
      {{{"Mojikumi", "MojikumiTable/Loose%3aWide"}}, R"({"mojikumi":"MojikumiTable/Loose:Wide"})"},
      {{{"KinsokuType", " KinsokuPushInFirst"}}, R"({"kinsokuType":" KinsokuPushInFirst"})"},
      {{{"BunriKinshi", " true "}}, R"({"bunriKinshi":true})"},
      {{{"Rensuuji", "false"}}, R"({"rensuuji":false})"},
      {{{"TreatIdeographicSpaceAsSpace", "yes"}}, "{}"},
      {{{"AutoTcy", "3.7"}}, R"({"autoTcy":3})"},
      {{{"AutoTcy", "5000"}}, R"({"autoTcy":1000})"},
      {{{"GridGyoudori", "-2"}}, R"({"gridGyoudori":0})"},
      {{{"AutoTcyIncludeRoman", "true"}}, R"({"autoTcyIncludeRoman":true})"},
      {{{"RotateSingleByteCharacters", "true"}}, R"({"rotateRoman":true})"},
      {{{"AllowArbitraryHyphenation", "true"}}, R"({"romanWordBreak":true})"},
      {{{"ParagraphGyoudori", "true"}}, R"({"paragraphGyoudori":true})"},
      {{{"KinsokuSet", "Unheard"}}, "{}"},
      {{{"ParagraphDirection", " RightToLeftDirection "}}, R"({"direction":"rightToLeft"})"},
      {{{"ParagraphDirection", "LeftToRightDirection"}}, R"({"direction":"leftToRight"})"},
      {{{"ParagraphDirection", "Sideways"}}, R"({"direction":"leftToRight"})"},
      {{{"Kashidas", "KashidasOff"}}, R"({"kashidas":false})"},
      {{{"Kashidas", "DefaultKashidas"}}, R"({"kashidas":true})"},
      {{{"Kashidas", "Some"}}, "{}"},
      {{{"ParagraphJustification", "NaskhJustification"}}, R"({"arabicJustification":"NaskhJustification"})"},
      {{{"ParagraphKashidaWidth", "2"}}, R"({"paragraphKashidaWidth":2.0})"},
  });
}

// A length that is not a finite number ("inf", "wide") sets nothing. For SameParaStyleSpacing the
// word Nothing is a value of its own, stored as null, so it can be told from a setting that was
// absent. Composer names lose their $ID/ prefix even when it is repeated, and an unknown composer
// becomes paragraph.
TEST(IdmlParaAttrs, IndentsSpacingDropCapsAndComposition) {
  // DropcapDetail is read as bits: 1 gives dropCapAlignLeft and 2 gives dropCapScaleDescenders, so
  // 3 sets both true, 2 writes the first as false, and a negative number writes neither.
  // GridAlignment fills two fields, and GridAlignFirstLineOnly changes gridAlign from allLines to
  // firstLineOnly. The count 1e12 stops at 4294967295, the largest unsigned 32-bit number.
  expect_both_forms({
      {{{"LeftIndent", "12"}}, R"({"leftIndent":12.0})"},
      {{{"RightIndent", " 4.5 "}}, R"({"rightIndent":4.5})"},
      {{{"FirstLineIndent", "-6"}}, R"({"firstLineIndent":-6.0})"},
      {{{"LastLineIndent", "3"}}, R"({"lastLineIndent":3.0})"},
      {{{"SpaceBefore", "8"}}, R"({"spaceBefore":8.0})"},
      {{{"SpaceAfter", "2"}}, R"({"spaceAfter":2.0})"},
      {{{"SpaceAfter", "inf"}}, "{}"},
      {{{"LeftIndent", "wide"}}, "{}"},
      {{{"SameParaStyleSpacing", "Nothing"}}, R"({"sameParaStyleSpacing":null})"},
      {{{"SameParaStyleSpacing", "6"}}, R"({"sameParaStyleSpacing":6.0})"},
      {{{"DropCapLines", "3"}}, R"({"dropCapLines":3})"},
      {{{"DropCapCharacters", "-1"}}, R"({"dropCapChars":0})"},
      {{{"DropcapDetail", "3"}}, R"({"dropCapAlignLeft":true,"dropCapScaleDescenders":true})"},
      {{{"DropcapDetail", "2"}}, R"({"dropCapAlignLeft":false,"dropCapScaleDescenders":true})"},
      {{{"DropcapDetail", "-1"}}, "{}"},
      {{{"GridAlignment", "None"}}, R"({"gridAlign":"none"})"},
      {{{"GridAlignment", "AlignEmTop"}}, R"({"gridAlign":"allLines","gridReference":"emTop"})"},
      {{{"GridAlignment", "AlignICFBottom"}, {"GridAlignFirstLineOnly", "true"}},
       R"({"gridAlign":"firstLineOnly","gridReference":"icfBottom"})"},
      {{{"Composer", "HL Composer"}}, R"({"composer":"paragraph"})"},
      {{{"Composer", "$ID/HL Single"}}, R"({"composer":"singleLine"})"},
      {{{"Composer", "HL Composer J"}}, R"({"composer":"japanese"})"},
      {{{"Composer", " $ID/$ID/HL Single J "}}, R"({"composer":"japaneseSingleLine"})"},
      {{{"Composer", "Someone's Composer"}}, R"({"composer":"paragraph"})"},
      {{{"Hyphenation", "false"}}, R"({"hyphenate":false})"},
      {{{"HyphenateWordsLongerThan", "7"}}, R"({"hyphMinWord":7})"},
      {{{"HyphenateAfterFirst", "1e12"}}, R"({"hyphAfterFirst":4294967295})"},
      {{{"HyphenateBeforeLast", "4"}}, R"({"hyphBeforeLast":4})"},
      {{{"HyphenateLadderLimit", "2.7"}}, R"({"hyphLimit":2})"},
  });
}

TEST(IdmlParaAttrs, HyphenationJustificationKeepsAndColumns) {
  // SpanColumnType decides whether spanColumns is written at all; a count alone sets nothing. The
  // count is then fitted to the kind: split raises 1 to 2, span stores 0 for a count it cannot
  // read and accepts "+3" as 3, and single leaves the count out.
  expect_both_forms({
      {{{"HyphenationZone", "18"}}, R"({"hyphZone":18.0})"},
      {{{"HyphenateCapitalizedWords", "false"}}, R"({"hyphCapitalized":false})"},
      {{{"HyphenateLastWord", "false"}}, R"({"hyphLastWord":false})"},
      {{{"HyphenateAcrossColumns", "false"}}, R"({"hyphAcrossColumn":false})"},
      {{{"HyphenWeight", "5"}}, R"({"hyphWeight":0.5})"},
      {{{"MinimumWordSpacing", "80"}}, R"({"wordSpaceMin":0.8})"},
      {{{"DesiredWordSpacing", "100"}}, R"({"wordSpaceDesired":1.0})"},
      {{{"MaximumWordSpacing", "150"}}, R"({"wordSpaceMax":1.5})"},
      {{{"MinimumLetterSpacing", "-5"}}, R"({"letterSpaceMin":-0.05})"},
      {{{"DesiredLetterSpacing", "0"}}, R"({"letterSpaceDesired":0.0})"},
      {{{"MaximumLetterSpacing", "10"}}, R"({"letterSpaceMax":0.1})"},
      {{{"MinimumGlyphScaling", "90"}}, R"({"glyphScaleMin":0.9})"},
      {{{"DesiredGlyphScaling", "100"}}, R"({"glyphScaleDesired":1.0})"},
      {{{"MaximumGlyphScaling", "110"}}, R"({"glyphScaleMax":1.1})"},
      {{{"AutoLeading", "120"}}, R"({"autoLeading":1.2})"},
      {{{"SingleWordJustification", "LeftAlign"}}, R"({"singleWordJustify":"left"})"},
      {{{"KeepWithNext", "-1"}}, R"({"keepWithNext":0})"},
      {{{"KeepLinesTogether", "true"}}, R"({"keepLinesTogether":true})"},
      {{{"IgnoreEdgeAlignment", "true"}}, R"({"ignoreOpticalMargin":true})"},
      {{{"KeepAllLinesTogether", "true"}}, R"({"keepAllLines":true})"},
      {{{"KeepFirstLines", "3"}}, R"({"keepFirst":3})"},
      {{{"KeepLastLines", "4.9"}}, R"({"keepLast":4})"},
      {{{"StartParagraph", " NextPage"}}, R"({"startParagraph":"nextPage"})"},
      {{{"StartParagraph", "Whenever"}}, "{}"},
      {{{"SpanColumnType", "SplitColumns"}, {"SpanSplitColumnCount", "1"}}, R"({"spanColumns":{"columns":2,"kind":"split"}})"},
      {{{"SpanColumnType", "SpanColumns"}, {"SpanSplitColumnCount", "x"}}, R"({"spanColumns":{"columns":0,"kind":"span"}})"},
      {{{"SpanColumnType", "SpanColumns"}, {"SpanSplitColumnCount", "+3"}}, R"({"spanColumns":{"columns":3,"kind":"span"}})"},
      {{{"SpanColumnType", "SingleColumn"}, {"SpanSplitColumnCount", "3"}}, R"({"spanColumns":{"kind":"single"}})"},
      {{{"SpanSplitColumnCount", "3"}}, "{}"},
      {{{"SplitColumnInsideGutter", "12"}}, R"({"splitInsideGutter":12.0})"},
      {{{"SplitColumnOutsideGutter", "4"}}, R"({"splitOutsideGutter":4.0})"},
  });
}

// A start number is stored only when NumberingContinue is false and NumberingStartAt is present.
// It is cut to a whole number and is at least 1, so 7.8 gives 7 and 0 gives 1. NumberingLevel
// rounds instead, so 2.5 gives 3, and is held between 1 and 9.
TEST(IdmlParaAttrs, BulletsNumberingAndListRows) {
  // References are reduced to plain names: a repeated NumberingList/ prefix goes completely,
  // [Default] becomes an empty list name and [No character style] becomes [None]. BulletsFont is
  // cut at the tab, which leaves the family without the style. An empty name is still written, so
  // it counts as a setting.
  expect_both_forms({
      {{{"AppliedNumberingList", "NumberingList/$ID/[Default]"}}, R"({"listName":""})"},
      {{{"AppliedNumberingList", " NumberingList/NumberingList/Steps%3a1 "}}, R"({"listName":"Steps:1"})"},
      {{{"NumberingContinue", "false"}, {"NumberingStartAt", "0"}}, R"({"startAt":1})"},
      {{{"NumberingContinue", "false"}, {"NumberingStartAt", "7.8"}}, R"({"startAt":7})"},
      {{{"NumberingContinue", "false"}}, "{}"},
      {{{"NumberingContinue", "true"}, {"NumberingStartAt", "5"}}, "{}"},
      {{{"BulletsAndNumberingListType", "BulletList"}}, R"({"listType":"bullets"})"},
      {{{"BulletsAndNumberingListType", "NumberedList"}}, R"({"listType":"numbers"})"},
      {{{"BulletsAndNumberingListType", "NoList"}}, R"({"listType":"none"})"},
      {{{"NumberingFormat", "I, II, III, IV..."}}, R"({"numberStyle":"upperRoman"})"},
      {{{"NumberingExpression", "^#.^t"}}, R"({"numberExpression":"^#.^t"})"},
      {{{"BulletsTextAfter", "^t"}}, R"({"listSeparator":"^t"})"},
      {{{"BalanceRaggedLines", "true"}}, R"({"balanceRagged":true})"},
      {{{"BalanceRaggedLines", "PyramidShape"}}, R"({"balanceRagged":true})"},
      {{{"BalanceRaggedLines", " NoBalancing"}}, R"({"balanceRagged":false})"},
      {{{"BalanceRaggedLines", "false"}}, R"({"balanceRagged":false})"},
      {{{"SpanColumnMinSpaceBefore", "6"}}, R"({"spanSpaceBefore":6.0})"},
      {{{"SpanColumnMinSpaceAfter", "3"}}, R"({"spanSpaceAfter":3.0})"},
      {{{"NumberingLevel", "0"}}, R"({"listLevel":1})"},
      {{{"NumberingLevel", "2.5"}}, R"({"listLevel":3})"},
      {{{"NumberingLevel", "12"}}, R"({"listLevel":9})"},
      {{{"BulletsCharacterStyle", " CharacterStyle/Bullet "}}, R"({"bulletCharStyle":"Bullet"})"},
      {{{"NumberingCharacterStyle", "CharacterStyle/$ID/[No character style]"}}, R"({"numberCharStyle":"[None]"})"},
      {{{"BulletsAlignment", "CenterAlign"}}, R"({"bulletAlign":"center"})"},
      {{{"NumberingAlignment", "RightAlign"}}, R"({"numberAlign":"right"})"},
      {{{"NumberingApplyRestartPolicy", "false"}}, R"({"restartNumbers":false})"},
      {{{"BulletsFont", "Minion Pro\tBold"}}, R"({"bulletFont":"Minion Pro"})"},
      {{{"BulletsFont", " $ID/ "}}, R"({"bulletFont":""})"},
      {{{"BulletsFontStyle", "$ID/$ID/Bold"}}, R"({"bulletFontStyle":"Bold"})"},
      {{{"BulletsFontStyle", "Nothing"}}, R"({"bulletFontStyle":""})"},
  });
}

// Tints are percentages stored as ratios with a top of 1.0, so 150 gives 1.0. A negative tint
// gives 1.0 as well and not 0, so a plain clamp to the range from 0 to 1 would fail the -1 row.
TEST(IdmlParaAttrs, ShadingAndBorderRows) {
  // Side lists run top, left, bottom, right, and naming one side fills the others with 0.0: a
  // right offset of 1 and a bottom offset of 4 give [0,0,4,1]. Corner lists start at top left and
  // end at bottom left. A corner that is not named is none with size 12, and a named corner
  // without a radius also gets 12.
  expect_both_forms({
      {{{"ParagraphShadingOn", "true"}}, R"({"shadingOn":true})"},
      {{{"ParagraphShadingColor", " Color/Black"}}, R"({"shadingColor":"[Black]"})"},
      {{{"ParagraphShadingTint", "50"}}, R"({"shadingTint":0.5})"},
      {{{"ParagraphShadingTint", "-1"}}, R"({"shadingTint":1.0})"},
      {{{"ParagraphShadingLeftOffset", "3"}}, R"({"shadingOffsets":[0.0,3.0,0.0,0.0]})"},
      {{{"ParagraphBorderOn", "true"}}, R"({"borderOn":true})"},
      {{{"ParagraphBorderColor", "Color/Paper"}}, R"({"borderColor":"[Paper]"})"},
      {{{"ParagraphBorderTint", "150"}}, R"({"borderTint":1.0})"},
      {{{"ParagraphBorderTopLineWeight", "2"}}, R"({"borderWeights":[2.0,0.0,0.0,0.0]})"},
      {{{"ParagraphBorderRightOffset", "1"}, {"ParagraphBorderBottomOffset", "4"}},
       R"({"borderOffsets":[0.0,0.0,4.0,1.0]})"},
      {{{"ParagraphBorderType", "StrokeStyle/$ID/Dashed"}}, R"({"borderType":{"kind":"dashed","pattern":[]}})"},
      {{{"ParagraphBorderStrokeEndCap", "RoundEndCap"}}, R"({"borderCap":"round"})"},
      {{{"ParagraphBorderStrokeEndJoin", "BevelEndJoin"}}, R"({"borderJoin":"bevel"})"},
      {{{"ParagraphBorderWidth", "TextWidth"}}, R"({"borderWidth":"text"})"},
      {{{"ParagraphBorderTopOrigin", "BaselineTopOrigin"}}, R"({"borderTop":"baseline"})"},
      {{{"ParagraphBorderBottomOrigin", "EmBoxBottomOrigin"}}, R"({"borderBottom":"emBox"})"},
      {{{"ParagraphBorderDisplayIfSplits", "true"}}, R"({"borderDisplayIfSplits":true})"},
      {{{"MergeConsecutiveParaBorders", "false"}}, R"({"borderMerge":false})"},
      {{{"ParagraphBorderGapColor", "Swatch/None"}}, R"({"borderGapColor":"[None]"})"},
      {{{"ParagraphBorderGapTint", "25"}}, R"({"borderGapTint":0.25})"},
      {{{"ParagraphShadingWidth", "ColumnWidth"}}, R"({"shadingWidth":"column"})"},
      {{{"ParagraphShadingTopOrigin", "LeadingTopOrigin"}}, R"({"shadingTop":"leading"})"},
      {{{"ParagraphShadingBottomOrigin", "BaselineBottomOrigin"}}, R"({"shadingBottom":"baseline"})"},
      {{{"ParagraphShadingClipToFrame", "true"}}, R"({"shadingClip":true})"},
      {{{"ParagraphShadingSuppressPrinting", "true"}}, R"({"shadingNonprinting":true})"},
      {{{"ParagraphBorderTopLeftCornerOption", "RoundedCorner"}, {"ParagraphBorderTopLeftCornerRadius", "4"}},
       R"({"borderCorners":[{"shape":"rounded","size":4.0},{"shape":"none","size":12.0},{"shape":"none","size":12.0},{"shape":"none","size":12.0}]})"},
      {{{"ParagraphShadingBottomLeftCornerOption", "InsetCorner"}},
       R"({"shadingCorners":[{"shape":"none","size":12.0},{"shape":"none","size":12.0},{"shape":"none","size":12.0},{"shape":"inset","size":12.0}]})"},
  });
}

// Guards against defaults leaking into the record: the zero offsets and the 12 pt corners may
// appear only once some side or corner is named. An empty Properties element must count the same
// as none.
TEST(IdmlParaAttrs, AnEmptyElementSetsNothing) {
  EXPECT_EQ(read(El::make("ParagraphStyleRange")), "{}");
  EXPECT_EQ(read(El::make("ParagraphStyleRange").child(El::make("Properties"))), "{}");
}


// Lengths the settings would refuse as line widths are kept within ±15552 pt and reported once per
// element, naming the keys.
TEST(IdmlParaAttrs, LengthsOutsideTheSettingsRangeAreClampedAndReported) {
  // The limit itself is allowed: 15552 passes unchanged and 15552.5 is brought back to it. A huge
  // but finite length such as 1e308 is kept at the limit, unlike "inf", which sets nothing. In a
  // list of sides the limit applies to each side, so the unnamed ones stay 0.0.
  expect_both_forms({
      {{{"LeftIndent", "1e308"}}, R"({"leftIndent":15552.0})"},
      {{{"RightIndent", "15552"}}, R"({"rightIndent":15552.0})"},
      {{{"RightIndent", "15552.5"}}, R"({"rightIndent":15552.0})"},
      {{{"FirstLineIndent", "-1e308"}}, R"({"firstLineIndent":-15552.0})"},
      {{{"LastLineIndent", "-15552"}}, R"({"lastLineIndent":-15552.0})"},
      {{{"SpaceBefore", "1e300"}}, R"({"spaceBefore":15552.0})"},
      {{{"SpaceAfter", "-1e308"}}, R"({"spaceAfter":-15552.0})"},
      {{{"HyphenationZone", "1e308"}}, R"({"hyphZone":15552.0})"},
      {{{"SameParaStyleSpacing", "1e200"}}, R"({"sameParaStyleSpacing":15552.0})"},
      {{{"ParagraphBorderLeftOffset", "-1e30"}}, R"({"borderOffsets":[0.0,-15552.0,0.0,0.0]})"},
  });
  // Warnings gather in the Importer, so both reads share one. The first read must leave the list
  // empty, or the exact comparison at the end would also see its entries.
  Importer im({}, {});
  (void)im.para_attrs(with_attrs({{"LeftIndent", "15552"}, {"SpaceAfter", "-15552"}}), "story 1, paragraph 1");
  // Lengths of exactly 15552 and -15552 are inside the range and must not be reported.
  EXPECT_TRUE(im.warnings.empty());
  (void)im.para_attrs(with_attrs({{"LeftIndent", "1e308"}, {"SpaceAfter", "-15553"}, {"RightIndent", "12"},
                                  {"ParagraphBorderTopOffset", "2e4"}, {"ParagraphBorderBottomOffset", "3e4"}}),
                      "story 1, paragraph 2");
  // The element gets one entry that starts with the place passed to para_attrs and names the
  // stored keys, not the IDML names. RightIndent is within range and is not listed, and
  // borderOffsets appears once although two of its sides were out of range.
  EXPECT_EQ(im.warnings.entries(),
            std::vector<std::string>{
                "story 1, paragraph 2: leftIndent, spaceAfter, borderOffsets outside ±15552 pt, kept at the limit"});
}

// These settings depend on tables held by the Importer, or on child elements with attributes of
// their own, which the two-form rows cannot express. The tables are filled by hand as the test
// goes on, so the order of the steps matters.
TEST(IdmlParaAttrs, KinsokuSetsMojikumiTablesBulletsAndRestartPolicies) {
  Importer im({}, {});
  // With an entry in this table, the reference is replaced by the name it maps to. Without one, as
  // in the Mojikumi row of the first test, the decoded reference itself is stored.
  im.mojikumi_tables.emplace("MojikumiTable/u9", "MojikumiTable/Tight");
  EXPECT_EQ(stored(im.para_attrs(with_attrs({{"Mojikumi", "MojikumiTable/u9"}}), "p")), R"({"mojikumi":"MojikumiTable/Tight"})");
  // "None" and "Nothing" are settings, not gaps: the field is present and holds a default Kinsoku.
  // That is why there are two levels to test before the double dereference, the first for whether
  // the field was set and the second for whether it holds a set.
  for (const char* none : {"None", "Nothing"}) {
    const doc::ParaAttrs a = im.para_attrs(with_attrs({{"KinsokuSet", none}}), "p");
    ASSERT_TRUE(a.kinsoku() && *a.kinsoku()) << none;
    EXPECT_EQ(**a.kinsoku(), doc::Kinsoku{}) << none;
  }
  // The word must match exactly. With a leading blank it is taken as an unknown set, and the field
  // stays unset.
  EXPECT_FALSE(im.para_attrs(with_attrs({{"KinsokuSet", " None"}}), "p").kinsoku());
  // A built-in set is found by the name at the end of the reference, without an entry in
  // kinsoku_sets, which is still empty at this point.
  const doc::ParaAttrs hard = im.para_attrs(with_attrs({{"KinsokuSet", "KinsokuTable/$ID/HardKinsoku"}}), "p");
  ASSERT_TRUE(hard.kinsoku() && *hard.kinsoku());
  EXPECT_EQ(**hard.kinsoku(), *doc::Kinsoku::named("HardKinsoku"));
  // A set of the package's own, read before the stories, by its Self; an unknown one sets nothing.
  im.kinsoku_sets.emplace("KinsokuTable/k1", doc::Kinsoku{"Own", ")", "(", "", ""});
  const doc::ParaAttrs own = im.para_attrs(with_attrs({{"KinsokuSet", "KinsokuTable/k1"}}), "p");
  ASSERT_TRUE(own.kinsoku() && *own.kinsoku());
  EXPECT_EQ((**own.kinsoku()).name, "Own");
  EXPECT_EQ((**own.kinsoku()).no_start, ")");
  EXPECT_FALSE(im.para_attrs(with_attrs({{"KinsokuSet", "KinsokuTable/k2"}}), "p").kinsoku());

  // Builds a BulletChar with its two attributes inside Properties. The type decides whether the
  // value is read as a character code at all.
  const auto bullet = [&](std::string_view type, std::string_view value) {
    El e = El::make("ParagraphStyleRange").child(El::make("Properties").child(
        El::make("BulletChar").attr("BulletCharacterType", type).attr("BulletCharacterValue", value)));
    return stored(im.para_attrs(e, "p"));
  };
  // The value is a decimal code point, with blanks around it and a plus sign accepted: 8226 is
  // U+2022, the bullet, and 65 is A.
  EXPECT_EQ(bullet("UnicodeWithFont", " 8226 "), R"({"bulletChar":"•"})");
  EXPECT_EQ(bullet("UnicodeOnly", "+65"), R"({"bulletChar":"A"})");
  // 1114111 is U+10FFFF, the highest code point. The expected text is an ordinary literal because
  // a raw string would not turn the \U escape into the character.
  EXPECT_EQ(bullet("UnicodeOnly", "1114111"), "{\"bulletChar\":\"\U0010FFFF\"}");
  // Values that name no character set nothing: 55296 and 57343 are the two ends of the surrogate
  // range, and 1114112 is one past the last code point. GlyphWithFont is refused even with a valid
  // number, so the type is checked as well as the value.
  for (const auto& [type, value] : std::vector<std::pair<std::string, std::string>>{
           {"UnicodeWithFont", "55296"}, {"UnicodeOnly", "57343"}, {"UnicodeOnly", "1114112"},
           {"GlyphWithFont", "8226"}, {"UnicodeOnly", "-8226"}, {"UnicodeOnly", "bullet"}})
    EXPECT_EQ(bullet(type, value), "{}") << type << " " << value;

  // An empty optional leaves the attribute off altogether, which makes it possible to test an
  // element that is present but bare.
  const auto restart = [&](std::optional<std::string> policy, std::optional<std::string> level) {
    El r = El::make("NumberingRestartPolicies");
    if (policy) r.set("RestartPolicy", *policy);
    if (level) r.set("LowerLevel", *level);
    return stored(im.para_attrs(El::make("ParagraphStyleRange").child(El::make("Properties").child(std::move(r))), "p"));
  };
  // LowerLevel counts only under SpecificPreviousLevel, whose name may have blanks around it.
  // Another policy, a level that is not a number, or no attributes at all gives 0, and the field
  // is still written, because the element being there is enough.
  EXPECT_EQ(restart(" SpecificPreviousLevel ", "2"), R"({"restartAfterLevel":2})");
  EXPECT_EQ(restart("AnyPreviousLevel", "2"), R"({"restartAfterLevel":0})");
  EXPECT_EQ(restart("SpecificPreviousLevel", "two"), R"({"restartAfterLevel":0})");
  EXPECT_EQ(restart(std::nullopt, std::nullopt), R"({"restartAfterLevel":0})");
}

// Every row writes the field it names, so that the export walks the same table.
TEST(IdmlParaAttrs, EveryRowNamesAFieldNoOtherRowWrites) {
  // Gathers the keys of the three tables in one list, so a field written by rows of two different
  // tables is caught as well as a repeat within one.
  std::vector<doc::ParaAttr> keys;
  for (const auto rows : {para_rows(), para_list_start_rows(), para_list_rows()})
    for (const ParaRow& row : rows) {
      // The count comes before the key is added; the other way round, each row would find itself.
      EXPECT_EQ(std::ranges::count(keys, row.key), 0) << row.idml;
      keys.push_back(row.key);
    }
  EXPECT_EQ(para_rows().size() + para_list_start_rows().size() + para_list_rows().size(), keys.size());
}

// The kit's formatted story opens whole: nothing reported, every paragraph keeps its own settings
// and the document passes its check.
TEST(IdmlParaAttrs, TheKitsFormattedParagraphsImportAndPassTheCheck) {
  // Goes through the whole import and not para_attrs alone, so the settings also have to survive
  // being placed in a story.
  const auto done = import_idml_report_with_previews(kit::formatted_package(kit::formatted_paragraphs(true)), {}, {});
  ASSERT_TRUE(done) << done.error().text();
  EXPECT_EQ(done->report, std::vector<std::string>{});
  EXPECT_TRUE(done->document.check());
  const doc::Story& s = *done->document.stories->begin()->second;
  // Stops here if the story is too short, since the loop below asks for paragraphs 0 to 6 by
  // index.
  ASSERT_GE(s.para_count(), 7u);
  // One entry per paragraph, in story order. The two numbered paragraphs differ only in startAt:
  // the first starts the Steps list at 3 and the second carries no start number, so it must not
  // pick one up from its neighbour.
  const std::vector<std::string> want{
      R"({"align":"right","firstLineIndent":-12.0,"leftIndent":24.0,"rightIndent":18.0,"spaceAfter":9.0,"spaceBefore":6.0})",
      R"({"dropCapChars":1,"dropCapLines":2})",
      R"({"nestedStyles":[{"count":1,"style":"Lead","through":true,"until":{"kind":"words"}}]})",
      R"({"tabs":[{"align":"left","leader":".","position":60.0},{"align":"right","position":200.0}]})",
      R"({"firstLineIndent":-18.0,"leftIndent":18.0,"listName":"Steps","listType":"numbers","numberExpression":"^#.^t","startAt":3})",
      R"({"firstLineIndent":-18.0,"leftIndent":18.0,"listName":"Steps","listType":"numbers","numberExpression":"^#.^t"})",
      R"({"bulletChar":"•","firstLineIndent":-18.0,"leftIndent":18.0,"listSeparator":"^t","listType":"bullets"})",
  };
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(stored(s.para_format(i).para), want[i]) << "paragraph " << i;
    // The style name is kept apart from the paragraph's own settings, so the JSON compared above
    // holds no trace of it.
    EXPECT_EQ(s.para_format(i).style, "[Basic Paragraph]");
  }
}

// The fuzz seed of paragraph settings at and past every limit opens: the lengths are kept at the
// limit and reported, the tab list repaired and counted, the GREP patterns ICU refuses kept.
TEST(IdmlParaAttrs, TheFuzzSeedsHostileParagraphsOpenAndPassTheCheck) {
  const std::vector<std::uint8_t> bytes = kit::import_seed("paragraphs.idml");
  // A seed without bytes ends the test here, so that it is not mistaken for an import that failed.
  ASSERT_FALSE(bytes.empty());
  const auto done = import_idml_report_with_previews(bytes, {}, {});
  ASSERT_TRUE(done) << done.error().text();
  EXPECT_TRUE(done->document.check());
  // The whole report is compared, so an extra or a missing entry fails as well. Tab repairs are
  // reported as a count, while lengths are reported by paragraph.
  EXPECT_EQ(done->report, (std::vector<std::string>{
                              "tab lists repaired to fit the limits (at most 100 stops, finite positions up to 216 in, "
                              "leaders of at most 8 characters, one stop per position): 1",
                              "story st, paragraph 1: leftIndent, rightIndent, hyphZone, borderWeights outside ±15552 pt, kept at the limit"}));
  const doc::Story& s = *done->document.stories->begin()->second;
  // The report counts paragraphs from 1 and para_format from 0, so this is the "paragraph 1" named
  // in the report.
  const doc::ParaAttrs& first = s.para_format(0).para;
  ASSERT_TRUE(first.grep_styles());
  // The unclosed pattern must come through import unchanged; it is refused only when the text is
  // composed.
  EXPECT_EQ(first.grep_styles()->front().pattern, "(a|[");
  EXPECT_EQ(first.tabs()->size(), 4u);
  EXPECT_EQ(*first.left_indent(), 15552.0);
  // spaceAfter stays unset instead of being held at the limit, which fits with the report not
  // naming it among the clamped lengths.
  EXPECT_FALSE(first.space_after());
  EXPECT_EQ(*first.drop_cap_style(), "Lead");
  // Composing reports the pattern ICU refuses and skips it; the rest of the story composes. A fresh
  // thread starts with an empty pattern cache, so the warning is made here whatever ran before.
  base::ScopedLogCapture capture;
  // Written by the thread and read here only after join, so the plain counter needs no lock.
  std::size_t lines = 0;
  // The join must come before the records are read, and it also keeps the captured references to
  // done, s and lines valid. The capture is opened on the test's own thread but has to receive
  // what this thread logs, or the count below would be 0.
  std::thread([&] {
    const compose::ComposedStory composed = compose::compose_story(done->document, s.id, {});
    for (const compose::FrameText& f : composed.frames) lines += f.lines.size();
  }).join();
  // Lines were made in spite of the refused pattern, so it costs its own styling and not the
  // story.
  EXPECT_GT(lines, 0u);
  const std::vector<base::LogRecord> records = capture.records();
  // Exactly one warning is expected, so the pattern must not be reported again each time it is
  // met. Only the start of the message is compared, which leaves the reason after the colon free
  // to vary.
  EXPECT_EQ(std::ranges::count_if(records, [](const base::LogRecord& r) {
              return r.level == base::LogLevel::warn && r.message.starts_with("GREP style \"(a|[\" skipped: ");
            }),
            1);
}

}  // namespace
}  // namespace vt::idml::import
