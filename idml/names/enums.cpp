/*
 * Translates between the document's enumerations and the names IDML uses for them, in both
 * directions from one table per type. Two small templates search a table from the top and take the
 * first match, so the order of rows matters wherever a name or value occurs twice. Two macros turn
 * most tables into a pair of functions and differ in what an unknown name gives: a fallback value
 * or none. Anchor points, note markers' styles, numbering formats and anchor references have rules
 * beyond a lookup and are written out by hand.
 */
#include "idml/names/enums.h"

#include "color/blend.h"
#include "doc/anchored.h"
#include "doc/attr_enums.h"
#include "doc/graphic.h"
#include "doc/number_style.h"
#include "doc/page.h"
#include "doc/paint.h"
#include "doc/pdf_crop.h"
#include "doc/rules_lists.h"
#include "doc/tab_stops.h"
#include "doc/text_frame.h"
#include "geom/corners.h"
#include "geom/units.h"
#include "idml/xml/tree.h"

namespace vt::idml::names {

using color::BlendMode;
using geom::CornerShape;
using geom::Unit;
using namespace doc;

namespace {

// One line of a table. The names are string literals, so the views the lookups return stay valid
// for the whole run.
template <class E>
struct Row {
  E value;
  std::string_view idml;
};

// A value missing from its table writes as the empty name, which the table tests catch.
template <class E, std::size_t N>
constexpr std::string_view out_of(const Row<E> (&table)[N], E value) {
  // A linear search from the top, cheap enough for tables this short.
  for (const auto& row : table)
    if (row.value == value) return row.idml;
  return {};
}

template <class E, std::size_t N>
constexpr std::optional<E> in_of(const Row<E> (&table)[N], std::string_view name) {
  // The comparison is exact in case and white space, so a caller trims first, as the table import
  // does. Where two rows share a name, the upper one is what the name reads as.
  for (const auto& row : table)
    if (row.idml == name) return row.value;
  return std::nullopt;
}

// Points are numbered in reading order, three to a row: 5 is row 1, column 2, the right centre.
// The names of the middle row put the side first, "LeftCenterAnchor", while the outer rows put it
// first as "TopCenterAnchor" does with the height.
constexpr Row<std::uint8_t> k_anchor[] = {
    {0, "TopLeftAnchor"},    {1, "TopCenterAnchor"},    {2, "TopRightAnchor"},
    {3, "LeftCenterAnchor"}, {4, "CenterAnchor"},       {5, "RightCenterAnchor"},
    {6, "BottomLeftAnchor"}, {7, "BottomCenterAnchor"}, {8, "BottomRightAnchor"},
};

// "None" has a row of its own, so writing `none` gives a real name although unknown names read as
// `none` too.
constexpr Row<CornerShape> k_corner[] = {
    {CornerShape::none, "None"},
    {CornerShape::rounded, "RoundedCorner"},
    {CornerShape::inverse_rounded, "InverseRoundedCorner"},
    {CornerShape::inset, "InsetCorner"},
    {CornerShape::bevel, "BevelCorner"},
    {CornerShape::fancy, "FancyCorner"},
};
// The names do not follow from the enumerators: fitting proportionally is plain "Proportionally",
// next to "FillProportionally".
constexpr Row<Fitting> k_fitting[] = {
    {Fitting::none, "None"},
    {Fitting::fill_proportionally, "FillProportionally"},
    {Fitting::fit_proportionally, "Proportionally"},
    {Fitting::fit_content_to_frame, "ContentToFrame"},
    {Fitting::center_content, "CenterContent"},
};
// Both layer variants have a row here; a name outside the table reads as `crop`.
constexpr Row<PdfCrop> k_pdf_crop[] = {
    {PdfCrop::crop, "CropPDF"},
    {PdfCrop::art, "CropArt"},
    {PdfCrop::trim, "CropTrim"},
    {PdfCrop::bleed, "CropBleed"},
    {PdfCrop::media, "CropMedia"},
    {PdfCrop::content_visible, "CropContentVisibleLayers"},
    {PdfCrop::content_all, "CropContentAllLayers"},
};
// There is no row for the absence of a clipping path. An unknown name, "None" among them, reads as
// no value and the caller decides what that means.
constexpr Row<ClippingKind> k_clipping_kind[] = {
    {ClippingKind::detect_edges, "DetectEdges"},
    {ClippingKind::alpha_channel, "AlphaChannel"},
    {ClippingKind::photoshop_path, "PhotoshopPath"},
    {ClippingKind::user_modified_path, "UserModifiedPath"},
};
// Anything unknown reads as `off`, so a frame does not start to resize because of a name this
// table lacks.
constexpr Row<AutoSize> k_auto_size[] = {
    {AutoSize::off, "Off"},
    {AutoSize::height_only, "HeightOnly"},
    {AutoSize::width_only, "WidthOnly"},
    {AutoSize::height_and_width, "HeightAndWidth"},
    {AutoSize::height_and_width_proportionally, "HeightAndWidthProportionally"},
};
// Table cells read their `FirstBaselineOffset` through this table too, so a change here reaches
// more than text frames.
constexpr Row<FirstBaseline> k_first_baseline[] = {
    {FirstBaseline::ascent, "AscentOffset"},   {FirstBaseline::cap_height, "CapHeight"},
    {FirstBaseline::leading, "LeadingOffset"}, {FirstBaseline::x_height, "XHeight"},
    {FirstBaseline::fixed, "FixedHeight"},     {FirstBaseline::embox_height, "EmboxHeight"},
};
// "CenterAlign" also stands in the paragraph, tab and list tables. Each type has its own table, so
// the same text can mean a different enumeration in each.
constexpr Row<VerticalJustification> k_vj[] = {
    {VerticalJustification::top, "TopAlign"},
    {VerticalJustification::center, "CenterAlign"},
    {VerticalJustification::bottom, "BottomAlign"},
    {VerticalJustification::justify, "JustifyAlign"},
};
constexpr Row<PathAlign> k_path_align[] = {
    {PathAlign::baseline, "BaselineAlignment"},
    {PathAlign::ascender, "AscenderAlignment"},
    {PathAlign::descender, "DescenderAlignment"},
    {PathAlign::center, "CenterAlignment"},
};
// The ending is uneven: "Contour" has no "TextWrap" behind it, while the jump to the next column
// is "NextColumnTextWrap".
constexpr Row<WrapMode> k_wrap_mode[] = {
    {WrapMode::none, "None"},
    {WrapMode::bounding_box, "BoundingBoxTextWrap"},
    {WrapMode::contour, "Contour"},
    {WrapMode::jump_object, "JumpObjectTextWrap"},
    {WrapMode::jump_to_next_column, "NextColumnTextWrap"},
};
// The spine is spelled out here, whereas paragraph alignment below says "BindingSide" for the same
// idea.
constexpr Row<WrapSide> k_wrap_side[] = {
    {WrapSide::both_sides, "BothSides"},
    {WrapSide::right_side, "RightSide"},
    {WrapSide::left_side, "LeftSide"},
    {WrapSide::towards_spine, "SideTowardsSpine"},
    {WrapSide::away_from_spine, "SideAwayFromSpine"},
    {WrapSide::largest_area, "LargestArea"},
};
// The fallback is `same_as_clipping`, the last row and not the first, so the order of rows says
// nothing about defaults. Three names are shared with the clipping table.
constexpr Row<ContourType> k_contour_type[] = {
    {ContourType::bounding_box, "BoundingBox"},   {ContourType::detect_edges, "DetectEdges"},
    {ContourType::alpha_channel, "AlphaChannel"}, {ContourType::photoshop_path, "PhotoshopPath"},
    {ContourType::graphic_frame, "GraphicFrame"}, {ContourType::same_as_clipping, "SameAsClipping"},
};
// "CenterAlignment" is also a name for text on a path; the two tables must not be merged.
constexpr Row<StrokeAlign> k_stroke_align[] = {
    {StrokeAlign::center, "CenterAlignment"},
    {StrokeAlign::inside, "InsideAlignment"},
    {StrokeAlign::outside, "OutsideAlignment"},
};
// Caps end in "EndCap" and the joins below in "EndJoin", so a cap name never matches a join.
constexpr Row<Cap> k_cap[] = {
    {Cap::butt, "ButtEndCap"}, {Cap::round, "RoundEndCap"}, {Cap::projecting, "ProjectingEndCap"}};
constexpr Row<Join> k_join[] = {
    {Join::miter, "MiterEndJoin"}, {Join::round, "RoundEndJoin"}, {Join::bevel, "BevelEndJoin"}};
// "ArrowHead" has a capital H in every name but "None"; with the exact comparison, "Arrowhead"
// would read as no arrow.
constexpr Row<Arrowhead> k_arrow[] = {
    {Arrowhead::none, "None"},
    {Arrowhead::simple_wide, "SimpleWideArrowHead"},
    {Arrowhead::simple, "SimpleArrowHead"},
    {Arrowhead::triangle, "TriangleArrowHead"},
    {Arrowhead::triangle_wide, "TriangleWideArrowHead"},
    {Arrowhead::barbed, "BarbedArrowHead"},
    {Arrowhead::curved, "CurvedArrowHead"},
    {Arrowhead::circle, "CircleArrowHead"},
    {Arrowhead::circle_solid, "CircleSolidArrowHead"},
    {Arrowhead::square, "SquareArrowHead"},
    {Arrowhead::square_solid, "SquareSolidArrowHead"},
    {Arrowhead::bar, "BarArrowHead"},
};
// A mode without a row reads as `normal`.
constexpr Row<BlendMode> k_blend[] = {
    {BlendMode::normal, "Normal"},
    {BlendMode::darken, "Darken"},
    {BlendMode::multiply, "Multiply"},
    {BlendMode::color_burn, "ColorBurn"},
    {BlendMode::lighten, "Lighten"},
    {BlendMode::screen, "Screen"},
    {BlendMode::color_dodge, "ColorDodge"},
    {BlendMode::overlay, "Overlay"},
    {BlendMode::soft_light, "SoftLight"},
    {BlendMode::hard_light, "HardLight"},
    {BlendMode::difference, "Difference"},
    {BlendMode::exclusion, "Exclusion"},
    {BlendMode::hue, "Hue"},
    {BlendMode::saturation, "Saturation"},
    {BlendMode::color, "Color"},
    {BlendMode::luminosity, "Luminosity"},
};
// The unit `q` goes by "U", so a text of "Q" finds no row and reads as points. The two kinds of
// inches have separate names and survive a round trip as they are.
constexpr Row<Unit> k_unit[] = {
    {Unit::points, "Points"},
    {Unit::picas, "Picas"},
    {Unit::inches, "Inches"},
    {Unit::inches_decimal, "InchesDecimal"},
    {Unit::millimeters, "Millimeters"},
    {Unit::centimeters, "Centimeters"},
    {Unit::ciceros, "Ciceros"},
    {Unit::agates, "Agates"},
    {Unit::pixels, "Pixels"},
    {Unit::q, "U"},
    {Unit::ha, "Ha"},
};
// The parent page's rule is named "UseMaster". An unknown name reads as `off` and not as this
// rule.
constexpr Row<LiquidRule> k_liquid_rule[] = {
    {LiquidRule::off, "Off"},
    {LiquidRule::scale, "Scale"},
    {LiquidRule::re_center, "Recenter"},
    {LiquidRule::guide_based, "GuideBased"},
    {LiquidRule::object_based, "ObjectBased"},
    {LiquidRule::controlled_by_parent, "UseMaster"},
};

// An unknown name gives no value, which lets a caller tell it from a stated "DefaultDigits".
constexpr Row<Digits> k_digits[] = {
    {Digits::default_digits, "DefaultDigits"},
    {Digits::arabic, "ArabicDigits"},
    {Digits::hindi, "HindiDigits"},
    {Digits::farsi, "FarsiDigits"},
    {Digits::native, "NativeDigits"},
};
// All seven positions have names of their own here, while the note marker table folds them into
// three.
constexpr Row<Position> k_position[] = {
    {Position::normal, "Normal"},
    {Position::superscript, "Superscript"},
    {Position::subscript, "Subscript"},
    {Position::ot_superscript, "OTSuperscript"},
    {Position::ot_subscript, "OTSubscript"},
    {Position::ot_numerator, "OTNumerator"},
    {Position::ot_denominator, "OTDenominator"},
};
// The OpenType variant is "CapToSmallCap", a name quite unlike its enumerator.
constexpr Row<Capitalization> k_caps[] = {
    {Capitalization::normal, "Normal"},
    {Capitalization::all_caps, "AllCaps"},
    {Capitalization::small_caps, "SmallCaps"},
    {Capitalization::open_type_all_small_caps, "CapToSmallCap"},
};
// The two sides relative to the spine are "ToBindingSide" and "AwayFromBindingSide". An unknown
// name gives no value instead of left alignment.
constexpr Row<Align> k_align[] = {
    {Align::left, "LeftAlign"},
    {Align::center, "CenterAlign"},
    {Align::right, "RightAlign"},
    {Align::left_justified, "LeftJustified"},
    {Align::center_justified, "CenterJustified"},
    {Align::right_justified, "RightJustified"},
    {Align::fully_justified, "FullyJustified"},
    {Align::towards_spine, "ToBindingSide"},
    {Align::away_from_spine, "AwayFromBindingSide"},
};
// Shares three names with the paragraph table, but an unknown one falls back to a left tab.
constexpr Row<TabAlign> k_tab_align[] = {
    {TabAlign::left, "LeftAlign"},
    {TabAlign::center, "CenterAlign"},
    {TabAlign::right, "RightAlign"},
    {TabAlign::character, "CharacterAlign"},
};
// Unknown names read as none, so they stay distinct from a stated "Anywhere".
constexpr Row<StartParagraph> k_start_para[] = {
    {StartParagraph::anywhere, "Anywhere"},         {StartParagraph::next_column, "NextColumn"},
    {StartParagraph::next_frame, "NextFrame"},      {StartParagraph::next_page, "NextPage"},
    {StartParagraph::next_odd_page, "NextOddPage"}, {StartParagraph::next_even_page, "NextEvenPage"},
};
// Top and bottom edges carry the edge in their names: "BaselineTopOrigin" here is
// "BaselineBottomOrigin" below.
constexpr Row<BoxTop> k_box_top[] = {
    {BoxTop::ascent, "AscentTopOrigin"},
    {BoxTop::baseline, "BaselineTopOrigin"},
    {BoxTop::em_box, "EmBoxTopOrigin"},
    {BoxTop::leading, "LeadingTopOrigin"},
};
// Leading exists for the top edge alone, so "LeadingBottomOrigin" would read as `descent`.
constexpr Row<BoxBottom> k_box_bottom[] = {
    {BoxBottom::descent, "DescentBottomOrigin"},
    {BoxBottom::baseline, "BaselineBottomOrigin"},
    {BoxBottom::em_box, "EmBoxBottomOrigin"},
};
// With two rows and `column` as the fallback, every text but "TextWidth" means the column's width.
constexpr Row<BoxWidth> k_box_width[] = {{BoxWidth::column, "ColumnWidth"}, {BoxWidth::text, "TextWidth"}};
// Lists have no character alignment; "CharacterAlign", known to the tab table, reads as `left`
// here.
constexpr Row<ListAlign> k_list_align[] = {
    {ListAlign::left, "LeftAlign"},
    {ListAlign::center, "CenterAlign"},
    {ListAlign::right, "RightAlign"},
};
// The names count the zeros put before a single digit, the enumerators the digits:
// "SingleLeadingZeros" is 01 and "DoubleLeadingZeros" is 001, as the format table below shows.
constexpr Row<NumberStyle> k_number_style[] = {
    {NumberStyle::arabic, "Arabic"},
    {NumberStyle::upper_roman, "UpperRoman"},
    {NumberStyle::lower_roman, "LowerRoman"},
    {NumberStyle::upper_letters, "UpperLetters"},
    {NumberStyle::lower_letters, "LowerLetters"},
    {NumberStyle::arabic_leading_zero, "SingleLeadingZeros"},
    {NumberStyle::arabic_three_digits, "DoubleLeadingZeros"},
    {NumberStyle::arabic_four_digits, "TripleLeadingZeros"},
    {NumberStyle::symbols, "Symbols"},
    {NumberStyle::kanji, "Kanji"},
};
// `symbols` comes after `arabic`, whose format it shares, so that reading that format gives arabic.
constexpr Row<NumberStyle> k_numbering_format[] = {
    {NumberStyle::arabic, "1, 2, 3, 4..."},
    {NumberStyle::upper_roman, "I, II, III, IV..."},
    {NumberStyle::lower_roman, "i, ii, iii, iv..."},
    {NumberStyle::upper_letters, "A, B, C, D..."},
    {NumberStyle::lower_letters, "a, b, c, d..."},
    {NumberStyle::arabic_leading_zero, "01, 02, 03..."},
    {NumberStyle::arabic_three_digits, "001, 002, 003..."},
    {NumberStyle::arabic_four_digits, "0001, 0002, 0003..."},
    {NumberStyle::symbols, "1, 2, 3, 4..."},
    {NumberStyle::kanji, "\xE4\xB8\x80, \xE4\xBA\x8C, \xE4\xB8\x89, \xE5\x9B\x9B..."},
};
// The plain positions first, so that each marker reads as one of them.
constexpr Row<Position> k_note_marker[] = {
    {Position::normal, "NormalMarker"},          {Position::superscript, "SuperscriptMarker"},
    {Position::subscript, "SubscriptMarker"},    {Position::ot_superscript, "SuperscriptMarker"},
    {Position::ot_subscript, "SubscriptMarker"}, {Position::ot_numerator, "NormalMarker"},
    {Position::ot_denominator, "NormalMarker"},
};
// The horizontal names; the anchor's vertical name is written apart and never read.
constexpr Row<AnchorRelative> k_anchor_rel[] = {
    {AnchorRelative::anchor, "AnchorLocation"},  {AnchorRelative::text_frame, "TextFrame"},
    {AnchorRelative::column_edge, "ColumnEdge"}, {AnchorRelative::page_margin, "PageMargins"},
    {AnchorRelative::page_edge, "PageEdge"},
};

}  // namespace

// A pair whose unknown names read as `fallback`, and one whose unknown names read as none.
#define VT_IDML_NAMES(stem, Type, table, fallback) \
  Type stem##_in(std::string_view name) {          \
    return in_of(table, name).value_or(fallback);  \
  }                                                \
  std::string_view stem##_out(Type value) {        \
    return out_of(table, value);                   \
  }
// Both macros define functions outside the unnamed namespace, so other sources can call them,
// while the tables stay private to this one. A new type needs its table, a line in the list below
// and a declaration in the header.
#define VT_IDML_NAMES_OPTIONAL(stem, Type, table)        \
  std::optional<Type> stem##_in(std::string_view name) { \
    return in_of(table, name);                           \
  }                                                      \
  std::string_view stem##_out(Type value) {              \
    return out_of(table, value);                         \
  }

std::uint8_t anchor_in(std::string_view name) {
  // 4 is the centre point.
  return in_of(k_anchor, name).value_or(std::uint8_t{4});
}
std::string_view anchor_out(unsigned point) {
  // The limit comes before the narrowing, as a cast alone would wrap: 260 would turn into 4, the
  // centre, where this gives 8, the bottom right.
  return out_of(k_anchor, static_cast<std::uint8_t>(point > 8 ? 8 : point));
}

// The last argument is what an unknown name becomes. The optional lines have none, and their
// callers must handle an empty result.
VT_IDML_NAMES(corner, CornerShape, k_corner, CornerShape::none)
VT_IDML_NAMES(fitting, Fitting, k_fitting, Fitting::none)
VT_IDML_NAMES(pdf_crop, PdfCrop, k_pdf_crop, PdfCrop::crop)
VT_IDML_NAMES_OPTIONAL(clipping_kind, ClippingKind, k_clipping_kind)
VT_IDML_NAMES(auto_size, AutoSize, k_auto_size, AutoSize::off)
VT_IDML_NAMES(first_baseline, FirstBaseline, k_first_baseline, FirstBaseline::ascent)
VT_IDML_NAMES(vj, VerticalJustification, k_vj, VerticalJustification::top)
VT_IDML_NAMES(path_align, PathAlign, k_path_align, PathAlign::baseline)
VT_IDML_NAMES(wrap_mode, WrapMode, k_wrap_mode, WrapMode::none)
VT_IDML_NAMES(wrap_side, WrapSide, k_wrap_side, WrapSide::both_sides)
VT_IDML_NAMES(contour_type, ContourType, k_contour_type, ContourType::same_as_clipping)
VT_IDML_NAMES(stroke_align, StrokeAlign, k_stroke_align, StrokeAlign::center)
VT_IDML_NAMES(cap, Cap, k_cap, Cap::butt)
VT_IDML_NAMES(join, Join, k_join, Join::miter)
VT_IDML_NAMES(arrow, Arrowhead, k_arrow, Arrowhead::none)
VT_IDML_NAMES(blend, BlendMode, k_blend, BlendMode::normal)
VT_IDML_NAMES(unit, Unit, k_unit, Unit::points)
VT_IDML_NAMES(liquid_rule, LiquidRule, k_liquid_rule, LiquidRule::off)

VT_IDML_NAMES_OPTIONAL(digits, Digits, k_digits)
VT_IDML_NAMES_OPTIONAL(position, Position, k_position)
VT_IDML_NAMES_OPTIONAL(caps, Capitalization, k_caps)
VT_IDML_NAMES_OPTIONAL(align, Align, k_align)
VT_IDML_NAMES(tab_align, TabAlign, k_tab_align, TabAlign::left)
VT_IDML_NAMES_OPTIONAL(start_para, StartParagraph, k_start_para)
VT_IDML_NAMES(box_top, BoxTop, k_box_top, BoxTop::ascent)
VT_IDML_NAMES(box_bottom, BoxBottom, k_box_bottom, BoxBottom::descent)
VT_IDML_NAMES(box_width, BoxWidth, k_box_width, BoxWidth::column)
VT_IDML_NAMES(list_align, ListAlign, k_list_align, ListAlign::left)
VT_IDML_NAMES(number_style, NumberStyle, k_number_style, NumberStyle::arabic)
VT_IDML_NAMES(note_marker, Position, k_note_marker, Position::normal)

#undef VT_IDML_NAMES
#undef VT_IDML_NAMES_OPTIONAL

NumberStyle note_style_in(std::string_view name) {
  // "Asterisk" has no row in the number style table, so it is caught first. "Symbols" still reads
  // as `symbols` through the table, and unknown names as `arabic`.
  return name == "Asterisk" ? NumberStyle::symbols : number_style_in(name);
}

namespace {
// The text before the first comma, trimmed.
std::string_view first_item(std::string_view format) {
  // Without a comma `find` gives `npos` and the whole text is taken. "001, 002, 003..." gives
  // "001".
  return xml::trim(format.substr(0, format.find(',')));
}
}  // namespace

// The first item alone decides, so other spacing or a shorter list still matches: "01,02" is
// `arabic_leading_zero`. Case counts, as "I" and "i" are different styles.
std::optional<NumberStyle> numbering_format_in(std::string_view format) {
  const std::string_view item = first_item(format);
  // The first match wins: "1" stops at `arabic` and never reaches `symbols`.
  for (const auto& row : k_numbering_format)
    if (first_item(row.idml) == item) return row.value;
  return std::nullopt;
}

// Writes the full sample text. `symbols` comes out as the same text as `arabic`, so that style
// does not survive writing and reading through this pair.
std::string_view numbering_format_out(NumberStyle value) {
  return out_of(k_numbering_format, value);
}

AnchorRelative anchor_rel_in(std::string_view name) {
  // The fallback also covers "LineBaseline", the vertical name written below, which has no row: it
  // reads as `anchor`, the value it was written from.
  return in_of(k_anchor_rel, name).value_or(AnchorRelative::anchor);
}

std::string_view anchor_rel_out(AnchorRelative value, AnchorAxis axis) {
  // The one name that depends on the axis; every other value is written alike for both.
  if (value == AnchorRelative::anchor && axis == AnchorAxis::vertical) return "LineBaseline";
  return out_of(k_anchor_rel, value);
}

}  // namespace vt::idml::names
