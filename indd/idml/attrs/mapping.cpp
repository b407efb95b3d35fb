/*
 * Turns the numeric attribute records of a document into named IDML attributes and properties,
 * driven by constant tables that pair a code with a name and a kind. Text lists go through
 * text_attrs_of, which indexes the records by code, walks the text rows, adds the attributes that
 * depend on several codes and fills in an empty font style; manual_kerning can then adjust the
 * kerning method in such a result. Table and cell lists are read directly from the list by
 * table_attrs and cell_attrs. Output follows the order of the tables, not of the records, and the
 * conversion of a single value is left to the kind functions.
 */
#include "indd/idml/attrs/mapping.h"

#include <algorithm>

#include "indd/attrs.h"
#include "indd/audit.h"
#include "indd/document.h"
#include "indd/idml/state.h"

namespace vt::indd::idml::mapping {

namespace {

using kind::Case;
using kind::EnumEntry;
using kind::k_stroke_styles;
using kind::Kind;
namespace v = model::attrs::v;

// The enumeration tables of the text rows.
constexpr EnumEntry k_kerning_method[] = {{15972, "$ID/Metrics"}, {79875, "$ID/Optical"}, {15973, "$ID/Metrics - Roman Only"}, {545, "$ID/None"}};
// As in the tables around it, an entry pairs a stored number with the text written for it. The
// numbers need not start at zero or be contiguous, so the pairs are spelled out instead of using
// the position in the array. These tables must stay ahead of k_rows, whose constant initializer
// refers to them.
constexpr EnumEntry k_composer[] = {{8193, "HL Single"}, {8194, "HL Composer"}, {8312, "HL Composer Optyca"}, {8313, "HL Single Optyca"}, {8208, "HL Composer J"}, {8209, "HL Single J"}};
constexpr EnumEntry k_capitalization[] = {{0, "Normal"}, {1, "SmallCaps"}, {2, "AllCaps"}, {3, "CapToSmallCap"}, {4, "LowerCase"}};
constexpr EnumEntry k_otf_figure_style[] = {{0, "TabularLining"}, {1, "ProportionalOldstyle"}, {2, "ProportionalLining"}, {3, "TabularOldstyle"}, {4, "Default"}};
// Holds the same five pairs as k_paragraph_break_type below. The two are separate tables behind
// separate rows, StartParagraph and ParagraphBreakType, so an entry added to one does not reach
// the other.
constexpr EnumEntry k_start_paragraph[] = {{0, "Anywhere"}, {1, "NextColumn"}, {2, "NextPage"}, {3, "NextFrame"}, {4, "NextOddPage"}};
constexpr EnumEntry k_paragraph_break_type[] = {{0, "Anywhere"}, {1, "NextColumn"}, {2, "NextPage"}, {3, "NextFrame"}, {4, "NextOddPage"}};
constexpr EnumEntry k_position[] = {{0, "Normal"}, {1, "Superscript"}, {2, "Subscript"}, {3, "OTSuperscript"}, {4, "OTSubscript"}, {5, "OTNumerator"}, {6, "OTDenominator"}};
// Counts from 1, unlike the border and shading width tables further down, which count from 0. A
// stored 1 is ColumnWidth here but TextWidth there, so these tables can't be merged.
constexpr EnumEntry k_rule_above_width[] = {{1, "ColumnWidth"}, {2, "TextWidth"}};
constexpr EnumEntry k_rule_below_width[] = {{1, "ColumnWidth"}, {2, "TextWidth"}};
constexpr EnumEntry k_single_word_justification[] = {{0, "LeftAlign"}, {3, "FullyJustified"}};
constexpr EnumEntry k_diacritic_position[] = {{4, "OpentypePosition"}, {5, "OpentypePositionFromBaseline"}};
// The numbering jumps from 6 to 8, so the last two entries must keep their explicit numbers: 8 is
// ToBindingSide and 9 is AwayFromBindingSide.
constexpr EnumEntry k_justification[] = {{0, "LeftAlign"}, {1, "CenterAlign"}, {2, "RightAlign"}, {3, "FullyJustified"}, {4, "LeftJustified"}, {5, "CenterJustified"}, {6, "RightJustified"}, {8, "ToBindingSide"}, {9, "AwayFromBindingSide"}};
constexpr EnumEntry k_end_join[] = {{0, "MiterEndJoin"}, {1, "RoundEndJoin"}};
constexpr EnumEntry k_span_column_type[] = {{0, "SingleColumn"}, {1, "SpanColumns"}, {2, "SplitColumns"}};
// Not interchangeable with k_character_alignment, though the texts overlap. AlignEmCenter is 3
// here and 1 there, and AlignEmTop is 2 here and 3 there.
constexpr EnumEntry k_grid_alignment[] = {{0, "None"}, {1, "AlignBaseline"}, {2, "AlignEmTop"}, {3, "AlignEmCenter"}};
constexpr EnumEntry k_bullets_and_numbering_list_type[] = {{0, "NoList"}, {1, "BulletList"}, {2, "NumberedList"}};
constexpr EnumEntry k_character_alignment[] = {{0, "AlignBaseline"}, {1, "AlignEmCenter"}, {2, "AlignEmBottom"}, {3, "AlignEmTop"}, {4, "AlignICFTop"}, {5, "AlignICFBottom"}};
constexpr EnumEntry k_page_number_type[] = {{0, "AutoPageNumber"}, {2, "NextPageNumber"}, {3, "TextVariable"}};
// Used through enumeration_text, not enumeration like its neighbours, and its row is marked as a
// child, so the result goes to the properties and not to the attributes.
constexpr EnumEntry k_numbering_format[] = {{107639, "1, 2, 3, 4..."}, {107640, "I, II, III, IV..."}, {107641, "i, ii, iii, iv..."}, {107642, "A, B, C, D..."}, {107643, "a, b, c, d..."}, {107671, "01,02,03..."}, {107687, "$ID/Circle Numbering"}, {0, "None"}};
constexpr EnumEntry k_balance_ragged_lines[] = {{0, "NoBalancing"}, {1, "VeeShape"}};
// Differs from k_bullets_alignment, which also has 1 for CenterAlign; the numbers 0 and 2 mean the
// same in both.
constexpr EnumEntry k_numbering_alignment[] = {{0, "LeftAlign"}, {2, "RightAlign"}};
constexpr EnumEntry k_bullets_alignment[] = {{0, "LeftAlign"}, {1, "CenterAlign"}, {2, "RightAlign"}};
// Here 0 is left to right and 1 is right to left. In k_character_direction 0 is the default, so
// the same two directions are 1 and 2 there. Swapping the tables would turn a stored 1 into the
// opposite direction.
constexpr EnumEntry k_paragraph_direction[] = {{0, "LeftToRightDirection"}, {1, "RightToLeftDirection"}};
constexpr EnumEntry k_paragraph_justification[] = {{0, "DefaultJustification"}, {6, "NaskhKashidaJustificationFrac"}};
constexpr EnumEntry k_character_direction[] = {{0, "DefaultDirection"}, {1, "LeftToRightDirection"}, {2, "RightToLeftDirection"}};
constexpr EnumEntry k_digits_type[] = {{0, "DefaultDigits"}, {2, "HindiDigits"}};
constexpr EnumEntry k_stroke_alignment[] = {{0, "CenterAlignment"}, {2, "OutsideAlignment"}};
constexpr EnumEntry k_leading_model[] = {{0, "LeadingModelRoman"}, {1, "LeadingModelAkiBelow"}, {2, "LeadingModelAkiAbove"}, {3, "LeadingModelCenter"}};
constexpr EnumEntry k_positional_form[] = {{0, "None"}, {1, "Calculate"}, {2, "Initial"}};
constexpr EnumEntry k_glyph_form[] = {{0, "None"}, {2, "ExpertForm"}, {5, "MonospacedHalfWidthForm"}, {9, "ProportionalWidthForm"}, {10, "FullWidthForm"}};
constexpr EnumEntry k_kinsoku_type[] = {{0, "KinsokuPushInFirst"}, {2, "KinsokuPushOutOnly"}, {3, "KinsokuPrioritizeAdjustmentAmount"}};
constexpr EnumEntry k_kinsoku_hang_type[] = {{0, "None"}, {1, "KinsokuHangRegular"}, {2, "KinsokuHangForce"}};
constexpr EnumEntry k_ruby_type[] = {{0, "GroupRuby"}, {1, "PerCharacterRuby"}};
constexpr EnumEntry k_kenten_kind[] = {{0, "None"}, {1, "KentenSesameDot"}, {5, "KentenSmallBlackCircle"}};
constexpr EnumEntry k_ruby_alignment[] = {{1, "RubyCenter"}, {2, "RubyRight"}, {4, "RubyJIS"}};
constexpr EnumEntry k_ruby_parent_spacing[] = {{0, "RubyParentNoAdjustment"}, {1, "RubyParentBothSides"}, {2, "RubyParent121Aki"}};
constexpr EnumEntry k_ruby_parent_overhang_amount[] = {{0, "None"}, {1, "RubyOverhangOneRuby"}, {5, "RubyOverhangNoLimit"}};
constexpr EnumEntry k_ruby_position[] = {{0, "AboveRight"}, {1, "BelowLeft"}};
constexpr EnumEntry k_warichu_alignment[] = {{0, "LeftAlign"}, {7, "Auto"}};
constexpr EnumEntry k_paragraph_border_stroke_end_cap[] = {{0, "ButtEndCap"}, {1, "RoundEndCap"}};
constexpr EnumEntry k_paragraph_border_width[] = {{0, "ColumnWidth"}, {1, "TextWidth"}};
constexpr EnumEntry k_paragraph_shading_width[] = {{0, "ColumnWidth"}, {1, "TextWidth"}};
constexpr EnumEntry k_provider_hyphenation_style[] = {{0, "HyphAll"}, {3, "HyphPreferredAesthetic"}};
// This table and the three after it each map the single number 65535 to Auto. They are kept apart
// so that the fill and stroke rows of ruby and kenten can gain entries independently.
constexpr EnumEntry k_ruby_overprint_fill[] = {{65535, "Auto"}};
constexpr EnumEntry k_ruby_overprint_stroke[] = {{65535, "Auto"}};
constexpr EnumEntry k_kenten_overprint_fill[] = {{65535, "Auto"}};
constexpr EnumEntry k_kenten_overprint_stroke[] = {{65535, "Auto"}};
constexpr EnumEntry k_kenten_alignment[] = {{1, "AlignKentenCenter"}};
constexpr EnumEntry k_kenten_position[] = {{0, "AboveRight"}};
constexpr EnumEntry k_kenten_custom_character[] = {{0, ""}};
constexpr EnumEntry k_kenten_character_set[] = {{0, "CharacterInput"}};
constexpr EnumEntry k_paragraph_border_stroke_end_join[] = {{0, "MiterEndJoin"}};
// Each corner of the paragraph border has a table of its own and is written by its own row in
// k_rows. The shading corners work differently: they are read in pairs by paired, with
// k_corner_options.
constexpr EnumEntry k_paragraph_border_top_left_corner_option[] = {{0, "None"}};
constexpr EnumEntry k_paragraph_border_top_right_corner_option[] = {{0, "None"}};
constexpr EnumEntry k_paragraph_border_bottom_left_corner_option[] = {{0, "None"}};
constexpr EnumEntry k_paragraph_border_bottom_right_corner_option[] = {{0, "None"}};
constexpr EnumEntry k_kashidas[] = {{0, "DefaultKashidas"}};
constexpr EnumEntry k_keyboard_direction[] = {{0, "DefaultDirection"}, {1, "LeftToRightDirection"}};

// Each row holds the kind, the name, the code and the child flag. The flag decides where
// text_attrs_of puts the result: false gives an attribute, true gives a property. Row order is
// output order and the codes are not sorted, so moving a row changes the output even though
// lookups still work. Some rows are also known by literal elsewhere: the names FontStyle,
// KerningValue and KerningMethod, and the codes 6919, 6931, 6955 and 122655. Changing one of those
// here means changing it in text_attrs_of or manual_kerning as well.
constexpr TextRow k_rows[] = {
    {Kind::of(Case::swatch), "FillColor", 6913, false},
    {Kind::of(Case::text_value), "FontStyle", 6914, false},
    {Kind::of(Case::number), "PointSize", 6915, false},
    {Kind::of(Case::percent), "HorizontalScale", 6918, false},
    {Kind::flag_equals(1), "Ligatures", 6920, false},
    {Kind::enumeration(k_kerning_method), "KerningMethod", 6919, false},
    {Kind::of(Case::number), "StrokeWeight", 6922, false},
    {Kind::scaled(1000), "Tracking", 6923, false},
    {Kind::of(Case::thousandths), "KerningValue", 6931, false},
    {Kind::enumeration(k_composer), "Composer", 6924, false},
    {Kind::of(Case::number), "DropCapCharacters", 6925, false},
    {Kind::of(Case::number), "DropCapLines", 6926, false},
    {Kind::of(Case::number), "BaselineShift", 6928, false},
    {Kind::enumeration(k_capitalization), "Capitalization", 6929, false},
    {Kind::of(Case::swatch), "StrokeColor", 6930, false},
    {Kind::of(Case::percent), "VerticalScale", 6933, false},
    {Kind::of(Case::number), "LeftIndent", 6934, false},
    {Kind::of(Case::number), "RightIndent", 6935, false},
    {Kind::of(Case::number), "FirstLineIndent", 6936, false},
    {Kind::of(Case::percent), "AutoLeading", 6938, false},
    {Kind::of(Case::number_or_auto), "Leading", 6939, true},
    {Kind::of(Case::language_ref), "AppliedLanguage", 6941, false},
    {Kind::flag_equals(3), "Hyphenation", 6943, false},
    {Kind::flag_equals(1), "NoBreak", 6948, false},
    {Kind::of(Case::number), "HyphenationZone", 6949, false},
    {Kind::of(Case::number), "SpaceBefore", 6950, false},
    {Kind::of(Case::number), "SpaceAfter", 6951, false},
    {Kind::of(Case::tab_list), "TabList", 6953, true},
    {Kind::flag_equals(1), "Underline", 6954, false},
    {Kind::of(Case::font_or_composite_font), "AppliedFont", 6955, true},
    {Kind::of(Case::open_type_features), "OpenTypeFeatures", 17070, true},
    {Kind::enumeration(k_otf_figure_style), "OTFFigureStyle", 6956, false},
    {Kind::of(Case::percent), "MaximumWordSpacing", 6958, false},
    {Kind::of(Case::percent), "MinimumWordSpacing", 6959, false},
    {Kind::of(Case::percent), "MaximumLetterSpacing", 6961, false},
    {Kind::of(Case::percent), "MinimumLetterSpacing", 6962, false},
    {Kind::enumeration(k_start_paragraph), "StartParagraph", 6967, false},
    {Kind::enumeration(k_position), "Position", 6972, false},
    {Kind::flag_equals(1), "KeepLinesTogether", 6976, false},
    {Kind::of(Case::number), "FillTint", 6978, false},
    {Kind::of(Case::number), "GradientFillAngle", 6982, false},
    {Kind::of(Case::number), "GradientFillLength", 6984, false},
    {Kind::of(Case::point), "GradientFillStart", 6986, false},
    {Kind::of(Case::number), "RuleAboveLineWeight", 6989, false},
    {Kind::of(Case::number), "RuleAboveOffset", 6991, false},
    {Kind::of(Case::number), "RuleAboveLeftIndent", 6992, false},
    {Kind::of(Case::number), "RuleAboveRightIndent", 6993, false},
    {Kind::enumeration(k_rule_above_width), "RuleAboveWidth", 6994, false},
    {Kind::of(Case::swatch_or_text_color), "RuleBelowColor", 6995, true},
    {Kind::of(Case::number), "RuleBelowLineWeight", 6996, false},
    {Kind::of(Case::number), "RuleBelowTint", 6997, false},
    {Kind::of(Case::number), "RuleBelowOffset", 6998, false},
    {Kind::flag_equals(1), "RuleBelow", 7005, false},
    {Kind::enumeration(k_paragraph_break_type), "ParagraphBreakType", 7018, false},
    {Kind::enumeration(k_single_word_justification), "SingleWordJustification", 7019, false},
    {Kind::of(Case::nested_styles), "AllNestedStyles", 7029, true},
    {Kind::of(Case::grep_styles), "AllGREPStyles", 7098, true},
    {Kind::of(Case::line_styles), "AllLineStyles", 7099, true},
    {Kind::flag_equals(1), "TreatIdeographicSpaceAsSpace", 17088, false},
    {Kind::enumeration(k_diacritic_position), "DiacriticPosition", 331544, false},
    {Kind::of(Case::cjk_table_ref), "Mojikumi", 16929, true},
    {Kind::of(Case::cjk_table_ref), "KinsokuSet", 16932, true},
    {Kind::enumeration(k_justification), "Justification", 7038, false},
    {Kind::of(Case::number), "DropcapDetail", 7040, false},
    {Kind::flag_equals(1), "OTFContextualAlternate", 7052, false},
    {Kind::of(Case::swatch_or_text_color), "UnderlineColor", 7053, true},
    {Kind::of(Case::number), "UnderlineOffset", 7057, false},
    {Kind::of(Case::number), "UnderlineWeight", 7060, false},
    {Kind::of(Case::number), "MiterLimit", 7095, false},
    {Kind::enumeration(k_end_join), "EndJoin", 7097, false},
    {Kind::enumeration(k_span_column_type), "SpanColumnType", 7101, false},
    {Kind::number_or(1, "All", "short"), "SpanSplitColumnCount", 7102, true},
    {Kind::of(Case::number), "SplitColumnInsideGutter", 7103, false},
    {Kind::of(Case::number), "SpanColumnMinSpaceAfter", 7108, false},
    {Kind::of(Case::swatch), "ParagraphShadingColor", 7122, true},
    {Kind::of(Case::number), "ParagraphShadingTint", 7123, false},
    {Kind::flag_equals(1), "ParagraphShadingOn", 7126, false},
    {Kind::of(Case::number), "ParagraphShadingTopOffset", 7131, false},
    {Kind::of(Case::number), "ParagraphShadingBottomOffset", 7132, false},
    {Kind::of(Case::swatch), "ParagraphBorderColor", 7158, true},
    {Kind::of(Case::swatch_or_none), "ParagraphBorderGapColor", 7162, true},
    {Kind::flag_equals(1), "ParagraphBorderOn", 7161, false},
    {Kind::of(Case::number), "ParagraphBorderTopOffset", 122627, false},
    {Kind::of(Case::number), "ParagraphShadingTopLeftCornerRadius", 122642, false},
    {Kind::of(Case::number), "ParagraphShadingBottomLeftCornerRadius", 122644, false},
    {Kind::of(Case::number), "ParagraphBorderBottomOffset", 122628, false},
    {Kind::number_or(-1, "SetIgnore", "unit"), "SameParaStyleSpacing", 122657, true},
    {Kind::flag_equals(1), "GridAlignFirstLineOnly", 16997, false},
    {Kind::flag_equals(1), "Tatechuyoko", 16990, false},
    {Kind::scaled(100), "ShataiDegreeAngle", 17017, false},
    {Kind::flag_equals(1), "ShataiAdjustTsume", 17018, false},
    {Kind::flag_equals(1), "ShataiAdjustRotation", 17019, false},
    {Kind::of(Case::non_zero_long), "RubyFlag", 16941, false},
    {Kind::of(Case::non_empty_text), "RubyString", 16942, false},
    {Kind::enumeration(k_grid_alignment), "GridAlignment", 16998, false},
    {Kind::enumeration(k_bullets_and_numbering_list_type), "BulletsAndNumberingListType", 107521, false},
    {Kind::of(Case::bullet_char), "BulletChar", 107526, true},
    {Kind::of(Case::font_family_or_empty), "BulletsFont", 107539, true},
    {Kind::of(Case::text_or_nothing), "BulletsFontStyle", 107540, true},
    {Kind::of(Case::numbering_list_ref), "AppliedNumberingList", 107543, true},
    {Kind::flag_equals(1), "NumberingContinue", 107545, false},
    {Kind::of(Case::character_style_ref), "BulletsCharacterStyle", 107551, true},
    {Kind::of(Case::character_style_ref), "NumberingCharacterStyle", 107552, true},
    {Kind::of(Case::text_value), "NumberingExpression", 107555, false},
    {Kind::of(Case::number), "HyphenateLadderLimit", 6932, false},
    {Kind::of(Case::boolean), "HyphenateLastWord", 7016, false},
    {Kind::of(Case::boolean), "HyphenateAcrossColumns", 7045, false},
    {Kind::of(Case::boolean), "HyphenateCapitalizedWords", 6946, false},
    {Kind::of(Case::percent), "MaximumGlyphScaling", 6964, false},
    {Kind::of(Case::percent), "MinimumGlyphScaling", 6965, false},
    {Kind::of(Case::percent), "DesiredGlyphScaling", 6963, false},
    {Kind::of(Case::number), "HyphenateAfterFirst", 6944, false},
    {Kind::of(Case::number), "HyphenateWordsLongerThan", 6947, false},
    {Kind::of(Case::number), "KeepWithNext", 6969, false},
    {Kind::of(Case::percent), "DesiredWordSpacing", 6957, false},
    {Kind::of(Case::number), "HyphenateBeforeLast", 6945, false},
    {Kind::of(Case::percent), "DesiredLetterSpacing", 6960, false},
    {Kind::of(Case::boolean), "KeepAllLinesTogether", 6968, false},
    {Kind::enumeration(k_character_alignment), "CharacterAlignment", 6974, false},
    {Kind::enumeration(k_page_number_type), "PageNumberType", 6921, false},
    {Kind::of(Case::builtin_text), "CustomGlyph", 7006, true},
    {Kind::of(Case::swatch_or_text_color), "RuleAboveColor", 6988, true},
    {Kind::of(Case::boolean), "RuleAbove", 7004, false},
    {Kind::of(Case::number), "HyphenWeight", 7043, false},
    {Kind::stroke_type("StrokeStyle/$ID/", k_stroke_styles), "RuleAboveType", 7025, true},
    {Kind::stroke_type("StrokeStyle/$ID/", k_stroke_styles), "UnderlineType", 7061, true},
    {Kind::stroke_type("StrokeStyle/$ID/", k_stroke_styles), "RuleBelowType", 7026, true},
    {Kind::stroke_type("StrokeStyle/$ID/", k_stroke_styles), "StrikeThroughType", 7069, true},
    {Kind::enumeration_text(k_numbering_format), "NumberingFormat", 107531, true},
    {Kind::enumeration(k_balance_ragged_lines), "BalanceRaggedLines", 7027, true},
    {Kind::enumeration(k_numbering_alignment), "NumberingAlignment", 107554, false},
    {Kind::enumeration(k_bullets_alignment), "BulletsAlignment", 107553, false},
    {Kind::of(Case::number), "RuleAboveTint", 6990, false},
    {Kind::enumeration(k_paragraph_direction), "ParagraphDirection", 331561, false},
    {Kind::enumeration(k_paragraph_justification), "ParagraphJustification", 331562, false},
    {Kind::enumeration(k_character_direction), "CharacterDirection", 331551, false},
    {Kind::enumeration(k_digits_type), "DigitsType", 331537, false},
    {Kind::of(Case::number), "NumberingLevel", 107544, false},
    {Kind::of(Case::text_value), "BulletsTextAfter", 107556, false},
    {Kind::of(Case::boolean), "NumberingApplyRestartPolicy", 107549, false},
    {Kind::enumeration(k_stroke_alignment), "StrokeAlignment", 7096, false},
    {Kind::enumeration(k_leading_model), "LeadingModel", 17047, false},
    {Kind::of(Case::boolean), "KeepWithPrevious", 7105, false},
    {Kind::of(Case::number), "UnderlineTint", 7059, false},
    {Kind::of(Case::swatch_or_text_color), "UnderlineGapColor", 7054, true},
    {Kind::of(Case::swatch_or_text_color), "RuleAboveGapColor", 7031, true},
    {Kind::of(Case::swatch_or_text_color), "StrikeThroughColor", 7062, true},
    {Kind::of(Case::boolean), "Rensuuji", 17004, false},
    {Kind::of(Case::boolean), "OTFProportionalMetrics", 17045, false},
    {Kind::of(Case::number), "RuleBelowLeftIndent", 6999, false},
    {Kind::of(Case::number), "RuleBelowRightIndent", 7000, false},
    {Kind::enumeration(k_rule_below_width), "RuleBelowWidth", 7001, false},
    {Kind::of(Case::boolean), "KeepRuleAboveInFrame", 7046, false},
    {Kind::of(Case::boolean), "OTFTitling", 7023, false},
    {Kind::of(Case::boolean), "OTFDiscretionaryLigature", 7022, false},
    {Kind::of(Case::boolean), "OTFSwash", 7114, false},
    {Kind::of(Case::number), "OTFStylisticSets", 7049, false},
    {Kind::of(Case::boolean), "OverprintFill", 6980, false},
    {Kind::of(Case::boolean), "UnderlineOverprint", 7058, false},
    {Kind::of(Case::boolean), "UnderlineGapOverprint", 7055, false},
    {Kind::of(Case::boolean), "StrikeThru", 6973, false},
    {Kind::of(Case::number), "StrikeThroughOffset", 7066, false},
    {Kind::of(Case::number), "StrikeThroughWeight", 7070, false},
    {Kind::of(Case::number), "StrikeThroughTint", 7068, false},
    {Kind::of(Case::number), "RuleAboveGapTint", 7032, false},
    {Kind::of(Case::number), "Skew", 6987, false},
    {Kind::of(Case::number), "LastLineIndent", 7013, false},
    {Kind::enumeration(k_positional_form), "PositionalForm", 7041, false},
    {Kind::of(Case::boolean), "IgnoreEdgeAlignment", 7047, false},
    {Kind::enumeration(k_glyph_form), "GlyphForm", 17069, false},
    {Kind::of(Case::number), "LeadingAki", 16930, false},
    {Kind::of(Case::number), "TrailingAki", 16931, false},
    {Kind::enumeration(k_kinsoku_type), "KinsokuType", 16933, false},
    {Kind::enumeration(k_kinsoku_hang_type), "KinsokuHangType", 16934, false},
    {Kind::of(Case::boolean), "BunriKinshi", 16935, false},
    {Kind::of(Case::number), "Tsume", 16925, false},
    {Kind::of(Case::boolean), "CjkGridTracking", 17062, false},
    {Kind::of(Case::boolean), "RubyOpenTypePro", 16940, false},
    {Kind::of(Case::number), "RubyFontSize", 16943, false},
    {Kind::of(Case::number), "KentenFontSize", 16968, false},
    {Kind::enumeration(k_ruby_type), "RubyType", 16946, false},
    {Kind::enumeration(k_kenten_kind), "KentenKind", 16967, false},
    {Kind::enumeration(k_ruby_alignment), "RubyAlignment", 16945, false},
    {Kind::enumeration(k_ruby_parent_spacing), "RubyParentSpacing", 16949, false},
    {Kind::enumeration(k_ruby_parent_overhang_amount), "RubyParentOverhangAmount", 16956, false},
    {Kind::enumeration(k_ruby_position), "RubyPosition", 16954, false},
    {Kind::of(Case::number), "RubyYOffset", 16953, false},
    {Kind::of(Case::percent), "RubyParentScalingPercent", 16959, false},
    {Kind::of(Case::boolean), "RubyAutoScaling", 16958, false},
    {Kind::of(Case::boolean), "RubyAutoAlign", 16955, false},
    {Kind::of(Case::number), "RubyAutoTcyDigits", 17073, false},
    {Kind::of(Case::boolean), "RubyAutoTcyIncludeRoman", 17074, false},
    {Kind::of(Case::percent), "RubyXScale", 16950, false},
    {Kind::of(Case::percent), "KentenXScale", 16972, false},
    {Kind::enumeration(k_warichu_alignment), "WarichuAlignment", 17025, false},
    {Kind::of(Case::boolean), "Warichu", 17021, false},
    {Kind::of(Case::number), "WarichuLines", 17022, false},
    {Kind::of(Case::percent), "WarichuSize", 17023, false},
    {Kind::of(Case::number), "WarichuLineSpacing", 17024, false},
    {Kind::of(Case::nothing_if_empty), "RubyFontStyle", 16948, true},
    {Kind::of(Case::nothing_if_empty), "KentenFontStyle", 16971, true},
    {Kind::of(Case::boolean), "MergeConsecutiveParaBorders", 122655, false},
    {Kind::of(Case::number), "ParagraphBorderTopLineWeight", 122650, false},
    {Kind::of(Case::number), "ParagraphBorderBottomLineWeight", 122651, false},
    {Kind::of(Case::number), "ParagraphBorderLeftLineWeight", 122652, false},
    {Kind::of(Case::number), "ParagraphBorderRightLineWeight", 122653, false},
    {Kind::of(Case::number), "ParagraphBorderLeftOffset", 122625, false},
    {Kind::of(Case::number), "ParagraphBorderRightOffset", 122626, false},
    {Kind::of(Case::number), "ParagraphBorderTint", 7159, false},
    {Kind::enumeration(k_paragraph_border_stroke_end_cap), "ParagraphBorderStrokeEndCap", 122646, false},
    {Kind::enumeration(k_paragraph_border_width), "ParagraphBorderWidth", 122647, false},
    {Kind::enumeration(k_provider_hyphenation_style), "ProviderHyphenationStyle", 122656, false},
    {Kind::of(Case::number), "ParagraphShadingLeftOffset", 7129, false},
    {Kind::of(Case::number), "ParagraphShadingRightOffset", 7130, false},
    {Kind::enumeration(k_paragraph_shading_width), "ParagraphShadingWidth", 7125, false},
    {Kind::of(Case::boolean), "ParagraphShadingClipToFrame", 7127, false},
    {Kind::of(Case::boolean), "ParagraphShadingOverprint", 7124, false},
    {Kind::stroke_type("StrokeStyle/$ID/", k_stroke_styles), "ParagraphBorderType", 7165, true},
    {Kind::of(Case::number), "KeepFirstLines", 6970, false},
    {Kind::of(Case::number), "KeepLastLines", 6971, false},
    {Kind::of(Case::boolean), "AllowArbitraryHyphenation", 17089, false},
    {Kind::of(Case::number), "GridGyoudori", 16996, false},
    {Kind::of(Case::boolean), "RotateSingleByteCharacters", 17000, false},
    {Kind::of(Case::number), "AutoTcy", 16993, false},
    {Kind::of(Case::boolean), "ScaleAffectsLineHeight", 17059, false},
    {Kind::of(Case::font_family_or_empty), "RubyFont", 16947, true},
    {Kind::of(Case::swatch_or_text_color), "KentenFillColor", 16983, true},
    {Kind::of(Case::number), "StrokeTint", 6977, false},
    {Kind::of(Case::boolean), "OverprintStroke", 6979, false},
    {Kind::of(Case::number), "GradientStrokeAngle", 6981, false},
    {Kind::of(Case::number), "GradientStrokeLength", 6983, false},
    {Kind::of(Case::point), "GradientStrokeStart", 6985, false},
    {Kind::of(Case::boolean), "RuleAboveOverprint", 7002, false},
    {Kind::of(Case::boolean), "RuleBelowOverprint", 7003, false},
    {Kind::of(Case::boolean), "OTFOrdinal", 7020, false},
    {Kind::of(Case::boolean), "OTFFraction", 7021, false},
    {Kind::of(Case::boolean), "RuleAboveGapOverprint", 7033, false},
    {Kind::of(Case::swatch_or_text_color), "RuleBelowGapColor", 7035, true},
    {Kind::of(Case::number), "RuleBelowGapTint", 7036, false},
    {Kind::of(Case::boolean), "RuleBelowGapOverprint", 7037, false},
    {Kind::of(Case::boolean), "OTFMark", 7042, false},
    {Kind::of(Case::boolean), "OTFLocale", 7044, false},
    {Kind::of(Case::boolean), "OTFSlashedZero", 7048, false},
    {Kind::of(Case::boolean), "OTFHistorical", 7050, false},
    {Kind::of(Case::number), "UnderlineGapTint", 7056, false},
    {Kind::of(Case::swatch_or_text_color), "StrikeThroughGapColor", 7063, true},
    {Kind::of(Case::boolean), "StrikeThroughGapOverprint", 7064, false},
    {Kind::of(Case::number), "StrikeThroughGapTint", 7065, false},
    {Kind::of(Case::boolean), "StrikeThroughOverprint", 7067, false},
    {Kind::of(Case::number), "SplitColumnOutsideGutter", 7104, false},
    {Kind::of(Case::number), "SpanColumnMinSpaceBefore", 7107, false},
    {Kind::of(Case::boolean), "ParagraphShadingSuppressPrinting", 7128, false},
    {Kind::of(Case::boolean), "ParagraphBorderOverprint", 7160, false},
    {Kind::of(Case::number), "ParagraphBorderGapTint", 7163, false},
    {Kind::of(Case::boolean), "ParagraphBorderGapOverprint", 7164, false},
    {Kind::of(Case::percent), "RubyYScale", 16951, false},
    {Kind::of(Case::number), "RubyXOffset", 16952, false},
    {Kind::of(Case::boolean), "RubyOverhang", 16957, false},
    {Kind::of(Case::swatch_or_text_color), "RubyFill", 16960, true},
    {Kind::of(Case::number), "RubyTint", 16961, false},
    {Kind::enumeration(k_ruby_overprint_fill), "RubyOverprintFill", 16962, false},
    {Kind::of(Case::swatch_or_text_color), "RubyStroke", 16963, true},
    {Kind::of(Case::number), "RubyStrokeTint", 16964, false},
    {Kind::enumeration(k_ruby_overprint_stroke), "RubyOverprintStroke", 16965, false},
    {Kind::of(Case::number), "RubyWeight", 16966, false},
    {Kind::of(Case::font_family_or_empty), "KentenFont", 16970, true},
    {Kind::of(Case::percent), "KentenYScale", 16973, false},
    {Kind::of(Case::number), "KentenPlacement", 16975, false},
    {Kind::enumeration(k_kenten_alignment), "KentenAlignment", 16976, false},
    {Kind::enumeration(k_kenten_position), "KentenPosition", 16977, false},
    {Kind::enumeration(k_kenten_custom_character), "KentenCustomCharacter", 16978, false},
    {Kind::enumeration(k_kenten_character_set), "KentenCharacterSet", 16979, false},
    {Kind::of(Case::number), "KentenTint", 16984, false},
    {Kind::enumeration(k_kenten_overprint_fill), "KentenOverprintFill", 16985, false},
    {Kind::of(Case::swatch_or_text_color), "KentenStrokeColor", 16986, true},
    {Kind::of(Case::number), "KentenStrokeTint", 16987, false},
    {Kind::enumeration(k_kenten_overprint_stroke), "KentenOverprintStroke", 16988, false},
    {Kind::of(Case::number), "KentenWeight", 16989, false},
    {Kind::of(Case::number), "TatechuyokoXOffset", 16991, false},
    {Kind::of(Case::number), "TatechuyokoYOffset", 16992, false},
    {Kind::of(Case::boolean), "AutoTcyIncludeRoman", 16994, false},
    {Kind::of(Case::number), "Jidori", 16995, false},
    {Kind::of(Case::number), "CharacterRotation", 16999, false},
    {Kind::of(Case::number), "ShataiMagnification", 17016, false},
    {Kind::of(Case::number), "WarichuCharsBeforeBreak", 17038, false},
    {Kind::of(Case::number), "WarichuCharsAfterBreak", 17039, false},
    {Kind::of(Case::boolean), "OTFHVKana", 17044, false},
    {Kind::of(Case::boolean), "OTFRomanItalics", 17046, false},
    {Kind::of(Case::boolean), "ParagraphGyoudori", 17060, false},
    {Kind::of(Case::boolean), "RubyAutoTcyAutoScale", 17075, false},
    {Kind::of(Case::number), "NumberingStartAt", 107527, false},
    {Kind::of(Case::restart_policies), "NumberingRestartPolicies", 107550, true},
    {Kind::enumeration(k_paragraph_border_stroke_end_join), "ParagraphBorderStrokeEndJoin", 122629, false},
    {Kind::enumeration(k_paragraph_border_top_left_corner_option), "ParagraphBorderTopLeftCornerOption", 122630, false},
    {Kind::enumeration(k_paragraph_border_top_right_corner_option), "ParagraphBorderTopRightCornerOption", 122631, false},
    {Kind::enumeration(k_paragraph_border_bottom_left_corner_option), "ParagraphBorderBottomLeftCornerOption", 122632, false},
    {Kind::enumeration(k_paragraph_border_bottom_right_corner_option), "ParagraphBorderBottomRightCornerOption", 122633, false},
    {Kind::of(Case::boolean), "ParagraphBorderDisplayIfSplits", 122654, false},
    {Kind::enumeration(k_kashidas), "Kashidas", 331541, false},
    {Kind::of(Case::number), "ParagraphKashidaWidth", 331563, false},
    {Kind::of(Case::number), "XOffsetDiacritic", 331567, false},
    {Kind::of(Case::number), "YOffsetDiacritic", 331568, false},
    {Kind::of(Case::boolean), "OTFOverlapSwash", 331580, false},
    {Kind::of(Case::boolean), "OTFStylisticAlternate", 331581, false},
    {Kind::of(Case::boolean), "OTFJustificationAlternate", 331582, false},
    {Kind::of(Case::boolean), "OTFStretchedAlternate", 331583, false},
    {Kind::enumeration(k_keyboard_direction), "KeyboardDirection", 331584, false},
};
// Pins the row count at compile time: adding or dropping a row stops the build until this number
// is changed along with it.
static_assert(std::size(k_rows) == 307);

// The enumeration tables of the table, cell and edge rows.
constexpr EnumEntry k_column_fills_priority[] = {{0, "false"}};
constexpr EnumEntry k_break_headers[] = {{2, "OncePerPage"}};
// Shared by the four SameAsBodyRegion rows of the table styles, so both texts must suit each of
// them.
constexpr EnumEntry k_region_same_as_body[] = {{0, "false"}, {1, "true"}};
// Used by the SkipFirstHeader and SkipLastFooter group and also by the WritingDirection row of the
// cells; a change made for one reaches the other.
constexpr EnumEntry k_skip_first_header[] = {{1, "true"}};
constexpr EnumEntry k_vertical_justification[] = {{0, "TopAlign"}, {1, "CenterAlign"}, {2, "BottomAlign"}, {3, "JustifyAlign"}};
constexpr EnumEntry k_first_baseline_offset[] = {{0, "LeadingOffset"}, {1, "AscentOffset"}, {3, "EmboxHeight"}};
// Here 2 is NextColumn, while k_start_paragraph has 1 for it and 2 for NextPage, so the paragraph
// table can't stand in for this one.
constexpr EnumEntry k_start_row[] = {{0, "Anywhere"}, {2, "NextColumn"}};

// Written by table_attrs for tables and table styles alike. These rows put the name first, then
// the code, then the kind, the reverse of the order in k_rows, and have no child flag. Attributes
// that need several codes to agree, such as the border strokes and the column stroke types, are in
// k_group_rows instead.
constexpr kind::Row k_table_rows[] = {
    {"SpaceBefore", 46690, Kind::of(Case::number)},
    {"SpaceAfter", 46691, Kind::of(Case::number)},
    {"StartRowStrokeCount", 46726, Kind::of(Case::long_value)},
    {"EndRowStrokeCount", 46727, Kind::of(Case::long_value)},
    {"StartColumnStrokeCount", 46732, Kind::of(Case::long_value)},
    {"EndColumnStrokeCount", 46733, Kind::of(Case::long_value)},
    {"StartRowFillCount", 46717, Kind::of(Case::long_value)},
    {"EndRowFillCount", 46718, Kind::of(Case::long_value)},
    {"StartRowStrokeColor", 46724, Kind::of(Case::swatch)},
    {"EndRowStrokeColor", 46725, Kind::of(Case::swatch)},
    {"StartColumnStrokeColor", 46730, Kind::of(Case::swatch)},
    {"EndColumnStrokeColor", 46731, Kind::of(Case::swatch)},
    {"StartRowStrokeWeight", 46736, Kind::of(Case::number)},
    {"EndRowStrokeWeight", 46737, Kind::of(Case::number)},
    {"StartColumnStrokeWeight", 46738, Kind::of(Case::number)},
    {"EndColumnStrokeWeight", 46739, Kind::of(Case::number)},
    {"StartRowStrokeType", 46728, Kind::of(Case::stroke_class_ref)},
    {"EndRowStrokeType", 46729, Kind::of(Case::stroke_class_ref)},
    {"StartRowStrokeTint", 46772, Kind::of(Case::number)},
    {"EndRowStrokeTint", 46773, Kind::of(Case::number)},
    {"StartColumnStrokeTint", 46774, Kind::of(Case::number)},
    {"EndColumnStrokeTint", 46775, Kind::of(Case::number)},
    {"ColumnFillsPriority", 46723, Kind::enumeration(k_column_fills_priority)},
    {"StartRowFillColor", 46715, Kind::of(Case::swatch)},
    {"EndRowFillColor", 46716, Kind::of(Case::swatch)},
    {"StartColumnFillColor", 46719, Kind::of(Case::swatch)},
    {"EndColumnFillColor", 46720, Kind::of(Case::swatch)},
    {"StartRowFillTint", 46768, Kind::of(Case::number)},
    {"EndRowFillTint", 46769, Kind::of(Case::number)},
    {"StartColumnFillTint", 46770, Kind::of(Case::number)},
    {"EndColumnFillTint", 46771, Kind::of(Case::number)},
    {"SkipFirstAlternatingFillRows", 46741, Kind::of(Case::long_value)},
    {"SkipFirstAlternatingStrokeRows", 46818, Kind::of(Case::long_value)},
    {"GraphicLeftInset", 66672, Kind::of(Case::number)},
    {"GraphicTopInset", 66673, Kind::of(Case::number)},
    {"GraphicRightInset", 66674, Kind::of(Case::number)},
    {"GraphicBottomInset", 66675, Kind::of(Case::number)},
    {"ClipContentToGraphicCell", 66680, Kind::enumeration(k_column_fills_priority)},
};
// Added by table_attrs only when the list does not belong to a style. The four inset codes also
// appear in k_cell_rows and k_text_cell_rows, where they are written under further names.
constexpr kind::Row k_story_table_rows[] = {
    {"LeftInset", 46635, Kind::of(Case::number)},
    {"TopInset", 46636, Kind::of(Case::number)},
    {"RightInset", 46637, Kind::of(Case::number)},
    {"BottomInset", 46638, Kind::of(Case::number)},
    {"BreakHeaders", 66568, Kind::enumeration(k_break_headers)},
};
// The counterpart of k_story_table_rows: table_attrs reads one or the other, depending on
// for_style, so a row placed here does not show up on a table in a story.
constexpr kind::Row k_table_style_rows[] = {
    {"HeaderRegionCellStyle", 66640, Kind::of(Case::cell_style_ref)},
    {"FooterRegionCellStyle", 66641, Kind::of(Case::cell_style_ref)},
    {"BodyRegionCellStyle", 66642, Kind::of(Case::cell_style_ref)},
    {"LeftColumnRegionCellStyle", 66643, Kind::of(Case::cell_style_ref)},
    {"RightColumnRegionCellStyle", 66644, Kind::of(Case::cell_style_ref)},
    {"HeaderRegionSameAsBodyRegion", 66647, Kind::enumeration(k_region_same_as_body)},
    {"FooterRegionSameAsBodyRegion", 66648, Kind::enumeration(k_region_same_as_body)},
    {"LeftColumnRegionSameAsBodyRegion", 66649, Kind::enumeration(k_region_same_as_body)},
    {"RightColumnRegionSameAsBodyRegion", 66650, Kind::enumeration(k_region_same_as_body)},
};
// A group is written only when its codes are all present with equal values; then each name gets
// the same text. Codes and names are matched by position, and only the first count slots are used,
// so the zeros and empty names are padding. The last field keeps a group off styles. With 46675 to
// 46684 all at one weight, four attributes come out; if the right border differs, none of the four
// does.
constexpr GroupRow k_group_rows[] = {
    {Kind::of(Case::number), {46675, 46678, 46681, 46684}, {"TopBorderStrokeWeight", "LeftBorderStrokeWeight", "BottomBorderStrokeWeight", "RightBorderStrokeWeight"}, 4, false},
    {Kind::of(Case::swatch), {46676, 46679, 46682, 46685}, {"TopBorderStrokeColor", "LeftBorderStrokeColor", "BottomBorderStrokeColor", "RightBorderStrokeColor"}, 4, false},
    {Kind::of(Case::stroke_class_ref), {46677, 46680, 46683, 46686}, {"TopBorderStrokeType", "LeftBorderStrokeType", "BottomBorderStrokeType", "RightBorderStrokeType"}, 4, false},
    {Kind::of(Case::number), {46764, 46765, 46766, 46767}, {"TopBorderStrokeTint", "LeftBorderStrokeTint", "BottomBorderStrokeTint", "RightBorderStrokeTint"}, 4, false},
    {Kind::of(Case::swatch), {66601, 66602, 66603, 66604}, {"TopBorderStrokeGapColor", "LeftBorderStrokeGapColor", "BottomBorderStrokeGapColor", "RightBorderStrokeGapColor"}, 4, false},
    {Kind::of(Case::stroke_class_ref), {46734, 46735, 0, 0}, {"StartColumnStrokeType", "EndColumnLineStyle", "", ""}, 2, false},
    {Kind::enumeration(k_skip_first_header), {66570, 66571, 0, 0}, {"SkipFirstHeader", "SkipLastFooter", "", ""}, 2, true},
};
// One code may be written under up to two names; count says how many of the slots are in use. The
// insets carry a name with the Text prefix and one without, and cell_attrs leaves out the prefixed
// one for older documents. Codes here are looked up one at a time, so the order of the rows only
// sets the order of the output.
constexpr CellRow k_cell_rows[] = {
    {{"TextTopInset", "TopInset"}, 2, 46636, Kind::of(Case::number)},
    {{"TextLeftInset", "LeftInset"}, 2, 46635, Kind::of(Case::number)},
    {{"TextBottomInset", "BottomInset"}, 2, 46638, Kind::of(Case::number)},
    {{"TextRightInset", "RightInset"}, 2, 46637, Kind::of(Case::number)},
    {{"GraphicLeftInset", ""}, 1, 66672, Kind::of(Case::number)},
    {{"GraphicTopInset", ""}, 1, 66673, Kind::of(Case::number)},
    {{"GraphicRightInset", ""}, 1, 66674, Kind::of(Case::number)},
    {{"GraphicBottomInset", ""}, 1, 66675, Kind::of(Case::number)},
    {{"FillColor", ""}, 1, 46653, Kind::of(Case::swatch)},
    {{"FillTint", ""}, 1, 46654, Kind::of(Case::number)},
    {{"OverprintFill", ""}, 1, 46649, Kind::enumeration(k_column_fills_priority)},
    {{"VerticalJustification", ""}, 1, 46711, Kind::enumeration(k_vertical_justification)},
    {{"FirstBaselineOffset", ""}, 1, 46710, Kind::enumeration(k_first_baseline_offset)},
    {{"WritingDirection", ""}, 1, 46817, Kind::enumeration(k_skip_first_header)},
    {{"RotationAngle", ""}, 1, 46709, Kind::of(Case::number)},
    {{"ClipContentToCell", ""}, 1, 46814, Kind::enumeration(k_column_fills_priority)},
    {{"DiagonalLineStrokeOverprint", ""}, 1, 46812, Kind::enumeration(k_column_fills_priority)},
};
// Handed out through row_rows and not read by a function here, so the conversion and any report of
// unknown values are up to the caller.
constexpr kind::Row k_row_rows[] = {
    {"AutoGrow", 46751, Kind::of(Case::boolean)},
    {"StartRow", 66567, Kind::enumeration(k_start_row)},
    {"KeepWithNextRow", 46753, Kind::enumeration(k_column_fills_priority)},
};
// Overlaps with k_cell_rows in its codes but not in its kinds: 46814 is a plain boolean under
// ClipContentToTextCell here, while ClipContentToCell reads the same code through an enumeration
// whose single entry is 0 for false.
constexpr kind::Row k_text_cell_rows[] = {
    {"TextTopInset", 46636, Kind::of(Case::number)},
    {"TextLeftInset", 46635, Kind::of(Case::number)},
    {"TextBottomInset", 46638, Kind::of(Case::number)},
    {"TextRightInset", 46637, Kind::of(Case::number)},
    {"ClipContentToTextCell", 46814, Kind::of(Case::boolean)},
};
// Names and codes stand in the slot order left, right, top, bottom, and are matched by position.
// The codes don't rise evenly along that order: in the colour row right is 46667 and top is 46666.
// edge_list finds the names by row index, so the order of these rows is also part of its contract
// with the caller.
constexpr EdgeRow k_edge_rows[] = {
    {{"LeftEdgeStrokeWeight", "RightEdgeStrokeWeight", "TopEdgeStrokeWeight", "BottomEdgeStrokeWeight"}, {46661, 46662, 46663, 46664}, Kind::of(Case::number)},
    {{"LeftEdgeStrokeType", "RightEdgeStrokeType", "TopEdgeStrokeType", "BottomEdgeStrokeType"}, {46669, 46670, 46671, 46672}, Kind::of(Case::stroke_class_ref)},
    {{"LeftEdgeStrokeColor", "RightEdgeStrokeColor", "TopEdgeStrokeColor", "BottomEdgeStrokeColor"}, {46665, 46667, 46666, 46668}, Kind::of(Case::swatch)},
    {{"LeftEdgeStrokeTint", "RightEdgeStrokeTint", "TopEdgeStrokeTint", "BottomEdgeStrokeTint"}, {46760, 46761, 46762, 46763}, Kind::of(Case::hundred_for_minus_one)},
    {{"LeftEdgeStrokePriority", "RightEdgeStrokePriority", "TopEdgeStrokePriority", "BottomEdgeStrokePriority"}, {46841, 46842, 46843, 46844}, Kind::of(Case::long_value)},
    {{"LeftEdgeStrokeGapTint", "RightEdgeStrokeGapTint", "TopEdgeStrokeGapTint", "BottomEdgeStrokeGapTint"}, {66575, 66576, 66577, 66578}, Kind::of(Case::hundred_for_minus_one)},
    {{"LeftEdgeStrokeGapColor", "RightEdgeStrokeGapColor", "TopEdgeStrokeGapColor", "BottomEdgeStrokeGapColor"}, {66592, 66593, 66594, 66595}, Kind::of(Case::swatch)},
    {{"LeftEdgeStrokeOverprint", "RightEdgeStrokeOverprint", "TopEdgeStrokeOverprint", "BottomEdgeStrokeOverprint"}, {46778, 46779, 46780, 46781}, Kind::enumeration(k_column_fills_priority)},
    {{"LeftEdgeStrokeGapOverprint", "RightEdgeStrokeGapOverprint", "TopEdgeStrokeGapOverprint", "BottomEdgeStrokeGapOverprint"}, {66609, 66610, 66611, 66612}, Kind::enumeration(k_column_fills_priority)},
};


// Read by paired for the shading corners. Unlike the single-entry border corner tables it knows
// three values, and the two besides 0 are large identifiers rather than small ordinals.
constexpr EnumEntry k_corner_options[] = {{0, "None"}, {23061, "RoundedCorner"}, {23064, "BevelCorner"}};

// Reads an integer out of a value whichever of three widths it was stored in. A signed number
// keeps its bit pattern, so -1 comes back as 4294967295 and not as an error. Any other
// alternative, a floating-point number for instance, gives nullopt, which callers must tell apart
// from 0.
std::optional<std::uint32_t> whole(const model::attrs::Value& value) {
  if (const auto* i = std::get_if<v::I32>(&value.v)) return static_cast<std::uint32_t>(i->value);
  if (const auto* u = std::get_if<v::U32>(&value.v)) return u->value;
  if (const auto* s = std::get_if<v::U16>(&value.v)) return s->value;
  return std::nullopt;
}

// The minor version counts only within major 13: 13.0 fails, 13.1 passes, and 14.0 passes although
// its minor is 0.
bool at_least_13_1(std::uint32_t major, std::uint32_t minor) { return major > 13 || (major == 13 && minor > 0); }

/// The values of `codes` when all are present and equal to the first.
const model::attrs::Value* all_equal(const CodeIndex& index, std::span<const std::uint32_t> codes) {
  // Takes the front without a check, so codes must not be empty. The first value is the reference
  // the others are compared with.
  const model::attrs::Value* first = index.get(codes.front());
  if (first == nullptr) return nullptr;
  // Stops at the first code that is missing or different. Later codes are then not looked up, so
  // they are not reported to the recorder as read either.
  for (const std::uint32_t c : codes.subspan(1)) {
    const model::attrs::Value* other = index.get(c);
    if (other == nullptr || !(*other == *first)) return nullptr;
  }
  // The pointer refers to the value inside the attribute list, not to a copy, so it is good only
  // as long as that list is left alone.
  return first;
}

// Adds the attributes that can't be decided from a single code and therefore have no row in
// k_rows. It only appends to out, so these follow whatever the row loop in text_attrs_of has
// already written. Three groups are handled in turn: corner radii, corner options, and the origins
// of shading and borders.
void paired(const Writer& w, const model::attrs::Attrs& list, const CodeIndex& index, TextAttrs& out) {
  // Gives each name the same text, which is right only because the callers have first checked that
  // the codes behind the names hold equal values.
  auto put = [&](std::span<const std::string_view> names, const std::string& text) {
    for (const std::string_view n : names) out.attributes.emplace_back(std::string(n), text);
  };
  // a.–b. Radii, written only where the corners agree.
  struct Radii {
    std::array<std::uint32_t, 4> codes;
    // How many leading slots of codes and names are in use. Both spans are cut to this length, so
    // the padding is never looked up or written.
    std::size_t count;
    std::array<std::string_view, 4> names;
  };
  // The border needs all four corners to agree. For the shading only the two right corners are
  // tied together here; its left corners, 122642 and 122644, have rows of their own in k_rows and
  // are written whether or not they match.
  static constexpr Radii k_radii[] = {
      {{122634, 122635, 122636, 122637},
       4,
       {"ParagraphBorderTopLeftCornerRadius", "ParagraphBorderTopRightCornerRadius",
        "ParagraphBorderBottomLeftCornerRadius", "ParagraphBorderBottomRightCornerRadius"}},
      {{122643, 122645, 0, 0}, 2, {"ParagraphShadingTopRightCornerRadius", "ParagraphShadingBottomRightCornerRadius", "", ""}},
  };
  // A radius that has no text form is dropped without a report, unlike the options below, since
  // the kind is a plain number and not an enumeration.
  for (const Radii& r : k_radii)
    if (const auto* value = all_equal(index, std::span(r.codes).first(r.count)))
      if (auto text = kind::value_text(w, Kind::of(Case::number), *value)) put(std::span(r.names).first(r.count), *text);
  // c.–d.
  struct Options {
    // Two codes that must agree; names stand in the same order. There is no count, as both slots
    // are in use in each entry.
    std::array<std::uint32_t, 2> codes;
    std::array<std::string_view, 2> names;
  };
  // The shading corners are paired by side, top with bottom, so the left pair can be written while
  // the right pair is left out. If 122638 and 122640 both hold 23061, both left names get
  // RoundedCorner.
  static constexpr Options k_options[] = {
      {{122638, 122640}, {"ParagraphShadingTopLeftCornerOption", "ParagraphShadingBottomLeftCornerOption"}},
      {{122639, 122641}, {"ParagraphShadingTopRightCornerOption", "ParagraphShadingBottomRightCornerOption"}},
  };
  // Corners that disagree, or of which one is absent, are passed over silently; only a value both
  // share can get as far as the report.
  for (const Options& o : k_options)
    if (const auto* value = all_equal(index, o.codes)) {
      // Equal values that have no text are reported once, under the first code, because the second
      // holds the same value and would add nothing.
      if (auto text = kind::value_text(w, Kind::enumeration(k_corner_options), *value)) put(o.names, *text);
      else list.unknown_code(o.codes[0], *value);
    }
  // e.–f.
  struct Origins {
    // Top first, then bottom. Unlike the radii and options, the two values don't have to be equal:
    // the combination as a whole picks the names.
    std::array<std::uint32_t, 2> codes;
    std::array<std::string_view, 2> names;
    // Whether the pair 1 and 1, the baseline origins, is accepted. It is for the shading and not
    // for the border.
    bool baseline;
  };
  static constexpr Origins k_origins[] = {
      {{7133, 7134}, {"ParagraphShadingTopOrigin", "ParagraphShadingBottomOrigin"}, true},
      {{122648, 122649}, {"ParagraphBorderTopOrigin", "ParagraphBorderBottomOrigin"}, false},
  };
  // Works out top and bottom together, since the text for one side depends on the other. A top of
  // 3 gives EmBoxTopOrigin only if the bottom is 2.
  for (const Origins& o : k_origins) {
    const auto* top = index.get(o.codes[0]);
    const auto* bottom = index.get(o.codes[1]);
    // Both sides must be present. With one of them missing nothing is written and nothing is
    // reported.
    if (top == nullptr || bottom == nullptr) continue;
    // A value that is not an integer becomes nullopt here, which equals none of the numbers below,
    // so it ends up with the unknown combinations.
    const auto a = whole(*top), b = whole(*bottom);
    std::optional<std::pair<std::string_view, std::string_view>> names;
    // Only the listed pairs are known: 0 and 0, 3 and 2, and for shading also 1 and 1. The em box
    // pair is not symmetrical, so 3 and 3 does not match.
    if (a == 0u && b == 0u) names = {{"AscentTopOrigin", "DescentBottomOrigin"}};
    else if (a == 3u && b == 2u) names = {{"EmBoxTopOrigin", "EmBoxBottomOrigin"}};
    else if (o.baseline && a == 1u && b == 1u) names = {{"BaselineTopOrigin", "BaselineBottomOrigin"}};
    // Reached for a pair outside the list, for example 0 and 1, or 1 and 1 on a border. The report
    // names just the top code and its value, even when it is the bottom that makes the pair
    // unknown.
    if (!names) {
      list.unknown_code(o.codes[0], *top);
      continue;
    }
    // The top and bottom names are written together or not at all, so the output can't contain one
    // origin without the other.
    out.attributes.emplace_back(std::string(o.names[0]), std::string(names->first));
    out.attributes.emplace_back(std::string(o.names[1]), std::string(names->second));
  }
}

}  // namespace

// This and the functions below return views of constant arrays with static storage, so a caller
// may keep the span for as long as it likes and must not expect to change the rows.
std::span<const TextRow> text_rows() { return k_rows; }
std::span<const GroupRow> group_rows() { return k_group_rows; }
std::span<const CellRow> cell_rows() { return k_cell_rows; }
// A caller that collects values for edge_list has to keep one entry per row in exactly this order,
// as edge_list takes the names from the same index.
std::span<const EdgeRow> edge_rows() { return k_edge_rows; }
std::span<const kind::Row> table_rows() { return k_table_rows; }
std::span<const kind::Row> story_table_rows() { return k_story_table_rows; }
// Callers get the raw rows here because, unlike for tables and cells, there is no function
// alongside that turns a list into pairs.
std::span<const kind::Row> row_rows() { return k_row_rows; }
std::span<const kind::Row> text_cell_rows() { return k_text_cell_rows; }

// Builds the attributes of a table, or of a table style when for_style is set. Three blocks follow
// one another: the rows common to both, the rows special to one of them, and the groups of codes
// that must agree. Nothing is merged or sorted between blocks, so their order here is the order in
// the output.
Pairs table_attrs(const Writer& w, const model::attrs::Attrs& list, bool for_style) {
  Pairs out = kind::attr_values(w, list, k_table_rows);
  // The style rows are wrapped in a span explicitly because the two arrays differ in length: left
  // bare, both would decay to pointers in the conditional and the row count would be lost. The
  // returned list is a temporary that lives through the loop, so its pairs can be moved out.
  for (auto& p : kind::attr_values(w, list, for_style ? std::span<const kind::Row>(k_table_style_rows) : k_story_table_rows))
    out.push_back(std::move(p));
  for (const GroupRow& g : k_group_rows) {
    // Skipped before any lookup, so for a style these codes are neither written nor reported as
    // unknown.
    if (g.story_only && for_style) continue;
    // A group whose first code is missing is given up at once, even if its other codes are
    // present.
    const model::attrs::Value* first = list.get(g.codes[0]);
    if (first == nullptr) continue;
    bool alike = true;
    // Starts at 1, since slot 0 is the reference, and ends early on the first code that is absent
    // or differs. For a group with count 2 only slot 1 is compared, so the zero codes in the
    // padding are not looked up.
    for (std::size_t i = 1; i < g.count && alike; ++i) {
      const model::attrs::Value* other = list.get(g.codes[i]);
      alike = other != nullptr && *other == *first;
    }
    if (!alike) continue;
    // Converted once for the whole group, which is enough because the values have just been found
    // equal.
    auto text = kind::value_text(w, g.kind, *first);
    if (!text) {
      // Only enumeration kinds report a value without text. For the others a missing text just
      // means that the attribute is not written.
      if (g.kind.enumeration_like()) list.unknown_code(g.codes[0], *first);
      continue;
    }
    // Repeats the one text under each name in use. Four borders of equal weight therefore become
    // four attributes with identical text.
    for (std::size_t i = 0; i < g.count; ++i) out.emplace_back(std::string(g.names[i]), *text);
  }
  return out;
}

// Builds the attributes of a cell row by row. One record can yield two attributes, because the
// insets have two names, and which of them appear depends on the major version of the document.
Pairs cell_attrs(const Writer& w, const model::attrs::Attrs& list) {
  Pairs out;
  for (const CellRow& row : k_cell_rows) {
    // From here to the end of the loop v is the value found for the row, and hides the namespace
    // alias v declared at the top.
    const model::attrs::Value* v = list.get(row.code);
    if (v == nullptr) continue;
    auto result = kind::value(w, row.kind, *v);
    if (!result) {
      // As in table_attrs, a value without a result is reported only for enumeration kinds. Either
      // way the loop moves on to the next row, so one odd value does not cost the cell its other
      // attributes.
      if (row.kind.enumeration_like()) list.unknown_code(row.code, *v);
      continue;
    }
    // The result may hold something other than a plain string. A pair can carry only text, so any
    // other form is left out.
    const auto* text = std::get_if<std::string>(&result->second);
    if (text == nullptr) continue;
    for (std::size_t i = 0; i < row.count; ++i) {
      // Names that start with Text are written from major version 11 on. For code 46636 a version
      // 10 document gets just TopInset, while version 11 gets TextTopInset followed by TopInset.
      // The test goes by the name, so a new row whose name starts with Text falls under it as
      // well.
      if (row.names[i].starts_with("Text") && w.document.major <= 10) continue;
      out.emplace_back(std::string(row.names[i]), *text);
    }
  }
  return out;
}

// Flattens the texts collected per edge row and slot into one list, grouped by edge. values is
// indexed first by the row in k_edge_rows and then by the slot. Strings are moved out, yet the
// optionals stay engaged, so the argument is used up and must not be passed a second time. Rows
// beyond the shorter of values and k_edge_rows are ignored, and empty slots are skipped.
Pairs edge_list(std::vector<std::array<std::optional<std::string>, 4>>& values) {
  Pairs out;
  // Slots are left, right, top, bottom; the list goes left, top, right, bottom.
  for (const std::size_t slot : {0u, 2u, 1u, 3u})
    for (std::size_t r = 0; r < values.size() && r < std::size(k_edge_rows); ++r)
      if (values[r][slot]) out.emplace_back(std::string(k_edge_rows[r].names[slot]), std::move(*values[r][slot]));
  // Within one edge the attributes keep the row order: weight, type and colour of the left edge
  // come first, then the same for the top edge, and so on.
  return out;
}

// Builds a sorted view of the records so that the many lookups of text_attrs_of take a binary
// search each. It stores a reference to the list and pointers to its values and copies neither, so
// the list must outlive the index and its records must not be changed meanwhile. comparisons may
// be null; otherwise it is increased and not reset, so the caller sets the starting value.
CodeIndex::CodeIndex(const model::attrs::Attrs& list, std::size_t* comparisons) : list_(list), comparisons_(comparisons) {
  sorted_.reserve(list.records.size());
  // Takes the address of the element itself through the reference binding. Binding by value
  // instead would leave pointers to a loop variable that is gone after each step.
  for (const auto& [code, value] : list.records) sorted_.emplace_back(code, &value);
  // Compares codes alone and leaves equal codes equal. Comparing the pointers as well would break
  // ties and take away the effect of the stable sort.
  auto less = [this](const auto& a, const auto& b) {
    if (comparisons_ != nullptr) ++*comparisons_;
    return a.first < b.first;
  };
  // Stable, so that the first record of a repeated code stays in front and wins.
  std::ranges::stable_sort(sorted_, less);
  // Projects to the code, so two records count as duplicates even when their values differ. With
  // records 5 A, 3 B, 5 C the sort gives 3 B, 5 A, 5 C, and C is dropped. These comparisons are
  // not counted.
  const auto [from, to] = std::ranges::unique(sorted_, {}, &std::pair<std::uint32_t, const model::attrs::Value*>::first);
  // unique only moves the survivors to the front and returns the leftover tail; without this step
  // the stale entries there would break the order that get relies on.
  sorted_.erase(from, to);
}

// Finds a code by binary search and returns its value, or null if the list has no such record. It
// needs the sorted, duplicate-free state left by the constructor.
const model::attrs::Value* CodeIndex::get(std::uint32_t code) const {
  const auto it = std::ranges::lower_bound(sorted_, code, [this](std::uint32_t a, std::uint32_t b) {
    if (comparisons_ != nullptr) ++*comparisons_;
    return a < b;
  }, &std::pair<std::uint32_t, const model::attrs::Value*>::first);
  // The search stops at the first code that is not smaller, which need not be the one asked for.
  // With 6913 and 6915 stored, a lookup of 6914 lands on 6915, so the code is checked before it is
  // used.
  if (it == sorted_.end() || it->first != code) return nullptr;
  // Tells the recorder, if there is one, that the code was read. This comes after the check above,
  // so asking for an absent code leaves no trace; a code looked up twice is reported twice.
  if (list_.recorder != nullptr) list_.recorder->attr_read(list_.list, code);
  return it->second;
}

// Converts a text attribute list in four steps that depend on their order: the row loop fills out,
// paired appends to it, and the font style step looks for an attribute the loop may have written.
// plain_font selects the simpler font kind for AppliedFont. comparisons is passed on to the index
// to count its work and may be null.
TextAttrs text_attrs_of(const Writer& w, const model::attrs::Attrs& list, bool plain_font, std::size_t* comparisons) {
  const model::document::Document& d = w.document;
  const CodeIndex index(list, comparisons);
  // Either version is enough: that of the document itself or, if known, that of the program that
  // wrote it. A document at 13.0 written by 13.1 passes, and one at 12 without a writer version
  // does not.
  const bool merge_borders = at_least_13_1(d.major, d.minor) ||
                             (d.writer_version && at_least_13_1(d.writer_version->first, d.writer_version->second));
  TextAttrs out;
  // 1.–2.
  for (const TextRow& row : k_rows) {
    // Row 122655 is the only one that depends on the version. It is skipped before the lookup, so
    // in that case the code is not reported as read.
    if (row.code == 122655 && !merge_borders) continue;
    const model::attrs::Value* value = index.get(row.code);
    if (value == nullptr) continue;
    // Replaces the kind for this lookup alone; the constant row stays as it is. The choice affects
    // only rows of the font_or_composite_font kind, whatever plain_font says.
    const Kind k = plain_font && row.kind.which == Case::font_or_composite_font ? Kind::of(Case::font_family) : row.kind;
    auto result = kind::value(w, k, *value);
    if (!result) {
      // The test uses k and not the kind of the row, so the report follows the conversion that was
      // really tried. Kinds that are not enumeration-like are dropped without a report.
      if (k.enumeration_like()) list.unknown_code(row.code, *value);
      continue;
    }
    // A property keeps both halves of the result, whatever form the second one has. An attribute
    // needs plain text, so a result of another form in a row that is not a child is left out.
    if (row.child) out.properties.push_back({std::string(row.name), std::move(result->first), std::move(result->second)});
    else if (auto* text = std::get_if<std::string>(&result->second))
      out.attributes.emplace_back(std::string(row.name), std::move(*text));
  }
  // 3.
  paired(w, list, index, out);
  // 4. An empty font style takes the family's regular font, or its first.
  const auto style = std::ranges::find(out.attributes, std::string_view("FontStyle"), &std::pair<std::string, std::string>::first);
  // Applies only if the loop wrote a FontStyle attribute and its text is empty; a list without
  // that record gets no style added. The family comes from the raw value of code 6955, not from
  // the converted AppliedFont property. If that code is missing, is not an integer, or names a
  // family that is unknown or has no fonts, the style stays empty.
  if (style != out.attributes.end() && style->second.empty())
    if (const auto* font = index.get(6955))
      if (const auto uid = whole(*font))
        if (const auto family = d.fonts.find(*uid); family != d.fonts.end() && !family->second.fonts.empty()) {
          const auto& fonts = family->second.fonts;
          const auto regular = std::ranges::find(fonts, std::string_view("Regular"), &model::font::Font::name);
          // Looks for a font named exactly Regular. For a family of Light and Bold there is none,
          // so the style becomes Light, the first in the list; front is valid because an empty
          // family was ruled out above.
          style->second = regular != fonts.end() ? regular->name : fonts.front().name;
        }
  return out;
}

// Sets the kerning method from the kerning value, for a list that holds both codes. It works in
// place on attributes that have already been converted, such as those from text_attrs_of, and does
// nothing if there is no KerningValue among them, so it has to run after the conversion.
void manual_kerning(const model::attrs::Attrs& list, std::vector<std::pair<std::string, std::string>>& attributes) {
  const model::attrs::Value* kerning = list.get(6931);
  // Both records must be present. A list with a value but no method keeps its attributes
  // unchanged.
  if (list.get(6919) == nullptr || kerning == nullptr) return;
  // The value 100000000 leaves the method as it was. It is tested once per number type because the
  // record may hold it as a floating-point number or as a signed or unsigned integer.
  if (const auto* f = std::get_if<v::F64>(&kerning->v); f && f->value == 100000000) return;
  if (const auto* u = std::get_if<v::U32>(&kerning->v); u && u->value == 100000000) return;
  if (const auto* i = std::get_if<v::I32>(&kerning->v); i && i->value == 100000000) return;
  auto by_name = [&](std::string_view name) {
    return std::ranges::find(attributes, name, &std::pair<std::string, std::string>::first);
  };
  // Looks at the converted text and not at the record, since the decision below depends on how the
  // value was written out.
  const auto value = by_name("KerningValue");
  if (value == attributes.end()) return;
  // The comparison is with the exact text 0. Any other text, including one for a negative value,
  // makes the method Manual.
  std::string method = value->second == "0" ? "$ID/None" : "$ID/Manual";
  // Replaces the method in place if there is one, which keeps its position and avoids a duplicate
  // name. Otherwise the new pair goes directly after KerningValue. The insertion may reallocate
  // the vector, so the iterators found above must not be used after it.
  if (const auto existing = by_name("KerningMethod"); existing != attributes.end()) existing->second = std::move(method);
  else attributes.insert(value + 1, {"KerningMethod", std::move(method)});
}

}  // namespace vt::indd::idml::mapping
